// The import window's product record brought up to date from its frames and the board, and the
// checks "Publish" runs; the rules themselves are ImportChecks'.

#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "camimport/ImportChecks.h"
#include "camimport/ImportODB.h"
#include "camimport/ImportPackage.h"
#include "camimport/MainGraphic.h"
#include "camimport/MinimumEstimate.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/fraTabRoute.h"
#include "camimport/ufrmImport.h"
#include "fileset/fraFileGrid.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "product/trnCompactBuild.h"
#include "product/trnProduct.h"
#include "specs/ProdSpecRules.h"
#include "specs/fraProdSpecBrd.h"
#include "specs/fraProdSpecOpt.h"
#include "specs/fraProdSpecStat.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelViewer.h"
#include "widgets/frmProgress.h"

#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

#include <optional>

namespace {

// Restores the cursor on every way out, exceptions included.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

int32_t featureCount(TMainGraphic& g, int32_t id) {
  TQelBoard* b = g.Board();
  if (!b || !b->Step()) return -1;  // no layer
  TQelLayerItem* l = b->Step()->FLayers.GetFirstItemWithLayerID(id);
  return l ? int32_t(l->FeatureCount()) : -1;
}

}  // namespace

// Takes the due measures on a worker. Meanwhile the event loop turns, so the window paints, and
// the progress window with Cancel holds every window's input, so nothing changes the board. The
// viewer shows no minimum highlight until the worker is done: the clearance rewrites its markers.
// None when the user called the work off.
std::optional<TFeatureMinima> TfrmImport::MeasureMinima(const TFeatureMinima& minima,
                                                        TMinimaDue due,
                                                        TQelViewer* viewer) {
  TQelDrawVisitor* visitor = viewer ? viewer->Visitor() : nullptr;
  const bool ring = visitor && visitor->HighlightMinRing();
  const bool clearance = visitor && visitor->HighlightMinNPClearance();
  if (visitor) {
    visitor->SetHighlightMinRing(false);
    visitor->SetHighlightMinNPClearance(false);
  }
  const auto restore = qScopeGuard([&] {
    if (!visitor) return;
    visitor->SetHighlightMinRing(ring);
    visitor->SetHighlightMinNPClearance(clearance);
  });
  MinimumEstimate estimate(minima, due);
  auto progress = TfrmProgress::_Create(0, 100, QStringLiteral("Estimating minimum values..."));
  progress->setWindowTitle(QStringLiteral("Minimum values"));
  progress->RunUntilDone(estimate.Work(), [&] { progress->SetPosition(estimate.Percent()); });
  return estimate.Finish();
}

bool TfrmImport::ConnectionLost() {
  TdmAccessZIV* a = fServices.access;
  if (!a || a->LoggedIn()) return false;
  // Ending the program here would lose the unsaved work: the window stays, so "Save" keeps it.
  const QString text = QStringLiteral(
      "Lost contact with server.\r\nYour work is kept: use \"Save\" to store it locally.");
  if (fServices.relogin) {
    if (AskYesNo(text + QStringLiteral("\r\nDo you wish to log in again?")) && fServices.relogin())
      return !a->LoggedIn();
  } else {
    ShowMsg(text, MsgKind::Error);
  }
  return true;
}

void TfrmImport::UpdateProductFromBoard() {
  if (!fProd) return;
  // The estimate below turns the event loop while it waits: what that brings here waits for it.
  if (fEstimating) return;
  const WaitCursor wait;
  if (ConnectionLost()) return;
  TtrnProduct& p = *fProd;
  if (p.Name().isEmpty()) p.SetName(edtName->text());
  if (p.Article().isEmpty()) p.SetArticle(edtArt->text());
  if (p.Description().isEmpty()) p.SetDescription(edtDescr->text());
  for (ProdSpecTypeFrame* f :
       {static_cast<ProdSpecTypeFrame*>(fraBrd), static_cast<ProdSpecTypeFrame*>(fraStat),
        static_cast<ProdSpecTypeFrame*>(fraOpt)}) {
    try {
      f->Product();
    } catch (const EProductSpecError&) {
      // No stack-up chosen yet: the board frame leaves the product as it is, which is right here.
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  }
  TMainGraphic& g = mg->Graphic();
  const TQelBox size = g.BoardSize();
  p.SetSizeX(float(size.GetWidth() / 1e6));
  p.SetSizeY(float(size.GetHeight() / 1e6));
  p.SetLayers(fraLays->CopperLayers());
  if (p.Layers() < 2) dt->UnplateAll();
  if (p.Layers() == 0) {
    p.SetFinishID(2);
    p.SetFinishName(QStringLiteral("None"));
  }
  if (p.GoldAreaTop() == 0) p.SetGoldAreaTop(g.GoldT());
  if (p.GoldAreaBot() == 0) p.SetGoldAreaBot(g.GoldB());
  p.SetViaFilling(std::max(p.ViaFilling(), g.ViaFilling()));
  if (g.HasHalfMoon()) p.SetHalfMoon(true);
  if (g.HasCarbon()) p.SetCarbon(true);
  if (g.HasKapton()) p.SetKapton(true);
  if (g.HasPlatedSlots()) p.SetPlatedSlots(true);

  SetDrillStatistics(p, dt->Files());
  if (fODBJob) ApplyODBHoleCounts(*fODBJob, p);  // a job's holes are no files of the drill tab
  if (p.HolesBB() + p.HolesBT() >= 1 && p.MinBlind() <= 25500) p.SetMicrovias(true);

  const bool contour = g.ValidContour();
  if (contour) {
    const TMinimaDue due = MinimaDue(p, fMinFeatureState, fMinHoleClearState);
    std::optional<TFeatureMinima> minima = TFeatureMinima();
    if (due.Any()) {
      TFeatureMinima measures;
      measures.Track = [&g] {
        const TQelPoint t = g.MinTrack();
        return QPair<int32_t, int32_t>(t.X, t.Y);
      };
      measures.Ring = [&g, spans = due.Ring ? g.DrillSpans() : QHash<int32_t, int32_t>()] {
        const TQelPoint r = g.MinRing(spans);
        return QPair<int32_t, int32_t>(r.X, r.Y);
      };
      measures.NPClear = [&g] { return g.MinNPClear(); };
      fEstimating = true;
      const auto done = qScopeGuard([this] { fEstimating = false; });
      try {
        minima = MeasureMinima(measures, due, mg->Viewer());
      } catch (const Exception& e) {
        // Told, and the values are left to the user, as when the work is called off.
        ShowMsg(e.Message(), MsgKind::Error);
        minima.reset();
      }
      // The estimates walk every feature of a large board with tens of megabytes of lists made
      // and freed on the way; the allocator would keep that memory, in the process's size beside
      // the board.
      malloc_trim(0);
    }
    if (!minima) {
      // Called off: the minimum values are the user's to give until the layers change again,
      // rather than measured anew at every click.
      fMinFeatureState = 1;
      fMinHoleClearState = 0;
    } else if (EstimateMinimumValues(p, *minima, fMinFeatureState, fMinHoleClearState)) {
      fraStat->lblEstimateInfo->show();
    }
  }
  const auto linked = [this](int32_t id) { return fraLays->IsLinked(id); };
  p.SetPeelOffTop(linked(772));
  p.SetPeelOffBot(linked(1028));
  p.SetStiffenerTop(linked(393) || linked(392));
  p.SetStiffenerBot(linked(394));
  p.SetCountersink(linked(381) || linked(382));
  if (!(p.CoverLayerTop() >= 3 && linked(384))) p.SetCoverLayerTop(2);
  if (!(p.CoverLayerBot() >= 3 && linked(385))) p.SetCoverLayerBot(2);
  if (p.IsFlex() && p.CoverLayerTop() < 3 && !linked(768)) p.SetSolderTopID(2);
  if (p.IsFlex() && p.CoverLayerBot() < 3 && !linked(1024)) p.SetSolderBotID(2);
  p.SetScoring(g.HasScoring());
  if (contour) {
    p.SetBoardArea(g.BoardArea());
    p.SetRoutQty(g.RoutCount());
    p.SetMinRout(g.RoutMinDia());
    p.SetRoutLength(float(g.RoutLength() / 1e9));
    p.EstimateWeight();
  }
  const auto testPoints = [&](int32_t pads, int32_t mask) {
    const int32_t n = featureCount(g, pads);
    return n >= 0 ? n : std::max(featureCount(g, mask), 0);
  };
  p.SetTestPtTop(testPoints(4168, 768));
  p.SetTestPtBot(testPoints(4169, 1024));
  p.SetBuriedDepths(fg->Grid().IsODB() ? ODBBuriedDepths(OdbRows()) : dt->Files().BuriedDepths());
  for (ProdSpecTypeFrame* f :
       {static_cast<ProdSpecTypeFrame*>(fraBrd), static_cast<ProdSpecTypeFrame*>(fraStat),
        static_cast<ProdSpecTypeFrame*>(fraOpt)}) {
    f->SetProduct(fProd.get());
    f->EnableProductControls(true);
    f->HighlightControls();
  }
  // Panel counts only mean something once the route list holds more than the board's outer route.
  fraStat->EnableProductControls(true, rt->CouldBePanel());
  fraStat->setVisible(contour);
  lblNoStats->setVisible(!contour);
}

TImportFacts TfrmImport::ImportFacts() {
  TImportFacts f;
  TMainGraphic& g = mg->Graphic();
  f.CopperLayers = fraLays->CopperLayers();
  // A layer is linked when a file of the set is linked to it.
  for (const QString& id : fg->Grid().LinkedLayers().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    f.Linked << id.toInt();
    f.FileLayers << id.toInt();
  }
  f.Odb = fg->Grid().IsODB();
  if (f.Odb)  // the job's layers are linked in the layer tree, not by files
    for (const TOdbRow& row : OdbRows())
      if (row.Layer > 0) f.Linked << row.Layer;
  const TDrillFiles& d = dt->Files();
  for (const QString& line : d.DrillMap().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    f.DrillMap << QPair<int32_t, int32_t>(line.section(QLatin1Char('='), 0, 0).toInt(),
                                           line.section(QLatin1Char('='), 1).toInt());
  for (int i = 0; i < d.Count(); ++i) {
    const TDrillFile* file = d.Files(i);
    f.DrillTools << QPair<int32_t, QStringList>(
        file->LayerID(), d.ToolList(file->FileID()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
  }
  if (fProd && fProd->StyleID() > 0) {
    const TCompactBuild build = fProd->Build();
    // The conductor layers less those without finished copper (the count of weight class -1).
    f.BuildCuLayers = build.fLay - build.CountCuWeightLayers(-1);
    f.BuildThickness = build.TotalThickness();
    f.BuildCuOuter = build.LayerCuThickness(1);
    f.BuildCuInner = build.LayerCuThickness(2);
    f.ThermalCarrier = build.HasThermalCarrier();
  }
  f.HasDrillSpans = !d.FilesByLayer().isEmpty();
  f.ValidContour = g.ValidContour();
  f.DrillsInsideContour = g.IsDrillsInsideContour();
  f.RoutMinDia = g.RoutMinDia();
  f.NotationHiRes = [&g] { return g.NotationIsHiRes(); };
  f.NameEdit = edtName->text();
  const TMarkSet marks = g.Marks();
  for (int32_t m = 40; m <= 59; ++m)
    if (marks.test(size_t(m))) f.Marks << m;
  TIniFile ini(ConfigIniPath());
  f.MinTol = ini.ReadInteger(QStringLiteral("Import"), QStringLiteral("MinTol"), 96);
  f.MinRing = ini.ReadInteger(QStringLiteral("Import"), QStringLiteral("MinRing"), 81);
  f.UnlinkLayer = [this](int32_t layer) { UnlinkLayer(layer, true); };
  f.RelinkLayer = [this](int32_t from, int32_t to) {
    TFileGrid& grid = fg->Grid();
    for (qsizetype i = grid.FileIndexOf(from); i >= 0; i = grid.FileIndexOf(from)) {
      grid.PerformFileLink(i, to, true);
      if (grid.FileIndexOf(from) == i) break;  // refused: no endless loop
    }
  };
  f.ProductChanged = [this] { fraBrd->SetProduct(fProd.get()); };
  return f;
}

void TfrmImport::UnlinkLayer(int32_t layer, bool silent) {
  TFileGrid& grid = fg->Grid();
  for (qsizetype i = grid.FileIndexOf(layer); i >= 0; i = grid.FileIndexOf(layer)) {
    grid.PerformFileLink(i, -1, silent);
    if (grid.FileIndexOf(layer) == i) break;  // refused: no endless loop
  }
}

bool TfrmImport::CheckBeforePublish(const TImportFacts& facts) {
  if (!fProd) return false;
  return ::CheckBeforePublish(*fProd, facts);
}

bool TfrmImport::CheckMinimumValues(const TImportFacts& facts) {
  if (!fProd) return false;
  TCheckPage page = TCheckPage::None;
  const bool ok = ::CheckMinimumValues(*fProd, facts, page);
  if (page == TCheckPage::Specs) Action(QStringLiteral("actOpsSpecs"))->trigger();
  if (page == TCheckPage::Stats) Action(QStringLiteral("actOpsStats"))->trigger();
  return ok;
}

QString TfrmImport::GetDrillDepths() const {
  // An ODB++ job's spans are in its layer tree, not in the drill tab.
  return fg->Grid().IsODB() ? OdbDrillDepths(OdbRows()) : dt->Files().DrillDepths();
}
