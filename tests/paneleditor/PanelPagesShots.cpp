// Looks at the panel editor's pages for screenshots under Xvfb: the text page with a text placed
// and the tool's outline at the pointer, the coupon page with a placed impedance coupon, masks
// mode with a peel-off area; and, as on a 1280 x 800 screen, the window on the corpus' hellboard
// on its coupon page (the signal styles' pictures, a trace of each kind in the list), on its bad
// marks page (the page scrolls), the options dialog and the frame manager. Argument 1: the folder
// the PNGs are saved to.

#include "TestPaths.h"
#include "backend/dmAccessZIV.h"
#include "board/QelFeItems.h"
#include "opening/QelOpenFiles.h"
#include "panel/PanelTestKit.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPanelPages.h"
#include "paneleditor/QelRadioGroup.h"
#include "paneleditor/dlgBatchCntnrSetup.h"
#include "paneleditor/dlgPanelSettings.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "platform/ZipArchive.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

namespace {

void openHellboard(std::unique_ptr<TQelBoard>& board, const QString&) {
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const QString& name : dir.entryList({QStringLiteral("*.gbr"), QStringLiteral("*.cnc")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) zip.Add(name, f.readAll());
  }
  QBuffer stream;
  stream.setData(zip.Commit());
  stream.open(QIODevice::ReadWrite);
  static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("hellboard.zip"), stream, false,
                                             QString(), fpNonGraphic, QString(), 0));
  board->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(769), TQelLayerID(769).LayerName());
}

void fourLayers(std::unique_ptr<TQelBoard>& board, const QString&) {
  std::unique_ptr<TQelStepItem> step = makeBoard(QStringLiteral("C4"), 60, 40, 2.4);
  for (int32_t id : {1282, 1283, 769}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.f));
    layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(30, 20), pad));
    step->AddLayerItem(std::move(layer), TQelLayerID(id).LayerName());
  }
  board = std::make_unique<TQelBoard>(false);
  board->SetStep(std::move(step));
}

void settle(TFormMain& form) {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(50);
  }
  form.VwrFrame()->Viewer()->DrawStepItem(true);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

std::unique_ptr<TFormMain> window(TdmAccessZIV& access, TFormMain::ProductFetcher fetch, bool masks) {
  auto form = std::make_unique<TFormMain>(&access);
  form->SetProductFetcher(std::move(fetch));
  if (masks) form->SetMasksMode(true);
  form->resize(1500, 900);
  form->move(0, 0);
  form->show();
  QApplication::processEvents();  // the window sets itself up once shown
  form->AddProductToPanel(form.get(), QStringLiteral("board"), 0, 0);
  if (!masks) {
    form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(3);
    form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(2);
    form->Action(QStringLiteral("ActionPanelize"))->trigger();
  }
  form->VwrFrame()->Viewer()->Initialize(false);
  settle(*form);
  return form;
}

void click(TFormMain& form, TQelPoint at, bool moveOnly = false) {
  TQelViewer* v = form.VwrFrame()->Viewer();
  PanelEditorPages& p = *form.Pages();
  const QPoint s = v->StepToScreenCoordinates(at);
  p.ImageMouseEnter();
  p.ImageMouseMove({}, s);
  if (moveOnly) return;
  p.ImageMouseDown(mbLeft, {ssLeft}, s);
  p.ImageMouseUp(mbLeft, {}, s);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tarnis Quorvane"));
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  setMessageHandler([](const MessageRequest& r) {
    std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
    return r.buttons.isEmpty() ? mrOk : mrFirstCommand + 6;
  });
  TdmAccessZIV access;
  access.SetOfflineMode(true);

  {  // the text page: one text placed, the outline of the next following the pointer
    auto form = window(access, openHellboard, false);
    form->Action(QStringLiteral("ActionInsertText"))->trigger();
    PanelEditorPages& p = *form->Pages();
    const int legend = p.ComboTextLayer->findText(QStringLiteral("Legend top"));
    if (legend >= 0) p.ComboTextLayer->setCurrentIndex(legend);
    p.ComboTextLayerChange();
    std::fprintf(stderr, "text layers: %d, chosen %s\n", p.ComboTextLayer->count(),
                 qPrintable(p.ComboTextLayer->currentText()));
    p.EditText->setText(QStringLiteral("PANEL 4711 REV B"));
    p.ButtonPlaceText->click();
    const TQelBox b = form->Board()->Step()->BoundBox();
    click(*form, {b.W + 12000000, b.S + 4000000});
    click(*form, {b.W + 60000000, b.N - 7000000}, true);
    settle(*form);
    click(*form, {b.W + 60000000, b.N - 7000000}, true);
    QApplication::processEvents();
    form->grab().save(QDir(out).filePath(QStringLiteral("paneleditor2-text.png")));
  }
  {  // the coupon page with a placed impedance coupon
    auto form = window(access, fourLayers, false);
    form->Action(QStringLiteral("ActionInsertCoupon"))->trigger();
    PanelEditorPages& p = *form->Pages();
    p.ButtonZAddClick();
    p.RadioButtonZ[3]->click();
    p.ButtonZAddClick();
    p.ButtonZPlace->click();  // the frame question answers "All"
    const TQelBox b = form->Board()->Step()->BoundBox();
    click(*form, {b.W + 6000000, (b.S + b.N) / 2});
    settle(*form);
    form->grab().save(QDir(out).filePath(QStringLiteral("paneleditor2-coupon.png")));
  }
  {  // 1280 x 800: the hellboard's coupon page with a trace of three styles, then the bad marks
     // page
    auto form = window(access, openHellboard, false);
    form->resize(1280, 768);
    form->Action(QStringLiteral("ActionInsertCoupon"))->trigger();
    PanelEditorPages& p = *form->Pages();
    for (int style : {0, 5, 6}) {  // a microstrip on top, the striplines on the first inner layer
      p.ImageZ[size_t(style)]->click();
      p.ComboBoxZLayer->setCurrentIndex(style == 0 ? 0 : 1);
      p.ButtonZAddClick();
    }
    p.ImageZ[3]->click();
    settle(*form);
    form->grab().save(QDir(out).filePath(QStringLiteral("paneleditor2-coupon-1280.png")));
    form->Action(QStringLiteral("ActionInsertBadMarks"))->trigger();
    settle(*form);
    form->grab().save(QDir(out).filePath(QStringLiteral("paneleditor2-badmarks-1280.png")));
  }
  {  // 1280 x 800: the options dialog and the frame manager
    TdlgPanelSettings options;
    options.FormShow();
    options.show();
    options.resize(options.size().boundedTo(QSize(1280, 768)));
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    options.grab().save(QDir(out).filePath(QStringLiteral("paneleditor2-options-1280.png")));
    TdlgBatchCntnrSetup frames(nullptr, TQelFrameSet());
    frames.SetEditMode(true);
    frames.show();
    frames.resize(frames.size().expandedTo(frames.sizeHint()).boundedTo(QSize(1280, 768)));
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    frames.grab().save(QDir(out).filePath(QStringLiteral("paneleditor2-framemanager-1280.png")));
  }
  {  // masks mode: a peel-off area drawn on the board
    auto form = window(access, openHellboard, true);
    PanelEditorPages& p = *form->Pages();
    p.RadioGroupMaskLayer->SetItemIndex(0);
    p.RadioGroupMaskLayerSide->SetItemIndex(0);
    p.RadioGroupMaskMethod->SetItemIndex(1);
    p.ButtonPlaceMask->click();
    TQelViewer* v = form->VwrFrame()->Viewer();
    const TQelBox b = form->Board()->Step()->BoundBox();
    const TQelPoint c{(b.W + b.E) / 2, (b.S + b.N) / 2};
    p.ImageMouseDown(mbLeft, {ssLeft}, v->StepToScreenCoordinates({c.X - 15000000, c.Y - 8000000}));
    p.ImageMouseUp(mbLeft, {}, v->StepToScreenCoordinates({c.X + 15000000, c.Y + 8000000}));
    settle(*form);
    form->grab().save(QDir(out).filePath(QStringLiteral("paneleditor2-masks.png")));
  }
  return 0;
}
