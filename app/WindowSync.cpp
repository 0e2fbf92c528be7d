#include "app/WindowSync.h"

#include "app/Unit1.h"
#include "store/engine/Sqlite.h"
#include "store/sync/SyncFolder.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QTime>

#include <utility>

namespace {

constexpr int kAfterStoreMs = 3000;
constexpr int kAfterFolderMs = 1000;
constexpr int kPollMs = 1000;
constexpr int kRetryMs = 30000;
constexpr int kLaterMs = 500;

int gAfterStoreMs = kAfterStoreMs;
int gAfterFolderMs = kAfterFolderMs;
int gPollMs = kPollMs;

}  // namespace

void TWindowSync::SetDelaysForTest(int storedMs, int folderMs, int pollMs) {
  gAfterStoreMs = storedMs > 0 ? storedMs : kAfterStoreMs;
  gAfterFolderMs = folderMs > 0 ? folderMs : kAfterFolderMs;
  gPollMs = pollMs > 0 ? pollMs : kPollMs;
}

TWindowSync::TWindowSync(QString path, TNotebookKey key, QString dir, std::function<qint64()> changes,
                         std::function<TSyncLanguage()> language, std::function<void(const TSyncOutcome&)> done)
    : FPath(std::move(path)),
      FKey(std::move(key)),
      FDir(std::move(dir)),
      FChanges(std::move(changes)),
      FLanguage(std::move(language)),
      FDone(std::move(done)) {
  FSeenChanges = FChanges();
  // The window's own saves are many code paths (the lists, every dialog): its connection's count of changed rows
  // sees them all.
  FPoll.setInterval(gPollMs);
  connect(&FPoll, &QTimer::timeout, this, [this] { LookForStoredChanges(); });
  FPoll.start();
  FAfterStore.setSingleShot(true);
  FAfterStore.setInterval(gAfterStoreMs);
  connect(&FAfterStore, &QTimer::timeout, this, [this] { RunSoon(); });
  FAfterFolder.setSingleShot(true);
  FAfterFolder.setInterval(gAfterFolderMs);
  connect(&FAfterFolder, &QTimer::timeout, this, [this] { RunSoon(); });
  FRetry.setSingleShot(true);
  FRetry.setInterval(kRetryMs);
  connect(&FRetry, &QTimer::timeout, this, [this] { RunSoon(); });
  FLater.setSingleShot(true);
  FLater.setInterval(kLaterMs);
  connect(&FLater, &QTimer::timeout, this, [this] {
    if (const std::function<void()> call = std::exchange(FLaterCall, {})) call();
  });
  // A sync engine writes a file in several steps: the round waits for the folder to settle.
  const auto folderChanged = [this](const QString&) {
    Watch();
    FAfterFolder.start();
  };
  connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, folderChanged);
  Watch();
  FThread = std::thread([this] { Worker(); });
}

TWindowSync::~TWindowSync() {
  {
    const std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TWindowSync::RunSoon() {
  {
    const std::lock_guard lock(FMutex);
    FPending = true;
    FRoundLanguage = FLanguage();
  }
  FWake.notify_all();
}

void TWindowSync::Later(std::function<void()> follow) {
  FLaterCall = std::move(follow);
  FLater.start();
}

void TWindowSync::LookForStoredChanges() {
  const qint64 now = FChanges();
  if (now == FSeenChanges) return;
  FSeenChanges = now;
  if (now >= 0) FAfterStore.start();
}

// This device's own folder is left out: what a round writes there would only start another round.
void TWindowSync::Watch() {
  QStringList wanted;
  const QDir dir(FDir);
  if (dir.exists()) {
    wanted << FDir;
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (sub != FDevice && TSyncFolder::ValidName(sub)) wanted << dir.filePath(sub);
  }
  QStringList watched = FWatcher.directories();
  QStringList gone;
  for (const QString& path : watched)
    if (!wanted.contains(path)) gone << path;
  if (!gone.isEmpty()) FWatcher.removePaths(gone);
  QStringList added;
  for (const QString& path : wanted)
    if (!watched.contains(path)) added << path;
  if (!added.isEmpty()) FWatcher.addPaths(added);
}

void TWindowSync::Worker() {
  std::unique_lock lock(FMutex);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || FPending; });
    if (FStop) return;
    FPending = false;
    const TSyncLanguage language = FRoundLanguage;
    lock.unlock();
    const TSyncOutcome outcome = Round(language);
    lock.lock();
    // Handed to the interface thread; dropped with this object when the window closes first.
    QMetaObject::invokeMethod(
        this, [this, outcome] { Finish(outcome); }, Qt::QueuedConnection);
  }
}

TSyncOutcome TWindowSync::Round(TSyncLanguage language) {
  TSyncOutcome outcome;
  outcome.dir = FDir;
  try {
    TSqlDatabase db(FPath, FKey, TSqlDatabase::OpenMode::MustExist);
    const std::optional<TRememberedFolder> remembered = RememberedFolder(db);
    if (!remembered) {
      outcome.kind = TSyncOutcome::TKind::NoFolder;
      return outcome;
    }
    outcome.dir = remembered->dir;
    TSyncFolder folder = TSyncFolder::Open(remembered->dir, remembered->key);
    TSyncOptions options;
    options.language = language;
    const TSyncReport report = SyncRound(db, folder, options);
    outcome.device = report.device;
    for (const TSyncAppliedFile& applied : report.applied) {
      const QString name = applied.name.isEmpty() ? applied.device : applied.name;
      if (!outcome.from.contains(name)) outcome.from << name;
    }
    outcome.changed = !report.applied.isEmpty() || report.conflicts > 0;
    outcome.skipped = static_cast<int>(report.skipped.size());
  } catch (const ESyncFolderError& e) {
    const bool missing = e.Fault == TSyncFolderFault::Missing || e.Fault == TSyncFolderFault::NotAFolder;
    outcome.kind = missing ? TSyncOutcome::TKind::FolderMissing : TSyncOutcome::TKind::FolderUnusable;
    outcome.message = e.Message();
  } catch (const EDatabaseError& e) {
    outcome.kind = e.Kind() == TDbFailure::Locked ? TSyncOutcome::TKind::Busy : TSyncOutcome::TKind::Failed;
    outcome.message = e.Message();
  } catch (const Exception& e) {
    outcome.kind = TSyncOutcome::TKind::Failed;
    outcome.message = e.Message();
  } catch (const std::exception& e) {
    outcome.kind = TSyncOutcome::TKind::Failed;
    outcome.message = QString::fromLocal8Bit(e.what());
  }
  return outcome;
}

void TWindowSync::Finish(const TSyncOutcome& outcome) {
  ++FRoundsDone;
  if (!outcome.device.isEmpty()) FDevice = outcome.device;
  FDir = outcome.dir;
  Watch();
  using TKind = TSyncOutcome::TKind;
  if (outcome.kind == TKind::FolderMissing || outcome.kind == TKind::Busy || outcome.kind == TKind::FolderUnusable)
    FRetry.start();
  if (FDone) FDone(outcome);
}

// --- The window's side ------------------------------------------------------------------

void TForm1::StartSync() {
  FSync.reset();
  if (!ADOConnection1->Connected()) return;
  const std::optional<TRememberedFolder> remembered = RememberedFolder(ADOConnection1->Database());
  if (!remembered) return;
  const QPointer<TForm1> self(this);
  FSync = std::make_unique<TWindowSync>(
      ADOConnection1->FileName(), ADOConnection1->Key(), remembered->dir,
      [self]() -> qint64 {
        return self && self->ADOConnection1->Connected() ? self->ADOConnection1->Database().TotalChanges() : -1;
      },
      // Edit2 holds the language the window shows from its first activation on, and the one it is about to show
      // before it.
      [self] {
        return self && self->Edit2->Text() == QLatin1String("2") ? TSyncLanguage::English : TSyncLanguage::Serbian;
      },
      [self](const TSyncOutcome& outcome) {
        if (self) self->SyncRoundDone(outcome);
      });
  FSync->RunSoon();
}

int TForm1::SyncRoundsDone() const { return FSync ? FSync->RoundsDone() : 0; }

void TForm1::SyncRoundDone(const TSyncOutcome& outcome) {
  using TKind = TSyncOutcome::TKind;
  const QString dir = QDir::toNativeSeparators(outcome.dir);
  switch (outcome.kind) {
    case TKind::Done:
      FSyncProblem.reset();
      if (outcome.skipped > 0) {
        FSyncProblem = TNote::SyncSkipped;
        FSyncProblemArg = QString::number(outcome.skipped);
      }
      break;
    case TKind::FolderMissing:
      FSyncProblem = TNote::SyncFolderMissing;
      FSyncProblemArg = dir;
      break;
    case TKind::FolderUnusable:
      FSyncProblem = TNote::SyncFolderUnusable;
      FSyncProblemArg = dir;
      break;
    // Tried again shortly; nothing to tell meanwhile.
    case TKind::Busy: break;
    case TKind::Failed:
      FSyncProblem = TNote::SyncFailed;
      FSyncProblemArg.clear();
      break;
    case TKind::NoFolder: FSyncProblem.reset(); break;
  }
  if (!outcome.from.isEmpty()) {
    FSyncArrivedAt = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    FSyncFrom = outcome.from;
  }
  ShowSearchNote();
  if (outcome.changed) FollowSyncedChanges();
}

void TForm1::FollowSyncedChanges() {
  if (!ADOConnection1->Connected()) return;
  if (DialogsOpen() > 0 || QApplication::activeModalWidget()) {
    // A box of the window's own closes without telling: looked at again shortly.
    if (!std::exchange(FSyncRefreshPending, true) && FSync)
      FSync->Later([this] {
        if (std::exchange(FSyncRefreshPending, false)) FollowSyncedChanges();
      });
    return;
  }
  FSyncRefreshPending = false;
  FFollowingSync = true;
  const auto done = qScopeGuard([this] { FFollowingSync = false; });
  CategoriesChanged();
  if (!FEveryCategoryShown) RerunQuery(naslov);
  RerunQuery(ADOQuery1);
}

void TForm1::DialogClosed() {
  if (std::exchange(FSyncRefreshPending, false)) FollowSyncedChanges();
}

QString TForm1::SyncLine() const {
  QStringList parts;
  if (!FSyncFrom.isEmpty()) {
    const bool english = lgLang1->ActiveLanguage() == kEnglish;
    const QString between = english ? QStringLiteral("\", \"") : QStringLiteral("“, „");
    parts << Note(TNote::SyncArrived).arg(FSyncArrivedAt, FSyncFrom.join(between));
  }
  if (FSyncProblem)
    parts << (FSyncProblemArg.isEmpty() ? Note(*FSyncProblem) : Note(*FSyncProblem).arg(FSyncProblemArg));
  return parts.join(QStringLiteral("  ·  "));
}
