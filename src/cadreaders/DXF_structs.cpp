/*
 * Implements the DXF drawing model: the entities with their geometry, and the lists, layers and
 * image that own them. Constructors settle colour and the OCS matrix; the extents, nearest-vertex
 * and inside tests then work on the stored points without applying that matrix. Writing climbs the
 * class chain, a derived class usually appending its group-code pairs after those of its base. An
 * entity added through a layer is filed by its className() into a list for that class, and the
 * layer keeps list names and lists as two parallel arrays. An insert knows its block by name and
 * looks it up in a block list it is given, so that list has to be filled before the block is asked
 * for.
 */
#include "cadreaders/DXF_structs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Degrees per radian: dividing by it turns degrees into radians, multiplying turns them back, so
// 90 / kDeg is about 1.5708.
constexpr double kDeg = 180 / std::numbers::pi;

// Here epsilon is the number of steps per unit, not the step size, and must not be zero. With 100,
// 1.237 becomes 123.7, then 124, then 1.24. In the default rounding mode a half goes to the even
// neighbour: with 10, 0.25 gives 2.5, then 2, then 0.2.
double quantize(double v, double epsilon) {
  return std::nearbyint(v * epsilon) / epsilon;
}

// The mask bits 1, 2 and 4 choose x, y and z, so a mask of 3 rounds the plan coordinates and
// leaves the height as it was.
void quantizePoint(TDxfPoint3D& p, double epsilon, int mask) {
  if (mask & 1) p.x = quantize(p.x, epsilon);
  if (mask & 2) p.y = quantize(p.y, epsilon);
  if (mask & 4) p.z = quantize(p.z, epsilon);
}

// The maximum comes before the minimum, as in the max_min_extents methods. Both have the same
// type, so swapped arguments would compile unnoticed.
void bound(TDxfPoint3D& emax, TDxfPoint3D& emin, const TDxfPoint3D& p) {
  MaxBound(emax, p);
  MinBound(emin, p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The root.

void TDxfEntity::init_OCS_WCS_matrix(const TDxfPoint3D& OCSaxis) {
  // The axis is kept in any case, but the matrix is set only for an axis other than world Z. The
  // writer and axisText() read an empty matrix as "world coordinates".
  OCS_axis = OCSaxis;
  if (!SamePoint(OCSaxis, DxfWorldZ)) OCS_WCS = OcsMatrix(OCSaxis);
}

void TDxfEntity::setcolour_index(int col) {
  // The index is stored with its sign because write_to_DXF puts it out unchanged; only the table
  // lookup uses the magnitude. Widening to 64 bits gives std::abs a valid result even for the
  // lowest int, and the modulo keeps oversized indexes inside the table.
  colinx = col;
  // Negative indexes mark layers that are switched off: their colour is that of the magnitude.
  colour = DxfColours[std::abs(int64_t(col)) % int64_t(DxfColours.size())];
}

void TDxfEntity::setcolour(TDxfColour col) {
  colour = col;
  colinx = 0;
  // Walking down from the top makes the highest index win when the table holds a colour twice. A
  // colour the table lacks leaves colinx at 0, which TDxfLayer::add_entity_to_layer later replaces
  // with the layer's index.
  for (int i = int(DxfColours.size()) - 1; i >= 0; --i)
    if (DxfColours[i] == col) {
      colinx = i;
      break;
    }
}

// Appends a code line and a value line, so code 8 with WALLS gives "8", CRLF, "WALLS", CRLF. The
// value must be a single line: a break inside it would put the codes and values after it out of
// step.
void TDxfEntity::pair(QString& f, int code, const QString& value) {
  f += QString::number(code) + QStringLiteral("\r\n") + value + QStringLiteral("\r\n");
}

// DXF spreads a point over three codes ten apart: code 10 gives 10, 20 and 30, code 11 gives 11,
// 21 and 31.
void TDxfEntity::write_DXF_Point(QString& f, int code, const TDxfPoint3D& p) const {
  pair(f, code, DxfNumberText(p.x));
  pair(f, code + 10, DxfNumberText(p.y));
  pair(f, code + 20, DxfNumberText(p.z));
}

void TDxfEntity::write_to_DXF(QString& f, const QString& layer) const {
  // Code 0 begins a new entity and thereby ends the one before, so it has to come ahead of the
  // other pairs.
  pair(f, 0, proper_name());
  pair(f, 8, layer);
  pair(f, 62, QString::number(colinx));
  // The extrusion direction (210, 220, 230) is left out for an empty matrix, since DXF readers
  // take world Z when it is absent.
  if (!OCS_WCS.IsEmpty()) write_DXF_Point(f, 210, OCS_axis);
}

QString TDxfEntity::axisText() const {
  return className() + QStringLiteral("\r\n") +
         (OCS_WCS.IsEmpty() ? QStringLiteral("WCS") : QStringLiteral("OCS Axis ") + PointText(OCS_axis));
}

// ---------------------------------------------------------------------------------------------
// Lists.

QString TDxfEntityList::DisplayName() const {
  static const std::pair<const char*, const char*> kNames[] = {
      {"TDxfEntityArc", "ARC"},       {"TDxfEntityAttrib", "ATTRIB"},
      {"TDxfEntityAttribDef", "ATTDEF"}, {"TDxfEntityBlock", "BLOCK"},
      {"TDxfEntityCircle", "CIRCLE"}, {"TDxfEntityFace", "FACE"},
      {"TDxfEntityFaceMesh", "POLYFACEMESH"}, {"TDxfEntityHatch", "HATCH"},
      {"TDxfEntityInsert", "INSERT"}, {"TDxfEntityLine", "LINE"},
      {"TDxfEntityMesh", "MESH"},     {"TDxfEntityPoint", "POINT"},
      {"TDxfEntityPolyline", "POLYLINE"}, {"TDxfEntitySolid", "SOLID"},
      {"TDxfEntityText", "TEXT"}};
  // The comparison ignores case. A name outside the table, such as that of a block's own entity
  // list, is shown as it stands.
  for (const auto& [cls, shown] : kNames)
    if (list_name.compare(QLatin1String(cls), Qt::CaseInsensitive) == 0) return QString::fromLatin1(shown);
  return list_name;
}

// Takes ownership and appends without sorting by class or resolving the colour, which
// TDxfLayer::add_entity_to_layer does. The entity must not be null, as the loops over the list
// dereference their entries unchecked.
bool TDxfEntityList::add_entity_to_list(std::unique_ptr<TDxfEntity> entity) {
  entities.push_back(std::move(entity));
  return true;
}

// The entity is found by address and destroyed with its list entry, so the caller's pointer
// dangles after a result of true. False means the list does not own it and nothing has changed.
bool TDxfEntityList::remove_entity(TDxfEntity* ent) {
  auto it = std::find_if(entities.begin(), entities.end(), [&](const auto& e) { return e.get() == ent; });
  if (it == entities.end()) return false;
  entities.erase(it);
  return true;
}

// Generates the counting methods, each adding up what the entities report for the method of the
// same name; an empty list gives 0.
#define SUM_OVER(method)                        \
  int TDxfEntityList::method() const {          \
    int n = 0;                                  \
    for (const auto& e : entities) n += e->method(); \
    return n;                                   \
  }
SUM_OVER(count_points)
SUM_OVER(count_lines)
SUM_OVER(count_polys_open)
SUM_OVER(count_polys_closed)
#undef SUM_OVER

void TDxfEntityList::max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const {
  // Corners are widened in place, so the caller must give them starting values; an empty list
  // leaves them untouched.
  for (const auto& e : entities) e->max_min_extents(emax, emin);
}

void TDxfEntityList::setcolour(TDxfColour col) {
  // Sets colour alone and leaves colinx, so the index written to DXF stays what it was.
  for (const auto& e : entities) e->colour = col;
}

double TDxfEntityList::closest_vertex_square_distance_2D(const TDxfPoint3D& p, TDxfEntity*& cl) const {
  // The limit is a squared distance, so it stands for 100000 units. cl is assigned only when an
  // entity lies nearer than that, which means the caller must initialise it. The strict comparison
  // keeps the first of several equally near entities.
  double best = 1e10;
  for (const auto& e : entities) {
    const double d = e->closest_vertex_square_distance_2D(p);
    if (d < best) {
      best = d;
      cl = e.get();
    }
  }
  return best;
}

// Where objects overlap, the first in list order is returned; null means that none contains the
// point.
TDxfEntity* TDxfEntityList::find_bounding_object(const TDxfPoint3D& p) const {
  for (const auto& e : entities)
    if (e->IsPointInsideObject2D(p)) return e.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Block, point family.

TDxfEntityBlock::TDxfEntityBlock(const QString& bname, const TDxfPoint3D& refpoint)
    : name(bname), basepoint(refpoint), entlist(bname) {
  // The matrix shifts the base point to the origin: a base of (5, 2, 0) gives a translation by
  // (-5, -2, 0). A base already at the origin needs no matrix, and OCS_WCS stays empty.
  if (!SamePoint(refpoint, DxfOrigin)) OCS_WCS = TranslateMatrix(SubPoints(DxfOrigin, refpoint));
}

void TDxfEntityBlock::write_to_DXF(QString& f, const QString& layer) const {
  pair(f, 0, QStringLiteral("BLOCK"));
  pair(f, 8, layer);
  pair(f, 2, name);
  write_DXF_Point(f, 10, basepoint);
  // The contents are written between BLOCK and ENDBLK, and they get the layer passed in here,
  // since entities in a block's list carry no layer name of their own into the writer.
  for (const auto& e : entlist.entities) e->write_to_DXF(f, layer);
  pair(f, 0, QStringLiteral("ENDBLK"));
}

QString TDxfEntityBlock::details() const {
  QString s = QStringLiteral("Name :\t") + name + QStringLiteral("\r\nBase :\t") + PointText(basepoint);
  for (const auto& e : entlist.entities) s += QStringLiteral("\r\n\r\n") + e->details();
  return s;
}

TDxfEntityPoint::TDxfEntityPoint(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, int col) : p1(p) {
  setcolour_index(col);
  init_OCS_WCS_matrix(OCSaxis);
}

void TDxfEntityPoint::translate(const TDxfPoint3D& T) {
  p1 = AddPoints(p1, T);
}

void TDxfEntityPoint::quantize_coords(double epsilon, int mask) {
  quantizePoint(p1, epsilon, mask);
}

void TDxfEntityPoint::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntity::write_to_DXF(f, layer);
  write_DXF_Point(f, 10, p1);
}

QString TDxfEntityPoint::details() const {
  return axisText() + QStringLiteral("\r\n") + PointText(p1);
}

void TDxfEntityPoint::max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const {
  bound(emax, emin, p1);
}

double TDxfEntityPoint::closest_vertex_square_distance_2D(const TDxfPoint3D& p) const {
  return SqDistance2D(p1, p);
}

TDxfPoint3D TDxfEntityPoint::closest_vertex(const TDxfPoint3D&) const {
  return p1;
}

// Matches by position, and the result tells the caller whether a point was found and replaced.
bool TDxfEntityPoint::Move_point(const TDxfPoint3D& p, const TDxfPoint3D& newpoint) {
  if (!SamePoint(p1, p)) return false;
  p1 = newpoint;
  return true;
}

// An alignment point at the origin counts as "none given" and is replaced by the insertion point:
// p (3, 4, 0) with ap (0, 0, 0) gives align_pt (3, 4, 0).
TDxfEntityText::TDxfEntityText(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, const TDxfPoint3D& ap,
                               const QString& ss, double height, int col, int ha)
    : TDxfEntityPoint(OCSaxis, p, col), h(height), textstr(ss), align_pt(SamePoint(ap, DxfOrigin) ? p : ap),
      hor_align(ha) {}

void TDxfEntityText::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntityPoint::write_to_DXF(f, layer);
  pair(f, 40, DxfNumberText(h));
  pair(f, 1, textstr);
  // Alignment 0 is the DXF default, placed by the first point alone, so the second point and code
  // 72 are written only for other values.
  if (hor_align != 0) {
    write_DXF_Point(f, 11, align_pt);
    pair(f, 72, QString::number(hor_align));
  }
}

QString TDxfEntityText::details() const {
  return TDxfEntityPoint::details() + QStringLiteral("\r\nText \t") + textstr + QStringLiteral("\r\nTextHeight = ") +
         FloatText(h);
}

// Bit 1 of flag70 means invisible; the other bits are ignored here. A flag of 2 gives a visible
// attribute, 3 an invisible one.
TDxfEntityAttrib::TDxfEntityAttrib(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, const TDxfPoint3D& ap,
                                   const QString& ss, const QString& tag, int flag70, int flag72, double height,
                                   int col)
    : TDxfEntityText(OCSaxis, p, ap, ss, height, col, flag72), tagstr(tag), visible((flag70 & 1) == 0) {}

void TDxfEntityAttrib::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntityText::write_to_DXF(f, layer);
  pair(f, 2, tagstr);
  // Only the visibility bit goes back out, so an attribute built with flag 3 is written with 1.
  pair(f, 70, visible ? QStringLiteral("0") : QStringLiteral("1"));
}

QString TDxfEntityAttrib::details() const {
  return TDxfEntityText::details() + QStringLiteral("\r\nTag \t") + tagstr + QStringLiteral("\r\n") +
         (visible ? QStringLiteral("Visible") : QStringLiteral("Invisible"));
}

TDxfEntityAttribDef::TDxfEntityAttribDef(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, const TDxfPoint3D& ap,
                                         const QString& ss, const QString& tag, const QString& prompt, int flag70,
                                         int flag72, double height, int col)
    : TDxfEntityAttrib(OCSaxis, p, ap, ss, tag, flag70, flag72, height, col), promptstr(prompt) {}

void TDxfEntityAttribDef::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntityAttrib::write_to_DXF(f, layer);
  pair(f, 3, promptstr);
}

// The rotation comes in degrees and is kept in radians. Members are initialised in their
// declaration order, so num_attribs has to be declared ahead of attribs; otherwise it would count
// a vector already moved from. The block list is kept as a pointer and must outlive its use by
// this insert.
TDxfEntityInsert::TDxfEntityInsert(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, const TDxfPoint3D& s_f,
                                   double rot, int col, TDxfAttribArray atts, const QString& block,
                                   TDxfEntityList* blocks)
    : TDxfEntityPoint(OCSaxis, p, col), fBlocklist(blocks), num_attribs(int(atts.size())),
      attribs(std::move(atts)), blockname(block), scale(s_f), rotation(rot / kDeg) {
  // The TDxfEntityPoint constructor has run the base version, because a derived override is not
  // reached from a base constructor. This call builds the insert's own matrix, now that rotation,
  // scale and p1 are set.
  init_OCS_WCS_matrix(OCSaxis);
}

// Unlike the base version, this builds a matrix for world Z too, because scale, rotation and
// insertion point have to go into it as well.
void TDxfEntityInsert::init_OCS_WCS_matrix(const TDxfPoint3D& OCSaxis) {
  OCS_axis = OCSaxis;
  OCS_WCS = InsertMatrix(rotation, scale, p1, OCSaxis);
}

void TDxfEntityInsert::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntityPoint::write_to_DXF(f, layer);
  if (!blockname.isEmpty()) pair(f, 2, blockname);
  // A scale of 1 on each axis is the DXF default and is left out; if one factor differs, the three
  // are written together.
  if (scale.x != 1 || scale.y != 1 || scale.z != 1) {
    pair(f, 41, DxfNumberText(scale.x));
    pair(f, 42, DxfNumberText(scale.y));
    pair(f, 43, DxfNumberText(scale.z));
  }
  if (rotation != 0) pair(f, 50, DxfNumberText(rotation * kDeg));
  if (!attribs.empty()) {
    // Code 66 with 1 announces that attributes follow, and SEQEND closes them. It must precede the
    // attributes, as their code 0 ends the INSERT record.
    pair(f, 66, QStringLiteral("1"));
    for (const auto& a : attribs) a->write_to_DXF(f, layer);
    pair(f, 0, QStringLiteral("SEQEND"));
  } else {
    pair(f, 66, QStringLiteral("0"));
  }
}

QString TDxfEntityInsert::details() const {
  QString s = TDxfEntityPoint::details() + QStringLiteral("\r\nBlock \t") + blockname +
              QStringLiteral("\r\nScaling\t") + PointText(scale) + QStringLiteral("\r\nRotation\t") +
              FloatText(rotation * kDeg) + QStringLiteral("\r\nAttribs \t") + QString::number(num_attribs);
  for (size_t i = 0; i < attribs.size(); ++i)
    s += QStringLiteral("\r\n\r\n%1 : ").arg(i + 1) + attribs[i]->details();
  // As block(): a name the block list lacks is an error. An insert without a block list (made
  // outside an image) describes an empty block rather than failing.
  const TDxfEntityBlock* b = fBlock;
  // Searches again instead of calling block(), which is not const and stores what it finds in
  // fBlock.
  if (!b && fBlocklist) {
    for (const auto& e : fBlocklist->entities)
      if (auto* candidate = dynamic_cast<TDxfEntityBlock*>(e.get()); candidate && candidate->name == blockname) {
        b = candidate;
        break;
      }
    if (!b) throw Exception(QStringLiteral("Block reference ") + blockname + QStringLiteral(" not found"));
  }
  s += QStringLiteral("\r\n\r\n----BLOCK-----\r\n") + (b ? b->details() : QString()) +
       QStringLiteral("\r\n---ENDBLOCK---");
  return s;
}

// The block is looked up on first use and then remembered, so it must stay alive in the list, and
// changing blockname afterwards has no effect here. Null means that there is no block list; a list
// without the name throws.
TDxfEntityBlock* TDxfEntityInsert::block() {
  if (fBlock) return fBlock;
  if (!fBlocklist) return nullptr;
  // Names are compared case-sensitively and the first match wins. Entries that are not blocks are
  // passed over by the cast.
  for (const auto& e : fBlocklist->entities)
    if (auto* b = dynamic_cast<TDxfEntityBlock*>(e.get()); b && b->name == blockname) return fBlock = b;
  throw Exception(QStringLiteral("Block reference ") + blockname + QStringLiteral(" not found"));
}

// DXF gives the ends of a LINE in world coordinates, so the world Z axis is passed on and no
// matrix is made.
TDxfEntityLine::TDxfEntityLine(const TDxfPoint3D& p_1, const TDxfPoint3D& p_2, int col)
    : TDxfEntityPoint(DxfWorldZ, p_1, col), p2(p_2) {}

void TDxfEntityLine::translate(const TDxfPoint3D& T) {
  p1 = AddPoints(p1, T);
  p2 = AddPoints(p2, T);
}

void TDxfEntityLine::quantize_coords(double epsilon, int mask) {
  quantizePoint(p1, epsilon, mask);
  quantizePoint(p2, epsilon, mask);
}

void TDxfEntityLine::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntityPoint::write_to_DXF(f, layer);
  write_DXF_Point(f, 11, p2);
}

QString TDxfEntityLine::details() const {
  return TDxfEntityPoint::details() + QStringLiteral("\r\n") + PointText(p2);
}

void TDxfEntityLine::max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const {
  bound(emax, emin, p1);
  bound(emax, emin, p2);
}

double TDxfEntityLine::closest_vertex_square_distance_2D(const TDxfPoint3D& p) const {
  return std::min(SqDistance2D(p1, p), SqDistance2D(p2, p));
}

TDxfPoint3D TDxfEntityLine::closest_vertex(const TDxfPoint3D& p) const {
  // When both ends are equally near, p2 is returned.
  return SqDistance2D(p1, p) < SqDistance2D(p2, p) ? p1 : p2;
}

bool TDxfEntityLine::Move_point(const TDxfPoint3D& p, const TDxfPoint3D& newpoint) {
  // Only one end moves per call, with p1 tried first: on a line whose ends coincide, p2 stays
  // where it was.
  if (SamePoint(p1, p)) {
    p1 = newpoint;
    return true;
  }
  if (SamePoint(p2, p)) {
    p2 = newpoint;
    return true;
  }
  return false;
}

TDxfEntityCircle::TDxfEntityCircle(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p_1, double radius_, int col)
    : TDxfEntityPoint(OCSaxis, p_1, col), radius(radius_) {}

// Fits a circle to the vertices: their mean is the centre and their mean distance from it the
// radius. The square (0,0), (2,0), (2,2), (0,2) gives centre (1, 1) and radius about 1.414. Null
// is returned when there are no vertices.
std::unique_ptr<TDxfEntityCircle> TDxfEntityCircle::create_from_polyline(const TDxfEntityPolyline& ent1) {
  // Takes the smaller of the stated count and the list size. The count also leaves out a closing
  // duplicate dropped by the polyline's constructor, which would otherwise weigh twice in the
  // mean.
  const int n = std::min<int>(ent1.numvertices, int(ent1.vertexlist.size()));
  if (n <= 0) return nullptr;
  TDxfPoint3D c;
  for (int i = 0; i < n; ++i) c = AddPoints(c, ent1.vertexlist[i].p);
  c = ScalePoint(c, 1.0 / n);
  double r = 0;
  for (int i = 0; i < n; ++i) r += Distance3D(c, ent1.vertexlist[i].p);
  return std::make_unique<TDxfEntityCircle>(ent1.OCS_axis, c, r / n, ent1.colinx);
}

void TDxfEntityCircle::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntityPoint::write_to_DXF(f, layer);
  pair(f, 40, DxfNumberText(radius));
}

QString TDxfEntityCircle::details() const {
  return TDxfEntityPoint::details() + QStringLiteral("\r\nRadius = ") + FloatText(radius);
}

void TDxfEntityCircle::max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const {
  // The box grows in x and y only: centre (5, 5, 1) with radius 2 gives (7, 7, 1) and (3, 3, 1).
  bound(emax, emin, AddPoints(p1, {radius, radius, 0}));
  bound(emax, emin, SubPoints(p1, {radius, radius, 0}));
}

bool TDxfEntityCircle::IsPointInsideObject2D(const TDxfPoint3D& p) const {
  // A point exactly on the circle counts as inside.
  return Distance2D(p1, p) <= radius;
}

TDxfEntityArc::TDxfEntityArc(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p_1, double radius_, double sa,
                             double ea, int col)
    : TDxfEntityCircle(OCSaxis, p_1, radius_, col), angle1(sa / kDeg), angle2(ea / kDeg) {}

void TDxfEntityArc::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntityCircle::write_to_DXF(f, layer);
  // The fields hold radians, while DXF codes 50 and 51 hold degrees.
  pair(f, 50, DxfNumberText(angle1 * kDeg));
  pair(f, 51, DxfNumberText(angle2 * kDeg));
}

QString TDxfEntityArc::details() const {
  return TDxfEntityCircle::details() + QStringLiteral("\r\nAngle 1 = ") + FloatText(angle1) +
         QStringLiteral("\r\nAngle 2 = ") + FloatText(angle2);
}

// The box of an arc is set by its two ends and by the quarter points (0, 90, 180, 270 degrees) it
// passes through, so the ends are added first and the quarter points walked after them.
void TDxfEntityArc::max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const {
  auto at = [&](double radians) {
    return AddPoints(p1, {radius * std::cos(radians), radius * std::sin(radians), 0});
  };
  bound(emax, emin, at(angle1));
  bound(emax, emin, at(angle2));
  // Whole degrees folded into 0..359 first, so the quarter walk ends whatever angles were read.
  auto wholeDegrees = [](double radians) {
    // Adding 360 before the second modulo makes negative angles positive: -30 becomes 330. An
    // angle that is not finite becomes 0, because converting it to int would be undefined.
    const double d = std::fmod(std::trunc(radians * kDeg), 360.0);
    return std::isfinite(d) ? (int(d) + 360) % 360 : 0;
  };
  const int a = wholeDegrees(angle1), b = wholeDegrees(angle2);
  // q is the first quarter after the start and stop the first quarter at or after the end. From 30
  // to 200 degrees, q is 90 and stop 270, so 90 and 180 are added. From 300 to 45, q wraps to 0
  // and stop is 90, so 0 is added.
  int q = ((a + 90) / 90) * 90 % 360;
  const int stop = ((b + 89) / 90) * 90 % 360;
  // q and stop are both among 0, 90, 180 and 270, so they meet after at most three steps; the step
  // limit is a second bound on the walk.
  for (int steps = 0; q != stop && steps < 4; ++steps, q = (q + 90) % 360) bound(emax, emin, at(q / kDeg));
}

// ---------------------------------------------------------------------------------------------
// Polylines and their kin.

TDxfEntityPolyline::TDxfEntityPolyline(const TDxfPoint3D& OCSaxis, int numpoints, TDxfVertexList points, int col,
                                       bool closed_)
    : numvertices(numpoints), vertexlist(std::move(points)) {
  init_OCS_WCS_matrix(OCSaxis);
  if (closed_) {
    // An explicit closed flag leaves the vertex count as given, even if the last point repeats the
    // first.
    closed = true;
  } else if (numpoints > 1 && numpoints <= int(vertexlist.size()) &&
             SamePoint(vertexlist.front().p, vertexlist[numpoints - 1].p)) {
    // An open polyline ending where it began becomes closed, and the repeated point drops out of
    // the count: (0,0), (4,0), (4,3), (0,0) gives numvertices 3. The list itself keeps all four
    // points. The size check above prevents reading past a list shorter than the stated count.
    closed = true;
    numvertices = numpoints - 1;
  }
  setcolour_index(col);
}

void TDxfEntityPolyline::translate(const TDxfPoint3D& T) {
  for (int i = 0; i < counted(); ++i) vertexlist[i].p = AddPoints(vertexlist[i].p, T);
}

void TDxfEntityPolyline::quantize_coords(double epsilon, int mask) {
  for (int i = 0; i < counted(); ++i) quantizePoint(vertexlist[i].p, epsilon, mask);
}

void TDxfEntityPolyline::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntity::write_to_DXF(f, layer);
  pair(f, 66, QStringLiteral("1"));  // vertices follow
  // The flag is a sum of bits: 8 for a 3D polyline plus 1 when closed.
  pair(f, 70, closed ? QStringLiteral("9") : QStringLiteral("8"));
  for (int i = 0; i < counted(); ++i) {
    pair(f, 0, QStringLiteral("VERTEX"));
    pair(f, 8, layer);
    // 32 marks a vertex of a 3D polyline and so has to agree with the 8 in the header above.
    pair(f, 70, QStringLiteral("32"));
    write_DXF_Point(f, 10, vertexlist[i].p);
  }
  pair(f, 0, QStringLiteral("SEQEND"));
}

QString TDxfEntityPolyline::vertexDetails() const {
  QString s;
  for (int i = 0; i < counted(); ++i) s += QStringLiteral("\r\n") + PointText(vertexlist[i].p);
  return s;
}

QString TDxfEntityPolyline::details() const {
  return axisText() + QStringLiteral("\r\n") + (closed ? QStringLiteral("Closed") : QStringLiteral("Open")) +
         vertexDetails();
}

void TDxfEntityPolyline::max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const {
  for (int i = 0; i < counted(); ++i) bound(emax, emin, vertexlist[i].p);
}

double TDxfEntityPolyline::closest_vertex_square_distance_2D(const TDxfPoint3D& p) const {
  // This value is also the result when there are no vertices, or when they are all farther away.
  double best = 1e10;
  for (int i = 0; i < counted(); ++i) best = std::min(best, SqDistance2D(vertexlist[i].p, p));
  return best;
}

TDxfPoint3D TDxfEntityPolyline::closest_vertex(const TDxfPoint3D& p) const {
  double best = 1e10;
  TDxfPoint3D at;
  for (int i = 0; i < counted(); ++i)
    if (const double d = SqDistance2D(vertexlist[i].p, p); d < best) {
      best = d;
      at = vertexlist[i].p;
    }
  // If no vertex came below the limit, this is still the default-constructed point, not a vertex.
  return at;
}

// Even-odd test: a ray runs from p towards greater x, and each edge crossed flips the result. In
// the square (0,0), (4,0), (4,4), (0,4), the point (1, 2) crosses the edge at x = 4 but not the
// one at x = 0, one flip, so it is inside. An open polyline contains nothing.
bool TDxfEntityPolyline::IsPointInsideObject2D(const TDxfPoint3D& p) const {
  if (!closed) return false;
  bool inside = false;
  const int n = counted();
  // j trails i by one and starts at the last vertex, so the closing edge is tested without a
  // repeated first point.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const TDxfPoint3D& a = vertexlist[i].p;
    const TDxfPoint3D& b = vertexlist[j].p;
    // An edge counts only if its ends lie on different sides of p.y, with an end exactly at p.y
    // taken as below. This counts a vertex shared by two edges consistently, and it excludes
    // horizontal edges before the division by b.y - a.y.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

bool TDxfEntityPolyline::Move_point(const TDxfPoint3D& p, const TDxfPoint3D& newpoint) {
  // Only the first matching vertex moves; others at the same place stay.
  for (int i = 0; i < counted(); ++i)
    if (SamePoint(vertexlist[i].p, p)) {
      vertexlist[i].p = newpoint;
      return true;
    }
  return false;
}

// An index outside the array is ignored. numattrs is one past the highest index set, so setting
// index 3 first makes it 4 and puts indexes 0 to 2 in range for get_attrib() too.
void TDxfEntityPolyline::set_attrib(int i, double v) {
  if (i < 0 || i >= int(attribs.size())) return;
  attribs[i] = v;
  numattrs = std::max(numattrs, i + 1);
}

double TDxfEntityPolyline::get_attrib(int i) const {
  return i >= 0 && i < numattrs ? attribs[i] : 0;
}

void TDxfEntityPolyline::copy_attribs(TDxfEntityPolyline& p) const {
  p.numattrs = numattrs;
  p.attribs = attribs;
}

TDxfPoint3D TDxfEntityPolyline::triangle_centre() const {
  // The test is on the count, so a triangle given as four points with the first repeated passes,
  // its constructor having reduced numvertices to 3.
  if (numvertices != 3 || vertexlist.size() < 3)
    throw Exception(QStringLiteral("Shouldn't call this for non triangular facets"));
  return ScalePoint(AddPoints(AddPoints(vertexlist[0].p, vertexlist[1].p), vertexlist[2].p), 1.0 / 3);
}

TDxfEntityHatch::TDxfEntityHatch(const TDxfPoint3D& OCSaxis, TDxfBoundaries bounds, int col)
    : paths(std::move(bounds)) {
  init_OCS_WCS_matrix(OCSaxis);
  setcolour_index(col);
}

void TDxfEntityHatch::translate(const TDxfPoint3D& T) {
  for (auto& path : paths)
    for (auto& e : path.edges) {
      e.start = AddPoints(e.start, T);
      e.stop = AddPoints(e.stop, T);
      e.ctr = AddPoints(e.ctr, T);  // an arc keeps its shape
    }
}

void TDxfEntityHatch::quantize_coords(double epsilon, int mask) {
  for (auto& path : paths)
    for (auto& e : path.edges) {
      quantizePoint(e.start, epsilon, mask);
      quantizePoint(e.stop, epsilon, mask);
    }
}

void TDxfEntityHatch::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntity::write_to_DXF(f, layer);
}

QString TDxfEntityHatch::details() const {
  QString s = axisText() + QStringLiteral("\r\n%1 boundar").arg(paths.size()) +
              (paths.size() == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
  for (size_t i = 0; i < paths.size(); ++i)
    s += QStringLiteral("\r\n%1: %2").arg(i + 1).arg(paths[i].edgecount) +
         (paths[i].polyline ? QStringLiteral("vertices") : QStringLiteral("edges"));
  return s;
}

// Each boundary gives the start of every edge and the stop of the last one, so three edges yield
// four points, the first repeated if the path closes. Arcs add just their ends, and so the extents
// and nearest-vertex methods, which build on this, see no more of them.
std::vector<TDxfPoint3D> TDxfEntityHatch::points() const {
  std::vector<TDxfPoint3D> out;
  for (const auto& path : paths) {
    for (const auto& e : path.edges) out.push_back(e.start);
    if (!path.edges.empty()) out.push_back(path.edges.back().stop);
  }
  return out;
}

void TDxfEntityHatch::max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const {
  for (const auto& p : points()) bound(emax, emin, p);
}

double TDxfEntityHatch::closest_vertex_square_distance_2D(const TDxfPoint3D& p) const {
  double best = 1e10;
  for (const auto& v : points()) best = std::min(best, SqDistance2D(v, p));
  return best;
}

TDxfPoint3D TDxfEntityHatch::closest_vertex(const TDxfPoint3D& p) const {
  double best = 1e10;
  TDxfPoint3D at;
  for (const auto& v : points())
    if (const double d = SqDistance2D(v, p); d < best) best = d, at = v;
  return at;
}

TDxfEntityFace::TDxfEntityFace(int numpoints, TDxfVertexList points, int col, bool closed_)
    : TDxfEntityPolyline(DxfWorldZ, numpoints, std::move(points), col, closed_) {}

void TDxfEntityFace::write_to_DXF(QString& f, const QString& layer) const {
  pair(f, 0, proper_name());
  pair(f, 8, layer);
  pair(f, 62, QString::number(colinx));
  for (int i = 0; i < 4; ++i) {
    // The index stops at the last vertex: three corners give 0, 1, 2, 2. Without vertices it is
    // -1, and the check below keeps the list from being read.
    const int at = std::min(i, counted() - 1);
    if (at >= 0) write_DXF_Point(f, 10 + i, vertexlist[at].p);  // a triangle repeats its third
  }
}

TDxfEntitySolid::TDxfEntitySolid(const TDxfPoint3D& OCSaxis, int numpoints, TDxfVertexList points, int col, double t)
    : TDxfEntityFace(numpoints, std::move(points), col, true), thickness(t) {
  // The face constructor has set up world Z; a solid has an axis of its own, so the matrix is made
  // again.
  init_OCS_WCS_matrix(OCSaxis);
}

void TDxfEntitySolid::write_to_DXF(QString& f, const QString& layer) const {
  TDxfEntityFace::write_to_DXF(f, layer);
  pair(f, 39, QString::number(thickness, 'E', 6));
}

QString TDxfEntitySolid::details() const {
  return TDxfEntityPolyline::details() + QStringLiteral("\r\nThickness\t") + FloatText(thickness);
}

// closebits is the DXF polyline flag: bit 1 closes the mesh in M, bit 32 in N, so 33 closes both.
TDxfEntityMesh::TDxfEntityMesh(int numpoints, int Mc, int Nc, TDxfVertexList points, int closebits, int col)
    : TDxfEntityPolyline(DxfWorldZ, numpoints, std::move(points), col, false), M(Mc), N(Nc),
      closeM(closebits & 1), closeN(closebits & 32) {}

void TDxfEntityMesh::write_to_DXF(QString& f, const QString& layer) const {
  pair(f, 0, proper_name());
  pair(f, 8, layer);
  pair(f, 62, QString::number(colinx));
  pair(f, 66, QStringLiteral("1"));
  // 16 marks a polygon mesh; closed both ways it becomes 16 + 1 + 32 = 49.
  pair(f, 70, QString::number(16 + (closeM ? 1 : 0) + (closeN ? 32 : 0)));
  pair(f, 71, QString::number(M));
  pair(f, 72, QString::number(N));
  // Runs over the whole list rather than counted(), because the base constructor lowers
  // numvertices when first and last vertex coincide, while a reader expects the full M by N grid.
  for (const auto& v : vertexlist) {
    pair(f, 0, QStringLiteral("VERTEX"));
    pair(f, 70, QStringLiteral("64"));
    write_DXF_Point(f, 10, v.p);
  }
  pair(f, 0, QStringLiteral("SEQEND"));
}

QString TDxfEntityMesh::details() const {
  return QStringLiteral("TDxfEntityPolyline (polygon mesh)\r\n") +
         (OCS_WCS.IsEmpty() ? QStringLiteral("WCS") : QStringLiteral("OCS Axis ") + PointText(OCS_axis)) +
         QStringLiteral("\r\nVertices\t%1\r\nM\t%2\r\nN\t%3\r\nClosed M\t").arg(vertexlist.size()).arg(M).arg(N) +
         BoolText(closeM) + QStringLiteral("\r\nClosed N\t") + BoolText(closeN);
}

// The base gets an empty list and the vertices are set afterwards. Passed directly, a last vertex
// equal to the first would be dropped from the count, although faces may refer to it by index.
TDxfEntityFaceMesh::TDxfEntityFaceMesh(int numpoints, int nfaces, TDxfVertexList points, TDxfFaceArray faces,
                                       int col)
    : TDxfEntityPolyline(DxfWorldZ, 0, {}, col, false), numfaces(nfaces), facelist(std::move(faces)) {
  numvertices = numpoints;
  vertexlist = std::move(points);
}

void TDxfEntityFaceMesh::write_to_DXF(QString& f, const QString& layer) const {
  pair(f, 0, proper_name());
  pair(f, 8, layer);
  pair(f, 62, QString::number(colinx));
  pair(f, 66, QStringLiteral("1"));
  pair(f, 70, QStringLiteral("64"));
  pair(f, 71, QString::number(counted()));
  pair(f, 72, QString::number(numfaces));
  for (int i = 0; i < counted(); ++i) {
    pair(f, 0, QStringLiteral("VERTEX"));
    // Bits 128 and 64 together mark a vertex record that holds a position; 128 alone, below, marks
    // a face.
    pair(f, 70, QStringLiteral("192"));
    write_DXF_Point(f, 10, vertexlist[i].p);
  }
  for (const auto& face : facelist) {
    pair(f, 0, QStringLiteral("VERTEX"));
    pair(f, 70, QStringLiteral("128"));
    // Corner indexes are stored from 0 but DXF counts them from 1, where 0 means no vertex. The
    // corners 0, 1, 2, 3 go out as 1, 2, 3, 4 under codes 71 to 74.
    for (int k = 0; k < 4; ++k) pair(f, 71 + k, QString::number(face.nf[k] + 1));
  }
  pair(f, 0, QStringLiteral("SEQEND"));
}

QString TDxfEntityFaceMesh::details() const {
  return QStringLiteral("PolyLine (PolyFace mesh)\r\n") +
         (OCS_WCS.IsEmpty() ? QStringLiteral("WCS") : QStringLiteral("OCS Axis ") + PointText(OCS_axis)) +
         QStringLiteral("\r\nVertices\t%1\r\nFaces\t%2").arg(numvertices).arg(numfaces);
}

// ---------------------------------------------------------------------------------------------
// Layers and the image.

bool TDxfLayer::add_entity_to_layer(std::unique_ptr<TDxfEntity> entity) {
  TDxfEntityList* list = create_or_find_list_type(entity->className());
  // In DXF 0 means "by block" and 256 "by layer". Both are replaced with the layer's own index
  // here, so the entity is later written with that index and no longer follows the layer.
  if (entity->colinx == 0 || entity->colinx == 256) entity->setcolour_index(layer_colinx);
  list->entities.push_back(std::move(entity));
  return true;
}

void TDxfLayer::add_EntityList(std::unique_ptr<TDxfEntityList> elist) {
  // List names are unique within a layer, because create_or_find_list_type() finds a list by the
  // position of its name.
  if (entity_names.contains(elist->name())) throw Exception(QStringLiteral("Attempted to add two lists with same name"));
  elist->parent_layer = this;
  // The name must be taken before the move below leaves elist empty. Names and lists grow
  // together, so the same index means the same list in both.
  entity_names.append(elist->name());
  EntityLists.push_back(std::move(elist));
  if (entity_names.size() != qsizetype(EntityLists.size())) throw Exception(QStringLiteral("Entity list ID mismatch"));
}

// The pointer returned stays owned by the layer. It survives the adding of further lists, as the
// layer stores pointers to them, but not the removal of its own list.
TDxfEntityList* TDxfLayer::create_or_find_list_type(const QString& aname) {
  const qsizetype i = entity_names.indexOf(aname);
  if (i >= 0) return EntityLists[size_t(i)].get();
  add_EntityList(std::make_unique<TDxfEntityList>(aname));
  return EntityLists.back().get();
}

void TDxfLayer::delete_(const QString& aname) {
  // Going backwards keeps the indexes still to be visited valid after a removal.
  for (qsizetype i = entity_names.size() - 1; i >= 0; --i)
    if (entity_names[i] == aname) {
      entity_names.removeAt(i);
      EntityLists.erase(EntityLists.begin() + i);
    }
}

void TDxfLayer::max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const {
  for (const auto& l : EntityLists) l->max_min_extents(emax, emin);
}

TDxfImage::TDxfImage(const QString& aname) : DXF_name(aname.isEmpty() ? QStringLiteral("Untitled") : aname) {}

TDxfImage::~TDxfImage() = default;

// With DUPs_OK an existing layer is returned as it is; without it, a name already in use throws.
TDxfLayer* TDxfImage::new_layer(const QString& aname, bool DUPs_OK) {
  if (TDxfLayer* existing = layer(aname)) {
    if (DUPs_OK) return existing;
    throw EDxfException(QStringLiteral("Attempted to create layer with existing name"));
  }
  layer_lists.push_back(std::make_unique<TDxfLayer>(aname));
  return layer_lists.back().get();
}

bool TDxfImage::add_layer(std::unique_ptr<TDxfLayer> l) {
  // The layer was taken over by value, so on a duplicate name it is destroyed as the exception
  // leaves.
  if (layer(l->name())) throw EDxfException(QStringLiteral("Attempted to add layer with existing name"));
  layer_lists.push_back(std::move(l));
  return true;
}

// An exact, case-sensitive match; null when no layer has the name.
TDxfLayer* TDxfImage::layer(const QString& aname) const {
  for (const auto& l : layer_lists)
    if (l->name() == aname) return l.get();
  return nullptr;
}

bool TDxfImage::add_entity_to_layer(std::unique_ptr<TDxfEntity> entity, const QString& aname) {
  TDxfLayer* l = layer(aname);
  if (!l) throw EDxfException(QStringLiteral("Attempted to add to unnamed layer"));
  return l->add_entity_to_layer(std::move(entity));
}

// Moves the entities out of DXF_, which keeps its layers and lists but with nothing in them. DXF_
// must be a different image, since a list cannot be appended to while it is being walked.
bool TDxfImage::merge_files(TDxfImage& DXF_) {
  for (const auto& other : DXF_.layer_lists) {
    TDxfLayer* mine = create_or_find_layer(other->name());
    for (const auto& list : other->EntityLists) {
      TDxfEntityList* target = mine->create_or_find_list_type(list->name());
      // Entities arrive in reverse order: a, b, c are appended as c, b, a. They bypass
      // add_entity_to_layer(), so a colour taken from the old layer is kept.
      for (auto it = list->entities.rbegin(); it != list->entities.rend(); ++it)
        target->entities.push_back(std::move(*it));
      list->entities.clear();
    }
  }
  return true;
}

void TDxfImage::remove_empty_layers_and_lists() {
  // Both loops run backwards so that erasing does not shift the positions still ahead.
  for (auto l = layer_lists.size(); l-- > 0;) {
    TDxfLayer& layer = *layer_lists[l];
    for (auto i = layer.EntityLists.size(); i-- > 0;)
      if (layer.EntityLists[i]->entities.empty()) {
        layer.EntityLists.erase(layer.EntityLists.begin() + qsizetype(i));
        // The name goes together with its list, or later lookups by name would return the wrong
        // one.
        layer.entity_names.removeAt(qsizetype(i));
      }
    // Tested after the lists are cleared out, so a layer that held only empty lists goes too. This
    // ends the life of the layer referred to above and of pointers to it obtained from layer().
    if (layer.EntityLists.empty()) layer_lists.erase(layer_lists.begin() + qsizetype(l));
  }
}

void TDxfImage::copy_to_strings(QStringList& ts) const {
  ts.append(DXF_name);
  for (const auto& l : layer_lists) {
    ts.append(QStringLiteral("  ") + l->name());
    for (const auto& list : l->EntityLists) ts.append(QStringLiteral("    ") + list->name());
  }
}

// As with the lists, the caller supplies the starting corners, and an image without entities
// leaves them unchanged.
void TDxfImage::max_min_extents(TDxfPoint3D& emax_, TDxfPoint3D& emin_) const {
  for (const auto& l : layer_lists) l->max_min_extents(emax_, emin_);
}
