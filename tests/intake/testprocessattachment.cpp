/*
 * Calls ProcessAttachment directly on encrypted zip files built in memory and checks the reports,
 * the temp folder, the attachment and the message after each run. TRoot supplies the folders and
 * writes attachments, and Process turns an exception into its text, so an empty string means
 * success. A process hook, called at named steps, lets a test start a second run, swap the
 * attachment or kill the process at an exact moment. Hook, journal sink and key variable are
 * process-wide, so they are set for a limited scope and put back. The program has its own main
 * because it also starts itself as the child that gets killed.
 */
#include "TScriptedUserInterface.h"
#include "TestAttachments.h"
#include "TestFiles.h"
#include "ZipFixture.h"
#include "common/Exception.h"
#include "common/TJournalSink.h"
#include "intake/Cipher.h"
#include "intake/IntakeSettings.h"
#include "intake/ProcessAttachment.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

using vmr::intake::ProcessAttachment;
using vmr::intake::TExistingReport;
using vmr::intake::TProcessFolders;
using vmr::intake::TProcessResult;
using vmr::intake::TProcessStep;
using vmr::testing::FileTree;
using vmr::testing::MakeZip;
using vmr::testing::ReadAll;
using vmr::testing::TZipEntry;
using vmr::testing::WriteAll;

using TChoiceAnswers = QList<QPair<int, bool>>;

namespace {

const QByteArray TestKey = "5F3C8A1E9B7D20C4E6A8F1B3D5C7E9A2";
// As the first argument this makes main run the child instead of the tests.
const QString ChildSwitch = QStringLiteral("--process-child");

// Takes TestKey itself and not the environment's key, so attachments stay the same while a test
// has a wrong key set.
QByteArray Encrypted(const QByteArray& plain)
{
    return vmr::testing::CipherBytes(
        plain, vmr::intake::ParseAttachmentKey(QString::fromLatin1(TestKey), QString()), true);
}

// An e-mail root with its inbox; attachments are written there.
struct TRoot {
    // Path and Folders are derived from Dir, so this order of members matters.
    QTemporaryDir Dir;
    QString Path = Dir.path();
    TProcessFolders Folders{Path + QStringLiteral("/email/temp"), Path + QStringLiteral("/email/reports")};

    QString Attachment(const QString& name, const QList<TZipEntry>& entries) const
    {
        return AttachmentBytes(name, Encrypted(MakeZip(entries)));
    }
    // Writes the bytes as they are, which lets a test supply a damaged attachment or none at all.
    // Returns the full path.
    QString AttachmentBytes(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(Path + QStringLiteral("/email/inbox"));
        const QString path = Path + QStringLiteral("/email/inbox/") + name;
        WriteAll(path, bytes);
        return path;
    }
    QString Report(const QString& name) const { return Folders.Reports + QLatin1Char('/') + name; }
    QStringList Reports() const { return FileTree(Folders.Reports); }
    QStringList Temp() const { return FileTree(Folders.Temp); }
};

// The message of the error Process raises, or the empty text.
QString Process(const QString& attachment, const TProcessFolders& folders,
    TExistingReport existing = TExistingReport::KeepBoth, TProcessResult* result = nullptr)
{
    try {
        // The result is handed over only after success; on an exception the caller's object keeps
        // its old content. Exceptions of other types pass through and fail the test.
        const TProcessResult done = ProcessAttachment(attachment, folders, existing);
        if (result)
            *result = done;
    } catch (const vmr::common::Exception& e) {
        return e.Message();
    }
    return QString();
}

// Keeps what Process tells the journal, as "kind name hash".
class TRecordingSink : public vmr::common::TJournalSink {
public:
    // Registers itself for as long as it lives. The destructor clears the sink without restoring
    // an earlier one, so two must not be nested.
    TRecordingSink() { vmr::common::SetJournalSink(this); }
    ~TRecordingSink() override { vmr::common::SetJournalSink(nullptr); }
    QStringList Events;
    QStringList Messages;
    void Record(const vmr::common::TJournalEvent& event) override
    {
        // Name and hash are filled in by one call, so a percent sign followed by a digit in a name
        // is not taken for a place marker.
        Events.append(
            QStringLiteral("%1 %2 %3").arg(int(event.Kind)).arg(event.Name, QString::fromLatin1(event.Hash)));
        Messages.append(event.Message);
    }
};

QString Sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Keeps a hook set for one scope. The destructor clears it even when a failing check leaves the
// test early, so the next test starts without one.
struct THook {
    explicit THook(vmr::intake::TProcessHook hook) { vmr::intake::SetProcessHook(std::move(hook)); }
    ~THook() { vmr::intake::SetProcessHook({}); }
};

// A run killed when its reports are unpacked but not yet delivered.
int RunKilledChild(const QString& attachment, const QString& root)
{
    vmr::intake::SetProcessHook([](TProcessStep step, const QString&) {
        // SIGKILL cannot be caught and no destructor runs, so the work folder and the lock file
        // stay behind as after a real crash.
        if (step == TProcessStep::Extracted)
            ::raise(SIGKILL);
    });
    // Must name the same folders as TRoot, since the parent looks for the remains there.
    ProcessAttachment(attachment,
        {root + QStringLiteral("/email/temp"), root + QStringLiteral("/email/reports")},
        TExistingReport::KeepBoth);
    // Returning means that the kill did not happen. The normal exit then fails the parent's check
    // for a crash.
    return 0;
}

} // namespace

class TestProcessAttachment : public QObject {
    Q_OBJECT

private slots:
    // The journal hears of the attachment with its hash, of each report with its own, and of
    // the attachment's end; a failure with its message, the attachment staying.
    void journalEvents()
    {
        using vmr::common::TJournalKind;
        TRoot root;
        const QString attachment
            = root.Attachment(QStringLiteral("j.bfe"), {{"one.rtf", "first"}, {"two.rtf", "second"}});
        // Taken before the run, because a successful run erases the attachment.
        const QString attachmentHash = Sha256(ReadAll(attachment));
        TRecordingSink sink;
        QCOMPARE(Process(attachment, root.Folders), QString());
        const auto line = [](TJournalKind kind, const char* name, const QString& hash) {
            return QStringLiteral("%1 %2 %3").arg(int(kind)).arg(QString::fromUtf8(name), hash);
        };
        // The expected order has the erasure ahead of the Extracted lines. Only the attachment's
        // first event and the reports carry a hash.
        QCOMPARE(sink.Events,
            (QStringList{line(TJournalKind::AttachmentReceived, "j.bfe", attachmentHash),
                line(TJournalKind::Decrypted, "j.bfe", QString()),
                line(TJournalKind::AttachmentErased, "j.bfe", QString()),
                line(TJournalKind::Extracted, "one.rtf", Sha256("first")),
                line(TJournalKind::Extracted, "two.rtf", Sha256("second"))}));
        QCOMPARE(sink.Messages.last(), QStringLiteral("from j.bfe"));

        // Both lists start again from empty, so the count below covers the failing run alone.
        sink.Events.clear();
        sink.Messages.clear();
        const QString broken = root.AttachmentBytes(QStringLiteral("broken.bfe"), "not an attachment");
        const QString error = Process(broken, root.Folders);
        QVERIFY(!error.isEmpty());
        QCOMPARE(sink.Events.size(), 2);
        // Compared by its start only, which leaves the hash part of the line open.
        QVERIFY(
            sink.Events.last().startsWith(QStringLiteral("%1 broken.bfe").arg(int(TJournalKind::Failed))));
        QCOMPARE(sink.Messages.last(), error);
        QVERIFY(QFile::exists(broken));
    }

    // Qt Test finds this slot by its name and runs it before the tests, wherever it stands in the
    // class.
    void initTestCase() { qputenv(vmr::intake::AttachmentKeyVariable, TestKey); }

    // A second run into the same root while the first is between decryption and
    // unpacking: each works in its own folder, and both deliver their own reports.
    void simultaneousRuns()
    {
        TRoot root;
        const QString first = root.Attachment(QStringLiteral("first.bfe"), {{"first.rtf", "one"}});
        const QString second = root.Attachment(QStringLiteral("second.bfe"), {{"second.rtf", "two"}});
        // A start value that is neither empty nor a real message: if the hook is never called, the
        // check for an empty text fails.
        QString inner = QStringLiteral("not run");
        QStringList busyTemp;
        QFile::Permissions workMode;
        {
            THook hook([&](TProcessStep step, const QString& work) {
                if (step != TProcessStep::Decrypted || work.contains(QStringLiteral("inner")))
                    return;
                // The hook is cleared first, or the nested run would call it again at its own
                // Decrypted step.
                vmr::intake::SetProcessHook({});
                inner = Process(second, root.Folders);
                // Listed after the second run has ended but while the first is paused, so just the
                // first run's files should remain: the lock file, the work folder and what it
                // holds.
                busyTemp = root.Temp();
                workMode = QFile::permissions(work);
            });
            QCOMPARE(Process(first, root.Folders), QString());
        }
        QCOMPARE(inner, QString());
        QCOMPARE(root.Reports(), (QStringList{QStringLiteral("first.rtf"), QStringLiteral("second.rtf")}));
        QCOMPARE(ReadAll(root.Report(QStringLiteral("first.rtf"))), QByteArray("one"));
        QVERIFY(!QFile::exists(first) && !QFile::exists(second));
        // While the first ran, its private folder (0700) and lock file were there.
        QCOMPARE(busyTemp.size(), 3);
        QVERIFY(busyTemp.at(0).startsWith(QStringLiteral("first.bfe.lock")));
        QVERIFY(busyTemp.at(1).startsWith(QStringLiteral("vmr-")));
        // On Unix, Qt reports the rights of the file's owner and of the current user as separate
        // flags. Mode 0700 on an own folder therefore shows as six flags, and any group or other
        // flag breaks equality.
        QCOMPARE(workMode,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                | QFile::ExeUser);
        QCOMPARE(root.Temp(), QStringList());
    }

    // Folders given relative to the current folder work as well.
    void relativeFolders()
    {
        TRoot root;
        const QString attachment = root.Attachment(QStringLiteral("a.bfe"), {{"sub/a.rtf", "a"}});
        // The current folder belongs to the whole process. It is put back before the first check
        // on the result, so a failure does not leave later tests in a deleted folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.Path));
        const QString error = Process(QStringLiteral("email/inbox/a.bfe"),
            {QStringLiteral("email/temp"), QStringLiteral("email/reports")});
        QDir::setCurrent(previous);
        QCOMPARE(error, QString());
        // The listing gives a folder as an entry of its own, ending in a slash, ahead of its
        // files.
        QCOMPARE(root.Reports(), (QStringList{QStringLiteral("sub/"), QStringLiteral("sub/a.rtf")}));
        QVERIFY(!QFile::exists(attachment));
    }

    // The same attachment twice at once: the second run is refused and changes nothing.
    void sameAttachmentIsBusy()
    {
        TRoot root;
        const QString attachment = root.Attachment(QStringLiteral("a.bfe"), {{"a.rtf", "a"}});
        QString second;
        {
            THook hook([&](TProcessStep step, const QString&) {
                // The second run starts inside the first. It should be refused before it gets to
                // Decrypted, so the hook is not entered again although it is still set.
                if (step == TProcessStep::Decrypted && second.isEmpty())
                    second = Process(attachment, root.Folders);
            });
            QCOMPARE(Process(attachment, root.Folders), QString());
        }
        // Both runs belong to this process, so the lock must also hold between two runs of one
        // process, and the message names our own id.
        QVERIFY2(second.startsWith(
                     QStringLiteral("The attachment a.bfe is busy: it is being processed by process ")
                     + QString::number(::getpid())),
            qPrintable(second));
        QCOMPARE(root.Reports(), QStringList{QStringLiteral("a.rtf")});
        QVERIFY(!QFile::exists(attachment));
        QCOMPARE(root.Temp(), QStringList());
    }

    // A newer copy saved under the attachment's name while it is processed stays.
    void attachmentReplacedDuringProcess()
    {
        TRoot root;
        const QString attachment = root.Attachment(QStringLiteral("a.bfe"), {{"a.rtf", "old"}});
        const QByteArray newer = Encrypted(MakeZip({{"a.rtf", "newer"}}));
        THook hook([&](TProcessStep step, const QString&) {
            if (step == TProcessStep::Decrypted) {
                // Written under another name and then renamed, so the attachment's path changes
                // from the old file to the complete new one in a single step.
                WriteAll(attachment + QStringLiteral(".part"), newer);
                // The system call replaces an existing file, while QFile::rename refuses to when
                // the target exists.
                QVERIFY(::rename(QFile::encodeName(attachment + QStringLiteral(".part")).constData(),
                            QFile::encodeName(attachment).constData())
                    == 0);
            }
        });
        // A message comes back although the reports were delivered. The old content is in the
        // reports folder and the newer attachment waits in the inbox for another run.
        QCOMPARE(Process(attachment, root.Folders),
            QStringLiteral("The reports were unpacked, but the attachment %1 changed while it was processed "
                           "and was not erased. Process it again.")
                .arg(attachment));
        QCOMPARE(ReadAll(attachment), newer);
        QCOMPARE(ReadAll(root.Report(QStringLiteral("a.rtf"))), QByteArray("old"));
    }

    // A link planted in the temp folder leads no decrypted byte anywhere, and no decrypted
    // data stays behind, whether the run succeeds or fails.
    void linksInTheTempFolder_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("good key") << TestKey << true;
        QTest::newRow("wrong key") << QByteArray("00000000000000000000000000000001") << false;
    }
    void linksInTheTempFolder()
    {
        QFETCH(QByteArray, key);
        QFETCH(bool, succeeds);
        TRoot root;
        const QString attachment = root.Attachment(QStringLiteral("a.bfe"), {{"a.rtf", "report"}});
        const QString victim = root.Path + QStringLiteral("/victim.txt");
        WriteAll(victim, "untouched");
        QVERIFY(QDir().mkpath(root.Folders.Temp));
        // One link has a plain file name and the other the name the run needs for its lock file;
        // both lead to the victim.
        for (const QString& name : {QStringLiteral("temp.zip"), QStringLiteral("a.bfe.lock")})
            QVERIFY(QFile::link(victim, root.Folders.Temp + QLatin1Char('/') + name));
        qputenv(vmr::intake::AttachmentKeyVariable, key);
        const QString error = Process(attachment, root.Folders);
        // Put back before the first check, because a failing one returns at once and would leave
        // the wrong key to the tests that follow.
        qputenv(vmr::intake::AttachmentKeyVariable, TestKey);
        QCOMPARE(error.isEmpty(), succeeds);
        if (!succeeds)
            QVERIFY(!error.isEmpty());
        QCOMPARE(ReadAll(victim), QByteArray("untouched"));
        // The link in the lock file's place is gone after the run. The one named temp.zip is not
        // the run's own and stays.
        QCOMPARE(root.Temp(), QStringList{QStringLiteral("temp.zip")});
        QCOMPARE(QFile::exists(attachment), !succeeds);
    }

    // One damaged entry keeps the whole batch out, names the entry and says what to do.
    void damagedEntryKeepsEverythingOut()
    {
        TRoot root;
        // Ten characters repeated 400 times make 4000 bytes, long enough to be changed well
        // inside.
        const QByteArray content = QByteArray("DAMAGE-ME ").repeated(400);
        QByteArray zip = MakeZip({{"r1.rtf", "1"}, {"r2.rtf", "2"}, {"r3.rtf", "3"}, {"r4.rtf", "4"},
            {"r5.rtf", content, false, false, true}});
        // The search works only because the content lies unpacked in the zip. Offset 1000 is a
        // multiple of ten and so holds a "D"; writing "X" there changes the data while the stored
        // CRC stays. The change is made before encryption, so decryption still succeeds.
        zip[zip.indexOf(content) + 1000] = 'X';
        const QString attachment = root.AttachmentBytes(QStringLiteral("a.bfe"), Encrypted(zip));
        QCOMPARE(Process(attachment, root.Folders),
            QStringLiteral(
                "Archive error: CRC error in entry \"r5.rtf\". No report of a.bfe was unpacked and "
                "the attachment stays; ask the sender to send it again."));
        // Entries r1 to r4 are sound, but they must not be delivered either.
        QCOMPARE(root.Reports(), QStringList());
        QVERIFY(QFile::exists(attachment));
        QCOMPARE(root.Temp(), QStringList());
    }

    // Several refused entries are all named.
    void severalRefusedEntries()
    {
        TRoot root;
        QByteArray zip = MakeZip({{"../up.rtf", "x"}, {"ok.rtf", "ok"}, {"ctlXname.rtf", "y"}});
        // The new name has the same eight bytes in length, so the sizes and offsets in the zip
        // stay right. The replacement covers each occurrence, since a zip keeps a name both at the
        // entry and in its directory at the end.
        zip.replace("ctlXname", QByteArray("ctl\x01name", 8));
        const QString attachment = root.AttachmentBytes(QStringLiteral("a.bfe"), Encrypted(zip));
        // Both refused entries are named in archive order, and the good ok.rtf between them is
        // held back as well.
        QCOMPARE(Process(attachment, root.Folders),
            QStringLiteral(
                "Archive error: 2 entries failed: Entry \"../up.rtf\" would be written outside the "
                "target folder; Entry \"ctl\\x01name.rtf\" has a control character in its name and "
                "is unsafe. No report of a.bfe was unpacked and the attachment stays; ask the "
                "sender to send it again."));
        QCOMPARE(root.Reports(), QStringList());
    }

    // Hidden names become visible, Mac resource data is left out, a NUL in a name is
    // refused; each is said.
    void entryNames_data()
    {
        QTest::addColumn<QList<TZipEntry>>("entries");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("error");
        // Names starting with "._" or lying under __MACOSX are left out; other leading dots are
        // dropped, so "sub/..dots.rtf" becomes "sub/dots.rtf". Each of the four changes leaves a
        // note.
        QTest::newRow("hidden and resource forks")
            << QList<TZipEntry>{{"__MACOSX/._a.rtf", "fork"}, {"._b.rtf", "fork"}, {".hidden.rtf", "h"},
                   {"a.rtf", "a"}, {"sub/..dots.rtf", "d"}}
            << QStringList{QStringLiteral("a.rtf"), QStringLiteral("hidden.rtf"), QStringLiteral("sub/"),
                   QStringLiteral("sub/dots.rtf")}
            << QStringList{QStringLiteral("Skipped \"__MACOSX/._a.rtf\": Mac resource data, not a report"),
                   QStringLiteral("Skipped \"._b.rtf\": Mac resource data, not a report"),
                   QStringLiteral("Entry \".hidden.rtf\" unpacked as \"hidden.rtf\""),
                   QStringLiteral("Entry \"sub/..dots.rtf\" unpacked as \"sub/dots.rtf\"")}
            << QString();
        // The percent sign holds the place of the NUL, which cannot stand in a plain C string; the
        // test puts it in later.
        QTest::newRow("NUL in a name")
            << QList<TZipEntry>{{"a.rtf", "a"}, {"evil%name.rtf", "x"}} << QStringList() << QStringList()
            << QStringLiteral(
                   "Archive error: Entry \"evil\\x00name.rtf\" has a control character in its name "
                   "and is unsafe. No report of a.bfe was unpacked and the attachment stays; ask "
                   "the sender to send it again.");
    }
    void entryNames()
    {
        QFETCH(QList<TZipEntry>, entries);
        QFETCH(QStringList, reports);
        QFETCH(QStringList, notes);
        QFETCH(QString, error);
        TRoot root;
        QByteArray zip = MakeZip(entries);
        // The length of 9 is given because the array would otherwise end at the NUL after four
        // characters. It equals the length of the text replaced, so the zip stays consistent; in
        // the other row nothing matches.
        zip.replace("evil%name", QByteArray("evil\0name", 9));
        const QString attachment = root.AttachmentBytes(QStringLiteral("a.bfe"), Encrypted(zip));
        TProcessResult result;
        QCOMPARE(Process(attachment, root.Folders, TExistingReport::KeepBoth, &result), error);
        QCOMPARE(root.Reports(), reports);
        // In the failing row the result is never filled, so its notes are still the empty list
        // expected there.
        QCOMPARE(result.Notes, notes);
    }

    // A report of the same name already in the reports folder is never replaced silently.
    void existingReports_data()
    {
        QTest::addColumn<int>("existing"); // TExistingReport
        QTest::addColumn<TChoiceAnswers>("answers");
        // How often the user must be asked. Identical content, as with c.rtf, raises no question,
        // so two is the most these files can cause.
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("files"); // name=content, sorted by name
        const auto Ask = int(TExistingReport::Ask);
        // The new a.rtf finds both a.rtf and "a (2).rtf" taken by other content and goes to "a
        // (3).rtf". For b.rtf the number 2 is free, and c.rtf is the same as the one present, so
        // no copy is made.
        QTest::newRow("keep both") << int(TExistingReport::KeepBoth) << TChoiceAnswers() << 0
                                   << QStringList{QStringLiteral("a (2).rtf=new b"),
                                          QStringLiteral("a (3).rtf=new a"), QStringLiteral("a.rtf=edited"),
                                          QStringLiteral("b (2).rtf=new b"), QStringLiteral("b.rtf=old b"),
                                          QStringLiteral("c.rtf=same")};
        QTest::newRow("replace") << int(TExistingReport::Replace) << TChoiceAnswers() << 0
                                 << QStringList{QStringLiteral("a (2).rtf=new b"),
                                        QStringLiteral("a.rtf=new a"), QStringLiteral("b.rtf=new b"),
                                        QStringLiteral("c.rtf=same")};
        // The new reports for a and b are dropped, and the attachment still counts as processed.
        QTest::newRow("skip") << int(TExistingReport::Skip) << TChoiceAnswers() << 0
                              << QStringList{QStringLiteral("a (2).rtf=new b"),
                                     QStringLiteral("a.rtf=edited"), QStringLiteral("b.rtf=old b"),
                                     QStringLiteral("c.rtf=same")};
        // An answer is a choice and whether it holds for the rest. Choice 0 replaces; with true it
        // covers b.rtf too, so one question is enough.
        QTest::newRow("asked once for all")
            << Ask << TChoiceAnswers{{0, true}} << 1
            << QStringList{QStringLiteral("a (2).rtf=new b"), QStringLiteral("a.rtf=new a"),
                   QStringLiteral("b.rtf=new b"), QStringLiteral("c.rtf=same")};
        // Choice 2 skips a.rtf and choice 0 replaces b.rtf. With false each answer counts once,
        // hence two questions.
        QTest::newRow("asked for each")
            << Ask << TChoiceAnswers{{2, false}, {0, false}} << 2
            << QStringList{QStringLiteral("a (2).rtf=new b"), QStringLiteral("a.rtf=edited"),
                   QStringLiteral("b.rtf=new b"), QStringLiteral("c.rtf=same")};
        // No answer is ready for either question. The result must be that of keeping both, so a
        // closed question loses nothing.
        QTest::newRow("question closed")
            << Ask << TChoiceAnswers() << 2
            << QStringList{QStringLiteral("a (2).rtf=new b"), QStringLiteral("a (3).rtf=new a"),
                   QStringLiteral("a.rtf=edited"), QStringLiteral("b (2).rtf=new b"),
                   QStringLiteral("b.rtf=old b"), QStringLiteral("c.rtf=same")};
    }
    void existingReports()
    {
        QFETCH(int, existing);
        QFETCH(TChoiceAnswers, answers);
        QFETCH(int, questions);
        QFETCH(QStringList, files);
        TRoot root;
        QVERIFY(QDir().mkpath(root.Folders.Reports));
        WriteAll(root.Report(QStringLiteral("a.rtf")), "edited");
        // Holds the very text that b.rtf will bring, but under a name belonging to a.rtf. It must
        // neither be overwritten nor count as the delivered b.rtf.
        WriteAll(root.Report(QStringLiteral("a (2).rtf")), "new b");
        WriteAll(root.Report(QStringLiteral("b.rtf")), "old b");
        WriteAll(root.Report(QStringLiteral("c.rtf")), "same");
        const QString attachment = root.Attachment(
            QStringLiteral("a.bfe"), {{"a.rtf", "new a"}, {"b.rtf", "new b"}, {"c.rtf", "same"}});
        // Not passed to Process, so it has to be alive during the run to receive the questions.
        vmr::testing::TScriptedUserInterface ui;
        ui.ChoiceAnswers = answers;
        QCOMPARE(Process(attachment, root.Folders, TExistingReport(existing)), QString());
        QCOMPARE(ui.Questions.size(), questions);
        if (questions > 0)
            QCOMPARE(ui.Questions.first(),
                QStringLiteral("The reports folder already holds a different report \"a.rtf\".\nReplace it, "
                               "keep both (the new one under a numbered name), or skip the new one?"));
        QStringList found;
        // Name and content are joined so that a single comparison covers both which files exist
        // and what they hold.
        for (const QString& name : root.Reports())
            found.append(name + QLatin1Char('=') + QString::fromUtf8(ReadAll(root.Report(name))));
        QCOMPARE(found, files);
        QVERIFY(!QFile::exists(attachment));
    }

    // A run killed with its reports unpacked leaves a work folder; the next run removes
    // it (and only what dead processes left), and delivers the reports once.
    void killedRunIsCleanedUp()
    {
        TRoot root;
        const QString attachment = root.Attachment(QStringLiteral("a.bfe"), {{"a.rtf", "a"}});
        QProcess child;
        // Starts this same program again. Switch, attachment and root make up, with the program's
        // name, the four arguments main looks for.
        child.start(QCoreApplication::applicationFilePath(), {ChildSwitch, attachment, root.Path});
        QVERIFY(child.waitForFinished(60000));
        // A process ended by a signal is reported as a crash, so this shows that the kill took
        // place.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QStringList left = root.Temp();
        // The list is sorted: the lock file comes first, then the work folder and its content.
        // More than two entries means that the folder was not empty.
        QVERIFY2(
            left.size() > 2 && left.at(1).startsWith(QStringLiteral("vmr-")), qPrintable(left.join(u' ')));
        // What a live process (this one) writes is not touched.
        const QString live = root.Report(
            QStringLiteral(".vmr-%1-%2-ab.tmp").arg(QSysInfo::machineHostName()).arg(::getpid()));
        WriteAll(live, "in use");
        const QString dead = root.Report(
            QStringLiteral(".vmr-%1-%2-ab.tmp").arg(QSysInfo::machineHostName()).arg(child.processId()));
        WriteAll(dead, "left");

        QCOMPARE(Process(attachment, root.Folders), QString());
        QCOMPARE(root.Temp(), QStringList());
        // The file named with this process's id is still there, and a.rtf appears once under its
        // plain name.
        QCOMPARE(root.Reports(),
            (QStringList{QStringLiteral(".vmr-%1-%2-ab.tmp").arg(QSysInfo::machineHostName()).arg(::getpid()),
                QStringLiteral("a.rtf")}));
    }

    // A full disk is named as such, with the folder, and nothing is lost.
    void fullDisk_data()
    {
        QTest::addColumn<QByteArray>("size");
        // The archive is a little over 300 KiB, two reports of 150 KiB that do not compress. A
        // disk of 256 KiB is full before it is decrypted.
        QTest::newRow("while decrypting") << QByteArray("size=256k");
        // Here the archive and the first report fit, about 450 KiB together, but the second report
        // would need about 600.
        QTest::newRow("while unpacking") << QByteArray("size=480k");
    }
    void fullDisk()
    {
        QFETCH(QByteArray, size);
        TRoot root;
        // The small disk is mounted over the folder that holds temp and reports. The attachment
        // goes to an inbox outside it, so writing it does not use up that space.
        const QString disk = root.Path + QStringLiteral("/email");
        QVERIFY(QDir().mkpath(disk));
        // Mounting needs special rights; without them the test is skipped and not failed.
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, size.constData()) != 0)
            QSKIP("a small filesystem cannot be mounted here");
        QByteArray noise(600 * 1024, '\0');
        // Random bytes cannot be compressed, so the sizes worked out for the two rows hold.
        for (char& c : noise)
            c = char(QRandomGenerator::global()->generate());
        const QString inbox = root.Path + QStringLiteral("/inbox");
        QVERIFY(QDir().mkpath(inbox));
        const QString attachment = inbox + QStringLiteral("/big.bfe");
        WriteAll(attachment,
            Encrypted(MakeZip({{"big.rtf", noise.left(150 * 1024), false, false, true},
                {"more.rtf", noise.mid(300 * 1024, 150 * 1024), false, false, true}})));
        const QString error = Process(attachment, root.Folders);
        // Unmounted ahead of the checks, since a failing one returns at once and the temporary
        // folder cannot be removed while a disk is mounted in it.
        QVERIFY(::umount2(QFile::encodeName(disk).constData(), MNT_DETACH) == 0 || true);
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        // The message must name the temp folder, so the user knows which disk to clear.
        QVERIFY2(error.contains(root.Folders.Temp), qPrintable(error));
        QVERIFY(QFile::exists(attachment));
    }
};

// Takes the place of Qt Test's ready-made main, because the program must be able to act as the
// child before any test runs.
int main(int argc, char** argv)
{
    // Needed in both roles, and created before the tests ask it for the program's path.
    QCoreApplication app(argc, argv);
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == ChildSwitch) {
        // The child never gets to initTestCase, so it sets the key itself.
        qputenv(vmr::intake::AttachmentKeyVariable, TestKey);
        return RunKilledChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    TestProcessAttachment test;
    return QTest::qExec(&test, argc, argv);
}

#include "testprocessattachment.moc"
