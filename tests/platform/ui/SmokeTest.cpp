/*
 * Checks that ShowMessage reaches the test modal host, which records one shown box.
 */
#include "platform/Forms.h"
#include "testing/TestModalHost.h"

#include <gtest/gtest.h>

TEST(UiSmoke, NoticeGoesThroughTheHost) {
  TestModalHost host;
  ShowMessage(QStringLiteral("hello"));
  ASSERT_EQ(host.Shown().size(), 1u);
}
