// What Qt warns of during a test fails the test (the handler in
// tests/support/TestMain.cpp): such a fault tells of itself only that way.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

void InvokeMissingSlot() { QMetaObject::invokeMethod(QCoreApplication::instance(), "NoSuchSlot"); }

void WarnOnAnotherThread() {
  QThread* thread = QThread::create([] { qWarning("from a worker"); });
  thread->start();
  thread->wait();
  delete thread;
}

}  // namespace

TEST(QtWarnings, ASlotInvokedByNameThatIsNotThereFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(InvokeMissingSlot(), "No such method");
}

TEST(QtWarnings, AWarningOnAnotherThreadFailsTheTest) {
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(WarnOnAnotherThread(), "from a worker");
}
