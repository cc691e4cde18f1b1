/*
 * Turns the test points of one board side into pads and collects a report on the way. Process
 * sends each line either to ProcessParam or, if it starts with a record number, to ProcessRecord.
 * Parameters set state such as units, net aliases, column layout and primary image, so they act on
 * the records below them and not on those above. LineToRec cuts a record into a T356Rec, from
 * which ProcessRecord builds the pad.
 */
#include "cadreaders/Qel356Parser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "cadreaders/CadText.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <QFile>

#include <numbers>

namespace {

// Copy(s, from, to - from + 1) with columns counted from 1; a line too short gives less.
QString columns(const QString& s, qsizetype from, qsizetype to) {
  if (from > s.size()) return {};
  return s.mid(from - 1, to - from + 1);
}

// A single-character column beyond the line's end reads as a blank.
QChar column(const QString& s, qsizetype at) {
  return at <= s.size() ? s.at(at - 1) : QChar(u' ');
}

bool sameText(const QString& a, QLatin1String b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

T356Parser::T356Parser() = default;
T356Parser::~T356Parser() = default;

// Report is filled only after Process has returned, so a failure leaves the caller an empty report
// and no layer.
std::unique_ptr<TQelLayerItem> T356Parser::Parse(QIODevice& Astream,
                                                 const QString& /*Filename*/,
                                                 bool Bot,
                                                 QString& Report) {
  Report.clear();
  T356Parser parser;
  parser.fBottom = Bot;
  parser.fSrc = cadTextLines(Astream);
  parser.Process();
  for (const QString& line : parser.fRpt) Report += line + QStringLiteral("\r\n");
  return std::move(parser.fLay);
}

// A file that cannot be opened raises EFileError, not EIPC356Error, and leaves Report as it was,
// since only the stream overload clears it.
std::unique_ptr<TQelLayerItem> T356Parser::Parse(const QString& FileName, bool Bot, QString& Report) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
  return Parse(file, FileName, Bot, Report);
}

void T356Parser::Process() {
  if (fSrc.size() < 3) return;
  qsizetype index = 0;
  try {
    for (; index < fSrc.size(); ++index) {
      const QString line = cadTrim(fSrc.at(index));
      const int32_t code = StrToIntDef(line.left(3), 0);
      if (code == 999) break;
      if (code != 0) {
        // The first numbered record closes the header and switches reading on, whatever an IMAGE
        // parameter above it said. After that, IMAGE parameters can switch the records off and on
        // again.
        if (fHdr) {
          fHdr = false;
          fPrimary = true;
          fRpt.append(QStringLiteral("Ignored records (OpCode=Qty):"));
        }
        if (fPrimary) ProcessRecord(line);
      } else {
        ProcessParam(line);
      }
    }
  } catch (const Exception& e) {
    fLay.reset();
    fRpt.clear();
    throw EIPC356Error(QStringLiteral("An error was encountered while parsing line %1\r\n"
                                      "of the IPC-D-356 test point data file:\r\n%2")
                           .arg(index)
                           .arg(e.Message()));
  }
  for (const QString& line : fRpt)
    if (line.contains(QLatin1String("IPC-D-356 netlist containing "), Qt::CaseInsensitive)) return;
  // Prepending shifts the line positions kept in fIgnored, so it has to wait until counting is
  // over.
  fRpt.prepend(QStringLiteral("Warning: JOB parameter missing"));
}

// Passes over comment lines and matches "P " lines by their first word; a parameter with an
// unknown word is ignored, while a line of neither kind raises.
void T356Parser::ProcessParam(const QString& line) {
  if (line.startsWith(u'C', Qt::CaseInsensitive)) return;
  if (!line.startsWith(QLatin1String("P "), Qt::CaseInsensitive))
    throw EIPC356Error(QStringLiteral("Invalid content: ") + line);
  const QString param = cadTrim(QStringView(line).mid(1));
  auto starts = [&](const char* word) { return param.startsWith(QLatin1String(word), Qt::CaseInsensitive); };
  if (starts("IMAGE")) {
    fPrimary = param.contains(QLatin1String("PRIMARY"), Qt::CaseInsensitive);
    fRpt.append((fPrimary ? QStringLiteral("Processing ") : QStringLiteral("Ignored ")) + param);
  } else if (starts("JOB")) {
    fRpt.append(QStringLiteral("IPC-D-356 netlist containing ") + param);
  } else if (starts("NNAME")) {
    // The alias is the parameter's first word, as the records write it ("NNAME1"); the long
    // name follows. Fixed columns inside the parameter would cut the key to its number.
    const qsizetype blank = param.indexOf(u' ');
    // A repeated alias replaces the earlier one. Keys are case-sensitive, so a record has to spell
    // the alias the same way.
    if (blank > 0) fAlias.insert(param.left(blank), cadTrim(QStringView(param).mid(blank)));
  } else if (starts("SECONDARY_SIDE_LAYER")) {
    // Read for completeness; which side is secondary does not change what is read.
  } else if (starts("UNITS")) {
    fRpt.append(param);
    // The digits below are picked by position, so raw keeps its blanks: "UNITS MIL 1 RAD 2" leaves
    // "MIL 1 RAD 2", with the coordinate decimals at index 4 and the rotation decimals at index
    // 10.
    const QString raw = param.mid(6);
    const QString unit = cadTrim(raw);
    if (sameText(unit, QLatin1String("SI"))) {
      fRad = true;
      fRDig = 2;
    } else if (unit.contains(QLatin1String("CUST"), Qt::CaseInsensitive)) {
      // CUST 0 selects tenths of a mil, CUST 2 adds rotations in hundredths of a radian, and CUST
      // 1 changes nothing, which leaves the defaults of thousandths of a millimetre and whole
      // degrees.
      if (unit.endsWith(u'2')) {
        fMil = true, fDig = 1, fRad = true, fRDig = 2;
      } else if (!unit.endsWith(u'1')) {
        fMil = true, fDig = 1;
      }
    } else {
      fMil = unit.contains(QLatin1String("MIL"), Qt::CaseInsensitive);
      fDig = raw.size() > 4 && raw.at(4).isDigit() ? raw.at(4).digitValue() : 0;
      fRad = unit.contains(QLatin1String("RAD"), Qt::CaseInsensitive);
      fRDig = raw.size() > 10 && raw.at(10).isDigit() ? raw.at(10).digitValue() : 0;
    }
  } else if (starts("VER")) {
    // Names ending in IPC-D-356, 356A or 356B pass. B alone moves LineToRec to the other column
    // layout; without a VER line the 356 and 356A layout applies.
    const QString unsupported = QStringLiteral("Unsupported IPC-D-356 version: ") + param;
    if (!param.contains(QLatin1String("IPC-D-356"), Qt::CaseInsensitive)) throw EIPC356Error(unsupported);
    fRpt.append(param);
    if (param.endsWith(QLatin1String("IPC-D-356B"), Qt::CaseInsensitive))
      fVerB = true;
    else if (!param.endsWith(QLatin1String("IPC-D-356"), Qt::CaseInsensitive) &&
             !param.endsWith(QLatin1String("IPC-D-356A"), Qt::CaseInsensitive))
      throw EIPC356Error(unsupported);
  }
}

// Places the implied decimal point and scales to nanometres. With the default three decimals
// "+001234" becomes 1.234 mm, 1234000 nm; in mils with one decimal "+000500" becomes 50.0 mil,
// 1270000 nm. Blanks turn into zeros so that the digits keep their decimal places.
int32_t T356Parser::StrToValue(const QString& field) const {
  QString s = field;
  s.replace(u' ', u'0');
  if (fDig > 0) s.insert(std::max<qsizetype>(0, s.size() - fDig), u'.');
  double d = 0;
  if (field.isEmpty() || !TryStrToFloat(s, d) || !std::isfinite(d))
    throw EIPC356Error(QStringLiteral("invalid coordinate value: ") + field);
  double mm = static_cast<float>(d);  // the format's fields are single precision
  if (fMil) mm *= 0.0254;
  return checkedNarrow<int32_t>(Round(mm * 1000000));
}

// A blank or absent field means no rotation, whereas StrToValue refuses an empty one. In radians
// with two decimals "157" reads as 1.57, about 89.95 degrees.
float T356Parser::StrToRot(const QString& field) const {
  if (cadTrim(field).isEmpty()) return 0;
  QString s = field;
  s.replace(u' ', u'0');
  if (fRDig > 0) s.insert(std::max<qsizetype>(0, s.size() - fRDig), u'.');
  double d = 0;
  if (!TryStrToFloat(s, d) || !std::isfinite(d))
    throw EIPC356Error(QStringLiteral("invalid rotation value: ") + field);
  if (fRad) d = d * 180 / std::numbers::pi;
  return static_cast<float>(d);
}

// Converts the values before the side is known to matter, so a malformed record raises even when
// ProcessRecord would have skipped it for lying on the other side.
T356Rec T356Parser::LineToRec(const QString& line) const {
  T356Rec r;
  r.OpCode = StrToIntDef(line.left(3), 0);
  r.Net = cadTrim(columns(line, 4, 17));
  // Resolved before the N/C test, so an alias that stands for N/C also ends as no net.
  r.Net = fAlias.value(r.Net, r.Net);
  if (sameText(r.Net, QLatin1String("N/C"))) r.Net.clear();
  r.Des = cadTrim(columns(line, 21, 26));
  if (sameText(r.Des, QLatin1String("VIA")) || sameText(r.Net, QLatin1String("NOREF"))) r.Des.clear();
  if (!r.Des.isEmpty()) r.Pin = cadTrim(columns(line, 28, 31));
  r.MidPt = column(line, 32).toUpper() == u'M';
  r.Layer = StrToIntDef(columns(line, 40, 41), -1);
  // Position and size are required: a record too short for them cannot be placed.
  const QString x = columns(line, 43, 49), y = columns(line, 51, 57);
  if (x.size() < 7 || y.size() < 7) throw EIPC356Error(QStringLiteral("Record too short: ") + line);
  r.Loc = TQelPoint(StrToValue(x), StrToValue(y));
  // A size field the line does not reach fails like any empty field: read as 0 it would pass the
  // record over unseen. A field the line ends inside keeps its digits in their columns. Fields are
  // read in their columns, never trimmed: the implied decimals count from the field's right end,
  // and a height "  50" trimmed to "50" would read ten times too large.
  auto value = [&](qsizetype from, qsizetype to) {
    const QString f = columns(line, from, to);
    return StrToValue(f.isEmpty() ? f : f.leftJustified(int(to - from + 1), u' '));
  };
  if (!fVerB) {
    r.HoleDia = value(34, 37);
    r.HolePlated = column(line, 38).toUpper() == u'P';
    r.W = value(59, 62);
    const QString h = columns(line, 64, 67);
    // This layout has no shape letter: a height that reads as a non-zero number makes a rectangle,
    // while blanks or "0000" make a round pad.
    int32_t hv = 0;
    r.Shape = TryStrToInt(cadTrim(h), hv) && hv != 0 ? QStringLiteral("R") : QStringLiteral("C");
    if (r.Shape == u'R') {
      r.H = value(64, 67);
      r.Rot = StrToRot(columns(line, 69, 71));
    }
    // Without this width, ProcessRecord's check for W would drop the point; it becomes 0.2 mm.
    if (r.Shape == u'C' && r.W == 0 && r.OpCode == 327) r.W = 200000;
  } else {
    r.W = value(60, 63);
    r.Shape = column(line, 58);
    if (r.Shape != u'C') r.H = value(65, 68);
    if (r.Shape == u'B' || r.Shape == u'R') r.Rot = StrToRot(columns(line, 69, 71));
    if (r.Shape == u'O') {
      r.Rot = StrToRot(columns(line, 75, 77));
      r.Corner = value(70, 73);
    }
  }
  return r;
}

// Records outside the five codes are only counted. fIgnored remembers which report line belongs to
// a code, so that line can be rewritten: "367=1" turns into "367=2".
void T356Parser::ProcessRecord(const QString& line) {
  const int32_t code = StrToIntDef(line.left(3), 0);
  if (code != 17 && code != 27 && code != 317 && code != 327 && code != 427) {
    const QString key = line.left(3);
    auto it = fIgnored.find(key);
    if (it == fIgnored.end()) {
      fIgnored.insert(key, fRpt.size());
      fRpt.append(key + QStringLiteral("=1"));
    } else {
      QString& counted = fRpt[*it];
      counted = key + u'=' + QString::number(counted.mid(key.size() + 1).toInt() + 1);
    }
    return;
  }
  const T356Rec r = LineToRec(line);
  const bool onTop = r.Layer == 0 || r.Layer == 1;
  const bool onBottom = r.Layer != 1;
  if (fBottom ? !onBottom : !onTop) return;
  if (r.W <= 0) return;

  std::unique_ptr<TQelShape> shape;
  if (r.Shape == u'C')
    shape = std::make_unique<TQelShBasic>(r.W, ShRound, 0.0f);
  else if (r.Shape == u'R')
    shape = std::make_unique<TQelShRect>(r.W, r.H, ShRect, r.Rot);
  else if (r.Shape == u'D')
    shape = std::make_unique<TQelShDonut>(r.W, r.H, ShRound, 0.0f);
  else if (r.Shape == u'O')
    shape = std::make_unique<TQelShRounded>(r.W, r.H, r.Corner, ShRound, r.Rot, true, true, true, true);
  else if (r.Shape == u'B')
    shape = std::make_unique<TQelShRounded>(r.W, r.H, r.H / 2, ShRound, r.Rot, false, false, true, true);
  else
    throw EIPC356Error(QStringLiteral("invalid shape definition: ") + r.Shape);

  if (!fLay) fLay = std::make_unique<TQelLayerItem>(fBottom ? 4169 : 4168);
  // GetOrAddShape takes the new shape over, so the pad has to use the pointer it returns.
  TQelShape* shared = fLay->FShapes.GetOrAddShape(std::move(shape));
  auto pad = std::make_unique<TQelFePadItem>(r.Loc, shared);
  pad->SetNetName(r.Net);
  pad->SetDes(r.Des);
  pad->SetPinNr(r.Pin);
  fLay->AddFeature(std::move(pad));
}
