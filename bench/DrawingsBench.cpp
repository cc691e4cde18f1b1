// The PDF documents: a text box of many words, a page of many path segments, the libqpdf pass
// that puts in the document information, and a whole quotation. Fonts need a GUI application,
// so this is an executable of its own.
#include "drawings/PDFCore.h"
#include "drawings/PdfInfo.h"
#include "platform/Dataset.h"
#include "pricing/trnBusDoc.h"
#include "pricing/trnQuoteDoc.h"
#include "product/trnProduct.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace {

void BM_TextBox10000Words(benchmark::State& state) {
  QString text;
  // Runs from word0 to word999 ten times over; the trailing space separates the words, whose
  // lengths vary from five to seven characters.
  for (int i = 0; i < 10000; ++i) text += QStringLiteral("word%1 ").arg(i % 1000);
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  // The same page takes the box again in each pass, so page set-up and PDF output stay out of the
  // time.
  for (auto _ : state) doc.TextBox(text, {20, 20}, 170, 250, 1, true, false);
}
BENCHMARK(BM_TextBox10000Words)->Unit(benchmark::kMillisecond);

// Building the document is part of each pass; with a shared one, the segments of earlier passes
// would pile up and every pass would be slower than the last.
void BM_A4Page20000Segments(benchmark::State& state) {
  for (auto _ : state) {
    TPdfDoc doc;
    doc.AddPage(TPdfPageSize::A4, false);
    for (int i = 0; i < 20000; ++i) {
      // Fills rows of 170 segments: i = 19999 lands in column 109 of row 117, so at this count the
      // wrap at 250 rows is not reached.
      const float x = 20 + float(i % 170), y = 20 + float((i / 170) % 250);
      // Shorter than the grid step of 1 in both directions, so no segment touches its neighbour
      // and each remains a separate piece of the path.
      doc.Line({x, y}, {x + 0.5f, y + 0.7f});
    }
    doc.Stroke();
    benchmark::DoNotOptimize(doc.ToStream());
  }
}
BENCHMARK(BM_A4Page20000Segments)->Unit(benchmark::kMillisecond);

void BM_InformationPass20MB(benchmark::State& state) {
  // A page with a 20 MB picture of noise, which compresses badly.
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  QByteArray pdf;
  {
    // The picture, the buffer and the writer live only in this block, so they are freed before the
    // timed loop and only pdf remains.
    QImage noise(4300, 4300, QImage::Format_RGB888);  // stored as about 20 MB
    uint32_t seed = 1;
    for (int y = 0; y < noise.height(); ++y) {
      uchar* line = noise.scanLine(y);
      // Three bytes per pixel. The fixed seed gives the same picture in every run, and the shift
      // keeps the top eight bits because the low bits of such a generator repeat after short
      // periods. The first byte is 1015568748 >> 24 = 60.
      for (int x = 0; x < noise.width() * 3; ++x) line[x] = uchar((seed = seed * 1664525u + 1013904223u) >> 24);
    }
    pdf = doc.ToStream();
    // Build the big file through the same writer Qt uses.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawImage(QRectF(0, 0, 500, 500), noise);
    // Ending the painter makes the writer finish the file; buffer.data() read earlier would be an
    // incomplete PDF.
    painter.end();
    pdf = buffer.data();
  }
  state.counters["MB"] = double(pdf.size()) / 1e6;
  // Title is a standard key of the PDF information dictionary and LegalOwner is not, so both kinds
  // go through the pass.
  const TPdfInfoEntries entries{{QStringLiteral("Title"), QStringLiteral("Big")},
                                {QStringLiteral("LegalOwner"), QStringLiteral("Acme")}};
  for (auto _ : state) benchmark::DoNotOptimize(SetPdfInformation(pdf, entries, QDateTime::currentDateTimeUtc()));
}
BENCHMARK(BM_InformationPass20MB)->Unit(benchmark::kMillisecond);

// Answers the document code's questions from memory, so a quotation can be made without a login or
// a server. It knows one office and no products; the quoted product comes in through the TQuoteRec
// instead.
class Offline : public TBusDocServices {
public:
  Offline() {
    for (const char* f : {"name", "address", "postcode", "city", "countryid", "phone", "email", "vat"})
      office.AddField(QString::fromLatin1(f), FieldType::String);
    // The fields must exist before the record is appended, and the value below goes into that new
    // record. Only the name is filled in.
    office.Append();
    office.SetFieldValue(QStringLiteral("name"), QStringLiteral("Sales"));
  }
  QString UserName() override { return QStringLiteral("bench"); }
  bool AllowOffice() override { return true; }
  // Every company number gets the same table, which stays owned by this object, so services must
  // outlive the quotation.
  MemTable* OfficeByCompany(int32_t) override { return &office; }
  int32_t ProductId(const QString&) override { return 0; }
  std::unique_ptr<TtrnProduct> LoadProduct(int32_t) override { return nullptr; }
  QImage ProductPicture(TtrnProduct&) override { return QImage(); }
  MemTable office;
};

void BM_Quotation(benchmark::State& state) {
  Offline services;
  TtrnProduct prod;
  prod.SetProdTypeID(1);
  prod.SetLayers(4);
  prod.SetBuildup(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  TQuoteRec q;
  q.Prod = &prod;
  q.Office = 1;
  // Fills all 48 cells, quantities by j and delivery days by i: the first is 10 pieces in 5 days
  // at 1000, the last 80 pieces in 30 days at 1000 + 700 - 100 = 1600.
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 6; ++i) {
      TtrnPriceQuote& c = q.Prices[j][i];
      c.Valid = true;
      c.Qty = 10 * (j + 1);
      c.Days = 5 * (i + 1);
      c.RBase = Amount::fromValue(1000 + 100 * j - 20 * i);
    }
  for (auto _ : state) benchmark::DoNotOptimize(CreateQuotePdf(q, services));
}
BENCHMARK(BM_Quotation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Takes Qt's own options out of argc and argv first, which leaves the benchmark flags for
  // Initialize.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
