// JetSql.h — the Jet SQL dialect on SQLite: query texts as the windows write them, string comparison and ordering as
// users of Serbian and English expect.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct sqlite3;

// Rewrites a Jet query text into SQLite's: "double-quoted" literals become 'single-quoted' ones, single-quoted literals
// and [bracketed] names are kept, and every ORDER BY term without a COLLATE of its own gets COLLATE SERBIAN.
// Text inside literals is never changed; a malformed text stays malformed for the engine to report.
QString TranslateJetSql(const QString& jet);

// Whether a statement in SQLite's dialect orders its rows itself: by an
// ORDER BY, or a GROUP BY or compound operator, outside parentheses.
bool HasOwnOrder(const QString& sql);

// Installs on a connection the like(pattern, text[, escape]) function that SQLite then uses for its LIKE operator,
// and the collation SERBIAN. Returns the SQLite result code.
int RegisterJetDialect(sqlite3* db);

// Jet's LIKE: % any run, _ one character, [abc] a list, [a-z] a range, [!abc] or [^abc] none of a list; [%], [_] and
// [[] match that character literally, and so do "]" outside a list and an unterminated "[". Letters compare by Unicode
// case folding for every alphabet. A letter of the pattern typed without a diacritic also matches the Serbian letters
// with one: c matches č and ć, s matches š, z matches ž, d matches đ; a letter with one matches only itself (č does not
// match c). Two letters "dj" of the pattern, the way đ is typed without its diacritic, also match the one letter đ
// (and still d or đ followed by j); đ matches only đ. The letters of a list compare by case folding alone.
bool JetLike(const QString& pattern, const QString& text);

// A stretch of a text: where it starts and how long it is, in UTF-16 units.
struct TTextPlace {
  qsizetype start;
  qsizetype length;
  bool operator==(const TTextPlace&) const = default;
};

// Every place in `text` where a search for `search` finds it, by the rule of the pattern "%search%" that holds the
// search literally (as SearchStatement makes it): case-folded, a letter typed without its diacritic finding the
// letters with one, "dj" finding đ. Left to right and none overlapping; where matches of different lengths begin at
// one place (a "dj" against "đj"), the longest. None for an empty search.
std::vector<TTextPlace> JetSearchPlaces(const QString& search, const QString& text);

// How many times JetLike and the like function have compared a pattern position with a text character on this thread,
// so far: the work a match costs.
std::uint64_t JetLikeComparisons();

// The ordering of the SERBIAN collation: case-insensitive, c < č < ć < d < đ, s < š, z < ž, and strings equal when
// folded ordered by their code points, so that the order is total. Returns <0, 0, >0.
int SerbianCompare(const QString& a, const QString& b);

// A search text made safe to stand inside a double-quoted like pattern and match literally: " is doubled, and %, _
// and [ are wrapped as [%], [_] and [[].
QString EscapeJetLikeText(const QString& text);
