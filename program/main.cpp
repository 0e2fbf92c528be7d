#include "app/Startup.h"
#include "dialogs/DialogClasses.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// --help and --version answer on the standard output, and a wrong start on
// the standard error with exit code 2, without opening a window.
// The program puts the windows together: the main window opens the dialogs it
// finds registered by name.
int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const TStartRequest request = ParseCommandLine(arguments);
  switch (request.action) {
    case TStartRequest::TAction::Help: std::fputs(kNotariumUsage, stdout); return 0;
    case TStartRequest::TAction::Version: std::puts("notarium " NOTARIUM_VERSION); return 0;
    case TStartRequest::TAction::WrongUse:
      std::fprintf(stderr, "notarium: %s\n%s", qPrintable(request.problem), kNotariumUsage);
      return 2;
    case TStartRequest::TAction::Run: break;
  }
  RegisterDialogClasses();
  return RunNotarium(argc, argv, request);
}
