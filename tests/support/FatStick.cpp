/*
 * Makes a small FAT image in the object's temporary folder, mounts it through fusefat on a folder
 * beside it, and records whether the mount really took hold. Any missing tool or failed step
 * leaves it unmounted, which Mounted reports; the destructor unmounts only what was mounted, and
 * Path joins a name onto the mount folder in either case.
 */
#include "FatStick.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

FatStick::FatStick() {
  const QString image = QDir(FFolder.path()).filePath(QStringLiteral("stick.img"));
  FMount = QDir(FFolder.path()).filePath(QStringLiteral("stick"));
  QDir().mkpath(FMount);
  if (QStandardPaths::findExecutable(QStringLiteral("mkfs.fat")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("fusefat")).isEmpty())
    return;
  // -C makes the image file itself instead of formatting an existing device.
  if (QProcess::execute(QStringLiteral("mkfs.fat"), {QStringLiteral("-C"), image, QStringLiteral("32768")}) != 0)
    return;
  QProcess mount;
  mount.start(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), image, FMount});
  // The mount's own result is not read; findmnt below decides.
  mount.waitForFinished(30000);
  QProcess check;
  check.start(QStringLiteral("findmnt"),
              {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("FSTYPE"), FMount});
  check.waitForFinished(30000);
  // True only when findmnt reports fusefat as the folder's file system type.
  FMounted = QString::fromLocal8Bit(check.readAllStandardOutput()).contains(QStringLiteral("fusefat"));
}

FatStick::~FatStick() {
  if (FMounted) QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), FMount});
}

QString FatStick::Path(const char* name) const { return QDir(FMount).filePath(QString::fromLatin1(name)); }
