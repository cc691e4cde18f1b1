// The panel report ("PanelReport.txt"): KEY=VALUE lines in millimetres with the invariant number
// format, read back by the panel drawing. Keys keep their stored spelling ("LENGHT").

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "platform/NumberFormat.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

// Builds the whole report as a list of lines and joins them at the end. General panel data comes
// first, then the instances, the tabs, and last the drilled objects and pads found by walking the
// layers. Values are stored in nanometres and written in millimetres with up to five decimals. The
// small helpers turn boxes and shapes into the numbers a line needs, and the instance numbers link
// the tab lines to the instance lines.
QString mmText(int64_t nm) {
  return FormatFloat(QStringLiteral("0.#####"), static_cast<double>(nm) / 1e6);
}

QString yesNo(bool b) {
  return b ? QStringLiteral("YES") : QStringLiteral("NO");
}

// A box of zero extent may have its sides the wrong way round and then counts as 0 instead of a
// negative size. The subtraction is done in 64 bits, as the sides may lie far apart.
int64_t boxWidth(const TQelBox& b) {
  return b.ZeroExtent() && b.W > b.E ? 0 : static_cast<int64_t>(b.E) - b.W;
}
int64_t boxHeight(const TQelBox& b) {
  return b.ZeroExtent() && b.S > b.N ? 0 : static_cast<int64_t>(b.N) - b.S;
}

QString cornerStyleName(TQelPanelCornerStyle style) {
  switch (style) {
    case PCSNormal:
      return QStringLiteral("NORMAL");
    case PCSRounded:
      return QStringLiteral("ROUNDED");
    case PCSChamferedTop:
      return QStringLiteral("CHAMFEREDTOP");
    case PCSChamferedSide:
      return QStringLiteral("CHAMFEREDSIDE");
  }
  // A style value outside the four cases leaves the text after the equals sign empty.
  return QString();
}

// A missing shape has width 0. Shapes that are neither drill tool nor primitive are measured by
// their bounding box.
int32_t shapeWidth(const TQelShape* S) {
  if (!S) return 0;
  if (const auto* t = dynamic_cast<const TQelShDrillTool*>(S)) return t->Width();
  if (const auto* p = dynamic_cast<const TQelShPrimitive*>(S)) return p->Width();
  return S->BoundBox.GetWidth();
}

// The sum needs 64 bits: two sides at 2000000000 add up to more than an int32_t holds, though
// their centre fits.
TQelPoint boxCentre(const TQelBox& b) {
  return {static_cast<int32_t>((static_cast<int64_t>(b.W) + b.E) / 2),
          static_cast<int32_t>((static_cast<int64_t>(b.S) + b.N) / 2)};
}

}  // namespace

QString TQelStepContainer::GetPanelReport(const QString& AHeader) const {
  QStringList lines;
  if (!AHeader.isEmpty()) {
    // The two-character break must come first in the pattern, or each one would be split twice and
    // give an empty line.
    QStringList header = AHeader.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (header.last().isEmpty()) header.removeLast();  // a trailing break gives no empty line
    lines << header;
  }
  lines << QStringLiteral("ALL DIMENSIONS IN MILLIMETERS");
  lines << QStringLiteral("PANEL WIDTH=") + mmText(boxWidth(FBoundBox));
  lines << QStringLiteral("PANEL HEIGHT=") + mmText(boxHeight(FBoundBox));
  bool sx = false, sy = false, px = false, py = false;
  // This call also sets the scoring tool's tag to 95, although the report is const. The protection
  // flags come from the last score line it looked at, and are written only for a direction that is
  // scored.
  GetHasScoring(sx, sy, px, py);
  lines << QStringLiteral("SCORINGX=") + yesNo(sx);
  if (sx) lines << QStringLiteral("SCORINGPROTECTIONX=") + yesNo(px);
  lines << QStringLiteral("SCORINGY=") + yesNo(sy);
  if (sy) lines << QStringLiteral("SCORINGPROTECTIONY=") + yesNo(py);
  if (FEmbeddeds.Count() > 0) {
    // The first board speaks for the whole panel here, while the sizes below are written for each
    // board.
    lines << QStringLiteral("ROUT WIDTH=") + mmText(FEmbeddeds.First()->RouteWidth());
    for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
      const TQelStepItem& step = *FEmbeddeds.GetItem(e);
      lines << QStringLiteral("EMBEDDED WIDTH BV-") + step.Name() + QLatin1Char('=') +
                   mmText(boxWidth(step.BoundBox()));
      lines << QStringLiteral("EMBEDDED HEIGHT BV-") + step.Name() + QLatin1Char('=') +
                   mmText(boxHeight(step.BoundBox()));
    }
  }
  const TQelBox frame = GetFrame();
  lines << QStringLiteral("FRAME SIZE (W S E N)=") + mmText(frame.W) + QLatin1Char(' ') +
               mmText(frame.S) + QLatin1Char(' ') + mmText(frame.E) + QLatin1Char(' ') +
               mmText(frame.N);
  lines << QStringLiteral("CORNER STYLE=") + cornerStyleName(FCorners.Style);
  lines << QStringLiteral("COPPER FILL=") + HasCopperFill();
  // One tab is enough to make the delivery a panel. The count is used again below to decide
  // whether the tab data is written.
  const int tabCount = GetTabCount();
  lines << QStringLiteral("DELIVERAS=") + (tabCount > 0 ? QStringLiteral("PANEL") : QStringLiteral("BOARDS"));
  TQelPoint spacing;
  // Fills spacing as well, so it must run before both lines below. An array of (0, 0) means no
  // regular grid. An array with spacing (-1, -1) still reports its counts, but not its spacing.
  const TQelPoint array = FInstances.GetInstanceArray(spacing);
  lines << QStringLiteral("INSTANCE ARRAY=") +
               (array == TQelPoint(0, 0)
                    ? QStringLiteral("NOT ARRANGED AS ARRAY")
                    : QStringLiteral("X") + QString::number(array.X) + QStringLiteral(" Y") +
                          QString::number(array.Y));
  lines << QStringLiteral("INSTANCE SPACING=") +
               (spacing == TQelPoint(-1, -1) || array == TQelPoint(0, 0)
                    ? QStringLiteral("NOT ARRANGED AS ARRAY")
                    : QStringLiteral("X") + mmText(spacing.X) + QStringLiteral(" Y") +
                          mmText(spacing.Y));
  for (qsizetype n = 0; n < FInstances.Count(); ++n) {
    const TQelInstanceItem& inst = *FInstances.GetItem(n);
    // The number is the position in FInstances plus one, and the tab lines further down use the
    // same numbers. SetScoring and GetGenesisScriptInput can sort that list, so a number
    // identifies a board only within one report.
    QString line = QStringLiteral("INST.") + QString::number(n + 1) + QLatin1Char(' ') +
                   (inst.FStep ? inst.FStep->Name() : QString()) + QStringLiteral("=X") +
                   mmText(inst.FLocation.X) + QStringLiteral(" Y") + mmText(inst.FLocation.Y) +
                   QStringLiteral(" ROT") + FormatFloat(QStringLiteral("0.##"), inst.FRotation);
    if (inst.FMirror) line += QStringLiteral(" MIRRORED");
    lines << line + QLatin1Char(' ') + inst.GetBVReport();
  }
  if (FTabShapes.Count() > 0 && tabCount > 0) {
    // The last tab shape describes all tabs. If it is of another type, only the count is written,
    // and spacing and offset need a hole diameter above 0.
    const auto* tab = dynamic_cast<const TQelShTab*>(FTabShapes.Last());
    lines << QStringLiteral("TAB COUNT=") + QString::number(tabCount);
    if (tab) {
      lines << QStringLiteral("TAB WIDTH=") + mmText(tab->Width());
      lines << QStringLiteral("TAB HOLE DIAMETER=") + mmText(tab->HoleDia());
      if (tab->HoleDia() > 0) {
        lines << QStringLiteral("TAB HOLE SPACING=") + mmText(tab->HoleSpacing());
        lines << QStringLiteral("TAB HOLE OFFSET=") + mmText(tab->HoleOffset());
      }
    }
  }
  for (qsizetype n = 0; n < FInstances.Count(); ++n) {
    const TQelInstanceItem& inst = *FInstances.GetItem(n);
    if (inst.FTabs.IsEmpty()) continue;
    // Tabs stand where their pre-drills and flattened holes are drilled: at the instance's
    // location taken to the panel box's corner.
    const TQelPoint at = inst.AbsoluteLocation();
    for (qsizetype t = 0; t < inst.FTabs.Count(); ++t) {
      const TQelFeature& tab = *inst.FTabs.GetItem(t);
      // Tab positions are relative to their instance, so its absolute location is added, in 64
      // bits.
      const int64_t x = static_cast<int64_t>(tab.Location().X) + at.X;
      const int64_t y = static_cast<int64_t>(tab.Location().Y) + at.Y;
      // The kind is read from the shape's name, ignoring case: with "auto" and "-hole" it is a
      // centre tab, with "auto" alone a corner tab. Anything else, including a tab without a
      // shape, counts as manual.
      const QString shapeName = tab.Shape() ? tab.Shape()->Name().toLower() : QString();
      QString kind = QStringLiteral(" MANUAL");
      if (shapeName.contains(QLatin1String("auto")))
        kind = shapeName.contains(QLatin1String("-hole")) ? QStringLiteral(" AUTO-CENTER")
                                                          : QStringLiteral(" AUTO-CORNER");
      lines << QStringLiteral("TAB=INST.") + QString::number(n + 1) + QStringLiteral(" X") +
                   mmText(x) + QStringLiteral(" Y") + mmText(y) + kind;
    }
  }
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    const TQelLayerItem& L = *FLayers.GetItem(l);
    const int32_t id = L.LayerID();
    if (id == 256 || id == 766) {
      for (qsizetype s = 0; s < L.FSets.Count(); ++s) {
        const TQelSetItem& set = *L.FSets.GetItem(s);
        const QString lower = set.Name().toLower();
        // The first matching word wins, so a set named with both "tool" and "break" is tooling. On
        // layer 256 other sets are skipped, while on layer 766 their own name becomes the prefix:
        // a set "Extra" gives "ExtraHOLE=X...".
        QString prefix;
        if (lower.contains(QLatin1String("tool")))
          prefix = QStringLiteral("TOOLING-");
        else if (lower.contains(QLatin1String("break")))
          prefix = QStringLiteral("BREAKOFF-");
        else if (lower.contains(QLatin1String("coupon")))
          prefix = QStringLiteral("COUPON-");
        else if (id == 256)
          continue;
        else
          prefix = set.Name();
        for (qsizetype f = 0; f < set.FFeatures.Count(); ++f) {
          const TQelFeature& feature = *set.FFeatures.GetItem(f);
          const auto* slot = dynamic_cast<const TQelFeSlotItem*>(&feature);
          const bool hole = dynamic_cast<const TQelFeHoleItem*>(&feature) != nullptr;
          // A slot needs at least one segment, as its length below is taken from the first one.
          if (!(hole || (slot && slot->Segments().Count() > 0))) continue;
          const TQelPoint c = boxCentre(feature.BoundBox);
          const int32_t dia = shapeWidth(feature.Shape());
          QString line = prefix + (slot ? QStringLiteral("SLOT") : QStringLiteral("HOLE")) +
                         QStringLiteral("=X") + mmText(c.X) + QStringLiteral(" Y") + mmText(c.Y) +
                         QStringLiteral(" DIA") + mmText(dia);
          // The length runs over the round ends: a diameter of 2000000 and a first segment of
          // 3000000 give LENGHT5.
          if (slot)
            line += QStringLiteral(" LENGHT") +
                    mmText(dia + static_cast<int64_t>(std::llround(slot->DistanceToPrevious(0))));
          // Corner offsets are added for tooling only.
          if (prefix.contains(QLatin1String("tool"), Qt::CaseInsensitive))
            line += QStringLiteral(" (") + CornerOffsetText(c) + QLatin1Char(')');
          lines << line;
        }
      }
    } else if (id == 769 || id == 1025 || id == 1280 || id == 1281) {
      // The other two layers of this group, 1025 and 1281, are reported as bottom.
      const bool top = id == 769 || id == 1280;
      for (qsizetype s = 0; s < L.FSets.Count(); ++s) {
        const TQelSetItem& set = *L.FSets.GetItem(s);
        const QString& name = set.Name();
        // Unlike the drilled sets above, these names must match exactly, including case.
        const bool marks = name == QLatin1String("BAD") || name == QLatin1String("FID");
        if (!marks && name != QLatin1String("ANNOT")) continue;
        for (qsizetype f = 0; f < set.FFeatures.Count(); ++f) {
          const auto* pad = dynamic_cast<const TQelFePadItem*>(set.FFeatures.GetItem(f));
          if (!pad || !pad->Shape()) continue;
          const auto* rect = dynamic_cast<const TQelShRect*>(pad->Shape());
          const TQelPoint p = pad->Location();
          if (!marks) {
            // An annotation field is reported by its width and height, so pads of another shape
            // give no line.
            if (!rect) continue;
            lines << name + QStringLiteral("=X") + mmText(p.X) + QStringLiteral(" Y") +
                         mmText(p.Y) + QStringLiteral(" WIDTH") + mmText(rect->Width()) +
                         QStringLiteral(" HEIGHT") + mmText(rect->Height()) + QLatin1Char(' ') +
                         L.FLayerID.LayerName().toUpper();
            continue;
          }
          // Only marks that get a word are written. A rectangle whose style is neither round nor
          // square counts as a cross when it is wider than high: 3 x 1 gives a line, 1 x 3 none. A
          // mark drawn as one lying and one standing bar is thus reported once.
          const auto* prim = dynamic_cast<const TQelShPrimitive*>(pad->Shape());
          QString word;
          // The style names the mark first; a rounded rectangle is still a round mark.
          if (prim && prim->Style() == ShRound)
            word = QStringLiteral(" ROUND");
          else if (prim && prim->Style() == ShSquare)
            word = QStringLiteral(" SQUARE");
          else if (rect && rect->Width() > rect->Height())
            word = QStringLiteral(" CROSS");
          if (word.isEmpty()) continue;
          word += top ? QStringLiteral(" TOP") : QStringLiteral(" BOTTOM");
          // A BAD line also carries the first five characters of the pad's name, after the side.
          if (name == QLatin1String("BAD")) word += QLatin1Char(' ') + pad->Name().left(5);
          lines << name + QStringLiteral("=X") + mmText(p.X) + QStringLiteral(" Y") +
                       mmText(p.Y) + QStringLiteral(" SIZE") + mmText(shapeWidth(prim)) + word +
                       QStringLiteral(" (") + CornerOffsetText(p) + QLatin1Char(')');
        }
      }
    }
  }
  // The last line gets a break too, so the text ends with a complete line.
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
