/*
 * Times statements through the sqlcipher command-line shell run as a separate process, and records
 * the statements a connection runs through SQLite's trace hook. TStatementLog registers its
 * callback when it is built and removes it when it is destroyed, gathering expanded SQL until Take
 * empties the list. TShell writes a script on the shell's standard input: a preamble (key, foreign
 * keys, the extension, an optional warm-up query, discarded output), then the statements. MedianMs
 * reads the shell's own timer lines from one process; ProcessMedianMs times whole processes by
 * wall clock. On failure the shell's message goes to FLastError and the method returns nullopt or
 * false.
 */
#include "Shell.h"

#include "store/engine/Sqlite.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>

// Sorts its own copy, so the caller's order is kept; for {3,1,2,4} it sorts to 1,2,3,4 and returns
// (2+3)/2 = 2.5, and an empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ---------------------------------------------------------------- TStatementLog

TStatementLog::TStatementLog(sqlite3* db) : FDb(db) {
  // Only statement starts are asked for, and `this` is the context handed back to Traced, so the
  // log has to outlive the registration, which the destructor ends.
  sqlite3_trace_v2(FDb, SQLITE_TRACE_STMT, &TStatementLog::Traced, this);
}

// A zero mask with a null callback removes the trace, so SQLite never calls back into a destroyed
// log.
TStatementLog::~TStatementLog() { sqlite3_trace_v2(FDb, 0, nullptr, nullptr); }

// For a statement event, `statement` is the prepared statement and `sql` its unexpanded text; the
// callback returns 0 on every path.
int TStatementLog::Traced(unsigned kind, void* self, void* statement, void* sql) {
  if (kind != SQLITE_TRACE_STMT) return 0;
  // A trigger's statements are reported with a leading comment; they run as
  // part of the statement that fired them.
  if (sql && std::string_view(static_cast<const char*>(sql)).starts_with("--")) return 0;
  // When expansion gives null, nothing is recorded; the string SQLite allocates is copied into a
  // QString and then released with sqlite3_free.
  char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
  if (!expanded) return 0;
  static_cast<TStatementLog*>(self)->FStatements << QString::fromUtf8(expanded);
  sqlite3_free(expanded);
  return 0;
}

// Leaves an empty list behind, so the next Take returns only what ran after this call.
QStringList TStatementLog::Take() { return std::exchange(FStatements, {}); }

// ---------------------------------------------------------------- TShell

TShell::TShell(QString program, QString extension, QString password)
    : FProgram(std::move(program)), FExtension(std::move(extension)), FPassword(std::move(password)) {}

// Checks only that the program is found on the path and that the extension file exists, not that
// either of them works.
bool TShell::Available() const {
  return !QStandardPaths::findExecutable(FProgram).isEmpty() && QFileInfo::exists(FExtension);
}

// The connection set up as the program's is: the key, cascading deletes and
// the dialect. Warm, the key has been derived and the schema read.
QString TShell::Preamble(bool warm) const {
  QString s = QStringLiteral("PRAGMA key = %1;\nPRAGMA foreign_keys = ON;\n.load %2\n")
                  .arg(QuoteSqlText(FPassword), FExtension);
  // Counting sqlite_master makes the key derivation and the schema read happen here; MedianMs
  // turns the timer on only after the preamble, so this cost is never timed.
  if (warm) s += QStringLiteral("SELECT count(*) FROM sqlite_master;\n");
  // Query rows go to /dev/null, so they never reach the captured output that MedianMs scans for
  // timer lines.
  return s + QStringLiteral(".output /dev/null\n");
}

namespace {

// Puts each statement on its own line with exactly one closing semicolon: " SELECT 1 " becomes
// "SELECT 1;\n", and "SELECT 1;" is kept as it is.
QString Script(const QStringList& statements) {
  QString s;
  for (QString st : statements) {
    st = st.trimmed();
    if (!st.endsWith(QLatin1Char(';'))) st += QLatin1Char(';');
    s += st + QLatin1Char('\n');
  }
  return s;
}

struct TShellRun {
  bool ok = false;
  QByteArray out;
  QByteArray err;
  double wallMs = 0;
};

// The script goes in on standard input, and closing the write channel ends that input so the shell
// exits; the wait has no time limit. When the process cannot start, the run comes back with ok
// false and empty output. Anything written to standard error counts as failure even when the exit
// code is 0.
TShellRun RunShell(const QString& program, const QString& file, const QString& script) {
  TShellRun run;
  QProcess p;
  p.setProgram(program);
  p.setArguments({QStringLiteral("-batch"), file});
  QElapsedTimer t;
  t.start();
  p.start();
  if (!p.waitForStarted()) return run;
  p.write(script.toUtf8());
  p.closeWriteChannel();
  p.waitForFinished(-1);
  run.wallMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
  run.out = p.readAllStandardOutput();
  run.err = p.readAllStandardError();
  run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && run.err.trimmed().isEmpty();
  return run;
}

}  // namespace

// An empty list returns 0 without starting the shell. Each statement gives one timer line, and the
// warm-up query runs before the timer is on.
std::optional<double> TShell::MedianMs(const QString& file, const QStringList& statements, int repeats) {
  if (statements.isEmpty()) return 0.0;
  QString script = Preamble(true) + QStringLiteral(".timer on\n");
  for (int r = 0; r < repeats; ++r) script += Script(statements);
  const TShellRun run = RunShell(FProgram, file, script);
  if (!run.ok) {
    FLastError = QString::fromUtf8(run.err.isEmpty() ? run.out : run.err).trimmed();
    return std::nullopt;
  }
  // The shell gives wall time to the millisecond and processor time to the
  // microsecond: a statement that ran for less than a few milliseconds is
  // timed by the processor time it took.
  static const QRegularExpression timer(QStringLiteral(R"(Run Time: real ([0-9.]+) user ([0-9.]+) sys ([0-9.]+))"));
  std::vector<double> times;
  for (auto it = timer.globalMatch(QString::fromUtf8(run.out)); it.hasNext();) {
    const auto m = it.next();
    const double real = m.captured(1).toDouble();
    // "real 0.003 user 0.0021 sys 0.0003" is under 0.005 s, so it counts as (0.0021 + 0.0003) ×
    // 1000 = 2.4 ms; "real 0.120" counts as 120 ms.
    times.push_back((real >= 0.005 ? real : m.captured(2).toDouble() + m.captured(3).toDouble()) * 1000);
  }
  const auto perRepeat = static_cast<size_t>(statements.size());
  // The lines can only be grouped into repeats when there is exactly one for each statement of
  // each repeat.
  if (times.size() != perRepeat * static_cast<size_t>(repeats)) {
    FLastError = QStringLiteral("the shell timed %1 statements of %2").arg(times.size()).arg(perRepeat * repeats);
    return std::nullopt;
  }
  std::vector<double> sums;
  for (int r = 0; r < repeats; ++r) {
    double sum = 0;
    // Times are stored repeat after repeat: with 3 statements, repeat 1 sums indices 3 to 5.
    for (size_t i = 0; i < perRepeat; ++i) sum += times[static_cast<size_t>(r) * perRepeat + i];
    sums.push_back(sum);
  }
  return Median(sums);
}

bool TShell::ExportUnencrypted(const QString& file, const QString& plain) {
  // Any old copy is removed first, so the attach makes a new, empty plaintext file.
  QFile::remove(plain);
  // Attaching with an empty key gives an unencrypted database, and sqlcipher_export copies the
  // schema and data into it.
  const TShellRun run = RunShell(FProgram, file,
                                 Preamble(true) + QStringLiteral("ATTACH DATABASE %1 AS plaintext KEY '';\n"
                                                                 "SELECT sqlcipher_export('plaintext');\n"
                                                                 "DETACH DATABASE plaintext;\n")
                                                      .arg(QuoteSqlText(plain)));
  if (!run.ok) FLastError = QString::fromUtf8(run.err).trimmed();
  return run.ok;
}

std::optional<double> TShell::ProcessMedianMs(const QString& file, const QStringList& statements, int runs) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    // Each run is a new process without the warm-up query, so its wall time includes process
    // start, key derivation and the schema read.
    const TShellRun run = RunShell(FProgram, file, Preamble(false) + Script(statements));
    if (!run.ok) {
      FLastError = QString::fromUtf8(run.err).trimmed();
      return std::nullopt;
    }
    times.push_back(run.wallMs);
  }
  return Median(times);
}
