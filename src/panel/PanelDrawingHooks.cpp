#include "panel/PanelDrawingHooks.h"

#include <utility>

namespace {

PanelDrawingHooks& installed() {
  static PanelDrawingHooks hooks;
  return hooks;
}

}  // namespace

PanelDrawingHooks setPanelDrawingHooks(PanelDrawingHooks hooks) {
  return std::exchange(installed(), std::move(hooks));
}

const PanelDrawingHooks& panelDrawingHooks() {
  return installed();
}

PanelTitleOptions editPanelTitleBlock(const QString& prodNr,
                                      PanelTitleBlock& title,
                                      const QString& opt1,
                                      const QString& opt2,
                                      const QString& opt3) {
  const PanelDrawingHooks& hooks = installed();
  if (hooks.EditTitleBlock) return hooks.EditTitleBlock(prodNr, title, opt1, opt2, opt3);
  PanelTitleOptions all = 0;
  if (!opt1.isEmpty()) all |= panelTitleFirstOption;
  if (!opt2.isEmpty()) all |= panelTitleSecondOption;
  if (!opt3.isEmpty()) all |= PanelTitleOptions(1u << 2);
  return all;
}
