// The notebook's file format: the key derivation's known answers, and a
// notebook that SQLCipher 3 wrote, kept as it was written, which every build
// must still open and read.
#include "store/engine/CipherFormat.h"
#include "store/engine/Exchange.h"
#include "store/engine/KeyDerivation.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The key of a notebook is PBKDF2-HMAC-SHA1 of its password: the known
// answers of RFC 6070, a password longer than a hash block, and a notebook's
// own key size and rounds.
TEST(KeyDerivation, GivesTheKnownKeys) {
  struct Case {
    QByteArray secret;
    QByteArray salt;
    int rounds;
    int size;
    const char* hex;
  };
  const Case cases[] = {
      {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
      {QByteArray("lavandula").repeated(8), QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"), 3, 32,
       "12832a4ed511952b7cb9d2afc820df6ec8b366ea2149c9336fc552454e0c8a65"},
      {"lavandula", QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"), 64000, 32,
       "299b8519af9517178ccd02b6b3b02981562a9533d0075b6f4d0b6d19bc8b42c3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Pbkdf2HmacSha1(c.secret, c.salt, c.rounds, c.size).View().toByteArray().toHex(), QByteArray(c.hex))
        << c.secret.toStdString() << ", " << c.rounds << " rounds";
}

namespace {

// A copy of the kept notebook (a test must not touch the kept one).
QString CopyOfKeptNotebook(const QTemporaryDir& folder) {
  const QString copy = folder.filePath(QStringLiteral("db.mdb"));
  EXPECT_TRUE(QFile::copy(QStringLiteral(NOTARIUM_TEST_DATA "/notebook-sqlcipher3.mdb"), copy));
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
  return copy;
}

}  // namespace

// Made with notarium-db import on SQLCipher 3.4.1: 1 KB pages, 64,000 rounds.
TEST(NotebookFormat, ANotebookThatSqlCipher3WroteOpensAndReads) {
  QTemporaryDir folder;
  const QString path = CopyOfKeptNotebook(folder);
  EXPECT_EQ(CheckNotebook(path).entries, 2);
  const TExchangeNotebook notebook = ReadNotebook(path);
  ASSERT_EQ(notebook.size(), 2u);
  EXPECT_EQ(notebook[0].name, QStringLiteral("Posao"));
  ASSERT_EQ(notebook[0].entries.size(), 1u);
  EXPECT_EQ(notebook[0].entries[0].title, QStringLiteral("Čačak"));
  EXPECT_EQ(notebook[0].entries[0].body, QStringLiteral("ŠKOLA i đak"));
  EXPECT_TRUE(notebook[0].entries[0].favorite);
  EXPECT_EQ(notebook[1].name, QStringLiteral("Kuća"));
  ASSERT_EQ(notebook[1].entries.size(), 1u);
  EXPECT_EQ(notebook[1].entries[0].entered->toString(Qt::ISODate), QStringLiteral("2023-01-02T10:20:30"));
  // And it takes a change.
  TSqlDatabase db(path, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  db.Exec(QStringLiteral("UPDATE notes SET Favorite = 0"));
}

// A new notebook is written in the same format whatever the engine's own
// defaults: its size is whole 1 KB pages and the engine reports the settings.
TEST(NotebookFormat, ANewNotebookIsWrittenInTheKeptFormat) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("new.mdb"));
  CreateNotebook(path);
  EXPECT_EQ(QFile(path).size() % NotebookCipher::kPageSize, 0);
  TSqlDatabase db(path, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  EXPECT_GE(std::atoi(CipherVersion(db.Handle()).c_str()), 3);
  TSqlStatement pageSize = db.Prepare(QStringLiteral("PRAGMA cipher_page_size"));
  ASSERT_TRUE(pageSize.Step());
  EXPECT_EQ(pageSize.Column(0).toInt(), NotebookCipher::kPageSize);
}
