// Texts and tests a panel answers beyond the board's: the panel's route-diameter table, the
// step-and-repeat script, the product-number marking test and the boards' coupon tools.

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "platform/NumberFormat.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Writes panel data as text for other programs and answers two questions about the embedded
// boards. The route table merges the panel's own tools with those of its boards, one line per code
// found on the boards. The script works on the placed instances instead: it sorts FInstances,
// which changes the stored order, and then packs neighbours into regular grids. The other queries
// walk FEmbeddeds, so a board counts once however often it is placed.
QString diaText(int32_t nm) {
  // Tools without a usable width are standard cutters.
  return FormatFloat(QStringLiteral("0.0#"), (nm < 250000 ? 2400000 : nm) / 1e6);
}

// Six decimals keep every nanometre; 2400000 becomes 2.4.
QString mmText(int64_t nm) {
  return FormatFloat(QStringLiteral("0.0#####"), static_cast<double>(nm) / 1e6);
}

}  // namespace

QString TQelStepContainer::GetFresedim() const {
  std::vector<std::pair<int32_t, int32_t>> lines;  // code, diameter as written
  const auto rout = [](const TQelStepItem& step) { return step.FLayers.GetFirstItemWithLayerID(256); };
  // The panel's own tools stop at tag 94, because 95 marks its score lines; the boards' tools
  // below may go up to 99.
  if (const TQelLayerItem* own = rout(*this))
    for (qsizetype s = 0; s < own->FShapes.Count(); ++s)
      if (const auto* t = dynamic_cast<const TQelShDrillTool*>(own->FShapes.GetItem(s));
          t && t->Tag() >= 60 && t->Tag() <= 94)
        lines.emplace_back(t->Tag(), t->Width() < 250000 ? 2400000 : t->Width());
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
    const TQelLayerItem* board = rout(*FEmbeddeds.GetItem(e));
    if (!board) continue;
    for (qsizetype s = 0; s < board->FShapes.Count(); ++s) {
      const auto* t = dynamic_cast<const TQelShDrillTool*>(board->FShapes.GetItem(s));
      if (!t || t->Tag() < 60 || t->Tag() > 99) continue;
      const int32_t dia = t->Width() < 250000 ? 2400000 : t->Width();
      // A tool without a usable width can add a new code, at 2.4 mm, but never changes a known
      // one. If the panel has code 60 at 2400000, a board's 2000000 lowers it and another board's
      // 0 then leaves it at 2.0.
      auto it = std::find_if(lines.begin(), lines.end(),
                             [&](const auto& l) { return l.first == t->Tag(); });
      if (it == lines.end())
        lines.emplace_back(t->Tag(), dia);
      else if (t->Width() >= 250000 && dia <= it->second)
        it->second = dia;  // the smallest cutter wins
    }
  }
  QStringList text;
  for (const auto& [code, dia] : lines) text << QString::number(code) + QLatin1Char('=') + diaText(dia);
  return text.join(QStringLiteral("\r\n"));
}

QString TQelStepContainer::GetGenesisScriptInput(const QString& BatchName) {
  if (FInstances.Count() == 0) return QString();  // nothing to step, and no order to change
  FInstances.SortForStepAndRepeat();
  const QString crlf = QStringLiteral("\r\n");
  QString out = QStringLiteral("set panel_name=") + BatchName + crlf;
  out += QStringLiteral("set panel_x=") +
         QString::number(Round((static_cast<double>(FBoundBox.E) - FBoundBox.W) / 1e6)) + crlf;
  out += QStringLiteral("set panel_y=") +
         QString::number(Round((static_cast<double>(FBoundBox.N) - FBoundBox.S) / 1e6)) + crlf;
  QString names, sx, sy, nx, ny, dx, dy, angle;
  qsizetype start = 0;
  const qsizetype count = FInstances.Count();
  while (start < count) {
    // Grows a grid from S and keeps the largest full one. For (0,0), (100,0), (0,80), (100,80) in
    // that order, the second gives 2 x 1, the third makes NY 2 but 4 cells do not match 3 boards,
    // and the fourth completes 2 x 2. Without the fourth, 2 x 1 stays and (0,80) starts the next
    // grid.
    const TQelInstanceItem& S = *FInstances.GetItem(start);
    int64_t X0 = S.FLocation.X, Y0 = S.FLocation.Y, DX = 0, DY = 0;
    int NX = 1, NY = 1;
    int bestX = 1, bestY = 1;
    for (qsizetype i = start + 1; i < count; ++i) {
      const TQelInstanceItem& I = *FInstances.GetItem(i);
      const bool fits = I.FStep == S.FStep && I.FRotation == S.FRotation &&
                        (DX == 0 || (X0 - I.FLocation.X) % DX == 0) &&
                        (DY == 0 || (Y0 - I.FLocation.Y) % DY == 0) &&
                        I.FLocation.X >= S.FLocation.X && I.FLocation.Y >= S.FLocation.Y;
      if (!fits) break;
      if (DX == 0) DX = I.FLocation.X - X0;
      if (DY == 0) DY = I.FLocation.Y - Y0;
      if (I.FLocation.X > X0) ++NX;
      if (I.FLocation.Y > Y0) ++NY;
      X0 = std::max<int64_t>(X0, I.FLocation.X);
      Y0 = std::max<int64_t>(Y0, I.FLocation.Y);
      if (static_cast<int64_t>(NX) * NY == i - start + 1) bestX = NX, bestY = NY;
    }
    // A pitch may come from a board that was scanned but did not end up in the grid, so a single
    // column or row resets it.
    if (bestX == 1) DX = 0;
    if (bestY == 1) DY = 0;
    names += (S.FStep ? S.FStep->Name() : QString()) + QLatin1Char(' ');
    sx += mmText(S.FLocation.X) + QLatin1Char(' ');
    sy += mmText(S.FLocation.Y) + QLatin1Char(' ');
    dx += mmText(DX) + QLatin1Char(' ');
    dy += mmText(DY) + QLatin1Char(' ');
    nx += QString::number(bestX) + QLatin1Char(' ');
    ny += QString::number(bestY) + QLatin1Char(' ');
    // A quarter turn is written in the opposite sense; 0 and 180 are the same either way.
    int64_t a = Round(S.FRotation);
    if (a == 90)
      a = 270;
    else if (a == 270)
      a = 90;
    angle += QString::number(a) + QLatin1Char(' ');
    // At least one board is used up per round, so the loop ends.
    start += static_cast<qsizetype>(bestX) * bestY;
  }
  const auto list = [&](const char* key, QString v) {
    // Each entry was written with a blank after it; the last one goes.
    v.chop(1);
    return QStringLiteral("set ") + QLatin1String(key) + QStringLiteral("=(") + v +
           QLatin1Char(')') + crlf;
  };
  return out + list("pcb_names", names) + list("start_x", sx) + list("start_y", sy) +
         list("num_x", nx) + list("num_y", ny) + list("dist_x", dx) + list("dist_y", dy) +
         list("angle", angle);
}

bool TQelStepContainer::HasBVAndULSet() const {
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
    const TQelStepItem& step = *FEmbeddeds.GetItem(e);
    for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
      const TQelLayerItem& L = *step.FLayers.GetItem(l);
      // Only notation layers count, and the set name must match exactly, including case.
      if (!L.FLayerID.IsNotation()) continue;
      for (qsizetype s = 0; s < L.FSets.Count(); ++s)
        if (L.FSets.GetItem(s)->Name() == QLatin1String("BV/UL")) return true;
    }
  }
  return false;
}

void TQelStepContainer::GetCouponTools(std::vector<TQelShape*>& AShapeList, int32_t ALayerID) const {
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)
    if (const TQelLayerItem* L = FEmbeddeds.GetItem(e)->FLayers.GetFirstItemWithLayerID(ALayerID))
      L->GetCouponTools(AShapeList);
}
