/*
 * Answers what a graphic mode, a radio button or a key press means as plain return values, with no
 * window touched and no state kept between calls. GraphicModeLayout first settles which mode is
 * really taken, and every flag, the chooser index and the help context follow from that settled
 * mode. The enter functions fit a checked button to the layers that are present. The text helpers
 * turn nanometres into the user's number format.
 */
#include "GraphicModeRules.h"

#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <cmath>

namespace {

// Both ends are included, and the test relies on the order in which TGraphicMode is declared:
// moving or inserting an enumerator changes the flags of every range below.
bool in(TGraphicMode m, TGraphicMode lo, TGraphicMode hi) { return m >= lo && m <= hi; }

}  // namespace

TGraphicModeLayout GraphicModeLayout(TGraphicMode value, const TGraphicModeLayers& layers,
                                     TSelectMode selectMode) {
  TGraphicModeLayout r;
  const bool legendLinked = layers.LegendTop || layers.LegendBot;
  if (in(value, gmPlaceUL, gmPlaceText)) {
    r.TextItemsEnabled = legendLinked;
    // The fall-back must come before r.Mode is set, because everything after it reads the replaced
    // value. Asking for gmPlaceText with no legend linked gives Mode gmPlaceUL, ChooserItem 0 and
    // the warning.
    if (!legendLinked && in(value, gmPlaceBarCode, gmPlaceText)) {
      r.Warning = QStringLiteral("Text and bar codes may only be placed on Legend layers");
      value = gmPlaceUL;
    }
  }
  r.Mode = value;

  const TGraphicMode m = value;
  r.BarSelect = m == gmRouteSelect;
  r.BarFiducial = m == gmFiducial;
  // The bar's range starts at gmPlaceBV, the chooser's only at gmPlaceUL, so gmPlaceBV shows the
  // symbol bar with ChooserItem left at -1.
  r.BarSymbol = in(m, gmPlaceBV, gmPlaceText);
  r.CntSymbol = in(m, gmPlaceUL, gmPlaceText);
  r.CntSymSide = m == gmPlaceBV || in(m, gmPlaceBarCode, gmPlaceText);
  r.CntSymRot = m == gmPlaceBV || m == gmPlaceText;
  r.CntSymOrient = m == gmPlaceBarCode;
  r.CntSymLayer = in(m, gmPlaceUL, gmPlaceAnnot);
  r.CntSymMethod = m == gmPlaceAnnot;
  r.CntSymFont = m == gmPlaceText;
  r.CntSymText = in(m, gmPlaceBarCode, gmPlaceText);
  r.Btn609 = m == gmPlaceText;
  r.Toolbars = r.BarSelect || r.BarFiducial || r.BarSymbol;
  r.ChooserItem = r.CntSymbol ? int(m) - int(gmPlaceUL) : -1;
  r.ChainDown = m == gmNone;
  r.ContourVisible = m == gmRouteSelect;

  switch (m) {
    case gmNone: r.HelpContext = 2000; break;
    case gmDrillAlign: r.HelpContext = 2300; break;
    // The selection mode's ordinal picks the help page, so the order of TSelectMode is tied to the
    // help numbering.
    case gmRouteSelect: r.HelpContext = 2900 + int(selectMode); break;
    case gmPadstack: r.HelpContext = 2400; break;
    case gmFiducial: r.HelpContext = 2800; break;
    case gmRemark: r.HelpContext = 2200; break;
    case gmPlaceBV: r.HelpContext = 2100; break;
    case gmPnPAlign: r.HelpContext = 2700; break;
    case gm356Align: r.HelpContext = 2310; break;
    default:
      // The text and bar-code modes end without a help context when no legend can take them;
      // the fall-back above makes that unreachable from a consistent file table.
      if (in(m, gmPlaceBarCode, gmPlaceText) && !legendLinked) break;
      r.HelpContext = 2440 + 10 * int(m);
      break;
  }
  return r;
}

TSymLayerButton SymLayerOnEnter(TSymLayerButton checked, const TGraphicModeLayers& layers) {
  // Each step hands on to the next button, as the buttons are re-checked one after the other.
  if (checked == slbLegendTop && !layers.LegendTop) checked = slbLegendBot;
  // The chain only moves forward. With just MaskBot present, a checked slbLegendTop passes through
  // all the steps to slbMaskBot; with just LegendTop present, a checked slbMaskBot ends at
  // slbNone.
  if (checked == slbLegendBot && !layers.LegendBot) checked = slbMaskTop;
  if (checked == slbMaskTop && !layers.MaskTop) checked = slbMaskBot;
  if (checked == slbMaskBot && !layers.MaskBot) checked = slbNone;
  return checked;
}

TSymSides TextSidesOnEnter(bool botChecked, const TGraphicModeLayers& layers) {
  TSymSides s;
  s.TopEnabled = layers.LegendTop;
  s.BotEnabled = layers.LegendBot;
  s.Valid = s.TopEnabled || s.BotEnabled;
  s.BotChecked = botChecked;
  if (s.Valid && !s.TopEnabled) s.BotChecked = true;
  if (s.Valid && !s.BotEnabled) s.BotChecked = false;
  return s;
}

bool IdentifierBotOnEnter(bool botChecked, bool legendTopOnBoard, bool legendBotOnBoard) {
  if (!legendTopOnBoard && !legendBotOnBoard) return botChecked;
  return legendBotOnBoard && !legendTopOnBoard;
}

int QuarterTurnsToUndo(double angle) {
  // fmod keeps the sign of the angle, hence the correction below it. An angle of -90 becomes 270
  // and needs 1 turn; 90 needs 3, which complete the full circle.
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  if (a >= 45 && a < 135) return 3;
  if (a >= 135 && a < 225) return 2;
  if (a >= 225 && a < 315) return 1;
  return 0;
}

namespace {

// Status-bar numbers are for the user: written in the user's number format.
QString statusNumber(const QString& pattern, int64_t nm, bool millimetres) {
  // Nanometres per millimetre and per inch.
  const double div = millimetres ? 1'000'000.0 : 25'400'000.0;
  return FormatFloat(pattern, double(nm) / div, userFormat());
}

}  // namespace

QString BoardSizeText(bool validContour, int64_t width, int64_t height, bool millimetres) {
  if (!validContour) return QStringLiteral("Board outline not yet defined");
  auto fmt = [&](int64_t v) { return statusNumber(QStringLiteral("0.0#"), v, millimetres); };
  return QStringLiteral("Board: ") + fmt(width) + QStringLiteral(" X ") + fmt(height) +
         (millimetres ? QStringLiteral(" mm") : QStringLiteral(" inch"));
}

QString PositionText(TQelPoint pos, TQelPoint zero, bool millimetres) {
  const bool relative = zero.X != 0 || zero.Y != 0;
  const QString x = relative ? QStringLiteral("dx") : QStringLiteral("X");
  const QString y = relative ? QStringLiteral("dy") : QStringLiteral("Y");
  // Two decimals are the minimum shown, up to six when they carry a value.
  const QString pattern = QStringLiteral("0.00####");
  return x + QStringLiteral(": ") + statusNumber(pattern, int64_t(pos.X) - zero.X, millimetres) +
         QStringLiteral("   ") + y + QStringLiteral(": ") +
         statusNumber(pattern, int64_t(pos.Y) - zero.Y, millimetres);
}

TGraphicKey GraphicKeyAction(uint16_t key, TShiftState shift, TGraphicMode mode) {
  const bool ctrl = shift.Contains(ssCtrl);
  switch (key) {
    case VK_ESCAPE: return TGraphicKey::ModeNone;
    case VK_DELETE: return TGraphicKey::ClearSymbol;
    case 'C':
      // Only a bare C in gmNone goes to the viewer; a modifier or another mode turns it into
      // Chain.
      return !shift.IsEmpty() || mode != gmNone ? TGraphicKey::Chain : TGraphicKey::Viewer;
    case 'M': return mode == gmNone ? TGraphicKey::Mirror : TGraphicKey::None;
    case 'R':
      if (mode == gmNone && shift.IsEmpty()) return TGraphicKey::RotateCCW;
      // The comparison is exact: Shift must be the only modifier, so Ctrl+Shift+R in gmNone does
      // nothing. The two Ctrl tests below accept further modifiers beside Ctrl.
      if (mode == gmNone && shift == TShiftState{ssShift}) return TGraphicKey::RotateCW;
      if (mode == gmPlaceBV && ctrl) return TGraphicKey::NextRotation;
      if (mode == gmPlaceBarCode && ctrl) return TGraphicKey::ToggleOrientation;
      return TGraphicKey::None;
    case 'S': return TGraphicKey::Select;
    case 'U': return ctrl ? TGraphicKey::ToggleUnit : TGraphicKey::None;
    case 107: case 187: return TGraphicKey::Add;
    case 109: case 189: return TGraphicKey::Subtract;
    default: return TGraphicKey::Viewer;
  }
}
