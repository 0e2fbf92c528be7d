// A category's text kept in memory answers a search exactly as the search
// statement does: the same rows in the same order, for every kind of text,
// after this connection's writes and after another connection's.
#include "store/engine/JetSql.h"
#include "store/engine/ListStatements.h"
#include "store/engine/Notebook.h"
#include "store/engine/SearchCopy.h"
#include "store/engine/Sqlite.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <optional>
#include <random>
#include <vector>

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

struct Note {
  const char* title;  // nullptr for null
  const char* body;
  const char* entered;
  int favorite;
};

// Near misses abound: letters with and without diacritics in both cases, equal titles told apart by date and
// favourite, null and empty fields, the pattern's own characters, combining marks and the Kelvin sign.
const Note kNotes[] = {
    {"Šargarepa", "narandžasta, slatka", "2024-01-02", 0},
    {"sargarepa", "bez kvačica", "2024-01-03", 1},
    {"ĆEVAPI", "sa lukom", "2024-01-04", 0},
    {"cevapčići", "Đorđe ih voli", "2024-01-05", 0},
    {"Isti naslov", "prvi", "2024-02-01", 1},
    {"Isti naslov", "drugi", "2024-01-01", 0},
    {"isti NASLOV", "treći", "2024-01-01", 1},
    {"Isti naslov", "četvrti", nullptr, 0},
    {nullptr, "bez naslova, 50% popusta", "2024-03-01", 0},
    {"Bez teksta", nullptr, "2024-03-02", 0},
    {nullptr, nullptr, "2024-03-03", 0},
    {"", "", "2024-03-04", 0},
    {"znak_podvlake", "[zagrada] i \"navodnici\"", "2024-03-05", 0},
    {"Kafe", "cafe\xCC\x81 sa akcentom", "2024-03-06", 0},
    {"Kelvin", "300 \xE2\x84\xAA napolju", "2024-03-07", 0},
    {"djordje", "DORDE bez kvačica", "2024-03-08", 1},
    {"Žaba", "žuta ŽABA", "2024-03-09", 0},
    {"Đak", "ide u školu", "2024-03-10", 0},
    {"Pridjev", "adjektiv, đj i DĐ", "2024-03-11", 0},
};

const char* const kTexts[] = {
    "",      "a",     "sargarepa", "šargarepa",   "SARGAREPA", "cevap", "ćevap",
    "dorde", "đorđe", "djordje",   "isti naslov", "%",         "50%",   "_",
    "\"",    "[",     "[zagrada]", "é",           "e\xCC\x81", "k",     "\xE2\x84\xAA",
    "zaba",  "žaba",  "ž",         "c",           "zzz nema",  "bez",   "dj",
    "DJ",    "djak",  "đak",       "djordje",     "dje",       "adj",   "djj",
    "dđ",    "ddj",   "đj",        "jak",         "djdj",      "đ",     "dj dj dj dj",
};

class SearchCopyTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    MakeNotebook(QStringLiteral("db.mdb"));
  }

  // Makes the notebook anew, under `name`, and opens it as FDb.
  void MakeNotebook(const QString& name) {
    FDb.reset();
    FPath = FDir.filePath(name);
    CreateNotebook(FPath, kNotebookPassword, [](TSqlDatabase& db) {
      db.Exec(QStringLiteral("INSERT INTO kategorije (ID, Category) VALUES (1, 'Kuhinja'), (2, 'Posao')"));
      TSqlStatement add = db.Prepare(
          QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES (?, ?, ?, ?, ?)"));
      for (int category : {1, 2}) {
        for (const Note& n : kNotes) {
          add.Bind(1, n.title ? QVariant(Q(n.title)) : QVariant());
          add.Bind(2, n.body ? QVariant(Q(n.body)) : QVariant());
          add.Bind(3, n.entered ? QVariant(Q(n.entered)) : QVariant());
          add.Bind(4, QVariant(category));
          add.Bind(5, QVariant(n.favorite));
          add.Step();
          add.Reset();
        }
      }
    });
    FDb = std::make_unique<TSqlDatabase>(FPath, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  }

  // The entries the search page's statement gives, in its order, by their keys (the table's first column); for
  // kEveryCategory, those of the search of every category.
  std::vector<qint64> Statement(qint64 category, const QString& searched) {
    TSqlStatement st = FDb->Prepare(TranslateJetSql(category == kEveryCategory ? SearchEveryCategoryStatement(searched)
                                                                               : SearchStatement(category, searched)));
    std::vector<qint64> keys;
    while (st.Step()) keys.push_back(st.ColumnInt64(0));
    return keys;
  }

  // Every text of the table finds the same entries both ways.
  void ExpectSameAsStatement(TSearchCopies& copies, qint64 category) {
    for (const char* text : kTexts) {
      const QString searched = Q(text);
      const std::optional<std::vector<qint64>> found = copies.Search(category, searched);
      ASSERT_TRUE(found) << "search for \"" << text << "\"";
      EXPECT_EQ(*found, Statement(category, searched)) << "search for \"" << text << "\"";
    }
  }

  QTemporaryDir FDir;
  QString FPath;
  std::unique_ptr<TSqlDatabase> FDb;
};

TEST_F(SearchCopyTest, FindsWhatTheStatementFindsInItsOrder) {
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(1);
  ASSERT_TRUE(copies.WaitUntilRead(1));
  ExpectSameAsStatement(copies, 1);
  // The table is not empty-handed: diacritics left out find, diacritics written do not.
  EXPECT_EQ(copies.Search(1, QStringLiteral("sargarepa"))->size(), 2u);
  EXPECT_EQ(copies.Search(1, Q("šargarepa"))->size(), 1u);
  // "dj" is đ typed without its diacritic: it finds Đak, Đorđe and the literal "dj"s; đ typed finds only đ.
  EXPECT_EQ(copies.Search(1, QStringLiteral("djak"))->size(), 1u);
  EXPECT_EQ(copies.Search(1, QStringLiteral("DJ"))->size(), 4u);
  EXPECT_EQ(copies.Search(1, Q("đ"))->size(), 3u);
  // Halves of surrogate pairs alone, as a pasted text may hold them, find what the statement finds.
  for (const QString& text : {QString(QChar(0xD800)), u'a' + QString(QChar(0xDC00)) + u'b'})
    EXPECT_EQ(copies.Search(1, text), Statement(1, text));
  // An empty text finds every entry with a title or a body.
  EXPECT_EQ(copies.Search(1, QString())->size(), std::size(kNotes) - 1);
}

TEST_F(SearchCopyTest, AnswersOnlyForACategoryItHolds) {
  TSearchCopies copies(*FDb, kNotebookPassword);
  EXPECT_FALSE(copies.Search(1, QStringLiteral("a")));  // not held
  copies.Hold(1);
  ASSERT_TRUE(copies.WaitUntilRead(1));
  EXPECT_FALSE(copies.Search(2, QStringLiteral("a")));
  // Five "dj"s, each of which may also be đ, are too many spellings to look for one by one.
  EXPECT_FALSE(copies.Search(1, QStringLiteral("djdjdjdjdj")));
  EXPECT_TRUE(copies.Search(1, QStringLiteral("djdjdjdj")));
  copies.Release(1);
  EXPECT_TRUE(copies.Search(1, QStringLiteral("a"))) << "kept until let go";
  copies.Hold(1);
  copies.Release(1);
  copies.LetGoUnheld();
  EXPECT_FALSE(copies.Search(1, QStringLiteral("a")));
}

TEST_F(SearchCopyTest, FollowsThisConnectionsWrites) {
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(1);
  ASSERT_TRUE(copies.WaitUntilRead(1));
  const char* const writes[] = {
      "INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES ('Novi sargarepa', 'telo', '2024-05-01', 1)",
      "UPDATE notes SET Title = 'Aaa prvi' WHERE Title = 'Žaba' AND Cat_id = 1",
      "UPDATE notes SET Body = 'sada ćevap' WHERE Title = 'Kafe' AND Cat_id = 1",
      "UPDATE notes SET Favorite = 1 WHERE Body = 'drugi' AND Cat_id = 1",
      "DELETE FROM notes WHERE Title = 'sargarepa' AND Cat_id = 1",
      "UPDATE notes SET Cat_id = 2 WHERE Title = 'ĆEVAPI' AND Cat_id = 1",
      "UPDATE notes SET Cat_id = 1 WHERE Title = 'djordje' AND Cat_id = 2",
  };
  for (const char* sql : writes) {
    FDb->Exec(Q(sql));
    ExpectSameAsStatement(copies, 1);
  }
  // A write that is rolled back leaves the notebook, and the answers, as they were, once the copy is read again.
  FDb->Exec(QStringLiteral("BEGIN"));
  FDb->Exec(QStringLiteral("DELETE FROM notes WHERE Cat_id = 1 AND Title LIKE '%isti%'"));
  FDb->Exec(QStringLiteral("ROLLBACK"));
  EXPECT_FALSE(copies.Search(1, QStringLiteral("isti")));
  ASSERT_TRUE(copies.WaitUntilRead(1));
  ExpectSameAsStatement(copies, 1);
}

// The whole notebook's copy answers a search of every category as its statement does: the same entries of both
// categories, the entries alike in title, date and flag told apart by their keys, before and after this connection's
// writes (an entry moved to the other category among them) and another connection's.
TEST_F(SearchCopyTest, EveryCategoryFindsWhatItsStatementFinds) {
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(kEveryCategory);
  ASSERT_TRUE(copies.WaitUntilRead(kEveryCategory));
  EXPECT_EQ(copies.State(kEveryCategory), TSearchCopies::TState::Read);
  ExpectSameAsStatement(copies, kEveryCategory);
  EXPECT_EQ(copies.Search(kEveryCategory, QStringLiteral("sargarepa"))->size(), 4u);
  ExpectSameAsStatement(copies, 1);
  const char* const writes[] = {
      "INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES ('Isti naslov', 'sargarepa', '2024-02-01', 2)",
      "UPDATE notes SET Title = 'Aaa prvi' WHERE Title = 'Žaba' AND Cat_id = 2",
      "UPDATE notes SET Favorite = 1 WHERE Body = 'drugi' AND Cat_id = 1",
      "UPDATE notes SET Cat_id = 2 WHERE Title = 'ĆEVAPI' AND Cat_id = 1",
      "DELETE FROM notes WHERE Title = 'sargarepa' AND Cat_id = 1",
  };
  for (const char* sql : writes) {
    FDb->Exec(Q(sql));
    ExpectSameAsStatement(copies, kEveryCategory);
    ExpectSameAsStatement(copies, 2);
  }
  {
    TSqlDatabase other(FPath, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    RegisterJetDialect(other.Handle());
    other.Exec(QStringLiteral("DELETE FROM kategorije WHERE ID = 1"));
  }
  EXPECT_FALSE(copies.Search(kEveryCategory, QStringLiteral("a")));
  ASSERT_TRUE(copies.WaitUntilRead(kEveryCategory));
  ExpectSameAsStatement(copies, kEveryCategory);
}

// The notebook's text stands in memory once: while the whole notebook's copy is kept, a category's own copy goes, the
// whole one answers its searches, and once that is let go the category's is read again.
TEST_F(SearchCopyTest, TheWholeNotebooksCopyStandsInForEachCategorys) {
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(1);
  ASSERT_TRUE(copies.WaitUntilRead(1));
  const std::size_t one = copies.Bytes();
  copies.Hold(kEveryCategory);
  ASSERT_TRUE(copies.WaitUntilRead(kEveryCategory));
  EXPECT_EQ(copies.State(1), TSearchCopies::TState::Read);
  EXPECT_LE(copies.Bytes(), one + one) << "no copy of category 1 beside the whole notebook's";
  ExpectSameAsStatement(copies, 1);
  copies.Hold(2);
  EXPECT_FALSE(copies.WaitUntilRead(2)) << "not read while the whole notebook's answers";
  ExpectSameAsStatement(copies, 2);
  copies.Release(kEveryCategory);
  copies.LetGoUnheld();
  ASSERT_TRUE(copies.WaitUntilRead(1));
  ASSERT_TRUE(copies.WaitUntilRead(2));
  EXPECT_EQ(copies.Bytes(), one + one);
  ExpectSameAsStatement(copies, 1);
  ExpectSameAsStatement(copies, 2);
}

TEST_F(SearchCopyTest, ANotebookTooLargeForItsCopyIsLeftToTheStatement) {
  TSearchCopies copies(*FDb, kNotebookPassword, 512);
  copies.Hold(kEveryCategory);
  EXPECT_FALSE(copies.WaitUntilRead(kEveryCategory));
  EXPECT_FALSE(copies.Search(kEveryCategory, QStringLiteral("a")));
  EXPECT_EQ(copies.State(kEveryCategory), TSearchCopies::TState::TooLarge);
  EXPECT_EQ(copies.Bytes(), 0u);
}

// A notebook whose text passes the limit while a category's fits: the category's copy, let go while the whole
// notebook's was read, is read again once that turns out too large, and answers.
TEST_F(SearchCopyTest, ACategoryIsReadAgainWhenTheWholeNotebookIsTooLarge) {
  TSearchCopies copies(*FDb, kNotebookPassword, 600);
  copies.Hold(1);
  ASSERT_TRUE(copies.WaitUntilRead(1));
  copies.Hold(kEveryCategory);
  EXPECT_FALSE(copies.WaitUntilRead(kEveryCategory));
  EXPECT_EQ(copies.State(kEveryCategory), TSearchCopies::TState::TooLarge);
  ASSERT_TRUE(copies.WaitUntilRead(1));
  ExpectSameAsStatement(copies, 1);
}

// A write inside a transaction is not settled until the transaction ends: while it is open the statement answers,
// and after it the copy answers with the write where it was committed and without it where it was undone, whether
// the copy was read before the transaction began or while it was open.
TEST_F(SearchCopyTest, AnswersAsTheStatementAroundTransactions) {
  const char* const update = "UPDATE notes SET Body = 'ananas' WHERE Title = 'Kafe' AND Cat_id = 1";
  const char* const insert = "INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES ('Novi', 'ananas', NULL, 1)";
  const char* const remove = "DELETE FROM notes WHERE Body = 'narandžasta, slatka' AND Cat_id = 1";
  const struct {
    const char* name;
    bool copyInside;                 // the copy is begun, and read, while the write is open
    std::vector<const char*> steps;  // after BEGIN; the last ends the transaction
    const char* text;                // a search the write changes
  } cases[] = {
      {"update rolled back", false, {update, "ROLLBACK"}, "ananas"},
      {"insert rolled back", false, {insert, "ROLLBACK"}, "ananas"},
      {"delete rolled back", false, {remove, "ROLLBACK"}, "narand"},
      {"update committed", false, {update, "COMMIT"}, "ananas"},
      {"insert committed", false, {insert, "COMMIT"}, "ananas"},
      {"delete committed", false, {remove, "COMMIT"}, "narand"},
      {"update undone to a savepoint, then committed",
       false,
       {"SAVEPOINT s", update, "ROLLBACK TO s", "COMMIT"},
       "ananas"},
      {"copy begun while an update is open, rolled back", true, {update, "ROLLBACK"}, "ananas"},
      {"copy begun while an update is open, committed", true, {update, "COMMIT"}, "ananas"},
      {"copy begun while a delete is open, committed", true, {remove, "COMMIT"}, "narand"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeNotebook(QString::fromUtf8(c.name) + QStringLiteral(".mdb"));
    const QString searched = QString::fromUtf8(c.text);
    {
      TSearchCopies copies(*FDb, kNotebookPassword);
      // The copy's answer, or the statement's where it gives none.
      const auto answer = [&] { return copies.Search(1, searched).value_or(Statement(1, searched)); };
      if (!c.copyInside) {
        copies.Hold(1);
        ASSERT_TRUE(copies.WaitUntilRead(1));
      }
      FDb->Exec(QStringLiteral("BEGIN"));
      for (std::size_t i = 0; i + 1 < c.steps.size(); ++i) {
        FDb->Exec(Q(c.steps[i]));
        if (c.copyInside && i == 0) {
          copies.Hold(1);
          // Waits for its reader, whose copy does not answer yet.
          EXPECT_FALSE(copies.WaitUntilRead(1));
        }
        EXPECT_EQ(answer(), Statement(1, searched)) << "after " << c.steps[i];
        EXPECT_FALSE(copies.Search(1, searched)) << "the copy answered inside the transaction";
      }
      FDb->Exec(Q(c.steps.back()));
      EXPECT_EQ(answer(), Statement(1, searched)) << "after " << c.steps.back();
      // Read again where it had to be, it answers again, as the statement does.
      bool read = false;
      for (int tries = 0; tries < 3 && !read; ++tries) read = copies.WaitUntilRead(1);
      ASSERT_TRUE(read);
      EXPECT_EQ(copies.Search(1, searched), Statement(1, searched));
      ExpectSameAsStatement(copies, 1);
    }
  }
}

TEST_F(SearchCopyTest, AnotherConnectionsWriteMakesItReadAgain) {
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(1);
  ASSERT_TRUE(copies.WaitUntilRead(1));
  {
    TSqlDatabase other(FPath, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    RegisterJetDialect(other.Handle());
    other.Exec(Q("UPDATE notes SET Body = 'šargarepa drugde' WHERE Title = 'Kelvin' AND Cat_id = 1"));
  }
  EXPECT_FALSE(copies.Search(1, QStringLiteral("sargarepa")));
  ASSERT_TRUE(copies.WaitUntilRead(1));
  ExpectSameAsStatement(copies, 1);
}

TEST_F(SearchCopyTest, ADeletedCategoryIsReadAgainEmpty) {
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(1);
  ASSERT_TRUE(copies.WaitUntilRead(1));
  FDb->Exec(QStringLiteral("DELETE FROM kategorije WHERE ID = 1"));
  EXPECT_FALSE(copies.Search(1, QStringLiteral("a")));
  ASSERT_TRUE(copies.WaitUntilRead(1));
  EXPECT_EQ(copies.Search(1, QString())->size(), 0u);
}

TEST_F(SearchCopyTest, ACategoryTooLargeIsLeftToTheStatement) {
  TSearchCopies copies(*FDb, kNotebookPassword, 256);
  copies.Hold(1);
  EXPECT_FALSE(copies.WaitUntilRead(1));
  EXPECT_FALSE(copies.Search(1, QStringLiteral("a")));
  EXPECT_EQ(copies.Bytes(), 0u);
}

TEST_F(SearchCopyTest, ANotebookLockedWhileReadingIsTriedAgain) {
  // Waits for the lock no longer than it takes to see it.
  sqlite3_busy_timeout(FDb->Handle(), 1);
  TSqlDatabase other(FPath, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  other.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(1);
  EXPECT_FALSE(copies.WaitUntilRead(1));
  other.Exec(QStringLiteral("COMMIT"));
  // The failed copy is begun again by the next search, which the statement answers.
  EXPECT_FALSE(copies.Search(1, QStringLiteral("a")));
  ASSERT_TRUE(copies.WaitUntilRead(1));
  ExpectSameAsStatement(copies, 1);
}

// Titles, bodies and texts from a few letters that differ only by case and diacritics: every way a text can nearly
// match is tried, and both ways agree on each.
TEST_F(SearchCopyTest, AgreesWithTheStatementOnRandomNearMisses) {
  const QString letters = Q("cčćCĆsšŠzžŽdđĐjJa x");
  std::mt19937 random(5);
  const auto word = [&](int longest) {
    QString w;
    for (int n = int(random() % std::uint32_t(longest + 1)); n > 0; --n) w += letters[int(random() % letters.size())];
    return w;
  };
  {
    TSqlStatement add =
        FDb->Prepare(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES (?, ?, NULL, 3)"));
    FDb->Exec(QStringLiteral("INSERT INTO kategorije (ID, Category) VALUES (3, 'Slova')"));
    for (int i = 0; i < 300; ++i) {
      add.Bind(1, QVariant(word(8)));
      add.Bind(2, QVariant(word(40)));
      add.Step();
      add.Reset();
    }
  }
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(3);
  ASSERT_TRUE(copies.WaitUntilRead(3));
  for (int i = 0; i < 300; ++i) {
    QString text = word(5);
    if (text.isEmpty()) text = QStringLiteral("c");
    EXPECT_EQ(copies.Search(3, text), Statement(3, text)) << "search for \"" << text.toStdString() << "\"";
  }
}

// Long texts: a body of 10 MB is held and searched, and a search text of 10 MB finds what the statement finds.
TEST_F(SearchCopyTest, LongBodiesAndLongTexts) {
  const QString body = QString(10 << 20, u'x') + Q("šargarepa");
  {
    TSqlStatement add =
        FDb->Prepare(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES ('Dugo', ?, NULL, 1)"));
    add.Bind(1, QVariant(body));
    add.Step();
  }
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(1);
  ASSERT_TRUE(copies.WaitUntilRead(1));
  for (const QString& text : {QStringLiteral("xsargarepa"), QString(10 << 20, u'x')}) {
    EXPECT_EQ(copies.Search(1, text), Statement(1, text)) << "a text of " << text.size() << " characters";
  }
}

// A copy of several megabytes is searched in two halves at once: what either half finds, and only that, is found,
// on both sides of where it is split.
TEST_F(SearchCopyTest, ALargeCopyFindsInBothHalves) {
  const QString filler = QStringLiteral("abcdefgh ").repeated(7000);
  {
    TSqlStatement add =
        FDb->Prepare(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES (?, ?, NULL, 4)"));
    FDb->Exec(QStringLiteral("INSERT INTO kategorije (ID, Category) VALUES (4, 'Velika')"));
    for (int i = 0; i < 80; ++i) {
      QString body = filler;
      if (i % 3 == 0) body += Q(" šargarepa");
      if (i % 5 == 0) body.prepend(QStringLiteral("cevapi "));
      if (i % 7 == 0) body.insert(body.size() / 2, Q("ĐAK"));
      add.Bind(1, QVariant(QStringLiteral("Naslov %1").arg(i)));
      add.Bind(2, QVariant(body));
      add.Step();
      add.Reset();
    }
  }
  TSearchCopies copies(*FDb, kNotebookPassword);
  copies.Hold(4);
  ASSERT_TRUE(copies.WaitUntilRead(4));
  ASSERT_GT(copies.Bytes(), std::size_t(4) << 20);
  for (const char* text :
       {"sargarepa", "šargarepa", "cevapi", "ćevapi", "dak", "đak", "djak", "naslov 4", "h abc", "nema"}) {
    const QString searched = Q(text);
    EXPECT_EQ(copies.Search(4, searched), Statement(4, searched)) << "search for \"" << text << "\"";
  }
}

// Entries changed again and again leave their old text unused: the copy's text takes no more than its entries' text
// and a part of it, and clearing out what is unused takes no more memory than the text already takes.
TEST_F(SearchCopyTest, ChangedEntriesKeepTheCopyNearItsTextsSize) {
  constexpr int kEntries = 250;
  constexpr int kPerRound = 16;
  const QString body = QStringLiteral("lorem ipsum ").repeated(350);  // about 4 KB
  // Nothing here needs to outlast the test.
  FDb->Exec(QStringLiteral("PRAGMA synchronous = OFF"));
  FDb->Exec(QStringLiteral("INSERT INTO kategorije (ID, Category) VALUES (5, 'Menja se')"));
  {
    TSqlStatement add =
        FDb->Prepare(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES (?, ?, NULL, 5)"));
    for (int i = 0; i < kEntries; ++i) {
      add.Bind(1, QVariant(QStringLiteral("Naslov %1").arg(i)));
      add.Bind(2, QVariant(body));
      add.Step();
      add.Reset();
    }
  }
  // Room for many times the text, so that it is not the room that bounds it.
  TSearchCopies copies(*FDb, kNotebookPassword, std::size_t(4) << 20);
  copies.Hold(5);
  ASSERT_TRUE(copies.WaitUntilRead(5));
  const std::size_t text = TCategoryText::TextMemory();
  ASSERT_GT(text, std::size_t(kEntries) * 4000);
  TCategoryText::ResetPeakTextMemory();
  TSqlStatement change = FDb->Prepare(QStringLiteral("UPDATE notes SET Body = ? WHERE Title = ? AND Cat_id = 5"));
  // Each entry's text rewritten five times over, a few entries before each search.
  for (int round = 0; round < 5 * kEntries / kPerRound; ++round) {
    FDb->Exec(QStringLiteral("BEGIN"));
    for (int k = 0; k < kPerRound; ++k) {
      const int i = (round * kPerRound + k) % kEntries;
      change.Bind(1, QVariant(body + QStringLiteral("kraj%1").arg(round)));
      change.Bind(2, QVariant(QStringLiteral("Naslov %1").arg(i)));
      change.Step();
      change.Reset();
    }
    FDb->Exec(QStringLiteral("COMMIT"));
    const QString searched = QStringLiteral("kraj%1").arg(round);
    ASSERT_EQ(copies.Search(5, searched), Statement(5, searched)) << "round " << round;
  }
  // A quarter more than the text, and a round's changes, with a page for each.
  const std::size_t bound = text + text / 4 + std::size_t(kPerRound) * (body.size() + 64 + 4096);
  EXPECT_LE(TCategoryText::PeakTextMemory(), bound) << "the text takes " << text << " bytes";
}

}  // namespace
