// A FAT file system of its own, mounted through FUSE as a USB stick is on
// many desktops, for as long as the object lives: no hard links, names
// without case, the FAT's own limits. Not there where the machine has no FUSE
// or no FAT tools (the test then skips).
#pragma once

#include <QString>
#include <QTemporaryDir>

class FatStick {
public:
  FatStick();
  ~FatStick();
  FatStick(const FatStick&) = delete;
  FatStick& operator=(const FatStick&) = delete;

  bool Mounted() const { return FMounted; }
  // Where it is mounted, and a path on it.
  const QString& Root() const { return FMount; }
  QString Path(const char* name) const;

private:
  QTemporaryDir FFolder;
  QString FMount;
  bool FMounted = false;
};
