#pragma once

#include <QChartView>
#include <QIcon>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QTableWidget;
class TtrnPriceSegments;

// What the price curve editor and the price element editor share: grids whose header is their
// row 0, the segment grid, numbers in the user's format, the element icons and a chart view that
// pans, zooms and reports clicks on its background.

// A number as the grids show it: five decimals in the user's format.
QString gridFloatText(double v);
// A number typed by the user (the user's decimal separator); false when it is none.
bool readUserFloat(const QString& text, double& v);

// A grid whose first row holds the captions (so data rows count from 1), with dataRows empty
// rows below it. The captions row cannot be edited or selected for editing.
void setupHeaderGrid(QTableWidget& grid, const QStringList& captions, int dataRows);
// Makes a data row of empty, editable cells (or read-only ones).
void resetGridRow(QTableWidget& grid, int row, bool editable);
// The text of a cell, "" for a cell without item.
QString gridCell(const QTableWidget& grid, int row, int column);
void setGridCell(QTableWidget& grid, int row, int column, const QString& text);

// Row r (from 1) of a segment grid shows segment r-1: its number, "Linear" or "Exponential",
// slope, intercept and break point.
void fillSegmentGrid(QTableWidget& grid, const TtrnPriceSegments& crv, bool editable);
inline const QStringList kSegmentCaptions = {QString(), QStringLiteral("Shape"),
                                             QStringLiteral("Slope"), QStringLiteral("Intercept"),
                                             QStringLiteral("Break pt")};

// Runs a command of an editor window: an error the model raises is shown to the user and
// never leaves the slot.
void runCommand(const std::function<void()>& command);

// The icon of a price element by its image id (1 constraint ... 7 the maker's share).
QIcon priceElementIcon(int imageId);

// Cell editors: a drop-down list, an integer or a number in the user's format. Columns without
// an editor kind keep the default editor.
class GridCellDelegate final : public QStyledItemDelegate {
public:
  enum Kind { Text, Integer, Float, Choice };
  explicit GridCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
  void setColumn(int column, Kind kind, const QStringList& choices = {});

  QWidget* createEditor(QWidget* parent,
                        const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor,
                    QAbstractItemModel* model,
                    const QModelIndex& index) const override;

private:
  QList<Kind> fKinds;
  QList<QStringList> fChoices;
};

// The values of f over [x0, x1] at integer x, thinned for a plot width of `pixels`: per pixel
// column the first, lowest, highest and last point in x order (at most about two a pixel where
// the curve is smooth), plus the points on both sides of every break point. Every point is an
// exact value of f. ymin and ymax follow every value, kept or not. A monotone f (a single segment
// formula) needs only its ends per column: pass monotone = true to skip the points between.
QList<QPointF> samplePlot(const std::function<float(float)>& f,
                          int x0,
                          int x1,
                          int pixels,
                          const QList<float>& breaks,
                          bool monotone,
                          float* ymin = nullptr,
                          float* ymax = nullptr);

// A chart view that pans with the left button, zooms with the wheel (about the mouse) and
// reports a click that did not drag, with its modifiers.
class PriceChartView final : public QChartView {
  Q_OBJECT
public:
  explicit PriceChartView(QWidget* parent = nullptr);
  bool panZoom = true;

signals:
  void clicked(const QPoint& pixel, Qt::KeyboardModifiers modifiers);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  QPoint fPressAt;
  QPoint fLastAt;
  bool fDragging = false;
  bool fPressed = false;
};
