// The creator window's scripts: the Scripts menu built from the scripts folder, running a script
// on the open product with the window's frame list as the runner's frame host, saving the current
// settings as a script, and the script manager.
#include "backend/dmLumethZIV.h"
#include "board/QelData.h"
#include "platform/Messages.h"
#include "stencil/dlgAutoStencil.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilScript.h"
#include "stencil/uStencilScriptRun.h"
#include "widgets/ShellUtils.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

void TfrmStencilCreator::BuildScriptMenu() {
  CreatorDesigner& d = *fDesigner;
  if (!popAutostencil) return;
  popAutostencil->clear();
  QStringList names;
  for (const QFileInfo& f :
       QDir(StencilScriptsFolder())
           .entryInfoList({QStringLiteral("*.tss")}, QDir::Files | QDir::NoDotAndDotDot))
    names << f.completeBaseName();
  names.sort(Qt::CaseInsensitive);
  for (const QString& name : names) {
    QAction* a = popAutostencil->addAction(name);
    a->setObjectName(QStringLiteral("Autostencil_") + name);
    a->setEnabled(d.fisPT || d.fisPB);
    connect(a, &QAction::triggered, this, [this, name] {
      guarded([this, name] {
        RunScriptFile(name);
        syncControls();
      });
    });
  }
  if (auto* button = findChild<QToolButton*>(QStringLiteral("btnScripts")))
    button->setEnabled(!popAutostencil->actions().isEmpty());
}

ScriptFrameHost TfrmStencilCreator::scriptFrameHost() {
  CreatorDesigner& d = *fDesigner;
  ScriptFrameHost host;
  host.selectFrame = [this](int32_t FrameId, const QString& FrameName, bool Refill) {
    if (Refill) FillFrameTree(true);
    trFrames->setCurrentItem(nullptr);
    std::vector<FrameTreeRow> rows;
    for (int i = 0; i < trFrames->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = trFrames->topLevelItem(i);
      FrameTreeRow r;
      r.caption = item->text(0);
      r.id = item->data(0, Qt::UserRole).toInt();
      for (qsizetype f = 0; f < fFList.Count() && r.id != 0; ++f)
        if (fFList.Items(f)->Id() == r.id) r.frame = fFList.Items(f);
      rows.push_back(r);
    }
    QString x, y;
    const int row = ::SelectFrameForScript(rows, FrameId, FrameName, x, y);
    if (row < 0) return false;
    // The sizes the choice asks for, read by the frame choice below.
    if (!x.isEmpty()) {
      fDesigner->sizeXText = x;
      fDesigner->sizeYText = y;
      for (const auto& [name, value] : {std::pair{"edtSizeX", x}, std::pair{"edtSizeY", y}})
        if (auto* e = findChild<QLineEdit*>(QString::fromLatin1(name))) e->setText(value);
    }
    // Focusing the row runs the window's own frame choice. The list reacts by itself only to a
    // change from one row to another, so the choice is run here.
    trFrames->setCurrentItem(trFrames->topLevelItem(row));
    trFramesItemFocused(trFrames->topLevelItem(row));
    return true;
  };
  host.makeFrameOfSize = [this, &d](int64_t SizeX, int64_t SizeY) {
    if (!d.StencilBoard) return;
    d.sizeXText = QString::number(std::llround(double(SizeX) / 1e6));
    d.sizeYText = QString::number(std::llround(double(SizeY) / 1e6));
    for (const auto& [name, value] : {std::pair{"edtSizeX", d.sizeXText}, std::pair{"edtSizeY", d.sizeYText}})
      if (auto* e = findChild<QLineEdit*>(QString::fromLatin1(name))) e->setText(value);
    if (!MakeFrameOutlineLayer(int32_t(SizeX), int32_t(SizeY), *d.StencilBoard)) return;
    d.fFrameFromLayerId = -1;
    d.SetFrameLoaded(true);
    d.fisFrame = true;
    if (!d.fTextList) d.fTextList = std::make_unique<TStencilTextList>();
    d.fTextList->Clear();
    PlaceFrameTexts(2, *d.StencilBoard, d.GetFrameTextValues(), *d.fTextList);
  };
  host.thicknessIndex = [this](int32_t Micrometres) {
    for (int i = 1; i < cbThickness->count(); ++i)
      if (cbThickness->itemData(i).toInt() == Micrometres) {
        cbThickness->setCurrentIndex(i);
        return i;
      }
    // Not in the list: none chosen, so publishing asks for one. The entry chosen before would
    // give the product the style of another thickness than the one the script set.
    cbThickness->setCurrentIndex(0);
    return 0;
  };
  host.hasFrameLayer = [&d] {
    return d.StencilBoard && StencilLayer(*d.StencilBoard, StLayerFrame) != nullptr;
  };
  return host;
}

bool TfrmStencilCreator::RunScriptFile(const QString& Name) {
  if (Name.isEmpty()) return false;
  CreatorDesigner& d = *fDesigner;
  readControls();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([this, &d] {
    QApplication::restoreOverrideCursor();
    d.ScriptDisableUpdate = false;
    d.ShowLayers({StLayerFrame, StLayerPasteTop, StLayerPasteBottom}, 1, true, -1);
    // A script may have made the frame: saving the settings as a script needs one.
    d.controls.createScriptEnabled = (d.fisPT || d.fisPB) && d.fisFrame;
    syncControls();
  });
  return ::RunScriptFile(d, StencilScriptsFolder(), Name, scriptFrameHost());
}

QString TfrmStencilCreator::SaveSettingsAsScript() {
  CreatorDesigner& d = *fDesigner;
  readControls();
  ScriptFrameFocus frame;
  if (QTreeWidgetItem* item = trFrames->currentItem()) {
    frame.id = item->data(0, Qt::UserRole).toInt();
    frame.name = item->text(0);
    for (qsizetype i = 0; i < fFList.Count(); ++i)
      if (fFList.Items(i)->Id() == frame.id) {
        frame.focused = true;
        frame.licensed = fFList.Items(i)->LicensedFrame();
        frame.storedLocal = fFList.Items(i)->StoredLocal();
      }
  }
  frame.sizeXText = d.sizeXText;
  frame.sizeYText = d.sizeYText;
  if (auto* e = findChild<QLineEdit*>(QStringLiteral("edtSizeX")); e && !e->text().trimmed().isEmpty())
    frame.sizeXText = e->text();
  if (auto* e = findChild<QLineEdit*>(QStringLiteral("edtSizeY")); e && !e->text().trimmed().isEmpty())
    frame.sizeYText = e->text();
  return ::SaveSettingsAsScript(d, frame, StencilScriptsFolder(), [](QString& Name) {
    TextRequest request;
    request.caption = QStringLiteral("Save script as");
    request.prompt = QStringLiteral("Enter a name for the new script");
    request.value = Name;
    return InputQuery(request, Name);
  });
}

void TfrmStencilCreator::AutoScriptManagerExecute() {
  TdlgAutoStencil dialog(StencilScriptsFolder(), this);
  dialog.SetFrameList(&fFList);
  QList<QPair<QString, int>> thicknesses;
  for (int i = 0; i < cbThickness->count(); ++i)
    thicknesses.append({cbThickness->itemText(i), cbThickness->itemData(i).toInt()});
  dialog.SetThickenss(thicknesses);
  dialog.SetUser(fDesigner->allowOffice, fDesigner->fCompName);
  // The frame files come over this window's connection.
  dialog.downloadFrame = [this](int32_t Id, std::unique_ptr<QBuffer>& Stream) {
    Stream.reset();
    if (fAccess && !fDesigner->fNoLogin) Stream = TdmLumethZIV(*fAccess).GetStencilFrame(Id);
    return Stream != nullptr;
  };
  if (scriptManagerExec) {
    scriptManagerExec(dialog);
  } else {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    KeepOnScreen(dialog);  // centred, a tall dialog's title bar would lie above the screen
    dialog.exec();
  }
  BuildScriptMenu();
}
