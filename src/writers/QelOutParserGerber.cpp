// The Gerber body of the CAM writer: header, aperture table, sets and features, footer.

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "writers/QelOutFont.h"
#include "writers/QelOutParser.h"
#include "writers/QelOutParserApertures.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// The Name=Value lines of an attribute text, in order; lines without a name are left out.
std::vector<std::pair<QString, QString>> attrEntries(const QString& text) {
  // A line without '=' becomes a name with an empty value, which the attribute writers treat as a
  // delete. For example "A=1\r\nB\n=x" gives (A, "1") and (B, ""); the last line has no name and
  // is dropped.
  std::vector<std::pair<QString, QString>> entries;
  if (text.isEmpty()) return entries;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (QString l : lines) {
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    const qsizetype eq = l.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? l : l.left(eq);
    if (name.isEmpty()) continue;
    entries.emplace_back(name, eq < 0 ? QString() : l.mid(eq + 1));
  }
  return entries;
}

// The '=' must follow the name directly, so looking for "Foo" does not stop at "FooBar=1". Returns
// -1 when the name is absent.
qsizetype indexOfName(const QStringList& dict, const QString& name) {
  for (qsizetype i = 0; i < dict.size(); ++i) {
    const QString& e = dict[i];
    if (e.size() > name.size() && e.startsWith(name) && e[name.size()] == QLatin1Char('='))
      return i;
  }
  return -1;
}
// An absent name reads as an empty value. setValue stores no empty values, so for its lists an
// empty result means the attribute is not in force.
QString valueOf(const QStringList& dict, const QString& name) {
  const qsizetype i = indexOfName(dict, name);
  return i < 0 ? QString() : dict[i].mid(name.size() + 1);
}
// Keeps the list to one entry per name: an empty value removes the entry, a known name is replaced
// in place and a new one goes to the end.
void setValue(QStringList& dict, const QString& name, const QString& value) {
  const qsizetype i = indexOfName(dict, name);
  if (value.isEmpty()) {
    if (i >= 0) dict.removeAt(i);
  } else if (i >= 0) {
    dict[i] = name + QLatin1Char('=') + value;
  } else {
    dict.append(name + QLatin1Char('=') + value);
  }
}
// Relies on the entry holding a '=', which setValue guarantees for what it adds.
QString nameAt(const QStringList& dict, qsizetype i) {
  return dict[i].left(dict[i].indexOf(QLatin1Char('=')));
}

// A Name=Value list as one multi-field value: name, value, name, value ...
QString fieldList(const QStringList& list) {
  // An entry without '=' still yields two fields, the second one empty, so the name and value
  // pairs stay aligned: "A=1" and "B" become the fields A, 1, B and an empty one. An empty list
  // gives an empty text, which writeComponentAttributes leaves out.
  QStringList fields;
  for (const QString& e : list) {
    const qsizetype eq = e.indexOf(QLatin1Char('='));
    fields << (eq < 0 ? e : e.left(eq)) << (eq < 0 ? QString() : e.mid(eq + 1));
  }
  return fields.join(QelFieldSeparator);
}

// Decides what survives fIgnoreDraws. allocateDCodes and writeSet must use the same test, or a
// feature could be written whose aperture was left out of the table.
bool isFlash(const TQelFeature* f) {
  return dynamic_cast<const TQelFePadItem*>(f) || dynamic_cast<const TQelFeHoleItem*>(f);
}

// A closed contour as a walk: each step's start, end and centre. `reversed` walks it backwards
// (the arcs turned), and the walk starts at the corner nearest to `near`, so that the cut-in to
// it stays short and, in the usual cases, out of the hole.
struct WalkStep {
  TQelPoint start;
  TQelPoint end;
  // Filled for lines too, but writeRegion reads it only for arcs.
  TQelPoint centre;
  TQelPolyStepType type;
};
std::vector<WalkStep> closedWalk(const TQelPolygon& contour, bool reversed, TQelPoint near) {
  const TQelListPolyStep& steps = contour.Segments();
  std::vector<WalkStep> walk;
  walk.reserve(size_t(steps.Count()));
  TQelPoint at = contour.Start;
  for (qsizetype i = 0; i < steps.Count(); ++i) {
    const TQelPolyStepItem* step = steps.GetItem(i);
    walk.push_back({at, step->EndLocation, step->Center, step->PolyStepType()});
    at = step->EndLocation;
  }
  if (reversed) {
    // Turning the order round is not enough: each step would still point forward. Swapping the
    // ends joins them up again, so A-B, B-C, C-A becomes A-C, C-B, B-A. An arc keeps its centre
    // but is travelled the other way, so its direction flips.
    std::reverse(walk.begin(), walk.end());
    for (WalkStep& w : walk) {
      std::swap(w.start, w.end);
      if (w.type == psCCWArc)
        w.type = psCWArc;
      else if (w.type == psCWArc)
        w.type = psCCWArc;
    }
  }
  // Squared distances are enough for a comparison. On a tie the earliest corner wins, which keeps
  // the output repeatable.
  size_t first = 0;
  for (size_t i = 1; i < walk.size(); ++i) {
    if (walk[i].start.SqrDistanceBetween(near) < walk[first].start.SqrDistanceBetween(near))
      first = i;
  }
  // Rotating keeps the walk connected only because the contour is closed: the old last step ends
  // where the old first step starts.
  std::rotate(walk.begin(), walk.begin() + qsizetype(first), walk.end());
  return walk;
}

}  // namespace

void TQelOutParser::writeGerber() {
  // The order matters here. The D-codes live in the shapes' tags, and writeFeature selects
  // apertures by those tags, so the table has to be numbered and written before the first set.
  writeGerberHeader();
  allocateDCodes();
  line(QStringLiteral("G75*"));
  for (qsizetype i = 0; i < fLayer->SetCount(); ++i) writeSet(*fLayer->FSets.GetItem(i), i);
  line(QStringLiteral("M02*"));
}

void TQelOutParser::writeGerberHeader() {
  // Attributes are written through attrLine with QelFieldSeparator between fields, so that a comma
  // inside a value, such as a version text, is not mistaken for a field boundary.
  attrLine(QStringLiteral("TF.CreationDate"), isoTimestamp(currentDateTime()));
  attrLine(QStringLiteral("TF.GenerationSoftware"),
           QStringLiteral("Tarnis Software") + QelFieldSeparator +
               GetVersionInfoValue(QStringLiteral("FileDescription")) + QelFieldSeparator +
               GetVersionInfoValue(QStringLiteral("FileVersion")));
  attrLine(QStringLiteral("TF.SameCoordinates"));
  // The file function's commas separate its fields.
  attrLine(QStringLiteral("TF.FileFunction"),
           fLayer->FLayerID.GerberFileFunction(fLayCnt, true).replace(QLatin1Char(','), QelFieldSeparator));
  const int32_t id = fLayer->LayerID();
  attrLine(QStringLiteral("TF.FilePolarity"),
           fLayer->FLayerID.IsCopperNeg() || id == 768 || id == 1024 ? QStringLiteral("Negative")
                                                                     : QStringLiteral("Positive"));
  // A Gerber comment ends at the first '*', so the layer name goes through SanitizeComment before
  // it is put into one.
  if (!fLayer->Name().isEmpty())
    line(QStringLiteral("G04 ") + SanitizeComment(fLayer->Name()) + QLatin1Char('*'));
  // Six integer and six decimal digits in millimetres make one coordinate unit a nanometre: 1.5 mm
  // is written as 1500000.
  line(QStringLiteral("%FSLAX66Y66*%"));
  line(QStringLiteral("%MOMM*%"));
}

// ---------------------------------------------------------------------------------------------
// D-codes and the aperture table.

void TQelOutParser::allocateDCodes() {
  // A negative fNext keeps the existing numbering: the reset, the D-code check and the plated
  // split are skipped, and the tags go to AssignDCodes as they stand, apart from those hidden
  // below. Component layers are the exception, as they set fNext to 107 on the way.
  TQelListShape& shapes = fLayer->FShapes;
  const TQelListSet& sets = fLayer->FSets;
  if (fNext >= 0) {
    // A fresh numbering: a shape hidden by an earlier export must not stay hidden now.
    for (qsizetype i = 0; i < shapes.Count(); ++i) {
      if (shapes.GetItem(i)->Tag() < 0) shapes.GetItem(i)->SetTag(0);
    }
  }
  if (fIgnoreDraws) {
    // A shape that some pad or hole flashes stays, whatever else draws with it.
    QSet<const TQelShape*> flashed;
    // Needs a complete pass of its own before anything is hidden, because a shape may be drawn
    // with in an early set and flashed only in a later one.
    for (qsizetype s = 0; s < sets.Count(); ++s) {
      const TQelListFeature& features = sets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < features.Count(); ++i) {
        if (isFlash(features.GetItem(i))) flashed.insert(features.GetItem(i)->Shape());
      }
    }
    for (qsizetype s = 0; s < sets.Count(); ++s) {
      const TQelListFeature& features = sets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < features.Count(); ++i) {
        TQelShape* shape = features.GetItem(i)->Shape();
        // A tag of zero or less keeps a shape out of the aperture table below. writeSet skips the
        // same draws, so no feature is left that would select the hidden shape.
        if (shape && !isFlash(features.GetItem(i)) && !flashed.contains(shape)) shape->SetTag(-1);
      }
    }
  }
  // The component apertures take the fixed codes 100 to 106, which writeComponent selects by
  // number. Numbering for the layer's own shapes therefore starts at 107, or two apertures would
  // share a code.
  if (fLayer->FLayerID.IsComponent()) {
    writeComponentApertures();
    fNext = 107;
  }
  if (fNext >= 0 && shapes.Count() > 0) {
    GerberApertureTable::CheckDCode(fNext);
    // Has to come before AssignDCodes, since the split can add shapes to the list and these need
    // codes of their own.
    if (fLayer->FLayerID.IsDrill()) splitPlatedTools();
  }
  // Hands over the shape of every feature in set order, unfiltered: a feature without a shape
  // passes null.
  const auto featureShapes = [&sets](const std::function<void(TQelShape*)>& use) {
    for (qsizetype s = 0; s < sets.Count(); ++s) {
      const TQelListFeature& features = sets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < features.Count(); ++i) use(features.GetItem(i)->Shape());
    }
  };
  fNext = GerberApertureTable::AssignDCodes(shapes, fNext, featureShapes);

  GerberApertureTable table(fOutput, ParserFormatName(fFormat), fLayer->FLayerID.IsDrillPlt());
  // Component layers have already written their fixed apertures, so they never need the
  // placeholder at the end. For the others this turns true with the first shape that has a
  // positive tag.
  bool defined = fLayer->FLayerID.IsComponent();
  for (qsizetype i = 0; i < shapes.Count(); ++i) {
    const TQelShape& shape = *shapes.GetItem(i);
    if (shape.Tag() <= 0) continue;
    defined = true;
    // Aperture attributes attach to the definitions that follow them, so they must be written
    // before the %ADD line, not after it.
    writeApertureAttributes(shape);
    const GerberApertureForm form = table.WriteDefinition(shape, shape.Tag());
    // The tool diameter belongs to the one aperture just defined. Attributes stay in force until
    // deleted, so without this the next definition would inherit it. After an ObroundWithHole form
    // it is left in force.
    if (!fAttrAM.isEmpty() && form != GerberApertureForm::ObroundWithHole) {
      fAttrAM.clear();
      attrLine(QStringLiteral("TDTarnis.ToolDiameter"));
    }
  }
  // Readers take a file without any aperture definition (a layer of regions only) for RS-274-D
  // data that lacks its aperture list; one tiny aperture that nothing selects keeps them right.
  if (!defined) line(QStringLiteral("%ADD") + QString::number(std::max(fNext, 10)) + "C,0.001*%");
}

void TQelOutParser::writeComponentApertures() {
  // clang-format off
  const struct { int dcode; const char* function; const char* second; const char* definition; } kFixed[] = {
      {100, "ComponentMain",    nullptr,     "C,0.300*%"},
      {101, "ComponentOutline", "Body",      "C,0.100*%"},
      {102, "ComponentOutline", "Lead2Lead", "C,0.100*%"},
      {103, "ComponentOutline", "Footprint", "C,0.100*%"},
      {104, "ComponentOutline", "Courtyard", "C,0.100*%"},
      {105, "ComponentPin",     nullptr,     "P,0.360X4X0.0*%"},
      {106, nullptr,            nullptr,     "C,0.1*%"},
  };
  // clang-format on
  for (const auto& a : kFixed) {
    // Code 106 has no function of its own and writes no attribute line. ComponentPin from 105 is
    // therefore still in force when it is defined, which is why 106 must stay directly behind 105
    // in the table.
    if (a.function) {
      QString value = QString::fromLatin1(a.function);
      if (a.second) value += QelFieldSeparator + QString::fromLatin1(a.second);
      attrLine(QStringLiteral("TA.AperFunction"), value);
    }
    line(QStringLiteral("%ADD") + QString::number(a.dcode) + QString::fromLatin1(a.definition));
  }
}

void TQelOutParser::splitPlatedTools() {
  // Separates plated from unplated holes that share a drill tool, so that the two kinds get
  // different apertures. Tags on tools and features serve as scratch indexes during this work, and
  // the tool name "NP" marks the unplated side.
  TQelListShape& shapes = fLayer->FShapes;
  const TQelListSet& sets = fLayer->FSets;
  for (qsizetype i = 0; i < shapes.Count(); ++i) {
    TQelShape* shape = shapes.GetItem(i);
    // Clears numbers and names left from earlier numbering; a positive tag would otherwise be
    // taken for an index into the tools list below.
    if (shape->Tag() > 0) {
      shape->SetTag(0);
      shape->SetName(QString());
    }
  }
  for (qsizetype s = 0; s < sets.Count(); ++s) {
    const TQelListFeature& features = sets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < features.Count(); ++i) features.GetItem(i)->SetTag(0);
  }
  // A layer of this name leaves after the reset: its old tags and names are gone, but its tools
  // are not split.
  if (fLayer->Name() == QLatin1String("NOSQUARE")) return;

  // Tools are numbered from 1 in the order in which features first use them, because a tag of 0
  // has to keep meaning "not seen yet". Hence the index minus one when reading the list.
  std::vector<TQelShDrillTool*> tools;  // tools[index - 1]
  for (qsizetype s = 0; s < sets.Count(); ++s) {
    const TQelListFeature& features = sets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < features.Count(); ++i) {
      auto* tool = dynamic_cast<TQelShDrillTool*>(features.GetItem(i)->Shape());
      if (!tool) continue;
      if (tool->Tag() <= 0) {
        tools.push_back(tool);
        tool->SetTag(int32_t(tools.size()));
      }
      // The feature carries its tool's index too, so the counting pass can go straight to the
      // right counter without looking at the shape again.
      features.GetItem(i)->SetTag(tool->Tag());
    }
  }
  std::vector<int> plated(tools.size(), 0), unplated(tools.size(), 0);
  for (qsizetype s = 0; s < sets.Count(); ++s) {
    const TQelListFeature& features = sets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < features.Count(); ++i) {
      const auto* hole = dynamic_cast<const TQelFeHoleItem*>(features.GetItem(i));
      // Only holes are counted. A tool used by other features alone ends with zero in both
      // counters and is left as it is.
      if (!hole || hole->Tag() <= 0) continue;
      (hole->Plating() ? plated : unplated)[size_t(hole->Tag() - 1)]++;
    }
  }
  const QString np = QStringLiteral("NP");
  for (size_t k = 0; k < tools.size(); ++k) {
    TQelShDrillTool* tool = tools[k];
    // Three cases follow. With 5 plated and 0 unplated holes the tool stays as it is; with 0 and 2
    // it is only renamed to "NP"; with 5 and 2 it is cloned, the clone is named "NP" and the two
    // unplated holes move over to it.
    if (unplated[k] == 0) continue;
    if (plated[k] == 0) {
      tool->SetName(np);
      continue;
    }
    std::unique_ptr<TQelShape> clone = tool->Clone(0, false);
    clone->SetName(np);
    // The original keeps the plated holes, so it must not go on carrying the unplated mark. The
    // reset above cleared names only on tools with a positive tag, so an old "NP" can still be
    // here.
    if (tool->Name() == np) tool->SetName(QString());
    clone->SetTag(0);
    // The layer takes ownership of the clone, so the pointer for the features is read back from
    // the list through the index AddShape returns.
    TQelShape* unplatedTool = shapes.GetItem(fLayer->AddShape(std::move(clone)));
    for (qsizetype s = 0; s < sets.Count(); ++s) {
      const TQelListFeature& features = sets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < features.Count(); ++i) {
        auto* mech = dynamic_cast<TQelFeMech*>(features.GetItem(i));
        // This moves every unplated TQelFeMech on the tool, not just the hole items that were
        // counted.
        if (mech && mech->Shape() == tool && !mech->Plating()) mech->SetShape(unplatedTool);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Attributes.

void TQelOutParser::writeApertureAttributes(const TQelShape& shape) {
  // Attributes stay in force from one aperture to the next, so the fAttr members mirror what the
  // output last declared and only differences are written. An attribute that is in force but
  // missing from this shape needs an explicit delete, or the shape would inherit it from its
  // predecessor. The drill body calls this as well for its tool table.
  if (shape.Purpose != fAttrAP) {
    fAttrAP = shape.Purpose;
    if (fAttrAP.isEmpty())
      attrLine(QStringLiteral("TD.AperFunction"));
    else
      attrLine(QStringLiteral("TA.AperFunction"), fAttrAP);
  }
  if (const auto* tool = dynamic_cast<const TQelShDrillTool*>(&shape)) {
    // The original width is recorded only on layer 256, for tags 60 to 94 with both ends included,
    // and only where it differs from the width in use.
    if (fLayer->LayerID() == 256 && tool->Tag() >= 60 && tool->Tag() <= 94 &&
        tool->OrigWidth() != tool->Width())
      fAttrAM = outputMm(tool->OrigWidth());
    if (!fAttrAM.isEmpty()) attrLine(QStringLiteral("TATarnis.ToolDiameter"), fAttrAM);
    const QString tolerance = tool->TolPlus() + tool->TolMinus() != 0
                                  ? outputMm(tool->TolPlus()) + QelFieldSeparator + outputMm(tool->TolMinus())
                                  : QString();
    // An empty text stands for "no tolerance". Comparing it with the mirror writes nothing for a
    // run of equal tools and one delete when a tool without tolerance follows one that had it.
    if (tolerance != fAttrAT) {
      fAttrAT = tolerance;
      if (tolerance.isEmpty())
        attrLine(QStringLiteral("TD.DrillTolerance"));
      else
        attrLine(QStringLiteral("TA.DrillTolerance"), tolerance);
    }
    const QString depth = tool->Depth() != 0 ? outputMm(tool->Depth()) : QString();
    if (depth != fAttrAD) {
      fAttrAD = depth;
      if (depth.isEmpty())
        attrLine(QStringLiteral("TDTarnis.Depth"));
      else
        attrLine(QStringLiteral("TATarnis.Depth"), depth);
    }
  } else {
    // Shapes other than drill tools have neither tolerance nor depth, so whatever the previous
    // tool left in force is ended here.
    if (!fAttrAT.isEmpty()) {
      fAttrAT.clear();
      attrLine(QStringLiteral("TD.DrillTolerance"));
    }
    if (!fAttrAD.isEmpty()) {
      fAttrAD.clear();
      attrLine(QStringLiteral("TDTarnis.Depth"));
    }
  }
  // Both must be empty to stop here. A shape without attributes may still have to end those of the
  // shape before it.
  if (shape.Attr.isEmpty() && fAttrA.isEmpty()) return;
  const auto entries = attrEntries(shape.Attr);
  QSet<QString> names;
  for (const auto& [name, value] : entries) {
    names.insert(name);
    // With A=1 and B=2 in force, a shape carrying A=1 and C=3 writes nothing for A, sets C, and
    // the loop below then deletes B. A name with an empty value that is not in force also matches
    // here, so no needless delete is written.
    if (valueOf(fAttrA, name) == value) continue;
    if (value.isEmpty())
      attrLine(QStringLiteral("TD") + name);
    else
      attrLine(QStringLiteral("TA") + name, value);
    setValue(fAttrA, name, value);
  }
  // Runs from the end because removeAt shifts the entries behind the removed one.
  for (qsizetype i = fAttrA.size() - 1; i >= 0; --i) {
    const QString name = nameAt(fAttrA, i);
    if (names.contains(name)) continue;
    attrLine(QStringLiteral("TD") + name);
    fAttrA.removeAt(i);
  }
}

void TQelOutParser::writeObjectAttributes(const TQelFeature& feature) {
  if (const auto* comp = dynamic_cast<const TQelFeComponent*>(&feature)) {
    writeComponentAttributes(*comp);
  } else {
    const QString& des = feature.Des();
    const QString& net = feature.NetName();
    QString pin;
    // A pin means something only together with its component, so it needs both the designator and
    // the number. The name is an optional third field: U1, 3 and GND give three fields, U1 and 3
    // give two.
    if (!des.isEmpty() && !feature.PinNr().isEmpty()) {
      pin = des + QelFieldSeparator + feature.PinNr();
      if (!feature.PinName().isEmpty()) pin += QelFieldSeparator + feature.PinName();
    }
    // The inForce references point at the writer's own members, so assigning through them in the
    // loop updates the state that the next feature is compared with.
    const struct {
      const QString& value;
      QString& inForce;
      const char* name;
    } kObject[] = {{des, fAttrOC, ".C"}, {net, fAttrON, ".N"}, {pin, fAttrOP, ".P"}};
    for (const auto& a : kObject) {
      if (a.value == a.inForce) continue;
      a.inForce = a.value;
      if (a.value.isEmpty())
        attrLine(QStringLiteral("TD") + QLatin1String(a.name));
      else
        attrLine(QStringLiteral("TO") + QLatin1String(a.name), a.value);
    }
  }
  // Runs for components too, after their fixed attributes.
  writeFeatureAttrText(feature);
}

void TQelOutParser::writeFeatureAttrText(const TQelFeature& feature) {
  const auto* regionFeature = dynamic_cast<const TQelFePolygonItem*>(&feature);
  const QString& text = feature.Attr();
  if (!text.isEmpty() || !fAttrO.isEmpty()) {
    const auto entries = attrEntries(text);
    QSet<QString> objectNames;
    for (const auto& [entryName, value] : entries) {
      // A "TA|" prefix in a feature's text marks an aperture attribute. The prefix is cut off for
      // the output, and the value is tracked in fAttrA, the list that writeApertureAttributes also
      // uses; names without the prefix are object attributes in fAttrO.
      const bool aperture = entryName.startsWith(QLatin1String("TA|"));
      const QString name = aperture ? entryName.mid(3) : entryName;
      QStringList& dict = aperture ? fAttrA : fAttrO;
      if (!aperture) objectNames.insert(name);
      if (valueOf(dict, name) == value) continue;
      if (value.isEmpty())
        attrLine(QStringLiteral("TD") + name);
      else
        attrLine((aperture ? QStringLiteral("TA") : QStringLiteral("TO")) + name, value);
      setValue(dict, name, value);
    }
    // Only object attributes are ended here. Aperture attributes that this text does not name
    // matter just for regions, and those are dealt with further down.
    for (qsizetype i = fAttrO.size() - 1; i >= 0; --i) {
      const QString name = nameAt(fAttrO, i);
      if (objectNames.contains(name)) continue;
      attrLine(QStringLiteral("TD") + name);
      fAttrO.removeAt(i);
    }
  }
  // Other features take their aperture attributes from the aperture they use, which was defined in
  // the table. A region has no aperture and picks up whatever is in force when it is created, so
  // its purpose and attributes must be settled now.
  if (!regionFeature) return;
  if (regionFeature->Purpose() != fAttrAP) {
    fAttrAP = regionFeature->Purpose();
    if (fAttrAP.isEmpty())
      attrLine(QStringLiteral("TD.AperFunction"));
    else
      attrLine(QStringLiteral("TA.AperFunction"), fAttrAP);
  }
  if (fAttrA.isEmpty()) return;
  // Whatever the last table entry or an earlier region left in fAttrA would stick to this region.
  // Names the region's own text carries are kept and the rest are deleted: with X=1 in force, a
  // region without "TA|X" first writes a delete for X.
  QSet<QString> carried;
  for (const auto& [entryName, value] : attrEntries(text)) {
    if (entryName.startsWith(QLatin1String("TA|"))) carried.insert(entryName.mid(3));
  }
  for (qsizetype i = fAttrA.size() - 1; i >= 0; --i) {
    const QString name = nameAt(fAttrA, i);
    if (carried.contains(name)) continue;
    attrLine(QStringLiteral("TD") + name);
    fAttrA.removeAt(i);
  }
}

void TQelOutParser::writeComponentAttributes(const TQelFeComponent& comp) {
  if (!fAttrON.isEmpty()) attrLine(QStringLiteral("TD.N"));
  if (!fAttrOP.isEmpty()) attrLine(QStringLiteral("TD.P"));
  // A new designator simply replaces the old one, so .C is deleted only when this component has
  // none.
  if (!fAttrOC.isEmpty() && comp.Des().isEmpty()) attrLine(QStringLiteral("TD.C"));
  // The mirrors stay empty although TO.C is written just below. That holds because writeComponent,
  // which follows for the same feature, ends with a bare delete of everything.
  fAttrOC.clear();
  fAttrON.clear();
  fAttrOP.clear();
  const auto optional = [this](const char* name, const QString& value) {
    if (!value.isEmpty()) attrLine(QString::fromLatin1(name), value);
  };
  const QString twoDecimals = QStringLiteral("0.0#");
  optional("TO.C", comp.Des());
  // The rotation is written even when it is zero, unlike the optional texts around it.
  attrLine(QStringLiteral("TO.CRot"), FormatFloat(twoDecimals, comp.Rot()));
  optional("TO.CMfr", comp.ManufName());
  optional("TO.CMPN", comp.ManufPN());
  optional("TO.CVal", comp.Value());
  // Mount types starting with "Fid", in upper or lower case, are reported as SMD; other values
  // pass unchanged.
  optional("TO.CMnt", comp.Mnt().startsWith(QLatin1String("Fid"), Qt::CaseInsensitive)
                          ? QStringLiteral("SMD")
                          : comp.Mnt());
  optional("TO.CFtp", comp.FootprintName());
  optional("TO.CPgN", comp.PkgName());
  optional("TO.CPgD", comp.PkgDescr());
  if (comp.Height() > 0)
    attrLine(QStringLiteral("TO.CHgt"), FormatFloat(twoDecimals, comp.Height()));
  optional("TO.CLbN", comp.LibName());
  optional("TO.CLbD", comp.LibDescr());
  optional("TO.CSup", fieldList(comp.Suppliers()));
  optional("TOTarnis.CAlt", fieldList(comp.Alts()));
  // One known value is enough to write the attribute. The unknown ones stay as empty fields so
  // that the positions keep their meaning: time 30 and 2 passes without a temperature give an
  // empty field, 30 and 2.
  if (comp.SldrTemp() > 0 || comp.SldrTime() > 0 || comp.SldrPass() > 0) {
    const QString temp =
        comp.SldrTemp() > 0 ? FormatFloat(twoDecimals, comp.SldrTemp()) : QString();
    const QString time = comp.SldrTime() > 0 ? QString::number(comp.SldrTime()) : QString();
    const QString passes = comp.SldrPass() > 0 ? QString::number(comp.SldrPass()) : QString();
    attrLine(QStringLiteral("TOTarnis.CMST"), temp + QelFieldSeparator + time + QelFieldSeparator + passes);
  }
  optional("TOTarnis.COrig", comp.Original());
  attrLine(QStringLiteral("TOTarnis.CFlags"), comp.Flags());
  optional("TOOctopart.UID", comp.UID());
  if (comp.Style() != csUndef)
    attrLine(QStringLiteral("TOTarnis.CStyle"), CompStyleToText(comp.Style()));
}

// ---------------------------------------------------------------------------------------------
// Sets and features.

void TQelOutParser::writeSet(const TQelSetItem& set, qsizetype index) {
  if (set.FFeatures.Count() == 0) return;
  if (set.Name() == QLatin1String("BV/UL") && !fKeepBvUl) return;
  const bool clear = set.FColor != 0;
  // Without fKeepSets, neighbouring sets of the same polarity run together and the state is set up
  // again only where the polarity changes. With it, every written set gets its own name comment
  // and setup.
  if (index == 0 || fKeepSets || clear != fCurrColor) {
    if (fKeepSets && !set.Name().isEmpty())
      line(QStringLiteral("G04 LN") + SanitizeComment(set.Name()) + QLatin1Char('*'));
    polarity(clear);
    interpolation(1);
    moveTo(TQelPoint());
  }
  const TQelListFeature& features = set.FFeatures;
  for (qsizetype i = 0; i < features.Count(); ++i) {
    const TQelFeature& feature = *features.GetItem(i);
    // Must match the filter in allocateDCodes: the shapes used only by these features have no
    // aperture definition.
    if (fIgnoreDraws && !isFlash(&feature)) continue;
    writeFeature(feature);
  }
}

void TQelOutParser::writeFeature(const TQelFeature& feature) {
  // Object attributes apply to the objects created after them, so they come before the feature's
  // first draw or flash.
  writeObjectAttributes(feature);
  if (const auto* pad = dynamic_cast<const TQelFePadItem*>(&feature)) {
    selectAperture(pad->Shape() ? pad->Shape()->Tag() : 0);
    flashAt(pad->Location());
  } else if (const auto* hole = dynamic_cast<const TQelFeHoleItem*>(&feature)) {
    selectAperture(hole->Shape() ? hole->Shape()->Tag() : 0);
    flashAt(hole->Location());
  } else if (const auto* l = dynamic_cast<const TQelFeLine*>(&feature)) {
    selectAperture(l->Shape()->Tag());
    moveTo(l->Location());
    drawTo(l->EndLocation());
  } else if (const auto* arc = dynamic_cast<const TQelFeArc*>(&feature)) {
    selectAperture(arc->Shape()->Tag());
    moveTo(arc->Location());
    arcTo(arc->EndLocation(), arc->Center(), arc->ClockWise());
  } else if (const auto* poly = dynamic_cast<const TQelFePolygonItem*>(&feature)) {
    writeRegion(poly->Polygon());
  } else if (const auto* slot = dynamic_cast<const TQelFeSlotItem*>(&feature)) {
    selectAperture(slot->Shape() ? slot->Shape()->Tag() : 0);
    contour(slot->Location(), slot->Segments());
  } else if (const auto* text = dynamic_cast<const TQelFeTextItem*>(&feature)) {
    selectAperture(text->Shape() ? text->Shape()->Tag() : 0);
    // Declared before the strokes, and so destroyed after them. The strokes are drawn with the
    // text's own aperture selected above, not with one of their own, and a null result from
    // MakeStrokeText draws nothing.
    std::unique_ptr<TQelShBasic> stroke;
    const std::unique_ptr<TQelListFeature> strokes = MakeStrokeText(*text, stroke);
    for (qsizetype i = 0; strokes && i < strokes->Count(); ++i) {
      const TQelFeature* f = strokes->GetItem(i);
      if (const auto* sl = dynamic_cast<const TQelFeLine*>(f)) {
        moveTo(sl->Location());
        drawTo(sl->EndLocation());
      } else if (const auto* sa = dynamic_cast<const TQelFeArc*>(f)) {
        moveTo(sa->Location());
        arcTo(sa->EndLocation(), sa->Center(), sa->ClockWise());
      }
    }
  } else if (const auto* comp = dynamic_cast<const TQelFeComponent*>(&feature)) {
    writeComponent(*comp);
  } else {
    throw EQelExportException(feature.ClassName() +
                              QStringLiteral(" feature encountered which may not be exported to ") +
                              ParserFormatName(fFormat) + QStringLiteral(" format"));
  }
}

namespace {

// Cut-outs that overlap one another must not be walked one by one: each adds a turn against the
// outline, so where two overlap the winding comes back to copper. Such a group is written as its
// union (arcs flattened); each contour of the union keeps its own sense, so an island the
// cut-outs enclose stays copper. Cut-outs that overlap nothing keep their exact arcs.
struct CutContour {
  std::unique_ptr<TQelPolygon> owned;  // set for the contours of a union
  const TQelPolygon* polygon;
  bool againstOuter;  // walked against the outline's sense (an opening), else along it (an island)
};
std::vector<CutContour> cutContours(const TQelListPolygon& cutOuts) {
  std::vector<const TQelPolygon*> cuts;
  std::vector<TQelBox> boxes;
  for (qsizetype c = 0; c < cutOuts.Count(); ++c) {
    const TQelPolygon* cut = cutOuts.GetItem(c);
    // Cut-outs that are invalid or enclose no area open nothing and would only disturb the
    // grouping.
    if (!cut->IsValid(0, 0) || cut->Segments().Area() == 0) continue;
    cuts.push_back(cut);
    boxes.push_back(cut->CalculateBoundingBox());
  }
  // Groups of cut-outs whose boxes overlap, found by a sweep over their west edges.
  std::vector<size_t> parent(cuts.size());
  // Each cut-out starts as a group of its own; the sweep links groups through these parent
  // indexes, and root() finds the member that stands for a group, shortening the chains as it
  // goes.
  std::iota(parent.begin(), parent.end(), size_t(0));
  const auto root = [&parent](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::vector<size_t> order(cuts.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].W < boxes[b].W; });
  std::vector<size_t> active;
  for (const size_t i : order) {
    // Boxes come in order of their west edge, so one that ends west of the current box cannot meet
    // a later one either. With spans 0 to 10, 5 to 15 and 20 to 30, the first two are compared
    // with each other and both are gone when the third arrives.
    std::erase_if(active, [&](size_t j) { return boxes[j].E < boxes[i].W; });
    for (const size_t j : active) {
      // Boxes that merely touch count as overlapping. This only collects candidates; whether the
      // shapes really meet is decided by the union.
      if (boxes[j].S <= boxes[i].N && boxes[i].S <= boxes[j].N) parent[root(i)] = root(j);
    }
    active.push_back(i);
  }
  std::map<size_t, std::vector<size_t>> groups;
  for (size_t i = 0; i < cuts.size(); ++i) groups[root(i)].push_back(i);

  std::vector<CutContour> out;
  for (const auto& [first, members] : groups) {
    (void)first;
    bool overlapped = false;
    ClipperLib::Paths united;
    if (members.size() > 1) {
      ClipperLib::Clipper clipper;
      for (const size_t i : members) {
        TQelPolygon flat(cuts[i]->Start);  // AsClipper flattens in place: work on a copy
        for (qsizetype s = 0; s < cuts[i]->Segments().Count(); ++s)
          flat.AddSegment(std::make_unique<TQelPolyStepItem>(*cuts[i]->Segments().GetItem(s)));
        ClipperLib::Path path = flat.AsClipper();
        // All paths must turn the same way. With the non-zero rule, two overlapping cut-outs of
        // opposite sense would add up to winding 0 where they overlap, and that part would drop
        // out of the union.
        if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
        clipper.AddPath(path, ClipperLib::ptSubject, true);
      }
      clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      // Fewer contours than members means that some merged, and a contour of negative orientation
      // means that they enclose an island. Two cut-outs whose boxes meet but whose shapes do not
      // come back as two positive contours and keep their arcs. If only some members of a group
      // merge, the whole group is still written flattened.
      overlapped = united.size() < members.size() ||
                   std::any_of(united.begin(), united.end(),
                               [](const ClipperLib::Path& p) { return !ClipperLib::Orientation(p); });
    }
    if (!overlapped) {
      for (const size_t i : members) out.push_back({nullptr, cuts[i], true});
      continue;
    }
    for (const ClipperLib::Path& p : united) {
      if (p.size() < 3) continue;
      auto poly = std::make_unique<TQelPolygon>(p);
      // Taken before the move. The polygon itself stays where it is on the heap, so the pointer
      // remains valid when the entries move inside the vector.
      const TQelPolygon* raw = poly.get();
      // The union gives outer boundaries a positive orientation and enclosed islands a negative
      // one, which decides between opening and copper.
      out.push_back({std::move(poly), raw, ClipperLib::Orientation(p)});
    }
  }
  return out;
}

}  // namespace

// A region with cut-outs is one contour: the outline, then for each cut-out a cut-in from the
// outline's start, the cut-out walked against the outline's sense, and the same way back. The
// cut-in lines cancel out, so nothing outside this region changes, whatever the polarity.
void TQelOutParser::writeRegion(const TQelPolygonAdv& poly) {
  const TQelPolygon& outer = poly.Outer();
  // Leaves before region mode is entered, so an invalid outline produces no empty region.
  if (!outer.IsValid(0, 0)) return;
  const int64_t outerArea = outer.Segments().Area();
  region(true);
  contour(outer.Start, outer.Segments());
  // The cut-ins below start from the outline's start, so the contour must be back there even if
  // its last step stops short of it.
  if (fCurrPt != outer.Start) drawTo(outer.Start);
  for (const CutContour& cut : cutContours(poly.CutOuts())) {
    // Areas are signed, and the sign tells the sense of turning. A zero area has no sense to
    // compare, so such a contour is left out.
    const int64_t area = cut.polygon->Segments().Area();
    if (area == 0) continue;
    // An opening must turn against the outline and an island along it. With an outline of area
    // +100, an opening of +10 is reversed and one of -10 is walked as it is; an island of +10
    // stays as it is and one of -10 is reversed.
    const bool sameSense = (area > 0) == (outerArea > 0);
    const std::vector<WalkStep> walk =
        closedWalk(*cut.polygon, cut.againstOuter == sameSense, outer.Start);
    drawTo(walk.front().start);
    for (const WalkStep& step : walk) {
      if (step.type == psLine)
        drawTo(step.end);
      else
        arcTo(step.end, step.centre, step.type == psCWArc);
    }
    // The walk has come back to its first corner, so this line retraces the cut-in exactly.
    drawTo(outer.Start);
  }
  region(false);
}

void TQelOutParser::writeComponent(const TQelFeComponent& comp) {
  const TQelPoint at = comp.Location();
  selectAperture(100);
  flashAt(at);
  const struct {
    const TQelPolygon* outline;
    int32_t dcode;
  } kOutlines[] = {
      {comp.OLBody(), 101}, {comp.OLLead(), 102}, {comp.OLFoot(), 103}, {comp.OLYard(), 104}};
  for (const auto& o : kOutlines) {
    if (!o.outline) continue;
    selectAperture(o.dcode);
    // Outlines are stored relative to the component, so its location is passed along as the
    // offset.
    contour(o.outline->Start, o.outline->Segments(), at);
  }
  const TQelListFeature& pins = comp.Pins();
  bool pinInForce = false;
  for (qsizetype i = 0; i < pins.Count(); ++i) {
    const TQelFeature& pin = *pins.GetItem(i);
    // Only the first pin can get the key aperture, and only when the component has a key.
    selectAperture(i == 0 && comp.HasKey() ? 105 : 106);
    if (!pin.PinNr().isEmpty()) {
      QString value = comp.Des() + QelFieldSeparator + pin.PinNr();
      if (!pin.PinName().isEmpty()) value += QelFieldSeparator + pin.PinName();
      attrLine(QStringLiteral("TO.P"), value);
      pinInForce = true;
    } else if (pinInForce) {
      // A pin without a number would otherwise be read as the pin written before it.
      attrLine(QStringLiteral("TD.P"));
      pinInForce = false;
    }
    TQelPoint p = pin.Location();
    // Like the outlines, pin locations are relative to the component.
    p.AddPoint(at);
    flashAt(p);
  }
  // The bare delete ends every attribute, so nothing may be believed in force after it.
  attrLine(QStringLiteral("TD"));
  fAttrA.clear();
  fAttrO.clear();
  fAttrAP.clear();
  fAttrAT.clear();
  fAttrAD.clear();
  fAttrOC.clear();
  fAttrON.clear();
  fAttrOP.clear();
}
