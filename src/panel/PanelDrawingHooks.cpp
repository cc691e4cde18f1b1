#include "panel/PanelDrawingHooks.h"

#include "platform/Messages.h"

#include <memory>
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
  PanelTitleOptions all = 0;
  if (!opt1.isEmpty()) all |= panelTitleFirstOption;
  if (!opt2.isEmpty()) all |= panelTitleSecondOption;
  if (!opt3.isEmpty()) all |= PanelTitleOptions(1u << 2);
  const auto edit = installed().EditTitleBlock;
  if (!edit) return all;
  // The editor is a dialog: an export that runs on a worker (a publish) has it shown on the
  // window's thread. Unshown, the title block stays and every option counts as ticked.
  struct Answer {
    PanelTitleBlock title;
    PanelTitleOptions options;
  };
  const auto answer = std::make_shared<Answer>(Answer{title, all});
  RunQuestion([answer, edit, prodNr, opt1, opt2, opt3] {
    answer->options = edit(prodNr, answer->title, opt1, opt2, opt3);
  });
  title = answer->title;
  return answer->options;
}
