/*
 * Draws PDF pages in millimetres with y up, through a QPainter on a QPdfWriter that writes into a
 * memory buffer. AddPage starts a page and resets the drawing state. Shape methods such as Line
 * and Arc only extend fPath; Stroke, Fill and StrokeAndFill paint it and empty it, while text goes
 * to the page at once. Dimensions, callouts and tables are built from these basic calls. ToStream
 * ends the document, so drawing and info() calls have to come before it.
 */
#include "drawings/PDFCore.h"

#include "drawings/PdfFonts.h"
#include "drawings/PdfInfo.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QTransform>

#include <cmath>

TPdfColor PdfDrawColor = 0;

namespace {

// Red is in the lowest byte: 0x0000FF gives (255, 0, 0), not blue.
QColor toQColor(TPdfColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The tolerance follows the smaller of the two values: near 100 it is 0.000125. Beside an exact
// zero only zero matches.
bool sameCoord(float a, float b) {
  const float m = std::min(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= 1.25e-6f * m;
}
bool samePoint(TPointF a, TPointF b) { return sameCoord(a.X, b.X) && sameCoord(a.Y, b.Y); }

// Clears the tiny remainders of sine and cosine: cos(90°) comes out near 6e-17 and becomes 0, so
// quarter turns stay exact.
double round6(double v) { return std::round(v * 1e6) / 1e6; }

// Portrait sizes in points, in the order of TPdfPageSize.
constexpr double kSheets[8][2] = {{595, 842},  {419, 595},   {842, 1190}, {1190, 1683},
                                  {1683, 2382}, {2382, 3369}, {612, 792},  {612, 1008}};

bool isBreak(QChar c) {
  return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char(' ') ||
         c == QLatin1Char('-');
}

QString trimLine(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s.at(b).unicode() <= 32) ++b;
  while (e > b && s.at(e - 1).unicode() <= 32) --e;
  return s.mid(b, e - b);
}

}  // namespace

TPdfDoc::TPdfDoc() {
  fBuffer.open(QIODevice::WriteOnly);
  fWriter = std::make_unique<QPdfWriter>(&fBuffer);
  // At 72 dots per inch one painter unit is one point, the unit that kPdfK converts millimetres
  // to.
  fWriter->setResolution(72);
  fWriter->setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
  fWriter->setPageLayout(QPageLayout(QPageSize(QSizeF(595, 842), QPageSize::Point),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  fCanvasFont = PdfFont(fFontName, fFontSize);
}

TPdfDoc::~TPdfDoc() {
  if (fPainter && fPainter->isActive()) fPainter->end();
}

void TPdfDoc::AddPage(TPdfPageSize PageSize, bool Landscape) {
  double w = kSheets[int(PageSize)][0], h = kSheets[int(PageSize)][1];
  if (Landscape) std::swap(w, h);
  // The sides are already swapped for landscape, so the layout stays Portrait; Qt would swap them
  // again. ExactMatch keeps a standard size close to the given one from taking its place. The
  // layout applies to the page begun next, so it is set before the painter or newPage() begins
  // that page.
  fWriter->setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  // Starting the painter opens the first page by itself; a newPage() here would leave an empty
  // sheet in front.
  if (!fHasPage) {
    fPainter = std::make_unique<QPainter>(fWriter.get());
    fHasPage = true;
  } else {
    fWriter->newPage();
  }
  fPage = Landscape ? TMargins::Create(float(w / kPdfK), float(h / kPdfK), 10, 20, 10, 10)
                    : TMargins::Create(float(w / kPdfK), float(h / kPdfK), 20, 10, 10, 10);
  // The one flip of the document: millimetre drawings have y up, the device has it down.
  fPainter->setWorldTransform(QTransform(1, 0, 0, -1, 0, h));
  fPainter->setRenderHint(QPainter::Antialiasing, true);
  // Nothing carries over from the page before: an unpainted path is dropped, and font, colours and
  // line style return to their defaults. Callers therefore choose their font size after AddPage.
  fPath = QPainterPath();
  fPath.setFillRule(Qt::WindingFill);
  fCurrPt = NoPoint;
  fFontColor = kPdfBlack;
  fFontName = QStringLiteral("Times");
  fFontSize = 10;
  canvasFont(false);
  fCap = Qt::RoundCap;
  fJoin = Qt::RoundJoin;
  SetLineWidth(kPdfW);
  SetStrokeColor(kPdfBlack);
  SetFillColor(kPdfBlack);
}

QByteArray TPdfDoc::ToStream() {
  if (!fResult.isEmpty()) return fResult;
  if (!fHasPage) AddPage(TPdfPageSize::A4, false);  // a PDF needs one page
  // Qt writes the rest of the file on end(), so the buffer is complete only after it.
  fPainter->end();
  fBuffer.close();
  fResult = SetPdfInformation(fBuffer.data(), fInfo, currentDateTime());
  return fResult;
}

// ---- canvas state

void TPdfDoc::SetFillColor(TPdfColor c) {
  // fFillColor is the colour the caller chose, the canvas colour the one paintPath uses.
  // InvertColor changes only the canvas, and UnInvertColor copies the chosen colour back. The
  // stroke colour works likewise.
  fFillColor = c;
  setCanvasFill(c);
}
void TPdfDoc::SetStrokeColor(TPdfColor c) {
  fStrokeColor = c;
  setCanvasStroke(c);
}
void TPdfDoc::SetLineWidth(float w) {
  fLineWidth = w;
  fCanvasLineWidth = w;
}
void TPdfDoc::SetCanvasLineWidth(float w) { fCanvasLineWidth = w; }
void TPdfDoc::setCanvasFill(TPdfColor c) { fCanvasFill = c; }
void TPdfDoc::setCanvasStroke(TPdfColor c) { fCanvasStroke = c; }
void TPdfDoc::SetLineCap(TPdfLineCap c) {
  fCap = c == TPdfLineCap::Round ? Qt::RoundCap : c == TPdfLineCap::Square ? Qt::SquareCap : Qt::FlatCap;
}
void TPdfDoc::SetLineJoin(TPdfLineJoin j) {
  fJoin = j == TPdfLineJoin::Round ? Qt::RoundJoin : Qt::MiterJoin;
}

void TPdfDoc::canvasFont(bool bold) { fCanvasFont = PdfFont(fFontName, fFontSize, bold); }

void TPdfDoc::InvertColor() {
  // Decided by fFillColor and not by the canvas colour, so a second call gives the same result
  // instead of switching back.
  const TPdfColor c = (fFillColor & 0xFFFFFF) == 0xFFFFFF ? PdfDrawColor : kPdfWhite;
  setCanvasFill(c);
  setCanvasStroke(c);
}

void TPdfDoc::UnInvertColor() {
  setCanvasFill(fFillColor);
  setCanvasStroke(fStrokeColor);
}

// ---- paths

void TPdfDoc::moveTo(TPointF p) {
  fPath.moveTo(pt(p));
  fCurrPt = p;
}
void TPdfDoc::MoveTo(TPointF p) { moveTo(p); }

void TPdfDoc::CurveTo(TPointF c1, TPointF c2, TPointF p) {
  fPath.cubicTo(pt(c1), pt(c2), pt(p));
  fCurrPt = p;
}

void TPdfDoc::Line(TPointF p1) {
  fPath.lineTo(pt(p1));
  fCurrPt = p1;
}

void TPdfDoc::Line(TPointF p0, TPointF p1) {
  // Starts a new subpath only if p0 is not where the path stands. Line(a, b) and Line(b, c) thus
  // make one polyline with a proper join at b.
  if (!samePoint(fCurrPt, p0) || fPath.elementCount() == 0) moveTo(p0);
  Line(p1);
}

// Adds one Bézier curve whose control points lie on the tangents at p0 and p1. For a = (1, 0) and
// b = (0, 1), q1 and q2 are 1, k2 is 4/3 * (sqrt(2) - 1), about 0.5523, and the control points are
// (1, 0.5523) and (0.5523, 1). The divisor is zero when p0, p1 and c lie on one line, so Arc
// passes at most a quarter turn.
void TPdfDoc::quarterArc(TPointF p0, TPointF p1, TPointF c, bool CW) {
  const double aX = p0.X - c.X, aY = p0.Y - c.Y, bX = p1.X - c.X, bY = p1.Y - c.Y;
  const double q1 = aX * aX + aY * aY;
  const double q2 = q1 + aX * bX + aY * bY;
  double k2 = 4.0 / 3.0 * (std::sqrt(std::fabs(2 * q1 * q2)) - q2) / (aX * bY - aY * bX);
  if ((CW && k2 > 0) || (!CW && k2 < 0)) k2 = -k2;
  CurveTo({float(c.X + aX - k2 * aY), float(c.Y + aY + k2 * aX)},
          {float(c.X + bX + k2 * bY), float(c.Y + bY - k2 * bX)}, p1);
}

void TPdfDoc::Arc(TPointF p0, TPointF p1, TPointF pC, bool CW) {
  // Ends closer than 0.1 mm get a straight line, so an arc from a point back to itself is not a
  // full circle; Circle uses four arcs for that.
  if (std::hypot(p1.X - p0.X, p1.Y - p0.Y) < 0.1) {
    Line(p0, p1);
    return;
  }
  if (!samePoint(fCurrPt, p0) || fPath.elementCount() == 0) moveTo(p0);
  // One curve approximates up to a quarter turn; longer sweeps, and the half turn whose
  // formula divides by zero, go in equal pieces that still end exactly at p1.
  const double a0 = std::atan2(p0.Y - pC.Y, p0.X - pC.X);
  const double a1 = std::atan2(p1.Y - pC.Y, p1.X - pC.X);
  // The loops bring the sweep to the sign of the direction. Clockwise from 0° to 90° it starts at
  // 90° and becomes -270°, which makes three pieces.
  double sweep = a1 - a0;  // counter-clockwise
  if (CW) {
    while (sweep >= 0) sweep -= 2 * M_PI;
  } else {
    while (sweep <= 0) sweep += 2 * M_PI;
  }
  const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
  const double r0 = std::hypot(p0.X - pC.X, p0.Y - pC.Y);
  const double r1 = std::hypot(p1.X - pC.X, p1.Y - pC.Y);
  TPointF from = p0;
  for (int i = 1; i <= pieces; ++i) {
    TPointF to = p1;
    if (i < pieces) {
      const double t = double(i) / pieces;
      // If p0 and p1 are not equally far from the centre, the radius changes evenly on the way, so
      // the pieces still meet p1.
      const double a = a0 + sweep * t, r = r0 + (r1 - r0) * t;
      to = {float(pC.X + r * std::cos(a)), float(pC.Y + r * std::sin(a))};
    }
    quarterArc(from, to, pC, CW);
    from = to;
  }
  fCurrPt = p1;
}

void TPdfDoc::Circle(TPointF p, float r) {
  const TPointF e{p.X + r, p.Y}, n{p.X, p.Y + r}, w{p.X - r, p.Y}, s{p.X, p.Y - r};
  Arc(e, n, p, false);
  Arc(n, w, p, false);
  Arc(w, s, p, false);
  Arc(s, e, p, false);
}

void TPdfDoc::Rectangle(TPointF p, float w, float h) {
  fPath.addRect(QRectF(pt(p), QSizeF(w * kPdfK, h * kPdfK)));
  fCurrPt = NoPoint;
}

void TPdfDoc::RegularPolygon(TPointF p, float r, int n) {
  if (n < 1) return;
  const double x = p.X * kPdfK, y = p.Y * kPdfK, rr = r * kPdfK;
  fPath.moveTo(x + rr, y);
  for (int i = 1; i <= n; ++i) {
    const double a = 2 * M_PI * i / n;
    fPath.lineTo(x + rr * std::cos(a), y + rr * std::sin(a));
  }
  fPath.closeSubpath();
  fCurrPt = NoPoint;
}

// Colours, width, cap and join are read here and not when the shapes were added, so one call
// paints all that was collected in one style. The path is emptied even without a painter.
void TPdfDoc::paintPath(bool stroke, bool fill) {
  if (fPainter && fPath.elementCount() > 0) {
    QPen pen(toQColor(fCanvasStroke), fCanvasLineWidth, Qt::SolidLine, fCap, fJoin);
    fPainter->setPen(stroke ? pen : QPen(Qt::NoPen));
    fPainter->setBrush(fill ? QBrush(toQColor(fCanvasFill)) : QBrush(Qt::NoBrush));
    fPainter->drawPath(fPath);
  }
  fPath = QPainterPath();
  fPath.setFillRule(Qt::WindingFill);
  fCurrPt = NoPoint;
}

void TPdfDoc::Stroke() { paintPath(true, false); }
void TPdfDoc::Fill() { paintPath(false, true); }
void TPdfDoc::StrokeAndFill() { paintPath(true, true); }

// ---- transforms

void TPdfDoc::concat(double a, double b, double c, double d, double e, double f) {
  const QTransform m(round6(a), round6(b), round6(c), round6(d), round6(e), round6(f));
  // Points already on the path keep their place: the path is in the coordinates it was made in.
  if (fPainter) fPainter->setWorldTransform(m * fPainter->worldTransform());
  // With the axes moved 10 points to the right, a stored x of 30 becomes 20 and still lands at 30
  // on the page.
  fPath = fPath.elementCount() ? m.inverted().map(fPath) : fPath;
  fCurrPt = NoPoint;
}

void TPdfDoc::Translate(TPointF p) { concat(1, 0, 0, 1, p.X * kPdfK, p.Y * kPdfK); }
// There is no stack of transforms: each is undone by its counterpart, in reverse order. An
// UnTranslate before the UnRotate would move along the turned axes.
void TPdfDoc::UnTranslate(TPointF p) { concat(1, 0, 0, 1, -p.X * kPdfK, -p.Y * kPdfK); }
void TPdfDoc::Rotate(float r) {
  if (std::fabs(r) <= 0.0001f) return;
  const double a = r * M_PI / 180;
  concat(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0);
}
void TPdfDoc::UnRotate(float r) { Rotate(-r); }
void TPdfDoc::Scale(float f) { concat(f, 0, 0, f, 0, 0); }
void TPdfDoc::UnScale(float f) { concat(1 / f, 0, 0, 1 / f, 0, 0); }

// ---- marks and dimensions

void TPdfDoc::Cross(TPointF p, float r, const QString& s) {
  Line({p.X - r, p.Y}, {p.X + r, p.Y});
  Line({p.X, p.Y - r}, {p.X, p.Y + r});
  if (!s.isEmpty()) TextOut(s, {p.X + 0.25f, p.Y + 0.25f}, false);
}

void TPdfDoc::XCross(TPointF p, float r, const QString& s) {
  const float e = r * std::sqrt(r);
  Line({p.X - e, p.Y - e}, {p.X + e, p.Y + e});
  Line({p.X - e, p.Y + e}, {p.X + e, p.Y - e});
  if (!s.isEmpty()) TextOut(s, {p.X + 0.75f, p.Y - FontHeight() / 3}, false);
}

// Draws an arrow with its tip at p, pointing in direction r in degrees, with a shaft of length l
// behind it. The tip becomes the origin, so the head has fixed coordinates, 2 mm long and 0.7 mm
// wide. The first Stroke would also paint lines the caller left in the path, so DimH and DimV
// stroke theirs beforehand.
void TPdfDoc::DimArrow(TPointF p, float l, float r) {
  Translate(p);
  Rotate(r);
  Line({-l, 0}, {0, 0});
  Stroke();
  Line({0, 0}, {-2, -0.35f});
  Line({-2, 0.35f});
  Line({0, 0});
  StrokeAndFill();
  UnRotate(r);
  UnTranslate(p);
}

void TPdfDoc::Callout(TPointF p, float r, const QString& s) {
  DimArrow(p, 3.5f, r);
  // The box goes on the side the shaft comes from. For r = 270 the arrow points down, a is 450 -
  // 360 = 90, the tail t lies 3.5 mm above p, and the box stands centred on top of it.
  float a = r + 180;
  while (a > 360) a -= 360;
  while (a < 0) a += 360;
  const double ar = a * M_PI / 180;
  const TPointF t{float(p.X + 3.5 * std::cos(ar)), float(p.Y + 3.5 * std::sin(ar))};
  const float bw = TextWidth(s, false) + fText.Left + fText.Right;
  const float bh = FontHeight() + fText.Top + fText.Bottom;
  TPointF corner;
  if (a >= 45 && a <= 135)
    corner = {t.X - bw / 2, t.Y};
  else if (a >= 135 && a <= 225)
    corner = {t.X - bw, t.Y - bh / 2};
  else if (a >= 225 && a <= 315)
    corner = {t.X - bw / 2, t.Y - bh};
  else
    corner = {t.X, t.Y - bh / 2};
  TextBox(s, corner, bw, bh, 5, false, false);
}

namespace {
enum class Fit { Inside, Tight, Outside };
}

// Dimensions the signed length l from p, with the dimension line at the signed offset o. The
// extension lines start a little off the measured points and run past the dimension line.
// Afterwards the line width is kPdfW and the fill colour PdfDrawColor, whatever they were before.
void TPdfDoc::DimH(TPointF p, float l, float o, const QString& txt) {
  const float s = o < 0 ? -1.0f : 1.0f;
  const float e = FontHeight() * s / 2;
  SetLineWidth(kPdfW / 4);
  Line({p.X, p.Y + e / 2}, {p.X, p.Y + o + e});
  Line({p.X + l, p.Y + e / 2}, {p.X + l, p.Y + o + e});
  Stroke();
  const float tw = txt.trimmed().isEmpty()
                       ? 0
                       : float(QFontMetricsF(fCanvasFont, fWriter.get()).horizontalAdvance(txt) / kPdfK) + 2;
  const float L = std::fabs(l);
  // For a text width of 10, a length of 8 puts the text outside, 14 keeps it between the ends with
  // the arrows outside, and 16 has room for both. Inside thus leaves each shaft at least 3 mm,
  // more than the 2 mm head.
  const Fit fit = tw > L ? Fit::Outside : L < tw + 6 ? Fit::Tight : Fit::Inside;
  SetLineWidth(kPdfW / 2);
  SetFillColor(PdfDrawColor);
  const float y = p.Y + o;
  if (fit == Fit::Inside) {
    const float g = (L - tw) / 2;
    DimArrow({p.X, y}, g, l >= 0 ? 180 : 0);
    DimArrow({p.X + l, y}, g, l >= 0 ? 0 : 180);
  } else {
    DimArrow({p.X, y}, 3.5f, l >= 0 ? 0 : 180);
    DimArrow({p.X + l, y}, 3.5f, l >= 0 ? 180 : 0);
  }
  SetLineWidth(kPdfW);
  if (txt.trimmed().isEmpty()) return;
  // Text that does not fit goes past the end at p.X + l, clear of the 3.5 mm arrow. For a negative
  // l that end is on the left, so the box also moves by its own width.
  float x;
  if (fit != Fit::Outside)
    x = p.X + l / 2 - tw / 2;
  else
    x = l >= 0 ? p.X + l + 3.5f : p.X + l - 3.5f - tw;
  TextBox(txt, {x, y - std::fabs(e) - 0.5f}, tw, std::fabs(2 * e) + 2, 5, false, false);
}

void TPdfDoc::DimV(TPointF p, float l, float o, const QString& txt) {
  const float s = o < 0 ? -1.0f : 1.0f;
  const float e = FontHeight() * s / 2;
  SetLineWidth(kPdfW / 4);
  Line({p.X + e / 2, p.Y}, {p.X + o + e, p.Y});
  Line({p.X + e / 2, p.Y + l}, {p.X + o + e, p.Y + l});
  Stroke();
  const float tw = txt.trimmed().isEmpty()
                       ? 0
                       : float(QFontMetricsF(fCanvasFont, fWriter.get()).horizontalAdvance(txt) / kPdfK) + 2;
  const float L = std::fabs(l);
  const Fit fit = tw > L ? Fit::Outside : L < tw + 6 ? Fit::Tight : Fit::Inside;
  SetLineWidth(kPdfW / 2);
  SetFillColor(PdfDrawColor);
  const float x = p.X + o;
  if (fit == Fit::Inside) {
    const float g = (L - tw) / 2;
    DimArrow({x, p.Y}, g, l >= 0 ? 270 : 90);
    DimArrow({x, p.Y + l}, g, l >= 0 ? 90 : 270);
  } else {
    DimArrow({x, p.Y}, 3.5f, l >= 0 ? 90 : 270);
    DimArrow({x, p.Y + l}, 3.5f, l >= 0 ? 270 : 90);
  }
  SetLineWidth(kPdfW);
  if (txt.trimmed().isEmpty()) return;
  // The box is drawn after a quarter turn about this anchor: its width then runs up the page and
  // its height to the left. That is why the anchor lies to the right of the dimension line.
  TPointF anchor{x + std::fabs(e) + 0.5f, 0};
  if (fit != Fit::Outside)
    anchor.Y = p.Y + l / 2 - tw / 2;
  else
    anchor.Y = l >= 0 ? p.Y + l + 3.5f : p.Y + l - 3.5f - tw;
  Translate(anchor);
  Rotate(90);
  TextBox(txt, {0, 0}, tw, std::fabs(2 * e) + 2, 5, false, false);
  UnRotate(90);
  UnTranslate(anchor);
}

// ---- text

void TPdfDoc::drawTextAt(const QString& s, double xPt, double yPt) {
  if (!fPainter) return;
  const QTransform saved = fPainter->worldTransform();
  // Upright text: flip back around the baseline's start.
  fPainter->setWorldTransform(QTransform(1, 0, 0, -1, xPt, yPt) * saved);
  fPainter->setFont(fCanvasFont);
  // Text takes fFontColor, so InvertColor does not affect it.
  fPainter->setPen(toQColor(fFontColor));
  fPainter->drawText(QPointF(0, 0), s);
  fPainter->setWorldTransform(saved);
}

void TPdfDoc::TextOut(const QString& txt, TPointF loc, bool bold) {
  if (txt.trimmed().isEmpty()) return;
  canvasFont(bold);
  drawTextAt(txt, loc.X * kPdfK, loc.Y * kPdfK);
  fCurrPt = NoPoint;
}

float TPdfDoc::TextWidth(const QString& s, bool bold) {
  // The font chosen here stays in force as the canvas font. Measuring against the writer makes the
  // widths match the page.
  canvasFont(bold);
  return float(QFontMetricsF(fCanvasFont, fWriter.get()).horizontalAdvance(s) / kPdfK);
}

float TPdfDoc::TextWidth(const QStringList& ts, bool bold) {
  float w = 0;
  for (const QString& s : ts) w = std::max(w, TextWidth(s, bold));
  return w;
}

// Breaks text at a width in points, measured with the current canvas font, so TextBox sets that
// font first. pending holds what fits from lineStart on: if "AB CD" fits and "AB CD EF" does not,
// the lines are "AB CD" and "EF". A single word that is too wide is not split.
QString TPdfDoc::WrapText(const QString& text, double width) {
  const QFontMetricsF fm(fCanvasFont, fWriter.get());
  QStringList lines;
  QString pending;
  qsizetype lineStart = 0;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    qsizetype end = i;
    while (end < n && !isBreak(text.at(end))) ++end;
    const bool atEnd = end >= n;
    const bool lineFeed = !atEnd && text.at(end) == QLatin1Char('\n');
    const qsizetype wordEnd = atEnd ? n : end + 1;  // through the break character
    const QString word = text.mid(i, wordEnd - i);
    const QString candidate = text.mid(lineStart, wordEnd - lineStart);
    // A line is measured as it is drawn, trimmed: the blank that ends it is never drawn, and
    // counting it would wrap a line whose text fits its box. A new line starts at its first word,
    // not at the break before it, so a hyphen that ended the previous line is not drawn twice.
    const bool tooWide = fm.horizontalAdvance(trimLine(candidate)) > width;
    if (!atEnd && !lineFeed) {
      if (tooWide) {
        if (!trimLine(pending).isEmpty()) lines << trimLine(pending);
        pending = word;
        lineStart = i;
      } else {
        pending = candidate;
      }
    } else {
      if (tooWide && !trimLine(pending).isEmpty()) {
        lines << trimLine(pending) << trimLine(word);
      } else {
        lines << trimLine(candidate);
      }
      pending.clear();
      lineStart = wordEnd;
    }
    i = wordEnd;
  }
  // Text that ends in a blank, tab or hyphen leaves the loop with its last line still pending.
  if (!pending.isEmpty()) lines << trimLine(pending);
  return trimLine(lines.join(QLatin1Char('\n')));
}

// loc is the lower left corner. pos counts through a grid of nine, left to right: 1 to 3 are the
// top, 4 to 6 the middle, 7 to 9 the bottom. The border is drawn even when the text is blank.
void TPdfDoc::TextBox(const QString& txt, TPointF loc, float w, float h, int pos, bool border,
                      bool bold) {
  fText.Width = w;
  fText.Height = h;
  if (border) {
    Rectangle(loc, w, h);
    Stroke();
  }
  if (txt.trimmed().isEmpty()) return;
  struct Restore {
    TPdfDoc* d;
    ~Restore() {
      d->setCanvasFill(d->fFillColor);
      d->fCurrPt = NoPoint;
    }
  } restore{this};
  setCanvasFill(fFontColor);
  canvasFont(bold);
  const double iw = (w - fText.Left - fText.Right) * kPdfK;
  const double ih = (h - fText.Top - fText.Bottom) * kPdfK;
  const double x0 = (loc.X + fText.Left) * kPdfK;
  const double y0 = (loc.Y + h - fText.Top) * kPdfK;
  // A box made exactly as wide as its longest line (NotesBlock) must not wrap it: the width came
  // through single-precision millimetres and may have lost a hair of a point.
  QStringList lines = WrapText(txt, iw + 0.01).split(QLatin1Char('\n'));
  qsizetype count = lines.size();
  // A box made exactly as high as its lines (NotesBlock) must keep them all: the millimetres it
  // went through lose a hair of a point.
  while (count > 1 && ih + 0.01 < count * fFontSize) --count;
  // One line stays however low the box is. With an inner height of 25 and a font size of 10, four
  // lines are cut to two and the second ends in "...".
  if (count < lines.size()) {
    lines = lines.mid(0, count);
    lines.last() += QStringLiteral("...");
  }
  // The top of the text block; the loop goes down one font size before each line. For a height of
  // 40 and two lines of 10, the block starts 10 below y0 and the baselines lie 20 and 30 below it.
  double y;
  if (pos >= 1 && pos <= 3)
    y = y0;
  else if (pos >= 7 && pos <= 9)
    y = (loc.Y + fText.Bottom) * kPdfK + count * fFontSize;
  else
    y = y0 - (ih - count * fFontSize) / 2;
  const QFontMetricsF fm(fCanvasFont, fWriter.get());
  for (const QString& line : lines) {
    const double lw = fm.horizontalAdvance(line);
    double x;
    if (pos == 1 || pos == 4 || pos == 7)
      x = x0;
    else if (pos == 3 || pos == 6 || pos == 9)
      x = x0 + iw - lw;
    else
      x = x0 + (iw - lw) / 2;
    y -= fFontSize;
    drawTextAt(line, x, y);
  }
}

void TPdfDoc::NotesBlock(const QStringList& ts) {
  if (ts.isEmpty()) return;
  const float width = TextWidth(ts, false) + fText.Left + fText.Right;
  const float height = ts.size() * FontHeight() + fText.Top + fText.Bottom;
  TextBox(ts.join(QLatin1Char('\n')), {fPage.Left, fPage.TopEdge() - height}, width, height, 4,
          true, false);
}

// A cell ends at a blank or a bar, so it cannot contain a space: "A B|C" gives A, B and C. "A||B"
// keeps an empty cell in the middle, and a bar as the last character adds one at the end. A blank
// row gives no cells.
QStringList NotesTableCells(const QString& row) {
  QStringList cells;
  const qsizetype n = row.size();
  qsizetype p = 0;
  auto blank = [&](qsizetype i) { return i < n && row.at(i).unicode() <= 32; };
  while (blank(p)) ++p;
  while (p < n) {
    const qsizetype b = p;
    while (p < n && row.at(p) != QLatin1Char('|') && !blank(p)) ++p;
    cells << row.mid(b, p - b);
    while (blank(p)) ++p;
    if (p < n && row.at(p) == QLatin1Char('|')) {
      if (p + 1 == n) cells << QString();
      ++p;
      while (blank(p)) ++p;
    }
  }
  return cells;
}

void TPdfDoc::NotesTable(const QStringList& ts) {
  if (ts.isEmpty()) return;
  // TextBox also writes each cell's width and height into fText, so the whole record is saved and
  // put back at the end.
  const TMargins saved = fText;
  fText = TMargins::Create(20, 5, 1, 0, 1, 1);
  const float rh = FontHeight() + 1;
  std::vector<QStringList> rows;
  for (const QString& row : ts) rows.push_back(NotesTableCells(row));
  std::vector<float> widths;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (qsizetype c = 0; c < rows[r].size(); ++c) {
      if (size_t(c) >= widths.size()) widths.resize(size_t(c) + 1, 2);
      // A column is as wide as its widest cell plus 2 mm; the first row is measured bold because
      // it is printed bold.
      widths[size_t(c)] = std::max(widths[size_t(c)], TextWidth(rows[r][c], r == 0) + 2);
    }
  }
  float y = fPage.TopEdge();
  for (size_t r = 0; r < rows.size(); ++r) {
    y -= rh;
    float x = fPage.Left;
    for (qsizetype c = 0; c < rows[r].size(); ++c) {
      TextBox(rows[r][c], {x, y}, widths[size_t(c)], rh, 5, true, r == 0);
      x += widths[size_t(c)];
    }
  }
  fText = saved;
}

void TPdfDoc::info(const QString& key, const QString& value) {
  // Entries are kept in the order of the calls, without a check for a key already present.
  if (!value.isEmpty()) fInfo.emplace_back(key, value);
}
