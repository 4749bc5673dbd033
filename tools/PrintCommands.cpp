#include "TToolCommand.h"
#include "common/Exception.h"
#include "print/EPrinterError.h"
#include "print/Printers.h"
#include "print/TPrinterList.h"

#include <cstdio>

using vmr::tools::TToolCommand;

namespace vmr::print {

namespace {

void Out(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

const TToolCommand::TRegistrar printersCommand(QStringLiteral("printers"), QString(),
    QStringLiteral("list the installed printers; the default one is marked with *"),
    [](const QStringList& args) {
        if (!args.isEmpty())
            throw common::EVmrError(QStringLiteral("Usage: velmora printers"));
        TPrinterList& printers = Printers();
        printers.Refresh();
        if (printers.Names().isEmpty())
            throw EPrinterError(QStringLiteral("No printers defined on this computer"), QString());
        for (const QString& name : printers.Names())
            Out((name == printers.DefaultName() ? QStringLiteral("* ") : QStringLiteral("  ")) + name
                + QLatin1Char('\n'));
        return 0;
    });

const TToolCommand::TRegistrar traysCommand(QStringLiteral("trays"), QStringLiteral("PRINTER"),
    QStringLiteral("list the printer's trays: bin number, tab, name"), [](const QStringList& args) {
        if (args.size() != 1)
            throw common::EVmrError(QStringLiteral("Usage: velmora trays PRINTER"));
        SelectPrinter(args.first());
        const TPrinterTrays trays = PrinterTrays(Printers().CurrentName());
        if (trays.Bins.isEmpty())
            std::fputs("The printer offers no tray choices; it prints from its default tray.\n", stderr);
        for (const TPaperBin& bin : trays.Bins)
            Out(QString::number(bin.Number) + QLatin1Char('\t') + bin.Name + QLatin1Char('\n'));
        return 0;
    });

} // namespace

} // namespace vmr::print
