#pragma once

// Making the board ready for publishing, the owner question and the stencil publish package
// (layer Gerber files, "StencilPublishInfo.txt" and "StencilSpecs.txt" in one zip).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QBuffer;
class TQelBoard;
struct TQelLayerID;
class TtrnProduct;

struct StencilPublishZipResult {
  int LayersAdded = 0;
  QStringList PasteMembers;  // the paste layers written, by member name
  bool Written = false;      // false: no paste layer, no package
};

// Whether the package of a side (the top one, or the bottom one; both on one stencil with
// BothSidesOnOne) has a file of a layer with this ID.
bool StencilPackageTakesLayer(const TQelLayerID& Id, bool IsTop, bool BothSidesOnOne);
// Writes the package into Stream. Without any paste layer nothing is written and the user is told;
// fewer than two layers otherwise only warn.
StencilPublishZipResult BuildStencilPublishZip(TQelBoard& Board,
                                               QBuffer& Stream,
                                               const QString& ProductNumber,
                                               const QString& PublishInfo,
                                               bool IsTop,
                                               bool BothSidesOnOne,
                                               const TtrnProduct* Product);
bool PrepareStencilForPublish(TQelBoard& Board, bool IsTop, bool BothSidesOnOne, int32_t FrameId);

// The owner dialog: the chosen company's ID, 0 for the user's own, negative when cancelled. The
// designer installs the real dialog; tests script the answer.
using StencilOwnerDialog = std::function<int32_t(const QString& ProductNumber, const QString& ProductName, QString& CompanyName)>;
StencilOwnerDialog setStencilOwnerDialog(StencilOwnerDialog Dialog);
struct StencilUserRights {
  bool AllowOffice = false;
  int32_t UserBrvCoID = 0;
};
bool SelectStencilProductOwner(QString& CompanyName,
                               int32_t& OwnerId,
                               const QString& ProductNumber,
                               const QString& ProductName,
                               const StencilUserRights& User);
