#pragma once

// Value types of the DXF drawing model (a 3D point, a polyline vertex with its bulge, a 4 x 4
// matrix) and the vector, matrix and text routines shared by the reader, the entity model and the
// conversion to a board layer. Everything is in drawing units; nothing here knows nanometres.

#include <cstdint>
#include <QString>

#include <array>
#include <vector>

// A 24-bit colour, red in the low byte.
using TDxfColour = uint32_t;

struct TDxfPoint3D {
  double x = 0;
  double y = 0;
  double z = 0;

  void Clear() { x = y = z = 0; }
  double XYAngleTo(const TDxfPoint3D& p) const;  // radians
  void XYMoveTo(double d, double a);              // a in radians; z stays
};

struct TDxfVertex {
  TDxfPoint3D p;
  double bulge = 0;  // tan(included angle / 4), positive counter-clockwise

  void Clear() { *this = {}; }
  TDxfPoint3D Center(const TDxfPoint3D& pe) const;
};
using TDxfVertexList = std::vector<TDxfVertex>;

// Row vectors multiplied from the left; a translation stands in the fourth row.
struct TDxfMatrix {
  std::array<std::array<double, 4>, 4> val{};

  void Clear() { val = {}; }
  bool IsEmpty() const;
};

extern const TDxfPoint3D DxfOrigin;
extern const TDxfPoint3D DxfWorldY;
extern const TDxfPoint3D DxfWorldZ;
extern const TDxfMatrix DxfIdentity;
extern const std::array<TDxfColour, 13> DxfColours;

TDxfPoint3D Point3D(double x, double y, double z);
bool SamePoint(const TDxfPoint3D& a, const TDxfPoint3D& b);
TDxfPoint3D AddPoints(const TDxfPoint3D& a, const TDxfPoint3D& b);
TDxfPoint3D SubPoints(const TDxfPoint3D& a, const TDxfPoint3D& b);
TDxfPoint3D ScalePoint(const TDxfPoint3D& v, double f);
TDxfPoint3D CrossProduct(const TDxfPoint3D& a, const TDxfPoint3D& b);
// A zero vector, as a zero extrusion read from a file, gives the world Z axis.
TDxfPoint3D Normalize(const TDxfPoint3D& v);
double Distance3D(const TDxfPoint3D& a, const TDxfPoint3D& b);
double Distance2D(const TDxfPoint3D& a, const TDxfPoint3D& b);
double SqDistance2D(const TDxfPoint3D& a, const TDxfPoint3D& b);
void MaxBound(TDxfPoint3D& m, const TDxfPoint3D& p);
void MinBound(TDxfPoint3D& m, const TDxfPoint3D& p);
double MinDouble(double a, double b);
TDxfMatrix RotateZMatrix(double c, double s);
TDxfMatrix ScaleMatrix(const TDxfPoint3D& v);
TDxfMatrix TranslateMatrix(const TDxfPoint3D& v);
TDxfMatrix AxesMatrix(const TDxfPoint3D& ax, const TDxfPoint3D& ay, const TDxfPoint3D& az);
TDxfMatrix MatMul(const TDxfMatrix& m, const TDxfMatrix& n);
// The point p (a row vector with 1 as its fourth entry) times m.
TDxfPoint3D TransformPoint(const TDxfPoint3D& p, const TDxfMatrix& m);

// The object coordinate system of an extrusion direction (the arbitrary-axis rule); the identity
// for (0, 0, 1).
TDxfMatrix OcsMatrix(const TDxfPoint3D& extrusion);
// Rotation r (radians), scale s, insertion point q and the plane of the extrusion N.
TDxfMatrix InsertMatrix(double r, const TDxfPoint3D& s, const TDxfPoint3D& q, const TDxfPoint3D& N);

// For people, in the user's number format: 3 decimals (points 2), 7 significant digits.
QString FloatText(double x);
QString PointText(const TDxfPoint3D& p);
QString BoolText(bool b);
// For DXF files: the same digits with a decimal point whatever the locale.
QString DxfNumberText(double x);
