#pragma once

// One dialog, two reports: the pad stack at a drill hole, layer by layer with sizes and annular
// rings (switchable between millimetres and mils, the values kept in nanometres in each cell),
// and the tree of objects found under a point.

#include <QDialog>
#include <QString>

#include <cstdint>

class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

struct TPadDesc {
  QString Style;
  int32_t Dia = 0;  // nm: the smaller of width and height
  QString Size;     // millimetres
  int32_t W = 0;
  int32_t H = 0;  // 0 for a pad of one dimension
  // "style,width[,height]" in nanometres; a width that is not a number raises EConvertError.
  static TPadDesc Create(const QString& s);
};

class TdlgPadstack final : public QDialog {
  Q_OBJECT
public:
  static void ShowReport(const QString& s);
  static void ShowObjects(const QString& s);

  QTreeWidget* elt;
  QPushButton* btnClose;
  QWidget* pnlUnit;
  QRadioButton* rbMm;
  QRadioButton* rbMil;
  // The tag of a cell: a dimension in nanometres.
  static constexpr int TagRole = Qt::UserRole + 1;

private:
  explicit TdlgPadstack(QWidget* parent);
  void rbMmClick();
};
