/*
 * Binds a handler name from a definition to a method of the window and wraps that method in a
 * typed TEvent, which calls it through the meta-object system. FindKind picks an event kind by its
 * metatype. Each kind knows how the method's parameters must be spelled and how to build the call.
 * FindMethodHandler walks every method of the window, compares names ignoring case, and reports
 * Found, Unfit or Missing.
 */
#include "platform/Events.h"

#include "platform/Component.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <memory>
#include <type_traits>

bool IsEventType(QMetaType type) {
  // The list holds the same four event types that FindKind builds kinds for.
  static const int ids[] = {qMetaTypeId<TNotifyEvent>(), qMetaTypeId<TCloseQueryEvent>(), qMetaTypeId<TCloseEvent>(),
                            qMetaTypeId<TKeyPressEvent>()};
  for (int id : ids)
    if (type.id() == id) return true;
  return false;
}

QVariant THandlerTable::Find(const QString& name) const {
  // The lookup lowercases the name, so it can only match keys stored in lower case. An absent name
  // returns an invalid QVariant.
  auto it = FHandlers.find(name.toLower());
  return it == FHandlers.end() ? QVariant() : it->second;
}

namespace {

// A parameter's type as the meta-object spells it; TObject is QObject's
// other name.
template <class A>
QByteArray ParameterName() {
  using T = std::remove_cvref_t<A>;
  QByteArray name = QByteArray(QMetaType::fromType<T>().name());
  // Reference arguments gain a trailing '&'; for example, bool& is spelled "bool&", which is how
  // the meta-object writes a reference parameter.
  if constexpr (std::is_lvalue_reference_v<A>) name += '&';
  return name;
}

QByteArray WrittenParameterName(const QMetaMethod& method, int index) {
  QByteArray name = method.parameterTypeName(index);
  // The first seven characters are replaced, so "TObject*" becomes "QObject*" and matches the
  // spelling ParameterName produces for TObject*.
  if (name.startsWith("TObject*")) name.replace(0, 7, "QObject");
  return name;
}

struct TEventKind {
  QMetaType type;
  bool (*fits)(const QMetaMethod&);
  QVariant (*make)(QObject*, const QMetaMethod&);
};

template <class... Args>
TEventKind KindOf() {
  TEventKind kind;
  kind.type = QMetaType::fromType<TEvent<Args...>>();
  kind.fits = [](const QMetaMethod& m) {
    const QByteArray expected[] = {ParameterName<Args>()...};
    if (m.parameterCount() != static_cast<int>(sizeof...(Args))) return false;
    for (int i = 0; i < m.parameterCount(); ++i)
      if (WrittenParameterName(m, i) != expected[i]) return false;
    return true;
  };
  kind.make = [](QObject* window, const QMetaMethod& m) {
    TEvent<Args...> event;
    event.Name = QString::fromLatin1(m.name());
    const int index = m.methodIndex();
    // The meta-object call takes the arguments by address, as the moc's
    // code reads them: a reference parameter reaches the caller's variable.
    event.Fn = [window, index](Args... args) {
      // Slot 0 of argv is the return-value slot, left null; each later slot points at the lambda's
      // own parameter, and for a reference type that is the caller's variable.
      void* argv[] = {nullptr, const_cast<void*>(static_cast<const void*>(std::addressof(args)))...};
      QMetaObject::metacall(window, QMetaObject::InvokeMetaMethod, index, argv);
    };
    return QVariant::fromValue(event);
  };
  return kind;
}

const TEventKind* FindKind(QMetaType type) {
  static const TEventKind kinds[] = {KindOf<TObject*>(), KindOf<TObject*, bool&>(), KindOf<TObject*, TCloseAction&>(),
                                     KindOf<TObject*, QChar&>()};
  for (const TEventKind& k : kinds)
    if (k.type == type) return &k;
  return nullptr;
}

}  // namespace

THandlerMatch FindMethodHandler(QObject* window, const QString& name, QMetaType eventType, QVariant& handler) {
  const QMetaObject* meta = window->metaObject();
  const TEventKind* kind = FindKind(eventType);
  bool named = false;
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod m = meta->method(i);
    // Only slots and invokable methods are considered; signals and constructors are skipped.
    if (m.methodType() != QMetaMethod::Slot && m.methodType() != QMetaMethod::Method) continue;
    if (!SameText(QString::fromLatin1(m.name()), name)) continue;
    named = true;
    if (kind && kind->fits(m)) {
      handler = kind->make(window, m);
      return THandlerMatch::Found;
    }
  }
  // Unfit means some method had the name but none fitted the parameter list. This includes an
  // event type with no kind, where nothing can fit. For example, a method FormActivate(int)
  // answers Unfit for a TNotifyEvent.
  return named ? THandlerMatch::Unfit : THandlerMatch::Missing;
}
