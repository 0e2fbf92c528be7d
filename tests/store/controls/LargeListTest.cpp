// What keeps a list of many entries small and quick: a static list reads an
// entry's body only when that row is looked at, a keyset cursor only its rows'
// keys; what the windows see of the rows stays as it was.
#include "StoreFixture.h"

#include "store/controls/DBGrids.h"
#include "store/engine/ListStatements.h"
#include "store/engine/Sqlite.h"

#include <sqlite3.h>

namespace {

QStringList ReadingBodies(const QStringList& statements) {
  QStringList out;
  for (const QString& s : statements)
    if (s.contains(QLatin1String("Body")) || s.contains(QLatin1Char('*'))) out << s;
  return out;
}

}  // namespace

TEST_F(StoreTest, AListReadsAnEntrysBodyOnlyWhenItsRowIsLookedAt) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  for (int i = 0; i < 30; ++i)
    AddEntry(cat, QStringLiteral("Naslov %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("telo %1").arg(i));
  TADOQuery* list = Query(QStringLiteral("naslov"));
  Statements statements(connection);

  Run(list, BrowseStatement(cat));
  TField* title = list->FieldByName(QStringLiteral("Title"));
  TField* body = list->FieldByName(QStringLiteral("Body"));
  EXPECT_EQ(body->DataType(), ftMemo);
  for (int i = 0; i < list->RecordCount(); ++i)
    EXPECT_EQ(title->AsStringAt(i), QStringLiteral("Naslov %1").arg(i, 2, 10, QLatin1Char('0')));
  const QStringList opening = statements.Take();
  ASSERT_EQ(opening.size(), 1) << opening.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(ReadingBodies(opening).isEmpty())
      << "the list reads titles, not bodies: " << opening.front().toStdString();

  // The current row's body, read once however often it is shown.
  EXPECT_EQ(body->AsString(), QStringLiteral("telo 0"));
  EXPECT_EQ(body->AsString(), QStringLiteral("telo 0"));
  EXPECT_EQ(statements.Take().size(), 1);
  list->SetRecNo(17);
  EXPECT_EQ(body->AsString(), QStringLiteral("telo 16"));
  EXPECT_EQ(body->AsStringAt(29), QStringLiteral("telo 29")) << "any row's body, without moving";
  EXPECT_EQ(list->RecNo(), 17);
  EXPECT_TRUE(list->Locate(QStringLiteral("Body"), QStringLiteral("telo 3")));
  EXPECT_EQ(title->AsString(), QStringLiteral("Naslov 03"));
}

// A change of one field stores that field alone: a body never read is not
// written back empty, and the row shows it afterwards.
TEST_F(StoreTest, ChangingARowWhoseBodyWasNotReadKeepsItsBody) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("A"), QString::fromUtf8("dugo telo, šećer"));
  AddEntry(cat, QStringLiteral("B"), QStringLiteral("drugo"));
  TADOQuery* list = Query(QStringLiteral("naslov"));
  Run(list, BrowseStatement(cat));
  list->Last();
  list->Prior();
  list->Edit();
  list->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("A2"));
  EXPECT_EQ(list->FieldByName(QStringLiteral("Body"))->AsString(), QString::fromUtf8("dugo telo, šećer"))
      << "the row being edited shows its body";
  list->Post();
  EXPECT_EQ(list->FieldByName(QStringLiteral("Body"))->AsString(), QString::fromUtf8("dugo telo, šećer"));
  TADOQuery* check = Query(QStringLiteral("check"));
  Run(check, QStringLiteral("select * from notes where Title=\"A2\""));
  EXPECT_EQ(check->FieldByName(QStringLiteral("Body"))->AsString(), QString::fromUtf8("dugo telo, šećer"));
}

// A list keeps the rows it read, titles and all, until it is run again. A
// body is read when its row is looked at: the body of an entry deleted
// elsewhere before that reads as empty, one read before stays.
TEST_F(StoreTest, AListKeepsTheRowsOfACategoryDeletedElsewhere) {
  const qint64 cat = AddCategory(QStringLiteral("Stara"));
  AddEntry(cat, QStringLiteral("Prvi"), QStringLiteral("prvo telo"));
  AddEntry(cat, QStringLiteral("Drugi"), QStringLiteral("drugo telo"));
  TADOQuery* list = Query(QStringLiteral("naslov"));
  Run(list, BrowseStatement(cat));
  EXPECT_EQ(list->FieldByName(QStringLiteral("Body"))->AsString(), QStringLiteral("drugo telo"));

  TADOTable* categories = Table(QStringLiteral("ADOTable1"), QStringLiteral("kategorije"));
  categories->Open();
  ASSERT_TRUE(categories->Locate(QStringLiteral("Category"), QStringLiteral("Stara")));
  categories->Delete();

  EXPECT_EQ(Titles(list), (QStringList{QStringLiteral("Drugi"), QStringLiteral("Prvi")}));
  EXPECT_EQ(list->FieldByName(QStringLiteral("Body"))->AsString(), QStringLiteral("drugo telo"));
  list->Next();
  EXPECT_EQ(list->FieldByName(QStringLiteral("Body"))->AsString(), QString());
  EXPECT_TRUE(host.Errors().empty());
  list->Close();
  list->Open();
  EXPECT_TRUE(list->IsEmpty());
}

// A table opened without a static cursor reads its rows' keys at open and
// their values when they are looked at: it sees a change made elsewhere, but
// not a row added elsewhere; the rows it adds itself are there at once.
TEST_F(StoreTest, AKeysetCursorSeesChangesMadeElsewhereButNotNewRows) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("Prvi"), QStringLiteral("prvo"));
  AddEntry(cat, QStringLiteral("Drugi"), QStringLiteral("drugo"));
  auto* keyset = new TADOTable(&owner);
  keyset->SetConnection(connection);
  keyset->SetTableName(QStringLiteral("notes"));
  keyset->Open();
  ASSERT_EQ(keyset->RecordCount(), 2);

  TADOQuery* other = Query(QStringLiteral("other"));
  Run(other, QStringLiteral("select * from notes where Title=\"Drugi\""));
  other->Edit();
  other->FieldByName(QStringLiteral("Body"))->SetAsString(QStringLiteral("promenjeno"));
  other->Post();
  AddEntry(cat, QStringLiteral("Treci"), QStringLiteral("trece"));

  EXPECT_EQ(keyset->RecordCount(), 2) << "a row added elsewhere is not among its rows";
  keyset->Last();
  EXPECT_EQ(keyset->FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("Drugi"));
  EXPECT_EQ(keyset->FieldByName(QStringLiteral("Body"))->AsString(), QStringLiteral("promenjeno"));
  EXPECT_EQ(keyset->FieldByName(QStringLiteral("Cat_id"))->AsInteger(), cat);

  keyset->Append();
  keyset->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("Svoj"));
  keyset->FieldByName(QStringLiteral("Cat_id"))->SetAsInteger(cat);
  keyset->FieldByName(QStringLiteral("Favorite"))->SetAsInteger(0);
  keyset->Post();
  EXPECT_EQ(keyset->RecordCount(), 3);
  EXPECT_EQ(keyset->FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("Svoj"));
  EXPECT_EQ(keyset->FieldByName(QStringLiteral("Favorite"))->AsInteger(), 0);
}

// The rows of one table, asked for in no order, come in the order the table
// keeps them, whichever index the engine reads them by; the notebook has
// indexes by category and title.
TEST_F(StoreTest, RowsAskedForInNoOrderComeInTableOrder) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  const QStringList added = {QStringLiteral("Žuto"), QStringLiteral("Crveno"), QStringLiteral("Belo"),
                             QStringLiteral("Ćilim"), QStringLiteral("Azur")};
  for (const QString& t : added) AddEntry(cat, t, t);
  struct Case {
    const char* name;
    TCursorType cursor;
    const char* text;  // empty: the table itself
  };
  const Case cases[] = {
      {"static table", ctStatic, ""},
      {"keyset table", ctKeyset, ""},
      {"static query", ctStatic, "select * from notes where Cat_id=%1"},
      {"keyset query", ctKeyset, "select * from notes where Cat_id=%1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDataSet* d = nullptr;
    if (*c.text == 0) {
      TADOTable* t = Table(QString::fromLatin1(c.name).remove(QLatin1Char(' ')), QStringLiteral("notes"));
      t->SetCursorType(c.cursor);
      t->Open();
      d = t;
    } else {
      TADOQuery* q = Query(QString::fromLatin1(c.name).remove(QLatin1Char(' ')));
      q->SetCursorType(c.cursor);
      Run(q, QString::fromLatin1(c.text).arg(cat));
      d = q;
    }
    EXPECT_EQ(Titles(d), added);
  }
}

// A keyset cursor reads a row when it is shown, which can fail; a list shows
// such a row empty while it paints, and an error where the user acts.
TEST_F(StoreTest, ARowThatCannotBeReadShowsEmptyInAListAndFailsWhereTheUserActs) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("Prvi"), QStringLiteral("prvo"));
  auto* keyset = new TADOTable(&owner);
  keyset->SetConnection(connection);
  keyset->SetTableName(QStringLiteral("notes"));
  auto* source = new TDataSource(&owner);
  source->SetDataSet(keyset);
  TDataSetModel model(nullptr);
  model.SetDataSource(source);
  model.SetFieldNames({QStringLiteral("Title")});
  keyset->Open();
  {
    TSqlDatabase other(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    other.Exec(QStringLiteral("ALTER TABLE notes RENAME TO notes_away"));
  }
  EXPECT_EQ(model.CellText(0, 0), QString());
  EXPECT_THROW(keyset->Edit(), EDatabaseError);
  model.SetDataSource(nullptr);
}
