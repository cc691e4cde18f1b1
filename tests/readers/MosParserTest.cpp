/*
 * Checks that TOldMos turns a zipped order package into layers, drills, routes, aperture tables
 * and order texts, or gives a message when it cannot. Member records are built in memory, packed
 * by external zip tools and opened, mainly through open(). Reading happens in the TOldMos
 * constructor, so a ScriptedMessages that is to collect its messages has to exist before the
 * package is opened. The damage tests swap single members of one sound package and count what was
 * still read, while the tests of order texts and CAD names vary the members of a small fixed
 * package.
 */
#include "readers/MosParser.h"

#include "OldMosKit.h"
#include "PeerRequired.h"
#include "ReaderTestKit.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "readers/AptParser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace oldmoskit;

// The buffer is local and is gone once this returns, so the constructor has to finish all reading
// from the device. A TOldMos that kept the device for later use would hold a dangling reference,
// although the tests query the object long after this call.
std::unique_ptr<TOldMos> open(const QByteArray& package) {
  QBuffer buffer;
  buffer.setData(package);
  buffer.open(QIODevice::ReadOnly);
  return std::make_unique<TOldMos>(buffer);
}

// All three tools are asked for at once, although one package needs only zip with unzip, or 7z
// alone: pack() makes the package with one tool and proves it with unzip or 7z. An empty path from
// findExecutable means that the tool is not on the search path.
bool packersInstalled() {
  for (const char* tool : {"zip", "unzip", "7z"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
  return true;
}

// ---- the whole package
// ------------------------------------------------------------------------------

const QByteArray kTopApt = "D10 ROUND 60\r\nD11 SQUARE 40\r\n";
// Both tables define D10, with 60 here against 20 there, so an expected definition shows which of
// the two tables was used.
const QByteArray kWheelApt = "D10 ROUND 20\r\n";
const QByteArray kTopGbr = "G54D10*\r\nX1000Y1000D03*\r\nM02*\r\n";

// A package with at least one example of each case the big test looks at: a layer with its own
// aperture table, one that falls back on the common table, an unknown layer code (99), and tools
// in both units. Changing a record here shifts the indexes and values expected in that test;
// OpensAPackageFile also counts its seven layers.
Members fullPackage() {
  QByteArray layers = layer("top.gbr", 3, 0, 1, false, "Top copper") + layer("top.apt", 0, 7, 2) +
                      layer("readme.txt", 0, 255, 1) + layer("bot.gbr", 2, 0, 1) +
                      layer("wheel.apt", 0, 9, 1) + layer("extra.gbr", 99, 0, 1) +
                      layer("drill.exc", 20, 3, 1, true);
  // Two hole lists, each with its own end record. The first gives the two holes that are expected
  // later; the single hole in the second list is there for the message about taps and must not
  // turn up among the features.
  QByteArray holes = hole(true, 10000000, 0, 1) + hole(true, 1000, -2000, 2) + endOfHoles(true) +
                     hole(true, 5, 5, 1) + endOfHoles(true);
  // The style numbers 0, 2, 4 and 3 are expected back as OUTER, TRACK, SCORE and NONE. OUTER is
  // written as plated on purpose, to see that the flag is dropped for a style that is not a track.
  QByteArray routes =
      route(2.0f, 0, true) + route(1.0f, 2, true) + route(0.5f, 4, false) + route(1.0f, 3, false);
  const TQelPoint o{0, 0}, a{1000, 0}, b{2000, 1000}, c{1000, 2000}, m{1000, 1000};
  // Each route owns three segment lists in a row, each closed by an all-zero record, even when the
  // lists are empty. Leaving out one end record would shift the segments of all later routes.
  QByteArray segments = line(o, a) + segment(a, b, m, 1) + segment(b, c, m, 0) + kEndOfSegments +
                        kEndOfSegments + kEndOfSegments;                             // OUTER
  segments += line(o, {0, 500}) + kEndOfSegments + kEndOfSegments + kEndOfSegments;  // TRACK
  // Here all three lists hold a line, yet the path is expected to have one step: the other two
  // lists do not add to it. They are the reason for the message about compensation.
  segments += line(o, a) + kEndOfSegments + line(o, a) + kEndOfSegments + line(o, a) +
              kEndOfSegments;                                    // SCORE
  segments += kEndOfSegments + kEndOfSegments + kEndOfSegments;  // NONE, empty
  return {
      {u"tarnis1.mos"_s, settings("BOARDMAKER")},
      {u"tarnis2.mos"_s, layers},
      {u"tarniso.mos"_s,
       "PRINTNAME=Board A\r\nARTICLE=ART-1\r\nNUMX=1\r\nNUMY=1\r\nFRAME=0\r\nPANELSPACE=0\r\n"},
      {u"tarnisda.mos"_s,
       drillLayer(1, 1, 2, "Through holes", {{"INCH", 1, true}, {"MM", 80, false}})},
      {u"tarnisdb.mos"_s, holes},
      {u"tarnisca.mos"_s, routes},
      {u"tarniscb.mos"_s, segments},
      {u"top.gbr"_s, kTopGbr},
      {u"top.apt"_s, kTopApt},
      {u"readme.txt"_s, "notes"},
      {u"bot.gbr"_s, "X0Y0D02*\r\nX100Y0D01*\r\nM02*\r\n"},
      {u"wheel.apt"_s, kWheelApt},
      {u"extra.gbr"_s, "some words"},
      {u"drill.exc"_s, "M48\r\nT1C0.8\r\n%\r\nT1\r\nX1Y1\r\nM30\r\n"},
  };
}

// The parameter is the encryption, so the same members and the same expectations are run through
// both ways of packing.
class TOldMosPackers : public testing::TestWithParam<Packer> {};

TEST_P(TOldMosPackers, ReadsLayersDrillsRoutesAndTables) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  const QByteArray package = pack(fullPackage(), GetParam());  // made and proved
  ASSERT_FALSE(package.isEmpty());
  // Has to be set up before open(), because the messages come out while the constructor reads.
  ScriptedMessages messages;
  const auto mos = open(package);
  // The order is part of the check: layers are read first, then drills, then routes. Each message
  // is expected once, even though two segment lists of the SCORE route hold compensation data.
  EXPECT_EQ(messages.texts(),
            QStringList({u"Missing LinkLayer for : 99"_s,
                         u"OldMos: Taps not supported - Please submit problem report"_s,
                         u"OldMos: Compensation not supported - Please submit problem report"_s}));
  EXPECT_FALSE(mos->IsCadIntMos());
  EXPECT_EQ(mos->Settings().CadProg, u"BOARDMAKER"_s);
  EXPECT_EQ(mos->Settings().GerbUnit, u"INCH"_s);
  EXPECT_EQ(mos->Settings().GerbN, 4);
  EXPECT_EQ(mos->ApertureStyle(), TOldMos::asBrdMkr);

  // Layers: an aperture table in column 2 takes the ID of the layer before it; code 0 in column
  // 1 belongs to no layer.
  ASSERT_EQ(mos->LayerCount(), 7);
  // In order: code 3 gives 768; top.apt in column 2 repeats it; readme.txt has code 0 in column 1
  // and gets -2; code 2 gives 769; wheel.apt gets -2 like the readme; the unknown code 99 gives 0
  // and a message; code 20 gives 512.
  const QList<int32_t> ids = {768, 768, -2, 769, -2, 0, 512};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(mos->GetOldMosLayer(i)->IdLayer(), ids[i]) << i;
  TOldMosLayer* top = mos->GetOldMosLayer(0);
  EXPECT_EQ(top->Filename(), u"top.gbr"_s);
  EXPECT_EQ(top->Description(), u"Top copper"_s);
  EXPECT_EQ(top->MosFileType(), u"GBR"_s);
  EXPECT_EQ(top->FileType(), ftGerber);
  EXPECT_EQ(top->FileStream().data(), kTopGbr);
  EXPECT_EQ(mos->GetOldMosLayer(1)->Column(), 2);
  EXPECT_EQ(mos->GetOldMosLayer(1)->MosFileType(), u"APT"_s);
  EXPECT_EQ(mos->GetOldMosLayer(4)->MosFileType(), u"GAPT"_s);
  EXPECT_EQ(mos->GetOldMosLayer(2)->MosFileType(), u"OTH"_s);
  EXPECT_EQ(mos->GetOldMosLayer(5)->FileType(), ftGerber);  // a "GB" file whatever its content
  EXPECT_TRUE(mos->GetOldMosLayer(6)->Plated());
  EXPECT_EQ(mos->GetOldMosLayer(6)->MosFileType(), u"EXC"_s);
  // Compares pointers: the lookup by name has to return the very object held in the list, not an
  // equal copy.
  EXPECT_EQ(mos->GetOldMosLayerByName(u"bot.gbr"_s), mos->GetOldMosLayer(3));
  EXPECT_EQ(mos->GetOldMosLayerByName(u"none"_s), nullptr);

  // Aperture tables: the layer's own, else the common one.
  EXPECT_EQ(mos->GetAptTables(0), QString::fromLatin1(kTopApt));
  EXPECT_EQ(mos->GetAptNames(0), u"top.apt"_s);
  // No table in column 2 follows bot.gbr, so index 3 falls back on wheel.apt, the common table
  // that stands later in the list.
  EXPECT_EQ(mos->GetAptTables(3), QString::fromLatin1(kWheelApt));
  EXPECT_EQ(mos->GetAptNames(3), u"wheel.apt"_s);
  // The table's sizes are thousandths of an inch and the definitions are in inches: ROUND 60
  // becomes C,0.06 and SQUARE 40 becomes R,0.04X0.04. A drill file and an unknown name both give
  // an empty string.
  EXPECT_EQ(mos->GetAperturesByName(u"top.gbr"_s), u"%ADD10C,0.06*%\r\n%ADD11R,0.04X0.04*%\r\n"_s);
  EXPECT_EQ(mos->GetAperturesByName(u"bot.gbr"_s), u"%ADD10C,0.02*%\r\n"_s);
  EXPECT_EQ(mos->GetAperturesByName(u"drill.exc"_s), QString());
  EXPECT_EQ(mos->GetAperturesByName(u"none"_s), QString());

  // Drills: an inch tool and a millimetre one; positions with the old program's single factor.
  ASSERT_EQ(mos->DrillLayerCount(), 1);
  TOldMosdrill* drill = mos->GetOldMosDrill(0);
  EXPECT_EQ(drill->layerNo(), 1);
  EXPECT_EQ(drill->FromLayer(), 1);
  EXPECT_EQ(drill->ToLayer(), 2);
  EXPECT_EQ(drill->Desc(), u"Through holes"_s);
  TQelLayerItem* image = drill->DrillImg();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->LayerID(), 512);
  ASSERT_EQ(image->ShapeCount(), 2);
  // The casts give null for a shape of another class, and the assertion below stops the test
  // before such a null is used.
  auto* inchTool = dynamic_cast<TQelShDrillTool*>(image->FShapes.GetItem(0));
  auto* mmTool = dynamic_cast<TQelShDrillTool*>(image->FShapes.GetItem(1));
  ASSERT_TRUE(inchTool && mmTool);
  // Sizes are held in nanometres. A diameter of 1 in INCH is one whole inch, 25400000, while 80 in
  // MM counts hundredths of a millimetre: 80 x 10000 = 800000.
  EXPECT_EQ(inchTool->Width(), 25400000);
  EXPECT_EQ(inchTool->Tag(), 1);
  EXPECT_EQ(mmTool->Width(), 800000);
  EXPECT_EQ(mmTool->Tag(), 2);
  const auto holes = readertest::featuresOf<TQelFeHoleItem>(*image);
  ASSERT_EQ(holes.size(), 2u);
  EXPECT_EQ(holes[0]->Location(), (TQelPoint{253999996, 0}));  // 25.4 as a single: 25.3999996...
  EXPECT_EQ(holes[0]->Shape(), inchTool);
  // The hole record carries no plating flag of its own. It comes from the tool the hole names:
  // tool 1 was written as plated, tool 2 was not.
  EXPECT_TRUE(holes[0]->Plating());
  // 1000 times the single-precision factor is just under 25400, so this also shows that the result
  // is rounded; cutting off the fraction would give 25399.
  EXPECT_EQ(holes[1]->Location(), (TQelPoint{25400, -50800}));
  EXPECT_EQ(holes[1]->Shape(), mmTool);
  EXPECT_FALSE(holes[1]->Plating());
  // Taking the image hands over its ownership, and the temporary that receives it destroys it at
  // the end of this statement. From here on image, the holes and the tools must not be used, so
  // this check has to stay the last one on the drill.
  EXPECT_EQ(drill->TakeDrillImg().get(), image);
  EXPECT_EQ(drill->DrillImg(), nullptr);

  // Routes: one shared 25 um tool; the width as the path's tag; only a track keeps its plating.
  ASSERT_EQ(mos->RouteCount(), 4);
  // One row for each route in file order. Sizes are the written floats times 100000, so 2.0 gives
  // 200000 and 0.5 gives 50000.
  const struct {
    const char* style;
    int32_t size;
    bool plated;
    int steps;
  } expected[] = {{"OUTER", 200000, false, 3},
                  {"TRACK", 100000, true, 1},
                  {"SCORE", 50000, false, 1},
                  {"NONE", 100000, false, 0}};
  // Remembers the tool of the first route that has a path; later routes must point to the same
  // object, not merely to one of equal width.
  TQelShape* tool = nullptr;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    TOldMosRoute* r = mos->GetOldMosRoute(i);
    EXPECT_EQ(r->RouteStyle(), QString::fromLatin1(expected[i].style));
    EXPECT_EQ(r->size(), expected[i].size);
    EXPECT_EQ(r->plated(), expected[i].plated);
    // A route with no segments still counts as a route but gets no path, so there is nothing
    // further to compare and the null must not be followed.
    if (expected[i].steps == 0) {
      EXPECT_EQ(r->Path(), nullptr);
      continue;
    }
    ASSERT_NE(r->Path(), nullptr);
    EXPECT_EQ(r->Path()->Tag(), expected[i].size);
    EXPECT_EQ(r->Path()->Plating(), expected[i].plated);
    EXPECT_EQ(r->Path()->Segments().Count(), expected[i].steps);
    if (!tool) tool = r->Path()->Shape();
    EXPECT_EQ(r->Path()->Shape(), tool);
  }
  // Stays null if no route had a path, in which case the cast gives null too and the assertion
  // stops the test.
  auto* routeTool = dynamic_cast<TQelShDrillTool*>(tool);
  ASSERT_NE(routeTool, nullptr);
  EXPECT_EQ(routeTool->Width(), 25000);
  const TQelFeSlotItem& outer = *mos->GetOldMosRoute(0)->Path();
  EXPECT_EQ(outer.Location(), (TQelPoint{0, 0}));
  const TQelListPolyStep& steps = outer.Segments();
  EXPECT_EQ(steps.GetItem(0)->PolyStepType(), psLine);
  // Route points use another factor than holes: 1000 x 2540 = 2540000, whereas a hole at 1000
  // lands at 25400.
  EXPECT_EQ(steps.GetItem(0)->EndLocation, (TQelPoint{2540000, 0}));
  // Written with kind 1, which is counter-clockwise; the next segment has kind 0 and comes back as
  // a clockwise arc. Kind 2 is a straight line.
  EXPECT_EQ(steps.GetItem(1)->PolyStepType(), psCCWArc);
  EXPECT_EQ(steps.GetItem(1)->EndLocation, (TQelPoint{5080000, 2540000}));
  EXPECT_EQ(steps.GetItem(1)->Center, (TQelPoint{2540000, 2540000}));
  EXPECT_EQ(steps.GetItem(2)->PolyStepType(), psCWArc);
  EXPECT_EQ(steps.GetItem(2)->EndLocation, (TQelPoint{2540000, 5080000}));

  // One entry for each of the six lines in tarniso.mos. All four panel values there are the
  // neutral ones, so no panel is requested.
  EXPECT_EQ(mos->OrderInfo().size(), 6);
  EXPECT_FALSE(mos->IsPanelStep());
}

INSTANTIATE_TEST_SUITE_P(,
                         TOldMosPackers,
                         testing::Values(Packer::ZipCrypto, Packer::Aes256),
                         [](const auto& info) {
                           // Names everything that is not ZipCrypto "Aes256". A further packer in
                           // the list needs its own name here, since GoogleTest requires unique
                           // names within a suite.
                           return info.param == Packer::ZipCrypto ? "ZipCrypto" : "Aes256";
                         });

TEST(TOldMos, MapsEveryLayerCode) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  // clang-format off
  const std::vector<std::pair<int32_t, int32_t>> codes = {
      {1, 260}, {2, 769}, {3, 768}, {4, 1280}, {5, 1281}, {6, 1024}, {7, 1025}, {8, 775}, {9, 1031},
      {10, 772}, {11, 1028}, {12, 770}, {13, 1026}, {14, 771}, {15, 1027}, {16, 773}, {17, 1029},
      {-4, 1536}, {-5, 1537}, {20, 512}, {29, 521}, {40, 1282}, {49, 1291}, {81, 1792}, {89, 1800},
      {-49, 1547}, {-40, 1538}, {18, 0}, {30, 0}, {-1, 0}, {0, 0},  // the last: takes the ID before
  };
  // clang-format on
  QByteArray records;
  // The file names only need to differ; no such members are packed, because the mapping depends on
  // the layer records alone. For the ranges the table holds the two ends: 20 gives 512 and 29
  // gives 521, and on the negative side -40 gives 1538 and -49 gives 1547.
  for (const auto& [code, id] : codes) records += layer("f" + QByteArray::number(code), code, 0, 1);
  ScriptedMessages messages;
  const auto mos = open(
      pack({{u"tarnis1.mos"_s, settings("PCAD")}, {u"tarnis2.mos"_s, records}}, Packer::ZipCrypto));
  ASSERT_EQ(mos->LayerCount(), qsizetype(codes.size()));
  // Stops one short of the end, because the last code, 0, is checked separately below.
  for (size_t i = 0; i + 1 < codes.size(); ++i)
    EXPECT_EQ(mos->GetOldMosLayer(i)->IdLayer(), codes[i].second) << codes[i].first;
  EXPECT_EQ(mos->GetOldMosLayer(codes.size() - 1)->IdLayer(), -2);  // code 0 in column 1
  // Codes 18, 30 and -1 are unknown, get the ID 0 and are reported in file order. Code 0 is no
  // error and brings no message.
  EXPECT_EQ(messages.texts(),
            QStringList({u"Missing LinkLayer for : 18"_s, u"Missing LinkLayer for : 30"_s,
                         u"Missing LinkLayer for : -1"_s}));
  EXPECT_EQ(mos->GetOldMosLayer(0)->FileStream().size(), 0);  // the member is not in the package
}

TEST(TOldMos, ReadsNewHoleRecordsFromVersionFour) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  // The version is compared as a number: as text, "12" would sort before "4" and be taken for the
  // old format. An empty version or one that is no number counts as old.
  for (const auto& [version, old] :
       {std::pair{QByteArray("3"), true}, {"4", false}, {"12", false}, {"", true}, {"x", true}}) {
    SCOPED_TRACE(version.toStdString());
    // Old records have 32 bytes and end a list with tool 0, new ones have 28 bytes and end it with
    // tool -1. Two end records are needed, one for each of the two lists.
    const QByteArray holes =
        hole(old, 100, 200, 1) + hole(old, 300, 400, 1) + endOfHoles(old) + endOfHoles(old);
    ScriptedMessages messages;
    const auto mos = open(pack({{u"tarnis1.mos"_s, settings("PCAD", version)},
                                {u"tarnis2.mos"_s, QByteArray()},
                                {u"tarnisda.mos"_s, drillLayer(1, 1, 2, "", {{"MM", 50, true}})},
                                {u"tarnisdb.mos"_s, holes}},
                               Packer::Plain));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_EQ(mos->DrillLayerCount(), 1);
    const auto read = readertest::featuresOf<TQelFeHoleItem>(*mos->GetOldMosDrill(0)->DrillImg());
    ASSERT_EQ(read.size(), 2u);
    // The second hole is the telling one: with the wrong record length the first position would
    // still be read correctly, as it stands at the start of the data, but the second would be out
    // of step. 300 x 25.4 = 7620 and 400 x 25.4 = 10160.
    EXPECT_EQ(read[1]->Location(), (TQelPoint{7620, 10160}));
  }
}

// ---- damaged packages
// ------------------------------------------------------------------------------

Members withMembers(Members members, const Members& replaced) {
  // Works on its own copy of the members, so each case starts again from the sound package.
  for (const auto& [name, bytes] : replaced) {
    auto it = std::find_if(members.begin(), members.end(),
                           [&wanted = name](const auto& m) { return m.first == wanted; });
    // A null byte array, written as {} or QByteArray(), removes the member altogether. An empty
    // array that is not null would instead leave a member of zero length, which is a different
    // case for the reader.
    if (bytes.isNull()) {
      if (it != members.end()) members.erase(it);
    } else if (it != members.end()) {
      it->second = bytes;
    } else {
      // A name the package does not have yet is added at the end; the case with CadInt.txt relies
      // on this.
      members.emplace_back(name, bytes);
    }
  }
  return members;
}

// The sound base of the damage cases: one layer, one drill layer with two holes, and two routes
// with one line each. The segment block is repeated because each route needs its own three lists.
// Opened unchanged it gives no message, so any message in a case comes from the member that was
// replaced.
Members drillsAndRoutes() {
  return {
      {u"tarnis1.mos"_s, settings("PCAD")},
      {u"tarnis2.mos"_s, layer("a.gbr", 1, 0, 1)},
      {u"a.gbr"_s, "X0Y0D02*\r\n"},
      {u"tarnisda.mos"_s, drillLayer(1, 1, 2, "", {{"MM", 50, true}})},
      {u"tarnisdb.mos"_s,
       hole(true, 100, 100, 1) + hole(true, 200, 200, 1) + endOfHoles(true) + endOfHoles(true)},
      {u"tarnisca.mos"_s, route(1.0f, 0, false) + route(1.0f, 2, false)},
      {u"tarniscb.mos"_s,
       (line({0, 0}, {100, 0}) + kEndOfSegments + kEndOfSegments + kEndOfSegments).repeated(2)}};
}

TEST(TOldMos, DamagedMembersStopTheirPartWithItsMessage) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  // One whole hole and 20 of the 32 bytes of the next: the first must be kept, the second must not
  // appear.
  const QByteArray cutHoles = hole(true, 100, 100, 1) + hole(true, 200, 200, 1).left(20);
  // The first route's lists are complete. The second route's list breaks off after one line
  // without an end record, so both routes count but only the first gets a path.
  const QByteArray cutSegments = line({0, 0}, {100, 0}) + kEndOfSegments + kEndOfSegments +
                                 kEndOfSegments + line({0, 0}, {9, 0});
  // clang-format off
  const struct {
    // Shown by SCOPED_TRACE, so that a failure inside the loop tells which case it belongs to.
    const char* name;
    // Only the members that differ from drillsAndRoutes(); see withMembers for how a null value
    // removes one.
    Members replaced;
    QStringList messages;
    // What must be left after reading stopped. Damage in drills leaves the routes intact and the
    // other way round, and what was read before the fault stays. In PointBeyond32Bits, 900000000 x
    // 2540 does not fit 32 bits: the first route is already counted but has no path, and the
    // second is never reached, hence 1 route and 0 paths. Trouble with the settings or the layer
    // list leaves nothing at all.
    qsizetype layers, drills, holes, routes, paths;
  } cases[] = {
      {"Sound", {}, {}, 1, 1, 2, 2, 2},
      {"HolesCutShort", {{u"tarnisdb.mos"_s, cutHoles}}, {u"Error in reading Drills"_s}, 1, 1, 1, 2, 2},
      {"HoleListsMissing", {{u"tarnisdb.mos"_s, QByteArray()}}, {u"Error in reading Drills"_s}, 1, 1, 0, 2, 2},
      {"DrillRecordCutShort", {{u"tarnisda.mos"_s, drillLayer(1, 1, 2, "", {{"MM", 50, true}}) + QByteArray(100, '\0')}},
       {u"Error in reading Drills"_s}, 1, 1, 2, 2, 2},
      {"HoleBeyond32Bits", {{u"tarnisdb.mos"_s, hole(true, 100, 100, 1) + hole(true, 2000000000, 0, 1) + endOfHoles(true) + endOfHoles(true)}},
       {u"Error in reading Drills"_s}, 1, 1, 1, 2, 2},
      {"InchToolBeyond32Bits", {{u"tarnisda.mos"_s, drillLayer(1, 1, 2, "", {{"inch", 100, true}})}},
       {u"Error in reading Drills"_s}, 1, 1, 0, 2, 2},
      {"HoleOfAnUndefinedTool", {{u"tarnisdb.mos"_s, hole(true, 100, 100, 3) + endOfHoles(true) + endOfHoles(true)}},
       {u"Error in reading Drills"_s}, 1, 1, 0, 2, 2},
      {"SegmentsCutShort", {{u"tarniscb.mos"_s, cutSegments}}, {u"Error in reading contours"_s}, 1, 1, 2, 2, 1},
      {"RouteRecordCutShort", {{u"tarnisca.mos"_s, route(1.0f, 0, false) + QByteArray(5, '\0')}},
       {u"Error in reading contours"_s}, 1, 1, 2, 1, 1},
      {"PointBeyond32Bits", {{u"tarniscb.mos"_s, line({0, 0}, {900000000, 0}) + kEndOfSegments + kEndOfSegments + kEndOfSegments}},
       {u"Error in reading contours"_s}, 1, 1, 2, 1, 0},
      {"WidthBeyond32Bits", {{u"tarnisca.mos"_s, route(1e6f, 0, false)}}, {u"Error in reading contours"_s}, 1, 1, 2, 1, 0},
      {"LayerRecordFragmentIgnored", {{u"tarnis2.mos"_s, layer("a.gbr", 1, 0, 1) + QByteArray(30, 'x')}}, {}, 1, 1, 2, 2, 2},
      {"NoDrillsNoRoutes", {{u"tarnisda.mos"_s, {}}, {u"tarnisdb.mos"_s, {}}, {u"tarnisca.mos"_s, {}}, {u"tarniscb.mos"_s, {}}},
       {}, 1, 0, 0, 0, 0},
      {"NoSettings", {{u"tarnis1.mos"_s, {}}},
       {u"The order package has no member \"tarnis1.mos\" and cannot be read."_s}, 0, 0, 0, 0, 0},
      {"NoLayerList", {{u"tarnis2.mos"_s, {}}},
       {u"The order package has no member \"tarnis2.mos\" and cannot be read."_s}, 0, 0, 0, 0, 0},
      {"SettingsCutShort", {{u"tarnis1.mos"_s, settings("PCAD").left(100)}},
       {u"The order package cannot be read: Stream read error"_s}, 0, 0, 0, 0, 0},
      {"CadIntPackage", {{u"CadInt.txt"_s, "x"}}, {u"Not yet support for CadInt Mos"_s}, 0, 0, 0, 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray package = pack(withMembers(drillsAndRoutes(), c.replaced), Packer::Plain);
    // pack() returns an empty array when a tool failed; without this stop the failure would look
    // like a fault of the reader.
    ASSERT_FALSE(package.isEmpty());
    ScriptedMessages messages;
    const auto mos = open(package);
    EXPECT_EQ(messages.texts(), c.messages);
    EXPECT_EQ(mos->LayerCount(), c.layers);
    EXPECT_EQ(mos->DrillLayerCount(), c.drills);
    // With no drill layer there is no index 0 to ask for, so the count is taken as zero.
    const qsizetype holes = c.drills ? mos->GetOldMosDrill(0)->DrillImg()->FeatureCount() : 0;
    EXPECT_EQ(holes, c.holes);
    EXPECT_EQ(mos->RouteCount(), c.routes);
    qsizetype paths = 0;
    for (qsizetype i = 0; i < mos->RouteCount(); ++i)
      paths += mos->GetOldMosRoute(i)->Path() != nullptr;
    EXPECT_EQ(paths, c.paths);
  }
}

TEST(TOldMos, UnreadablePackagesGiveAMessageAndNothing) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(run(
      u"sh"_s,
      {u"-c"_s,
       u"printf x > tarnis1.mos && cp tarnis1.mos tarnis2.mos && zip -q -P other w.zip tarnis1.mos tarnis2.mos"_s},
      dir.path()));
  // This archive is well formed but was encrypted with another passphrase than the one the reader
  // supplies.
  QFile wrong(dir.filePath(u"w.zip"_s));
  ASSERT_TRUE(wrong.open(QIODevice::ReadOnly));
  // A zip bomb: one member that unpacks to 300 MB of zeros.
  ASSERT_TRUE(run(u"python3"_s,
                  {u"-c"_s,
                   u"import zipfile\n"
                   u"with zipfile.ZipFile('b.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                   u"  z.writestr('tarnis1.mos', bytes(120))\n"
                   u"  with z.open('tarnis2.mos', 'w', force_zip64=True) as m:\n"
                   u"    for _ in range(300): m.write(bytes(1 << 20))\n"_s},
                  dir.path()));
  // Its tarnis1.mos has 120 bytes, the full length of a settings record, so that it is not a short
  // settings member that stops the reading before the huge one.
  QFile bomb(dir.filePath(u"b.zip"_s));
  ASSERT_TRUE(bomb.open(QIODevice::ReadOnly));
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"NotAnArchive", "PK but not a zip"},
               {"WrongPassphrase", wrong.readAll()},
               {"Bomb", bomb.readAll()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages messages;
    const auto mos = open(c.bytes);
    // Has to be an assertion that ends the test, because the next lines take element 0.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"The order package cannot be read: "_s))
        << messages.texts()[0].toStdString();
    // The text is shown to the user, so the passphrase must not leak into it, not even when
    // decryption is what failed.
    EXPECT_FALSE(messages.texts()[0].contains(kPassphrase));
    EXPECT_EQ(mos->LayerCount(), 0);
  }
}

TEST(TOldMos, OpensAPackageFile) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(u"order.mos"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pack(fullPackage(), Packer::ZipCrypto));
  // Writes out what QFile still buffers; the next lines open the file again by its name and would
  // otherwise see an incomplete package.
  file.close();
  ScriptedMessages messages;
  EXPECT_EQ(TOldMos(file.fileName()).LayerCount(), 7);
  // A file that cannot be opened throws, unlike a readable file with bad content, which gives a
  // message and an empty object.
  EXPECT_THROW(TOldMos(dir.filePath(u"missing.mos"_s)), EFileError);
}

// ---- order texts
// ------------------------------------------------------------------------------------

std::unique_ptr<TOldMos> withTexts(const QByteArray& cadProg,
                                   const QByteArray& order,
                                   const QByteArray& remarks) {
  // The order and remarks members are always written, so an empty argument gives a member of zero
  // length, not an absent one. The table name ORCAD-APT stays the same whatever cadProg says,
  // which lets a test tell the two settings apart.
  return open(pack({{u"tarnis1.mos"_s, settings(cadProg, "3", "ORCAD-APT")},
                    {u"tarnis2.mos"_s, layer("top.gbr", 3, 0, 1) + layer("top.apt", 0, 7, 2)},
                    {u"top.gbr"_s, kTopGbr},
                    {u"top.apt"_s, kTopApt},
                    {u"tarniso.mos"_s, order},
                    {u"tarnisre.mos"_s, remarks}},
                   Packer::ZipCrypto));
}

TEST(TOldMos, AnUnknownCadSystemGivesNoApertures) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  for (const QByteArray& cadProg :
       {QByteArray("orcad"), QByteArray("ORCAD "), QByteArray("OTHER")}) {
    SCOPED_TRACE(cadProg.toStdString());
    const auto mos = withTexts(cadProg, {}, {});
    // Set up only after the package is open, so that the texts compared below are those of the
    // aperture lookup.
    ScriptedMessages messages;
    const QString definitions = mos->GetAperturesByName(u"top.gbr"_s);
    if (cadProg == "ORCAD ") {  // trimmed, the match is exact; the layout has no mil setting
      EXPECT_EQ(mos->ApertureStyle(), TOldMos::asOrcad);
      EXPECT_EQ(definitions, u"%ADD10C,60.0*%\r\n%ADD11R,40.0X40.0*%\r\n"_s);
      EXPECT_TRUE(messages.texts().isEmpty());
    } else {
      // Lower case "orcad" ends up here as well: spaces around the name are ignored, upper and
      // lower case are not. The message quotes the table name from the settings, not the CAD name
      // that failed to match.
      EXPECT_EQ(mos->ApertureStyle(), TOldMos::asUnknown);
      EXPECT_EQ(definitions, QString());
      EXPECT_EQ(messages.texts(),
                QStringList{u"Unable to parse aperture file of type ORCAD-APT"_s});
    }
  }
}

// The CAD system a package names picks the layout its aperture tables are read with. The table
// has a header line and rows of many fields, so that layouts reading other columns, other units
// or waiting for other headers give other definitions.
TEST(TOldMos, EachCadSystemReadsItsTablesWithItsLayout) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  const QByteArray table =
      "D20 ROUND 70 50 0 35 25 15 D22\r\n"
      "D-CODE SHAPE SIZE POSITION USAGE\r\n"
      "D10 ROUND 60 40 90.0 30 20 10 D12\r\n"
      "D13 60 ROUND SQUARE 40 30 RECT 10 D14\r\n"
      "D15 SQUARE 50 30 1 25 15 5 D16\r\n"
      "D19,ROUND,90,90\r\n"
      "NC DRILL SETUP\r\n"
      "D17 ROUND 80 40 0 0 0 0 D18\r\n";
  // clang-format off
  const struct { const char* cadProg; TOldMos::TApertureStyle style; const char* layout; } kSystems[] = {
      {"BOARDMAKER", TOldMos::asBrdMkr,   "BoardMaker"},  {"CADMIC_OY",  TOldMos::asCadmic,   "Cadmic Oy"},
      {"CADSTAR",    TOldMos::asCadstar,  "CadStar"},     {"CALF",       TOldMos::asCalf,     "Calf"},
      {"EAGLE",      TOldMos::asEagle,    "Eagle"},       {"EASYPC",     TOldMos::asEasyPC,   "EasyPC"},
      {"GERBTOOL",   TOldMos::asGerbTool, "GerbTool"},    {"HIWIRE",     TOldMos::asHiWire,   "HiWire II"},
      {"IPL",        TOldMos::asIPL,      "IPL"},         {"LABCENTER",  TOldMos::asLabCtr,   "LabCenter"},
      {"LAYO",       TOldMos::asLayo,     "Layo"},        {"MENTOR",     TOldMos::asMentor,   "Mentor"},
      {"MENTOR2",    TOldMos::asMentor2,  "Mentor (alt.)"}, {"MICIM",    TOldMos::asMicim,    "Micim"},
      {"ORCAD",      TOldMos::asOrcad,    "OrCad"},       {"ORCAD-NY",   TOldMos::asOrcad,    "OrCad"},
      {"PADS(INCH)", TOldMos::asPads,     "PADS"},        {"PADS(MM)",   TOldMos::asPads,     "PADS"},
      {"PADS",       TOldMos::asPadsMil,  "PADS (mil)"},  {"PCAD",       TOldMos::asPCad,     "PCAD"},
      {"PROTEL-DOS", TOldMos::asProtel,   "Protel"},      {"PROTEL-WIN", TOldMos::asProtel,   "Protel"},
      {"TARGET",     TOldMos::asTarget,   "Target"},      {"ULTIBOARD",  TOldMos::asUltiBrd,  "UltiBoard"},
      {"VANGUARD",   TOldMos::asVangrd,   "Vanguard"},    {"VERIBEST",   TOldMos::asVerbst,   "Veribest"},
      {"WINBOARD",   TOldMos::asWinbrd,   "WinBoard"},    {"WINTEK",     TOldMos::asWintek,   "Wintek"},
  };
  // clang-format on
  ScriptedMessages messages;  // layouts that cannot read a row say so
  for (const auto& s : kSystems) {
    SCOPED_TRACE(s.cadProg);
    // Only the CAD name changes from round to round; the table and the layers stay the same, so a
    // difference in the definitions comes from the chosen layout.
    const auto mos =
        open(pack({{u"tarnis1.mos"_s, settings(s.cadProg)},
                   {u"tarnis2.mos"_s, layer("top.gbr", 3, 0, 1) + layer("top.apt", 0, 7, 2)},
                   {u"top.gbr"_s, kTopGbr},
                   {u"top.apt"_s, table}},
                  Packer::ZipCrypto));
    EXPECT_EQ(mos->ApertureStyle(), s.style);
    // The layout is looked up by its display name, which ties each CAD name to a layout without
    // repeating the tag numbers here.
    const int32_t tag = AptListLayoutTag(QString::fromLatin1(s.layout));
    ASSERT_GE(tag, 0);
    // The expected text comes from the parser itself, run directly with that layout. This proves
    // the choice of layout, not that the parser reads the table correctly.
    EXPECT_EQ(mos->GetAperturesByName(u"top.gbr"_s),
              AptListToGerber(tag, QString::fromLatin1(table), u"top.apt"_s));
  }
}

TEST(TOldMos, CopiesTheBoardSpecificationIntoTheProduct) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  const auto mos = withTexts(
      "PCAD",
      "PRINTNAME=Board A\r\nARTICLE=ART-7\r\nLAMINATID=12\r\nTOL_THICKNESS_OUTER=06 mil\r\n"
      "TOL_THICKNESS_INNER=5\r\nTOL_SPACE_OUTER=05\r\nTOL_SPACE_INNER=8x\r\n"
      "TOL_ANNU_OUTER=10\r\nTOL_ANNU_INNER=??\r\nSURFACE=HAL\r\n",
      {});
  TtrnProduct product;
  product.SetDefaultSpec(1);
  // Start values that a conversion could not produce, since results are multiples of 25. They show
  // that a text which is no number leaves the field alone.
  product.SetClearI(99);
  product.SetRingI(77);
  mos->ExtractBoardSpecs(product);
  EXPECT_EQ(product.Name(), u"Board A"_s);
  EXPECT_EQ(product.Article(), u"ART-7"_s);
  EXPECT_EQ(product.StyleID(), 12);
  // Thousandths of an inch are taken as 25 micrometres each, not 25.4: "06 mil" gives 6 x 25 =
  // 150. The leading zero and the unit after the space do no harm, whereas "8x" is refused as a
  // whole.
  EXPECT_EQ(product.TrackO(), 150);
  EXPECT_EQ(product.TrackI(), 125);
  EXPECT_EQ(product.ClearO(), 125);
  EXPECT_EQ(product.ClearI(), 99);  // "8x" is no number: left as it was
  EXPECT_EQ(product.RingO(), 250);
  EXPECT_EQ(product.RingI(), 77);
  EXPECT_EQ(product.FinishID(), 6);
  const QString spec = product.GetNVPs();
  for (const char* line : {"ProductName=Board A", "Article=ART-7", "StyleID=12", "ClearOuter=125"})
    EXPECT_TRUE(spec.contains(QString::fromLatin1(line))) << line << "\n" << spec.toStdString();

  TtrnProduct other;
  withTexts("PCAD", "SURFACE=ENIG\r\n", {})->ExtractBoardSpecs(other);
  // The finish is translated from its name: HAL gave 6 above, ENIG gives 1.
  EXPECT_EQ(other.FinishID(), 1);
}

TEST(TOldMos, TellsAPanelRequest) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  // No panel is requested only when all four values have exactly the neutral text. A missing NUMX
  // counts as a request too, because its empty text is not "1".
  const struct {
    QByteArray order;
    bool panel;
  } cases[] = {
      {"NUMX=1\r\nNUMY=1\r\nFRAME=0\r\nPANELSPACE=0\r\n", false},
      {"NUMY=1\r\nFRAME=0\r\nPANELSPACE=0\r\n", true},
      {"NUMX=2\r\nNUMY=1\r\nFRAME=0\r\nPANELSPACE=0\r\n", true},
      {"NUMX=1\r\nNUMY=1\r\nFRAME=5\r\nPANELSPACE=0\r\n", true},
      {"NUMX=1\r\nNUMY=1\r\nFRAME=0\r\nPANELSPACE=0.0\r\n", true},  // compared as text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order.toStdString());
    const auto mos = withTexts("PCAD", c.order, {});
    EXPECT_EQ(mos->IsPanelStep(), c.panel);
    // Ties the two calls together: the description is empty exactly when no panel was requested.
    EXPECT_EQ(mos->PanelStep().isEmpty(), !c.panel);
  }
  EXPECT_EQ(
      withTexts("PCAD", "NUMX=3\r\nNUMY=2\r\nFRAME=10\r\nPANELSPACE=2.5\r\n", {})->PanelStep(),
      u"A customer panel has been requested\r\nSpecifications are:\r\n  Qty in X direction = 3\r\n"
      "  Qty in Y direction = 2\r\n  Spacing between panels = 2.5 mm\r\n"
      "  Width of surrounding frame = 10 mm\r\n"_s);
}

TEST(TOldMos, WritesRemarksInTheUsersNumberFormat) {
  if (!packersInstalled()) QEL_PEER_MISSING("zip", "unzip", "7z");
  const auto mos =
      withTexts("PCAD", {},
                "NUMOFREMARKS=2\r\n[REMARK_1]\r\nPOSX=1500000\r\nPOSY=250000\r\nLINE_1=Keep out\r\n"
                "LINE_2=here\r\n[REMARK_2]\r\nPOSX=2000000,5\r\nPOSY=x\r\nLINE_1=Second\r\n");
  // The count comes from NUMOFREMARKS, and remarks are numbered from 1, as in the section names.
  EXPECT_EQ(mos->RemarkCount(), 2);
  UserFormatSettings german;
  german.DecimalSeparator = u',';
  german.ThousandSeparator = u'.';
  // The format is shared by the whole test program and has to be taken back below. Only EXPECT
  // checks may stand in between: a failing ASSERT would leave the function early and let the
  // German format reach later tests.
  setUserFormatForTesting(german);
  // Positions are millionths of an inch, shown with four decimals and the user's separator:
  // 1500000 gives 1,5000 and 250000 gives 0,2500.
  EXPECT_EQ(mos->Remarks(1), u"REMARK at x=1,5000 y=0,2500 (inch):\r\nKeep out\r\nhere\r\n"_s);
  // POSX with a decimal comma is still read as a number, while the unreadable POSY "x" counts as
  // zero and does not drop the remark.
  EXPECT_EQ(mos->Remarks(2), u"REMARK at x=2,0000 y=0,0000 (inch):\r\nSecond\r\n"_s);
  setUserFormatForTesting(std::nullopt);
  // Numbers just outside 1 to 2 give an empty string.
  EXPECT_EQ(mos->Remarks(0), QString());
  EXPECT_EQ(mos->Remarks(3), QString());
  // A count that is no number means no remarks, the same as the empty member in the next line.
  EXPECT_EQ(withTexts("PCAD", {}, "NUMOFREMARKS=two\r\n")->RemarkCount(), 0);
  EXPECT_EQ(withTexts("PCAD", {}, {})->RemarkCount(), 0);
}

}  // namespace
