// Reading a JSON export: strictly, so that nothing in it is changed or
// dropped without a word, and every fault is named by its place.
#include "store/engine/Exchange.h"

#include "store/engine/ExchangeFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace {

// ---------------------------------------------------------------- reading an export

const char* TypeName(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "true or false";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "text";
    case QJsonValue::Array: return "a list";
    case QJsonValue::Object: return "an object";
    default: return "nothing";
  }
}

// Text or null under `key`; a missing key or another type is a fault of `where`.
std::optional<QString> TextOrNull(const QJsonObject& object, const char* key, const QString& where) {
  const QString k = QLatin1String(key);
  if (!object.contains(k)) throw EImportError(QStringLiteral("%1: it has no \"%2\".").arg(where, k));
  const QJsonValue v = object.value(k);
  if (v.isNull()) return std::nullopt;
  if (!v.isString())
    throw EImportError(QStringLiteral("%1: \"%2\" is %3, not text or null.").arg(where, k, QLatin1String(TypeName(v))));
  return v.toString();
}

void CheckLength(const std::optional<QString>& text, const char* what, const QString& where) {
  if (!text) return;
  const qsizetype length = text->toUcs4().size();
  if (length > kExportMaxText)
    throw EImportError(QStringLiteral("%1: the %2 is %3 characters long; it can hold at most %4.")
                           .arg(where, QLatin1String(what))
                           .arg(length)
                           .arg(kExportMaxText));
}

void CheckKeys(const QJsonObject& object, const QStringList& known, const QString& where) {
  for (const QString& key : object.keys())
    if (!known.contains(key))
      throw EImportError(QStringLiteral("%1: \"%2\" is not a field of the export.").arg(where, key));
}

TExchangeEntry ParseEntry(const QJsonValue& value, const QString& where) {
  if (!value.isObject())
    throw EImportError(QStringLiteral("%1: it is %2, not an object.").arg(where, QLatin1String(TypeName(value))));
  const QJsonObject o = value.toObject();
  CheckKeys(o, {QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("entered"), QStringLiteral("favorite")},
            where);
  TExchangeEntry e;
  e.title = TextOrNull(o, "title", where);
  CheckLength(e.title, "title", where);
  e.body = TextOrNull(o, "body", where);
  if (const auto entered = TextOrNull(o, "entered", where)) {
    // Read as a clock time, in no zone: the notebook holds the date and time as they were typed.
    const QDate date = QDate::fromString(entered->left(kExportDateFormat.size()), kExportDateFormat);
    const QTime time = entered->size() == kExportDateFormat.size()
                           ? QTime(0, 0)
                           : QTime::fromString(entered->mid(kExportDateFormat.size()), QStringLiteral("'T'hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
      throw EImportError(
          QStringLiteral("%1: the date \"%2\" is not yyyy-MM-dd or yyyy-MM-ddThh:mm:ss.").arg(where, *entered));
    e.entered = QDateTime(date, time, Qt::UTC);
  }
  const QJsonValue favorite = o.value(QStringLiteral("favorite"));
  if (!favorite.isBool())
    throw EImportError(
        QStringLiteral("%1: \"favorite\" is %2, not true or false.")
            .arg(where, QLatin1String(o.contains(QStringLiteral("favorite")) ? TypeName(favorite) : "missing")));
  e.favorite = favorite.toBool();
  return e;
}

// Checks a category, all but its entries, and gives its name. `noEntries` tells whether its "entries" lists none.
std::optional<QString> CategoryName(const QJsonValue& value, int number, bool noEntries) {
  const QString bare = QStringLiteral("Category %1").arg(number);
  if (!value.isObject())
    throw EImportError(QStringLiteral("%1: it is %2, not an object.").arg(bare, QLatin1String(TypeName(value))));
  const QJsonObject o = value.toObject();
  // Entries listed under no category name cannot be placed: the message names the first of them.
  if (!o.contains(QStringLiteral("name")))
    throw EImportError(
        noEntries
            ? QStringLiteral("%1: it has no \"name\".").arg(bare)
            : QStringLiteral("%1, entry 1: its category has no \"name\", so the entry has no category.").arg(bare));
  std::optional<QString> name = TextOrNull(o, "name", bare);
  const QString where = ExportPlace(number, name);
  CheckKeys(o, {QStringLiteral("name"), QStringLiteral("entries")}, where);
  CheckLength(name, "name", where);
  if (!o.value(QStringLiteral("entries")).isArray())
    throw EImportError(QStringLiteral("%1: \"entries\" is %2, not a list.")
                           .arg(where, QLatin1String(o.contains(QStringLiteral("entries"))
                                                         ? TypeName(o.value(QStringLiteral("entries")))
                                                         : "missing")));
  return name;
}

// A stretch of the export's bytes: [start, end).
struct TSpan {
  qsizetype start = 0;
  qsizetype end = 0;
};

// Where the parts of an export's shape lie in its bytes, as the strict walk finds them: the list of categories,
// each category, its list of entries and each entry. A large export is read from these a piece at a time.
struct TCategorySpans {
  TSpan whole;
  TSpan entries;
  bool entriesIsList = false;
  std::vector<TSpan> items;
};
struct TExportSpans {
  TSpan categories;
  bool categoriesIsList = false;
  std::vector<TCategorySpans> list;
};

// Walks a JSON text for what a JSON reader would change or drop without a word, and refuses it, naming the
// category and entry: a key given twice in one object (the reader keeps one of them), a NUL character (raw or as
// \u0000), a half of a surrogate pair alone, bytes that are not UTF-8 (the reader puts U+FFFD in their place), and a
// text that begins with a raw U+FEFF (the reader drops it; written \ufeff it is kept). Anything that is not JSON at
// all is left to the reader, which says where.
class TStrictJson {
public:
  explicit TStrictJson(const QByteArray& json) : FJson(json) {}
  // True when the whole text is JSON as far as the walk tells, one value and nothing after it; then Spans() holds
  // where the export's parts are.
  bool Check() {
    Space();
    const bool whole = Value();
    Space();
    return whole && !FDoubtful && !More();
  }
  const TExportSpans& Spans() const { return FSpans; }

private:
  struct Level {
    bool object = false;
    QSet<QString> keys;
    QString key;
    int index = -1;
  };

  [[noreturn]] void Refuse(const QString& what) const {
    QString place = QStringLiteral("The export");
    // The place as the import's other messages give it: root, categories[i], entries[j].
    if (FLevels.size() >= 3 && FLevels[0].key == QLatin1String("categories")) {
      place = QStringLiteral("Category %1").arg(FLevels[1].index + 1);
      if (FLevels.size() >= 5 && FLevels[2].key == QLatin1String("entries"))
        place += QStringLiteral(", entry %1").arg(FLevels[3].index + 1);
    }
    throw EImportError(QStringLiteral("%1 (byte %2): %3; it could not be kept exactly, so nothing is imported.")
                           .arg(place)
                           .arg(FAt)
                           .arg(what));
  }
  bool More() const { return FAt < FJson.size(); }
  unsigned char Peek() const { return static_cast<unsigned char>(FJson[FAt]); }
  void Space() {
    while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++FAt;
  }
  // Returns false on anything that is not JSON: the reader reports it.
  bool Value() {
    if (!More()) return false;
    const qsizetype start = FAt;
    const bool list = Peek() == '[';
    const Part part = PartAt();
    if (part == Part::Category) FSpans.list.push_back({});
    bool whole = true;
    switch (Peek()) {
      case '{': whole = Container(true); break;
      case '[': whole = Container(false); break;
      case '"': whole = String(nullptr); break;
      default:
        while (More() && Peek() != ',' && Peek() != ']' && Peek() != '}' && Peek() > ' ') ++FAt;
        if (More() && Peek() == 0) Refuse(QStringLiteral("a NUL byte"));
        // The walk goes on past a word that is no JSON, as it always has, for its own refusals; the reader then
        // reports it.
        if (!IsScalar(QByteArrayView(FJson).sliced(start, FAt - start))) FDoubtful = true;
    }
    const TSpan span{start, FAt};
    switch (part) {
      case Part::Categories:
        FSpans.categories = span;
        FSpans.categoriesIsList = list;
        break;
      case Part::Category: FSpans.list.back().whole = span; break;
      case Part::Entries:
        if (!FSpans.list.empty()) {
          FSpans.list.back().entries = span;
          FSpans.list.back().entriesIsList = list;
        }
        break;
      case Part::Entry:
        if (!FSpans.list.empty()) FSpans.list.back().items.push_back(span);
        break;
      case Part::Other: break;
    }
    return whole;
  }
  // Which part of an export's shape the value about to be walked is.
  enum class Part { Other, Categories, Category, Entries, Entry };
  Part PartAt() const {
    const auto at = [this](size_t level, bool object, const char* key) {
      return FLevels[level].object == object && (!key || FLevels[level].key == QLatin1String(key));
    };
    const bool categories = !FLevels.empty() && at(0, true, "categories");
    switch (FLevels.size()) {
      case 1: return categories ? Part::Categories : Part::Other;
      case 2: return categories && at(1, false, nullptr) ? Part::Category : Part::Other;
      case 3: return categories && at(1, false, nullptr) && at(2, true, "entries") ? Part::Entries : Part::Other;
      case 4:
        return categories && at(1, false, nullptr) && at(2, true, "entries") && at(3, false, nullptr) ? Part::Entry
                                                                                                      : Part::Other;
      default: return Part::Other;
    }
  }
  // Whether a word is a JSON number, true, false or null.
  static bool IsScalar(QByteArrayView word) {
    if (word == "true" || word == "false" || word == "null") return true;
    qsizetype i = 0;
    const auto digits = [&] {
      const qsizetype from = i;
      while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
      return i > from;
    };
    if (i < word.size() && word[i] == '-') ++i;
    if (i < word.size() && word[i] == '0')
      ++i;
    else if (!digits())
      return false;
    if (i < word.size() && word[i] == '.') {
      ++i;
      if (!digits()) return false;
    }
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
      ++i;
      if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
      if (!digits()) return false;
    }
    return i == word.size();
  }
  bool Container(bool object) {
    // The walk goes down one call per level: a cap keeps a file of brackets from running it out of stack. An export
    // nests five deep; the cap leaves room for anything that is merely not an export, which is then told as such.
    if (FLevels.size() >= kMaxDepth)
      throw EImportError(QStringLiteral("The export (byte %1): lists and objects are nested more than %2 deep, and "
                                        "an export nests only 5 deep; nothing is imported.")
                             .arg(FAt)
                             .arg(kMaxDepth));
    ++FAt;
    FLevels.push_back({});
    FLevels.back().object = object;
    Space();
    const unsigned char close = object ? '}' : ']';
    if (More() && Peek() == close) {
      ++FAt;
      FLevels.pop_back();
      return true;
    }
    for (;;) {
      Space();
      if (object) {
        QString key;
        if (!More() || Peek() != '"' || !String(&key)) return false;
        if (FLevels.back().keys.contains(key)) Refuse(QStringLiteral("the key \"%1\" is given twice").arg(key));
        FLevels.back().keys.insert(key);
        FLevels.back().key = key;
        Space();
        if (!More() || Peek() != ':') return false;
        ++FAt;
        Space();
      } else {
        ++FLevels.back().index;
      }
      if (!Value()) return false;
      Space();
      if (!More()) return false;
      if (Peek() == close) {
        ++FAt;
        FLevels.pop_back();
        return true;
      }
      if (Peek() != ',') return false;
      ++FAt;
    }
  }
  static int Hex(const QByteArray& s, qsizetype at) {
    if (at + 4 > s.size()) return -1;
    bool ok = false;
    const int v = s.mid(at, 4).toInt(&ok, 16);
    return ok ? v : -1;
  }
  // Walks a text; a key is decoded into `key`, which is all the walk keeps of it.
  bool String(QString* key) {
    ++FAt;
    const qsizetype start = FAt;
    while (More()) {
      const unsigned char c = Peek();
      if (c == '"') {
        if (key) *key = QString::fromUtf8(FJson.mid(start, FAt - start));
        ++FAt;
        return true;
      }
      if (c == 0) Refuse(QStringLiteral("a NUL byte in a text"));
      if (c < 0x20) FDoubtful = true;
      if (c == '\\') {
        if (FAt + 1 >= FJson.size()) return false;
        const char escaped = FJson[FAt + 1];
        if (escaped != 'u') {
          // A JSON reader may take any other character after a backslash as
          // itself, a NUL too, where a strict one stops.
          if (escaped == 0) Refuse(QStringLiteral("a NUL byte in a text"));
          if (!QByteArrayView("\"\\/bfnrt").contains(escaped))
            Refuse(QStringLiteral("a backslash before \"%1\", which JSON does not escape")
                       .arg(QString::fromLatin1(&escaped, 1)));
          FAt += 2;
          continue;
        }
        const int unit = Hex(FJson, FAt + 2);
        if (unit < 0) return false;
        if (unit == 0) Refuse(QStringLiteral("a NUL character (\\u0000) in a text"));
        if (unit >= 0xDC00 && unit <= 0xDFFF) Refuse(QStringLiteral("half of a surrogate pair alone in a text"));
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          const bool pair = FAt + 7 < FJson.size() && FJson[FAt + 6] == '\\' && FJson[FAt + 7] == 'u';
          const int low = pair ? Hex(FJson, FAt + 8) : -1;
          if (low < 0xDC00 || low > 0xDFFF) Refuse(QStringLiteral("half of a surrogate pair alone in a text"));
          FAt += 6;
        }
        FAt += 6;
        continue;
      }
      if (c < 0x80) {
        ++FAt;
        continue;
      }
      const int length = Utf8Length(FAt);
      if (length == 0) Refuse(QStringLiteral("bytes that are not UTF-8 in a text"));
      if (FAt == start && length == 3 && static_cast<unsigned char>(FJson[FAt + 1]) == 0xBB &&
          static_cast<unsigned char>(FJson[FAt + 2]) == 0xBF && c == 0xEF)
        Refuse(QStringLiteral("a text begins with a raw U+FEFF, which JSON readers drop (write it as \\ufeff)"));
      FAt += length;
    }
    return false;
  }
  // The length of the well-formed UTF-8 sequence at `at`, or 0.
  int Utf8Length(qsizetype at) const {
    const auto byte = [&](qsizetype i) { return i < FJson.size() ? static_cast<unsigned char>(FJson[i]) : 0u; };
    const unsigned c = byte(at);
    int length = 0;
    unsigned min = 0, code = 0;
    if (c >= 0xC2 && c <= 0xDF)
      length = 2, code = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
      length = 3, code = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
      length = 4, code = c & 0x07, min = 0x10000;
    else
      return 0;
    for (int i = 1; i < length; ++i) {
      const unsigned b = byte(at + i);
      if ((b & 0xC0) != 0x80) return 0;
      code = (code << 6) | (b & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
  }

  static constexpr size_t kMaxDepth = 64;
  const QByteArray& FJson;
  qsizetype FAt = 0;
  std::vector<Level> FLevels;
  // Something the walk let pass that a JSON reader may not: the reader reads the whole text and says.
  bool FDoubtful = false;
  TExportSpans FSpans;
};

QJsonDocument ParsedOrRefused(const QByteArray& json, qsizetype offset = 0) {
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError)
    throw EImportError(QStringLiteral("The export is not whole, readable JSON: %1 at byte %2.")
                           .arg(error.errorString())
                           .arg(error.offset + offset));
  return document;
}

// The export's own fields, checked; the categories are read after.
void CheckRoot(const QJsonDocument& document) {
  const QString notOurs = QStringLiteral("The file is not a Notarium export: %1.");
  if (!document.isObject()) throw EImportError(notOurs.arg(QStringLiteral("it is not a JSON object")));
  const QJsonObject root = document.object();
  if (root.value(QStringLiteral("format")).toString() != QLatin1String(kExportFormatMarker))
    throw EImportError(
        notOurs.arg(QStringLiteral("its \"format\" is not \"%1\"").arg(QLatin1String(kExportFormatMarker))));
  const QJsonValue version = root.value(QStringLiteral("version"));
  if (!version.isDouble() || version.toDouble() != kExportFormatVersion)
    throw EImportError(
        QStringLiteral("The export's \"version\" is not %1, the one this program reads.").arg(kExportFormatVersion));
  if (!root.value(QStringLiteral("categories")).isArray())
    throw EImportError(notOurs.arg(QStringLiteral("its \"categories\" is not a list")));
  CheckKeys(root, {QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("categories")},
            QStringLiteral("The export"));
}

// The bytes of `whole` with `cut` (inside it) written as an empty list.
QByteArray WithEmptyList(const QByteArray& json, TSpan whole, TSpan cut) {
  QByteArray out;
  out.reserve(whole.end - whole.start - (cut.end - cut.start) + 4);
  out.append(json.constData() + whole.start, cut.start - whole.start);
  out.append("[]");
  out.append(json.constData() + cut.end, whole.end - cut.end);
  return out;
}

// One value of the export read alone: its bytes, in a list of one.
QJsonValue ReadPiece(const QByteArray& json, const QByteArray& piece, qsizetype offset) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson('[' + piece + ']', &error);
  if (error.error != QJsonParseError::NoError) {
    // The walk took the text for JSON and the reader does not: the reader's word on the whole text is the one given.
    ParsedOrRefused(json);
    throw EImportError(QStringLiteral("The export is not whole, readable JSON: %1 at byte %2.")
                           .arg(error.errorString())
                           .arg(error.offset - 1 + offset));
  }
  return document.array().at(0);
}

}  // namespace

void ReadJsonExport(const QByteArray& json, const TExportCategoryRead& category, const TExportEntryRead& entry) {
  TStrictJson walk(json);
  if (!walk.Check() || !walk.Spans().categoriesIsList) {
    // Anything that is not plainly an export is read whole, and the reader or the checks say what is wrong.
    const QJsonDocument document = ParsedOrRefused(json);
    CheckRoot(document);
    const QJsonArray categories = document.object().value(QStringLiteral("categories")).toArray();
    for (int i = 0; i < categories.size(); ++i) {
      const QJsonArray entries = categories[i].toObject().value(QStringLiteral("entries")).toArray();
      const std::optional<QString> name = CategoryName(categories[i], i + 1, entries.isEmpty());
      category(i + 1, name);
      for (int j = 0; j < entries.size(); ++j)
        entry(ParseEntry(entries[j], ExportPlace(i + 1, name, j + 1)), i + 1, j + 1);
    }
    return;
  }
  // An export is read a piece at a time, so that what is read of it is never more than one entry beside its bytes:
  // its own fields (the categories left out), then each category (its entries left out), then each entry.
  const TExportSpans& spans = walk.Spans();
  const TSpan all{0, json.size()};
  CheckRoot(ParsedOrRefused(WithEmptyList(json, all, spans.categories)));
  for (size_t i = 0; i < spans.list.size(); ++i) {
    const TCategorySpans& c = spans.list[i];
    const int number = int(i) + 1;
    const QByteArray header = c.entriesIsList ? WithEmptyList(json, c.whole, c.entries)
                                              : json.sliced(c.whole.start, c.whole.end - c.whole.start);
    const std::optional<QString> name = CategoryName(ReadPiece(json, header, c.whole.start), number, c.items.empty());
    category(number, name);
    for (size_t j = 0; j < c.items.size(); ++j) {
      const TSpan e = c.items[j];
      const QJsonValue value = ReadPiece(json, json.sliced(e.start, e.end - e.start), e.start);
      entry(ParseEntry(value, ExportPlace(number, name, int(j) + 1)), number, int(j) + 1);
    }
  }
}

TExchangeNotebook ParseJsonExport(const QByteArray& json) {
  TExchangeNotebook notebook;
  ReadJsonExport(
      json,
      [&](int, const std::optional<QString>& name) {
        notebook.push_back({name, {}});
      },
      [&](TExchangeEntry&& e, int, int) { notebook.back().entries.push_back(std::move(e)); });
  return notebook;
}
