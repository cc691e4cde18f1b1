/*
 * Shows one packing list with its address, tracking codes and product lines, and prints it or
 * saves it as PDF. The constructor fills the labels from the first record and adds a tree row for
 * each record that describes a product. PackInfo later collects the same data for both outputs:
 * the lines come from the tree, the sender and the address from the first record again. The column
 * numbers are thus shared by the headers, the filling loop and PackInfo, and must change together.
 */
#include "orders/dlgPackList.h"

#include "backend/dmBrowserZIV.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "widgets/OpenDocument.h"
#include "utils/TextFormat.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Reads a cell of the current record as text. A column the table lacks and a table without a
// current record both give an empty string, so callers need no check of their own, but a misspelt
// column name shows up only as an empty field.
QString field(MemTable& t, const char* name) {
  const int c = t.FieldIndex(QLatin1String(name));
  return c < 0 || t.RecNo() < 0 ? QString() : t.Cell(t.RecNo(), c).toString();
}

bool isWebAddress(const QString& url) {
  return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

void TdlgPackList::ShowPackList(int32_t packListNo) {
  MemTable* table = dmBrowserZIV().GetPackList(packListNo);
  // Without a table or records no dialog opens, and the caller gets no message about it.
  if (!table || table->IsEmpty()) return;
  TdlgPackList dlg(*table, QApplication::activeWindow());
  dlg.exec();
}

TdlgPackList::TdlgPackList(MemTable& packList, QWidget* parent) : QDialog(parent), fds(packList) {
  setObjectName(QStringLiteral("dlgPackList"));
  setWindowTitle(QStringLiteral("Packing list"));
  resize(499, 383);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  fNumber = new QLabel(this);
  fNumber->setObjectName(QStringLiteral("lblPackListNr"));
  fDate = new QLabel(this);
  fDate->setObjectName(QStringLiteral("lblDate"));
  fNumber->setTextFormat(Qt::PlainText);  // the server's texts, never markup
  fDate->setTextFormat(Qt::PlainText);
  fMem = new QPlainTextEdit(this);
  fMem->setObjectName(QStringLiteral("mem"));
  fMem->setReadOnly(true);
  fMem->setMaximumHeight(110);
  fMem->setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(window); }"));
  fTrack = new QLabel(this);
  fTrack->setObjectName(QStringLiteral("lblTrack"));
  fTrack->setTextFormat(Qt::RichText);
  fTrack->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // The label must not open links itself: a click then arrives as linkActivated, and
  // lblTrackLinkClick checks the address before anything is opened.
  fTrack->setOpenExternalLinks(false);
  form->addRow(QStringLiteral("Number:"), fNumber);
  form->addRow(QStringLiteral("Date:"), fDate);
  form->addRow(QStringLiteral("To:"), fMem);
  form->addRow(QStringLiteral("Tracking:"), fTrack);
  layout->addLayout(form);
  fElt = new QTreeWidget(this);
  fElt->setObjectName(QStringLiteral("elt"));
  fElt->setRootIsDecorated(false);
  fElt->setHeaderLabels({QStringLiteral("Qty"), QStringLiteral("Product no"), QStringLiteral("Product name"),
                         QStringLiteral("Vacuum packages"), QStringLiteral("CustomerOrderNumber"), QStringLiteral("Article"),
                         QStringLiteral("InternOrderNumber"), QStringLiteral("BoardsOnPanel"), QStringLiteral("TariffCode")});
  layout->addWidget(fElt, 1);
  auto* buttons = new QHBoxLayout;
  fPrint = new QPushButton(QStringLiteral("Print"), this);
  fPrint->setObjectName(QStringLiteral("btnPrint"));
  fPrint->setToolTip(QStringLiteral("Print packing list on default printer"));
  fPdf = new QPushButton(QStringLiteral("PDF"), this);
  fPdf->setObjectName(QStringLiteral("btnPdf"));
  fPdf->setToolTip(QStringLiteral("Save packing list as PDF"));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  buttons->addWidget(fPrint);
  buttons->addWidget(fPdf);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Qt does not support exceptions that leave a slot, so a failure while printing or saving ends
  // here as a message box.
  const auto guarded = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  connect(fPrint, &QPushButton::clicked, this, [this, guarded] { guarded([this] { btnPrintClick(); }); });
  connect(fPdf, &QPushButton::clicked, this, [this, guarded] { guarded([this] { btnPdfClick(); }); });
  connect(fTrack, &QLabel::linkActivated, this, [this](const QString& link) { lblTrackLinkClick(link); });

  // An empty table leaves a dialog with blank labels and no rows; the connections above are
  // already made, so its buttons still work.
  if (fds.IsEmpty()) return;
  fds.First();
  fNumber->setText(field(fds, "PLNo"));
  fDate->setText(field(fds, "sent"));
  const QString url = field(fds, "URL");
  const QString barcodes = field(fds, "barcode");
  if (!url.isEmpty() && isWebAddress(url)) {
    QStringList codes;
    // The codes come as one comma-separated text: "A1, B2" becomes "A1" and "B2", with the blank
    // after the comma trimmed away.
    for (const QString& c : barcodes.split(u',', Qt::SkipEmptyParts)) codes << c.trimmed();
    fTrack->setText(MakeHtmlLinks(codes, codes, url));
  } else {
    // The label shows rich text, so characters such as < and & in the codes have to be escaped to
    // appear as they are.
    fTrack->setText(barcodes.toHtmlEscaped());  // no address we open: the codes as text
  }
  const QStringList lines{field(fds, "firstname"), field(fds, "ShipName"), field(fds, "ShipAddr"),
                          field(fds, "city"),      field(fds, "countryname"), QStringLiteral("Phone: ") + field(fds, "phone")};
  fMem->setPlainText(PackListBreaks(lines.join(u'\n')));

  // The address above came from the first record; the product lines take one record each. The loop
  // leaves the cursor past the last record, which is why PackInfo goes back to the first before it
  // reads any field.
  for (fds.First(); !fds.Eof(); fds.Next()) {
    const QString nvps = field(fds, "nvps");
    // A record without this text has nothing to build a product from and gets no row, so it is
    // missing from the printout and the PDF as well.
    if (nvps.isEmpty()) continue;
    TtrnProduct prod(nvps);
    auto* item = new QTreeWidgetItem(fElt);  // the tree takes it
    item->setText(0, field(fds, "qty"));
    // The product's id and type are not shown in any column. They travel in the row's data so that
    // PackInfo can pass them on without building the product again.
    item->setData(0, Qt::UserRole, prod.ProdID());
    item->setData(0, Qt::UserRole + 1, prod.ProdTypeID());
    item->setText(1, field(fds, "ProdNo"));
    item->setText(2, field(fds, "ProdName"));
    item->setText(3, field(fds, "SUs"));
    item->setText(4, field(fds, "CustOrderNo"));
    item->setText(5, field(fds, "article"));
    item->setText(6, field(fds, "internordernumber"));
    // Left blank for anything but a board; PackInfo reads the blank back as 0.
    if (prod.IsBoard()) item->setText(7, QString::number(prod.BrdsOnPanel()));
    item->setText(8, prod.TariffCode());
  }
}

void TdlgPackList::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int width = fElt->viewport()->width();
  // Gives spare width to the column of vacuum packages. Up to a width of 483 it stays at 190; from
  // there it grows without a jump, to 191 at 484 and 407 at 700.
  fElt->setColumnWidth(3, width > 483 ? width - 293 : 190);
}

TPrtPackInfo TdlgPackList::PackInfo() const {
  TPrtPackInfo info;
  info.Number = fNumber->text();
  info.Date = fDate->text();
  // With an empty table the sender and the address keep the defaults of TPrtPackInfo. Otherwise
  // the cursor is moved to the first record, and it stays there afterwards.
  if (!fds.IsEmpty()) {
    fds.First();
    info.OfficeName = field(fds, "SoName");
    bool ok = false;
    // A country id that is missing or not a number is passed on as 0.
    const int32_t country = field(fds, "SoCountryID").toInt(&ok);
    info.OfficeAddr = field(fds, "SoAddress") + QStringLiteral(", ") +
                      FormatPostalAddress(field(fds, "SoPostCode"), field(fds, "SoCity"), ok ? country : 0, false, true);
    info.OfficePhone = field(fds, "SoPhone");
    info.OfficeOrg = field(fds, "SoVat");
    // The address from its fields: the shown lines shift when the street holds a line break.
    info.Addr.PopulateAddr(field(fds, "ShipName"), field(fds, "ShipAddr"), field(fds, "countryname"), field(fds, "city"));
    info.Addr.Attention = field(fds, "firstname");
    info.Addr.Phone = field(fds, "phone");
  }
  // Takes the lines from the tree, so the output lists the same products in the same order as the
  // dialog. The quantity stays the text it was; the boards per panel become a number. The column
  // of vacuum packages is not carried over.
  for (int i = 0; i < fElt->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = fElt->topLevelItem(i);
    TPrtProdInfo line;
    line.ProdID = item->data(0, Qt::UserRole).toInt();
    line.ProdType = item->data(0, Qt::UserRole + 1).toInt();
    line.WOType = 0;
    line.ProdNr = item->text(1);
    line.ProdName = item->text(2);
    line.ProdRef = item->text(4);
    line.Qty = item->text(0);
    line.Article = item->text(5);
    line.OrderNr = item->text(6);
    line.BoardsOnPanel = item->text(7).toInt();
    line.Tariff = item->text(8);
    info.Add(line);
  }
  return info;
}

bool TdlgPackList::btnPrintClick() {
  const TPrtPackInfo info = PackInfo();
  const QPrinterInfo target = QPrinterInfo::defaultPrinter();
  // Checked before a QPrinter is made, so the user is pointed to the PDF button instead of meeting
  // a failed print.
  if (target.isNull()) {
    ShowMsg(QStringLiteral("No printer is installed. Save the packing list as PDF instead."), MsgKind::Warning);
    return false;
  }
  QPrinter printer(target, QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Ostrel - Packing list"));
  QPainter painter;
  // begin fails when the printer cannot be opened, and painting would then have no effect, so the
  // method stops with a message.
  if (!painter.begin(&printer)) {
    ShowMsg(QStringLiteral("Unable to print on ") + printer.printerName(), MsgKind::Error);
    return false;
  }
  {
    // The inner block makes the painter end, and with it the print job, before the message below
    // reports it as sent. If printing throws, the painter still ends while the printer exists.
    const auto end = qScopeGuard([&painter] { painter.end(); });  // the document ends in any case
    info.PrintPackList(printer, painter);
  }
  ShowMsg(QStringLiteral("Packing list sent to ") + printer.printerName(), MsgKind::Information);
  return true;
}

bool TdlgPackList::btnPdfClick() {
  QString path = AskSaveFileName(QStringLiteral("Save packing list as PDF"), QStringLiteral("PDF files (*.pdf);;All files (*)"),
                                 QStringLiteral("Packlist ") + fNumber->text() + QStringLiteral(".pdf"));
  // An empty path means the user cancelled; nothing is written.
  if (path.isEmpty()) return false;
  // Adds the ending only when the name has none: "list" becomes "list.pdf", while "list.txt" keeps
  // the name the user chose.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  // The file must be complete before it is opened. If writing throws, the opening is skipped and
  // the button's handler shows the message.
  PackInfo().PDFPackList(path);
  OpenDocument(path);
  return true;
}

void TdlgPackList::lblTrackLinkClick(const QString& link) {
  // Repeats the check made when the links were built, because the link arriving here is the
  // finished address out of the label's markup; any other kind of link is ignored.
  if (isWebAddress(link)) OpenDocument(link);
}

#include "moc_dlgPackList.cpp"
