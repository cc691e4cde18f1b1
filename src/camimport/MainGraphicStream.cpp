// The import board as a product file: outline and routes as drawn segments on a fresh board-outline
// layer, the tool diameters beside it. Everything is done to a copy of the step.

#include "camimport/MainGraphic.h"

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "platform/NumberFormat.h"

#include <QBuffer>
#include <QRegularExpression>

namespace {

TQelLayerItem* layerOf(TQelStepItem& step, int32_t id) { return step.Layers().GetFirstItemWithLayerID(id); }

// Takes the layer out of the step and passes its ownership to the caller; null when the step has
// none with that ID. Dropping the result deletes the layer.
std::unique_ptr<TQelLayerItem> extract(TQelStepItem& step, int32_t id) {
  const qsizetype at = step.Layers().GetIndexOfFirstItemWithLayerID(id);
  if (at < 0) return nullptr;
  return std::unique_ptr<TQelLayerItem>(static_cast<TQelLayerItem*>(step.Layers().ExtractAt(at).release()));
}

constexpr int32_t kAll = 2147483647;

}  // namespace

std::unique_ptr<QBuffer> TMainGraphic::GetQelStream(const QString& ProdName, const QString& BoardSpecs,
                                                    const QString& PubInfo, const QString& DrillMap,
                                                    const QString& StepName) {
  auto copy = std::make_unique<TQelBoard>(false);
  std::unique_ptr<TQelStepItem> cloned = FBoard->Step()->Clone();
  cloned->SetParent(copy.get());
  copy->SetStep(std::move(cloned));
  TQelStepItem& step = *copy->Step();

  const QString prefix = QString(ProdName).replace(QLatin1Char(' '), QLatin1Char('_'));
  if (!StepName.isEmpty()) step.SetName(StepName);
  // Layer 4097 is deleted here, since its owner is dropped. Layer 4099 lives on in symbol so that
  // some of its features can be copied below, but it is no longer written as a layer of its own.
  extract(step, 4097);
  const std::unique_ptr<TQelLayerItem> symbol = extract(step, 4099);
  // A line reads new=old: "3=7" gives layer 7 the ID 3. Lines take effect in turn, on the IDs as
  // they then stand; a line without two whole numbers, or whose layer is absent, is skipped.
  for (const QString& line : DrillMap.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
    bool okA = false, okB = false;
    const int a = line.section(QLatin1Char('='), 0, 0).trimmed().toInt(&okA);
    const int b = line.section(QLatin1Char('='), 1).trimmed().toInt(&okB);
    if (okA && okB)
      if (TQelLayerItem* l = layerOf(step, b)) l->FLayerID.ID = a;
  }
  if (TQelLayerItem* l512 = layerOf(step, 512); l512 && !layerOf(step, 766)) l512->FLayerID.ID = 766;
  if (layerOf(step, 765) && layerOf(step, 766)) {
    // Layer 765 is freed at the end of this block, so its content remains in 766 alone.
    const std::unique_ptr<TQelLayerItem> np = extract(step, 765);
    np->CopyLayerTo(*layerOf(step, 766), true, 0, 0, 0, false, -kAll, -kAll, kAll, kAll);
  }
  // Clears ID 260 for the outline layer built next.
  if (TQelLayerItem* old = layerOf(step, 260)) old->FLayerID.ID = 264;

  auto outline = std::make_unique<TQelLayerItem>(260);
  TQelLayerItem* contour = layerOf(step, 256);
  const auto slotsOf = [&](TQelLayerItem* l) {
    if (!l || l->SetCount() == 0) return;
    // The last set alone is read; features that are no slots, or have no shape, are passed over.
    const TQelListFeature& fs = l->LastSet()->Features();
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (auto* slot = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i)); slot && slot->Shape())
        slot->CloneToSegments(*outline);
  };
  slotsOf(contour);
  for (qsizetype i = 0; i < step.Layers().Count(); ++i)
    if (step.Layers().GetItem(i)->FLayerID.IsDrill()) slotsOf(step.Layers().GetItem(i));
  if (symbol && symbol->SetCount()) {
    const TQelListFeature& fs = symbol->LastSet()->Features();
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const TQelFeature* f = fs.GetItem(i);
      if (!f->Shape() || f->Shape()->Tag() < 40 || f->Shape()->Tag() > 59) continue;
      // Features of equal tag share one shape of the outline layer. The clone is pointed at that
      // shape so that it doesn't lean on symbol's shape table, which is freed with symbol.
      TQelShape* shape = outline->Shapes().GetItemByTag(f->Shape()->Tag());
      if (!shape) {
        outline->AddShape(f->Shape()->Clone(0, false));
        shape = outline->LastShape();
        shape->SetTag(f->Shape()->Tag());
      }
      std::unique_ptr<TQelFeature> c = f->Clone(TQelPoint(0, 0), 0, false);
      c->SetShape(shape);
      outline->AddFeature(std::move(c));
    }
  }
  for (qsizetype i = 0; i < outline->ShapeCount(); ++i) {
    TQelShape* sh = outline->Shapes().GetItem(i);
    sh->SetName(QString::number(sh->Tag()));
    // Tag 45 becomes 100000 nm (0.1 mm) and tag 85 becomes 0, while 60 to 79 keep the width they
    // have.
    const int32_t w = sh->Tag() < 60 ? 100000 : sh->Tag() > 79 ? 0 : -1;
    if (w < 0) continue;
    if (auto* p = dynamic_cast<TQelShPrimitive*>(sh)) p->SetWidth(w);
    if (auto* t = dynamic_cast<TQelShDrillTool*>(sh)) t->SetWidth(w);
  }
  step.Layers().Insert(0, std::move(outline));

  QString fresedim;
  if (contour)
    for (qsizetype i = 0; i < contour->ShapeCount(); ++i) {
      auto* tool = dynamic_cast<TQelShDrillTool*>(contour->Shapes().GetItem(i));
      if (!tool) continue;
      const int tag = tool->Tag();
      QString dia;
      // A tool of tag 65 and width 1600000 nm gives the line "65=1.6"; tags outside 60 to 94 give
      // none.
      if (tag >= 60 && tag <= 79) dia = FormatFloat(QStringLiteral("0.0#"), tool->Width() / 1e6);
      else if (tag == 80) dia = QStringLiteral("2.4");
      else if (tag >= 81 && tag <= 89) dia = FormatFloat(QStringLiteral("0.0#"), tool->OrigWidth() / 1e6);
      else if (tag >= 90 && tag <= 94) dia = FormatFloat(QStringLiteral("0.0#"), OuterTool(tag) / 1e6);
      if (!dia.isEmpty()) fresedim += QString::number(tag) + QStringLiteral("=") + dia + QStringLiteral("\r\n");
      if (tag > 79) tool->SetWidth(0);
    }

  TQelListLayer& layers = step.Layers();
  // Backwards, so that a deletion doesn't shift the layers still to be visited. The suffix depends
  // on the ID, so naming has to follow the renumbering above.
  for (qsizetype i = layers.Count() - 1; i >= 0; --i) {
    TQelLayerItem* l = layers.GetItem(i);
    if (l->LayerID() == 0 || l->LayerID() == -1)
      layers.Delete(i);
    else
      l->SetName(prefix + l->FLayerID.FileSuffix(false));
  }
  std::unique_ptr<QBuffer> out =
      WriteToZipArchive(*copy, FBoard->Changes(), csSave, BoardSpecs, PubInfo, QString(), QString());
  QBuffer text;
  text.setData(fresedim.toLatin1());
  text.open(QIODevice::ReadOnly);
  AddFileToZipArchive(*out, text, QStringLiteral("fresedim.txt"));
  // Rewinds, so that the caller's first read begins at the archive's first byte.
  out->seek(0);
  return out;
}
