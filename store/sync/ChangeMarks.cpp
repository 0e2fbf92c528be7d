/*
 * Keeps the notebook's change marks and reads and clears them. KeepChangeMarks reads the schema
 * once, creates the side tables if either is missing, and recreates each trigger whose stored SQL
 * is not exactly the text Triggers() builds. SuspendChangeMarks drops triggers by the same names,
 * so both depend on Triggers() giving the same names and text on every call. ClearChangeMarks
 * empties sync_dirty and writes the sync_watch row; the next KeepChangeMarks takes that row as
 * proof that the marks are whole.
 */
#include "store/sync/ChangeMarks.h"

#include "store/engine/Sqlite.h"

#include <QString>

#include <map>

namespace {

// sync_dirty's key (kind, local) holds each key once; sync_watch's CHECK (one = 1) allows at most
// one row.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS sync_dirty (kind INTEGER NOT NULL, local INTEGER NOT NULL,"
    " PRIMARY KEY (kind, local)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS sync_watch (one INTEGER PRIMARY KEY CHECK (one = 1), objects INTEGER NOT NULL)",
};

// One mark, made only where it is not there yet: no conflict, so no writer's own conflict clause (an INSERT OR
// ROLLBACK into notes, say) can turn a repeated mark into a failure of its statement.
QString Mark(int kind, const QString& key) {
  // The key expression is pasted into the SQL as it is, so Mark(1, "NEW.NoteID") gives "... SELECT
  // 1, NEW.NoteID WHERE NOT EXISTS (... kind = 1 AND local = NEW.NoteID);".
  return QStringLiteral(
             "INSERT INTO sync_dirty (kind, local) SELECT %1, %2 WHERE NOT EXISTS "
             "(SELECT 1 FROM sync_dirty WHERE kind = %1 AND local = %2);")
      .arg(kind)
      .arg(key);
}

struct TTrigger {
  QString name;
  QString sql;
};

// After each insert, update (both keys: an update may change the key) and delete of either table.
std::vector<TTrigger> Triggers() {
  // Kinds 0 and 1 here are the kinds that ChangeMarks returns: categories 0, entries 1.
  const struct {
    const char* table;
    const char* key;
    int kind;
  } tables[] = {{"kategorije", "ID", 0}, {"notes", "NoteID", 1}};
  std::vector<TTrigger> all;
  for (const auto& t : tables) {
    const QString table = QLatin1String(t.table);
    const QString before = Mark(t.kind, QStringLiteral("OLD.") + QLatin1String(t.key));
    const QString after = Mark(t.kind, QStringLiteral("NEW.") + QLatin1String(t.key));
    const auto make = [&](const char* event, const QString& body) {
      // For example, table notes and event "UPDATE" give the name sync_notes_update.
      const QString name = QStringLiteral("sync_%1_%2").arg(table, QString::fromLatin1(event).toLower());
      // KeepChangeMarks compares this exact text with sqlite_master's sql, so any change to its
      // wording makes every stored trigger differ and be recreated once.
      all.push_back({name, QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN %4 END")
                               .arg(name, QLatin1String(event), table, body)});
    };
    make("INSERT", after);
    make("UPDATE", before + QLatin1Char(' ') + after);
    make("DELETE", before);
  }
  return all;
}

}  // namespace

bool KeepChangeMarks(TSqlDatabase& db) {
  // The schema's tables and triggers by name, read once.
  std::map<QString, QString> schema;
  {
    TSqlStatement st =
        db.Prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'trigger')"));
    while (st.Step()) schema[st.Column(0).toString()] = st.Column(1).toString();
  }
  // The marks count as whole only if both side tables already existed; otherwise they are created
  // below and whole stays false.
  bool whole = schema.count(QStringLiteral("sync_dirty")) && schema.count(QStringLiteral("sync_watch"));
  // Both statements use IF NOT EXISTS, so running both when one table is already there does not
  // fail.
  if (!whole)
    for (const char* sql : kTables) db.Exec(QString::fromLatin1(sql));
  if (whole) {
    // An empty sync_watch means no round has cleared the marks since the tables were made, so the
    // marks are not whole.
    TSqlStatement watch = db.Prepare(QStringLiteral("SELECT 1 FROM sync_watch"));
    whole = watch.Step();
  }
  for (const TTrigger& trigger : Triggers()) {
    const auto there = schema.find(trigger.name);
    // A trigger is kept only when its stored SQL matches exactly; any difference counts as
    // altered.
    if (there != schema.end() && there->second == trigger.sql) continue;
    whole = false;
    // The old trigger is dropped first, because CREATE TRIGGER without IF NOT EXISTS fails on a
    // name that is already taken.
    if (there != schema.end()) db.Exec(QStringLiteral("DROP TRIGGER %1").arg(trigger.name));
    db.Exec(trigger.sql);
  }
  return whole;
}

void SuspendChangeMarks(TSqlDatabase& db) {
  // IF EXISTS lets this run twice, or with the triggers already gone, without failing.
  for (const TTrigger& trigger : Triggers()) db.Exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger.name));
}

bool AnyChangeMarks(TSqlDatabase& db) {
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT 1 FROM sync_dirty LIMIT 1"));
  return st.Step();
}

std::vector<std::pair<int, qint64>> ChangeMarks(TSqlDatabase& db) {
  std::vector<std::pair<int, qint64>> marks;
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT kind, local FROM sync_dirty ORDER BY kind, local"));
  while (st.Step()) marks.emplace_back(int(st.ColumnInt64(0)), st.ColumnInt64(1));
  return marks;
}

void ClearChangeMarks(TSqlDatabase& db, qint64 objects) {
  db.Exec(QStringLiteral("DELETE FROM sync_dirty"));
  // The fixed key 1 makes this replace the previous count instead of adding a row.
  TSqlStatement st = db.Prepare(QStringLiteral("INSERT OR REPLACE INTO sync_watch (one, objects) VALUES (1, ?)"));
  st.Bind(1, objects);
  st.Step();
}

std::optional<qint64> MarkedObjectCount(TSqlDatabase& db) {
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT objects FROM sync_watch"));
  // No row means no round has written a count yet.
  if (!st.Step()) return std::nullopt;
  return st.ColumnInt64(0);
}
