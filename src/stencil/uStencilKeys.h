#pragma once

// The designer's keyboard: which keys reach the viewer, the Alt toggles of the reference and
// highlight layers, and the Ctrl+Alt saves of single layers and of all layers as reference files.

#include "stencil/uStencilModes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

class StencilDesigner;

struct StencilKeyPress {
  int key = 0;  // a Qt::Key; letters upper case
  bool shift = false, ctrl = false, alt = false;
};

// Whether the key goes on to the viewer: R and M never while a mode is active, A and D never
// without Shift or Ctrl, nothing while an edit box has the focus.
bool KeyReachesViewer(const StencilKeyPress& Key, TGraphicsMode Mode, bool FocusInEdit);

// What a Ctrl+Alt save writes: the layer (-1 none, 0 the layer the user picks, 1 every layer as a
// zip), the file-name suffix and the save dialog's title.
struct ReferenceFileCommand {
  int32_t layer = -1;
  QString suffix;
  QString title;
  bool emptyAllowed = false;  // the frame is written even without features
};
ReferenceFileCommand ReferenceFileFor(const StencilKeyPress& Key);

// The designer side of the keys: Alt toggles and the bytes of the reference files.
class StencilKeys {
public:
  explicit StencilKeys(StencilDesigner& Designer) : d(Designer) {}
  // Alt+1, 2, 3, 7, 8 (and 6 with the component list's side): the layer shown or hidden.
  // Returns the layer and whether it is now shown; layer -1 when the digit means nothing.
  std::pair<int32_t, bool> AltToggle(int Digit, bool PnpListTop, bool PnpListVisible);
  // Alt+5: one text per selection layer of the step.
  QStringList HighlightLayerReport() const;
  // The layer as Gerber X2; empty when it is missing, has no features (unless EmptyAllowed) or the
  // export fails.
  QByteArray LayerBytes(int32_t LayerID, bool EmptyAllowed) const;
  // Every layer zipped under the name "100000".
  QByteArray AllLayersZip() const;
  // The proposed file name: product number, else the top (or, for H and B, the bottom) name field.
  QString ProposedName(const StencilKeyPress& Key, const QString& Suffix) const;
  // Ctrl+Alt+E: a caption per layer ("Export <name> @<ID>") and the layer IDs in the same order.
  std::vector<std::pair<QString, int32_t>> ExportChoices() const;

private:
  StencilDesigner& d;
};
