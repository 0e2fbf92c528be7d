#include "store/engine/JetSql.h"

#include "store/engine/JetText.h"
#include "store/engine/ListStatements.h"

#include <QChar>
#include <QStringList>

#include <sqlite3.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace {

struct Token {
  enum Kind { Space, Word, Literal, Name, Open, Close, Comma, Semicolon, Other };
  Token(Kind k, QString t, QString v = {}, bool c = false)
      : kind(k), text(std::move(t)), value(std::move(v)), closed(c) {}
  Kind kind;
  QString text;
  QString value;  // a literal's value
  bool closed;    // a literal that ends
};

bool IsWordChar(QChar c) { return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// SQLite stops reading a statement at a NUL, so a literal holding one is spelt as a concatenation of the same value.
QString SingleQuoted(const QString& value) {
  // Built in one buffer: a pasted search text can run to megabytes.
  const auto quote = [](QStringView part) {
    QString out;
    out.reserve(part.size() + part.count(u'\'') + 2);
    out += u'\'';
    for (qsizetype from = 0;;) {
      const qsizetype at = part.indexOf(u'\'', from);
      out += part.mid(from, at < 0 ? part.size() - from : at + 1 - from);
      if (at < 0) break;
      out += u'\'';
      from = at + 1;
    }
    out += u'\'';
    return out;
  };
  if (!value.contains(QChar(0))) return quote(value);
  QStringList parts;
  for (const QString& part : value.split(QChar(0))) parts << quote(part);
  return u'(' + parts.join(QStringLiteral(" || char(0) || ")) + u')';
}

// Reads a literal opened by `quote` at text[i], a doubled quote inside standing for one. Returns the index past the
// closing quote, or -1 when it never closes.
qsizetype ReadQuoted(const QString& text, qsizetype i, QChar quote, QString& value) {
  const QStringView view(text);
  for (qsizetype from = i + 1;;) {
    const qsizetype at = view.indexOf(quote, from);
    if (at < 0) {
      value += view.mid(from);
      return -1;
    }
    value += view.mid(from, at - from);
    if (at + 1 < view.size() && view[at + 1] == quote) {
      value += quote;
      from = at + 2;
    } else {
      return at + 1;
    }
  }
}

std::vector<Token> Tokenize(const QString& jet) {
  std::vector<Token> tokens;
  const qsizetype n = jet.size();
  qsizetype i = 0;
  const auto rest = [&](Token::Kind kind) {
    tokens.emplace_back(kind, jet.mid(i));
    i = n;
  };
  while (i < n) {
    const QChar c = jet[i];
    if (c.isSpace()) {
      qsizetype j = i;
      while (j < n && jet[j].isSpace()) ++j;
      tokens.emplace_back(Token::Space, jet.mid(i, j - i));
      i = j;
    } else if (c == u'"' || c == u'\'') {
      QString value;
      const qsizetype end = ReadQuoted(jet, i, c, value);
      if (end < 0) {
        // Left open, as the engine should see it: still one unterminated single-quoted literal.
        tokens.emplace_back(Token::Literal, u'\'' + value.replace(u'\'', QStringLiteral("''")), QString());
        i = n;
      } else {
        const bool keep = c == u'\'' && !value.contains(QChar(0));
        tokens.emplace_back(Token::Literal, keep ? jet.mid(i, end - i) : SingleQuoted(value), value, true);
        i = end;
      }
    } else if (c == u'[' || c == u'`') {
      const qsizetype end = jet.indexOf(c == u'[' ? u']' : u'`', i + 1);
      if (end < 0) {
        rest(Token::Name);
      } else {
        tokens.emplace_back(Token::Name, jet.mid(i, end + 1 - i));
        i = end + 1;
      }
    } else if (IsWordChar(c)) {
      qsizetype j = i;
      while (j < n && IsWordChar(jet[j])) ++j;
      tokens.emplace_back(Token::Word, jet.mid(i, j - i));
      i = j;
    } else {
      const Token::Kind kind = c == u'('   ? Token::Open
                               : c == u')' ? Token::Close
                               : c == u',' ? Token::Comma
                               : c == u';' ? Token::Semicolon
                                           : Token::Other;
      tokens.emplace_back(kind, QString(c));
      ++i;
    }
  }
  return tokens;
}

bool IsKeyword(const Token& t, QLatin1String word) {
  return t.kind == Token::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

// One level of parentheses. While it holds an ORDER BY list it follows the current term: the last token of its
// expression, which COLLATE SERBIAN is to follow (ahead of any ASC or DESC), and whether a COLLATE was written anywhere
// in it, inside its parentheses too.
struct Level {
  bool ordering = false;
  bool collate = false;
  std::optional<std::size_t> last;
  bool sawCollate = false;  // anywhere on this level, to hand up to an enclosing term
};

class OrderByCollator {
public:
  explicit OrderByCollator(const std::vector<Token>& tokens) : tokens_(tokens) {}

  // The tokens that COLLATE SERBIAN is to follow, in order.
  std::vector<std::size_t> Run() {
    levels_.assign(1, Level{});
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const Token& t = tokens_[i];
      Level& top = levels_.back();
      if (t.kind == Token::Space) continue;
      if (IsKeyword(t, QLatin1String("order"))) {
        const std::size_t by = NextSignificant(i + 1);
        if (by < tokens_.size() && IsKeyword(tokens_[by], QLatin1String("by"))) {
          EndTerm(top);
          top.ordering = true;
          i = by;
          continue;
        }
      }
      switch (t.kind) {
        case Token::Open:
          Extend(top, i);
          levels_.emplace_back();
          break;
        case Token::Close:
          if (levels_.size() > 1) {
            EndTerm(top);
            const bool inner = top.sawCollate;
            levels_.pop_back();
            Level& outer = levels_.back();
            outer.sawCollate = outer.sawCollate || inner;
            if (outer.ordering) outer.collate = outer.collate || inner;
          }
          Extend(levels_.back(), i);
          break;
        case Token::Comma:
          if (top.ordering) {
            EndTerm(top);
            top.ordering = true;
          }
          break;
        case Token::Semicolon: EndTerm(top); break;
        default:
          if (IsKeyword(t, QLatin1String("limit")) || IsKeyword(t, QLatin1String("offset"))) {
            EndTerm(top);
          } else if (IsKeyword(t, QLatin1String("collate"))) {
            top.sawCollate = true;
            top.collate = true;
            Extend(top, i);
          } else if (!(top.ordering && top.last &&
                       (IsKeyword(t, QLatin1String("asc")) || IsKeyword(t, QLatin1String("desc"))))) {
            Extend(top, i);
          }
          break;
      }
    }
    // Parentheses left open end with the text, which makes its last token the last of every enclosing term.
    const std::size_t end = LastSignificant();
    while (!levels_.empty()) {
      EndTerm(levels_.back());
      levels_.pop_back();
      if (!levels_.empty() && end < tokens_.size()) Extend(levels_.back(), end);
    }
    std::sort(insertions_.begin(), insertions_.end());
    return std::move(insertions_);
  }

private:
  std::size_t NextSignificant(std::size_t i) const {
    while (i < tokens_.size() && tokens_[i].kind == Token::Space) ++i;
    return i;
  }

  std::size_t LastSignificant() const {
    for (std::size_t i = tokens_.size(); i-- > 0;) {
      if (tokens_[i].kind != Token::Space) return i;
    }
    return tokens_.size();
  }

  static void Extend(Level& level, std::size_t i) { level.last = i; }

  void EndTerm(Level& level) {
    if (level.ordering && level.last && !level.collate) {
      insertions_.push_back(*level.last);
    }
    const bool sawCollate = level.sawCollate;
    level = Level{};
    level.sawCollate = sawCollate;
  }

  const std::vector<Token>& tokens_;
  std::vector<Level> levels_;
  std::vector<std::size_t> insertions_;
};

}  // namespace

QString TranslateJetSql(const QString& jet) {
  const std::vector<Token> tokens = Tokenize(jet);
  const std::vector<std::size_t> insertions = OrderByCollator(tokens).Run();
  const QString kCollate = QStringLiteral(" COLLATE SERBIAN");
  QString out;
  out.reserve(jet.size() + qsizetype(insertions.size()) * kCollate.size());
  auto next = insertions.begin();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    out += tokens[i].text;
    for (; next != insertions.end() && *next == i; ++next) out += kCollate;
  }
  return out;
}

bool HasOwnOrder(const QString& sql) {
  int depth = 0;
  for (const Token& t : Tokenize(sql)) {
    if (t.kind == Token::Open) ++depth;
    if (t.kind == Token::Close) --depth;
    if (depth != 0) continue;
    for (const char* word : {"order", "group", "union", "intersect", "except"})
      if (IsKeyword(t, QLatin1String(word))) return true;
  }
  return false;
}

namespace {

// The text a search pattern looks for, when it is "%text%" with the text
// escaped as EscapeJetLikeText escapes it (its quotes already read back from
// the literal): the inverse of that escaping, refusing a wildcard that is not
// wrapped.
std::optional<QString> SearchedText(const QString& pattern) {
  if (pattern.size() < 2 || !pattern.startsWith(u'%') || !pattern.endsWith(u'%')) return std::nullopt;
  const QStringView inner = QStringView(pattern).mid(1, pattern.size() - 2);
  QString text;
  text.reserve(inner.size());
  for (qsizetype i = 0; i < inner.size(); ++i) {
    const QChar c = inner[i];
    if (c == u'[') {
      if (i + 2 >= inner.size() || inner[i + 2] != u']') return std::nullopt;
      const QChar wrapped = inner[i + 1];
      if (wrapped != u'%' && wrapped != u'_' && wrapped != u'[') return std::nullopt;
      text += wrapped;
      i += 2;
    } else if (c == u'%' || c == u'_') {
      return std::nullopt;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

std::optional<TCategoryStatement> ReadCategoryStatement(const QString& jet) {
  std::vector<Token> t;
  for (Token& token : Tokenize(jet))
    if (token.kind != Token::Space) t.push_back(std::move(token));
  std::size_t i = 0;
  const auto word = [&](const char* w) { return i < t.size() && IsKeyword(t[i], QLatin1String(w)) && ++i; };
  const auto symbol = [&](char16_t c) {
    return i < t.size() && t[i].kind != Token::Word && t[i].kind != Token::Literal && t[i].text == QChar(c) && ++i;
  };
  const auto literal = [&](QString& value) {
    if (i >= t.size() || t[i].kind != Token::Literal || !t[i].closed) return false;
    value = t[i++].value;
    return true;
  };
  const auto number = [&](qint64& value) {
    if (i >= t.size() || t[i].kind != Token::Word || t[i].text.size() > 18) return false;
    for (const QChar c : t[i].text)
      if (c < u'0' || c > u'9') return false;
    value = t[i++].text.toLongLong();
    return true;
  };
  if (!(word("select") && symbol(u'*') && word("from") && word("notes") && word("where"))) return std::nullopt;
  TCategoryStatement s{TCategoryStatement::Kind::List, 0, {}, std::nullopt};
  if (symbol(u'(')) {
    QString title, body;
    if (!(word("Title") && word("like") && literal(title) && word("or") && word("Body") && word("like") &&
          literal(body) && symbol(u')') && title == body))
      return std::nullopt;
    s.kind = TCategoryStatement::Kind::Search;
    s.pattern = title;
    s.searched = SearchedText(title);
    if (!word("and")) {
      // A search of every category names none, and orders by the whole of the lists' order.
      s.category = kEveryCategory;
      const bool ordered = word("order") && word("by") && word("Title") && symbol(u',') && word("Entered") &&
                           symbol(u',') && word("Favorite") && symbol(u',') && word("NoteID") && i == t.size();
      return ordered ? std::optional(s) : std::nullopt;
    }
  }
  if (!(word("Cat_id") && symbol(u'=') && number(s.category))) return std::nullopt;
  if (s.kind == TCategoryStatement::Kind::List && word("and")) {
    qint64 one = 0;
    if (!(word("Favorite") && symbol(u'=') && number(one) && one == 1)) return std::nullopt;
    s.kind = TCategoryStatement::Kind::Favourites;
  }
  if (!(word("order") && word("by") && word("Title") && i == t.size())) return std::nullopt;
  return s;
}

int RegisterJetDialect(sqlite3* db) {
  if (!db) return SQLITE_MISUSE;
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  int rc = sqlite3_create_function_v2(db, "like", 2, kFlags, nullptr, JetText::LikeFunction, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "like", 3, kFlags, nullptr, JetText::LikeFunction, nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK)
    rc = sqlite3_create_collation_v2(db, "SERBIAN", SQLITE_UTF8, nullptr, JetText::SerbianCollation, nullptr);
  return rc;
}
