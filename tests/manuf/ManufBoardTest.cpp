// Packages and checks on boards and panels drawn with the panel engine's kit: assembly orders
// with the board's and the assembly's members, an assembly whose bare board is its panel, the
// outer profile and objects outside the contour.
#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "drawings/PDFCore.h"
#include "drawings/PdfPeers.h"
#include "manuf/Manuf.h"
#include "panel/PanelTestKit.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

namespace {

// A pad on a layer of its own, named as a customer's file would be.
void addPadLayer(TQelStepItem& step, int32_t id, const QString& name) {
  auto layer = std::make_unique<TQelLayerItem>(id);
  TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(10, 5), pad));
  step.AddLayerItem(std::move(layer), name);
}

// Board 12345 with copper, a top legend and a top paste layer; with a panel, two copies of it.
std::unique_ptr<TManufProduct> product(const QString& nr, int32_t type) {
  auto p = std::make_unique<TManufProduct>();
  p->SetProdNr(nr);
  p->SetProdTypeID(type);
  return p;
}

std::unique_ptr<TQelStepItem> assemblyBoard() {
  auto step = makeBoard(QStringLiteral("12345"), 20, 10);
  addPadLayer(*step, 769, QStringLiteral("12345-legend.gbr"));
  addPadLayer(*step, 775, QStringLiteral("12345-paste.gbr"));
  return step;
}

// Assembly 67890 built on board 12345, as its loading leaves them; the placement list names the
// step it was made from.
struct AssemblyOrder {
  TManuf m;
  TManufAssemblyLists previous;
  AssemblyOrder(int32_t orderType, bool dualZip, bool onPanel) {
    auto assy = product(QStringLiteral("67890"), 18);
    assy->SetName(QStringLiteral("Controller assembly"));
    auto board = product(onPanel ? QStringLiteral("12399") : QStringLiteral("12345"), 1);
    board->SetCamUserName(QStringLiteral("Anna Berg"));
    auto doc = std::make_unique<TQelBoard>(false);
    doc->SetStep(assemblyBoard());
    m.Assign(std::move(assy), std::move(board), std::move(doc));
    if (onPanel) m.fPanel = makePanel(assemblyBoard(), 2, 1, mmBox(0, 0, 60, 30), mmPoint(5, 5));
    m.fTarget = mtManuf;
    m.fOrderType = orderType;
    m.fDualZip = dualZip;
    TManufAssemblyLists lists;
    lists.PnP = [](TQelStepItem& step) { return QByteArray("placed from ") + step.Name().toUtf8(); };
    lists.BOM = [](TQelStepItem&) { return QByteArray("R1\t10k\r\n"); };
    previous = setManufAssemblyLists(lists);
  }
  ~AssemblyOrder() { setManufAssemblyLists(previous); }
};

QStringList sortedNames(const ZipArchive& zip) {
  QStringList n = zip.Names();
  n.sort();
  return n;
}

// The bare board of an assembly is its panel: the panel's box is compared with the product's
// size, not the board's outline.
TEST(ManufBoardLayers, ABoardOnAPanelIsSizedByThePanel) {
  // The panel: two 20 x 10 mm boards 5 mm apart, frame margins of 60 mm east and 30 mm north.
  for (const bool onPanel : {false, true}) {
    AssemblyOrder o(1, false, onPanel);
    o.m.fProdB->SetSizeX(20);
    o.m.fProdB->SetSizeY(10);
    o.m.CheckBoardLayers();
    const QStringList expected =
        onPanel ? QStringList{QStringLiteral("Error: Board size in product description does not match size in QEL, "
                                             "which is: ") + TQelPoint{mm(2 * 20 + 5 + 60), mm(10 + 30)}.AsText()}
                : QStringList{};
    EXPECT_EQ(o.m.fMsgs.filter(QStringLiteral("Board size")), expected) << o.m.LogText().toStdString();
  }
}

TEST(ManufPackage, AssemblyOrdersSplitBoardAndAssemblyMembers) {
  const QString board = QStringLiteral("Specifications.txt,StackupDrawing.pdf,12345-02.gbr,12345-legend.gbr,"
                                       "12345-contour.gbr,12345-1280,12345-1281,12345-768,"
                                       "12345-paste.gbr,12345.gbrjob,Description.txt");
  // No components: the assembly drawing is empty and left out.
  const QString assy =
      QStringLiteral("Assembly specifications.txt,67890-PnP.csv,67890-BOM.xls,12345-legend.gbr,Description.txt");
  // clang-format off
  const struct { const char* name; int32_t type; bool dual; QString main, second, inner; } kCases[] = {
      // The assembly archive carries the board's package as a member.
      {"Type4", 4, false, assy + QStringLiteral(",12345.zip"), QString(), board},
      // Both archives handed out.
      {"Type4Dual", 4, true, board, assy, QString()},
      // One archive: the assembly, its legends and pastes; no copper.
      {"Type5", 5, false, QStringLiteral("Assembly specifications.txt,67890-PnP.csv,67890-BOM.xls,12345-legend.gbr,"
                                          "12345-paste.gbr,12345.gbrjob,Description.txt"), QString(), QString()},
  };
  // clang-format on
  const auto set = [](const QString& list) {
    QStringList l = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    l.removeAll(QStringLiteral("12345-02.gbr"));  // named by the board kit, not by this case
    l.sort();
    return l;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AssemblyOrder order(c.type, c.dual, false);
    order.m.BuildPackage();
    ASSERT_TRUE(order.m.fOutput);
    ZipArchive main(order.m.fOutput->data());
    EXPECT_EQ(sortedNames(main), set(c.main));
    EXPECT_EQ(bool(order.m.fOutput2), !c.second.isEmpty());
    std::unique_ptr<ZipArchive> second;
    if (order.m.fOutput2) {
      second = std::make_unique<ZipArchive>(order.m.fOutput2->data());
      EXPECT_EQ(sortedNames(*second), set(c.second));
    }
    if (!c.inner.isEmpty()) {
      ZipArchive inner(main.Read(QStringLiteral("12345.zip")));
      EXPECT_EQ(sortedNames(inner), set(c.inner));
    }
    ASSERT_EQ(bool(second), c.dual);
    const ZipArchive& withLists = c.dual ? *second : main;
    EXPECT_EQ(withLists.Read(QStringLiteral("67890-PnP.csv")), QByteArray("placed from 12345"));
    EXPECT_TRUE(withLists.Read(QStringLiteral("Description.txt")).contains("67890-PnP.csv\tPick and place file."));
  }
}

// The cells of a drawing's title block as pdftotext reads them: the words inside each cell, label
// and value, joined by blanks. The block is 180 x 33 mm in the frame's lower right corner, 10 mm
// from the sheet's right and bottom edges.
QMap<QString, QString> titleCells(const QString& pdf) {
  using namespace pdfpeers;
  const QStringList size =
      infoValue(run(QStringLiteral("pdfinfo"), {pdf}), QStringLiteral("Page size"))
          .split(QLatin1Char(' '));
  const double width = size.value(0).toDouble(), height = size.value(2).toDouble();
  const double x0 = width / kPdfK - 10 - 180;
  const struct {
    const char* name;
    double x, y, w, h;
  } kCells[] = {{"Created by", 43, 11, 39, 11},    {"Title", 82, 0, 48, 22},
                {"Document type", 82, 22, 54, 11}, {"DrawingNr", 130, 11, 50, 11},
                {"Date", 136, 0, 23, 11},          {"Sheet", 169, 0, 11, 11}};
  const QList<Word> all = words(pdf);
  QMap<QString, QString> cells;
  for (const auto& c : kCells) {
    const double left = (x0 + c.x) * kPdfK, right = (x0 + c.x + c.w) * kPdfK;
    const double top = height - (10 + c.y + c.h) * kPdfK, bottom = height - (10 + c.y) * kPdfK;
    QStringList inside;
    for (const Word& w : all)
      if (w.page == 1 && w.xMin >= left - 0.5 && w.xMax <= right + 0.5 && w.yMin >= top - 0.5 &&
          w.yMax <= bottom + 0.5)
        inside << w.text;
    cells[QString::fromLatin1(c.name)] = inside.join(QLatin1Char(' '));
  }
  return cells;
}

// The drawings of an assembly order, read as their user reads them: the stack-up drawing names the
// bare board, its style and "Stackup drawing"; the assembly drawing names the assembly and the
// board's "-Assy" number; both carry the program as creator, today's date and the one sheet.
TEST(ManufPackage, DrawingTitleBlocksNameTheProducts) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdfinfo");
  setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 0)); });
  AssemblyOrder order(4, true, false);
  order.m.fProdB->SetName(QStringLiteral("Controller board"));
  order.m.fProdB->SetStyleID(21);
  // Components on the top side: the assembly drawing has one sheet.
  order.m.fBoard->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(4240),
                                       QStringLiteral("12345-top.pnp"));
  order.m.BuildPackage();
  setClockForTesting({});
  ASSERT_TRUE(order.m.fOutput && order.m.fOutput2);
  QTemporaryDir dir;
  const QString stackup =
      pdfpeers::save(ZipArchive(order.m.fOutput->data()).Read(QStringLiteral("StackupDrawing.pdf")),
                     dir.filePath(QStringLiteral("stackup.pdf")));
  const QString assembly = pdfpeers::save(
      ZipArchive(order.m.fOutput2->data()).Read(QStringLiteral("AssemblyDrawing.pdf")),
      dir.filePath(QStringLiteral("assembly.pdf")));
  const QString creator =
      QStringLiteral("Created by ") + GetVersionInfoValue(QStringLiteral("FileDescription"));
  ASSERT_GT(creator.size(), 11);
  // clang-format off
  const struct { QString pdf; QMap<QString, QString> cells; } kDrawings[] = {
      {stackup, {{"Created by", creator}, {"Title", "Title 12345 Controller board 21"},
                 {"Document type", "Document type Stackup drawing"}, {"DrawingNr", "21-12345"},
                 {"Date", "Date of issue 2026-03-04"}, {"Sheet", "Sheet 1/1"}}},
      // The drawing adds the side it shows under the title it is given.
      {assembly, {{"Created by", creator}, {"Title", "Title 67890 Controller assembly Assembly drawing (top side)"},
                  {"Document type", "Document type Assembly drawing"}, {"DrawingNr", "12345-Assy"},
                  {"Date", "Date of issue 2026-03-04"}, {"Sheet", "Sheet 1/1"}}},
  };
  // clang-format on
  for (const auto& d : kDrawings) {
    SCOPED_TRACE(d.pdf.toStdString());
    const QMap<QString, QString> cells = titleCells(d.pdf);
    for (auto it = d.cells.begin(); it != d.cells.end(); ++it)
      EXPECT_EQ(cells.value(it.key()).toStdString(), it.value().toStdString())
          << it.key().toStdString();
  }
}

// The bare board is the assembly's panel: its layers are the flattened panel's, each board copy
// in place, while the placement list still comes from the single board.
TEST(ManufPackage, AnAssemblyOnItsPanelExportsThePanel) {
  AssemblyOrder order(5, false, true);
  order.m.BuildPackage();
  ASSERT_TRUE(order.m.fOutput);
  ZipArchive zip(order.m.fOutput->data());
  EXPECT_EQ(zip.Read(QStringLiteral("67890-PnP.csv")), QByteArray("placed from 12345"));
  const QStringList legends = zip.Names().filter(QStringLiteral("legend"));
  ASSERT_EQ(legends.size(), 1) << zip.Names().join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(zip.Read(legends[0]).count("D03*"), 2);  // one flash per board copy
  const QStringList specs = QString::fromLatin1(zip.Read(QStringLiteral("Assembly specifications.txt"))).split(QStringLiteral("\r\n"));
  ASSERT_GE(specs.size(), 2);
  EXPECT_TRUE(specs[0].startsWith(QStringLiteral("PCBA Product number (Part designation)"))) << specs[0].toStdString();
  EXPECT_TRUE(specs[1].endsWith(QStringLiteral("12399"))) << specs[1].toStdString();
}

// Customer packages, and manufacturer packages with X2 attributes, get the outer profile: the
// path of the contour's "Outer" rout as one polygon. The contour itself and the previous board
// never leave.
TEST(ManufBoardLayers, OuterProfileFollowsTheRoutPath) {
  const struct { TManufTarget target; bool x2, profile; } kCases[] = {
      {mtCust, false, true}, {mtManuf, true, true}, {mtManuf, false, false}, {mtNone, true, false}};
  for (const auto& c : kCases) {
    TManuf m;
    auto doc = std::make_unique<TQelBoard>(false);
    auto step = makeBoard(QStringLiteral("12345"), 20, 10);
    step->AddLayerItem(std::make_unique<TQelLayerItem>(264), QStringLiteral("12345-previous.gbr"));
    doc->SetStep(std::move(step));
    m.Assign(product(QStringLiteral("12345"), 1), nullptr, std::move(doc));
    m.fTarget = c.target;
    m.fX2 = c.x2;
    m.CheckBoardLayers();
    SCOPED_TRACE(int(c.target));
    EXPECT_EQ(m.fLayers->GetFirstItemWithLayerID(264), nullptr);
    // The outline took the contour's ID: the system's own contour layer is gone.
    ASSERT_NE(m.fLayers->GetFirstItemWithLayerID(256), nullptr);
    EXPECT_EQ(m.fLayers->GetFirstItemWithLayerID(256)->Name(), QStringLiteral("12345---.gbr"));
    TQelLayerItem* profile = m.fLayers->GetFirstItemWithLayerID(271);
    ASSERT_EQ(profile != nullptr, c.profile);
    if (!profile) continue;
    EXPECT_EQ(profile->Name(), QStringLiteral("12345-pro.gbr"));
    ASSERT_EQ(profile->FeatureCount(), 1);
    auto* outline = dynamic_cast<TQelFePolygonItem*>(profile->FSets.GetItem(0)->FFeatures.GetItem(0));
    ASSERT_NE(outline, nullptr);
    // The cutter's centre runs 1.2 mm outside the 20 x 10 mm board.
    EXPECT_EQ(outline->CalculateBoundingBox(), mmBox(-1.2, -1.2, 21.2, 11.2));
    EXPECT_EQ(outline->Polygon().Outer().Segments().Count(), 4);
  }
}

// In CAM mode a production layer whose objects reach more than 1.3 mm beyond the outline is named.
TEST(ManufBoardLayers, ObjectsOutsideTheContour) {
  const struct { int32_t layer; double x; bool named; bool empty = false; } kCases[] = {
      {1280, 10, false},    // inside
      {1280, 20.7, false},  // its edge 1.2 mm beyond the outline
      {1280, 21.0, true},   // its edge 1.5 mm beyond
      {1281, -3, true},
      {1792, 40, false},    // a user layer is not delivered
      {1281, 0, false, true},  // an empty layer has nothing outside
  };
  for (const auto& c : kCases) {
    TManuf m;
    auto step = std::make_unique<TQelStepItem>(nullptr);
    auto rout = std::make_unique<TQelLayerItem>(260);
    TQelShape* pen = rout->FShapes.Add(std::make_unique<TQelShBasic>(mm(0.1), ShRound, 0.0f));
    const TQelPoint corners[] = {mmPoint(0, 0), mmPoint(20, 0), mmPoint(20, 10), mmPoint(0, 10)};
    for (int i = 0; i < 4; ++i) rout->AddFeature(std::make_unique<TQelFeLine>(corners[i], corners[(i + 1) % 4], pen));
    step->AddLayerItem(std::move(rout), QStringLiteral("12345---.gbr"));
    auto layer = std::make_unique<TQelLayerItem>(c.layer);
    TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
    if (!c.empty) layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(c.x, 5), pad));
    step->AddLayerItem(std::move(layer), QStringLiteral("12345-layer.gbr"));
    auto doc = std::make_unique<TQelBoard>(false);
    doc->SetStep(std::move(step));
    m.Assign(product(QStringLiteral("12345"), 1), nullptr, std::move(doc));
    m.fIsCAM = true;
    m.CheckBoardLayers();
    const QString line = QStringLiteral("Warning: Layer ") + TQelLayerID(c.layer).LayerName() +
                         QStringLiteral(" looks like it has objects outside of the board contour. Please check and correct.");
    EXPECT_EQ(m.fMsgs.contains(line), c.named) << c.layer << " at " << c.x << "\n" << m.LogText().toStdString();
  }
}

}  // namespace
