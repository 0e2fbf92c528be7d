// The controls that show one field of the current row: the edit (whose
// OnChange the windows hang their logic on), the label and the memo.
#include "DataControlsFixture.h"
#include "core/Clock.h"

#include "platform/Definition.h"
#include "platform/Forms.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <functional>

namespace {

// Shorthand for the Category field of the table the cases act on.
TField* CategoryOf(TDataSet* t) { return t->FieldByName(QStringLiteral("Category")); }

// A data change and its effect on an edit bound to Category: shown is the edit's text afterwards
// and changes the number of OnChange calls the action alone causes.
struct EditCase {
  const char* name;
  void (*before)(TDataSet*);  // on the open table, before counting
  void (*action)(TDataSet*);
  const char* shown;
  int changes;
};

// The categories are Posao, Kuća, Kuća, Hobi, in that order.
const EditCase kEditCases[] = {
    {"Open", [](TDataSet* t) { t->Close(); }, [](TDataSet* t) { t->Open(); }, "Posao", 1},
    {"Close", nullptr, [](TDataSet* t) { t->Close(); }, "", 1},
    {"ScrollToAnotherName", nullptr, [](TDataSet* t) { t->Next(); }, "Kuća", 1},
    {"ScrollToTheSameName", [](TDataSet* t) { t->Next(); }, [](TDataSet* t) { t->Next(); }, "Kuća", 0},
    {"LocateTheCurrentRow", nullptr,
     [](TDataSet* t) { t->Locate(QStringLiteral("Category"), QStringLiteral("Posao")); }, "Posao", 0},
    {"PostAChangeOfTheCurrentRow", nullptr,
     [](TDataSet* t) {
       // The text changes once, to the posted name.
       t->Edit();
       CategoryOf(t)->SetAsString(QStringLiteral("Posao i rad"));
       t->Post();
     },
     "Posao i rad", 1},
    {"PostTheRowUnchanged", nullptr,
     [](TDataSet* t) {
       // Posting an unchanged row leaves the text alone, so no OnChange.
       t->Edit();
       t->Post();
     },
     "Posao", 0},
    {"GiveUpAChange", nullptr,
     [](TDataSet* t) {
       // Setting the field shows the new text and Cancel brings back the old one, one OnChange
       // each.
       t->Edit();
       CategoryOf(t)->SetAsString(QStringLiteral("Nešto"));
       t->Cancel();
     },
     "Posao", 2},
    {"DeleteTheCurrentRow", nullptr, [](TDataSet* t) { t->Delete(); }, "Kuća", 1},
    {"DeleteTheLastRow", [](TDataSet* t) { t->Last(); }, [](TDataSet* t) { t->Delete(); }, "Kuća", 1},
    {"DeleteARowFollowedByOneOfTheSameName", [](TDataSet* t) { t->Next(); }, [](TDataSet* t) { t->Delete(); }, "Kuća",
     0},
    {"BeginANewRow", nullptr, [](TDataSet* t) { t->Append(); }, "", 1},
};

// Runs the body once for each entry of kEditCases, on the fixture's categories table, source,
// owner and host.
class EditChangeTest : public DataControlsTest, public ::testing::WithParamInterface<EditCase> {};

}  // namespace

TEST_P(EditChangeTest, OnChangeFiresExactlyWhenTheShownTextChanges) {
  const EditCase& c = GetParam();
  categories->Open();
  auto* edit = new TDBEdit(&owner);
  edit->SetDataSource(source);
  edit->SetDataField(QStringLiteral("Category"));
  // This runs after binding but before the counter is attached, so what it changes is not counted;
  // the Open case closes the table here.
  if (c.before) c.before(categories);
  int changes = 0;
  edit->SetOnChange(Counter(changes));
  c.action(categories);
  // The expected text is decoded from UTF-8 so names such as "Kuća" match.
  EXPECT_EQ(edit->Text(), QString::fromUtf8(c.shown));
  EXPECT_EQ(changes, c.changes);
  // No data change may report an error to the host.
  EXPECT_TRUE(host.Errors().empty());
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(DataChanges, EditChangeTest, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(DataControlsTest, EditIsEmptyWithoutDataAndTypingChangesOnlyWhatItShows) {
  categories->Open();
  auto* edit = new TDBEdit(&owner);
  int changes = 0;
  // OnChange is attached before any binding, so showing the first value counts.
  edit->SetOnChange(Counter(changes));
  edit->SetDataField(QStringLiteral("Category"));
  EXPECT_EQ(edit->Text(), QString()) << "no data source";
  // Binding the source fills the text from the current row, one OnChange.
  edit->SetDataSource(source);
  EXPECT_EQ(edit->Text(), QStringLiteral("Posao"));
  EXPECT_EQ(changes, 1);
  // An unknown field empties the edit.
  edit->SetDataField(QStringLiteral("NoSuchField"));
  EXPECT_EQ(edit->Text(), QString());
  edit->SetDataField(QStringLiteral("Category"));
  // Counting restarts for the typing part.
  changes = 0;

  ShowAlone(edit, 120, 21);
  // Key clicks go to the platform widget, which is shown alone first.
  QTest::keyClicks(edit->Widget(), QStringLiteral("ab"));
  EXPECT_EQ(edit->Text(), QStringLiteral("Posaoab"));
  EXPECT_EQ(changes, 2) << "each typed character changes the text";
  EXPECT_EQ(Category()->AsString(), QStringLiteral("Posao")) << "typing does not edit the row";
  // The table stays in browse state: typed text is never written to the field.
  EXPECT_EQ(categories->State(), dsBrowse);

  // Moving to the next row overwrites the typed text, one more OnChange.
  categories->Next();
  EXPECT_EQ(edit->Text(), QStringLiteral("Kuća")) << "the data replace what was typed";
  EXPECT_EQ(changes, 3);

  // A data source going away leaves the edit empty.
  delete source;
  // Freeing the source clears the edit's link to it as well as its text.
  EXPECT_EQ(edit->Text(), QString());
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(edit->DataSource(), nullptr);
}

TEST_F(DataControlsTest, AnEditFreedAloneTellsNothingOnItsWayOut) {
  categories->Open();
  int changes = 0;
  auto* edit = new TDBEdit(&owner);
  edit->SetDataSource(source);
  edit->SetDataField(QStringLiteral("Category"));
  edit->SetOnChange(Counter(changes));
  // The edit is freed while still bound; the later row move and close must not reach its OnChange.
  delete edit;
  categories->Next();
  categories->Close();
  EXPECT_EQ(changes, 0);
}

TEST_F(DataControlsTest, TextShowsTheDateAloneAndKeepsItsRightEdge) {
  const qint64 work = 1;
  AddEntry(work, QStringLiteral("Kratko"), QStringLiteral("a"));
  AddEntry(work, QStringLiteral("Jedan mnogo duži naslov beleške"), QStringLiteral("b"));
  TADOTable* notes = Table(QStringLiteral("Notes"), QStringLiteral("notes"));
  auto* notesSource = new TDataSource(&owner);
  notesSource->SetDataSet(notes);

  // The date label shows only the date part of Entered, as day.month.year.
  auto* date = new TDBText(&owner);
  date->SetDataSource(notesSource);
  date->SetDataField(QStringLiteral("Entered"));
  auto* title = new TDBText(&owner);
  // Right-justified and auto-sized with its right edge at 100 + 50 = 150; a new caption changes
  // the width but keeps that edge.
  title->SetAlignment(taRightJustify);
  title->SetAutoSize(true);
  title->SetBounds(100, 10, 50, 13);
  title->SetDataSource(notesSource);
  title->SetDataField(QStringLiteral("Title"));

  notes->Open();
  EXPECT_EQ(date->Caption(), Today().toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_EQ(title->Caption(), QStringLiteral("Kratko"));
  EXPECT_EQ(title->Left() + title->Width(), 150);
  const int shortWidth = title->Width();
  notes->Next();
  // The longer title widens the label.
  EXPECT_GT(title->Width(), shortWidth);
  EXPECT_EQ(title->Left() + title->Width(), 150) << "a right-aligned label grows to the left";
  notes->Close();
  // Closing empties the captions; the title still keeps its right edge.
  EXPECT_EQ(date->Caption(), QString());
  EXPECT_EQ(title->Left() + title->Width(), 150);
}

TEST_F(DataControlsTest, MemoFollowsTheCurrentRowAndShowsALongBodyWhole) {
  // A million-character line, a CRLF and a short tail, to show a long body is not cut.
  const QString big = QString(1'000'000, QLatin1Char('x')) + QStringLiteral("\r\nkraj");
  AddEntry(1, QStringLiteral("a"), QStringLiteral("prvi red\r\ndrugi red"));
  AddEntry(1, QStringLiteral("b"), big);
  TADOTable* notes = Table(QStringLiteral("Notes"), QStringLiteral("notes"));
  auto* notesSource = new TDataSource(&owner);
  notesSource->SetDataSet(notes);
  auto* memo = new TDBMemo(&owner);
  memo->SetReadOnly(true);
  memo->SetScrollBars(ssVertical);
  memo->SetDataSource(notesSource);
  memo->SetDataField(QStringLiteral("Body"));

  notes->Open();
  // CRLF line breaks come back unchanged in both Text and SelText.
  EXPECT_EQ(memo->Text(), QStringLiteral("prvi red\r\ndrugi red"));
  // Filling the memo from the data does not mark it modified.
  EXPECT_FALSE(memo->Modified());
  memo->SelectAll();
  EXPECT_EQ(memo->SelText(), QStringLiteral("prvi red\r\ndrugi red"));
  notes->Next();
  EXPECT_EQ(memo->Text(), big);
  notes->Edit();
  notes->FieldByName(QStringLiteral("Body"))->SetAsString(QStringLiteral("novo"));
  notes->Post();
  EXPECT_EQ(memo->Text(), QStringLiteral("novo"));
  // Deleting the last row moves to the one before it, whose body the memo then shows.
  notes->Delete();
  EXPECT_EQ(memo->Text(), QStringLiteral("prvi red\r\ndrugi red")) << "the row before the deleted last one";
  notes->Close();
  EXPECT_EQ(memo->Text(), QString());
  EXPECT_TRUE(memo->Editor()->isReadOnly());
  // The read-only editor still keeps Tab in its focus policy.
  EXPECT_EQ(memo->Editor()->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << "read-only, still reached with Tab";
}

TEST_F(DataControlsTest, ControlsPublishWhatTheWindowsSet) {
  // A control class with the property names it must publish and those it must not.
  struct Expected {
    const char* className;
    QStringList has;
    QStringList lacks;
  };
  const QStringList data{"DataSource", "DataField"};
  const QStringList looks{"Color", "Font", "ParentColor", "ParentFont"};
  const Expected table[] = {
      {"TDBEdit", data + looks + QStringList{"ReadOnly", "MaxLength", "OnChange", "OnKeyPress", "Visible", "Hint"}, {}},
      {"TDBText", data + looks + QStringList{"Alignment", "AutoSize", "Transparent", "WordWrap", "Visible"}, {}},
      {"TDBMemo",
       data + looks + QStringList{"ReadOnly", "ScrollBars", "WordWrap", "PopupMenu", "Alignment"},
       {"Lines", "MaxLength", "OnChange"}},
      {"TDBLookupComboBox",
       data + looks + QStringList{"ListSource", "ListField", "KeyField", "DropDownRows", "OnCloseUp", "OnClick"},
       {}},
      {"TDBLookupListBox",
       data + looks + QStringList{"ListSource", "ListField", "KeyField", "OnClick"},
       {"DropDownRows"}},
      {"TDBGrid", looks + QStringList{"DataSource", "Columns", "Options", "ReadOnly", "OnCellClick", "Cursor"}, {}},
      {"TDBNavigator",
       QStringList{"DataSource", "VisibleButtons", "Flat", "Hints", "ShowHint", "ParentShowHint", "Color"},
       {}},
  };
  RegisterStoreClasses();
  for (const Expected& e : table) {
    SCOPED_TRACE(e.className);
    // The factory is looked up by class name, as a definition does it.
    const TComponentFactory make = FindComponentClass(QString::fromLatin1(e.className));
    ASSERT_TRUE(make) << "registered for definitions";
    // Made without an owner and freed by the unique_ptr.
    std::unique_ptr<TComponent> c(make(nullptr));
    const QStringList names = Published(c.get());
    for (const QString& n : e.has) EXPECT_TRUE(names.contains(n)) << n.toStdString();
    for (const QString& n : e.lacks) EXPECT_FALSE(names.contains(n)) << n.toStdString();
  }
}

namespace {

// A form class registered so the definition's root object can be made; its Q_OBJECT is why the
// file includes its moc output at the end.
class TBoundForm : public TForm {
  Q_OBJECT
public:
  using TForm::TForm;
};

}  // namespace

// The windows' own way of making these controls: a definition naming them,
// the sets and the grid's columns as the main window has them.
TEST_F(DataControlsTest, DefinitionsMakeTheControlsWithTheirSetsAndColumns) {
  // Both the store classes and the form class are registered before the text is loaded.
  RegisterStoreClasses();
  RegisterComponentClass<TBoundForm>();
  const QString text = QStringLiteral(
      "object BoundForm: TBoundForm\n"
      "  object Source: TDataSource\n"
      "  end\n"
      "  object DBGrid1: TDBGrid\n"
      "    DataSource = Source\n"
      "    Options = [dgColumnResize, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]\n"
      "    Cursor = crHandPoint\n"
      "    Columns = <\n"
      "      item\n"
      "        FieldName = 'Title'\n"
      "        Width = 150\n"
      "        Title.Caption = 'Naslov'\n"
      "      end>\n"
      "  end\n"
      "  object DBNavigator1: TDBNavigator\n"
      "    DataSource = Source\n"
      "    VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast]\n"
      "    Flat = True\n"
      "    Hints = ('Prvi' 'Prethodni')\n"
      "  end\n"
      "  object Lookup: TDBLookupComboBox\n"
      "    KeyField = 'Category'\n"
      "    ListSource = Source\n"
      "    DropDownRows = 12\n"
      "  end\n"
      "end\n");
  TBoundForm form;
  LoadWindowDefinitionText(&form, text, QStringLiteral("BoundForm.def"));
  auto* grid = qobject_cast<TDBGrid*>(form.FindComponent(QStringLiteral("DBGrid1")));
  auto* nav = qobject_cast<TDBNavigator*>(form.FindComponent(QStringLiteral("DBNavigator1")));
  auto* lookup = qobject_cast<TDBLookupComboBox*>(form.FindComponent(QStringLiteral("Lookup")));
  // Each named object must exist and be of the class the definition gives it.
  ASSERT_TRUE(grid && nav && lookup);
  EXPECT_EQ(grid->Options(),
            TDBGridOptions(dgColumnResize | dgRowSelect | dgAlwaysShowSelection | dgConfirmDelete | dgCancelOnExit));
  ASSERT_EQ(grid->Columns()->Count(), 1);
  EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), QStringLiteral("Title"));
  EXPECT_EQ(grid->Columns()->Items(0)->Width(), 150);
  EXPECT_EQ(nav->VisibleButtons(), TNavButtonSet(nbFirst | nbPrior | nbNext | nbLast));
  EXPECT_TRUE(nav->Flat());
  // Hints lists two texts, which go to the first two buttons in order, so nbPrior gets
  // "Prethodni".
  EXPECT_EQ(nav->Button(nbPrior)->accessibleName(), QStringLiteral("Prethodni"));
  EXPECT_EQ(nav->Button(nbNext)->accessibleName(), QStringLiteral("Next record")) << "no line of its own";
  EXPECT_EQ(lookup->DropDownRows(), 12);

  // The translation's path to the column title reaches it through the
  // published properties.
  QString last;
  // The path runs through Columns[0] and Title; the object holding the last name is returned and
  // that name is written to last.
  QObject* holder = ResolvePropertyPath(grid, QStringLiteral("Columns[0].Title.Caption"), &last);
  ASSERT_EQ(holder, grid->Columns()->Items(0)->Title());
  SetStrProp(holder, GetPropInfo(holder, last), QStringLiteral("Title"));
  // The new caption shows in the header of the grid's first column.
  EXPECT_EQ(grid->Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Title"));
}

#include "DBFieldControlsTest.moc"
