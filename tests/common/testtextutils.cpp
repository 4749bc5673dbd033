/*
 * Pins down the text helpers: scrambling, justifying, stripping, number conversion, field
 * splitting, replacing and command line lookup. Most tests come in pairs, where a _data function
 * fills a table and the function of the same name runs once per row, so a new case usually needs
 * only a new row. The scramble key is the exception to this independence: it is process-wide
 * state, and the first three tests rely on running in declaration order, from no key, to the key
 * in the settings file, to a key made up by the test.
 */
#include "TestStrings.h"
#include "common/Exception.h"
#include "common/TIniFile.h"
#include "common/TextUtils.h"

#include <QTest>

using namespace vmr::common;
using vmr::testing::Strings;

class TestTextUtils : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing has set the key yet.
    void scrambleWithoutKeyRaises()
    {
        QVERIFY(!ScrambleKeySet());
        QVERIFY_THROWS_EXCEPTION(Exception, Scramble("secret"));
        // A key of the wrong length is refused with an exception and must leave the state as it
        // was, still without a key.
        QVERIFY_THROWS_EXCEPTION(Exception, SetScrambleKey(QByteArray(62, 'k')));
        QVERIFY(!ScrambleKeySet());
    }

    void shippedSettingsHoldAScrambleKey()
    {
        TIniFile ini(QStringLiteral(VELMORA_SOURCE_DIR "/config/ads.ini"));
        // The empty default makes a missing entry fail the length check below instead of passing
        // unnoticed.
        const QString key
            = ini.ReadString(QStringLiteral("VELMORA"), QStringLiteral("scramblekey"), QString());
        QCOMPARE(key.size(), ScrambleKeyLength);
        // Latin-1 gives one byte per character, so the length just checked is also the byte length
        // that SetScrambleKey receives.
        SetScrambleKey(key.toLatin1());
        QVERIFY(ScrambleKeySet());
    }

    void scrambleUsesKeyFromSecondCharacterAndIsSymmetric()
    {
        QByteArray key;
        // Every key character is different, so each output byte shows which key position produced
        // it.
        for (int i = 0; i < ScrambleKeyLength; ++i)
            key.append(static_cast<char>('0' + i));
        SetScrambleKey(key);
        // With zero bytes as input the output depends on the key alone: each checked byte is the
        // complement of one key character.
        const QByteArray zeros(64, '\0');
        const QByteArray scrambled = Scramble(zeros);
        QCOMPARE(scrambled.size(), zeros.size());
        QCOMPARE(scrambled.at(0), static_cast<char>(~key.at(1)));
        // Byte 0 uses key character 1, byte 62 wraps round to character 0 and byte 63 goes on with
        // character 1, which fits a key of 63 characters.
        QCOMPARE(scrambled.at(62), static_cast<char>(~key.at(0)));
        QCOMPARE(scrambled.at(63), static_cast<char>(~key.at(1)));
        const QByteArray text = "Pa\xe9ss word^1";
        // Scrambling twice restores the text, so the same function serves both directions; the
        // sample includes a byte above 127.
        QCOMPARE(Scramble(Scramble(text)), text);
        // Two lower-case digits per byte. The space ends the \xab escape and is itself the 20 in
        // the result.
        QCOMPARE(HexText("\x01\xab z"), QStringLiteral("01ab207a"));
    }

    void justify_data()
    {
        QTest::addColumn<char>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QChar>("fill");
        QTest::addColumn<QString>("expected");
        const QChar space(QLatin1Char(' '));
        const QChar star(QLatin1Char('*'));
        // Five characters plus 21 spaces fill the width of 26.
        QTest::newRow("left pads") << 'L' << ".FILE" << 26 << space
                                   << QStringLiteral(".FILE") + QString(21, space);
        QTest::newRow("left cuts") << 'L' << "abcdef" << 3 << space << "abc";
        // Width 0 means no change for left and right, not an empty result.
        QTest::newRow("left width 0") << 'L' << "abc" << 0 << star << "abc";
        QTest::newRow("right pads") << 'R' << "42" << 5 << QChar(QLatin1Char('0')) << "00042";
        // Right justifying also cuts from the end: 12345 at width 3 gives 123, not 345.
        QTest::newRow("right cuts to first chars") << 'R' << "12345" << 3 << space << "123";
        QTest::newRow("right width 0") << 'R' << "abc" << 0 << star << "abc";
        // Three fill characters are left over: one goes to the left, two to the right.
        QTest::newRow("center odd rest goes right") << 'C' << "ab" << 5 << star << "*ab**";
        QTest::newRow("center even") << 'C' << "ab" << 4 << star << "*ab*";
        // Unlike the other two, centring doesn't cut a text that is longer than the width.
        QTest::newRow("center longer is whole") << 'C' << "abcdef" << 3 << star << "abcdef";
        QTest::newRow("center empty is fill") << 'C' << "" << 3 << star << "***";
        QTest::newRow("center width 0") << 'C' << "ab" << 0 << star << "ab";
    }

    void justify()
    {
        QFETCH(char, how);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QChar, fill);
        QFETCH(QString, expected);
        // L and R pick their function; the remaining letter, C in the table, falls through to
        // CenterText.
        const QString result = how == 'L' ? LeftJustify(text, width, fill)
            : how == 'R'                  ? RightJustify(text, width, fill)
                                          : CenterText(text, width, fill);
        QCOMPARE(result, expected);
    }

    void stripChar_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QChar>("c");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QChar zero(QLatin1Char('0'));
        // R strips the end, L the start, B both ends and A each occurrence, in either case of the
        // letter as the next row shows for R. Inner zeros survive R, L and B.
        QTest::newRow("R trailing zeros") << "R" << zero << "12.500"
                                          << "12.5";
        QTest::newRow("r lower case mode") << "r" << zero << "0120"
                                           << "012";
        QTest::newRow("L") << "L" << zero << "0120"
                           << "120";
        QTest::newRow("B") << "B" << zero << "00120"
                           << "12";
        QTest::newRow("A") << "A" << zero << "1020300"
                           << "123";
        QTest::newRow("unknown mode") << "X" << zero << "0120"
                                      << "0120";
        // A text of blanks comes back empty even though the character to strip is a zero, not a
        // space.
        QTest::newRow("blank gives empty") << "A" << zero << "   "
                                           << "";
        QTest::newRow("only the char") << "B" << zero << "000"
                                       << "";
    }

    void stripChar()
    {
        QFETCH(QString, mode);
        QFETCH(QChar, c);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(StripChar(mode, c, text), expected);
    }

    // Each text goes through both conversions, as the two accept different forms: a decimal point
    // makes the integer 0 but is fine for the real number.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");
        QTest::addColumn<double>("real");
        QTest::newRow("blank") << " \t" << 0 << 0.0;
        QTest::newRow("trailing blank") << "12 " << 12 << 12.0;
        QTest::newRow("leading blank and sign") << "  -7" << -7 << -7.0;
        QTest::newRow("plus sign") << "+3" << 3 << 3.0;
        // The whole text has to be a number; leading digits aren't salvaged, so 1x gives 0 and not
        // 1.
        QTest::newRow("junk after digits") << "1x" << 0 << 0.0;
        QTest::newRow("leading point") << ".5" << 0 << 0.5;
        QTest::newRow("negative leading point") << "-.5" << 0 << -0.5;
        QTest::newRow("final point") << "7." << 0 << 7.0;
        QTest::newRow("comma is no decimal separator") << "1,5" << 0 << 0.0;
        QTest::newRow("letters") << "abc" << 0 << 0.0;
        // The value is beyond the 32-bit limit of 2147483647, so the integer falls back to 0 while
        // the real number keeps it.
        QTest::newRow("too large for an integer") << "99999999999" << 0 << 99999999999.0;
        QTest::newRow("not finite") << "inf" << 0 << 0.0;
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(int, integer);
        QFETCH(double, real);
        QCOMPARE(StrToIntSafe(text), integer);
        QCOMPARE(StrToFloatSafe(text), real);
    }

    void floatToText()
    {
        // The first argument is the number of decimals. An exact half rounds up here, where
        // rounding to even would give 1234.
        QCOMPARE(FloatToText(0, 1234.5), QStringLiteral("1235"));
        QCOMPARE(FloatToText(2, 3.14159), QStringLiteral("3.14"));
        // A negative value that rounds to zero must not keep its minus sign.
        QCOMPARE(FloatToText(0, -0.4), QStringLiteral("0"));
        QCOMPARE(FloatToText(1, -2.26), QStringLiteral("-2.3"));
    }

    // Fields count from 1. A number outside the range gives an empty text, just like a field that
    // is present but empty, so a caller can't tell the two apart.
    void fieldOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("middle") << "a|b|c" << 2 << "b";
        QTest::newRow("last") << "a|b|c" << 3 << "c";
        QTest::newRow("beyond") << "a|b|c" << 4 << "";
        QTest::newRow("no separator is field 1") << "abc" << 1 << "abc";
        QTest::newRow("n 0") << "a|b" << 0 << "";
        QTest::newRow("empty field") << "a||c" << 2 << "";
        QTest::newRow("untrimmed") << " a | b " << 2 << " b ";
        // Blank text counts as empty, although blanks within the fields of other texts are kept,
        // as the row above shows.
        QTest::newRow("blank text") << "  " << 1 << "";
        QTest::newRow("n above 1024") << "a|b" << 1025 << "";
        // Scanning stops at the 1,025th separator: field 1024 runs up to it.
        QTest::newRow("many separators") << QStringLiteral("x|").repeated(1100) << 1024 << "x";
    }

    void fieldOf()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(FieldOf(text, n, QLatin1Char('|')), expected);
    }

    void parseDelimited_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("fields");
        // The comma inside quotes doesn't split, and the blanks around the quoted field are
        // dropped along with the quotes.
        QTest::newRow("quoted delimiter") << "a, \"b,c\" ,d" << 3 << Strings({"a", "b,c", "d"});
        QTest::newRow("empty line") << "" << 1 << Strings({""});
        QTest::newRow("trailing delimiter") << "a,b," << 3 << Strings({"a", "b", ""});
        // The second quote closes the field text and the third opens it again, so the comma is
        // still inside quotes and no quote character is kept.
        QTest::newRow("doubled quote reopens") << "\"a\"\"b,c\"" << 1 << Strings({"ab,c"});
        QTest::newRow("unclosed quote keeps the rest") << "x,\"y,z" << 2 << Strings({"x", "y,z"});
    }

    void parseDelimited()
    {
        QFETCH(QString, line);
        QFETCH(int, count);
        QFETCH(QStringList, fields);
        // Starting at -1 makes a count that was never set fail the comparison.
        int gotCount = -1;
        QStringList got;
        ParseDelimited(line, gotCount, got, QLatin1Char(','));
        QCOMPARE(gotCount, count);
        // The list has a fixed size whatever the count; slots past the last field are empty, which
        // the final check confirms for the first of them.
        QCOMPARE(got.size(), MaxDelimitedFields);
        QCOMPARE(got.mid(0, count), fields);
        QVERIFY(got.at(count).isEmpty());
    }

    void parseDelimitedTooManyFields()
    {
        QStringList parts;
        for (int i = 1; i <= 300; ++i)
            parts.append(QString::number(i));
        int count = 0;
        QStringList fields;
        ParseDelimited(parts.join(QLatin1Char(',')), count, fields, QLatin1Char(','));
        // Field i holds the number i, so a last entry of 254 puts the limit at 254. The count
        // stops at 255 to signal overflow instead of reaching 300.
        QCOMPARE(count, MaxDelimitedFields + 1);
        QCOMPARE(fields.size(), MaxDelimitedFields);
        QCOMPARE(fields.last(), QStringLiteral("254"));
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bar to CR") << "a|b"
                                   << "|"
                                   << "\r"
                                   << "a\rb";
        QTest::newRow("case ignored") << "One ONE one"
                                      << "one"
                                      << "1"
                                      << "1 1 1";
        // Case is ignored, so XX contains x; repeated passes would keep growing the text, hence a
        // single one.
        QTest::newRow("one pass when replacement holds find") << "x-x"
                                                              << "x"
                                                              << "XX"
                                                              << "XX-XX";
        // Passes repeat until no pair is left: six spaces become three, then two, then one.
        QTest::newRow("runs of spaces collapse") << "a      b  c"
                                                 << "  "
                                                 << " "
                                                 << "a b c";
        QTest::newRow("CR LF in log texts") << "a\r\nb"
                                            << "\r\n"
                                            << ". "
                                            << "a. b";
        QTest::newRow("empty find") << "abc"
                                    << ""
                                    << "x"
                                    << "abc";
        // Each pass removes one "b": the 1,001-pass bound ends it.
        QTest::newRow("pass bound") << QStringLiteral("a") + QString(2000, QLatin1Char('b')) << "ab"
                                    << "a" << QStringLiteral("a") + QString(999, QLatin1Char('b'));
    }

    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        // The text is changed in place; QFETCH made a local copy, so the table row isn't touched.
        ReplaceAll(text, find, replacement);
        QCOMPARE(text, expected);
    }

    void commandLineValue_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        // The key includes the slash and the equals sign. Its case is ignored, but the value keeps
        // its own.
        QTest::newRow("case ignored")
            << Strings({"-x", "/PATH=/srv/Mail/"}) << "/Path=" << true << "/srv/Mail/";
        QTest::newRow("first wins") << Strings({"/source=1", "/Source=2"}) << "/Source=" << true << "1";
        // Found with an empty value and not found both leave an empty text; only the returned bool
        // separates them.
        QTest::newRow("empty value") << Strings({"/RootPath="}) << "/RootPath=" << true << "";
        QTest::newRow("absent") << Strings({"/Other=1"}) << "/Path=" << false << "";
        QTest::newRow("no parameters") << QStringList() << "/Path=" << false << "";
        const QString longPath
            = QStringLiteral("/home/") + QString(150, QLatin1Char('d')) + QStringLiteral("/");
        QTest::newRow("long value kept whole")
            << QStringList{QStringLiteral("/Path=") + longPath} << "/Path=" << true << longPath;
    }

    void commandLineValue()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QString, value);
        // The stale content proves that the output is overwritten even when the key is absent.
        QString got = QStringLiteral("stale");
        QCOMPARE(CommandLineValue(key, got, parameters), found);
        QCOMPARE(got, value);
    }

    void blankAndPrintable()
    {
        // Underscores count as blank, just like spaces and tabs.
        QVERIFY(IsBlank(QStringLiteral(" _\t__ ")));
        QVERIFY(!IsBlank(QStringLiteral(" _x")));
        QCOMPARE(TrimBoth(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
        // Both the tab and the accented letter are dropped, while the tilde stays.
        QCOMPARE(PrintableOnly(QStringLiteral("a\tb\u00e9c~")), QStringLiteral("abc~"));
        QCOMPARE(RightChars(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
        QCOMPARE(RightChars(QStringLiteral("ab"), 5), QStringLiteral("ab"));
        // The text to look for comes first and the text to search second; case is ignored.
        QVERIFY(ContainsText(QStringLiteral("RePoRt"), QStringLiteral("the report file")));
    }
};

QTEST_GUILESS_MAIN(TestTextUtils)
#include "testtextutils.moc"
