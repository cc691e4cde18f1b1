#include "board/QelStream.h"

#include "board/QelChangeDef.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelFeText.h"
#include "board/QelFeature.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "geometry/QelBase.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Archive.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QScopeGuard>
#include <QtEndian>

#include <bitset>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int32_t kNewestVersion = 8;
constexpr int64_t kIDModulus = 2147483647;
// Panels nest panels and components hold pins: a hostile stream must not nest deep enough to
// exhaust the stack. Real boards nest two or three levels.
constexpr int kMaxNesting = 64;
// The smallest record a list item can be: a class byte and an ID.
constexpr int kMinObjectBytes = 5;

using ClassSet = std::bitset<256>;

ClassSet classSet(std::initializer_list<int> ids) {
  ClassSet s;
  for (const int id : ids) s.set(size_t(id));
  return s;
}

// Classes 12 and 15 lie inside the class range but name no class: they are refused here.
const ClassSet kShapeClasses = classSet({13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25});
const ClassSet kUserShapePrimClasses = classSet({13, 14, 16, 17, 18, 19, 20, 21, 22, 24, 25});
const ClassSet kFeatureClasses = classSet({28, 30, 31, 32, 33, 34, 35, 36, 37, 39, 40, 82});
const ClassSet kTabClasses = classSet({40});

using ShapeMap = std::unordered_map<int32_t, TQelShape*>;
using StepMap = std::unordered_map<int32_t, TQelStepItem*>;

struct Header {
  uint8_t classID = 0;
  qsizetype at = 0;  // where the record began
  int32_t id = 0;
  QString name;
  int32_t tag = 0;
  bool hasTag = false;
};

class Parser {
public:
  explicit Parser(const QByteArray& data) : fData(data.constData()), fSize(data.size()) {}
  std::unique_ptr<TQelBoard> run();

private:
  // Fixed-size fields.
  [[noreturn]] void readError(qsizetype at) const {
    throw EReadError(QStringLiteral("Stream read error at byte %1").arg(at));
  }
  // The message keeps its own text first; the byte position is added so that a damaged file's
  // error says where the damage lies, as asked for clear errors on such files.
  [[noreturn]] void fail(const QString& message, qsizetype at) const {
    throw EQelParserException(message + QStringLiteral(" (at byte %1)").arg(at));
  }
  // This refusal has its own fixed wording, which callers show as it stands: no position.
  [[noreturn]] void unexpectedClass(int classID) const {
    QString name = qelClassIDName(classID);
    if (name.isEmpty()) name = QString::number(classID);
    throw EQelParserException(QStringLiteral("Unexpected Class ID encountered: ") + name);
  }
  void need(qsizetype n) const {
    if (n > fSize - fPos) readError(fPos);
  }
  uint8_t byte() {
    need(1);
    return static_cast<uint8_t>(fData[fPos++]);
  }
  bool boolean() { return byte() != 0; }
  int32_t int32() {
    need(4);
    const int32_t v = qFromLittleEndian<int32_t>(fData + fPos);
    fPos += 4;
    return v;
  }
  float single() {
    const uint32_t bits = static_cast<uint32_t>(int32());
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  double float64() {
    need(8);
    const uint64_t bits = qFromLittleEndian<uint64_t>(fData + fPos);
    fPos += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A negative count is an empty string, as old streams hold such counts; an odd count drops
  // its last byte.
  QString string() {
    const int32_t count = int32();
    if (count <= 0) return {};
    need(count);
    const qsizetype units = count / 2;
    QString v(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(fData + fPos, units, v.data());
    fPos += count;
    return v;
  }
  // Coordinates and sizes: units of 100 nm before version 7.
  int32_t scaled() {
    const qsizetype at = fPos;
    const int32_t v = int32();
    if (fConv == 1) return v;
    const int64_t r = int64_t(v) * fConv;
    if (r < INT32_MIN || r > INT32_MAX)
      throw EIntOverflow(QStringLiteral("Integer overflow at byte %1").arg(at));
    return int32_t(r);
  }
  TQelPoint point() {
    const int32_t x = scaled();
    const int32_t y = scaled();
    return {x, y};
  }
  TQelBox box() {
    const int32_t w = scaled();
    const int32_t s = scaled();
    const int32_t e = scaled();
    const int32_t n = scaled();
    return {w, s, e, n};
  }
  template <class E>
  E enumByte(int last, const char* what) {
    const qsizetype at = fPos;
    const uint8_t v = byte();
    if (v > last) fail(QStringLiteral("Invalid %1 %2").arg(QLatin1String(what)).arg(v), at);
    return static_cast<E>(v);
  }
  int32_t shiftedID(int32_t stored, qsizetype at) const {
    int64_t v = (int64_t(stored) + fIDOffset) % kIDModulus;
    if (v < 0) fail(QStringLiteral("Negative object ID %1").arg(stored), at);
    return int32_t(v);
  }

  // Records.
  uint8_t classByte(const ClassSet& allowed) {
    const uint8_t c = byte();
    if (!allowed.test(c)) unexpectedClass(c);
    return c;
  }
  Header header(uint8_t classID, qsizetype at);
  Header header(const ClassSet& allowed) {
    const qsizetype at = fPos;
    return header(classByte(allowed), at);
  }
  void apply(TQelObject& object, const Header& h) const;
  void skipOldAttr() {
    if (fVersion <= 4 && fUseAttr) string();
  }
  int32_t listHeader(uint8_t listClassID, int minItemBytes);

  void readPolySteps(TQelListPolyStep& list);
  std::unique_ptr<TQelPolygon> readPolygon();
  std::unique_ptr<TQelPolygonAdv> readRegion();
  std::unique_ptr<TQelShape> readShape(const ClassSet& allowed);
  std::unique_ptr<TQelShUserShape> readUserShape();
  std::unique_ptr<TQelFeature> readFeature(const ClassSet& allowed);
  std::unique_ptr<TQelFeComponent> readComponent(TQelPoint location, TQelShape* shape);
  TQelShape* resolveShape(uint8_t classID, int32_t stored, qsizetype at) const;
  std::unique_ptr<TQelSetItem> readSet();
  std::unique_ptr<TQelLayerItem> readLayer();
  std::unique_ptr<TQelStepItem> readStep(TQelCollection* parent);
  void readPanel(TQelStepContainer& panel);
  std::unique_ptr<TQelInstanceItem> readInstance(const StepMap& steps);
  void readChangeList(TQelChangeDefList& changes);

  struct Nesting {
    Parser& p;
    Nesting(Parser& parser, qsizetype at) : p(parser) {
      if (++p.fDepth > kMaxNesting) p.fail(QStringLiteral("Records nested too deeply"), at);
    }
    ~Nesting() { --p.fDepth; }
  };

  const char* fData;
  qsizetype fSize;
  qsizetype fPos = 0;
  int32_t fVersion = -1;
  int64_t fConv = 100;
  bool fUseAttr = false;
  int64_t fIDOffset = 0;
  int32_t fCurrentLayerID = 0;
  const ShapeMap* fCurrentShapes = nullptr;     // the table of the layer being read
  const ShapeMap* fCurrentTabShapes = nullptr;  // the tab shapes of the panel being read
  int fDepth = 0;
};

Header Parser::header(uint8_t classID, qsizetype at) {
  Header h;
  h.classID = classID;
  h.at = at;
  h.id = shiftedID(int32(), at);
  const bool pickPlace = fCurrentLayerID == 4160 || fCurrentLayerID == 4161;
  const bool named = classID == CTQelShDrillTool || classID == CTQelShTab ||
                     classID == CTQelFeSlotItem || classID == CTQelFeTabItem ||
                     (classID >= CTQelNetDef && classID <= CTQelInstanceHelperPnl) ||
                     (classID == CTQelFePadItem && pickPlace && fVersion >= 2);
  if (named) h.name = string();
  const bool contourLayer = fCurrentLayerID == 256 || fCurrentLayerID == 260;
  if (contourLayer && ((classID >= CTQelShBasic && classID <= CTQelShDrillTool) ||
                       (classID >= CTQelFeature && classID <= CTQelFeDimmensionPoint) ||
                       classID == CTQelFeComponent)) {
    h.tag = int32();
    h.hasTag = true;
  }
  return h;
}

void Parser::apply(TQelObject& object, const Header& h) const {
  object.SetID(h.id);
  if (!h.name.isEmpty()) object.SetName(h.name);
  if (h.hasTag) object.SetTag(h.tag);
}

int32_t Parser::listHeader(uint8_t listClassID, int minItemBytes) {
  const qsizetype at = fPos;
  const uint8_t c = byte();
  if (c != listClassID) unexpectedClass(c);
  const int32_t count = int32();
  // Every item takes bytes of its own: a count the rest of the data cannot hold is refused
  // before anything is made for it.
  if (count < 0 || int64_t(count) * minItemBytes > fSize - fPos)
    fail(QStringLiteral("List count %1 exceeds the data").arg(count), at);
  return count;
}

void Parser::readPolySteps(TQelListPolyStep& list) {
  const int32_t count = listHeader(CTQelListPolyStep, 13);
  for (int32_t i = 0; i < count; ++i) {
    const qsizetype at = fPos;
    const int32_t id = shiftedID(int32(), at);
    const auto type = enumByte<TQelPolyStepType>(psCWArc, "contour step type");
    const TQelPoint end = point();
    std::unique_ptr<TQelPolyStepItem> step;
    if (type == psLine) {
      step = std::make_unique<TQelPolyStepItem>(end);
    } else {
      const TQelPoint center = point();
      step = std::make_unique<TQelPolyStepItem>(end, center, type);
    }
    step->SetID(id);
    list.Add(std::move(step));
  }
}

std::unique_ptr<TQelPolygon> Parser::readPolygon() {
  const Header h = header(classSet({CTQelPolygon}));
  skipOldAttr();
  auto polygon = std::make_unique<TQelPolygon>(point());
  readPolySteps(polygon->Segments());
  apply(*polygon, h);
  return polygon;
}

std::unique_ptr<TQelPolygonAdv> Parser::readRegion() {
  const Header h = header(classSet({CTQelPolygonAdv}));
  skipOldAttr();
  auto region = std::make_unique<TQelPolygonAdv>(readPolygon());
  const int32_t count = listHeader(CTQelListPolygon, kMinObjectBytes);
  for (int32_t i = 0; i < count; ++i) region->CutOuts().Add(readPolygon());
  apply(*region, h);
  return region;
}

std::unique_ptr<TQelShape> Parser::readShape(const ClassSet& allowed) {
  const Header h = header(allowed);
  const uint8_t c = h.classID;
  QString purpose, attr;
  if (fVersion >= 5) {
    purpose = string();
    attr = string();
  } else if (fUseAttr) {
    const QString old = string();
    if ((c >= CTQelShBasic && c <= CTQelShDrillTool) || c == CTQelShFont || c == CTQelShTab)
      attr = old;
  }

  std::unique_ptr<TQelShape> shape;
  switch (c) {
    case CTQelShBasic:
    case CTQelShBrush:
    case CTQelShDonut:
    case CTQelShThermal:
    case CTQelShRect:
    case CTQelShRounded:
    case CTQelShMoire: {
      const int32_t width = scaled();
      const float rotation = single();
      const auto style = enumByte<TQelShapeEnum>(ShVirtual, "aperture style");
      if (c == CTQelShBasic) {
        shape = std::make_unique<TQelShBasic>(width, style, rotation);
      } else if (c == CTQelShBrush) {
        shape = std::make_unique<TQelShBrush>(width, style, rotation);
      } else if (c == CTQelShDonut) {
        const int32_t inner = scaled();
        shape = std::make_unique<TQelShDonut>(width, inner, style, rotation);
      } else if (c == CTQelShThermal) {
        const int32_t inner = scaled();
        const int32_t spokeWidth = scaled();
        const int32_t spokeCount = int32();
        shape =
            std::make_unique<TQelShThermal>(width, inner, spokeWidth, spokeCount, style, rotation);
      } else if (c == CTQelShRect) {
        const int32_t height = scaled();
        shape = std::make_unique<TQelShRect>(width, height, style, rotation);
      } else if (c == CTQelShRounded) {
        const int32_t height = scaled();
        const int32_t cut = scaled();
        const bool sw = boolean();
        const bool se = boolean();
        const bool ne = boolean();
        const bool nw = boolean();
        shape =
            std::make_unique<TQelShRounded>(width, height, cut, style, rotation, sw, se, ne, nw);
      } else {
        const int32_t ringWidth = scaled();
        const int32_t ringGap = scaled();
        const int32_t ringCount = int32();
        const int32_t spokeWidth = scaled();
        const int32_t spokeLength = scaled();
        auto moire = std::make_unique<TQelShMoire>(width, ringWidth, ringGap, ringCount, spokeWidth,
                                                   spokeLength, rotation);
        moire->SetStyle(style);
        shape = std::move(moire);
      }
      break;
    }
    case CTQelShDrillTool: {
      const int32_t width = scaled();
      const int32_t origWidth = scaled();
      TQelDrillStyleEnum style = DrCarbide;
      int32_t tolPlus = 0, tolMinus = 0, depth = 0;
      if (fVersion >= 5) {
        style = enumByte<TQelDrillStyleEnum>(DrRouter, "drill style");
        tolPlus = scaled();
        tolMinus = scaled();
        depth = scaled();
      }
      shape = std::make_unique<TQelShDrillTool>(width, origWidth, style, tolPlus, tolMinus, depth);
      break;
    }
    case CTQelShPolygonShape: {
      auto polygonShape = std::make_unique<TQelShPolygonShape>();
      polygonShape->SetPolygon(readRegion());
      shape = std::move(polygonShape);
      break;
    }
    case CTQelShUserShape:
      shape = readUserShape();
      break;
    case CTQelShFont: {
      const int32_t cellHeight = scaled();
      const TQelFontStyleEnum style =
          fVersion >= 1 ? enumByte<TQelFontStyleEnum>(FSSmall, "font style") : FSNormal;
      shape = std::make_unique<TQelShFont>(cellHeight, style);
      break;
    }
    case CTQelShTab: {
      int32_t v[6];
      for (int32_t& x : v) x = scaled();
      shape = std::make_unique<TQelShTab>(v[0], v[1], v[2], v[3], v[4], v[5]);
      break;
    }
    default:
      unexpectedClass(c);
  }
  shape->Purpose = purpose;
  shape->Attr = attr;
  apply(*shape, h);
  return shape;
}

std::unique_ptr<TQelShUserShape> Parser::readUserShape() {
  const qsizetype at = fPos;
  const Nesting nesting(*this, at);
  const int32_t primCount = listHeader(CTQelListShape, kMinObjectBytes);
  std::vector<std::unique_ptr<TQelShape>> prims;
  for (int32_t i = 0; i < primCount; ++i) prims.push_back(readShape(kUserShapePrimClasses));
  const qsizetype locsAt = fPos;
  const int32_t locCount = listHeader(TQelListPoint::GetClassID(), 8);
  if (locCount != primCount)
    fail(QStringLiteral("User shape with %1 primitives but %2 locations")
             .arg(primCount)
             .arg(locCount),
         locsAt);
  std::vector<TQelPoint> locs;
  for (int32_t i = 0; i < locCount; ++i) locs.push_back(point());
  auto shape = std::make_unique<TQelShUserShape>();
  for (size_t i = 0; i < prims.size(); ++i) {
    // Streams without a header hold no exposures: everything is dark.
    const bool dark = fVersion >= 0 ? boolean() : true;
    shape->AddShape(std::move(prims[i]), locs[i].X, locs[i].Y, dark);
  }
  shape->CalculateBoundingBox();
  return shape;
}

TQelShape* Parser::resolveShape(uint8_t classID, int32_t stored, qsizetype at) const {
  if (stored == -1) return nullptr;  // a feature without a shape
  const int32_t id = shiftedID(stored, at);
  const ShapeMap* shapes = classID == CTQelFeTabItem ? fCurrentTabShapes : fCurrentShapes;
  TQelShape* shape = nullptr;
  if (shapes) {
    const auto it = shapes->find(id);
    if (it != shapes->end()) shape = it->second;
  }
  // An ID that names no aperture of the table leaves the feature without one, as -1 does; the
  // rest of the board is read on.
  if (!shape) return nullptr;
  // A text is drawn with a font and a tab cut with a tab shape: an aperture of another kind is
  // no reference such a feature can hold, and is left empty like one that names nothing. Holes
  // and slots take the aperture the ID names, whatever its kind: the readers of CAM data give
  // them round, square and oblong apertures too, and such a board must reopen as it was saved.
  if (classID == CTQelFeTextItem && !dynamic_cast<TQelShFont*>(shape)) return nullptr;
  if (classID == CTQelFeTabItem && !dynamic_cast<TQelShTab*>(shape)) return nullptr;
  return shape;
}

std::unique_ptr<TQelFeature> Parser::readFeature(const ClassSet& allowed) {
  const Header h = header(allowed);
  const uint8_t c = h.classID;
  QString attr;
  if (fVersion <= 4 && fUseAttr) attr = string();
  const qsizetype shapeAt = fPos;
  const int32_t shapeID = int32();
  const TQelPoint location = point();
  QString des, netName, pinName, pinNr;
  if (fVersion >= 5) {
    des = string();
    netName = string();
    pinName = string();
    pinNr = string();
    attr = string();
  }
  // A region's shape ID is written but means nothing.
  TQelShape* shape = c == CTQelFePolygonItem ? nullptr : resolveShape(c, shapeID, shapeAt);

  std::unique_ptr<TQelFeature> feature;
  switch (c) {
    case CTQelFePadItem:
      feature = std::make_unique<TQelFePadItem>(location, shape);
      break;
    case CTQelFePolygonItem: {
      auto region = readRegion();
      const QString purpose = fVersion >= 5 ? string() : QString();
      auto polygon = std::make_unique<TQelFePolygonItem>(std::move(region));
      polygon->SetPurpose(purpose);
      feature = std::move(polygon);
      break;
    }
    case CTQelFeLine: {
      const TQelPoint end = point();
      feature = std::make_unique<TQelFeLine>(location, end, shape);
      break;
    }
    case CTQelFeSegment:  // read like an arc, never written
    case CTQelFeArc: {
      const TQelPoint end = point();
      const TQelPoint center = point();
      const bool clockwise = boolean();
      feature = std::make_unique<TQelFeArc>(location, end, center, clockwise, shape);
      break;
    }
    case CTQelFeHoleItem: {
      const bool plating = boolean();
      feature = std::make_unique<TQelFeHoleItem>(location, shape, plating);
      break;
    }
    case CTQelFeOutlineItem:  // the old slot classes read like a slot, never written
    case CTQelFeMech:
    case CTQelFeSlotItem: {
      const bool plating = boolean();
      const bool originallyClosed = boolean();
      const bool clockwise = boolean();
      auto slot = std::make_unique<TQelFeSlotItem>(location, shape, plating);
      slot->SetOriginallyClosed(originallyClosed);
      slot->SetIsClockwise(clockwise);
      readPolySteps(slot->Segments());
      slot->CalculateBoundingBox();
      feature = std::move(slot);
      break;
    }
    case CTQelFeTextItem: {
      const bool mirrored = boolean();
      const float rotation = single();
      const QString text = string();
      feature = std::make_unique<TQelFeTextItem>(location, static_cast<TQelShFont*>(shape), text,
                                                 rotation, mirrored, false);
      break;
    }
    case CTQelFeTabItem: {
      const float slotAngle = single();
      const bool directCW = boolean();
      const bool outer = boolean();
      const int32_t slotWidth = scaled();
      const TQelPoint arcCenter = point();
      const bool placedManually = boolean();
      const auto slotLocation = enumByte<TQelTabLocEnum>(TlEnd, "tab location");
      feature = std::make_unique<TQelFeTabItem>(location, shape, slotWidth, slotAngle, directCW,
                                                outer, placedManually, slotLocation, arcCenter.X,
                                                arcCenter.Y, false);
      break;
    }
    case CTQelFeComponent:
      feature = readComponent(location, shape);
      break;
    default:
      unexpectedClass(c);
  }
  if (!des.isEmpty()) feature->SetDes(des);
  if (!netName.isEmpty()) feature->SetNetName(netName);
  if (!pinName.isEmpty()) feature->SetPinName(pinName);
  if (!pinNr.isEmpty()) feature->SetPinNr(pinNr);
  if (!attr.isEmpty()) feature->SetAttr(attr);
  apply(*feature, h);
  return feature;
}

std::unique_ptr<TQelFeComponent> Parser::readComponent(TQelPoint location, TQelShape* shape) {
  const Nesting nesting(*this, fPos);
  auto comp = std::make_unique<TQelFeComponent>(location);
  comp->SetShape(shape);
  comp->SetStyle(enumByte<TQelCompStyleEnum>(csPower, "component style"));
  comp->SetOkBom(boolean());
  comp->SetOkPnp(boolean());
  comp->SetPnP(boolean());
  comp->SetDNP(fVersion >= 6 ? boolean() : false);
  comp->SetHasKey(fVersion >= 8 ? boolean() : true);
  comp->SetHeight(single());
  const qsizetype rotAt = fPos;
  const float rot = single();
  if (!std::isfinite(rot)) fail(QStringLiteral("Invalid component rotation"), rotAt);
  comp->SetRot(rot);
  comp->SetSldrPass(int32());
  comp->SetSldrTemp(single());
  comp->SetSldrTime(int32());
  comp->SetAltList(string());
  comp->SetFootprintName(string());
  comp->SetLibDescr(string());
  comp->SetLibName(string());
  comp->SetManufName(string());
  comp->SetManufPN(string());
  comp->SetMnt(string());
  comp->SetOriginal(string());
  comp->SetPkgDescr(string());
  comp->SetPkgName(string());
  comp->SetSupplierList(string());
  comp->SetUID(string());
  comp->SetValue(string());
  for (const char* outline : {"Body", "Footprint", "L2L", "Courtyard"})
    if (boolean()) comp->SetOutline(QLatin1String(outline), readPolygon());
  const int32_t count = listHeader(CTQelListFeature, kMinObjectBytes);
  for (int32_t i = 0; i < count; ++i) comp->Pins().Add(readFeature(kFeatureClasses));
  comp->CalculateBoundingBox();
  return comp;
}

std::unique_ptr<TQelSetItem> Parser::readSet() {
  const Header h = header(classSet({CTQelSetItem}));
  skipOldAttr();
  const int32_t color = int32();
  auto set = std::make_unique<TQelSetItem>(color, h.name);
  if (fVersion >= 5) set->FAttr = string();
  const int32_t count = listHeader(CTQelListFeature, kMinObjectBytes);
  for (int32_t i = 0; i < count; ++i) set->FFeatures.Add(readFeature(kFeatureClasses));
  apply(*set, h);
  return set;
}

std::unique_ptr<TQelLayerItem> Parser::readLayer() {
  const Header h = header(classSet({CTQelLayerItem}));
  skipOldAttr();
  const int32_t layerID = int32();
  // Names and tags of the records inside depend on the layer.
  fCurrentLayerID = layerID;
  auto layer = std::make_unique<TQelLayerItem>(layerID);
  ShapeMap shapes;
  fCurrentShapes = &shapes;
  const auto forget = qScopeGuard([this] { fCurrentShapes = nullptr; });
  const int32_t shapeCount = listHeader(CTQelListShape, kMinObjectBytes);
  for (int32_t i = 0; i < shapeCount; ++i) {
    TQelShape* shape = layer->FShapes.Add(readShape(kShapeClasses));
    shapes.try_emplace(shape->ID(), shape);  // the first of equal IDs, as a search would find
  }
  const int32_t setCount = listHeader(CTQelListSet, kMinObjectBytes);
  for (int32_t i = 0; i < setCount; ++i) layer->FSets.Add(readSet());
  apply(*layer, h);
  return layer;
}

std::unique_ptr<TQelStepItem> Parser::readStep(TQelCollection* parent) {
  const Nesting nesting(*this, fPos);
  const Header h = header(classSet({CTQelStepItem, CTQelStepContainer}));
  skipOldAttr();
  std::unique_ptr<TQelStepItem> step;
  TQelStepContainer* panel = nullptr;
  if (h.classID == CTQelStepContainer) {
    auto p = std::make_unique<TQelStepContainer>(parent);
    panel = p.get();
    step = std::move(p);
  } else {
    step = std::make_unique<TQelStepItem>(parent);
  }
  readPolySteps(step->FProfileRoute);
  readPolySteps(step->FProfile);
  const int32_t layerCount = listHeader(CTQelListLayer, kMinObjectBytes);
  for (int32_t i = 0; i < layerCount; ++i) step->FLayers.Add(readLayer());
  if (panel) readPanel(*panel);
  apply(*step, h);
  return step;
}

void Parser::readPanel(TQelStepContainer& panel) {
  if (fVersion >= 3) {
    const int32_t size = scaled();
    const auto style = enumByte<TQelPanelCornerStyle>(PCSChamferedSide, "panel corner style");
    panel.FCorners = TQelPanelCorners(style, size);
  }
  StepMap steps;
  const int32_t stepCount = listHeader(CTQelListStep, kMinObjectBytes);
  for (int32_t i = 0; i < stepCount; ++i) {
    TQelStepItem* step = panel.FEmbeddeds.Add(readStep(&panel));
    step->SetParent(&panel);
    steps.try_emplace(step->ID(), step);
  }
  // A nested panel read above had its own tab shapes; from here on the instances use these.
  ShapeMap tabShapes;
  const ShapeMap* outerTabShapes = fCurrentTabShapes;
  fCurrentTabShapes = &tabShapes;
  const auto restore = qScopeGuard([&] { fCurrentTabShapes = outerTabShapes; });
  const int32_t shapeCount = listHeader(CTQelListShape, kMinObjectBytes);
  for (int32_t i = 0; i < shapeCount; ++i) {
    TQelShape* shape = panel.FTabShapes.Add(readShape(kShapeClasses));
    tabShapes.try_emplace(shape->ID(), shape);
  }
  const int32_t instanceCount = listHeader(CTQelListInstance, kMinObjectBytes);
  for (int32_t i = 0; i < instanceCount; ++i)
    if (std::unique_ptr<TQelInstanceItem> instance = readInstance(steps))
      panel.FInstances.Add(std::move(instance));
  panel.RestoreBoundBox(box());
}

std::unique_ptr<TQelInstanceItem> Parser::readInstance(const StepMap& steps) {
  const Header h = header(classSet({CTQelInstanceItem}));
  skipOldAttr();
  const TQelPoint location = point();
  const float rotation = single();
  const bool mirror = boolean();
  const qsizetype stepAt = fPos;
  const int32_t stored = int32();
  const auto it = stored == -1 ? steps.end() : steps.find(shiftedID(stored, stepAt));
  auto instance = std::make_unique<TQelInstanceItem>();
  if (it != steps.end()) instance->SetVariables(it->second, location, rotation, mirror);
  const int32_t tabCount = listHeader(CTQelListFeature, kMinObjectBytes);
  for (int32_t i = 0; i < tabCount; ++i) instance->FTabs.Add(readFeature(kTabClasses));
  apply(*instance, h);
  // A copy that shows none of the panel's boards (written with -1, or naming a board the panel
  // no longer holds) has nothing to draw, place or produce, and every panel operation reads its
  // board: it is read past and left out, and the rest of the panel comes back whole.
  if (it == steps.end()) return nullptr;
  return instance;
}

void Parser::readChangeList(TQelChangeDefList& changes) {
  const int32_t count = listHeader(CTQelChangeDefList, kMinObjectBytes);
  for (int32_t i = 0; i < count; ++i) {
    const Header h = header(classSet({CTQelChangeDef}));
    skipOldAttr();
    auto change = std::make_unique<TQelChangeDef>();
    change->FAppBuild = int32();
    change->FAppID = int32();
    change->FStyle = static_cast<TQelChangeStyle>(byte());  // later styles come back unchanged
    change->SetDetail(string());
    change->SetSummary(string());  // trimmed
    change->FTimeStamp = float64();
    change->FUserID = int32();
    change->SetUserName(string());  // trimmed
    apply(*change, h);
    changes.Add(std::move(change));
  }
}

std::unique_ptr<TQelBoard> Parser::run() {
  need(10);
  if (std::memcmp(fData, "BINQEL", 6) == 0) {
    bool ok = false;
    fVersion = QByteArray(fData + 6, 4).toInt(&ok);
    if (!ok) fail(QStringLiteral("Invalid stream version"), 6);
    fPos = 10;
  } else {
    fVersion = -1;
  }
  fConv = fVersion <= 6 ? 100 : 1;
  const int32_t savedNextID = int32();
  if (fVersion >= 0) fUseAttr = boolean();
  // The message is read by people only, so its misspelt "sofware" is written correctly here.
  if (fVersion > kNewestVersion)
    throw EQelNewerVersion(QStringLiteral(
        ".qel file was generated with a newer version of this software. An upgrade is required to "
        "read this file."));
  fIDOffset = QelNextObjectID() >= 100 ? QelNextObjectID() : 0;

  const Header h = header(classSet({CTQelBoard}));
  skipOldAttr();
  auto board = std::make_unique<TQelBoard>(false);
  board->SetStep(readStep(board.get()));
  apply(*board, h);
  if (fVersion >= 4 && fPos < fSize && uint8_t(fData[fPos]) == CTQelChangeDefList)
    readChangeList(board->FChanges);

  int64_t next = (int64_t(savedNextID) + fIDOffset) % kIDModulus;
  if (next < 0) next += kIDModulus;
  SetQelNextObjectID(int32_t(next));
  board->FixVersionIssues(fVersion);
  return board;
}

// "QEL" over the first three bytes of a zip signature goes back to "PK" and the signature's third
// byte, told by the fourth (4, 6 or 8). A fourth byte of no zip signature keeps the "L": no
// signature is made up, and the zip layer refuses the stream. True when the bytes changed.
bool restoreProductMagic(QByteArray& bytes) {
  if (bytes.size() < 4 || !bytes.startsWith("QEL")) return false;
  const char fourth = bytes.at(3);
  bytes[0] = 'P';
  bytes[1] = 'K';
  bytes[2] = fourth == 4 ? 3 : fourth == 6 ? 5 : fourth == 8 ? 7 : 'L';
  return true;
}

}  // namespace

std::unique_ptr<TQelBoard> TQelParser::ParseQel(QIODevice& AStream) {
  if (!AStream.isSequential()) AStream.seek(0);
  QByteArray bytes = AStream.readAll();
  // A product file carries "QEL" over the zip signature; the original signature goes back, in the
  // caller's stream too.
  if (restoreProductMagic(bytes) && AStream.isWritable() && !AStream.isSequential() &&
      AStream.seek(0))
    AStream.write(bytes.constData(), 3);
  const QByteArray stream = NativeStreamOf(std::move(bytes));  // the parser reads it in place
  Parser parser(stream);
  return parser.run();
}

QByteArray TQelParser::NativeStreamOf(QByteArray bytes) {
  restoreProductMagic(bytes);
  if (!bytes.startsWith("PK")) return bytes;
  // A zip is anybody's: its members are unpacked only within the archive limits, so a bomb fails
  // early instead of filling memory.
  Archive zip(bytes);
  if (zip.Count() == 0) throw EReadError(QStringLiteral("Stream read error at byte 0"));
  // The board is looked for by its member name first: a file added to a product file replaces its
  // namesake by deleting it and adding the new one, so "board.qel" need not stay the first member. A first member that is no
  // board stream ("BINQEL") is refused rather than read as a stream without header: it is some
  // other archive's file, and reading it would give a meaningless board or a misleading read error.
  int index = -1;
  for (int i = 0; i < zip.Count() && index < 0; ++i)
    if (zip.Members().at(i).name.compare(QLatin1String(kProdFileBoard), Qt::CaseInsensitive) == 0) index = i;
  if (index >= 0) return zip.Read(index);
  const QByteArray first = zip.Read(0);
  if (first.startsWith("BINQEL")) return first;
  throw ENotAProductFile(
      QStringLiteral("A zip archive of %1 file(s) (the first is \"%2\"), not a product file: it holds no board")
          .arg(zip.Count())
          .arg(zip.Members().at(0).name));
}

std::unique_ptr<TQelBoard> TQelParser::ParseQel(const QString& AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\"").arg(AFileName));
  return ParseQel(file);
}
