// The job of a product and its board step: what the data download and the packages hand out.
#include "board/QelData.h"
#include "exchange/GbrJob.h"
#include "geometry/QelLayers.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "product/trnCompactBuild.h"
#include "product/trnProduct.h"

#include <QDateTime>

namespace {

// True when the board's contour carries a UL mark.
bool stepHasULMark(const TQelStepItem& step) {
  return !step.GetULLayers().IsEmpty();
}

QString ipcClassText(int32_t c) {
  switch (c) {
    case 1:
      return QStringLiteral("1");
    case 2:
    case 4:
      return QStringLiteral("2");  // class 4 is class 2 with a class-3 plating
    case 3:
      return QStringLiteral("3");
    default:
      return {};
  }
}

QString stackupType(TCBDLayerStyle style) {
  switch (style) {
    case clsConductor:
      return QStringLiteral("Copper");
    case clsDielectric:
    case clsCore:
    case clsPrepreg:
      return QStringLiteral("Dielectric");
    case clsThermal:
      return QStringLiteral("Thermal metal");
    case clsStiffener:
      return QStringLiteral("Stiffener");
    case clsAdhesive:
      return QStringLiteral("Adhesive");
    case clsSolderMask:
      return QStringLiteral("SolderMask");
    case clsCoverLay:
      return QStringLiteral("CoverLay");
    case clsOther:
      return QStringLiteral("Other");
    case clsPlating:
    case clsAirGap:
      return {};
  }
  return {};
}

// The colour of an added cover lay: black and white are the only ones the option names.
int32_t coverLayColor(int32_t option) {
  if (option == 4) return 3;
  if (option == 5) return 5;
  return -1;
}

bool isBoardItem(TCBDLayerStyle s) {
  return s == clsConductor || s == clsDielectric || s == clsCore || s == clsPrepreg;
}

TGbrJobMatl itemEntry(const TCBDLayer& item, bool boardReached, const TtrnProduct& prod) {
  TGbrJobMatl m = TGbrJobMatl::Create(stackupType(item.fStyle), -1, QString());
  const int32_t thick = item.GetThickness();
  if (thick > 0) m.Thick = thick / 1000.0;
  const TCBDMatl& matl = item.fMatl;
  const QString display = matl.DisplayName();
  switch (item.fStyle) {
    case clsDielectric:
    case clsCore:
    case clsPrepreg: {
      if (matl.Tg > 0) m.Tg = matl.Tg;
      const QString details = matl.Details();
      if (display.contains(QLatin1String("FR-4"), Qt::CaseInsensitive)) {
        m.Matl = QStringLiteral("FR4");
      } else {
        for (const char* name : {"Polyimide", "Polyolefin", "PTFE", "Teflon", "Ceramic"}) {
          if (display.contains(QLatin1String(name), Qt::CaseInsensitive)) {
            m.Matl = QLatin1String(name);
            break;
          }
        }
        if (m.Matl.isEmpty()) m.Matl = details;
      }
      if (details != m.Matl) m.Cmt = details;
      break;
    }
    case clsThermal:
      m.Matl = display.contains(QLatin1String("Aluminum"), Qt::CaseInsensitive)
                   ? QStringLiteral("Al")
                   : display;
      break;
    case clsSolderMask:
      m.Color = ColorIDToName(boardReached ? prod.SolderBotID() : prod.SolderTopID());
      break;
    default:
      break;
  }
  return m;
}

// The stack-up, top side first: the product's options around the items of its main build-up.
std::vector<TGbrJobMatl> stackup(const TtrnProduct& prod) {
  std::vector<TGbrJobMatl> list;
  const auto add = [&list](const char* type, int32_t color) {
    list.push_back(TGbrJobMatl::Create(QLatin1String(type), color, QString()));
  };
  bool boardReached = false;
  bool topMaskDone = false;
  bool botMaskDone = false;
  bool topStiffener = false;
  bool topCoverLay = false;
  bool botStiffener = false;
  bool botCoverLay = false;
  if (prod.PeelOffTop()) add("PeelableMask", -1);
  if (prod.LegendTopID() > 2) add("Legend", prod.LegendTopID());
  const TCompactBuild build = prod.Build();
  for (int32_t i = 0; i < build.ItemCount(); ++i) {
    const TCBDLayer item = build.GetItem(i);
    const TCBDLayerStyle style = item.fStyle;
    if (style == clsPlating || style == clsAirGap) continue;
    if (isBoardItem(style)) boardReached = true;
    if (boardReached && !topMaskDone) {
      topMaskDone = true;
      if (prod.SolderTopID() > 2) add("SolderMask", prod.SolderTopID());
    }
    if (item.fFlex && !topStiffener && style != clsAdhesive) {
      topStiffener = true;
      if (style != clsStiffener && prod.StiffenerTop()) add("Stiffener", -1);
    }
    if (item.fFlex && !topCoverLay && style != clsStiffener && style != clsAdhesive) {
      topCoverLay = true;
      if (style != clsCoverLay && prod.CoverLayerTop() > 2)
        add("CoverLay", coverLayColor(prod.CoverLayerTop()));
    }
    list.push_back(itemEntry(item, boardReached, prod));
    if (style == clsSolderMask) (boardReached ? botMaskDone : topMaskDone) = true;
    if (topCoverLay && !botCoverLay && !item.fFlex && style != clsStiffener &&
        style != clsAdhesive) {
      botCoverLay = true;
      if (style != clsCoverLay && prod.CoverLayerBot() > 2)
        add("CoverLay", coverLayColor(prod.CoverLayerBot()));
    }
    if (topStiffener && !botStiffener && !item.fFlex && style != clsAdhesive) {
      botStiffener = true;
      if (style != clsStiffener && prod.StiffenerBot()) add("Stiffener", -1);
    }
  }
  if (!botMaskDone && prod.SolderBotID() > 2) add("SolderMask", prod.SolderBotID());
  if (prod.LegendBotID() > 2) add("Legend", prod.LegendBotID());
  if (prod.PeelOffBot()) add("PeelableMask", -1);
  return list;
}

// The product number's file-name part cut at its first dot; the product name without one.
QString baseFileName(const TtrnProduct& prod) {
  QString nr = prod.ProdNr();
  nr = nr.mid(std::max(nr.lastIndexOf(QLatin1Char('/')), nr.lastIndexOf(QLatin1Char('\\'))) + 1)
           .trimmed();
  const qsizetype dot = nr.indexOf(QLatin1Char('.'));
  if (dot >= 0) nr = nr.left(dot);
  return nr.isEmpty() ? prod.Name().trimmed() : nr;
}

}  // namespace

TGbrJobFile TGbrJobFile::Create(const TQelLayerItem* lay, const QString& name, int32_t cnt) {
  if (!lay) return {};
  TGbrJobFile f = Create(lay->LayerID(), QString(), cnt);
  const TQelLayerID id = lay->FLayerID;
  f.Path = id.LayerStyle() == lyInternal && !lay->Name().isEmpty() ? lay->Name()
                                                                   : name + id.FileSuffix(cnt > 10);
  return f;
}

TGbrJobFile TGbrJobFile::Create(int32_t lay, const QString& name, int32_t cnt) {
  const TQelLayerID id(lay);
  TGbrJobFile f;
  f.Path = name;
  f.FileFunc = id.GerberFileFunction(cnt, true);
  f.Polarity = id.IsCopperNeg() || lay == 768 || lay == 1024 ? QStringLiteral("Negative")
                                                             : QStringLiteral("Positive");
  return f;
}

TGbrJob TGbrJob::Create(const TtrnProduct& prod, TQelStepItem& step, const QString& names) {
  TGbrJob job;
  job.Hdr.Sw.Vendor = QStringLiteral("Tarnis Software");
  job.Hdr.Sw.AppName = GetVersionInfoValue(QStringLiteral("FileDescription"));
  job.Hdr.Sw.Version = GetVersionInfoValue(QStringLiteral("FileVersion"));
  job.Hdr.TimeStamp = GbrJobCreationDate(currentDateTime());

  TGbrJobSpec& s = job.Specs;
  const TCompactBuild build = prod.Build();
  s.Part = QStringLiteral("Single");
  s.Owner = prod.OwnerName();
  s.ID.Name = prod.Name();
  s.ID.Rev = prod.Description();
  s.Size.X = prod.SizeX();
  s.Size.Y = prod.SizeY();
  s.Size.TolP = prod.SizeTolP();
  s.Size.TolM = prod.SizeTolM();
  s.Layers = prod.Layers();
  s.Thick = build.fThk / 1000.0;
  s.IPC600 = ipcClassText(prod.IPCClass());
  s.ULLogo = stepHasULMark(step);
  s.Vias = QStringList{prod.ViaProt()};
  s.Plating =
      prod.HolePlating() >= 1 ? prod.HolePlating() / 1000.0 : (prod.IPCClass() < 3 ? 0.02 : 0.025);
  s.ImpCtl = prod.ImpCtl();
  s.HalFree = build.IsHalogenFree();
  s.PressFit = prod.PressFit();
  s.HalfMoon = prod.HalfMoon();
  s.EdgeConn = prod.EdgeConn();
  s.EdgeBevel = prod.Bevel();
  s.HardGold = prod.GoldArea() * 100.0f;  // cm² to mm², in the single precision it is held in
  s.Finish = FinishIDToName(prod.FinishID());
  s.ElTest = prod.Eltest();

  job.Matls = stackup(prod);

  TGbrJobRules outer;
  outer.Layers = QStringLiteral("Outer");
  outer.TrackToTrack = prod.ClearO() / 1000.0;
  outer.MinLine = prod.TrackO() / 1000.0;
  outer.MinRing = prod.RingO() / 1000.0;
  outer.MinCuToEdge = prod.MinHoleClear() / 1000.0;
  job.Rules.push_back(outer);
  if (prod.Layers() > 2) {
    TGbrJobRules inner;
    inner.Layers = QStringLiteral("Inner");
    inner.TrackToTrack = prod.ClearI() / 1000.0;
    inner.MinLine = prod.TrackI() / 1000.0;
    inner.MinRing = prod.RingI() / 1000.0;
    job.Rules.push_back(inner);
  }

  const QString base = baseFileName(prod);
  const QStringList lines = names.split(QLatin1Char('\n'));
  const int32_t copper = step.FLayers.CuLayerCount();
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    const TQelLayerItem* layer = step.FLayers.GetItem(i);
    const QString idText = QString::number(layer->LayerID());
    QString given;
    bool listed = false;
    for (const QString& raw : lines) {
      const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq >= 0 && line.left(eq) == idText) {
        given = line.mid(eq + 1);
        listed = true;
        break;
      }
    }
    job.Files.push_back(listed ? TGbrJobFile::Create(layer->LayerID(), given, copper)
                               : TGbrJobFile::Create(layer, base, copper));
  }
  return job;
}
