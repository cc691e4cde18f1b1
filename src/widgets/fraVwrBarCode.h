#pragma once

// The preview of an annotation field's content before it is placed: a text, a Code 128 bar
// code, a QR code or a DataMatrix symbol, scaled to fit, with a horizontal and a vertical
// dimension whose edits show the field size in millimetres (content plus 2 mm). With a target
// region the region is drawn in red behind the content, and a dimension the content does not fit
// is shown red and bold.

#include "geometry/QelBase.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

struct TTxtVwrRec {
  QString Text;
  float Size = 0;  // module width (bar codes) or character height (text), mm
  int Rot = 0;     // degrees counter-clockwise: 0, 90, 180, 270 (360 drawn as 0)
  int Style = 0;   // 1 Code 128, 2 QR code, 3 DataMatrix, other values plain text
};

// One pixel per module (per font pixel for text); w and h the content's size in mm. A null image
// means nothing to show.
struct TBarCodeRender {
  QImage image;
  double w = 0, h = 0;
  bool invalid = false;  // a Code 128 text with characters outside 32 to 127
};
TBarCodeRender renderCode128(const QString& text, float size);
TBarCodeRender renderDatamatrix(const QString& text, float size);
TBarCodeRender renderQr(const QString& text, float size);
TBarCodeRender renderText(const QString& text, float size);
// The text's font: "Courier New" (or the nearest monospaced face), grown from 6 points until the
// longest line is at least 200 pixels wide.
QFont previewTextFont(const QString& longest);
// Rot brought into 0 to 359 and rounded to a quarter turn, a remainder above 45 rounding up.
int normalizedRotation(int rot);
// A quarter turn counter-clockwise on screen: pixel (x, y) goes to (y, width - 1 - x).
QImage quarterTurn(const QImage& img);

class TDimensionPanel;

class TfraVwrBarCode : public QWidget {
  Q_OBJECT
public:
  explicit TfraVwrBarCode(QWidget* parent = nullptr);

  TQelBox Region() const { return box; }
  void SetRegion(const TQelBox& b) { box = b; }
  TQelPoint Size() const;  // the two edits in nm
  TTxtVwrRec TextRec() const { return rec; }
  void SetTextRec(const TTxtVwrRec& r);

  void Clear();
  void ClearBox() { box = TQelBox(0, 0, 0, 0); }
  void Draw();

  const QImage& Bitmap() const { return bmp; }
  QLineEdit* edtX() const;
  QLineEdit* edtY() const;
  QLabel* lblWarning = nullptr;
  QWidget* pbx = nullptr;

private:
  void show(const QImage& content, double w, double h);
  void layoutPanels();
  void setEdit(QLineEdit* e, double mm, bool red);

  QImage bmp;
  TTxtVwrRec rec;
  TQelBox box;
  TDimensionPanel* pnlHeight = nullptr;
  TDimensionPanel* pnlWidth = nullptr;
};
