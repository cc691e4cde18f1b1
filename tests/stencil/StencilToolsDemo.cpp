// The creator's editing tools on the protel-pnp board with its placement layers and one QFP-64
// added beside it, for screenshots. Argument 1: a folder to save "stencil68-*.png" pictures into:
// the grouped component list, the split dialog previewing the QFP, the reduction panel with the
// ratios at 120 um and the adjustment rows, the fiducial panel with the inferred candidates.
// Without it the window stays open.

#include "StencilCreatorTestKit.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilShapeSplitter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <cstdio>

using namespace stenciltest;

namespace {

// A QFP-64 (16 pads a side at 0.5 mm) right of the board, with its test pads and component.
void addQfp(TQelBoard& board, TQelPoint c) {
  TQelStepItem& step = *board.Step();
  TQelLayerItem* paste = StencilLayer(board, StLayerPasteTop);
  TQelLayerItem* pads = StencilLayer(board, StLayerTestPadsTop);
  TQelLayerItem* comps = StencilLayer(board, StLayerComponentsTop);
  if (!paste || !pads || !comps) return;
  auto rect = [&](int32_t w, int32_t h) {
    auto s = std::make_unique<TQelShRect>(w, h, ShRect, 0.0f);
    s->CalculateBoundingBox();
    return paste->FShapes.Add(std::move(s));
  };
  TQelShape* across = rect(1500000, 280000);
  TQelShape* along = rect(280000, 1500000);
  TQelShape* probe = pads->FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  int pin = 0;
  const auto opening = [&](TQelShape* s, TQelPoint p) {
    auto o = std::make_unique<TQelFePadItem>(p, s);
    o->CalculateBoundingBox();
    paste->LastSet()->AddFeature(std::move(o));
    auto t = std::make_unique<TQelFePadItem>(p, probe);
    t->CalculateBoundingBox();
    t->SetDes(QStringLiteral("U900"));
    t->SetPinNr(QString::number(++pin));
    pads->LastSet()->AddFeature(std::move(t));
  };
  for (int i = 0; i < 16; ++i) {
    const int32_t off = (i - 8) * 500000 + 250000;
    opening(across, TQelPoint(c.X - 5000000, c.Y + off));
    opening(across, TQelPoint(c.X + 5000000, c.Y + off));
    opening(along, TQelPoint(c.X + off, c.Y - 5000000));
    opening(along, TQelPoint(c.X + off, c.Y + 5000000));
  }
  auto comp = std::make_unique<TQelFeComponent>(c);
  comp->SetDes(QStringLiteral("U900"));
  comp->CalculateBoundingBox();
  comps->LastSet()->AddFeature(std::move(comp));
  step.CalculateBoundingBox(true);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tarnis Quorvane"));
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (!folder.isEmpty())
    setMessageHandler([](const MessageRequest& r) {
      std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
      return r.buttons.isEmpty() ? (r.kind == MsgKind::Confirm ? mrYes : mrOk) : mrFirstCommand;
    });
  std::unique_ptr<TQelBoard> board = protelBoard();
  addFiducialCandidates(*board);
  addPlacementLayers(*board, readPlacements());
  const TQelBox whole = board->Step()->CalculateBoundingBox(true);
  addQfp(*board, TQelPoint(whole.E + 15000000, (whole.S + whole.N) / 2));
  const QByteArray archive = productArchive(*board, QStringLiteral("ProductName=SE_SG_IF_V2"), {});
  TtrnProduct prod(QStringLiteral("ProductName=SE_SG_IF_V2"));
  prod.SetProdNr(QStringLiteral("4711"));
  TfrmStencilCreator form(&prod, nullptr);
  form.designer().archiveSource = [&] { return archive; };
  form.resize(1500, 950);
  form.move(0, 0);
  form.show();
  form.FormShow();
  if (folder.isEmpty()) return app.exec();

  CreatorDesigner& d = form.designer();
  const auto settle = [] {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  };
  const auto save = [&](QWidget& w, const char* name) {
    settle();
    const QString path = QDir(folder).filePath(QStringLiteral("stencil68-") + QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!w.grab().save(path)) std::fprintf(stderr, "could not save %s\n", qPrintable(path));
  };
  const auto click = [&](const char* name) {
    if (auto* b = form.findChild<QAbstractButton*>(QString::fromLatin1(name))) b->click();
  };

  // The grouped component list of the top side, the 0805 group open.
  form.InsertPanelExecute(10);
  form.findChild<QRadioButton*>(QStringLiteral("rbPnpTopSideActive"))->setChecked(true);
  click("cbPnpShowComponentList");
  QTreeWidget* list = form.footprintList();
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0).contains(QLatin1String("0805")) || i == 0) list->topLevelItem(i)->setExpanded(true);
  const auto rows = list->findItems(QStringLiteral("R260"), Qt::MatchExactly | Qt::MatchRecursive);
  if (!rows.isEmpty()) {
    list->setCurrentItem(rows.first());
    form.trPnpClick();
  }
  save(form, "footprint-list");

  // The QFP in the split dialog, reshaped to rounded rectangles of 1.2 x 0.25 mm.
  const auto qfp = list->findItems(QStringLiteral("U900"), Qt::MatchExactly | Qt::MatchRecursive);
  if (!qfp.isEmpty()) {
    list->setCurrentItem(qfp.first());
    form.trPnpClick();
    form.splitterExec = [&](TfrmStencilShapeSplitter& dlg) {
      if (!dlg.FormActivate()) return int(QDialog::Rejected);
      dlg.resize(1100, 700);
      dlg.show();
      dlg.chooseType(21);
      if (auto* e = dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEdit1"))) e->setValue(0.25);
      if (auto* e = dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEdit2"))) e->setValue(1.2);
      save(dlg, "splitter-qfp");
      dlg.replaceOpening();
      return int(dlg.result());
    };
    click("btnPnpEditOpenings");
  }

  // Reduction: -10 % on all, a selective -20 %, the ratios at 120 um.
  form.InsertPanelExecute(3);
  click("cbAdjustAll");
  form.findChild<QSpinBox*>(QStringLiteral("seAdjust"))->setValue(-10);
  click("btnApply");
  auto* thickness = form.findChild<QComboBox*>(QStringLiteral("cbThickness"));
  const int i120 = thickness->findText(QStringLiteral("120"));
  thickness->setCurrentIndex(i120);
  emit thickness->activated(i120);
  d.ShowLayers({}, 1, true, StLayerContour);
  save(form, "reduction");

  // Fiducials: the inferred candidates highlighted.
  form.InsertPanelExecute(4);
  click("btnShowAssumedFiducialsTop");
  d.ShowLayers({}, 1, true, -1);
  save(form, "fiducials");
  std::fprintf(stderr, "components top %d, fiducial candidates %d\n", int(d.LPnpTop.Count()), int(d.fPosFidList.Count()));
  return 0;
}
