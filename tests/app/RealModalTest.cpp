// The main window's commands through the desktop's real boxes and modal
// loops, driven from inside those loops as a person would: what a person
// meets after a box or a dialog goes away (which window is active, where the
// keys go, which button Enter presses).
#include "ModalDriver.h"
#include "RealBoxFixture.h"
#include "app/Messages.h"
#include "dialogs/EditovanjeZapisa.h"
#include "dialogs/Kategorije.h"
#include "dialogs/NoviUnos.h"
#include "store/engine/Passphrase.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {

class RealModal : public RealBoxFixture {
protected:
  std::vector<SeedEntry> Seed() const override {
    return {{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},
            {"Recepti", "Sarma", "Kupus.", false},
            {"Posao", "Sastanak", "U ponedjeljak u devet.", false}};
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
  // Reads the question box that is open: its text, and the button Enter presses.
  static ModalDriver::Step ReadQuestion(QString& text, QMessageBox::StandardButton& enterPresses) {
    return ModalDriver::Ready([&text, &enterPresses](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      text = box->text();
      enterPresses = box->standardButton(box->defaultButton());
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

  // Picks the category `name` with the keys in the closed chooser: the
  // offscreen screen leaves a closed drop-down list the active window.
  static void PickByKeys(TDBLookupComboBox* chooser, const QString& name) {
    TDataSet* categories = chooser->ListSource()->DataSet();
    TField* field = categories->FieldByName(chooser->KeyField());
    for (int i = 0; i < categories->RecordCount(); ++i)
      if (field->AsStringAt(i) == name) {
        AsUser([chooser, i] { chooser->SelectItem(i); });
        return;
      }
    ADD_FAILURE() << "no category " << name.toStdString();
  }
  // The drop-down menu of the main menu's item `name`.
  static QMenu* MenuOf(const char* name) {
    auto* item = qobject_cast<TMenuItem*>(Form1->FindComponent(QString::fromLatin1(name)));
    return item ? item->SubMenu() : nullptr;
  }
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

// Tab walks the search page as it reads, every button included: the
// chooser, the search field and its button, the list's buttons and
// navigator, the list, the pane, and round by the pages' tabs; the flat
// buttons show clearly that they have the focus.
TEST_F(RealModal, TabReachesEveryButtonInReadingOrder) {
  ActivateMainWindow();
  PickByKeys(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Form1->Edit1->SetText(QStringLiteral("a"));  // Search is enabled by a text
  ActivateMainWindow();
  QWidget* navigator[4];
  int i = 0;
  for (const TNavigateBtn move : {nbFirst, nbPrior, nbNext, nbLast}) navigator[i++] = Form1->DBNavigator1->Button(move);
  const std::vector<std::pair<QWidget*, const char*>> order = {
      {Form1->DBLookupComboBox1->Widget(), "chooser"},
      {Form1->Edit1->Widget(), "search field"},
      {Form1->Button1->Widget(), "Search"},
      {Form1->CheckBox1->Widget(), "In all categories"},
      {Form1->SpeedButton1->Widget(), "Favourite"},
      {Form1->SpeedButton2->Widget(), "Delete"},
      {Form1->SpeedButton4->Widget(), "Rename"},
      {navigator[0], "first"},
      {navigator[1], "prior"},
      {navigator[2], "next"},
      {navigator[3], "last"},
      {Form1->DBGrid1->Widget(), "list"},
      {Form1->DBMemo1->Widget(), "pane"},
      {Form1->PageControl1->Widget()->findChild<QTabBar*>(), "tabs"},
      {Form1->DBLookupComboBox1->Widget(), "chooser again"},
  };
  // The navigator's first and prior are disabled on the first entry, and Tab passes them by.
  Form1->naslov->First();
  Process();
  order[0].first->setFocus();
  Process();
  ASSERT_EQ(QApplication::focusWidget(), order[0].first);
  for (size_t k = 1; k < order.size(); ++k) {
    if (!order[k].first->isEnabled()) continue;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Process();
    EXPECT_EQ(QApplication::focusWidget(), order[k].first)
        << "Tab after " << order[k - 1].second << " goes to " << order[k].second;
    if (QApplication::focusWidget() != order[k].first) order[k].first->setFocus();
    // A flat button that has the focus shows itself as a whole button, or Tab would seem to go nowhere.
    if (auto* button = qobject_cast<QToolButton*>(order[k].first)) {
      EXPECT_FALSE(button->autoRaise()) << order[k].second << " shows the focus";
    }
  }
  for (const auto& [widget, name] : order)
    if (auto* button = qobject_cast<QToolButton*>(widget)) {
      EXPECT_TRUE(button->autoRaise()) << name << " is flat again without the focus";
    }
  EXPECT_FALSE(navigator[0]->isEnabled()) << "on the first entry";
  // Reached with Tab, Space presses the button.
  Form1->SpeedButton4->Widget()->setFocus();
  {
    ModalDriver driver({ModalDriver::Ready([](QWidget* box) {
                          auto* field = box->findChild<QLineEdit*>();
                          ASSERT_NE(field, nullptr);
                          QTest::keyClicks(field, QStringLiteral("Pljeskavica"));
                        }),
                        ModalDriver::Key(Qt::Key_Return)});
    QTest::keyClick(Form1->SpeedButton4->Widget(), Qt::Key_Space);
  }
  EXPECT_EQ(Stored("Body", QStringLiteral("Pljeskavica")).toString(), QStringLiteral("Meso, luk i lepinja."));
}

// In a list, Delete asks to delete the current entry (Enter answers No) and
// F2 renames it; on the favourites list Delete takes the entry off the
// favourites. The keys act in the lists only: in the search field Delete
// deletes a character.
TEST_F(RealModal, DeleteAndF2ActOnTheListsEntry) {
  PickByKeys(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  ActivateMainWindow();
  QWidget* list = Form1->DBGrid1->Widget();
  list->setFocus();
  Process();
  const QString first = Form1->DBEdit3->Text();
  QString asked;
  QMessageBox::StandardButton enterPresses = QMessageBox::NoButton;
  {
    ModalDriver driver({ReadQuestion(asked, enterPresses), ModalDriver::Key(Qt::Key_Return)});
    QTest::keyClick(list, Qt::Key_Delete);
  }
  Process();
  EXPECT_EQ(asked, QStringLiteral("Izbrisati zapis?"));
  EXPECT_EQ(enterPresses, QMessageBox::No);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes")), 3) << "Enter answered No";
  ExpectMainWindowActive("after No");

  // The second entry goes; the first, a favourite, stays for the favourites page.
  QTest::keyClick(list, Qt::Key_Down);
  Process();
  const QString second = Form1->DBEdit3->Text();
  ASSERT_NE(second, first);
  {
    ModalDriver driver({ModalDriver::Click(QMessageBox::Yes)});
    QTest::keyClick(list, Qt::Key_Delete);
  }
  Process();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes WHERE Title = '%1'").arg(second)), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes")), 2);

  Form1->DBGrid1->Widget()->setFocus();
  Process();
  const QString renamed = Form1->DBEdit3->Text();
  {
    ModalDriver driver({ModalDriver::Ready([](QWidget* box) {
                          auto* field = box->findChild<QLineEdit*>();
                          ASSERT_NE(field, nullptr);
                          QTest::keyClicks(field, QStringLiteral("Punjene paprike"));
                        }),
                        ModalDriver::Key(Qt::Key_Return)});
    QTest::keyClick(list, Qt::Key_F2);
  }
  Process();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes WHERE Title = '%1'").arg(renamed)), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes WHERE Title = 'Punjene paprike'")), 1);

  // In the search field Delete is a key of the field.
  Form1->Edit1->SetText(QStringLiteral("ab"));
  auto* field = qobject_cast<QLineEdit*>(Form1->Edit1->Widget());
  field->setFocus();
  field->setCursorPosition(0);
  QTest::keyClick(field, Qt::Key_Delete);
  EXPECT_EQ(Form1->Edit1->Text(), QStringLiteral("b"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // The favourites list: Delete takes its entry off the favourites, No by default.
  Form1->PageControl1->SetActivePage(Form1->TabSheet2);
  PickByKeys(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  ActivateMainWindow();
  QWidget* favourites = Form1->DBGrid2->Widget();
  favourites->setFocus();
  Process();
  ASSERT_EQ(Form1->ADOQuery1->RecordCount(), 1);
  asked.clear();
  {
    ModalDriver driver({ReadQuestion(asked, enterPresses), ModalDriver::Click(QMessageBox::Yes)});
    QTest::keyClick(favourites, Qt::Key_Delete);
  }
  Process();
  EXPECT_EQ(asked, QStringLiteral("Izbrisati iz favorita?"));
  EXPECT_EQ(enterPresses, QMessageBox::No);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes WHERE Favorite = 1 AND Cat_id = 1")), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes")), 2) << "the entry itself stays";
}

// Shift+F10 and the Menu key open a context menu wherever the focus is: the
// lists' menus hold their commands with the keys, the favourites pane's
// copies, and the search field offers its own.
TEST_F(RealModal, TheMenuKeysOpenAContextMenuWhereverTheFocusIs) {
  PickByKeys(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  PickByKeys(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  ActivateMainWindow();
  const struct {
    const char* where;
    TTabSheet* page;
    std::function<QWidget*()> widget;
    std::function<QMenu*()> menu;  // null: any menu of the widget's own
  } rows[] = {
      {"search list", Form1->TabSheet1, [] { return Form1->DBGrid1->Widget(); },
       [] { return Form1->PopupMenu2->Items()->SubMenu(); }},
      {"pane", Form1->TabSheet1, [] { return Form1->DBMemo1->Widget(); },
       [] { return Form1->PopupMenu1->Items()->SubMenu(); }},
      {"search field", Form1->TabSheet1, [] { return Form1->Edit1->Widget(); }, nullptr},
      {"favourites list", Form1->TabSheet2, [] { return Form1->DBGrid2->Widget(); },
       [] { return Form1->PopupMenu3->Items()->SubMenu(); }},
      {"favourites pane", Form1->TabSheet2, [] { return Form1->DBMemo2->Widget(); },
       [] { return Form1->PopupMenu4->Items()->SubMenu(); }},
  };
  for (const auto& r : rows) {
    Form1->PageControl1->SetActivePage(r.page);
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
      if (!r.menu && key == Qt::Key_Menu) continue;  // the desktop's own request, which the offscreen screen lacks
      QWidget* w = r.widget();
      w->setFocus();
      Process();
      QTest::keyClick(w, key, modifiers);
      Process();
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(popup, nullptr) << r.where << ": no menu on key " << key;
      if (r.menu) {
        EXPECT_EQ(popup, r.menu()) << r.where;
      }
      popup->close();
      Process();
    }
  }
  // The search list's menu names the keys of its commands.
  QStringList shortcuts;
  for (QAction* a : Form1->PopupMenu2->Items()->SubMenu()->actions())
    if (!a->shortcut().isEmpty()) shortcuts << a->shortcut().toString();
  EXPECT_EQ(shortcuts, (QStringList{QStringLiteral("Del"), QStringLiteral("F2")}));
}

// F10 opens the menu bar with its first command highlighted; Alt and an
// item's marked letter open that menu, in the interface's language.
TEST_F(RealModal, F10AndAltLettersOpenTheMenus) {
  ActivateMainWindow();
  QWidget* window = Form1->Window();
  Form1->DBLookupComboBox1->Widget()->setFocus();
  QTest::keyClick(window, Qt::Key_F10);
  Process();
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr) << "F10 opens the menu bar";
  EXPECT_EQ(popup, MenuOf("File1"));
  ASSERT_NE(popup->activeAction(), nullptr);
  EXPECT_EQ(popup->activeAction()->text(), QStringLiteral("&Jezik / Language"));
  popup->close();
  Process();
  for (const auto& [language, letter, menu] : {std::tuple{"1", Qt::Key_Z, "Unos1"}, std::tuple{"2", Qt::Key_E, "Unos1"},
                                               std::tuple{"2", Qt::Key_I, "Oprogramu1"}}) {
    Form1->Edit2->SetText(QString::fromLatin1(language));
    Form1->FormActivate(Form1);
    ActivateMainWindow();
    QTest::keyClick(window, letter, Qt::AltModifier);
    Process();
    QWidget* opened = QApplication::activePopupWidget();
    EXPECT_EQ(opened, MenuOf(menu)) << "language " << language << ", Alt+" << letter;
    if (opened) opened->close();
    Process();
  }
}

// The new-entry dialog opens on the category the main window shows, with
// the focus in the title; a refused Save and a stored entry both bring the
// focus back to the title, so the next one is typed at once.
TEST_F(RealModal, NewEntryBeginsAndGoesOnAtTheTitle) {
  PickByKeys(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  ActivateMainWindow();
  QWidget* title = nullptr;
  std::vector<QWidget*> focus;  // at the opening, after the refusal, after the store
  QStringList notices;
  // Waits until the dialog itself is the active modal window again.
  const auto inDialog = [&](std::function<void()> act) -> ModalDriver::Step {
    return [&focus, act](QWidget* modal) {
      if (!modal || qobject_cast<QMessageBox*>(modal)) return false;
      if (QApplication::activeWindow() != modal) {
        modal->activateWindow();
        return false;
      }
      focus.push_back(QApplication::focusWidget());
      if (act) act();
      return true;
    };
  };
  const auto notice = [&notices](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box || QApplication::activeWindow() != box) return false;
    notices << box->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    return true;
  };
  {
    ModalDriver driver({inDialog([&title] { title = NoviUnos->Edit1->Widget(); }),
                        ClickButton([] { return NoviUnos->Button1; }), notice,
                        inDialog([] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Plan")); }),
                        ClickButton([] { return NoviUnos->Button1; }), ModalDriver::Click(QMessageBox::Yes), notice,
                        inDialog(nullptr), ClickButton([] { return NoviUnos->Button2; })});
    Command(&TForm1::Noviunos1Click);
  }
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(focus, (std::vector<QWidget*>{title, title, title}));
  EXPECT_EQ(notices, (QStringList{QStringLiteral("Morate odabrati kategoriju i unijeti naslov!"),
                                  QStringLiteral("Uspiješno ste unijeli novi zapis")}));
  EXPECT_EQ(Stored("Cat_id", QStringLiteral("Plan")).toInt(), 2) << "stored in Posao, the category shown";
  EXPECT_EQ(NoviUnos, nullptr);
}

// The same on a notebook kept with its rollback journal, as in a network folder, where another program's writing
// holds reads off.
class RealModalRollbackJournal : public RealModal {
protected:
  bool RollbackJournal() const override { return true; }
};

// Another program holds the notebook while the user clicks another entry: the real error box says that the entry was
// not read, Enter closes it, the pane shows none of the entry shown before, and reads its own once the notebook is
// free.
TEST_F(RealModalRollbackJournal, AnEntryThatCannotBeReadShowsNoOtherEntrysText) {
  ActivateMainWindow();
  AsUser([] { Form1->DBLookupComboBox1->CloseUp(true, 0); });  // Recepti
  Process();
  ASSERT_EQ(Form1->DBMemo1->Text(), QString::fromUtf8("Meso, luk i lepinja."));
  Form1->ADOConnection1->Database().SetBusyTimeout(20);
  auto other =
      std::make_unique<TSqlDatabase>(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  other->Exec(QStringLiteral("BEGIN EXCLUSIVE"));
  QString told;
  {
    ModalDriver driver({ModalDriver::Ready([&told](QWidget* box) {
                          if (auto* message = qobject_cast<QMessageBox*>(box)) told = message->text();
                        }),
                        ModalDriver::Key(Qt::Key_Return)});
    QTableView* grid = Form1->DBGrid1->View();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(1, 0)).center());
    Process();
  }
  EXPECT_EQ(told, NoteText(TNote::LockedRead, 1));
  EXPECT_EQ(Form1->DBEdit3->Text(), QStringLiteral("Sarma"));
  EXPECT_TRUE(Form1->DBMemo1->Text().isEmpty()) << Form1->DBMemo1->Text().toStdString();
  other->Exec(QStringLiteral("COMMIT"));
  other.reset();
  QTRY_COMPARE_WITH_TIMEOUT(Form1->DBMemo1->Text(), QStringLiteral("Kupus."), 10000);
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
  // Taken with Enter (Yes is the offer's default): the notebook is made and the dialog opens on it. (On the offscreen
  // platform the window active before the box is not made active again after a box and a dialog in a row; under a
  // window manager it is.)
  {
    ModalDriver driver({ModalDriver::Key(Qt::Key_Return), ClickButton([] { return Kategorije->Button3; })});
    Command(&TForm1::Novakategorija1Click);
  }
  EXPECT_TRUE(Form1->ADOConnection1->Connected());
  EXPECT_EQ(Kategorije, nullptr);
  ActivateMainWindow();
  // From then on F9 opens the dialog at once, and it closes every way a window closes.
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
      ModalDriver driver({r.step});
      Command(&TForm1::Novakategorija1Click);
    }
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
