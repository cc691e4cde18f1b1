/*
 * Renders a cell's HTML through a temporary QTextDocument, while the style draws the rest of the
 * cell. Painting and hit testing each build the document anew with the same layout helper, so a
 * click is tested against the lines as drawn. A left button release goes through editorEvent to
 * anchorAt and, when it hits an anchor, out as linkClicked.
 */
#include "widgets/HtmlGridDelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>

namespace {
constexpr int kMargin = 2;
}

HtmlGridDelegate::HtmlGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void HtmlGridDelegate::layout(QTextDocument& doc, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  doc.setDocumentMargin(kMargin);
  doc.setDefaultFont(option.font);
  if (!fWrapText) {
    QTextOption text = doc.defaultTextOption();
    text.setWrapMode(QTextOption::NoWrap);
    doc.setDefaultTextOption(text);
  }
  doc.setHtml(index.data(Qt::DisplayRole).toString());
  // A width of -1 means no limit, for options that come without a rectangle.
  doc.setTextWidth(option.rect.width() > 0 ? option.rect.width() : -1);
}

void HtmlGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  QTextDocument doc;
  layout(doc, opt, index);
  // Left in place, the text would be drawn by the style as raw markup beneath the rendered
  // document.
  opt.text.clear();  // the style draws the background, focus and selection; the text is ours
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = opt.palette;
  if (opt.state & QStyle::State_Selected)
    context.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
  painter->save();
  int top = opt.rect.top();
  const int height = int(doc.size().height());
  // A document 20 high in a row of 30 starts 5 lower; one of 40 would give -5, and the 0 keeps its
  // first line in sight.
  if (opt.displayAlignment & Qt::AlignVCenter) top += std::max(0, (opt.rect.height() - height) / 2);
  painter->translate(opt.rect.left(), top);
  // The clip follows the translation, so it starts at the document's origin rather than the
  // cell's.
  painter->setClipRect(QRect(0, 0, opt.rect.width(), opt.rect.height()));
  doc.documentLayout()->draw(painter, context);
  painter->restore();
}

// Sets no text width, so the size is that of lines broken only where the HTML breaks them,
// whatever the column's present width.
QSize HtmlGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  QTextDocument doc;
  doc.setDocumentMargin(kMargin);
  doc.setDefaultFont(opt.font);
  doc.setHtml(index.data(Qt::DisplayRole).toString());
  return QSize(int(doc.idealWidth()), int(doc.size().height()));
}

QString HtmlGridDelegate::anchorAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  QTextDocument doc;
  layout(doc, opt, index);
  // This offset must stay the same as the one in paint, or clicks would land beside the anchors
  // the user sees.
  int top = opt.rect.top();
  if (opt.displayAlignment & Qt::AlignVCenter)
    top += std::max(0, (opt.rect.height() - int(doc.size().height())) / 2);
  return doc.documentLayout()->anchorAt(QPointF(pos.x() - opt.rect.left(), pos.y() - top));
}

bool HtmlGridDelegate::editorEvent(QEvent* event,
                                   QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      const QString href = anchorAt(option, index, mouse->position().toPoint());
      if (!href.isEmpty()) {
        emit linkClicked(index, href);
        // Reports the release as handled, so the base class does not see it; other events go on to
        // it.
        return true;
      }
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

#include "moc_HtmlGridDelegate.cpp"
