/*
 * Checks that TQelLayerID turns text back into a layer ID, both from X2 file function values and
 * from file names. Fixed tables pin the two readers row by row, including text that must give 0 or
 * -1. Two sweeps then walk the IDs from -1 to 5400, let the class write a layer's suffix or X2
 * value, and read that text back. IDs that do not return to themselves are collected and compared
 * with the exceptions listed here. Both sweeps first pass over buried codes that name no span.
 */
#include "geometry/QelLayers.h"

#include <gtest/gtest.h>

#include <set>

// Copper numbers in a value count the top as 1, so L3 is inner 2 and gives 1281 + 2 = 1283. For
// blind drills the order of the numbers tells the side: 1,3 goes two layers down from the top (735
// + 2 = 737), while 6,4 goes two layers up from the bottom (719 + 2 = 721). Copper 31 gives 0
// because it would be inner 30, and inner layers end at 28.
TEST(QelLayerRecognize, FileFunctions) {
  // clang-format off
  const struct { const char* tf; int32_t id; } rows[] = {
      {"Copper,L3,Inr", 1283},               {"Copper,L1,Top,Negative", 1536},
      {"Copper,L6,Bot,Negative", 1537},      {"Copper,Lx,Mixed", 0},
      {"Copper,Lx,Mixed,Negative", 0},
      {"Plated,1,4,PTH,Drill", 766},         {"NonPlated,1,4,NPTH,Drill", 765},
      {"Plated,1,3,Blind,Drill", 737},       {"Plated,6,4,Blind,Drill", 721},
      {"Plated,2,3,Buried,Drill", 4609},     {"Plated,2,31,Buried,Drill", 0},
      {"Plated,1,4,PTH,Route", 272},         {"Plated,1,6,PTH,Rout", 257},
      {"NonPlated,1,6,NPTH,Rout", 258},      {"NonPlated,6,4,Blind,Drill", 689},
      {"MixedPlating,1,2", 736},             {"Plated,1", 0},
      {"Other,Stiffener_top", 393},          {"Other,Pick&Place_top", 4160},
      {"Component,L3,Top", 4243},            {"Component,L1,Top", 4240},
      {"Component,L6,Bot", 4241},            {"Other,Bevel_Edge", 281},
      {"Profile,NP", 260},                   {"Profile", 260},
      {"Profile,P", 257},                    {"Other,ViaProtect_4", 372},
      {"Other,ViaProtect,8", 1792},          {"Soldermask,Top", 768},
      {"soldermask,bot", 1024},              {"Peel-off,Bot", 1028},
      {"Other,Kaptontape,Bot", 1030},        {"Depthrout,Bot", 280},
      {"Other,Scoring", 259},                {"Drawing,TestFixture", 4183},
      {"OtherDrawing,TestFixture_Label", 4182}, {"OtherDrawing,User_layer_3", 1794},
      {"OtherDrawing,User_layer_9", 0},      {"Other,Unknown(2053)", 2053},
      {"Other,Unknown(x)", 1792},            {"Other,Whatever", 1792},
      {"%TF.FileFunction,Legend,Top*%", 769}, {"Nothing", 0},
      {"AssemblyDrawing,Top", 150},          {"Other,Assembly_Instructions", 144},
      {"Other,Press-fit", 380},              {"Other,Coating_top", 777},
      {"Other,Coating_bottom", 1033},        {"Other,Countersink_top", 381},
      {"Other,Countersink_bottom", 382},     {"Other,Cover_layer_top", 384},
      {"Other,Cover_layer_bottom", 385},     {"Other,Stiffener", 392},
      {"Other,Stiffener_bottom", 394},
  };
  // clang-format on
  for (const auto& r : rows) {
    // The call gets no copper count, so the ID must follow from the text alone.
    EXPECT_EQ(TQelLayerID::GerberFileFunctionToID(QString::fromLatin1(r.tf)), r.id) << r.tf;
  }
  // The constructor that reads file names also accepts a whole attribute line, so both kinds of
  // text share one entry. L2 is inner 1, hence 1282.
  EXPECT_EQ(TQelLayerID("%TF.FileFunction,Copper,L2,Inr*%").ID, 1282);
}

// Every value and every alternative spelling of the recognition table, each to its layer.
TEST(QelLayerRecognize, EveryValueOfTheTable) {
  // clang-format off
  const struct { const char* tf; int32_t id; } rows[] = {
      {"Other,Not_selected", -1},              {"Other,Documentation", 128},
      {"Other,Assembly_Instructions", 144},    {"AssemblyDrawing,Bot", 151},
      {"AssemblyDrawing,Top", 150},            {"Other,Parts_List", 147},
      {"Other,Pick&Place_top", 4160},          {"Other,Pick&Place_bottom", 4161},
      {"Other,Pick&Place", 148},               {"Drillmap", 152},
      {"Mechanical,1", 260},                   {"FabricationDrawing", 264},
      {"Profile,NP", 260},                     {"Profile", 260},
      {"Other,Tarnis_contour_file", 256},      {"NonPlated,1,4,NPTH,Rout", 258},
      {"Plated,1,4,PTH,Rout", 257},            {"Profile,P", 257},
      {"Other,Bevel_edge", 281},               {"Other,Rigid/Flex_regions", 284},
      {"Scoring", 259},                        {"Depthrout,Top", 272},
      {"Depthrout,Bot", 280},                  {"Other,Scoring", 259},
      {"Vcut", 259},                           {"Other,Core", 336},
      {"Other,Prepreg", 352},                  {"Viatenting,Top", 369},
      {"Viafill", 373},                        {"Other,ViaProtect,1", 369},
      {"Other,ViaProtect_7", 375},             {"Other,Press-fit", 380},
      {"Other,Coating_top", 777},              {"Other,Coating_bottom", 1033},
      {"Other,Countersink_top", 381},          {"Other,Countersink_bottom", 382},
      {"Other,Cover_layer_top", 384},          {"Other,Cover_layer_bottom", 385},
      {"Other,Stiffener_top", 393},            {"Other,Stiffener_bottom", 394},
      {"Other,Stiffener", 392},                {"Other,Ferrite_top", 776},
      {"Other,Ferrite_bottom", 1032},          {"Other,TestPoints_top", 4168},
      {"Other,TestPoints_bottom", 4169},       {"Other,TabRemoval", 262},
      {"Other,Tab removal", 262},              {"Other,Symbol", 4099},
      {"Other,Stencil_frame_protection", 299}, {"Other,Stencil_fiducial_side_text", 300},
      {"Other,Stencil_frame", 261},            {"Other,Stencil_fiducials_top", 297},
      {"Other,Stencil_fiducials_bottom", 298}, {"Other,Stencil_fiducials", 296},
      {"Drawing,Remarks", 4096},               {"OtherDrawing,Remarks", 4096},
      {"Other,HighLight", 4097},               {"Other,Product number", 4128},
      {"Other,Errors", 4135},
      {"Soldermask,Top", 768},                 {"Soldermask,Bot", 1024},
      {"Legend,Top", 769},                     {"Legend,Bot", 1025},
      {"Carbonmask,Top", 770},                 {"Carbonmask,Bot", 1026},
      {"Goldmask,Top", 771},                   {"Goldmask,Bot", 1027},
      {"Peel-off,Top", 772},                   {"Peel-off,Bot", 1028},
      {"Peelablesoldermask,Top", 772},         {"Peelablesoldermask,Bot", 1028},
      {"Peelablemask,Top", 772},               {"Peelablemask,Bot", 1028},
      {"Gluemask,Top", 773},                   {"Gluemask,Bot", 1029},
      {"Glue,Top", 773},                       {"Glue,Bot", 1029},
      {"Other,Kaptontape_top", 774},           {"Other,Kaptontape_bottom", 1030},
      {"Other,Kaptontape,Top", 774},           {"Other,Kaptontape,Bot", 1030},
      {"Paste,Top", 775},                      {"Paste,Bot", 1031},
      {"Other,TestFixture_ActiveArea", 4176},  {"Other,TestFixture,ActiveArea", 4176},
      {"Other,TestFixture_Profile", 4177},     {"Other,TestFixture,Profile", 4177},
      {"Other,TestFixture_Top", 4178},         {"Other,TestFixture,Top", 4178},
      {"Other,TestFixture_Bottom", 4179},      {"Other,TestFixture,Bot", 4179},
      {"OtherDrawing,TestFixture_Label", 4182}, {"Drawing,TestFixture", 4183},
      {"Other,TestFixture_Legend", 4180},      {"Other,TestFixture,Legend", 4180},
      {"OtherDrawing,TestFixture_Other", 4183}, {"Other,Test_Interface_Board", 4184},
      {"Other,TestFixture_Material", 4186},    {"Other,TestFixture,Material", 4186},
      {"Other,TestFixture_Thickness", 4187},   {"Other,TestFixture,Thickness", 4187},
      {"Other,Engraver_region", 4144},         {"Other,Engraver_text", 4145},
      {"Drawing,User_layer_1", 1792},          {"Drawing,User_layer_8", 1799},
  };
  // clang-format on
  for (const auto& r : rows) {
    // A side may be a field of its own or the tail of the name: "Kaptontape,Top" and
    // "Kaptontape_top" must both give 774.
    EXPECT_EQ(TQelLayerID::GerberFileFunctionToID(QString::fromLatin1(r.tf)), r.id) << r.tf;
  }
}

// The same number means different inner layers by extension. In .gbr names -03 is inner 1 (1282),
// as -01 and -02 are taken by 768 and 1280; in .gbi names inner layers start at -01, so -17 is
// inner 9 (1290) and -18 its negative (1546). Names with -d give copper numbers: -d2-3 runs from
// inner 1 to inner 2. A reversed span such as -d3-2 gives 0.
TEST(QelLayerRecognize, FileNames) {
  // clang-format off
  const struct { const char* name; int32_t id; } rows[] = {
      {"BOARD-02.GBR", 1280},     {"board-03.gbr", 1282},     {"board-04.gbr", 1538},
      {"board-19.gbr", 0},        {"board-17.gbi", 1290},     {"board-18.gbi", 1546},
      {"board-99.gbi", 0},        {"board.drl", -1},          {"board--0.drl", 766},
      {"-0.drl", 766},            {"board-np.exc", 765},      {"board-dt2.gbr", 737},
      {"board-dt1.gbr", 0},       {"board-dt.gbr", 736},      {"board-dt17.gbr", 0},
      {"board-bkb16.gbr", 703},   {"board-d2-3.gbr", 4609},   {"board-d2-19.gbr", 4865},
      {"board-d2-22.gbr", 0},     {"board-d3-2.gbr", 0},      {"board-d12-19.gbr", 5025},
      {"board-ddwg.gbr", 152},    {"board-dpm.gbr", 4136},    {"board-pts050.gbr", 784},
      {"board-pbp250.gbr", 1092}, {"board-ptsabc.gbr", 0},    {"board-at.xyr", 4160},
      {"board-ab.XYR", 4161},     {"board-zz.xyr", 0},        {"board-int05.gbr", -1},
      {"board-cmt3.gbr", 4244},   {"board-cmb3.gbr", 4276},   {"board-cmt.gbr", 4240},
      {"board---.gbr", 256},      {"board-v7.gbr", 375},      {"board-p8.gbr", 4239},
      {"board-00.gbr", 769},      {"board-01.gbr", 768},      {"board-21.gbr", 1024},
      {"board-63.gbr", 1537},     {"board-87.gbr", 1799},     {"board-90.gbr", 128},
      {"board-tfh.gbr", 4187},    {"board-88.gbr", 0},        {"board.txt", 0},
      {"board-xx.gbr", 0},
  };
  // clang-format on
  for (const auto& r : rows) {
    const TQelLayerID l{QString::fromLatin1(r.name)};
    // Two different answers mean that no layer was found: 0 for an unknown suffix, -1 for
    // board.drl and for the -int names. They must not be merged.
    EXPECT_EQ(l.ID, r.id) << r.name;
    // Building from a name must set the same default visibility as building from the number.
    EXPECT_EQ(l.Visible, TQelLayerID(r.id).Visible) << r.name;
  }
}

namespace {

// These layers do not come back from .gbr names: -19.gbr is read as 0, and -21.gbr is already the
// mask 1024.
bool isInner9OrDeeper(int32_t id) { return TQelLayerID(id).IsCopperInner() && TQelLayerID(id).InnerLayerNo() >= 9; }

// Codes of the buried range that name a span between two inner layers.
bool isBuriedSpan(int32_t id, int32_t& lower) {
  // The caller gets the lower end through the reference and uses it to judge whether a miss is
  // allowed.
  int32_t upper = 0;
  buriedDrillSpan(id, upper, lower);
  // The range 4608 to 5291 has 684 codes, but 28 inner layers make only 378 spans. Encoding the
  // decoded pair again and comparing it with the code rejects those that merely decode to
  // plausible numbers.
  return TQelLayerID(id).IsBuried() && upper >= 1 && upper < lower && lower <= 28 && buriedDrillID(upper, lower) == id;
}

}  // namespace

TEST(QelLayerRecognize, SuffixesComeBack) {
  // Misses are gathered and reported after the loop, so one run shows all of them.
  std::set<int32_t> misses;
  int32_t checked = 0;
  for (int32_t id = -1; id <= 5400; ++id) {
    const TQelLayerID layer(id);
    int32_t lower = 0;
    if (layer.IsBuried() && !isBuriedSpan(id, lower)) continue;
    const QString suffix = layer.FileSuffix(false);
    if (suffix.startsWith(QLatin1String("-zz"))) continue;  // IDs without a suffix of their own
    ++checked;
    // The suffix brings its own separator and extension, so any base name in front makes a
    // complete file name.
    const int32_t back = TQelLayerID(QStringLiteral("Product") + suffix).ID;
    if (back == id) continue;
    // An exception here only permits a miss; the test still passes if such an ID starts to come
    // back. Buried spans below inner 20 are listed because copper 22 and up is not read from a
    // name. 512 and 528 must turn into exactly 766 and 765, any other result is a miss.
    const bool listed = (id >= 144 && id <= 149) || (id >= 2048 && id <= 2069) || id == 4099 || isInner9OrDeeper(id) ||
                        (layer.IsBuried() && lower > 20) || (id == 512 && back == 766) || (id == 528 && back == 765);
    if (!listed) misses.insert(id);
    // Reached only when the .gbr name has missed, so each inner layer is shown to have at least
    // one name that leads back to it.
    if (layer.IsCopperInner()) {
      EXPECT_EQ(TQelLayerID(QStringLiteral("Product") + layer.FileSuffix(true)).ID, id) << id;
    }
  }
  // Without a lower bound the test would pass without comparing anything if the suffixes all
  // became -zz.
  EXPECT_GT(checked, 700);
  for (int32_t id : misses) ADD_FAILURE() << "unexpected miss " << id;
}

// Unlike the suffix sweep, this one compares the misses with the list in both directions.
TEST(QelLayerRecognize, FileFunctionsComeBack) {
  // What the X2 values cannot tell apart: kinds written with one value, drills the value gives
  // as through drills, negative copper, and embedded components below an inner layer. Layers
  // without a value of their own ("Other," and the name) are left out.
  std::set<int32_t> misses;
  int32_t checked = 0;
  for (int32_t id = -1; id <= 5400; ++id) {
    const TQelLayerID layer(id);
    int32_t lower = 0;
    if (layer.IsBuried() && !isBuriedSpan(id, lower)) continue;
    // Thirty copper layers are the two outer ones plus the 28 inner ones, so each inner layer and
    // each buried span exists on this board. With true the value comes without its attribute
    // wrapper.
    const QString v = layer.GerberFileFunction(30, true);
    QString name = layer.LayerName();
    // Rebuilds the fallback value. Blank and comma become one underscore each, so "240 um, etch
    // top" turns into "240_um__etch_top" with a double underscore. Layers whose proper value
    // equals their name, such as 4160, are passed over too.
    name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(','), QLatin1Char('_'));
    if (v == QStringLiteral("Other,") + name) continue;
    ++checked;
    if (TQelLayerID::GerberFileFunctionToID(v) != id) misses.insert(id);
  }
  EXPECT_GT(checked, 500);
  // clang-format off
  const std::set<int32_t> expected = [] {
    // For example, 1539 is written "Copper,L3,Inr" just like 1283 and reads back as 1283, 515 is
    // written as a plated through drill and reads back as 766, and 146 shares
    // "AssemblyDrawing,Bot" with 151.
    std::set<int32_t> s = {145, 146, 149, 260, 263, 271, 767, 1536, 1537};
    for (int32_t id = 512; id <= 543; ++id) s.insert(id);
    for (int32_t id = 1538; id <= 1565; ++id) s.insert(id);
    for (int32_t id = 4104; id <= 4116; ++id) s.insert(id);  // "Other,Symbol"
    for (int32_t id = 4274; id <= 4301; ++id) s.insert(id);
    return s;
  }();
  // clang-format on
  for (int32_t id : misses)
    if (!expected.count(id)) ADD_FAILURE() << "unexpected miss " << id;
  // An ID that starts to come back fails as well, so the list must be changed together with the
  // recognition.
  for (int32_t id : expected)
    if (!misses.count(id)) ADD_FAILURE() << "now recognised " << id;
}
