#include "cadreaders/QelODBFeatures.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "cadreaders/QelODBCommon.h"
#include "cadreaders/QelODBMatrix.h"
#include "cadreaders/QelODBSymbols.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Clock.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Reader {
  QStringList warnings;
  std::unique_ptr<TQelLayerItem> errors = std::make_unique<TQelLayerItem>(4135);
  TODBFeatureContext ctx;
  Reader() {
    ctx.jobName = QStringLiteral("job/");
    ctx.warnings = &warnings;
    ctx.errorsLayer = [this] { return errors.get(); };
  }
  std::unique_ptr<TQelLayerItem> read(const char* text, int32_t id = 1280) {
    return odbReadFeatures(QByteArray(text), QStringLiteral("TOP"), id, ctx);
  }
};

template <typename T>
std::vector<T*> all(const TQelLayerItem& layer) {
  std::vector<T*> out;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s)
    for (qsizetype f = 0; f < layer.FSets.GetItem(s)->Features().Count(); ++f)
      if (auto* t = dynamic_cast<T*>(layer.FSets.GetItem(s)->Features().GetItem(f))) out.push_back(t);
  return out;
}

QString setColors(const TQelLayerItem& layer) {
  QStringList out;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
    const TQelSetItem* set = layer.FSets.GetItem(s);
    out << QStringLiteral("%1%2:%3").arg(set->Name(), set->Color() ? "C" : "D").arg(set->FeatureCount());
  }
  return out.join(QLatin1Char(' '));
}

}  // namespace

TEST(ODBFeatures, FilesThatGiveNoLayer) {
  Reader r;
  EXPECT_EQ(r.read(""), nullptr);
  EXPECT_EQ(r.read("# comment only\nU MM\n"), nullptr);
  EXPECT_EQ(r.read("U MM\n$0 r100\n"), nullptr);                     // table to the end
  EXPECT_EQ(r.read("U MM\n$0 r100\n@0 .smd\n#\n"), nullptr);          // no records
  // Lines, pads and arcs without a symbol table: no layer, and no failure.
  EXPECT_EQ(r.read("U MM\nL 0 0 1 0 0 P 0\n"), nullptr);
  EXPECT_EQ(r.read("U MM\n@0 .drill\nA 0 0 1 0 0.5 0 0 P 0 Y\n"), nullptr);
  EXPECT_EQ(r.read("U MM\nS P 0\nOB 0 0 I\nOS 2 0\nOS 2 1\nOS 0 1\nOS 0 0\nOE\nSE\nP 1 1 0 P 0 0\n", 1792), nullptr);
  EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
}

TEST(ODBFeatures, ALayerOfSurfacesAloneNeedsNoSymbolTable) {
  // Bend, flex and rigid area rows and drawings' filled areas carry surfaces and no "$" table.
  for (const char* text : {"UNITS=MM\nID=7\nF 1\nS P 0\nOB 0 0 I\nOS 2 0\nOS 2 1\nOS 0 1\nOS 0 0\nOE\nSE\n",
                           "U MM\n@0 .area\n&0 bend\nS P 0;0=0\nOB 0 0 I\nOS 2 0\nOS 2 1\nOS 0 1\nOS 0 0\nOE\nSE\n"}) {
    SCOPED_TRACE(text);
    Reader r;
    const auto lay = r.read(text, 1792);
    ASSERT_NE(lay, nullptr);
    const auto polys = all<TQelFePolygonItem>(*lay);
    ASSERT_EQ(polys.size(), 1U);
    EXPECT_EQ(polys[0]->Polygon().CalculateBoundingBox().GetWidth(), 2000000);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
  }
}

TEST(ODBFeatures, LinesArcsPadsAndPolaritySets) {
  Reader r;
  const auto lay = r.read(
      "UNITS=MM\n$0 r200\n$1 rect1x2 M\n@0 .drill\n&0 x\n"
      "L 0 0 10 0 0 P 0;1=2,3\n"
      "A 10 0 0 10 0 0 0 P 0 N\n"
      "L 0 0 1 1 0 N 0\n"
      "P 5 5 1 N 0 0\n"
      "P 6 6 1 P 0 1\n"
      "P 7 7 1 P 0 1\n"
      "P 8 8 1 P 0 8 45\n"
      "P 9 9 1 P 0 8 45.0\n"
      "A 0 0 0.005 0 0 0.2 0 P 0 Y\n");
  ASSERT_NE(lay, nullptr);
  EXPECT_EQ(setColors(*lay), QStringLiteral("D:2 C:2 D:5"));
  const auto lines = all<TQelFeLine>(*lay);
  const auto arcs = all<TQelFeArc>(*lay);
  ASSERT_EQ(arcs.size(), 1U);
  EXPECT_FALSE(arcs[0]->ClockWise());
  EXPECT_EQ(arcs[0]->EndLocation(), TQelPoint(0, 10000000));
  // The last arc's start and end lie within 10 um: drawn as a line.
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[2]->EndLocation(), TQelPoint(5000, 0));
  // Orientation 0 uses the symbol's shape; 1 makes one shape shared by both pads; 8 with the angle
  // texts "45" and "45.0" makes two.
  const auto pads = all<TQelFePadItem>(*lay);
  ASSERT_EQ(pads.size(), 5U);
  EXPECT_EQ(pads[0]->Shape()->Tag(), 1);
  EXPECT_EQ(pads[1]->Shape()->Tag(), 10001);
  EXPECT_EQ(pads[1]->Shape(), pads[2]->Shape());
  EXPECT_EQ(pads[3]->Shape()->Tag(), 80001);
  EXPECT_EQ(pads[4]->Shape()->Tag(), 80001);
  EXPECT_NE(pads[3]->Shape(), pads[4]->Shape());
  auto* turned = dynamic_cast<TQelShRect*>(pads[1]->Shape());
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(pads[0]->Location(), TQelPoint(5000000, 5000000));
}

// A pad's orientation turns the symbol's shape clockwise (the board turns counter-clockwise);
// mirrored orientations mirror it and keep their angle as written.
TEST(ODBFeatures, PadOrientationTurnsAndMirrorsTheShape) {
  // A triangle shows both: its rotation changes sign when it is mirrored.
  const struct {
    const char* orient;
    float rotation;
  } cases[] = {{"0", 0.0F}, {"1", 270.0F}, {"3", 90.0F}, {"5", -90.0F}, {"8 45", 315.0F}, {"9 45", -45.0F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orient);
    Reader r;
    const auto lay = r.read(QByteArray("UNITS=MM\n$0 tri1000x2000\nP 5 5 0 P 0 ") + c.orient + "\n");
    ASSERT_NE(lay, nullptr);
    const auto pads = all<TQelFePadItem>(*lay);
    ASSERT_EQ(pads.size(), 1U);
    auto* tri = dynamic_cast<const TQelShRect*>(pads[0]->Shape());
    ASSERT_NE(tri, nullptr);
    EXPECT_FLOAT_EQ(tri->Rotation(), c.rotation);
    EXPECT_EQ(tri->Width(), 1000000);
    EXPECT_EQ(tri->Height(), 2000000);
  }
}

// Features a layer cannot hold are named in a warning, the rest of the layer is read.
TEST(ODBFeatures, FeaturesALayerCannotHoldAreWarnedAbout) {
  const struct {
    const char* name;
    const char* text;
    int32_t id;
    const char* warning;
  } cases[] = {
      {"text on a drill layer", "U MM\n$0 r100\nP 1 1 0 P 0 0\nT 1 2 standard P 0 2 3 1 'A' 1\n", 512,
       "Text feature not yet supported in TOP. Text ignored:\n   T 1 2 standard P 0 2 3 1 'A' 1"},
      {"surface on a drill layer", "U MM\n$0 r100\nP 1 1 0 P 0 0\nS P 0\nOB 0 0 I\nOS 1 0\nOS 1 1\nOS 0 0\nOE\nSE\n", 512,
       "Surface feature not yet supported in TOP. Surface ignored:\n   S P 0\nOB 0 0 I\nOS 1 0\nOS 1 1\nOS 0 0\nOE\n"},
      {"bar code", "U MM\n$0 r100\nP 1 1 0 P 0 0\nB 1 1 UPC39 standard P 0 0.1 0.1 0 E 2 Y T N Y 'A'\n", 1280,
       "Bar code features not yet supported. Bar code ignored in TOP\n   B 1 1 UPC39 standard P 0 0.1 0.1 0 E 2 Y T N Y 'A'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r;
    const auto lay = r.read(c.text, c.id);
    ASSERT_NE(lay, nullptr);
    EXPECT_EQ(lay->FeatureCount(), 1);
    EXPECT_EQ(r.warnings.join(QStringLiteral("|")).toStdString(), c.warning);
  }
}

TEST(ODBFeatures, DrillPlatingAndRoutPaths) {
  Reader r;
  const auto drill = r.read(
      "U INCH\n$0 r10\n@0 .foo\n@1 .drill\n"
      "P 1 1 0 P 0 0;1=0\nP 2 2 0 P 0 0;1=1\nP 3 3 0 P 0 0;0=1\nP 4 4 0 P 0 0;1=1\n",
      512);
  ASSERT_NE(drill, nullptr);
  const auto holes = all<TQelFeHoleItem>(*drill);
  ASSERT_EQ(holes.size(), 4U);
  EXPECT_TRUE(holes[0]->Plating());
  EXPECT_FALSE(holes[1]->Plating());
  EXPECT_TRUE(holes[2]->Plating());
  EXPECT_EQ(holes[1]->Shape()->Tag(), 10000);
  EXPECT_EQ(holes[1]->Shape()->Name(), QStringLiteral("NP"));
  EXPECT_EQ(holes[0]->Shape()->Name(), QString());  // a tool named "NP" is unplated everywhere
  EXPECT_EQ(holes[1]->Shape(), holes[3]->Shape());
  EXPECT_EQ(static_cast<TQelShDrillTool*>(holes[0]->Shape())->Width(), 254000);

  const auto rout = r.read(
      "U MM\n$0 r2000\n"
      "L 0 0 10 0 0 P 0\nL 10 0 10 10 0 P 0\nA 10 10 0 10 5 10 0 P 0 Y\nL 50 50 60 50 0 P 0\n",
      280);
  ASSERT_NE(rout, nullptr);
  // The outline rout: drill tools, but lines drawn as lines.
  const auto outline = r.read("U MM\n$0 r2000\nL 0 0 10 0 0 P 0\n", 260);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(all<TQelFeLine>(*outline).size(), 1U);
  EXPECT_NE(dynamic_cast<TQelShDrillTool*>(outline->FShapes.GetItem(0)), nullptr);
  const auto routs = all<TQelFeSlotItem>(*rout);
  ASSERT_EQ(routs.size(), 2U);
  EXPECT_EQ(routs[0]->Segments().Count(), 3);
  EXPECT_EQ(routs[0]->GetEndLocation(), TQelPoint(0, 10000000));
  EXPECT_EQ(routs[0]->Name(), QStringLiteral("HIGHLIGHT"));
  EXPECT_EQ(routs[1]->Segments().Count(), 1);
}

TEST(ODBFeatures, TextsWithVariables) {
  Reader r;
  TODBMatrix m(QByteArray("STEP {\nNAME=pcb\n}\nLAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n"), QStringLiteral("job/matrix/matrix"));
  r.ctx.matrix = &m;
  // The date is the program's today in the user's short date format.
  setClockForTesting([] { return QDateTime(QDate(2025, 2, 3), QTime(10, 0)); });
  UserFormatSettings dotted;
  dotted.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  dotted.DateSeparator = QLatin1Char('.');
  setUserFormatForTesting(dotted);
  const auto lay = r.read(
      "U MM\n$0 r100\n"
      "T 1 2 standard P 0 2 3 1 'PART $$job on $$LAYER $$Date' 1\n"
      "T 1 2 simplex N 8 30 2 3 1 'A' 1\n"
      "T 1 2 standard P 0 2 3 1 'X!%%!Y' 1\n");
  setUserFormatForTesting(std::nullopt);
  setClockForTesting({});
  ASSERT_NE(lay, nullptr);
  const auto texts = all<TQelFeTextItem>(*lay);
  ASSERT_EQ(texts.size(), 3U);
  EXPECT_EQ(texts[0]->Text(), QStringLiteral("PART job/ on TOP 03.02.2025"));
  EXPECT_EQ(texts[2]->Text(), QStringLiteral("Y"));  // only what follows "!%%!"
  EXPECT_EQ(texts[0]->Location(), TQelPoint(1000000, 2000000));
  EXPECT_EQ(texts[1]->Rotation(), 330.0F);
  EXPECT_EQ(setColors(*lay), QStringLiteral("D:1 C:1 D:1"));
  ASSERT_EQ(r.warnings.size(), 1);
  EXPECT_EQ(r.warnings[0], QStringLiteral("Unsupported text font name: simplex in TOP replaced with standard font"));
}

TEST(ODBFeatures, PadOfATextSymbolPlacesTheText) {
  // A user symbol that is one text: its pads become texts, turned with the pad about its origin.
  TQelListShape symbols;
  QStringList symbolWarnings;
  odbReadUserSymbol(QStringLiteral("label"), "U MM\nT 1 0 standard P 0 2 3 1 'ID $$job' 1\n", symbols, symbolWarnings);
  ASSERT_EQ(symbols.Count(), 1);
  Reader r;
  r.ctx.userSymbols = &symbols;
  const auto lay = r.read("U MM\n$0 label\nP 10 20 0 P 0 1\n");
  ASSERT_NE(lay, nullptr);
  const auto texts = all<TQelFeTextItem>(*lay);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0]->Text(), QStringLiteral("ID job/"));
  EXPECT_EQ(texts[0]->Rotation(), 270.0F);
  EXPECT_EQ(texts[0]->Location(), TQelPoint(10000000, 19000000));
  EXPECT_TRUE(all<TQelFePadItem>(*lay).empty());
}

TEST(ODBFeatures, SurfacesHolesAndNesting) {
  Reader r;
  // A 10 mm island with a 4 mm hole, a 20 um wide hole (dropped), a hole crossing the outline
  // and a contour of unknown type (both reported, drawn on the errors layer), then an island in
  // the hole (nested into its own set), then a clear surface that lands second.
  const auto lay = r.read(
      "U MM\n$0 r100\nL 0 0 1 0 0 P 0\n"
      "S P 0\n"
      "OB 0 0 I\nOS 10 0\nOS 10 10\nOS 0 10\nOS 0 0\nOE\n"
      "OB 3 3 H\nOS 7 3\nOS 7 7\nOS 3 7\nOS 3 3\nOE\n"
      "OB 1 1 H\nOS 1.02 1\nOS 1.02 2\nOS 1 2\nOS 1 1\nOE\n"
      "OB 8 8 H\nOS 12 8\nOS 12 9\nOS 8 9\nOS 8 8\nOE\n"
      "OB 0 0 X\nOS 1 0\nOS 1 1\nOS 0 0\nOE\n"
      "SE\n"
      "S P 0\nOB 4 4 I\nOS 6 4\nOS 6 6\nOS 4 6\nOS 4 4\nOE\nSE\n"
      "S N 0\nOB 20 20 I\nOC 20 20 21 20 Y\nOE\nSE\n");
  ASSERT_NE(lay, nullptr);
  // The island with its hole moves to a set before the dark surfaces, so the island in the hole
  // draws on top; clear surfaces follow the dark ones; the line's set ends behind them.
  EXPECT_EQ(setColors(*lay), QStringLiteral("D:1 PolygonDarkD:1 PolygonClearC:1 D:1"));
  const auto polys = all<TQelFePolygonItem>(*lay);
  ASSERT_EQ(polys.size(), 3U);
  EXPECT_EQ(polys[0]->Polygon().CutOuts().Count(), 1);
  EXPECT_EQ(polys[1]->Polygon().CalculateBoundingBox().W, 4000000);
  EXPECT_EQ(polys[2]->Polygon().CalculateBoundingBox().GetWidth(), 2000000);  // the circle
  ASSERT_EQ(r.warnings.size(), 2);
  EXPECT_TRUE(r.warnings[0].startsWith(QStringLiteral("Polygon ignored. Unable to create surface H object in layer: TOP\n(Probably")));
  EXPECT_TRUE(r.warnings[1].startsWith(QStringLiteral("Polygon ignored. Unable to create surface X object in layer: TOP\n3 segments")));
  EXPECT_EQ(r.errors->FeatureCount(), 2);

  // Holes with a corner on a corner of the island's outline, at their start and at a later
  // vertex, are its cut-outs: touching is allowed.
  Reader touching;
  const auto touched = touching.read(
      "U MM\nS P 0\nOB 0 0 I\nOS 10 0\nOS 10 10\nOS 0 10\nOS 0 0\nOE\n"
      "OB 0 0 H\nOS 4 1\nOS 1 4\nOS 0 0\nOE\n"
      "OB 6 6 H\nOS 10 10\nOS 5 9\nOS 6 6\nOE\nSE\n");
  ASSERT_NE(touched, nullptr);
  const auto islands = all<TQelFePolygonItem>(*touched);
  ASSERT_EQ(islands.size(), 1U);
  const TQelListPolygon& holes = islands[0]->Polygon().CutOuts();
  ASSERT_EQ(holes.Count(), 2);
  EXPECT_EQ(holes.GetItem(0)->CalculateBoundingBox(), TQelBox(0, 0, 4000000, 4000000));
  EXPECT_EQ(holes.GetItem(1)->CalculateBoundingBox(), TQelBox(5000000, 6000000, 10000000, 10000000));
  EXPECT_TRUE(touching.warnings.isEmpty()) << touching.warnings.join('\n').toStdString();
  EXPECT_EQ(touching.errors->FeatureCount(), 0);
}

TEST(ODBFeatures, ContoursWithoutStepsDoNotStopTheJob) {
  Reader r;
  // An island and a hole of a start point alone, beside an island with a real hole and a pad.
  const auto lay = r.read(
      "U MM\n$0 r100\nP 1 1 0 P 0 0\n"
      "S P 0\nOB 2 2 I\nOS 4 2\nOS 4 4\nOS 2 4\nOS 2 2\nOE\n"
      "OB 3 3 H\nOE\n"
      "OB 2.5 2.5 H\nOS 3.5 2.5\nOS 3.5 3.5\nOS 2.5 2.5\nOE\n"
      "OB 5 5 I\nOE\nSE\n");
  ASSERT_NE(lay, nullptr);
  const auto polys = all<TQelFePolygonItem>(*lay);
  ASSERT_EQ(polys.size(), 1U);
  EXPECT_EQ(polys[0]->Polygon().CalculateBoundingBox(),
            TQelBox(2000000, 2000000, 4000000, 4000000));
  // The point hole falls under the size rule; only the real hole is cut out.
  ASSERT_EQ(polys[0]->Polygon().CutOuts().Count(), 1);
  EXPECT_EQ(polys[0]->Polygon().CutOuts().GetItem(0)->Start, TQelPoint(2500000, 2500000));
  EXPECT_EQ(all<TQelFePadItem>(*lay).size(), 1U);
  // The point island is reported where it stands, not kept as a surface of no area.
  lay->CalculateBoundingBox(true);
  EXPECT_EQ(lay->BoundBox(), TQelBox(950000, 950000, 4000000, 4000000));
  ASSERT_EQ(r.warnings.size(), 1);
  EXPECT_EQ(r.warnings[0],
            QStringLiteral("Polygon ignored. Unable to create surface I object in layer: TOP\n"
                           "0 segments at %1\nOB 5 5 I\nOE\n")
                .arg(TQelBox(5000000, 5000000, 5000000, 5000000).AsText()));
  EXPECT_EQ(r.errors->FeatureCount(), 1);
}

TEST(ODBFeatures, MalformedInputFailsNamingLayerAndLine) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"U MM\n$0 r1\nL 0 0 1\n", "in layer TOP, line 3"},
      {"U MM\n$0 r1\nP 0 0 -1 P 0 0\n", "Pad shape resizing in TOP not yet supported: P 0 0 -1 P 0 0"},
      {"U MM\n$0 r1\nL 0 0 1 1 7 P 0\n", "Unknown symbol 7 in layer TOP, line 3"},
      {"U MM\n$0 r1\nS P 0\nOB 0 0 I\nOS 1 1\nOE\nSE\n", "Contour of one line segment in layer TOP, line 3"},
      {"U MM\n$0 r1\nS P 0\nOB 0 0 I\nOC 1 1\nOE\nSE\n", "Incomplete contour in layer TOP, line 3"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    Reader r;
    try {
      r.read(text);
      ADD_FAILURE() << "no failure";
    } catch (const EODBException& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to create ODB++ job: "))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QLatin1String(message))) << e.Message().toStdString();
    }
  }
  // Values that do not read: the conversion and range errors themselves.
  {
    Reader r;
    EXPECT_THROW(r.read("U MM\n$0 r1\nL 0 0 x 1 0 P 0\n"), EConvertError);
  }
  {
    Reader r;
    EXPECT_THROW(r.read("U MM\n$0 r1\nL 0 0 9999 1 0 P 0\n"), ERangeError);
  }
  Reader capped;
  capped.ctx.maxFeatures = 2;
  EXPECT_THROW(capped.read("U MM\n$0 r1\nP 0 0 0 P 0 0\nP 0 0 0 P 0 0\nP 0 0 0 P 0 0\n"), EODBException);
}
