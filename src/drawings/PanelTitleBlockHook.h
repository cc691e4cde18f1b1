#pragma once

#include "drawings/dlgTitleBlock.h"

// Puts the title-block editor into the panel engine's drawing interface, so that a panel export
// lets the user adjust the title block and pick the drawing options first.
void installPanelTitleBlockEditor(const TdlgTitleBlock::ShowModal& show = {});
