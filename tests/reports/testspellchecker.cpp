#include "TestFiles.h"
#include "common/TIniFile.h"
#include "reports/spelling/TSpellChecker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using vmr::reports::TSpellChecker;
using vmr::reports::TSpellOption;
using vmr::testing::ReadAll;

namespace {

const QString SystemDictionaries = QStringLiteral("/usr/share/hunspell");

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestSpellChecker : public QObject {
    Q_OBJECT

private slots:
    void customDictionarySizeRule_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        QTest::newRow("100 bytes without header") << QByteArray(99, 'a') + '\n' << false;
        QTest::newRow("139 bytes") << QByteArray(138, 'a') + '\n' << false;
        QTest::newRow("140 bytes") << QByteArray(139, 'a') + '\n' << true;
    }

    void customDictionarySizeRule()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        QTemporaryDir folder;
        const QString custom = folder.filePath(QStringLiteral("custom.adu"));
        WriteFile(custom, content);
        TSpellChecker checker;
        checker.Setup(SystemDictionaries, QString(), folder.path());
        const QByteArray after = ReadAll(custom);
        QCOMPARE(after == content, kept);
        QVERIFY(after.size() >= TSpellChecker::MinCustomDictionarySize);
        QCOMPARE(checker.CustomWords().isEmpty(), !kept);
    }

    // The header keeps even a file with a single short word from being started anew.
    void addedWordPersistsAcrossRestart()
    {
        QTemporaryDir folder;
        {
            TSpellChecker checker;
            checker.Setup(SystemDictionaries, QString(), folder.path());
            QVERIFY(!checker.IsCorrect(QStringLiteral("Apixaban")));
            checker.AddWord(QStringLiteral("Apixaban"));
            QVERIFY(checker.IsCorrect(QStringLiteral("Apixaban")));
            checker.AddWord(QStringLiteral("two words"));
            checker.AddWord(QStringLiteral("#comment"));
        }
        TSpellChecker again;
        again.Setup(SystemDictionaries, QString(), folder.path());
        QVERIFY(again.IsCorrect(QStringLiteral("Apixaban")));
        QCOMPARE(again.CustomWords(), QStringList{QStringLiteral("Apixaban")});
        const QByteArray file = ReadAll(folder.filePath(QStringLiteral("custom.adu")));
        QVERIFY(file.startsWith("# "));
        QVERIFY(file.endsWith("\nApixaban\n"));
    }

    void newAndStoredOptions()
    {
        QTemporaryDir folder;
        const QString config = folder.filePath(QStringLiteral("spell.cfg"));
        {
            TSpellChecker checker;
            checker.Setup(SystemDictionaries, QString(), folder.path());
            QCOMPARE(checker.Options(), std::uint16_t(2587));
            QCOMPARE(vmr::common::TIniFile(config).ReadInteger(
                         QStringLiteral("velmora"), QStringLiteral("Options"), 0),
                2587);
            checker.SetOptions(4096 | 1);
            checker.StoreConfiguration();
        }
        TSpellChecker again;
        again.Setup(SystemDictionaries, QString(), folder.path());
        QCOMPARE(again.Options(), std::uint16_t(4097));
    }

    void medicalWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        QTest::newRow("nocturia") << QStringLiteral("nocturia") << true;
        QTest::newRow("levothyroxine") << QStringLiteral("levothyroxine") << true;
        QTest::newRow("possessive") << QStringLiteral("patient's") << true;
        QTest::newRow("typographic apostrophe") << QStringLiteral("patient\u2019s") << true;
        QTest::newRow("recieved") << QStringLiteral("recieved") << false;
        QTest::newRow("upper case checked by default") << QStringLiteral("QXZWV") << false;
        QTest::newRow("numbers ignored") << QStringLiteral("qx12zz") << true;
    }

    void medicalWords()
    {
        QFETCH(QString, word);
        QFETCH(bool, correct);
        QTemporaryDir folder;
        TSpellChecker checker;
        checker.Setup(SystemDictionaries, QString(), folder.path());
        QVERIFY(checker.HasDictionary());
        QVERIFY(checker.MedicalWordsLoaded());
        QCOMPARE(checker.IsCorrect(word), correct);
    }

    void withoutMedicalList()
    {
        QTemporaryDir dictionaries;
        for (const QString& name : {QStringLiteral("en_US.aff"), QStringLiteral("en_US.dic")})
            QVERIFY(QFile::link(SystemDictionaries + QLatin1Char('/') + name, dictionaries.filePath(name)));
        QTemporaryDir folder;
        TSpellChecker checker;
        checker.Setup(dictionaries.path(), SystemDictionaries + QStringLiteral("-missing"), folder.path());
        QVERIFY(checker.HasDictionary());
        QVERIFY(!checker.MedicalWordsLoaded());
        QVERIFY(!checker.IsCorrect(QStringLiteral("nocturia")));
        QVERIFY(checker.IsCorrect(QStringLiteral("cholecystectomy")));
    }

    void suggestionsAndOptions()
    {
        QTemporaryDir folder;
        TSpellChecker checker;
        checker.Setup(SystemDictionaries, QString(), folder.path());
        QCOMPARE(checker.Suggest(QStringLiteral("recieved")).value(0), QStringLiteral("received"));
        checker.SetOptions(static_cast<std::uint16_t>(TSpellOption::IgnoreUpper));
        QVERIFY(checker.IsCorrect(QStringLiteral("QXZWV")));
        QVERIFY(!checker.IsCorrect(QStringLiteral("qx12zz")));
        checker.IgnoreAll(QStringLiteral("qx12zz"));
        QVERIFY(checker.IsCorrect(QStringLiteral("qx12zz")));

        checker.AddWord(QStringLiteral("Apixabanx"));
        checker.SetOptions(0);
        QVERIFY(checker.Suggest(QStringLiteral("Apixabanz")).contains(QStringLiteral("Apixabanx")));
        checker.SetOptions(static_cast<std::uint16_t>(TSpellOption::SuggestMainOnly));
        QVERIFY(!checker.Suggest(QStringLiteral("Apixabanz")).contains(QStringLiteral("Apixabanx")));
    }

    void ukDictionary()
    {
        QTemporaryDir folder;
        TSpellChecker checker;
        checker.Setup(SystemDictionaries, QString(), folder.path(), true);
        QCOMPARE(checker.MainDictionaryName(), QStringLiteral("dictionaryUK.adm"));
        QVERIFY(checker.HasDictionary());
        QVERIFY(checker.IsCorrect(QStringLiteral("haematology")));
    }

    void missingDictionary()
    {
        QTemporaryDir empty;
        QTemporaryDir folder;
        TSpellChecker checker;
        checker.Setup(empty.path(), QString(), folder.path());
        QVERIFY(!checker.HasDictionary());
        QVERIFY(checker.IsCorrect(QStringLiteral("recieved")));
        QVERIFY(checker.MissingDictionaryMessage().contains(QStringLiteral("hunspell-en-us")));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("spell.cfg"))));
    }

    void autoCorrection_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const int list = int(TSpellOption::CorrectAsType);
        const int dual = int(TSpellOption::CorrectDualCaps);
        QTest::newRow("listed word") << list << QStringLiteral("teh") << QStringLiteral("the");
        QTest::newRow("listed word capitalised") << list << QStringLiteral("Teh") << QStringLiteral("The");
        QTest::newRow("list off") << dual << QStringLiteral("teh") << QString();
        QTest::newRow("abbreviation") << list << QStringLiteral("pt") << QStringLiteral("patient");
        QTest::newRow("dual capitals") << dual << QStringLiteral("DUal") << QStringLiteral("Dual");
        QTest::newRow("all capitals stay") << dual << QStringLiteral("DUAL") << QString();
        QTest::newRow("dual capitals off") << list << QStringLiteral("DUal") << QString();
    }

    void autoCorrection()
    {
        QFETCH(int, options);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        WriteFile(folder.filePath(QStringLiteral("custom.adl")),
            "# list\nteh=the\npt = patient\nbroken line\n=x\n");
        TSpellChecker checker;
        checker.Setup(SystemDictionaries, QString(), folder.path());
        checker.SetOptions(static_cast<std::uint16_t>(options));
        QCOMPARE(checker.AutoCorrection(typed), expected);
    }

    void problemsInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("repeated");
        QTest::newRow("misspelt") << QStringLiteral("We recieved the results.") << 0 << 3 << 8 << false;
        QTest::newRow("after the start") << QStringLiteral("Teh patient, recieved") << 1 << 13 << 8 << false;
        QTest::newRow("repeated") << QStringLiteral("Take the the tablets.") << 0 << 9 << 3 << true;
        QTest::newRow("none") << QStringLiteral("The nocturia improved; levothyroxine 100 mcg.") << 0 << -1
                              << 0 << false;
        QTest::newRow("underscore joins") << QStringLiteral("see lab_ref") << 0 << 4 << 7 << false;
    }

    void problemsInText()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, repeated);
        QTemporaryDir folder;
        TSpellChecker checker;
        checker.Setup(SystemDictionaries, QString(), folder.path());
        const auto found = checker.NextProblem(text, from);
        QCOMPARE(found.has_value(), start >= 0);
        if (!found)
            return;
        QCOMPARE(found->Start, start);
        QCOMPARE(found->Length, length);
        QCOMPARE(found->Problem == TSpellChecker::TProblem::Repeated, repeated);
    }
};

QTEST_MAIN(TestSpellChecker)
#include "testspellchecker.moc"
