#include "app/Undo.h"

#include "store/datasets/ADODB.h"
#include "store/engine/Sqlite.h"

#include <utility>

namespace {

// Every value of an entry, its key first: what a step keeps and puts back.
const QString kEntryColumns = QStringLiteral("NoteID, Title, Body, Entered, Cat_id, Favorite");
enum : std::size_t { kKey, kTitle, kBody, kEntered, kCategory, kFavourite, kColumns };

std::vector<QVariant> RowOf(const TSqlStatement& st) {
  std::vector<QVariant> row;
  row.reserve(kColumns);
  for (int i = 0; i < int(kColumns); ++i) row.push_back(st.Column(i));
  return row;
}

std::optional<std::vector<QVariant>> EntryNow(TSqlDatabase& db, qint64 key) {
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT %1 FROM notes WHERE NoteID = ?").arg(kEntryColumns));
  st.Bind(1, key);
  if (!st.Step()) return std::nullopt;
  return RowOf(st);
}

QVariant CategoryName(TSqlDatabase& db, qint64 category) {
  TSqlStatement name = db.Prepare(QStringLiteral("SELECT Category FROM kategorije WHERE ID = ?"));
  name.Bind(1, category);
  return name.Step() ? name.Column(0) : QVariant();
}

bool Exists(TSqlDatabase& db, const QString& sql, const QVariant& value) {
  TSqlStatement st = db.Prepare(sql);
  st.Bind(1, value);
  return st.Step();
}

// The name a category comes back under: its own while no other category has
// it, else the first of "name (2)", "name (3)", ... that none has, within the
// 255 characters a name holds.
QVariant FreeName(TSqlDatabase& db, const QVariant& name) {
  const QString taken = QStringLiteral("SELECT 1 FROM kategorije WHERE Category = ?");
  if (name.isNull() || !Exists(db, taken, name)) return name;
  for (int n = 2;; ++n) {
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    const QString candidate = name.toString().left(255 - suffix.size()) + suffix;
    if (!Exists(db, taken, candidate)) return candidate;
  }
}

// Makes the step's category again where it is gone, under its own key while
// no other category has that key; `fresh` makes it also where a category of
// that key is there (one another program made: it is not ours to fill).
qint64 CategoryFor(TSqlDatabase& db, const TUndoSteps::TStep& step, bool fresh, TUndoSteps::TRestored& restored) {
  const bool there = Exists(db, QStringLiteral("SELECT 1 FROM kategorije WHERE ID = ?"), step.category);
  if (there && !fresh) return step.category;
  const QVariant name = FreeName(db, step.categoryName);
  if (name != step.categoryName) restored.renamedTo = name.toString();
  restored.categoryMade = true;
  TSqlStatement add = db.Prepare(there ? QStringLiteral("INSERT INTO kategorije (Category) VALUES (?)")
                                       : QStringLiteral("INSERT INTO kategorije (Category, ID) VALUES (?, ?)"));
  add.Bind(1, name);
  if (!there) add.Bind(2, step.category);
  add.Step();
  return db.LastInsertRowId();
}

// Puts an entry back in `category` with all its values, under its own key
// while that is free; where another entry has it now, as a new entry.
qint64 PutBack(TSqlDatabase& db, std::vector<QVariant> row, qint64 category, bool& asNew) {
  row[kCategory] = category;
  const bool keyFree = !Exists(db, QStringLiteral("SELECT 1 FROM notes WHERE NoteID = ?"), row[kKey]);
  asNew = asNew || !keyFree;
  TSqlStatement add = db.Prepare(QStringLiteral("INSERT INTO notes (%1) VALUES (?, ?, ?, ?, ?, ?)").arg(kEntryColumns));
  for (std::size_t i = 0; i < kColumns; ++i) add.Bind(int(i) + 1, i == kKey && !keyFree ? QVariant() : row[i]);
  add.Step();
  return db.LastInsertRowId();
}

}  // namespace

TUndoSteps::TStep TUndoSteps::EntryBefore(TSqlDatabase& db, TKind kind, qint64 entry) {
  std::optional<std::vector<QVariant>> row = EntryNow(db, entry);
  if (!row) throw RowNotLocated(QStringLiteral("updating"));
  const qint64 category = (*row)[kCategory].toLongLong();
  TStep step{kind, category, CategoryName(db, category), {}, 0};
  step.entries.push_back(std::move(*row));
  return step;
}

TUndoSteps::TStep TUndoSteps::CategoryBefore(TSqlDatabase& db, qint64 category) {
  TStep step{TKind::CategoryDeleted, category, CategoryName(db, category), {}, 0};
  // In key order, so that the entries come back as they were made.
  TSqlStatement entries =
      db.Prepare(QStringLiteral("SELECT %1 FROM notes WHERE Cat_id = ? ORDER BY NoteID").arg(kEntryColumns));
  entries.Bind(1, category);
  while (entries.Step()) step.entries.push_back(RowOf(entries));
  return step;
}

void TUndoSteps::MoveEntry(TSqlDatabase& db, qint64 entry, qint64 category) {
  TSqlTransaction transaction(db);
  TStep step = EntryBefore(db, TKind::EntryMoved, entry);
  step.movedTo = category;
  TSqlStatement move = db.Prepare(QStringLiteral("UPDATE notes SET Cat_id = ? WHERE NoteID = ?"));
  move.Bind(1, category);
  move.Bind(2, entry);
  move.Step();
  transaction.Commit();
  Push(std::move(step));
}

TUndoSteps::TRestored TUndoSteps::Undo(TSqlDatabase& db) {
  if (FSteps.empty()) throw EDatabaseError(QStringLiteral("There is nothing to undo."));
  const TStep& step = FSteps.back();
  TRestored restored;
  restored.kind = step.kind;
  restored.category = step.category;
  TSqlTransaction transaction(db);
  if (step.kind == TKind::CategoryDeleted) {
    restored.category = CategoryFor(db, step, true, restored);
    restored.title = step.categoryName.toString();
    bool asNew = false;
    for (const std::vector<QVariant>& row : step.entries) PutBack(db, row, restored.category, asNew);
    restored.asNewEntry = asNew;
  } else {
    const std::vector<QVariant>& before = step.entries.front();
    const qint64 key = before[kKey].toLongLong();
    restored.title = before[kTitle].toString();
    const std::optional<std::vector<QVariant>> now =
        step.kind == TKind::EntryDeleted ? std::nullopt : EntryNow(db, key);
    // A flag or a category put back where the entry is as this program left
    // it; what another program deleted or moved on comes back beside it, as
    // a new entry.
    const bool inPlace =
        now && (step.kind == TKind::FavouriteRemoved || (*now)[kCategory].toLongLong() == step.movedTo);
    restored.category = CategoryFor(db, step, false, restored);
    if (inPlace) {
      TSqlStatement put = db.Prepare(step.kind == TKind::FavouriteRemoved
                                         ? QStringLiteral("UPDATE notes SET Favorite = 1 WHERE NoteID = ?2")
                                         : QStringLiteral("UPDATE notes SET Cat_id = ?1 WHERE NoteID = ?2"));
      if (step.kind != TKind::FavouriteRemoved) put.Bind(1, restored.category);
      put.Bind(2, key);
      put.Step();
      restored.entry = key;
    } else {
      restored.asNewEntry = step.kind != TKind::EntryDeleted;
      restored.entry = PutBack(db, before, restored.category, restored.asNewEntry);
    }
  }
  transaction.Commit();
  FSteps.pop_back();
  return restored;
}
