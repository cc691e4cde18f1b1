/*
 * Checks how a panel record of two column-by-row zones is read, written and counted. The comma
 * form goes through FromString and ToString, the keyed form through Save and Load on a string
 * list. The two readers treat bad input differently, and the quantity must raise an error instead
 * of wrapping round.
 */
#include "drawings/PanelRec.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct CommaCase {
  const char* text;
  int32_t qty;
  int32_t zones;
  bool colsFirst;
  bool rotate;
  const char* written;  // what ToString gives back
};

// Only "F" turns ColsFirst off and only "T" turns RotateBrd on; anything but eight items clears.
TEST(PanelRecTest, ReadsTheCommaForm) {
  // Quantity is the sum of both zones: 3,4,1,5 gives 3 x 4 + 1 x 5 = 17. A zone with a zero side
  // adds nothing and is not counted, and an unreadable number such as x reads as 0.
  const CommaCase cases[] = {
      {"3,4,0,0,0,0,T,F", 12, 1, true, false, "3,4,0,0,0,0,T,F"},
      {"3,4,1,5,0,0,x,F", 17, 2, true, false, "3,4,1,5,0,0,T,F"},
      {"2,0,3,2,0,0,F,T", 6, 1, false, true, "2,0,3,2,0,0,F,T"},
      {"  2 3 4 5 6 7 F t ", 68, 3, false, false, "2,3,4,5,6,7,F,F"},
      {"2,x,1,1,0,0,T,T", 1, 1, true, true, "2,0,1,1,0,0,T,T"},
      {"1,2,3,4,5,6,F", 0, 0, true, false, "0,0,0,0,0,0,T,F"},
      {"1,2,3,4,5,6,F,T,9", 0, 0, true, false, "0,0,0,0,0,0,T,F"},
      {"   ", 0, 0, true, false, "0,0,0,0,0,0,T,F"},
  };
  for (const CommaCase& c : cases) {
    SCOPED_TRACE(c.text);
    TPanelRec r;
    // Stale values show that a rejected text resets the record instead of leaving it as it was.
    r.Cols1 = 99;
    r.ColsFirst = false;
    r.FromString(QString::fromLatin1(c.text));
    EXPECT_EQ(r.Qty(), c.qty);
    EXPECT_EQ(r.Zones(), c.zones);
    EXPECT_EQ(r.ColsFirst, c.colsFirst);
    EXPECT_EQ(r.RotateBrd, c.rotate);
    EXPECT_EQ(r.ToString(), QString::fromLatin1(c.written));
  }
}

TEST(PanelRecTest, KeyedFormRoundTripsAndReplacesEntries) {
  TPanelRec r;
  r.FromString(QStringLiteral("3,4,1,5,2,2,F,T"));
  QStringList list{QStringLiteral("Other=1"), QStringLiteral("rawpnl.c1=77")};
  r.Save(QStringLiteral("RawPnl"), list);
  // Eight keys are saved: one replaces an existing entry and seven are appended to the two already
  // there.
  EXPECT_EQ(list.size(), 9);
  EXPECT_EQ(list.at(1), QStringLiteral("RawPnl.C1=3"));  // replaced in place, case-blind key
  EXPECT_EQ(list.last(), QStringLiteral("RawPnl.Rot=T"));
  TPanelRec back;
  back.Load(QStringLiteral("RawPnl"), list);
  EXPECT_EQ(back, r);
}

// Missing keys load as zeros and both flags false, unlike Clear; ".Col" needs exactly "T".
TEST(PanelRecTest, LoadOfMissingOrBadEntriesGivesZeros) {
  TPanelRec r;
  r.Load(QStringLiteral("RawPnl"), {QStringLiteral("RawPnl.R1=abc"), QStringLiteral("RawPnl.C2=4"),
                                    QStringLiteral("RawPnl.Col=x")});
  EXPECT_EQ(r.ToString(), QStringLiteral("0,0,4,0,0,0,F,F"));
  TPanelRec cleared;
  cleared.Clear();
  EXPECT_EQ(cleared.ToString(), QStringLiteral("0,0,0,0,0,0,T,F"));
}

TEST(PanelRecTest, QtyRaisesOnOverflow) {
  TPanelRec r;
  r.Cols1 = 65536;
  // 65536 x 32768 is 2147483648, one more than int32_t holds, so the first product alone
  // overflows.
  r.Rows1 = 32768;
  EXPECT_THROW(r.Qty(), EIntOverflow);
  // Now 65536 x 32767 = 2147418112 fits, and so does the second zone; only their sum overflows.
  r.Rows1 = 32767;
  r.Cols2 = std::numeric_limits<int32_t>::max();
  r.Rows2 = 1;
  EXPECT_THROW(r.Qty(), EIntOverflow);
}

}  // namespace
