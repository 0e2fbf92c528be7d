// Feeds arbitrary bytes to the sync folder's readers, as another machine (or
// whatever carries the folder) may put them there. The first byte chooses
// what the rest is: 0 a change file, 1 a record, 2 the folder's key file.
// Reading a change file or record never raises, and a fault comes with a
// message naming the file and no plain text; opening a folder raises nothing
// but the folder's own error.
#include "store/engine/Notebook.h"
#include "store/sync/SyncFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

[[noreturn]] void Fail(const char* what, const QString& detail = QString()) {
  std::fprintf(stderr, "fuzz_sync_folder: %s %s\n", what, qPrintable(detail));
  std::abort();
}

// The seeds' folder key: the program's password over this salt.
const QByteArray kKeyFile = QByteArrayLiteral(
    "notarium-sync-folder 1\nkey password\nrounds 64000\nsalt 160de69cbdad0b2de0c00fb62411b261\n"
    "verifier 91523329afffef6aaea0ba266d8e707d4710ffb9dfaa4f8ffc3b3a0b528227fc\n");

void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) Fail("cannot write", path);
}

struct TPlace {
  QTemporaryDir dir;
  std::unique_ptr<TSyncFolder> folder;
  QString keys;

  TPlace() {
    Put(dir.filePath(QStringLiteral("notarium-sync.key")), kKeyFile);
    folder = std::make_unique<TSyncFolder>(TSyncFolder::Join(dir.path(), TNotebookKey()));
    QDir(dir.path()).mkpath(QStringLiteral("dev"));
    keys = dir.filePath(QStringLiteral("keys"));
    QDir().mkpath(keys);
  }
};

void CheckRead(const TChangeFileRead& read, const QString& path) {
  if (read.fault == TChangeFileFault::None) return;
  if (!read.plain.isEmpty()) Fail("plain text with a fault", read.message);
  if (!read.message.contains(path)) Fail("a fault's message does not name the file", read.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TPlace place;
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const QString dir = place.dir.path();
  switch (data[0] % 3) {
    case 0: {
      const QString path = dir + QStringLiteral("/dev/1.chg");
      Put(path, bytes);
      CheckRead(place.folder->Read({QStringLiteral("dev"), 1, path}), path);
      break;
    }
    case 1: {
      const QString path = dir + QStringLiteral("/dev/r.rec");
      Put(path, bytes);
      const std::optional<TChangeFileRead> read = place.folder->ReadRecord(QStringLiteral("dev"), QStringLiteral("r"));
      if (!read) Fail("a record there reads as none");
      CheckRead(*read, path);
      break;
    }
    default: {
      Put(place.keys + QStringLiteral("/notarium-sync.key"), bytes);
      try {
        const TSyncFolder opened = TSyncFolder::Open(place.keys, place.folder->Key());
        if (!(opened.Key() == place.folder->Key())) Fail("opened with another key");
      } catch (const ESyncFolderError&) {
        // A key file that is not this folder's, or not one at all.
      }
      break;
    }
  }
  return 0;
}
