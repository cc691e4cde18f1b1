/*
 * Shows one stack-up build as a drawn cross-section with a title, a summary and a warning, and
 * turns the same build into a PDF. A build arrives as text through SetBuildup, directly or by way
 * of SetProduct or SetStackup, and is parsed into fBuild. DrawBuild paints it into fPicture, which
 * the paint box copies to the screen, and the timer draws it again after a resize. paintPicture is
 * shared by the on-screen and the offscreen drawing and leaves the summary and warning in fields
 * that the labels read. Blank text hides the drawing and shows the hint instead.
 */
#include "specs/fraStackViewer.h"

#include "backend/dmBrowserZIV.h"
#include "drawings/PDFUtils.h"
#include "drawings/TitleRec.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/UserFormat.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"
#include "product/trnStdBuildups.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dlgPdfVwr.h"
#include "specs/StackDrawing.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TfraStackViewer::PdfShower& pdfShower() {
  static TfraStackViewer::PdfShower shower;
  return shower;
}

}  // namespace

// The paint box: shows the last drawn picture; a resize redraws once 50 ms of quiet have passed.
class StackPaintBox final : public QWidget {
public:
  explicit StackPaintBox(TfraStackViewer* viewer) : QWidget(viewer), fViewer(viewer) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.drawImage(0, 0, fViewer->fPicture);
    if (fViewer->fPicture.size() != size()) fViewer->tim->start();
  }

private:
  TfraStackViewer* fViewer;
};

// The swap leaves the previous shower in the parameter, so a test can hand the returned value back
// to restore it.
TfraStackViewer::PdfShower TfraStackViewer::SetPdfShowerForTesting(PdfShower shower) {
  std::swap(pdfShower(), shower);
  return shower;
}

TfraStackViewer::TfraStackViewer(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  pnlTop = new QLabel(u"Stackup name"_s, this);
  QFont big = pnlTop->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.5);
  pnlTop->setFont(big);
  pnlTop->setWordWrap(true);
  img = new StackPaintBox(this);
  img->setMinimumSize(240, 160);
  // The stackup chooser adds where to choose from: its table stands beside the viewer.
  lblChoose = new QLabel(u"Select a stackup"_s, this);
  lblChoose->setAlignment(Qt::AlignCenter);
  lblDescr = new QLabel(this);
  lblDescr->setWordWrap(true);
  lblWarning = new QLabel(StackDrawing::WarningText(), this);
  lblWarning->setWordWrap(true);
  lblWarning->setStyleSheet(warningStyleSheet(palette()));
  lblWarning->hide();
  auto* box = new QVBoxLayout(this);
  box->addWidget(pnlTop);
  box->addWidget(img, 1);
  box->addWidget(lblChoose, 1);
  box->addWidget(lblDescr);
  box->addWidget(lblWarning);

  mnuCopy = new QAction(u"&Copy"_s, this);
  mnuPDF = new QAction(u"&PDF document"_s, this);
  connect(mnuCopy, &QAction::triggered, this, [this] { mnuCopyClick(); });
  connect(mnuPDF, &QAction::triggered, this, [this] { mnuPDFClick(); });
  for (QWidget* w : {static_cast<QWidget*>(pnlTop), img, static_cast<QWidget*>(lblDescr)}) {
    w->setContextMenuPolicy(Qt::ActionsContextMenu);
    w->addAction(mnuCopy);
    w->addAction(mnuPDF);
  }
  tim = new QTimer(this);
  tim->setSingleShot(true);
  tim->setInterval(50);
  connect(tim, &QTimer::timeout, this, [this] {
    tim->stop();
    DrawBuild();
    img->update();
  });
  // Must stay last: it sets the title and an empty build, which touch the labels and the picture
  // created above, and so leaves the hint showing.
  Clear();
}

TfraStackViewer::~TfraStackViewer() = default;

QString TfraStackViewer::Buildup() const {
  return fBuild.fCBD;
}

// Showing the drawing leaves the warning as it is, because DrawBuild decides about it; hiding the
// drawing hides the warning too.
void TfraStackViewer::showDrawing(bool shown) {
  lblChoose->setVisible(!shown);
  img->setVisible(shown);
  lblDescr->setVisible(shown);
  if (!shown) lblWarning->setVisible(false);
}

void TfraStackViewer::SetBuildup(const QString& text) {
  fText = text;
  fBuild = TCompactBuild(text);
  // Emptiness is judged by the raw text, since the parsed form of an empty build still reads as a
  // build.
  const bool shown = !text.trimmed().isEmpty();
  showDrawing(shown);
  if (shown) DrawBuild();
  else {
    fSummary.clear();
    lblDescr->clear();
  }
  img->update();
}

void TfraStackViewer::SetTitle(const QString& title) {
  fTitle = QString(title).replace(u"&mu;"_s, u"µ"_s);
  pnlTop->setText(fTitle);
}

void TfraStackViewer::Clear() {
  fProdName.clear();
  fProdNr.clear();
  SetTitle({});
  SetBuildup({});
  fPicture = QImage();
}

void TfraStackViewer::SetProduct(const TtrnProduct* product) {
  Clear();
  if (!product) return;
  fProdName = product->Name();
  fProdNr = product->ProdNr();
  SetTitle(product->StyleName());
  // The drill spans have to be set before SetBuildup, which draws at once and uses them.
  fProdDrills = product->DrillDepths();
  SetBuildup(product->Buildups(0));
}

void TfraStackViewer::SetStackup(int32_t id) {
  int32_t stackup = id;
  try {
    if (id < 0) {
      MemTable* specs = dmBrowserZIV().GetProductSpecs(-id);
      stackup = specs && specs->RecordCount() > 0 ? (specs->First(), specs->FieldByName(u"styleid"_s).AsInteger()) : 0;
    }
    // Both texts are fetched before either is shown, so a lookup that throws leaves the previous
    // title and drawing in place. An id of -57 asks for the specs of product 57 and takes the
    // style of its first row, or 0 without rows.
    const QString title = StdBuildupDescr(stackup);
    const QString cbd = StdBuildupCBD(stackup);
    SetTitle(title);
    SetBuildup(cbd);
  } catch (const Exception& e) {
    ShowMsg(u"Unable to display stackup "_s + IntToStr(id) + u": "_s + e.Message(), MsgKind::Error);
  }
}

// Also called by Render, so an offscreen picture replaces fSummary and fWarning while the labels
// keep their state until the next DrawBuild.
void TfraStackViewer::paintPicture(QPainter& p, int32_t width) {
  StackDrawing drawing(fBuild, fProdDrills);
  drawing.Draw(p, width, palette().color(QPalette::Button));
  fSummary = drawing.Summary;
  fWarning = drawing.Warning;
}

const QImage& TfraStackViewer::DrawBuild() {
  const QSize size(std::max(img->width(), 300), std::max(img->height(), 200));
  fPicture = QImage(size, QImage::Format_RGB32);
  {
    // The painter lives in its own block so that it has finished with fPicture before the picture
    // is shown or returned.
    QPainter p(&fPicture);
    p.setFont(font());
    paintPicture(p, size.width());
  }
  lblDescr->setText(fSummary.join(u'\n'));
  // A redraw from the timer can come while the build is blank; the text test keeps the warning
  // hidden then.
  lblWarning->setVisible(fWarning && !fText.trimmed().isEmpty());
  return fPicture;
}

QImage TfraStackViewer::Render(int32_t width, int32_t height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  p.setFont(font());
  paintPicture(p, width);
  return image;
}

QString TfraStackViewer::Summary() const {
  return fSummary.join(u'\n');
}

bool TfraStackViewer::WarningShown() const {
  // isHidden reports the label's own state, so the answer also holds while the window has not been
  // shown.
  return !lblWarning->isHidden();
}

bool TfraStackViewer::HintShown() const {
  return !lblChoose->isHidden();
}

void TfraStackViewer::mnuCopyClick() {
  QClipboard* clip = QGuiApplication::clipboard();
  clip->clear();
  clip->setText(fBuild.StackupText());
}

QByteArray TfraStackViewer::PdfDocument() const {
  QString nr;
  QString descr = fTitle;
  // The part before the first colon becomes the number: "S12: 4 layers" gives "S12" and "4
  // layers". A title without a colon is all description.
  if (const qsizetype colon = fTitle.indexOf(u':'); colon >= 0) {
    nr = fTitle.left(colon).trimmed();
    descr = fTitle.mid(colon + 1).trimmed();
  } else {
    descr = descr.trimmed();
  }
  std::unique_ptr<QBuffer> pdf;
  if (!fProdNr.isEmpty()) {
    TTitleRec info;
    info.Owner = u"Tarnis"_s;
    info.CreatedBy = QString::fromLatin1(kApplicationTitle)
                         .remove(u"Tarnis"_s, Qt::CaseInsensitive)
                         .remove(u"Brenvik"_s, Qt::CaseInsensitive)
                         .trimmed();
    info.Title = fProdNr + u"\r\n"_s + fProdName + u"\r\n"_s + descr;
    info.DrawingNr = nr + u'-' + fProdNr;
    info.DocType = u"Stackup drawing"_s;
    info.Date = DateToStr(currentDateTime().date(), userFormat());
    info.Sheet = u"1/1"_s;
    pdf = TPDFUtils::ProductStackupDrawing(fBuild.fCBD, info, fProdDrills);
  } else {
    pdf = TPDFUtils::StackupDrawing(fBuild.fCBD, nr, descr, fProdDrills);
  }
  return pdf ? pdf->data() : QByteArray();
}

void TfraStackViewer::mnuPDFClick() {
  try {
    const QByteArray pdf = PdfDocument();
    if (pdf.isEmpty()) return;
    // Without a product number the trim removes the leading space and leaves "StackupDrawing.pdf";
    // with 4711 the name is "4711 StackupDrawing.pdf".
    const QString name = (fProdNr + u" StackupDrawing.pdf"_s).trimmed();
    if (pdfShower()) pdfShower()(pdf, name);
    else TdlgPdfVwr::Execute(pdf, name, nullptr);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

#include "moc_fraStackViewer.cpp"
