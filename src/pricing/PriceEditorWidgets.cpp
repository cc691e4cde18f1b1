/*
 * Gives table grids, cell editors, icons and a chart view the behaviour that editor windows build
 * on. Grids keep their captions in row 0 and are filled with their signals blocked, so that
 * filling does not look like user input to a cellChanged slot. A typed number passes the validator
 * of GridCellDelegate first and still has to be read with readUserFloat, since the validator
 * admits unfinished text. samplePlot turns a function into the points of a line, and
 * PriceChartView tells a click from a drag before it reports anything.
 */
#include "pricing/PriceEditorWidgets.h"

#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "pricing/trnPriceSegments.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>

QString gridFloatText(double v) {
  return FormatFloat(QStringLiteral("0.00000"), v, userFormat());
}

bool readUserFloat(const QString& text, double& v) {
  // Infinity and NaN count as no number, so a caller that gets true can compare and round v.
  return TryUserStrToFloat(text, v, userFormat()) && std::isfinite(v);
}

void resetGridRow(QTableWidget& grid, int row, bool editable) {
  for (int c = 0; c < grid.columnCount(); ++c) {
    auto* item = new QTableWidgetItem();
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // The grid takes ownership of the item and deletes the one it replaces.
    grid.setItem(row, c, item);
  }
}

void setupHeaderGrid(QTableWidget& grid, const QStringList& captions, int dataRows) {
  // The earlier state is kept and restored, so a caller that has already blocked the signals finds
  // them still blocked.
  const bool blocked = grid.blockSignals(true);
  grid.clear();
  grid.setColumnCount(static_cast<int>(captions.size()));
  grid.setRowCount(dataRows + 1);
  grid.horizontalHeader()->hide();
  // The number column as narrow as its numbers, the others share the width.
  grid.horizontalHeader()->setMinimumSectionSize(24);
  grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  if (captions.size() > 2 && captions[0].isEmpty())
    grid.horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  grid.verticalHeader()->hide();
  for (int c = 0; c < captions.size(); ++c) {
    auto* item = new QTableWidgetItem(captions[c]);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
    item->setBackground(grid.palette().button());
    grid.setItem(0, c, item);
  }
  for (int r = 1; r <= dataRows; ++r) resetGridRow(grid, r, true);
  grid.blockSignals(blocked);
}

QString gridCell(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text() : QString();
}

void setGridCell(QTableWidget& grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid.item(row, column);
  if (!item) {
    item = new QTableWidgetItem();
    grid.setItem(row, column, item);
  }
  item->setText(text);
}

void fillSegmentGrid(QTableWidget& grid, const TtrnPriceSegments& crv, bool editable) {
  const bool blocked = grid.blockSignals(true);
  // A grid of another width is built anew with captions only; the data rows come from setRowCount
  // below, which also drops the rows of removed segments.
  if (grid.columnCount() != kSegmentCaptions.size()) setupHeaderGrid(grid, kSegmentCaptions, 0);
  grid.setRowCount(crv.Count() + 1);
  for (int r = 1; r <= crv.Count(); ++r) {
    const TtrnPriceSegment& s = crv.FSegments[static_cast<size_t>(r - 1)];
    // Items are reused: the cell being committed by an editor stays the same object.
    for (int c = 0; c < grid.columnCount(); ++c) {
      if (!grid.item(r, c)) grid.setItem(r, c, new QTableWidgetItem());
      const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      // Column 0 is the row number and stays read-only even in an editable grid.
      grid.item(r, c)->setFlags(editable && c > 0 ? flags | Qt::ItemIsEditable : flags);
    }
    grid.item(r, 0)->setText(QString::number(r));
    grid.item(r, 1)->setText(s.FLinear ? QStringLiteral("Linear") : QStringLiteral("Exponential"));
    grid.item(r, 2)->setText(gridFloatText(s.FSlope));
    grid.item(r, 3)->setText(gridFloatText(s.FIntercept));
    grid.item(r, 4)->setText(gridFloatText(s.FBrkPnt));
  }
  grid.blockSignals(blocked);
}

void runCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

QIcon priceElementIcon(int imageId) {
  // clang-format off
  static const struct { const char* glyph; QRgb colour; } kIcons[] = {
      {"?",  0xff9e9e9e},  // unknown
      {"C",  0xff5b7fa6},  // constraint
      {"+",  0xff4f9a5c},  // constant that adds
      {"×",  0xff3c7f8c},  // constant that multiplies
      {"∿+", 0xffb9772e},  // curve that adds
      {"∿×", 0xffa35c2a},  // curve that multiplies
      {"≡",  0xff7a5ea8},  // selector
      {"%",  0xffa83f4f},  // the maker's share
  };
  // clang-format on
  static std::map<int, QIcon> cache;
  // An id outside 1 to 7, such as 0 or 8, gets the "?" icon and shares its cache entry.
  const int i = imageId >= 1 && imageId <= 7 ? imageId : 0;
  if (const auto found = cache.find(i); found != cache.end()) return found->second;
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor::fromRgba(kIcons[i].colour));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(1, 1, 18, 18), 4, 4);
  QFont font(QStringLiteral("DejaVu Sans"));
  // size() counts UTF-16 units, not bytes: "×" is 1 and gets 12 pixels, "∿+" is 2 and gets 9 to
  // fit the square.
  font.setPixelSize(QString::fromUtf8(kIcons[i].glyph).size() > 1 ? 9 : 12);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QString::fromUtf8(kIcons[i].glyph));
  painter.end();
  return cache[i] = QIcon(pixmap);
}

// --- cell editors
// ----------------------------------------------------------------------------------

void GridCellDelegate::setColumn(int column, Kind kind, const QStringList& choices) {
  // Both lists grow together, so one index serves both. Setting column 1 on a new delegate makes
  // column 0 Text and gives each list two entries.
  while (fKinds.size() <= column) {
    fKinds << Text;
    fChoices << QStringList();
  }
  fKinds[column] = kind;
  fChoices[column] = choices;
}

QWidget* GridCellDelegate::createEditor(QWidget* parent,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  const Kind kind = index.column() < fKinds.size() ? fKinds[index.column()] : Text;
  if (kind == Choice) {
    auto* combo = new QComboBox(parent);
    combo->addItems(fChoices[index.column()]);
    return combo;
  }
  if (kind == Text) return QStyledItemDelegate::createEditor(parent, option, index);
  auto* edit = new QLineEdit(parent);
  // Escaped because a separator such as "." would otherwise match any character.
  const QString point = QRegularExpression::escape(QString(userFormat().DecimalSeparator));
  // Every part is optional, so "-" and "1e" are accepted too; whoever reads the cell must still
  // check that it is a number.
  const QString pattern =
      kind == Integer ? QStringLiteral("\\s*-?\\d*\\s*")
                      : QStringLiteral("\\s*-?\\d*(%1\\d*)?([eE][-+]?\\d*)?\\s*").arg(point);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
  return edit;
}

void GridCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // MatchFixedString ignores case; text that is not in the list gives -1, and the first choice
    // is shown instead.
    const int i = combo->findText(index.data().toString(), Qt::MatchFixedString);
    combo->setCurrentIndex(std::max(i, 0));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void GridCellDelegate::setModelData(QWidget* editor,
                                    QAbstractItemModel* model,
                                    const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, combo->currentText());
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

// --- plotting
// --------------------------------------------------------------------------------------

QList<QPointF> samplePlot(const std::function<float(float)>& f,
                          int x0,
                          int x1,
                          int pixels,
                          const QList<float>& breaks,
                          bool monotone,
                          float* ymin,
                          float* ymax) {
  QList<QPointF> out;
  if (x1 < x0) return out;
  const auto follow = [&](float y) {
    if (ymin && y < *ymin) *ymin = y;
    if (ymax && y > *ymax) *ymax = y;
  };
  const int64_t count = static_cast<int64_t>(x1) - x0 + 1;
  // Up to two integers a pixel, or with no known width, every point is kept. At 200 pixels a range
  // of 400 values is returned whole and one of 401 is thinned.
  if (pixels <= 0 || count <= 2LL * pixels) {
    out.reserve(static_cast<qsizetype>(count));
    for (int64_t x = x0; x <= x1; ++x) {
      const float y = f(static_cast<float>(x));
      follow(y);
      out.append(QPointF(static_cast<double>(x), y));
    }
    return out;
  }
  // Integers on both sides of every break point, where a curve may jump.
  std::vector<int64_t> forced;
  for (float b : breaks) {
    if (!std::isfinite(b)) continue;
    // A break point of 100 or 100.5 gives 100 and 101. The list is sorted and freed of duplicates
    // below so that one iterator can walk it along with x.
    const int64_t k = static_cast<int64_t>(std::floor(static_cast<double>(b)));
    for (int64_t x : {k, k + 1})
      if (x >= x0 && x <= x1) forced.push_back(x);
  }
  std::sort(forced.begin(), forced.end());
  forced.erase(std::unique(forced.begin(), forced.end()), forced.end());
  auto nextForced = forced.begin();

  out.reserve(pixels * 4 + static_cast<qsizetype>(forced.size()));
  std::vector<QPointF> bucket;
  const double width = static_cast<double>(count) / pixels;
  int64_t x = x0;
  for (int p = 0; p < pixels && x <= x1; ++p) {
    // Column p ends where its share of the range rounds up to. For x 0 to 1000 on 200 pixels the
    // width is 5.005: column 0 takes 0 to 5, column 1 takes 6 to 10, and x1 caps the last.
    const int64_t end =
        std::min<int64_t>(x1, x0 + static_cast<int64_t>(std::ceil((p + 1) * width)) - 1);
    if (end < x) continue;
    bucket.clear();
    if (monotone) {
      for (int64_t xi : {x, end}) {
        const float y = f(static_cast<float>(xi));
        follow(y);
        bucket.emplace_back(static_cast<double>(xi), y);
      }
      // These lie between the column's ends, so on a monotone curve they cannot widen the range
      // and are not followed.
      for (; nextForced != forced.end() && *nextForced <= end; ++nextForced) {
        const float y = f(static_cast<float>(*nextForced));
        bucket.emplace_back(static_cast<double>(*nextForced), y);
      }
    } else {
      QPointF first, low, high, last;
      for (int64_t xi = x; xi <= end; ++xi) {
        const QPointF pt(static_cast<double>(xi), f(static_cast<float>(xi)));
        follow(static_cast<float>(pt.y()));
        if (xi == x) first = low = high = pt;
        if (pt.y() < low.y()) low = pt;
        if (pt.y() > high.y()) high = pt;
        last = pt;
        // The loop visits each integer in rising order, and forced is sorted, so no forced point
        // is passed over.
        if (nextForced != forced.end() && *nextForced == xi) {
          bucket.push_back(pt);
          ++nextForced;
        }
      }
      bucket.insert(bucket.end(), {first, low, high, last});
    }
    // One point can be in the bucket several times, as first and low for example. Sorting puts the
    // copies side by side, and the loop below then appends each x once.
    std::sort(bucket.begin(), bucket.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    for (const QPointF& pt : bucket)
      if (out.isEmpty() || out.constLast().x() != pt.x()) out.append(pt);
    x = end + 1;
  }
  return out;
}

// --- chart view
// ------------------------------------------------------------------------------------

PriceChartView::PriceChartView(QWidget* parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
  setDragMode(QGraphicsView::NoDrag);
  setFocusPolicy(Qt::StrongFocus);
}

void PriceChartView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QChartView::mousePressEvent(event);
  fPressed = true;
  fDragging = false;
  fPressAt = fLastAt = event->position().toPoint();
  event->accept();
}

void PriceChartView::mouseMoveEvent(QMouseEvent* event) {
  if (!fPressed) return QChartView::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  // Movement of up to 3 pixels still counts as a click. With panZoom off no new drag starts, so a
  // release reports a click however far the mouse went.
  if (!fDragging && (at - fPressAt).manhattanLength() > 3 && panZoom) fDragging = true;
  if (fDragging && chart()) {
    const QPoint d = at - fLastAt;
    // x is negated and y is not, because chart values grow upwards while pixels grow downwards;
    // the curve then follows the mouse.
    chart()->scroll(-d.x(), d.y());
  }
  fLastAt = at;
  event->accept();
}

void PriceChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (!fPressed || event->button() != Qt::LeftButton) return QChartView::mouseReleaseEvent(event);
  fPressed = false;
  if (!fDragging) emit clicked(event->position().toPoint(), event->modifiers());
  fDragging = false;
  event->accept();
}

void PriceChartView::wheelEvent(QWheelEvent* event) {
  if (!panZoom || !chart() || event->angleDelta().y() == 0) return QChartView::wheelEvent(event);
  // Zoom about the mouse: the value under it stays under it.
  const double k = event->angleDelta().y() > 0 ? 1.25 : 0.8;
  const QRectF r = chart()->plotArea();
  const QPointF p = chart()->mapFromScene(mapToScene(event->position().toPoint()));
  // The new rectangle keeps the mouse at the same fraction of its width and height. On a plot from
  // 0 to 100 with the mouse at 25, k = 1.25 gives 5 to 85, where 25 is again a quarter of the way.
  chart()->zoomIn(QRectF(p.x() - (p.x() - r.left()) / k, p.y() - (p.y() - r.top()) / k,
                         r.width() / k, r.height() / k));
  event->accept();
}

#include "moc_PriceEditorWidgets.cpp"
