/*
 * Builds a text DXF drawing as bytes, from a whole board layer or from entities added one by one.
 * The feature methods turn each board feature into lines, arcs and circles, and these all begin in
 * entityHeader, which records the layer name, takes the next handle and moves the entity buffer to
 * a temporary file once it is large. Header and tables come last: head builds them when the
 * drawing is written, because the layer table depends on the names the entities have used. WriteTo
 * therefore puts out the head, the spilled entities, the buffered ones and a fixed footer, in that
 * order, and leaves the object ready for more entities.
 */
#include "writers/QelDxfOut.h"

#include "writers/SixDecimals.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Drawings of big layers run to millions of groups: the text is built as bytes (the drawing's code
// page, ANSI_1252) and numbers are formatted without going through QString.

void appendGroup(QByteArray& out, int code) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, code);
  const auto len = r.ptr - buf;
  // Codes shorter than three digits are padded on the left: 5 becomes "  5" and 62 becomes " 62",
  // while 330 stays as it is.
  if (code < 1000)
    for (auto i = len; i < 3; ++i) out += ' ';
  out.append(buf, len);
  out += "\r\n";
}

void group(QByteArray& out, int code, const QByteArray& value) {
  appendGroup(out, code);
  out += value;
  out += "\r\n";
}

// Lets literals go straight into the buffer without a temporary QByteArray for each group.
void group(QByteArray& out, int code, const char* value) {
  appendGroup(out, code);
  out += value;
  out += "\r\n";
}

// The buffer holds any 64-bit value in base 10 or 16, but not in base 2. to_chars gives lower-case
// hex digits, so they are raised afterwards: 74 in base 16 is written as 4A.
void groupInt(QByteArray& out, int code, int64_t v, int base = 10) {
  appendGroup(out, code);
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  for (char* c = buf; c < r.ptr; ++c)
    if (*c >= 'a' && *c <= 'f') *c = char(*c - 'a' + 'A');
  out.append(buf, r.ptr - buf);
  out += "\r\n";
}

}  // namespace

static void appendDxfReal(QByteArray& res, double v) { appendSixDecimals(res, v, true); }

QByteArray dxfReal(double v) {
  QByteArray out;
  appendDxfReal(out, v);
  return out;
}

namespace {

// Entity values pass through single precision, as the drawings always did.
void groupReal(QByteArray& out, int code, double v) {
  appendGroup(out, code);
  appendDxfReal(out, v);
  out += "\r\n";
}

// n picks the point of the entity: 0 writes groups 10 and 20, 1 writes 11 and 21. Coordinates are
// millionths of a millimetre, and narrowing to float keeps about seven significant digits:
// 123456789 becomes 123.456787, not 123.456789.
void point(QByteArray& out, int n, TQelPoint p) {
  groupReal(out, 10 + n, double(float(p.X / 1000000.0)));
  groupReal(out, 20 + n, double(float(p.Y / 1000000.0)));
}

QByteArray hex(int32_t v) { return QByteArray::number(v, 16).toUpper(); }

// The line weight of a feature: a primitive's or drill tool's width in hundredths of a
// millimetre, otherwise "by default" (-3).
int32_t lineWeight(const TQelFeature& fe) {
  // A feature without a shape needs no check of its own: dynamic_cast of a null pointer gives
  // null, so both tests fail and -3 is returned. A width of 250000 gives 25.
  const TQelShape* s = fe.Shape();
  if (auto* pr = dynamic_cast<const TQelShPrimitive*>(s)) return int32_t(Round(pr->Width() / 10000.0));
  if (auto* dt = dynamic_cast<const TQelShDrillTool*>(s)) return int32_t(Round(dt->Width() / 10000.0));
  return -3;
}

}  // namespace

TDxfOutParser::TDxfOutParser(qsizetype spillAt) : fSpillAt(spillAt) {}

// Defined here, where QTemporaryFile is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TDxfOutParser::~TDxfOutParser() = default;

// The first match wins, so a longer prefix must stand before the shorter one that contains it:
// "02-SP1" gives 32 and "02-X" gives 30, but with the "02-" test first both would give 30.
int TDxfOutParser::LayerColor(const QString& name) {
  const auto is = [&](const char* s) { return name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
  const auto starts = [&](const char* s) { return name.startsWith(QLatin1String(s), Qt::CaseInsensitive); };
  if (is("01-R100")) return 22;
  if (is("01-RL75")) return 20;
  if (starts("01-TP-R1")) return 40;
  if (starts("01-TP-RL")) return 42;
  if (starts("02-SP")) return 32;
  if (starts("02-")) return 30;
  if (starts("03-TIB")) return 212;
  if (starts("03-")) return 210;
  if (starts("TIB ")) return 172;
  if (starts("Solder mask")) return 94;
  if (starts("Legend")) return 9;
  return 0;
}

// Adds the layer to the sorted list (names compare without regard to case, like the layer table
// of a drawing) and gives the name as written: a line break inside a group value would end the
// group, so line breaks become blanks.
const QByteArray& TDxfOutParser::useLayer(const QString& layer) {
  // Entities usually come in runs on one layer, so the last name is kept with its encoded bytes.
  // The isNull test matters because a null QString equals an empty one: without it, an empty name
  // on the first call would count as already known and never reach fLayers.
  if (!fLastLayerName.isNull() && layer == fLastLayerName) return fLastLayerBytes;
  QString name = layer;
  // The pair is replaced first, so that "A\r\nB" becomes "A B" with one blank instead of two.
  name.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
  const auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
  const auto it = std::lower_bound(fLayers.begin(), fLayers.end(), name, less);
  // The first spelling stays in the table: after "Top", the name "TOP" adds no entry, though its
  // entities still carry "TOP".
  if (it == fLayers.end() || it->compare(name, Qt::CaseInsensitive) != 0) fLayers.insert(it, name);
  fLastLayerName = layer;
  // The reference returned is to this member, so it holds only until a call with another layer
  // name.
  fLastLayerBytes = Codec1252::encode(name);
  return fLastLayerBytes;
}

// Moves the entities made so far to the temporary file; the buffer keeps its capacity for the next.
void TDxfOutParser::spill() {
  if (!fSpill) {
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open()) {
      // Set once and never cleared: entityHeader then stops calling spill, and the buffer simply
      // goes on growing.
      fSpillFailed = true;
      return;
    }
    // Assigned only after open has succeeded, so a non-null fSpill means there is a file to read
    // back.
    fSpill = std::move(file);
  }
  // Flushed at once: WriteTo reads the file back through a handle of its own.
  if (fSpill->write(fEntities) != fEntities.size() || !fSpill->flush())
    throw EFileError(QStringLiteral("Cannot write the drawing's temporary file: ") +
                     fSpill->errorString());
  fEntities.truncate(0);
}

void TDxfOutParser::entityHeader(const char* entity, const QString& layer, int32_t linewt) {
  // Checked before the first group of the new entity, when the buffer holds whole entities only.
  // The buffer can therefore pass fSpillAt by the length of one entity.
  if (fEntities.size() >= fSpillAt && !fSpillFailed) spill();
  const QByteArray& name = useLayer(layer);
  group(fEntities, 0, entity);
  groupInt(fEntities, 5, fHandle, 16);
  group(fEntities, 330, "0");
  group(fEntities, 100, "AcDbEntity");
  group(fEntities, 8, name);
  group(fEntities, 6, "Continuous");
  group(fEntities, 62, "7");
  groupInt(fEntities, 370, linewt);
  // Each entity takes one handle, counting from 64, which is written as 40. head relies on fHandle
  // being the next free one.
  ++fHandle;
}

void TDxfOutParser::Line(TQelPoint ps, TQelPoint pe, const QString& layer, int32_t linewt) {
  entityHeader("LINE", layer, linewt);
  group(fEntities, 100, "AcDbLine");
  point(fEntities, 0, ps);
  point(fEntities, 1, pe);
}

// The centre is in board units, but r is already in millimetres and the angles are in degrees. DXF
// draws an arc counter-clockwise from group 50 to group 51, so callers must swap the ends of a
// clockwise arc.
void TDxfOutParser::Arc(TQelPoint p, float r, float ss, float se, const QString& layer, int32_t linewt) {
  entityHeader("ARC", layer, linewt);
  group(fEntities, 100, "AcDbCircle");
  point(fEntities, 0, p);
  groupReal(fEntities, 40, double(r));
  group(fEntities, 100, "AcDbArc");
  groupReal(fEntities, 50, double(ss));
  groupReal(fEntities, 51, double(se));
}

void TDxfOutParser::Circle(TQelPoint p, float r, const QString& layer, int32_t linewt) {
  entityHeader("CIRCLE", layer, linewt);
  group(fEntities, 100, "AcDbCircle");
  point(fEntities, 0, p);
  groupReal(fEntities, 40, double(r));
}

void TDxfOutParser::Point(TQelPoint p, const QString& layer) {
  entityHeader("POINT", layer, -3);
  group(fEntities, 100, "AcDbPoint");
  point(fEntities, 0, p);
}

// Written as four separate LINE entities, so a box uses four handles.
void TDxfOutParser::Box(const TQelBox& b, const QString& layer, int32_t linewt) {
  const TQelPoint nw(b.W, b.N), ne(b.E, b.N), se(b.E, b.S), sw(b.W, b.S);
  Line(nw, ne, layer, linewt);
  Line(ne, se, layer, linewt);
  Line(se, sw, layer, linewt);
  Line(sw, nw, layer, linewt);
}

// The layer name is passed in, not taken from the feature. A feature of none of these types writes
// nothing.
void TDxfOutParser::QelFeature(const TQelFeature& fe, const QString& layer) {
  if (auto* a = dynamic_cast<const TQelFeArc*>(&fe))
    QelArc(*a, layer);
  else if (auto* h = dynamic_cast<const TQelFeHoleItem*>(&fe))
    QelHole(*h, layer);
  else if (auto* l = dynamic_cast<const TQelFeLine*>(&fe))
    QelLine(*l, layer);
  else if (auto* p = dynamic_cast<const TQelFePadItem*>(&fe))
    QelPad(*p, layer);
  else if (auto* s = dynamic_cast<const TQelFeSlotItem*>(&fe))
    QElSlot(*s, layer);  // rout paths: without this branch a rout layer's drawing came out empty
}

void TDxfOutParser::QelArc(const TQelFeArc& fe, const QString& layer) {
  const TQelPoint c = fe.Center();
  const float r = float(fe.Radius() / 1000000.0);
  const float a0 = float(c.AngleTo(fe.Location())), a1 = float(c.AngleTo(fe.EndLocation()));
  // A clockwise quarter from 90° to 0° covers the same curve as a counter-clockwise one from 0° to
  // 90°, so swapping the angles is enough.
  if (fe.ClockWise())
    Arc(c, r, a1, a0, layer, lineWeight(fe));
  else
    Arc(c, r, a0, a1, layer, lineWeight(fe));
}

void TDxfOutParser::QelLine(const TQelFeLine& fe, const QString& layer) {
  Line(fe.Location(), fe.EndLocation(), layer, lineWeight(fe));
}

void TDxfOutParser::QelHole(const TQelFeHoleItem& fe, const QString& layer) {
  const TQelShape* s = fe.Shape();
  int32_t width = 0;
  if (auto* dt = dynamic_cast<const TQelShDrillTool*>(s))
    width = dt->Width();
  else if (s)
    width = 2 * s->GetRadius();
  // The divisor halves the width and converts to millimetres in one step: a 300000 wide tool gives
  // radius 0.15. Without a shape the width stays 0 and the circle has radius 0. The outline weight
  // is a fixed 0.10 mm.
  Circle(fe.Location(), float(width / 2000000.0), layer, 10);
}

void TDxfOutParser::QelPad(const TQelFePadItem& fe, const QString& layer) {
  const TQelShape* s = fe.Shape();
  // A pad without a shape gets a style outside the round group below, and so is drawn as its bound
  // box.
  const TQelShapeStyleEnum style = s ? s->GetShapeStyle() : ShsShape;
  // Hexagons and octagons are also drawn as plain circles of the shape's radius.
  if (s && (style == ShsRound || style == ShsHexagon || style == ShsOctagon || style == ShsDonut || style == ShsDrillTool))
    Circle(fe.Location(), float(s->GetRadius() / 1000000.0), layer, 10);
  else
    Box(fe.BoundBox, layer, 10);
}

void TDxfOutParser::QElSlot(const TQelFeSlotItem& fe, const QString& layer) {
  const bool contour = fe.Name().compare(QLatin1String("Outer"), Qt::CaseInsensitive) == 0 ||
                       fe.Name().compare(QLatin1String("Inner"), Qt::CaseInsensitive) == 0;
  // Contours get a thin 0.10 mm outline; other slots are drawn at the width of their tool.
  const int32_t wt = contour ? 10 : lineWeight(fe);
  // A step stores only its end, so cur carries the start of the next one.
  TQelPoint cur = fe.Location();
  const TQelListPolyStep& steps = fe.Segments();
  for (qsizetype i = 0; i < steps.Count(); ++i) {
    const TQelPolyStepItem& s = *steps.GetItem(i);
    if (!s.IsArc()) {
      Line(cur, s.EndLocation, layer, wt);
    } else {
      const float r = float(cur.DistanceBetween(s.Center) / 1000000.0);
      const float a0 = float(s.Center.AngleTo(cur)), a1 = float(s.Center.AngleTo(s.EndLocation));
      // Any arc type other than psCCWArc is taken as clockwise and has its angles swapped, as in
      // QelArc.
      if (s.PolyStepType() == psCCWArc)
        Arc(s.Center, r, a0, a1, layer, wt);
      else
        Arc(s.Center, r, a1, a0, layer, wt);
    }
    cur = s.EndLocation;
  }
}

void TDxfOutParser::QElLayer(const TQelLayerItem* lay) {
  if (!lay) return;
  const QString name = lay->FLayerID.LayerName();
  for (qsizetype i = 0; i < lay->FSets.Count(); ++i) {
    const TQelSetItem* set = lay->FSets.GetItem(i);
    for (qsizetype j = 0; j < set->FeatureCount(); ++j) QelFeature(*set->Features().Features(j), name);
  }
}

std::unique_ptr<QBuffer> TDxfOutParser::LayerToDxf(const TQelLayerItem* lay) {
  TDxfOutParser w;
  if (lay) {
    w.fBounds = lay->BoundBox();
    // An estimate of 170 bytes per feature, capped because the buffer is spilled near that size
    // anyway: 10000 features reserve 1700000 bytes, while 100000 stop at 4198400 with the default
    // threshold.
    w.fEntities.reserve(
        qsizetype(std::min<int64_t>(int64_t(lay->FeatureCount()) * 170, w.fSpillAt + 4096)));
  }
  // A null layer adds nothing, which leaves a complete drawing with an empty entity section.
  w.QElLayer(lay);
  return w.ToStream();
}

namespace {

// Closes the ENTITIES section that head leaves open. The codes are already padded as appendGroup
// would do it, and sizeof counts the terminating null, hence the -1 where it is used.
constexpr char kFooter[] = "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";

void writeAll(QIODevice& out, const char* data, qint64 size) {
  if (out.write(data, size) != size)
    throw EFileError(QStringLiteral("Cannot write the drawing: ") + out.errorString());
}

void writeAll(QIODevice& out, const QByteArray& data) {
  writeAll(out, data.constData(), data.size());
}

}  // namespace

// Must add up the same four pieces that WriteTo writes; a piece added there has to be counted here
// too.
qint64 TDxfOutParser::Size() const {
  const qint64 spilled = fSpill ? fSpill->size() : 0;
  return head().size() + spilled + fEntities.size() + qint64(sizeof kFooter) - 1;
}

std::unique_ptr<QBuffer> TDxfOutParser::ToStream() const {
  auto buf = std::make_unique<QBuffer>();
  buf->buffer().reserve(Size());
  buf->open(QIODevice::ReadWrite);
  WriteTo(*buf);
  buf->seek(0);
  return buf;
}

void TDxfOutParser::WriteTo(QIODevice& out) const {
  writeAll(out, head());
  if (fSpill) {
    // Reading through a second handle leaves the write position of fSpill alone, so later spills
    // still append at its end.
    QFile in(fSpill->fileName());
    if (!in.open(QIODevice::ReadOnly))
      throw EFileError(QStringLiteral("Cannot read the drawing's temporary file: ") +
                       in.errorString());
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (qint64 left = fSpill->size(); left > 0;) {
      const qint64 n = in.read(chunk.data(), std::min<qint64>(left, chunk.size()));
      // An early end of the file counts as an error as well, so a shortened drawing is not passed
      // off as complete.
      if (n <= 0)
        throw EFileError(QStringLiteral("Cannot read the drawing's temporary file: ") +
                         in.errorString());
      writeAll(out, chunk.constData(), n);
      left -= n;
    }
  }
  writeAll(out, fEntities);
  writeAll(out, kFooter, qint64(sizeof kFooter) - 1);
}

// Everything before the first entity: header, tables and the start of the entity section.
QByteArray TDxfOutParser::head() const {
  // A margin of 1 mm on every side of the bounds: an east edge at 50000000 is written as 51.0. The
  // 64-bit type keeps the sums from overflowing 32 bits.
  const int64_t grow = 1000000;
  QByteArray s;
  s.reserve(4096 + 200 * fLayers.size());
  group(s, 0, "SECTION");
  group(s, 2, "HEADER");
  group(s, 9, "$ACADVER");  // readers refuse a drawing that does not name its version
  group(s, 1, "AC1015");
  group(s, 9, "$AUNITS");
  group(s, 70, "0");
  group(s, 9, "$EXTMAX");
  group(s, 10, dxfReal(double(fBounds.E + grow) / 1e6));
  group(s, 20, dxfReal(double(fBounds.N + grow) / 1e6));
  group(s, 9, "$EXTMIN");
  group(s, 10, dxfReal(double(fBounds.W - grow) / 1e6));
  group(s, 20, dxfReal(double(fBounds.S - grow) / 1e6));
  group(s, 9, "$INSUNITS");
  // 4 stands for millimetres, which matches the division by 1e6 used for coordinates.
  group(s, 70, "4");
  group(s, 9, "$LUNITS");
  group(s, 70, "4");
  group(s, 9, "$PLINEWID");
  group(s, 40, "0.1");
  group(s, 9, "$TRACEWID");
  group(s, 40, "1.0");
  group(s, 0, "ENDSEC");
  group(s, 0, "SECTION");
  group(s, 2, "TABLES");
  group(s, 0, "TABLE");
  group(s, 2, "LTYPE");
  // The fixed handles 1, 2 and 11 of the tables lie below both the layer and the entity handles.
  // Group 330 names the owner, so changing a table's handle means changing it in its records too.
  group(s, 5, "1");
  group(s, 330, "0");
  group(s, 100, "AcDbSymbolTable");
  group(s, 70, "1");
  group(s, 0, "LTYPE");
  group(s, 5, "11");
  group(s, 330, "1");
  group(s, 100, "AcDbSymbolTableRecord");
  group(s, 100, "AcDbLinetypeTableRecord");
  group(s, 2, "CONTINUOUS");
  group(s, 70, "0");
  group(s, 3, "Solid line");
  group(s, 72, "65");
  group(s, 73, "0");
  group(s, 40, "0.0");
  group(s, 0, "ENDTAB");
  group(s, 0, "TABLE");
  group(s, 2, "LAYER");
  group(s, 5, "2");
  group(s, 330, "0");
  group(s, 100, "AcDbSymbolTable");
  group(s, 70, "1");
  // With no entities yet, the standard layer "0" keeps the table from being empty.
  const QStringList layers = fLayers.isEmpty() ? QStringList{QStringLiteral("0")} : fLayers;
  // Layers are numbered from hex 21 while they stay below the first entity handle (hex 40); a
  // drawing with more layers numbers them after the last entity, so no handle repeats.
  int32_t handle = layers.size() <= 64 - 33 ? 33 : fHandle;
  // Up to 31 layers fit, as hex 21 to 3F; with 32 the numbering starts at fHandle. fHandle itself
  // is not advanced, so the drawing can be built again after more entities.
  for (const QString& name : layers) {
    group(s, 0, "LAYER");
    group(s, 5, hex(handle++));
    group(s, 330, "2");
    group(s, 100, "AcDbSymbolTableRecord");
    group(s, 100, "AcDbLayerTableRecord");
    // Encoded just as in useLayer, so that the table's name agrees with group 8 of the entities.
    group(s, 2, Codec1252::encode(name));
    group(s, 70, "0");
    groupInt(s, 62, LayerColor(name));
    group(s, 6, "CONTINUOUS");
    group(s, 370, "-3");
    group(s, 390, "F");
  }
  group(s, 0, "ENDTAB");
  group(s, 0, "ENDSEC");
  group(s, 0, "SECTION");
  group(s, 2, "ENTITIES");
  return s;
}
