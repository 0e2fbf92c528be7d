// Reading settings text from bytes: which lines count, the value forms and
// the errors that stop a load.
#include "settings/rsIniData.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using namespace settingstest;

// Each test starts with '.' as the decimal separator, so the float and currency rows read the same
// whatever the machine's locale is.
class IniReaderTest : public ::testing::Test {
protected:
  void SetUp() override { FormatSettings.DecimalSeparator = QLatin1Char('.'); }
  // Parses into a fresh storage on every call, so the rows of a table never see each other's keys.
  // It returns DumpKeys lines of the form section|name=kind:payload. These follow the tree's
  // order, section then name without regard to letter case, and not the order of the lines in the
  // text.
  QStringList Read(const QByteArray& bytes) {
    TrsStorage storage;
    ini.ParseStream(storage, bytes);
    return DumpKeys(storage);
  }
  FormatsGuard guard;
  TrsIniData ini;
};

struct ReadRow {
  const char* name;
  QByteArray text;
  QStringList keys;
};

// Text before the first header is dropped, comments included. Only the first header must start its
// line; later ones may carry blanks around them. Names match without regard to case, and a repeat
// keeps the first spelling but takes the later value and kind: k=1 then K="two" leaves k as text
// two. A slash in a header nests like a backslash, so [a/c] comes out as a\c.
TEST_F(IniReaderTest, LinesAndHeaders) {
  const std::vector<ReadRow> rows = {
      {"key before any header", "Panel7.Width=180\r\n", {}},
      {"key under its header",
       "[Form1.rsPropSaver1]\r\nPanel7.Width=180\r\n",
       {"Form1.rsPropSaver1|Panel7.Width=int:180"}},
      {"only lines after the first header", "x=1\r\n; note\r\n[s]\r\ny=2", {"s|y=int:2"}},
      {"an indented first header does not start the settings", "  [s]\r\nx=1\r\n", {}},
      {"later headers may be indented", "[a]\r\n  [b]  \r\nx=1\r\n", {"b|x=int:1"}},
      {"top level header", "[s]\r\nx=1\r\n[]\r\ny=2\r\n", {"|y=int:2", "s|x=int:1"}},
      {"nested header", "[a\\b]\r\nk=1\r\n[a/c]\r\nk=2\r\n", {"a\\b|k=int:1", "a\\c|k=int:2"}},
      {"CR, LF and CR LF", "[s]\rx=1\ny=2\r\n\r\nz=3", {"s|x=int:1", "s|y=int:2", "s|z=int:3"}},
      {"comments and lines without =", "[s]\r\n#a=1\r\n;b=1\r\n/c=1\r\n\\d=1\r\nplain\r\ne=1\r\n", {"s|e=int:1"}},
      {"blanks and control bytes trimmed", QByteArray("[s]\r\n\t x=1 \x01\r\n", 14), {"s|x=int:1"}},
      {"later line wins", "[s]\r\nk=1\r\nK=\"two\"\r\n", {"s|k=text:two"}},
      {"name keeps its first spelling", "[s]\r\npanel7.width=200\r\nPanel7.Width=233\r\n", {"s|panel7.width=int:233"}},
      {"name is everything before the first =", "[s]\r\na b=c=d\r\n=5\r\n", {"s|=int:5", "s|a b=text:c=d"}},
      {"a name with a separator stays one name", "[s]\r\na\\b=1\r\n", {"s|a\\b=int:1"}},
      {"header with a bracket only", "[s]\r\n[\r\nx=1\r\n", {"s|x=int:1"}},
      {"empty text", "[s]\r\nx=\r\n", {"s|x=text:"}},
      {"empty input", "", {}},
  };
  // Each row's name goes with its failure, so a broken row is named while the other rows still
  // run.
  for (const ReadRow& row : rows) EXPECT_EQ(Read(row.text), row.keys) << row.name;
}

TEST_F(IniReaderTest, ValueForms) {
  struct Row {
    const char* value;
    const char* kind;  // expected "kind:payload"
  };
  const Row rows[] = {
      {"", "text:"},
      {"\"2\"", "text:2"},
      {"\"\"", "text:"},
      {"\"", "text:\""},
      {"\"a\"b\"", "text:a\"b"},
      {"\"$0D\"", "text:$0D"},
      {"2", "int:2"},
      {"-2147483624", "int:-2147483624"},
      {"2147483647", "int:2147483647"},
      {"2147483648", "int64:2147483648"},
      {"-2147483648", "int:-2147483648"},
      {"-2147483649", "int64:-2147483649"},
      {"+5", "int:5"},
      {"0000000012", "int:12"},
      {"00000000012", "int64:12"},
      {"9223372036854775807", "int64:9223372036854775807"},
      {"99999999999999999999", "text:99999999999999999999"},
      {"12abc", "text:12abc"},
      {"-", "text:-"},
      {"1.5", "float:1.5"},
      {"5.", "float:5"},
      {"-.5", "float:-0.5"},
      {".5", "text:.5"},
      {"1.2.3", "text:1.2.3"},
      {"1,5", "text:1,5"},
      {"1e5", "text:1e5"},
      {"TRUE", "bool:1"},
      {"false", "bool:0"},
      {"\"True\"", "text:True"},
      {"Truely", "text:Truely"},
      {"curr:12.5", "curr:125000"},
      {"CURR:-0.0001", "curr:-1"},
      {"hex:0A,ff, 10", "bin:0AFF10"},
      {"HEX:", "bin:"},
      {"hex:0A0", "bin:"},
      {"hex:0G", "bin:"},
      {"int64:5", "int64:5"},
      {"int64:-9223372036854775808", "int64:-9223372036854775808"},
      {"point:3,-4", "point:3,-4"},
      {"text:\"line1$0D$0Aline2\"", "text:line1\r\nline2"},
      {"text:\"50$$ $4\"", "text:50$ $4"},
      {"text:\"say \"hi\"\"", "text:say \"hi\""},
      {"text:plain", "text:plain"},
      {"Text:\"", "text:"},
      {"note:x", "text:note:x"},
  };
  for (const Row& row : rows) {
    const QStringList keys = Read(QByteArray("[s]\r\nk=") + row.value + "\r\n");
    EXPECT_EQ(keys, QStringList{QStringLiteral("s|k=") + QString::fromLatin1(row.kind)}) << "value " << row.value;
  }
}

// In the fixed form the digits after the seconds' point count milliseconds rather than forming a
// decimal fraction: .7 gives 7 ms and .123 gives 123 ms. Before day zero the time of day lies
// further out than the whole days, so 1899-12-29T06:00 is -1 day and a quarter more, -1.25.
TEST_F(IniReaderTest, FixedDateFieldsStandAtFixedPlaces) {
  const auto expected = [](double v) {
    return QStringList{QStringLiteral("s|k=") + Describe([&] {
                         TrsValue value;
                         value.Kind = vkDateTime;
                         value.Float = v;
                         return value;
                       }())};
  };
  EXPECT_EQ(Read("[s]\r\nk=fxdate:2026-12-11T13:05:09.7\r\n"),
            expected(EncodeDate(2026, 12, 11) + EncodeTime(13, 5, 9, 7)));
  EXPECT_EQ(Read("[s]\r\nk=FXDATE:2026-12-11T13:05:09.123\r\n"),
            expected(EncodeDate(2026, 12, 11) + EncodeTime(13, 5, 9, 123)));
  EXPECT_EQ(Read("[s]\r\nk=fxdate:1899-12-29T06:00:00.0\r\n"), expected(-1.25));
}

// Each bad form sits between a=1 and z=2. The bad key is dropped and reading goes on, unlike the
// typed values that raise EConvertError and end the load. The forms are a date without a time,
// month 13, a blank in place of T, four fraction digits, hour 25 and nothing at all.
TEST_F(IniReaderTest, MalformedFixedDateMakesNoKey) {
  for (const char* bad : {"fxdate:2026-12-11", "fxdate:2026-13-11T13:05:09.7", "fxdate:2026-12-11 13:05:09.7",
                          "fxdate:2026-12-11T13:05:09.1234", "fxdate:2026-12-11T25:05:09.0", "fxdate:"}) {
    EXPECT_EQ(Read(QByteArray("[s]\r\na=1\r\nk=") + bad + "\r\nz=2\r\n"),
              (QStringList{QStringLiteral("s|a=int:1"), QStringLiteral("s|z=int:2")}))
        << bad;
  }
}

// The separator comes from FormatSettings as each text is read. With ',' the value 1,5 is a float,
// 1.5 is plain text, and curr:2,5 gives 25000 ten-thousandths. Switching back to '.' on the same
// reader makes 1,5 text again.
TEST_F(IniReaderTest, LocaleDecimalSeparator) {
  FormatSettings.DecimalSeparator = QLatin1Char(',');
  EXPECT_EQ(
      Read("[s]\r\nx=1,5\r\ny=1.5\r\nz=curr:2,5\r\n"),
      (QStringList{QStringLiteral("s|x=float:1.5"), QStringLiteral("s|y=text:1.5"), QStringLiteral("s|z=curr:25000")}));
  FormatSettings.DecimalSeparator = QLatin1Char('.');
  EXPECT_EQ(Read("[s]\r\nx=1,5\r\n"), QStringList{QStringLiteral("s|x=text:1,5")});
}

// A binary line ending in a comma, with or without a backslash after it, takes in the following
// lines with their leading blanks dropped: 01,02 then 03,04 then 05 join into five bytes.
TEST_F(IniReaderTest, BinaryContinuesOnTheNextLines) {
  EXPECT_EQ(Read("[s]\r\nb=hex:01,02,\\\r\n  03,04,\r\n  05\r\nc=1\r\n"),
            (QStringList{QStringLiteral("s|b=bin:0102030405"), QStringLiteral("s|c=int:1")}));
  // A header is never swallowed by a value that claims to continue.
  EXPECT_EQ(Read("[s]\r\nb=hex:01,\r\n[t]\r\nc=1\r\n"),
            (QStringList{QStringLiteral("s|b=bin:01"), QStringLiteral("t|c=int:1")}));
  // Continuation at the end of the text.
  EXPECT_EQ(Read("[s]\r\nb=hex:01,\\"), QStringList{QStringLiteral("s|b=bin:01")});
  // Only binary values continue.
  EXPECT_EQ(Read("[s]\r\nt=a,\r\nc=1\r\n"), (QStringList{QStringLiteral("s|c=int:1"), QStringLiteral("s|t=text:a,")}));
}

// Headers, names and values are all decoded as Windows-1250, and the $0A escape inside text: gives
// a line feed after the decoded č.
TEST_F(IniReaderTest, SingleByteCodePage) {
  // Windows-1250: 0x9A is "š", 0xE8 "č", 0x8A "Š".
  EXPECT_EQ(Read("[Pode\x9A\x61vanja]\r\n\x8Airina=\"\xE8\x61j\"\r\nt=text:\"\xE8$0A\"\r\n"),
            (QStringList{QStringLiteral("Pode\u0161avanja|t=text:\u010d\n"),
                         QStringLiteral("Pode\u0161avanja|\u0160irina=text:\u010daj")}));
}

// The value holds each byte from 32 to 255 except the quote. A count of two keys shows that the
// names 0x81 and 0x83 stay apart. Writing the tree back gives the exact input, including the
// closing blank line.
TEST_F(IniReaderTest, EveryByteOfTheCodePageSurvivesAWrite) {
  // 0x81, 0x83, 0x88, 0x90 and 0x98 are undefined in Windows-1250; they must
  // neither merge two names nor change a value.
  QByteArray all;
  for (int b = 32; b < 256; ++b)
    if (b != '"') all.append(static_cast<char>(b));
  const QByteArray text = "[s\x81]\r\n\x81=\"" + all + "\"\r\n\x83=\"\x98\"\r\n\r\n";
  TrsStorage storage;
  ini.ParseStream(storage, text);
  EXPECT_EQ(storage.KeyCount(), 2);
  EXPECT_EQ(ini.FormatStream(storage), text);
}

// Both byte orders, each with its byte order mark first, give no keys and raise nothing. Each
// character is stored as its low byte beside a zero byte, which is enough for this ASCII text.
TEST_F(IniReaderTest, Utf16FileYieldsNoKeys) {
  const QString text = QStringLiteral("[s]\r\nx=1\r\n");
  QByteArray little("\xFF\xFE", 2), big("\xFE\xFF", 2);
  for (QChar c : text) {
    little.append(static_cast<char>(c.unicode() & 0xFF)).append('\0');
    big.append('\0').append(static_cast<char>(c.unicode() & 0xFF));
  }
  EXPECT_EQ(Read(little), QStringList());
  EXPECT_EQ(Read(big), QStringList());
}

// Each malformed typed value raises EConvertError with the message shown. The key a=1 before it
// stays in the storage, while c=2 after it is never read. For point:1 the missing second half is
// an empty string, hence the message about ''.
TEST_F(IniReaderTest, MalformedTypedValueStopsTheLoadKeepingEarlierKeys) {
  struct Row {
    const char* value;
    const char* message;
  };
  const Row rows[] = {
      {"curr:abc", "'abc' is not a valid floating point value"}, {"date:abc", "'abc' is not a valid date and time"},
      {"int64:12abc", "'12abc' is not a valid integer value"},   {"point:1", "'' is not a valid integer value"},
      {"point:x,2", "'x' is not a valid integer value"},
  };
  for (const Row& row : rows) {
    TrsStorage storage;
    try {
      ini.ParseStream(storage, QByteArray("[s]\r\na=1\r\nb=") + row.value + "\r\nc=2\r\n");
      // Reached only when ParseStream returns without raising.
      ADD_FAILURE() << "no error for " << row.value;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(row.message)) << row.value;
    }
    EXPECT_EQ(DumpKeys(storage), QStringList{QStringLiteral("s|a=int:1")}) << row.value;
  }
}

// OnKeyAdd fires in the order the lines are read, b before a, and only for a new name. B=3 matches
// b regardless of case, so there is no third call.
TEST_F(IniReaderTest, KeysOfTheFileAreAnnounced) {
  TrsStorage storage;
  QStringList added;
  TNotifyEvent event;
  event.Fn = [&](TObject*) { added << storage.Key().Key()->Name; };
  storage.SetOnKeyAdd(event);
  ini.ParseStream(storage, "[s]\r\nb=1\r\na=2\r\nB=3\r\n");
  EXPECT_EQ(added, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

// Reading adds to the keys already present. [S] finds section s, and old=3 overwrites Old, keeping
// that spelling but taking the int kind, while kept is left alone. The last header read, [t],
// becomes the root section although it holds no keys. Lookups ignore case, so NEW finds new.
TEST_F(IniReaderTest, AddsToATreeThatHoldsKeysAlready) {
  TrsStorage storage;
  storage.WriteString(QStringLiteral("\\s\\Old"), QStringLiteral("1"));
  storage.WriteString(QStringLiteral("\\s\\kept"), QStringLiteral("2"));
  ini.ParseStream(storage, "[S]\r\nold=3\r\nnew=4\r\n[t]\r\n");
  EXPECT_EQ(DumpKeys(storage), (QStringList{QStringLiteral("s|kept=text:2"), QStringLiteral("s|new=int:4"),
                                            QStringLiteral("s|Old=int:3")}));
  EXPECT_EQ(storage.RootSection(), QStringLiteral("t"));
  EXPECT_EQ(storage.ReadString(QStringLiteral("\\s\\NEW")), QStringLiteral("4"));
}

// A file whose lines come in reverse order is read without putting each line at its sorted place, which would move
// the entries after it up each time (time growing with the square of the file's size); the tree comes out sorted
// all the same.
TEST_F(IniReaderTest, LargeFileInAnyOrderReadsInOneSort) {
  // 2000 sections of 50 keys each, both counting down, give 100000 keys in reverse order.
  QByteArray text;
  for (int s = 2000; s > 0; --s) {
    text += "[section" + QByteArray::number(s) + "]\r\n";
    for (int k = 50; k > 0; --k) text += "key" + QByteArray::number(k) + "=" + QByteArray::number(k) + "\r\n";
  }
  TrsStorage storage;
  ini.ParseStream(storage, text);
  const QByteArray written = ini.FormatStream(storage);
  // No entry was moved to make room, so the keys were sorted once rather than placed one at a
  // time.
  EXPECT_EQ(storage.EntriesShifted(), 0);
  EXPECT_EQ(storage.KeyCount(), 100000);
  EXPECT_EQ(storage.SectionCount(), 2000);
  // Names sort as text, not as numbers: key10 follows key1 and precedes key2.
  EXPECT_TRUE(written.startsWith("[section1]\r\nkey1=1\r\nkey10=10\r\n"));
  EXPECT_EQ(storage.ReadString(QStringLiteral("\\section1234\\key7")), QStringLiteral("7"));
}

// Three sections of 30 keys give 90 key lines. Capacities of exactly 90 keys and 3 sections show
// that the arrays were sized once from the line count instead of growing.
TEST_F(IniReaderTest, ReservesRoomForTheLinesItCounts) {
  TrsStorage storage;
  QByteArray text;
  for (int s = 0; s < 3; ++s) {
    text += "[s" + QByteArray::number(s) + "]\r\n";
    for (int k = 0; k < 30; ++k) text += "k" + QByteArray::number(k) + "=1\r\n";
  }
  ini.ParseStream(storage, text);
  EXPECT_EQ(storage.KeyCount(), 90);
  EXPECT_EQ(storage.KeyCapacity(), 90) << "the key array grew step by step";
  EXPECT_EQ(storage.SectionCapacity(), 3);
}

}  // namespace
