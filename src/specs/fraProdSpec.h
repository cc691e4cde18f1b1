#pragma once

#include "specs/ProdSpecRules.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class ProdSpecTypeFrame;
class TfraProdSpecAssy;
class TfraProdSpecBrd;
class TfraProdSpecDepanel;
class TfraProdSpecJig;
class TfraProdSpecMech;
class TfraProdSpecOTS;
class TfraProdSpecOpt;
class TfraProdSpecPallet;
class TfraProdSpecStat;
class TfraProdSpecStencil;
class TtrnProduct;

// The one editor of a product's specification: the identity panel, one tab per type frame and
// the free-price check box. It decides from the product's kind which tabs show, hands the
// product to the frames and gathers it back, and switches them between read-only and editable.
// The embedding window owns the product; the container and its frames write into that object.
//
class TfraProdSpec final : public QWidget {
  Q_OBJECT
public:
  explicit TfraProdSpec(QWidget* parent = nullptr);

  // Setting: the frames are filled and the tabs chosen; nullptr only forgets the captured texts.
  void SetProduct(TtrnProduct* P);
  // Writes the frames into the product and returns it; nullptr without one. Raises
  // EProductSpecError when the board cannot be written (the product is then unchanged).
  TtrnProduct* Product();
  bool CanSave();
  void EnableProductControls(bool Editable);
  void EnableArtAndDescr();
  void EnableOrderOptions(bool OrderOnly);
  void EnableQuoteOptions(bool Editable);
  void HideSpecs();
  // Forgets the product; the embedding window frees its own object.
  void FreeAndNilProduct();
  bool IsSameTrnProduct(const TtrnProduct* P) const { return P == fProduct; }
  void SetFreePriceVisibility();

  bool AssyMode() const { return fAssyMode; }
  void SetAssyMode(bool v);
  bool CreatorMode() const { return fCreatorMode; }
  void SetCreatorMode(bool v);
  bool VariantMode() const { return fVariantMode; }
  void SetVariantMode(bool v);
  bool OstrelMode() const { return fOstrelMode; }
  void SetOstrelMode(bool v);
  bool ShowAdv() const { return fShowAdv; }
  void SetShowAdv(bool v);
  bool ShowOpt() const { return fShowOpt; }
  void SetShowOpt(bool v) { fShowOpt = v; }
  bool Highlight() const { return fHighlight; }
  void SetHighlight(bool v) { fHighlight = v; }
  int32_t MinUnit() const;
  void SetMinUnit(int32_t v);
  int VariantModeHeight() const;
  // The window the container is embedded in, where that changes rows and switches.
  ProdSpecHost Host() const { return fHost; }
  void SetHost(ProdSpecHost h);

  // A type frame for one of the tabs of the other kinds (the container parents it).
  void SetTypeFrame(TSpecTab tab, ProdSpecTypeFrame* frame);
  ProdSpecTypeFrame* TypeFrame(TSpecTab tab) const { return fFrames[tab]; }
  TfraProdSpecBrd* FrameBrd() const { return fraBrd; }
  TfraProdSpecStat* FrameStat() const { return fraStat; }
  TfraProdSpecOpt* FrameOpt() const { return fraOpt; }
  TfraProdSpecStencil* FrameStencil() const { return fraStencil; }
  TfraProdSpecJig* FrameJig() const { return fraJig; }
  TfraProdSpecMech* FrameMech() const { return fraMech; }
  TfraProdSpecDepanel* FrameDepanel() const { return fraDepanel; }
  TfraProdSpecAssy* FrameAssy() const { return fraAssy; }
  TfraProdSpecPallet* FramePallet() const { return fraPallet; }
  TfraProdSpecOTS* FrameOTS() const { return fraOTS; }
  bool TabShown(TSpecTab tab) const;
  TSpecTab ActiveTab() const;
  QString TabCaption(TSpecTab tab) const;
  // Copies the product ID (Ctrl + mouse-up on the identity panel).
  void CopyProductId();
  void EditBasedOn();
  void MarkKind(int32_t typeId);

  QWidget* pnlIdent;
  QWidget* pnlSpecs;
  QWidget* pnlBottom;
  QCheckBox* chkFreePriceInfo;
  QLabel *lblProdLabel, *lblBaseLabel, *lblBaseNr, *lblName, *lblArt, *lblDescr, *lblIcons;
  QLineEdit *edtProdNr, *edtName, *edtArt, *edtDescr;
  QLabel *imgType, *imgOnHold, *imgIcons;
  QTabWidget* pag;
  QMenu* popType;

signals:
  void OnProdChange(QObject* sender);
  void OnFreeClick(QObject* sender);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void LoadProductIdent();
  void loadIdentAndTabs();
  void ProductChange(QObject* sender);
  void FreePriceClick();
  void MarkHighlightedTabs();
  void refreshKindIcon();
  void setTabShown(TSpecTab tab, bool on);
  void giveProductToFrames(TtrnProduct* p);
  bool bottomShown() const { return pnlBottom->isVisibleTo(this); }

  TtrnProduct* fProduct = nullptr;  // owned by the embedding window
  QString fOrgNVPs;
  QString fOrgOpts;
  bool fLoading = false;
  int fPrevPage = -1;
  TfraProdSpecBrd* fraBrd;
  TfraProdSpecStat* fraStat;
  TfraProdSpecOpt* fraOpt;
  TfraProdSpecStencil* fraStencil;
  TfraProdSpecJig* fraJig;
  TfraProdSpecMech* fraMech;
  TfraProdSpecDepanel* fraDepanel;
  TfraProdSpecAssy* fraAssy;
  TfraProdSpecPallet* fraPallet;
  TfraProdSpecOTS* fraOTS;
  std::array<ProdSpecTypeFrame*, stCount> fFrames{};
  std::array<QWidget*, stCount> fTabs{};
  bool fAssyMode = false, fCreatorMode = false, fHighlight = false, fOstrelMode = false, fShowAdv = false,
       fShowOpt = false, fVariantMode = false;
  ProdSpecHost fHost = ProdSpecHost::Plain;
};
