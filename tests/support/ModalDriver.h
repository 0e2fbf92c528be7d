// Answers real modal boxes and windows as a person would: a driver acts on
// the modal widget from inside its loop. For tests that run the desktop's
// modal host instead of the scripted one.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Answers the next modal box or window once its modal loop runs. The steps
// run one per turn of that loop; a step that returns false (its box is not
// up yet, or not in the state it waits for) is tried again on the next turn,
// a bounded number of times. A box that never comes, or never closes, is
// rejected by a safety timer and the test fails instead of hanging; the
// timer goes on closing it while a close query refuses.
class ModalDriver : public QObject {
public:
  using Step = std::function<bool(QWidget* modal)>;

  explicit ModalDriver(std::vector<Step> steps) : FSteps(std::move(steps)) {
    FSafety.setSingleShot(true);
    QObject::connect(&FSafety, &QTimer::timeout, this, [this] { GiveUp("the modal widget was still open"); });
    FSafety.start(10000);
    Post();
  }
  ~ModalDriver() override {
    FSafety.stop();
    EXPECT_EQ(FNext, FSteps.size()) << "steps left undone";
  }

  // The steps, each a person's action on the modal widget. They wait until
  // it is up and active, so that keys go where the focus is.
  static Step Ready(std::function<void(QWidget*)> act) {
    return [act = std::move(act)](QWidget* modal) {
      if (!modal) return false;
      if (QApplication::activeWindow() != modal) {
        modal->activateWindow();
        return false;
      }
      act(modal);
      return true;
    };
  }
  static Step Key(Qt::Key key) {
    return Ready([key](QWidget* modal) {
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : modal;
      QTest::keyClick(target, key);
    });
  }
  // Waits for a message box to be the modal widget, then clicks its button.
  static Step Click(QMessageBox::StandardButton which) {
    const Step click = Ready([which](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box->button(which), nullptr);
      QTest::mouseClick(box->button(which), Qt::LeftButton);
    });
    return [click](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) && click(modal); };
  }
  static Step CloseBox() {
    return Ready([](QWidget* modal) { modal->close(); });
  }

private:
  void Post() {
    QMetaObject::invokeMethod(
        this, [this] { Turn(); }, Qt::QueuedConnection);
  }
  void Turn() {
    if (FNext >= FSteps.size()) return;
    if (FSteps[FNext](QApplication::activeModalWidget())) {
      ++FNext;
      FTries = 0;
    } else if (++FTries > 500) {
      GiveUp("a step never found the modal widget it waits for");
      return;
    }
    if (FNext < FSteps.size()) Post();
  }
  void GiveUp(const char* why) {
    if (!FGaveUp) ADD_FAILURE() << why << " (step " << FNext << ")";
    FGaveUp = true;
    FNext = FSteps.size();
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
      FSafety.start(100);
    }
  }

  std::vector<Step> FSteps;
  size_t FNext = 0;
  int FTries = 0;
  bool FGaveUp = false;
  QTimer FSafety;
};
