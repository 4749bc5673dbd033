/*
 * Tests how the editor window plays the dictation of a report: it asks a local HTTPS server for
 * the voice file and hands the address in the answer to a player set on the form or, without one,
 * to the desktop. Both receivers are replaced by recorders, so a data row needs just one expected
 * list of strings. The certificates, the server and the report file are made once in initTestCase
 * and shared, while each test builds its own form. The server keeps its request list across tests,
 * so they compare it with a count taken beforehand.
 */
#include "THTTPSTestServer.h"
#include "TScriptedUserInterface.h"
#include "TTestCertificates.h"
#include "common/TextUtils.h"
#include "server/ServerSettings.h"
#include "server/TDictationPlayer.h"
#include "ui/TFormRTFEdit.h"

#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using vmr::testing::THTTPSTestServer;
using vmr::testing::TScriptedUserInterface;
using vmr::testing::TTestCertificates;
using vmr::ui::TFormRTFEdit;

namespace {

// Records what the editor asks of its player.
class TScriptedPlayer : public vmr::server::TDictationPlayer {
public:
    // Owned by the test, not by the player: the list must be declared before the form that takes
    // the player, so that it outlives both.
    QStringList* Calls;
    explicit TScriptedPlayer(QStringList* calls) : Calls(calls) { }
    void Open(const QString& address, const QString& job) override
    {
        Calls->append(QStringLiteral("open ") + address + QStringLiteral(" job ") + job);
    }
    void Play() override { Calls->append(QStringLiteral("play")); }
    void Pause() override { Calls->append(QStringLiteral("pause")); }
    std::optional<qint64> PositionMs() const override { return 0; }
    QString CurrentJob() const override { return QString(); }
};

QByteArray Answer(const QByteArray& header)
{
    return THTTPSTestServer::Response("<velmora_response><header>" + header + "</header></velmora_response>");
}

} // namespace

class TestPlayAudio : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestCertificates> FCertificates;
    std::unique_ptr<THTTPSTestServer> FServer;
    QTemporaryDir FDir;
    QString FReport;
    QStringList FDesktopOpened;

public slots:
    // Stands in for the desktop's handlers, so that nothing is launched.
    void OpenUrl(const QUrl& url) { FDesktopOpened.append(url.toString()); }

private slots:
    void initTestCase()
    {
        // A proxy named in the environment could draw the requests away from the local server.
        for (const char* variable : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(variable);
        qputenv("AppData", FDir.path().toLocal8Bit());
        FCertificates = std::make_unique<TTestCertificates>();
        QVERIFY2(FCertificates->IsValid(), qPrintable(FCertificates->Error()));
        FServer = std::make_unique<THTTPSTestServer>(
            FCertificates->Pem(TTestCertificates::Signed), FCertificates->Key(TTestCertificates::Signed));
        // Set before the first request, so that the client can check the server's certificate
        // against the test CA.
        vmr::server::SetServerCAFile(FCertificates->CAFile());
        vmr::common::SetScrambleKey(QByteArray(vmr::common::ScrambleKeyLength, 'k'));
        // The file scheme is caught too: if a file address were passed on despite the check, it
        // would show up in the list instead of being launched.
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "OpenUrl");
        FReport = FDir.filePath(QStringLiteral("report.rtf"));
        QFile file(FReport);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 Findings normal.\\par}");
    }

    void cleanupTestCase()
    {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    void playAudio_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QStringList>("played"); // by the scripted player, else by the desktop
        QTest::addColumn<QString>("message");
        const QByteArray ok = "<status>OK</status><string2>https://h/voice/7.wav</string2>";
        QTest::newRow("scripted player")
            << ok << false
            << QStringList{QStringLiteral("open https://h/voice/7.wav job 7"), QStringLiteral("play")} << "";
        QTest::newRow("desktop player")
            << ok << true << QStringList{QStringLiteral("https://h/voice/7.wav")} << "";
        // Without a scripted player the address would go to the desktop, so an empty list here
        // shows that the refusal came before that step.
        QTest::newRow("file address refused")
            << QByteArray("<status>OK</status><string2>file:///etc/passwd</string2>") << true << QStringList()
            << "The dictation cannot be played: the server gave the address \"file:///etc/passwd\", and only "
               "https "
               "and http addresses are opened.";
        QTest::newRow("server error")
            << QByteArray("<status>ERROR</status><errormsg>Job 7 is unknown</errormsg>") << false
            << QStringList() << "Job 7 is unknown";
    }

    void playAudio()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, desktop);
        QFETCH(QStringList, played);
        QFETCH(QString, message);
        FServer->Answer(Answer(header));
        // The member outlives a data row, so addresses from the row before must go.
        FDesktopOpened.clear();
        TScriptedUserInterface ui;
        QStringList calls;
        const qsizetype before = FServer->Requests().size();

        TFormRTFEdit form;
        form.SetFilePath(FReport);
        form.FServerAddress = FServer->Address() + QStringLiteral("jsmith/");
        form.FUser = QStringLiteral("jsmith");
        form.FPassword = QStringLiteral("pw");
        form.FDictationJob = QStringLiteral("7");
        if (!desktop)
            form.SetDictationPlayer(std::make_unique<TScriptedPlayer>(&calls));
        form.show();
        form.activateWindow();
        // Qt delivers shortcuts to an active window, so the key is not sent before the window is
        // one.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.ButtonPlayAudio->isEnabled());
        QTest::keyClick(form.RTF, Qt::Key_F12);

        // There is no wait here: the request must be finished by the time the key press returns.
        QCOMPARE(FServer->Requests().size(), before + 1);
        const QByteArray body = FServer->Requests().last().Body;
        QVERIFY(body.contains("\r\n<request>GetVoiceFile</request>\r\n"));
        QVERIFY(body.contains("\r\n<vmrjob>7</vmrjob>\r\n"));
        // The password is set to pw above; it must not travel in this readable form.
        QVERIFY(!body.contains("<password>pw</password>"));
        QCOMPARE(desktop ? FDesktopOpened : calls, played);
        if (message.isEmpty()) {
            QVERIFY(ui.Messages.isEmpty());
        } else {
            QCOMPARE(ui.Messages.size(), 1);
            QCOMPARE(ui.Messages.first().second, message);
        }
        QVERIFY(form.isVisible());
    }

    void withoutJobNothingIsAsked()
    {
        TScriptedUserInterface ui;
        const qsizetype before = FServer->Requests().size();
        TFormRTFEdit form;
        form.SetFilePath(FReport);
        form.FServerAddress = FServer->Address();
        form.show();
        QVERIFY(!form.ButtonPlayAudio->isEnabled());
        // Called directly, since a disabled button would keep a click from reaching it and prove
        // nothing about the method itself.
        form.PlayAudio();
        QCOMPARE(FServer->Requests().size(), before);
        QVERIFY(ui.Messages.isEmpty());
    }
};

QTEST_MAIN(TestPlayAudio)
#include "testplayaudio.moc"
