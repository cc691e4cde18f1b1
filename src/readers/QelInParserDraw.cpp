// The drawing operations of the main reader: strokes, arcs, flashes and contours (regions and
// rout paths).

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "readers/QelInParser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2;

// Within Margin in X and in Y.
bool near(TQelPoint a, TQelPoint b, int32_t margin) {
  return a.Colocated(b, margin, margin);
}

// The rounded mean of two coordinates, each taken in single precision like the plotter did.
int32_t singleMean(int32_t a, int32_t b) {
  return roundToNm((double(float(a)) + double(float(b))) / 2);
}

bool isRoundPrimitive(const TQelShape* shape) {
  const auto* basic = dynamic_cast<const TQelShBasic*>(shape);
  return basic && basic->Style() == ShRound;
}

bool isStrokePrimitive(const TQelShape* shape) {
  if (const auto* basic = dynamic_cast<const TQelShBasic*>(shape))
    return basic->Style() == ShRound || basic->Style() == ShSquare;
  if (const auto* rect = dynamic_cast<const TQelShRect*>(shape))
    return !dynamic_cast<const TQelShRounded*>(shape) && rect->Style() == ShRect;
  return false;
}

bool isPlated(const TQelShape* tool) {
  return !tool || tool->Name().compare(QLatin1String("NP"), Qt::CaseInsensitive) != 0;
}

}  // namespace

TQelPolyStepType TQelInParser::arcStepKind() const {
  return fInterp == ipiCCW ? psCCWArc : psCWArc;
}

// A block's scratch layer has no layer ID of its own; what it draws ends up in the output layer,
// so that layer's kind decides.
bool TQelInParser::mechanicalSlotCase(const TQelShape* aperture) const {
  return fIsMech && dynamic_cast<const TQelShDrillTool*>(aperture) &&
         TQelLayerID(fLayOut->LayerID()).IsDrill();
}

void TQelInParser::addPad(TQelPoint location, TQelShape* aperture) {
  fModel.Count(1);
  auto pad = std::make_unique<TQelFePadItem>(location, aperture);
  ApplyAttributes(*pad);
  fLayCurr->AddFeature(std::move(pad));
}

void TQelInParser::addLine(TQelPoint start, TQelPoint end, TQelShape* aperture) {
  fModel.Count(1);
  auto line = std::make_unique<TQelFeLine>(start, end, aperture);
  ApplyAttributes(*line);
  fLayCurr->AddFeature(std::move(line));
}

void TQelInParser::addArc(TQelPoint start, TQelPoint end, TQelPoint centre, TQelShape* aperture) {
  fModel.Count(1);
  auto arc = std::make_unique<TQelFeArc>(start, end, centre, fInterp == ipiCW, aperture);
  ApplyAttributes(*arc);
  fLayCurr->AddFeature(std::move(arc));
}

void TQelInParser::addSlot(TQelPoint start,
                           TQelShape* tool,
                           bool plated,
                           TQelPoint end,
                           TQelPoint centre,
                           TQelPolyStepType kind) {
  fModel.Count(2);  // the slot and its step
  auto slot = std::make_unique<TQelFeSlotItem>(start, tool, plated);
  slot->SetName(QStringLiteral("HIGHLIGHT"));
  slot->AddSegment(std::make_unique<TQelPolyStepItem>(end, centre, kind));
  slot->CalculateBoundingBox();
  ApplyAttributes(*slot);
  fLayCurr->AddFeature(std::move(slot));
}

// ---------------------------------------------------------------------------------------------

void TQelInParser::Interpolate() {
  if (!fRegion && !fShape) {
    fInvalidApt.add(QString::number(fDCode));
    fLocIJ = {0, 0};
    return;
  }
  if (fInterp == ipiUndef) {
    fReport.add(QStringLiteral(
        "Movement (interpolation) mode not defined. Assuming linear movement mode."));
    fInterp = ipiLin;
  }
  const bool straight =
      fInterp == ipiLin || (std::abs(int64_t(fLocIJ.X)) <= 9 && std::abs(int64_t(fLocIJ.Y)) <= 9);
  if (componentOutline(straight)) return;
  if (straight) {
    LinearStroke();
  } else if (fQuadrant == ipqMulti) {
    MultiQuadrantArc();
  } else {
    if (fQuadrant == ipqUndef) {
      fReport.add(QStringLiteral("Arc quadrant mode not defined. Assuming single quadrant mode."));
      fQuadrant = ipqSingle;
    }
    SingleQuadrantArc();
  }
  fLocIJ = {0, 0};
}

void TQelInParser::LinearStroke() {
  TQelShape* aperture = fRegion ? nullptr : fShape;
  if (!fIsMech && !fRegion) {
    // Strokes come in runs of one or two apertures: the kinds of the last two are kept (the
    // object ID guards against a new shape at a freed one's address).
    const auto known = [&](const StrokeKind& k) {
      return aperture && k.shape == aperture && k.id == aperture->ID();
    };
    if (!known(fStrokeKinds[0])) {
      std::swap(fStrokeKinds[0], fStrokeKinds[1]);
      if (!known(fStrokeKinds[0]))
        fStrokeKinds[0] = {aperture, aperture ? aperture->ID() : 0, isStrokePrimitive(aperture),
                           isRoundPrimitive(aperture)};
    }
    const StrokeKind& kind = fStrokeKinds[0];
    if (!kind.stroke) {
      const QString head = QStringLiteral("Invalid aperture (D") + QString::number(fDCode) +
                           QStringLiteral(") for linear stroke. ");
      const auto* primitive = dynamic_cast<const TQelShPrimitive*>(aperture);
      if (!primitive) {
        fWarning.add(head + QStringLiteral("No line created."));
        return;
      }
      fWarning.add(head + QStringLiteral("A round aperture has been used."));
      aperture = roundSubstitute(primitive->Width());
      if (!isRoundPrimitive(aperture)) aperture = TransformShape(aperture);
    } else if (!kind.round) {
      aperture = TransformShape(aperture);
    }
  }
  if (near(fLocPrev, fLocCurr, 1000)) {
    if (fRegion) {
      fIgnored = true;
    } else {
      addPad(fLocCurr, aperture);  // a stroke of no length is a flash
      fIgnored = false;
    }
    return;
  }
  if (fRegion)
    AddContourStep(fLocCurr, {0, 0}, psLine);
  else if (mechanicalSlotCase(aperture))
    addSlot(fLocPrev, aperture, isPlated(aperture), fLocCurr, {0, 0}, psLine);
  else
    addLine(fLocPrev, fLocCurr, aperture);
}

void TQelInParser::reportSignedCenter() {
  if (fLocIJ.X >= 0 && fLocIJ.Y >= 0) return;
  fReport.add(QStringLiteral("Signed center point ") + fLocIJ.AsText() +
              QStringLiteral(" found in single quadrant arc at ") + fLocCurr.AsText() +
              QStringLiteral(". Sign ignored."));
  fLocIJ = {checkedNarrow<int32_t>(std::abs(int64_t(fLocIJ.X))),
            checkedNarrow<int32_t>(std::abs(int64_t(fLocIJ.Y)))};
}

TQelPoint TQelInParser::GetArcCenter() {
  if (fQuadrant == ipqUndef) {
    fReport.add(QStringLiteral("Arc quadrant mode not defined. Assuming single quadrant mode."));
    fQuadrant = ipqSingle;
  }
  const TQelPoint p = fLocPrev;
  const TQelPoint c = fLocCurr;
  if (fQuadrant == ipqSingle) {
    reportSignedCenter();
    const int32_t i = fLocIJ.X;
    const int32_t j = fLocIJ.Y;
    if (fInterp == ipiCCW)
      return {p.Y < c.Y ? checkedSub(p.X, i) : checkedAdd(p.X, i),
              c.X < p.X ? checkedSub(p.Y, j) : checkedAdd(p.Y, j)};
    return {c.Y < p.Y ? checkedSub(p.X, i) : checkedAdd(p.X, i),
            p.X < c.X ? checkedSub(p.Y, j) : checkedAdd(p.Y, j)};
  }
  TQelPoint centre{checkedAdd(p.X, fLocIJ.X), checkedAdd(p.Y, fLocIJ.Y)};
  // A half circle keeps its centre on the chord.
  if (p.Y == c.Y && c.Y == centre.Y && p.X != c.X)
    centre.X = singleMean(p.X, c.X);
  else if (p.X == c.X && c.X == centre.X && p.Y != c.Y)
    centre.Y = singleMean(p.Y, c.Y);
  return centre;
}

// The aperture of an arc outside regions: a round primitive, or one made from another
// primitive's width. Null when nothing may be drawn.
TQelShape* TQelInParser::arcAperture(bool acceptDrillTool) {
  if (fRegion) return nullptr;
  TQelShape* aperture = fShape;
  if (isRoundPrimitive(aperture)) return aperture;
  if (acceptDrillTool && fIsMech && dynamic_cast<TQelShDrillTool*>(aperture)) return aperture;
  const QString head = QStringLiteral("Invalid aperture (D") + QString::number(fDCode) +
                       QStringLiteral(") for arc stroke. ");
  const auto* primitive = dynamic_cast<const TQelShPrimitive*>(aperture);
  if (!primitive) {
    fWarning.add(head + QStringLiteral("No arc created."));
    return nullptr;
  }
  fWarning.add(head + QStringLiteral("A round aperture has been used."));
  return roundSubstitute(primitive->Width());
}

void TQelInParser::SingleQuadrantArc() {
  TQelShape* aperture = arcAperture(false);
  if (!fRegion && !aperture) return;
  reportSignedCenter();
  if (near(fLocPrev, fLocCurr, fRegion ? 1000 : 19998)) {
    if (fRegion) {
      fIgnored = true;
    } else {
      addPad(fLocCurr, aperture);
      fIgnored = false;
    }
    return;
  }
  const TQelPoint centre = GetArcCenter();
  if (fRegion)
    AddContourStep(fLocCurr, centre, arcStepKind());
  else if (mechanicalSlotCase(aperture))
    addSlot(fLocPrev, aperture, isPlated(aperture), fLocCurr, centre, arcStepKind());
  else
    addArc(fLocPrev, fLocCurr, centre, aperture);
}

TQelPoint TQelInParser::QuadrantPoint(TQelPoint centre, double angle, double radius) {
  const int64_t k = Round(angle / kHalfPi) % 4;
  if (k == 0) return {roundToNm(centre.X + radius), centre.Y};
  if (k == 1 || k == -3) return {centre.X, roundToNm(centre.Y + radius)};
  if (k == 2 || k == -2) return {roundToNm(centre.X - radius), centre.Y};
  return {centre.X, roundToNm(centre.Y - radius)};
}

TQelPoint TQelInParser::CenterFromRadius(TQelPoint start, TQelPoint end, double radius) {
  if (near(start, end, 19998)) return start;
  const double dx = double(end.X) - start.X;
  const double dy = double(end.Y) - start.Y;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double h = std::sqrt(std::fabs(radius * radius - (d / 2) * (d / 2)));
  const double sigma = radius < 0 ? -1 : 1;
  const double x = start.X + dx / 2 + sigma * h * dy / d;
  const double y = start.Y + dy / 2 - sigma * h * dx / d;
  if (!std::isfinite(x) || !std::isfinite(y)) throw EInvalidOp();
  return {roundToNm(x), roundToNm(y)};
}

void TQelInParser::MultiQuadrantArc() {
  TQelShape* aperture = arcAperture(true);
  if (!fRegion && !aperture) return;
  const TQelPoint c = GetArcCenter();
  const bool cw = fInterp == ipiCW;
  double a1 = c.AngleTo(fLocPrev) * kPi / 180;
  double a2 = c.AngleTo(fLocCurr) * kPi / 180;
  const double r = c.DistanceBetween(fLocPrev);

  if (a1 == a2) {
    if (!near(fLocPrev, fLocCurr, 19998) || (fRegion && r <= 40000)) {
      if (near(fLocPrev, fLocCurr, fRegion ? 1000 : 19998)) {
        fIgnored = true;
      } else {
        if (fRegion)
          AddContourStep(fLocCurr, {0, 0}, psLine);
        else if (mechanicalSlotCase(aperture))
          addSlot(fLocPrev, aperture, isPlated(aperture), fLocCurr, {0, 0}, psLine);
        else
          addLine(fLocPrev, fLocCurr, aperture);
        fIgnored = false;
      }
      return;
    }
    a2 = cw ? a2 - 2 * kPi : a2 + 2 * kPi;  // a full circle
  }

  TQelPoint p = fLocPrev;
  bool allDropped = true;
  auto piece = [&](bool last, double boundary) {
    TQelPoint end;
    TQelPoint centre = c;
    bool degenerate = false;
    if (last) {
      end = fLocCurr;
      try {
        centre = CenterFromRadius(p, end, cw ? r : -r);
      } catch (const EInvalidOp&) {
        degenerate = true;
      } catch (const ERangeError&) {
        degenerate = true;
      }
    } else {
      end = QuadrantPoint(c, boundary, r);
    }
    bool dropped = false;
    ArcPiece(p, end, degenerate, aperture, centre, dropped);
    if (!dropped) allDropped = false;
    p = end;
  };
  if (cw) {
    if (a2 >= a1) a1 += 2 * kPi;
    double b = 5 * kPi;
    while (b >= a1 + kHalfPi) b -= kHalfPi;
    do {
      b -= kHalfPi;
      piece(a2 >= b, b);
    } while (!(a2 >= b));
  } else {
    if (a2 <= a1) a2 += 2 * kPi;
    double b = -2 * kPi;
    while (b <= a1 - kHalfPi) b += kHalfPi;
    do {
      b += kHalfPi;
      piece(b >= a2, b);
    } while (!(b >= a2));
  }
  fIgnored = allDropped;
}

void TQelInParser::ArcPiece(TQelPoint from,
                            TQelPoint to,
                            bool degenerate,
                            TQelShape* aperture,
                            TQelPoint centre,
                            bool& dropped) {
  dropped = false;
  if (!degenerate && !near(from, to, 19998)) {
    if (fRegion)
      AddContourStep(to, centre, arcStepKind());
    else if (mechanicalSlotCase(aperture))
      // An arc takes its tool's plating like a stroke: always plated, the curved pieces of an
      // unplated rout would be plated between its unplated straight ones.
      addSlot(from, aperture, isPlated(aperture), to, centre, arcStepKind());
    else
      addArc(from, to, centre, aperture);
    return;
  }
  if (fRegion) {
    if (near(from, to, 1000)) {
      dropped = true;
    } else {
      AddContourStep(to, {0, 0}, psLine);
    }
    return;
  }
  if (from == to) return;
  if (near(from, to, 6666))
    addPad({singleMean(from.X, to.X), singleMean(from.Y, to.Y)}, aperture);
  else if (mechanicalSlotCase(aperture))
    addSlot(from, aperture, isPlated(aperture), to, {0, 0}, psLine);
  else
    addLine(from, to, aperture);
}

// ---------------------------------------------------------------------------------------------

void TQelInParser::Flash() {
  if (fRegion) {
    fWarning.add(fIsMech ? QStringLiteral("Drill hit at ") + fLocCurr.AsText() +
                               QStringLiteral(" within routing sequence ignored")
                         : QStringLiteral("D03 flash at ") + fLocCurr.AsText() +
                               QStringLiteral(" within region ignored"));
    return;
  }
  if (fShape) {
    if (componentFlash()) return;
    if (!fIsMech)
      addPad(fLocCurr, TransformShape(fShape));
    else
      flashMechanical(fShape);
    return;
  }
  // No tool is current: a hit before any tool is drilled with tool 1.
  if (IsDrill()) {
    fShape = shapeByTag(1);
    if (!fShape) DefineTool(QStringLiteral("T01C0"));
    fShape = shapeByTag(1);
    fDCode = 1;
    if (dynamic_cast<TQelShDrillTool*>(fShape)) flashMechanical(fShape);
    return;
  }
  if (fDCode > 0 && flashBlock()) return;
  fInvalidApt.add(QString::number(fDCode));
}

void TQelInParser::flashMechanical(TQelShape* aperture) {
  if (dynamic_cast<TQelShDrillTool*>(aperture)) {
    fModel.Count(1);
    auto hole = std::make_unique<TQelFeHoleItem>(fLocCurr, aperture, isPlated(aperture));
    ApplyAttributes(*hole);
    fLayCurr->AddFeature(std::move(hole));
    return;
  }
  const auto* rect = dynamic_cast<const TQelShRect*>(aperture);
  if (rect && rect->Style() == ShOval) {
    const int32_t w = std::min(rect->Width(), rect->Height());
    const int32_t l = std::max(rect->Width(), rect->Height());
    const double direction = rect->Rotation() + (rect->Width() == w ? 90.0 : 0.0);
    TQelShape* tool =
        drillTool(fLayOut->FShapes, w, isPlated(aperture));
    const int32_t half = (l - w) / 2;
    TQelPoint start = fLocCurr;
    TQelPoint end = fLocCurr;
    start.Move(-half, direction);
    end.Move(half, direction);
    addSlot(start, tool, isPlated(aperture), end, {0, 0}, psLine);
    return;
  }
  throw EParserException(QStringLiteral("Invalid drill hole aperture encountered: ") +
                         (IsDrill() ? QLatin1Char('T') : QLatin1Char('D')) +
                         QString::number(fDCode).rightJustified(2, QLatin1Char('0')) +
                         QLatin1Char(' ') + aperture->ToString());
}

// ---------------------------------------------------------------------------------------------
// Contours.

void TQelInParser::StartContour() {
  if (fSlot || fPoly) CloseContour();
  fModel.Count(1);
  if (fIsMech) {
    TQelShape* tool =
        dynamic_cast<TQelShDrillTool*>(fShape)
            ? fShape
            : drillTool(fLayCurr->FShapes, 100000, true);
    auto slot = std::make_unique<TQelFeSlotItem>(fLocPrev, tool, isPlated(tool));
    slot->SetName(QStringLiteral("HIGHLIGHT"));
    if (IsGerber()) {
      fWarning.add(QStringLiteral("Polygon starting at ") + fLocPrev.AsText() +
                   QStringLiteral(" in Gerber as Drill file assumed to be inner contour"));
      slot->SetName(QStringLiteral("GbrAsDrlRegion"));
    }
    ApplyAttributes(*slot);
    fSlot = slot.get();
    fLayCurr->AddFeature(std::move(slot));
    return;
  }
  auto poly = std::make_unique<TQelFePolygonItem>(fLocPrev);
  ApplyAttributes(*poly);
  fPoly = poly.get();
  fLayCurr->AddFeature(std::move(poly));
}

void TQelInParser::AddContourStep(TQelPoint end, TQelPoint centre, TQelPolyStepType kind) {
  if (!fSlot && !fPoly) StartContour();
  fModel.Count(1);
  auto step = kind == psLine ? std::make_unique<TQelPolyStepItem>(end)
                             : std::make_unique<TQelPolyStepItem>(end, centre, kind);
  if (fSlot)
    fSlot->AddSegment(std::move(step));
  else
    fPoly->AddSegmentToOuter(std::move(step));
}

void TQelInParser::CloseContour() {
  if (fSlot) {
    TQelFeSlotItem* slot = fSlot;
    fSlot = nullptr;
    if (slot->Segments().Count() > 0) {
      slot->Segments().SplitMultiQuadrantArcs(slot->Location());
      if (slot->Name() == QLatin1String("GbrAsDrlRegion")) {
        slot->SetShape(
            drillTool(fLayCurr->FShapes, 1000000, true));
        slot->Compensate(true);
        slot->SetName(QStringLiteral("HIGHLIGHT"));
      }
      slot->CalculateBoundingBox();
    } else {
      // Normally in the last set; a polarity change since the start may have added another.
      for (qsizetype i = fLayCurr->FSets.Count() - 1; i >= 0; --i) {
        TQelListFeature& list = fLayCurr->FSets.GetItem(i)->FFeatures;
        const qsizetype index = list.IndexOf(slot);
        if (index >= 0) {
          list.Delete(index);
          break;
        }
      }
    }
    return;
  }
  if (!fPoly) return;
  TQelFePolygonItem* poly = fPoly;
  fPoly = nullptr;
  TQelPolygon& outer = poly->Polygon().Outer();
  const TQelPoint start = outer.Start;
  const TQelPoint end = outer.Segments().Count() > 0 ? outer.EndPoint() : start;
  if (end != start) {
    fModel.Count(1);
    poly->AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(start));
    if (!near(end, start, 79992))
      fReport.add(QStringLiteral("Segment added to close region at ") + start.AsText());
  }
  poly->CalculateBoundingBox();
}

// ---------------------------------------------------------------------------------------------
// Shapes the reader makes itself.

TQelShape* TQelInParser::roundSubstitute(int32_t width) {
  return sharedShape(fLayOut->FShapes, QStringLiteral("R") + QString::number(width),
                     [&] { return std::make_unique<TQelShBasic>(width, ShRound, 0); });
}

TQelShape* TQelInParser::drillTool(TQelListShape& shapes, int32_t width, bool plated) {
  return sharedShape(shapes, QStringLiteral("T") + QString::number(width) + (plated ? "P" : "N"),
                     [&] { return std::make_unique<TQelShDrillTool>(width, plated); });
}

// The shape list's get-or-add rule (the last equal shape wins, else the new one is added),
// without comparing against the whole table each time: the table only grows while a file is
// read, so each key looks only at the shapes added since it last looked.
TQelShape* TQelInParser::sharedShape(TQelListShape& shapes,
                                     const QString& key,
                                     const std::function<std::unique_ptr<TQelShape>()>& make) {
  SharedShape& entry =
      fSharedShapes[QString::number(reinterpret_cast<quintptr>(&shapes)) + QLatin1Char(':') + key];
  if (!entry.prototype) entry.prototype = make();
  for (qsizetype i = entry.checked; i < shapes.Count(); ++i)
    if (entry.prototype->SameProperties(*shapes.GetItem(i))) entry.shape = shapes.GetItem(i);
  if (!entry.shape) entry.shape = shapes.Add(make());
  entry.checked = shapes.Count();
  return entry.shape;
}
