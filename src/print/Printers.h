#pragma once

#include <QList>
#include <QString>

// Printers and their trays, as the print system (CUPS) lists them.
namespace vmr::print {

// Tray names are cut to this many characters, as printer drivers have always given them.
inline constexpr int MaxBinNameLength = 24;

enum class TTraySource {
    None, // the printer offers no tray choices: it prints from its own default tray
    Ppd, // the queue's PPD InputSlot choices; a job asks for one as InputSlot=<choice>
    Ipp // the printer's media-source values; a job asks inside media-col
};

// One tray of a printer. Number is its position in the printer's list, from 1; the
// number 0 stands for "no tray chosen".
struct TPaperBin {
    QString Name; // display name, at most MaxBinNameLength characters
    int Number = 0;
    QString Choice; // the InputSlot choice or the media-source keyword
};

struct TPrinterTrays {
    TTraySource Source = TTraySource::None;
    QList<TPaperBin> Bins;

    const TPaperBin* Find(int number) const;
};

// The text before the first " on " (any letter case): "HP 4050 on LPT1:" gives "HP 4050".
QString PrinterNameOnly(const QString& name);
// "\\server\printer" gives "printer"; a name without "\\", or with nothing after the
// server name, is returned unchanged.
QString ShareNameOnly(const QString& name);
// The name by which two printer names are compared: port and server removed, trailing
// blanks removed, upper case.
QString PrinterKey(const QString& name);

// PrinterNameOnly of the current printer; empty when none is installed or CUPS fails.
QString CurrentPrinterName();

// Makes the installed printer whose key equals the key of name the current printer.
// Raises "No printers defined on this computer"; for an unknown name it writes the
// installed printers to "printers.txt" in the temporary folder and raises
// "Printer not defined in CUPS - " + the key. EPrinterError when CUPS does not answer.
void SelectPrinter(const QString& name);

// The trays of the current printer; empty when it has none or cannot be asked.
QList<TPaperBin> PaperBinNames();

// The trays of the named printer. Raises EPrinterError when the printer or the print
// system cannot be asked.
TPrinterTrays PrinterTrays(const QString& printer);

} // namespace vmr::print
