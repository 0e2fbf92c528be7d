// A sync folder on a FAT stick mounted through FUSE: no hard links (the folder
// layer takes its way without them), names compared without case, the FAT's
// limits on names. Two notebooks sync through it end to end.
#include "FatStick.h"
#include "SyncFixture.h"

#include <QDirIterator>

#include <sys/stat.h>

namespace {

// Every file under `root`, hidden ones too, relative to it.
QStringList Everything(const QString& root) {
  QStringList files;
  for (QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
    files << QDir(root).relativeFilePath(it.next());
  files.sort();
  return files;
}

}  // namespace

// Publish, apply, a conflict kept on both sides, and compaction removing files, with the folder on the stick and the
// notebooks beside it; then every file there is whole, named as written, and no temporary file is left.
TEST_F(SyncFixture, TwoNotebooksSyncThroughAFolderOnAFatStick) {
  FatStick stick;
  if (!stick.Mounted()) GTEST_SKIP() << "no FAT file system through FUSE on this machine";
  const QString folder = stick.Path("Notarium");
  ASSERT_TRUE(QDir().mkpath(folder));
  std::map<QString, TDevice> devices;
  for (const char* name : {"A", "B"}) {
    TDevice& d = devices[QString::fromLatin1(name)];
    d.name = QString::fromLatin1(name);
    d.notebook = FDir.filePath(d.name + QStringLiteral(".mdb"));
    d.folder = folder;
    d.snapshotAfter = 4;
    CreateNotebook(d.notebook);
  }
  TDevice& a = devices[QStringLiteral("A")];
  TDevice& b = devices[QStringLiteral("B")];

  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(
      QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'e', NULL, 1, 0), "
                     "('F', 'f', NULL, 1, 0)"));
  EXPECT_EQ(a.Round().published, 1U);
  const TSyncReport joined = b.Round();
  ASSERT_EQ(joined.applied.size(), 1);
  EXPECT_EQ(b.Count(QStringLiteral("SELECT count(*) FROM notes")), 2);

  // Both change E's body without having seen the other's change: both texts are kept, on both sides.
  b.clock = a.clock + 500;
  a.Exec(QStringLiteral("UPDATE notes SET Body = 'from A' WHERE Title = 'E'"));
  b.Exec(QStringLiteral("UPDATE notes SET Body = 'from B' WHERE Title = 'E'"));
  a.Round();
  b.Round();
  a.Round();
  EXPECT_EQ(a.Count(QStringLiteral("SELECT count(*) FROM notes WHERE Title LIKE 'E (conflict: %'")), 1);
  EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString());

  // Edits on until each has written snapshots and removed the files before them.
  int removed = 0;
  for (int i = 0; i < 12; ++i) {
    a.Exec(QStringLiteral("UPDATE notes SET Body = 'a %1' WHERE Title = 'F'").arg(i));
    removed += a.Round().removed;
    b.Round();
    b.Exec(QStringLiteral("UPDATE notes SET Favorite = %1 WHERE Title = 'F'").arg(i % 2));
    removed += b.Round().removed;
    a.Round();
  }
  EXPECT_GT(removed, 0);
  EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString());
  EXPECT_EQ(a.Text(QStringLiteral("SELECT Body || Favorite FROM notes WHERE Title = 'F'")), QStringLiteral("a 111"));

  // The files: each device's under its id as written, every change file whole, nothing else but records and the key.
  TSyncFolder f = a.Folder();
  const QStringList ids{a.last.device, b.last.device};
  QStringList sorted = ids;
  sorted.sort();
  EXPECT_EQ(f.Devices(), sorted);
  QStringList expected{TSyncFolder::KeyFileName()};
  for (const QString& id : ids)
    for (const char* record : {"name", "progress"})
      expected << QStringLiteral("%1/%2.rec").arg(id, QLatin1String(record));
  for (const TChangeFileName& file : f.ChangeFiles()) {
    SCOPED_TRACE(file.path.toStdString());
    EXPECT_EQ(f.Read(file).fault, TChangeFileFault::None);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file.path).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1U);
    expected << QDir(folder).relativeFilePath(file.path);
  }
  expected.sort();
  EXPECT_EQ(Everything(folder), expected) << "no temporary file or reservation is left";
  // A third notebook joins from what is left.
  TDevice& z = devices[QStringLiteral("Z")];
  z.name = QStringLiteral("Z");
  z.notebook = FDir.filePath(QStringLiteral("Z.mdb"));
  z.folder = folder;
  CreateNotebook(z.notebook);
  z.Round();
  EXPECT_EQ(z.Export().toStdString(), a.Export().toStdString());
}

// The names a folder takes on the stick: devices' ids (lowercase hexadecimal, so no two differ in case alone) and
// sequences of any length up to the largest, none of them in the FAT's 8.3 form. Each file is listed and read back
// under the name it was written with, and none takes another's place.
TEST(SyncFolderOnFat, NamesDoNotCollide) {
  FatStick stick;
  if (!stick.Mounted()) GTEST_SKIP() << "no FAT file system through FUSE on this machine";
  const QString dir = stick.Path("folder");
  ASSERT_TRUE(QDir().mkpath(dir));
  TSyncFolder folder = TSyncFolder::Join(dir, TNotebookKey());
  const QStringList devices{QStringLiteral("0123456789abcdef0123456789abcdee"),
                            QStringLiteral("0123456789abcdef0123456789abcdef"),
                            QStringLiteral("abcdef0123456789abcdef0123456789")};
  const QList<quint64> sequences{1, 10, 99999999, 100000000, 123456789012ULL, 18446744073709551615ULL};
  for (const QString& device : devices)
    for (const quint64 sequence : sequences)
      folder.Publish(device, sequence, QStringLiteral("%1 %2").arg(device).arg(sequence).toUtf8());
  ASSERT_TRUE(QFile::exists(QDir(dir).filePath(devices[0].toUpper() + QStringLiteral("/1.CHG"))))
      << "the stick compares names without case, as FAT does";
  EXPECT_EQ(folder.Devices().join(QLatin1Char(' ')).toStdString(), devices.join(QLatin1Char(' ')).toStdString());
  const QList<TChangeFileName> files = folder.ChangeFiles();
  ASSERT_EQ(files.size(), devices.size() * sequences.size());
  for (const TChangeFileName& file : files) {
    SCOPED_TRACE(file.path.toStdString());
    EXPECT_TRUE(devices.contains(file.device));
    EXPECT_TRUE(sequences.contains(file.sequence));
    const TChangeFileRead read = folder.Read(file);
    ASSERT_EQ(read.fault, TChangeFileFault::None) << read.message.toStdString();
    EXPECT_EQ(read.plain, QStringLiteral("%1 %2").arg(file.device).arg(file.sequence).toUtf8());
  }
  // A name taken is refused, whatever the case it is asked for in.
  EXPECT_THROW(folder.Publish(devices[0], 10, "again"), ESyncFolderError);
}
