#include "TToolCommand.h"
#include "common/Exception.h"
#include "common/MachineInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

using vmr::tools::TToolCommand;

namespace {

void Print(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s", text.toLocal8Bit().constData());
}

QString HelpText()
{
    QString text = QStringLiteral("Usage: velmora COMMAND [ARGUMENTS]\n"
                                  "The Velmora print manager's core, for scripts and automation.\n\n"
                                  "Commands:\n");
    for (const TToolCommand& command : TToolCommand::All()) {
        const QString head = command.Name + QLatin1Char(' ') + command.Usage;
        text += QStringLiteral("  ") + head.leftJustified(44) + QLatin1Char(' ') + command.Summary
            + QLatin1Char('\n');
    }
    text += QStringLiteral("\nOptions:\n"
                           "  --help        show this text\n"
                           "  --version     show the program version\n");
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    // Rendering commands need fonts and paint devices; they work without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder Qt warns on standard error, which is the tool's answer.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QString runtime = vmr::common::TempDirectory();
        runtime.chop(1);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION_TEXT));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        Print(stdout, HelpText());
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        Print(stdout, QStringLiteral("velmora " VELMORA_VERSION_TEXT "\n"));
        return 0;
    }
    const TToolCommand* command = TToolCommand::Find(args.first());
    if (!command) {
        Print(stderr,
            QStringLiteral("velmora: unknown command \"") + args.first()
                + QStringLiteral("\"; see velmora --help\n"));
        return 2;
    }
    try {
        return command->Run(args.mid(1));
    } catch (const vmr::common::Exception& e) {
        Print(stderr, e.Message() + QLatin1Char('\n'));
    } catch (const std::exception& e) {
        Print(stderr, QString::fromLocal8Bit(e.what()) + QLatin1Char('\n'));
    }
    return 1;
}
