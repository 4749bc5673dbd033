#pragma once

#include "common/FileUtils.h"

#include <QString>

// Dates are kept as "mm/dd/yyyy" texts and times as "hh:mm:ss" (24-hour), whatever the
// regional settings of the machine. Only FormatDate and NormalizeDate raise.
namespace vmr::common {

// The date and time formats of the whole program, in QDateTime's notation; windows that
// show or edit dates use them.
struct TStandardFormats {
    QString ShortDate;
    QString LongDate;
    QString ShortTime;
    QString LongTime;
    QChar DateSeparator;
    QChar TimeSeparator;
};

// Time status values set by ParseTimeText and DurationText.
inline constexpr int TimeOk = 0;
inline constexpr int TimeNoColon = 239;
inline constexpr int TimeNotNumber = 240;
inline constexpr int TimeOutOfRange = 241;
inline constexpr int TimeNegative = 242;

// The empty date "  /  /    " and the empty duration "  :  :  ".
inline constexpr char EmptyDateText[] = "  /  /    ";
inline constexpr char EmptyDurationText[] = "  :  :  ";

// A span of 55 ms ticks of a monotonic counter.
struct TTimer {
    qint64 StartTick = 0;
    qint64 EndTick = 0;
};

void SetStandardFormats();
const TStandardFormats& StandardFormats();
QString TodayText();
QString NowTimeText();
// dayOfWeek: 1 Sunday .. 7 Saturday.
void GetToday(int& year, int& month, int& day, int& dayOfWeek);
int MillisecondsToday();

QString FormatDate(int year, int month, int day);
// Reads a date written in the layout named by format (see the layouts in the .cpp) and
// returns it as "mm/dd/yyyy"; empty for a blank text or one that gives no date at all.
QString NormalizeDate(const QString& text, const QString& format);
bool IsValidDateText(const QString& text);
// Day number of a minus that of b; 0 when either is not a valid date text.
int DaysBetween(const QString& a, const QString& b);
void DecodeDateText(const QString& text, int& year, int& month, int& day);
int JulianDayNumber(int year, int month, int day);
bool IsLeapYear(int year);
int YearOfDateText(const QString& text);
// Accepts "-", "." or "/" separators and one-digit months and days.
QString DateToInternal(const QString& text);
QString ExpandYear(const QString& yearText);
int CenturyFor(const QString& twoDigitYear);
QString CenturyDigits(const QString& twoDigitYear);

QString DateToYYMMDD(const QString& dateText);
QString DateToYYYYMMDD(const QString& dateText);
QString SixDigitText(const QString& text);

QString TimeText(int hours, int minutes, int seconds);
// Checks and rewrites a time text as "hh:mm:ss" (minutes and seconds from 60 carry once);
// returns the time status, which TimeStatus also gives.
int ParseTimeText(QString& text);
int TimeTextToSeconds(const QString& text);
// Units: 0 hours, 1 minutes, 2 seconds, 3 milliseconds, 4 timer ticks.
QString DurationText(int unit, double value);
int TimeStatus();
void DecodeFileDate(TFileStamp stamp, int& year, int& month, int& day, int& hour, int& minute, int& second);

QString SpacesToZeros(const QString& text);
QString RemoveSpaces(const QString& text);
QString NumberText(int value, int width);

void StartTimer(TTimer& timer, qint64 ticks);
bool TimerExpired(const TTimer& timer);
// Waits ticks of 55 ms, letting pending events run on every pass when pumpMessages is set.
void DelayTicks(qint64 ticks, bool pumpMessages);
void Delay(qint64 ticks);

} // namespace vmr::common
