/*
 * Keeps named print profiles as ini sections and picks one by name, by a report's file name or as
 * the default. A profile's name lives in its section header, percent-encoded on the way in and
 * decoded on the way out. The default is a name in a separate index section, looked up like any
 * other name when it is needed. Each call opens the ini file anew, so the path is the one thing
 * the object holds.
 */
#include "print/TPrintProfiles.h"

#include "common/Exception.h"
#include "common/TIniFile.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace vmr::print {

namespace {

const QString IndexSection = QStringLiteral("printprofiles");
const QString DefaultKey = QStringLiteral("Default");
const QString SectionPrefix = QStringLiteral("printprofile ");

// A profile name may hold "]" or characters an ini file cannot keep in a header.
QString SectionOf(const QString& name)
{
    // Spaces stay as they are: "Draft [A4]" becomes the section "printprofile Draft %5BA4%5D".
    return SectionPrefix + QString::fromLatin1(QUrl::toPercentEncoding(name, " "));
}

// The reverse of SectionOf for the name: the part after the prefix is decoded, so section must
// start with the prefix. Missing keys give empty texts, one copy and no backup.
TPrintProfile Read(const common::TIniFile& ini, const QString& section)
{
    TPrintProfile profile;
    profile.Name = QUrl::fromPercentEncoding(section.mid(SectionPrefix.size()).toLatin1());
    profile.Pattern = ini.ReadString(section, QStringLiteral("Pattern"), QString());
    profile.Printer = ini.ReadString(section, QStringLiteral("Printer"), QString());
    profile.PaperSource1 = ini.ReadString(section, QStringLiteral("Tray1"), QString());
    profile.PaperSource2 = ini.ReadString(section, QStringLiteral("Tray2"), QString());
    profile.Copies = std::clamp(ini.ReadInteger(section, QStringLiteral("Copies"), 1), 1, 99);
    profile.MoveToBackup = ini.ReadBool(section, QStringLiteral("MoveToBackup"), false);
    return profile;
}

bool IsProfileSection(const QString& section)
{
    // The prefix ends in a space, so the index section "printprofiles" does not pass. A header
    // with nothing after the prefix has no name and is left out too.
    return section.startsWith(SectionPrefix, Qt::CaseInsensitive) && section.size() > SectionPrefix.size();
}

} // namespace

TPrintProfiles::TPrintProfiles(QString iniFile) : FIniFile(std::move(iniFile))
{
}

QList<TPrintProfile> TPrintProfiles::All() const
{
    const common::TIniFile ini(FIniFile);
    QList<TPrintProfile> profiles;
    for (const QString& section : ini.ReadSections())
        if (IsProfileSection(section))
            profiles.append(Read(ini, section));
    return profiles;
}

std::optional<TPrintProfile> TPrintProfiles::Find(const QString& name) const
{
    if (name.trimmed().isEmpty())
        return std::nullopt;
    const common::TIniFile ini(FIniFile);
    const QString section = SectionOf(name.trimmed());
    if (!ini.SectionExists(section))
        return std::nullopt;
    return Read(ini, section);
}

QString TPrintProfiles::DefaultName() const
{
    return common::TIniFile(FIniFile).ReadString(IndexSection, DefaultKey, QString());
}

bool TPrintProfiles::Matches(const QString& pattern, const QString& fileName)
{
    if (pattern.trimmed().isEmpty())
        return false;
    // The expression made from the wildcard is anchored at both ends: "lab*.rtf" matches
    // "Lab7.RTF" but not "Lab7.rtf.bak".
    const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
        QRegularExpression::CaseInsensitiveOption);
    return expression.match(fileName).hasMatch();
}

std::optional<TPrintProfile> TPrintProfiles::ForReport(const QString& fileName) const
{
    const QList<TPrintProfile> profiles = All();
    for (const TPrintProfile& profile : profiles)
        if (Matches(profile.Pattern, fileName))
            return profile;
    // With no default set the name is empty, and Find answers that with none, as it does for a
    // default whose section is gone.
    return Find(DefaultName());
}

void TPrintProfiles::Save(const TPrintProfile& profile)
{
    // Name and printer are checked before the file is opened, so a refused profile changes
    // nothing.
    const QString name = profile.Name.trimmed();
    if (name.isEmpty())
        throw common::EVmrError(QStringLiteral("A print profile needs a name."));
    if (profile.Printer.trimmed().isEmpty())
        throw common::EVmrError(QStringLiteral("The print profile \"%1\" needs a printer.").arg(name));
    common::TIniFile ini(FIniFile);
    // Saved again, a profile keeps its place: the first matching pattern wins.
    const QString section = SectionOf(name);
    ini.WriteString(section, QStringLiteral("Pattern"), profile.Pattern.trimmed());
    ini.WriteString(section, QStringLiteral("Printer"), profile.Printer);
    ini.WriteString(section, QStringLiteral("Tray1"), profile.PaperSource1);
    ini.WriteString(section, QStringLiteral("Tray2"), profile.PaperSource2);
    ini.WriteInteger(section, QStringLiteral("Copies"), std::clamp(profile.Copies, 1, 99));
    ini.WriteBool(section, QStringLiteral("MoveToBackup"), profile.MoveToBackup);
    ini.UpdateFile();
}

void TPrintProfiles::Remove(const QString& name)
{
    common::TIniFile ini(FIniFile);
    ini.EraseSection(SectionOf(name.trimmed()));
    // A default that names the removed profile goes with it, whatever its letter case; otherwise
    // DefaultName would still give a name that Find cannot resolve.
    if (ini.ReadString(IndexSection, DefaultKey, QString()).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
        ini.DeleteKey(IndexSection, DefaultKey);
    ini.UpdateFile();
}

void TPrintProfiles::SetDefault(const QString& name)
{
    common::TIniFile ini(FIniFile);
    if (name.trimmed().isEmpty())
        ini.DeleteKey(IndexSection, DefaultKey);
    else
        ini.WriteString(IndexSection, DefaultKey, name.trimmed());
    ini.UpdateFile();
}

} // namespace vmr::print
