/*
 * Checks the print profiles kept in an ini file: saving, finding, replacing and removing them,
 * refusing incomplete ones, and choosing one for a report by its file name. The tests share one
 * file path, and init rebuilds that file before each of them, so a test starts without profiles.
 * Results are often read through a new TPrintProfiles on the same path, which proves that they
 * reached the file. An unrelated setting in the file shows that saving and removing profiles
 * leaves other sections alone.
 */
#include "common/Exception.h"
#include "common/TIniFile.h"
#include "print/TPrintProfiles.h"

#include <QTemporaryDir>
#include <QTest>

using vmr::print::TPrintProfile;
using vmr::print::TPrintProfiles;

class TestPrintProfiles : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString FFile;

private slots:
    // Qt calls this before each test function and again before each data row, so no row sees
    // profiles saved by another. The file is then started with a setting that has nothing to do
    // with profiles.
    void init()
    {
        FFile = FDir.filePath(QStringLiteral("velmora4.ini"));
        QFile::remove(FFile);
        vmr::common::TIniFile ini(FFile);
        ini.WriteInteger(QStringLiteral("rtfedit"), QStringLiteral("Zooming"), 120);
    }

    void savedAndReadBack()
    {
        TPrintProfiles profiles(FFile);
        // The name holds characters with a meaning in ini syntax, so it can't survive as a bare
        // key or section name.
        const TPrintProfile odd{QStringLiteral("Odd=Name;[x] #2"), QStringLiteral("*_consult_*"),
            QStringLiteral("Desk"), QStringLiteral("Tray 1"), QStringLiteral("Tray 2"), 3, true};
        profiles.Save(odd);
        profiles.Save(
            {QStringLiteral("Plain"), QString(), QStringLiteral("Ward"), QString(), QString(), 1, false});
        // The lookup uses "[X]" where "[x]" was saved: names are compared without regard to letter
        // case.
        const auto found = TPrintProfiles(FFile).Find(QStringLiteral("odd=name;[X] #2"));
        QVERIFY(found);
        QCOMPARE(found->Pattern, odd.Pattern);
        QCOMPARE(found->Printer, odd.Printer);
        QCOMPARE(found->PaperSource1, odd.PaperSource1);
        QCOMPARE(found->PaperSource2, odd.PaperSource2);
        QCOMPARE(found->Copies, 3);
        QVERIFY(found->MoveToBackup);
        QCOMPARE(TPrintProfiles(FFile).All().size(), 2);
        // All returns the profiles in the order they were first saved. That order matters, because
        // it decides which pattern is tried first.
        QCOMPARE(TPrintProfiles(FFile).All().first().Name, odd.Name);

        // Saved again, it is replaced in its place; removed, the default goes with it.
        profiles.SetDefault(odd.Name);
        TPrintProfile changed = odd;
        // Copies are limited on saving too: 500 is read back as 99. The count stays at 2, since
        // the same name replaces the entry instead of adding one.
        changed.Copies = 500;
        profiles.Save(changed);
        QCOMPARE(profiles.All().size(), 2);
        QCOMPARE(profiles.All().first().Copies, 99);
        profiles.Remove(odd.Name);
        QVERIFY(!profiles.Find(odd.Name));
        // A default that names a removed profile would point at nothing, so Remove clears it along
        // with the profile.
        QCOMPARE(profiles.DefaultName(), QString());
        QCOMPARE(
            vmr::common::TIniFile(FFile).ReadInteger(QStringLiteral("rtfedit"), QStringLiteral("zooming"), 0),
            120);
    }

    void refusedWithoutNameOrPrinter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("printer");
        // A name made up of blanks counts as no name.
        QTest::newRow("no name") << "  "
                                 << "Desk";
        QTest::newRow("no printer") << "Consults"
                                    << "";
    }

    void refusedWithoutNameOrPrinter()
    {
        QFETCH(QString, name);
        QFETCH(QString, printer);
        TPrintProfiles profiles(FFile);
        // The fields left out keep their defaults. The refusal must come before anything is
        // written, which the empty list below confirms.
        QVERIFY_THROWS_EXCEPTION(vmr::common::EVmrError, profiles.Save({name, QString(), printer}));
        QVERIFY(profiles.All().isEmpty());
    }

    void chosenForReport_data()
    {
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("chosen"); // empty: none
        QTest::newRow("pattern") << "Letters"
                                 << "0815_consult_smith.rtf"
                                 << "Consults";
        QTest::newRow("pattern, other letter case") << ""
                                                    << "0815_CONSULT_smith.RTF"
                                                    << "Consults";
        // The name matches both "*_consult_*" and "*xray*"; Consults was saved first, so it wins.
        QTest::newRow("first matching pattern wins") << ""
                                                     << "0815_consult_xray.rtf"
                                                     << "Consults";
        QTest::newRow("second pattern") << ""
                                        << "0815_xray.rtf"
                                        << "X-ray";
        // No pattern fits this name, so the default is used. In the first row a pattern fits and
        // goes before the same default.
        QTest::newRow("default") << "Letters"
                                 << "0815_letter.rtf"
                                 << "Letters";
        QTest::newRow("no default") << ""
                                    << "0815_letter.rtf"
                                    << "";
        // A default naming a profile that does not exist is treated like no default and raises no
        // error.
        QTest::newRow("default that is gone") << "Gone"
                                              << "0815_letter.rtf"
                                              << "";
        QTest::newRow("a question mark is one character") << ""
                                                          << "ab_x.rtf"
                                                          << "Short";
    }

    void chosenForReport()
    {
        QFETCH(QString, defaultName);
        QFETCH(QString, report);
        QFETCH(QString, chosen);
        TPrintProfiles profiles(FFile);
        // The order of this list is part of the test, as the first match wins. Letters has an
        // empty pattern, which matches no report: it is reached only as the default.
        for (const auto& [name, pattern] : {std::pair{"Consults", "*_consult_*"},
                 std::pair{"X-ray", "*xray*"}, std::pair{"Letters", ""}, std::pair{"Short", "??_x.rtf"}})
            profiles.Save({QLatin1String(name), QLatin1String(pattern), QStringLiteral("Desk")});
        profiles.SetDefault(defaultName);
        const auto profile = profiles.ForReport(report);
        // No profile is turned into an empty name, which is how the rows write "none".
        QCOMPARE(profile ? profile->Name : QString(), chosen);
    }
};

QTEST_APPLESS_MAIN(TestPrintProfiles)
#include "testprintprofiles.moc"
