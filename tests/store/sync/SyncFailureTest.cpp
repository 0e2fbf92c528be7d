// A round stopped around its commit: the commit refused, or the round stopped after it before its change file was
// written (a full disk, the process killed). The notebook and the folder never disagree in a way that costs the
// notebook its device id, and every change reaches the other side once.
#include "SyncFixture.h"

#include <cerrno>

#include <sqlite3.h>

namespace {

enum class TStop {
  // The notebook refuses the round's commit.
  Commit,
  // The round commits and cannot write its change file.
  Publish,
  // As Publish, and another notebook writing as this one takes the file's path meanwhile.
  PublishPathTaken,
};

}  // namespace

TEST_F(SyncFixture, ARoundStoppedAroundItsCommitKeepsItsIdAndLosesNothing) {
  for (const TStop stop : {TStop::Commit, TStop::Publish, TStop::PublishPathTaken}) {
    SCOPED_TRACE(int(stop));
    TDevice& a = Device(QStringLiteral("A"));
    TDevice& b = Device(QStringLiteral("B"));
    a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
    a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
    Settle();
    const QString device = a.last.device;
    // Apart: B adds an entry, which A's failing round applies; A edits one and adds another.
    b.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('G', 'g', NULL, 1, 0)"));
    b.Round();
    CarryAll(b, a);
    a.Exec(QStringLiteral("UPDATE notes SET Body = 'from A' WHERE Title = 'E'"));
    a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('F', 'f', NULL, 1, 1)"));
    const QByteArray before = a.Export();
    const QStringList filesBefore = Files(a);

    if (stop == TStop::Commit)
      a.opened = [](TSqlDatabase& db) {
        sqlite3_commit_hook(
            db.Handle(), [](void*) { return 1; }, nullptr);
      };
    else
      SetFileStepHook([](TFileStep) { return ENOSPC; });
    EXPECT_ANY_THROW(a.Round());
    a.opened = {};
    SetFileStepHook({});
    EXPECT_EQ(Files(a), filesBefore) << "no change file of a round whose notebook has not kept it, or not yet";
    if (stop == TStop::Commit)
      EXPECT_EQ(a.Export().toStdString(), before.toStdString()) << "nothing of a round not committed is kept";
    else
      EXPECT_EQ(a.Count(QStringLiteral("SELECT count(*) FROM notes WHERE Title = 'G'")), 1)
          << "what a committed round applied stays";
    if (stop == TStop::PublishPathTaken) {
      // What another notebook writing as A would have put there: a file of other content.
      const QString taken =
          QStringLiteral("%1/%2.chg").arg(device).arg(filesBefore.filter(device + QLatin1Char('/')).size() + 1);
      ASSERT_FALSE(QFile::exists(QDir(a.folder).filePath(taken)));
      ASSERT_TRUE(
          QFile::copy(QDir(a.folder).filePath(device + QStringLiteral("/1.chg")), QDir(a.folder).filePath(taken)));
    }

    const TSyncReport next = a.Round();
    if (stop == TStop::PublishPathTaken) {
      EXPECT_NE(next.device, device) << "the path is another notebook's: this one writes under an id of its own";
      EXPECT_EQ(next.published, 1U);
    } else {
      EXPECT_EQ(next.device, device);
      EXPECT_TRUE(next.newDevice.isEmpty()) << next.newDevice.toStdString();
      EXPECT_GT(next.published, 0U);
    }
    if (stop == TStop::PublishPathTaken)
      EXPECT_EQ(next.skipped.size(), 1) << "the other notebook's file, which is no file of its path";
    else
      EXPECT_EQ(next.applied.size(), stop == TStop::Commit ? 1 : 0);
    const TSyncReport again = a.Round();
    EXPECT_EQ(again.published, 0U) << "nothing goes out twice";
    EXPECT_EQ(again.device, next.device);

    CarryAll(a, b);
    const TSyncReport got = b.Round();
    EXPECT_EQ(got.conflicts, 0);
    EXPECT_EQ(b.Count(QStringLiteral("SELECT count(*) FROM notes WHERE Title = 'F' AND Favorite = 1")), 1);
    EXPECT_EQ(b.Text(QStringLiteral("SELECT Body FROM notes WHERE Title = 'E'")), QStringLiteral("from A"));
    EXPECT_EQ(b.Export().toStdString(), a.Export().toStdString());
    if (stop != TStop::PublishPathTaken) {
      QStringList both{device, b.last.device};
      both.sort();
      EXPECT_EQ(b.Folder().Devices(), both) << "A wrote under one id only";
      EXPECT_TRUE(got.skipped.isEmpty()) << got.skipped.join(QLatin1Char('\n')).toStdString();
    }
  }
}

// Another notebook writing as this one takes the path of this round's file between the round's look at the folder
// and its writing the file, after its commit: the round says so and keeps its changes, and the next one publishes
// them under an id of its own. Nothing is lost, and nothing before the kept file is removed meanwhile.
TEST_F(SyncFixture, APathTakenAfterTheCommitSendsTheChangesUnderANewId) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"));
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  const QString device = a.Round().device;
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'e', NULL, 1, 0)"));
  const QString first = QDir(a.folder).filePath(device + QStringLiteral("/1.chg"));
  const QString taken = QDir(a.folder).filePath(device + QStringLiteral("/2.chg"));
  bool took = false;
  SetFileStepHook([&](TFileStep step) {
    if (step == TFileStep::Make && !took) took = QFile::copy(first, taken);
    return 0;
  });
  const TSyncReport round = a.Round();
  SetFileStepHook({});
  ASSERT_TRUE(took);
  EXPECT_EQ(round.published, 0U);
  EXPECT_EQ(round.notes.filter(QStringLiteral("2.chg")).size(), 1) << round.notes.join(QLatin1Char('\n')).toStdString();

  const TSyncReport next = a.Round();
  EXPECT_NE(next.device, device);
  EXPECT_EQ(next.published, 1U);
  CarryAll(a, b);
  b.Round();
  EXPECT_EQ(b.Text(QStringLiteral("SELECT Body FROM notes WHERE Title = 'E'")), QStringLiteral("e"));
  EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString());
}
