// The main window: its frame and menus, the search and favourites pages, the
// confirmations and notices its commands and the dialogs show, and the
// interface language it restores on every activation.
#pragma once

#include "app/Messages.h"
#include "app/Undo.h"
#include "app/WindowSync.h"
#include "platform/ComCtrls.h"
#include "platform/ComponentMembers.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "settings/rsIniData.h"
#include "settings/rsPropSaver.h"
#include "settings/rsStorage.h"
#include "store/controls/DBCtrls.h"
#include "store/controls/DBGrids.h"
#include "store/datasets/ADODB.h"
#include "store/sync/NotebookSync.h"
#include "translation/lgComp.h"

#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TSearchMarks;
struct TSyncOutcome;

// The application's title, shown for the program and as the caption of
// notices; a second start finds the running copy by it.
inline const QString kApplicationTitle = QStringLiteral("Notarium 1.0");

// Makes every component class the windows' definitions name known to the
// loader; the main window calls it before it loads.
void RegisterWindowClasses();

// Runs `sql` as `query`'s new text: closed, the text replaced by the one
// line, opened on its first row. Reading a list, like running it again,
// shows the busy pointer.
void RunQuery(TADOQuery* query, const QString& sql);
// Runs a list again with its own text, if it has ever been run; a list never
// filled stays closed. The entry that was current stays current, so that a
// command leaves the user where they were; when it has left the list, the one
// that followed it is. A run that fails leaves the list showing the rows it
// had.
void RerunQuery(TADOQuery* query);

// Changes one field of the current row and stores it. A store the notebook
// refuses is given up before the error is raised, so the dataset keeps its
// rows as they were and moving to another row does not try it again.
void StoreField(TDataSet* dataSet, const QString& field, const std::function<void(TField*)>& set);

// Shows the banner picture at `path` in `image`. A picture that is missing or
// cannot be decoded leaves the image empty, so its header shows its own
// colour; it never stops the window.
void ShowBanner(TImage* image, const QString& path);
inline const QString kBannerPath = QStringLiteral(":/pictures/banner.jpg");

class TForm1 : public TForm {
  Q_OBJECT
public:
  explicit TForm1(TComponent* owner);
  ~TForm1() override;

  // The text of the About box.
  static QString AboutText();

  // Message `number` of the message table in the interface's language at
  // this moment: the active language of lgLang1.
  QString Message(int number) const;
  // A confirmation: message `number`, captioned with message 2, Yes and No;
  // true for Yes.
  bool Confirm(int number) const;
  // The same for a command that destroys something: `detail`, when given,
  // follows the message after a blank line, and No is the button Enter
  // presses.
  bool ConfirmDestructive(int number, const QString& detail = QString()) const;
  // One of the program's own texts in the interface's language.
  QString Note(TNote note) const;
  // Whether `text` fits a name or a title as the notebook keeps it (255
  // characters); when not, a notice says so and nothing is stored.
  bool FitsField(const QString& text) const;

  // Keeps a change the user may take back with Undo, once it is stored.
  void Remember(TUndoSteps::TStep step);
  // The places of the search that found the entry the search page's pane
  // shows.
  const TSearchMarks& SearchMarks() const { return *FMarks; }
  // The categories the current entry of the search page can be moved to, by
  // key and name, while the move dialog is open.
  const std::vector<std::pair<qint64, QString>>& MoveTargets() const { return FMoveTargets; }
  // Moves the search page's current entry to `category`; both lists follow,
  // and Undo takes it back.
  void MoveCurrentEntry(qint64 category);

  // The categories have changed: both pages' choosers read them again, each
  // keeping its choice while a category of that name is left. A page whose
  // category is gone is emptied, so that it never offers to change entries
  // that are no longer there.
  void CategoriesChanged();
  // The same with Yes, No and Cancel; closing the box counts as Cancel.
  // Returns mrYes, mrNo or mrCancel.
  int ConfirmOrCancel(int number) const;
  // A notice of message `number`, captioned with the application title.
  void Notice(int number) const;
  // The input box captioned with message `caption` and prompting with
  // message `prompt`, its field starting empty. True for OK; `text` holds
  // the field then.
  bool AskText(int caption, int prompt, QString& text) const;

  NOTARIUM_COMPONENT(TSpeedButton, SpeedButton3);
  NOTARIUM_COMPONENT(TPageControl, PageControl1);
  NOTARIUM_COMPONENT(TTabSheet, TabSheet1);
  NOTARIUM_COMPONENT(TTabSheet, TabSheet2);
  // The search page.
  NOTARIUM_COMPONENT(TDBLookupComboBox, DBLookupComboBox1);
  NOTARIUM_COMPONENT(TDBEdit, DBEdit1);
  NOTARIUM_COMPONENT(TEdit, Edit1);
  NOTARIUM_COMPONENT(TButton, Button1);
  // Searches every category instead of the one chosen.
  NOTARIUM_COMPONENT(TCheckBox, CheckBox1);
  NOTARIUM_COMPONENT(TEdit, Edit2);
  NOTARIUM_COMPONENT(TPanel, Panel3);
  NOTARIUM_COMPONENT(TSpeedButton, SpeedButton1);
  NOTARIUM_COMPONENT(TSpeedButton, SpeedButton2);
  NOTARIUM_COMPONENT(TSpeedButton, SpeedButton4);
  NOTARIUM_COMPONENT(TDBNavigator, DBNavigator1);
  NOTARIUM_COMPONENT(TDBEdit, DBEdit3);
  NOTARIUM_COMPONENT(TDBGrid, DBGrid1);
  NOTARIUM_COMPONENT(TImage, Image2);
  NOTARIUM_COMPONENT(TDBText, DBText1);
  NOTARIUM_COMPONENT(TDBText, DBText2);
  NOTARIUM_COMPONENT(TDBText, DBText3);
  // In place of DBText2 while the list shows every category: the current
  // entry's own category.
  NOTARIUM_COMPONENT(TLabel, Label7);
  NOTARIUM_COMPONENT(TDBMemo, DBMemo1);
  // The favourites page.
  NOTARIUM_COMPONENT(TDBLookupComboBox, DBLookupComboBox2);
  NOTARIUM_COMPONENT(TDBEdit, DBEdit2);
  NOTARIUM_COMPONENT(TButton, Button2);
  NOTARIUM_COMPONENT(TPanel, Panel7);
  NOTARIUM_COMPONENT(TSpeedButton, SpeedButton5);
  NOTARIUM_COMPONENT(TDBNavigator, DBNavigator2);
  NOTARIUM_COMPONENT(TDBEdit, DBEdit4);
  NOTARIUM_COMPONENT(TDBGrid, DBGrid2);
  NOTARIUM_COMPONENT(TImage, Image1);
  NOTARIUM_COMPONENT(TDBText, DBText4);
  NOTARIUM_COMPONENT(TDBText, DBText5);
  NOTARIUM_COMPONENT(TDBText, DBText6);
  NOTARIUM_COMPONENT(TDBMemo, DBMemo2);
  NOTARIUM_COMPONENT(TStatusBar, StatusBar1);
  NOTARIUM_COMPONENT(TMainMenu, MainMenu1);
  // Undo, and the moves between the places the search found in the pane.
  NOTARIUM_COMPONENT(TMenuItem, Ponisti1);
  // Choosing or leaving the sync folder.
  NOTARIUM_COMPONENT(TMenuItem, Sinhronizacija1);
  NOTARIUM_COMPONENT(TMenuItem, Sljedece1);
  NOTARIUM_COMPONENT(TMenuItem, Prethodno1);
  NOTARIUM_COMPONENT(TPopupMenu, PopupMenu1);
  // Move to another category, in the pane's and the list's context menus.
  NOTARIUM_COMPONENT(TMenuItem, Premjesti1);
  NOTARIUM_COMPONENT(TMenuItem, Premjesti2);
  // The lists' context menus, with the keys of their commands, and the
  // favourites pane's.
  NOTARIUM_COMPONENT(TPopupMenu, PopupMenu2);
  NOTARIUM_COMPONENT(TMenuItem, Oznacikaofavorita1);
  NOTARIUM_COMPONENT(TMenuItem, Obrisi1);
  NOTARIUM_COMPONENT(TMenuItem, Preimenuj1);
  NOTARIUM_COMPONENT(TMenuItem, Editujzapis2);
  NOTARIUM_COMPONENT(TPopupMenu, PopupMenu3);
  NOTARIUM_COMPONENT(TMenuItem, Izbrisiizfavorita1);
  NOTARIUM_COMPONENT(TPopupMenu, PopupMenu4);
  // The notebook: the connection, the two pages' category tables and their
  // entry lists (closed until first run).
  NOTARIUM_COMPONENT(TADOConnection, ADOConnection1);
  NOTARIUM_COMPONENT(TADOTable, ADOTable1);
  NOTARIUM_COMPONENT(TADOTable, ADOTable2);
  NOTARIUM_COMPONENT(TADOQuery, naslov);
  NOTARIUM_COMPONENT(TADOQuery, ADOQuery1);
  NOTARIUM_COMPONENT(TDataSource, DataSource1);
  NOTARIUM_COMPONENT(TDataSource, DataSource2);
  NOTARIUM_COMPONENT(TDataSource, DataSource3);
  NOTARIUM_COMPONENT(TDataSource, DataSource4);
  // The window's translation and its settings in opt.ini.
  NOTARIUM_COMPONENT(TlgLang, lgLang1);
  NOTARIUM_COMPONENT(TrsStorage, rsStorage1);
  NOTARIUM_COMPONENT(TrsIniData, rsIniData1);
  NOTARIUM_COMPONENT(TrsPropSaver, rsPropSaver1);

public slots:
  // The handlers the definition names.
  void FormActivate(TObject* Sender);
  void JezikLanguage1Click(TObject* Sender);
  void Sinhronizacija1Click(TObject* Sender);
  void Exit1Click(TObject* Sender);
  void Noviunos1Click(TObject* Sender);
  void Novakategorija1Click(TObject* Sender);
  void Oprogramu2Click(TObject* Sender);
  void Ponisti1Click(TObject* Sender);
  void Sljedece1Click(TObject* Sender);
  void Prethodno1Click(TObject* Sender);
  // Search page.
  void DBLookupComboBox1CloseUp(TObject* Sender);
  void Edit1Change(TObject* Sender);
  void Edit1KeyPress(TObject* Sender, QChar& Key);
  void Button1Click(TObject* Sender);
  void CheckBox1Click(TObject* Sender);
  void DBEdit3Change(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void SpeedButton4Click(TObject* Sender);
  void Editujzapis1Click(TObject* Sender);
  void Copy1Click(TObject* Sender);
  void Selectall1Click(TObject* Sender);
  void Premjesti1Click(TObject* Sender);
  // Favourites page.
  void DBLookupComboBox2CloseUp(TObject* Sender);
  void Button2Click(TObject* Sender);
  void DBEdit4Change(TObject* Sender);
  void SpeedButton5Click(TObject* Sender);
  void Copy2Click(TObject* Sender);
  void Selectall2Click(TObject* Sender);

private:
  void NameListsForScreenReaders();
  // Tab walks each page as it reads: the chooser, the search, the list's
  // buttons, the list, the pane.
  void OrderTabStops();
  // A chooser with no category to offer says how categories are added, or,
  // where the window has no notebook, why and how to get one.
  void HintWhereCategoriesAreMissing();
  // The tool buttons of a page, and the commands of its list's context
  // menu, act on the current entry of its list, whatever its title: they
  // are enabled exactly when the list has one.
  void UpdateSearchButtons();
  void UpdateFavouriteButtons();
  // Started where no notebook is, the window offers to make an empty one
  // there, once, in the interface's language.
  void OfferNewNotebook();
  // Asks for the passphrase of a notebook locked with its user's own until
  // one opens it; Cancel leaves the window without data.
  void AskPassphrase();
  // Once the connection is open: the notebook gets any index it lacks, the
  // category tables open, and the window has no way out to offer any more.
  void NotebookOpened();
  // For a command that needs the notebook while the window has none: offers
  // again what was declined at the start (to make one, to unlock it), or says
  // that none is open; true when the notebook is open now.
  bool OfferWayToNotebook();
  // What the window offers where it has no notebook: to make one where there
  // is none, to unlock one locked with its user's passphrase, to open it again
  // once another program lets go of it, or nothing (it did not open for
  // another reason, which was shown).
  enum class TWayOut { None, Create, Unlock, Reopen };
  // Opens the notebook that another program held at the start; a notice says
  // so while it still does.
  void Reopen();
  // What a chooser with no category to offer says.
  TNote MissingHint() const;
  TWayOut FWayOut = TWayOut::None;
  // Whether the way out is offered when the window is first active, in the
  // language its settings give.
  bool FOfferAtActivation = false;
  // The notebook's file was deleted or replaced under the window, which a
  // save has just met: says which, and offers to save the notebook the
  // connection still holds to a file the user chooses. Saved at the
  // notebook's own path, the window goes on with it.
  void OfferToSaveGoneNotebook();
  // Opens the connection again on the notebook's path, and with it the
  // categories and the lists that were shown.
  void ReopenNotebook();
  // The failures of the load (a notebook that did not open), told at the
  // first activation, when the interface's language is known.
  std::vector<std::exception_ptr> FLoadFailures;
  // The text of the search the search page's list shows (of one category or
  // of every one), read back from its statement, if it shows one.
  std::optional<QString> ShownSearch() const;
  // Shows what Undo brought back, on the page it was taken from.
  void ShowRestored(const TUndoSteps::TRestored& restored);
  // Shows a page's list of `category` with `entry` (a key; 0 for none)
  // current: the list shown, run again, where it is of that category and
  // holds the entry, else the category chosen.
  void ShowOnPage(TTabSheet* page, qint64 category, qint64 entry);
  TUndoSteps FUndo;
  std::unique_ptr<TSearchMarks> FMarks;
  std::vector<std::pair<qint64, QString>> FMoveTargets;

  // A search of every category (EveryCategory.cpp). The list shows the
  // entries found in all categories, or not: the header names the current
  // entry's category or the chosen one, and the status line says when the
  // search read the disk.
  void SearchEveryCategory(const QString& text);
  void ListShowsEveryCategory(bool every);
  void FollowEntryCategory();
  void ShowSearchNote();
  bool FEveryCategoryShown = false;
  // Whether DBText2 showed before the list showed every category.
  bool FCategoryLineShown = false;
  std::optional<TNote> FSearchNote;

  // Sync with the folder the notebook remembers (WindowSync.cpp): rounds run
  // beside the window while it has one, and the status line says, after the
  // search's note, when other machines' changes last came and what stands in
  // the way of the folder.
public:
  // The rounds run for this window so far; none while its notebook has no sync folder.
  int SyncRoundsDone() const;
  bool Syncing() const { return FSync != nullptr; }
  // The rounds beside the window; null while the notebook does not sync.
  const TWindowSync* SyncRounds() const { return FSync.get(); }
  // A dialog the window opened has closed: what a round brought meanwhile is shown now.
  void DialogClosed();
  // The folder the notebook syncs with; empty for none.
  QString SyncFolder() const;
  // Syncs with `dir` from now on, its first round started at once, once the folder's key file (made in an empty
  // folder) shows that this notebook's key opens it; a notebook locked with its user's passphrase asks for it.
  // A folder that is not there, is another notebook's or cannot be written to is refused with a notice, and
  // nothing changes. True when the notebook syncs with `dir` now.
  bool JoinSyncFolder(const QString& dir);
  // The notebook no longer syncs: rounds stop, and it forgets the folder (once the round under way has ended,
  // without the window waiting), keeping its entries and what it has published, so that choosing the same folder
  // again goes on where it left off.
  void LeaveSyncFolder();

private:
  // Starts the rounds of the folder the notebook remembers, or of one just joined.
  void StartSync(std::optional<TRememberedFolder> joined = std::nullopt);
  // While the window has no rounds, a folder that another program (notarium-db sync --folder) had the notebook
  // remember is looked for after each change to the notebook's files, and the rounds start.
  void LookForSyncFolder();
  std::unique_ptr<QTimer> FSyncLook;
  QString FSyncFilesSeen;
  void SyncRoundDone(const TSyncOutcome& outcome);
  // The lists, the choosers and the panes that show a row the rounds wrote
  // (FSyncWritten) read the notebook again, each keeping its current entry
  // while it is there; while a dialog is open this waits until it has closed,
  // so that nothing under it moves.
  void FollowSyncedChanges();
  // Whether `list` shows a row of those the rounds wrote.
  bool ShowsWritten(TADOQuery* list) const;
  TSyncTouched FSyncWritten;
  QString SyncLine() const;
  std::unique_ptr<TWindowSync> FSync;
  // The rounds of the folder the user has left: until they have forgotten it, the window neither shows the folder
  // nor looks for one.
  std::unique_ptr<TWindowSync> FSyncLeaving;
  bool FSyncRefreshPending = false;
  bool FFollowingSync = false;
  // When changes last came, and from which machines.
  QString FSyncArrivedAt;
  QStringList FSyncFrom;
  // What the last round met, if anything stands in the way.
  std::optional<TNote> FSyncProblem;
  QString FSyncProblemArg;
};

// The main window, for the dialogs to reach it.
extern TForm1* Form1;

// Opens a dialog as every command does: the window class `className`, which
// the program registers, created with the main window as its owner, made
// ready by `prepare`, shown modally, and freed when its modal loop returns,
// which saves its settings. The main window knows its dialogs by name only.
void RunDialog(const QString& className, const std::function<void(TCustomForm&)>& prepare = {});
// How many dialogs RunDialog has open at this moment, one above the other.
int DialogsOpen();
