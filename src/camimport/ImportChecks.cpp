/*
 * Holds a product back from publishing until its data, linked files and minimum sizes agree,
 * asking the user where a doubtful value may still pass. CheckBeforePublish starts with
 * CheckLayerSpans and then compares the product with the linked files; CheckMinimumValues judges
 * track, clearance, ring and hole sizes. Both stop at the first refusal, and changes already made
 * to the product by then remain. EstimateMinimumValues fills in missing sizes from measured
 * features, with MinimaDue deciding what has to be measured. The product's sizes are in
 * micrometres, the measured ones in nanometres.
 */
#include "camimport/ImportChecks.h"

#include "geometry/QelLayers.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <algorithm>

namespace {

// This text brings its own full stop, so a message joined to it must end without one.
// kContinuePublishing starts on a new line instead, so the sentence before it needs its own full
// stop.
const QString kContinue = QStringLiteral(". Do you wish to continue?");
const QString kContinuePublishing = QStringLiteral("\r\nDo you wish to continue publishing?");

// A number in a message, written as the user writes numbers.
QString userNumber(const char* pattern, double v) {
  return FormatFloat(QString::fromLatin1(pattern), v, userFormat());
}

// The result is false so that a check can show its message and stop in one statement, "return
// warn(...)".
bool warn(const QString& text) {
  ShowMsg(text, MsgKind::Warning);
  return false;
}

// A question with Yes and No of the given kind; true for Yes.
bool ask(const QString& text, MsgKind kind = MsgKind::Confirm) {
  // The answer is recognised by the button's position, so Yes has to stay first in the list.
  return ShowMsg(text, kind, {QStringLiteral("&Yes"), QStringLiteral("&No")}) == mrFirstCommand;
}

QString layerName(int32_t id) {
  return TQelLayerID(id).LayerName();
}

bool isBlindSpan(int32_t id) {
  return id >= 720 && id <= 751;
}
bool isBuriedSpan(int32_t id) {
  return id >= 4608 && id <= 5291;
}

}  // namespace

// Returns an empty text when the value is allowed. The first band whose upper bound holds the
// copper thickness decides, so the bands must stay in rising order, and the INT32_MAX band takes
// whatever is left. Copper of 35 um falls into the band up to 45: a value of 95 passes, while 90
// gives a message naming 0.095 mm.
QString MinTrackMessage(int32_t copperUm, int32_t valueUm, bool outer) {
  struct Band {
    int32_t upTo;
    int32_t min;  // the smallest allowed, um; named in mm with three decimals ("0.095")
  };
  static constexpr Band kBands[] = {{20, 70},   {45, 95},   {65, 120}, {90, 145},
                                    {130, 195}, {165, 295}, {INT32_MAX, 395}};
  for (const Band& b : kBands) {
    if (copperUm > b.upTo) continue;
    if (valueUm >= b.min) return {};
    return QStringLiteral("The minimum allowed track width or clearance for a stackup with an ") +
           (outer ? QStringLiteral("outer ") : QStringLiteral("inner ")) +
           QStringLiteral("layer copper thickness of ") + userNumber("0.0##", copperUm / 1000.0) +
           QStringLiteral(" mm is ") + userNumber("0.000", b.min / 1000.0) +
           QStringLiteral("mm.\r\nYou should select a stackup with thinner copper or increase the "
                          "minimum track width or clearance in your design.");
  }
  return {};
}

bool CheckLayerSpans(const TtrnProduct& prod, const TImportFacts& facts) {
  (void)prod;
  int32_t n = 0;
  // IDs 1280 and 1281 are looked at even when fewer than two copper layers are given; with 4
  // layers the loop ends at 1283. A layer linked under its ID or under that ID plus 256 counts
  // once, even if both are linked.
  const int32_t last = std::max(1281, 1279 + facts.CopperLayers);
  for (int32_t id = 1280; id <= last; ++id)
    if (facts.Linked.contains(id) || facts.Linked.contains(id + 256)) ++n;
  for (int32_t layer : facts.FileLayers) {
    if (layer < 1280 || layer > 1565) continue;
    // Files in the upper range are looked up under the ID 256 lower, so one on 1538 is checked as
    // 1282.
    const int32_t positive = layer >= 1536 ? layer - 256 : layer;
    if (!facts.Linked.contains(positive))
      return warn(QStringLiteral("You have specified a stackup with ") + QString::number(n) +
                  QStringLiteral(" copper layers.\r\nPlease un-link files that are inconsistent with "
                                 "the specified number of layers, or select a stackup with more "
                                 "layers."));
  }
  // A negative BuildCuLayers means that the build gives no count, and the product's own copper
  // count is used; zero is taken as a real count. From here on c is the specified number and n the
  // linked one.
  const int32_t c = facts.BuildCuLayers >= 0 ? facts.BuildCuLayers : facts.CopperLayers;
  if (c != n)
    return warn(QStringLiteral("You have specified a stackup with ") + QString::number(c) +
                QStringLiteral(" copper layers, but you have linked files for ") + QString::number(n) +
                QStringLiteral(" layers.") +
                (n < c ? QStringLiteral("\r\nPlease link files to innerlayers, or select a stackup "
                                        "with fewer layers.")
                       : QStringLiteral("\r\nPlease un-link files from innerlayers, or select a "
                                        "stackup with more layers.")));
  const QString goDrills = QStringLiteral(
      "\r\nPlease go to the Drills tab, right-click on the file name and specify a correct drill "
      "depth.");
  for (const auto& [span, drillLayer] : facts.DrillMap) {
    const bool blind = isBlindSpan(span), buried = isBuriedSpan(span);
    // Spans outside the blind and buried ranges have no depth limit to check here.
    if (!blind && !buried) continue;
    const TQelLayerID id(span);
    // With 4 copper layers a delta of 2 still passes and 3 is refused.
    if (id.DrillDelta() > c - 2)
      return warn(QStringLiteral("The span of ") +
                  (blind ? QStringLiteral("blind") : QStringLiteral("buried")) +
                  QStringLiteral(" drill layer ") + layerName(drillLayer) +
                  QStringLiteral(" is too large for the specified number of copper layers.") + goDrills);
    if (buried && (id.DrillStart(c).CopperLayerNo(c) >= c || id.DrillStop(c).CopperLayerNo(c) >= c))
      return warn(QStringLiteral("Buried drill layer ") + layerName(drillLayer) +
                  QStringLiteral(" extends outside of the stackup.") + goDrills);
  }
  return true;
}

// Returns true only when nothing was refused and every question was answered in favour of going
// on. Along the way it may change colours and cover layers in the product and call back to unlink
// or relink files, and a later refusal does not undo this.
bool CheckBeforePublish(TtrnProduct& prod, const TImportFacts& facts) {
  const auto linked = [&](int32_t id) { return facts.Linked.contains(id); };
  if (!CheckLayerSpans(prod, facts)) return false;
  // The thousands of the style ID are its copper count, so 4012 stands for 4 layers. An ID of zero
  // or less means that no stackup is chosen yet, which CheckMinimumValues reports.
  if (prod.StyleID() > 0 && facts.CopperLayers != prod.StyleID() / 1000)
    return warn(QStringLiteral("The selected stackup does not match the number of linked copper layers"));
  if (!facts.ValidContour)
    return warn(QStringLiteral("You must define the board contour before saving a product"));
  // In this and the similar conditions below, ask stands last in the && chain, so the box opens
  // only when the earlier tests hold, and No ends the checks.
  if (prod.HolesPT() == 0 && facts.CopperLayers > 1 &&
      !ask(QStringLiteral("There are ") + QString::number(facts.CopperLayers) +
           QStringLiteral(" copper layers, but no plated holes have been specified") + kContinue))
    return false;
  if (prod.HolesBT() + prod.HolesBB() > 0 && facts.CopperLayers < 4)
    return warn(QStringLiteral(
        "You may not specify blind or buried vias on a board with less than 4 copper layers"));
  if (!facts.Odb) {
    if (!facts.HasDrillSpans &&
        !ask(QStringLiteral("There are no drill files specified") + kContinue))
      return false;
    for (const auto& [layer, tools] : facts.DrillTools)
      for (const QString& line : tools) {
        // Takes the first field after the equals sign: "3=800000;P;120" gives 800000, which is 0.8
        // mm. An empty or unreadable field converts to 0 and falls under the limit of 0.05 mm.
        const QString value = line.section(QLatin1Char('='), 1).section(QLatin1Char(';'), 0, 0);
        if (value.trimmed().toLongLong() < 50000)  // a missing diameter counts as too small
          return warn(QStringLiteral("There are invalid drill tool diameters on layer: ") +
                      layerName(layer));
      }
    if (facts.HasDrillSpans && !facts.DrillsInsideContour &&
        !ask(QStringLiteral("There are drills outside of the board contour. You may need to move "
                            "or rescale the drill files to match the Gerber files") +
             kContinue))
      return false;
  }
  // Pure flex boards skip both cutter checks; rigid-flex boards go through them like rigid ones.
  if (!prod.IsFlex() || prod.IsRigidFlex()) {
    const int32_t r = facts.RoutMinDia;
    if (r < 246)
      return warn(QStringLiteral("Laser cutting of the board contour may only be used with flex boards."));
    // Cutters from 246 to 480 um are open to the user's decision; smaller ones were already
    // refused above.
    if (r <= 480 &&
        !ask(QStringLiteral("The minimum cutting tool diameter is ") +
             userNumber("0.0#", r / 1000.0) +
             QStringLiteral(" mm. This may be difficult or expensive to manufacture") + kContinue))
      return false;
  }
  // Each row names an outer copper layer, its solder mask and the cover layer that can replace the
  // mask. The cover layer counts only on flex boards.
  for (const auto& [cu, mask, cover] : {std::tuple{1280, 768, 384}, std::tuple{1281, 1024, 385}})
    if (linked(cu) && !linked(mask) && (!prod.IsFlex() || !linked(cover)) &&
        !ask(QStringLiteral("You have not specified a solder mask file for ") + layerName(cu) + kContinue))
      return false;
  const auto sameColour = [&](int32_t top, int32_t bot, const QString& what) {
    // IDs up to 2 are not compared as colours. Only the last digit is compared, so 3 and 13 pass
    // as the same colour, which fits the step of 10 added to the notation colours further down; 3
    // and 4 raise the question.
    return !(top > 2 && bot > 2 && top % 10 != bot % 10) ||
           ask(QStringLiteral("You have not specified the same color for top and bottom ") + what + kContinue);
  };
  if (!sameColour(prod.SolderTopID(), prod.SolderBotID(), QStringLiteral("solder mask")) ||
      !sameColour(prod.LegendTopID(), prod.LegendBotID(), QStringLiteral("notation")))
    return false;
  const std::tuple<int32_t, int32_t, bool> noneColours[] = {
      {768, prod.SolderTopID(), true}, {1024, prod.SolderBotID(), true},
      {769, prod.LegendTopID(), false}, {1025, prod.LegendBotID(), false}};
  for (const auto& [layer, colour, isMask] : noneColours) {
    // By the thousands rule above, styles up to 1999 have at most one copper layer, and their
    // masks are not questioned.
    if (isMask && prod.StyleID() <= 1999) continue;
    if (!linked(layer) || colour != 2) continue;
    // Unlike the "continue" questions, Yes here unlinks the file and goes on, while No stops so
    // that the user can choose a colour.
    if (!AskYesNo(QStringLiteral("You have linked a file to ") + layerName(layer) +
                  QStringLiteral(" but the color is set to None. Do you wish to unlink the file?")))
      return false;
    if (facts.UnlinkLayer) facts.UnlinkLayer(layer);
  }
  if (facts.NotationHiRes && facts.NotationHiRes()) {
    // Moves colours 3 to 8 to 13 to 18. The upper bound keeps a second publishing run from adding
    // 10 again, since 13 is already outside the range.
    if (prod.LegendTopID() >= 3 && prod.LegendTopID() <= 8) prod.SetLegendTopID(prod.LegendTopID() + 10);
    if (prod.LegendBotID() >= 3 && prod.LegendBotID() <= 8) prod.SetLegendBotID(prod.LegendBotID() + 10);
    if (facts.ProductChanged) facts.ProductChanged();
  }
  if (prod.FinishID() == 10 &&
      !ask(QStringLiteral("You have specified \"HASL (non-RoHS)\" as surface finish. This finish "
                          "contains lead and may only be used in Europe for specially approved "
                          "applications") +
           kContinue))
    return false;
  // A flex board with finish 10 gets this question as well as the one above.
  if (prod.IsFlex() && (prod.FinishID() == 6 || prod.FinishID() == 10) &&
      !ask(QStringLiteral("It is not recommended to choose Hot-air surface finish for flex stackups") + kContinue))
    return false;
  const QString gold = QStringLiteral("A file has been linked, but no area has been specified for hard gold ");
  if (linked(771) && prod.GoldAreaTop() == 0) return warn(gold + QStringLiteral("top"));
  if (linked(1027) && prod.GoldAreaBot() == 0) return warn(gold + QStringLiteral("bottom"));
  if (facts.NameEdit.trimmed().isEmpty())
    return warn(QStringLiteral("You must specify a product name before saving a product"));
  // A bevel needs either 281 or 4096 linked. The reverse check below looks at 281 alone, because a
  // linked 4096 does not by itself call for bevel parameters.
  if (prod.Bevel() && !linked(281) && !linked(4096))
    return warn(QStringLiteral(
        "You have specified beveled edge without specifying where.\r\nPlease import a beveled edge "
        "layer, or use the Remark feature to indicate where beveled edges are required."));
  if (linked(281) && !prod.Bevel())
    return warn(QStringLiteral(
        "You have linked a beveled edge layer without specifying bevel parameters.\r\nPlease go to "
        "Specs, check off for Beveled Edge, and (if desired) specify the bevel parameters."));
  if (prod.IsFlex() && !prod.IsRigidFlex()) {
    int sides = 0, green = 0;
    if (linked(1280)) {
      ++sides;
      // The condition adds 1 when this side has mask colour 6 and no cover layer, which is an ID
      // below 3.
      green += prod.SolderTopID() == 6 && prod.CoverLayerTop() < 3;
    }
    if (linked(1281)) {
      ++sides;
      green += prod.SolderBotID() == 6 && prod.CoverLayerBot() < 3;
    }
    // The choice is offered only when all linked outer sides are green without cover; one green
    // side out of two passes silently. Testing green > 0 keeps a board with neither side linked,
    // where both counts are 0, from opening the dialog.
    if (green > 0 && green == sides) {
      MessageRequest r;
      r.kind = MsgKind::Confirm;
      r.caption = QStringLiteral("Confirm flexible green solder mask");
      r.text = QStringLiteral("Select how flex board should be coated");
      r.footer = QStringLiteral(
          "Green soldermask is specified for this flex board. Usually, a flex board will have a "
          "cover layer rather than solder mask. Flexible green solder mask is also available. "
          "Please select what you would like to do.");
      r.buttons = {QStringLiteral("Replace solder mask with cover layer\r\nThe board will be "
                                  "manufactured with cover layer rather than solder mask"),
                   QStringLiteral("Keep solder mask\r\nThe board will be manufactured with "
                                  "flexible green solder mask"),
                   QStringLiteral("Make changes\r\nStop processing so that changes may be made manually")};
      // The buttons are told apart by position: the first replaces the mask, the second changes
      // nothing, and any other answer stops the checks.
      const int answer = ShowMsg(r);
      if (answer == mrFirstCommand) {
        if (linked(1280)) {
          // The side loses its mask colour and gains a cover layer, and a file linked as mask
          // moves along to the cover layer's ID. Without the relink the file would stay on a mask
          // layer whose colour is now None.
          prod.SetSolderTopID(2);
          if (prod.CoverLayerTop() < 3) prod.SetCoverLayerTop(3);
          if (linked(768) && facts.RelinkLayer) facts.RelinkLayer(768, 384);
        }
        if (linked(1281)) {
          prod.SetSolderBotID(2);
          if (prod.CoverLayerBot() < 3) prod.SetCoverLayerBot(3);
          if (linked(1024) && facts.RelinkLayer) facts.RelinkLayer(1024, 385);
        }
        if (facts.ProductChanged) facts.ProductChanged();
      } else if (answer != mrFirstCommand + 1) {
        return false;
      }
    }
  }
  // Quotes would end the product's text early wherever it is written as a quoted value.
  const std::pair<QString, const char*> texts[] = {{prod.Name(), "The product name"},
                                                   {prod.Article(), "The product article"},
                                                   {prod.Description(), "The product description"}};
  for (const auto& [text, what] : texts)
    if (text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char('"'))) {
      ShowMsg(QString::fromLatin1(what) +
                  QStringLiteral(" may not contain an apostrophe (') or quotation (\") character.\r\n"
                                 "Please change the text."),
              MsgKind::Confirm, {QStringLiteral("OK")});
      return false;
    }
  return true;
}

namespace {

// One minimum value against its threshold; false stops the checks.
bool checkMinimum(int32_t value, int32_t threshold, const QString& side, const QString& what) {
  // Both 0 and INT32_MAX stand for a missing value. That is refused outright, while a value that
  // is merely small can be accepted by the user.
  if (value == 0 || value == INT32_MAX)
    return warn(QStringLiteral("You must specify a minimum ") + side + what);
  if (value < threshold)
    return ask(QStringLiteral("A minimum ") + side + what + QStringLiteral(" of ") +
                   userNumber("0.0##", value / 1000.0) +
                   QStringLiteral(" mm has been specified. \r\nThis is an unusually small value, "
                                  "which may have been incorrectly estimated.") +
                   kContinuePublishing,
               MsgKind::Warning);
  return true;
}

// "%f": two decimals.
QString fixed(double v) {
  return userNumber("0.00", v);
}

}  // namespace

// Checks the stackup first, then the sizes, then the stackup's thickness and the marks. The page
// is set ahead of each group, so an early return leaves it naming where the value can be
// corrected; it is None again on success. The product may be changed on the way.
bool CheckMinimumValues(TtrnProduct& prod, const TImportFacts& facts, TCheckPage& page) {
  page = TCheckPage::None;
  if (prod.StyleID() < 1) {
    page = TCheckPage::Specs;
    return warn(QStringLiteral("You must specify a stackup"));
  }
  const bool plated = prod.HolesPT() + prod.HolesBB() + prod.HolesBT() > 0;
  if (prod.Layers() > 0) {
    page = TCheckPage::Stats;
    const QString outer = QStringLiteral("outer ");
    if (!checkMinimum(prod.TrackO(), facts.MinTol, outer, QStringLiteral("track width"))) return false;
    // A clearance equal to the track width was just judged against the same limit, so it is not
    // asked about twice.
    if (prod.ClearO() != prod.TrackO() &&
        !checkMinimum(prod.ClearO(), facts.MinTol, outer, QStringLiteral("clearance")))
      return false;
    // Without plated holes there is no ring to measure, so 1000 um replaces whatever is stored and
    // the next check does not report a missing value.
    if (!plated) prod.SetRingO(1000);
    if (!checkMinimum(prod.RingO(), facts.MinRing, outer, QStringLiteral("annular ring"))) return false;
    if (prod.Layers() > 2) {
      const QString inner = QStringLiteral("inner ");
      if (!checkMinimum(prod.TrackI(), facts.MinTol, inner, QStringLiteral("track width"))) return false;
      if (prod.ClearI() != prod.TrackI() &&
          !checkMinimum(prod.ClearI(), facts.MinTol, inner, QStringLiteral("clearance")))
        return false;
      if (!plated) prod.SetRingI(1000);
      if (!checkMinimum(prod.RingI(), facts.MinRing, inner, QStringLiteral("annular ring"))) return false;
    }
    page = TCheckPage::None;
  } else {
    // With no copper layers nothing is checked; zeros are only replaced by fixed values, and sizes
    // already present stay.
    if (prod.TrackO() == 0) prod.SetTrackO(600);
    if (prod.ClearO() == 0) prod.SetClearO(600);
    if (prod.RingO() == 0) prod.SetRingO(250);
  }
  // Steps 5-7 leave the Specs page shown whatever they answer.
  page = TCheckPage::Specs;
  const auto copper = [&](int32_t cu, int32_t track, int32_t clear, bool outer) {
    // The smaller of the two decides: with 35 um copper, a track of 120 and a clearance of 90 are
    // judged as 90, below the 95 allowed. The user may still accept it.
    const QString text = MinTrackMessage(cu, std::min(track, clear), outer);
    return text.isEmpty() || ask(text + kContinuePublishing, MsgKind::Warning);
  };
  if (!copper(facts.BuildCuOuter, prod.TrackO(), prod.ClearO(), true)) return false;
  if (prod.Layers() > 2 && !copper(facts.BuildCuInner, prod.TrackI(), prod.ClearI(), false)) return false;
  const int32_t t = facts.BuildThickness;
  const QString noThru = QStringLiteral(
      "The minimum thru-hole diameter is 0.0 mm.\r\nPlease specify the correct minimum thru-hole "
      "diameter.");
  if (facts.ThermalCarrier && prod.HolesPT() + prod.HolesNP() > 0) {
    if (prod.MinThru() == 0) return warn(noThru);
    // Half the thickness less 50 um, capped at 950: a 1600 um stackup gives 750, and from 2000 um
    // upwards the cap applies.
    const int32_t e = std::min(t / 2 - 50, 950);
    if (prod.MinThru() < e) {
      QString text = QStringLiteral("The minimum thru-hole diameter for a @THK mm aluminum stackup is @DIA mm.");
      text.replace(QStringLiteral("@DIA"), fixed(prod.MinThru() / 1000.0));
      text.replace(QStringLiteral("@THK"), fixed(t / 1000.0));
      if (!ask(text + kContinuePublishing, MsgKind::Warning)) return false;
    }
  } else if (prod.HolesPT() > 0 && prod.Layers() > 1) {
    if (prod.MinThru() == 0) return warn(noThru);
    // A tenth of the thickness, less a slack of 100 um for holes from 300 um and of 50 um for
    // smaller ones. At 3200 um a hole of 250 is below 270 and raises the question, while one of
    // 300 only has to reach 220.
    const int32_t e = prod.MinThru() > 299 ? t / 10 - 100 : t / 10 - 50;
    if (prod.MinThru() < e) {
      QString text = QStringLiteral(
          "The selected stackup is too thick for the minimum thru-hole diameter (@DIA mm).\r\nYou "
          "should select a thinner stackup or adjust the minimum hole size.\r\nThe maximum stackup "
          "thickness for the current hole size is @MAX mm.\r\nThe minimum hole size for the "
          "current stackup thickness is @MIN mm.");
      text.replace(QStringLiteral("@DIA"), fixed(prod.MinThru() / 1000.0));
      // The message quotes the plain ratio of one to ten without the slack: a 250 um hole gives
      // 2.50 mm, and a 3200 um stackup gives 0.32 mm.
      text.replace(QStringLiteral("@MAX"), fixed(prod.MinThru() / 100.0));
      text.replace(QStringLiteral("@MIN"), fixed(t / 10000.0));
      if (!ask(text + kContinuePublishing, MsgKind::Warning)) return false;
    }
  }
  if (t <= 500) {
    if (prod.Scoring() &&
        !ask(QStringLiteral("The selected stackup may be too thin for scoring.") + kContinuePublishing))
      return false;
    if ((prod.FinishID() == 1 || prod.FinishID() == 6 || prod.FinishID() == 10) &&
        !ask(QStringLiteral("The selected stackup may be too too thin for HASL surface finish.") +
             kContinuePublishing))
      return false;
  }
  page = TCheckPage::None;
  if (prod.BrdsOnPanel() < prod.ProdsOnPanel())
    return warn(QStringLiteral(
        "The \"number of different boards in product\" may not be larger than the \"total number "
        "of boards in product\"."));
  const auto marked = [&facts](int32_t from, int32_t to) {
    return std::any_of(facts.Marks.begin(), facts.Marks.end(), [=](int32_t m) { return m >= from && m <= to; });
  };
  if (prod.ProhibitMark() && marked(40, 49)) {
    // The result of warn is deliberately unused: the option is cleared and the checks go on. With
    // it cleared, the question about the number's location below can apply to this product too.
    warn(QStringLiteral(
        "You may not choose the Disallow manufacturer marking option for a product with UL "
        "marks.\r\nPlease deselect the option or delete all UL marks."));
    prod.SetProhibitMark(false);
  }
  // Where the manufacturer's number goes is the user's to say: without a product or batch number
  // mark (50-59) on the board, the user agrees that the manufacturer places it.
  if (!prod.ProhibitMark() && !marked(50, 59) &&
      !AskYesNo(QStringLiteral(
          "You have not specified a location for the Product/Batch Number on your board.\r\nDo you "
          "wish to continue publishing? \r\n(If you answer Yes, then the number will be placed at "
          "an appropriate location by the manufacturer.)")))
    return false;
  return true;
}

// A state of -1 means that the features have not been measured yet. This only reads the product,
// so it can be asked beforehand whether measuring will be needed.
TMinimaDue MinimaDue(const TtrnProduct& prod, int32_t featureState, int32_t holeClearState) {
  const bool inner = prod.Layers() > 2;
  TMinimaDue due;
  due.Track = featureState == -1 && prod.Layers() > 0;
  // A track measurement takes the rings along. Later the rings alone are due while one is 0 or
  // 251, and inner rings count only above two layers.
  due.Ring =
      due.Track || (featureState != -1 && (prod.RingO() == 0 || prod.RingO() == 251 ||
                                           (inner && (prod.RingI() == 0 || prod.RingI() == 251))));
  due.NPClear = holeClearState == -1 && prod.MinHoleClear() == 0;  // the user's value stays
  return due;
}

// Returns true when the track or ring branch ran; a filled hole clearance alone does not count.
// Both states leave as 0 if they came in as -1, so the same measurement is not repeated.
bool EstimateMinimumValues(TtrnProduct& prod,
                           const TFeatureMinima& minima,
                           int32_t& featureState,
                           int32_t& holeClearState) {
  bool note = false;
  const bool inner = prod.Layers() > 2;
  // Cuts nanometres down to whole micrometres, so 149900 becomes 149. INT32_MAX means that no ring
  // was found and becomes 251, which is not taken for a missing value by checkMinimum but keeps
  // the ring due in MinimaDue.
  const auto ringOf = [](int32_t nm) { return nm == INT32_MAX ? 251 : nm / 1000; };
  const TMinimaDue due = MinimaDue(prod, featureState, holeClearState);
  if (due.Track) {
    const auto [trackO, trackI] = minima.Track();
    const auto [ringO, ringI] = minima.Ring();
    // Values of 0 and 601 count as unset and are replaced; anything else in the product stays.
    if (prod.TrackO() == 0 || prod.TrackO() == 601) prod.SetTrackO(trackO / 1000);
    // Must follow the track line: the clearance copies the product's track, which may be the
    // user's own. A track of 150 already entered gives a clearance of 150.
    if (prod.ClearO() == 0 || prod.ClearO() == 601) prod.SetClearO(prod.TrackO());
    if (prod.RingO() == 0 || prod.RingO() == 251) prod.SetRingO(ringOf(ringO));
    if (inner) {
      // No inner track leaves TrackI unset, so the publish checks ask for it.
      if (prod.TrackI() == 0 && trackI != INT32_MAX) prod.SetTrackI(trackI / 1000);
      if (prod.ClearI() == 0) prod.SetClearI(prod.TrackI());
      if (prod.RingI() == 0) prod.SetRingI(ringOf(ringI));
    }
    featureState = 0;
    note = true;
  } else if (due.Ring) {
    const auto [ringO, ringI] = minima.Ring();
    // Here the rings are written without looking at their old values, so one missing ring renews
    // both on a board with inner layers.
    prod.SetRingO(ringOf(ringO));
    if (inner) prod.SetRingI(ringOf(ringI));
    note = true;
  }
  if (due.NPClear) prod.SetMinHoleClear(minima.NPClear() / 1000);
  // The state is settled even when a value already in the product made the measurement
  // unnecessary.
  if (holeClearState == -1) holeClearState = 0;
  return note;
}
