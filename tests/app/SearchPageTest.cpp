// The search page driven through its handlers on a real notebook: choosing a
// category, searching, and marking, deleting and renaming entries.
#include "MainWindowFixture.h"
#include "store/engine/SearchCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QSet>

#include <sqlite3.h>

namespace {

// Each row is category, title, body and whether it starts as a favourite; a null title or body
// seeds an entry without one. Recepti gets seven entries, Posao two and Jedan one, and the tests
// below count on those sizes.
const std::vector<SeedEntry> kEntries = {
    {"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},
    {"Recepti", "Čorba", "Šargarepa, krompir i celer.", false},
    {"Recepti", "Sarma", "Kupus i ŽELUDAC strpljenja.", true},
    {"Recepti", "Navodnici", "Rekao je \"zdravo\" i otišao.", false},
    {"Recepti", "Znakovi", "Popust 100% na _sve_ [danas].", false},
    {"Recepti", nullptr, "Zapis bez naslova", false},
    {"Recepti", "Bez teksta", nullptr, false},
    {"Posao", "Sastanak", "U ponedjeljak u devet.", true},
    {"Posao", "Izvještaj", "Rok je petak.", false},
    {"Jedan", "Jedini", "Sam u svojoj kategoriji.", false},
};

class SearchPage : public MainWindowFixture {
protected:
  // Prepare builds the notebook from the same rows, plus a category "Prazno" that holds no
  // entries, so one test can list a category that is open but empty.
  std::vector<SeedEntry> Seed() const override { return kEntries; }
  void Prepare() override { MakeNotebook(Seed(), {QStringLiteral("Prazno")}); }

  // Returns SpeedButton1's state and checks that SpeedButton2 and SpeedButton4 agree with it, so
  // any assertion on the result also checks that all three buttons move together. A mismatch fails
  // without stopping the test, and SpeedButton1's state is still returned.
  bool ToolButtons() const {
    const bool mark = Form1->SpeedButton1->Enabled();
    EXPECT_EQ(Form1->SpeedButton2->Enabled(), mark);
    EXPECT_EQ(Form1->SpeedButton4->Enabled(), mark);
    return mark;
  }
  // DBEdit3 shows the current entry's title, which the tests read as the current entry.
  QString Current() const { return Form1->DBEdit3->Text(); }
};

TEST_F(SearchPage, StartsEmptyWithItsButtonsDisabled) {
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_TRUE(Form1->DBLookupComboBox1->Text().isEmpty());
  EXPECT_FALSE(Form1->naslov->Active());
  EXPECT_TRUE(Form1->DBMemo1->Text().isEmpty());
  EXPECT_FALSE(ToolButtons());
  EXPECT_FALSE(Form1->Button1->Enabled());
  EXPECT_FALSE(Form1->DBText2->Visible());
  // DBEdit1 shows the current category's id, which a later test passes to WaitUntilRead.
  EXPECT_EQ(Form1->DBEdit1->Text(), QStringLiteral("1")) << "the category table stands on its first row";
}

TEST_F(SearchPage, ChoosingACategoryListsItsEntriesByTitle) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  EXPECT_TRUE(host.Errors().empty());
  // The statement is compared after trimming only, so the whitespace around it may change but the
  // statement text itself must stay exactly this.
  EXPECT_EQ(Form1->naslov->SQL()->Text().trimmed(),
            QStringLiteral("select * from notes where Cat_id=2 order by Title"));
  EXPECT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Izvještaj"), QStringLiteral("Sastanak")}));
  EXPECT_EQ(Current(), QStringLiteral("Izvještaj")) << "the first entry is current";
  EXPECT_EQ(Form1->DBMemo1->Text(), QStringLiteral("Rok je petak."));
  EXPECT_EQ(Form1->DBText1->Caption(), QStringLiteral("Izvještaj"));
  EXPECT_TRUE(Form1->DBText2->Visible());
  EXPECT_EQ(Form1->DBText2->Caption(), QStringLiteral("Posao")) << "the header names the chosen category";
  EXPECT_EQ(Form1->DBText3->Caption(), QStringLiteral("14.03.2026")) << "the date alone";
  EXPECT_TRUE(ToolButtons());

  // Choosing lists the whole category even while a search text stands.
  Form1->Edit1->SetText(QStringLiteral("petak"));
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  // Seven is all of Recepti, the untitled and bodiless entries included, even though Edit1 still
  // holds "petak".
  EXPECT_EQ(Titles(Form1->naslov).size(), 7);
  EXPECT_EQ(Form1->DBText2->Caption(), QStringLiteral("Recepti"));
}

TEST_F(SearchPage, ClosingTheChooserWithoutAPickRunsNothing) {
  // OpenAndDismiss opens the chooser and closes it without a pick; before any category is chosen,
  // the list stays closed and the header stays hidden.
  OpenAndDismiss(Form1->DBLookupComboBox1);
  EXPECT_FALSE(Form1->naslov->Active());
  EXPECT_FALSE(Form1->DBText2->Visible());

  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Form1->naslov->Last();
  // The list was moved to Sastanak, so finding Izvještaj current proves that the dismissal listed
  // Posao again from its first entry.
  OpenAndDismiss(Form1->DBLookupComboBox1);
  EXPECT_EQ(Form1->DBLookupComboBox1->Text(), QStringLiteral("Posao"));
  EXPECT_EQ(Current(), QStringLiteral("Izvještaj")) << "a dismissed list lists the chosen category again";
}

TEST_F(SearchPage, SearchMatchesTitlesAndBodiesLiterally) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  struct Row {
    const char* text;
    QStringList titles;
  };
  // An empty text lists every entry, the untitled one as "". The characters ", %, _ and [ are
  // matched literally, so "%" finds only Znakovi, not every entry. "Posao" and "u devet" find
  // nothing because only the chosen category, Recepti, is searched.
  const Row rows[] = {
      {"", {"Bez teksta", "Ćevapi", "Čorba", "Navodnici", "Sarma", "Znakovi", ""}},
      {"ćevapi", {"Ćevapi"}},
      {"ĆEVAPI", {"Ćevapi"}},
      {"šargarepa", {"Čorba"}},
      {"želudac", {"Sarma"}},
      {"\"zdravo\"", {"Navodnici"}},
      {"\"", {"Navodnici"}},
      {"100%", {"Znakovi"}},
      {"%", {"Znakovi"}},
      {"_sve_", {"Znakovi"}},
      {"_", {"Znakovi"}},
      {"[danas]", {"Znakovi"}},
      {"[", {"Znakovi"}},
      {"Posao", {}},
      {"u devet", {}},
  };
  for (const Row& row : rows) {
    const QString text = QString::fromUtf8(row.text);
    SCOPED_TRACE(text.toStdString());
    host.Clear();
    Search(text);
    // If a box was shown, its text is printed so the failure says which box appeared.
    EXPECT_TRUE(host.Shown().empty()) << "no box: " << (host.Shown().empty() ? "" : host.Shown()[0].text.toStdString());
    const QStringList found = Titles(Form1->naslov);
    // Comparing as sets leaves the order free, and the size check that follows rules out rows
    // listed twice.
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>(row.titles.begin(), row.titles.end()));
    EXPECT_EQ(found.size(), row.titles.size());
    EXPECT_EQ(ToolButtons(), !found.isEmpty()) << "the buttons act on any listed entry, one without a title too";
  }
}

// Once the category's copy is ready, a search from the window is answered from memory, with what the statement finds:
// the window's connection runs no statement with LIKE. A search statement the engine does not make is one the copy
// cannot read, and the window would run it instead.
TEST_F(SearchPage, ASearchOfACategoryWhoseCopyIsReadyRunsNoLikeStatement) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  // The test waits until the copy of the current category is read, so the searches below are
  // answered from memory rather than racing the read.
  TSearchCopies* copies = Form1->ADOConnection1->SearchCopies();
  ASSERT_NE(copies, nullptr);
  ASSERT_TRUE(copies->WaitUntilRead(Form1->DBEdit1->Text().toLongLong()));
  QStringList ran;
  sqlite3* db = Form1->ADOConnection1->Database().Handle();
  // Having no captures, the lambda converts to the plain function pointer that sqlite3_trace_v2
  // takes; with SQLITE_TRACE_STMT the last argument is the statement's SQL text, and the context
  // is the list `ran`.
  const auto trace = [](unsigned, void* seen, void*, void* sql) {
    static_cast<QStringList*>(seen)->push_back(QString::fromUtf8(static_cast<const char*>(sql)));
    return 0;
  };
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, &ran);
  // The guard removes the trace on every exit, early ASSERT returns included, so the connection
  // never writes into `ran` after it is destroyed.
  const auto untraced = qScopeGuard([db] { sqlite3_trace_v2(db, 0, nullptr, nullptr); });
  struct Row {
    const char* text;
    QStringList titles;
  };
  // These texts are the literal cases from the test above. Read from memory, they must give the
  // same titles, here compared in list order.
  const Row rows[] = {
      {"šargarepa", {"Čorba"}}, {"\"zdravo\"", {"Navodnici"}}, {"100%", {"Znakovi"}},
      {"_sve_", {"Znakovi"}},   {"[danas]", {"Znakovi"}},      {"u devet", {}},
  };
  for (const Row& row : rows) {
    const QString text = QString::fromUtf8(row.text);
    SCOPED_TRACE(text.toStdString());
    ran.clear();
    Search(text);
    EXPECT_EQ(Titles(Form1->naslov), row.titles);
    // Any statement containing " like " in any case fails the row, and every statement that ran is
    // printed.
    EXPECT_TRUE(ran.filter(QStringLiteral(" like "), Qt::CaseInsensitive).isEmpty()) << ran.join(u'\n').toStdString();
  }
}

TEST_F(SearchPage, EnterSearchesEvenWithTheButtonDisabled) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Search(QStringLiteral("petak"));
  ASSERT_EQ(Titles(Form1->naslov).size(), 1);

  Form1->Edit1->SetText(QString());
  EXPECT_FALSE(Form1->Button1->Enabled());
  // QChar(13) is Enter; the handler takes the key by reference and sets it to 0 to swallow it.
  QChar key(13);
  Form1->Edit1KeyPress(Form1->Edit1, key);
  EXPECT_EQ(key, QChar(0)) << "Enter is swallowed";
  EXPECT_EQ(Titles(Form1->naslov).size(), 2) << "an empty text lists the whole category";

  QChar other(QLatin1Char('a'));
  Form1->Edit1KeyPress(Form1->Edit1, other);
  EXPECT_EQ(other, QLatin1Char('a')) << "other keys are typed";
}

TEST_F(SearchPage, TheButtonFollowsTheSearchText) {
  // A lone space enables the button, so the text is not trimmed; only the empty text disables it.
  const std::pair<const char*, bool> rows[] = {{"a", true}, {"", false}, {" ", true}, {"ž", true}};
  for (const auto& [text, enabled] : rows) {
    Form1->Edit1->SetText(QString::fromUtf8(text));
    EXPECT_EQ(Form1->Button1->Enabled(), enabled) << text;
  }
}

TEST_F(SearchPage, SearchWithoutACategoryOnlySaysSo) {
  Search(QStringLiteral("x"));
  // Exactly one notice is expected, captioned with the application title, and the list stays
  // closed.
  const auto notices = host.ShownOf(ShownBox::Notice);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, QStringLiteral("Odaberite kategoriju"));
  EXPECT_EQ(notices[0].caption, kApplicationTitle);
  EXPECT_FALSE(Form1->naslov->Active());
}

TEST_F(SearchPage, ToolButtonsFollowTheCurrentTitle) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Prazno"));
  EXPECT_TRUE(Form1->naslov->Active());
  EXPECT_FALSE(ToolButtons()) << "an empty list";
  // The buttons do nothing on an empty list.
  Form1->SpeedButton1Click(nullptr);
  Form1->SpeedButton2Click(nullptr);
  Form1->SpeedButton4Click(nullptr);
  Form1->Editujzapis1Click(nullptr);
  EXPECT_TRUE(host.Shown().empty());

  Choose(Form1->DBLookupComboBox1, QStringLiteral("Jedan"));
  EXPECT_TRUE(ToolButtons());
  // The queued Yes answers the delete confirmation; removing Jedan's only entry leaves its list
  // empty.
  host.Answer(mrYes);
  Form1->SpeedButton2Click(nullptr);
  EXPECT_TRUE(Form1->naslov->IsEmpty());
  EXPECT_FALSE(ToolButtons()) << "the only entry deleted";
}

TEST_F(SearchPage, MarkAsksThenMarksAndRerunsTheFavouritesOnlyOnceFilled) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Čorba"));
  const int place = Form1->naslov->RecNo();

  Form1->SpeedButton1Click(nullptr);  // no answer queued: No
  const auto asked = host.ShownOf(ShownBox::Message);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, QStringLiteral("Označiti kao favorita?"));
  EXPECT_EQ(asked[0].caption, QStringLiteral("Potvrda"));
  EXPECT_EQ(asked[0].buttons, TMsgButtons::YesNo);
  EXPECT_EQ(Stored(QStringLiteral("Favorite"), QStringLiteral("Čorba")).toInt(), 0) << "No changes nothing";

  host.Answer(mrYes);
  Form1->SpeedButton1Click(nullptr);
  EXPECT_EQ(Stored(QStringLiteral("Favorite"), QStringLiteral("Čorba")).toInt(), 1);
  // ADOQuery1 is the favourites list, filled only by choosing in DBLookupComboBox2.
  EXPECT_FALSE(Form1->ADOQuery1->Active()) << "a favourites list never filled stays closed";
  EXPECT_EQ(Form1->naslov->RecNo(), place) << "the search list keeps its place";

  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  // Navodnici must not be a favourite yet, so its appearing after the mark proves that the list
  // was run again.
  ASSERT_FALSE(Titles(Form1->ADOQuery1).contains(QStringLiteral("Navodnici")));
  Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Navodnici"));
  host.Answer(mrYes);
  Form1->SpeedButton1Click(nullptr);
  EXPECT_TRUE(Titles(Form1->ADOQuery1).contains(QStringLiteral("Navodnici"))) << "the filled list is run again";
  EXPECT_EQ(Current(), QStringLiteral("Navodnici"));
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(SearchPage, DeleteAsksThenDeletesAndTheNextEntryBecomesCurrent) {
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  const QStringList before = Titles(Form1->naslov);
  const int sarma = before.indexOf(QStringLiteral("Sarma"));
  // RecNo counts from 1, so sarma + 1 puts the list on Sarma itself.
  Form1->naslov->SetRecNo(sarma + 1);

  Form1->SpeedButton2Click(nullptr);
  EXPECT_EQ(host.ShownOf(ShownBox::Message).at(0).text, QStringLiteral("Izbrisati zapis?"));
  EXPECT_EQ(Titles(Form1->naslov), before) << "No keeps the entry";

  host.Answer(mrYes);
  Form1->SpeedButton2Click(nullptr);
  QStringList after = before;
  after.removeAt(sarma);
  EXPECT_EQ(Titles(Form1->naslov), after);
  // The entry after Sarma is expected, or the one before it if Sarma was last; QStringList::value
  // returns its default when the index is out of range.
  EXPECT_EQ(Current(), before.value(sarma + 1, before.value(sarma - 1)));
  EXPECT_FALSE(Stored(QStringLiteral("Title"), QStringLiteral("Sarma")).isValid()) << "gone from the notebook";
  EXPECT_FALSE(Titles(Form1->ADOQuery1).contains(QStringLiteral("Sarma"))) << "and from the favourites";
}

TEST_F(SearchPage, RenameOffersAnEmptyFieldAndIgnoresAnEmptyAnswer) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Form1->naslov->Last();
  ASSERT_EQ(Current(), QStringLiteral("Sastanak"));

  struct Row {
    bool ok;
    const char* answer;
    const char* title;  // the title afterwards
  };
  // The rows run in order: a cancel keeps the title, an empty answer is ignored, and a title with
  // edge spaces and quotes is stored exactly as typed.
  const Row rows[] = {
      {false, "Odbačeno", "Sastanak"},
      {true, "", "Sastanak"},
      {true, "  Sastanak u 9 \"sala\" ", "  Sastanak u 9 \"sala\" "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    host.Clear();
    host.AnswerInput(row.ok, QString::fromUtf8(row.answer));
    Form1->SpeedButton4Click(nullptr);
    const auto inputs = host.ShownOf(ShownBox::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, QStringLiteral("Novi naslov"));
    EXPECT_EQ(inputs[0].text, QStringLiteral("Unesite novi naslov za zapis"));
    EXPECT_TRUE(inputs[0].value.isEmpty()) << "the field starts empty, not with the title";
    EXPECT_EQ(Current(), QString::fromUtf8(row.title));
    EXPECT_EQ(Form1->DBText1->Caption(), QString::fromUtf8(row.title));
  }
  // The renamed entry, found by its new title, still has Sastanak's body.
  EXPECT_EQ(Stored(QStringLiteral("Body"), QStringLiteral("  Sastanak u 9 \"sala\" ")).toString(),
            QStringLiteral("U ponedjeljak u devet."));
  // The renamed entry stays second, where Sastanak stood before the rename.
  EXPECT_EQ(Form1->naslov->RecNo(), 2) << "the list keeps its place";
}

TEST_F(SearchPage, ARefusedRenameIsShownAndTheListKeepsItsRows) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  const QStringList before = Titles(Form1->naslov);
  {
    // A title too long is refused before it reaches the notebook; this one the notebook itself refuses.
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    // The trigger is made on a separate connection closed at the end of the block; it aborts any
    // update that sets the title to 'refused'.
    db.Exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON notes WHEN NEW.Title = 'refused' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the notebook'); END"));
  }
  host.AnswerInput(true, QStringLiteral("refused"));
  AsUser([] { Form1->SpeedButton4Click(nullptr); });
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_EQ(Titles(Form1->naslov), before);
  // Browse state means the failed edit was dropped; an edit left pending would be posted again by
  // the Next below and report a second error.
  EXPECT_EQ(Form1->naslov->State(), dsBrowse) << "nothing is left pending";
  Form1->naslov->Next();
  EXPECT_EQ(host.Errors().size(), 1u) << "moving on does not try the store again";
}

TEST_F(SearchPage, PaneCopiesAndSelectsItsText) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Form1->Selectall1Click(nullptr);
  EXPECT_EQ(Form1->DBMemo1->SelText(), QStringLiteral("Rok je petak."));
  // The clipboard is cleared first, so the text found afterwards must have been put there by
  // Copy1Click.
  QApplication::clipboard()->clear();
  Form1->Copy1Click(nullptr);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Rok je petak."));
  EXPECT_TRUE(Form1->DBMemo1->ReadOnly());
  EXPECT_EQ(Form1->DBMemo1->PopupMenu(), Form1->PopupMenu1);
}

TEST_F(SearchPage, TheGridAndNavigatorMoveTheCurrentEntry) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Form1->naslov->Next();
  EXPECT_EQ(Current(), QStringLiteral("Sastanak"));
  EXPECT_EQ(Form1->DBMemo1->Text(), QStringLiteral("U ponedjeljak u devet."));
  Form1->naslov->First();
  EXPECT_EQ(Form1->DBText1->Caption(), QStringLiteral("Izvještaj"));
  // The navigator and the grid share DataSource2 with the search list, so moving either one moves
  // naslov.
  EXPECT_EQ(Form1->DBNavigator1->DataSource(), Form1->DataSource2);
  EXPECT_EQ(Form1->DBGrid1->DataSource(), Form1->DataSource2);
}

}  // namespace

// Reading a list shows the busy pointer while the list is read, and never
// leaves it behind, not even when the read fails.
TEST_F(SearchPage, TheBusyPointerShowsWhileAListIsReadAndGoesAfterwards) {
  QList<bool> busyWhileReading;
  TNotifyEvent reading;
  reading.Name = QStringLiteral("Reading");
  // Each data change on DataSource2 records whether the override cursor is the wait cursor at that
  // moment.
  reading.Fn = [&busyWhileReading](TObject*) {
    busyWhileReading << (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
  };
  Form1->DataSource2->SetOnDataChange(reading);
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Search(QStringLiteral("luk"));
  ASSERT_FALSE(busyWhileReading.isEmpty());
  // Every recorded change must have happened while busy, and afterwards no override cursor may
  // remain.
  EXPECT_FALSE(busyWhileReading.contains(false));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    TSqlDatabase other(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    // With the table renamed from another connection, the next read fails; the failure must be
    // reported once and the cursor still restored.
    other.Exec(QStringLiteral("ALTER TABLE notes RENAME TO notes_away"));
  }
  AsUser([this] { Search(QStringLiteral("luk")); });
  EXPECT_EQ(host.Errors().size(), 1u);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
