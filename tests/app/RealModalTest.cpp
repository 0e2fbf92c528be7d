// The main window's commands through the desktop's real boxes and modal
// loops, driven from inside those loops as a person would: what a person
// meets after a box or a dialog goes away (which window is active, where the
// keys go, which button Enter presses).
#include "EditovanjeZapisa.h"
#include "Kategorije.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "NoviUnos.h"
#include "Passphrase.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

void Process() {
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
}

class RealModal : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override {
    return {{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},
            {"Recepti", "Sarma", "Kupus.", false},
            {"Posao", "Sastanak", "U ponedjeljak u devet.", false}};
  }
  void SetUp() override {
    MainWindowFixture::SetUp();
    Form1->Show();
    for (int i = 0; i < 10 && QApplication::activeWindow() != Form1->Window(); ++i) {
      Form1->Window()->activateWindow();
      Process();
    }
    ASSERT_EQ(QApplication::activeWindow(), Form1->Window());
    scripted = Application->SetModalHost(nullptr);
  }
  void TearDown() override {
    Application->SetModalHost(scripted);
    MainWindowFixture::TearDown();
  }
  // Runs a command of the main window as the toolkit does.
  static void Command(void (TForm1::*command)(TObject*)) {
    AsUser([command] { (Form1->*command)(nullptr); });
    Process();
  }
  // The main window is the active one again and has run its activation.
  static void ExpectMainWindowActive(const char* path) {
    EXPECT_EQ(QApplication::activeWindow(), Form1->Window()) << path;
    EXPECT_TRUE(Form1->Active()) << path;
  }
  static ModalDriver::Step TypeInto(std::function<QWidget*()> widget, const QString& text) {
    return ModalDriver::Ready([widget, text](QWidget*) {
      QWidget* w = widget();
      w->setFocus();
      QTest::keyClicks(w, text);
    });
  }
  // The click comes as the next event, not from inside the driver's step: a
  // box it opens runs its own loop, in which the driver's next step answers.
  static ModalDriver::Step ClickButton(std::function<TButton*()> button) {
    return ModalDriver::Ready([button](QWidget*) {
      QWidget* w = button()->Widget();
      QMetaObject::invokeMethod(
          w, [w] { QTest::mouseClick(w, Qt::LeftButton); }, Qt::QueuedConnection);
    });
  }
  // Makes the main window the active one, as the user's click on it does.
  static void ActivateMainWindow() {
    for (int i = 0; i < 10 && QApplication::activeWindow() != Form1->Window(); ++i) {
      Form1->Window()->activateWindow();
      Process();
    }
  }

  IModalHost* scripted = nullptr;
};

// After No to the question, however the dialog was closed, the main window is
// active again and has restored its language: F1, F5 and F9 work at once.
TEST_F(RealModal, TheMainWindowIsActiveAgainAfterADialogAndItsQuestion) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  const struct {
    const char* path;
    void (TForm1::*command)(TObject*);
    std::vector<ModalDriver::Step> steps;
  } rows[] = {
      {"new entry: Close, No",
       &TForm1::Noviunos1Click,
       {TypeInto([] { return NoviUnos->Memo1->Widget(); }, QStringLiteral("x")),
        ClickButton([] { return NoviUnos->Button2; }), ModalDriver::Click(QMessageBox::No)}},
      {"new entry: Escape, N",
       &TForm1::Noviunos1Click,
       {TypeInto([] { return NoviUnos->Memo1->Widget(); }, QStringLiteral("x")), ModalDriver::Key(Qt::Key_Escape),
        ModalDriver::Key(Qt::Key_N)}},
      {"new entry: close box, No",
       &TForm1::Noviunos1Click,
       {TypeInto([] { return NoviUnos->Memo1->Widget(); }, QStringLiteral("x")), ModalDriver::CloseBox(),
        ModalDriver::Click(QMessageBox::No)}},
      {"edit: Cancel, No",
       &TForm1::Editujzapis1Click,
       {TypeInto([] { return EditovanjeZapisa->Memo1->Widget(); }, QStringLiteral("x")),
        ClickButton([] { return EditovanjeZapisa->Button2; }), ModalDriver::Click(QMessageBox::No)}},
      {"edit: Escape, N",
       &TForm1::Editujzapis1Click,
       {TypeInto([] { return EditovanjeZapisa->Memo1->Widget(); }, QStringLiteral("x")),
        ModalDriver::Key(Qt::Key_Escape), ModalDriver::Key(Qt::Key_N)}},
  };
  for (const auto& r : rows) {
    // The language chosen while the dialog was open is the one the main
    // window restores when it is active again.
    auto steps = r.steps;
    steps.insert(steps.begin(), ModalDriver::Ready([](QWidget*) { Form1->Edit2->SetText(QStringLiteral("2")); }));
    {
      ModalDriver driver(steps);
      Command(r.command);
    }
    Process();
    ExpectMainWindowActive(r.path);
    EXPECT_EQ(Form1->lgLang1->ActiveLanguage(), 2) << r.path << ": the activation restored the language";
    Form1->Edit2->SetText(QStringLiteral("1"));
    Form1->FormActivate(Form1);
  }
  EXPECT_EQ(Stored("Body", QStringLiteral("Ćevapi")).toString(), QStringLiteral("Meso, luk i lepinja."));
}

// Deleting a category through the real box: Enter alone answers No.
TEST_F(RealModal, EnterAloneNeverDeletesACategory) {
  {
    ModalDriver driver({ClickButton([] { return Kategorije->Button2; }), ModalDriver::Ready([](QWidget* modal) {
                          auto* box = qobject_cast<QMessageBox*>(modal);
                          ASSERT_NE(box, nullptr);
                          EXPECT_TRUE(box->text().contains(QStringLiteral("„Recepti“"))) << box->text().toStdString();
                        }),
                        ModalDriver::Key(Qt::Key_Return), ModalDriver::Key(Qt::Key_Escape)});
    Command(&TForm1::Novakategorija1Click);
  }
  EXPECT_EQ(Kategorije, nullptr);
  EXPECT_EQ(Form1->ADOTable1->RecordCount(), 2) << "Enter answered No";
  ExpectMainWindowActive("after the categories");
}

// In the categories dialog the keys move the category Delete and Rename act
// on: the real warning names the one End highlighted, the real rename box
// names the one Home highlighted and offers its name, and what is typed over
// it renames that one.
TEST_F(RealModal, TheKeysMoveTheCategoryDeleteAndRenameActOn) {
  QString warning, prompt, offered;
  auto list = [] { return Kategorije->DBLookupListBox1->ListView(); };
  {
    ModalDriver driver({ModalDriver::Ready([list](QWidget*) {
                          list()->setFocus();
                          QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
                        }),
                        ClickButton([] { return Kategorije->Button2; }), ModalDriver::Ready([&warning](QWidget* modal) {
                          auto* box = qobject_cast<QMessageBox*>(modal);
                          ASSERT_NE(box, nullptr);
                          warning = box->text();
                        }),
                        ModalDriver::Key(Qt::Key_Escape), ModalDriver::Ready([list](QWidget*) {
                          list()->setFocus();
                          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
                        }),
                        ClickButton([] { return Kategorije->Button4; }),
                        ModalDriver::Ready([&prompt, &offered](QWidget* modal) {
                          auto* box = qobject_cast<QInputDialog*>(modal);
                          ASSERT_NE(box, nullptr);
                          prompt = box->labelText();
                          offered = box->textValue();
                          QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Jela"));
                        }),
                        ModalDriver::Key(Qt::Key_Return), ModalDriver::Key(Qt::Key_Escape)});
    Command(&TForm1::Novakategorija1Click);
  }
  EXPECT_EQ(Kategorije, nullptr);
  EXPECT_TRUE(warning.contains(QStringLiteral("„Posao“"))) << warning.toStdString();
  EXPECT_TRUE(prompt.contains(QStringLiteral("„Recepti“"))) << prompt.toStdString();
  EXPECT_EQ(offered, QStringLiteral("Recepti"));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije WHERE Category = 'Jela'")), 1)
      << "typed over the name it offered";
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije WHERE Category = 'Posao'")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije")), 2);
  ExpectMainWindowActive("after the categories");
}

// The arrow keys walk the list: a move made in the list keeps the focus
// there; a pick in the chooser puts it in the pane. The Menu key and
// Shift+F10 open the pane's context menu.
TEST_F(RealModal, TheArrowKeysWalkTheListAndTheMenuKeyOpensThePanesMenu) {
  ActivateMainWindow();
  // Recepti, the first category, picked as the chooser's list does on a key.
  AsUser([] { Form1->DBLookupComboBox1->CloseUp(true, 0); });
  Process();
  EXPECT_EQ(QApplication::focusWidget(), Form1->DBMemo1->Widget()) << "a pick in the chooser goes to the pane";
  QWidget* grid = Form1->DBGrid1->Widget();
  grid->setFocus();
  Process();
  ASSERT_EQ(QApplication::focusWidget(), grid);
  for (const int row : {2, 1, 2}) {
    QTest::keyClick(grid, row == 1 ? Qt::Key_Up : Qt::Key_Down);
    Process();
    EXPECT_EQ(Form1->naslov->RecNo(), row);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the focus stays in the list";
  }
  QTest::mouseClick(Form1->DBGrid1->Widget()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport")),
                    Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
  Process();
  EXPECT_EQ(Form1->naslov->RecNo(), 1) << "a click moves to its row";
  EXPECT_EQ(QApplication::focusWidget(), grid) << "and the focus stays in the list";
  Form1->DBNavigator1->Widget()->findChildren<QAbstractButton*>().at(2)->click();  // next
  Process();
  EXPECT_EQ(Form1->naslov->RecNo(), 2);
  EXPECT_EQ(QApplication::focusWidget(), Form1->DBMemo1->Widget()) << "a navigator button goes to the pane";

  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
    QTest::keyClick(Form1->DBMemo1->Widget(), key, modifiers);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the key opens the pane's menu: " << key;
    EXPECT_EQ(popup, Form1->PopupMenu1->Items()->SubMenu());
    popup->close();
    Process();
  }
}

class RealModalWithoutNotebook : public RealModal {
protected:
  void Prepare() override {}  // the offer of a notebook is answered No
};

// Without a notebook F9 offers to make one, through the real boxes: declined,
// nothing opens; taken, the categories dialog opens on the new notebook and
// closes by each way a window closes, with no error, and the main window is
// active again.
TEST_F(RealModalWithoutNotebook, F9OffersANotebookAndTheCategoriesDialogFollows) {
  // Declined again, by each way a box closes: no dialog of disabled buttons, and the main window is active again.
  const struct {
    const char* way;
    ModalDriver::Step step;
  } rows[] = {
      {"Escape", ModalDriver::Key(Qt::Key_Escape)},
      {"close box", ModalDriver::CloseBox()},
  };
  for (const auto& r : rows) {
    {
      ModalDriver driver({r.step});
      Command(&TForm1::Novakategorija1Click);
    }
    EXPECT_EQ(Kategorije, nullptr) << r.way;
    EXPECT_FALSE(Form1->ADOConnection1->Connected()) << r.way;
    ExpectMainWindowActive(r.way);
  }
  // Taken with Enter (Yes is the offer's default): the notebook is made and the dialog opens on it, and closes every
  // way a window closes.
  const struct {
    const char* way;
    ModalDriver::Step step;
  } closes[] = {
      {"Close", ClickButton([] { return Kategorije->Button3; })},
      {"Escape", ModalDriver::Key(Qt::Key_Escape)},
      {"close box", ModalDriver::CloseBox()},
  };
  for (const auto& r : closes) {
    {
      ModalDriver driver(Form1->ADOConnection1->Connected()
                             ? std::vector<ModalDriver::Step>{r.step}
                             : std::vector<ModalDriver::Step>{ModalDriver::Key(Qt::Key_Return), r.step});
      Command(&TForm1::Novakategorija1Click);
    }
    EXPECT_TRUE(Form1->ADOConnection1->Connected()) << r.way;
    EXPECT_EQ(Kategorije, nullptr) << r.way;
    ExpectMainWindowActive(r.way);
  }
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
}

// A notebook locked with a passphrase: at the window's first activation the real box hides what is typed, and
// Enter opens the notebook.
class RealPassphraseBox : public MainWindowFixture {
protected:
  void Prepare() override {
    MakeNotebook({{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true}, {"Posao", "Sastanak", "U devet.", false}});
    ChangeNotebookKey(QStringLiteral("db.mdb"), TNotebookKey(), TNotebookKey::Passphrase(QStringLiteral("lozinka")));
  }
};

TEST_F(RealPassphraseBox, TheBoxHidesThePassphraseAndEnterOpens) {
  IModalHost* scripted = Application->SetModalHost(nullptr);
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  {
    ModalDriver driver({ModalDriver::Ready([&echo](QWidget* box) {
                          auto* field = box->findChild<QLineEdit*>();
                          ASSERT_NE(field, nullptr);
                          echo = field->echoMode();
                          QTest::keyClicks(field, QStringLiteral("lozinka"));
                        }),
                        ModalDriver::Key(Qt::Key_Return)});
    Form1->Show();
    for (int i = 0; i < 10 && !Form1->ADOConnection1->Connected(); ++i) {
      Form1->Window()->activateWindow();
      Process();
    }
  }
  Application->SetModalHost(scripted);
  EXPECT_EQ(echo, QLineEdit::Password);
  EXPECT_TRUE(Form1->ADOConnection1->Connected());
  EXPECT_EQ(Form1->ADOTable1->RecordCount(), 2);
}

}  // namespace
