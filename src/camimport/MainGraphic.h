#pragma once

// The logic of the import's graphic editor: the import board with its four work layers, the
// file table, loading and showing layers, route tools, routes and contours, the Gerber export of
// the import, the board queries and the design checks. No widgets: the frame (fraMainGraphic)
// puts the viewer on top and answers the view hooks; questions go through platform/Messages.

#include "camimport/ImportLayers.h"
#include "geometry/QelBase.h"
#include "geometry/QelLayers.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QBuffer;
class QIODevice;
class TQelBoard;
class TQelFeature;
class TQelFeSegment;
class TQelFeSlotItem;
class TQelLayerItem;
class TQelPolyStepItem;
class TQelShDrillTool;
class TODBJob;

// One row of the import window's ODB++ layer tree: the file ID (the row's tag), the linked layer
// ID (cell 1, 0 when none) and the object ID of the job's layer item (cell 0).
struct TODBLayerRow {
  int32_t FileID = 0;
  int32_t LinkedLayerID = 0;
  int32_t ObjectID = 0;
};

enum TGraphicMode : uint8_t {
  gmNone, gmDrillAlign, gmRouteSelect, gmPadstack, gmFiducial, gmRemark, gmPlaceBV, gmPlaceUL,
  gmPlacePB, gmPlaceCE, gmPlaceWEEE, gmPlaceRecycle, gmPlaceESD, gmPlaceRoHS, gmPlaceAnnot,
  gmPlaceBarCode, gmPlaceDataMatrix, gmPlaceText, gmPnPAlign, gm356Align
};
enum TPadMode : uint8_t { pmDrill, pmPad, pmBoth, pmNone, pmPnP, pmPads, pm356 };
enum TSelectMode : uint8_t { smSelect, smSelectChain, smSelectAdd, smSelectSub };
enum TChainType : uint8_t { ctClosed, ctOrthogonal, ctSingle, ctEmpty };
using TChainTypes = std::bitset<4>;
using TMarkSet = std::bitset<256>;

// The layer radio buttons of the symbol bar, in the order the bar shows them.
enum TSymLayerButton : uint8_t { slbLegendTop, slbLegendBot, slbMaskTop, slbMaskBot, slbNone };

// The settings of the symbol and fiducial tool bars that the placing routines read. The frame
// keeps them in step with its controls; tests set them directly.
struct TSymbolBar {
  bool SideBot = false;                 // "Bottom" checked (else "Top")
  TSymLayerButton Layer = slbLegendTop;  // the layer group; slbNone when nothing is checked
  int Rotation = 0;                     // index of the rotation combo: 0, 90, 180, 270 degrees
  bool Vert = false;                    // orientation "Vert" (else "Horz")
  bool MarkSize = false;                // placement method "Mark size" (else "As drawn")
  double FontHeightMm = 1.2;
  QString Text;                         // the text field, untrimmed
  double CuMm = 1.0, SmMm = 2.0;        // fiducial copper and mask diameters
  bool CuSquare = false, SmSquare = false;
  bool FidTop = true, FidBot = false, FidPaste = false;
};

// A file linked to a layer that already holds one.
class ELayerNotVacantException : public std::runtime_error {
public:
  explicit ELayerNotVacantException(const QString& layer)
      : std::runtime_error(layer.toStdString()) {}
};
// Raised around the import window's parsing; nothing here raises it.
class EGerber2DrillException : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Tags of the contour layer's route tools.
inline constexpr int32_t kDefaultRouteDia = 2400000;
inline constexpr int32_t kContourLineWidth = 100000;
// Endpoint marks on the highlight layer are user shapes named with this prefix and an angle.
inline constexpr char kEndpointPrefix[] = "EP";

class TMainGraphic {
public:
  using TNotifyEvent = std::function<void(void* Sender)>;
  using TAfterSelectEvent = std::function<void(void* Sender, TChainTypes ChainTypes, int size)>;
  using TAutoContourEvent =
      std::function<void(void* Sender, const QString& Info, int mode, int dia)>;
  using TAddNotationMarkLayer = std::function<void(bool isTop, int FileID)>;
  using TRequestDrillDepthEvent = std::function<void(int layerid, int& drilldepth)>;
  using TRequestProductInfoEvent = std::function<void(QString& cbd, int& surfaceid)>;

  TMainGraphic();
  ~TMainGraphic();
  TMainGraphic(const TMainGraphic&) = delete;
  TMainGraphic& operator=(const TMainGraphic&) = delete;

  // Events; an unassigned one is skipped.
  TAfterSelectEvent OnAfterSelection;
  TAutoContourEvent OnAutoContour;
  TNotifyEvent OnBeforeSelection;
  TAddNotationMarkLayer OnAddNotationMarkLayer;
  TNotifyEvent OnChangeUnit;
  TNotifyEvent OnForceContour;  // Sender: the route brush (TQelShape*)
  TNotifyEvent OnGModeChange;
  TNotifyEvent OnMirror;
  TNotifyEvent OnShowBotLayer;
  TNotifyEvent OnShowSymbols;  // Sender: the remark layer after a remark, else the editor or null
  TNotifyEvent OnShowTopLayer;
  TRequestDrillDepthEvent OnRequestDrillDepth;
  TRequestProductInfoEvent OnRequestProductInfo;

  // What the frame does with the board on screen. The model calls these at the points where the
  // board refresh sequence hands the board to the view; unset, nothing is drawn.
  struct ViewHooks {
    std::function<void(TQelBoard*)> showBoard;  // SetBoard, draw, zoom, refresh
    // The board shown again with other layers visible: drawn in the view the user left it in.
    std::function<void(TQelBoard*)> showLayers;
    std::function<void()> fitZoom;  // the zoom fits the board shown; the next draw shows it
    std::function<void()> redraw;
    std::function<void()> boardSizeChanged;
    std::function<void(int32_t)> setZoomMargin;
    std::function<int32_t()> zoomMargin;
    std::function<void(TQelLayerColors*)> setColors;  // the table stays the model's
    // A board is about to be freed: the view lets go of it (and looks at the current board).
    std::function<void(TQelBoard* freed)> releaseBoard;
    // The frame's part of a mode change (tool bars, radio buttons, view), run before the event;
    // false when it has changed the mode again itself, which then raised the event.
    std::function<bool()> applyMode;
    // Routes were made from the selection: its end points are gone, "Show endpoints" goes off.
    std::function<void()> endpointsOff;
  } View;

  // Construction and reset.
  void Clear();
  TQelLayerItem* GetFile(int32_t id) const { return FFiles.FileLayer(id); }

  // Properties.
  const TImportLayers& Files() const { return FFiles; }
  TQelBoard* Board() const { return FBoard.get(); }
  TQelBoard* PreviewBoard() const { return FBoardFile.get(); }
  int32_t ActiveLayer() const { return FActiveLayer; }
  void SetActiveLayer(int32_t Value);
  const TQelLayerColors& ColorScheme() const { return FColors; }
  void SetColorScheme(const TQelLayerColors& c) { FColors = c; }
  const TQelLayerColors& GrayedColors() const { return FGrayedColors; }
  const QString& ContourEditor() const { return fContourEditor; }
  void SetContourEditor(const QString& s) { fContourEditor = s; }
  int32_t DefaultRout() const { return FDefaultRout; }
  void SetDefaultRout(int32_t v) { FDefaultRout = v; }
  bool DisableMeasure() const { return FDisableMeasure; }
  void SetDisableMeasure(bool v) { FDisableMeasure = v; }
  TGraphicMode GraphicMode() const { return FGraphicMode; }
  // Setting the current mode again does nothing; a text or bar-code mode without a linked
  // legend warns and takes the UL mode instead (rules in GraphicModeRules).
  void SetGraphicMode(TGraphicMode m);
  // The quick-help context of the mode, 2000-2910; 0 when the mode set none.
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int context) { FHelpContext = context; }
  TSelectMode SelectMode() const { return FSelectMode; }
  const QString& MessageToCAM() const { return fMessageToCAM; }
  void SetMessageToCAM(const QString& s) { fMessageToCAM = s; }
  const std::vector<int32_t>& ContourIDs() const { return FContourIDs; }
  bool RouteHighlight() const { return FRouteHighlight; }
  // The next press after HighlightRoutes takes the routes off the highlight layer.
  void EndRouteHighlight() {
    ClearSelection();
    Redraw();
    FRouteHighlight = false;
  }
  int32_t OuterTool(int tag) const { return FOuterTools.at(static_cast<size_t>(tag - 90)); }
  TQelPoint DrillOffset() const { return FDrillOffset; }
  void SetDrillOffset(TQelPoint p) { FDrillOffset = p; }
  int32_t ZoomMargin() const;
  void SetZoomMargin(int32_t v);
  TQelLayerItem* LayHighlight() const { return FLayHighlight; }
  TQelLayerItem* LayContour() const { return FLayContour; }
  TQelLayerItem* LaySymbol() const { return FLaySymbol; }
  TQelLayerItem* LayRemark() const { return FLayRemark; }

  // Colours from the per-user configuration: [CustomColors] and [Import] DrillColor.
  void ReadColors();

  // --- loading and showing layers ------------------------------------------------------------
  void LoadImage(int32_t FileID, int32_t LayerID, std::unique_ptr<TQelLayerItem> img);
  void ReplaceImage(int32_t FileID, int32_t LayerID, std::unique_ptr<TQelLayerItem> img);
  // Takes over the job's board as the working board and adds the work layers it lacks.
  void LoadODB(TODBJob& job, const std::vector<TODBLayerRow>& elt);
  void TransformDrill(int mode);
  int PlugTool(int32_t DrillID, int32_t ToolID, int32_t LayerID, bool Remove);
  void ShowFile(std::unique_ptr<TQelLayerItem> img, bool Drill);
  void ShowTwoFiles(std::unique_ptr<TQelLayerItem> img1, std::unique_ptr<TQelLayerItem> img2);
  void ShowDrillFile(int32_t LayerID, bool vis);
  void ShowAllTools(int32_t LayerID);
  void SetTool(int32_t LayerID, int32_t ToolNr, int32_t Size, bool Plated);
  void SetTool(int32_t LayerID, const QString& ToolList);
  void SetToolVisibility(int32_t layerID, int32_t ToolNr, bool vis);
  void SetVisibility(const QString& csvLayerID);
  // Gives the board's layer item itemID the layer ID layerID, shown exactly when it is above 0
  // (0 unlinks it), and shows the board again in the view the user left.
  void RelinkLayerItem(int32_t itemID, int32_t layerID);
  void TurnOffAllLayers();
  void ResetColors();
  void Redraw();
  // While a hold lives, loading keeps the board's boxes and layer order up to date but hands the
  // board to the view (or redraws it) only once, when the last hold ends: linking many files
  // draws it once.
  class DrawingHold {
  public:
    explicit DrawingHold(TMainGraphic& g) : fGraphic(g) { ++g.fDrawingHolds; }
    ~DrawingHold();
    DrawingHold(const DrawingHold&) = delete;
    DrawingHold& operator=(const DrawingHold&) = delete;

  private:
    TMainGraphic& fGraphic;
  };
  void ScaleBoard() {}
  bool IsParsed(int32_t FileID) const { return FFiles.FileLayer(FileID) != nullptr; }

  // --- route tools and contour helpers -------------------------------------------------------
  TQelShDrillTool* RouteTool(int kind, int32_t AWidth, bool Plated);
  static bool SameTag(const TQelFeature& A, const TQelFeature& B);
  static bool NearEndpoint(const TQelFeature& feature, TQelPoint point);
  static std::unique_ptr<TQelPolyStepItem> SegmentToStep(const TQelFeature& feature);
  static std::unique_ptr<TQelFeSlotItem> SegmentToSlot(const TQelFeature& feature,
                                                       TQelShDrillTool* ADrillTool,
                                                       int32_t tag,
                                                       bool Plating);

  // --- routes and contours -------------------------------------------------------------------
  QString AddRoutes(int mode, int32_t dia, bool plated, int32_t depth);
  QString AddRoute(std::unique_ptr<TQelFeSlotItem> f, int mode, int32_t dia, bool plated);
  void AddRouteLayer(TQelLayerItem* img, const QString& fresedim);
  void AutoContour();
  void DeleteRoutes(const QString& ids);
  bool ValidContour();
  void ClearSelection();
  TChainTypes DetermineChainTypes();
  bool CanCompensate(TQelFeSlotItem& route, int32_t dia) const;
  void AddEndpointMarks(const TQelFeSegment& segment);
  void HideEndpoints();
  // Marks the ends of the selection's lines and arcs and draws its other shapes thin.
  void ShowEndpoints();
  // The contour editor on a layer's last set: 0 nothing to edit, 1 no edits, 4 edits applied.
  // The editing dialog is the caller's: it gets the segment lines and returns the edit list.
  int EditContour(TQelLayerItem* layer, const std::function<QString(const QString&)>& dialog);
  // Copies features into the highlight layer as a selection would (tags kept, own brushes).
  void SelectIntoHighlight(const std::vector<const TQelFeature*>& features);
  void btnSelectClick(int tag);
  // Selects the active layer's lines and arcs in box (board nm) into the highlight layer as the
  // selection mode says; polygons are taken as their outlines, padsOnly takes routable pads.
  void SelectInRect(const TQelBox& box, bool padsOnly);
  // The smallest stroke or pad width of the selection (endpoint marks left out); 0.1 mm if none.
  int32_t SelectionSize() const;
  // Shows the routes whose tags are listed (comma list) on the highlight layer.
  void HighlightRoutes(const QString& ids);

  // --- placing marks -------------------------------------------------------------------------
  // The standard mark of the current symbol mode scaled into box on layer; a box below the
  // mark's minimum is refused with a message. Mirrored marks read from the bottom side.
  bool PlaceSymbol(TQelLayerItem* layer, const TQelBox& box, bool mirrored);
  // Removes what the current mode places (identifier marks in gmNone).
  void RemoveModeSymbols();

  // The placing routines of the marking modes, in board coordinates (MainGraphicPlace.cpp).
  // Each refusal shows its message and leaves the board as it was; true when something was placed.
  TSymbolBar Symbols;
  TQelPoint MarkSize() const { return FMarkSize; }
  void SetMarkSize(TQelPoint p) { FMarkSize = p; }
  bool MarkTopCreated() const { return FMarkTopCreated; }
  bool MarkBotCreated() const { return FMarkBotCreated; }
  void SetMarkBotCreated(bool v) { FMarkBotCreated = v; }
  bool MarkNoNotExistAsked() const { return FMarkNoNotExistAsked; }
  void SetMarkNoNotExistAsked(bool v) { FMarkNoNotExistAsked = v; }
  // The legend or mask layer of the layer group, creating a missing legend (registered as a new
  // file); null with a message when there is none. The layer's last set is dark afterwards.
  TQelLayerItem* MarkLayer();
  // The identifier mark's tag 50-57 from the rotation and the side.
  int IDMarkTag() const;
  bool AddIDMark(TQelPoint p, int tag);
  // The UL rectangle for a drag from press by (dx, dy) nm (Y up): a standard size, or the dragged
  // size with custom (Ctrl held at the press) when that is smaller than a standard box.
  static TQelBox MakeULBox(TQelPoint press, int64_t dx, int64_t dy, bool custom);
  // The tag from the layer group, then AddULRect.
  bool PlaceULRect(const TQelBox& box);
  bool AddULRect(const TQelBox& box, int tag);
  // The current symbol mode's mark in box on MarkLayer, mirrored unless a top layer is chosen.
  bool PlaceModeSymbol(const TQelBox& box);
  bool PlaceAnnotField(const TQelBox& box);
  bool PlaceBarCode(TQelPoint p);
  bool PlaceDataMatrix(TQelPoint p);
  bool PlaceTextMark(TQelPoint p);
  // A remark circle in box with the text's lines beside it; the block goes to MessageToCAM.
  bool PlaceRemark(const TQelBox& box, const QString& text);
  bool PlaceFiducial(TQelPoint p);
  // The side and layer buttons: "Top"/"Legend top" (top, legend) and their bottom partners
  // check each other; a missing legend asks where the mark goes. Symbols is updated.
  void rbLayerClick(bool top);
  void rbSMtopClick();
  void rbSMBotClick();

  // --- two-pick alignment of the align modes -------------------------------------------------
  // One pick, a board box around the object. Returns the help context of the next pick, or 0
  // when nothing was found (picked again) or when the second pick has aligned the layers.
  int AlignPick(const TQelBox& box);
  bool AlignAnchored() const { return FAlignAnchored; }
  TPadMode PadMode() const { return FPadMode; }
  TQelPoint DrillFromPt() const { return FDrillFromPt; }
  void ResetAlignment();
  // Moves the layers the current align mode aligns; drill offsets add up for later drill files.
  void OffsetAlignedLayers(TQelPoint offset);
  // Drill data lying apart from the copper is brought to its south-west corner.
  void OffsetDrillsToCopper();
  void btnSelectClearClick() { ClearSelection(); Redraw(); }

  // --- Gerber export ---------------------------------------------------------------------------
  bool ExportGerber(int32_t LayerID, QIODevice& s, bool& pos, bool LayerIDIsFileID);
  bool ExportGerberMerged(int32_t LayerID, const QStringList& ts, QIODevice& s);
  bool ExportContourAsGerber(int32_t LayerID, QIODevice& gbrFile, QIODevice& FreseDim,
                             QString& msg);

  // --- board queries -------------------------------------------------------------------------
  TQelBox BoardSize() const;
  float BoardArea() const;
  float DrillRatio();
  float GoldT() const { return goldArea(771); }
  float GoldB() const { return goldArea(1027); }
  bool HasCarbon() const;
  bool HasHalfMoon() const;
  bool HasKapton() const;
  bool HasPlatedSlots() const;
  bool HasRemark() const;
  bool HasScoring() const;
  TMarkSet Marks() const;
  int ViaFilling() const;
  void AdjustZero(bool revert);
  QString AnnotationFieldReport() const;
  void GrayInactiveLayers();
  // A product file of the import board, built on a copy: the live board keeps its layers, IDs
  // and names. Holds "fresedim.txt" with the contour tools' diameters.
  std::unique_ptr<QBuffer> GetQelStream(const QString& ProdName, const QString& BoardSpecs,
                                        const QString& PubInfo, const QString& DrillMap,
                                        const QString& StepName);
  // The alignment pick: the one hole, component, test pad or pad in box (board coordinates).
  void GetReferencePoint(const TQelBox& box, TPadMode& mode, TQelPoint& point);

  // --- design checks -------------------------------------------------------------------------
  TQelPoint MinRing() { return MinRing(DrillSpans()); }
  // The drill layers' spans, asked of OnRequestDrillDepth on the calling thread: a worker that
  // measures the ring takes them along rather than call into the window.
  QHash<int32_t, int32_t> DrillSpans();
  // Called off between holes when its thread's cancel flag is set (ECancelled, FMinRing kept).
  TQelPoint MinRing(const QHash<int32_t, int32_t>& spans);
  TQelPoint MinTrack();
  int32_t MinNPClear();
  bool NotationIsHiRes();
  bool IsDrillsInsideContour() const;
  int RoutCount() const;
  float RoutLength() const;
  int RoutMinDia() const;

private:
  std::unique_ptr<TQelBoard> NewBoard();
  void boardRefresh();
  void addMaskWarning(int32_t ALayerID);
  bool commonExport(TQelLayerItem& layer, QIODevice& s, bool& wrote);
  float goldArea(int32_t id) const;
  int nextRouteNumber() const;
  TQelLayerItem* boardLayer(int32_t id) const;
  void dropRoute(TQelFeSlotItem* route, size_t idsBefore, QStringList& members);
  bool askSize(int32_t dia, const QString& padSize, const QString& extra);
  std::vector<TQelFeSlotItem*> routes() const;
  // Runs a placement on layer and remembers the sets and shapes it added, so that the removal
  // can take them out again once they are empty or unused.
  bool tracked(TQelLayerItem& layer, const std::function<bool()>& place);
  void dropPlacedLeftovers();
  bool addAnnotField(TQelLayerItem& layer, const TQelBox& box);
  void forEachDrillLayer(const std::function<void(TQelLayerItem&)>& f) const;

  int32_t FActiveLayer = 0;
  std::unique_ptr<TQelBoard> FBoard;
  std::unique_ptr<TQelBoard> FBoardFile;
  int fDrawingHolds = 0;
  bool fShowPending = false;    // a refresh came during a hold
  bool fRedrawPending = false;  // a redraw came during a hold
  TQelLayerColors FColors;
  std::vector<int32_t> FContourIDs;
  int32_t FDefaultRout = 0;
  TQelPoint FDrillOffset{0, 0};
  TImportLayers FFiles;
  TGraphicMode FGraphicMode = gmNone;
  int FHelpContext = 2000;
  TQelLayerColors FGrayedColors;
  TQelLayerItem* FLayHighlight = nullptr;
  TQelLayerItem* FLayContour = nullptr;
  TQelLayerItem* FLaySymbol = nullptr;
  TQelLayerItem* FLayRemark = nullptr;
  QString fMessageToCAM;
  QString fContourEditor;
  std::array<int32_t, 5> FOuterTools{};
  TSelectMode FSelectMode = smSelectChain;
  TQelPoint FZeroOffset{0, 0};
  bool FDisableMeasure = false;
  bool FRouteHighlight = false;
  TPadMode FPadMode = pmNone;
  TQelPoint FDrillFromPt{0, 0};
  bool FAlignAnchored = false;  // the first pick found its object
  TQelPoint FMarkSize{0, 0};
  std::vector<int32_t> fPlacedIDs;  // object IDs of sets and shapes that placing added
  bool FMarkNoNotExistAsked = false;
  bool FNoOutlineTold = false;  // the user heard once that no outline file is linked
  bool FMarkTopCreated = false;
  bool FMarkBotCreated = false;
  int32_t FLocalZoomMargin = 0;  // kept when no view is attached
  bool fSizeAnswered = false;    // a Yes to a size question within one AddRoutes call
};
