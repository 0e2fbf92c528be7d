#include "PrivateFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

bool OpenPrivately(QSaveFile& file) {
  const bool existed = QFileInfo::exists(file.fileName());
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The file written is a temporary one that takes the path on commit: given the mode before a byte is in it.
  if (!existed && ::fchmod(file.handle(), kPrivateFileMode) != 0) {
    file.cancelWriting();
    return false;
  }
  return true;
}
