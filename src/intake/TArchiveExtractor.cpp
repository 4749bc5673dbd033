#include "intake/TArchiveExtractor.h"

#include "intake/IntakeErrors.h"

namespace vmr::intake {

void TArchiveExtractor::OpenZip(const QString& archivePath, const QString& targetFolder, bool showProgress)
{
    FShowProgress = showProgress;
    FErrorCode = 0;
    FFailures.clear();
    FNotes.clear();
    FCancelled = false;
    try {
        FArchiver.Open(archivePath, targetFolder);
    } catch (...) {
        FArchiver.Close();
        throw;
    }
}

void TArchiveExtractor::ExtractAll()
{
    FCancelled = false;
    FErrorCode = 0;
    FFailures.clear();
    FNotes.clear();
    ExtractionStarted();
    try {
        FArchiver.ExtractAll(*this);
    } catch (...) {
        FArchiver.Close();
        ExtractionFinished();
        throw;
    }
    FArchiver.Close();
    ExtractionFinished();
    CheckArchiveError();
    if (FCancelled)
        throw EZipError(QStringLiteral("Cancelled by user."));
}

void TArchiveExtractor::CheckArchiveError() const
{
    if (FErrorCode > 0)
        throw EZipError(FFailures.isEmpty() ? QStringLiteral("Archive error: ") + FErrorText
                                            : ArchiveErrorText(FFailures));
}

QString TArchiveExtractor::ArchiveErrorText(const QList<TEntryFailure>& failures)
{
    constexpr qsizetype Named = 5;
    if (failures.size() == 1)
        return QStringLiteral("Archive error: ") + failures.first().Text;
    QStringList texts;
    for (qsizetype i = 0; i < failures.size() && i < Named; ++i)
        texts.append(failures.at(i).Text);
    QString text = QStringLiteral("Archive error: %1 entries failed: ").arg(failures.size())
        + texts.join(QStringLiteral("; "));
    if (failures.size() > Named)
        text += QStringLiteral("; and %1 more").arg(failures.size() - Named);
    return text;
}

void TArchiveExtractor::ArchiverPassword(const QString& entryName)
{
    FErrorCode = 1;
    FErrorText = QStringLiteral("Invalid password");
    FFailures.append({entryName, FErrorCode, FErrorText});
}

bool TArchiveExtractor::ArchiverFileProgress(const QString& /*entryName*/, double /*percent*/)
{
    return !FCancelled;
}

void TArchiveExtractor::ArchiverOverallProgress(double /*percent*/)
{
}

void TArchiveExtractor::ArchiverProcessFileFailure(
    const QString& entryName, int errorCode, const QString& errorText)
{
    FErrorCode = errorCode;
    FErrorText = errorText;
    FFailures.append({entryName, errorCode, errorText});
}

void TArchiveExtractor::ArchiverNote(const QString& /*entryName*/, const QString& text)
{
    FNotes.append(text);
}

} // namespace vmr::intake
