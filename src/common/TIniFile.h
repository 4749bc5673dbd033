#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace vmr::common {

// A settings file with the semantics of the Windows profile routines: section and key
// names compare without regard to case, a missing file or key gives the default, writing
// keeps every other line of the file, Booleans are written as 1 and 0. Changes reach the
// disk with UpdateFile (or when the object goes away). Reading never raises.
class TIniFile {
public:
    explicit TIniFile(QString fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const;
    QStringList ReadSections() const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    // Writes pending changes; raises Exception when the file cannot be written.
    void UpdateFile();

private:
    struct TLine {
        QString Text;     // the line as it stands in the file
        QString Section;  // section it belongs to (empty before the first header)
        QString Key;      // key of a "key=value" line, else empty
        QString Value;
        bool IsHeader = false;
    };

    void Load();
    int FindKey(const QString& section, const QString& key) const;
    int FindHeader(const QString& section) const;

    QString FFileName;
    std::vector<TLine> FLines;
    bool FDirty = false;
};

} // namespace vmr::common
