// Placing the marks of the marking modes: identifier marks, UL rectangles, standard symbols,
// annotation fields, bar codes, texts, remarks and fiducials, and the side and layer choice.

#include "camimport/MainGraphic.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "writers/QelBarCode.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kTooSmall =
    QStringLiteral("Selected rectangle too small. Please select a larger boundary rectangle.");
const QString kFiducialName = QStringLiteral("FID::TARNIS");

// The UL box sizes (short x long side) the drag chooses from, in nanometres.
struct ULSize {
  int32_t s, l;
};

// Callers pass the shorter side as s and the longer as l. Either test is enough and both are
// strict: 1.9 x 27 mm is small by the first and 4 x 16 mm by the second, while 2 x 28 mm is not
// small.
bool smallULBox(int64_t s, int64_t l) {
  return (s < 2000000 && l < 28000000) || (s < 5000000 && l < 17000000);
}

// A primitive of the layer equal to (width, style) with the purpose, or a new one.
TQelShape* purposeShape(TQelLayerItem& l, int32_t width, TQelShapeEnum style, const QString& purpose) {
  auto s = std::make_unique<TQelShBasic>(width, style, 0.0f);
  s->Purpose = purpose;
  // A matching shape is reused only if its purpose agrees too. Otherwise the new one joins the
  // list, even beside another of the same width and style.
  const qsizetype same = l.IdenticalShapeIndex(*s);
  if (same >= 0 && l.FShapes.GetItem(same)->Purpose == purpose) return l.FShapes.GetItem(same);
  return l.FShapes.Add(std::move(s));
}

// Features added through the returned set must add ink, so a layer with no set, or whose last set
// has another colour, first gets a new set of colour 0.
TQelSetItem* darkLastSet(TQelLayerItem& l) {
  if (l.SetCount() == 0 || l.LastSet()->Color() != 0) l.AddSetItem(0);
  return l.LastSet();
}

// The result has to fit 32 bits, which limits lengths to about 2147 mm; 1.5 mm becomes 1500000.
int32_t mmToNm(double mm) { return checkedNarrow<int32_t>(Round(mm * 1000000.0)); }

// Set and shape IDs go into one collection, so fPlacedIDs can serve both when the leftovers are
// dropped.
QSet<int32_t> idsOf(TQelLayerItem& l) {
  QSet<int32_t> ids;
  for (qsizetype i = 0; i < l.SetCount(); ++i) ids.insert(l.FSets.GetItem(i)->ID());
  for (qsizetype i = 0; i < l.ShapeCount(); ++i) ids.insert(l.FShapes.GetItem(i)->ID());
  return ids;
}

}  // namespace

// Compares the layer's IDs before and after place() and remembers the new ones, also when place()
// returns false. Features are not recorded, only sets and shapes. If place() throws, nothing is
// recorded.
bool TMainGraphic::tracked(TQelLayerItem& layer, const std::function<bool()>& place) {
  const QSet<int32_t> before = idsOf(layer);
  const bool placed = place();
  for (int32_t id : idsOf(layer))
    if (!before.contains(id)) fPlacedIDs.push_back(id);
  return placed;
}

// Clearing the marks takes out what placing them added, not only the features: the empty sets and
// the apertures no feature uses would stay in the board, be written into its files (unused D-codes
// in the aperture table) and leave it different from the board before the marks were placed.
void TMainGraphic::dropPlacedLeftovers() {
  if (fPlacedIDs.empty()) return;
  const QSet<int32_t> placed(fPlacedIDs.begin(), fPlacedIDs.end());
  QSet<int32_t> dropped;
  TQelListLayer& layers = FBoard->Step()->Layers();
  for (qsizetype li = 0; li < layers.Count(); ++li) {
    TQelLayerItem& l = *layers.GetItem(li);
    QSet<const TQelShape*> used;
    // Runs backwards so that a deletion does not shift the sets still to be visited. An empty set
    // that was not recorded by tracked() stays.
    for (qsizetype s = l.SetCount() - 1; s >= 0; --s) {
      TQelSetItem& set = *l.FSets.GetItem(s);
      if (set.FeatureCount() == 0 && placed.contains(set.ID())) {
        dropped.insert(set.ID());
        l.FSets.Delete(s);
        continue;
      }
      for (qsizetype i = 0; i < set.FeatureCount(); ++i) used.insert(set.Features().GetItem(i)->Shape());
    }
    // Must follow the whole set loop: a shape counts as unused only once every remaining set has
    // been looked through. Deleting one earlier could take the aperture from under a feature.
    for (qsizetype i = l.ShapeCount() - 1; i >= 0; --i) {
      const TQelShape* shape = l.FShapes.GetItem(i);
      if (placed.contains(shape->ID()) && !used.contains(shape)) {
        // The ID is read before the deletion, because shape must not be used after it.
        dropped.insert(shape->ID());
        l.FShapes.Delete(i);
      }
    }
  }
  // IDs of sets and shapes still in use stay in the list, so a later call can drop them once their
  // features are gone.
  std::erase_if(fPlacedIDs, [&](int32_t id) { return dropped.contains(id); });
}

// Turns the chosen layer into a board layer. A missing legend is created, while a missing mask or
// no choice at all ends in the message and nullptr, so callers need no message of their own.
TQelLayerItem* TMainGraphic::MarkLayer() {
  int32_t id = 0;
  switch (Symbols.Layer) {
    case slbLegendTop: id = 769; break;
    case slbMaskTop: id = 768; break;
    case slbLegendBot: id = 1025; break;
    case slbMaskBot: id = 1024; break;
    case slbNone: break;
  }
  TQelLayerItem* layer = id ? FFiles.LayerByID(id) : nullptr;
  if (!layer && TQelLayerID(id).IsNotation()) {
    const bool top = id == 769;
    (top ? FMarkTopCreated : FMarkBotCreated) = true;
    auto made = std::make_unique<TQelLayerItem>(id);
    // The plain pointer is taken before the step becomes the owner, since made is empty after the
    // move.
    layer = made.get();
    const int32_t fileID = FFiles.NextFileID();
    FBoard->Step()->AddLayerItem(std::move(made), QString());
    FFiles.Add(TImportLayer::Create(fileID, layer));
    // Called last, so the handler finds the layer in the step and its entry in FFiles.
    if (OnAddNotationMarkLayer) OnAddNotationMarkLayer(top, fileID);
  }
  if (!layer) {
    ShowMsg(QStringLiteral("Selected layer not found"), MsgKind::Error);
    return nullptr;
  }
  // The set is made under tracked() here, so if the placement then fails, the empty set can still
  // be removed by dropPlacedLeftovers().
  tracked(*layer, [&] { return darkLastSet(*layer) != nullptr; });
  return layer;
}

// --- identifier marks and UL rectangles ------------------------------------------------------

int TMainGraphic::IDMarkTag() const {
  // Rotation counts quarter turns and the bottom side adds 2 to the tag. Rotation 2 on the bottom
  // gives 54 + 2 = 56, which AddIDMark() reads back as 180 degrees and mirrored.
  static constexpr int kByRotation[4] = {50, 51, 54, 55};
  return kByRotation[std::clamp(Symbols.Rotation, 0, 3)] + (Symbols.SideBot ? 2 : 0);
}

bool TMainGraphic::AddIDMark(TQelPoint p, int tag) {
  // The limit is the contour's bounding box and not the routed line itself.
  if (!FLayContour->CalculateBoundingBox(true).PointInside(p)) {
    ShowMsg(QStringLiteral("You may not place the ID mark outside of the board"), MsgKind::Error);
    return false;
  }
  // Tags 50 and 52 keep 0 degrees. The tag alone carries angle and side, so these tests must agree
  // with the table in IDMarkTag().
  float rotation = 0;
  if (tag == 51 || tag == 53) rotation = 90;
  if (tag == 54 || tag == 56) rotation = 180;
  if (tag == 55 || tag == 57) rotation = 270;
  const bool mirrored = tag == 52 || tag == 53 || tag == 56 || tag == 57;
  // Both shapes are looked up before anything is drawn, so a missing one leaves no half-made mark.
  // Tag 100 holds the font for all marks on this layer.
  TQelShape* anchor = FLaySymbol->Shapes().GetItemByTag(tag);
  auto* font = dynamic_cast<TQelShFont*>(FLaySymbol->Shapes().GetItemByTag(100));
  if (!anchor || !font) return false;
  // This pad is what Marks() recognises, because it reads the tag of the shape. The text below
  // carries the same tag only on the feature, while its shape is the font.
  tracked(*FLaySymbol, [&] { return FLaySymbol->AddFeature(std::make_unique<TQelFePadItem>(p, anchor)) >= 0; });
  // The text runs from the anchor in the mark's reading direction.
  TQelPoint shift{0, 0};
  // Offsets are in nanometres, and tags 50 and 53 start at the anchor itself. With tag 54 and an
  // anchor at (10, 10) mm the text starts at (23.6357, 11.7483) mm.
  switch (tag) {
    case 51: shift = {1748300, 0}; break;
    case 52: shift = {13635700, 0}; break;
    case 54: shift = {13635700, 1748300}; break;
    case 55: shift = {0, 13635700}; break;
    case 56: shift = {0, 1748300}; break;
    case 57: shift = {1748300, 13635700}; break;
    default: break;
  }
  auto text = std::make_unique<TQelFeTextItem>(TQelPoint(p.X + shift.X, p.Y + shift.Y), font,
                                               QStringLiteral("MMWWYY.XXXXXX"), rotation, mirrored,
                                               false);
  text->SetTag(tag);
  FLaySymbol->AddFeature(std::move(text));
  // With no legend on that side the flag notes that the mark will need one. From then on
  // rbLayerClick() shows the side without asking.
  if (!Symbols.SideBot && !boardLayer(769)) FMarkTopCreated = true;
  if (Symbols.SideBot && !boardLayer(1025)) FMarkBotCreated = true;
  if (OnShowSymbols) OnShowSymbols(this);
  return true;
}

// The pressed corner stays fixed and the signs of dx and dy choose the direction. A drag of -30 mm
// by 5 mm has s = 5 and l = 30, so it yields a 5 x 25 mm box lying 25 mm to the left of the press
// and 5 mm up.
TQelBox TMainGraphic::MakeULBox(TQelPoint press, int64_t dx, int64_t dy, bool custom) {
  const int64_t aw = std::abs(dx), ah = std::abs(dy);
  const int64_t s = std::min(aw, ah), l = std::max(aw, ah);
  ULSize size;
  // The short side of the drag picks the family and the long side the length within it. The limits
  // belong to the smaller size: exactly 4 mm still gives the 2 mm box.
  if (s <= 4000000)
    size = l > 35000000 ? ULSize{2000000, 48000000} : ULSize{2000000, 28000000};
  else if (s <= 6500000)
    size = {5000000, 25000000};
  else
    size = l > 20000000 ? ULSize{7500000, 22000000} : ULSize{7500000, 17000000};
  int64_t w, h;
  // The dragged size is kept only for a custom box below the limits of smallULBox(), such as 3 x
  // 10 mm. A larger custom drag still snaps to a standard size.
  if (custom && smallULBox(s, l)) {
    w = aw, h = ah;
  } else {
    // A square drag counts as wide, so the box then lies horizontally.
    const bool wide = aw >= ah;
    w = wide ? size.l : size.s;
    h = wide ? size.s : size.l;
  }
  // Computed in 64 bits, since a press near the end of the 32-bit range plus a 48 mm side could
  // overflow. A drag of zero in one direction extends to the positive side.
  const int64_t x2 = press.X + (dx < 0 ? -w : w), y2 = press.Y + (dy < 0 ? -h : h);
  return TQelBox::CreateLimited(std::min<int64_t>(press.X, x2), std::min<int64_t>(press.Y, y2),
                                std::max<int64_t>(press.X, x2), std::max<int64_t>(press.Y, y2));
}

bool TMainGraphic::PlaceULRect(const TQelBox& box) {
  // The tags 40 to 43 name the layer for the rest of the way: they select the brush and, less 40,
  // the caption in AddULRect().
  int tag = 0;
  switch (Symbols.Layer) {
    case slbLegendTop: tag = 40; break;
    case slbMaskTop: tag = 41; break;
    case slbLegendBot: tag = 42; break;
    case slbMaskBot: tag = 43; break;
    case slbNone:
      ShowMsg(QStringLiteral("No layer selected"), MsgKind::Error);
      return false;
  }
  // Remembered before the question: the side shown later follows the choice, placed or not.
  if (tag == 40 && !boardLayer(769)) FMarkTopCreated = true;
  if (tag == 42 && !boardLayer(1025)) FMarkBotCreated = true;
  return AddULRect(box, tag);
}

bool TMainGraphic::AddULRect(const TQelBox& box, int tag) {
  const int32_t w = box.GetWidth(), h = box.GetHeight();
  const int32_t s = std::min(w, h), l = std::max(w, h);
  // Asked before anything is drawn, so a refusal leaves the symbol layer unchanged. The standard
  // sizes of MakeULBox() are not small and raise no question.
  if (smallULBox(s, l) &&
      !AskYesNo(QStringLiteral("The selected boundary rectangle is quite small.\r\nThe manufacturer may "
                             "not be able to place their UL marking within the rectangle.\r\nAre you "
                             "sure you want to create a small boundary rectangle for the UL mark?")))
    return false;
  // The brush has the mark's tag, so its four lines are what makes Marks() report the rectangle.
  TQelShape* brush = FLaySymbol->Shapes().GetItemByTag(tag);
  auto* font = dynamic_cast<TQelShFont*>(FLaySymbol->Shapes().GetItemByTag(100));
  if (!brush || !font) return false;
  // The first corner is repeated at the end so that the fourth line closes the rectangle.
  const TQelPoint corners[5] = {box.SW(), box.NW(), box.NE(), box.SE(), box.SW()};
  tracked(*FLaySymbol, [&] {
    for (int i = 0; i < 4; ++i)
      FLaySymbol->AddFeature(std::make_unique<TQelFeLine>(corners[i], corners[i + 1], brush));
    return true;
  });
  static const QString kLayerText[4] = {QStringLiteral("Legend top"), QStringLiteral("S.mask top"),
                                        QStringLiteral("Legend bot"), QStringLiteral("S.mask bot")};
  const QString& layerText = kLayerText[std::clamp(tag - 40, 0, 3)];
  const bool upright = w < h;
  const float rotation = upright ? 90 : 0;
  const auto addText = [&](TQelPoint at, const QString& t) {
    auto text = std::make_unique<TQelFeTextItem>(at, font, t, rotation, false, false);
    text->SetTag(tag);
    FLaySymbol->AddFeature(std::move(text));
  };
  const TQelPoint c = box.GetCenter();
  // From 3 mm on there is room for two lines of text, below that the caption goes on one. The
  // upright offsets are the horizontal ones turned by 90 degrees: (-3.6, -0.2) mm becomes (0.2,
  // -3.6) mm.
  if (s >= 3000000) {
    const TQelPoint first = upright ? TQelPoint(c.X + 200000, c.Y - 3600000)
                                    : TQelPoint(c.X - 3600000, c.Y - 200000);
    addText(first, QStringLiteral("UL mark"));
    addText(upright ? TQelPoint(first.X + 1200000, first.Y - 1500000)
                    : TQelPoint(first.X - 1500000, first.Y - 1200000),
            layerText);
  } else {
    addText(upright ? TQelPoint(c.X + 700000, c.Y - 10000000) : TQelPoint(c.X - 10000000, c.Y - 700000),
            QStringLiteral("UL mark  ") + layerText);
  }
  if (OnShowSymbols) OnShowSymbols(nullptr);  // the symbol chooser is the sender in the frame
  return true;
}

// --- symbols, annotation fields, bar codes and texts ------------------------------------------

bool TMainGraphic::PlaceModeSymbol(const TQelBox& box) {
  // The layer comes first: a missing legend is made even when the box then proves too small.
  TQelLayerItem* layer = MarkLayer();
  if (!layer) return false;
  const bool top = Symbols.Layer == slbLegendTop || Symbols.Layer == slbMaskTop;
  // Runs after MarkLayer() has done its own tracking, so the set made there is already recorded
  // and only what the symbol adds is new here.
  return tracked(*layer, [&] { return PlaceSymbol(layer, box, !top); });
}

bool TMainGraphic::PlaceAnnotField(const TQelBox& box) {
  // Only the short side is limited, to between 1 and 25.4 mm with both ends allowed. The check
  // precedes MarkLayer(), so a rejected box does not create a legend layer.
  const int32_t s = std::min(box.GetWidth(), box.GetHeight());
  if (s < 1000000) {
    ShowMsg(kTooSmall, MsgKind::Error);
    return false;
  }
  if (s > 25400000) {
    ShowMsg(QStringLiteral("Selected rectangle too large. Please select a smaller boundary rectangle."),
            MsgKind::Error);
    return false;
  }
  TQelLayerItem* layer = MarkLayer();
  if (!layer) return false;
  return tracked(*layer, [&] { return addAnnotField(*layer, box); });
}

bool TMainGraphic::addAnnotField(TQelLayerItem& layer, const TQelBox& box) {
  const int32_t w = box.GetWidth(), h = box.GetHeight();
  const int32_t s = std::min(w, h), l = std::max(w, h);
  TQelShape* square = layer.FShapes.Add(std::make_unique<TQelShBasic>(s, ShSquare, 0.0f));
  const TQelPoint c = box.GetCenter();
  std::unique_ptr<TQelFeature> f;
  // A square box would need a line of length zero, so it is drawn as a single pad.
  if (w == h) {
    f = std::make_unique<TQelFePadItem>(c, square);
  } else {
    // The square's stroke covers the box exactly: its ends lie half a side inside the box.
    const int32_t half = (l - s) / 2;
    // The far end is the start plus l - s, not the centre plus half, so an odd difference loses
    // nothing. A 10 x 4 mm box gives half = 3 mm, and the 4 mm square drawn from -3 to 3 covers -5
    // to 5.
    f = w > h ? std::make_unique<TQelFeLine>(TQelPoint(c.X - half, c.Y), TQelPoint(c.X - half + (l - s), c.Y), square)
              : std::make_unique<TQelFeLine>(TQelPoint(c.X, c.Y - half), TQelPoint(c.X, c.Y - half + (l - s)), square);
  }
  // AnnotationFieldReport() finds the fields by exactly this name.
  f->SetName(QStringLiteral("AnnotFld"));
  layer.AddFeature(std::move(f));
  return true;
}

bool TMainGraphic::PlaceBarCode(TQelPoint p) {
  const QString text = Symbols.Text.trimmed();
  if (text.isEmpty()) {
    ShowMsg(QStringLiteral("Please enter a text string to encode as a bar code"), MsgKind::Error);
    return false;
  }
  // Goes by the side and not by Symbols.Layer, so the mark lands on a legend even if a mask is
  // chosen. A missing legend is not created here.
  TQelLayerItem* layer = boardLayer(Symbols.SideBot ? 1025 : 769);
  if (!layer) {
    ShowMsg(QStringLiteral("Layer not found"), MsgKind::Error);
    return false;
  }
  // The routine checks the text before it touches the layer: a refusal leaves it as it was.
  QString error;
  // The error is carried out through the captured string, because tracked() hands back no more
  // than a bool.
  tracked(*layer, [&] {
    // Legend ink is light on the board: the bars are cut out of an inked field.
    error = TQelBarCode::BarCode128(p, *layer, text, Symbols.Vert, 200000, false);
    return error.isEmpty();
  });
  if (!error.isEmpty()) {
    ShowMsg(text + QStringLiteral(" is not printable in a Code128-B bar code"), MsgKind::Error);
    return false;
  }
  return true;
}

bool TMainGraphic::PlaceDataMatrix(TQelPoint p) {
  const QString text = Symbols.Text.trimmed();
  if (text.isEmpty()) {
    ShowMsg(QStringLiteral("Please enter a text string to encode as a datamatrix"), MsgKind::Error);
    return false;
  }
  TQelLayerItem* layer = boardLayer(Symbols.SideBot ? 1025 : 769);
  if (!layer) {
    ShowMsg(QStringLiteral("Layer not found"), MsgKind::Error);
    return false;
  }
  // Encoding fails before anything is drawn, so the layer stays as it was.
  try {
    // An exception leaves tracked() before it compares the IDs, which loses nothing because the
    // failure comes before any drawing.
    tracked(*layer, [&] {
      TQelBarCode::DataMatrix(p, *layer, text, QStringLiteral("DataMatrix"), 300000, false);
      return true;
    });
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  return true;
}

bool TMainGraphic::PlaceTextMark(TQelPoint p) {
  TQelLayerItem* layer = boardLayer(Symbols.SideBot ? 1025 : 769);
  if (!layer) {
    ShowMsg(QStringLiteral("Layer not found"), MsgKind::Error);
    return false;
  }
  // The cell is half as high again as the font: 2 mm letters get 3000000 nm.
  const int32_t cell = mmToNm(Symbols.FontHeightMm * 1.5);
  return tracked(*layer, [&] {
    layer->PlaceText(p, Symbols.Text.trimmed(), cell, float(90 * std::clamp(Symbols.Rotation, 0, 3)),
                     Symbols.SideBot, false, QStringLiteral("TextMark"));
    return true;
  });
}

// --- remarks ---------------------------------------------------------------------------------

bool TMainGraphic::PlaceRemark(const TQelBox& box, const QString& text) {
  if (text.isEmpty()) return false;
  // The longer side sets the diameter, so a flat box still gets a full circle about its centre.
  const int32_t side = std::max(box.GetWidth(), box.GetHeight());
  const TQelPoint c = box.GetCenter();
  const TQelBox sq = TQelBox::CreateCentered(side, c);
  // The shapes are taken by position, so the remark layer must hold the arc brush first and the
  // font second.
  TQelShape* brush = FLayRemark->Shapes().GetItem(0);
  auto* font = dynamic_cast<TQelShFont*>(FLayRemark->Shapes().GetItem(1));
  const TQelPoint west(sq.W, c.Y), north(c.X, sq.N), east(sq.E, c.Y), south(c.X, sq.S);
  const TQelPoint ring[5] = {west, north, east, south, west};
  tracked(*FLayRemark, [&] {
    for (int i = 0; i < 4; ++i)
      FLayRemark->AddFeature(std::make_unique<TQelFeArc>(ring[i], ring[i + 1], c, true, brush));
    constexpr int32_t kLine = 2000000;
    // The text stands to the right of the circle and y drops before each line is drawn. With the
    // top at 10 mm the first two lines lie at 7999900 and 5999900 nm.
    int32_t y = sq.N;
    // The pair \r\n comes first in the pattern, or such a line end would be split twice and leave
    // a blank line.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
      y -= kLine;
      FLayRemark->AddFeature(
          std::make_unique<TQelFeTextItem>(TQelPoint(sq.E, y - 100), font, line, 0.0f, false, false));
    }
    return true;
  });
  // The remark is also written out in the message, with the circle's centre in millimetres, so its
  // text can be matched to its place in the drawing.
  fMessageToCAM += QStringLiteral("\r\n\r\nGraphic remark in -rm.gbr at X=") +
                   FormatFloat(QStringLiteral("0.0###"), c.X / 1e6) + QStringLiteral(", Y=") +
                   FormatFloat(QStringLiteral("0.0###"), c.Y / 1e6) + QStringLiteral(":\r\n") + text +
                   QStringLiteral("\r\n\r\n");
  if (OnShowSymbols) OnShowSymbols(FLayRemark);  // the remark layer asks to be shown
  return true;
}

// --- fiducials -------------------------------------------------------------------------------

bool TMainGraphic::PlaceFiducial(TQelPoint p) {
  if (FGraphicMode != gmFiducial) return false;
  const int32_t cu = mmToNm(Symbols.CuMm), sm = mmToNm(Symbols.SmMm);
  const TQelShapeEnum cuStyle = Symbols.CuSquare ? ShSquare : ShRound;
  const TQelShapeEnum smStyle = Symbols.SmSquare ? ShSquare : ShRound;
  const QString purpose = QStringLiteral("FiducialPad");
  bool placed = false;
  for (const bool bot : {false, true}) {
    // Top is done before bottom. If the copper of a requested side is missing, the loop ends
    // there, and the result tells whether the side before it was placed.
    if (!(bot ? Symbols.FidBot : Symbols.FidTop)) continue;
    TQelLayerItem* copper = boardLayer(bot ? 1281 : 1280);
    if (!copper) {
      ShowMsg(TQelLayerID(bot ? 1281 : 1280).LayerName() + QStringLiteral(" is not visible"),
              MsgKind::Error);
      return placed;
    }
    // Copper near the mark is cleared to the mask's size first.
    tracked(*copper, [&] {
      TQelBox clearance = TQelBox::CreateCentered(0, p);
      // The box starts with no size and grows by half the mask size: an SmMm of 2 expands it by
      // 1000000 nm.
      clearance.Expand(int32_t(Round(Symbols.SmMm * 1000000.0 / 2)));
      TQelLayerItem found(0);
      copper->CalculateBoundingBox(true);
      copper->SelectFeatures(clearance, found, -1, {});
      // On bare ground no clearing pad is needed, and the layer gets neither a clear set nor its
      // shape.
      if (found.FeatureCount() > 0) {
        TQelShape* clearPad = purposeShape(*copper, sm, cuStyle, purpose);
        TQelSetItem* clear = nullptr;
        // Searches from the end for the last clear set and reuses it, so repeated fiducials need
        // not each add one.
        for (qsizetype s = copper->SetCount() - 1; s >= 0 && !clear; --s)
          if (copper->FSets.GetItem(s)->Color() == QelClearColor) clear = copper->FSets.GetItem(s);
        if (!clear) clear = copper->FSets.GetItem(copper->AddSetItem(QelClearColor));
        auto pad = std::make_unique<TQelFePadItem>(p, clearPad);
        pad->SetName(kFiducialName);
        clear->AddFeature(std::move(pad));
        // The fiducial's own copper is added next and has to lie in a dark set behind the clear
        // one, or it would be cleared as well.
        if (copper->LastSet()->Color() == QelClearColor) copper->AddSetItem(0);
      }
      return true;
    });
    const auto addPad = [&](TQelLayerItem& l, int32_t width, TQelShapeEnum style) {
      tracked(l, [&] {
        auto pad = std::make_unique<TQelFePadItem>(p, purposeShape(l, width, style, purpose));
        pad->SetName(kFiducialName);
        return l.AddFeature(std::move(pad)) >= 0;
      });
    };
    addPad(*copper, cu, cuStyle);
    // Paste gets the copper's size and shape, the mask its own. Either layer may be absent, and is
    // then passed over without a message.
    if (Symbols.FidPaste)
      if (TQelLayerItem* paste = boardLayer(bot ? 1031 : 775)) addPad(*paste, cu, cuStyle);
    if (TQelLayerItem* mask = boardLayer(bot ? 1024 : 768)) addPad(*mask, sm, smStyle);
    if (TQelLayerItem* comps = boardLayer(bot ? 4241 : 4240)) {
      // Designators are gathered from all sets of this component layer to find the lowest free
      // number: with FID1 and FID3 taken the new one is FID2.
      QSet<QString> used;
      for (qsizetype s = 0; s < comps->SetCount(); ++s)
        for (qsizetype i = 0; i < comps->FSets.GetItem(s)->FeatureCount(); ++i)
          if (auto* c = dynamic_cast<TQelFeComponent*>(comps->FSets.GetItem(s)->Features().GetItem(i)))
            used.insert(c->Des());
      int n = 1;
      while (used.contains(QStringLiteral("FID%1").arg(n))) ++n;
      auto comp = std::make_unique<TQelFeComponent>(p);
      comp->SetDes(QStringLiteral("FID%1").arg(n));
      comp->SetName(kFiducialName);
      comp->SetMnt(QStringLiteral("Fiducial"));
      // The lambda gives comp away, which works because tracked() calls it exactly once.
      tracked(*comps, [&] { return comps->AddFeature(std::move(comp)) >= 0; });
    }
    placed = true;
  }
  return placed;
}

// --- side and layer choice -------------------------------------------------------------------

void TMainGraphic::rbLayerClick(bool top) {
  // "Top" and "Legend top" show the same side, as do "Bottom" and "Legend bot".
  Symbols.SideBot = !top;
  // The choice is stored before any question, so it also stands when the question is cancelled.
  Symbols.Layer = top ? slbLegendTop : slbLegendBot;
  const auto showTop = [&] { if (OnShowTopLayer) OnShowTopLayer(this); };
  const auto showBot = [&] { if (OnShowBotLayer) OnShowBotLayer(this); };
  // A side already marked for a new legend needs no second question, though the board may not have
  // that layer yet.
  if (top ? FMarkTopCreated : FMarkBotCreated) {
    top ? showTop() : showBot();
    return;
  }
  if (boardLayer(top ? 769 : 1025)) {
    Symbols.SideBot ? showBot() : showTop();
    return;
  }
  const QString clicked = top ? QStringLiteral("top") : QStringLiteral("bottom");
  const QString other = top ? QStringLiteral("bottom") : QStringLiteral("top");
  const QString p1 = QStringLiteral("You have not linked a"),
                p2 = QStringLiteral(" layer. Ideally, the mark should be placed on the "),
                p3 = QStringLiteral(" layer, but a "),
                p4 = QStringLiteral(" layer may be created, if necessary.\r\nOn which side do you wish to place the mark?");
  // The order of the buttons is the order of the results below, counted from mrFirstCommand. The
  // two mask buttons are left out in gmPlaceBV, so their results can't come back there.
  QStringList buttons{QStringLiteral("Legend top layer\r\nView top side and place the mark there"),
                      QStringLiteral("Legend bottom layer\r\nView bottom side and place the mark there")};
  QString question;
  if (FGraphicMode == gmPlaceBV) {
    question = p1 + QStringLiteral(" legend ") + clicked + p2 + QStringLiteral("legend ") + other + p3 +
               clicked + p4;
  } else {
    question = p1 + QStringLiteral("ny legend") + p2 + QStringLiteral("solder mask") + p3 +
               QStringLiteral("legend") + p4;
    buttons << QStringLiteral("Solder mask top layer\r\nView top side and place the mark there")
            << QStringLiteral("Solder mask bottom layer\r\nView bottom side and place the mark there");
  }
  switch (ShowMsg(question, MsgKind::Confirm, buttons, true)) {
    // Side and layer are set again because the answer may name the other side than the one
    // clicked.
    case mrFirstCommand:
      Symbols.SideBot = false;
      Symbols.Layer = slbLegendTop;
      showTop();
      break;
    case mrFirstCommand + 1:
      Symbols.SideBot = true;
      Symbols.Layer = slbLegendBot;
      showBot();
      break;
    case mrFirstCommand + 2: rbSMtopClick(); break;
    case mrFirstCommand + 3: rbSMBotClick(); break;
    default: break;  // cancelled: the click stays as it was
  }
}

void TMainGraphic::rbSMtopClick() {
  // Both values are set before the event, so a handler that reads Symbols sees the new choice.
  Symbols.Layer = slbMaskTop;
  Symbols.SideBot = false;
  if (OnShowTopLayer) OnShowTopLayer(this);
}

void TMainGraphic::rbSMBotClick() {
  Symbols.Layer = slbMaskBot;
  Symbols.SideBot = true;
  if (OnShowBotLayer) OnShowBotLayer(this);
}
