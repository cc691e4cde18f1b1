// The designer's keyboard rules and reference files.
#include "stencil/uStencilKeys.h"

#include "board/QelData.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilFootprintLists.h"

#include <QBuffer>

#include <memory>

namespace {

// Alt+3 toggles this layer, Ctrl+Alt+H saves it and HighlightLayerReport looks for it, so the
// three must keep using the same ID.
constexpr int32_t kSelection = 4097;
constexpr int kGerberX2 = 1;

// A missing board, a board without a step and a step without the layer all give null, so callers
// test one pointer.
TQelLayerItem* layerOf(const StencilDesigner& d, int32_t id) {
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr;
}

}  // namespace

bool KeyReachesViewer(const StencilKeyPress& k, TGraphicsMode Mode, bool FocusInEdit) {
  if ((k.key == Qt::Key_R || k.key == Qt::Key_M) && Mode != gmNone) return false;
  // Alt does not lift this block: Alt+A has neither Shift nor Ctrl and stops here, while Ctrl+A
  // goes on to the focus test below.
  if ((k.key == Qt::Key_A || k.key == Qt::Key_D) && !k.shift && !k.ctrl) return false;
  return !FocusInEdit;
}

ReferenceFileCommand ReferenceFileFor(const StencilKeyPress& k) {
  // The default command has layer -1, which tells the caller that the key saves nothing. Both
  // modifiers are required, and Shift then picks between the variants of T, B and G.
  if (!k.ctrl || !k.alt) return {};
  const QString frame = QStringLiteral("Save your file for paste frame.");
  switch (k.key) {
    case Qt::Key_T:
      return k.shift ? ReferenceFileCommand{StLayerPasteTop, QStringLiteral("-pt.gbr"), QStringLiteral("Save your reference file for paste top.")}
                     : ReferenceFileCommand{291, QStringLiteral("-prt.gbr"), QStringLiteral("Save your reference file for paste top.")};
    case Qt::Key_B:
      return k.shift ? ReferenceFileCommand{StLayerPasteBottom, QStringLiteral("-pb.gbr"), QStringLiteral("Save your reference file for paste bottom.")}
                     : ReferenceFileCommand{292, QStringLiteral("-prb.gbr"), QStringLiteral("Save your reference file for paste bottom.")};
    case Qt::Key_H:
      return {kSelection, QStringLiteral("-Hgl.gbr"), QStringLiteral("Save the Highlight file.")};
    case Qt::Key_F:
      return {StLayerFrame, QStringLiteral("-pf.gbr"), frame, true};
    case Qt::Key_G:
      return k.shift ? ReferenceFileCommand{StLayerFiducialsBottom, QStringLiteral("-fib.gbr"), frame}
                     : ReferenceFileCommand{StLayerFiducialsTop, QStringLiteral("-fit.gbr"), frame};
    case Qt::Key_E:
      return {0, QStringLiteral("-xxx.gbr"), frame};
    case Qt::Key_Q:
      return {1, QStringLiteral(".zip"), QStringLiteral("Save your zip file with all files.")};
    default:
      return {};
  }
}

// Digits other than 6 flip a flag kept in the designer, not the layer's own visibility. With the
// shared flag, Alt+1 shows 291 and sets it, so a following Alt+7 asks to hide 294 instead of
// showing it.
std::pair<int32_t, bool> StencilKeys::AltToggle(int Digit, bool PnpListTop, bool PnpListVisible) {
  // 1 and 7 share the top reference state, 2 and 8 the bottom one.
  bool* state = nullptr;
  int32_t layer = -1;
  switch (Digit) {
    case 1: layer = 291, state = &d.fShowingRefTop; break;
    case 2: layer = 292, state = &d.fShowingRefBot; break;
    case 3: layer = kSelection, state = &d.fShowingHighl; break;
    case 7: layer = 294, state = &d.fShowingRefTop; break;
    case 8: layer = 295, state = &d.fShowingRefBot; break;
    case 6: {
      if (!PnpListVisible) return {-1, false};
      layer = PnpListTop ? StLayerHighlightTop : StLayerHighlightBottom;
      TQelLayerItem* l = layerOf(d, layer);
      // Digit 6 has no flag and reads the layer itself. A missing layer counts as hidden, so the
      // answer is then to show it.
      const bool show = !(l && l->FLayerID.Visible);
      d.ShowLayers({layer}, show ? 1 : 2, false, -1);
      return {layer, show};
    }
    default:
      return {-1, false};
  }
  // ShowLayers takes 1 to show and 2 to hide. The flag is written after the call and holds the
  // same value that is returned.
  const bool show = !*state;
  d.ShowLayers({layer}, show ? 1 : 2, false, -1);
  *state = show;
  return {layer, show};
}

QStringList StencilKeys::HighlightLayerReport() const {
  QStringList out;
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  if (!step) return out;
  // Walks the whole list because layerOf stops at the first match, and several layers may carry
  // the selection ID; each gives its own text.
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    const TQelLayerItem* l = step->FLayers.GetItem(i);
    if (l->LayerID() == kSelection)
      out << (l->FLayerID.Visible ? QStringLiteral("Layer HighLight Found - Visible")
                                    : QStringLiteral("Layer HighLight Found - Not visible"));
  }
  return out;
}

QByteArray StencilKeys::LayerBytes(int32_t LayerID, bool EmptyAllowed) const {
  TQelLayerItem* layer = layerOf(d, LayerID);
  if (!layer || (!EmptyAllowed && layer->FeatureCount() == 0)) return {};
  try {
    // Stencil layers are pastes and drawings: no function of theirs counts copper.
    std::unique_ptr<QBuffer> out =
        layer->ExportToGerberStream(CopperLayers{}, kGerberX2, false, false, false, false);
    // The bytes are returned as a QByteArray of their own, so they outlive the buffer, which is
    // destroyed on return.
    return out ? out->data() : QByteArray();
  } catch (const Exception&) {
    return {};  // a failed export writes no file
  }
}

QByteArray StencilKeys::AllLayersZip() const {
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  if (!step) return {};
  // Built in memory: the save dialog decides where it goes, and each member carries the product
  // number stand-in "100000" in front of its layer name.
  std::unique_ptr<QBuffer> zip;
  step->ExportToGerberStreamZipped(zip, true, QString(), QString(), false, kGerberX2);
  // An empty result means there is nothing to save, the same signal LayerBytes gives.
  if (!zip || zip->size() == 0) return {};
  ZipArchive archive(zip->data(), ZipArchive::Mode::ReadWrite);
  const QString prefix = QStringLiteral("100000");
  // The test keeps the prefix from being doubled: "-pt.gbr" becomes "100000-pt.gbr", while a
  // member already named that way stays as it is.
  for (int i = 0; i < archive.Count(); ++i)
    if (!archive.Name(i).startsWith(prefix)) archive.Rename(i, prefix + archive.Name(i));
  return archive.Commit();
}

// With product number "4711" and suffix "-pt.gbr" the proposal is "4711-pt.gbr". The name fields
// count only while the number is empty, and the chosen field may be empty too, which leaves the
// bare suffix.
QString StencilKeys::ProposedName(const StencilKeyPress& k, const QString& Suffix) const {
  QString base = d.productNumber;
  if (base.isEmpty())
    base = k.key == Qt::Key_H || k.key == Qt::Key_B ? d.controls.idBotName : d.controls.idTopName;
  return base + Suffix;
}

std::vector<std::pair<QString, int32_t>> StencilKeys::ExportChoices() const {
  std::vector<std::pair<QString, int32_t>> out;
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  if (!step) return out;
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    const TQelLayerItem* l = step->FLayers.GetItem(i);
    // The caption takes the first text that is not empty: the layer's name, its file function,
    // then its file suffix. The ID at the end keeps layers with equal names apart, as in "Export
    // Paste @291".
    QString name = l->Name();
    if (name.isEmpty()) name = l->FLayerID.FileFunction();
    if (name.isEmpty()) name = l->FLayerID.FileSuffix(false);
    out.push_back({QStringLiteral("Export ") + name + QStringLiteral(" @") + QString::number(l->LayerID()), l->LayerID()});
  }
  return out;
}
