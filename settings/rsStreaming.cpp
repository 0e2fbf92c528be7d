/*
 * Turns an object's published properties into text lines and sets them back from that text.
 * StreamObjectProperties writes a signature and then one "path=value" line per property, through
 * WriteProperties. WriteProperties walks readable properties and goes into owned sub-objects with
 * dotted paths, down to kMaxDepth. It writes component references as names relative to a root
 * component. ReadObjectProperties checks the signature, unescapes each line, resolves the dotted
 * path to the object holding the property and lets ReadValue convert the text by the property's
 * kind. Escape and Unescape keep every line free of line breaks.
 */
#include "settings/rsStreaming.h"

#include "core/Exceptions.h"
#include "platform/Classes.h"
#include "platform/Component.h"
#include "platform/SavedWindows.h"
#include "platform/TypeInfo.h"

#include <QByteArray>
#include <QMetaType>
#include <QVariant>

namespace {

// Every stream starts with this; ReadObjectProperties refuses bytes that do not.
const QByteArray kSignature = QByteArrayLiteral("RSOBJ1\n");
// Sub-objects are walked only this deep; a cycle of sub-objects ends there.
constexpr int kMaxDepth = 8;

// Works on the UTF-8 bytes: control bytes, '%' and 127 become '%' plus two uppercase hex digits,
// so a newline (10) becomes "%0A" and "a%b" becomes "a%25b". Bytes of 128 and above pass
// unchanged, so multi-byte characters survive.
QByteArray Escape(const QString& text) {
  QByteArray out;
  for (const char c : text.toUtf8()) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == '%' || b == 127) {
      static const char hex[] = "0123456789ABCDEF";
      out += '%';
      // High nibble, then low nibble: byte 10 gives '0' then 'A'.
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Inverse of Escape. A '%' needs two more bytes after it that parse as hex; a '%' among the last
// two bytes or with bad digits throws EConvertError. The bytes are collected first and decoded as
// UTF-8 only at the end.
QString Unescape(const QByteArray& bytes) {
  QByteArray out;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '%') {
      bool ok = false;
      const int code = i + 2 < bytes.size() ? bytes.mid(i + 1, 2).toInt(&ok, 16) : 0;
      if (!ok) throw EConvertError(QStringLiteral("Damaged escape in a stored object"));
      out += static_cast<char>(code);
      // Skips the two hex digits; the loop's ++i then moves past them.
      i += 2;
    } else {
      out += bytes[i];
    }
  }
  return QString::fromUtf8(out);
}

// A class property whose type derives from TComponent points at another component and is stored by
// name; other class properties are owned objects and are stored by their content.
bool IsReferenceType(const TPropInfo& prop) {
  const QMetaObject* cls = prop.ClassType();
  return cls && cls->inherits(&TComponent::staticMetaObject);
}

// Prefixes the text with its type, "-" standing for an invalid variant. All integer types widen to
// qlonglong, and 17 significant digits let a double read back to the same value. Any other type
// falls back to its toString text under "s:".
QString VariantText(const QVariant& v) {
  if (!v.isValid()) return QStringLiteral("-");
  switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("b:True") : QStringLiteral("b:False");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QStringLiteral("i:") + QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("f:") + QString::number(v.toDouble(), 'g', 17);
    default: return QStringLiteral("s:") + v.toString();
  }
}

// Inverse of VariantText. "b:" gives true only for exactly "True". An "i:" value comes back as a
// qlonglong variant whatever integer type was stored. An unknown prefix or a bad number throws
// EConvertError.
QVariant TextVariant(const QString& text) {
  bool ok = true;
  QVariant v;
  if (text == QLatin1String("-")) return QVariant();
  if (text.startsWith(QLatin1String("b:"))) return QVariant(text.mid(2) == QLatin1String("True"));
  if (text.startsWith(QLatin1String("i:")))
    v = QVariant(text.mid(2).toLongLong(&ok));
  else if (text.startsWith(QLatin1String("f:")))
    v = QVariant(text.mid(2).toDouble(&ok));
  else if (text.startsWith(QLatin1String("s:")))
    v = QVariant(text.mid(2));
  else
    ok = false;
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a stored variant").arg(text));
  return v;
}

// The Name of the top component is not written, but a sub-object's Name property still is, since
// the check needs an empty prefix. Read-only simple properties are skipped because they could not
// be set back.
void WriteProperties(QByteArray& out, const QObject* object, const TComponent* root, const QString& prefix, int depth) {
  for (const TPropInfo& prop : GetPropList(object)) {
    if (!prop.Readable()) continue;
    if (prefix.isEmpty() && qobject_cast<const TComponent*>(object) && SameText(prop.Name(), QStringLiteral("Name")))
      continue;
    const QString path = prefix + prop.Name();
    QString value;
    switch (prop.Kind()) {
      case tkInteger:
      case tkChar:
      case tkWChar:
      case tkInt64:
        if (!prop.Writable()) continue;
        // Int64 properties go through the 64-bit getter; the other ordinal kinds go through
        // GetOrdProp.
        value = QString::number(prop.Kind() == tkInt64 ? GetInt64Prop(object, prop) : GetOrdProp(object, prop));
        break;
      case tkEnumeration:
        if (!prop.Writable()) continue;
        value = GetEnumName(prop, GetOrdProp(object, prop));
        break;
      case tkSet:
        if (!prop.Writable()) continue;
        value = SetToString(prop, GetOrdProp(object, prop), true);
        break;
      case tkFloat:
        if (!prop.Writable()) continue;
        value = QString::number(GetFloatProp(object, prop), 'g', 17);
        break;
      case tkString:
      case tkLString:
      case tkWString:
        if (!prop.Writable()) continue;
        value = GetStrProp(object, prop);
        break;
      case tkVariant:
        if (!prop.Writable()) continue;
        value = VariantText(GetVariantProp(object, prop));
        break;
      case tkClass: {
        QObject* held = GetObjectProp(object, prop);
        // A reference is written as its name even when empty, so reading it back clears the
        // reference.
        if (IsReferenceType(prop)) {
          if (!prop.Writable()) continue;
          value = ComponentReferenceName(qobject_cast<TComponent*>(held), root);
          break;
        }
        if (!held) continue;
        // A string list is stored as its whole text in one value; its newlines are escaped by
        // Escape.
        if (auto* strings = qobject_cast<TStrings*>(held)) {
          value = strings->Text();
          break;
        }
        // Other owned objects give lines of their own: a property Q of the object held by P is
        // written as "P.Q". Collections are passed over, and so is anything past the depth limit.
        if (depth < kMaxDepth && !qobject_cast<TCollection*>(held))
          WriteProperties(out, held, root, path + QLatin1Char('.'), depth + 1);
        // The sub-object itself gets no line.
        continue;
      }
      default: continue;
    }
    // Path and value are both escaped; the first '=' of a line separates them when reading.
    out += Escape(path);
    out += '=';
    out += Escape(value);
    out += '\n';
  }
}

// Text that is no integer or float throws EConvertError. An enumeration or set name that does not
// resolve, and a reference name that finds no component, leave the property as it was.
void ReadValue(QObject* object, const TPropInfo& prop, const QString& value, TComponent* root) {
  switch (prop.Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64: {
      bool ok = false;
      const qint64 v = value.toLongLong(&ok);
      if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
      prop.Kind() == tkInt64 ? SetInt64Prop(object, prop, v) : SetOrdProp(object, prop, v);
      return;
    }
    case tkEnumeration:
      if (const auto v = GetEnumValue(prop, value)) SetOrdProp(object, prop, *v);
      return;
    case tkSet:
      if (const auto v = StringToSet(prop, value)) SetOrdProp(object, prop, *v);
      return;
    case tkFloat: {
      bool ok = false;
      const double v = value.toDouble(&ok);
      if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
      SetFloatProp(object, prop, v);
      return;
    }
    case tkString:
    case tkLString:
    case tkWString: SetStrProp(object, prop, value); return;
    case tkVariant: SetVariantProp(object, prop, TextVariant(value)); return;
    case tkClass:
      if (IsReferenceType(prop)) {
        if (value.isEmpty())
          SetObjectProp(object, prop, nullptr);
        else if (TComponent* c = FindComponentReference(value, root))
          SetObjectProp(object, prop, c);
        return;
      }
      // Fills the owned list in place rather than through the property's setter; this is why
      // ReadObjectProperties lets read-only owned class properties through.
      if (auto* strings = qobject_cast<TStrings*>(GetObjectProp(object, prop))) strings->SetText(value);
      return;
    default: return;
  }
}

}  // namespace

// A null object gives the signature alone.
QByteArray StreamObjectProperties(const QObject* object, const TComponent* root) {
  QByteArray out = kSignature;
  if (object) WriteProperties(out, object, root, QString(), 0);
  return out;
}

// Lines are applied in order, so an error thrown on a later line leaves the earlier ones already
// set.
void ReadObjectProperties(QObject* object, const QByteArray& bytes, TComponent* root) {
  if (!bytes.startsWith(kSignature)) throw EConvertError(QStringLiteral("The stored value is no object"));
  if (!object) return;
  const QList<QByteArray> lines = bytes.mid(kSignature.size()).split('\n');
  for (const QByteArray& line : lines) {
    const qsizetype eq = line.indexOf('=');
    // Lines without '=' or starting with it are skipped, including the empty piece after the final
    // newline.
    if (eq <= 0) continue;
    const QString path = Unescape(line.left(eq));
    const QString value = Unescape(line.mid(eq + 1));
    QString last;
    QObject* holder = ResolvePropertyPath(object, path, &last);
    if (!holder) continue;
    const TPropInfo prop = GetPropInfo(holder, last);
    if (!prop.IsValid()) continue;
    // A read-only property passes only when it is an owned class property, which ReadValue fills
    // in place.
    if (!prop.Writable() && !(prop.Kind() == tkClass && !IsReferenceType(prop))) continue;
    ReadValue(holder, prop, value, root);
  }
}

// A component owned by the root, by nobody or by an unnamed owner is named alone; otherwise it is
// "Owner.Name". For example, button B1 on window W2, referenced from root W1, gives "W2.B1".
QString ComponentReferenceName(const TComponent* component, const TComponent* root) {
  if (!component) return QString();
  const TComponent* owner = component->Owner();
  if (!owner || owner == root || owner->Name().isEmpty()) return component->Name();
  return owner->Name() + QLatin1Char('.') + component->Name();
}

// Inverse of ComponentReferenceName. A name without a dot is looked for among the root's
// components and then as the root itself, with case ignored. With a dot, the part before the first
// dot names a window and the rest is looked for in that window.
TComponent* FindComponentReference(const QString& name, TComponent* root) {
  if (name.isEmpty()) return nullptr;
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot < 0) {
    if (!root) return nullptr;
    if (TComponent* c = root->FindComponent(name)) return c;
    return SameText(root->Name(), name) ? root : nullptr;
  }
  // Windows (and their owners' windows) are searched by exact name.
  TComponent* window = FindApplicationWindow(name.left(dot));
  // An unknown window gives null, so the property is left unchanged.
  return window ? window->FindComponent(name.mid(dot + 1)) : nullptr;
}
