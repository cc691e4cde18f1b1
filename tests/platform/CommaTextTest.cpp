#include "platform/CommaText.h"

#include <gtest/gtest.h>

namespace {

TEST(CommaText, SplitsLikeTheRunTimeLibrary) {
  // clang-format off
  const struct { const char* text; QStringList items; } kCases[] = {
      {"",                  {}},
      {"   ",               {}},
      {"1, 2,3",            {"1", "2", "3"}},
      {"1;2",               {"1;2"}},
      {"a b",               {"a", "b"}},            // an unquoted blank separates
      {"a  ,  b",           {"a", "b"}},            // blanks beside a comma count once
      {"a,,b",              {"a", "", "b"}},
      {"a,",                {"a", ""}},
      {",a",                {"", "a"}},
      {"\"New Year\",x",    {"New Year", "x"}},
      {"\"a,b\" c",         {"a,b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"open",            {"open"}},              // an unclosed quote runs to the end
      {"\"ab\"cd",          {"ab", "cd"}},
      {"3,4,1,5,0,0,x,F",   {"3", "4", "1", "5", "0", "0", "x", "F"}},
      {"a\tb",              {"a", "b"}},            // control characters are blanks too
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitCommaText(QString::fromUtf8(c.text)), c.items);
  }
}

TEST(CommaText, JoinQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(joinCommaText({"1", "2", "3"}), "1,2,3");
  EXPECT_EQ(joinCommaText({"New Year", "a,b", "x\"y", ""}), "\"New Year\",\"a,b\",\"x\"\"y\",");
  EXPECT_EQ(joinCommaText({""}), "\"\"");
  EXPECT_EQ(joinCommaText({}), "");
}

TEST(CommaText, JoinThenSplitGivesTheItemsBack) {
  const QStringList lists[] = {
      {"a", "b c", "d,e", "\"q\"", "  lead", "trail  "},
      {"01.01", "New Year's Day", "1"},
      {"", "x"},
      {"x", ""},  // a trailing empty item survives as "x,"
  };
  for (const QStringList& items : lists) EXPECT_EQ(splitCommaText(joinCommaText(items)), items);
}

}  // namespace
