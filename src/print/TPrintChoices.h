#pragma once

#include <QString>

namespace vmr::print {

// What the user chose for one printer the last time it printed.
struct TPrinterChoice {
    QString PaperSource1; // tray name for page 1; empty: none remembered
    QString PaperSource2; // tray name for page 2 and every later page
    int Copies = 1;
};

// The last printer and, per printer, its trays and copies, kept in a section of an ini
// file (the user's settings file in the program) so that a new run offers them again.
class TPrintChoices {
public:
    static const QString Section;

    explicit TPrintChoices(QString iniFile);

    // Empty when none was remembered.
    QString LastPrinter() const;
    // False when nothing is remembered for that printer (names compare without regard to case).
    bool Find(const QString& printer, TPrinterChoice& choice) const;
    // Makes printer the last one and keeps its choice. Raises common::Exception when the
    // file cannot be written.
    void Remember(const QString& printer, const TPrinterChoice& choice);

private:
    static QString Key(const QString& printer, const char* what);

    QString FIniFile;
};

} // namespace vmr::print
