// Datasets over the notebook: navigation, locating, appending, editing,
// deleting, and what a static cursor shows of changes made elsewhere.
#include "StoreFixture.h"
#include "core/Clock.h"

#include "store/engine/JetSql.h"
#include "store/engine/ListStatements.h"

// An opened table with no rows is active and empty, with RecNo 0 and both Eof and Bof set. Its
// fields still exist and read as an empty string or 0. Edit and Delete throw because there is no
// row to act on.
TEST_F(StoreTest, EmptyDatasetHasNoCurrentRowAndFieldsReadEmpty) {
  TADOTable* t = Table(QStringLiteral("ADOTable1"), QStringLiteral("kategorije"));
  t->Open();
  EXPECT_TRUE(t->Active());
  EXPECT_TRUE(t->IsEmpty());
  EXPECT_EQ(t->RecNo(), 0);
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsString(), QString());
  EXPECT_EQ(t->FieldByName(QStringLiteral("category"))->AsString(), QString()) << "field names ignore case";
  EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
  // An unknown field name throws EDatabaseError instead of giving back a field, so the
  // dereferences above are only reached for names that exist.
  EXPECT_THROW(t->FieldByName(QStringLiteral("Nope")), EDatabaseError);
  EXPECT_THROW(t->Edit(), EDatabaseError);
  EXPECT_THROW(t->Delete(), EDatabaseError);
  t->First();
  t->Next();
  t->Last();
  EXPECT_EQ(t->RecNo(), 0);
}

TEST_F(StoreTest, NavigationAndLocate) {
  // Posao is added twice so that Locate has a duplicate to choose between. The rows are 1 Recepti,
  // 2 Posao, 3 Kuća, 4 Posao.
  for (const char* name : {"Recepti", "Posao", "Kuća", "Posao"}) AddCategory(QString::fromUtf8(name));
  TADOTable* t = Table(QStringLiteral("ADOTable1"), QStringLiteral("kategorije"));
  t->Open();
  // Reads the Category of whichever row is current at the time of the call, so each check follows
  // the cursor.
  auto name = [&] { return t->FieldByName(QStringLiteral("Category"))->AsString(); };
  ASSERT_EQ(t->RecordCount(), 4);
  EXPECT_EQ(t->RecNo(), 1) << "a freshly opened dataset has its first row current";
  EXPECT_EQ(name(), QStringLiteral("Recepti")) << "rows in the order the table keeps them";
  t->Next();
  EXPECT_EQ(name(), QStringLiteral("Posao"));
  EXPECT_FALSE(t->Eof());
  t->Last();
  EXPECT_EQ(t->RecNo(), 4);
  // Next from row 4 only sets Eof, and RecNo stays 4. Prior then clears Eof and lands on row 3,
  // Kuća.
  t->Next();
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecNo(), 4) << "stepping past the end stays on the last row";
  t->Prior();
  EXPECT_FALSE(t->Eof());
  EXPECT_EQ(name(), QString::fromUtf8("Kuća"));
  t->First();
  // Prior from row 1 sets Bof and keeps RecNo at 1, mirroring the Eof case.
  t->Prior();
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->RecNo(), 1);
  // RecNo counts from 1, so 3 is Kuća.
  t->SetRecNo(3);  // a click on the third row
  EXPECT_EQ(name(), QString::fromUtf8("Kuća"));

  // The cursor is on row 3, yet Locate returns row 2 rather than row 4. The search therefore
  // starts from the first row, not from the current one.
  EXPECT_TRUE(t->Locate(QStringLiteral("Category"), QStringLiteral("Posao")));
  EXPECT_EQ(t->RecNo(), 2) << "the first row of that name";
  const qint64 id = t->FieldByName(QStringLiteral("ID"))->AsInteger();
  // Locate takes its value as text even for the integer ID column, so the number is turned into a
  // string first.
  EXPECT_TRUE(t->Locate(QStringLiteral("ID"), QString::number(id)));
  // posao differs from Posao only in case, and no row matches.
  EXPECT_FALSE(t->Locate(QStringLiteral("Category"), QStringLiteral("posao"))) << "locating compares exactly";
  EXPECT_EQ(t->RecNo(), 2) << "a failed locate leaves the current row";
}

// Append enters dsInsert and Post returns to dsBrowse. After Post, the row just stored is current
// and shows the ID the database gave it.
TEST_F(StoreTest, AppendEditPostAndDeleteShowAtOnce) {
  TADOTable* t = Table(QStringLiteral("ADOTable1"), QStringLiteral("kategorije"));
  t->Open();
  for (const char* name : {"Prva", "Druga", "Treća"}) {
    t->Append();
    EXPECT_EQ(t->State(), dsInsert);
    t->FieldByName(QStringLiteral("Category"))->SetAsString(QString::fromUtf8(name));
    t->Post();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(t->FieldByName(QStringLiteral("Category"))->AsString(), QString::fromUtf8(name))
        << "the new row is current";
    // The ID can be read through the dataset straight after Post, without reopening.
    EXPECT_GT(t->FieldByName(QStringLiteral("ID"))->AsInteger(), 0) << "the database assigns the ID";
  }
  EXPECT_EQ(t->RecordCount(), 3);
  t->First();
  // Row 1 is Prva. The edited value is visible as soon as Post returns.
  t->Edit();
  t->FieldByName(QStringLiteral("Category"))->SetAsString(QStringLiteral("Prva, preimenovana"));
  t->Post();
  EXPECT_EQ(t->FieldByName(QStringLiteral("Category"))->AsString(), QStringLiteral("Prva, preimenovana"));

  // Deleting moves to the next row; deleting the last moves to the new last.
  t->First();
  // The rows are Prva, preimenovana, then Druga, then Treća. Deleting the first makes Druga
  // current.
  t->Delete();
  EXPECT_EQ(t->FieldByName(QStringLiteral("Category"))->AsString(), QStringLiteral("Druga"));
  t->Last();
  // Last is Treća. Deleting it leaves Druga, now the last row, as current. The next Delete removes
  // the only row left.
  t->Delete();
  EXPECT_EQ(t->FieldByName(QStringLiteral("Category"))->AsString(), QStringLiteral("Druga"));
  t->Delete();
  EXPECT_TRUE(t->IsEmpty());
  // CheckNotebook counts the categories from the file, which shows the deletes reached the
  // database and not only the cursor.
  EXPECT_EQ(CheckNotebook(File()).categories, 0);
}

TEST_F(StoreTest, StaticCursorSeesOtherDatasetsChangesOnlyWhenReopened) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("B"), QStringLiteral("b"));
  TADOQuery* a = Query(QStringLiteral("naslov"));
  TADOQuery* b = Query(QStringLiteral("ADOQuery1"));
  // Both queries run the same text, so they differ only in when they read the rows.
  const QString text = BrowseStatement(cat);
  Run(a, text);
  Run(b, text);
  a->Append();
  a->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("A"));
  a->FieldByName(QStringLiteral("Cat_id"))->SetAsInteger(cat);
  a->Post();
  // The row that a appended shows at the end, after B. The statement's order (A before B) appears
  // only when the query is run again, as b shows once reopened.
  EXPECT_EQ(Titles(a), (QStringList{QStringLiteral("B"), QStringLiteral("A")})) << "its own Post shows at once";
  EXPECT_EQ(Titles(b), QStringList{QStringLiteral("B")}) << "others see it only after a re-open";
  // Close then Open runs the statement again and reads the current rows.
  b->Close();
  b->Open();
  EXPECT_EQ(Titles(b), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  a->First();
  // a holds B, A, so First is B. Deleting B leaves A in a, while b keeps its two rows until it is
  // reopened.
  a->Delete();
  EXPECT_EQ(Titles(a), QStringList{QStringLiteral("A")});
  EXPECT_EQ(Titles(b).size(), 2);
  // SetActive(false) followed by SetActive(true) acts as Close and Open, re-reading the table.
  b->SetActive(false);
  b->SetActive(true);
  EXPECT_EQ(Titles(b), QStringList{QStringLiteral("A")});
  EXPECT_EQ(b->RecNo(), 1) << "after a re-run the first row is current";
}

TEST_F(StoreTest, QueryTextIsAStringListAndChangingItCloses) {
  TADOQuery* q = Query(QStringLiteral("ADOQuery1"));
  EXPECT_TRUE(q->SQL()->Text().isEmpty());
  // Open with no statement text throws rather than giving an empty result.
  EXPECT_THROW(q->Open(), EDatabaseError) << "an empty text runs nothing";
  Run(q, QStringLiteral("select * from kategorije"));
  EXPECT_TRUE(q->Active());
  EXPECT_FALSE(q->SQL()->Text().isEmpty());
  // Changing the SQL list through Clear closes the query; the statement it ran no longer matches
  // its text.
  q->SQL()->Clear();
  EXPECT_FALSE(q->Active());
}

TEST_F(StoreTest, OnlyWholeRowsOfOneTableAreUpdatable) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("Title"), QStringLiteral("Body"));
  TADOQuery* q = Query(QStringLiteral("ADOQuery1"));
  // A statement selecting only some columns gives no update table. Edit is still allowed, but Post
  // has nowhere to write.
  Run(q, QStringLiteral("select Title from notes"));
  EXPECT_TRUE(q->UpdateTable().isEmpty());
  q->Edit();
  q->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("x"));
  EXPECT_THROW(q->Post(), EDatabaseError);
  // The failed Post leaves the edit pending, so Cancel is needed to get back to browsing. Titles
  // then shows the unchanged value.
  EXPECT_EQ(q->State(), dsEdit) << "a failed post keeps the editing state";
  q->Cancel();
  EXPECT_EQ(Titles(q), QStringList{QStringLiteral("Title")});

  Run(q, BrowseStatement(cat));
  // The browse statement selects whole rows of notes, so notes becomes the update table and Post
  // can write.
  EXPECT_EQ(q->UpdateTable(), QStringLiteral("notes"));
  q->Edit();
  q->FieldByName(QStringLiteral("Favorite"))->SetAsInteger(1);
  q->Post();
  // A fresh statement for favourites in this category confirms that Favorite=1 reached the table.
  Run(q, QStringLiteral("select * from notes where Cat_id = %1  and Favorite=1 order by Title").arg(cat));
  EXPECT_EQ(Titles(q), QStringList{QStringLiteral("Title")});
}

TEST_F(StoreTest, EngineErrorsCarryTheEngineTextAndKeepTheDataset) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("Keep"), QStringLiteral("me"));
  TADOQuery* q = Query(QStringLiteral("naslov"));
  try {
    // The statement is broken SQL. Run throws, so ADD_FAILURE is reached only if the engine
    // accepts it.
    Run(q, QStringLiteral("select * from notes where (Title like \"%\"%\") and Cat_id=1"));
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_FALSE(e.Message().isEmpty());
  }
  // A failed Run leaves the query closed, not open on an empty result.
  EXPECT_FALSE(q->Active()) << "a malformed query stays closed";

  Run(q, BrowseStatement(cat));
  // Each row names a field, a value the notebook's constraints refuse, and text that must appear
  // in the engine's message.
  struct Row {
    const char* field;
    QVariant value;
    const char* engineText;
  } rows[] = {
      {"Title", QVariant(QString(300, QLatin1Char('x'))), "constraint failed"},
      {"Cat_id", QVariant(qint64(9999)), "FOREIGN KEY constraint failed"},
      {"Favorite", QVariant(qint64(2)), "constraint failed"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    q->Edit();
    // SetValue takes a QVariant, so the text and integer cases go through the same path.
    q->FieldByName(QString::fromLatin1(r.field))->SetValue(r.value);
    try {
      q->Post();
      ADD_FAILURE() << "posted";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(r.engineText))) << e.Message().toStdString();
    }
    // A refused Post keeps dsEdit. Cancel must run before the next case's Edit.
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
    EXPECT_EQ(Titles(q), QStringList{QStringLiteral("Keep")}) << "the rows are as they were";
  }
  Run(q, BrowseStatement(cat));
  // Favorite still reads 0 after a re-run, so the refused value 2 was never stored.
  EXPECT_EQ(q->FieldByName(QStringLiteral("Favorite"))->AsInteger(), 0);
}

TEST_F(StoreTest, DeletingACategoryDeletesItsEntries) {
  const qint64 work = AddCategory(QStringLiteral("Posao"));
  const qint64 home = AddCategory(QStringLiteral("Kuća"));
  // Work gets w1 (a favourite) and w2; home gets h1 (a favourite). That makes three entries before
  // the delete.
  AddEntry(work, QStringLiteral("w1"), QString(), true);
  AddEntry(work, QStringLiteral("w2"), QString());
  AddEntry(home, QStringLiteral("h1"), QString(), true);
  TADOQuery* favourites = Query(QStringLiteral("ADOQuery1"));
  Run(favourites, QStringLiteral("select * from notes where Cat_id = %1  and Favorite=1 order by Title").arg(work));
  ASSERT_EQ(Titles(favourites), QStringList{QStringLiteral("w1")});

  TADOTable* categories = Table(QStringLiteral("ADOTable1"), QStringLiteral("kategorije"));
  categories->Open();
  ASSERT_TRUE(categories->Locate(QStringLiteral("ID"), QString::number(work)));
  categories->Delete();
  // The table is reopened so that RecordCount reflects the file after the delete.
  categories->SetActive(false);
  categories->SetActive(true);
  EXPECT_EQ(categories->RecordCount(), 1);

  // Only h1 remains, so deleting the category also removed w1 and w2.
  EXPECT_EQ(CheckNotebook(File()).entries, 1);
  // The favourites list still holds the rows it read before the delete. Only Close and Open make
  // it empty.
  EXPECT_EQ(Titles(favourites), QStringList{QStringLiteral("w1")}) << "until re-run the list shows the old rows";
  favourites->Close();
  favourites->Open();
  EXPECT_TRUE(Titles(favourites).isEmpty());
  TADOQuery* browse = Query(QStringLiteral("naslov"));
  Run(browse, BrowseStatement(work));
  EXPECT_TRUE(browse->IsEmpty());
}

TEST_F(StoreTest, TextComesBackUnchangedAndDatesShowAlone) {
  const qint64 cat = AddCategory(QString::fromUtf8("Ćirilica i ostalo"));
  const QStringList texts = {QString::fromUtf8("Šđčćž ŠĐČĆŽ"), QString::fromUtf8("Ћирилица: љубав, њива, џак"),
                             QString::fromUtf8("日本語 и emoji 😀"), QStringLiteral("line1\r\nline2\r\n\r\nline4"),
                             QStringLiteral("quote ' and \" and ;")};
  // Each text is stored as both title and body, so both columns can be compared with the same
  // list.
  for (const QString& t : texts) AddEntry(cat, t, t);
  TADOQuery* q = Query(QStringLiteral("naslov"));
  Run(q, QStringLiteral("select * from notes where Cat_id=%1").arg(cat));
  QStringList titles, bodies;
  for (q->First(); !q->Eof(); q->Next()) {
    titles << q->FieldByName(QStringLiteral("Title"))->AsString();
    bodies << q->FieldByName(QStringLiteral("Body"))->AsString();
    // Entered is today's date at midnight, and as a string it gives only the date in dd.MM.yyyy.
    const QDateTime entered = q->FieldByName(QStringLiteral("Entered"))->AsDateTime();
    EXPECT_EQ(entered.date(), Today());
    EXPECT_EQ(entered.time(), QTime(0, 0)) << "entered at midnight";
    EXPECT_EQ(q->FieldByName(QStringLiteral("Entered"))->AsString(), Today().toString(QStringLiteral("dd.MM.yyyy")))
        << "the date alone";
  }
  EXPECT_EQ(titles, texts);
  EXPECT_EQ(bodies, texts);
}

TEST_F(StoreTest, SearchTextsAreMatchedLiterally) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  const QStringList bodies = {QStringLiteral("he said \"hi\" to me"),
                              QStringLiteral("50% off"),
                              QStringLiteral("500 off"),
                              QStringLiteral("a_b"),
                              QStringLiteral("axb"),
                              QStringLiteral("[x] marks"),
                              QStringLiteral("x marks"),
                              QString::fromUtf8("ČAŠA vode"),
                              QStringLiteral("plain")};
  // Titles are t0 to t8, each stored with the body of the same index.
  for (int i = 0; i < bodies.size(); ++i) AddEntry(cat, QStringLiteral("t%1").arg(i), bodies[i]);
  // The search query as the search page builds it.
  auto search = [&](const QString& typed) {
    // Each search uses a new query with a distinct name from the incremented made counter, so no
    // search reuses an earlier dataset.
    TADOQuery* q = Query(QStringLiteral("naslov%1").arg(++made));
    Run(q, SearchStatement(cat, typed));
    QStringList found;
    for (q->First(); !q->Eof(); q->Next()) found << q->FieldByName(QStringLiteral("Body"))->AsString();
    return found;
  };
  struct Row {
    const char* typed;
    QStringList expected;
  } rows[] = {
      {"say \"hi\"", {}},        {"said \"hi\"", {bodies[0]}}, {"\"", {bodies[0]}},
      {"50%", {bodies[1]}},      {"a_b", {bodies[3]}},         {"[x", {bodies[5]}},
      {"x] marks", {bodies[5]}}, {"čaša", {bodies[7]}},        {"%\" or 1=1 or Title like \"", {}},
  };
  // 50% finds only 50% off and not 500 off, and a_b skips axb, so percent and underscore are taken
  // literally. [x and x] marks match only [x] marks. čaša finds ČAŠA vode, ignoring case for those
  // letters. The text with quotes and or-clauses finds nothing, so a typed quote stays part of the
  // search text.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    EXPECT_EQ(search(QString::fromUtf8(r.typed)), r.expected);
  }
  // An empty search text matches all nine bodies.
  EXPECT_EQ(search(QString()).size(), bodies.size()) << "an empty search lists every entry with a title or body";
}

TEST_F(StoreTest, TitlesSortInSerbianOrderIgnoringCase) {
  const qint64 cat = AddCategory(QStringLiteral("Slova"));
  // The titles are added out of order and with mixed case, so sorting cannot pass by keeping
  // insertion order.
  for (const char* t : {"žaba", "Zub", "šuma", "Sunce", "đak", "Dan", "ćup", "čaj", "Cvijet", "abc"})
    AddEntry(cat, QString::fromUtf8(t), QString());
  TADOQuery* q = Query(QStringLiteral("naslov"));
  Run(q, BrowseStatement(cat));
  QStringList expected;
  // Expected order: č and ć follow c, đ follows d, š follows s, and ž follows z, with upper and
  // lower case interleaved.
  for (const char* t : {"abc", "Cvijet", "čaj", "ćup", "Dan", "đak", "Sunce", "šuma", "Zub", "žaba"})
    expected << QString::fromUtf8(t);
  EXPECT_EQ(Titles(q), expected);
}

TEST_F(StoreTest, RequeryReadsAgainButAFailureKeepsTheRows) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("B"), QStringLiteral("b"));
  AddEntry(cat, QStringLiteral("C"), QStringLiteral("c"));
  TADOQuery* q = Query(QStringLiteral("naslov"));
  Run(q, BrowseStatement(cat));
  // The cursor is moved to the last row first, so the RecNo 1 check shows that Requery goes back
  // to the first row.
  q->Last();
  // A is added by the fixture outside this query, and only Requery brings it in.
  AddEntry(cat, QStringLiteral("A"), QStringLiteral("a"));
  q->Requery();
  EXPECT_EQ(Titles(q), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
  EXPECT_EQ(q->RecNo(), 1) << "the first row is current, as after a close and open";

  // A pending edit is given up, as closing does.
  q->Edit();
  q->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("Z"));
  // The pending title Z is dropped, and the dataset browses again with A first.
  q->Requery();
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(Titles(q).first(), QStringLiteral("A"));

  // The table goes away under the list: the error is raised and the list
  // keeps its rows, still able to store.
  {
    // A second connection renames the table, and its scope closes it before Requery runs.
    TSqlDatabase other(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    other.Exec(QStringLiteral("ALTER TABLE notes RENAME TO notes_away"));
  }
  // Requery fails, but the query stays active with its earlier rows A, B, C.
  EXPECT_THROW(q->Requery(), EDatabaseError);
  EXPECT_TRUE(q->Active());
  EXPECT_EQ(Titles(q), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
  {
    TSqlDatabase other(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    other.Exec(QStringLiteral("ALTER TABLE notes_away RENAME TO notes"));
  }
  // After the table is renamed back, the kept rows still post: C becomes D, and a Requery reads A,
  // B, D.
  q->Last();
  q->Edit();
  q->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("D"));
  q->Post();
  q->Requery();
  EXPECT_EQ(Titles(q), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));

  TADOQuery* closed = Query(QStringLiteral("ADOQuery1"));
  closed->SQL()->Add(QStringLiteral("select * from kategorije"));
  // Requery on a closed query that has statement text opens it.
  closed->Requery();
  EXPECT_TRUE(closed->Active()) << "a closed dataset opens";
}

// Run again keeping its place, a list stays on the row it was on, found by
// its key wherever it stands now; a row gone leaves the cursor where it
// stood: on the row that followed it, or on the new last.
TEST_F(StoreTest, RequeryKeepsTheCurrentRowByItsKey) {
  // Each case names the row current before, a statement run on another connection, and the row
  // expected current after Requery with Kept.
  const struct {
    const char* what;
    const char* current;  // the row current before
    const char* change;   // a statement run elsewhere in between
    const char* after;    // the row current afterwards
  } rows[] = {
      {"a row added before it", "C", "INSERT INTO notes (Title, Cat_id) SELECT 'A', Cat_id FROM notes LIMIT 1", "C"},
      {"a row before it gone", "C", "DELETE FROM notes WHERE Title = 'B'", "C"},
      {"it renamed, another place in the order", "B", "UPDATE notes SET Title = 'Z' WHERE Title = 'B'", "Z"},
      {"it gone", "C", "DELETE FROM notes WHERE Title = 'C'", "D"},
      {"it gone, the last", "D", "DELETE FROM notes WHERE Title = 'D'", "C"},
      {"it and all after it gone", "C", "DELETE FROM notes WHERE Title >= 'C'", "B"},
  };
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  TADOQuery* q = Query(QStringLiteral("naslov"));
  // Every case starts from the rows B, C, D after clearing notes on a separate connection.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    {
      TSqlDatabase other(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
      other.Exec(QStringLiteral("DELETE FROM notes"));
    }
    for (const char* title : {"B", "C", "D"}) AddEntry(cat, QString::fromLatin1(title), QString());
    Run(q, BrowseStatement(cat));
    ASSERT_TRUE(q->Locate(QStringLiteral("Title"), QString::fromLatin1(row.current)));
    {
      TSqlDatabase other(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
      other.Exec(QString::fromLatin1(row.change));
    }
    // Kept finds the old row by its key. If C is deleted, the cursor goes to D, the row that
    // followed it. If D is deleted, it goes to C, the new last. If C and D are deleted, it goes to
    // B.
    q->Requery(TDataSet::TRequeryPlace::Kept);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Title"))->AsString(), QString::fromLatin1(row.after));
    // Whatever the change, the cursor ends on a row and never past the end.
    EXPECT_FALSE(q->Eof());
  }
  q->Locate(QStringLiteral("Title"), QStringLiteral("C"));
  // Without Kept, Requery makes the first row current and sets Bof, even though C was located
  // before.
  q->Requery();
  EXPECT_EQ(q->RecNo(), 1) << "by default the first row is current";
  EXPECT_TRUE(q->Bof());
}
