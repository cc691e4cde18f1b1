/*
 * Builds the small panel that shows one stored price and uses its labels as the storage for the
 * amounts: the setters write texts and the getters parse them back. CreateWithPrice makes either
 * three labels or a single "NA" label, and the pointers of labels not made stay null, which the
 * accessors allow for. A double-click is passed on with the panel itself, so the receiver can read
 * list and amounts from it.
 */
#include "orders/QuotePnl.h"

#include "platform/NumberFormat.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

int64_t labelNumber(const QLabel* label) {
  return label ? StrToInt64Def(label->text(), 0) : 0;
}

}  // namespace

TQuotePnl::TQuotePnl(QWidget* owner) : QFrame(owner) {
  setFixedSize(kWidth, kHeight);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  setAutoFillBackground(true);  // Qt's backing store already draws the panel in one pass
  setCursor(Qt::PointingHandCursor);
}

QLabel* TQuotePnl::addLabel(int top, bool bold) {
  auto* label = new QLabel(this);
  label->setGeometry(2, top, kWidth - 6, 13);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The panel takes the double-click wherever it lands.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  return label;
}

TQuotePnl* TQuotePnl::CreateWithPrice(QWidget* owner,
                                      int64_t start,
                                      int64_t total,
                                      int32_t listNo,
                                      int top,
                                      int left,
                                      const QString& listName) {
  auto* p = new TQuotePnl(owner);
  p->move(left, top);
  p->fListName = listName;
  // An "NA" panel keeps its list name, but its list number stays 0.
  if (total < 0) {
    p->lblSum = p->addLabel(14, false);
    p->lblSum->setText(QStringLiteral("NA"));
  } else {
    p->lblBoard = p->addLabel(2, false);
    p->lblStart = p->addLabel(14, false);
    p->lblSum = p->addLabel(26, true);
    // The labels must exist by now, since the setters do nothing without them. A total of 500 with
    // 120 one-time gives a board price of 380.
    p->SetBoard(total - start);
    p->SetStart(start);
    p->SetPrice(total);
    p->fListNo = listNo;
    // Hidden labels keep their text, so Board() and Start() still work.
    p->lblBoard->hide();
    p->lblStart->hide();
  }
  // A child added to a window already on screen stays invisible until it is shown.
  p->show();
  return p;
}

int64_t TQuotePnl::Board() const {
  return labelNumber(lblBoard);
}

int64_t TQuotePnl::Start() const {
  return labelNumber(lblStart);
}

int64_t TQuotePnl::Price() const {
  return labelNumber(lblSum);
}

void TQuotePnl::SetBoard(int64_t v) {
  if (lblBoard) lblBoard->setText(QString::number(v));
}

void TQuotePnl::SetStart(int64_t v) {
  if (lblStart) lblStart->setText(QString::number(v));
}

void TQuotePnl::SetPrice(int64_t v) {
  if (lblSum) lblSum->setText(QString::number(v));
}

void TQuotePnl::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  emit OnDblClick(this);
}

#include "moc_QuotePnl.cpp"
