#pragma once

#include <QString>
#include <memory>

namespace vmr::common {

// The installation's system settings: the program version (version.ini in the program
// folder), the system settings (system.ini in the shared folder), the user's local
// settings (named after the installation serial number, in the application-data folder)
// and the down markers by which an administrator stops the programs for maintenance.
class TVelmoraSystem {
public:
    // Reads version.ini and tries the local settings (the serial number is not known yet,
    // so that attempt normally fails quietly).
    TVelmoraSystem();

    // Raises when the serial number is empty.
    QString LocalSettingsIniFilename() const;
    // Also sets gHostURL.
    void LoadLocalSettings();
    void SaveLocalSettings() const;
    // Also sets gSource, gSiteCode and gSiteDup.
    void LoadSystemIni();

    // "system.down", or the running program's own marker, in the shared folder.
    static bool IsSystemDown();
    // When the system is down: says so for a while and ends the process.
    static void CheckSystemDown();

    const QString& ComputerName() const { return FComputerName; }
    const QString& Version() const { return FVersion; }
    const QString& Build() const { return FBuild; }
    const QString& LastUserCode() const { return FLastUserCode; }
    void SetLastUserCode(const QString& code);
    const QString& HostURL() const { return FHostURL; }
    void SetHostURL(const QString& url);
    bool ComponentsRegistered() const { return FComponentsRegistered; }
    void SetComponentsRegistered(bool registered) { FComponentsRegistered = registered; }
    const QString& SerialNo() const { return FSerialNo; }
    void SetSerialNo(const QString& serialNo);
    const QString& Source() const { return FSource; }
    bool NewRepts() const { return FNewRepts; }
    const QString& SiteCode() const { return FSiteCode; }
    const QString& SiteDup() const { return FSiteDup; }

private:
    QString FComputerName;
    QString FVersion;
    QString FBuild;
    QString FLastUserCode;
    QString FHostURL;
    bool FComponentsRegistered = false;
    QString FSerialNo;
    QString FSource;
    bool FNewRepts = true;
    QString FSiteCode;
    QString FSiteDup;
};

// The one system settings object of the process; made by start-up, freed by the clean-up.
extern std::unique_ptr<TVelmoraSystem> gVelmoraSystem;

inline constexpr char DefaultVersion[] = "6.00";
inline constexpr char SystemDownMessage[] = "Velmora Transcription is temporarily down for maintenance.";

} // namespace vmr::common
