#include "utils/PdfDrawText.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QTextLayout>
#include <QTextOption>

#include <climits>

namespace {

// Boxes are given to the millimetre, and 3.1 - 2.4 comes out a hair above 0.7: such a box is
// 0.7 cm high and holds one line.
constexpr double kWrapHeightCm = 0.7 + 1e-9;

Qt::Alignment horizontalFlag(PdfTextAlign align) {
  switch (align) {
    case PdfTextAlign::Leading:
      return Qt::AlignLeading;
    case PdfTextAlign::Centre:
      return Qt::AlignHCenter;
    case PdfTextAlign::Trailing:
      return Qt::AlignTrailing;
  }
  return Qt::AlignLeading;
}

double verticalOffset(PdfTextAlign align, double boxHeight, double textHeight) {
  switch (align) {
    case PdfTextAlign::Leading:
      return 0;
    case PdfTextAlign::Centre:
      return (boxHeight - textHeight) / 2;
    case PdfTextAlign::Trailing:
      return boxHeight - textHeight;
  }
  return 0;
}

// Line breaks of any platform become the layout's own separator, which ends a line.
QString withLineSeparators(QString text) {
  text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
  text.replace(QLatin1Char('\r'), QChar::LineSeparator);
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return text;
}

}  // namespace

double PdfDrawTextCm(QPainter& Engine,
                     const PdfBoxCm& Box,
                     const QString& Text,
                     bool Bold,
                     PdfTextAlign HAlign,
                     PdfTextAlign VAlign,
                     bool Frame) {
  QPaintDevice* device = Engine.device();
  if (!Engine.isActive() || !device) return Box.Bottom;
  const double unitsPerCmX = kPdfPointsPerCm * device->logicalDpiX() / 72.0;
  const double unitsPerCmY = kPdfPointsPerCm * device->logicalDpiY() / 72.0;
  const QRectF rect(QPointF(Box.Left * unitsPerCmX, Box.Top * unitsPerCmY),
                    QPointF(Box.Right * unitsPerCmX, Box.Bottom * unitsPerCmY));
  if (Frame) Engine.drawRect(rect);
  if (Text.isEmpty() || rect.width() <= 0 || rect.height() <= 0) return Box.Bottom;

  // The layout gets its own copy of the font, so the engine's font is never touched.
  QFont font = Engine.font();
  if (Bold) font.setBold(true);
  QTextLayout layout(withLineSeparators(Text), font, device);
  QTextOption option(horizontalFlag(HAlign));
  // Breaks at blanks; only a word wider than the whole box is cut inside.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);

  const int maxLines = Box.Bottom - Box.Top > kWrapHeightCm ? INT_MAX : 1;
  int lineCount = 0;
  double textHeight = 0;
  layout.beginLayout();
  while (lineCount < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(rect.width());
    // The first line is drawn even when it is taller than the box: a box is never left empty.
    if (lineCount > 0 && textHeight + line.height() > rect.height()) break;
    line.setPosition(QPointF(0, textHeight));
    textHeight += line.height();
    ++lineCount;
  }
  layout.endLayout();

  const QPointF origin(rect.left(), rect.top() + verticalOffset(VAlign, rect.height(), textHeight));
  for (int i = 0; i < lineCount; ++i) layout.lineAt(i).draw(&Engine, origin);
  return Box.Bottom;
}
