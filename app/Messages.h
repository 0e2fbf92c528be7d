// The fifteen bilingual texts of the windows' confirmations, notices and
// input boxes, by number. They are fixed in the program: no translation table
// reaches them.
#pragma once

#include "core/Exceptions.h"

#include <QString>

#include <exception>

// The messages by number, as the windows ask for them.
enum TMessageNumber : int {
  msgChooseCategory = 1,  // a notice
  msgConfirmCaption = 2,  // every question's caption
  msgMarkFavourite = 3,
  msgDeleteCategory = 4,  // the warning before a category goes
  msgStoreNewEntry = 5,
  msgDone = 6,
  msgEntryStored = 7,  // a notice
  msgDeleteEntry = 8,
  msgNewNameCaption = 9,  // the rename input box
  msgNewNamePrompt = 10,
  msgNewTitleCaption = 11,  // the retitle input box
  msgNewTitlePrompt = 12,
  msgCategoryAndTitle = 13,  // a notice: both are needed
  msgUnmarkFavourite = 14,
  msgSaveChanges = 15,
};

// Message `number` (1 to 15) in `language` (1 Serbian, 2 English); any other
// number or language gives the empty text.
QString MessageText(int number, int language);

// The languages of the interface, by index.
inline constexpr int kSerbian = 1;
inline constexpr int kEnglish = 2;

// The program's own texts beside the message table: what a warning adds,
// what a start without a notebook offers, what an empty list of categories
// says, and failures the user can do something about, told plainly.
enum class TNote {
  CategoryGoes,     // %1 the category, %2 how many entries go with it
  NotebookMissing,  // %1 the notebook's file
  NoCategories,
  Locked,
  Full,
  ReadOnly,
  Refused,
  DiskError,
  Gone,
  Damaged,
  NotANotebook,
  NotebookError,  // any other failure the engine reports
  ErrorCaption,   // every error box's caption
  TooLong,        // %1 the maximum, %2 the length given
  PassphraseCaption,
  PassphraseAsked,  // %1 the notebook's file
  PassphraseWrong,
  EntryText,        // a screen reader's name of a text box that shows or edits an entry's body
  NewCategoryName,  // ... of the field for a new category's name
  FirstEntry,       // ... of the record navigators' four buttons
  PriorEntry,
  NextEntry,
  LastEntry,
  LockedRead,               // a read, not a save, met the lock of another program
  EntryUnread,              // what the reading pane says while its entry's text cannot be read
  NoNotebookHere,           // the choosers, where the user declined to make a notebook
  NotebookLockedHint,       // ... where the user did not unlock the notebook
  NoNotebookOpen,           // ... where the notebook did not open for another reason
  ReopenHint,               // ... where another program held the notebook at the start
  BusyAtStart,              // another program held the notebook at the start
  CategoryRenamed,          // %1 the category, above the rename prompt
  BlankName,                // a category name of blanks only is refused
  ForeignLink,              // %1 the file
  NoNotebookForEntry,       // %1 the notebook's file, which is not there
  ClosedNotebookForEntry,   // %1 the notebook's file, there but not open
  GoneDeleted,              // %1 the notebook's file, deleted under the running program
  GoneReplaced,             // %1 the notebook's file, another file in its place
  SaveOpenNotebook,         // the question after either
  SaveOpenNotebookCaption,  // the caption of the dialog that chooses the file
  CopyExists,               // %1 the file chosen
  CopySaved,                // %1 the copy, %2 the notebook's file
  SavedAgain,               // %1 the notebook's file, made anew from the open notebook
  RestoredAsNew,            // %1 the entry's title: another program deleted or changed it before an undo
  CategoryRestoredAs,       // %1 the category's name, %2 the name it came back under
  NoOtherCategory,          // an entry is to be moved, and there is no other category
  MoveEntryTo,              // %1 the entry's title, above the categories it may go to
  EveryCategoryReading,     // the status line: a search of every category read the disk while its copy is read
  EveryCategoryTooLarge,    // ... read the disk, the notebook being too large to keep in memory
  SyncArrived,              // the status line: %1 when other machines' changes last came, %2 their names, quoted
  SyncFolderMissing,        // ... %1 the sync folder, which is not there
  SyncFolderUnusable,       // ... %1 the sync folder, there but another notebook's, unreadable or not writable
  SyncSkipped,              // ... %1 how many change files could not be read
  SyncFailed,               // ... the notebook failed during a round
  SyncFolderNone,           // the sync dialog's folder, where the notebook syncs with none
  SyncFolderCaption,        // the caption of the dialog that chooses the sync folder
  SyncJoinMissing,          // %1 the folder chosen, which is not there (or is no folder)
  SyncJoinOtherNotebook,    // %1 the folder chosen, another notebook's
  SyncJoinUnwritable,       // %1 the folder chosen, which cannot be written to
  SyncJoinUnusable,         // %1 the folder chosen, which cannot be used for another reason
  SyncLeaveAsk,             // %1 the folder the notebook stops syncing with
};
// The note in `language`; Serbian for any language but English.
QString NoteText(TNote note, int language);

// What the error box shows for `error` in `language`, under the error
// caption: a failure of the notebook in a plain sentence that says what the
// user can do (another program holds it, a full disk, a notebook that may not
// be written, a value it refuses, a failing disk, a file gone, a damaged file,
// a file that is no notebook, or any other failure the engine reports), with
// the engine's own words and the file behind the details button; any other
// error in its own text.
TErrorReport UserErrorReport(const std::exception_ptr& error, int language);
