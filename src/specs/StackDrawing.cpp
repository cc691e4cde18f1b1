/*
 * Paints a build as stacked bars and collects the figures and notes that go with the picture. Draw
 * first measures all texts to fix the columns, then walks the items from top to bottom, painting
 * each bar, its text and its holes before moving down, and composes the summary last. Scale and
 * the hole data must be set before the walk, because drawHoles relies on both. The plating flag is
 * raised during the walk and then used by the hole drawing and the summary.
 */
#include "specs/StackDrawing.h"

#include "geometry/QelLayers.h"
#include "platform/NumberFormat.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// kClBtnFace stands for the surface behind the picture and is replaced by the caller's background;
// other values are split with red in the lowest byte.
QColor screenColor(uint32_t c, const QColor& background) {
  if (c == kClBtnFace) return background;
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// These styles get a slot one text line high whatever their thickness, since to scale they would
// be too thin for their label.
bool isSkin(TCBDLayerStyle s) {
  return s == clsStiffener || s == clsAdhesive || s == clsSolderMask || s == clsCoverLay;
}

}  // namespace

// A thickness of 1600 gives 6, so the whole build would take about 266 pixels before the limits on
// single items apply. Zero and negative values match no range and end at 9.
int32_t StackDrawing::VerticalScale(int32_t t) {
  if (t >= 1 && t <= 649) return 2;
  if (t >= 650 && t <= 1349) return 4;
  if (t >= 1350 && t <= 2149) return 6;
  if (t >= 2150 && t <= 2950) return 8;
  return 9;
}

QString StackDrawing::WarningText() {
  return u"Note: This build does not appear to be a standard foil-clad stackup, and may result in "
         u"increased costs.\r\nA foil-clad stackup alternates between prepreg and core dielectric "
         u"layers, with prepreg outermost."_s;
}

// The build is held by reference and must outlive this object; the drill text is copied.
StackDrawing::StackDrawing(const TCompactBuild& build, const QString& drills)
    : fBuild(build), fDrills(drills) {}

void StackDrawing::Draw(QPainter& p, int32_t width, const QColor& background) {
  // Pen changes made here and in drawHoles must not reach the caller's painter, so each way out of
  // Draw needs the matching restore.
  p.save();
  p.fillRect(QRect(0, 0, width, p.device() ? p.device()->height() : 10000), background);
  // The same object can draw repeatedly, so lists and flags filled by appending or raising start
  // afresh.
  Summary.clear();
  Warning = false;
  Slots.clear();
  CopperTexts.clear();
  fPlated = false;
  const TCompactBuild& b = fBuild;
  const int32_t n = b.ItemCount();
  if (b.fThk <= 0) {
    p.restore();
    return;
  }
  Scale = VerticalScale(b.fThk);
  fHoles.emplace(fDrills, b.fLay);
  const QFontMetrics fm(p.font());
  const int32_t lineH = fm.height();
  const bool thermal = b.HasThermalCarrier();

  // Texts first: the columns are as wide as their widest text.
  std::vector<TCBDLayer> items;
  items.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) items.push_back(b.GetItem(i));
  // With at most two copper layers and no thermal carrier, the remark about free thickness is cut
  // from the item texts before they are measured, so it takes up no column width.
  const bool dropFree = b.fLay <= 2 && !thermal;
  QStringList itemTexts;
  int32_t cuW = 0;
  int32_t textW = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TCBDLayer& it = items[size_t(i)];
    QString cu;
    QString text;
    if (it.fStyle == clsConductor) {
      // Measured with the star even where none will be drawn, so the column is wide enough for a
      // conductor next to plating.
      cu = IntToStr(it.fThick) + u"µm*"_s;
      if (it.fFlex) cu = u"FLEX "_s + cu;
      if (it.fImped) cu = u"** "_s + cu;
      cuW = std::max<int32_t>(cuW, fm.horizontalAdvance(cu));
    } else if (it.fStyle != clsPlating) {
      text = it.ItemText();
      if (dropFree) {
        static const QString kFree = u" (free thickness)"_s;
        for (qsizetype at; (at = text.indexOf(kFree, 0, Qt::CaseInsensitive)) >= 0;) text.remove(at, kFree.size());
      }
      text = text.trimmed();
      textW = std::max<int32_t>(textW, fm.horizontalAdvance(text));
    }
    // Conductors and platings add an empty text, which keeps this list in step with the item
    // index.
    itemTexts << text;
  }

  // Unless all copper layers are flexible, the bars grow by 40 pixels and another 40 are reserved
  // for the texts, because flexible items reach 30 pixels further right and push their text along.
  const int32_t f = b.fLay > 0 && b.fFlexLay < b.fLay ? 40 : 0;
  // With f 0, cuW 60 and textW 150 this is 430. On a canvas of 800 the copper column starts at
  // 185, the bars span 255 to 455, and the texts run from 465 to 615. A narrow canvas cuts w down,
  // and the texts wrap.
  const int32_t w = std::min(2 * f + 220 + cuW + textW, width - 20);
  const int32_t cuLeft = std::max((width - w) / 2, 10);
  const int32_t cuRight = cuLeft + cuW;
  BarLeft = cuRight + 10;
  const int32_t barRight = BarLeft + 200 + f;
  const int32_t textLeft = barRight + 10;
  const int32_t textRight = cuLeft + w;

  // In a free build the dielectrics share the scaled total: 1600 µm on four layers at scale 6
  // gives 266 / 3 = 88 pixels each. A thermal carrier counts as one more share. Otherwise a
  // nominal 500 µm is used.
  const int32_t freeH = b.fFree ? b.fThk / Scale / (std::max(b.fLay - 1, 1) + (thermal ? 1 : 0)) : 500 / Scale;
  const int32_t strip = 25 / Scale;
  const bool someFlex = b.fLay > 0 && b.fFlexLay < b.fLay;

  int32_t y = 10;
  for (int32_t i = 0; i < n; ++i) {
    const TCBDLayer& it = items[size_t(i)];
    const bool first = i == 0;
    const bool last = i == n - 1;
    int32_t h = it.GetThickness() / Scale;
    if (it.fStyle == clsPlating)
      h = strip;
    else if (isSkin(it.fStyle))
      h = lineH;
    else if (it.GetThickness() < 0) {
      if (it.fStyle == clsConductor)
        h = lineH;
      else if (it.fStyle == clsThermal)
        h = (freeH - 2 * lineH) * (b.fLay > 0 ? 2 : 1);
      else if (it.IsDielectric() && !thermal)
        h = freeH;
      else
        h = 2 * lineH;
    }
    // Keeps thin items visible and thick ones compact: 35 µm at scale 6 rises from 5 to 10 pixels,
    // 1500 µm drops from 250 to 150. It also catches a negative height from the thermal formula,
    // so bar heights are not strictly to scale.
    h = std::clamp(h, 10, 150);
    bool textAtTop = false;
    bool textAtBottom = false;
    // An inner cover layer gets a slot that may be lower than its text. Below copper the text is
    // aligned to the bottom and spills upwards, where conductors and platings leave the right
    // column empty; otherwise it spills downwards.
    if (it.fStyle == clsCoverLay && !first && !last) {
      h = std::max(strip, 10);
      const TCBDLayer& above = items[size_t(i - 1)];
      (above.IsCopper() ? textAtBottom : textAtTop) = true;
    }
    const int32_t shift = it.fFlex && someFlex ? 30 : 0;
    // A rectangle built from two points includes both corners, hence the -1 in each direction.
    const QRect slot(QPoint(BarLeft, y), QPoint(barRight + shift - 1, y + h - 1));
    Slots.push_back(slot);

    // The bar.
    const QColor colour = screenColor(it.GetColor(), background);
    // The slot is a full text line high, but only a thin strip is painted, on the edge that
    // touches the build: the bottom for the first item, the top otherwise.
    if (it.fStyle == clsSolderMask || (it.fStyle == clsCoverLay && (first || last))) {
      const int32_t sh = std::max(strip, 1);
      p.fillRect(first ? QRect(slot.left(), slot.bottom() - sh + 1, slot.width(), sh)
                       : QRect(slot.left(), slot.top(), slot.width(), sh),
                 colour);
    } else {
      p.fillRect(slot, colour);
    }

    // Copper text or item text.
    QString cuText;
    // Set anew for each item, because drawHoles leaves its own pen colour behind after drawing a
    // V.
    p.setPen(Qt::black);
    if (it.fStyle == clsConductor) {
      if (it.fThick < 0)
        cuText = u"undef"_s;
      else if (it.fThick == 0)
        cuText = u"Omit Cu"_s;
      else {
        cuText = IntToStr(it.fThick) + u"µm"_s;
        const bool nextToPlating = (i > 0 && items[size_t(i - 1)].fStyle == clsPlating) ||
                                   (i + 1 < n && items[size_t(i + 1)].fStyle == clsPlating);
        if (nextToPlating) cuText += u'*';
        if (it.fFlex) cuText = u"FLEX "_s + cuText;
        if (it.fImped) cuText = u"** "_s + cuText;
      }
      p.drawText(QRect(cuLeft, y, cuRight - cuLeft, h), Qt::AlignRight | Qt::AlignVCenter, cuText);
    } else if (it.fStyle == clsPlating) {
      // Raised when the walk reaches the first plating, so holes get copper walls from this item
      // downwards and not in the items above it.
      fPlated = true;
    } else {
      const QString& text = itemTexts[i];
      const int32_t tw = std::max(textRight - textLeft - shift, 20);
      const QRect need = fm.boundingRect(QRect(0, 0, tw, 10000), Qt::TextWordWrap, text);
      int32_t ty = y + (h - need.height()) / 2;  // overflows the slot evenly
      if (textAtTop) ty = y;
      if (textAtBottom) ty = y + h - need.height();
      p.drawText(QRect(textLeft + shift, ty, tw, need.height()), Qt::AlignLeft | Qt::TextWordWrap, text);
    }
    CopperTexts << cuText;
    drawHoles(p, i, slot);
    y += h;
  }
  Bottom = y;

  // The summary.
  const bool noLayers = b.fLay == 0;
  QString kind;
  // Two fixed copper layers, or none, without a carrier are described by their dielectric; a free
  // build has only a nominal value; a fixed four-layer build gets "Total" and the remark on outer
  // copper.
  if (!thermal && (noLayers || (b.fLay <= 2 && !b.fFree)))
    kind = u"Dielectric"_s;
  else if (b.fFree)
    kind = u"Nominal"_s;
  else
    kind = u"Total"_s;
  QString line = kind + u" thickness: "_s + FormatFloat(u"0.0##"_s, b.fThk / 1000.0) + u" mm ±"_s + b.fTol;
  if (kind == u"Total") line += u" (excluding outer copper)"_s;
  Summary << line << u"Material: "_s + b.fDefMatlRec.DisplayName();
  if (fPlated)
    Summary << u"* Cu thickness excluding hole plating (outer layer ca. "_s + IntToStr(b.fCuO) + u"µm with plating)"_s
            << u"Cu plating in accordance with IPC-601x Hole Cu plating tables"_s;
  if (b.HasImpedance()) Summary << u"** NOTE: This thickness is impedance critical"_s;
  if (!b.fFree && b.fLay > 2)
    Summary << u"Note: Finished prepreg thickness may be less than specified (depending on inner layer"_s
            << u"copper coverage), leading to a corresponding reduction of finished total thickness"_s;
  Warning = !b.IsPrepregCoreAlternating();
  p.restore();
}

void StackDrawing::drawHoles(QPainter& p, int32_t i, const QRect& slot) {
  const TQelDwgHoles& holes = *fHoles;
  const int32_t n = fBuild.ItemCount();
  const TCBDLayer it = fBuild.GetItem(i);
  const bool first = i == 0;
  const bool last = i == n - 1;
  // Wall thickness in pixels: 4 up to scale 6, 3 at scale 8 and 2 at scale 9. The pen width pw is
  // rounded down to an even number, so 3 becomes 2.
  const int32_t l = std::min(25 / Scale, 4);
  const int32_t pw = 2 * (l / 2);
  const auto style = [&](int32_t k) { return fBuild.GetItem(k).fStyle; };

  const auto through = [&](int32_t x0, int32_t x1) {
    const bool maskOnly = it.fStyle == clsSolderMask ||
                          (it.fStyle == clsCoverLay && (first || last || !fPlated));
    if (maskOnly) {
      const int32_t sy = first ? slot.bottom() - l + 1 : slot.top();
      p.fillRect(QRect(x0, sy, x1 - x0, std::max(l, 1)), kHole);
      return;
    }
    // Painted before walls and hole, which then cover its middle. With l 4, a hole 12 pixels wide
    // gets a clearance of 44.
    if (it.fStyle == clsThermal && fBuild.HasInnerCarrier())
      p.fillRect(QRect(x0 - 4 * l, slot.top(), x1 - x0 + 8 * l, slot.height()), kClearance);
    // The dielectric lying directly on a carrier at the bottom shows the hole without copper
    // walls.
    const bool aboveBottomCarrier = it.IsDielectric() && i + 2 == n && style(n - 1) == clsThermal;
    if (fPlated && !aboveBottomCarrier && l > 0) {
      p.fillRect(QRect(x0 - l, slot.top(), l, slot.height()), kPlating);
      p.fillRect(QRect(x1, slot.top(), l, slot.height()), kPlating);
    }
    p.fillRect(QRect(x0, slot.top(), x1 - x0, slot.height()), kHole);
  };
  // The tip lies at tipY and the arms open away from dir: 1 draws a V pointing down with its arms
  // above the tip, -1 the mirror image. A column 8 pixels wide gives arms 4 high.
  const auto vee = [&](int32_t x0, int32_t x1, int32_t tipY, int32_t dir) {
    const int32_t half = (x1 - x0) / 2;
    p.setPen(QPen(kPlating, std::max(pw, 1)));
    p.drawPolyline(QPolygon({QPoint(x0, tipY - dir * half), QPoint(x0 + half, tipY), QPoint(x1, tipY - dir * half)}));
  };

  if (holes.fThru) through(BarLeft + 28, BarLeft + 40);
  for (int32_t c = 1; c <= 5; ++c) {
    // Five columns 8 pixels wide at a pitch of 29: the first covers 62 to 70 from BarLeft, the
    // last 178 to 186, so all fit into the narrowest bar of 200 and clear the through hole at 28
    // to 40.
    const int32_t x0 = BarLeft + 29 * c + 33;
    const int32_t x1 = BarLeft + 29 * c + 41;
    switch (holes.LayerStatus(c, it.fLayerNo, fBuild.fLay)) {
      case dhsNone: break;
      case dhsEnd:
        // A span ending on bare copper shows a V whose tip touches the top of that copper. With
        // plating directly below, the hole passes through the conductor instead; a dielectric gets
        // nothing.
        if (it.fStyle == clsConductor && !(i + 1 < n && style(i + 1) == clsPlating))
          vee(x0, x1, slot.top(), 1);
        else if (!it.IsDielectric())
          through(x0, x1);
        break;
      case dhsEndFromBot:
        // Mirrors the end from above: the hole only nicks the lower edge of the copper and the V
        // points up. The test on first also keeps style from being asked for index -1.
        if (it.fStyle == clsConductor && !first && style(i - 1) != clsPlating) {
          p.fillRect(QRect(x0, slot.bottom() - l + 1, x1 - x0, std::max(l, 1)), kHole);
          vee(x0, x1, slot.bottom(), -1);
        } else {
          through(x0, x1);
        }
        break;
      case dhsHole:
      case dhsStart:
      case dhsStartFromBot: through(x0, x1); break;
    }
  }
}
