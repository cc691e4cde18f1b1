// The older aperture parser: Gerber aperture definitions with the four standard templates and
// aperture macros, drill apertures of drill data written as Gerber, and Excellon tool texts.

#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "readers/Calculate.h"
#include "readers/MacroExposure.h"
#include "readers/MacroOutline.h"
#include "readers/QelGerberParser.h"
#include "readers/TarnisGeometry.h"

#include <cmath>

using namespace TarnisGeometry;

namespace {

// Turns one aperture or tool text into a shape, tags it with its code and appends it to the
// caller's shape list. The constructor branches on the prefix: ADD texts become a standard
// template or a macro, ADT texts a drill aperture, and T texts an Excellon tool. Macro bodies are
// looked up by name, stripped of comments, given their parameter values, rewritten in millimetres
// for inch files and then built primitive by primitive. Sizes end up as whole units of 100 nm.
// Unreadable input raises an exception before anything is added to the list.
const QString kMacroNumber = QStringLiteral("0.#########");
constexpr int32_t kMaxPolygonVertices = 10000;  // a macro polygon's vertex count is the file's word

[[noreturn]] void fail(const QString& text) {
  throw EGerberApertureException(text);
}

double toRadians(double degrees) {
  return degrees * M_PI / 180;
}

std::unique_ptr<TQelShape> squareOrRect(int32_t w, int32_t h, float rotation) {
  if (w == h) return std::make_unique<TQelShBasic>(w, ShSquare, rotation);
  return std::make_unique<TQelShRect>(w, h, ShRect, rotation);
}

// The clear centre hole of a template: one size round, two sizes a square or rectangle.
std::unique_ptr<TQelShape> hole(const std::vector<int32_t>& v, size_t first) {
  // first is the index of the hole's first size. For a rectangle with values {w, h, d} it is 2, so
  // three values mean a round hole of diameter d.
  if (v.size() == first + 1) return std::make_unique<TQelShBasic>(v[first], ShRound, 0);
  return squareOrRect(v[first], v[first + 1], 0);
}

std::unique_ptr<TQelShape> withHole(std::unique_ptr<TQelShape> outer,
                                    std::unique_ptr<TQelShape> cut) {
  // The solid outer shape goes in before the clear one, because a clear part can only cut what is
  // already there.
  auto composite = std::make_unique<TQelShUserShape>();
  composite->AddShape(std::move(outer), 0, 0, true);
  composite->AddShape(std::move(cut), 0, 0, false);
  return composite;
}

// A parameter text in units; a text that is no number or a size beyond 32 bits fails.
int32_t toUnits(const QString& text, double factor) {
  double v = 0;
  // The comparison is negated so that NaN fails as well. In an inch file "0.05" times 254000 gives
  // 12700 units, which is 1.27 mm.
  if (!TryStrToFloat(text, v) || !(std::fabs(v * factor) < 2147483647.0))
    fail(QStringLiteral("Invalid parameter (unable to convert to float): ") + text);
  return RoundUnits(v * factor);
}

bool isWhole(const QString& text, int32_t& v) {
  return TInputParser::ReadWhole(text, v);
}

// A square or rectangle for four corners: axis-parallel ones by their box, others by their edges
// and the direction of the first edge; the offset is the box's centre.
std::unique_ptr<TQelShape> rectangleOfCorners(const std::vector<TQelPoint>& c, TQelPoint& offset) {
  TQelBox box = TQelBox::Cleared();
  for (const TQelPoint& p : c) {
    box.W = std::min(box.W, p.X), box.S = std::min(box.S, p.Y);
    box.E = std::max(box.E, p.X), box.N = std::max(box.N, p.Y);
  }
  // The sums are 64-bit because two large 32-bit coordinates could overflow. Corners spanning
  // (0,0) to (100,40) give the offset (50,20).
  offset = {int32_t((int64_t(box.W) + box.E) / 2), int32_t((int64_t(box.S) + box.N) / 2)};
  const double angle = Polar(double(c[1].X) - c[0].X, double(c[1].Y) - c[0].Y).Angle * 180 / M_PI;
  // The absolute angle lets -90 match 90. Axis-parallel corners take width and height straight
  // from the box and need no rotation.
  for (double axis : {0.0, 90.0, 180.0, 270.0})
    if (std::fabs(std::fabs(angle) - axis) < 1e-9)
      return squareOrRect(checkedSub(box.E, box.W), checkedSub(box.N, box.S), 0);
  // Only the first three corners are used, so they must follow each other around the outline: the
  // first edge gives the width and the direction, the second the height.
  return squareOrRect(Distance(c[0], c[1]), Distance(c[1], c[2]), float(angle));
}

}  // namespace

// Skips the three-letter prefix and splits at the first non-digit: "ADD10C,0.5" gives code 10 and
// name "C". Both outputs may be written even when the result is false.
bool TApertureParser::CheckDefinition(const QString& text, int32_t& code, QString& name) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  const QString head = (comma < 0 ? text : text.left(comma)).mid(3);
  qsizetype digits = 0;
  while (digits < head.size() && head.at(digits) >= QLatin1Char('0') &&
         head.at(digits) <= QLatin1Char('9'))
    ++digits;
  name = head.mid(digits);
  int32_t dummy = 0;
  // Codes below 10 are refused, since Gerber reserves them for operations. A name that itself
  // reads as a number, such as "-5", is refused too.
  return TryStrToInt(head.left(digits), code) && code >= 10 && !name.isEmpty() &&
         !TryStrToInt(name, dummy);
}

TApertureParser::TApertureParser(const QString& AD,
                                 const QStringList* Macros,
                                 TQelListShape& ShapeList,
                                 bool inch)
    : FShapes(ShapeList), FInchUnits(inch) {
  std::unique_ptr<TQelShape> shape;
  if (AD.startsWith(QLatin1String("ADD"))) {
    gerberAperture(AD);
    // "ADD11R,0.6X0.3" gives {"0.6", "0.3"}. Without a comma the list stays empty, which the
    // templates report as a wrong parameter count.
    QStringList params;
    const qsizetype comma = AD.indexOf(QLatin1Char(','));
    if (comma >= 0) params = AD.mid(comma + 1).split(QLatin1Char('X'));
    // Errors from building the shape know only the bad parameter, so the whole definition is
    // appended to them. gerberAperture stays outside because its own messages already name the
    // fault.
    try {
      shape = FStyle == asMacro ? macro(params, Macros) : templateShape(params);
    } catch (const EGerberApertureException& e) {
      fail(e.Message() + QStringLiteral(" : ") + AD);
    }
  } else if (AD.startsWith(QLatin1String("ADT"))) {
    drillAperture(AD);
    const qsizetype comma = AD.indexOf(QLatin1Char(','));
    const QStringList params =
        comma < 0 ? QStringList() : AD.mid(comma + 1).split(QLatin1Char('X'));
    try {
      // Only the first parameter counts for a drill aperture; the others are dropped before they
      // are converted, so they cannot cause an error.
      shape = templateShape(params.mid(0, 1));
    } catch (const EGerberApertureException& e) {
      fail(e.Message() + QStringLiteral(" : ") + AD);
    }
  } else if (AD.startsWith(QLatin1Char('T'))) {
    QString text = AD;
    text.remove(QLatin1Char('*'));
    int32_t diameter = 0;
    QString rest = text;
    try {
      // Works from the end: each letter takes the text to its right and is then cut off.
      // "T1C0.8F200" yields F with 200, which is ignored, then C with 0.8 and T with 1.
      for (qsizetype i = rest.size() - 1; i >= 0; --i) {
        const QChar c = rest.at(i);
        // Letters outside this set stay part of the value, so they make a diameter or tool number
        // unreadable instead of being skipped.
        if (!QStringLiteral("BCFHSTU").contains(c)) continue;
        const QString value = rest.mid(i + 1);
        rest.truncate(i);
        if (c == QLatin1Char('C')) {
          diameter = units(value);
        } else if (c == QLatin1Char('T')) {
          // Only the form of the number is checked here; its range is checked when DefineCode
          // files the shape.
          if (!isWhole(value, FCode))
            throw EGerberImageException(QStringLiteral("Unable to interpret tool definition: ") +
                                        text);
        }
      }
    } catch (const EGerberImageException&) {
      throw;
    } catch (const EGerberApertureException& e) {
      fail(e.Message() + QStringLiteral(" : ") + text);
    }
    FName = QStringLiteral("C");
    // A U anywhere in the text selects the other drill style. A tool text without C keeps the
    // diameter 0.
    FStyle = text.contains(QLatin1Char('U')) ? asDrillNP : asDrill;
    FWidth = diameter;
    shape = std::make_unique<TQelShDrillTool>(diameter, FStyle == asDrill);
  } else {
    fail(QStringLiteral("Invalid aperture definition: ") + AD);
  }
  shape->SetTag(FCode);
  // Appending comes after all parsing, so a failed definition leaves the list unchanged, and the
  // new shape is the last one, where DefineCode looks for it.
  FShapes.Add(std::move(shape));
  if (!FWarning.isEmpty())
    FWarning =
        QStringLiteral("WARNING: D-Code ") + QString::number(FCode) + QLatin1Char(' ') + FWarning;
}

int32_t TApertureParser::units(const QString& text) const {
  return toUnits(text, FInchUnits ? kTarnisUnitsPerInch : kTarnisUnitsPerMM);
}

void TApertureParser::gerberAperture(const QString& text) {
  if (!CheckDefinition(text, FCode, FName))
    fail(QStringLiteral("Invalid aperture number (D-code): ") + text);
  if (FCode <= 0)
    fail(QStringLiteral("Invalid aperture number (D-code): ") + QString::number(FCode));
  // The four standard letters are tested first, so any other name is taken as a macro's; whether
  // that macro exists is checked later in macro().
  if (FName == QLatin1String("C"))
    FStyle = asCircle;
  else if (FName == QLatin1String("R"))
    FStyle = asRectangle;
  else if (FName == QLatin1String("O"))
    FStyle = asOval;
  else if (FName == QLatin1String("P"))
    FStyle = asPolygon;
  else
    FStyle = asMacro;
}

void TApertureParser::drillAperture(const QString& text) {
  if (!CheckDefinition(text, FCode, FName))
    fail(QStringLiteral("Invalid aperture number (D-code): ") + text);
  // CheckDefinition sets the lower limit of 10; this adds the upper limit of 9999 for drill
  // apertures.
  if (FCode <= 0 || FCode > 9999)
    fail(QStringLiteral("Invalid aperture number (D-code): ") + QString::number(FCode));
  if (FName == QLatin1String("C"))
    FStyle = asDrill;
  else if (FName == QLatin1String("R"))
    FStyle = asDrillNP;
  else
    fail(QStringLiteral("Invalid drill aperture type: ") + text);
}

std::unique_ptr<TQelShape> TApertureParser::templateShape(QStringList params) {
  std::vector<int32_t> v;
  v.reserve(params.size());
  // Every parameter is converted as a length, even a polygon's vertex count and rotation, to keep
  // v and params aligned by index. polygon() reads those two again from the text.
  for (const QString& p : params) v.push_back(units(p));
  // Trailing zeros mean "no hole": "0.6X0.3X0" becomes a plain rectangle. The first one or two
  // values are kept even when zero, because they are the size itself.
  const size_t keep = FStyle == asCircle || FStyle == asDrill || FStyle == asDrillNP ? 1 : 2;
  while (v.size() > keep && v.back() == 0) {
    v.pop_back();
    params.removeLast();
  }
  if (!v.empty()) FWidth = v[0];
  if (v.size() > 1) FHeight = v[1];
  switch (FStyle) {
    case asRectangle:
      return rectangle(params, v);
    case asOval:
      return oval(params, v);
    case asPolygon:
      return polygon(params, v);
    default:
      return circle(params, v);
  }
}

std::unique_ptr<TQelShape> TApertureParser::circle(const QStringList& p,
                                                   const std::vector<int32_t>& v) {
  if (v.empty() || v.size() > 3)
    fail(QStringLiteral("Wrong number of parameters for Circle aperture: ") +
         p.join(QLatin1Char(',')));
  // Both drill styles give a tool shape, and the flag passed on tells them apart.
  if (FStyle == asDrill || FStyle == asDrillNP)
    return std::make_unique<TQelShDrillTool>(v[0], FStyle == asDrill);
  if (v.size() == 1) return std::make_unique<TQelShBasic>(v[0], ShRound, 0);
  FStyle = asOpenCircle;
  // Two values are outer and inner diameter. A third makes the hole rectangular, which a donut
  // cannot express, so a composite is built.
  if (v.size() == 2) return std::make_unique<TQelShDonut>(v[0], v[1], ShRound, 0);
  return withHole(std::make_unique<TQelShBasic>(v[0], ShRound, 0), hole(v, 1));
}

std::unique_ptr<TQelShape> TApertureParser::rectangle(const QStringList& p,
                                                      const std::vector<int32_t>& v) {
  if (v.size() < 2 || v.size() > 4)
    fail(QStringLiteral("Wrong number of parameters for Rectangle aperture: ") +
         p.join(QLatin1Char(',')));
  if (v.size() == 2) return squareOrRect(v[0], v[1], 0);
  FStyle = asOpenRectangle;
  // Only a square with a square hole fits a donut. Other combinations, including a single hole
  // size for a round hole, become a composite.
  if (v.size() == 4 && v[0] == v[1] && v[2] == v[3])
    return std::make_unique<TQelShDonut>(v[0], v[2], ShSquare, 0);
  return withHole(squareOrRect(v[0], v[1], 0), hole(v, 2));
}

std::unique_ptr<TQelShape> TApertureParser::oval(const QStringList& p,
                                                 const std::vector<int32_t>& v) {
  if (v.size() < 2 || v.size() > 4)
    fail(QStringLiteral("Wrong number of parameters for Oval aperture: ") +
         p.join(QLatin1Char(',')));
  // The longer side is always passed as the width: an oval of 3000 by 6000 units becomes 6000 by
  // 3000 turned by 90 degrees.
  std::unique_ptr<TQelShape> outer = v[1] > v[0]
                                         ? std::make_unique<TQelShRect>(v[1], v[0], ShOval, 90)
                                         : std::make_unique<TQelShRect>(v[0], v[1], ShOval, 0);
  std::unique_ptr<TQelShape> result = std::move(outer);
  if (v.size() > 2) {
    FStyle = asOpenOval;
    result = withHole(std::move(result), hole(v, 2));
  }
  if (v[0] == v[1]) FStyle = asCircle;
  return result;
}

std::unique_ptr<TQelShape> TApertureParser::polygon(const QStringList& p,
                                                    const std::vector<int32_t>& v) {
  const QString list = p.join(QLatin1Char(','));
  if (v.size() < 2 || v.size() > 5)
    fail(QStringLiteral("Wrong number of parameters for Polygon aperture: ") + list);
  // The count comes from the text because v[1] was scaled as a length. Rounding accepts "6.0", and
  // the negated range test below also refuses NaN.
  const double count = std::nearbyint(StrToFloat(p.at(1)));
  if (!(count >= 3 && count <= 12))
    fail(QStringLiteral("Invalid number of vertices for Polygon aperture: ") + list);
  const int n = int(count);
  double rotation = 0;
  if (v.size() > 2 && !TryStrToFloat(p.at(2), rotation))
    fail(QStringLiteral("Invalid parameter (unable to convert to float): ") + p.at(2));
  FHeight = n;
  FRot = toRadians(rotation);
  const int32_t d = v[0];
  std::unique_ptr<TQelShape> outer;
  // The parameter is the diameter of the circle through the corners, so the square's side is d /
  // sqrt(2): 10000 gives 7071. The added 45 degrees put a corner on the X axis at rotation 0.
  if (n == 4)
    outer = std::make_unique<TQelShBasic>(RoundUnits(d / std::sqrt(2.0)), ShSquare,
                                          float(rotation + 45));
  else if (n == 6)
    outer = std::make_unique<TQelShBasic>(d, ShHexagon, float(rotation + 30));
  else if (n == 8)
    outer = std::make_unique<TQelShBasic>(d, ShOctagon, float(rotation));
  // Up to three values are diameter, vertex count and rotation; a fourth or fifth describes the
  // hole. Counts without a basic shape are drawn as a true polygon.
  if (v.size() <= 3) {
    if (outer) return outer;
    return TQelShPolygonShape::CreateOuterRegularPolygon(d / 2.0, n, rotation);
  }
  FStyle = asOpenPolygon;
  if (outer) return withHole(std::move(outer), hole(v, 3));
  auto shape = TQelShPolygonShape::CreateOuterRegularPolygon(d / 2.0, n, rotation);
  // Polygon shapes carry their hole as a cut-out instead of in a composite. One size is the
  // diameter of a round hole, halved for the radius, and two are the sides of a rectangle.
  if (v.size() == 4)
    shape->Polygon().CutOuts().Add(TQelPolygon::CreateCircle(v[3] / 2));
  else
    shape->Polygon().CutOuts().Add(TQelPolygon::CreateRectangle(v[3], v[4]));
  shape->CalculateBoundingBox();
  return shape;
}

// ---------------------------------------------------------------------------------------------
// Aperture macros.

std::unique_ptr<TQelShape> TApertureParser::macro(const QStringList& params,
                                                  const QStringList* macros) {
  QString body;
  bool found = false;
  if (macros) {
    // The "=" in the prefix keeps a macro "BOX" from matching "BOX2=". The first match wins.
    const QString prefix = FName + QLatin1Char('=');
    for (const QString& line : *macros)
      if (line.startsWith(prefix)) {
        body = line.mid(prefix.size());
        found = true;
        break;
      }
  }
  if (!found) fail(QStringLiteral("Aperture macro not found: ") + FName);
  QStringList lines = body.split(QLatin1Char('*'), Qt::SkipEmptyParts);
  for (qsizetype i = lines.size() - 1; i >= 1; --i)
    if (lines.at(i).trimmed().startsWith(QLatin1Char('0'))) lines.removeAt(i);
  for (QString& line : lines) line.remove(QLatin1Char(' '));
  if (lines.size() < 2)
    fail(QStringLiteral("Aperture macro contains no valid primitives: \r\n") + body);
  // Values must be filled in before the inch conversion, which can only read plain numbers.
  if (!params.isEmpty()) lines = substitute(lines, params);
  if (FInchUnits)
    for (qsizetype i = 1; i < lines.size(); ++i) lines[i] = inchLine(lines.at(i));
  auto composite = std::make_unique<TQelShUserShape>();
  std::unique_ptr<TQelShape> alone;
  // Counted after comments and variable lines are gone. One remaining primitive may be returned on
  // its own instead of inside a composite.
  const bool single = lines.size() == 2;
  for (qsizetype i = 1; i < lines.size(); ++i) primitive(lines.at(i), *composite, single, alone);
  if (alone) return alone;
  composite->CalculateBoundingBox();
  return composite;
}

QStringList TApertureParser::substitute(const QStringList& lines, const QStringList& params) const {
  Tcalculate calc;
  QStringList memory;
  // Parameters are stored as the calculator's variables, numbered from 1: {"0.6", "0.3"} becomes
  // "$1=0.6" and "$2=0.3".
  for (qsizetype i = 0; i < params.size(); ++i)
    memory << QLatin1Char('$') + QString::number(i + 1) + QLatin1Char('=') + params.at(i);
  calc.setMemory(memory);
  // Macros write multiplication as X, which the calculator expects as an asterisk.
  auto arithmetic = [](QString text) {
    return text.replace(QLatin1Char('X'), QLatin1Char('*'))
        .replace(QLatin1Char('x'), QLatin1Char('*'));
  };
  auto memoryValue = [&](const QString& name) {
    // With the "=" included, "$1" does not match "$10=".
    const QString prefix = name + QLatin1Char('=');
    for (const QString& stored : calc.memory())
      if (stored.startsWith(prefix)) return stored.mid(prefix.size());
    return QString();
  };
  QStringList result{lines.first()};
  for (qsizetype l = 1; l < lines.size(); ++l) {
    const QString& line = lines.at(l);
    // An assignment such as "$3=$1X0.5" is evaluated only to store its value and leaves no line in
    // the result. Lines are handled in file order, so later ones see the new value.
    if (line.contains(QLatin1Char('='))) {
      calc.GetCustom(arithmetic(line), kMacroNumber);  // stores the variable
      continue;
    }
    QStringList items = arithmetic(line).split(QLatin1Char(','));
    for (QString& item : items) {
      bool simple = true;
      // Starts at the second character so that a leading sign does not count as an operator: "-$1"
      // is replaced directly, while "$1/2" goes to the calculator.
      for (qsizetype i = 1; i < item.size() && simple; ++i)
        simple = !QStringLiteral("+-*/=").contains(item.at(i));
      if (!simple) {
        item = calc.GetCustom(item, kMacroNumber);
      } else if (item.contains(QLatin1Char('$'))) {
        const bool sign = item.startsWith(QLatin1Char('+')) || item.startsWith(QLatin1Char('-'));
        item = sign ? item.left(1) + memoryValue(item.mid(1)) : memoryValue(item);
      }
    }
    const QString rewritten = items.join(QLatin1Char(','));
    if (!rewritten.isEmpty()) result << rewritten;
  }
  return result;
}

// Inch macros are rewritten in millimetres, rounded to the micrometre.
QString TApertureParser::inchLine(QString line) const {
  // A trailing comma would add an empty last item and shift the range computed from the item
  // count.
  if (line.endsWith(QLatin1Char(','))) line.chop(1);
  QStringList items = line.split(QLatin1Char(','));
  int32_t code = 0;
  if (!isWhole(items.first(), code))
    fail(QStringLiteral("Invalid aperture primitive definition: ") + line);
  const qsizetype n = items.size();
  // Most primitives hold code and exposure in front and a rotation at the end, none of them
  // lengths, so items 2 to n-2 are converted. The branches below adjust this per code.
  qsizetype first = 2, last = n - 2;
  if (code == 1) {
    // A circle's rotation is optional, so its range is fixed at diameter, X and Y, limited to the
    // items present.
    last = std::min<qsizetype>(4, n - 1);
  } else if (code == 4) {
    // Item 2 is the vertex count, which must not be scaled; the same holds for code 5.
    first = 3;
    // An outline without its rotation ends with its last point's Y.
    if (const auto form = MacroOutlineFormOf(items); form && !form->rotationGiven) last = n - 1;
  } else if (code == 5) {
    first = 3;
  } else if (code == 6 || code == 7) {
    // These primitives have no exposure item, so their lengths start right after the code.
    first = 1;
  }
  for (qsizetype i = first; i <= last; ++i) {
    // Item 6 of a moire is its ring count, not a length.
    if (code == 6 && i == 6) continue;
    // "0.05" inch becomes 12700 units and is written back as "1.27", which primitive() then reads
    // as millimetres.
    const int32_t u = toUnits(items.at(i), kTarnisUnitsPerInch);
    items[i] = FormatFloat(QStringLiteral("0.0##"), u / kTarnisUnitsPerMM);
  }
  return items.join(QLatin1Char(','));
}

void TApertureParser::primitive(const QString& line,
                                TQelShUserShape& composite,
                                bool single,
                                std::unique_ptr<TQelShape>& alone) {
  const QStringList items = line.split(QLatin1Char(','));
  const qsizetype n = items.size();
  const QString invalid = QStringLiteral("Invalid aperture primitive definition: ") + line;
  int32_t code = 0;
  if (!isWhole(items.first(), code)) fail(invalid);
  // Too few items in a line is reported here as an invalid primitive instead of reading past the
  // end of the list.
  auto item = [&](qsizetype i) -> const QString& {
    if (i >= n) fail(invalid);
    return items.at(i);
  };
  // Macro sizes are millimetres here, whatever the file's unit (inch lines were rewritten).
  auto mm = [&](qsizetype i) { return toUnits(item(i), kTarnisUnitsPerMM); };
  const qsizetype lastConverted = n < 9 ? n - 1 : 7;
  // The results are dropped: this only makes an unreadable or oversized item fail early, whichever
  // primitive follows.
  for (qsizetype i = 2; i <= lastConverted; ++i) mm(i);
  auto number = [&](qsizetype i) {
    double v = 0;
    if (!TryStrToFloat(item(i), v))
      fail(QStringLiteral("Invalid parameter (unable to convert to float): ") + items.at(i));
    return v;
  };
  // 0 and 2 are clear and 1 exposed, as this reader always had them; any other number is
  // exposed, as the main reader and other readers draw it: a file the rest of the program draws
  // is not refused here. Only an item that is no number is.
  auto exposure = [&]() {
    const std::optional<double> e = MacroExposureValue(item(1));
    if (!e) fail(QStringLiteral("Invalid macro primitive exposure value: ") + items.at(1));
    return *e != 0 && *e != 2;
  };
  const QString all = items.join(QLatin1Char(','));
  std::unique_ptr<TQelShape> shape;
  TQelPoint offset;
  bool exposed = true;
  switch (code) {
    case 0:
    case 3:
      return;
    case 1: {
      exposed = exposure();
      shape = std::make_unique<TQelShBasic>(mm(2), ShRound, 0);
      offset = {mm(3), mm(4)};
      const double rotation = n > 5 ? number(5) : 0;
      // Rotation is about the macro's origin, so it moves the centre; the circle itself looks the
      // same. Angles up to 0.1 degree are ignored.
      if (std::fabs(rotation) > 0.1) offset = Turn(offset, toRadians(rotation));
      break;
    }
    case 2:
    case 20: {
      exposed = exposure();
      const double rotation = toRadians(number(7));
      const auto corners = ThickLineCorners({mm(3), mm(4)}, {mm(5), mm(6)}, mm(2));
      std::vector<TQelPoint> c(corners.begin(), corners.end());
      // The corners are turned about the origin before the rectangle is derived, so shape and
      // offset both include the rotation. The limit of 0.0025 radians is about 0.14 degrees.
      if (std::fabs(rotation) > 0.0025) Turn(c, rotation);
      shape = rectangleOfCorners(c, offset);
      break;
    }
    case 21:
    case 22: {
      exposed = exposure();
      const int32_t w = mm(2), h = mm(3);
      const double rotation = number(6);
      offset = {mm(4), mm(5)};
      if (code == 22) {
        // Code 22 gives the lower left corner. Half the size is added to reach the centre before
        // turning, as the shape is placed by its centre: 10000 by 6000 at (0,0) is centred at
        // (5000,3000).
        offset = Add(offset, {w / 2, h / 2});
        offset = Turn(offset, toRadians(rotation));
      } else if (std::fabs(toRadians(rotation)) > 0.0025) {
        offset = Turn(offset, toRadians(rotation));
      }
      shape = squareOrRect(w, h, float(rotation));
      break;
    }
    case 4: {
      const std::optional<MacroOutlineForm> form = MacroOutlineFormOf(items);
      if (!form) fail(QStringLiteral("Syntax error for outline macro primitive: ") + all);
      exposed = exposure();
      const qsizetype k = form->vertices;
      std::vector<TQelPoint> points;
      // Reads one point more than the vertex count, because the start point is repeated at the
      // end. Equal neighbours are merged so that no segment has zero length.
      for (qsizetype j = 0; j <= k; ++j) {
        const TQelPoint p(mm(3 + 2 * j), mm(4 + 2 * j));
        if (points.empty() || !Equal(points.back(), p)) points.push_back(p);
      }
      if (k > 50) FWarning += QStringLiteral("Outline macro primitive has more than 50 points. ");
      const double rotation = form->rotationGiven ? toRadians(number(n - 1)) : 0;
      if (std::fabs(rotation) > 0.0025) Turn(points, rotation);
      auto outline = std::make_unique<TQelShPolygonShape>(points.front());
      for (size_t j = 1; j < points.size(); ++j) {
        const TQelPoint& p = points[j];
        // 500000 units are 50 mm. Larger coordinates only add a warning and the point is still
        // used; 64-bit values keep abs defined for the smallest integer.
        if (std::abs(int64_t(p.X)) > 500000 || std::abs(int64_t(p.Y)) > 500000)
          FWarning += QStringLiteral("Outline macro primitive has out of range coordinate: ") +
                      QString::number(p.X) + QLatin1Char(',') + QString::number(p.Y) +
                      QStringLiteral(". ");
        outline->AddSegmentToOuter(p);
      }
      const TQelPolygon& outer = outline->Polygon().Outer();
      // A rectangular outline becomes a simple shape around its own centre, placed by the offset.
      // Any other outline keeps its coordinates and an offset of zero.
      if (outer.Segments().Count() >= 3 && outer.Segments().GetIsRectangular()) {
        std::vector<TQelPoint> c{outer.Start};
        for (qsizetype s = 0; s < outer.Segments().Count(); ++s)
          c.push_back(outer.Segments().GetItem(s)->EndLocation);
        shape = rectangleOfCorners(c, offset);
      } else {
        outline->CalculateBoundingBox();
        shape = std::move(outline);
      }
      break;
    }
    case 5: {
      if (n < 7) fail(QStringLiteral("Syntax error for polygon macro primitive: ") + all);
      exposed = exposure();
      int32_t vertices = 0;
      if (!isWhole(items.at(2), vertices) || vertices < 1 || vertices > kMaxPolygonVertices)
        fail(QStringLiteral("Syntax error for polygon macro primitive: ") + all);
      const TQelPoint centre(mm(3), mm(4));
      const double radius = mm(5) / 2.0;
      const double rotation = number(6);
      // Vertex j lies at j * 360 / vertices plus the rotation: with six vertices, j = 1 is at 60
      // degrees. The loop runs on to j = vertices, which is a full turn and closes the outline.
      auto vertex = [&](int32_t j) {
        return Add(centre, Cartesian(toRadians(j * 360.0 / vertices + rotation), radius));
      };
      auto outline = std::make_unique<TQelShPolygonShape>(vertex(0));
      for (int32_t j = 1; j <= vertices; ++j) outline->AddSegmentToOuter(vertex(j));
      outline->CalculateBoundingBox();
      shape = std::move(outline);
      break;
    }
    case 6: {
      int32_t rings = 0;
      // A moire needs exactly ten items, and its ring count may be zero but not negative.
      if (n != 10 || !isWhole(items.at(6), rings) || rings < 0)
        fail(QStringLiteral("Syntax error for moire macro primitive: ") + all);
      offset = {mm(1), mm(2)};
      shape =
          std::make_unique<TQelShMoire>(mm(3), mm(4), mm(5), rings, mm(7), mm(8), float(number(9)));
      break;
    }
    case 7:
      offset = {mm(1), mm(2)};
      shape = std::make_unique<TQelShThermal>(mm(3), mm(4), mm(5), 4, ShRound, float(number(6)));
      break;
    default:
      fail(invalid);
  }
  // A bare shape has no place to store an offset, so a single primitive away from the origin still
  // goes into the composite.
  if (single && offset.X == 0 && offset.Y == 0) {
    alone = std::move(shape);
    return;
  }
  composite.AddShape(std::move(shape), offset.X, offset.Y, exposed);
}
