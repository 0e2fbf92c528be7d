// The folder a notebook remembers, and its key, which goes between the folder and the notebook in wiped memory only.
#include "SyncFixture.h"

// The key comes back as the folder has it, from the hexadecimal text the notebook has always kept it as (so that a
// notebook of an earlier version opens its folder as before), and a key that is no such text opens no folder.
TEST_F(SyncFixture, TheRememberedKeyComesBackAsTheFolderHasIt) {
  TDevice& a = Device(QStringLiteral("A"));
  a.Round();
  TSecret hex;
  hex.AppendHex(a.folderKey->View());
  {
    TSqlDatabase db(a.notebook, a.key, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement st = db.Prepare(QStringLiteral("SELECT typeof(key), key = ? FROM sync_folder"));
    st.BindBlob(1, hex.View());
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Column(0).toString(), QStringLiteral("text"));
    const std::optional<TRememberedFolder> remembered = RememberedFolder(db);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->dir, a.folder);
    EXPECT_TRUE(remembered->key == *a.folderKey);
  }
  const struct {
    const char* what;
    QString sql;
    bool opens;
  } rows[] = {
      {"in capitals", QStringLiteral("UPDATE sync_folder SET key = upper(key)"), true},
      {"not hexadecimal", QStringLiteral("UPDATE sync_folder SET key = 'zz' || substr(key, 3)"), false},
      {"cut short", QStringLiteral("UPDATE sync_folder SET key = substr(key, 2)"), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    a.Round();
    a.Exec(row.sql);
    TSqlDatabase db(a.notebook, a.key, TSqlDatabase::OpenMode::MustExist);
    const std::optional<TRememberedFolder> remembered = RememberedFolder(db);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->key == *a.folderKey, row.opens);
    if (!row.opens) {
      EXPECT_TRUE(remembered->key.IsEmpty());
      EXPECT_THROW(TSyncFolder::Open(remembered->dir, remembered->key), ESyncFolderError);
    }
  }
}
