#include "Passphrase.h"

#include "Sqlite.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

TNotebookUse::TNotebookUse(const QString& path, TMode mode) {
  FFile = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (FFile < 0) return;
  // flock's locks are the file's own, apart from the engine's byte-range locks on it.
  int rc = 0;
  do {
    rc = ::flock(FFile, (mode == TMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return;
  const int error = errno;
  ::close(FFile);
  FFile = -1;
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
  if (FFile >= 0) ::close(FFile);
}
