// The frame of the older reader family: the entry points, the shared state and the error scheme
// that every reader of the family ends a failed read with.

#include "readers/QelGerberParser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"
#include "geometry/QelXYRUnit.h"
#include "platform/NumberFormat.h"
#include "readers/QelDrillParser.h"
#include "readers/TarnisGeometry.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {

// Turns an input stream into one layer: the type found in the data and the layer guessed from the
// file name choose the drill reader, the Gerber reader or the pick-and-place reader. A reader
// fills its layer and report while it is constructed; Parse then takes the layer out, names it and
// copies the report. The readers share the code tables, attribute handling and failure path kept
// here. Coordinates stay in units of 100 nm until a caller scales the result, which must happen
// exactly once.
constexpr double kToNanometres = 100;
constexpr double kXYRUnit = QelXYRUnitNm / kToNanometres;  // this family's units per XYR unit

// Shape lists do not scale polygon shapes by themselves; composites may hold them.
void scalePolygons(TQelShape& shape) {
  if (auto* polygon = dynamic_cast<TQelShPolygonShape*>(&shape)) {
    polygon->Polygon().Scale(kToNanometres, kToNanometres);
    polygon->CalculateBoundingBox();
  } else if (auto* composite = dynamic_cast<TQelShUserShape*>(&shape)) {
    // Composites can nest, so this recurses; the composite's own box is computed last because it
    // depends on the boxes of its parts.
    for (qsizetype i = 0; i < composite->Prims().Count(); ++i)
      scalePolygons(*composite->Prims().GetItem(i));
    composite->CalculateBoundingBox();
  }
}

}  // namespace

// Multiplies by 100, so a size of 5000 becomes 500000 nm. Nothing marks a shape as scaled: a
// second call would multiply it again.
void ScaleToNanometres(TQelShape& shape) {
  shape.Scale(kToNanometres);
  scalePolygons(shape);
  // A moire's box covers spokes longer than its rings only as constructed, not once scaled.
  if (auto* m = dynamic_cast<TQelShMoire*>(&shape))
    m->BoundBox = TQelShMoire(m->Width(), m->RingWidth(), m->RingGap(), m->RingCount(),
                              m->SpokeWidth(), m->SpokeLength(), m->Rotation())
                      .BoundBox;
}

void ScaleToNanometres(TQelLayerItem& layer) {
  for (qsizetype i = 0; i < layer.FShapes.Count(); ++i)
    ScaleToNanometres(*layer.FShapes.GetItem(i));
  // The box is recalculated last, once both the shapes and the layer's own coordinates are in
  // nanometres.
  layer.Scale(kToNanometres, kToNanometres);
  layer.CalculateBoundingBox(true);
}

// ---------------------------------------------------------------------------------------------

TInputParser::TInputParser()
    : FQelLayerItem(std::make_unique<TQelLayerItem>(0)) {}

TInputParser::~TInputParser() = default;

// "+12" passes; an empty text, a lone "-" and "0x1F" fail before any conversion, leaving value
// untouched. Digits beyond 32 bits are left to TryStrToInt to refuse.
bool TInputParser::ReadWhole(const QString& text, int32_t& value) {
  qsizetype i = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i)
    if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return false;
  return TryStrToInt(text, value);
}

// Leaves the reader without a layer, so DefineCode and FileFunction must not run afterwards; the
// report stays with the reader.
std::unique_ptr<TQelLayerItem> TInputParser::TakeLayer() {
  return std::move(FQelLayerItem);
}

// A draw or flash before any D-code was selected asks for D0. It is a reader error, so the user
// gets the report of what was read with it; a bare range error would end the read with no report.
TQelShape* TInputParser::ShapeOfCode(int32_t code) const {
  if (code < 1 || code > kMaxDCode)
    throw EGerberImageException(QStringLiteral("Undefined D-code: D") + QString::number(code));
  // With D20 as the highest code defined the table has 21 entries: D30 gives null by this bound,
  // D15 by the null it was filled with.
  return std::size_t(code) < FCodeShapes.size() ? FCodeShapes[code] : nullptr;
}

// The new shape must be the last one in the layer's list when this is called, as it is right after
// TApertureParser has added it. Defining a code again redirects it to the newer shape.
void TInputParser::DefineCode(int32_t code) {
  if (code < 1 || code > kMaxDCode)
    throw EGerberApertureException(QStringLiteral("Invalid aperture number (D-code): ") +
                                   QString::number(code));
  TQelShape* shape = FQelLayerItem->LastShape();
  // The code is the index and entry 0 stays unused, so D10 needs 11 entries. Both tables grow
  // together, which keeps IsDefined and ShapeOfCode in agreement.
  if (std::size_t(code) >= FDCodes.size()) {
    FDCodes.resize(std::size_t(code) + 1, 0);
    FCodeShapes.resize(std::size_t(code) + 1, nullptr);
  }
  FDCodes[code] = shape->ID();
  FCodeShapes[code] = shape;
}

QString TInputParser::ReportText() const {
  QString text;
  for (const QString& line : FReport) text += line + QStringLiteral("\r\n");
  return text;
}

void TInputParser::FailReading(const EGerberException& e, const std::function<void()>& closing) {
  FReport << QStringLiteral("ERROR: ") + e.Message();
  // The first failure sets the level to -1 and a further one lowers it. It is set before closing
  // runs, so the closing lines can depend on it.
  FErrorLevel = FErrorLevel < 0 ? FErrorLevel - 1 : -1;
  // This must run before the reset below, while the layer still exists, and before ReportText
  // gathers the lines.
  closing();
  FQelLayerItem.reset();
  throw EGerberException(QStringLiteral("Errors encountered:\r\n") + ReportText());
}

// Keeps one entry per name: "A,b,c" is stored as "A=b,c", and setting A again replaces that entry
// in place. Removing with an empty name clears the list.
void TInputParser::ApertureAttribute(QStringList& attrs, const QString& text, bool remove) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  const QString name = comma < 0 ? text : text.left(comma);
  if (remove && name.isEmpty()) {
    attrs.clear();
    return;
  }
  const QString line = comma < 0 ? name : name + QLatin1Char('=') + text.mid(comma + 1);
  const QString prefix = name + QLatin1Char('=');
  // An entry matches as the bare name or with its "=", so "Ab=1" is not taken for "A".
  for (qsizetype i = 0; i < attrs.size(); ++i)
    if (attrs.at(i) == name || attrs.at(i).startsWith(prefix)) {
      if (remove)
        attrs.removeAt(i);
      else
        attrs[i] = line;
      return;
    }
  if (!remove) attrs << line;
}

void TInputParser::FileFunction(const QString& command) {
  // The first function that gives a nonzero ID wins; later ones are only reported.
  if (FQelLayerItem->LayerID() != 0) {
    FReport << QStringLiteral("Gerber File Function Attribute ignored: ") + command;
    return;
  }
  const int32_t id = TQelLayerID::GerberFileFunctionToID(command);
  FQelLayerItem->FLayerID = TQelLayerID(id);
  if (id >= 1)
    FReport << QStringLiteral("Gerber File Function Attribute assigned to: ") +
                   FQelLayerItem->FLayerID.LayerName();
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TQelLayerItem> TInputParser::Parse(QIODevice& AStream,
                                                   const QString& Filename,
                                                   TFileType AFileType,
                                                   QString& Report,
                                                   bool AsDrill) {
  Report.clear();
  const QString name = QFileInfo(Filename).fileName();
  const TQelLayerID guessed(name);
  if (guessed.ID == 264) return nullptr;  // the previous board outline
  // Recognizing the type may have moved the read position, so reading restarts at the beginning.
  AStream.seek(0);
  const bool gerberKind =
      AFileType == ftGerber || AFileType == ftXGerber || AFileType == ftXGbrNoApt;
  std::unique_ptr<TInputParser> reader;
  // Gerber text goes to the drill reader when the caller asks for it or the file name suggests a
  // drill layer.
  if (AFileType == ftSiebMeyer || AFileType == ftDrill || AFileType == ftExcellon ||
      (gerberKind && (AsDrill || guessed.IsDrill())))
    reader = std::make_unique<TDrillParser>(&AStream, AFileType);
  else if (AFileType == ftXYR)
    return ParseXYR(AStream, Filename);
  else if (gerberKind)
    reader = std::make_unique<TGerberParser>(&AStream);
  else
    return nullptr;
  std::unique_ptr<TQelLayerItem> layer = reader->TakeLayer();
  layer->SetName(layer->Name() + name);
  // An ID guessed from the file name replaces the one the reader set, so this has to follow the
  // reading.
  if (guessed.ID > 0) layer->FLayerID = TQelLayerID(guessed.ID);
  if (!reader->FReport.isEmpty())
    Report = layer->Name() + QStringLiteral("\r\n") + reader->ReportText();
  return layer;
}

std::unique_ptr<TQelLayerItem> TInputParser::Parse(QIODevice& Astream,
                                                   const QString& Filename,
                                                   QString& Report) {
  const TFileType type = RecognizeFileType(Astream, true);
  // AsDrill is false here, so only the file name can send Gerber data to the drill reader.
  return Parse(Astream, Filename, type, Report, false);
}

std::unique_ptr<TQelLayerItem> TInputParser::Parse(const QString& FileName, QString& Report) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"") + FileName + QStringLiteral("\"."));
  QBuffer buffer;
  // QBuffer ignores setData once it is open, so the data goes in first.
  buffer.setData(file.readAll());
  buffer.open(QIODevice::ReadOnly);
  return Parse(buffer, FileName, Report);
}

// ---------------------------------------------------------------------------------------------
// Pick-and-place files of our own exporter: a marker shape per rotation, a pad and a text per
// component.

std::unique_ptr<TQelLayerItem> TInputParser::ParseXYR(QIODevice& Astream, const QString& Filename) {
  Astream.seek(0);
  // The CR LF alternative comes first, otherwise each such line end would also yield an empty
  // line.
  const QStringList lines = QString::fromLatin1(Astream.readAll())
                                .split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  if (lines.isEmpty() || lines.first().left(8) != QLatin1String(";XYR Tar")) return nullptr;
  bool ccw = false;
  qsizetype first = 1;
  // The optional second line gives the direction of rotation and is skipped as data; without it,
  // or with any text other than ";CCW ", angles count as clockwise.
  if (lines.size() > 1 && lines.at(1).startsWith(QLatin1String(";C"))) {
    ccw = lines.at(1).startsWith(QLatin1String(";CCW "));
    first = 2;
  }
  const QString name = QFileInfo(Filename).fileName();
  auto layer = std::make_unique<TQelLayerItem>(TQelLayerID(name));
  layer->SetName(name);
  // Half a millimetre in this family's units, far below the nanometre minimum of the normal font.
  auto fontShape = TQelShFont::CreateExact(5000, FSNormal);
  // Markers are looked up by rotation in this same list, so the font gets a tag outside the usual
  // angles. The comparison with font below covers a file rotation of -1.
  fontShape->SetTag(-1);
  auto* font = fontShape.get();
  layer->AddShape(std::move(fontShape));
  for (qsizetype i = first; i < lines.size(); ++i) {
    const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
    // Lines with fewer than four tab-separated fields are skipped, including the empty one after a
    // final line end.
    if (fields.first().startsWith(QLatin1Char('[')) || fields.size() < 4) continue;
    const TQelPoint at(TarnisGeometry::RoundUnits(StrToFloat(fields.at(1)) * kXYRUnit),
                       TarnisGeometry::RoundUnits(StrToFloat(fields.at(2)) * kXYRUnit));
    const int32_t rotation = StrToIntDef(fields.at(3), 0);
    TQelShape* marker = layer->FShapes.GetItemByTag(rotation);
    if (!marker || marker == font) {
      // Clockwise angles are turned into counterclockwise ones: 90 becomes 270. The tag keeps the
      // file's own value, so the next part with that rotation finds this marker.
      auto shape =
          std::make_unique<TQelShBasic>(20000, ShPnp, float(ccw ? rotation : 360 - rotation));
      shape->SetTag(rotation);
      marker = shape.get();
      layer->AddShape(std::move(shape));
    }
    // Parts with equal rotation share one marker. The pad is named from the first and fifth
    // fields, as in "R1::10k", or from the first alone.
    auto pad = std::make_unique<TQelFePadItem>(at, marker);
    pad->SetName(fields.size() > 4 ? fields.at(0) + QStringLiteral("::") + fields.at(4)
                                   : fields.at(0));
    layer->AddFeature(std::move(pad));
    layer->AddFeature(std::make_unique<TQelFeTextItem>(TQelPoint(at.X + 1500, at.Y + 1500), font,
                                                       fields.at(0), 0.0f, false, false));
  }
  return layer;
}
