// The application object (its main window, message loop, error display and
// modal seam), and the small scopes that hand the focus back after a modal
// box and show the busy pointer.
#include "platform/Forms.h"

#include "core/Exceptions.h"
#include "platform/Dialogs.h"
#include "platform/Dispatch.h"
#include "platform/StandardTexts.h"

#include <QApplication>

#include <utility>

TApplication* Application = nullptr;

TApplication::TApplication()
    : FDefaultHost(MakeDesktopModalHost()),
      FHost(FDefaultHost.get()),
      FStandardTexts(std::make_unique<TStandardTexts>()) {
  Application = this;
  SetExceptionHandler([this](const std::exception_ptr& e) { HandleException(e); });
}

TApplication::~TApplication() {
  DestroyComponents();
  SetExceptionHandler(nullptr);
  if (Application == this) Application = nullptr;
}

// The title is not handed to Qt as the display name: Qt would append it to
// every window's caption ("Potvrda - Notarium 1.0" where the box says
// "Potvrda"). Boxes take it as their caption where they need it.
void TApplication::SetTitle(const QString& title) { FTitle = title; }

void TApplication::Initialize() { QApplication::setQuitOnLastWindowClosed(false); }

void TApplication::Run() {
  if (!FMainForm) return;
  FMainForm->Show();
  while (!FTerminated) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::Terminate() {
  FTerminated = true;
  // Wakes the message loop so that it sees the flag. The queued call is Qt's
  // to free once it has run.
  QMetaObject::invokeMethod(  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
      qApp, [] {}, Qt::QueuedConnection);
}

void TApplication::HandleExceptionLater(std::exception_ptr error) {
  if (FLater) return;
  FLater = std::move(error);
  QMetaObject::invokeMethod(this, "TellLater", Qt::QueuedConnection);
}

void TApplication::TellLater() {
  const std::exception_ptr error = std::exchange(FLater, nullptr);
  Dispatch([&error] { std::rethrow_exception(error); });
}

void TApplication::HandleException(const std::exception_ptr& error) {
  ShowError(FErrorText ? FErrorText(error) : TErrorReport{ExceptionMessage(error)});
}

void TApplication::ShowException(const QString& message) { ShowError({message}); }

void TApplication::ShowError(const TErrorReport& report) {
  const TModalReturn back;
  TEventLoopScope loop;
  FHost->Error(report.text, report.caption.isEmpty() ? FTitle : report.caption, report.details);
}

void TApplication::SetButtonLanguage(std::function<QLocale::Language()> language) {
  FStandardTexts->SetLanguage(std::move(language));
}

void TApplication::Restore() {
  if (FMainForm) FMainForm->Restore();
}

bool TApplication::IsMinimized() const { return FMainForm && FMainForm->WindowState() == wsMinimized; }

IModalHost* TApplication::SetModalHost(IModalHost* host) {
  IModalHost* old = FHost;
  FHost = host ? host : FDefaultHost.get();
  return old;
}

void TApplication::NotifyFormDestroyed(TCustomForm* form) {
  if (form == FMainForm) FMainForm = nullptr;
}

TModalReturn::TModalReturn() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) FPrevious = QApplication::activeWindow();
}

TModalReturn::~TModalReturn() {
  QWidget* previous = FPrevious.data();
  if (!previous || !previous->isVisible() || previous->isMinimized()) return;
  if (QApplication::activeWindow() == previous) return;
  previous->activateWindow();
}

TBusyCursor::TBusyCursor() {
  // Only a program with windows has a pointer.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FShown = true;
}

TBusyCursor::~TBusyCursor() {
  if (FShown) QApplication::restoreOverrideCursor();
}
