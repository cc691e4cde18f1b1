#include "writers/QelDxfOut.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Codec1252.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A group: the code right-aligned in three characters, then the value, each line ended by CR LF.
QString group(int code, const QString& value) {
  return (code < 1000 ? QString::number(code).rightJustified(3) : QString::number(code)) + CrLf + value + CrLf;
}

QString real(double v) { return FormatFloat(QStringLiteral("0.0#####"), v); }
// Entity values pass through single precision, as the drawings always did.
QString realF(float v) { return real(double(v)); }
QString mmF(int64_t nm) { return realF(float(double(nm) / 1000000.0)); }

QString point(int n, TQelPoint p) { return group(10 + n, mmF(p.X)) + group(20 + n, mmF(p.Y)); }

QString hex(int32_t v) { return QString::number(v, 16).toUpper(); }

// The line weight of a feature: a primitive's or drill tool's width in hundredths of a
// millimetre, otherwise "by default" (-3).
int32_t lineWeight(const TQelFeature& fe) {
  const TQelShape* s = fe.Shape();
  if (auto* pr = dynamic_cast<const TQelShPrimitive*>(s)) return int32_t(Round(pr->Width() / 10000.0));
  if (auto* dt = dynamic_cast<const TQelShDrillTool*>(s)) return int32_t(Round(dt->Width() / 10000.0));
  return -3;
}

}  // namespace

TDxfOutParser::TDxfOutParser() = default;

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
QString TDxfOutParser::useLayer(const QString& layer) {
  QString name = layer;
  name.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
  const auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
  const auto it = std::lower_bound(fLayers.begin(), fLayers.end(), name, less);
  if (it == fLayers.end() || it->compare(name, Qt::CaseInsensitive) != 0) fLayers.insert(it, name);
  return name;
}

QString TDxfOutParser::entityHeader(const QString& entity, const QString& layer, int32_t linewt) {
  const QString name = useLayer(layer);
  const QString s = group(0, entity) + group(5, hex(fHandle)) + group(330, QStringLiteral("0")) +
                    group(100, QStringLiteral("AcDbEntity")) + group(8, name) +
                    group(6, QStringLiteral("Continuous")) + group(62, QStringLiteral("7")) +
                    group(370, QString::number(linewt));
  ++fHandle;
  return s;
}

void TDxfOutParser::Line(TQelPoint ps, TQelPoint pe, const QString& layer, int32_t linewt) {
  fEntities += entityHeader(QStringLiteral("LINE"), layer, linewt) + group(100, QStringLiteral("AcDbLine")) +
               point(0, ps) + point(1, pe);
}

void TDxfOutParser::Arc(TQelPoint p, float r, float ss, float se, const QString& layer, int32_t linewt) {
  fEntities += entityHeader(QStringLiteral("ARC"), layer, linewt) + group(100, QStringLiteral("AcDbCircle")) +
               point(0, p) + group(40, realF(r)) + group(100, QStringLiteral("AcDbArc")) + group(50, realF(ss)) +
               group(51, realF(se));
}

void TDxfOutParser::Circle(TQelPoint p, float r, const QString& layer, int32_t linewt) {
  fEntities += entityHeader(QStringLiteral("CIRCLE"), layer, linewt) + group(100, QStringLiteral("AcDbCircle")) +
               point(0, p) + group(40, realF(r));
}

void TDxfOutParser::Point(TQelPoint p, const QString& layer) {
  fEntities += entityHeader(QStringLiteral("POINT"), layer, -3) + group(100, QStringLiteral("AcDbPoint")) + point(0, p);
}

void TDxfOutParser::Box(const TQelBox& b, const QString& layer, int32_t linewt) {
  const TQelPoint nw(b.W, b.N), ne(b.E, b.N), se(b.E, b.S), sw(b.W, b.S);
  Line(nw, ne, layer, linewt);
  Line(ne, se, layer, linewt);
  Line(se, sw, layer, linewt);
  Line(sw, nw, layer, linewt);
}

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
  Circle(fe.Location(), float(width / 2000000.0), layer, 10);
}

void TDxfOutParser::QelPad(const TQelFePadItem& fe, const QString& layer) {
  const TQelShape* s = fe.Shape();
  const TQelShapeStyleEnum style = s ? s->GetShapeStyle() : ShsShape;
  if (s && (style == ShsRound || style == ShsHexagon || style == ShsOctagon || style == ShsDonut || style == ShsDrillTool))
    Circle(fe.Location(), float(s->GetRadius() / 1000000.0), layer, 10);
  else
    Box(fe.BoundBox, layer, 10);
}

void TDxfOutParser::QElSlot(const TQelFeSlotItem& fe, const QString& layer) {
  const bool contour = fe.Name().compare(QLatin1String("Outer"), Qt::CaseInsensitive) == 0 ||
                       fe.Name().compare(QLatin1String("Inner"), Qt::CaseInsensitive) == 0;
  const int32_t wt = contour ? 10 : lineWeight(fe);
  TQelPoint cur = fe.Location();
  const TQelListPolyStep& steps = fe.Segments();
  for (qsizetype i = 0; i < steps.Count(); ++i) {
    const TQelPolyStepItem& s = *steps.GetItem(i);
    if (!s.IsArc()) {
      Line(cur, s.EndLocation, layer, wt);
    } else {
      const float r = float(cur.DistanceBetween(s.Center) / 1000000.0);
      const float a0 = float(s.Center.AngleTo(cur)), a1 = float(s.Center.AngleTo(s.EndLocation));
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
  if (lay) w.fBounds = lay->BoundBox();
  w.QElLayer(lay);
  return w.ToStream();
}

std::unique_ptr<QBuffer> TDxfOutParser::ToStream() const {
  const int64_t grow = 1000000;
  QString s = group(0, QStringLiteral("SECTION")) + group(2, QStringLiteral("HEADER")) +
              // Readers refuse a drawing that does not name its version.
              group(9, QStringLiteral("$ACADVER")) + group(1, QStringLiteral("AC1015")) +
              group(9, QStringLiteral("$AUNITS")) + group(70, QStringLiteral("0")) +
              group(9, QStringLiteral("$EXTMAX")) + group(10, real(double(fBounds.E + grow) / 1e6)) +
              group(20, real(double(fBounds.N + grow) / 1e6)) + group(9, QStringLiteral("$EXTMIN")) +
              group(10, real(double(fBounds.W - grow) / 1e6)) + group(20, real(double(fBounds.S - grow) / 1e6)) +
              group(9, QStringLiteral("$INSUNITS")) + group(70, QStringLiteral("4")) +
              group(9, QStringLiteral("$LUNITS")) + group(70, QStringLiteral("4")) +
              group(9, QStringLiteral("$PLINEWID")) + group(40, QStringLiteral("0.1")) +
              group(9, QStringLiteral("$TRACEWID")) + group(40, QStringLiteral("1.0")) + group(0, QStringLiteral("ENDSEC"));
  s += group(0, QStringLiteral("SECTION")) + group(2, QStringLiteral("TABLES")) + group(0, QStringLiteral("TABLE")) +
       group(2, QStringLiteral("LTYPE")) + group(5, QStringLiteral("1")) + group(330, QStringLiteral("0")) +
       group(100, QStringLiteral("AcDbSymbolTable")) + group(70, QStringLiteral("1")) + group(0, QStringLiteral("LTYPE")) +
       group(5, QStringLiteral("11")) + group(330, QStringLiteral("1")) + group(100, QStringLiteral("AcDbSymbolTableRecord")) +
       group(100, QStringLiteral("AcDbLinetypeTableRecord")) + group(2, QStringLiteral("CONTINUOUS")) +
       group(70, QStringLiteral("0")) + group(3, QStringLiteral("Solid line")) + group(72, QStringLiteral("65")) +
       group(73, QStringLiteral("0")) + group(40, QStringLiteral("0.0")) + group(0, QStringLiteral("ENDTAB"));
  s += group(0, QStringLiteral("TABLE")) + group(2, QStringLiteral("LAYER")) + group(5, QStringLiteral("2")) +
       group(330, QStringLiteral("0")) + group(100, QStringLiteral("AcDbSymbolTable")) + group(70, QStringLiteral("1"));
  const QStringList layers = fLayers.isEmpty() ? QStringList{QStringLiteral("0")} : fLayers;
  // Layers are numbered from hex 21 while they stay below the first entity handle (hex 40); a
  // drawing with more layers numbers them after the last entity, so no handle repeats.
  int32_t handle = layers.size() <= 64 - 33 ? 33 : fHandle;
  for (const QString& name : layers) {
    s += group(0, QStringLiteral("LAYER")) + group(5, hex(handle++)) + group(330, QStringLiteral("2")) +
         group(100, QStringLiteral("AcDbSymbolTableRecord")) + group(100, QStringLiteral("AcDbLayerTableRecord")) +
         group(2, name) + group(70, QStringLiteral("0")) + group(62, QString::number(LayerColor(name))) +
         group(6, QStringLiteral("CONTINUOUS")) + group(370, QStringLiteral("-3")) + group(390, QStringLiteral("F"));
  }
  s += group(0, QStringLiteral("ENDTAB")) + group(0, QStringLiteral("ENDSEC")) + group(0, QStringLiteral("SECTION")) +
       group(2, QStringLiteral("ENTITIES")) + fEntities + group(0, QStringLiteral("ENDSEC")) + group(0, QStringLiteral("EOF"));
  auto buf = std::make_unique<QBuffer>();
  buf->setData(Codec1252::encode(s));  // the drawing's code page, ANSI_1252
  buf->open(QIODevice::ReadWrite);
  buf->seek(0);
  return buf;
}
