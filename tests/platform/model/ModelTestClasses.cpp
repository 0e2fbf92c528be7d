/*
 * Implements the model-test components, which trace their activity into one shared log. Each
 * setter first records its property name and then stores the value, so a setter that throws is
 * still logged. SetFailing throws on chosen values, and Loaded logs and can throw to exercise
 * error paths during loading. Buddy links register for free notification, so a buddy's removal is
 * logged and the link cleared. RegisterTestClasses registers the classes with the loader exactly
 * once.
 */
#include "ModelTestClasses.h"

#include "core/Exceptions.h"
#include "platform/Definition.h"

#include <mutex>
#include <stdexcept>

namespace mt {

// A function-local static, shared by every test in the process; nothing here clears it.
std::vector<QString>& Log() {
  static std::vector<QString> log;
  return log;
}

// call_once keeps repeated calls from many tests, even concurrent ones, from registering the
// classes twice.
void RegisterTestClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterComponentClass<TTestPart>();
    RegisterComponentClass<TTestLeaf>();
    RegisterComponentClass<TTestGrid>();
  });
}

TTestPart::TTestPart(TComponent* owner)
    : TComponent(owner), FFont(std::make_unique<TFont>()), FItems(std::make_unique<TStringList>()) {}

TTestPart::~TTestPart() { Log().push_back(QStringLiteral("~") + Name()); }

void TTestPart::Record(const char* property) {
  Log().push_back(Name() + QLatin1Char('.') + QLatin1String(property) + (Loading() ? QString() : QStringLiteral("!")));
}

void TTestPart::SetActive(bool v) {
  Record("Active");
  FActive = v;
}
void TTestPart::SetAlign(TAlign v) {
  Record("Align");
  FAlign = v;
}
void TTestPart::SetBig(qint64 v) {
  Record("Big");
  FBig = v;
}
void TTestPart::SetBuddy(TComponent* v) {
  Record("Buddy");
  FBuddy = v;
  // Asks to be told when the buddy is removed, so that Notification can clear FBuddy before it
  // dangles.
  if (v) FreeNotification(v);
}
void TTestPart::SetCaption(const QString& v) {
  Record("Caption");
  FCaption = v;
}
void TTestPart::SetColor(int v) {
  Record("Color");
  FColor = v;
}
void TTestPart::SetData(const QByteArray& v) {
  Record("Data");
  FData = v;
}
void TTestPart::SetExtra(const QVariant& v) {
  Record("Extra");
  FExtra = v;
}
// The value is logged before the checks, so a throwing call still appears in the log but leaves
// FFailing unchanged.
void TTestPart::SetFailing(const QString& v) {
  Record("Failing");
  if (v == QLatin1String("EConvertError")) throw EConvertError(QStringLiteral("bad value for Failing"));
  if (v == QLatin1String("runtime")) throw std::runtime_error("runtime trouble");
  if (v == QLatin1String("int")) throw 42;
  FFailing = v;
}
// The part keeps its own font and copies the given one into it.
void TTestPart::SetFont(TFont* v) {
  Record("Font");
  FFont->Assign(v);
}
void TTestPart::SetLetter(char v) {
  Record("Letter");
  FLetter = v;
}
void TTestPart::SetNumber(int v) {
  Record("Number");
  FNumber = v;
}
void TTestPart::SetRatio(double v) {
  Record("Ratio");
  FRatio = v;
}
void TTestPart::SetStyles(TFontStyles v) {
  Record("Styles");
  FStyles = v;
}
void TTestPart::SetWide(QChar v) {
  Record("Wide");
  FWide = v;
}
void TTestPart::SetOnClick(const TNotifyEvent& v) {
  Record("OnClick");
  FOnClick = v;
}

// The base runs first so that loading completes before the log entry. The throw comes after
// logging, so the log still shows the attempt.
void TTestPart::Loaded() {
  TComponent::Loaded();
  Log().push_back(QStringLiteral("loaded ") + Name() +
                  (FBuddy ? QStringLiteral(" buddy=") + FBuddy->Name() : QString()));
  if (FCaption == QLatin1String("fail on load")) throw EInvalidOperation(QStringLiteral("cannot finish loading"));
}

void TTestPart::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Only removals are of interest; insert notifications are passed to the base and otherwise
  // ignored.
  if (operation != TOperation::opRemove) return;
  Removed.push_back(component->Name());
  if (component == FBuddy) FBuddy = nullptr;
}

// The factory makes every item the collection creates a TTestColumn.
TTestGrid::TTestGrid(TComponent* owner)
    : TComponent(owner),
      FColumns(
          std::make_unique<TCollection>(this, [](TCollection* c) -> TCollectionItem* { return new TTestColumn(c); })) {}

void TTestForm::Loaded() {
  TForm::Loaded();
  // Logs whether the form still reports itself as loading after the base's Loaded has run.
  Log().push_back(QStringLiteral("loaded ") + Name() + (Loading() ? QStringLiteral(" (still loading)") : QString()));
}

}  // namespace mt
