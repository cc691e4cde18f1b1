#pragma once

// The aperture half of the Gerber writer: which D-code each shape of a layer's table gets, and
// the aperture definition or macro written for it. The writer (TQelOutParser) owns one table per
// export and writes each shape's attributes before asking for its definition.

#include "writers/QelExportException.h"  // what every operation here throws

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Lengths in the writers' output: millimetres with one to four decimals.
QString outputMm(double nm);

class EncodedLines;
class TQelListShape;
class TQelShape;
class TQelShPrimitive;
class TQelShDonut;
class TQelShThermal;
class TQelShMoire;
class TQelShRect;
class TQelShRounded;
class TQelShPolygonShape;
class TQelShUserShape;
class TQelPolygon;
struct TQelPoint;

// How an aperture was defined. After every form but ObroundWithHole the writer deletes a pending
// tool-diameter attribute.
enum class GerberApertureForm { Standard, Macro, ObroundWithHole };

class GerberApertureTable {
public:
  // Calls its argument with the shape of every feature that will be written (null allowed).
  using FeatureShapes = std::function<void(const std::function<void(TQelShape*)>&)>;

  // formatName goes into the refusal messages ("Gerber"). On a plated drill layer the tools named
  // "NP" become square apertures: the shape is what every reader of the file sees, so a viewer or
  // a fabricator's tool that knows none of our attributes still tells the unplated holes from the
  // plated ones, and our own reader takes a square drill aperture back as an unplated tool.
  GerberApertureTable(EncodedLines& output, QString formatName, bool platedDrillLayer);

  // The most vertices one outline primitive is written with; longer contours are cut in pieces.
  static constexpr int kMaxOutlineSteps = 48;
  // The largest D-code a shape keeps: common readers take no aperture number past four digits.
  static constexpr int32_t kMaxKeptDCode = 9999;

  // Raises "D-codes may not be less than 10".
  static void CheckDCode(int32_t dcode);

  // Settles every shape's tag before anything is written and returns the next free D-code.
  // With next >= 0 the shapes that features use are numbered from next in table order; unused
  // shapes get 0, hidden ones (-1) stay. With a negative next the tags are kept as D-codes,
  // except that tags 1 to 9 (not valid in a file) move to the lowest D-codes from 10 up that no
  // other shape holds. A plated/unplated tool split must run before.
  static int32_t AssignDCodes(TQelListShape& shapes,
                              int32_t next,
                              const FeatureShapes& featureShapes);

  // Appends the definition of shape under D-code dcode to the output.
  GerberApertureForm WriteDefinition(const TQelShape& shape, int32_t dcode);

private:
  GerberApertureForm writeBasic(const TQelShPrimitive& shape, int32_t dcode);
  GerberApertureForm writeDonut(const TQelShDonut& shape, int32_t dcode);
  GerberApertureForm writeRounded(const TQelShRounded& shape, int32_t dcode);
  GerberApertureForm writeRect(const TQelShRect& shape, int32_t dcode, const QString& macroName);
  GerberApertureForm writeUser(const TQelShUserShape& shape, int32_t dcode);

  void beginMacro(const QString& name, int32_t dcode);
  void endMacro(const QString& name, int32_t dcode);
  void standard(int32_t dcode, const QString& definition);

  // The primitives; p is the offset inside the macro, exposed false for a clearing primitive.
  void basicPrimitive(const TQelShPrimitive& shape, TQelPoint p, bool exposed);
  void donutPrimitives(const TQelShDonut& shape, TQelPoint p, bool exposed);
  void thermalPrimitives(const TQelShThermal& shape, TQelPoint p, bool exposed);
  void moirePrimitives(const TQelShMoire& shape, TQelPoint p);
  void polygonPrimitives(const TQelShPolygonShape& shape, TQelPoint p, bool exposed);
  void outline(const TQelPolygon& contour, TQelPoint p, bool exposed);
  void outlinePoints(const std::vector<TQelPoint>& points, TQelPoint p, bool exposed);
  void rectPrimitive(const TQelShRect& shape, TQelPoint p, bool exposed, bool inUserShape);
  void clearCentreLine(int32_t w, int32_t h, TQelPoint p, double angle);
  void roundedPrimitive(const TQelShRounded& shape, TQelPoint p, bool exposed);

  [[noreturn]] void refuse(const QString& what) const;

  EncodedLines& fOutput;  // the writer's lines; not owned
  QString fFormatName;
  bool fPlatedDrillLayer;
};
