#include "drawings/PanelRec.h"
#include "drawings/ProductionJob.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Stored job, panel-array and tool-compensation texts come back from files and the server:
// reading any text never fails, and what is written from a read record reads back to itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

  TProductionJobRec job;
  job.FromStr(text);
  const QString once = job.ToStr();
  TProductionJobRec again;
  again.FromStr(once);
  if (again.ToStr() != once) __builtin_trap();
  (void)job.EnabledProcessCount();
  (void)job.Drill.ToolComp.ToText(size % 2 == 0);
  (void)job.InnerCuImage.CuAddSizeStr();
  try {
    (void)job.Drill.ToolComp.CompensateTool(int32_t(size) * 1000);
    (void)job.RawMatlPnl.Qty();
  } catch (const ERangeError&) {
  } catch (const EIntOverflow&) {
  }

  TToolCompRec comp;
  comp.FromStr(text);
  TToolCompRec comp2;
  comp2.FromStr(comp.ToStr());
  TToolCompRec comp3;
  comp3.FromStr(comp2.ToStr());
  if (comp3.ToStr() != comp2.ToStr()) __builtin_trap();

  TPanelRec pnl;
  pnl.FromString(text);
  TPanelRec pnl2;
  pnl2.FromString(pnl.ToString());
  if (!(pnl2 == pnl)) __builtin_trap();
  QStringList list;
  pnl.Save(QStringLiteral("P"), list);
  TPanelRec pnl3;
  pnl3.Load(QStringLiteral("P"), list);
  if (!(pnl3 == pnl)) __builtin_trap();
  pnl3.Load(QStringLiteral("RawPnl"), text.split(u'\n'));
  return 0;
}
