// The program's start-up: its command line, one copy per user, then the main
// window and the message loop.
#pragma once

#include <QString>
#include <QStringList>

// What a start is asked to do by its command line.
struct TStartRequest {
  enum class TAction { Run, Help, Version, WrongUse };
  TAction action = TAction::Run;
  // --user-notebook: the user's notebook folder, as the desktop's menu starts it.
  bool userNotebook = false;
  // A notebook (or a folder holding db.mdb) named on the command line;
  // empty: db.mdb of the working directory.
  QString notebook;
  // For WrongUse: what is wrong, in one line.
  QString problem;
};

// The arguments after the program's name. The toolkit's own options
// (-platform, -style and the like, with their values) are left to it.
TStartRequest ParseCommandLine(const QStringList& arguments);

// How the program is started, for --help and for a wrong start.
extern const char* const kNotariumUsage;

// Puts the notebook the request names where the main window opens it: the
// user's notebook folder made current, or the file named (a folder's
// db.mdb) set as the notebook.
void ApplyStartRequest(const TStartRequest& request);

// Runs Notarium as `request` asks; the exit code is 0 in every case.
int RunNotarium(int argc, char** argv, const TStartRequest& request);

// The user's notebook folder: $XDG_DATA_HOME/notarium, by default
// ~/.local/share/notarium.
QString UserNotebookFolder();
// Makes that folder current, first making it and an empty notebook in it
// when they are missing.
void EnterUserNotebookFolder();
