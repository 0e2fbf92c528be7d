// One notebook on several machines: each notebook file publishes its own
// changes into a shared folder and replays every other device's, so the
// notebook file itself is never what a sync engine carries.
//
// Identity. The notebook's own tables stay exactly as they are; everything of
// sync lives in side tables made at the first round:
//   sync_device   this file's device id (128 random bits), with what tells
//                 this file from a copy of it: a hash of the machine's id and
//                 the file's st_dev/st_ino. A copied or restored notebook finds
//                 them changed and takes a new device id; the files its old
//                 id wrote are then another device's, and applying them brings
//                 back whatever the copy lacks. Also the last sequence written
//                 and the hybrid clock.
//   sync_ids      the 128-bit id of each category and entry, by its local key
//                 (NULL while it is not in the notebook: deleted, or waiting
//                 for its category), whether it is alive, an entry's
//                 category, and a digest of its row as the notebook held it
//                 after the last round (a round reads the state of the rows
//                 whose digest changed, and of those the merge touches, only).
//   sync_state    per id a blob: per field the value as last published or
//                 applied, its clock, the clock of the value it replaced (its
//                 base), a body's title at the time, the delete's clock
//                 (seen), and of a text the clocks of versions replaced
//                 knowingly, each forgotten once no file anywhere can bring
//                 that version again (TRound::Horizon says when).
//   sync_applied_upto  per device the sequence up to which all its change
//                 files were applied (a snapshot counts for all before it);
//   sync_applied  and those applied above it.
//   sync_horizon  per other device, how far the versions this one replaced
//                 are out of reach of that device's files.
//   sync_names    the devices' names (their host names), for conflict markers.
//   sync_folder   the folder and its key, remembered inside the encrypted file.
//   sync_outbox   the change sets committed and not yet known to be in the
//                 folder, each with the device and sequence of its file.
//   sync_dirty, sync_watch  the rows changed since the last round (ChangeMarks.h).
//
// A round reads and checks the other devices' new change files first, then
// takes the notebook in one write transaction (the engine's busy wait keeps
// it beside the window, which saves through the write-ahead log; a round
// that brings and finds nothing writes nothing, to the notebook or the
// folder):
//  1. Publish: the notebook's rows are compared with the side tables, so that
//     a change made by any program is found: the rows that triggers of the
//     notebook marked as changed (store/sync/ChangeMarks.h), or every row on
//     the first round, on a copy that took a new device id, and where a
//     trigger was missing or altered. A changed field gets the clock of its
//     object's edit (one per object per round), a new row a new id, a row
//     gone a delete. A round reads the side state of the ids it compares and
//     of those the other devices' changes name (and what the merge decides
//     with: their categories, the texts kept of them), so that its work
//     follows the change, not the notebook; the marks, its own writes' among
//     them, go with its commit. The changes go into DIR/<device>/<sequence>.chg,
//     but only after the round has committed them with its sequence: a round
//     that cannot commit has written nothing, and one stopped between its
//     commit and the file (a full disk, the process killed) leaves the change
//     set kept, which the next round publishes first. A file already at that
//     path with those very changes counts as published; one of other changes
//     is another notebook's writing as this one, and the kept set goes out
//     under an id of this notebook's own.
//  2. Apply: every other device's change file not yet applied, merged field
//     by field into sync_state (a file that cannot be read or checked whole is
//     skipped, named, and tried again next round):
//     - the higher clock wins; equal clocks (only the conflict copies below
//       are written with equal clocks on several machines) keep the greater
//       value, so any order of merging ends alike;
//     - a delete records the clocks its writer had seen; an object is alive
//       while any field's clock is newer than the delete saw, so an edit made
//       without having seen the delete brings the entry back;
//     - a title or body that loses to a version whose writer had not seen it
//       (no version merged names it as the value it replaced, its base) is
//       kept as a new entry, titled with the title it had and a marker in the
//       round's language naming the losing machine and the edit's time in
//       UTC, entered at that time, in the category of the entry it came from
//       (following that entry). Its id comes from the entry's id and the
//       losing clock, its fields carry the losing clock, and it is published,
//       so every machine has the same entry once; machines of two languages
//       settle on the greater text. A version merged later that names the
//       loser as its base takes the copy back again, so the files' order
//       does not matter;
//     - a category stays (or comes back) while an alive entry is in it, so an
//       entry added on one machine to a category deleted on another is kept
//       with its category; an entry whose category has not arrived waits in
//       the side tables.
//  3. The notebook's tables are brought to the merged state.
//  4. Compaction: once a device's files since its last snapshot hold as many
//     changes as it has categories and entries, its change file is a snapshot
//     of its whole state instead. Each device records in the folder how far
//     it has applied every other's files (its "progress" record); a device
//     removes its own files before its latest snapshot once every other
//     device's record says it has applied them. A device silent for 30 days
//     is not waited for: should it come back, the snapshots hold all that
//     the removed files held.
//
// Clocks are hybrid: (wall ms, counter, device), always moved past every clock
// seen, so a machine whose clock is behind still orders its edits after what
// it has seen. A machine whose clock is ahead pulls everyone's clocks up to its
// own: its edits win over edits made without having seen them, but any edit
// made after seeing them wins, since it is later still; no clock is cut back
// (that would need every machine to cut alike). A round says when a device's
// clock was found more than a day ahead of this machine's.
#pragma once

#include "store/engine/Secret.h"
#include "store/sync/ChangeSet.h"
#include "store/sync/SyncFolder.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TSqlDatabase;

// The language of the marker of a kept conflicting text, as the program
// numbers its languages.
enum class TSyncLanguage { Serbian = 1, English = 2 };

struct TSyncOptions {
  TSyncLanguage language = TSyncLanguage::English;
  // This device's name in the others' conflict markers; empty for the host name.
  QString deviceName;
  // Milliseconds since 1970; empty for the system's clock.
  std::function<qint64()> wallClock;
  // What identifies this machine; empty for /etc/machine-id.
  QString machine;
  // How many changes a device publishes before it writes a snapshot; 0 for as many as it has categories and
  // entries, and at least 1000.
  int snapshotAfter = 0;
};

struct TSyncAppliedFile {
  QString device;
  QString name;
  quint64 sequence = 0;
  int changes = 0;
};

// What a round wrote to the notebook's own tables, by their local keys: a window on the notebook re-reads only the
// lists that show one of them.
struct TSyncWritten {
  // A category was added, renamed or removed.
  bool categories = false;
  // The categories an entry was written into, moved out of or deleted from.
  QSet<qint64> entriesIn;
  // The entries inserted, updated or deleted.
  QSet<qint64> entries;
  bool Any() const { return categories || !entries.isEmpty(); }
};

struct TSyncReport {
  QString device;
  // Why this notebook took a new device id this round; empty when it kept its own.
  QString newDevice;
  // The change file written; 0 when there was nothing to publish.
  quint64 published = 0;
  // Whether it was a snapshot, and how many of this device's earlier files were removed.
  bool snapshot = false;
  int removed = 0;
  int publishedChanges = 0;
  QList<TSyncAppliedFile> applied;
  // A message naming each change file that could not be applied.
  QStringList skipped;
  // Conflicting texts kept as new entries, and entries waiting for their category.
  int conflicts = 0;
  int waiting = 0;
  // Anything else worth saying (a clock far ahead).
  QStringList notes;
  TSyncWritten written;
};

// The folder a notebook synced with last, and its key; nothing before its first round.
struct TRememberedFolder {
  QString dir;
  TSecret key;
};
std::optional<TRememberedFolder> RememberedFolder(TSqlDatabase& db);
// The notebook no longer syncs: it forgets its folder and that folder's key, and keeps its device id and what it
// published, so that joining the same folder again goes on where it left off.
void ForgetFolder(TSqlDatabase& db);

// One round of the notebook `db` with `folder`, which it remembers. Raises
// EDatabaseError (the notebook held by another program past the busy wait
// among them) or ESyncFolderError; then nothing of the round is kept.
TSyncReport SyncRound(TSqlDatabase& db, TSyncFolder& folder, const TSyncOptions& options = {});

// The marker a kept conflicting text's title ends with.
QString ConflictMarker(TSyncLanguage language, const QString& device, qint64 wallMs);
