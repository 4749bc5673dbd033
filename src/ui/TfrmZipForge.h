#pragma once

#include "intake/TArchiveExtractor.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vmr::ui {

// The archive progress window: extracts one archive into a target folder and, when asked
// to, shows the entry being extracted, per-entry and overall progress and a cancel button.
// Made for one archive (OpenZip, then ExtractAll) and freed afterwards.
class TfrmZipForge : public QDialog, public intake::TArchiveExtractor {
    Q_OBJECT

public:
    explicit TfrmZipForge(QWidget* parent = nullptr);

    // Gauges given here take the place of the window's own for the progress display.
    void OpenZip(const QString& archivePath, const QString& targetFolder, bool showProgress,
        QProgressBar* fileGauge = nullptr, QProgressBar* overallGauge = nullptr);

    bool ArchiverFileProgress(const QString& entryName, double percent) override;
    void ArchiverOverallProgress(double percent) override;

    QLabel* txtFileName;
    QProgressBar* GaugeFile;
    QProgressBar* GaugeOverall;
    QPushButton* btnCancel;

public slots:
    void btnCancelClick();

protected:
    void ExtractionStarted() override;
    void ExtractionFinished() override;

private:
    QProgressBar* FFileGauge;
    QProgressBar* FOverallGauge;
};

} // namespace vmr::ui
