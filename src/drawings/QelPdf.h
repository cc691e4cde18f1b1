#pragma once

#include "geometry/QelBase.h"

#include <QBuffer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TQelFeature;
class TQelStepContainer;
class TQelInstanceItem;

// A small one-page PDF 1.2 file written line by line, without the drawing sheet's library: a page
// border with a title block, Courier texts and a drawing of lines, rectangles and Bézier curves.
// The drawing below the scale operator is in integer units of 0.1 µm (nanometres / 100). Lines
// are Windows-1252 (the font's WinAnsiEncoding), one byte per character, so the cross-reference
// offsets are a running count of the characters written. Numbers never follow the user's locale.
class TQelPdf {
public:
  // The panel diagram, positioned at 0 and owned by the caller. A panel without placed boards
  // gets its diagram too (no first-board line; labels right of the panel).
  static std::unique_ptr<QBuffer> PdfPanel(TQelStepContainer* Step);
  // A framed page with the caller's content lines.
  static std::unique_ptr<QBuffer> PdfDrawing(const QString& PdfBuild,
                                             const QString& ASubject,
                                             const QString& ATitle,
                                             const QString& ADescr,
                                             const QString& AAuthor,
                                             bool Landscape);

  // Text as a PDF literal string body: characters outside Windows-1252 become "?", and "\",
  // "(" and ")" are escaped, so no name from data can end the string or add operators.
  static QString PdfText(const QString& s);
  // Nanometres to drawing units of 0.1 µm, halves to the even neighbour.
  static int32_t ToUnits(int64_t nm);

  TQelPdf(TQelStepContainer* step,
          const QString& author,
          const QString& subject,
          const QString& title,
          bool landscape);

  int32_t Scale() const { return FScale; }
  TQelPoint Origin() const { return FOrigin; }
  QByteArray Bytes() const;

private:
  void SetupPage();
  void BeginObject();
  void EndObject();
  void WriteHeader();
  void WriteContent();
  void WriteTrailer();
  void out(const QString& line);

  void TextOut(const QString& text, int32_t size, int32_t x, int32_t y);
  void TextAt(const QString& text, int32_t size, TQelPoint p) { TextOut(text, size, p.X, p.Y); }
  void DrawBox(int32_t pen, const TQelBox& box);
  void DrawCircle(TQelPoint c, int32_t r, int32_t pen);
  void DrawCross(TQelPoint p, bool plus);
  void DrawArc(TQelPoint start, TQelPoint end, TQelPoint centre, bool clockwise, int32_t width);
  void DrawFeature(const TQelFeature& feature);
  void Translate(TQelPoint p, bool undo);
  void Rotate(bool undo, double angle);
  void InstanceTransform(TQelPoint p, bool undo, double angle);

  void DrawFrame(const QString& description);
  void DrawLegend();
  bool FirstBoardBadMark(TQelPoint& offset) const;
  void DrawPanelBody();
  void DrawFiducial(const TQelFeature& pad, bool top);
  void DrawBadMark(const TQelFeature& pad);
  void CoordLabel(TQelPoint p);
  void DrawInstance(const TQelInstanceItem& instance);

  TQelPoint units(TQelPoint nm) const { return {ToUnits(nm.X), ToUnits(nm.Y)}; }
  TQelBox units(const TQelBox& nm) const {
    return {ToUnits(nm.W), ToUnits(nm.S), ToUnits(nm.E), ToUnits(nm.N)};
  }
  const TQelInstanceItem* firstBoard() const;

  QString FAuthor;
  int32_t FHeight = 792;
  bool FLandscape = false;
  TQelPoint FOrigin;
  QStringList FOutList;
  int64_t fOutBytes = 0;  // bytes of FOutList with their CR LF: the next line's offset
  int32_t FPageCount = 0;
  int32_t FScale = 1;
  TQelStepContainer* FStep = nullptr;  // not owned
  QStringList FStreamList;
  QString FSubject;
  QString FTitle;
  int32_t FWidth = 592;
  QStringList FXrefList;
};
