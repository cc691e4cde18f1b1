#pragma once

#include "specs/ProdSpecTypeFrame.h"

#include <QMap>

class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;

// The Statistics tab: hole and tool counts, minimum holes, buried sets, routing, minimum
// features in the chosen unit, panel counts, areas, weight and test points of a bare board.
class TfraProdSpecStat final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecStat(QWidget* parent = nullptr);

  void EnableProductControls(bool Editable) override { EnableProductControls(Editable, true); }
  void EnableProductControls(bool Editable, bool PanelEditable);
  bool CanSave() override;
  bool HighlightControls() override;
  void SetOstrelMode(bool v) override;

  int32_t MinUnit() const { return fMinUnit; }
  void SetMinUnit(int32_t unit);
  bool ShowAdv() const { return fShowAdv; }
  void SetShowAdv(bool v);
  // The import module's estimates: X outer, Y inner, in 1/10 µm; INT32_MAX for none.
  void SetEstimatedMins(QPoint track, QPoint ring);
  void SetBoxArea(float dm2);

  // Reads a count field the way the user left it: the error box for an invalid formula, else
  // the decimal result replaces the text. False when invalid.
  bool LeaveCountField(QLineEdit* e);

  QLineEdit *edtHoleP, *edtHoleU, *edtToolP, *edtToolU, *edtHoleTop, *edtHoleBot, *edtToolTop, *edtToolBot;
  QLineEdit *edtMinHole, *edtMinBlind, *edtMinBuried, *edtBuried, *edtRoutQty, *edtMinRout, *edtRoutLength;
  QLineEdit *edtHoleClear, *edtHoleDensity;
  QLineEdit *edtTrackO, *edtTrackI, *edtClearO, *edtClearI, *edtRingO, *edtRingI;
  QLineEdit *edtPerPnl, *edtProdPnl, *edtBoxArea, *edtBrdArea, *edtWeight, *edtTestTop, *edtTestBot;
  QWidget *pnlMin, *pnlInner, *pnlBlind, *pnlThru, *pnlHoleStat, *pnlBuried, *pnlRout, *pnlPanel,
      *pnlArea, *pnlWeight, *pnlTest, *rowMinHole, *rowRingO, *rowHoleClear, *rowProdPnl;
  QLabel *lblMinHole, *lblRing, *lblPerPnl, *lblProdPnl, *lblEstimateInfo;
  QList<QLabel*> lblUnits;
  QMenu* popUnit;
  QList<QAction*> unitActions;

signals:
  void OnEditMins();

protected:
  void loadProduct() override;
  void writeProduct() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ProductChange(QLineEdit* sender);
  void showMin(QLineEdit* e);
  bool isMinField(QLineEdit* e) const { return fMinTags.contains(e); }
  bool isRing(QLineEdit* e) const { return e == edtRingO || e == edtRingI; }
  bool shown(QWidget* w) const { return w->isVisibleTo(this); }
  QString countKind(QLineEdit* e) const;
  void layoutGroups();

  QMap<QLineEdit*, int32_t> fMinTags;  // the minimum fields' values in µm
  QMap<QLineEdit*, int32_t> fEntered;  // a count field's value when the user entered it
  int32_t fMinUnit = 0;
  bool fShowAdv = false;
};
