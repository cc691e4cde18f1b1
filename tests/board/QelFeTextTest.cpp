/*
 * Pins down how a font's metrics follow from its cell height and style, and how a text item turns
 * those metrics, its location, rotation and mirror flag into a bounding box. Most tests walk a
 * table of named rows, with SCOPED_TRACE naming the row that failed. The text tests share a
 * fixture font, which the items refer to by pointer, so it has to outlive them. Expected boxes are
 * given as west, south, east, north in nanometres. Stream tests read a record back field by field
 * and then demand the end of the buffer, so an added, dropped or reordered field shows up.
 */
#include "board/QelFeText.h"

#include "BoxPrinter.h"
#include "board/FeatureTestKit.h"
#include "platform/BinaryStream.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

const QString crlf = QStringLiteral("\r\n");

// ---------------------------------------------------------------------------------------------
// Font metrics

// clang-format off
const struct {
  // The height passed to the constructor is asked; the remaining numbers are what the font must
  // report. The rows fit a width of 0.6 of the cell, a stroke of a 25th (a tenth for bold) and a
  // base line at 0.212 of the cell less half the stroke. For BoldStroke that is 424000 - 100000 =
  // 324000. The 150000 floor on the stroke shows in the normal and LED rows, while the small style
  // goes down to 0.
  const char* name; TQelFontStyleEnum style; int32_t asked;
  int32_t cell, width, stroke, baseLine;
} kFonts[] = {
    // 1748300 div 25 = 69932 is raised to the smallest stroke.
    {"NormalRaisedToMinimum", FSNormal,     1000000,  1748300,  1048980, 150000, 295640},
    {"SmallKeepsItsHeight",   FSSmall,      1000000,  1000000,  600000,  40000,  192000},
    {"BoldStroke",            FSNormalBold, 2000000,  2000000,  1200000, 200000, 324000},
    {"LEDAtTheMinimum",       FSLED,        1748300,  1748300,  1048980, 150000, 295640},
    // One above the minimum is kept; width truncates (1048980.6), bold stroke 174830.
    {"LEDBoldJustAbove",      FSLEDBold,    1748301,  1748301,  1048980, 174830, 283225},
    {"NormalLarge",           FSNormal,     10000000, 10000000, 6000000, 400000, 1920000},
    {"SmallTinyStroke",       FSSmall,      24,       24,       14,      0,      5},
};
// clang-format on

TEST(QelShFont, MetricsFollowTheCellHeightAndStyle) {
  for (const auto& c : kFonts) {
    SCOPED_TRACE(c.name);
    const TQelShFont font(c.asked, c.style);
    EXPECT_EQ(font.CellHeight(), c.cell);
    EXPECT_EQ(font.CellWidth(), c.width);
    EXPECT_EQ(font.StrokeWidth(), c.stroke);
    EXPECT_EQ(font.BaseLineOffset(), c.baseLine);
    // A font has no extent of its own, so its box and area stay zero whatever the cell height.
    EXPECT_EQ(font.BoundBox, TQelBox(0, 0, 0, 0));
    EXPECT_EQ(font.Area(), 0);
  }
  // The inverse of the width rule: 1048980 / 0.6 = 1748300.
  EXPECT_EQ(TQelShFont::GetCellHeight(1048980), 1748300);
}

// Both results would fit an int32, 480000000 for the width and about 833333333 for the height. The
// limit met here therefore lies in an intermediate step, and it must raise rather than wrap.
TEST(QelShFont, OverflowingMetricsRaise) {
  EXPECT_THROW(TQelShFont::GetCellWidth(800000000), EIntOverflow);
  EXPECT_THROW(TQelShFont::GetCellHeight(500000000), EIntOverflow);
  TQelShFont font(2000000, FSNormal);
  // 2000000 x 2000 = 4e9 passes the int32 range. Scaling reports this with ERangeError, not with
  // the EIntOverflow of the two calls above.
  EXPECT_THROW(font.Scale(2000), ERangeError);
}

TEST(QelShFont, ScaleHasNoMinimumAndClearsTheBox) {
  TQelShFont font(2000000, FSNormal);
  font.Scale(0.5);
  EXPECT_EQ(font.CellHeight(), 1000000);  // below the creation minimum, kept
  EXPECT_EQ(font.BoundBox, TQelBox::Cleared());
  // Factors compound on the current height: 1000000 x 2.5 = 2500000, not 2.5 times the original
  // 2000000.
  font.Scale(2.5);
  EXPECT_EQ(font.CellHeight(), 2500000);
}

TEST(QelShFont, CloneIgnoresTurnsAndKeepsTexts) {
  TQelShFont font(3000000, FSLEDBold);
  font.Purpose = QStringLiteral("Legend");
  font.Attr = QStringLiteral("a");
  // A quarter turn and mirroring are both requested, yet the copy must still equal the source.
  // Only the ID differs, since each object needs its own.
  const auto copy = font.Clone(90, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->ID(), font.ID());
  EXPECT_TRUE(copy->SameProperties(font));
  EXPECT_FALSE(font.ChangesOnRotation(90));
  EXPECT_EQ(copy->ShapeStyle(), ShsFont);
  EXPECT_EQ(copy->StyleDescr(), QStringLiteral("Font"));

  // Either difference alone breaks equality, even a height that is one nanometre off.
  const TQelShFont otherStyle(3000000, FSLED);
  const TQelShFont otherHeight(3000001, FSLEDBold);
  EXPECT_FALSE(TQelShFont(3000000, FSLEDBold).SameProperties(otherStyle));
  EXPECT_FALSE(TQelShFont(3000000, FSLEDBold).SameProperties(otherHeight));
}

TEST(QelShFont, TextUsesTheInvariantFormat) {
  // With German as the default locale, formatting that followed it would write a decimal comma.
  // The strings are built under that setting and the C locale is put back before they are
  // compared, so later tests are not affected.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString normal = TQelShFont(1000000, FSNormal).ToString();
  const QString boldLed = TQelShFont(2000000, FSLEDBold).ToString();
  const QString small = TQelShFont(1234567, FSSmall).ToString();
  QLocale::setDefault(QLocale::c());
  // The height shown is the effective one: 1000000 was asked for, but the normal style raised it
  // to 1748300, hence 1.7483 mm. A whole number keeps one decimal, as in 2.0 on the next check.
  EXPECT_TRUE(normal.endsWith(crlf + QStringLiteral("Normal font, Cell height: 1.7483 mm")))
      << normal.toStdString();
  EXPECT_TRUE(boldLed.endsWith(crlf + QStringLiteral("Bold LED font, Cell height: 2.0 mm")));
  EXPECT_TRUE(small.endsWith(crlf + QStringLiteral("Small font, Cell height: 1.234567 mm")));
}

TEST(QelShFont, StreamRecordHoldsHeightAndStyle) {
  TQelShFont font(2000000, FSLED);
  font.Purpose = QStringLiteral("p");
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  font.WriteToStream(buffer);
  buffer.seek(0);
  // The class ID, object ID, purpose and attribute come first, then the font's own height and
  // style byte. Attr was never set, so its string reads back empty.
  EXPECT_EQ(BinaryStream::readUInt8(buffer), CTQelShFont);
  EXPECT_EQ(BinaryStream::readInt32(buffer), font.ID());
  EXPECT_EQ(BinaryStream::readString(buffer), QStringLiteral("p"));
  EXPECT_EQ(BinaryStream::readString(buffer), QString());
  EXPECT_EQ(BinaryStream::readInt32(buffer), 2000000);
  EXPECT_EQ(BinaryStream::readUInt8(buffer), FSLED);
  EXPECT_TRUE(buffer.atEnd());
}

// ---------------------------------------------------------------------------------------------
// Texts

class QelFeTextItem : public testing::Test {
protected:
  TQelShFont font{2000000, FSNormal};  // cell width 1200000
};

// "AB" at (1000, 2000): L = 2400000, H = 2000000.
// clang-format off
const struct { const char* name; float rotation; bool mirrored; TQelBox box; } kBoxes[] = {
    {"Upright",          0,        false, {1000, 2000, 2401000, 2002000}},
    {"UprightMirrored",  0,        true,  {-2399000, 2000, 1000, 2002000}},
    {"Quarter",          90,       false, {-1999000, 2000, 1000, 2402000}},
    {"QuarterMirrored",  90,       true,  {1000, 2000, 2001000, 2402000}},
    {"Half",             180,      false, {-2399000, -1998000, 1000, 2000}},
    {"HalfMirrored",     180,      true,  {1000, -1998000, 2401000, 2000}},
    {"ThreeQuarter",     270,      false, {1000, -2398000, 2001000, 2000}},
    {"ThreeMirrored",    270,      true,  {-1999000, -2398000, 1000, 2000}},
    {"NoiseIsQuarter",   90.005f,  false, {-1999000, 2000, 1000, 2402000}},  // within 0.0001 x 90
    {"OddAngleUpright",  45,       false, {1000, 2000, 2401000, 2002000}},
    {"FullTurnUpright",  360,      false, {1000, 2000, 2401000, 2002000}},
};
// clang-format on

TEST_F(QelFeTextItem, BoxComesFromTheCellsAlone) {
  for (const auto& c : kBoxes) {
    SCOPED_TRACE(c.name);
    // The last argument is false, so the location is the corner of the first cell and not a point
    // on the base line. At a quarter turn the length runs up Y and the height towards negative X:
    // west is 1000 - 2000000 = -1999000 and north is 2000 + 2400000 = 2402000.
    const TQelFeTextItem text({1000, 2000}, &font, QStringLiteral("AB"), c.rotation, c.mirrored,
                              false);
    EXPECT_EQ(text.BoundBox, c.box);
    EXPECT_EQ(text.Rotation(), c.rotation);  // kept as given
    // The area counts 12 percent of the box as covered. For the upright row that is 0.12 x 2400000
    // x 2000000 = 576000000000, which needs 64 bits.
    EXPECT_EQ(text.Area(), std::llround(0.12 * double(c.box.GetArea())));
  }
}

TEST_F(QelFeTextItem, EmptyTextIsALineOfCellHeight) {
  const TQelFeTextItem text({5, 7}, &font, QString(), 0, false, false);
  // No characters means zero length, so west equals east, but the height of one cell remains: 7 +
  // 2000000 = 2000007.
  EXPECT_EQ(text.BoundBox, TQelBox(5, 7, 5, 2000007));
  EXPECT_EQ(text.Area(), 0);
}

TEST_F(QelFeTextItem, TooLongATextOverflows) {
  TQelShFont huge(700000000, FSNormal);  // cell width 4.2e8: six cells pass 2^31
  // Five cells are 2100000000 and just fit below 2147483647; six are 2520000000 and do not.
  EXPECT_NO_THROW(TQelFeTextItem({0, 0}, &huge, QStringLiteral("ABCDE"), 0, false, false));
  EXPECT_THROW(TQelFeTextItem({0, 0}, &huge, QStringLiteral("ABCDEF"), 0, false, false),
               EIntOverflow);
  // Here the length is harmless and the sum with the location overflows: 2147000000 + 1200000 =
  // 2148200000.
  EXPECT_THROW(TQelFeTextItem::PreCalculateBoundingBox({2147000000, 0}, QStringLiteral("A"),
                                                       2000000, 0, false),
               EIntOverflow);
}

// The normal font's base line lies 295640 nm above the cell's bottom.
// clang-format off
const struct { const char* name; float rotation; bool mirrored; TQelPoint cell; } kBaseLines[] = {
    {"Upright",         0,   false, {0, -295640}},
    {"UprightMirrored", 0,   true,  {0, -295640}},
    {"Quarter",         90,  false, {295640, 0}},
    {"QuarterMirrored", 90,  true,  {-295640, 0}},
    {"Half",            180, false, {0, 295640}},
    {"ThreeQuarter",    270, false, {-295640, 0}},
    {"ThreeMirrored",   270, true,  {295640, 0}},
    {"OddAngleStays",   30,  false, {0, 0}},
};
// clang-format on

TEST(QelFeTextItemBaseLine, LocationMovesFromTheBaseLineToTheCell) {
  // The asked height is raised to 1748300, which is where the offset of 295640 in the table comes
  // from.
  TQelShFont font(1000000, FSNormal);
  for (const auto& c : kBaseLines) {
    SCOPED_TRACE(c.name);
    // The location is given on the base line here, and the item must move it to the cell's bottom.
    // That direction turns with the text: down for upright, towards positive X at a quarter turn,
    // and the opposite way along X when mirrored. An angle that is no quarter turn, such as 30,
    // gets no shift.
    const TQelFeTextItem onBaseLine({0, 0}, &font, QStringLiteral("X"), c.rotation, c.mirrored,
                                    true);
    EXPECT_EQ(onBaseLine.Location(), c.cell);
    const TQelFeTextItem plain({0, 0}, &font, QStringLiteral("X"), c.rotation, c.mirrored, false);
    EXPECT_EQ(plain.Location(), TQelPoint(0, 0));
  }
}

// clang-format off
const struct { const char* name; float value; float snapped; } kSnaps[] = {
    {"JustBelowHalfway", 44,    0},   {"HalfwayGoesUp", 45,     90},  {"Quarter", 90, 90},
    {"TieToQuarter",     135,   90},  {"TieToHalf",     225,    180}, {"TieToThree", 315, 270},
    {"NearlyFull",       316,   0},   {"MinusQuarter",  -90,    270}, {"MinusFull", -360, 0},
    {"TwoTurns",         720,   0},   {"TwoTurnsAndHalf", 900,  180}, {"NegativeTiny", -0.5f, 0},
    // These spun for ever when the value was brought into range by repeated subtraction.
    {"Huge",             1e30f, 0},   {"HugeNegative", -3e38f,  0},
};
// clang-format on

TEST_F(QelFeTextItem, RotationSnapsToQuarterTurns) {
  for (const auto& c : kSnaps) {
    SCOPED_TRACE(c.name);
    // Starting at 0 and setting the angle afterwards matters, because the constructor keeps an
    // angle as given while SetRotation snaps it. The angle is first brought into one turn, so 900
    // becomes 180 and -90 becomes 270. A tie goes to the lower quarter turn, 135 to 90, except
    // that 45 goes up to 90.
    TQelFeTextItem text({0, 0}, &font, QStringLiteral("A"), 0, false, false);
    text.SetRotation(c.value);
    const float r = text.Rotation();
    // For these magnitudes the remainder depends on the exact float nearest to the written number,
    // so any quarter turn is accepted and the snapped column is not consulted. The prefix matches
    // both Huge and HugeNegative.
    if (std::string(c.name).starts_with("Huge")) {
      EXPECT_TRUE(r == 0 || r == 90 || r == 180 || r == 270) << r;
    } else {
      EXPECT_EQ(r, c.snapped);
    }
  }
}

TEST_F(QelFeTextItem, NonFiniteRotationIsRefused) {
  TQelFeTextItem text({0, 0}, &font, QStringLiteral("A"), 180, false, false);
  for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
    // A try block is used instead of EXPECT_THROW so that the message can be compared too.
    try {
      text.SetRotation(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid rotation angle"));
    }
    // A refused angle must leave the earlier one in place, so the check has to come before the
    // assignment.
    EXPECT_EQ(text.Rotation(), 180);
  }
  EXPECT_THROW(text.Rotate(std::numeric_limits<double>::infinity()), ERangeError);
}

// clang-format off
const struct { const char* name; float rotation; bool mirrored; bool ccw; float after; } kQuarterTurns[] = {
    {"CcwFrom270ReachesFullTurn",  270, false, true,  360},  // 360 itself stays
    {"CwFromZeroWraps",            0,   false, false, 270},
    {"MirroredCcwTurnsBack",       90,  true,  true,  0},
    {"MirroredCwTurnsOn",          0,   true,  false, 90},
    {"FromFullTurnOnward",         360, false, true,  90},   // 450 loses one turn
};
// clang-format on

TEST_F(QelFeTextItem, QuarterTurnsFollowTheMirrorFlag) {
  for (const auto& c : kQuarterTurns) {
    SCOPED_TRACE(c.name);
    TQelFeTextItem text({1000000, 0}, &font, QStringLiteral("AB"), c.rotation, c.mirrored, false);
    text.Rotate90(c.ccw);
    EXPECT_EQ(text.Rotation(), c.after);
    // The location turns about the origin by the requested direction alone. Only the angle counts
    // the other way when the text is mirrored, as in MirroredCcwTurnsBack, where 90 becomes 0.
    EXPECT_EQ(text.Location(), c.ccw ? TQelPoint(0, 1000000) : TQelPoint(0, -1000000));
    // The box must have been recomputed from the new location and angle. Leaving out that step
    // would keep the box of the old position.
    EXPECT_EQ(text.BoundBox, TQelFeTextItem::PreCalculateBoundingBox(text.Location(), text.Text(),
                                                                     2000000, c.after, c.mirrored));
  }
}

TEST_F(QelFeTextItem, GeneralRotationTurnsLocationAndAngle) {
  TQelFeTextItem text({1000000, 0}, &font, QStringLiteral("AB"), 0, false, false);
  text.Rotate(90);
  // A general angle goes through floating point, so the location may be off by a nanometre or two,
  // while the angle itself is exact.
  EXPECT_NEAR(text.Location().X, 0, 2);
  EXPECT_NEAR(text.Location().Y, 1000000, 2);
  EXPECT_EQ(text.Rotation(), 90);
  EXPECT_EQ(text.BoundBox.GetWidth(), 2000000);  // recomputed for the quarter turn

  TQelFeTextItem mirrored({0, 0}, &font, QStringLiteral("AB"), 0, true, false);
  mirrored.Rotate(45);
  // For a mirrored text the turn is subtracted: 0 - 45 = -45, which is brought into range as 315.
  EXPECT_EQ(mirrored.Rotation(), 315);
  // A huge angle is reduced once instead of growing the rotation without bound.
  mirrored.Rotate(1e20);
  EXPECT_GE(mirrored.Rotation(), 0);
  EXPECT_LE(mirrored.Rotation(), 360);
}

TEST_F(QelFeTextItem, MirrorFlipsTheFlagAndTheBox) {
  TQelFeTextItem text({1000, 0}, &font, QStringLiteral("AB"), 0, false, false);
  // X is reflected about 0, taking 1000 to -1000, and the mirrored text then runs towards negative
  // X: -1000 - 2400000 = -2401000.
  text.Mirror(0, true);
  EXPECT_TRUE(text.Mirrored());
  EXPECT_EQ(text.Location(), TQelPoint(-1000, 0));
  EXPECT_EQ(text.BoundBox, TQelBox(-2401000, 0, -1000, 2000000));
  text.Mirror(0, true);
  EXPECT_FALSE(text.Mirrored());
  EXPECT_EQ(text.BoundBox, TQelBox(1000, 0, 2401000, 2000000));
}

// Turned over either way, a text covers the mirror image of what it covered: over the X axis the
// mirrored text is also turned half round.
TEST_F(QelFeTextItem, MirroredTextCoversTheMirrorImageOfItsBox) {
  // An origin other than 0 shows whether the axis is taken into account; each coordinate maps to
  // 600000 minus itself.
  const int32_t origin = 300000;
  for (const float rotation : {0.0f, 90.0f, 180.0f, 270.0f}) {
    for (const bool mirrored : {false, true}) {
      for (const bool xMirror : {true, false}) {
        SCOPED_TRACE(testing::Message() << rotation << " " << mirrored << " " << xMirror);
        TQelFeTextItem text({1000000, 500000}, &font, QStringLiteral("AB"), rotation, mirrored,
                            false);
        const TQelBox b = text.BoundBox;
        // Reflection swaps the two edges, so the old east gives the new west. Upright and
        // unmirrored, the box spans X 1000000 to 3400000 and becomes -2800000 to -400000.
        const TQelBox want = xMirror
                                 ? TQelBox(2 * origin - b.E, b.S, 2 * origin - b.W, b.N)
                                 : TQelBox(b.W, 2 * origin - b.N, b.E, 2 * origin - b.S);
        text.Mirror(origin, xMirror);
        EXPECT_NE(text.Mirrored(), mirrored);
        EXPECT_EQ(text.BoundBox, want);
      }
    }
  }
}

// clang-format off
const struct { const char* name; float rotation; bool mirrored; float angle; bool mirror; float after; bool nowMirrored; } kClones[] = {
    {"TurnedOn",            0,   false, 90,  false, 90,  false},
    {"TurnedPastFullTurn",  270, false, 180, false, 90,  false},
    {"MirroringCountsBack", 0,   false, 90,  true,  270, true},
    {"MirroredTwice",       90,  true,  0,   true,  90,  false},
    // Whole degrees, and a negative remainder becomes the same angle in one turn.
    {"NegativeIntoRange",   0,   false, -90, false, 270, false},
    {"FractionRounded",     0,   false, 30.4f, false, 30, false},
};
// clang-format on

TEST_F(QelFeTextItem, CloneTurnsAboutTheOriginThenMoves) {
  for (const auto& c : kClones) {
    SCOPED_TRACE(c.name);
    TQelFeTextItem text({1000000, 0}, &font, QStringLiteral("AB"), c.rotation, c.mirrored, false);
    text.SetDes(QStringLiteral("T1"));
    const auto clone = text.Clone({5, 7}, c.angle, c.mirror);
    // The cast to a reference throws if the clone is of another class, so the checks below cannot
    // run on the wrong type.
    const auto& t = dynamic_cast<const TQelFeTextItem&>(*clone);
    EXPECT_NE(t.ID(), text.ID());
    EXPECT_EQ(t.Text(), QStringLiteral("AB"));
    EXPECT_EQ(t.Des(), QStringLiteral("T1"));
    // The clone refers to the same font object; it does not get a font of its own.
    EXPECT_EQ(t.Font(), &font);
    EXPECT_EQ(t.Rotation(), c.after);
    EXPECT_EQ(t.Mirrored(), c.nowMirrored);
  }
  const TQelFeTextItem text({1000000, 0}, &font, QStringLiteral("AB"), 0, false, false);
  // Turning first takes (1000000, 0) to (0, 1000000), and adding (5, 7) gives (5, 1000007). Moving
  // before turning would swing the offset around as well.
  const auto turned = text.Clone({5, 7}, 90, false);
  EXPECT_NEAR(turned->Location().X, 5, 2);
  EXPECT_NEAR(turned->Location().Y, 1000007, 2);
}

TEST_F(QelFeTextItem, NeverColocated) {
  const TQelFeTextItem text({0, 0}, &font, QStringLiteral("A"), 0, false, false);
  // Even the item itself does not count as colocated, in either comparison mode.
  EXPECT_FALSE(text.Colocated(text, false));
  EXPECT_FALSE(text.Colocated(text, true));
}

// clang-format off
const struct { const char* name; float rotation; bool mirrored; const char* lastLine; } kTexts[] = {
    {"Plain",           0,  false, "Text: AB"},
    {"Rotated",         90, false, "Rotated"},
    {"Mirrored",        0,  true,  "Mirrored"},
    {"RotatedMirrored", 90, true,  "Rotated, Mirrored"},
};
// clang-format on

TEST_F(QelFeTextItem, TextNamesRotationAndMirror) {
  for (const auto& c : kTexts) {
    SCOPED_TRACE(c.name);
    const TQelFeTextItem text({0, 0}, &font, QStringLiteral("AB"), c.rotation, c.mirrored, false);
    // The rotation and mirror line is written only when one of them applies, so a plain text ends
    // with its Text line.
    const QStringList lines = text.ToString().split(crlf);
    EXPECT_EQ(lines.last(), QString::fromUtf8(c.lastLine));
    EXPECT_TRUE(lines.contains(QStringLiteral("Text: AB")));
    EXPECT_EQ(lines.first(), QStringLiteral("TQelFeTextItem"));
  }
}

TEST_F(QelFeTextItem, VisitorsAndClassIDs) {
  TQelFeTextItem text({0, 0}, &font, QStringLiteral("A"), 0, false, false);
  featuretest::RecordingVisitor v;
  text.AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.Called, QStringLiteral("VisitQelFeTextItem"));
  // A font has no visitor operation of its own here and arrives through the general shape one,
  // whereas a text has its own.
  font.AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.Called, QStringLiteral("VisitQelShape"));
  EXPECT_EQ(text.ClassID(), CTQelFeTextItem);
  EXPECT_EQ(font.ClassID(), CTQelShFont);
}

TEST_F(QelFeTextItem, StreamRecordFollowsTheFeatureFields) {
  TQelFeTextItem text({-5, 6}, &font, QStringLiteral("P/N 42"), 270, true, false);
  text.SetNetName(QStringLiteral("GND"));
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  text.WriteToStream(buffer);
  buffer.seek(0);
  using namespace BinaryStream;
  EXPECT_EQ(readUInt8(buffer), CTQelFeTextItem);
  EXPECT_EQ(readInt32(buffer), text.ID());
  EXPECT_EQ(readInt32(buffer), font.ID());
  EXPECT_EQ(readInt32(buffer), -5);
  EXPECT_EQ(readInt32(buffer), 6);
  // Elements of a braced list are evaluated left to right, so the five strings are read in stream
  // order; the net name is the second of them.
  const QString texts[] = {readString(buffer), readString(buffer), readString(buffer),
                           readString(buffer), readString(buffer)};
  EXPECT_EQ(texts[1], QStringLiteral("GND"));
  // The text item's own fields follow the common ones: mirror flag, angle, then the text.
  EXPECT_TRUE(readBoolean(buffer));
  EXPECT_EQ(readSingle(buffer), 270.0f);
  EXPECT_EQ(readString(buffer), QStringLiteral("P/N 42"));
  EXPECT_TRUE(buffer.atEnd());
}

TEST(QelFeTextItemShape, AMissingFontGivesAPointHighBox) {
  TQelFeTextItem text({3, 4}, nullptr, QStringLiteral("ABC"), 0, false, false);
  EXPECT_EQ(text.Font(), nullptr);
  // Without a font there is no cell size, so the length of the text has no effect and the box
  // shrinks to the location.
  EXPECT_EQ(text.BoundBox, TQelBox(3, 4, 3, 4));
  EXPECT_THROW(TQelFeTextItem({0, 0}, nullptr, QStringLiteral("A"),
                              std::numeric_limits<float>::infinity(), false, true),
               Exception);
}

}  // namespace
