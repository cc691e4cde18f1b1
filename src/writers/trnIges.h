#pragma once

// Three-dimensional models as IGES 5.3 files (fixed 80-column ASCII form): a tree of entities held
// by a document, which turns the tree into the text of one file. Coordinates are millimetres;
// angles handed to constructors are degrees, angles stored in surfaces of revolution radians.
// Also the face builders: bounded faces (trimmed planes and surfaces of revolution) of a solid.

#include "geometry/QelBase.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct TPoint3D {
  float X = 0, Y = 0, Z = 0;
};

enum TIgesOrient : uint8_t { ioX, ioY, ioZ };

// The fixed transformations. The names are historical: ixRotateY90 and ixRotateY270 are a
// reflection and a half-turn about a diagonal, ixMirrorX is a half-turn about X; the arcs built
// on them rely on the matrices as they are.
enum TIgesXfrm : uint8_t {
  ixNone, ixMirrorX, ixMirrorY, ixMirrorZ, ixRotateX90, ixRotateX270, ixRotateY90, ixRotateY270,
  ixRotateZ90, ixRotateZ270,
};

class TIgesEntXfrm;

class TIgesEntity {
public:
  virtual ~TIgesEntity();
  TIgesEntity(const TIgesEntity&) = delete;
  TIgesEntity& operator=(const TIgesEntity&) = delete;

  std::vector<std::unique_ptr<TIgesEntity>>& Children() { return fChildren; }
  const std::vector<std::unique_ptr<TIgesEntity>>& Children() const { return fChildren; }
  TIgesEntity* AddChild(std::unique_ptr<TIgesEntity> e);
  int32_t LineNr() const { return fLineNr; }
  TIgesEntXfrm* Xfrm() const { return fXfrm.get(); }
  void SetXfrm(std::unique_ptr<TIgesEntXfrm> x);
  int32_t TypeID() const { return fTypeID; }
  int32_t FormID() const { return fFormID; }
  QString Name;
  int32_t Tag = 0;
  bool StatusB = false;
  int32_t StatusS = 0, StatusU = 0, StatusH = 0;
  QString Status() const;
  // The parameter tokens after the type number.
  virtual QStringList Params() const = 0;
  // Appends the directory lines of this entity (after its dependents) to DE, its parameter lines
  // to PD; an entity already written in this pass writes nothing again.
  virtual void Output(QStringList& DE, QStringList& PD);
  // Forgets the line numbers of this entity and everything below it, for a new pass.
  virtual void ResetLineNrs();

protected:
  TIgesEntity(int32_t typeID, int32_t formID, int32_t statusS, int32_t statusU);
  static QString ptr(const TIgesEntity* e) { return QString::number(e ? e->fLineNr : 0); }

  int32_t fLineNr = 0;
  int32_t fTypeID = 0;
  int32_t fFormID = 0;
  std::unique_ptr<TIgesEntXfrm> fXfrm;
  std::vector<std::unique_ptr<TIgesEntity>> fChildren;
};

class TIgesEntXfrm final : public TIgesEntity {
public:
  TIgesEntXfrm(TPoint3D ARow1, TPoint3D ARow2, TPoint3D ARow3, TPoint3D AnOffset);
  explicit TIgesEntXfrm(TIgesXfrm AXfrm);
  TPoint3D Row1, Row2, Row3, Offset;
  QStringList Params() const override;
  void Output(QStringList& DE, QStringList& PD) override;
  double Determinant() const;
  TPoint3D Apply(TPoint3D p) const;  // model point of a local one
};

class TIgesEntArc final : public TIgesEntity {
public:
  TIgesEntArc(TPoint3D ACenter, TPoint3D AStart, TPoint3D AEnd, bool CW);
  TIgesEntArc(TPoint3D ACenter, float ARadius, TIgesOrient Orient);
  TIgesEntArc(TPoint3D ACenter, float ARadius, float AStart, float ASweep, TIgesOrient Orient);
  TPoint3D Center, Start, EndPt;
  bool IsFullCircle() const;
  QStringList Params() const override;
};

class TIgesEntLine final : public TIgesEntity {
public:
  TIgesEntLine(TPoint3D AStart, TPoint3D AEnd);
  TPoint3D Start, EndPt;
  QStringList Params() const override;
};

class TIgesEntPlane final : public TIgesEntity {
public:
  TIgesEntPlane(float ADist, TPoint3D AUV);
  float Distance;
  TPoint3D UVector;
  QStringList Params() const override;
};

// Composite curve (102) or associativity group (402 form 7): containers of their children.
class TIgesEntCntnr : public TIgesEntity {
public:
  static std::unique_ptr<TIgesEntCntnr> CreateCurve();
  static std::unique_ptr<TIgesEntCntnr> CreateAssocGroup();
  QStringList Params() const override;

protected:
  TIgesEntCntnr(int32_t typeID, int32_t formID, int32_t statusS);
};

class TIgesEntSfcRuled final : public TIgesEntity {
public:
  TIgesEntSfcRuled(std::unique_ptr<TIgesEntity> Crv1, std::unique_ptr<TIgesEntity> Crv2, bool Swapped);
  TIgesEntity* Curve1() const { return fCrv1.get(); }
  TIgesEntity* Curve2() const { return fCrv2.get(); }
  QStringList Params() const override;
  void Output(QStringList& DE, QStringList& PD) override;
  void ResetLineNrs() override;

private:
  std::unique_ptr<TIgesEntity> fCrv1, fCrv2;
  bool fDir;
};

class TIgesEntSfcRev final : public TIgesEntity {
public:
  TIgesEntSfcRev(std::unique_ptr<TIgesEntLine> AAxis, std::unique_ptr<TIgesEntity> ACrv, float AStart, float ASweep);
  TIgesEntSfcRev(std::unique_ptr<TIgesEntLine> AAxis, float ARadius);  // a full cylinder
  TIgesEntLine* Center() const { return fAxis.get(); }
  TIgesEntity* Curve() const { return fCrv.get(); }
  float StartAngle() const { return fStart; }
  float SweepAngle() const { return fSweep; }
  float EndAngle();  // normalises the stored sweep to (-2π, 2π], zero becoming a full turn
  QStringList Params() const override;
  void Output(QStringList& DE, QStringList& PD) override;
  void ResetLineNrs() override;

private:
  std::unique_ptr<TIgesEntLine> fAxis;
  std::unique_ptr<TIgesEntity> fCrv;
  float fStart, fSweep;
  mutable float fEnd = 0;
};

class TIgesEntCrvOnSfc final : public TIgesEntity {
public:
  // ASfc is referred to, not owned; ACrv (model space) is required, BCrv (parameter space) may be null.
  TIgesEntCrvOnSfc(TIgesEntity* ASfc, std::unique_ptr<TIgesEntity> ACrv, std::unique_ptr<TIgesEntity> BCrv);
  TIgesEntity* Surface() const { return fSfc; }
  TIgesEntity* Curve() const { return fCrv.get(); }
  TIgesEntity* BCurve() const { return fBCrv.get(); }
  QStringList Params() const override;
  void Output(QStringList& DE, QStringList& PD) override;
  void ResetLineNrs() override;

private:
  TIgesEntity* fSfc;
  std::unique_ptr<TIgesEntity> fCrv, fBCrv;
};

class TIgesEntSfcTrim final : public TIgesEntity {
public:
  TIgesEntSfcTrim(std::unique_ptr<TIgesEntity> ASfc, std::unique_ptr<TIgesEntity> ACrv);
  TIgesEntity* Surface() const { return fSfc.get(); }
  TIgesEntity* Curve() const { return fCrv.get(); }
  // An inner boundary: a full circle or a composite curve (wrapped in a curve on this surface) or a
  // curve on surface; anything else, and an arc that is not closed, is ignored.
  void AddCutout(std::unique_ptr<TIgesEntity> ACrv);
  QStringList Params() const override;
  void Output(QStringList& DE, QStringList& PD) override;
  void ResetLineNrs() override;

private:
  std::unique_ptr<TIgesEntity> fSfc, fCrv;
};

class TIgesDoc {
public:
  std::vector<std::unique_ptr<TIgesEntity>> Items;
  QString Name;
  // The file text, lines ended by CR LF. An entity that cannot be written fails the whole export
  // with EQelExportException naming its index; no partial file is returned.
  QString ToString();
};

// Parameter wrapping: tokens joined by "," and closed by ";", in lines of at most width
// characters; a token longer than a line is cut over as many lines as it needs.
QStringList igesWrap(const QStringList& tokens, int width);
QString igesReal(double v);
QString igesHollerith(const QString& s);

// ---- face builders ----

TPoint3D IgesPointMM(TQelPoint p, int32_t zNm);
TPoint3D IgesRaise(TPoint3D p, float dz);
double IgesAngleDeg(TPoint3D A, TPoint3D B);
bool IgesIsAxisX(TPoint3D v);
bool IgesIsAxisY(TPoint3D v);
bool IgesIsAxisZ(TPoint3D v);

std::unique_ptr<TIgesEntSfcTrim> IgesDisc(TPoint3D Center, TIgesOrient Orient, float Radius);
std::unique_ptr<TIgesEntSfcTrim> IgesPlaneFace(std::unique_ptr<TIgesEntity> Curve, TIgesOrient Orient, float Distance);
std::unique_ptr<TIgesEntSfcTrim> IgesRectFace(TPoint3D P, TIgesOrient Orient, float Height, float Length);
void IgesAddHole(TIgesEntity* Face, TPoint3D Center, float Radius);
std::unique_ptr<TIgesEntSfcTrim> IgesCylinderWall(TPoint3D S, TIgesOrient Orient, float Sweep, float StartAngle,
                                                  float Length, float Radius);
std::unique_ptr<TIgesEntSfcTrim> IgesRevolvedFace(TPoint3D S, std::unique_ptr<TIgesEntity> Curve, TIgesOrient Orient,
                                                  float Sweep, float StartAngle);
std::unique_ptr<TIgesEntSfcTrim> IgesConnectPlanes(TIgesEntity* A, TIgesEntity* B, TPoint3D P, float Radius);
