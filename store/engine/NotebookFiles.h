// The process's own descriptors of the notebooks' files, beside the engine's.
// Closing any descriptor of a file drops every POSIX lock the process holds
// on it, the engine's included, so the notebook's file is read beside the
// engine only through here: a descriptor of a file that a connection of this
// process has open is kept for the next reader instead of being closed, and
// closed once the last such connection is.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

// A file's identity on its disk, which a rename or a second name keeps.
struct TFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator<(const TFileIdentity& a, const TFileIdentity& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  }
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the file at `path`; none where there is no file.
std::optional<TFileIdentity> FileIdentityOf(const QString& path);

// A descriptor of a notebook's file, open to read for as long as it lives.
class TNotebookFile {
public:
  explicit TNotebookFile(const QString& path);
  ~TNotebookFile();
  TNotebookFile(const TNotebookFile&) = delete;
  TNotebookFile& operator=(const TNotebookFile&) = delete;
  bool IsOpen() const { return FFile >= 0; }
  // errno of a failed open.
  int Error() const { return FError; }
  int Handle() const { return FFile; }
  // The file's size now; -1 on a failure.
  qint64 Size() const;
  // Up to `count` bytes from `offset`; fewer at the end of the file or on a failure.
  QByteArray Read(qint64 offset, qint64 count) const;

private:
  int FFile = -1;
  int FError = 0;
  TFileIdentity FIdentity;
};

// Marks a file as open in a connection of this process for as long as it lives.
class TNotebookConnectionMark {
public:
  explicit TNotebookConnectionMark(const QString& path);
  ~TNotebookConnectionMark();
  TNotebookConnectionMark(const TNotebookConnectionMark&) = delete;
  TNotebookConnectionMark& operator=(const TNotebookConnectionMark&) = delete;
  // Whether `path` is still the file the connection opened.
  bool StillAt(const QString& path) const;
  // Whether no other connection of this process has the file open.
  bool Alone() const;
  // Marks the file as written through the engine's log beside `path` (its
  // `-wal` and `-shm`), for as long as a connection of the process has it open.
  void SetLogAt(const QString& path);

private:
  bool FMarked = false;
  TFileIdentity FIdentity;
};

// Whether a file that a connection of this process writes through the
// engine's log beside `path` is no longer the file at `path`: another file
// there would share that log.
bool LogOfAnotherFileAt(const QString& path);

// Whether the file at `path` lies on a disk of another machine (a network
// folder), where processes of different machines may share the file but not
// memory.
bool OnNetworkDisk(const QString& path);

// Where the symbolic links standing at `path` lead, one after another: the
// path at the end of them, which may not exist; `path` itself when it is no
// link.
QString LinkEnd(const QString& path);

// How many descriptors of notebooks' files are kept open for later readers (for the tests).
int KeptNotebookDescriptors();
