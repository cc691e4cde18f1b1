// What the modules after the order make, on a customer's two-layer board whose data lies far from
// the origin (68.58 x 53.34 mm at 152.4, 127.0 mm), published as the import publishes it (Gerber
// and drill members; the server makes the board of them): the panel editor's panel, the depanel
// program that panel gets, run through the rs274 interpreter and measured against every board, and
// the test fixture's pins read back from its published set after reopening.

#include "GerbvRender.h"
#include "PeerRequired.h"
#include "Rs274Run.h"
#include "TestPaths.h"
#include "backend/LoggedInServerTest.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "drawings/PDFUtils.h"
#include "drawings/PanelTitleBlockHook.h"
#include "fixtures/DepanelMilling.h"
#include "fixtures/DepanelStock.h"
#include "fixtures/FixtureDesignerWindow.h"
#include "fixtures/FixtureGeometry.h"
#include "fixtures/FixtureTools.h"
#include "fixtures/TestPinModel.h"
#include "fixtures/VelkorJigModel.h"
#include "fixtures/dlgDepanel.h"
#include "fixtures/dlgVelkorJig.h"
#include "orders/NewUserAnswers.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPublishForm.h"
#include "panel/PanelDrawingHooks.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

constexpr double kX0 = 152.4, kY0 = 127.0, kW = 68.58, kH = 53.34;  // mm
constexpr double kInset = 0.25;  // the copper pour stops this far inside the edge

QByteArray coord(double x, double y) {
  return "X" + QByteArray::number(qint64(std::llround(x * 1e6))) + "Y" +
         QByteArray::number(qint64(std::llround(y * 1e6)));
}

// The holes: four 3.2 mm mounting holes, four 0.8 mm test points, two 0.71 mm vias.
struct Hole {
  double x, y, dia;
};
const Hole kHoles[] = {
    {kX0 + 3.81, kY0 + 3.81, 3.2},      {kX0 + kW - 3.81, kY0 + 3.81, 3.2},
    {kX0 + 3.81, kY0 + kH - 3.81, 3.2}, {kX0 + kW - 3.81, kY0 + kH - 3.81, 3.2},
    {kX0 + 20.32, kY0 + 15.24, 0.8},    {kX0 + 30.48, kY0 + 15.24, 0.8},
    {kX0 + 40.64, kY0 + 27.94, 0.8},    {kX0 + 50.8, kY0 + 38.1, 0.8},
    {kX0 + 25.4, kY0 + 40.64, 0.71},    {kX0 + 45.72, kY0 + 20.32, 0.71},
};

QByteArray gerberHead() {
  return "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\n%ADD11C,1.600000*%\n%ADD12C,5.000000*%\n%LPD*"
         "%\n";
}

QByteArray pads() {
  QByteArray g;
  for (const Hole& h : kHoles)
    g += QByteArray(h.dia > 3 ? "D12*\n" : "D11*\n") + coord(h.x, h.y) + "D03*\n";
  return g;
}

// The archive a customer sends: top copper with a pour, bottom copper, the outline drawn with a
// thin line, and the drill program.
QByteArray customerArchive() {
  const double a = kX0 + kInset, b = kY0 + kInset, c = kX0 + kW - kInset, d = kY0 + kH - kInset;
  const QByteArray top = gerberHead() + "G36*\n" + coord(a, b) + "D02*\nG01*\n" + coord(c, b) +
                         "D01*\n" + coord(c, d) + "D01*\n" + coord(a, d) + "D01*\n" + coord(a, b) +
                         "D01*\nG37*\n" + pads() + "M02*\n";
  const QByteArray bottom = gerberHead() + pads() + "D11*\n" + coord(kX0 + 20.32, kY0 + 15.24) +
                            "D02*\nG01*\n" + coord(kX0 + 50.8, kY0 + 38.1) + "D01*\nM02*\n";
  const QByteArray outline = gerberHead() + "D10*\n" + coord(kX0, kY0) + "D02*\nG01*\n" +
                             coord(kX0 + kW, kY0) + "D01*\n" + coord(kX0 + kW, kY0 + kH) +
                             "D01*\n" + coord(kX0, kY0 + kH) + "D01*\n" + coord(kX0, kY0) +
                             "D01*\nM02*\n";
  QByteArray drill = "M48\nMETRIC,TZ\nT1C0.710\nT2C0.800\nT3C3.200\n%\nG90\nG05\n";
  const double tools[] = {0.71, 0.8, 3.2};
  for (int t = 0; t < 3; ++t) {
    drill += "T" + QByteArray::number(t + 1) + "\n";
    for (const Hole& h : kHoles)
      if (std::fabs(h.dia - tools[t]) < 1e-6)
        drill +=
            "X" + QByteArray::number(h.x, 'f', 3) + "Y" + QByteArray::number(h.y, 'f', 3) + "\n";
  }
  drill += "M30\n";
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("far.gtl"), top);
  zip.Add(QStringLiteral("far.gbl"), bottom);
  zip.Add(QStringLiteral("far.gko"), outline);
  zip.Add(QStringLiteral("far.drl"), drill);
  return zip.Commit();
}

// The distance in mm from a straight cut to a box of nanometres, 0 when they meet.
double distanceToBox(double x1, double y1, double x2, double y2, const TQelBox& box) {
  const double w = box.W / 1e6, s = box.S / 1e6, e = box.E / 1e6, n = box.N / 1e6;
  const auto pointToBox = [&](double x, double y) {
    const double dx = std::max({w - x, 0.0, x - e}), dy = std::max({s - y, 0.0, y - n});
    return std::hypot(dx, dy);
  };
  // Sampled finely enough for a 0.01 mm verdict on cuts of a few millimetres.
  const double len = std::hypot(x2 - x1, y2 - y1);
  const int steps = std::max(1, int(len / 0.005));
  double best = 1e9;
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps;
    best = std::min(best, pointToBox(x1 + t * (x2 - x1), y1 + t * (y2 - y1)));
  }
  return best;
}

class ModuleProducts : public LoggedInServerTest {
protected:
  // As in the application: a published panel carries its drawings, and the title block editor
  // comes up first; the user takes it as offered. Whatever ran before in this program, the
  // panel is published the same way.
  void SetUp() override {
    LoggedInServerTest::SetUp();
    fHooks = setPanelDrawingHooks({});
    installPanelDrawings();
    installPanelTitleBlockEditor([this](TdlgTitleBlock&) { ++fTitleBlocksShown; });
  }
  void TearDown() override {
    setPanelDrawingHooks(fHooks);
    LoggedInServerTest::TearDown();
  }
  PanelDrawingHooks fHooks;
  int fTitleBlocksShown = 0;

  // The customer's board published as the import publishes it; its number.
  QString publishFarBoard() {
    const QByteArray archive = customerArchive();
    QBuffer b;
    b.setData(archive);
    b.open(QIODevice::ReadOnly);
    TtrnProduct spec(QStringLiteral("DEFAULT"));
    spec.SetName(QStringLiteral("Far board"));
    spec.SetDescription(QStringLiteral("Far from the origin"));
    spec.SetSizeX(float(kW));
    spec.SetSizeY(float(kH));
    spec.SetLayers(2);
    spec.SetStyleID(2001);
    spec.SetStyleName(QStringLiteral("2001: Standard 1.6mm 1oz"));
    spec.SetBuildup(QStringLiteral("1600=P 18 x 18 P"));
    const int id = dmBrowserZIV().PublishProduct(spec.GetNVPs(), 0, &b, {});
    EXPECT_GT(id, 0);
    return TtrnProduct(id).ProdNr();
  }
  static std::unique_ptr<TtrnProduct> product(const QString& nr) {
    return std::make_unique<TtrnProduct>(dmBrowserZIV().GetProductId(nr));
  }
};

}  // namespace

// The panel editor's 2 x 3 panel with tabs, opened in the depanel editor: every rout of its
// program, as the interpreter runs it, keeps the cutter (1.6 mm) outside every board, each tab cut
// once, and the tool is above the panel as it stands at every rapid move.
TEST_F(ModuleProducts, DepanelProgramCutsBesideTheBoards) {
  if (HasFatalFailure()) return;
  if (!rs274::available()) QEL_PEER_MISSING("rs274");
  const QString boardNr = publishFarBoard();
  ASSERT_FALSE(boardNr.isEmpty());

  QString panelNr;
  {
    NewUserAnswers answers;
    TFormMain form(access.get());
    form.SetProdNrProperty(boardNr);
    form.resize(1400, 900);
    form.show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form.Board() && !form.Board()->StepIsEmpty(); }, 10000))
        << answers.joined().toStdString();
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(3);
    form.Action(QStringLiteral("ActionPanelize"))->trigger();
    auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
    ASSERT_NE(panel, nullptr) << answers.joined().toStdString();
    ASSERT_EQ(panel->FInstances.Count(), 6);
    // The board's cell is its outline.
    const TQelBox cell = panel->FInstances.GetItem(0)->FStep->BoundBox();
    EXPECT_NEAR(cell.GetWidth() / 1e6, kW, 0.01);
    EXPECT_NEAR(cell.GetHeight() / 1e6, kH, 0.01);
    EXPECT_NEAR(panel->Occupancy(), 6 * kW * kH / (panel->BoundBox().GetArea() / 1e12), 1e-3);
    form.Action(QStringLiteral("ActionInsertTabs"))->trigger();
    auto* tabs = form.findChild<QListWidget*>(QStringLiteral("CheckListBoxTabs"));
    ASSERT_TRUE(tabs);
    tabs->item(0)->setCheckState(Qt::Checked);
    form.findChild<QToolButton*>(QStringLiteral("ButtonPlaceTabs"))->click();
    ASSERT_GE(panel->GetMinTabCount(), 3);
    const auto previous =
        TDlgPublish::setRunner([](TDlgPublish&) { return int(QDialog::Accepted); });
    const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
    form.Action(QStringLiteral("ActionPublish"))->trigger();
    panelNr = form.ProdNr();
    ASSERT_NE(panelNr, boardNr) << answers.joined().toStdString();
    EXPECT_EQ(fTitleBlocksShown, 1);
  }
  {
    // The panel's package: its own publish information and a report with the rout's width,
    // which the depanel editor reads.
    std::unique_ptr<QBuffer> zip = dmBrowserZIV().GetProduct(dmBrowserZIV().GetProductId(panelNr));
    ASSERT_TRUE(zip);
    QByteArray bytes = zip->data();
    RestoreZipSignature(bytes);
    const ZipArchive package(bytes);
    EXPECT_TRUE(package.Read(QStringLiteral("PublishInfo.txt")).startsWith("Publishing info for "));
    const QByteArray report = package.Read(QStringLiteral("PanelReport.txt"));
    EXPECT_TRUE(report.contains("ROUT WIDTH=1.6\r\n")) << report.left(400).toStdString();
  }

  NewUserAnswers answers;  // corner tabs drilled
  const std::unique_ptr<TtrnProduct> record = product(panelNr);
  TdlgDepanel w;
  w.OpenPanelProduct(record.get());
  ASSERT_TRUE(w.step()) << answers.joined().toStdString();
  ASSERT_TRUE(w.layMilling());
  // The routs come from the panel's own tabs, or, where the panel came as its Gerber files, from
  // "Find tabs" as the user presses it.
  if (w.btnFindTabs->isEnabled()) w.btnFindTabsClick();

  // The boards where the published panel has them: the top copper's pours, grown by their inset.
  std::vector<TQelBox> boards;
  const TQelLayerItem* top = w.step()->FLayers.GetFirstItemWithLayerID(1280);
  ASSERT_TRUE(top);
  for (qsizetype s = 0; s < top->FSets.Count(); ++s)
    for (qsizetype f = 0; f < top->FSets.GetItem(s)->FFeatures.Count(); ++f) {
      TQelFeature* pour = top->FSets.GetItem(s)->FFeatures.GetItem(f);
      TQelBox box = pour->CalculateBoundingBox();
      // The pours only: pads are small, and the frame's copper is larger.
      if (std::fabs(box.GetWidth() / 1e6 - (kW - 2 * kInset)) > 0.01 ||
          std::fabs(box.GetHeight() / 1e6 - (kH - 2 * kInset)) > 0.01)
        continue;
      box.Expand(int32_t(kInset * 1e6));
      boards.push_back(box);
    }
  ASSERT_EQ(boards.size(), 6u);

  TMillingParams p;
  p.Format = 1;
  p.Feed = 600;
  p.Speed = 20000;
  p.ZHeight = DepanelPanelZHeight(1600, 15);
  p.ZClear = 5;
  QString alignment;
  std::unique_ptr<TQelLayerItem> copy = w.layMilling()->Clone(0, 0, 0.0f, false);
  const QStringList program = BuildMillingProgram(*copy, p, 15, alignment);
  QByteArray tools;  // the machine knows any tool the program may change to
  for (int t = 1; t <= 20; ++t)
    tools += "T" + QByteArray::number(t) + " P" + QByteArray::number(t) + " D1.6 ;\n";
  const rs274::Run run = rs274::run(program.join(u'\n').toLatin1() + '\n', tools);
  ASSERT_TRUE(run.accepted()) << run.output.toStdString();
  {
    // The panel on the fixture, as it is cut: the tool above it at every rapid move and tool
    // change, and no rout into a board.
    std::vector<stockcheck::Rings> rings;
    for (const TQelBox& b : boards)
      rings.push_back({{QPointF(b.W / 1e6, b.S / 1e6), QPointF(b.E / 1e6, b.S / 1e6),
                        QPointF(b.E / 1e6, b.N / 1e6), QPointF(b.W / 1e6, b.N / 1e6)}});
    depanelstock::Routing routing(w.step()->BoundBox(), rings, *copy, p, 1.6);
    const stockcheck::Report checked = routing.check(program.join(u'\n').toLatin1() + '\n');
    EXPECT_TRUE(checked.clean()) << checked.describe().toStdString();
    EXPECT_EQ(routing.runs, 2);
  }

  // The routs: feed moves across the panel at the cutting depth, each from where the last ended.
  double lowest = 1e9;
  for (const rs274::Move& m : run.moves) lowest = std::min(lowest, m.z);
  struct Cut {
    double x1, y1, x2, y2;
  };
  std::vector<Cut> cuts;
  for (size_t i = 1; i < run.moves.size(); ++i) {
    const rs274::Move &a = run.moves[i - 1], &b = run.moves[i];
    if (b.kind == QLatin1String("STRAIGHT_TRAVERSE") || std::fabs(b.z - lowest) > 1e-4 ||
        std::fabs(a.z - lowest) > 1e-4)
      continue;
    if (std::hypot(b.x - a.x, b.y - a.y) < 1e-6) continue;  // a drill
    cuts.push_back({a.x, a.y, b.x, b.y});
  }
  if (qEnvironmentVariableIsSet("MODULE_PRODUCTS_DUMP")) {
    QFile dump(qEnvironmentVariable("MODULE_PRODUCTS_DUMP"));
    if (dump.open(QIODevice::WriteOnly))
      dump.write(program.join(u'\n').toLatin1() + "\n=====\n" + run.output.toLatin1());
  }
  ASSERT_GE(cuts.size(), 6u) << run.output.left(4000).toStdString();
  constexpr double kRadius = 0.8;  // the 1.6 mm cutter
  int checked = 0;
  for (const Cut& c : cuts) {
    double nearest = 1e9;
    for (const TQelBox& b : boards)
      nearest = std::min(nearest, distanceToBox(c.x1, c.y1, c.x2, c.y2, b));
    SCOPED_TRACE(
        QStringLiteral("cut %1,%2 to %3,%4").arg(c.x1).arg(c.y1).arg(c.x2).arg(c.y2).toStdString());
    EXPECT_GE(nearest, kRadius - 0.01);  // the cutter's edge stays off the board
    EXPECT_LE(nearest, kRadius + 0.5);   // and it cuts a tab, not the air beside it
    ++checked;
  }
  EXPECT_EQ(checked, int(cuts.size()));
  // One pass per tab: no stretch of the way is cut twice (the run repeats for 99 panels: the
  // first panel's passes only, up to the first repeat of the first cut).
  std::vector<Cut> once;
  for (const Cut& c : cuts) {
    if (!once.empty() && std::fabs(c.x1 - once[0].x1) < 1e-6 &&
        std::fabs(c.y1 - once[0].y1) < 1e-6 && std::fabs(c.x2 - once[0].x2) < 1e-6 &&
        std::fabs(c.y2 - once[0].y2) < 1e-6)
      break;
    once.push_back(c);
  }
  // The panel's own rout file, as gerbv draws it: no cutter inside a board.
  if (!peerPresent(QStringLiteral("gerbv"))) QEL_PEER_MISSING("gerbv");
  QTemporaryDir dir;
  std::unique_ptr<QBuffer> zip = dmBrowserZIV().GetProduct(dmBrowserZIV().GetProductId(panelNr));
  ASSERT_TRUE(zip);
  QByteArray bytes = zip->data();
  RestoreZipSignature(bytes);
  const ZipArchive package(bytes);
  QString routFile;
  for (int i = 0; i < package.Count(); ++i)
    if (package.Name(i).endsWith(TQelLayerID(256).FileSuffix(false), Qt::CaseInsensitive)) {
      routFile = writeTestFile(dir.filePath(QStringLiteral("rout.gbr")), package.Read(i));
    }
  ASSERT_FALSE(routFile.isEmpty());
  TQelBox window = TQelBox::Cleared();
  for (const TQelBox& b : boards) window.Union(b);
  window.Expand(10 * 1000000);
  const QImage rout = render(routFile, window);
  ASSERT_FALSE(rout.isNull());
  const double pxPerNm = kDpi / 25.4e6;
  int inside = 0, drawn = 0;
  for (int y = 0; y < rout.height(); ++y)
    for (int x = 0; x < rout.width(); ++x) {
      if (rout.constScanLine(y)[x] >= 128) continue;
      ++drawn;
      const double nx = window.W + (x + 0.5) / pxPerNm,
                   ny = window.S + (rout.height() - y - 0.5) / pxPerNm;
      for (TQelBox b : boards) {
        b.Expand(-int32_t(1.5 / pxPerNm));  // a pixel of the rasteriser's edge
        inside += nx > b.W && nx < b.E && ny > b.S && ny < b.N;
      }
    }
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(inside, 0) << "of " << drawn << " pixels of the rout";

  for (size_t i = 0; i < once.size(); ++i)
    for (size_t j = i + 1; j < once.size(); ++j) {
      const Cut &a = once[i], &b = once[j];
      const auto midOn = [](const Cut& m, const Cut& on) {
        return distanceToBox(
                   on.x1, on.y1, on.x2, on.y2,
                   TQelBox(int32_t((m.x1 + m.x2) / 2 * 1e6), int32_t((m.y1 + m.y2) / 2 * 1e6),
                           int32_t((m.x1 + m.x2) / 2 * 1e6), int32_t((m.y1 + m.y2) / 2 * 1e6))) <
               0.05;
      };
      EXPECT_FALSE(midOn(a, b) || midOn(b, a))
          << "cut twice: " << a.x1 << "," << a.y1 << " " << b.x1 << "," << b.y1;
    }
}

namespace {

// The holes of the designer's board where the designer placed it: centre and diameter.
std::vector<std::pair<TQelPoint, int32_t>> boardHoles(const TQelStepItem* step) {
  std::vector<std::pair<TQelPoint, int32_t>> holes;
  if (!step) return holes;
  for (qsizetype l = 0; l < step->FLayers.Count(); ++l) {
    const TQelLayerItem* layer = step->FLayers.GetItem(l);
    if (!layer->FLayerID.IsDrill() || layer->LayerID() == FixLayerUpper ||
        layer->LayerID() == FixLayerLower || layer->LayerID() == FixLayerContour)
      continue;
    for (qsizetype s = 0; s < layer->FSets.Count(); ++s)
      for (qsizetype f = 0; f < layer->FSets.GetItem(s)->FFeatures.Count(); ++f) {
        const TQelFeature* hole = layer->FSets.GetItem(s)->FFeatures.GetItem(f);
        if (dynamic_cast<const TQelFeHoleItem*>(hole) && hole->Shape())
          holes.emplace_back(hole->Location(), hole->Shape()->BoundBox.GetWidth());
      }
  }
  return holes;
}

}  // namespace

// A test fixture of the board, its pins on the board's holes, published and opened again: the
// published pin layer comes back onto the same holes, and the set's Gerber files name their
// functions for a board of two copper layers.
TEST_F(ModuleProducts, FixturePinsStandOnTheHolesAfterReopening) {
  if (HasFatalFailure()) return;
  const QString boardNr = publishFarBoard();
  ASSERT_FALSE(boardNr.isEmpty());
  TFixtureDesignerWindow::services() = {};
  TFixtureDesignerWindow::services().Access = access.get();
  InstallFixtureTools(TFixtureDesignerWindow::services());
  fixtureToolHooks() = {};
  fixtureToolHooks().CheckName = [](const QString&) { return 1; };
  fixtureToolHooks().SelectOwner = [](const QString&, const QString&) { return 0; };
  const auto reset = qScopeGuard([] {
    fixtureToolHooks() = {};
    TFixtureDesignerWindow::services() = {};
  });

  QString fixtureNr;
  std::vector<TQelPoint> placed;
  {
    NewUserAnswers answers;  // a STEP file: none offered by the hooks
    std::unique_ptr<TdlgVelkorJig> w = TdlgVelkorJig::Prepare(product(boardNr).get());
    ASSERT_TRUE(w) << answers.joined().toStdString();
    TVelkorJigModel& m = w->jig();
    const auto holes = boardHoles(m.Step());
    ASSERT_EQ(holes.size(), std::size(kHoles)) << answers.joined().toStdString();
    for (const auto& [at, dia] : holes) {
      if (dia < 1000000 && dia > 750000) {  // the test points
        dlgTestPin::TPinRec r;
        r.PinType = ptR100;
        r.Location = at;
        r.Diameter = PinHoleDiameter[ptR100];
        r.SigName = QStringLiteral("NET%1").arg(placed.size());
        r.Head = QStringLiteral("B");
        ASSERT_TRUE(m.AddPin(r)) << answers.joined().toStdString();
        placed.push_back(at);
      } else if (dia > 3000000) {  // the mounting holes guide the board
        dlgTestPin::TPinRec r;
        r.PinType = ptGuide;
        r.Location = at;
        r.Diameter = PinHoleDiameter[ptGuide];
        ASSERT_TRUE(m.AddPin(r)) << answers.joined().toStdString();
        placed.push_back(at);
      }
    }
    w->btnPublish->setEnabled(true);
    w->btnPublish->trigger();
    fixtureNr = w->PublishedNumber();
    ASSERT_FALSE(fixtureNr.isEmpty()) << answers.joined().toStdString();
  }
  ASSERT_EQ(placed.size(), 8u);

  // The set's Gerber files: copper counted as two layers, the drills spanning both.
  const int32_t id = dmBrowserZIV().GetProductId(fixtureNr);
  std::unique_ptr<QBuffer> zip = dmBrowserZIV().GetProduct(id);
  ASSERT_TRUE(zip);
  QByteArray bytes = zip->data();
  RestoreZipSignature(bytes);
  const ZipArchive set(bytes);
  int functions = 0;
  for (int i = 0; i < set.Count(); ++i) {
    const QString text = QString::fromUtf8(set.Read(i));
    const QRegularExpressionMatch tf =
        QRegularExpression(QStringLiteral("(?:%|G04 #@! )TF\\.FileFunction,([^*]*)\\*"))
            .match(text);
    if (!tf.hasMatch()) continue;
    ++functions;
    const QString function = tf.captured(1);
    SCOPED_TRACE(set.Name(i).toStdString() + ": " + function.toStdString());
    const QRegularExpressionMatch copper =
        QRegularExpression(QStringLiteral("^Copper,L(\\d+),(Top|Bot)")).match(function);
    if (copper.hasMatch()) {
      EXPECT_EQ(copper.captured(1), copper.captured(2) == QStringLiteral("Top") ? "1" : "2");
    }
    const QRegularExpressionMatch drill =
        QRegularExpression(QStringLiteral("^(Non)?Plated,(\\d+),(\\d+),")).match(function);
    if (drill.hasMatch()) {
      EXPECT_EQ(drill.captured(2) + u',' + drill.captured(3), QStringLiteral("1,2"));
    }
    EXPECT_FALSE(function.contains(QRegularExpression(QStringLiteral("\\d{4,}"))));  // no stray tag
  }
  EXPECT_GT(functions, 2) << set.Name(0).toStdString() << "\n"
                          << set.Read(0).left(300).toStdString();

  // Opened again: the pins of the published fixture on the board's holes.
  NewUserAnswers answers;
  const std::unique_ptr<TtrnProduct> fixture = product(fixtureNr);
  std::unique_ptr<TdlgVelkorJig> w = TdlgVelkorJig::Prepare(fixture.get());
  ASSERT_TRUE(w) << answers.joined().toStdString();
  const TQelStepItem* step = w->jig().Step();
  ASSERT_TRUE(step);
  // The published pins come as a layer of the published side beside the new design's own pins.
  const int32_t side = fixture->JigTopSide() ? FixLayerUpper : FixLayerLower;
  const auto holes = boardHoles(step);
  int onHoles = 0, published = 0;
  for (qsizetype l = 0; l < step->FLayers.Count(); ++l) {
    const TQelLayerItem* layer = step->FLayers.GetItem(l);
    if (layer->LayerID() != side || layer == w->jig().FPinLayer) continue;
    for (qsizetype s = 0; s < layer->FSets.Count(); ++s)
      for (qsizetype f = 0; f < layer->FSets.GetItem(s)->FFeatures.Count(); ++f) {
        const TQelFeature* pin = layer->FSets.GetItem(s)->FFeatures.GetItem(f);
        // Read back from the set's Gerber file a pin is a flash; drawn marks are lines and texts.
        if (!dynamic_cast<const TQelFeHoleItem*>(pin) && !dynamic_cast<const TQelFePadItem*>(pin))
          continue;
        ++published;
        for (const auto& [at, dia] : holes) onHoles += at.DistanceBetween(pin->Location()) < 10000;
      }
  }
  EXPECT_GT(published, 0) << answers.joined().toStdString();
  EXPECT_EQ(onHoles, int(placed.size())) << answers.joined().toStdString();
}
