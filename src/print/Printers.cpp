#include "print/Printers.h"

#include "common/MachineInfo.h"
#include "common/TextUtils.h"
#include "print/EPrinterError.h"
#include "print/TCupsSession.h"
#include "print/TPrinterList.h"

#include <QSaveFile>

namespace vmr::print {

namespace {

const QString NetworkPrefix = QStringLiteral("\\\\");

void WritePrinterList(const QStringList& names)
{
    QSaveFile file(common::TempDirectory() + QStringLiteral("printers.txt"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString& name : names)
        file.write(name.toUtf8() + '\n');
    file.commit();
}

} // namespace

const TPaperBin* TPrinterTrays::Find(int number) const
{
    for (const TPaperBin& bin : Bins)
        if (bin.Number == number)
            return &bin;
    return nullptr;
}

QString PrinterNameOnly(const QString& name)
{
    const int on = name.indexOf(QLatin1String(" on "), 0, Qt::CaseInsensitive);
    return on < 0 ? name : name.left(on);
}

QString ShareNameOnly(const QString& name)
{
    const int start = name.indexOf(NetworkPrefix);
    if (start < 0)
        return name;
    const QString rest = name.mid(start + NetworkPrefix.size(), 256);
    const int slash = rest.indexOf(QLatin1Char('\\'));
    return slash < 0 ? name : rest.mid(slash + 1);
}

QString PrinterKey(const QString& name)
{
    return common::TrimRightText(ShareNameOnly(PrinterNameOnly(common::TrimRightText(name)))).toUpper();
}

QString CurrentPrinterName()
{
    return PrinterNameOnly(Printers().CurrentName());
}

void SelectPrinter(const QString& name)
{
    TPrinterList& printers = Printers();
    printers.Refresh();
    const QStringList installed = printers.Names();
    if (installed.isEmpty())
        throw EPrinterError(QStringLiteral("No printers defined on this computer"), QString());
    const QString wanted = PrinterKey(name);
    for (const QString& printer : installed) {
        if (PrinterKey(printer) == wanted) {
            printers.SetCurrent(printer);
            return;
        }
    }
    WritePrinterList(installed);
    throw EPrinterError(QStringLiteral("Printer not defined in CUPS - ") + wanted, QString());
}

TPrinterTrays PrinterTrays(const QString& printer)
{
    TPrinterTrays trays;
    bool ppd = false;
    const QList<TTrayChoice> choices = TCupsSession().Trays(printer, ppd);
    if (choices.isEmpty())
        return trays;
    trays.Source = ppd ? TTraySource::Ppd : TTraySource::Ipp;
    for (const TTrayChoice& choice : choices) {
        TPaperBin bin;
        bin.Name = choice.DisplayName.left(MaxBinNameLength);
        bin.Number = static_cast<int>(trays.Bins.size()) + 1;
        bin.Choice = choice.Choice;
        trays.Bins.append(bin);
    }
    return trays;
}

QList<TPaperBin> PaperBinNames()
{
    const QString current = Printers().CurrentName();
    if (current.isEmpty())
        return {};
    try {
        return PrinterTrays(current).Bins;
    } catch (const EPrinterError&) {
        return {};
    }
}

} // namespace vmr::print
