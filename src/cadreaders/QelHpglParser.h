#pragma once

// HP-GL/2 plots, possibly wrapped in PCL printer-job escapes, read into one layer (ID 0): strokes
// become lines, arcs and circles arc features, labels text in the stroke font, pens round brushes.

#include "geometry/QelBase.h"
#include "readers/QelInParser.h"  // EParserException

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>

class QIODevice;
class TQelLayerItem;
class TQelShape;
class TQelShFont;

// Input that cannot be tokenised: the message names the byte, mnemonic or radius.
struct EHpglException : EParserException {
  using EParserException::EParserException;
};

class THpglParser {
public:
  // The new layer; a non-empty report is shown once in an information box.
  static std::unique_ptr<TQelLayerItem> Parse(QIODevice& stream);
  // True when the first 3,000 bytes tokenise.
  static bool Recognize(QIODevice& stream);

  // Reads the whole stream; without makeLayer only tokenises, up to position 3,000.
  THpglParser(QIODevice& stream, bool makeLayer);
  ~THpglParser();

  std::unique_ptr<TQelLayerItem> takeLayer() { return std::move(fLay); }
  const QString& report() const { return fReport; }

private:
  void ProcessCommand();
  static bool IsCommand(const QString& mnemonic);
  static bool IsUnsupported(const QString& mnemonic);
  static QStringList NormalizeParams(const QString& params);
  TQelPoint PairToPoint(const QString& xs, const QString& ys, bool relative) const;
  void Polyline(const QString& cmd, const QString& params);
  void Arc(const QString& cmd, const QString& params);
  void Circle(const QString& cmd, const QString& params);
  void Rectangle(const QString& cmd, const QString& params);
  void DrawPolygon();
  void Init(bool full);
  void SelectPen(const QString& params);
  void PenWidth(const QString& params);
  void SetLabelTerm(const QString& params);
  void TextLabel(const QString& params);
  void Report(const QString& text) { fReport += text + QStringLiteral("\r\n"); }

  void readBytes(const QByteArray& bytes);
  qsizetype skipEscape(const QByteArray& bytes, qsizetype at);
  void execute(const QString& cmd, const QString& params);
  // The brush of a pen at its current width: one shape per pen and width, so that a later PW
  // leaves strokes drawn before it as they were.
  TQelShape* penShape(int pen);

  std::unique_ptr<TQelLayerItem> fLay;
  QString fInBuff;
  QString fCurrCommand;
  QString fNextCommand;
  QString fReport;
  bool fPenUp = true;
  bool fAbsolute = true;
  TQelPoint fCurrPos;
  TQelShape* fCurrShape = nullptr;  // a shape of fLay, null when no pen is selected
  QChar fLabelTerm{3};
  bool fLabelTermMode = false;
  QStringList fPolyBuff;
  bool fPolyMode = false;
  bool fPolyDrawn = false;
  TQelShFont* fCurrFont = nullptr;  // a shape of fLay
  bool fMakeLayer = false;
  bool fReplaying = false;  // the polygon buffer is being drawn
  QHash<int, int32_t> fPenWidth;  // the pens that exist, with their widths
  QHash<std::pair<int, int32_t>, TQelShape*> fBrushes;
};
