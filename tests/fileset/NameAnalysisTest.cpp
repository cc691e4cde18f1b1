#include "fileset/trnFileMapper.h"
#include "fileset/trnNameAnalysis.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <list>

namespace {

const QByteArray kGerber = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX0Y0D03*\nM02*\n";
const QByteArray kDrill = "M48\nMETRIC\nT1C0.8\n%\nT1\nX1000Y1000\nM30\n";

struct NameSet {
  const char* what;
  std::vector<const char*> names;  // ".drl"/".xln" names get drill data, the rest Gerber data
  std::vector<int32_t> ids;        // expected; 0 stands for "not linked" (0 or less)
};

std::vector<int32_t> mapNames(const std::vector<const char*>& names) {
  std::list<QBuffer> streams;
  TtrnFileMapper mapper;
  for (const char* n : names) {
    const QString name = QString::fromUtf8(n);
    QBuffer& b = streams.emplace_back();
    const bool drill = name.endsWith(QLatin1String(".drl")) || name.endsWith(QLatin1String(".xln"));
    b.setData(drill ? kDrill : kGerber);
    b.open(QIODevice::ReadOnly);
    mapper.Add(name, &b, ftUnused);
  }
  mapper.Process();
  std::vector<int32_t> ids;
  for (const TtrnFile& f : mapper.FFiles) ids.push_back(std::max(f.LayerID, 0));
  return ids;
}

}  // namespace

// Whole sets through the mapper, where only the name analysis can link them.
TEST(NameAnalysis, Sets) {
  const int32_t buried25 = TQelLayerID(QStringLiteral("-d2-5.gbr")).ID;
  ASSERT_TRUE(TQelLayerID(buried25).IsBuried());
  const NameSet sets[] = {
      {"side and style words",
       {"topsilk.gbr", "topmask.gbr", "top.gbr", "bottom.gbr", "bottommask.gbr", "bottomsilk.gbr",
        "drill.drl"},
       {769, 768, 1280, 1281, 1024, 1025, 512}},
      {"pure numbers", {"1.gbr", "2.gbr", "3.gbr", "4.gbr"}, {0, 0, 0, 0}},
      {"copper by number, drill spans",
       {"L1.gbr", "L2.gbr", "L3.gbr", "L4.gbr", "L5.gbr", "L6.gbr", "drill1-3.xln", "drill2-5.xln",
        "drill1-6.xln", "drill4-6.xln", "drill1-2.xln"},
       {1280, 1282, 1283, 1284, 1285, 1281, 737, buried25, 512, 721, 736}},
      {"German words",
       {"platine_oben.gbr", "platine_unten.gbr", "platine_maske_oben.gbr",
        "platine_maske_unten.gbr"},
       {1280, 1281, 768, 1024}},
      // "TOP" inside "STOP" is a side word that comes before "UNTEN": both masks read as top, so
      // the second cannot be given a layer.
      {"the top in stop",
       {"platine_oben.gbr", "platine_unten.gbr", "platine_stop_oben.gbr", "platine_stop_unten.gbr"},
       {1280, 1281, 768, 0}},
      {"outline and paste",
       {"proj-top.gbr", "proj-bottom.gbr", "proj-paste top.gbr", "proj-outline.gbr"},
       {1280, 1281, 775, 260}},
  };
  for (const NameSet& s : sets) EXPECT_EQ(mapNames(s.names), s.ids) << s.what;
}

// A Gerber file with a drill style gets nothing from the name analysis.
TEST(NameAnalysis, DrillStyleNeedsDrillData) {
  TtrnAnalysisContext ctx;
  TtrnFile gerber(QStringLiteral("drill.gbr"), nullptr, ftXGerber);
  TtrnLinkAttempt a;
  a.Add(AnalyzeTrnFile(gerber, 0, 6, ctx));
  EXPECT_EQ(a.GetFile(0).Style, lyDrill);
  a.Process({gerber}, ctx);
  EXPECT_LE(a.GetFile(0).LayerID, 0);
  EXPECT_EQ(a.Perf, 0);
}

// Two masks with neither side words nor numbers: the first is the top one.
TEST(NameAnalysis, MaskSidesAndPerf) {
  TtrnLinkAttempt a;
  const auto file = [](TLayerStyle st, TLayerSide side) {
    TtrnAttemptFile f;
    f.FileType = ftXGerber;
    f.Style = st;
    f.Side = side;
    return f;
  };
  a.Add(file(lySolder, lsNone));
  a.Add(file(lySolder, lsNone));
  a.Add(file(lyNone, lsNone));
  a.Process({}, TtrnAnalysisContext());
  EXPECT_EQ(a.GetFile(0).Side, lsTop);
  EXPECT_EQ(a.GetFile(1).Side, lsBottom);
  EXPECT_EQ(a.GetFile(0).LayerID, 768);
  EXPECT_EQ(a.GetFile(1).LayerID, 1024);
  EXPECT_EQ(a.Perf, 67);  // 2 of 3
  EXPECT_EQ(a.CountOf(lySolder), 2);
  EXPECT_EQ(a.IndexOf(lySolder, lsBottom), 1);
  EXPECT_THROW(a.GetFile(3), Exception);

  // Halves go to the even neighbour.
  EXPECT_EQ(RoundHalfEvenRatio(1 * 100, 8), 12);   // 12.5
  EXPECT_EQ(RoundHalfEvenRatio(3 * 100, 8), 38);   // 37.5
  EXPECT_EQ(RoundHalfEvenRatio(5 * 100, 200), 2);  // 2.5
}

// Hostile names: nothing fails, nothing is linked by accident.
TEST(NameAnalysis, HostileNames) {
  const QByteArray longName = QByteArray(4096, 'a') + ".gbr";
  const QByteArray digits = QByteArray(1000, '9') + ".gbr";
  const QByteArray control = QByteArray("top\x01\x1f\x7f\t.gbr");
  const std::vector<const char*> names = {
      longName.constData(), digits.constData(), control.constData(), "", ".", "..gbr", "-.gbr",
      "side a side b.gbr"};
  std::vector<int32_t> ids;
  EXPECT_NO_THROW(ids = mapNames(names));
  EXPECT_EQ(ids.size(), names.size());
  for (int mode : {0, 1, 2, 3, 4, 5, 6, 10}) {
    TtrnAnalysisContext ctx;
    ctx.CommonGbrPart = QString(2000, QLatin1Char('9'));
    const TtrnAttemptFile f =
        AnalyzeTrnFile(TtrnFile(QString::fromLatin1(digits), nullptr, ftXGerber), 0, mode, ctx);
    EXPECT_GE(f.LayNo, -1) << mode;
  }
}

// One name read in one mode: the side words, the style words by the length of what is left, the
// side that some styles imply, and a bare layer number; and how each mode prepares the name.
TEST(NameAnalysis, WordsOfOneName) {
  TtrnAnalysisContext plain;
  TtrnAnalysisContext gbr;  // every Gerber name ends in ".gbr" and begins with a number
  gbr.CommonGbrExt = QStringLiteral(".gbr");
  TtrnAnalysisContext unnumbered = gbr;
  unnumbered.GbrNumeric = false;
  TtrnAnalysisContext job = gbr;  // every Gerber name holds "JOB7"
  job.CommonGbrPart = QStringLiteral("JOB7");
  // clang-format off
  const struct { const char* name; int mode; TFileType type; TLayerStyle style; TLayerSide side; int32_t layNo; const TtrnAnalysisContext* ctx = nullptr; } kCases[] = {
      {"sts.gbr",            3, ftXGerber, lySolder,   lsBottom, -1},
      {"crc.gbr",            3, ftXGerber, lyPaste,    lsTop,    -1},
      {"gnd.gbr",            3, ftXGerber, lyInner,    lsInner,  -1},
      {"gb.gbr",             3, ftXGerber, lyGold,     lsBottom, -1},
      {"np.gbr",             3, ftXGerber, lyNPDrill,  lsNA,     -1},
      {"innerlayer3.gbr",    3, ftXGerber, lyInner,    lsInner,   3},
      {"soldermask_bot.gbr", 3, ftXGerber, lySolder,   lsBottom, -1},
      {"outline.gbr",        3, ftXGerber, lyRoute,    lsNA,     -1},  // drill to probe styles
      {"x5.gbr",             3, ftXGerber, lyCopper,   lsNone,    5},
      {"board.gto",          4, ftXGerber, lyNone,     lsNone,   -1},
      {"side b.gbr",         3, ftXGerber, lyOuter,    lsBottom, -1},
      // Mode 0: the leading number of a Gerber name goes, so "12" is no layer number; when not
      // every Gerber name begins with a number, mode 0 reads nothing.
      {"12top.gbr",          0, ftXGerber, lyOuter,    lsTop,    -1, &gbr},
      {"12top.gbr",          0, ftXGerber, lyNone,     lsNone,   -1, &unnumbered},
      // Mode 2: the common part and every "-" and "_" go: "L1_2" is layer 12, and "JOB7" gives
      // no number.
      {"L1_2.gbr",           2, ftXGerber, lyCopper,   lsNone,   12, &gbr},
      {"L1-2.gbr",           2, ftXGerber, lyCopper,   lsNone,   12, &gbr},
      {"job7_top-mask.gbr",  2, ftXGerber, lySolder,   lsTop,    -1, &job},
      // Mode 5 reads no side words: "BOTTOM" is left in the name, and its "T" puts the paste on
      // the top.
      {"bottom_paste.gbr",   5, ftXGerber, lyPaste,    lsTop,    -1, &gbr},
      {"bottom_paste.gbr",   3, ftXGerber, lyPaste,    lsBottom, -1, &gbr},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    const TtrnAttemptFile f = AnalyzeTrnFile(TtrnFile(QString::fromLatin1(c.name), nullptr, c.type),
                                             0, c.mode, c.ctx ? *c.ctx : plain);
    EXPECT_EQ(int(f.Style), int(c.style)) << f.Text.toStdString();
    EXPECT_EQ(int(f.Side), int(c.side));
    EXPECT_EQ(f.LayNo, c.layNo);
  }
}

// What one attempt makes of a whole reading: unnamed files beside named masks become the copper,
// basic Gerber files read in different ways and implausible copper counts drop the reading, and a
// lone copper file without a side goes where most files are.
TEST(NameAnalysis, AttemptRules) {
  struct In {
    TFileType type;
    TLayerStyle style;
    TLayerSide side;
    int32_t layNo = -1;
    const char* name = "";  // read again where a rule analyses the name once more
  };
  struct Out {
    TLayerStyle style;
    TLayerSide side;
    int32_t layerID;
  };
  const auto repeated = [](int n, In in) { return std::vector<In>(size_t(n), in); };
  const auto join = [](std::vector<In> a, const std::vector<In>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<In> fourBasic = {{ftGerber, lyCopper, lsTop},
                                     {ftGerber, lySolder, lsTop},
                                     {ftGerber, lyCopper, lsBottom},
                                     {ftGerber, lySolder, lsBottom}};
  std::vector<In> fourExtended = fourBasic;
  for (In& in : fourExtended) in.type = ftXGerber;
  const struct {
    const char* what;
    std::vector<In> in;
    std::vector<Out> out;  // empty: every file unlinked, without style and side
    int32_t perf;
  } kCases[] = {
      {"unnamed files beside masks are the copper",
       {{ftXGerber, lySolder, lsTop},
        {ftXGerber, lySolder, lsBottom},
        {ftXGerber, lyNone, lsTop},
        {ftXGerber, lyNone, lsBottom}},
       {{lySolder, lsTop, 768},
        {lySolder, lsBottom, 1024},
        {lyCopper, lsTop, 1280},
        {lyCopper, lsBottom, 1281}},
       100},
      {"basic Gerber files read in two ways", fourBasic, {}, 0},
      {"extended Gerber files may differ",
       fourExtended,
       {{lyCopper, lsTop, 1280},
        {lySolder, lsTop, 768},
        {lyCopper, lsBottom, 1281},
        {lySolder, lsBottom, 1024}},
       100},
      {"seven copper of eight files",
       join(repeated(7, {ftXGerber, lyCopper, lsNone}), {{ftXGerber, lySolder, lsTop}}),
       {},
       0},
      {"seven outer layers",
       join(repeated(7, {ftXGerber, lyOuter, lsNone}), repeated(4, {ftXGerber, lyDrawing, lsNone})),
       {},
       0},
      {"a lone copper file goes to the side of most files",
       {{ftXGerber, lyNotation, lsTop},
        {ftXGerber, lyCopper, lsNone},
        {ftXGerber, lySolder, lsTop}},
       {{lyNotation, lsTop, 769}, {lyOuter, lsTop, 1280}, {lySolder, lsTop, 768}},
       100},
      {"a lone mechanical layer is the outline",
       {{ftXGerber, lyCopper, lsTop}, {ftXGerber, lyCopper, lsBottom}, {ftXGerber, lyMech, lsNone, 1}},
       {{lyCopper, lsTop, 1280}, {lyCopper, lsBottom, 1281}, {lyRoute, lsNone, 260}},
       100},
      {"of two mechanical layers the first by number is the outline",
       {{ftXGerber, lyCopper, lsTop},
        {ftXGerber, lyCopper, lsBottom},
        {ftXGerber, lyMech, lsNone, 2},
        {ftXGerber, lyMech, lsNone, 1}},
       {{lyCopper, lsTop, 1280}, {lyCopper, lsBottom, 1281}, {lyMech, lsNone, 0}, {lyRoute, lsNone, 260}},
       75},
      {"two mechanical layers of one number give no outline",
       {{ftXGerber, lyCopper, lsTop},
        {ftXGerber, lyCopper, lsBottom},
        {ftXGerber, lyMech, lsNone, 1},
        {ftXGerber, lyMech, lsNone, 1}},
       {{lyCopper, lsTop, 1280}, {lyCopper, lsBottom, 1281}, {lyMech, lsNone, 0}, {lyMech, lsNone, 0}},
       50},
      // More masks than copper: the sided masks are read again without the mask words, and
      // the copper hidden behind them comes out.
      {"more masks than copper are read again",
       {{ftXGerber, lySolder, lsTop, -1, "top copper.gbr"},
        {ftXGerber, lySolder, lsBottom, -1, "bottom copper.gbr"},
        {ftXGerber, lySolder, lsTop, -1, "top mask.gbr"}},
       {{lyCopper, lsTop, 1280}, {lyCopper, lsBottom, 1281}, {lyNone, lsTop, 0}},
       67},
      {"three masks: those without a side lose their style",
       {{ftXGerber, lySolder, lsTop},
        {ftXGerber, lySolder, lsNone},
        {ftXGerber, lySolder, lsNone},
        {ftXGerber, lyCopper, lsTop},
        {ftXGerber, lyCopper, lsBottom},
        {ftXGerber, lyCopper, lsNone, 2}},
       {{lySolder, lsTop, 768},
        {lyNone, lsNone, 0},
        {lyNone, lsNone, 0},
        {lyOuter, lsTop, 1280},
        {lyOuter, lsBottom, 1281},
        {lyInner, lsInner, 1282}},
       67},
      // The first numbering takes the numbered unnamed file in as a fourth layer and fails; the
      // second numbers four layers. A numbered mask forbids the second run.
      {"inner numbering runs twice",
       {{ftXGerber, lyCopper, lsTop},
        {ftXGerber, lyCopper, lsNone, 2},
        {ftXGerber, lyCopper, lsBottom, 3},
        {ftXGerber, lyNone, lsNone, 4}},
       {{lyOuter, lsTop, 1280}, {lyInner, lsInner, 1282}, {lyInner, lsInner, 1283}, {lyOuter, lsBottom, 1281}},
       100},
      {"a numbered mask: inner numbering runs once",
       {{ftXGerber, lyCopper, lsTop},
        {ftXGerber, lyCopper, lsNone, 2},
        {ftXGerber, lyCopper, lsBottom, 3},
        {ftXGerber, lyNone, lsNone, 4},
        {ftXGerber, lySolder, lsTop, 1}},
       {{lyOuter, lsTop, 1280},
        {lyInner, lsInner, 1282},
        {lyOuter, lsBottom, 1281},
        {lyInner, lsInner, 0},
        {lySolder, lsTop, 768}},
       80},
      {"at most two legends, at most three outlines",
       {{ftXGerber, lyNotation, lsTop},
        {ftXGerber, lyNotation, lsBottom},
        {ftXGerber, lyNotation, lsTop},
        {ftXGerber, lyRoute, lsNA},
        {ftXGerber, lyRoute, lsNA},
        {ftXGerber, lyRoute, lsNA}},
       {{lyNotation, lsTop, 0},
        {lyNotation, lsBottom, 0},
        {lyNotation, lsTop, 0},
        {lyRoute, lsNA, 260},
        {lyRoute, lsNA, 260},
        {lyRoute, lsNA, 260}},
       50},
      {"four outlines are too many",
       repeated(4, {ftXGerber, lyRoute, lsNA}),
       {{lyRoute, lsNA, 0}, {lyRoute, lsNA, 0}, {lyRoute, lsNA, 0}, {lyRoute, lsNA, 0}},
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TtrnLinkAttempt a;
    std::vector<TtrnFile> files;
    for (const In& in : c.in) {
      TtrnAttemptFile f;
      f.Idx = int32_t(files.size());
      f.FileType = in.type;
      f.Style = in.style;
      f.Side = in.side;
      f.LayNo = in.layNo;
      a.Add(f);
      files.emplace_back(QString::fromUtf8(in.name), nullptr, in.type);
    }
    a.Process(files, TtrnAnalysisContext());
    EXPECT_EQ(a.Perf, c.perf);
    for (int i = 0; i < a.GetCount(); ++i) {
      SCOPED_TRACE(i);
      const Out want = c.out.empty() ? Out{lyNone, lsNone, 0} : c.out[size_t(i)];
      EXPECT_EQ(int(a.GetFile(i).Style), int(want.style));
      EXPECT_EQ(int(a.GetFile(i).Side), int(want.side));
      EXPECT_EQ(std::max(a.GetFile(i).LayerID, 0), want.layerID);
    }
  }
}
