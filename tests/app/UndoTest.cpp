// Undo takes back the deletes of this session, an entry, a category with its
// entries, a removal from the favourites, and the moves to another category,
// last first, to the byte, keys included; what another program did
// meanwhile is never overwritten; a notebook another program holds leaves
// everything as it was, Undo still to be given.
#include "MainWindowFixture.h"
#include "app/Messages.h"
#include "dialogs/Kategorije.h"
#include "dialogs/PremjestiZapis.h"
#include "store/engine/Exchange.h"

#include <QListWidget>

namespace {

// Each test drives the main window through the same handlers the user's clicks reach. A
// confirmation's answer is queued with host.Answer before the click that asks for it, and results
// are read back from the notebook file itself.
class Undo : public MainWindowFixture {
protected:
  void Prepare() override {
    // Rows are category, title, body, favourite flag and an optional Entered stamp, added in this
    // order, so Čorba gets NoteID 2 and six entries exist. Recepti is category 1 and Posao
    // category 2. The null title, the null body, the CRLF body and the fixed stamps make the byte
    // comparison cover those cases. The second argument adds Prazno as a category with no entries.
    MakeNotebook({{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},
                  {"Recepti", "Čorba", "Šargarepa, krompir i celer.", false, "2025-12-31 23:59:58"},
                  {"Recepti", nullptr, "Zapis bez naslova", true},
                  {"Recepti", "Bez teksta", nullptr, false},
                  {"Posao", "Sastanak", "U ponedjeljak u devet.\r\nPonijeti izvještaj.", true, "2024-02-29"},
                  {"Posao", "Đak", "Dž i dž.", false}},
                 {QStringLiteral("Prazno")});
  }
  void SetLanguage(int language) {
    // The language number is written into Edit2, and FormActivate is then called so the captions
    // the tests check follow it.
    Form1->Edit2->SetText(QString::number(language));
    Form1->FormActivate(Form1);
  }
  // The whole notebook as the export writes it, and every key beside it.
  static QByteArray Export() {
    // The JSON export alone would not show whether keys came back. The two queries below append
    // category IDs and note IDs, so an entry restored under a new key still makes the result
    // differ.
    QByteArray bytes = WriteExport(ReadNotebook(QStringLiteral("db.mdb")), TExportFormat::Json);
    // This is a connection of its own, opened only if db.mdb already exists; it is separate from
    // the one Form1 uses.
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    // ifnull is needed because in SQLite, concatenating with a NULL title gives NULL, which would
    // drop the untitled entry's key from the list.
    for (const char* keys : {"SELECT group_concat(ID || '=' || Category, ' ') FROM kategorije",
                             "SELECT group_concat(k, ' ') FROM (SELECT NoteID || '@' || Cat_id || ':' || "
                             "ifnull(Title, '-') AS k FROM notes ORDER BY NoteID)"}) {
      TSqlStatement q = db.Prepare(QString::fromLatin1(keys));
      // Each query is an aggregate, so one Step reaches its single row.
      q.Step();
      bytes += '\n' + q.Column(0).toString().toUtf8();
    }
    return bytes;
  }
  // The combo box picks the category on the search page, and Locate makes the entry current. Yes
  // is queued for the confirmation that SpeedButton2Click asks for.
  void DeleteEntry(const char* category, const char* title) {
    Choose(Form1->DBLookupComboBox1, QString::fromUtf8(category));
    ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QString::fromUtf8(title)));
    host.Answer(mrYes);
    AsUser([] { Form1->SpeedButton2Click(nullptr); });
  }
  // This works like DeleteEntry but on the favourites page, with its own combo box, dataset and
  // button.
  void RemoveFavourite(const char* category, const char* title) {
    Choose(Form1->DBLookupComboBox2, QString::fromUtf8(category));
    ASSERT_TRUE(Form1->ADOQuery1->Locate(QStringLiteral("Title"), QString::fromUtf8(title)));
    host.Answer(mrYes);
    AsUser([] { Form1->SpeedButton5Click(nullptr); });
  }
  void DeleteCategory(const char* name) {
    // The categories dialog is opened through its menu handler. The category is located and its
    // deletion confirmed, and then the dialog is closed.
    Open<TKategorije>(&TForm1::Novakategorija1Click, [this, name](TKategorije& d) {
      ASSERT_TRUE(d.ADOTable1->Locate(QStringLiteral("Category"), QString::fromUtf8(name)));
      host.Answer(mrYes);
      d.Button2Click(nullptr);
      d.Close();
    });
  }
  // Moves the search page's entry to the category through the move dialog, as the user does.
  void Move(const char* category, const char* title, const char* to) {
    Choose(Form1->DBLookupComboBox1, QString::fromUtf8(category));
    ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QString::fromUtf8(title)));
    Open<TPremjestiZapis>(&TForm1::Premjesti1Click, [to](TPremjestiZapis& d) {
      // The target is found by exact text, and exactly one match is required before it is selected
      // and confirmed with Button1.
      const auto found = d.ListBox1->ListWidget()->findItems(QString::fromUtf8(to), Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      d.ListBox1->SetItemIndex(d.ListBox1->ListWidget()->row(found.front()));
      d.Button1Click(nullptr);
    });
  }
  void UndoOnce() {
    AsUser([] { Form1->Ponisti1->Click(); });
  }
  static int Count(const QString& sql) { return MainWindowFixture::Count(sql); }
};

// Each kind of change, then the next, each undone in turn from the last: the
// notebook is again as it was before each, to the byte.
TEST_F(Undo, TakesBackEachChangeLastFirstToTheByte) {
  // The expected value is the one the message names Ctrl+Z.
  EXPECT_EQ(Form1->Ponisti1->ShortCut(), 0x4000 | 'Z') << "Ctrl+Z";
  EXPECT_FALSE(Form1->Ponisti1->Enabled()) << "nothing to undo yet";
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"an entry deleted", [this] { DeleteEntry("Recepti", "Čorba"); }},
      {"a favourite removed", [this] { RemoveFavourite("Posao", "Sastanak"); }},
      {"an entry moved", [this] { Move("Recepti", "Ćevapi", "Prazno"); }},
      {"a category deleted", [this] { DeleteCategory("Posao"); }},
      {"an entry without a title deleted", [this] { DeleteEntry("Recepti", ""); }},
  };
  // before[i] is the export taken just before changes[i]. Undoing changes[i] must give back
  // exactly those bytes.
  std::vector<QByteArray> before;
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    before.push_back(Export());
    change.change();
    // The streamed message runs only when the assertion fails, so front() is called only on a list
    // that is not empty.
    ASSERT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
    ASSERT_NE(Export(), before.back()) << "the change was made";
    EXPECT_TRUE(Form1->Ponisti1->Enabled());
  }
  // Counting down with i-- > 0 avoids unsigned wrap. With five changes, i runs 4, 3, 2, 1, 0.
  for (std::size_t i = std::size(changes); i-- > 0;) {
    SCOPED_TRACE(changes[i].what);
    UndoOnce();
    // Both sides are compared as std::string so a failure prints both exports.
    EXPECT_EQ(Export().toStdString(), before[i].toStdString());
  }
  EXPECT_FALSE(Form1->Ponisti1->Enabled()) << "everything is taken back";
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
  // Nothing got in the way of any undo, so no notice may have been shown.
  EXPECT_TRUE(host.ShownOf(ShownBox::Notice).empty()) << "nothing to tell";
}

// What Undo brought back is shown: the entry current in its list, on the page it left.
TEST_F(Undo, ShowsWhatItBringsBack) {
  DeleteEntry("Recepti", "Čorba");
  // Switching to Posao first means the undo itself has to bring the search page back to Recepti.
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  UndoOnce();
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet1);
  EXPECT_EQ(Form1->DBLookupComboBox1->Text(), QStringLiteral("Recepti"));
  EXPECT_EQ(Form1->DBEdit3->Text(), QStringLiteral("Čorba"));

  RemoveFavourite("Posao", "Sastanak");
  // The search page is made active so the undo has to return to the favourites page, TabSheet2.
  Form1->PageControl1->SetActivePage(Form1->TabSheet1);
  UndoOnce();
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet2);
  EXPECT_EQ(Form1->DBEdit4->Text(), QStringLiteral("Sastanak"));

  // Posao is chosen first so the category being deleted is the one shown, and its page empties.
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  DeleteCategory("Posao");
  EXPECT_TRUE(Form1->DBLookupComboBox1->Text().isEmpty()) << "its page is emptied";
  UndoOnce();
  EXPECT_EQ(Form1->DBLookupComboBox1->Text(), QStringLiteral("Posao"));
  // Both of Posao's entries come back, listed in this order.
  EXPECT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Đak"), QStringLiteral("Sastanak")}));
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
}

// What another program did before the undo stays as it left it: a key it
// took, an entry it deleted or moved on, a name it gave a new category.
TEST_F(Undo, NeverOverwritesWhatAnotherProgramDid) {
  // This plays another program: each call opens its own connection, runs one statement and closes
  // it.
  const auto other = [](const QString& sql) {
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(sql);
  };
  const auto asNew = [](const char* title) {
    // This builds the notice expected when an entry is restored as a new one under the given
    // title.
    return NoteText(TNote::RestoredAsNew, kSerbian).arg(QString::fromUtf8(title));
  };
  const struct {
    const char* what;
    std::function<void()> change;
    QString meanwhile;
    QString told;
    QString check;  // counts 1 afterwards
  } cases[] = {
      {"a deleted entry's key taken", [this] { DeleteEntry("Recepti", "Čorba"); },
       QStringLiteral("INSERT INTO notes (NoteID, Title, Cat_id) VALUES (2, 'Tuđi', 2)"), asNew("Čorba"),
       QStringLiteral("SELECT count(*) = 2 FROM notes WHERE (NoteID = 2 AND Title = 'Tuđi') OR (NoteID > 6 AND Title "
                      "= 'Čorba' AND Entered = '2025-12-31 23:59:58' AND Cat_id = 1)")},
      {"a moved entry deleted", [this] { Move("Recepti", "Ćevapi", "Prazno"); },
       QStringLiteral("DELETE FROM notes WHERE Title = 'Ćevapi'"), asNew("Ćevapi"),
       QStringLiteral("SELECT count(*) FROM notes WHERE Title = 'Ćevapi' AND Cat_id = 1 AND Favorite = 1")},
      {"a moved entry moved on", [this] { Move("Recepti", "Ćevapi", "Prazno"); },
       QStringLiteral("UPDATE notes SET Cat_id = 2, Body = 'tuđe' WHERE Title = 'Ćevapi'"), asNew("Ćevapi"),
       QStringLiteral("SELECT count(*) = 2 FROM notes WHERE Title = 'Ćevapi' AND ((Cat_id = 2 AND Body = 'tuđe') OR "
                      "(Cat_id = 1 AND Body = 'Meso, luk i lepinja.'))")},
      {"an unmarked favourite deleted", [this] { RemoveFavourite("Posao", "Sastanak"); },
       QStringLiteral("DELETE FROM notes WHERE Title = 'Sastanak'"), asNew("Sastanak"),
       QStringLiteral("SELECT count(*) FROM notes WHERE Title = 'Sastanak' AND Favorite = 1 AND Cat_id = 2")},
      {"a deleted category's name taken", [this] { DeleteCategory("Posao"); },
       QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"),
       NoteText(TNote::CategoryRestoredAs, kSerbian).arg(QStringLiteral("Posao"), QStringLiteral("Posao (2)")),
       QStringLiteral("SELECT count(*) = 2 FROM notes JOIN kategorije ON Cat_id = ID WHERE Category = 'Posao (2)'")},
  };
  // Every case starts from a freshly made notebook and a restarted window, so no undo step or
  // change carries over from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CloseWindow();
    QFile::remove(QStringLiteral("db.mdb"));
    Prepare();
    Restart();
    c.change();
    other(c.meanwhile);
    // Clearing here means only the undo's own notice is counted.
    host.Clear();
    UndoOnce();
    EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
    const auto notices = host.ShownOf(ShownBox::Notice);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, c.told);
    EXPECT_EQ(Count(c.check), 1) << c.check.toStdString();
    // Each case's change was the only undo step, so none is left.
    EXPECT_FALSE(Form1->Ponisti1->Enabled());
  }
}

// Another program holds the notebook: Undo and a move say so and change
// nothing, and Undo is there to be given again once the notebook is free.
TEST_F(Undo, ALockedNotebookLeavesEverythingAsItWas) {
  DeleteCategory("Posao");
  const QByteArray deleted = Export();
  // The short busy timeout lets the attempts against the held notebook fail quickly.
  Form1->ADOConnection1->Database().SetBusyTimeout(20);
  auto other =
      std::make_unique<TSqlDatabase>(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  // The second connection keeps an exclusive transaction open until the ROLLBACK below.
  other->Exec(QStringLiteral("BEGIN EXCLUSIVE"));
  host.Clear();
  UndoOnce();
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_TRUE(host.Errors().front().startsWith(NoteText(TNote::Locked, kSerbian)));
  // The failed undo keeps its step.
  EXPECT_TRUE(Form1->Ponisti1->Enabled());

  host.Clear();
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  // The titles are taken before the move so they can be compared after it fails.
  const QStringList titles = Titles(Form1->naslov);
  ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Čorba")));
  Open<TPremjestiZapis>(&TForm1::Premjesti1Click, [](TPremjestiZapis& d) {
    // The move fails against the held notebook, and Button2 then closes the dialog that stayed
    // open.
    d.Button1Click(nullptr);
    EXPECT_TRUE(d.Visible()) << "the dialog stays open";
    d.Button2Click(nullptr);
  });
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_TRUE(host.Errors().front().startsWith(NoteText(TNote::Locked, kSerbian)));
  EXPECT_EQ(Titles(Form1->naslov), titles);
  EXPECT_EQ(Form1->DBEdit3->Text(), QStringLiteral("Čorba"));

  other->Exec(QStringLiteral("ROLLBACK"));
  // Releasing the notebook first lets the export and the later undo work. An export equal to
  // deleted shows that neither failed attempt wrote anything.
  other.reset();
  EXPECT_EQ(Export(), deleted) << "nothing half done";
  UndoOnce();
  // The undo brings back Posao's two entries, making six again.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes")), 6);
  EXPECT_FALSE(Form1->Ponisti1->Enabled()) << "the one step was taken back";
}

// The move offers the other categories in the interface's language; both
// lists follow the entry, and Undo brings it back.
TEST_F(Undo, AMoveOffersTheOtherCategoriesAndBothListsFollow) {
  // The loop runs once per language. Each iteration ends with the move undone, so the second one
  // starts from the same notebook.
  for (const int language : {kSerbian, kEnglish}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    // Posao is shown on the favourites page, so moving Ćevapi, a favourite, into Posao makes it
    // appear there.
    Choose(Form1->DBLookupComboBox2, QStringLiteral("Posao"));
    Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
    ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Ćevapi")));
    EXPECT_EQ(Form1->Premjesti1->Caption(),
              language == kSerbian ? QStringLiteral("Pre&mjesti u kategoriju") : QStringLiteral("Mo&ve to category"));
    EXPECT_EQ(Form1->Premjesti2->Caption(), Form1->Premjesti1->Caption());
    EXPECT_EQ(Form1->Ponisti1->Caption(), language == kSerbian ? QStringLiteral("&Poništi") : QStringLiteral("&Undo"));
    Open<TPremjestiZapis>(&TForm1::Premjesti1Click, [language](TPremjestiZapis& d) {
      EXPECT_EQ(d.Caption(),
                language == kSerbian ? QStringLiteral("Premjesti u kategoriju") : QStringLiteral("Move to category"));
      EXPECT_EQ(d.Label1->Caption(), NoteText(TNote::MoveEntryTo, language).arg(QStringLiteral("Ćevapi")));
      QStringList offered;
      for (int i = 0; i < d.ListBox1->ListWidget()->count(); ++i) offered << d.ListBox1->ListWidget()->item(i)->text();
      // Recepti, the entry's own category, is left out. The first entry is preselected, so Button1
      // moves Ćevapi to Posao.
      EXPECT_EQ(offered, QStringList({QStringLiteral("Posao"), QStringLiteral("Prazno")}));
      EXPECT_EQ(d.ListBox1->ItemIndex(), 0);
      d.Button1Click(nullptr);
    });
    EXPECT_FALSE(Titles(Form1->naslov).contains(QStringLiteral("Ćevapi")));
    EXPECT_TRUE(Titles(Form1->ADOQuery1).contains(QStringLiteral("Ćevapi"))) << "a favourite, now of Posao";
    // Count gives the query's single value, here Cat_id: 2 is Posao and 1 is Recepti.
    EXPECT_EQ(Count(QStringLiteral("SELECT Cat_id FROM notes WHERE Title = 'Ćevapi'")), 2);
    UndoOnce();
    EXPECT_EQ(Form1->DBEdit3->Text(), QStringLiteral("Ćevapi"));
    EXPECT_FALSE(Titles(Form1->ADOQuery1).contains(QStringLiteral("Ćevapi")));
    EXPECT_EQ(Count(QStringLiteral("SELECT Cat_id FROM notes WHERE Title = 'Ćevapi'")), 1);
  }
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
}

// With one category there is nowhere to move to: a notice says so, and no dialog opens.
TEST_F(Undo, AMoveWithoutAnotherCategorySaysSo) {
  CloseWindow();
  QFile::remove(QStringLiteral("db.mdb"));
  // The notebook is rebuilt with Recepti as its only category.
  MakeNotebook({{"Recepti", "Ćevapi", "Meso.", false}});
  Restart();
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  AsUser([] { Form1->Premjesti1Click(nullptr); });
  // No modal dialog may open, only the single notice checked below.
  EXPECT_TRUE(host.ShownOf(ShownBox::Modal).empty());
  const auto notices = host.ShownOf(ShownBox::Notice);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, NoteText(TNote::NoOtherCategory, kSerbian));
}

}  // namespace
