#include "common/MachineInfo.h"

#include "common/DateUtils.h"
#include "common/FileUtils.h"
#include "common/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::common {

std::unique_ptr<TIniFile> gUserIni;

namespace {

const QString LogFolder = QStringLiteral("/var/log/velmora/");

// A folder that is ours alone: a real folder (not a link), owned by us, mode 0700.
bool MakePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info { };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString ProgramNameOf(const QString& pid)
{
    const QString proc = QStringLiteral("/proc/") + pid;
    QString target = QFile::symLinkTarget(proc + QStringLiteral("/exe"));
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    if (!target.isEmpty())
        return QFileInfo(target).fileName();
    // Processes of other users hide their program; their command line still names it.
    QFile cmdline(proc + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray first = cmdline.read(4096).split('\0').value(0);
        if (!first.isEmpty())
            return QFileInfo(QFile::decodeName(first)).fileName();
    }
    return QString();
}

} // namespace

QString WindowsDirectory()
{
    const QFileInfo folder(LogFolder);
    if (folder.isDir() && ::access(QFile::encodeName(LogFolder).constData(), W_OK | X_OK) == 0)
        return LogFolder;
    return TempDirectory();
}

QString TempDirectory()
{
    QString base = qEnvironmentVariable("TMPDIR");
    if (base.isEmpty())
        base = QStringLiteral("/tmp");
    base = AddBackslash(base);
    const QString own = base + QStringLiteral("velmora-") + QString::number(::getuid());
    if (MakePrivateFolder(own))
        return AddBackslash(own);
    // Someone else holds that name: this process takes a fresh private folder instead.
    static QHash<QString, QString> fallbacks;
    QString& fallback = fallbacks[base];
    if (fallback.isEmpty()) {
        QByteArray pattern = QFile::encodeName(own + QStringLiteral("-XXXXXX"));
        if (::mkdtemp(pattern.data()))
            fallback = AddBackslash(QFile::decodeName(pattern));
    }
    return fallback.isEmpty() ? base : fallback;
}

QString EnvironmentValue(const QString& name)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(name))
        return environment.value(name);
    const QStringList keys = environment.keys();
    for (const QString& key : keys)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return environment.value(key);
    return QString();
}

QString AppDataFolder(const QString& subFolder)
{
    const QString sub = TrimRightText(subFolder);
    QString base = EnvironmentValue(QStringLiteral("AppData"));
    if (base.isEmpty())
        base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    QString folder = AddBackslash(base);
    if (!sub.isEmpty())
        folder = AddBackslash(folder + sub);
    EnsureDirectoryEx(folder);
    return folder;
}

QString ComputerName()
{
    QString name = EnvironmentValue(QStringLiteral("COMPUTERNAME")).toUpper();
    if (name.isEmpty())
        name = QSysInfo::machineHostName().toUpper();
    if (name.isEmpty())
        name = QStringLiteral("PC") + DateToYYMMDD(TodayText()) + SixDigitText(NowTimeText());
    return name;
}

int KillProcesses(const QString& programFileName)
{
    QString alternative = programFileName;
    if (alternative.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        alternative.chop(4);
    const QString self = QString::number(::getpid());
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric || entry == self)
            continue;
        const QString program = ProgramNameOf(entry);
        if (program.isEmpty()
            || (program.compare(programFileName, Qt::CaseInsensitive) != 0
                && program.compare(alternative, Qt::CaseInsensitive) != 0))
            continue;
        ++count;
        ::kill(pid, SIGKILL);
    }
    return count;
}

QString UserIniFileName()
{
    const QString folder = AppDataFolder(QStringLiteral("velmora"));
    const QString file = folder + QStringLiteral("velmora4.ini");
    const QString older = folder + QStringLiteral("velmora.ini");
    if (!QFileInfo::exists(file) && QFileInfo::exists(older))
        CopyFileChecked(older, file);
    return file;
}

void OpenUserIni()
{
    gUserIni.reset();
    gUserIni = std::make_unique<TIniFile>(UserIniFileName());
}

void CloseUserIni()
{
    gUserIni.reset();
}

} // namespace vmr::common
