#include "SeedPackages.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace server {
namespace {

constexpr int32_t kMm = 1000000;
// The demo board lies 1.2 mm off the origin: its 60 x 40 mm outline is cut with the 2.4 mm outer
// cutter, whose path is to begin at 0,0 as the manufacturing checks have it.
constexpr double kOriginMm = 1.2;

// A point of the demo board, in millimetres from its outline's lower left corner.
TQelPoint mm(double x, double y) {
  return TQelPoint::CreateFloat((x + kOriginMm) * kMm, (y + kOriginMm) * kMm);
}

TQelBox mmBox(double w, double s, double e, double n) {
  const TQelPoint sw = mm(w, s), ne = mm(e, n);
  return TQelBox(sw.X, sw.Y, ne.X, ne.Y);
}

TQelLayerItem& addLayer(TQelStepItem& step, int32_t id) {
  auto l = std::make_unique<TQelLayerItem>(id);
  TQelLayerItem& layer = *l;
  step.FLayers.Add(std::move(l));
  return layer;
}

template <class S, class... A>
S* addShape(TQelLayerItem& layer, A&&... args) {
  const qsizetype at = layer.AddShape(std::make_unique<S>(std::forward<A>(args)...));
  return static_cast<S*>(layer.FShapes.GetItem(at));
}

void pad(TQelLayerItem& l, TQelShape* s, TQelPoint p) {
  l.AddFeature(std::make_unique<TQelFePadItem>(p, s));
}

void line(TQelLayerItem& l, TQelShape* s, TQelPoint a, TQelPoint b) {
  l.AddFeature(std::make_unique<TQelFeLine>(a, b, s));
}

// Pad positions of the demo board (mm): two rows of an IC, a connector, two vias, four mounting
// holes.
struct DemoPads {
  std::vector<TQelPoint> ic, connector, vias, mounting;
  DemoPads() {
    for (int i = 0; i < 8; ++i) {
      ic.push_back(mm(20 + i * 2.54, 20));
      ic.push_back(mm(20 + i * 2.54, 30));
    }
    for (int i = 0; i < 6; ++i) connector.push_back(mm(8, 6 + i * 2.54));
    for (double x : {45.0, 52.0}) vias.push_back(mm(x, 25));
    for (auto [x, y] : {std::pair{3.5, 3.5}, {56.5, 3.5}, {56.5, 36.5}, {3.5, 36.5}})
      mounting.push_back(mm(x, y));
  }
};

void rectangle(TQelLayerItem& l, TQelShape* pen, TQelBox b) {
  const TQelPoint c[] = {{b.W, b.S}, {b.E, b.S}, {b.E, b.N}, {b.W, b.N}};
  for (int i = 0; i < 4; ++i) line(l, pen, c[i], c[(i + 1) % 4]);
}

// A 60 x 40 mm board: copper with tracks (and two inner planes on four layers), masks, legend,
// plated and unplated drills, the contour and the outline.
std::unique_ptr<TQelBoard> demoBoard(bool fourLayers = true) {
  auto board = std::make_unique<TQelBoard>(true);
  board->SetName(QStringLiteral("Demo controller board"));
  TQelStepItem& step = *board->Step();
  const DemoPads p;
  const TQelBox outline = mmBox(0, 0, 60, 40);

  for (int32_t id : {1280, 1281}) {
    TQelLayerItem& cu = addLayer(step, id);
    auto* round = addShape<TQelShBasic>(cu, int32_t(1.6 * kMm), ShRound, 0.f);
    auto* square = addShape<TQelShBasic>(cu, int32_t(1.6 * kMm), ShSquare, 0.f);
    auto* via = addShape<TQelShBasic>(cu, int32_t(0.8 * kMm), ShRound, 0.f);
    auto* mount = addShape<TQelShBasic>(cu, int32_t(5 * kMm), ShRound, 0.f);
    auto* track = addShape<TQelShBasic>(cu, int32_t(0.3 * kMm), ShRound, 0.f);
    for (size_t i = 0; i < p.ic.size(); ++i) pad(cu, i == 0 ? square : round, p.ic[i]);
    for (const TQelPoint& c : p.connector) pad(cu, square, c);
    for (const TQelPoint& v : p.vias) pad(cu, via, v);
    for (const TQelPoint& m : p.mounting) pad(cu, mount, m);
    // A ground ring through the mounting holes on both sides.
    for (size_t i = 0; i < p.mounting.size(); ++i)
      line(cu, track, p.mounting[i], p.mounting[(i + 1) % p.mounting.size()]);
    if (id == 1280) {
      // Connector pin i to the lower IC row, nested so that no two tracks cross.
      for (size_t i = 0; i < p.connector.size(); ++i) {
        const TQelPoint from = p.connector[i];
        const TQelPoint to = p.ic[2 * (p.connector.size() - 1 - i)];
        const TQelPoint corner(to.X, from.Y);
        line(cu, track, from, corner);
        line(cu, track, corner, to);
      }
      line(cu, track, p.ic[15], mm(40.32, 25));
      line(cu, track, mm(40.32, 25), p.vias[0]);
      line(cu, track, p.vias[1], mm(56.5, 25));  // to the ground ring
    } else {
      // The upper IC row to a bus along the top edge, and the vias to it; four pins of the lower
      // row to the ground ring.
      for (size_t i = 1; i < p.ic.size(); i += 2) line(cu, track, p.ic[i], mm(20 + (i / 2) * 2.54, 34));
      line(cu, track, mm(20, 34), mm(52, 34));
      for (const TQelPoint& v : p.vias) line(cu, track, v, TQelPoint(v.X, mm(0, 34).Y));
      for (size_t i = 2; i < p.ic.size(); i += 4)
        line(cu, track, p.ic[i], TQelPoint(p.ic[i].X, mm(0, 3.5).Y));
    }
  }
  for (int32_t id : {1282, 1283}) {  // inner planes with clearances around the holes
    if (!fourLayers) break;
    TQelLayerItem& plane = addLayer(step, id);
    plane.AddFeature(std::make_unique<TQelFePolygonItem>(
        TQelPolygonAdv::CreateOuterRectangle(mmBox(1, 1, 59, 39), {})));
    auto* clear = addShape<TQelShBasic>(plane, int32_t(1.2 * kMm), ShRound, 0.f);
    const qsizetype set = plane.AddSetItem(QelClearColor);
    for (const TQelPoint& c : p.ic) plane.FSets.GetItem(set)->AddFeature(std::make_unique<TQelFePadItem>(c, clear));
  }
  for (int32_t id : {768, 1024}) {  // solder masks: openings over the pads (the vias tented)
    TQelLayerItem& mask = addLayer(step, id);
    auto* open = addShape<TQelShBasic>(mask, int32_t(1.8 * kMm), ShRound, 0.f);
    auto* mountOpen = addShape<TQelShBasic>(mask, int32_t(5.2 * kMm), ShRound, 0.f);
    for (const TQelPoint& c : p.ic) pad(mask, open, c);
    for (const TQelPoint& c : p.connector) pad(mask, open, c);
    for (const TQelPoint& m : p.mounting) pad(mask, mountOpen, m);
  }
  {
    TQelLayerItem& legend = addLayer(step, 769);
    auto* pen = addShape<TQelShBasic>(legend, int32_t(0.2 * kMm), ShRound, 0.f);
    rectangle(legend, pen, mmBox(18, 17.5, 39, 32.5));
    rectangle(legend, pen, mmBox(6, 4, 10, 21));
    line(legend, pen, mm(18, 25), mm(19.5, 25));  // pin 1 side of the IC
  }
  {
    TQelLayerItem& drill = addLayer(step, 512);
    auto* small = addShape<TQelShDrillTool>(drill, int32_t(0.8 * kMm), true);
    auto* via = addShape<TQelShDrillTool>(drill, int32_t(0.4 * kMm), true);
    for (const TQelPoint& c : p.ic) drill.AddFeature(std::make_unique<TQelFeHoleItem>(c, small, true));
    for (const TQelPoint& c : p.connector) drill.AddFeature(std::make_unique<TQelFeHoleItem>(c, small, true));
    for (const TQelPoint& v : p.vias) drill.AddFeature(std::make_unique<TQelFeHoleItem>(v, via, true));
    TQelLayerItem& np = addLayer(step, 528);
    auto* mount = addShape<TQelShDrillTool>(np, int32_t(3.2 * kMm), false);
    for (const TQelPoint& m : p.mounting) np.AddFeature(std::make_unique<TQelFeHoleItem>(m, mount, false));
  }
  for (int32_t id : {256, 260}) {
    TQelLayerItem& contour = addLayer(step, id);
    // The rout layer is cut with the 2.4 mm outer cutter too: its box, the cut included, is the
    // 62.4 x 42.4 mm the product's record gives, and D90 is what the route table says.
    auto* tool = addShape<TQelShDrillTool>(contour, 2400000, false);
    // The outer rout's code, as the CAM import gives it: a panel of the board finds its boards'
    // outlines by it once flattened (without it they were taken for cut-outs).
    tool->SetTag(90);
    auto slot = std::make_unique<TQelFeSlotItem>(outline, tool);
    slot->SetName(QStringLiteral("Outer"));
    contour.AddFeature(std::move(slot));
  }
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
    step.FLayers.GetItem(i)->FLayerID = TQelLayerID(step.FLayers.GetItem(i)->LayerID());
  step.FRouteBox = outline;
  step.FProfile.AddBoundBox(outline, TQelPanelCorners());  // what panel planning takes the board's area from
  step.CalculateBoundingBox(true);
  board->CalculateGlobalBoundingBox();
  return board;
}

// The assembly's own board: component marks on layers 4240 (top) and 4241 (bottom).
std::unique_ptr<TQelBoard> assemblyBoard() {
  auto board = std::make_unique<TQelBoard>(true);
  TQelStepItem& step = *board->Step();
  const DemoPads p;
  TQelLayerItem& top = addLayer(step, 4240);
  auto* body = addShape<TQelShBasic>(top, int32_t(1.0 * kMm), ShSquare, 0.f);
  for (const TQelPoint& c : p.ic) pad(top, body, c);
  TQelLayerItem& bottom = addLayer(step, 4241);
  auto* cap = addShape<TQelShBasic>(bottom, int32_t(1.2 * kMm), ShSquare, 0.f);
  for (const TQelPoint& v : p.vias) pad(bottom, cap, v);
  // The placed parts, as an assembly's component list shows them: one part not placed (DNP) and
  // one without a component-search UID.
  const struct {
    const char *des, *value, *pkg, *maker, *mpn, *uid;
    double x, y, rot;
    bool bottom, dnp;
  } parts[] = {
      {"U1", "MCU", "SOIC-16", "ST", "STM32F030F4P6", "uid-stm32f030", 28.9, 25, 0, false, false},
      {"R1", "10k", "0603", "Yageo", "RC0603FR-0710KL", "uid-rc0603-10k", 45, 15, 90, false, false},
      {"R2", "10k", "0603", "Yageo", "RC0603FR-0710KL", "uid-rc0603-10k", 48, 15, 90, false, false},
      {"R3", "4k7", "0603", "Yageo", "RC0603FR-074K7L", "", 51, 15, 90, false, false},
      {"R4", "0R", "0603", "Yageo", "RC0603JR-070RL", "uid-rc0603-0r", 54, 15, 90, false, true},
      {"C1", "100nF", "0402", "Murata", "GRM155R71C104KA88D", "uid-grm155-100n", 45, 32, 0, true, false},
      {"C2", "100nF", "0402", "Murata", "GRM155R71C104KA88D", "uid-grm155-100n", 50, 32, 0, true, false},
  };
  for (const auto& part : parts) {
    auto c = std::make_unique<TQelFeComponent>(mm(part.x, part.y));
    c->SetDes(QString::fromLatin1(part.des));
    c->SetValue(QString::fromLatin1(part.value));
    c->SetPkgName(QString::fromLatin1(part.pkg));
    c->SetManufName(QString::fromLatin1(part.maker));
    c->SetManufPN(QString::fromLatin1(part.mpn));
    c->SetUID(QString::fromLatin1(part.uid));
    c->SetRot(part.rot);
    c->SetBot(part.bottom);
    c->SetDNP(part.dnp);
    c->SetPnP(true);
    (part.bottom ? bottom : top).AddFeature(std::move(c));
  }
  step.CalculateBoundingBox(true);
  return board;
}

QByteArray streamOf(const TQelBoard& board) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  board.WriteToStream(out);
  return out.data();
}

// A one-page PDF with a line of text, small enough to write by hand.
QByteArray demoPdf(const QByteArray& text) {
  const QByteArray content = "BT /F1 18 Tf 72 720 Td (" + text + ") Tj ET";
  QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
          "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

QByteArray packageOf(const QByteArray& boardStream,
                     const QString& nvps,
                     const QStringList& files,
                     QList<std::pair<QString, QByteArray>> members) {
  ProdFileTexts texts;
  texts.BoardSpecs = nvps;
  texts.PubInfo = QStringLiteral("Published=seed\r\n");
  texts.FileList = files.join(QStringLiteral("\r\n"));
  std::unique_ptr<QBuffer> file = WriteProdFile(boardStream, texts);
  members.append(
      {QStringLiteral("TARNISREMARKS.TXT"), QByteArray("Demo product of the local server\r\n")});
  return withMembers(file->data(), members);
}

// The route table of the demo boards' rout layer, as publishing writes it beside the contour:
// the outer cutter D90 is 2.4 mm, which the manufacturing checks insist on.
std::pair<QString, QByteArray> routeTable() {
  return {QStringLiteral("fresedim.txt"), QByteArray("90=2.4\r\n")};
}

// A binary STL triangle: normal (left zero, readers compute it), three corners, no attribute.
void stlTriangle(QByteArray& out, const std::array<float, 3>& a, const std::array<float, 3>& b,
                 const std::array<float, 3>& c) {
  const auto put = [&out](float v) {
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    char le[4];
    qToLittleEndian(bits, le);
    out.append(le, 4);
  };
  for (int i = 0; i < 3; ++i) put(0.f);
  for (const auto* p : {&a, &b, &c})
    for (float v : *p) put(v);
  out.append(2, '\0');
}

}  // namespace

bool IsSeedPackage(const QByteArray& productFile) {
  QByteArray plain = productFile;
  RestoreZipSignature(plain);
  try {
    return ZipArchive(plain).Read(QLatin1String(kProdFilePublishInfo)).startsWith("Published=seed");
  } catch (const Exception&) {
    return false;  // no zip archive, or none with the member
  }
}

QByteArray withMembers(QByteArray productFile,
                       const QList<std::pair<QString, QByteArray>>& members) {
  RestoreZipSignature(productFile);
  ZipArchive zip(productFile, ZipArchive::Mode::ReadWrite);
  for (const auto& [name, data] : members) zip.Add(name, data);
  QByteArray out = zip.Commit();
  QBuffer marked(&out);
  marked.open(QIODevice::ReadWrite);
  MarkQelSignature(marked);
  return out;
}

QByteArray seedStlModel() {
  // An L-shaped bracket (mm): the profile in X and Y, extruded 20 mm along Z. The faces are fans
  // from the profile's corners only, so every edge is shared by exactly two triangles (a closed
  // mesh, no T-junctions); outward faces wind counter-clockwise.
  const std::vector<std::array<float, 2>> outline{{0, 0}, {40, 0}, {40, 5}, {5, 5}, {5, 30}, {0, 30}};
  const int fan[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};
  constexpr float depth = 20;
  QByteArray body;
  uint32_t count = 0;
  const auto tri = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
    stlTriangle(body, a, b, c);
    ++count;
  };
  const auto at = [&](int i, float z) { return std::array<float, 3>{outline[size_t(i)][0], outline[size_t(i)][1], z}; };
  for (const auto& f : fan) {
    tri(at(f[0], depth), at(f[1], depth), at(f[2], depth));
    tri(at(f[0], 0), at(f[2], 0), at(f[1], 0));
  }
  for (int i = 0; i < int(outline.size()); ++i) {
    const int j = (i + 1) % int(outline.size());
    tri(at(i, 0), at(j, 0), at(j, depth));
    tri(at(i, 0), at(j, depth), at(i, depth));
  }
  QByteArray out(80, '\0');
  out.replace(0, 28, "Demo enclosure bracket (mm) ");
  char le[4];
  qToLittleEndian(count, le);
  out.append(le, 4);
  return out + body;
}

QByteArray seedProductPicture() {
  // A cable drawn in shapes only: the server has no fonts to write with.
  QImage picture(240, 160, QImage::Format_RGB32);
  picture.fill(QColor(250, 250, 250));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 10, Qt::SolidLine, Qt::RoundCap));
  QPainterPath cable(QPointF(50, 80));
  cable.cubicTo(100, 10, 140, 150, 190, 80);
  p.drawPath(cable);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(70, 90, 160));
  p.drawRoundedRect(QRectF(15, 65, 40, 30), 5, 5);
  p.drawRoundedRect(QRectF(185, 65, 40, 30), 5, 5);
  p.setBrush(QColor(190, 190, 190));
  p.drawRect(QRectF(5, 72, 12, 16));
  p.drawRect(QRectF(223, 72, 12, 16));
  p.end();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 90);
  return jpeg;
}

QByteArray seedProductFile(const QString& prodNo, const QString& nvps) {
  if (prodNo == QLatin1String("100001")) {
    const QString doc = QStringLiteral("Assembly notes.pdf");
    return packageOf(streamOf(*demoBoard()), nvps, {doc},
                     {{doc, demoPdf("Demo controller board: assembly notes")}, routeTable()});
  }
  if (prodNo == QLatin1String("100002")) {
    std::unique_ptr<TQelBoard> board = demoBoard();
    // The panel's boards are steps named by their product number, as the panel editor names
    // them: pricing and publishing the panel look the boards up by it.
    board->Step()->SetName(QStringLiteral("100001"));
    board->EmbedStep(3, 2, 2400000, TQelBox(10 * kMm, 10 * kMm, 10 * kMm, 10 * kMm),
                     TQelPoint(3 * kMm, 3 * kMm), false, false, false, false, PCSNormal);
    auto* panel = static_cast<TQelStepContainer*>(board->Step());
    panel->SetBoundBox(TQelBox(0, 0, 10 * kMm * 2 + 3 * 60 * kMm + 2 * 3 * kMm,
                               10 * kMm * 2 + 2 * 40 * kMm + 3 * kMm));
    panel->AddFrameLayers();
    // The panel's own rout is drawn as a hair line round the frame, so its box is the frame's
    // 206 x 103 mm, and cut with the 2.4 mm outer cutter the route table names.
    if (TQelLayerItem* rout = panel->FLayers.GetFirstItemWithLayerID(260))
      for (qsizetype i = 0; i < rout->FShapes.Count(); ++i)
        if (auto* tool = dynamic_cast<TQelShDrillTool*>(rout->FShapes.GetItem(i));
            tool && tool->Tag() == 90)
          tool->SetOrigWidth(2400000);
    board->CalculateGlobalBoundingBox();
    // The report beside the board, as the panel editor publishes it: the depanel editor reads
    // the panel's boards and tabs from it.
    return packageOf(streamOf(*board), nvps, {},
                     {{QString::fromLatin1(kProdFilePanelReport),
                       Codec1252::encode(panel->GetPanelReport(QString()))},
                      routeTable()});
  }
  if (prodNo == QLatin1String("100003")) {
    // The assembly's paste data for the top side, a layer the bare board does not have.
    TQelBoard paste(true);
    TQelLayerItem& top = addLayer(*paste.Step(), 775);
    auto* opening = addShape<TQelShBasic>(top, int32_t(1.4 * kMm), ShRound, 0.f);
    for (const TQelPoint& c : DemoPads().ic) pad(top, opening, c);
    top.CalculateBoundingBox(true);
    std::unique_ptr<QBuffer> x2 =
        top.ExportToGerberStream(CopperLayers{2}, 1, false, false, false, false);
    const QByteArray x2bytes = x2 ? x2->data() : QByteArray();
    const QByteArray older = "G04 the copy this file replaced*\n" + x2bytes;
    const QByteArray rs274d = "G04 silkscreen without apertures*\nX0Y0D02*\nX100000Y0D01*\nM02*\n";
    const QByteArray xls = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0');
    return packageOf(streamOf(*assemblyBoard()), nvps, {QStringLiteral("Bill of materials.xls")},
                     {{QStringLiteral("paste-top.gbr.v0"), older},
                      {QStringLiteral("paste-top.gbr"), x2bytes},
                      {QStringLiteral("silkscreen-old.gbr"), rs274d},
                      {QStringLiteral("Bill of materials.xls"), xls}});
  }
  if (prodNo == QLatin1String("100005"))
    return packageOf(streamOf(*demoBoard(false)), nvps, {}, {routeTable()});
  if (prodNo == QLatin1String("100060"))
    return packageOf(QByteArray(), nvps, {}, {{QStringLiteral("image.stl"), seedStlModel()}});
  return packageOf(QByteArray(), nvps, {}, {});
}

}  // namespace server
