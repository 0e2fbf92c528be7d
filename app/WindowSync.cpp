#include "app/WindowSync.h"

#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "store/engine/ListStatements.h"
#include "store/engine/NotebookKey.h"
#include "store/engine/Sqlite.h"
#include "store/sync/SyncFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTime>

#include <atomic>
#include <chrono>
#include <ctime>
#include <utility>

namespace {

constexpr int kAfterStoreMs = 3000;
// Files in the folder appear whole (a sync engine writes under a hidden name and renames), so the wait after the
// folder changes only gathers a burst of them into one round: a device's files of one round, or an engine that
// brings a backlog, arrive within a few milliseconds of each other.
constexpr int kAfterFolderMs = 250;
// The window's own saves are noticed by its connection's count of changed rows, a number in memory: looking at it
// four times a second costs nothing, and a save waits no longer than the delay above for its round.
constexpr int kPollMs = 250;
constexpr int kRetryMs = 30000;
constexpr int kLaterMs = 500;

int gAfterStoreMs = kAfterStoreMs;
int gAfterFolderMs = kAfterFolderMs;
int gPollMs = kPollMs;
std::atomic<int> gConnectionsOpened{0};

qint64 SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

qint64 ThreadProcessorNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void TSyncTouched::Add(const TSyncTouched& more) {
  categories = categories || more.categories;
  entries = entries || more.entries;
  if (entriesIn.isEmpty())
    entriesIn = more.entriesIn;
  else
    entriesIn.unite(more.entriesIn);
}

int TWindowSync::ConnectionsOpened() { return gConnectionsOpened; }

TSqlDatabase& TWindowSync::Connection() {
  // Another file put in the notebook's place (a backup restored, a copy moved in) has another identity.
  const std::optional<TFileIdentity> file = FileIdentityOf(FPath);
  if (FDb && file != FDbFile) FDb.reset();
  if (!FDb) {
    FDb = std::make_unique<TSqlDatabase>(FPath, FKey, TSqlDatabase::OpenMode::MustExist);
    ++gConnectionsOpened;
    FDbFile = file;
  }
  return *FDb;
}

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

TWindowSync::TWindowSync(QString path, TNotebookKey key, TRememberedFolder joined, std::function<qint64()> changes,
                         std::function<TSyncLanguage()> language, std::function<void(const TSyncOutcome&)> done)
    : TWindowSync(std::move(path), std::move(key), joined.dir, std::move(changes), std::move(language),
                  std::move(done)) {
  const std::lock_guard lock(FMutex);
  FJoined = std::move(joined);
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

void TWindowSync::Leave() {
  {
    const std::lock_guard lock(FMutex);
    FLeave = true;
  }
  FWake.notify_all();
}

void TWindowSync::Worker() {
  std::unique_lock lock(FMutex);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || FPending || FLeave; });
    // Before stopping: a leave asked for is done even as the window closes.
    if (FLeave) {
      lock.unlock();
      const TSyncOutcome outcome = Forget();
      QMetaObject::invokeMethod(
          this, [this, outcome] { Finish(outcome); }, Qt::QueuedConnection);
      return;
    }
    if (FStop) return;
    FPending = false;
    const TSyncLanguage language = FRoundLanguage;
    lock.unlock();
    const qint64 started = SteadyNs();
    const qint64 processor = ThreadProcessorNs();
    TSyncOutcome outcome = Round(language);
    outcome.processorNs = ThreadProcessorNs() - processor;
    outcome.startedNs = started;
    outcome.endedNs = SteadyNs();
    lock.lock();
    // Handed to the interface thread; dropped with this object when the window closes first.
    QMetaObject::invokeMethod(
        this, [this, outcome] { Finish(outcome); }, Qt::QueuedConnection);
  }
}

TSyncOutcome TWindowSync::Round(TSyncLanguage language) {
  TSyncOutcome outcome;
  outcome.dir = FDir;
  // A connection that failed other than by waiting for another program may not be usable: the next round opens
  // another.
  bool keep = false;
  const auto drop = qScopeGuard([&] {
    // Kept idle, it holds no transaction: a backup or another program's write goes on beside it.
    if (!keep || (FDb && FDb->InTransaction())) FDb.reset();
  });
  try {
    TSqlDatabase& db = Connection();
    std::optional<TRememberedFolder> remembered;
    bool joining = false;
    {
      const std::lock_guard lock(FMutex);
      if (FJoined) {
        remembered = TRememberedFolder{FJoined->dir, FJoined->key.Copy()};
        joining = true;
      }
    }
    if (!remembered) remembered = RememberedFolder(db);
    if (!remembered) {
      outcome.kind = TSyncOutcome::TKind::NoFolder;
      keep = true;
      return outcome;
    }
    outcome.dir = remembered->dir;
    TSyncFolder folder = TSyncFolder::Open(remembered->dir, remembered->key);
    TSyncOptions options;
    options.language = language;
    const TSyncReport report = SyncRound(db, folder, options);
    // The notebook remembers the folder now: later rounds take it from there, as rounds of the tool do.
    if (joining) {
      const std::lock_guard lock(FMutex);
      FJoined.reset();
    }
    outcome.device = report.device;
    for (const TSyncAppliedFile& applied : report.applied) {
      const QString name = applied.name.isEmpty() ? applied.device : applied.name;
      if (!outcome.from.contains(name)) outcome.from << name;
    }
    outcome.changed = !report.applied.isEmpty() || report.conflicts > 0;
    outcome.written.categories = report.written.categories;
    outcome.written.entries = !report.written.entries.isEmpty();
    outcome.written.entriesIn = report.written.entriesIn;
    outcome.skipped = static_cast<int>(report.skipped.size());
    keep = true;
  } catch (const ESyncFolderError& e) {
    keep = true;
    const bool missing = e.Fault == TSyncFolderFault::Missing || e.Fault == TSyncFolderFault::NotAFolder;
    outcome.kind = missing ? TSyncOutcome::TKind::FolderMissing : TSyncOutcome::TKind::FolderUnusable;
    outcome.message = e.Message();
  } catch (const EDatabaseError& e) {
    keep = e.Kind() == TDbFailure::Locked && FDb != nullptr;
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

TSyncOutcome TWindowSync::Forget() {
  TSyncOutcome outcome;
  outcome.dir = FDir;
  outcome.kind = TSyncOutcome::TKind::NoFolder;
  outcome.left = true;
  try {
    ForgetFolder(Connection());
  } catch (const Exception& e) {
    outcome.kind = TSyncOutcome::TKind::Failed;
    outcome.message = e.Message();
  }
  return outcome;
}

void TWindowSync::Finish(const TSyncOutcome& outcome) {
  ++FRoundsDone;
  if (outcome.left) FLeft = true;
  if (!outcome.device.isEmpty()) FDevice = outcome.device;
  FDir = outcome.dir;
  Watch();
  using TKind = TSyncOutcome::TKind;
  if (outcome.kind == TKind::FolderMissing || outcome.kind == TKind::Busy || outcome.kind == TKind::FolderUnusable)
    FRetry.start();
  const qint64 handedBack = SteadyNs();
  const qint64 processor = ThreadProcessorNs();
  if (FDone) FDone(outcome);
  FLastTimes = {outcome.startedNs, outcome.endedNs, outcome.processorNs,
                handedBack,        SteadyNs(),      ThreadProcessorNs() - processor};
}

// --- The window's side ------------------------------------------------------------------

namespace {

// The notebook's file and its log as another program's commit leaves them: their sizes and times of change, read
// without touching the notebook, so that no lock of another program's holds the interface up.
QString FilesSeen(const QString& path) {
  QStringList seen;
  for (const QString& file : {path, path + QStringLiteral("-wal")}) {
    const QFileInfo info(file);
    seen << (info.exists() ? QStringLiteral("%1@%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch())
                           : QStringLiteral("-"));
  }
  return seen.join(QLatin1Char(' '));
}

}  // namespace

void TForm1::StartSync(std::optional<TRememberedFolder> joined) {
  FSync.reset();
  // A leave under way ends first: it would forget the folder the new rounds sync with.
  FSyncLeaving.reset();
  if (!FSyncLook) {
    FSyncLook = std::make_unique<QTimer>();
    FSyncLook->setInterval(gPollMs);
    connect(FSyncLook.get(), &QTimer::timeout, this, [this] { LookForSyncFolder(); });
    FSyncLook->start();
  }
  if (!ADOConnection1->Connected()) return;
  QString dir;
  if (!joined) {
    FSyncFilesSeen = FilesSeen(ADOConnection1->FileName());
    const std::optional<TRememberedFolder> remembered = RememberedFolder(ADOConnection1->Database());
    if (!remembered) return;
    dir = remembered->dir;
  }
  const QPointer<TForm1> self(this);
  auto changes = [self]() -> qint64 {
    return self && self->ADOConnection1->Connected() ? self->ADOConnection1->Database().TotalChanges() : -1;
  };
  // Edit2 holds the language the window shows from its first activation on, and the one it is about to show
  // before it.
  auto language = [self] {
    return self && self->Edit2->Text() == QLatin1String("2") ? TSyncLanguage::English : TSyncLanguage::Serbian;
  };
  auto done = [self](const TSyncOutcome& outcome) {
    if (self) self->SyncRoundDone(outcome);
  };
  if (joined)
    FSync = std::make_unique<TWindowSync>(ADOConnection1->FileName(), ADOConnection1->Key(), std::move(*joined),
                                          changes, language, done);
  else
    FSync =
        std::make_unique<TWindowSync>(ADOConnection1->FileName(), ADOConnection1->Key(), dir, changes, language, done);
  FSync->RunSoon();
}

// Only a commit can have made the notebook remember a folder: the remembered folder is read only once the
// notebook's files have changed since the last look.
void TForm1::LookForSyncFolder() {
  if (FSync || (FSyncLeaving && !FSyncLeaving->Left()) || !ADOConnection1->Connected()) return;
  const QString seen = FilesSeen(ADOConnection1->FileName());
  if (seen == FSyncFilesSeen) return;
  FSyncFilesSeen = seen;
  try {
    if (RememberedFolder(ADOConnection1->Database())) StartSync();
  } catch (const Exception&) {
    // Another program holds the notebook: looked at again at the next turn.
    FSyncFilesSeen.clear();
  }
}

QString TForm1::SyncFolder() const {
  if (FSync) return FSync->Dir();
  if (FSyncLeaving && !FSyncLeaving->Left()) return {};
  if (!ADOConnection1->Connected()) return {};
  const std::optional<TRememberedFolder> remembered = RememberedFolder(ADOConnection1->Database());
  return remembered ? remembered->dir : QString();
}

bool TForm1::JoinSyncFolder(const QString& dir) {
  if (!OfferWayToNotebook()) return false;
  const QString shown = QDir::toNativeSeparators(dir);
  const QFileInfo folder(dir);
  if (!folder.isDir()) {
    ShowMessage(Note(TNote::SyncJoinMissing).arg(shown));
    return false;
  }
  if (!folder.isWritable()) {
    ShowMessage(Note(TNote::SyncJoinUnwritable).arg(shown));
    return false;
  }
  // A passphrase's key is wiped once it has opened the notebook: the folder's key is derived from the passphrase
  // asked again, once it is known to open this notebook.
  TNotebookKey key = ADOConnection1->Key();
  if (key.OwnPassphrase()) {
    QString typed;
    if (!PasswordQuery(Note(TNote::PassphraseCaption),
                       Note(TNote::PassphraseAsked).arg(QDir::toNativeSeparators(ADOConnection1->FileName())), typed))
      return false;
    TSecret utf8(typed.toUtf8());
    typed.fill(QChar(0));
    try {
      const TSqlDatabase tried(ADOConnection1->FileName(), TNotebookKey::Passphrase(utf8.Copy()),
                               TSqlDatabase::OpenMode::ReadOnly);
    } catch (const EDatabaseError& e) {
      if (e.Kind() != TDbFailure::OtherKey) throw;
      ShowMessage(Note(TNote::PassphraseWrong));
      return false;
    }
    key = TNotebookKey::Passphrase(std::move(utf8));
  }
  std::optional<TSyncFolder> joined;
  try {
    const TBusyCursor busy;
    joined.emplace(TSyncFolder::Join(QFileInfo(dir).absoluteFilePath(), key));
  } catch (const ESyncFolderError& e) {
    TNote note = TNote::SyncJoinUnusable;
    if (e.Fault == TSyncFolderFault::Missing || e.Fault == TSyncFolderFault::NotAFolder) note = TNote::SyncJoinMissing;
    if (e.Fault == TSyncFolderFault::WrongKey) note = TNote::SyncJoinOtherNotebook;
    if (e.Fault == TSyncFolderFault::Unwritable) note = TNote::SyncJoinUnwritable;
    ShowMessage(Note(note).arg(shown));
    return false;
  }
  FSyncProblem.reset();
  ShowSearchNote();
  StartSync(TRememberedFolder{joined->Dir(), joined->Key().Copy()});
  return true;
}

void TForm1::LeaveSyncFolder() {
  if (FSync) {
    // The rounds' own thread forgets the folder once its round under way has ended: the window does not wait.
    FSync->Leave();
    FSyncLeaving = std::move(FSync);
  } else if (ADOConnection1->Connected()) {
    ForgetFolder(ADOConnection1->Database());
  }
  FSyncProblem.reset();
  FSyncFrom.clear();
  ShowSearchNote();
}

int TForm1::SyncRoundsDone() const { return FSync ? FSync->RoundsDone() : 0; }

void TForm1::SyncRoundDone(const TSyncOutcome& outcome) {
  using TKind = TSyncOutcome::TKind;
  if (outcome.left) {
    // Its thread has ended; the object goes with the next rounds or the window.
    if (ADOConnection1->Connected()) FSyncFilesSeen = FilesSeen(ADOConnection1->FileName());
    // The notebook still remembers the folder, and syncs with it at the next start.
    if (outcome.kind == TKind::Failed) {
      FSyncProblem = TNote::SyncFailed;
      FSyncProblemArg.clear();
      ShowSearchNote();
    }
    return;
  }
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
  if (outcome.changed) {
    // Gathered until the lists follow: a round's changes may wait for a dialog to close, and the next round's
    // join them.
    FSyncWritten.Add(outcome.written);
    FollowSyncedChanges();
  }
}

// A list of one category shows what was written into it or out of it; a search, any entry written.
bool TForm1::ShowsWritten(TADOQuery* list) const {
  if (!list->Active() || list->SQL()->Text().isEmpty()) return false;
  const std::optional<TCategoryStatement> shown = ReadCategoryStatement(list->SQL()->Text());
  if (!shown) return FSyncWritten.categories || FSyncWritten.entries;
  // A list of every category names each entry's category.
  if (shown->category == kEveryCategory) return FSyncWritten.categories || FSyncWritten.entries;
  if (shown->kind == TCategoryStatement::Kind::Search) return FSyncWritten.entries;
  return FSyncWritten.entriesIn.contains(shown->category);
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
  const auto done = qScopeGuard([this] {
    FFollowingSync = false;
    FSyncWritten = {};
  });
  // Re-reading a list of tens of thousands of entries holds the window up for a good part of a second: only the
  // lists that show what the round wrote are read again.
  const bool naslovWritten = ShowsWritten(naslov);
  const bool favouritesWritten = ShowsWritten(ADOQuery1);
  // The categories' list re-reads the entries of every category itself.
  if (FSyncWritten.categories) CategoriesChanged();
  if (naslovWritten && !(FSyncWritten.categories && FEveryCategoryShown)) RerunQuery(naslov);
  if (favouritesWritten && ADOQuery1->Active()) RerunQuery(ADOQuery1);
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
