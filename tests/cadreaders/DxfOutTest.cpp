// The DXF writer: group text for the cases whose numbers matter, then every drawing read back by
// ezdxf (its audit must find nothing) and by our own DXF reader.

#include "cadreaders/DxfTestKit.h"  // ezdxfPython()
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "cadreaders/QelDxfParser.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "writers/QelDxfOut.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

constexpr int32_t kMm = 1000000;
TQelPoint mmPoint(double x, double y) { return TQelPoint(int32_t(std::lround(x * kMm)), int32_t(std::lround(y * kMm))); }

QString text(const std::unique_ptr<QBuffer>& b) { return QString::fromLatin1(b->data()); }

// ezdxf loads the drawing and reports the audit's errors, the layers with handle and colour and
// every entity with what the tests look at.
const char* const kEzdxfScript = R"PY(
import ezdxf, json, sys
doc = ezdxf.readfile(sys.argv[1])
out = {"layers": [], "entities": []}
hdr = doc.header
out["header"] = {"extmin": list(hdr.get("$EXTMIN", (0, 0, 0)))[:2], "extmax": list(hdr.get("$EXTMAX", (0, 0, 0)))[:2],
                 "insunits": hdr.get("$INSUNITS", -1), "lunits": hdr.get("$LUNITS", -1)}
for l in doc.layers:
    out["layers"].append({"name": l.dxf.name, "handle": l.dxf.handle, "color": l.dxf.color})
for e in doc.modelspace():
    d = {"type": e.dxftype(), "handle": e.dxf.handle, "layer": e.dxf.layer, "lw": e.dxf.lineweight}
    if e.dxftype() in ("CIRCLE", "ARC"):
        d["r"] = e.dxf.radius
    if e.dxftype() == "ARC":
        d["a0"] = e.dxf.start_angle
        d["a1"] = e.dxf.end_angle
    if e.dxftype() in ("CIRCLE", "ARC"):
        d["c"] = [e.dxf.center.x, e.dxf.center.y]
    if e.dxftype() == "LINE":
        d["s"] = [e.dxf.start.x, e.dxf.start.y]
        d["e"] = [e.dxf.end.x, e.dxf.end.y]
    out["entities"].append(d)
# Read before the audit, which snaps line weights to the standard set (10 becomes 13).
out["errors"] = len(doc.audit().errors)
print(json.dumps(out))
)PY";

QJsonObject ezdxfRead(const QByteArray& dxf) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("drawing.dxf"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(dxf);
  f.close();
  QProcess p;
  p.start(ezdxfPython(), {QStringLiteral("-c"), QString::fromLatin1(kEzdxfScript), path});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) {
    ADD_FAILURE() << p.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

bool haveEzdxf() {
  static const bool have = !ezdxfPython().isEmpty();
  return have;
}

// A rout layer with each kind of feature the writer knows, and one it skips.
std::unique_ptr<TQelLayerItem> sampleLayer() {
  auto layer = std::make_unique<TQelLayerItem>(256);
  layer->AddShape(std::make_unique<TQelShDrillTool>(kMm, false));
  TQelShape* drill = layer->LastShape();
  layer->AddShape(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  TQelShape* round = layer->LastShape();
  layer->AddShape(std::make_unique<TQelShPolygonShape>(TQelPolygon::CreateRectangle(kMm, kMm)));
  TQelShape* poly = layer->LastShape();
  layer->AddShape(std::make_unique<TQelShRect>(2 * kMm, kMm, ShRect, 0.0f));
  TQelShape* rect = layer->LastShape();
  layer->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(5, 5), drill, false));         // 40
  layer->AddFeature(std::make_unique<TQelFeLine>(mmPoint(0, 0), mmPoint(10, 0), round));   // 41
  layer->AddFeature(std::make_unique<TQelFeLine>(mmPoint(0, 1), mmPoint(10, 1), poly));    // 42
  layer->AddFeature(std::make_unique<TQelFeArc>(mmPoint(1, 0), mmPoint(0, -1), mmPoint(0, 0), true, round));  // 43
  layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(20, 20), round));              // 44
  layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(30, 20), rect));               // 45..48
  auto slot = std::make_unique<TQelFeSlotItem>(mmPoint(0, 0), drill, false);
  slot->SetName(QStringLiteral("outer"));
  slot->Segments().AddLine(mmPoint(10, 0));
  slot->Segments().AddArc(mmPoint(10, 10), mmPoint(10, 5), psCCWArc);
  slot->Segments().AddLine(mmPoint(0, 0));
  layer->AddFeature(std::move(slot));  // 49..4B
  layer->CalculateBoundingBox(true);
  return layer;
}

// An aperture 2 x 1 mm that reports whichever style a case asks for, so that every style reaches the pad writer.
class StyledShape final : public TQelShape {
public:
  StyledShape(TQelShapeStyleEnum style, int32_t radius) : fStyle(style), fRadius(radius) {}
  TQelShapeStyleEnum GetShapeStyle() const override { return fStyle; }
  int32_t GetRadius() const override { return fRadius; }

private:
  TQelShapeStyleEnum fStyle;
  int32_t fRadius;
};

double coord(const QJsonObject& e, const char* key, int i) { return e[QLatin1String(key)].toArray()[i].toDouble(); }

}  // namespace

TEST(DxfOutTest, EmptyDrawingHasLayerZeroAndUnitExtents) {
  TDxfOutParser w;
  const QString t = text(w.ToStream());
  EXPECT_TRUE(t.startsWith(QStringLiteral("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("$EXTMAX\r\n 10\r\n1.0\r\n 20\r\n1.0\r\n  9\r\n$EXTMIN\r\n 10\r\n-1.0\r\n 20\r\n-1.0\r\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("  0\r\nLAYER\r\n  5\r\n21\r\n330\r\n2\r\n100\r\nAcDbSymbolTableRecord\r\n"
                                        "100\r\nAcDbLayerTableRecord\r\n  2\r\n0\r\n 70\r\n0\r\n 62\r\n0\r\n"
                                        "  6\r\nCONTINUOUS\r\n370\r\n-3\r\n390\r\nF\r\n  0\r\nENDTAB\r\n")));
  EXPECT_TRUE(t.endsWith(QStringLiteral("  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n")));
  if (haveEzdxf()) { EXPECT_EQ(ezdxfRead(w.ToStream()->data())[QStringLiteral("errors")].toInt(), 0); }
}

TEST(DxfOutTest, LayerColoursByName) {
  const struct {
    const char* name;
    int colour;
  } cases[] = {{"01-R100", 22},    {"01-r100", 22},   {"01-R1000", 0},   {"01-RL75", 20},       {"01-TP-R1x", 40},
               {"01-TP-RLx", 42},  {"02-SP-Top", 32}, {"02-Bottom", 30}, {"03-TIB-1", 212},     {"03-x", 210},
               {"TIB pins", 172},  {"solder mask top", 94}, {"Legend", 9}, {"Copper", 0}};
  for (const auto& c : cases) EXPECT_EQ(TDxfOutParser::LayerColor(QLatin1String(c.name)), c.colour) << c.name;
}

// A whole layer: the entity text of the cases whose numbers matter, then ezdxf's reading of
// every entity (type, handle, layer, weight, radius, angles) and our own reader's.
TEST(DxfOutTest, LayerToDxfReadsBack) {
  auto layer = sampleLayer();
  const auto stream = TDxfOutParser::LayerToDxf(layer.get());
  const QString t = text(stream);
  const QString layerName = layer->FLayerID.LayerName();
  EXPECT_TRUE(t.contains(QStringLiteral("  0\r\nCIRCLE\r\n  5\r\n40\r\n330\r\n0\r\n100\r\nAcDbEntity\r\n  8\r\n") + layerName +
                         QStringLiteral("\r\n  6\r\nContinuous\r\n 62\r\n7\r\n370\r\n10\r\n100\r\nAcDbCircle\r\n"
                                        " 10\r\n5.0\r\n 20\r\n5.0\r\n 40\r\n0.5\r\n")));
  EXPECT_TRUE(t.contains(QStringLiteral(" 40\r\n1.0\r\n100\r\nAcDbArc\r\n 50\r\n-90.0\r\n 51\r\n0.0\r\n")));

  if (!haveEzdxf()) QEL_PEER_MISSING("python3-ezdxf");
  const QJsonObject r = ezdxfRead(stream->data());
  EXPECT_EQ(r[QStringLiteral("errors")].toInt(), 0);
  // Where each entity lies: a line's start and end, a circle's or arc's centre (twice).
  struct Want {
    const char* type;
    const char* handle;
    int lw;
    double r;
    double at[4];
  } want[] = {{"CIRCLE", "40", 10, 0.5, {5, 5, 5, 5}},    {"LINE", "41", 20, 0, {0, 0, 10, 0}},
              {"LINE", "42", -3, 0, {0, 1, 10, 1}},      {"ARC", "43", 20, 1, {0, 0, 0, 0}},
              {"CIRCLE", "44", 10, 0.1, {20, 20, 20, 20}}, {"LINE", "45", 10, 0, {29, 20.5, 31, 20.5}},
              {"LINE", "46", 10, 0, {31, 20.5, 31, 19.5}}, {"LINE", "47", 10, 0, {31, 19.5, 29, 19.5}},
              {"LINE", "48", 10, 0, {29, 19.5, 29, 20.5}}, {"LINE", "49", 10, 0, {0, 0, 10, 0}},
              {"ARC", "4A", 10, 5, {10, 5, 10, 5}},      {"LINE", "4B", 10, 0, {10, 10, 0, 0}}};
  const QJsonArray ents = r[QStringLiteral("entities")].toArray();
  ASSERT_EQ(ents.size(), qsizetype(std::size(want)));
  for (qsizetype i = 0; i < ents.size(); ++i) {
    const QJsonObject e = ents[i].toObject();
    EXPECT_EQ(e[QStringLiteral("type")].toString(), QLatin1String(want[i].type)) << i;
    EXPECT_EQ(e[QStringLiteral("handle")].toString(), QLatin1String(want[i].handle)) << i;
    EXPECT_EQ(e[QStringLiteral("layer")].toString(), layerName) << i;
    EXPECT_EQ(e[QStringLiteral("lw")].toInt(), want[i].lw) << i;
    if (want[i].r > 0) { EXPECT_NEAR(e[QStringLiteral("r")].toDouble(), want[i].r, 1e-6) << i; }
    const bool line = QLatin1String(want[i].type) == QLatin1String("LINE");
    const double at[4] = {coord(e, line ? "s" : "c", 0), coord(e, line ? "s" : "c", 1), coord(e, line ? "e" : "c", 0),
                          coord(e, line ? "e" : "c", 1)};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(at[k], want[i].at[k], 1e-6) << i << " " << k;
  }
  const QJsonObject slotArc = ents[10].toObject();
  EXPECT_NEAR(slotArc[QStringLiteral("a0")].toDouble(), -90, 1e-6);
  EXPECT_NEAR(slotArc[QStringLiteral("a1")].toDouble(), 90, 1e-6);

  // Our reader draws every entity back onto one layer.
  QBuffer again(&const_cast<QByteArray&>(stream->buffer()));
  again.open(QIODevice::ReadOnly);
  QString report;
  auto read = TDxfParser::Parse(again, QStringLiteral("drawing.dxf"), report);
  ASSERT_TRUE(read) << report.toStdString();
  EXPECT_GE(read->FeatureCount(), 12) << report.toStdString();
}

// A layer well away from the origin: the drawing's extents are the layer's box grown by 1 mm, east
// and north in $EXTMAX, west and south in $EXTMIN, and its unit is the millimetre, as a reader
// takes them from the header.
TEST(DxfOutTest, LayerExtentsAndUnitsAwayFromTheOrigin) {
  TQelLayerItem layer(1280);
  layer.AddShape(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  layer.AddFeature(
      std::make_unique<TQelFeLine>(mmPoint(150, 40), mmPoint(230, 90), layer.LastShape()));
  layer.CalculateBoundingBox(true);
  ASSERT_EQ(layer.BoundBox(), TQelBox(mmPoint(149.9, 39.9), mmPoint(230.1, 90.1)));
  const auto stream = TDxfOutParser::LayerToDxf(&layer);
  const QString t = text(stream);
  EXPECT_TRUE(t.contains(QStringLiteral(
      "  9\r\n$EXTMAX\r\n 10\r\n231.1\r\n 20\r\n91.1\r\n"
      "  9\r\n$EXTMIN\r\n 10\r\n148.9\r\n 20\r\n38.9\r\n"
      "  9\r\n$INSUNITS\r\n 70\r\n4\r\n  9\r\n$LUNITS\r\n 70\r\n4\r\n")))
      << t.left(400).toStdString();

  if (!haveEzdxf()) QEL_PEER_MISSING("python3-ezdxf");
  const QJsonObject r = ezdxfRead(stream->data());
  EXPECT_EQ(r[QStringLiteral("errors")].toInt(), 0);
  const QJsonObject h = r[QStringLiteral("header")].toObject();
  EXPECT_NEAR(coord(h, "extmin", 0), 148.9, 1e-6);
  EXPECT_NEAR(coord(h, "extmin", 1), 38.9, 1e-6);
  EXPECT_NEAR(coord(h, "extmax", 0), 231.1, 1e-6);
  EXPECT_NEAR(coord(h, "extmax", 1), 91.1, 1e-6);
  EXPECT_EQ(h[QStringLiteral("insunits")].toInt(), 4);  // millimetres
  EXPECT_EQ(h[QStringLiteral("lunits")].toInt(), 4);
  const QJsonObject line = r[QStringLiteral("entities")].toArray()[0].toObject();
  EXPECT_NEAR(coord(line, "s", 0), 150, 1e-6);
  EXPECT_NEAR(coord(line, "e", 1), 90, 1e-6);
}

// Forty layers keep every handle unique; a line break in a layer name does not break the file.
TEST(DxfOutTest, ManyLayersKeepHandlesUnique) {
  for (int layers : {31, 40}) {
    TDxfOutParser w;
    for (int i = 0; i < layers; ++i)
      w.Point(mmPoint(i, 0), QStringLiteral("L%1").arg(i, 2, 10, QChar('0')) + (i == 0 ? QStringLiteral("\r\nx") : QString()));
    const auto stream = w.ToStream();
    if (!haveEzdxf()) QEL_PEER_MISSING("python3-ezdxf");
    const QJsonObject r = ezdxfRead(stream->data());
    EXPECT_EQ(r[QStringLiteral("errors")].toInt(), 0) << layers;
    std::set<QString> handles;
    int ours = 0;
    for (const auto* key : {"layers", "entities"})
      for (const QJsonValue& v : r[QLatin1String(key)].toArray()) {
        const QJsonObject o = v.toObject();
        if (QLatin1String(key) == QLatin1String("layers") && !o[QStringLiteral("name")].toString().startsWith('L'))
          continue;  // the layers ezdxf adds of its own
        ++ours;
        EXPECT_TRUE(handles.insert(o[QStringLiteral("handle")].toString()).second) << o[QStringLiteral("handle")].toString().toStdString();
      }
    EXPECT_EQ(ours, 2 * layers);
    const QJsonArray ents = r[QStringLiteral("entities")].toArray();
    EXPECT_EQ(ents[0].toObject()[QStringLiteral("handle")].toString(), QStringLiteral("40"));
    EXPECT_EQ(ents[0].toObject()[QStringLiteral("layer")].toString(), QStringLiteral("L00 x"));
  }
}

// Entities beyond the spill size go to a temporary file: the drawing is the same text as when they
// stay in memory (also drawn again after more entities, and when no temporary file can be made),
// and the file goes with the writer. Forty layers put the layer table's handles after the last
// entity, so the header depends on everything drawn.
TEST(DxfOutTest, SpilledEntitiesGiveTheSameDrawing) {
  const auto layer = sampleLayer();
  const auto draw = [&](TDxfOutParser& w, int from, int to) {
    for (int i = from; i < to; ++i) {
      w.QElLayer(layer.get());
      w.Point(mmPoint(i, 1), QStringLiteral("P%1").arg(i));
    }
  };
  TDxfOutParser memory(std::numeric_limits<qsizetype>::max());
  draw(memory, 0, 20);
  const QByteArray first = memory.ToStream()->data();
  draw(memory, 20, 40);
  const QByteArray whole = memory.ToStream()->data();

  const QByteArray savedTmp = qgetenv("TMPDIR");
  for (bool usable : {true, false}) {
    // Unusable: a file where the temporary folder should be, below which nothing can be made
    // (a missing folder would not do: the system's temporary path then falls back to "/").
    QTemporaryDir tmp;
    const QString notAFolder = tmp.filePath(QStringLiteral("file"));
    if (!usable) QFile(notAFolder).open(QIODevice::WriteOnly);
    qputenv("TMPDIR", (usable ? tmp.path() : notAFolder).toLocal8Bit());
    {
      TDxfOutParser w(200);
      draw(w, 0, 20);
      EXPECT_EQ(w.ToStream()->data(), first) << usable;
      draw(w, 20, 40);
      QBuffer out;
      out.open(QIODevice::WriteOnly);
      w.WriteTo(out);
      EXPECT_EQ(out.data(), whole) << usable;
      EXPECT_EQ(w.Size(), whole.size()) << usable;
      EXPECT_EQ(w.ToStream()->data(), whole) << usable;
      EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1);  // the spill, or "file"
    }
    const QStringList left = usable ? QStringList() : QStringList{QStringLiteral("file")};
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), left) << usable;  // the spill went too
  }
  if (savedTmp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", savedTmp);

  // A device that refuses the bytes is an error, not a shorter drawing.
  QBuffer readOnly;
  readOnly.open(QIODevice::ReadOnly);
  EXPECT_THROW(memory.WriteTo(readOnly), EFileError);
}

// The writer's own number formatting gives FormatFloat's text for every kind of value it meets:
// halves, carries, tiny and negative values, single-precision coordinates.
TEST(DxfOutTest, RealsMatchFormatFloat) {
  std::vector<double> values{0.0, 2.0, -2.0, 0.1234567, 0.0078125, -0.0078125, 0.0000005, 0.0000004, -0.0000004,
                             9.9999995, 99999.9999996, 1.005, 2.675, 123456789.125, -0.5, 1e-9, 360.0, -90.0};
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int32_t nm = int32_t(seed);
    values.push_back(double(float(nm / 1000000.0)));
    values.push_back(double(nm % 100000) / 1e6);
  }
  for (double v : values) ASSERT_EQ(dxfReal(v), FormatFloat(QStringLiteral("0.0#####"), v).toLatin1()) << v;
}

// Round-like pads (round, hexagon, octagon, donut, drill tool) become a CIRCLE of the aperture's
// radius about the pad; every other style becomes the four sides of the pad's bounding box.
TEST(DxfOutTest, PadStylesGiveCircleOrBox) {
  const std::set<TQelShapeStyleEnum> round{ShsRound, ShsHexagon, ShsOctagon, ShsDonut, ShsDrillTool};
  const TQelPoint at = mmPoint(10, 20);
  TDxfOutParser w;
  std::vector<TQelShapeStyleEnum> styles;
  for (int st = ShsShape; st <= ShsSplitCross; ++st) {
    const auto style = TQelShapeStyleEnum(st);
    styles.push_back(style);
    StyledShape shape(style, 750000);
    shape.BoundBox = TQelBox(-kMm, -kMm / 2, kMm, kMm / 2);
    TQelFePadItem pad(at, &shape);
    w.QelPad(pad, QStringLiteral("S%1").arg(st));
  }
  const QByteArray dxf = w.ToStream()->data();

  if (!haveEzdxf()) QEL_PEER_MISSING("python3-ezdxf");
  const QJsonObject r = ezdxfRead(dxf);
  EXPECT_EQ(r[QStringLiteral("errors")].toInt(), 0);
  std::map<QString, std::vector<QJsonObject>> byLayer;
  for (const auto& v : r[QStringLiteral("entities")].toArray()) {
    const QJsonObject e = v.toObject();
    byLayer[e[QStringLiteral("layer")].toString()].push_back(e);
  }
  // The box's sides in order: north, east, south, west.
  const double sides[4][4] = {{9, 20.5, 11, 20.5}, {11, 20.5, 11, 19.5}, {11, 19.5, 9, 19.5}, {9, 19.5, 9, 20.5}};
  for (TQelShapeStyleEnum style : styles) {
    const std::vector<QJsonObject>& ents = byLayer[QStringLiteral("S%1").arg(int(style))];
    SCOPED_TRACE(testing::Message() << "style " << int(style));
    if (round.count(style)) {
      ASSERT_EQ(ents.size(), 1u);
      EXPECT_EQ(ents[0][QStringLiteral("type")].toString(), QStringLiteral("CIRCLE"));
      EXPECT_NEAR(ents[0][QStringLiteral("r")].toDouble(), 0.75, 1e-6);
      EXPECT_NEAR(coord(ents[0], "c", 0), 10, 1e-6);
      EXPECT_NEAR(coord(ents[0], "c", 1), 20, 1e-6);
      EXPECT_EQ(ents[0][QStringLiteral("lw")].toInt(), 10);
    } else {
      ASSERT_EQ(ents.size(), 4u);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ents[i][QStringLiteral("type")].toString(), QStringLiteral("LINE")) << i;
        EXPECT_NEAR(coord(ents[i], "s", 0), sides[i][0], 1e-6) << i;
        EXPECT_NEAR(coord(ents[i], "s", 1), sides[i][1], 1e-6) << i;
        EXPECT_NEAR(coord(ents[i], "e", 0), sides[i][2], 1e-6) << i;
        EXPECT_NEAR(coord(ents[i], "e", 1), sides[i][3], 1e-6) << i;
        EXPECT_EQ(ents[i][QStringLiteral("lw")].toInt(), 10) << i;
      }
    }
  }
}
