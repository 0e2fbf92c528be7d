// What the window of a machine feels when another machine's changes arrive
// in the sync folder, and how long one edit takes from one machine's window
// to another's.
//
//   notarium-window-sync-bench [--entries N]
//
// The main window (Qt's offscreen platform) open on an empty notebook that
// syncs with the folder, and the other machine's change files put in place at
// once, as a sync engine does. A heartbeat on the interface thread measures
// how long that thread is kept from its events while the round runs beside
// it and the lists follow. Prints the time from the files' arrival until the
// window shows them, the processor time of the whole process and of the
// interface thread meanwhile, and the heartbeat's longest gap; then the same
// for one change that lands in the large category while its list is open,
// and for one that lands in another category.
//
//   notarium-window-sync-bench --round-trip [--entries N] [--edits K]
//
// Two main windows, A and B, each on a notebook of N entries (the same
// notebook, synced once), each syncing with its copy of a folder that two
// Syncthing instances on 127.0.0.1 carry between them (testing/SyncthingPair).
// K times: a title changed in A's list of the large category (the list's
// rename, as the user saves it), timed until B's list of that category has
// read it again; broken down into A's wait for its round, A's round, the
// carrier (the file in A's folder until it is in B's), B's wait, B's round
// and B's refresh on its interface thread. Prints each edit and the medians.
#include "Generate.h"

#include "app/Unit1.h"
#include "app/WindowSync.h"
#include "dialogs/DialogClasses.h"
#include "settings/rsIniData.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"
#include "store/sync/NotebookSync.h"
#include "store/sync/SyncFolder.h"
#include "testing/SyncthingPair.h"
#include "testing/TestModalHost.h"
#include "testing/WindowDriving.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

qint64 ClockNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double Ms(qint64 ns) { return double(ns) / 1e6; }

qint64 FolderBytes(const QString& dir) {
  qint64 bytes = 0;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    bytes += it.fileInfo().size();
  }
  return bytes;
}

// The interface thread's pulse: a timer due every millisecond, and the longest
// time between two of its turns.
class THeartbeat {
public:
  THeartbeat() {
    FTimer.setInterval(1);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      const qint64 now = ClockNs(CLOCK_MONOTONIC);
      if (FLast) FLongest = std::max(FLongest, now - FLast);
      FLast = now;
    });
  }
  void Start() {
    FLongest = 0;
    FLast = 0;
    FTimer.start();
  }
  // The longest gap, the time since the last beat counted too: the wait may end on the very turn that held the
  // interface up.
  qint64 Stop() {
    FTimer.stop();
    if (FLast) FLongest = std::max(FLongest, ClockNs(CLOCK_MONOTONIC) - FLast);
    return FLongest;
  }

private:
  QTimer FTimer;
  qint64 FLast = 0;
  qint64 FLongest = 0;
};

// Runs the event loop until `done`, or gives up after `limitMs`. The loop waits for events, as the program's does,
// so the interface thread's processor time is the window's own.
bool RunUntil(const std::function<bool()>& done, int limitMs, int everyMs = 5) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  check.setInterval(everyMs);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.exit(1); });
  check.start();
  limit.start(limitMs);
  return loop.exec() == 0;
}

struct TMeasure {
  qint64 wall = 0;
  qint64 process = 0;
  qint64 interface = 0;
  qint64 longestGap = 0;
};

// Runs `act`, then the event loop until `done`, measuring it all.
TMeasure Measure(THeartbeat& beat, const std::function<void()>& act, const std::function<bool()>& done) {
  TMeasure m;
  const qint64 wall = ClockNs(CLOCK_MONOTONIC);
  const qint64 process = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
  const qint64 interface = ClockNs(CLOCK_THREAD_CPUTIME_ID);
  beat.Start();
  act();
  if (!RunUntil(done, 600000)) std::fprintf(stderr, "gave up waiting after 10 minutes\n");
  m.wall = ClockNs(CLOCK_MONOTONIC) - wall;
  m.process = ClockNs(CLOCK_PROCESS_CPUTIME_ID) - process;
  m.interface = ClockNs(CLOCK_THREAD_CPUTIME_ID) - interface;
  m.longestGap = beat.Stop();
  return m;
}

void Print(const char* what, const TMeasure& m) {
  std::printf("%-58s %9.0f ms  processor %7.2f s (interface thread %6.3f s)  longest stall %6.1f ms\n", what,
              Ms(m.wall), double(m.process) / 1e9, double(m.interface) / 1e9, Ms(m.longestGap));
}

int CountOf(const QString& path, const QString& sql) {
  TSqlDatabase db(path, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  TSqlStatement q = db.Prepare(sql);
  return q.Step() ? int(q.ColumnInt64(0)) : -1;
}

TSyncReport OtherRound(const QString& path, const QString& shared) {
  TSqlDatabase db(path, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  TSyncFolder folder = TSyncFolder::Join(shared, TNotebookKey());
  TSyncOptions options;
  options.deviceName = QStringLiteral("laptop");
  return SyncRound(db, folder, options);
}

int ChangeFiles(const QString& dir) {
  int count = 0;
  QDirIterator it(dir, {QStringLiteral("*.chg")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++count;
  }
  return count;
}

// One edit's way, in ns: the parts in the order they follow each other.
struct TTrip {
  qint64 save = 0;    // A's interface thread storing the edit
  qint64 waitA = 0;   // from the save until A's round starts
  qint64 roundA = 0;  // A's round, wall
  qint64 roundAProcessor = 0;
  qint64 carrier = 0;  // A's round's end until the file is in B's folder
  qint64 waitB = 0;    // until B's round starts
  qint64 roundB = 0;
  qint64 roundBProcessor = 0;
  qint64 handBack = 0;  // B's round's end until its interface thread takes it over
  qint64 refresh = 0;   // B's interface thread: the status line and the lists that follow
  qint64 refreshProcessor = 0;
  qint64 total = 0;  // the save until B's list has read the edit
  qint64 Own() const { return save + roundA + roundB + handBack + refresh; }
};

qint64 Median(std::vector<qint64> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

int RoundTrip(TestModalHost& host, int entries, int edits) {
  if (!TSyncthingPair::Installed()) {
    std::fprintf(stderr, "notarium-window-sync-bench: syncthing is not installed (scripts/setup.sh installs it)\n");
    return 1;
  }
  QTemporaryDir root;
  const QDir dir(root.path());
  const QString homes[] = {dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b"))};
  const QString notebooks[] = {QDir(homes[0]).filePath(QStringLiteral("db.mdb")),
                               QDir(homes[1]).filePath(QStringLiteral("db.mdb"))};
  for (const QString& home : homes) QDir().mkpath(home);
  TBenchNotebook shape;
  shape.entries = entries;
  shape.largeCategory = entries / 2;
  shape.smallCategory = entries / 20;
  const QString large = BenchCategoryNames(shape).value(0);
  TForm1* a = nullptr;
  TForm1* b = nullptr;
  int status = 0;
  try {
    TSyncthingPair pair(dir.filePath(QStringLiteral("syncthing")), std::chrono::seconds(900 + 60 * edits));
    pair.Start();
    const QString folders[] = {pair.Folder(TSyncSide::A), pair.Folder(TSyncSide::B)};
    const QString version = pair.Rest(TSyncSide::A, "GET", QStringLiteral("/rest/system/version"))
                                .value(QLatin1String("version"))
                                .toString();
    std::printf(
        "Syncthing %s, two instances on 127.0.0.1 (file watcher delay 1 s); notebooks of %d entries, the "
        "large category %d\n",
        qPrintable(version), entries, shape.largeCategory);
    GenerateBenchNotebook(notebooks[0], shape);
    QString deviceA;
    for (int side = 0; side < 2; ++side) {
      if (side == 1) {
        pair.WaitSynced(std::chrono::seconds(900));
        CreateNotebook(notebooks[1]);
      }
      const qint64 wall = ClockNs(CLOCK_MONOTONIC);
      const qint64 cpu = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
      TSqlDatabase db(notebooks[side], kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
      TSyncFolder folder = TSyncFolder::Join(folders[side], TNotebookKey());
      TSyncOptions options;
      options.deviceName = side == 0 ? QStringLiteral("desktop") : QStringLiteral("laptop");
      const TSyncReport report = SyncRound(db, folder, options);
      if (side == 0) deviceA = report.device;
      std::printf("%s's first round (%s): %.0f ms, processor %.2f s\n", side == 0 ? "A" : "B",
                  side == 0 ? "publishes the notebook" : "applies it into an empty one",
                  Ms(ClockNs(CLOCK_MONOTONIC) - wall), double(ClockNs(CLOCK_PROCESS_CPUTIME_ID) - cpu) / 1e9);
    }
    pair.WaitSynced(std::chrono::seconds(300));

    SetApplicationSettingsFolder(root.path());
    RegisterDialogClasses();
    Application->SetTitle(kApplicationTitle);
    QDir::setCurrent(homes[0]);
    Application->CreateForm(a);
    QDir::setCurrent(homes[1]);
    b = ::CreateForm<TForm1>(nullptr);
    a->Show();
    b->Show();
    const auto rounds = [](TForm1* w) { return w->SyncRounds() ? w->SyncRounds()->RoundsDone() : 0; };
    if (!RunUntil([&] { return rounds(a) > 0 && rounds(b) > 0; }, 300000) ||
        !ShowCategory(a->DBLookupComboBox1, large) || !ShowCategory(b->DBLookupComboBox1, large))
      throw ESyncthingPair("the windows did not start their rounds or show the large category");
    std::printf("B shows the large category: %d rows\n", b->naslov->RecordCount());
    const QString arrivals = QDir(folders[1]).filePath(deviceA);

    std::vector<TTrip> trips;
    for (int edit = 1; edit <= edits; ++edit) {
      // Whatever the last edit started (progress records carried back and forth) settles first.
      pair.WaitSynced(std::chrono::seconds(60), false);
      RunUntil([] { return false; }, 1500);
      const int roundsA = rounds(a);
      const int roundsB = rounds(b);
      const int filesB = ChangeFiles(arrivals);
      Form1 = a;
      QDir::setCurrent(homes[0]);
      a->naslov->SetRecNo(edit);
      const QString title = QStringLiteral("Izmjena %1 — čćžšđ").arg(edit);
      TTrip trip;
      const qint64 start = ClockNs(CLOCK_MONOTONIC);
      host.AnswerInput(true, title);
      a->SpeedButton4Click(a);
      trip.save = ClockNs(CLOCK_MONOTONIC) - start;
      std::optional<TSyncRoundTimes> roundA;
      qint64 arrived = 0;
      std::optional<TSyncRoundTimes> roundB;
      int seenB = roundsB;
      const bool done = RunUntil(
          [&] {
            if (!roundA && rounds(a) > roundsA && a->SyncRounds()->LastRoundTimes().startedNs > start)
              roundA = a->SyncRounds()->LastRoundTimes();
            if (!arrived && ChangeFiles(arrivals) > filesB) arrived = ClockNs(CLOCK_MONOTONIC);
            if (arrived && rounds(b) > seenB) {
              seenB = rounds(b);
              const TSyncRoundTimes& t = b->SyncRounds()->LastRoundTimes();
              if (t.startedNs >= arrived - 1000000) roundB = t;
            }
            return roundA && roundB;
          },
          120000, 1);
      if (!done) throw ESyncthingPair(QStringLiteral("edit %1 did not reach B within 120 s").arg(edit).toStdString());
      const bool found = b->naslov->Locate(QStringLiteral("Title"), title);
      trip.waitA = roundA->startedNs - start - trip.save;
      trip.roundA = roundA->endedNs - roundA->startedNs;
      trip.roundAProcessor = roundA->processorNs;
      trip.carrier = arrived - roundA->endedNs;
      trip.waitB = roundB->startedNs - arrived;
      trip.roundB = roundB->endedNs - roundB->startedNs;
      trip.roundBProcessor = roundB->processorNs;
      trip.handBack = roundB->handedBackNs - roundB->endedNs;
      trip.refresh = roundB->followedNs - roundB->handedBackNs;
      trip.refreshProcessor = roundB->followProcessorNs;
      trip.total = roundB->followedNs - start;
      trips.push_back(trip);
      std::printf(
          "edit %d: %.0f ms in all, Notarium's own %.1f ms (A's round %.1f ms, B's round %.1f ms, B's "
          "refresh %.1f ms); shown in B's list: %s\n",
          edit, Ms(trip.total), Ms(trip.Own()), Ms(trip.roundA), Ms(trip.roundB), Ms(trip.refresh),
          found ? "yes" : "NO");
      std::fflush(stdout);
    }
    const auto median = [&](qint64 TTrip::*part) {
      std::vector<qint64> values;
      values.reserve(trips.size());
      for (const TTrip& t : trips) values.push_back(t.*part);
      return Ms(Median(values));
    };
    std::vector<qint64> own;
    own.reserve(trips.size());
    for (const TTrip& t : trips) own.push_back(t.Own());
    std::printf("\nmedian of %d edits (ms; wall, and processor time where the part is Notarium's work):\n", edits);
    std::printf("| part | wall | processor |\n|---|---:|---:|\n");
    std::printf("| A's window stores the edit (interface thread) | %.1f | |\n", median(&TTrip::save));
    std::printf("| A's wait before its round | %.0f | |\n", median(&TTrip::waitA));
    std::printf("| A's round (publishes the change file) | %.1f | %.1f |\n", median(&TTrip::roundA),
                median(&TTrip::roundAProcessor));
    std::printf("| the carrier: file in A's folder until it is in B's | %.0f | |\n", median(&TTrip::carrier));
    std::printf("| B's wait before its round | %.0f | |\n", median(&TTrip::waitB));
    std::printf("| B's round (applies it) | %.1f | %.1f |\n", median(&TTrip::roundB), median(&TTrip::roundBProcessor));
    std::printf("| B's round handed to its interface thread | %.1f | |\n", median(&TTrip::handBack));
    std::printf("| B's refresh (interface thread) | %.1f | %.1f |\n", median(&TTrip::refresh),
                median(&TTrip::refreshProcessor));
    std::printf("| Notarium's own part (store, both rounds, hand-over, refresh) | %.1f | |\n", Ms(Median(own)));
    std::printf("| in all, Save on A until B's list shows it | %.0f | |\n", median(&TTrip::total));
    pair.CheckLoopbackOnly();
  } catch (const ESyncthingPair& e) {
    std::fprintf(stderr, "notarium-window-sync-bench: %s\n", e.what());
    status = 1;
  } catch (const Exception& e) {
    std::fprintf(stderr, "notarium-window-sync-bench: %s\n", qPrintable(e.Message()));
    status = 1;
  }
  for (TForm1* w : {a, b}) {
    if (!w) continue;
    Form1 = w;
    w->Close();
    delete w;
  }
  Form1 = nullptr;
  SetApplicationSettingsFolder(QString());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication toolkit(argc, argv);
  int entries = 100000;
  int edits = 7;
  bool roundTrip = false;
  const QStringList args = QCoreApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--entries") && i + 1 < args.size()) {
      entries = std::max(100, args[++i].toInt());
    } else if (args[i] == QLatin1String("--edits") && i + 1 < args.size()) {
      edits = std::max(1, args[++i].toInt());
    } else if (args[i] == QLatin1String("--round-trip")) {
      roundTrip = true;
    } else {
      const bool help = args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h");
      std::fprintf(help ? stdout : stderr,
                   "usage: notarium-window-sync-bench [--entries N]\n"
                   "       notarium-window-sync-bench --round-trip [--entries N] [--edits K]\n"
                   "The first: how long the window's interface thread is held up while another machine's whole\n"
                   "notebook of N entries (default 100000) arrives in its sync folder, and while one change arrives\n"
                   "into the large category shown and into another one.\n"
                   "The second: one edit's way from A's window to B's through two Syncthing instances on 127.0.0.1,\n"
                   "K edits (default 7), the median of each part.\n");
      return help ? 0 : 2;
    }
  }
  TestModalHost host;
  if (roundTrip) return RoundTrip(host, entries, edits);
  QTemporaryDir root;
  const QDir dir(root.path());
  const QString shared = dir.filePath(QStringLiteral("shared"));
  const QString held = dir.filePath(QStringLiteral("held"));
  const QString other = dir.filePath(QStringLiteral("other.mdb"));
  const QString mine = dir.filePath(QStringLiteral("db.mdb"));
  QDir().mkpath(shared);
  QDir().mkpath(held);

  TBenchNotebook shape;
  shape.entries = entries;
  shape.largeCategory = entries / 2;
  shape.smallCategory = entries / 20;
  GenerateBenchNotebook(other, shape);
  CreateNotebook(mine);
  {
    TSqlDatabase db(mine, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSyncFolder folder = TSyncFolder::Join(shared, TNotebookKey());
    SyncRound(db, folder);
  }
  const qint64 publishCpu = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
  const qint64 publishWall = ClockNs(CLOCK_MONOTONIC);
  const TSyncReport published = OtherRound(other, shared);
  std::printf("The other machine publishes %d entries: %.0f ms, processor %.2f s; the folder holds %.1f MB\n", entries,
              Ms(ClockNs(CLOCK_MONOTONIC) - publishWall), double(ClockNs(CLOCK_PROCESS_CPUTIME_ID) - publishCpu) / 1e9,
              double(FolderBytes(shared)) / 1e6);
  // Held back until the window is open, then put in place at once.
  QDir().rename(QDir(shared).filePath(published.device), QDir(held).filePath(published.device));

  QDir::setCurrent(root.path());
  SetApplicationSettingsFolder(root.path());
  RegisterDialogClasses();
  Application->SetTitle(kApplicationTitle);
  Application->CreateForm(Form1);
  Form1->Show();
  RunUntil([] { return Form1->SyncRoundsDone() > 0; }, 60000);
  THeartbeat beat;

  // A change file cut short first: the round skips it whole, and the window says so.
  const QString device = QDir(held).filePath(published.device);
  const QString first = QDir(device).entryList({QStringLiteral("*.chg")}, QDir::Files, QDir::Name).value(0);
  QFile whole(QDir(device).filePath(first));
  whole.open(QIODevice::ReadOnly);
  const QByteArray bytes = whole.readAll();
  QDir().mkpath(QDir(shared).filePath(published.device));
  int rounds = Form1->SyncRoundsDone();
  const TMeasure cut = Measure(
      beat,
      [&] {
        QFile part(QDir(QDir(shared).filePath(published.device)).filePath(first));
        part.open(QIODevice::WriteOnly);
        part.write(bytes.left(bytes.size() / 2));
      },
      [&] { return Form1->SyncRoundsDone() > rounds; });
  Print("A change file cut short: skipped", cut);
  std::printf("  entries applied: %d; status line: %s\n", CountOf(mine, QStringLiteral("SELECT count(*) FROM notes")),
              qPrintable(Form1->StatusBar1->SimpleText()));
  QFile::remove(QDir(QDir(shared).filePath(published.device)).filePath(first));
  QDir(QDir(shared).filePath(published.device)).removeRecursively();

  rounds = Form1->SyncRoundsDone();
  const TMeasure arrival = Measure(
      beat, [&] { QDir().rename(device, QDir(shared).filePath(published.device)); },
      [&] {
        return Form1->SyncRoundsDone() > rounds && Form1->StatusBar1->SimpleText().contains(QStringLiteral("laptop"));
      });
  Print("The other machine's notebook arrives, the window on an empty one", arrival);
  std::printf("  entries applied: %d; categories in the chooser: %d; status line: %s\n",
              CountOf(mine, QStringLiteral("SELECT count(*) FROM notes")), Form1->ADOTable1->RecordCount(),
              qPrintable(Form1->StatusBar1->SimpleText()));

  // The user opens the large category, and one entry arrives into it while its list is shown.
  const QString large = BenchCategoryNames(shape).value(0);
  const TMeasure open = Measure(
      beat, [&] { ChooseCategory(Form1->DBLookupComboBox1, large); }, [] { return Form1->naslov->Active(); });
  Print("The large category's list opened by the user", open);
  {
    TSqlDatabase db(other, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(QStringLiteral("UPDATE notes SET Title = Title || ' (izmijenjeno)' WHERE NoteID = (SELECT min(NoteID) "
                           "FROM notes WHERE Cat_id = (SELECT ID FROM kategorije WHERE Category = '%1'))")
                .arg(large));
  }
  // Published before the measure starts: the other machine's work is not the window's.
  OtherRound(other, shared);
  rounds = Form1->SyncRoundsDone();
  const TMeasure one = Measure(
      beat, [] {}, [&] { return Form1->SyncRoundsDone() > rounds; });
  Print("One change arrives while the large category's list is shown", one);
  std::printf("  rows in the list: %d\n", Form1->naslov->RecordCount());
  {
    TSqlDatabase db(other, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(QStringLiteral("UPDATE notes SET Title = Title || ' (izmijenjeno)' WHERE NoteID = (SELECT min(NoteID) "
                           "FROM notes WHERE Cat_id = (SELECT ID FROM kategorije WHERE Category = '%1'))")
                .arg(BenchCategoryNames(shape).value(1)));
  }
  OtherRound(other, shared);
  rounds = Form1->SyncRoundsDone();
  const TMeasure elsewhere = Measure(
      beat, [] {}, [&] { return Form1->SyncRoundsDone() > rounds; });
  Print("One change arrives in another category, the large one shown", elsewhere);

  Form1->Close();
  delete Form1;
  Form1 = nullptr;
  SetApplicationSettingsFolder(QString());
  return 0;
}
