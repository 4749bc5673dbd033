/*
 * Checks that print choices kept per printer in an ini file can be written by one object and read
 * back by another. Both tests put the ini file in a temporary directory of their own, so no state
 * passes between them. The first stores choices and looks them up under the same name or one in
 * another letter case; the second writes the file by hand and checks which copy counts the lookup
 * gives back.
 */
#include "common/TIniFile.h"
#include "print/TPrintChoices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using vmr::print::TPrintChoices;
using vmr::print::TPrinterChoice;

class TestPrintChoices : public QObject {
    Q_OBJECT

private slots:
    void rememberedPerPrinter_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("asked");
        QTest::newRow("plain name") << "Desk"
                                    << "Desk";
        QTest::newRow("other letter case") << "Desk"
                                           << "DESK";
        // In ini syntax an equals sign ends the key, and brackets, semicolon and hash can start a
        // section or comment. The row passes only if such a name still leads back to its own
        // entry.
        QTest::newRow("characters that end an ini key") << "Odd=Name;[x] #2"
                                                        << "Odd=Name;[x] #2";
    }

    void rememberedPerPrinter()
    {
        QFETCH(QString, printer);
        QFETCH(QString, asked);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("velmora4.ini"));
        {
            vmr::common::TIniFile ini(file);
            ini.WriteInteger(QStringLiteral("rtfedit"), QStringLiteral("Zooming"), 120);
        }
        TPrintChoices choices(file);
        TPrinterChoice found;
        QVERIFY(!choices.Find(asked, found));
        QCOMPARE(choices.LastPrinter(), QString());

        choices.Remember(
            printer, {QStringLiteral("Tray 1 (letterhead)"), QStringLiteral("Tray 2 (plain)"), 3});
        // Remembering a second printer moves LastPrinter on to "Other", while the entry of the
        // first must stay as it was.
        choices.Remember(QStringLiteral("Other"), {QString(), QString(), 1});
        // A new object has to take the values from the file, not from what choices holds in
        // memory.
        QVERIFY(TPrintChoices(file).Find(asked, found));
        QCOMPARE(found.PaperSource1, QStringLiteral("Tray 1 (letterhead)"));
        QCOMPARE(found.PaperSource2, QStringLiteral("Tray 2 (plain)"));
        QCOMPARE(found.Copies, 3);
        QCOMPARE(choices.LastPrinter(), QStringLiteral("Other"));
        // The file's other settings stay.
        QCOMPARE(
            vmr::common::TIniFile(file).ReadInteger(QStringLiteral("rtfedit"), QStringLiteral("zooming"), 0),
            120);
    }

    void copiesOutOfRangeAreBroughtIn()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("velmora4.ini"));
        QFile edited(file);
        QVERIFY(edited.open(QIODevice::WriteOnly));
        // Copies are kept within 1 to 99 on reading: 500 comes back as 99, and -4 as 1.
        edited.write("[printchoices]\nDesk.Copies=500\nWard.Copies=-4\n");
        edited.close();
        TPrinterChoice found;
        QVERIFY(TPrintChoices(file).Find(QStringLiteral("Desk"), found));
        QCOMPARE(found.Copies, 99);
        QVERIFY(TPrintChoices(file).Find(QStringLiteral("Ward"), found));
        QCOMPARE(found.Copies, 1);
    }
};

QTEST_APPLESS_MAIN(TestPrintChoices)
#include "testprintchoices.moc"
