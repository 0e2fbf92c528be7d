/*
 * Builds the process-wide format settings from a Qt locale, and converts between text and
 * integers, floats and fixed-point currency amounts under those settings. GetLocaleFormatSettings
 * works out separators, currency placement codes, date and time patterns, and month and day names.
 * The global FormatSettings is filled from the system locale during static initialisation. Integer
 * text goes through ParseInteger with the target range and bit width. Float and currency text
 * share ParseDecimal, which reduces the text to a sign, significant digits and a decimal point
 * position. The Str-to-number functions throw EConvertError where their Try counterparts return
 * false, and the overloads without settings read FormatSettings.
 */
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// --- Locale --------------------------------------------------------------------

QChar FirstSeparator(const QString& format, QChar fallback) {
  // Returns the first character outside single quotes that is neither a letter nor a space, or the
  // fallback if there is none; for "dd.MM.yyyy" that is '.'.
  bool quoted = false;
  for (QChar c : format) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    // Skips the quote mark itself as well as everything it encloses.
    if (quoted || c == QLatin1Char('\'')) continue;
    if (!c.isLetter() && !c.isSpace()) return c;
  }
  return fallback;
}

// Qt's date letters to ours; the date separator becomes "/".
QString ConvertDateFormat(const QString& qt, QChar separator) {
  // Quote marks become double quotes and quoted text is copied unchanged. Outside quotes only M is
  // lowered and the separator replaced; d and y pass through as they are.
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < qt.size(); ++i) {
    const QChar c = qt[i];
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      out += QLatin1Char('"');
      continue;
    }
    if (quoted)
      out += c;
    else if (c == QLatin1Char('M'))
      out += QLatin1Char('m');
    else if (c == separator)
      out += QLatin1Char('/');
    else
      out += c;
  }
  return out;
}

// Qt's time letters to ours: H/h hours, m minutes as n, AP as ampm; the time
// separator becomes ":"; time zones are dropped.
QString ConvertTimeFormat(const QString& qt, QChar separator) {
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < qt.size(); ++i) {
    const QChar c = qt[i];
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      out += QLatin1Char('"');
      continue;
    }
    if (quoted) {
      out += c;
      continue;
    }
    switch (c.unicode()) {
      case 'H':
      // Both the 24-hour and the 12-hour letter map to h.
      case 'h': out += QLatin1Char('h'); break;
      // Minutes become n because m stands for month in these formats.
      case 'm': out += QLatin1Char('n'); break;
      case 's': out += QLatin1Char('s'); break;
      case 'z': out += QLatin1Char('z'); break;
      case 'A':
      case 'a':
        out += QStringLiteral("ampm");
        // "AP" or "ap" becomes a single "ampm"; the P is consumed so it is not copied as a literal
        // letter.
        if (i + 1 < qt.size() && (qt[i + 1] == QLatin1Char('P') || qt[i + 1] == QLatin1Char('p'))) ++i;
        break;
      case 't': break;
      default: out += c == separator ? QLatin1Char(':') : c;
    }
  }
  // Trimming removes the blank left behind by a dropped zone letter, so "h:mm t" yields "h:nn".
  return out.trimmed();
}

}  // namespace

TFormatSettings GetLocaleFormatSettings(const QLocale& locale) {
  TFormatSettings s;
  const QString decimal = locale.decimalPoint();
  // Only the first character of the locale's decimal point is kept; an empty one leaves the
  // default '.'.
  if (!decimal.isEmpty()) s.DecimalSeparator = decimal[0];
  const QString group = locale.groupSeparator();
  // An empty group separator becomes a null QChar, which FormatCurr reads as no grouping.
  s.ThousandSeparator = group.isEmpty() ? QChar() : group[0];
  s.CurrencyString = locale.currencySymbol();
  // Uses ';' with a decimal comma so that numbers in a list stay unambiguous.
  s.ListSeparator = s.DecimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');

  if (!s.CurrencyString.isEmpty()) {
    // Formats 1.0 to find where the symbol goes and whether whitespace separates it from the
    // number. For a text like "1,00 €", before is false and blank is true, which gives
    // CurrencyFormat 3 and NegCurrFormat 8.
    const QString one = locale.toCurrencyString(1.0);
    const bool before = one.startsWith(s.CurrencyString);
    const bool blank = before ? one.mid(s.CurrencyString.size(), 1).trimmed().isEmpty()
                              : one.left(one.size() - s.CurrencyString.size()).endsWith(QLatin1Char(' ')) ||
                                    one.left(one.size() - s.CurrencyString.size()).endsWith(QChar(0xA0));
    s.CurrencyFormat = before ? (blank ? 2 : 0) : (blank ? 3 : 1);
    // Every chosen negative code puts the minus sign first, matching the positive layout: 1 "-$1",
    // 9 "-$ 1", 8 "-1 $", 5 "-1$".
    s.NegCurrFormat = before ? (blank ? 9 : 1) : (blank ? 8 : 5);
  }
  s.CurrencyDecimals = 2;

  // Dates: numeric, with a four-digit year, so that what is written reads
  // back the same in any century.
  const QString qtDate = locale.dateFormat(QLocale::ShortFormat);
  // The separator is taken from Qt's pattern before conversion, so ConvertDateFormat can rewrite
  // it as "/".
  s.DateSeparator = FirstSeparator(qtDate, QLatin1Char('/'));
  QString shortDate = ConvertDateFormat(qtDate, s.DateSeparator);
  // A pattern with a month name, or lacking a day or a year, is replaced by a year-first numeric
  // one written with dashes.
  if (shortDate.contains(QStringLiteral("mmm")) || !shortDate.contains(QLatin1Char('d')) ||
      !shortDate.contains(QLatin1Char('y'))) {
    s.DateSeparator = QLatin1Char('-');
    shortDate = QStringLiteral("yyyy/mm/dd");
  } else if (!shortDate.contains(QStringLiteral("yyyy"))) {
    // Replaces every "yy", so "dd/mm/yy" becomes "dd/mm/yyyy".
    shortDate.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  }
  s.ShortDateFormat = shortDate;
  // A null separator leaves the long pattern's separators as written.
  s.LongDateFormat = ConvertDateFormat(locale.dateFormat(QLocale::LongFormat), QChar());

  const QString qtTime = locale.timeFormat(QLocale::ShortFormat);
  s.TimeSeparator = FirstSeparator(qtTime, QLatin1Char(':'));
  s.ShortTimeFormat = ConvertTimeFormat(qtTime, s.TimeSeparator);
  QString longTime = s.ShortTimeFormat;
  // A short format without seconds gets ":ss" after its last minute letter, so "h:nn ampm" becomes
  // "h:nn:ss ampm".
  if (!longTime.contains(QLatin1Char('s'))) {
    const qsizetype minutes = longTime.lastIndexOf(QLatin1Char('n'));
    if (minutes >= 0) longTime.insert(minutes + 1, QStringLiteral(":ss"));
  }
  s.LongTimeFormat = longTime;
  s.TimeAMString = locale.amText();
  s.TimePMString = locale.pmText();

  // Qt numbers months 1 to 12; the arrays are indexed from 0.
  for (int m = 0; m < 12; ++m) {
    s.ShortMonthNames[m] = locale.monthName(m + 1, QLocale::ShortFormat);
    s.LongMonthNames[m] = locale.monthName(m + 1, QLocale::LongFormat);
  }
  for (int d = 0; d < 7; ++d) {
    const int qtDay = d == 0 ? 7 : d;  // ours start with Sunday, Qt's with Monday
    s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
    s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
  }
  return s;
}

// Set during static initialisation. Changes made later reach every overload without settings and
// every defaulted settings argument.
TFormatSettings FormatSettings = GetLocaleFormatSettings(QLocale::system());

// --- Integers --------------------------------------------------------------------

namespace {

[[noreturn]] void InvalidInteger(const QString& text) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// Parses an integer into the range [-(limitNeg), limitPos]; hexadecimal text
// may use the full width of `bits` and wraps to the signed value.
bool ParseInteger(const QString& text, qint64 low, qint64 high, int bits, qint64& result) {
  // Only spaces and tabs before the sign are skipped; any trailing character makes the text fail.
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  bool hex = false;
  if (i < n && text[i] == QLatin1Char('$')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
             (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with no digits after it, such as "-", "$" or "0x", fails.
  if (i >= n) return false;
  quint64 value = 0;
  if (hex) {
    // The largest unsigned value of the width, 0xFFFFFFFF for 32 bits.
    const quint64 max = bits == 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
    for (; i < n; ++i) {
      const char16_t c = text[i].unicode();
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      // Rejects a digit that would push the value past max; for 32 bits a ninth nonzero hex digit
      // fails.
      if (value > (max >> 4)) return false;
      value = value * 16 + static_cast<quint64>(digit);
    }
    qint64 signedValue;
    if (bits == 64)
      signedValue = static_cast<qint64>(value);
    else if (value > static_cast<quint64>(high))
      signedValue = static_cast<qint64>(value) - (qint64(1) << bits);
    else
      signedValue = static_cast<qint64>(value);
    // The sign applies after wrapping, so "-$FFFFFFFF" yields 1.
    result = negative ? -signedValue : signedValue;
    if (negative && bits == 64 && signedValue == std::numeric_limits<qint64>::min()) result = signedValue;
    return true;
  }
  // The magnitude a negative number may reach is computed as -(low+1)+1 so that negating low
  // cannot overflow; for int it is 2147483648.
  const quint64 limit = negative ? static_cast<quint64>(-(low + 1)) + 1 : static_cast<quint64>(high);
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c < '0' || c > '9') return false;
    const quint64 digit = c - '0';
    // This is value*10+digit <= limit, rearranged to avoid overflow. With limit 2147483647 and
    // value 214748364, digit 7 passes and digit 8 fails.
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (negative)
    result = value == 0 ? 0 : static_cast<qint64>(-(value - 1)) - 1;
  else
    result = static_cast<qint64>(value);
  return true;
}

}  // namespace

bool TryStrToInt(const QString& text, int& value) {
  qint64 v = 0;
  if (!ParseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 32, v)) return false;
  // The range check in ParseInteger keeps v inside int, so the cast keeps the value. On failure
  // value is left untouched.
  value = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(const QString& text, qint64& value) {
  return ParseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 64, value);
}

int StrToInt(const QString& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) InvalidInteger(text);
  return value;
}

qint64 StrToInt64(const QString& text) {
  qint64 value = 0;
  if (!TryStrToInt64(text, value)) InvalidInteger(text);
  return value;
}

int StrToIntDef(const QString& text, int def) {
  int value = 0;
  // Empty or malformed text, and values outside int, yield def.
  return TryStrToInt(text, value) ? value : def;
}

// --- Floats --------------------------------------------------------------------

namespace {

// The decimal digits of a number as text: sign, digits without the point, and
// the position of the point (number of integer digits, may be negative or
// beyond the digits).
struct TDecimal {
  bool Negative = false;
  // Significant digits only, with no leading or trailing zero; empty when the value is zero.
  QByteArray Digits;
  // The value is 0.Digits × 10^Point. "12.5" gives Digits "125" and Point 2; "0.05" gives "5" and
  // -1.
  qint64 Point = 0;
  int Special = 0;  // 1 NAN, 2 INF
};

bool ParseDecimal(const QString& text, QChar separator, TDecimal& out) {
  // Whitespace around the text is removed here, so blanks are allowed on both sides.
  const QString t = text.trimmed();
  qsizetype i = 0;
  const qsizetype n = t.size();
  if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
    out.Negative = t[i] == QLatin1Char('-');
    ++i;
  }
  const QString rest = t.mid(i);
  // NAN is accepted only without a sign; INF may carry one.
  if (rest.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0 && i == 0) {
    out.Special = 1;
    return true;
  }
  if (rest.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0) {
    out.Special = 2;
    return true;
  }
  bool anyDigit = false, seenPoint = false;
  qint64 intDigits = 0;
  for (; i < n; ++i) {
    const char16_t c = t[i].unicode();
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      // Leading zeros carry no value.
      if (out.Digits.isEmpty() && c == '0') {
        // Zeros between the point and the first nonzero digit lower Point, one per zero. Before
        // the point they are simply skipped.
        if (seenPoint) --out.Point;
        continue;
      }
      out.Digits.append(static_cast<char>(c));
      if (!seenPoint) ++intDigits;
    } else if (t[i] == separator && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  // Text with no digit at all, such as "." or "E5", fails.
  if (!anyDigit) return false;
  out.Point += intDigits;
  if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
    ++i;
    bool negExp = false;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
      negExp = t[i] == QLatin1Char('-');
      ++i;
    }
    if (i >= n) return false;
    qint64 exponent = 0;
    for (; i < n; ++i) {
      const char16_t c = t[i].unicode();
      if (c < '0' || c > '9') return false;
      // The exponent stops growing near 1e8 instead of overflowing; anything that large is already
      // far beyond the ±400 cut-off applied later.
      if (exponent < 100000000) exponent = exponent * 10 + (c - '0');
    }
    out.Point += negExp ? -exponent : exponent;
  }
  // Leftover characters, such as in "12abc" or "1.2.3", fail.
  if (i != n) return false;
  // Trailing zeros carry no value either.
  while (!out.Digits.isEmpty() && out.Digits.endsWith('0')) out.Digits.chop(1);
  return true;
}

[[noreturn]] void InvalidFloat(const QString& text) {
  throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

}  // namespace

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings); }

QString FloatToStr(double value, const TFormatSettings& settings) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (value == 0) return QStringLiteral("0");
  // "d.dddddddddddddde+XX": 15 significant digits, already rounded.
  const QString e = QString::number(std::fabs(value), 'e', 14);
  const qsizetype ePos = e.indexOf(QLatin1Char('e'));
  // Joins the leading digit with the ones after the point, skipping the '.' at index 1.
  QString digits = e.left(1) + e.mid(2, ePos - 2);
  const int exponent = e.mid(ePos + 1).toInt();
  while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);
  QString out = value < 0 ? QStringLiteral("-") : QString();
  // Scientific form for 1e15 and above or below 1e-5; 0.00001 still prints as "0.00001".
  if (exponent >= 15 || exponent < -5) {
    out += digits.left(1);
    if (digits.size() > 1) out += settings.DecimalSeparator + digits.mid(1);
    out += QLatin1Char('E');
    if (exponent < 0) out += QLatin1Char('-');
    out += QString::number(std::abs(exponent));
  } else if (exponent >= 0) {
    const qsizetype intCount = exponent + 1;
    if (digits.size() <= intCount) {
      // Too few digits are padded with zeros: 1.2e5 has digits "12" and six integer places, giving
      // "120000".
      out += digits + QString(intCount - digits.size(), QLatin1Char('0'));
    } else {
      out += digits.left(intCount) + settings.DecimalSeparator + digits.mid(intCount);
    }
  } else {
    // For 0.0025 the exponent is -3: "0", the separator, two zeros, then "25".
    out += QLatin1Char('0') + QString(settings.DecimalSeparator) + QString(-exponent - 1, QLatin1Char('0')) + digits;
  }
  return out;
}

bool TryStrToFloat(const QString& text, double& value) { return TryStrToFloat(text, value, FormatSettings); }

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings) {
  TDecimal d;
  if (!ParseDecimal(text, settings.DecimalSeparator, d)) return false;
  if (d.Special == 1) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (d.Special == 2) {
    value = d.Negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  // All-zero text keeps its sign, so "-0" gives -0.0.
  if (d.Digits.isEmpty()) {
    value = d.Negative ? -0.0 : 0.0;
    return true;
  }
  // Out of the double's range: no value, as for any other malformed text.
  if (d.Point > 400) return false;
  if (d.Point < -400) {
    value = d.Negative ? -0.0 : 0.0;
    return true;
  }
  // Rebuilds the number as C-locale text, so the settings' separator no longer matters: "-12,5"
  // with ',' becomes "-0.125e2".
  const QByteArray c = QByteArray(d.Negative ? "-0." : "0.") + d.Digits + 'e' + QByteArray::number(d.Point);
  // The text is well formed by now; a conversion that is not "ok" only
  // overflowed (no value) or underflowed (a tiny or zero value).
  bool ok = false;
  value = QLocale::c().toDouble(QString::fromLatin1(c), &ok);
  return std::isfinite(value);
}

double StrToFloat(const QString& text) { return StrToFloat(text, FormatSettings); }

double StrToFloat(const QString& text, const TFormatSettings& settings) {
  double value = 0;
  if (!TryStrToFloat(text, value, settings)) InvalidFloat(text);
  return value;
}

// --- Currency --------------------------------------------------------------------

QString CurrToStr(TCurrency value) { return CurrToStr(value, FormatSettings); }

QString CurrToStr(TCurrency value, const TFormatSettings& settings) {
  const bool negative = value.Value < 0;
  // Negating through unsigned arithmetic handles the most negative raw value without overflow.
  const quint64 magnitude =
      negative ? quint64(0) - static_cast<quint64>(value.Value) : static_cast<quint64>(value.Value);
  QString out = negative ? QStringLiteral("-") : QString();
  out += QString::number(magnitude / 10000);
  // The fraction is padded to four digits and trailing zeros are cut: raw 12345000 gives "1234.5",
  // and raw -1 gives "-0.0001".
  QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
  while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  if (!fraction.isEmpty()) out += settings.DecimalSeparator + fraction;
  return out;
}

bool TryStrToCurr(const QString& text, TCurrency& value, const TFormatSettings& settings) {
  TDecimal d;
  // NAN and INF are no amounts.
  if (!ParseDecimal(text, settings.DecimalSeparator, d) || d.Special) return false;
  if (d.Digits.isEmpty()) {
    value = TCurrency{0};
    return true;
  }
  // The amount in units of 1/10000: digits up to four places after the point,
  // the next one rounding half away from zero.
  if (d.Point > 19) return false;
  // For "12.345678" (Digits "12345678", Point 2), wanted is 6, so raw is 123456. The next digit,
  // 7, rounds it to 123457, meaning 12.3457.
  const qint64 wanted = d.Point + 4;  // how many digits make up the raw value
  // Values below 0.00001 are under half the smallest unit and so round to zero.
  if (wanted < 0) {
    value = TCurrency{0};
    return true;
  }
  quint64 raw = 0;
  for (qint64 k = 0; k < wanted; ++k) {
    // Missing digits count as zeros: "12" needs six digits and gives 120000.
    const int digit = k < d.Digits.size() ? d.Digits[k] - '0' : 0;
    if (raw > (std::numeric_limits<quint64>::max() - static_cast<quint64>(digit)) / 10) return false;
    raw = raw * 10 + static_cast<quint64>(digit);
  }
  if (wanted < d.Digits.size() && d.Digits[wanted] >= '5') ++raw;
  // A negative amount may reach 2^63, which the unsigned negation below turns into the minimum raw
  // value.
  const quint64 limit = d.Negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
  if (raw > limit) return false;
  value = TCurrency{d.Negative ? static_cast<qint64>(quint64(0) - raw) : static_cast<qint64>(raw)};
  return true;
}

TCurrency StrToCurr(const QString& text) { return StrToCurr(text, FormatSettings); }

TCurrency StrToCurr(const QString& text, const TFormatSettings& settings) {
  TCurrency value;
  if (!TryStrToCurr(text, value, settings)) InvalidFloat(text);
  return value;
}

QString FormatCurr(TCurrency value, const TFormatSettings& settings) {
  // Raw amounts carry four fraction digits, so at most four can be shown.
  const int decimals = std::clamp(settings.CurrencyDecimals, 0, 4);
  const bool negative = value.Value < 0;
  quint64 magnitude = negative ? quint64(0) - static_cast<quint64>(value.Value) : static_cast<quint64>(value.Value);
  quint64 scale = 1;
  for (int k = decimals; k < 4; ++k) scale *= 10;
  // With 2 decimals, scale is 100, and raw 12345 (1.2345) becomes (12345+50)/100 = 123, shown as
  // "1.23".
  magnitude = (magnitude + scale / 2) / scale;  // halves away from zero
  quint64 unit = 1;
  for (int k = 0; k < decimals; ++k) unit *= 10;
  QString whole = QString::number(magnitude / unit);
  if (!settings.ThousandSeparator.isNull())
    for (qsizetype k = whole.size() - 3; k > 0; k -= 3) whole.insert(k, settings.ThousandSeparator);
  QString number = whole;
  if (decimals > 0)
    number += settings.DecimalSeparator + QStringLiteral("%1").arg(magnitude % unit, decimals, 10, QLatin1Char('0'));
  const QString& c = settings.CurrencyString;
  if (!negative) {
    // Codes outside 1 to 3 put the symbol directly before the number.
    switch (settings.CurrencyFormat) {
      case 1: return number + c;
      case 2: return c + QLatin1Char(' ') + number;
      case 3: return number + QLatin1Char(' ') + c;
      default: return c + number;
    }
  }
  // Code 1 and any code the switch does not list use the default "-$1" layout.
  switch (settings.NegCurrFormat) {
    case 0: return QLatin1Char('(') + c + number + QLatin1Char(')');
    case 2: return c + QLatin1Char('-') + number;
    case 3: return c + number + QLatin1Char('-');
    case 4: return QLatin1Char('(') + number + c + QLatin1Char(')');
    case 5: return QLatin1Char('-') + number + c;
    case 6: return number + QLatin1Char('-') + c;
    case 7: return number + c + QLatin1Char('-');
    case 8: return QLatin1Char('-') + number + QLatin1Char(' ') + c;
    case 9: return QLatin1Char('-') + c + QLatin1Char(' ') + number;
    case 10: return number + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11: return c + QLatin1Char(' ') + number + QLatin1Char('-');
    case 12: return c + QStringLiteral(" -") + number;
    case 13: return number + QStringLiteral("- ") + c;
    case 14: return QStringLiteral("(") + c + QLatin1Char(' ') + number + QLatin1Char(')');
    case 15: return QLatin1Char('(') + number + QLatin1Char(' ') + c + QLatin1Char(')');
    default: return QLatin1Char('-') + c + number;
  }
}
