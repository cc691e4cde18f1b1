#pragma once

// Aperture and drill tool definitions of the main reader: the text of an AD statement or a tool
// definition turned into a shape of the board model.

#include "readers/QelInParserCoord.h"  // TCoord is held by value

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TQelShape;

enum TApertureStyle : uint8_t { asCircle, asRectangle, asOval, asPolygon, asMacro };

struct TApertureDef {
  int32_t Code = 0;  // D-code (10 and above) or tool number (1 to 999)
  TCoord Coord;      // the reader's format with IsApt set
  bool IsMech = false;
  QString Macro;  // the body of the macro named by Template
  QStringList Modifiers;
  TApertureStyle Style = asCircle;
  QString Template;  // "C", "R", "O", "P" or a macro name

  // Raises EParserImageException for a definition it cannot read.
  TApertureDef(const QString& text, const TCoord& format, bool isMech);
  // The shape, tagged with Code; the caller owns it. A macro template is built from Macro.
  std::unique_ptr<TQelShape> GetShape();

private:
  std::unique_ptr<TQelShape> circleShape(const std::vector<int32_t>& m);
  std::unique_ptr<TQelShape> rectangleShape(const std::vector<int32_t>& m);
  std::unique_ptr<TQelShape> polygonShape(const std::vector<int32_t>& m);
  std::unique_ptr<TQelShape> macroShape();
  QStringList evaluateMacro(const QStringList& lines) const;
};
