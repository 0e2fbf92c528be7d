#include "DialogClasses.h"
#include "Startup.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: notarium [--user-notebook]\n"
    "Opens the notebook db.mdb of the working directory in Notarium's window; a second start brings the running\n"
    "copy forward instead. With --user-notebook (as the desktop's menu starts it) the notebook is the one in\n"
    "$XDG_DATA_HOME/notarium (by default ~/.local/share/notarium), made empty the first time.\n"
    "  --help     this text\n"
    "  --version  the program's version\n";

}  // namespace

// --help and --version answer on the standard output without opening a window.
// The program puts the windows together: the main window opens the dialogs it
// finds registered by name.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::puts("notarium " NOTARIUM_VERSION);
      return 0;
    }
  }
  RegisterDialogClasses();
  return RunNotarium(argc, argv);
}
