/*
 * Draws text into boxes on real PDF pages with PdfDrawTextCm and checks the result through outside
 * PDF tools. The fixture's draw() writes a page to a temporary directory and has qpdf check it,
 * and words() turns the page back into words with positions. Boxes are given in centimetres and
 * the tools answer in points, so expectations are scaled by kPt. Where several boxes share a page,
 * each one's words carry their own prefix, which is how a test finds them again. The Qt
 * application made in main() must exist before the tests run, because they use fonts.
 */
#include "utils/PdfDrawText.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <set>

// The pages are read back by the PDF tools a reader of our documents would use: the words and
// their places by pdftotext, the fonts by pdffonts, the drawing by pdftoppm, the file by qpdf.

namespace {

// Positions read back are in points, 72 to the inch, so one centimetre is about 28.35 of them.
constexpr double kPt = kPdfPointsPerCm;

struct Word {
  QString text;
  double xMin, yMin, xMax, yMax;  // points from the page's top-left corner
};

bool haveTools() {
  for (const char* tool : {"pdftotext", "pdffonts", "pdftoppm", "qpdf"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
  }
  return true;
}

// Waits without a time limit. A program that fails to start or exits with an error marks the test
// as failed, but the output so far is still returned and the caller carries on.
QString run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  EXPECT_TRUE(process.waitForFinished(-1)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0)
      << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The font test looks for DejaVu Sans by name in the finished file, so this family has to be
// installed; Qt would otherwise silently pick a substitute.
QFont testFont(double points) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(points);
  return font;
}

class PdfDrawText : public testing::Test {
protected:
  void SetUp() override {
    if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdftoppm", "qpdf");
    ASSERT_TRUE(dir.isValid());
  }

  // One A4 page as the business documents set it up: no margins, so the painter's origin is the
  // page's corner. Every file we write must pass qpdf's check.
  QString draw(const std::function<void(QPainter&)>& paint, double fontPoints = 10) {
    // The counter gives each page its own name, page1.pdf, page2.pdf and so on, so a test can draw
    // several and compare them.
    const QString path = dir.filePath(QStringLiteral("page%1.pdf").arg(++files));
    QPdfWriter writer(path);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    painter.setFont(testFont(fontPoints));
    paint(painter);
    // Ending the painter completes the document on disk. It must come before qpdf opens the file.
    painter.end();
    EXPECT_TRUE(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path})
                    .contains(QLatin1String("No syntax or stream encoding errors")));
    return path;
  }

  static QList<Word> words(const QString& pdf) {
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // The groups capture xMin, yMin, xMax, yMax and then the text, while Word starts with the
    // text, hence group 5 first below. Entities in the text are not decoded, so test words should
    // avoid characters that HTML escapes.
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> result;
    for (auto it = re.globalMatch(html); it.hasNext();) {
      const auto m = it.next();
      result.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                     m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return result;
  }

  QTemporaryDir dir;
  int files = 0;
};

// The words of the page that belong to one box's text, in reading order.
QList<Word> wordsWithPrefix(const QList<Word>& all, const QString& prefix) {
  QList<Word> result;
  for (const Word& w : all) {
    // The match is case-sensitive, which lets one test tell "t" words from "T" words on the same
    // page.
    if (w.text.startsWith(prefix)) result.append(w);
  }
  return result;
}

// Words on one line share their top edge, so counting the tops counts the lines. Rounding to whole
// points absorbs small differences: 40.1 and 40.3 both count as 40.
int distinctLines(const QList<Word>& words) {
  std::set<int> tops;
  for (const Word& w : words) tops.insert(int(w.yMin + 0.5));
  return int(tops.size());
}

// "p01 p02 ... pNN": every word is different, so a cut word or a skipped one shows.
QString numberedWords(const QString& prefix, int count) {
  QStringList list;
  // Two digits is a minimum width, not a limit: 7 gives "07" and 150 gives "150".
  for (int i = 1; i <= count; ++i)
    list << prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
  return list.join(QLatin1Char(' '));
}

// The words found must be the text's first words, each one whole, and all inside the box.
void expectWholeLeadingWordsInBox(const QList<Word>& found,
                                  const QString& text,
                                  const PdfBoxCm& box) {
  const QStringList original = text.split(QLatin1Char(' '));
  // A failed assertion leaves just this helper; the calling test goes on with its own checks.
  ASSERT_FALSE(found.isEmpty());
  ASSERT_LE(found.size(), original.size());
  for (int i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].text, original[i]) << "word " << i;
    // The slack is in points: half a point sideways and one point up and down, since the reported
    // word boxes need not match the drawn box exactly.
    EXPECT_GE(found[i].xMin, box.Left * kPt - 0.5);
    EXPECT_LE(found[i].xMax, box.Right * kPt + 0.5);
    EXPECT_GE(found[i].yMin, box.Top * kPt - 1.0);
    EXPECT_LE(found[i].yMax, box.Bottom * kPt + 1.0);
  }
}

}  // namespace

TEST_F(PdfDrawText, PlacesTheTextByBothAlignments) {
  const PdfTextAlign kAligns[] = {PdfTextAlign::Leading, PdfTextAlign::Centre,
                                  PdfTextAlign::Trailing};
  struct Placed {
    PdfBoxCm box;
    PdfTextAlign h, v;
  };
  QList<Placed> placed;
  for (PdfTextAlign h : kAligns) {
    for (PdfTextAlign v : kAligns) {
      // Boxes are 2 cm tall with 1 cm between them. The nine tops run from 1 to 25 cm, so the last
      // box ends at 27 cm, within the 29.7 cm of an A4 page.
      const double top = 1.0 + 3.0 * placed.size();
      placed.append({{2.0, top, 14.0, top + 2.0}, h, v});
    }
  }
  const QString pdf = draw([&](QPainter& engine) {
    for (int i = 0; i < placed.size(); ++i) {
      // arg() replaces both markers, so box 3 gets "b3one b3two". Two words give a separate left
      // and right end to measure.
      const QString text = QStringLiteral("b%1one b%1two").arg(i);
      // The return value is the bottom of the box, wherever the alignment puts the text.
      EXPECT_DOUBLE_EQ(
          PdfDrawTextCm(engine, placed[i].box, text, false, placed[i].h, placed[i].v, false),
          placed[i].box.Bottom);
    }
  });

  const QList<Word> all = words(pdf);
  for (int i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(i);
    const QList<Word> found = wordsWithPrefix(all, QStringLiteral("b%1").arg(i));
    ASSERT_EQ(found.size(), 2);
    // With both words on one line, the first gives the left edge of the text and the second the
    // right edge.
    const double left = found[0].xMin, right = found[1].xMax;
    const double top = std::min(found[0].yMin, found[1].yMin),
                 bottom = std::max(found[0].yMax, found[1].yMax);
    const PdfBoxCm& b = placed[i].box;
    EXPECT_EQ(distinctLines(found), 1);
    switch (placed[i].h) {
      case PdfTextAlign::Leading:
        EXPECT_NEAR(left, b.Left * kPt, 1.5);
        break;
      case PdfTextAlign::Centre:
        EXPECT_NEAR((left + right) / 2, (b.Left + b.Right) / 2 * kPt, 1.5);
        break;
      case PdfTextAlign::Trailing:
        EXPECT_NEAR(right, b.Right * kPt, 1.5);
        break;
    }
    switch (placed[i].v) {
      case PdfTextAlign::Leading:
        EXPECT_NEAR(top, b.Top * kPt, 2.0);
        break;
      case PdfTextAlign::Centre:
        EXPECT_NEAR((top + bottom) / 2, (b.Top + b.Bottom) / 2 * kPt, 2.0);
        break;
      case PdfTextAlign::Trailing:
        EXPECT_NEAR(bottom, b.Bottom * kPt, 2.0);
        break;
    }
  }
}

TEST_F(PdfDrawText, WrapsAtWordsOnlyInBoxesTallerThanSevenMillimetres) {
  // clang-format off
  const struct { const char* name; PdfBoxCm box; bool wraps; } kBoxes[] = {
      {"RowOfADocument",  {1.0, 1.0, 6.0, 1.4}, false},
      {"ExactlySevenMm",  {1.0, 2.4, 6.0, 3.1}, false},  // 3.1 - 2.4 is a hair above 0.7 in doubles
      {"EightMm",         {1.0, 5.0, 6.0, 5.8}, true},
      {"ThreeCm",         {1.0, 7.0, 6.0, 10.0}, true},
  };
  // clang-format on
  const QString prefixes = QStringLiteral("abcd");
  // At 6 points even the 3 cm box has no room for all 150 words, which the trimming check below
  // relies on. A smaller font or larger box would need more words.
  const QString pdf = draw(
      [&](QPainter& engine) {
        for (int i = 0; i < 4; ++i) {
          PdfDrawTextCm(engine, kBoxes[i].box, numberedWords(prefixes[i], 150), false,
                        PdfTextAlign::Leading, PdfTextAlign::Leading, false);
        }
      },
      6);

  const QList<Word> all = words(pdf);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kBoxes[i].name);
    const QString text = numberedWords(prefixes[i], 150);
    const QList<Word> found = wordsWithPrefix(all, prefixes[i]);
    // Wrapped or not, the words must be an unbroken run from the start of the text, so a word lost
    // at a line end shows as a mismatch at its index.
    expectWholeLeadingWordsInBox(found, text, kBoxes[i].box);
    EXPECT_LT(found.size(), 150);  // the rest was trimmed, not squeezed in
    if (kBoxes[i].wraps) {
      EXPECT_GT(distinctLines(found), 1);
    } else {
      EXPECT_EQ(distinctLines(found), 1);
    }
  }
}

TEST_F(PdfDrawText, LineBreaksEndLinesAndALowBoxKeepsTheFirst) {
  // Both kinds of line break appear, giving three lines. The tall box shows all three; the second
  // box, 0.5 cm high, keeps just the first.
  const QString text = QStringLiteral("tfirst tline\r\ntsecond\ntthird");
  const QString pdf = draw([&](QPainter& engine) {
    PdfDrawTextCm(engine, {1.0, 1.0, 19.0, 5.0}, text, false, PdfTextAlign::Leading,
                  PdfTextAlign::Leading, false);
    // Upper case changes the prefix from "t" to "T", so the same text in the second box can be
    // told apart.
    PdfDrawTextCm(engine, {1.0, 6.0, 19.0, 6.5}, text.toUpper(), false, PdfTextAlign::Leading,
                  PdfTextAlign::Centre, false);
  });
  const QList<Word> all = words(pdf);
  const QList<Word> tall = wordsWithPrefix(all, QStringLiteral("t"));
  // Four words on three lines: the first line holds two, which makes index 2 the start of the
  // second line.
  ASSERT_EQ(tall.size(), 4);
  EXPECT_EQ(distinctLines(tall), 3);
  EXPECT_NEAR(tall[2].xMin, 1.0 * kPt, 1.5);  // a new line starts at the box's edge

  const QList<Word> low = wordsWithPrefix(all, QStringLiteral("T"));
  ASSERT_EQ(low.size(), 2);
  EXPECT_EQ(low[0].text, "TFIRST");
  EXPECT_EQ(low[1].text, "TLINE");
}

TEST_F(PdfDrawText, WordWiderThanTheBoxIsCutInsideIt) {
  // The box is 1 cm wide, about 28 points, and the word has no space to break at, so the cut has
  // to fall between letters.
  const PdfBoxCm box{2.0, 2.0, 3.0, 2.4};
  const QString word = QStringLiteral("Zpneumonoultramicroscopicsilicovolcanoconiosis");
  const QString pdf = draw([&](QPainter& engine) {
    PdfDrawTextCm(engine, box, word, false, PdfTextAlign::Leading, PdfTextAlign::Centre, false);
  });
  const QList<Word> found = wordsWithPrefix(words(pdf), QStringLiteral("Z"));
  ASSERT_EQ(found.size(), 1);
  EXPECT_TRUE(word.startsWith(found[0].text));
  EXPECT_LT(found[0].text.size(), word.size());
  EXPECT_LE(found[0].xMax, box.Right * kPt + 0.5);
}

TEST_F(PdfDrawText, BoldIsEmbeddedAndTheEngineFontStaysAsItWas) {
  // Starts as true so that the check fails unless the drawing code runs and finds the font not
  // bold.
  bool boldAfter = true;
  const QString bold = draw([&](QPainter& engine) {
    PdfDrawTextCm(engine, {1.0, 1.0, 10.0, 1.4}, QStringLiteral("Heading"), true,
                  PdfTextAlign::Centre, PdfTextAlign::Centre, false);
    // Read between the two calls: the bold heading must leave the painter's own font unchanged for
    // whatever is drawn next.
    boldAfter = engine.font().bold();
    PdfDrawTextCm(engine, {1.0, 2.0, 10.0, 2.4}, QStringLiteral("Value"), false,
                  PdfTextAlign::Leading, PdfTextAlign::Centre, false);
  });
  EXPECT_FALSE(boldAfter);
  const QString fonts = run(QStringLiteral("pdffonts"), {bold});
  const QStringList lines = fonts.split(QLatin1Char('\n'));
  const auto line = [&](const QRegularExpression& name) {
    for (const QString& l : lines) {
      if (name.match(l).hasMatch()) return l;
    }
    return QString();
  };
  const QString boldLine = line(QRegularExpression(QStringLiteral(R"(DejaVuSans-Bold\s)")));
  // The whitespace after the name keeps this from matching the bold font, where a hyphen follows.
  // Neither pattern is anchored at the start, so a subset tag before the name does no harm.
  const QString regularLine = line(QRegularExpression(QStringLiteral(R"(DejaVuSans\s)")));
  ASSERT_FALSE(boldLine.isEmpty()) << fonts.toStdString();
  ASSERT_FALSE(regularLine.isEmpty()) << fonts.toStdString();
  EXPECT_TRUE(boldLine.contains(QRegularExpression(QStringLiteral(R"(\byes\b)"))));  // embedded

  // Without Bold no bold font reaches the file: the check above could fail.
  const QString plain = draw([&](QPainter& engine) {
    PdfDrawTextCm(engine, {1.0, 1.0, 10.0, 1.4}, QStringLiteral("Heading"), false,
                  PdfTextAlign::Centre, PdfTextAlign::Centre, false);
  });
  EXPECT_FALSE(run(QStringLiteral("pdffonts"), {plain}).contains(QLatin1String("Bold")));
}

TEST_F(PdfDrawText, FrameIsDrawnFirstWithTheEngineFillAndStroke) {
  // clang-format off
  const struct { const char* name; bool frame; QBrush fill; int edge; int inside; } kCases[] = {
      {"NoFrame",       false, Qt::NoBrush,            255, 255},
      {"Outline",       true,  Qt::NoBrush,            0,   255},
      {"FilledSilver",  true,  QBrush(QColor(192, 192, 192)), 0, 192},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const PdfBoxCm box{5.0, 5.0, 10.0, 8.0};
    const QString pdf = draw([&](QPainter& engine) {
      engine.setPen(QPen(Qt::black, 20));  // a stroke of about 1.2 points at the writer's 1200 dpi
      engine.setBrush(c.fill);
      PdfDrawTextCm(engine, box, QStringLiteral("XXXX"), false, PdfTextAlign::Centre,
                    PdfTextAlign::Centre, c.frame);
    });
    const QString prefix = dir.filePath(QStringLiteral("render"));
    // At 72 dpi one pixel is one point, so centimetres times kPt give pixel positions directly.
    // With -singlefile the image is named after the prefix alone, without a page number, and each
    // case overwrites the one before.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    const auto grey = [&](double xCm, double yCm) {
      return qGray(page.pixel(int(xCm * kPt), int(yCm * kPt)));
    };
    // The tolerance is wide because the stroke covers its pixel only in part. The left edge at 5
    // cm lies at 141.7 points, so a stroke 1.2 points wide runs from about 141.1 to 142.3 and
    // pixel 141 is not fully black.
    EXPECT_NEAR(grey(box.Left, 6.0), c.edge, 80);  // left edge, away from the text
    EXPECT_NEAR(grey(7.5, box.Top), c.edge, 80);   // top edge
    EXPECT_NEAR(grey(5.5, 5.5), c.inside, 8);      // inside, away from the text
    int darkest = 255;  // the text is ink in every case: drawn over the fill, not under it
    // Scans 31 by 9 pixels around the box's centre, (7.5, 6.5) cm, where the centred text lies.
    // Dividing by kPt turns the pixel offsets back into centimetres.
    for (int dx = -15; dx <= 15; ++dx) {
      for (int dy = -4; dy <= 4; ++dy)
        darkest = std::min(darkest, grey(7.5 + dx / kPt, 6.5 + dy / kPt));
    }
    // The silver fill is 192, so a value below 100 can only come from the text's ink.
    EXPECT_LT(darkest, 100);
    EXPECT_NEAR(grey(3.0, 3.0), 255, 8);  // outside the box
  }
}

TEST_F(PdfDrawText, EmptyTextAndInvertedBoxesDrawNoText) {
  const QString pdf = draw([&](QPainter& engine) {
    // The three cases are an empty string, a box whose left edge is right of its right edge, and a
    // box of no height. Each still returns the bottom of its box, so a caller can continue down
    // the page.
    EXPECT_DOUBLE_EQ(PdfDrawTextCm(engine, {1.0, 1.0, 5.0, 1.4}, QString(), true,
                                   PdfTextAlign::Leading, PdfTextAlign::Centre, true),
                     1.4);
    EXPECT_DOUBLE_EQ(PdfDrawTextCm(engine, {5.0, 3.0, 1.0, 3.4}, QStringLiteral("inverted"), false,
                                   PdfTextAlign::Leading, PdfTextAlign::Centre, false),
                     3.4);
    EXPECT_DOUBLE_EQ(PdfDrawTextCm(engine, {1.0, 5.0, 5.0, 5.0}, QStringLiteral("flat"), false,
                                   PdfTextAlign::Leading, PdfTextAlign::Centre, false),
                     5.0);
  });
  EXPECT_TRUE(words(pdf).isEmpty());
}

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt reads the platform setting when the application is constructed, so the variable has to be
  // set before this line. A value already in the environment is kept.
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
