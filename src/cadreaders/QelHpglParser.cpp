/*
 * Turns a stream of pen plotter commands into strokes and text on one layer. readBytes gathers
 * characters into a mnemonic and its parameters, ProcessCommand passes them on, and execute calls
 * the method that draws or changes state. Pen position, pen shape, coordinate mode and label
 * terminator persist between commands, so the result depends on their order. Between PM0 and PM2
 * commands are stored as text, which DrawPolygon runs later. Errors caught inside the drawing
 * methods become report lines, while an EHpglException ends the run.
 */
#include "cadreaders/QelHpglParser.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <QIODevice>
#include <QSet>

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr char kEsc = 27;
constexpr qsizetype kRecognizeLimit = 3000;
// A unit is 0.025 mm, so a coordinate of 400 lies 10 mm from the origin.
constexpr double kPlotterUnit = 25000;  // nanometres

// A conversion that the drawing commands turn into a report line.
struct ConversionFailure : Exception {
  using Exception::Exception;
};

// Each of these has a branch in execute; a name added here without one would be accepted and do
// nothing. Entries must be capital letters, as isMnemonicPair indexes its table with them.
const QSet<QString>& executed() {
  static const QSet<QString> set = {"PU", "PD", "PA", "PR", "AA", "AR", "CI", "EA", "ER", "RA", "RR",
                                    "EP", "FP", "PM", "IN", "BP", "DF", "SP", "PW", "DT", "LB"};
  return set;
}

const QSet<QString>& skipped() {
  static const QSet<QString> set = {
      "AC", "AD", "AF", "AH", "AP", "AS", "BF", "BL", "CA", "CC", "CF", "CM", "CO", "CR", "CS",
      "CT", "DL", "DS", "EC", "ES", "FI", "FN", "FR", "FS", "FT", "GC", "GM", "GP", "IM", "IP",
      "IR", "IV", "IW", "KY", "LA", "LT", "LO", "MC", "MG", "MT", "NP", "NR", "OA", "OC", "OD",
      "OE", "OF", "OG", "OH", "OI", "OK", "OL", "OO", "OP", "OS", "OT", "OW", "PC", "PG", "PP",
      "PS", "PT", "QL", "RF", "RO", "RP", "SA", "SB", "SC", "SD", "SG", "SI", "SL", "SR", "SS",
      "ST", "SV", "TD", "TL", "TR", "UC", "UF", "UL", "VS", "WD", "WU", "XT", "YT"};
  return set;
}

const QSet<QString>& unsupported() {
  static const QSet<QString> set = {"AT", "RT", "EW", "PE", "WG", "BR", "BZ", "CP", "CV",
                                    "DC", "DI", "DP", "DR", "DV", "LM", "PB", "SM"};
  return set;
}

bool isPclSwitch(const QByteArray& gathered) {
  return gathered == "%0A" || gathered == "%1A" || gathered == "%-1B" || gathered == "%0B" ||
         gathered == "%1B" || gathered == "%-12345X";
}

// Every byte asks whether the last two form a mnemonic: a table of letter pairs answers without
// building strings.
bool isMnemonicPair(QChar a, QChar b) {
  static const auto table = [] {
    std::array<std::array<bool, 26>, 26> t{};
    for (const QSet<QString>* set : {&executed(), &skipped(), &unsupported()})
      for (const QString& m : *set) t[m.at(0).unicode() - 'A'][m.at(1).unicode() - 'A'] = true;
    return t;
  }();
  const char16_t x = a.toUpper().unicode(), y = b.toUpper().unicode();
  return x >= 'A' && x <= 'Z' && y >= 'A' && y <= 'Z' && table[x - 'A'][y - 'A'];
}

int32_t toNm(double v, double scale) {
  return checkedNarrow<int32_t>(Round(v * scale));
}

}  // namespace

// Sets up pen, font and state, then reads the stream from its start. Init has to run before
// readBytes, because it sets the label terminator that readBytes compares with.
THpglParser::THpglParser(QIODevice& stream, bool makeLayer) : fMakeLayer(makeLayer) {
  if (makeLayer) {
    fLay = std::make_unique<TQelLayerItem>(0);
    fPenWidth.insert(1, 350000);
    fCurrShape = penShape(1);
    fCurrFont = static_cast<TQelShFont*>(
        fLay->FShapes.Add(std::make_unique<TQelShFont>(4233300, FSNormal)));
  }
  Init(true);
  stream.seek(0);
  readBytes(makeLayer ? stream.readAll() : stream.read(kRecognizeLimit + 1));
}

THpglParser::~THpglParser() = default;

std::unique_ptr<TQelLayerItem> THpglParser::Parse(QIODevice& stream) {
  THpglParser parser(stream, true);
  if (!parser.fReport.isEmpty())
    ShowMsg(QStringLiteral("HP-GL file parser report:\r\n") + parser.fReport, MsgKind::Information);
  return parser.takeLayer();
}

// The constructor does the test by reading: an EHpglException means no, and other exceptions go on
// to the caller.
bool THpglParser::Recognize(QIODevice& stream) {
  try {
    THpglParser parser(stream, false);
  } catch (const EHpglException&) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tokenising.

qsizetype THpglParser::skipEscape(const QByteArray& bytes, qsizetype at) {
  QByteArray gathered;
  for (; at < bytes.size(); ++at) {
    const char c = bytes.at(at);
    if (c == ':') return at + 1;
    if (c == kEsc) return at;  // starts a sequence of its own
    gathered.append(c);
    // Tested before the command pairs: in "%1BPU" the switch ends at B, whereas going on would
    // read "BP" as a command.
    if (isPclSwitch(gathered)) return at + 1;
    if (gathered.size() >= 2) {
      const QString pair = QString::fromLatin1(gathered.right(2)).toUpper();
      if (IsCommand(pair)) {
        fCurrCommand = pair;
        return at + 1;
      }
    }
  }
  return at;
}

// Splits the bytes into commands. A command ends at ";" or where two letters form the next
// mnemonic, so "PU10,10PD20,20" gives PU with "10,10" and then PD. A label ends only at its
// terminator.
void THpglParser::readBytes(const QByteArray& bytes) {
  bool quoted = false;
  for (qsizetype at = 0; at < bytes.size();) {
    if (!fMakeLayer && at > kRecognizeLimit) return;
    const auto b = static_cast<uint8_t>(bytes.at(at++));
    if (b == 10 || b == 13) continue;
    // An escape may stand only between commands, unless it is the label terminator and then counts
    // as an ordinary character.
    if (b == kEsc && fLabelTerm != QChar(kEsc)) {
      if (!fCurrCommand.isEmpty() || !fInBuff.isEmpty())
        throw EHpglException(QStringLiteral("Unsupported escape sequence in hpgl file"));
      at = skipEscape(bytes, at);
      continue;
    }
    if ((b < 32 || b > 126) && QChar(b) != fLabelTerm)
      throw EHpglException(QStringLiteral("Unsupported control character [%1] in hpgl file").arg(b));
    fInBuff.append(QChar(b));

    const QChar last = fInBuff.back();
    // Inside quotes neither ";" nor a letter pair ends the command.
    if (last == u'"') quoted = !quoted;
    if (fCurrCommand.isEmpty() && fInBuff.size() == 2) {
      fCurrCommand = fInBuff.toUpper();
      if (!IsCommand(fCurrCommand))
        throw EHpglException(QStringLiteral("Unknown command \"%1\" in hpgl file").arg(fCurrCommand));
      fInBuff.clear();
      quoted = false;
    } else if (fCurrCommand == QLatin1String("LB")) {
      if (last == fLabelTerm) {
        ProcessCommand();
        quoted = false;
      }
    } else if (!fCurrCommand.isEmpty() && !quoted) {
      if (last == u';') {
        ProcessCommand();
        quoted = false;
      } else if (fInBuff.size() >= 2 && isMnemonicPair(fInBuff.at(fInBuff.size() - 2), last)) {
        // Saved before ProcessCommand, which clears the current command, and made current only
        // afterwards.
        fNextCommand = fInBuff.right(2).toUpper();
        fInBuff.chop(2);
        ProcessCommand();
        fCurrCommand = fNextCommand;
        fInBuff.clear();
      }
    }
  }
  // A last command without its ";" is still meant; a label without its terminator is not.
  if (fMakeLayer && !fCurrCommand.isEmpty() && fCurrCommand != QLatin1String("LB")) {
    // One that stops amid its parameters is most often a file cut short, perhaps inside a
    // number: its last point may be wrong, and whatever followed is missing.
    if (!fInBuff.trimmed().isEmpty())
      Report(QStringLiteral("The file ends inside the command %1%2 without its \";\": it may be "
                            "incomplete, and its last point wrong.")
                 .arg(fCurrCommand, fInBuff.trimmed().right(40)));
    ProcessCommand();
  }
}

bool THpglParser::IsCommand(const QString& mnemonic) {
  return executed().contains(mnemonic) || skipped().contains(mnemonic) || unsupported().contains(mnemonic);
}

bool THpglParser::IsUnsupported(const QString& mnemonic) {
  return unsupported().contains(mnemonic);
}

// ---------------------------------------------------------------------------------------------
// Commands.

void THpglParser::ProcessCommand() {
  if (!fMakeLayer) return;  // recognition only tokenises
  const QString cmd = fCurrCommand;
  QString params = fInBuff;
  params.remove(u';');
  fCurrCommand.clear();
  fInBuff.clear();
  execute(cmd, params);
}

// Works in three stages: recording a polygon, filtering during replay, and dispatch. DrawPolygon
// calls back into it with the stored entries, and fReplaying keeps those from being stored again.
void THpglParser::execute(const QString& cmd, const QString& params) {
  // Has to come before the buffering below, which would otherwise store the PM2 that ends it.
  if (cmd == QLatin1String("PM") && params.trimmed() == QLatin1String("2")) {
    fPolyMode = false;
    return;
  }
  if (fPolyMode && !fReplaying) {
    if (cmd == QLatin1String("CI")) fPolyBuff.append(QStringLiteral("PM=1"));
    fPolyBuff.append(cmd + u'=' + params);
    if (cmd == QLatin1String("CI")) fPolyBuff.append(QStringLiteral("PM=1"));
    return;
  }
  if (fReplaying) {
    // What would empty or redraw the buffer being replayed is passed over.
    static const QSet<QString> bufferChanging = {"EP", "FP", "PM", "IN", "BP", "DF", "EA", "ER", "RA", "RR"};
    if (bufferChanging.contains(cmd)) return;
  }
  if (cmd == QLatin1String("PU") || cmd == QLatin1String("PD") || cmd == QLatin1String("PA") ||
      cmd == QLatin1String("PR"))
    Polyline(cmd, params);
  else if (cmd == QLatin1String("AA") || cmd == QLatin1String("AR"))
    Arc(cmd, params);
  else if (cmd == QLatin1String("EP") || cmd == QLatin1String("FP"))
    DrawPolygon();
  else if (cmd == QLatin1String("EA") || cmd == QLatin1String("ER") || cmd == QLatin1String("RA") ||
           cmd == QLatin1String("RR"))
    Rectangle(cmd, params);
  else if (cmd == QLatin1String("CI"))
    Circle(cmd, params);
  else if (cmd == QLatin1String("IN") || cmd == QLatin1String("BP"))
    Init(true);
  else if (cmd == QLatin1String("DF"))
    Init(false);
  else if (cmd == QLatin1String("SP"))
    SelectPen(params);
  else if (cmd == QLatin1String("PW"))
    PenWidth(params);
  else if (cmd == QLatin1String("DT"))
    SetLabelTerm(params);
  else if (cmd == QLatin1String("LB"))
    TextLabel(params);
  else if (cmd == QLatin1String("PM") && (params.isEmpty() || params.trimmed() == QLatin1String("0"))) {
    // Opens a new polygon. The first entry records the pen position in whole plotter units, 250000
    // nm as 10, because DrawPolygon takes its start from there; a second entry follows if the pen
    // is down.
    fPolyBuff.clear();
    fPolyDrawn = false;
    fPolyMode = true;
    fPolyBuff.append(QStringLiteral("PU=%1,%2")
                         .arg(int32_t(fCurrPos.X / kPlotterUnit))
                         .arg(int32_t(fCurrPos.Y / kPlotterUnit)));
    if (!fPenUp) fPolyBuff.append(QStringLiteral("PD="));
  } else if (IsUnsupported(cmd)) {
    Report(QStringLiteral("Unsupported command ignored: ") + cmd + params);
  }
}

// Splits at commas, blanks and signs, so numbers need no comma between them: "10-20+30 40" gives
// 10, -20, 30 and 40.
QStringList THpglParser::NormalizeParams(const QString& params) {
  QString s = params;
  s.replace(u' ', u',').replace(u'+', u',').replace(QLatin1String("-"), QLatin1String(",-"));
  s.replace(QLatin1String(",,"), QLatin1String(","));
  QStringList list;
  // Empty fields only arise before a leading sign or after a trailing comma; they are no numbers.
  for (const QString& f : s.split(u','))
    if (!f.trimmed().isEmpty()) list.append(f.trimmed());
  return list;
}

// Leaves moving the pen to its callers. Bad numbers and results beyond 32 bits raise, and the
// callers turn both into report lines.
TQelPoint THpglParser::PairToPoint(const QString& xs, const QString& ys, bool relative) const {
  double x = 0, y = 0;
  if (!TryStrToFloat(xs, x) || !TryStrToFloat(ys, y) || !std::isfinite(x) || !std::isfinite(y))
    throw ConversionFailure(QStringLiteral("Invalid coordinate \"%1,%2\" in hpgl file").arg(xs, ys));
  TQelPoint p(toNm(static_cast<float>(x), kPlotterUnit), toNm(static_cast<float>(y), kPlotterUnit));
  if (relative) p = TQelPoint(checkedAdd(p.X, fCurrPos.X), checkedAdd(p.Y, fCurrPos.Y));
  return p;
}

// Pen and coordinate mode change even when no coordinates follow: "PD;" only lowers the pen. An
// odd number of values discards the coordinates but not the change of state.
void THpglParser::Polyline(const QString& cmd, const QString& params) {
  if (cmd == QLatin1String("PU")) fPenUp = true;
  else if (cmd == QLatin1String("PD")) fPenUp = false;
  else if (cmd == QLatin1String("PA")) fAbsolute = true;
  else fAbsolute = false;
  const QStringList list = NormalizeParams(params);
  if (list.isEmpty()) return;
  if (list.size() % 2) {
    Report(QStringLiteral("Polyline ignored. Unmatched coordinates: ") + cmd + params);
    return;
  }
  if (fPenUp) {
    try {
      fCurrPos = PairToPoint(list[list.size() - 2], list.back(), !fAbsolute);
    } catch (const Exception& e) {
      Report(QStringLiteral("Polyline move ignored. ") + e.Message());
    }
    return;
  }
  if (!fCurrShape) {
    Report(QStringLiteral("Polyline ignored. No pen selected: ") + cmd + params);
    return;
  }
  // Each pair has its own try: a bad one loses that segment alone, and the next starts from the
  // last point reached.
  for (qsizetype i = 0; i < list.size(); i += 2) {
    try {
      const TQelPoint to = PairToPoint(list[i], list[i + 1], !fAbsolute);
      fLay->AddFeature(std::make_unique<TQelFeLine>(fCurrPos, to, fCurrShape));
      fCurrPos = to;
    } catch (const Exception& e) {
      Report(QStringLiteral("Polyline line segment ignored. ") + e.Message());
    }
  }
}

// The pen position is the start, and its distance from the given centre is the radius. With the
// pen 10 mm right of the centre and a sweep of 90, the arc ends 10 mm above the centre, and the
// pen moves there.
void THpglParser::Arc(const QString& cmd, const QString& params) {
  fAbsolute = cmd == QLatin1String("AA");
  const QStringList list = NormalizeParams(params);
  if (list.isEmpty()) return;
  if (!fCurrShape) {
    Report(QStringLiteral("Arc ignored. No pen selected: ") + cmd + params);
    return;
  }
  if (list.size() < 3) {
    Report(QStringLiteral("Arc ignored. Missing parameters: ") + cmd + params);
    return;
  }
  try {
    const TQelPoint centre = PairToPoint(list[0], list[1], !fAbsolute);
    double sweep = 0;
    if (!TryStrToFloat(list[2], sweep) || !std::isfinite(sweep)) {
      Report(QStringLiteral("Arc ignored. Invalid sweep angle: ") + cmd + params);
      return;
    }
    const double dx = double(fCurrPos.X) - centre.X, dy = double(fCurrPos.Y) - centre.Y;
    const double radius = std::hypot(dx, dy);
    const double end = std::atan2(dy, dx) + sweep * std::numbers::pi / 180;
    const TQelPoint to(toNm(centre.X + radius * std::cos(end), 1), toNm(centre.Y + radius * std::sin(end), 1));
    fLay->AddFeature(std::make_unique<TQelFeArc>(fCurrPos, to, centre, sweep < 0, fCurrShape));
    fCurrPos = to;
  } catch (const Exception& e) {
    Report(QStringLiteral("Arc ignored. ") + e.Message());
  }
}

// The pen stays at the centre. A radius that is not a number raises and stops the reading, whereas
// one that is too large becomes a report line.
void THpglParser::Circle(const QString& cmd, const QString& params) {
  if (!fCurrShape) {
    Report(QStringLiteral("Circle ignored. No pen selected: ") + cmd + params);
    return;
  }
  QString first = params;
  first.replace(u',', u' ');
  first = first.trimmed().section(u' ', 0, 0);
  double r = 0;
  if (!TryStrToFloat(first, r) || !std::isfinite(r))
    throw EHpglException(QStringLiteral("Invalid circle radius \"%1\" in hpgl file").arg(params));
  try {
    const TQelPoint start(checkedAdd(fCurrPos.X, toNm(r, kPlotterUnit)), fCurrPos.Y);
    fLay->AddFeature(std::make_unique<TQelFeArc>(start, start, fCurrPos, true, fCurrShape));
  } catch (const Exception& e) {
    Report(QStringLiteral("Circle ignored. ") + e.Message());
  }
}

// Draws four sides from the pen position to the opposite corner and back, and leaves the pen where
// it was. EA and ER also set the coordinate mode for later commands; RA and RR do not.
void THpglParser::Rectangle(const QString& cmd, const QString& params) {
  if (cmd == QLatin1String("EA")) fAbsolute = true;
  if (cmd == QLatin1String("ER")) fAbsolute = false;
  const QStringList list = NormalizeParams(params);
  if (list.isEmpty()) return;
  fPolyBuff.clear();
  fPolyMode = false;
  if (list.size() > 2) {
    Report(QStringLiteral("Rectangle ignored. Too many parameters: ") + cmd + params);
    return;
  }
  TQelPoint corner;
  try {
    const bool relative = cmd == QLatin1String("ER") || cmd == QLatin1String("RR");
    // value(1) yields an empty string when the second coordinate is absent, so that case ends in
    // the report and not in an index out of range.
    corner = PairToPoint(list[0], list.value(1), relative);
  } catch (const Exception& e) {
    Report(QStringLiteral("Rectangle ignored. ") + e.Message());
    return;
  }
  if (!fCurrShape) {
    Report(QStringLiteral("Rectangle ignored. No pen selected: ") + cmd + params);
    return;
  }
  const TQelPoint p0 = fCurrPos;
  const TQelPoint corners[] = {p0, {p0.X, corner.Y}, corner, {corner.X, p0.Y}, p0};
  for (int i = 0; i < 4; ++i)
    fLay->AddFeature(std::make_unique<TQelFeLine>(corners[i], corners[i + 1], fCurrShape));
}

// Replays the stored commands and closes an open outline. fPolyDrawn makes FP followed by EP draw
// the polygon once; PM0 and Init clear it.
void THpglParser::DrawPolygon() {
  if (fPolyDrawn || fReplaying) return;
  fReplaying = true;
  const QStringList entries = fPolyBuff;  // a copy: nothing replayed may change what is walked
  TQelPoint start = fCurrPos;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    // Cut at the first "=", since the text of a stored label may contain more of them.
    const qsizetype eq = entries[i].indexOf(u'=');
    execute(entries[i].left(eq), entries[i].mid(eq + 1));
    // Entry 0 moves the pen to where the polygon began, so the start is known only after it has
    // run.
    if (i == 0) start = fCurrPos;
  }
  if (!entries.isEmpty() && fCurrPos != start)
    execute(QStringLiteral("PD"), QStringLiteral("%1,%2")
                                      .arg(int32_t(start.X / kPlotterUnit))
                                      .arg(int32_t(start.Y / kPlotterUnit)));
  fReplaying = false;
  fPolyDrawn = true;
}

// DF passes false and keeps the selected pen, its position and whether it is up; IN and BP reset
// those too. Neither touches the pen widths, so pen 1 comes back at its latest width.
void THpglParser::Init(bool full) {
  fAbsolute = true;
  fLabelTerm = QChar(3);
  fLabelTermMode = false;
  fPolyBuff.clear();
  fPolyMode = false;
  fPolyDrawn = false;
  if (!full) return;
  if (fLay) fCurrShape = penShape(1);
  fPenUp = true;
  fCurrPos = TQelPoint();
}

// Finds or makes the brush for a pen at its present width. Storing the width also marks the pen as
// known, which PenWidth checks before changing a single pen. The layer owns the brushes; fBrushes
// only points to them.
TQelShape* THpglParser::penShape(int pen) {
  const int32_t width = fPenWidth.value(pen, 350000);
  fPenWidth.insert(pen, width);
  TQelShape*& shape = fBrushes[{pen, width}];
  if (!shape) {
    auto brush = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
    brush->SetTag(pen);
    shape = fLay->FShapes.Add(std::move(brush));
  }
  return shape;
}

void THpglParser::SelectPen(const QString& params) {
  const int pen = StrToIntDef(params.trimmed(), 0);
  fCurrShape = pen != 0 ? penShape(pen) : nullptr;
}

// A new width acts on the strokes that follow, as on a plotter: each pen and width has a brush of
// its own, so strokes already drawn keep the width they were drawn with. Widening them afterwards
// would change lines the file drew before it asked for the new width. A width for a pen that was
// never selected is ignored; the pen starts at 0.35 mm when it is.
void THpglParser::PenWidth(const QString& params) {
  const QStringList list = NormalizeParams(params);
  const double mm = list.isEmpty() ? 0.35 : StrToFloatDef(list[0], 0.35);
  const int32_t width = toNm(std::isfinite(mm) ? mm : 0.35, 1000000);
  const int current = fCurrShape ? fCurrShape->Tag() : 0;
  int32_t pen = 0;
  // A second value limits the change to that pen; otherwise the known pens with positive numbers
  // change, so PW0.5 sets them to 500000 nm.
  if (list.size() > 1 && TryStrToInt(list[1], pen)) {
    if (fPenWidth.contains(pen)) fPenWidth.insert(pen, width);
  } else {
    for (auto it = fPenWidth.begin(); it != fPenWidth.end(); ++it)
      if (it.key() > 0) it.value() = width;
  }
  // The current brush still has the old width, so the one for the new width is fetched.
  if (current > 0) fCurrShape = penShape(current);
}

// Without a parameter the terminator returns to character 3. With ",0" in the parameters,
// TextLabel keeps the terminator as part of the text.
void THpglParser::SetLabelTerm(const QString& params) {
  fLabelTerm = params.isEmpty() ? QChar(3) : params.at(0);
  fLabelTermMode = params.contains(QLatin1String(",0"));
}

// Writes the text at the pen position and moves the pen to the lower right corner of its box, so a
// following label continues there.
void THpglParser::TextLabel(const QString& params) {
  QString text = params;
  if (!fLabelTermMode) text.chop(1);
  auto label = std::make_unique<TQelFeTextItem>(fCurrPos, fCurrFont, text, 0.0f, false, false);
  const TQelBox box = label->CalculateBoundingBox();
  fLay->AddFeature(std::move(label));
  fCurrPos = TQelPoint(box.E, box.S);
}
