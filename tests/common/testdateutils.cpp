/*
 * Checks the date, time and delay helpers of vmr::common against fixed expected values. Most
 * checks are tables: Qt Test runs the function ending in _data first, then calls the slot of the
 * same name once per row, and QFETCH reads the columns by name. Failures of the helpers show up in
 * three ways, as an Exception whose exact text is compared, as a neutral result such as an empty
 * text or 0, or as a status read through TimeStatus. That status outlives the call that set it, so
 * it has to be read before the next time helper runs.
 */
#include "common/DateUtils.h"
#include "common/Exception.h"

#include "TScriptedUserInterface.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

using namespace vmr::common;

class TestDateUtils : public QObject {
    Q_OBJECT

private:
    // Builds the text expected from NormalizeDate for a bad component. The date passed in is the
    // one the error reports, which can differ from the input: "1-0-2008" is reported as
    // "1/0/2008". The separator after the full stop is a carriage return, not a line feed.
    static QString OutOfRange(const QString& date)
    {
        return QStringLiteral("NormalizeDate component out-of-range.\rDate=") + date;
    }

private slots:
    void normalizeDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");
        // The rows on two-digit years and on MMDD follow the clock, so their expected values are
        // worked out from the current year instead of being written down.
        const int yy = QDate::currentDate().year() % 100;
        const QString year = QString::number(QDate::currentDate().year());
        // An empty error column means that the row must return normally.
        const QString none;
        QTest::newRow("m/d/yy dashes") << "1-5-08"
                                       << "m/d/yy"
                                       << "01/05/2008" << none;
        QTest::newRow("m/d/yy 99") << "12/31/99"
                                   << "m/d/yy"
                                   << "12/31/1999" << none;
        // The century depends on the current year: two digits up to this year's belong to 20xx and
        // higher ones to 19xx. In 2025, "25" gives 2025 and "26" gives 1926. The width of 2 with a
        // zero fill keeps a year such as 2008 as "08" rather than "8".
        QTest::newRow("this year's two digits")
            << QStringLiteral("1/2/%1").arg(yy, 2, 10, QLatin1Char('0')) << "M/D/YY"
            << QStringLiteral("01/02/20%1").arg(yy, 2, 10, QLatin1Char('0')) << none;
        QTest::newRow("next year's two digits")
            << QStringLiteral("1/2/%1").arg(yy + 1, 2, 10, QLatin1Char('0')) << "M/D/Y"
            << QStringLiteral("01/02/19%1").arg(yy + 1, 2, 10, QLatin1Char('0')) << none;
        QTest::newRow("four-digit year") << "7/4/1776"
                                         << "MM/DD/YYYY"
                                         << "07/04/1776" << none;
        // No date at all is a valid answer, not an error: empty, blank and all-zero input return
        // an empty text.
        QTest::newRow("empty") << ""
                               << "m/d/yy"
                               << "" << none;
        QTest::newRow("blank") << "   "
                               << "m/d/yy"
                               << "" << none;
        QTest::newRow("all zero") << "0/0/0"
                                  << "m/d/yy"
                                  << "" << none;
        QTest::newRow("month 13") << "13/01/2008"
                                  << "m/d/yy"
                                  << "" << OutOfRange(QStringLiteral("13/01/2008"));
        // A single zero component is an error, unlike 0/0/0 above. The dashes have already become
        // slashes by the time the message is built.
        QTest::newRow("day 0") << "1-0-2008"
                               << "m/d/yy"
                               << "" << OutOfRange(QStringLiteral("1/0/2008"));
        QTest::newRow("29 Feb of a common year") << "2/29/2009"
                                                 << "m/d/yy"
                                                 << "" << OutOfRange(QStringLiteral("2/29/2009"));
        QTest::newRow("five-digit year") << "1/1/12345"
                                         << "m/d/yy"
                                         << "" << OutOfRange(QStringLiteral("1/1/12345"));
        // Pins that the February check is not a full calendar check: 30 is let through in a leap
        // year, while 29 is refused in 2009. IsValidDateText refuses this same date.
        QTest::newRow("30 Feb of a leap year passes") << "2/30/2008"
                                                      << "m/d/yy"
                                                      << "02/30/2008" << none;
        // Formats without separators are cut by position: "010508" splits into 01, 05 and 08, and
        // the 08 then goes through the two-digit year rule.
        QTest::newRow("MMDDYY") << "010508"
                                << "mmddyy"
                                << "01/05/2008" << none;
        QTest::newRow("MMDDYYYY") << "12252009"
                                  << "MMDDYYYY"
                                  << "12/25/2009" << none;
        QTest::newRow("YYMMDD") << "080105"
                                << "YYMMDD"
                                << "01/05/2008" << none;
        QTest::newRow("YYYYMMDD") << "20090203"
                                  << "YYYYMMDD"
                                  << "02/03/2009" << none;
        // Without a day in the format the result is the first of the month.
        QTest::newRow("YYMM") << "0902"
                              << "YYMM"
                              << "02/01/2009" << none;
        QTest::newRow("MMYY") << "0209"
                              << "MMYY"
                              << "02/01/2009" << none;
        // Without a year in the format the current year is filled in.
        QTest::newRow("MMDD") << "0203"
                              << "MMDD" << QStringLiteral("02/03/") + year << none;
        // A one-digit day is accepted although the format asks for DD.
        QTest::newRow("MMM D, YYYY") << "Feb 3, 2009"
                                     << "MMM DD, YYYY"
                                     << "02/03/2009" << none;
        QTest::newRow("MMM DD, YYYY") << "dec 13, 2009"
                                      << "mmm dd, yyyy"
                                      << "12/13/2009" << none;
        // An unknown month name is reported as an out-of-range component, with the input text
        // unchanged in the message.
        QTest::newRow("unknown month") << "Xyz 3, 2009"
                                       << "MMM DD, YYYY"
                                       << "" << OutOfRange(QStringLiteral("Xyz 3, 2009"));
        QTest::newRow("YYYY-MM-DD") << "2009-02-03"
                                    << "YYYY-MM-DD"
                                    << "02/03/2009" << none;
        // A format that is not recognised gives an empty text and raises nothing, so a caller
        // can't tell it from blank input.
        QTest::newRow("unknown format") << "03.02.2009"
                                        << "DD.MM.YYYY"
                                        << "" << none;
    }

    // Handles both outcomes in one body. A row with an error must throw inside the first QCOMPARE,
    // which skips the QVERIFY2; if it returns instead, the QVERIFY2 fails the row. An unexpected
    // exception fails too, because its message is compared with an empty text.
    void normalizeDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        try {
            QCOMPARE(NormalizeDate(text, format), expected);
            QVERIFY2(error.isEmpty(), "no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), error);
        }
    }

    void formatDate()
    {
        // Days are not checked against the length of each month: 31 April and 30 February 2008 are
        // formatted, yet 29 February 2009 is refused below.
        QCOMPARE(FormatDate(2008, 2, 30), QStringLiteral("02/30/2008"));
        QCOMPARE(FormatDate(2008, 4, 31), QStringLiteral("04/31/2008"));
        QCOMPARE(FormatDate(5, 1, 9), QStringLiteral("01/09/0005"));
        // The element type is deduced from the first entry, so that one has to spell out
        // std::tuple; the plain braces after it convert to the same type.
        for (const auto& [y, m, d] :
            {std::tuple{2009, 2, 29}, {2008, 0, 1}, {2008, 13, 1}, {2008, 1, 32}, {-1, 1, 1}}) {
            try {
                FormatDate(y, m, d);
                QFAIL("no error raised");
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), QStringLiteral("Invalid parameter [DateFrom]"));
            }
        }
    }

    // Unlike FormatDate, this check wants a real calendar date with two separators, which may be
    // slashes, dashes or dots.
    void isValidDateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("31 April") << "04/31/2008" << false;
        QTest::newRow("29 Feb leap") << "02/29/2008" << true;
        QTest::newRow("29 Feb common, one digit") << "2/29/2009" << false;
        // 1900 is divisible by 100 but not by 400, so it is a common year; 2000 in the next row is
        // a leap year.
        QTest::newRow("29 Feb 1900") << "2/29/1900" << false;
        QTest::newRow("29 Feb 2000") << "2-29-2000" << true;
        QTest::newRow("30 Feb") << "02/30/2008" << false;
        QTest::newRow("dots") << "12.31.1999" << true;
        QTest::newRow("month 13") << "13/01/2000" << false;
        QTest::newRow("month 0") << "00/10/2000" << false;
        QTest::newRow("letters") << "ab/cd/efgh" << false;
        QTest::newRow("empty") << "" << false;
        // The blank form that DateToInternal returns for an incomplete date must not count as a
        // date.
        QTest::newRow("empty date") << "  /  /    " << false;
        QTest::newRow("two parts") << "1/1" << false;
        QTest::newRow("no separators") << "20080101" << false;
        // Text after the tenth character is ignored, so a time behind a two-digit month and day
        // does no harm.
        QTest::newRow("cut to 10 characters") << "06/15/2008 10:00" << true;
    }

    void isValidDateText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidDateText(text), valid);
    }

    // The result is a minus b in days, with a sign. 1 March minus 28 February 2008 is 2, since the
    // 29th lies between them.
    void daysBetween_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("days");
        QTest::newRow("over 29 Feb") << "03/01/2008"
                                     << "02/28/2008" << 2;
        QTest::newRow("over the year 2000") << "01/01/2000"
                                            << "12/31/1999" << 1;
        QTest::newRow("earlier first") << "12/31/1999"
                                       << "01/01/2000" << -1;
        QTest::newRow("mixed separators") << "3-1-2009"
                                          << "2.28.2009" << 1;
        QTest::newRow("a year") << "06/15/2009"
                                << "06/15/2008" << 365;
        // A bad date on either side gives 0, the same result as two equal dates, so callers who
        // need the difference have to validate first.
        QTest::newRow("invalid first") << "02/30/2008"
                                       << "02/28/2008" << 0;
        QTest::newRow("invalid second") << "03/01/2008"
                                        << "" << 0;
    }

    void daysBetween()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, days);
        QCOMPARE(DaysBetween(a, b), days);
    }

    void julianDayNumber_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("number");
        QTest::newRow("1 Jan 2000") << 2000 << 1 << 1 << 2451545;
        QTest::newRow("29 Feb 2000") << 2000 << 2 << 29 << 2451604;
        QTest::newRow("1 Mar 2000") << 2000 << 3 << 1 << 2451605;
        QTest::newRow("31 Dec 1999") << 1999 << 12 << 31 << 2451544;
        QTest::newRow("1 Jan 1970") << 1970 << 1 << 1 << 2440588;
        // The calendar switches here: 4 October 1582 (Julian) and 15 October 1582 (Gregorian) are
        // neighbouring days, so their numbers differ by 1 although the dates are 11 apart.
        QTest::newRow("first Gregorian day") << 1582 << 10 << 15 << 2299161;
        QTest::newRow("last Julian day") << 1582 << 10 << 4 << 2299160;
        QTest::newRow("1 Jan 1582, Julian") << 1582 << 1 << 1 << 2298884;
        // Years are counted astronomically, with a year 0, so -4712 is 4713 BC, where the Julian
        // day count starts.
        QTest::newRow("day 0") << -4712 << 1 << 1 << 0;
    }

    void julianDayNumber()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, number);
        QCOMPARE(JulianDayNumber(year, month, day), number);
        // QDate applies the Gregorian rules to all earlier dates as well, so it agrees with
        // JulianDayNumber only from the switch in October 1582 on. The comparison therefore leaves
        // out that whole year and those before it.
        if (year > 1582)
            QCOMPARE(JulianDayNumber(year, month, day), QDate(year, month, day).toJulianDay());
    }

    void dateTexts()
    {
        QCOMPARE(DateToInternal(QStringLiteral("1-5-2008")), QStringLiteral("01/05/2008"));
        QCOMPARE(DateToInternal(QStringLiteral(" 1 . 5 . 2008 ")), QStringLiteral("01/05/2008"));
        // No century is added here: "08" is padded with blanks to four characters. NormalizeDate
        // is the function that turns it into 2008.
        QCOMPARE(DateToInternal(QStringLiteral("1/5/08")), QStringLiteral("01/05/  08"));
        // One missing component blanks the whole date, while text without separators, as in the
        // next check, comes back unchanged.
        QCOMPARE(DateToInternal(QStringLiteral("1//2008")), QStringLiteral("  /  /    "));
        QCOMPARE(DateToInternal(QStringLiteral("20080105")), QStringLiteral("20080105"));
        // The text ends at the first null character, so the "/9" behind it is ignored.
        QCOMPARE(DateToInternal(QStringLiteral("1/5/2008") + QChar(0) + QStringLiteral("/9")),
            QStringLiteral("01/05/2008"));
        // One digit is padded with zeros but two digits with blanks.
        QCOMPARE(ExpandYear(QStringLiteral("8")), QStringLiteral("0008"));
        QCOMPARE(ExpandYear(QStringLiteral("08")), QStringLiteral("  08"));
        QCOMPARE(YearOfDateText(QStringLiteral("3-4-2008")), 2008);
        QCOMPARE(YearOfDateText(QStringLiteral("3/4/20x8")), 0);
        int y = 0, m = 0, d = 0;
        DecodeDateText(QStringLiteral(" 2/ 3/2008"), y, m, d);
        QCOMPARE(QList<int>({y, m, d}), QList<int>({2008, 2, 3}));

        QCOMPARE(DateToYYYYMMDD(QStringLiteral("# ")), QStringLiteral("#"));
        QCOMPARE(DateToYYYYMMDD(QStringLiteral("3/4/2008")), QStringLiteral("20080304"));
        QCOMPARE(DateToYYYYMMDD(QStringLiteral("  ")), QString());
        QCOMPARE(DateToYYMMDD(QStringLiteral("02/14/2008")), QStringLiteral("080214"));
        QCOMPARE(SixDigitText(QStringLiteral("12:34:56")), QStringLiteral("123456"));
        QCOMPARE(TimeText(1, 2, 3), QStringLiteral("01:02:03"));
        QCOMPARE(NumberText(42, 5), QStringLiteral("   42"));
        // The width is a minimum: a longer number is not cut.
        QCOMPARE(NumberText(123456, 3), QStringLiteral("123456"));
    }

    void today()
    {
        const QDate date = QDate::currentDate();
        QCOMPARE(TodayText(), date.toString(QStringLiteral("MM/dd/yyyy")));
        int y = 0, m = 0, d = 0, weekDay = 0;
        GetToday(y, m, d, weekDay);
        QCOMPARE(QDate(y, m, d), date);
        // QDate counts Monday as 1 and Sunday as 7, GetToday counts Sunday as 1 and Saturday as 7.
        // A Wednesday is 3 in the first and 4 in the second.
        QCOMPARE(weekDay, date.dayOfWeek() == 7 ? 1 : date.dayOfWeek() + 1);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(NowTimeText()).hasMatch());
        QCOMPARE(StandardFormats().ShortDate, QStringLiteral("MM/dd/yyyy"));
        int hour = 0, minute = 0, second = 0;
        // The stamp is local time, and its 678 ms must be dropped rather than rounded up to second
        // 6.
        const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 5, 678));
        DecodeFileDate(stamp.toMSecsSinceEpoch(), y, m, d, hour, minute, second);
        QCOMPARE(QList<int>({y, m, d, hour, minute, second}), QList<int>({2020, 1, 2, 3, 4, 5}));
    }

    void parseTimeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");
        // Excess seconds and minutes carry upwards: 80 s is 1 min 20 s, 75 + 1 min is 1 h 16 min,
        // which makes 02:16:20.
        QTest::newRow("carries") << "1:75:80" << TimeOk << "02:16:20";
        QTest::newRow("spaces") << " 1: 5: 7" << TimeOk << "01:05:07";
        QTest::newRow("cut to 8") << "23:59:59xyz" << TimeOk << "23:59:59";
        QTest::newRow("no colon") << "12.30" << TimeNoColon << "12.30";
        QTest::newRow("one colon") << "12:30" << TimeNoColon << "12:30";
        QTest::newRow("letters") << "ab:00:00" << TimeNotNumber << "ab:00:00";
        QTest::newRow("empty hours") << ":00:00" << TimeNotNumber << ":00:00";
        QTest::newRow("bad seconds") << "12:00:x" << TimeNotNumber << "12:00:x";
        QTest::newRow("negative hours") << "-1:00:00" << TimeOutOfRange << "-1:00:00";
        QTest::newRow("negative minutes") << "0:-5:00" << TimeOutOfRange << "0:-5:00";
        // The carry would make 100:00:00, which no longer fits two digits for the hours.
        QTest::newRow("carry past 99 hours") << "99:59:60" << TimeOutOfRange << "99:59:60";
    }

    // ParseTimeText works on its argument in place. After success the text is in the hh:mm:ss
    // form; after a failure it must still be what the caller passed in.
    void parseTimeText()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(QString, result);
        QCOMPARE(ParseTimeText(text), status);
        QCOMPARE(TimeStatus(), status);
        QCOMPARE(text, result);
    }

    void timeTextToSeconds()
    {
        // 1:75:80 carries to 02:16:20, and 7200 + 960 + 20 = 8180.
        QCOMPARE(TimeTextToSeconds(QStringLiteral("1:75:80")), 8180);
        // A failure also gives 0, just as midnight would, so only TimeStatus tells the two apart.
        QCOMPARE(TimeTextToSeconds(QStringLiteral("12.30")), 0);
        QCOMPARE(TimeStatus(), TimeNoColon);
    }

    void durationText_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::newRow("milliseconds") << 3 << 3725000.0 << "01:02:05" << TimeOk;
        QTest::newRow("hours") << 0 << 1.5 << "01:30:00" << TimeOk;
        QTest::newRow("minutes") << 1 << 2.5 << "00:02:30" << TimeOk;
        // The value is rounded to whole seconds before it is split, so 59.6 becomes 60 and carries
        // into the minutes.
        QTest::newRow("seconds round") << 2 << 59.6 << "00:01:00" << TimeOk;
        QTest::newRow("ticks") << 4 << 18.20648193 << "00:00:01" << TimeOk;
        QTest::newRow("unknown unit") << 9 << 100.0 << "00:00:00" << TimeOk;
        // The text is cut to 8 characters, so "100:00:00" loses its last digit while the status
        // stays TimeOk.
        QTest::newRow("100 hours lose a digit") << 2 << 360000.0 << "100:00:0" << TimeOk;
        // Huge values are capped before the conversion, at about ten million seconds; the cut to 8
        // characters then removes the seconds.
        QTest::newRow("huge") << 0 << 1e300 << "2777:46:" << TimeOk;
        QTest::newRow("negative") << 2 << -1.0 << "  :  :  " << TimeNegative;
        QTest::newRow("not a number") << 2 << std::nan("") << "  :  :  " << TimeNegative;
    }

    void durationText()
    {
        QFETCH(int, unit);
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(int, status);
        QCOMPARE(DurationText(unit, value), text);
        QCOMPARE(TimeStatus(), status);
    }

    void delays()
    {
        // The delay functions are not handed this object, yet its counter moves, so it has to
        // exist before they are called and for as long as they run.
        vmr::testing::TScriptedUserInterface ui;
        Delay(0);
        DelayTicks(-3, true);
        QCOMPARE(ui.ProcessEventsCalls, 0);
        // The second argument decides whether events are processed during the wait; with false the
        // counter must not move.
        DelayTicks(1, false);
        QCOMPARE(ui.ProcessEventsCalls, 0);
        Delay(1);
        QVERIFY(ui.ProcessEventsCalls > 0);

        TTimer timer;
        // 1 << 40 ms would be about 20 billion ticks at 18.2 per second. The delay is limited
        // instead, so the end tick can't overflow.
        StartTimer(timer, 1LL << 40);
        QCOMPARE(timer.EndTick - timer.StartTick, 39045157);
        QVERIFY(!TimerExpired(timer));
        // A negative delay is over as soon as it starts.
        StartTimer(timer, -1);
        QVERIFY(TimerExpired(timer));
    }
};

// The tests run on a QCoreApplication and need no display. The .moc include has to follow the
// class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestDateUtils)
#include "testdateutils.moc"
