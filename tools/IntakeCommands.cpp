#include "TToolCommand.h"
#include "common/DesktopNotifications.h"
#include "common/Exception.h"
#include "intake/Cipher.h"
#include "intake/IntakeSettings.h"
#include "intake/ProcessAttachment.h"
#include "intake/TArchiveExtractor.h"
#include "intake/TInboxWatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using vmr::tools::TToolCommand;

namespace vmr::intake {

namespace {

// Removes "--name VALUE" from the arguments; the empty text when it is absent.
QString TakeOption(QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return QString();
    if (at + 1 >= args.size())
        throw common::EVmrError(name + QStringLiteral(" needs a value"));
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

// The key options every intake command takes; the rest must be count file arguments.
QStringList Arguments(QStringList args, int count, const QString& usage)
{
    const QString keyFile = TakeOption(args, QStringLiteral("--key-file"));
    if (!keyFile.isEmpty())
        SetAttachmentKeyFile(keyFile);
    if (args.size() != count || std::any_of(args.begin(), args.end(), [](const QString& arg) {
            return arg.startsWith(QLatin1String("--"));
        }))
        throw common::EVmrError(QStringLiteral("Usage: velmora ") + usage);
    return args;
}

void Extract(const QString& archive, const QString& folder)
{
    TArchiveExtractor extractor;
    extractor.OpenZip(archive, folder, false);
    extractor.ExtractAll();
}

const TToolCommand::TRegistrar encryptCommand(QStringLiteral("encrypt"),
    QStringLiteral("IN OUT [--key-file FILE]"),
    QStringLiteral("encrypt a file into an attachment (.bfe), as a sender does"),
    [](const QStringList& args) {
        const QStringList files = Arguments(args, 2, QStringLiteral("encrypt IN OUT [--key-file FILE]"));
        EncryptFile(files[0], files[1]);
        return 0;
    });

const TToolCommand::TRegistrar decryptCommand(QStringLiteral("decrypt"),
    QStringLiteral("IN OUT [--key-file FILE]"),
    QStringLiteral("decrypt an attachment (.bfe) into its archive"), [](const QStringList& args) {
        const QStringList files = Arguments(args, 2, QStringLiteral("decrypt IN OUT [--key-file FILE]"));
        DecryptFile(files[0], files[1]);
        return 0;
    });

const TToolCommand::TRegistrar extractCommand(QStringLiteral("extract"), QStringLiteral("ARCHIVE FOLDER"),
    QStringLiteral("extract every entry of a ZIP archive into a folder"), [](const QStringList& args) {
        const QStringList files = Arguments(args, 2, QStringLiteral("extract ARCHIVE FOLDER"));
        if (!QFileInfo(files[0]).isFile())
            throw common::EVmrError(QStringLiteral("No archive at ") + files[0]);
        Extract(files[0], files[1]);
        return 0;
    });

const QString processUsage
    = QStringLiteral("process FILE.bfe --path ROOT [--replace | --skip] [--key-file FILE]");

const TToolCommand::TRegistrar processCommand(QStringLiteral("process"),
    QStringLiteral("FILE.bfe --path ROOT [--replace | --skip] [--key-file FILE]"),
    QStringLiteral("decrypt and unpack an attachment into ROOT/email/reports/, then erase it; a different "
                   "report of the same name is kept beside (or replaced, or skipped)"),
    [](const QStringList& args) {
        QStringList rest = args;
        const QString root = TakeOption(rest, QStringLiteral("--path"));
        TExistingReport existing = TExistingReport::KeepBoth;
        for (const auto& [option, choice] : {std::pair{QStringLiteral("--replace"), TExistingReport::Replace},
                 std::pair{QStringLiteral("--skip"), TExistingReport::Skip}}) {
            if (!rest.contains(option))
                continue;
            if (existing != TExistingReport::KeepBoth)
                throw common::EVmrError(QStringLiteral("Usage: velmora ") + processUsage);
            existing = choice;
            rest.removeAll(option);
        }
        const QStringList files = Arguments(rest, 1, processUsage);
        if (root.isEmpty())
            throw common::EVmrError(QStringLiteral("Usage: velmora ") + processUsage);
        const QDir email(QDir(root).filePath(QStringLiteral("email")));
        const TProcessResult result = ProcessAttachment(files[0],
            {email.filePath(QStringLiteral("temp")), email.filePath(QStringLiteral("reports"))}, existing);
        for (const QString& note : result.Notes)
            std::printf("%s\n", note.toLocal8Bit().constData());
        return 0;
    });

std::atomic<bool> gStopWatch{false};
int gStopPipe[2] = {-1, -1};

void StopWatch(int)
{
    gStopWatch = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(gStopPipe[1], &byte, 1);
}

void Log(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s %s\n",
        QDateTime::currentDateTime().toString(Qt::ISODate).toLocal8Bit().constData(),
        text.toLocal8Bit().constData());
    std::fflush(stream);
}

const QString watchUsage = QStringLiteral("watch --path ROOT [--key-file FILE]");

// Ends on SIGTERM or SIGINT, never inside an attachment: the one being processed is
// finished first.
int Watch(const QStringList& args)
{
    QStringList rest = args;
    const QString root = TakeOption(rest, QStringLiteral("--path"));
    Arguments(rest, 0, watchUsage);
    if (root.isEmpty())
        throw common::EVmrError(QStringLiteral("Usage: velmora ") + watchUsage);
    const QDir email(QDir(root).filePath(QStringLiteral("email")));
    TInboxWatch watch(email.filePath(QStringLiteral("inbox")),
        {email.filePath(QStringLiteral("temp")), email.filePath(QStringLiteral("reports"))});
    if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw common::EVmrError(QStringLiteral("The watch cannot take signals."));
    QSocketNotifier stopped(gStopPipe[0], QSocketNotifier::Read);
    QObject::connect(
        &stopped, &QSocketNotifier::activated, QCoreApplication::instance(), &QCoreApplication::quit);
    struct sigaction action { };
    action.sa_handler = StopWatch;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    watch.SetStopCheck([] { return gStopWatch.load(); });
    QObject::connect(
        &watch, &TInboxWatch::Processed, &watch, [](const QString& attachment, const TProcessResult& result) {
            Log(stdout, TInboxWatch::ProcessedText(attachment, result));
        });
    QObject::connect(
        &watch, &TInboxWatch::Failed, &watch, [](const QString& attachment, const QString& message) {
            const QString text = TInboxWatch::FailedText(attachment, message);
            Log(stderr, text);
            common::NotifyDesktop(TInboxWatch::FailedSummary, text);
        });
    Log(stdout, QStringLiteral("Watching %1").arg(QDir::toNativeSeparators(watch.Inbox())));
    watch.Start();
    if (!gStopWatch)
        QCoreApplication::exec();
    Log(stdout, QStringLiteral("Stopped watching %1").arg(QDir::toNativeSeparators(watch.Inbox())));
    return 0;
}

const TToolCommand::TRegistrar watchCommand(QStringLiteral("watch"),
    QStringLiteral("--path ROOT [--key-file FILE]"),
    QStringLiteral("process every attachment that arrives in ROOT/email/inbox/ once it is complete, until "
                   "SIGTERM; failures are logged and shown as desktop notifications"),
    Watch);

} // namespace

} // namespace vmr::intake
