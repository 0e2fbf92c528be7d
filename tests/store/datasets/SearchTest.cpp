// The search page's list, answered from its category's copy in memory, shows
// the rows, values and current row the search statement shows, and goes on
// showing them after this program's writes and after another program's.
#include "StoreFixture.h"

#include "store/engine/JetSql.h"
#include "store/engine/ListStatements.h"
#include "store/engine/SearchCopy.h"
#include "store/engine/Sqlite.h"

#include <QCoreApplication>

#include <sqlite3.h>

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Every row of a list as the windows read it: title, body, date, category and favourite, as text.
std::vector<QStringList> Shown(TDataSet* list) {
  std::vector<QStringList> rows;
  for (int i = 0; i < list->RecordCount(); ++i) {
    QStringList row;
    for (const char* field : {"Title", "Body", "Entered", "Cat_id", "Favorite"})
      row << list->FieldByName(QLatin1String(field))->AsStringAt(i);
    rows.push_back(row);
  }
  return rows;
}

// Whether the connection ran a statement with LIKE: the copy did not answer.
class LikeStatements {
public:
  explicit LikeStatements(TADOConnection* connection) : statements(connection) {}
  bool Take() { return !statements.Take().filter(QStringLiteral(" like ")).isEmpty(); }

private:
  Statements statements;
};

const char* const kTexts[] = {"",  "sargarepa", "šargarepa", "cevap", "ĆEVAP",     "dorde", "isti",
                              "%", "_",         "[",         "\"",    "nema toga", "a",     "telo"};

}  // namespace

class SearchTest : public StoreTest {
protected:
  void SetUp() override {
    StoreTest::SetUp();
    category = AddCategory(QStringLiteral("Kuhinja"));
    other = AddCategory(QStringLiteral("Posao"));
    const char* const notes[][2] = {
        {"Šargarepa", "narandžasta"},
        {"sargarepa", "bez kvačica"},
        {"Ćevapi", "sa lukom"},
        {"Isti", "prvi"},
        {"isti", "drugi"},
        {"ISTI", "treći 50% [x]"},
        {"Đorđe", "\"navodnici\""},
        {"Dorde", "a_b"},
        {"Kafa", "telo"},
    };
    for (const auto& note : notes) {
      AddEntry(category, Q(note[0]), Q(note[1]), note[1][0] == 'b');
      AddEntry(other, Q(note[0]), Q(note[1]));
    }
    list = Query(QStringLiteral("naslov"));
    Run(list, BrowseStatement(category));
    ASSERT_TRUE(connection->SearchCopies()->WaitUntilRead(category));
  }

  // Each text of the table: the list answered from memory shows what the statement shows, the first row current.
  void ExpectEveryTextAsTheStatement() {
    LikeStatements likes(connection);
    for (const char* text : kTexts) {
      const QString statement = SearchStatement(category, Q(text));
      Run(list, statement);
      EXPECT_FALSE(likes.Take()) << "the copy answers the search for \"" << text << "\"";
      const std::vector<QStringList> fromMemory = Shown(list);
      EXPECT_EQ(list->RecNo(), fromMemory.empty() ? 0 : 1);
      TADOQuery* byStatement = Query(QStringLiteral("statement"));
      {
        // Another connection's copies are not read yet: its list runs the statement.
        TADOConnection plain(&owner);
        plain.SetLoginPrompt(false);
        plain.SetConnectionString(connection->ConnectionString());
        plain.Open();
        byStatement->SetConnection(&plain);
        Run(byStatement, statement);
        EXPECT_EQ(fromMemory, Shown(byStatement)) << "search for \"" << text << "\"";
        byStatement->Close();
        byStatement->SetConnection(nullptr);
      }
      delete byStatement;
    }
  }

  qint64 category = 0;
  qint64 other = 0;
  TADOQuery* list = nullptr;
};

TEST_F(SearchTest, AnsweredFromMemoryAsTheStatementAnswers) { ExpectEveryTextAsTheStatement(); }

TEST_F(SearchTest, FollowsThisProgramsWrites) {
  Run(list, SearchStatement(category, QStringLiteral("sargarepa")));
  ASSERT_EQ(list->RecordCount(), 2);
  // A rename through the list itself, a new entry, and a favourite marked, as the windows store them.
  list->Edit();
  list->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("Aaa šargarepa"));
  list->Post();
  AddEntry(category, QStringLiteral("Novi"), Q("još jedna šargarepa"));
  Run(list, BrowseStatement(category));
  list->Last();
  list->Edit();
  list->FieldByName(QStringLiteral("Favorite"))->SetAsInteger(1);
  list->Post();
  ExpectEveryTextAsTheStatement();
  // An entry deleted from the search page's list.
  Run(list, SearchStatement(category, QStringLiteral("isti")));
  list->Delete();
  ExpectEveryTextAsTheStatement();
}

TEST_F(SearchTest, AnotherProgramsWriteIsSeen) {
  {
    TSqlDatabase another(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    another.Exec(QStringLiteral("UPDATE notes SET Body = 'sargarepa i ovde' WHERE Title = 'Kafa' AND Cat_id = %1")
                     .arg(category));
  }
  LikeStatements likes(connection);
  Run(list, SearchStatement(category, QStringLiteral("sargarepa")));
  EXPECT_TRUE(likes.Take()) << "a stale copy leaves the search to the statement";
  EXPECT_EQ(list->RecordCount(), 3);
  ASSERT_TRUE(connection->SearchCopies()->WaitUntilRead(category));
  ExpectEveryTextAsTheStatement();
}

TEST_F(SearchTest, RowsFoundInMemoryAreReadWhenShown) {
  Run(list, SearchStatement(category, QStringLiteral("isti")));
  const std::vector<QStringList> expected = Shown(list);
  ASSERT_EQ(expected.size(), 3u);
  Statements statements(connection);
  Run(list, SearchStatement(category, QStringLiteral("isti")));
  EXPECT_EQ(statements.Take().filter(QStringLiteral("rowid")), QStringList()) << "no row read yet";
  // A list shows a row's title: the row's short values are read, not its body; a second look reads nothing.
  EXPECT_EQ(list->FieldByName(QStringLiteral("Title"))->AsStringAt(1), expected[1][0]);
  EXPECT_EQ(list->FieldByName(QStringLiteral("Favorite"))->AsStringAt(1), expected[1][4]);
  QStringList read = statements.Take();
  ASSERT_EQ(read.size(), 1);
  EXPECT_FALSE(read.front().contains(QStringLiteral("Body"))) << read.front().toStdString();
  // The reading pane shows the current row's body.
  EXPECT_EQ(list->FieldByName(QStringLiteral("Body"))->AsString(), expected[0][1]);
  read = statements.Take();
  ASSERT_EQ(read.size(), 2) << "the current row's title, then its body";
  EXPECT_TRUE(read.back().contains(QStringLiteral("Body")));
  // A row another program deleted before it was shown shows nothing; the rows read stay as they were.
  {
    TSqlDatabase another(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement del = another.Prepare(QStringLiteral("DELETE FROM notes WHERE Title = ? AND Body = ?"));
    del.Bind(1, QVariant(expected[2][0]));
    del.Bind(2, QVariant(expected[2][1]));
    del.Step();
  }
  EXPECT_EQ(list->FieldByName(QStringLiteral("Title"))->AsStringAt(2), QString());
  EXPECT_EQ(list->FieldByName(QStringLiteral("Title"))->AsStringAt(1), expected[1][0]);
}

TEST_F(SearchTest, ACategoryNoListShowsIsLetGo) {
  EXPECT_GT(connection->SearchCopies()->Bytes(), 0u);
  list->Close();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(connection->SearchCopies()->Bytes(), 0u);
  // Both pages on one category keep one copy, until both leave it.
  TADOQuery* favourites = Query(QStringLiteral("ADOQuery1"));
  Run(list, BrowseStatement(category));
  Run(favourites, FavouritesStatement(category));
  ASSERT_TRUE(connection->SearchCopies()->WaitUntilRead(category));
  const std::size_t one = connection->SearchCopies()->Bytes();
  Run(list, BrowseStatement(other));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(connection->SearchCopies()->Bytes(), one) << "the favourites still show the category";
  favourites->Close();
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(connection->SearchCopies()->WaitUntilRead(other));
  EXPECT_LT(connection->SearchCopies()->Bytes(), one + one);
}
