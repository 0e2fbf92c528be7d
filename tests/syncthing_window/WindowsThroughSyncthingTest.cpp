// Two machines' windows, A and B, each on a notebook of its own that syncs
// with its copy of a folder two real Syncthing instances on loopback carry
// between them: what one window stores shows in the other's list, and a title
// both change while the machines are apart ends, once they meet, as the same
// two entries in both windows (the winner and the kept conflict copy).
#include "TestHelper.h"

#include "app/Unit1.h"
#include "app/WindowSync.h"
#include "dialogs/DialogClasses.h"
#include "dialogs/NoviUnos.h"
#include "platform/Dispatch.h"
#include "settings/rsIniData.h"
#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"
#include "store/sync/NotebookSync.h"
#include "store/sync/SyncFolder.h"
#include "testing/SyncthingPair.h"
#include "testing/TestModalHost.h"
#include "testing/WindowDriving.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// How long a condition that Syncthing and the windows' rounds bring about is waited for at most.
constexpr int kPatienceMs = 60000;

class WindowsThroughSyncthing : public ::testing::Test {
protected:
  void SetUp() override {
    if (!TSyncthingPair::Installed()) GTEST_SKIP() << "syncthing is not installed (scripts/setup.sh installs it)";
    previous_ = QDir::currentPath();
    // Rounds soon after a save and after the folder changes, as the program's are, only sooner.
    TWindowSync::SetDelaysForTest(200, 200, 20);
    SetApplicationSettingsFolder(root_.path());
    RegisterDialogClasses();
    pair_.emplace(QDir(root_.path()).filePath(QStringLiteral("syncthing")));
    pair_->Start();
    // A's notebook has the entry both change; A makes the folder's key, and B joins once Syncthing has brought it.
    MakeNotebook(TSyncSide::A, {QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Recepti')"),
                                QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES "
                                               "('Sarma', 'Kupus.', '2026-12-14', 1, 0)")});
    pair_->WaitSynced();
    MakeNotebook(TSyncSide::B, {});
    // A's window is the application's, whose dialogs find it by name; B's stands beside it.
    QDir::setCurrent(Home(TSyncSide::A));
    Application->CreateForm(a_);
    QDir::setCurrent(Home(TSyncSide::B));
    b_ = ::CreateForm<TForm1>(nullptr);
    for (const TSyncSide side : {TSyncSide::A, TSyncSide::B}) ASSERT_TRUE(Window(side)->Syncing());
  }

  void TearDown() override {
    for (TForm1** window : {&a_, &b_}) {
      if (!*window) continue;
      Form1 = *window;
      (*window)->Close();
      delete *window;
      *window = nullptr;
    }
    Form1 = nullptr;
    if (pair_) {
      pair_->WaitSynced();
      EXPECT_TRUE(pair_->Conflicts().isEmpty()) << pair_->Conflicts().join(QLatin1Char('\n')).toStdString();
      pair_->CheckLoopbackOnly();
    }
    SetApplicationSettingsFolder(QString());
    TWindowSync::SetDelaysForTest(0, 0, 0);
    if (!previous_.isEmpty()) QDir::setCurrent(previous_);
  }

  QString Home(TSyncSide side) const {
    return QDir(root_.path()).filePath(side == TSyncSide::A ? QStringLiteral("a") : QStringLiteral("b"));
  }
  QString Notebook(TSyncSide side) const { return QDir(Home(side)).filePath(QStringLiteral("db.mdb")); }
  TForm1*& Window(TSyncSide side) { return side == TSyncSide::A ? a_ : b_; }

  // The notebook of that side, with `sql` run in it, having synced once with its copy of the folder.
  void MakeNotebook(TSyncSide side, const QStringList& sql) {
    ASSERT_TRUE(QDir().mkpath(Home(side)));
    CreateNotebook(Notebook(side));
    TSqlDatabase db(Notebook(side), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    for (const QString& statement : sql) db.Exec(statement);
    TSyncFolder folder = TSyncFolder::Join(pair_->Folder(side), TNotebookKey());
    TSyncOptions options;
    options.deviceName = side == TSyncSide::A ? QStringLiteral("desktop") : QStringLiteral("laptop");
    SyncRound(db, folder, options);
  }

  // The window of that side is the one the dialogs reach, on its own notebook's folder.
  TForm1* On(TSyncSide side) {
    QDir::setCurrent(Home(side));
    Form1 = Window(side);
    return Form1;
  }

  static bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kPatienceMs); }

  // How many change files that side's copy of the folder holds.
  int ChangeFiles(TSyncSide side) const {
    int count = 0;
    QDirIterator it(pair_->Folder(side), {QStringLiteral("*.chg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      ++count;
    }
    return count;
  }
  // Renames the entry `from` in that window's search list, as the user does with the list's rename button.
  void Rename(TSyncSide side, const QString& from, const QString& to) {
    TForm1* window = On(side);
    ASSERT_TRUE(window->naslov->Locate(QStringLiteral("Title"), from));
    host_.AnswerInput(true, to);
    window->SpeedButton4Click(window);
  }

  TestModalHost host_;
  QTemporaryDir root_;
  QString previous_;
  std::optional<TSyncthingPair> pair_;
  TForm1* a_ = nullptr;
  TForm1* b_ = nullptr;
};

TEST_F(WindowsThroughSyncthing, WhatOneWindowStoresTheOtherListsAndBothKeepATitleChangedOnBoth) {
  const QString recepti = QStringLiteral("Recepti");
  ASSERT_TRUE(ShowCategory(On(TSyncSide::A)->DBLookupComboBox1, recepti));
  // An entry added in A's window, through its new entry dialog.
  host_.OnModal([](TCustomForm& form) {
    auto& d = dynamic_cast<TNoviUnos&>(form);
    form.Activate();
    d.Edit1->SetText(QStringLiteral("Gulaš"));
    d.Memo1->SetText(QStringLiteral("Meso i luk."));
    d.Button1Click(nullptr);
    d.Button2Click(nullptr);
  });
  host_.Answer(mrYes);
  Dispatch([this] { a_->Noviunos1Click(a_); });
  ASSERT_TRUE(host_.Errors().empty()) << host_.Errors()[0].toStdString();
  ASSERT_TRUE(WaitFor([&] {
    return ShowCategory(b_->DBLookupComboBox1, recepti) && ListTitles(b_->naslov).contains(QStringLiteral("Gulaš"));
  })) << ListTitles(b_->naslov).join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(ListTitles(b_->naslov).contains(QStringLiteral("Sarma")));

  // Apart, each machine gives the same entry a title of its own, and publishes it.
  pair_->Disconnect();
  const int filesA = ChangeFiles(TSyncSide::A);
  const int filesB = ChangeFiles(TSyncSide::B);
  Rename(TSyncSide::A, QStringLiteral("Sarma"), QStringLiteral("Sarma s mesom"));
  Rename(TSyncSide::B, QStringLiteral("Sarma"), QStringLiteral("Sarma posna"));
  ASSERT_TRUE(WaitFor([&] { return ChangeFiles(TSyncSide::A) > filesA && ChangeFiles(TSyncSide::B) > filesB; }));

  // Together again: both windows list the winner and the losing title's conflict copy, alike.
  pair_->Reconnect();
  const auto settled = [&] {
    for (TForm1* window : {a_, b_}) {
      const QStringList titles = ListTitles(window->naslov);
      if (titles.size() != 3 || titles.filter(QStringLiteral("(sukob: ")).size() != 1) return false;
    }
    return ListTitles(a_->naslov) == ListTitles(b_->naslov);
  };
  ASSERT_TRUE(WaitFor(settled)) << ListTitles(a_->naslov).join(QLatin1Char(',')).toStdString() << " | "
                                << ListTitles(b_->naslov).join(QLatin1Char(',')).toStdString();
  const QStringList titles = ListTitles(a_->naslov);
  EXPECT_EQ(titles.filter(QStringLiteral("Sarma")).size(), 2) << titles.join(QLatin1Char(',')).toStdString();
  // Whatever the last rounds still carry, both notebooks end alike.
  ASSERT_TRUE(WaitFor([&] {
    return WriteExport(ReadNotebook(Notebook(TSyncSide::A)), TExportFormat::Json) ==
           WriteExport(ReadNotebook(Notebook(TSyncSide::B)), TExportFormat::Json);
  }));
}

}  // namespace
