#pragma once

// One dialog, three uses: the pad stack at a drill hole, layer by layer with sizes and annular
// rings (switchable between millimetres and mils, the values kept in nanometres in each cell);
// the tree of objects found under a point; and a table of contour segments which, with editing
// on, is the contour editor: it collects "add a line after segment n" and "delete segment"
// commands as text for the caller to apply and changes no model itself.

#include <QDialog>
#include <QString>

#include <cstdint>

class QLineEdit;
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
  static QString ObjectReport(const QString& s, bool edit);
  QString ResultText() const { return fResultText; }

  QTreeWidget* elt;
  QPushButton* btnClose;
  QWidget* pnlUnit;
  QRadioButton* rbMm;
  QRadioButton* rbMil;
  QWidget* pnlEdit;
  QLineEdit* edtStartX;
  QLineEdit* edtStartY;
  QLineEdit* edtEndX;
  QLineEdit* edtEndY;
  QPushButton* btnAddLine;
  QPushButton* btnDelete;
  // The tag of a cell: a dimension in nanometres.
  static constexpr int TagRole = Qt::UserRole + 1;
  // A row's own style: bit 2 an open end that continues at the next row's start, bit 3 a line
  // added since the dialog opened.
  static constexpr int StyleRole = Qt::UserRole + 2;
  void eltItemFocused();
  void btnAddLineClick();
  void btnDeleteClick();

private:
  explicit TdlgPadstack(QWidget* parent);
  void rbMmClick();

  QString fResultText;
};
