// The graphic editor frame offscreen: the protel-pnp board loaded, its outline routed, shown.

#include "camimport/fraMainGraphic.h"

#include "GraphicFixture.h"
#include "TestPaths.h"
#include "platform/ScriptedMessages.h"
#include "readers/QelInParser.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRadioButton>

namespace {

void loadProtel(TMainGraphic& g) {
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp"));
  const std::vector<std::pair<const char*, int32_t>> files{
      {"SE_SG_IF_V2.GTL", 1280}, {"SE_SG_IF_V2.GBL", 1281}, {"SE_SG_IF_V2.GTO", 769},
      {"SE_SG_IF_V2.GM1", 260}, {"SE_SG_IF_V2.TXT", 512}};
  int fid = 1;
  for (const auto& [name, layer] : files) {
    QString report;
    g.LoadImage(fid++, layer, TQelInParser::Parse(dir.filePath(QString::fromLatin1(name)), report, layer));
  }
}

int darkShare(const QImage& img) {
  qint64 lit = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) lit += qGray(img.pixel(x, y)) > 40;
  return int(100 * lit / std::max<qint64>(1, qint64(img.width()) * img.height()));
}

TEST(fraMainGraphic, ShowsTheBoardAndItsOuterRoute) {
  TfraMainGraphic frame;
  frame.resize(900, 700);
  frame.show();
  QApplication::processEvents();
  EXPECT_EQ(frame.pnlBound->text(), QStringLiteral("Board outline not yet defined"));
  EXPECT_FALSE(frame.imgQel()->isVisible());
  TMainGraphic& g = frame.Graphic();
  g.SetDefaultRout(2400000);
  frame.Clear();
  loadProtel(g);
  EXPECT_TRUE(frame.imgQel()->isVisible());
  ScriptedMessages messages;
  int routes = 0;
  g.OnAutoContour = [&](void*, const QString&, int mode, int) { routes += mode == 0; };
  g.AutoContour();
  EXPECT_EQ(routes, 1);
  ASSERT_TRUE(g.ValidContour());
  EXPECT_TRUE(frame.pnlBound->text().startsWith(QStringLiteral("Board: "))) << frame.pnlBound->text().toStdString();
  EXPECT_TRUE(frame.pnlBound->text().endsWith(QStringLiteral(" mm")));
  QApplication::processEvents();
  EXPECT_GT(darkShare(frame.Viewer()->Picture()), 5);  // something of the board is drawn
  frame.Clear();
  EXPECT_EQ(frame.pnlBound->text(), QStringLiteral("Board outline not yet defined"));
  EXPECT_FALSE(frame.imgQel()->isVisible());
  EXPECT_EQ(g.Files().Count(), 0);
}

// Two files compared: the first shown as copper bottom in aqua, the second as copper top in red,
// on a preview board of their own that takes no object IDs; the import's board stays as it was.
TEST(fraMainGraphic, TwoFilesPreviewedBottomAquaTopRed) {
  TfraMainGraphic frame;
  frame.resize(700, 500);
  frame.show();
  QApplication::processEvents();
  TMainGraphic& g = frame.Graphic();
  auto first = brushLayer(1280, 2.0);
  addLine(*first, mm(100, 100), mm(130, 100), 1);
  auto second = brushLayer(1281, 2.0);
  addLine(*second, mm(100, 115), mm(130, 115), 2);
  TQelLayerItem* raw1 = first.get();
  TQelLayerItem* raw2 = second.get();
  const qsizetype working = g.Board()->Step()->Layers().Count();
  const int32_t ids = QelNextObjectID();
  g.ShowTwoFiles(std::move(first), std::move(second));
  EXPECT_EQ(QelNextObjectID(), ids);
  ASSERT_EQ(frame.Viewer()->Board(), g.PreviewBoard());
  const TQelListLayer& shown = g.PreviewBoard()->Step()->Layers();
  ASSERT_EQ(shown.Count(), 2);
  EXPECT_EQ(shown.GetItem(0), raw1);
  EXPECT_EQ(shown.GetItem(1), raw2);
  EXPECT_EQ(raw1->LayerID(), 1281);
  EXPECT_EQ(raw2->LayerID(), 1280);
  EXPECT_TRUE(raw1->FLayerID.Visible && raw2->FLayerID.Visible);
  EXPECT_EQ(g.Board()->Step()->Layers().Count(), working);
  QApplication::processEvents();
  const QImage picture = frame.Viewer()->Picture();
  const auto colourAt = [&](TQelPoint p) {
    return QColor(picture.pixel(frame.Viewer()->StepToScreenCoordinates(p)));
  };
  const QColor aqua = colourAt(mm(115, 100)), red = colourAt(mm(115, 115));
  EXPECT_TRUE(aqua.red() < 60 && aqua.green() > 200 && aqua.blue() > 200)
      << aqua.name().toStdString();
  EXPECT_TRUE(red.red() > 200 && red.green() < 60 && red.blue() < 60) << red.name().toStdString();
}

// A new import starts the symbol bar on "Top" and "Legend top", whatever the last one left, and
// asks nothing although no legend layer is linked.
TEST(fraMainGraphic, ClearPutsTheSymbolBarBackOnTop) {
  TfraMainGraphic frame;
  TMainGraphic& g = frame.Graphic();
  const std::vector<QRadioButton*> bottoms{frame.rbLegendBot, frame.rbSolMaskBot};
  for (QRadioButton* layer : bottoms) {
    SCOPED_TRACE(layer->text().toStdString());
    frame.rbSideBot->setChecked(true);
    layer->setChecked(true);
    g.Symbols.SideBot = true;
    g.Symbols.Layer = layer == frame.rbLegendBot ? slbLegendBot : slbMaskBot;
    int shownTop = 0;
    g.OnShowTopLayer = [&](void*) { ++shownTop; };
    ScriptedMessages messages;
    frame.Clear();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(frame.rbSideTop->isChecked());
    EXPECT_TRUE(frame.rbLegendTop->isChecked());
    EXPECT_FALSE(layer->isChecked());
    EXPECT_FALSE(g.Symbols.SideBot);
    EXPECT_EQ(g.Symbols.Layer, slbLegendTop);
    EXPECT_EQ(shownTop, 1);  // the top side is shown, as a click on "Legend top" shows it
    EXPECT_FALSE(g.MarkTopCreated());
  }
}

// Each selection button points the Info pane at its own help and tells the parent to show it.
TEST(fraMainGraphic, SelectionButtonsSetTheirHelp) {
  TfraMainGraphic frame;
  int told = 0;
  frame.OnParentMouseEnter = [&] { ++told; };
  const std::vector<std::pair<QAction*, int>> buttons{
      {frame.btnSubtract, 2903}, {frame.btnSelect, 2901}, {frame.btnAdd, 2902}, {frame.btnChain, 2900}};
  for (const auto& [button, help] : buttons) {
    button->trigger();
    EXPECT_EQ(frame.HelpContext(), help) << button->text().toStdString();
  }
  EXPECT_EQ(told, 4);
}

}  // namespace
