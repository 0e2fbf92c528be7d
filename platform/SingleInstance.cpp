#include "platform/SingleInstance.h"

#include "platform/Dispatch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kConnectTimeoutMs = 1000;

// Whether `path` is a folder (not a link to one) of this user's that no one
// else may enter: only then can no one else put a socket, or a link, there.
// A folder of the user's own with looser rights is made private first when
// `tighten` says so.
bool IsPrivateFolder(const QString& path, bool tighten) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 077) != 0) ok = tighten && ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

// Whether the process at the other end of a connected local socket runs as
// this user. A socket's file can be put in place by anyone who may write to
// its folder; the peer's credentials cannot be faked.
bool PeerIsThisUser(qintptr socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return socket >= 0 && ::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::geteuid();
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& title) : FName(SocketPath(title)) {}

TSingleInstance::~TSingleInstance() {
  if (FServer) FServer->close();
}

QString TSingleInstance::ServerName(const QString& title) {
  // The title may hold any character; the hash makes a safe socket name.
  QByteArray key = title.toUtf8() + '\0' + QByteArray::number(static_cast<qulonglong>(::getuid()));
  const QByteArray instance = qgetenv("NOTARIUM_INSTANCE");
  if (!instance.isEmpty()) key += '\0' + instance;
  return QStringLiteral("notarium-") +
         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

QString TSingleInstance::SocketFolder() {
  // The session's runtime folder is the user's alone by its definition; it is checked all the same, since the
  // variable can name any folder.
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime, false)) return runtime;
  // Without one, a folder of the user's own under the temporary folder. Its name is known to everyone, so another
  // user may have taken it first: then there is no private place, and the program runs without looking for a copy.
  const QString own =
      QDir::tempPath() + QStringLiteral("/notarium-") + QString::number(static_cast<qulonglong>(::geteuid()));
  ::mkdir(QFile::encodeName(own).constData(), 0700);
  return IsPrivateFolder(own, true) ? own : QString();
}

QString TSingleInstance::SocketPath(const QString& title) {
  const QString folder = SocketFolder();
  return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + ServerName(title);
}

bool TSingleInstance::SignalRunningCopy() const {
  if (FName.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(FName);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  // A listener of another user's is no copy of this user's Notarium: it is not told anything, and this start goes on.
  if (!PeerIsThisUser(socket.socketDescriptor())) {
    socket.abort();
    return false;
  }
  socket.write(kRestoreCommand);
  socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectTimeoutMs);
  return true;
}

bool TSingleInstance::Listen() {
  if (FName.isEmpty()) return true;
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(FName)) {
    // A copy that answers is running; a socket nobody of this user's answers
    // on was left behind by a copy that ended abnormally, or put there by
    // someone else.
    if (SignalRunningCopy()) return false;
    QLocalServer::removeServer(FName);
    // What stands in the way is no copy of this user's: the program runs all the same, without listening.
    if (!FServer->listen(FName)) return true;
  }
  connect(FServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = FServer->nextPendingConnection()) {
      if (!PeerIsThisUser(s->socketDescriptor())) {
        s->abort();
        s->deleteLater();
        continue;
      }
      connect(s, &QLocalSocket::readyRead, s, [this, s] {
        while (s->canReadLine()) {
          if (s->readLine() == kRestoreCommand && OnRestore) Dispatch([this] { OnRestore(); });
        }
      });
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  return true;
}
