// String lists (text, comma text, sorted order, bounds) and collections.
#include "QtPrinters.h"
#include "core/Exceptions.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

namespace {

// Wraps each line in angle brackets so that empty lines and edge spaces show in a failure trace;
// {"a", ""} shows as "<a> <>".
std::string Show(const QStringList& list) {
  QStringList quoted;
  for (const QString& s : list) quoted << QLatin1Char('<') + s + QLatin1Char('>');
  return quoted.join(QLatin1Char(' ')).toStdString();
}

}  // namespace

// Every line gets CR LF after it, the last one too, so no lines give "" while one empty line gives
// "\r\n".
TEST(StringList, TextEndsEveryLineWithCrLf) {
  struct Row {
    QStringList lines;
    QString text;
  };
  const Row rows[] = {
      {{}, ""},
      {{""}, "\r\n"},
      {{"a"}, "a\r\n"},
      {{"a", "", "Traži"}, "a\r\n\r\nTraži\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Show(row.lines));
    TStringList list(row.lines);
    EXPECT_EQ(list.Text(), row.text);
  }
}

// CR LF, a lone CR and a lone LF each end one line. A final break adds no empty line, but "\n\r"
// is two breaks, so "a\n\rb" gives "a", "", "b".
TEST(StringList, SettingTextSplitsAtCrLfCrOrLf) {
  struct Row {
    const char* text;
    QStringList lines;
  };
  const Row rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\n", {"a"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"x\r\ny\rz\nw", {"x", "y", "z", "w"}},
  };
  for (const Row& row : rows) {
    // Percent encoding keeps the CR and LF in the trace readable.
    SCOPED_TRACE(QString::fromLatin1(row.text).toUtf8().toPercentEncoding().toStdString());
    TStringList list;
    list.SetText(QString::fromLatin1(row.text));
    EXPECT_EQ(list.ToList(), row.lines) << Show(list.ToList());
  }
}

// An item is quoted when it holds a space, comma, quote or control character, with inner quotes
// doubled. A lone empty item is quoted as "\"\"", since the empty text reads back as no items.
// Among several items an empty one is written bare: {"", ""} gives ",".
TEST(StringList, WritesCommaText) {
  struct Row {
    QStringList items;
    QString text;
  };
  const Row rows[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"", ""}, ","},
      {{"a", ""}, "a,"},
      {{"", "a"}, ",a"},
      {{"a", "b"}, "a,b"},
      {{"a b"}, "\"a b\""},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{QString(QChar(1))}, QStringLiteral("\"\x01\"")},
      {{"a!b"}, "a!b"},
      {{"Traži", "čaša"}, "Traži,čaša"},
      {{"x", "", "y"}, "x,,y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Show(row.items));
    TStringList list(row.items);
    EXPECT_EQ(list.CommaText(), row.text);
    EXPECT_EQ(FormatCommaText(row.items), row.text);
  }
}

// Spaces, control characters and line breaks separate unquoted items just as commas do. A final
// comma adds an empty item ("a," gives "a", ""), but not when only blanks follow it ("a, " gives
// "a"). A closing quote ends an item even with text right after it, and an unclosed quote takes
// the rest of the text.
TEST(StringList, ReadsCommaText) {
  struct Row {
    QString text;
    QStringList items;
  };
  const Row rows[] = {
      {"", {}},
      {"   ", {}},
      {"\"\"", {""}},
      {",", {"", ""}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"  a , b  ", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"a,", {"a", ""}},
      {"a, ", {"a"}},
      {"a,,b", {"a", "", "b"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"a,b\"", {"a,b"}},
      {"\"ab\"cd", {"ab", "cd"}},
      {"\"open", {"open"}},
      {QStringLiteral("\x01\x02x\x1f,\ty"), {"x", "y"}},
      {"Traži,čaša", {"Traži", "čaša"}},
      {"a\r\nb", {"a", "b"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.toUtf8().toPercentEncoding().toStdString());
    TStringList list;
    list.SetCommaText(row.text);
    EXPECT_EQ(list.ToList(), row.items) << Show(list.ToList());
    EXPECT_EQ(ParseCommaText(row.text), row.items);
  }
}

// These items cover each quoting case the writer has: empty, inner space, comma, quotes and a
// leading tab.
TEST(StringList, CommaTextRoundTrips) {
  const QStringList items = {"plain", "", "with space", "com,ma", "\"quoted\"", "Traži", "\ttab"};
  TStringList list(items);
  TStringList back;
  back.SetCommaText(list.CommaText());
  EXPECT_EQ(back.ToList(), items) << list.CommaText().toStdString();
}

// Add returns where the line lands. "Alpha" goes before "delta" at 0, "charlie" goes between them
// at 1, and "BRAVO" then takes 1 and pushes "charlie" to 2.
TEST(StringList, SortedListKeepsLinesInAsciiCaseInsensitiveOrder) {
  TStringList list;
  list.SetSorted(true);
  EXPECT_EQ(list.Add(QStringLiteral("delta")), 0);
  EXPECT_EQ(list.Add(QStringLiteral("Alpha")), 0);
  EXPECT_EQ(list.Add(QStringLiteral("charlie")), 1);
  EXPECT_EQ(list.Add(QStringLiteral("BRAVO")), 1);
  EXPECT_EQ(list.Add(QStringLiteral("_under")), 4);  // '_' sorts after the letters, as upper case
  EXPECT_EQ(list.ToList(), QStringList({"Alpha", "BRAVO", "charlie", "delta", "_under"}));
  EXPECT_EQ(list.IndexOf(QStringLiteral("CHARLIE")), 2);
  // On a sorted list Put raises even at a valid index.
  EXPECT_THROW(list.Put(0, QStringLiteral("x")), EListError);

  // Only ASCII letters fold: Č and č are different letters here.
  TStringList serbian;
  serbian.SetSorted(true);
  serbian.Add(QStringLiteral("čaša"));
  serbian.Add(QStringLiteral("Čaša"));
  serbian.Add(QStringLiteral("casa"));
  // Č (U+010C) and č (U+010D) compare by code, so both come after ASCII "casa" and the capital
  // comes first.
  EXPECT_EQ(serbian.ToList(), QStringList({"casa", "Čaša", "čaša"}));

  // Sorting turned on later reorders the lines already there.
  TStringList later({"b", "_x", "A", "c"});
  later.SetSorted(true);
  EXPECT_EQ(later.ToList(), QStringList({"A", "b", "c", "_x"}));
}

// Insert takes any index from 0 to Count, where Count appends. Get, Put and Delete take only 0 to
// Count-1.
TEST(StringList, IndexErrorsRaiseListError) {
  TStringList list({"a", "b"});
  EXPECT_THROW(list.Get(-1), EListError);
  EXPECT_THROW(list.Get(2), EListError);
  EXPECT_THROW(list.Put(2, QStringLiteral("x")), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_THROW(list.Delete(2), EListError);
  EXPECT_THROW(list.Insert(3, QStringLiteral("x")), EListError);
  EXPECT_THROW(list.Insert(-1, QStringLiteral("x")), EListError);
  list.Insert(2, QStringLiteral("c"));
  list.Insert(0, QStringLiteral("first"));
  EXPECT_EQ(list.ToList(), QStringList({"first", "a", "b", "c"}));
  list.Delete(1);
  list.Put(0, QStringLiteral("one"));
  EXPECT_EQ(list.ToList(), QStringList({"one", "b", "c"}));
}

// SetText and SetCommaText count as one change each, however many lines they make. Nested updates
// report only at the outermost EndUpdate, and an update that changed nothing reports nothing.
TEST(StringList, ChangeIsToldOncePerOutermostUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  list.Add(QStringLiteral("a"));
  EXPECT_EQ(changes, 1);
  list.SetText(QStringLiteral("x\r\ny\r\nz"));
  EXPECT_EQ(changes, 2);
  list.SetCommaText(QStringLiteral("p,q"));
  EXPECT_EQ(changes, 3);
  list.BeginUpdate();
  list.Add(QStringLiteral("1"));
  list.BeginUpdate();
  list.Add(QStringLiteral("2"));
  list.EndUpdate();
  EXPECT_EQ(changes, 3);
  list.EndUpdate();
  EXPECT_EQ(changes, 4);
  list.BeginUpdate();
  list.EndUpdate();  // nothing changed
  EXPECT_EQ(changes, 4);
}

TEST(StringList, AssignCopiesLinesAndRefusesOtherClasses) {
  TStringList source({"a", "b"});
  TStringList target({"old"});
  target.Assign(&source);
  EXPECT_EQ(target.ToList(), QStringList({"a", "b"}));
  TCollection collection(nullptr, [](TCollection* c) { return new TCollectionItem(c); });
  EXPECT_THROW(target.Assign(&collection), EConvertError);
  // The refused Assign left "a" and "b" in place, and IndexOf matches without regard to case.
  EXPECT_EQ(target.IndexOf(QStringLiteral("B")), 1);
  EXPECT_EQ(target.IndexOf(QStringLiteral("z")), -1);
}

// Each Add, the Delete and the Clear report one change each, giving 3 + 1 + 1 = 5. Delete
// renumbers the items after the one removed.
TEST(Collection, ItemsAreIndexedAndBoundsChecked) {
  QObject owner;
  TCollection collection(&owner, [](TCollection* c) { return new TCollectionItem(c); });
  int changes = 0;
  collection.OnChange = [&] { ++changes; };
  TCollectionItem* a = collection.Add();
  TCollectionItem* b = collection.Add();
  TCollectionItem* c = collection.Add();
  EXPECT_EQ(collection.Count(), 3);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(collection.Owner(), &owner);
  EXPECT_EQ(a->Collection(), &collection);
  EXPECT_EQ(collection.Items(1), b);
  EXPECT_EQ(c->Index(), 2);
  EXPECT_THROW(collection.Items(3), EListError);
  EXPECT_THROW(collection.Items(-1), EListError);
  EXPECT_THROW(collection.Delete(3), EListError);
  collection.Delete(0);
  EXPECT_EQ(b->Index(), 0);
  EXPECT_EQ(c->Index(), 1);
  EXPECT_EQ(collection.IndexOf(a), -1);
  collection.Clear();
  EXPECT_EQ(collection.Count(), 0);
  EXPECT_EQ(changes, 5);
}
