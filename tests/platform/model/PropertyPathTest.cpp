// Dotted property paths through sub-objects and collection items.
#include "ModelTestClasses.h"
#include "QtPrinters.h"
#include "core/Exceptions.h"
#include "platform/Definition.h"
#include "platform/TypeInfo.h"

#include <gtest/gtest.h>

#include <memory>

using mt::TTestColumn;
using mt::TTestGrid;
using mt::TTestPart;

namespace {

// The caption at the end of a path, read as the translation engine does.
QString ReadPath(QObject* start, const QString& path) {
  // Receives the final name of the path; when the walk fails the resolver empties it, and the
  // early return below keeps GetPropInfo from being asked about a null holder.
  QString last;
  QObject* holder = ResolvePropertyPath(start, path, &last);
  // A path that ends on no object comes back as this marker text, so the tables can compare it
  // like any other value.
  if (!holder) return QStringLiteral("<none>");
  return GetStrProp(holder, GetPropInfo(holder, last));
}

class PropertyPath : public ::testing::Test {
protected:
  // Builds two columns with the field names Title and Body and the title captions 'Caption of
  // Title' and 'Caption of Body'. The value read back then shows whether index 0 or index 1 was
  // reached.
  PropertyPath() {
    for (const char* field : {"Title", "Body"}) {
      // Add creates the item inside the grid's collection, and the cast reaches the column's own
      // setters.
      auto* column = qobject_cast<TTestColumn*>(grid.Columns()->Add());
      column->SetFieldName(QString::fromLatin1(field));
      column->Title()->SetCaption(QStringLiteral("Caption of ") + QString::fromLatin1(field));
    }
    // The plain Name row of the table reads this value back through the resolver.
    grid.SetName(QStringLiteral("DBGrid1"));
  }
  TTestGrid grid;
};

}  // namespace

TEST_F(PropertyPath, WalksSubObjectsAndCollectionItems) {
  struct Row {
    const char* path;
    const char* last;
    const char* value;  // "<none>": no object holds the property
  };
  // Rows whose expected last is empty show that a failed walk clears the final name. Name.Caption
  // and Columns[0].FieldName.Caption fail because a middle step names a property that holds no
  // object. An empty segment or an empty path also resolves to nothing.
  const Row rows[] = {
      {"Columns[0].Title.Caption", "Caption", "Caption of Title"},
      {"Columns[1].Title.Caption", "Caption", "Caption of Body"},
      {"columns[1].TITLE.caption", "caption", "Caption of Body"},
      {"Columns[1].FieldName", "FieldName", "Body"},
      {"Name", "Name", "DBGrid1"},
      {"Nothing.Caption", "", "<none>"},
      {"Name.Caption", "", "<none>"},
      {"Columns[0].Nothing.Caption", "", "<none>"},
      {"Columns[0].FieldName.Caption", "", "<none>"},
      {"Columns..Caption", "", "<none>"},
      {"", "", "<none>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // Seeded with a non-empty value, so the check below proves the resolver overwrites it, even
    // with an empty string when nothing resolves.
    QString last = QStringLiteral("stale");
    QObject* holder = ResolvePropertyPath(&grid, QString::fromLatin1(row.path), &last);
    // The final name keeps the path's own spelling, as the lower-case row shows, while the lookup
    // of each step ignores case.
    EXPECT_EQ(last, QString::fromLatin1(row.last));
    EXPECT_EQ(holder == nullptr, QString::fromLatin1(row.value) == QLatin1String("<none>"));
    EXPECT_EQ(ReadPath(&grid, QString::fromLatin1(row.path)), QString::fromLatin1(row.value));
  }
  QString last;
  // The holder is the last object on the path, here the Title sub-object of the second column, not
  // the grid itself.
  EXPECT_EQ(ResolvePropertyPath(&grid, QStringLiteral("Columns[1].Title.Caption"), &last), grid.Column(1)->Title());
  // The final-name output may be null when the caller needs only the holder.
  EXPECT_EQ(ResolvePropertyPath(&grid, QStringLiteral("Columns[0].FieldName"), nullptr), grid.Column(0));
  // A null start object resolves to nothing rather than raising.
  EXPECT_EQ(ResolvePropertyPath(nullptr, QStringLiteral("Name"), &last), nullptr);
}

TEST_F(PropertyPath, EmptyObjectsAndNonCollectionsLeadNowhere) {
  TTestPart part;
  QString last;
  // An object reference that is unset ends the walk with no holder.
  EXPECT_EQ(ResolvePropertyPath(&part, QStringLiteral("Buddy.Name"), &last), nullptr);    // no buddy
  // An index on a property whose object is not a collection fails quietly with null, unlike a bad
  // index on a real collection, which raises.
  EXPECT_EQ(ResolvePropertyPath(&part, QStringLiteral("Font[0].Name"), &last), nullptr);  // a font is no collection
  EXPECT_EQ(ResolvePropertyPath(&part, QStringLiteral("Font.Name"), &last), part.Font());
  EXPECT_EQ(last, QStringLiteral("Name"));
  // Paths cross from one component into another through an object reference property.
  part.SetBuddy(&grid);
  EXPECT_EQ(ReadPath(&part, QStringLiteral("Buddy.Columns[0].Title.Caption")), QStringLiteral("Caption of Title"));
}

TEST_F(PropertyPath, BadIndexesRaise) {
  struct Row {
    const char* path;
    bool listError;  // else EConvertError
  };
  // Indexes past the two columns, -1 included, raise EListError. Bracket text that is not a plain
  // integer raises EConvertError; that covers empty brackets, a blank before the digits, a lone
  // minus and a missing closing bracket.
  const Row rows[] = {
      {"Columns[5].Title.Caption", true}, {"Columns[2].FieldName", true},   {"Columns[-1].FieldName", true},
      {"Columns[].FieldName", false},     {"Columns[x].FieldName", false},  {"Columns[1x].FieldName", false},
      {"Columns[0.FieldName", false},     {"Columns[ 0].FieldName", false}, {"Columns[-].FieldName", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    QString last;
    if (row.listError)
      EXPECT_THROW(ResolvePropertyPath(&grid, QString::fromLatin1(row.path), &last), EListError);
    else
      EXPECT_THROW(ResolvePropertyPath(&grid, QString::fromLatin1(row.path), &last), EConvertError);
  }
}

TEST(PropertyPathInDefinition, ColumnsLoadedFromADefinition) {
  // Runs before the load, because the definition text names the test classes.
  mt::RegisterTestClasses();
  mt::TTestForm form;
  // The indexed line after the collection assigns to the second item, which is already loaded, and
  // replaces its 'Tekst'. The expected 'Traži' shows that the #-number between the quoted pieces
  // is joined into the string as one character.
  LoadWindowDefinitionText(&form, QStringLiteral(R"(object Form1: TTestForm
  Caption = 'Notes'
  object DBGrid1: TTestGrid
    Columns = <
      item
        Title.Caption = 'Title'
        FieldName = 'Title'
      end
      item
        Title.Caption = 'Tekst'
        FieldName = 'Body'
      end>
    Columns[1].Title.Caption = 'Tra'#382'i'
  end
end
)"),
                           QStringLiteral("Grid.def"));
  auto* grid = qobject_cast<TTestGrid*>(form.FindComponent(QStringLiteral("DBGrid1")));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Columns()->Count(), 2);
  EXPECT_EQ(grid->Column(0)->FieldName(), QStringLiteral("Title"));
  EXPECT_EQ(grid->Column(1)->FieldName(), QStringLiteral("Body"));
  EXPECT_EQ(ReadPath(grid, QStringLiteral("Columns[0].Title.Caption")), QStringLiteral("Title"));
  EXPECT_EQ(ReadPath(grid, QStringLiteral("Columns[1].Title.Caption")), QStringLiteral("Traži"));
  QString last;
  // A loaded collection gets the same range check as one built in code.
  EXPECT_THROW(ResolvePropertyPath(grid, QStringLiteral("Columns[5].Title.Caption"), &last), EListError);
}
