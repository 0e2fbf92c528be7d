/*
 * Turns a round's changes into a file's plain bytes and back: a 4-byte magic, then a SHA-256 of
 * the compressed bytes, then qCompress of JSON lines (a header, then one line per category or
 * entry). EncodeChangeSet writes only the fields that have a clock. DecodeChangeSet checks the
 * magic, the hash and qCompress's declared size before it unpacks, then parses one line at a time.
 * Every value passes through ValueOf and ClockIn, which throw EChangeSetError with Newer false, so
 * a bad value anywhere refuses the whole file. Only a later format throws with Newer true.
 */
#include "store/sync/ChangeSet.h"

#include <QCryptographicHash>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <QTime>
#include <optional>

namespace {

// Four bytes. A file that starts with "NSC" but has a different fourth byte is taken as a later
// format.
const char kMagic[] = "NSC1";
// The size of a SHA-256 digest in bytes.
constexpr qsizetype kHashSize = 32;
// Far more than any round writes; a bound on what a damaged or hostile file makes the reader unpack.
constexpr qsizetype kMaxPlain = qsizetype(1) << 30;

// The order follows TSyncField, so kFieldNames[f] is the JSON key of field f.
const char* const kFieldNames[kFieldCount] = {"name", "title", "body", "entered", "category", "favorite"};

int FieldNamed(const QString& name) {
  for (int f = 0; f < kFieldCount; ++f)
    if (name == QLatin1String(kFieldNames[f])) return f;
  return -1;
}

// Any value that is neither null nor a QString is written as an integer; only the favourite flag
// is one.
QJsonValue JsonOf(const QVariant& value) {
  if (value.isNull()) return QJsonValue::Null;
  if (value.typeId() == QMetaType::QString) return value.toString();
  return value.toLongLong();
}

// Newer is false: the file is bad, not from a later version.
[[noreturn]] void Refuse(const QString& why) { throw EChangeSetError(why, false); }

// Characters as the notebook counts them (a character outside the basic plane is one).
qsizetype Characters(const QString& text) { return text.toUcs4().size(); }

// Null is allowed for every field except the favourite flag. The flag must be the number 0 or 1,
// and every other field must be text.
QVariant ValueOf(int field, const QJsonValue& v) {
  if (v.isNull()) {
    if (field == kFavorite) Refuse(QStringLiteral("a favourite flag is null"));
    return {};
  }
  if (field == kFavorite) {
    // The value is checked as a double before toInt, so 0.5 or 2 is refused instead of being
    // truncated.
    if (!v.isDouble() || (v.toDouble() != 0 && v.toDouble() != 1))
      Refuse(QStringLiteral("a favourite flag is not 0 or 1"));
    return qint64(v.toInt());
  }
  if (!v.isString()) Refuse(QStringLiteral("a value is not text"));
  const QString text = v.toString();
  switch (field) {
    case kName:
    case kTitle:
      if (Characters(text) > 255) Refuse(QStringLiteral("a title or name is longer than 255 characters"));
      break;
    case kEntered: {
      // As the notebook's own check takes it: a day, or a day and a time of day (midnight too).
      static const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})( (\\d{2}:\\d{2}:\\d{2}))?$"));
      const QRegularExpressionMatch m = form.match(text);
      // The pattern checks only the digits, so a month of 13 matches it but QDate refuses it. The
      // time is checked only when group 3 was captured.
      if (!m.hasMatch() || !QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")).isValid() ||
          (m.hasCaptured(3) && !QTime::fromString(m.captured(3), QStringLiteral("hh:mm:ss")).isValid()))
        Refuse(QStringLiteral("a date is not one a notebook keeps"));
      break;
    }
    case kCategory:
      // An entry's category must look like an id; whether that category exists is not checked
      // here.
      if (!IsSyncId(text)) Refuse(QStringLiteral("an entry's category is no id"));
      break;
    default: break;
  }
  return text;
}

// An optional key that is absent gives an empty string. A key that is present must be a
// well-formed clock, so a null "b" is refused.
QString ClockIn(const QJsonObject& o, const char* key, bool required) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() && !required) return {};
  if (!v.isString() || !IsClockText(v.toString())) Refuse(QStringLiteral("a clock is malformed"));
  return v.toString();
}

}  // namespace

bool IsSyncId(const QString& text) {
  static const QRegularExpression id(QStringLiteral("^[0-9a-f]{32}$"));
  return id.match(text).hasMatch();
}

QString ClockText(qint64 wallMs, quint32 counter, const QString& device) {
  // The wall time is clamped at 0, and fixed-width zero padding makes text order follow numeric
  // order. For example, ClockText(255, 1, d) gives "00000000000000ff00000001" followed by d.
  return QStringLiteral("%1%2%3")
      .arg(quint64(std::max<qint64>(wallMs, 0)), 16, 16, QLatin1Char('0'))
      .arg(counter, 8, 16, QLatin1Char('0'))
      .arg(device);
}

bool IsClockText(const QString& text) {
  static const QRegularExpression clock(QStringLiteral("^[0-9a-f]{24}[0-9a-f]{32}$"));
  // Lowercase hex of fixed width compares like the number, so this keeps the wall time below
  // 0xffffffffffff. That lets ClockWall's cast to qint64 stay positive.
  return clock.match(text).hasMatch() && text.left(16) < QLatin1String("0000ffffffffffff");
}

qint64 ClockWall(const QString& clock) { return qint64(clock.left(16).toULongLong(nullptr, 16)); }
quint32 ClockCounter(const QString& clock) { return quint32(clock.mid(16, 8).toULong(nullptr, 16)); }
QString ClockDevice(const QString& clock) { return clock.mid(24); }

QByteArray EncodeChangeSet(const TChangeSet& changes) {
  const QJsonObject header{{QStringLiteral("format"), QStringLiteral("notarium-changes")},
                           {QStringLiteral("version"), kChangeSetVersion},
                           {QStringLiteral("device"), changes.device},
                           {QStringLiteral("name"), changes.name},
                           {QStringLiteral("sequence"), QString::number(changes.sequence)},
                           {QStringLiteral("snapshot"), changes.snapshot}};
  QByteArray lines = QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
  for (const TObjectChange& change : changes.objects) {
    QJsonObject fields;
    QJsonObject seen;
    for (int f = 0; f < kFieldCount; ++f) {
      const TFieldVersion& version = change.fields[f];
      // Only written fields get "v" and "c". "b" is added only when it is non-empty, while "x" is
      // always added for a body, even an empty one.
      if (version.Written()) {
        QJsonObject v{{QStringLiteral("v"), JsonOf(version.value)}, {QStringLiteral("c"), version.clock}};
        if (!version.base.isEmpty()) v.insert(QStringLiteral("b"), version.base);
        if (f == kBody) v.insert(QStringLiteral("x"), version.context);
        if (!change.overwritten[f].isEmpty())
          v.insert(QStringLiteral("o"), QJsonArray::fromStringList(change.overwritten[f]));
        fields.insert(QLatin1String(kFieldNames[f]), v);
      }
      // Seen clocks are written whether or not the field itself was written in this change.
      if (!change.seen[f].isEmpty()) seen.insert(QLatin1String(kFieldNames[f]), change.seen[f]);
    }
    QJsonObject o{{QStringLiteral("id"), change.id},
                  {QStringLiteral("kind"),
                   change.kind == TSyncKind::Category ? QStringLiteral("category") : QStringLiteral("entry")}};
    if (!fields.isEmpty()) o.insert(QStringLiteral("fields"), fields);
    if (!seen.isEmpty()) o.insert(QStringLiteral("seen"), seen);
    lines += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
  }
  const QByteArray packed = qCompress(lines);
  // qCompress puts the 4-byte big-endian uncompressed size in front of the data; the decoder reads
  // it back as packed[0..3].
  return QByteArray(kMagic) + QCryptographicHash::hash(packed, QCryptographicHash::Sha256) + packed;
}

TChangeSet DecodeChangeSet(const QByteArray& plain) {
  if (!plain.startsWith(kMagic)) {
    // A file with an unknown fourth magic byte is reported as newer (Newer true), not as damaged.
    if (plain.size() >= 4 && plain.startsWith("NSC"))
      throw EChangeSetError(QStringLiteral("it was written by a later version of Notarium"), true);
    Refuse(QStringLiteral("it is not a change file"));
  }
  // Checked before it is unpacked: what is unpacked is what was written, cut short or damaged nowhere.
  const QByteArray packed = plain.mid(4 + kHashSize);
  // Requiring 4 bytes after the hash keeps the reads of packed[0..3] below in bounds.
  if (plain.size() < 4 + kHashSize + 4 ||
      plain.mid(4, kHashSize) != QCryptographicHash::hash(packed, QCryptographicHash::Sha256))
    Refuse(QStringLiteral("it is damaged or cut short"));
  const quint32 size = (quint32(quint8(packed[0])) << 24) | (quint32(quint8(packed[1])) << 16) |
                       (quint32(quint8(packed[2])) << 8) | quint32(quint8(packed[3]));
  // A size claim over 1 GiB is refused before qUncompress allocates anything for it.
  if (qsizetype(size) > kMaxPlain) Refuse(QStringLiteral("it is damaged"));
  const QByteArray json = qUncompress(packed);
  // qUncompress gives an empty array on failure; an encoded file always has at least a header
  // line, so empty means damaged.
  if (json.isEmpty()) Refuse(QStringLiteral("it is damaged or cut short"));
  // A line at a time: a large file is never one tree of JSON in memory.
  qsizetype at = 0;
  const auto line = [&]() -> std::optional<QJsonObject> {
    if (at >= json.size()) return std::nullopt;
    qsizetype end = json.indexOf('\n', at);
    if (end < 0) end = json.size();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.mid(at, end - at), &error);
    // After the file's final '\n', at equals json.size() and the next call ends the loop. An empty
    // line in the middle fails to parse and is refused.
    at = end + 1;
    if (error.error != QJsonParseError::NoError || !document.isObject()) Refuse(QStringLiteral("it is damaged"));
    return document.object();
  };
  const std::optional<QJsonObject> first = line();
  if (!first) Refuse(QStringLiteral("it is damaged"));
  const QJsonObject& root = *first;
  if (root.value(QStringLiteral("format")).toString() != QLatin1String("notarium-changes"))
    Refuse(QStringLiteral("it is not a change file"));
  // A missing version reads as 0. It is tested against the newer bound first, then refused as
  // having no version.
  const int version = root.value(QStringLiteral("version")).toInt(0);
  if (version > kChangeSetVersion)
    throw EChangeSetError(QStringLiteral("it was written by a later version of Notarium (format %1)").arg(version),
                          true);
  if (version < 1) Refuse(QStringLiteral("it has no version"));
  TChangeSet changes;
  changes.device = root.value(QStringLiteral("device")).toString();
  // The device's name is cut to 64 characters; no longer name is rejected.
  changes.name = root.value(QStringLiteral("name")).toString().left(64);
  bool ok = false;
  changes.sequence = root.value(QStringLiteral("sequence")).toString().toULongLong(&ok);
  // A missing "snapshot" reads as false.
  changes.snapshot = root.value(QStringLiteral("snapshot")).toBool();
  if (!IsSyncId(changes.device) || !ok) Refuse(QStringLiteral("its device or sequence is malformed"));
  while (const std::optional<QJsonObject> next = line()) {
    const QJsonObject& o = *next;
    TObjectChange change;
    change.id = o.value(QStringLiteral("id")).toString();
    const QString kind = o.value(QStringLiteral("kind")).toString();
    if (!IsSyncId(change.id) || (kind != QLatin1String("category") && kind != QLatin1String("entry")))
      Refuse(QStringLiteral("an object's id or kind is malformed"));
    change.kind = kind == QLatin1String("category") ? TSyncKind::Category : TSyncKind::Entry;
    const QJsonObject fields = o.value(QStringLiteral("fields")).toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      const int f = FieldNamed(it.key());
      // "name" is accepted only on a category, and every other field only on an entry.
      if (f < 0 || (f == kName) != (change.kind == TSyncKind::Category)) Refuse(QStringLiteral("a field is unknown"));
      // A value that is not an object becomes an empty object. Its missing "v" and "c" are then
      // refused by ValueOf and ClockIn.
      const QJsonObject v = it.value().toObject();
      TFieldVersion& version = change.fields[f];
      version.value = ValueOf(f, v.value(QStringLiteral("v")));
      version.clock = ClockIn(v, "c", true);
      version.base = ClockIn(v, "b", false);
      for (const QJsonValueConstRef clock : v.value(QStringLiteral("o")).toArray()) {
        if (!clock.isString() || !IsClockText(clock.toString())) Refuse(QStringLiteral("a clock is malformed"));
        change.overwritten[f] << clock.toString();
      }
      // The context is read only for a body and is held to the same 255-character limit as a
      // title.
      if (f == kBody) {
        version.context = v.value(QStringLiteral("x")).toString();
        if (Characters(version.context) > 255) Refuse(QStringLiteral("a title is longer than 255 characters"));
      }
    }
    const QJsonObject seen = o.value(QStringLiteral("seen")).toObject();
    for (auto it = seen.begin(); it != seen.end(); ++it) {
      const int f = FieldNamed(it.key());
      // Unlike "fields", a delete's field is not checked against the object's kind.
      if (f < 0 || !it.value().isString() || !IsClockText(it.value().toString()))
        Refuse(QStringLiteral("a delete is malformed"));
      change.seen[f] = it.value().toString();
    }
    // The object is added only after all its checks pass, and any refusal throws away the whole
    // set.
    changes.objects.push_back(std::move(change));
  }
  return changes;
}
