#pragma once

// The outline page of the import window: turns the chains selected in the graphic editor into
// outer, inner, track or scoring routes with a checked cutter diameter and depth (RouteRules), lists
// the board's routes and chooses the layer chains are picked on. It talks through its events only.

#include "camimport/MainGraphic.h"

#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class TfraTabRoute final : public QWidget {
  Q_OBJECT
public:
  using TAddRouteEvent = std::function<void(QObject* sender, int mode, int32_t dia, bool plated, int32_t depth)>;
  using TDeleteRouteEvent = std::function<void(QObject* sender, const QString& ids, bool empty)>;
  using TLayersRequestEvent = std::function<void(QObject* sender, QString& csvLayerID)>;
  using TLayerSelectEvent = std::function<void(QObject* sender, int32_t LayerID)>;
  using THelpEvent = std::function<void(int helpContext)>;

  explicit TfraTabRoute(QWidget* parent = nullptr);

  void Clear();
  void ShowFrame();
  // The chain kinds of the graphic editor's selection.
  void EnableRouteButtons(const TChainTypes& ct);
  void DisableRouteButtons();
  void AddRoutes(int mode, int32_t dia, bool plated, const QString& ids, int32_t depth);
  void ClearSelection();
  // Leaves the active-layer box empty without telling the editor; shown again, the frame picks the
  // board outline layer.
  void DeselectActiveLayer();
  int32_t CutterDia();  // 0 (after the message) when the box's text is refused
  void SetCutterDia(int32_t Value);
  int Count() const;
  bool CouldBePanel() const { return Count() > 1; }
  int32_t MaxDepth() const;
  int32_t MinDia() const;
  int HelpContext() const { return fHelpContext; }

  // What the buttons and the popup do.
  void AddClicked(int mode);
  void ClearClicked();
  void ClearAllClicked();
  void RefreshPopup();
  void FillLayers();

  TLayerSelectEvent OnActiveLayerSelect;
  TAddRouteEvent OnAddRoutes;
  TDeleteRouteEvent OnDeleteRoutes;
  TDeleteRouteEvent OnHighlightRoutes;
  TLayersRequestEvent OnLayersReq;
  THelpEvent OnHelp;

  QComboBox* ComboBox1 = nullptr;
  QLabel* ElLabel1 = nullptr;
  QPushButton* btnOuter = nullptr;
  QPushButton* btnInner = nullptr;
  QPushButton* btnTrack = nullptr;
  QPushButton* btnScore = nullptr;
  QCheckBox* chkPlated = nullptr;
  QLabel* lblCutDia = nullptr;
  QComboBox* cmbCutDia = nullptr;
  QRadioButton* rbThru = nullptr;
  QRadioButton* rbTop = nullptr;
  QRadioButton* rbBot = nullptr;
  QLineEdit* edtDepth = nullptr;
  QTreeWidget* eltcontour = nullptr;
  QMenu* popContour = nullptr;
  QAction* mnuModify = nullptr;
  QAction* mnuClear = nullptr;
  QAction* mnuClearAll = nullptr;

private:
  void activeLayerChanged();
  void selectionChanged();
  void setHelp(int help);
  bool firstIsOdb() const;

  QStringList fLayerIDlist;
  int fHelpContext = 5000;
  bool fFilling = false;
};
