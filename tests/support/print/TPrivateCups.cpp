#include "TPrivateCups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vmr::testing {

namespace {

constexpr int StartTimeoutMs = 10000;
constexpr int CommandTimeoutMs = 20000;

// A loopback port nobody listens on right now.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

QString Executable(const QString& name)
{
    const QString found
        = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

bool WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

struct TIppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using TIppPtr = std::unique_ptr<ipp_t, TIppDeleter>;

QString Text(ipp_t* ipp, const char* name)
{
    ipp_attribute_t* attribute = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    return attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)) : QString();
}

} // namespace

TPrivateCups::TPrivateCups() : FDir(std::make_unique<QTemporaryDir>())
{
}

TPrivateCups::~TPrivateCups()
{
    Stop();
    if (FPointed) {
        if (FHadPreviousServer) {
            qputenv("CUPS_SERVER", FPreviousServer);
            cupsSetServer(FPreviousServer.constData());
        } else {
            qunsetenv("CUPS_SERVER");
            cupsSetServer(nullptr);
        }
    }
}

QString TPrivateCups::Server() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(FPort);
}

QString TPrivateCups::OutputFile(const QString& printer) const
{
    return Folder() + QStringLiteral("/out/") + printer + QStringLiteral(".out");
}

bool TPrivateCups::WriteConfiguration()
{
    const QString base = Folder();
    for (const char* sub : {"log", "spool/tmp", "cache", "state", "out"})
        if (!QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub))) {
            FError = QStringLiteral("cannot create the scheduler's folders in ") + base;
            return false;
        }
    // cupsd runs filters as another user: they must reach the spool and the output.
    QFile::setPermissions(base,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(base + QStringLiteral("/out"), QFileDevice::Permissions(0x7777));
    const QString conf
        = QStringLiteral("Listen 127.0.0.1:%1\n"
                         "Browsing Off\n"
                         "WebInterface No\n"
                         "LogLevel warn\n"
                         "PreserveJobHistory Yes\n"
                         "PreserveJobFiles Yes\n"
                         "DefaultAuthType None\n"
                         "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                         "<Policy default>\n  JobPrivateValues none\n  <Limit All>\n    Order deny,allow\n"
                         "  </Limit>\n</Policy>\n")
              .arg(FPort);
    const QString files
        = QStringLiteral("ServerRoot %1\nStateDir %1/state\nCacheDir %1/cache\nRequestRoot %1/spool\n"
                         "TempDir %1/spool/tmp\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                         "DocumentRoot /usr/share/cups/doc-root\nAccessLog %1/log/access_log\n"
                         "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\nPrintcap %1/printcap\n"
                         "FileDevice Yes\n")
              .arg(base);
    if (!WriteFile(base + QStringLiteral("/cupsd.conf"), conf)
        || !WriteFile(base + QStringLiteral("/cups-files.conf"), files)
        || !WriteFile(base + QStringLiteral("/printers.conf"), QString())) {
        FError = QStringLiteral("cannot write the scheduler's configuration");
        return false;
    }
    return true;
}

bool TPrivateCups::Launch()
{
    const QString cupsd = Executable(QStringLiteral("cupsd"));
    if (cupsd.isEmpty()) {
        FError = QStringLiteral("cupsd is not installed");
        return false;
    }
    FDaemon.setProgram(cupsd);
    FDaemon.setArguments(
        {QStringLiteral("-f"), QStringLiteral("-c"), Folder() + QStringLiteral("/cupsd.conf"),
            QStringLiteral("-s"), Folder() + QStringLiteral("/cups-files.conf")});
    FDaemon.setProcessChannelMode(QProcess::MergedChannels);
    FDaemon.start();
    if (!FDaemon.waitForStarted(StartTimeoutMs)) {
        FError = QStringLiteral("cupsd does not start: ") + FDaemon.errorString();
        return false;
    }
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (FDaemon.state() != QProcess::Running) {
            FError = QStringLiteral("cupsd ended: ") + QString::fromLocal8Bit(FDaemon.readAll());
            return false;
        }
        if (http_t* http
            = httpConnect2("127.0.0.1", FPort, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 200, nullptr)) {
            httpClose(http);
            return true;
        }
        QThread::msleep(20);
    }
    FError = QStringLiteral("cupsd does not answer on port ") + QString::number(FPort);
    return false;
}

bool TPrivateCups::Start()
{
    if (!FDir->isValid()) {
        FError = QStringLiteral("no temporary folder");
        return false;
    }
    // A port can be taken between choosing and binding it: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FPort = FreePort();
        if (FPort == 0 || !WriteConfiguration())
            return false;
        if (Launch())
            break;
        Stop();
        if (attempt == 2)
            return false;
    }
    if (!FPointed) {
        FHadPreviousServer = qEnvironmentVariableIsSet("CUPS_SERVER");
        FPreviousServer = qgetenv("CUPS_SERVER");
        FPointed = true;
    }
    // The tests must see only this scheduler's printers and its default.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    qputenv("CUPS_SERVER", Server().toUtf8());
    cupsSetServer(Server().toUtf8().constData());
    return true;
}

bool TPrivateCups::SetPrinterReasons(const QString& name, const QStringList& reasons)
{
    Stop();
    const QString confPath = Folder() + QStringLiteral("/printers.conf");
    QFile conf(confPath);
    if (!conf.open(QIODevice::ReadOnly)) {
        FError = QStringLiteral("printers.conf cannot be read");
        return false;
    }
    QStringList lines = QString::fromUtf8(conf.readAll()).split(QLatin1Char('\n'));
    conf.close();
    bool inPrinter = false;
    bool found = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line == QStringLiteral("<Printer %1>").arg(name)
            || line == QStringLiteral("<DefaultPrinter %1>").arg(name))
            inPrinter = true;
        else if (inPrinter && line.startsWith(QLatin1String("Reason ")))
            lines.remove(i--);
        else if (inPrinter
            && (line == QLatin1String("</Printer>") || line == QLatin1String("</DefaultPrinter>"))) {
            for (const QString& reason : reasons)
                lines.insert(i++, QStringLiteral("Reason ") + reason);
            inPrinter = false;
            found = true;
        }
    }
    if (!found) {
        FError = QStringLiteral("printers.conf has no printer ") + name;
        return false;
    }
    if (!WriteFile(confPath, lines.join(QLatin1Char('\n'))))
        return false;
    return Launch();
}

void TPrivateCups::Stop()
{
    if (FDaemon.state() == QProcess::NotRunning)
        return;
    const qint64 pid = FDaemon.processId();
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!FDaemon.waitForFinished(5000)) {
        FDaemon.kill();
        FDaemon.waitForFinished(2000);
    }
}

bool TPrivateCups::Run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProgram(Executable(program));
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForFinished(CommandTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        FError = program + QStringLiteral(" did not finish");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        FError = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool TPrivateCups::AddPrinter(const QString& name, const QString& ppdFile)
{
    const QString ppd = ppdFile.contains(QLatin1Char('/'))
        ? ppdFile
        : QStringLiteral(VELMORA_TEST_DATA "/print/") + ppdFile;
    return Run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
            QStringLiteral("file://") + OutputFile(name), QStringLiteral("-P"), ppd});
}

bool TPrivateCups::AddFailingPrinter(const QString& name)
{
    return Run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
            QStringLiteral("file://") + Folder() + QStringLiteral("/missing/folder/") + name,
            QStringLiteral("-P"), QStringLiteral(VELMORA_TEST_DATA "/print/twotray.ppd")});
}

bool TPrivateCups::AddUnreachablePrinter(const QString& name)
{
    return Run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
            QStringLiteral("ipp://127.0.0.1:9/printers/") + name, QStringLiteral("-m"),
            QStringLiteral("raw")});
}

bool TPrivateCups::AddIppEverywherePrinter(const QString& name, const QString& target)
{
    return Run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
            QStringLiteral("ipp://") + Server() + QStringLiteral("/printers/") + target, QStringLiteral("-m"),
            QStringLiteral("everywhere")});
}

bool TPrivateCups::RemovePrinter(const QString& name)
{
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

bool TPrivateCups::SetDefault(const QString& name)
{
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

bool TPrivateCups::StopPrinter(const QString& name, const QString& reason)
{
    return Run(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), reason, name});
}

bool TPrivateCups::StartPrinter(const QString& name)
{
    return Run(QStringLiteral("cupsenable"), {name});
}

bool TPrivateCups::RejectJobs(const QString& name)
{
    return Run(QStringLiteral("cupsreject"), {name});
}

QList<TPrivateCups::TJob> TPrivateCups::Jobs() const
{
    QList<TJob> jobs;
    http_t* http
        = httpConnect2("127.0.0.1", FPort, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http)
        return jobs;
    const char* user = cupsUser();
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
    TIppPtr list(cupsDoRequest(http, request, "/"));
    QList<int> ids;
    for (ipp_attribute_t* a = ippFirstAttribute(list.get()); a; a = ippNextAttribute(list.get()))
        if (ippGetName(a) && qstrcmp(ippGetName(a), "job-id") == 0)
            ids.append(ippGetInteger(a, 0));
    std::sort(ids.begin(), ids.end());

    for (int id : std::as_const(ids)) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(
            HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
        request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
        TIppPtr response(cupsDoRequest(http, request, "/"));
        if (!response)
            continue;
        TJob job;
        job.Id = id;
        job.Printer = Text(response.get(), "job-printer-uri").section(QLatin1Char('/'), -1);
        job.Name = Text(response.get(), "job-name");
        if (ipp_attribute_t* ranges = ippFindAttribute(response.get(), "page-ranges", IPP_TAG_RANGE)) {
            int upper = 0;
            const int lower = ippGetRange(ranges, 0, &upper);
            job.PageRanges = QString::number(lower) + QLatin1Char('-') + QString::number(upper);
        }
        job.InputSlot = Text(response.get(), "InputSlot");
        if (ipp_attribute_t* media = ippFindAttribute(response.get(), "media-col", IPP_TAG_BEGIN_COLLECTION))
            job.MediaSource = Text(ippGetCollection(media, 0), "media-source");
        if (ipp_attribute_t* copies = ippFindAttribute(response.get(), "copies", IPP_TAG_INTEGER))
            job.Copies = ippGetInteger(copies, 0);
        if (ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM))
            job.State = ippGetInteger(state, 0);
        job.DocumentFile = Folder() + QStringLiteral("/spool/d%1-001").arg(id, 5, 10, QLatin1Char('0'));
        jobs.append(job);
    }
    httpClose(http);
    return jobs;
}

bool TPrivateCups::WaitForJob(int jobId, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        for (const TJob& job : Jobs())
            if (job.Id == jobId && job.State >= IPP_JSTATE_STOPPED)
                return true;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace vmr::testing
