#pragma once

#include "intake/TArchiverEvents.h"
#include "intake/TZipArchiver.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vmr::intake {

// One extraction of one archive, without widgets: the archiver's reports become the
// result. A failed entry is recorded and the others go on; at the end the failure is raised
// as "Archive error: " + its text (several are counted and the first few named), or a
// cancel as "Cancelled by user.". The archive progress window derives from it and adds the
// display.
class TArchiveExtractor : public TArchiverEvents {
public:
    struct TEntryFailure {
        QString Entry;
        int Code = 0;
        QString Text;
    };

    TArchiveExtractor() = default;
    ~TArchiveExtractor() override = default;

    // No file at the archive path: the extraction finds nothing. Raises the archive
    // library's own error for a file that is not a readable archive.
    void OpenZip(const QString& archivePath, const QString& targetFolder, bool showProgress);
    // Closes the archive whatever happens; raises EZipError as described above, or passes
    // on an error of the archive as a whole.
    void ExtractAll();
    // Raises EZipError "Archive error: " + the failures' texts when one was recorded.
    void CheckArchiveError() const;
    // "Archive error: " + the text of the one failure, or the count and the first few.
    static QString ArchiveErrorText(const QList<TEntryFailure>& failures);
    // Asks the running extraction to stop at its next progress report.
    void RequestCancel() { FCancelled = true; }

    TZipArchiver& Archiver() { return FArchiver; }
    int ErrorCode() const { return FErrorCode; }
    const QString& ErrorText() const { return FErrorText; }
    bool Cancelled() const { return FCancelled; }
    const QList<TEntryFailure>& Failures() const { return FFailures; }
    // Entries skipped or renamed on purpose, one text each.
    const QStringList& Notes() const { return FNotes; }
    bool ShowProgress() const { return FShowProgress; }

    void ArchiverPassword(const QString& entryName) override;
    bool ArchiverFileProgress(const QString& entryName, double percent) override;
    void ArchiverOverallProgress(double percent) override;
    void ArchiverProcessFileFailure(
        const QString& entryName, int errorCode, const QString& errorText) override;
    void ArchiverNote(const QString& entryName, const QString& text) override;

protected:
    // Around an extraction; the window shows and hides itself here when progress is shown.
    virtual void ExtractionStarted() { }
    virtual void ExtractionFinished() { }

    TZipArchiver FArchiver;
    bool FShowProgress = false;
    int FErrorCode = 0;
    QString FErrorText;
    QList<TEntryFailure> FFailures;
    QStringList FNotes;
    bool FCancelled = false;
};

} // namespace vmr::intake
