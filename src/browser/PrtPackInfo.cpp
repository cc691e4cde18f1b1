/*
 * Lays out a packing list in points and sends it to a printer or a PDF file. Both outputs run the
 * same draw, which scales the painter, then moves one vertical position down through the header,
 * the ship-to address and the product rows, starting a new page when a row no longer fits.
 * Addresses pass through PackListBreaks before they are split into lines. The PDF is built in
 * memory and written to disk only when complete.
 */
#include "browser/PrtPackInfo.h"

#include "drawings/PdfFonts.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>

namespace {

// A4 in points, drawn with 36-point margins.
constexpr double kLeft = 40;
constexpr double kRight = 555;
constexpr double kTop = 40;
constexpr double kBottom = 800;
constexpr double kRow = 14;

// One table column, with x as its left edge on the page. The last one ends at 40 + 482 + 33 = 555,
// which is kRight, so widening a column means moving or narrowing others.
struct Column {
  const char* title;
  double x;
  double width;
  bool right;
};
// clang-format off
const Column kColumns[] = {
    {"Qty",          kLeft,       40,  true},
    {"Product no.",  kLeft + 48,  62,  false},
    {"Product name", kLeft + 114, 120, false},
    {"Your ref.",    kLeft + 238, 70,  false},
    {"Article",      kLeft + 312, 70,  false},
    {"Order no.",    kLeft + 386, 48,  false},
    {"Brds/pnl",     kLeft + 436, 42,  true},
    {"Tariff",       kLeft + 482, 33,  false},
};
// clang-format on

// The painter is scaled to points, so sizes are given in its units: a size in points would be
// scaled a second time on a printer of high resolution.
QFont pointFont(int points, bool bold) {
  QFont f = PdfFont(QStringLiteral("Arial"), points, bold);
  // Replaces the point size given to PdfFont: 9 stays 9 units, which the painter's scale turns
  // into 75 pixels at 600 dpi.
  f.setPixelSize(points);
  return f;
}

// The values follow the order of kColumns, because draw pairs them by index; a ninth value would
// read past that table. A board count of 0 or less prints blank.
QStringList cells(const TPrtProdInfo& p) {
  return {p.Qty, p.ProdNr, p.ProdName, p.ProdRef, p.Article, p.OrderNr,
          p.BoardsOnPanel > 0 ? QString::number(p.BoardsOnPanel) : QString(), p.Tariff};
}

// Measures with the painter's current font, so the font must be set first. Text that is too long
// ends in an ellipsis instead of running into the next column.
void text(QPainter& painter, double x, double y, double width, const QString& s, bool right = false) {
  const QFontMetricsF fm(painter.font());
  const QString shown = fm.elidedText(s, Qt::ElideRight, width);
  painter.drawText(QRectF(x, y, width, kRow), (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shown);
}

}  // namespace

QString PackListBreaks(const QString& text) {
  QString s = text;
  return s.replace(QStringLiteral("##_13_10##"), QStringLiteral("\n"));
}

// Attention and Phone keep their values.
void TPrtAddrInfo::PopulateAddr(const QString& company, const QString& address, const QString& country,
                                const QString& city) {
  Company = PackListBreaks(company);
  Address = PackListBreaks(address);
  Country = PackListBreaks(country);
  City = PackListBreaks(city);
}

// The fields are public and may be set without PopulateAddr, so breaks are replaced here too.
// Blank lines are dropped, so an empty field takes no row.
QStringList TPrtAddrInfo::Lines() const {
  QStringList lines;
  for (const QString& part : {Attention, Company, Address, City, Country})
    for (const QString& line : PackListBreaks(part).split(u'\n'))
      if (!line.trimmed().isEmpty()) lines << line.trimmed();
  if (!Phone.trimmed().isEmpty()) lines << QStringLiteral("Phone: ") + Phone.trimmed();
  return lines;
}

void TPrtPackInfo::draw(QPagedPaintDevice& device, QPainter& painter) const {
  painter.save();
  // Drawn in points whatever the device's resolution.
  const double scale = device.logicalDpiX() / 72.0;
  painter.scale(scale, scale);
  const QFont normal = pointFont(9, false);
  const QFont bold = pointFont(9, true);
  const QFont big = pointFont(16, true);
  painter.setPen(Qt::black);

  int page = 1;
  double y = kTop;
  // Leaves y 10 points under the longer of its two columns: four office lines end at 66 + 56 =
  // 122, three facts at 66 + 42 = 108, so y becomes 132.
  const auto header = [&] {
    y = kTop;
    painter.setFont(big);
    painter.drawText(QRectF(kLeft, y, 300, 22), Qt::AlignLeft | Qt::AlignVCenter, OfficeName);
    painter.drawText(QRectF(kRight - 220, y, 220, 22), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Packing list"));
    y += 26;
    painter.setFont(normal);
    double ly = y;
    QStringList office = PackListBreaks(OfficeAddr).split(u'\n');
    if (!OfficePhone.isEmpty()) office << QStringLiteral("Phone: ") + OfficePhone;
    if (!OfficeOrg.isEmpty()) office << QStringLiteral("Org. no.: ") + OfficeOrg;
    for (const QString& line : office) {
      text(painter, kLeft, ly, 280, line.trimmed());
      ly += kRow;
    }
    double ry = y;
    const std::pair<QString, QString> facts[] = {{QStringLiteral("Packing list no.:"), Number},
                                                 {QStringLiteral("Date:"), Date},
                                                 {QStringLiteral("Mix no.:"), MixNo},
                                                 {QStringLiteral("Page:"), QString::number(page)}};
    for (const auto& [label, value] : facts) {
      if (value.isEmpty()) continue;
      painter.setFont(bold);
      text(painter, kRight - 220, ry, 100, label);
      painter.setFont(normal);
      text(painter, kRight - 115, ry, 115, value);
      ry += kRow;
    }
    y = std::max(ly, ry) + 10;
  };

  header();
  // The ship-to address on the first page.
  painter.setFont(bold);
  text(painter, kLeft, y, 200, QStringLiteral("Ship to:"));
  y += kRow;
  painter.setFont(normal);
  for (const QString& line : Addr.Lines()) {
    text(painter, kLeft + 10, y, 300, line);
    y += kRow;
  }
  y += 12;

  const auto tableHeader = [&] {
    painter.setFont(bold);
    for (const Column& c : kColumns) text(painter, c.x, y, c.width, QString::fromLatin1(c.title), c.right);
    y += kRow;
    painter.drawLine(QPointF(kLeft, y), QPointF(kRight, y));
    y += 3;
    painter.setFont(normal);
  };
  tableHeader();
  for (const TPrtProdInfo& p : Prods) {
    // A row is 14 high, so the last one on a page starts at 786 at the latest. The page number is
    // raised before header prints it.
    if (y + kRow > kBottom) {
      device.newPage();
      ++page;
      header();
      tableHeader();
    }
    const QStringList row = cells(p);
    for (int i = 0; i < row.size(); ++i) text(painter, kColumns[i].x, y, kColumns[i].width, row.at(i), kColumns[i].right);
    y += kRow;
  }
  painter.drawLine(QPointF(kLeft, y + 2), QPointF(kRight, y + 2));
  painter.restore();
}

void TPrtPackInfo::PrintPackList(QPrinter& printer, QPainter& painter) const {
  draw(printer, painter);
}

void TPrtPackInfo::PDFPackList(const QString& FileName) const {
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dpi the scale in draw is 1, and with zero margins kLeft and kTop count from the
    // paper's corner.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("Packing list ") + Number);
    writer.setCreator(QStringLiteral("Tarnis Quorvane for Engineers"));
    QPainter painter;
    if (!painter.begin(&writer)) throw Exception(QStringLiteral("Unable to write the packing list"));
    draw(writer, painter);
    // Ending the painter finishes the document, so pdf is complete before it is written below.
    painter.end();
  }
  // Written whole or not at all: a half-written file never replaces an older one.
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
    throw Exception(QStringLiteral("Unable to write ") + FileName + QStringLiteral(": ") + file.errorString());
}
