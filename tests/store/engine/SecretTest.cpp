// The wiped buffer's hexadecimal reading, by which a key kept as text comes back without a copy in Qt's memory.
#include "store/engine/Secret.h"

#include <gtest/gtest.h>

TEST(Secret, AppendUnhexTakesHexadecimalDigitsOnly) {
  const struct {
    const char* hex;
    bool taken;
    QByteArray bytes;
  } rows[] = {
      {"", true, {}},
      {"00ff7a", true, QByteArray("\x00\xff\x7a", 3)},
      {"00FF7A", true, QByteArray("\x00\xff\x7a", 3)},
      {"0", false, {}},
      {"0g", false, {}},
      {"00 ff", false, {}},
      {"ff-0", false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.hex);
    TSecret secret(QByteArrayView("ab"));
    EXPECT_EQ(secret.AppendUnhex(QByteArrayView(row.hex)), row.taken);
    EXPECT_EQ(secret.View().toByteArray(), QByteArray("ab") + row.bytes)
        << "what was there stays, nothing is half added";
  }
  // Back and forth: every byte.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  TSecret hex;
  hex.AppendHex(all);
  TSecret back;
  ASSERT_TRUE(back.AppendUnhex(hex.View()));
  EXPECT_EQ(back.View().toByteArray(), all);
}
