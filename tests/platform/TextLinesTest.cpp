#include "platform/TextLines.h"

#include <gtest/gtest.h>

namespace {

TEST(TextLines, SplitsLikeAStringList) {
  // clang-format off
  const struct { QString text; QStringList lines; } kCases[] = {
      {"",             {}},
      {"a",            {"a"}},
      {"a\r\n",        {"a"}},          // the final break opens no line
      {"a\r\n\r\n",    {"a", ""}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"\r\n",         {""}},
      {"a\n\rb",       {"a", "", "b"}},  // LF then CR: two breaks
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(textLines(c.text), c.lines);
  }
  // A lone surrogate does not stop the split.
  const QString odd = QString(QChar(0xD800)) + QStringLiteral("x\r\ny");
  EXPECT_EQ(textLines(odd).size(), 2);
}

}  // namespace
