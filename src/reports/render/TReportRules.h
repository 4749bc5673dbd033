#pragma once

#include "reports/layout/TPaginator.h"
#include "reports/model/TReportDocument.h"

#include <QString>

namespace vmr::reports {

// The product's rules for a report document that the editing widget and the command-line
// tool share: report variables, default font, page layout, second-page margins, picture
// links and saving. Inch arguments are rounded to whole twips.
class TReportRules {
public:
    QString DefaultFontName;
    double DefaultFontSize = 0;
    QString ImagesPath;
    QString WatermarkFile;
    bool ShowWatermark = false;
    int FOrphanLines = 0;
    TPageMargins FSecondPageMargins;
    bool FUseSecondPageMargins = false;
    int FLastMeasuredPage = 0;

    // "NoPg1Head", "NoPg2Head" (wins when both are "1"), "FONT", "SIZE", "ORPHANCONTROL".
    void ApplyReportVariables(TReportDocument& document);
    // An empty name takes DefaultFontName, a size of 0 DefaultFontSize.
    void SetDefaultFont(TReportDocument& document, const QString& name, double size) const;
    // A width of 0 is 8.5", a height of 0 is 11.5"; header and footer margins of 0 become
    // 288 twips before a positive argument replaces them.
    void SetPageLayout(TReportDocument& document, bool landscape, double left, double right, double top,
        double bottom, double header, double footer, double width, double height) const;
    // Values of 0 or less take the first page's margin. Pages after the first get these
    // margins only when their top or bottom differs from the first page's.
    void SetSecondPageMargins(
        const TReportDocument& document, double left, double right, double top, double bottom);
    // The page-measure rule: the header's margins for page 1, the second-page margins after.
    void MeasurePage(const TReportDocument& document, int page, TPageMargins& margins);

    // The print and preview layout: hidden text left out, second-page margins applied.
    TLayoutOptions LayoutOptions(const TReportDocument& document);

    // A linked picture's file name as it is saved: the folder replaced by ImagesPath.
    QString SavedImageLink(const QString& link) const;

    // Kinds: 0 RTF, 1 HTML, 2 "TWPVmrWriter", 3 "TWPVmrWriterSR" (plain text), 4 PDF. A
    // format string may name any registered writer class. One holding "-ALWAYSEMBED" writes
    // linked pictures with their data for this save.
    void SaveAs(TReportDocument& document, const QString& fileName, int kind, const QString& format);
    void SavePdf(TReportDocument& document, const QString& fileName);

    // The web address written after the product name as the PDF producer.
    static QString ProductWebAddress();
    static void SetProductWebAddress(const QString& address);

    static int InchesToTwips(double inches);
};

} // namespace vmr::reports
