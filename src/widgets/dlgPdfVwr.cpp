/*
 * Displays a PDF from memory in a scrolling view and lets the user print, save or mail the same
 * bytes. The dialog keeps its own byte array, which the buffer behind the document reads for as
 * long as the window lives. Callers must ask loaded() after construction and before showing the
 * window, as both static entry points do. One of them runs modally on the stack, while the other
 * leaves a window on the heap that frees itself.
 */
#include "widgets/dlgPdfVwr.h"

#include "backend/SendMail.h"
#include "backend/ZivConnection.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "widgets/OpenDocument.h"
#include "widgets/ShellUtils.h"

#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

// The result tells only whether the PDF was shown; what the user then printed, saved or mailed
// does not affect it.
bool TdlgPdfVwr::Execute(const QByteArray& APdf, const QString& APdfName, TSendMail* AMail) {
  TdlgPdfVwr dlg(APdf, APdfName, AMail, QApplication::activeWindow());
  if (!dlg.loaded()) {
    ShowMsg(QStringLiteral("Unable to display PDF document"), MsgKind::Error);
    return false;
  }
  dlg.exec();
  return true;
}

bool TdlgPdfVwr::ShowFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The window outlives this call, so it lives on the heap. Without a mail record its Mail button
  // stays hidden.
  auto* dlg = new TdlgPdfVwr(file.readAll(), QFileInfo(path).fileName(), nullptr, QApplication::activeWindow());
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  if (!dlg->loaded()) {
    // Delete on close works only for a window that gets closed; this one was never shown, so it is
    // freed by hand.
    delete dlg;
    return false;
  }
  dlg->offerDesktopViewer(path);
  dlg->show();
  return true;
}

TdlgPdfVwr::TdlgPdfVwr(const QByteArray& pdf, const QString& name, TSendMail* mail, QWidget* parent)
    : QDialog(parent),
      fPdf(pdf),
      fName(name),
      fMail(mail),
      fDocument(new QPdfDocument(this)),
      fView(new QPdfView(this)),
      fButtons(new QDialogButtonBox(this)) {
  setObjectName(QStringLiteral("dlgPdfVwr"));
  setWindowTitle(name);
  // The buffer points at the member fPdf, not at the constructor's argument, which may be gone
  // while the window is still open.
  auto* buffer = new QBuffer(&fPdf, this);  // the document reads from it while shown
  buffer->open(QIODevice::ReadOnly);
  fDocument->load(buffer);
  fView->setDocument(fDocument);
  fView->setPageMode(QPdfView::PageMode::MultiPage);
  fView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  QDialogButtonBox* buttons = fButtons;
  QPushButton* printButton =
      buttons->addButton(QStringLiteral("&Print..."), QDialogButtonBox::ActionRole);
  QPushButton* saveButton =
      buttons->addButton(QStringLiteral("&Save..."), QDialogButtonBox::ActionRole);
  QPushButton* mailButton =
      buttons->addButton(QStringLiteral("&Mail..."), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Close);
  mailButton->setVisible(fMail != nullptr);
  connect(printButton, &QPushButton::clicked, this, &TdlgPdfVwr::print);
  connect(saveButton, &QPushButton::clicked, this, &TdlgPdfVwr::save);
  connect(mailButton, &QPushButton::clicked, this, &TdlgPdfVwr::mail);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fView, 1);
  layout->addWidget(buttons);
  ResizeWithinScreen(*this, 800, 900);
}

TdlgPdfVwr::~TdlgPdfVwr() {
  // The view and the document are both children that the base class frees later. Detaching them
  // here keeps the view from following a document that is being destroyed.
  fView->setDocument(nullptr);
}

// A document that opens but has no pages counts as not loaded, so print can rely on at least one
// page.
bool TdlgPdfVwr::loaded() const {
  return fDocument->status() == QPdfDocument::Status::Ready && fDocument->pageCount() > 0;
}

void TdlgPdfVwr::offerDesktopViewer(const QString& path) {
  QPushButton* desktop =
      fButtons->addButton(QStringLiteral("Open in &desktop viewer"), QDialogButtonBox::ActionRole);
  desktop->setObjectName(QStringLiteral("btnDesktopViewer"));
  // The path is captured by value because the button is used long after ShowFile has returned. It
  // opens the file on disk, not the bytes held here.
  connect(desktop, &QPushButton::clicked, this, [path] { OpenDocumentOnDesktop(path); });
}

bool TdlgPdfVwr::save() {
  const QString path =
      AskSaveFileName(QStringLiteral("Save PDF"), QStringLiteral("PDF files (*.pdf)"), fName);
  // An empty path means the user cancelled, which returns false without a message.
  return !path.isEmpty() && saveTo(path);
}

bool TdlgPdfVwr::saveTo(const QString& path) {
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target only in commit. A failed open, a
  // short write or a failed commit therefore leaves an existing file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(fPdf) != fPdf.size() || !file.commit()) {
    ShowMsg(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, file.errorString()),
            MsgKind::Error);
    return false;
  }
  return true;
}

void TdlgPdfVwr::print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(fName);
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, fDocument->pageCount());
  if (dialog.exec() != QDialog::Accepted) return;
  QPainter painter(&printer);
  // The printer counts pages from 1 and reports 0 when no range was chosen; the document counts
  // from 0. In a document of 10 pages, a range of 2 to 4 gives 1 to 3, and no range gives 0 to 9.
  const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
  const int last = printer.toPage() > 0 ? printer.toPage() - 1 : fDocument->pageCount() - 1;
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  for (int page = first; page <= last; ++page) {
    // The painter already starts on a fresh page, so a new one is needed only between pages;
    // otherwise the print would begin with a blank sheet.
    if (page > first) printer.newPage();
    const QSizeF points = fDocument->pagePointSize(page);
    // The smaller ratio makes the whole page fit with its proportions kept. A page of 595 x 842
    // points in an area of 4800 x 6736 pixels gives about 8.07 and 8, so it is rendered at 4760 x
    // 6736.
    const double scale = std::min(area.width() / points.width(), area.height() / points.height());
    const QSize pixels = (points * scale).toSize();
    painter.drawImage(QRect(QPoint(0, 0), pixels), fDocument->render(page, pixels));
  }
}

bool TdlgPdfVwr::mail() {
  if (!fMail) return false;
  if (fMail->AddressField(0).trimmed().isEmpty()) {
    // Some callers prepare only the sender: ask whom to send it to.
    TextRequest request;
    request.caption = QStringLiteral("Mail PDF");
    request.prompt = QStringLiteral("Send to (mail address):");
    request.validator = [](const QString& text, QString&) { return !text.trimmed().isEmpty(); };
    QString to;
    // Cancelling here returns before the attachment is added, so the mail record is left
    // unchanged.
    if (!InputQuery(request, to)) return false;
    fMail->SetAddressField(0, to);
  }
  // The attachment gets a buffer with its own byte array, and ownership passes to the mail record.
  // The name gains ".pdf" only if it lacks it: "Offer" becomes "Offer.pdf", while "Offer.PDF"
  // stays.
  auto attachment = std::make_unique<QBuffer>();
  attachment->setData(fPdf);
  fMail->AddAttachment(std::move(attachment),
                       fName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
                           ? fName
                           : fName + QStringLiteral(".pdf"));
  try {
    return fMail->Send(false);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
}

#include "moc_dlgPdfVwr.cpp"
