/*
 * These tests pin down the rules for adding a route: which cutter diameter and depth are accepted,
 * how each is rounded, and what a refusal says. Most cases sit in one table that is fed through
 * CheckAddRoute row by row. Lengths come back as whole nanometres, so 1.3 mm is 1300000. The
 * number format is a process-wide override, so tests that depend on it hold a guard for their
 * whole body. The last test covers the small helpers that turn stored values into list positions
 * and texts and back.
 */
#include "camimport/RouteRules.h"

#include "ImportTabsTestUtil.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

namespace {
// Sets the user's number format for the scope of the returned guard.
[[nodiscard]] auto userFormatFor(char16_t decimal, char16_t thousands) {
  UserFormatSettings format;
  format.DecimalSeparator = decimal;
  format.ThousandSeparator = thousands;
  setUserFormatForTesting(format);
  // Clearing the override when the guard dies keeps the format from leaking into the next test. A
  // guard that is not kept in a variable would undo the setting at once.
  return qScopeGuard([] { setUserFormatForTesting(std::nullopt); });
}
}  // namespace

// The rules themselves, with the refusals' numbers written with a decimal point whatever the
// system's locale (the user's format is tested below).
TEST(RouteRules, AddButtonsCheckDiameterAndDepth) {
  const auto restore = userFormatFor(u'.', u',');
  using D = TRouteDepth;
  struct Case {
    int mode;
    const char* dia;
    bool plated;
    D depth;
    const char* depthText;
    int32_t wantDia;  // 0: refused
    // Positive is measured from the top, negative from the bottom, and 0 means the route goes
    // right through. "0,5" from the bottom therefore gives -500000.
    int32_t wantDepth;
    const char* error;
  };
  // Outer contours snap to a fixed set of cutters: 2.2 mm gives 2.0 mm and 3 mm gives 2.4 mm.
  // Track diameters round to a tenth of a millimetre instead, so 0.05 in, which is 1.27 mm,
  // becomes 1300000. A comma works as the decimal sign even here, where the user's format uses a
  // point. A depth-limited track may use a 3.3 mm cutter, which a through track may not.
  const Case cases[] = {
      {rmOuter, "1.3mm", false, D::Through, "", 1000000, 0, ""},
      {rmOuter, "1.6", false, D::Through, "", 1600000, 0, ""},
      {rmOuter, "2.2mm", false, D::Through, "", 2000000, 0, ""},
      {rmOuter, "3mm", false, D::Through, "", 2400000, 0, ""},
      {rmOuter, "2.0mm", true, D::Through, "", 0, 0, "Outer contours and scoring may not be plated"},
      {rmTrack, "Laser", false, D::Through, "", 0, 0, "Laser cutting is not valid for track routing"},
      {rmInner, "laser", true, D::Through, "", 0, 0, "Laser cutting is not valid for plated edges"},
      {rmInner, "Laser", false, D::Through, "", 100000, 0, ""},
      {rmScoring, "Laser", false, D::Through, "", 100000, 0, ""},
      {rmScoring, "nonsense", false, D::Through, "", 200000, 0, ""},
      {rmTrack, "0.05in", false, D::Through, "", 1300000, 0, ""},
      {rmTrack, "1,26", false, D::Through, "", 1300000, 0, ""},
      {rmTrack, "1.26", false, D::Through, "", 1300000, 0, ""},
      {rmTrack, "0.1inch", false, D::Through, "", 2500000, 0, ""},
      {rmTrack, "3.3mm", false, D::Through, "", 0, 0, "The cutter diameter for unplated tracks must be between 0.6mm and 3.2mm"},
      {rmTrack, "3.3mm", false, D::FromTop, "0.5", 3300000, 500000, ""},
      {rmTrack, "11mm", false, D::FromTop, "0.5", 0, 0, "The cutter diameter for unplated tracks must be between 0.6mm and 10.0mm"},
      {rmTrack, "0.4mm", true, D::Through, "", 0, 0, "The cutter diameter for plated tracks must be between 0.5mm and 3.1mm"},
      {rmTrack, "0.5mm", true, D::Through, "", 500000, 0, ""},
      {rmInner, "2.0mm", false, D::FromBottom, "0,5", 2000000, -500000, ""},
      {rmInner, "2.0mm", false, D::FromBottom, "0.05", 0, 0, "The routing depth must be at least 0.1 mm"},
      {rmInner, "2.0mm", false, D::FromTop, "", 0, 0, "The routing depth must be at least 0.1 mm"},
      {rmTrack, "2x", false, D::Through, "", 0, 0,
       "2x is not a valid diameter. Enter a diameter with format:   1.3mm   or   0.05in"},
  };
  for (const Case& c : cases) {
    const TRouteRequest r = CheckAddRoute(c.mode, c.dia, c.plated, c.depth, c.depthText);
    SCOPED_TRACE(std::string(c.dia) + " mode " + std::to_string(c.mode));
    // A refusal has to leave both numbers at zero, so a row with wantDia 0 checks the flag, the
    // diameter and the depth together.
    EXPECT_EQ(r.ok, c.wantDia != 0);
    EXPECT_EQ(r.dia, c.wantDia);
    EXPECT_EQ(r.depth, c.wantDepth);
    EXPECT_EQ(r.error, c.error);
  }
}

// The limits a refusal names are written as the user writes numbers, whatever the system's locale.
TEST(RouteRules, RefusalsNameTheLimitsInTheUsersNumberFormat) {
  // The separators are swapped against the table test, so a limit written with a fixed decimal
  // point would fail here.
  const auto restore = userFormatFor(u',', u'.');
  using D = TRouteDepth;
  EXPECT_EQ(CheckAddRoute(rmTrack, QStringLiteral("3,3mm"), false, D::Through, {}).error,
            QStringLiteral("The cutter diameter for unplated tracks must be between 0,6mm and 3,2mm"));
  EXPECT_EQ(CheckAddRoute(rmTrack, QStringLiteral("11mm"), false, D::FromTop, QStringLiteral("0,5")).error,
            QStringLiteral("The cutter diameter for unplated tracks must be between 0,6mm and 10,0mm"));
  EXPECT_EQ(CheckAddRoute(rmTrack, QStringLiteral("0,4mm"), true, D::Through, {}).error,
            QStringLiteral("The cutter diameter for plated tracks must be between 0,5mm and 3,1mm"));
  EXPECT_EQ(CheckAddRoute(rmInner, QStringLiteral("2,0mm"), false, D::FromBottom, QStringLiteral("0,05")).error,
            QStringLiteral("The routing depth must be at least 0,1 mm"));
}

TEST(RouteRules, CutterWritesListTextsAndActiveLayers) {
  QString text;
  EXPECT_EQ(CutterDiaItem(1620000, text), 2);
  EXPECT_EQ(CutterDiaItem(2030000, text), 1);
  // 2.030 mm still counts as the 2.0 mm cutter, but 2.031 mm is too far off and gives -1. The text
  // is not emptied by that miss, as the next check shows.
  EXPECT_EQ(CutterDiaItem(2031000, text), -1);
  EXPECT_EQ(text, loc("2.0") + "mm");
  EXPECT_EQ(CutterDiaItem(100000, text), 5);
  EXPECT_EQ(CutterDiaItem(780000, text), 4);
  EXPECT_EQ(RouteTypeText(rmInner, -500000), "Inner " + loc("-0.5") + " from bottom");
  EXPECT_EQ(RouteTypeText(rmTrack, 250000), "Track " + loc("0.25") + " from top");
  // The depth plays no part in the text of an outer contour, so the stray 5 is not shown.
  EXPECT_EQ(RouteTypeText(rmOuter, 5), QStringLiteral("Outer"));
  EXPECT_EQ(RouteTypeText(7, 0), QStringLiteral("Unknown"));
  EXPECT_EQ(RouteStrToMode("outer"), 0);
  EXPECT_EQ(RouteStrToMode("Scoring"), 3);
  // Case does not matter in a mode name, but a shortened name is not matched.
  EXPECT_EQ(RouteStrToMode("Tr"), -1);
  // The layers that are kept stay in the order of the input, and an entry that is not a number is
  // skipped without spoiling the rest.
  EXPECT_EQ(RouteActiveLayers("260,256,512,1280,1536,4160,4241,4099,769,x"), (std::vector<int32_t>{260, 1280, 769}));
}
