// X2 attributes of the main reader: file, aperture and object attributes, their copying onto
// the shapes, features and components the reader makes, and the components of X2 component
// layers built from pins, main flashes and outline strokes.

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "readers/QelInParser.h"

#include <cmath>
#include <cstdlib>

namespace {

bool sameName(const QString& name, const char* text) {
  return name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

bool nameStarts(const QString& name, const char* text) {
  return name.startsWith(QLatin1String(text), Qt::CaseInsensitive);
}

bool nameEnds(const QString& name, const char* text) {
  return name.endsWith(QLatin1String(text), Qt::CaseInsensitive);
}

QString field(const QStringList& fields, qsizetype index) {
  return index < fields.size() ? fields.at(index) : QString();
}

QString appendLine(const QString& text, const QString& line) {
  return (text + QStringLiteral("\r\n") + line).trimmed();
}

// Fields taken in pairs as first=second lines; an odd last field is paired with "<empty>".
void fillPairs(QStringList& list, QStringList fields) {
  list.clear();
  if (fields.size() % 2 != 0) fields.append(QStringLiteral("<empty>"));
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
    list.append(fields.at(i) + QLatin1Char('=') + fields.at(i + 1));
}

bool near(TQelPoint a, TQelPoint b, int32_t margin) {
  return a.Colocated(b, margin, margin);
}

TQelPoint relative(TQelPoint p, TQelPoint origin) {
  return {checkedSub(p.X, origin.X), checkedSub(p.Y, origin.Y)};
}

// The point of the circle in the direction of a whole multiple of 90 degrees: exact.
TQelPoint circlePoint(TQelPoint centre, int boundary, double radius) {
  switch (((boundary / 90) % 4 + 4) % 4) {
    case 0:
      return {roundToNm(centre.X + radius), centre.Y};
    case 1:
      return {centre.X, roundToNm(centre.Y + radius)};
    case 2:
      return {roundToNm(centre.X - radius), centre.Y};
    default:
      return {centre.X, roundToNm(centre.Y - radius)};
  }
}

int32_t apertureWidth(const TQelShape& shape) {
  if (const auto* primitive = dynamic_cast<const TQelShPrimitive*>(&shape))
    return primitive->Width();
  return shape.BoundBox.GetWidth();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statements.

QString TQelInParser::StripQuotes(const QString& text) {
  QString s = text;
  s.replace(QLatin1String("\",\""), QLatin1String(","));
  s.replace(QLatin1String(",\""), QLatin1String(","));
  s.replace(QLatin1String("\","), QLatin1String(","));
  if (s.startsWith(QLatin1Char('"'))) s.remove(0, 1);
  if (s.endsWith(QLatin1Char('"'))) s.chop(1);
  return s;
}

void TQelInParser::ParseAttribute(const QString& statement) {
  const QString code = statement.left(2);
  const QString attribute = statement.mid(2);
  const qsizetype comma = attribute.indexOf(QLatin1Char(','));
  const QString name = comma < 0 ? attribute : attribute.left(comma);
  const QString value = comma < 0 ? QString() : attribute.mid(comma + 1);
  if (code == QLatin1String("TA")) {
    NameValue::SetValue(fAttrApt, name, StripQuotes(value));
  } else if (code == QLatin1String("TO")) {
    NameValue::SetValue(fAttrObj, name, StripQuotes(value));
  } else if (code == QLatin1String("TD")) {
    if (name.isEmpty()) {
      fAttrApt.clear();
      fAttrObj.clear();
    } else {
      NameValue::SetValue(fAttrApt, name, QString());
      NameValue::SetValue(fAttrObj, name, QString());
    }
  } else if (code == QLatin1String("TF")) {
    fileAttribute(name, DecodeEscapes(StripQuotes(value)));
  }
}

void TQelInParser::fileAttribute(const QString& name, const QString& value) {
  if (sameName(name, ".FileFunction")) {
    if (fLayOut->LayerID() < 1) {
      const TQelLayerID id(TQelLayerID::GerberFileFunctionToID(value));
      fLayOut->FLayerID = id;
      if (id.ID >= 1)
        fReport.add(QStringLiteral(".FileFunction (") + value + QStringLiteral(" assigned to: ") +
                    id.LayerName());
    } else {
      fReport.add(QStringLiteral("Redefined .FileFunction value ignored: ") + value);
    }
  } else if (sameName(name, ".FilePolarity")) {
    if (value.startsWith(QLatin1String("Neg"), Qt::CaseInsensitive))
      fWarning.add(QStringLiteral("Image polarity is negative"));
    else
      fReport.add(QStringLiteral("Image polarity is positive"));
  } else {
    fReport.add(QStringLiteral("File attribute: ") + name + QStringLiteral(" = ") + value);
  }
}

// One pass over the text: replacing every spelling of each escape in turn would scan the whole
// text once per escape, which a long comment full of escapes turns into minutes.
QString TQelInParser::DecodeEscapes(const QString& text) const {
  if (!text.contains(QLatin1Char('\\'))) return text;
  auto isHex = [](QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
  };
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char('\\') && i + 5 < text.size() &&
        text.at(i + 1).toLower() == QLatin1Char('u') && isHex(text.at(i + 2)) &&
        isHex(text.at(i + 3)) && isHex(text.at(i + 4)) && isHex(text.at(i + 5))) {
      result += QChar(char16_t(text.mid(i + 2, 4).toUInt(nullptr, 16)));
      i += 5;
    } else {
      result += text.at(i);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Copying the attributes.

const QList<TQelInParser::AttributeEntry>& TQelInParser::attributeEntries(const QStringList& list,
                                                                          AttributeCache& cache) {
  if (cache.source == list && cache.entries.size() == list.size()) return cache.entries;
  cache.source = list;
  cache.entries.clear();
  for (const QString& line : list) {
    AttributeEntry entry;
    entry.name = NameValue::NameOf(line);
    entry.value = NameValue::ValueOf(line);
    entry.fields = QString(entry.value).replace(QLatin1Char(','), QelFieldSeparator);
    entry.decoded = DecodeEscapes(entry.fields);
    cache.entries.append(entry);
  }
  return cache.entries;
}

QString TQelInParser::objectAttribute(const QString& name) {
  for (const AttributeEntry& entry : attributeEntries(fAttrObj, fObjCache))
    if (entry.name.compare(name, Qt::CaseInsensitive) == 0) return entry.decoded;
  return QString();
}

void TQelInParser::ApplyAttributes(TQelObject& object) {
  if (fAttrApt.isEmpty() && fAttrObj.isEmpty()) return;
  if (auto* shape = dynamic_cast<TQelShape*>(&object)) {
    applyToShape(*shape);
    return;
  }
  auto* feature = dynamic_cast<TQelFeature*>(&object);
  if (!feature) return;
  applyToFeature(*feature);
  if (auto* component = dynamic_cast<TQelFeComponent*>(feature)) {
    const bool fiducial =
        component->Mnt().startsWith(QLatin1String("Fiduc"), Qt::CaseInsensitive) ||
        component->Value().startsWith(QLatin1String("Fiduc"), Qt::CaseInsensitive) ||
        component->FootprintName().startsWith(QLatin1String("Fiduc"), Qt::CaseInsensitive) ||
        component->LibName().startsWith(QLatin1String("Fiduc"), Qt::CaseInsensitive);
    if (fiducial) component->SetStyle(csFid);
    if (component->Mnt().startsWith(QLatin1String("Fiduc"), Qt::CaseInsensitive))
      component->SetMnt(QStringLiteral("SMD"));
  } else if (auto* region = dynamic_cast<TQelFePolygonItem*>(feature)) {
    applyToRegion(*region);
  }
}

// Attribute numbers are plain decimals in the file's unit, like aperture modifiers: read as
// coordinates, "2" would be two digits' worth of the last decimal place.
double TQelInParser::attributeNumberMm(const QString& text) {
  TCoord format = fFormat;
  format.IsApt = true;
  return format.GetMMVal(text, false);
}

void TQelInParser::applyToShape(TQelShape& shape) {
  auto* tool = dynamic_cast<TQelShDrillTool*>(&shape);
  for (const AttributeEntry& entry : attributeEntries(fAttrApt, fAptCache)) {
    try {
      if (sameName(entry.name, ".AperFunction")) {
        shape.Purpose = entry.decoded;
      } else if (tool && sameName(entry.name, ".DrillTolerance")) {
        // A missing or empty field leaves its tolerance as it was.
        const QStringList fields = entry.fields.split(QelFieldSeparator);
        const QString plus = field(fields, 0).trimmed();
        const QString minus = field(fields, 1).trimmed();
        if (!plus.isEmpty()) tool->SetTolPlus(roundToNm(attributeNumberMm(plus) * 1000000));
        if (!minus.isEmpty()) tool->SetTolMinus(roundToNm(attributeNumberMm(minus) * 1000000));
      } else if (tool && sameName(entry.name, "Tarnis.Plating") &&
                 entry.value.trimmed().compare(QLatin1String("NonPlated"), Qt::CaseInsensitive) == 0) {
        // Drill files an earlier version of our writer saved mark their unplated tools this way
        // (round apertures under this attribute); without it those holes would come back plated.
        tool->SetName(QStringLiteral("NP"));
      } else if (tool && (sameName(entry.name, ".Depth") || sameName(entry.name, "Tarnis.Depth"))) {
        tool->SetDepth(roundToNm(attributeNumberMm(entry.fields.trimmed()) * 1000000));
      } else {
        shape.Attr = appendLine(shape.Attr, entry.name + QLatin1Char('=') + entry.decoded);
      }
    } catch (const Exception& e) {
      rethrowWithMessage(e.Message() + QStringLiteral(" in attribute: TA") + entry.name +
                         QLatin1Char(',') + entry.value);
    }
  }
}

void TQelInParser::applyToFeature(TQelFeature& feature) {
  auto* component = dynamic_cast<TQelFeComponent*>(&feature);
  for (const AttributeEntry& entry : attributeEntries(fAttrObj, fObjCache)) {
    try {
      const QString& name = entry.name;
      if (sameName(name, ".C")) {
        feature.SetDes(entry.decoded);
      } else if (sameName(name, ".N")) {
        feature.SetNetName(entry.decoded);
      } else if (sameName(name, ".P")) {
        // Fields a short value lacks are empty.
        const QStringList fields = entry.decoded.split(QelFieldSeparator);
        feature.SetDes(field(fields, 0));
        feature.SetPinNr(field(fields, 1));
        feature.SetPinName(field(fields, 2));
      } else if (component && (nameStarts(name, ".C") || nameStarts(name, "Tarnis.C") ||
                               nameStarts(name, "Octopart."))) {
        applyToComponent(*component, entry);
      } else {
        // Decoded like every other target: our writer escapes each backslash, so a value kept
        // encoded would grow by one escape every time the layer is written and read again.
        feature.SetAttr(appendLine(feature.Attr(), name + QLatin1Char('=') + entry.decoded));
      }
    } catch (const Exception& e) {
      rethrowWithMessage(e.Message() + QStringLiteral(" in attribute: TO") + entry.name +
                         QLatin1Char(',') + entry.value);
    }
  }
}

void TQelInParser::applyToComponent(TQelFeComponent& component, const AttributeEntry& entry) {
  const QString& name = entry.name;
  const QString& value = entry.decoded;
  if (sameName(name, ".CSup")) {
    fillPairs(component.Suppliers(), value.split(QelFieldSeparator));
  } else if (nameEnds(name, ".CAlt")) {
    fillPairs(component.Alts(), value.split(QelFieldSeparator));
  } else if (sameName(name, ".CRot")) {
    component.SetRot(StrToFloatDef(value.trimmed(), 0));
  } else if (sameName(name, ".CMfr")) {
    component.SetManufName(value);
  } else if (sameName(name, ".CMPN")) {
    component.SetManufPN(value);
  } else if (sameName(name, ".CVal")) {
    component.SetValue(value);
  } else if (sameName(name, ".CMnt")) {
    component.SetMnt(value);
  } else if (sameName(name, ".CFtp")) {
    component.SetFootprintName(value);
  } else if (sameName(name, ".CPgN")) {
    component.SetPkgName(value);
  } else if (sameName(name, ".CPgD")) {
    component.SetPkgDescr(value);
  } else if (sameName(name, ".CHgt")) {
    component.SetHeight(float(attributeNumberMm(value.trimmed())));
  } else if (sameName(name, ".CLbN")) {
    component.SetLibName(value);
  } else if (sameName(name, ".CLbD")) {
    component.SetLibDescr(value);
  } else if (nameEnds(name, ".CMST")) {
    // Temperature, time, passes; a missing or empty field leaves its value as it was (our
    // writer leaves a field empty when it is not known).
    const QStringList fields = value.split(QelFieldSeparator);
    const QString temp = field(fields, 0).trimmed();
    const QString time = field(fields, 1).trimmed();
    const QString passes = field(fields, 2).trimmed();
    if (!temp.isEmpty()) {
      // Held in single precision: a value beyond it would be written back as "INF", which no
      // reader takes.
      const float degrees = float(StrToFloat(temp));
      if (!std::isfinite(degrees))
        throw ERangeError(QStringLiteral("Soldering temperature out of range: ") + temp);
      component.SetSldrTemp(degrees);
    }
    if (!time.isEmpty()) component.SetSldrTime(checkedNarrow<int32_t>(Round(StrToFloat(time))));
    if (!passes.isEmpty()) component.SetSldrPass(checkedNarrow<int32_t>(Round(StrToFloat(passes))));
  } else if (sameName(name, "Tarnis.COrig")) {
    component.SetOriginal(value);
  } else if (sameName(name, "Tarnis.CFlags")) {
    component.SetFlags(value);
  } else if (sameName(name, "Tarnis.CStyle")) {
    component.SetStyle(TextToCompStyle(value));
  } else if (sameName(name, "Octopart.UID")) {
    component.SetUID(value);
  } else {
    component.SetAttr(appendLine(component.Attr(), name + QLatin1Char('=') + value));
  }
}

void TQelInParser::applyToRegion(TQelFePolygonItem& region) {
  for (const AttributeEntry& entry : attributeEntries(fAttrApt, fAptCache)) {
    if (sameName(entry.name, ".AperFunction"))
      region.SetPurpose(entry.decoded);
    else
      region.SetAttr(appendLine(
          region.Attr(), QStringLiteral("TA|") + entry.name + QLatin1Char('=') + entry.decoded));
  }
}

// ---------------------------------------------------------------------------------------------
// Components of X2 component layers.

bool TQelInParser::onComponentLayer() const {
  return TQelLayerID(fLayCurr->LayerID()).IsComponent();
}

TQelFeComponent* TQelInParser::GetComponent(const QString& des, bool& created) {
  created = false;
  // Components only arise on component layers, and scratch layers of blocks are never one; the
  // map covers the output layer, whose features stay for the whole read.
  const bool mapped = fLayCurr == fLayOut.get();
  if (mapped) {
    if (TQelFeComponent* known = fComponents.value(des)) return known;
  } else if (TQelFeature* found = fLayCurr->FSets.GetFeatureByDesig(des, true)) {
    return static_cast<TQelFeComponent*>(found);
  }
  fModel.Count(1);
  auto component = std::make_unique<TQelFeComponent>(fLocCurr);
  ApplyAttributes(*component);
  component->SetDes(des);  // a ".P" among the attributes may have named another
  TQelFeComponent* result = component.get();
  fLayCurr->AddFeature(std::move(component));
  if (mapped) fComponents.insert(des, result);
  created = true;
  return result;
}

bool TQelInParser::componentFlash() {
  if (fIsMech || !fShape || !onComponentLayer()) return false;
  const QString& function = fShape->Purpose;
  const bool pin = sameName(function, "ComponentPin");
  const bool main = sameName(function, "ComponentMain");
  if (!pin && !main && !nameStarts(function, "Fiducial")) return false;
  const QString des = objectAttribute(QStringLiteral(".C"));
  if (des.isEmpty()) return false;

  bool created = false;
  TQelFeComponent* component = GetComponent(des, created);
  if (pin) {
    auto pad = std::make_unique<TQelFePadItem>(relative(fLocCurr, component->Location()), fShape);
    const QStringList fields = objectAttribute(QStringLiteral(".P")).split(QelFieldSeparator);
    pad->SetDes(des);
    pad->SetPinNr(field(fields, 1));
    pad->SetPinName(field(fields, 2));
    pad->SetNetName(objectAttribute(QStringLiteral(".N")));
    if (apertureWidth(*fShape) > 200000) {
      component->Pins().Insert(0, std::move(pad));
      component->SetHasKey(true);
    } else {
      component->Pins().Add(std::move(pad));
    }
  } else if (main) {
    // Pins and outlines are held relative to the component: those read before its main flash
    // keep their places on the board while it moves.
    const TQelPoint back = relative(component->Location(), fLocCurr);
    if (back != TQelPoint()) {
      TQelListFeature& pins = component->Pins();
      for (qsizetype i = 0; i < pins.Count(); ++i) pins.GetItem(i)->Offset(back);
      for (TQelPolygon* outline :
           {component->OLBody(), component->OLFoot(), component->OLLead(), component->OLYard()})
        if (outline) outline->Offset(back);
      component->SetLocation(fLocCurr);
    }
    if (!created) {  // a new one has them already
      ApplyAttributes(*component);
      component->SetDes(des);
    }
  }
  component->CalculateBoundingBox();
  return true;
}

bool TQelInParser::componentOutline(bool straight) {
  if (fRegion || !fShape || !onComponentLayer()) return false;
  const QString& function = fShape->Purpose;
  if (!nameStarts(function, "ComponentOutline")) return false;
  const QString des = objectAttribute(QStringLiteral(".C"));
  if (des.isEmpty()) return false;

  bool created = false;
  TQelFeComponent* component = GetComponent(des, created);
  const TQelPoint origin = component->Location();
  const TQelPoint start = relative(fLocPrev, origin);
  const TQelPoint end = relative(fLocCurr, origin);
  const TQelPoint centre = straight ? TQelPoint() : relative(GetArcCenter(), origin);

  const qsizetype sep = function.indexOf(QelFieldSeparator);
  const QString kind = sep < 0 ? QString() : function.mid(sep + 1);
  if (!TQelFeComponent::KeepsOutline(kind)) {  // no outline the component keeps: nothing to draw
    fLocIJ = {0, 0};
    return true;
  }
  TQelPolygon* outline = component->GetOutline(kind);
  if (!outline) {
    component->SetOutline(kind, std::make_unique<TQelPolygon>(start));
    outline = component->GetOutline(kind);
  }

  if (near(start, end, 1000) && fQuadrant != ipqMulti) {
    fIgnored = true;
    return true;
  }
  if (straight) {
    fModel.Count(1);
    outline->AddSegment(std::make_unique<TQelPolyStepItem>(end));
  } else if (fQuadrant == ipqSingle) {
    fModel.Count(1);
    outline->AddSegment(std::make_unique<TQelPolyStepItem>(end, centre, arcStepKind()));
  } else {
    // Cut at every multiple of 90 degrees, in whole degrees.
    const bool cw = fInterp == ipiCW;
    const TQelPolyStepType stepKind = cw ? psCWArc : psCCWArc;
    float a1 = float(centre.AngleTo(start));
    float a2 = float(centre.AngleTo(end));
    const double radius = double(Round(centre.DistanceBetween(start)));
    // Within a degree and closed: a full circle. A short arc whose ends lie apart stays short;
    // made a full circle it would draw a whole ring where the file drew a sliver.
    if (std::fabs(a1 - a2) <= 1 && near(start, end, 1000)) a2 = cw ? a2 - 360 : a2 + 360;
    TQelPoint from = start;
    auto piece = [&](bool last, int boundary) {
      const TQelPoint to = last ? end : circlePoint(centre, boundary, radius);
      if (near(from, to, 1000)) return;  // the next piece starts where this one did
      fModel.Count(1);
      outline->AddSegment(std::make_unique<TQelPolyStepItem>(to, centre, stepKind));
      from = to;
    };
    int boundary = 0;
    if (cw) {
      if (a2 >= a1) a1 += 360;
      boundary = 900;
      while (a1 + 90 <= boundary) boundary -= 90;
      do {
        boundary -= 90;
        piece(a2 >= boundary, boundary);
      } while (!(a2 >= boundary));
    } else {
      if (a2 <= a1) a2 += 360;
      boundary = -360;
      while (a1 - 90 >= boundary) boundary += 90;
      do {
        boundary += 90;
        piece(a2 <= boundary, boundary);
      } while (!(a2 <= boundary));
    }
  }
  component->CalculateBoundingBox();
  fLocIJ = {0, 0};
  return true;
}
