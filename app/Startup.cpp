#include "app/Startup.h"

#include "app/Unit1.h"
#include "core/PrivateFile.h"
#include "platform/Forms.h"
#include "platform/SingleInstance.h"
#include "store/datasets/ADODB.h"
#include "store/engine/Notebook.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

const char* const kNotariumUsage =
    "usage: notarium [--user-notebook | FILE]\n"
    "Opens the notebook db.mdb of the working directory in Notarium's window, or the notebook FILE (a folder\n"
    "stands for the db.mdb in it); a second start brings the running copy forward instead. With\n"
    "--user-notebook (as the desktop's menu starts it) the notebook is the one in $XDG_DATA_HOME/notarium\n"
    "(by default ~/.local/share/notarium), made empty the first time.\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "  --         what follows is a FILE, also when it begins with -\n";

namespace {

// The toolkit's own options, which it takes out of the command line itself:
// those followed by a value, and those that stand alone.
bool IsToolkitOption(const QString& name, bool& takesValue) {
  static const QStringList valued{QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
                                  QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
                                  QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
                                  QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
                                  QStringLiteral("display"),         QStringLiteral("style"),
                                  QStringLiteral("stylesheet")};
  static const QStringList alone{QStringLiteral("reverse"), QStringLiteral("widgetcount")};
  takesValue = valued.contains(name);
  return takesValue || alone.contains(name) || name.startsWith(QLatin1String("style=")) ||
         name.startsWith(QLatin1String("stylesheet=")) || name.startsWith(QLatin1String("qmljsdebugger="));
}

// The program's icon in every size it is drawn in; the desktop picks the one it needs.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/pictures/icon-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

TStartRequest ParseCommandLine(const QStringList& arguments) {
  TStartRequest request;
  const auto wrong = [&request](const QString& problem) {
    request.action = TStartRequest::TAction::WrongUse;
    request.problem = problem;
    return request;
  };
  bool optionsEnd = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (!optionsEnd && a.startsWith(QLatin1Char('-'))) {
      if (a == QLatin1String("--")) {
        optionsEnd = true;
        continue;
      }
      if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
        request.action = TStartRequest::TAction::Help;
        return request;
      }
      if (a == QLatin1String("--version")) {
        request.action = TStartRequest::TAction::Version;
        return request;
      }
      if (a == QLatin1String("--user-notebook")) {
        request.userNotebook = true;
        continue;
      }
      bool takesValue = false;
      const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
      if (name.isEmpty() || !IsToolkitOption(name, takesValue))
        return wrong(QStringLiteral("unknown option %1").arg(a));
      if (takesValue && ++i >= arguments.size()) return wrong(QStringLiteral("option %1 needs a value").arg(a));
      continue;
    }
    if (!request.notebook.isEmpty()) return wrong(QStringLiteral("one notebook at a time: %1").arg(a));
    if (a.isEmpty()) return wrong(QStringLiteral("an empty name is no notebook"));
    request.notebook = a;
  }
  if (request.userNotebook && !request.notebook.isEmpty())
    return wrong(QStringLiteral("--user-notebook and %1 name two notebooks").arg(request.notebook));
  return request;
}

void ApplyStartRequest(const TStartRequest& request) {
  if (request.userNotebook) {
    EnterUserNotebookFolder();
    return;
  }
  if (request.notebook.isEmpty()) {
    SetStartNotebook(QString());
    return;
  }
  // A folder is a notebook folder: the db.mdb in it, as a start in that
  // folder opens.
  const QFileInfo named(request.notebook);
  SetStartNotebook(named.isDir() ? QDir(named.absoluteFilePath()).filePath(QStringLiteral("db.mdb"))
                                 : named.absoluteFilePath());
}

QString UserNotebookFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/notarium");
}

void EnterUserNotebookFolder() {
  const QString folder = UserNotebookFolder();
  if (!MakePrivateFolder(folder)) throw Exception(QStringLiteral("Cannot create the notebook folder %1").arg(folder));
  const QString notebook = QDir(folder).filePath(QStringLiteral("db.mdb"));
  if (!QFileInfo::exists(notebook)) CreateNotebook(notebook);
  QDir::setCurrent(folder);
}

int RunNotarium(int argc, char** argv, const TStartRequest& request) {
  QApplication toolkit(argc, argv);
  toolkit.setWindowIcon(ProgramIcon());
  // The desktop links the windows to the menu entry of this name, and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.notarium.Notarium"));
  TApplication app;
  app.SetTitle(QString());

  // A copy that already runs is brought forward, and this start ends.
  TSingleInstance instance(kApplicationTitle);
  if (instance.SignalRunningCopy()) {
    // The running copy keeps its notebook: a start that named another says so.
    if (!request.notebook.isEmpty())
      std::fprintf(stderr, "notarium: Notarium runs already and was brought forward; %s was not opened\n",
                   qPrintable(request.notebook));
    return 0;
  }
  if (!instance.Listen()) return 0;
  instance.OnRestore = [&app] { app.Restore(); };

  app.SetTitle(kApplicationTitle);
  app.Initialize();
  app.SetTitle(kApplicationTitle);
  try {
    // Started from the desktop's menu: the user's own notebook, made empty
    // the first time. Started in a folder, the notebook of that folder, or
    // the one the command line names.
    ApplyStartRequest(request);
    app.CreateForm(Form1);
    app.Run();
  } catch (...) {
    app.HandleException(std::current_exception());
  }
  Form1 = nullptr;
  return 0;
}
