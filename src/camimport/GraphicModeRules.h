#pragma once

// What a change of the graphic mode and a key press mean, without any window: the frame reads
// these answers and sets its tool bars, radio buttons, help context and view from them, so the
// whole table can be checked offscreen mode by mode.

#include "MainGraphic.h"
#include "viewer/ViewerInput.h"

#include <QString>

#include <cstdint>

// The layers of the file table the rules look at.
struct TGraphicModeLayers {
  bool MaskTop = false;    // 768
  bool LegendTop = false;  // 769
  bool MaskBot = false;    // 1024
  bool LegendBot = false;  // 1025
};

// Everything SetGraphicMode decides before it touches a window.
struct TGraphicModeLayout {
  TGraphicMode Mode = gmNone;  // the mode taken: text and bar-code modes fall back to gmPlaceUL
  QString Warning;             // shown once when the fall-back happens
  bool TextItemsEnabled = false;  // chooser items 8-10 (bar code, DataMatrix, text)
  int ChooserItem = -1;           // item to select when the chooser has none; -1 when hidden
  bool BarSelect = false, BarFiducial = false, BarSymbol = false, Toolbars = false;
  bool CntSymbol = false, CntSymSide = false, CntSymRot = false, CntSymOrient = false;
  bool CntSymLayer = false, CntSymMethod = false, CntSymFont = false, CntSymText = false;
  bool Btn609 = false;
  bool ChainDown = false;        // gmNone puts "Chain" down and the selection mode to chain
  bool ContourVisible = false;   // route selection shows the contour and the greyed scheme
  int HelpContext = 0;           // 0: the call ends before setting one
};

TGraphicModeLayout GraphicModeLayout(TGraphicMode value, const TGraphicModeLayers& layers,
                                     TSelectMode selectMode);

// The layer radio button left checked on entering a mark mode (UL to annotation field): a
// missing legend moves the choice on to the next button that can hold the mark.
TSymLayerButton SymLayerOnEnter(TSymLayerButton checked, const TGraphicModeLayers& layers);

// Side radio buttons of the text and bar-code modes: enabled per linked legend; when one side
// is disabled the other is checked. Valid is false when neither legend is linked.
struct TSymSides {
  bool Valid = false;
  bool TopEnabled = false, BotEnabled = false;
  bool BotChecked = false;
};
TSymSides TextSidesOnEnter(bool botChecked, const TGraphicModeLayers& layers);

// The identifier mark's side on entering its mode, from the legends on the board: "Bottom" when
// only the bottom legend exists, "Top" when the top one does; with neither the choice stays and
// the frame asks (once) whether to place the mark anyway.
bool IdentifierBotOnEnter(bool botChecked, bool legendTopOnBoard, bool legendBotOnBoard);

// Counter-clockwise quarter turns that bring a view rotated by `angle` degrees back to 0.
int QuarterTurnsToUndo(double angle);

// "Board: 12.5 X 8.0 mm", or the note that no outline exists yet.
QString BoardSizeText(bool validContour, int64_t width, int64_t height, bool millimetres);

// "X: 1.5   Y: 2.25" for a board position, or "dx: ..   dy: .." relative to the viewer's zero
// point when one is set; in millimetres or inches.
QString PositionText(TQelPoint pos, TQelPoint zero, bool millimetres);

enum class TGraphicKey : uint8_t {
  None, ModeNone, ClearSymbol, Chain, Select, Add, Subtract, Mirror, RotateCCW, RotateCW,
  NextRotation, ToggleOrientation, ToggleUnit, Viewer
};

// The editor's key table: what a key pressed with the given modifiers does in a mode.
TGraphicKey GraphicKeyAction(uint16_t key, TShiftState shift, TGraphicMode mode);
