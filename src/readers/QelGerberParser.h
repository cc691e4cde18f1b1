#pragma once

// The older reader family: a Gerber reader and a drill reader that vet customers' files for the
// stencil designer, and the aperture parser that the panel frame objects build shapes with.
// Everything this family makes is in units of 100 nm (10 000 to the millimetre), a hundredth of
// the model's scale: a caller that keeps a layer or shape brings it to nanometres with
// ScaleToNanometres.

#include "geometry/QelBase.h"
#include "platform/Exception.h"
#include "readers/Recognizer.h"  // TFileType

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TQelFePolygonItem;
class TQelLayerItem;
class TQelListShape;
class TQelShape;

struct EGerberException : Exception {
  using Exception::Exception;
};
struct EGerberApertureException : EGerberException {
  using EGerberException::EGerberException;
};
struct EGerberImageException : EGerberException {
  using EGerberException::EGerberException;
};
struct EGerberMissingApertureException : EGerberImageException {
  using EGerberImageException::EGerberImageException;
};

// Units of 100 nm per millimetre and per inch.
inline constexpr double kTarnisUnitsPerMM = 10000;
inline constexpr double kTarnisUnitsPerInch = 254000;

// Brings a layer or a shape of this family to the model's nanometres (x 100).
void ScaleToNanometres(TQelLayerItem& layer);
void ScaleToNanometres(TQelShape& shape);

class TInputParser : public TQelObject {
public:
  // A new layer that the caller owns, or null (the previous board outline, types this family
  // does not read). Reader errors raise EGerberException with the whole report.
  static std::unique_ptr<TQelLayerItem> Parse(QIODevice& AStream,
                                              const QString& Filename,
                                              TFileType AFileType,
                                              QString& Report,
                                              bool AsDrill);
  static std::unique_ptr<TQelLayerItem> Parse(QIODevice& Astream,
                                              const QString& Filename,
                                              QString& Report);
  static std::unique_ptr<TQelLayerItem> Parse(const QString& FileName, QString& Report);
  static std::unique_ptr<TQelLayerItem> ParseXYR(QIODevice& Astream, const QString& Filename);

  TInputParser();
  ~TInputParser() override;

  // A whole number as files write it: an optional sign and decimal digits, nothing else (the
  // platform's conversion also takes hexadecimal forms).
  static bool ReadWhole(const QString& text, int32_t& value);

  const QStringList& Report() const { return FReport; }
  TQelLayerItem* Layer() const { return FQelLayerItem.get(); }
  std::unique_ptr<TQelLayerItem> TakeLayer();

protected:
  static constexpr int32_t kMaxDCode = 65535;

  // The shape defined for a D-code or tool, or null when it has none. A code outside the table
  // (D0 before any aperture is selected) raises "Undefined D-code: D<n>".
  TQelShape* ShapeOfCode(int32_t code) const;
  bool IsDefined(int32_t code) const {
    return code >= 1 && std::size_t(code) < FDCodes.size() && FDCodes[code];
  }
  // Files the shape last added to the layer's shape list under a D-code or tool number.
  void DefineCode(int32_t code);
  // The error scheme shared by the readers: the report gets the error and the closing lines
  // (closing adds them), the layer is dropped, and EGerberException carries the report.
  [[noreturn]] void FailReading(const EGerberException& e, const std::function<void()>& closing);
  QString ReportText() const;  // each line ended by CR LF
  // TA and TD: sets or removes one name=value line of an attribute list.
  static void ApertureAttribute(QStringList& attrs, const QString& text, bool remove);
  // A TF command that names the file's function: the layer ID when none is set yet.
  void FileFunction(const QString& command);

  int32_t FErrorLevel = 0;
  QStringList FInvalidApt;
  QStringList FMacros;
  QStringList FReport;
  bool FInch = true;
  bool FAbs = true;
  bool FLeading = true;
  QString FName;
  int32_t FDCode = 0;
  float FPrevX = 0, FPrevY = 0, FCurrX = 0, FCurrY = 0;
  float FPrevXI = 0, FPrevYI = 0, FCurrXI = 0, FCurrYI = 0;
  std::unique_ptr<TQelLayerItem> FQelLayerItem;
  // Shape IDs by code (1 to 65535; 0 = undefined), grown to the highest code defined: a parser per
  // file, and most files define a few codes.
  std::vector<int32_t> FDCodes;
  std::vector<TQelShape*> FCodeShapes;  // the same shapes, owned by the layer's shape list
};

// One aperture or tool definition turned into a shape appended to a shape list.
class TApertureParser {
public:
  // Declared here: the main reader owns the global name.
  enum TApertureStyle : uint8_t {
    asCircle,
    asRectangle,
    asOval,
    asPolygon,
    asMacro,
    asDrill,
    asDrillNP,
    asOpenCircle,
    asOpenRectangle,
    asOpenOval,
    asOpenPolygon,
  };

  TApertureParser(const QString& AD,
                  const QStringList* Macros,
                  TQelListShape& ShapeList,
                  bool inch);

  // Pass or fail of an AD command text; the D-code and the template name when it passes.
  static bool CheckDefinition(const QString& text, int32_t& code, QString& name);

  int32_t Code() const { return FCode; }
  TApertureStyle Style() const { return FStyle; }
  const QString& Warning() const { return FWarning; }

private:
  int32_t units(const QString& text) const;
  void gerberAperture(const QString& text);
  void drillAperture(const QString& text);
  void toolDefinition(const QString& text);
  std::unique_ptr<TQelShape> templateShape(QStringList params);
  std::unique_ptr<TQelShape> circle(const QStringList& p, const std::vector<int32_t>& v);
  std::unique_ptr<TQelShape> rectangle(const QStringList& p, const std::vector<int32_t>& v);
  std::unique_ptr<TQelShape> oval(const QStringList& p, const std::vector<int32_t>& v);
  std::unique_ptr<TQelShape> polygon(const QStringList& p, const std::vector<int32_t>& v);
  std::unique_ptr<TQelShape> macro(const QStringList& params, const QStringList* macros);
  QStringList substitute(const QStringList& lines, const QStringList& params) const;
  QString inchLine(QString line) const;
  void primitive(const QString& line,
                 class TQelShUserShape& composite,
                 bool single,
                 std::unique_ptr<TQelShape>& alone);

  int32_t FCode = 0;
  QString FName;
  TApertureStyle FStyle = asCircle;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  double FRot = 0;
  TQelListShape& FShapes;
  QString FWarning;
  bool FInchUnits = false;
};

class TGerberParser : public TInputParser {
public:
  enum TDrawExp : uint8_t { deOn, deOff, deFlash, deNoOp };

  // Reads inp whole when given; raises EGerberException when the file has errors.
  explicit TGerberParser(QIODevice* inp);

private:
  void read(const QByteArray& bytes);
  void parameterCommand();
  void formatStatement(const QString& command);
  void stepAndRepeat(const QString& command);
  void fileAttribute(const QString& command);
  void handleWord();
  void gCode(int32_t n);
  void coordinate(QChar letter, int32_t n);
  void endDataBlock();
  void openSet();
  bool isComment() const;
  void draw();
  void flash();
  void linearDraw();
  void singleQuadrantArc();
  void multiQuadrantArc();
  void addPiece(TQelPoint from, TQelPoint to, TQelPoint centre, bool clockwise);
  void addLine(TQelPoint from, TQelPoint to);
  void addArc(TQelPoint from, TQelPoint to, TQelPoint centre, bool clockwise);
  void regionStep(TQelPoint to, TQelPoint centre, bool arc, bool clockwise);
  void closeRegion();
  TQelShape* currentShape() const;
  QString positionText(float x, float y) const;
  void closingLines();
  bool invalidAptListed(int32_t code) const;

  int32_t FDigitsX = 0, FDigitsY = 0;
  bool FPositive = true;
  bool FDataStart = false;
  bool FStopped = false;  // M02 (or M00) was read
  int32_t FRepeatX = 1, FRepeatY = 1, FStepX = 0, FStepY = 0;
  bool FDark = true;
  QString FGroupName;
  bool FGroupStart = false;
  bool FExtended = false;
  TDrawExp FDrawExp = deOff;
  bool FLinear = true, FCCW = false, FMulti = false, FPolygon = false;
  bool FCoordCode = false;
  float FCurrI = 0, FCurrJ = 0;
  QString FCurrMacro;
  QString FAlph;
  QString FNum;
  QString FCurrentBlock;
  TQelFePolygonItem* FCurrentPolygon = nullptr;  // owned by a set of the layer
  QStringList FAttrs;
};
