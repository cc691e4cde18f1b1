#pragma once

#include <QString>
#include <QStyledItemDelegate>

class QTextDocument;

// Draws grid and tree cells whose text is a small piece of HTML (anchors, bold, line breaks) and
// reports a click on an anchor with its target. Cells are laid out as rich text, so callers
// escape texts that come from a server or a file (QString::toHtmlEscaped) before they put them in.
class HtmlGridDelegate final : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit HtmlGridDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The target of the anchor under a point of a cell (view coordinates); "" when none.
  QString anchorAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const;
  // Off: a cell keeps its text on one line (explicit <br> aside) and cuts it at the cell's edge,
  // for grids of one-line rows where a wrapped second line would be clipped half out of sight.
  void SetWrapText(bool wrap) { fWrapText = wrap; }

signals:
  void linkClicked(const QModelIndex& index, const QString& href);

protected:
  bool editorEvent(QEvent* event,
                   QAbstractItemModel* model,
                   const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
  void layout(QTextDocument& doc, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  bool fWrapText = true;
};
