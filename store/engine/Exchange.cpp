// The notebook side of the exchange: a notebook read whole for an export, and
// a new notebook made from an export that was read.
#include "store/engine/Exchange.h"

#include <algorithm>

#include "store/engine/ExchangeFormat.h"

#include <QFile>
#include <QHash>

#include <utility>

#include <sys/stat.h>

namespace {

std::optional<QString> OptionalText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  return value.toString();
}

}  // namespace

// Where in the export a fault is, for the message.
QString ExportPlace(int category, const std::optional<QString>& name, int entry) {
  QString where = QStringLiteral("Category %1").arg(category);
  where += name ? QStringLiteral(" \"%1\"").arg(*name) : QStringLiteral(" (no name)");
  if (entry) where += QStringLiteral(", entry %1").arg(entry);
  return where;
}

TExchangeNotebook ReadNotebook(const QString& path, const TNotebookKey& password, qint64* orphans) {
  TSqlDatabase db(path, password, TSqlDatabase::OpenMode::ReadOnly);
  CheckNotebookTables(db);
  // Categories and entries from one moment of the file, whatever another program writes meanwhile.
  db.Exec(QStringLiteral("BEGIN"));
  TExchangeNotebook notebook;
  QHash<qint64, std::size_t> byKey;
  TSqlStatement categories = db.Prepare(QStringLiteral("SELECT ID, Category FROM kategorije ORDER BY ID"));
  while (categories.Step()) {
    byKey.insert(categories.Column(0).toLongLong(), notebook.size());
    notebook.push_back({OptionalText(categories.Column(1)), {}});
  }
  // In the order the lists show a category's entries, so that an export reads as the window does: by title in the
  // Serbian order ("cvijet" before "Zeta", č before ć), equal titles as the title index holds them. An import adds the
  // entries in this order, so a notebook imported and exported again gives the same document.
  TSqlStatement notes =
      db.Prepare(QStringLiteral("SELECT Cat_id, Title, Body, Entered, Favorite, NoteID FROM notes ORDER BY Title "
                                "COLLATE SERBIAN, Entered, Favorite, NoteID"));
  std::vector<TExchangeEntry> left;
  while (notes.Step()) {
    const auto category = byKey.constFind(notes.Column(0).toLongLong());
    TExchangeEntry e;
    e.title = OptionalText(notes.Column(1));
    e.body = OptionalText(notes.Column(2));
    if (const auto entered = OptionalText(notes.Column(3))) {
      e.entered = ParseStoredDateTime(*entered);
      if (!e.entered)
        throw db.Failure(QStringLiteral("entry %1 has the date \"%2\", which does not read as one")
                             .arg(notes.Column(5).toLongLong())
                             .arg(*entered));
    }
    e.favorite = notes.Column(4).toLongLong() != 0;
    if (category == byKey.constEnd())
      left.push_back(std::move(e));
    else
      notebook[*category].entries.push_back(std::move(e));
  }
  db.Exec(QStringLiteral("COMMIT"));
  if (orphans) *orphans = qint64(left.size());
  if (!left.empty()) {
    QString name = kOrphansCategory;
    const auto taken = [&notebook](const QString& n) {
      return std::any_of(notebook.begin(), notebook.end(), [&n](const TExchangeCategory& c) { return c.name == n; });
    };
    for (int n = 2; taken(name); ++n) name = QStringLiteral("%1 %2").arg(kOrphansCategory).arg(n);
    notebook.push_back({name, std::move(left)});
  }
  return notebook;
}

namespace {

QVariant OrNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

// Writes one entry of an export through `add`, the import's statement that adds an entry, under the category `key`.
void AddEntry(TSqlStatement& add, const TExchangeEntry& e, qint64 key) {
  add.Bind(1, OrNull(e.title));
  add.Bind(2, OrNull(e.body));
  add.Bind(3, e.entered ? QVariant(FormatStoredDateTime(*e.entered)) : QVariant());
  add.Bind(4, key);
  add.Bind(5, e.favorite ? 1 : 0);
  add.Step();
  add.Reset();
}

}  // namespace

void ImportNotebook(const TExchangeNotebook& notebook, const QString& path, const TNotebookKey& password) {
  CreateNotebook(path, password, [&](TSqlDatabase& db) {
    TSqlStatement addCategory = db.Prepare(QStringLiteral("INSERT INTO kategorije (Category) VALUES (?)"));
    TSqlStatement addEntry =
        db.Prepare(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES (?, ?, ?, ?, ?)"));
    // A fault the engine finds names the category or entry, as a fault found in the export does.
    for (std::size_t i = 0; i < notebook.size(); ++i) {
      const TExchangeCategory& category = notebook[i];
      const auto failed = [&](const EDatabaseError& error, int entry) {
        return EDatabaseError(
            QStringLiteral("%1: %2").arg(ExportPlace(int(i) + 1, category.name, entry), error.Message()));
      };
      try {
        addCategory.Bind(1, OrNull(category.name));
        addCategory.Step();
        addCategory.Reset();
      } catch (const EDatabaseError& error) {
        throw failed(error, 0);
      }
      const qint64 key = db.LastInsertRowId();
      for (std::size_t j = 0; j < category.entries.size(); ++j) {
        const TExchangeEntry& e = category.entries[j];
        try {
          AddEntry(addEntry, e, key);
        } catch (const EDatabaseError& error) {
          throw failed(error, int(j) + 1);
        }
      }
    }
  });
}

TNotebookCounts ImportJsonExport(const QByteArray& json, const QString& path, const TNotebookKey& password) {
  // A bad export is told before a path that is taken, as when the export was read whole first.
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
    ReadJsonExport(
        json, [](int, const std::optional<QString>&) {}, [](TExchangeEntry&&, int, int) {});
  TNotebookCounts counts;
  CreateNotebook(path, password, [&](TSqlDatabase& db) {
    TSqlStatement addCategory = db.Prepare(QStringLiteral("INSERT INTO kategorije (Category) VALUES (?)"));
    TSqlStatement addEntry =
        db.Prepare(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES (?, ?, ?, ?, ?)"));
    std::optional<QString> name;
    qint64 key = 0;
    // A fault the engine finds names the category or entry, as a fault found in the export does.
    const auto failed = [&](const EDatabaseError& error, int category, int entry) {
      return EDatabaseError(QStringLiteral("%1: %2").arg(ExportPlace(category, name, entry), error.Message()));
    };
    ReadJsonExport(
        json,
        [&](int number, const std::optional<QString>& categoryName) {
          name = categoryName;
          try {
            addCategory.Bind(1, OrNull(name));
            addCategory.Step();
            addCategory.Reset();
          } catch (const EDatabaseError& error) {
            throw failed(error, number, 0);
          }
          key = db.LastInsertRowId();
          ++counts.categories;
        },
        [&](TExchangeEntry&& e, int category, int number) {
          try {
            AddEntry(addEntry, e, key);
          } catch (const EDatabaseError& error) {
            throw failed(error, category, number);
          }
          ++counts.entries;
        });
  });
  return counts;
}
