#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vmr::tools {

// One subcommand of the velmora tool. Each *Commands.cpp file registers its own with a
// static TToolCommand::TRegistrar, so adding a capability never touches main().
class TToolCommand {
public:
    // Runs the command with the arguments after its name; returns the exit status.
    // Errors are raised as common::Exception and reported by main().
    using TRun = std::function<int(const QStringList& args)>;

    QString Name;
    QString Usage; // arguments, e.g. "IN OUT"
    QString Summary; // one line for --help
    TRun Run;

    struct TRegistrar {
        TRegistrar(QString name, QString usage, QString summary, TRun run);
    };

    static const std::vector<TToolCommand>& All();
    // Removes "--name VALUE" from the arguments; the empty text when it is absent.
    static QString TakeOption(QStringList& args, const QString& name);
    static const TToolCommand* Find(const QString& name);
};

} // namespace vmr::tools
