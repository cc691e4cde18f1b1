#include "drawings/PDFStackup.h"

#include "PdfPeers.h"
#include "PeerRequired.h"
#include "drawings/PDFUtils.h"
#include "drawings/TitleRec.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace {

struct Drawn {
  QByteArray pdf;
  QString text;  // pdftotext, words joined by single blanks
};

Drawn drawn(const QString& cbd, const QString& depths, const QString& name) {
  TTitleRec info;
  info.Title = QStringLiteral("Build");
  Drawn d;
  d.pdf = TPDFUtils::ProductStackupDrawing(cbd, info, depths)->data();
  const QString file = pdfpeers::save(d.pdf, pdfpeers::scratchPath(name));
  pdfpeers::expectQpdfClean(file);
  d.text = pdfpeers::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).simplified();
  return d;
}

}  // namespace

TEST(PDFStackup, ScaleBandsLabelsAndNotes) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  // clang-format off
  const struct { const char* name; const char* cbd; const char* depths; QStringList has; QStringList hasNot; } kCases[] = {
      {"TwoSpansMakeA600BuildScaleAs800", "600=P 18 x 18 P", "736,720", {"10:1"}, {"20:1"}},
      {"OneSpanKeepsTheThinBand", "600=P 18 x 18 P", "736", {"20:1"}, {"10:1"}},
      // The scale bands at their edges: a total of a core and 2 x 18 um copper.
      {"Band700",  "700=18 664-c 18",  "", {"Scale 20:1"}, {"Scale 10:1"}},
      // A fixed two-layer build states its dielectric, and its core carries no thickness or kind.
      {"FixedTwoLayersStateTheDielectric", "700=18 664-c 18", "", {"Dielectric thickness: 0.664 mm +/- "},
       {"Total thickness", "Nominal thickness", "(Core)", "0.664 mm FR-4"}},
      {"Band701",  "701=18 665-c 18",  "", {"Scale 10:1"}, {"Scale 20:1"}},
      {"Band2000", "2000=18 1964-c 18", "", {"Scale 10:1"}, {"Scale 6:1"}},
      {"Band2001", "2001=18 1965-c 18", "", {"Scale 6:1"},  {"Scale 10:1"}},
      {"Band3300", "3300=18 3264-c 18", "", {"Scale 6:1"},  {"Scale 5:1"}},
      {"Band3301", "3301=18 3265-c 18", "", {"Scale 5:1"},  {"Scale 6:1"}},
      {"Band4000", "4000=18 3964-c 18", "", {"Scale 5:1"},  {"Scale 4:1"}},
      {"Band4001", "4001=18 3965-c 18", "", {"Scale 4:1"},  {"Scale 5:1"}},
      {"Band5300", "5300=18 5264-c 18", "", {"Scale 4:1"},  {"Scale 2:1"}},
      {"Band5301", "5301=18 5265-c 18", "", {"Scale 2:1"},  {"Scale 4:1"}},
      {"OuterCopperWithPlating", "1550=P 18 x 18 P", "", {"18 um Copper layer (ca. 38 um with plating)", "Hole plating",
                                                           "Nominal thickness: 1.55 mm",
                                                           "Copper plating in accordance with IPC-601x Hole Cu plating tables, as applicable"},
       {"2x Hole plating", "(Core)"}},
      {"NoPlatingNoPlatingNote", "1550=18 x 18", "", {}, {"Copper plating in accordance"}},
      // A prepreg given by its thickness alone is called one; a ply count ("1x1080") names itself.
      {"PrepregByThickness", "1610=P 18 100-p 35 1400-c 35 100-p 18 P", "", {"(Prepreg) "}, {}},
      {"FlexLayersOfARigidFlexBuild", "1600=P 18 x 35-f 50-cf 35-f x 18 P", "", {"FLEX "}, {}},
      {"TwoPlatingsAreOneBand", "1550=P P 18 x 18 P", "", {"2x Hole plating"}, {}},
      {"FixedFourLayers", "1610=P 18 1x1080 35 1400-c 35 1x1080 18 P", "766",
       {"(Core)", "1.61 mm", "Total thickness: 1.61 mm", "(excluding outer copper)", "(1080)"}, {"Dielectric thickness", "(Prepreg)"}},
      {"FreeDielectricsOfAFourLayerBuild", "1600=P 18 x 35 x 35 x 18 P", "", {"Free thickness "}, {"(Core)"}},
      {"OmittedAndUndefinedCopper", "1600=P 0 x -1 P", "", {"omitted", "Copper thickness not defined"}, {}},
      // An aluminium build of a few items names its material under the thickness line.
      {"AluminiumBuildNamesItsMaterial", "1600=P 35 x P|ALU core", "", {"Material: Dielectric, ALU core"}, {}},
      {"OtherMaterialIsNotNamed", "1600=P 35 x P|Rogers 4003C", "", {}, {"Material:"}},
      {"LongAluminiumBuildIsNotNamed", "1600=P 18 x 35 x 35 x 18 P|ALU core", "", {}, {"Material:"}},
      {"ImpedanceInTwoLayers", "1600=P 18 x-i 18 P", "", {"NOTE: Thickness is impedance critical"}, {"** NOTE", "** "}},
      {"ImpedanceInFourLayers", "1610=P 18 1x1080 35 1400-ci 35 1x1080 18 P", "",
       {"** NOTE: This thickness is impedance critical", "** 1.4 mm (Core)"}, {"NOTE: Thickness is"}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    const Drawn d = drawn(QLatin1String(c.cbd), QLatin1String(c.depths), QLatin1String(c.name) + QStringLiteral(".pdf"));
    for (const QString& want : c.has) EXPECT_TRUE(d.text.contains(want)) << c.name << ": " << want.toStdString() << "\n" << d.text.toStdString();
    for (const QString& not_ : c.hasNot) EXPECT_FALSE(d.text.contains(not_)) << c.name << ": " << not_.toStdString();
  }
}

TEST(PDFStackup, TitleBlockOfTheDefaultDrawing) {
  // clang-format off
  const struct { const char* nr; const char* drawingNr; } kCases[] = {
      {"1021", "CUSTOM STACKUP"}, {"1003", "STACKUP 1003"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    const QByteArray pdf = TPDFUtils::StackupDrawing(QStringLiteral("1600=P 18 x 18 P"), QLatin1String(c.nr),
                                                     QStringLiteral("Standard"), QString())
                               ->data();
    TTitleRec back;
    back.CreateFromPDF(&pdf);
    EXPECT_EQ(back.DrawingNr, QLatin1String(c.drawingNr));
    EXPECT_EQ(back.DocType, "Stackup drawing");
    EXPECT_EQ(back.Owner, "Tarnis");
    if (!pdfpeers::haveTools()) continue;
    const QString file = pdfpeers::save(pdf, pdfpeers::scratchPath(QStringLiteral("stackup-titles.pdf")));
    // The scale field holds the band's label and the sheet size on two lines.
    const QString text = pdfpeers::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Scale 10:1 A4"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sheet 1/1")));
  }
}

TEST(PDFStackup, BadPlyCountRaisesAndReturnsNothing) {
  std::unique_ptr<QBuffer> out;
  EXPECT_THROW(out = TPDFUtils::ProductStackupDrawing(QStringLiteral("1610=P 18 1x1080+Qx2116 35 1400 35 1x1080 18 P"),
                                                      TTitleRec(), QString()),
               EConvertError);
  EXPECT_EQ(out, nullptr);
}

// The drilled holes run through the bands as columns. On an A4 sheet the diagram starts 35 mm
// from the page's left edge and is centred 184 mm above its lower edge, in the dielectric here: a
// through drill is a 10 mm column 15 mm into the diagram, plated 2 mm (20 µm at 10:1) along both
// walls and open between them; without drills the band is whole.
TEST(PDFStackup, ThroughDrillIsAPlatedColumnThroughTheBands) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  constexpr double kDpi = 100;
  auto page = [&](const char* depths, const QString& name) {
    const QString file =
        pdfpeers::save(TPDFUtils::ProductStackupDrawing(QStringLiteral("1600=P 18 x 18 P"),
                                                        TTitleRec(), QLatin1String(depths))
                           ->data(),
                       pdfpeers::scratchPath(name + QStringLiteral(".pdf")));
    const QString png = pdfpeers::scratchPath(name);
    pdfpeers::run(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), file, png});
    return QImage(png + QStringLiteral(".png"));
  };
  enum Colour { Plating, White, Other };
  auto colourAt = [&](const QImage& img, double xMm) {
    const QRgb c = img.pixel(int(xMm * kDpi / 25.4), int((297 - 184) * kDpi / 25.4));
    if (qRed(c) > 230 && qGreen(c) > 130 && qGreen(c) < 175 && qBlue(c) < 40)
      return Plating;  // (255, 153, 0)
    if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) return White;
    return Other;
  };
  const QImage drilled = page("766", QStringLiteral("stackup-through"));
  const QImage plain = page("", QStringLiteral("stackup-nodrill"));
  ASSERT_FALSE(drilled.isNull());
  ASSERT_FALSE(plain.isNull());
  // clang-format off
  const struct { const char* what; double xMm; Colour drilled, plain; } kProbes[] = {
      {"band left of the column", 45,   Other,   Other},
      {"left wall plating",       51,   Plating, Other},
      {"open hole",               55,   White,   Other},
      {"right wall plating",      59,   Plating, Other},
      {"band right of the column", 65,  Other,   Other},
  };
  // clang-format on
  for (const auto& p : kProbes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(colourAt(drilled, p.xMm), p.drilled);
    EXPECT_EQ(colourAt(plain, p.xMm), p.plain);
  }
}

// Copper layers carry their numbers in a column at the left, top to bottom, and a build of more
// than two layers has the board's thickness as a dimension beside the bands as well as in its note.
TEST(PDFStackup, CopperNumbersAtTheLeftAndTheThicknessDimension) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  const struct { const char* cbd; int layers; int thickness; } kCases[] = {
      {"1610=P 18 1x1080 35 1400-c 35 1x1080 18 P", 4, 2},
      {"1550=P 18 x 18 P", 2, 1},  // two layers: the note only
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cbd);
    const QString file = pdfpeers::save(
        TPDFUtils::ProductStackupDrawing(QLatin1String(c.cbd), TTitleRec(), QString())->data(),
        pdfpeers::scratchPath(QStringLiteral("stackup-numbers.pdf")));
    const auto words = pdfpeers::words(file);
    const auto copper = pdfpeers::find(words, QStringLiteral("Copper"));
    ASSERT_FALSE(copper.isEmpty());
    // Numbers left of the labels and inside the frame (its zone numbers run along the edges).
    auto column = [&](int n) {
      QList<pdfpeers::Word> in;
      for (const auto& w : pdfpeers::find(words, QString::number(n)))
        if (w.xMax < copper.first().xMin && w.yMin > 40 && w.yMax < 800) in << w;
      return in;
    };
    double lastY = 0;
    for (int n = 1; n <= c.layers; ++n) {
      const auto number = column(n);
      ASSERT_EQ(number.size(), 1) << n;
      EXPECT_GT(number.first().yMin, lastY) << n;
      lastY = number.first().yMin;
    }
    EXPECT_TRUE(column(c.layers + 1).isEmpty());
    EXPECT_EQ(pdfpeers::find(words, QString::number(c.layers == 4 ? 1.61 : 1.55)).size(), c.thickness);
  }
}

// In a rigid-flex build the flex items' bands are 100 mm wide, the rigid ones 90 mm: each label
// starts 2 mm right of its band.
TEST(PDFStackup, FlexBandsOfARigidFlexBuildAreWider) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  const Drawn d = drawn(QStringLiteral("1600=P 18 x 35-f 50-cf 35-f x 18 P"), QString(),
                        QStringLiteral("rigid-flex.pdf"));
  const QString file = pdfpeers::save(d.pdf, pdfpeers::scratchPath(QStringLiteral("rigid-flex.pdf")));
  const QList<pdfpeers::Word> all = pdfpeers::words(file);
  const QList<pdfpeers::Word> rigid = pdfpeers::find(all, QStringLiteral("Free"));  // the x items
  const QList<pdfpeers::Word> flex = pdfpeers::find(all, QStringLiteral("FLEX"));
  ASSERT_EQ(rigid.size(), 2);
  ASSERT_EQ(flex.size(), 3);  // both flex coppers and the flex core
  const double tenMm = 10 * 72 / 25.4;
  for (const pdfpeers::Word& w : flex) EXPECT_NEAR(w.xMin - rigid[0].xMin, tenMm, 0.1) << w.yMin;
  EXPECT_NEAR(rigid[1].xMin, rigid[0].xMin, 0.1);
}

// A blind drill from the top ends in a drill tip on the copper where it stops: the conductor's
// colour stays in the middle of the column there, where a through drill leaves an open hole.
TEST(PDFStackup, BlindDrillEndsInATipOnItsLastCopper) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  constexpr double kDpi = 100;
  const QString build = QStringLiteral("1610=P 18 1x1080 35 1400-c 35 1x1080 18 P");
  struct Page { QImage image; double layer2Y; };  // y of copper 2's number, in points from the top
  auto page = [&](const char* depths, const QString& name) {
    const QString file = pdfpeers::save(
        TPDFUtils::ProductStackupDrawing(build, TTitleRec(), QLatin1String(depths))->data(),
        pdfpeers::scratchPath(name + QStringLiteral(".pdf")));
    const QString png = pdfpeers::scratchPath(name);
    pdfpeers::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), file, png});
    double y = -1;
    for (const pdfpeers::Word& w : pdfpeers::find(pdfpeers::words(file), QStringLiteral("2")))
      if (w.xMin < 100) y = (w.yMin + w.yMax) / 2;
    return Page{QImage(png + QStringLiteral(".png")), y};
  };
  const Page through = page("766", QStringLiteral("stackup-through4"));
  const Page blind = page("736", QStringLiteral("stackup-blind"));
  ASSERT_FALSE(through.image.isNull());
  ASSERT_FALSE(blind.image.isNull());
  ASSERT_GT(blind.layer2Y, 0);
  // Column 1 holds the through drill, column 2 the blind drill from the top (centres at 55 and
  // 67 mm); copper 2 is the blind drill's last.
  const auto at = [&](const Page& p, double xMm, double dyPt) {
    return p.image.pixel(int(xMm * kDpi / 25.4), int((p.layer2Y + dyPt) * kDpi / 72));
  };
  const auto white = [](QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; };
  const auto copper = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 100 && qGreen(c) < 140 && qBlue(c) < 40; };
  EXPECT_TRUE(white(at(through, 55, 0)));   // the through hole is open at copper 2
  EXPECT_TRUE(copper(at(blind, 67, 0)));    // the blind drill's tip leaves copper 2 whole
  EXPECT_FALSE(white(at(blind, 67, -12)));  // above it the plated tip, never an open hole
  EXPECT_FALSE(copper(at(blind, 67, -12)));
}

namespace {

// The coloured runs down the page at a distance from its left edge: each run of one fill colour
// at least 1 mm long, with its length in millimetres. White, black and the thin outlines between
// bands are no runs.
QList<std::pair<QRgb, double>> bandsDownThePage(const QImage& page, double xMm, double dpi) {
  QList<std::pair<QRgb, double>> runs;
  const int x = int(xMm * dpi / 25.4);
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 30;
  };
  const auto plain = [](QRgb c) { return qGray(c) > 245 || qGray(c) < 60; };
  int y = 0;
  while (y < page.height()) {
    const QRgb c = page.pixel(x, y);
    int end = y + 1;
    while (end < page.height() && near(page.pixel(x, end), c)) ++end;
    const double mm = (end - y) * 25.4 / dpi;
    if (!plain(c) && mm >= 1) runs.append({c, mm});
    y = end;
  }
  return runs;
}

QImage renderedStackup(const QString& cbd, const QString& depths, const QString& name, double dpi) {
  const QString file = pdfpeers::save(TPDFUtils::ProductStackupDrawing(cbd, TTitleRec(), depths)->data(),
                                      pdfpeers::scratchPath(name + QStringLiteral(".pdf")));
  const QString png = pdfpeers::scratchPath(name);
  pdfpeers::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), file, png});
  return QImage(png + QStringLiteral(".png"));
}

}  // namespace

// A thermal carrier takes the free thickness that the free dielectrics beside it do not: each of
// those is drawn 40 µm thick (2 mm at 10:1), the carrier gets the rest of two free shares. Here
// 35 µm of copper and two free shares of (1600 - 35) / 2 = 782 µm: bands of 3.5, 4.0 and 152.4 mm.
TEST(PDFStackup, ThermalCarrierTakesTheFreeThickness) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  constexpr double kDpi = 100;
  const QImage page = renderedStackup(QStringLiteral("1600=35 x x-t"), QString(), QStringLiteral("stackup-carrier"), kDpi);
  ASSERT_FALSE(page.isNull());
  const auto bands = bandsDownThePage(page, 40, kDpi);  // 5 mm into the bands, clear of any column
  ASSERT_EQ(bands.size(), 3);
  const double kHeights[] = {3.5, 4.0, 152.4};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(bands[i].second, kHeights[i], 0.5) << i;
  EXPECT_EQ(qRed(bands[2].first), 204);  // the carrier's grey
  EXPECT_EQ(qBlue(bands[2].first), 204);
}

// A plating item with no copper beside it takes no room and draws nothing: of two platings on the
// first copper only the one touching it is a band (named for both), and one between an adhesive
// and a stiffener leaves them touching. Plating is 20 µm thick: 2 mm at 10:1, 1.2 mm at 6:1.
TEST(PDFStackup, PlatingWithoutCopperBesideItTakesNoRoom) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  constexpr double kDpi = 200;
  const auto plating = [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 140 && qGreen(c) < 170 && qBlue(c) < 40; };
  const struct {
    const char* name;
    const char* cbd;
    QList<double> bands;        // heights in mm down the page, the free dielectric as 0
    QList<qsizetype> platings;  // which of them are plating
    int labels;                 // "Hole plating" labels, a "2x" one included
  } kCases[] = {
      {"TwoPlatingsOnTheFirstCopper", "1550=P P 18 x 18 P", {2.0, 1.8, 0, 1.8, 2.0}, {0, 4}, 2},
      {"PlatingBetweenAdhesiveAndStiffener", "1600=35 x 35 P 50-a P 300-s", {2.1, 0, 2.1, 1.2, 3.0, 18.0}, {3}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString name = QStringLiteral("stackup-") + QLatin1String(c.name);
    const QImage page = renderedStackup(QLatin1String(c.cbd), QString(), name, kDpi);
    ASSERT_FALSE(page.isNull());
    const auto bands = bandsDownThePage(page, 40, kDpi);
    QString seen;
    for (const auto& b : bands) seen += QString::number(b.second, 'f', 2) + QLatin1Char(' ');
    ASSERT_EQ(bands.size(), c.bands.size()) << seen.toStdString();
    for (qsizetype i = 0; i < bands.size(); ++i) {
      EXPECT_EQ(plating(bands[i].first), c.platings.contains(i)) << i;
      if (c.bands[i] > 0) {
        EXPECT_NEAR(bands[i].second, c.bands[i], 0.2) << i << ": " << seen.toStdString();
      }
    }
    const QString file = pdfpeers::scratchPath(name + QStringLiteral(".pdf"));
    const QString text = pdfpeers::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_EQ(text.count(QStringLiteral("Hole plating")), c.labels);
    EXPECT_EQ(text.count(QStringLiteral("2x Hole plating")), c.labels - 1);
  }
  // The labels sit in the middle of their bands: adhesive and stiffener 1.5 + 9 mm apart, with no
  // 1.2 mm left between them.
  const auto words =
      pdfpeers::words(pdfpeers::scratchPath(QStringLiteral("stackup-PlatingBetweenAdhesiveAndStiffener.pdf")));
  const auto adhesive = pdfpeers::find(words, QStringLiteral("Adhesive"));
  const auto stiffener = pdfpeers::find(words, QStringLiteral("Stiffener"));
  ASSERT_EQ(adhesive.size(), 1);
  ASSERT_EQ(stiffener.size(), 1);
  EXPECT_NEAR((stiffener.first().yMin - adhesive.first().yMin) * 25.4 / 72, 10.5, 0.1);
}

// A blind drill from the bottom ends on its last copper in a tip pointing up: plating in the
// middle of the copper, the copper whole beside the tip's slopes, an open notch under it.
TEST(PDFStackup, BlindDrillFromBelowEndsInATipUnderItsLastCopper) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  constexpr double kDpi = 200;
  const QString build = QStringLiteral("1610=P 18 1x1080 35 1400-c 35 1x1080 18 P");
  const QImage blind = renderedStackup(build, QStringLiteral("720"), QStringLiteral("stackup-blind-bottom"), kDpi);
  ASSERT_FALSE(blind.isNull());
  const QString file = pdfpeers::save(TPDFUtils::ProductStackupDrawing(build, TTitleRec(), QStringLiteral("720"))->data(),
                                      pdfpeers::scratchPath(QStringLiteral("stackup-blind-bottom-words.pdf")));
  double layer3Y = -1;  // the middle of copper 3's number, in points from the top
  for (const pdfpeers::Word& w : pdfpeers::find(pdfpeers::words(file), QStringLiteral("3")))
    if (w.xMin < 100) layer3Y = (w.yMin + w.yMax) / 2;
  ASSERT_GT(layer3Y, 0);
  // Copper 3 is 3.5 mm high at 10:1; its middle lies 1.75 mm above its lower edge. The tip (p = 2 mm)
  // rises from 1 mm to 3 mm above that edge in the column's middle at 68.5 mm.
  const auto at = [&](double xMm, double mmAboveMiddle) {
    return blind.pixel(int(xMm * kDpi / 25.4), int((layer3Y - mmAboveMiddle * 72 / 25.4) * kDpi / 72));
  };
  const auto plating = [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 130 && qGreen(c) < 175 && qBlue(c) < 40; };
  const auto copper = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 100 && qGreen(c) < 140 && qBlue(c) < 40; };
  const auto white = [](QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; };
  EXPECT_TRUE(plating(at(68.5, 0)));     // inside the tip
  EXPECT_TRUE(copper(at(66.5, 1.4)));    // beside its slope, where a straight hole has its wall
  EXPECT_TRUE(white(at(68.5, -1.25)));   // the notch under it
  EXPECT_TRUE(copper(at(75, 0)));        // beside the column
}
