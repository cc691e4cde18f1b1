#pragma once

#include <QString>

class QPainter;

// A box on a business-document page in centimetres from the page's top-left corner, y downwards.
struct PdfBoxCm {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
};

// Along either axis: leading is left or top, trailing is right or bottom.
enum class PdfTextAlign { Leading, Centre, Trailing };

// Points per centimetre of the business documents.
inline constexpr double kPdfPointsPerCm = 28.3464567;

// Draws a text into a box with the engine's font, pen and brush: first, when Frame, the box's
// outline (filled with the current brush, stroked with the current pen); the text bold when Bold,
// the engine's own font staying as it was. In a box taller than 0.7 cm the text wraps at words
// and keeps the lines that fit; a lower box holds one line. What does not fit is dropped at a
// word (a single word wider than the box is cut). Centimetres become points (× 28.3464567) and
// points the device's units by its resolution, so the engine paints a page of its device
// untransformed. Returns the box's bottom in centimetres, for chaining boxes down the page.
double PdfDrawTextCm(QPainter& Engine,
                     const PdfBoxCm& Box,
                     const QString& Text,
                     bool Bold,
                     PdfTextAlign HAlign,
                     PdfTextAlign VAlign,
                     bool Frame);
