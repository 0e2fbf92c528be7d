// The main window shown and active on the desktop's real boxes and modal
// loops instead of the scripted ones: what a user meets, driven by keys and
// clicks (see ModalDriver).
#pragma once

#include "MainWindowFixture.h"

#include <QApplication>

// Runs what is posted and pending, as the event loop would.
inline void Process() {
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
}

class RealBoxFixture : public MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    Form1->Show();
    ActivateMainWindow();
    ASSERT_EQ(QApplication::activeWindow(), Form1->Window());
    scripted = Application->SetModalHost(nullptr);
  }
  void TearDown() override {
    Application->SetModalHost(scripted);
    MainWindowFixture::TearDown();
  }
  // Makes the main window the active one, as the user's click on it does.
  static void ActivateMainWindow() {
    for (int i = 0; i < 10 && QApplication::activeWindow() != Form1->Window(); ++i) {
      Form1->Window()->activateWindow();
      Process();
    }
  }

  IModalHost* scripted = nullptr;
};
