/*
 * Does the vector, matrix and number-text arithmetic of the DXF model. The matrix builders start
 * from a copy of DxfIdentity, and points are row vectors, so in MatMul(m, n) the effect of m comes
 * first and that of n second; InsertMatrix relies on this order. OcsMatrix and InsertMatrix take
 * their plane's axes from the same helper, so that both place a plane alike. The number texts
 * round to 7 significant digits before the decimals are cut.
 */
#include "cadreaders/DXF_Utils.h"

#include "platform/UserFormat.h"

#include <QLocale>

#include <cmath>
#include <numbers>

const TDxfPoint3D DxfOrigin{0, 0, 0};
const TDxfPoint3D DxfWorldY{0, 1, 0};
const TDxfPoint3D DxfWorldZ{0, 0, 1};
// A new matrix is all zeros, so only the diagonal has to be set.
const TDxfMatrix DxfIdentity = [] {
  TDxfMatrix m;
  for (int i = 0; i < 4; ++i) m.val[i][i] = 1;
  return m;
}();

namespace {

// Red ends up lowest: (255, 0, 0) gives 0x0000FF and (0, 0, 255) gives 0xFF0000.
constexpr TDxfColour colour(int r, int g, int b) {
  return TDxfColour(r | g << 8 | b << 16);
}

// Fixed-point with the given decimals after rounding to 7 significant digits.
QString fixedText(double x, int decimals, const QLocale& locale) {
  if (!std::isfinite(x)) return locale.toString(x);
  const double rounded = QString::number(x, 'g', 7).toDouble();
  // The rounded value is tested, not x: 9999999.7 rounds to 1e7 and takes the exponent form, whose
  // 6 decimals again make 7 digits.
  if (std::fabs(rounded) >= 1e7) return locale.toString(rounded, 'E', 6);
  return locale.toString(rounded, 'f', decimals);
}

// The same for people: fixed-point with the user's decimal separator, digits not grouped.
QString userFixedText(double x, int decimals) {
  const UserFormatSettings& format = userFormat();
  if (!std::isfinite(x)) return QLocale::c().toString(x);
  const double rounded = QString::number(x, 'g', 7).toDouble();
  if (std::fabs(rounded) >= 1e7) {
    QString s = QLocale::c().toString(rounded, 'E', 6);
    s.replace(QLatin1Char('.'), format.DecimalSeparator);
    return s;
  }
  return FormatFloat(decimals == 3 ? QStringLiteral("0.000") : QStringLiteral("0.00"), rounded, format);
}

}  // namespace

const std::array<TDxfColour, 13> DxfColours = {
    colour(0, 0, 0),       colour(255, 0, 0),   colour(255, 255, 0),   colour(0, 255, 0),
    colour(0, 255, 255),   colour(0, 0, 255),   colour(128, 0, 128),   colour(0, 0, 0),
    colour(128, 128, 0),   colour(255, 0, 255), colour(0, 128, 128),   colour(128, 128, 128),
    colour(128, 128, 128)};

// The result lies between -pi and pi; two points with the same x and y give 0.
double TDxfPoint3D::XYAngleTo(const TDxfPoint3D& p) const {
  return std::atan2(p.y - y, p.x - x);
}

void TDxfPoint3D::XYMoveTo(double d, double a) {
  x += d * std::cos(a);
  y += d * std::sin(a);
}

// Finds the centre of the arc from this vertex to pe. With half the chord h, the arc's height is s
// = |bulge| * h and the radius r = (h² + s²) / (2s). From (0, 0) to (2, 0) with bulge 0.5: h 1, s
// 0.5, r 1.25, so the centre lies 0.75 to the left of the chord, at (1, 0.75).
TDxfPoint3D TDxfVertex::Center(const TDxfPoint3D& pe) const {
  const double angle = p.XYAngleTo(pe);
  const double h = Distance2D(p, pe) / 2;
  TDxfPoint3D m = p;
  m.XYMoveTo(h, angle);
  // Straight, or an arc between two equal points (no circle passes through them): the middle.
  if (std::fabs(bulge) <= 1e-12 || !(h > 0)) return m;
  const double s = std::fabs(bulge) * h;
  const double r = (h * h + s * s) / (2 * s);
  // For a bulge beyond 1, more than a half circle, r - s is negative and the centre moves to the
  // other side: h 1 and bulge 2 give s 2, r 1.25 and a step of -0.75.
  m.XYMoveTo(r - s, bulge > 0 ? angle + std::numbers::pi / 2 : angle - std::numbers::pi / 2);
  return m;
}

bool TDxfMatrix::IsEmpty() const {
  for (const auto& row : val)
    for (double v : row)
      if (std::fabs(v) > 1e-12) return false;
  return true;
}

TDxfPoint3D Point3D(double x, double y, double z) {
  return {x, y, z};
}

// Exact comparison without a tolerance: points that differ by a rounding error are different.
bool SamePoint(const TDxfPoint3D& a, const TDxfPoint3D& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

TDxfPoint3D AddPoints(const TDxfPoint3D& a, const TDxfPoint3D& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

TDxfPoint3D SubPoints(const TDxfPoint3D& a, const TDxfPoint3D& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

TDxfPoint3D ScalePoint(const TDxfPoint3D& v, double f) {
  return {v.x * f, v.y * f, v.z * f};
}

TDxfPoint3D CrossProduct(const TDxfPoint3D& a, const TDxfPoint3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TDxfPoint3D Normalize(const TDxfPoint3D& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negation so that a NaN length lands here too.
  if (!(length > 0) || !std::isfinite(length)) return DxfWorldZ;
  return ScalePoint(v, 1 / length);
}

double Distance3D(const TDxfPoint3D& a, const TDxfPoint3D& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

double Distance2D(const TDxfPoint3D& a, const TDxfPoint3D& b) {
  return std::sqrt(SqDistance2D(a, b));
}

double SqDistance2D(const TDxfPoint3D& a, const TDxfPoint3D& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// m is widened in place and needs a sensible start: from zero, points with only negative
// coordinates would leave the maximum at 0.
void MaxBound(TDxfPoint3D& m, const TDxfPoint3D& p) {
  m = {std::max(m.x, p.x), std::max(m.y, p.y), std::max(m.z, p.z)};
}

void MinBound(TDxfPoint3D& m, const TDxfPoint3D& p) {
  m = {std::min(m.x, p.x), std::min(m.y, p.y), std::min(m.z, p.z)};
}

double MinDouble(double a, double b) {
  return a < b ? a : b;
}

TDxfMatrix RotateZMatrix(double c, double s) {
  TDxfMatrix m = DxfIdentity;
  m.val[0] = {c, -s, 0, 0};
  m.val[1] = {s, c, 0, 0};
  return m;
}

TDxfMatrix ScaleMatrix(const TDxfPoint3D& v) {
  TDxfMatrix m = DxfIdentity;
  m.val[0][0] = v.x;
  m.val[1][1] = v.y;
  m.val[2][2] = v.z;
  return m;
}

TDxfMatrix TranslateMatrix(const TDxfPoint3D& v) {
  TDxfMatrix m = DxfIdentity;
  m.val[3] = {v.x, v.y, v.z, 1};
  return m;
}

TDxfMatrix AxesMatrix(const TDxfPoint3D& ax, const TDxfPoint3D& ay, const TDxfPoint3D& az) {
  TDxfMatrix m = DxfIdentity;
  m.val[0] = {ax.x, ax.y, ax.z, 0};
  m.val[1] = {ay.x, ay.y, ay.z, 0};
  m.val[2] = {az.x, az.y, az.z, 0};
  return m;
}

TDxfMatrix MatMul(const TDxfMatrix& m, const TDxfMatrix& n) {
  TDxfMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.val[i][j] += m.val[i][k] * n.val[k][j];
  return r;
}

// The fourth column of m is neither computed nor divided by, so m has to be affine, as the
// matrices built here are.
TDxfPoint3D TransformPoint(const TDxfPoint3D& p, const TDxfMatrix& m) {
  const double v[4] = {p.x, p.y, p.z, 1};
  double r[3] = {0, 0, 0};
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 4; ++k) r[j] += v[k] * m.val[k][j];
  return {r[0], r[1], r[2]};
}

namespace {

// n has to be of unit length, as the limit 1/64 is compared with its components. Close to the Z
// axis the cross product with Z would almost vanish, so Y is used instead. For n (0, 0, -1) this
// gives ax (-1, 0, 0) and ay (0, 1, 0).
void ocsAxes(const TDxfPoint3D& n, TDxfPoint3D& ax, TDxfPoint3D& ay) {
  ax = Normalize(std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64 ? CrossProduct(DxfWorldY, n)
                                                                         : CrossProduct(DxfWorldZ, n));
  ay = Normalize(CrossProduct(n, ax));
}

}  // namespace

TDxfMatrix OcsMatrix(const TDxfPoint3D& extrusion) {
  if (SamePoint(extrusion, DxfWorldZ)) return DxfIdentity;
  const TDxfPoint3D n = Normalize(extrusion);
  TDxfPoint3D ax, ay;
  ocsAxes(n, ax, ay);
  return AxesMatrix(ax, ay, n);
}

TDxfMatrix InsertMatrix(double r, const TDxfPoint3D& s, const TDxfPoint3D& q, const TDxfPoint3D& N) {
  const TDxfPoint3D n = Normalize(N);
  TDxfPoint3D ax, ay;
  ocsAxes(n, ax, ay);
  // Scaled in the block's own axes first, then turned: a mirroring scale (x -1) with a rotation
  // lands where the drawing program puts it only in this order. RotateZMatrix is written for
  // column vectors: with row vectors, (cos -r, sin -r) turns by +r.
  TDxfMatrix m = MatMul(ScaleMatrix(s), RotateZMatrix(std::cos(-r), std::sin(-r)));
  // The insertion point is added before the turn into the extrusion's plane, so q counts in that
  // plane's own axes: with N (0, 0, -1) a q of (5, 0, 0) lands at x -5.
  m = MatMul(m, TranslateMatrix(q));
  return MatMul(m, AxesMatrix(ax, ay, n));
}

QString FloatText(double x) {
  return userFixedText(x, 3);
}

QString PointText(const TDxfPoint3D& p) {
  return QStringLiteral("(") + userFixedText(p.x, 2) + QStringLiteral(", ") + userFixedText(p.y, 2) +
         QStringLiteral(", ") + userFixedText(p.z, 2) + QStringLiteral(")");
}

QString BoolText(bool b) {
  return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString DxfNumberText(double x) {
  return fixedText(x, 3, QLocale::c());
}
