#include "common/DateUtils.h"

#include "common/Exception.h"
#include "common/TUserInterface.h"
#include "common/TextUtils.h"

#include <QDate>
#include <QDateTime>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace vmr::common {

namespace {

constexpr qint64 TickMilliseconds = 55;
constexpr qint64 MaxTimerTicks = 39045157;
constexpr int GregorianStart = 2299161; // day number of 15 October 1582

const TStandardFormats StandardFormatValues{QStringLiteral("MM/dd/yyyy"), QStringLiteral("MM/dd/yyyy"),
    QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm:ss"), QLatin1Char('/'), QLatin1Char(':')};

TStandardFormats gFormats = StandardFormatValues;
int gTimeStatus = TimeOk;
// Read by CenturyFor; nothing sets it, so two-digit years stay in the years 0 to 99.
int gCenturyPivot = 0;

qint64 FloorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// A decimal whole number; leading blanks and a sign allowed.
bool WholeNumber(const QString& text, int& value)
{
    bool ok = false;
    value = TrimLeftText(text).toInt(&ok, 10);
    return ok;
}

QString TwoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

qint64 CurrentTick()
{
    // A monotonic 64-bit counter: unlike a 32-bit millisecond count it never wraps.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() / TickMilliseconds;
}

// Month, day and year of a date text in one of the layouts NormalizeDate knows.
void SplitByFormat(const QString& text, const QString& format, int& month, int& day, int& year)
{
    const auto chars
        = [&text](int first, int last) { return StrToIntSafe(text.mid(first - 1, last - first + 1)); };
    const auto field = [&text](int n) { return StrToIntSafe(FieldOf(text, n, QLatin1Char('/'))); };
    month = day = year = 0;
    if (format == QLatin1String("M/D/Y") || format == QLatin1String("M/D/YY")
        || format == QLatin1String("M/D/YYYY") || format == QLatin1String("MM/DD/YY")
        || format == QLatin1String("MM/DD/YYYY")) {
        month = field(1);
        day = field(2);
        year = field(3);
    } else if (format == QLatin1String("MMDDYY")) {
        month = chars(1, 2);
        day = chars(3, 4);
        year = chars(5, 6);
    } else if (format == QLatin1String("MMDDYYYY")) {
        month = chars(1, 2);
        day = chars(3, 4);
        year = chars(5, 8);
    } else if (format == QLatin1String("YYMMDD")) {
        month = chars(3, 4);
        day = chars(5, 6);
        year = chars(1, 2);
    } else if (format == QLatin1String("YYYYMMDD")) {
        month = chars(5, 6);
        day = chars(7, 8);
        year = chars(1, 4);
    } else if (format == QLatin1String("YYMM")) {
        month = chars(3, 4);
        day = 1;
        year = chars(1, 2);
    } else if (format == QLatin1String("MMYY")) {
        month = chars(1, 2);
        day = 1;
        year = chars(3, 4);
    } else if (format == QLatin1String("MMDD")) {
        month = chars(1, 2);
        day = chars(3, 4);
        year = StrToIntSafe(TodayText().mid(6, 4));
    } else if (format == QLatin1String("MMM DD, YYYY")) {
        static const QStringList months{QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"),
            QStringLiteral("APR"), QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"),
            QStringLiteral("AUG"), QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"),
            QStringLiteral("DEC")};
        const qsizetype index = months.indexOf(text.left(3).toUpper());
        month = index < 0 ? 13 : static_cast<int>(index) + 1;
        if (text.size() == 11) {
            day = chars(5, 5);
            year = chars(8, 11);
        } else if (text.size() == 12) {
            day = chars(5, 6);
            year = chars(9, 12);
        }
    } else if (format == QLatin1String("YYYY-MM-DD")) {
        month = chars(6, 7);
        day = chars(9, 10);
        year = chars(1, 4);
    }
}

} // namespace

void SetStandardFormats()
{
    gFormats = StandardFormatValues;
}

const TStandardFormats& StandardFormats()
{
    return gFormats;
}

QString TodayText()
{
    SetStandardFormats();
    const QDate today = QDate::currentDate();
    return FormatDate(today.year(), today.month(), today.day());
}

QString NowTimeText()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

void GetToday(int& year, int& month, int& day, int& dayOfWeek)
{
    const QDate today = QDate::currentDate();
    year = today.year();
    month = today.month();
    day = today.day();
    dayOfWeek = today.dayOfWeek() % 7 + 1;
}

int MillisecondsToday()
{
    return QTime::currentTime().msecsSinceStartOfDay();
}

QString FormatDate(int year, int month, int day)
{
    if (year >= 0 && year < 100)
        year += CenturyFor(QString::number(year));
    const bool valid = year >= 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31
        && !(month == 2 && day > 28 && !IsLeapYear(year));
    if (!valid)
        throw Exception(QStringLiteral("Invalid parameter [DateFrom]"));
    return TwoDigits(month) + QLatin1Char('/') + TwoDigits(day) + QLatin1Char('/')
        + QString::number(year).rightJustified(4, QLatin1Char('0'));
}

QString NormalizeDate(const QString& text, const QString& format)
{
    if (TrimRightText(text).isEmpty())
        return QString();
    QString date = text;
    date.replace(QLatin1Char('-'), QLatin1Char('/'));
    int month = 0;
    int day = 0;
    int year = 0;
    SplitByFormat(date, format.toUpper(), month, day, year);
    if (month == 0 && day == 0 && year == 0)
        return QString();
    if (year >= 0 && year < 100) {
        const int currentYear = QDate::currentDate().year();
        year += year > currentYear - 2000 ? 1900 : 2000;
    }
    try {
        return FormatDate(year, month, day);
    } catch (const Exception&) {
        throw Exception(QStringLiteral("NormalizeDate component out-of-range.\rDate=") + date);
    }
}

bool IsValidDateText(const QString& text)
{
    const QString date = DateToInternal(text.left(10));
    if ((date.size() != 8 && date.size() != 10) || date.at(2) != QLatin1Char('/')
        || date.at(5) != QLatin1Char('/'))
        return false;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!WholeNumber(date.mid(6), year) || !WholeNumber(date.left(2), month)
        || !WholeNumber(date.mid(3, 2), day))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || (month == 2 && day >= 30))
        return false;
    if (day == 31 && (month == 4 || month == 6 || month == 9 || month == 11))
        return false;
    if (date.size() == 8)
        year += CenturyFor(date.mid(6));
    return !(month == 2 && day == 29 && !IsLeapYear(year));
}

int DaysBetween(const QString& a, const QString& b)
{
    if (!IsValidDateText(a) || !IsValidDateText(b))
        return 0;
    int ya = 0, ma = 0, da = 0, yb = 0, mb = 0, db = 0;
    DecodeDateText(DateToInternal(a.left(10)), ya, ma, da);
    DecodeDateText(DateToInternal(b.left(10)), yb, mb, db);
    return JulianDayNumber(ya, ma, da) - JulianDayNumber(yb, mb, db);
}

void DecodeDateText(const QString& text, int& year, int& month, int& day)
{
    const QString digits = SpacesToZeros(text);
    month = digits.left(2).toInt();
    day = digits.mid(3, 2).toInt();
    year = 0;
    if (text.size() == 10)
        year = digits.mid(6, 4).toInt();
    else if (text.size() == 8)
        year = digits.mid(6, 2).toInt() + CenturyFor(text.mid(6, 2));
}

int JulianDayNumber(int year, int month, int day)
{
    qint64 y = year;
    qint64 m = month;
    if (m == 1 || m == 2) {
        m += 12;
        y -= 1;
    }
    const qint64 julian = FloorDiv((y + 4716) * 1461, 4) + FloorDiv((m + 1) * 153, 5) + day - 1524;
    const qint64 gregorian = julian + 2 - FloorDiv(y, 100) + FloorDiv(y, 400) - FloorDiv(y, 4000);
    return static_cast<int>(gregorian >= GregorianStart ? gregorian : julian);
}

bool IsLeapYear(int year)
{
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int YearOfDateText(const QString& text)
{
    int year = 0;
    return WholeNumber(DateToInternal(text).mid(6), year) ? year : 0;
}

QString DateToInternal(const QString& text)
{
    QChar separator;
    for (const QChar candidate : {QLatin1Char('-'), QLatin1Char('.'), QLatin1Char('/')}) {
        if (text.contains(candidate)) {
            separator = candidate;
            break;
        }
    }
    if (separator.isNull())
        return text;
    const QString date = text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
    const qsizetype first = date.indexOf(separator);
    const qsizetype second = first < 0 ? -1 : date.indexOf(separator, first + 1);
    if (first < 0 || second < 0)
        return QString::fromLatin1(EmptyDateText);
    const QString month = TrimBoth(date.left(first)).left(4);
    const QString day = TrimBoth(date.mid(first + 1, second - first - 1)).left(4);
    const QString year = TrimBoth(date.mid(second + 1)).left(4);
    if (month.isEmpty() || day.isEmpty() || year.isEmpty())
        return QString::fromLatin1(EmptyDateText);
    return (month.rightJustified(2, QLatin1Char('0')) + QLatin1Char('/')
        + day.rightJustified(2, QLatin1Char('0')) + QLatin1Char('/') + ExpandYear(year))
        .left(10);
}

QString ExpandYear(const QString& yearText)
{
    QString year = yearText.left(4);
    if (year.size() == 2)
        year.prepend(CenturyDigits(year));
    return year.rightJustified(4, QLatin1Char('0'));
}

int CenturyFor(const QString& twoDigitYear)
{
    const int value = StrToIntSafe(twoDigitYear);
    return gCenturyPivot / 100 * 100 + (value < gCenturyPivot % 100 ? 100 : 0);
}

QString CenturyDigits(const QString& twoDigitYear)
{
    return QString::number(CenturyFor(twoDigitYear)).rightJustified(4, QLatin1Char(' ')).left(2);
}

QString DateToYYMMDD(const QString& dateText)
{
    const QString date = NormalizeDate(dateText, QStringLiteral("m/d/yy"));
    if (date.size() == 10)
        return date.mid(8, 2) + date.left(2) + date.mid(3, 2);
    if (date.size() == 8)
        return date.mid(6, 2) + date.left(2) + date.mid(3, 2);
    return QString();
}

QString DateToYYYYMMDD(const QString& dateText)
{
    const QString trimmed = TrimRightText(dateText);
    if (trimmed == QLatin1String("#"))
        return trimmed;
    const QString date = NormalizeDate(trimmed, QStringLiteral("m/d/yy"));
    if (date.size() == 10)
        return date.mid(6, 4) + date.left(2) + date.mid(3, 2);
    if (date.size() == 8) {
        const QString yy = date.mid(6, 2);
        return (StrToIntSafe(yy) >= 20 ? QStringLiteral("19") : QStringLiteral("20")) + yy + date.left(2)
            + date.mid(3, 2);
    }
    return QString();
}

QString SixDigitText(const QString& text)
{
    return text.mid(0, 2) + text.mid(3, 2) + text.mid(6, 2);
}

QString TimeText(int hours, int minutes, int seconds)
{
    const auto part = [](int value) { return QString::number(value).rightJustified(2, QLatin1Char(' ')); };
    return SpacesToZeros(part(hours) + QLatin1Char(':') + part(minutes) + QLatin1Char(':') + part(seconds))
        .left(8);
}

int ParseTimeText(QString& text)
{
    const auto finish = [](int status) {
        gTimeStatus = status;
        return status;
    };
    const QString time = text.left(8);
    const qsizetype firstColon = time.indexOf(QLatin1Char(':'));
    if (firstColon < 0)
        return finish(TimeNoColon);
    int hours = 0;
    if (!WholeNumber(RemoveSpaces(time.left(std::min<qsizetype>(firstColon, 2))), hours))
        return finish(TimeNotNumber);
    if (hours < 0 || hours > 99)
        return finish(TimeOutOfRange);
    const QString rest = time.mid(firstColon + 1);
    const qsizetype secondColon = rest.indexOf(QLatin1Char(':'));
    if (secondColon < 0)
        return finish(TimeNoColon);
    int minutes = 0;
    if (!WholeNumber(RemoveSpaces(rest.left(std::min<qsizetype>(secondColon, 2))), minutes))
        return finish(TimeNotNumber);
    if (minutes < 0)
        return finish(TimeOutOfRange);
    int seconds = 0;
    if (!WholeNumber(RemoveSpaces(rest.mid(secondColon + 1).left(2)), seconds))
        return finish(TimeNotNumber);
    if (seconds < 0)
        return finish(TimeOutOfRange);
    if (seconds >= 60) {
        seconds -= 60;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes -= 60;
        ++hours;
    }
    if (hours > 99 || minutes >= 60 || seconds >= 60)
        return finish(TimeOutOfRange);
    text = TwoDigits(hours) + QLatin1Char(':') + TwoDigits(minutes) + QLatin1Char(':') + TwoDigits(seconds);
    return finish(TimeOk);
}

int TimeTextToSeconds(const QString& text)
{
    QString time = text;
    if (ParseTimeText(time) != TimeOk)
        return 0;
    return time.left(2).toInt() * 3600 + time.mid(3, 2).toInt() * 60 + time.mid(6, 2).toInt();
}

QString DurationText(int unit, double value)
{
    gTimeStatus = TimeOk;
    if (!(value >= 0)) {
        gTimeStatus = TimeNegative;
        return QString::fromLatin1(EmptyDurationText);
    }
    double exact = 0;
    switch (unit) {
    case 0:
        exact = value * 3600;
        break;
    case 1:
        exact = value * 60;
        break;
    case 2:
        exact = value;
        break;
    case 3:
        exact = value / 1000;
        break;
    case 4:
        exact = value / 18.20648193;
        break;
    default:
        break;
    }
    const qint64 seconds = qRound64(std::min(exact, 1e15));
    const QString hours = QString::number(seconds / 3600).rightJustified(2, QLatin1Char('0')).left(4);
    const int rest = static_cast<int>(seconds % 3600);
    return (hours + QLatin1Char(':') + TwoDigits(rest / 60) + QLatin1Char(':') + TwoDigits(rest % 60))
        .left(8);
}

int TimeStatus()
{
    return gTimeStatus;
}

void DecodeFileDate(TFileStamp stamp, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(stamp);
    year = when.date().year();
    month = when.date().month();
    day = when.date().day();
    hour = when.time().hour();
    minute = when.time().minute();
    second = when.time().second();
}

QString SpacesToZeros(const QString& text)
{
    QString result = text;
    return result.replace(QLatin1Char(' '), QLatin1Char('0'));
}

QString RemoveSpaces(const QString& text)
{
    QString result = text;
    return result.remove(QLatin1Char(' '));
}

QString NumberText(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

void StartTimer(TTimer& timer, qint64 ticks)
{
    timer.StartTick = CurrentTick();
    timer.EndTick = timer.StartTick + std::min(ticks, MaxTimerTicks);
}

bool TimerExpired(const TTimer& timer)
{
    return CurrentTick() > timer.EndTick;
}

void DelayTicks(qint64 ticks, bool pumpMessages)
{
    if (ticks <= 0)
        return;
    TTimer timer;
    StartTimer(timer, ticks);
    while (!TimerExpired(timer)) {
        if (pumpMessages)
            UI().ProcessEvents();
        // A short sleep keeps the wait from holding a processor core.
        QThread::msleep(1);
    }
}

void Delay(qint64 ticks)
{
    DelayTicks(ticks, true);
}

} // namespace vmr::common
