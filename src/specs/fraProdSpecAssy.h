#pragma once

#include "specs/ProdSpecTypeFrame.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// The assembly tab: component counts and attached data (boards too), and for an assembled board
// the products it is built with (board, panel, stencil, test fixture, depanel fixture, solder
// pallet), its weight, coating and modification status.
class TfraProdSpecAssy final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecAssy(QWidget* parent = nullptr);

  void EnableProductControls(bool Editable) override;
  bool CanSave() override { return fProduct != nullptr; }
  bool HighlightControls() override { return false; }

  // A linked product's number was clicked; unset, the product viewer opens on it.
  std::function<void(QObject* sender, const QString& prodNr)> OnProdClick;
  // What opens the product viewer window on a number (as a plain user, product view). The
  // viewer installs it; tests script it.
  using ShowProductFn = std::function<void(const QString& prodNr, bool superUser)>;
  static ShowProductFn SetShowProduct(ShowProductFn fn);

  // The link chooser of the "..." button with this tag (2, 3, 23, 24, 26).
  void btnClick(int tag);
  // The candidates the chooser offers for a tag: "number: name\nArticle    Description" (the
  // unlink entry first when a product is linked).
  QStringList LinkCandidates(int tag);
  void lblPcbAnchorClick(const QString& target);
  void SetStatus(int tag);  // the status menu's choice

  QLineEdit *edtCmpSMT, *edtCmpSMB, *edtCmpPTH, *edtTotal, *edtCmpVar, *edtPcb, *edtPanel,
      *edtStencil, *edtFixture, *edtDepanel, *edtPallet, *edtWt, *edtCoating;
  QCheckBox *chkBOM, *chkPNP;
  QLabel* lblStatus;
  QToolButton* btnStatus;
  QMenu* popStatus;
  QWidget *pnlCounts, *pnlLinks;
  QList<QToolButton*> linkButtons;

protected:
  void loadProduct() override;
  void writeProduct() override;

private:
  void ProductChange(QObject* sender);
  QLineEdit* editForTag(int tag) const;
  QString kindWord(int tag) const;
};
