// The lists' statements and their reading back: what the makers make is read
// as the category and the text it shows, and nothing else is.
#include "store/engine/ListStatements.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
std::string U8(const QString& s) { return s.toStdString(); }

}  // namespace

TEST(ListStatements, ReadBackAsTheCategoryAndTextTheyShow) {
  using Kind = TCategoryStatement::Kind;
  for (const qint64 category : {qint64(1), qint64(42), qint64(9007199254740993)}) {
    SCOPED_TRACE(category);
    const std::optional<TCategoryStatement> browse = ReadCategoryStatement(BrowseStatement(category));
    ASSERT_TRUE(browse);
    EXPECT_EQ(browse->kind, Kind::List);
    EXPECT_EQ(browse->category, category);
    EXPECT_FALSE(browse->searched);
    const std::optional<TCategoryStatement> favourites = ReadCategoryStatement(FavouritesStatement(category));
    ASSERT_TRUE(favourites);
    EXPECT_EQ(favourites->kind, Kind::Favourites);
    EXPECT_EQ(favourites->category, category);
    EXPECT_FALSE(favourites->searched);
    for (const char* text :
         {"",      "sargarepa", "šargarepa",      "ĆEVAPI", "Đorđe",      "džem",     "100%", "%",
          "_sve_", "_",         "[danas]",        "[",      "]",          "[%]",      "[[]",  "\"zdravo\"",
          "\"",    "'",         "a'b\"c%d_e[f]g", "%%__[[", "  razmak  ", "ž%č_ć[š]đ"}) {
      const std::optional<TCategoryStatement> search = ReadCategoryStatement(SearchStatement(category, Q(text)));
      ASSERT_TRUE(search) << text;
      EXPECT_EQ(search->kind, Kind::Search) << text;
      EXPECT_EQ(search->category, category) << text;
      ASSERT_TRUE(search->searched) << text;
      EXPECT_EQ(U8(*search->searched), text);
    }
  }
}

// A search of every category reads back as a search of no category that may be
// answered from the whole notebook's copy.
TEST(ListStatements, EverySearchReadsBackWithoutACategory) {
  for (const char* text : {"", "sargarepa", "Đorđe", "100%", "_", "[", "\"", "'", "a'b\"c%d_e[f]g"}) {
    const std::optional<TCategoryStatement> search = ReadCategoryStatement(SearchEveryCategoryStatement(Q(text)));
    ASSERT_TRUE(search) << text;
    EXPECT_EQ(search->kind, TCategoryStatement::Kind::Search) << text;
    EXPECT_EQ(search->category, kEveryCategory) << text;
    ASSERT_TRUE(search->searched) << text;
    EXPECT_EQ(U8(*search->searched), text);
  }
}

// A statement the makers do not make is not read as theirs: it may show
// other entries, or in another order, and only the engine may answer it.
TEST(ListStatements, ReadNothingElse) {
  const char* const others[] = {
      // Another order.
      "select * from notes where Cat_id=5 order by Title desc",
      "select * from notes where Cat_id=5 order by Body",
      "select * from notes where Cat_id=5 order by Title, Entered",
      "select * from notes where (Title like \"%a%\" or Body like \"%a%\") and Cat_id=5 order by Entered",
      "select * from notes where Cat_id =5  and Favorite=1 order by Body",
      "select * from notes where (Title like \"%a%\" or Body like \"%a%\") order by Title",
      "select * from notes where (Title like \"%a%\" or Body like \"%a%\") order by Title, Entered, Favorite",
      "select * from notes where (Title like \"%a%\" or Body like \"%a%\") order by Title, Entered, NoteID, "
      "Favorite",
      "select * from notes where (Title like \"%a%\" or Body like \"%a%\")",
      "select * from notes order by Title, Entered, Favorite, NoteID",
      "select * from notes where Cat_id=5",
      // Another column, or other rows.
      "select Title from notes where Cat_id=5 order by Title",
      "select * from notes where (Title like \"%a%\" or Entered like \"%a%\") and Cat_id=5 order by Title",
      "select * from notes where (Body like \"%a%\" or Title like \"%a%\") and Cat_id=5 order by Title",
      "select * from notes where (Title like \"%a%\" or Body like \"%b%\") and Cat_id=5 order by Title",
      "select * from notes where Cat_id=5 and Favorite=0 order by Title",
      "select * from notes where NoteID=5 order by Title",
      "select * from kategorije where Cat_id=5 order by Title",
  };
  for (const char* other : others) EXPECT_FALSE(ReadCategoryStatement(Q(other))) << other;
  // A search whose pattern is not a text held literally is the engine's to answer.
  for (const char* pattern : {"a%", "%a", "%a_b%", "%[ab]%", "%[!a]%", "%a[%", "%a[%%", "a", ""}) {
    const QString jet = QStringLiteral(
                            "select * from notes where (Title like \"%1\" or Body like \"%1\") and "
                            "Cat_id=5 order by Title")
                            .arg(Q(pattern));
    const std::optional<TCategoryStatement> read = ReadCategoryStatement(jet);
    ASSERT_TRUE(read) << pattern;
    EXPECT_FALSE(read->searched) << pattern;
  }
}
