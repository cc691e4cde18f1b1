// The "Scripts" menu of the panel editor and applying a panel script to the board on the window:
// the panel page's values, "Panelize", the frame objects through their pages, then coupon and
// copper fill.

#include "paneleditor/QelPanelPages.h"

#include "board/QelData.h"
#include "panel/QelManipulations.h"
#include "panel/PanelSettings.h"
#include "paneleditor/PanelPagePictures.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/QelRadioGroup.h"
#include "product/trnProduct.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>

// Each action captures the script's name by value and hands it to PanelScriptActionExecute, which
// reads the file again. An edited script therefore takes effect on the next click, while its name
// and icon here change only when the menu is rebuilt.
void PanelEditorPages::BuildScriptMenu() {
  fScriptMenu->clear();  // frees the actions the menu made
  for (const QString& path : PanelScriptFiles(scriptFolder())) {
    const TPanelScript s(path);
    if (s.Mode <= 0) continue;
    const QString name = QFileInfo(path).completeBaseName();
    QAction* a = fScriptMenu->addAction(name);
    a->setObjectName(QStringLiteral("PanelScript_") + name);
    a->setData(s.Mode);
    // Modes count from 1 and pictures from 0, so mode 1 takes picture 0; the check above keeps the
    // index from going negative.
    a->setIcon(QPixmap::fromImage(PanelScriptPicture(s.Mode - 1)));
    a->setProperty("category", QStringLiteral("AutoPanel"));
    connect(a, &QAction::triggered, this, [this, name] { guardedCall([&] { PanelScriptActionExecute(name); }); });
  }
  RefreshComponentsStatus();
}

// Modes 1 and 2 first build the panel through ApplyPanelScript, and their objects follow only if
// that worked. Mode 3 skips that step and puts its objects on the board as it stands, without
// coupon or copper fill.
void PanelEditorPages::PanelScriptActionExecute(const QString& name) {
  const QString file = QDir(scriptFolder()).filePath(name + QStringLiteral(".tps"));
  if (!QFileInfo::exists(file)) return;
  const TPanelScript s(file);
  if (!s.Error.isEmpty()) {
    ShowMsg(s.Error, MsgKind::Error);
    return;
  }
  if (s.Mode == 0) return;
  WaitCursor wait;
  bool applied = false;
  if (s.Mode == 1 || s.Mode == 2) {
    applied = ApplyPanelScript(s);
  }
  const bool ending = s.Mode != 3;
  if (s.Mode == 3 || applied) {
    fForm.fScriptName = name;
    // Results are ignored here, so an object that cannot be placed does not stop the ones after
    // it.
    for (const TPanelObject& o : s.fObjects) ApplyScriptObject(o);
  }
  // The coupon and the copper fill come only after the panel was made as the script says; a
  // script that could not be fitted leaves the board as it was.
  if (ending && applied && isPanel()) {
    if (s.Coupon) {
      const TQelBox b = step()->BoundBox();
      // A panel wider than high gets the coupon on its north edge, any other, a square included,
      // on its west edge. With W = 0, a box of E = 300 mm and N = 200 mm gives (100, 200) mm.
      const TQelPoint at = b.GetWidth() > b.GetHeight() ? TQelPoint{b.E / 3, b.N} : TQelPoint{b.W, b.N / 3};
      const QString cbd = ProductBuildup();
      if (!cbd.isEmpty()) manip().PlaceCoupon(at, cbd);
    }
    panel()->AddCopperFill(s.FillOuter, s.FillInner, false, 300000);
    // The boxes show the fill the panel reports, not what the script asked for.
    const QString has = panel()->HasCopperFill();
    fForm.CheckBoxCopperFillOutside->setChecked(has.contains(QLatin1String("OUTER"), Qt::CaseInsensitive));
    fForm.CheckBoxCopperFillInside->setChecked(has.contains(QLatin1String("INNER"), Qt::CaseInsensitive));
  }
  redraw(true);
  fQueRefresh = false;
  fForm.RefreshComponentsStatus();
}

// Returns false without a message for another mode, no board or an existing panel, and with one
// when nothing fits. Script values are nanometres, hence the divisions by 1e6 for the millimetre
// boxes.
bool PanelEditorPages::ApplyPanelScript(const TPanelScript& S) {
  if (S.Mode != 1 && S.Mode != 2) return false;
  TQelStepItem* s = step();
  if (!s || isPanel()) return false;
  const TQelBox b = s->BoundBox();
  const int32_t w = b.GetWidth(), h = b.GetHeight();
  int nX = FitCount(S, w, true), nY = FitCount(S, h, false);
  bool turned = false;
  if (!S.NoRotate) {
    const int rX = FitCount(S, h, true), rY = FitCount(S, w, false);
    // Only a strictly larger count turns the board: 2 x 4 = 8 beats 3 x 2 = 6, but 2 x 3 against 3
    // x 2 stays unturned. The 64-bit product cannot overflow.
    if (int64_t(rX) * rY > int64_t(nX) * nY) {
      nX = rX, nY = rY;
      turned = true;
    }
  }
  TQelBox frame = S.Frame;
  // Mode 1 keeps the script's frame; mode 2 has it worked out, and only once at least one board
  // fits each way. A turned board passes its width and height swapped.
  const bool fits = nX >= 1 && nY >= 1 &&
                    (S.Mode == 1 || FrameForBestSize(S, nX, nY, turned ? h : w, turned ? w : h, frame));
  if (!fits) {
    ShowMsg(QStringLiteral("Unable to fit board into specified panel constraints"), MsgKind::Error);
    return false;
  }
  // The values go in without a rebuild each; "Panelize" builds once.
  const bool wasPanelizing = fForm.fPanelizing;
  fForm.fPanelizing = true;
  fForm.CheckBoxRot90->setChecked(turned);
  fForm.NumberBoxInstancesX->setValue(nX);
  fForm.NumberBoxInstancesY->setValue(nY);
  fForm.NumberBoxFrameW->setValue(frame.W / 1e6);
  fForm.NumberBoxFrameN->setValue(frame.N / 1e6);
  fForm.NumberBoxFrameE->setValue(frame.E / 1e6);
  fForm.NumberBoxFrameS->setValue(frame.S / 1e6);
  // The width is looked up by its text; if the list lacks it, the current choice stays.
  const int routIndex = fForm.ComboBoxRouteWidth->findText(RouteWidthText(std::clamp(S.RoutDia, 0, LaserToolIndex)));
  if (routIndex >= 0) fForm.ComboBoxRouteWidth->setCurrentIndex(routIndex);
  fForm.CheckBoxScoringX->setChecked(S.ScoreX);
  fForm.CheckBoxScoringY->setChecked(S.ScoreY);
  // A spin box clamps setValue to its range, so the minimum must drop first; std::min never raises
  // it.
  fForm.NumberBoxInstanceSpaceX->setMinimum(std::min(fForm.NumberBoxInstanceSpaceX->minimum(), S.Spacing.X / 1e6));
  fForm.NumberBoxInstanceSpaceY->setMinimum(std::min(fForm.NumberBoxInstanceSpaceY->minimum(), S.Spacing.Y / 1e6));
  fForm.NumberBoxInstanceSpaceX->setValue(S.Spacing.X / 1e6);
  fForm.NumberBoxInstanceSpaceY->setValue(S.Spacing.Y / 1e6);
  fForm.CheckBoxCopperFillOutside->setChecked(false);
  fForm.CheckBoxCopperFillInside->setChecked(false);
  fForm.RadioGroupCorners->SetItemIndex(std::clamp(S.Corners, 0, 3));
  fForm.fPanelizing = wasPanelizing;
  {
    // These signals stay blocked until the block ends, because the panel does not exist yet; the
    // TabChange calls after "Panelize" do their work.
    const QSignalBlocker b1(NumberBoxTabLength), b2(NumberBoxTabHoleDiameter), b3(NumberBoxTabHoleSpacing),
        b4(NumberBoxTabHoleOffset), b5(CheckListBoxTabs);
    NumberBoxTabLength->setValue(S.TabLength / 1e6);
    CheckBoxTabHoles->setChecked(S.TabHoleDia > 0);
    // With a diameter of 0 the hole boxes and the kept diameter retain their earlier values.
    if (S.TabHoleDia > 0) {
      NumberBoxTabHoleDiameter->setMinimum(0);
      NumberBoxTabHoleDiameter->setValue(S.TabHoleDia / 1e6);
      fTabHoleDiaTag = S.TabHoleDia;
      NumberBoxTabHoleSpacing->setValue(S.TabHoleSpace / 1e6);
      NumberBoxTabHoleOffset->setValue(S.TabHoleOff / 1e6);
    }
    CheckListBoxTabs->item(0)->setCheckState(S.TabCenter ? Qt::Checked : Qt::Unchecked);
    CheckListBoxTabs->item(1)->setCheckState(S.TabCorner ? Qt::Checked : Qt::Unchecked);
  }
  fForm.PanelChange(fForm.Action(QStringLiteral("ActionPanelize")));
  // Success is judged by whether the window now holds a panel.
  if (!isPanel()) return false;
  // The tabs as the script says, on the new panel.
  TabChange(NumberBoxTabLength);
  TabChange(CheckListBoxTabs);
  return true;
}

// Passes on the result of the page that handles the style; an empty or unknown style gives false.
bool PanelEditorPages::ApplyScriptObject(const TPanelObject& O) {
  switch (O.Style) {
    case posFid: return ApplyScriptFiducials(O);
    case posTool: return ApplyScriptToolingHoles(O);
    case posBreak: return ApplyScriptBreakOffHoles(O);
    case posBad: return ApplyScriptBadMarks(O);
    case posAnnot:
    case posText:
    case posBar: return ApplyScriptTextObject(O);
    case posEmpty: return false;
  }
  return false;
}
