#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vmr::print {

// A saved set of print settings, chosen by name or by the report's file name.
struct TPrintProfile {
    QString Name;
    QString Pattern{}; // file-name pattern with * and ?, any letter case; empty: never matched
    QString Printer{};
    QString PaperSource1{}; // tray name for page 1; empty: the printer's own
    QString PaperSource2{}; // tray name for page 2 and every later page
    int Copies = 1;
    bool MoveToBackup = false; // printed reports go to the backup folder
};

// The print profiles, kept in the user's settings file: one section per profile, in the
// order they were made, and the name of the default profile.
class TPrintProfiles {
public:
    explicit TPrintProfiles(QString iniFile);

    QList<TPrintProfile> All() const;
    // Names compare without regard to case.
    std::optional<TPrintProfile> Find(const QString& name) const;
    // Empty when no default is set.
    QString DefaultName() const;
    // The first profile whose pattern matches the report's file name, else the default
    // profile; none when neither exists.
    std::optional<TPrintProfile> ForReport(const QString& fileName) const;

    // Adds the profile or replaces the one of its name. Raises common::EVmrError for an
    // empty name or printer, or when the file cannot be written.
    void Save(const TPrintProfile& profile);
    void Remove(const QString& name);
    // An empty name clears the default.
    void SetDefault(const QString& name);

    static bool Matches(const QString& pattern, const QString& fileName);

private:
    QString FIniFile;
};

} // namespace vmr::print
