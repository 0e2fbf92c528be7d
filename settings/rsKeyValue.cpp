// A key's value and its conversions: what each kind of stored value reads as
// when asked for as another kind, and how each kind is written.
#include "settings/rsStorage.h"

#include "settings/rsCodePage.h"

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Rounds to the nearest integer, halves to even; none when the value lies
// outside [low, high] or is no number.
bool RoundHalfEven(double value, double low, double high, qint64& result) {
  // Any infinity or NaN fails here, before rounding. Rounding comes before the range check, so
  // 2147483647.4 rounds to 2147483647 and still fits an int. Halves go to the even neighbour: 2.5
  // gives 2 and 3.5 gives 4.
  if (!std::isfinite(value)) return false;
  const double r = std::nearbyint(value);  // the default rounding mode: halves to even
  if (r < low || r > high) return false;
  result = static_cast<qint64>(r);
  return true;
}

// A currency amount (times 10000) rounded to whole units, halves to even.
qint64 RoundCurrency(qint64 raw) {
  // Division truncates toward zero, so the remainder takes the sign of raw. 25000 (2.5) gives q 2
  // and r 5000; q is even, so the result is 2. 35000 gives 4, -25000 gives -2, and -35000 gives q
  // -3 and then -4.
  qint64 q = raw / 10000;
  const qint64 r = raw % 10000;
  const qint64 m = r < 0 ? -r : r;
  if (m > 5000 || (m == 5000 && (q % 2 != 0))) q += raw < 0 ? -1 : 1;
  return q;
}

// The message carries the value as text, and [[noreturn]] lets the caller end without a return
// value.
[[noreturn]] void OutOfIntegerRange(double value) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(FloatToStr(value)));
}

// Writes two upper-case hex digits per byte with commas between them: bytes 0x0A, 0xFF give
// "0A,FF". An empty array gives an empty string.
QString HexPairs(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size() * 3);
  static const char digits[] = "0123456789ABCDEF";
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += QLatin1Char(',');
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += QLatin1Char(digits[b >> 4]);
    out += QLatin1Char(digits[b & 15]);
  }
  return out;
}

// Needs at least sizeof(T) bytes; the callers check for exactly 4 or 8. Bytes 01 00 00 00 read as
// 1.
template <class T>
T FromLittleEndian(const QByteArray& bytes) {
  unsigned char raw[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<unsigned char>(bytes[static_cast<qsizetype>(i)]);
  // Assemble the integer from its little-endian bytes whatever the host order.
  quint64 v = 0;
  // The highest index goes in first and is shifted up, so raw[0] ends in the lowest byte.
  for (size_t i = sizeof(T); i-- > 0;) v = (v << 8) | raw[i];
  T result;
  // The 4-byte case narrows to quint32 before copying; copying the first four bytes of the quint64
  // would take the wrong half on a big-endian host.
  if constexpr (sizeof(T) == 4) {
    const auto v32 = static_cast<quint32>(v);
    std::memcpy(&result, &v32, sizeof(T));
  } else {
    std::memcpy(&result, &v, sizeof(T));
  }
  return result;
}

}  // namespace

// --- TrsValue --------------------------------------------------------------------

bool TrsValue::operator==(const TrsValue& other) const {
  // Kinds must match, so integer 1 and Int64 1 differ. NaN counts as equal to NaN so that a stored
  // NaN equals itself. The default branch compares Integer for the integer, currency, boolean and
  // Int64 kinds.
  if (Kind != other.Kind) return false;
  switch (Kind) {
    case vkEmpty: return true;
    case vkText: return Text == other.Text;
    case vkBinary: return Binary == other.Binary;
    case vkFloat:
    case vkDateTime: return Float == other.Float || (std::isnan(Float) && std::isnan(other.Float));
    case vkPoint: return Point == other.Point;
    default: return Integer == other.Integer;
  }
}

// --- TrsKeyWrapper --------------------------------------------------------------------

TrsValueKind TrsKeyWrapper::Kind() const { return FKey ? FKey->Value.Kind : vkEmpty; }

// The static empty value lets the method hand back a reference even when no key is set.
const TrsValue& TrsKeyWrapper::Value() const {
  static const TrsValue empty;
  return FKey ? FKey->Value : empty;
}

// Gives the storage's section path and the key name, each after a backslash. The section part is
// empty when there is no storage.
QString TrsKeyWrapper::Path() const {
  if (!FKey) return QString();
  const QString section = FStorage ? FStorage->SectionPath(FKey->SectionId) : QString();
  return QLatin1Char('\\') + section + QLatin1Char('\\') + FKey->Name;
}

// Always throws, so the As… methods that end with a call to it never reach the end of the
// function.
void TrsKeyWrapper::Refuse(const char* kindName) const {
  throw TrsException(QStringLiteral("TrsStorage get key value error: Can't read value of key \"%1\" as %2 type.")
                         .arg(Path(), QLatin1String(kindName)));
}

// Binary must be exactly 4 bytes. Float and date values round half to even and must land in int
// range: 2.5 gives 2, while 3e9 raises EConvertError. Currency 25000 gives 2. A point is refused.
int TrsKeyWrapper::AsInteger() const {
  const TrsValue& v = Value();
  switch (v.Kind) {
    case vkEmpty: return 0;
    case vkText: return StrToInt(v.Text);
    case vkBinary:
      if (v.Binary.size() != 4) Refuse("integer");
      return FromLittleEndian<qint32>(v.Binary);
    case vkInteger: return static_cast<int>(v.Integer);
    case vkFloat:
    case vkDateTime: {
      qint64 r = 0;
      if (!RoundHalfEven(v.Float, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), r))
        OutOfIntegerRange(v.Float);
      return static_cast<int>(r);
    }
    case vkCurrency: {
      const qint64 r = RoundCurrency(v.Integer);
      if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        OutOfIntegerRange(static_cast<double>(r));
      return static_cast<int>(r);
    }
    case vkBoolean: return v.Integer != 0 ? 1 : 0;
    // Keeps only the low 32 bits: 4294967297 (2^32+1) gives 1.
    case vkInt64: return static_cast<int>(static_cast<quint32>(static_cast<quint64>(v.Integer)));
    case vkPoint: break;
  }
  Refuse("integer");
}

// Binary must be 8 bytes. Date, boolean and point values are refused; currency is rounded like
// AsInteger, but without a 32-bit limit.
qint64 TrsKeyWrapper::AsInt64() const {
  const TrsValue& v = Value();
  switch (v.Kind) {
    case vkEmpty: return 0;
    case vkText: return StrToInt64(v.Text);
    case vkBinary:
      if (v.Binary.size() != 8) break;
      return FromLittleEndian<qint64>(v.Binary);
    case vkInteger:
    case vkInt64: return v.Integer;
    case vkFloat: {
      qint64 r = 0;
      // 2^63 is the first double beyond the range.
      if (!RoundHalfEven(v.Float, -9223372036854775808.0, 9223372036854774784.0, r)) OutOfIntegerRange(v.Float);
      return r;
    }
    case vkCurrency: return RoundCurrency(v.Integer);
    case vkDateTime:
    case vkBoolean:
    case vkPoint: break;
  }
  Refuse("Int64");
}

// Currency is stored scaled by 10000, so 12345 reads as 1.2345. Date, boolean and point values are
// refused.
double TrsKeyWrapper::AsFloat() const {
  const TrsValue& v = Value();
  switch (v.Kind) {
    case vkEmpty: return 0;
    case vkText: return StrToFloat(v.Text);
    case vkBinary:
      if (v.Binary.size() != 8) break;
      return FromLittleEndian<double>(v.Binary);
    case vkInteger:
    case vkInt64: return static_cast<double>(v.Integer);
    case vkFloat: return v.Float;
    case vkCurrency: return static_cast<double>(v.Integer) / 10000.0;
    case vkDateTime:
    case vkBoolean:
    case vkPoint: break;
  }
  Refuse("float");
}

// Never refuses a kind: a point reads as "(3,4)", a boolean as "True" or "False" and binary as hex
// pairs.
QString TrsKeyWrapper::AsString() const {
  const TrsValue& v = Value();
  switch (v.Kind) {
    case vkEmpty: return QString();
    case vkText: return v.Text;
    case vkBinary: return HexPairs(v.Binary);
    case vkInteger:
    case vkInt64: return QString::number(v.Integer);
    case vkFloat: return FloatToStr(v.Float);
    case vkCurrency: return CurrToStr(TCurrency{v.Integer});
    case vkDateTime: return DateTimeToStr(v.Float);
    case vkBoolean: return v.Integer != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case vkPoint: return QStringLiteral("(%1,%2)").arg(v.Point.x()).arg(v.Point.y());
  }
  return QString();
}

// Empty and point values give an invalid QVariant.
QVariant TrsKeyWrapper::AsVariant() const {
  const TrsValue& v = Value();
  switch (v.Kind) {
    case vkText: return v.Text;
    case vkBinary: return v.Binary;
    case vkInteger: return static_cast<int>(v.Integer);
    case vkFloat: return v.Float;
    case vkCurrency: return QVariant::fromValue(TCurrency{v.Integer});
    case vkDateTime: return DateTimeToQDateTime(v.Float);
    case vkBoolean: return v.Integer != 0;
    case vkInt64: return QVariant::fromValue<qint64>(v.Integer);
    case vkEmpty:
    case vkPoint: break;
  }
  return QVariant();
}

void TrsKeyWrapper::Clear() {
  if (FKey) FKey->Value.Clear();
}

// Each setter below does nothing without a key, and clears the value first so that fields of the
// earlier kind do not linger.
void TrsKeyWrapper::SetString(const QString& value) {
  if (!FKey) return;
  FKey->Value.Clear();
  FKey->Value.Kind = vkText;
  FKey->Value.Text = value;
}

void TrsKeyWrapper::SetBinary(const QByteArray& value) {
  if (!FKey) return;
  FKey->Value.Clear();
  FKey->Value.Kind = vkBinary;
  FKey->Value.Binary = value;
}

void TrsKeyWrapper::SetInteger(int value) {
  if (!FKey) return;
  FKey->Value.Clear();
  FKey->Value.Kind = vkInteger;
  FKey->Value.Integer = value;
}

void TrsKeyWrapper::SetFloat(double value) {
  if (!FKey) return;
  FKey->Value.Clear();
  FKey->Value.Kind = vkFloat;
  FKey->Value.Float = value;
}

void TrsKeyWrapper::SetCurrency(TCurrency value) {
  if (!FKey) return;
  FKey->Value.Clear();
  FKey->Value.Kind = vkCurrency;
  FKey->Value.Integer = value.Value;
}

void TrsKeyWrapper::SetDateTime(TDateTime value) {
  if (!FKey) return;
  FKey->Value.Clear();
  FKey->Value.Kind = vkDateTime;
  FKey->Value.Float = value;
}

void TrsKeyWrapper::SetBoolean(bool value) {
  if (!FKey) return;
  FKey->Value.Clear();
  FKey->Value.Kind = vkBoolean;
  FKey->Value.Integer = value ? 1 : 0;
}

void TrsKeyWrapper::SetPoint(const QPoint& value) {
  if (!FKey) return;
  FKey->Value.Clear();
  FKey->Value.Kind = vkPoint;
  FKey->Value.Point = value;
}

void TrsKeyWrapper::SetInt64(qint64 value) {
  if (!FKey) return;
  FKey->Value.Clear();
  FKey->Value.Kind = vkInt64;
  FKey->Value.Integer = value;
}

// An invalid variant empties the key.
void TrsKeyWrapper::SetVariant(const QVariant& value) {
  if (!FKey) return;
  if (!value.isValid()) {
    Clear();
    return;
  }
  const int type = value.metaType().id();
  // TCurrency's type id is only known at run time, so it cannot be a case label and is tested
  // first.
  if (type == qMetaTypeId<TCurrency>()) {
    SetCurrency(value.value<TCurrency>());
    return;
  }
  switch (type) {
    case QMetaType::QString: SetString(value.toString()); break;
    case QMetaType::QByteArray: SetBinary(value.toByteArray()); break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar: SetInteger(value.toInt()); break;
    // Values above INT_MAX switch to Int64: 3000000000 is stored as vkInt64, while 5 stays
    // vkInteger.
    case QMetaType::UInt: {
      const uint u = value.toUInt();
      if (u > static_cast<uint>(std::numeric_limits<int>::max()))
        SetInt64(u);
      else
        SetInteger(static_cast<int>(u));
      break;
    }
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: SetInt64(value.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: SetFloat(value.toDouble()); break;
    case QMetaType::Bool: SetBoolean(value.toBool()); break;
    case QMetaType::QDateTime: SetDateTime(QDateTimeToDateTime(value.toDateTime())); break;
    // A date is stored as the start of that day.
    case QMetaType::QDate: SetDateTime(QDateTimeToDateTime(value.toDate().startOfDay())); break;
    case QMetaType::QPoint: SetPoint(value.toPoint()); break;
    // Any other type is kept as its text.
    default: SetString(value.toString()); break;
  }
}

// Copies only the value; the key's name stays. Assigning a key to itself is skipped.
void TrsKeyWrapper::AssignValue(const TrsKeyItem& source) {
  if (FKey && FKey != &source) FKey->Value = source.Value;
}
