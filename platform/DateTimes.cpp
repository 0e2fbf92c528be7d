// The date-time half of SysUtils.h: TDateTime's arithmetic, its text in a
// format and its reading from text.
#include "platform/SysUtils.h"

#include "core/Clock.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Day zero of every TDateTime: the whole number n is the date n days after this one, so 2.0 is 1
// January 1900 and -1.0 is 29 December 1899.
const QDate& BaseDate() {
  static const QDate base(1899, 12, 30);
  return base;
}

constexpr qint64 MsPerDay = 86400000;
// 1 January 0001 and 31 December 9999 as day numbers.
constexpr double MinDateTime = -693593.0;
constexpr double MaxDateTime = 2958466.0;

// Splits a date-time into its day number and the milliseconds of its day; the
// time of a negative date-time counts forwards from midnight, as its
// fraction's magnitude.
bool SplitDateTime(TDateTime value, qint64& day, qint64& ms) {
  // Rejects NaN, infinities and values outside the accepted range. trunc rounds towards zero, so
  // -1.25 gives day -1 with 0.25 of a day (06:00), not day -2 at 18:00.
  if (!std::isfinite(value) || value <= MinDateTime - 1 || value >= MaxDateTime) return false;
  day = static_cast<qint64>(std::trunc(value));
  // Rounding to whole milliseconds can reach a full day; 2.9999999999 gives 86400000, and the
  // carry moves one day away from zero, to day 3 at 00:00.
  ms = std::llround(std::fabs(value - static_cast<double>(day)) * MsPerDay);
  if (ms >= MsPerDay) {
    ms -= MsPerDay;
    day += value < 0 ? -1 : 1;
  }
  return true;
}

[[noreturn]] void InvalidDateTimeValue(TDateTime value) {
  throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(QString::number(value, 'g', 17)));
}

}  // namespace

// Ranges are checked first so QDate never sees an impossible date. The first of the month is
// always valid and gives the month's length, so 29 February passes in 2024 and fails in 2023. The
// result counts days from BaseDate: 1900-01-01 gives 2.0.
bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const QDate date(year, month, 1);
  if (day > date.daysInMonth()) return false;
  value = static_cast<double>(BaseDate().daysTo(QDate(year, month, day)));
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  // A fraction of a day: 12:00:00.000 gives 43200000 / 86400000 = 0.5. The largest sum, 86399999,
  // fits an int.
  value = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / MsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value = 0;
  if (!TryEncodeDate(year, month, day, value)) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime value = 0;
  if (!TryEncodeTime(hour, minute, second, msec, value))
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  return value;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  qint64 d = 0, ms = 0;
  // Out-of-range values throw. The day is taken after rounding, so 1.9999999999 decodes as 1
  // January 1900, not 31 December 1899.
  if (!SplitDateTime(value, d, ms)) InvalidDateTimeValue(value);
  const QDate date = BaseDate().addDays(d);
  year = date.year();
  month = date.month();
  day = date.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  qint64 d = 0, ms = 0;
  // Only the milliseconds are used; for a negative value they come from the fraction's magnitude,
  // so -1.25 decodes as 06:00:00.000.
  if (!SplitDateTime(value, d, ms)) InvalidDateTimeValue(value);
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

QDateTime DateTimeToQDateTime(TDateTime value) {
  qint64 d = 0, ms = 0;
  // Unlike the decoders, an out-of-range value gives a default-constructed, invalid QDateTime
  // instead of an exception.
  if (!SplitDateTime(value, d, ms)) return QDateTime();
  return QDateTime(BaseDate().addDays(d), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
  // The inverse of SplitDateTime: before BaseDate the time is subtracted, so 29 December 1899
  // 06:00 gives -1.25; from BaseDate on it is added.
  const double day = static_cast<double>(BaseDate().daysTo(value.date()));
  const double time = static_cast<double>(value.time().msecsSinceStartOfDay()) / MsPerDay;
  return day >= 0 ? day + time : day - time;
}

QString DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings); }

QString DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(QStringLiteral("c"), value, settings);
}

// Walks the format left to right, matching letters in any case; a run of one letter such as "dddd"
// selects the width or the name form. The "c", "ddddd", "dddddd", "t" and "tt" specifiers format
// again with a format from the settings.
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings) {
  qint64 dayNumber = 0, ms = 0;
  if (!SplitDateTime(value, dayNumber, ms)) InvalidDateTimeValue(value);
  const QDate date = BaseDate().addDays(dayNumber);
  const int hour = static_cast<int>(ms / 3600000), minute = static_cast<int>(ms / 60000 % 60),
            second = static_cast<int>(ms / 1000 % 60), msec = static_cast<int>(ms % 1000);
  // Zero-pads to two digits: 7 gives "07", 123 stays "123".
  const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };

  QString out;
  // Set by an hour specifier and cleared by the next m, so "mm" in "hh:mm" means minutes and in
  // "dd/mm" the month.
  bool afterHour = false;
  // Whether the format holds an AM/PM marker, which makes hours 12-based.
  const QString lower = format.toLower();
  const bool twelve = lower.contains(QStringLiteral("ampm")) || lower.contains(QStringLiteral("am/pm")) ||
                      lower.contains(QStringLiteral("a/p"));
  const qsizetype n = format.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = format[i];
    const char16_t lc = c.toLower().unicode();
    // The run counts equal letters ignoring case, 3 for "Mmm"; branches that use less of it shrink
    // it before i advances.
    qsizetype run = 1;
    while (i + run < n && format[i + run].toLower() == c.toLower()) ++run;
    // Quoted text is copied without its quotes; a quote with no partner takes the rest of the
    // format.
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const qsizetype end = format.indexOf(c, i + 1);
      out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
      i = end < 0 ? n : end + 1;
      continue;
    }
    // Tested before the switch, which would copy 'a' as a literal. "am/pm" and "a/p" copy the half
    // written in the format, keeping its case: "AM/PM" gives "PM" in the afternoon.
    if (lower.mid(i, 4) == QLatin1String("ampm")) {
      out += hour < 12 ? settings.TimeAMString : settings.TimePMString;
      i += 4;
      continue;
    }
    if (lower.mid(i, 5) == QLatin1String("am/pm")) {
      out += hour < 12 ? format.mid(i, 2) : format.mid(i + 3, 2);
      i += 5;
      continue;
    }
    if (lower.mid(i, 3) == QLatin1String("a/p")) {
      out += hour < 12 ? format.mid(i, 1) : format.mid(i + 2, 1);
      i += 3;
      continue;
    }
    switch (lc) {
      case 'c':
        out += FormatDateTime(settings.ShortDateFormat, value, settings);
        if (ms != 0) out += QLatin1Char(' ') + FormatDateTime(settings.LongTimeFormat, value, settings);
        i += 1;
        continue;
      // One to six letters: day number, two-digit day, short and long day name, short date format,
      // long date format; longer runs consume six. dayOfWeek runs 1 (Monday) to 7 (Sunday), so % 7
      // makes index 0 Sunday.
      case 'd':
        if (run >= 6)
          out += FormatDateTime(settings.LongDateFormat, value, settings), run = 6;
        else if (run == 5)
          out += FormatDateTime(settings.ShortDateFormat, value, settings);
        else if (run == 4)
          out += settings.LongDayNames[date.dayOfWeek() % 7];
        else if (run == 3)
          out += settings.ShortDayNames[date.dayOfWeek() % 7];
        else if (run == 2)
          out += two(date.day());
        else
          out += QString::number(date.day());
        break;
      case 'm':
        // Only one or two m's after an hour are minutes; "mmm" there is still a month name. Four
        // or more letters give the long name and consume four.
        if (afterHour && run <= 2) {
          out += run == 2 ? two(minute) : QString::number(minute);
        } else {
          if (run >= 4)
            out += settings.LongMonthNames[date.month() - 1], run = 4;
          else if (run == 3)
            out += settings.ShortMonthNames[date.month() - 1];
          else if (run == 2)
            out += two(date.month());
          else
            out += QString::number(date.month());
        }
        afterHour = false;
        // Advances here and skips the shared step at the end of the loop, as the hour case does.
        i += run;
        continue;
      case 'y':
        // One or two y's give the last two digits (2026 gives "26"); three or more give four
        // padded digits and consume the whole run.
        if (run <= 2)
          out += two(date.year() % 100);
        else
          out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        break;
      case 'h': {
        int h = hour;
        // In 12-hour mode 0 becomes 12 and 15 becomes 3. At most two letters are consumed, so
        // "hhh" prints two digits and then a one-digit hour.
        if (twelve) {
          h = hour % 12;
          if (h == 0) h = 12;
        }
        if (run >= 2) run = 2;
        out += run == 2 ? two(h) : QString::number(h);
        i += run;
        afterHour = true;
        continue;
      }
      case 'n':
        if (run >= 2) run = 2;
        out += run == 2 ? two(minute) : QString::number(minute);
        break;
      case 's':
        if (run >= 2) run = 2;
        out += run == 2 ? two(second) : QString::number(second);
        break;
      case 'z':
        // Only three or more z's pad (5 gives "005"); "z" and "zz" print the plain number.
        if (run >= 3) run = 3;
        out += run == 3 ? QStringLiteral("%1").arg(msec, 3, 10, QLatin1Char('0')) : QString::number(msec);
        break;
      case 't':
        if (run >= 2) run = 2;
        out += FormatDateTime(run == 2 ? settings.LongTimeFormat : settings.ShortTimeFormat, value, settings);
        break;
      // Each slash is its own separator; a null DateSeparator writes nothing.
      case '/':
        run = 1;
        if (!settings.DateSeparator.isNull()) out += settings.DateSeparator;
        break;
      case ':':
        run = 1;
        if (!settings.TimeSeparator.isNull()) out += settings.TimeSeparator;
        break;
      default:
        run = 1;
        out += c;
        break;
    }
    i += run;
  }
  return out;
}

namespace {

// Keeps a reference to the text, which must outlive it. Each reading method moves Pos only when it
// matches.
struct TScanner {
  const QString& Text;
  qsizetype Pos = 0;

  void SkipBlanks() {
    while (Pos < Text.size() && Text[Pos].isSpace()) ++Pos;
  }
  bool AtEnd() const { return Pos >= Text.size(); }
  bool Number(int& value, int& digits) {
    value = 0;
    digits = 0;
    while (Pos < Text.size() && Text[Pos].unicode() >= '0' && Text[Pos].unicode() <= '9') {
      // Only the first nine digits enter the value, keeping it inside an int; digits counts them
      // all so callers can reject long numbers: "0123456789" gives 12345678 with 10 digits.
      if (digits < 9) value = value * 10 + (Text[Pos].unicode() - '0');
      ++digits;
      ++Pos;
    }
    return digits > 0;
  }
  bool Char(QChar c) {
    // A null character never matches, so an unset separator makes its step fail.
    if (!c.isNull() && Pos < Text.size() && Text[Pos] == c) {
      ++Pos;
      return true;
    }
    return false;
  }
  bool Word(const QString& word) {
    // Case-insensitive prefix match; an empty word never matches, so an empty AM or PM setting
    // matches nothing.
    if (word.isEmpty() || Text.mid(Pos, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
    Pos += word.size();
    return true;
  }
};

// The order of day, month and year in a short date format: "DMY", "MDY", ...
QString DateOrder(const QString& format) {
  QString order;
  // Keeps the first D, M and Y met, in any case: "dd/mm/yyyy" gives "DMY", "yyyy-mm-dd" gives
  // "YMD".
  for (QChar c : format) {
    const QChar u = c.toUpper();
    if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y')) && !order.contains(u)) order += u;
  }
  // A format lacking one of them, such as "mm/yy", falls back to month, day, year.
  if (order.size() != 3) order = QStringLiteral("MDY");
  return order;
}

bool ScanDate(TScanner& s, const TFormatSettings& settings, TDateTime& date) {
  // With fewer than two numbers, or no number after a separator, Pos goes back so the caller can
  // read the text as a time: "10:30" stops after one number when the separator is '/'.
  const qsizetype start = s.Pos;
  int values[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
  int count = 0;
  if (!s.Number(values[0], digits[0])) return false;
  count = 1;
  // Some locales put a blank after the separator ("2026. 12. 11.").
  while (count < 3 && s.Char(settings.DateSeparator)) {
    // Blanks are skipped only when the separator is not itself a blank.
    if (settings.DateSeparator != QLatin1Char(' ')) s.SkipBlanks();
    if (!s.Number(values[count], digits[count])) {
      s.Pos = start;
      return false;
    }
    ++count;
  }
  if (count < 2) {
    s.Pos = start;
    return false;
  }
  // A separator may close the date ("1.2.2003.").
  if (count == 3) s.Char(settings.DateSeparator);
  QString order = DateOrder(settings.ShortDateFormat);
  int year = 0, month = 0, day = 0, yearDigits = 0;
  // Day and month alone take the current year: with "DMY", "3.4" is 3 April of this year.
  if (count == 2) {
    order.remove(QLatin1Char('Y'));
    year = Today().year();
    yearDigits = 4;
  }
  for (int k = 0; k < count; ++k) {
    switch (order[k].unicode()) {
      case 'D': day = values[k]; break;
      case 'M': month = values[k]; break;
      default:
        year = values[k];
        yearDigits = digits[k];
        break;
    }
  }
  // One- or two-digit years get a century. In 2026 with a window of 50 the base is 1976: 80
  // becomes 1980, and 30 becomes 1930, then 2030. With a window of 0, 30 becomes 2030 and 99
  // becomes 2099.
  if (yearDigits <= 2) {
    const int current = Today().year();
    const int window = settings.TwoDigitYearCenturyWindow;
    const int base = current - window;
    year += base / 100 * 100;
    if (window > 0 && year < base) year += 100;
  }
  return TryEncodeDate(year, month, day, date);
}

bool ScanTime(TScanner& s, const TFormatSettings& settings, TDateTime& time) {
  int hour = 0, minute = 0, second = 0, msec = 0, d = 0;
  // Each part takes at most two digits; an hour such as 25 still fails in TryEncodeTime.
  if (!s.Number(hour, d) || d > 2) return false;
  if (s.Char(settings.TimeSeparator)) {
    if (!s.Number(minute, d) || d > 2) return false;
    if (s.Char(settings.TimeSeparator)) {
      if (!s.Number(second, d) || d > 2) return false;
      if (s.Char(settings.DecimalSeparator)) {
        // Milliseconds scale by the digits written: ".5" gives 500, ".05" gives 50.
        if (!s.Number(msec, d) || d > 3) return false;
        for (; d < 3; ++d) msec *= 10;
      }
    }
  } else {
    // A bare number is a time only with an AM/PM marker ("5 PM").
    const qsizetype at = s.Pos;
    // Pos goes back after the look-ahead, so the marker is read again below.
    s.SkipBlanks();
    const bool marked = s.Word(settings.TimeAMString) || s.Word(settings.TimePMString) ||
                        s.Word(QStringLiteral("AM")) || s.Word(QStringLiteral("PM"));
    s.Pos = at;
    if (!marked) return false;
  }
  s.SkipBlanks();
  // 12 AM is 0, 12 PM stays 12, 5 PM is 17; an hour of 0 or above 12 with a marker fails.
  const auto marker = [&](bool pm) {
    if (hour > 12 || hour == 0) return false;
    if (pm && hour < 12) hour += 12;
    if (!pm && hour == 12) hour = 0;
    return true;
  };
  if (s.Word(settings.TimeAMString) || s.Word(QStringLiteral("AM"))) {
    if (!marker(false)) return false;
  } else if (s.Word(settings.TimePMString) || s.Word(QStringLiteral("PM"))) {
    if (!marker(true)) return false;
  }
  return TryEncodeTime(hour, minute, second, msec, time);
}

}  // namespace

// An optional date, then an optional time, with blanks around them; leftover text, or neither
// part, fails. "5 PM" alone gives 17/24, about 0.708333, on day 0.
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings) {
  TScanner s{text};
  s.SkipBlanks();
  TDateTime date = 0, time = 0;
  const bool hasDate = ScanDate(s, settings, date);
  s.SkipBlanks();
  bool hasTime = false;
  if (!s.AtEnd()) {
    if (!ScanTime(s, settings, time)) return false;
    hasTime = true;
    s.SkipBlanks();
  }
  if (!s.AtEnd() || (!hasDate && !hasTime)) return false;
  // Subtracting the time from a negative date keeps the fraction's magnitude as the time, as
  // SplitDateTime reads it: -1 and 06:00 give -1.25.
  value = date >= 0 ? date + time : date - time;
  return true;
}

TDateTime StrToDateTime(const QString& text) { return StrToDateTime(text, FormatSettings); }

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value, settings))
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
  return value;
}
