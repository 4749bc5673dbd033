/*
 * Adds the encrypt, decrypt, extract and process commands to the command line tool through
 * registrar objects at namespace scope, which are constructed during static initialization. The
 * handlers take their options out of the argument list first, check that the expected number of
 * file names is left, and then hand those names to the intake functions. A chosen key file is set
 * through a global call rather than passed along, so it has to be in place before a file is
 * encrypted, decrypted or processed. Success returns 0, while wrong usage leaves as an exception.
 */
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

QString TakeOption(QStringList& args, const QString& name)
{
    return TToolCommand::TakeOption(args, name);
}

// The key options every intake command takes; the rest must be count file arguments.
QStringList Arguments(QStringList args, int count, const QString& usage)
{
    const QString keyFile = TakeOption(args, QStringLiteral("--key-file"));
    // Without the option no call is made, so whatever key setting is in force stays in force.
    if (!keyFile.isEmpty())
        SetAttachmentKeyFile(keyFile);
    // Known options are gone by now, so a leftover starting with "--" is an unknown option, even
    // when the count fits: "encrypt a.zip --fast" has two arguments but is refused here instead of
    // writing to a file named "--fast".
    if (args.size() != count || std::any_of(args.begin(), args.end(), [](const QString& arg) {
            return arg.startsWith(QLatin1String("--"));
        }))
        throw common::EVmrError(QStringLiteral("Usage: velmora ") + usage);
    return args;
}

void Extract(const QString& archive, const QString& folder)
{
    TArchiveExtractor extractor;
    // ExtractAll takes no arguments and works on the archive and folder given here, so OpenZip has
    // to come first.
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
        // A copy, because taking options out changes the list and the handler gets it as const.
        QStringList rest = args;
        const QString root = TakeOption(rest, QStringLiteral("--path"));
        TExistingReport existing = TExistingReport::KeepBoth;
        // KeepBoth doubles as "nothing chosen yet". With both flags given, the first pass sets
        // Replace and the second finds a choice already made and throws. Repeating one flag does
        // no harm, as removeAll drops its copies together.
        for (const auto& [option, choice] : {std::pair{QStringLiteral("--replace"), TExistingReport::Replace},
                 std::pair{QStringLiteral("--skip"), TExistingReport::Skip}}) {
            if (!rest.contains(option))
                continue;
            if (existing != TExistingReport::KeepBoth)
                throw common::EVmrError(QStringLiteral("Usage: velmora ") + processUsage);
            existing = choice;
            rest.removeAll(option);
        }
        // Has to follow the removal of --path, --replace and --skip, since Arguments refuses
        // anything that still starts with "--".
        const QStringList files = Arguments(rest, 1, processUsage);
        // An empty root would put the email folder under the current directory.
        if (root.isEmpty())
            throw common::EVmrError(QStringLiteral("Usage: velmora ") + processUsage);
        // With ROOT /data the folders passed on are /data/email/temp and /data/email/reports.
        const QDir email(QDir(root).filePath(QStringLiteral("email")));
        const TProcessResult result = ProcessAttachment(files[0],
            {email.filePath(QStringLiteral("temp")), email.filePath(QStringLiteral("reports"))}, existing);
        for (const QString& note : result.Notes)
            std::printf("%s\n", note.toLocal8Bit().constData());
        return 0;
    });

} // namespace

} // namespace vmr::intake
