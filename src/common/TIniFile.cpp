#include "common/TIniFile.h"

#include "common/Exception.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace vmr::common {

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Settings files are small; anything larger than this is not one of ours.
constexpr qint64 MaxIniSize = 4 * 1024 * 1024;

} // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName))
{
    Load();
}

TIniFile::~TIniFile()
{
    if (FDirty) {
        try {
            UpdateFile();
        } catch (const Exception&) {
            // A destructor cannot report; callers who care call UpdateFile themselves.
        }
    }
}

void TIniFile::Load()
{
    FLines.clear();
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxIniSize)
        return;
    const QString text = QString::fromUtf8(file.readAll());
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines.at(i);
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        if (i == lines.size() - 1 && raw.isEmpty())
            break;
        TLine line;
        line.Text = raw;
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
            line.IsHeader = true;
        } else if (!trimmed.startsWith(QLatin1Char(';')) && trimmed.contains(QLatin1Char('='))) {
            const int eq = trimmed.indexOf(QLatin1Char('='));
            line.Key = trimmed.left(eq).trimmed();
            line.Value = trimmed.mid(eq + 1).trimmed();
            if (line.Value.size() >= 2 && line.Value.startsWith(QLatin1Char('"'))
                && line.Value.endsWith(QLatin1Char('"')))
                line.Value = line.Value.mid(1, line.Value.size() - 2);
        }
        line.Section = section;
        FLines.push_back(line);
    }
}

int TIniFile::FindHeader(const QString& section) const
{
    for (size_t i = 0; i < FLines.size(); ++i)
        if (FLines[i].IsHeader && SameName(FLines[i].Section, section))
            return static_cast<int>(i);
    return -1;
}

int TIniFile::FindKey(const QString& section, const QString& key) const
{
    for (size_t i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        if (!line.IsHeader && !line.Key.isEmpty() && SameName(line.Section, section)
            && SameName(line.Key, key))
            return static_cast<int>(i);
    }
    return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int i = FindKey(section, key);
    return i < 0 ? defaultValue : FLines[static_cast<size_t>(i)].Value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    QString text = ReadString(section, key, QString()).trimmed();
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    bool ok = false;
    const double value = ReadString(section, key, QString()).trimmed().toDouble(&ok);
    return ok ? value : defaultValue;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindHeader(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindKey(section, key) >= 0;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    for (const TLine& line : FLines)
        if (!line.IsHeader && !line.Key.isEmpty() && SameName(line.Section, section))
            keys.append(line.Key);
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    for (const TLine& line : FLines)
        if (line.IsHeader)
            sections.append(line.Section);
    return sections;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString text = key + QLatin1Char('=') + value;
    const int existing = FindKey(section, key);
    if (existing >= 0) {
        // The key keeps the spelling it has in the file.
        TLine& line = FLines[static_cast<size_t>(existing)];
        line.Text = line.Key + QLatin1Char('=') + value;
        line.Value = value;
        FDirty = true;
        return;
    }
    TLine line;
    line.Text = text;
    line.Section = section;
    line.Key = key;
    line.Value = value;
    int header = FindHeader(section);
    if (header < 0) {
        TLine head;
        head.Text = QLatin1Char('[') + section + QLatin1Char(']');
        head.Section = section;
        head.IsHeader = true;
        FLines.push_back(head);
        FLines.push_back(line);
    } else {
        // After the section's last key, before the blank lines that separate sections.
        size_t at = static_cast<size_t>(header) + 1;
        for (size_t i = at; i < FLines.size() && !FLines[i].IsHeader; ++i)
            if (!FLines[i].Text.trimmed().isEmpty())
                at = i + 1;
        FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), line);
    }
    FDirty = true;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, QString::number(value, 'g', 15));
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    const int i = FindKey(section, key);
    if (i >= 0) {
        FLines.erase(FLines.begin() + i);
        FDirty = true;
    }
}

void TIniFile::EraseSection(const QString& section)
{
    const auto before = FLines.size();
    std::erase_if(FLines, [&](const TLine& line) { return SameName(line.Section, section); });
    FDirty = FDirty || FLines.size() != before;
}

void TIniFile::UpdateFile()
{
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write settings file ") + FFileName + QStringLiteral(": ")
                        + file.errorString());
    QByteArray data;
    for (const TLine& line : FLines) {
        data += line.Text.toUtf8();
        data += "\r\n";
    }
    file.write(data);
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write settings file ") + FFileName + QStringLiteral(": ")
                        + file.errorString());
    FDirty = false;
}

} // namespace vmr::common
