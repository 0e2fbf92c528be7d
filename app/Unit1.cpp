#include "app/Unit1.h"

#include "app/Messages.h"
#include "app/SearchMarks.h"
#include "app/WindowSync.h"
#include "platform/Definition.h"
#include "platform/Dialogs.h"
#include "platform/Dispatch.h"
#include "store/engine/Exchange.h"
#include "store/engine/ListStatements.h"
#include "store/engine/Notebook.h"
#include "store/engine/Secret.h"
#include "store/engine/Sqlite.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <memory>
#include <utility>

TForm1* Form1 = nullptr;

void RegisterWindowClasses() {
  RegisterStoreClasses();
  RegisterTranslationClasses();
  RegisterSettingsClasses();
}

namespace {

// How many dialogs the window has open, one above the other.
int gDialogsOpen = 0;

}  // namespace

int DialogsOpen() { return gDialogsOpen; }

void RunDialog(const QString& className, const std::function<void(TCustomForm&)>& prepare) {
  {
    const TComponentFactory factory = FindComponentClass(className);
    std::unique_ptr<TComponent> made(factory ? factory(Form1) : nullptr);
    auto* dialog = qobject_cast<TCustomForm*>(made.get());
    if (!dialog) throw EInvalidOperation(QStringLiteral("No dialog of class %1 is registered").arg(className));
    ++gDialogsOpen;
    const auto closed = qScopeGuard([] { --gDialogsOpen; });
    dialog->AfterConstruction();
    if (prepare) prepare(*dialog);
    dialog->ShowModal();
  }
  if (Form1) Form1->DialogClosed();
}

void RunQuery(TADOQuery* query, const QString& sql) {
  const TBusyCursor busy;
  query->Close();
  query->SQL()->Clear();
  query->SQL()->Add(sql);
  query->Open();
}

void RerunQuery(TADOQuery* query) {
  if (query->SQL()->Text().isEmpty()) return;
  const TBusyCursor busy;
  query->Requery(TDataSet::TRequeryPlace::Kept);
}

void StoreField(TDataSet* dataSet, const QString& field, const std::function<void(TField*)>& set) {
  TRowChange change(*dataSet, TRowChange::Kind::Edit);
  set(change.Field(field));
  change.Post();
}

namespace {

// Whether a list has a current entry to act on: an entry without a title is
// one too.
bool HasEntry(const TDataSet* list) { return list->Active() && !list->IsEmpty(); }

// The category a chooser shows, by the key its field beside it holds.
qint64 ChosenCategory(TDBEdit* key) { return key->Text().toLongLong(); }

}  // namespace

void ShowBanner(TImage* image, const QString& path) {
  try {
    image->Picture()->LoadFromResource(path);
  } catch (const Exception&) {
    // The header keeps its own colour; a picture is no reason to stop.
    image->Picture()->Clear();
  }
}

// The classes every window's definition names are known before the first
// window loads; the main window is always the first.
TForm1::TForm1(TComponent* owner) : TForm(owner) {
  RegisterWindowClasses();
  {
    // A notebook that is not there is offered to be made, the passphrase of
    // one locked with its user's own is asked for, and every other failure of
    // the load is told, when the window is first active, in the language its
    // settings give.
    const TExceptionHandler shown = SetExceptionHandler(nullptr);
    SetExceptionHandler([this](const std::exception_ptr& error) {
      const TDbFailure kind = FailureOf(error);
      if (kind == TDbFailure::Missing) {
        FWayOut = TWayOut::Create;
        FOfferAtActivation = true;
      } else if (kind == TDbFailure::OtherKey) {
        FWayOut = TWayOut::Unlock;
        FOfferAtActivation = true;
      } else if (kind == TDbFailure::Locked) {
        FWayOut = TWayOut::Reopen;
        FOfferAtActivation = true;
      } else {
        FLoadFailures.push_back(error);
      }
    });
    const auto restore = qScopeGuard([shown] { SetExceptionHandler(shown); });
    LoadDefinition(QStringLiteral(":/forms/Form1.def"));
  }
  if (ADOConnection1->Connected()) UpgradeNotebook(ADOConnection1->Database());
  StartSync();
  // The error box and the standard buttons of every box speak the
  // interface's language of the moment, as the message table does.
  if (Application) {
    const QPointer<TlgLang> language(lgLang1);
    const auto active = [language] { return language ? language->ActiveLanguage() : kSerbian; };
    Application->SetErrorText([active](const std::exception_ptr& error) { return UserErrorReport(error, active()); });
    Application->SetButtonLanguage([active] { return active() == kEnglish ? QLocale::English : QLocale::Serbian; });
  }
  // A save that finds the notebook's file gone is not only told: the notebook the connection still holds can be
  // saved from here.
  {
    const TExceptionHandler shown = SetExceptionHandler(nullptr);
    SetExceptionHandler([self = QPointer<TForm1>(this), shown](const std::exception_ptr& error) {
      if (self && FailureOf(error) == TDbFailure::Gone && self->ADOConnection1->Connected())
        self->OfferToSaveGoneNotebook();
      else if (shown)
        shown(error);
    });
  }
  FMarks = std::make_unique<TSearchMarks>(DBMemo1->Editor());
  for (TDataSource* source : {DataSource2, DataSource3}) {
    const TNotifyEvent update{[this, source](TObject*) {
                                if (source == DataSource3) return UpdateFavouriteButtons();
                                UpdateSearchButtons();
                                FMarks->SetSearch(ShownSearch());
                                FollowEntryCategory();
                              },
                              QStringLiteral("UpdateButtons")};
    source->SetOnDataChange(update);
    source->SetOnStateChange(update);
  }
  SetCaption(kApplicationTitle);
  // Both headers show the same banner: it is decoded once.
  ShowBanner(Image2, kBannerPath);
  Image1->Picture()->Assign(Image2->Picture());
  // The speed button beneath the page control has no picture, caption or action, and the page control covers it
  // whole: hidden, a screen reader does not offer it as a button without a name.
  SpeedButton3->SetVisible(false);
  NameListsForScreenReaders();
  OrderTabStops();
  HintWhereCategoriesAreMissing();
}

TForm1::~TForm1() {
  FSyncLook.reset();
  FSync.reset();
  FSyncLeaving.reset();
}

void TForm1::OrderTabStops() {
  std::vector<QWidget*> order;
  if (auto* tabs = qobject_cast<QTabWidget*>(PageControl1->Widget())) order.push_back(tabs->tabBar());
  const auto page = [&order](std::initializer_list<TControl*> top, TDBNavigator* navigator, TDBGrid* list,
                             TDBMemo* pane) {
    for (TControl* c : top) order.push_back(c->Widget());
    for (const TNavigateBtn move : {nbFirst, nbPrior, nbNext, nbLast}) order.push_back(navigator->Button(move));
    order.push_back(list->Widget());
    order.push_back(pane->Widget());
  };
  page({DBLookupComboBox1, Edit1, Button1, CheckBox1, SpeedButton1, SpeedButton2, SpeedButton4}, DBNavigator1, DBGrid1,
       DBMemo1);
  page({DBLookupComboBox2, Button2, SpeedButton5}, DBNavigator2, DBGrid2, DBMemo2);
  for (size_t i = 1; i < order.size(); ++i)
    if (order[i - 1] && order[i]) QWidget::setTabOrder(order[i - 1], order[i]);
}

// The lists have no caption of their own: a screen reader announces each by
// its page, the pane by the title of the entry it shows, and the navigators'
// buttons by what they do.
void TForm1::NameListsForScreenReaders() {
  DBGrid1->Widget()->setAccessibleName(StripAccelChars(TabSheet1->Caption()));
  DBGrid2->Widget()->setAccessibleName(StripAccelChars(TabSheet2->Caption()));
  CheckBox1->Widget()->setAccessibleName(StripAccelChars(CheckBox1->Caption()));
  // An empty pane is named for what it shows.
  const QString empty = Note(TNote::EntryText);
  DBMemo1->Widget()->setAccessibleName(DBEdit3->Text().isEmpty() ? empty : DBEdit3->Text());
  DBMemo2->Widget()->setAccessibleName(DBEdit4->Text().isEmpty() ? empty : DBEdit4->Text());
  DBMemo1->SetUnreadText(Note(TNote::EntryUnread));
  DBMemo2->SetUnreadText(Note(TNote::EntryUnread));
  // The navigators' hints are the window's data and stay as they are in
  // either language; their buttons are named in the language shown.
  const QStringList moves{Note(TNote::FirstEntry), Note(TNote::PriorEntry), Note(TNote::NextEntry),
                          Note(TNote::LastEntry)};
  DBNavigator1->SetButtonNames(moves);
  DBNavigator2->SetButtonNames(moves);
}

TNote TForm1::MissingHint() const {
  if (ADOConnection1->Connected()) return TNote::NoCategories;
  switch (FWayOut) {
    case TWayOut::Create: return TNote::NoNotebookHere;
    case TWayOut::Unlock: return TNote::NotebookLockedHint;
    case TWayOut::Reopen: return TNote::ReopenHint;
    case TWayOut::None: break;
  }
  return TNote::NoNotebookOpen;
}

void TForm1::HintWhereCategoriesAreMissing() {
  for (TDBLookupComboBox* chooser : {DBLookupComboBox1, DBLookupComboBox2}) {
    TDataSet* categories = chooser->ListSource() ? chooser->ListSource()->DataSet() : nullptr;
    const bool none = !categories || !categories->Active() || categories->IsEmpty();
    chooser->SetPlaceholder(none ? Note(MissingHint()) : QString());
  }
}

QString TForm1::AboutText() { return QStringLiteral("Notarium 1.0\nThe Notarium developers\nDecember 2026"); }

// --- The message table ----------------------------------------------------------------

QString TForm1::Message(int number) const { return MessageText(number, lgLang1->ActiveLanguage()); }

bool TForm1::Confirm(int number) const {
  return MessageBox(Message(number), Message(msgConfirmCaption), TMsgButtons::YesNo) == mrYes;
}

bool TForm1::ConfirmDestructive(int number, const QString& detail) const {
  const QString text = detail.isEmpty() ? Message(number) : Message(number) + QStringLiteral("\n\n") + detail;
  return MessageBox(text, Message(msgConfirmCaption), TMsgButtons::YesNo, mrNo) == mrYes;
}

QString TForm1::Note(TNote note) const { return NoteText(note, lgLang1->ActiveLanguage()); }

bool TForm1::FitsField(const QString& text) const {
  constexpr int kFieldLength = 255;
  if (text.size() <= kFieldLength) return true;
  ShowMessage(Note(TNote::TooLong).arg(kFieldLength).arg(text.size()));
  return false;
}

int TForm1::ConfirmOrCancel(int number) const {
  return MessageBox(Message(number), Message(msgConfirmCaption), TMsgButtons::YesNoCancel);
}

void TForm1::Notice(int number) const { ShowMessage(Message(number)); }

bool TForm1::AskText(int caption, int prompt, QString& text) const {
  text.clear();
  return InputQuery(Message(caption), Message(prompt), text);
}

// --- Frame and menus ------------------------------------------------------------------

// The language is kept as the text of Edit2, which the settings restore; a
// value that is not exactly "1" or "2" is taken as Serbian and written back.
void TForm1::FormActivate(TObject*) {
  if (Edit2->Text() != QLatin1String("1") && Edit2->Text() != QLatin1String("2")) Edit2->SetText(QStringLiteral("1"));
  lgLang1->SetActLang(Edit2->Text().toInt());
  NameListsForScreenReaders();
  ShowSearchNote();
  // The window behind a question speaks its language already.
  HintWhereCategoriesAreMissing();
  // Once: the boxes below make the window active again when they close.
  if (std::exchange(FOfferAtActivation, false)) {
    switch (FWayOut) {
      case TWayOut::Create: OfferNewNotebook(); break;
      case TWayOut::Unlock: AskPassphrase(); break;
      case TWayOut::Reopen: ShowMessage(Note(TNote::BusyAtStart)); break;
      case TWayOut::None: break;
    }
  }
  if (Application)
    for (const std::exception_ptr& failure : std::exchange(FLoadFailures, {})) Application->HandleException(failure);
  HintWhereCategoriesAreMissing();
}

// Yes makes the notebook exactly as the notebook tool's create does, and the
// window opens its categories; No leaves the window without data.
void TForm1::OfferNewNotebook() {
  const QString path = ADOConnection1->FileName();
  if (MessageBox(NoteText(TNote::NotebookMissing, lgLang1->ActiveLanguage()).arg(QDir::toNativeSeparators(path)),
                 Message(msgConfirmCaption), TMsgButtons::YesNo) != mrYes)
    return;
  CreateNotebook(path);
  ADOConnection1->Open();
  NotebookOpened();
}

void TForm1::AskPassphrase() {
  const QString path = QDir::toNativeSeparators(ADOConnection1->FileName());
  for (bool wrong = false; !ADOConnection1->Connected();) {
    QString passphrase;
    const QString prompt = Note(TNote::PassphraseAsked).arg(path);
    if (!PasswordQuery(Note(TNote::PassphraseCaption),
                       wrong ? Note(TNote::PassphraseWrong) + QStringLiteral("\n\n") + prompt : prompt, passphrase))
      return;
    if (passphrase.isEmpty()) {
      wrong = true;
      continue;
    }
    // The key is derived from it, and the passphrase goes (the dialog's own copies are beyond reach).
    const TNotebookKey key = TNotebookKey::Passphrase(TakeUtf8(passphrase));
    try {
      const TBusyCursor busy;
      ADOConnection1->OpenWith(key);
    } catch (const EDatabaseError& e) {
      if (e.Kind() != TDbFailure::OtherKey) throw;
      wrong = true;
    }
  }
  NotebookOpened();
}

void TForm1::Reopen() {
  try {
    const TBusyCursor busy;
    ADOConnection1->Open();
  } catch (const EDatabaseError& e) {
    if (e.Kind() != TDbFailure::Locked) throw;
    ShowMessage(Note(TNote::BusyAtStart));
    return;
  }
  NotebookOpened();
}

bool TForm1::OfferWayToNotebook() {
  if (ADOConnection1->Connected()) return true;
  switch (FWayOut) {
    case TWayOut::Create: OfferNewNotebook(); break;
    case TWayOut::Unlock: AskPassphrase(); break;
    case TWayOut::Reopen: Reopen(); break;
    case TWayOut::None: ShowMessage(Note(TNote::NoNotebookOpen)); break;
  }
  HintWhereCategoriesAreMissing();
  return ADOConnection1->Connected();
}

void TForm1::OfferToSaveGoneNotebook() {
  const QString path = ADOConnection1->FileName();
  const QString shownPath = QDir::toNativeSeparators(path);
  // The connection reads the file it opened whatever now stands at its path; something there is another file.
  const bool replaced = QFileInfo(path).exists() || QFileInfo(path).isSymLink();
  const QString told = Note(replaced ? TNote::GoneReplaced : TNote::GoneDeleted).arg(shownPath);
  if (MessageBox(told + QStringLiteral("\n\n") + Note(TNote::SaveOpenNotebook), Message(msgConfirmCaption),
                 TMsgButtons::YesNo) != mrYes)
    return;
  // The notebook's own path is offered while it is free.
  QString dest = replaced ? QFileInfo(path).absolutePath() + QLatin1Char('/') : path;
  for (;;) {
    if (!SaveFileDialog(Note(TNote::SaveOpenNotebookCaption), dest)) return;
    dest = QFileInfo(dest).absoluteFilePath();
    const auto taken = [&dest] { return QFileInfo(dest).exists() || QFileInfo(dest).isSymLink(); };
    if (taken()) {
      ShowMessage(Note(TNote::CopyExists).arg(QDir::toNativeSeparators(dest)));
      continue;
    }
    try {
      const TBusyCursor busy;
      // The window's log of the gone file still lies at its old path; emptied, it is no other file's log.
      ADOConnection1->Database().EmptyLog();
      BackupNotebook(ADOConnection1->Database(), dest, ADOConnection1->Key());
      break;
    } catch (const EDatabaseError&) {
      // Taken meanwhile, or not written at all: the user chooses again, or gives up.
      if (taken())
        ShowMessage(Note(TNote::CopyExists).arg(QDir::toNativeSeparators(dest)));
      else if (Application)
        Application->HandleException(std::current_exception());
    }
  }
  if (dest != QFileInfo(path).absoluteFilePath()) {
    ShowMessage(Note(TNote::CopySaved).arg(QDir::toNativeSeparators(dest), shownPath));
    return;
  }
  ReopenNotebook();
  ShowMessage(Note(TNote::SavedAgain).arg(shownPath));
}

// Each list shows again the entry that was current in it.
void TForm1::ReopenNotebook() {
  const QString key = QStringLiteral("NoteID");
  std::vector<std::pair<TADOQuery*, QString>> current;
  for (TADOQuery* list : {naslov, ADOQuery1})
    current.emplace_back(list, HasEntry(list) ? list->FieldByName(key)->AsString() : QString());
  ADOConnection1->Close();
  ADOConnection1->Open();
  NotebookOpened();
  CategoriesChanged();
  for (const auto& [list, id] : current) {
    if (list->SQL()->Text().isEmpty()) continue;
    list->Open();
    if (!id.isEmpty()) list->Locate(key, id);
  }
}

void TForm1::NotebookOpened() {
  FWayOut = TWayOut::None;
  UpgradeNotebook(ADOConnection1->Database());
  ADOTable1->Open();
  ADOTable2->Open();
  StartSync();
}

void TForm1::CategoriesChanged() {
  if (!ADOConnection1->Connected()) return;
  for (TADOTable* table : {ADOTable1, ADOTable2}) {
    table->SetActive(false);
    table->SetActive(true);
  }
  const struct {
    TDBLookupComboBox* chooser;
    TADOQuery* list;
    TDBText* name;
  } pages[] = {{DBLookupComboBox1, naslov, DBText2}, {DBLookupComboBox2, ADOQuery1, DBText6}};
  // The entries of every category lose those of a category gone, and name their categories anew.
  if (FEveryCategoryShown) RerunQuery(naslov);
  for (const auto& page : pages) {
    if (page.list == naslov && FEveryCategoryShown) continue;
    if (!page.chooser->Text().isEmpty() || page.list->SQL()->Text().isEmpty()) continue;
    page.list->Close();
    page.list->SQL()->Clear();
    page.name->SetVisible(false);
  }
  HintWhereCategoriesAreMissing();
}

void TForm1::JezikLanguage1Click(TObject*) { RunDialog(QStringLiteral("TJezik")); }

// The sync folder belongs to a notebook: without one the dialog does not open.
void TForm1::Sinhronizacija1Click(TObject*) {
  if (OfferWayToNotebook()) RunDialog(QStringLiteral("TSinhronizacija"));
}

void TForm1::Exit1Click(TObject*) { Close(); }

// A new entry needs a notebook to go into: without one the dialog does not
// open, and the notice says why.
void TForm1::Noviunos1Click(TObject*) {
  if (!ADOConnection1->Connected()) {
    const QString path = ADOConnection1->FileName();
    ShowMessage(Note(QFileInfo::exists(path) ? TNote::ClosedNotebookForEntry : TNote::NoNotebookForEntry)
                    .arg(QDir::toNativeSeparators(path)));
    return;
  }
  RunDialog(QStringLiteral("TNoviUnos"));
}

// Without a notebook the dialog would only show disabled buttons: the way to a notebook is offered instead.
void TForm1::Novakategorija1Click(TObject*) {
  if (OfferWayToNotebook()) RunDialog(QStringLiteral("TKategorije"));
}

void TForm1::Oprogramu2Click(TObject*) { ShowMessage(AboutText()); }

// --- Undo -----------------------------------------------------------------------------

void TForm1::Remember(TUndoSteps::TStep step) {
  FUndo.Push(std::move(step));
  Ponisti1->SetEnabled(true);
}

// The step stays where the notebook refuses it (another program holds it):
// the error says so, and Undo can be given again.
void TForm1::Ponisti1Click(TObject*) {
  if (FUndo.Empty() || !ADOConnection1->Connected()) return;
  TUndoSteps::TRestored restored;
  {
    const TBusyCursor busy;
    restored = FUndo.Undo(ADOConnection1->Database());
  }
  Ponisti1->SetEnabled(!FUndo.Empty());
  ShowRestored(restored);
}

void TForm1::ShowRestored(const TUndoSteps::TRestored& restored) {
  using TKind = TUndoSteps::TKind;
  if (restored.categoryMade) CategoriesChanged();
  if (restored.kind == TKind::FavouriteRemoved) {
    RerunQuery(naslov);
    ShowOnPage(TabSheet2, restored.category, restored.entry);
  } else {
    ShowOnPage(TabSheet1, restored.category, restored.entry);
    RerunQuery(ADOQuery1);
  }
  if (restored.renamedTo) ShowMessage(Note(TNote::CategoryRestoredAs).arg(restored.title, *restored.renamedTo));
  if (restored.asNewEntry) ShowMessage(Note(TNote::RestoredAsNew).arg(restored.title));
}

void TForm1::ShowOnPage(TTabSheet* page, qint64 category, qint64 entry) {
  const bool search = page == TabSheet1;
  TADOQuery* list = search ? naslov : ADOQuery1;
  TADOTable* categories = search ? ADOTable1 : ADOTable2;
  TDBLookupComboBox* chooser = search ? DBLookupComboBox1 : DBLookupComboBox2;
  PageControl1->SetActivePage(page);
  const QString key = QStringLiteral("NoteID");
  const std::optional<TCategoryStatement> shown = ReadCategoryStatement(list->SQL()->Text());
  // A search of every category holds the entry's category too.
  const bool every = search && shown && shown->category == kEveryCategory;
  const bool sameCategory = list->Active() && shown && (shown->category == category || every);
  if (sameCategory) RerunQuery(list);
  if (sameCategory && (entry == 0 || list->Locate(key, QString::number(entry)))) return;
  // The category is chosen as the user chooses it; a search that does not
  // find the entry gives way to the whole category.
  if (every) ListShowsEveryCategory(false);
  if (!sameCategory || every) {
    TField* id = categories->FieldByName(QStringLiteral("ID"));
    for (int row = 0; row < categories->RecordCount(); ++row)
      if (id->ValueAt(row).toLongLong() == category) {
        chooser->SelectItem(row);
        break;
      }
  }
  if (sameCategory && search) RunQuery(naslov, BrowseStatement(category));
  if (entry != 0 && list->Active()) list->Locate(key, QString::number(entry));
}

// --- The places a search found ----------------------------------------------------------

std::optional<QString> TForm1::ShownSearch() const {
  if (!naslov->Active()) return std::nullopt;
  const std::optional<TCategoryStatement> shown = ReadCategoryStatement(naslov->SQL()->Text());
  if (!shown || shown->kind != TCategoryStatement::Kind::Search) return std::nullopt;
  return shown->searched;
}

// Only the search page's pane shows what a search found.
void TForm1::Sljedece1Click(TObject*) {
  if (PageControl1->ActivePage() == TabSheet1) FMarks->Next();
}

void TForm1::Prethodno1Click(TObject*) {
  if (PageControl1->ActivePage() == TabSheet1) FMarks->Prior();
}

// --- Search page ----------------------------------------------------------------------

void TForm1::DBLookupComboBox1CloseUp(TObject*) {
  if (DBLookupComboBox1->Text().isEmpty()) return;
  RunQuery(naslov, BrowseStatement(ChosenCategory(DBEdit1)));
  ListShowsEveryCategory(false);
  DBText2->SetVisible(true);
}

void TForm1::Edit1Change(TObject*) { Button1->SetEnabled(!Edit1->Text().isEmpty()); }

// Enter searches even while the button is disabled: an empty text lists the
// whole category.
void TForm1::Edit1KeyPress(TObject* Sender, QChar& Key) {
  if (Key != kEnterKey) return;
  Key = QChar(0);
  Button1Click(Sender);
}

// The search text is matched literally: quotes and the pattern's wildcards
// in it are escaped, so no text the user types can break the statement.
void TForm1::Button1Click(TObject*) {
  if (CheckBox1->Checked()) return SearchEveryCategory(Edit1->Text());
  if (DBLookupComboBox1->Text().isEmpty()) {
    Notice(msgChooseCategory);
    return;
  }
  RunQuery(naslov, SearchStatement(ChosenCategory(DBEdit1), Edit1->Text()));
  ListShowsEveryCategory(false);
}

// A move the user makes in the list itself keeps the focus there, so the
// arrow keys walk the list; a pick in the chooser, a navigator button or a
// re-run puts it in the pane, to read. What another machine's changes move
// leaves the focus where the user has it.
void TForm1::DBEdit3Change(TObject*) {
  UpdateSearchButtons();
  DBMemo1->Widget()->setAccessibleName(DBEdit3->Text());
  if (DBGrid1->MovingByUser() || FFollowingSync) return;
  if (TabSheet1->Showing() && DBMemo1->CanFocus()) DBMemo1->SetFocus();
}

void TForm1::UpdateSearchButtons() {
  const bool any = HasEntry(naslov);
  SpeedButton1->SetEnabled(any);
  SpeedButton2->SetEnabled(any);
  SpeedButton4->SetEnabled(any);
  for (TMenuItem* command : {Oznacikaofavorita1, Obrisi1, Preimenuj1, Editujzapis2, Premjesti1, Premjesti2})
    command->SetEnabled(any);
}

void TForm1::SpeedButton1Click(TObject*) {
  if (!HasEntry(naslov) || !Confirm(msgMarkFavourite)) return;
  StoreField(naslov, QStringLiteral("Favorite"), [](TField* f) { f->SetAsInteger(1); });
  RerunQuery(ADOQuery1);
}

namespace {

qint64 CurrentKey(TDataSet* list) { return list->FieldByName(QStringLiteral("NoteID"))->AsInteger(); }

}  // namespace

// What goes is read in the same change as it goes, so that Undo brings back
// exactly that.
void TForm1::SpeedButton2Click(TObject*) {
  if (!HasEntry(naslov) || !ConfirmDestructive(msgDeleteEntry)) return;
  TSqlDatabase& db = ADOConnection1->Database();
  TSqlTransaction change(db);
  TUndoSteps::TStep step = TUndoSteps::EntryBefore(db, TUndoSteps::TKind::EntryDeleted, CurrentKey(naslov));
  naslov->Delete();
  change.Commit();
  Remember(std::move(step));
  RerunQuery(ADOQuery1);
}

void TForm1::SpeedButton4Click(TObject*) {
  if (!HasEntry(naslov)) return;
  QString title;
  if (!AskText(msgNewTitleCaption, msgNewTitlePrompt, title) || title.isEmpty() || !FitsField(title)) return;
  StoreField(naslov, QStringLiteral("Title"), [&title](TField* f) { f->SetAsString(title); });
  RerunQuery(ADOQuery1);
}

// The dialog gets the current entry's text as it is stored, unmodified: read again, not taken from the pane, which
// shows nothing while the text cannot be read. Where it cannot be read now the dialog does not open.
void TForm1::Editujzapis1Click(TObject*) {
  if (!HasEntry(naslov)) return;
  QString body;
  try {
    body = naslov->FieldByName(QStringLiteral("Body"))->AsString();
  } catch (EDatabaseError& e) {
    e.SetWhileReading(true);
    throw;
  }
  RunDialog(QStringLiteral("TEditovanjeZapisa"), [&body](TCustomForm& dialog) {
    auto* memo = qobject_cast<TMemo*>(dialog.FindComponent(QStringLiteral("Memo1")));
    if (!memo) throw EInvalidOperation(QStringLiteral("The edit dialog has no text box Memo1"));
    memo->SetText(body);
    memo->SetModified(false);
  });
}

void TForm1::Copy1Click(TObject*) { DBMemo1->CopyToClipboard(); }

void TForm1::Selectall1Click(TObject*) { DBMemo1->SelectAll(); }

// The other categories are offered in the order the choosers list them.
void TForm1::Premjesti1Click(TObject*) {
  if (!HasEntry(naslov)) return;
  const qint64 from = naslov->FieldByName(QStringLiteral("Cat_id"))->AsInteger();
  FMoveTargets.clear();
  TField* id = ADOTable1->FieldByName(QStringLiteral("ID"));
  TField* name = ADOTable1->FieldByName(QStringLiteral("Category"));
  for (int row = 0; row < ADOTable1->RecordCount(); ++row)
    if (id->ValueAt(row).toLongLong() != from)
      FMoveTargets.emplace_back(id->ValueAt(row).toLongLong(), name->AsStringAt(row));
  const auto clear = qScopeGuard([this] { FMoveTargets.clear(); });
  if (FMoveTargets.empty()) {
    ShowMessage(Note(TNote::NoOtherCategory));
    return;
  }
  RunDialog(QStringLiteral("TPremjestiZapis"));
}

void TForm1::MoveCurrentEntry(qint64 category) {
  if (!HasEntry(naslov)) return;
  {
    const TBusyCursor busy;
    FUndo.MoveEntry(ADOConnection1->Database(), CurrentKey(naslov), category);
  }
  Ponisti1->SetEnabled(true);
  RerunQuery(naslov);
  RerunQuery(ADOQuery1);
}

// --- Favourites page ------------------------------------------------------------------

void TForm1::DBLookupComboBox2CloseUp(TObject*) {
  if (DBLookupComboBox2->Text().isEmpty()) return;
  RunQuery(ADOQuery1, FavouritesStatement(ChosenCategory(DBEdit2)));
  DBText6->SetVisible(true);
}

// Reading the same category's favourites again keeps the one the user is
// on.
void TForm1::Button2Click(TObject*) {
  if (DBLookupComboBox2->Text().isEmpty()) {
    Notice(msgChooseCategory);
    return;
  }
  const QString text = FavouritesStatement(ChosenCategory(DBEdit2));
  if (ADOQuery1->Active() && ADOQuery1->SQL()->Text().trimmed() == text)
    RerunQuery(ADOQuery1);
  else
    RunQuery(ADOQuery1, text);
}

void TForm1::DBEdit4Change(TObject*) {
  UpdateFavouriteButtons();
  DBMemo2->Widget()->setAccessibleName(DBEdit4->Text());
  if (DBGrid2->MovingByUser() || FFollowingSync) return;
  if (TabSheet2->Showing() && DBMemo2->CanFocus()) DBMemo2->SetFocus();
}

void TForm1::UpdateFavouriteButtons() {
  SpeedButton5->SetEnabled(HasEntry(ADOQuery1));
  Izbrisiizfavorita1->SetEnabled(SpeedButton5->Enabled());
}

void TForm1::Copy2Click(TObject*) { DBMemo2->CopyToClipboard(); }

void TForm1::Selectall2Click(TObject*) { DBMemo2->SelectAll(); }

// The list is run again whatever the answer; the favourite the user was on
// stays current, or, once it is removed, the one that followed it.
void TForm1::SpeedButton5Click(TObject*) {
  if (HasEntry(ADOQuery1) && ConfirmDestructive(msgUnmarkFavourite)) {
    TSqlDatabase& db = ADOConnection1->Database();
    TSqlTransaction change(db);
    TUndoSteps::TStep step = TUndoSteps::EntryBefore(db, TUndoSteps::TKind::FavouriteRemoved, CurrentKey(ADOQuery1));
    StoreField(ADOQuery1, QStringLiteral("Favorite"), [](TField* f) { f->SetAsInteger(0); });
    change.Commit();
    Remember(std::move(step));
  }
  RerunQuery(ADOQuery1);
}
