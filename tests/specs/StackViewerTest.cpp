/*
 * Checks how a build text becomes a picture, summary lines, copied text and a PDF. The drawing
 * tests paint into an in-memory image, then read back single pixels, slot rectangles and texts,
 * all indexed by the position of the item in the build text. The frame tests drive one viewer
 * through a sequence of calls, so later expectations rest on the state left by earlier ones. The
 * PDF test catches the finished bytes through a replaceable hook and hands them to external
 * programs as a file.
 */
#include "platform/ScriptedMessages.h"
#include "product/trnCompactBuild.h"
#include "specs/StackDrawing.h"
#include "specs/fraStackViewer.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The drawing is constructed from *build, so build is declared first: members are destroyed in
// reverse order and the drawing goes before the build.
struct Drawn {
  QImage image;
  std::unique_ptr<TCompactBuild> build;
  std::unique_ptr<StackDrawing> drawing;
};

// Slots, Summary, Warning and the other results are read after Draw has run. The default drill
// text gives a through-hole column; an empty one gives none.
Drawn draw(const QString& cbd, const QString& drills = u"766"_s) {
  Drawn d;
  d.image = QImage(700, 900, QImage::Format_RGB32);
  d.build = std::make_unique<TCompactBuild>(cbd);
  d.drawing = std::make_unique<StackDrawing>(*d.build, drills);
  QPainter p(&d.image);
  d.drawing->Draw(p, d.image.width(), QColor(240, 240, 240));
  return d;
}

}  // namespace

// The scale is in µm per pixel. The pairs sit on both sides of each step, and zero or negative
// thicknesses get the coarsest scale, 9, like those above 2950.
TEST(StackViewer, VerticalScale) {
  // clang-format off
  const std::pair<int, int> cases[] = {{1, 2}, {649, 2}, {650, 4}, {1349, 4}, {1350, 6}, {1600, 6}, {2149, 6},
                                       {2150, 8}, {2950, 8}, {2951, 9}, {0, 9}, {-5, 9}};
  // clang-format on
  for (const auto& [t, scale] : cases) EXPECT_EQ(StackDrawing::VerticalScale(t), scale) << t;
}

// The through-hole column: dark grey in the middle, orange plating walls once plating was drawn.
TEST(StackViewer, HoleColumnsAndHeights) {
  // Nine items give nine slots: 0 and 8 are plating, 1, 3, 5 and 7 copper, 2 and 6 prepreg, 4 the
  // core.
  const Drawn d = draw(u"1700=P 35 200-p 35 1000-c 35 200-p 35 P"_s);
  ASSERT_EQ(d.drawing->Scale, 6);
  ASSERT_EQ(d.drawing->Slots.size(), 9u);
  const QRect core = d.drawing->Slots[4];
  EXPECT_EQ(core.height(), 150);  // 1000 µm / 6 = 166, limited to 150
  // x0 is the left edge of the hole, which is 12 px wide: x0 - 2 and x0 + 13 fall in the plating
  // walls, x0 + 6 in the middle.
  const int x0 = d.drawing->BarLeft + 28;
  const int y = core.center().y();
  EXPECT_EQ(d.image.pixelColor(x0 - 2, y), StackDrawing::kPlating);
  EXPECT_EQ(d.image.pixelColor(x0 + 6, y), StackDrawing::kHole);
  EXPECT_EQ(d.image.pixelColor(x0 + 12 + 1, y), StackDrawing::kPlating);
  EXPECT_NE(d.image.pixelColor(x0 + 30, y), StackDrawing::kHole);  // no hole in column 1
  EXPECT_EQ(d.drawing->CopperTexts[1], u"35µm*");                 // next to hole plating
  EXPECT_EQ(d.drawing->CopperTexts[3], u"35µm");

  // A blind hole from the top (drill layer 736, layers 1 to 2) in column 1: through the top
  // dielectric, a drill tip on copper 2, nothing below.
  const Drawn blind = draw(u"1700=P 35 200-p 35 1000-c 35 200-p 35 P"_s, u"766,736"_s);
  // Column 1 starts 34 px right of x0. Slot 2 is the drilled dielectric, while 4 and 6 lie below
  // copper 2 and must stay undrilled.
  const int c1 = blind.drawing->BarLeft + 29 + 33;
  EXPECT_EQ(blind.image.pixelColor(c1 + 4, blind.drawing->Slots[2].center().y()), StackDrawing::kHole);
  EXPECT_EQ(blind.image.pixelColor(c1 - 2, blind.drawing->Slots[2].center().y()), StackDrawing::kPlating);
  EXPECT_NE(blind.image.pixelColor(c1 + 4, blind.drawing->Slots[4].center().y()), StackDrawing::kHole);
  EXPECT_NE(blind.image.pixelColor(c1 + 4, blind.drawing->Slots[6].center().y()), StackDrawing::kHole);

  // Same build as the first drawing, so x0 and y still point at where its hole was.
  const Drawn none = draw(u"1700=P 35 200-p 35 1000-c 35 200-p 35 P"_s, QString());
  EXPECT_NE(none.image.pixelColor(x0 + 6, y), StackDrawing::kHole);  // no drills: no column

  const Drawn skins = draw(u"1600=P 35 x-a x 0 x 35 P"_s);
  EXPECT_EQ(skins.drawing->Slots[2].height(), QFontMetrics(QFont()).height());  // adhesive: one text line
  EXPECT_EQ(skins.drawing->CopperTexts[4], u"Omit Cu");
}

// Hole plating is drawn 25 µm high at the drawing's scale, never lower than 10 px.
TEST(StackViewer, PlatingSlotFollowsTheScale) {
  // Divisions are whole-number: 25 / 2 gives 12. In the second case the core is 200 / 2 = 100,
  // below the limit; in the third, 900 / 4 = 225 is cut to 150.
  const struct { const char16_t* cbd; int scale, plating, core; } cases[] = {
      {u"500=P 18 400 18 P", 2, 12, 150},   // 400 / 2 = 200, limited to 150
      {u"300=P 18 200 18 P", 2, 12, 100},
      {u"1000=P 35 900 35 P", 4, 10, 150},  // 25 / 4 = 6, raised to 10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.cbd).toStdString());
    const Drawn d = draw(QString::fromUtf16(c.cbd));
    ASSERT_EQ(d.drawing->Scale, c.scale);
    ASSERT_EQ(d.drawing->Slots.size(), 5u);
    EXPECT_EQ(d.drawing->Slots[0].height(), c.plating);
    EXPECT_EQ(d.drawing->Slots[4].height(), c.plating);
    EXPECT_EQ(d.drawing->Slots[2].height(), c.core);
  }
}

TEST(StackViewer, SummaryAndWarning) {
  // The total is 200 + 35 + 1000 + 35 + 200 = 1470 µm; the 55 µm is the outer copper's 35 plus 20
  // of plating.
  const Drawn c = draw(u"1700=P 35 200-p 35 1000-c 35 200-p 35 P"_s);
  EXPECT_EQ(c.drawing->Summary,
            (QStringList{u"Total thickness: 1.47 mm ±10% (excluding outer copper)"_s,
                         u"Material: "_s + c.build->fDefMatlRec.DisplayName(),
                         u"* Cu thickness excluding hole plating (outer layer ca. 55µm with plating)"_s,
                         u"Cu plating in accordance with IPC-601x Hole Cu plating tables"_s,
                         u"Note: Finished prepreg thickness may be less than specified (depending on inner layer"_s,
                         u"copper coverage), leading to a corresponding reduction of finished total thickness"_s}));
  EXPECT_FALSE(c.drawing->Warning);
  // The dielectric has no thickness of its own here, so the summary gives the 1600 before the
  // equals sign as nominal. The -i on the first copper brings the impedance note.
  const Drawn f = draw(u"1600=P 18-i x 18 P"_s);
  EXPECT_EQ(f.drawing->Summary.first(), u"Nominal thickness: 1.6 mm ±10%");
  EXPECT_TRUE(f.drawing->Summary.contains(u"** NOTE: This thickness is impedance critical"_s));
  // Core and prepreg have changed places compared with the build above, which gives no warning.
  EXPECT_TRUE(draw(u"1700=P 35 200-c 35 1000-p 35 200-c 35 P"_s).drawing->Warning);
  EXPECT_EQ(draw(u"500=x"_s).drawing->Summary.first(), u"Dielectric thickness: 0.5 mm ±0.10mm");
}

TEST(StackViewer, FrameShowsHintCopyAndTitle) {
  TfraStackViewer v;
  // An empty build leaves the hint visible, yet Buildup() still returns a usable default.
  v.SetBuildup({});
  EXPECT_TRUE(v.HintShown());
  EXPECT_EQ(v.lblChoose->text(), u"Select a stackup");
  EXPECT_TRUE(v.Summary().isEmpty());
  EXPECT_EQ(v.Buildup(), u"1600=x");
  v.SetTitle(u"4001: 35&mu;m"_s);
  EXPECT_EQ(v.Title(), u"4001: 35µm");
  v.SetBuildup(u"1600=P 18 x 35 x 35 x 18 P"_s);
  EXPECT_FALSE(v.HintShown());
  EXPECT_TRUE(v.Summary().startsWith(u"Nominal thickness: 1.6 mm"_s));
  v.mnuCopyClick();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), v.Build().StackupText());
  v.SetStackup(4001);
  EXPECT_EQ(v.Title(), u"4001: Standard 1.6mm 1oz");
  // Compared through TCompactBuild, so that both sides have the form that class gives the text.
  EXPECT_EQ(v.Buildup(), TCompactBuild(u"1600=P 18 x 35 x 35 x 18 P"_s).fCBD);
  // A product's stack-up without a server: the message, and the build shown stays.
  ScriptedMessages messages;
  v.SetStackup(-100001);
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].startsWith(u"Unable to display stackup -100001: "_s));
  EXPECT_EQ(v.Title(), u"4001: Standard 1.6mm 1oz");
}

namespace {

// Runs a peer program on a file; its standard output, or nothing when it is not installed.
std::optional<QString> runPeer(const QString& program, const QStringList& args, int* exitCode = nullptr) {
  // A missing program yields nullopt, distinct from an empty output, and leaves exitCode
  // untouched.
  if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
  QProcess p;
  p.start(program, args);
  // Waits without a time limit; the exit code and the full output are available only once the
  // process has ended.
  p.waitForFinished(-1);
  if (exitCode) *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// The stack-up drawing of a product: a sound PDF whose title block names the drawing.
TEST(StackViewer, PdfDocumentOfAProduct) {
  TfraStackViewer v;
  v.SetProdNr(u"100001"_s);
  v.SetProdName(u"Demo board"_s);
  v.SetProdDrills(u"766"_s);
  v.SetStackup(4001);
  QByteArray shown;
  QString name;
  // The hook fills shown and name by reference while mnuPDFClick() runs.
  const auto previous = TfraStackViewer::SetPdfShowerForTesting([&](const QByteArray& pdf, const QString& n) {
    shown = pdf;
    name = n;
  });
  v.mnuPDFClick();
  // Put back before the first ASSERT, which returns from the test on failure and would leave a
  // hook referring to dead locals.
  TfraStackViewer::SetPdfShowerForTesting(previous);
  ASSERT_TRUE(shown.startsWith("%PDF"));
  EXPECT_EQ(name, u"100001 StackupDrawing.pdf");
  QTemporaryDir dir;
  const QString path = dir.filePath(u"stackup.pdf"_s);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(shown);
  // Closing flushes the bytes, so the programs opening the file by its path see all of it.
  f.close();
  // Starts at -1 so that a 0 can only come from qpdf itself.
  int code = -1;
  const auto check = runPeer(u"qpdf"_s, {u"--check"_s, path}, &code);
  if (!check) QEL_PEER_MISSING("qpdf");
  EXPECT_EQ(code, 0) << check->toStdString();
  // The "-" sends the text to standard output, which is what runPeer returns.
  const auto text = runPeer(u"pdftotext"_s, {path, u"-"_s});
  if (!text) QEL_PEER_MISSING("pdftotext");
  EXPECT_TRUE(text->contains(u"Stackup drawing"_s)) << text->toStdString();
  // The stack-up number and the product number, joined.
  EXPECT_TRUE(text->contains(u"4001-100001"_s)) << text->toStdString();
}
