// The graphic editor's mode switch and key table, decided without windows.

#include "camimport/GraphicModeRules.h"

#include "GraphicFixture.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// The visible tool bars and symbol-bar containers as letters, so a row reads at a glance:
// s select bar, f fiducial bar, y symbol bar, c chooser, d side, r rotation, o orientation,
// l layer, m method, t font, x text field, j "J-STD-609A".
std::string visible(const TGraphicModeLayout& l) {
  std::string s;
  const std::pair<bool, char> flags[] = {
      {l.BarSelect, 's'}, {l.BarFiducial, 'f'}, {l.BarSymbol, 'y'},   {l.CntSymbol, 'c'},
      {l.CntSymSide, 'd'}, {l.CntSymRot, 'r'},  {l.CntSymOrient, 'o'}, {l.CntSymLayer, 'l'},
      {l.CntSymMethod, 'm'}, {l.CntSymFont, 't'}, {l.CntSymText, 'x'}, {l.Btn609, 'j'}};
  // Letters follow the order of the array, not of the screen, so the expected strings below must
  // be written in that order: "ydr", not "yrd".
  for (auto [on, c] : flags)
    if (on) s += c;
  return s;
}

// GraphicModeLayout is given the wanted mode, the layers present and the selection mode, and
// returns the complete layout, so each row can be checked without an editor or any state from the
// row before.
TEST(GraphicModeRules, EveryModeSetsItsBarsChooserAndHelp) {
  const TGraphicModeLayers legend{.LegendTop = true};
  const TGraphicModeLayers none{};
  struct Row {
    // The mode asked for; the field "mode" below is the one granted, which differs when the layers
    // do not allow the wish.
    TGraphicMode value;
    TGraphicModeLayers layers;
    TGraphicMode mode;
    const char* bars;
    // Index of the chosen entry, or -1 in the modes that do not show the chooser.
    int chooser;
    int help;
  };
  const Row rows[] = {
      {gmNone, legend, gmNone, "", -1, 2000},
      {gmDrillAlign, legend, gmDrillAlign, "", -1, 2300},
      {gmRouteSelect, legend, gmRouteSelect, "s", -1, 2903},  // 2900 + smSelectSub
      {gmPadstack, legend, gmPadstack, "", -1, 2400},
      {gmFiducial, legend, gmFiducial, "f", -1, 2800},
      {gmRemark, legend, gmRemark, "", -1, 2200},
      {gmPlaceBV, legend, gmPlaceBV, "ydr", -1, 2100},
      {gmPlaceUL, legend, gmPlaceUL, "ycl", 0, 2510},
      {gmPlacePB, legend, gmPlacePB, "ycl", 1, 2520},
      {gmPlaceCE, legend, gmPlaceCE, "ycl", 2, 2530},
      {gmPlaceWEEE, legend, gmPlaceWEEE, "ycl", 3, 2540},
      {gmPlaceRecycle, legend, gmPlaceRecycle, "ycl", 4, 2550},
      {gmPlaceESD, legend, gmPlaceESD, "ycl", 5, 2560},
      {gmPlaceRoHS, legend, gmPlaceRoHS, "ycl", 6, 2570},
      {gmPlaceAnnot, legend, gmPlaceAnnot, "yclm", 7, 2580},
      {gmPlaceBarCode, legend, gmPlaceBarCode, "ycdox", 8, 2590},
      {gmPlaceDataMatrix, legend, gmPlaceDataMatrix, "ycdx", 9, 2600},
      {gmPlaceText, legend, gmPlaceText, "ycdrtxj", 10, 2610},
      {gmPnPAlign, legend, gmPnPAlign, "", -1, 2700},
      {gm356Align, legend, gm356Align, "", -1, 2310},
      // Without a legend the text and bar-code modes fall back to the UL mark.
      {gmPlaceBarCode, none, gmPlaceUL, "ycl", 0, 2510},
      {gmPlaceText, none, gmPlaceUL, "ycl", 0, 2510},
      {gmPlaceCE, none, gmPlaceCE, "ycl", 2, 2530},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << int(row.value) << " legend " << row.layers.LegendTop);
    // Each row passes smSelectSub, yet only route selection adds it to its help number; gmNone
    // still gives plain 2000.
    const TGraphicModeLayout l = GraphicModeLayout(row.value, row.layers, smSelectSub);
    EXPECT_EQ(l.Mode, row.mode);
    EXPECT_EQ(visible(l), row.bars);
    // The tool bar area shows exactly when at least one bar or container does, so an empty string
    // means it is hidden.
    EXPECT_EQ(l.Toolbars, !visible(l).empty());
    EXPECT_EQ(l.ChooserItem, row.chooser);
    EXPECT_EQ(l.HelpContext, row.help);
    EXPECT_EQ(l.ChainDown, row.mode == gmNone);
    EXPECT_EQ(l.ContourVisible, row.mode == gmRouteSelect);
    // A warning must come with a changed mode and only then: gmPlaceCE without a legend is granted
    // and stays silent.
    const bool fellBack = row.mode != row.value;
    EXPECT_EQ(l.Warning.isEmpty(), !fellBack);
    if (fellBack) {
      EXPECT_EQ(l.Warning, "Text and bar codes may only be placed on Legend layers");
    }
    // The chooser also opens without a legend, for the marks, but then its text entries must be
    // disabled.
    if (l.CntSymbol) {
      EXPECT_EQ(l.TextItemsEnabled, row.layers.LegendTop || row.layers.LegendBot);
    }
  }
  // Route selection's help follows the selection mode.
  EXPECT_EQ(GraphicModeLayout(gmRouteSelect, legend, smSelect).HelpContext, 2900);
}

TEST(GraphicModeRules, EnteringAModeMovesChoicesOffMissingLayersAndUndoesTheView) {
  struct LayerRow {
    TSymLayerButton checked;
    TGraphicModeLayers layers;
    TSymLayerButton expected;
  };
  // A choice whose layer exists stays. Otherwise it moves to a layer that is there, and a mask
  // choice goes to the other mask even while a legend exists. With nowhere to go the result is
  // slbNone.
  const LayerRow layerRows[] = {
      {slbLegendTop, {.LegendTop = true}, slbLegendTop},
      {slbLegendTop, {.LegendBot = true}, slbLegendBot},
      {slbLegendTop, {.MaskTop = true}, slbMaskTop},
      {slbLegendTop, {.MaskBot = true}, slbMaskBot},
      {slbLegendTop, {}, slbNone},
      {slbMaskTop, {.LegendTop = true, .MaskBot = true}, slbMaskBot},
      {slbLegendBot, {.LegendTop = true}, slbNone},  // only the chosen button moves on
  };
  for (const LayerRow& r : layerRows) EXPECT_EQ(SymLayerOnEnter(r.checked, r.layers), r.expected);

  // The first argument says whether the bottom is chosen now. With one legend the choice is forced
  // to its side and the other side is disabled; with both it is kept. Mask layers do not count, so
  // a top mask alone gives no valid side.
  const TSymSides onlyBot = TextSidesOnEnter(false, {.LegendBot = true});
  EXPECT_TRUE(onlyBot.Valid && onlyBot.BotChecked && !onlyBot.TopEnabled);
  const TSymSides onlyTop = TextSidesOnEnter(true, {.LegendTop = true});
  EXPECT_TRUE(onlyTop.Valid && !onlyTop.BotChecked && !onlyTop.BotEnabled);
  EXPECT_TRUE(TextSidesOnEnter(true, {.LegendTop = true, .LegendBot = true}).BotChecked);
  EXPECT_FALSE(TextSidesOnEnter(false, {.MaskTop = true}).Valid);

  // The identifier mark: the bottom side only when the bottom legend is alone; no legend keeps it.
  EXPECT_TRUE(IdentifierBotOnEnter(false, false, true));
  // Here both legends send a bottom choice back to the top, unlike the text sides above, which
  // keep it.
  EXPECT_FALSE(IdentifierBotOnEnter(true, true, true));
  EXPECT_FALSE(IdentifierBotOnEnter(true, true, false));
  EXPECT_TRUE(IdentifierBotOnEnter(true, false, false));

  // The angle goes to the nearest quarter, halves upwards, and the result is what completes the
  // circle: 45 counts as one quarter and needs 3 more, 315 counts as four and needs none. -90 is
  // the same position as 270 and needs 1.
  const std::pair<double, int> turns[] = {{0, 0},   {44.9, 0}, {45, 3},  {90, 3},   {135, 2},
                                          {180, 2}, {225, 1},  {270, 1}, {315, 0}, {-90, 1}};
  for (auto [angle, n] : turns) EXPECT_EQ(QuarterTurnsToUndo(angle), n) << angle;

  // Without an outline the sizes passed in are ignored.
  EXPECT_EQ(BoardSizeText(false, 1, 1, true), "Board outline not yet defined");
  // The status bar writes the user's number format, whatever the system's locale says.
  const QLocale before;
  // German writes a decimal comma, so a text built from the locale instead of the user's format
  // would fail the next checks.
  QLocale::setDefault(QLocale(QLocale::German));
  UserFormatSettings point;
  setUserFormatForTesting(point);
  EXPECT_EQ(BoardSizeText(true, 100'000'000, 80'000'000, true), "Board: 100.0 X 80.0 mm");
  // Board sizes keep one or two decimals: 12345000 / 25400000 is 0.486 and prints as 0.49, while
  // one inch prints as 1.0.
  EXPECT_EQ(BoardSizeText(true, 12'345'000, 25'400'000, false), "Board: 0.49 X 1.0 inch");
  // Positions keep at least two decimals and more where the value has them. A zero second point
  // gives the plain position; any other, as in the next check, gives the distance from it: 3 - 1 =
  // 2.
  EXPECT_EQ(PositionText(TQelPoint(1'234'567, 0), TQelPoint(0, 0), true), "X: 1.234567   Y: 0.00");
  EXPECT_EQ(PositionText(TQelPoint(3'000'000, 1'000'000), TQelPoint(1'000'000, 1'000'000), true),
            "dx: 2.00   dy: 0.00");
  EXPECT_EQ(PositionText(TQelPoint(25'400'000, 0), TQelPoint(0, 0), false), "X: 1.00   Y: 0.00");
  // The reverse case: the locale has a point and the user's format a comma, and the comma must
  // win.
  QLocale::setDefault(QLocale::c());
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  setUserFormatForTesting(comma);
  EXPECT_EQ(BoardSizeText(true, 1'250'000, 2'000'000, true), "Board: 1,25 X 2,0 mm");
  EXPECT_EQ(PositionText(TQelPoint(1'500'000, -2'000'000), TQelPoint(0, 0), true),
            "X: 1,50   Y: -2,00");
  // The default locale belongs to the whole process, so it and the format are put back for later
  // tests. The checks above use EXPECT, which goes on after a failure, so these lines are still
  // reached.
  setUserFormatForTesting(std::nullopt);
  QLocale::setDefault(before);
}

TEST(GraphicModeRules, KeyTable) {
  const TShiftState none{}, shift{ssShift}, ctrl{ssCtrl}, ctrlShift{ssCtrl, ssShift};
  struct Row {
    uint16_t key;
    TShiftState shift;
    TGraphicMode mode;
    TGraphicKey action;
  };
  using K = TGraphicKey;
  // Modifiers must match exactly: Ctrl+Shift+R does nothing although R with Shift alone turns
  // clockwise. The mode can change a key's meaning: plain C chains only in route selection, and R
  // needs Ctrl while a mark is placed. Viewer and None are distinct results: D gives Viewer, plain
  // U gives None.
  const Row rows[] = {
      {VK_ESCAPE, none, gmPlaceCE, K::ModeNone},
      {VK_DELETE, none, gmRemark, K::ClearSymbol},
      {'C', none, gmNone, K::Viewer},
      {'C', shift, gmNone, K::Chain},
      {'C', none, gmRouteSelect, K::Chain},
      {'M', none, gmNone, K::Mirror},
      {'M', none, gmRouteSelect, K::None},
      {'R', none, gmNone, K::RotateCCW},
      {'R', shift, gmNone, K::RotateCW},
      {'R', ctrlShift, gmNone, K::None},
      {'R', ctrl, gmPlaceBV, K::NextRotation},
      {'R', none, gmPlaceBV, K::None},
      {'R', ctrl, gmPlaceBarCode, K::ToggleOrientation},
      {'R', ctrl, gmPlaceText, K::None},
      {'S', ctrl, gmPadstack, K::Select},
      {'U', ctrl, gmNone, K::ToggleUnit},
      {'U', none, gmNone, K::None},
      {107, none, gmNone, K::Add},
      {187, shift, gmNone, K::Add},
      {109, none, gmNone, K::Subtract},
      {189, none, gmNone, K::Subtract},
      {'D', none, gmNone, K::Viewer},
      {'O', ctrl, gmPlaceCE, K::Viewer},
  };
  for (const Row& r : rows)
    EXPECT_EQ(GraphicKeyAction(r.key, r.shift, r.mode), r.action)
        << "key " << r.key << " mode " << int(r.mode) << " shift " << r.shift.Bits();
}

// Follows one editor through the same rules: a refused wish, the same wish once a legend is
// loaded, then the return to no mode.
TEST(GraphicModeRules, TheEditorTakesTheRulesOnAModeChange) {
  TMainGraphic g;
  // Created before the first refused mode so that it collects the warning.
  ScriptedMessages messages;
  int events = 0;
  g.OnGModeChange = [&](void*) { ++events; };
  g.SetGraphicMode(gmNone);  // already the mode: nothing, no event
  EXPECT_EQ(events, 0);
  g.SetGraphicMode(gmPlaceText);  // no legend linked yet
  EXPECT_EQ(g.GraphicMode(), gmPlaceUL);
  // An ASSERT, because front() on an empty list is undefined and the test must stop first.
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_EQ(messages.texts().front(), "Text and bar codes may only be placed on Legend layers");
  EXPECT_EQ(g.HelpContext(), 2510);
  EXPECT_EQ(events, 1);
  // Layer 1025 counts as a legend, so the same request now succeeds and adds no second message.
  g.LoadImage(1, 1025, brushLayer(1025));
  g.SetGraphicMode(gmPlaceText);
  EXPECT_EQ(g.GraphicMode(), gmPlaceText);
  EXPECT_EQ(g.HelpContext(), 2610);
  EXPECT_EQ(messages.texts().size(), 1);
  g.btnSelectClick(2);  // "Add"
  ASSERT_EQ(g.SelectMode(), smSelectAdd);
  // Leaving for gmNone also resets the selection mode, so "Add" does not carry over.
  g.SetGraphicMode(gmNone);  // back to chain selection
  EXPECT_EQ(g.SelectMode(), smSelectChain);
  EXPECT_EQ(g.HelpContext(), 2000);
  // One event for each real change: to UL, to text and to none. The fallback counted once, and
  // loading the layer or choosing "Add" raised none.
  EXPECT_EQ(events, 3);
}

}  // namespace
