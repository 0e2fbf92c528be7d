/*
 * Keeps a name-to-function table that RegisterTestHelper fills during static initialisation,
 * builds the --helper=NAME argument, and at start-up runs the helper the first such argument
 * names. It also starts child programs in a folder, either with the display variables removed or
 * run to their end with output collected.
 */
#include "TestHelper.h"

#include <QProcess>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {
constexpr const char* kPrefix = "--helper=";

// A function-local static, so registrations from other files' initialisers find the map built
// whatever their order.
std::map<std::string, int (*)()>& Helpers() {
  static std::map<std::string, int (*)()> helpers;
  return helpers;
}
}  // namespace

bool RegisterTestHelper(const char* name, int (*helper)()) {
  // A second registration under one name replaces the first.
  Helpers()[name] = helper;
  return true;
}

QStringList TestHelperArguments(const char* name) { return {QString::fromLatin1(kPrefix) + QString::fromLatin1(name)}; }

bool RunTestHelper(int argc, char** argv, int& code) {
  const size_t prefix = std::strlen(kPrefix);
  // Only the first --helper= argument counts.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kPrefix, prefix) != 0) continue;
    const auto found = Helpers().find(argv[i] + prefix);
    if (found == Helpers().end()) {
      std::fprintf(stderr, "no helper named %s\n", argv[i] + prefix);
      code = 2;
    } else {
      code = found->second();
    }
    return true;
  }
  return false;
}

void StartWithoutADisplay(QProcess& process, const QString& program, const QString& folder,
                          const QStringList& arguments) {
  process.setWorkingDirectory(folder);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
  process.setProcessEnvironment(env);
  process.start(program, arguments);
}

TRunResult RunToEnd(const QString& program, const QString& folder, const QStringList& arguments, int timeoutMs) {
  QProcess p;
  p.setWorkingDirectory(folder);
  p.start(program, arguments);
  // A killed program is waited for to its end before reading; it did not exit normally, so its
  // code becomes -1.
  if (!p.waitForFinished(timeoutMs)) p.kill();
  p.waitForFinished();
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}
