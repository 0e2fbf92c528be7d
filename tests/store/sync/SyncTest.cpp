// Rounds of sync between notebooks whose folders the tests carry change files
// between: what every merge rule ends with, on every device alike.
#include "SyncFixture.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <sys/stat.h>

namespace {

// The schema of the notebook's own tables and their indexes, which sync must leave as they are (it adds triggers
// that mark changed rows).
QString OwnSchema(const TDevice& d) {
  TSqlDatabase db(d.notebook, d.key, TSqlDatabase::OpenMode::MustExist);
  TSqlStatement st = db.Prepare(QStringLiteral(
      "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE tbl_name IN ('kategorije', 'notes') "
      "AND type IN ('table', 'index') ORDER BY name)"));
  return st.Step() ? st.Column(0).toString() : QString();
}

// The entries of an export with their category, title, body, date and favourite flag, a line each, sorted.
std::string Lines(const QByteArray& json) {
  QStringList lines;
  for (const QJsonValue& c : QJsonDocument::fromJson(json).object().value(QStringLiteral("categories")).toArray())
    for (const QJsonValue& e : c.toObject().value(QStringLiteral("entries")).toArray())
      lines << QStringLiteral("%1 | %2 | %3 | %4 | %5")
                   .arg(c.toObject().value(QStringLiteral("name")).toString(),
                        e.toObject().value(QStringLiteral("title")).toString(),
                        e.toObject().value(QStringLiteral("body")).toString(),
                        e.toObject().value(QStringLiteral("entered")).toString(),
                        e.toObject().value(QStringLiteral("favorite")).toBool() ? QStringLiteral("*")
                                                                                : QStringLiteral("-"));
  lines.sort();
  return lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

TEST_F(SyncFixture, ANewDeviceGetsEveryEntryAndTheOwnTablesStayAsTheyWere) {
  TDevice& a = Device(QStringLiteral("A"));
  const QString schema = OwnSchema(a);
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća')"));
  a.Exec(
      QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES "
                     "('Šifra', 'tekst', '2024-05-01', 1, 1), ('Adresa', NULL, '2024-05-02 10:11:12', 2, 0), "
                     "('Prazno', '', NULL, 2, 0)"));
  const QByteArray before = a.Export();
  EXPECT_EQ(a.Round().publishedChanges, 5);
  EXPECT_EQ(a.Export().toStdString(), before.toStdString()) << "publishing leaves the notebook as it was";
  TDevice& b = Device(QStringLiteral("B"));
  CarryAll(a, b);
  const TSyncReport got = b.Round();
  ASSERT_EQ(got.applied.size(), 1);
  EXPECT_EQ(got.applied[0].name, QStringLiteral("A"));
  EXPECT_EQ(b.Export().toStdString(), before.toStdString());
  EXPECT_EQ(got.published, 0U) << "what it applied is not published again";
  EXPECT_FALSE(got.device.startsWith(QStringLiteral("00000000"))) << "a device id is 128 random bits";
  EXPECT_EQ(OwnSchema(a), schema);
  EXPECT_EQ(OwnSchema(b), schema);
  EXPECT_EQ(CheckNotebook(b.notebook).entries, 3);
  EXPECT_EQ(a.Round().published, 0U) << "a round with nothing new writes no file";
}

// Each case: both devices start from one synced notebook (category 'Posao' with the entry 'E', body 'b0';
// category 'Kuća' empty), A's edits then B's are made apart, then both settle.
TEST_F(SyncFixture, MergeRules) {
  struct Case {
    const char* name;
    std::function<void(TDevice& a, TDevice& b)> apart;
    QStringList expected;  // the lines of the settled export
  };
  const auto sql = [](const char* text) { return [text](TDevice& d) { d.Exec(QString::fromUtf8(text)); }; };
  const Case cases[] = {
      {"an edit on one side arrives",
       [&](TDevice& a, TDevice&) { sql("UPDATE notes SET Title = 'E2'")(a); },
       {QStringLiteral("Posao | E2 | b0 | 2024-05-01 | -")}},
      {"the later of two dates wins",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Entered = '2024-06-01'")(a);
         sql("UPDATE notes SET Entered = '2024-07-01 08:00:00'")(b);
       },
       {QStringLiteral("Posao | E | b0 | 2024-07-01T08:00:00 | -")}},
      {"a date with the time of day midnight arrives as it was written",
       [&](TDevice& a, TDevice&) { sql("UPDATE notes SET Entered = '2024-06-01 00:00:00'")(a); },
       {QStringLiteral("Posao | E | b0 | 2024-06-01 | -")}},
      {"the later of two category names wins",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE kategorije SET Category = 'A-ime' WHERE Category = 'Posao'")(a);
         sql("UPDATE kategorije SET Category = 'B-ime' WHERE Category = 'Posao'")(b);
       },
       {QStringLiteral("B-ime | E | b0 | 2024-05-01 | -")}},
      {"fields changed on two sides merge",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Cat_id = (SELECT ID FROM kategorije WHERE Category = 'Kuća')")(a);
         sql("UPDATE notes SET Favorite = 1")(b);
       },
       {QStringLiteral("Kuća | E | b0 | 2024-05-01 | *")}},
      {"title on one side, body on the other merge without a conflict",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Title = 'E-a'")(a);
         sql("UPDATE notes SET Body = 'b-b'")(b);
       },
       {QStringLiteral("Posao | E-a | b-b | 2024-05-01 | -")}},
      {"a delete arrives", [&](TDevice& a, TDevice&) { sql("DELETE FROM notes")(a); }, {}},
      {"an edit made without having seen the delete brings the entry back",
       [&](TDevice& a, TDevice& b) {
         sql("DELETE FROM notes")(a);
         sql("UPDATE notes SET Favorite = 1")(b);
       },
       {QStringLiteral("Posao | E | b0 | 2024-05-01 | *")}},
      {"a delete and a delete",
       [&](TDevice& a, TDevice& b) {
         sql("DELETE FROM notes")(a);
         sql("DELETE FROM notes")(b);
       },
       {}},
      {"an entry added to a category deleted on the other side brings the category back",
       [&](TDevice& a, TDevice& b) {
         sql("DELETE FROM kategorije WHERE Category = 'Posao'")(a);
         sql("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
             "SELECT 'Novi', 'n', '2025-01-01', ID, 0 FROM kategorije WHERE Category = 'Posao'")(b);
       },
       {QStringLiteral("Posao | Novi | n | 2025-01-01 | -")}},
      {"concurrent bodies keep both texts",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Body = 'b-a'")(a);
         sql("UPDATE notes SET Body = 'b-b'")(b);
       },
       {QStringLiteral("Posao | E (conflict: A, 2026-01-01 00:00 UTC) | b-a | 2026-01-01T00:00:02 | -"),
        QStringLiteral("Posao | E | b-b | 2024-05-01 | -")}},
      {"concurrent titles keep both texts",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Title = 'T-a'")(a);
         sql("UPDATE notes SET Title = 'T-b'")(b);
       },
       {QStringLiteral("Posao | T-a (conflict: A, 2026-01-01 00:00 UTC) |  | 2026-01-01T00:00:02 | -"),
        QStringLiteral("Posao | T-b | b0 | 2024-05-01 | -")}},
      {"concurrent title and body of one edit make one kept entry",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Title = 'T-a', Body = 'b-a'")(a);
         sql("UPDATE notes SET Title = 'T-b', Body = 'b-b'")(b);
       },
       {QStringLiteral("Posao | T-a (conflict: A, 2026-01-01 00:00 UTC) | b-a | 2026-01-01T00:00:02 | -"),
        QStringLiteral("Posao | T-b | b-b | 2024-05-01 | -")}},
      {"the same text written on both sides is no conflict",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Body = 'isto'")(a);
         sql("UPDATE notes SET Body = 'isto'")(b);
       },
       {QStringLiteral("Posao | E | isto | 2024-05-01 | -")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FDevices.clear();
    TDevice& a = Device(QStringLiteral("A"));
    TDevice& b = Device(QStringLiteral("B"));
    a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća')"));
    a.Exec(
        QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b0', "
                       "'2024-05-01', 1, 0)"));
    a.Round();
    CarryAll(a, b);
    b.Round();
    ASSERT_EQ(b.Export().toStdString(), a.Export().toStdString());
    // B's clock runs a little ahead of A's: its edits are the later ones.
    b.clock = a.clock + 500;
    c.apart(a, b);
    Settle();
    QStringList expected = c.expected;
    expected.sort();
    EXPECT_EQ(Lines(a.Export()), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString()) << "both sides end alike";
  }
}

namespace {

// The export after applying `files` of `from` one at a time, a round after each, in that order, to a new device.
QByteArray Replayed(SyncFixture& fixture, const std::function<TDevice&(const QString&)>& device, TDevice& from,
                    const QStringList& files, TSyncReport* lastReport = nullptr) {
  TDevice& z = device(QStringLiteral("Z"));
  for (const QString& f : files) {
    const QString target = QDir(z.folder).filePath(f);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(QDir(from.folder).filePath(f), target);
    z.Round();
  }
  if (lastReport) *lastReport = z.last;
  (void)fixture;
  return z.Export();
}

}  // namespace

// Two devices edit apart, one of them in three rounds: a body edited twice on A and once on B, an entry made a
// favourite on A and deleted on B, an entry added on B. Their four change files applied to a new device in every
// order, and applied again, give one notebook, the one A and B agree on once they have seen each other's.
TEST_F(SyncFixture, EveryOrderOfTheFilesGivesOneNotebook) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(
      QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES "
                     "('E', 'b0', '2024-05-01', 1, 0), ('F', 'f', '2024-05-02', 1, 0)"));
  a.Round();
  CarryAll(a, b);
  b.Round();
  a.Exec(QStringLiteral("UPDATE notes SET Body = 'a1' WHERE Title = 'E'"));
  a.Round();
  a.Exec(QStringLiteral("UPDATE notes SET Body = 'a2' WHERE Title = 'E'"));
  a.Exec(QStringLiteral("UPDATE notes SET Favorite = 1 WHERE Title = 'F'"));
  a.Round();
  b.clock = a.clock + 1000;
  b.Exec(QStringLiteral("UPDATE notes SET Body = 'b1' WHERE Title = 'E'"));
  b.Exec(QStringLiteral("DELETE FROM notes WHERE Title = 'F'"));
  b.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('G', 'g', NULL, 1, 0)"));
  b.Round();
  CarryAll(b, a);
  const QStringList files = Files(a);
  ASSERT_EQ(files.size(), 4) << files.join(QLatin1Char(' ')).toStdString();
  Settle();
  ASSERT_EQ(a.Export().toStdString(), b.Export().toStdString());
  const std::string settled = a.Export().toStdString();
  EXPECT_EQ(Lines(a.Export()),
            "Posao | E (conflict: A, 2026-01-01 00:00 UTC) | a2 | 2026-01-01T00:00:03 | -\n"
            "Posao | E | b1 | 2024-05-01 | -\n"
            "Posao | F | f | 2024-05-02 | *\n"
            "Posao | G | g |  | -");
  QStringList order = files;
  std::sort(order.begin(), order.end());
  int orders = 0;
  const auto device = [this](const QString& name) -> TDevice& { return Device(name); };
  do {
    SCOPED_TRACE(order.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(Replayed(*this, device, a, order).toStdString(), settled);
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 24);
  // Applied again from the start, the files change nothing.
  TDevice& z = *FDevices.at(QStringLiteral("Z"));
  z.Exec(QStringLiteral("DELETE FROM sync_applied"));
  z.Exec(QStringLiteral("DELETE FROM sync_applied_upto"));
  z.Round();
  EXPECT_EQ(z.last.applied.size(), 4);
  EXPECT_EQ(z.Export().toStdString(), settled);
}

// A notebook restored from a backup is a copy of one that may have written on: it takes a new device id, and the
// files its old id wrote after the backup bring back what it lacks.
TEST_F(SyncFixture, ARestoredBackupTakesANewDeviceAndGetsBackWhatItLacks) {
  TDevice& a = Device(QStringLiteral("A"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
  const QString device = a.Round().device;
  const QString backup = FDir.filePath(QStringLiteral("backup.mdb"));
  BackupNotebook(a.notebook, backup, a.key);
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('F', 'f', NULL, 1, 1)"));
  a.Exec(QStringLiteral("UPDATE notes SET Title = 'E2' WHERE Title = 'E'"));
  a.Round();
  const std::string before = a.Export().toStdString();
  ASSERT_TRUE(QFile::remove(a.notebook));
  ASSERT_TRUE(QFile::rename(backup, a.notebook));
  a.key = TNotebookKey();
  EXPECT_EQ(a.Count(QStringLiteral("SELECT count(*) FROM notes")), 1);
  const TSyncReport restored = a.Round();
  EXPECT_NE(restored.device, device);
  EXPECT_FALSE(restored.newDevice.isEmpty());
  EXPECT_EQ(restored.applied.size(), 2) << "both files of the old id, the one before the backup changing nothing";
  EXPECT_EQ(a.Export().toStdString(), before);
  EXPECT_EQ(a.Round().device, restored.device) << "and keeps the new id from then on";
}

// Files under this notebook's id that it did not write (another notebook writes as this one, the copy's file not
// told apart) make it take a new id rather than write beside them.
TEST_F(SyncFixture, ChangeFilesUnderItsIdThatItDidNotWriteMakeANewDevice) {
  TDevice& a = Device(QStringLiteral("A"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  const TSyncReport first = a.Round();
  ASSERT_TRUE(QFile::copy(QDir(a.folder).filePath(first.device + QStringLiteral("/1.chg")),
                          QDir(a.folder).filePath(first.device + QStringLiteral("/2.chg"))));
  a.Exec(QStringLiteral("UPDATE kategorije SET Category = 'Kuća'"));
  const TSyncReport next = a.Round();
  EXPECT_NE(next.device, first.device);
  EXPECT_EQ(next.published, 1U);
  EXPECT_EQ(a.Text(QStringLiteral("SELECT Category FROM kategorije")), QStringLiteral("Kuća"));
}

// Hybrid clocks: a machine ten years ahead wins over edits made without having seen its own, but an edit made after
// seeing it wins, though the wall clock of its machine is ten years behind; and the round says so.
TEST_F(SyncFixture, AClockTenYearsAheadDoesNotHoldOffLaterEdits) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"));
  a.clock = kTestNow + qint64(3653) * 24 * 3600 * 1000;
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
  a.Round();
  CarryAll(a, b);
  const TSyncReport seen = b.Round();
  ASSERT_EQ(seen.notes.size(), 1);
  EXPECT_TRUE(seen.notes[0].contains(QStringLiteral("The clock of A is 3653 days ahead")))
      << seen.notes[0].toStdString();
  const char* edits[][2] = {{"B", "first on B"}, {"A", "then on A"}, {"B", "last on B"}, {"B", "Favorite"}};
  for (const auto& [who, title] : edits) {
    TDevice& d = *FDevices.at(QString::fromLatin1(who));
    TDevice& other =
        *FDevices.at(QString::fromLatin1(who) == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A"));
    if (QLatin1String(title) == QLatin1String("Favorite"))
      d.Exec(QStringLiteral("UPDATE notes SET Favorite = 1"));
    else
      d.Exec(QStringLiteral("UPDATE notes SET Title = '%1'").arg(QLatin1String(title)));
    d.Round();
    CarryAll(d, other);
    other.Round();
  }
  EXPECT_EQ(a.Text(QStringLiteral("SELECT Title || Favorite FROM notes")), QStringLiteral("last on B1"));
  EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString());
  EXPECT_EQ(a.Count(QStringLiteral("SELECT count(*) FROM notes")), 1) << "no edit was taken for a concurrent one";
}

// An entry whose category comes in a file not yet applied waits for it, in the side tables, and comes with it.
TEST_F(SyncFixture, AnEntryWaitsForItsCategory) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  const QString aFile = a.Round().device + QStringLiteral("/1.chg");
  CarryAll(a, b);
  b.Round();
  b.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
  const QString bFile = b.Round().device + QStringLiteral("/1.chg");
  TDevice& z = Device(QStringLiteral("Z"));
  Carry(b, bFile, z);
  EXPECT_EQ(z.Round().waiting, 1);
  EXPECT_EQ(z.Count(QStringLiteral("SELECT count(*) FROM notes")), 0);
  EXPECT_EQ(z.Round().waiting, 1) << "and goes on waiting";
  Carry(a, aFile, z);
  EXPECT_EQ(z.Round().waiting, 0);
  EXPECT_EQ(z.Export().toStdString(), b.Export().toStdString());
}

// A change file that cannot be taken whole is skipped, named, and none of it applied; the others are applied.
TEST_F(SyncFixture, BadChangeFilesAreSkippedWholeAndNamed) {
  TDevice& a = Device(QStringLiteral("A"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
  a.Round();
  TDevice& z = Device(QStringLiteral("Z"));
  CarryAll(a, z);
  const QString other = QStringLiteral("0123456789abcdef0123456789abcdef");
  TChangeSet changes;
  changes.device = other;
  changes.name = QStringLiteral("X");
  TObjectChange category;
  category.id = QStringLiteral("11111111111111111111111111111111");
  category.kind = TSyncKind::Category;
  category.fields[kName] = {QStringLiteral("Iz lošeg"), ClockText(kTestNow, 0, other), {}, {}};
  TObjectChange entry;
  entry.id = QStringLiteral("22222222222222222222222222222222");
  entry.fields[kTitle] = {QString(300, QLatin1Char('x')), ClockText(kTestNow, 0, other), {}, {}};
  entry.fields[kCategory] = {category.id, ClockText(kTestNow, 0, other), {}, {}};
  const auto encoded = [&](quint64 sequence, std::vector<TObjectChange> objects) {
    TChangeSet c = changes;
    c.sequence = sequence;
    c.objects = std::move(objects);
    return EncodeChangeSet(c);
  };
  QByteArray flipped = encoded(3, {category});
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
  QByteArray newer = encoded(5, {category});
  newer[3] = '9';
  const std::pair<QByteArray, const char*> bad[] = {
      {encoded(1, {category, entry}), "longer than 255"},
      {encoded(2, {category}).left(40), "damaged"},
      {flipped, "damaged"},
      {encoded(99, {category}), "another file"},
      {newer, "later version"},
  };
  TSyncFolder folder = z.Folder();
  quint64 sequence = 0;
  for (const auto& [bytes, why] : bad) folder.Publish(other, ++sequence, bytes);
  const TSyncReport report = z.Round();
  ASSERT_EQ(report.skipped.size(), 5) << report.skipped.join(QLatin1Char('\n')).toStdString();
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(report.skipped[i].contains(QStringLiteral("%1/%2.chg").arg(other).arg(i + 1)))
        << report.skipped[i].toStdString();
    EXPECT_TRUE(report.skipped[i].contains(QLatin1String(bad[i].second))) << report.skipped[i].toStdString();
  }
  EXPECT_EQ(report.applied.size(), 1);
  EXPECT_EQ(z.Export().toStdString(), a.Export().toStdString()) << "nothing of the bad files";
  EXPECT_EQ(z.Round().skipped.size(), 5) << "read again at each round, in case the sync engine was still writing";
}

// A kept text's marker is in the language of the round that found the conflict; two machines with different
// languages each find it, publish their copy, and settle on one of the two (the greater text, here the Serbian).
TEST_F(SyncFixture, TwoLanguagesSettleOnOneMarker) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"));
  a.language = TSyncLanguage::Serbian;
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
  a.Round();
  CarryAll(a, b);
  b.Round();
  b.clock = a.clock + 500;
  a.Exec(QStringLiteral("UPDATE notes SET Body = 'b-a'"));
  b.Exec(QStringLiteral("UPDATE notes SET Body = 'b-b'"));
  Settle();
  EXPECT_EQ(Lines(a.Export()),
            "Posao | E (sukob: A, 01.01.2026. 00:00 UTC) | b-a | 2026-01-01T00:00:02 | -\n"
            "Posao | E | b-b |  | -");
  EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString());
}

// A notebook copied to another machine, both copies going on apart: the copy writes as a device of its own, so the
// two never write the same change file, and each gets the other's edits.
TEST_F(SyncFixture, ACopiedNotebookWritesAsADeviceOfItsOwn) {
  TDevice& a = Device(QStringLiteral("A"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
  const QString device = a.Round().device;
  TDevice& c = Device(QStringLiteral("C"));
  ASSERT_TRUE(QFile::remove(c.notebook));
  ASSERT_TRUE(QFile::copy(a.notebook, c.notebook));
  CarryAll(a, c);
  c.clock = a.clock;
  a.Exec(QStringLiteral("UPDATE notes SET Favorite = 1"));
  c.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('F', 'f', NULL, 1, 0)"));
  EXPECT_EQ(a.Round().device, device);
  EXPECT_NE(c.Round().device, device);
  Settle();
  EXPECT_EQ(Lines(a.Export()), "Posao | E | b |  | *\nPosao | F | f |  | -");
  EXPECT_EQ(a.Export().toStdString(), c.Export().toStdString());
}

// A notebook moved to another folder, or joined to one after leaving its own, brings there all it has: what it
// wrote and what it applied from others alike, the first time and only then.
TEST_F(SyncFixture, ANotebookInAnotherFolderBringsEverythingThere) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& c = Device(QStringLiteral("C"), &a);
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
  a.Round();
  c.Round();
  c.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('F', 'f', NULL, 1, 1)"));
  c.Round();
  a.Round();
  ASSERT_EQ(Lines(a.Export()), "Posao | E | b |  | -\nPosao | F | f |  | *");

  for (const bool sameKeyFile : {false, true}) {
    SCOPED_TRACE(sameKeyFile ? "a folder that has the key file of the first" : "a folder of a key of its own");
    const QString other = FDir.filePath(QStringLiteral("other-%1").arg(sameKeyFile));
    ASSERT_TRUE(QDir().mkpath(other));
    if (sameKeyFile) {
      ASSERT_TRUE(QFile::copy(QDir(a.folder).filePath(TSyncFolder::KeyFileName()),
                              QDir(other).filePath(TSyncFolder::KeyFileName())));
    }
    a.folder = other;
    if (!sameKeyFile) a.folderKey.reset();
    const TSyncReport moved = a.Round();
    EXPECT_TRUE(moved.snapshot);
    EXPECT_NE(moved.published, 0U);
    TDevice& b = Device(QStringLiteral("B"), &a);
    b.Round();
    EXPECT_EQ(b.Export().toStdString(), a.Export().toStdString());
    EXPECT_EQ(a.Round().published, 0U) << "the snapshot goes once";
  }
}

namespace {

qint64 FilesUnder(const QString& folder) {
  qint64 n = 0;
  for (const QString& device : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    n += QDir(QDir(folder).filePath(device)).entryList({QStringLiteral("*.chg")}, QDir::Files).size();
  return n;
}

}  // namespace

// Two devices on one folder edit on and on: each writes a snapshot once its files since the last hold as many
// changes as it was told, and removes its files before that once the other has applied them; the folder stays
// small, both agree, and a device joining late gets every entry from what is left.
TEST_F(SyncFixture, SnapshotsKeepTheFolderSmall) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"), &a);
  a.snapshotAfter = b.snapshotAfter = 6;
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(
      QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0), "
                     "('F', 'f', NULL, 1, 0)"));
  int snapshots = 0;
  int removed = 0;
  for (int i = 0; i < 40; ++i) {
    a.Exec(QStringLiteral("UPDATE notes SET Body = 'a %1' WHERE Title = 'E'").arg(i));
    a.Round();
    snapshots += a.last.snapshot;
    removed += a.last.removed;
    b.Round();
    b.Exec(QStringLiteral("UPDATE notes SET Body = 'b %1' WHERE Title = 'F'").arg(i));
    b.Round();
    snapshots += b.last.snapshot;
    removed += b.last.removed;
    a.Round();
    EXPECT_LE(FilesUnder(a.folder), 16) << "after " << i << " edits on each";
  }
  EXPECT_GE(snapshots, 10);
  EXPECT_GE(removed, 60);
  EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString());
  EXPECT_EQ(Lines(a.Export()), "Posao | E | a 39 |  | -\nPosao | F | b 39 |  | -");
  TDevice& z = Device(QStringLiteral("Z"), &a);
  z.Round();
  EXPECT_EQ(z.Export().toStdString(), a.Export().toStdString());
}

// A kept text changed on two machines at once is kept in turn, in the category of the entry it all began with.
TEST_F(SyncFixture, AConflictOfAKeptTextIsKeptToo) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
  KeepAConflictOfAKeptText(a, b);
  EXPECT_EQ(a.last.waiting, 0);
  EXPECT_EQ(Lines(a.Export()),
            "Posao | E (conflict: A, 2026-01-01 00:00 UTC) (conflict: A, 2026-01-01 00:00 UTC) | kept-a | "
            "2026-01-01T00:00:07 | -\n"
            "Posao | E (conflict: A, 2026-01-01 00:00 UTC) | kept-b | 2026-01-01T00:00:04 | -\n"
            "Posao | E | b-b |  | -");
  EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString());
}

// A round that finds nothing to publish or apply leaves the notebook untouched, so that a window watching it for
// another program's saves does not read it again after every round.
TEST_F(SyncFixture, ARoundWithNothingNewWritesNothing) {
  TDevice& a = Device(QStringLiteral("A"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Round();
  TSqlDatabase window(a.notebook, a.key, TSqlDatabase::OpenMode::MustExist);
  const qint64 before = window.DataVersion();
  a.clock += 60000;
  EXPECT_EQ(a.Round().published, 0U);
  EXPECT_EQ(window.DataVersion(), before);
  a.Exec(QStringLiteral("UPDATE kategorije SET Category = 'Kuća'"));
  const qint64 edited = window.DataVersion();
  EXPECT_EQ(a.Round().published, 2U);
  EXPECT_NE(window.DataVersion(), edited);
}

// Nor anything to the folder: a sync engine would carry any write to every machine, and their watchers would start
// rounds there, which would write again.
TEST_F(SyncFixture, ARoundWithNothingNewWritesNothingToTheFolder) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"), &a);
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Round();
  b.Round();
  a.Round();
  const auto state = [&] {
    QStringList files;
    QDirIterator it(a.folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      // A file written again is a new file under the name (a record is replaced whole): another inode.
      const QString path = it.next();
      struct stat st {};
      ::stat(QFile::encodeName(path).constData(), &st);
      files << QStringLiteral("%1 %2").arg(path).arg(st.st_ino);
    }
    files.sort();
    return files.join(QLatin1Char('\n')).toStdString();
  };
  const std::string before = state();
  a.Round();
  b.Round();
  EXPECT_EQ(state(), before);
}

// The disk fills while a round writes its change file, at each of the steps it takes on the disk: the round fails,
// no change file is left half made, the notebook keeps what the round applied and the change set it made (the round
// commits before it publishes), and the next round publishes it.
TEST_F(SyncFixture, ADiskThatFillsDuringARoundLeavesNothingHalfMade) {
  for (const TFileStep failing : {TFileStep::Make, TFileStep::Write, TFileStep::Sync, TFileStep::Name}) {
    SCOPED_TRACE(int(failing));
    TDevice& a = Device(QStringLiteral("A"));
    a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
    a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
    TDevice& b = Device(QStringLiteral("B"));
    Settle();
    // Apart, each changes something: B's next round applies A's change and publishes its own.
    a.Exec(QStringLiteral("UPDATE notes SET Body = 'from A'"));
    a.Round();
    CarryAll(a, b);
    b.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('F', 'c', NULL, 1, 1)"));
    const QStringList filesBefore = Files(b);

    SetFileStepHook([failing](TFileStep step) { return step == failing ? ENOSPC : 0; });
    EXPECT_ANY_THROW(b.Round());
    SetFileStepHook({});
    EXPECT_EQ(b.Text(QStringLiteral("SELECT Body FROM notes WHERE Title = 'E'")), QStringLiteral("from A"))
        << "what the round applied is kept";
    EXPECT_EQ(Files(b), filesBefore) << "no change file of the failed round";
    for (QDirIterator it(b.folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
      const QString name = it.next();
      EXPECT_FALSE(name.endsWith(QStringLiteral(".tmp"))) << name.toStdString() << " left behind";
    }

    const TSyncReport next = b.Round();
    EXPECT_EQ(next.applied.size(), 0);
    EXPECT_GT(next.published, 0U);
    EXPECT_TRUE(next.newDevice.isEmpty()) << next.newDevice.toStdString();
    CarryAll(b, a);
    a.Round();
    EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString());
    EXPECT_EQ(b.Text(QStringLiteral("SELECT Body FROM notes WHERE Title = 'E'")), QStringLiteral("from A"));
    EXPECT_EQ(a.Count(QStringLiteral("SELECT count(*) FROM notes WHERE Title = 'F' AND Favorite = 1")), 1);
  }
}
