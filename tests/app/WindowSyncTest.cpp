// The window on a notebook that remembers a sync folder: rounds beside it
// bring other machines' changes into its lists and publish its own, and the
// status line says when changes came and what keeps the folder from use.
#include "MainWindowFixture.h"
#include "app/WindowSync.h"
#include "dialogs/EditovanjeZapisa.h"
#include "dialogs/Sinhronizacija.h"
#include "store/sync/NotebookSync.h"
#include "store/sync/SyncFolder.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

const std::vector<SeedEntry> kEntries = {
    {"Recepti", "Čorba", "Šargarepa.", false},
    {"Recepti", "Sarma", "Kupus.", false},
    {"Posao", "Sastanak", "U deset.", false},
};

// How long a condition is waited for at most: far longer than a round takes.
constexpr int kPatienceMs = 20000;

class WindowSync : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override { return kEntries; }
  // Whether the notebook has synced with the shared folder before the window opens, and whether the folder is
  // there when it does.
  virtual bool Synced() const { return true; }
  virtual bool FolderKept() const { return true; }
  // Whether the other machine has published a change file that was cut short on the way.
  virtual bool BrokenFileFromOther() const { return false; }

  void Prepare() override {
    TWindowSync::SetDelaysForTest(30, 20, 10);
    MainWindowFixture::Prepare();
    CreateNotebook(OtherPath());
    if (!Synced()) return;
    QDir().mkpath(SharedDir());
    {
      TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
      TSyncFolder shared = TSyncFolder::Join(SharedDir(), TNotebookKey());
      SyncRound(db, shared);
    }
    if (!FolderKept()) QDir(SharedDir()).removeRecursively();
    if (BrokenFileFromOther()) {
      OtherAddsGulas();
      const QString other = OtherRound().device;
      for (const TChangeFileName& file : TSyncFolder::Join(SharedDir(), TNotebookKey()).ChangeFiles()) {
        if (file.device != other) continue;
        QFile changes(file.path);
        ASSERT_TRUE(changes.open(QIODevice::ReadWrite));
        changes.resize(changes.size() / 2);
      }
    }
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    TWindowSync::SetDelaysForTest(0, 0, 0);
  }

  QString SharedDir() const { return QDir(folder.path()).filePath(QStringLiteral("shared")); }
  QString OtherPath() const { return QDir(folder.path()).filePath(QStringLiteral("other.mdb")); }

  // A round of the other machine's notebook, named "laptop" in what it publishes.
  TSyncReport OtherRound() {
    TSqlDatabase db(OtherPath(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    const std::optional<TRememberedFolder> remembered = RememberedFolder(db);
    TSyncFolder shared = remembered ? TSyncFolder::Open(remembered->dir, remembered->key)
                                    : TSyncFolder::Join(SharedDir(), TNotebookKey());
    TSyncOptions options;
    options.deviceName = QStringLiteral("laptop");
    return SyncRound(db, shared, options);
  }
  // Runs `sql` on the other machine's notebook; `category` names the category whose key stands for ?1.
  void OnOther(const QString& sql, const QString& category) {
    TSqlDatabase db(OtherPath(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement find = db.Prepare(QStringLiteral("SELECT ID FROM kategorije WHERE Category = ?"));
    find.Bind(1, category);
    ASSERT_TRUE(find.Step()) << "the other notebook has no category " << category.toStdString();
    const qint64 key = find.Column(0).toLongLong();
    TSqlStatement change = db.Prepare(sql);
    change.Bind(1, key);
    change.Step();
  }
  QVariant OtherBody(const QString& title) {
    TSqlDatabase db(OtherPath(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement q = db.Prepare(QStringLiteral("SELECT Body FROM notes WHERE Title = ?"));
    q.Bind(1, title);
    return q.Step() ? q.Column(0) : QVariant();
  }
  // An entry the other machine adds to Recepti and publishes.
  void OtherAddsGulas() {
    OtherRound();
    OnOther(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                           "VALUES ('Gulaš', 'Meso.', '2026-12-14', ?1, 0)"),
            QStringLiteral("Recepti"));
    OtherRound();
  }
  static bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kPatienceMs); }
  static QString CurrentTitle() { return Form1->naslov->FieldByName(QStringLiteral("Title"))->AsString(); }
  static QString StatusLine() { return Form1->StatusBar1->SimpleText(); }
  static void ShowLanguage(int language) {
    Form1->Edit2->SetText(QString::number(language));
    Form1->FormActivate(Form1);
  }
  // The window's first round has ended.
  static void WaitForFirstRound() {
    ASSERT_TRUE(WaitFor([] { return Form1->SyncRoundsDone() > 0; }));
  }
  // The sync dialog opened from the menu, `script` run in it as the user.
  void InSyncDialog(const std::function<void(TSinhronizacija&)>& script) {
    Open<TSinhronizacija>(&TForm1::Sinhronizacija1Click, [&](TSinhronizacija& d) {
      script(d);
      d.Close();
    });
  }
  // The folder the notebook remembers, read on a connection of its own.
  static QString RememberedDir() {
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    const std::optional<TRememberedFolder> remembered = RememberedFolder(db);
    return remembered ? remembered->dir : QString();
  }
  static QString DeviceOfNotebook() {
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement q = db.Prepare(QStringLiteral("SELECT device FROM sync_device"));
    return q.Step() ? q.Column(0).toString() : QString();
  }
};

// The other machine's entry comes into the list the user is reading, whose current entry stays current, and the
// status line names the machine in the language shown.
TEST_F(WindowSync, AnEntryAddedOnAnotherMachineComesIntoTheListWithTheSelectionKept) {
  WaitForFirstRound();
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Sarma")));
  OtherAddsGulas();
  ASSERT_TRUE(WaitFor([] { return Titles(Form1->naslov).contains(QStringLiteral("Gulaš")); }))
      << Titles(Form1->naslov).join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(CurrentTitle(), QStringLiteral("Sarma"));
  EXPECT_EQ(Form1->DBLookupComboBox1->Text(), QStringLiteral("Recepti"));
  EXPECT_EQ(Form1->DBMemo1->Text(), QStringLiteral("Kupus."));
  const struct {
    int language;
    QString pattern;
  } lines[] = {
      {1, QStringLiteral("^Sinhronizacija: izmjene stigle u \\d\\d:\\d\\d sa „laptop“$")},
      {2, QStringLiteral("^Sync: changes came at \\d\\d:\\d\\d from \"laptop\"$")},
  };
  for (const auto& line : lines) {
    ShowLanguage(line.language);
    EXPECT_TRUE(QRegularExpression(line.pattern).match(StatusLine()).hasMatch()) << StatusLine().toStdString();
  }
}

// Only a list that shows what a round wrote is read again: a change in another category leaves the list shown as
// it was, one in the shown category brings it up to date with its current entry kept. A row another program added
// to the shown category, which a round does not write, shows whether the list was read again.
TEST_F(WindowSync, OnlyAListThatShowsWhatARoundWroteIsReadAgain) {
  WaitForFirstRound();
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Sarma")));
  {
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(
        QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) SELECT 'Pita', 'Tijesto.', "
                       "'2026-12-14', ID, 0 FROM kategorije WHERE Category = 'Recepti'"));
  }
  OtherRound();
  const struct {
    const char* name;
    QString category;
    QString title;
    bool reread;
  } changes[] = {
      {"in another category", QStringLiteral("Posao"), QStringLiteral("Sastanak"), false},
      {"in the shown category", QStringLiteral("Recepti"), QStringLiteral("Čorba"), true},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    const int before = Form1->SyncRoundsDone();
    OnOther(
        QStringLiteral("UPDATE notes SET Body = 'Izmijenjeno.' WHERE Title = '%1' AND Cat_id = ?1").arg(change.title),
        change.category);
    OtherRound();
    ASSERT_TRUE(WaitFor([&] {
      return Form1->SyncRoundsDone() > before &&
             Stored(QStringLiteral("Body"), change.title) == QVariant(QStringLiteral("Izmijenjeno."));
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Titles(Form1->naslov).contains(QStringLiteral("Pita")), change.reread)
        << Titles(Form1->naslov).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Sarma"));
    EXPECT_EQ(Form1->DBMemo1->Text(), QStringLiteral("Kupus."));
  }
}

// The rounds keep their connection to the notebook: opening one derives the notebook's key, which costs more than
// a round of one edit.
TEST_F(WindowSync, RoundsKeepTheirConnection) {
  WaitForFirstRound();
  const int opened = TWindowSync::ConnectionsOpened();
  const std::function<void()> changes[] = {
      [&] { OtherAddsGulas(); },
      [&] {
        OnOther(QStringLiteral("UPDATE notes SET Body = 'Meso i luk.' WHERE Title = 'Gulaš' AND Cat_id = ?1"),
                QStringLiteral("Recepti"));
        OtherRound();
      },
  };
  for (const auto& change : changes) {
    const int before = Form1->SyncRoundsDone();
    change();
    ASSERT_TRUE(WaitFor([&] { return Form1->SyncRoundsDone() > before; }));
  }
  EXPECT_EQ(TWindowSync::ConnectionsOpened(), opened);
  // Kept between rounds, it holds no read of the notebook: a backup or another program can have the whole file.
  TSqlDatabase other(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  TSqlStatement checkpoint = other.Prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  ASSERT_TRUE(checkpoint.Step());
  EXPECT_EQ(checkpoint.Column(0).toInt(), 0) << "another connection holds a read of the notebook";
}

// What a round brings while the edit dialog is open waits for it: the list under the dialog does not move, and the
// text being edited is left as it is. Once the dialog closes, the list follows.
TEST_F(WindowSync, WhatComesWhileTheEditDialogIsOpenIsShownAfterItCloses) {
  WaitForFirstRound();
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Sarma")));
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [&](TEditovanjeZapisa& d) {
    d.Memo1->SetText(QStringLiteral("Kupus i meso, nesačuvano."));
    const int before = Form1->SyncRoundsDone();
    OtherAddsGulas();
    ASSERT_TRUE(WaitFor([&] {
      return Form1->SyncRoundsDone() > before && Count(QStringLiteral("SELECT COUNT(*) FROM notes WHERE "
                                                                      "Title = 'Gulaš'")) == 1;
    }));
    // One more turn of the event loop, in which a refresh would have come.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Titles(Form1->naslov).contains(QStringLiteral("Gulaš")));
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Sarma"));
    EXPECT_EQ(d.Memo1->Text(), QStringLiteral("Kupus i meso, nesačuvano."));
    d.Memo1->SetModified(false);
    d.Close();
  });
  EXPECT_TRUE(Titles(Form1->naslov).contains(QStringLiteral("Gulaš")));
  EXPECT_EQ(CurrentTitle(), QStringLiteral("Sarma"));
}

// A text saved in the window reaches the other machine by the round that follows the save.
TEST_F(WindowSync, AnEditSavedInTheWindowIsPublished) {
  WaitForFirstRound();
  // The other machine joins; the window's round that its files start is over before the edit, so that only a
  // round after the save can publish it.
  const int before = Form1->SyncRoundsDone();
  OtherRound();
  ASSERT_EQ(OtherBody(QStringLiteral("Sarma")), QVariant(QStringLiteral("Kupus.")));
  ASSERT_TRUE(WaitFor([&] { return Form1->SyncRoundsDone() > before; }));
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Sarma")));
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [&](TEditovanjeZapisa& d) {
    d.Memo1->SetText(QStringLiteral("Kupus i meso."));
    host.Answer(mrYes);
    d.Button1Click(&d);
  });
  ASSERT_EQ(Stored(QStringLiteral("Body"), QStringLiteral("Sarma")), QVariant(QStringLiteral("Kupus i meso.")));
  EXPECT_TRUE(WaitFor([&] {
    OtherRound();
    return OtherBody(QStringLiteral("Sarma")) == QVariant(QStringLiteral("Kupus i meso."));
  }));
}

class WindowSyncFolderGone : public WindowSync {
protected:
  bool FolderKept() const override { return false; }
};

TEST_F(WindowSyncFolderGone, TheStatusLineSaysTheFolderIsMissing) {
  WaitForFirstRound();
  const QString dir = QDir::toNativeSeparators(SharedDir());
  for (const int language : {1, 2}) {
    ShowLanguage(language);
    EXPECT_EQ(StatusLine(), NoteText(TNote::SyncFolderMissing, language).arg(dir));
  }
}

class WindowSyncBrokenFile : public WindowSync {
protected:
  bool BrokenFileFromOther() const override { return true; }
};

TEST_F(WindowSyncBrokenFile, TheStatusLineSaysAChangeFileCouldNotBeRead) {
  WaitForFirstRound();
  for (const int language : {1, 2}) {
    ShowLanguage(language);
    EXPECT_EQ(StatusLine(), NoteText(TNote::SyncSkipped, language).arg(1));
  }
}

class WindowWithoutSync : public WindowSync {
protected:
  bool Synced() const override { return false; }
};

TEST_F(WindowWithoutSync, ANotebookWithoutAFolderStartsNoRound) {
  EXPECT_FALSE(Form1->Syncing());
  QCoreApplication::processEvents();
  EXPECT_EQ(StatusLine(), QString());
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'sync%'")), 0);
}

// --- The sync dialog ----------------------------------------------------------------------

// The dialog says there is no folder and offers no way to leave one; the folder chosen is joined and its first round
// runs at once, publishing the notebook's entries for the other machine, and the dialog shows the folder.
TEST_F(WindowWithoutSync, AFolderChosenInTheDialogIsSyncedWithAtOnce) {
  ASSERT_TRUE(QDir().mkpath(SharedDir()));
  host.AnswerFolder(SharedDir());
  InSyncDialog([&](TSinhronizacija& d) {
    EXPECT_EQ(d.Edit1->Text(), NoteText(TNote::SyncFolderNone, 1));
    EXPECT_FALSE(d.Button2->Enabled());
    EXPECT_EQ(d.Edit1->Widget()->accessibleName(), QStringLiteral("Folder:"));
    d.Button1Click(&d);
    EXPECT_EQ(d.Edit1->Text(), QDir::toNativeSeparators(SharedDir()));
    EXPECT_TRUE(d.Button2->Enabled());
  });
  const auto asked = host.ShownOf(ShownBox::Folder);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, NoteText(TNote::SyncFolderCaption, 1));
  EXPECT_TRUE(host.ShownOf(ShownBox::Notice).empty());
  ASSERT_TRUE(WaitFor([] { return Form1->SyncRoundsDone() > 0; }));
  EXPECT_EQ(RememberedDir(), SharedDir());
  OtherRound();
  EXPECT_EQ(OtherBody(QStringLiteral("Sarma")), QVariant(QStringLiteral("Kupus.")));
}

// A folder that cannot be synced with is refused in the user's language, and nothing changes: the notebook gets no
// sync tables and runs no round, the dialog still shows none.
TEST_F(WindowWithoutSync, AFolderThatCannotBeUsedIsRefusedAndNothingChanges) {
  const QString missing = QDir(folder.path()).filePath(QStringLiteral("nowhere"));
  const QString file = QDir(folder.path()).filePath(QStringLiteral("a-file"));
  WriteFile(QStringLiteral("a-file"), "not a folder");
  ASSERT_TRUE(QDir().mkpath(SharedDir()));
  // Another notebook's folder: made with another password than this notebook's.
  TSyncFolder::Join(SharedDir(), TNotebookKey(QStringLiteral("another notebook's")));
  const struct {
    const char* what;
    QString dir;
    TNote note;
  } cases[] = {
      {"missing", missing, TNote::SyncJoinMissing},
      {"a file", file, TNote::SyncJoinMissing},
      {"another notebook's", SharedDir(), TNote::SyncJoinOtherNotebook},
  };
  for (const int language : {1, 2}) {
    ShowLanguage(language);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " in language " + std::to_string(language));
      host.Clear();
      host.AnswerFolder(c.dir);
      InSyncDialog([&](TSinhronizacija& d) {
        d.Button1Click(&d);
        EXPECT_EQ(d.Edit1->Text(), NoteText(TNote::SyncFolderNone, language));
      });
      const auto told = host.ShownOf(ShownBox::Notice);
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].text, NoteText(c.note, language).arg(QDir::toNativeSeparators(c.dir)));
      EXPECT_FALSE(Form1->Syncing());
    }
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'sync%'")), 0);
  EXPECT_FALSE(QFileInfo::exists(missing));
}

// The dialog speaks the window's language, its texts saying what syncing does.
TEST_F(WindowWithoutSync, TheDialogSpeaksTheWindowsLanguage) {
  const struct {
    int language;
    const char* caption;
    const char* choose;
    const char* stop;
    const char* says;
  } rows[] = {
      {1, "Sinhronizacija", "&Odaberi folder...", "&Prestani sinhronizovati", "upisuju šifrovane"},
      {2, "Sync", "&Choose folder...", "&Stop syncing", "written to the sync folder, encrypted"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.language);
    ShowLanguage(row.language);
    EXPECT_EQ(Form1->Sinhronizacija1->Caption(),
              row.language == 1 ? QStringLiteral("&Sinhronizacija...") : QStringLiteral("&Sync..."));
    InSyncDialog([&](TSinhronizacija& d) {
      EXPECT_EQ(d.Caption(), QString::fromUtf8(row.caption));
      EXPECT_EQ(d.Button1->Caption(), QString::fromUtf8(row.choose));
      EXPECT_EQ(d.Button2->Caption(), QString::fromUtf8(row.stop));
      EXPECT_TRUE(d.Label1->Caption().contains(QString::fromUtf8(row.says))) << d.Label1->Caption().toStdString();
      EXPECT_EQ(d.Edit1->Text(), NoteText(TNote::SyncFolderNone, row.language));
    });
  }
}

// Leaving stops the rounds and forgets the folder, and keeps every entry; choosing the same folder again goes on as
// the same device, and what the other machine wrote meanwhile comes in.
TEST_F(WindowSync, LeavingTheFolderStopsRoundsAndJoiningItAgainGoesOn) {
  WaitForFirstRound();
  const QString device = DeviceOfNotebook();
  host.Answer(mrNo);
  host.Answer(mrYes);
  InSyncDialog([&](TSinhronizacija& d) {
    EXPECT_EQ(d.Edit1->Text(), QDir::toNativeSeparators(SharedDir()));
    d.Button2Click(&d);
    EXPECT_TRUE(Form1->Syncing()) << "No keeps the folder";
    d.Button2Click(&d);
    EXPECT_EQ(d.Edit1->Text(), NoteText(TNote::SyncFolderNone, 1));
    EXPECT_FALSE(d.Button2->Enabled());
  });
  const auto asked = host.ShownOf(ShownBox::Message);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].text, NoteText(TNote::SyncLeaveAsk, 1).arg(QDir::toNativeSeparators(SharedDir())));
  EXPECT_FALSE(Form1->Syncing());
  ASSERT_TRUE(WaitFor([] { return RememberedDir().isEmpty(); }));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM notes")), 3);
  OtherAddsGulas();
  host.AnswerFolder(SharedDir());
  InSyncDialog([&](TSinhronizacija& d) { d.Button1Click(&d); });
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  EXPECT_TRUE(WaitFor([] { return Titles(Form1->naslov).contains(QStringLiteral("Gulaš")); }));
  EXPECT_EQ(DeviceOfNotebook(), device);
  EXPECT_EQ(RememberedDir(), SharedDir());
}

// Leaving does not wait for the notebook: while another program holds it for writing (a round under way waits the
// same), the window stops syncing at once, and the notebook forgets the folder once that program lets go.
TEST_F(WindowSync, LeavingWhileTheNotebookIsHeldDoesNotWaitForIt) {
  WaitForFirstRound();
  std::optional<TSqlDatabase> holder(std::in_place, QStringLiteral("db.mdb"), kNotebookPassword,
                                     TSqlDatabase::OpenMode::MustExist);
  holder->Exec(QStringLiteral("BEGIN IMMEDIATE"));
  host.Answer(mrYes);
  InSyncDialog([&](TSinhronizacija& d) {
    d.Button2Click(&d);
    EXPECT_EQ(d.Edit1->Text(), NoteText(TNote::SyncFolderNone, 1));
  });
  EXPECT_FALSE(Form1->Syncing());
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
  EXPECT_EQ(RememberedDir(), SharedDir()) << "forgotten only once the notebook is free";
  holder->Exec(QStringLiteral("ROLLBACK"));
  holder.reset();
  EXPECT_TRUE(WaitFor([] { return RememberedDir().isEmpty(); }));
  EXPECT_EQ(StatusLine(), QString());
}

// `notarium-db sync --folder DIR` run beside the open window: the window starts its rounds, and what the other
// machine publishes comes into its lists.
TEST_F(WindowWithoutSync, AFolderSetByTheToolWhileTheWindowIsOpenStartsItsRounds) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  ASSERT_FALSE(Form1->Syncing());
  ASSERT_TRUE(QDir().mkpath(SharedDir()));
  {
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSyncFolder shared = TSyncFolder::Join(SharedDir(), TNotebookKey());
    SyncRound(db, shared);
  }
  ASSERT_TRUE(WaitFor([] { return Form1->Syncing() && Form1->SyncRoundsDone() > 0; }));
  OtherAddsGulas();
  EXPECT_TRUE(WaitFor([] { return Titles(Form1->naslov).contains(QStringLiteral("Gulaš")); }));
}

// --- Many entries at once -------------------------------------------------------------------

class WindowSyncOnEmptyNotebook : public WindowSync {
protected:
  std::vector<SeedEntry> Seed() const override { return {}; }
};

// Another machine's notebook of thousands of entries arrives at once: the round runs beside the interface, whose
// events are never held up for long (a heartbeat's longest gap is a small part of the whole), and the window then
// offers every category and says where the changes came from.
TEST_F(WindowSyncOnEmptyNotebook, ThousandsOfEntriesArriveWithoutHoldingUpTheInterface) {
  constexpr int kCategories = 4;
  constexpr int kEntries = 3000;
  WaitForFirstRound();
  {
    TSqlDatabase db(OtherPath(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlTransaction transaction(db);
    for (int c = 1; c <= kCategories; ++c)
      db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Kategorija %1')").arg(c));
    TSqlStatement add = db.Prepare(
        QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES (?, ?, '2026-12-14', ?, 0)"));
    for (int i = 0; i < kEntries; ++i) {
      add.Reset();
      add.Bind(1, QStringLiteral("Zapis %1 — čćžšđ").arg(i));
      add.Bind(2, QStringLiteral("Tekst zapisa %1. ").arg(i).repeated(20));
      add.Bind(3, i % kCategories + 1);
      add.Step();
    }
    transaction.Commit();
  }
  const int before = Form1->SyncRoundsDone();
  OtherRound();
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longest = 0;
  QTimer heartbeat;
  heartbeat.setInterval(1);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  clock.start();
  heartbeat.start();

  ASSERT_TRUE(WaitFor([&] { return Form1->SyncRoundsDone() > before && Form1->ADOTable1->RecordCount() > 0; }));
  heartbeat.stop();
  // The time since the last beat counts too: the wait may end on the very turn that held the interface up.
  const qint64 total = clock.elapsed();
  longest = std::max(longest, total - last);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM notes")), kEntries);
  EXPECT_EQ(Form1->ADOTable1->RecordCount(), kCategories);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Sinhronizacija: izmjene stigle u \\d\\d:\\d\\d sa „laptop“$"))
                  .match(StatusLine())
                  .hasMatch())
      << StatusLine().toStdString();
  EXPECT_LT(longest, std::max<qint64>(100, total / 3))
      << "the interface was held up " << longest << " ms of " << total << " ms";
}

}  // namespace
