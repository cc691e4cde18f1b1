#pragma once

// The narrow frame beside a board view: the layers of the viewed board with their visibility and
// colours, the product's documentation files (open, save, add), the load-stage message, the UL
// marks, and a help tab with the viewer's mouse and keyboard controls.

#include "readers/Recognizer.h"
#include "viewer/QelVwrTypes.h"
#include "viewer/ViewerInput.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QIODevice;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabBar;
class TQelLayerItem;
class TQelStepItem;
class TQelViewer;

// The layer colour dialog of every viewer: the 48 basic colours below and up to 16 custom colours
// ("ColorA=rrggbb" ... as the colour values $BBGGRR in hex). Returns the chosen colour ($BBGGRR),
// or nothing when the user cancels. Tests install a hook that answers instead.
extern const int32_t kLayerDialogBasicColors[48];
using LayerColorDialogHook =
    std::function<std::optional<int32_t>(int32_t initial, const QStringList& customColors)>;
LayerColorDialogHook setLayerColorDialogHook(LayerColorDialogHook hook);
std::optional<int32_t> ExecuteLayerColorDialog(int32_t initial, const QStringList& customColors);

// Uploads larger than this are refused before they start: the server takes request bodies up to
// 32 MB, and a file travels base64-encoded (4/3 of its size).
inline constexpr qint64 kMaxAddFileBytes = 20LL * 1024 * 1024;

class TfraQelSidebar final : public QWidget {
  Q_OBJECT
public:
  explicit TfraQelSidebar(QWidget* AOwner = nullptr);
  ~TfraQelSidebar() override;

  void PopulateLayerList();
  void ClearLayerSelection();
  void PopulateFilesList(QIODevice* files, int32_t prodtype);
  void ShowSide(int side);
  void KeyDown(uint16_t& Key, TShiftState Shift);
  void LoadStageChanged(TQelStepItem* Sender);
  void UpdateLayerMenus();

  // Whether a package member of that name and file type is listed in the file mode.
  static bool ShowFileInList(const QString& name,
                             TFileType fileType,
                             TFileMode mode,
                             int32_t prodTypeID);
  // The custom colours of the colour dialog for the viewer's step ("ColorA=rrggbb", ...).
  QStringList LayerCustomColors() const;

  QString CustomHlp() const { return FCustomHlp; }
  void SetCustomHlp(const QString& Value);
  bool EnableComp() const { return FEnableComp; }
  void SetEnableComp(bool V) { FEnableComp = V; }
  TFileMode FileMode() const { return FFileMode; }
  void SetFileMode(TFileMode Value);
  QListWidget* LayerList() const { return clbLayers; }
  QListWidget* FilesList() const { return lbFiles; }
  QString MsgText() const;
  void SetMsgText(const QString& Value);
  QString ProductNr() const { return FProductNr; }
  void SetProductNr(const QString& V) { FProductNr = V; }
  int32_t ProdTypeID() const { return FProdTypeID; }
  // The UL marks as their codes 40 to 43.
  QList<int> ULLayer() const;
  void SetULLayer(const QList<int>& marks);
  QString ULText() const;
  void SetULText(const QString& Value);
  TQelViewer* Viewer() const { return FViewer; }
  void SetViewer(TQelViewer* V) { FViewer = V; }
  TZipStream* ZipFiles() const { return FZipStream.get(); }
  QIODevice* ZipStream() const;
  void SetZipStream(QIODevice* Value);
  // The layer ID of the selected row, -1 when none (the list's Tag).
  int32_t SelectedLayerID() const { return fLayerTag; }

  std::function<void()> OnAddFile, OnTabChange, OnViewCompensate, OnVisChange;
  std::function<void(QListWidget*)> OnLayerClick;

  // The actions, for hosts and tests.
  QAction* mnuCompensate;
  QAction* mnuViewTop;
  QAction* mnuViewBottom;
  QAction* mnuView[10];  // "View layer 1" ... "View layer 10"
  QAction* mnuViewDrill;
  QAction* mnuViewContour;
  QAction* mnuViewNext;
  QAction* mnuViewNone;
  QAction* mnuViewAll;
  QAction* mnuToggle[10];
  QAction* mnuToggleDrill;
  QAction* mnuToggleContour;
  QAction* mnuToggleNext;
  QAction* mnuToggleAll;
  QAction* mnuColor;
  QAction* mnuReset;
  QAction* mnuResetOld;
  QAction* mnuFileAdd;
  QAction* mnuFileSave;
  QMenu* popLayers;
  QMenu* popFiles;
  QTabBar* tab;
  QWidget* pnlContent;  // the layers, files and message lines of "Contents"
  QScrollArea* scroll;  // the help of "Viewer help"
  QLabel* pnlHelp;
  QLabel* pnlMsg;  // the load stage, hidden while empty
  QLabel* pnlUL;   // the UL marks, hidden while there are none

  // Menu commands, as the menus and keys run them.
  void ViewClick(QAction* item);
  void ToggleClick(QAction* item);
  void mnuColorClick();
  void mnuResetClick(bool classic);
  void FileOpen(int row);     // the double-click on a file row
  void mnuFileSaveClick();
  void mnuFileAddClick();
  void popLayersPopup();      // the context menu's enabled and visible states
  void tabChange(int index);

private:
  void fitLayerNames();
  QAction* viewAction(int tag) const;
  TQelStepItem* step() const;
  void layerRowChanged(QListWidgetItem* item);
  void layerSelected();
  void afterLayerChange();
  void releaseZip();
  void addFileRow(const QString& name);
  void sizeFilesList();
  std::optional<QByteArray> memberContent(const QString& name);
  void showText(const QString& title, const QByteArray& bytes);
  void addFile(const QString& path);

  QString FCustomHlp;
  bool FEnableComp = false;
  TFileMode FFileMode = fmAll;
  int FHelpLen = 0;
  int32_t FProdTypeID = 0;
  QString FProductNr;
  TQelViewer* FViewer = nullptr;  // the viewer frame's; not owned
  std::unique_ptr<TZipStream> FZipStream;
  int32_t fLayerTag = -1;
  bool fFilling = false;
  QStringList fWrittenFiles;  // document copies this side bar wrote; the only files it deletes

  QListWidget* clbLayers;
  QSplitter* split;
  QListWidget* lbFiles;
};
