#include "drawings/PanelTitleBlockHook.h"

#include "drawings/PDFUtils.h"
#include "panel/PanelDrawingHooks.h"

void installPanelTitleBlockEditor(const TdlgTitleBlock::ShowModal& show) {
  PanelDrawingHooks hooks = panelDrawingHooks();
  hooks.EditTitleBlock = [show](const QString& prodNr, PanelTitleBlock& title, const QString& opt1,
                                const QString& opt2, const QString& opt3) {
    TTitleRec rec = titleRecOf(title);
    // The option bits are the same: option n is bit n - 1 on both sides.
    const TTitleBlockOptions chosen = TdlgTitleBlock::EditTitleBlock(prodNr, rec, opt1, opt2, opt3, show);
    title = panelTitleOf(rec);
    return PanelTitleOptions(chosen);
  };
  setPanelDrawingHooks(std::move(hooks));
}
