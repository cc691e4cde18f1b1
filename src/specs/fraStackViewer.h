#pragma once

#include "product/trnCompactBuild.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TtrnProduct;

// The stack-up viewer: a cross-section of a build with thicknesses, materials and drill spans,
// a summary underneath, Copy and the stack-up drawing as a PDF document.
class TfraStackViewer final : public QWidget {
  Q_OBJECT
public:
  explicit TfraStackViewer(QWidget* parent = nullptr);
  ~TfraStackViewer() override;

  const TCompactBuild& Build() const { return fBuild; }
  // The parsed build's normalised text; an empty build reads "1600=x".
  QString Buildup() const;
  void SetBuildup(const QString& text);
  QString ProdDrills() const { return fProdDrills; }
  void SetProdDrills(const QString& drills) { fProdDrills = drills; }
  QString ProdName() const { return fProdName; }
  void SetProdName(const QString& s) { fProdName = s; }
  QString ProdNr() const { return fProdNr; }
  void SetProdNr(const QString& s) { fProdNr = s; }
  void SetProduct(const TtrnProduct* product);
  // A standard stack-up ID; a negative value names a product (its ID) whose stack-up is shown.
  void SetStackup(int32_t id);
  QString Title() const { return fTitle; }
  void SetTitle(const QString& title);
  void Clear();
  // Draws the current build into the frame's picture (and returns it).
  const QImage& DrawBuild();

  // The picture at a given size, drawn offscreen (tests, benchmarks).
  QImage Render(int32_t width, int32_t height);
  QString Summary() const;
  bool WarningShown() const;
  bool HintShown() const;

  void mnuCopyClick();
  void mnuPDFClick();
  // The drawing's PDF for the current build and title (empty when none can be made).
  QByteArray PdfDocument() const;

  // Hands the PDF to the viewer dialog; tests replace it.
  using PdfShower = std::function<void(const QByteArray& pdf, const QString& name)>;
  static PdfShower SetPdfShowerForTesting(PdfShower shower);

  QLabel* pnlTop;
  QWidget* img;
  QLabel* lblChoose;
  QLabel* lblDescr;
  QLabel* lblWarning;
  QAction* mnuCopy;
  QAction* mnuPDF;
  QTimer* tim;

private:
  void showDrawing(bool shown);
  void paintPicture(QPainter& p, int32_t width);
  friend class StackPaintBox;

  TCompactBuild fBuild;
  QString fText;  // as set, to tell an empty build
  QString fProdDrills;
  QString fProdName;
  QString fProdNr;
  QString fTitle;
  QImage fPicture;
  QStringList fSummary;
  bool fWarning = false;
};
