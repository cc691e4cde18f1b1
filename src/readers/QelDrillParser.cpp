// The older drill reader. Four readers share the line handlers: Excellon drill data, Excellon
// with routing, drill data written as Gerber (rewritten into lines first) and Sieb & Meyer.

#include "readers/QelDrillParser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "readers/DrillConventions.h"
#include "readers/TarnisGeometry.h"

#include <QIODevice>
#include <QRegularExpression>

#include <cmath>

using namespace TarnisGeometry;

namespace {

// The pair \r\n stands first among the alternatives, so a Windows line end is one break; with \r
// first it would leave an empty line after every line of text.
QStringList splitLines(const QString& text) {
  return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

// The text after each of the letters, read from the right: "T1C0.8" gives T=1, C=0.8.
struct Cut {
  QChar letter;
  QString value;
};
// Walks from the last character to the first and shortens the text at each letter found, so a
// value ends where the next cut letter began. Prepending restores reading order, and text before
// the first letter is dropped. Case counts: only the letters as given in the set cut.
QList<Cut> cutFromRight(QString text, const QString& letters) {
  QList<Cut> cuts;
  for (qsizetype i = text.size() - 1; i >= 0; --i)
    if (letters.contains(text.at(i))) {
      cuts.prepend({text.at(i), text.mid(i + 1)});
      text.truncate(i);
    }
  return cuts;
}

bool whole(const QString& text, int32_t& v) {
  return TInputParser::ReadWhole(text, v);
}

}  // namespace

// Reads the whole device and picks one reader by file type; a null device leaves the object
// without any report line. A type that matches no branch runs no reader and still gets the closing
// lines.
TDrillParser::TDrillParser(QIODevice* inp, TFileType AFileType) {
  if (!inp) return;
  QByteArray bytes = inp->readAll();
  try {
    const bool gerber = AFileType == ftGerber || AFileType == ftXGerber || AFileType == ftXGbrNoApt;
    if (gerber) {
      readGerberDrill(QString::fromLatin1(bytes));
    } else if (AFileType == ftSiebMeyer) {
      readSiebMeyer(splitLines(QString::fromLatin1(bytes)));
    } else if (AFileType == ftDrill || AFileType == ftExcellon) {
      // Control bytes below 20 at the very start, line ends among them, are skipped so that the
      // first line begins with real text. Later ones are left alone.
      qsizetype skip = 0;
      while (skip < bytes.size() && uint8_t(bytes.at(skip)) < 20) ++skip;
      const QStringList lines = splitLines(QString::fromLatin1(bytes.mid(skip)));
      if (AFileType == ftDrill)
        readDrill(lines);
      else
        readExcellon(lines);
    }
    closingLines();
  } catch (const EGerberException& e) {
    // The closing lines are handed over as a callback instead of being written here, so on this
    // path FailReading is what decides about calling them.
    FailReading(e, [this] { closingLines(); });
  }
}

void TDrillParser::closingLines() {
  // With an empty FName the text ends in a blank; trimming it before " has " is added avoids two
  // blanks in a row.
  QString image = QStringLiteral("Drill image ") + FName;
  if (FQelLayerItem && FQelLayerItem->SetCount() > 1)
    image = image.trimmed() + QStringLiteral(" has ") + QString::number(FQelLayerItem->SetCount()) +
            QStringLiteral(" layers");
  FReport << image;
  if (fRegions > 0)
    FReport << QString::number(fRegions) + QStringLiteral(" polygon regions ignored.");
}

// ---------------------------------------------------------------------------------------------
// Numbers and positions.

// A text that is no number raises the conversion error, a value beyond 32 bits the range error:
// neither is a reader error, so they leave the constructor as they are.
int32_t TDrillParser::number(QString text) {
  // Turns one coordinate into internal units in three ways: a decimal point is taken as written,
  // FLeading counts FDigits decimals from the right, and otherwise FDigits whole digits are
  // counted from the left. In both digit forms FDigits of 0 means not yet known, and the default
  // is then stored for later numbers too.
  text.remove(QLatin1Char('+'));
  text = text.trimmed();
  const double factor = FInch ? kTarnisUnitsPerInch : kTarnisUnitsPerMM;
  double value = 0;
  if (text.contains(QLatin1Char('.'))) {
    value = StrToFloat(text);
  } else if (FLeading) {
    if (FDigits == 0) FDigits = FInch ? 4 : 3;
    // Leading zeros are omitted, so the right end is fixed: "12500" with four decimals is 12500 /
    // 10000 = 1.25.
    value = double(StrToInt64(text)) / std::pow(10.0, FDigits);
  } else {
    if (FDigits == 0) FDigits = FInch ? 2 : 3;
    // The sign is taken off first, because it would otherwise count as one of the FDigits whole
    // digits.
    QString sign;
    if (text.startsWith(QLatin1Char('-'))) {
      sign = QStringLiteral("-");
      text.remove(0, 1);
    }
    // Trailing zeros are omitted, so the left end is fixed and a short text is filled up on the
    // right. With FDigits at 2, "0125" becomes "01.25", and "1" becomes "10.", which is ten whole
    // units.
    QString padded = text;
    while (padded.size() < FDigits) padded += QLatin1Char('0');
    value = StrToFloat(sign + padded.left(FDigits) + QLatin1Char('.') + text.mid(FDigits));
  }
  // The test is written as a negated "less than" so that a NaN fails it as well as a value that is
  // too large. It has to come before the rounding to 32 bits.
  if (!(std::fabs(value * factor) < 2147483647.0)) throw ERangeError();
  return RoundUnits(value * factor);
}

// Moves the current position by the X and Y in the text; whatever stands before them, such as a
// G-code, is cut away. An axis that is not named keeps its value, and FAbs decides whether a
// number replaces the position or is added to it.
void TDrillParser::coordinates(QString text) {
  const qsizetype x = text.indexOf(QLatin1Char('X'));
  const qsizetype y = text.indexOf(QLatin1Char('Y'));
  if (x >= 0)
    text = text.mid(x);
  else if (y >= 0)
    text = text.mid(y);
  const qsizetype xi = text.indexOf(QLatin1Char('X'));
  const qsizetype yi = text.indexOf(QLatin1Char('Y'));
  if (xi >= 0) {
    // The X number ends at a Y behind it; without one, the length of -1 takes the rest of the
    // text.
    const int32_t v = number(text.mid(xi + 1, yi > xi ? yi - xi - 1 : -1).trimmed());
    FCurrX = FAbs ? float(v) : FCurrX + float(v);
  }
  if (yi >= 0) {
    const int32_t v = number(text.mid(yi + 1).trimmed());
    FCurrY = FAbs ? float(v) : FCurrY + float(v);
  }
}

TQelPoint currentPoint(float x, float y) {
  return {RoundUnits(x), RoundUnits(y)};
}

// Set 0 is created by the first hit, slot or path and not earlier, because a SetCount of 0 doubles
// as the sign that no data has been read. The G90/G91 checks and the X0Y0 rule of the Gerber
// reader depend on that.
void TDrillParser::ensureSet() {
  if (FQelLayerItem->SetCount() == 0) FQelLayerItem->AddSetItem(0);
}

// Gives the shape of the selected tool and never null. The aperture exception matters: the callers
// that add features catch this type and turn it into a warning, so an undefined tool does not end
// the reading.
TQelShape* TDrillParser::tool() const {
  TQelShape* shape = IsDefined(FDCode) ? FCodeShapes[FDCode] : nullptr;
  if (!shape)
    throw EGerberApertureException(QStringLiteral("Undefined tool: T") + QString::number(FDCode));
  return shape;
}

// Plating is a property of the tool, fixed when defineTool names its shape, and not the state of
// FPlated at the moment of the hit.
bool TDrillParser::plated(const TQelShape* shape) const {
  return shape->Name() != QLatin1String("NP");
}

// ---------------------------------------------------------------------------------------------
// Tools.

void TDrillParser::defineTool(int32_t numberOfTool, const QString& diameter) {
  // Writes the tool as an aperture text, "T5C0.8*" or just "T5*" without a diameter, and lets the
  // aperture parser make the shape from it.
  const QString text = QLatin1Char('T') + QString::number(numberOfTool) +
                       (diameter.isEmpty() ? QString() : QLatin1Char('C') + diameter) +
                       QLatin1Char('*');
  // The parser object is needed for what its constructor does to the layer's shapes. The next two
  // steps must follow it, since LastShape has to be the new tool's shape when the name "NP" is
  // given.
  TApertureParser parser(text, nullptr, FQelLayerItem->FShapes, FInch);
  if (!FPlated) FQelLayerItem->LastShape()->SetName(QStringLiteral("NP"));
  DefineCode(numberOfTool);
}

// Selects the tool named in the text and defines it if it is new. The text ends at the first tab
// or blank. For example "T1C0.8F200" is cut into T=1, C=0.8 and F=200, of which F is not used
// here.
void TDrillParser::toolText(const QString& text, const QString& line) {
  QString t = text;
  const qsizetype tab = t.indexOf(QLatin1Char('\t'));
  if (tab >= 0) t.truncate(tab);
  const qsizetype blank = t.indexOf(QLatin1Char(' '));
  if (blank >= 0) t.truncate(blank);
  QString diameter;
  int32_t n = 0;
  bool numbered = false;
  const QList<Cut> cuts = cutFromRight(t, QStringLiteral("ABCDFHMNPRST-"));
  // Going from right to left lets the leftmost C or D win. A "-" clears a diameter found to its
  // right, so "T1-3C0.5" selects tool 1 without a size.
  for (qsizetype i = cuts.size() - 1; i >= 0; --i) {
    const Cut& c = cuts.at(i);
    if (c.letter == QLatin1Char('C') || c.letter == QLatin1Char('D'))
      diameter = c.value;
    else if (c.letter == QLatin1Char('-'))
      diameter.clear();
    else if (c.letter == QLatin1Char('T'))
      numbered = whole(c.value, n);
  }
  if (!numbered)
    throw EGerberImageException(QStringLiteral("Unable to interpret tool definition: ") + line);
  // The selection happens before the checks below, so a number that is already defined or out of
  // range is still the current tool. FTCode records that the file chose the tool itself, which
  // keeps hitLine from picking one.
  FDCode = n;
  FTCode = true;
  // The first definition of a number stays; a later one with another size only selects the tool.
  if (n < 1 || n > 999 || IsDefined(n)) return;
  QString size = diameter;
  // A size without a decimal point counts ten-thousandths of an inch or thousandths of a
  // millimetre: "320" in inches is 0.032, "800" in millimetres is 0.8. A text that is no number
  // gives a tool without a diameter.
  if (!size.isEmpty() && !size.contains(QLatin1Char('.'))) {
    double v = 0;
    size = TryStrToFloat(size, v) ? FloatToStr(v / (FInch ? 10000 : 1000)) : QString();
  }
  defineTool(n, size);
}

// ---------------------------------------------------------------------------------------------
// Lines.

void TDrillParser::hitLine(QString line) {
  // These lines are passed over before anything is touched, so position and tool selection stay as
  // they were.
  if (line.contains(QLatin1String("XYM")) || line.contains(QLatin1String("XYT0M"))) return;
  // G85 is the one G8x code that is read here: the text before it is the start of a slot and the
  // text after it the end. The test below must exempt it because "G8" is part of "G85".
  const bool slot = line.contains(QLatin1String("G85"));
  if (line.contains(QLatin1String("G8")) && !slot)
    throw EGerberImageException(
        QStringLiteral("Unsupported \"canned cycle\" G-code encountered: ") + line);
  // A tool on the same line applies to this very hit, so it is selected first and then cut off
  // before the coordinates are read.
  const qsizetype t = line.indexOf(QLatin1Char('T'));
  if (t >= 0) {
    toolText(line.mid(t), line);
    line.truncate(t);
  }
  // The file has not chosen a tool since FTCode was cleared, by a hole size comment or by M00, so
  // tools are taken in order. With FMTools at 0 and two shapes defined, FMTools becomes 1 and T1
  // is selected; once the count passes the shapes, a new tool without a diameter is defined.
  if (!FTCode) {
    ++FMTools;
    if (FQelLayerItem->ShapeCount() < FMTools) {
      defineTool(checkedAdd(FDCode, 1), QString());
      FDCode = FDCode + 1;
    } else {
      FDCode = FMTools;
    }
  }
  const qsizetype g85 = line.indexOf(QLatin1String("G85"));
  // For a slot this reads the start only; the end is read further down, after the start point has
  // been saved.
  coordinates(slot ? line.left(g85) : line);
  ensureSet();
  try {
    TQelShape* shape = tool();
    // A copy of the position is needed, since reading the slot's end overwrites FCurrX and FCurrY.
    const TQelPoint at = currentPoint(FCurrX, FCurrY);
    if (slot) {
      auto feature = std::make_unique<TQelFeSlotItem>(at, shape, plated(shape));
      feature->SetName(QStringLiteral("HIGHLIGHT"));
      coordinates(line.mid(g85 + 3));
      feature->AddSegment(std::make_unique<TQelPolyStepItem>(currentPoint(FCurrX, FCurrY)));
      feature->CalculateBoundingBox();
      FQelLayerItem->AddFeature(std::move(feature));
    } else {
      FQelLayerItem->AddFeature(std::make_unique<TQelFeHoleItem>(at, shape, plated(shape)));
    }
  } catch (const EGerberApertureException& e) {
    // An undefined tool costs this feature and no more. The position read above stays changed, so
    // later incremental moves still start from the right place.
    FReport << QStringLiteral("Warning: ") + e.Message();
  }
  // Set after the hit, so the automatic choice above happens once and the following hits keep that
  // tool.
  FTCode = true;
}

// Repeats the hole of the current tool at a fixed step: from X=0 a command with count 3 and a step
// of 100 units drills at 100, 200 and 300. The starting hole is not drilled again, because the
// position moves before each hole.
void TDrillParser::repeat(const QString& line) {
  if (line.contains(QLatin1Char('M')))
    throw EGerberImageException(QStringLiteral("Unsupported repeat command ignored: ") + line);
  const qsizetype x = line.indexOf(QLatin1Char('X'));
  const qsizetype y = line.indexOf(QLatin1Char('Y'));
  // The count runs from behind the R to whichever of X and Y comes first, or to the end of the
  // line when there is neither.
  const qsizetype countEnd = std::min(x < 0 ? line.size() : x, y < 0 ? line.size() : y);
  int32_t count = 0;
  if (!whole(line.mid(1, countEnd - 1), count))
    throw EGerberImageException(QStringLiteral("Invalid or unsupported command ignored: ") + line);
  // The limit keeps a damaged count from filling the layer with holes. A count of zero or less
  // passes and simply drills nothing.
  if (count > kMaxRepeats)
    throw EGerberImageException(QStringLiteral("Too many repeats in repeat hole command: ") + line);
  // Either axis may come first, so each number ends where the other letter begins. A missing axis
  // has a step of 0.
  const int32_t dx = x >= 0 ? number(line.mid(x + 1, y > x ? y - x - 1 : -1)) : 0;
  const int32_t dy = y >= 0 ? number(line.mid(y + 1, x > y ? x - y - 1 : -1)) : 0;
  ensureSet();
  try {
    for (int32_t i = 0; i < count; ++i) {
      // The step is added directly and not through coordinates(), since it is a distance even when
      // FAbs is set.
      FCurrX += float(dx);
      FCurrY += float(dy);
      TQelShape* shape = tool();
      FQelLayerItem->AddFeature(
          std::make_unique<TQelFeHoleItem>(currentPoint(FCurrX, FCurrY), shape, plated(shape)));
    }
  } catch (const EGerberApertureException& e) {
    // The exception has left the loop, so one undefined tool gives one warning and not one per
    // repeat.
    FReport << QStringLiteral("Warning: ") + e.Message();
    if (FErrorLevel >= 0) ++FErrorLevel;
  }
}

// Handles the M-codes for all readers. The codes that end a program are reported like other
// ignored ones and do not stop the reading; the readers go on to the last line.
void TDrillParser::mCode(const QString& line) {
  if (line == QLatin1String("M15") || line == QLatin1String("M16") ||
      (FRouting && line.startsWith(QLatin1String("M17"))))
    return;
  static const QStringList ignored{"M00", "M01", "M06", "M08", "M09", "M15", "M16",   "M18",
                                   "M20", "M24", "M25", "M27", "M30", "M31", "M08M30"};
  if (ignored.contains(line) || line.startsWith(QLatin1String("M17")) ||
      line.startsWith(QLatin1String("M40")) || line.startsWith(QLatin1String("M45")) ||
      line.startsWith(QLatin1String("M47"))) {
    FReport << QStringLiteral("Warning: M-code ignored: ") + line;
  } else if (line == QLatin1String("M02") || line.startsWith(QLatin1String("M2"))) {
    if (!FFmt1) FReport << QStringLiteral("Warning: M-code ignored: ") + line;
  } else if (line == QLatin1String("M48")) {
    // From the next line on, the Excellon readers send every line to headerCommand until "%" or
    // M95 clears the flag.
    FHeader = true;
  } else if (line == QLatin1String("M95")) {
    FHeader = false;
  } else if (line == QLatin1String("M70") || line == QLatin1String("M72") ||
             line == QLatin1String("M71")) {
    // M70 and M72 both mean inches, M71 millimetres. A name the layer already has is kept.
    FInch = line != QLatin1String("M71");
    if (FQelLayerItem->Name().isEmpty()) FQelLayerItem->SetName(QStringLiteral("NOSCALE"));
  } else {
    throw EGerberImageException(QStringLiteral("Invalid or unsupported M-code: ") + line);
  }
  // M00 is handled in addition to its warning, as the stop for a tool change. While there are more
  // shapes than FMTools the next number is selected at once; otherwise clearing FTCode leaves the
  // choice to the next hit.
  if (line == QLatin1String("M00")) {
    if (FMTools < FQelLayerItem->ShapeCount())
      FDCode = FDCode + 1;
    else
      FTCode = false;
  }
}

// Takes the lines no other handler wants. Comments and a plain F value, such as "F200", pass
// silently; anything else raises an exception that no line handler catches, so the reading ends at
// that line.
void TDrillParser::otherLine(const QString& line) {
  if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('/')) ||
      line.startsWith(QLatin1Char(';')))
    return;
  if (line.contains(kDrillCadHeaderText)) {
    FHeader = true;
    return;
  }
  int32_t n = 0;
  if (line.startsWith(QLatin1Char('F')) && whole(line.mid(1), n)) return;
  throw EGerberImageException(QStringLiteral("Invalid or unsupported command ignored: ") + line);
}

// Reads at most two digits behind the G, so "G85X100" gives 85 and "G5" gives 5. Without a digit
// the caller's error text is raised together with the line.
int32_t TDrillParser::gNumber(const QString& line, const QString& error) {
  qsizetype end = 1;
  while (end < line.size() && end < 3 && line.at(end).isDigit()) ++end;
  int32_t n = 0;
  if (!whole(line.mid(1, end - 1), n)) throw EGerberImageException(error + line);
  return n;
}

// Applies one header line to the number format, the units and the tools. Commands it does not know
// become a warning, unlike in the program part, where an unknown line ends the reading.
void TDrillParser::headerCommand(const QString& line) {
  if (line == QLatin1String("FMAT,1")) {
    FFmt1 = true;
  } else if (line == QLatin1String("FMAT,2")) {
    FFmt1 = false;
  } else if (line == QLatin1String("ICI,OFF")) {
    FAbs = true;
  } else if (line == QLatin1String("ICI,ON")) {
    FAbs = false;
  } else if (line.startsWith(QLatin1String("INCH")) || line.startsWith(QLatin1String("METRIC"))) {
    const QStringList items = line.toUpper().split(QLatin1Char(','));
    FInch = items.first().startsWith(QLatin1String("INCH"));
    if (FQelLayerItem->Name().isEmpty()) FQelLayerItem->SetName(QStringLiteral("NOSCALE"));
    // The items are taken in order, and the digit pattern depends on the zero rule known by then.
    for (qsizetype i = 1; i < items.size(); ++i) {
      const QString& item = items.at(i);
      // TZ says that trailing zeros are kept, which means the leading ones are omitted; LZ is the
      // reverse.
      if (item == QLatin1String("TZ")) {
        FLeading = true;
      } else if (item == QLatin1String("LZ")) {
        FLeading = false;
      } else if (item.contains(QLatin1Char('.')) &&
                 std::all_of(item.begin(), item.end(), [](QChar c) {
                   return c == QLatin1Char('0') || c == QLatin1Char('.');
                 })) {
        // FDigits has to match what number() counts: decimals with leading zeros omitted, whole
        // digits otherwise. For "000.00" that is 2 after TZ and 3 after LZ.
        const qsizetype dot = item.lastIndexOf(QLatin1Char('.'));
        FDigits = int32_t(FLeading ? item.size() - dot - 1 : dot);
      }
    }
  } else if (line.startsWith(QLatin1String("TCST"))) {
    FReport << QStringLiteral("Warning: Excellon header command ignored: ") + line;
  } else if (line.startsWith(QLatin1Char('T')) && !line.contains(QLatin1String("TOOLS"))) {
    toolText(line, line);
  } else if (line == QLatin1String("%") || line == QLatin1String("M95")) {
    // M95 closes a header as "%" does: a header that M48 opened would otherwise swallow the
    // whole program.
    FHeader = false;
  } else {
    FReport << QStringLiteral("Warning: Excellon header command ignored: ") + line;
  }
}

// The G-codes of a file without routing. Codes 0 to 3 would start a route, which this reader
// cannot draw, so they end the reading.
void TDrillParser::drillG(const QString& line) {
  const int32_t n = gNumber(line, QStringLiteral("Unsupported routing G-code encountered: "));
  if (n <= 3)
    throw EGerberImageException(QStringLiteral("Unsupported routing G-code encountered: ") + line);
  if (n == 4 || n == 5 || n == 7 || (n >= 81 && n <= 85) || n == 93) {
    FReport << QStringLiteral("Warning: G-code ignored: ") + line;
  } else if (n == 90 || n == 91) {
    // Once a set exists, features have been placed under the old rule, so a switch between
    // absolute and incremental is refused.
    if (FQelLayerItem->SetCount() > 0)
      throw EGerberImageException(
          QStringLiteral("Attempt to change coordinate format within data: ") + line);
    FAbs = n == 90;
  } else {
    throw EGerberImageException(QStringLiteral("Invalid or unsupported G-code: ") + line);
  }
}

// Switches routing on and off and keeps the mode for routedMove: 0 moves without cutting, 1 is a
// straight line, 2 a clockwise and 3 a counterclockwise arc. The coordinates on the line are left
// to the caller.
void TDrillParser::routG(const QString& line) {
  const int32_t n = gNumber(line, QStringLiteral("Invalid or unsupported G-code: "));
  if (n <= 3) {
    FRouting = true;
    FRoutMode = n;
  } else if (n == 5) {
    FRouting = false;
  } else if (n == 32 || n == 33) {
    // G32 and G33 set the direction of an arc but do not switch routing on.
    FRoutMode = n == 32 ? 2 : 3;
  } else if (n == 4 || n == 7 || n == 40 || (n >= 81 && n <= 85) || n == 93) {
    FReport << QStringLiteral("Warning: G-code ignored: ") + line;
  } else if (n == 41 || n == 42) {
    FReport << QStringLiteral("Routing compensation G-code ignored: ") + line;
  } else if (n == 90 || n == 91) {
    if (FQelLayerItem->SetCount() > 0)
      throw EGerberImageException(
          QStringLiteral("Attempt to change coordinate format within data: ") + line);
    FAbs = n == 90;
  } else {
    throw EGerberImageException(QStringLiteral("Invalid or unsupported G-code: ") + line);
  }
}

// Tells whether the line is a comment, and picks up the settings some CAD systems put there: the
// number format, the plating of the tools defined from here on, and, where holeSizes is set, the
// tools themselves.
bool TDrillParser::comment(const QString& line, bool holeSizes) {
  if (!line.startsWith(QLatin1Char(';'))) return false;
  const qsizetype ff = line.indexOf(QLatin1String("FILE_FORMAT"));
  if (ff >= 0) {
    const QString rest = line.mid(ff + 11).trimmed();
    // The accepted form is exactly four characters, as in "=2:4", which gives 2 whole digits and 4
    // decimals. They are used when the header gives no digit count.
    if (rest.startsWith(QLatin1Char('=')) && rest.size() == 4 && rest.at(2) == QLatin1Char(':') &&
        rest.at(1).isDigit() && rest.at(3).isDigit()) {
      fFileDigits = rest.at(1).digitValue();
      fFileDecimals = rest.at(3).digitValue();
    }
  }
  if (line == QLatin1String(";TYPE=PLATED")) FPlated = true;
  if (line == QLatin1String(";TYPE=NON_PLATED")) FPlated = false;
  if (holeSizes &&
      (line.contains(QLatin1String("Holesize")) || line.contains(QLatin1String("Tolerance"))))
    holeSizeComment(line);
  return true;
}

// Builds a tool from a comment. With inches set, "; Holesize 1. = 38.0 Tolerance = +0.0 PLATED
// MILS" gives hole 1, size 38.0 and factor 0.001, so toolText gets "T01C0.038". A comment that
// does not fit this form is passed over without a message.
void TDrillParser::holeSizeComment(const QString& line) {
  const qsizetype h = line.indexOf(QLatin1String("Holesize"));
  const qsizetype eq = line.indexOf(QLatin1Char('='), std::max<qsizetype>(h, 0));
  const qsizetype tol = line.indexOf(QLatin1String("Tolerance"), std::max<qsizetype>(eq, 0));
  if (h < 0 || eq < 0) return;
  // The text between the semicolon and "Holesize" may name the tool itself, as in "T01"; it is
  // used if it has a T in it, and otherwise the hole number makes the name.
  QString prefix = line.left(h).mid(1).trimmed();
  if (!prefix.contains(QLatin1Char('T'))) prefix.clear();
  int32_t hole = 0;
  if (!whole(line.mid(h + 8, eq - h - 8).remove(QLatin1Char('.')).trimmed(), hole)) return;
  const QString toolName =
      !prefix.isEmpty() ? prefix : QStringLiteral("T%1").arg(hole, 2, 10, QLatin1Char('0'));
  int32_t n = 0;
  if (!whole(toolName.mid(1), n) || n == 0 || n < 0 || n > 999 || IsDefined(n)) return;
  QString sizeText = line.mid(eq + 1, tol < 0 ? -1 : tol - eq - 1).trimmed();
  // The unit mark may follow the tolerance.
  double factor = FInch ? 1 : 25.4;
  // The factor converts into the file's unit, and a size without a mark counts as inches. 38 mils
  // are 0.038 inch or 0.9652 mm. The mark is also removed from the size text, which would not
  // parse with it.
  if (line.contains(QLatin1String("MILS"))) {
    factor = FInch ? 0.001 : 0.0254;
    sizeText.remove(QLatin1String("MILS"));
  } else if (line.contains(QLatin1String("MM"))) {
    factor = FInch ? 1 / 25.4 : 1;
    sizeText.remove(QLatin1String("MM"));
  }
  double size = 0;
  if (!TryStrToFloat(sizeText.trimmed(), size)) return;
  // NON_PLATED on the line is meant for this one tool, so the earlier state is put back after the
  // definition.
  const bool platedBefore = FPlated;
  if (line.contains(QLatin1String("NON_PLATED"))) FPlated = false;
  // The format keeps at least one decimal, so the text has a point and toolText does not scale it
  // a second time.
  toolText(toolName + QLatin1Char('C') + FormatFloat(QStringLiteral("0.0#####"), size * factor),
           line);
  FPlated = platedBefore;
  // toolText has just selected this tool, but the comment only describes it. Clearing the flag
  // makes the next hit without a tool of its own take the tools in order.
  FTCode = false;
}

// ---------------------------------------------------------------------------------------------
// Excellon drill data.

void TDrillParser::settleUnits(const QStringList& lines) {
  // The first line that names a unit decides, wherever it stands in the file, comments included.
  for (const QString& line : lines) {
    if (line.contains(QLatin1String("M70")) || line.contains(QLatin1String("M72")) ||
        line.contains(QLatin1String("INCH"))) {
      FInch = true;
      return;
    }
    if (line.contains(QLatin1String("M71")) || line.contains(QLatin1String("METRIC"))) {
      FInch = false;
      return;
    }
  }
  // No unit named: the tool sizes tell.
  double smallest = 0, largest = 0;
  bool any = false;
  for (const QString& line : lines) {
    if (!line.startsWith(QLatin1Char('T')) || line.contains(QLatin1String("TOOLS")) ||
        !line.contains(QLatin1Char('.')))
      continue;
    // The diameter is the text behind the last C, up to the next letter: from "T1C0.8F200" it is
    // "0.8".
    const qsizetype c = line.lastIndexOf(QLatin1Char('C'));
    if (c < 0) continue;
    const QList<Cut> cuts = cutFromRight(line.mid(c + 1), QStringLiteral("ABCDFHMNPRST-"));
    QString value = line.mid(c + 1);
    if (!cuts.isEmpty()) value = value.left(value.indexOf(cuts.first().letter));
    double d = 0;
    if (!TryStrToFloat(value.trimmed(), d)) continue;
    smallest = any ? std::min(smallest, d) : d;
    largest = any ? std::max(largest, d) : d;
    any = true;
  }
  // Without a unit and without any readable tool size the file is taken to be in inches.
  if (!any) {
    FInch = true;
    return;
  }
  // Judges by the range of the sizes. From 0.3 to 3.2 is millimetres, since the largest is not
  // below 0.5; from 0.02 to 0.125 is inches, since the smallest is below 0.05; from 0.1 to 0.8 is
  // millimetres, since the largest is not below 0.6.
  FInch =
      smallest < 0.05 || (smallest < 0.15 && largest < 0.6) || (smallest >= 0.15 && largest < 0.5);
}

// Finds out which zeros the coordinates omit: first from a TZ or LZ ahead of the "%" line, then
// from the look of the numbers, and at last by asking. The result is remembered in each case.
void TDrillParser::settleZeros(const QStringList& lines) {
  for (const QString& line : lines) {
    if (line.trimmed() == QLatin1String("%")) break;
    if (line.contains(QLatin1String(",TZ"), Qt::CaseInsensitive)) {
      FLeading = true;
      RememberLeadingZerosOmitted(true);
      return;
    }
    if (line.contains(QLatin1String(",LZ"), Qt::CaseInsensitive)) {
      FLeading = false;
      RememberLeadingZerosOmitted(false);
      return;
    }
  }
  bool leading = false, trailing = false, lengthsVary = false;
  qsizetype length = -1;
  for (QString line : lines) {
    if (!line.startsWith(QLatin1Char('X')) && !line.startsWith(QLatin1Char('Y'))) continue;
    // Without the minus signs the digits follow directly behind the letter, which the scan below
    // needs.
    line.remove(QLatin1Char('-'));
    for (const QChar letter : {QLatin1Char('Y'), QLatin1Char('X')}) {
      const qsizetype at = line.indexOf(letter);
      if (at < 0) continue;
      qsizetype end = at + 1;
      while (end < line.size() && line.at(end).isDigit()) ++end;
      const QString digits = line.mid(at + 1, end - at - 1);
      // A single digit tells nothing, and a lone "0" would count as a leading and a trailing zero
      // at once.
      if (digits.size() <= 1) continue;
      if (digits.startsWith(QLatin1Char('0'))) leading = true;
      if (digits.endsWith(QLatin1Char('0'))) trailing = true;
      if (length >= 0 && digits.size() != length) lengthsVary = true;
      length = digits.size();
    }
  }
  // Numbers that begin with a zero show that leading zeros are kept, and those that end with one
  // show the same for trailing zeros. "X0125Y0375" has leading zeros only, so FLeading becomes
  // false. No zeros at all, or both kinds with differing lengths, prove nothing and lead to the
  // question; both kinds at one fixed length count as leading omitted.
  if ((!leading && !trailing) || (leading && trailing && lengthsVary))
    FLeading = AskLeadingZerosOmitted();
  else
    FLeading = trailing || !leading;
  RememberLeadingZerosOmitted(FLeading);
}

// Units and zeros are settled over the whole file before the first line is handled, because every
// number and tool size depends on them. Header commands met later can still change both.
void TDrillParser::readDrill(const QStringList& lines) {
  settleUnits(lines);
  // A "%" line anywhere means that the file opens with a header, so reading starts in header state
  // even without M48.
  for (const QString& line : lines)
    if (line.trimmed() == QLatin1String("%")) FHeader = true;
  settleZeros(lines);
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('$'))) continue;
    if (FHeader) {
      if (line.startsWith(QLatin1Char(';'))) comment(line, true);
      headerCommand(line);
      continue;
    }
    if (comment(line, true)) {
      // A hole size comment outside the header also hands the tool choice back to hitLine, even
      // when it defined no tool.
      if (line.contains(QLatin1String("Holesize")) || line.contains(QLatin1String("Tolerance")))
        FTCode = false;
      continue;
    }
    // Tried on every line, since the format comment may come late, and before any number is read,
    // because number() would otherwise store its own default in FDigits.
    if (FDigits == 0 && fFileDigits >= 0) FDigits = FLeading ? fFileDecimals : fFileDigits;
    switch (line.at(0).unicode()) {
      case '%':
        FHeader = false;
        break;
      case 'G':
        drillG(line);
        break;
      case 'M':
        mCode(line);
        break;
      case 'R':
        repeat(line);
        break;
      case 'T':
        if (line.contains(QLatin1String("TOOLS")))
          otherLine(line);
        else
          toolText(line, line);
        break;
      case 'X':
      case 'Y':
        hitLine(line);
        break;
      default:
        otherLine(line);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Excellon with routing.

void TDrillParser::finishPath() {
  // Closes the current route. The pointer is cleared first, so calling this without an open path
  // does nothing, and the callers need not check. The layer owns the path; fPath just refers to
  // it.
  TQelFeSlotItem* path = fPath;
  fPath = nullptr;
  if (!path) return;
  if (path->Segments().Count() > 0) {
    // The segments were added one by one without a bounding box, so arcs are split and the box is
    // worked out here, when the path is complete.
    path->Segments().SplitMultiQuadrantArcs(path->Location());
    path->CalculateBoundingBox();
    return;
  }
  // A path without segments, left when a move failed after it was added, is taken out of the layer
  // again. The search starts with the newest set, where it is most likely to be.
  for (qsizetype i = FQelLayerItem->FSets.Count() - 1; i >= 0; --i) {
    TQelListFeature& list = FQelLayerItem->FSets.GetItem(i)->FFeatures;
    const qsizetype index = list.IndexOf(path);
    if (index >= 0) {
      list.Delete(index);
      return;
    }
  }
}

// Adds one routing move to the open path, or opens one if the move cuts. The mode comes from
// routG, so a line with coordinates alone continues in the last mode.
void TDrillParser::routedMove(const QString& line) {
  QString text = line;
  // Drops the G-code with one or two digits. For a bare "G01" nothing is left, and the line has
  // done its work by setting the mode.
  if (text.startsWith(QLatin1Char('G')))
    text = text.mid(text.size() > 2 && text.at(2).isDigit() ? 3 : 2);
  if (text.isEmpty()) return;
  TQelPoint centre;
  bool offsets = false;
  try {
    QString coords = text;
    const qsizetype a = text.indexOf(QLatin1Char('A'));
    const qsizetype i = text.indexOf(QLatin1Char('I'));
    const qsizetype j = text.indexOf(QLatin1Char('J'));
    if (a >= 0) {
      FRoutArc = float(number(text.mid(a + 1)));
      coords = text.left(a);
    } else if (i >= 0 || j >= 0) {
      const qsizetype first = i >= 0 && (j < 0 || i < j) ? i : j;
      const int32_t vi = i >= 0 ? number(text.mid(i + 1, j > i ? j - i - 1 : -1)) : 0;
      const int32_t vj = j >= 0 ? number(text.mid(j + 1, i > j ? i - j - 1 : -1)) : 0;
      // I and J lead from the move's start to the centre, as in every routing file: taken the
      // other way, the centre lies off the circle through the end and the arc is drawn wrong.
      centre = {vi, vj};
      offsets = true;
      coords = text.left(first);
    }
    // The start must be saved before coordinates() moves the position, as both the path's origin
    // and the arc's centre are taken from it.
    const TQelPoint start = currentPoint(FCurrX, FCurrY);
    coordinates(coords);
    const TQelPoint end = currentPoint(FCurrX, FCurrY);
    if (offsets) centre = Add(start, centre);
    // A move without cutting changes the position and leaves no feature behind.
    if (FRoutMode == 0) return;
    ensureSet();
    // The tool is looked up when a path opens, so one selected during a route takes effect with
    // the next path.
    if (!fPath) {
      TQelShape* shape = tool();
      auto path = std::make_unique<TQelFeSlotItem>(start, shape, plated(shape));
      path->SetName(QStringLiteral("HIGHLIGHT"));
      fPath = path.get();
      FQelLayerItem->AddFeature(std::move(path));
    }
    if (FRoutMode == 1) {
      fPath->AddSegment(std::make_unique<TQelPolyStepItem>(end));
      return;
    }
    // No centre was given, so it is worked out from the radius.
    if (centre.X == 0 && centre.Y == 0) {
      const auto* drill = dynamic_cast<const TQelShDrillTool*>(fPath->Shape());
      // When the tool's radius is larger than the arc's, the arc is replaced by a straight line to
      // its end.
      if (drill && drill->Width() / 2.0 > FRoutArc) {
        fPath->AddSegment(std::make_unique<TQelPolyStepItem>(end));
        return;
      }
      const double chord = std::hypot(double(end.X) - start.X, double(end.Y) - start.Y);
      // A radius shorter than half the chord cannot reach both ends, so it is raised to a half
      // circle.
      if (chord > 2.0 * FRoutArc) FRoutArc = float(chord / 2);
      // The distance from the middle of the chord to the centre. From (0,0) to (6,0) with radius 5
      // the chord is 6 and c = sqrt(25 - 9) = 4.
      const double c = std::sqrt(std::max(0.0, double(FRoutArc) * FRoutArc - chord * chord / 4));
      // The sum is formed in 64 bits, because two large 32-bit coordinates could overflow.
      const TQelPoint m{int32_t((int64_t(start.X) + end.X) / 2),
                        int32_t((int64_t(start.Y) + end.Y) / 2)};
      // Going counterclockwise the centre lies left of the direction of travel, clockwise right of
      // it. In the example above that is (3,4) for mode 3 and (3,-4) for mode 2, which gives the
      // shorter of the two possible arcs.
      const double sign = FRoutMode == 3 ? 1 : -1;
      // Equal start and end would divide by zero, so the centre is then the start itself.
      if (chord > 0)
        centre = {checkedAdd(m.X, RoundUnits(sign * (double(start.Y) - end.Y) * c / chord)),
                  checkedAdd(m.Y, RoundUnits(sign * c * (double(end.X) - start.X) / chord))};
      else
        centre = start;
    }
    fPath->AddSegment(
        std::make_unique<TQelPolyStepItem>(end, centre, FRoutMode == 2 ? psCWArc : psCCWArc));
  } catch (const EGerberApertureException& e) {
    FReport << QStringLiteral("Warning: ") + e.Message();
  }
}

// Reads drilling and routing from one file. Unlike readDrill it guesses neither units nor zeros,
// so it insists on a header: without a "%" line the first line with content raises the error.
void TDrillParser::readExcellon(const QStringList& lines) {
  bool hasHeader = false;
  for (const QString& line : lines)
    if (line == QLatin1String("%")) hasHeader = true;
  FHeader = hasHeader;
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('$'))) continue;
    if (!hasHeader)
      throw EGerberApertureException(
          QStringLiteral("Parsing of Excellon routing file without header is not supported."));
    if (FHeader) {
      if (line.startsWith(QLatin1Char(';'))) comment(line, false);
      headerCommand(line);
      continue;
    }
    if (comment(line, false)) continue;
    if (FDigits == 0 && fFileDigits >= 0) FDigits = FLeading ? fFileDecimals : fFileDigits;
    // Raising the tool or a rapid move ends the cut. This comes before the line is handled, so
    // that the coordinates behind a G00 are not added to the old path.
    if (line == QLatin1String("M16") || line == QLatin1String("M17") ||
        line.startsWith(QLatin1String("G00")))
      finishPath();
    const QChar first = line.at(0);
    if (FRouting &&
        (first == QLatin1Char('G') || first == QLatin1Char('X') || first == QLatin1Char('Y'))) {
      if (first == QLatin1Char('G')) {
        routG(line);
        // G05 has just ended the routing; its line is finished here and is not read as a move.
        if (!FRouting) {
          finishPath();
          continue;
        }
      }
      routedMove(line);
      continue;
    }
    switch (first.unicode()) {
      case '%':
        FHeader = false;
        break;
      case 'G':
        routG(line);
        // The G-code that opens the routing may carry coordinates, which are the first move.
        if (FRouting) routedMove(line);
        break;
      case 'M':
        mCode(line);
        break;
      case 'R':
        repeat(line);
        break;
      case 'T':
        if (line.contains(QLatin1String("TOOLS")))
          otherLine(line);
        else
          toolText(line, line);
        break;
      case 'X':
      case 'Y':
        hitLine(line);
        break;
      default:
        otherLine(line);
    }
    if (!FRouting) finishPath();
  }
  finishPath();
}

// ---------------------------------------------------------------------------------------------
// Drill data written as Gerber: rewritten into one command per line first.

void TDrillParser::readGerberDrill(QString text) {
  // A move and a separate flash are joined first, while the line ends are still in the text. The
  // flash alone would become an empty line further down, and the hole at the move's position would
  // be lost.
  for (const char* from : {"D02*D03*", "D02*\nD03*", "D02*\r\nD03*"})
    text.replace(QLatin1String(from), QStringLiteral("D03*"));
  for (const char* from : {"D2*D3*", "D2*\nD3*", "D2*\r\nD3*"})
    text.replace(QLatin1String(from), QStringLiteral("D3*"));
  QStringList lines;
  for (QString line : splitLines(text)) {
    // Several commands inside one pair of percent signs get a pair each: "%FSLAX24Y24*MOIN*%" ends
    // up as the lines "%FSLAX24Y24%" and "%MOIN%".
    if (line.startsWith(QLatin1Char('%')) && line.endsWith(QLatin1String("*%"))) {
      const QString inner = line.mid(1, line.size() - 3);
      line = QLatin1Char('%') + QString(inner).replace(QLatin1Char('*'), QStringLiteral("%\n%")) +
             QStringLiteral("*%");
    }
    line.replace(QLatin1String("%%"), QStringLiteral("%\n%"));
    // This and the two flash replacements must come before the general "*" rule, which would
    // otherwise tear the closing "%" or the flash code off. "X100Y200D03*" becomes plain
    // "X100Y200" and so reaches hitLine, while D01 and D02 keep their codes.
    line.replace(QLatin1String("*%"), QStringLiteral("%"));
    line.replace(QLatin1String("D03*"), QStringLiteral("\n"));
    line.replace(QLatin1String("D3*"), QStringLiteral("\n"));
    line.replace(QLatin1Char('*'), QLatin1Char('\n'));
    lines << line.split(QLatin1Char('\n'));
  }
  // The starting assumption, which holds until a format statement says otherwise.
  FLeading = true;
  bool inRegion = false;
  for (QString line : lines) {
    // Regions are not drawn. Everything up to G37 is dropped, and the count goes into the closing
    // lines.
    if (line.startsWith(QLatin1String("G36"))) {
      ++fRegions;
      inRegion = true;
      continue;
    }
    if (line.startsWith(QLatin1String("G37"))) {
      inRegion = false;
      continue;
    }
    if (inRegion || line.startsWith(QLatin1String("G04")) || line.startsWith(QLatin1String("G4 ")))
      continue;
    // The tool prefix is removed so that "G54D10" is handled like "D10".
    if (line.startsWith(QLatin1String("G54")) || line.startsWith(QLatin1String("G55")))
      line.remove(0, 3);
    line = line.trimmed();
    if (line.isEmpty()) continue;
    // Lines that begin with X0Y0 are passed over until the first feature exists, so a start at the
    // origin does not become a hole.
    if (line.startsWith(QLatin1String("X0Y0")) && FQelLayerItem->SetCount() == 0) continue;
    if (line.endsWith(QLatin1String("D02")) || line.endsWith(QLatin1String("D2"))) {
      coordinates(line.left(line.lastIndexOf(QLatin1Char('D'))));
      continue;
    }
    if (line.endsWith(QLatin1String("D01")) || line.endsWith(QLatin1String("D1"))) {
      // A slot is built from one straight segment here, so an arc cannot be shown. The exception
      // is raised outside the try block below and ends the reading.
      if (line.contains(QLatin1Char('I'), Qt::CaseInsensitive) ||
          line.contains(QLatin1Char('J'), Qt::CaseInsensitive))
        throw EGerberApertureException(
            QStringLiteral("Unsupported arc slot encountered in Gerber Drill file"));
      ensureSet();
      const TQelPoint start = currentPoint(FCurrX, FCurrY);
      // Read before the tool is looked up, so the position is right for the next line even when
      // the tool is undefined.
      coordinates(line.left(line.lastIndexOf(QLatin1Char('D'))));
      try {
        TQelShape* shape = tool();
        auto slot = std::make_unique<TQelFeSlotItem>(start, shape, plated(shape));
        slot->SetName(QStringLiteral("HIGHLIGHT"));
        slot->AddSegment(std::make_unique<TQelPolyStepItem>(currentPoint(FCurrX, FCurrY)));
        slot->CalculateBoundingBox();
        FQelLayerItem->AddFeature(std::move(slot));
      } catch (const EGerberApertureException& e) {
        FReport << QStringLiteral("Warning: ") + e.Message();
      }
      continue;
    }
    // An aperture selection becomes a tool selection, "D10" to "T10", so the shared toolText can
    // handle it.
    if (line.startsWith(QLatin1Char('D'))) line[0] = QLatin1Char('T');
    switch (line.at(0).unicode()) {
      case '%':
        gerberParameter(line);
        break;
      case 'G':
        gerberG(line);
        if (line.contains(QLatin1Char('X')) || line.contains(QLatin1Char('Y'))) hitLine(line);
        break;
      case 'M':
        mCode(line);
        break;
      case 'T':
        if (line.contains(QLatin1String("TOOLS")))
          otherLine(line);
        else
          toolText(line, line);
        break;
      case 'X':
      case 'Y':
        hitLine(line);
        break;
      default:
        otherLine(line);
    }
  }
}

// Applies one extended command. What would change the picture, such as macros or clear polarity,
// raises an exception; what has no effect on drill data is reported and passed over.
void TDrillParser::gerberParameter(const QString& line) {
  QString command = line;
  command.remove(QLatin1Char('%')).remove(QLatin1Char('*'));
  const QString code = command.left(2);
  const QString rest = command.mid(2);
  auto notAllowed = [&]() {
    throw EGerberImageException(
        QStringLiteral("Extended Gerber parameter code not allowed in Drill Gerber file: ") +
        command);
  };
  const QString warning =
      QStringLiteral("Warning: Extended Gerber parameter code ignored: ") + command;
  if (code == QLatin1String("AD")) {
    // Six characters hold "ADD" and a code of up to three digits, which keeps the digits of the
    // size out. For "ADD10C,0.8" the head is "ADD10C", its last digit is at index 4, and mid(3, 2)
    // gives "10".
    const QString head = command.left(6);
    qsizetype last = head.size() - 1;
    while (last >= 0 && !head.at(last).isDigit()) --last;
    int32_t dcode = 0;
    if (!command.startsWith(QLatin1String("ADD")) || last < 3 ||
        !whole(head.mid(3, last - 2), dcode))
      throw EGerberImageException(QStringLiteral("Unable to interpret aperture definition: ") +
                                  command);
    // The aperture parser gets the same text with a T in place of the second D, and DefineCode
    // then has to follow so that the number belongs to the new shape.
    TApertureParser parser(QStringLiteral("ADT") + command.mid(3), nullptr, FQelLayerItem->FShapes,
                           FInch);
    DefineCode(dcode);
    if (!FAttrs.isEmpty()) FQelLayerItem->LastShape()->Attr = FAttrs.join(QStringLiteral("\r\n"));
  } else if (code == QLatin1String("AM") || code == QLatin1String("IF") ||
             code == QLatin1String("KO")) {
    notAllowed();
  } else if (QStringList{"AS", "AV", "DR", "IJ", "IO", "IR", "LN", "MI", "OF", "PF", "SF"}.contains(
                 code)) {
    FReport << warning;
  } else if (code == QLatin1String("FS")) {
    FLeading = !command.contains(QLatin1Char('T'));
    FAbs = !command.contains(QLatin1Char('I'));
    const qsizetype x = command.indexOf(QLatin1Char('X'));
    // Behind the X stand the whole digits and then the decimals, and number() needs just one of
    // them. "FSLAX24Y24" gives 4 decimals, "FSTAX24Y24" gives 2 whole digits.
    const qsizetype at = x < 0 ? -1 : x + (FLeading ? 2 : 1);
    if (at < 0 || at >= command.size() || command.at(at) < QLatin1Char('0') ||
        command.at(at) > QLatin1Char('9'))
      throw EGerberImageException(QStringLiteral("Unable to parse Format Statement: ") + command);
    FDigits = command.at(at).digitValue();
  } else if (code == QLatin1String("IN")) {
    FName = rest;
  } else if (code == QLatin1String("IP")) {
    if (command == QLatin1String("IPNEG")) notAllowed();
    FReport << warning;
  } else if (code == QLatin1String("LP")) {
    if (command == QLatin1String("LPC")) notAllowed();
    FReport << warning;
  } else if (code == QLatin1String("MO")) {
    FInch = command != QLatin1String("MOMM");
  } else if (code == QLatin1String("SR")) {
    // A repeat of one by one changes nothing and is only reported; any other step and repeat would
    // mean missing holes.
    if (!command.startsWith(QLatin1String("SRX1Y1"))) notAllowed();
    FReport << warning;
  } else if (code == QLatin1String("TA") || code == QLatin1String("TD")) {
    ApertureAttribute(FAttrs, rest, code == QLatin1String("TD"));
  } else if (code == QLatin1String("TF")) {
    if (command.contains(QLatin1String(".GerberVersion"))) {
      if (!command.endsWith(QLatin1String(",J1")))
        FReport << QStringLiteral("Unknown Gerber Version may contain unsupported features: ") +
                       command;
    } else if (command.contains(QLatin1String(".FileFunction"), Qt::CaseInsensitive)) {
      FileFunction(command);
    } else {
      FReport << QStringLiteral("Unsupported Gerber File Attribute ignored: ") + command;
    }
  } else {
    FReport << QStringLiteral(
                   "Warning: Extended Gerber parameter code ignored (unknown parameter): ") +
                   command;
  }
}

// Units and coordinate mode may change until the first feature exists. The drawing codes are
// reported and have no effect, and coordinates on the same line are left to the caller.
void TDrillParser::gerberG(const QString& line) {
  const int32_t n = gNumber(line, QStringLiteral("Invalid or unsupported G-code: "));
  if (n <= 4 || (n >= 10 && n <= 12) || n == 36 || n == 37 || n == 54 || n == 55 || n == 74 ||
      n == 75) {
    FReport << QStringLiteral("Warning: G-code ignored: ") + line;
  } else if (n == 70 || n == 71 || n == 90 || n == 91) {
    if (FQelLayerItem->SetCount() > 0)
      throw EGerberImageException(
          QStringLiteral("Attempt to change coordinate format within data: ") + line);
    if (n == 70 || n == 71) {
      FInch = n == 70;
      if (FQelLayerItem->Name().isEmpty()) FQelLayerItem->SetName(QStringLiteral("NOSCALE"));
    } else {
      FAbs = n == 90;
    }
  } else {
    throw EGerberImageException(QStringLiteral("Invalid or unsupported G-code: ") + line);
  }
}

// ---------------------------------------------------------------------------------------------
// Sieb & Meyer programs.

void TDrillParser::readSiebMeyer(const QStringList& all) {
  // Works in three steps: the "%%" line gives the format, the part from the first "$" gives the
  // tools, and then the program before that part is read word by word.
  QStringList lines = all;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!lines.at(i).startsWith(QLatin1String("%%"))) continue;
    const QString& line = lines.at(i);
    int32_t format = 0;
    if (line.size() < 6 || !whole(line.right(4), format) || format < 0)
      throw EGerberImageException(QStringLiteral("Unable to parse Format Statement: ") + line);
    // The last four digits carry the format. "%%1009" is below 3000, so FFmt1 is set, and its code
    // 9 means inches, trailing zeros omitted and 2 whole digits. "%%3000" has code 0: millimetres,
    // leading zeros omitted and 3 decimals.
    FFmt1 = format < 3000;
    const int32_t code = format % 1000;
    FInch = code > 6;
    FLeading = !(code == 3 || code == 4 || code == 5 || code == 6 || code == 9 || code == 10);
    FDigits = code == 1 || code == 9 || code == 10  ? 2
              : code == 4 || code == 6 || code == 8 ? 4
                                                    : 3;
    // Drops the format line and everything before it. This must be the last step, because "line"
    // refers into the list that is replaced here.
    lines = lines.mid(i + 1);
    break;
  }
  // Without a "$" line the tool part is empty and the program runs to the end.
  qsizetype toolsAt = lines.size();
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines.at(i).startsWith(QLatin1Char('$'))) {
      toolsAt = i;
      break;
    }
  // The tools come after the program but are needed first: a hit selects them by number.
  if (FFmt1) {
    QString table = lines.mid(toolsAt).join(QString());
    table.remove(0, 1);
    table.replace(QLatin1Char('$'), QLatin1Char(','));
    const QStringList items = table.split(QLatin1Char(','));
    // The table counts as valid with exactly 91 items, six for each of 15 tools and one more. The
    // size is the first of each six, at index 0 for tool 1 and 84 for tool 15, in thousandths:
    // "800" gives 0.8.
    if (toolsAt < lines.size() && items.size() == 91)
      for (int32_t t = 1; t <= 15; ++t) {
        int32_t v = 0;
        if (whole(items.at(6 * (t - 1)), v) && !IsDefined(t))
          defineTool(t, FormatFloat(QStringLiteral("0.0#"), v / 1000.0));
      }
  } else {
    for (qsizetype i = toolsAt; i < lines.size(); ++i) {
      const qsizetype t = lines.at(i).indexOf(QLatin1Char('T'));
      // Here the tools are written as text, so toolText reads them. It also selects them, so the
      // last one stays current until the program names its own.
      if (t >= 0) toolText(lines.at(i).mid(t), lines.at(i));
    }
  }
  for (qsizetype i = 0; i < toolsAt; ++i) {
    const QString line = lines.at(i).trimmed();
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1String("M49")) || line.startsWith(QLatin1Char('/'))) {
      FReport << QStringLiteral("Warning: Command ignored: ") + line;
      continue;
    }
    // With an X in the line, Y is not a cut letter, so "X100Y200" stays one word and makes one
    // hit. A Y alone has to be cut as its own word.
    const bool pairs = line.contains(QLatin1Char('X'));
    const QList<Cut> cuts =
        cutFromRight(line, pairs ? QStringLiteral("@DFGHMTVXZ") : QStringLiteral("@DFGHMTVXYZ"));
    // The words are handled from right to left, because the tool stands behind the coordinates: in
    // "X100Y200T1" tool 1 is selected before the hole is placed.
    for (qsizetype c = cuts.size() - 1; c >= 0; --c) {
      const QChar letter = cuts.at(c).letter;
      const QString& value = cuts.at(c).value;
      const QString word = letter + value;
      int32_t n = 0;
      switch (letter.unicode()) {
        case 'G':
          if (value == QLatin1String("90") || value == QLatin1String("91"))
            FAbs = value == QLatin1String("90");
          else
            throw EGerberImageException(
                QStringLiteral("Invalid or unsupported command encountered: ") + word);
          break;
        case 'H':
        case 'M':
        case 'Z':
          FReport << QStringLiteral("Warning: Command ignored: ") + word;
          break;
        case 'T':
          if (!whole(value, n))
            throw EGerberImageException(QStringLiteral("Unable to interpret command: ") + word);
          // T0 selects nothing and leaves the current tool as it is.
          if (n > 0) {
            FDCode = n;
            FTCode = true;
            // A tool the table did not define gets a shape without a diameter, so its holes are
            // kept.
            if (n <= 999 && !IsDefined(n)) defineTool(n, QString());
          }
          break;
        case 'X':
        case 'Y':
          hitLine(word);
          break;
        default:
          throw EGerberImageException(
              QStringLiteral("Invalid or unsupported command encountered: ") + word);
      }
    }
  }
}
