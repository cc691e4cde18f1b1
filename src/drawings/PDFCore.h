#pragma once

#include <QBuffer>
#include <QFont>
#include <QPainterPath>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QPdfWriter;

// A position on a drawing sheet in millimetres, y up.
struct TPointF {
  float X = 0;
  float Y = 0;
};

// The size of a sheet or a text box and its four margins, in millimetres.
struct TMargins {
  float Width = 0;
  float Height = 0;
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;

  static TMargins Create(float w, float h, float l, float t, float r, float b) {
    return {w, h, l, t, r, b};
  }
  float InnerWidth() const { return Width - Left - Right; }
  float InnerHeight() const { return Height - Top - Bottom; }
  float RightEdge() const { return Width - Right; }
  float TopEdge() const { return Height - Top; }
  TPointF LowerLeft() const { return {Left, Bottom}; }
  TPointF UpperRight() const { return {RightEdge(), TopEdge()}; }
  TPointF Center() const { return {Left + InnerWidth() / 2, Bottom + InnerHeight() / 2}; }
};

// Points per millimetre: every coordinate is multiplied by it on its way to the page.
inline constexpr double kPdfK = 2.8346456693;
// The base line width of the drawings, in points, and its multiples.
inline constexpr float kPdfW = 0.35007873f;

// Colours are 32-bit words with red in the lowest byte; the highest byte is ignored.
using TPdfColor = uint32_t;
inline constexpr TPdfColor kPdfBlack = 0x07000000;
inline constexpr TPdfColor kPdfWhite = 0x07FFFFFF;

// The paper sizes in the library's order.
enum class TPdfPageSize { A4, A5, A3, A2, A1, A0, Letter, Legal };
enum class TPdfLineCap { Round, Square, Butt };
enum class TPdfLineJoin { Round, Miter };

// The cells of a notes-table row as the string list's delimited text splits them: "|" or a run
// of blanks and control characters separates, blanks next to a "|" belong to it, and a final
// "|" adds an empty cell. There is no quoting.
QStringList NotesTableCells(const QString& row);

// The absence of a current point: the next Line(p0, p1) or Arc starts with a move.
inline constexpr TPointF NoPoint{-60000, -60000};
// The colour a layer drawing paints in; InvertColor and the dimension arrowheads use it.
extern TPdfColor PdfDrawColor;

// The sheet every production drawing is composed on: millimetres from the lower-left corner of
// the page with y up, painted with QPainter on QPdfWriter at 72 dpi so that one device unit is
// one point. The painter's base transform flips y once; texts are drawn upright by flipping
// back around their anchor. Transforms concatenate onto the painter and are undone by the
// caller with the counterpart operation. Information entries are put in by libqpdf when the
// document is written out (ToStream), so they arrive as proper PDF text strings.
class TPdfDoc {
public:
  TPdfDoc();
  ~TPdfDoc();
  TPdfDoc(const TPdfDoc&) = delete;
  TPdfDoc& operator=(const TPdfDoc&) = delete;

  void AddPage(TPdfPageSize PageSize, bool Landscape);
  // The whole PDF. The document is finished by the first call; later calls return the same.
  QByteArray ToStream();

  // Paths; the current point is tracked in millimetres.
  void Line(TPointF p1);
  void Line(TPointF p0, TPointF p1);
  void Arc(TPointF p0, TPointF p1, TPointF pC, bool CW);
  void Circle(TPointF p, float r);
  void Rectangle(TPointF p, float w, float h);
  void RegularPolygon(TPointF p, float r, int n);
  void Stroke();
  void Fill();
  void StrokeAndFill();
  void MoveTo(TPointF p);  // used by callers that build their own outlines
  void CurveTo(TPointF c1, TPointF c2, TPointF p);

  void Translate(TPointF p);
  void UnTranslate(TPointF p);
  void Rotate(float r);
  void UnRotate(float r);
  void Scale(float f);
  void UnScale(float f);

  void InvertColor();
  void UnInvertColor();

  void Cross(TPointF p, float r, const QString& s);
  void XCross(TPointF p, float r, const QString& s);
  void DimArrow(TPointF p, float l, float r);
  void Callout(TPointF p, float r, const QString& s);
  void DimH(TPointF p, float l, float o, const QString& txt);
  void DimV(TPointF p, float l, float o, const QString& txt);
  void TextOut(const QString& txt, TPointF loc, bool bold);
  void TextBox(const QString& txt, TPointF loc, float w, float h, int pos, bool border, bool bold);
  float TextWidth(const QString& s, bool bold);
  float TextWidth(const QStringList& ts, bool bold);
  void NotesBlock(const QStringList& ts);
  void NotesTable(const QStringList& ts);
  // Lines of text no wider than width points in the current canvas font, joined by "\n".
  QString WrapText(const QString& text, double width);

  // The sheet's frame, zones and title block; the title-block values as information entries.
  void DrawingFrame(const QStringList* Titles);
  void AddMetadata(const QStringList& Titles);
  static int ZoneCount(float length);
  void TitleField(const QString& text, TPointF corner, int pos, float w, float h);

  TPdfColor FillColor() const { return fFillColor; }
  void SetFillColor(TPdfColor c);
  TPdfColor FontColor() const { return fFontColor; }
  void SetFontColor(TPdfColor c) { fFontColor = c; }
  TPdfColor StrokeColor() const { return fStrokeColor; }
  void SetStrokeColor(TPdfColor c);
  float LineWidth() const { return fLineWidth; }
  void SetLineWidth(float w);
  void SetLineCap(TPdfLineCap c);
  void SetLineJoin(TPdfLineJoin j);
  const QString& FontName() const { return fFontName; }
  void SetFontName(const QString& name) { fFontName = name; }
  float FontSize() const { return fFontSize; }
  void SetFontSize(float s) { fFontSize = s; }
  float FontHeight() const { return float(fFontSize / kPdfK); }
  const TMargins& Page() const { return fPage; }
  TMargins& TextMargins() { return fText; }
  TPointF CurrentPoint() const { return fCurrPt; }

  // The canvas's own state, for tests and for callers that set it without the fields.
  void SetCanvasLineWidth(float w);
  float CanvasLineWidth() const { return fCanvasLineWidth; }
  TPdfColor CanvasFillColor() const { return fCanvasFill; }
  TPdfColor CanvasStrokeColor() const { return fCanvasStroke; }
  // The information entries collected so far, in the order they were added.
  const std::vector<std::pair<QString, QString>>& InfoEntries() const { return fInfo; }

private:
  void canvasFont(bool bold);
  QPointF pt(TPointF p) const { return QPointF(p.X * kPdfK, p.Y * kPdfK); }
  void moveTo(TPointF p);
  void concat(double a, double b, double c, double d, double e, double f);
  void setCanvasFill(TPdfColor c);
  void setCanvasStroke(TPdfColor c);
  void paintPath(bool stroke, bool fill);
  void quarterArc(TPointF p0, TPointF p1, TPointF c, bool CW);
  void drawTextAt(const QString& s, double xPt, double yPt);
  void info(const QString& key, const QString& value);

  TPointF fCurrPt = NoPoint;
  TPdfColor fFillColor = kPdfBlack;
  TPdfColor fFontColor = kPdfBlack;
  QString fFontName = QStringLiteral("Times");
  float fFontSize = 10;
  float fLineWidth = kPdfW;
  TMargins fPage = TMargins::Create(210, 297, 10, 20, 10, 10);
  TPdfColor fStrokeColor = kPdfBlack;
  TMargins fText = TMargins::Create(10, 5, 1, 1, 1, 1);

  QBuffer fBuffer;
  std::unique_ptr<QPdfWriter> fWriter;
  std::unique_ptr<QPainter> fPainter;
  QPainterPath fPath;
  QFont fCanvasFont;
  float fCanvasLineWidth = kPdfW;
  TPdfColor fCanvasFill = kPdfBlack;
  TPdfColor fCanvasStroke = kPdfBlack;
  Qt::PenCapStyle fCap = Qt::RoundCap;
  Qt::PenJoinStyle fJoin = Qt::RoundJoin;
  bool fHasPage = false;
  std::vector<std::pair<QString, QString>> fInfo;
  QByteArray fResult;
};
