#include "store/engine/NotebookFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace {

// What the process knows of each file that a connection of its own has open: how many connections, and the
// descriptors kept for later readers. The search copies read on threads of their own, hence the lock.
struct TOpenFile {
  int connections = 0;
  std::vector<int> kept;
  QString logAt;  // where its log lies, when one of the connections writes through the log
};

struct TOpenFiles {
  std::mutex lock;
  std::map<TFileIdentity, TOpenFile> files;
};

TOpenFiles& OpenFiles() {
  static TOpenFiles* files = new TOpenFiles;  // never destroyed: connections may close during the program's exit
  return *files;
}

bool IdentityOf(const QString& path, TFileIdentity& identity) {
  const std::optional<TFileIdentity> there = FileIdentityOf(path);
  if (there) identity = *there;
  return there.has_value();
}

}  // namespace

std::optional<TFileIdentity> FileIdentityOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return TFileIdentity{st.st_dev, st.st_ino};
}

TNotebookFile::TNotebookFile(const QString& path) {
  TFileIdentity known;
  if (IdentityOf(path, known)) {
    TOpenFiles& open = OpenFiles();
    const std::lock_guard guard(open.lock);
    auto it = open.files.find(known);
    if (it != open.files.end() && !it->second.kept.empty()) {
      FFile = it->second.kept.back();
      it->second.kept.pop_back();
      FIdentity = known;
      return;
    }
  }
  FFile = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (FFile < 0) {
    FError = errno;
    return;
  }
  struct stat st {};
  if (::fstat(FFile, &st) == 0) FIdentity = {st.st_dev, st.st_ino};
}

TNotebookFile::~TNotebookFile() {
  if (FFile < 0) return;
  TOpenFiles& open = OpenFiles();
  const std::lock_guard guard(open.lock);
  auto it = open.files.find(FIdentity);
  if (it != open.files.end() && it->second.connections > 0) {
    it->second.kept.push_back(FFile);
    return;
  }
  ::close(FFile);
}

qint64 TNotebookFile::Size() const {
  struct stat st {};
  if (FFile < 0 || ::fstat(FFile, &st) != 0) return -1;
  return st.st_size;
}

QByteArray TNotebookFile::Read(qint64 offset, qint64 count) const {
  QByteArray bytes;
  if (FFile < 0 || count <= 0) return bytes;
  bytes.resize(count);
  qint64 done = 0;
  while (done < count) {
    const ssize_t got = ::pread(FFile, bytes.data() + done, size_t(count - done), off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  bytes.truncate(done);
  return bytes;
}

TNotebookConnectionMark::TNotebookConnectionMark(const QString& path) {
  if (!IdentityOf(path, FIdentity)) return;
  TOpenFiles& open = OpenFiles();
  const std::lock_guard guard(open.lock);
  ++open.files[FIdentity].connections;
  FMarked = true;
}

TNotebookConnectionMark::~TNotebookConnectionMark() {
  if (!FMarked) return;
  TOpenFiles& open = OpenFiles();
  const std::lock_guard guard(open.lock);
  auto it = open.files.find(FIdentity);
  if (it == open.files.end() || --it->second.connections > 0) return;
  // No connection of this process holds a lock on the file any more.
  for (int fd : it->second.kept) ::close(fd);
  open.files.erase(it);
}

bool TNotebookConnectionMark::StillAt(const QString& path) const {
  TFileIdentity now;
  return FMarked && IdentityOf(path, now) && now == FIdentity;
}

bool TNotebookConnectionMark::Alone() const {
  if (!FMarked) return false;
  TOpenFiles& open = OpenFiles();
  const std::lock_guard guard(open.lock);
  const auto it = open.files.find(FIdentity);
  return it != open.files.end() && it->second.connections == 1;
}

void TNotebookConnectionMark::SetLogAt(const QString& path) {
  if (!FMarked) return;
  TOpenFiles& open = OpenFiles();
  const std::lock_guard guard(open.lock);
  open.files[FIdentity].logAt = path;
}

bool LogOfAnotherFileAt(const QString& path) {
  TFileIdentity now;
  const bool there = IdentityOf(path, now);
  TOpenFiles& open = OpenFiles();
  const std::lock_guard guard(open.lock);
  return std::any_of(open.files.begin(), open.files.end(),
                     [&](const auto& file) { return file.second.logAt == path && (!there || file.first != now); });
}

bool OnNetworkDisk(const QString& path) {
  // The kinds of file system (statfs(2)) that reach another machine: NFS, SMB and CIFS, the FUSE ones (sshfs among
  // them, and FUSE does not tell which), AFS, Coda, NCP, 9P, Ceph, GFS2, OCFS2 and Lustre.
  static constexpr unsigned long kNetworkKinds[] = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42, 0x65735546,
                                                    0x5346414F, 0x73757245, 0x564C,     0x01021997, 0x00C36400,
                                                    0x01161970, 0x7461636F, 0x0BD00BD0};
  struct statfs disk {};
  if (::statfs(QFile::encodeName(path).constData(), &disk) != 0) return false;
  const auto kind = static_cast<unsigned long>(disk.f_type) & 0xFFFFFFFFUL;
  return std::find(std::begin(kNetworkKinds), std::end(kNetworkKinds), kind) != std::end(kNetworkKinds);
}

int KeptNotebookDescriptors() {
  TOpenFiles& open = OpenFiles();
  const std::lock_guard guard(open.lock);
  int n = 0;
  for (const auto& [identity, file] : open.files) n += int(file.kept.size());
  return n;
}

QString LinkEnd(const QString& path) {
  // As many links as the system follows in one path.
  constexpr int kMostLinks = 40;
  QString at = path;
  for (int n = 0; n < kMostLinks; ++n) {
    const QFileInfo link(at);
    if (!link.isSymLink()) break;
    at = link.symLinkTarget();
  }
  return at;
}
