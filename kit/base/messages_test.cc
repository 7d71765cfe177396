// Bytes and numbers as the kit's messages show them.
#include "base/messages.h"

#include <gtest/gtest.h>

namespace {

TEST(Shown, BytesAndNumbersAsAReaderSeesThem) {
  EXPECT_EQ(nolpkit::ShowByte('7'), "'7'");
  EXPECT_EQ(nolpkit::ShowByte('\r'), "\\r");
  // 0x1a and 0xff lie on either side of the printable range, so both take the hex form.
  EXPECT_EQ(nolpkit::ShowByte(0x1a), "\\x1a");
  EXPECT_EQ(nolpkit::ShowByte(0xff), "\\xff");
  EXPECT_EQ(nolpkit::ShowByte(-1), "end of file");
  EXPECT_EQ(nolpkit::WithThousands(0), "0");
  EXPECT_EQ(nolpkit::WithThousands(999), "999");
  EXPECT_EQ(nolpkit::WithThousands(1000), "1,000");
  EXPECT_EQ(nolpkit::WithThousands(46995520), "46,995,520");
  // The sign is set apart before grouping, so the digits split as 14 and 987.
  EXPECT_EQ(nolpkit::WithThousands(-14987), "-14,987");
}

}  // namespace
