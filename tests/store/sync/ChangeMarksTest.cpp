// A round compares only the rows the notebook marked as changed: what any writer changes is found through its
// marks (or, where the marks cannot be trusted, by comparing everything), the round's own writes are not taken for
// edits, and a round after one edit reads a few rows, not the notebook.
#include "SyncFixture.h"

#include <sqlite3.h>

namespace {

std::string Lines(const TDevice& d) {
  return d
      .Text(
          QStringLiteral("SELECT group_concat(line, char(10)) FROM (SELECT k.Category || ' | ' || n.Title || ' | ' || "
                         "ifnull(n.Body, '') || ' | ' || n.Favorite AS line FROM notes n JOIN kategorije k ON k.ID = "
                         "n.Cat_id ORDER BY line)"))
      .toStdString();
}

// What a round's statements did: the steps of the engine's machine, and the statements that read or wrote the
// notebook's own tables.
struct TReads {
  qint64 steps = 0;
  QStringList own;
};

int Profiled(unsigned /*type*/, void* context, void* statement, void* /*nanoseconds*/) {
  auto* reads = static_cast<TReads*>(context);
  auto* st = static_cast<sqlite3_stmt*>(statement);
  reads->steps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
  const QString sql = QString::fromUtf8(sqlite3_sql(st));
  if (sql.contains(QLatin1String(" notes")) || sql.contains(QLatin1String(" kategorije"))) reads->own << sql;
  return 0;
}

void Watch(TDevice& d, TReads& reads) {
  d.opened = [&reads](TSqlDatabase& db) { sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_PROFILE, Profiled, &reads); };
}

}  // namespace

// Each case: A and B start from one synced notebook (category 'Posao' with the entry 'E', 'Kuća' with 'F'), then a
// plain connection changes A's notebook as the sqlcipher shell would, without the program. A's next round
// publishes it, B applies it and ends like A; neither publishes what its round wrote; and a round that compares
// everything afterwards finds nothing the marked rounds missed.
TEST_F(SyncFixture, WhatAnyWriterChangesIsPublished) {
  struct Case {
    const char* name;
    const char* sql;
  };
  const Case cases[] = {
      {"a title", "UPDATE notes SET Title = 'E2' WHERE Title = 'E'"},
      {"an entry's key", "UPDATE notes SET NoteID = 100 WHERE Title = 'E'"},
      {"a category deleted with its entries", "DELETE FROM kategorije WHERE Category = 'Kuća'"},
      {"an entry moved into a new category",
       "INSERT INTO kategorije (Category) VALUES ('Novo'); UPDATE notes SET Cat_id = last_insert_rowid() WHERE "
       "Title = 'F'"},
      {"a new entry and an entry deleted",
       "INSERT INTO notes (Title, Body, Cat_id) VALUES ('G', 'g', 1); DELETE FROM notes WHERE Title = 'E'"},
      {"a change while the triggers were dropped",
       "DROP TRIGGER sync_notes_update; UPDATE notes SET Body = 'b1' WHERE Title = 'E'"},
      {"a change under an altered trigger",
       "DROP TRIGGER sync_notes_update; CREATE TRIGGER sync_notes_update AFTER UPDATE ON notes BEGIN SELECT 1; "
       "END; UPDATE notes SET Favorite = 1 WHERE Title = 'F'"},
      {"a change whose marks were lost with the record that they are whole",
       "UPDATE notes SET Title = 'E3' WHERE Title = 'E'; DELETE FROM sync_dirty; DELETE FROM sync_watch"},
      {"a table rebuilt by a tool", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDevice& a = Device(QStringLiteral("A"));
    TDevice& b = Device(QStringLiteral("B"));
    a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća')"));
    a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Cat_id) VALUES ('E', 'b0', 1), ('F', 'f0', 2)"));
    a.Round();
    CarryAll(a, b);
    b.Round();
    ASSERT_EQ(Lines(b), Lines(a));
    if (c.sql) {
      a.Exec(QString::fromUtf8(c.sql));
    } else {
      // Renamed away with its triggers and indexes, made again, filled, and the old one dropped with them.
      const QString table = a.Text(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'notes'"));
      const QString indexes = a.Text(QStringLiteral(
          "SELECT group_concat(sql, '; ') FROM sqlite_master WHERE type = 'index' AND tbl_name = 'notes'"));
      a.Exec(QStringLiteral("PRAGMA foreign_keys = OFF; ALTER TABLE notes RENAME TO old_notes; %1; INSERT INTO notes "
                            "SELECT * FROM old_notes; DROP TABLE old_notes; %2; UPDATE notes SET Title = 'F2' WHERE "
                            "Title = 'F'")
                 .arg(table, indexes));
    }
    const std::string changed = Lines(a);
    EXPECT_GT(a.Round().publishedChanges, 0);
    CarryAll(a, b);
    EXPECT_EQ(b.Round().applied.size(), 1);
    EXPECT_EQ(Lines(b), changed);
    EXPECT_EQ(b.Round().published, 0U) << "what B's round wrote is not B's edit";
    EXPECT_EQ(a.Round().published, 0U);
    for (TDevice* d : {&a, &b}) {
      d->Exec(QStringLiteral("DROP TRIGGER sync_kategorije_insert"));
      EXPECT_EQ(d->Round().published, 0U) << d->name.toStdString() << ": comparing everything finds nothing more";
      EXPECT_EQ(Lines(*d), changed);
    }
    FDevices.clear();
  }
}

// A round after one edit of a notebook of 20,000 entries reads that entry's rows, not the notebook: its statements
// take fewer steps of the engine than a quarter of the entries (reading each entry once would take several
// each), on the machine that publishes the edit and on the one that
// applies it. A round with nothing new reads neither of the notebook's tables.
TEST_F(SyncFixture, ARoundReadsWhatChangedNotTheNotebook) {
  constexpr int kEntries = 20000;
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća')"));
  a.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) SELECT 'Naslov ' || i, "
                        "'Tekst ' || i || ' koji se ne mijenja', '2024-05-01', 1 + i % 2, 0 FROM n")
             .arg(kEntries));
  a.Round();
  CarryAll(a, b);
  b.Round();
  ASSERT_EQ(b.Count(QStringLiteral("SELECT count(*) FROM notes")), kEntries);

  TReads idle;
  Watch(a, idle);
  EXPECT_EQ(a.Round().published, 0U);
  EXPECT_EQ(idle.own.join(QLatin1Char('\n')).toStdString(), "") << "a round with nothing new";
  EXPECT_LT(idle.steps, kEntries / 4);

  a.Exec(QStringLiteral("UPDATE notes SET Title = 'Izmijenjen' WHERE NoteID = 777"));
  TReads publishing;
  Watch(a, publishing);
  EXPECT_EQ(a.Round().publishedChanges, 1);
  EXPECT_LT(publishing.steps, kEntries / 4);
  CarryAll(a, b);
  TReads applying;
  Watch(b, applying);
  EXPECT_EQ(b.Round().applied.size(), 1);
  EXPECT_LT(applying.steps, kEntries / 4);
  EXPECT_EQ(b.Text(QStringLiteral("SELECT Title FROM notes WHERE Body = 'Tekst 777 koji se ne mijenja'")),
            QStringLiteral("Izmijenjen"));
  for (const TReads* reads : {&publishing, &applying})
    for (const QString& sql : reads->own)
      EXPECT_TRUE(sql.contains(QLatin1String("ID = ?")) || sql.startsWith(QLatin1String("INSERT")))
          << "a statement over a whole table: " << sql.toStdString();
}

// The texts kept of an entry (and a text kept of one of those) are in its category: when the entry moves to
// another, on one machine, they move with it on both, though the round that moves it reads only what changed.
TEST_F(SyncFixture, KeptTextsFollowTheirEntryIntoAnotherCategory) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća')"));
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Cat_id) VALUES ('E', 'b', 1)"));
  KeepAConflictOfAKeptText(a, b);
  ASSERT_EQ(a.Count(QStringLiteral("SELECT count(*) FROM notes WHERE Cat_id = 1")), 3);
  a.Exec(QStringLiteral("UPDATE notes SET Cat_id = 2 WHERE Title = 'E'"));
  Settle();
  for (const TDevice* d : {&a, &b}) {
    EXPECT_EQ(d->Count(QStringLiteral("SELECT count(*) FROM notes WHERE Cat_id = 2")), 3) << d->name.toStdString();
    EXPECT_EQ(d->Count(QStringLiteral("SELECT count(*) FROM kategorije")), 2);
  }
  EXPECT_EQ(Lines(a), Lines(b));
}
