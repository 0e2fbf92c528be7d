// The main window's frame as its definition builds it, and its commands.
#include "MainWindowFixture.h"
#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "platform/Placement.h"
#include "platform/StdCtrls.h"
#include "platform/TypeInfo.h"
#include "store/engine/Notebook.h"
#include "testing/TestModalHost.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Fixture on an existing but empty notebook. Item returns null when the name is unknown or names
// something that is not a menu item.
class MainWindow : public MainWindowFixture {
protected:
  void Prepare() override { MakeNotebook({}); }
  TMenuItem* Item(const char* name) const {
    return qobject_cast<TMenuItem*>(Form1->FindComponent(QString::fromLatin1(name)));
  }
};

// Prepare leaves the folder empty, so the window starts with no db.mdb.
class MainWindowWithoutNotebook : public MainWindow {
protected:
  void Prepare() override {}
};

TEST_F(MainWindow, FrameMatchesItsDefinition) {
  EXPECT_EQ(Form1->Name(), QStringLiteral("Form1"));
  EXPECT_EQ(Form1->Caption(), QStringLiteral("Notarium 1.0"));
  EXPECT_EQ(Form1->Window()->windowTitle(), QStringLiteral("Notarium 1.0"));
  // Without an opt.ini, the window's state, size and font all come from its definition.
  EXPECT_EQ(Form1->WindowState(), wsMaximized) << "the first start opens maximised";
  EXPECT_EQ(Form1->Position(), poDesktopCenter);
  EXPECT_EQ(Form1->ClientWidth(), 775);
  EXPECT_EQ(Form1->ClientHeight(), 726);
  EXPECT_EQ(Form1->Font()->Name(), QStringLiteral("Tahoma"));
  EXPECT_EQ(Form1->Font()->Height(), -11);
  EXPECT_EQ(Form1->Menu(), Form1->MainMenu1);

  EXPECT_EQ(Form1->PageControl1->Align(), alClient);
  ASSERT_EQ(Form1->PageControl1->PageCount(), 2);
  EXPECT_EQ(Form1->PageControl1->Pages(0), Form1->TabSheet1);
  EXPECT_EQ(Form1->TabSheet1->Caption(), QString::fromUtf8("Traži"));
  EXPECT_EQ(Form1->TabSheet2->Caption(), QStringLiteral("Favoriti"));
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet1) << "the search page shows at start";

  EXPECT_EQ(Form1->StatusBar1->Align(), alBottom);
  EXPECT_EQ(Form1->StatusBar1->Height(), 19);
  EXPECT_TRUE(Form1->StatusBar1->SimpleText().isEmpty());
  // The status bar is 19 high in a 726-high client area, so it starts at 707, and the page control
  // fills the 707 above it.
  EXPECT_EQ(Form1->StatusBar1->Top(), 726 - 19) << "the status bar stands at the bottom of the client area";
  EXPECT_EQ(Form1->PageControl1->Height(), 726 - 19);

  EXPECT_TRUE(Form1->SpeedButton3->Caption().isEmpty());
  EXPECT_TRUE(Form1->SpeedButton3->Glyph()->Empty());
  EXPECT_EQ(Form1->SpeedButton3->Action(), nullptr);
  for (TImage* banner : {Form1->Image1, Form1->Image2})
    EXPECT_EQ(banner->Picture()->Width(), 533) << "both headers show the banner";
  // SpeedButton3 has no caption, glyph or action, so it is kept out of the focus chain, while a
  // working tool button takes Tab focus.
  EXPECT_EQ(Form1->SpeedButton3->Widget()->focusPolicy(), Qt::NoFocus) << "Tab passes a button that shows nothing";
  EXPECT_EQ(Form1->SpeedButton1->Widget()->focusPolicy(), Qt::TabFocus);
}

// Each row gives the item's parent (null for the menu bar), caption, raw shortcut code and whether
// it has a click handler. Separators have the caption "-" and no handler.
TEST_F(MainWindow, MenuTable) {
  struct Row {
    const char* name;
    const char* parent;  // nullptr: a top item of the menu bar
    const char* caption;
    int shortCut;
    bool command;  // runs something when chosen
  };
  const Row rows[] = {
      {"File1", nullptr, "&Program", 0, false},
      {"JezikLanguage1", "File1", "&Jezik / Language", 112, true},
      {"N2", "File1", "-", 0, false},
      {"Exit1", "File1", "&Izlaz", 0, true},
      {"Unos1", nullptr, "&Zapisi", 0, false},
      {"Noviunos1", "Unos1", "&Novi unos", 116, true},
      {"N1", "Unos1", "-", 0, false},
      {"Novakategorija1", "Unos1", "&Kategorije", 120, true},
      {"N7", "Unos1", "-", 0, false},
      {"Ponisti1", "Unos1", "&Poništi", 0x4000 | 'Z', true},
      {"N9", "Unos1", "-", 0, false},
      {"Sljedece1", "Unos1", "&Sljedeće pronađeno", 0x72, true},
      {"Prethodno1", "Unos1", "P&rethodno pronađeno", 0x2000 | 0x72, true},
      {"Oprogramu1", nullptr, "&Info", 0, false},
      {"Oprogramu2", "Oprogramu1", "&O programu...", 0, true},
  };
  TMenuItem* root = Form1->MainMenu1->Items();
  // The menu bar holds three top items: File1, Unos1 and Oprogramu1.
  ASSERT_EQ(root->Count(), 3);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TMenuItem* item = Item(r.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), QString::fromUtf8(r.caption));
    EXPECT_EQ(item->ShortCut(), r.shortCut);
    EXPECT_EQ(item->Parent(), r.parent ? Item(r.parent) : root);
    EXPECT_EQ(static_cast<bool>(item->OnClick()), r.command);
    // An item counts as a separator exactly when its caption is "-".
    EXPECT_EQ(item->IsLine(), QByteArray(r.caption) == "-");
  }
  // The raw codes from the table are checked against their key names. For example, 112 reads F1,
  // 0x4000 | 'Z' reads Ctrl+Z, and 0x2000 | 0x72 reads Shift+F3, while 0x72 alone reads F3.
  EXPECT_EQ(ShortCutToText(Item("JezikLanguage1")->ShortCut()), QStringLiteral("F1"));
  EXPECT_EQ(ShortCutToText(Item("Noviunos1")->ShortCut()), QStringLiteral("F5"));
  EXPECT_EQ(ShortCutToText(Item("Novakategorija1")->ShortCut()), QStringLiteral("F9"));
  EXPECT_EQ(ShortCutToText(Item("Ponisti1")->ShortCut()), QStringLiteral("Ctrl+Z"));
  EXPECT_EQ(ShortCutToText(Item("Sljedece1")->ShortCut()), QStringLiteral("F3"));
  EXPECT_EQ(ShortCutToText(Item("Prethodno1")->ShortCut()), QStringLiteral("Shift+F3"));
  // Items keep the order of the definition inside their submenus.
  EXPECT_EQ(Item("Unos1")->Items(0), Item("Noviunos1"));
  // Index 2, because the separator N1 sits at index 1 between the two items.
  EXPECT_EQ(Item("Unos1")->Items(2), Item("Novakategorija1"));
}

// Clicking the about item shows one notice, captioned with the title and holding three lines with
// the title first.
TEST_F(MainWindow, AboutBoxIsANoticeWithTheTitle) {
  Item("Oprogramu2")->Click();
  const auto notices = host.ShownOf(ShownBox::Notice);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].caption, QStringLiteral("Notarium 1.0"));
  const QStringList lines = notices[0].text.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("Notarium 1.0"));
  EXPECT_EQ(lines[1], QStringLiteral("The Notarium developers"));
  EXPECT_EQ(lines[2], QStringLiteral("December 2026"));
}

// Each function key is sent to the shown, active window from both pages. The modal hook records
// the dialog's owner and closes the dialog at once, so the next key can follow. The host records
// each modal box under a text that is compared with the dialog's expected name.
TEST_F(MainWindow, FunctionKeysOpenTheirDialogsFromEitherPage) {
  Form1->Show();
  Form1->Window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Window()));
  const std::pair<Qt::Key, const char*> keys[] = {
      {Qt::Key_F1, "Jezik"}, {Qt::Key_F5, "NoviUnos"}, {Qt::Key_F9, "Kategorije"}};
  for (TTabSheet* page : {Form1->TabSheet1, Form1->TabSheet2}) {
    Form1->PageControl1->SetActivePage(page);
    for (const auto& [key, dialog] : keys) {
      SCOPED_TRACE(QStringLiteral("%1 on %2").arg(QString::fromUtf8(dialog), page->Name()).toStdString());
      host.Clear();
      // Reset for each key so a dialog that does not open leaves it null and fails the owner
      // check.
      TComponent* owner = nullptr;
      host.OnModal([&owner](TCustomForm& form) {
        owner = form.Owner();
        form.Close();
      });
      QTest::keyClick(Form1->Window(), key);
      const auto shown = host.ShownOf(ShownBox::Modal);
      ASSERT_EQ(shown.size(), 1u) << "the dialog opens once";
      EXPECT_EQ(shown[0].text, QString::fromUtf8(dialog));
      EXPECT_EQ(owner, Form1) << "owned by the main window";
      EXPECT_TRUE(host.Errors().empty());
    }
  }
}

// Exit must close the shown window and also set the application's terminated flag.
TEST_F(MainWindow, ExitClosesTheMainWindowAndEndsTheProgram) {
  Form1->Show();
  ASSERT_FALSE(Application->Terminated());
  Item("Exit1")->Click();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(MainWindow, OpensTheNotebookAndBothCategoryTablesWhenCreated) {
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_TRUE(Form1->ADOConnection1->Connected());
  EXPECT_FALSE(Form1->ADOConnection1->LoginPrompt());
  EXPECT_EQ(Form1->ADOConnection1->Mode(), cmShareDenyNone);
  EXPECT_EQ(Form1->ADOConnection1->FileName(), QDir(folder.path()).absoluteFilePath(QStringLiteral("db.mdb")))
      << "the notebook is looked up in the working directory";
  // The connection string's password item must equal the one the notebook was created with, or the
  // window could not open it. The full string is pinned by its length.
  const auto items = ParseConnectionString(Form1->ADOConnection1->ConnectionString());
  EXPECT_EQ(items.at(QStringLiteral("jet oledb:database password")), kNotebookPassword)
      << "the tool creates notebooks with the password the window opens them with";
  EXPECT_EQ(Form1->ADOConnection1->ConnectionString().size(), 567);
  // Both choosers' category tables are open on the same table with static cursors. The data
  // sources below tie each table and list to its control.
  for (TADOTable* t : {Form1->ADOTable1, Form1->ADOTable2}) {
    SCOPED_TRACE(t->Name().toStdString());
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->TableName(), QStringLiteral("kategorije"));
    EXPECT_EQ(t->CursorType(), ctStatic);
  }
  // Both title lists stay closed, with empty SQL, until a category is chosen.
  for (TADOQuery* q : {Form1->naslov, Form1->ADOQuery1}) {
    SCOPED_TRACE(q->Name().toStdString());
    EXPECT_FALSE(q->Active()) << "the lists stay closed until the user first browses";
    EXPECT_TRUE(q->SQL()->Text().isEmpty());
  }
  EXPECT_EQ(Form1->DataSource1->DataSet(), Form1->ADOTable1);
  EXPECT_EQ(Form1->DataSource2->DataSet(), Form1->naslov);
  EXPECT_EQ(Form1->DataSource3->DataSet(), Form1->ADOQuery1);
  EXPECT_EQ(Form1->DataSource4->DataSet(), Form1->ADOTable2);
}

// The missing notebook is offered to be made, once, when the window is first
// active; No leaves the window whole and without data.
TEST_F(MainWindowWithoutNotebook, OffersTheMissingNotebookOnceAndStillOpens) {
  EXPECT_TRUE(host.Errors().empty()) << "no error box: an offer instead";
  // Two activations in a row: the offer must appear only after the first one.
  Form1->FormActivate(Form1);
  Form1->FormActivate(Form1);
  const auto offers = host.ShownOf(ShownBox::Message);
  ASSERT_EQ(offers.size(), 1u) << "asked once";
  EXPECT_TRUE(offers[0].text.contains(QStringLiteral("ne postoji"))) << offers[0].text.toStdString();
  EXPECT_TRUE(offers[0].text.contains(QDir(folder.path()).filePath(QStringLiteral("db.mdb"))));
  EXPECT_FALSE(Form1->ADOConnection1->Connected());
  EXPECT_FALSE(Form1->ADOTable1->Active());
  EXPECT_FALSE(Form1->ADOTable2->Active());
  EXPECT_EQ(Form1->PageControl1->PageCount(), 2) << "the window is whole";
  // A relative name resolves against the working directory, which SetUp set to the temporary
  // folder, so this checks that no notebook appeared there.
  EXPECT_FALSE(QFile::exists(QStringLiteral("db.mdb"))) << "nothing is created";
}

}  // namespace

namespace {

// Without a notebook, the choosers, both buttons and an extra activation run through AsUser, so an
// error would be recorded instead of thrown. None is expected, two notices are shown, and both
// lists stay closed.
TEST_F(MainWindowWithoutNotebook, ChoosingAndSearchingDoNothingHarmful) {
  host.Clear();
  OpenAndDismiss(Form1->DBLookupComboBox1);
  OpenAndDismiss(Form1->DBLookupComboBox2);
  Form1->Edit1->SetText(QStringLiteral("x"));
  AsUser([] { Form1->Button1Click(nullptr); });
  AsUser([] { Form1->Button2Click(nullptr); });
  AsUser([] { Form1->FormActivate(nullptr); });
  EXPECT_TRUE(host.Errors().empty());
  const auto notices = host.ShownOf(ShownBox::Notice);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].text, QStringLiteral("Odaberite kategoriju"));
  EXPECT_FALSE(Form1->naslov->Active());
  EXPECT_FALSE(Form1->ADOQuery1->Active());
}

// Both entries are favourites in one category, so each page's pane shows "Ćevapi" as its first
// current entry.
class MainWindowInUse : public MainWindowFixture {
protected:
  void Prepare() override {
    MakeNotebook({{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true}, {"Recepti", "Sarma", "Kupus.", true}});
  }
  // The control overload passes the control's own widget to the widget overload.
  static QString AccessibleName(TControl* control) { return AccessibleName(control->Widget()); }
  static QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QString();
  }
  // The text of the label a screen reader announces for the control: its
  // "labelled by" relation. (A combo box's own name is the item it shows.)
  static QString LabelOf(TControl* control) {
    // Returns the name of the first label relation. It is empty when the widget has no accessible
    // interface or no label.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control->Widget());
    if (!a) return QString();
    const auto labels = a->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
  }
};

// A screen reader names the choosers, lists, pane and tool buttons by their
// labels, pages, titles and hints.
TEST_F(MainWindowInUse, ControlsCarryAccessibleNames) {
  // Both choosers are set so that each pane has a current entry, whose title becomes the pane's
  // name.
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  EXPECT_EQ(LabelOf(Form1->DBLookupComboBox1), QStringLiteral("Kategorija:"));
  EXPECT_EQ(LabelOf(Form1->DBLookupComboBox2), QStringLiteral("Kategorija:"));
  EXPECT_EQ(LabelOf(Form1->Edit1), QStringLiteral("Traži:"));
  const std::pair<TControl*, const char*> rows[] = {
      {Form1->Edit1, "Traži:"},
      {Form1->SpeedButton1, "Označi kao favorita"},
      {Form1->SpeedButton2, "Obriši"},
      {Form1->SpeedButton4, "Preimenuj"},
      {Form1->SpeedButton5, "Izbriši iz favorita"},
      {Form1->DBGrid1, "Traži"},
      {Form1->DBGrid2, "Favoriti"},
      {Form1->DBMemo1, "Ćevapi"},
      {Form1->DBMemo2, "Ćevapi"},
  };
  // Grids are named by their page captions, panes by the current entry's title, and tool buttons
  // by their hints.
  for (const auto& [control, name] : rows) EXPECT_EQ(AccessibleName(control), QString::fromUtf8(name)) << name;

  // After switching to English, names and labels change with the language.
  Form1->Edit2->SetText(QStringLiteral("2"));
  Form1->FormActivate(Form1);
  EXPECT_EQ(AccessibleName(Form1->DBGrid1), QStringLiteral("Search"));
  EXPECT_EQ(AccessibleName(Form1->SpeedButton1), QStringLiteral("Mark as favorite"));
  EXPECT_EQ(LabelOf(Form1->DBLookupComboBox1), QStringLiteral("Category:"));
}

// The record navigators' hints are data that keeps one language (Serbian on the search page, English on the
// favourites page) whatever the interface shows; their buttons are named in the interface's language, back and
// forth, while the hints stay.
TEST_F(MainWindowInUse, NavigatorButtonsAreNamedInTheActiveLanguage) {
  const struct {
    int language;
    const char* names[4];
  } rows[] = {
      {2, {"First entry", "Previous entry", "Next entry", "Last entry"}},
      {1, {"Prvi zapis", "Prethodni zapis", "Sljedeći zapis", "Posljednji zapis"}},
      {2, {"First entry", "Previous entry", "Next entry", "Last entry"}},
  };
  // The four navigation buttons, in the same order as each row's names.
  const TNavigateBtn buttons[] = {nbFirst, nbPrior, nbNext, nbLast};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.language);
    Form1->Edit2->SetText(QString::number(r.language));
    Form1->FormActivate(Form1);
    for (TDBNavigator* navigator : {Form1->DBNavigator1, Form1->DBNavigator2})
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(AccessibleName(navigator->Button(buttons[i])), QString::fromUtf8(r.names[i]))
            << navigator->Name().toStdString();
    // The hint at index 1 of each navigator is the same on every pass, whatever the language.
    EXPECT_EQ(Form1->DBNavigator1->Hints()->Get(1), QStringLiteral("Prethosni zapis"));
    EXPECT_EQ(Form1->DBNavigator2->Hints()->Get(1), QStringLiteral("Prior record"));
  }
}

// Every control of the search page is reached with Tab alone.
TEST_F(MainWindowInUse, TabReachesEveryControlOfThePage) {
  Form1->Show();
  Form1->Window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Window()));
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Form1->Edit1->SetText(QStringLiteral("a"));
  Form1->DBLookupComboBox1->SetFocus();
  std::vector<QWidget*> wanted = {Form1->DBLookupComboBox1->Widget(), Form1->Edit1->Widget(),
                                  Form1->Button1->Widget(),           Form1->SpeedButton1->Widget(),
                                  Form1->SpeedButton2->Widget(),      Form1->SpeedButton4->Widget(),
                                  Form1->DBGrid1->Widget(),           Form1->DBMemo1->Widget()};
  QSet<QWidget*> reached;
  // Forty Tab presses are taken as enough to cycle through the page. The focused widget and all
  // its ancestors count as reached, so a control whose focus sits on an inner child widget is
  // still found.
  for (int i = 0; i < 40; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    for (QWidget* w = focus; w; w = w->parentWidget()) reached.insert(w);
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  // Each control in `wanted` must have been reached at least once; the failure names its widget
  // class.
  for (QWidget* w : wanted) EXPECT_TRUE(reached.contains(w)) << w->metaObject()->className();
}

}  // namespace
