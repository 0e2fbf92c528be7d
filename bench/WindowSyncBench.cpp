// What the window of a machine feels when another machine's whole notebook
// arrives in the sync folder: the main window (Qt's offscreen platform) open
// on an empty notebook that syncs with the folder, and the other machine's
// change files put in place at once, as a sync engine does. A heartbeat on the
// interface thread measures how long that thread is kept from its events while
// the round runs beside it and the lists follow.
//
//   notarium-window-sync-bench [--entries N]
//
// Prints the time from the files' arrival until the window shows them, the
// processor time of the whole process and of the interface thread meanwhile,
// and the heartbeat's longest gap; then the same for a change that lands in
// the large category while its list is open.
#include "Generate.h"

#include "app/Unit1.h"
#include "app/WindowSync.h"
#include "dialogs/DialogClasses.h"
#include "settings/rsIniData.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"
#include "store/sync/NotebookSync.h"
#include "store/sync/SyncFolder.h"
#include "testing/TestModalHost.h"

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
bool RunUntil(const std::function<bool()>& done, int limitMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  check.setInterval(5);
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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication toolkit(argc, argv);
  int entries = 100000;
  const QStringList args = QCoreApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--entries") && i + 1 < args.size()) {
      entries = args[++i].toInt();
    } else {
      std::fprintf(stderr, "usage: notarium-window-sync-bench [--entries N]\n");
      return 2;
    }
  }
  TestModalHost host;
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
      beat,
      [&] {
        TField* name = Form1->ADOTable1->FieldByName(QStringLiteral("Category"));
        for (int row = 0; row < Form1->ADOTable1->RecordCount(); ++row)
          if (name->AsStringAt(row) == large) {
            Form1->DBLookupComboBox1->DropDown();
            Form1->DBLookupComboBox1->CloseUp(true, row);
          }
      },
      [] { return Form1->naslov->Active(); });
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

  Form1->Close();
  delete Form1;
  Form1 = nullptr;
  SetApplicationSettingsFolder(QString());
  return 0;
}
