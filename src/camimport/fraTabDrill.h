#pragma once

// The drill page of the import window: the linked drill files, the tools of the active file and the
// global drill settings. Files and tools are TDrillFiles'; this frame shows them in two grids and
// reports every change through its events, which the window applies to the board.

#include "camimport/DrillTools.h"

#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TDrillMenu;

class TfraTabDrill final : public QWidget {
  Q_OBJECT
public:
  using TNotifyEvent = std::function<void(QObject* Sender)>;
  using TDepthChange = std::function<void(int32_t FileID, int32_t DrillDepth)>;
  using TToolChange = std::function<void(int32_t FileID, int32_t ToolNr, int32_t Size, bool Plated)>;
  using TShowDrillImage = std::function<void(int32_t LayerID, bool vis)>;
  using TShowTool = std::function<void(int32_t LayerID, int32_t ToolID, bool vis)>;
  using TPlugTool = std::function<void(int32_t DrillID, int32_t ToolID, int32_t LayerID, bool Remove)>;
  using TToolListChange = std::function<void(int32_t FileID, const QString& ToolString)>;
  using THelpEvent = std::function<void(int helpContext)>;

  explicit TfraTabDrill(QWidget* parent = nullptr);

  void Clear();
  void StyleGrids();
  void AddFile(int32_t FileID, int32_t LayerID, const QString& FileName, int32_t DrillDepth);
  void RemoveFile(int32_t id);
  void ChangeDepth(int32_t FileID, int32_t DrillDepth);
  void SetVisibility(int32_t LayerID, bool vis);
  void TurnOffAllLayers();
  void UnplateAll();
  QString ToolList(int32_t FileID) const { return fFiles.ToolList(FileID); }
  void SetToolList(int32_t FileID, const QString& s);
  QString CommonName() const { return fCommonName; }
  void SetCommonName(const QString& s);
  void LoadToolTree();
  TDrillFile* ActiveFile() const;
  int ActiveFileIdx() const { return fActiveFileIdx; }
  // Makes row n of the file grid (from 1) the active file, as selecting it does.
  void SelectFileRow(int row);
  int32_t LayerOf(int32_t FileID) const { return fFiles.LayerOf(FileID); }
  int32_t DepthOfLayer(int32_t LayerID) const { return fFiles.DepthOfLayer(LayerID); }
  int32_t Layers() const { return FLayers; }
  void SetLayers(int32_t n) { FLayers = n; }
  const TDrillFiles& Files() const { return fFiles; }
  TDrillFiles& Files() { return fFiles; }

  // Applies a pasted tool table to the active file ("&Paste tool sizes from clipboard" reads the
  // clipboard and calls this).
  void PasteTools(const QString& text);
  // The via items for the tool row under the last press (row from 1); Remove takes the treatment off.
  void ChooseViaItem(int row, int32_t layerID);
  void RemoveViaItem(int row);
  // The drill-layer popup's entries, by tag, for the active file.
  void DrillLayerChosen(int32_t tag);
  void PreparePopLayerDrill();
  void GlobalButton(int tag);
  // Ends an edit of the diameter cell of tool row row (from 1) with text.
  void EditDiameter(int row, const QString& text);

  TNotifyEvent OnLayersReq;
  TNotifyEvent OnDrillScale;
  TDepthChange OnDepthChange;
  TToolChange OnToolChange;
  TShowDrillImage OnShowDrillImage;
  TShowTool OnShowTool;
  TPlugTool OnPlugTool;
  TToolListChange OnToolListChange;  // kept for the window; the frame does not raise it
  THelpEvent OnHelp;

  QTableWidget* grdFiles = nullptr;
  QTableWidget* grdTools = nullptr;
  QLabel* pnlActive = nullptr;
  QComboBox* cmbUnit = nullptr;
  QMenu* popToolsDrill = nullptr;
  QMenu* mnuVia = nullptr;
  QAction* mnuPaste = nullptr;
  QAction* mnuRemoveVia = nullptr;
  QAction* mnuAboutVia = nullptr;
  TDrillMenu* popLayerDrill = nullptr;
  QWidget* pnlDrillFiles = nullptr;
  QGroupBox* grpGlobal = nullptr;
  // The online page about via protection (the setting's default when the configuration has none).
  static QString ViaManualUrl();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void layersReq();
  void showFileRow(int i);
  void showToolRow(int row, const TDrillTool& t);
  void reportTool(const TDrillTool& t);
  void toolsPopup(QPoint pos);
  void filesItemChanged(QTableWidgetItem* item);
  void toolsItemChanged(QTableWidgetItem* item);
  void resizeFilesPanel();
  void setPlating(bool plated);

  TDrillFiles fFiles;
  int fActiveFileIdx = -1;
  int fCol = -1, fRow = -1;
  QString fCommonName;
  int32_t FLayers = 0;
  bool fLoading = false;
};
