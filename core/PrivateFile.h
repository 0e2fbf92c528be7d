// Files that hold the user's notes or settings are the user's alone.
#pragma once

#include "core/Exceptions.h"

#include <QString>

class QSaveFile;

// Opens `file` to write; when its path holds no file yet, what it writes is
// readable and writable by its owner only, whatever the umask. A file that is
// there keeps its mode. A path that is a symbolic link someone else can place
// is refused (EForeignLink), before anything is written.
bool OpenPrivately(QSaveFile& file);

// The mode a new file of the user's gets (0600), and a new folder (0700).
constexpr unsigned kPrivateFileMode = 0600;
constexpr unsigned kPrivateFolderMode = 0700;

// Makes the folder `path` with every folder above it that is missing, each
// readable, writable and enterable by its owner only, whatever the umask;
// folders that exist keep their mode. False with errno set on failure.
bool MakePrivateFolder(const QString& path);

// A file that would be written through a symbolic link someone else could
// have put in its place: a link that another user owns, or one in a folder
// that others may write to (they could swap it). The message names the path,
// in English; the windows say it in their language.
class EForeignLink : public Exception {
public:
  EForeignLink(QString path, const QString& why);
  const QString& Path() const { return FPath; }

private:
  QString FPath;
};

// Raises EForeignLink when writing to `path` would follow a symbolic link
// someone else can place, at any step of a chain of links. A path that is no
// link, or the user's own link in a folder only the user may write to, passes.
void RefuseForeignLink(const QString& path);
