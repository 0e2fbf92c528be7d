// What a notebook keeps of past rounds: which files it has applied, and the clocks of the versions of a text that were
// replaced knowingly. Both stay bounded however long two devices go on editing one text, and the merge ends as before.
#include "SyncFixture.h"

namespace {

struct TKeptSizes {
  qint64 appliedRows = 0;
  qint64 largestState = 0;
};

TKeptSizes Sizes(const TDevice& d) {
  return {d.Count(QStringLiteral("SELECT count(*) FROM sync_applied")),
          d.Count(QStringLiteral("SELECT max(length(state)) FROM sync_state"))};
}

}  // namespace

// Two devices on one folder take turns editing one entry's title and body, each having seen the other's edit, for
// 60 turns each. What each keeps stops growing once snapshots and compaction have gone round, no conflict is ever
// made, and both end alike.
TEST_F(SyncFixture, WhatANotebookKeepsOfPastRoundsStaysBounded) {
  TDevice& a = Device(QStringLiteral("A"));
  TDevice& b = Device(QStringLiteral("B"), &a);
  a.snapshotAfter = b.snapshotAfter = 6;
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  a.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b', NULL, 1, 0)"));
  a.Round();
  b.Round();
  // The largest of each device's sizes over turns 20 to 39, and over turns 40 to 59.
  std::map<QString, TKeptSizes> early, late;
  int conflicts = 0;
  for (int i = 0; i < 60; ++i) {
    for (TDevice* d : {&a, &b}) {
      d->Exec(QStringLiteral("UPDATE notes SET Title = '%1 %2', Body = 'body %1 %2'").arg(d->name).arg(i));
      conflicts += d->Round().conflicts;
      TDevice& other = d == &a ? b : a;
      conflicts += other.Round().conflicts;
    }
    if (i < 20) continue;
    for (TDevice* d : {&a, &b}) {
      TKeptSizes& most = (i < 40 ? early : late)[d->name];
      const TKeptSizes now = Sizes(*d);
      most.appliedRows = std::max(most.appliedRows, now.appliedRows);
      most.largestState = std::max(most.largestState, now.largestState);
    }
  }
  EXPECT_EQ(conflicts, 0);
  for (TDevice* d : {&a, &b}) {
    SCOPED_TRACE(d->name.toStdString());
    EXPECT_LE(late[d->name].appliedRows, 2) << "files applied are kept as how far all are, not one row each";
    EXPECT_LE(late[d->name].largestState, early[d->name].largestState)
        << "the clocks of the versions replaced stop growing";
  }
  EXPECT_EQ(a.Count(QStringLiteral("SELECT count(*) FROM notes")), 1);
  EXPECT_EQ(a.Text(QStringLiteral("SELECT Title || ' | ' || Body FROM notes")), QStringLiteral("B 59 | body B 59"));
  EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString());
  // A device that joins now gets the one entry from what is left, and no copy of a replaced text.
  TDevice& z = Device(QStringLiteral("Z"), &a);
  z.Round();
  EXPECT_EQ(z.Export().toStdString(), a.Export().toStdString());
}
