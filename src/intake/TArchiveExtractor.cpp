#include "intake/TArchiveExtractor.h"

#include "intake/IntakeErrors.h"

namespace vmr::intake {

void TArchiveExtractor::OpenZip(const QString& archivePath, const QString& targetFolder, bool showProgress)
{
    FShowProgress = showProgress;
    FErrorCode = 0;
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
    FExtractedFiles.clear();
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
        throw EZipError(QStringLiteral("Archive error: ") + FErrorText);
}

void TArchiveExtractor::ArchiverPassword(const QString& /*entryName*/)
{
    FErrorCode = 1;
    FErrorText = QStringLiteral("Invalid password");
}

bool TArchiveExtractor::ArchiverFileProgress(const QString& entryName, double percent)
{
    if (percent >= 100.0 && !entryName.endsWith(QLatin1Char('/')))
        FExtractedFiles.insert(entryName);
    return !FCancelled;
}

void TArchiveExtractor::ArchiverOverallProgress(double /*percent*/)
{
}

void TArchiveExtractor::ArchiverProcessFileFailure(
    const QString& /*entryName*/, int errorCode, const QString& errorText)
{
    FErrorCode = errorCode;
    FErrorText = errorText;
}

} // namespace vmr::intake
