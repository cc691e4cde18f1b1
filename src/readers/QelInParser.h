#pragma once

// The main reader of customers' Gerber, drill and pick-and-place files. It plays the plotter:
// its fields are the plotter's state, the layer it fills is the result, and every statement kind
// has a handler of its own. Warnings go to the report; what cannot be read throws.

#include "geometry/QelBase.h"           // TQelPoint is held by value
#include "geometry/QelBasePolygon.h"    // TQelPolyStepType
#include "platform/Exception.h"
#include "readers/ModelBudget.h"       // held by value
#include "readers/QelInParserCoord.h"  // TCoord is held by value
#include "readers/Recognizer.h"        // TFileType

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QIODevice;
class TQelFeature;
class TQelFeComponent;
class TQelFePolygonItem;
class TQelFeSlotItem;
class TQelLayerItem;
class TQelListLayer;
class TQelListShape;
class TQelShape;

struct EParserException : Exception {
  using Exception::Exception;
};
struct EParserShapeException : EParserException {
  using EParserException::EParserException;
};
struct EParserImageException : EParserException {
  using EParserException::EParserException;
};

// Inside a handler: raises the exception being handled again, of the same kind, with another
// message (the reader adds where and in which file it happened).
[[noreturn]] void rethrowWithMessage(const QString& message);

// G01, G02 and G03 set the ordinals 1, 2 and 3.
enum TInterp : uint8_t { ipiUndef, ipiLin, ipiCW, ipiCCW };

// A report list: sorted without regard to case, each text once (the first spelling stays).
class ParserMessageList {
public:
  void add(const QString& text);
  bool contains(const QString& text) const;
  void remove(const QString& text);
  bool isEmpty() const { return fLines.isEmpty(); }
  QStringList lines() const { return fLines.values(); }

private:
  QMap<QString, QString> fLines;  // case-folded text -> the text as first added
};

// The state of aperture blocks (%AB) and step-and-repeat (%SR): which one is open, its repeat
// grid, and the D-codes of the aperture blocks it sits in.
struct TBlock {
  bool Active = false;  // an aperture block or a step-and-repeat is open
  int32_t DCode = 0;    // of the open aperture block; 0 for a step-and-repeat
  int32_t CountX = 1;
  int32_t CountY = 1;
  int32_t OffsetX = 0;            // nm
  int32_t OffsetY = 0;            // nm
  std::vector<int32_t> Nesting;   // enclosing aperture blocks, innermost last
  std::function<void()> OnClose;  // called while the closing block is still the current one

  explicit TBlock(std::function<void()> closeHandler) : OnClose(std::move(closeHandler)) {}
  int32_t GetParent() const { return Nesting.empty() ? 0 : Nesting.back(); }
  // An AB or SR statement (without "%"); Unit converts the step distances. True when the
  // statement opened a block.
  bool ApplyCommand(const QString& statement, TUoM unit);
};

class TQelInParser : public TQelObject {
public:
  // The reader's own arc-quadrant mode. Declared in the class: the geometry's quadrant set
  // already owns the name at global scope.
  enum TQuadrant : uint8_t { ipqUndef, ipqSingle, ipqMulti };

  // Null only for the layer ID 264, which reads nothing. The caller owns the layer.
  static std::unique_ptr<TQelLayerItem> Parse(QIODevice& stream,
                                              const QString& fileName,
                                              int32_t layerId,
                                              bool asMechanical,
                                              QString& report,
                                              TFileType fileType);
  static std::unique_ptr<TQelLayerItem> Parse(QIODevice& stream,
                                              const QString& fileName,
                                              int32_t layerId,
                                              QString& report);
  static std::unique_ptr<TQelLayerItem> Parse(const QString& fileName,
                                              QString& report,
                                              int32_t layerId);
  // The critical warnings of a report that Parse gave (damage, a file cut short), one a line,
  // then the parsing messages of undefined D-codes (a stroke lost); empty when it has none. The
  // other parsing messages and the file comments are no warnings.
  static QString CriticalWarnings(const QString& report);
  // The same, each line under the name of the file it came from ("top.gbr: ..."), so that the
  // warnings of several files read together still say which file is damaged.
  static QString CriticalWarnings(const QString& report, const QString& fileName);

  TQelInParser(QIODevice& stream,
               int32_t layerId,
               bool asMechanical,
               TFileType fileType,
               const QString& fileName);
  ~TQelInParser() override;

  // Inline: asked for every word of a file.
  bool IsGerber() const {
    return fFileType == ftGerber || fFileType == ftXGerber || fFileType == ftXGbrNoApt;
  }
  bool IsDrill() const { return fFileType == ftDrill || fFileType == ftExcellon; }

private:
  // Reading frame.
  // The lines of a line-based file, one character per byte, trimmed; empty lines are left out.
  static QStringList textLines(const QByteArray& bytes);
  void readAll(const QByteArray& bytes, qsizetype start);
  void readGerberBytes(const QByteArray& bytes, qsizetype& pos, QString& statement);
  void finishReading(const QByteArray& bytes, qsizetype stopPos);
  void releaseReadBytes(qsizetype pos);
  void handStatement(QString& statement);
  void ParseBlock(const QString& statement);
  // A statement of plain words taken straight from the file's bytes (printable ASCII without
  // blanks and J), as ParseBlock would take it; false, with nothing done, for comments.
  bool parsePlainBlock(const char* text, qsizetype size);
  // A block's words, from its UTF-16 text or (plain blocks) its bytes.
  template <typename Char>
  void parseWords(const Char* text, qsizetype size);
  void ExecuteCode(QChar letter, int32_t number);
  void executeGerberCode(QChar letter, int32_t number);
  void executeDrillCode(QChar letter, int32_t number);
  void finishOperation();
  QString buildReport() const;

  // Extended commands.
  void ParseExtended(const QString& statement);
  void defineAperture(const QString& statement);
  void startMacro(const QString& statement);
  void continueMacro(const QString& statement);
  void setLayerName(const QString& statement);
  void setPolarity(const QString& statement);

  // Drawing.
  void Interpolate();
  void Flash();
  void LinearStroke();
  void SingleQuadrantArc();
  void MultiQuadrantArc();
  void ArcPiece(TQelPoint from,
                TQelPoint to,
                bool degenerate,
                TQelShape* aperture,
                TQelPoint centre,
                bool& dropped);
  TQelPoint GetArcCenter();
  static TQelPoint QuadrantPoint(TQelPoint centre, double angle, double radius);
  static TQelPoint CenterFromRadius(TQelPoint start, TQelPoint end, double radius);
  void StartContour();
  void AddContourStep(TQelPoint end, TQelPoint centre, TQelPolyStepType kind);
  void CloseContour();
  TQelShape* arcAperture(bool acceptDrillTool);
  void reportSignedCenter();
  bool mechanicalSlotCase(const TQelShape* aperture) const;
  void addSlot(TQelPoint start,
               TQelShape* tool,
               bool plated,
               TQelPoint end,
               TQelPoint centre,
               TQelPolyStepType kind);
  void addPad(TQelPoint location, TQelShape* aperture);
  void addLine(TQelPoint start, TQelPoint end, TQelShape* aperture);
  void addArc(TQelPoint start, TQelPoint end, TQelPoint centre, TQelShape* aperture);
  void flashMechanical(TQelShape* aperture);
  TQelShape* shapeByTag(int32_t tag);
  TQelShape* roundSubstitute(int32_t width);
  TQelShape* drillTool(TQelListShape& shapes, int32_t width, bool plated);
  TQelShape* sharedShape(TQelListShape& shapes,
                         const QString& key,
                         const std::function<std::unique_ptr<TQelShape>()>& make);
  TQelPolyStepType arcStepKind() const;

  // X2 attributes (QelInParserAttributes.cpp).
  void ParseAttribute(const QString& statement);
  void ApplyAttributes(TQelObject& object);
  QString DecodeEscapes(const QString& text) const;
  static QString StripQuotes(const QString& text);
  void fileAttribute(const QString& name, const QString& value);
  // One Name=Value line of an attribute list, split once when the list changes rather than for
  // every object: X2 files set a net on nearly every object.
  struct AttributeEntry {
    QString name;
    QString value;    // as stored (file commas)
    QString fields;   // the file's commas as the model's field separator
    QString decoded;  // fields with escapes decoded
  };
  struct AttributeCache {
    QStringList source;  // the list the entries were made from; shares its data while unchanged
    QList<AttributeEntry> entries;
  };
  const QList<AttributeEntry>& attributeEntries(const QStringList& list, AttributeCache& cache);
  QString objectAttribute(const QString& name);  // decoded; empty when not set
  void applyToShape(TQelShape& shape);
  void applyToFeature(TQelFeature& feature);
  void applyToComponent(TQelFeComponent& component, const AttributeEntry& entry);
  void applyToRegion(TQelFePolygonItem& region);
  double attributeNumberMm(const QString& text);
  TQelFeComponent* GetComponent(const QString& des, bool& created);
  bool onComponentLayer() const;
  bool componentFlash();
  bool componentOutline(bool straight);
  AttributeCache fAptCache;
  AttributeCache fObjCache;
  // The components of the output layer by designator: pins and outlines look theirs up for
  // every flash and stroke.
  QHash<QString, TQelFeComponent*> fComponents;  // owned by sets of fLayOut

  // Aperture blocks, step-and-repeat and load transforms (QelInParserBlocks.cpp).
  void parseBlockStatement(const QString& statement);
  void parseLoadStatement(const QString& statement);
  bool flashBlock();
  TQelShape* TransformShape(TQelShape* aperture);
  void CloseBlock();
  std::unique_ptr<TQelFeature> CloneForFlash(const TQelFeature& feature, TQelPoint position);
  TQelLayerItem* blockLayer(int32_t tag) const;
  TQelLayerItem* addBlockLayer(int32_t tag);
  void deleteBlockLayer(TQelLayerItem* layer);
  void replicateStepRepeat(TQelLayerItem& scratch, TQelLayerItem& target);
  void rehomeShapes(TQelLayerItem& scratch);
  void followPolarity(TQelLayerItem& layer);
  void countCopies(int64_t copies, const QString& what);
  QString apertureAttributeText() const;

  // What this reading may add to the model: its own limit, or the share of an archive opened
  // around it.
  ModelBudget fModel;

  TBlock fBlock{[this] { CloseBlock(); }};
  QHash<int32_t, TQelLayerItem*> fBlockByTag;  // the layers of fBlocks by their tag
  QString fStepRepeatText;      // the statement that opened the step-and-repeat, for messages
  int64_t fCopiedFeatures = 0;  // made by step-and-repeat and block flashes so far

  // Drill statements (QelInParserDrill.cpp).
  void ApplyArcRadius(const QString& radius);
  bool parseDrillOnlyBlock(QString& block);
  void repeatHoles(const QString& block);
  void drillToolComment(const QString& statement);
  void ParseDrillHeader(const QString& statement);
  void ParseDrillComment(const QString& statement);
  void DefineTool(const QString& toolText);
  void scanDrillHeader(const QByteArray& bytes);

  // Sieb & Meyer programs (QelInParserSiebMeyer.cpp) and placement lines (QelInParserXYR.cpp).
  void ReadSiebMeyer(const QByteArray& bytes);
  void readSiebMeyerLine(const QString& line);
  void ReadSiebMeyerToolList(const QString& toolList);
  void ParseXYRLine(const QString& line);
  bool fXYRClockwise = false;  // set by each comment line that does not begin ";CCW "

  QStringList fAttrApt;
  QStringList fAttrObj;
  std::unique_ptr<TQelListLayer> fBlocks;
  QStringList fComment;
  bool fClear = false;
  int32_t fDCode = 0;
  bool fEOF = false;
  TFileType fFileType = ftOther;
  QString fFileName;  // without folder
  // A file read through a memory map (owned by the caller's QFile), and how much of it has been
  // given back to the system behind the reading position.
  const uchar* fMapped = nullptr;
  qsizetype fMappedReleased = 0;
  TCoord fFormat;
  bool fIgnored = false;
  TInterp fInterp = ipiUndef;
  ParserMessageList fInvalidApt;
  bool fIsMech = false;
  TQelLayerItem* fLayCurr = nullptr;  // fLayOut or a block's scratch layer; not owned
  std::unique_ptr<TQelLayerItem> fLayOut;
  TQelPoint fLocCurr;
  TQelPoint fLocIJ;
  TQelPoint fLocPrev;
  QStringList fMacros;  // Name=Body
  bool fMirrorX = false;
  bool fMirrorY = false;
  int32_t fOpCode = 0;
  TQelFePolygonItem* fPoly = nullptr;  // owned by a set of the current layer
  TQuadrant fQuadrant = ipqUndef;
  bool fRegion = false;
  ParserMessageList fReport;
  float fRotate = 0;
  float fScale = 1;
  TQelShape* fShape = nullptr;      // owned by the output layer's shape table
  struct StrokeKind {  // what a stroked aperture is good for
    const TQelShape* shape = nullptr;
    int32_t id = 0;
    bool stroke = false;  // a round or square basic or plain rectangle: strokes as it is
    bool round = false;   // round basic: no transformed copy needed
  };
  StrokeKind fStrokeKinds[2];  // the last two stroked apertures, latest first
  TQelFeSlotItem* fSlot = nullptr;  // owned by a set of the current layer
  bool fUnPlated = false;
  ParserMessageList fWarning;
  bool fXtd = false;
  // Aperture look-ups by D-code: a file may switch apertures millions of times over a table of
  // thousands. Shapes are only ever appended, so a found shape stays the first of its tag; a
  // miss holds only while the table keeps its length.
  struct TagLookup {
    TQelShape* shape = nullptr;
    qsizetype count = 0;
  };
  QHash<int32_t, TagLookup> fShapeByTag;
  struct SharedShape {
    std::unique_ptr<TQelShape> prototype;  // what the shape must equal; not in any list
    TQelShape* shape = nullptr;            // owned by the shape list
    qsizetype checked = 0;                 // shapes of the list compared so far
  };
  std::unordered_map<QString, SharedShape> fSharedShapes;
};
