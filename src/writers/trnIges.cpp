/*
 * Builds trees of IGES entities and writes them as 80-column text. The face builders at the end
 * combine planes, surfaces of revolution, curves and transformations into trimmed faces, and a
 * document holds entities in Items. ToString clears the line numbers and calls Output on the
 * items, which writes dependencies before the entity that refers to them and appends to two shared
 * lists, directory and parameter lines. fLineNr is both the mark of a written entity and its
 * directory number. A subclass that owns entities outside fChildren has to pass on Output and
 * ResetLineNrs itself.
 */
#include "writers/trnIges.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "writers/QelExportException.h"
#include "writers/SixDecimals.h"

#include <cmath>
#include <exception>

namespace {

// A whole turn assigned from this value compares equal to it, so the loops in EndAngle leave it
// alone.
constexpr float kTwoPiF = 6.2831855f;  // 2π in single precision, as the surfaces store it
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kDeg = kPi / 180.0;

// Eight columns, the width of a directory field. A longer number is not cut and would push the
// rest of its line out of place.
QString field(int64_t v) { return QString::number(v).rightJustified(8); }
QString seq(QChar section, int64_t n) { return section + QString::number(n).rightJustified(7, QChar('0')); }
QString leftFit(const QString& s, int width) { return s.leftJustified(width, QChar(' '), true); }

TPoint3D add(TPoint3D a, TPoint3D b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TPoint3D sub(TPoint3D a, TPoint3D b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
TPoint3D scale(TPoint3D a, double f) { return {float(a.X * f), float(a.Y * f), float(a.Z * f)}; }
// The product of two floats fits a double exactly, so precision is lost in the sums and on the way
// back to float, not in the products.
double dot(TPoint3D a, TPoint3D b) { return double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z; }
TPoint3D cross(TPoint3D a, TPoint3D b) {
  return {float(double(a.Y) * b.Z - double(a.Z) * b.Y), float(double(a.Z) * b.X - double(a.X) * b.Z),
          float(double(a.X) * b.Y - double(a.Y) * b.X)};
}
double length(TPoint3D a) { return std::sqrt(dot(a, a)); }

TPoint3D axisVector(TIgesOrient o) {
  switch (o) {
    case ioX: return {1, 0, 0};
    case ioY: return {0, 1, 0};
    case ioZ: break;
  }
  return {0, 0, 1};
}

float along(TPoint3D p, TIgesOrient o) { return o == ioX ? p.X : o == ioY ? p.Y : p.Z; }

void setAlong(TPoint3D& p, TIgesOrient o, float v) {
  if (o == ioX)
    p.X = v;
  else if (o == ioY)
    p.Y = v;
  else
    p.Z = v;
}

}  // namespace

// ---- formatting ----

QString igesReal(double v) {
  QByteArray b;
  appendSixDecimals(b, v, false);
  return b == "-0" ? QStringLiteral("0") : QString::fromLatin1(b);
}

// A string carries its length in front: MM becomes 2HMM. That count tells a reader where the text
// ends, so commas and semicolons may stand inside it.
QString igesHollerith(const QString& s) { return QString::number(s.size()) + 'H' + s; }

// Packs tokens into lines of at most width characters, with a comma between tokens and a semicolon
// after the last. An empty token leaves a bare separator, which keeps later parameters in
// position. No tokens give no lines.
QStringList igesWrap(const QStringList& tokens, int width) {
  QStringList lines;
  QString cur;
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    QString t = tokens[i];
    const QChar sep = i == tokens.size() - 1 ? QChar(';') : QChar(',');
    // Equality also breaks the line, because the separator still needs a column: at width 64, 60
    // characters plus a token of 4 would end at 65.
    if (cur.size() + t.size() >= width) {
      if (!cur.isEmpty()) {
        lines << cur;
        cur.clear();
      }
      // A token longer than a line goes over as many lines as it needs.
      while (t.size() >= width) {
        lines << t.left(width);
        t = t.mid(width);
      }
    }
    cur += t + sep;
  }
  if (!cur.isEmpty()) lines << cur;
  return lines;
}

// ---- TIgesEntity ----

TIgesEntity::TIgesEntity(int32_t typeID, int32_t formID, int32_t statusS, int32_t statusU)
    : StatusS(statusS), StatusU(statusU), fTypeID(typeID), fFormID(formID) {}

TIgesEntity::~TIgesEntity() {
  while (!fChildren.empty()) fChildren.pop_back();  // last to first
}

// The parent takes ownership and hands back a plain pointer, valid while the parent keeps the
// child. Null is ignored, so the loops over fChildren need no test.
TIgesEntity* TIgesEntity::AddChild(std::unique_ptr<TIgesEntity> e) {
  if (!e) return nullptr;
  fChildren.push_back(std::move(e));
  return fChildren.back().get();
}

void TIgesEntity::SetXfrm(std::unique_ptr<TIgesEntXfrm> x) { fXfrm = std::move(x); }

QString TIgesEntity::Status() const {
  const auto two = [](int32_t v) { return QString::number(v).rightJustified(2, QChar('0')); };
  return (StatusB ? QStringLiteral("01") : QStringLiteral("00")) + two(StatusS) + two(StatusU) + two(StatusH);
}

void TIgesEntity::ResetLineNrs() {
  // Zero means not yet written. Clearing must reach the whole tree, since an entity that kept an
  // old number would be skipped by Output while others still pointed to it.
  fLineNr = 0;
  if (fXfrm) fXfrm->ResetLineNrs();
  for (auto& c : fChildren) c->ResetLineNrs();
}

void TIgesEntity::Output(QStringList& DE, QStringList& PD) {
  // An entity can be reached twice, as a trimmed plane's surface is through the face and again
  // through its boundary curve; the second visit must not write it again.
  if (fLineNr > 0) return;
  if (fXfrm) fXfrm->Output(DE, PD);
  for (auto& c : fChildren) c->Output(DE, PD);
  // Taken after the dependencies have added their lines and before Params is asked. An entity
  // fills two directory lines, so the numbers are odd: in a fresh document an arc with a
  // transformation gets 3 and the transformation 1.
  fLineNr = int32_t(DE.size()) + 1;
  const int32_t p0 = int32_t(PD.size()) + 1;
  const QStringList lines = igesWrap(QStringList{QString::number(fTypeID)} + Params(), 64);
  // 64 columns of data, 8 for the owner's directory number and 8 for the sequence make 80.
  for (qsizetype i = 0; i < lines.size(); ++i)
    PD << leftFit(lines[i], 64) + field(fLineNr) + seq('P', p0 + i);
  // Nine fields of 8 columns and the sequence make 80. The second field is the first parameter
  // line, the seventh the transformation's number, or 0 without one.
  DE << field(fTypeID) + field(p0) + field(0) + field(0) + field(0) + field(0) + field(fXfrm ? fXfrm->LineNr() : 0) +
            field(0) + Status() + seq('D', fLineNr);
  // The second line tells a reader how many parameter lines to take, as counted by igesWrap above.
  DE << field(fTypeID) + field(0) + field(0) + field(lines.size()) + field(fFormID) + QString(24, QChar(' ')) + field(0) +
            seq('D', fLineNr + 1);
}

// ---- transformation 124 ----

TIgesEntXfrm::TIgesEntXfrm(TPoint3D ARow1, TPoint3D ARow2, TPoint3D ARow3, TPoint3D AnOffset)
    : TIgesEntity(124, 0, 0, 0), Row1(ARow1), Row2(ARow2), Row3(ARow3), Offset(AnOffset) {}

TIgesEntXfrm::TIgesEntXfrm(TIgesXfrm AXfrm) : TIgesEntity(124, 0, 0, 0) {
  struct M {
    TPoint3D r1, r2, r3;
  };
  // The matrix rows are picked by enum value, so the table must keep the order of TIgesXfrm.
  static const M m[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},     // ixNone
      {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},   // ixMirrorX: a half-turn about X
      {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},   // ixMirrorY: a half-turn about Y
      {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // ixMirrorZ: a half-turn about Z
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},    // ixRotateX90
      {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},    // ixRotateX270
      {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},     // ixRotateY90: a reflection (determinant -1)
      {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},  // ixRotateY270: a half-turn about a diagonal
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},    // ixRotateZ90
      {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},    // ixRotateZ270
  };
  Row1 = m[AXfrm].r1;
  Row2 = m[AXfrm].r2;
  Row3 = m[AXfrm].r3;
}

double TIgesEntXfrm::Determinant() const { return dot(Row1, cross(Row2, Row3)); }

// Turns first and moves afterwards, so Offset is where the local origin lands in the model.
TPoint3D TIgesEntXfrm::Apply(TPoint3D p) const {
  return {float(dot(Row1, p) + Offset.X), float(dot(Row2, p) + Offset.Y), float(dot(Row3, p) + Offset.Z)};
}

QStringList TIgesEntXfrm::Params() const {
  return {igesReal(Row1.X), igesReal(Row1.Y), igesReal(Row1.Z), igesReal(Offset.X),
          igesReal(Row2.X), igesReal(Row2.Y), igesReal(Row2.Z), igesReal(Offset.Y),
          igesReal(Row3.X), igesReal(Row3.Y), igesReal(Row3.Z), igesReal(Offset.Z)};
}

// The form follows from the rows at the time of writing: 1 marks a matrix that reflects, as
// ixRotateY90 does, and 0 a plain rotation. It has to be set before the base method writes the
// directory lines.
void TIgesEntXfrm::Output(QStringList& DE, QStringList& PD) {
  if (fLineNr > 0) return;
  fFormID = Determinant() < 0 ? 1 : 0;
  TIgesEntity::Output(DE, PD);
}

// ---- arc 100 ----

namespace {
// The offset comes after the turn, so callers pass the arc's centre in model space and keep the
// arc itself about the local origin.
std::unique_ptr<TIgesEntXfrm> xfrmAt(TIgesXfrm x, TPoint3D offset) {
  auto t = std::make_unique<TIgesEntXfrm>(x);
  t->Offset = offset;
  return t;
}
}  // namespace

TIgesEntArc::TIgesEntArc(TPoint3D ACenter, TPoint3D AStart, TPoint3D AEnd, bool CW)
    : TIgesEntity(100, 0, 1, 0), Center(ACenter), Start(AStart), EndPt(AEnd) {
  if (!CW) return;
  // A clockwise arc is the counter-clockwise one about the origin with Y mirrored, turned back
  // into place by a half-turn about X.
  Center = {0, 0, 0};
  // With centre (10, 0), start (11, 0) and end (10, -1), a clockwise quarter turn becomes the
  // counter-clockwise one from (1, 0) to (0, 1); the half-turn and the offset bring its end back
  // to (10, -1).
  Start = {AStart.X - ACenter.X, -(AStart.Y - ACenter.Y), AStart.Z};
  EndPt = {AEnd.X - ACenter.X, -(AEnd.Y - ACenter.Y), AEnd.Z};
  SetXfrm(xfrmAt(ixMirrorX, ACenter));
}

// Equal start and end stand for a whole circle, which is what IsFullCircle looks for. The radius
// gives the size by its absolute value and selects the transformation by its sign; about Y and Z a
// negative one reverses the direction of travel.
TIgesEntArc::TIgesEntArc(TPoint3D ACenter, float ARadius, TIgesOrient Orient) : TIgesEntity(100, 0, 1, 0) {
  const float r = std::fabs(ARadius);
  Start = EndPt = Orient == ioX ? TPoint3D{0, r, 0} : TPoint3D{r, 0, 0};
  TIgesXfrm x = ixNone;
  if (Orient == ioX)
    x = ARadius < 0 ? ixRotateY90 : ixRotateY270;
  else if (Orient == ioY)
    x = ARadius < 0 ? ixRotateX90 : ixRotateX270;
  else
    x = ARadius < 0 ? ixMirrorX : ixNone;
  SetXfrm(xfrmAt(x, ACenter));
}

TIgesEntArc::TIgesEntArc(TPoint3D ACenter, float ARadius, float AStart, float ASweep, TIgesOrient Orient)
    : TIgesEntity(100, 0, 1, 0) {
  // The sign of the sweep acts through the transformation, not through b. About Z, a start of 30
  // and a sweep of -60 give a local arc from 30 to 90, which ixMirrorX turns into one from -30 to
  // -90.
  const double a = AStart * kDeg, b = a + std::fabs(ASweep) * kDeg, R = ARadius;
  if (Orient == ioX) {
    Start = {float(R * std::sin(a)), float(R * std::cos(a)), 0};
    EndPt = {float(R * std::sin(b)), float(R * std::cos(b)), 0};
  } else {
    Start = {float(R * std::cos(a)), float(R * std::sin(a)), 0};
    EndPt = {float(R * std::cos(b)), float(R * std::sin(b)), 0};
  }
  TIgesXfrm x = ixNone;
  if (Orient == ioX)
    x = ASweep < 0 ? ixRotateY270 : ixRotateY90;
  else if (Orient == ioY)
    x = ASweep < 0 ? ixRotateX270 : ixRotateX90;
  else
    x = ASweep < 0 ? ixMirrorX : ixNone;
  SetXfrm(xfrmAt(x, ACenter));
}

bool TIgesEntArc::IsFullCircle() const {
  // The tolerance takes up what rounding of sines and cosines leaves between the ends of a whole
  // turn. An arc whose ends are this close together counts as full as well.
  return std::fabs(Start.X - EndPt.X) <= 0.0001f && std::fabs(Start.Y - EndPt.Y) <= 0.0001f &&
         std::fabs(Start.Z - EndPt.Z) <= 0.0001f;
}

QStringList TIgesEntArc::Params() const {
  // The arc lies in the local plane Z = Center.Z, so the depth is written once and the Z of Start
  // and EndPt is left out; a tilted arc needs a transformation.
  return {igesReal(Center.Z), igesReal(Center.X), igesReal(Center.Y), igesReal(Start.X),
          igesReal(Start.Y),  igesReal(EndPt.X),  igesReal(EndPt.Y)};
}

// ---- line 110, plane 108 ----

TIgesEntLine::TIgesEntLine(TPoint3D AStart, TPoint3D AEnd) : TIgesEntity(110, 0, 1, 0), Start(AStart), EndPt(AEnd) {}

QStringList TIgesEntLine::Params() const {
  return {igesReal(Start.X), igesReal(Start.Y), igesReal(Start.Z), igesReal(EndPt.X), igesReal(EndPt.Y), igesReal(EndPt.Z)};
}

TIgesEntPlane::TIgesEntPlane(float ADist, TPoint3D AUV) : TIgesEntity(108, 0, 1, 0), Distance(ADist), UVector(AUV) {}

QStringList TIgesEntPlane::Params() const {
  // The plane is the set of points whose dot product with UVector equals Distance. The zeros that
  // follow name no bounding curve, so trimming is left to TIgesEntSfcTrim.
  return {igesReal(UVector.X), igesReal(UVector.Y), igesReal(UVector.Z), igesReal(Distance),
          QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
}

// ---- containers 102, 402 ----

TIgesEntCntnr::TIgesEntCntnr(int32_t typeID, int32_t formID, int32_t statusS) : TIgesEntity(typeID, formID, statusS, 0) {}

std::unique_ptr<TIgesEntCntnr> TIgesEntCntnr::CreateCurve() {
  return std::unique_ptr<TIgesEntCntnr>(new TIgesEntCntnr(102, 0, 1));
}

std::unique_ptr<TIgesEntCntnr> TIgesEntCntnr::CreateAssocGroup() {
  return std::unique_ptr<TIgesEntCntnr>(new TIgesEntCntnr(402, 7, 0));
}

QStringList TIgesEntCntnr::Params() const {
  if (fTypeID != 102 && fTypeID != 402) return {};
  // The count tells a reader how many pointers follow. In a composite curve (102) the children
  // must be added in the order of travel, one beginning where the one before it ended.
  QStringList p{QString::number(fChildren.size())};
  for (const auto& c : fChildren) p << ptr(c.get());
  return p;
}

// ---- ruled surface 118 ----

TIgesEntSfcRuled::TIgesEntSfcRuled(std::unique_ptr<TIgesEntity> Crv1, std::unique_ptr<TIgesEntity> Crv2, bool Swapped)
    : TIgesEntity(118, 0, 1, 0), fCrv1(std::move(Crv1)), fCrv2(std::move(Crv2)), fDir(Swapped) {}

QStringList TIgesEntSfcRuled::Params() const {
  // The first flag says how the curves are joined: 0 ties start to start, 1 ties the start of the
  // first to the end of the second.
  return {ptr(fCrv1.get()), ptr(fCrv2.get()), fDir ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0")};
}

void TIgesEntSfcRuled::Output(QStringList& DE, QStringList& PD) {
  if (fLineNr > 0) return;
  // The two curves are members and not children, so the base class would miss them; they need
  // their numbers before Params refers to them.
  if (fCrv1) fCrv1->Output(DE, PD);
  if (fCrv2) fCrv2->Output(DE, PD);
  TIgesEntity::Output(DE, PD);
}

void TIgesEntSfcRuled::ResetLineNrs() {
  TIgesEntity::ResetLineNrs();
  if (fCrv1) fCrv1->ResetLineNrs();
  if (fCrv2) fCrv2->ResetLineNrs();
}

// ---- surface of revolution 120 ----

TIgesEntSfcRev::TIgesEntSfcRev(std::unique_ptr<TIgesEntLine> AAxis, std::unique_ptr<TIgesEntity> ACrv, float AStart, float ASweep)
    : TIgesEntity(120, 0, 1, 0), fAxis(std::move(AAxis)), fCrv(std::move(ACrv)), fStart(AStart), fSweep(ASweep) {}

TIgesEntSfcRev::TIgesEntSfcRev(std::unique_ptr<TIgesEntLine> AAxis, float ARadius)
    : TIgesEntity(120, 0, 1, 0), fAxis(std::move(AAxis)), fStart(0), fSweep(kTwoPiF) {
  // The generating line is the axis moved sideways by the radius: towards -Z when the axis runs
  // along X, otherwise towards +X. cylinderR0 states the same directions, and the two must change
  // together, or the boundary would start at another angle than the surface. The axis must not be
  // null.
  const TPoint3D s = fAxis->Start, e = fAxis->EndPt;
  if (s.Y != e.Y || s.Z != e.Z)
    fCrv = std::make_unique<TIgesEntLine>(add(s, {ARadius, 0, 0}), add(e, {ARadius, 0, 0}));
  else
    fCrv = std::make_unique<TIgesEntLine>(sub(s, {0, 0, ARadius}), sub(e, {0, 0, ARadius}));
}

// Brings the stored sweep within one turn and changes the object in doing so. A sweep of 3π
// becomes π, while one near zero is taken as a whole turn, so an empty sweep cannot be expressed.
float TIgesEntSfcRev::EndAngle() {
  while (fSweep > kTwoPiF) fSweep -= kTwoPiF;
  while (fSweep < -kTwoPiF) fSweep += kTwoPiF;
  if (std::fabs(fSweep) < 0.0001f) fSweep = kTwoPiF;
  return fStart + fSweep;
}

QStringList TIgesEntSfcRev::Params() const {
  return {ptr(fAxis.get()), ptr(fCrv.get()), igesReal(fStart), igesReal(fStart + fSweep)};
}

void TIgesEntSfcRev::Output(QStringList& DE, QStringList& PD) {
  if (fLineNr > 0) return;
  // Called for its effect on fSweep: Params is const and adds the sweep to the start as it finds
  // it.
  EndAngle();
  if (fAxis) fAxis->Output(DE, PD);
  if (fCrv) fCrv->Output(DE, PD);
  TIgesEntity::Output(DE, PD);
}

void TIgesEntSfcRev::ResetLineNrs() {
  TIgesEntity::ResetLineNrs();
  if (fAxis) fAxis->ResetLineNrs();
  if (fCrv) fCrv->ResetLineNrs();
}

// ---- curve on surface 142 ----

TIgesEntCrvOnSfc::TIgesEntCrvOnSfc(TIgesEntity* ASfc, std::unique_ptr<TIgesEntity> ACrv, std::unique_ptr<TIgesEntity> BCrv)
    : TIgesEntity(142, 0, 1, 5), fSfc(ASfc), fCrv(std::move(ACrv)), fBCrv(std::move(BCrv)) {}

QStringList TIgesEntCrvOnSfc::Params() const {
  // The parameter-space curve is optional. With it the last of these values is 1, which prefers
  // that curve; without it the value 2 prefers the model-space curve.
  QStringList p{QStringLiteral("1"), ptr(fSfc), fBCrv ? ptr(fBCrv.get()) : QStringLiteral("0"), ptr(fCrv.get()),
                fBCrv ? QStringLiteral("1") : QStringLiteral("2")};
  for (const auto& c : fChildren) p << ptr(c.get());
  return p;
}

void TIgesEntCrvOnSfc::Output(QStringList& DE, QStringList& PD) {
  if (fLineNr > 0) return;
  if (fSfc) fSfc->Output(DE, PD);
  if (fCrv) fCrv->Output(DE, PD);
  if (fBCrv) fBCrv->Output(DE, PD);
  TIgesEntity::Output(DE, PD);
}

// fSfc is borrowed and is not reset here; the trimmed surface that owns it does that.
void TIgesEntCrvOnSfc::ResetLineNrs() {
  TIgesEntity::ResetLineNrs();
  if (fCrv) fCrv->ResetLineNrs();
  if (fBCrv) fBCrv->ResetLineNrs();
}

// ---- trimmed surface 144 ----

TIgesEntSfcTrim::TIgesEntSfcTrim(std::unique_ptr<TIgesEntity> ASfc, std::unique_ptr<TIgesEntity> ACrv)
    : TIgesEntity(144, 0, 2, 0), fSfc(std::move(ASfc)), fCrv(std::move(ACrv)) {}

// A hole needs a closed outline, so an arc that is not a full circle is dropped. Circles and
// composite curves are wrapped as curves on this surface, a ready 142 is taken as it is, and other
// types are discarded without an error. A composite curve is not tested for closure.
void TIgesEntSfcTrim::AddCutout(std::unique_ptr<TIgesEntity> ACrv) {
  if (!ACrv) return;
  if (auto* arc = dynamic_cast<TIgesEntArc*>(ACrv.get()); arc && !arc->IsFullCircle()) return;
  const int32_t t = ACrv->TypeID();
  if (t == 100 || t == 102)
    AddChild(std::make_unique<TIgesEntCrvOnSfc>(fSfc.get(), std::move(ACrv), nullptr));
  else if (t == 142)
    AddChild(std::move(ACrv));
}

QStringList TIgesEntSfcTrim::Params() const {
  // Without an outer boundary the face is the surface's whole domain.
  QStringList p{ptr(fSfc.get()), fCrv ? QStringLiteral("1") : QStringLiteral("0"), QString::number(fChildren.size()),
                ptr(fCrv.get())};
  // Children are listed as inner boundaries, so AddChild on a trimmed surface is for holes.
  for (const auto& c : fChildren) p << ptr(c.get());
  return p;
}

void TIgesEntSfcTrim::Output(QStringList& DE, QStringList& PD) {
  if (fLineNr > 0) return;
  // The surface goes first; the outer boundary and the holes refer to it and then find it already
  // written.
  if (fSfc) fSfc->Output(DE, PD);
  if (fCrv) fCrv->Output(DE, PD);
  TIgesEntity::Output(DE, PD);
}

void TIgesEntSfcTrim::ResetLineNrs() {
  TIgesEntity::ResetLineNrs();
  if (fSfc) fSfc->ResetLineNrs();
  if (fCrv) fCrv->ResetLineNrs();
}

// ---- document ----

QString TIgesDoc::ToString() {
  // The whole tree forgets the last pass, so every call writes valid pointers.
  for (auto& e : Items) e->ResetLineNrs();
  const QString name = Name.isEmpty() ? QStringLiteral("Tarnis") : Name;
  QString product = GetVersionInfoValue(QStringLiteral("ProductName"));
  if (!product.contains(QLatin1String("Tarnis"), Qt::CaseInsensitive)) product = QStringLiteral("Tarnis ") + product;
  const QString stamp = currentDateTime().toLocalTime().toString(QStringLiteral("yyyyMMdd.HHmmss"));
  // Parameters are told apart by position, so the empty strings must stay. The two in front leave
  // the delimiters at their defaults, the comma and semicolon that igesWrap writes; the 2 and MM
  // declare millimetres, the unit IgesPointMM produces.
  const QStringList global{QString(), QString(), igesHollerith(name), igesHollerith(name + QStringLiteral(".igs")),
                           igesHollerith(product + ' ' + GetVersionInfoValue(QStringLiteral("FileVersion"))),
                           igesHollerith(QStringLiteral("Tarnis IGES processor v1")), QStringLiteral("32"),
                           QStringLiteral("38"), QStringLiteral("7"), QStringLiteral("308"), QStringLiteral("15"), QString(),
                           QString(), QStringLiteral("2"), igesHollerith(QStringLiteral("MM")), QString(),
                           QStringLiteral("0.01"), igesHollerith(stamp), QStringLiteral("0.000001"), QStringLiteral("1000"),
                           QString(), QString(), QStringLiteral("11"), QString(), QString(), QString()};
  const QStringList g = igesWrap(global, 72);
  QStringList D, P;
  for (size_t i = 0; i < Items.size(); ++i) {
    try {
      // Line numbers run on through D and P from item to item. A failure ends the whole export
      // with the item's index, counted from 0, and no partial text is returned.
      Items[i]->Output(D, P);
    } catch (const std::exception& e) {
      throw EQelExportException(QStringLiteral("IGES entity %1 could not be written: %2").arg(i).arg(QString::fromUtf8(e.what())));
    }
  }
  QStringList lines;
  lines << QString(72, QChar(' ')) + QStringLiteral("S0000001");
  for (qsizetype i = 0; i < g.size(); ++i) lines << leftFit(g[i], 72) + seq('G', i + 1);
  lines << D << P;
  const auto count = [](qsizetype n) { return QString::number(n).rightJustified(7); };
  // The closing line repeats the number of lines in each section, so it can be made only when the
  // others are complete.
  lines << leftFit(QStringLiteral("S") + count(1) + 'G' + count(g.size()) + 'D' + count(D.size()) + 'P' + count(P.size()), 72) +
               QStringLiteral("T0000001");
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// ---- face builders ----

TPoint3D IgesPointMM(TQelPoint p, int32_t zNm) { return {float(p.X / 1e6), float(p.Y / 1e6), float(zNm / 1e6)}; }

TPoint3D IgesRaise(TPoint3D p, float dz) { return {p.X, p.Y, p.Z + dz}; }

namespace {
// The direction from A to B in the XY plane, in radians from +X.
double directionRad(TPoint3D A, TPoint3D B) { return std::atan2(double(B.Y) - A.Y, double(B.X) - A.X); }
}  // namespace

double IgesAngleDeg(TPoint3D A, TPoint3D B) { return directionRad(A, B) / kDeg; }

namespace {
// Accepts the positive direction only: (0, 0, -1) is not a Z axis here, and axisPlane passes over
// a plane with that normal.
bool isAxis(TPoint3D v, int k) {
  const float c[3] = {v.X, v.Y, v.Z};
  for (int i = 0; i < 3; ++i)
    if (std::fabs(c[i] - (i == k ? 1.0f : 0.0f)) > 0.0001f) return false;
  return true;
}
}  // namespace

bool IgesIsAxisX(TPoint3D v) { return isAxis(v, 0); }
bool IgesIsAxisY(TPoint3D v) { return isAxis(v, 1); }
bool IgesIsAxisZ(TPoint3D v) { return isAxis(v, 2); }

namespace {

std::unique_ptr<TIgesEntSfcTrim> trimmedPlane(TIgesOrient o, float distance, std::unique_ptr<TIgesEntity> boundary) {
  auto plane = std::make_unique<TIgesEntPlane>(distance, axisVector(o));
  // The boundary borrows the plane by address, which stays the same when ownership moves into the
  // face on the next line.
  auto cos = std::make_unique<TIgesEntCrvOnSfc>(plane.get(), std::move(boundary), nullptr);
  return std::make_unique<TIgesEntSfcTrim>(std::move(plane), std::move(cos));
}

// The plane of a trimmed plane whose normal is a unit axis (Z tested first, then X, then Y).
TIgesEntPlane* axisPlane(TIgesEntity* face, TIgesOrient& o) {
  // Null covers a face that is not trimmed, a surface that is not a plane and a normal off the
  // axes; o is then left as it was.
  auto* trim = dynamic_cast<TIgesEntSfcTrim*>(face);
  if (!trim) return nullptr;
  auto* plane = dynamic_cast<TIgesEntPlane*>(trim->Surface());
  if (!plane) return nullptr;
  if (IgesIsAxisZ(plane->UVector))
    o = ioZ;
  else if (IgesIsAxisX(plane->UVector))
    o = ioX;
  else if (IgesIsAxisY(plane->UVector))
    o = ioY;
  else
    return nullptr;
  return plane;
}

// A counter-clockwise arc about the normal n through centre c, from angle p to angle q in the
// frame (r0, n × r0); a full circle when the sweep is a whole turn. The arc is written in its own
// plane and carried into place by a transformation.
std::unique_ptr<TIgesEntArc> arcInFrame(TPoint3D c, TPoint3D n, TPoint3D r0, double R, double p, double q) {
  // n and r0 must be unit vectors at right angles, because r0, b and n become the columns of the
  // transformation: local X goes to r0, Y to b and Z to n.
  const TPoint3D b = cross(n, r0);
  const bool full = std::fabs(std::fabs(q - p) - kTwoPi) < 1e-6;
  TPoint3D s{float(R * std::cos(p)), float(R * std::sin(p)), 0};
  // On a whole turn the start is copied, so rounding cannot leave a gap between the ends.
  TPoint3D e = full ? s : TPoint3D{float(R * std::cos(q)), float(R * std::sin(q)), 0};
  auto arc = std::make_unique<TIgesEntArc>(TPoint3D{0, 0, 0}, s, e, false);
  arc->SetXfrm(std::make_unique<TIgesEntXfrm>(TPoint3D{r0.X, b.X, n.X}, TPoint3D{r0.Y, b.Y, n.Y}, TPoint3D{r0.Z, b.Z, n.Z}, c));
  return arc;
}

TPoint3D onCircle(TPoint3D c, TPoint3D r0, TPoint3D b, double R, double angle) {
  return add(c, add(scale(r0, R * std::cos(angle)), scale(b, R * std::sin(angle))));
}

// u runs along the generating curve over its own parameter range (0 to 1 on a line), v is the
// angle of rotation.
std::unique_ptr<TIgesEntity> parameterRectangle(double p, double q, double u0 = 0, double u1 = 1) {
  auto c = TIgesEntCntnr::CreateCurve();
  const TPoint3D a{float(u0), float(p), 0}, b{float(u1), float(p), 0}, d{float(u1), float(q), 0},
      e{float(u0), float(q), 0};
  // The corners run in the same order as revolutionBoundary: along the generatrix at p, over to q
  // at its end, back, and over to p at its start. Both describe one boundary and must agree in
  // direction.
  c->AddChild(std::make_unique<TIgesEntLine>(a, b));
  c->AddChild(std::make_unique<TIgesEntLine>(b, d));
  c->AddChild(std::make_unique<TIgesEntLine>(d, e));
  c->AddChild(std::make_unique<TIgesEntLine>(e, a));
  return c;
}

// Turns a start and sweep in degrees into radians: a start of 30 and a sweep of 90 give p = π/6
// and q = 2π/3.
void angleRange(float w, float a, double& p, double& q) {
  const double s = w > 0 ? a : a - w, e = w > 0 ? a + w : a;
  p = s * kDeg;
  q = e * kDeg;
}

// The boundary of a face of revolution about the axis from S along n: the generatrix at angle p
// from radius R1 at S to radius R2 at the axis end, round the end circle, back down at angle q
// and round the start circle. The curves lie on the face itself (the axis where the face is, the
// angles measured as the surface measures them, from r0 towards n × r0).
std::unique_ptr<TIgesEntity> revolutionBoundary(TPoint3D S, TPoint3D n, TPoint3D r0, double len, double R1, double R2,
                                                double p, double q, bool full) {
  const TPoint3D b = cross(n, r0), T = add(S, scale(n, len));
  const TPoint3D G = onCircle(S, r0, b, R1, p), L = onCircle(T, r0, b, R2, p);
  const TPoint3D H = full ? G : onCircle(S, r0, b, R1, q), M = full ? L : onCircle(T, r0, b, R2, q);
  auto c = TIgesEntCntnr::CreateCurve();
  c->AddChild(std::make_unique<TIgesEntLine>(G, L));
  // A radius of 0 puts L and M on the axis in one point, as at the tip of a cone, and there is no
  // circle to draw. The same holds for R1 below.
  if (R2 > 0) c->AddChild(arcInFrame(T, n, r0, R2, p, full ? p + kTwoPi : q));
  c->AddChild(std::make_unique<TIgesEntLine>(M, H));
  // Clockwise about n from H back to G: counter-clockwise about -n, in the mirrored frame.
  if (R1 > 0)
    c->AddChild(arcInFrame(S, scale(n, -1), r0, R1, -q, full ? -q + kTwoPi : -p));
  return c;
}

std::unique_ptr<TIgesEntSfcTrim> trimmedRevolution(std::unique_ptr<TIgesEntSfcRev> sfc, std::unique_ptr<TIgesEntity> model,
                                                   double p, double q, bool full, double u0 = 0,
                                                   double u1 = 1) {
  // A full turn is the whole surface: its seam, written twice in a boundary, makes receivers see
  // a wire that crosses itself, so the face is left to the surface's own domain.
  if (full) return std::make_unique<TIgesEntSfcTrim>(std::move(sfc), nullptr);
  // Takes the surface's address before the next line moves its ownership. The model curve and the
  // rectangle are the same edge, in space and in the surface's own parameters.
  auto cos = std::make_unique<TIgesEntCrvOnSfc>(sfc.get(), std::move(model), parameterRectangle(p, q, u0, u1));
  return std::make_unique<TIgesEntSfcTrim>(std::move(sfc), std::move(cos));
}

}  // namespace

std::unique_ptr<TIgesEntSfcTrim> IgesDisc(TPoint3D Center, TIgesOrient Orient, float Radius) {
  // The plane's distance is read from the centre, so circle and plane agree: centre (1, 2, 5)
  // about Z gives distance 5.
  return trimmedPlane(Orient, along(Center, Orient), std::make_unique<TIgesEntArc>(Center, Radius, Orient));
}

std::unique_ptr<TIgesEntSfcTrim> IgesPlaneFace(std::unique_ptr<TIgesEntity> Curve, TIgesOrient Orient, float Distance) {
  return trimmedPlane(Orient, Distance, std::move(Curve));
}

std::unique_ptr<TIgesEntSfcTrim> IgesRectFace(TPoint3D P, TIgesOrient Orient, float Height, float Length) {
  TPoint3D e, c;
  // Length runs along Y for an X face and along X otherwise; Height runs along Y for a Z face and
  // along Z otherwise.
  if (Orient == ioX) {
    e = {0, Length, 0};
    c = {0, 0, Height};
  } else if (Orient == ioY) {
    e = {Length, 0, 0};
    c = {0, 0, Height};
  } else {
    e = {Length, 0, 0};
    c = {0, Height, 0};
  }
  const TPoint3D p1 = add(P, e), p2 = add(p1, c), p3 = add(P, c);
  auto curve = TIgesEntCntnr::CreateCurve();
  curve->AddChild(std::make_unique<TIgesEntLine>(P, p1));
  curve->AddChild(std::make_unique<TIgesEntLine>(p1, p2));
  curve->AddChild(std::make_unique<TIgesEntLine>(p2, p3));
  curve->AddChild(std::make_unique<TIgesEntLine>(p3, P));
  return trimmedPlane(Orient, along(P, Orient), std::move(curve));
}

// A face that axisPlane does not accept stays as it is, without an error. The centre is used as
// given, so the caller must place it in the plane, as IgesConnectPlanes does. The hole borrows the
// plane that the same face owns.
void IgesAddHole(TIgesEntity* Face, TPoint3D Center, float Radius) {
  TIgesOrient o = ioZ;
  TIgesEntPlane* plane = axisPlane(Face, o);
  if (!plane) return;
  Face->AddChild(std::make_unique<TIgesEntCrvOnSfc>(plane, std::make_unique<TIgesEntArc>(Center, Radius, o), nullptr));
}

namespace {
// The direction the surface's angle 0 points to: where the generating line of a cylinder lies.
TPoint3D cylinderR0(TIgesOrient o) { return o == ioX ? TPoint3D{0, 0, -1} : TPoint3D{1, 0, 0}; }
}  // namespace

std::unique_ptr<TIgesEntSfcTrim> IgesCylinderWall(TPoint3D S, TIgesOrient Orient, float Sweep, float StartAngle,
                                                  float Length, float Radius) {
  double p, q;
  angleRange(Sweep, StartAngle, p, q);
  const TPoint3D n = axisVector(Orient);
  auto axis = std::make_unique<TIgesEntLine>(S, add(S, scale(n, Length)));
  // The surface is a whole turn; a partial wall is cut out of it by the boundary from p to q. A
  // sweep must be exactly 360 to be treated as full.
  auto sfc = std::make_unique<TIgesEntSfcRev>(std::move(axis), Radius);
  auto model = revolutionBoundary(S, n, cylinderR0(Orient), Length, Radius, Radius, p, q, Sweep == 360);
  return trimmedRevolution(std::move(sfc), std::move(model), p, q, Sweep == 360);
}

// A line or an arc is turned about the axis through S; anything else, a null curve included, gives
// null. The axis starts at S and runs in the positive direction of Orient.
std::unique_ptr<TIgesEntSfcTrim> IgesRevolvedFace(TPoint3D S, std::unique_ptr<TIgesEntity> Curve, TIgesOrient Orient,
                                                  float Sweep, float StartAngle) {
  TPoint3D E, F;
  double u0 = 0, u1 = 1;
  if (auto* l = dynamic_cast<TIgesEntLine*>(Curve.get())) {
    E = l->Start;
    F = l->EndPt;
  } else if (auto* a = dynamic_cast<TIgesEntArc*>(Curve.get())) {
    // An arc lies in its own plane Z = centre.Z; one that does not lie in the XY plane (every
    // arc about an X or Y axis, every clockwise one) is carried there by its transformation, so
    // its ends are taken through it to the model space the axis is measured in.
    const auto model = [a](TPoint3D p) {
      const TPoint3D local{p.X, p.Y, a->Center.Z};
      return a->Xfrm() ? a->Xfrm()->Apply(local) : local;
    };
    E = model(a->Start);
    F = model(a->EndPt);
    // An arc's parameter is its angle in radians, counter-clockwise from start to end: a
    // rectangle over 0 to 1 would trim a different stretch of the surface than the one built.
    u0 = directionRad(a->Center, a->Start);
    // atan2 gives -π to π; the start is moved into 0 to 2π and the end is raised until it lies
    // after it. An arc from 270 to 0 degrees gets 3π/2 to 2π, and a full circle ends one turn
    // after its start.
    if (u0 < 0) u0 += kTwoPi;
    u1 = directionRad(a->Center, a->EndPt);
    while (u1 <= u0 + 1e-9) u1 += kTwoPi;
  } else {
    return nullptr;
  }
  const TPoint3D n = axisVector(Orient);
  // R1 and R2 are radii only if E is level with S and F lies r further along the axis. With S at
  // the origin, E (5, 0, 0), F (3, 0, 10) and axis Z: r = 10, R1 = 5, R2 = 3.
  const double r = std::fabs(along(F, Orient) - along(E, Orient));
  const TPoint3D T = add(S, scale(n, r));
  const double R1 = length(sub(E, S)), R2 = length(sub(F, T));
  double p, q;
  angleRange(Sweep, StartAngle, p, q);
  // Angle 0 is where the generating curve lies.
  TPoint3D radial = R1 > 1e-6 ? sub(E, S) : sub(F, T);
  // With both ends on the axis the length is 0; the lower limit then prevents a division by zero.
  radial = scale(radial, 1.0 / std::max(length(radial), 1e-12));
  auto axis = std::make_unique<TIgesEntLine>(S, T);
  // Curve is handed over here, so its ends and parameter range have to be read before this line.
  auto sfc = std::make_unique<TIgesEntSfcRev>(std::move(axis), std::move(Curve), 0.0f, kTwoPiF);
  auto model = revolutionBoundary(S, n, radial, r, R1, R2, p, q, Sweep == 360);
  return trimmedRevolution(std::move(sfc), std::move(model), p, q, Sweep == 360, u0, u1);
}

std::unique_ptr<TIgesEntSfcTrim> IgesConnectPlanes(TIgesEntity* A, TIgesEntity* B, TPoint3D P, float Radius) {
  TIgesOrient oa = ioZ, ob = ioZ;
  TIgesEntPlane* pa = axisPlane(A, oa);
  TIgesEntPlane* pb = axisPlane(B, ob);
  // Both planes are checked before a hole is cut, so a refused pair is left unchanged. The normals
  // are compared exactly.
  if (!pa || !pb || pa->UVector.X != pb->UVector.X || pa->UVector.Y != pb->UVector.Y || pa->UVector.Z != pb->UVector.Z)
    return nullptr;
  TPoint3D PA = P, PB = P;
  setAlong(PA, oa, pa->Distance);
  setAlong(PB, oa, pb->Distance);
  IgesAddHole(A, PA, Radius);
  IgesAddHole(B, PB, Radius);
  // The wall is built in the positive direction of the axis, so it starts at the plane with the
  // smaller distance: distances 0 and 1.6 give a wall of length 1.6 from the first.
  const TPoint3D from = along(PA, oa) < along(PB, oa) ? PA : PB;
  return IgesCylinderWall(from, oa, 360, 0, std::fabs(pa->Distance - pb->Distance), Radius);
}
