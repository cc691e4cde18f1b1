#pragma once

// The text of SVG elements that features write: lengths and coordinates in millimetres, one-line
// elements with their attributes in a fixed order, and the multi-line path of an outline. The
// drawing around them (head, view box, groups, colours, the turned Y axis) belongs to the step.

#include "geometry/QelBase.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

class TQelListPolyStep;
class TQelShape;

// The picture is written as UTF-8 bytes into one buffer, one element a line: a large board has
// millions of elements, and text built element by element in UTF-16 costs more than the drawing.

// A length in nanometres as millimetres, "0.0##". The value passes through single precision
// first, as the picture's lengths always have.
void appendSvgLength(QByteArray& AOut, double nanometres);
QString svgLength(double nanometres);

// "X Y" (or "X,Y") in millimetres, as TQelPoint::AsTextX and AsTextY write them.
void appendSvgPoint(QByteArray& AOut, TQelPoint p, char separator);

// Text with "<", ">", "&" and '"' escaped, for an attribute value or an element's text, so a name
// taken from data cannot break the document.
void appendSvgEscaped(QByteArray& AOut, QByteArrayView text);

// One element on one line: "<name a="v" b="w" />". Values are escaped for an attribute.
class SvgElement {
public:
  // The element alone, as text() gives it.
  explicit SvgElement(const char* name);
  // Appended to AOut; end() closes it with " />" and a line break. An element not ended (a value
  // out of range raised while it was written) is taken out again, so nothing is left half-written.
  SvgElement(QByteArray& AOut, const char* name);
  ~SvgElement();
  SvgElement(const SvgElement&) = delete;
  SvgElement& operator=(const SvgElement&) = delete;

  SvgElement& attr(const char* name, QByteArrayView value);
  SvgElement& attr(const char* name, QStringView value);
  // A length, as svgLength writes it.
  SvgElement& length(const char* name, double nanometres);
  // A coordinate, as TQelPoint::AsTextX and AsTextY write it.
  SvgElement& coordinate(const char* name, int32_t nanometres);
  // Text that is already in attribute form and begins with a blank, such as a rotation; empty
  // text adds nothing.
  SvgElement& raw(QByteArrayView text);
  void end();
  // The element alone, closed.
  QString text() const;

private:
  void startValue(const char* name);

  QByteArray fOwn;
  QByteArray& fOut;
  qsizetype fStart;
  bool fEnded = false;
};

// A path over an outline, in four kinds of lines: head (left open for the caller's attributes),
// six blanks and the start, nine blanks and one step each, and the closing quote. Start and step
// ends are moved by AOffset, overflow-checked; a point out of range leaves nothing in AOut.
void svgPathLines(QByteArray& AOut,
                  QByteArrayView AHead,
                  TQelPoint AStart,
                  const TQelListPolyStep& ASteps,
                  TQelPoint AOffset = {});

// The element of an aperture flashed at APoint (a pad's, or one primitive of a user shape).
void WriteShapeToSvg(QByteArray& AOut, const TQelShape& AShape, TQelPoint APoint);
