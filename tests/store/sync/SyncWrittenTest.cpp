// What a round says it wrote to the notebook's own tables: a window re-reads only the lists that show one of
// those rows, so a row written and not named would stay stale on the screen.
#include "SyncFixture.h"

#include <set>

namespace {

// The local keys of a device's rows, by title or name.
qint64 EntryKey(const TDevice& d, const QString& title) {
  return d.Count(QStringLiteral("SELECT NoteID FROM notes WHERE Title = '%1'").arg(title));
}
qint64 CategoryKey(const TDevice& d, const QString& name) {
  return d.Count(QStringLiteral("SELECT ID FROM kategorije WHERE Category = '%1'").arg(name));
}

}  // namespace

// Each case: A and B hold one synced notebook (Posao with E1, Kuća with E2, Prazna empty); A changes it, and B's
// round that applies the change names what it wrote, by B's own keys.
TEST_F(SyncFixture, ARoundNamesWhatItWroteToTheNotebook) {
  const struct {
    const char* name;
    QString change;
    bool categories;
    std::set<QString> entries;    // titles, as B holds them before the round (or after, for a new one)
    std::set<QString> entriesIn;  // category names
  } cases[] = {
      {"a body edited", QStringLiteral("UPDATE notes SET Body = 'x' WHERE Title = 'E1'"), false, {"E1"}, {"Posao"}},
      {"an entry moved",
       QStringLiteral("UPDATE notes SET Cat_id = 2 WHERE Title = 'E1'"),
       false,
       {"E1"},
       {"Posao", "Kuća"}},
      {"an entry deleted", QStringLiteral("DELETE FROM notes WHERE Title = 'E2'"), false, {"E2"}, {"Kuća"}},
      {"an entry added",
       QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E3', 'b', NULL, 2, 0)"),
       false,
       {"E3"},
       {"Kuća"}},
      {"a category renamed", QStringLiteral("UPDATE kategorije SET Category = 'Dom' WHERE ID = 2"), true, {}, {}},
      {"a category added", QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Nova')"), true, {}, {}},
      {"an empty category deleted", QStringLiteral("DELETE FROM kategorije WHERE Category = 'Prazna'"), true, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDevice& a = Device(QStringLiteral("A"));
    TDevice& b = Device(QStringLiteral("B"));
    a.Exec(QStringLiteral("INSERT INTO kategorije (ID, Category) VALUES (1, 'Posao'), (2, 'Kuća'), (3, 'Prazna')"));
    a.Exec(
        QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES "
                       "('E1', 'b1', NULL, 1, 0), ('E2', 'b2', NULL, 2, 0)"));
    Settle();
    EXPECT_FALSE(b.Round().written.Any()) << "a round that brings nothing writes nothing";
    std::map<QString, qint64> entriesBefore;
    for (const QString& title : {QStringLiteral("E1"), QStringLiteral("E2")}) entriesBefore[title] = EntryKey(b, title);
    std::map<QString, qint64> categoriesBefore;
    for (const QString& name : {QStringLiteral("Posao"), QStringLiteral("Kuća")})
      categoriesBefore[name] = CategoryKey(b, name);
    a.Exec(c.change);
    a.Round();
    CarryAll(a, b);
    const TSyncWritten written = b.Round().written;
    ASSERT_EQ(b.Export().toStdString(), a.Export().toStdString());
    EXPECT_EQ(written.categories, c.categories);
    QSet<qint64> entries;
    for (const QString& t : c.entries) {
      entries.insert(entriesBefore.count(t) ? entriesBefore[t] : EntryKey(b, t));
    }
    EXPECT_EQ(written.entries, entries);
    QSet<qint64> entriesIn;
    for (const QString& name : c.entriesIn) entriesIn.insert(categoriesBefore[name]);
    EXPECT_EQ(written.entriesIn, entriesIn);
    FDevices.clear();
  }
}
