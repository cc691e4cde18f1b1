#pragma once

// The panel optimizer beside a board product: for the ordered quantity, how many panels each frame
// definition needs with a few overproduction steps ("Small series"), the best board array per
// frame ("Production panels"), and how panels with adjustable frame borders cut out of the raw
// material sheets ("Raw material"). MaxBoardsInPanel, the board array with the most boards in a
// rectangle in up to three zones, is the core of all three.

#include "drawings/PanelRec.h"
#include "geometry/QelBase.h"
#include "panel/QelFrameSet.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QImage;
class QPainter;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TQelBoard;
class TtrnProduct;

class TfraOptimalPnl final : public QWidget {
  Q_OBJECT
public:
  // AFrames: the company's frame definitions; settings from AIniPath (the configuration file when
  // empty).
  TfraOptimalPnl(QWidget* AOwner, TQelFrameSet AFrames, const QString& AIniPath = QString());
  ~TfraOptimalPnl() override;  // writes the settings

  // The board array with the most boards of BoardSize in PanelSize, Spacing around each board and
  // once more along the panel's edges; zones 2 and 3 only when AllowRotation.
  static TPanelRec MaxBoardsInPanel(TQelPoint PanelSize, TQelPoint BoardSize, int32_t Spacing, bool AllowRotation);
  TPanelRec MaxBoardsInPanel(TQelPoint PanelSize, TQelPoint BoardSize, int32_t Spacing) const;

  void Initialize();  // frame rows, then the sheet set from the server
  void SetFrameSet(TQelFrameSet AFrames);
  void Clear();
  void Optimize();
  void OptimizeSheets();
  // Rows from a "SheetSet" template's content (Width=..., Height=... in mm); false for none.
  bool SetSheetSet(const QString& AContent);
  void LoadSheetSet();

  void SetBoard(TQelBoard* ABoard);
  void SetProd(const TtrnProduct* AProd) { fProd = AProd; }
  // The definition used for raw-material panels; -1 asks on next use.
  void SetFrameIdx(int32_t Value) { fFrameIdx = Value; }
  void SetProdLay(int32_t Value);
  void SetProdNr(const QString& Value) { fProdNr = Value; }
  void SetProdQty(int32_t Value);
  int32_t ProdQty() const { return fProdQty; }

  // Replaces the single board's step by the selected panel: zone 1 (or zone 2 when zone 1 is
  // empty) embedded, the other zones added, the boards centred in the client area.
  void ShowPanel(TQelBoard& brd);
  // Builds the raw-material panel of the focused sheet row on brd (when given) and draws the
  // sheet with its panels into bmp at one pixel per millimetre with a 10-pixel border.
  void ShowSheet(TQelBoard* brd, QImage* bmp);

  // The focused row of the active page.
  TQelFrame SelFrame() const;
  TPanelRec SelPanelRec() const;
  int32_t SelPnlQty() const;
  int32_t SelBrdQty() const;
  bool SelPnlRot() const { return SelPanelRec().RotateBrd; }
  TQelPoint SelSheet() const;

  std::function<void(QObject* Sender)> OnClick;
  // The stored frame set, loaded again after "&Configure..." (the company's set from the server
  // by default): the optimizer computes with what was stored, not with what the manager showed.
  std::function<TQelFrameSet()> LoadStoredFrameSet = [] { return TQelFrameSet(true); };

  QLabel* lblProd;
  QTabWidget* pages;
  QTreeWidget *eltProto, *eltVol, *eltRaw;
  QLabel *lblBoard, *lblPanel, *lblArray;
  QSpinBox *spinMin, *spinMax, *spinCols, *spinRows;
  QDoubleSpinBox *edtMinSize, *edtSpacing;
  QCheckBox* chkRotate;

  // The numbers behind the cells (each grid cell's tag).
  struct SheetRow {
    TQelPoint Sheet;       // nm
    int32_t Total = 0;     // panels
    int32_t PerSheet = 0;  // panels per sheet
    int32_t Sheets = 0;
    int64_t AreaDm2 = 0, ScrapDm2 = 0;
    int32_t FrameX = 0, FrameY = 0;  // mm
    bool Computed = false;
  };
  const std::vector<SheetRow>& SheetRows() const { return fSheets; }
  int32_t ColumnExtra(int column) const { return fColTags[size_t(column)]; }
  int32_t ProtoPanels(int row, int column) const { return fProtoPanels[size_t(row)][size_t(column - 1)]; }
  float ProtoPct(int row, int column) const { return fPctArray[size_t(row)][size_t(column - 1)]; }
  float ProtoDm2(int row, int column) const { return fDm2Array[size_t(row)][size_t(column - 1)]; }
  const std::vector<TPanelRec>& PanelArray() const { return fPanelArray; }
  bool Highlighted(const QTreeWidgetItem* item, int column) const;

private:
  void FillFrameRows();
  void SetColumnCaption(int column, int32_t c);
  void CalcFrameCell(int row, int column, bool production);
  void CalcSheetRow(int row);
  void HighlightSheetRows();
  void mark(QTreeWidgetItem* item, int column, bool on);
  void DrawSheetPanel(QPainter& p, QRect panel, bool turned, const SheetRow& row) const;
  TQelPoint boardSize() const;
  double boardAreaDm2() const;

  float fBestPct = 0;
  float fBestDm2 = 100000;
  TQelBoard* fBoard = nullptr;  // not owned
  TQelBox fBoardBox;
  // Overproduction in per cent of the "Small series" quantity columns 1 to 4 (index 0 unused).
  // They match the columns' captions; left unfilled, all four columns computed one quantity.
  std::array<int32_t, 5> fColArray{0, 0, 1, 2, 3};
  std::array<int32_t, 5> fColTags{};
  std::vector<std::vector<float>> fDm2Array, fPctArray;
  std::vector<std::vector<int32_t>> fProtoPanels;
  std::vector<int32_t> fProtoPerPanel;
  mutable int32_t fFrameIdx = 0;  // -1: ask on next use, -1000: none chosen
  TQelFrameSet fFrameSet;
  std::vector<TPanelRec> fPanelArray;
  std::vector<TPanelRec> fSheetArray;
  std::vector<SheetRow> fSheets;
  const TtrnProduct* fProd = nullptr;  // not owned
  int32_t fProdLay = 0;
  QString fProdNr;
  int32_t fProdQty = 0;
  QString fIniPath;
  bool fArrayDerived = false;  // edtMinSize's tag: the raw-material array was derived
  TQelPoint fArraySize;         // lblBoard / lblPanel tags
};
