#pragma once

// The CAM writer: one layer of the board model as the text of one manufacturing file. Gerber
// (RS-274X with X2 attributes) lives in QelOutParserGerber.cpp, the drill and route formats in
// their own source file; both share the state below.

#include "geometry/QelBase.h"             // TQelPoint is held by value
#include "platform/EnumSet.h"
#include "writers/EncodedLines.h"
#include "writers/QelExportException.h"  // what the writers throw

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct CopperLayers;  // the board's copper count a layer is written for (board/QelData.h)
class QBuffer;
class QDateTime;
class QIODevice;
class TQelFeature;
class TQelFeComponent;
class TQelLayerItem;
class TQelListPolyStep;
class TQelPolygon;
class TQelPolygonAdv;
class TQelSetItem;
class TQelShape;

// The ordinal is the flavour index callers store.
// clang-format off
enum TParserFormat : uint8_t {
  opfGerber, opfXNC, opfExcellon, opfSM, opfDPF, opfPnpMirae, opfPnpMydata, opfPnpPanasonic,
};

enum TParserOption : uint8_t {
  opoX2, opoBlocks, opoUTF8, opoKeepSets, opoIgnoreDraws, opoKeepBVandUL, opoNoSortTools,
};
// clang-format on
using TParserOptions = EnumSet<TParserOption, opoNoSortTools + 1>;

// The time stamp of file headers: ISO 8601 with milliseconds and the offset from UTC ("Z" for
// none).
QString isoTimestamp(const QDateTime& now);

// "Gerber", "XNC", "Excellon", "Sieb & Meyer", ...: the name every message uses.
QString ParserFormatName(TParserFormat fmt);

class TQelOutParser {
public:
  // The layer in the given format, positioned at 0, or null for a null layer, a layer without
  // sets or without features. For Gerber a first D-code d from 0 to 9 is raised to 10; a
  // negative d keeps the shapes' own tags as D-codes. Afterwards every shape's tag holds the
  // D-code (or tool number) it was written with.
  static std::unique_ptr<QBuffer> ToStream(
      TQelLayerItem* lay, TParserFormat fmt, int32_t laycnt, TParserOptions opts, int32_t d);
  // The same written onto out as it is made, so it is never held whole; false (nothing written)
  // where ToStream gives null.
  static bool ToDevice(QIODevice& out,
                       TQelLayerItem* lay,
                       TParserFormat fmt,
                       int32_t laycnt,
                       TParserOptions opts,
                       int32_t d);
  // Fmt is a Gerber flavour 0 to 7 whose bits give opoX2, opoBlocks and opoUTF8.
  static TParserOptions GbrOpts(int32_t Fmt, bool KeepSets, bool IgnoreDraws, bool KeepBVUL);

  // With out the file goes onto that device as it is written.
  TQelOutParser(TQelLayerItem* lay,
                TParserFormat fmt,
                int32_t laycnt,
                int32_t dcode,
                TParserOptions opts,
                QIODevice* out = nullptr);
  ~TQelOutParser();
  TQelOutParser(const TQelOutParser&) = delete;
  TQelOutParser& operator=(const TQelOutParser&) = delete;

  // A value as an attribute field: trimmed, "\", "*", "%" and "," escaped, U+00B6 made the field
  // separator, a Name=Value list flattened, characters above 126 quoted (UTF-8) or escaped.
  QString EscapeAttrValue(const QString& value);
  // Text safe inside a "G04 ...*" comment.
  static QString SanitizeComment(const QString& text);

private:
  // Whether the layer is written at all; raises for a format that cannot be.
  static bool writes(const TQelLayerItem* lay, TParserFormat fmt);
  static int32_t firstDCode(TParserFormat fmt, int32_t d);
  void write();

  // Gerber body (QelOutParserGerber.cpp).
  void writeGerber();
  void writeGerberHeader();
  void allocateDCodes();
  void writeComponentApertures();
  void writeApertureAttributes(const TQelShape& shape);
  void writeObjectAttributes(const TQelFeature& feature);
  void writeComponentAttributes(const TQelFeComponent& comp);
  void writeFeatureAttrText(const TQelFeature& feature);
  void writeSet(const TQelSetItem& set, qsizetype index);
  void writeFeature(const TQelFeature& feature);
  void writeComponent(const TQelFeComponent& comp);
  void writeRegion(const TQelPolygonAdv& poly);

  // Plated drill layers: tools with plated and unplated holes are split, the unplated ones named
  // "NP".
  void splitPlatedTools();

  // Drill and route body (QelOutParserDrill.cpp): XNC, Excellon and Sieb & Meyer.
  void writeDrill();
  void numberTools();
  void writeToolTable();
  void writeDrillFeature(const TQelFeature& feature);
  // "; #@! " + name (+ "," + value): the attribute line of XNC and Excellon; Sieb & Meyer has none.
  void drillAttrLine(const QString& name, const QString& value);
  void routerUp();
  void routerDown();
  void selectTool(int32_t tool);
  void drillHit(TQelPoint p);
  void rapidMove(TQelPoint p);
  void routeStart(TQelPoint s);
  void cutTo(TQelPoint p);
  void cutArc(TQelPoint end, TQelPoint centre, bool clockwise);

  // Output operations: each writes only what changes.
  void attrLine(const QString& name, const QString& value = QString());
  void polarity(bool clear);
  void interpolation(int mode);
  void region(bool on);
  void selectAperture(int32_t code);
  void moveTo(TQelPoint p);
  void drawTo(TQelPoint p);
  void arcTo(TQelPoint end, TQelPoint centre, bool clockwise);
  void flashAt(TQelPoint p);
  void contour(TQelPoint start, const TQelListPolyStep& steps, TQelPoint offset = TQelPoint());
  void line(QString text) { fOutput.Append(std::move(text)); }

  QStringList fAttrA;  // Name=Value: aperture attributes in force
  QString fAttrAD;
  QString fAttrAM;
  QString fAttrAP;
  QString fAttrAT;
  QStringList fAttrO;  // Name=Value: object attributes in force
  QString fAttrOC;
  QString fAttrON;
  QString fAttrOP;
  int32_t fCurrCode = 0;
  bool fCurrColor = false;
  int32_t fCurrMode = 0;
  TQelPoint fCurrPt;
  bool fCurrPtKnown = false;  // no coordinate written yet: the plotter's point is undefined
  bool fCurrRegion = false;
  TParserFormat fFormat = opfGerber;
  bool fHasUTF8 = false;
  bool fIgnoreDraws = false;
  bool fKeepSets = false;
  bool fKeepBvUl = false;
  int32_t fLayCnt = 0;
  TQelLayerItem* fLayer = nullptr;  // the layer written; not owned
  int32_t fNext = 0;
  EncodedLines fOutput;  // the file's bytes as they are written
  int32_t fPrevCode = 0;
  bool fSortTools = true;
  bool fUseAttr = false;
  bool fUseBlocks = false;
  bool fUseUTF8 = false;
};

// The pick-and-place layer as XYR text, positioned at its end, or null when the layer holds no
// placement. Sorts every set's features by name, in place.
std::unique_ptr<QBuffer> ExportXYRStream(TQelLayerItem* layer);

// What TQelLayerItem::ExportToGerberStream gives, written onto out as it is made; false when
// there is nothing to write.
bool ExportLayerToGerber(TQelLayerItem& layer,
                         QIODevice& out,
                         CopperLayers ABoard,
                         int32_t Fmt,
                         bool KeepSets,
                         bool IgnoreDraws,
                         bool KeepDCodesForlnBoard,
                         bool KeepBVUL);
