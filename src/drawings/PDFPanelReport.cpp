#include "drawings/PDFPanel.h"

#include "board/QelData.h"
#include "platform/NumberFormat.h"

namespace {

QString mmText(int64_t nm) { return FormatFloat(QStringLiteral("0.0##"), double(nm) / 1e6); }

}  // namespace

// The part of the panel report the drawing reads that the panel model holds directly: size,
// boards and placements. Holes, pads and tabs with their anchors come with the engine's report.
QString panelReportText(TQelStepContainer& panel) {
  QStringList lines{QStringLiteral("ALL DIMENSIONS IN MILLIMETERS")};
  const TQelBox box = panel.BoundBox();
  lines << QStringLiteral("PANEL WIDTH=") + mmText(int64_t(box.E) - box.W)
        << QStringLiteral("PANEL HEIGHT=") + mmText(int64_t(box.N) - box.S);
  for (qsizetype i = 0; i < panel.FEmbeddeds.Count(); ++i) {
    const TQelStepItem* s = panel.FEmbeddeds.GetItem(i);
    const TQelBox b = s->BoundBox();
    if (b.E < b.W || b.N < b.S) continue;  // never measured
    lines << QStringLiteral("EMBEDDED WIDTH BV-%1=").arg(s->Name()) + mmText(int64_t(b.E) - b.W)
          << QStringLiteral("EMBEDDED HEIGHT BV-%1=").arg(s->Name()) + mmText(int64_t(b.N) - b.S);
  }
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    const TQelInstanceItem* inst = panel.FInstances.GetItem(i);
    lines << QStringLiteral("INST.%1 %2=X").arg(i + 1).arg(inst->Step() ? inst->Step()->Name() : QString()) +
                 mmText(inst->Location().X) + QStringLiteral(" Y") + mmText(inst->Location().Y) + QStringLiteral(" ROT") +
                 QString::number(Round(inst->Rotation())) + (inst->Mirror() ? QStringLiteral(" MIRRORED") : QString());
  }
  return lines.join(QStringLiteral("\r\n"));
}
