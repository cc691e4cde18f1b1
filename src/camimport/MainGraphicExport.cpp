// Gerber export of the import: one stream per layer, and the contour with its tool diameters.

#include "camimport/MainGraphic.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "writers/QelOutParser.h"

#include <QBuffer>
#include <QIODevice>

#include <cmath>
#include <map>

namespace {

// Selects or assembles layers and writes them as Gerber to the devices the caller passes in.
// ExportGerber and ExportGerberMerged settle on one layer, hand it to commonExport and then let
// addMaskWarning add to the shared text fMessageToCAM. ExportContourAsGerber builds a temporary
// layer from contour, drilled slots and symbol marks, and writes the tool diameters to a second
// device. It also moves depth routes out of the contour onto board layers 272 and 280, which
// ExportGerber can read, so it has to run before those layers are exported.
constexpr int32_t kAll = 2147483647;

// The limits passed are the widest symmetric int32 range, so that the window does not cut anything
// off. Repeated calls with the same target gather several layers in it.
void copyWhole(const TQelLayerItem& from, TQelLayerItem& to) {
  from.CopyLayerTo(to, true, 0, 0, 0, false, -kAll, -kAll, kAll, kAll);
}

// Takes nanometres and gives millimetres with one or two decimals: 2000000 becomes "2.0" and
// 250000 becomes "0.25".
QString mmInv(double nm) { return FormatFloat(QStringLiteral("0.0#"), nm / 1e6); }

}  // namespace

// Writes the layer as Gerber X2 with the board's copper count in its tag; every tag comes back.
bool TMainGraphic::commonExport(TQelLayerItem& layer, QIODevice& s, bool& wrote) {
  // Tags are remembered by index, so the order of the shapes must hold until restore has run.
  std::vector<int32_t> tags;
  for (qsizetype i = 0; i < layer.ShapeCount(); ++i) tags.push_back(layer.Shapes().GetItem(i)->Tag());
  const int32_t ownTag = layer.Tag();
  const auto restore = [&] {
    // Bounded by both counts, so shapes added during the export keep the tag they have.
    for (qsizetype i = 0; i < layer.ShapeCount() && size_t(i) < tags.size(); ++i)
      layer.Shapes().GetItem(i)->SetTag(tags[size_t(i)]);
    layer.SetTag(ownTag);
  };
  // Cleared first, so an exception leaves it false. The return value tells whether the export ran
  // without an exception, wrote whether it produced output; callers need both to be true.
  wrote = false;
  try {
    // Onto the device as it is made: a layer of a large board is never held whole beside it.
    wrote = ExportLayerToGerber(layer, s, CopperLayers{FBoard->Step()->GetCopperLayerCount()}, 1,
                                false, layer.FLayerID.IsDrill(), false, false);
    restore();
    return true;
  } catch (const std::exception& e) {
    // Tags come back on this path too, but bytes already sent to the device are not taken back.
    restore();
    ShowMsg(QStringLiteral("Unable to create Gerber file: ") + QString::fromUtf8(e.what()),
            MsgKind::Error);
    return false;
  }
}

// LayerID names either one imported file or a layer. For a layer, the remark layer, a single
// matching file, a merge of several files and the board's own layer are tried in that order. pos
// reflects the layer's polarity only on success and stays true otherwise.
bool TMainGraphic::ExportGerber(int32_t LayerID, QIODevice& s, bool& pos, bool LayerIDIsFileID) {
  pos = true;
  TQelLayerItem* item = nullptr;
  std::unique_ptr<TQelLayerItem> temp;
  if (LayerIDIsFileID) {
    item = FFiles.FileLayer(LayerID);
    if (!item) {
      ShowMsg(QStringLiteral("Data for file ") + QString::number(LayerID) + QStringLiteral(" not found."),
              MsgKind::Error);
      return false;
    }
    // From here on LayerID is a real layer ID, which addMaskWarning compares at the end.
    LayerID = item->LayerID();
  } else if (LayerID == 4096) {
    item = FLayRemark;
  } else {
    // Counting first avoids a copy in the usual case: one match is exported directly, and only two
    // or more are merged into temp.
    int n = 0;
    for (int i = 0; i < FFiles.Count(); ++i)
      if (FFiles.GetItem(i).LayerItem->LayerID() == LayerID) ++n;
    if (n == 1) {
      item = FFiles.LayerByID(LayerID);
    } else if (n > 1) {
      // temp owns the merged layer until the method returns; item merely points into it.
      temp = std::make_unique<TQelLayerItem>(LayerID);
      for (int i = 0; i < FFiles.Count(); ++i)
        if (FFiles.GetItem(i).LayerItem->LayerID() == LayerID) copyWhole(*FFiles.GetItem(i).LayerItem, *temp);
      item = temp.get();
    }
    // The depth-routing layers may exist on the board without an imported file, because the
    // contour export creates them there.
    if (!item && (LayerID == 272 || LayerID == 280)) item = boardLayer(LayerID);
    if (!item) {
      ShowMsg(QStringLiteral("Data for layer ") + TQelLayerID(LayerID).LayerName() +
                  QStringLiteral(" not found."),
              MsgKind::Error);
      return false;
    }
  }
  bool wrote = false;
  if (!commonExport(*item, s, wrote) || !wrote) return false;
  pos = item->FLayerID.IsCopperPos();
  addMaskWarning(LayerID);
  return true;
}

// Exports the files whose IDs are listed in ts as one layer with the given LayerID. IDs without a
// file are skipped, and the error message appears only when none is found.
bool TMainGraphic::ExportGerberMerged(int32_t LayerID, const QStringList& ts, QIODevice& s) {
  if (ts.isEmpty()) return false;
  std::vector<TQelLayerItem*> items;
  for (const QString& line : ts) {
    bool ok = false;
    const int id = line.trimmed().toInt(&ok);
    // Thrown before anything is written, so one malformed entry stops the whole export.
    if (!ok) throw EConvertError(QStringLiteral("'") + line + QStringLiteral("' is not a valid integer value"));
    if (TQelLayerItem* it = FFiles.FileLayer(id)) items.push_back(it);
  }
  if (items.empty()) {
    ShowMsg(QStringLiteral("Data for file ") + ts.first() + QStringLiteral(" not found."), MsgKind::Error);
    return false;
  }
  std::unique_ptr<TQelLayerItem> temp;
  TQelLayerItem* item = items.front();
  if (items.size() > 1) {
    // The merge goes into a new layer, so the first file's layer does not take up the shapes of
    // the others.
    temp = std::make_unique<TQelLayerItem>(item->FLayerID);
    for (TQelLayerItem* it : items) copyWhole(*it, *temp);
    item = temp.get();
  }
  const int32_t ownID = item->LayerID();
  // The export must see the requested ID. With a single file this is the imported layer itself, so
  // its own ID is put back straight after commonExport, whatever the result.
  item->FLayerID.ID = LayerID;
  bool wrote = false;
  const bool ok = commonExport(*item, s, wrote);
  if (!temp) item->FLayerID.ID = ownID;
  if (!ok || !wrote) return false;
  addMaskWarning(LayerID);
  return true;
}

void TMainGraphic::addMaskWarning(int32_t ALayerID) {
  if (ALayerID != 768 && ALayerID != 1024) return;
  TQelLayerItem* l = boardLayer(ALayerID);
  // A layer with a single set is never reported, whatever its colour.
  if (!l || l->SetCount() <= 1) return;
  for (qsizetype i = 0; i < l->SetCount(); ++i)
    if (l->FSets.GetItem(i)->Color() != 0) {
      fMessageToCAM.prepend(QStringLiteral("*** WARNING ***: ") + l->FLayerID.LayerName() +
                            QStringLiteral(" contains Scratch!   File must be fixed manually.\r\n"));
      // One set with a non-zero colour is enough, so a call adds at most one warning.
      return;
    }
}

// Returns false with an empty msg when there is no contour. Otherwise msg collects the IDs of the
// depth layers used, one per line, and a notice about ignored UL marks.
bool TMainGraphic::ExportContourAsGerber(int32_t, QIODevice& gbrFile, QIODevice& FreseDim, QString& msg) {
  msg.clear();
  TQelSetItem* set = FLayContour->SetCount() ? FLayContour->LastSet() : nullptr;
  if (!set || set->FeatureCount() == 0) return false;
  auto exportLayer = std::make_unique<TQelLayerItem>(256);
  exportLayer->AddSetItem(0);
  // One tool per tag on the export layer.
  const auto toolFor = [&](const TQelShape* src) -> TQelShape* {
    // The first source with a given tag supplies the clone, and later sources with that tag share
    // it. Working on clones matters because step 5 changes names and widths.
    if (TQelShape* have = exportLayer->Shapes().GetItemByTag(src->Tag())) return have;
    exportLayer->AddShape(src->Clone(0, false));
    exportLayer->LastShape()->SetTag(src->Tag());
    return exportLayer->LastShape();
  };

  // 1. Depth routes move to the depth-routing layers.
  TQelListFeature& fs = set->Features();
  // Runs backwards because ExtractAt shortens the list; the features that move up have already
  // been visited.
  for (qsizetype i = fs.Count() - 1; i >= 0; --i) {
    auto* route = dynamic_cast<TQelFeSlotItem*>(fs.GetItem(i));
    if (!route || !route->Name().contains(QLatin1Char('='))) continue;
    bool ok = false;
    // The number after the first equals sign is the depth in nanometres, and its sign picks the
    // side. "=-500000" goes to layer 280 and gives the note "Depth routing 0.5 mm from bottom
    // side".
    const int d = route->Name().section(QLatin1Char('='), 1).toInt(&ok);
    if (!ok || d == 0) continue;
    const int32_t id = d < 0 ? 280 : 272;
    const QString side = d < 0 ? QStringLiteral("bottom") : QStringLiteral("top");
    TQelLayerItem* depthLayer = boardLayer(id);
    if (!depthLayer) {
      auto l = std::make_unique<TQelLayerItem>(id);
      depthLayer = l.get();
      FBoard->Step()->AddLayerItem(std::move(l), QString());
    }
    if (!msg.contains(QString::number(id) + QStringLiteral("\r\n"))) msg += QString::number(id) + QStringLiteral("\r\n");
    const QString note = QStringLiteral("Depth routing ") + mmInv(std::abs(d)) + QStringLiteral(" mm from ") +
                         side + QStringLiteral(" side\r\n");
    if (!fMessageToCAM.contains(note)) fMessageToCAM += note;
    // owned keeps the route alive after it leaves the contour, so the raw pointer route stays
    // usable below. In the polygon case the route is destroyed at the end of the pass.
    std::unique_ptr<TQelFeature> owned(static_cast<TQelFeature*>(fs.ExtractAt(i).release()));
    auto* tool = dynamic_cast<TQelShDrillTool*>(route->Shape());
    // The depth and the empty name go on a copy, since other contour routes may use the same tool.
    auto copy = std::make_unique<TQelShDrillTool>(*tool);
    copy->SetDepth(std::abs(d));
    copy->SetName(QString());
    if (depthLayer->SetCount() == 0) depthLayer->AddSetItem(0);
    // A route of more than two segments becomes a filled region that carries depth and tool
    // diameter as attributes. Shorter ones stay routes and keep a tool.
    if (route->Segments().Count() > 2) {
      route->Compensate(false);
      auto region =
          std::make_unique<TQelFePolygonItem>(std::make_unique<TQelPolygonAdv>(route->ToPolygon()));
      region->SetAttr(QStringLiteral("TA|Tarnis.Depth=") + mmInv(std::abs(d)) +
                      QStringLiteral("\r\nTA|Tarnis.ToolDiameter=") + mmInv(tool->OrigWidth()));
      region->CalculateBoundingBox();
      depthLayer->AddFeature(std::move(region));
    } else {
      // An equal tool already on the depth layer is reused, and the copy is then dropped.
      TQelShape* same = nullptr;
      for (qsizetype k = 0; k < depthLayer->ShapeCount() && !same; ++k)
        if (depthLayer->Shapes().GetItem(k)->SameProperties(*copy)) same = depthLayer->Shapes().GetItem(k);
      if (!same) {
        depthLayer->AddShape(std::move(copy));
        same = depthLayer->LastShape();
      }
      route->SetShape(same);
      depthLayer->AddFeature(std::move(owned));
    }
  }
  // 2. The other routes.
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    const TQelFeature* f = fs.GetItem(i);
    if (!f->Shape() || f->Name().contains(QLatin1Char('='))) continue;
    // Cloned, so the contour keeps its own feature and tool.
    std::unique_ptr<TQelFeature> c = f->Clone(TQelPoint(0, 0), 0, false);
    c->SetShape(toolFor(f->Shape()));
    exportLayer->AddFeature(std::move(c));
  }
  // 3. Drilled slots of the drill layers, with the slot tools of the contour.
  forEachDrillLayer([&](TQelLayerItem& l) {
    if (l.SetCount() == 0) return;
    const TQelListFeature& d = l.LastSet()->Features();
    for (qsizetype i = 0; i < d.Count(); ++i) {
      const auto* slot = dynamic_cast<const TQelFeSlotItem*>(d.GetItem(i));
      const auto* tool = slot ? dynamic_cast<const TQelShDrillTool*>(slot->Shape()) : nullptr;
      // Only slots with a drill tool pass; other drill features are left out of the contour.
      if (!tool) continue;
      TQelShDrillTool* rt = RouteTool(2, tool->Width(), tool->Name() != QLatin1String("NP"));
      std::unique_ptr<TQelFeature> c = slot->Clone(TQelPoint(0, 0), 0, false);
      c->SetShape(toolFor(rt));
      exportLayer->AddFeature(std::move(c));
    }
  });
  // 4. Marks of the symbol layer.
  if (FLaySymbol->SetCount()) {
    const TQelListFeature& m = FLaySymbol->LastSet()->Features();
    for (qsizetype i = 0; i < m.Count(); ++i) {
      const TQelFeature* f = m.GetItem(i);
      if (!f->Shape() || f->Shape()->GetShapeStyle() == ShsFont) continue;
      const int tag = f->Shape()->Tag();
      // Tag 41 needs an imported file for layer 768 and tag 43 one for layer 1024. Without it the
      // mark is left out, and the notice appears once however many marks are affected.
      if ((tag == 41 && !FFiles.LayerByID(768)) || (tag == 43 && !FFiles.LayerByID(1024))) {
        const QString ul = QStringLiteral(
            "A UL-mark has been specified for a layer which does not exist. The UL-mark will be ignored.\r\n");
        if (!msg.contains(ul)) msg += ul;
        continue;
      }
      std::unique_ptr<TQelFeature> c = f->Clone(TQelPoint(0, 0), 0, false);
      c->SetShape(toolFor(f->Shape()));
      exportLayer->AddFeature(std::move(c));
    }
  }
  // 5. The tool diameter text.
  QByteArray text;
  for (qsizetype i = 0; i < exportLayer->ShapeCount(); ++i) {
    TQelShape* sh = exportLayer->Shapes().GetItem(i);
    const int tag = sh->Tag();
    auto* tool = dynamic_cast<TQelShDrillTool*>(sh);
    if (tool && tag >= 60 && tag <= 94) {
      // Diameters must be read before the widths are overwritten below. Tags 60 to 79 give the
      // current width, 80 to 89 the original width and 90 to 94 the value from OuterTool. Tag 62
      // with width 2000000 yields the line "62=2.0".
      const int32_t dia = tag <= 79 ? tool->Width() : tag <= 89 ? tool->OrigWidth() : OuterTool(tag);
      text += (QString::number(tag) + QStringLiteral("=") + mmInv(dia) + QStringLiteral("\r\n")).toLatin1();
    }
    sh->SetName(QString());
    // Tags 60 to 79 keep their real width; drill tools and primitives with other tags are drawn
    // with the contour line width.
    if (tag < 60 || tag > 79) {
      if (tool)
        tool->SetWidth(kContourLineWidth);
      else if (auto* p = dynamic_cast<TQelShPrimitive*>(sh))
        p->SetWidth(kContourLineWidth);
    }
  }
  // The boxes depend on the widths just changed, so they are computed again before writing.
  for (qsizetype i = 0; i < exportLayer->FeatureCount() && exportLayer->SetCount(); ++i)
    exportLayer->LastSet()->Features().GetItem(i)->CalculateBoundingBox();
  // 6. Writing.
  try {
    // Built in memory here, so neither device receives anything if the export throws or returns
    // nothing.
    std::unique_ptr<QBuffer> out = exportLayer->ExportToGerberStream(
        CopperLayers{FBoard->Step()->GetCopperLayerCount()}, 1, false, false, false, false);
    if (!out) return false;
    FreseDim.write(text);
    gbrFile.write(out->data());
    return true;
  } catch (const std::exception& e) {
    ShowMsg(QStringLiteral("Unable to create Gerber contour file: ") + QString::fromUtf8(e.what()),
            MsgKind::Error);
    return false;
  }
}
