// The byte layout of a translation table: reading and writing blocks, the
// row and word splitters, the lookups, and comma text.
#include "LangTestSupport.h"

#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <memory>

using lgtest::Block;
using lgtest::Row;

namespace {

// Hex with a blank between bytes, so a failed comparison shows exactly which byte differs,
// including zero, CR and delimiter bytes that plain text output would hide or swallow.
std::string Show(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

// A literal with its zero bytes.
template <size_t N>
QByteArray Bytes(const char (&s)[N]) {
  // N counts the literal's terminating zero, so N - 1 keeps every byte the literal spells,
  // embedded zeros included, whereas building from a plain char pointer would stop at the first
  // zero.
  return QByteArray(s, N - 1);
}

// Every section header the writer emits, in the order WriterEmitsEveryHeaderInOrder checks its
// output against; stListView_TreeView_Items is left out because the writer never produces it.
QList<QByteArray> AllHeaders() {
  return {"stCaptions", "stHints",        "stDisplayLabels", "stFonts",       "stMultiLines", "stDlgsCaptions",
          "stStrings",  "stOtherStrings", "stLocales",       "stCollections", "stCharSets"};
}

// A translation component on a plain window (class name "TForm").
class DataFormat : public ::testing::Test {
protected:
  // A fresh component per test, so each test starts from its default rows, such as the 15
  // stDlgsCaptions rows AbsentSectionsKeepTheirRows counts; lang is never deleted here, as it is
  // given the form as its owner and the form goes with the unique_ptr.
  void SetUp() override {
    form = std::make_unique<TForm>();
    lang = new TlgLang(form.get());
  }
  // Read-only view of one section's rows; tests that replace a list assign through lang->Rows
  // directly.
  const TlgRows& Rows(TStringsType t) const { return lang->Rows(t); }

  std::unique_ptr<TForm> form;
  TlgLang* lang = nullptr;
};

}  // namespace

// Index 0 is the name before the first delimiter and index n the n-th value; any index outside the
// row's columns, negative included, gives an empty array. Traced on kat, "TKategorije" D
// "Kategorije" D "Categories" D: index 2 is "Categories", and index 3 lies behind the closing
// delimiter, so it is empty.
TEST(ExtractTranslationTest, NameAndValuesByIndex) {
  const QByteArray kat = Row("TKategorije", {"Kategorije", "Categories"});
  struct Case {
    const char* what;
    QByteArray row;
    int index;
    QByteArray expected;
  } cases[] = {
      {"name", kat, 0, "TKategorije"},
      {"language 1", kat, 1, "Kategorije"},
      {"language 2", kat, 2, "Categories"},
      {"behind the closing delimiter", kat, 3, ""},
      {"far beyond the columns", kat, 9, ""},
      {"negative index", kat, -1, ""},
      {"empty row, name", "", 0, ""},
      {"empty row, value", "", 1, ""},
      {"row without delimiter: whole row is the name", "Button1", 0, "Button1"},
      {"row without delimiter: no value", "Button1", 1, ""},
      {"short row (empty value)", Row("TNoviUnos", {""}), 1, ""},
      {"short row, missing column", Row("TNoviUnos", {""}), 2, ""},
      {"empty name", "\x01x\x01", 0, ""},
      {"empty name, value", "\x01x\x01", 1, "x"},
      {"adjacent delimiters",
       "a\x01\x01"
       "b\x01",
       2, "b"},
      {"no closing delimiter",
       "a\x01"
       "b",
       1, "b"},
      {"value ends at the row's end",
       "a\x01"
       "b\x01"
       "c",
       2, "c"},
      {"CR LF inside a value", "a\x01x\r\ny\x01", 1, "x\r\ny"},
  };
  // Each case carries its label, so a failure names the rule it broke.
  for (const Case& c : cases) EXPECT_EQ(ExtractTranslation(c.row, '\x01', c.index), c.expected) << c.what;
  // The delimiter is a parameter: a tab splits the same way \x01 does.
  EXPECT_EQ(ExtractTranslation("a\tb\tc\t", '\t', 2), QByteArray("c")) << "any delimiter byte";
}

// Words are counted from 1 and any byte of seps ends one. "Columns[0]" splits at "[" but not at
// "]", so word 3 of the grid path is "0]". An empty word between two adjacent separators counts,
// yet a single leading separator is stepped over and a trailing one adds no word; word 0 is always
// empty.
TEST(ExtractWordTest, WordsAtSeparators) {
  // The row delimiter joins "." and "[", so a multi-line row's name ends at it, as the
  // "Memo1.Lines" case shows.
  const QByteArray seps = QByteArray(".[") + '\x01';
  const QByteArray path = "DBGrid1.Columns[0].Title.Caption";
  struct Case {
    const char* what;
    int n;
    QByteArray text;
    QByteArray expected;
  } cases[] = {
      {"grid path 1", 1, path, "DBGrid1"},
      {"grid path 2", 2, path, "Columns"},
      {"grid path 3", 3, path, "0]"},
      {"grid path 4", 4, path, "Title"},
      {"grid path 5", 5, path, "Caption"},
      {"grid path 6", 6, path, ""},
      {"delimiter separates too", 2,
       "Memo1.Lines\x01"
       "a,b\x01",
       "Lines"},
      {"empty word between adjacent separators counts", 2, "a..b", ""},
      {"word after the empty one", 3, "a..b", "b"},
      {"separator at the very end adds no word", 2, "a.", ""},
      {"leading separator is stepped over", 1, ".a", "a"},
      {"two leading separators give an empty first word", 1, "..a", ""},
      {"two leading separators, then the word", 2, "..a", "a"},
      {"empty text", 1, "", ""},
      {"word 0", 0, "a.b", ""},
      {"no separator", 1, "Button1", "Button1"},
      {"no separator, word 2", 2, "Button1", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractWord(c.n, c.text, seps), c.expected) << c.what;
}

// Commas separate items, and outside quotes so do blanks and control bytes, which are also skipped
// before an item. "a," gives two items but "a, " only one, since the blank after the comma is
// skipped and nothing follows. A zero character ends the text even inside quotes, and bytes above
// 0x7F are ordinary letters.
TEST(CommaTextTest, ReadingFollowsTheTableRules) {
  struct Case {
    const char* what;
    QString text;
    QStringList expected;
  } cases[] = {
      {"plain items", "Panel7.Width,Panel3.Width,Edit2.Text", {"Panel7.Width", "Panel3.Width", "Edit2.Text"}},
      {"quoted items", "\"First record\",\"Refresh data\"", {"First record", "Refresh data"}},
      {"doubled quote", "\"a\"\"b\"", {"a\"b"}},
      {"blanks and controls before an item skipped",
       " \t\x01"
       "a",
       {"a"}},
      {"unquoted item ends at a blank", "a b", {"a", "b"}},
      {"unquoted item ends at a control byte", QString("a") + QChar(2) + "b", {"a", "b"}},
      {"blanks after an item, then the comma", "a  ,b", {"a", "b"}},
      {"empty item between commas", "a,,b", {"a", "", "b"}},
      {"comma as the last byte adds an empty item", "a,", {"a", ""}},
      {"comma followed by a blank adds nothing", "a, ", {"a"}},
      {"leading comma gives an empty first item", ",a", {"", "a"}},
      {"empty text", "", {}},
      {"only blanks", "   ", {}},
      {"two quotes: one empty item", "\"\"", {""}},
      {"unclosed quote runs to the end", "\"a,b", {"a,b"}},
      {"text after a closing quote is a new item", "\"a\"b", {"a", "b"}},
      {"zero ends the text", QString("a,b") + QChar(0) + ",c", {"a", "b"}},
      {"zero inside quotes ends the text", QString("\"a") + QChar(0) + "b\",c", {"a"}},
      {"single-byte letters are ordinary", QString::fromLatin1("\x9A\xE8,x"), {QString::fromLatin1("\x9A\xE8"), "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCommaText(c.text), c.expected) << c.what;
}

// An item is quoted when it holds a blank, a control byte, a comma or a quote, and quotes inside
// it are doubled. A lone empty item is written as two quotes, since bare empty text would read
// back as no items at all.
TEST(CommaTextTest, WritingQuotesWhatNeedsIt) {
  struct Case {
    const char* what;
    QStringList items;
    QString expected;
  } cases[] = {
      {"plain", {"a", "b"}, "a,b"},
      {"blank quoted", {"First record"}, "\"First record\""},
      {"control byte quoted", {QString("a") + QChar(1)}, QString("\"a") + QChar(1) + "\""},
      {"comma quoted", {"a,b"}, "\"a,b\""},
      {"quote doubled", {"a\"b"}, "\"a\"\"b\""},
      {"one empty item", {""}, "\"\""},
      {"empty item among others is nothing", {"a", "", "b"}, "a,,b"},
      {"no items", {}, ""},
      {"high bytes stay bare", {QString::fromLatin1("\x9A")}, QString::fromLatin1("\x9A")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCommaText(c.items), c.expected) << c.what;
    // Every written text must read back to the same items, which is what forces that quoting.
    EXPECT_EQ(ParseCommaText(FormatCommaText(c.items)), c.items) << c.what << " (read back)";
  }
}

// A block with every header and rows in four sections must write back byte for byte. Two caption
// rows show header lines are not stored as rows, and the two stDlgsCaptions rows replace that
// section's defaults rather than adding to them.
TEST_F(DataFormat, BlockReadsBackToTheBytesWritten) {
  QList<QByteArray> lines;
  for (const QByteArray& h : AllHeaders()) {
    lines << h;
    if (h == "stCaptions") lines << Row("TForm", {"Prozor", "Window"}) << Row("Button1", {"Dodaj", "Add"});
    if (h == "stHints") lines << Row("TForm", {""}) << Row("Button1", {"Dodaj zapis", "Add a record"});
    if (h == "stDlgsCaptions") lines << Row("Warning", {"Warning", ""}) << Row("OK", {"OK", ""});
    if (h == "stOtherStrings") lines << Row("Edit1.Text", {"\x9A\x9E\xE8\xE6", ""});
  }
  const QByteArray block = Block(lines);
  lang->ReadOurStrProps(block);
  EXPECT_EQ(Show(lang->WriteOurStrProps()), Show(block));
  EXPECT_EQ(Rows(stCaptions).size(), 2);
  EXPECT_EQ(Rows(stDlgsCaptions), (TlgRows{Row("Warning", {"Warning", ""}), Row("OK", {"OK", ""})}));
  EXPECT_EQ(Rows(stOtherStrings).value(0), Row("Edit1.Text", {"\x9A\x9E\xE8\xE6", ""}));
}

// In stored text \x19 stands for CR and \x1A for LF: "jedan\x19\x1Adva" reads as "jedan\r\ndva", a
// lone \x1A as LF and a lone \x19 as CR, and the writer turns them back into the escapes.
TEST_F(DataFormat, LineBreakEscapes) {
  lang->ReadOurStrProps(Block({"stMultiLines",
                               "Memo1.Lines\x01jedan\x19\x1A"
                               "dva\x01one\x1A"
                               "two\x19\x01"}));
  ASSERT_EQ(Rows(stMultiLines).size(), 1);
  EXPECT_EQ(Show(Rows(stMultiLines)[0]), Show("Memo1.Lines\x01jedan\r\ndva\x01one\ntwo\r\x01"));
  const QByteArray out = lang->WriteOurStrProps();
  EXPECT_TRUE(
      out.contains("Memo1.Lines\x01jedan\x19\x1A"
                   "dva\x01one\x1A"
                   "two\x19\x01\r\n"))
      << Show(out);
}

// Only the row whose name is exactly the window's class "TForm" followed by the delimiter moves to
// the front. Names that merely start with it, differ in case or lack the delimiter keep their
// place, and the other rows keep their order.
TEST_F(DataFormat, WindowRowComesFirst) {
  struct Case {
    const char* what;
    QList<QByteArray> rows;
    TlgRows expected;
  } cases[] = {
      {"window row after others",
       {Row("Button1", {"a"}), Row("Label1", {"b"}), Row("TForm", {"w"})},
       {Row("TForm", {"w"}), Row("Button1", {"a"}), Row("Label1", {"b"})}},
      {"class name with another ending is an ordinary row",
       {Row("Button1", {"a"}), Row("TFormX", {"x"}), Row("TForm.HelpFile", {"h"})},
       {Row("Button1", {"a"}), Row("TFormX", {"x"}), Row("TForm.HelpFile", {"h"})}},
      {"case counts", {Row("Button1", {"a"}), Row("tform", {"w"})}, {Row("Button1", {"a"}), Row("tform", {"w"})}},
      {"class name alone, without delimiter", {Row("Button1", {"a"}), "TForm"}, {Row("Button1", {"a"}), "TForm"}},
  };
  for (const Case& c : cases) {
    lang->ReadOurStrProps(Block(QList<QByteArray>{"stCaptions"} + c.rows));
    EXPECT_EQ(Rows(stCaptions), c.expected) << c.what;
  }
}

// A header matches ignoring case, but only as the whole line. Rows before the first header are
// lost, the ListView section's rows are dropped, and a near-header such as "stFooBar" or a header
// with a blank becomes an ordinary row of the current section.
TEST_F(DataFormat, HeadersAndSkippedText) {
  const QByteArray block =
      Block({"text before the first header", Row("Button1", {"lost"}), "STCAPTIONS", Row("Button1", {"Dodaj"}),
             "sthints", Row("Button1", {"Savjet"}), "stListView_TreeView_Items", Row("ListView1", {"dropped"}),
             "STOTHERSTRINGS", Row("Edit1.Text", {"t"}), "stFooBar", "stCaptions ", " stHints"});
  lang->ReadOurStrProps(block);
  EXPECT_EQ(Rows(stCaptions), TlgRows{Row("Button1", {"Dodaj"})});
  EXPECT_EQ(Rows(stHints), TlgRows{Row("Button1", {"Savjet"})});
  EXPECT_EQ(Rows(stOtherStrings), (TlgRows{Row("Edit1.Text", {"t"}), "stFooBar", "stCaptions ", " stHints"}))
      << "lines that merely look like headers are rows";
  // Searches all eleven lists, so neither discarded row may have landed in any section.
  for (int t = 0; t < 11; ++t)
    for (const QByteArray& row : *lang->GetPropListByType(t))
      EXPECT_FALSE(row.contains("lost") || row.contains("dropped")) << Show(row);
  EXPECT_FALSE(lang->WriteOurStrProps().contains("stListView")) << "the writer never emits section 11";
}

// A block replaces only the sections it names: a named section with no rows empties its list, and
// a section named twice keeps its last rows. Traced at the last read: stCaptions takes A, stHints
// takes nothing, then stCaptions again takes only B.
TEST_F(DataFormat, AbsentSectionsKeepTheirRows) {
  ASSERT_EQ(Rows(stDlgsCaptions).size(), 15);
  const TlgRows defaults = Rows(stDlgsCaptions);
  lang->ReadOurStrProps(Block({"stCaptions", Row("Button1", {"a"}), "stHints", Row("Button1", {"h"})}));
  EXPECT_EQ(Rows(stDlgsCaptions), defaults) << "no stDlgsCaptions section: the default rows stay";
  lang->ReadOurStrProps(Block({"stHints", Row("Edit1", {"e"})}));
  EXPECT_EQ(Rows(stCaptions), TlgRows{Row("Button1", {"a"})}) << "a second block without stCaptions";
  EXPECT_EQ(Rows(stHints), TlgRows{Row("Edit1", {"e"})});
  lang->ReadOurStrProps(Block({"stHints"}));
  EXPECT_TRUE(Rows(stHints).isEmpty()) << "an empty section empties its list";
  lang->ReadOurStrProps(Block({"stCaptions", Row("A", {"1"}), "stHints", "stCaptions", Row("B", {"2"})}));
  EXPECT_EQ(Rows(stCaptions), TlgRows{Row("B", {"2"})}) << "a section given twice keeps its last rows";
}

TEST_F(DataFormat, LineEndsAndTheZeroByte) {
  struct Case {
    const char* what;
    QByteArray block;
    TlgRows expected;
  } cases[] = {
      {"CR LF", "stCaptions\r\na\x01\r\nb\x01\r\n", {"a\x01", "b\x01"}},
      {"lone CR", "stCaptions\ra\x01\rb\x01\r", {"a\x01", "b\x01"}},
      {"lone LF", "stCaptions\na\x01\nb\x01\n", {"a\x01", "b\x01"}},
      {"LF CR is two line ends", "stCaptions\na\x01\n\rb\x01", {"a\x01", "", "b\x01"}},
      {"last line without a line end", "stCaptions\r\na\x01\r\nb\x01", {"a\x01", "b\x01"}},
      {"empty line is an empty row", "stCaptions\r\n\r\nb\x01\r\n", {"", "b\x01"}},
      {"zero byte ends the data", Bytes("stCaptions\r\na\x01\r\nb\0c\x01\r\nd\x01\r\n"), {"a\x01", "b"}},
      {"zero byte at the start", Bytes("\0stCaptions\r\na\x01\r\n"), {"old\x01"}},
  };
  // Each case first puts one marker row in, so a block that never reaches its header leaves
  // "old\x01" visible.
  for (const Case& c : cases) {
    // CR LF, a lone CR and a lone LF each end a line, while LF then CR counts as two and yields an
    // empty row. A zero byte ends the data: in "b\0c\x01" only "b" survives, and a zero at the
    // start means no header is read, so the marker row stays.
    lang->Rows(stCaptions) = {"old\x01"};
    lang->ReadOurStrProps(c.block);
    EXPECT_EQ(Rows(stCaptions), c.expected) << c.what;
  }
}

TEST_F(DataFormat, WriterEmitsEveryHeaderInOrder) {
  // GetPropListByType returns the stored list itself, so clearing through it empties the
  // component's sections.
  for (int t = 0; t < 11; ++t) lang->GetPropListByType(t)->clear();
  QByteArray expected;
  // Even with no rows, each header is written, followed by CR LF.
  for (const QByteArray& h : AllHeaders()) expected += h + "\r\n";
  EXPECT_EQ(lang->WriteOurStrProps(), expected);
  // The CR LF inside the window row must come out escaped, and "x", a row without a delimiter, is
  // written as it stands.
  lang->Rows(stCaptions) = {
      "TForm\x01"
      "a\r\nb\x01",
      "x"};
  EXPECT_TRUE(
      lang->WriteOurStrProps().startsWith("stCaptions\r\nTForm\x01"
                                          "a\x19\x1A"
                                          "b\x01\r\nx\r\nstHints\r\n"));
}

// Types 0 to 10 give a list and anything else gives null. A name lookup takes the header without
// its "st" prefix, ignoring case, and has no entry for the ListView section, while Rows raises
// EListError for that type.
TEST_F(DataFormat, ListsByTypeAndName) {
  EXPECT_EQ(lang->GetPropListByType(11), nullptr);
  EXPECT_EQ(lang->GetPropListByType(-1), nullptr);
  EXPECT_EQ(lang->GetPropListByType(stCaptions), &lang->Rows(stCaptions));
  EXPECT_EQ(lang->GetPropListByName("captions"), lang->GetPropListByType(stCaptions));
  EXPECT_EQ(lang->GetPropListByName("CHARSETS"), lang->GetPropListByType(stCharSets));
  EXPECT_EQ(lang->GetPropListByName("DlgsCaptions"), lang->GetPropListByType(stDlgsCaptions));
  EXPECT_EQ(lang->GetPropListByName("ListView_TreeView_Items"), nullptr);
  EXPECT_EQ(lang->GetPropListByName("stCaptions"), nullptr);
  EXPECT_EQ(lang->GetPropListByName(""), nullptr);
  EXPECT_THROW(lang->Rows(stListView_TreeView_Items), EListError);
}

// GetStringValue finds a row by name ignoring case and returns its column at index, 0 being the
// name; a missing row or an empty list gives empty. GetTextFromByIndex takes a row position and
// the active language. With the flag set, an empty active value falls back to language 1: at
// language 2, Button1's second value is empty, so "Dodaj" comes back.
TEST_F(DataFormat, LookupsByNameAndPosition) {
  lang->SetNumLang(2);
  const TlgRows hints = {Row("TForm", {""}), Row("TKategorije", {"Kategorije", "Categories"}),
                         Row("Button1", {"Dodaj", ""}), "Bare"};
  EXPECT_EQ(lang->GetStringValue(hints, "tkategorije", 2), QByteArray("Categories"));
  EXPECT_EQ(lang->GetStringValue(hints, "TKATEGORIJE", 0), QByteArray("TKategorije"));
  EXPECT_EQ(lang->GetStringValue(hints, "Nothing", 1), QByteArray());
  EXPECT_EQ(lang->GetStringValue(hints, "bare", 0), QByteArray("Bare"));
  EXPECT_EQ(lang->GetStringValue({}, "TForm", 1), QByteArray());
  // The TForm row's only value is empty, so every index from 1 to 3 reads empty.
  for (int index : {1, 2, 3}) EXPECT_EQ(lang->GetStringValue(hints, "TForm", index), QByteArray()) << index;
  for (const QByteArray& row : hints) EXPECT_EQ(ExtractTranslation(row, '\x01', 3), QByteArray()) << Show(row);

  EXPECT_EQ(lang->GetTextFromByIndex(hints, 1, false), QByteArray("Kategorije")) << "language 1 active";
  // Position 4 equals the list's length and is out of range.
  EXPECT_EQ(lang->GetTextFromByIndex(hints, 4, true), QByteArray()) << "position equal to the length";
  EXPECT_EQ(lang->GetTextFromByIndex(hints, -1, true), QByteArray());
  lang->SetActLang(2);
  EXPECT_EQ(lang->GetTextFromByIndex(hints, 1, false), QByteArray("Categories"));
  EXPECT_EQ(lang->GetTextFromByIndex(hints, 2, false), QByteArray());
  EXPECT_EQ(lang->GetTextFromByIndex(hints, 2, true), QByteArray("Dodaj")) << "falls back to language 1";
  // "Bare" has no columns at all, so even the fall-back finds nothing.
  EXPECT_EQ(lang->GetTextFromByIndex(hints, 3, true), QByteArray());
}

// With the default-language switch on, an empty or missing column yields the default language's
// value, language 1 until SetDefaultLanguage changes it. Traced: column 2 is empty, so "Dodaj";
// after the default becomes 3, column 2 gives "Hinzu"; when the default column is itself empty,
// the result is empty.
TEST_F(DataFormat, DefaultLanguageFallback) {
  const QByteArray row = Row("Button1", {"Dodaj", "", "Hinzu"});
  EXPECT_EQ(lang->IntExtractTranslation(row, '\x01', 2), QByteArray()) << "off by default";
  lang->SetUseDefaultLanguage(true);
  EXPECT_EQ(lang->IntExtractTranslation(row, '\x01', 2), QByteArray("Dodaj"));
  EXPECT_EQ(lang->IntExtractTranslation(row, '\x01', 3), QByteArray("Hinzu"));
  EXPECT_EQ(lang->IntExtractTranslation(row, '\x01', 7), QByteArray("Dodaj")) << "missing column";
  lang->SetDefaultLanguage(3);
  EXPECT_EQ(lang->IntExtractTranslation(row, '\x01', 2), QByteArray("Hinzu"));
  EXPECT_EQ(lang->IntExtractTranslation(Row("X", {"", "", ""}), '\x01', 3), QByteArray())
      << "the default language itself has no fall-back";
}

// After SetLangDelim(2) both reading and lookup split at \x02: the TForm row built with \x02
// becomes the first row, and GetStringValue finds Button1's value behind that byte.
TEST_F(DataFormat, ReaderUsesTheCurrentDelimiter) {
  lang->SetLangDelim(2);
  lang->ReadOurStrProps(Block(
      {"stCaptions", Row("Button1", {"a"}, '\x02'), Row("TForm", {"w"}, '\x02'), Row("TForm", {"other delimiter"})}));
  EXPECT_EQ(Rows(stCaptions).value(0), Row("TForm", {"w"}, '\x02'));
  EXPECT_EQ(lang->GetStringValue(Rows(stCaptions), "button1", 1), QByteArray("a"));
}
