#include "writers/QelOutParserApertures.h"

#include "board/QelFeText.h"  // TQelShFont
#include "board/QelShapes.h"
#include "geometry/QelBase.h"
#include "geometry/QelBasePolygon.h"
#include "platform/NumberFormat.h"
#include "writers/EncodedLines.h"

#include <polyclipping/clipper.hpp>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

QString deg(double angle) {
  return FormatFloat(QStringLiteral("0.0###"), angle);
}
QString dstr(int32_t dcode) {
  return QString::number(dcode);
}

// A coordinate pair inside a macro: each number followed by a comma.
QString pair(int64_t x, int64_t y) {
  return outputMm(x) + QLatin1Char(',') + outputMm(y) + QLatin1Char(',');
}
QString pair(TQelPoint p) {
  return pair(p.X, p.Y);
}
QString pairAt(TQelPoint p, TQelPoint offset) {
  return pair(int64_t(p.X) + offset.X, int64_t(p.Y) + offset.Y);
}

QString exposure(bool exposed) {
  return exposed ? QStringLiteral("1,") : QStringLiteral("0,");
}

bool near(double angle, double target) {
  return std::fabs(angle - target) < 0.1;
}
bool isZeroAngle(double angle) {
  return near(angle, 0);
}
bool isOrthogonal(double angle) {
  return near(angle, 0) || near(angle, 90) || near(angle, -90) || near(angle, 180) ||
         near(angle, -180);
}

TQelPoint rotated(TQelPoint p, double angle) {
  p.Rotate(float(angle), TQelPoint());
  return p;
}

// A macro primitive is turned by the format about the macro's origin, centre included; a centre
// written pre-turned by minus the rotation therefore lands on the primitive's offset.
TQelPoint centreFor(TQelPoint offset, double rotation) {
  return isZeroAngle(rotation) ? offset : rotated(offset, -rotation);
}

// Our hexagon of rotation 0 stands on a vertex at 90° (as drawn, and as read from a file); the
// format's polygon of rotation 0 has a vertex at 0°, so a hexagon is written turned back by 30°
// and reads back with its own rotation.
double formatPolygonAngle(TQelShapeEnum style, double rotation) {
  return style == ShHexagon ? rotation - 30 : rotation;
}

int64_t diagonal(int32_t side) {
  return Round(double(side) * std::numbers::sqrt2);
}

// Cuts a closed ring (first point not repeated) in halves across its longer side until every
// piece has at most maxPoints corners. Both halves of a cut compute the same crossing points, so
// the pieces meet without a gap.
void splitRing(const ClipperLib::Path& ring,
               size_t maxPoints,
               int depth,
               std::vector<ClipperLib::Path>& pieces) {
  if (ring.size() <= maxPoints || depth > 40) {
    pieces.push_back(ring);
    return;
  }
  ClipperLib::IntRect box = {ring[0].X, ring[0].Y, ring[0].X, ring[0].Y};
  for (const ClipperLib::IntPoint& q : ring) {
    box.left = std::min(box.left, q.X);
    box.right = std::max(box.right, q.X);
    box.top = std::min(box.top, q.Y);
    box.bottom = std::max(box.bottom, q.Y);
  }
  const bool acrossX = box.right - box.left >= box.bottom - box.top;
  const ClipperLib::cInt cut =
      acrossX ? box.left + (box.right - box.left) / 2 : box.top + (box.bottom - box.top) / 2;
  for (int half = 0; half < 2; ++half) {
    ClipperLib::cInt l = box.left - 1, r = box.right + 1, t = box.top - 1, b = box.bottom + 1;
    if (acrossX)
      (half == 0 ? r : l) = cut;
    else
      (half == 0 ? b : t) = cut;
    const ClipperLib::Path window = {{l, t}, {r, t}, {r, b}, {l, b}};
    ClipperLib::Clipper clipper;
    clipper.AddPath(ring, ClipperLib::ptSubject, true);
    clipper.AddPath(window, ClipperLib::ptClip, true);
    ClipperLib::Paths result;
    clipper.Execute(ClipperLib::ctIntersection, result, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    for (const ClipperLib::Path& part : result) {
      if (part.size() >= 3) splitRing(part, maxPoints, depth + 1, pieces);
    }
  }
}

std::vector<std::vector<TQelPoint>> splitOutline(const std::vector<TQelPoint>& ring) {
  ClipperLib::Path path;
  path.reserve(ring.size());
  for (const TQelPoint& q : ring) path.push_back(q.AsClipper());
  std::vector<ClipperLib::Path> parts;
  splitRing(path, size_t(GerberApertureTable::kMaxOutlineSteps), 0, parts);
  std::vector<std::vector<TQelPoint>> pieces;
  for (const ClipperLib::Path& part : parts) {
    std::vector<TQelPoint>& piece = pieces.emplace_back();
    for (const ClipperLib::IntPoint& q : part) piece.push_back(TQelPoint::CreateFromClipper(q));
  }
  return pieces;
}

}  // namespace

GerberApertureTable::GerberApertureTable(EncodedLines& output,
                                         QString formatName,
                                         bool platedDrillLayer)
    : fOutput(output), fFormatName(std::move(formatName)), fPlatedDrillLayer(platedDrillLayer) {}

void GerberApertureTable::CheckDCode(int32_t dcode) {
  if (dcode < 10) throw EQelExportException(QStringLiteral("D-codes may not be less than 10"));
}

int32_t GerberApertureTable::AssignDCodes(TQelListShape& shapes,
                                          int32_t next,
                                          const FeatureShapes& featureShapes) {
  if (next >= 0) {
    if (shapes.Count() == 0) return next;
    CheckDCode(next);
    for (qsizetype i = 0; i < shapes.Count(); ++i) {
      if (shapes.GetItem(i)->Tag() > 0) shapes.GetItem(i)->SetTag(0);
    }
    featureShapes([](TQelShape* shape) {
      if (shape && shape->Tag() == 0) shape->SetTag(1);
    });
    for (qsizetype i = 0; i < shapes.Count(); ++i) {
      if (shapes.GetItem(i)->Tag() > 0) shapes.GetItem(i)->SetTag(next++);
    }
    return next;
  }
  // Kept tags: 1 to 9 cannot be selected in a file, so those shapes take the lowest codes that
  // no other shape holds, and so do shapes a feature uses that never had a code (tag 0: layers
  // built in code) and shapes tagged past what readers take as an aperture number (a flattened
  // tool without a code is tagged with its object ID); every other tag stays, as the callers that
  // keep D-codes expect.
  QSet<const TQelShape*> usedWithoutCode;
  featureShapes([&usedWithoutCode](TQelShape* shape) {
    if (shape && shape->Tag() == 0) usedWithoutCode.insert(shape);
  });
  // Two shapes may carry one tag (a plotter pen drawn at two widths has a brush per width): the
  // first keeps it and the later ones are renumbered, as a D-code defined twice in one file is
  // read with its last definition for every feature that selects it.
  QSet<int32_t> taken;
  QSet<const TQelShape*> twins;
  for (qsizetype i = 0; i < shapes.Count(); ++i) {
    const int32_t tag = shapes.GetItem(i)->Tag();
    if (tag < 10 || tag > kMaxKeptDCode) continue;
    if (taken.contains(tag)) twins.insert(shapes.GetItem(i));
    else taken.insert(tag);
  }
  int32_t candidate = 10;
  for (qsizetype i = 0; i < shapes.Count(); ++i) {
    TQelShape* shape = shapes.GetItem(i);
    const bool unreadable = (shape->Tag() >= 1 && shape->Tag() <= 9) || shape->Tag() > kMaxKeptDCode;
    if (!unreadable && !twins.contains(shape) && !(shape->Tag() == 0 && usedWithoutCode.contains(shape))) continue;
    while (taken.contains(candidate)) ++candidate;
    shape->SetTag(candidate);
    taken.insert(candidate);
  }
  while (taken.contains(candidate)) ++candidate;
  return candidate;
}

void GerberApertureTable::refuse(const QString& what) const {
  throw EQelExportException(what + QStringLiteral(" may not be exported to ") + fFormatName +
                            QStringLiteral(" format"));
}

void GerberApertureTable::standard(int32_t dcode, const QString& definition) {
  fOutput.Append(QStringLiteral("%ADD") + dstr(dcode) + definition + QStringLiteral("*%"));
}

void GerberApertureTable::beginMacro(const QString& name, int32_t dcode) {
  fOutput.Append(QStringLiteral("%AM") + name + dstr(dcode) + QLatin1Char('*'));
}

void GerberApertureTable::endMacro(const QString& name, int32_t dcode) {
  fOutput.AppendToLast(u"%");
  fOutput.Append(QStringLiteral("%ADD") + dstr(dcode) + name + dstr(dcode) + QStringLiteral("*%"));
}

GerberApertureForm GerberApertureTable::WriteDefinition(const TQelShape& shape, int32_t dcode) {
  if (dynamic_cast<const TQelShBasic*>(&shape) || dynamic_cast<const TQelShBrush*>(&shape)) {
    return writeBasic(static_cast<const TQelShPrimitive&>(shape), dcode);
  }
  if (const auto* thermal = dynamic_cast<const TQelShThermal*>(&shape)) {
    beginMacro(QStringLiteral("THERMAL"), dcode);
    thermalPrimitives(*thermal, TQelPoint(), true);
    endMacro(QStringLiteral("THERMAL"), dcode);
    return GerberApertureForm::Macro;
  }
  if (const auto* donut = dynamic_cast<const TQelShDonut*>(&shape))
    return writeDonut(*donut, dcode);
  if (const auto* rounded = dynamic_cast<const TQelShRounded*>(&shape))
    return writeRounded(*rounded, dcode);
  if (const auto* rect = dynamic_cast<const TQelShRect*>(&shape)) {
    return writeRect(*rect, dcode, QStringLiteral("RECT"));
  }
  if (const auto* moire = dynamic_cast<const TQelShMoire*>(&shape)) {
    beginMacro(QStringLiteral("MOIRE"), dcode);
    moirePrimitives(*moire, TQelPoint());
    endMacro(QStringLiteral("MOIRE"), dcode);
    return GerberApertureForm::Macro;
  }
  if (const auto* tool = dynamic_cast<const TQelShDrillTool*>(&shape)) {
    const QString w = outputMm(tool->Width());
    if (fPlatedDrillLayer && tool->Name() == QLatin1String("NP"))
      standard(dcode, QStringLiteral("R,") + w + QLatin1Char('X') + w);
    else
      standard(dcode, QStringLiteral("C,") + w);
    return GerberApertureForm::Standard;
  }
  if (const auto* polygon = dynamic_cast<const TQelShPolygonShape*>(&shape)) {
    beginMacro(QStringLiteral("POLY"), dcode);
    polygonPrimitives(*polygon, TQelPoint(), true);
    endMacro(QStringLiteral("POLY"), dcode);
    return GerberApertureForm::Macro;
  }
  if (const auto* user = dynamic_cast<const TQelShUserShape*>(&shape))
    return writeUser(*user, dcode);
  if (const auto* font = dynamic_cast<const TQelShFont*>(&shape)) {
    standard(dcode, QStringLiteral("C,") + outputMm(font->StrokeWidth()));
    return GerberApertureForm::Standard;
  }
  refuse(shape.ClassName());
}

GerberApertureForm GerberApertureTable::writeBasic(const TQelShPrimitive& shape, int32_t dcode) {
  const double angle = shape.Rotation();
  const double polygonAngle = formatPolygonAngle(shape.Style(), angle);
  const QString w = outputMm(shape.Width());
  const QString r = isZeroAngle(polygonAngle) ? QString() : QLatin1Char('X') + deg(polygonAngle);
  switch (shape.Style()) {
    case ShHexagon:
      standard(dcode, QStringLiteral("P,") + w + QStringLiteral("X6") + r);
      break;
    case ShOctagon:
      standard(dcode, QStringLiteral("P,") + w + QStringLiteral("X8") + r);
      break;
    case ShSquare:
      if (isOrthogonal(angle)) {
        standard(dcode, QStringLiteral("R,") + w + QLatin1Char('X') + w);
      } else {
        // The polygon aperture's size is the circumscribed diameter: the square's diagonal.
        standard(dcode, QStringLiteral("P,") + outputMm(diagonal(shape.Width())) + QStringLiteral("X4X") +
                            deg(angle + 45));
      }
      break;
    case ShChamfer:
    case ShRound:
    case ShDiamond:
    case ShEllipse:
    case ShMoire:
    case ShOval:
    case ShRect:
    case ShTriangle:
    case ShPnp:
    case ShVirtual:
      standard(dcode, QStringLiteral("C,") + w);
      break;
  }
  return GerberApertureForm::Standard;
}

GerberApertureForm GerberApertureTable::writeDonut(const TQelShDonut& shape, int32_t dcode) {
  const QString outer = outputMm(shape.Width());
  const QString inner = outputMm(shape.Inner());
  if (shape.Style() == ShRound) {
    standard(dcode, QStringLiteral("C,") + outer + QLatin1Char('X') + inner);
    return GerberApertureForm::Standard;
  }
  if (shape.Style() == ShSquare && isOrthogonal(shape.Rotation())) {
    standard(dcode, QStringLiteral("R,") + outer + QLatin1Char('X') + outer + QLatin1Char('X') +
                        inner + QLatin1Char('X') + inner);
    return GerberApertureForm::Standard;
  }
  beginMacro(QStringLiteral("DONUT"), dcode);
  donutPrimitives(shape, TQelPoint(), true);
  endMacro(QStringLiteral("DONUT"), dcode);
  return GerberApertureForm::Macro;
}

GerberApertureForm GerberApertureTable::writeRounded(const TQelShRounded& shape, int32_t dcode) {
  // Without a cut it is a plain rectangle, which must still turn with its rotation.
  if (shape.Cut() < 1 || shape.QtyCorners() == 0)
    return writeRect(shape, dcode, QStringLiteral("RECT"));
  beginMacro(QStringLiteral("RND"), dcode);
  roundedPrimitive(shape, TQelPoint(), true);
  endMacro(QStringLiteral("RND"), dcode);
  return GerberApertureForm::Macro;
}

GerberApertureForm GerberApertureTable::writeRect(const TQelShRect& shape,
                                                  int32_t dcode,
                                                  const QString& macroName) {
  const double angle = std::fabs(double(shape.Rotation()));
  const QString w = outputMm(shape.Width());
  const QString h = outputMm(shape.Height());
  if (shape.Style() == ShEllipse) {
    throw EQelExportException(QStringLiteral("Elliptical shape may not be exported to ") +
                              fFormatName + QStringLiteral(" format"));
  }
  QString name = macroName;
  if (shape.Style() == ShOval && near(angle, 90)) {
    standard(dcode, QStringLiteral("O,") + h + QLatin1Char('X') + w);
    return GerberApertureForm::Standard;
  }
  if (near(angle, 0) || near(angle, 180)) {
    switch (shape.Style()) {
      case ShDiamond:
        name = QStringLiteral("DIAMOND");
        break;
      case ShTriangle:
        name = QStringLiteral("TRI");
        break;
      case ShOval:
        standard(dcode, QStringLiteral("O,") + w + QLatin1Char('X') + h);
        return GerberApertureForm::Standard;
      case ShChamfer:
      case ShRound:
      case ShEllipse:
      case ShHexagon:
      case ShMoire:
      case ShOctagon:
      case ShRect:
      case ShSquare:
      case ShPnp:
      case ShVirtual:
        standard(dcode, QStringLiteral("R,") + w + QLatin1Char('X') + h);
        return GerberApertureForm::Standard;
    }
  }
  beginMacro(name, dcode);
  rectPrimitive(shape, TQelPoint(), true, false);
  endMacro(name, dcode);
  return GerberApertureForm::Macro;
}

GerberApertureForm GerberApertureTable::writeUser(const TQelShUserShape& shape, int32_t dcode) {
  const TQelListShape& prims = shape.Prims();
  const TQelListPoint& locs = shape.Locs();
  // An oval with a centred hole is a standard aperture. Only an exposed oval with a clearing
  // disc or orthogonal square is one: an exposed disc on top is no hole.
  if (prims.Count() == 2 && locs.Count() == 2 && locs.GetPoint(0) == TQelPoint() &&
      locs.GetPoint(1) == TQelPoint()) {
    const auto* oval = dynamic_cast<const TQelShRect*>(prims.GetItem(0));
    const auto* hole = dynamic_cast<const TQelShBasic*>(prims.GetItem(1));
    if (oval && hole && oval->Style() == ShOval && isOrthogonal(oval->Rotation()) &&
        oval->Tag() == 0 && hole->Tag() != 0 &&
        (hole->Style() == ShRound ||
         (hole->Style() == ShSquare && isOrthogonal(hole->Rotation())))) {
      const bool standing = near(std::fabs(double(oval->Rotation())), 90);
      const int32_t a = standing ? oval->Height() : oval->Width();
      const int32_t b = standing ? oval->Width() : oval->Height();
      QString def = QStringLiteral("O,") + outputMm(a) + QLatin1Char('X') + outputMm(b) + QLatin1Char('X') +
                    outputMm(hole->Width());
      if (hole->Style() == ShSquare) def += QLatin1Char('X') + outputMm(hole->Width());
      standard(dcode, def);
      return GerberApertureForm::ObroundWithHole;
    }
  }
  beginMacro(QStringLiteral("USER"), dcode);
  for (qsizetype i = 0; i < prims.Count(); ++i) {
    const TQelShape* prim = prims.GetItem(i);
    const TQelPoint p = i < locs.Count() ? locs.GetPoint(i) : TQelPoint();
    const bool exposed = prim->Tag() == 0;  // the model tags clearing primitives
    if (dynamic_cast<const TQelShBasic*>(prim) || dynamic_cast<const TQelShBrush*>(prim)) {
      basicPrimitive(static_cast<const TQelShPrimitive&>(*prim), p, exposed);
    } else if (const auto* thermal = dynamic_cast<const TQelShThermal*>(prim)) {
      thermalPrimitives(*thermal, p, exposed);
    } else if (const auto* donut = dynamic_cast<const TQelShDonut*>(prim)) {
      donutPrimitives(*donut, p, exposed);
    } else if (const auto* rounded = dynamic_cast<const TQelShRounded*>(prim)) {
      roundedPrimitive(*rounded, p, exposed);
    } else if (const auto* rect = dynamic_cast<const TQelShRect*>(prim)) {
      rectPrimitive(*rect, p, exposed, true);
    } else if (const auto* moire = dynamic_cast<const TQelShMoire*>(prim)) {
      moirePrimitives(*moire, p);
    } else if (const auto* polygon = dynamic_cast<const TQelShPolygonShape*>(prim)) {
      polygonPrimitives(*polygon, p, exposed);
    } else {
      throw EQelExportException(
          prim->ClassName() + QStringLiteral(" within a TQelShUserShape may not be exported to ") +
          fFormatName + QStringLiteral(" format"));
    }
  }
  endMacro(QStringLiteral("USER"), dcode);
  return GerberApertureForm::Macro;
}

void GerberApertureTable::basicPrimitive(const TQelShPrimitive& shape, TQelPoint p, bool exposed) {
  const double angle = formatPolygonAngle(shape.Style(), shape.Rotation());
  const QString e = exposure(exposed);
  const QString w = outputMm(shape.Width());
  const QString c = pair(centreFor(p, angle));
  switch (shape.Style()) {
    case ShHexagon:
      fOutput.Append(QStringLiteral("5,") + e + QStringLiteral("6,") + c + w + QLatin1Char(',') +
                     deg(angle) + QLatin1Char('*'));
      break;
    case ShOctagon:
      fOutput.Append(QStringLiteral("5,") + e + QStringLiteral("8,") + c + w + QLatin1Char(',') +
                     deg(angle) + QLatin1Char('*'));
      break;
    case ShSquare:
      fOutput.Append(QStringLiteral("21,") + e + w + QLatin1Char(',') + w + QLatin1Char(',') + c +
                     deg(angle) + QLatin1Char('*'));
      break;
    case ShChamfer:
    case ShRound:
    case ShDiamond:
    case ShEllipse:
    case ShMoire:
    case ShOval:
    case ShRect:
    case ShTriangle:
    case ShPnp:
    case ShVirtual:
      fOutput.Append(QStringLiteral("1,") + e + w + QLatin1Char(',') + pair(p) +
                     QStringLiteral("0*"));
      break;
  }
}

void GerberApertureTable::donutPrimitives(const TQelShDonut& shape, TQelPoint p, bool exposed) {
  const double own = shape.Rotation();
  const double a = formatPolygonAngle(shape.Style(), (shape.Style() == ShSquare ? 45.0 : 0.0) +
                                                         (isZeroAngle(own) ? 0.0 : own));
  const QString e = exposure(exposed);
  const QString inverse = exposure(!exposed);  // the hole clears what the ring exposes
  int n = 0;
  int64_t outer = shape.Width();
  int64_t inner = shape.Inner();
  switch (shape.Style()) {
    case ShHexagon:
      n = 6;
      break;
    case ShOctagon:
      n = 8;
      break;
    case ShSquare:
      // The polygon primitive's size is the circumscribed diameter; the donut's is the side,
      // as in its "R," form.
      n = 4;
      outer = diagonal(shape.Width());
      inner = diagonal(shape.Inner());
      break;
    case ShChamfer:
    case ShRound:
    case ShDiamond:
    case ShEllipse:
    case ShMoire:
    case ShOval:
    case ShRect:
    case ShTriangle:
    case ShPnp:
    case ShVirtual:
      break;
  }
  if (n > 0) {
    const QString c = pair(centreFor(p, a));
    const QString head = QStringLiteral("5,");
    const QString count = QString::number(n) + QLatin1Char(',');
    fOutput.Append(head + e + count + c + outputMm(outer) + QLatin1Char(',') + deg(a) + QLatin1Char('*'));
    fOutput.Append(head + inverse + count + c + outputMm(inner) + QLatin1Char(',') + deg(a) +
                   QLatin1Char('*'));
  } else {
    // Circles are written unturned, so their centre is the offset itself.
    fOutput.Append(QStringLiteral("1,") + e + outputMm(outer) + QLatin1Char(',') + pair(p) +
                   QStringLiteral("0*"));
    fOutput.Append(QStringLiteral("1,") + inverse + outputMm(inner) + QLatin1Char(',') + pair(p) +
                   QStringLiteral("0*"));
  }
}

void GerberApertureTable::thermalPrimitives(const TQelShThermal& shape, TQelPoint p, bool exposed) {
  const double angle = shape.Rotation();
  // The format turns a thermal primitive only about a centre at the origin; placed elsewhere a
  // turned one is written as a ring and spokes, which turn anywhere.
  if (shape.Style() == ShRound && shape.SpokeCount() == 4 && exposed &&
      (p == TQelPoint() || isZeroAngle(angle))) {
    fOutput.Append(QStringLiteral("7,") + pair(p) + outputMm(shape.Width()) + QLatin1Char(',') +
                   outputMm(shape.Inner()) + QLatin1Char(',') + outputMm(shape.SpokeWidth()) +
                   QLatin1Char(',') + deg(angle) + QLatin1Char('*'));
    return;
  }
  if (shape.SpokeCount() == 3) {
    throw EQelExportException(
        QStringLiteral("TQelShThermal with three spokes may not be exported to ") + fFormatName +
        QStringLiteral(" format"));
  }
  donutPrimitives(shape, p, exposed);
  // The spokes cross the middles of the ring's sides.
  double base = 0;
  if (shape.Style() == ShOctagon) base = 22.5;
  const double spokeAngle = base + angle;
  const auto spoke = [&](double a) {
    fOutput.Append(QStringLiteral("21,") + exposure(!exposed) + outputMm(shape.Width()) +
                   QLatin1Char(',') + outputMm(shape.SpokeWidth()) + QLatin1Char(',') +
                   pair(centreFor(p, a)) + deg(a) + QLatin1Char('*'));
  };
  if (shape.SpokeCount() == 2 || shape.SpokeCount() == 4) spoke(spokeAngle);
  if (shape.SpokeCount() == 4) spoke(spokeAngle + 90);
}

void GerberApertureTable::moirePrimitives(const TQelShMoire& shape, TQelPoint p) {
  const double angle = shape.Rotation();
  const QString rot = isZeroAngle(angle) ? QStringLiteral("0") : deg(angle);
  const QString c = pair(centreFor(p, angle));
  // Ring width and gap are radial, as the format and the model's drawing take them: each takes
  // twice its size off the diameter. The ring count caps the rings, as the format's maximum number
  // of rings does and as the board's own drawing (screen and print) shows them; without it the
  // file would hold rings the board does not. A count of 0 sets no cap. Either way the circles
  // stop when the next diameter would be smaller than the larger step (ring or gap): what is left
  // in the middle is no whole ring.
  const int64_t ring = 2 * int64_t(shape.RingWidth());
  const int64_t gap = 2 * int64_t(shape.RingGap());
  const int64_t least = std::max(ring, gap);
  int64_t d = shape.Width();
  int rings = 0;
  while (d > 0) {
    fOutput.Append(QStringLiteral("1,1,") + outputMm(d) + QLatin1Char(',') + c + rot + QLatin1Char('*'));
    ++rings;
    const int64_t inner = d - ring;
    if (inner <= 0 || ring <= 0 || inner < least) break;
    fOutput.Append(QStringLiteral("1,0,") + outputMm(inner) + QLatin1Char(',') + c + rot +
                   QLatin1Char('*'));
    if (shape.RingCount() > 0 && rings >= shape.RingCount()) break;
    if (gap <= 0) break;
    d = inner - gap;
    if (d < least) break;
  }
  const QString sw = outputMm(shape.SpokeWidth());
  const QString sl = outputMm(shape.SpokeLength());
  fOutput.Append(QStringLiteral("21,1,") + sw + QLatin1Char(',') + sl + QLatin1Char(',') + c + rot +
                 QLatin1Char('*'));
  fOutput.Append(QStringLiteral("21,1,") + sl + QLatin1Char(',') + sw + QLatin1Char(',') + c + rot +
                 QLatin1Char('*'));
}

void GerberApertureTable::polygonPrimitives(const TQelShPolygonShape& shape,
                                            TQelPoint p,
                                            bool exposed) {
  const TQelPolygonAdv& region = shape.Polygon();
  outline(region.Outer(), p, exposed);
  for (qsizetype i = 0; i < region.CutOuts().Count(); ++i)
    outline(*region.CutOuts().GetItem(i), p, !exposed);
}

void GerberApertureTable::outline(const TQelPolygon& contour, TQelPoint p, bool exposed) {
  const TQelPolygon* flat = &contour;
  std::unique_ptr<TQelPolygon> copy;
  const TQelListPolyStep& steps = contour.Segments();
  bool hasArc = false;
  for (qsizetype i = 0; i < steps.Count() && !hasArc; ++i) hasArc = steps.GetItem(i)->IsArc();
  if (hasArc) {
    // Outlines know no arcs: chords of at least 0.05 mm.
    copy = contour.Clone(TQelPoint(), 0, false);
    copy->Segments().ConvertArcsToLines(-1, 50000);
    flat = copy.get();
  }
  const TQelListPolyStep& lines = flat->Segments();
  std::vector<TQelPoint> points;
  points.reserve(size_t(lines.Count()) + 1);
  points.push_back(flat->Start);
  for (qsizetype i = 0; i < lines.Count(); ++i) points.push_back(lines.GetItem(i)->EndLocation);
  if (qsizetype(points.size()) - 1 <= kMaxOutlineSteps) {
    outlinePoints(points, p, exposed);
    return;
  }
  // Some readers store at most 102 parameters per macro primitive and draw longer outlines as
  // garbage: a long contour is cut into pieces that each fit, which together cover the same area.
  if (points.front() == points.back()) points.pop_back();
  for (std::vector<TQelPoint>& piece : splitOutline(points)) {
    piece.push_back(piece.front());
    outlinePoints(piece, p, exposed);
  }
}

void GerberApertureTable::outlinePoints(const std::vector<TQelPoint>& points,
                                        TQelPoint p,
                                        bool exposed) {
  QString text = QStringLiteral("4,") + exposure(exposed) + QString::number(points.size() - 1) +
                 QLatin1Char(',') + pairAt(points.front(), p);
  for (size_t i = 1; i < points.size(); ++i) {
    if (text.size() > 70) {
      fOutput.Append(text);
      text.clear();
    }
    text += pairAt(points[i], p);
  }
  fOutput.Append(text + QStringLiteral("0*"));
}

void GerberApertureTable::rectPrimitive(const TQelShRect& shape,
                                        TQelPoint p,
                                        bool exposed,
                                        bool inUserShape) {
  const double angle = shape.Rotation();
  const int32_t w = shape.Width();
  const int32_t h = shape.Height();
  const int32_t w2 = w / 2;
  const int32_t h2 = h / 2;
  const QString e = exposure(exposed);
  // Points relative to p, turned about p; the primitives themselves carry rotation 0.
  const auto pt = [&](int32_t x, int32_t y) {
    TQelPoint q(x, y);
    if (!isZeroAngle(angle)) q = rotated(q, angle);
    return pairAt(q, p);
  };
  switch (shape.Style()) {
    case ShDiamond:
      fOutput.Append(QStringLiteral("4,") + e + QStringLiteral("4,") + pt(0, h2) + pt(w2, 0) +
                     pt(0, -h2) + pt(-w2, 0) + pt(0, h2) + QStringLiteral("0*"));
      break;
    case ShTriangle:
      fOutput.Append(QStringLiteral("4,") + e + QStringLiteral("3,") + pt(0, h2) + pt(w2, -h2) +
                     pt(-w2, -h2) + pt(0, h2) + QStringLiteral("0*"));
      break;
    case ShOval: {
      // The caps lie along the longer side; a standing oval (height above width) would otherwise
      // come out as a wide one.
      const bool wide = w >= h;
      const int32_t d = wide ? h : w;
      const int32_t r = wide ? (w - h) / 2 : (h - w) / 2;
      const int32_t rx = wide ? r : 0;
      const int32_t ry = wide ? 0 : r;
      const QString ds = outputMm(d);
      fOutput.Append(QStringLiteral("1,") + e + ds + QLatin1Char(',') + pt(-rx, -ry) +
                     QStringLiteral("0*"));
      fOutput.Append(QStringLiteral("1,") + e + ds + QLatin1Char(',') + pt(rx, ry) +
                     QStringLiteral("0*"));
      if (exposed) {
        fOutput.Append(QStringLiteral("20,") + e + ds + QLatin1Char(',') + pt(-rx, -ry) + pt(rx, ry) +
                       QStringLiteral("0*"));
      } else {
        clearCentreLine(wide ? 2 * r : d, wide ? d : 2 * r, p, angle);
      }
      break;
    }
    case ShEllipse:
      throw EQelExportException(
          (inUserShape
               ? QStringLiteral("Elliptical primitive in user shape may not be exported to ")
               : QStringLiteral("Elliptical shape may not be exported to ")) +
          fFormatName + QStringLiteral(" format"));
    case ShChamfer:
    case ShRound:
    case ShHexagon:
    case ShMoire:
    case ShOctagon:
    case ShRect:
    case ShSquare:
    case ShPnp:
    case ShVirtual:
      if (exposed) {
        fOutput.Append(QStringLiteral("20,") + e + outputMm(h) + QLatin1Char(',') + pt(-w2, 0) +
                       pt(w2, 0) + QStringLiteral("0*"));
      } else {
        clearCentreLine(w, h, p, angle);
      }
      break;
  }
}

// gerbv draws a vector line dark whatever its exposure, so a hole written as one fills itself in;
// it honours the exposure of a centre line, which draws the same rectangle.
void GerberApertureTable::clearCentreLine(int32_t w, int32_t h, TQelPoint p, double angle) {
  fOutput.Append(QStringLiteral("21,0,") + outputMm(w) + QLatin1Char(',') + outputMm(h) + QLatin1Char(',') +
                 pair(centreFor(p, angle)) + (isZeroAngle(angle) ? QStringLiteral("0") : deg(angle)) +
                 QLatin1Char('*'));
}

void GerberApertureTable::roundedPrimitive(const TQelShRounded& shape, TQelPoint p, bool exposed) {
  const double angle = shape.Rotation();
  const bool turned = !isZeroAngle(angle);
  const TQelPoint o = centreFor(p, angle);
  const int32_t w2 = shape.Width() / 2;
  const int32_t h2 = shape.Height() / 2;
  const int32_t c = shape.Cut();
  const QString e = exposure(exposed);
  const auto at = [&](int32_t x, int32_t y) { return pair(int64_t(o.X) + x, int64_t(o.Y) + y); };

  if (shape.Style() == ShChamfer) {
    // Written around the pre-turned offset; the outline's rotation turns it into place.
    QString text =
        QStringLiteral("4,") + e + QString::number(shape.QtyCorners() + 4) + QLatin1Char(',');
    text += shape.SW() ? at(-w2, -(h2 - c)) + at(-w2 + c, -h2) : at(-w2, -h2);
    text += shape.SE() ? at(w2 - c, -h2) + at(w2, -h2 + c) : at(w2, -h2);
    fOutput.Append(text);
    text = shape.NE() ? at(w2, h2 - c) + at(w2 - c, h2) : at(w2, h2);
    text += shape.NW() ? at(-w2 + c, h2) + at(-w2, h2 - c) : at(-w2, h2);
    text += shape.SW() ? at(-w2, -h2 + c) : at(-w2, -h2);
    fOutput.Append(text + (turned ? deg(angle) : QStringLiteral("0")) + QLatin1Char('*'));
    return;
  }

  // Rounded corners: the arcs are flattened here, every point turned into its final place, and
  // the outline written unturned.
  std::vector<TQelPoint> points;
  const auto place = [&](int64_t x, int64_t y) {
    TQelPoint q{int32_t(x), int32_t(y)};
    if (turned) q = rotated(q, angle);
    points.push_back(q);
  };
  const auto corner = [&](bool cut, int32_t sx, int32_t sy, double fromDeg) {
    const int64_t x = int64_t(o.X) + int64_t(sx) * w2;
    const int64_t y = int64_t(o.Y) + int64_t(sy) * h2;
    if (!cut) {
      place(x, y);
      return;
    }
    TQelPoint centre(int32_t(x - int64_t(sx) * c), int32_t(y - int64_t(sy) * c));
    if (turned) centre = rotated(centre, angle);
    const double start = fromDeg + (turned ? angle : 0.0);
    for (int k = 0; k <= 9; ++k) {
      const double rad = (start + 10.0 * k) * std::numbers::pi / 180.0;
      points.push_back(TQelPoint(int32_t(centre.X + Round(c * std::cos(rad))),
                                 int32_t(centre.Y + Round(c * std::sin(rad)))));
    }
  };
  corner(shape.SW(), -1, -1, 180);
  corner(shape.SE(), 1, -1, 270);
  corner(shape.NE(), 1, 1, 0);
  corner(shape.NW(), -1, 1, 90);
  points.push_back(points.front());
  QString text = QStringLiteral("4,") + e + QString::number(points.size() - 1) + QLatin1Char(',');
  for (const TQelPoint& q : points) {
    if (text.size() > 60) {
      fOutput.Append(text);
      text.clear();
    }
    text += pair(q);
  }
  fOutput.Append(text + QStringLiteral("0*"));
}

QString outputMm(double nm) {
  return FormatFloat(QStringLiteral("0.0###"), nm / 1e6);
}
