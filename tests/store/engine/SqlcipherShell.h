// The bare sqlcipher shell, as a user runs it on a notebook.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Whether the shell is installed (the tests that run it skip without it).
inline bool HaveSqlcipherShell() { return !QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty(); }

// Runs the shell on `file` with `input` as what the user types, and returns
// what it printed, its errors after its output, trimmed.
inline QString RunSqlcipherShell(const QString& file, const QString& input) {
  QProcess p;
  p.start(QStringLiteral("sqlcipher"), {file});
  p.write(input.toUtf8());
  p.closeWriteChannel();
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}
