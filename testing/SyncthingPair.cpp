#include "testing/SyncthingPair.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <array>
#include <cstring>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace {

using namespace std::chrono_literals;

// The folder id written into both configurations and into every folder query string, so both sides
// name the same shared folder.
const QString kFolderId = QStringLiteral("nb");

// Both sides' configuration, complete before the first start, so that not one packet leaves before it is in force.
// Only A dials: Syncthing takes its connections' first messages one connection at a time, so two instances dialling
// each other at the same moment wait on each other until a 20 s time-out. B keeps no address for A ("dynamic",
// which finds none with discovery off) and takes the connection A makes. Lowering its priority would take Syncthing
// into a process group of its own, out of the reach of the end of ours.
constexpr char kConfig[] = R"(<configuration version="36">
    <folder id="{FOLDER}" label="{FOLDER}" path="{PATH}" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="{SELF}" introducedBy=""></device>
        <device id="{OTHER}" introducedBy=""></device>
        <minDiskFree unit="%">1</minDiskFree>
        <maxConflicts>-1</maxConflicts>
        <paused>false</paused>
    </folder>
    <device id="{SELF}" name="{NAME}" compression="metadata" introducer="false" skipIntroductionRemovals="false" introducedBy="">
        <address>tcp://127.0.0.1:{LISTEN}</address>
        <paused>false</paused>
        <autoAcceptFolders>false</autoAcceptFolders>
    </device>
    <device id="{OTHER}" name="{OTHERNAME}" compression="metadata" introducer="false" skipIntroductionRemovals="false" introducedBy="">
        <address>{OTHERADDRESS}</address>
        <paused>false</paused>
        <autoAcceptFolders>false</autoAcceptFolders>
    </device>
    <gui enabled="true" tls="false" debugging="false">
        <address>127.0.0.1:{GUI}</address>
        <apikey>{KEY}</apikey>
        <theme>default</theme>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:{LISTEN}</listenAddress>
        <globalAnnounceServer></globalAnnounceServer>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <stunServer></stunServer>
        <startBrowser>false</startBrowser>
        <urAccepted>-1</urAccepted>
        <urURL></urURL>
        <crashReportingEnabled>false</crashReportingEnabled>
        <crashReportingURL></crashReportingURL>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <releasesURL></releasesURL>
        <announceLANAddresses>false</announceLANAddresses>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <restartOnWakeup>false</restartOnWakeup>
        <minHomeDiskFree unit="%">1</minHomeDiskFree>
        <setLowPriority>false</setLowPriority>
    </options>
</configuration>
)";

// Ports that nothing listens on now, all different: each is held until all are chosen.
QList<quint16> FreePorts(int count) {
  // Binding to port 0 lets the kernel choose a port, and keeping each socket bound until all are
  // chosen keeps it from handing out the same port twice; all are closed before returning so
  // Syncthing can bind them.
  QList<int> held;
  QList<quint16> ports;
  for (int i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // If socket() failed, the short-circuit skips bind and getsockname, and only a valid
    // descriptor is closed below.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      if (fd >= 0) ::close(fd);
      break;
    }
    held.append(fd);
    ports.append(ntohs(address.sin_port));
  }
  for (const int fd : held) ::close(fd);
  // A break partway leaves fewer ports than asked for, and this check turns that into an
  // exception, but only after every held socket is closed.
  if (ports.size() != count) throw ESyncthingPair("no free port on 127.0.0.1");
  return ports;
}

// Syncthing's environment: none of the variables that would override its configuration (its own ST* ones, such
// as STGUIADDRESS) or send its connections through a proxy.
QProcessEnvironment SyncthingEnvironment(const QString& home) {
  // Removes every variable whose name starts with "ST" (case-sensitive), whichever program it
  // belongs to, and every "_proxy" variable in any case, such as http_proxy and HTTPS_PROXY; the
  // inserts below come after the removal, so they survive it.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& name : env.keys())
    if (name.startsWith(QLatin1String("ST")) || name.endsWith(QLatin1String("_proxy"), Qt::CaseInsensitive))
      env.remove(name);
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
  env.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
  env.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
  // Syncthing's working process itself, without the monitor that would otherwise run it as a child and restart it;
  // it writes its log to its standard output.
  env.insert(QStringLiteral("STMONITORED"), QStringLiteral("1"));
  // the hashing code it would otherwise choose by timing each for a second at every start
  env.insert(QStringLiteral("STHASHING"), QStringLiteral("minio"));
  return env;
}

// One process as read from /proc/<pid>/stat; `group` is its process group id and `ticks` is
// measured in clock ticks.
struct TProcessStat {
  qint64 pid = 0;
  qint64 parent = 0;
  qint64 group = 0;
  char state = '?';
  QString name;
  quint64 ticks = 0;  // user + system
};

// Returns nullopt when the process has gone (the file cannot be opened) or when the line lacks the
// parenthesised name or enough fields after it.
std::optional<TProcessStat> ReadStat(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray line = file.readAll();
  const qsizetype open = line.indexOf('(');
  const qsizetype close = line.lastIndexOf(')');
  if (open < 0 || close < open) return std::nullopt;
  // The name runs from the first '(' to the last ')', so a name holding spaces or parentheses
  // cannot shift the fields; close + 2 skips the ')' and the space after it.
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  // after the name: state, parent, group, session, terminal, its group, flags, 4 fault counts, user and system time
  if (fields.size() < 13) return std::nullopt;
  TProcessStat stat;
  stat.pid = pid;
  stat.name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
  stat.state = fields[0].isEmpty() ? '?' : fields[0][0];
  stat.parent = fields[1].toLongLong();
  stat.group = fields[2].toLongLong();
  // Fields 11 and 12 after the name are user and system time; children's times are separate fields
  // and are not counted.
  stat.ticks = fields[11].toULongLong() + fields[12].toULongLong();
  return stat;
}

// The living processes of a process group and their descendants, should one have left the group (a zombie has no
// sockets and uses no time).
QList<TProcessStat> GroupMembers(qint64 group) {
  // Reads every process first, so that ancestor chains can be followed inside the snapshot.
  QList<TProcessStat> members;
  // An unset group (0) yields no members, so callers treat a stopped or never-started side as
  // having no processes.
  if (group <= 0) return members;
  QHash<qint64, TProcessStat> all;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    if (const std::optional<TProcessStat> stat = ReadStat(pid)) all.insert(pid, *stat);
  }
  for (const TProcessStat& p : std::as_const(all)) {
    if (p.state == 'Z' || p.state == 'X') continue;
    bool ours = p.group == group;
    // Walks up the parents until one's pid equals the group id (the group leader's pid), stopping
    // at pid 1 or at a parent not in the snapshot. Example: leader 500 starts 501 in group 500,
    // and 501's child 502 moves to group 502; 502's chain reaches 500, so it still counts.
    for (qint64 up = p.parent; !ours && up > 1 && all.contains(up); up = all.value(up).parent) ours = up == group;
    if (ours) members.append(p);
  }
  return members;
}

// Sends `signal` to the group and to any of its descendants outside it.
void Signal(qint64 group, int signal) {
  ::kill(-static_cast<pid_t>(group), signal);
  // kill(-group) reaches only processes still in the group, so members that moved to another group
  // are signalled one by one.
  for (const TProcessStat& p : GroupMembers(group))
    if (p.group != group) ::kill(static_cast<pid_t>(p.pid), signal);
}

// Polls every 20 ms; returns true once no living member remains (zombies are ignored), and false
// if the limit passes first.
bool WaitUntilGone(qint64 group, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  while (!GroupMembers(group).isEmpty()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

// The socket inodes a process holds open.
QSet<quint64> SocketInodes(qint64 pid) {
  // Each /proc/<pid>/fd entry is a symlink, and a socket's target reads "socket:[inode]"; files,
  // pipes and other targets do not match.
  QSet<quint64> inodes;
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  static const QRegularExpression kSocket(QStringLiteral("^socket:\\[(\\d+)\\]$"));
  // QDir::System is needed to list links whose targets are not regular files, such as sockets.
  for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    const QString target = QFile::symLinkTarget(fds.filePath(fd));
    const QRegularExpressionMatch match = kSocket.match(QFileInfo(target).fileName());
    if (match.hasMatch()) inodes.insert(match.captured(1).toULongLong());
  }
  return inodes;
}

// One row of a /proc/<pid>/net table; `state` holds the name given by StateName.
struct TSocket {
  QString kind;
  QString state;
  QHostAddress local, remote;
  quint16 localPort = 0, remotePort = 0;
};

// An address of /proc/net/tcp and its kin: the address's bytes in network order, printed a 32-bit word at a time
// in the machine's own order.
QHostAddress ProcAddress(const QByteArray& hex) {
  // Eight hex digits make an IPv4 address and 32 make an IPv6 one; any other length gives a null
  // address, which never counts as loopback.
  std::array<quint8, 16> bytes{};
  const qsizetype words = hex.size() / 8;
  if (words != 1 && words != 4) return QHostAddress();
  for (qsizetype w = 0; w < words; ++w) {
    const quint32 word = hex.mid(w * 8, 8).toUInt(nullptr, 16);
    std::memcpy(bytes.data() + w * 4, &word, 4);
  }
  if (words == 1) {
    quint32 network = 0;
    std::memcpy(&network, bytes.data(), 4);
    return QHostAddress(ntohl(network));
  }
  return QHostAddress(bytes.data());
}

// UDP rows are labelled "UDP" whatever their state code; other rows map the kernel's TCP state
// numbers, and an unknown code is shown as its decimal number.
QString StateName(const QString& kind, int state) {
  if (kind.startsWith(QLatin1String("udp"))) return QStringLiteral("UDP");
  static const QHash<int, QString> kStates{
      {1, QStringLiteral("ESTABLISHED")}, {2, QStringLiteral("SYN_SENT")},   {3, QStringLiteral("SYN_RECV")},
      {4, QStringLiteral("FIN_WAIT1")},   {5, QStringLiteral("FIN_WAIT2")},  {6, QStringLiteral("TIME_WAIT")},
      {7, QStringLiteral("CLOSE")},       {8, QStringLiteral("CLOSE_WAIT")}, {9, QStringLiteral("LAST_ACK")},
      {10, QStringLiteral("LISTEN")},     {11, QStringLiteral("CLOSING")}};
  return kStates.value(state, QString::number(state));
}

// Every internet socket of the process's network namespace by inode, and the inodes of its local kinds (Unix and
// netlink sockets, which carry nothing off the machine).
void ReadSocketTables(qint64 pid, QHash<quint64, TSocket>& internet, QSet<quint64>& local) {
  // Tables are read through `pid`, so they describe that process's network namespace; a table that
  // cannot be opened, such as tcp6 with IPv6 off, is skipped.
  const QString net = QStringLiteral("/proc/%1/net/").arg(pid);
  for (const QString& kind : {QStringLiteral("tcp"), QStringLiteral("tcp6"), QStringLiteral("udp"),
                              QStringLiteral("udp6"), QStringLiteral("raw"), QStringLiteral("raw6")}) {
    QFile file(net + kind);
    if (!file.open(QIODevice::ReadOnly)) continue;
    file.readLine();  // the heading
    while (!file.atEnd()) {
      // After simplified() the columns are: 1 local address:port, 2 remote address:port, 3 state
      // in hex, 9 inode; shorter or malformed rows are skipped.
      const QList<QByteArray> f = file.readLine().simplified().split(' ');
      if (f.size() < 10) continue;
      const QList<QByteArray> localPart = f[1].split(':');
      const QList<QByteArray> remotePart = f[2].split(':');
      if (localPart.size() != 2 || remotePart.size() != 2) continue;
      TSocket socket;
      socket.kind = kind;
      socket.state = StateName(kind, f[3].toInt(nullptr, 16));
      socket.local = ProcAddress(localPart[0]);
      socket.localPort = quint16(localPart[1].toUInt(nullptr, 16));
      socket.remote = ProcAddress(remotePart[0]);
      socket.remotePort = quint16(remotePart[1].toUInt(nullptr, 16));
      internet.insert(f[9].toULongLong(), socket);
    }
  }
  // Only the inode column matters in these tables: column 6 in unix and column 9 in netlink.
  const std::pair<const char*, int> localTables[] = {{"unix", 6}, {"netlink", 9}};
  for (const auto& [table, column] : localTables) {
    QFile file(net + QLatin1String(table));
    if (!file.open(QIODevice::ReadOnly)) continue;
    file.readLine();
    while (!file.atEnd()) {
      const QList<QByteArray> f = file.readLine().simplified().split(' ');
      if (f.size() > column) local.insert(f[column].toULongLong());
    }
  }
}

bool IsLoopback(const QHostAddress& address) {
  return address.isEqual(QHostAddress(QHostAddress::LocalHost), QHostAddress::ConvertV4MappedToIPv4);
}

// On 127.0.0.1 only: bound there, and connected there or to nothing at all.
bool OnLoopback(const TSocket& s) {
  // A raw socket never passes, because it can carry traffic without a port.
  if (s.kind.startsWith(QLatin1String("raw"))) return false;
  const bool unconnected = s.remotePort == 0 && (s.remote == QHostAddress(QHostAddress::AnyIPv4) ||
                                                 s.remote == QHostAddress(QHostAddress::AnyIPv6));
  return IsLoopback(s.local) && (unconnected || IsLoopback(s.remote));
}

QString Describe(const TSocket& s) {
  return QStringLiteral("%1 %2 %3:%4 %5:%6")
      .arg(s.kind, s.state, s.local.toString())
      .arg(s.localPort)
      .arg(s.remote.toString())
      .arg(s.remotePort);
}

// The last `lines` non-empty lines of a file, or an empty string if it cannot be opened; with 12
// lines and lines = 5, mid starts at 7.
QString Tail(const QString& path, int lines) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

}  // namespace

// Paths are set by the constructor, id, key and ports by Start, and process and group by StartOne;
// Stop clears process and group again.
struct TSyncthingPair::TInstance {
  QString name;  // "A" or "B"
  QString dir;   // its own part of the root
  QString home, folder, log;
  QString id;  // Syncthing's device id
  // The REST API key: 24 random lowercase letters and digits, sent as X-API-Key and written into
  // the configuration.
  QByteArray key;
  quint16 listen = 0, gui = 0;
  // `timeout` running Syncthing; its process id is the id of the group that Syncthing's processes are in
  std::unique_ptr<QProcess> process;
  // 0 whenever no process is running; GroupMembers then returns nothing.
  qint64 group = 0;
};

// True when syncthing is found on PATH.
bool TSyncthingPair::Installed() { return !QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty(); }

// Only computes paths; nothing is created or started until Start. The root is made absolute so
// that --home and the paths in config.xml do not depend on the working directory.
TSyncthingPair::TSyncthingPair(const QString& root, std::chrono::seconds bound)
    : root_(QDir(root).absolutePath()),
      bound_(bound),
      a_(std::make_unique<TInstance>()),
      b_(std::make_unique<TInstance>()),
      network_(std::make_unique<QNetworkAccessManager>()) {
  // Straight to 127.0.0.1, whatever proxy the environment names.
  network_->setProxy(QNetworkProxy::NoProxy);
  a_->name = QStringLiteral("A");
  b_->name = QStringLiteral("B");
  for (TInstance* s : {a_.get(), b_.get()}) {
    s->dir = root_ + QLatin1Char('/') + s->name;
    s->home = s->dir + QStringLiteral("/home");
    s->folder = s->dir + QStringLiteral("/folder");
    s->log = s->dir + QStringLiteral("/syncthing.log");
  }
}

// Ends both instances whenever the object goes, including while an exception unwinds.
TSyncthingPair::~TSyncthingPair() { Stop(); }

TSyncthingPair::TInstance& TSyncthingPair::Side(TSyncSide side) const { return side == TSyncSide::A ? *a_ : *b_; }

QString TSyncthingPair::Folder(TSyncSide side) const { return Side(side).folder; }

QString TSyncthingPair::LogFile(TSyncSide side) const { return Side(side).log; }

// Stops both sides before throwing, so no Syncthing outlives a failure; the message names both
// logs, whose contents survive Stop. Callers rely on it never returning.
void TSyncthingPair::Fail(const QString& message) {
  Stop();
  throw ESyncthingPair(QStringLiteral("%1 (logs: %2, %3)").arg(message, a_->log, b_->log).toLocal8Bit().toStdString());
}

// Both device ids must exist before either configuration is written, since each configuration
// names the other's id.
void TSyncthingPair::Start() {
  const QString syncthing = QStandardPaths::findExecutable(QStringLiteral("syncthing"));
  if (syncthing.isEmpty()) throw ESyncthingPair("syncthing is not installed (scripts/setup.sh installs it)");
  for (TInstance* s : {a_.get(), b_.get()}) {
    // The folder marker Syncthing looks for before it touches a folder.
    if (!QDir().mkpath(s->home) || !QDir().mkpath(s->folder + QStringLiteral("/.stfolder")))
      Fail(QStringLiteral("cannot make %1").arg(s->dir));
    QProcess generate;
    generate.setProcessEnvironment(SyncthingEnvironment(s->home));
    generate.setProcessChannelMode(QProcess::MergedChannels);
    generate.start(syncthing, {QStringLiteral("generate"), QStringLiteral("--home=") + s->home,
                               QStringLiteral("--no-default-folder"), QStringLiteral("--skip-port-probing")});
    // A generate that hangs past 60 s is killed; its output then usually lacks the id, which the
    // check below turns into Fail.
    if (!generate.waitForFinished(60000)) generate.kill();
    const QString out = QString::fromUtf8(generate.readAll());
    static const QRegularExpression kId(QStringLiteral("Device ID: ([A-Z0-9-]+)"));
    // The id is the first "Device ID: ..." match in the merged output; no match gives an empty
    // string.
    s->id = kId.match(out).captured(1);
    if (s->id.isEmpty()) Fail(QStringLiteral("syncthing generate told no device id for %1: %2").arg(s->name, out));
    QByteArray key(24, '\0');
    // Each character is drawn from the 36-character alphabet with the system generator.
    for (char& c : key) c = "abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::system()->bounded(36)];
    s->key = key;
  }
  // In order: A's listen port, B's listen port, A's GUI port, B's GUI port.
  const QList<quint16> ports = FreePorts(4);
  a_->listen = ports[0];
  b_->listen = ports[1];
  a_->gui = ports[2];
  b_->gui = ports[3];
  // B first, so that A, which dials, finds B listening at its first try instead of at a later one, seconds after
  StartOne(*b_, *a_);
  WaitAnswering(*b_);
  StartOne(*a_, *b_);
  WaitAnswering(*a_);
  // Settings are checked only once both REST interfaces answer, and before waiting for the
  // connection.
  CheckSettings(TSyncSide::A);
  CheckSettings(TSyncSide::B);
  WaitConnected(true, 30s);
  // Checked after the connection exists, so the connection's own sockets are judged as well.
  CheckLoopbackOnly();
}

void TSyncthingPair::StartOne(TInstance& self, const TInstance& other) {
  // The same template serves both sides; `&self == a_.get()` decides which side dials.
  QString config = QString::fromLatin1(kConfig);
  const std::pair<const char*, QString> values[] = {
      {"{FOLDER}", kFolderId},
      {"{PATH}", self.folder.toHtmlEscaped()},
      {"{SELF}", self.id},
      {"{OTHER}", other.id},
      {"{NAME}", self.name},
      {"{OTHERNAME}", other.name},
      {"{LISTEN}", QString::number(self.listen)},
      {"{OTHERADDRESS}",
       &self == a_.get() ? QStringLiteral("tcp://127.0.0.1:%1").arg(other.listen) : QStringLiteral("dynamic")},
      {"{GUI}", QString::number(self.gui)},
      {"{KEY}", QString::fromLatin1(self.key)},
  };
  // replace() changes every occurrence, and {SELF}, {OTHER} and {LISTEN} each appear more than
  // once.
  for (const auto& [token, value] : values) config.replace(QLatin1String(token), value);
  QFile file(self.home + QStringLiteral("/config.xml"));
  // The write and flush are checked so that Syncthing never reads a partial config.xml.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0 || !file.flush())
    Fail(QStringLiteral("cannot write %1").arg(file.fileName()));
  file.close();

  // `timeout` bounds the run: after bound_ seconds it sends SIGTERM, and with -k 5 it sends
  // SIGKILL five seconds later if Syncthing is still there.
  const QString timeout = QStandardPaths::findExecutable(QStringLiteral("timeout"));
  if (timeout.isEmpty()) Fail(QStringLiteral("the program timeout (coreutils) is missing"));
  // Replacing the QProcess is only valid when none is running for this side, as after construction
  // or Stop.
  self.process = std::make_unique<QProcess>();
  QProcess& p = *self.process;
  p.setProcessEnvironment(SyncthingEnvironment(self.home));
  p.setStandardInputFile(QProcess::nullDevice());
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setStandardOutputFile(self.log);
  // A group of its own, ended as a whole; and ended when the process that started it dies without a word.
  p.setChildProcessModifier([] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  });
  p.start(timeout,
          {QStringLiteral("-k"), QStringLiteral("5"), QString::number(bound_.count()),
           QStandardPaths::findExecutable(QStringLiteral("syncthing")), QStringLiteral("serve"),
           QStringLiteral("--home=") + self.home, QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
           QStringLiteral("--no-upgrade"), QStringLiteral("--no-default-folder"), QStringLiteral("--logflags=3")});
  if (!p.waitForStarted(10000)) Fail(QStringLiteral("Syncthing %1 did not start: %2").arg(self.name, p.errorString()));
  // The leader's pid is the group id that Signal, GroupMembers and Stop use.
  self.group = p.processId();
}

void TSyncthingPair::WaitAnswering(TInstance& s) {
  const QDeadlineTimer deadline(30s);
  for (;;) {
    // Each try sends a fresh ping with the API key, with a 5 s transfer limit so a silent socket
    // cannot hold the loop.
    QNetworkRequest ping(QUrl(QStringLiteral("http://127.0.0.1:%1/rest/system/ping").arg(s.gui)));
    ping.setRawHeader("X-API-Key", s.key);
    ping.setTransferTimeout(5000);
    // The reply is owned here, so each try frees its own reply.
    std::unique_ptr<QNetworkReply> reply(network_->get(ping));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // exec() runs only if the reply has not already finished; otherwise no finished signal would
    // come to end the loop.
    if (!reply->isFinished()) loop.exec();
    if (reply->error() == QNetworkReply::NoError) return;
    // A group with no living members means Syncthing has already exited, so the log's last five
    // lines go into the failure instead of waiting out the 30 s.
    if (GroupMembers(s.group).isEmpty())
      Fail(QStringLiteral("Syncthing %1 ended at its start: %2").arg(s.name, Tail(s.log, 5)));
    if (deadline.hasExpired()) Fail(QStringLiteral("Syncthing %1's REST did not answer within 30 s").arg(s.name));
    QThread::msleep(50);
  }
}

// Safe to repeat: a side without a process is skipped. SIGTERM gets 10 s; then SIGKILL gets 5 s
// more.
void TSyncthingPair::Stop() {
  for (TInstance* s : {a_.get(), b_.get()}) {
    if (!s->process) continue;
    if (s->group > 0) {
      Signal(s->group, SIGTERM);
      if (!WaitUntilGone(s->group, 10s)) {
        Signal(s->group, SIGKILL);
        WaitUntilGone(s->group, 5s);
      }
    }
    // Only now is the group's leader reaped, so that its id named no other process until here.
    s->process->waitForFinished(5000);
    s->process.reset();
    s->group = 0;
  }
}

// `path` carries any query string; the reply body is parsed as a JSON object, and an empty or
// non-object body gives an empty object. Errors throw at once without Stop, unlike Fail.
QJsonObject TSyncthingPair::Rest(TSyncSide side, const QByteArray& method, const QString& path) const {
  const TInstance& s = Side(side);
  QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(s.gui).arg(path)));
  request.setRawHeader("X-API-Key", s.key);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  // A 60 s limit per transfer, so a stalled instance ends in an error rather than a hang.
  request.setTransferTimeout(60000);
  std::unique_ptr<QNetworkReply> reply(network_->sendCustomRequest(request, method));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  if (reply->error() != QNetworkReply::NoError)
    throw ESyncthingPair(QStringLiteral("Syncthing %1: %2 %3: %4")
                             .arg(s.name, QString::fromLatin1(method), path, reply->errorString())
                             .toLocal8Bit()
                             .toStdString());
  return QJsonDocument::fromJson(reply->readAll()).object();
}

void TSyncthingPair::CheckSettings(TSyncSide side) {
  const QJsonObject config = Rest(side, "GET", QStringLiteral("/rest/config"));
  const QJsonObject options = config.value(QLatin1String("options")).toObject();
  QStringList wrong;
  for (const char* off : {"globalAnnounceEnabled", "localAnnounceEnabled", "relaysEnabled", "natEnabled",
                          "crashReportingEnabled", "startBrowser"})
    if (options.value(QLatin1String(off)).toBool(true)) wrong << QLatin1String(off);
  if (options.value(QLatin1String("urAccepted")).toInt() != -1) wrong << QStringLiteral("urAccepted");
  // The defaults (0 for urAccepted, 1 for autoUpgradeIntervalH) make a missing key count as wrong
  // too.
  if (options.value(QLatin1String("autoUpgradeIntervalH")).toInt(1) != 0) wrong << QStringLiteral("autoUpgrade");
  // An empty list counts as false, so a side with no listen address or no device address fails the
  // check.
  const auto allStartWith = [](const QJsonArray& list, const QString& prefix) {
    for (const auto& v : list)
      if (!v.toString().startsWith(prefix)) return false;
    return !list.isEmpty();
  };
  if (!allStartWith(options.value(QLatin1String("listenAddresses")).toArray(), QStringLiteral("tcp://127.0.0.1:")))
    wrong << QStringLiteral("listenAddresses");
  if (!config.value(QLatin1String("gui"))
           .toObject()
           .value(QLatin1String("address"))
           .toString()
           .startsWith(QLatin1String("127.0.0.1:")))
    wrong << QStringLiteral("gui address");
  // "dynamic" is only what discovery finds, and both kinds of discovery are off
  for (const auto& device : config.value(QLatin1String("devices")).toArray()) {
    const QJsonArray addresses = device.toObject().value(QLatin1String("addresses")).toArray();
    if (!allStartWith(addresses, QStringLiteral("tcp://127.0.0.1:")) &&
        addresses != QJsonArray{QStringLiteral("dynamic")})
      wrong << QStringLiteral("device addresses");
  }
  if (!wrong.isEmpty())
    Fail(QStringLiteral("Syncthing %1 is not configured loopback-only: %2")
             .arg(Side(side).name, wrong.join(QStringLiteral(", "))));
}

// Asks `side` about the other side's device id; a missing entry or field reads as false.
bool TSyncthingPair::Connected(TSyncSide side) const {
  const TSyncSide other = side == TSyncSide::A ? TSyncSide::B : TSyncSide::A;
  return Rest(side, "GET", QStringLiteral("/rest/system/connections"))
      .value(QLatin1String("connections"))
      .toObject()
      .value(Side(other).id)
      .toObject()
      .value(QLatin1String("connected"))
      .toBool();
}

void TSyncthingPair::WaitConnected(bool connected, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  // B is asked only when A already matches. Both sides must report the same state, because each
  // side sees the connection on its own.
  while (!(Connected(TSyncSide::A) == connected && Connected(TSyncSide::B) == connected)) {
    if (deadline.hasExpired())
      Fail(QStringLiteral("A and B did not %1 within %2 ms")
               .arg(connected ? QStringLiteral("connect") : QStringLiteral("disconnect"))
               .arg(limit.count()));
    QThread::msleep(50);
  }
}

// Pauses each side's view of the other, so neither end dials again, then waits up to 30 s for both
// to report no connection.
void TSyncthingPair::Disconnect() {
  Rest(TSyncSide::A, "POST", QStringLiteral("/rest/system/pause?device=") + b_->id);
  Rest(TSyncSide::B, "POST", QStringLiteral("/rest/system/pause?device=") + a_->id);
  WaitConnected(false, 30s);
}

// A longer limit than Disconnect, since A must dial again; the new connection's sockets are then
// checked.
void TSyncthingPair::Reconnect() {
  Rest(TSyncSide::A, "POST", QStringLiteral("/rest/system/resume?device=") + b_->id);
  Rest(TSyncSide::B, "POST", QStringLiteral("/rest/system/resume?device=") + a_->id);
  WaitConnected(true, 60s);
  CheckLoopbackOnly();
}

// Asks for an immediate rescan, since the watcher waits a second and the periodic rescan comes
// only every 3600 s.
void TSyncthingPair::Scan(TSyncSide side) { Rest(side, "POST", QStringLiteral("/rest/db/scan?folder=") + kFolderId); }

QJsonObject TSyncthingPair::Status(TSyncSide side) const {
  return Rest(side, "GET", QStringLiteral("/rest/db/status?folder=") + kFolderId);
}

// One line that is the same on both sides exactly when they are in sync: the state, what this side needs, how
// complete it sees the other side, the global state, and whether this side has all of it.
QString TSyncthingPair::SyncLine(TSyncSide side) const {
  // Missing numbers print as "-1" and numbers print without decimals. Example of a synced line:
  // "idle 0 100 0 3 1200 0 all", for 3 files of 1200 bytes with nothing deleted.
  const TSyncSide other = side == TSyncSide::A ? TSyncSide::B : TSyncSide::A;
  const QJsonObject status = Status(side);
  const QJsonObject completion =
      Rest(side, "GET", QStringLiteral("/rest/db/completion?folder=%1&device=%2").arg(kFolderId, Side(other).id));
  const auto number = [](const QJsonObject& o, const char* key) {
    return QString::number(o.value(QLatin1String(key)).toDouble(-1), 'f', 0);
  };
  // "all" needs both bytes and files of the local copy to equal the global state.
  const bool hasAll = status.value(QLatin1String("globalBytes")) == status.value(QLatin1String("localBytes")) &&
                      status.value(QLatin1String("globalFiles")) == status.value(QLatin1String("localFiles"));
  return QStringList{status.value(QLatin1String("state")).toString(),
                     number(status, "needTotalItems"),
                     number(completion, "completion"),
                     number(completion, "needItems"),
                     number(status, "globalFiles"),
                     number(status, "globalBytes"),
                     number(status, "globalDeleted"),
                     hasAll ? QStringLiteral("all") : QStringLiteral("missing")}
      .join(QLatin1Char(' '));
}

void TSyncthingPair::WaitSynced(std::chrono::milliseconds limit, bool scan) {
  // The deadline starts before the scans, so their time counts against `limit`.
  const QDeadlineTimer deadline(limit);
  if (scan) {
    Scan(TSyncSide::A);
    Scan(TSyncSide::B);
  }
  int agreeing = 0;
  for (;;) {
    const QString a = SyncLine(TSyncSide::A);
    const QString b = SyncLine(TSyncSide::B);
    // Synced needs identical lines that read idle, nothing needed here, 100 % completion of the
    // other side with nothing it needs, and all files held locally.
    const bool synced = a == b && a.startsWith(QLatin1String("idle 0 100 0 ")) && a.endsWith(QLatin1String(" all"));
    // twice in a row: the first may be read just before an index update reached the other side
    agreeing = synced ? agreeing + 1 : 0;
    if (agreeing >= 2) break;
    if (deadline.hasExpired())
      Fail(QStringLiteral("A and B not in sync after %1 ms\n  A: %2\n  B: %3").arg(limit.count()).arg(a, b));
    QThread::msleep(100);
  }
  // Sockets are checked again because syncing may have opened new connections.
  CheckLoopbackOnly();
}

QStringList TSyncthingPair::Conflicts() const {
  QStringList found;
  for (const TInstance* s : {a_.get(), b_.get()}) {
    // Walks both folders recursively, hidden files included; the result is sorted, so its order
    // does not depend on directory order.
    QDirIterator it(s->folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // Syncthing names each conflict copy with ".sync-conflict-" in its file name.
      if (it.fileName().contains(QLatin1String(".sync-conflict-"))) found << path;
    }
  }
  found.sort();
  return found;
}

QList<qint64> TSyncthingPair::Processes(TSyncSide side) const {
  QList<qint64> pids;
  for (const TProcessStat& p : GroupMembers(Side(side).group))
    if (p.name == QLatin1String("syncthing")) pids << p.pid;
  return pids;
}

double TSyncthingPair::ProcessorSeconds(TSyncSide side) const {
  quint64 ticks = 0;
  for (const TProcessStat& p : GroupMembers(Side(side).group))
    if (p.name == QLatin1String("syncthing")) ticks += p.ticks;
  // Only living members count, with their own user and system time; at 100 ticks per second, 250
  // ticks give 2.5 s.
  return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

QStringList TSyncthingPair::Sockets(QStringList* beyond) const {
  QStringList lines, bad;
  for (const TInstance* s : {a_.get(), b_.get()}) {
    // A side with no living members adds no lines.
    const QList<TProcessStat> members = GroupMembers(s->group);
    if (members.isEmpty()) continue;
    // The sockets open before and still open after the tables were read are in them, unless they are of a kind
    // that carries traffic off the machine without an address in those tables (a packet socket).
    QSet<quint64> before;
    for (const TProcessStat& p : members) before.unite(SocketInodes(p.pid));
    QHash<quint64, TSocket> internet;
    QSet<quint64> local;
    // Only the first member's tables are read, so every member is judged by that member's network
    // namespace.
    ReadSocketTables(members.first().pid, internet, local);
    QSet<quint64> after;
    for (const TProcessStat& p : members) after.unite(SocketInodes(p.pid));
    // Each inode open before the tables were read is either listed with its address, skipped as
    // Unix or netlink, reported if still open but in no table, or skipped as closed before the
    // second look.
    for (const quint64 inode : before) {
      QString line;
      bool ok = true;
      if (internet.contains(inode)) {
        line = Describe(internet.value(inode));
        ok = OnLoopback(internet.value(inode));
      } else if (local.contains(inode)) {
        continue;
      } else if (after.contains(inode)) {
        line = QStringLiteral("socket:[%1] of no internet, Unix or netlink kind").arg(inode);
        ok = false;
      } else {
        continue;
      }
      // Lines are prefixed with the side's name, and the whole list is sorted so output does not
      // depend on hash order.
      line = s->name + QLatin1Char(' ') + line;
      lines << line;
      if (!ok) bad << line;
    }
  }
  lines.sort();
  // `beyond` is optional; when given, it receives only the lines that fail OnLoopback or are in no
  // table.
  if (beyond) *beyond = bad;
  return lines;
}

void TSyncthingPair::CheckLoopbackOnly() {
  QStringList beyond;
  const QStringList all = Sockets(&beyond);
  // The failure lists the offending sockets first, then all sockets for context.
  if (!beyond.isEmpty())
    Fail(QStringLiteral("a socket beyond 127.0.0.1:\n  %1\nall sockets:\n  %2")
             .arg(beyond.join(QStringLiteral("\n  ")), all.join(QStringLiteral("\n  "))));
}
