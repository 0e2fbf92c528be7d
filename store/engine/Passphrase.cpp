#include "store/engine/Passphrase.h"

#include "store/engine/NotebookFiles.h"
#include "store/engine/Sqlite.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

TNotebookUse::TNotebookUse(const QString& path, TMode mode) : FFile(std::make_unique<TNotebookFile>(path)) {
  if (!FFile->IsOpen()) return;
  // flock's locks are the file's own, apart from the engine's byte-range locks on it.
  int rc = 0;
  do {
    rc = ::flock(FFile->Handle(), (mode == TMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    FLocked = true;
    return;
  }
  const int error = errno;
  FFile.reset();
  if (error != EWOULDBLOCK) return;
  if (mode == TMode::Shared)
    throw EDatabaseError(QStringLiteral("The notebook %1 is being given a new passphrase by notarium-db; open it again "
                                        "once that is done.")
                             .arg(path));
  throw EDatabaseError(
      QStringLiteral("The notebook %1 is open in Notarium; close Notarium and try again. Nothing was changed.")
          .arg(path),
      0, TDbFailure::Locked);
}

TNotebookUse::~TNotebookUse() {
  // The descriptor may be kept for another reader, so the mark goes now rather than with it.
  if (FLocked) ::flock(FFile->Handle(), LOCK_UN);
}
