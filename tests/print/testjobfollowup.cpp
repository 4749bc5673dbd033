#include "TPrivateCups.h"
#include "TScriptedUserInterface.h"
#include "print/JobFollowUp.h"
#include "print/PrintJobs.h"

#include <QTemporaryDir>
#include <QTest>
#include <cups/cups.h>

using namespace vmr::print;
using vmr::testing::TPrivateCups;

namespace {

const QString ThreePages = QStringLiteral(VELMORA_TEST_DATA "/print/three-pages.pdf");

QList<int> Print(const QString& printer)
{
    TPrintRequest request;
    request.Printer = printer;
    request.PdfFile = ThreePages;
    request.PageCount = 3;
    request.Title = QStringLiteral("a.rtf");
    request.FirstPageBin = 1;
    request.OtherPagesBin = 2;
    return PrintPdfFile(request);
}

} // namespace

class TestJobFollowUp : public QObject {
    Q_OBJECT

    TPrivateCups FCups;

    int StateOf(int id) const
    {
        for (const TPrivateCups::TJob& job : FCups.Jobs())
            if (job.Id == id)
                return job.State;
        return 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(FCups.Start(), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Desk")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddFailingPrinter(QStringLiteral("Broken")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddUnreachablePrinter(QStringLiteral("Away")), qPrintable(FCups.ErrorText()));
    }

    // Only completed jobs count as printed; a stopped job is cancelled or left queued as
    // chosen, and a job that stays processing past the bound is pending.
    void outcomes_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("stopped"); // TStoppedJobs
        QTest::addColumn<QList<vmr::common::TYesNoCancel>>("answers");
        QTest::addColumn<int>("outcome"); // TPrintOutcome
        QTest::addColumn<int>("jobState"); // of the jobs afterwards
        QTest::addColumn<bool>("reason");
        using vmr::common::TYesNoCancel;
        QTest::newRow("printed") << "Desk" << int(TStoppedJobs::LeaveQueued) << QList<TYesNoCancel>()
                                 << int(TPrintOutcome::Printed) << int(IPP_JSTATE_COMPLETED) << false;
        QTest::newRow("failing device, left queued")
            << "Broken" << int(TStoppedJobs::LeaveQueued) << QList<TYesNoCancel>()
            << int(TPrintOutcome::Pending) << int(IPP_JSTATE_STOPPED) << true;
        QTest::newRow("failing device, cancelled")
            << "Broken" << int(TStoppedJobs::Cancel) << QList<TYesNoCancel>() << int(TPrintOutcome::Failed)
            << int(IPP_JSTATE_CANCELED) << true;
        QTest::newRow("failing device, user cancels")
            << "Broken" << int(TStoppedJobs::Ask) << QList<TYesNoCancel>{TYesNoCancel::Yes}
            << int(TPrintOutcome::Failed) << int(IPP_JSTATE_CANCELED) << true;
        QTest::newRow("failing device, user leaves them")
            << "Broken" << int(TStoppedJobs::Ask) << QList<TYesNoCancel>{TYesNoCancel::No}
            << int(TPrintOutcome::Pending) << int(IPP_JSTATE_STOPPED) << true;
        QTest::newRow("printer not answering")
            << "Away" << int(TStoppedJobs::LeaveQueued) << QList<TYesNoCancel>()
            << int(TPrintOutcome::Pending) << int(IPP_JSTATE_PROCESSING) << true;
    }
    void outcomes()
    {
        QFETCH(QString, printer);
        QFETCH(int, stopped);
        QFETCH(QList<vmr::common::TYesNoCancel>, answers);
        QFETCH(int, outcome);
        QFETCH(int, jobState);
        QFETCH(bool, reason);
        vmr::testing::TScriptedUserInterface ui;
        ui.Answers = answers;
        const QList<int> ids = Print(printer);
        QVERIFY(!ids.isEmpty());
        const TFollowResult result = FollowJobs(ids, QStringLiteral("a.rtf"), TStoppedJobs(stopped), 3);
        QCOMPARE(int(result.Outcome), outcome);
        QVERIFY2(result.Reason.isEmpty() != reason, qPrintable(result.Reason));
        QCOMPARE(ui.Questions.size(), answers.size());
        if (!answers.isEmpty())
            QVERIFY2(
                ui.Questions.first().startsWith(QStringLiteral("The printer stopped on report \"a.rtf\": ")),
                qPrintable(ui.Questions.first()));
        QTRY_COMPARE(StateOf(ids.first()), jobState);
        QCOMPARE(JobsLive(ids), jobState < IPP_JSTATE_CANCELED);
        for (int id : ids)
            cupsCancelJob(nullptr, id);
    }

    // Cancel in the status window stops the waiting and leaves the jobs queued.
    void cancelledWaiting()
    {
        vmr::testing::TScriptedUserInterface ui;
        ui.CancelRequested = true;
        const QList<int> ids = Print(QStringLiteral("Away"));
        const TFollowResult result = FollowJobs(ids, QStringLiteral("a.rtf"), TStoppedJobs::Ask, 600);
        QCOMPARE(int(result.Outcome), int(TPrintOutcome::Pending));
        QVERIFY(JobsLive(ids));
        for (int id : ids)
            cupsCancelJob(nullptr, id);
    }

    void confirmSecondsSetting()
    {
        QTemporaryDir appData;
        qputenv("AppData", QFile::encodeName(appData.path()));
        QCOMPARE(ConfirmSeconds(), DefaultConfirmSeconds);
        QDir().mkpath(appData.filePath(QStringLiteral("velmora")));
        QFile ini(appData.filePath(QStringLiteral("velmora/velmora4.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[print]\nConfirmSeconds=7\n");
        ini.close();
        QCOMPARE(ConfirmSeconds(), 7);
    }
};

QTEST_GUILESS_MAIN(TestJobFollowUp)
#include "testjobfollowup.moc"
