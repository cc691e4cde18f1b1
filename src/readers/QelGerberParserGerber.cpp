// The older Gerber reader: one pass over the raw bytes, words handled as their letters arrive,
// sets opened per level and per aperture definition, arcs cut at the axes.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "readers/QelGerberParser.h"
#include "readers/TarnisGeometry.h"

#include <QIODevice>

#include <cmath>

using namespace TarnisGeometry;

namespace {

bool readsAs(const QString& text, int32_t& v) {
  return TInputParser::ReadWhole(text, v);
}

// Any other letter outside a parameter block neither starts a word nor ends the one before it;
// read simply drops it.
bool isDataLetter(char c) {
  switch (c) {
    case 'D':
    case 'G':
    case 'I':
    case 'J':
    case 'M':
    case 'N':
    case 'X':
    case 'Y':
      return true;
    default:
      return false;
  }
}

// Positions stay in float while words are read and are rounded only here, when a shape or segment
// is built.
TQelPoint pointOf(float x, float y) {
  return {RoundUnits(x), RoundUnits(y)};
}

}  // namespace

TGerberParser::TGerberParser(QIODevice* inp) {
  // Without a device nothing is read and no closing lines are written. With one, a Gerber error
  // thrown anywhere in the pass ends it, and FailReading is handed closingLines as a callable.
  if (!inp) return;
  const QByteArray bytes = inp->readAll();
  try {
    read(bytes);
  } catch (const EGerberException& e) {
    FailReading(e, [this] { closingLines(); });
  }
}

// True as soon as the number read so far has the value 4, so both G4 and G04 count. From then on
// read ignores letters, digits, signs and percent signs until the asterisk ends the block.
bool TGerberParser::isComment() const {
  int32_t n = 0;
  return FAlph == QLatin1String("G") && readsAs(FNum, n) && n == 4;
}

void TGerberParser::read(const QByteArray& bytes) {
  for (const char c : bytes) {
    // The raw text is kept beside the split words, line ends included, because endDataBlock
    // searches it for whole codes with their asterisk.
    FCurrentBlock += QLatin1Char(c);
    if (c == 0 || c == '\n' || c == '\r') continue;
    // Inside percent signs FAlph collects the whole command up to its asterisk; outside them it
    // holds just the letter of the current word.
    if (FExtended) {
      if (c == '%') {
        FExtended = false;
      } else if (c == '*') {
        parameterCommand();
      } else {
        FAlph += QLatin1Char(c);
      }
      continue;
    }
    const bool comment = isComment();
    if (c == '%') {
      if (!comment) FExtended = true;
    } else if (c == '*') {
      endDataBlock();
    } else if (c == '+' || c == '-') {
      // A sign counts only before the first digit of a number; a later one is dropped.
      if (FNum.isEmpty() && !comment) FNum += QLatin1Char(c);
    } else if (c >= '0' && c <= '9') {
      if (!comment) FNum += QLatin1Char(c);
    } else if (isDataLetter(c)) {
      if (!comment) {
        // A word is complete only when the next letter arrives, so the previous one is handled
        // here. In X100Y200D01* the Y triggers X100, the D triggers Y200, and the asterisk leaves
        // D01 to endDataBlock.
        handleWord();
        FAlph = QLatin1Char(c);
        FNum.clear();
      }
    }
  }
  // A region still open when the bytes run out has had no later block to close it.
  closeRegion();
  // A Gerber file ends with its stop command: one without it was most likely cut short.
  if (!FStopped)
    FReport << QStringLiteral(
        "Warning: End of file encountered without a stop command (M02). The file may be "
        "incomplete.");
  closingLines();
}

// ---------------------------------------------------------------------------------------------
// Parameter blocks.

void TGerberParser::parameterCommand() {
  // The command is copied and the buffers emptied first, so that every return and throw below
  // leaves them clean for the next command.
  const QString command = FAlph;
  FAlph.clear();
  FNum.clear();
  FCurrentBlock.clear();
  if (command.isEmpty() || command == QLatin1String("AD")) return;
  const QChar first = command.at(0);
  // The body of a macro arrives as separate commands that start with a digit or a dollar sign, and
  // each is appended to the macro named last. After AMRING and 1,1,5,0,0 the entry reads
  // RING=RING*1,1,5,0,0*. The equals sign in the prefix keeps a macro A from matching an entry for
  // AB.
  if (first == QLatin1Char('$') || first.isDigit()) {
    const QString prefix = FCurrMacro + QLatin1Char('=');
    for (QString& line : FMacros)
      if (line.startsWith(prefix)) {
        line += command + QLatin1Char('*');
        return;
      }
    throw EGerberImageException(
        QStringLiteral("Attempt to add macro primitive to nonexistent macro: ") + command);
  }
  const QString code = command.left(2);
  const QString rest = command.mid(2);
  if (code == QLatin1String("AD")) {
    int32_t dcode = 0;
    QString name;
    if (!TApertureParser::CheckDefinition(command, dcode, name))
      throw EGerberImageException(QStringLiteral("Unable to interpret aperture definition: ") +
                                  command);
    // The parser gets the macros and the unit as they stand at this point of the pass, so AM and
    // MO commands must come before the definitions that rely on them.
    TApertureParser parser(command, &FMacros, FQelLayerItem->FShapes, FInch);
    DefineCode(parser.Code());
    if (!FAttrs.isEmpty()) FQelLayerItem->LastShape()->Attr = FAttrs.join(QStringLiteral("\r\n"));
    if (!parser.Warning().isEmpty()) FReport << parser.Warning();
    // Clearing the flag only asks for a new set; openSet runs at the next operation. A long list
    // of definitions therefore leads to one new set, not one for each.
    FGroupStart = false;
  } else if (code == QLatin1String("AM")) {
    // Set before the search, so the primitives that follow go to this macro whether it is new or
    // redefined. A redefinition replaces the old line and so drops its old body.
    FCurrMacro = rest;
    const QString line = rest + QLatin1Char('=') + rest + QLatin1Char('*');
    const QString prefix = rest + QLatin1Char('=');
    for (QString& existing : FMacros)
      if (existing.startsWith(prefix)) {
        existing = line;
        return;
      }
    FMacros << line;
  } else if (code == QLatin1String("FS")) {
    formatStatement(command);
  } else if (code == QLatin1String("IN")) {
    FName = rest;
  } else if (code == QLatin1String("IP")) {
    // Only the exact text IPNEG makes the image negative. LPC and MOMM below are matched the same
    // way, with any other value read as dark or inch.
    FPositive = command != QLatin1String("IPNEG");
  } else if (code == QLatin1String("LN")) {
    // The name waits here until openSet gives it to the next set.
    FGroupName = rest;
    FGroupStart = false;
  } else if (code == QLatin1String("LP")) {
    FDark = command != QLatin1String("LPC");
    FGroupStart = false;
  } else if (code == QLatin1String("MO")) {
    FInch = command != QLatin1String("MOMM");
  } else if (code == QLatin1String("KO") || code == QLatin1String("IF")) {
    FReport << QStringLiteral("Warning: Extended Gerber command ignored (not supported): ") +
                   command;
    if (code == QLatin1String("KO")) FGroupStart = false;
  } else if (QStringList{"AS", "IC", "IJ", "IO", "IR", "MI", "OF", "PF", "SF"}.contains(code)) {
    FReport << QStringLiteral("Warning: Extended Gerber command ignored: ") + command;
  } else if (code == QLatin1String("SR")) {
    stepAndRepeat(command);
  } else if (code == QLatin1String("TA")) {
    ApertureAttribute(FAttrs, rest, false);
  } else if (code == QLatin1String("TD")) {
    ApertureAttribute(FAttrs, rest, true);
  } else if (code == QLatin1String("TF")) {
    fileAttribute(command);
  } else {
    FReport << QStringLiteral("Warning: Extended Gerber command ignored (unknown parameter): ") +
                   command;
  }
}

void TGerberParser::formatStatement(const QString& command) {
  FLeading = !command.contains(QLatin1Char('T'));
  FAbs = !command.contains(QLatin1Char('I'));
  auto digitAfter = [&](QChar letter) {
    const qsizetype at = command.indexOf(letter);
    // With leading zeros omitted the second digit, the decimals, is what scales a number; with
    // trailing zeros omitted it is the first, the integer places. X24 gives 4 in the first case
    // and 2 in the second.
    const qsizetype pos = at < 0 ? -1 : at + (FLeading ? 2 : 1);
    // QChar::isDigit also accepts digits of other scripts, which the subtraction below would turn
    // into wrong counts, hence the upper bound.
    if (pos < 0 || pos >= command.size() || !command.at(pos).isDigit() ||
        command.at(pos).unicode() > '9')
      throw EGerberImageException(QStringLiteral("Unable to parse Format Statement: ") + command);
    return int32_t(command.at(pos).unicode() - '0');
  };
  FDigitsX = digitAfter(QLatin1Char('X'));
  FDigitsY = digitAfter(QLatin1Char('Y'));
}

void TGerberParser::stepAndRepeat(const QString& command) {
  FGroupStart = false;
  // A repeat count of one asks for no copies, so it is reported without troubling the user.
  if (command.startsWith(QLatin1String("SRX1Y1I")) || command.startsWith(QLatin1String("SRX1I")) ||
      command.startsWith(QLatin1String("SRY1J"))) {
    FReport << QStringLiteral("Warning: Extended Gerber command ignored (not supported): ") +
                   command;
    return;
  }
  // The answer decides the outcome: yes goes on with a single image and a warning, no ends the
  // reading through the exception.
  if (AskYesNo(
          QStringLiteral("This file contains multiple images. Step and repeat of images is not "
                         "supported.\r\nDo you wish to continue? If so, only one image will be "
                         "extracted."))) {
    FReport << QStringLiteral(
                   "Warning: Step and repeat not supported. File contains multiple images, "
                   "but only one image extracted. ") +
                   command;
    return;
  }
  throw EGerberImageException(
      QStringLiteral("Warning: Extended Gerber command ignored (not supported): ") + command);
}

void TGerberParser::fileAttribute(const QString& command) {
  if (command.contains(QLatin1String(".FileFunction"), Qt::CaseInsensitive)) {
    FileFunction(command);
  } else if (command.contains(QLatin1String(".FilePolarity")) ||
             command.contains(QLatin1String(".GenerationSoftware")) ||
             command.contains(QLatin1String(".CreationDate"))) {
    FReport << QStringLiteral("Gerber File Function Attribute ignored: ") + command;
  } else {
    FReport << QStringLiteral("Unsupported Gerber File Attribute ignored: ") + command;
  }
}

// ---------------------------------------------------------------------------------------------
// Data blocks.

void TGerberParser::handleWord() {
  // Nothing is pending when the first letter of a block arrives.
  if (FAlph.isEmpty()) return;
  if (FAlph == QLatin1String("G") &&
      (FNum.startsWith(QLatin1String("04")) || FNum.startsWith(QLatin1Char('4'))))
    return;
  int32_t n = 0;
  if (!readsAs(FNum, n))
    throw EGerberImageException(QStringLiteral("Invalid Gerber code encountered: ") + FAlph + FNum);
  const QChar letter = FAlph.at(0);
  switch (letter.unicode()) {
    case 'D':
      if (n >= 1 && n <= 3) {
        // The operation code is modal: it stays in FDrawExp, and a later block with coordinates
        // but no D word repeats it.
        FDrawExp = n == 1 ? deOn : n == 2 ? deOff : deFlash;
        return;
      }
      if (n < 1 || n > kMaxDCode)
        throw EGerberApertureException(QStringLiteral("Invalid aperture number (D-code): ") +
                                       QString::number(n));
      // An undefined code is noted once with a minus sign, meaning selected but not yet used.
      // endDataBlock removes the sign when something is drawn or flashed with it.
      if (!IsDefined(n) && !FInvalidApt.contains(QString::number(n)) &&
          !FInvalidApt.contains(QLatin1Char('-') + QString::number(n)))
        FInvalidApt << QLatin1Char('-') + QString::number(n);
      FDCode = n;
      return;
    case 'G':
      gCode(n);
      return;
    case 'I':
    case 'J':
    case 'X':
    case 'Y':
      coordinate(letter, n);
      return;
    case 'M':
      // Every M code switches drawing off, so coordinates that follow without a D word only move.
      // Reading itself goes on after a stop command.
      FDrawExp = deOff;
      if (n == 0 || n == 2) FStopped = true;
      return;
    default:  // N
      return;
  }
}

void TGerberParser::gCode(int32_t n) {
  switch (n) {
    case 4:
    // G54 and G55 only announce the D word behind them, which is handled as a word of its own.
    case 54:
    case 55:
      return;
    case 1:
    case 10:
    case 11:
    case 12:
      FLinear = true;
      return;
    case 2:
      FLinear = false;
      FCCW = false;
      return;
    case 3:
      FLinear = false;
      FCCW = true;
      return;
    case 36:
    case 37:
      // Entering and leaving region mode both finish the region that is open, so two regions never
      // run into each other.
      closeRegion();
      FPolygon = n == 36;
      // Without this, a coordinate with no D word after the switch would repeat the last flash.
      if (FDrawExp == deFlash) FDrawExp = deOff;
      return;
    case 70:
      FInch = true;
      return;
    case 71:
      FInch = false;
      return;
    case 74:
      FMulti = false;
      return;
    case 75:
      FMulti = true;
      return;
    case 90:
      FAbs = true;
      return;
    case 91:
      FAbs = false;
      return;
    default:
      throw EGerberImageException(QStringLiteral("Unknown G-code: G") + QString::number(n));
  }
}

void TGerberParser::coordinate(QChar letter, int32_t n) {
  FCoordCode = true;
  FDataStart = true;
  const bool xLike = letter == QLatin1Char('X') || letter == QLatin1Char('I');
  const int32_t digits = xLike ? FDigitsX : FDigitsY;
  if (digits == 0) throw EGerberImageException(QStringLiteral("Coordinate format undefined"));
  float value = 0;
  if (FLeading) {
    // Results are in ten-thousandths of the file's unit. With 6 decimals X1500000 becomes 1500000
    // * 10^-2 = 15000, that is 1.5; inches are multiplied by 25.4 further down.
    value = float(double(n) * std::pow(10.0, 4 - digits));
  } else {
    // With trailing zeros omitted the text matters, not its value, because leading zeros carry the
    // place. With 2 integer digits -015 splits into -01.5 and gives -15000, while a lone 1 is
    // padded to 10 and gives 100000.
    QString text = FNum;
    QString sign;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
      if (text.startsWith(QLatin1Char('-'))) sign = QStringLiteral("-");
      text.remove(0, 1);
    }
    QString padded = text;
    while (padded.size() < digits) padded += QLatin1Char('0');
    const QString number = sign + padded.left(digits) + QLatin1Char('.') + text.mid(digits);
    value = float(StrToFloat(number) * 10000);
  }
  float* target = letter == QLatin1Char('X')   ? &FCurrX
                  : letter == QLatin1Char('Y') ? &FCurrY
                  : letter == QLatin1Char('I') ? &FCurrI
                                               : &FCurrJ;
  const bool offset = letter == QLatin1Char('I') || letter == QLatin1Char('J');
  if (FAbs || offset) {
    *target = FInch ? value * 25.4f : value;
  } else if (!FInch) {
    *target = value + (letter == QLatin1Char('X') ? FPrevX : FPrevY);
  } else if (letter == QLatin1Char('X')) {
    FCurrXI = FPrevXI + value;
    FCurrX = FCurrXI * 25.4f;
  } else {
    FCurrYI = FPrevYI + value;
    FCurrY = FCurrYI * 25.4f;
  }
}

// Checks both spellings of an entry: with a minus sign for a code only selected, without it for
// one that was used.
bool TGerberParser::invalidAptListed(int32_t code) const {
  return FInvalidApt.contains(QString::number(code)) ||
         FInvalidApt.contains(QLatin1Char('-') + QString::number(code));
}

void TGerberParser::openSet() {
  // closeRegion looks only at the last set, so it has to run before another set is added behind
  // it.
  closeRegion();
  const int32_t colour = FDark ? 0 : QelClearColor;
  TQelSetItem* last = FQelLayerItem->SetCount() > 0 ? FQelLayerItem->LastSet() : nullptr;
  // A set that received no features is taken over with the new colour and name, which keeps empty
  // levels out of the layer.
  if (last && last->FFeatures.Count() == 0) {
    last->FColor = colour;
  } else {
    FQelLayerItem->AddSetItem(colour);
    last = FQelLayerItem->LastSet();
  }
  last->SetName(FGroupName);
  FGroupStart = true;
  // A level name serves one set; later sets stay unnamed until another LN command.
  FGroupName.clear();
}

void TGerberParser::endDataBlock() {
  const QString trimmed = FCurrentBlock.trimmed();
  // The raw text alone is not enough: after a parameter block it still begins with the closing
  // percent sign, and then the pending G04 word identifies the comment.
  const bool comment = trimmed.startsWith(QLatin1String("G04")) ||
                       (FAlph == QLatin1String("G") && (FNum.startsWith(QLatin1String("04")) ||
                                                        FNum.startsWith(QLatin1Char('4'))));
  if (!comment) {
    // A block that only selects an aperture, such as G54D10*, is no operation and must not open a
    // set or draw.
    const bool operation = FCoordCode || FCurrentBlock.contains(QLatin1String("D03*")) ||
                           FCurrentBlock.contains(QLatin1String("D3*")) ||
                           trimmed == QLatin1String("D01*") || trimmed == QLatin1String("D1*");
    // A block's coordinate is only known once its last word is handled.
    handleWord();
    const bool isOperation = operation || FCoordCode;
    if (isOperation) {
      if (!FGroupStart) openSet();
      // A move or a flash ends the contour being drawn, so the next draw in region mode begins a
      // new polygon.
      if (FDrawExp != deOn) closeRegion();
      if (invalidAptListed(FDCode)) {
        if (FDrawExp == deOn || FDrawExp == deFlash) {
          // The shape cannot be drawn without an aperture, but the use is recorded by removing the
          // minus sign, which makes closingLines report the code.
          const qsizetype selected =
              FInvalidApt.indexOf(QLatin1Char('-') + QString::number(FDCode));
          if (selected >= 0) FInvalidApt[selected] = QString::number(FDCode);
        }
      } else if (FDrawExp == deOn) {
        draw();
      } else if (FDrawExp == deFlash) {
        flash();
      }
      if (FDrawExp != deOn) closeRegion();
    }
  }
  FAlph.clear();
  FNum.clear();
  FCurrentBlock.clear();
  FPrevX = FCurrX, FPrevY = FCurrY, FPrevXI = FCurrXI, FPrevYI = FCurrYI;
  FCurrI = 0, FCurrJ = 0;
  FCoordCode = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

TQelShape* TGerberParser::currentShape() const {
  // Codes listed in FInvalidApt have been skipped by endDataBlock before this point. A code that
  // is not listed and still has no shape ends the reading.
  TQelShape* shape = ShapeOfCode(FDCode);
  if (!shape)
    throw EGerberImageException(QStringLiteral("Undefined D-code: D") + QString::number(FDCode));
  return shape;
}

// A position in a report line is read by the user: millimetres in the user's number format.
QString TGerberParser::positionText(float x, float y) const {
  const UserFormatSettings& format = userFormat();
  return QStringLiteral("x=") +
         FormatFloat(QStringLiteral("0.0###"), x / kTarnisUnitsPerMM, format) +
         QStringLiteral(" mm, y=") +
         FormatFloat(QStringLiteral("0.0###"), y / kTarnisUnitsPerMM, format) +
         QStringLiteral(" mm");
}

void TGerberParser::draw() {
  if (FLinear || (std::fabs(FCurrI) < 0.001f && std::fabs(FCurrJ) < 0.001f))
    linearDraw();
  else if (FMulti)
    multiQuadrantArc();
  else
    singleQuadrantArc();
}

void TGerberParser::flash() {
  if (FPolygon) {
    FReport << QStringLiteral("Warning: Flash within polygon ignored : D") +
                   QString::number(FDCode) + positionText(FCurrX, FCurrY);
    return;
  }
  FQelLayerItem->AddFeature(
      std::make_unique<TQelFePadItem>(pointOf(FCurrX, FCurrY), currentShape()));
}

// In region mode only the end point is passed on, because the contour continues from its last
// point, and no aperture shape is asked for.
void TGerberParser::addLine(TQelPoint from, TQelPoint to) {
  if (FPolygon)
    regionStep(to, {}, false, false);
  else
    FQelLayerItem->AddFeature(std::make_unique<TQelFeLine>(from, to, currentShape()));
}

void TGerberParser::addArc(TQelPoint from, TQelPoint to, TQelPoint centre, bool clockwise) {
  if (FPolygon)
    regionStep(to, centre, true, clockwise);
  else
    FQelLayerItem->AddFeature(
        std::make_unique<TQelFeArc>(from, to, centre, clockwise, currentShape()));
}

void TGerberParser::linearDraw() {
  const TQelPoint from = pointOf(FPrevX, FPrevY);
  const TQelPoint to = pointOf(FCurrX, FCurrY);
  // A stroke without length still leaves the mark of its aperture, so it becomes a pad. In a
  // region it would add an empty step and is dropped.
  if (Equal(from, to)) {
    if (!FPolygon) FQelLayerItem->AddFeature(std::make_unique<TQelFePadItem>(from, currentShape()));
    return;
  }
  addLine(from, to);
}

void TGerberParser::singleQuadrantArc() {
  float i = FCurrI, j = FCurrJ;
  if (i < 0 || j < 0) {
    // Spelt right, as every text of the report people read (the spelling check holds them).
    FReport << QStringLiteral("Warning: Signed center point found in single quadrant arc at ") +
                   positionText(FPrevX, FPrevY);
    i = std::fabs(i), j = std::fabs(j);
  }
  const TQelPoint start = pointOf(FPrevX, FPrevY);
  const TQelPoint end = pointOf(FCurrX, FCurrY);
  if (Equal(start, end)) {
    if (!FPolygon)
      FQelLayerItem->AddFeature(std::make_unique<TQelFePadItem>(start, currentShape()));
    return;
  }
  float cx = 0, cy = 0;
  // The offsets have no sign here, so the side of the centre follows from the direction of travel.
  // Counterclockwise from (10,0) to (0,10) with I=10, J=0, Y rises, which puts the centre left of
  // the start: X = 10 - 10 = 0. X falls, so Y = 0 - 0 = 0.
  if (FCCW) {
    cx = FPrevY < FCurrY ? FPrevX - i : FPrevX + i;
    cy = FCurrX < FPrevX ? FPrevY - j : FPrevY + j;
  } else {
    cx = FCurrY < FPrevY ? FPrevX - i : FPrevX + i;
    cy = FPrevX < FCurrX ? FPrevY - j : FPrevY + j;
  }
  addArc(start, end, pointOf(cx, cy), !FCCW);
}

void TGerberParser::addPiece(TQelPoint from, TQelPoint to, TQelPoint centre, bool clockwise) {
  // Pieces are cut at the axes, so a true arc piece changes both X and Y. If one of them is equal,
  // rounding has flattened the piece and a line describes it.
  if (from.X != to.X && from.Y != to.Y)
    addArc(from, to, centre, clockwise);
  else
    addLine(from, to);
}

void TGerberParser::multiQuadrantArc() {
  const TQelPoint start = pointOf(FPrevX, FPrevY);
  const TQelPoint end = pointOf(FCurrX, FCurrY);
  TQelPoint centre = pointOf(FPrevX + FCurrI, FPrevY + FCurrJ);
  // Ends on one horizontal or vertical line with the centre make a half circle. The centre is
  // moved to their midpoint, since a rounded offset could leave unequal radii. The sum is taken in
  // 64 bits because two large coordinates may overflow 32.
  if (start.Y == end.Y && centre.Y == start.Y && start.X != end.X)
    centre.X = int32_t((int64_t(start.X) + end.X) / 2);
  else if (start.X == end.X && centre.X == start.X && start.Y != end.Y)
    centre.Y = int32_t((int64_t(start.Y) + end.Y) / 2);
  double a1 = AngleAbout(start, centre);
  double a2 = AngleAbout(end, centre);
  const bool clockwise = !FCCW;
  if (a1 == a2) {
    // Equal angles mean a full circle if the ends coincide. In a region a circle with a radius of
    // 400 units or less is left out. If the ends differ, both lie on one ray from the centre and a
    // line joins them.
    const bool fullCircle = Equal(start, end) && (!FPolygon || Distance(start, centre) > 400);
    if (!fullCircle) {
      if (!Equal(start, end)) addLine(start, end);
      return;
    }
    a2 += clockwise ? -2 * M_PI : 2 * M_PI;
  }
  const int32_t r = Distance(centre, start);
  const double quarter = M_PI / 2;
  TQelPoint from = start;
  if (clockwise) {
    // Going clockwise the end angle must be below the start angle, so from 30 to 100 degrees the
    // start becomes 390.
    if (a2 >= a1) a1 += 2 * M_PI;
    // 5 pi is a multiple of a quarter turn, so b stays on the axes and stops at or just above the
    // start. From 30 to -100 degrees it stops at 90; the loop then cuts at 0 and -90, and the
    // third piece runs to the end point.
    double b = 5 * M_PI;
    while (b >= a1 + quarter) b -= quarter;
    for (int guard = 0; guard < 16; ++guard) {
      b -= quarter;
      const bool last = a2 >= b;
      const TQelPoint to = last ? end : QuarterPoint(centre, r, b);
      // The last piece ends exactly at the point given in the file, which may lie slightly off the
      // circle, so its centre is worked out anew from its two ends and the radius. The sign of the
      // radius differs between the two directions.
      const TQelPoint c = last ? ArcCentre(from, end, r) : centre;
      if (!Equal(to, from)) {
        addPiece(from, to, c, true);
        from = to;
      }
      if (last) break;
    }
  } else {
    // The mirror image of the clockwise branch. From 45 to 200 degrees b settles at 0, then the
    // cuts fall at 90 and 180, and 270 passes the end, so the third piece finishes the arc.
    if (a2 <= a1) a2 += 2 * M_PI;
    double b = -2 * M_PI;
    while (b <= a1 - quarter) b += quarter;
    // One full turn that starts between two axes needs five pieces, so 16 merely bounds the loop.
    for (int guard = 0; guard < 16; ++guard) {
      b += quarter;
      const bool last = b >= a2;
      const TQelPoint to = last ? end : QuarterPoint(centre, r, b);
      const TQelPoint c = last ? ArcCentre(from, end, -double(r)) : centre;
      if (!Equal(to, from)) {
        addPiece(from, to, c, false);
        from = to;
      }
      if (last) break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Regions.

void TGerberParser::regionStep(TQelPoint to, TQelPoint centre, bool arc, bool clockwise) {
  // Tag 1 marks a region that closeRegion has finished. The new one starts at the previous
  // position, where the current block sets out.
  if (!FCurrentPolygon || FCurrentPolygon->Tag() == 1) {
    auto region = std::make_unique<TQelFePolygonItem>(pointOf(FPrevX, FPrevY));
    if (IsDefined(FDCode)) region->SetShape(FCodeShapes[FDCode]);
    // The plain pointer must be taken before the move hands the region to the layer, which owns it
    // from then on.
    FCurrentPolygon = region.get();
    FQelLayerItem->AddFeature(std::move(region));
  }
  FCurrentPolygon->AddSegmentToOuter(
      arc ? std::make_unique<TQelPolyStepItem>(to, centre, clockwise ? psCWArc : psCCWArc)
          : std::make_unique<TQelPolyStepItem>(to));
}

void TGerberParser::closeRegion() {
  // Only the last feature of the last set is looked at, so this has to run before anything is
  // added behind an open region.
  TQelSetItem* set = FQelLayerItem->SetCount() > 0 ? FQelLayerItem->LastSet() : nullptr;
  auto* region = set && set->FFeatures.Count() > 0
                     ? dynamic_cast<TQelFePolygonItem*>(set->FFeatures.Last())
                     : nullptr;
  if (region) {
    TQelPolygon& outer = region->Polygon().Outer();
    // A contour that stops short of its start gets a straight closing segment. Once that is in
    // place the ends meet, so calling this again adds no second one.
    if (!region->IsValid(0, 0) && outer.Segments().Count() > 0 &&
        !Equal(outer.EndPoint(), outer.Start))
      region->AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(outer.Start));
    region->SetTag(1);
    region->CalculateBoundingBox();
  }
  // Letting go of the finished region makes regionStep open a new one at the next draw.
  if (FCurrentPolygon && FCurrentPolygon->Tag() == 1) FCurrentPolygon = nullptr;
}

void TGerberParser::closingLines() {
  QString image =
      (FPositive ? QStringLiteral("Positive image ") : QStringLiteral("Negative image ")) + FName;
  if (FQelLayerItem && FQelLayerItem->SetCount() > 1)
    image = image.trimmed() + QStringLiteral(" has ") + QString::number(FQelLayerItem->SetCount()) +
            QStringLiteral(" \"levels\" in imported gerber file");
  FReport << image;
  // Entries that still carry their minus sign parse as negative and stay out of the report: those
  // codes were selected but nothing was drawn with them.
  for (const QString& entry : FInvalidApt) {
    int32_t n = 0;
    if (TryStrToInt(entry, n) && n >= 0)
      FReport << QStringLiteral("Possible Warning: Undefined D-code encountered: D") +
                     QString::number(n);
  }
}
