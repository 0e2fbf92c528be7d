// Test entry point: one QApplication on the offscreen platform for every test,
// or a helper mode that a test starts in a child process.
#include "TestHelper.h"
#include "core/Clock.h"

#include <QApplication>
#include <QByteArray>
#include <QLatin1StringView>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// What Qt itself says on the offscreen platform whatever the code under test
// does; nothing of ours is passed over.
constexpr QLatin1StringView kQtNoise[] = {
    // The offscreen platform cannot raise a window, grab the keyboard or
    // pass size hints on, and says so each time it is asked (every modal
    // dialog and menu asks).
    QLatin1StringView("This plugin does not support"),
};

QtMessageHandler gQtHandler = nullptr;

// A warning, critical or fatal message from Qt during a test fails that test:
// a slot invoked by name that no longer exists, a connection to a signal that
// is not there, a property that cannot be written all say so only this way.
void FailOnWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gQtHandler) gQtHandler(type, context, message);
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  for (const QLatin1StringView noise : kQtNoise)
    if (message.startsWith(noise)) return;
  ADD_FAILURE() << "Qt warned: " << message.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A single-instance name of the test run's own, inherited by the copies of
  // the program the tests start: never the user's running Notarium.
  if (qEnvironmentVariableIsEmpty("NOTARIUM_INSTANCE"))
    qputenv("NOTARIUM_INSTANCE", "test-" + QByteArray::number(static_cast<qlonglong>(::getpid())));
  // Every test runs on one fixed day, whatever the clock says: an entry
  // stored just before midnight is not dated the day after.
  SetTodayForTest(QDate(2026, 3, 14));
  QApplication app(argc, argv);
  if (int code = 0; RunTestHelper(argc, argv, code)) return code;
  gQtHandler = qInstallMessageHandler(FailOnWarnings);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
