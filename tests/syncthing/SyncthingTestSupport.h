// What the tests through two Syncthing instances share.
#pragma once

#include "TestHelper.h"

#include "testing/SyncthingPair.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <functional>

// Without Syncthing (scripts/setup.sh installs it) the tests through it are skipped, saying so.
#define SKIP_WITHOUT_SYNCTHING()                                                                                   \
  do {                                                                                                             \
    if (!TSyncthingPair::Installed()) GTEST_SKIP() << "syncthing is not installed (scripts/setup.sh installs it)"; \
  } while (false)

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes) == bytes.size() && file.flush();
}

// The file's bytes, or an empty array when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether `condition` came true within `limit`, asked every 20 ms.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

using TToolRun = TRunResult;

// The notarium-db tool as a user runs it.
inline TToolRun Tool(const QStringList& args, const QString& folder = QDir::tempPath()) {
  return RunToEnd(QStringLiteral(NOTARIUM_DB_EXE), folder, args);
}
