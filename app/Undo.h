// What the user can take back while the program runs: the delete of an
// entry or of a category with its entries, the removal of an entry from the
// favourites, and the move of an entry to another category. Each step keeps
// in memory every value of the rows it took away or changed, keys included,
// and nothing in the notebook: a deleted entry is gone from the file as
// before, and the steps go when the program ends.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class TSqlDatabase;

class TUndoSteps {
public:
  enum class TKind { EntryDeleted, CategoryDeleted, FavouriteRemoved, EntryMoved };

  // One step, as its rows were before it.
  struct TStep {
    TKind kind;
    qint64 category = 0;    // the category the entry was in, or the one deleted
    QVariant categoryName;  // its name then
    // Each entry's values in the order of kEntryColumns.
    std::vector<std::vector<QVariant>> entries;
    qint64 movedTo = 0;  // where a move took the entry
  };

  // What taking a step back did, for the window to show it.
  struct TRestored {
    TKind kind = TKind::EntryDeleted;
    qint64 category = 0;  // the category it is in now
    qint64 entry = 0;     // the entry's key now; 0 for a category
    QString title;        // the entry's title, or the category's name as it was
    // The entry as this program left it was gone or changed (another program
    // deleted it, or wrote another in its place): it came back as a new one,
    // and what the other program left stays as it is.
    bool asNewEntry = false;
    // The category's name was taken by another meanwhile: it came back under
    // this one.
    std::optional<QString> renamedTo;
    // The category had to be made again (it is new in the choosers).
    bool categoryMade = false;
  };

  // Read before the change, on the connection that makes it; kept with
  // Push once the change is stored.
  static TStep EntryBefore(TSqlDatabase& db, TKind kind, qint64 entry);
  static TStep CategoryBefore(TSqlDatabase& db, qint64 category);
  void Push(TStep step) { FSteps.push_back(std::move(step)); }

  // Moves the entry to the category, as one change, and keeps the step.
  void MoveEntry(TSqlDatabase& db, qint64 entry, qint64 category);

  bool Empty() const { return FSteps.empty(); }
  std::size_t Count() const { return FSteps.size(); }
  // Takes the last step back, whole or not at all: a notebook another
  // program holds raises the engine's error, and the step stays to be taken
  // back later.
  TRestored Undo(TSqlDatabase& db);

private:
  std::vector<TStep> FSteps;
};
