#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vmr::reports {

// A site's layout settings. Inch values are decimal inches; 0 keeps a default where the
// layout rules say so.
struct TSiteSettings {
    QString Site;
    double LeftMargin = 0;
    double RightMargin = 0;
    double TopMargin = 0;
    double BottomMargin = 0;
    double HeaderMargin = 0;
    double FooterMargin = 0;
    double PageWidth = 0;
    double PageHeight = 0;
    bool Landscape = false;
    double Left2Margin = 0;
    double Right2Margin = 0;
    double Top2Margin = 0;
    double Bottom2Margin = 0;
    QString FontName;
    int PointSize = 0;
    bool NoPg1Head = false;
    bool NoPg2Head = false;
    QString OrphanCtrl;
    int MinLines = 0;
    double TabSize = 0;
    bool FitToPage = false;
    int MinFont = 0;
    QString IncMarker;
    bool IncBold = true;
    bool Convert = false;
    QString Bitmap1;
    QString Bitmap2;
};

struct TExamRecord {
    QString OrderNo;
    QString ExamDesc;
    int ExamCount = 0;
    QStringList Exams;
};

struct TOrderRecord {
    QString OrderNo;
    QStringList Orders;
    QString VmrJob;
};

// Where the layout rules read the site record and the order and exam records from. Every
// read is fresh; none means the record is not open.
class TSiteRecords {
public:
    virtual ~TSiteRecords() = default;
    virtual std::optional<TSiteSettings> Site() = 0;
    virtual std::optional<TOrderRecord> Order() = 0;
    virtual bool ExamsOpen() = 0;
    virtual std::optional<TExamRecord> FindExam(const QString& orderNo) = 0;
};

} // namespace vmr::reports
