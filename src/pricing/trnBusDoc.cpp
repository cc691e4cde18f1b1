/*
 * Builds a business PDF in memory and lays out the product part of it. Drawing goes through one
 * painter on an A4 writer, with positions given in centimetres from the sheet's top-left corner.
 * BeginDoc sets the defaults, NewPage creates the painter, the drawing calls follow, and EndDoc
 * returns the finished bytes. The section methods take a top edge y and return the bottom edge
 * they used, so a caller can stack them. Font name, size and italic live in fields shared by these
 * methods, which is why a section that changes them puts them back.
 */
#include "pricing/trnBusDoc.h"

#include "drawings/PdfFonts.h"
#include "drawings/PdfInfo.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "product/trnCompactBuild.h"
#include "product/trnProduct.h"
#include "utils/TextFormat.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include <algorithm>

namespace {

// Factor from centimetres to device units. It fits only because the writer's resolution is set to
// 72, which makes one unit one PDF point.
constexpr double kCm = kPdfPointsPerCm;
using A = PdfTextAlign;

QString yesNo(bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); }

// "Other (comment)" for the "other" code of a finish, legend or mask, else the code's name.
QString orOther(int32_t id, int32_t otherId, const QString& matlCmt, const QString& name) {
  // The "other" code differs by list: callers pass 11 for the surface finish and 10 for legends
  // and solder masks. The same material comment serves them all, so a finish with id 11 and the
  // comment "see drawing" prints "Other (see drawing)".
  return id == otherId ? QStringLiteral("Other (") + matlCmt + QLatin1Char(')') : name;
}

// Codes below 3 print as "No", 3 as a plain "Yes", and only higher codes show the layer's own
// name.
QString coverLayer(int32_t v, const QString& name) {
  return v < 3 ? QStringLiteral("No") : v == 3 ? QStringLiteral("Yes") : name;
}

// Zero and negative counts both print as "None".
QString countOrNone(int32_t n) { return n > 0 ? QString::number(n) : QStringLiteral("None"); }

// A text's lines; the product's texts end with a line break, which is no line of its own (else the
// stack-up diagram counts its lines from an empty last one and the description's columns split one
// line early).
QStringList textLines(const QString& text) {
  // "\r\n" stands first in the pattern so that a Windows line break counts once and leaves no
  // carriage return on the line. "a\r\nb\r\n" splits into "a", "b" and an empty string, and the
  // loop then drops the last. Blank lines in the middle stay, and an empty text gives an empty
  // list.
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n")));
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

// The logos live in this static library's resources, which must be registered by hand; the
// macro may not stand inside a namespace.
static void ensureLogoResources() {
  // A function-local static is initialised once, so the registration runs on the first call and
  // later calls cost next to nothing.
  static const bool done = [] {
    Q_INIT_RESOURCE(pricingdocs);
    return true;
  }();
  (void)done;
}

// Only the four listed offices have a company. Any other number throws, so callers get no fallback
// id to check for.
int32_t OfficeCompanyId(int32_t office) {
  switch (office) {
    case 1: return 304;
    case 3: return 306;
    case 7: return 4206;
    case 8: return 6478;
    default:
      throw Exception(QStringLiteral("Unrecognized sales office ID: %1").arg(office));
  }
}

// The ini key takes the kind exactly as passed, while the fallback uses it in lower case. A
// setting in the ini file therefore overrides the built-in pattern for one kind at a time.
QString OrderMailbox(const QString& kind) {
  return TIniFile(ConfigIniPath())
      .ReadString(QStringLiteral("BusinessDocuments"), QStringLiteral("OrderMailbox") + kind,
                  QStringLiteral("orders-%1@example.com").arg(kind.toLower()));
}

QString TermsOfSaleAddress(const QString& kind) {
  return TIniFile(ConfigIniPath())
      .ReadString(QStringLiteral("BusinessDocuments"), QStringLiteral("TermsOfSale") + kind,
                  QStringLiteral("https://example.com/terms/%1").arg(kind.toLower()));
}

// The name must match a known logo exactly, including case. Anything else gives a null image,
// which callers have to test for.
QImage OfficeLogo(const QString& name) {
  ensureLogoResources();
  for (const char* known : {"DARIR", "Brenvik", "Tarnis", "RFQ"})
    if (name == QLatin1String(known)) return QImage(QStringLiteral(":/pricing/logos/%1.png").arg(name));
  return QImage();
}

TBusDocWriter::TBusDocWriter(TBusDocServices& services) : fServices(services) {
  // The buffer is opened before the writer gets it, since the PDF bytes are written there while
  // pages are drawn.
  fBuffer.open(QIODevice::WriteOnly);
  fPdf = std::make_unique<QPdfWriter>(&fBuffer);
  // At 72 dots per inch a device unit equals a point. Another value would shift and scale
  // everything placed through kCm.
  fPdf->setResolution(72);
  // Zero margins put the origin at the paper's corner. On A4, 21 cm wide, content from 1.0 to 20.0
  // thus leaves 1 cm free on both sides.
  fPdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

TBusDocWriter::~TBusDocWriter() {
  // Covers a document dropped before EndDoc: a painter has to be ended while the device it paints
  // on still exists.
  if (fEngine && fEngine->isActive()) fEngine->end();
}

// Replaces the value when the key is already there, so each key occurs once, and otherwise appends
// it. Entries keep the order in which they were first set.
void TBusDocWriter::setInfo(const QString& key, const QString& value) {
  for (auto& e : fInfo)
    if (e.first == key) {
      e.second = value;
      return;
    }
  fInfo.emplace_back(key, value);
}

void TBusDocWriter::BeginDoc() {
  fBegun = true;
  SetAuthor(fServices.UserName());
  setInfo(QStringLiteral("Creator"), GetVersionInfoValue(QStringLiteral("InternalName")));
  // The font fields are set directly because the painter does not exist until the first NewPage,
  // which applies them.
  fFont = QStringLiteral("Arial");
  fSize = 6;
  fItalic = false;
}

void TBusDocWriter::NewPage() {
  if (!fHasPage) {
    // Starting a painter on the writer already opens the first page. Calling newPage() here as
    // well would leave a blank sheet in front.
    fEngine = std::make_unique<QPainter>(fPdf.get());
    fHasPage = true;
  } else {
    fPdf->newPage();
  }
  // Pen and brush return to their defaults on each page, so a silver fill does not carry over. The
  // font does, because it is applied again from the fields.
  fEngine->setRenderHint(QPainter::Antialiasing, true);
  fEngine->setPen(QPen(Qt::black, 0.1));
  fEngine->setBrush(Qt::NoBrush);
  applyFont();
}

QByteArray TBusDocWriter::EndDoc() {
  // A document with nothing drawn still gets one blank page, which also guarantees a painter for
  // the end() call below.
  if (!fHasPage) NewPage();
  // Ending the painter makes the writer complete the PDF, so it must come before the buffer is
  // read. The bytes stay readable after the buffer is closed.
  fEngine->end();
  fBuffer.close();
  TPdfInfoEntries entries;
  // Entries with an empty value are left out of the PDF information instead of being written
  // blank.
  for (const auto& e : fInfo)
    if (!e.second.isEmpty()) entries.push_back(e);
  return SetPdfInformation(fBuffer.data(), entries, currentDateTime());
}

void TBusDocWriter::applyFont() {
  // Without a painter the setters only store their value, and NewPage picks it up. Bold is false
  // here because Text takes it per call.
  if (fEngine) fEngine->setFont(PdfFont(fFont, fSize, false, fItalic));
}
void TBusDocWriter::SetFontSize(double points) {
  fSize = points;
  applyFont();
}
void TBusDocWriter::SetFontName(const QString& name) {
  fFont = name;
  applyFont();
}
void TBusDocWriter::SetItalic(bool on) {
  fItalic = on;
  applyFont();
}
void TBusDocWriter::SetSilverFill(bool on) {
  // The fill stays on for later shapes until it is switched off or a new page starts. Unlike the
  // font it has no field, so a call before the first page has no effect.
  if (fEngine) fEngine->setBrush(on ? QBrush(QColor(192, 192, 192)) : QBrush(Qt::NoBrush));
}

double TBusDocWriter::Text(double l, double t, double r, double b, const QString& s, bool bold,
                           PdfTextAlign h, PdfTextAlign v, bool frame) {
  // With no page yet nothing is drawn, and the box's own bottom edge comes back as the result.
  if (!fEngine) return b;
  return PdfDrawTextCm(*fEngine, {l, t, r, b}, s, bold, h, v, frame);
}

void TBusDocWriter::Line(double x1, double y1, double x2, double y2) {
  if (fEngine) fEngine->drawLine(QPointF(x1 * kCm, y1 * kCm), QPointF(x2 * kCm, y2 * kCm));
}

void TBusDocWriter::DrawPicture(const QImage& image, double l, double t, double r, double b) {
  if (!fEngine || image.isNull()) return;
  const QRectF box(QPointF(l * kCm, t * kCm), QPointF(r * kCm, b * kCm));
  // Scales to the largest size that fits the box without distortion, then centres it. A 400 x 200
  // image in a 10 x 10 cm box becomes 10 x 5 cm with 2.5 cm free above and below.
  QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
  QRectF target(QPointF(0, 0), size);
  target.moveCenter(box.center());
  fEngine->drawImage(target, image);
}

void TBusDocWriter::DrawLogo(const QString& name, double l, double t, double r, double b) {
  const QImage logo = OfficeLogo(name);
  if (logo.isNull() || !fEngine) return;
  // Recorded only after the checks above, so the list holds the logos really drawn, not those
  // merely asked for.
  LogosDrawn << name;
  // Named images keep their aspect and sit at the box's top-left corner.
  const QRectF box(QPointF(l * kCm, t * kCm), QPointF(r * kCm, b * kCm));
  const QSizeF size = QSizeF(logo.size()).scaled(box.size(), Qt::KeepAspectRatio);
  fEngine->drawImage(QRectF(box.topLeft(), size), logo);
}

// Takes 0.5 cm: the title in 8 point and a rule beneath it, whose position is returned as the
// start of the content. An empty title draws just the rule. The caller's font size is restored.
double TBusDocWriter::SectionHeading(const QString& title, double y) {
  const double saved = fSize;
  SetFontSize(8);
  if (!title.isEmpty()) Text(1.0, y, 20.0, y + 0.5, title, true, A::Centre);
  Line(1.0, y + 0.5, 20.0, y + 0.5);
  SetFontSize(saved);
  return y + 0.5;
}

QString TBusDocWriter::OfficeBlock(int32_t office) {
  // Resolved before the stored text is looked at, so an unknown office throws even when a block is
  // already there.
  const int32_t company = OfficeCompanyId(office);
  // A text that is already set is returned as it stands. When no company row is found it stays
  // empty, and the next call looks again.
  if (OfficeBlockText.isEmpty()) {
    MemTable* t = fServices.OfficeByCompany(company);
    if (t && !t->IsEmpty()) {
      t->First();
      auto f = [&](const char* name) { return t->FieldByName(QString::fromLatin1(name)).AsString(); };
      bool ok = false;
      // A country id that is not a number is passed on as 0.
      const int32_t country = f("countryid").toInt(&ok);
      OfficeBlockText = f("name") + QStringLiteral("\r\n") + f("address") + QStringLiteral(", ") +
                        FormatPostalAddress(f("postcode"), f("city"), ok ? country : 0, false, true) +
                        QStringLiteral("\r\nPhone: ") + f("phone") + QStringLiteral("       ") +
                        f("email") + QStringLiteral("\r\nVAT/Org #: ") + f("vat");
    }
  }
  return OfficeBlockText;
}

// Keeps names within their column. 45 characters pass unchanged, while 46 or more become the first
// 45 plus "...", 48 in all.
QString TBusDocWriter::ShortText(const QString& s) {
  return s.size() <= 45 ? s : s.left(45) + QStringLiteral("...");
}

double TBusDocWriter::ProductSection(TtrnProduct& prod, double y) {
  const double saved = fSize;
  SetFontSize(6);
  const double y0 = SectionHeading(QStringLiteral("Product identification"), y);
  Text(1.0, y0, 4.2, y0 + 0.4, QStringLiteral("Product name"), true);
  Text(4.2, y0, 10.5, y0 + 0.4, ShortText(prod.Name()));
  Text(10.6, y0, 13.5, y0 + 0.4, QStringLiteral("Product number"), true);
  Text(13.5, y0, 20.0, y0 + 0.4, prod.ProdNr());
  const double y1 = y0 + 0.4;
  if (!prod.Article().isEmpty()) {
    Text(1.0, y1, 4.2, y1 + 0.4, QStringLiteral("Article"), true);
    Text(4.2, y1, 10.5, y1 + 0.4, ShortText(prod.Article()));
  }
  if (!prod.Description().isEmpty()) {
    Text(10.6, y1, 13.5, y1 + 0.4, QStringLiteral("Description"), true);
    Text(13.5, y1, 20.0, y1 + 0.4, ShortText(prod.Description()));
  }
  // The 0.8 cm step is taken even when article and description are both empty, so the
  // specifications start at the same height for every product.
  const double y2 = SectionHeading(QStringLiteral("Product specifications"), y1 + 0.8);
  double end;
  // The first matching kind wins, and a product that is none of the three falls through to the
  // free-text layout.
  if (prod.IsBoard())
    end = BoardSpecs(prod, false, y2);
  else if (prod.IsStencil())
    end = StencilSpecs(prod, y2);
  else if (prod.IsAssy())
    end = AssySpecs(prod, y2);
  else
    end = OtherSpecs(prod, y2);
  SetFontSize(saved);
  return end;
}

// Fills a fixed grid of 25 rows of 0.4 cm, 10 cm in all. Rows that do not apply stay blank instead
// of closing up, so a value keeps its place on every sheet. InAssy leaves the strip from 15 to 20
// cm free for the assembly column.
double TBusDocWriter::BoardSpecs(TtrnProduct& p, bool InAssy, double y) {
  // Rows count from 1: row(1) is y itself and row(25) is y + 9.6.
  auto row = [&](int i) { return y + 0.4 * (i - 1); };
  auto label = [&](int i, const QString& s) { Text(1.0, row(i), 4.2, row(i) + 0.4, s, true); };
  auto right = [&](int i, const QString& l, const QString& v) {
    Text(10.6, row(i), 13.5, row(i) + 0.4, l, true);
    Text(13.5, row(i), 14.7, row(i) + 0.4, v);
  };
  // The two columns hold top and bottom values, but also outer and inner, plated and unplated, or
  // blind top and blind bottom, depending on the header row above.
  auto pair = [&](int i, const QString& top, const QString& bot) {
    Text(4.2, row(i), 5.7, row(i) + 0.4, top, false, A::Centre);
    Text(6.0, row(i), 7.5, row(i) + 0.4, bot, false, A::Centre);
  };
  auto wide = [&](int i, const QString& s) { Text(4.2, row(i), 10.5, row(i) + 0.4, s); };
  const TCompactBuild B = p.Builds(0);
  const bool free = p.FreeStackup();
  // Boards with one or two layers have no inner layers, so their inner columns stay empty and no
  // stack-up diagram is drawn.
  const bool inner = p.Layers() > 2;
  const bool flex = p.IsFlex() || p.IsRigidFlex();

  label(1, (p.IsPanel() ? QStringLiteral("Panel") : QStringLiteral("Board")) + QStringLiteral(" size (mm)"));
  Text(4.2, row(1), 5.4, row(1) + 0.4, p.SizeXStr(), false, A::Centre);
  Text(5.4, row(1), 5.8, row(1) + 0.4, QStringLiteral("X"), true, A::Centre);
  Text(5.8, row(1), 7.0, row(1) + 0.4, p.SizeYStr(), false, A::Centre);
  label(2, QStringLiteral("Stackup"));
  wide(2, QString::number(p.Layers()) + QStringLiteral(" layer: ") + p.StyleName());
  // The flag is printed inverted: a free stack-up means the build is not constrained.
  right(2, QStringLiteral("Constrained build"), free ? QStringLiteral("No") : QStringLiteral("Yes"));
  Text(4.2, row(3), 5.7, row(3) + 0.4, QStringLiteral("Thickness"), true);
  Text(5.7, row(3), 6.9, row(3) + 0.4, p.StackupThick(false));
  Text(6.9, row(3), 8.8, row(3) + 0.4, QStringLiteral("Cu thickness"), true);
  Text(8.8, row(3), 10.5, row(3) + 0.4, p.CopperThick());
  Text(4.2, row(4), 5.7, row(4) + 0.4, QStringLiteral("Material"), true);
  Text(5.7, row(4), 10.5, row(4) + 0.4, p.StackupMatl());
  // The rigid-flex kinds count as flex too: asked first, or they would print as a flex laminate.
  if (p.IsRigidFlex())
    wide(5, QStringLiteral("Rigid-flex, ") + QString::number(p.FlexLayers()) + QStringLiteral(" layer") +
                (p.FlexLayers() > 1 ? QStringLiteral("s") : QString()));
  else if (p.IsFlex())
    wide(5, QStringLiteral("Flexible laminate"));
  else if (p.IsMBB())
    wide(5, QStringLiteral("Metal-based laminate"));
  // Class 4 is the internal code for "2+"; other classes print as their number.
  right(5, QStringLiteral("Performance class"),
        p.IPCClass() == 4 ? QStringLiteral("2+") : QString::number(p.IPCClass()));
  // Derived from the finish name alone: "non-RoHS" in any letter case gives "No", and a name that
  // does not mention it gives "Yes".
  right(6, QStringLiteral("RoHS compliant"),
        yesNo(!p.FinishName().contains(QLatin1String("non-RoHS"), Qt::CaseInsensitive)));
  label(7, QStringLiteral("Surface finish"));
  wide(7, orOther(p.FinishID(), 11, p.MatlCmt(), p.FinishName()));
  right(7, p.IsPanel() ? QStringLiteral("Boards/panel") : QStringLiteral("Panelized"),
        p.IsPanel() ? QString::number(p.BrdsOnPanel()) : QStringLiteral("No"));
  right(8, QStringLiteral("Scoring"), yesNo(p.Scoring()));
  Text(4.2, row(9), 5.7, row(9) + 0.4, QStringLiteral("Top"), true, A::Centre);
  Text(6.0, row(9), 7.5, row(9) + 0.4, QStringLiteral("Bottom"), true, A::Centre);
  right(9, QStringLiteral("El-test"), yesNo(p.Eltest()));
  label(10, QStringLiteral("Notation"));
  pair(10, orOther(p.LegendTopID(), 10, p.MatlCmt(), p.LegendTopName()),
       orOther(p.LegendBotID(), 10, p.MatlCmt(), p.LegendBotName()));
  right(10, QStringLiteral("Buried vias"), yesNo(p.BuriedDepths() >= 1));
  label(11, QStringLiteral("Solder mask"));
  pair(11, orOther(p.SolderTopID(), 10, p.MatlCmt(), p.SolderTopName()),
       orOther(p.SolderBotID(), 10, p.MatlCmt(), p.SolderBotName()));
  right(11, QStringLiteral("Microvias"), yesNo(p.Microvias()));
  label(12, QStringLiteral("Hard gold (cm²)"));
  // Areas are compared with a small tolerance instead of exact zero, so a rounding remainder such
  // as 0.00005 still prints "No".
  pair(12, std::abs(p.GoldAreaTop()) <= 0.0001f ? QStringLiteral("No") : p.GoldAreaTopStr(),
       std::abs(p.GoldAreaBot()) <= 0.0001f ? QStringLiteral("No") : p.GoldAreaBotStr());
  right(12, QStringLiteral("Via protection"),
        p.ViaFilling() < 1 ? QStringLiteral("No") : QStringLiteral("Type ") + QString::number(p.ViaFilling()));
  label(13, QStringLiteral("Peel-off mask"));
  pair(13, yesNo(p.PeelOffTop()), yesNo(p.PeelOffBot()));
  right(13, QStringLiteral("Plated slots"), yesNo(p.PlatedSlots()));
  if (flex) {
    label(14, QStringLiteral("Flex cover layer"));
    pair(14, coverLayer(p.CoverLayerTop(), p.CoverLayerTopName()),
         coverLayer(p.CoverLayerBot(), p.CoverLayerBotName()));
  }
  right(14, QStringLiteral("Impedance control"), yesNo(p.ImpCtl()));
  right(15, QStringLiteral("Carbon print"), yesNo(p.Carbon()));
  Text(4.0, row(16), 5.9, row(16) + 0.4, QStringLiteral("Outer layers"), true, A::Centre);
  if (inner) Text(5.9, row(16), 7.6, row(16) + 0.4, QStringLiteral("Inner layers"), true, A::Centre);
  right(16, QStringLiteral("Kapton tape"), yesNo(p.Kapton()));
  label(17, QStringLiteral("Min. track (mm)"));
  pair(17, p.TrackOStr(), inner ? p.TrackIStr() : QString());
  right(17, QStringLiteral("Countersink holes"), yesNo(p.Countersink()));
  label(18, QStringLiteral("Min. clearance (mm)"));
  pair(18, p.ClearOStr(), inner ? p.ClearIStr() : QString());
  right(18, QStringLiteral("Depth routing"), yesNo(p.DepthRoutT() || p.DepthRoutB()));
  label(19, QStringLiteral("Min. annular ring (mm)"));
  pair(19, p.RingOStr(), inner ? p.RingIStr() : QString());
  right(19, QStringLiteral("Beveled edge"), yesNo(p.Bevel()));
  label(20, QStringLiteral("Min. hole dia (mm)"));
  Text(4.2, row(20), 5.7, row(20) + 0.4, p.MinThruStr());
  right(20, QStringLiteral("Castellated holes"), yesNo(p.HalfMoon()));
  right(21, QStringLiteral("IPC-1602 pkg"), yesNo(p.Pkg1601()));
  Text(4.2, row(22), 5.7, row(22) + 0.4, QStringLiteral("Plated"), true, A::Centre);
  Text(6.0, row(22), 7.5, row(22) + 0.4, QStringLiteral("Unplated"), true, A::Centre);
  // Printed for panels only. "Yes" needs both at least two boards on the panel and no ban on
  // X-outs, so a panel with a single board says "No".
  if (p.IsPanel())
    right(22, QStringLiteral("Allow X-out in pnl"), yesNo(!(p.NoXOut() || p.BrdsOnPanel() < 2)));
  label(23, QStringLiteral("Through hole counts"));
  pair(23, countOrNone(p.HolesPT()), countOrNone(p.HolesNP()));
  if (flex) right(23, QStringLiteral("Flex stiffener"), yesNo(p.StiffenerTop() || p.StiffenerBot()));
  Text(4.2, row(24), 5.7, row(24) + 0.4, QStringLiteral("Blind top"), true, A::Centre);
  Text(5.8, row(24), 7.7, row(24) + 0.4, QStringLiteral("Blind bottom"), true, A::Centre);
  // Either request brings up both rows, so the one not asked for is shown as an explicit "No".
  if (p.MeasureHoleCu() || p.MeasureSolder()) {
    right(24, QStringLiteral("Measure hole Cu"), yesNo(p.MeasureHoleCu()));
    right(25, QStringLiteral("Measure SM thick"), yesNo(p.MeasureSolder()));
  }
  label(25, QStringLiteral("Blind hole counts"));
  pair(25, countOrNone(p.HolesBT()), countOrNone(p.HolesBB()));
  const double end = y + 25 * 0.4;

  // The diagram appears only for a constrained multilayer board on its own sheet. Within an
  // assembly the same strip carries the assembly data.
  if (inner && !free && !InAssy) {
    QStringList lines = textLines(B.StackupText());
    // Removes the two lines before the last one and keeps the last: of a, b, c, d, e there remain
    // a, b, e. The size check means at least two lines are left.
    if (lines.size() > 3) {
      lines.removeAt(lines.size() - 2);
      lines.removeAt(lines.size() - 2);
    }
    if (!lines.isEmpty()) {
      Text(15.0, y, 20.0, y + 0.4, QStringLiteral("Stackup diagram"), true);
      const QString savedFont = fFont;
      const double savedSize = fSize;
      // The name is set on the field alone because the SetFontSize that follows applies both
      // together. The diagram needs a fixed-width font for its columns to line up.
      fFont = QStringLiteral("Courier New");
      SetFontSize(5);
      Text(15.0, y + 0.4, 20.0, end, lines.join(QStringLiteral("\r\n")), false, A::Leading, A::Leading);
      fFont = savedFont;
      SetFontSize(savedSize);
    }
  }
  return end;
}

// Draws the underlying board's grid on the left and the assembly data in a strip from 15 to 20 cm.
// If the board cannot be found or loaded, the left side stays empty and the strip is still drawn.
double TBusDocWriter::AssySpecs(TtrnProduct& prod, double y) {
  // Left equal to y when no board is drawn, which is tested further down to choose a height.
  double end = y;
  const int32_t id = fServices.ProductId(prod.BasedOn());
  if (id > 0) {
    std::unique_ptr<TtrnProduct> board = fServices.LoadProduct(id);
    if (board) end = BoardSpecs(*board, true, y);
  }
  const double saved = fSize;
  SetFontSize(8);
  Text(15.0, y, 20.0, y + 0.5, QStringLiteral("PCB Assembly specs"), true, A::Centre);
  Line(15.0, y + 0.5, 20.0, y + 0.5);
  SetFontSize(saved);
  double r = y + 0.5;
  // Each call moves r down by 0.4, so the order of calls is the order on paper. Right-aligned
  // numbers end at 19.3, the same edge as the sum line drawn above the total.
  auto row = [&](const QString& l, const QString& v, A align = A::Leading) {
    Text(15.0, r, 18.2, r + 0.4, l, true);
    Text(18.2, r, align == A::Trailing ? 19.3 : 20.0, r + 0.4, v, false, align);
    r += 0.4;
  };
  auto full = [&](const QString& s, bool bold) {
    Text(15.0, r, 20.0, r + 0.4, s, bold);
    r += 0.4;
  };
  row(QStringLiteral("PCB product number"), prod.BasedOn());
  r += 0.2;
  full(QStringLiteral("Component counts per board"), true);
  row(QStringLiteral("PnP components top"), QString::number(prod.CmpSMT()), A::Trailing);
  row(QStringLiteral("PnP components bot"), QString::number(prod.CmpSMB()), A::Trailing);
  row(QStringLiteral("Non-PnP components"), QString::number(prod.CmpPTH()), A::Trailing);
  Line(18.2, r, 19.3, r);
  row(QStringLiteral("Total components"), QString::number(prod.CmpSMT() + prod.CmpSMB() + prod.CmpPTH()),
      A::Trailing);
  r += 0.2;
  row(QStringLiteral("Different components"), QString::number(prod.CmpVar()));
  full(QStringLiteral("PCB Assembly in accordance"), false);
  full(QStringLiteral("with supplied Bill of Materials"), false);
  r += 0.2;
  // For an assembly the electrical test flag is printed as function testing.
  row(QStringLiteral("Function testing"), yesNo(prod.Eltest()));
  row(QStringLiteral("Conformal coating"), yesNo(!prod.AssyCoating().isEmpty()));
  r += 0.2;
  // The flag that means frame protection on a stencil decides here whether the note about bare
  // board cost is shown.
  if (prod.ProtectFrame()) {
    SetItalic(true);
    full(QStringLiteral("Note:"), true);
    full(QStringLiteral("Cost of bare PCBs not included in price"), false);
    r += 0.2;
    SetItalic(false);
  }
  // Without a board grid the section gets a height of 9 cm. The strip's fixed rows reach at most y
  // + 6.7, which leaves room for the additional info.
  if (end <= y) end = y + 9.0;
  if (!ExtraInfo.isEmpty()) {
    Text(15.0, r, 20.0, r + 0.4, QStringLiteral("Additional info"), true);
    Text(15.0, r + 0.4, 20.0, end, ExtraInfo, false, A::Leading, A::Leading);
  }
  // Divider between board and assembly data, held 0.2 cm short of the section at both ends.
  Line(14.8, y + 0.2, 14.8, end - 0.2);
  return end;
}

// Four rows of 0.4 cm, so the section ends at y + 1.6. Additional info shares that height on the
// right, which leaves its text 1.2 cm.
double TBusDocWriter::StencilSpecs(TtrnProduct& p, double y) {
  auto r = [&](int i) { return y + 0.4 * (i - 1); };
  Text(1.0, r(1), 4.2, r(1) + 0.4, QStringLiteral("Stencil size (mm)"), true);
  Text(4.2, r(1), 5.4, r(1) + 0.4, p.SizeXStr(), false, A::Centre);
  Text(5.4, r(1), 5.8, r(1) + 0.4, QStringLiteral("X"), true, A::Centre);
  Text(5.8, r(1), 7.0, r(1) + 0.4, p.SizeYStr(), false, A::Centre);
  Text(8.2, r(1), 10.9, r(1) + 0.4, QStringLiteral("Coated"), true);
  Text(10.9, r(1), 11.6, r(1) + 0.4, yesNo(p.Coated()));
  Text(1.0, r(2), 4.2, r(2) + 0.4, QStringLiteral("Thickness (um)"), true);
  Text(4.2, r(2), 8.2, r(2) + 0.4, QString::number(p.StencilThickness()));
  Text(8.2, r(2), 11.6, r(2) + 0.4, QStringLiteral("Polish"), true);
  Text(10.9, r(2), 11.6, r(2) + 0.4, yesNo(p.Polish()));
  Text(1.0, r(3), 4.2, r(3) + 0.4, QStringLiteral("Layer"), true);
  Text(4.2, r(3), 8.2, r(3) + 0.4, p.Layer());
  Text(8.2, r(3), 10.9, r(3) + 0.4, QStringLiteral("Frame protection"), true);
  Text(10.9, r(3), 11.6, r(3) + 0.4, yesNo(p.ProtectFrame()));
  Text(1.0, r(4), 4.2, r(4) + 0.4, QStringLiteral("Reduction (%)"), true);
  // A reduction of 0 means the apertures are taken as drawn, so words are printed instead of a
  // number.
  Text(4.2, r(4), 11.6, r(4) + 0.4,
       p.Reduction() == 0 ? QStringLiteral("As in Gerber") : QString::number(p.Reduction()));
  if (!p.Fiducials().isEmpty()) {
    Text(8.2, r(4), 10.9, r(4) + 0.4, QStringLiteral("Fiducials etched on"), true);
    Text(10.9, r(4), 11.6, r(4) + 0.4, p.FidSideStr());
  }
  const double end = r(4) + 0.4;
  if (!ExtraInfo.isEmpty()) {
    Text(12.0, y, 20.0, y + 0.4, QStringLiteral("Additional info"), true);
    Text(12.0, y + 0.4, 20.0, end, ExtraInfo, false, A::Leading, A::Leading);
  }
  return end;
}

// Prints the product's own text in a block of fixed size, ending at y + 10.4 however short the
// text is.
double TBusDocWriter::OtherSpecs(TtrnProduct& prod, double y) {
  Text(1.0, y, 20.0, y + 0.4, QStringLiteral("Product description"), true);
  const double t = y + 0.4;
  QStringList first;
  for (const QString& line : textLines(prod.ProductInfo())) {
    bool drop = false;
    // These lines repeat what ProductSection prints under the identification heading, so they are
    // dropped by their prefix, whatever the letter case.
    for (const char* head : {"Product number: ", "Product name: ", "Article: ", "Description: "})
      drop = drop || line.startsWith(QLatin1String(head), Qt::CaseInsensitive);
    if (!drop) first << line;
  }
  QStringList second;
  // Up to 26 lines stay in one column; 27 become 25 and 2. Taking lines from the end and
  // prepending them keeps their reading order.
  if (first.size() > 26)
    while (first.size() > 25) second.prepend(first.takeLast());
  Text(1.0, t, 10.0, t + 10.0, first.join(QStringLiteral("\r\n")), false, A::Leading, A::Leading);
  // The picture and the second text column share the right half, and a picture takes precedence.
  const QImage picture = fServices.ProductPicture(prod);
  if (!picture.isNull())
    DrawPicture(picture, 10.0, t, 20.0, t + 10.0);
  else
    Text(10.0, t, 20.0, t + 10.0, second.join(QStringLiteral("\r\n")), false, A::Leading, A::Leading);
  return t + 10.0;
}
