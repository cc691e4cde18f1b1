/*
 * Builds the entries of two menus: fixed text variables, and Gerber aperture macros put together
 * from rectangles and circles. Small helpers turn numbers into primitive texts, mirror positions
 * about the centre and wrap the primitives in a macro definition. The order of primitives matters,
 * because one with exposure 0 erases what earlier ones drew. Both lists are made on first use and
 * then shared by reference.
 */
#include "paneleditor/FrameMenus.h"

#include <QStringList>

#include <initializer_list>

namespace {

// QString::number writes a point whatever the user's locale is, as Gerber requires. Ten
// significant digits hide binary rounding and drop trailing zeros, so 0.15 gives "0.15".
QString num(double v) {
  return QString::number(v, 'g', 10);
}

// Primitive 21: a centred rectangle (exposure, width, height, centre x, centre y, rotation).
QString rect(int exposure, double w, double h, double x = 0, double y = 0, double rot = 0) {
  // The exposure fills %1 and the joint call fills %2 to %6 in order. rect(1, 7.5, 0.15, 0, 0.3)
  // gives "21,1,7.5,0.15,0,0.3,0".
  return QStringLiteral("21,%1,%2,%3,%4,%5,%6")
      .arg(exposure)
      .arg(num(w), num(h), num(x), num(y), num(rot));
}

// Primitive 1: a circle (exposure, diameter, centre x, centre y).
QString circle(int exposure, double d, double x = 0, double y = 0) {
  return QStringLiteral("1,%1,%2,%3,%4").arg(exposure).arg(num(d), num(x), num(y));
}

// A position p > 0 stands for the pair +p, -p; 0 for the centre line alone.
QList<double> mirrored(std::initializer_list<double> positions) {
  QList<double> out;
  for (double p : positions) {
    out << p;
    // Zero is its own mirror and must be added once, or the centre bar would be drawn twice. {0,
    // 0.3, 0.6} gives 0, 0.3, -0.3, 0.6, -0.6.
    if (p != 0) out << -p;
  }
  return out;
}

// The positions are centre lines, so the gap between two bars is their distance less the
// thickness: 0.15 bars placed 0.3 apart leave 0.15 free.
void hbars(QStringList& prims, double length, double thick, std::initializer_list<double> ys) {
  for (double y : mirrored(ys)) prims << rect(1, length, thick, 0, y);
}

// Same as hbars with the axes swapped: the thickness is the width here and the length the height.
void vbars(QStringList& prims, double length, double thick, std::initializer_list<double> xs) {
  for (double x : mirrored(xs)) prims << rect(1, thick, length, x, 0);
}

QString macro(const QString& name, const QStringList& prims) {
  // Each primitive ends with "*", the last one by the closing "*%", so an entry in prims must not
  // bring its own.
  return QStringLiteral("%AM") + name + QLatin1Char('*') + prims.join(QLatin1Char('*')) +
         QStringLiteral("*%");
}

// Registration marks share one frame: two bars and three small dots in an L.
QStringList registrationL(double pad) {
  // A bar is placed by its centre, so 1.016, half of 2.032, makes it start at the origin. The 0.2
  // dots round off the corner and both ends; pad is the diameter of the disc between the arms.
  return {rect(1, 2.032, 0.2, 1.016, 0), rect(1, 0.2, 2.032, 0, 1.016),
          circle(1, 0.2, 0, 0),          circle(1, 0.2, 2.032, 0),
          circle(1, 0.2, 0, 2.032),      circle(1, pad, 0.635, 0.635)};
}

QList<FrameMenuEntry> buildMacros() {
  QList<FrameMenuEntry> out;
  QStringList p;
  // Within a group bars and gaps are equally wide. The upright bars start beyond the ends of the
  // level ones: these reach 3.75, half of 7.5, and the first upright edge is at 4.05 - 0.075 =
  // 3.975.
  hbars(p, 7.5, 0.15, {0, 0.3, 0.6});
  hbars(p, 7.5, 0.125, {1.2, 1.45, 1.7, 1.95, 2.2});
  hbars(p, 7.5, 0.1, {2.8, 3.0, 3.2, 3.4, 3.6});
  vbars(p, 7.5, 0.15, {4.05, 4.35, 4.65, 4.95, 5.25});
  vbars(p, 7.5, 0.125, {5.85, 6.1, 6.35, 6.6, 6.85});
  vbars(p, 7.5, 0.1, {7.45, 7.65, 7.85, 8.05, 8.25});
  out.append({QStringLiteral("Etch coupon 0.1 - 0.15 mm"), macro(QStringLiteral("ETCH654"), p)});

  p.clear();
  hbars(p, 6, 0.125, {0, 0.25, 0.5});
  hbars(p, 6, 0.1, {1.0, 1.2, 1.4, 1.6, 1.8});
  hbars(p, 6, 0.075, {2.3, 2.45, 2.6, 2.75, 2.9});
  vbars(p, 6, 0.125, {3.5, 3.75, 4, 4.25, 4.5});
  vbars(p, 6, 0.1, {5, 5.2, 5.4, 5.6, 5.8});
  vbars(p, 6, 0.075, {6.3, 6.45, 6.6, 6.75, 6.9});
  out.append({QStringLiteral("Etch coupon 0.075 - 0.125 mm"), macro(QStringLiteral("ETCH543"), p)});

  p.clear();
  hbars(p, 5, 0.1, {0, 0.2, 0.4});
  hbars(p, 5, 0.075, {0.8, 0.95, 1.1, 1.25, 1.4});
  hbars(p, 5, 0.05, {1.8, 1.9, 2.0, 2.1, 2.2});
  vbars(p, 4.5, 0.1, {2.7, 2.9, 3.1, 3.3, 3.5});
  vbars(p, 4.5, 0.075, {3.9, 4.05, 4.2, 4.35, 4.5});
  vbars(p, 4.5, 0.05, {4.9, 5.0, 5.1, 5.2, 5.3});
  // The bars run from 0.05 to 0.1 mm; the caption says so.
  out.append({QStringLiteral("Etch coupon 0.05 - 0.1 mm"), macro(QStringLiteral("ETCH432"), p)});

  p.clear();
  for (double x : mirrored({0, 3, 6})) p << circle(1, 1.8, x, 0);
  // The upright bars stand midway between the discs: those at 0 and 3 have radius 0.9 and leave
  // 0.9 to 2.1 free, with the bar at 1.5.
  for (double x : mirrored({1.5, 4.5})) p << rect(1, 0.15, 1.2, x, 0);
  out.append({QStringLiteral("Etch coupon PTH"), macro(QStringLiteral("PTHETCH"), p)});

  out.append({QStringLiteral("Registration copper"),
              macro(QStringLiteral("ALIGNCU"), registrationL(0.762))});
  out.append({QStringLiteral("Registration soldermask"),
              macro(QStringLiteral("ALIGNSM"), registrationL(0.914))});
  p = registrationL(1.2);
  // Erases the middle of the 1.2 disc and leaves a ring 0.1175 wide. It must come last; its radius
  // of 0.4825 stays clear of the bars, whose edges are 0.535 from its centre.
  p << circle(0, 0.965, 0.635, 0.635);
  out.append({QStringLiteral("Registration notation"), macro(QStringLiteral("ALIGNSS"), p)});

  // A square frame 1.25 wide remains after the 6.0 square is erased; the disc is then drawn
  // inside, and the plus is cut out of the disc last.
  out.append(
      {QStringLiteral("Inverted plus"),
       macro(QStringLiteral("INVPLUS"), {rect(1, 8.5, 8.5), rect(0, 6.0, 6.0), circle(1, 4.0),
                                         rect(0, 4.0, 0.25), rect(0, 0.25, 4.0)})});
  out.append({QStringLiteral("Inverted X"),
              macro(QStringLiteral("INVX"), {rect(1, 8.5, 8.5), rect(0, 3.5, 0.3, 0, 0, 45),
                                             rect(0, 3.5, 0.3, 0, 0, -45)})});
  out.append(
      {QStringLiteral("Corner mark"),
       macro(QStringLiteral("CORNER5"),
             {rect(1, 5.08, 0.254, 2.54, 0), rect(1, 0.254, 5.08, 0, 2.54), circle(1, 0.254, 0, 0),
              circle(1, 0.254, 5.08, 0), circle(1, 0.254, 0, 5.08)})});
  // Frame and ring are equally wide: (2.945 - 2.538) / 2 and (1.425 - 1.018) / 2 are both 0.2035.
  out.append({QStringLiteral("Box-Circle target"),
              macro(QStringLiteral("BOXCIRCLE"), {rect(1, 2.945, 2.945), rect(0, 2.538, 2.538),
                                                  circle(1, 1.425), circle(0, 1.018)})});
  out.append(
      {QStringLiteral("Circle-Circle target"),
       macro(QStringLiteral("CIRCLEDOT"), {circle(1, 4.5), circle(0, 3.8), circle(1, 2.0)})});
  p.clear();
  // Each square reaches 1.27 from its centre, so its inner edge lies at 1.4224 - 1.27 = 0.1524.
  // The four squares leave a clear cross 0.3048 wide.
  for (double x : {1.4224, -1.4224})
    for (double y : {1.4224, -1.4224}) p << rect(1, 2.54, 2.54, x, y);
  out.append({QStringLiteral("Punch target"), macro(QStringLiteral("PUNCH"), p)});
  return out;
}

}  // namespace

const QList<FrameMenuEntry>& FrameTextVariables() {
  // Built once on the first call and kept until the program ends, so callers may hold the
  // reference. The percent signs belong to the variable.
  static const QList<FrameMenuEntry> entries = {
      {QStringLiteral("Batch name"), QStringLiteral("%BATCHNAME%")},
      {QStringLiteral("Batch quantity"), QStringLiteral("%QTY%")},
      {QStringLiteral("Layer code"), QStringLiteral("%LAYERCODE%")},
      {QStringLiteral("Current year"), QStringLiteral("%YY%")},
      {QStringLiteral("Current month"), QStringLiteral("%MM%")},
      {QStringLiteral("Current day of month"), QStringLiteral("%DD%")},
      {QStringLiteral("Current week number"), QStringLiteral("%WW%")},
      {QStringLiteral("Frame width (mm)"), QStringLiteral("%MMWIDTH%")},
      {QStringLiteral("Frame height (mm)"), QStringLiteral("%MMHEIGHT%")},
      {QStringLiteral("Frame width (in)"), QStringLiteral("%INWIDTH%")},
      {QStringLiteral("Frame height (in)"), QStringLiteral("%INHEIGHT%")},
      {QStringLiteral("User name"), QStringLiteral("%USERID%")},
      {QStringLiteral("Copper coverage (%)"), QStringLiteral("%COPPERPCT%")},
      {QStringLiteral("Single character day"), QStringLiteral("%DD1%")},
      {QStringLiteral("Single character month"), QStringLiteral("%MM1%")},
      {QStringLiteral("Single character year"), QStringLiteral("%YY1%")},
  };
  return entries;
}

const QList<FrameMenuEntry>& FrameMacros() {
  static const QList<FrameMenuEntry> entries = buildMacros();
  return entries;
}
