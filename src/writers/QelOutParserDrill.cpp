// The drill and route body of the CAM writer: XNC, Excellon and Sieb & Meyer. Tools take the
// place of apertures, router down/up the place of regions; attributes and the writer's state are
// shared with the Gerber body.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "writers/QelOutDrill.h"
#include "writers/QelOutParser.h"
#include "writers/QelOutParserApertures.h"

#include <QSet>

namespace {

QString coords(TQelPoint p) {
  return QLatin1Char('X') + outputMm(p.X) + QLatin1Char('Y') + outputMm(p.Y);
}

QString toolNumber(int32_t tool) {
  return FormatFloat(QStringLiteral("00"), tool);
}

// Only these can be drill or rout tools; their width is the tool diameter.
bool isToolClass(const TQelShape& shape) {
  return dynamic_cast<const TQelShBasic*>(&shape) || dynamic_cast<const TQelShBrush*>(&shape) ||
         dynamic_cast<const TQelShDrillTool*>(&shape);
}

int32_t toolDiameter(const TQelShape* shape) {
  if (const auto* tool = dynamic_cast<const TQelShDrillTool*>(shape)) return tool->Width();
  if (const auto* primitive = dynamic_cast<const TQelShPrimitive*>(shape))
    return primitive->Width();
  return 0;
}

// The size tools are sorted by.
int32_t shapeSize(const TQelShape& shape) {
  if (const auto* tool = dynamic_cast<const TQelShDrillTool*>(&shape)) return tool->Width();
  if (const auto* primitive = dynamic_cast<const TQelShPrimitive*>(&shape))
    return primitive->Width();
  if (const auto* font = dynamic_cast<const TQelShFont*>(&shape)) return font->CellHeight();
  if (const auto* tab = dynamic_cast<const TQelShTab*>(&shape)) return tab->Width();
  if (dynamic_cast<const TQelShUserShape*>(&shape)) return shape.BoundBox.GetWidth();
  return 1;
}

bool isFlash(const TQelFeature& feature) {
  return dynamic_cast<const TQelFePadItem*>(&feature) ||
         dynamic_cast<const TQelFeHoleItem*>(&feature);
}

}  // namespace

void TQelOutParser::writeDrill() {
  const bool sm = fFormat == opfSM;
  if (sm) {
    QString software = GetVersionInfoValue(QStringLiteral("FileDescription"));
    if (!software.contains(QLatin1String("Tarnis"), Qt::CaseInsensitive))
      software.prepend(QStringLiteral("Tarnis "));
    line(QStringLiteral("GENERATED: ") +
         (software + QStringLiteral(" ver ") + GetVersionInfoValue(QStringLiteral("FileVersion")) +
          QLatin1Char(' ') + isoTimestamp(currentDateTime()))
             .toUpper());
    line(QStringLiteral("; LAYER: ") +
         fLayer->FLayerID.GerberFileFunction(fLayCnt, true).toUpper());
    line(QStringLiteral("%%3000"));
    line(QStringLiteral("M49,FAXY"));
    line(QStringLiteral("G90"));
    numberTools();
  } else {
    const bool excellon = fFormat == opfExcellon;
    line(QStringLiteral("M48"));
    drillAttrLine(QStringLiteral("TF.CreationDate"), isoTimestamp(currentDateTime()));
    drillAttrLine(QStringLiteral("TF.GenerationSoftware"),
                  QStringLiteral("Tarnis Software") + QelFieldSeparator +
                      GetVersionInfoValue(QStringLiteral("FileDescription")) + QelFieldSeparator +
                      GetVersionInfoValue(QStringLiteral("FileVersion")));
    drillAttrLine(QStringLiteral("TF.SameCoordinates"), QString());
    QString function = fLayer->FLayerID.GerberFileFunction(fLayCnt, true);
    if (fLayer->LayerID() == 766 && fLayer->HasUnplated())
      function = QLatin1Char('X') + function.replace(QLatin1String(",PTH"), QLatin1String(",XPTH"),
                                                     Qt::CaseInsensitive);
    drillAttrLine(QStringLiteral("TF.FileFunction"),
                  function.replace(QLatin1Char(','), QelFieldSeparator));
    if (excellon) line(QStringLiteral("FMAT,2"));
    line(QStringLiteral("METRIC"));
    if (excellon) line(QStringLiteral("ICI,OFF"));
    numberTools();
    writeToolTable();
    line(QStringLiteral("%"));
    if (excellon) {
      line(QStringLiteral("M71"));
      line(QStringLiteral("G90"));
    }
  }

  for (const auto& setItem : fLayer->FSets) {
    const auto& set = static_cast<const TQelSetItem&>(*setItem);
    for (const auto& item : set.FFeatures) {
      const auto& feature = static_cast<const TQelFeature&>(*item);
      // Draws whose tools were left out of the table are left out too.
      if (fIgnoreDraws && !isFlash(feature)) continue;
      writeDrillFeature(feature);
    }
  }

  routerUp();
  line(sm ? QStringLiteral("M29") : QStringLiteral("M30"));
  if (sm) writeToolTable();
}

void TQelOutParser::numberTools() {
  TQelListShape& shapes = fLayer->FShapes;
  const auto forEachFeature = [this](const auto& visit) {
    for (const auto& setItem : fLayer->FSets)
      for (const auto& item : static_cast<const TQelSetItem&>(*setItem).FFeatures)
        visit(static_cast<const TQelFeature&>(*item));
  };
  if (fNext > 0) {
    // A fresh numbering: a tool hidden by an earlier export must not stay hidden now.
    for (const auto& item : shapes) {
      auto& shape = static_cast<TQelShape&>(*item);
      if (shape.Tag() < 0) shape.SetTag(0);
    }
  }
  if (fIgnoreDraws) {
    // As for Gerber: a tool that some hole or pad flashes stays, whatever else draws with it.
    // One pass collects them, so big layers are not searched once per draw.
    QSet<const TQelShape*> flashed;
    forEachFeature([&](const TQelFeature& feature) {
      if (isFlash(feature)) flashed.insert(feature.Shape());
    });
    forEachFeature([&](const TQelFeature& feature) {
      if (feature.Shape() && !isFlash(feature) && !flashed.contains(feature.Shape()))
        feature.Shape()->SetTag(-1);
    });
  }
  if (fNext <= 0) return;  // the shapes' own tags are the tool numbers

  for (const auto& item : shapes) {
    auto& shape = static_cast<TQelShape&>(*item);
    if (shape.Tag() > 0) shape.SetTag(0);
  }
  forEachFeature([](const TQelFeature& feature) {
    if (feature.Shape() && feature.Shape()->Tag() == 0) feature.Shape()->SetTag(1);
  });
  if (fSortTools) {
    for (const auto& item : shapes) {
      auto& shape = static_cast<TQelShape&>(*item);
      if (shape.Tag() > 0) shape.SetTag(shapeSize(shape));
    }
    shapes.SortByTag();  // stable: equal sizes keep their table order
  }
  for (const auto& item : shapes) {
    auto& shape = static_cast<TQelShape&>(*item);
    if (shape.Tag() > 0) shape.SetTag(fNext++);
  }
}

void TQelOutParser::writeToolTable() {
  const bool sm = fFormat == opfSM;
  if (sm) line(QStringLiteral("$"));
  for (const auto& item : fLayer->FShapes) {
    const auto& shape = static_cast<const TQelShape&>(*item);
    if (shape.Tag() <= 0) continue;
    if (!isToolClass(shape))
      throw EQelExportException(shape.ClassName() +
                                QStringLiteral(" may not be exported as an NC tool"));
    const QString diameter = outputMm(toolDiameter(&shape));
    if (sm) {
      line(QLatin1Char('T') + QString::number(shape.Tag()) + QLatin1Char('D') + diameter +
           QStringLiteral("SFRNA"));
      continue;
    }
    writeApertureAttributes(shape);
    line(QLatin1Char('T') + toolNumber(shape.Tag()) + QLatin1Char('C') + diameter);
    if (!fAttrAM.isEmpty()) {
      fAttrAM.clear();
      drillAttrLine(QStringLiteral("TDTarnis.ToolDiameter"), QString());
    }
  }
  if (sm) line(QStringLiteral("$"));
}

void TQelOutParser::writeDrillFeature(const TQelFeature& feature) {
  const auto* slot = dynamic_cast<const TQelFeSlotItem*>(&feature);
  const auto* lineFeature = dynamic_cast<const TQelFeLine*>(&feature);
  const auto* arc = dynamic_cast<const TQelFeArc*>(&feature);
  const bool flash = isFlash(feature);
  if (!flash && !slot && !lineFeature && !arc)
    throw EQelExportException(feature.ClassName() +
                              QStringLiteral(" feature encountered which may not be exported to ") +
                              ParserFormatName(fFormat) + QStringLiteral(" format"));

  const int32_t tool = feature.Shape() ? feature.Shape()->Tag() : 0;
  const bool drilledSlot = slot && fLayer->FLayerID.IsDrill();
  const bool routed = lineFeature || arc || (slot && !drilledSlot);
  // A rout path of several features keeps the router down from one to the next: raising it
  // between connected segments of one tool would cut everything after the first in the air.
  const bool continuesPath =
      routed && fCurrRegion && fCurrMode != 5 && tool == fCurrCode && feature.Location() == fCurrPt;
  if (!continuesPath) routerUp();
  selectTool(tool);

  if (flash) {
    drillHit(feature.Location());
  } else if (lineFeature) {
    routeStart(lineFeature->Location());
    cutTo(lineFeature->EndLocation());
  } else if (arc) {
    routeStart(arc->Location());
    cutArc(arc->EndLocation(), arc->Center(), arc->ClockWise());
  } else if (drilledSlot) {
    routerUp();
    drillHit(slot->Location());
    TQelPoint from = slot->Location();
    const int32_t diameter = toolDiameter(slot->Shape());
    for (const auto& stepItem : slot->Segments()) {
      const auto& step = static_cast<const TQelPolyStepItem&>(*stepItem);
      for (const TQelPoint hit :
           drilledSlotStepHits(from, step.EndLocation, step.Center, step.PolyStepType(), diameter))
        drillHit(hit);
      from = step.EndLocation;
      fCurrPt = from;
    }
  } else {
    routeStart(slot->Location());
    for (const auto& stepItem : slot->Segments()) {
      const auto& step = static_cast<const TQelPolyStepItem&>(*stepItem);
      if (step.IsArc())
        cutArc(step.EndLocation, step.Center, step.PolyStepType() == psCWArc);
      else
        cutTo(step.EndLocation);
    }
  }
}

void TQelOutParser::routerUp() {
  if (!fCurrRegion) return;
  fCurrRegion = false;
  switch (fFormat) {
    case opfXNC:
      line(QStringLiteral("M16"));
      break;
    case opfExcellon:
      line(QStringLiteral("M17"));
      break;
    case opfSM:
      line(QStringLiteral("T0"));
      break;
    default:
      break;
  }
}

void TQelOutParser::routerDown() {
  if (fCurrRegion) return;
  fCurrRegion = true;
  switch (fFormat) {
    case opfXNC:
      line(QStringLiteral("M15"));
      break;
    case opfExcellon:
      line(QStringLiteral("G40"));
      line(QStringLiteral("M15"));
      break;
    default:
      break;
  }
}

void TQelOutParser::selectTool(int32_t tool) {
  if (tool == fCurrCode) return;
  fCurrCode = tool;
  // Sieb & Meyer names the tool on the next hit instead.
  if (fFormat != opfSM) line(QLatin1Char('T') + toolNumber(tool));
}

void TQelOutParser::drillHit(TQelPoint p) {
  if (fCurrMode != 5 && fFormat == opfXNC) line(QStringLiteral("G05"));
  fCurrMode = 5;
  QString text = coords(p);
  if (fFormat == opfSM && fCurrCode != fPrevCode)
    text += QLatin1Char('T') + QString::number(fCurrCode);
  line(text);
  fCurrPt = p;
  fCurrPtKnown = true;
  fPrevCode = fCurrCode;
}

void TQelOutParser::rapidMove(TQelPoint p) {
  fCurrMode = 0;
  // Until a coordinate is written the machine's position is unknown, not (0, 0): a path that
  // starts at the origin still needs its move. In Sieb & Meyer this line is also what names the
  // tool and takes it down after "T0", so it is written even where the router already stands.
  if (fCurrPtKnown && p == fCurrPt && fFormat != opfSM) return;
  if (fFormat == opfSM)
    line(coords(p) + QStringLiteral("T0T") + QString::number(fCurrCode));
  else
    line(QStringLiteral("G00") + coords(p));
  fCurrPt = p;
  fCurrPtKnown = true;
  fPrevCode = fCurrCode;
}

void TQelOutParser::routeStart(TQelPoint s) {
  if (fCurrRegion && fCurrMode != 5 && s == fCurrPt) return;
  routerUp();
  rapidMove(s);
  routerDown();
}

namespace {
// After a rapid move with the router up, Sieb & Meyer wants the cutter compensation cancelled on
// the first cut.
QString smCutSuffix(const EncodedLines& output) {
  return output.Last().contains(QLatin1String("T0T")) ? QStringLiteral("G40") : QString();
}
}  // namespace

void TQelOutParser::cutTo(TQelPoint p) {
  if (fFormat == opfSM)
    line(coords(p) + QStringLiteral("G1") + smCutSuffix(fOutput));
  else
    line(QStringLiteral("G01") + coords(p));
  fCurrPt = p;
  fCurrPtKnown = true;
  fPrevCode = fCurrCode;
}

void TQelOutParser::cutArc(TQelPoint end, TQelPoint centre, bool clockwise) {
  const QString radius = outputMm(fCurrPt.DistanceBetween(centre));
  if (fFormat == opfSM)
    line(coords(end) + (clockwise ? QStringLiteral("G2") : QStringLiteral("G3")) +
         QLatin1Char('R') + radius + smCutSuffix(fOutput));
  else
    line((clockwise ? QStringLiteral("G02") : QStringLiteral("G03")) + coords(end) +
         QLatin1Char('A') + radius);
  fCurrPt = end;
  fCurrPtKnown = true;
  fPrevCode = fCurrCode;
}

void TQelOutParser::drillAttrLine(const QString& name, const QString& value) {
  if (fFormat == opfSM) return;
  // Drill comments need no escaping: only the field separators become commas.
  QString text = QStringLiteral("; #@! ") + name;
  if (!value.isEmpty())
    text += QLatin1Char(',') + QString(value).replace(QelFieldSeparator, QLatin1Char(','));
  line(text);
}
