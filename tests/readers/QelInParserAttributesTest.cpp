// X2 attributes read by the main reader: what the aperture, object and file attributes put on
// shapes, features and the layer, and the components of X2 component layers.

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"
#include "readers/ReaderTestKit.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <memory>
#include <vector>

namespace {

using namespace readertest;

// A nonzero layer id is binding: the reader keeps it even when the file names another function.
// Passing 0 leaves the choice to the file attributes, as FileAttributes and WriterOutputReadsBack
// do. The drill tests pass 512 together with mech true, which makes the apertures come back as
// drill tools.
Parsed parse(const QByteArray& text, int32_t layerId = 1280, bool mech = false) {
  return parseAs(text, ftXGerber, layerId, mech);
}

// Shares the defaults of parse(), so a failing text is read under the same conditions as a good
// one. The result is the error message, which tests search for fragments.
QString parseError(const QByteArray& text, int32_t layerId = 1280, bool mech = false) {
  return parseErrorAs(text, ftXGerber, layerId, mech);
}

// Lets expected values be written with a visible bar where the model holds QelFieldSeparator:
// "SMDPad|CuDef" becomes two fields. Every bar is replaced, so a text with a real bar in it must
// not go through here.
QString sep(const char* text) {
  return QString::fromUtf8(text).replace(QLatin1Char('|'), QelFieldSeparator);
}

// Millimetres, 4.6 digits: X1000000 is 1 mm.
const QByteArray kHead = "%FSLAX46Y46*%%MOMM*%\n";

// ---------------------------------------------------------------------------------------------
// Aperture attributes on shapes.

TEST(QelInParserAttributes, ApertureAttributesTravelWithTheAperturesDefinedAfterThem) {
  const Parsed p = parse(kHead +
                         "%TA.AperFunction,SMDPad,CuDef*%%TA.Custom,\"a\",\"b\\u00E9\"*%\n"
                         "%ADD10C,0.5*%\n"
                         "%TA.AperFunction,*%%ADD11C,0.6*%\n"  // an empty value removes it
                         "%TD*%%ADD12C,0.7*%\n"
                         "D10*X0Y0D03*D11*X1000000Y0D03*D12*X2000000Y0D03*M02*");
  // Shapes are looked up by their D-code. The assertion below ends the test on a missing one,
  // before its fields are read.
  const TQelListShape& shapes = p.layer->FShapes;
  const TQelShape* d10 = shapes.GetItemByTag(10);
  const TQelShape* d11 = shapes.GetItemByTag(11);
  const TQelShape* d12 = shapes.GetItemByTag(12);
  ASSERT_TRUE(d10 && d11 && d12);
  // .AperFunction has a field of its own, Purpose, and is stored without its name. Other
  // attributes collect in Attr as name=fields.
  EXPECT_EQ(d10->Purpose, sep("SMDPad|CuDef"));
  EXPECT_EQ(d10->Attr, sep(".Custom=a|bé"));  // quotes stripped, fields apart, escapes decoded
  EXPECT_EQ(d11->Purpose, QString());
  EXPECT_EQ(d11->Attr, sep(".Custom=a|bé"));
  EXPECT_EQ(d12->Purpose, QString());
  EXPECT_EQ(d12->Attr, QString());
}

// Two names lead to the same depth: the Tarnis.Depth form on D10 and the .Depth form on D11. The
// TD between them also has to clear the tolerance, so that D11 does not inherit it from D10.
TEST(QelInParserAttributes, DrillToolsTakeToleranceAndDepth) {
  const Parsed p = parse(kHead +
                             "%TA.DrillTolerance,0.05,0.02*%%TATarnis.Depth,1.2*%%ADD10C,0.8*%\n"
                             "%TD*%%TA.Depth,2*%%ADD11C,0.9*%\n"
                             "D10*X0Y0D03*D11*X1000000Y0D03*M02*",
                         512, true);
  const auto* d10 = dynamic_cast<const TQelShDrillTool*>(p.layer->FShapes.GetItemByTag(10));
  const auto* d11 = dynamic_cast<const TQelShDrillTool*>(p.layer->FShapes.GetItemByTag(11));
  ASSERT_TRUE(d10 && d11);
  // The first tolerance field is plus, the second minus. Model units are a millionth of a
  // millimetre, so 0.05 mm is 50000 and 0.02 mm is 20000.
  EXPECT_EQ(d10->TolPlus(), 50000);
  EXPECT_EQ(d10->TolMinus(), 20000);
  EXPECT_EQ(d10->Depth(), 1200000);
  // Attributes turned into tool values are consumed. Were they left in Attr as well, the same fact
  // would be stored twice.
  EXPECT_EQ(d10->Attr, QString());
  EXPECT_EQ(d11->TolPlus(), 0);
  EXPECT_EQ(d11->Depth(), 2000000);  // a whole number is millimetres, not coordinate digits
}

// Plated drill files saved by an earlier version of our writer kept their unplated tools round
// and marked them with a private plating attribute; those holes must come back unplated.
TEST(QelInParserAttributes, OlderPlatingMarkKeepsHolesUnplated) {
  // The .AperFunction stays ViaDrill for all three tools, so only the private mark separates D11
  // from its neighbours. TD with that name removes the mark alone, which makes D12 plated again.
  const Parsed p = parse(kHead +
                             "%TF.FileFunction,Plated,1,2,PTH,Drill*%\r\n"
                             "%TA.AperFunction,ViaDrill*%\r\n%ADD10C,0.3*%\r\n"
                             "%TATarnis.Plating,NonPlated*%\r\n%ADD11C,1.0998*%\r\n"
                             "%TDTarnis.Plating*%\r\n%ADD12C,0.8*%\r\n"
                             "D10*X0Y0D03*D11*X1000000Y0D03*D12*X2000000Y0D03*M02*",
                         512, true);
  // The cast gives null both for an unknown D-code and for a shape of another type, so the
  // assertion below checks presence and type at once.
  const auto tool = [&](int dcode) {
    return dynamic_cast<const TQelShDrillTool*>(p.layer->FShapes.GetItemByTag(dcode));
  };
  ASSERT_TRUE(tool(10) && tool(11) && tool(12));
  EXPECT_EQ(tool(10)->Name(), QString());
  EXPECT_EQ(tool(11)->Name(), QStringLiteral("NP"));
  EXPECT_EQ(tool(11)->Attr, QString());  // the mark is taken, not kept as a text to write back
  EXPECT_EQ(tool(12)->Name(), QString());
  // Pairing the X position with the plating flag ties each hole to its tool: X 1000000 is the
  // flash of D11, the only one expected to be unplated. The comparison also fixes the order of the
  // holes.
  std::vector<std::pair<int32_t, bool>> holes;
  for (const auto* hole : featuresOf<TQelFeHoleItem>(*p.layer)) holes.push_back({hole->Location().X, hole->Plating()});
  EXPECT_EQ(holes, (std::vector<std::pair<int32_t, bool>>{{0, true}, {1000000, false}, {2000000, true}}));
}

// Tolerances follow the unit of the file: 0.001 inch is 0.0254 mm, which is 25400 model units, and
// 0.002 inch is 50800.
TEST(QelInParserAttributes, TolerancesInInchesAndOnOtherApertures) {
  const Parsed p = parse(
      "%FSLAX24Y24*%%MOIN*%%TA.DrillTolerance,0.001,0.002*%%ADD10C,0.03*%\n"
      "D10*X0Y0D03*M02*",
      512, true);
  const auto* d10 = dynamic_cast<const TQelShDrillTool*>(p.layer->FShapes.GetItemByTag(10));
  ASSERT_TRUE(d10);
  EXPECT_EQ(d10->TolPlus(), 25400);
  EXPECT_EQ(d10->TolMinus(), 50800);
  // On an aperture that is no drill tool the tolerance is only a text.
  const Parsed art = parse(kHead + "%TA.DrillTolerance,0.05,0.02*%%ADD10C,0.8*%D10*X0Y0D03*M02*");
  EXPECT_EQ(art.layer->FShapes.GetItemByTag(10)->Attr, sep(".DrillTolerance=0.05|0.02"));
}

// The message must carry both the cause and the whole attribute as written, without its percent
// signs and star, so that a user can find the place in the file.
TEST(QelInParserAttributes, AnErrorNamesTheAttribute) {
  const QString message =
      parseError(kHead + "%TA.DrillTolerance,0.05,x*%%ADD10C,0.8*%M02*", 512, true);
  EXPECT_TRUE(message.contains(QStringLiteral("Invalid coordinate string: x")));
  EXPECT_TRUE(message.contains(QStringLiteral(" in attribute: TA.DrillTolerance,0.05,x")))
      << message.toStdString();
  // Soldering data belongs to a component, so this file supplies what one needs: a component
  // layer, a ComponentMain aperture, a .C name and a flash.
  const QString mst = parseError(kHead +
                                     "%TA.AperFunction,ComponentMain*%%ADD10C,0.3*%"
                                     "%TO.C,R1*%%TOTarnis.CMST,hot*%D10*X0Y0D03*M02*",
                                 4240);
  EXPECT_TRUE(mst.contains(QStringLiteral(" in attribute: TOTarnis.CMST,hot")))
      << mst.toStdString();
  // Beyond single precision the temperature could not be written back.
  const QString huge = parseError(kHead +
                                      "%TA.AperFunction,ComponentMain*%%ADD10C,0.3*%"
                                      "%TO.C,R1*%%TOTarnis.CMST,1e300*%D10*X0Y0D03*M02*",
                                  4240);
  // 1e300 is a valid number in double precision, but a float ends near 3.4e38. It therefore fails
  // as out of range and not as unreadable text.
  EXPECT_TRUE(huge.contains(QStringLiteral("Soldering temperature out of range: 1e300")))
      << huge.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Object attributes on features.

TEST(QelInParserAttributes, ObjectAttributesOnFeatures) {
  // Object attributes are sticky too, and each flash takes the state at that moment. The five
  // flashes therefore match the five rows below one by one. Row two, for example, has lost its net
  // but still has U1, 3 and VCC, because only .N was removed.
  const Parsed p = parse(kHead +
                         "%ADD10C,0.5*%D10*\n"
                         "%TO.P,U1,3,VCC*%%TO.N,\\u00E9t\\u00E9*%%TO.Extra,1,2*%X0Y0D03*\n"
                         "%TO.N,*%X1000000Y0D03*\n"            // an empty value removes ".N"
                         "%TO.N,GND*%%TD.P*%X2000000Y0D03*\n"  // TD with a name removes one
                         "%TO.P,U2*%X3000000Y0D03*\n"          // a short ".P"
                         "%TD*%X4000000Y0D03*\n"               // TD alone clears everything
                         "M02*");
  // The features are expected in file order. The size check must stay an assertion, since the loop
  // indexes the table with the same counter.
  const auto pads = featuresOf<TQelFePadItem>(*p.layer);
  ASSERT_EQ(pads.size(), 5u);
  // clang-format off
  const struct { const char* des; const char* pin; const char* pinName; const char* net; const char* attr; } kExpected[] = {
      {"U1", "3", "VCC", "été", ".Extra=1|2"},
      {"U1", "3", "VCC", "",    ".Extra=1|2"},
      {"",   "",  "",    "GND", ".Extra=1|2"},
      {"U2", "",  "",    "GND", ".Extra=1|2"},
      {"",   "",  "",    "",    ""},
  };
  // clang-format on
  for (size_t i = 0; i < pads.size(); ++i) {
    SCOPED_TRACE(i);
    // One .P attribute feeds three properties: designator, pin number and pin name. Fields left
    // out at its end, as in "U2", come back empty.
    EXPECT_EQ(pads[i]->Des(), QString::fromUtf8(kExpected[i].des));
    EXPECT_EQ(pads[i]->PinNr(), QString::fromUtf8(kExpected[i].pin));
    EXPECT_EQ(pads[i]->PinName(), QString::fromUtf8(kExpected[i].pinName));
    EXPECT_EQ(pads[i]->NetName(), QString::fromUtf8(kExpected[i].net));
    EXPECT_EQ(pads[i]->Attr(), sep(kExpected[i].attr));
  }
}

// A region is drawn without an aperture, so the TA attributes in force go onto the feature itself,
// next to the TO attributes.
TEST(QelInParserAttributes, RegionsTakeBothLists) {
  const Parsed p = parse(kHead +
                         "%TA.AperFunction,Conductor*%%TA.Drawn,yes*%%TO.N,GND*%\n"
                         "G36*X0Y0D02*X1000000Y0D01*X1000000Y1000000D01*X0Y0D01*G37*M02*");
  const auto regions = featuresOf<TQelFePolygonItem>(*p.layer);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0]->Purpose(), QStringLiteral("Conductor"));
  // The TA prefix tells an aperture attribute from an object attribute in the one text they share;
  // object attributes carry no prefix. The bar is a literal character here, so sep() is not used.
  EXPECT_EQ(regions[0]->Attr(), QStringLiteral("TA|.Drawn=yes"));
  EXPECT_EQ(regions[0]->NetName(), QStringLiteral("GND"));
}

// ---------------------------------------------------------------------------------------------
// File attributes.

TEST(QelInParserAttributes, FileAttributes) {
  // The same aperture and flash end each case, so the cases differ only in the file attribute
  // placed before them and in the layer id asked for.
  const QByteArray body = "%ADD10C,0.5*%D10*X0Y0D03*M02*";
  {
    // With layer id 0, the file function decides: Copper,L1,Top gives 1280, and the report says
    // which layer was assigned.
    const Parsed p = parse(kHead + "%TF.FileFunction,Copper,L1,Top*%" + body, 0);
    EXPECT_EQ(p.layer->LayerID(), 1280);
    EXPECT_TRUE(p.report.contains(QStringLiteral(".FileFunction (Copper,L1,Top assigned to: ") +
                                  TQelLayerID(1280).LayerName()))
        << p.report.toStdString();
  }
  {
    // The caller asked for 1281, so the file function does not move the layer. The report must
    // still mention that the value was ignored.
    const Parsed p = parse(kHead + "%TF.FileFunction,Soldermask,Bot*%" + body, 1281);
    EXPECT_EQ(p.layer->LayerID(), 1281);
    EXPECT_TRUE(
        p.report.contains(QStringLiteral("Redefined .FileFunction value ignored: Soldermask,Bot")));
  }
  {
    const Parsed p = parse(kHead + "%TF.FilePolarity,Negative*%" + body);
    EXPECT_TRUE(p.report.contains(QStringLiteral("Image polarity is negative")));
    // Takes the part of the report before the messages heading. Negative polarity has to appear
    // there as well, not only among the ordinary messages.
    const QString warnings = p.report.section(QStringLiteral("File parsing messages:"), 0, 0);
    EXPECT_TRUE(warnings.contains(QStringLiteral("Image polarity is negative")));
  }
  {
    const Parsed p =
        parse(kHead + "%TF.FilePolarity,Positive*%%TF.GenerationSoftware,Acme,\"CAD\"*%" + body);
    EXPECT_TRUE(p.report.contains(QStringLiteral("Image polarity is positive")));
    EXPECT_FALSE(p.report.contains(QStringLiteral("negative")));
    // A file attribute with no special handling is still listed in the report, with the quotes
    // removed and its fields joined by commas.
    EXPECT_TRUE(p.report.contains(QStringLiteral("File attribute: .GenerationSoftware = Acme,CAD")))
        << p.report.toStdString();
  }
}

// ---------------------------------------------------------------------------------------------
// Components.

const QByteArray kComponentApertures =
    "%TA.AperFunction,ComponentMain*%%ADD10C,0.3*%\n"
    "%TA.AperFunction,ComponentOutline,Body*%%ADD11C,0.1*%\n"
    "%TA.AperFunction,ComponentOutline,Courtyard*%%ADD12C,0.1*%\n"
    "%TA.AperFunction,ComponentPin*%%ADD13P,0.36X4X0*%%ADD14C,0.1*%\n"
    "%TD*%\n";

// The result is filled into p because the returned pointers belong to p.layer: p must outlive them
// and must not be reused meanwhile. Layer 4240 makes the reader build components. In a body, D10
// is the main flash, D11 the body outline, D12 the courtyard, D13 the four-sided pin and D14 the
// round pin. The TD that ends the aperture block does not affect them, as they already hold their
// attributes.
std::vector<TQelFeComponent*> readComponents(const QByteArray& body, Parsed& p) {
  p = parse(kHead + kComponentApertures + body + "M02*", 4240);
  return featuresOf<TQelFeComponent>(*p.layer);
}

// Three separate groups of objects must merge into one component, with U1 as the link. The TD
// after the main flash clears its attributes, so the outline has to name U1 again through .C, and
// the pins also name it in .P.
TEST(QelInParserAttributes, ComponentFromMainFlashOutlineAndPins) {
  Parsed p;
  const auto components = readComponents(
      "%TO.C,U1*%%TO.CRot,90.04*%%TO.CVal,10k*%%TO.CMnt,TH*%%TO.CHgt,1.5*%"
      "%TO.CSup,Dk,123,Mouser*%%TOTarnis.CMST,245,30.6,2*%%TO.CFoo,bar*%%TO.Other,x*%"
      "%TOTarnis.CStyle,Resistor*%%TOOctopart.UID,abc*%%TOTarnis.CFlags,1010*%"
      "%TOTarnis.CAlt,Acme,A1,Beta*%\n"
      "D10*X10000000Y20000000D03*\n"
      "%TD*%%TO.C,U1*%D11*G01*X9000000Y19000000D02*X11000000D01*Y21000000D01*X9000000D01*"
      "Y19000000D01*\n"
      "%TO.P,U1,2,B*%%TO.N,GND*%D14*X11000000Y20000000D03*\n"
      "%TO.P,U1,1,A*%%TO.N,VCC*%D13*X9000000Y20000000D03*\n"
      "%TD*%",
      p);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_TRUE(featuresOf<TQelFePadItem>(*p.layer).empty());  // pins live in the component
  const TQelFeComponent& c = *components[0];
  EXPECT_EQ(c.Location(), TQelPoint(10000000, 20000000));
  EXPECT_EQ(c.Des(), QStringLiteral("U1"));
  // The rotation is rounded on reading: 90.04 comes back as 90.
  EXPECT_FLOAT_EQ(c.Rot(), 90.0f);
  EXPECT_EQ(c.Value(), QStringLiteral("10k"));
  EXPECT_EQ(c.Mnt(), QStringLiteral("TH"));
  EXPECT_FLOAT_EQ(c.Height(), 1.5f);
  // Supplier fields are read in pairs of name and part number. Three fields leave Mouser without a
  // number, and the gap is filled with a marker so that the entry is not lost. Alternatives follow
  // the same rule.
  EXPECT_EQ(c.Suppliers(),
            QStringList({QStringLiteral("Dk=123"), QStringLiteral("Mouser=<empty>")}));
  EXPECT_EQ(c.Alts(), QStringList({QStringLiteral("Acme=A1"), QStringLiteral("Beta=<empty>")}));
  EXPECT_FLOAT_EQ(c.SldrTemp(), 245.0f);
  // The time is a whole number and is rounded, not cut off: 30.6 becomes 31.
  EXPECT_EQ(c.SldrTime(), 31);
  EXPECT_EQ(c.SldrPass(), 2);
  EXPECT_EQ(c.Style(), TextToCompStyle(QStringLiteral("Resistor")));
  EXPECT_EQ(c.UID(), QStringLiteral("abc"));
  EXPECT_EQ(c.Flags(), QStringLiteral("1010"));
  // Unknown attributes are kept in file order, one per line, even when the name begins with .C
  // like the known component ones.
  EXPECT_EQ(c.Attr(), QStringLiteral(".CFoo=bar\r\n.Other=x"));

  ASSERT_TRUE(c.OLBody());
  // No stroke used the courtyard aperture D12, so that outline stays null.
  EXPECT_FALSE(c.OLYard());
  // Outline points are relative to the main flash: (9, 19) mm less (10, 20) mm gives (-1, -1) mm.
  // The four strokes that follow one move join into a single closed contour.
  EXPECT_EQ(c.OLBody()->Start, TQelPoint(-1000000, -1000000));
  EXPECT_EQ(c.OLBody()->Segments().Count(), 4);
  EXPECT_EQ(c.OLBody()->CalculateBoundingBox(), TQelBox(-1000000, -1000000, 1000000, 1000000));

  // The wide pin went first and marks pin 1; pins are relative to the component.
  ASSERT_EQ(c.Pins().Count(), 2);
  // The file has pin 2 before pin 1, yet pin 1 is expected at index 0, because it uses the
  // four-sided aperture D13. Such a pin is also what sets the key.
  EXPECT_TRUE(c.HasKey());
  const TQelFeature* first = c.Pins().GetItem(0);
  const TQelFeature* second = c.Pins().GetItem(1);
  EXPECT_EQ(first->Location(), TQelPoint(-1000000, 0));
  EXPECT_EQ(first->PinNr(), QStringLiteral("1"));
  EXPECT_EQ(first->PinName(), QStringLiteral("A"));
  EXPECT_EQ(first->NetName(), QStringLiteral("VCC"));
  EXPECT_EQ(first->Des(), QStringLiteral("U1"));
  EXPECT_EQ(second->Location(), TQelPoint(1000000, 0));
  EXPECT_EQ(second->PinNr(), QStringLiteral("2"));
  EXPECT_EQ(second->NetName(), QStringLiteral("GND"));
  // Unlike outline and pins, the bounding box is in layer coordinates. It ends exactly at the
  // outline points, so neither the 0.1 mm pen nor the size of the pin flashes widens it.
  EXPECT_EQ(c.BoundBox, TQelBox(9000000, 19000000, 11000000, 21000000));
}

TEST(QelInParserAttributes, ComponentsOnlyOnComponentLayers) {
  // The same data on a copper layer is plain pads and strokes.
  const Parsed p = parse(kHead + kComponentApertures +
                         "%TO.C,U1*%D10*X0Y0D03*D13*X1000000Y0D03*D11*X0Y0D02*X1000000D01*M02*");
  EXPECT_TRUE(featuresOf<TQelFeComponent>(*p.layer).empty());
  // The main flash and the pin flash both become pads, while the D11 stroke does not. The
  // designator of the pads comes from .C, since no .P is given.
  EXPECT_EQ(featuresOf<TQelFePadItem>(*p.layer).size(), 2u);
  EXPECT_EQ(featuresOf<TQelFePadItem>(*p.layer)[0]->Des(), QStringLiteral("U1"));
}

// The component's location is known only once D10 is flashed, so what was read earlier has to be
// made relative afterwards. The pin at (5, 5) mm less the location (3, 3) mm gives (2, 2), and the
// courtyard start at (4, 4) gives (1, 1).
TEST(QelInParserAttributes, PinsBeforeTheMainFlashKeepTheirPlaces) {
  Parsed p;
  const auto components = readComponents(
      "%TO.C,R7*%%TO.P,R7,1*%D14*X5000000Y5000000D03*\n"
      "%TD.P*%D12*G01*X4000000Y4000000D02*X6000000D01*\n"
      "D10*X3000000Y3000000D03*",
      p);
  ASSERT_EQ(components.size(), 1u);
  const TQelFeComponent& c = *components[0];
  EXPECT_EQ(c.Location(), TQelPoint(3000000, 3000000));
  ASSERT_EQ(c.Pins().Count(), 1);
  EXPECT_EQ(c.Pins().GetItem(0)->Location(), TQelPoint(2000000, 2000000));
  ASSERT_TRUE(c.OLYard());
  EXPECT_EQ(c.OLYard()->Start, TQelPoint(1000000, 1000000));
  // The only pin is the round D14, so nothing marks pin 1.
  EXPECT_FALSE(c.HasKey());
}

// Value, mounting type, footprint and library name can each make a component a fiducial, whatever
// the letter case, and "Fiduc" is enough. When the mounting type itself holds the word, it is
// replaced by SMD.
TEST(QelInParserAttributes, FiducialRule) {
  // clang-format off
  const struct { const char* attr; bool fid; const char* mnt; } kCases[] = {
      {"%TO.CVal,Fiducial 1mm*%",    true,  ""},
      {"%TO.CMnt,fiducial*%",        true,  "SMD"},
      {"%TO.CFtp,FIDUC_1*%",         true,  ""},
      {"%TO.CLbN,Fiduc*%",           true,  ""},
      {"%TO.CPgN,Fiducial*%",        false, ""},  // the package name does not count
      {"%TO.CMnt,SMD*%",             false, "SMD"},
  };
  // clang-format on
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.attr);
    Parsed p;
    // The QByteArray has to come first: it makes each plus a string append, where two plain C
    // strings could not be added at all.
    const auto components = readComponents(QByteArray("%TO.C,F1*%") + k.attr + "D10*X0Y0D03*", p);
    ASSERT_EQ(components.size(), 1u);
    // Comparing two truth values checks both directions, so a component wrongly taken for a
    // fiducial fails as well.
    EXPECT_EQ(components[0]->Style() == csFid, k.fid);
    EXPECT_EQ(components[0]->Mnt(), QString::fromUtf8(k.mnt));
  }
}

TEST(QelInParserAttributes, ComponentOutlineArcs) {
  // The component stands at (10, 10) mm; each arc starts at (11, 10) mm. Points are relative.
  // clang-format off
  const struct { const char* name; QByteArray arc; int steps; TQelPoint centre, first, last; TQelPolyStepType kind; } kCases[] = {
      // A full circle in multi-quadrant mode: four quarters.
      {"FullCircleCCW", "G75*G03*X11000000Y10000000I-1000000J0D01*", 4, {0, 0}, {0, 1000000}, {1000000, 0}, psCCWArc},
      {"FullCircleCW",  "G75*G02*X11000000Y10000000I-1000000J0D01*", 4, {0, 0}, {0, -1000000}, {1000000, 0}, psCWArc},
      {"ThreeEighths",  "G75*G03*X9292893Y10707107I-1000000J0D01*",  2, {0, 0}, {0, 1000000}, {-707107, 707107}, psCCWArc},
      // Half a degree of a large circle stays that sliver.
      {"Sliver",        "G75*G03*X10999619Y10087265I-10000000J0D01*", 1, {-9000000, 0}, {999619, 87265}, {999619, 87265}, psCCWArc},
      {"SingleQuadrant","G74*G03*X10000000Y11000000I1000000J0D01*",  1, {0, 0}, {0, 1000000}, {0, 1000000}, psCCWArc},
      {"Straight",      "G01*X10000000Y11000000D01*",                 1, {0, 0}, {0, 1000000}, {0, 1000000}, psLine},
  };
  // clang-format on
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    Parsed p;
    const auto components =
        readComponents("%TO.C,X1*%D10*X10000000Y10000000D03*D11*X11000000Y10000000D02*" + k.arc, p);
    ASSERT_EQ(components.size(), 1u);
    const TQelPolygon* body = components[0]->OLBody();
    ASSERT_TRUE(body);
    // The start is the D02 position (11, 10) mm less the main flash at (10, 10) mm.
    EXPECT_EQ(body->Start, TQelPoint(1000000, 0));
    const TQelListPolyStep& steps = body->Segments();
    ASSERT_EQ(steps.Count(), k.steps);
    EXPECT_EQ(steps.GetItem(0)->EndLocation, k.first);
    EXPECT_EQ(steps.GetItem(0)->Center, k.centre);
    EXPECT_EQ(steps.GetItem(0)->PolyStepType(), k.kind);
    // In the rows with one step, this is the same step as the first, so both expected points are
    // equal there.
    EXPECT_EQ(steps.GetItem(steps.Count() - 1)->EndLocation, k.last);
  }
}

}  // namespace

namespace {

// Our Gerber writer is the peer: what it writes of a component layer and of attributed
// features must read back to the same model.
TEST(QelInParserAttributes, WriterOutputReadsBack) {
  // The source model is itself read from text, so the test compares two readings, one before and
  // one after the writer. Its odd inputs are deliberate edge cases: a comma in the manufacturer
  // name, an empty soldering time, a surplus .P field and a pin without a number.
  Parsed source;
  const auto written = readComponents(
      "%TO.C,U1*%%TO.CRot,45*%%TO.CVal,Fiducial*%%TO.CMfr,Acme, Inc.*%%TO.CHgt,1.25*%"
      "%TO.CSup,Dk,123,Mouser,456*%%TOTarnis.CMST,245,,2*%%TOTarnis.CFlags,0110*%\n"
      "D10*X10000000Y20000000D03*\n"
      "%TD*%%TO.C,U1*%D11*G01*X9000000Y19000000D02*X11000000D01*Y21000000D01*X9000000D01*"
      "Y19000000D01*\n"
      "%TO.P,U1,1,A,B*%D13*X9000000Y20000000D03*\n"
      "%TO.P,U1,2*%D14*X11000000Y20000000D03*\n"
      "%TD.P*%X10000000Y21000000D03*\n"  // a pin without a number
      "%TD*%",
      source);
  ASSERT_EQ(written.size(), 1u);
  const std::unique_ptr<QBuffer> stream =
      source.layer->ExportToGerberStream(CopperLayers{2}, 1, false, false, true, false);
  ASSERT_TRUE(stream);
  const QByteArray gerber = stream->data();
  // The model holds suppliers as "Dk=123" and "Mouser=456", and the writer has to flatten them
  // into the alternating list again.
  ASSERT_TRUE(gerber.contains("%TO.CSup,Dk,123,Mouser,456*%")) << gerber.toStdString();

  // Layer id 0 makes the reader identify the layer from the file alone, so this also checks that
  // the writer states the component layer in its output.
  const Parsed back = parse(gerber, 0);
  EXPECT_EQ(back.layer->LayerID(), 4240) << back.report.toStdString();
  const auto read = featuresOf<TQelFeComponent>(*back.layer);
  ASSERT_EQ(read.size(), 1u) << gerber.toStdString();
  const TQelFeComponent& a = *written[0];
  const TQelFeComponent& b = *read[0];
  EXPECT_EQ(b.Location(), a.Location());
  EXPECT_EQ(b.Des(), a.Des());
  EXPECT_FLOAT_EQ(b.Rot(), a.Rot());
  EXPECT_EQ(b.Value(), a.Value());
  EXPECT_EQ(b.ManufName(), a.ManufName());
  EXPECT_FLOAT_EQ(b.Height(), a.Height());
  EXPECT_EQ(b.Suppliers(), a.Suppliers());
  EXPECT_EQ(b.SldrTemp(), a.SldrTemp());
  // The empty middle field of "245,,2" means zero and does not shift the pass count out of its
  // place.
  EXPECT_EQ(b.SldrTime(), 0);
  EXPECT_EQ(b.SldrPass(), 2);
  EXPECT_EQ(b.Flags(), a.Flags());
  // The style was never given as an attribute. It follows from the value "Fiducial" and must
  // survive the round trip.
  EXPECT_EQ(b.Style(), csFid);
  EXPECT_EQ(b.Mnt(), a.Mnt());
  ASSERT_TRUE(b.OLBody());
  EXPECT_EQ(b.OLBody()->CalculateBoundingBox(), a.OLBody()->CalculateBoundingBox());
  ASSERT_EQ(b.Pins().Count(), 3);
  EXPECT_TRUE(b.HasKey());
  EXPECT_TRUE(a.Pins().GetItem(2)->PinNr().isEmpty());
  // Pins are compared by index, so the writer and reader together must keep their order, including
  // the third pin, which has no number to identify it.
  for (qsizetype i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.Pins().GetItem(i)->Location(), a.Pins().GetItem(i)->Location());
    EXPECT_EQ(b.Pins().GetItem(i)->PinNr(), a.Pins().GetItem(i)->PinNr());
    EXPECT_EQ(b.Pins().GetItem(i)->PinName(), a.Pins().GetItem(i)->PinName());
  }
  // An absolute check, since the loop would also pass if both models were wrong alike. The source
  // says "A,B", and the field after the pin name is not taken.
  EXPECT_EQ(a.Pins().GetItem(0)->PinName(), QStringLiteral("A"));
}

TEST(QelInParserAttributes, WriterOutputOfAttributedFeaturesReadsBack) {
  // The pad and the region have separate attribute sets, with a TD after each group, so a value
  // that turns up on the wrong feature after the round trip shows as a failure.
  const Parsed source = parse(kHead +
                              "%TA.AperFunction,SMDPad,CuDef*%%ADD10C,0.5*%%TD*%\n"
                              "%TO.P,U1,3,VCC*%%TO.N,Net-(U1-3)*%%TO.Extra,1,2\\u00E9*%"
                              "D10*X0Y0D03*%TD*%\n"
                              "%TA.AperFunction,Conductor*%%TO.N,GND*%"
                              "G36*X0Y0D02*X1000000Y0D01*X1000000Y1000000D01*X0Y0D01*G37*M02*");
  // A comma inside a field travels escaped.
  featuresOf<TQelFePadItem>(*source.layer)[0]->SetPinName(QStringLiteral("V,CC"));
  const std::unique_ptr<QBuffer> stream =
      source.layer->ExportToGerberStream(CopperLayers{2}, 1, false, false, true, false);
  ASSERT_TRUE(stream);
  const Parsed back = parse(stream->data());
  const auto pads = featuresOf<TQelFePadItem>(*back.layer);
  const auto regions = featuresOf<TQelFePolygonItem>(*back.layer);
  ASSERT_EQ(pads.size(), 1u) << stream->data().toStdString();
  ASSERT_EQ(regions.size(), 1u);
  // A pad has its purpose on the shape, as part of the aperture definition, while a region has it
  // on the feature. The writer has to handle both places.
  EXPECT_EQ(pads[0]->Shape()->Purpose, sep("SMDPad|CuDef"));
  EXPECT_EQ(pads[0]->Des(), QStringLiteral("U1"));
  EXPECT_EQ(pads[0]->PinNr(), QStringLiteral("3"));
  // Written unescaped, the comma would split the name into two fields, and only "V" would return
  // as the pin name.
  EXPECT_EQ(pads[0]->PinName(), QStringLiteral("V,CC"));
  EXPECT_EQ(pads[0]->NetName(), QStringLiteral("Net-(U1-3)"));
  EXPECT_EQ(pads[0]->Attr(), sep(".Extra=1|2é"));
  EXPECT_EQ(regions[0]->Purpose(), QStringLiteral("Conductor"));
  EXPECT_EQ(regions[0]->NetName(), QStringLiteral("GND"));
}

}  // namespace
