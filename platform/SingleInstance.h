// One running copy per user: the first copy listens on a local socket named
// from the window title, in a folder only the user can reach; a later start
// sends it the restore command and ends.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

class TSingleInstance : public QObject {
  Q_OBJECT
public:
  explicit TSingleInstance(const QString& title);
  ~TSingleInstance() override;

  // The socket's name for this title and the current user. A name set in
  // NOTARIUM_INSTANCE makes it a name of its own, which a test run uses so
  // that it never meets the user's running copy.
  static QString ServerName(const QString& title);
  // The folder the socket lives in: $XDG_RUNTIME_DIR where it is the user's
  // own folder that no one else may enter, else a folder of that kind made
  // under the temporary folder; empty when neither can be had.
  static QString SocketFolder();
  // The socket's full path; empty when there is no private folder for it.
  static QString SocketPath(const QString& title);
  // Sends the restore command to a running copy; false when none answers, or
  // when what answers runs as another user.
  bool SignalRunningCopy() const;
  // Starts listening; false when another copy already listens. Without a
  // private folder for the socket, the program runs without listening.
  bool Listen();
  // Told when a later start asks for the window.
  std::function<void()> OnRestore;

private:
  QString FName;
  QLocalServer* FServer = nullptr;
};

// The command a later start sends: the restore system command.
inline constexpr const char* kRestoreCommand = "WM_SYSCOMMAND SC_RESTORE\n";
