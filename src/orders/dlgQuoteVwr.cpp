/*
 * Shows one stored quotation in a modal dialog of fixed size: a quote frame on top and, below it,
 * a bar with a hint and a Close button. No layout holds the two, so their places are computed from
 * where two of the frame's children lie: the currency label for the height, the specification
 * panel for the width. The measuring runs at construction and again on each show event, just
 * before the size is fixed.
 */
#include "orders/dlgQuoteVwr.h"

#include "orders/fraQuoteDetail.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

TdlgQuoteVwr::TdlgQuoteVwr(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Quotation Viewer"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  fra = new TfraQuoteDetail(this);
  pnlBottom = new QWidget(this);
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(8, 4, 8, 6);
  lblHint =
      new QLabel(QStringLiteral("Double-click on a price to add to shopping basket"), pnlBottom);
  btnClose = new QPushButton(QStringLiteral("Close"), pnlBottom);
  btnClose->setDefault(true);  // Enter closes, as Escape does
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addWidget(lblHint, 1);
  bottom->addWidget(btnClose);
  FormCreate();
}

namespace {

// Places the frame's children now: the sizes below are read before the dialog is ever shown,
// when Qt has not yet laid out the nested panels.
void layOutNow(QWidget* w) {
  if (w->layout()) w->layout()->activate();
  for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) layOutNow(child);
}

}  // namespace

void TdlgQuoteVwr::FormCreate() {
  fra->move(0, 0);
  fra->lblLicenseLink->setText(QStringLiteral("Tarnis license:"));
  fra->lblOwnerLink->setText(QStringLiteral("Product owner:"));
  fitFrameHeight();
}

void TdlgQuoteVwr::fitFrameHeight() {
  fra->ensurePolished();  // the fonts and margins the sizes depend on
  // Lifts the fixed height left by an earlier call; without this the second measurement would be
  // held to the first one's result.
  fra->setMinimumHeight(0);
  fra->setMaximumHeight(QWIDGETSIZE_MAX);
  fra->resize(std::max(fra->width(), fra->sizeHint().width()), fra->sizeHint().height());
  layOutNow(fra);
  const QLabel* cur = fra->lblCurrency;
  // The label's bottom is mapped to the frame's coordinates, as it may sit in a nested panel: a
  // bottom at 315 gives a frame 317 high.
  fra->setFixedHeight(cur->mapTo(fra, QPoint(0, cur->height())).y() + 2);
}

void TdlgQuoteVwr::FormShow() {
  fitFrameHeight();  // again: styles can change sizes between creating and showing
  const QWidget* spec = fra->pnlSpec;
  const int width = spec->mapTo(fra, QPoint(spec->width(), 0)).x() + 2;
  const int bottomHeight = pnlBottom->sizeHint().height();
  // A frame wider than the dialog keeps its width and is cut at the dialog's edge: 900 against 620
  // hides the right 280 pixels.
  fra->setGeometry(0, 0, fra->width() > width ? fra->width() : width, fra->height());
  pnlBottom->setGeometry(0, fra->height(), width, bottomHeight);
  setFixedSize(width, fra->height() + bottomHeight);
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TdlgQuoteVwr::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TdlgQuoteVwr::ShowQuote(const QString& quoteNr, TfraCart* cart) {
  TdlgQuoteVwr dlg(QApplication::activeWindow());
  dlg.fra->SetCart(cart);
  dlg.fra->SetQuoteNr(quoteNr);
  dlg.exec();
}

#include "moc_dlgQuoteVwr.cpp"
