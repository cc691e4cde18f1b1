// The creator window's tool panels offscreen on the protel-pnp board: a footprint group edited in
// one go, the ratios, the corner-radius debounce, the keys, the reference files read back by
// gerbv and unzip, the component list's filter and the split-or-edit dialog.
#include "GerbvRender.h"
#include "PeerRequired.h"
#include "ScopedUserFormat.h"
#include "StencilCreatorTestKit.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "product/trnProduct.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilModes.h"
#include "stencil/uStencilOptions.h"
#include "stencil/uStencilRatios.h"
#include "stencil/uStencilShapeSplitter.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelVwr.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cfloat>
#include <optional>

using namespace stenciltest;

namespace {

// A product window over the protel board with its placement layers, loaded as from the server.
struct ProtelWindow {
  QTemporaryDir root;
  ScriptedMessages messages;
  QByteArray archive;
  TtrnProduct prod{QStringLiteral("ProductName=Protel")};
  std::unique_ptr<TfrmStencilCreator> form;

  ProtelWindow() {
    setAppPathsRootForTesting(root.path());
    std::unique_ptr<TQelBoard> board = protelBoard();
    addPlacementLayers(*board, readPlacements());
    archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
    prod.SetProdNr(QStringLiteral("4711"));
    form = std::make_unique<TfrmStencilCreator>(&prod, nullptr);
    form->designer().archiveSource = [this] { return archive; };
    form->resize(1400, 900);
    form->show();
    form->FormShow();
  }
  CreatorDesigner& d() { return form->designer(); }
  TQelStepItem* step() { return d().StencilBoard->Step(); }
  template <class W>
  W* w(const char* name) {
    return form->findChild<W*>(QString::fromLatin1(name));
  }
  void showComponents(bool grouped) {
    for (const char* name : {"cbPnpGrEditPitch", "cbPnpGrEditPinCount", "cbPnpGrEditProperties"})
      w<QCheckBox>(name)->setChecked(grouped);
    form->InsertPanelExecute(10);
    w<QRadioButton>("rbPnpTopSideActive")->click();
    // The panel ticks "Show component list" itself once a side is chosen.
    if (!w<QCheckBox>("cbPnpShowComponentList")->isChecked()) w<QCheckBox>("cbPnpShowComponentList")->click();
  }
  QTreeWidgetItem* row(const QString& des) {
    const auto found = form->footprintList()->findItems(des, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
};

QStringList visibleRows(QTreeWidget* tree) {
  QStringList out;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (!(*it)->isHidden() && (*it)->childCount() == 0) out << (*it)->text(0);
  return out;
}

}  // namespace

// A component's rotation in the list and in the tree reads in the user's number format: a fixed
// decimal comma, then the system's own (ctest runs this again under a German locale).
TEST(CreatorTools, RotationsInTheUsersNumberFormat) {
  ProtelWindow win;
  ASSERT_TRUE(win.d().loaded);
  win.showComponents(false);
  ASSERT_NE(win.row(QStringLiteral("R260")), nullptr);
  auto* c = static_cast<TStPnpItem*>(win.row(QStringLiteral("R260"))->data(0, Qt::UserRole).value<void*>());
  c->fRotation = 12.3f;  // 12.300000190... as a double
  inCommaAndSystemFormats([&] {
    const QString rotation = ScopedUserFormat::inUserFormat(QStringLiteral("12.3"));
    win.form->FillFootprintList(true);
    EXPECT_EQ(win.row(QStringLiteral("R260"))->text(1), QString::number(c->fPadCount) + QStringLiteral(" / ") + rotation);
    win.form->FillFootprintTree(true);
    EXPECT_EQ(win.row(QStringLiteral("R260"))->text(1), rotation);
  });
}

// Every 0805 component's group edited to a home plate in one edit: each child marked edited, the
// group's icon 19, and gerbv reads the paste layer with the new shapes.
TEST(CreatorTools, GroupEditOfTheProtel0805sToHomePlates) {
  ProtelWindow win;
  ASSERT_TRUE(win.d().loaded);
  win.showComponents(true);
  QTreeWidgetItem* r260 = win.row(QStringLiteral("R260"));
  ASSERT_NE(r260, nullptr);
  QTreeWidgetItem* group = r260->parent();
  ASSERT_NE(group, nullptr) << "grouped by pitch, pin count and properties";
  ASSERT_GE(group->childCount(), 2);
  EXPECT_EQ(group->text(1), QString::number(group->childCount()));
  const StencilKeys keys(win.d());
  const QByteArray before = keys.LayerBytes(StLayerPasteTop, false);

  win.form->footprintList()->setCurrentItem(group);
  win.form->trPnpClick();
  ASSERT_TRUE(win.w<QPushButton>("btnPnpEditOpenings")->isEnabled());
  int shown = 0;
  win.form->splitterExec = [&](TfrmStencilShapeSplitter& dlg) {
    ++shown;
    EXPECT_TRUE(dlg.FormActivate());
    EXPECT_TRUE(dlg.UsePnp());
    dlg.chooseType(24);  // Home plate
    EXPECT_TRUE(dlg.findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled());
    dlg.replaceOpening();
    return int(dlg.result());
  };
  win.w<QPushButton>("btnPnpEditOpenings")->click();
  EXPECT_EQ(shown, 1);
  for (int i = 0; i < group->childCount(); ++i) {
    auto* c = static_cast<TStPnpItem*>(group->child(i)->data(0, Qt::UserRole).value<void*>());
    EXPECT_TRUE(c->FSplitted) << group->child(i)->text(0).toStdString();
    EXPECT_EQ(group->child(i)->data(0, Qt::UserRole + 1).toInt(), 5) << "home plate icon";
  }
  EXPECT_EQ(group->data(0, Qt::UserRole + 1).toInt(), 19);
  EXPECT_TRUE(win.d().fIsProductChange);

  const QByteArray after = keys.LayerBytes(StLayerPasteTop, false);
  ASSERT_FALSE(after.isEmpty());
  EXPECT_NE(before, after);
  if (gerbv().isEmpty()) QEL_PEER_MISSING("gerbv");
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("4711-pt.gbr"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(after);
  out.close();
  // A home plate is narrower at its nose than the 0805 pad was: around R260 the picture holds
  // less paste than the original opening's box.
  auto* c = static_cast<TStPnpItem*>(r260->data(0, Qt::UserRole).value<void*>());
  TQelBox window = c->fBox;
  window.Expand(300000);
  const QImage img = render(file, window);
  ASSERT_FALSE(img.isNull());
  qint64 dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += img.constScanLine(y)[x] < 128;
  EXPECT_GT(dark, 0) << "the new openings are drawn";
  EXPECT_LT(double(dark) / (img.width() * img.height()), 0.9);
}

// Editing refuses, with its message and without opening the dialog or changing the paste:
// components chosen from two groups, a group whose grouping leaves out pitch, pin count or
// properties, and a polygon opening picked by opening.
TEST(CreatorTools, EditingRefusesMixedGroupsLooseGroupingAndPolygons) {
  ProtelWindow win;
  ASSERT_TRUE(win.d().loaded);
  int shown = 0;
  win.form->splitterExec = [&](TfrmStencilShapeSplitter&) {
    ++shown;
    return int(QDialog::Accepted);
  };
  const StencilKeys keys(win.d());
  // The paste as written, without the time it was written at.
  const auto pasteNow = [&keys] {
    QByteArray out;
    for (const QByteArray& line : keys.LayerBytes(StLayerPasteTop, false).split('\n'))
      if (!line.startsWith("%TF.CreationDate")) out += line + '\n';
    return out;
  };
  QByteArray before;
  QTreeWidget* list = win.form->footprintList();
  const auto refused = [&](const QString& text, MsgKind kind) {
    ASSERT_FALSE(win.messages.requests().empty());
    EXPECT_EQ(win.messages.requests().back().text, text);
    EXPECT_EQ(win.messages.requests().back().kind, kind);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(pasteNow(), before);
  };

  // The list names the openings by their components first.
  win.showComponents(true);
  before = pasteNow();
  ASSERT_GE(list->topLevelItemCount(), 2);
  QTreeWidgetItem* first = list->topLevelItem(0)->child(0);
  QTreeWidgetItem* other = list->topLevelItem(1)->child(0);
  ASSERT_TRUE(first && other);
  list->setCurrentItem(first);
  first->setSelected(true);
  other->setSelected(true);
  win.form->trPnpClick();
  ASSERT_TRUE(win.w<QPushButton>("btnPnpEditOpenings")->isEnabled());
  win.w<QPushButton>("btnPnpEditOpenings")->click();
  refused(QStringLiteral("There are components selected from different groups. This is not "
                         "allowed.Please make a different "
                         "selection."),
          MsgKind::Warning);

  // Grouped by type alone.
  win.showComponents(false);
  win.w<QCheckBox>("cbPnpGrEditType")->click();
  ASSERT_TRUE(win.w<QCheckBox>("cbPnpGrEditType")->isChecked());
  QTreeWidgetItem* group = nullptr;
  for (int i = 0; i < list->topLevelItemCount() && !group; ++i)
    if (list->topLevelItem(i)->childCount() >= 2) group = list->topLevelItem(i);
  ASSERT_NE(group, nullptr);
  before = pasteNow();
  list->clearSelection();
  list->setCurrentItem(group);
  win.form->trPnpClick();
  ASSERT_TRUE(win.w<QPushButton>("btnPnpEditOpenings")->isEnabled());
  win.w<QPushButton>("btnPnpEditOpenings")->click();
  refused(QStringLiteral("Sorry. For the time being you cannot edit groups with these "
                         "settings.\r\n\u00b4Check same pin "
                         "count, pitch and properties."),
          MsgKind::Information);

  // Every edit by component needs that grouping, one component of the flat list as well.
  win.w<QCheckBox>("cbPnpGrEditType")->click();
  ASSERT_EQ(list->topLevelItem(0)->childCount(), 0) << "no switch on: the flat list";
  QTreeWidgetItem* single = win.row(QStringLiteral("R260"));
  ASSERT_NE(single, nullptr);
  list->clearSelection();
  list->setCurrentItem(single);
  win.form->trPnpClick();
  ASSERT_TRUE(win.w<QPushButton>("btnPnpEditOpenings")->isEnabled());
  const size_t told = win.messages.requests().size();
  win.w<QPushButton>("btnPnpEditOpenings")->click();
  EXPECT_EQ(win.messages.requests().size(), told + 1);
  refused(QStringLiteral("Sorry. For the time being you cannot edit groups with these "
                         "settings.\r\n\u00b4Check same pin "
                         "count, pitch and properties."),
          MsgKind::Information);

  // A polygon opening beside the board, picked in split mode.
  TQelLayerItem* paste = StencilLayer(*win.d().StencilBoard, StLayerPasteTop);
  const TQelBox data = paste->CalculateBoundingBox(true);
  const TQelPoint at(data.W - 20 * kMm, data.S - 20 * kMm);
  auto polygon = std::make_unique<TQelFePolygonItem>(at);
  for (const TQelPoint p : {TQelPoint(at.X + 2 * kMm, at.Y), TQelPoint(at.X + 2 * kMm, at.Y + kMm),
                            TQelPoint(at.X, at.Y + kMm), at})
    polygon->AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(p));
  polygon->CalculateBoundingBox();
  TQelBox box = polygon->BoundBox;
  paste->LastSet()->AddFeature(std::move(polygon));
  paste->CalculateBoundingBox(true);
  const QByteArray withPolygon = pasteNow();
  win.form->InsertPanelExecute(5);
  win.w<QPushButton>("btnSelectSplit")->click();
  ASSERT_EQ(win.d().FGMode, gmSplitFeatures);
  box.Expand(1000);
  // The one opening picked goes to the dialog at once, which refuses it.
  win.form->releaseLeft(TQelPoint(box.W, box.N), TQelPoint(box.E, box.S));
  EXPECT_EQ(StencilLayer(*win.d().StencilBoard, 4097)->FeatureCount(), 0);
  EXPECT_FALSE(win.w<QPushButton>("btnSplitOpenings")->isEnabled());
  EXPECT_EQ(win.messages.requests().back().text,
            QStringLiteral("This is a polygon shape, and it can't be converted to a shape that can "
                           "be edited. Please contact "
                           "your sales office or Tarnis support."));
  EXPECT_EQ(win.messages.requests().back().kind, MsgKind::Warning);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(pasteNow(), withPolygon);
}

// An opening picked in split mode goes to the dialog with the split options' target and
// preferred replacement when the options are switched on, so replacing it without choosing a
// type gives the preferred circle; with the options off the dialog keeps its own defaults.
TEST(CreatorTools, SplitOptionsReachTheSplitDialog) {
  const struct {
    const char* name;
    const char* options;
    int target, shapeType;
    TStSplitType type;
  } kCases[] = {{"options on", "1", 55, 22, sstRound}, {"options off", "0", 70, -1, sstNone}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ProtelWindow win;
    ASSERT_TRUE(win.d().loaded);
    const QHash<QString, QString> settings{
        {QStringLiteral("UseSettings"), QStringLiteral("1")},
        {QStringLiteral("GrbSplitOptions"), QString::fromLatin1(c.options)},
        {QStringLiteral("SplitTarget"), QStringLiteral(" 55")},
        {QStringLiteral("NewShapeType"), QStringLiteral("22")}};
    win.d().readSetting = [settings](const QString& key) { return settings.value(key); };
    // A top paste opening other than a circle, alone in a box drawn tight around it.
    TQelLayerItem* paste = StencilLayer(*win.d().StencilBoard, StLayerPasteTop);
    std::vector<const TQelFeature*> openings;
    for (qsizetype s = 0; s < paste->SetCount(); ++s)
      for (qsizetype i = 0; i < paste->FSets.GetItem(s)->FeatureCount(); ++i)
        openings.push_back(paste->FSets.GetItem(s)->FFeatures.GetItem(i));
    const auto alone = [&openings](const TQelFeature* f) {
      TQelBox around = f->BoundBox;
      around.Expand(1000);
      return std::count_if(openings.begin(), openings.end(), [&](const TQelFeature* o) {
               return o->BoundBox.Check(around) != crSeparate;
             }) == 1;
    };
    const auto it = std::find_if(openings.begin(), openings.end(), [&](const TQelFeature* f) {
      return f->Shape() && f->Shape()->GetShapeStyle() != ShsRound && alone(f);
    });
    ASSERT_NE(it, openings.end());
    const TQelShapeStyleEnum loaded = (*it)->Shape()->GetShapeStyle();
    TQelBox box = (*it)->BoundBox;
    const TQelPoint centre = box.GetCenter();
    box.Expand(1000);
    win.form->InsertPanelExecute(5);
    win.w<QPushButton>("btnSelectSplit")->click();
    ASSERT_EQ(win.d().FGMode, gmSplitFeatures);
    int shown = 0;
    win.form->splitterExec = [&](TfrmStencilShapeSplitter& dlg) {
      ++shown;
      EXPECT_TRUE(dlg.FormActivate());
      EXPECT_EQ(dlg.SplitTarget(), c.target);
      EXPECT_EQ(dlg.NewShapeType(), c.shapeType);
      EXPECT_EQ(int(dlg.activeShape()->FNewSplitType), int(c.type));
      if (c.type == sstNone) {
        dlg.cancel();
      } else {
        dlg.replaceOpening();
      }
      return int(dlg.result());
    };
    ASSERT_EQ(win.d().FSelectMode, smSelect);
    // One opening picked opens the dialog at once and uses up the pick.
    win.form->releaseLeft(TQelPoint(box.W, box.N), TQelPoint(box.E, box.S));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(StencilLayer(*win.d().StencilBoard, 4097)->FeatureCount(), 0);
    EXPECT_FALSE(win.w<QPushButton>("btnSplitOpenings")->isEnabled());
    // The opening at the picked place, as the split left it.
    std::optional<TQelShapeStyleEnum> style;
    for (qsizetype s = 0; s < paste->SetCount(); ++s)
      for (qsizetype i = 0; i < paste->FSets.GetItem(s)->FeatureCount(); ++i)
        if (const TQelFeature* f = paste->FSets.GetItem(s)->FFeatures.GetItem(i);
            f->BoundBox.GetCenter() == centre && f->Shape())
          style = f->Shape()->GetShapeStyle();
    EXPECT_EQ(style, c.type == sstRound ? ShsRound : loaded);
  }
}

// The pad size refreshes the highlight in the two pad-size modes; outside them it only waits for
// them, and the mode in use keeps its selection.
TEST(CreatorTools, ThePadSizeRefreshesOnlyThePadSizeModes) {
  ProtelWindow win;
  ASSERT_TRUE(win.d().loaded);
  win.form->InsertPanelExecute(5);
  auto* size = win.w<QDoubleSpinBox>("seHighlightPadLarger");
  const auto selected = [&win] {
    const TQelLayerItem* l = win.step()->FLayers.GetFirstItemWithLayerID(4097);
    return l ? l->FeatureCount() : 0;
  };
  win.w<QPushButton>("btnShowPosCooling")->click();
  ASSERT_EQ(win.d().FGMode, gmShowPossCooling);
  size->setValue(50);
  EXPECT_EQ(selected(), 0) << "no pad is 50 mm large";
  size->setValue(0.05);
  const int all = selected();
  EXPECT_GT(all, 0);
  win.w<QPushButton>("btnShowPosCooling")->click();
  ASSERT_EQ(win.d().FGMode, gmNone);

  // A side radio shows the large pads of its side, from the small-pad view too, and the side
  // chosen outlives the refresh.
  const auto places = [&win](int32_t id) {
    QSet<QPair<int32_t, int32_t>> out;
    const TQelLayerItem* l = win.step()->FLayers.GetFirstItemWithLayerID(id);
    for (qsizetype s = 0; l && s < l->SetCount(); ++s)
      for (qsizetype i = 0; i < l->FSets.GetItem(s)->FFeatures.Count(); ++i) {
        const TQelPoint at = l->FSets.GetItem(s)->FFeatures.GetItem(i)->Location();
        out.insert({at.X, at.Y});
      }
    return out;
  };
  auto* top = win.w<QRadioButton>("rbPossibleCoolingTop");
  auto* bottom = win.w<QRadioButton>("rbPossibleCoolingBot");
  ASSERT_TRUE(top->isChecked());
  ASSERT_TRUE(bottom->isEnabled()) << "the board has bottom paste";
  win.w<QPushButton>("btnShowSmallPads")->click();
  ASSERT_EQ(win.w<QLabel>("LabShowPadSize")->text(), QStringLiteral("Max size"));
  bottom->click();
  EXPECT_EQ(win.d().FGMode, gmShowPossCooling);
  EXPECT_TRUE(win.w<QPushButton>("btnShowPosCooling")->isChecked());
  EXPECT_FALSE(win.w<QPushButton>("btnShowSmallPads")->isChecked());
  EXPECT_EQ(win.w<QLabel>("LabShowPadSize")->text(), QStringLiteral("Min size"));
  EXPECT_TRUE(bottom->isChecked() && !top->isChecked());
  const auto shown = places(4097);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(places(StLayerPasteBottom).contains(shown));
  EXPECT_FALSE(places(StLayerPasteTop).contains(shown));
  top->click();
  EXPECT_TRUE(top->isChecked());
  EXPECT_TRUE(places(StLayerPasteTop).contains(places(4097)));
  EXPECT_FALSE(places(StLayerPasteBottom).contains(places(4097)));
  win.w<QPushButton>("btnShowPosCooling")->click();
  ASSERT_EQ(win.d().FGMode, gmNone);

  win.w<QPushButton>("btnSelectSplit")->click();
  ASSERT_EQ(win.d().FGMode, gmSplitFeatures);
  EXPECT_FALSE(top->isEnabled() || bottom->isEnabled()) << "the pad sides wait outside other modes";
  TQelLayerItem* selection = win.step()->FLayers.GetFirstItemWithLayerID(4097);
  ASSERT_NE(selection, nullptr);
  StencilLayer(*win.d().StencilBoard, StLayerPasteTop)->CopyLayerTo(*selection, true, 0, 0, 0.0f, false, 0, 0, 0, 0);
  const int held = selected();
  ASSERT_GT(held, 0);
  size->setValue(3);
  EXPECT_EQ(win.d().FGMode, gmSplitFeatures);
  EXPECT_EQ(selected(), held);
}

// The 120 µm ratios against the smallest opening worked out by hand from the apertures.
TEST(CreatorTools, RatiosOfTheProtelBoardAt120Micrometres) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the numbers below are written with a point
  ProtelWindow win;
  ASSERT_TRUE(win.d().loaded);
  double aspect = DBL_MAX, area = DBL_MAX;
  for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom}) {
    TQelLayerItem* l = StencilLayer(*win.d().StencilBoard, id);
    if (!l) continue;
    l->PurgeShapes();
    for (qsizetype i = 0; i < l->FShapes.Count(); ++i)
      if (const auto s = OpeningSizeOf(*l->FShapes.GetItem(i)); s && s->perimeter() > 0) {
        aspect = std::min(aspect, double(s->minSide()) / 120);
        area = std::min(area, s->area / (double(s->perimeter()) * 120));
      }
  }
  ASSERT_LT(aspect, DBL_MAX);
  auto* list = win.w<QComboBox>("cbThickness");
  const int index = list->findText(QStringLiteral("120"));
  ASSERT_GT(index, 0);
  list->setCurrentIndex(index);
  emit list->activated(index);
  EXPECT_EQ(win.d().fStencilThickness, 120);
  EXPECT_FALSE(win.w<QWidget>("pnlRatios")->isHidden());
  EXPECT_EQ(win.w<QLabel>("labAspectRatio")->text(), QString::number(aspect, 'g', 2));
  EXPECT_EQ(win.w<QLabel>("labAreaRatio")->text(), QString::number(area, 'g', 2));
  const QLabel* areaLabel = win.w<QLabel>("labAreaRatio");
  // The warning colour reads on the window's ground.
  EXPECT_EQ(
      areaLabel->styleSheet().contains(warningTextColour(areaLabel->window()->palette()).name()),
      area < 0.66);
  win.w<QPushButton>("btnAreaShowApts")->click();
  EXPECT_EQ(win.d().FGMode, gmShowMinAreaApertures);
  EXPECT_GT(StencilLayer(*win.d().StencilBoard, 4097)->FeatureCount(), 0);
}

TEST(CreatorTools, CornerRadiusTypedAppliesOnceAfterTheLastKey) {
  ProtelWindow win;
  int applied = 0;
  QObject::connect(win.form->cornerRadiusTimer(), &QTimer::timeout, [&] { ++applied; });
  auto* radius = win.w<QSpinBox>("seCornerRadius");
  for (const int v : {2, 25, 250}) radius->setValue(v);  // typing "2", "5", "0"
  EXPECT_TRUE(win.form->cornerRadiusTimer()->isActive());
  EXPECT_EQ(win.form->cornerRadiusTimer()->interval(), 1000);
  EXPECT_NE(win.d().controls.cornerRadiusUm, 250) << "nothing applies before the timer";
  // The timer's first firing is the event to wait for; stopped then, it cannot apply again.
  QSignalSpy fired(win.form->cornerRadiusTimer(), &QTimer::timeout);
  ASSERT_TRUE(fired.wait(60000));
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(win.d().controls.cornerRadiusUm, 250);
  EXPECT_FALSE(win.form->cornerRadiusTimer()->isActive());
}

TEST(CreatorTools, KeysKeepModeLettersFromTheViewerAndShareToggleStates) {
  ProtelWindow win;
  QWidget* focus = win.form->viewer();
  // clang-format off
  const struct { const char* name; StencilKeyPress key; TGraphicsMode mode; bool edit; bool viewer; } kCases[] = {
      {"R in delete mode",      {Qt::Key_R}, gmDeleteObjects, false, false},
      {"R without a mode",      {Qt::Key_R}, gmNone, false, true},
      {"A alone",               {Qt::Key_A}, gmNone, false, false},
      {"Shift+A",               {Qt::Key_A, true}, gmNone, false, true},
      {"a letter in an edit",   {Qt::Key_Z}, gmNone, true, false}};
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyReachesViewer(c.key, c.mode, c.edit), c.viewer);
  }
  win.d().FGMode = gmDeleteObjects;
  EXPECT_TRUE(win.form->FormKeyDown({Qt::Key_R}, focus)) << "R is used up in a mode";
  win.d().FGMode = gmNone;

  const auto shown = [&](int32_t id) {
    const TQelLayerItem* l = StencilLayer(*win.d().StencilBoard, id);
    return l && l->FLayerID.Visible;
  };
  ASSERT_NE(StencilLayer(*win.d().StencilBoard, 291), nullptr);
  win.form->FormKeyDown({Qt::Key_1, false, false, true}, focus);
  EXPECT_TRUE(shown(291));
  EXPECT_TRUE(win.d().fShowingRefTop);
  win.form->FormKeyDown({Qt::Key_7, false, false, true}, focus);
  EXPECT_FALSE(shown(294)) << "Alt+7 starts from the state Alt+1 left";
  EXPECT_FALSE(win.d().fShowingRefTop);
  // The key preview also works from a focused edit box; its letters stay the box's.
  auto* filter = win.w<QLineEdit>("edtPnpFilter");
  win.form->InsertPanelExecute(10);
  win.form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win.form.get()));
  filter->setFocus();
  QTest::keyClick(filter, Qt::Key_Q);
  EXPECT_EQ(filter->text(), QStringLiteral("q"));
  QTest::keyClick(filter, Qt::Key_1, Qt::AltModifier);
  EXPECT_TRUE(win.d().fShowingRefTop) << "Alt+1 reached the window from the edit box";
}

// Ctrl+Alt saves written through the file-name question and read back by gerbv and unzip.
TEST(CreatorTools, ReferenceFilesRenderInGerbvAndTheZipTests) {
  ProtelWindow win;
  QTemporaryDir dir;
  // A highlight and a fiducial so that H and G have something to write.
  StencilKeys keys(win.d());
  TQelLayerItem* paste = StencilLayer(*win.d().StencilBoard, StLayerPasteTop);
  const TQelFeature* first = paste->LastSet()->FFeatures.GetItem(0);
  win.d().FGMode = gmSelectFiducials;
  win.d().FSelectMode = smSelect;
  win.d().controls.fiducialPaste.checked.top = true;
  TQelBox around = first->BoundBox;
  around.Expand(10000);
  ASSERT_GT(win.d().SelectInBox(around, StLayerPasteTop, true), 0);
  win.d().SetSelectedAsGMode(win.step());
  win.d().FGMode = gmNone;
  win.d().ShowSelectedFiducials(true);
  ASSERT_NE(StencilLayer(*win.d().StencilBoard, 297), nullptr);
  ASSERT_GT(StencilLayer(*win.d().StencilBoard, 297)->FeatureCount(), 0);

  // clang-format off
  const struct { int key; bool shift; const char* file; } kSaves[] = {
      {Qt::Key_T, false, "4711-prt.gbr"}, {Qt::Key_T, true, "4711-pt.gbr"}, {Qt::Key_B, true, "4711-pb.gbr"},
      {Qt::Key_H, false, "4711-Hgl.gbr"}, {Qt::Key_G, false, "4711-fit.gbr"}, {Qt::Key_E, false, "4711-xxx.gbr"}};
  // clang-format on
  for (const auto& s : kSaves) {
    SCOPED_TRACE(s.file);
    ScriptedInputs inputs({}, {dir.filePath(QString::fromLatin1(s.file))});
    ScriptedMessages answers;
    if (s.key == Qt::Key_E) {
      // The layer choice: the button of the paste top layer.
      int index = 0;
      for (const auto& [caption, id] : keys.ExportChoices()) {
        if (id == StLayerPasteTop) break;
        ++index;
      }
      answers.add(mrFirstCommand + index);
    }
    win.form->FormKeyDown({s.key, s.shift, true, true}, win.form->viewer());
    ASSERT_EQ(inputs.fileRequests().size(), 1u);
    EXPECT_EQ(inputs.fileRequests()[0].fileName, QString::fromLatin1(s.file)) << "product number and suffix";
    ASSERT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(s.file))));
  }
  // A layer without features writes nothing and asks nothing.
  StencilLayer(*win.d().StencilBoard, 4097)->Clear();
  {
    ScriptedInputs none;
    win.form->FormKeyDown({Qt::Key_H, false, true, true}, win.form->viewer());
  }
  // A cancelled save writes nothing.
  {
    ScriptedInputs cancelled({}, {QString()});
    win.form->FormKeyDown({Qt::Key_T, false, true, true}, win.form->viewer());
  }

  ScriptedInputs zipInput({}, {dir.filePath(QStringLiteral("4711.zip"))});
  win.form->FormKeyDown({Qt::Key_Q, false, true, true}, win.form->viewer());
  ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("4711.zip"))));
  if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) QEL_PEER_MISSING("unzip");
  QProcess test;
  test.start(QStringLiteral("unzip"), {QStringLiteral("-t"), dir.filePath(QStringLiteral("4711.zip"))});
  ASSERT_TRUE(test.waitForFinished(-1));
  EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
  QProcess list;
  list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), dir.filePath(QStringLiteral("4711.zip"))});
  ASSERT_TRUE(list.waitForFinished(-1));
  const QStringList members = QString::fromLatin1(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_FALSE(members.isEmpty());
  QStringList gerbers;
  for (const QString& m : members) {
    EXPECT_TRUE(m.startsWith(QLatin1String("100000"))) << m.toStdString();
    if (m.endsWith(QLatin1String(".gbr"), Qt::CaseInsensitive)) gerbers << m;
  }
  EXPECT_FALSE(gerbers.isEmpty());
  if (gerbv().isEmpty()) QEL_PEER_MISSING("gerbv");
  QProcess unpack;
  unpack.start(QStringLiteral("unzip"), {QStringLiteral("-o"), dir.filePath(QStringLiteral("4711.zip")), QStringLiteral("-d"), dir.filePath(QStringLiteral("zip"))});
  ASSERT_TRUE(unpack.waitForFinished(-1));
  const TQelBox whole = win.step()->CalculateGlobalBoundingBox();
  const TQelPoint at = paste->LastSet()->FFeatures.GetItem(0)->BoundBox.GetCenter();
  const QPoint firstOpening((at.X - whole.W) / 25.4e6 * kDpi, (whole.N - at.Y) / 25.4e6 * kDpi);
  for (const char* file : {"4711-pt.gbr", "4711-prt.gbr", "4711-pb.gbr", "4711-Hgl.gbr", "4711-fit.gbr", "4711-xxx.gbr"}) {
    SCOPED_TRACE(file);
    const QImage img = render(dir.filePath(QString::fromLatin1(file)), whole);
    ASSERT_FALSE(img.isNull());
    qint64 dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) dark += img.constScanLine(y)[x] < 128;
    EXPECT_GT(dark, 0);
  }
  // The paste top's picture is dark where an opening stands.
  const QImage top = render(dir.filePath(QStringLiteral("4711-pt.gbr")), whole);
  ASSERT_TRUE(top.rect().contains(firstOpening));
  EXPECT_LT(top.pixelColor(firstOpening).lightness(), 128) << "dark where the first opening stands";
  for (const QString& g : gerbers) {
    SCOPED_TRACE(g.toStdString());
    QString errors;
    const QImage img = render(dir.filePath(QStringLiteral("zip/") + g), whole, &errors);
    EXPECT_FALSE(img.isNull());
  }
}

// Alt+5 tells of each selection layer whether it is shown, as an error-kind message; without a
// product number a saved layer is named after the top name field, or the bottom one for H and B.
TEST(CreatorTools, HighlightReportAndNamesWithoutAProduct) {
  ProtelWindow win;
  win.d().ShowLayers({4097}, 2, false, -1);
  {
    ScriptedMessages said;
    win.form->FormKeyDown({Qt::Key_5, false, false, true}, win.form->viewer());
    EXPECT_EQ(said.texts(), QStringList{QStringLiteral("Layer HighLight Found - Not visible")});
    ASSERT_EQ(said.requests().size(), 1u);
    EXPECT_EQ(said.requests()[0].kind, MsgKind::Error);
  }
  win.d().ShowLayers({4097}, 1, false, -1);
  {
    ScriptedMessages said;
    win.form->FormKeyDown({Qt::Key_5, false, false, true}, win.form->viewer());
    EXPECT_EQ(said.texts(), QStringList{QStringLiteral("Layer HighLight Found - Visible")});
  }

  win.d().productNumber.clear();
  win.w<QLineEdit>("edtIdTopName")->setText(QStringLiteral("TopSide"));
  win.w<QLineEdit>("edtIdBotName")->setText(QStringLiteral("BottomSide"));
  QTemporaryDir dir;
  // clang-format off
  const struct { int key; bool shift; const char* file; } kSaves[] = {
      {Qt::Key_T, true, "TopSide-pt.gbr"}, {Qt::Key_B, true, "BottomSide-pb.gbr"}};
  // clang-format on
  for (const auto& save : kSaves) {
    SCOPED_TRACE(save.file);
    ScriptedInputs inputs({}, {dir.filePath(QString::fromLatin1(save.file))});
    win.form->FormKeyDown({save.key, save.shift, true, true}, win.form->viewer());
    ASSERT_EQ(inputs.fileRequests().size(), 1u);
    EXPECT_EQ(inputs.fileRequests()[0].fileName, QString::fromLatin1(save.file));
  }
}

TEST(CreatorTools, ComponentListFilterInBothLayouts) {
  ProtelWindow win;
  win.showComponents(true);
  auto* filter = win.w<QLineEdit>("edtPnpFilter");
  QTreeWidget* tree = win.form->footprintList();
  ASSERT_GT(tree->topLevelItemCount(), 1);
  // Another panel unticks the list; coming back with the top side chosen ticks and fills it again.
  auto* show = win.w<QCheckBox>("cbPnpShowComponentList");
  win.form->InsertPanelExecute(1);
  EXPECT_FALSE(show->isChecked());
  win.form->InsertPanelExecute(10);
  EXPECT_TRUE(show->isChecked());
  ASSERT_GT(tree->topLevelItemCount(), 1);
  filter->setText(QStringLiteral("r26, 90"));
  QStringList rows = visibleRows(tree);
  EXPECT_TRUE(rows.contains(QStringLiteral("R260"))) << rows.join(' ').toStdString();
  for (const QString& r : rows) {
    EXPECT_TRUE(r.startsWith(QLatin1String("R26"))) << r.toStdString();
    QTreeWidgetItem* item = win.row(r);
    EXPECT_TRUE(item->text(1).contains(QLatin1String("90"))) << r.toStdString();
  }
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* g = tree->topLevelItem(i);
    bool anyChild = false;
    for (int k = 0; k < g->childCount(); ++k) anyChild = anyChild || !g->child(k)->isHidden();
    EXPECT_EQ(g->isHidden(), !anyChild) << "a group is hidden exactly when all its children are";
  }
  // Flat: every switch off.
  for (const char* name : {"cbPnpGrEditType", "cbPnpGrEditPitch", "cbPnpGrEditPinCount", "cbPnpGrEditProperties",
                           "cbPnpGrEditOrientation", "cbPnpGrEditMPN"})
    win.w<QCheckBox>(name)->setChecked(false);
  win.w<QCheckBox>("cbPnpGrEditMPN")->click();
  win.w<QCheckBox>("cbPnpGrEditMPN")->click();
  EXPECT_EQ(tree->property("tag").toInt(), 1);
  filter->setText(QStringLiteral("r1"));
  rows = visibleRows(tree);
  ASSERT_FALSE(rows.isEmpty());
  for (const QString& r : rows) EXPECT_TRUE(r.toLower().contains(QLatin1String("r1"))) << r.toStdString();
  filter->clear();
  EXPECT_EQ(visibleRows(tree).size(), tree->topLevelItemCount());
}

// "PnP list" shows and hides the component list with "Show component list" kept in step, filled
// for the bottom only when the bottom side is chosen; while the action is hidden it does nothing.
TEST(CreatorTools, PnPListTogglesTheComponentListOfTheChosenSide) {
  ProtelWindow win;
  auto* action = win.w<QAction>("ActionPnPList");
  auto* show = win.w<QCheckBox>("cbPnpShowComponentList");
  QTreeWidget* tree = win.form->footprintList();
  auto* optimization = win.w<QGroupBox>("gbPnpSemiAutoII");
  EXPECT_FALSE(optimization->isEnabled()) << "no component lists yet";
  win.form->InsertPanelExecute(10);
  EXPECT_TRUE(optimization->isEnabled()) << "the lists are built";
  EXPECT_EQ(optimization->title(), QStringLiteral("Optimization II"));
  ASSERT_FALSE(action->isVisible()) << "no footprint right without a login";
  const bool shownBefore = show->isChecked();
  win.form->ActionPnPListExecute(!shownBefore);
  EXPECT_EQ(show->isChecked(), shownBefore);

  win.d().controls.pnpListVisible = true;
  win.form->syncControls();
  ASSERT_TRUE(action->isVisible());
  if (action->isChecked()) action->trigger();
  action->trigger();
  EXPECT_TRUE(action->isChecked());
  EXPECT_TRUE(show->isChecked());
  EXPECT_TRUE(tree->isVisibleTo(win.form.get()));
  EXPECT_GT(tree->topLevelItemCount(), 10) << "no side chosen: the top's components";
  EXPECT_TRUE(StencilLayer(*win.d().StencilBoard, StLayerPasteTop)->FLayerID.Visible);
  EXPECT_TRUE(StencilLayer(*win.d().StencilBoard, StLayerComponentsTop)->FLayerID.Visible);
  action->trigger();
  EXPECT_FALSE(action->isChecked());
  EXPECT_FALSE(show->isChecked());
  EXPECT_FALSE(tree->isVisibleTo(win.form.get()));
  EXPECT_FALSE(win.w<QLineEdit>("edtPnpFilter")->isVisibleTo(win.form.get())) << "the filter goes with the list";
  // The board has no bottom components: the bottom's list is empty and its paste shows.
  win.w<QRadioButton>("rbPnpBottomSideActive")->setChecked(true);
  action->trigger();
  EXPECT_TRUE(show->isChecked());
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_TRUE(StencilLayer(*win.d().StencilBoard, StLayerPasteBottom)->FLayerID.Visible);
}

// A double-clicked component row: its openings highlighted and the view on them grown by their
// height, then in by a tenth; "Edit openings" only for one selected row. An inactive component
// highlights nothing and the view goes to its box grown by 1 mm, then in by a tenth.
TEST(CreatorTools, AFocusedComponentIsHighlightedAndZoomedInByATenth) {
  ProtelWindow win;
  win.showComponents(true);
  QTreeWidget* tree = win.form->footprintList();
  QTreeWidgetItem* r260 = win.row(QStringLiteral("R260"));
  ASSERT_TRUE(r260 && r260->parent() && r260->parent()->childCount() > 1);
  QTreeWidgetItem* other = r260->parent()->child(r260->parent()->child(0) == r260 ? 1 : 0);
  auto* edit = win.w<QPushButton>("btnPnpEditOpenings");
  const auto doubleClick = [&](QTreeWidgetItem* r) { emit tree->itemDoubleClicked(r, 0); };
  const auto zoom = [&] { return win.form->viewer()->Viewer()->ZoomBox(); };
  const auto tenthIn = [](const TQelBox& b) {
    const int32_t dx = int32_t(std::llround(double(0.1f) * b.GetWidth())), dy = int32_t(std::llround(double(0.1f) * b.GetHeight()));
    return TQelBox(b.W + dx, b.S + dy, b.E - dx, b.N - dy);
  };
  tree->setCurrentItem(r260);
  doubleClick(r260);
  TQelLayerItem* selection = win.step()->FLayers.GetFirstItemWithLayerID(4097);
  ASSERT_EQ(selection->FeatureCount(), 2) << "the 0805's two openings";
  EXPECT_TRUE(edit->isEnabled());
  TQelBox openings = selection->CalculateBoundingBox(true);
  openings.Expand(openings.GetHeight());
  EXPECT_EQ(zoom(), tenthIn(openings));
  // Two rows selected: nothing to edit at once.
  other->setSelected(true);
  doubleClick(r260);
  EXPECT_EQ(selection->FeatureCount(), 2);
  EXPECT_FALSE(edit->isEnabled());

  TStPnpItem* c = nullptr;
  for (qsizetype i = 0; i < win.d().LPnpTop.Count(); ++i)
    if (win.d().LPnpTop.Items(i)->fDesignator == QLatin1String("R260")) c = win.d().LPnpTop.Items(i);
  ASSERT_NE(c, nullptr);
  c->fActive = false;
  tree->setCurrentItem(r260);
  doubleClick(r260);
  EXPECT_EQ(selection->FeatureCount(), 0);
  TQelBox box = c->fBox;
  box.Expand(1000000);
  EXPECT_EQ(zoom(), tenthIn(box));
  // A component whose box is a point: a 3 mm square round its place.
  const TQelBox ownBox = c->fBox;
  c->fBox = TQelBox(c->fLocation, c->fLocation);
  doubleClick(r260);
  EXPECT_EQ(zoom(), tenthIn(TQelBox::CreateCentered(3000000, c->fLocation)));
  // The debug entry, hidden outside developer builds, goes to that square as it is.
  auto* debugZoom = win.w<QAction>("Pnptestbutton1");
  ASSERT_NE(debugZoom, nullptr);
  EXPECT_EQ(debugZoom->isVisible(), TfrmStencilShapeSplitter::developerBuild());
  debugZoom->trigger();
  EXPECT_EQ(zoom(), TQelBox::CreateCentered(3000000, c->fLocation));

  // "Zoom to" takes the same way without highlighting.
  c->fActive = true;
  c->fBox = ownBox;
  win.w<QAction>("PopPnpZoomTo")->trigger();
  EXPECT_EQ(selection->FeatureCount(), 0);
  EXPECT_EQ(zoom(), tenthIn(box));
}

// "Highlight selected components" with a group row selected highlights that row's component, the
// group's first, as the list's click made the button usable for.
TEST(CreatorTools, HighlightSelectedTakesAGroupRowsComponent) {
  ProtelWindow win;
  win.showComponents(true);
  QTreeWidget* tree = win.form->footprintList();
  QTreeWidgetItem* group = win.row(QStringLiteral("R260"))->parent();
  ASSERT_TRUE(group && group->childCount() > 1);
  auto* first = static_cast<TStPnpItem*>(group->child(0)->data(0, Qt::UserRole).value<void*>());
  TQelLayerItem* selection = win.step()->FLayers.GetFirstItemWithLayerID(4097);
  const int own = win.d().HighlightComponentPads(*first);
  ASSERT_EQ(own, 2) << "an 0805's two openings";
  const TQelBox ownBox = selection->CalculateBoundingBox(true);

  tree->clearSelection();
  tree->setCurrentItem(group);
  group->setSelected(true);
  win.form->trPnpClick();
  EXPECT_EQ(selection->FeatureCount(), 2 * group->childCount())
      << "the click shows the whole group";
  auto* vis = win.w<QPushButton>("btnPnpVisSelected");
  ASSERT_TRUE(vis->isEnabled());
  vis->click();
  EXPECT_EQ(selection->FeatureCount(), own);
  EXPECT_EQ(selection->CalculateBoundingBox(true), ownBox);
  EXPECT_TRUE(win.w<QPushButton>("btnPnpEditOpenings")->isEnabled());

  // The group row with its first child selected: those openings once.
  group->child(0)->setSelected(true);
  vis->click();
  EXPECT_EQ(selection->FeatureCount(), own);
}

// The shape options go to the focused row's component, a group row's being its first; without a
// focused row to every component of the side.
TEST(CreatorTools, ShapeOptionsGoToTheFocusedComponentOrToAll) {
  ProtelWindow win;
  win.showComponents(true);
  QTreeWidget* tree = win.form->footprintList();
  QTreeWidgetItem* group = win.row(QStringLiteral("R260"))->parent();
  ASSERT_TRUE(group && group->childCount() > 1);
  const auto componentAt = [](QTreeWidgetItem* r) {
    return static_cast<TStPnpItem*>(r->data(0, Qt::UserRole).value<void*>());
  };
  TStPnpItem* first = componentAt(group->child(0));
  TStPnpItem* second = componentAt(group->child(1));
  ASSERT_TRUE(first->FGroupRotated && second->FGroupRotated);
  auto* rotated = win.w<QCheckBox>("cbPnpGroupRotated");
  tree->setCurrentItem(group);
  rotated->click();
  EXPECT_FALSE(first->FGroupRotated);
  ASSERT_TRUE(second->FGroupRotated) << "the rest of the group keeps its option";
  EXPECT_EQ(tree->currentItem(), group) << "the list is not refilled";
  EXPECT_EQ(group->child(0)->text(2), first->DebugPropTxt());

  tree->setCurrentItem(nullptr);
  rotated->click();
  for (qsizetype i = 0; i < win.d().LPnpTop.Count(); ++i)
    EXPECT_TRUE(win.d().LPnpTop.Items(i)->FGroupRotated) << win.d().LPnpTop.Items(i)->fDesignator.toStdString();
}

// "Warn for possible fiducials" starts from the stored setting, on when none is stored, and
// stores every click, where publishing reads it.
TEST(CreatorTools, FiducialWarningBoxStartsFromAndStoresItsSetting) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  const auto stored = [] { return TIniFile(ConfigIniPath()).ReadString(QStringLiteral("Stencil"), QStringLiteral("FiducialWarning"), QStringLiteral("none")); };
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off);
    if (off) TIniFile(ConfigIniPath()).WriteString(QStringLiteral("Stencil"), QStringLiteral("FiducialWarning"), QStringLiteral("0"));
    ScriptedMessages messages;
    TfrmStencilCreator form(nullptr, nullptr);
    form.FormShow();
    auto* box = form.findChild<QCheckBox*>(QStringLiteral("cbWarnForFiducials"));
    EXPECT_EQ(box->isChecked(), !off);
    if (!off) continue;
    box->click();
    EXPECT_EQ(stored(), QStringLiteral("1"));
    box->click();
    EXPECT_EQ(stored(), QStringLiteral("0"));
  }
}

// The stored groups reach the window's own controls when it starts: the preselected thickness
// entry and stencil options, the large-pad size and the data indicator; with "Use Tarnis default
// settings" none of them does.
TEST(CreatorTools, StoredOptionsReachTheWindowsControls) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  const struct {
    bool use, indicator;
  } cases[] = {{true, true}, {true, false}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.use << c.indicator);
    TStencilOptions o;
    o.UseSettings = c.use;
    o.GrbPreselect = o.GrbSplitOptions = o.GrbPlacement = true;
    o.Thickness = 30;  // the entry "30*"
    o.OptionCoated = o.OptionProtctFrame = true;
    o.HighlightPadSize = 3.5;
    o.PlaceDataIndicator = c.indicator;
    TIniFile ini(ConfigIniPath());
    WriteStencilOptions(ini, o);
    ScriptedMessages messages;
    TfrmStencilCreator form(nullptr, nullptr);
    form.FormShow();
    auto* thickness = form.findChild<QComboBox*>(QStringLiteral("cbThickness"));
    EXPECT_EQ(thickness->currentText(), c.use ? QStringLiteral("30*") : QStringLiteral("Choose stencil thickness"));
    EXPECT_EQ(form.findChild<QCheckBox*>(QStringLiteral("cbCoated"))->isChecked(), c.use);
    EXPECT_EQ(form.findChild<QCheckBox*>(QStringLiteral("cbProtect"))->isChecked(), c.use);
    EXPECT_DOUBLE_EQ(form.findChild<QDoubleSpinBox*>(QStringLiteral("seHighlightPadLarger"))->value(), c.use ? 3.5 : 2.0);
    EXPECT_EQ(form.findChild<QCheckBox*>(QStringLiteral("cbAddTopBotIndicator"))->isChecked(), c.use && c.indicator);
  }
}

// The info panel, title and text, shows exactly while there is guidance: none without a panel.
TEST(CreatorTools, InfoPanelShowsOnlyWithGuidance) {
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  auto* help = form.findChild<QTextBrowser*>(QStringLiteral("htmHelp"));
  QLabel* title = nullptr;
  for (QLabel* l : form.findChildren<QLabel*>())
    if (l->text().startsWith(QLatin1String("   Info"))) title = l;
  ASSERT_TRUE(help && title);
  CreatorDesigner& d = form.designer();
  for (const int panel : {1, 0, 1}) {
    SCOPED_TRACE(panel);
    d.fHelpState = panel;
    d.guidanceText = UpdateGuidance(d.guidanceInputs());
    form.syncControls();
    EXPECT_EQ(help->isVisibleTo(&form), panel != 0);
    EXPECT_EQ(title->isVisibleTo(&form), panel != 0);
    if (panel) { EXPECT_TRUE(help->toPlainText().startsWith(QLatin1String("No data loaded."))) << help->toPlainText().toStdString(); }
  }
  // The button it sends the user to is named as the button reads.
  QAction* frame = form.findChild<QAction*>(QStringLiteral("InsertFrame"));
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(help->toPlainText().contains('"' + frame->iconText() + '"')) << help->toPlainText().toStdString();
}

// The dialog on single openings without placement data.
TEST(ShapeSplitter, LimitsEditorsRotationAndCancel) {
  std::unique_ptr<TQelBoard> board = std::make_unique<TQelBoard>(true);
  const auto opening = [&](int32_t w, int32_t h) {
    TQelStepItem* step = board->Step();
    step->FLayers.DeleteByLayerID(2051);
    step->AddLayerItem(std::make_unique<TQelLayerItem>(2051), QString());
    TQelLayerItem* ref = step->LastLayer();
    ref->AddSetItem(0);
    auto shape = std::make_unique<TQelShRect>(w, h, ShRect, 0.0f);
    shape->CalculateBoundingBox();
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(0, 0), ref->FShapes.Add(std::move(shape)));
    pad->CalculateBoundingBox();
    ref->LastSet()->AddFeature(std::move(pad));
    ref->CalculateBoundingBox(true);
  };
  if (!StencilLayer(*board, StLayerPasteTop)) {
    board->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(StLayerPasteTop), QString());
    board->Step()->LastLayer()->AddSetItem(0);
  }
  {
    opening(1200000, 350000);
    TfrmStencilShapeSplitter dlg(board.get());
    ASSERT_TRUE(dlg.FormActivate());
    EXPECT_TRUE(dlg.findChild<QRadioButton*>(QStringLiteral("rbSplitRect"))->isEnabled()) << "Array";
    EXPECT_FALSE(dlg.findChild<QRadioButton*>(QStringLiteral("rbSplitCross"))->isEnabled()) << "Cross";
    EXPECT_FALSE(dlg.findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled()) << "no preview yet";
    dlg.chooseType(22);  // Circle
    for (const char* name : {"seEdit2", "seEdit3", "btnExWH"})
      EXPECT_FALSE(dlg.findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(&dlg)) << name;
    EXPECT_TRUE(dlg.findChild<QWidget*>(QStringLiteral("seEdit1"))->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled());
    EXPECT_GT(StencilLayer(*board, 2052)->FeatureCount(), 0) << "the preview";
    dlg.replaceOpening();
    EXPECT_TRUE(dlg.Description().startsWith(QStringLiteral("OffsetX: 0, offsetY: 0. . Diameter: ")))
        << dlg.Description().toStdString();
  }
  {
    // The sizes, the area and the replacement's description are read by the user: a decimal comma.
    const ScopedUserFormat german(ScopedUserFormat::german());
    opening(1200000, 350000);
    TfrmStencilShapeSplitter dlg(board.get());
    ASSERT_TRUE(dlg.FormActivate());
    const auto label = [&](const char* name) { return dlg.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    QStringList sizes{label("labOrgShort"), label("labOrgLong")};
    sizes.sort();
    EXPECT_EQ(sizes.join(u'|').toStdString(), "0,350 mm|1,200 mm");
    EXPECT_EQ(label("labOrgArea").toStdString(), "0,420 mm²");
    dlg.chooseType(21);  // Rectangle
    auto* height = dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEdit1"));
    height->setValue(0.25);
    dlg.replaceOpening();
    EXPECT_TRUE(dlg.Description().contains(QStringLiteral("height: 0,25,"))) << dlg.Description().toStdString();
  }
  {
    opening(1500000, 800000);
    TfrmStencilShapeSplitter dlg(board.get());
    ASSERT_TRUE(dlg.FormActivate());
    dlg.chooseType(11);  // Array
    dlg.findChild<QSpinBox*>(QStringLiteral("seDivideX"))->setValue(3);
    EXPECT_NEAR(dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEdit2"))->maximum(), 0.45, 1e-9);
    dlg.chooseType(21);  // Rectangle: turned by halves
    const float before = dlg.PnpItem()->fLPadLoc.Items(0)->FDirection;
    dlg.findChild<QPushButton*>(QStringLiteral("btnRotate180"))->click();
    dlg.findChild<QPushButton*>(QStringLiteral("btnRotate180"))->click();
    EXPECT_FLOAT_EQ(dlg.PnpItem()->fLPadLoc.Items(0)->FDirection, before);
    TQelLayerItem* paste = StencilLayer(*board, StLayerPasteTop);
    const qsizetype openings = paste->FeatureCount();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    EXPECT_EQ(paste->FeatureCount(), openings);
    EXPECT_EQ(StencilLayer(*board, 2052)->FeatureCount(), 0);
    EXPECT_EQ(dlg.PnpItem()->fLUserShList.GetSplitType(), sstNone) << "no split chosen after Cancel";
  }
  {
    opening(1500000, 800000);
    TfrmStencilShapeSplitter dlg(board.get());
    ASSERT_TRUE(dlg.FormActivate());
    dlg.chooseType(11);  // Array
    dlg.findChild<QSpinBox*>(QStringLiteral("seDivideX"))->setValue(3);
    dlg.findChild<QSpinBox*>(QStringLiteral("seDivideY"))->setValue(2);
    dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEdit1"))->setValue(0.3);
    dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEdit2"))->setValue(0.4);
    dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEdit3"))->setValue(0.05);
    dlg.replaceOpening();
    EXPECT_EQ(dlg.Description(),
              QStringLiteral("OffsetX: 0, offsetY: 0. C: 3, R: 2. SizeX: 0.4, SizeY: 0.3, corner radius: 0.05"));
  }
  // The options' preferred replacement, by the options' own tags: an offered type starts checked,
  // one the dialog hides or this opening cannot take starts with none.
  const struct {
    int preferred;
    int32_t w, h;
    TStSplitType type;
    const char* radio;
  } preferences[] = {{26, 1500000, 800000, sstHomePlate, "rbEditHomePlate"},
                     {24, 1500000, 800000, sstNone, nullptr},
                     {12, 1200000, 350000, sstNone, nullptr},
                     {11, 1500000, 800000, sstArray, "rbSplitRect"}};
  for (const auto& p : preferences) {
    SCOPED_TRACE(p.preferred);
    opening(p.w, p.h);
    TfrmStencilShapeSplitter dlg(board.get());
    dlg.SetPreferences(70, p.preferred);
    ASSERT_TRUE(dlg.FormActivate());
    EXPECT_EQ(dlg.activeShape()->FNewSplitType, p.type);
    if (p.radio) { EXPECT_TRUE(dlg.findChild<QRadioButton*>(QString::fromLatin1(p.radio))->isChecked()); }
    if (p.radio) { EXPECT_GT(StencilLayer(*board, 2052)->FeatureCount(), 0) << "the preview of the preferred shape"; }
    dlg.cancel();
  }
  EXPECT_FALSE(TfrmStencilShapeSplitter::developerBuild()) << "\"Show lists\" only in developer builds";
}

// The dialog on a component's openings: the pitch and the size captions follow the component (a
// package with pads on four sides names the sides short and long); closing gives every layer its
// visibility back, and Shift+C shows or hides the side's copper meanwhile.
TEST(ShapeSplitter, AComponentsPitchCaptionsAndTheViewRestoredOnClose) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};
  constexpr int32_t kUm = 1000;
  constexpr int32_t kAt = 20000 * kUm;  // the component's place, off the origin
  enum Kind { Quad, Chip, Upright, OnePad };
  const struct {
    Kind kind;
    const char *pitch, *shortSide, *longSide;
  } cases[] = {{Quad, "0.500 mm", "Short:", "Long:"},
               {Chip, "2.000 mm", "Height", "Width"},
               {Upright, "2.000 mm", "Height", "Width"},
               {OnePad, "NA", "Height", "Width"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    std::unique_ptr<TQelBoard> board = std::make_unique<TQelBoard>(true);
    TQelStepItem* step = board->Step();
    for (const int32_t id : {StLayerPasteTop, 1280, 291, 2051}) {
      step->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
      step->LastLayer()->AddSetItem(0);
    }
    for (const int32_t id : {StLayerPasteTop, 1280}) StencilLayer(*board, id)->FLayerID.SetVisible(true);
    StencilLayer(*board, 291)->FLayerID.SetVisible(false);
    // The component's openings on the paste layer, their copies on the dialog's own layer.
    TQelLayerItem* paste = StencilLayer(*board, StLayerPasteTop);
    TQelLayerItem* ref = StencilLayer(*board, 2051);
    const auto wide = std::pair{1500 * kUm, 300 * kUm}, tall = std::pair{300 * kUm, 1500 * kUm};
    std::vector<TQelFeature*> pads;
    const auto pad = [&](std::pair<int32_t, int32_t> size, int32_t x, int32_t y) {
      for (TQelLayerItem* l : {paste, ref}) {
        auto shape = std::make_unique<TQelShRect>(size.first, size.second, ShRect, 0.0f);
        shape->CalculateBoundingBox();
        auto p = std::make_unique<TQelFePadItem>(TQelPoint(kAt + x, kAt + y), l->FShapes.GetOrAddShape(std::move(shape)));
        p->CalculateBoundingBox();
        p->SetDes(QStringLiteral("U1"));
        if (l == paste) pads.push_back(p.get());
        l->LastSet()->AddFeature(std::move(p));
      }
    };
    if (c.kind == Quad) {
      for (int i = -1; i <= 1; ++i) {
        pad(wide, -5000 * kUm, i * 500 * kUm);
        pad(wide, 5000 * kUm, i * 500 * kUm);
        pad(tall, i * 500 * kUm, -5000 * kUm);
        pad(tall, i * 500 * kUm, 5000 * kUm);
      }
    } else if (c.kind == Upright) {
      pad(tall, 0, -1000 * kUm);
      pad(tall, 0, 1000 * kUm);
    } else {
      pad(wide, -1000 * kUm, 0);
      if (c.kind == Chip) pad(wide, 1000 * kUm, 0);
    }
    ref->CalculateBoundingBox(true);
    TStPnpItem component(pads.front(), TQelPoint(kAt, kAt), 0.0f, QString(), QString(), true, 0, csUndef);
    for (size_t i = 1; i < pads.size(); ++i) component.AddFeature(pads[i]);
    component.SetDesignator(QStringLiteral("U1"));
    component.AnalysePadList();
    component.FillShapeLists();

    TfrmStencilShapeSplitter dlg(board.get());
    dlg.SetPnpItem(&component);
    ASSERT_TRUE(dlg.FormActivate());
    const auto label = [&](const char* name) { return dlg.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(label("labPitch"), QString::fromLatin1(c.pitch));
    EXPECT_EQ(label("labShort"), QString::fromLatin1(c.shortSide));
    EXPECT_EQ(label("labLong"), QString::fromLatin1(c.longSide));
    // A home plate's cut runs along the pad, up to its length less the two corner radii.
    dlg.chooseType(24);  // Home plate
    const auto edit = [&](const char* name) { return dlg.findChild<QDoubleSpinBox*>(QString::fromLatin1(name)); };
    EXPECT_NEAR(edit("seEdit4")->maximum(), 1.5 - 2 * edit("seEdit3")->value(), 1e-9);

    EXPECT_FALSE(StencilLayer(*board, StLayerPasteTop)->FLayerID.Visible) << "only the openings and the copper";
    EXPECT_TRUE(StencilLayer(*board, 1280)->FLayerID.Visible);
    QTest::keyClick(&dlg, Qt::Key_C, Qt::ShiftModifier);
    EXPECT_FALSE(StencilLayer(*board, 1280)->FLayerID.Visible) << "Shift+C hides the copper";
    QTest::keyClick(&dlg, Qt::Key_C, Qt::ShiftModifier);
    EXPECT_TRUE(StencilLayer(*board, 1280)->FLayerID.Visible);
    dlg.cancel();
    EXPECT_TRUE(StencilLayer(*board, StLayerPasteTop)->FLayerID.Visible);
    EXPECT_TRUE(StencilLayer(*board, 1280)->FLayerID.Visible);
    EXPECT_FALSE(StencilLayer(*board, 291)->FLayerID.Visible) << "a hidden layer stays hidden";
  }
}

// Home plates and bow ties offer the quarter turn, rectangles and obrounds the half turn, arrays,
// crosses and circles no turn; a right drag to the upper left shows both openings being edited,
// one to the lower right the first of them.
TEST(ShapeSplitter, QuarterTurnsAndRightDragZoom) {
  std::unique_ptr<TQelBoard> board = std::make_unique<TQelBoard>(true);
  board->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(2051), QString());
  TQelLayerItem* ref = board->Step()->LastLayer();
  ref->AddSetItem(0);
  auto shape = std::make_unique<TQelShRect>(1500000, 800000, ShRect, 0.0f);
  shape->CalculateBoundingBox();
  TQelShape* s = ref->FShapes.Add(std::move(shape));
  for (const int32_t x : {0, 10000000}) {
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(x, 0), s);
    pad->CalculateBoundingBox();
    ref->LastSet()->AddFeature(std::move(pad));
  }
  ref->CalculateBoundingBox(true);
  TfrmStencilShapeSplitter dlg(board.get());
  ASSERT_TRUE(dlg.FormActivate());
  auto* turn90 = dlg.findChild<QPushButton*>(QStringLiteral("btnRotate90"));
  auto* turn180 = dlg.findChild<QPushButton*>(QStringLiteral("btnRotate180"));
  const struct {
    int tag;
    bool quarter, half;
  } turns[] = {{24, true, false}, {25, true, false}, {21, false, true}, {23, false, true},
               {11, false, false}, {12, false, false}, {22, false, false}};
  for (const auto& t : turns) {
    SCOPED_TRACE(t.tag);
    dlg.chooseType(t.tag);
    EXPECT_EQ(turn90->isVisibleTo(&dlg), t.quarter);
    EXPECT_EQ(turn180->isVisibleTo(&dlg), t.half);
  }
  // A picture chooses its type as its radio button does.
  dlg.findChild<QToolButton*>(QStringLiteral("imgEditObround"))->click();
  EXPECT_EQ(dlg.activeShape()->FNewSplitType, sstObround);
  EXPECT_TRUE(dlg.findChild<QRadioButton*>(QStringLiteral("rbEditObround"))->isChecked());
  EXPECT_FALSE(dlg.findChild<QToolButton*>(QStringLiteral("imgEditMelf"))->isVisibleTo(&dlg));

  TQelViewer* v = dlg.findChild<TfraQelImg*>(QStringLiteral("fraImg"))->Viewer();
  ASSERT_NE(v, nullptr);
  dlg.releaseRight(TQelPoint(5000000, 0), TQelPoint(0, 5000000));
  EXPECT_NEAR(v->ZoomBox().GetCenter().X, 5000000, 50000) << "both openings";
  EXPECT_GE(v->ZoomBox().GetWidth(), 11500000);
  dlg.releaseRight(TQelPoint(0, 5000000), TQelPoint(5000000, 0));
  EXPECT_NEAR(v->ZoomBox().GetCenter().X, 0, 50000) << "the first opening";
  EXPECT_LT(v->ZoomBox().GetWidth(), 5000000);

  // The other keys are the preview's: Page Up zooms in, Page Down out, Home shows everything.
  struct OverPicture final : ViewerPointer {
    QPoint at;
    QPoint pos() const override { return at; }
    void setPos(QPoint) override {}
  } pointer;
  pointer.at = v->Image()->mapToGlobal(v->Image()->rect().center());
  ViewerPointer* const old = setViewerPointer(&pointer);
  const auto restore = qScopeGuard([old] { setViewerPointer(old); });
  board->Step()->CalculateBoundingBox(true);  // as the designer's board has it
  const TQelBox first = v->ZoomBox();
  QTest::keyClick(&dlg, Qt::Key_PageUp);
  EXPECT_LT(v->ZoomBox().GetWidth(), first.GetWidth());
  const TQelBox zoomed = v->ZoomBox();
  QTest::keyClick(&dlg, Qt::Key_PageDown);
  EXPECT_GT(v->ZoomBox().GetWidth(), zoomed.GetWidth());
  QTest::keyClick(&dlg, Qt::Key_Home);
  EXPECT_GE(v->ZoomBox().GetWidth(), 11500000) << "both openings again";
}

namespace {

// Layer 2051 of a new board with one rectangular opening of each size (width x height, nm), side
// by side off the origin.
std::unique_ptr<TQelBoard> openingsBoard(std::initializer_list<std::pair<int32_t, int32_t>> sizes) {
  auto board = std::make_unique<TQelBoard>(true);
  board->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(2051), QString());
  TQelLayerItem* ref = board->Step()->LastLayer();
  ref->AddSetItem(0);
  int32_t x = 30000000;
  for (const auto& [w, h] : sizes) {
    auto shape = std::make_unique<TQelShRect>(w, h, ShRect, 0.0f);
    shape->CalculateBoundingBox();
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(x, 20000000), ref->FShapes.Add(std::move(shape)));
    pad->CalculateBoundingBox();
    ref->LastSet()->AddFeature(std::move(pad));
    x += 5000000;
  }
  ref->CalculateBoundingBox(true);
  return board;
}

}  // namespace

// What the preview hands to the opening's user shape, in nanometres, per type: the array its grid
// (columns, rows and their pitch), every type the original turn and the offset.
TEST(ShapeSplitter, ThePreviewWritesTheChosenSizesInNanometres) {
  const struct {
    int tag;
    double edits[5];
    int32_t a, b, c, d, e, f, g;
  } cases[] = {
      // Array of 3 x 2 on 1.5 x 0.8 mm: pitch 0.5 mm across, 0.4 mm up.
      {11, {0.3, 0.4, 0.05, 0, 0}, 300000, 400000, 50000, 3, 2, 500000, 400000},
      {21, {0.7, 1.2, 0.06, 0, 0}, 700000, 1200000, 60000, 0, 0, 0, 0},
      {22, {0.6, 0, 0, 0, 0}, 600000, 0, 0, 0, 0, 0, 0},  // a circle takes its diameter only
      {23, {0.7, 1.3, 0, 0, 0}, 700000, 1300000, 0, 0, 0, 0, 0},
      {25, {0.8, 1.5, 0.1, 0.12, 0}, 800000, 1500000, 100000, 120000, 0, 0, 0},
      {24, {0.8, 1.5, 0.1, 0.25, 0.3}, 800000, 1500000, 100000, 250000, 300000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    std::unique_ptr<TQelBoard> board = openingsBoard({{1500000, 800000}});
    TfrmStencilShapeSplitter dlg(board.get());
    ASSERT_TRUE(dlg.FormActivate());
    dlg.chooseType(c.tag);
    if (c.tag == 11) dlg.findChild<QSpinBox*>(QStringLiteral("seDivideX"))->setValue(3);
    // The shape's own defaults first, so that a value the type does not take stays unwritten.
    TStUserShapeItem* u = dlg.activeShape();
    u->FNewParB = u->FNewParC = u->FNewParD = u->FNewParE = u->FNewParF = u->FNewParG = 0;
    for (int i = 4; i >= 0; --i)
      if (c.edits[i] != 0) dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEdit%1").arg(i + 1))->setValue(c.edits[i]);
    dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEditPosX"))->setValue(0.1);
    dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEditPosY"))->setValue(-0.05);
    EXPECT_EQ(u->FNewParA, c.a);
    if (c.tag != 22) { EXPECT_EQ(u->FNewParB, c.b); }
    else { EXPECT_EQ(u->FNewParB, 0) << "a circle leaves B alone"; }
    EXPECT_EQ(u->FNewParC, c.c);
    EXPECT_EQ(u->FNewParD, c.d);
    EXPECT_EQ(u->FNewParE, c.e);
    EXPECT_EQ(u->FNewParF, c.f);
    EXPECT_EQ(u->FNewParG, c.g);
    EXPECT_EQ(u->FNewParH, u->FOrgRotation);
    EXPECT_EQ(u->FNewParI, 100000);
    EXPECT_EQ(u->FNewParJ, -50000);
    dlg.cancel();
  }
}

// Exchange, "Reset shape size" and stepping through two opening kinds: "Replace opening" waits
// until every opening has a preview.
TEST(ShapeSplitter, ExchangeResetAndStepThroughTheOpeningKinds) {
  std::unique_ptr<TQelBoard> board = openingsBoard({{1500000, 800000}, {1000000, 1000000}});
  TfrmStencilShapeSplitter dlg(board.get());
  ASSERT_TRUE(dlg.FormActivate());
  const auto edit = [&](int i) { return dlg.findChild<QDoubleSpinBox*>(QStringLiteral("seEdit%1").arg(i)); };
  auto* prev = dlg.findChild<QPushButton*>(QStringLiteral("btnShapePrevious"));
  auto* next = dlg.findChild<QPushButton*>(QStringLiteral("btnShapeNext"));
  auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("btnOK"));
  ASSERT_EQ(dlg.PnpItem()->fLUserShList.Count(), 2);
  EXPECT_TRUE(next->isVisibleTo(&dlg));
  EXPECT_FALSE(prev->isEnabled());
  EXPECT_TRUE(next->isEnabled());

  const int32_t w0 = dlg.activeShape()->FOrgWidth, h0 = dlg.activeShape()->FOrgHeight;
  ASSERT_NE(w0, h0);
  dlg.chooseType(21);  // Rectangle
  EXPECT_DOUBLE_EQ(edit(1)->value(), h0 / 1e6);
  dlg.exchange();
  EXPECT_DOUBLE_EQ(edit(1)->value(), w0 / 1e6);
  EXPECT_DOUBLE_EQ(edit(2)->value(), h0 / 1e6);
  EXPECT_EQ(dlg.activeShape()->FNewParA, w0) << "the exchanged sizes previewed";
  EXPECT_EQ(dlg.activeShape()->FNewParB, h0);
  edit(1)->setValue(0.5);
  dlg.resetShapeSize();
  EXPECT_DOUBLE_EQ(edit(1)->value(), h0 / 1e6);
  EXPECT_DOUBLE_EQ(edit(2)->value(), w0 / 1e6);
  dlg.chooseType(11);  // Array of 2 x 2: reset goes to the largest cells
  dlg.resetShapeSize();
  EXPECT_NEAR(edit(1)->value(), h0 / 2e6 - 0.05, 1e-9);
  EXPECT_NEAR(edit(2)->value(), w0 / 2e6 - 0.05, 1e-9);
  EXPECT_FALSE(ok->isEnabled()) << "the second kind has no preview yet";

  next->click();
  EXPECT_EQ(dlg.activeIndex(), 1);
  EXPECT_TRUE(prev->isEnabled());
  EXPECT_FALSE(next->isEnabled());
  for (const char* name : {"rbSplitRect", "rbEditRect", "rbEditRound"})
    EXPECT_FALSE(dlg.findChild<QRadioButton*>(QString::fromLatin1(name))->isChecked()) << name;
  dlg.chooseType(22);  // Circle
  EXPECT_TRUE(ok->isEnabled()) << "both kinds previewed";
  prev->click();
  EXPECT_EQ(dlg.activeIndex(), 0);
  EXPECT_TRUE(dlg.findChild<QRadioButton*>(QStringLiteral("rbSplitRect"))->isChecked()) << "the first kind's array";
  EXPECT_NEAR(edit(1)->value(), h0 / 2e6 - 0.05, 1e-9) << "its sizes shown again";
}
