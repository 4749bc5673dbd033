#pragma once

#include <QString>
#include <QStringList>

namespace vmr::print {

// The application's one view of the installed printers: the list as CUPS gives it, the
// default printer and the current printer, which later printing uses.
class TPrinterList {
public:
    // Reads the list again; the current printer stays current while it is installed,
    // else the default (or the first) printer becomes current. Raises EPrinterError when
    // the print system does not answer.
    void Refresh();

    // The list, read once on first use; a failure to read it gives an empty list.
    const QStringList& Names();
    QString DefaultName();
    // Empty when no printer is installed.
    QString CurrentName();
    // The printer must be in the list.
    void SetCurrent(const QString& name);

private:
    void EnsureLoaded();

    bool FLoaded = false;
    QStringList FNames;
    QString FDefault;
    QString FCurrent;
};

// The process-wide printer list.
TPrinterList& Printers();

} // namespace vmr::print
