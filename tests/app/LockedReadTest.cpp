// Another program holds the notebook while the user moves to another entry:
// the pane never shows the entry it showed before under the new title, the
// user is told that a read failed (not a save), the edit dialog is refused
// rather than fed the wrong text, and once the notebook is free again the
// entry's own text comes back by itself and is the one edited.
#include "MainWindowFixture.h"
#include "app/Messages.h"
#include "dialogs/EditovanjeZapisa.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

namespace {

class MainWindowFixtureOfTwoEntries : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override {
    return {{"Recepti", "ČAJ OD NANE", "Nana i med.", false}, {"Recepti", "Gibanica", "Jufke, sir i jaja.", false}};
  }
};

// A notebook kept with its rollback journal, as in a network folder: there another program's writing holds reads off.
class LockedRead : public MainWindowFixtureOfTwoEntries {
protected:
  bool RollbackJournal() const override { return true; }
};

TEST_F(LockedRead, TheEntryShownIsNeverAnothersText) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  ASSERT_EQ(Form1->naslov->RecNo(), 1);
  ASSERT_EQ(Form1->DBMemo1->Text(), QStringLiteral("Nana i med."));
  // The window gives up on the lock soon, as it does after its own wait.
  Form1->ADOConnection1->Database().SetBusyTimeout(20);

  auto other =
      std::make_unique<TSqlDatabase>(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  other->Exec(QStringLiteral("BEGIN EXCLUSIVE"));
  QTableView* grid = Form1->DBGrid1->View();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    grid->visualRect(grid->model()->index(1, 0)).center());
  QApplication::processEvents();
  ASSERT_EQ(Form1->naslov->RecNo(), 2) << "the click moves to Gibanica";
  EXPECT_EQ(Form1->DBEdit3->Text(), QStringLiteral("Gibanica"));
  EXPECT_TRUE(Form1->DBMemo1->Text().isEmpty())
      << "the pane shows another entry's text: " << Form1->DBMemo1->Text().toStdString();
  EXPECT_TRUE(Form1->DBMemo1->Unread());
  EXPECT_EQ(Form1->DBMemo1->Editor()->placeholderText(), NoteText(TNote::EntryUnread, 1));
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_TRUE(host.Errors().front().startsWith(NoteText(TNote::LockedRead, 1))) << host.Errors().front().toStdString();

  // The edit dialog does not open on a text it cannot read.
  host.Clear();
  AsUser([] { Form1->Editujzapis1Click(nullptr); });
  EXPECT_TRUE(host.ShownOf(ShownBox::Modal).empty()) << "the edit dialog opened";
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_TRUE(host.Errors().front().startsWith(NoteText(TNote::LockedRead, 1)));

  // A change the user asks for meanwhile is told as a change not saved, not as a read.
  host.Clear();
  host.AnswerInput(true, QStringLiteral("Gibanica sa sirom"));
  AsUser([] { Form1->SpeedButton4Click(nullptr); });
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_TRUE(host.Errors().front().startsWith(NoteText(TNote::Locked, 1))) << host.Errors().front().toStdString();

  // The other program lets go: the pane reads the entry's own text again by itself.
  other->Exec(QStringLiteral("COMMIT"));
  other.reset();
  QTRY_VERIFY_WITH_TIMEOUT(!Form1->DBMemo1->Unread(), 10000);
  EXPECT_EQ(Form1->DBMemo1->Text(), QStringLiteral("Jufke, sir i jaja."));
  EXPECT_TRUE(Form1->DBMemo1->Editor()->placeholderText().isEmpty());

  host.Clear();
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [this](TEditovanjeZapisa& d) {
    EXPECT_EQ(d.Memo1->Text(), QStringLiteral("Jufke, sir i jaja."));
    d.Memo1->SetText(d.Memo1->Text() + QStringLiteral(" Pećnica."));
    d.Memo1->SetModified(true);
    host.Answer(mrYes);
    d.Button1Click(nullptr);
  });
  EXPECT_EQ(Stored(QStringLiteral("Body"), QStringLiteral("Gibanica")).toString(),
            QStringLiteral("Jufke, sir i jaja. Pećnica."));
  EXPECT_EQ(Stored(QStringLiteral("Body"), QStringLiteral("ČAJ OD NANE")).toString(), QStringLiteral("Nana i med."));
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
}

// Where the window writes through the engine's log (any notebook on a disk of this machine), another program's
// writing holds none of its reading off: the pane reads what was last committed, with no error, while that program is
// in the middle of a change.
TEST_F(MainWindowFixtureOfTwoEntries, AnotherProgramsWritingHoldsNoReadOff) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  ASSERT_EQ(Form1->DBMemo1->Text(), QStringLiteral("Nana i med."));
  Form1->ADOConnection1->Database().SetBusyTimeout(20);
  TSqlDatabase other(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  other.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
  other.Exec(QStringLiteral("UPDATE notes SET Body = 'nije još spremljeno'"));
  QTableView* grid = Form1->DBGrid1->View();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    grid->visualRect(grid->model()->index(1, 0)).center());
  QApplication::processEvents();
  ASSERT_EQ(Form1->naslov->RecNo(), 2);
  EXPECT_EQ(Form1->DBMemo1->Text(), QStringLiteral("Jufke, sir i jaja."));
  EXPECT_FALSE(Form1->DBMemo1->Unread());
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
  other.Exec(QStringLiteral("ROLLBACK"));
}

}  // namespace
