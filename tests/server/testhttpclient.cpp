#include "THTTPSTestServer.h"
#include "TTestCertificates.h"
#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "common/StartupSettings.h"
#include "common/TextUtils.h"
#include "server/EHTTPError.h"
#include "server/ServerSettings.h"
#include "server/TDictationPlayer.h"
#include "server/THTTPClient.h"
#include "server/THTTPClientLib.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>

using namespace vmr::server;
using vmr::testing::THTTPSTestServer;
using vmr::testing::TTestCertificates;

namespace {

const QByteArray OkHeader
    = "<velmora_response>\r\n<header>\r\n<request>Ping</request>\r\n<status>OK</status>\r\n";

QByteArray OkAnswer(const QByteArray& fields = {}, const QByteArray& files = {})
{
    return OkHeader + fields + "</header>\r\n" + files + "</velmora_response>\r\n";
}

struct TOutcome {
    bool Raised = false;
    QString Message;
};

} // namespace

class TestHTTPClient : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestCertificates> FCertificates;
    std::unique_ptr<THTTPSTestServer> FServer;

    // Sends one request to the server through a client filled by fill.
    TOutcome Send(const QString& host, const std::function<void(THTTPClient&)>& fill = {}, int timeout = 20,
        THTTPClient* into = nullptr)
    {
        THTTPClient own;
        THTTPClient& client = into ? *into : own;
        client.SetCAFile(FCertificates->CAFile());
        client.SetHostAddress(host);
        client.Request().request = QStringLiteral("Ping");
        if (fill)
            fill(client);
        TOutcome outcome;
        try {
            client.SendRequest(timeout);
        } catch (const vmr::common::Exception& error) {
            outcome.Raised = true;
            outcome.Message = error.Message();
        }
        return outcome;
    }

private slots:
    void initTestCase()
    {
        for (const char* variable : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(variable);
        FCertificates = std::make_unique<TTestCertificates>();
        QVERIFY2(FCertificates->IsValid(), qPrintable(FCertificates->Error()));
        FServer = std::make_unique<THTTPSTestServer>(
            FCertificates->Pem(TTestCertificates::Signed), FCertificates->Key(TTestCertificates::Signed));
        QVERIFY(FServer->Port() != 0);
    }

    void requestAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::newRow("slash added") << "https://h"
                                     << "https://h/rezizide.dll/request";
        QTest::newRow("slash kept") << "https://h/"
                                    << "https://h/rezizide.dll/request";
        QTest::newRow("folder") << "https://h/app"
                                << "https://h/app/rezizide.dll/request";
    }

    void requestAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        QCOMPARE(THTTPClient::RequestAddress(host), address);
    }

    void addressOnTheWire_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("without slash") << "";
        QTest::newRow("with slash") << "/";
    }

    void addressOnTheWire()
    {
        QFETCH(QString, suffix);
        FServer->Answer(THTTPSTestServer::Response(OkAnswer()));
        const QString host = FServer->Address().chopped(1) + suffix;
        QCOMPARE(Send(host).Message, QString());
        const THTTPSTestServer::TRequest request = FServer->Requests().last();
        QVERIFY(request.Head.startsWith("POST /rezizide.dll/request HTTP/1.1\r\n"));
        QVERIFY(request.Body.contains("\r\n<hosturl>" + host.toLatin1() + "</hosturl>\r\n"));
    }

    void fullRequestOnTheWire()
    {
        FServer->Answer(THTTPSTestServer::Response(OkAnswer()));
        const QString host = FServer->Address();
        const TOutcome outcome = Send(host, [](THTTPClient& client) {
            TXMLRequest& request = client.Request();
            request.request = QStringLiteral("GetVoiceFile");
            request.scribe = QStringLiteral("jsmith");
            request.vmrjob = QStringLiteral("J<7>");
            request.String1 = QStringLiteral("WS01");
            request.numreports = 5;
            request.boolean1 = true;
        });
        QCOMPARE(outcome.Message, QString());
        const THTTPSTestServer::TRequest request = FServer->Requests().last();
        const QByteArray expected
            = "<velmora_request>\r\n<header>\r\n<request>GetVoiceFile</request>\r\n"
              "<errstr></errstr>\r\n<scribe>jsmith</scribe>\r\n<vmrjob>J&lt;7&gt;</vmrjob>\r\n"
              "<direction>F</direction>\r\n<filesize>0</filesize>\r\n<filecrc>0</filecrc>\r\n"
              "<hosturl>"
            + host.toLatin1()
            + "</hosturl>\r\n<numreports>5</numreports>\r\n<maxrecords>20</maxrecords>\r\n"
              "<nocheckout>FALSE</nocheckout>\r\n<tallorahost>FALSE</tallorahost>\r\n<String1>WS01</"
              "String1>\r\n"
              "<encrypted>FALSE</encrypted>\r\n<ReportVersion>0</ReportVersion>\r\n<boolean1>TRUE</boolean1> "
              "\r\n"
              "<boolean2>FALSE</boolean2>\r\n<boolean3>FALSE</boolean3>\r\n<boolean4>FALSE</boolean4>\r\n"
              "<boolean5>FALSE</boolean5>\r\n</header>\r\n</velmora_request>\r\n";
        QCOMPARE(request.Body, expected);
        QVERIFY(
            request.Head.contains("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n"));
        QVERIFY(request.Head.contains("\r\nConnection: Keep-Alive\r\n"));
        QVERIFY(!request.Head.contains("Expect:"));
    }

    void filesInTheAnswer()
    {
        const QByteArray files
            = "<files><numfiles>3</numfiles>"
              "<FILE><filename>a.rtf</filename><url>https://h/a</url><encrypted>TRUE</encrypted></FILE>"
              "<FILE><filename>b.rtf</filename></DIR>"
              "<FILE><filename>c.rtf</filename></FILE></files>";
        FServer->Answer(THTTPSTestServer::Response(OkAnswer("<string2>two</string2>\r\n", files)));
        THTTPClient client;
        QCOMPARE(Send(FServer->Address(), {}, 20, &client).Message, QString());
        const TXMLResponse& response = client.Response();
        QCOMPARE(response.string2, QStringLiteral("two"));
        QCOMPARE(response.numfiles, 3);
        QVERIFY(response.File(1).valid);
        QCOMPARE(response.File(1).url, QStringLiteral("https://h/a"));
        QVERIFY(response.File(1).encrypted);
        // A broken entry stops the list there: the scanner does not move past it.
        QVERIFY(!response.File(2).valid);
        QVERIFY(!response.File(3).valid);
        QCOMPARE(response.message, QStringLiteral("Un Matched Tags, Open:FILE Close:DIR"));
    }

    void failedAnswers_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong tag") << THTTPSTestServer::Response(
            OkAnswer({}, "<files><numfiles>1</numfiles><DIR><filename>d</filename></DIR></files>"))
                                   << "Invalid tag found: DIR";
        QTest::newRow("no header") << THTTPSTestServer::Response(
            "<velmora_response><status>OK</status></velmora_response>")
                                   << "Response HEADER tag not found";
        QTest::newRow("empty body") << THTTPSTestServer::Response({})
                                    << "No response received in ProcessResponse";
        QTest::newRow("error with message") << THTTPSTestServer::Response(
            "<header><status>ERROR</status><errormsg>Job 7 is unknown</errormsg></header>")
                                            << "Job 7 is unknown";
        QTest::newRow("error without message")
            << THTTPSTestServer::Response("<header><status>Error</status></header>") << "";
        QTest::newRow("server error") << THTTPSTestServer::Response(OkAnswer(), 500, "Internal Server Error")
                                      << "SendRequest Failed. Error=HTTP 500 Internal Server Error";
        QTest::newRow("redirect") << THTTPSTestServer::Response(
            OkAnswer(), 302, "Found", "Location: https://127.0.0.1:1/elsewhere\r\n")
                                  << "SendRequest Failed. Error=HTTP 302 Found";
    }

    void failedAnswers()
    {
        QFETCH(QByteArray, response);
        QFETCH(QString, message);
        FServer->Answer(response);
        const qsizetype before = FServer->Requests().size();
        const TOutcome outcome = Send(FServer->Address());
        QVERIFY(outcome.Raised);
        QCOMPARE(outcome.Message, message);
        QCOMPARE(FServer->Requests().size(), before + 1);
    }

    void certificates_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("withCAFile");
        QTest::addColumn<QString>("reason"); // empty: accepted
        QTest::newRow("signed, by name") << TTestCertificates::Signed << "localhost" << true << "";
        QTest::newRow("signed, CA not trusted")
            << TTestCertificates::Signed << "127.0.0.1" << false << "unable to get local issuer certificate";
        QTest::newRow("unknown CA") << TTestCertificates::Unknown << "127.0.0.1" << true
                                    << "self-signed certificate";
        QTest::newRow("name mismatch") << TTestCertificates::WrongName << "127.0.0.1" << true
                                       << "no alternative certificate subject name matches";
        QTest::newRow("expired") << TTestCertificates::Expired << "127.0.0.1" << true
                                 << "certificate has expired";
    }

    void certificates()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, host);
        QFETCH(bool, withCAFile);
        QFETCH(QString, reason);
        const QByteArray name = certificate.toLatin1();
        // A certificate valid for no time expires within its first second.
        const QList<QSslCertificate> pem = QSslCertificate::fromPath(FCertificates->Pem(name.constData()));
        QVERIFY(!pem.isEmpty());
        while (QDateTime::currentDateTimeUtc() <= pem.first().expiryDate()
            && reason.contains(QLatin1String("expired")))
            QThread::msleep(100);
        THTTPSTestServer server(FCertificates->Pem(name.constData()), FCertificates->Key(name.constData()));
        server.Answer(THTTPSTestServer::Response(OkAnswer()));
        THTTPClient client;
        const TOutcome outcome = Send(
            server.Address(host),
            [withCAFile](THTTPClient& c) {
                if (!withCAFile)
                    c.SetCAFile(QString());
            },
            20, &client);
        if (reason.isEmpty()) {
            QCOMPARE(outcome.Message, QString());
            return;
        }
        QVERIFY2(outcome.Message.startsWith(QLatin1String("SendRequest Failed. Error=SSL")),
            qPrintable(outcome.Message));
        QVERIFY2(outcome.Message.contains(reason), qPrintable(outcome.Message));
        QVERIFY(server.Requests().isEmpty());
    }

    void silentServerTimesOut()
    {
        FServer->SetMode(THTTPSTestServer::TMode::Silent);
        QElapsedTimer timer;
        timer.start();
        const TOutcome outcome = Send(FServer->Address(), {}, 2);
        QVERIFY2(
            outcome.Message.startsWith(QLatin1String("SendRequest Failed. Error=Operation timed out after")),
            qPrintable(outcome.Message));
        QVERIFY(timer.elapsed() < 60000);
    }

    void answerWithoutLengthStopsAtTheCap()
    {
        FServer->SetMode(THTTPSTestServer::TMode::Flood, qint64(100) << 20);
        THTTPClient client;
        QCOMPARE(Send(FServer->Address(), {}, 120, &client).Message,
            QStringLiteral("SendRequest Failed. Error=the answer is larger than 16 MiB, the limit set by "
                           "ServerAnswerLimit in ads.ini; it was dropped"));
        QVERIFY(client.DataIn().isEmpty());
    }

    void nothingListening()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        const TOutcome outcome = Send(QStringLiteral("https://127.0.0.1:%1").arg(port));
        QVERIFY2(outcome.Message.startsWith(QLatin1String("SendRequest Failed. Error=Failed to connect")),
            qPrintable(outcome.Message));
    }

    void otherSchemesAreRefused()
    {
        const TOutcome outcome = Send(QStringLiteral("file:///etc"));
        QVERIFY2(outcome.Message.startsWith(QLatin1String("SendRequest Failed. Error=")),
            qPrintable(outcome.Message));
        QVERIFY(outcome.Message.contains(QLatin1String("file")));
    }

    void settingsFromAdsIni()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(FCertificates->CAFile(), folder.filePath(QStringLiteral("site-ca.pem"))));
        QFile ini(folder.filePath(QStringLiteral("ads.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[velmora]\nServerCAFile=site-ca.pem\nServerAnswerLimit=1\n");
        ini.close();
        SetServerSettingsFile(ini.fileName());
        const auto restore = qScopeGuard([] { SetServerSettingsFile(QString()); });
        QCOMPARE(ServerAnswerLimit(), qint64(1) << 20);

        FServer->SetMode(THTTPSTestServer::TMode::Flood, qint64(2) << 20);
        THTTPClient fromSettings;
        fromSettings.SetHostAddress(FServer->Address());
        QVERIFY_THROWS_EXCEPTION(EHTTPError, fromSettings.SendRequest(20));
        FServer->Answer(THTTPSTestServer::Response(OkAnswer()));
        THTTPClient trusted;
        trusted.SetHostAddress(FServer->Address());
        trusted.SendRequest(20);
        QCOMPARE(trusted.Response().status, QStringLiteral("OK"));
    }

    void traceLeavesThePasswordOut()
    {
        QTemporaryDir folder;
        const QString log = folder.filePath(QStringLiteral("debug.log"));
        vmr::common::SetDebugLogFile(log);
        vmr::common::SetDebugEnabled(true);
        const auto restore = qScopeGuard([] { vmr::common::SetDebugEnabled(false); });
        FServer->Answer(THTTPSTestServer::Response(OkAnswer()));
        QCOMPARE(
            Send(FServer->Address(),
                [](THTTPClient& client) { client.Request().password = QStringLiteral("hunter2-secret"); })
                .Message,
            QString());
        QVERIFY(FServer->Requests().last().Body.contains("hunter2-secret"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray trace = file.readAll();
        for (const char* line : {"httpclient: SendRequest: URL: https://127.0.0.1:", "httpclient: Connected",
                 "httpclient: Status: 200 OK", "httpclient: StartTransfer: Direction: 1",
                 "httpclient: EndTransfer: Direction: 1",
                 "httpclient: ProcessResponse: DataIn=<velmora_response>"})
            QVERIFY2(trace.contains(line), line);
        QVERIFY(!trace.contains("hunter2"));
    }

    void checkAdsConnection()
    {
        FServer->Answer(THTTPSTestServer::Response(OkAnswer()));
        SetServerCAFile(FCertificates->CAFile());
        const auto restore = qScopeGuard([] {
            SetServerCAFile(QString());
            vmr::common::gHostURL.clear();
        });
        vmr::common::gHostURL = FServer->Address();
        THTTPClientLib library;
        library.CheckAdsConnection();
        const QByteArray body = FServer->Requests().last().Body;
        QVERIFY(body.contains("\r\n<request>CheckAdsConnection</request>\r\n"));
        QVERIFY(body.contains("\r\n<scribe>ZSYS</scribe>\r\n"));
        QVERIFY(body.contains("\r\n<String1>" + vmr::common::ComputerName().toLatin1() + "</String1>\r\n"));

        // Every failure is ignored.
        FServer->Answer(THTTPSTestServer::Response(OkAnswer(), 500, "Internal Server Error"));
        library.CheckAdsConnection();
        FServer->SetMode(THTTPSTestServer::TMode::Silent);
        library.SetTimeout(1);
        library.CheckAdsConnection();
        vmr::common::gHostURL = QStringLiteral("no address");
        library.CheckAdsConnection();
    }

    void voiceServerAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cut after the user's slash") << "https://h/jsmith/voice"
                                                    << "jsmith"
                                                    << "https://h/";
        QTest::newRow("no user in it") << "https://h/app/"
                                       << "jsmith"
                                       << "https://h/app/";
        QTest::newRow("no user") << "https://h/app/"
                                 << ""
                                 << "https://h/app/";
    }

    void voiceServerAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, expected);
        QCOMPARE(THTTPClientLib::VoiceServerAddress(address, user), expected);
    }

    void getVoiceFile()
    {
        vmr::common::SetScrambleKey(QByteArray(vmr::common::ScrambleKeyLength, 'k'));
        SetServerCAFile(FCertificates->CAFile());
        const auto restore = qScopeGuard([] { SetServerCAFile(QString()); });
        FServer->Answer(THTTPSTestServer::Response(OkAnswer("<string2>https://h/v/7.wav</string2>\r\n")));
        const QString address = THTTPClientLib().GetVoiceFile(FServer->Address() + QStringLiteral("jsmith/"),
            QStringLiteral("jsmith"), QStringLiteral("pw"), QStringLiteral("7"));
        QCOMPARE(address, QStringLiteral("https://h/v/7.wav"));
        const THTTPSTestServer::TRequest request = FServer->Requests().last();
        QVERIFY(request.Head.startsWith("POST /rezizide.dll/request "));
        const QByteArray password = vmr::common::HexText(vmr::common::Scramble("pw")).toLatin1();
        for (const QByteArray& line :
            {QByteArray("<request>GetVoiceFile</request>"), QByteArray("<scribe>jsmith</scribe>"),
                "<password>" + password + "</password>", QByteArray("<vmrjob>7</vmrjob>"),
                QByteArray("<boolean1>TRUE</boolean1> "), QByteArray("<boolean2>TRUE</boolean2> ")})
            QVERIFY2(request.Body.contains("\r\n" + line + "\r\n"), line.constData());
    }

    void playableAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("playable");
        QTest::newRow("https") << "https://h/v/7.wav" << true;
        QTest::newRow("http") << "HTTP://h:8080/v/7.wav" << true;
        QTest::newRow("file") << "file:///home/u/7.wav" << false;
        QTest::newRow("desktop launcher") << "/usr/share/applications/x.desktop" << false;
        QTest::newRow("other scheme") << "smb://h/share/7.wav" << false;
        QTest::newRow("no host") << "https:///7.wav" << false;
        QTest::newRow("empty") << "" << false;
    }

    void playableAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, playable);
        if (playable)
            QCOMPARE(TDictationPlayer::PlayableAddress(address).scheme().toLower().left(4),
                QStringLiteral("http"));
        else
            QVERIFY_THROWS_EXCEPTION(vmr::common::EVmrError, TDictationPlayer::PlayableAddress(address));
    }

    void requestCommand()
    {
        QTemporaryDir folder;
        const QString passwordFile = folder.filePath(QStringLiteral("password"));
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("from-file\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        FServer->Answer(THTTPSTestServer::Response(OkAnswer("<string2>two</string2>\r\n")));

        const auto run = [this](const QStringList& extra, const QByteArray& input = {}) {
            QProcess tool;
            tool.start(QStringLiteral(VELMORA_TOOL),
                QStringList{QStringLiteral("request"), QStringLiteral("Ping"), QStringLiteral("--host"),
                    FServer->Address(), QStringLiteral("--ca-file"), FCertificates->CAFile()}
                    + extra);
            tool.write(input);
            tool.closeWriteChannel();
            tool.waitForFinished(60000);
            return std::make_pair(tool.exitCode(),
                QString::fromLocal8Bit(tool.readAllStandardOutput() + tool.readAllStandardError()));
        };
        auto [code, output] = run({QStringLiteral("--field"), QStringLiteral("String3=x y"),
            QStringLiteral("--password-file"), passwordFile});
        QCOMPARE(code, 0);
        QVERIFY2(output.contains(QLatin1String("status=OK\nerror=FALSE\n")), qPrintable(output));
        QVERIFY(output.contains(QLatin1String("\nstring2=two\n")));
        QByteArray body = FServer->Requests().last().Body;
        QVERIFY(body.contains("\r\n<request>Ping</request>\r\n"));
        QVERIFY(body.contains("\r\n<String3>x y</String3>\r\n"));
        QVERIFY(body.contains("\r\n<password>from-file</password>\r\n"));

        std::tie(code, output) = run({QStringLiteral("--password-file"), QStringLiteral("-")}, "typed\n");
        QCOMPARE(code, 0);
        QVERIFY(FServer->Requests().last().Body.contains("\r\n<password>typed</password>\r\n"));

        const qsizetype sent = FServer->Requests().size();
        std::tie(code, output) = run({QStringLiteral("--field"), QStringLiteral("password=on-the-line")});
        QCOMPARE(code, 1);
        QVERIFY2(output.contains(QLatin1String("A password is never taken from the command line")),
            qPrintable(output));
        QCOMPARE(FServer->Requests().size(), sent);

        FServer->Answer(
            THTTPSTestServer::Response("<header><status>ERROR</status><errormsg>Nope</errormsg></header>"));
        std::tie(code, output) = run({});
        QCOMPARE(code, 1);
        QVERIFY2(
            output.contains(QLatin1String("status=ERROR\nerror=TRUE\nerrormsg=Nope\n")), qPrintable(output));
    }

    void cleanupTestCase() { FServer.reset(); }
};

QTEST_GUILESS_MAIN(TestHTTPClient)
#include "testhttpclient.moc"
