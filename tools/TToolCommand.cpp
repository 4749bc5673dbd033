#include "TToolCommand.h"
#include "common/Exception.h"

#include <algorithm>

namespace vmr::tools {

namespace {

std::vector<TToolCommand>& Registry()
{
    static std::vector<TToolCommand> commands;
    return commands;
}

} // namespace

TToolCommand::TRegistrar::TRegistrar(QString name, QString usage, QString summary, TRun run)
{
    auto& commands = Registry();
    commands.push_back(TToolCommand{std::move(name), std::move(usage), std::move(summary), std::move(run)});
    std::sort(commands.begin(), commands.end(),
        [](const TToolCommand& a, const TToolCommand& b) { return a.Name < b.Name; });
}

const std::vector<TToolCommand>& TToolCommand::All()
{
    return Registry();
}

const TToolCommand* TToolCommand::Find(const QString& name)
{
    for (const TToolCommand& command : Registry())
        if (command.Name == name)
            return &command;
    return nullptr;
}

QString TToolCommand::TakeOption(QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return QString();
    if (at + 1 >= args.size())
        throw common::EVmrError(name + QStringLiteral(" needs a value"));
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

} // namespace vmr::tools
