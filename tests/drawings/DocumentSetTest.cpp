#include "PdfPeers.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "drawings/PDFContents.h"
#include "drawings/PDFCore.h"
#include "drawings/PDFUtils.h"
#include "product/trnProduct.h"
#include "readers/QelInParser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using namespace pdfpeers;

QStringList pagesOf(const QString& layout) { return layout.split(QLatin1Char('\f'), Qt::SkipEmptyParts); }

int pdfPages(const QString& path) {
  return infoValue(run(QStringLiteral("pdfinfo"), {path}), QStringLiteral("Pages")).toInt();
}

// The corpus board's copper and plated drill: contents, two layout pages, the drill as a layout
// page, the stack-up and one drill template; every sheet numbered over the same total, and the
// contents naming the pages where they really are.
TEST(DocumentSetTest, BoardSetFromTheCorpusAgreesWithItsContents) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  auto step = std::make_unique<TQelStepItem>(nullptr);
  TQelBox box;
  bool first = true;
  for (const auto& [file, id] : {std::pair{"hellboard.front.gbr", 1280}, std::pair{"hellboard.back.gbr", 1281},
                                 std::pair{"hellboard.plated-drill.cnc", 766}}) {
    QString report;
    auto layer = TQelInParser::Parse(dir.filePath(QLatin1String(file)), report, id);
    ASSERT_GT(layer->FeatureCount(), 0) << file;
    const TQelBox b = layer->CalculateBoundingBox(true);
    box = first ? b : TQelBox(std::min(box.W, b.W), std::min(box.S, b.S), std::max(box.E, b.E), std::max(box.N, b.N));
    first = false;
    step->AddLayerItem(std::move(layer), QLatin1String(file));
  }
  step->SetBoundBox(box);
  TTitleRec info;
  info.Title = QStringLiteral("Hellboard");
  const auto stream = TPDFUtils::DocumentSet(step.get(), QStringLiteral("1600=P 18 x 18 P"), info,
                                             QStringLiteral("Fab notes.pdf"));
  ASSERT_TRUE(stream);
  QTemporaryDir tmp;
  const QString path = save(stream->data(), tmp.filePath(localName(QStringLiteral("docset.pdf"))));
  expectQpdfClean(path);
  const int total = pdfPages(path);
  const QStringList pages = pagesOf(layoutText(path));
  ASSERT_EQ(pages.size(), total);
  for (int i = 0; i < total; ++i)
    EXPECT_TRUE(pages[i].contains(QStringLiteral("%1/%2").arg(i + 1).arg(total))) << "sheet " << i + 1;
  const QString contents = pages[0];
  EXPECT_TRUE(contents.contains(QStringLiteral("Fab notes.pdf")));
  // Every entry "name ... n" of the contents names the page whose title holds that name.
  static const QRegularExpression entry(QStringLiteral("(Stackup Drawing|Drill through)\\s+(\\d+)"));
  int checked = 0;
  for (auto it = entry.globalMatch(contents); it.hasNext();) {
    const auto m = it.next();
    const int n = m.captured(2).toInt();
    ASSERT_GE(n, 2);
    ASSERT_LE(n, total);
    EXPECT_TRUE(pages[n - 1].contains(m.captured(1) == QStringLiteral("Stackup Drawing") ? QStringLiteral("Stackup drawing")
                                                                                       : QStringLiteral("Drill Template")) ||
                pages[n - 1].contains(QStringLiteral("Layout drawing")))
        << m.captured(0).toStdString();
    ++checked;
  }
  EXPECT_GE(checked, 2);
  const QString shots = qEnvironmentVariable("QEL_SCREENSHOT_DIR");  // pictures for a reviewer, when asked for
  if (!shots.isEmpty() && QDir(shots).exists() && localName(QStringLiteral("x")) == QStringLiteral("x"))
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), path,
                                     shots + QStringLiteral("/drawings2-docset")});
}

// Two copper layers with a pad each, and the board's outline.
void addTwoCopperLayers(TQelStepItem& step, const TQelBox& outline) {
  for (const int32_t id : {1280, 1281}) {
    auto copper = std::make_unique<TQelLayerItem>(id);
    TQelShape* pad = copper->FShapes.Add(std::make_unique<TQelShBasic>(1000000, ShRound, 0.f));
    copper->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(5000000, 5000000), pad));
    step.AddLayerItem(std::move(copper), QString());
  }
  step.SetBoundBox(outline);
}

// A board's set states the board's size and copper count over what the record says (a default
// record's 100 x 100 mm and four layers), and leaves the caller's record as it was.
TEST(DocumentSetTest, StatesTheBoardsSizeAndLeavesTheRecordAlone) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  TQelStepItem step(nullptr);
  addTwoCopperLayers(step, TQelBox(0, 0, 101600000, 50800000));
  TtrnProduct prod(QStringLiteral("DEFAULT"));
  prod.SetSizeX(100);
  prod.SetSizeY(100);
  prod.SetLayers(4);
  const auto stream = TPDFUtils::DocumentSet(&step, &prod, TTitleRec(), QString());
  ASSERT_TRUE(stream);
  QTemporaryDir tmp;
  const QString text =
      run(QStringLiteral("pdftotext"),
          {save(stream->data(), tmp.filePath(QStringLiteral("set.pdf"))), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Board size: 101.6 x 50.8 mm"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Conductive layers: 2"))) << text.toStdString();
  // A board with a specification lists what it has not as well.
  EXPECT_TRUE(text.contains(QStringLiteral("Scoring: NO"))) << text.toStdString();
  EXPECT_FLOAT_EQ(prod.SizeX(), 100.f);
  EXPECT_FLOAT_EQ(prod.SizeY(), 100.f);
  EXPECT_EQ(prod.Layers(), 4);
  EXPECT_EQ(prod.Weight(), 38);  // the record's own weight, though the set stated the board's

  // The contents page heads the product's figures and the documents that come with it.
  const auto withDocs = TPDFUtils::DocumentSet(&step, &prod, TTitleRec(), QStringLiteral("Gerber files\r\nDrill report"));
  ASSERT_TRUE(withDocs);
  const QString contents =
      run(QStringLiteral("pdftotext"),
          {save(withDocs->data(), tmp.filePath(QStringLiteral("set-docs.pdf"))), QStringLiteral("-")});
  for (const char* line : {"Product Info", "Additional Documents in Product", "Gerber files", "Drill report"})
    EXPECT_TRUE(contents.contains(QRegularExpression(QStringLiteral("(?m)^") + QLatin1String(line) + QStringLiteral("\\s*$"))))
        << line << "\n" << contents.toStdString();
}

// An entry too wide for half the page leaves the two columns: it runs from the left column's start,
// below the short entries, though it was listed first.
TEST(DocumentSetTest, ContentsEntryTooWideForAColumnGoesBelowBothColumns) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  TQelStepItem step(nullptr);
  addTwoCopperLayers(step, TQelBox(0, 0, 101600000, 50800000));
  TtrnProduct prod(QStringLiteral("DEFAULT"));
  const auto stream = TPDFUtils::DocumentSet(
      &step, &prod, TTitleRec(),
      QStringLiteral("Zulu instructions for the second reflow pass with the bottom side stencil and paste\r\n"
                     "Kappa list\r\nLambda notes\r\nOmicron file"));
  ASSERT_TRUE(stream);
  QTemporaryDir tmp;
  const auto all = words(save(stream->data(), tmp.filePath(QStringLiteral("contents.pdf"))));
  auto only = [&](const char* text) {
    const auto found = find(all, QLatin1String(text));
    EXPECT_EQ(found.size(), 1) << text;
    return found.isEmpty() ? Word{} : found.first();
  };
  const Word wide = only("Zulu"), kappa = only("Kappa"), lambda = only("Lambda"), omicron = only("Omicron");
  EXPECT_NEAR(wide.xMin, kappa.xMin, 0.5);
  EXPECT_NEAR(lambda.xMin, kappa.xMin, 0.5);   // Kappa over Lambda on the left,
  EXPECT_GT(omicron.xMin, kappa.xMin + 100);  // Omicron beside Kappa on the right
  for (const Word& w : {kappa, lambda, omicron}) EXPECT_GT(wide.yMin, w.yMin + 5) << w.text.toStdString();
  EXPECT_GT(lambda.yMin, kappa.yMin + 5);
}

// A board without a specification: the set states what the board and its build-up give (size,
// copper, thickness, the weight on this board's area) and nothing of the default specification
// (its name, stack-up name, rules, colours, options and its 38 g for every size).
TEST(DocumentSetTest, BoardWithoutSpecificationStatesWhatTheBoardGives) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  // "1550=P 18 x 18 P" weighs 38 g/dm²: 9 g on 60 x 40 mm, 39 g on 101.6 x 101.6 mm.
  const struct {
    const char* name;
    int32_t w, h;
    const char* weight;
  } kBoards[] = {
      {"60 x 40", 60000000, 40000000, "Estimated board weight: 9 g"},
      {"4 x 4 inch", 101600000, 101600000, "Estimated board weight: 39 g"},
  };
  for (const auto& b : kBoards) {
    SCOPED_TRACE(b.name);
    TQelStepItem step(nullptr);
    addTwoCopperLayers(step, TQelBox(20000000, 30000000, 20000000 + b.w, 30000000 + b.h));
    const auto stream =
        TPDFUtils::DocumentSet(&step, QStringLiteral("1550=P 18 x 18 P"), TTitleRec(), QString());
    ASSERT_TRUE(stream);
    QTemporaryDir tmp;
    const QString text =
        run(QStringLiteral("pdftotext"),
            {save(stream->data(), tmp.filePath(QStringLiteral("set.pdf"))), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QLatin1String(b.weight))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Conductive layers: 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Copper thickness: 1 oz (38 µm)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Stackup drawing"))) << text.toStdString();
    for (const char* foreign :
         {"Default board specification", "2001: Standard", "Minimum track", "Minimum clearance",
          "Minimum annular", "Surface finish", "Solder mask", "Scoring", ": NO"})
      EXPECT_FALSE(text.contains(QLatin1String(foreign))) << foreign << "\n" << text.toStdString();
  }
}

// 130 lines of materials after the header: pages of 59, 60 and 11 lines, listed as 2-4.
TEST(DocumentSetTest, BillOfMaterialsPagination) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  QStringList bom{QStringLiteral("Ref\tValue\tQty")};
  for (int i = 1; i <= 130; ++i) bom << QStringLiteral("R%1\t10k\t1").arg(i);
  TQelStepItem step(nullptr);
  TtrnProduct prod;
  const auto stream = TPDFUtils::AssyDocumentSet(&step, TTitleRec(), &prod, bom.join(QStringLiteral("\r\n")));
  QTemporaryDir tmp;
  const QString path = save(stream->data(), tmp.filePath(localName(QStringLiteral("assy.pdf"))));
  expectQpdfClean(path);
  ASSERT_EQ(pdfPages(path), 4);
  const QStringList pages = pagesOf(layoutText(path));
  ASSERT_EQ(pages.size(), 4);
  EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Bill of Materials\\s+2-4"))));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("R59 ")) && !pages[1].contains(QStringLiteral("R60 ")));
  EXPECT_TRUE(pages[2].contains(QStringLiteral("R119 ")) && !pages[2].contains(QStringLiteral("R120 ")));
  EXPECT_TRUE(pages[3].contains(QStringLiteral("R130 ")) && pages[3].contains(QStringLiteral("Ref")));
  EXPECT_TRUE(pages[3].contains(QStringLiteral("4/4")));
}

// The assembly set gives each component layer a layout page; the bottom side's is titled as
// viewed from below, the top side's not.
TEST(DocumentSetTest, AssemblyBottomLayerIsViewedFromBelow) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  TQelStepItem step(nullptr);
  for (int32_t id : {4240, 4241}) {
    auto l = std::make_unique<TQelLayerItem>(id);
    l->AddFeature(std::make_unique<TQelFeComponent>(TQelPoint(20000000, 15000000)));
    step.FLayers.Add(std::move(l));
  }
  step.SetBoundBox(TQelBox(0, 0, 40000000, 30000000));
  TtrnProduct prod;
  TTitleRec info;
  info.Title = QStringLiteral("Board");
  const auto stream = TPDFUtils::AssyDocumentSet(&step, info, &prod, QString());
  QTemporaryDir tmp;
  const QString path = save(stream->data(), tmp.filePath(localName(QStringLiteral("assy-sides.pdf"))));
  const QStringList pages = pagesOf(layoutText(path));
  ASSERT_EQ(pages.size(), 3);  // contents, top, bottom
  EXPECT_FALSE(pages[1].contains(QStringLiteral("viewed from below"))) << pages[1].toStdString();
  EXPECT_TRUE(pages[2].contains(QStringLiteral("viewed from below"))) << pages[2].toStdString();
}

// A test fixture's pin list runs over continuation pages under a repeated header: 30 pins on the
// contents page, then all that remain when at most 49, else 45; the contents count those pages.
// The publish writes the list line by line, each line ending in CR LF: that last break adds no
// row, so 34 pins still fit the contents page.
TEST(DocumentSetTest, TestPinListPagination) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  struct Case {
    int pins;
    QList<int> lastPinPerPage;
  };
  const Case cases[] = {{99, {30, 75, 99}}, {80, {30, 75, 80}}, {79, {30, 79}}, {34, {34}}};
  QTemporaryDir tmp;
  for (const Case& c : cases)
    for (const QString& end : {QString(), QStringLiteral("\r\n")}) {
      SCOPED_TRACE(c.pins);
      SCOPED_TRACE(end.isEmpty() ? "no final break" : "final CR LF");
      QStringList pins{QStringLiteral("Pin\tNet\tX\tY")};
      for (int i = 1; i <= c.pins; ++i) pins << QStringLiteral("P%1\tN%1\t1.0\t2.0").arg(i);
      TQelStepItem step(nullptr);
      TtrnProduct fixture;
      fixture.SetProdTypeID(24);
      const auto stream = TPDFUtils::DocumentSet(&step, &fixture, TTitleRec(),
                                                 pins.join(QStringLiteral("\r\n")) + end);
      const QString path =
          save(stream->data(), tmp.filePath(localName(QStringLiteral("pins.pdf"))));
      expectQpdfClean(path);
      ASSERT_EQ(pdfPages(path), c.lastPinPerPage.size());
      const QStringList pages = pagesOf(layoutText(path));
      ASSERT_EQ(pages.size(), c.lastPinPerPage.size());
      int first = 1;
      for (int i = 0; i < pages.size(); ++i) {
        const int last = c.lastPinPerPage[i];
        EXPECT_TRUE(pages[i].contains(QStringLiteral("P%1 ").arg(first))) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("P%1 ").arg(last))) << "page " << i + 1;
        EXPECT_FALSE(pages[i].contains(QStringLiteral("P%1 ").arg(last + 1))) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Pin"))) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("%1/%2").arg(i + 1).arg(pages.size())));
        if (i > 0) {
          EXPECT_TRUE(pages[i].contains(QStringLiteral("Test pin list (continued)")));
        }
        first = last + 1;
      }
    }
}

}  // namespace

namespace {

// A test fixture's layout page is titled with the board's title, an empty line and the layer's
// name in brackets: the name stands two lines under the title.
TEST(DocumentSetTest, FixtureLayoutTitleKeepsItsEmptyMiddleLine) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  TQelStepItem step(nullptr);
  auto l = std::make_unique<TQelLayerItem>(4182);
  l->AddFeature(std::make_unique<TQelFeComponent>(TQelPoint(20000000, 15000000)));
  const QString name = QLatin1Char('(') + l->FLayerID.LayerName() + QLatin1Char(')');
  step.FLayers.Add(std::move(l));
  step.SetBoundBox(TQelBox(0, 0, 40000000, 30000000));
  TtrnProduct fixture;
  fixture.SetProdTypeID(24);
  TTitleRec info;
  info.Title = QStringLiteral("Fixtureboard");
  const auto stream = TPDFUtils::DocumentSet(&step, &fixture, info, QStringLiteral("Pin\tNet\tX\tY\r\nP1\tN1\t1.0\t2.0"));
  QTemporaryDir tmp;
  const QString path = save(stream->data(), tmp.filePath(localName(QStringLiteral("fixture-title.pdf"))));
  ASSERT_EQ(pdfPages(path), 2);
  QList<Word> title, layer;
  for (const Word& w : words(path)) {
    if (w.page != 2) continue;
    if (w.text == QLatin1String("Fixtureboard")) title << w;
    if (name.startsWith(w.text) && w.text.startsWith(QLatin1Char('('))) layer << w;
  }
  ASSERT_EQ(title.size(), 1);
  ASSERT_EQ(layer.size(), 1) << name.toStdString();
  const double line = title.first().yMax - title.first().yMin;
  EXPECT_GT(layer.first().yMin - title.first().yMin, 1.5 * line);
  EXPECT_LT(layer.first().yMin - title.first().yMin, 2.5 * line);
}

}  // namespace
