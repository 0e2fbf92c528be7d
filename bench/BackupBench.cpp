// How long the user's saves wait while notarium-db makes a backup: a notebook of a given size (made once and kept), a
// connection that saves one change every 50 ms as the main window does, and the tool's backup run beside it as its own
// process. Prints every save's wait (wall time) during the backup, for the window's connection as it opens the
// notebook (through the engine's log), with the notebook kept with its rollback journal, and, for what the disk alone
// costs a save, beside a plain copy of the file by cp.
#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kSaveEveryMs = 50;
constexpr int kBodyBytes = 1900;  // in hex: 3,800 characters an entry
constexpr int kEntriesPerCommit = 20000;

void Make(const QString& file, qint64 megabytes) {
  const qint64 entries = megabytes * 1024 * 1024 / (2 * kBodyBytes + 200);
  std::printf("making %s: %lld entries of %d characters\n", qPrintable(file), static_cast<long long>(entries),
              2 * kBodyBytes);
  std::fflush(stdout);
  CreateNotebook(file, kNotebookPassword, [](TSqlDatabase& db) {
    db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  });
  TSqlDatabase db(file, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  for (qint64 done = 0; done < entries; done += kEntriesPerCommit) {
    const qint64 n = std::min<qint64>(kEntriesPerCommit, entries - done);
    db.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                           "SELECT 'unos ' || (i + %2), hex(randomblob(%3)), '2024-01-01', 1, 0 FROM n")
                .arg(n)
                .arg(done)
                .arg(kBodyBytes));
  }
}

struct TWaits {
  std::vector<double> ms;
  int failed = 0;
  double backupSeconds = 0;
};

// The saves' waits while `program` runs with `arguments` (one of which is the copy's path `dest`).
TWaits Measure(const QString& program, const QStringList& arguments, const QString& file, const QString& dest,
               bool log) {
  KeepRollbackJournals(!log);
  TSqlDatabase user(file, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  user.UseWriteAheadLog();
  TWaits waits;
  std::atomic<bool> stop{false};
  std::thread saver([&] {
    for (int i = 0; !stop; ++i) {
      QElapsedTimer t;
      t.start();
      try {
        user.Exec(QStringLiteral("UPDATE notes SET Favorite = 1 - Favorite WHERE NoteID = %1").arg(1 + i % 100));
      } catch (const EDatabaseError&) {
        ++waits.failed;
      }
      waits.ms.push_back(double(t.nsecsElapsed()) / 1e6);
      QThread::msleep(kSaveEveryMs);
    }
  });
  QFile::remove(dest);
  QElapsedTimer t;
  t.start();
  QProcess backup;
  backup.setProcessChannelMode(QProcess::ForwardedChannels);
  backup.start(program, arguments);
  backup.waitForFinished(-1);
  waits.backupSeconds = double(t.elapsed()) / 1000;
  stop = true;
  saver.join();
  QFile::remove(dest);
  KeepRollbackJournals(false);
  if (backup.exitCode() != 0) std::printf("the backup failed (%d)\n", backup.exitCode());
  return waits;
}

void Report(const char* what, TWaits waits) {
  std::vector<double>& ms = waits.ms;
  std::sort(ms.begin(), ms.end());
  const auto at = [&ms](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
  std::printf("| %s | %.1f s | %zu | %d | %.1f | %.1f | %.1f |\n", what, waits.backupSeconds, ms.size(), waits.failed,
              at(0.5), at(0.99), ms.empty() ? 0.0 : ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2 || args.contains(QStringLiteral("--help"))) {
    std::printf(
        "usage: notarium-backup-bench NOTEBOOK [MEGABYTES]\n"
        "Makes NOTEBOOK of MEGABYTES (default 1536) unless it exists, then times the saves of a connection\n"
        "saving every %d ms while notarium-db backs the notebook up, through the engine's log and with the\n"
        "rollback journal, and beside a plain copy of the file by cp.\n",
        kSaveEveryMs);
    return args.size() < 2 ? 2 : 0;
  }
  const QString file = QFileInfo(args[1]).absoluteFilePath();
  const qint64 megabytes = args.size() > 2 ? args[2].toLongLong() : 1536;
  const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/notarium-db");
  try {
    if (!QFileInfo::exists(file)) Make(file, megabytes);
    std::printf("notebook: %.0f MB\n\n", double(QFileInfo(file).size()) / (1024 * 1024));
    std::printf(
        "| the window's notebook | backup | saves | failed | median wait ms | 99%% ms | longest ms |\n"
        "|---|---|---|---|---|---|---|\n");
    const QString dest = QFileInfo(file).absolutePath() + QStringLiteral("/bench-backup.mdb");
    const QStringList backup{QStringLiteral("backup"), file, dest};
    Report("through the log", Measure(tool, backup, file, dest, true));
    Report("with its rollback journal", Measure(tool, backup, file, dest, false));
    // What the disk alone costs a save: the same bytes copied by a program that takes no lock at all.
    Report("through the log, beside cp (no lock)", Measure(QStringLiteral("cp"), {file, dest}, file, dest, true));
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
