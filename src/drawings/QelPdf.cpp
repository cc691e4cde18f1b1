/*
 * Builds one-page PDFs line by line, either a panel drawing from a step container or a ready-made
 * drawing inside the same frame. The constructor writes fixed objects 1 to 3, drawing methods
 * append operators to FStreamList, WriteContent turns these into an object, WriteTrailer adds page
 * tree and xref table, and Bytes encodes the result. This order matters, because object numbers
 * come from the length of FXrefList and offsets from fOutBytes. Coordinates depend on the
 * transform in force: points for frame and legend, then units of 0.1 µm once DrawPanelBody has
 * scaled the page.
 */
#include "drawings/QelPdf.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Two bytes, the same 2 that out and WriteContent add per line. They also bring an 18-character
// xref entry to the 20 bytes the PDF format demands, so another line ending would break offsets,
// stream length and table.
const QString kCrLf = QStringLiteral("\r\n");

QString I(int64_t v) { return QString::number(v); }
QString P(TQelPoint p) { return I(p.X) + QLatin1Char(' ') + I(p.Y); }
QString P(int64_t x, int64_t y) { return I(x) + QLatin1Char(' ') + I(y); }
// Takes units of 0.1 µm, not nm: 123450 becomes 12.345.
QString Mm(double units) { return FormatFloat(QStringLiteral("0.0##"), units / 10000.0); }
// PDF numbers have no exponent form, so tiny values such as the cosine of 90 degrees, about 6e-17,
// need a fixed picture.
QString Matrix(double v) { return FormatFloat(QStringLiteral("0.0####"), v); }

// A point is 1/72 inch or about 3527.8 units of 0.1 µm. The division truncates, which is good
// enough for choosing scale and origin but not for drawing.
int64_t toPoints(int64_t v) { return v / 3528; }

// A null shape or one of another kind gives 0, which PDF strokes as the thinnest line the device
// can draw.
int32_t shapeWidth(const TQelShape* s) {
  if (const auto* d = dynamic_cast<const TQelShDrillTool*>(s)) return d->Width();
  if (const auto* p = dynamic_cast<const TQelShPrimitive*>(s)) return p->Width();
  return 0;
}

bool isLabelledLayer(const TQelLayerItem& l) {
  const TLayerStyle st = l.FLayerID.LayerStyle();
  return st == lyOuter || st == lyNotation;
}

}  // namespace

// Makes s fit for a PDF string in parentheses. Backslash and parentheses get a backslash in a
// single pass, so an added backslash is not escaped again: "a(b)" becomes "a\(b\)". The result
// holds one character per byte, which the byte count in out relies on.
QString TQelPdf::PdfText(const QString& s) {
  // Through the code page and back: one character per byte, "?" for what it lacks.
  const QString plain = Codec1252::decode(Codec1252::encode(s));
  QString r;
  r.reserve(plain.size() + 4);
  for (QChar c : plain) {
    if (c == u'\\' || c == u'(' || c == u')') r += QLatin1Char('\\');
    // A line break inside a string would split our line list: written as an escape.
    if (c == u'\r') {
      r += QLatin1String("\\r");
      continue;
    }
    if (c == u'\n') {
      r += QLatin1String("\\n");
      continue;
    }
    r += c;
  }
  return r;
}

// Converts nm to units of 0.1 µm, rounding halves to the even neighbour: 150 gives 2, 250 also
// gives 2, and -150 gives -2. The remainder has the sign of nm, so the correction moves away from
// zero on both sides.
int32_t TQelPdf::ToUnits(int64_t nm) {
  int64_t q = nm / 100;
  const int64_t r = nm % 100;
  const int64_t ar = r < 0 ? -r : r;
  // An exact half moves only when q is odd; the parity test also holds for negative q.
  if (ar > 50 || (ar == 50 && (q & 1) != 0)) q += r < 0 ? -1 : 1;
  return int32_t(q);
}

TQelPdf::TQelPdf(TQelStepContainer* step,
                 const QString& author,
                 const QString& subject,
                 const QString& title,
                 bool landscape)
    : FAuthor(author), FLandscape(landscape), FStep(step), FSubject(subject), FTitle(title) {
  // Runs last because it writes the author, subject and title, and lets SetupPage replace the
  // landscape argument when there is a step.
  WriteHeader();
}

// The one way into FOutList. Appending to the list directly would leave fOutBytes behind and shift
// the xref offsets that follow. The line must hold neither line breaks nor characters outside the
// code page.
void TQelPdf::out(const QString& line) {
  FOutList << line;
  fOutBytes += line.size() + 2;
}

QByteArray TQelPdf::Bytes() const {
  QString all;
  all.reserve(qsizetype(fOutBytes));
  for (const QString& l : FOutList) all += l + kCrLf;
  return Codec1252::encode(all);
}

// With a step the panel decides the orientation, and a square one stays upright; without a step
// the caller's FLandscape stands. Must run before anything that uses FWidth, FHeight, FScale or
// FOrigin.
void TQelPdf::SetupPage() {
  if (FStep) {
    const TQelBox box = units(FStep->BoundBox());
    const int64_t bw = int64_t(box.E) - box.W, bh = int64_t(box.N) - box.S;
    FLandscape = bh < bw;
    FWidth = FLandscape ? 792 : 592;
    FHeight = FLandscape ? 592 : 792;
    // The drawing area leaves out the 18 point margins on both sides and, in height, the 82 point
    // title block as well.
    const int64_t a = toPoints(bh) / (FHeight - 118), b = toPoints(bw) / (FWidth - 36);
    // The integer quotient plus one is the first whole scale that fits. A 300 x 200 mm panel is
    // 850 x 566 points on a landscape page with 756 x 474 free: both quotients are 1, so the scale
    // is 1:2.
    FScale = checkedNarrow<int32_t>(std::max(a, b) + 1);
    // Page position of the panel's zero point, chosen so that a box starting at 0,0 is centred
    // above the title block. The 300 x 200 mm panel at 1:2 gets 396 - 425 / 2 = 184 across and 337
    // - 283 / 2 = 196 up.
    FOrigin = {checkedNarrow<int32_t>(FWidth / 2 - toPoints(bw / 2) / FScale),
               checkedNarrow<int32_t>((FHeight - 82) / 2 + 82 - toPoints(bh / 2) / FScale)};
  } else {
    FWidth = FLandscape ? 792 : 592;
    FHeight = FLandscape ? 592 : 792;
    FScale = 1;
    FOrigin = {572, 20};
  }
}

// The object's number is its index in FXrefList, so the entry must be added before the "obj" line
// is written, and its offset taken before that line is counted. Objects cannot be nested;
// EndObject closes the current one.
void TQelPdf::BeginObject() {
  // The byte offset of the "obj" line: every character so far is one byte.
  const QString offset = QStringLiteral("%1").arg(fOutBytes, 10, 10, QLatin1Char('0'));
  FXrefList << offset + QStringLiteral(" 00000 n");
  out(QStringLiteral("%1 0 obj").arg(FXrefList.size() - 1));
}

void TQelPdf::EndObject() { out(QStringLiteral("endobj")); }

void TQelPdf::WriteHeader() {
  SetupPage();
  // Entry 0 is the head of the free list that the xref table must begin with. It also makes the
  // first real object number 1.
  FXrefList << QStringLiteral("0000000000 65535 f");
  out(QStringLiteral("%PDF-1.2"));
  // The order of the next three objects is fixed: WriteTrailer refers to 1 as the document
  // information and 3 as the resources, and the resources refer to 2 as the font.
  BeginObject();
  for (const QString& l : {QStringLiteral("<<"), QStringLiteral("/Author (") + PdfText(FAuthor) + QLatin1Char(')'),
                           QStringLiteral("/Producer (Tarnis Quorvane)"),
                           QStringLiteral("/Subject (") + PdfText(FSubject) + QLatin1Char(')'),
                           QStringLiteral("/Title (") + PdfText(FTitle) + QLatin1Char(')'), QStringLiteral(">>")})
    out(l);
  EndObject();
  BeginObject();
  // WinAnsiEncoding matches the code page Bytes writes, so accented characters print as
  // themselves. Courier's equal character widths are what DrawFrame's centring counts on.
  for (const char* l : {"<< /Type /Font", "/Subtype /Type1", "/Name /F1", "/BaseFont /Courier",
                        "/Encoding /WinAnsiEncoding", ">>"})
    out(QLatin1String(l));
  EndObject();
  BeginObject();
  for (const char* l : {"<< /ProcSet [ /PDF /Text]", "/Font <<", "/F1 2 0 R", ">>", ">>"})
    out(QLatin1String(l));
  EndObject();
}

// Moves the collected operators into one stream object and counts a page. WriteTrailer expects
// these objects to be numbered from 4 without gaps, so no other object may be written between the
// header and the last content.
void TQelPdf::WriteContent() {
  BeginObject();
  int64_t length = 0;
  // Counted just as out counts, line ends included, because /Length must match the bytes between
  // "stream" and "endstream".
  for (const QString& l : FStreamList) length += l.size() + 2;
  out(QStringLiteral("<< /Length ") + I(length));
  out(QStringLiteral(">>"));
  out(QStringLiteral("stream"));
  for (const QString& l : FStreamList) out(l);
  out(QStringLiteral("endstream"));
  EndObject();
  ++FPageCount;
  // Emptied so that a further page would not repeat this one's drawing.
  FStreamList.clear();
}

// Closes the document and must be called once, after the last WriteContent. With one page the
// content is object 4, so n is 5 for the page tree, 6 is the page and 7 the catalog.
void TQelPdf::WriteTrailer() {
  // Taken before BeginObject, when the list length equals the number the page tree is about to
  // get.
  const int n = int(FXrefList.size());
  BeginObject();
  out(QStringLiteral("<< /Type /Pages "));
  out(QStringLiteral("/Kids ["));
  // Points ahead to page objects not yet written; the loop below must write them directly after
  // the page tree to land on these numbers.
  for (int i = 1; i <= FPageCount; ++i) out(I(n + i) + QStringLiteral(" 0 R"));
  out(QStringLiteral("]"));
  out(QStringLiteral("/Count ") + I(FPageCount));
  out(QStringLiteral(">>"));
  EndObject();
  for (int j = 0; j < FPageCount; ++j) {
    BeginObject();
    out(QStringLiteral("<< /Type /Page "));
    out(QStringLiteral("/Parent ") + I(n) + QStringLiteral(" 0 R"));
    out(QStringLiteral("/MediaBox [0 0 ") + I(FWidth) + QLatin1Char(' ') + I(FHeight) + QLatin1Char(']'));
    // Page j shows content object j + 4, since the header has used up 1 to 3.
    out(QStringLiteral("/Contents ") + I(j + 4) + QStringLiteral(" 0 R"));
    out(QStringLiteral("/Resources 3 0 R"));
    out(QStringLiteral(">>"));
    EndObject();
  }
  BeginObject();
  out(QStringLiteral("<< /Type /Catalog "));
  out(QStringLiteral("/Pages ") + I(n) + QStringLiteral(" 0 R"));
  out(QStringLiteral(">>"));
  EndObject();
  // startxref needs the offset of the "xref" line itself, so it is kept before that line is
  // counted.
  const int64_t s = fOutBytes;
  out(QStringLiteral("xref"));
  out(QStringLiteral("0 ") + I(FXrefList.size()));
  for (const QString& e : FXrefList) out(e);
  out(QStringLiteral("trailer"));
  out(QStringLiteral("<< /Size ") + I(FXrefList.size()));
  // The catalog was the last object begun, hence the highest number in the table.
  out(QStringLiteral("/Root ") + I(FXrefList.size() - 1) + QStringLiteral(" 0 R"));
  out(QStringLiteral("/Info 1 0 R"));
  out(QStringLiteral(">>"));
  out(QStringLiteral("startxref"));
  out(I(s));
  out(QStringLiteral("%%EOF"));
}

// Size and position are in the coordinate system in force: points on the frame, 0.1 µm units
// inside the panel, where size 30000 is 3 mm. BT resets the text position, so calls do not affect
// each other.
void TQelPdf::TextOut(const QString& text, int32_t size, int32_t x, int32_t y) {
  FStreamList << QStringLiteral("BT") << QStringLiteral("/F1 ") + I(size) + QStringLiteral(" Tf")
              << P(x, y) + QStringLiteral(" Td") << QLatin1Char('(') + PdfText(text) + QStringLiteral(") Tj")
              << QStringLiteral("0 -") + I(size) + QStringLiteral(" TD") << QStringLiteral("ET");
}

void TQelPdf::DrawBox(int32_t pen, const TQelBox& box) {
  // The "re" operator wants a corner plus width and height, not two corners; the differences are
  // taken in 64 bits so that a wide box cannot overflow.
  FStreamList << I(pen) + QStringLiteral(" w")
              << P(box.W, box.S) + QLatin1Char(' ') + I(int64_t(box.E) - box.W) + QLatin1Char(' ') +
                     I(int64_t(box.N) - box.S) + QStringLiteral(" re")
              << QStringLiteral("S");
}

// PDF has no circle operator, so four Bézier quarters are drawn clockwise from the top. The
// control points lie 0.5523 of the radius along the tangents: for r = 100, k is 55.
void TQelPdf::DrawCircle(TQelPoint c, int32_t r, int32_t pen) {
  const int64_t x = c.X, y = c.Y, k = Round(r * 0.5522847498);
  const QString w = I(pen) + QStringLiteral(" w ");
  auto quarter = [&](int64_t sx, int64_t sy, int64_t c1x, int64_t c1y, int64_t c2x, int64_t c2y, int64_t ex, int64_t ey) {
    FStreamList << w + P(sx, sy) + QStringLiteral(" m ") + P(c1x, c1y) + QLatin1Char(' ') + P(c2x, c2y) +
                       QLatin1Char(' ') + P(ex, ey) + QStringLiteral(" c S");
  };
  quarter(x, y + r, x + k, y + r, x + r, y + k, x + r, y);
  quarter(x + r, y, x + r, y - k, x + k, y - r, x, y - r);
  quarter(x, y - r, x - k, y - r, x - r, y - k, x - r, y);
  quarter(x - r, y, x - r, y + k, x - k, y + r, x, y + r);
}

void TQelPdf::DrawCross(TQelPoint p, bool plus) {
  const int64_t x = p.X, y = p.Y;
  if (plus)
    FStreamList << QStringLiteral("0.3 w ") + P(x - 3, y) + QStringLiteral(" m ") + P(x + 3, y) + QStringLiteral(" l ") +
                       P(x, y - 3) + QStringLiteral(" m ") + P(x, y + 3) + QStringLiteral(" l S");
  else
    FStreamList << QStringLiteral("0.3 w ") + P(x - 2, y - 2) + QStringLiteral(" m ") + P(x + 2, y + 2) +
                       QStringLiteral(" l ") + P(x - 2, y + 2) + QStringLiteral(" m ") + P(x + 2, y - 2) +
                       QStringLiteral(" l S");
}

// Draws the arc as one Bézier curve when it spans at most a quarter turn, else halves it and calls
// itself for both parts. Equal start and end mean a full circle: from (1000,0) around 0,0 it
// splits at (-1000,0), and each half splits again into quarters.
void TQelPdf::DrawArc(TQelPoint start, TQelPoint end, TQelPoint centre, bool clockwise, int32_t width) {
  const double ax = double(start.X) - centre.X, ay = double(start.Y) - centre.Y;
  const double bx = double(end.X) - centre.X, by = double(end.Y) - centre.Y;
  const double cross = ax * by - ay * bx;
  const double dot = ax * bx + ay * by;
  // One curve holds at most a quarter turn well and none of a half or a whole one (the formula
  // divides by zero there): longer arcs are split at their middle first.
  const double sweepCCW = std::atan2(cross, dot);
  double sweep = clockwise ? -sweepCCW : sweepCCW;
  // Brings the angle into the range above 0 up to a full turn, measured in the drawing direction.
  // This is what turns equal end points into a whole circle instead of nothing.
  if (sweep <= 0) sweep += 2 * M_PI;
  // The small tolerance keeps an exact quarter from being split by rounding noise. A start on the
  // centre is excluded because turning it never moves it, and the recursion would not end.
  if (sweep > M_PI / 2 + 1e-9 && (ax != 0 || ay != 0)) {
    // Signed half angle, negative for clockwise; the next lines turn the start vector by it around
    // the centre to find the middle point.
    const double half = (clockwise ? -sweep : sweep) / 2;
    const double mx = centre.X + ax * std::cos(half) - ay * std::sin(half);
    const double my = centre.Y + ax * std::sin(half) + ay * std::cos(half);
    const TQelPoint mid{int32_t(Round(mx)), int32_t(Round(my))};
    DrawArc(start, mid, centre, clockwise, width);
    DrawArc(mid, end, centre, clockwise, width);
    return;
  }
  const float q1 = float(ax * ax + ay * ay);
  const float q2 = q1 + float(ax * bx + ay * by);
  if (cross == 0) {  // a zero-length arc: a dot
    FStreamList << I(width) + QStringLiteral(" w ") + P(start) + QStringLiteral(" m ") + P(end) + QStringLiteral(" l S");
    return;
  }
  // Length of the control arms as a fraction of the radius. For a quarter with radius 1000, q1, q2
  // and cross are all 1000000, giving 4/3 * 0.4142 = 0.5523, the same factor as in DrawCircle.
  double k2 = 4.0 / 3.0 * (std::sqrt(2.0 * double(q1) * double(q2)) - double(q2)) / cross;
  // The arms must point along the drawing direction, so the factor is positive for
  // counterclockwise and negative for clockwise arcs.
  if ((clockwise && k2 > 0) || (!clockwise && k2 < 0)) k2 = -k2;
  const int64_t c1x = Round(centre.X + ax - k2 * ay), c1y = Round(centre.Y + ay + k2 * ax);
  const int64_t c2x = Round(centre.X + bx + k2 * by), c2y = Round(centre.Y + by - k2 * bx);
  FStreamList << I(width) + QStringLiteral(" w ") + P(start) + QStringLiteral(" m ") + P(c1x, c1y) + QLatin1Char(' ') +
                     P(c2x, c2y) + QLatin1Char(' ') + P(end) + QStringLiteral(" c S");
}

// A negative tag hides the feature, which PdfPanel uses to leave contours out. Kinds not tested
// for here draw nothing.
void TQelPdf::DrawFeature(const TQelFeature& f) {
  if (f.Tag() < 0) return;
  const int32_t width = ToUnits(shapeWidth(f.Shape()));
  const TQelPoint loc = units(f.Location());
  if (dynamic_cast<const TQelFeHoleItem*>(&f)) {
    // A hole is a stroke of 1 µm with the tool's width as pen; with the round caps DrawPanelBody
    // sets, it prints as a filled disc.
    FStreamList << I(width) + QStringLiteral(" w ") + P(loc) + QStringLiteral(" m ") + P(int64_t(loc.X) + 10, loc.Y) +
                       QStringLiteral(" l S");
  } else if (const auto* arc = dynamic_cast<const TQelFeArc*>(&f)) {
    DrawArc(loc, units(arc->EndLocation()), units(arc->Center()), arc->ClockWise(), width);
  } else if (const auto* line = dynamic_cast<const TQelFeLine*>(&f)) {
    FStreamList << I(width) + QStringLiteral(" w ") + P(loc) + QStringLiteral(" m ") + P(units(line->EndLocation())) +
                       QStringLiteral(" l S");
  } else if (const auto* text = dynamic_cast<const TQelFeTextItem*>(&f)) {
    const auto* font = dynamic_cast<const TQelShFont*>(text->Shape());
    TextAt(text->Text(), font ? ToUnits(font->CellHeight()) : 0, loc);
  }
}

void TQelPdf::Translate(TQelPoint p, bool undo) {
  const double s = undo ? -1 : 1;
  FStreamList << QStringLiteral("1 0 0 1 ") + Matrix(s * p.X) + QLatin1Char(' ') + Matrix(s * p.Y) + QStringLiteral(" cm");
}

// Turns counterclockwise by degrees for a positive angle. Zero writes no operator in either
// direction, so do and undo still match.
void TQelPdf::Rotate(bool undo, double angle) {
  if (angle == 0) return;
  const double t = (undo ? -angle : angle) * M_PI / 180.0;
  const double c = std::cos(t), s = std::sin(t);
  FStreamList << Matrix(c) + QLatin1Char(' ') + Matrix(s) + QLatin1Char(' ') + Matrix(-s) + QLatin1Char(' ') + Matrix(c) +
                     QStringLiteral(" 0 0 cm");
}

// Each cm operator applies before the ones already in force, so translating first and rotating
// second turns a board about its own zero point and then moves it. Undo applies the inverses in
// reverse order; calls must come in pairs with the same p and angle, or later boards land in the
// wrong place.
void TQelPdf::InstanceTransform(TQelPoint p, bool undo, double angle) {
  if (undo) {
    Rotate(true, angle);
    Translate(p, true);
  } else {
    Translate(p, false);
    Rotate(false, angle);
  }
}

// Draws the border and the title block at lower right, in points, so it must come before
// DrawPanelBody changes the coordinate system.
void TQelPdf::DrawFrame(const QString& description) {
  const int W = FWidth, H = FHeight;
  FStreamList << QStringLiteral("1 w") << QStringLiteral("18 18 %1 %2 re").arg(W - 36).arg(H - 36)
              << QStringLiteral("%1 18 300 82 re").arg(W - 318) << QStringLiteral("0.5 w")
              << QStringLiteral("%1 60 m %2 60 l").arg(W - 318).arg(W - 118)
              << QStringLiteral("%1 76 m %2 76 l").arg(W - 118).arg(W - 18)
              << QStringLiteral("%1 52 m %2 52 l").arg(W - 118).arg(W - 18)
              << QStringLiteral("%1 100 m %2 18 l").arg(W - 118).arg(W - 118) << QStringLiteral("S");
  auto centred = [&](const QString& t, int y) {
    // Estimates 7.1 points per character at size 12 in a 200 point wide cell. "Panel diagram" has
    // 13 characters, so it starts 54 points in; from 29 characters on the result is negative, and
    // the text starts at the cell's left edge.
    const int64_t n = Round((200 - 7.1 * double(t.size())) / 2);
    TextOut(t, 12, int32_t(W - 318 + std::max<int64_t>(0, n)), y);
  };
  centred(FSubject, 75);
  if (!description.isEmpty() && !FTitle.isEmpty()) {
    centred(FTitle, 42);
    centred(description, 26);
  } else {
    // At least one of the two is empty here, so joining them yields the single line to show.
    centred(FTitle + description, 34);
  }
  TextOut(QStringLiteral("Date:"), 6, W - 116, 93);
  TextOut(DateToStr(currentDateTime().date(), userFormat()), 10, W - 108, 83);
  TextOut(QStringLiteral("Scale:"), 6, W - 116, 69);
  TextOut(QStringLiteral("1:") + I(FScale), 10, W - 108, 59);
  TextOut(QStringLiteral("Drawn by:"), 6, W - 116, 45);
  TextOut(QStringLiteral("Tarnis"), 10, W - 108, 35);
  TextOut(FAuthor, 10, W - 108, 25);
}

const TQelInstanceItem* TQelPdf::firstBoard() const {
  if (!FStep || FStep->FInstances.Count() == 0) return nullptr;
  return FStep->FInstances.GetItem(0);
}

// Finds the bad mark feature named after the first board, "BOARD3" for ID 3, and gives its
// distance from that board's location in nm along the panel's axes. If several match, the last one
// found wins; if none does, offset is left untouched.
bool TQelPdf::FirstBoardBadMark(TQelPoint& offset) const {
  const TQelInstanceItem* first = firstBoard();
  if (!first) return false;
  const QString name = QStringLiteral("BOARD") + I(first->ID());
  bool found = false;
  for (int32_t id : {769, 1025, 1280, 1281}) {
    const TQelLayerItem* l = FStep->FLayers.GetFirstItemWithLayerID(id);
    if (!l) continue;
    for (qsizetype s = 0; s < l->FSets.Count(); ++s) {
      const TQelSetItem* set = l->FSets.GetItem(s);
      if (set->Name() != QLatin1String("BAD")) continue;
      for (qsizetype k = 0; k < set->FFeatures.Count(); ++k) {
        const TQelFeature* f = set->FFeatures.GetItem(k);
        if (f->Name() != name) continue;
        offset = {int32_t(int64_t(f->Location().X) - first->Location().X),
                  int32_t(int64_t(f->Location().Y) - first->Location().Y)};
        found = true;
      }
    }
  }
  return found;
}

// Draws the key to the marks, in points, directly left of the title block. The symbols repeat what
// DrawFiducial and DrawBadMark draw: upright cross for top, diagonal for bottom, both laid over
// each other for both sides.
void TQelPdf::DrawLegend() {
  const int W = FWidth, e = W - 429;
  FStreamList << QStringLiteral("1 w") << QStringLiteral("%1 18 120 82 re").arg(W - 438) << QStringLiteral("0.5 w")
              << QStringLiteral("%1 51 m %2 51 l").arg(W - 438).arg(W - 318);
  DrawCross({e, 86}, true);
  DrawCross({e, 76}, false);
  DrawCross({e, 66}, true);
  DrawCross({e, 66}, false);
  // 0.5522847 times the radius of 3: the control distance for the small circle around (e, 56)
  // drawn below.
  const double q = 1.6568543;
  auto f3 = [](double v) { return FormatFloat(QStringLiteral("0.000"), v); };
  FStreamList << QStringLiteral("0.3 w ") + I(e) + QStringLiteral(" 59 m ")
              << f3(e + q) + QStringLiteral(" 59 ") + I(e + 3) + QLatin1Char(' ') + f3(56 + q) + QLatin1Char(' ') +
                     I(e + 3) + QStringLiteral(" 56 c")
              << I(e + 3) + QLatin1Char(' ') + f3(56 - q) + QLatin1Char(' ') + f3(e + q) + QStringLiteral(" 53 ") + I(e) +
                     QStringLiteral(" 53 c")
              << f3(e - q) + QStringLiteral(" 53 ") + I(e - 3) + QLatin1Char(' ') + f3(56 - q) + QLatin1Char(' ') +
                     I(e - 3) + QStringLiteral(" 56 c")
              << I(e - 3) + QLatin1Char(' ') + f3(56 + q) + QLatin1Char(' ') + f3(e - q) + QStringLiteral(" 59 ") + I(e) +
                     QStringLiteral(" 59 c S")
              << QStringLiteral("S");
  TextOut(QStringLiteral("Legend:"), 6, W - 436, 93);
  TextOut(QStringLiteral("Fiducial top"), 10, W - 423, 83);
  TextOut(QStringLiteral("Fiducial bottom"), 10, W - 423, 73);
  TextOut(QStringLiteral("Fiducial both"), 10, W - 423, 63);
  TextOut(QStringLiteral("Bad mark"), 10, W - 423, 53);
  TQelPoint d;
  if (FirstBoardBadMark(d)) {
    TextOut(QLatin1Char('X') + FormatFloat(QStringLiteral("0.0##"), d.X / 1e6) + QStringLiteral(" Y") +
                FormatFloat(QStringLiteral("0.0##"), d.Y / 1e6),
            10, W - 423, 43);
    TextOut(QStringLiteral("from board origin"), 10, W - 423, 33);
  }
  if (FStep) {
    // Kept in nm, unlike the boxes passed through units elsewhere, hence the division by 1e6:
    // 250000000 prints as 250.00 mm.
    const TQelBox box = FStep->BoundBox();
    TextOut(QStringLiteral("Panel size:"), 6, W - 436, 44);
    TextOut(QStringLiteral(" Width: ") + FormatFloat(QStringLiteral("0.00"), (int64_t(box.E) - box.W) / 1e6) +
                QStringLiteral(" mm"),
            10, W - 433, 34);
    TextOut(QStringLiteral("Height: ") + FormatFloat(QStringLiteral("0.00"), (int64_t(box.N) - box.S) / 1e6) +
                QStringLiteral(" mm"),
            10, W - 433, 24);
  }
}

// Writes a point's coordinates outside the panel's edge, on the side where the point lies. Needs a
// step, so it may be called only while drawing a panel.
void TQelPdf::CoordLabel(TQelPoint p) {
  const QString tx = Mm(p.X), ty = Mm(p.Y);
  const int64_t m = std::max(tx.size(), ty.size());
  const TQelBox box = units(FStep->BoundBox());
  const TQelInstanceItem* first = firstBoard();
  TQelPoint label;
  // Without a placed board there is nothing to measure the sides against: labels go right.
  if (first) {
    // The first board's location serves as the width of the panel's rim, on the right as well as
    // on the left. With the board at X 100000 and the panel's edge at E 3000000, points below
    // 100000 are labelled left and those above 2900000 right.
    const TQelPoint fb = units(first->Location());
    // Left and right are tested before bottom, so a point in a corner gets its label at the side.
    // Points that match no test, including those between the boards, are labelled above the panel.
    if (p.X < fb.X)
      label = {int32_t(box.W - (m + 2) * 20000), int32_t(int64_t(p.Y) + 2000)};
    else if (p.X > int64_t(box.E) - fb.X)
      label = {int32_t(int64_t(box.E) + 20000), int32_t(int64_t(p.Y) + 2000)};
    else if (p.Y < fb.Y)
      label = {int32_t(p.X - (m + 1) * 10000), int32_t(int64_t(box.S) - 28000)};
    else
      label = {int32_t(p.X - (m + 1) * 10000), int32_t(int64_t(box.N) + 34000)};
  } else {
    label = {int32_t(int64_t(box.E) + 20000), int32_t(int64_t(p.Y) + 2000)};
  }
  TextAt(QLatin1Char('X') + tx, 30000, label);
  TextAt(QLatin1Char('Y') + ty, 30000, {label.X, int32_t(int64_t(label.Y) - 28000)});
}

void TQelPdf::DrawFiducial(const TQelFeature& pad, bool top) {
  const TQelPoint c = units(pad.Location());
  const int64_t x = c.X, y = c.Y;
  if (top)
    FStreamList << QStringLiteral("500 w ") + P(x - 15000, y) + QStringLiteral(" m ") + P(x + 15000, y) +
                       QStringLiteral(" l ") + P(x, y - 15000) + QStringLiteral(" m ") + P(x, y + 15000) +
                       QStringLiteral(" l S");
  else
    FStreamList << QStringLiteral("500 w ") + P(x - 10606, y - 10606) + QStringLiteral(" m ") + P(x + 10606, y + 10606) +
                       QStringLiteral(" l ") + P(x - 10606, y + 10606) + QStringLiteral(" m ") +
                       P(x + 10606, y - 10606) + QStringLiteral(" l S");
  CoordLabel(c);
}

void TQelPdf::DrawBadMark(const TQelFeature& pad) {
  const TQelPoint c = units(pad.Location());
  DrawCircle(c, ToUnits(shapeWidth(pad.Shape())) / 2, 1000);
  // Marks that belong to single boards get no label, as their place shows from the legend's
  // offset.
  if (pad.Name() == QLatin1String("PANEL")) CoordLabel(c);
}

// Switches the page to panel coordinates in 0.1 µm units and draws outline, holes and marks. The
// transform is never undone, because DrawInstance relies on it; anything in points must be written
// earlier.
void TQelPdf::DrawPanelBody() {
  // The translation comes first so that FOrigin still counts in page points; after the scaling it
  // would be taken as 0.1 µm units.
  FStreamList << QStringLiteral("1 0 0 1 ") + P(FOrigin) + QStringLiteral(" cm");
  // Enough digits that the drawing keeps its scale: five decimals made a 1:2 panel 1.2 % small.
  const QString s = FormatFloat(QStringLiteral("0.0##########"), 0.0002834645669291339 / FScale);
  FStreamList << s + QStringLiteral(" 0 0 ") + s + QStringLiteral(" 0 0 cm");
  DrawBox(500, units(FStep->BoundBox()));
  // Round line caps turn the very short strokes of holes into discs; they are switched back to
  // flat ends after the loop.
  FStreamList << QStringLiteral("1 J");
  for (qsizetype i = 0; i < FStep->FLayers.Count(); ++i) {
    const TQelLayerItem* l = FStep->FLayers.GetItem(i);
    if (l->FSets.Count() == 0) continue;
    const bool drill = l->FLayerID.IsDrill();
    const bool marks = !drill && isLabelledLayer(*l);
    if (!drill && !marks) continue;
    for (qsizetype s = 0; s < l->FSets.Count(); ++s) {
      const TQelSetItem* set = l->FSets.GetItem(s);
      for (qsizetype k = 0; k < set->FFeatures.Count(); ++k) {
        const TQelFeature& f = *set->FFeatures.GetItem(k);
        if (drill) {
          DrawFeature(f);
          if (set->Name() == QLatin1String("TOOL")) CoordLabel(units(f.Location()));
        } else if (set->Name() == QLatin1String("FID")) {
          // Layer 1280 gets the upright cross of the top side, any other layer the diagonal one.
          DrawFiducial(f, l->LayerID() == 1280);
        } else if (set->Name() == QLatin1String("BAD")) {
          DrawBadMark(f);
        }
      }
    }
  }
  FStreamList << QStringLiteral("0 J");
}

// Draws one placed board. Its dashed box is in panel coordinates and so comes before the
// transform; texts and outline are in the board's own system and turn with it.
void TQelPdf::DrawInstance(const TQelInstanceItem& inst) {
  FStreamList << QStringLiteral("[10000] 0 d");
  DrawBox(500, units(inst.BoundBox()));
  // The dash pattern stays in force until changed, so without this the board's contour would be
  // dashed too.
  FStreamList << QStringLiteral("[] 0 d");
  const TQelPoint loc = units(inst.Location());
  InstanceTransform(loc, false, inst.Rotation());
  TextOut(QLatin1Char('Y') + Mm(loc.Y), 30000, 2000, 2000);
  TextOut(QLatin1Char('X') + Mm(loc.X), 30000, 2000, 30000);
  if (const TQelStepItem* step = inst.Step()) {
    const TQelPoint c = units(step->BoundBox().GetCenter());
    TextOut(step->Name(), 30000, c.X - 60000, c.Y - 15000);
    for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
      const TQelLayerItem* l = step->FLayers.GetItem(i);
      if (!(l->LayerID() == 256 || (l->LayerID() == 260 && l->FSets.Count() > 0))) continue;
      if (l->FSets.Count() == 0) continue;
      // Just the first set of a layer is drawn, the same one PdfPanel looks through for contours
      // to hide.
      const TQelSetItem* set = l->FSets.GetItem(0);
      for (qsizetype k = 0; k < set->FFeatures.Count(); ++k) DrawFeature(*set->FFeatures.GetItem(k));
    }
  }
  // Outside the test for a step, because the transform was applied even when the board has none.
  InstanceTransform(loc, true, inst.Rotation());
}

// Returns null without a step, otherwise an open buffer owned by the caller. The step is changed
// for a while, since features to hide get tag -1, so it must not be used elsewhere during the
// call.
std::unique_ptr<QBuffer> TQelPdf::PdfPanel(TQelStepContainer* Step) {
  if (!Step) return nullptr;
  const QString title = Step->Tag() > 0 ? I(Step->Tag()) : QString();
  TQelPdf pdf(Step, QStringLiteral("Quorvane"), QStringLiteral("Panel diagram"), title, false);
  pdf.DrawFrame(Step->Name());
  pdf.DrawLegend();
  pdf.DrawPanelBody();
  // Contour features of the tab and frame apertures (tags 40 to 49) are left out of the boards'
  // outlines; their own tags are put back however the drawing ends.
  std::vector<std::pair<TQelFeature*, int32_t>> tagged;
  // Declared after tagged so that it runs while the vector still exists.
  const auto restore = qScopeGuard([&] {
    for (auto& [f, tag] : tagged) f->SetTag(tag);
  });
  for (qsizetype e = 0; e < Step->FEmbeddeds.Count(); ++e) {
    const TQelLayerItem* l = Step->FEmbeddeds.GetItem(e)->FLayers.GetFirstItemWithLayerID(256);
    if (!l || l->FSets.Count() == 0) continue;
    const TQelSetItem* set = l->FSets.GetItem(0);
    for (qsizetype k = 0; k < set->FFeatures.Count(); ++k) {
      TQelFeature* f = set->FFeatures.GetItem(k);
      const TQelShape* s = f->Shape();
      if (s && s->Tag() >= 40 && s->Tag() <= 49) {
        tagged.emplace_back(f, f->Tag());
        f->SetTag(-1);
      }
    }
  }
  for (qsizetype i = 0; i < Step->FInstances.Count(); ++i) pdf.DrawInstance(*Step->FInstances.GetItem(i));
  pdf.WriteContent();
  pdf.WriteTrailer();
  auto buffer = std::make_unique<QBuffer>();
  // QBuffer ignores setData once it is open, so the data goes in first; opening then leaves the
  // position at the start, ready to read.
  buffer->setData(pdf.Bytes());
  buffer->open(QIODevice::ReadWrite);
  return buffer;
}

// Puts a frame around PdfBuild, which holds PDF drawing operators in page points. With no step the
// caller's Landscape decides the page, and the title block shows the scale 1:1.
std::unique_ptr<QBuffer> TQelPdf::PdfDrawing(const QString& PdfBuild,
                                             const QString& ASubject,
                                             const QString& ATitle,
                                             const QString& ADescr,
                                             const QString& AAuthor,
                                             bool Landscape) {
  TQelPdf pdf(nullptr, AAuthor, ASubject, ATitle, Landscape);
  pdf.DrawFrame(ADescr);
  // Split into single lines because lengths are counted per list entry; "\r\n" is tried first so
  // that it counts as one break. The round trip through the code page keeps one character per
  // byte, and PdfText is not used since it would escape the parentheses of the operators
  // themselves.
  for (const QString& l : PdfBuild.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts))
    pdf.FStreamList << Codec1252::decode(Codec1252::encode(l));
  pdf.WriteContent();
  pdf.WriteTrailer();
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(pdf.Bytes());
  buffer->open(QIODevice::ReadWrite);
  return buffer;
}
