#pragma once

#include <QChar>
#include <QString>

namespace kw {

class TStrings;

// Formats an element's value text by a display format made of macros ("@N @ND2 @NT, ").
// A macro is "@" and one or two letters; a value follows it directly and ends at the next
// blank. The kind of formatting is: character ("@C "), else number ("@N "), else date/time
// ("@D " or "@T "), else none (the value is returned as it is).
//
//   character  @U / @L / @P upper / lower / proper case (the first present in this order),
//              then @T trims blanks.
//   number     @ND decimals (2), @NS decimal separator, @NT thousands separator (grouping
//              on, at least two integer digits), "NS " scientific, @NR rounding step
//              (written with "."), @CT currency symbol (@CS symbol, @CP position 0-3).
//              Without @NR the value is not rounded beyond its decimals.
//              Blank if zero: with @NB a value that is zero (or that the @NR step rounds to
//              zero) prints as empty text; without @NB a zero is formatted like any number
//              ("0.00").
//   date/time  @D date part: @DL long, @DS short, or @DD/@DM/@DY/@DO/@DR with @DW/@DV for
//              the weekday; @T time part: @TL long, @TS short, or @TH/@TM/@TS with @TD,
//              @TA/@TP designators, @T12 (12-hour clock) and @TI (designator position).
//
// A numbered choice that is present but unreadable counts as its default (@DW as 1, the
// long weekday name); a readable number outside the choices writes nothing for that part
// (no day, no currency symbol, ...), except @DO, which then keeps the day-month-year order,
// and @TI, where every number but 0 puts the designator after the time.
//
// The value is read as a number with the decimal separator in force (the one @NS sets for
// numbers). Any failure (a value that is no number, a rounding step out of range) returns
// the value unchanged. The locale settings the macros change are restored before returning.
QString FormatByMacros(const QString& value, const QString& format);

// Fills `list` with the page numbers a text such as "1,3,5-12" names, in ascending order,
// each once, as decimal texts. Digits make numbers; "-" after a number opens a range closed
// by the next number; every other character separates. A range adds at most 100 000
// numbers between its ends, so a mistyped "1-999999999" cannot exhaust memory.
void ParsePageList(const QString& text, TStrings& list);

// "DataSet.Field" names: the text before the first "." (or the whole name) / after it (or
// empty); JoinName gives "A.B", or A + B when either is empty.
QString DataSetPart(const QString& name);
QString FieldPart(const QString& name);
QString JoinName(const QString& dataSetName, const QString& fieldName);

// The number in `text` (user's decimal separator), or `defaultValue` when the trimmed text
// is empty or no number. Never raises.
double StrToFloatDef(const QString& text, double defaultValue);

// The text right-aligned (PadLeft) or left-aligned (PadRight) in `width` characters by blanks;
// a longer text is returned whole.
QString PadLeft(const QString& text, int width);
QString PadRight(const QString& text, int width);

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar);

// Upper-cases the first character and every character after a blank (code 32), lower-cases
// all others; tabs and punctuation start no word.
QString ProperCase(const QString& text);

// `count` copies of `c` (empty when count <= 0).
QString StringOfChar(QChar c, int count);

} // namespace kw
