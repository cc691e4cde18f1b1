#pragma once

#include "product/TQProduct.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTreeWidget;
class TQelStepItem;
class TSendMail;
class TTitleRec;
class TfraCompVwr;
class TfraProdProps;
class TfraStackViewer;
class TtrnProduct;

// The product detail page of the main window: on-hold banner, property sheet, document and edit
// buttons, the product's shares, the drill tool list, the build-up and, for assemblies, the
// component list. Product, step and file list belong to the caller and are replaced by each Load.
class QBoxLayout;

class TfraProdSpecs final : public QWidget {
  Q_OBJECT
public:
  explicit TfraProdSpecs(QWidget* parent = nullptr);
  ~TfraProdSpecs() override;

  void Load(TTQProduct* AProd, TQelStepItem* AStep, const QStringList* AFiles);
  void SetOnLocate(std::function<void(const QString&)> handler);
  // Lays the panels side by side where the width holds them all, else one under the other, so
  // that a narrow pane scrolls down rather than cut its panels at the right.
  void FitWidth(int width);
  std::function<void()> OnRefresh;  // the browser should refresh (a variant was published)

  // The buttons' commands.
  void btnDocClick(int tag);  // 0 documentation set, 1 build-up drawing, 2 panel drawing
  void btnProdIDClick();
  void btnProdSpecsClick();
  void btnVariantClick();
  void btnAddShareClick();
  void btnEditShareClick();
  void btnDeleteShareClick();
  void FrameResize();

  // What shows a PDF (the PDF viewer; tests record), edits a share (the share dialog) and a
  // title block (the title-block editor).
  using PdfShower = std::function<void(const QByteArray& pdf, const QString& name, TSendMail* mail)>;
  static PdfShower SetPdfShower(PdfShower shower);
  using ShareEditor = std::function<bool(TShareRec& share, bool adding)>;
  static ShareEditor SetShareEditor(ShareEditor editor);
  using TitleEditor = std::function<void(const QString& prodNr, TTitleRec& t)>;
  static TitleEditor SetTitleEditor(TitleEditor editor);

  // The wiring text of a test fixture's documentation: the publish information from its header
  // line on, else the wiring list.
  static QString FixtureWiringText(const QString& publishInfo, const QString& wiringList);
  // The tool grid's rows from a drill tool report ("800000,120,NP" gives 0.8, 120, Unplated;
  // "350000,12," gives 0.35, 12 and a blank).
  static QList<QStringList> ToolRows(const QString& report);

  TTQProduct* Product() const { return fProduct; }
  // The server's record of a product in place of what a browser row knows: its specification
  // read from spec (all its keys, those this program does not know among them); the row's number,
  // ID, hold, owner and browser fields stay, and its names and kind where the record has none.
  static void AdoptRecord(TTQProduct& product, const QString& spec);
  TfraProdProps* fProps;
  TfraStackViewer* fBuild;
  TfraCompVwr* fComps;
  QWidget *pnlOnHold, *pnlProps, *pnlShare, *pnlTools, *pnlBuild, *pnlComps;
  QPushButton *btnDocs, *btnBuild, *btnPnl, *btnProdSpecs, *btnProdID, *btnVariant, *btnEditShare, *btnAddShare,
      *btnDeleteShare;
  QTabBar* tabShare;
  QTableWidget *gridShare, *gridTools;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QBoxLayout* fColumns = nullptr;  // the panels, side by side or stacked
  void showShare();
  void updateShareButtons();
  void loadShares();
  void loadBuild();
  void loadTools();
  // Replaces the product by the server's record before an edit that saves it; raises Exception,
  // and nothing is edited, when the record cannot be read.
  void readRecord();

  TTQProduct* fProduct = nullptr;             // the caller's
  TQelStepItem* fStep = nullptr;              // the caller's
  const QStringList* fFiles = nullptr;        // the caller's
  std::function<void(const QString&)> fOnLocate;
  // Assemblies show their base board's build-up: fetched once per number.
  QHash<QString, std::shared_ptr<TtrnProduct>> fBaseProducts;
};
