/*
 * Walks the entities of a drawing and adds strokes, pads and filled regions to one layer.
 * AddEntity picks the handler by type; inserts recurse through AddBlock with a matrix that gathers
 * the placements around them, and ToBoardPoint finally maps and rounds the coordinates.
 * ConvertImage has to create the layer first, since brush and the drawing methods write to it
 * without a check.
 */
#include "cadreaders/QelDxfParser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "cadreaders/DXF_structs.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <QIODevice>

#include <cmath>
#include <numbers>

namespace {

// The matrix that takes an entity's own coordinates to the drawing: its object coordinate system
// (when it has one) followed by the inserts around it.
TDxfMatrix entityMatrix(const TDxfEntity& e, const TDxfMatrix& m) {
  return e.OCS_WCS.IsEmpty() ? m : MatMul(e.OCS_WCS, m);
}

// A transformation that mirrors turns counter-clockwise arcs clockwise.
bool mirrors(const TDxfMatrix& m) {
  // The sign of the determinant tells: scaling x by -1 gives -1 and mirrors, while scaling both x
  // and y by -1 gives +1 and is only a half turn.
  return m.val[0][0] * m.val[1][1] - m.val[0][1] * m.val[1][0] < 0;
}

TDxfPoint3D onCircle(const TDxfPoint3D& c, double r, double radians) {
  return {c.x + r * std::cos(radians), c.y + r * std::sin(radians), c.z};
}

}  // namespace

TDxfParser::TDxfParser() = default;
TDxfParser::~TDxfParser() = default;

// Reader and converter write to the same fRpt, which reaches Report only at the end. Without an
// image the result is null.
std::unique_ptr<TQelLayerItem> TDxfParser::Parse(QIODevice& AStream, const QString& Filename, QString& Report) {
  Report.clear();
  TDxfParser parser;
  parser.fDxf = TDxfImage::create_from_stream(AStream, &parser.fRpt, Filename);
  parser.ConvertImage();  // a failure frees the layer with the parser
  for (const QString& line : parser.fRpt) Report += line + QStringLiteral("\r\n");
  return std::move(parser.fLay);
}

std::unique_ptr<TQelLayerItem> TDxfParser::Parse(const QString& FileName, QString& Report) {
  Report.clear();
  TDxfParser parser;
  parser.fDxf = TDxfImage::create_from_file(FileName, &parser.fRpt);
  parser.ConvertImage();
  for (const QString& line : parser.fRpt) Report += line + QStringLiteral("\r\n");
  return std::move(parser.fLay);
}

void TDxfParser::ConvertImage() {
  if (!fDxf) return;
  fAttDef = fAttrib = fMesh = fSolid = fText = 0;
  fLay = std::make_unique<TQelLayerItem>(0);
  if (!fRpt.isEmpty()) fRpt.append(QString());
  for (const auto& layer : fDxf->layer_lists)
    for (const auto& list : layer->EntityLists) AddEntityList(*list, DxfIdentity, 0);
  if (fAttDef + fAttrib + fMesh + fSolid + fText > 0) {
    fRpt.append(QStringLiteral("Unsupported entities ignored:"));
    const std::pair<const char*, int> counts[] = {
        {"ATTDEF: ", fAttDef}, {"ATTRIB: ", fAttrib}, {"MESH: ", fMesh}, {"SOLID: ", fSolid}, {"TEXT: ", fText}};
    for (const auto& [name, n] : counts)
      if (n > 0) fRpt.append(QLatin1String(name) + QString::number(n));
  }
}

void TDxfParser::AddEntityList(const TDxfEntityList& list, const TDxfMatrix& m, int depth) {
  for (const auto& e : list.entities) AddEntity(*e, m, depth);
}

// dynamic_cast also accepts derived classes, so where one entity type derives from another the
// more specific test has to stand first. An entity that no test matches is passed over without
// being counted.
void TDxfParser::AddEntity(TDxfEntity& e, const TDxfMatrix& m, int depth) {
  if (auto* block = dynamic_cast<TDxfEntityBlock*>(&e)) AddBlock(*block, m, depth);
  else if (dynamic_cast<TDxfEntitySolid*>(&e)) ++fSolid;
  else if (dynamic_cast<TDxfEntityMesh*>(&e) || dynamic_cast<TDxfEntityFaceMesh*>(&e) ||
           dynamic_cast<TDxfEntityFace*>(&e))
    ++fMesh;
  else if (auto* polyline = dynamic_cast<TDxfEntityPolyline*>(&e)) AddPolyline(*polyline, m);
  else if (auto* hatch = dynamic_cast<TDxfEntityHatch*>(&e)) AddHatch(*hatch, m);
  else if (auto* insert = dynamic_cast<TDxfEntityInsert*>(&e)) {
    TDxfEntityBlock* block = insert->block();  // a missing block raises
    if (!block) return;
    AddBlock(*block, MatMul(insert->OCS_WCS, m), depth + 1);
  } else if (dynamic_cast<TDxfEntityLine*>(&e)) AddLine(e, m);
  else if (dynamic_cast<TDxfEntityArc*>(&e)) AddArc(e, m);
  else if (dynamic_cast<TDxfEntityCircle*>(&e)) AddCircle(e, m);
  else if (dynamic_cast<TDxfEntityAttribDef*>(&e)) ++fAttDef;
  else if (dynamic_cast<TDxfEntityAttrib*>(&e)) ++fAttrib;
  else if (dynamic_cast<TDxfEntityText*>(&e)) ++fText;
  else if (dynamic_cast<TDxfEntityPoint*>(&e)) AddPoint(e, m);
}

void TDxfParser::AddBlock(TDxfEntityBlock& block, const TDxfMatrix& m, int depth) {
  // fExpanding holds the blocks open on the current path. If A inserts B and B inserts A, the
  // inner A is found here and left out.
  if (fExpanding.contains(&block) || depth > kMaxInsertDepth) {
    fRpt.append(QStringLiteral("Block ") + block.name +
                QStringLiteral(" inserts itself: its inner copies were left out"));
    return;
  }
  fExpanding.insert(&block);
  // The block's own coordinates count from its base point.
  AddEntityList(block.entlist, block.OCS_WCS.IsEmpty() ? m : MatMul(block.OCS_WCS, m), depth);
  // Taken out again so that the same block can be inserted repeatedly side by side.
  fExpanding.remove(&block);
}

// Units of 1 are inches and others are read as millimetres: 0.5 inch gives 12.7 mm, 12700000 nm.
int32_t TDxfParser::ToNanometres(double v) const {
  const double mm = fDxf->units == 1 ? v * 25.4 : v;
  return checkedNarrow<int32_t>(Round(mm * 1000000));
}

// Rounding comes after the matrix, so an insert that scales up does not enlarge the rounding
// error. z takes part in the transformation and is then dropped.
TQelPoint TDxfParser::ToBoardPoint(const TDxfPoint3D& p, const TDxfMatrix& m) const {
  const TDxfPoint3D w = TransformPoint(p, m);
  return TQelPoint(ToNanometres(w.x), ToNanometres(w.y));
}

// Line weights are hundredths of a millimetre: 25 gives a round brush of 250000 nm, and zero or
// less falls back to 0.1 mm. The scale of an insert does not reach the width.
TQelShape* TDxfParser::brush(int lineWt) {
  if (lineWt <= 0) lineWt = 10;
  const int32_t diameter = checkedMul<int32_t>(lineWt, 10000);
  return fLay->FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(diameter, ShRound, 0.0f));
}

// Uses m without entityMatrix, because DXF gives the ends of a LINE in drawing coordinates.
void TDxfParser::AddLine(const TDxfEntity& e, const TDxfMatrix& m) {
  const auto& line = static_cast<const TDxfEntityLine&>(e);
  fLay->AddFeature(std::make_unique<TQelFeLine>(ToBoardPoint(line.p1, m), ToBoardPoint(line.p2, m), brush(e.LineWt)));
}

// The ends are mapped as points, so moves and turns need no change to the angles, which are in
// radians. Only the direction needs a flag: mirrored in x, a quarter from 0 to 90 degrees runs
// from left to top, clockwise.
void TDxfParser::AddArc(const TDxfEntity& e, const TDxfMatrix& m) {
  const auto& arc = static_cast<const TDxfEntityArc&>(e);
  const TDxfMatrix t = entityMatrix(e, m);
  fLay->AddFeature(std::make_unique<TQelFeArc>(ToBoardPoint(onCircle(arc.p1, arc.radius, arc.angle1), t),
                                               ToBoardPoint(onCircle(arc.p1, arc.radius, arc.angle2), t),
                                               ToBoardPoint(arc.p1, t), mirrors(t), brush(e.LineWt)));
}

// Builds four quarter arcs; from one quarter to the next the common point comes from the same
// expression, so the ends coincide exactly.
void TDxfParser::AddCircle(const TDxfEntity& e, const TDxfMatrix& m) {
  const auto& circle = static_cast<const TDxfEntityCircle&>(e);
  const TDxfMatrix t = entityMatrix(e, m);
  const TQelPoint c = ToBoardPoint(circle.p1, t);
  TQelShape* shape = brush(e.LineWt);
  for (int q = 0; q < 4; ++q) {
    const double a = q * std::numbers::pi / 2, b = (q + 1) * std::numbers::pi / 2;
    fLay->AddFeature(std::make_unique<TQelFeArc>(ToBoardPoint(onCircle(circle.p1, circle.radius, a), t),
                                                 ToBoardPoint(onCircle(circle.p1, circle.radius, b), t), c,
                                                 mirrors(t), shape));
  }
}

void TDxfParser::AddPoint(const TDxfEntity& e, const TDxfMatrix& m) {
  const auto& point = static_cast<const TDxfEntityPoint&>(e);
  // A point's position is in drawing coordinates: only the inserts around it move it.
  fLay->AddFeature(std::make_unique<TQelFePadItem>(ToBoardPoint(point.p1, m), brush(e.LineWt < 1 ? 10 : e.LineWt)));
}

void TDxfParser::AddPolyline(const TDxfEntityPolyline& e, const TDxfMatrix& m) {
  const TDxfMatrix t = entityMatrix(e, m);
  const bool flip = mirrors(t);
  TQelShape* shape = brush(e.LineWt);
  const auto& v = e.vertexlist;
  // The bulge of the first vertex shapes the segment: near zero is straight, negative is
  // clockwise. A mirror reverses the turn, so a negative bulge under a mirroring matrix runs
  // counter-clockwise.
  auto segment = [&](const TDxfVertex& from, const TDxfVertex& to) {
    const TQelPoint a = ToBoardPoint(from.p, t), b = ToBoardPoint(to.p, t);
    if (std::fabs(from.bulge) <= 1e-12)
      fLay->AddFeature(std::make_unique<TQelFeLine>(a, b, shape));
    else
      fLay->AddFeature(std::make_unique<TQelFeArc>(a, b, ToBoardPoint(from.Center(to.p), t),
                                                   (from.bulge < 0) != flip, shape));
  };
  if (e.numvertices <= 1 || v.size() < 2) return;
  if (e.numvertices == 2) {
    segment(v[0], v[1]);
    if (!e.closed) return;
  } else {
    for (size_t i = 0; i + 1 < v.size(); ++i) segment(v[i], v[i + 1]);
  }
  // The closing segment uses the last vertex's bulge, so two vertices with bulge 1 make a full
  // circle from two halves. When the last vertex already lies on the first, no zero-length stroke
  // is added.
  if (e.closed && ToBoardPoint(v.front().p, t) != ToBoardPoint(v.back().p, t)) segment(v.back(), v.front());
}

// Builds a contour per boundary path, works out the nesting, then moves the contours into regions.
// The nesting tests have to finish before the first move, since moving empties the entries of
// contours.
void TDxfParser::AddHatch(const TDxfEntityHatch& e, const TDxfMatrix& m) {
  const TDxfMatrix t = entityMatrix(e, m);
  const bool flip = mirrors(t);
  std::vector<std::unique_ptr<TQelPolygon>> contours;
  for (const TDxfBoundary& path : e.paths) {
    if (path.edgecount <= 0 || path.edges.empty()) break;  // later paths are dropped
    const TQelPoint start = ToBoardPoint(path.edges.front().start, t);
    auto contour = std::make_unique<TQelPolygon>(start);
    TQelPoint at = start;
    for (const TDxfEdge& edge : path.edges) {
      // The steps follow the edges, bulged polyline paths included, so arcs stay arcs.
      const TQelPoint to = ToBoardPoint(edge.stop, t);
      if (edge.style == 1)
        contour->AddSegment(std::make_unique<TQelPolyStepItem>(to));
      else if (edge.style == 2)
        contour->AddSegment(std::make_unique<TQelPolyStepItem>(
            to, ToBoardPoint(edge.ctr, t), edge.ccw != flip ? psCCWArc : psCWArc));
      else
        continue;
      at = to;
    }
    if (at != start) contour->AddSegment(std::make_unique<TQelPolyStepItem>(start));
    contours.push_back(std::move(contour));
  }
  // Islands: a contour inside an odd number of others is a cut-out of the smallest one around it.
  const size_t n = contours.size();
  std::vector<int> depth(n, 0);
  std::vector<int> holder(n, -1);
  std::vector<TQelBox> boxes(n);
  for (size_t i = 0; i < n; ++i) boxes[i] = contours[i]->CalculateBoundingBox();
  auto area = [&](size_t i) { return double(boxes[i].E - boxes[i].W) * double(boxes[i].N - boxes[i].S); };
  // Four nested contours A to D get depths 0, 1, 2 and 3: A and C become regions, B is cut out of
  // A and D out of C.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (i != j && contours[i]->IsInsidePolygon(*contours[j], false)) {
        ++depth[i];
        if (holder[i] < 0 || area(j) < area(size_t(holder[i]))) holder[i] = int(j);
      }
  std::vector<std::unique_ptr<TQelPolygonAdv>> regions(n);
  for (size_t i = 0; i < n; ++i)
    if (depth[i] % 2 == 0) regions[i] = std::make_unique<TQelPolygonAdv>(std::move(contours[i]));
  // Runs after the even depths have their regions. If the smallest contour around an island has an
  // odd depth itself, there is no region to cut and the island is left out.
  for (size_t i = 0; i < n; ++i)
    if (depth[i] % 2 == 1 && regions[size_t(holder[i])]) regions[size_t(holder[i])]->CutOuts().Add(std::move(contours[i]));
  for (auto& region : regions)
    if (region) fLay->AddFeature(std::make_unique<TQelFePolygonItem>(std::move(region)));
}
