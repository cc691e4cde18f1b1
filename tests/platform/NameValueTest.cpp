/*
 * Checks the functions that treat a QStringList as a set of name=value lines, looking up,
 * splitting, replacing and deleting entries. Lines without a separator may stand among them and
 * must survive each edit. Lookup ignores case and takes the first match, and the edits go through
 * the same rule.
 */
#include "platform/NameValue.h"

#include <gtest/gtest.h>

namespace {
// The tests refer to these lines by index: 0 and 3 share a name in different case, 1 has no
// separator, and 5 has an empty name.
const QStringList kList = {
    QStringLiteral("Width=10"),       QStringLiteral("comment without separator"),
    QStringLiteral("Path=a=b"),       QStringLiteral("WIDTH=20"),
    QStringLiteral("Spaced = 3"),     QStringLiteral("=anonymous"),
    QStringLiteral("Umlaut\u00c4=1"),
};
}  // namespace

TEST(NameValue, LookupByName) {
  // clang-format off
  const struct { const char* name; qsizetype index; const char* value; } cases[] = {
      {"Width",   0, "10"},   // the first of two matches wins
      {"width",   0, "10"},   // without regard to case
      {"Path",    2, "a=b"},  // the name ends at the first '='
      {"Spaced ", 4, " 3"},   // blanks belong to name and value
      {"Spaced", -1, ""},
      {"",        5, "anonymous"},
      {"comment without separator", -1, ""},  // a line without '=' has no name
      {"Missing", -1, ""},
      {"umlaut\u00e4", 6, "1"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing name gives -1 but an empty value, the same value as for "key=", so only the index
    // tells the two apart.
    EXPECT_EQ(NameValue::IndexOfName(kList, QString::fromUtf8(c.name)), c.index);
    EXPECT_EQ(NameValue::Value(kList, QString::fromUtf8(c.name)), QString::fromUtf8(c.value));
  }
}

TEST(NameValue, SplitsLines) {
  EXPECT_EQ(NameValue::NameOf(QStringLiteral("a=b=c")), QStringLiteral("a"));
  EXPECT_EQ(NameValue::ValueOf(QStringLiteral("a=b=c")), QStringLiteral("b=c"));
  EXPECT_EQ(NameValue::NameOf(QStringLiteral("plain")), QString());
  EXPECT_EQ(NameValue::ValueOf(QStringLiteral("plain")), QString());
  EXPECT_EQ(NameValue::ValueOf(QStringLiteral("key=")), QString());
}

TEST(NameValue, SetValueReplacesAppendsAndDeletes) {
  QStringList list = kList;
  NameValue::SetValue(list, QStringLiteral("width"), QStringLiteral("15"));
  EXPECT_EQ(list[0], QStringLiteral("width=15"));  // the first match, written with the given name
  EXPECT_EQ(list[3], QStringLiteral("WIDTH=20"));
  EXPECT_EQ(list.size(), kList.size());

  NameValue::SetValue(list, QStringLiteral("New"), QStringLiteral("x=y"));
  EXPECT_EQ(list.last(), QStringLiteral("New=x=y"));
  EXPECT_EQ(NameValue::Value(list, QStringLiteral("new")), QStringLiteral("x=y"));

  // The list goes from 7 lines to 8 with New and back to 7 here. Only the first match, width=15,
  // goes, so the line with 20 becomes visible; the next call removes that one too and leaves 6.
  NameValue::SetValue(list, QStringLiteral("WIDTH"), QString());  // an empty value deletes
  EXPECT_EQ(list.size(), kList.size());
  EXPECT_EQ(NameValue::Value(list, QStringLiteral("Width")), QStringLiteral("20"));
  NameValue::SetValue(list, QStringLiteral("Width"), QString());
  NameValue::SetValue(list, QStringLiteral("Absent"), QString());  // nothing to delete
  EXPECT_EQ(NameValue::IndexOfName(list, QStringLiteral("Width")), -1);
  EXPECT_EQ(list.size(), kList.size() - 1);
  EXPECT_TRUE(list.contains(QStringLiteral("comment without separator")));
}
