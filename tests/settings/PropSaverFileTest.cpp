// The saver with the storage and its INI file: the exact file a dialog
// leaves behind, written once when the window goes, and every kind of value
// read back into a fresh window.
#include "PropSaverTestSupport.h"
#include "SettingsTestSupport.h"

#include "settings/rsIniData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace saver;
using namespace uitest;

namespace {

// Fixture that builds each window from a text definition whose storage keeps its tree in an INI
// file in a temporary folder, and counts the storage's writes through the StorageSaved handler
// bound to its OnAfterSave.
class PropSaverFileTest : public SaverTest {
protected:
  // Every file path comes from this folder; EXPECT_TRUE only records the failure, so the test
  // still runs and fails later at the file checks.
  PropSaverFileTest() { EXPECT_TRUE(dir.isValid()); }

  // A window named `name` whose settings live in `file`.ini in the temporary folder.
  QString Window(const QString& name, const QString& file, const QString& body, const QStringList& lines,
                 const QString& formProperties = QString()) {
    // Each Properties line is wrapped in single quotes and the results are joined with spaces; for
    // example {"a", "b"} becomes 'a' 'b'.
    QStringList quoted;
    for (const QString& line : lines) quoted << QLatin1Char('\'') + line + QLatin1Char('\'');
    // %1 is the window name and also builds the section name "<name>.rsPropSaver1". %2 holds extra
    // form properties, %3 the child objects, %4 the absolute file path and %5 the quoted lines.
    // The multi-argument arg() fills all of them in one pass, so a "%2" inside the body is not
    // replaced again.
    return QStringLiteral(R"(object %1: TForm
  Left = 40
  Top = 50
  Width = 400
  Height = 300
  Position = poDesktopCenter
%2
%3
  object rsStorage1: TrsStorage
    Active = True
    StorageData = rsIniData1
    OnAfterSave = StorageSaved
  end
  object rsIniData1: TrsIniData
    FileName = '%4'
    FileDir = fdCustom
    Options = []
  end
  object rsPropSaver1: TrsPropSaver
    Storage = rsStorage1
    RootSection = '%1.rsPropSaver1'
    Properties = (%5)
    WhenLoad = wlOnCreate
    WhenSave = wsOnClose
  end
end)")
        .arg(name, formProperties, body, dir.filePath(file), quoted.join(QLatin1Char(' ')));
  }

  // BuildForm binds the window's StorageSaved name to a counter, so `writes` rises by one each
  // time the storage finishes writing its file.
  std::unique_ptr<TForm> Open(const QString& definition) {
    return BuildForm(definition,
                     [this](THandlerTable& t) { handlers.Notify(t, "StorageSaved", [this](TObject*) { ++writes; }); });
  }

  // Raw bytes are returned, so line endings and quoting are compared exactly as written.
  QByteArray FileText(const QString& file) { return settingstest::ReadFile(dir.filePath(file)); }

  QTemporaryDir dir;
  int writes = 0;
};

// Closing only fills the storage's tree in memory. The file appears only when the window is
// destroyed, and it is written once.
TEST_F(PropSaverFileTest, ANewEntryDialogLeavesItsLookInTheFileOnceWhenItGoes) {
  const QStringList lines = {"Memo1.Color",       "Memo1.Font.Charset", "Memo1.Font.Color",
                             "Memo1.Font.Height", "Memo1.Font.Name",    "Memo1.Font.Orientation",
                             "Memo1.Font.Pitch",  "Memo1.Font.Size",    "Memo1.Font.Style"};
  auto form = Open(Window(QStringLiteral("NoviUnos"), QStringLiteral("NU"), kMemo, lines));
  // The font size is taken from the live memo and spliced into the expected text instead of being
  // written in as a fixed number.
  const int size = Find<TMemo>(form.get(), "Memo1")->Font()->Size();
  // Two accepted close queries must still leave no file and no write.
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("NU.ini")))) << "closing fills the tree in memory only";
  EXPECT_EQ(writes, 0);
  // Destroying the form is what makes the storage write its file.
  form.reset();
  EXPECT_EQ(writes, 1) << "the file is written once, when the window is destroyed";
  // FormPlacement is not one of the lines, but it is still written first. Its last four numbers
  // come from the definition: Left 40, Top 50, 40+400=440 and 50+300=350. The other keys follow
  // the order of the lines. Strings, enum names and sets are quoted, numbers are bare, every line
  // ends in CRLF and the section ends with an empty line.
  const QByteArray expected =
      "[NoviUnos.rsPropSaver1]\r\n"
      "FormPlacement=\"0,1,-1,-1,-1,-1,40,50,440,350\"\r\n"
      "Memo1.Color=-2147483624\r\n"
      "Memo1.Font.Charset=1\r\n"
      "Memo1.Font.Color=-2147483640\r\n"
      "Memo1.Font.Height=-13\r\n"
      "Memo1.Font.Name=\"Tahoma\"\r\n"
      "Memo1.Font.Orientation=0\r\n"
      "Memo1.Font.Pitch=\"fpDefault\"\r\n"
      "Memo1.Font.Size=" +
      QByteArray::number(size) +
      "\r\n"
      "Memo1.Font.Style=\"[fsBold]\"\r\n"
      "\r\n";
  // Comparing as std::string makes gtest print both texts when they differ.
  EXPECT_EQ(FileText(QStringLiteral("NU.ini")).toStdString(), expected.toStdString());
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(PropSaverFileTest, AFileValueThatDoesNotReadIsShownAndTheWindowOpensWithItsDefinition) {
  // Panel7.Width holds the quoted text "abc" where an integer is expected. The other keys in the
  // file are well-formed.
  settingstest::WriteFile(
      dir.filePath(QStringLiteral("opt.ini")),
      "[Form1.rsPropSaver1]\r\nEdit2.Text=\"2\"\r\nFormPlacement=\"0,1,-1,-1,-1,-1,30,40,530,390\"\r\n"
      "Panel3.Width=233\r\nPanel7.Width=\"abc\"\r\n");
  // kMainBody and kMainLines come from the support header. The form itself asks for a maximized
  // window.
  auto form = Open(Window(QStringLiteral("Form1"), QStringLiteral("opt"), kMainBody, kMainLines,
                          QStringLiteral("  WindowState = wsMaximized")));
  // The error names the file and the key that hold the value.
  EXPECT_EQ(
      host.Errors(),
      std::vector<QString>{QStringLiteral("'abc' is not a valid integer value (%1, [Form1.rsPropSaver1] Panel7.Width)")
                               .arg(dir.filePath(QStringLiteral("opt.ini")))});
  // The file holds 233 for Panel3 and "2" for Edit2, but the window keeps its definition's 160 and
  // "1". After the error these stored values are not applied.
  EXPECT_EQ(Find<TPanel>(form.get(), "Panel3")->Width(), 160);
  EXPECT_EQ(Find<TEdit>(form.get(), "Edit2")->Text(), QStringLiteral("1"));
  // The stored FormPlacement does not override the definition's state or position either.
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->Position(), poDesktopCenter);
}

// Every kind the saver keeps, written to the file by one window and read by
// the next.
TEST_F(PropSaverFileTest, EveryKindReadsBackIntoAFreshWindow) {
  const QString body = QStringLiteral(R"(  object Memo1: TMemo
  end
  object Part1: TKindsPart
  end
  object Part2: TKindsPart
  end)");
  // "Part2" names no property, so the whole component is kept. WindowState is a property of the
  // form itself.
  const QStringList lines = {"Part1.Flag",   "Part1.Align", "Part1.Styles", "Part1.Number",    "Part1.Color",
                             "Part1.Letter", "Part1.Wide",  "Part1.Big",    "Part1.Ratio",     "Part1.Caption",
                             "Part1.Bytes",  "Part1.Extra", "Part1.Buddy",  "Part1.Items",     "Part1.Font",
                             "Part2",        "Memo1.Lines", "WindowState",  "Memo1.Font.Style"};
  const QString definition = Window(QStringLiteral("Kinds"), QStringLiteral("kinds"), body, lines);
  // A CR LF pair, non-ASCII letters, a dollar sign and double quotes check how a string value is
  // escaped in the file.
  const QString caption = QStringLiteral("first line\r\nsecond: \u010d\u0107\u0161\u017e 50$ \"quoted\"");
  {
    auto form = Open(definition);
    auto* p = Find<TKindsPart>(form.get(), "Part1");
    p->SetFlag(true);
    p->SetAlign(alClient);
    p->SetStyles(TFontStyles(fsItalic | fsStrikeOut));
    p->SetNumber(-42);
    p->SetColor(-2147483624);
    p->SetLetter('Z');
    // A character outside Latin-1 checks that a wide char is kept as a whole character, not
    // truncated.
    p->SetWide(QChar(0x0161));
    // 5000000000 is above 2147483647, so the value only survives if it is kept as 64 bits.
    p->SetBig(5000000000LL);
    // 0.1 has no exact binary form; EXPECT_DOUBLE_EQ on reading tolerates the last few bits of
    // rounding.
    p->SetRatio(0.1);
    p->SetCaption(caption);
    p->SetBytes(QByteArrayLiteral("raw bytes"));
    p->SetExtra(QStringLiteral("variant text"));
    // The reference is kept by component name, so on reading it must resolve to the Memo1 of the
    // new window.
    p->SetBuddy(Find<TMemo>(form.get(), "Memo1"));
    // An item holding a comma and an empty last item check that the list's separators and its
    // length survive.
    p->Items()->SetList({QStringLiteral("one"), QStringLiteral("two, three"), QString()});
    p->Font()->SetName(QStringLiteral("Courier New"));
    p->Font()->SetHeight(-20);
    p->Font()->SetStyle(TFontStyles(fsUnderline));
    auto* whole = Find<TKindsPart>(form.get(), "Part2");
    whole->SetNumber(77);
    whole->SetCaption(QStringLiteral("whole\ncomponent %"));
    // A component reference inside a whole-component entry, pointing at a sibling part.
    whole->SetBuddy(p);
    whole->Items()->SetList({QStringLiteral("a"), QStringLiteral("b")});
    whole->Font()->SetStyle(TFontStyles(fsBold));
    Find<TMemo>(form.get(), "Memo1")->Lines()->SetList({QStringLiteral("memo 1"), QStringLiteral("memo 2")});
    // The empty style set must be written out too, as [], rather than dropped.
    Find<TMemo>(form.get(), "Memo1")->Font()->SetStyle(TFontStyles());
    form->SetWindowState(wsMaximized);
    // Leaving this scope destroys the window and writes the file that the next Open reads.
    ASSERT_TRUE(form->CloseQuery());
  }
  // The failure message is built only when the assertion fails, that is when the list has at least
  // one entry for front().
  ASSERT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
  auto form = Open(definition);
  ASSERT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
  auto* p = Find<TKindsPart>(form.get(), "Part1");
  EXPECT_TRUE(p->Flag());
  EXPECT_EQ(p->Align(), alClient);
  EXPECT_EQ(p->Styles(), TFontStyles(fsItalic | fsStrikeOut));
  EXPECT_EQ(p->Number(), -42);
  EXPECT_EQ(p->Color(), -2147483624);
  EXPECT_EQ(p->Letter(), 'Z');
  EXPECT_EQ(p->Wide(), QChar(0x0161));
  EXPECT_EQ(p->Big(), 5000000000LL);
  EXPECT_DOUBLE_EQ(p->Ratio(), 0.1);
  EXPECT_EQ(p->Caption(), caption);
  EXPECT_EQ(p->Bytes(), QByteArrayLiteral("raw bytes"));
  EXPECT_EQ(p->Extra(), QVariant(QStringLiteral("variant text")));
  // The comparison is with the fresh window's Memo1; the first window and its memo are already
  // gone.
  EXPECT_EQ(p->Buddy(), form->FindComponent(QStringLiteral("Memo1")));
  EXPECT_EQ(p->Items()->ToList(), (QStringList{QStringLiteral("one"), QStringLiteral("two, three"), QString()}));
  EXPECT_EQ(p->Font()->Name(), QStringLiteral("Courier New"));
  EXPECT_EQ(p->Font()->Height(), -20);
  EXPECT_EQ(p->Font()->Style(), TFontStyles(fsUnderline));
  auto* whole = Find<TKindsPart>(form.get(), "Part2");
  EXPECT_EQ(whole->Number(), 77);
  EXPECT_EQ(whole->Caption(), QStringLiteral("whole\ncomponent %"));
  EXPECT_EQ(whole->Buddy(), p);
  EXPECT_EQ(whole->Items()->ToList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(whole->Font()->Style(), TFontStyles(fsBold));
  EXPECT_EQ(Find<TMemo>(form.get(), "Memo1")->Lines()->ToList(),
            (QStringList{QStringLiteral("memo 1"), QStringLiteral("memo 2")}));
  EXPECT_EQ(Find<TMemo>(form.get(), "Memo1")->Font()->Style(), TFontStyles()) << "the empty set is stored as []";
  EXPECT_EQ(form->WindowState(), wsMaximized);
}

TEST_F(PropSaverFileTest, VariantsKeepTheirKind) {
  // The rows cover int, negative int, double, bool, string and a 64-bit value, 2^40 =
  // 1099511627776.
  const QVariant rows[] = {QVariant(7),
                           QVariant(-3),
                           QVariant(2.5),
                           QVariant(true),
                           QVariant(QStringLiteral("seven")),
                           QVariant(qint64(1) << 40)};
  const QString body = QStringLiteral("  object Part1: TKindsPart\n  end");
  // `round` gives each row its own file (v0, v1, …), so no row reads a value left by the previous
  // one.
  int round = 0;
  for (const QVariant& value : rows) {
    SCOPED_TRACE(value.toString().toStdString() + " of type " + (value.isValid() ? value.typeName() : "none"));
    const QString definition =
        Window(QStringLiteral("V"), QStringLiteral("v%1").arg(round++), body, {QStringLiteral("Part1.Extra")});
    {
      auto form = Open(definition);
      Find<TKindsPart>(form.get(), "Part1")->SetExtra(value);
      // The close query fills the tree, and the end of the scope writes the file.
      form->CloseQuery();
    }
    auto form = Open(definition);
    const QVariant back = Find<TKindsPart>(form.get(), "Part1")->Extra();
    // Only the text and whether the value is a bool or a string are compared. The int, 64-bit and
    // double rows need only give the same text back.
    EXPECT_EQ(back.isValid(), value.isValid());
    if (value.isValid()) {
      EXPECT_EQ(back.toString(), value.toString());
      EXPECT_EQ(back.typeId() == QMetaType::Bool, value.typeId() == QMetaType::Bool);
      EXPECT_EQ(back.typeId() == QMetaType::QString, value.typeId() == QMetaType::QString);
    }
  }
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(PropSaverFileTest, AReferenceToAnotherWindowsComponentCarriesTheWindowsName) {
  // The other window belongs to Application, so it outlives both test windows until it is deleted
  // explicitly.
  auto* other = new TForm(Application);
  other->SetName(QStringLiteral("OtherWin"));
  auto* target = new TKindsPart(other);
  target->SetName(QStringLiteral("Target"));
  const QString definition =
      Window(QStringLiteral("Refs"), QStringLiteral("refs"), QStringLiteral("  object Part1: TKindsPart\n  end"),
             {QStringLiteral("Part1.Buddy")});
  {
    auto form = Open(definition);
    Find<TKindsPart>(form.get(), "Part1")->SetBuddy(target);
    form->CloseQuery();
  }
  // A reference outside the saver's own window is written as "<window name>.<component name>".
  EXPECT_TRUE(FileText(QStringLiteral("refs.ini")).contains("Part1.Buddy=\"OtherWin.Target\"\r\n"))
      << FileText(QStringLiteral("refs.ini")).toStdString();
  {
    auto form = Open(definition);
    EXPECT_EQ(Find<TKindsPart>(form.get(), "Part1")->Buddy(), target);
  }
  // After this deletion the stored name "OtherWin.Target" no longer resolves.
  delete other;
  auto form = Open(definition);
  // An unresolved window name leaves Buddy null and shows no error.
  EXPECT_EQ(Find<TKindsPart>(form.get(), "Part1")->Buddy(), nullptr) << "a window that is gone sets nothing";
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(PropSaverFileTest, UnresolvedAndDisabledLinesLoseTheirKeysWhileLoadOnlyLinesKeepThem) {
  // There is one key per line kind below, plus a caption the file already holds.
  settingstest::WriteFile(dir.filePath(QStringLiteral("keys.ini")),
                          "[Keys.rsPropSaver1]\r\nGone.Width=1\r\nOff=2\r\nReadOnly=3\r\nVoid=4\r\n"
                          "Part1.Caption=\"x\"\r\n");
  // Gone.Width names no component. The flag groups follow the line parser: first letter E/D for
  // enabled or disabled, second P/V for property or void kind, third D/R for load-and-save or
  // load-only.
  auto form = Open(Window(QStringLiteral("Keys"), QStringLiteral("keys"),
                          QStringLiteral("  object Part1: TKindsPart\n    Number = 5\n  end"),
                          {QStringLiteral("Gone.Width"), QStringLiteral("Part1.Number,\"0\",\"Off\",DPD"),
                           QStringLiteral("Part1.Number,\"0\",\"ReadOnly\",EPR"),
                           QStringLiteral("Part1.Number,\"0\",\"Void\",EVD"), QStringLiteral("Part1.Caption")}));
  // Number is 3, from ReadOnly. It is not 5 from the definition, and the disabled (2) and void (4)
  // keys are not applied.
  EXPECT_EQ(Find<TKindsPart>(form.get(), "Part1")->Number(), 3) << "the load-only line loads";
  form->CloseQuery();
  form.reset();
  const QByteArray text = FileText(QStringLiteral("keys.ini"));
  // On writing, the keys of unresolved, disabled and void lines disappear from the file. The
  // load-only key keeps its file value 3.
  EXPECT_FALSE(text.contains("Gone.Width")) << text.toStdString();
  EXPECT_FALSE(text.contains("Off="));
  EXPECT_FALSE(text.contains("Void="));
  EXPECT_TRUE(text.contains("ReadOnly=3\r\n"));
  EXPECT_TRUE(text.contains("Part1.Caption=\"x\"\r\n"));
}

TEST_F(PropSaverFileTest, WithoutStoreDefValuesAValueEqualToItsDefaultIsNotKept) {
  // The replace adds an empty Options to the saver only; the INI data has its own Options line.
  const QString definition =
      Window(
          QStringLiteral("Defs"), QStringLiteral("defs"),
          QStringLiteral("  object Part1: TKindsPart\n    Caption = 'ABC'\n  end\n  object Part2: TKindsPart\n  end"),
          {QStringLiteral("Part1.Caption,\"abc\",EPD"), QStringLiteral("Part1.Number,\"0\",EPD"),
           QStringLiteral("Part2.Caption")})
          .replace(QStringLiteral("    WhenSave = wsOnClose"),
                   QStringLiteral("    WhenSave = wsOnClose\n    Options = []"));
  {
    auto form = Open(definition);
    Find<TKindsPart>(form.get(), "Part1")->SetNumber(9);
    form->CloseQuery();
  }
  const QByteArray text = FileText(QStringLiteral("defs.ini"));
  // The caption 'ABC' matches its default "abc" ignoring case, so it is dropped. Number 9 differs
  // from "0" and is kept. Part2's empty caption has no default to match, so it is written with an
  // empty value. No FormPlacement key is written here.
  EXPECT_EQ(text.toStdString(), "[Defs.rsPropSaver1]\r\nPart1.Number=9\r\nPart2.Caption=\r\n\r\n")
      << "the caption equals its default (case ignored); an empty caption without default is kept";
}

}  // namespace
