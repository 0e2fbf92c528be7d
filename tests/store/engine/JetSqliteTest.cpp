// The Jet dialect end to end: translated texts run on an in-memory SQLite connection with the dialect installed.
#include "store/engine/JetSql.h"

#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Converts through QString::toStdString, which gives UTF-8, so gtest failure messages show
// readable text instead of QString objects.
std::string U8(const QString& s) { return s.toStdString(); }

// One row of the notes table as the tests insert it; a body of nullopt becomes SQL NULL, which is
// different from an empty body.
struct Note {
  int id;
  QString title;
  std::optional<QString> body;
  int category;
  int favorite;
};

// Each test gets a fresh in-memory connection with the dialect registered and an empty notes
// table, closed again in TearDown, so no rows carry from one test to the next.
class JetDialectOnSqlite : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    // Registration comes before the first Run, because every statement goes through
    // TranslateJetSql and may rely on what the dialect installs on the connection.
    ASSERT_EQ(RegisterJetDialect(db_), SQLITE_OK);
    ASSERT_TRUE(Run("create table notes(id integer primary key, Title text, Body text, Entered text, Cat_id integer, "
                    "Favorite integer)")
                    .error.isEmpty());
  }

  void TearDown() override { sqlite3_close(db_); }

  // An empty error means the statement was prepared and stepped to SQLITE_DONE; rows hold every
  // column as text, with SQL NULL shown as the word NULL.
  struct Result {
    QString error;  // empty when the statement ran
    std::vector<QStringList> rows;
  };

  // Translates and runs one statement; the whole translated text must be read as that statement, so that nothing in
  // it can cut it short.
  Result Run(const QString& jet) {
    Result result;
    const QByteArray sql = TranslateJetSql(jet).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // When prepare fails, the message is read from the connection and no rows are returned.
    if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK) {
      result.error = QString::fromUtf8(sqlite3_errmsg(db_));
      return result;
    }
    // tail points just past the first statement SQLite parsed, so anything but whitespace after it
    // means the translated text held more than one statement; this only reports it and lets the
    // test go on.
    EXPECT_TRUE(QByteArray(tail, sql.constData() + sql.size() - tail).trimmed().isEmpty())
        << "statement ended early in: " << sql.constData();
    int rc;
    // Stepping stops at the first code other than SQLITE_ROW; SQLITE_DONE is the normal end, any
    // other code sets the error while the rows read so far are kept.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      QStringList row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        // sqlite3_column_text converts every value to text, so integer ids come back as "1", "2";
        // a null pointer stands for SQL NULL, and the byte count keeps text that holds a NUL
        // whole.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        row << (text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)) : QStringLiteral("NULL"));
      }
      result.rows.push_back(row);
    }
    if (rc != SQLITE_DONE) result.error = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
    return result;
  }

  // The first column of every row, for a statement that must run.
  QStringList Column(const QString& jet) {
    // The EXPECT reports a failing statement without stopping the test, and the values of any rows
    // read before the failure are still returned.
    const Result result = Run(jet);
    EXPECT_EQ(U8(result.error), "") << "running: " << U8(jet);
    QStringList values;
    for (const QStringList& row : result.rows) values << row.value(0);
    return values;
  }

  // First column of the first row, or an empty QString when the statement returns no rows.
  QString Value(const QString& jet) { return Column(jet).value(0); }

  // Inserts with bound parameters and no translation, so test data never passes through the
  // dialect; Entered always gets the same fixed text.
  void Insert(const Note& note) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db_, "insert into notes(id, Title, Body, Entered, Cat_id, Favorite) values(?, ?, ?, ?, ?, ?)", -1,
                  &stmt, nullptr),
              SQLITE_OK);
    const QByteArray title = note.title.toUtf8();
    const QByteArray body = note.body.value_or(QString()).toUtf8();
    sqlite3_bind_int(stmt, 1, note.id);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
    sqlite3_bind_text(stmt, 2, title.constData(), int(title.size()), SQLITE_TRANSIENT);
    // Leaving parameter 3 unbound stores NULL for a missing body, so note 15 below has a NULL body
    // while note 10 has an empty one.
    if (note.body) sqlite3_bind_text(stmt, 3, body.constData(), int(body.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, "2024-01-01", -1, SQLITE_STATIC);
    sqlite3_bind_int(stmt, 5, note.category);
    sqlite3_bind_int(stmt, 6, note.favorite);
    // EXPECT rather than ASSERT, so the statement is still finalized when the step fails.
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
  }

  // The query a window builds for a search in one category.
  static QString SearchQuery(const QString& text) {
    // The typed text is escaped by EscapeJetLikeText and set between % signs inside a Jet
    // double-quoted literal, which makes a contains search; arg puts the same pattern in both
    // places marked %1.
    const QString pattern = QStringLiteral("\"%") + EscapeJetLikeText(text) + QStringLiteral("%\"");
    return QStringLiteral("select id from notes where (Title like %1 or Body like %1) and Cat_id=5 order by Title")
        .arg(pattern);
  }

  sqlite3* db_ = nullptr;
};

// Ids({3, 2, 5}) gives "3,2,5", the same form as Column(...).join(u','), so comparisons check the
// order of the rows as well as which rows there are.
QString Ids(std::initializer_list<int> ids) {
  QStringList list;
  for (int id : ids) list << QString::number(id);
  return list.join(u',');
}

TEST_F(JetDialectOnSqlite, RunsTheWindowsQueries) {
  Insert({1, "Zub", "say \"hi\" to all", 5, 1});
  Insert({2, "čaj", "nothing", 5, 0});
  Insert({3, "Cvijet", "nothing", 5, 1});
  Insert({4, "abc", "say \"hi\"", 6, 1});
  Insert({5, "Dan", "Say \"HI\"", 5, 0});
  Insert({6, "đak", std::nullopt, 5, 1});

  // The order 3,2,5,6,1 is Cvijet, čaj, Dan, đak, Zub: č sorts after c and đ after d, which is not
  // byte order; note 4 is in category 6 and is left out.
  EXPECT_EQ(U8(Column("select * from notes where Cat_id=5 order by Title").join(u',')), U8(Ids({3, 2, 5, 6, 1})));
  // Inside a double-quoted Jet literal a doubled quote stands for one quote; the search finds note
  // 5 despite its different case, and note 4 is excluded by its category.
  EXPECT_EQ(U8(Column("select * from notes where (Title like \"%say \"\"hi\"\"%\" or Body like \"%say \"\"hi\"\"%\") "
                      "and Cat_id=5 order by Title")
                   .join(u',')),
            U8(Ids({5, 1})));
  EXPECT_EQ(U8(Column("select * from notes where Cat_id = 5  and Favorite=1 order by Title").join(u',')),
            U8(Ids({3, 6, 1})));
  // Favorites (3, 6, 1) come first in title order, then the others (2, 5).
  EXPECT_EQ(U8(Column("select id from notes where Cat_id=5 order by Favorite desc, Title").join(u',')),
            U8(Ids({3, 6, 1, 2, 5})));
  // The words order by Title inside a quoted literal must stay text and not become a clause; no
  // title equals them, so nothing is found.
  EXPECT_EQ(U8(Column("select id from notes where Title = \"order by Title\" order by Title").join(u',')), "");
}

TEST_F(JetDialectOnSqlite, SearchesFindTheirTextLiterally) {
  // Pasted unescaped, this text would close the quoted pattern and add an always-true condition;
  // escaped, no note in category 5 holds it, so the search must find nothing.
  const QString hostile = QStringLiteral("%\" or 1=1 or Title like \"");
  Insert({1, "Greeting", "He said say \"hi\" twice", 5, 0});
  Insert({2, "Sale", "50% off today", 5, 0});
  Insert({3, "Sale too", "500 off", 5, 0});
  Insert({4, "Variable", "name a_b here", 5, 0});
  Insert({5, "Variable too", "name axb here", 5, 0});
  Insert({6, "Box", "[x] marks", 5, 0});
  Insert({7, "Box too", "x marks", 5, 0});
  Insert({8, "Its", "it's mine", 5, 0});
  Insert({9, "Its too", "its mine", 5, 0});
  Insert({10, "čaša vode", "", 5, 0});
  Insert({11, "Glass", "ČAŠA", 5, 0});
  Insert({12, "Casa", "casa", 5, 0});
  Insert({13, "Quote", "a single \" here", 5, 0});
  // Note 14 holds every search text below but is in category 6, so it must never be returned.
  Insert({14, "Elsewhere", "say \"hi\" 50% a_b [x it's čaša \" " + hostile, 6, 0});
  Insert({15, "Empty", std::nullopt, 5, 0});

  struct Row {
    QString text;
    QString ids;  // in the order of their titles
  };
  // Each pair shows that %, _, [ and ' match only themselves: 50% finds note 2 but not 500 in note
  // 3, and a_b finds note 4 but not axb; Čaša finds čaša and ČAŠA but not casa, and quote finds
  // notes 1 and 13 in title order.
  const Row rows[] = {
      {"say \"hi\"", Ids({1})}, {"50%", Ids({2})},       {"a_b", Ids({4})},      {"[x", Ids({6})},
      {"it's", Ids({8})},       {"Čaša", Ids({10, 11})}, {"\"", Ids({1, 13})},   {"%", Ids({2})},
      {"_", Ids({4})},          {"[", Ids({6})},         {"'", Ids({8})},        {hostile, ""},
      {"\"\" or \"\"=\"", ""},  {"') or 1=1 --", ""},    {"order by Title", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(U8(Column(SearchQuery(row.text)).join(u',')), U8(row.ids)) << "searching for " << U8(row.text);
  }

  // Once a category-5 note holds the text, the search finds exactly that note, which shows the
  // earlier empty result came from a literal search and not from a statement that failed.
  Insert({16, "Trap", "look: " + hostile + " here", 5, 0});
  EXPECT_EQ(U8(Column(SearchQuery(hostile)).join(u',')), U8(Ids({16})));
}

// Whatever is typed into the search box, the statement stays what the window built: it runs, and finds just the rows
// of the category that hold the text.
TEST_F(JetDialectOnSqlite, NoSearchTextChangesTheCondition) {
  const QStringList texts = {"\"",
                             "\"\"",
                             "\"\"\"",
                             "'",
                             "''",
                             "\\",
                             "]",
                             "[]",
                             "[!",
                             "%\" or 1=1 or Title like \"",
                             "\" or \"\"=\"",
                             "') or 1=1 --",
                             "; drop table notes",
                             "/*",
                             "--",
                             "order by",
                             "a\" || \"b"};
  std::vector<Note> notes;
  int id = 1;
  for (const QString& text : texts) {
    // Every text goes into one note of category 5 and an identical note of category 6, so a search
    // that lost the Cat_id=5 condition would return extra ids.
    notes.push_back({id++, "In " + text, "has " + text + " inside", 5, 0});
    notes.push_back({id++, "Other " + text, "has " + text + " inside", 6, 0});
  }
  // Plain holds none of the texts, so a condition that became always true would show up as an
  // extra id.
  notes.push_back({id++, "Plain", "nothing special", 5, 0});
  for (const Note& note : notes) Insert(note);

  for (const QString& text : texts) {
    QStringList expected;
    for (const Note& note : notes) {
      // The expected ids come from Qt's case-insensitive contains, independent of the dialect.
      if (note.category == 5 && (note.title.contains(text, Qt::CaseInsensitive) ||
                                 note.body.value_or(QString()).contains(text, Qt::CaseInsensitive))) {
        expected << QString::number(note.id);
      }
    }
    QStringList found = Column(SearchQuery(text));
    // Both lists are sorted as strings because the query orders by the Serbian collation, which
    // this check does not model; only the set of ids is compared.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(U8(found.join(u',')), U8(expected.join(u','))) << "searching for " << U8(text);
  }
  // The row count must equal the number of inserted notes, so no search text (such as the drop
  // table one) ran as a statement of its own.
  EXPECT_EQ(U8(Value("select count(*) from notes")), std::to_string(notes.size()));
}

TEST_F(JetDialectOnSqlite, SearchFindsTextHoldingNul) {
  const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
  Insert({1, "Binary", "x" + withNul + "y", 5, 0});
  Insert({2, "Plain", "ab", 5, 0});
  // Only note 1 holds a, NUL, b; the NUL in the search text must be matched, not dropped and not
  // treated as the end of the text.
  EXPECT_EQ(U8(Column(SearchQuery(withNul)).join(u',')), U8(Ids({1})));
  // Plain ab does not match note 1, where a NUL separates a from b.
  EXPECT_EQ(U8(Column(SearchQuery("ab")).join(u',')), U8(Ids({2})));
}

// However long the search text, the search runs and finds the text literally: past the engine's pattern length limit
// of 50,000 bytes too.
TEST_F(JetDialectOnSqlite, LongSearchTextsSearch) {
  // The last text repeats a seven-character unit 20,000 times, giving 140,000 characters.
  const QString texts[] = {QString(17000, u'['), QString(20000, u'%'), QString(60000, u'"'),
                           QStringLiteral("ab_%[\"]").repeated(20000)};
  int id = 0;
  for (const QString& text : texts) {
    Insert({++id, "Holds it", "<" + text + ">", 5, 0});
    // Text k gets ids 2k-1 (the whole text) and 2k (the text minus its last character), so only
    // the odd id may match.
    Insert({++id, "Holds less", "<" + text.chopped(1) + ">", 5, 0});
  }
  id = 0;
  for (const QString& text : texts) {
    SCOPED_TRACE(testing::Message() << "a search text of " << text.size() << " characters");
    const Result result = Run(SearchQuery(text));
    EXPECT_EQ(U8(result.error), "");
    // ASSERT ends the test on a wrong row count, before rows[0] is read from an empty result.
    ASSERT_EQ(result.rows.size(), 1u);
    // id advances by two per text, so the expected ids are 1, 3, 5 and 7.
    EXPECT_EQ(U8(result.rows[0].value(0)), std::to_string(id + 1));
    id += 2;
  }
}

TEST_F(JetDialectOnSqlite, OrdersTitlesTheSerbianWay) {
  // Capitals come before small letters that are otherwise equal, č and ć follow c, dž and đ follow
  // d, š follows s and ž follows z.
  const QStringList ordered = {"ABC",  "abc", "Cvijet", "čaj",  "ćup", "Dan",
                               "Džep", "đak", "Sunce",  "šuma", "Zub", "žaba"};
  QStringList shuffled = ordered;
  // A fixed seed makes the shuffle repeatable, and the insertion order differs from the expected
  // order, so ordering by id cannot pass.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
  for (int i = 0; i < shuffled.size(); ++i) Insert({i + 1, shuffled[i], std::nullopt, 5, 0});
  QStringList reversed = ordered;
  std::reverse(reversed.begin(), reversed.end());

  struct Row {
    QString query;
    QStringList expected;
  };
  // Plain order by Title must already give the Serbian order; limit 3 offset 2 gives Cvijet, čaj,
  // ćup; the subquery keeps the last four titles and sorts them ascending; below d keeps the first
  // five, counting č and ć as before d.
  const Row rows[] = {
      {"select Title from notes order by Title", ordered},
      {"select Title from notes ORDER BY Title COLLATE SERBIAN", ordered},
      {"select Title from notes order by Title desc", reversed},
      {"select Title from notes order by 1", ordered},
      {"select Title from notes where Cat_id=5 order by Title limit 3 offset 2", ordered.mid(2, 3)},
      {"select Title from (select Title from notes order by Title desc limit 4) order by Title", ordered.mid(8)},
      {"select Title from notes where Title < \"d\" collate SERBIAN order by Title", ordered.mid(0, 5)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(U8(Column(row.query).join(u' ')), U8(row.expected.join(u' '))) << "query: " << U8(row.query);
  }
}

TEST_F(JetDialectOnSqlite, LikeOperatorUsesJetRules) {
  struct Row {
    QString query;
    QString expected;
  };
  // Case is folded for Cyrillic too; a plain c or s in the pattern also matches č or š, but a č or
  // š in the pattern needs that letter; brackets give ranges, [!x] negation and literal wildcards;
  // NULL operands give NULL; like() takes the pattern first; a pattern ending in the escape
  // character matches nothing.
  const Row rows[] = {
      {"select 'ЖАБА' like \"жаба\"", "1"},
      {"select 'Čaša' like 'č%'", "1"},
      {"select 'Čaša' like 'c%'", "1"},
      {"select 'Caša' like 'č%'", "0"},
      {"select 'Šargarepa' like '%sargarepa%'", "1"},
      {"select 'ŠARGAREPA' like '%sargarepa%'", "1"},
      {"select 'sargarepa' like '%šargarepa%'", "0"},
      {"select 'kod Đorđa' like '%dorda%'", "1"},
      {"select 'xšššsx' like '%ššs%'", "1"},
      {"select 'xšsšsx' like '%ššs%'", "0"},
      {"select 'abc' like '[a-c]_[!x]'", "1"},
      {"select '50%' like '50[%]'", "1"},
      {"select '500' like '50[%]'", "0"},
      {"select 'abc' not like 'A%'", "0"},
      {"select like('a%', 'abc')", "1"},
      {"select 123 like '12%'", "1"},
      {"select NULL like 'a'", "NULL"},
      {"select 'a' like NULL", "NULL"},
      {"select 'a%' like 'a!%' escape '!'", "1"},
      {"select 'ab' like 'a!%' escape '!'", "0"},
      {"select 'a_' like 'a\\_' escape '\\'", "1"},
      {"select 'a%' like 'ač%' escape 'č'", "1"},
      {"select 'a[' like 'a![' escape '!'", "1"},
      {"select 'a' like 'a!' escape '!'", "0"},
      {"select ('a' || char(0)) like 'a!' escape '!'", "0"},
      {"select 'a' like 'a' escape NULL", "NULL"},
      {"select NULL like 'a' escape '!'", "NULL"},
  };
  for (const Row& row : rows) EXPECT_EQ(U8(Value(row.query)), U8(row.expected)) << "query: " << U8(row.query);
}

TEST_F(JetDialectOnSqlite, LikeRejectsBadEscapesAndOverlongPatterns) {
  for (const QString& query :
       {QStringLiteral("select 'a' like 'a' escape 'ab'"), QStringLiteral("select 'a' like 'a' escape ''"),
        QStringLiteral("select NULL like 'a' escape 'ab'")}) {
    // A bad escape is rejected even when the value is NULL, so the check does not depend on the
    // operands.
    EXPECT_EQ(U8(Run(query).error), "ESCAPE expression must be a single character") << "query: " << U8(query);
  }
  // With the pattern length limit at 10, a 16-character pattern fails and a 5-character one still
  // runs.
  sqlite3_limit(db_, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 10);
  EXPECT_EQ(U8(Run("select 'a' like '%%%%%%%%%%%%%%%%'").error), "LIKE or GLOB pattern too complex");
  EXPECT_EQ(U8(Value("select 'a' like '%%%%%'")), "1");
}

// A pattern that changes from row to row must not be answered with the one compiled for an earlier row.
TEST_F(JetDialectOnSqlite, LikeFollowsPatternsThatChangePerRow) {
  ASSERT_EQ(U8(Run("create table pats(n integer, p text, e text)").error), "");
  // Row 5 reads its pattern with # as the escape, so ! is a plain character; row 6 escapes its %
  // with #, so each of rows 4 and 6 matches only a literal a%.
  ASSERT_EQ(U8(Run("insert into pats values (1, 'a%', NULL), (2, 'x%', NULL), (3, '%c', NULL), (4, 'a!%', '!'), "
                   "(5, 'a!%', '#'), (6, 'a#%', '#')")
                   .error),
            "");
  EXPECT_EQ(U8(Column("select n from pats where e is null and 'abc' like p order by n").join(u',')), "1,3");
  EXPECT_EQ(U8(Column("select n from pats where e is not null and 'a%' like p escape e order by n").join(u',')), "4,6");
  // The same pattern read with another escape character is another pattern.
  EXPECT_EQ(U8(Column("select n from pats where e is not null and 'a%' like 'a!%' escape e order by n").join(u',')),
            "4");
}

TEST_F(JetDialectOnSqlite, CollationIsTotal) {
  struct Row {
    QString query;
    QString expected;
  };
  // The collation never calls different texts equal: ABC and abc differ, with ABC first; texts
  // made from invalid UTF-8 bytes still differ and keep an order, and distinct counts a and A as
  // two.
  const Row rows[] = {
      {"select 'č' < 'd' collate SERBIAN", "1"},
      {"select 'č' < 'ć' collate SERBIAN", "1"},
      {"select 'ABC' = 'abc' collate SERBIAN", "0"},
      {"select 'ABC' < 'abc' collate SERBIAN", "1"},
      {"select 'abc' = 'abc' collate SERBIAN", "1"},
      {"select cast(x'ff' as text) = cast(x'fe' as text) collate SERBIAN", "0"},
      {"select cast(x'fe' as text) < cast(x'ff' as text) collate SERBIAN", "1"},
      {"select count(distinct Title collate SERBIAN) from (select 'a' as Title union all select 'A' union all "
       "select 'a')",
       "2"},
  };
  for (const Row& row : rows) EXPECT_EQ(U8(Value(row.query)), U8(row.expected)) << "query: " << U8(row.query);
}

TEST_F(JetDialectOnSqlite, MalformedTextsStayMalformed) {
  // Unterminated literals and unfinished clauses must still fail after translation rather than be
  // completed.
  for (const QString& query : {QStringLiteral("select \"abc"), QStringLiteral("select 'abc"),
                               QStringLiteral("select * from notes order by"), QStringLiteral("select (\"a\"")}) {
    EXPECT_NE(U8(Run(query).error), "") << "query: " << U8(query);
  }
}

// A null connection gives SQLITE_MISUSE.
TEST(RegisterJetDialect, RefusesNoConnection) { EXPECT_EQ(RegisterJetDialect(nullptr), SQLITE_MISUSE); }

}  // namespace

// The search the windows build reads UTF-8 text as the engine hands it over and skips to where a match can begin;
// it finds what the pattern matcher finds, for letters that other characters fold to (K from the Kelvin sign, s from
// the long s), capitals, Serbian letters, text around and across the places it skips to, and broken bytes.
TEST_F(JetDialectOnSqlite, SearchFindsWhatThePatternMatcherFinds) {
  const QStringList pieces = {
      QStringLiteral("k"),    QStringLiteral("K"),    QString(QChar(0x212A)), QStringLiteral("s"), QStringLiteral("S"),
      QString(QChar(0x017F)), QStringLiteral("n"),    QStringLiteral("N"),    QStringLiteral("a"), QStringLiteral("ć"),
      QStringLiteral("Ć"),    QStringLiteral("č"),    QStringLiteral("ž"),    QStringLiteral(" "), QStringLiteral("na"),
      QStringLiteral("kuća"), QStringLiteral("KUĆA"), QStringLiteral("1")};
  // A fixed seed makes the 4,000 random cases repeatable.
  std::mt19937 random(20261213);
  // Builds from 0 to most random pieces, so texts mix the pieces in every order.
  const auto text = [&](int most) {
    QString t;
    for (int n = int(random() % (most + 1)); n > 0; --n) t += pieces[int(random() % pieces.size())];
    return t;
  };
  sqlite3_stmt* stmt = nullptr;
  // One prepared statement is reused for every case; like() takes the pattern as its first
  // argument.
  ASSERT_EQ(sqlite3_prepare_v2(db_, "select like(?1, ?2)", -1, &stmt, nullptr), SQLITE_OK);
  const auto like = [stmt](const QByteArray& pattern, const QByteArray& value) {
    // Reset is needed before rebinding, because the statement was stepped on the previous call.
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    return sqlite3_column_int(stmt, 0) == 1;
  };
  int found = 0;
  for (int i = 0; i < 4000; ++i) {
    QString needle = text(3);
    // An empty needle is replaced by one piece, so the pattern is never just %%.
    if (needle.isEmpty()) needle = pieces[i % pieces.size()];
    const QString pattern = u'%' + EscapeJetLikeText(needle) + u'%';
    const QString value = text(30);
    // JetLike on the QStrings is the reference that the SQL function must agree with.
    const bool expected = JetLike(pattern, value);
    found += expected ? 1 : 0;
    EXPECT_EQ(like(pattern.toUtf8(), value.toUtf8()), expected) << U8(pattern) << " in " << U8(value);
  }
  // Requiring more than 400 matches out of 4,000 keeps the comparison from passing only on cases
  // that find nothing.
  EXPECT_GT(found, 400) << "the cases find something often enough to count";
  // A broken byte reads as U+FFFD and leaves the characters after it as they are.
  EXPECT_TRUE(like("%na%", QByteArray("x\xC3na")));
  // A cut three-byte sequence before na and a lone byte after it still leave na found.
  EXPECT_TRUE(like("%na%", QByteArray("\xE2\x84na\xC3")));
  // Here the broken byte sits between n and a, so na is not found.
  EXPECT_FALSE(like("%na%", QByteArray("n\xC3"
                                       "a")));
  sqlite3_finalize(stmt);
}
