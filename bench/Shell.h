// The raw engine beside the program: the statements a connection runs,
// caught as they start, and the sqlcipher shell timing the same statements on
// the same file.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct sqlite3;

// Collects, while it lives, every statement the connection starts, with its
// bound values written in.
class TStatementLog {
public:
  explicit TStatementLog(sqlite3* db);
  ~TStatementLog();
  TStatementLog(const TStatementLog&) = delete;
  TStatementLog& operator=(const TStatementLog&) = delete;

  // What was caught since the last Take, and forgets it.
  QStringList Take();

private:
  static int Traced(unsigned kind, void* self, void* statement, void* sql);
  sqlite3* FDb;
  QStringList FStatements;
};

// The sqlcipher shell on a notebook, with the program's dialect loaded from
// the extension at `extension`, its key derived and the file's schema read
// before any timing starts.
class TShell {
public:
  TShell(QString program, QString extension, QString password);

  // Whether the shell can be run at all.
  bool Available() const;
  // Runs `statements` `repeats` times in one shell on `file` and returns the
  // median of the repeats' summed run times in milliseconds, as the shell's
  // own timer gives them; nullopt when the shell failed (its message is in
  // LastError).
  std::optional<double> MedianMs(const QString& file, const QStringList& statements, int repeats);
  // The median wall time in milliseconds of `runs` whole shell processes that
  // open `file` and run `statements`: a start-up from nothing.
  std::optional<double> ProcessMedianMs(const QString& file, const QStringList& statements, int runs);
  // Writes an unencrypted copy of `file` to `plain`.
  bool ExportUnencrypted(const QString& file, const QString& plain);
  QString Extension() const { return FExtension; }
  QString LastError() const { return FLastError; }

private:
  QString Preamble(bool warm) const;
  QString FProgram;
  QString FExtension;
  QString FPassword;
  QString FLastError;
};

// The median of a list of figures: the middle one, or the mean of the two in
// the middle.
double Median(std::vector<double> values);
