// The notebook's way out and back in: every category and entry written as our
// JSON exchange format or as a readable Markdown or HTML document, a new
// notebook made from such a JSON export, and a consistent copy of the file.
//
// The JSON export, in UTF-8:
//
//   {"format": "notarium-export", "version": 1,
//    "categories": [{"name": "Posao",
//                    "entries": [{"title": "...", "body": "...",
//                                 "entered": "2024-05-01", "favorite": true}]}]}
//
// Categories come in the order of their keys, entries in the order the lists
// show them: by title in the Serbian order (the collation SERBIAN), equal
// titles by date, favourite flag and key.
// A category name, title, body or date the notebook does not hold is null;
// "entered" is "yyyy-MM-dd", or "yyyy-MM-ddThh:mm:ss" when the entry has a
// time of day other than midnight.
#pragma once

#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct TExchangeEntry {
  std::optional<QString> title;
  std::optional<QString> body;
  std::optional<QDateTime> entered;
  bool favorite = false;
};

struct TExchangeCategory {
  std::optional<QString> name;
  std::vector<TExchangeEntry> entries;
};

using TExchangeNotebook = std::vector<TExchangeCategory>;

enum class TExportFormat { Json, Markdown, Html };

// An export that cannot be read back: the message names the entry (its
// category and its number there, from 1) or the place in the text, and why.
class EImportError : public Exception {
  using Exception::Exception;
};

// Every category and entry of the notebook at `path`, read in one snapshot
// without writing to the file. Raises EDatabaseError with CheckNotebook's
// messages for a missing file, another password or a file that is no notebook.
// Entries whose category is gone (another program deleted it without them)
// are kept, under a category of their own at the end, kOrphansCategory (with
// a number after it should the notebook have a category of that name);
// `orphans`, when given, gets how many there are.
TExchangeNotebook ReadNotebook(const QString& path, const TNotebookKey& password = TNotebookKey(),
                               qint64* orphans = nullptr);
inline const QString kOrphansCategory = QStringLiteral("(entries without a category)");

// The notebook as a document of the format, in UTF-8.
QByteArray WriteExport(const TExchangeNotebook& notebook, TExportFormat format);

// Reads a JSON export. Raises EImportError for text that is not JSON, JSON of
// another shape, and values a notebook cannot hold.
TExchangeNotebook ParseJsonExport(const QByteArray& json);

// Reads a JSON export as ParseJsonExport does, handing over each category (its
// number from 1 and its name) and then each of its entries (with the numbers
// of its category and of itself) as they are read, so that no more than one
// entry is held beside the export's bytes. Raises EImportError where
// ParseJsonExport does, once what comes before the fault is handed over.
using TExportCategoryRead = std::function<void(int number, const std::optional<QString>& name)>;
using TExportEntryRead = std::function<void(TExchangeEntry&& entry, int category, int number)>;
void ReadJsonExport(const QByteArray& json, const TExportCategoryRead& category, const TExportEntryRead& entry);

// Makes a new notebook at `path` holding `notebook`, all or nothing, as
// CreateNotebook does; an existing path is refused. Raises EDatabaseError.
void ImportNotebook(const TExchangeNotebook& notebook, const QString& path,
                    const TNotebookKey& password = TNotebookKey());

// Makes a new notebook at `path` from a JSON export, as ImportNotebook does
// with what ParseJsonExport gives, reading the export as it goes: a large
// export takes little more memory than its bytes. A bad export raises
// EImportError (before saying that `path` exists) and leaves nothing behind.
// Returns the counts of what went in.
TNotebookCounts ImportJsonExport(const QByteArray& json, const QString& path,
                                 const TNotebookKey& password = TNotebookKey());

// Copies the notebook at `path` to `dest` through the engine's online backup,
// consistent even while another connection writes to it, encrypted with the
// same password, and checks the copy opens as a notebook; returns the copy's
// counts. The copy takes `dest` only when complete; an existing `dest`, the
// notebook itself under any name, and a missing or unwritable folder are
// refused. The notebook is only read. Raises EDatabaseError.
TNotebookCounts BackupNotebook(const QString& path, const QString& dest, const TNotebookKey& password = TNotebookKey());
// The same from a connection already open on the notebook with `password`:
// it copies the file the connection has open, also once that file has been
// deleted or another has taken its path.
TNotebookCounts BackupNotebook(TSqlDatabase& from, const QString& dest, const TNotebookKey& password);

// Where a backup may pause while the user goes on saving: after each step of
// its copy page by page, and after each piece of the copy of the whole file
// it falls back to when writes keep restarting that.
enum class TBackupPause { PagesCopied, FileCopying };
// Called at each of those points, for a test to act there as another
// connection would; an empty hook (the default) does nothing.
void SetBackupPauseHook(std::function<void(TBackupPause)> hook);

// Whether the two paths name one file (through a link or another path too);
// false when either does not exist.
bool SameFile(const QString& a, const QString& b);
