// The window's side of a notebook kept on several machines: while the open
// notebook remembers a sync folder, rounds of sync run beside the window, at
// the start, a few seconds after the window's own changes and soon after other
// devices' files appear in the folder. A round runs on a thread of its own
// over a connection of its own to the notebook's file, so the interface never
// waits for the folder or for the merge; what the round came to is handed back
// to the interface thread.
#pragma once

#include "store/engine/NotebookFiles.h"
#include "store/engine/NotebookKey.h"
#include "store/sync/NotebookSync.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// What the rounds wrote to the notebook, as much as tells which lists show it: the window needs no entry's key, and
// a round that brought a whole notebook would otherwise hand it tens of thousands of them.
struct TSyncTouched {
  bool categories = false;
  bool entries = false;
  // The categories an entry was written into, moved out of or deleted from.
  QSet<qint64> entriesIn;
  void Add(const TSyncTouched& more);
};

// What one round came to.
struct TSyncOutcome {
  enum class TKind {
    Done,
    // The folder is not there (an unplugged disk, a share not mounted).
    FolderMissing,
    // It is there but cannot be used: another notebook's, unreadable, not writable.
    FolderUnusable,
    // Another program held the notebook past the busy wait; tried again later.
    Busy,
    Failed,
    // The notebook no longer remembers a folder.
    NoFolder,
  };
  TKind kind = TKind::Done;
  QString dir;
  // This notebook's device id, once a round has told it.
  QString device;
  // The names of the machines whose changes were applied, each once.
  QStringList from;
  // Whether the notebook's tables changed under the window, and which of their rows.
  bool changed = false;
  TSyncTouched written;
  // The change files that could not be read.
  int skipped = 0;
  // The failure's own words, in English.
  QString message;
  // The rounds have ended, as asked: the notebook has forgotten its folder (Failed when it could not).
  bool left = false;
  // When the round started and ended (steady clock, ns), and the processor time its thread spent on it.
  qint64 startedNs = 0;
  qint64 endedNs = 0;
  qint64 processorNs = 0;
};

// Where one round's time went, for the benchmark's figures: the round's own (TSyncOutcome) and the interface
// thread's in taking it over (the status line, the lists that follow).
struct TSyncRoundTimes {
  qint64 startedNs = 0;
  qint64 endedNs = 0;
  qint64 processorNs = 0;
  qint64 handedBackNs = 0;
  qint64 followedNs = 0;
  qint64 followProcessorNs = 0;
};

class TWindowSync : public QObject {
public:
  // `changes` gives a number that moves with each change the window stores
  // (-1 while it has no notebook); `language` the language shown;
  // `done` is called on the interface thread after each round.
  TWindowSync(QString path, TNotebookKey key, QString dir, std::function<qint64()> changes,
              std::function<TSyncLanguage()> language, std::function<void(const TSyncOutcome&)> done);
  // The same for a folder just joined (its key file checked against this notebook's key): the rounds sync with it
  // until one has ended with the notebook remembering it, whatever folder the notebook remembered before.
  TWindowSync(QString path, TNotebookKey key, TRememberedFolder joined, std::function<qint64()> changes,
              std::function<TSyncLanguage()> language, std::function<void(const TSyncOutcome&)> done);
  // Waits for a round under way; one only asked for is not run.
  ~TWindowSync() override;
  TWindowSync(const TWindowSync&) = delete;
  TWindowSync& operator=(const TWindowSync&) = delete;

  // A round now, or one more once the round under way ends.
  void RunSoon();
  // The notebook stops syncing: once the round under way has ended, it forgets its folder on the rounds' own
  // connection (so that no round remembers it again afterwards), and no more rounds run; `done` then hears an
  // outcome that says it left. The window goes on meanwhile. Asked for and not yet done, it is done before this
  // object is gone.
  void Leave();
  // Whether the leave has been done (or tried, and failed) and handed back.
  bool Left() const { return FLeft; }
  // Calls `follow` on the interface thread in a moment, once, whatever was asked before.
  void Later(std::function<void()> follow);
  // The folder the rounds sync with.
  const QString& Dir() const { return FDir; }
  // How many rounds have ended and been handed back.
  int RoundsDone() const { return FRoundsDone; }
  // The last round handed back.
  const TSyncRoundTimes& LastRoundTimes() const { return FLastTimes; }

  // How long after the window's last change, and after the folder's last
  // change, a round starts; how often the window's changes are looked for.
  // Tests shorten them; 0 restores the defaults.
  static void SetDelaysForTest(int storedMs, int folderMs, int pollMs);
  // How many connections to a notebook the rounds have opened in this process: each open derives the notebook's
  // key, which costs a round more than the round itself.
  static int ConnectionsOpened();

private:
  void Worker();
  TSyncOutcome Round(TSyncLanguage language);
  TSyncOutcome Forget();
  // The rounds' connection, opened again when the notebook's file is no longer the one it was opened on.
  TSqlDatabase& Connection();
  void Finish(const TSyncOutcome& outcome);
  void LookForStoredChanges();
  // Watches the folder and every other device's folder in it, as they appear.
  void Watch();

  QString FPath;
  TNotebookKey FKey;
  QString FDir;
  QString FDevice;
  std::function<qint64()> FChanges;
  std::function<TSyncLanguage()> FLanguage;
  std::function<void(const TSyncOutcome&)> FDone;
  qint64 FSeenChanges = -1;
  int FRoundsDone = 0;
  TSyncRoundTimes FLastTimes;
  bool FLeft = false;
  QTimer FPoll;
  QTimer FAfterStore;
  QTimer FAfterFolder;
  // While the folder is missing or the notebook busy, rounds are tried again now and then.
  QTimer FRetry;
  QTimer FLater;
  std::function<void()> FLaterCall;
  QFileSystemWatcher FWatcher;

  std::mutex FMutex;
  std::optional<TRememberedFolder> FJoined;
  std::condition_variable FWake;
  bool FPending = false;
  bool FStop = false;
  bool FLeave = false;
  TSyncLanguage FRoundLanguage = TSyncLanguage::Serbian;
  // The worker's own: kept between rounds, and holding nothing of the notebook between them.
  std::unique_ptr<TSqlDatabase> FDb;
  std::optional<TFileIdentity> FDbFile;
  std::thread FThread;
};
