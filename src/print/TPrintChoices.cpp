/*
 * Keeps the last printing choices in one ini section and reads them back. Remember writes the
 * printer name and three keys for that printer, and Find takes the Copies key as the sign that
 * something was remembered. The object holds just the file's path: each call opens the ini file
 * anew.
 */
#include "print/TPrintChoices.h"

#include "common/TIniFile.h"

#include <QUrl>
#include <algorithm>
#include <utility>

namespace vmr::print {

const QString TPrintChoices::Section = QStringLiteral("printchoices");

namespace {

const QString LastPrinterKey = QStringLiteral("LastPrinter");

} // namespace

TPrintChoices::TPrintChoices(QString iniFile) : FIniFile(std::move(iniFile))
{
}

// A printer name may hold characters that end an ini key ("=", ";", "["): they are
// written percent-encoded.
QString TPrintChoices::Key(const QString& printer, const char* what)
{
    // The printer "Lab=2" with "Tray1" gives the key "Lab%3D2.Tray1".
    return QString::fromLatin1(QUrl::toPercentEncoding(printer)) + QLatin1Char('.') + QLatin1String(what);
}

QString TPrintChoices::LastPrinter() const
{
    const common::TIniFile ini(FIniFile);
    return ini.ReadString(Section, LastPrinterKey, QString());
}

bool TPrintChoices::Find(const QString& printer, TPrinterChoice& choice) const
{
    const common::TIniFile ini(FIniFile);
    const QString copies = Key(printer, "Copies");
    if (printer.isEmpty() || !ini.ValueExists(Section, copies))
        return false;
    choice.PaperSource1 = ini.ReadString(Section, Key(printer, "Tray1"), QString());
    choice.PaperSource2 = ini.ReadString(Section, Key(printer, "Tray2"), QString());
    // The limits are applied on reading: a stored 0 gives 1 and a stored 250 gives 99.
    choice.Copies = std::clamp(ini.ReadInteger(Section, copies, 1), 1, 99);
    return true;
}

void TPrintChoices::Remember(const QString& printer, const TPrinterChoice& choice)
{
    common::TIniFile ini(FIniFile);
    ini.WriteString(Section, LastPrinterKey, printer);
    ini.WriteString(Section, Key(printer, "Tray1"), choice.PaperSource1);
    ini.WriteString(Section, Key(printer, "Tray2"), choice.PaperSource2);
    ini.WriteInteger(Section, Key(printer, "Copies"), choice.Copies);
    // Comes after the four writes, so that one update covers the printer and its choice.
    ini.UpdateFile();
}

} // namespace vmr::print
