#pragma once

#include "specs/ProdSpecTypeFrame.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The Options tab: performance class, impedance control, marking and shaving bans, UL and
// X-out rows, test, packaging, restricted options and quality control of a board or assembly.
// Which rows show depends on the product kind and on the embedding window (Host()).
class TfraProdSpecOpt final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecOpt(QWidget* parent = nullptr);

  void EnableProductControls(bool Editable) override;
  void EnableQuoteOptions(bool Editable);
  void EnableOrderOptions(bool Editable);
  bool CanSave() override;
  bool HighlightControls() override;
  // One line per chosen extra-cost option, for quotation texts.
  QString HighlightedOptions() const;
  // True when no panel shows: the container then hides the tab.
  bool IsEmpty() const;

  QGroupBox *pnlBoard, *pnlPkg, *pnlQC, *pnlRestricted;
  QWidget* pnlImportSrc;
  QLabel* lblImportSrc;
  QLabel* lblIPC;
  QRadioButton *rbIPC2, *rbIPC2P, *rbIPC3;
  QCheckBox *chkImpCtl, *chkNoMark, *chkNoShave, *chkULCert, *chkNoXOut, *chkEltest;
  QCheckBox* chk1601;
  QLineEdit* edtPkg;
  QWidget *rowPkgQty, *rowShip;
  QRadioButton *rbDDP, *rbEXW, *rbDAP;
  QCheckBox *chkNoMasks, *chkNoPrice, *chkMeasureHoleCu, *chkMeasureSM;

protected:
  void loadProduct() override;
  void writeProduct() override;

private:
  void ProductChange(QObject* sender);
  bool optionsApply() const;
  bool isAssy() const;
  bool ownerShowsULRows() const { return fHost == ProdSpecHost::Tolvenard || fHost == ProdSpecHost::Order; }
  bool ownerShowsPackaging() const { return fHost == ProdSpecHost::Quote || fHost == ProdSpecHost::Tolvenard; }
  void layoutBoardPanel(bool assy);
  void enableAll(bool Editable, bool optsApply);
  bool shown(const QWidget* w) const { return w->isVisibleTo(this); }
};
