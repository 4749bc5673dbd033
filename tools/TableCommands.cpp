/*
 * Registers the table subcommand, which inspects, creates, checks, repairs or exports a table.
 * Parse turns the arguments into TOptions and RunTable copies them into a TToolTable, through a
 * server connection if the ini file asks for one. Except for create, the table is opened first,
 * and declarations missing from the command line are filled in from what it already has. Wrong
 * arguments raise an error that carries the usage text.
 */
#include "TToolCommand.h"
#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/TIniFile.h"
#include "data/EADSDatabaseError.h"
#include "data/TAdsConnection.h"
#include "data/TOrnAdsTable.h"

#include <QFileInfo>
#include <cstdio>
#include <memory>

using vmr::tools::TToolCommand;

namespace vmr::data {

namespace {

const QString Usage = QStringLiteral(
    "table info|check|create|reindex|restructure|export FOLDER TABLE [--adt] [--ini ADS.INI] "
    "[--fields DEFINITION] [--index NAME=EXPRESSION ...] [--out FILE] [--skip FIELDS]");

// Callers rely on this never returning: Parse would otherwise read past the end of its arguments.
[[noreturn]] void UsageError(const QString& why)
{
    throw common::EVmrError(why + QStringLiteral("\nUsage: velmora ") + Usage);
}

void PrintLine(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
}

// A table whose declarations come from the command line (or, when none are given, from the
// table itself), so that the wrapper's maintenance runs on any table.
class TToolTable : public TOrnAdsTable {
public:
    QString Definition;
    void DefineFields() override
    {
        // Splitting an empty text would give a list with one empty entry, so no definition has to
        // become an empty list explicitly.
        FFieldDefs = Definition.isEmpty() ? QStringList() : Definition.split(QLatin1Char(';'));
    }
    QString ClassName() const override { return QStringLiteral("TToolTable"); }
};

struct TOptions {
    QString Action;
    QString Folder;
    QString Table;
    bool Adt = false;
    QString Ini;
    QString Fields;
    QList<TIndexDef> Indexes;
    QString Out;
    QString Skip;
};

// Checks the form of the arguments only; what a single action needs, such as --fields for create,
// is checked in RunTable.
TOptions Parse(const QStringList& args)
{
    TOptions options;
    QStringList plain;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // The one option without a value, handled before the value check so that it may stand
        // last.
        if (arg == QLatin1String("--adt")) {
            options.Adt = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            plain << arg;
            continue;
        }
        if (i + 1 >= args.size()) {
            UsageError(arg + QStringLiteral(" needs a value."));
        }
        const QString value = args.at(++i);
        if (arg == QLatin1String("--ini")) {
            options.Ini = value;
        } else if (arg == QLatin1String("--fields")) {
            options.Fields = value;
        } else if (arg == QLatin1String("--index")) {
            const qsizetype equals = value.indexOf(QLatin1Char('='));
            // Refuses both a missing equals sign (-1) and an empty name (0). Later equals signs
            // belong to the expression: primary=A=B gives the name PRIMARY and the expression A=B.
            if (equals <= 0) {
                UsageError(QStringLiteral("--index needs NAME=EXPRESSION."));
            }
            options.Indexes.append({value.left(equals).trimmed().toUpper(), value.mid(equals + 1).trimmed(),
                QString(), false, false});
        } else if (arg == QLatin1String("--out")) {
            options.Out = value;
        } else if (arg == QLatin1String("--skip")) {
            options.Skip = value;
        } else {
            UsageError(QStringLiteral("Unknown option ") + arg + QLatin1Char('.'));
        }
    }
    // RunTable treats whatever it does not name as export, so an action added here needs its own
    // branch there.
    static const QStringList actions
        = {QStringLiteral("info"), QStringLiteral("check"), QStringLiteral("create"),
            QStringLiteral("reindex"), QStringLiteral("restructure"), QStringLiteral("export")};
    if (plain.size() != 3 || !actions.contains(plain[0])) {
        UsageError(QStringLiteral("Name an action, a table folder (or schema) and a table."));
    }
    options.Action = plain[0];
    options.Folder = plain[1];
    options.Table = plain[2];
    return options;
}

// Writes the fields in the form that TToolTable::DefineFields splits: name, type, length and
// decimals joined by commas, and fields joined by semicolons. The output of info can thus be given
// back as --fields.
QString DefinitionOf(const TAdsTable& table)
{
    QStringList fields;
    for (const TFieldDef& field : table.Fields()) {
        fields << QStringLiteral("%1,%2,%3,%4")
                      .arg(field.Name, TFieldDef::TypeName(field.Type))
                      .arg(field.Length)
                      .arg(field.Decimals);
    }
    return fields.join(QLatin1Char(';'));
}

void PrintInfo(TOrnAdsTable& table)
{
    PrintLine(QStringLiteral("table=") + table.Location());
    PrintLine(QStringLiteral("fields=") + DefinitionOf(table));
    for (const TIndexDef& index : table.IndexDefs()) {
        // All four texts go into one arg call, so a percent sign followed by a digit in an index
        // expression is not taken for a placeholder.
        PrintLine(QStringLiteral("index=%1 %2%3%4")
                      .arg(index.Name, index.Expression, index.Unique ? QStringLiteral(" unique") : QString(),
                          index.Descending ? QStringLiteral(" descending") : QString()));
    }
    PrintLine(QStringLiteral("records=%1").arg(table.RecordCount()));
}

int RunTable(const QStringList& args)
{
    const TOptions options = Parse(args);
    // Declared before the table, so it is destroyed after it; the table only holds a plain pointer
    // to it. It stays null without --ini or when the ini file names no server.
    std::unique_ptr<TAdsConnection> connection;
    if (!options.Ini.isEmpty()) {
        const common::TIniFile ini(options.Ini);
        TDatabaseSettings settings = TDatabaseSettings::Read(ini, QFileInfo(options.Ini).absolutePath());
        if (settings.UsesServer()) {
            connection = std::make_unique<TAdsConnection>(settings, TAdsServerType::Remote);
            connection->Connect();
        }
    }
    TToolTable table;
    // On a server the folder argument is passed unchanged, as it may be a schema; otherwise it is
    // a path and gets its closing separator.
    table.DatabaseName = connection ? options.Folder : common::AddBackslash(options.Folder);
    table.TableName = options.Table;
    table.TableType = options.Adt ? TAdsTableType::Adt : TAdsTableType::Default;
    table.SetConnectionObject(connection.get());
    table.Definition = options.Fields;
    table.FRequiredIndexes = options.Indexes;
    // Applies only when indexes are given. Parse has put the names in upper case, so primary=CODE
    // passes. The test comes before the table is created or opened.
    if (!options.Indexes.isEmpty()
        && std::none_of(options.Indexes.cbegin(), options.Indexes.cend(),
            [](const TIndexDef& index) { return index.Name == QLatin1String("PRIMARY"); })) {
        UsageError(QStringLiteral("One --index must be PRIMARY."));
    }

    if (options.Action == QLatin1String("create")) {
        if (options.Fields.isEmpty()) {
            UsageError(QStringLiteral("create needs --fields."));
        }
        // The table has to exist before its indexes can be built.
        table.CreateDB();
        table.Reindex();
        PrintInfo(table);
        return 0;
    }
    // Without declarations the table's own fields and indexes are the ones it must have.
    table.DoOpen();
    // This has to follow DoOpen, since the fields and indexes are read from the open table. Each
    // is filled separately: with only --fields given, the indexes still come from the table.
    if (table.Definition.isEmpty()) {
        table.Definition = DefinitionOf(table);
    }
    if (table.FRequiredIndexes.isEmpty()) {
        table.FRequiredIndexes = table.IndexDefs();
    }
    if (options.Action == QLatin1String("info")) {
        PrintInfo(table);
    } else if (options.Action == QLatin1String("check")) {
        // Both comparisons run before either line is printed, so a difference in the fields does
        // not hide one in the indexes. The status 3 tells a difference apart from a match in
        // scripts.
        const bool fields = table.StructureMatches();
        const bool indexes = table.IndexesMatch();
        PrintLine(QStringLiteral("fields=") + (fields ? QStringLiteral("match") : QStringLiteral("differ")));
        PrintLine(
            QStringLiteral("indexes=") + (indexes ? QStringLiteral("match") : QStringLiteral("differ")));
        return fields && indexes ? 0 : 3;
    } else if (options.Action == QLatin1String("reindex")) {
        table.Reindex();
        PrintInfo(table);
    } else if (options.Action == QLatin1String("restructure")) {
        // Definition may have been filled in after the table was opened, so the field declarations
        // are made again from it before the restructure uses them.
        table.DefineFields();
        table.Restructure();
        PrintInfo(table);
    } else {
        if (options.Out.isEmpty()) {
            UsageError(QStringLiteral("export needs --out FILE."));
        }
        // A relative --out is resolved against the current directory, not the table's folder.
        table.FExportFile = QFileInfo(options.Out).absoluteFilePath();
        table.ExportRec(true, options.Skip, false);
        PrintLine(QStringLiteral("exported=%1").arg(table.RecordCount()));
    }
    return 0;
}

// mid(6) drops the word table and its space, so this usage begins with the actions.
const TToolCommand::TRegistrar tableCommand(QStringLiteral("table"), Usage.mid(6),
    QStringLiteral("inspect, create, check and repair a table, or export its records"), RunTable);

} // namespace

} // namespace vmr::data
