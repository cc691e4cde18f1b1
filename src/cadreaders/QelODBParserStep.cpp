// The step reader of an ODB++ job: step header, profile and layers of one step, and the
// step-repeat blocks that make a step a panel.

#include "cadreaders/QelODBParser.h"

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "cadreaders/CadText.h"
#include "cadreaders/QelODBCommon.h"
#include "cadreaders/QelODBFeatures.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <QHash>

#include <cmath>

namespace {

constexpr int kMaxStepDepth = 8;  // panels of panels; deeper headers are damage, not design

bool isRepeatOpen(const QString& line) { return line.compare(QLatin1String("STEP-REPEAT {"), Qt::CaseInsensitive) == 0; }

struct StepRepeat {
  QHash<QString, QString> values;  // upper-case keys
  QString value(const char* key) const { return values.value(QString::fromLatin1(key)); }
};

std::vector<StepRepeat> repeatBlocks(const QStringList& header) {
  std::vector<StepRepeat> out;
  for (qsizetype i = 0; i < header.size(); ++i) {
    if (!isRepeatOpen(header[i])) continue;
    if (i + 2 >= header.size()) break;
    StepRepeat block;
    for (++i; i < header.size(); ++i) {
      const QString line = cadTrim(header[i]);
      if (line == QLatin1String("}")) break;
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq > 0 && !block.values.contains(line.left(eq).toUpper())) block.values.insert(line.left(eq).toUpper(), line.mid(eq + 1));
    }
    out.push_back(block);
  }
  return out;
}

int32_t defaultRoutDiameter(int32_t setting) {
  switch (setting) {
    case 1: return 2000000;
    case 2: return 1600000;
    case 3: return 1000000;
    case 4: return 800000;
    default: return 2400000;
  }
}

// Everything the step holds, without shape sizes: its profile, every layer and, for a panel, its
// instances. The step's own box is narrower (the board's edge, without what stands outside it): a
// channel measured on it comes out wider than the real gap between what the instances hold, and the
// rout tool chosen for it cuts into the neighbouring boards' parts that stand past their edges.
TQelBox wholeBox(TQelStepItem& step) {
  TQelBox box = step.CalculateBoundingBox(false);
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
    if (step.FLayers.GetItem(i)->FeatureCount() > 0) box.Union(step.FLayers.GetItem(i)->CalculateBoundingBox(false));
  return box;
}

}  // namespace

std::unique_ptr<TQelLayerItem> TODBJob::readProfile(const TODBMembers& members, const QString& name) {
  const QByteArray bytes = readMember(members, name);
  const QStringList lines = odbStripComments(cadTextLines(bytes));
  if (lines.isEmpty()) {
    ShowMsg(QStringLiteral("Profile is empty. You must define an outer contour for the board."), MsgKind::Warning);
    return nullptr;
  }
  const bool metric = odbIsMetric(lines);
  std::unique_ptr<TQelLayerItem> layer;
  TQelShDrillTool* tool = nullptr;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString first = lines[i];
    first.replace(QLatin1Char(';'), QLatin1Char(' '));
    first = first.section(QLatin1Char(' '), 0, 0);
    if (first == QLatin1String("S")) {
      if (layer) odbFail(QStringLiteral("Multiple surfaces in ") + name);
      layer = std::make_unique<TQelLayerItem>(256);
      const int32_t diameter = defaultRoutDiameter(fDefaultContour);
      auto t = std::make_unique<TQelShDrillTool>(200000, false);
      t->SetOrigWidth(diameter);
      t->SetTag(diameter == 2400000 ? 90 : 91);
      tool = layer->FShapes.Add(std::move(t));
      layer->AddSetItem(0);
    } else if (first == QLatin1String("OB")) {
      if (!layer) odbFail(QStringLiteral("Contour before its surface in ") + name);
      QStringList contour;
      for (; i < lines.size() && lines[i] != QLatin1String("OE"); ++i) contour << lines[i];
      auto poly = odbReadContour(contour, metric, QStringLiteral("in ") + name);
      // A tool too big for the tightest outside curve is brought down to fit it.
      if (const TQelPolyStepItem* arc = poly->Segments().SmallestRadius(true, false)) {
        const double r = arc->Center.DistanceBetween(arc->EndLocation);
        if (tool->OrigWidth() / 2 - 5000 > r) {
          tool->SetTag(91);
          tool->SetOrigWidth(static_cast<int32_t>(Round(2 * r) / 100000 * 100000));
        }
      }
      auto slot = std::make_unique<TQelFeSlotItem>(*poly, tool, false);
      while (!slot->OffsetValid(tool->OrigWidth() / 2) && tool->OrigWidth() >= 800000) {
        tool->SetTag(91);
        tool->SetOrigWidth(tool->OrigWidth() - (tool->OrigWidth() >= 1400000 ? 400000 : 200000));
        tool->SetWidth(200000);
      }
      slot->SetName(poly->Name() == QLatin1String("I") ? QStringLiteral("Outer") : QStringLiteral("Inner"));
      layer->LastSet()->AddFeature(std::move(slot));
    } else if (first == QLatin1String("SE")) {
      if (!layer) odbFail(QStringLiteral("Failed to create surface in ") + name);
      break;
    }
  }
  if (layer) layer->CalculateBoundingBox(true);
  return layer;
}

// The rows name the layers of the copy a block embeds, as they would name those of a step read
// for that block: the step read once stays off the board, and a row whose layer ID is 0 is found
// by its layer's object ID.
void TODBJob::pointRowsAt(const TQelStepItem& step) {
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    const TQelLayerItem& layer = *step.FLayers.GetItem(i);
    if (layer.Name().isEmpty()) continue;  // the contour and errors layers belong to no row
    const qsizetype row = FMatrix.IndexOfLayerName(layer.Name());
    if (row >= 0) FMatrix.SetQelID(row, layer.ID());
  }
  if (auto* panel = dynamic_cast<const TQelStepContainer*>(&step))
    for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e)
      pointRowsAt(*panel->FEmbeddeds.GetItem(e));
}

std::unique_ptr<TQelStepItem> TODBJob::readStep(const TODBMembers& members, qsizetype index, TQelCollection* parent, int depth) {
  const TODBMatrixStep step = FMatrix.GetStep(index);
  const QStringList header =
      odbStripComments(cadTextLines(readMember(members, step.Path + QStringLiteral("stephdr"))));
  if (header.isEmpty()) odbFail(QStringLiteral("Failure unzipping ") + step.Path + QStringLiteral("stephdr"));
  const std::vector<StepRepeat> blocks = repeatBlocks(header);
  bool panel = false;
  for (const QString& l : header) panel = panel || isRepeatOpen(l);

  std::unique_ptr<TQelStepItem> item;
  if (panel) item = std::make_unique<TQelStepContainer>(parent);
  else item = std::make_unique<TQelStepItem>(parent);
  item->SetName(step.Name);
  FCurrStep = item.get();
  fStepStack << step.Name;

  if (auto profile = readProfile(members, step.Path + QStringLiteral("profile"))) item->AddLayerItem(std::move(profile), QString());

  TODBFeatureContext ctx;
  ctx.jobName = FName;
  ctx.matrix = &FMatrix;
  ctx.userSymbols = FSymbols.get();
  QStringList warnings;
  ctx.warnings = &warnings;
  TQelStepItem* current = item.get();
  ctx.errorsLayer = [current]() -> TQelLayerItem* {
    for (qsizetype i = 0; i < current->FLayers.Count(); ++i)
      if (current->FLayers.GetItem(i)->LayerID() == 4135) return current->FLayers.GetItem(i);
    current->AddLayerItem(std::make_unique<TQelLayerItem>(4135), QString());
    return current->LastLayer();
  };
  for (qsizetype r = 0; r < FMatrix.LayerCount(); ++r) {
    const TODBMatrixLayer row = FMatrix.GetLayer(r);
    const int32_t id = fReadIDs[static_cast<size_t>(r)];
    auto layer = odbReadFeatures(member(members, step.Path + row.Path + QStringLiteral("features")), row.Name, id, ctx);
    for (const QString& w : warnings) warn(w);
    warnings.clear();
    if (!layer) continue;
    fRowHasData[static_cast<size_t>(r)] = true;
    if (TQelLayerID(id).IsDrill()) {
      addHoleStatistics(*layer, row.DepthID);
    } else {
      for (qsizetype s = 0; s < layer->FSets.Count(); ++s) layer->FSets.GetItem(s)->Features().ReorderPolygonsWithCutouts();
    }
    FMatrix.SetQelID(r, layer->ID());
    // Rows of the same layer ID (two ROUT rows of one span) share one layer of the step: the later
    // row's layer replaces the earlier one, whose row then names no layer. The step's own name rule
    // would instead keep the older layer and drop the new one whenever the step has no profile.
    const qsizetype older = layer->LayerID() > 0 ? item->FLayers.GetIndexOfFirstItemWithLayerID(layer->LayerID()) : -1;
    if (older >= 0) {
      warn(QStringLiteral("Layer %1 replaces layer %2 of the same layer ID in step %3; the data of %2 is not read.")
               .arg(row.Name, item->FLayers.GetItem(older)->Name(), step.Name));
      item->FLayers.Delete(older);
    }
    item->AddLayerItem(std::move(layer), row.Name);
  }

  if (panel) {
    auto* container = static_cast<TQelStepContainer*>(item.get());
    for (const StepRepeat& b : blocks) {
      const QString name = b.value("NAME").toUpper();
      const qsizetype embedded = FMatrix.IndexOfStepName(name);
      if (embedded < 0) odbFail(QStringLiteral("Unknown step %1 in step-repeat").arg(name));
      if (fStepStack.contains(name)) odbFail(QStringLiteral("Step %1 repeats itself in step-repeat").arg(name));
      if (depth + 1 >= kMaxStepDepth) odbFail(QStringLiteral("Step-repeats nested deeper than %1 levels at step %2").arg(kMaxStepDepth).arg(name));
      // Each step is parsed once and every block embeds a copy of its own, so that editing the
      // board of one block leaves the others alone. A copy is what a new reading would give
      // without parsing again (a job of nested step-repeats would otherwise parse its innermost
      // step once per block of every level above it); what a new reading would add to the hole
      // counts is added again.
      ReadStep& cached = fReadSteps[name];
      if (!cached.step) {
        const std::array<int32_t, 9> before = holeCounts();
        cached.step = readStep(members, embedded, container, depth + 1);
        const std::array<int32_t, 9> after = holeCounts();
        for (size_t k = 0; k < after.size(); ++k) cached.counts[k] = after[k] - before[k];
      } else {
        addHoleCounts(cached.counts);
      }
      const std::shared_ptr<TQelStepItem>& read = cached.step;

      const int32_t x = b.values.contains(QStringLiteral("X")) ? odbCoord(b.value("X"), false) : 0;
      const int32_t y = b.values.contains(QStringLiteral("Y")) ? odbCoord(b.value("Y"), false) : 0;
      const int32_t dx = b.values.contains(QStringLiteral("DX")) ? odbCoord(b.value("DX"), false) : 0;
      const int32_t dy = b.values.contains(QStringLiteral("DY")) ? odbCoord(b.value("DY"), false) : 0;
      // A count of 0 (or below) places no instance: the block still embeds its step.
      const int32_t nx = StrToIntDef(b.value("NX"), 1);
      const int32_t ny = StrToIntDef(b.value("NY"), 1);
      const double angle = odbAngle(StrToFloatDef(b.value("ANGLE"), 0));
      if (b.value("FLIP").compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0)
        warn(QStringLiteral("Flipping of embedded step %1 not yet supported. Instance not flipped.").arg(name));
      if (b.value("MIRROR").compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0)
        warn(QStringLiteral("Mirroring of embedded step %1 not yet supported. Instance not mirrored.").arg(name));

      // The rout channel: the narrower gap the spacing leaves between the boxes of the instances.
      const TQelBox box = wholeBox(*read);
      const double a = std::fmod(angle, 360.0);
      const bool turned = (a >= 45 && a <= 135) || (a >= 225 && a <= 315);
      const int64_t w = turned ? box.GetHeight() : box.GetWidth();
      const int64_t h = turned ? box.GetWidth() : box.GetHeight();
      const int64_t gapX = dx < 1 ? 0 : dx - w;
      const int64_t gapY = dy < 1 ? 0 : dy - h;
      int64_t channel = std::min(gapX, gapY) < 0 ? 0 : (std::min(gapX, gapY) + 25000) / 50000 * 50000;
      if (channel < 1) channel = 200000;

      std::unique_ptr<TQelStepItem> copy = read->Clone();
      copy->SetParent(container);
      // Embedding drops features outside the step's box: measure the copy first.
      copy->CalculateBoundingBox(true);
      TQelStepItem* sub = copy.get();
      container->AddStepItem(std::move(copy));
      for (qsizetype li = 0; li < sub->FLayers.Count(); ++li) {
        TQelLayerItem* contour = sub->FLayers.GetItem(li);
        if (contour->LayerID() != 256 || contour->FShapes.Count() == 0 || contour->FSets.IsEmpty() ||
            contour->FSets.GetItem(0)->FeatureCount() == 0)
          continue;
        if (auto* t = dynamic_cast<TQelShDrillTool*>(contour->FShapes.GetItem(0))) t->SetWidth(static_cast<int32_t>(channel));
        if (auto* outline = dynamic_cast<TQelFeSlotItem*>(contour->FSets.GetItem(0)->Features().GetItem(0))) {
          outline->Segments().Offset(static_cast<int32_t>(channel / 2), true);
          if (outline->Segments().Count() > 0)
            outline->SetLocation(static_cast<TQelPolyStepItem*>(outline->Segments().Last())->EndLocation);
        }
        break;
      }
      FCurrStep = sub;
      pointRowsAt(*sub);
      for (int32_t iy = 0; iy < ny; ++iy)
        for (int32_t ix = 0; ix < nx; ++ix) {
          const TQelPoint at(odbToNm(double(x) + double(ix) * dx, 1, name), odbToNm(double(y) + double(iy) * dy, 1, name));
          container->AddInstance(std::make_unique<TQelInstanceItem>(sub, at, static_cast<float>(angle), false));
        }
    }
  }
  fStepStack.removeLast();
  FCurrStep = item.get();
  return item;
}
