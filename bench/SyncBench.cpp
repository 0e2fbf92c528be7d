// One change file's way between two machines: two Syncthing instances on loopback (the tests' pair), a file placed
// in A's folder as change files are (written under Syncthing's temporary name, then renamed) and timed until it is
// in B's folder, round after round; with the processor time both Syncthing processes used for it.
#include "testing/SyncthingPair.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Size in bytes of each placed change file; the bytes are random, so no two rounds carry the same
// content.
constexpr int kChangeBytes = 2048;

// Writes under the temporary name in device/ and then renames the file, so its final name only
// ever appears on a complete file. Returns false when the folder cannot be made, the file cannot
// be opened, the write is short or the flush fails; in those cases the temporary file may be left
// behind.
bool Place(const QDir& folder, const QString& name, const QByteArray& bytes) {
  const QString temporary = QStringLiteral("device/.syncthing.%1.tmp").arg(name);
  QFile file(folder.filePath(temporary));
  if (!QDir().mkpath(folder.filePath(QStringLiteral("device"))) || !file.open(QIODevice::WriteOnly) ||
      file.write(bytes) != bytes.size() || !file.flush())
    return false;
  file.close();
  return QFile::rename(folder.filePath(temporary), folder.filePath(QStringLiteral("device/") + name));
}

// Turns nanoseconds into milliseconds: 1 500 000 ns is 1.5 ms.
double Ms(qint64 ns) { return double(ns) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Times one change file's way from A's folder to B's through two Syncthing instances on 127.0.0.1 (file "
      "watcher delay 1 s), and the processor time both use for it."));
  parser.addHelpOption();
  const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds (10)."), QStringLiteral("N"),
                                        QStringLiteral("10"));
  parser.addOption(roundsOption);
  parser.process(app);
  // A missing or non-numeric value reads as 0 and becomes 1, so `ms` is never empty when its front
  // and back are read.
  const int rounds = std::max(1, parser.value(roundsOption).toInt());
  if (!TSyncthingPair::Installed()) {
    std::fprintf(stderr, "notarium-sync-bench: syncthing is not installed (scripts/setup.sh installs it)\n");
    return 1;
  }

  QTemporaryDir root;
  try {
    // The time allowed grows with the rounds: 10 rounds allow 120 + 300 = 420 s.
    TSyncthingPair pair(root.path(), std::chrono::seconds(120 + 30 * rounds));
    QElapsedTimer started;
    started.start();
    pair.Start();
    // Only Start is timed here; the version query and the first WaitSynced come after it.
    const qint64 startNs = started.nsecsElapsed();
    const QString version = pair.Rest(TSyncSide::A, "GET", QStringLiteral("/rest/system/version"))
                                .value(QLatin1String("version"))
                                .toString();
    std::printf("Syncthing %s, two instances on 127.0.0.1, file watcher delay 1 s\n", qPrintable(version));
    std::printf("start of both until connected: %.2f s\n", Ms(startNs) / 1000);
    // Waits for the pair to settle before the rounds, so the first round carries only its own
    // file.
    pair.WaitSynced();

    const QDir a(pair.Folder(TSyncSide::A));
    const QDir b(pair.Folder(TSyncSide::B));
    // Processor time before the rounds; after the loop the differences give what the rounds alone
    // used.
    const double cpuA = pair.ProcessorSeconds(TSyncSide::A);
    const double cpuB = pair.ProcessorSeconds(TSyncSide::B);
    QElapsedTimer all;
    all.start();
    std::vector<double> ms;
    for (int round = 1; round <= rounds; ++round) {
      const QString name = QStringLiteral("%1.chg").arg(round);
      QByteArray bytes(kChangeBytes, '\0');
      for (char& c : bytes) c = char(QRandomGenerator::global()->bounded(256));
      QElapsedTimer timer;
      // The timer starts before the write, so each round's figure includes writing and renaming
      // the file on A.
      timer.start();
      if (!Place(a, name, bytes)) {
        std::fprintf(stderr, "notarium-sync-bench: cannot write in %s\n", qPrintable(a.path()));
        return 1;
      }
      // Syncthing renames a received file into place whole: there, it is complete.
      const QString arrived = b.filePath(QStringLiteral("device/") + name);
      while (!QFileInfo::exists(arrived)) {
        if (timer.elapsed() > 60000) {
          std::fprintf(stderr, "notarium-sync-bench: %s did not arrive within 60 s\n", qPrintable(name));
          return 1;
        }
        // Polls every 0.5 ms, giving up once 60 s have passed since the round began.
        QThread::usleep(500);
      }
      ms.push_back(Ms(timer.nsecsElapsed()));
      std::printf("round %d: %.0f ms\n", round, ms.back());
      std::fflush(stdout);
      // Lets both sides settle before the next file, so rounds do not overlap.
      pair.WaitSynced(std::chrono::seconds(60), false);
    }
    const double seconds = Ms(all.nsecsElapsed()) / 1000;
    const double usedA = pair.ProcessorSeconds(TSyncSide::A) - cpuA;
    const double usedB = pair.ProcessorSeconds(TSyncSide::B) - cpuB;
    pair.CheckLoopbackOnly();
    // Sorted, so front, middle and back are min, median and max; with 10 rounds the median is
    // index 5, the upper of the two middle values.
    std::sort(ms.begin(), ms.end());
    std::printf(
        "round trip of one %d-byte change file, A's folder to B's, %d rounds: min %.0f ms, median %.0f ms, "
        "max %.0f ms\n",
        kChangeBytes, rounds, ms.front(), ms[ms.size() / 2], ms.back());
    // The per-round figure divides by the rounds: 0.8 s over 10 rounds is 80 ms.
    std::printf(
        "processor time of Syncthing over the rounds (%.1f s): A %.2f s, B %.2f s; a round: A %.0f ms, "
        "B %.0f ms\n",
        seconds, usedA, usedB, usedA * 1000 / rounds, usedB * 1000 / rounds);
  } catch (const ESyncthingPair& e) {
    std::fprintf(stderr, "notarium-sync-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
