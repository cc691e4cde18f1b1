// The property sheet of a product (FillProductPropertiesGrid): label and value rows per page.

#include "orders/HistoryGrids.h"

#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"

#include <QRegularExpression>

namespace {

// Writes the two-cell rows for all page functions below, which keeps the escaping in one place. It
// holds only a reference, so the grid must outlive it.
class Sheet {
public:
  explicit Sheet(HistoryGrid& grid) : fGrid(grid) {}
  // Server and user texts are escaped; the based-on link is the one anchor a sheet holds.
  void row(const QString& label, const QString& value) { fGrid.AddRow({label.toHtmlEscaped(), value.toHtmlEscaped()}); }
  // The value goes to the grid as markup, so the caller must have escaped any foreign text in it;
  // only the label is escaped here.
  void rawRow(const QString& label, const QString& html) { fGrid.AddRow({label.toHtmlEscaped(), html}); }
  // A labelled list: the first item beside the label, the others on rows without a label.
  void list(const QString& label, const QStringList& items) {
    // An empty list still gets its label, with "None" beside it, so the reader sees that nothing
    // applies.
    if (items.isEmpty()) {
      row(label, QStringLiteral("None"));
      return;
    }
    row(label, items.first());
    for (qsizetype i = 1; i < items.size(); ++i) row(QString(), items[i]);
  }

private:
  HistoryGrid& fGrid;
};

QString yesNo(bool v) { return v ? QStringLiteral("Yes") : QStringLiteral("No"); }
QString user(const char* pattern, double v) { return FormatFloat(QString::fromLatin1(pattern), v, userFormat()); }
QString mm(double v) { return user("0.0##", v) + QStringLiteral(" mm"); }
// Takes micrometres: 150 reads as 0.15 mm, and 9999 is the largest value shown as a size. Anything
// above counts as not available.
QString umAsMm(int32_t um) { return um > 9999 ? QStringLiteral("NA") : mm(um / 1000.0); }
QString pair(const QString& top, const QString& bottom) { return top + QStringLiteral(" / ") + bottom; }
// Blank text counts as empty, but a text with content is returned untrimmed.
QString orNone(const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral("None") : s; }

QString viaFill(int32_t id) {
  static const char* const kNames[] = {"None", "I: Tented", "II: Tented/covered", "III: Plugged",
                                       "IV: Plugged/covered", "V: Filled", "VI: Filled/covered", "VII: Filled/capped"};
  // The range check has to match the length of the name table; an id outside it reads "Unknown"
  // rather than indexing past the end.
  return id >= 0 && id <= 7 ? QString::fromLatin1(kNames[id]) : QStringLiteral("Unknown");
}

QString frameType(int32_t id) {
  static const char* const kNames[] = {"Normal", "Alpha-Fry", "Vector Guard", "Alpha Tetra/DEK (long slits)",
                                       "Alpha Tetra/DEK (short slits)", "Stencilman/LTC/Zel-Flex",
                                       "Tecfoil with perforation"};
  // As in viaFill, a name added to the table needs the upper limit raised with it.
  return id >= 0 && id <= 6 ? QString::fromLatin1(kNames[id]) : QStringLiteral("Unknown");
}

void generalPage(Sheet& s, TtrnProduct& p, bool links) {
  s.row(QStringLiteral("Product number:"), p.ProdNr());
  s.row(QStringLiteral("Product name:"), p.Name());
  s.row(QStringLiteral("Article #:"), p.Article());
  s.row(QStringLiteral("Description:"), p.Description());
  s.row(QStringLiteral("Product type:"), p.ProdTypeDescr());
  s.row(QStringLiteral("Harmonized tariff code:"), p.TariffCode());
  // Trimmed first, so that a number of blanks only does not become an empty link.
  const QString basedOn = p.BasedOn().trimmed();
  // The link is made only when the caller allows links; otherwise the number is a plain, escaped
  // row, which may be empty.
  if (links && !basedOn.isEmpty())
    s.rawRow(QStringLiteral("Product based on:"), HistoryLink(basedOn, basedOn));
  else
    s.row(QStringLiteral("Product based on:"), basedOn);
  s.row(QStringLiteral("Product published by:"), p.PublisherID() == 0 ? QStringLiteral("<unknown>") : p.PublisherName());
  // ShareState exists only on TTQProduct, hence the cast: any other product type, or another
  // state, simply gets no owner row.
  if (const auto* browserProduct = dynamic_cast<const TTQProduct*>(&p); browserProduct && browserProduct->ShareState == 2)
    s.row(QStringLiteral("Product owner:"), p.OwnerName());
}

// Serves boards, films and product type 14, which differ in the wording of the dimension rows. The
// flex and thermal rows depend on further type tests.
void boardSpec(Sheet& s, TtrnProduct& p) {
  const QString kind = p.IsFilm() ? QStringLiteral("Film") : p.ProdTypeID() == 14 ? QStringLiteral("Frame") : QStringLiteral("Board");
  s.row(kind + QStringLiteral(" X dimension:"), mm(p.SizeX()));
  s.row(kind + QStringLiteral(" Y dimension:"), mm(p.SizeY()));
  // Films and frames end here with their two dimensions; everything below applies to boards only.
  if (!p.IsBoard()) return;
  s.row(QStringLiteral("Layer buildup:"), p.StyleName());
  // For finish 11 the product's own material comment replaces the name from the list.
  s.row(QStringLiteral("Surface finish:"), p.FinishID() == 11 ? p.MatlCmt() : p.FinishName());
  // Colour 10 is likewise described by the material comment. Mask and legend on both sides share
  // that one text, so two sides with colour 10 read the same.
  const auto colour = [&p](int32_t id, const QString& name) { return id == 10 ? p.MatlCmt() : name; };
  s.row(QStringLiteral("Solder mask, top / bottom:"),
        pair(colour(p.SolderTopID(), p.SolderTopName()), colour(p.SolderBotID(), p.SolderBotName())));
  s.row(QStringLiteral("Legend, top / bottom:"),
        pair(colour(p.LegendTopID(), p.LegendTopName()), colour(p.LegendBotID(), p.LegendBotName())));
  const auto gold = [](float area) { return area > 0 ? user("0.0#", area) : QStringLiteral("None"); };
  QString hardGold = pair(gold(p.GoldAreaTop()), gold(p.GoldAreaBot()));
  // The unit is added only if at least one side has a figure: 0.5 and 0 read "0.5 / None cm²",
  // while two zeros read just "None / None".
  if (p.GoldAreaTop() > 0 || p.GoldAreaBot() > 0) hardGold += QStringLiteral(" cm²");
  s.row(QStringLiteral("Hard gold, top / bottom:"), hardGold);
  s.row(QStringLiteral("Peel-off mask, top / bottom:"), pair(yesNo(p.PeelOffTop()), yesNo(p.PeelOffBot())));
  s.row(QStringLiteral("Depth routing top / bottom:"), pair(yesNo(p.DepthRoutT()), yesNo(p.DepthRoutB())));
  if (p.IsFlex()) {
    s.row(QStringLiteral("Flex stiffener, top / bottom:"), pair(yesNo(p.StiffenerTop()), yesNo(p.StiffenerBot())));
    // Values below 3 read as no cover layer and 3 as a plain yes; only higher values show the
    // name.
    const auto cover = [](int32_t v, const QString& name) {
      return v < 3 ? QStringLiteral("No") : v == 3 ? QStringLiteral("Yes") : name;
    };
    s.row(QStringLiteral("Cover layer, top / bottom:"),
          pair(cover(p.CoverLayerTop(), p.CoverLayerTopName()), cover(p.CoverLayerBot(), p.CoverLayerBotName())));
    if (p.IsRigidFlex()) s.row(QStringLiteral("Flex layer count:"), QString::number(p.FlexLayers()));
  }
  if (p.IsMBB()) s.row(QStringLiteral("Thermal conductivity:"), user("0.0#", p.MinTCond()) + QStringLiteral(" W/m-K"));
  s.row(QStringLiteral("Via fill type:"), viaFill(p.ViaFilling()));
  // Each entry ends up in exactly one of the two lists below, in the order given here, so a new
  // property needs only a line in this table.
  const std::pair<const char*, bool> properties[] = {
      {"Carbon print", p.Carbon()},     {"Kapton tape", p.Kapton()},    {"Castellated PTH holes", p.HalfMoon()},
      {"Scoring", p.Scoring()},         {"Countersink", p.Countersink()}, {"Microvias", p.Microvias()},
      {"Plated slots", p.PlatedSlots()}, {"Beveled edge", p.Bevel()},
  };
  QStringList present, absent;
  for (const auto& [name, on] : properties) (on ? present : absent) << QString::fromUtf8(name);
  s.list(QStringLiteral("Additional product properties"), present);
  if (p.Bevel()) {
    s.row(QStringLiteral("Bevel angle:"), QString::number(p.BevelAngle()) + QStringLiteral("°"));
    // The backoff is stored in thousandths of a millimetre: 500 reads as 0.5 mm.
    s.row(QStringLiteral("Bevel backoff:"), user("0.0##", p.BevelBackoff() / 1000.0) + QStringLiteral(" mm"));
  }
  s.list(QStringLiteral("Properties not in product"), absent);
}

void stencilSpec(Sheet& s, TtrnProduct& p) {
  s.row(QStringLiteral("Stencil X dimension:"), mm(p.SizeX()));
  s.row(QStringLiteral("Stencil Y dimension:"), mm(p.SizeY()));
  s.row(QStringLiteral("Stencil frame type:"), frameType(p.StencilFrameID()));
  s.row(QStringLiteral("Reduction:"), QString::number(p.Reduction()) + QStringLiteral("%"));
  s.row(QStringLiteral("Stencil thickness:"), QString::number(p.StencilThickness()) + QStringLiteral(" µm"));
  s.row(QStringLiteral("PCB side(s):"), p.Layer());
  // For a stencil the hole count holds the number of openings; otherSpec reads the same field as
  // items per package.
  s.row(QStringLiteral("Stencil openings:"), QString::number(p.Holes()));
  s.row(QStringLiteral("Stepped thicknesses:"), p.Steps() == 0 ? QStringLiteral("None") : QString::number(p.Steps()));
  s.row(QStringLiteral("Coated:"), yesNo(p.Coated()));
  s.row(QStringLiteral("Polish:"), yesNo(p.Polish()));
  s.row(QStringLiteral("Protect frame:"), yesNo(p.ProtectFrame()));
  s.row(QStringLiteral("Fiducial D-codes:"), orNone(p.Fiducials()));
  // Uses the same blank test as orNone, so the side is named exactly when the row above shows
  // codes.
  if (!p.Fiducials().trimmed().isEmpty()) s.row(QStringLiteral("Fiducials etched on:"), p.FidSideStr());
}

void assemblySpec(Sheet& s, TtrnProduct& p) {
  // An assembly keeps the number of its PCB in the based-on field, which the general page shows
  // under its own label.
  s.row(QStringLiteral("PCB product no:"), p.BasedOn());
  s.row(QStringLiteral("Panel product no:"), p.AssyPanel());
  s.row(QStringLiteral("Stencil product no:"), p.AssyStencil());
  s.row(QStringLiteral("Test fixture product no:"), p.AssyFixture());
  s.row(QStringLiteral("Depanel fixture product no:"), p.AssyDePnl());
  s.row(QStringLiteral("Solder pallet product no:"), p.AssyPallet());
  s.row(QStringLiteral("Top PnP components:"), QString::number(p.CmpSMT()));
  s.row(QStringLiteral("Bottom PnP components:"), QString::number(p.CmpSMB()));
  s.row(QStringLiteral("Non-PnP components:"), QString::number(p.CmpPTH()));
  // Every component placed: both PnP sides and the hand-placed ones (the unique count is a
  // number of part kinds and does not belong in a sum of parts).
  s.row(QStringLiteral("Total components:"), QString::number(int64_t(p.CmpSMT()) + p.CmpSMB() + p.CmpPTH()));
  s.row(QStringLiteral("Unique components:"), QString::number(p.CmpVar()));
  s.row(QStringLiteral("Has BOM data:"), yesNo(p.HasBOM()));
  s.row(QStringLiteral("Has PnP data:"), yesNo(p.HasPNP()));
}

// Picks the rows by the first type test that holds. A product that meets none of them gets an
// empty page below the headings.
void otherSpec(Sheet& s, TtrnProduct& p) {
  if (p.IsTestFixture()) {
    s.row(QStringLiteral("Fixture style:"), p.StyleName());
    s.row(QStringLiteral("Fixture X dimension:"), mm(p.SizeX()));
    s.row(QStringLiteral("Fixture Y dimension:"), mm(p.SizeY()));
  } else if (p.IsMechPart() || p.IsDepanel()) {
    s.row(QStringLiteral("X dimension:"), mm(p.SizeX()));
    s.row(QStringLiteral("Y dimension:"), mm(p.SizeY()));
    s.row(QStringLiteral("Z dimension:"), mm(p.MechSizeZ()));
    s.row(QStringLiteral("Surface area:"), user("0.0#", p.MechSfcArea()) + QStringLiteral(" cm²"));
    s.row(QStringLiteral("Volume:"), user("0.0#", p.MechVolume()) + QStringLiteral(" cm³"));
    // Style 99 has its material spelled out in the comment field instead of a style name.
    s.row(QStringLiteral("Material:"), p.StyleID() == 99 ? p.MatlCmt() : p.StyleName());
    // The Coated flag, which means a coating on a stencil, carries the anti-static property of a
    // depanel fixture; other mechanical parts show a paint colour, where a negative id means none.
    if (p.IsDepanel())
      s.row(QStringLiteral("Anti-static:"), yesNo(p.Coated()));
    else
      s.row(QStringLiteral("Paint color:"), p.MechColor() < 0 ? QStringLiteral("None") : p.MechColorName());
  } else if (p.IsPallet()) {
    s.row(QStringLiteral("Pallet X dimension:"), mm(p.SizeX()));
    s.row(QStringLiteral("Pallet Y dimension:"), mm(p.SizeY()));
    s.row(QStringLiteral("Pallet material:"), p.StyleName());
    // The thickness is stored in micrometres, so 1600 reads as 1.6 mm.
    s.row(QStringLiteral("Pallet thickness:"), mm(p.JigThickness() / 1000.0));
    s.row(QStringLiteral("Estimated weight:"), p.WeightStr());
  } else if (p.IsOTS()) {
    s.row(QStringLiteral("Items per package:"), QString::number(p.Holes()));
    s.row(QStringLiteral("Weight per package:"), p.WeightStr());
    s.row(p.IsConnector() ? QStringLiteral("Connector style:") : QStringLiteral("Category:"),
          p.IsConnector() ? p.StyleName() : p.OTSCategory());
    // The pattern tries the two-character line end first, so no carriage return stays at the end
    // of an item. Blank lines are dropped, and a text without content is listed as "None".
    s.list(QStringLiteral("Product description:"), p.OTSText().split(QRegularExpression(QStringLiteral("\r\n|\n")),
                                                                      Qt::SkipEmptyParts));
  }
}

void statPage(Sheet& s, TtrnProduct& p) {
  const auto ht = [](int32_t holes, int32_t tools) { return QStringLiteral("%1 / %2").arg(holes).arg(tools); };
  s.row(QStringLiteral("Plated holes/tools:"), ht(p.HolesPT(), p.ToolsPT()));
  s.row(QStringLiteral("Unplated holes/tools:"), ht(p.HolesNP(), p.ToolsNP()));
  s.row(QStringLiteral("Blind top holes/tools:"), ht(p.HolesBT(), p.ToolsBT()));
  s.row(QStringLiteral("Blind bottom holes/tools:"), ht(p.HolesBB(), p.ToolsBB()));
  s.row(QStringLiteral("Qty buried via depths:"), QString::number(p.BuriedDepths()));
  s.row(QStringLiteral("Min. through hole dia.:"), umAsMm(p.MinThru()));
  s.row(QStringLiteral("Min. blind hole dia.:"), umAsMm(p.MinBlind()));
  s.row(QStringLiteral("Min. buried hole dia.:"), umAsMm(p.MinBuried()));
  s.row(QStringLiteral("Hole density:"), QString::number(p.HoleDensity()) + QStringLiteral(" holes/dm²"));
  s.row(QStringLiteral("Qty rout paths:"), QString::number(p.RoutQty()));
  s.row(QStringLiteral("Min. rout tool dia.:"), umAsMm(p.MinRout()));
  s.row(QStringLiteral("Total rout length:"), user("0.0##", p.RoutLength()) + QStringLiteral(" m"));
  // Track, clearance and ring rows need at least one layer. Inner values appear from three layers
  // up: with four layers, 150 outside and 100 inside read "0.15 mm / 0.1 mm", with two layers just
  // "0.15 mm".
  if (p.Layers() > 0) {
    const bool inner = p.Layers() >= 3;
    const QString head = inner ? QStringLiteral("Min outer/inner") : QStringLiteral("Min");
    const auto rule = [&](int32_t outer, int32_t innerValue) {
      return inner ? pair(umAsMm(outer), umAsMm(innerValue)) : umAsMm(outer);
    };
    s.row(head + QStringLiteral(" track:"), rule(p.TrackO(), p.TrackI()));
    s.row(head + QStringLiteral(" clearance:"), rule(p.ClearO(), p.ClearI()));
    // A single layer has no annular ring row.
    if (p.Layers() > 1) s.row(head + QStringLiteral(" ann.ring:"), rule(p.RingO(), p.RingI()));
  }
  s.row(QStringLiteral("Min. hole to Cu clearance:"), umAsMm(p.MinHoleClear()));
  // A count of 1 or less says nothing about a panel, so this row and the next are left out then.
  if (p.BrdsOnPanel() > 1) s.row(QStringLiteral("Boards per panel:"), QString::number(p.BrdsOnPanel()));
  if (p.ProdsOnPanel() > 1) s.row(QStringLiteral("Qty different products:"), QString::number(p.ProdsOnPanel()));
  s.row(QStringLiteral("Board area:"), user("0.0##", p.BoardArea()) + QStringLiteral(" dm²"));
  s.row(QStringLiteral("Bound box area:"), user("0.0##", p.Area()) + QStringLiteral(" dm²"));
  s.row(QStringLiteral("Estimated weight:"), p.WeightStr());
  s.row(QStringLiteral("Exposed pads, top:"), QString::number(p.TestPtTop()));
  s.row(QStringLiteral("Exposed pads, bottom:"), QString::number(p.TestPtBot()));
}

void optionPage(Sheet& s, TtrnProduct& p, const THistoryUser& u) {
  // Class 4 is the stored form of "2+"; other classes are shown as their number.
  if (p.IsBoard() || p.IsAssy())
    s.row(QStringLiteral("Performance class:"), p.IPCClass() == 4 ? QStringLiteral("2+") : QString::number(p.IPCClass()));
  QStringList on, off;
  // An option that does not apply to the product goes into neither list, so "not selected" names
  // only what could have been chosen. Both lists keep the order of the calls below.
  const auto option = [&](bool applies, const char* name, bool selected) {
    if (applies) (selected ? on : off) << QString::fromLatin1(name);
  };
  option(p.IsBoard(), "Impedance control", p.ImpCtl());
  option(p.IsAssy(), "Function test all PCBs", p.Eltest());
  option(p.IsBoard() || p.IsAssy(), "Disallow manuf. marking", p.ProhibitMark());
  option(p.IsBoard(), "Copper shaving not allowed", p.NoShave());
  // Depends on the user rather than on the product: without AllowOffice the option is not
  // mentioned at all, even when it is set.
  option(u.AllowOffice, "Prevent price quotes", p.ProhibitPrice());
  s.list(QStringLiteral("Pre-selected order options"), on);
  s.list(QStringLiteral("Order options not selected"), off);
}

}  // namespace

namespace {
constexpr int kLabelWidth = 180;
constexpr int kValueWidth = 280;  // the longest value whole: the tariff code with its words
}  // namespace

// The sum of the two widths that FillProductPropertiesGrid passes to the grid, so a caller can
// size its window to match. It includes no allowance for a scroll bar or borders.
int ProductPropertiesWidth() {
  return kLabelWidth + kValueWidth;
}

// Rebuilds the grid for one page of the product. The links argument affects only the general page
// and the user only the option page.
void FillProductPropertiesGrid(HistoryGrid& grid,
                               TtrnProduct& product,
                               const QString& pageName,
                               bool links,
                               const THistoryUser& user) {
  grid.Reduce();
  // Each of the three arguments has two entries, matching the two cells of every row that Sheet
  // adds; a third column would have to change all of them.
  grid.Setup({kLabelWidth, kValueWidth}, QStringLiteral("L L"), QStringLiteral("Property\tValue"));
  Sheet s(grid);
  // The page is found by a case-sensitive part of its name, and the first match wins. A name with
  // none of the three words shows the general page.
  if (pageName.contains(QLatin1String("Option"))) {
    optionPage(s, product, user);
  } else if (pageName.contains(QLatin1String("Stat"))) {
    statPage(s, product);
  } else if (pageName.contains(QLatin1String("Spec"))) {
    // Boards, films and type 14 share one page, and the tests run in order; whatever is no stencil
    // or assembly either is left to otherSpec.
    if (product.IsBoard() || product.IsFilm() || product.ProdTypeID() == 14) boardSpec(s, product);
    else if (product.IsStencil()) stencilSpec(s, product);
    else if (product.IsAssy()) assemblySpec(s, product);
    else otherSpec(s, product);
  } else {
    generalPage(s, product, links);
  }
}
