#pragma once

// The board viewer that module windows embed: the side bar beside the image frame with its
// interactive viewer. The frame owns the board it shows and fills it from a board stream, a
// product number, an assembly over its base board, the Gerber files of an assembly package, a
// production mix, or a batch of products packed into a new panel.

#include "geometry/QelBase.h"
#include "viewer/QelVwrTypes.h"
#include "viewer/ViewerInput.h"

#include <QBuffer>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QIODevice;
class QListWidget;
class QSplitter;
class TQelBoard;
class TQelStepContainer;
class TQelViewer;
class TfraQelImg;
class TfraQelSidebar;
class TtrnProduct;

class TfraQelVwr final : public QWidget {
  Q_OBJECT
public:
  explicit TfraQelVwr(QWidget* AOwner = nullptr);
  ~TfraQelVwr() override;

  // Shows Value (nullptr: a new empty board, so the viewer never refers to a freed one). The
  // board replaced is freed, or, with DontFreeOldBoardOnAssign, handed back to the caller.
  std::unique_ptr<TQelBoard> SetBoard(std::unique_ptr<TQelBoard> Value);
  TQelBoard* Board() const { return FBoard.get(); }

  // A board stream with its files list (files.txt) for the product prod.
  void Load(QIODevice* qel, QIODevice* files, const TtrnProduct& prod);
  // Loads the product of that number from the server.
  void Files(const QString& AFile);
  QString ProdNr() const { return FProdNr; }
  void SetProdNr(const QString& Value);
  // Why the product last asked for by number shows no board, in words for the user; empty when
  // it shows its board, or when the frame has told the user itself (the server had no package).
  // A module that needs the board says this rather than show an empty view.
  QString NoBoardReason() const { return fNoBoardReason; }
  // Lays the X2 Gerber layers of an assembly package over the board shown.
  QString ProdNrAssy() const { return FProdNr; }
  void SetProdNrAssy(const QString& Value);
  QString MixNr() const { return FMixNr; }
  void SetMixNr(const QString& AMixNr);
  // A new panel of Dimensions (nm) with the products of ABatch ("number=count" lines), packed by
  // the packing hook. False when the packing was cancelled, no packing is installed or a line
  // failed (told to the user).
  bool SetBatch(const QString& ABatch,
                TQelPoint Dimensions,
                const TQelBox& FrameOffset,
                int32_t ARouteWidth,
                int32_t AKeepOutDist);
  void AddToBatch(const QString& AProdNr,
                  int ANumOfInstances,
                  int32_t ARouteWidth,
                  int32_t AKeepOutDist);
  // Packs the instances of a batch panel and applies the best placement; true when done. The
  // packing dialog installs it (it shows a viewer itself, so this folder cannot link it).
  using BatchPacker =
      std::function<bool(TQelStepContainer& panel, const TQelBox& frameOffset, TQelViewer& viewer)>;
  static BatchPacker setBatchPacker(BatchPacker packer);

  void AdjustDefaultLayers();
  void PopulateLayerList();
  void ShowBound();
  void ShowSide(int i);
  void ShowViewMode();
  void HideBoundAndPos();
  void ClearLayerSelection();
  void KeyDown(uint16_t& Key, TShiftState Shift);
  void KeyUp(uint16_t& Key, TShiftState Shift);
  // A wheel turn the host received: taken when the point (global) lies on the image.
  void MouseWheel(TShiftState Shift, int WheelDelta, QPoint MousePos, bool& Handled);

  QString CustomHlp() const;
  void SetCustomHlp(const QString& V);
  bool DisableMeasure() const;
  void SetDisableMeasure(bool V);
  bool DisableMouse() const;
  void SetDisableMouse(bool V);
  TFileMode FileMode() const;
  void SetFileMode(TFileMode V);
  bool FlattenOnLoad() const { return FFlatten; }
  void SetFlattenOnLoad(bool V) { FFlatten = V; }
  TfraQelImg* Img() const { return FImg; }
  bool ImgEnabled() const;
  void SetImgEnabled(bool V);
  QListWidget* LayerList() const;
  QBuffer* ProdMS() const { return FProdMs.get(); }
  bool ShowMixFrame() const { return FShowMixFrame; }
  void SetShowMixFrame(bool V) { FShowMixFrame = V; }
  TfraQelSidebar* SideBar() const { return FSidebar; }
  TQelViewer* Viewer() const { return FViewer; }
  // The UL marks as their codes 40 to 43 (the side bar's).
  QList<int> ULLayer() const;
  void SetULLayer(const QList<int>& marks);
  TZipStream* ZipFiles() const;
  QIODevice* ZipStream() const;
  void SetZipStream(QIODevice* V);
  bool DontFreeOldBoardOnAssign() const { return FDontFreeOldBoardonAssign; }
  void SetDontFreeOldBoardOnAssign(bool V) { FDontFreeOldBoardonAssign = V; }
  QString ExtraText(int i) const;
  void SetExtraText(int i, const QString& V);
  QString ExtraHint(int i) const;
  void SetExtraHint(int i, const QString& V);
  // The frame's own key handling, run first (the host's).
  std::function<void(uint16_t& Key, TShiftState Shift)> OnKeyDown, OnKeyUp;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  void afterLoad(bool sortLayers);
  void showBoard(bool given);
  void holdViewer();
  void releaseViewer();
  void passULMarks();
  void clearProdMs();
  void loadProduct(const QString& number);
  template <class F>
  void guarded(F&& body);

  std::unique_ptr<TQelBoard> FBoard;
  std::unique_ptr<TQelBoard> fPlaceholder;  // what the viewer shows while an opener works
  bool FFlatten = false;
  bool FForceRedraw = false;
  TfraQelImg* FImg;
  QString FMixNr;
  std::unique_ptr<QBuffer> FProdMs;
  QString FProdNr;
  QString fNoBoardReason;
  bool FShowMixFrame = false;
  TfraQelSidebar* FSidebar;
  TQelViewer* FViewer;  // the image frame's
  bool FDontFreeOldBoardonAssign = false;
  QWidget* pnlSidebar;
  QSplitter* split;
};
