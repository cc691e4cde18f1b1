// Our symbols read back by independent decoders: dmtxread and ZXing for DataMatrix, zbarimg for
// Code 128.
#include "DecoderRuns.h"
#include "PeerRequired.h"
#include "writers/Datamatrix.h"
#include "writers/QelBarCode.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

// An 8-bit grey image; 0 is black.
struct Gray {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
  Gray(int w, int h, uint8_t fill) : width(w), height(h), px(static_cast<size_t>(w * h), fill) {}
  void set(int x, int y, uint8_t v) {
    if (x >= 0 && y >= 0 && x < width && y < height) px[static_cast<size_t>(y * width + x)] = v;
  }
  void mirrorX() {
    for (int y = 0; y < height; ++y)
      std::reverse(px.begin() + y * width, px.begin() + (y + 1) * width);
  }
  bool writePgm(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QStringLiteral("P5\n%1 %2\n255\n").arg(width).arg(height).toLatin1());
    f.write(reinterpret_cast<const char*>(px.data()), static_cast<qint64>(px.size()));
    return true;
  }
};

// Board coordinates (nm, Y up) drawn into an image (Y down) at a fixed number of nm per pixel.
struct BoardCanvas {
  TQelBox area;
  int32_t nmPerPixel;
  Gray image;
  BoardCanvas(TQelBox a, int32_t scale, uint8_t background)
      : area(a), nmPerPixel(scale), image((a.E - a.W) / scale, (a.N - a.S) / scale, background) {}
  // Fills [w, e) x [s, n); pixel centres decide.
  void fill(int64_t w, int64_t s, int64_t e, int64_t n, uint8_t v) {
    for (int y = 0; y < image.height; ++y) {
      const double cy = area.N - (y + 0.5) * nmPerPixel;
      if (cy < s || cy >= n) continue;
      for (int x = 0; x < image.width; ++x) {
        const double cx = area.W + (x + 0.5) * nmPerPixel;
        if (cx >= w && cx < e) image.set(x, y, v);
      }
    }
  }
};

// The module matrix with a quiet zone, `scale` pixels per module.
Gray renderMatrix(const TDatamatrix& dm, int scale, int quiet) {
  Gray g((dm.XSize() + 2 * quiet) * scale, (dm.YSize() + 2 * quiet) * scale, 255);
  for (int c = 0; c < dm.XSize(); ++c)
    for (int r = 0; r < dm.YSize(); ++r)
      if (dm.Bitmap()[c][r])
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx)
            g.set((c + quiet) * scale + dx, (r + quiet) * scale + dy, 0);
  return g;
}

QByteArray zxingRead(const Gray& g, ZXing::BarcodeFormat format) {
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  const ZXing::Result r =
      ZXing::ReadBarcode({g.px.data(), g.width, g.height, ZXing::ImageFormat::Lum}, hints);
  if (!r.isValid()) return QByteArrayLiteral("<not decoded>");
  const auto& bytes = r.bytes();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

QString peer(const char* name) {
  return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

QString randomText(std::mt19937& rng, const QString& alphabet, int length) {
  std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
  QString s;
  s.reserve(length);
  for (int i = 0; i < length; ++i) s += alphabet[pick(rng)];
  return s;
}

// Lengths from 1 to max, spread evenly on a log scale so that short and long texts both appear.
int randomLength(std::mt19937& rng, int max) {
  std::uniform_real_distribution<double> u(0, std::log(static_cast<double>(max)));
  return std::clamp(static_cast<int>(std::exp(u(rng))), 1, max);
}

struct Sample {
  QString text;
  TDatamatrix dm;
};

// Every sample must decode to its text with ZXing in-process and with dmtxread.
void expectDecoders(const std::vector<Sample>& samples, int scale) {
  for (const Sample& s : samples) {
    EXPECT_EQ(zxingRead(renderMatrix(s.dm, scale, 2), ZXing::BarcodeFormat::DataMatrix),
              s.text.toLatin1())
        << "ZXing, " << s.text.size() << " characters, format " << int(s.dm.CalculatedFormat())
        << ": " << s.text.left(60).toStdString();
  }
  QEL_REQUIRE_PEER("dmtxread");
  const QString dmtxread = peer("dmtxread");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList files;
  std::vector<size_t> checked;
  for (size_t k = 0; k < samples.size(); ++k) {
    // The reader behind dmtxread interleaves the error codewords of the 144 by 144 symbol, whose
    // blocks differ in length, without the turn the symbology prescribes there; ZXing reads them.
    if (samples[k].dm.CalculatedFormat() == C144X144) continue;
    checked.push_back(k);
    files << dir.filePath(QStringLiteral("dm%1.pgm").arg(k));
    ASSERT_TRUE(renderMatrix(samples[k].dm, scale, 2).writePgm(files.back()));
  }
  const std::vector<QByteArray> read = decoders::dmtxreadRead(dmtxread, {QStringLiteral("-N1")}, files, dir.path());
  ASSERT_EQ(read.size(), checked.size());
  for (size_t j = 0; j < checked.size(); ++j) {
    const Sample& s = samples[checked[j]];
    EXPECT_EQ(read[j], s.text.toLatin1())
        << "dmtxread, " << s.text.size() << " characters, format " << int(s.dm.CalculatedFormat())
        << ": " << s.text.left(60).toStdString();
  }
}

QString latin1Range(int from, int to) {
  QString s;
  for (int c = from; c <= to; ++c) s += QChar(c);
  return s;
}

}  // namespace

TEST(BarCodePeers, RandomTextsDecodeToTheInput) {
  // Each alphabet steers the automatic encodation somewhere else: digit pairs, C40, Text,
  // Base256, and mixtures that switch back and forth. The limits keep every text inside the
  // largest symbol.
  const QString digits = "0123456789";
  const QString capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
  const QString lower = "abcdefghijklmnopqrstuvwxyz ";
  const QString latin1 = latin1Range(160, 255) + "abcXYZ";
  const QString mixed = latin1Range(32, 126) + "\t\r\n" +
                        QStringLiteral("\u00e4\u00f6\u00fc\u00df\u00e9") + "AAAAAaaaaa00000";
  // clang-format off
  const struct { QString alphabet; int maxLength; int count; } kKinds[] = {
      {digits,   3116, 60},
      {capitals, 2300, 60},
      {lower,    2300, 60},
      {latin1,   1500, 60},
      {mixed,     700, 160},
  };
  // clang-format on
  std::mt19937 rng(20240611);
  std::vector<Sample> samples;
  for (const auto& kind : kKinds)
    for (int i = 0; i < kind.count; ++i) {
      Sample s;
      s.text = randomText(rng, kind.alphabet, randomLength(rng, kind.maxLength));
      encodeBoardDatamatrix(s.dm, s.text);
      samples.push_back(std::move(s));
    }
  // The sweep reached large symbols, not only the small ones.
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(),
                          [](const Sample& s) { return s.dm.XSize() >= 120; }));
  expectDecoders(samples, 4);
}

TEST(BarCodePeers, EverySymbolSizeDecodes) {
  // Digits fill each size to its last data codeword (two digits per codeword).
  std::vector<Sample> samples;
  for (int f = C10X10; f <= C16X48; ++f) {
    Sample s;
    s.text = QString(2 * datamatrixSize(static_cast<TFormat>(f)).totaldata, '0');
    for (qsizetype i = 0; i < s.text.size(); ++i)
      s.text[i] = QChar(static_cast<char16_t>('0' + (i * 7 + f) % 10));
    s.dm.SetEncoding(E_AUTO);
    s.dm.SetPreferredFormat(static_cast<TFormat>(f));
    s.dm.SetCode(s.text);
    s.dm.doCode();
    ASSERT_EQ(s.dm.CalculatedFormat(), f);
    samples.push_back(std::move(s));
  }
  expectDecoders(samples, 5);
}

TEST(BarCodePeers, FixedEncodationsDecode) {
  // The ends of C40 and Text segments: nothing, one or two values left, a character split across
  // a triple, upper shifts, and Base256 lengths on both sides of 250.
  // clang-format off
  const struct { QString text; TEncoding encoding; } kCases[] = {
      {"ABC",                                   E_C40},
      {"ABCD",                                  E_C40},
      {"ABCDE",                                 E_C40},
      {"ABa",                                   E_C40},
      {"Aa",                                    E_C40},
      {QStringLiteral("AB\u00e9"),              E_C40},
      {QStringLiteral("A\u00e9"),               E_C40},
      {QStringLiteral("\u00e9"),                E_C40},
      {"x\ty!",                                 E_C40},
      {"abc",                                   E_TEXT},
      {"abcd",                                  E_TEXT},
      {"abCDe",                                 E_TEXT},
      {QStringLiteral("caf\u00e9 \u00c9T\u00c9"), E_TEXT},
      {QStringLiteral("\u00e1\u00c1"),          E_TEXT},
      {"Hello, World 123",                      E_ASCII},
      {QStringLiteral("SA 5QPi}\u00fc.Pf"),       E_AUTO},
      {QStringLiteral("\u00ff\u00a0 99"),       E_ASCII},
      {"x",                                     E_BASE256},
      {QString(249, 'b'),                       E_BASE256},
      {QString(250, 'b'),                       E_BASE256},
      {QString(600, QChar(0xFE)),               E_BASE256},
  };
  // clang-format on
  std::vector<Sample> samples;
  for (const auto& c : kCases) {
    Sample s;
    s.text = c.text;
    s.dm.SetEncoding(c.encoding);
    s.dm.SetCode(c.text);
    s.dm.doCode();
    samples.push_back(std::move(s));
  }
  expectDecoders(samples, 5);
}

TEST(BarCodePeers, DatamatrixPadsReadFromBothSides) {
  // The pads as the board gets them: light modules and border on a dark board (ink), or dark
  // modules (copper); on the bottom side the symbol is read through the board, turned over.
  TDatamatrix dm;
  const QString text = QStringLiteral("Tarnis PCB 2024-0815 \u00e9");
  encodeBoardDatamatrix(dm, text);
  const int32_t pixel = 300000;
  const TQelPoint pos(40000000, 25000000);
  for (const bool draw : {false, true})
    for (const bool mirror : {false, true}) {
      SCOPED_TRACE(testing::Message() << "draw " << draw << " mirror " << mirror);
      const TQelPoint extent = TQelBarCode::DatamatrixExtent(text, pixel);
      const int32_t margin = 3 * pixel;
      BoardCanvas canvas(TQelBox(pos.X - extent.X / 2 - margin, pos.Y - extent.Y / 2 - margin,
                                 pos.X + extent.X / 2 + margin, pos.Y + extent.Y / 2 + margin),
                         50000, draw ? 255 : 0);
      for (const TQelPoint p : datamatrixPadCentres(dm, pos, pixel, mirror, draw))
        canvas.fill(p.X - pixel / 2, p.Y - pixel / 2, p.X + pixel / 2, p.Y + pixel / 2,
                    draw ? 0 : 255);
      if (mirror) canvas.image.mirrorX();
      EXPECT_EQ(zxingRead(canvas.image, ZXing::BarcodeFormat::DataMatrix), text.toLatin1());
    }
}

TEST(BarCodePeers, Code128ReadByZbar) {
  QEL_REQUIRE_PEER("zbarimg");
  const QString zbarimg = peer("zbarimg");
  std::mt19937 rng(815);
  QString printable = latin1Range(32, 126);
  std::vector<QString> texts = {"A", "0", "Tarnis-42", "  spaces  ",
                                "~}|{`_^]\\[@?>=<;:/.-,+*)('&%$#\"!"};
  for (int i = 0; i < 40; ++i) texts.push_back(randomText(rng, printable, randomLength(rng, 40)));
  // Two-character texts whose check characters run through all 103 values, so that every
  // pattern of the table is drawn at least once (horizontally only).
  std::vector<QString> checkTexts;
  for (int v = 0; v < 103; ++v)
    for (int second = 0; second < 95; ++second) {
      const int first = ((v - 104 - 2 * second) % 103 + 103) % 103;
      if (first > 94) continue;
      const QChar pair[] = {QChar(static_cast<char16_t>(first + 32)),
                            QChar(static_cast<char16_t>(second + 32))};
      checkTexts.emplace_back(pair, 2);
      break;
    }
  ASSERT_EQ(checkTexts.size(), 103u);

  const int32_t xsize = 200000;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Job {
    QString text;
    QString how;
  };
  std::vector<Job> expected;
  QStringList files;
  std::set<int> checkValues;
  auto draw = [&](const QString& text, bool rot, bool mirror, bool field) {
    // With the field, the bars are cut out of light ink on a dark board; without it they
    // are drawn dark on a light ground.
    const TQelPoint pos(-7000000, 3000000);
    const Code128Layout layout = code128Layout(pos, text, rot, xsize, mirror);
    const int32_t margin = 2000000;
    BoardCanvas canvas(TQelBox(layout.field.W - margin, layout.field.S - margin,
                               layout.field.E + margin, layout.field.N + margin),
                       100000, field ? 0 : 255);
    if (field) canvas.fill(layout.field.W, layout.field.S, layout.field.E, layout.field.N, 255);
    for (const Code128Bar& bar : layout.bars) {
      const int32_t half = bar.modules * xsize / 2;
      canvas.fill(std::min(bar.start.X, bar.end.X) - half, std::min(bar.start.Y, bar.end.Y) - half,
                  std::max(bar.start.X, bar.end.X) + half, std::max(bar.start.Y, bar.end.Y) + half,
                  0);
    }
    const QString path = dir.filePath(QStringLiteral("c%1.pgm").arg(files.size()));
    ASSERT_TRUE(canvas.image.writePgm(path));
    files << path;
    expected.push_back(
        {text, QStringLiteral("rot %1 mirror %2 field %3").arg(rot).arg(mirror).arg(field)});
    checkValues.insert(code128CheckValue(text));
  };
  for (const QString& text : texts)
    for (const bool rot : {false, true})
      for (const bool mirror : {false, true})
        for (const bool field : {false, true}) draw(text, rot, mirror, field);
  for (const QString& text : checkTexts) draw(text, false, false, false);

  const QHash<QString, QByteArray> read = decoders::zbarimgRead(
      zbarimg, {QStringLiteral("-q"), QStringLiteral("-Sdisable"), QStringLiteral("-Scode128.enable")}, files);
  for (qsizetype k = 0; k < files.size(); ++k)
    EXPECT_EQ(read.value(files[k]), expected[static_cast<size_t>(k)].text.toLatin1() + '\n')
        << expected[static_cast<size_t>(k)].how.toStdString() << ": " << expected[static_cast<size_t>(k)].text.toStdString();
  EXPECT_EQ(checkValues.size(), 103u);
}
