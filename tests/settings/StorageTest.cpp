// The settings tree: sections and keys, names and paths, the sorted arrays
// and their growth, and the conversions of a key's value.
#include "settings/rsStorage.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace settingstest;

class StorageTest : public ::testing::Test {
protected:
  // The conversion table expects texts such as "1.5" and prints floats with '.', so every test
  // starts from '.' as the separator; the locale test switches it to ',' itself.
  void SetUp() override { FormatSettings.DecimalSeparator = QLatin1Char('.'); }

  // Names of the keys in array order, with their section paths.
  std::vector<QString> KeyPaths() const {
    // Each entry is the section path, a '|' and the key name, so a key of the top section reads as
    // "|name" because its section path is empty.
    std::vector<QString> out;
    for (int i = 0; i < storage.KeyCount(); ++i)
      out.push_back(storage.SectionPath(storage.Keys(i).SectionId) + QLatin1Char('|') + storage.Keys(i).Name);
    return out;
  }

  FormatsGuard guard;
  TrsStorage storage;
};

TEST_F(StorageTest, RootSectionCreatesThePathAndEmptySelectsTheTop) {
  // One call makes both missing sections, a under the top and b under a, and selects the deepest
  // one as current.
  storage.SetRootSection(QStringLiteral("a\\b"));
  EXPECT_EQ(storage.RootSection(), QStringLiteral("a\\b"));
  ASSERT_EQ(storage.SectionCount(), 2);
  const int a = storage.FindSection(0, QStringLiteral("a"));
  const int b = storage.FindSection(a, QStringLiteral("b"));
  // Ids follow creation order from 1; the top section is id 0 and is not counted by SectionCount.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(storage.CurrentSectionId(), b);

  // Both separators, leading and doubled ones, and other letter case find
  // the same sections.
  storage.SetRootSection(QStringLiteral("//A/\\B"));
  EXPECT_EQ(storage.CurrentSectionId(), b);
  EXPECT_EQ(storage.SectionCount(), 2);

  // An empty path selects the top, id 0, which reads back as an empty root.
  storage.SetRootSection(QString());
  EXPECT_EQ(storage.CurrentSectionId(), 0);
  EXPECT_EQ(storage.RootSection(), QString());

  // Dots and blanks are part of a name.
  storage.SetRootSection(QStringLiteral("Form1.rsPropSaver1"));
  // The dotted name is a single new top-level section, so the count goes from 2 to 3.
  EXPECT_EQ(storage.SectionCount(), 3);
  EXPECT_EQ(storage.RootSection(), QStringLiteral("Form1.rsPropSaver1"));
}

TEST_F(StorageTest, FindKeyResolvesPathsRelativeOrFromTheTop) {
  storage.SetRootSection(QStringLiteral("s"));
  // A bare name lands in the current root section.
  TrsKeyItem* plain = storage.FindKey(QStringLiteral("k"), true);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(storage.SectionPath(plain->SectionId), QStringLiteral("s"));

  // A path without a leading separator is resolved below the current section, so "sub" is made
  // under "s".
  TrsKeyItem* relative = storage.FindKey(QStringLiteral("sub/k"), true);
  ASSERT_NE(relative, nullptr);
  EXPECT_EQ(storage.SectionPath(relative->SectionId), QStringLiteral("s\\sub"));

  // A leading backslash starts from the top; the root section stays "s" even though a new
  // top-level section is made.
  TrsKeyItem* absolute = storage.FindKey(QStringLiteral("\\top\\k"), true);
  ASSERT_NE(absolute, nullptr);
  EXPECT_EQ(storage.SectionPath(absolute->SectionId), QStringLiteral("top"));
  EXPECT_EQ(storage.RootSection(), QStringLiteral("s"));

  // The count is taken first so the checks below prove that lookups without the create flag build
  // no section, whether one is missing on the way or at the end.
  const int sections = storage.SectionCount();
  // A failed lookup returns null and leaves the current key unassigned.
  EXPECT_EQ(storage.FindKey(QStringLiteral("missing\\k")), nullptr);
  EXPECT_EQ(storage.FindKey(QStringLiteral("\\s\\missing")), nullptr);
  EXPECT_EQ(storage.SectionCount(), sections) << "a lookup without create made a section";
  EXPECT_FALSE(storage.Key().Assigned());

  // Lookups fold ASCII case and take either separator, so "\s\sub\K" finds the key made as "sub/k"
  // and "/S/k" finds the one made as "k".
  EXPECT_TRUE(storage.KeyExists(QStringLiteral("\\s\\sub\\K")));
  EXPECT_TRUE(storage.KeyExists(QStringLiteral("/S/k")));
  // "\k" asks for a key of the top section, which holds none here.
  EXPECT_FALSE(storage.KeyExists(QStringLiteral("\\k")));
}

TEST_F(StorageTest, NamesMatchIgnoringAsciiCaseAndKeepTheirFirstSpelling) {
  storage.SetRootSection(QStringLiteral("Form1.rsPropSaver1"));
  storage.WriteString(QStringLiteral("panel7.width"), QStringLiteral("200"));
  // Differing only in ASCII case, this write reaches the same key: it replaces the value and keeps
  // the first name.
  storage.WriteString(QStringLiteral("Panel7.Width"), QStringLiteral("233"));
  ASSERT_EQ(storage.KeyCount(), 1);
  EXPECT_EQ(storage.Keys(0).Name, QStringLiteral("panel7.width"));
  EXPECT_EQ(storage.ReadString(QStringLiteral("PANEL7.WIDTH")), QStringLiteral("233"));

  // Only ASCII letters fold: "č" and "Č" are different names.
  storage.WriteString(QStringLiteral("\u010d"), QStringLiteral("small"));
  storage.WriteString(QStringLiteral("\u010c"), QStringLiteral("capital"));
  // Three keys: the folded "panel7.width" and the two accented names, which stay apart.
  EXPECT_EQ(storage.KeyCount(), 3);
  EXPECT_EQ(storage.ReadString(QStringLiteral("\u010d")), QStringLiteral("small"));
}

TEST_F(StorageTest, ArraysStaySortedWhateverTheInsertionOrder) {
  // Absolute and relative paths are mixed; with no root section, "top" and "Top2" land in the top
  // section, and "\B\c\x" reuses section b despite the capital.
  for (const char* path : {"\\b\\z", "\\b\\A", "\\a\\m", "top", "\\B\\c\\x", "\\a\\B", "Top2"})
    storage.FindKey(QString::fromLatin1(path), true);
  // Keys sort by section id, then name: the top (id 0) first, then b (id 1, made first), a (id 2)
  // and c (id 3, made under b). Section ids are creation order, not positions in the sorted
  // section array. Case is ignored within a section, so "top" precedes "Top2" and "A" precedes
  // "z".
  const std::vector<QString> expected = {QStringLiteral("|top"),  QStringLiteral("|Top2"), QStringLiteral("b|A"),
                                         QStringLiteral("b|z"),   QStringLiteral("a|B"),   QStringLiteral("a|m"),
                                         QStringLiteral("b\\c|x")};
  EXPECT_EQ(KeyPaths(), expected);
  // Sections by parent id, then name.
  for (int i = 1; i < storage.SectionCount(); ++i) {
    const TrsSection& p = storage.Sections(i - 1);
    const TrsSection& s = storage.Sections(i);
    // The comparison is strict, so it also proves no two sections under one parent share a name.
    EXPECT_TRUE(p.ParentId < s.ParentId || (p.ParentId == s.ParentId && CompareText(p.Name, s.Name) < 0)) << i;
  }
}

TEST_F(StorageTest, NamesBeyondAsciiSortByTheirCodePageBytes) {
  // Windows-1250: "Š" is 0x8A, "ž" 0x9E, "Č" 0xC8 and "č"
  // 0xE8; by their Unicode numbers they would stand the other way round.
  for (const QString& name : {QStringLiteral("čas"), QStringLiteral("Čas"), QStringLiteral("ž"),
                              QStringLiteral("Širina"), QStringLiteral("Zadnji"), QStringLiteral("_x")})
    storage.WriteString(name, QStringLiteral("1"));
  // "Zadnji" before "_x" shows letters are compared in upper case, since 'Z' is below '_' and 'z'
  // above it; the accented names then follow the byte order given above, which also puts "Čas"
  // before "čas".
  const std::vector<QString> expected = {QStringLiteral("|Zadnji"), QStringLiteral("|_x"),  QStringLiteral("|Širina"),
                                         QStringLiteral("|ž"),      QStringLiteral("|Čas"), QStringLiteral("|čas")};
  EXPECT_EQ(KeyPaths(), expected);
  // Every name is still found in the sorted array.
  for (const QString& name : expected) EXPECT_TRUE(storage.KeyExists(name.mid(1))) << name.toStdString();
  // The same order holds for sections.
  for (const QString& name : {QStringLiteral("Č"), QStringLiteral("Š"), QStringLiteral("A")})
    storage.SetRootSection(name);
  // Each one-letter root is a new top-level section; the array holds them as A, Š, Č whatever
  // order they were made in.
  ASSERT_EQ(storage.SectionCount(), 3);
  EXPECT_EQ(storage.Sections(0).Name, QStringLiteral("A"));
  EXPECT_EQ(storage.Sections(1).Name, QStringLiteral("Š"));
  EXPECT_EQ(storage.Sections(2).Name, QStringLiteral("Č"));
}

TEST_F(StorageTest, LastKeyCacheSurvivesInsertionsBeforeIt) {
  storage.WriteString(QStringLiteral("m"), QStringLiteral("1"));
  // Reading "m" back makes it the last key found.
  ASSERT_NE(storage.FindKey(QStringLiteral("m")), nullptr);
  // Shifts "m" to another index; the cached index must not be trusted blindly.
  storage.WriteString(QStringLiteral("a"), QStringLiteral("2"));
  // After "a" was inserted, "m" sits at index 1; a lookup in another case must still reach it and
  // make it current.
  TrsKeyItem* m = storage.FindKey(QStringLiteral("M"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name, QStringLiteral("m"));
  EXPECT_EQ(storage.Key().AsString(), QStringLiteral("1"));

  // The current section's range follows insertions in other sections.
  storage.SetRootSection(QStringLiteral("s"));
  storage.WriteString(QStringLiteral("k"), QStringLiteral("3"));
  // A key of the top section sorts before every key of "s", so the range of "s" moves one place
  // on.
  storage.WriteString(QStringLiteral("\\a0"), QStringLiteral("4"));
  // The new section "r" has a later id than "s", so its key goes after those of "s".
  storage.WriteString(QStringLiteral("\\r\\k"), QStringLiteral("5"));
  // Reading all three back checks that no outdated range sends a lookup to the wrong key.
  EXPECT_EQ(storage.ReadString(QStringLiteral("k")), QStringLiteral("3"));
  EXPECT_EQ(storage.ReadString(QStringLiteral("\\r\\k")), QStringLiteral("5"));
  EXPECT_EQ(storage.ReadString(QStringLiteral("\\a0")), QStringLiteral("4"));
}

TEST_F(StorageTest, DeleteKeyRemovesOnlyThatKey) {
  storage.WriteString(QStringLiteral("a"), QStringLiteral("1"));
  storage.WriteString(QStringLiteral("b"), QStringLiteral("2"));
  storage.WriteString(QStringLiteral("s\\a"), QStringLiteral("3"));
  // Deleting in another case still finds "a" of the top section and leaves "s\a" alone.
  storage.DeleteKey(QStringLiteral("A"));
  EXPECT_FALSE(storage.KeyExists(QStringLiteral("a")));
  // The deleted key was the current one, so the wrapper is left without a key.
  EXPECT_FALSE(storage.Key().Assigned());
  EXPECT_EQ(storage.ReadString(QStringLiteral("b")), QStringLiteral("2"));
  EXPECT_EQ(storage.ReadString(QStringLiteral("s\\a")), QStringLiteral("3"));
  // Deleting a missing key, or a key of a missing section, raises nothing and removes nothing.
  storage.DeleteKey(QStringLiteral("missing"));
  storage.DeleteKey(QStringLiteral("nosection\\a"));
  EXPECT_EQ(storage.KeyCount(), 2);
  // An absent key yields the given default.
  EXPECT_EQ(storage.ReadString(QStringLiteral("a"), QStringLiteral("default")), QStringLiteral("default"));
}

TEST_F(StorageTest, ArraysGrowAndShrinkByTheirSteps) {
  std::vector<int> capacities;
  for (int i = 0; i < 100; ++i) {
    // Three-digit names make sort order equal creation order, so each new key is appended at the
    // end.
    storage.FindKey(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), true);
    // Only changes of capacity are recorded, one entry per growth step; from 72 a quarter adds 18
    // to give 90, then 22 (90 / 4, rounded down) to give 112.
    if (capacities.empty() || capacities.back() != storage.KeyCapacity()) capacities.push_back(storage.KeyCapacity());
  }
  // +8 up to 16, +16 up to 64, a quarter beyond.
  EXPECT_EQ(capacities, (std::vector<int>{8, 16, 24, 40, 56, 72, 90, 112}));

  // 100 keys in 112 entries: deleting one frees 13, half of which (6) go.
  storage.DeleteKey(QStringLiteral("k000"));
  EXPECT_EQ(storage.KeyCapacity(), 106);
  // Deleting the rest shrinks the array step by step until nothing is left.
  for (int i = 1; i < 100; ++i) storage.DeleteKey(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')));
  EXPECT_EQ(storage.KeyCount(), 0);
  EXPECT_EQ(storage.KeyCapacity(), 0) << "an emptied array is released";

  // A reservation sets the capacity exactly, without rounding to a growth step.
  storage.ReserveKeys(50);
  storage.ReserveSections(7);
  EXPECT_EQ(storage.KeyCapacity(), 50);
  EXPECT_EQ(storage.SectionCapacity(), 7);
  // Eight sections into seven reserved entries: the eighth finds the array full, and below 16 it
  // grows by 8, giving 15.
  storage.SetRootSection(QStringLiteral("a\\b\\c\\d\\e\\f\\g\\h"));
  EXPECT_EQ(storage.SectionCapacity(), 15);
}

TEST_F(StorageTest, ClearStartsSectionIdsAgain) {
  storage.SetRootSection(QStringLiteral("x\\y"));
  storage.WriteString(QStringLiteral("k"), QStringLiteral("v"));
  // Both the sections under "x\y" and the key under them go.
  storage.Clear();
  EXPECT_EQ(storage.KeyCount(), 0);
  EXPECT_EQ(storage.SectionCount(), 0);
  EXPECT_EQ(storage.CurrentSectionId(), 0);
  // The first section made after Clear gets id 1 again, not the 3 that would follow "x" and "y".
  storage.SetRootSection(QStringLiteral("n"));
  EXPECT_EQ(storage.CurrentSectionId(), 1);
}

TEST_F(StorageTest, KeyEventsSeeTheKey) {
  QStringList seen;
  TNotifyEvent add, deletion;
  // The handler reads the name through the current wrapper, so the new key is already current when
  // the add event runs.
  add.Fn = [&](TObject*) { seen << QStringLiteral("add ") + storage.Key().Key()->Name; };
  // The handler reads the value, so the key still holds it when the deletion event runs.
  deletion.Fn = [&](TObject*) { seen << QStringLiteral("delete ") + storage.Key().AsString(); };
  storage.SetOnKeyAdd(add);
  storage.SetOnKeyDeletion(deletion);
  storage.WriteString(QStringLiteral("k"), QStringLiteral("v"));
  // The same key in another case adds nothing, so only one add is recorded.
  storage.WriteString(QStringLiteral("K"), QStringLiteral("w"));
  storage.DeleteKey(QStringLiteral("k"));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("add k"), QStringLiteral("delete w")}));
}

// --- Conversions --------------------------------------------------------------------

// What a reader gives for one stored value: a value, a refusal, or the
// platform's conversion error.
struct Outcome {
  // Value compares number; Refused expects a TrsException naming the reader's type; Convert
  // expects EConvertError.
  enum Kind { Value, Refused, Convert } kind;
  double number = 0;  // AsInteger/AsInt64/AsFloat
  static Outcome Is(double v) { return {Value, v}; }
};
// Shared outcomes for rows whose readers fail instead of giving a number.
const Outcome Refused{Outcome::Refused};
const Outcome Convert{Outcome::Convert};

// Byte i takes bits 8*i to 8*i+7, so the lowest byte comes first; size keeps only that many low
// bytes.
QByteArray LittleEndian(quint64 bits, int size) {
  QByteArray b;
  for (int i = 0; i < size; ++i) b.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
  return b;
}

// Copies the double's bit pattern into an integer so it can be laid out byte by byte; 1.5 gives
// 0x3FF8000000000000.
QByteArray DoubleBytes(double v) {
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  return LittleEndian(bits, 8);
}

// One stored value and what each reader must give for it: set writes the value through the key's
// wrapper, the three outcomes are for AsInteger, AsInt64 and AsFloat in that order, and asString
// is the expected AsString text.
struct ConversionRow {
  const char* name;
  std::function<void(TrsKeyWrapper&)> set;
  Outcome asInteger, asInt64, asFloat;
  QString asString;
};

TEST_F(StorageTest, ConversionTable) {
  const QString dateText = DateTimeToStr(1.5);
  // Floats, currencies and date-times read as integers round halves to the even neighbour: 2.5 and
  // -2.5 give 2 and -2, 3.5 and -3.5 give 4 and -4, while 2.5001 is past the half and gives 3. A
  // currency counts ten-thousandths, so 25000 is 2.5.
  const std::vector<ConversionRow> rows = {
      {"empty", [](TrsKeyWrapper& k) { k.Clear(); }, Outcome::Is(0), Outcome::Is(0), Outcome::Is(0), QString()},
      {"text 12", [](TrsKeyWrapper& k) { k.SetString(QStringLiteral("12")); }, Outcome::Is(12), Outcome::Is(12),
       Outcome::Is(12), QStringLiteral("12")},
      {"text 12abc", [](TrsKeyWrapper& k) { k.SetString(QStringLiteral("12abc")); }, Convert, Convert, Convert,
       QStringLiteral("12abc")},
      {"text 1.5", [](TrsKeyWrapper& k) { k.SetString(QStringLiteral("1.5")); }, Convert, Convert, Outcome::Is(1.5),
       QStringLiteral("1.5")},
      {"text 5000000000", [](TrsKeyWrapper& k) { k.SetString(QStringLiteral("5000000000")); }, Convert,
       Outcome::Is(5000000000.0), Outcome::Is(5000000000.0), QStringLiteral("5000000000")},
      {"binary 4 bytes", [](TrsKeyWrapper& k) { k.SetBinary(LittleEndian(0x80000001u, 4)); }, Outcome::Is(-2147483647),
       Refused, Refused, QStringLiteral("01,00,00,80")},
      {"binary 8 bytes", [](TrsKeyWrapper& k) { k.SetBinary(DoubleBytes(1.5)); }, Refused,
       Outcome::Is(static_cast<double>(0x3FF8000000000000LL)), Outcome::Is(1.5),
       QStringLiteral("00,00,00,00,00,00,F8,3F")},
      {"binary 3 bytes", [](TrsKeyWrapper& k) { k.SetBinary(QByteArray("\x01\x02\xff", 3)); }, Refused, Refused,
       Refused, QStringLiteral("01,02,FF")},
      {"integer", [](TrsKeyWrapper& k) { k.SetInteger(-5); }, Outcome::Is(-5), Outcome::Is(-5), Outcome::Is(-5),
       QStringLiteral("-5")},
      {"float 2.5", [](TrsKeyWrapper& k) { k.SetFloat(2.5); }, Outcome::Is(2), Outcome::Is(2), Outcome::Is(2.5),
       QStringLiteral("2.5")},
      {"float 3.5", [](TrsKeyWrapper& k) { k.SetFloat(3.5); }, Outcome::Is(4), Outcome::Is(4), Outcome::Is(3.5),
       QStringLiteral("3.5")},
      {"float -2.5", [](TrsKeyWrapper& k) { k.SetFloat(-2.5); }, Outcome::Is(-2), Outcome::Is(-2), Outcome::Is(-2.5),
       QStringLiteral("-2.5")},
      {"float 1e10", [](TrsKeyWrapper& k) { k.SetFloat(1e10); }, Convert, Outcome::Is(1e10), Outcome::Is(1e10),
       QStringLiteral("10000000000")},
      {"currency 2.5", [](TrsKeyWrapper& k) { k.SetCurrency(TCurrency{25000}); }, Outcome::Is(2), Outcome::Is(2),
       Outcome::Is(2.5), QStringLiteral("2.5")},
      {"currency -3.5", [](TrsKeyWrapper& k) { k.SetCurrency(TCurrency{-35000}); }, Outcome::Is(-4), Outcome::Is(-4),
       Outcome::Is(-3.5), QStringLiteral("-3.5")},
      {"currency -2.5", [](TrsKeyWrapper& k) { k.SetCurrency(TCurrency{-25000}); }, Outcome::Is(-2), Outcome::Is(-2),
       Outcome::Is(-2.5), QStringLiteral("-2.5")},
      {"currency 2.5001", [](TrsKeyWrapper& k) { k.SetCurrency(TCurrency{25001}); }, Outcome::Is(3), Outcome::Is(3),
       Outcome::Is(2.5001), QStringLiteral("2.5001")},
      {"date-time", [](TrsKeyWrapper& k) { k.SetDateTime(1.5); }, Outcome::Is(2), Refused, Refused, dateText},
      {"date-time 2.5", [](TrsKeyWrapper& k) { k.SetDateTime(2.5); }, Outcome::Is(2), Refused, Refused,
       DateTimeToStr(2.5)},
      {"boolean", [](TrsKeyWrapper& k) { k.SetBoolean(true); }, Outcome::Is(1), Refused, Refused,
       QStringLiteral("True")},
      {"boolean false", [](TrsKeyWrapper& k) { k.SetBoolean(false); }, Outcome::Is(0), Refused, Refused,
       QStringLiteral("False")},
      {"point", [](TrsKeyWrapper& k) { k.SetPoint(QPoint(3, -4)); }, Refused, Refused, Refused,
       QStringLiteral("(3,-4)")},
      {"int64", [](TrsKeyWrapper& k) { k.SetInt64(0x100000005LL); }, Outcome::Is(5), Outcome::Is(4294967301.0),
       Outcome::Is(4294967301.0), QStringLiteral("4294967301")},
      {"int64 with bit 31", [](TrsKeyWrapper& k) { k.SetInt64(0x180000000LL); }, Outcome::Is(-2147483648.0),
       Outcome::Is(6442450944.0), Outcome::Is(6442450944.0), QStringLiteral("6442450944")},
      {"int64 negative", [](TrsKeyWrapper& k) { k.SetInt64(-1); }, Outcome::Is(-1), Outcome::Is(-1), Outcome::Is(-1),
       QStringLiteral("-1")},
  };

  // The root section and the key's name reappear in every refusal message, as prefix spells out.
  storage.SetRootSection(QStringLiteral("Form1.rsPropSaver1"));
  const QString prefix = QStringLiteral(
      "TrsStorage get key value error: Can't read value of key \"\\Form1.rsPropSaver1\\Panel7.Width\" as ");
  for (const ConversionRow& row : rows) {
    SCOPED_TRACE(row.name);
    // After the first row the key exists, so this only finds it again and makes it current for
    // storage.Key().
    ASSERT_NE(storage.FindKey(QStringLiteral("Panel7.Width"), true), nullptr);
    TrsKeyWrapper& key = storage.Key();
    // Each setter replaces the previous row's value and kind on the same key.
    row.set(key);
    // Runs one reader against the expected outcome; any exception other than the two expected ones
    // fails the test through gtest.
    const auto check = [&](const Outcome& expected, const char* kindName, const std::function<double()>& read) {
      SCOPED_TRACE(kindName);
      switch (expected.kind) {
        case Outcome::Value: EXPECT_EQ(read(), expected.number); break;
        case Outcome::Convert: EXPECT_THROW(read(), EConvertError); break;
        case Outcome::Refused:
          try {
            read();
            // Reached only when the reader returned instead of refusing.
            ADD_FAILURE() << "no refusal";
          } catch (const TrsException& e) {
            EXPECT_EQ(e.Message(), prefix + QLatin1String(kindName) + QStringLiteral(" type."));
          }
          break;
      }
    };
    // AsInteger gives 32 bits: four binary bytes as a signed value, so 0x80000001 is -2147483647,
    // and an Int64 keeps its low half, so 0x180000000 gives -2147483648; text 5000000000 and float
    // 1e10 lie beyond that range and raise EConvertError.
    check(row.asInteger, "integer", [&] { return static_cast<double>(key.AsInteger()); });
    // AsInt64 takes eight binary bytes as their raw little-endian value and refuses four or three
    // bytes, date-times, booleans and points.
    check(row.asInt64, "Int64", [&] { return static_cast<double>(key.AsInt64()); });
    // AsFloat reads the eight bytes of a double back as that double; text "1.5" is accepted here
    // although both integer readers reject it.
    check(row.asFloat, "float", [&] { return key.AsFloat(); });
    EXPECT_EQ(key.AsString(), row.asString);
    // ReadString finds the key in another case and gives its text, even empty text, rather than
    // the default.
    EXPECT_EQ(storage.ReadString(QStringLiteral("panel7.width"), QStringLiteral("default")), row.asString);
  }
}

TEST_F(StorageTest, RefusalNamesTheKeysPath) {
  storage.FindKey(QStringLiteral("\\a\\b\\key"), true);
  // A point is refused by every numeric reader, here AsInteger.
  storage.Key().SetPoint(QPoint(1, 2));
  try {
    storage.Key().AsInteger();
    FAIL() << "no refusal";
  } catch (const TrsException& e) {
    EXPECT_EQ(
        e.Message(),
        QStringLiteral("TrsStorage get key value error: Can't read value of key \"\\a\\b\\key\" as integer type."));
  }
  // A key of the top level: nothing stands between the two backslashes.
  storage.FindKey(QStringLiteral("\\top"), true);
  // A boolean reads as an integer but is refused as a float.
  storage.Key().SetBoolean(true);
  try {
    storage.Key().AsFloat();
    FAIL() << "no refusal";
  } catch (const TrsException& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("TrsStorage get key value error: Can't read value of key \"\\\\top\" as float type."));
  }
}

TEST_F(StorageTest, LocaleDecimalSeparatorReadsText) {
  // Text is parsed, and floats are formatted, with the separator in force at the call.
  FormatSettings.DecimalSeparator = QLatin1Char(',');
  storage.WriteString(QStringLiteral("x"), QStringLiteral("1,5"));
  EXPECT_EQ(storage.Key().AsFloat(), 1.5);
  storage.WriteString(QStringLiteral("x"), QStringLiteral("1.5"));
  // With ',' in force a '.' no longer parses.
  EXPECT_THROW(storage.Key().AsFloat(), EConvertError);
  storage.Key().SetFloat(2.25);
  EXPECT_EQ(storage.Key().AsString(), QStringLiteral("2,25"));
}

TEST_F(StorageTest, VariantsCarryTheirKinds) {
  TrsKeyItem item;
  // A wrapper over a standalone item tests the kinds without any storage.
  TrsKeyWrapper key(&item);
  struct Row {
    std::function<void()> set;
    TrsValueKind kind;
    QVariant expected;
  };
  const QDateTime moment(QDate(2026, 12, 11), QTime(13, 5, 9));
  // Each row sets one kind and the QVariant that AsVariant must give: a date-time comes back as a
  // QDateTime, a currency as TCurrency, and a point or empty value as an invalid variant.
  const std::vector<Row> rows = {
      {[&] { key.SetString(QStringLiteral("t")); }, vkText, QStringLiteral("t")},
      {[&] { key.SetBinary(QByteArray("\x00\x01", 2)); }, vkBinary, QByteArray("\x00\x01", 2)},
      {[&] { key.SetInteger(7); }, vkInteger, 7},
      {[&] { key.SetFloat(0.5); }, vkFloat, 0.5},
      {[&] { key.SetCurrency(TCurrency{12345}); }, vkCurrency, QVariant::fromValue(TCurrency{12345})},
      {[&] { key.SetDateTime(QDateTimeToDateTime(moment)); }, vkDateTime, moment},
      {[&] { key.SetBoolean(true); }, vkBoolean, true},
      {[&] { key.SetInt64(1LL << 40); }, vkInt64, QVariant::fromValue<qint64>(1LL << 40)},
      {[&] { key.SetPoint(QPoint(1, 1)); }, vkPoint, QVariant()},
      {[&] { key.Clear(); }, vkEmpty, QVariant()},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    rows[i].set();
    EXPECT_EQ(key.Kind(), rows[i].kind);
    const QVariant v = key.AsVariant();
    // The meta type is compared too, so a number of the wrong type fails even where the values
    // would compare equal.
    EXPECT_EQ(v.metaType(), rows[i].expected.metaType());
    EXPECT_EQ(v, rows[i].expected);
    // Storing the variant again gives the same kind and value.
    TrsKeyItem copy;
    TrsKeyWrapper other(&copy);
    other.SetVariant(v);
    // A point gives an invalid variant, so storing that back cannot rebuild the point.
    if (rows[i].kind != vkPoint) {
      EXPECT_EQ(copy.Value, item.Value);
    }
  }
  // An unsigned value above the int range is stored as Int64.
  key.SetVariant(QVariant(4000000000u));
  EXPECT_EQ(key.Kind(), vkInt64);
}

TEST_F(StorageTest, WrapperOutsideAStorageCopiesIntoOne) {
  // The property saver's temporary key: a value carried into a stored key.
  TrsKeyItem temporary;
  TrsKeyWrapper carrier(&temporary);
  carrier.SetCurrency(TCurrency{5});
  storage.WriteString(QStringLiteral("s\\k"), QStringLiteral("old"));
  // AssignValue copies the carrier's kind and value over the stored text "old".
  storage.Key().AssignValue(temporary);
  EXPECT_EQ(storage.Key().Kind(), vkCurrency);
  // Currency 5 is five ten-thousandths, printed as 0.0005.
  EXPECT_EQ(storage.Key().AsString(), QStringLiteral("0.0005"));

  // A default-built wrapper has no key; it reads as zero and empty text.
  TrsKeyWrapper none;
  EXPECT_EQ(none.AsInteger(), 0);
  EXPECT_EQ(none.AsString(), QString());
  none.SetInteger(5);  // no key: nothing happens
  EXPECT_FALSE(none.Assigned());
}

}  // namespace
