// Notebooks of several devices and their sync folders, for the round's tests:
// each device has a folder of its own (sharing one key file), and a test
// carries change files between them as a sync engine would, in the order it
// chooses. Each device's clock is a number the test sets.
#pragma once

#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"
#include "store/sync/NotebookSync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

// 2026-01-01 00:00 UTC, the tests' "now".
constexpr qint64 kTestNow = 1767225600000;

struct TDevice {
  QString name;
  QString notebook;
  QString folder;
  qint64 clock = kTestNow;
  TSyncLanguage language = TSyncLanguage::English;
  int snapshotAfter = 0;
  TSyncReport last;
  // One key object for all of the device's opens: it derives the notebook's key once.
  TNotebookKey key;
  std::optional<TSecret> folderKey;
  // Called with the round's connection before each round: a test's fault seam, or a watch on what the round reads.
  std::function<void(TSqlDatabase&)> opened;

  TSyncFolder Folder() {
    if (folderKey) return TSyncFolder::Open(folder, *folderKey);
    TSyncFolder joined = TSyncFolder::Join(folder, TNotebookKey());
    folderKey = joined.Key().Copy();
    return joined;
  }

  // One round; each round's clock is a second after the last.
  TSyncReport Round() {
    clock += 1000;
    TSqlDatabase db(notebook, key, TSqlDatabase::OpenMode::MustExist);
    if (opened) opened(db);
    TSyncFolder f = Folder();
    TSyncOptions options;
    options.language = language;
    options.snapshotAfter = snapshotAfter;
    options.deviceName = name;
    options.machine = QStringLiteral("test machine");
    options.wallClock = [this] { return clock; };
    if (opened) opened(db);
    last = SyncRound(db, f, options);
    return last;
  }
  void Exec(const QString& sql) const {
    TSqlDatabase db(notebook, key, TSqlDatabase::OpenMode::MustExist);
    db.Exec(sql);
  }
  qint64 Count(const QString& sql) const {
    TSqlDatabase db(notebook, key, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement st = db.Prepare(sql);
    return st.Step() ? st.ColumnInt64(0) : -1;
  }
  QString Text(const QString& sql) const {
    TSqlDatabase db(notebook, key, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement st = db.Prepare(sql);
    return st.Step() ? st.Column(0).toString() : QStringLiteral("<none>");
  }
  QByteArray Export() const { return WriteExport(ReadNotebook(notebook, key), TExportFormat::Json); }
};

class SyncFixture : public ::testing::Test {
protected:
  // A new device with an empty notebook and a folder of its own, or the folder of `sharing` (as a network share is
  // one folder for all).
  TDevice& Device(const QString& name, TDevice* sharing = nullptr) {
    auto device = std::make_unique<TDevice>();
    device->name = name;
    const QString stem = QStringLiteral("%1-%2").arg(name).arg(++FMade);
    device->notebook = FDir.filePath(stem + QStringLiteral(".mdb"));
    device->folder = sharing ? sharing->folder : FDir.filePath(QStringLiteral("folder-") + stem);
    QDir().mkpath(device->folder);
    CreateNotebook(device->notebook);
    // Every folder has the key file of the first, as a sync engine would have carried it.
    if (sharing) {
      device->folderKey = sharing->Folder().Key().Copy();
    } else if (!FDevices.empty()) {
      TDevice& first = *FDevices.begin()->second;
      QFile::copy(QDir(first.folder).filePath(TSyncFolder::KeyFileName()),
                  QDir(device->folder).filePath(TSyncFolder::KeyFileName()));
      device->folderKey = first.Folder().Key().Copy();
    } else {
      device->Folder();
    }
    TDevice& made = *device;
    FDevices[name] = std::move(device);
    return made;
  }
  // The change files in `from`'s folder, relative to it ("<device>/<n>.chg"), in the folder's order.
  static QStringList Files(TDevice& from) {
    QStringList files;
    for (const TChangeFileName& f : from.Folder().ChangeFiles()) files << QDir(from.folder).relativeFilePath(f.path);
    return files;
  }
  // Copies one change file into `to`'s folder, as a sync engine does.
  static void Carry(const TDevice& from, const QString& file, const TDevice& to) {
    const QString target = QDir(to.folder).filePath(file);
    if (QFile::exists(target)) return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_TRUE(QFile::copy(QDir(from.folder).filePath(file), target)) << file.toStdString();
  }
  // Every change file of `from`'s folder into `to`'s.
  static void CarryAll(TDevice& from, const TDevice& to) {
    for (const QString& f : Files(from)) Carry(from, f, to);
  }
  // Each device carries its files to every other, then every device has a round, twice: all have seen everything.
  void Settle() {
    for (int pass = 0; pass < 2; ++pass) {
      for (auto& [n, a] : FDevices) a->Round();
      for (auto& [n, a] : FDevices)
        for (auto& [m, b] : FDevices)
          if (a != b) CarryAll(*a, *b);
    }
    for (auto& [n, a] : FDevices) a->Round();
  }

  // A's and B's one entry, body 'b', changed on both at once (B's edit later), then the text kept of it changed on
  // both at once again: a text kept of a kept text.
  void KeepAConflictOfAKeptText(TDevice& a, TDevice& b) {
    Settle();
    b.clock = a.clock + 500;
    a.Exec(QStringLiteral("UPDATE notes SET Body = 'b-a'"));
    b.Exec(QStringLiteral("UPDATE notes SET Body = 'b-b'"));
    Settle();
    b.clock = a.clock + 500;
    a.Exec(QStringLiteral("UPDATE notes SET Body = 'kept-a' WHERE Body = 'b-a'"));
    b.Exec(QStringLiteral("UPDATE notes SET Body = 'kept-b' WHERE Body = 'b-a'"));
    Settle();
  }

  // In memory where the system has room for it: a test's hundreds of rounds each commit, and each commit would
  // otherwise wait for the disk, which is not what is tested here.
  QTemporaryDir FDir{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                         ? QStringLiteral("/dev/shm/notarium-sync-XXXXXX")
                         : QDir::tempPath() + QStringLiteral("/notarium-sync-XXXXXX")};
  int FMade = 0;
  std::map<QString, std::unique_ptr<TDevice>> FDevices;
};
