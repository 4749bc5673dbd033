/*
 * Registers the site subcommand, which shows a record of the site table, sets one field of it or
 * imports fields from an ini section. For set and import, Setting turns each name and text into a
 * checked value, and only then does SetFields find or append the site and write the whole list.
 * This order means that a wrong name or value is refused before the record is touched. A show
 * never creates a site.
 */
#include "TSiteDatabase.h"
#include "TToolCommand.h"
#include "common/Exception.h"
#include "common/TIniFile.h"
#include "data/TFieldDef.h"

#include <QFileInfo>
#include <cstdio>

using vmr::tools::TToolCommand;

namespace vmr::tools {

namespace {

const QString siteUsage
    = QStringLiteral("site show CODE | site set CODE FIELD VALUE | site import CODE FILE.ini");

void Print(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
}

// The site's record, appended when asked and missing.
bool GotoSite(data::TSitesTable& sites, const QString& code, bool create)
{
    if (sites.FindSite(code))
        return true;
    if (!create)
        return false;
    // The new record is posted with its key before other fields are set, and the second search
    // decides the result. The code is stored trimmed and in upper case, so " ab1" becomes AB1.
    sites.AppendRec();
    sites.sStr(QStringLiteral("SITE"), code.trimmed().toUpper());
    sites.sBool(QStringLiteral("INCBOLD"), true);
    sites.PostRec();
    return sites.FindSite(code);
}

// Looks the name up in the open table, so the fields that can be set are those the table really
// has.
const data::TFieldDef& Field(data::TSitesTable& sites, const QString& name)
{
    const int index = sites.FieldIndex(name.trimmed());
    if (index < 0)
        throw common::EVmrError(QStringLiteral("SITES has no field ") + name);
    return sites.Fields().at(index);
}

// The value as the field's type keeps it; a value the type cannot hold is refused.
QVariant FieldValue(const data::TFieldDef& field, const QString& text)
{
    const QString value = text.trimmed();
    // The lambda only throws; its declared QVariant result lets each branch end with return
    // refuse().
    auto refuse = [&]() -> QVariant {
        throw common::EVmrError(QStringLiteral("\"%1\" is not a value for %2").arg(value, field.Name));
    };
    switch (field.Type) {
    case data::TFieldType::Logical: {
        const QString lower = value.toLower();
        if (QStringList{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"),
                QStringLiteral("y"), QStringLiteral("t")}
                .contains(lower))
            return true;
        // The empty text counts as false here, just as it counts as 0 for the number types.
        if (QStringList{QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("no"),
                QStringLiteral("n"), QStringLiteral("f"), QString()}
                .contains(lower))
            return false;
        return refuse();
    }
    case data::TFieldType::Integer:
    case data::TFieldType::Numeric:
    case data::TFieldType::Double: {
        bool ok = value.isEmpty();
        const double number = ok ? 0 : value.toDouble(&ok);
        if (!ok)
            return refuse();
        if (field.Type == data::TFieldType::Integer)
            return static_cast<qint64>(number);
        return number;
    }
    default:
        // Text that is too long is refused, not cut: 11 characters for a length of 10 raise the
        // error. A length of 0 sets no limit here.
        if (field.Length > 0 && value.size() > field.Length)
            throw common::EVmrError(
                QStringLiteral("%1 holds at most %2 characters").arg(field.Name).arg(field.Length));
        return value;
    }
}

// Expects values already checked by Setting. All of them go into one edit and one post; an empty
// list still appends a missing site.
void SetFields(data::TSitesTable& sites, const QString& code, const QList<QPair<QString, QVariant>>& values)
{
    GotoSite(sites, code, true);
    sites.Edit();
    for (const auto& [field, value] : values)
        sites.SetFieldValue(field, value);
    sites.PostRec();
}

QPair<QString, QVariant> Setting(data::TSitesTable& sites, const QString& name, const QString& value)
{
    const data::TFieldDef& field = Field(sites, name);
    // SITE is the key the record is found by, so changing it would turn the record into another
    // site's. An ini section with a SITE key therefore fails as a whole.
    if (field.Name.compare(QLatin1String("SITE"), Qt::CaseInsensitive) == 0)
        throw common::EVmrError(QStringLiteral("The site code is not a setting"));
    // The table's own spelling of the name is passed on, not the one typed.
    return {field.Name, FieldValue(field, value)};
}

int Site(const QStringList& args)
{
    // value(0) gives an empty text for an empty list, which then fails the test below and shows
    // the usage; at(0) would need an element.
    const QString action = args.value(0);
    const bool valid = (action == QLatin1String("show") && args.size() == 2)
        || (action == QLatin1String("set") && args.size() == 4)
        || (action == QLatin1String("import") && args.size() == 3);
    if (!valid)
        throw common::EVmrError(QStringLiteral("Usage: velmora ") + siteUsage);
    const QString code = args.at(1).trimmed();
    if (code.isEmpty())
        throw common::EVmrError(QStringLiteral("A site code is needed"));
    TSiteDatabase database;
    data::TSitesTable& sites = database.Sites();
    if (action == QLatin1String("show")) {
        if (!GotoSite(sites, code, false))
            throw common::EVmrError(QStringLiteral("No site ") + code);
        for (const data::TFieldDef& field : sites.Fields())
            Print(field.Name + QLatin1Char('=') + sites.vStr(field.Name).trimmed());
        return 0;
    }
    // Filled completely before SetFields runs, so an error in the last key of a section leaves the
    // earlier ones unwritten too.
    QList<QPair<QString, QVariant>> values;
    if (action == QLatin1String("set")) {
        values.append(Setting(sites, args.at(2), args.at(3)));
    } else {
        const QString file = args.at(2);
        if (!QFileInfo(file).isFile())
            throw common::EVmrError(QStringLiteral("No ini file at ") + file);
        const common::TIniFile ini(file);
        // The section is asked for under the code as typed, trimmed but not put in upper case.
        if (!ini.SectionExists(code))
            throw common::EVmrError(file + QStringLiteral(" has no section [") + code + QLatin1Char(']'));
        // Every name is checked before anything is written.
        for (const QString& key : ini.ReadSection(code))
            values.append(Setting(sites, key, ini.ReadString(code, key, QString())));
    }
    SetFields(sites, code, values);
    return 0;
}

const TToolCommand::TRegistrar siteCommand(QStringLiteral("site"), QStringLiteral("show|set|import CODE ..."),
    QStringLiteral("show a site's layout settings, set one, or import them from an ini section [CODE]"),
    Site);

} // namespace

} // namespace vmr::tools
