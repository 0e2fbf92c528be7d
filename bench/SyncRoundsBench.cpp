// The processor time of rounds of sync between two notebooks that share one folder (as a network share is one
// folder for all; a sync engine's carrying is not measured here, notarium-sync-bench times that): the first sync of
// a generated notebook into an empty one, one edit's round on the machine that publishes it and on the one that
// applies it, applying many changes at once, and the folder's size after many edits on both machines with
// compaction. Each figure is the median of several runs, in the processor time of the thread that runs the round
// (the machine may be shared: its wall time would say more of the others than of the round).
#include "Generate.h"

#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"
#include "store/sync/NotebookSync.h"
#include "store/sync/SyncFolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Reads this thread's processor clock, so work on other threads or in other processes is not
// counted; seconds and nanoseconds combine into ms.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// For an even count this takes the upper middle value: {5,1,3,2} sorts to 1,2,3,5 and gives 3. An
// empty list gives 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct TFolderSize {
  qint64 bytes = 0;
  int files = 0;
};

// Counts every file under `dir`, hidden ones and those in subfolders included, and sums their
// sizes.
TFolderSize SizeOf(const QString& dir) {
  TFolderSize size;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    size.bytes += QFileInfo(it.next()).size();
    ++size.files;
  }
  return size;
}

// One machine: its notebook, open as the window keeps it, and the shared folder.
struct TMachine {
  QString name;
  std::unique_ptr<TSqlDatabase> db;
  TSecret folderKey;
  QString folder;
  // A fixed starting time in ms; each Round adds 1000, so every round sees a clock one second
  // later than the last, whatever the real time is.
  qint64 clock = 1767225600000;

  // The notebook must already exist; folderKey starts empty and is set by the caller before the
  // first Round.
  TMachine(const QString& machineName, const QString& notebook, const QString& dir, const TNotebookKey& key)
      : name(machineName),
        db(std::make_unique<TSqlDatabase>(notebook, key, TSqlDatabase::OpenMode::MustExist)),
        folder(dir) {}

  // One round; its processor time in ms.
  double Round(TSyncReport* report = nullptr, int snapshotAfter = 0) {
    clock += 1000;
    // The folder is opened before `before` is read, so only SyncRound itself is in the returned
    // processor time.
    TSyncFolder f = TSyncFolder::Open(folder, folderKey);
    TSyncOptions options;
    options.deviceName = name;
    options.machine = QStringLiteral("bench ") + name;
    // The lambda reads `clock` when SyncRound calls it, so it sees the value just advanced.
    options.wallClock = [this] { return clock; };
    options.snapshotAfter = snapshotAfter;
    const double before = CpuMs();
    TSyncReport got = SyncRound(*db, f, options);
    const double used = CpuMs() - before;
    // The report is moved out only when the caller asks for it.
    if (report) *report = std::move(got);
    return used;
  }
};

TSecret JoinFolder(const QString& dir) {
  QDir().mkpath(dir);
  // Joins with the notebook password and returns a copy of the folder's key, so the caller can
  // hand each machine a copy of its own.
  return TSyncFolder::Join(dir, TNotebookKey(kNotebookPassword)).Key().Copy();
}

// One row of the table with fixed-width columns; flushed so rows appear while the long runs go on.
void Row(const char* what, double ms, const QString& note = {}) {
  std::printf("| %-58s | %10.1f | %s\n", what, ms, qPrintable(note));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Measures the processor time of sync rounds between two notebooks sharing one folder, on a generated "
      "notebook: the first sync into an empty notebook (publish, apply) and the folder's size; one edit's round "
      "on the publishing and on the applying machine; applying many changes; the folder's size after many edits "
      "on two machines with compaction. Medians of several runs."));
  parser.addHelpOption();
  // Every numeric option takes a value named N with the given default, and each one is registered
  // with the parser as it is made.
  const auto option = [&](const char* name, const char* help, const char* value) {
    QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help), QStringLiteral("N"),
                         QString::fromLatin1(value));
    parser.addOption(o);
    return o;
  };
  const QCommandLineOption entriesOption = option("entries", "Entries of the generated notebook (100000).", "100000");
  const QCommandLineOption runsOption = option("runs", "Runs of the first sync and of the many changes (3).", "3");
  const QCommandLineOption editsRunsOption = option("edit-runs", "Runs of one edit's round (9).", "9");
  const QCommandLineOption changesOption = option("changes", "Changes applied at once (10000).", "10000");
  const QCommandLineOption editsOption =
      option("edits", "Edits on the two machines, for the folder's size with compaction (10000).", "10000");
  const QCommandLineOption compactEntriesOption = option(
      "compact-entries",
      "Entries of the notebook the edits are made on (1000: a machine writes a snapshot after as many changes as "
      "the notebook has entries, and at least 1000).",
      "1000");
  const QCommandLineOption dirOption(QStringLiteral("dir"),
                                     QStringLiteral("Where the notebooks and folders are made (the system's "
                                                    "temporary folder)."),
                                     QStringLiteral("DIR"), QDir::tempPath());
  parser.addOption(dirOption);
  parser.process(app);
  // Values are floored, and `changes` is held within 1 to `entries` so the OFFSET sum further on
  // cannot go negative: --changes 0 becomes 1.
  const int entries = std::max(10, parser.value(entriesOption).toInt());
  const int runs = std::max(1, parser.value(runsOption).toInt());
  const int editRuns = std::max(1, parser.value(editsRunsOption).toInt());
  const int changes = std::clamp(parser.value(changesOption).toInt(), 1, entries);
  const int edits = std::max(0, parser.value(editsOption).toInt());
  const int compactEntries = std::max(10, parser.value(compactEntriesOption).toInt());

  // QTemporaryDir replaces the X's with random characters and removes the whole tree when `root`
  // goes out of scope.
  QTemporaryDir root(QDir(parser.value(dirOption)).filePath(QStringLiteral("notarium-sync-rounds-XXXXXX")));
  if (!root.isValid()) {
    std::fprintf(stderr, "notarium-sync-rounds-bench: cannot make a folder in %s\n",
                 qPrintable(parser.value(dirOption)));
    return 1;
  }
  const QDir dir(root.path());
  const TNotebookKey key(kNotebookPassword);
  try {
    TBenchNotebook shape;
    shape.entries = entries;
    // Category sizes are shrunk to fit small notebooks: 1000 entries give a large category of 500
    // and a small one of 50.
    shape.largeCategory = std::min(shape.largeCategory, entries / 2);
    shape.smallCategory = std::min(shape.smallCategory, entries / 20);
    const QString source = dir.filePath(QStringLiteral("source.mdb"));
    GenerateBenchNotebook(source, shape);
    std::printf(
        "Sync rounds, processor time of the round's thread (ms, median); the machine may be shared with "
        "other work.\n");
    std::printf("| %-58s | %10s | %s\n", "what", "ms", "notes");

    // The first sync, each run into a folder of its own; the last run's notebooks stay for the rest.
    std::unique_ptr<TMachine> a;
    std::unique_ptr<TMachine> b;
    std::vector<double> publish;
    std::vector<double> apply;
    TFolderSize first;
    for (int run = 0; run < runs; ++run) {
      const QString aPath = dir.filePath(QStringLiteral("a%1.mdb").arg(run));
      const QString bPath = dir.filePath(QStringLiteral("b%1.mdb").arg(run));
      const QString folder = dir.filePath(QStringLiteral("folder%1").arg(run));
      // Closes the previous run's connections before new files are made for this run.
      a.reset();
      b.reset();
      // A gets a copy of the generated notebook and B a new empty one, with a fresh folder each
      // run, so every run is a true first sync.
      if (!QFile::copy(source, aPath)) throw EDatabaseError(QStringLiteral("cannot copy %1").arg(source));
      CreateNotebook(bPath, key);
      const TSecret folderKey = JoinFolder(folder);
      a = std::make_unique<TMachine>(QStringLiteral("A"), aPath, folder, key);
      b = std::make_unique<TMachine>(QStringLiteral("B"), bPath, folder, key);
      a->folderKey = folderKey.Copy();
      b->folderKey = folderKey.Copy();
      publish.push_back(a->Round());
      // The folder is measured after A publishes and before B applies.
      first = SizeOf(folder);
      TSyncReport got;
      apply.push_back(b->Round(&got));
      // B must apply exactly one file holding at least `entries` changes, or the benchmark stops.
      if (got.applied.size() != 1 || got.applied[0].changes < entries)
        throw EDatabaseError(QStringLiteral("B applied %1 files").arg(got.applied.size()));
      // The round that follows an apply, as the window's next round.
      a->Round();
      b->Round();
    }
    Row(qPrintable(QStringLiteral("first sync of %1 entries: publish on A").arg(entries)), Median(publish),
        QStringLiteral("%1 runs").arg(runs));
    Row(qPrintable(QStringLiteral("first sync of %1 entries: apply on B (empty)").arg(entries)), Median(apply),
        QStringLiteral("folder %1 files, %2 KB").arg(first.files).arg(first.bytes / 1024));

    // One edit, made as the window saves it, published by A and applied by B.
    std::vector<double> idle;
    std::vector<double> one;
    std::vector<double> oneApplied;
    QRandomGenerator rng(20261214);
    for (int run = 0; run < editRuns; ++run) {
      // A round with nothing new is timed before each edit; the edited id is drawn from 1 to
      // `entries`.
      idle.push_back(a->Round());
      TSqlStatement edit = a->db->Prepare(QStringLiteral("UPDATE notes SET Title = ? WHERE NoteID = ?"));
      edit.Bind(1, QStringLiteral("Izmjena %1").arg(run));
      edit.Bind(2, qint64(1 + rng.bounded(entries)));
      edit.Step();
      TSyncReport got;
      one.push_back(a->Round(&got));
      // The edit has to come out as exactly one published change.
      if (got.publishedChanges != 1) throw EDatabaseError(QStringLiteral("A published %1").arg(got.publishedChanges));
      oneApplied.push_back(b->Round(&got));
      if (got.applied.size() != 1) throw EDatabaseError(QStringLiteral("B applied %1").arg(got.applied.size()));
    }
    const QString both = QStringLiteral("%1 entries on both, %2 runs").arg(entries).arg(editRuns);
    Row("a round with nothing new (A)", Median(idle), both);
    Row("one edit: publish on A", Median(one), both);
    Row("one edit: apply on B", Median(oneApplied), both);

    // The same as the window's rounds take it: on a connection of their own, opened for the round (the window's key
    // object derives the notebook's key once), with the folder opened from what the notebook remembers.
    const TNotebookKey windowKey(kNotebookPassword);
    // Unlike TMachine::Round, the timed span here includes opening the connection, reading the
    // remembered folder and opening it, and the same windowKey serves every round.
    const auto windowRound = [&](TMachine& m, TSyncReport& got) {
      const double before = CpuMs();
      TSqlDatabase db(m.db->Path(), windowKey, TSqlDatabase::OpenMode::MustExist);
      const std::optional<TRememberedFolder> remembered = RememberedFolder(db);
      if (!remembered) throw EDatabaseError(QStringLiteral("no folder remembered"));
      TSyncFolder f = TSyncFolder::Open(remembered->dir, remembered->key);
      m.clock += 1000;
      TSyncOptions options;
      options.deviceName = m.name;
      options.machine = QStringLiteral("bench ") + m.name;
      options.wallClock = [&m] { return m.clock; };
      got = SyncRound(db, f, options);
      return CpuMs() - before;
    };
    TSyncReport warm;
    // This first window round is untimed, so any one-time cost of windowKey lands in no measured
    // run.
    windowRound(*a, warm);
    std::vector<double> windowOne;
    std::vector<double> windowApplied;
    for (int run = 0; run < editRuns; ++run) {
      TSqlStatement edit = a->db->Prepare(QStringLiteral("UPDATE notes SET Title = ? WHERE NoteID = ?"));
      edit.Bind(1, QStringLiteral("Prozor %1").arg(run));
      edit.Bind(2, qint64(1 + rng.bounded(entries)));
      edit.Step();
      TSyncReport got;
      windowOne.push_back(windowRound(*a, got));
      if (got.publishedChanges != 1) throw EDatabaseError(QStringLiteral("A published %1").arg(got.publishedChanges));
      windowApplied.push_back(windowRound(*b, got));
      if (got.applied.size() != 1) throw EDatabaseError(QStringLiteral("B applied %1").arg(got.applied.size()));
    }
    Row("one edit as the window's round: open, publish on A", Median(windowOne), both);
    Row("one edit as the window's round: open, apply on B", Median(windowApplied), both);

    // Many changes at once: each run changes another tenth's bodies (as `notarium-db import` or a shell would).
    std::vector<double> many;
    std::vector<double> manyApplied;
    for (int run = 0; run < runs; ++run) {
      TSqlStatement st = a->db->Prepare(QStringLiteral(
          "UPDATE notes SET Body = ifnull(Body, '') || ? WHERE NoteID IN (SELECT NoteID FROM notes ORDER BY NoteID "
          "LIMIT ? OFFSET ?)"));
      st.Bind(1, QStringLiteral(" izmjena %1").arg(run));
      st.Bind(2, qint64(changes));
      // Each run moves on by `changes` rows, wrapping within entries − changes + 1: with 100000
      // entries and 10000 changes the offsets are 0, 10000 and 20000. When changes equals entries,
      // the offset is always 0.
      st.Bind(3, qint64((run * changes) % std::max(1, entries - changes + 1)));
      st.Step();
      TSyncReport got;
      many.push_back(a->Round(&got));
      manyApplied.push_back(b->Round(&got));
      // B must apply one file with exactly `changes` changes; the message reports 0 when B applied
      // nothing.
      if (got.applied.size() != 1 || got.applied[0].changes != changes)
        throw EDatabaseError(
            QStringLiteral("B applied %1 changes").arg(got.applied.isEmpty() ? 0 : got.applied[0].changes));
    }
    Row(qPrintable(QStringLiteral("%1 changes: publish on A").arg(changes)), Median(many),
        QStringLiteral("%1 runs").arg(runs));
    Row(qPrintable(QStringLiteral("%1 changes: apply on B").arg(changes)), Median(manyApplied),
        QStringLiteral("%1 runs").arg(runs));

    // A snapshot: once in as many changes as the notebook has ids, a round writes the whole state instead.
    std::vector<double> snapshots;
    for (int run = 0; run < runs; ++run) {
      // Flipping Favorite on note 1 gives exactly one change each run.
      a->db->Exec(QStringLiteral("UPDATE notes SET Favorite = 1 - Favorite WHERE NoteID = 1"));
      TSyncReport got;
      // A snapshotAfter of 1 asks this round for a snapshot; the check below stops the benchmark
      // when none is written.
      snapshots.push_back(a->Round(&got, 1));
      if (!got.snapshot) throw EDatabaseError(QStringLiteral("A wrote no snapshot"));
      // B's untimed round keeps it current before the next run.
      b->Round();
    }
    Row(qPrintable(QStringLiteral("a round that writes a snapshot of %1 entries (A)").arg(entries)), Median(snapshots),
        QStringLiteral("%1 runs").arg(runs));
    // Closes both big notebooks before the compaction part, which uses notebooks of its own.
    a.reset();
    b.reset();

    if (edits > 0) {
      // Edits on both machines in turn, each published and applied by a round on both.
      TBenchNotebook small = shape;
      // Same shape as the main notebook but of `compactEntries` entries, with the categories
      // scaled to fit.
      small.entries = compactEntries;
      small.largeCategory = compactEntries / 2;
      small.smallCategory = compactEntries / 20;
      const QString smallSource = dir.filePath(QStringLiteral("small.mdb"));
      GenerateBenchNotebook(smallSource, small);
      const QString aPath = dir.filePath(QStringLiteral("ca.mdb"));
      const QString bPath = dir.filePath(QStringLiteral("cb.mdb"));
      QFile::copy(smallSource, aPath);
      CreateNotebook(bPath, key);
      const QString folder = dir.filePath(QStringLiteral("compacted"));
      const TSecret folderKey = JoinFolder(folder);
      TMachine ca(QStringLiteral("A"), aPath, folder, key);
      TMachine cb(QStringLiteral("B"), bPath, folder, key);
      ca.folderKey = folderKey.Copy();
      cb.folderKey = folderKey.Copy();
      // An untimed first sync, so B holds the small notebook before the edits start.
      ca.Round();
      cb.Round();
      std::vector<double> rounds;
      int removed = 0;
      for (int i = 0; i < edits; ++i) {
        // The machines take turns: even edits are made on A, odd ones on B, and the other machine
        // applies each one.
        TMachine& editing = i % 2 == 0 ? ca : cb;
        TMachine& other = i % 2 == 0 ? cb : ca;
        TSqlStatement edit = editing.db->Prepare(QStringLiteral("UPDATE notes SET Title = ? WHERE NoteID = ?"));
        edit.Bind(1, QStringLiteral("Izmjena %1").arg(i));
        edit.Bind(2, qint64(1 + rng.bounded(compactEntries)));
        edit.Step();
        TSyncReport got;
        rounds.push_back(editing.Round(&got));
        // Adds up the files compaction removed in both rounds, reported in the row's notes.
        removed += got.removed;
        rounds.push_back(other.Round(&got));
        removed += got.removed;
      }
      const TFolderSize size = SizeOf(folder);
      // The median is taken over both rounds of every edit, publishing and applying, so 2 ×
      // `edits` figures.
      Row(qPrintable(QStringLiteral("%1 edits on two machines, %2 entries: a round").arg(edits).arg(compactEntries)),
          Median(rounds),
          QStringLiteral("folder %1 files, %2 KB; %3 files removed by compaction")
              .arg(size.files)
              .arg(size.bytes / 1024)
              .arg(removed));
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "notarium-sync-rounds-bench: %s\n", qPrintable(e.Message()));
    return 1;
  }
  return 0;
}
