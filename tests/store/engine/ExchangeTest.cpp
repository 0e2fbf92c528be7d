// Export, import and backup of a notebook, in-process: what each document
// holds, how it keeps the user's text from breaking its structure, which
// exports are refused and why, and what a copy holds.
#include "store/engine/Exchange.h"
#include "store/engine/JetSql.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// An unreadable or missing file gives an empty array, so a comparison fails instead of throwing.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and system entries are listed too, sorted by name. A journal, log or half-built file left
// behind would therefore break the folder comparisons below.
QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A notebook holding what is hard to write out: Serbian letters, quotes, markup and entities, bodies of several
// lines and one whose first line starts with '#', backticks, a null title and body, a time of day, favourites, two
// entries of one title, and an empty category between two full ones. Entries are added out of title order.
class ExchangeTest : public ::testing::Test {
protected:
  // Builds db.mdb through CreateNotebook, whose callback fills it. The three categories go in
  // first and the entries point at categories 1 and 3, so the second category, 'Prazna', stays
  // empty. The later tests rely on that.
  void SetUp() override {
    // Every path comes from folder, so the test stops here if the temporary directory could not be
    // made.
    ASSERT_TRUE(folder.isValid());
    CreateNotebook(File(), kNotebookPassword, [](TSqlDatabase& db) {
      db.Exec(QStringLiteral(
          "INSERT INTO kategorije (Category) VALUES ('Šifre i lozinke'), ('Prazna'), ('<b>Kod</b> & \"navodnici\"')"));
      // Each string is one SQL VALUES tuple. Single quotes inside a literal are doubled. char(10)
      // and char(13) build line feeds and a CR LF, so the body of 'Zadnja' mixes both line
      // endings. Five entries go to category 1 and two to category 3.
      const char* const notes[] = {
          "(3, 'Đak', 'Čćžšđ ČĆŽŠĐ', '2024-03-01', 0)",
          "(1, 'Zadnja', 'prvi red' || char(10) || 'drugi red' || char(13) || char(10) || 'treći red', "
          "'2024-05-01 10:20:30', 1)",
          "(1, 'Alarm <script>alert(''x'')</script> & \"y\"', '# nije naslov' || char(10) || '## ni ovo' || char(10) "
          "|| '```' || char(10) || '<script>alert(1)</script> &amp;', '2024-01-02', 1)",
          "(1, NULL, NULL, NULL, 0)",
          "(1, 'Dupli', 'drugi po ključu', '2024-02-02', 0)",
          "(3, '*_[link](x)_* #', '', '2023-12-31', 1)",
          "(1, 'Dupli', 'treći po ključu', '2024-02-03', 0)",
      };
      // Seven inserts in all, which is why the counts below expect 7 entries.
      for (const char* values : notes)
        db.Exec(QStringLiteral("INSERT INTO notes (Cat_id, Title, Body, Entered, Favorite) VALUES %1")
                    .arg(QString::fromUtf8(values)));
    });
  }

  QString File() const { return folder.filePath(QStringLiteral("db.mdb")); }
  QString Path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
  // Reads the fixture's notebook and writes it in the given format, decoded from UTF-8 so the
  // tests can search it as text.
  QString Export(TExportFormat format) const { return QString::fromUtf8(WriteExport(ReadNotebook(File()), format)); }

  // The QTemporaryDir is deleted with its contents when the fixture goes, taking db.mdb and every
  // copy made beside it.
  QTemporaryDir folder;
};

TEST_F(ExchangeTest, ReadsCategoriesByKeyAndEntriesByTitleThenKey) {
  const TExchangeNotebook notebook = ReadNotebook(File());
  // The categories come back in key order: index 0 is the first inserted and index 1 is the empty
  // 'Prazna'.
  ASSERT_EQ(notebook.size(), 3u);
  EXPECT_EQ(notebook[0].name, QStringLiteral("Šifre i lozinke"));
  EXPECT_TRUE(notebook[1].entries.empty()) << "an empty category is kept, in its place";
  QStringList titles, bodies;
  for (const TExchangeEntry& e : notebook[0].entries) {
    // value_or puts a marker in place of a null, so the null title can be compared in a list. It
    // sorts ahead of every real title.
    titles << e.title.value_or(QStringLiteral("<null>"));
    bodies << e.body.value_or(QStringLiteral("<null>"));
  }
  EXPECT_EQ(titles, (QStringList{QStringLiteral("<null>"), QStringLiteral("Alarm <script>alert('x')</script> & \"y\""),
                                 QStringLiteral("Dupli"), QStringLiteral("Dupli"), QStringLiteral("Zadnja")}));
  // Both 'Dupli' entries share a title. The one inserted earlier, with 'drugi po ključu', must
  // come first, so ties fall back to the key.
  EXPECT_EQ(bodies[2], QStringLiteral("drugi po ključu")) << "equal titles go by key";
  EXPECT_EQ(bodies[3], QStringLiteral("treći po ključu"));
}

TEST_F(ExchangeTest, JsonHasTheExchangeShape) {
  const QString text = Export(TExportFormat::Json);
  // Checks the exact text, not just the parsed value: a two-space indent, with "format" and then
  // "version" leading.
  EXPECT_TRUE(text.startsWith(QStringLiteral("{\n  \"format\": \"notarium-export\",\n  \"version\": 1,")))
      << "the marker leads: " << text.left(80).toStdString();
  QJsonParseError error;
  const QJsonObject root = QJsonDocument::fromJson(text.toUtf8(), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  // QJsonObject::keys returns the keys sorted, so this checks that exactly these three keys are
  // present and no others.
  EXPECT_EQ(root.keys(),
            (QStringList{QStringLiteral("categories"), QStringLiteral("format"), QStringLiteral("version")}));
  const QJsonArray categories = root[QStringLiteral("categories")].toArray();
  ASSERT_EQ(categories.size(), 3);
  EXPECT_EQ(categories[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Prazna"));
  // An empty category still carries an "entries" array rather than leaving the key out or writing
  // null.
  EXPECT_TRUE(categories[1].toObject()[QStringLiteral("entries")].isArray());
  EXPECT_TRUE(categories[1].toObject()[QStringLiteral("entries")].toArray().isEmpty());
  const QJsonArray entries = categories[0].toObject()[QStringLiteral("entries")].toArray();
  ASSERT_EQ(entries.size(), 5);
  const QJsonObject blank = entries[0].toObject(), alarm = entries[1].toObject(), last = entries[4].toObject();
  // All four fields are written even when the stored values are null.
  EXPECT_EQ(blank.keys(), (QStringList{QStringLiteral("body"), QStringLiteral("entered"), QStringLiteral("favorite"),
                                       QStringLiteral("title")}));
  EXPECT_TRUE(blank[QStringLiteral("title")].isNull());
  EXPECT_TRUE(blank[QStringLiteral("body")].isNull());
  // A null date stays a JSON null, not an empty string.
  EXPECT_TRUE(blank[QStringLiteral("entered")].isNull());
  EXPECT_EQ(blank[QStringLiteral("favorite")], QJsonValue(false));
  EXPECT_EQ(alarm[QStringLiteral("title")].toString(), QStringLiteral("Alarm <script>alert('x')</script> & \"y\""));
  EXPECT_EQ(alarm[QStringLiteral("entered")].toString(), QStringLiteral("2024-01-02")) << "no time when there is none";
  EXPECT_EQ(alarm[QStringLiteral("favorite")], QJsonValue(true));
  // The CR LF inside the body is written as stored, with no line endings made uniform.
  EXPECT_EQ(last[QStringLiteral("body")].toString(), QStringLiteral("prvi red\ndrugi red\r\ntreći red"))
      << "the body exactly as stored";
  EXPECT_EQ(last[QStringLiteral("entered")].toString(), QStringLiteral("2024-05-01T10:20:30"));
}

// An export lists a category's entries as the window's list does: by title in the Serbian order, not by code point
// ("Zeta" before "cvijet", Ć before Č), equal titles by date; and such an export comes back byte for byte.
TEST_F(ExchangeTest, EntriesComeInTheOrderTheListsShow) {
  // A second notebook in the same folder, with one category, so the sort can be checked on its own
  // titles.
  CreateNotebook(Path("serbian.mdb"), kNotebookPassword, [](TSqlDatabase& db) {
    db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Slova')"));
    // Each row's date is also stored as its body. Title plus body then shows both which entry it
    // is and in what order equal titles came.
    const char* const titles[][2] = {
        {"Zeta", "2024-01-01"}, {"žaba", "2024-01-01"}, {"Čaj", "2024-01-01"},   {"cvijet", "2024-01-01"},
        {"Ćup", "2024-01-01"},  {"đak", "2024-01-01"},  {"Dunja", "2024-01-01"}, {"šuma", "2024-01-01"},
        {"Sat", "2024-01-01"},  {"Zub", "2024-01-01"},  {"Isti", "2024-05-01"},  {"Isti", "2024-01-01"},
    };
    // One prepared statement serves every row. Reset after each Step lets it be bound and run
    // again.
    TSqlStatement add =
        db.Prepare(QStringLiteral("INSERT INTO notes (Cat_id, Title, Body, Entered, Favorite) VALUES (1, ?, ?, ?, 0)"));
    for (const auto& [title, entered] : titles) {
      add.Bind(1, QVariant(QString::fromUtf8(title)));
      add.Bind(2, QVariant(QString::fromUtf8(entered)));
      add.Bind(3, QVariant(QString::fromUtf8(entered)));
      add.Step();
      add.Reset();
    }
  });
  const TExchangeNotebook notebook = ReadNotebook(Path("serbian.mdb"));
  ASSERT_EQ(notebook.size(), 1u);
  QStringList exported;
  // Titles are dereferenced without a check because every title here was given one.
  for (const TExchangeEntry& e : notebook[0].entries) exported << *e.title + u' ' + *e.body;
  // Case is ignored and each accented letter follows its base letter: cvijet, Čaj, Ćup, Dunja,
  // đak. The two 'Isti' entries go by date, 2024-01-01 before 2024-05-01, although the earlier
  // date was inserted later.
  EXPECT_EQ(exported.join(u','),
            QString::fromUtf8("cvijet 2024-01-01,Čaj 2024-01-01,Ćup 2024-01-01,Dunja 2024-01-01,đak 2024-01-01,"
                              "Isti 2024-01-01,Isti 2024-05-01,Sat 2024-01-01,šuma 2024-01-01,Zeta 2024-01-01,"
                              "Zub 2024-01-01,žaba 2024-01-01"));
  {
    // The list's own statement gives the same order.
    TSqlDatabase db(Path("serbian.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    // TranslateJetSql turns the list's query text into the engine's SQL. The order it gives must
    // match ReadNotebook's.
    TSqlStatement list =
        db.Prepare(TranslateJetSql(QStringLiteral("select Title, Body from notes where Cat_id=1 order by Title")));
    QStringList listed;
    while (list.Step()) listed << list.Column(0).toString() + u' ' + list.Column(1).toString();
    EXPECT_EQ(listed, exported);
  }
  // Export, import into a new file, then export again. Equal bytes show that the import kept the
  // order, the dates and every text.
  const QByteArray first = WriteExport(notebook, TExportFormat::Json);
  ImportNotebook(ParseJsonExport(first), Path("serbian-copy.mdb"));
  EXPECT_EQ(WriteExport(ReadNotebook(Path("serbian-copy.mdb")), TExportFormat::Json), first);
  const QString markdown = QString::fromUtf8(WriteExport(notebook, TExportFormat::Markdown));
  // The Markdown document follows the same order: 'cvijet' appears before 'Zeta'.
  EXPECT_LT(markdown.indexOf(QStringLiteral("cvijet")), markdown.indexOf(QStringLiteral("Zeta")))
      << "the documents too";
}

// The round trip for the fixture notebook. CheckNotebook counts the 7 entries in the copy.
TEST_F(ExchangeTest, JsonGoesInAndComesOutByteForByte) {
  const QByteArray first = WriteExport(ReadNotebook(File()), TExportFormat::Json);
  ImportNotebook(ParseJsonExport(first), Path("copy.mdb"));
  EXPECT_EQ(CheckNotebook(Path("copy.mdb")).entries, 7);
  EXPECT_EQ(WriteExport(ReadNotebook(Path("copy.mdb")), TExportFormat::Json), first);
}

// Every '<' of the page opens one of the page's own tags: no text of the user's reaches the page as markup.
TEST_F(ExchangeTest, HtmlEscapesEveryTextAndLinksEachCategory) {
  const QString html = Export(TExportFormat::Html);
  EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
  EXPECT_TRUE(html.trimmed().endsWith(QStringLiteral("</html>")));
  // An allowlist of the page's own tags, anchored at a '<'. Attributes are allowed only in the
  // exact forms written here, with the category number as digits.
  const QRegularExpression ours(QStringLiteral(
      "^</?(html|head|meta charset=\"utf-8\"|title|style|body|h1|h2|h3|nav|ul|li|a href=\"#category-\\d+\"|a|"
      "section id=\"category-\\d+\"|section|article|p class=\"(meta|none)\"|p|pre|em)>"));
  // Steps through every '<' in the page, one after another.
  for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
    // The doctype is the only markup outside the allowlist, so it is passed over.
    if (html.mid(at).startsWith(QStringLiteral("<!DOCTYPE html>"))) continue;
    // Forty characters from the '<' are enough to hold the longest allowed tag with its closing
    // '>'.
    EXPECT_TRUE(ours.match(html.mid(at, 40)).hasMatch()) << "markup not ours: " << html.mid(at, 40).toStdString();
  }
  EXPECT_TRUE(
      html.contains(QStringLiteral("Alarm &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;y&quot;</h3>")));
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Kod&lt;/b&gt; &amp; &quot;navodnici&quot;")));
  // The '&amp;' written in a body becomes '&amp;amp;', so a browser shows it as typed.
  EXPECT_TRUE(html.contains(QStringLiteral("&amp;amp;"))) << "an entity in a body is text, not an entity";
  EXPECT_TRUE(html.contains(QStringLiteral("Čćžšđ ČĆŽŠĐ")));
  // Categories 1 to 3 each get exactly one link in the list and one section, the empty one
  // included.
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(html.count(QStringLiteral("<a href=\"#category-%1\">").arg(i)), 1);
    EXPECT_EQ(html.count(QStringLiteral("<section id=\"category-%1\">").arg(i)), 1);
  }
  EXPECT_TRUE(html.contains(QStringLiteral("<section id=\"category-2\">\n<h2>Prazna</h2>\n")));
  // The CR LF between 'drugi red' and 'treći red' comes out as a single line break. An HTML parser
  // drops a newline that directly follows <pre>, so the leading one adds no blank line.
  EXPECT_TRUE(html.contains(QStringLiteral("<pre>\nprvi red\ndrugi red\ntreći red</pre>"))) << "line breaks kept";
}

TEST_F(ExchangeTest, MarkdownKeepsBodiesOutOfTheStructure) {
  const QString md = Export(TExportFormat::Markdown);
  // The lines outside the fenced blocks: the document's own headings and lines, and the user's escaped text.
  QStringList headings;
  // Holds the line that opened the current fenced block, or is empty outside any block.
  QString fence;
  int blocks = 0;
  for (const QString& line : md.split(QLatin1Char('\n'))) {
    // The opening line is kept whole, so only a line exactly equal to it counts as closing the
    // block.
    if (fence.isEmpty() && line.startsWith(QStringLiteral("```"))) {
      fence = line;
      ++blocks;
      continue;
    }
    if (!fence.isEmpty()) {
      // Inside a block, a body line that begins with the fence text is reported.
      if (line == fence)
        fence.clear();
      else
        EXPECT_FALSE(line.startsWith(fence)) << "a body line would close its block: " << line.toStdString();
      continue;
    }
    // Outside blocks, a line starting with '#' is a heading. Collecting them shows that no body or
    // title line became one.
    if (line.startsWith(QLatin1Char('#'))) headings << line;
    // Each <, &, * or [ outside a block must follow a backslash. The at > 0 guard makes such a
    // character at the start of a line fail.
    for (const QChar c : {QLatin1Char('<'), QLatin1Char('&'), QLatin1Char('*'), QLatin1Char('[')})
      for (qsizetype at = line.indexOf(c); at >= 0; at = line.indexOf(c, at + 1))
        EXPECT_TRUE(at > 0 && line[at - 1] == QLatin1Char('\\')) << "unescaped " << line.toStdString();
  }
  EXPECT_TRUE(fence.isEmpty()) << "every block is closed";
  // Seven entries, one with a null body, give 6 blocks. The entry whose body is the empty string
  // still gets one.
  EXPECT_EQ(blocks, 6) << "one block per body that is not null";
  // The document heading comes first, then each category in key order with its entries by title. A
  // null title shows as '_No title_'. Quotes and parentheses are left as they are, while *, _, [,
  // ], <, >, & and # are escaped.
  EXPECT_EQ(headings,
            (QStringList{QStringLiteral("# Notarium notebook"), QStringLiteral("## Šifre i lozinke"),
                         QStringLiteral("### _No title_"),
                         QStringLiteral("### Alarm \\<script\\>alert('x')\\</script\\> \\& \"y\""),
                         QStringLiteral("### Dupli"), QStringLiteral("### Dupli"), QStringLiteral("### Zadnja"),
                         QStringLiteral("## Prazna"), QStringLiteral("## \\<b\\>Kod\\</b\\> \\& \"navodnici\""),
                         QStringLiteral("### \\*\\_\\[link\\](x)\\_\\* \\#"), QStringLiteral("### Đak")}));
  // The body holds a line of three backticks, so its fence is four backticks long.
  EXPECT_TRUE(
      md.contains(QStringLiteral("````\n# nije naslov\n## ni ovo\n```\n<script>alert(1)</script> &amp;\n````\n")))
      << "the body as it is, in a fence longer than its own backticks";
  // An empty category keeps its heading and says so in a line of its own.
  EXPECT_TRUE(md.contains(QStringLiteral("## Prazna\n\n_No entries._\n")));
  // The entry's line shows its date and time and marks it as a favourite.
  EXPECT_TRUE(md.contains(QStringLiteral("Entered 2024-05-01T10:20:30 · favourite")));
}

TEST(ExchangeImport, BadExportsAreRefusedNamingTheEntry) {
  // Builds a valid export with two categories. The bad entry is the second one in 'Posao', so
  // every message must name 'Category 2 "Posao", entry 2'.
  const auto entry = [](const QString& fields) {
    return QStringLiteral(
               R"({"format":"notarium-export","version":1,"categories":[{"name":"Prva","entries":[]},)"
               R"({"name":"Posao","entries":[{"title":"ok","body":null,"entered":null,"favorite":false},%1]}]})")
        .arg(fields);
  };
  // 256 characters, which are 512 bytes in UTF-8 and 256 UTF-16 units. The message counts
  // characters and names the limit of 255.
  const QString longTitle = QString(256, QChar(0x0161));  // š: two bytes each, one character
  struct Row {
    QString json;
    QStringList expected;
  };
  // The rows cover broken JSON, where the message gives a byte position; a wrong root, format or
  // version; a category with no name, a name that is not text, or no entries; and entries with a
  // wrong type, a missing or misspelled field, an impossible date or a date in another form. The
  // last three rows nest past 64 levels.
  const Row rows[] = {
      {QStringLiteral(R"({"format":"notarium-export","version":1,"categories":[{"name":"A","entries":[)"),
       {QStringLiteral("not whole, readable JSON")}},
      {QStringLiteral("{\"format\": \"notarium-export\", nonsense}"), {QStringLiteral("JSON"), QStringLiteral("byte")}},
      {QStringLiteral("[1, 2]"), {QStringLiteral("not a Notarium export")}},
      {QStringLiteral(R"({"format":"other","version":1,"categories":[]})"),
       {QStringLiteral("not a Notarium export"), QStringLiteral("format")}},
      {QStringLiteral(R"({"version":1,"categories":[]})"), {QStringLiteral("not a Notarium export")}},
      {QStringLiteral(R"({"format":"notarium-export","version":2,"categories":[]})"), {QStringLiteral("version")}},
      {QStringLiteral(R"({"format":"notarium-export","version":1,"categories":{}})"), {QStringLiteral("categories")}},
      {QStringLiteral(R"({"format":"notarium-export","version":1,"categories":[{"name":"A","entries":[]},)"
                      R"({"entries":[{"title":"t","body":"b","entered":null,"favorite":false}]}]})"),
       {QStringLiteral("Category 2, entry 1"), QStringLiteral("no category")}},
      {QStringLiteral(R"({"format":"notarium-export","version":1,"categories":[{"name":7,"entries":[]}]})"),
       {QStringLiteral("Category 1"), QStringLiteral("\"name\" is a number")}},
      {QStringLiteral(R"({"format":"notarium-export","version":1,"categories":[{"name":"A"}]})"),
       {QStringLiteral("Category 1 \"A\""), QStringLiteral("\"entries\"")}},
      {entry(QStringLiteral(R"({"title":"%1","body":"b","entered":null,"favorite":false})").arg(longTitle)),
       {QStringLiteral("Category 2 \"Posao\", entry 2"), QStringLiteral("256 characters"), QStringLiteral("255")}},
      {entry(QStringLiteral(R"({"title":5,"body":"b","entered":null,"favorite":false})")),
       {QStringLiteral("Category 2 \"Posao\", entry 2"), QStringLiteral("\"title\" is a number")}},
      {entry(QStringLiteral(R"({"body":"b","entered":null,"favorite":false})")),
       {QStringLiteral("entry 2"), QStringLiteral("no \"title\"")}},
      {entry(QStringLiteral(R"({"title":"t","body":"b","entered":null,"favorite":"yes"})")),
       {QStringLiteral("entry 2"), QStringLiteral("\"favorite\" is text")}},
      {entry(QStringLiteral(R"({"title":"t","body":"b","entered":null,"favourite":true})")),
       {QStringLiteral("entry 2"), QStringLiteral("\"favourite\" is not a field")}},
      {entry(QStringLiteral(R"({"title":"t","body":"b","entered":"2024-02-30","favorite":true})")),
       {QStringLiteral("entry 2"), QStringLiteral("2024-02-30")}},
      {entry(QStringLiteral(R"({"title":"t","body":"b","entered":"2024-02-03 10:00:00","favorite":true})")),
       {QStringLiteral("entry 2"), QStringLiteral("yyyy-MM-ddThh:mm:ss")}},
      {entry(QStringLiteral("\"just text\"")), {QStringLiteral("entry 2"), QStringLiteral("not an object")}},
      // Nesting deep enough to run a walk of one call per level out of stack, in a file of 120 KB; and whole JSON
      // nested one level past the cap, inside an entry.
      {QString(60000, QLatin1Char('[')), {QStringLiteral("nested more than 64 deep"), QStringLiteral("byte 64")}},
      {QStringLiteral(R"({"a":)").repeated(30000), {QStringLiteral("nested more than 64 deep")}},
      {entry(QStringLiteral(R"({"title":%1"t"%2,"body":"b","entered":null,"favorite":false})")
                 .arg(QString(60, QLatin1Char('[')), QString(60, QLatin1Char(']')))),
       {QStringLiteral("nested more than 64 deep")}},
  };
  // Each row must end in EImportError. A row that parses falls to ADD_FAILURE, and any other
  // exception escapes and fails the test.
  for (const Row& row : rows) {
    // Only the first 120 characters are traced, because some rows run to tens of thousands.
    SCOPED_TRACE(row.json.left(120).toStdString());
    try {
      ParseJsonExport(row.json.toUtf8());
      ADD_FAILURE() << "accepted";
    } catch (const EImportError& e) {
      for (const QString& part : row.expected)
        EXPECT_TRUE(e.Message().contains(part)) << e.Message().toStdString() << "\nlacks: " << part.toStdString();
    }
  }
}

// An export is handed over a piece at a time, in its order, so that an import holds no more than one entry beside
// the export's bytes: what comes before a fault is handed over before the fault is found. A fault of the JSON itself
// is found before anything is handed over, wherever it is.
TEST(ExchangeImport, AnExportIsReadAPieceAtATime) {
  // Two complete categories, the second with a null name, and the category array left open so each
  // row can append the rest.
  const QByteArray head = R"({"format":"notarium-export","version":1,"categories":[)"
                          R"({"name":"A","entries":[{"title":"a1","body":"x","entered":null,"favorite":false},)"
                          R"({"title":"a2","body":null,"entered":"2024-05-01","favorite":true}]},)"
                          R"({"name":null,"entries":[]},)";
  // For each row, the log the callbacks must leave and the text the error must contain, or nullptr
  // when the export is accepted.
  const struct {
    const char* what;
    QByteArray json;
    QStringList read;
    const char* fault;
  } rows[] = {
      {"whole",
       head + R"({"name":"C","entries":[{"title":"c1","body":"y","entered":null,"favorite":false}]}]})",
       {QStringLiteral("1 A"), QStringLiteral("1.1 a1"), QStringLiteral("1.2 a2"), QStringLiteral("2 -"),
        QStringLiteral("3 C"), QStringLiteral("3.1 c1")},
       nullptr},
      {"a bad entry last",
       head + R"({"name":"C","entries":[{"title":7,"body":"y","entered":null,"favorite":false}]}]})",
       {QStringLiteral("1 A"), QStringLiteral("1.1 a1"), QStringLiteral("1.2 a2"), QStringLiteral("2 -"),
        QStringLiteral("3 C")},
       "Category 3 \"C\", entry 1: \"title\" is a number"},
      {"a word that is no JSON last",
       head + R"({"name":"C","entries":[{"title":"c1","body":"y","entered":null,"favorite":tru}]}]})",
       {},
       "not whole, readable JSON"},
      {"text after the export", head + R"({"name":"C","entries":[]}]} x)", {}, "not whole, readable JSON"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QStringList read;
    try {
      // Takes the bytes, a callback per category with its 1-based number and optional name, and a
      // callback per entry that gets the entry itself with its category and entry numbers.
      ReadJsonExport(
          row.json,
          [&](int number, const std::optional<QString>& name) {
            // A null category name is logged as '-'.
            read << QStringLiteral("%1 %2").arg(number).arg(name ? *name : QStringLiteral("-"));
          },
          [&](TExchangeEntry&& e, int category, int number) {
            read << QStringLiteral("%1.%2 %3").arg(category).arg(number).arg(e.title.value_or(QString()));
          });
      // Reached only when nothing was thrown, so the row must expect no fault.
      EXPECT_EQ(row.fault, nullptr) << "accepted";
    } catch (const EImportError& e) {
      // ASSERT here ends the test at once when a row meant to be accepted was refused.
      ASSERT_NE(row.fault, nullptr) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(row.fault))) << e.Message().toStdString();
    }
    // Compared whether or not it threw. The row 'a bad entry last' keeps '3 C': the category is
    // handed over before its first entry is found wrong. The syntax rows keep nothing.
    EXPECT_EQ(read, row.read);
  }
}

// What a JSON reader would change or drop silently is refused, naming the place; every character an export writes
// comes back exactly.
TEST(ExchangeImport, WhatCannotBeKeptExactlyIsRefused) {
  // The title is spliced in as raw bytes, so embedded NULs, invalid UTF-8 and unfinished escapes
  // reach the parser exactly as written.
  const auto entry = [](const QByteArray& title) {
    return QByteArray(R"({"format":"notarium-export","version":1,"categories":[{"name":"Prva","entries":[]},)"
                      R"({"name":"Posao","entries":[{"title":"ok","body":null,"entered":null,"favorite":false},)"
                      R"({"title":")") +
           title + QByteArray(R"(","body":"b","entered":null,"favorite":false}]}]})");
  };
  // Each row gives a fault that a JSON reader would otherwise pass through changed or dropped, and
  // the text that must name it. 'A second title' splits the title to inject a duplicate key into
  // entry 2.
  const struct {
    const char* what;
    QByteArray json;
    const char* expected;
  } refused[] = {
      {"a second categories key",
       R"({"format":"notarium-export","version":1,"categories":[{"name":"A","entries":[]}],"categories":[]})",
       "\"categories\" is given twice"},
      {"a second title", entry(R"(t","title":"u)"), "Category 2, entry 2"},
      {"an escaped NUL", entry(R"(a\u0000b)"), "NUL"},
      {"a raw NUL", entry(QByteArray("a\0b", 3)), "NUL"},
      {"a raw NUL after a backslash", entry(QByteArray("a\\\0b", 4)), "NUL"},
      {"an escape JSON does not have", entry(R"(a\qb)"), "backslash before \"q\""},
      {"a lone high surrogate", entry(R"(a\ud83db)"), "surrogate"},
      {"a lone low surrogate", entry(R"(a\ude00b)"), "surrogate"},
      {"bytes that are not UTF-8",
       entry("a\xff\xfe"
             "b"),
       "not UTF-8"},
      {"an encoded surrogate",
       entry("a\xed\xa0\x80"
             "b"),
       "not UTF-8"},
      {"a raw U+FEFF first", entry("\xef\xbb\xbft"), "U+FEFF"},
  };
  // Each must be refused with EImportError whose message contains the expected text.
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    try {
      ParseJsonExport(r.json);
      ADD_FAILURE() << "accepted";
    } catch (const EImportError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(r.expected))) << e.Message().toStdString();
    }
  }
  // The same splicing, but with titles that must come back exactly. A U+FEFF is kept when it is
  // escaped or not first, and a surrogate pair of escapes becomes one character.
  const struct {
    const char* what;
    QByteArray json;
    QString title;
  } kept[] = {
      {"an escaped U+FEFF first", entry(R"(\ufefft)"), QString(QChar(0xFEFF)) + QStringLiteral("t")},
      {"a raw U+FEFF inside", entry("t\xef\xbb\xbf"), QStringLiteral("t") + QChar(0xFEFF)},
      {"a surrogate pair", entry(R"(\ud83d\ude00)"), QString::fromUtf8("\xf0\x9f\x98\x80")},
  };
  for (const auto& k : kept) {
    SCOPED_TRACE(k.what);
    // Two categories, the second holding the 'ok' entry and the spliced one at index 1.
    const TExchangeNotebook notebook = ParseJsonExport(k.json);
    ASSERT_EQ(notebook.size(), 2u);
    ASSERT_EQ(notebook[1].entries.size(), 2u);
    EXPECT_EQ(notebook[1].entries[1].title, k.title);
  }
}

// A text that begins with U+FEFF goes out and comes back with it.
TEST_F(ExchangeTest, AFirstFeffSurvivesExportAndImport) {
  // A title beginning with U+FEFF, used for both title and body.
  const QString title = QString(QChar(0xFEFF)) + QStringLiteral("Naslov");
  {
    TSqlDatabase db(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    // No WHERE clause, so every entry's title and body are set.
    TSqlStatement update = db.Prepare(QStringLiteral("UPDATE notes SET Title = ?, Body = ?"));
    update.Bind(1, title);
    update.Bind(2, title);
    // The connection closes at the end of this block, before the notebook is read again.
    update.Step();
  }
  const TExchangeNotebook read = ReadNotebook(File());
  bool seen = false;
  for (const TExchangeCategory& c : read)
    for (const TExchangeEntry& e : c.entries) seen = seen || (e.title == title && e.body == title);
  EXPECT_TRUE(seen) << "the notebook's text is read with its first U+FEFF";
  const QByteArray first = WriteExport(read, TExportFormat::Json);
  ImportNotebook(ParseJsonExport(first), Path("copy.mdb"));
  // The copy's export equals the first, so the leading U+FEFF came through both the export and the
  // import.
  EXPECT_EQ(WriteExport(ReadNotebook(Path("copy.mdb")), TExportFormat::Json), first);
}

// The engine counts characters, not bytes or UTF-16 units: 255 letters of two bytes, or of two UTF-16 units, fit.
TEST(ExchangeImport, TitlesOfAtMost255CharactersGoIn) {
  QTemporaryDir dir;
  // Each character of the first title is two UTF-8 bytes and one UTF-16 unit. Each character of
  // the second, outside the Basic Multilingual Plane, is four bytes and two units. Both titles are
  // 255 characters long.
  const QString longest[] = {QString(255, QChar(0x0161)),
                             QString::fromUcs4(std::u32string(255, U'\U0001F4D3').c_str())};
  for (const QString& title : longest) {
    const QString json =
        QStringLiteral(R"({"format":"notarium-export","version":1,"categories":[{"name":"%1","entries":[)"
                       R"({"title":"%1","body":"b","entered":"2024-01-01T00:00:01","favorite":true}]}]})")
            .arg(title);
    // title.size() counts UTF-16 units, 255 and 510, so each title gets its own file.
    const QString file = dir.filePath(QStringLiteral("n%1.mdb").arg(title.size()));
    ImportNotebook(ParseJsonExport(json.toUtf8()), file);
    const TExchangeNotebook back = ReadNotebook(file);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].entries.size(), 1u);
    EXPECT_EQ(back[0].entries[0].title, title);
    // One second past midnight is kept as a time rather than read back as a bare date.
    EXPECT_EQ(back[0].entries[0].entered->time(), QTime(0, 0, 1));
  }
}

// A path taken between the check and the placing of the new notebook stays as it was; the hidden file goes.
TEST_F(ExchangeTest, ImportNeverOverwritesAPathTakenMeanwhile) {
  // Read before the hook is set, so the hook fires only during the import.
  const TExchangeNotebook notebook = ReadNotebook(File());
  const QString target = Path("new.mdb");
  // The hook is called at each step of building a notebook. At Built it writes a file at the
  // target, as if another program had taken the path before the new notebook is placed there.
  SetCreateNotebookHook([&](TCreateStep step) {
    if (step != TCreateStep::Built) return;
    QFile f(target);
    // An ASSERT inside the lambda leaves only the lambda, not the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("someone else's");
  });
  try {
    ImportNotebook(notebook, target);
    ADD_FAILURE() << "imported over another file";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("already exists; nothing was changed."))) << e.what();
  }
  // The hook is cleared so that later calls to build a notebook are not affected.
  SetCreateNotebookHook({});
  EXPECT_EQ(ReadFile(target), QByteArray("someone else's"));
  // Only the fixture and the other program's file remain; no half-built notebook is left.
  EXPECT_EQ(FolderEntries(folder.path()), (QStringList{QStringLiteral("db.mdb"), QStringLiteral("new.mdb")}));
}

TEST_F(ExchangeTest, BackupIsTheWholeNotebookUnderTheSamePassword) {
  const QByteArray before = ReadFile(File());
  // The backup returns the counts it copied: 7 entries and 3 categories.
  const TNotebookCounts counts = BackupNotebook(File(), Path("copy.mdb"));
  EXPECT_EQ(counts.entries, 7);
  EXPECT_EQ(counts.categories, 3);
  // The source's bytes are unchanged, so the backup did not write to it.
  EXPECT_EQ(ReadFile(File()), before) << "the notebook is only read";
  // Compares contents through the JSON export, since an encrypted copy's bytes differ from the
  // source's.
  EXPECT_EQ(WriteExport(ReadNotebook(Path("copy.mdb")), TExportFormat::Json),
            WriteExport(ReadNotebook(File()), TExportFormat::Json));
  // A plain SQLite file starts with this header, so its absence shows the copy is not stored in
  // the clear.
  EXPECT_FALSE(ReadFile(Path("copy.mdb")).startsWith("SQLite format 3")) << "the copy is encrypted";
  try {
    CheckNotebook(Path("copy.mdb"), QStringLiteral("not the password"));
    ADD_FAILURE() << "the copy opens with another password";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("another password"))) << e.what();
  }
  // No journal or temporary file is left beside the two notebooks.
  EXPECT_EQ(FolderEntries(folder.path()), (QStringList{QStringLiteral("copy.mdb"), QStringLiteral("db.mdb")}));
}

// With its rollback journal and through the engine's log (as the main window writes).
class ExchangeGoneTest : public ExchangeTest, public ::testing::WithParamInterface<bool> {};

// Runs each test twice, with the parameter false and then true. The lambda gives the runs readable
// names.
INSTANTIATE_TEST_SUITE_P(JournalOrLog, ExchangeGoneTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ThroughTheLog" : "WithItsJournal"); });

// A connection whose file was deleted still reads it, cannot write it, and
// backs it up whole, also to the path the file had; an existing file is never
// written over.
TEST_P(ExchangeGoneTest, BackupFromAConnectionWhoseFileIsGone) {
  // The export taken before the file is deleted, to compare with the copy at the end.
  const QByteArray before = WriteExport(ReadNotebook(File()), TExportFormat::Json);
  // Held in a unique_ptr so the connection can be closed partway through the test with reset.
  auto open = std::make_unique<TSqlDatabase>(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  TSqlDatabase& db = *open;
  // With the parameter true, the connection writes through the write-ahead log.
  if (GetParam()) {
    ASSERT_TRUE(db.UseWriteAheadLog()) << "a notebook on a disk of this machine";
  }
  // Deletes the notebook's file while the connection still holds it.
  ASSERT_TRUE(QFile::remove(File()));
  TSqlStatement count = db.Prepare(QStringLiteral("SELECT count(*) FROM notes"));
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.Column(0).toInt(), 7) << "reads go on from the file the connection holds";
  try {
    // A write must fail with a failure of kind Gone.
    db.Exec(QStringLiteral("DELETE FROM notes"));
    ADD_FAILURE() << "wrote into a deleted file";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Kind(), TDbFailure::Gone) << e.what();
  }
  {
    // Another file at a different path, which the backup must not overwrite.
    QFile taken(Path("taken.mdb"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
  }
  // This overload backs up from an open connection under the given password. It throws because the
  // target already exists.
  EXPECT_THROW(BackupNotebook(db, Path("taken.mdb"), kNotebookPassword), EDatabaseError);
  EXPECT_EQ(ReadFile(Path("taken.mdb")), QByteArray("mine"));
  // The deleted file's path is free again, so backing up there succeeds with all 7 entries.
  EXPECT_EQ(BackupNotebook(db, File(), kNotebookPassword).entries, 7);
  if (GetParam()) {
    // The copy at the path would share the log of the file still open.
    EXPECT_THROW(ReadNotebook(File()), EDatabaseError);
    // Closing the connection releases its log, so the copy at the old path can be read.
    open.reset();
  }
  // The restored copy holds what the notebook held before it was deleted.
  EXPECT_EQ(WriteExport(ReadNotebook(File()), TExportFormat::Json), before);
}

// How a new connection finds the notebook written: "wal" through the engine's write-ahead log, "delete" with its
// rollback journal.
QString JournalModeOf(const QString& file) {
  // Opened read-only, so asking for the mode does not change the file.
  TSqlDatabase db(file, kNotebookPassword, TSqlDatabase::OpenMode::ReadOnly);
  db.Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  TSqlStatement mode = db.Prepare(QStringLiteral("PRAGMA journal_mode"));
  return mode.Step() ? mode.Column(0).toString() : QString();
}

// The notebook is in log mode while the program has it open and with its rollback journal again once the program's
// last connection closes, and a backup of it (which copies the moment it began, whatever is saved meanwhile) is with
// its rollback journal from the start, one file that opens anywhere.
TEST_F(ExchangeTest, TheLogLastsWhileTheProgramHasTheNotebookOpen) {
  {
    // About 2.5 MB, so that the copy takes several steps.
    TSqlDatabase db(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    // Adds 600 entries to category 2, each body holding 2000 random bytes as 4000 hex characters:
    // about 2.4 MB, and 607 entries in all.
    db.Exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                       "INSERT INTO notes (Cat_id, Title, Body, Entered, Favorite) "
                       "SELECT 2, 'veliki ' || i, hex(randomblob(2000)), '2024-01-01', 0 FROM n"));
  }
  // What the notebook holds when the backup starts. The copy must equal this.
  const QByteArray atStart = WriteExport(ReadNotebook(File()), TExportFormat::Json);
  // Plays the program's own open connection, writing through the log.
  auto user = std::make_unique<TSqlDatabase>(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  ASSERT_TRUE(user->UseWriteAheadLog()) << "a notebook on a disk of this machine";
  // With no busy timeout, a save blocked by the backup fails at once instead of waiting. The saves
  // in the pauses must therefore succeed straight away.
  user->SetBusyTimeout(0);
  int saves = 0;
  // Called at each pause between backup steps. Every pause saves one more entry, numbered by
  // saves.
  SetBackupPauseHook([&](TBackupPause) {
    user->Exec(QStringLiteral("INSERT INTO notes (Cat_id, Title, Body, Entered, Favorite) "
                              "VALUES (2, 'tokom kopije %1', 'x', '2024-06-01', 0)")
                   .arg(saves++));
  });
  // Clears the hook however the test ends, even if an assertion leaves it early.
  const auto unhook = qScopeGuard([] { SetBackupPauseHook({}); });
  // 607 is the count when the copy began; the entries saved during the pauses are not included.
  EXPECT_EQ(BackupNotebook(File(), Path("copy.mdb")).entries, 607);
  SetBackupPauseHook({});
  // At least one pause occurred, so the copy did take more than one step while saves went on.
  EXPECT_GE(saves, 1);
  EXPECT_EQ(WriteExport(ReadNotebook(Path("copy.mdb")), TExportFormat::Json), atStart);
  // The copy uses a rollback journal, while the notebook stays in log mode as long as user holds
  // it open.
  EXPECT_EQ(JournalModeOf(Path("copy.mdb")), QStringLiteral("delete"));
  EXPECT_EQ(JournalModeOf(File()), QStringLiteral("wal"));

  // A second connection of the process keeps the log while it is open, and the last one puts the journal back.
  auto other = std::make_unique<TSqlDatabase>(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  ASSERT_TRUE(other->UseWriteAheadLog());
  // Closing one of two connections leaves the notebook in log mode.
  user.reset();
  EXPECT_EQ(JournalModeOf(File()), QStringLiteral("wal"));
  // A write through the remaining connection, so the log holds something when that connection
  // closes.
  other->Exec(QStringLiteral("UPDATE notes SET Favorite = 1 WHERE Title = 'tokom kopije 0'"));
  other.reset();
  // Once the last connection closes, the notebook is back on its rollback journal.
  EXPECT_EQ(JournalModeOf(File()), QStringLiteral("delete"));
  // No log or shared-memory file is left beside the notebooks.
  EXPECT_EQ(FolderEntries(folder.path()), (QStringList{QStringLiteral("copy.mdb"), QStringLiteral("db.mdb")}));
  // Every save made during the copy is kept in the notebook: 607 plus saves.
  EXPECT_EQ(CheckNotebook(File()).entries, 607 + saves);
}

// Export refuses what check refuses, with check's messages.
TEST(ExchangeExport, RefusesWhatIsNoNotebookOfOurs) {
  QTemporaryDir dir;
  QFile text(dir.filePath(QStringLiteral("text.mdb")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some text\n");
  text.close();
  // A real notebook, but under a password other than the one the tests use.
  CreateNotebook(dir.filePath(QStringLiteral("other.mdb")), QStringLiteral("secret"));
  {
    // Has the category table but no notes table, so it fails the check for a different reason.
    TSqlDatabase bare(dir.filePath(QStringLiteral("bare.mdb")), kNotebookPassword, TSqlDatabase::OpenMode::Create);
    bare.Exec(QStringLiteral("CREATE TABLE kategorije (ID INTEGER PRIMARY KEY, Category TEXT)"));
  }
  // Each row gives a file, the text its message must contain, and the kind of failure.
  const std::tuple<const char*, const char*, TDbFailure> rows[] = {
      {"missing.mdb", "does not exist", TDbFailure::Missing},
      {"text.mdb", "is not a notebook", TDbFailure::NotANotebook},
      {"other.mdb", "another password", TDbFailure::OtherKey},
      {"bare.mdb", "is not a notebook: it has no table notes", TDbFailure::NotANotebook}};
  for (const auto& [file, expected, kind] : rows) {
    SCOPED_TRACE(file);
    const QString path = dir.filePath(QString::fromLatin1(file));
    QString checkSays;
    // If the check does not throw, checkSays stays empty and the comparison below fails.
    try {
      CheckNotebook(path);
    } catch (const EDatabaseError& e) {
      checkSays = e.Message();
    }
    try {
      ReadNotebook(path);
      ADD_FAILURE() << "exported";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(expected))) << e.what();
      // Export gives the same message that the check gives for the same file.
      EXPECT_EQ(e.Message(), checkSays);
      EXPECT_EQ(e.Kind(), kind) << "the program tells the user which it is";
    }
  }
}

}  // namespace
