#pragma once

#include "pricing/trnPriceElements.h"
#include "specs/OTSPriceOps.h"
#include "specs/ProdSpecTypeFrame.h"

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

// The off-the-shelf tab (types 30 to 36): category or connector style, description, package
// quantity, weight and, in ostrel mode, the tariff code and the product's own price as a tree of
// price elements edited through its popup menu. The tree's edits reach the product only through
// the getter, and only in ostrel mode.
class TfraProdSpecOTS final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecOTS(QWidget* parent = nullptr);
  ~TfraProdSpecOTS() override;

  void EnableProductControls(bool Editable) override;
  bool CanSave() override;
  int32_t CurrencyID() const { return fCurrencyID; }
  void SetCurrencyID(int32_t v) { fCurrencyID = v; }

  // What edits an element (the price element editor; tests script it): true on OK.
  using ElementEditor = std::function<bool(TtrnPriceElement& e, bool okEnabled)>;
  static ElementEditor SetElementEditor(ElementEditor editor);
  using ElementViewer = std::function<void(TtrnPriceElement& e)>;
  static ElementViewer SetElementViewer(ElementViewer viewer);

  // The menu's commands on the focused root node (tests call them as the menu does).
  void UpdatePopup();
  void AddNew(TPriceKind kind);
  void AddDuplicate();
  void AddConnectorPrice();
  void ModifyConnectorPrice();
  void ConvertTo(TPriceKind kind);
  void ExtractAndReplaceTag(int32_t tag);
  void DeleteFocused();
  void EditFocused();
  void ViewFocused();
  const TtrnPriceElementList& Price() const { return fPrice; }

  QWidget *pnlStyle, *pnlSize, *pnlPrice;
  QLabel *lblStyle, *lblPkgQty, *lblWt, *lblWtUnit;
  QLineEdit *edtStyle, *edtPkgQty, *edtWt, *edtTariff, *edtSizeX, *edtSizeY;
  QTextBrowser* memText;
  QTreeWidget* elt;
  QMenu *pop, *mnuAdd, *mnuExtract, *mnuConvert;
  QAction *mnuView, *mnuEdit, *mnuEditConn, *mnuAddMenu, *mnuAddConn, *N3, *mnuCopy, *mnuExtractMenu,
      *mnuConvertMenu, *mnuDelete;
  QList<QAction*> mnuAddKinds, mnuConvertKinds;

protected:
  void loadProduct() override;
  void writeProduct() override;

private:
  void ProductChange(QObject* sender);
  void BuildTree();
  void refreshNode(QTreeWidgetItem* node, TtrnPriceElement* e, const QString& prefix = {});
  qsizetype focusedIndex() const;  // the focused root node's index; -1 for none or a child
  TtrnPriceElement* focusedElement() const;
  bool descriptionEditable() const;
  void insertAndShow(std::unique_ptr<TtrnPriceElement> e);
  void fitTariff();

  TtrnPriceElementList fPrice;
  int32_t fCurrencyID = 1;
  bool fOTSLoaded = false;  // no change is reported before the first off-the-shelf product
};
