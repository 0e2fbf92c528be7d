// The keys of the notebook's rows changed since the last round of sync, marked
// by the notebook itself: triggers on its two tables put the key of every row
// inserted, updated or deleted (both keys of an update that changes a key)
// into a side table, whichever program writes, so that a round compares those
// rows alone instead of the whole notebook.
//
//   sync_dirty  (kind, local): kind 0 a category's key, 1 an entry's.
//   sync_watch  one row, written by a round that left the triggers in place:
//               the marks since then are whole. It also keeps how many ids
//               the side tables know, for the snapshot's measure.
//
// The triggers' SQL is plain (integers compared, no collation, no function of
// the program), so that every writer of the notebook runs them: the sqlcipher
// shell, the tool, an older Notarium. A trigger dropped (a tool that rebuilt a
// table drops its triggers with it) or altered makes the next round make them
// again and compare the whole notebook.
#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

class TSqlDatabase;

// Makes the side tables and the triggers where they are missing or differ. Whether the marks could be trusted as
// they were: the triggers and the side tables were all there, as written by a round (sync_watch).
bool KeepChangeMarks(TSqlDatabase& db);
// Drops the triggers for the rest of a transaction that writes many rows itself and clears the marks after, where
// they would only cost: each statement on a table with a trigger keeps a statement journal, whose pages the engine
// encrypts, several times the cost of the row itself. KeepChangeMarks makes them again before the commit.
void SuspendChangeMarks(TSqlDatabase& db);
// Whether any row was marked.
bool AnyChangeMarks(TSqlDatabase& db);
// The marked keys: kind 0 a category's, 1 an entry's; categories first.
std::vector<std::pair<int, qint64>> ChangeMarks(TSqlDatabase& db);
// Clears every mark (the round's own writes mark rows too) and writes that the marks are whole from here on, with
// the number of ids the side tables know.
void ClearChangeMarks(TSqlDatabase& db, qint64 objects);
// The number of ids the last round left in the side tables; none where no round wrote it.
std::optional<qint64> MarkedObjectCount(TSqlDatabase& db);
