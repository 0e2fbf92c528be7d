// Feeds arbitrary bytes to the settings file reader, then writes the tree and
// reads it again. Whatever a settings file holds, reading it either fills the
// tree or stops with a conversion error; what the writer produces always
// reads back to the same keys and values.
#include "settings/rsCodePage.h"
#include "settings/rsIniData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

[[noreturn]] void Fail(const char* what, const QByteArray& first, const QByteArray& second = QByteArray()) {
  std::fprintf(stderr, "fuzz_ini: %s\n--- first ---\n%s\n--- second ---\n%s\n", what, first.toHex(' ').constData(),
               second.toHex(' ').constData());
  std::abort();
}

// Keys sorted by section and name, sections by parent and name, every key in
// a section that exists.
void CheckTree(const TrsStorage& storage, const QByteArray& input) {
  for (int i = 1; i < storage.KeyCount(); ++i) {
    const TrsKeyItem& a = storage.Keys(i - 1);
    const TrsKeyItem& b = storage.Keys(i);
    if (!(a.SectionId < b.SectionId || (a.SectionId == b.SectionId && CompareNames(a.Name, b.Name) < 0)))
      Fail("keys out of order", input);
  }
  for (int i = 1; i < storage.SectionCount(); ++i) {
    const TrsSection& a = storage.Sections(i - 1);
    const TrsSection& b = storage.Sections(i);
    if (!(a.ParentId < b.ParentId || (a.ParentId == b.ParentId && CompareNames(a.Name, b.Name) < 0)))
      Fail("sections out of order", input);
  }
  std::unordered_set<int> ids{0};
  for (int s = 0; s < storage.SectionCount(); ++s) ids.insert(storage.Sections(s).Id);
  for (int i = 0; i < storage.KeyCount(); ++i)
    if (!ids.count(storage.Keys(i).SectionId)) Fail("key in a missing section", input);
}

// A text that begins and ends with a double quote and holds no control
// character is written as it stands and so loses one pair of quotes when it
// is read again (escaped texts keep theirs).
TrsValue ReadBackValue(const TrsValue& value) {
  TrsValue v = value;
  if (v.Kind != vkText || v.Text.size() < 2 || !v.Text.startsWith(QLatin1Char('"')) ||
      !v.Text.endsWith(QLatin1Char('"')))
    return v;
  for (QChar c : v.Text)
    if (c.unicode() < 32) return v;
  v.Text = v.Text.mid(1, v.Text.size() - 2);
  return v;
}

// Every key by its full path, with its value as the writer puts it. Values
// the text form cannot carry exactly (floats beyond 15 digits, milliseconds
// of a locale date) compare by their written form.
// Each section's path, worked out once per section rather than once per key:
// a deep tree would otherwise make the check, not the reader, the slow part.
// The names from the root down joined by backslashes, as SectionPath gives
// them; the tree was checked to be whole first.
class TPaths {
public:
  explicit TPaths(const TrsStorage& storage) {
    for (int i = 0; i < storage.SectionCount(); ++i) FSections[storage.Sections(i).Id] = &storage.Sections(i);
    FPaths[0] = QString();
  }
  const QString& Of(int sectionId) {
    if (const auto it = FPaths.find(sectionId); it != FPaths.end()) return it->second;
    const auto section = FSections.find(sectionId);
    if (section == FSections.end()) return FPaths[sectionId];
    // Marked before the parent is asked, so that a loop ends.
    FPaths[sectionId] = QString();
    const QString& parent = Of(section->second->ParentId);
    const QString& name = section->second->Name;
    return FPaths[sectionId] = parent.isEmpty() ? name : parent + QLatin1Char('\\') + name;
  }

private:
  std::unordered_map<int, const TrsSection*> FSections;
  std::unordered_map<int, QString> FPaths;
};

std::map<QString, QByteArray> Keys(const TrsStorage& storage, const TrsIniData& ini, bool firstRead) {
  std::map<QString, QByteArray> keys;
  TPaths paths(storage);
  for (int i = 0; i < storage.KeyCount(); ++i) {
    const TrsKeyItem& k = storage.Keys(i);
    keys[paths.Of(k.SectionId) + QLatin1Char('\\') + k.Name] =
        ini.FormatValue(firstRead ? ReadBackValue(k.Value) : k.Value);
  }
  return keys;
}

std::set<QString> Sections(const TrsStorage& storage) {
  std::set<QString> all;
  TPaths paths(storage);
  for (int i = 0; i < storage.SectionCount(); ++i) all.insert(paths.Of(storage.Sections(i).Id));
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TrsIniData ini;
  // The last byte picks the writer's options, so both date forms and both
  // binary forms are written.
  const int flags = size > 0 ? data[size - 1] : 0;
  ini.SetFixedDateTimeFormat(flags & 1);
  if (flags & 2) ini.SetCompactOptions(coHexStr);

  TrsStorage storage;
  if (flags & 4) storage.SetOptions(soSaveOnClose | soSaveEmptySection);
  try {
    ini.ParseStream(storage, input);
  } catch (const EConvertError&) {
    // A malformed typed value stops the load; the keys before it stay.
  }
  CheckTree(storage, input);

  const QByteArray first = ini.FormatStream(storage);
  TrsStorage back;
  back.SetOptions(storage.Options());
  try {
    ini.ParseStream(back, first);
  } catch (const Exception& e) {
    Fail(qPrintable(QStringLiteral("written text does not read back: ") + e.Message()), input, first);
  }
  CheckTree(back, first);
  if (Keys(back, ini, false) != Keys(storage, ini, true)) Fail("keys changed", input, first);
  if (storage.Options().testFlag(soSaveEmptySection) && Sections(back) != Sections(storage))
    Fail("sections changed", input, first);
  return 0;
}
