/*
 * Checks the dialogs' logic without opening a window: coordinate texts become nanometres, and an
 * office's address becomes the link to its terms.
 */
#include "camimport/ImportDialogsLogic.h"

#include "ImportTabsTestUtil.h"

#include <gtest/gtest.h>

TEST(ImportDialogsLogic, CoordinateFields) {
  int32_t nm = 0;
  ASSERT_TRUE(CoordFieldToNm(loc("1.5"), true, nm));
  // 1.5 inches times 25400000 nanometres.
  EXPECT_EQ(nm, 38100000);
  ASSERT_TRUE(CoordFieldToNm(loc("-12.3456"), false, nm));
  EXPECT_EQ(nm, -12345600);
  // 3000 is a number, but 3000 mm is 3000000000 nm, beyond the 32-bit limit of 2147483647.
  for (const char* bad : {"", "abc", "3000", "1e12"}) EXPECT_FALSE(CoordFieldToNm(bad, false, nm)) << bad;
  EXPECT_EQ(NoCoordPoint().X, 2147483647);
  EXPECT_EQ(NoCoordPoint().Y, 2147483647);
}

// The scheme becomes https and a port is kept; an unsuitable address yields the default.
TEST(ImportDialogsLogic, TermsPageTakesOnlyAHostAndHttps) {
  const QString def = "https://default.example/terms.html";
  struct Case {
    const char* office;
    const char* url;
  };
  for (const Case& c : {Case{"www.office.example", "https://www.office.example/terms.html"},
                        Case{"http://shop.example/", "https://shop.example/terms.html"},
                        Case{"shop.example:8443", "https://shop.example:8443/terms.html"},
                        Case{"", nullptr}, Case{"file:///etc/passwd", nullptr}, Case{"evil.example/x?y", nullptr},
                        Case{"javascript:alert(1)", nullptr}, Case{"a b.example", nullptr},
                        Case{"user@host.example", nullptr}})
    EXPECT_EQ(TermsUrl(c.office, def), c.url ? QString::fromLatin1(c.url) : def) << c.office;
}
