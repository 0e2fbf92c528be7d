// Two Syncthing instances on one machine, A and B, sharing one folder: the carrier the tests and the benchmark put
// change files through, the way two machines would. They talk only over 127.0.0.1: their configuration is written
// before their first start with discovery, relays, NAT traversal, usage and crash reports, upgrades and the browser
// off and every address on 127.0.0.1; it is read back through REST once they run, and their sockets are checked
// after they connect and at every wait for sync. Each runs under `timeout` in a process group of its own, ended by
// that group's id when the pair is stopped or destroyed, when the process that started it dies, and at the latest
// when the pair's time bound runs out.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;
class QProcess;

// The pair could not do what was asked (Syncthing missing or not starting, no connection or no sync in time, a
// socket beyond loopback); the message says which and where its log is. A test meeting it fails with the message.
class ESyncthingPair : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class TSyncSide { A, B };

class TSyncthingPair {
public:
  // Whether the `syncthing` program is there to be run (scripts/setup.sh installs it).
  static bool Installed();

  // Nothing runs yet. `root` takes both homes, both shared folders and the logs (a test's temporary folder).
  explicit TSyncthingPair(const QString& root, std::chrono::seconds bound = std::chrono::seconds(180));
  ~TSyncthingPair();
  TSyncthingPair(const TSyncthingPair&) = delete;
  TSyncthingPair& operator=(const TSyncthingPair&) = delete;

  // Makes both homes, starts A and B, checks their settings through REST, waits until they are connected and
  // checks their sockets. On any failure both are stopped before the error is thrown.
  void Start();
  // Ends both instances (their whole process groups); safe to call again.
  void Stop();

  // The shared folder as each side has it.
  QString Folder(TSyncSide side) const;
  QString LogFile(TSyncSide side) const;

  // Each side pauses the other device; returns once neither has a connection.
  void Disconnect();
  // Each side resumes the other device; returns once both are connected.
  void Reconnect();
  // Has both sides scan now (unless `scan` is false: a measurement leaves it to their file watchers), then waits
  // until both are idle, need nothing, see the other side 100 % complete and agree on the folder's global state;
  // then checks the sockets.
  void WaitSynced(std::chrono::milliseconds limit = std::chrono::seconds(60), bool scan = true);
  // Has one side scan the folder now; returns when the scan is done.
  void Scan(TSyncSide side);
  // That side's state of the shared folder (Syncthing's /rest/db/status: "state", "globalFiles", "needFiles"...).
  QJsonObject Status(TSyncSide side) const;

  // The conflict copies Syncthing made (`*.sync-conflict-*`) on either side, as paths.
  QStringList Conflicts() const;
  // Every socket of both instances, one line each ("A tcp LISTEN 127.0.0.1:4000 0.0.0.0:0"). Lines of sockets not
  // on 127.0.0.1 go to `beyond` too.
  QStringList Sockets(QStringList* beyond = nullptr) const;
  // Stops both and throws when a socket of either is not on 127.0.0.1.
  void CheckLoopbackOnly();
  // Processor time (user and system) that side's Syncthing processes used so far.
  double ProcessorSeconds(TSyncSide side) const;
  // That side's Syncthing processes (those of its process group that are Syncthing).
  QList<qint64> Processes(TSyncSide side) const;

  // One REST call to that side; the answer's JSON object (empty when the answer is no object).
  QJsonObject Rest(TSyncSide side, const QByteArray& method, const QString& path) const;

private:
  struct TInstance;
  TInstance& Side(TSyncSide side) const;
  void StartOne(TInstance& self, const TInstance& other);
  void WaitAnswering(TInstance& self);
  void CheckSettings(TSyncSide side);
  bool Connected(TSyncSide side) const;
  void WaitConnected(bool connected, std::chrono::milliseconds limit);
  QString SyncLine(TSyncSide side) const;
  [[noreturn]] void Fail(const QString& message);

  QString root_;
  std::chrono::seconds bound_;
  std::unique_ptr<TInstance> a_;
  std::unique_ptr<TInstance> b_;
  std::unique_ptr<QNetworkAccessManager> network_;
};
