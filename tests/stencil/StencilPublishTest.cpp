// The publish package of a real board checked by outside readers, and the owner question.
#include "stencil/uStencilPublish.h"

#include "stencil/uStencilLoad.h"
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "product/trnProduct.h"
#include "TestPaths.h"
#include "platform/ScriptedMessages.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Loads one Gerber file of the corpus into the given layer. The board pointer is passed by
// reference, so the first call may start from an empty one and later calls add their layers to the
// same board. A file that cannot be opened and one that cannot be loaded both give false.
bool loadCorpus(std::unique_ptr<TQelBoard>& board, const char* file, int32_t id) {
  QFile f(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/") + QString::fromLatin1(file));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QBuffer b;
  b.setData(f.readAll());
  QString code;
  return LoadStencilLayer(board, b, id, nullptr, code, QStringLiteral("corpus"));
}

// Returns standard output followed by standard error, so a failing tool's complaint can go
// straight into the test message. A crash is reported as -1, which no caller can mistake for
// success.
QByteArray run(const QString& program, const QStringList& args, int* exitCode) {
  QProcess p;
  p.start(program, args);
  // A negative time means no limit; the default of 30 seconds could cut off a slow tool.
  p.waitForFinished(-1);
  *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.readAllStandardOutput() + p.readAllStandardError();
}

bool have(const char* program) { return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(); }

}  // namespace

// Builds a package for the top side and has separate programs test, list, unpack and draw it, so
// that an error shared by the project's own writer and reader cannot hide.
TEST(PublishZip, PackageOfARealBoardReadsBackInOutsideTools) {
  std::unique_ptr<TQelBoard> board;
  // Only this first load may leave through the missing corpus. Once it has worked the files are
  // there, and a later failure is a real one.
  if (!loadCorpus(board, "SE_SG_IF_V2.GTS", StLayerPasteTop)) QEL_CORPUS_MISSING();
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GBS", StLayerPasteBottom));
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GTL", 1280));
  ASSERT_TRUE(MakeFrameOutlineLayer(300000000, 250000000, *board));
  // The pair true, false asks for top without bottom and is repeated in the build call below. The
  // bottom paste was loaded on purpose, to show that it stays out.
  ASSERT_TRUE(PrepareStencilForPublish(*board, true, false, 55));

  const TtrnProduct product(QStringLiteral("DEFAULTSTENCIL"));
  QBuffer stream;
  // Has to exist before the build so that messages are collected instead of shown.
  ScriptedMessages messages;
  const StencilPublishZipResult r =
      BuildStencilPublishZip(*board, stream, QStringLiteral("00123"), QStringLiteral("Published by test"), true, false, &product);
  ASSERT_TRUE(r.Written);
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(r.LayersAdded, 2);  // the top paste with the frame, and the top copper
  // The number is used without its leading zeros: "00123" becomes 123 in the member name.
  EXPECT_EQ(r.PasteMembers, QStringList{QStringLiteral("123") + TQelLayerID(StLayerPasteTop).FileSuffix(false)});

  QTemporaryDir dir;
  const QString zipPath = dir.filePath(QStringLiteral("package.zip"));
  QFile out(zipPath);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(stream.data());
  out.close();

  // Asked this late so that the checks above still run on a machine without these tools.
  if (!have("unzip") || !have("bsdtar") || !have("gerbv")) QEL_PEER_MISSING("unzip", "bsdtar", "gerbv");
  int rc = 0;
  // With -t unzip checks each member against its stored checksum without writing files.
  const QByteArray test = run(QStringLiteral("unzip"), {QStringLiteral("-t"), zipPath}, &rc);
  EXPECT_EQ(rc, 0) << test.toStdString();
  const QStringList names = QString::fromUtf8(run(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), zipPath}, &rc))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(names.contains(QStringLiteral("123") + TQelLayerID(StLayerPasteTop).FileSuffix(false))) << names.join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(names.contains(QStringLiteral("123") + TQelLayerID(StLayerPasteBottom).FileSuffix(false)));
  EXPECT_TRUE(names.contains(QStringLiteral("StencilPublishInfo.txt")));
  EXPECT_TRUE(names.contains(QStringLiteral("StencilSpecs.txt")));

  run(QStringLiteral("unzip"), {QStringLiteral("-q"), zipPath, QStringLiteral("-d"), dir.filePath(QStringLiteral("x"))}, &rc);
  ASSERT_EQ(rc, 0);
  const QString specs = [&] {
    QFile f(dir.filePath(QStringLiteral("x/StencilSpecs.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
  }();
  // The text is read back into a product and compared through GetNVPs, so what counts is the
  // content and not the layout of the file.
  EXPECT_EQ(TtrnProduct(specs).GetNVPs(), product.GetNVPs());
  for (const QString& name : names) {
    // What is left after the text files are the layers, and each of them must be drawable.
    if (name.endsWith(QLatin1String(".txt"))) continue;
    SCOPED_TRACE(name.toStdString());
    const QString png = dir.filePath(name + QStringLiteral(".png"));
    // Black on white at 50 dots per inch, so that whatever is drawn can be counted as dark pixels.
    run(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QStringLiteral("50"),
                                  QStringLiteral("-b"), QStringLiteral("#ffffff"), QStringLiteral("-f"), QStringLiteral("#000000"),
                                  QStringLiteral("-o"), png, dir.filePath(QStringLiteral("x/") + name)},
        &rc);
    EXPECT_EQ(rc, 0);
    const QImage img(png);
    ASSERT_FALSE(img.isNull());
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
    // A layer that opens but draws nothing would leave a white picture; the small threshold asks
    // for visible content without fixing its shape.
    EXPECT_GT(dark, 50);
  }
}

// First a board without paste, which must be refused, then the same board with a single pad, which
// is published with a warning.
TEST(PublishZip, NoPasteLayerNoPackageAndThinPackagesWarn) {
  TQelBoard board(true);
  QBuffer stream;
  {
    // The inner block ends this collector before the second one starts, so the two builds do not
    // mix their messages.
    ScriptedMessages messages;
    const StencilPublishZipResult r = BuildStencilPublishZip(board, stream, QStringLiteral("5"), QString(), true, false, nullptr);
    EXPECT_FALSE(r.Written);
    // Nothing may be written on refusal; the same stream is used again for the second build.
    EXPECT_TRUE(stream.data().isEmpty());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("not published")));
  }
  board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(StLayerPasteTop), QString());
  TQelLayerItem& paste = *board.Step()->LastLayer();
  paste.AddSetItem(0);
  // The layer's shape list owns the shape. The returned pointer is borrowed, and the pad refers to
  // the shape through it.
  TQelShape* s = paste.FShapes.Add(std::make_unique<TQelShBasic>(500000, ShRound, 0.0f));
  s->CalculateBoundingBox();
  auto pad = std::make_unique<TQelFePadItem>(TQelPoint(1000000, 1000000), s);
  pad->CalculateBoundingBox();
  // Ownership moves to the set, so pad is empty from here on.
  paste.LastSet()->AddFeature(std::move(pad));
  ScriptedMessages messages;
  const StencilPublishZipResult r = BuildStencilPublishZip(board, stream, QStringLiteral("abc"), QString(), true, false, nullptr);
  EXPECT_TRUE(r.Written);
  // A number with no digits, here "abc", becomes 0 in the name. value(0) gives an empty string for
  // an empty list, so a missing member fails instead of crashing.
  EXPECT_EQ(r.PasteMembers.value(0), QStringLiteral("0") + TQelLayerID(StLayerPasteTop).FileSuffix(false));
  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Only 1 added to zip file.")});
}

// Replaces the dialog by a fixed answer. An id such as 17 is accepted as the owner and -1 is
// refused. The answer 0 depends on the right: with office set it is refused, without it the given
// 42 becomes the owner.
TEST(PublishOwner, AnswersByRight) {
  const struct {
    int32_t answer;
    bool office;
    bool accepted;
    // A value of -7 is what owner starts with below, so in these rows it means the refused call
    // left it untouched.
    int32_t owner;
  } cases[] = {{0, true, false, -7}, {0, false, true, 42}, {17, true, true, 17}, {-1, false, false, -7}};
  for (const auto& c : cases) {
    // Setting the dialog returns the one before it, kept for putting back. The lambda refers to
    // the current row and must not outlive this pass of the loop.
    const StencilOwnerDialog old = setStencilOwnerDialog([&](const QString& nr, const QString& name, QString& company) {
      EXPECT_EQ(nr, QStringLiteral("123"));
      EXPECT_EQ(name, QStringLiteral("Board"));
      company = QStringLiteral("Chosen");
      return c.answer;
    });
    QString company = QStringLiteral("old");
    int32_t owner = -7;
    EXPECT_EQ(SelectStencilProductOwner(company, owner, QStringLiteral("123"), QStringLiteral("Board"), {c.office, 42}), c.accepted)
        << c.answer << c.office;
    EXPECT_EQ(owner, c.owner);
    setStencilOwnerDialog(old);
  }
}
