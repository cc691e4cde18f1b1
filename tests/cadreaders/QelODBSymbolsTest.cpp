/*
 * Turns ODB++ symbols into shapes and compares them as short texts, so a case table can hold each
 * expected shape as a string. Standard names, which carry their sizes, go through odbParseSymbol;
 * the drawings of a job's own symbols go through odbReadUserSymbol, which adds a shape to a list
 * and its notices to a string list. That list can be handed back to odbParseSymbol, where a shape
 * of the same name wins over the standard reading. Failures are compared by their full message,
 * because it quotes the input that caused them.
 */
#include "cadreaders/QelODBSymbols.h"

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "cadreaders/QelODBCommon.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A shape as a short text: kind, sizes in nm, style, rotation and the kind's own fields.
QString describe(const TQelShape& s) {
  // The first cast that succeeds decides the text, so a class that derives from another one in
  // this chain has to be tried before its base; otherwise the base's shorter text would hide the
  // extra fields.
  if (auto* t = dynamic_cast<const TQelShThermal*>(&s))
    return QStringLiteral("thermal %1/%2 spoke %3 x%4 rot %5").arg(t->Width()).arg(t->Inner()).arg(t->SpokeWidth()).arg(t->SpokeCount()).arg(t->Rotation());
  if (auto* d = dynamic_cast<const TQelShDonut*>(&s))
    return QStringLiteral("donut %1/%2 style %3").arg(d->Width()).arg(d->Inner()).arg(int(d->Style()));
  // Corners print as digits, NE 1, NW 2, SW 3 and SE 4, and a plain corner prints nothing. A cut
  // on NE and SW alone therefore reads "corners 13", and one on all four "corners 1234".
  if (auto* r = dynamic_cast<const TQelShRounded*>(&s))
    return QStringLiteral("rounded %1x%2 cut %3 style %4 corners %5%6%7%8")
        .arg(r->Width()).arg(r->Height()).arg(r->Cut()).arg(int(r->Style()))
        .arg(r->NE() ? "1" : "").arg(r->NW() ? "2" : "").arg(r->SW() ? "3" : "").arg(r->SE() ? "4" : "");
  if (auto* r = dynamic_cast<const TQelShRect*>(&s))
    return QStringLiteral("rect %1x%2 style %3 rot %4").arg(r->Width()).arg(r->Height()).arg(int(r->Style())).arg(r->Rotation());
  if (auto* b = dynamic_cast<const TQelShBasic*>(&s))
    return QStringLiteral("basic %1 style %2").arg(b->Width()).arg(int(b->Style()));
  if (auto* d = dynamic_cast<const TQelShDrillTool*>(&s))
    return QStringLiteral("drill %1 %2").arg(d->Width()).arg(d->Name());
  // Only the number of primitives is shown, so tests that care about the parts themselves have to
  // cast to the user shape and look inside.
  if (auto* u = dynamic_cast<const TQelShUserShape*>(&s)) return QStringLiteral("user %1").arg(u->Prims().Count());
  // Any other shape reads as a question mark. The case of an arc that does not close relies on
  // this: it asks for one shape that is none of the kinds above.
  return QStringLiteral("?");
}

}  // namespace

TEST(ODBSymbols, StandardNames) {
  struct Case {
    const char* line;
    bool metric;
    // When set, a round symbol becomes a drill tool named NP instead of a plain round shape; "r10"
    // is tried both ways.
    bool mech;
    QString shape;
  };
  // Styles are written as enum numbers on both sides, so the expected texts follow the enum if its
  // values are renumbered.
  const auto st = [](TQelShapeEnum e) { return QString::number(int(e)); };
  // Sizes are nanometres: 10 mils are 10 * 25400 = 254000, and 0.5 micron is 500. An oval is
  // stored with its longer side first, so oval10x30 gives the same 762000x254000 as oval30x10 and
  // differs by a rotation of 90. Names are matched without regard to case, as RECT20X10 shows.
  const std::vector<Case> cases = {
      {"$0 r10", false, false, "basic 254000 style " + st(ShRound)},
      {"$1 r10", false, true, "drill 254000 NP"},
      {"$2 r250 M", false, false, "basic 250000 style " + st(ShRound)},
      {"$3 r250 I", true, false, "basic 6350000 style " + st(ShRound)},
      {"$4 s0.5", true, false, "basic 500 style " + st(ShSquare)},
      {"$5 rect20x10", false, false, "rect 508000x254000 style " + st(ShRect) + " rot 0"},
      {"$6 rect200x100xr25", true, false, "rounded 200000x100000 cut 25000 style " + st(ShRound) + " corners 1234"},
      {"$7 rect200x100xc25x13", true, false, "rounded 200000x100000 cut 25000 style " + st(ShChamfer) + " corners 13"},
      {"$8 oval30x10", false, false, "rect 762000x254000 style " + st(ShOval) + " rot 0"},
      {"$9 oval10x30", false, false, "rect 762000x254000 style " + st(ShOval) + " rot 90"},
      {"$10 di20x30", true, false, "rect 20000x30000 style " + st(ShDiamond) + " rot 0"},
      {"$11 oct100x100x20", true, false, "rounded 100000x100000 cut 20000 style " + st(ShChamfer) + " corners 1234"},
      {"$12 donut_r60x30", true, false, "donut 60000/30000 style " + st(ShRound)},
      {"$13 donut_s60x30", true, false, "donut 60000/30000 style " + st(ShSquare)},
      {"$14 tri40x20", true, false, "rect 40000x20000 style " + st(ShTriangle) + " rot 0"},
      {"$15 el40x20", true, false, "rect 40000x20000 style " + st(ShEllipse) + " rot 0"},
      {"$16 ths100x80x45x4x10", true, false, "thermal 100000/80000 spoke 10000 x4 rot 45"},
      {"$17 ths100x80x0xax10", true, false, "thermal 100000/80000 spoke 10000 x4 rot 0"},
      {"$18 RECT20X10", false, false, "rect 508000x254000 style " + st(ShRect) + " rot 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto shape = odbParseSymbol(QString::fromLatin1(c.line), c.metric, c.mech, nullptr);
    EXPECT_EQ(describe(*shape), c.shape);
    // The tag is the number after the dollar sign: for "$12 donut_r60x30" the part before the
    // first blank is "$12", and dropping one character leaves 12.
    EXPECT_EQ(shape->Tag(), QString::fromLatin1(c.line).section(' ', 0, 0).mid(1).toInt());
  }
}

TEST(ODBSymbols, UnsupportedNamesFailWithTheirText) {
  // Known but unsupported kinds each have their own text, while a name with a missing size, a
  // dangling "x", an unknown word or no name at all falls through to the general one. Several
  // names share a beginning, such as donut_s and donut_sr, or th and thr, so these cases also pin
  // that the longer prefix is not taken for the shorter.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"$1 rc10x10x2", "Rect thermal shape not yet supported"},
      {"$1 s_ths10x8x0x4x2", "Square thermal shape not yet supported"},
      {"$1 sr_ths10x8", "SR thermal shape not yet supported"},
      {"$1 smd10", "smd shape not yet supported"},
      {"$1 oval_h10x5", "Half oval shape not yet supported"},
      {"$1 donut_rc10x5x2", "Rectangle donut shape not yet supported"},
      {"$1 donut_sr10x5", "Square/round donut shape not yet supported"},
      {"$1 donut_s10x5x1", "Rounded square donut shape not yet supported"},
      {"$1 donut_o10x5x2", "Complex donut shape not yet supported"},
      {"$1 hex_l10x5x2", "Hexagon shape not yet supported"},
      {"$1 bfr10", "Butterfly shape not yet supported"},
      {"$1 th10x8x0x4x2", "Round thermal shape not yet supported"},
      {"$1 o_ths10x8", "Oval thermal shape not yet supported"},
      {"$1 moire1x2x3x4x5x6", "Moire shape not yet supported"},
      {"$1 hole10xpx1x1", "Hole shape not yet supported"},
      {"$1 null0", "Null shape not yet supported"},
      {"$1 rect10", "Unrecognized symbol definition"},
      {"$1 rect10x5x", "Unrecognized symbol definition"},
      {"$1 zzz", "Unrecognized symbol definition"},
      {"$1", "Unrecognized symbol definition"},
  };
  for (const auto& [line, text] : cases) {
    SCOPED_TRACE(line);
    try {
      odbParseSymbol(QString::fromLatin1(line), false, false, nullptr);
      // Reached when the call returns normally. It records a failure without leaving the test, so
      // the remaining names are still tried.
      ADD_FAILURE() << "no failure";
    } catch (const EODBException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unable to create ODB++ job: %1: %2").arg(QLatin1String(text), QLatin1String(line)));
    }
  }
  // A name of the right form with a bad number fails differently from an unknown name: a decimal
  // comma is a conversion error and not an EODBException.
  EXPECT_THROW(odbParseSymbol(QStringLiteral("$1 r1,5"), false, false, nullptr), EConvertError);
  // 1e12 mils would be 2.54e16 nm, far beyond a 32-bit coordinate, so the size is refused instead
  // of wrapping round.
  EXPECT_THROW(odbParseSymbol(QStringLiteral("$1 r1e12"), false, false, nullptr), ERangeError);
}

TEST(ODBSymbols, RoundedThermalHasRoundEndsBesideEverySpoke) {
  // 1000/800 um, four spokes of 100 um at 45 degrees: the thermal with spokes widened by the ring
  // width, then pads of the ring width on the mean circle, the same number beside each opening.
  const auto shape = odbParseSymbol(QStringLiteral("$3 thr1000x800x45x4x100"), true, false, nullptr);
  const auto* user = dynamic_cast<const TQelShUserShape*>(shape.get());
  ASSERT_NE(user, nullptr);
  // Guards the reads by index below: item 0 is the thermal and the pads start at 1.
  ASSERT_GT(user->Prims().Count(), 1);
  const auto* th = dynamic_cast<const TQelShThermal*>(user->Prims().GetItem(0));
  ASSERT_NE(th, nullptr);
  // The ring is (1000 - 800) / 2 = 100 um wide, so the 100 um spoke grows to 200 um, which is the
  // 200000 here.
  EXPECT_EQ(describe(*th), QStringLiteral("thermal 1000000/800000 spoke 200000 x4 rot 45"));
  // Ring ends from 12.909 to 19.099 degrees off each spoke in steps of 2.546: three on each side.
  EXPECT_EQ(user->Prims().Count() - 1, 4 * 2 * 3);
  // Expected place of a pad on the mean circle, whose radius is (500 + 400) / 2 = 450 um. The 2 nm
  // tolerance leaves room for rounding to whole nanometres.
  const auto near = [](TQelPoint p, double deg) {
    EXPECT_NEAR(p.X, 450000 * std::cos(deg * M_PI / 180), 2) << deg;
    EXPECT_NEAR(p.Y, 450000 * std::sin(deg * M_PI / 180), 2) << deg;
  };
  // These two pin the order of the pads as well as their angles: pad 1 is the nearest one below
  // the 45 degree spoke, pad 4 the second one above it. The step of 2.546479 degrees is 20 um
  // along the mean circle.
  near(user->Locs().GetPoint(1), 45 - 12.909234);
  near(user->Locs().GetPoint(4), 45 + 12.909234 + 2.546479);
  for (qsizetype i = 1; i < user->Prims().Count(); ++i) {
    EXPECT_EQ(describe(*user->Prims().GetItem(i)), QStringLiteral("basic 100000 style %1").arg(int(ShRound)));
    const TQelPoint at = user->Locs().GetPoint(i);
    EXPECT_NEAR(std::hypot(at.X, at.Y), 450000, 2);
    // Each pad lies beside a spoke opening: the angle to the nearest spoke is past half the gap.
    double deg = std::atan2(at.Y, at.X) * 180 / M_PI - 45;
    // Folds the angle into -45 to 45 degrees around the nearest of the four spokes; adding 720
    // first keeps the argument of fmod positive. A pad at 32.09 degrees is -12.91 off the first
    // spoke, becomes 752.09, leaves 32.09 after fmod and ends as -12.91 again.
    deg = std::fmod(deg + 720 + 45, 90) - 45;
    // Half of the 100 um spoke as an angle on the mean circle: 50 um at 7.854 um per degree is
    // about 6.37 degrees.
    EXPECT_GT(std::abs(deg), 100.0 / 2 / (2 * M_PI * 450 / 360));
    EXPECT_LT(std::abs(deg), 45);
  }
}

TEST(ODBSymbols, UserSymbolNamesFromMemberPaths) {
  // The name comes back in lower case, with either kind of slash and with or without the .Z
  // ending. "symbols" must be a whole path part, so mysymbols does not count, and a path that is
  // no symbol's features file gives an empty name.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"job/symbols/pad_a/features", "pad_a"},
      {"JOB/SYMBOLS/PAD_A/FEATURES.Z", "pad_a"},
      {"job\\symbols\\Pad_B\\features", "pad_b"},
      {"symbols/x/features.Z", "x"},
      {"job/symbols/pad_a/attrlist", ""},
      {"job/mysymbols/pad_a/features", ""},
      {"job/steps/pcb/layers/top/features", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(odbUserSymbolName(QString::fromLatin1(path)), QString::fromLatin1(name)) << path;
}

TEST(ODBSymbols, UserSymbolsFromTheirFeaturesFiles) {
  struct Case {
    const char* name;
    const char* text;
    QString shape;  // "" when nothing is added
  };
  const auto st = [](TQelShapeEnum e) { return QString::number(int(e)); };
  // Coordinates are in the file's unit, but symbol sizes are in microns or mils. A 1 mm line with
  // an r200 brush is 1000000 + 200000 long, hence 1200000x200000; 0.1 inch with an r10 brush is
  // 2540000 + 254000 = 2794000. A rectangle turned by a quarter has its sides swapped and keeps
  // rotation 0, while a triangle keeps its sizes and stores the angle. Orientation 1 is clockwise,
  // so it reads as 270.
  const std::vector<Case> cases = {
      {"no lines", "# nothing\n", ""},
      {"no elements", "U MM\n$0 r100\n", ""},
      {"a rectangle surface", "U MM\nS P 0\nOB -1 -0.5 I\nOS 1 -0.5\nOS 1 0.5\nOS -1 0.5\nOS -1 -0.5\nOE\nSE\n",
       "rect 2000000x1000000 style " + st(ShRect) + " rot 0"},
      {"a square surface", "U MM\nS P 0\nOB 0 0 I\nOS 1 0\nOS 1 1\nOS 0 1\nOS 0 0\nOE\nSE\n", "basic 1000000 style " + st(ShSquare)},
      {"a closing arc", "U MM\nS P 0\nOB 1 0 I\nOC 1 0 0 0 Y\nOE\nSE\n", "basic 2000000 style " + st(ShRound)},
      {"an arc that does not close", "U MM\nS P 0\nOB 1 0 I\nOC 0 1 0 0 Y\nOE\nSE\n", "?"},
      {"a round line", "U MM\n$0 r200\nL 0 0 0 1 0 P 0\n", "rect 1200000x200000 style " + st(ShOval) + " rot 90"},
      {"a pad and a line", "U INCH\n$0 r10\n$1 s5\nP 0 0 0 P 0 0\nL 0 0 1 0 1 P 0\n", "user 2"},
      // A brush is a symbol dimension: mils in an inch file, unless its own unit word says microns.
      {"an inch line", "U INCH\n$0 r10\nL 0 0 0 0.1 0 P 0\n", "rect 2794000x254000 style " + st(ShOval) + " rot 90"},
      {"a micron brush in an inch file", "U INCH\n$0 r200 M\nL 0 0 0 0.1 0 P 0\n", "rect 2740000x200000 style " + st(ShOval) + " rot 90"},
      {"a mil brush in a metric file", "U MM\n$0 s10 I\nL 0 0 1 0 0 P 0\n", "rect 1254000x254000 style " + st(ShRect) + " rot 0"},
      {"a turned pad", "U MM\n$0 rect2000x1000\nP 0 0 0 P 0 1\n", "rect 1000000x2000000 style " + st(ShRect) + " rot 0"},
      // A triangle shows the direction of a turn; mirrored orientations end as a layer's pads do
      // (mirrored, then turned clockwise).
      {"a triangle, orientation 1", "U MM\n$0 tri1000x2000\nP 0 0 0 P 0 1\n", "rect 1000000x2000000 style " + st(ShTriangle) + " rot 270"},
      {"a triangle, orientation 2", "U MM\n$0 tri1000x2000\nP 0 0 0 P 0 2\n", "rect 1000000x2000000 style " + st(ShTriangle) + " rot 180"},
      {"a triangle, orientation 3", "U MM\n$0 tri1000x2000\nP 0 0 0 P 0 3\n", "rect 1000000x2000000 style " + st(ShTriangle) + " rot 90"},
      {"a triangle, orientation 5", "U MM\n$0 tri1000x2000\nP 0 0 0 P 0 5\n", "rect 1000000x2000000 style " + st(ShTriangle) + " rot 270"},
      {"a triangle, orientation 8", "U MM\n$0 tri1000x2000\nP 0 0 0 P 0 8 30\n", "rect 1000000x2000000 style " + st(ShTriangle) + " rot -30"},
      // A thermal's spokes at an odd angle show a mirror that a triangle's symmetry hides.
      {"a thermal, orientation 4", "U MM\n$0 ths2000x1000x10x4x200\nP 0 0 0 P 0 4\n", "thermal 2000000/1000000 spoke 200000 x4 rot 170"},
      {"a triangle, orientation 9", "U MM\n$0 tri1000x2000\nP 0 0 0 P 0 9 30\n", "rect 1000000x2000000 style " + st(ShTriangle) + " rot -30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQelListShape list;
    QStringList warnings;
    odbReadUserSymbol(QStringLiteral("sym"), QByteArray(c.text), list, warnings);
    // An empty expected text means the features held nothing to draw, and then no shape may be
    // added, not even an empty one.
    if (c.shape.isEmpty()) {
      EXPECT_EQ(list.Count(), 0);
      continue;
    }
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(describe(*list.GetItem(0)).toStdString(), c.shape.toStdString());
    EXPECT_EQ(list.GetItem(0)->Name(), QStringLiteral("sym"));
  }
  // A user symbol of the job replaces the standard reading of its name.
  TQelListShape list;
  QStringList warnings;
  // The name r5 is chosen because it is also a valid standard name. Without the list it would read
  // as a 5 um circle; with it, the 1 mm square drawn here must come back.
  odbReadUserSymbol(QStringLiteral("r5"), "U MM\nS P 0\nOB 0 0 I\nOS 1 0\nOS 1 1\nOS 0 1\nOS 0 0\nOE\nSE\n", list, warnings);
  EXPECT_EQ(describe(*odbParseSymbol(QStringLiteral("$3 r5"), true, false, &list)), "basic 1000000 style " + st(ShSquare));
}

// A surface of several contours: a hole cuts into the island before it; a hole with no island
// before it is dropped with a warning. A text in another font is drawn in the standard one.
TEST(ODBSymbols, UserSymbolSurfacesOfSeveralContoursAndFonts) {
  // In order: a hole with no island yet, a 4 mm island, a hole inside it, a second island, and a
  // text in a font named simplex.
  const QByteArray text = "U MM\nS P 0\nOB 5 5 H\nOS 6 5\nOS 6 6\nOS 5 6\nOS 5 5\nOE\n"
                          "OB 0 0 I\nOS 4 0\nOS 4 4\nOS 0 4\nOS 0 0\nOE\n"
                          "OB 1 1 H\nOS 2 1\nOS 2 2\nOS 1 2\nOS 1 1\nOE\n"
                          "OB 10 0 I\nOS 11 0\nOS 11 1\nOS 10 1\nOS 10 0\nOE\nSE\n"
                          "T 0 0 simplex P 0 1 1 0.1 'x'\n";
  TQelListShape list;
  QStringList warnings;
  odbReadUserSymbol(QStringLiteral("sym"), text, list, warnings);
  ASSERT_EQ(list.Count(), 1);
  const auto* user = dynamic_cast<const TQelShUserShape*>(list.GetItem(0));
  ASSERT_TRUE(user);
  ASSERT_EQ(user->Prims().Count(), 3);  // two islands and the text
  // Cut-outs per polygon in drawing order. The text is no polygon and adds no entry, so {1, 0}
  // says that the hole went to the island just before it and the later island stayed whole.
  std::vector<qsizetype> cutOuts;
  for (qsizetype i = 0; i < user->Prims().Count(); ++i)
    if (auto* poly = dynamic_cast<const TQelShPolygonShape*>(user->Prims().GetItem(i)))
      cutOuts.push_back(poly->Polygon().CutOuts().Count());
  EXPECT_EQ(cutOuts, (std::vector<qsizetype>{1, 0}));
  // The dropped contour is quoted with its own lines, without OE, so a user can find it in the
  // features file.
  EXPECT_EQ(warnings, (QStringList{"Unable to create surface polygon object. Polygon ignored in sym\n:"
                                   "OB 5 5 H\nOS 6 5\nOS 6 6\nOS 5 6\nOS 5 5\n",
                                   "Unsupported text font name: simplex in symbol sym replaced with standard font"}));
}

TEST(ODBSymbols, UserSymbolElementsThatFail) {
  // Arc and bar code messages quote the line as written, while those for pads and lines list the
  // fields one below another. The "-0" case needs the sign to be seen in the text, since as a
  // number it equals 0 and would pass as a plain use of symbol $0. Symbol 4 is missing from the
  // table, so that message also lists the symbols there are.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"U MM\nA 0 0 1 1 0 1 0 P 0 Y\n", "Arc object in user symbol sym not yet supported: A 0 0 1 1 0 1 0 P 0 Y"},
      {"U MM\nB 0 0 x\n", "Bar code object in user symbol sym not yet supported: B 0 0 x"},
      {"U MM\n$0 r1\nP 0 0 -0 P 0 0\n", "Resized pad not yet supported: sym: P\n0\n0\n-0\nP\n0\n0"},
      {"U MM\n$0 r1\nP 0 0 4 P 0 0\n", "Unknown pad symbol: sym: $0 r1\nP\n0\n0\n4\nP\n0\n0"},
      {"U MM\n$0 oval1x2\nL 0 0 1 1 0 P 0\n", "Unsupported line symbol: sym: L\n0\n0\n1\n1\n0\nP\n0: oval1x2"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    TQelListShape list;
    QStringList warnings;
    try {
      odbReadUserSymbol(QStringLiteral("sym"), QByteArray(text), list, warnings);
      ADD_FAILURE() << "no failure";
    } catch (const EODBException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unable to create ODB++ job: ") + QLatin1String(message));
    }
  }
}
