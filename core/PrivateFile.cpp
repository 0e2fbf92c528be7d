#include "core/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

bool OpenPrivately(QSaveFile& file) {
  // QSaveFile follows a link to the file it points at and writes there.
  RefuseForeignLink(file.fileName());
  const bool existed = QFileInfo::exists(file.fileName());
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The file written is a temporary one that takes the path on commit: given the mode before a byte is in it.
  if (!existed && ::fchmod(file.handle(), kPrivateFileMode) != 0) {
    file.cancelWriting();
    return false;
  }
  return true;
}

bool MakePrivateFolder(const QString& path) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  struct stat st {};
  if (::stat(QFile::encodeName(clean).constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  const QString parent = QFileInfo(clean).path();
  if (parent != clean && !MakePrivateFolder(parent)) return false;
  const QByteArray name = QFile::encodeName(clean);
  // mkdir takes the umask's bits away and never adds any: 0700 stays at most that. Given explicitly all the same, so
  // that a umask that takes the owner's bits leaves a folder the program can use.
  if (::mkdir(name.constData(), kPrivateFolderMode) != 0) return errno == EEXIST && QFileInfo(clean).isDir();
  return ::chmod(name.constData(), kPrivateFolderMode) == 0;
}

EForeignLink::EForeignLink(QString path, const QString& why)
    : Exception(QStringLiteral("%1 is a symbolic link that another user could have put there (%2); nothing is "
                               "written through it. Remove the link or put the real file in its place.")
                    .arg(QDir::toNativeSeparators(path), why)),
      FPath(std::move(path)) {}

void RefuseForeignLink(const QString& path) {
  QString at = QFileInfo(path).absoluteFilePath();
  // A chain of links as long as the system follows.
  for (int step = 0; step < 40; ++step) {
    struct stat link {};
    if (::lstat(QFile::encodeName(at).constData(), &link) != 0 || !S_ISLNK(link.st_mode)) return;
    if (link.st_uid != ::geteuid()) throw EForeignLink(path, QStringLiteral("the link belongs to another user"));
    // In a folder others may write to, the user's own link can be replaced by theirs at any moment; a sticky folder
    // (such as /tmp) lets only a file's owner replace it.
    const QString folder = QFileInfo(at).absolutePath();
    struct stat dir {};
    if (::stat(QFile::encodeName(folder).constData(), &dir) != 0)
      throw EForeignLink(path, QStringLiteral("its folder cannot be checked"));
    const bool othersWrite = (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (dir.st_mode & S_ISVTX) == 0;
    if (othersWrite || (dir.st_uid != ::geteuid() && dir.st_uid != 0))
      throw EForeignLink(
          path, QStringLiteral("its folder %1 may be written by other users").arg(QDir::toNativeSeparators(folder)));
    const QString target = QFileInfo(at).symLinkTarget();
    if (target.isEmpty()) return;
    at = target;
  }
}
