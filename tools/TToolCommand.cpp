#include "TToolCommand.h"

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

} // namespace vmr::tools
