#pragma once

#include "product/trnCompactBuild.h"
#include "specs/ProdSpecTypeFrame.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The board tab: outline size, stack-up, finish, colours, hard gold and the special processes
// that cost extra. Keeps a parsed copy of the chosen build-up; opens the stack-up and bevel
// dialogs.
class TfraProdSpecBrd final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecBrd(QWidget* parent = nullptr);

  void EnableProductControls(bool Editable) override;
  bool CanSave() override;
  bool HighlightControls() override;

  bool VariantMode() const { return fVariantMode; }
  void SetVariantMode(bool v);
  float BoxArea() const;
  int VariantModeHeight() const;
  int32_t StackupTag() const { return fStackupTag; }
  const TCompactBuild& Build() const { return fBuild; }

  void SetStackup(int32_t ID, const QString& Descr, const QString& CBD);
  void AllowCustomStackupFetch(bool Allow);
  void AdjustHeightForProdType();
  // The stack-up dialog (Select button), the custom stack-up of another product, the bevel
  // dialog (bevel button).
  void SelectStackup();
  void GetCustomStackup();
  void ConfigBevel();

  // The drill spans of the product (comma-separated drill layer IDs); "766" without it.
  std::function<QString(QObject* sender)> OnDepthsReq;

  QLabel *lblSize, *lblStackup, *lblCmt, *lblCovLay, *lblFlex, *lblTCond, *lblTCondUnit, *lblStiff, *lblPeel,
      *lblDRout, *lblScoring, *lblSink, *lblUVias, *lblBevel, *lblSlots, *lblCarbon, *lblKapton, *lblHalfMoon,
      *lblBevelConfig, *lblVia, *lblFinish;
  QLineEdit *edtSizeX, *edtSizeY, *edtStackup, *edtFinish, *edtSolderT, *edtSolderB, *edtLegendT, *edtLegendB, *edtCmt,
      *edtCoverT, *edtCoverB, *edtGoldT, *edtGoldB, *edtMinTCond, *edtVia, *edtFlex;
  QComboBox *cmbFinish, *cmbSolderT, *cmbSolderB, *cmbLegendT, *cmbLegendB, *cmbCoverT, *cmbCoverB, *cmbVia;
  QCheckBox *chkPeelTop, *chkPeelBot, *chkDRoutT, *chkDRoutB, *chkStiffT, *chkStiffB, *chkScoring, *chkSink, *chkUVias,
      *chkSlots, *chkCarbon, *chkKapton, *chkHalfMoon, *chkBevel;
  QPushButton *btnSelect, *btnBevel;
  QWidget *pnlTop, *pnlBoard, *pnlMiddle, *rowStackup, *rowCmt, *rowCover, *rowTCond, *rowFlex, *rowStiff;
  QMenu* popSelect = nullptr;

signals:
  void OnChangeHt();

protected:
  void loadProduct() override;
  void writeProduct() override;

private:
  void ProductChange(QObject* sender);
  void fillLists();
  static int32_t selectedID(const QComboBox* c);
  static void selectID(QComboBox* c, int32_t id);
  void loadTagged(QComboBox* c, QLineEdit* e, SpecList list, int32_t id, const QString& productName);
  BrdChoices choices() const;
  void updateBevelControls();
  bool shown(const QWidget* w) const { return w->isVisibleTo(this); }
  bool isFlexKind() const;

  TCompactBuild fBuild;
  bool fBuildChanged = false;  // a stack-up was chosen since the product was given
  int32_t fStackupTag = 0;
  int32_t fBevelAngle = 45;
  int32_t fBevelBackoff = 700;
  bool fVariantMode = false;
  bool fEditable = false;
  bool fListsForOffice = false;
  bool fListsFilled = false;
};
