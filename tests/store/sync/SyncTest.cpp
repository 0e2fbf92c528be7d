// Rounds of sync between notebooks whose folders the tests carry change files
// between: what every merge rule ends with, on every device alike.
#include "SyncFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace {

// The schema of the notebook's own tables, which sync must leave as they are.
QString OwnSchema(const TDevice& d) {
  TSqlDatabase db(d.notebook, d.key, TSqlDatabase::OpenMode::MustExist);
  TSqlStatement st = db.Prepare(QStringLiteral(
      "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE tbl_name IN ('kategorije', 'notes') "
      "ORDER BY name)"));
  return st.Step() ? st.Column(0).toString() : QString();
}

// The entries of an export with their category, title, body, date and favourite flag, a line each, sorted.
std::string Lines(const QByteArray& json) {
  QStringList lines;
  for (const QJsonValue& c : QJsonDocument::fromJson(json).object().value(QStringLiteral("categories")).toArray())
    for (const QJsonValue& e : c.toObject().value(QStringLiteral("entries")).toArray())
      lines << QStringLiteral("%1 | %2 | %3 | %4 | %5")
                   .arg(c.toObject().value(QStringLiteral("name")).toString(),
                        e.toObject().value(QStringLiteral("title")).toString(),
                        e.toObject().value(QStringLiteral("body")).toString(),
                        e.toObject().value(QStringLiteral("entered")).toString(),
                        e.toObject().value(QStringLiteral("favorite")).toBool() ? QStringLiteral("*")
                                                                                : QStringLiteral("-"));
  lines.sort();
  return lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

TEST_F(SyncFixture, ANewDeviceGetsEveryEntryAndTheOwnTablesStayAsTheyWere) {
  TDevice& a = Device(QStringLiteral("A"));
  const QString schema = OwnSchema(a);
  a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća')"));
  a.Exec(
      QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES "
                     "('Šifra', 'tekst', '2024-05-01', 1, 1), ('Adresa', NULL, '2024-05-02 10:11:12', 2, 0), "
                     "('Prazno', '', NULL, 2, 0)"));
  const QByteArray before = a.Export();
  EXPECT_EQ(a.Round().publishedChanges, 5);
  EXPECT_EQ(a.Export().toStdString(), before.toStdString()) << "publishing leaves the notebook as it was";
  TDevice& b = Device(QStringLiteral("B"));
  CarryAll(a, b);
  const TSyncReport got = b.Round();
  ASSERT_EQ(got.applied.size(), 1);
  EXPECT_EQ(got.applied[0].name, QStringLiteral("A"));
  EXPECT_EQ(b.Export().toStdString(), before.toStdString());
  EXPECT_EQ(got.published, 0U) << "what it applied is not published again";
  EXPECT_EQ(OwnSchema(a), schema);
  EXPECT_EQ(OwnSchema(b), schema);
  EXPECT_EQ(CheckNotebook(b.notebook).entries, 3);
  EXPECT_EQ(a.Round().published, 0U) << "a round with nothing new writes no file";
}

// Each case: both devices start from one synced notebook (category 'Posao' with the entry 'E', body 'b0';
// category 'Kuća' empty), A's edits then B's are made apart, then both settle.
TEST_F(SyncFixture, MergeRules) {
  struct Case {
    const char* name;
    std::function<void(TDevice& a, TDevice& b)> apart;
    QStringList expected;  // the lines of the settled export
  };
  const auto sql = [](const char* text) { return [text](TDevice& d) { d.Exec(QString::fromUtf8(text)); }; };
  const Case cases[] = {
      {"an edit on one side arrives",
       [&](TDevice& a, TDevice&) { sql("UPDATE notes SET Title = 'E2'")(a); },
       {QStringLiteral("Posao | E2 | b0 | 2024-05-01 | -")}},
      {"the later of two dates wins",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Entered = '2024-06-01'")(a);
         sql("UPDATE notes SET Entered = '2024-07-01 08:00:00'")(b);
       },
       {QStringLiteral("Posao | E | b0 | 2024-07-01T08:00:00 | -")}},
      {"the later of two category names wins",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE kategorije SET Category = 'A-ime' WHERE Category = 'Posao'")(a);
         sql("UPDATE kategorije SET Category = 'B-ime' WHERE Category = 'Posao'")(b);
       },
       {QStringLiteral("B-ime | E | b0 | 2024-05-01 | -")}},
      {"fields changed on two sides merge",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Cat_id = (SELECT ID FROM kategorije WHERE Category = 'Kuća')")(a);
         sql("UPDATE notes SET Favorite = 1")(b);
       },
       {QStringLiteral("Kuća | E | b0 | 2024-05-01 | *")}},
      {"title on one side, body on the other merge without a conflict",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Title = 'E-a'")(a);
         sql("UPDATE notes SET Body = 'b-b'")(b);
       },
       {QStringLiteral("Posao | E-a | b-b | 2024-05-01 | -")}},
      {"a delete arrives", [&](TDevice& a, TDevice&) { sql("DELETE FROM notes")(a); }, {}},
      {"an edit made without having seen the delete brings the entry back",
       [&](TDevice& a, TDevice& b) {
         sql("DELETE FROM notes")(a);
         sql("UPDATE notes SET Favorite = 1")(b);
       },
       {QStringLiteral("Posao | E | b0 | 2024-05-01 | *")}},
      {"a delete and a delete",
       [&](TDevice& a, TDevice& b) {
         sql("DELETE FROM notes")(a);
         sql("DELETE FROM notes")(b);
       },
       {}},
      {"an entry added to a category deleted on the other side brings the category back",
       [&](TDevice& a, TDevice& b) {
         sql("DELETE FROM kategorije WHERE Category = 'Posao'")(a);
         sql("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
             "SELECT 'Novi', 'n', '2025-01-01', ID, 0 FROM kategorije WHERE Category = 'Posao'")(b);
       },
       {QStringLiteral("Posao | Novi | n | 2025-01-01 | -")}},
      {"concurrent bodies keep both texts",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Body = 'b-a'")(a);
         sql("UPDATE notes SET Body = 'b-b'")(b);
       },
       {QStringLiteral("Posao | E (conflict: A, 2026-01-01 00:00 UTC) | b-a | 2024-05-01 | -"),
        QStringLiteral("Posao | E | b-b | 2024-05-01 | -")}},
      {"concurrent titles keep both texts",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Title = 'T-a'")(a);
         sql("UPDATE notes SET Title = 'T-b'")(b);
       },
       {QStringLiteral("Posao | T-a (conflict: A, 2026-01-01 00:00 UTC) |  | 2024-05-01 | -"),
        QStringLiteral("Posao | T-b | b0 | 2024-05-01 | -")}},
      {"concurrent title and body of one edit make one kept entry",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Title = 'T-a', Body = 'b-a'")(a);
         sql("UPDATE notes SET Title = 'T-b', Body = 'b-b'")(b);
       },
       {QStringLiteral("Posao | T-a (conflict: A, 2026-01-01 00:00 UTC) | b-a | 2024-05-01 | -"),
        QStringLiteral("Posao | T-b | b-b | 2024-05-01 | -")}},
      {"the same text written on both sides is no conflict",
       [&](TDevice& a, TDevice& b) {
         sql("UPDATE notes SET Body = 'isto'")(a);
         sql("UPDATE notes SET Body = 'isto'")(b);
       },
       {QStringLiteral("Posao | E | isto | 2024-05-01 | -")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FDevices.clear();
    TDevice& a = Device(QStringLiteral("A"));
    TDevice& b = Device(QStringLiteral("B"));
    a.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća')"));
    a.Exec(
        QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('E', 'b0', "
                       "'2024-05-01', 1, 0)"));
    a.Round();
    CarryAll(a, b);
    b.Round();
    ASSERT_EQ(b.Export().toStdString(), a.Export().toStdString());
    // B's clock runs a little ahead of A's: its edits are the later ones.
    b.clock = a.clock + 500;
    c.apart(a, b);
    Settle();
    QStringList expected = c.expected;
    expected.sort();
    EXPECT_EQ(Lines(a.Export()), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(a.Export().toStdString(), b.Export().toStdString()) << "both sides end alike";
  }
}
