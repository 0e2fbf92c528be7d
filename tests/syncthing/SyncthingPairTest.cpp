// The two Syncthing instances the end-to-end tests carry change files with: that they carry files, talk over
// 127.0.0.1 alone, and leave Syncthing's temporary names behind, which change files are written under.
#include "SyncthingTestSupport.h"
#include "testing/SyncthingPair.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SyncthingPair, CarriesAFileOverLoopbackAlone) {
  SKIP_WITHOUT_SYNCTHING();
  QTemporaryDir root;
  TSyncthingPair pair(root.path());
  pair.Start();

  const QString written = QStringLiteral("device/1.chg");
  ASSERT_TRUE(WriteFile(QDir(pair.Folder(TSyncSide::A)).filePath(written), "first change"));
  // the watcher carries it, no scan asked for
  const QString arrived = QDir(pair.Folder(TSyncSide::B)).filePath(written);
  EXPECT_TRUE(WaitFor([&] { return ReadFile(arrived) == "first change"; }, std::chrono::seconds(30)))
      << "see " << pair.LogFile(TSyncSide::B).toStdString();
  pair.WaitSynced();

  // Each instance runs with everything that would talk beyond this machine off: global and local discovery
  // (globalAnnounceEnabled, localAnnounceEnabled), relays (relaysEnabled), NAT traversal (natEnabled), crash and
  // usage reports.
  for (const TSyncSide side : {TSyncSide::A, TSyncSide::B}) {
    const QJsonObject options = pair.Rest(side, "GET", QStringLiteral("/rest/config/options"));
    for (const char* off :
         {"globalAnnounceEnabled", "localAnnounceEnabled", "relaysEnabled", "natEnabled", "crashReportingEnabled"})
      EXPECT_FALSE(options.value(QLatin1String(off)).toBool(true)) << off;
    EXPECT_EQ(options.value(QLatin1String("urAccepted")).toInt(), -1);
  }

  QStringList beyond;
  const QStringList sockets = pair.Sockets(&beyond);
  EXPECT_TRUE(beyond.isEmpty()) << beyond.join(QLatin1Char('\n')).toStdString();
  // each listens for the other and for REST, and both ends of the connection between them are seen
  for (const char* side : {"A tcp LISTEN 127.0.0.1:", "B tcp LISTEN 127.0.0.1:"})
    EXPECT_EQ(sockets.filter(QLatin1String(side)).size(), 2) << sockets.join(QLatin1Char('\n')).toStdString();
  EXPECT_GE(sockets.filter(QLatin1String("tcp ESTABLISHED 127.0.0.1:")).size(), 2)
      << sockets.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(pair.Conflicts().isEmpty());
  EXPECT_GT(pair.ProcessorSeconds(TSyncSide::A), 0);
}

// Apart, a side keeps its files to itself; together again, they are carried.
TEST(SyncthingPair, CarriesNothingWhileDisconnected) {
  SKIP_WITHOUT_SYNCTHING();
  QTemporaryDir root;
  TSyncthingPair pair(root.path());
  pair.Start();
  pair.Disconnect();
  const QString written = QStringLiteral("device/1.chg");
  ASSERT_TRUE(WriteFile(QDir(pair.Folder(TSyncSide::A)).filePath(written), "made while apart"));
  pair.Scan(TSyncSide::A);
  const auto files = [&pair](TSyncSide side) { return pair.Status(side).value(QLatin1String("globalFiles")).toInt(); };
  EXPECT_EQ(files(TSyncSide::A), 1) << "A has scanned it";
  EXPECT_EQ(files(TSyncSide::B), 0) << "B has not heard of it";
  EXPECT_FALSE(QFile::exists(QDir(pair.Folder(TSyncSide::B)).filePath(written)));

  pair.Reconnect();
  pair.WaitSynced();
  EXPECT_EQ(ReadFile(QDir(pair.Folder(TSyncSide::B)).filePath(written)), "made while apart");
}

// A change file is written under Syncthing's own temporary naming (".syncthing." and ".tmp" around a name, the
// folder layer adding a random part) and given its name when complete: while it has the temporary name it never
// reaches the other side, however long it stays; renamed, it arrives whole.
TEST(SyncthingPair, LeavesTemporaryNamesBehind) {
  SKIP_WITHOUT_SYNCTHING();
  QTemporaryDir root;
  TSyncthingPair pair(root.path());
  pair.Start();
  const QDir a(pair.Folder(TSyncSide::A));
  const QDir b(pair.Folder(TSyncSide::B));
  const QString temporaries[] = {QStringLiteral("device/.syncthing.1.chg.tmp"),
                                 QStringLiteral("device/.syncthing.2.chg.0123456789abcdef.tmp")};
  const QString final = QStringLiteral("device/1.chg");

  for (const QString& temporary : temporaries) ASSERT_TRUE(WriteFile(a.filePath(temporary), "half of a change"));
  pair.WaitSynced();
  for (const QString& temporary : temporaries) {
    EXPECT_FALSE(QFile::exists(b.filePath(temporary))) << temporary.toStdString();
    EXPECT_TRUE(QFile::exists(a.filePath(temporary))) << "Syncthing left the writer's file alone";
  }

  ASSERT_TRUE(WriteFile(a.filePath(temporaries[0]), "a whole change"));
  ASSERT_TRUE(QFile::rename(a.filePath(temporaries[0]), a.filePath(final)));
  pair.WaitSynced();
  EXPECT_EQ(ReadFile(b.filePath(final)), "a whole change");
  EXPECT_FALSE(QFile::exists(b.filePath(temporaries[0])));
  EXPECT_TRUE(pair.Conflicts().isEmpty()) << pair.Conflicts().join(QLatin1Char('\n')).toStdString();
}
