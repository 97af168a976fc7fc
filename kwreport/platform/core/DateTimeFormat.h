#pragma once

#include <QString>

namespace kw {

// A date-time value is a real number of days since 30 December 1899; the fraction is the
// time of day. A negative value counts days backwards, its fraction is still the time.

struct DateTimeParts {
    int year = 1899;
    int month = 12; // 1-12
    int day = 30;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 7; // 1 Sunday ... 7 Saturday
};

// Splits a date-time into its parts (the time rounded to the millisecond). Raises
// EConvertError for values outside the years 1-9999.
DateTimeParts DecodeDateTime(double dateTime);

// Days of a calendar date / fraction of a time of day. EConvertError for invalid parts.
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, double& value);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& value);

// Formats a date-time with a pattern. Letters are read without regard to case:
//   d dd         day without / with leading zero      ddd dddd   short / long day name
//   ddddd        the short date format                dddddd     the long date format
//   m mm         month (minute right after an h)      mmm mmmm   short / long month name
//   yy yyyy      year in two / four digits            h hh       hour
//   n nn         minute                               s ss       second
//   z zzz        millisecond                          t tt       short / long time format
//   c            short date, and the long time when the time is not midnight
//   am/pm a/p    12-hour clock, the designator as written in the pattern (case kept)
//   ampm         12-hour clock with the user's TimeAMString / TimePMString
//   /            the date separator                   :          the time separator
//   "text" 'text' written as is; any other character is written as is.
// An empty pattern works as "c". Names and separators come from formatSettings().
QString FormatDateTime(const QString& pattern, double dateTime);

// Reads a date in the order of the user's short date format (day, month and year numbers
// separated by the date separator; without a year the current one). Years of one or two
// digits fall in the hundred years around the current year (from 49 years back to 50
// ahead). StrToDate raises EConvertError "'%s' is not a valid date".
bool TryStrToDate(const QString& text, double& value);
double StrToDate(const QString& text);

// Reads a time: hours, minutes, optional seconds and milliseconds ("14:30", "2:30:15 PM"),
// separated by the time separator, with an optional AM/PM designator (the user's or
// "AM"/"PM") before or after. StrToTime raises EConvertError "'%s' is not a valid time".
bool TryStrToTime(const QString& text, double& value);
double StrToTime(const QString& text);

// A date, a time, or a date followed by a blank and a time. StrToDateTime raises
// EConvertError "'%s' is not a valid date and time".
bool TryStrToDateTime(const QString& text, double& value);
double StrToDateTime(const QString& text);

// The current date and time.
double Now();

} // namespace kw
