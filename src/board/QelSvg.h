#pragma once

// The text of SVG elements that features write: lengths and coordinates in millimetres, one-line
// elements with their attributes in a fixed order, and the multi-line path of an outline. The
// drawing around them (head, view box, groups, colours, the turned Y axis) belongs to the step.

#include "geometry/QelBase.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TQelListPolyStep;
class TQelShape;

// A length in nanometres as millimetres, "0.0##". The value passes through single precision
// first, as the picture's lengths always have.
QString svgLength(double nanometres);

// One element on one line: "<name a="v" b="w" />". Values are escaped for an attribute, so a name
// taken from data cannot break the document.
class SvgElement {
public:
  explicit SvgElement(const QString& name);
  SvgElement& attr(const QString& name, const QString& value);
  // Text that is already in attribute form and begins with a blank, such as a rotation; empty
  // text adds nothing.
  SvgElement& raw(const QString& text);
  QString text() const;

private:
  QString fText;
};

// A path over an outline, in four kinds of lines: head (left open for the caller's attributes),
// six blanks and the start, nine blanks and one step each, and the closing quote. The lines are
// one element of AStrings, separated by line breaks, as joining the elements writes them. Start
// and step ends are moved by AOffset, overflow-checked.
void svgPathLines(QStringList& AStrings,
                  const QString& AHead,
                  TQelPoint AStart,
                  const TQelListPolyStep& ASteps,
                  TQelPoint AOffset = {});

// The element of an aperture flashed at APoint (a pad's, or one primitive of a user shape).
void WriteShapeToSvg(QStringList& AStrings, const TQelShape& AShape, TQelPoint APoint);
