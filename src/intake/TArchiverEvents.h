#pragma once

#include <QString>

namespace vmr::intake {

// What TZipArchiver asks of its owner while it extracts.
class TArchiverEvents {
public:
    virtual ~TArchiverEvents() = default;

    // An encrypted entry: no password is known here, so the entry is skipped.
    virtual void ArchiverPassword(const QString& entryName) = 0;
    // Progress within one entry, 0 to 100; false asks the extraction to stop.
    virtual bool ArchiverFileProgress(const QString& entryName, double percent) = 0;
    virtual void ArchiverOverallProgress(double percent) = 0;
    // An entry that could not be extracted; it is skipped and the others go on.
    virtual void ArchiverProcessFileFailure(const QString& entryName, int errorCode, const QString& errorText)
        = 0;
    // An entry unpacked under another name or skipped on purpose, for the status.
    virtual void ArchiverNote(const QString& entryName, const QString& text)
    {
        Q_UNUSED(entryName);
        Q_UNUSED(text);
    }
};

} // namespace vmr::intake
