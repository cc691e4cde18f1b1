#include "board/QelRouteDiameter.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TFreseDim readTable(const QString& text, QStringList& log) {
  TFreseDim table;
  table.FillFresedimItems(text.split(QLatin1Char('\n')), log);
  return table;
}

// A rout layer whose tools are carbide drill tools of the given codes and widths.
std::unique_ptr<TQelLayerItem> routLayer(std::initializer_list<std::pair<int32_t, int32_t>> tools,
                                        bool withOrigWidth = true) {
  auto layer = std::make_unique<TQelLayerItem>(256);
  for (const auto& [code, width] : tools) {
    auto tool = std::make_unique<TQelShDrillTool>(width, false);
    tool->SetTag(code);
    tool->SetName(QString::number(code));
    tool->SetOrigWidth(withOrigWidth ? width : 0);
    layer->FShapes.Add(std::move(tool));
  }
  return layer;
}

}  // namespace

TEST(TFreseDim, ReadsLenientlyAndLogsEachFault) {
  QStringList log;
  const TFreseDim t = readTable(QStringLiteral("70=2.4\r\n80=2,0\r\nd91=1.25mm\r\n\r\nPK\x03\x04\r\n"), log);
  ASSERT_EQ(t.Items().Count(), 3);
  EXPECT_EQ(t.Items()[0]->fDiameter, 2400000);
  EXPECT_EQ(t.Items()[1]->fDiameter, 2000000);
  EXPECT_EQ(t.Items()[2]->fCode, 91);
  EXPECT_EQ(t.Items()[2]->fDiameter, 1250000);
  EXPECT_EQ(log, QStringList({QStringLiteral("Error: A route diameter in fresedim.txt has been "
                                             "entered with a comma. This is not allowed."),
                              QStringLiteral("Warning: Text in fresedim: mm")}));
  EXPECT_FALSE(t.UseOnlyStdSize());
}

TEST(TFreseDim, CutLinesAndInvalidCodes) {
  // clang-format off
  const struct { const char* name; const char* text; int items; QStringList log; } cases[] = {
      {"CutOnInvalidCodeWarns", "55=cut", 0, {"Warning: Invalid d-code 55 found in fresedim.txt."}},
      {"CutIsSilent",           "72=cut", 0, {}},
      // An over-long code is not an overflow: it is an invalid code, read as 0.
      {"OverlongCode", "d99999999999999999999=1.0", 1,
       {"Warning: Invalid d-code 99999999999999999999 found in fresedim.txt."}},
      {"NoDiameter", "73=", 1, {"Warning: Dia of d73 is not defined in fresedim.txt."}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList log;
    const TFreseDim t = readTable(QString::fromLatin1(c.text), log);
    EXPECT_EQ(t.Items().Count(), c.items);
    EXPECT_EQ(log, c.log);
  }
}

TEST(TFreseDim, RouteDiameterOfAndTheBoardLookupAgree) {
  // clang-format off
  const struct { const char* text; int32_t code; int32_t expected; } cases[] = {
      {"80=2.0",  80, 2400000},
      {"85=3.0",  85, 2400000},
      {"",        85, -1},
      {"72=1.0\r\n72=1.2", 72, 1200000},  // the last line of a code counts
  };
  // clang-format on
  for (const auto& c : cases) {
    QStringList log;
    EXPECT_EQ(readTable(QString::fromLatin1(c.text), log).RouteDiameterOf(c.code), c.expected);
    EXPECT_EQ(GetFresedimRouteDiameter(QString::fromLatin1(c.text), c.code), c.expected);
  }
  TFreseDim empty;
  EXPECT_EQ(empty.MakeFresedimTxt(), QStringLiteral("-1"));
  EXPECT_EQ(empty.GetMinRouteDia(), 100000000);
}

TEST(TFreseDim, RebuildsAgainstTheRoutLayer) {
  // clang-format off
  const struct { const char* name; std::pair<int32_t, int32_t> tool; const char* file; bool origWidth;
                 const char* expected; const char* logLine; } cases[] = {
      {"NewSlotToolAdded",   {73, 1000000}, "",       true,  "73=1.0\r\n", nullptr},
      // Too narrow for a slot: the entry has no diameter, so no table can be written; the
      // missing original width is logged and shown to the user at once.
      {"NarrowSlotTool",     {73, 400000},  "",       false, "-1",        "OrigWidth undefined. 73"},
      {"D70NotStandard",     {70, 2000000}, "70=2.0", true,  "70=2.0\r\n",
       "Error: d70 not 2.4 mm as it is supposed to b. Please change to d7x or d70=2.4"},
      {"RenumberedTool",     {82, 2400000}, "72=1.0", true,  "82=1.0\r\n",
       "Warning: Fresedim from d7x has been used to d8x."},
      // The table and the layer disagree: the entry is not confirmed, so nothing is written.
      {"DiameterDiffers",    {72, 1200000}, "72=1.0", true,  "",          nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = routLayer({c.tool}, c.origWidth);
    const QString file = QString::fromLatin1(c.file);
    QStringList log;
    ScriptedMessages messages;
    EXPECT_EQ(RebuildFresedimText(*layer, &file, &log), QString::fromLatin1(c.expected));
    if (c.logLine) {
      EXPECT_TRUE(log.contains(QString::fromLatin1(c.logLine))) << log.join('|').toStdString();
    }
    // Only a rout tool without a diameter reaches the user, and it does even without warnings.
    const QStringList shown = c.origWidth ? QStringList() : QStringList{QStringLiteral("OrigWidth undefined. 73")};
    EXPECT_EQ(messages.texts(), shown);
  }
}

// A slot code whose file diameter differs from the layer's tool: the entry stays unused, automatic
// creation of rout tools is refused, and the error is logged only when warnings are asked for.
TEST(TFreseDim, AFileDiameterTheLayerContradicts) {
  const QString error = QStringLiteral(
      "Error: Diameter of dcode: 72 is not the same in fresedim (1000000) and in gerber file "
      "(1200000)! Please correct.");
  for (bool addWarn : {true, false}) {
    SCOPED_TRACE(addWarn);
    QStringList log;
    TFreseDim table = readTable(QStringLiteral("72=1.0"), log);
    EXPECT_EQ(table.GetMinRouteDia(), 1000000);
    auto layer = routLayer({{72, 1200000}});
    EXPECT_TRUE(table.CheckRouteImage(*layer, false, log, addWarn));
    EXPECT_EQ(log.contains(error), addWarn) << log.join('|').toStdString();
    EXPECT_FALSE(table.AllowAutoCreate());
    EXPECT_EQ(table.GetMinRouteDia(), -1);
    EXPECT_TRUE(table.IsErrors());
    EXPECT_EQ(table.MakeFresedimTxt(), QString());
    // The same diameter confirms the entry.
    QStringList quiet;
    TFreseDim agreeing = readTable(QStringLiteral("72=1.0"), quiet);
    auto same = routLayer({{72, 1000000}});
    agreeing.CheckRouteImage(*same, false, quiet, addWarn);
    EXPECT_TRUE(agreeing.AllowAutoCreate());
    EXPECT_EQ(agreeing.MakeFresedimTxt(), QStringLiteral("72=1.0\r\n"));
  }
}

TEST(TFreseDim, CheckMarksKindsAndScoringLines) {
  auto layer = routLayer({{95, 300000}, {50, 800000}, {41, 100000}});
  TQelShape* score = layer->FShapes.GetItem(0);
  layer->AddFeature(std::make_unique<TQelFeLine>(TQelPoint{0, 0}, TQelPoint{1000, 1000}, score));
  layer->AddFeature(std::make_unique<TQelFeLine>(TQelPoint{0, 0}, TQelPoint{0, 1000}, score));
  TFreseDim table;
  QStringList log;
  EXPECT_TRUE(table.CheckRouteImage(*layer, false, log, true));
  EXPECT_TRUE(table.IsScoring());
  EXPECT_TRUE(table.IsBvDot());
  EXPECT_TRUE(table.IsUlMark());
  EXPECT_EQ(static_cast<TQelShDrillTool*>(score)->Width(), 500000);
  EXPECT_EQ(static_cast<TQelShDrillTool*>(layer->FShapes.GetItem(1))->Width(), 100000);
  EXPECT_EQ(log.count(QStringLiteral("Warning: Scoring line is not horizontal or vertical.")), 1);
}
