#include "camimport/ImportStack.h"

#include <gtest/gtest.h>

namespace {
std::vector<int32_t> ids(const TImportStack& s) {
  std::vector<int32_t> out;
  for (const TLay& l : s.Lays().Lays) out.push_back(l.LayerID);
  return out;
}

// The painted column top down: a layer ID per row, "|" a board band, "_" an empty row.
std::string painted(const TImportStack& s) {
  std::string out;
  for (const TStackItem& it : s.Layout(10).items) {
    if (!out.empty()) out += ' ';
    out += it.kind == TStackItem::Band  ? "|"
           : it.kind == TStackItem::Gap ? "_"
                                        : std::to_string(s.Lays().Lays[size_t(it.lay)].LayerID);
  }
  return out;
}
}  // namespace

TEST(ImportStack, ClearGivesADoubleSidedStackWithNothingVisible) {
  TImportStack s;
  s.Link(769, "legend.gto", 0);
  s.Clear();
  EXPECT_EQ(s.CopperLayers(), 2);
  EXPECT_EQ(ids(s), (std::vector<int32_t>{1280, 1281}));
  EXPECT_EQ(s.VisibleLayers(), QString());
  const TStackLayout l = s.Layout(10);
  ASSERT_EQ(l.items.size(), 3u);  // copper top, board, copper bottom
  EXPECT_EQ(l.items[1].kind, TStackItem::Band);
}

TEST(ImportStack, SortKeepsThePhysicalOrderAndDropsUnknownLayers) {
  TImportStack s;
  for (int32_t id : {512, 1025, 4099, 769, 256, 1537, 9999, 1282, 768, 260, 736})
    s.Link(id, QStringLiteral("f%1").arg(id), id == 736 ? 736 : 0);
  EXPECT_EQ(ids(s), (std::vector<int32_t>{260, 256, 769, 768, 1280, 1282, 1283, 1281, 1025, 4099, 512, 736}));
  EXPECT_EQ(s.DrillLayers(), 2);
}

TEST(ImportStack, CopperBuildsFollowLinksAndCounts) {
  TImportStack s;
  s.SetCopperLayers(5);
  EXPECT_EQ(s.Build(), cbMulti);
  EXPECT_EQ(s.CopperLayers(), 6);
  EXPECT_EQ(s.InnerLayers(), 4);
  EXPECT_EQ(ids(s), (std::vector<int32_t>{1280, 1282, 1283, 1284, 1285, 1281}));

  struct Case {
    int32_t link;
    int build;
    int32_t copper;
  };
  for (const Case& c : {Case{1283, cbMulti, 4}, Case{1284, cbMulti, 4}, Case{1285, cbMulti, 6}}) {
    TImportStack d;
    d.Link(c.link, "inner", 0);
    EXPECT_EQ(d.Build(), c.build) << c.link;
    EXPECT_EQ(d.CopperLayers(), c.copper) << c.link;
  }
  TImportStack n;
  n.SetCopperLayers(0);
  n.Link(1281, "bot", 0);
  EXPECT_EQ(n.Build(), cbSingleBottom);
  n.Link(1280, "top", 0);
  EXPECT_EQ(n.Build(), cbDouble);
  n.SetCopperLayers(0);
  n.Link(1280, "top", 0);
  EXPECT_EQ(n.Build(), cbSingleTop);
}

TEST(ImportStack, LinkUnlinkFileNamesAndVisibleLayers) {
  TImportStack s;
  s.Link(1280, "top.gtl", 0);
  s.Link(1280, "TOP.GTL", 0);
  s.Link(1280, "extra.gtl", 0);
  EXPECT_EQ(s.Lays().Lays[0].Filename, QStringLiteral("top.gtl\r\nextra.gtl"));
  s.Link(769, "legend.gto", 0);
  s.Link(1281, "bot.gbl", 0);
  EXPECT_EQ(s.VisibleLayers(), QStringLiteral("769,1280,1536,1281,1537"));
  s.SetVisibility(1281, false);
  EXPECT_FALSE(s.Visibility(1281));
  EXPECT_FALSE(s.SetVisibility(4099, true));  // not linked

  s.Unlink(1281);
  EXPECT_FALSE(s.IsLinked(1281));
  EXPECT_GE(s.Lays().IndexOf(1281), 0);  // kept as a row of the build
  s.Unlink(769);
  EXPECT_LT(s.Lays().IndexOf(769), 0);
  EXPECT_EQ(s.VisibleLayers(), QStringLiteral("1280,1536"));
}

TEST(ImportStack, ShowItemsAndSides) {
  TImportStack s;
  s.SetCopperLayers(4);
  for (int32_t id : {1280, 1282, 1283, 1281, 769, 1025, 256}) s.Link(id, "f", 0);
  s.Link(512, "thru.drl", 766);
  s.Link(513, "blind.drl", 736);
  s.Link(514, "blindbot.drl", 720);
  s.ShowCopper(3);
  EXPECT_EQ(s.VisibleLayers(), QStringLiteral("1283,1539"));
  s.ShowTop();
  EXPECT_EQ(s.VisibleLayers(), QStringLiteral("256,769,1280,1536,512,513"));
  s.ShowBottom();
  EXPECT_EQ(s.VisibleLayers(), QStringLiteral("256,1281,1537,1025,512,514"));
  s.ShowDrills();
  EXPECT_EQ(s.VisibleLayers(), QStringLiteral("512,513,514"));
  s.ShowSide(true);
  EXPECT_EQ(s.VisibleLayers(), QStringLiteral("256,1281,1537,1025,512,513,514"));

  TImportStack d;
  EXPECT_EQ(d.CopperOfNumber(3), 0);  // the item is hidden on a double-sided board
  EXPECT_EQ(d.CopperOfNumber(2), 1281);
}

TEST(ImportStack, DrillBarsSpanTheirCopperRows) {
  TImportStack s;
  s.SetCopperLayers(6);
  s.Link(512, "thru.drl", 766);
  s.Link(513, "blindtop.drl", 736);  // top to inner 1
  s.Link(514, "blindbot.drl", 720);  // bottom to inner 4
  s.Link(515, "backtop.drl", 704);   // back drill from the top
  const int h = 10;
  const TStackLayout l = s.Layout(h);
  EXPECT_EQ(l.headerRows, 4);  // the drill rows are plain drill layers
  auto rowOf = [&](int32_t id) {
    for (const TStackItem& it : l.items)
      if (it.kind == TStackItem::Row && s.Lays().Lays[size_t(it.lay)].LayerID == id) return it.row;
    return -1;
  };
  ASSERT_EQ(l.drills.size(), 4u);
  EXPECT_EQ(l.drills[0].top, rowOf(1280) * h);
  EXPECT_EQ(l.drills[0].bottom, (rowOf(1281) + 1) * h);
  EXPECT_TRUE(l.drills[0].sleeve);
  EXPECT_EQ(l.drills[1].top, rowOf(1280) * h);
  EXPECT_EQ(l.drills[1].bottom, (rowOf(1282) + 1) * h);
  EXPECT_EQ(l.drills[2].top, rowOf(1285) * h);
  EXPECT_EQ(l.drills[2].bottom, (rowOf(1281) + 1) * h);
  EXPECT_EQ(l.drills[3].top, rowOf(1280) * h);
  EXPECT_FALSE(l.drills[3].sleeve);  // back drills remove the plating

  // A stack taller than a hundred rows still maps every painted row.
  TImportStack tall;
  tall.SetCopperLayers(30);
  for (int32_t id = 128; id <= 152; ++id) tall.Link(id, "doc", 0);
  for (int32_t id = 368; id <= 399; ++id) tall.Link(id, "via", 0);
  for (int32_t id = 768; id <= 777; ++id) tall.Link(id, "m", 0);
  for (int32_t id = 1024; id <= 1033; ++id) tall.Link(id, "m", 0);
  const TStackLayout t = tall.Layout(h);
  EXPECT_GT(t.rowAt.size(), 101u);
  int mapped = 0;
  for (int i : t.rowAt) mapped += i >= 0;
  EXPECT_EQ(mapped, tall.Lays().Count());
}

// Rows, gaps and board bands per build: the gap after the outline group and before the first
// via/flex, pick-and-place and documentation rows; a band after each copper row but the bottom one
// (or before the bottom in a single-sided build, once in a board without copper); copper rows the
// build does not have are not painted.
TEST(ImportStack, RowsGapsAndBandsFollowTheBuild) {
  const std::vector<int32_t> linked{260, 769, 768, 1024, 384, 4168, 4099, 128};
  const struct {
    int32_t copper;
    const char* column;
  } cases[] = {
      {2, "260 _ 769 768 1280 | 1281 1024 _ 384 _ 4168 4099 _ 128"},
      {1, "260 _ 769 768 | 1281 1024 _ 384 _ 4168 4099 _ 128"},
      {0, "260 _ 769 768 | 1024 _ 384 _ 4168 4099 _ 128"},
      {4, "260 _ 769 768 1280 | 1282 | 1283 | 1281 1024 _ 384 _ 4168 4099 _ 128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copper);
    TImportStack s;
    s.SetCopperLayers(6);  // inner rows of a larger build stay but are not painted in a smaller one
    s.SetCopperLayers(c.copper);
    for (int32_t id : linked) s.Link(id, QStringLiteral("f%1").arg(id), 0);
    EXPECT_EQ(painted(s), c.column);
  }
  TImportStack top;
  top.SetCopperLayers(0);
  top.Link(1280, "top.gtl", 0);  // no copper becomes single-sided top: no band after the top
  EXPECT_EQ(painted(top), "1280");

  // A back-drill layer row needs the tall drill header; the rows start beneath it.
  TImportStack back;
  back.Link(700, "back.drl", 700);
  const TStackLayout l = back.Layout(10);
  EXPECT_EQ(l.headerRows, 11);
  EXPECT_EQ(l.items.front().row, 11);
}
