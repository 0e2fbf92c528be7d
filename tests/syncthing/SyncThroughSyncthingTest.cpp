// One notebook on two machines, A and B, as a user has it: each machine's notebook and `notarium-db sync` rounds
// into its own copy of a folder that two real Syncthing instances carry between them. Whatever each side did while
// they were apart, after they meet again and sync both notebooks export the same, and Syncthing never had a
// conflict to make.
#include "SyncthingTestSupport.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"
#include "testing/SyncthingPair.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Whether the tool has the sync command; a tool without it says the command is unknown.
bool ToolSyncs() {
  const TToolRun run = Tool({QStringLiteral("sync"), QStringLiteral("--help")});
  return !(run.code == 2 && run.err.contains(QStringLiteral("unknown command sync")));
}

class SyncThroughSyncthing : public ::testing::Test {
protected:
  void SetUp() override {
    SKIP_WITHOUT_SYNCTHING();
    if (!ToolSyncs()) GTEST_SKIP() << "notarium-db has no sync command";
    pair_.emplace(root_.path());
    pair_->Start();
    for (const TSyncSide side : {TSyncSide::A, TSyncSide::B}) {
      const TToolRun created = Tool({QStringLiteral("create"), Notebook(side)});
      ASSERT_EQ(created.code, 0) << created.err.toStdString();
    }
  }

  void TearDown() override {
    if (!pair_) return;
    EXPECT_TRUE(pair_->Conflicts().isEmpty()) << pair_->Conflicts().join(QLatin1Char('\n')).toStdString();
    pair_->CheckLoopbackOnly();
  }

  // Each machine's notebook lies outside the folder Syncthing carries.
  QString Notebook(TSyncSide side) const {
    return QDir(root_.path()).filePath(side == TSyncSide::A ? QStringLiteral("a.mdb") : QStringLiteral("b.mdb"));
  }

  // One round on that side; the first names the folder, later ones find it remembered in the notebook.
  void Sync(TSyncSide side, bool naming = true) {
    QStringList args{QStringLiteral("sync"), Notebook(side)};
    if (naming) args << QStringLiteral("--folder") << pair_->Folder(side);
    const TToolRun run = Tool(args);
    EXPECT_EQ(run.code, 0) << (side == TSyncSide::A ? "A: " : "B: ") << run.err.toStdString();
  }

  // Syncthing carries what each side published; each side applies the other's, and once more after that, so that
  // anything a round published in answer has been carried and applied too.
  void Meet() {
    for (int round = 0; round < 2; ++round) {
      pair_->WaitSynced();
      Sync(TSyncSide::A, false);
      Sync(TSyncSide::B, false);
    }
    pair_->WaitSynced();
  }

  void Exec(TSyncSide side, const QString& sql) {
    TSqlDatabase db(Notebook(side), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(sql);
  }

  QString Export(TSyncSide side) {
    const TToolRun run =
        Tool({QStringLiteral("export"), Notebook(side), QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    return run.out;
  }

  QTemporaryDir root_;
  std::optional<TSyncthingPair> pair_;
};

const QString kStart = QStringLiteral(
    "INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća');"
    "INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES"
    " ('prvi', 'tekst prvog', '2026-03-01', 1, 0), ('drugi', 'tekst drugog', '2026-03-02', 1, 0),"
    " ('treći', 'tekst trećeg', '2026-03-03', 1, 0), ('četvrti', 'tekst četvrtog', '2026-03-04', 2, 0);");

}  // namespace

TEST_F(SyncThroughSyncthing, BothChangeWhileApart) {
  Exec(TSyncSide::A, kStart);
  Sync(TSyncSide::A);
  pair_->WaitSynced();
  Sync(TSyncSide::B);
  Meet();
  ASSERT_EQ(Export(TSyncSide::A), Export(TSyncSide::B)) << "B has what A began with";

  pair_->Disconnect();
  Exec(TSyncSide::A,
       QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                      "SELECT 'novi s A', 'napisan na A', '2026-03-10', ID, 0 FROM kategorije WHERE Category = 'Posao';"
                      "UPDATE notes SET Title = 'prvi, ispravljen na A' WHERE Title = 'prvi';"
                      "DELETE FROM notes WHERE Title = 'drugi';"));
  Exec(TSyncSide::B,
       QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                      "SELECT 'novi s B', 'napisan na B', '2026-03-11', ID, 0 FROM kategorije WHERE Category = 'Kuća';"
                      "UPDATE notes SET Body = 'treći, dopunjen na B' WHERE Title = 'treći';"
                      "UPDATE notes SET Favorite = 1 WHERE Title = 'četvrti';"));
  Sync(TSyncSide::A, false);
  Sync(TSyncSide::B, false);
  EXPECT_NE(Export(TSyncSide::A), Export(TSyncSide::B)) << "apart, neither sees the other's changes";

  pair_->Reconnect();
  Meet();
  const QString a = Export(TSyncSide::A);
  EXPECT_EQ(a, Export(TSyncSide::B));
  for (const char* text : {"novi s A", "prvi, ispravljen na A", "novi s B", "treći, dopunjen na B"})
    EXPECT_TRUE(a.contains(text)) << text << " in\n" << a.toStdString();
  EXPECT_FALSE(a.contains("tekst drugog")) << a.toStdString();
}

// Both sides changed one entry's text while apart: both texts stay, on both sides alike.
TEST_F(SyncThroughSyncthing, BothChangeOneTextWhileApart) {
  Exec(TSyncSide::A, kStart);
  Sync(TSyncSide::A);
  pair_->WaitSynced();
  Sync(TSyncSide::B);
  Meet();

  pair_->Disconnect();
  Exec(TSyncSide::A, QStringLiteral("UPDATE notes SET Body = 'jaja i brašno' WHERE Title = 'prvi'"));
  Exec(TSyncSide::B, QStringLiteral("UPDATE notes SET Body = 'jaja i mlijeko' WHERE Title = 'prvi'"));
  Sync(TSyncSide::A, false);
  Sync(TSyncSide::B, false);
  pair_->Reconnect();
  Meet();

  const QString a = Export(TSyncSide::A);
  EXPECT_EQ(a, Export(TSyncSide::B));
  EXPECT_TRUE(a.contains("jaja i brašno")) << a.toStdString();
  EXPECT_TRUE(a.contains("jaja i mlijeko")) << a.toStdString();
}

// A machine joins a folder that another's notebook has used for a while (entries made, changed and deleted over
// several rounds), with a new empty notebook, and gets every entry.
TEST_F(SyncThroughSyncthing, NewMachineJoins) {
  Exec(TSyncSide::A, kStart);
  Sync(TSyncSide::A);
  Exec(TSyncSide::A, QStringLiteral("UPDATE notes SET Title = 'prvi, drugi put' WHERE Title = 'prvi';"
                                    "DELETE FROM notes WHERE Title = 'drugi';"
                                    "UPDATE notes SET Favorite = 1 WHERE Title = 'treći';"));
  Sync(TSyncSide::A, false);
  Exec(TSyncSide::A, QStringLiteral("DELETE FROM kategorije WHERE Category = 'Kuća'"));
  Sync(TSyncSide::A, false);
  pair_->WaitSynced();

  Sync(TSyncSide::B);
  Meet();
  const QString a = Export(TSyncSide::A);
  EXPECT_EQ(a, Export(TSyncSide::B));
  EXPECT_TRUE(a.contains("prvi, drugi put")) << a.toStdString();
}
