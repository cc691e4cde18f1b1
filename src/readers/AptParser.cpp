/*
 * Turns the aperture lists that various CAD programs print into Gerber aperture definitions, and
 * also generates two fixed aperture tables. A layout tag selects either a set of field numbers for
 * the general column reader or a reader dedicated to one format. Each reader walks the report line
 * by line, cuts the line into fields, fills an Aperture and passes it on to be normalised and
 * written as text. The readers append to one shared list of lines, so the result is fetched after
 * reading. A value that cannot be converted costs only its own line, while an unusable D-code or
 * shape leaves a line marked as invalid.
 */
#include "readers/AptParser.h"

#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Function-local, so that other units' static initialisers can use the layouts.
const QList<TAptListLayout>& layouts() {
  // clang-format off
  static const QList<TAptListLayout> list = {
    {u"BoardMaker"_s,    0,  u"DCode Shape Size (mil)"_s},
    {u"Cadmic Oy"_s,     1,  u"DCode Size Shape"_s},
    {u"CadStar"_s,       2,  u"DCode Shape --- Size Spoke Size2 (mil)"_s},
    {u"Calf"_s,          3,  u"--- DCode Size Shape (mil)"_s},
    {u"Eagle"_s,         4,  u"DCode Shape Size --- Size2"_s},
    {u"EasyPC"_s,        5,  u"(dedicated format)"_s},
    {u"EasyPC (old)"_s,  26, u"--- DCode Shape Size (mil)"_s},
    {u"EE Designer"_s,   6,  u"(dedicated format)"_s},
    {u"GerbTool"_s,      7,  u"DCode Shape Size Size2"_s},
    {u"HiWire II"_s,     8,  u"DCode Size --- Size2 --- --- Shape (mil)"_s},
    {u"IPL"_s,           9,  u"DCode Shape Size (mil) (Size2=donut width)"_s},
    {u"LabCenter"_s,     10, u"DCode Shape Size (mil)"_s},
    {u"Layo"_s,          11, u"(dedicated format)"_s},
    {u"Mentor"_s,        12, u"--- DCode --- Shape Size2 Size"_s},
    {u"Mentor (alt.)"_s, 13, u"--- Shape --- Size2 Size --- --- --- DCode"_s},
    {u"Micim"_s,         14, u"DCode Shape Spoke Size --- Size2 (mil)"_s},
    {u"OrCad"_s,         15, u"DCode Shape Size Size2"_s},
    {u"PADS"_s,          16, u"DCode Size Size2 Shape (Size2=donut width)"_s},
    {u"PADS (mil)"_s,    17, u"DCode Size Size2 Shape (mil) (Size2=donut width)"_s},
    {u"PCAD"_s,          18, u"--- DCode --- Shape --- Size (mil)"_s},
    {u"PCAD (old)"_s,    28, u"DCode Size Shape (mil)"_s},
    {u"Protel"_s,        19, u"DCode Shape Size Size2 (mil)"_s},
    {u"Target"_s,        20, u"DCode Shape Size --- Size2"_s},
    {u"TopCad"_s,        27, u"--- DCode Size Shape Shape2 Spoke (Size2=donut width)"_s},
    {u"UltiBoard"_s,     21, u"DCode Size (mil)\r\nDCode,Shape,Size,Size2 (first line begins with //)"_s},
    {u"Vanguard"_s,      22, u"(dedicated format)"_s},
    {u"Veribest"_s,      23, u"DCode Shape Size Size2"_s},
    {u"WinBoard"_s,      24, u"DCode,Shape,Size,Size2"_s},
    {u"Wintek"_s,        25, u"DCode Shape --- Size --- --- Size2"_s},
  };
  // clang-format on
  return list;
}

constexpr QLatin1String kCrLf("\r\n");
// Exactly the text number() writes for zero, so the tests for a missing size or gap can compare
// strings instead of parsing them again.
constexpr QLatin1String kZero("0.0");

// Markers and keywords are compared as the reports were written on DOS and Windows: only the
// ASCII letters change case, so line-drawing characters such as "ÿ" keep their code.
QString upper(QString s) {
  // Only a to z are shifted, by 32; the length stays the same and accented letters are untouched,
  // so the markers "ÿ", "Ä" and "Í" still match afterwards.
  for (QChar& c : s)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return s;
}

void removeFirst(QString& s, QStringView what) {
  const qsizetype at = s.indexOf(what);
  if (at >= 0) s.remove(at, what.size());
}

void replaceFirst(QString& s, QStringView what, QStringView with) {
  const qsizetype at = s.indexOf(what);
  if (at >= 0) s.replace(at, what.size(), with.toString());
}

bool containsAny(const QString& u, std::initializer_list<const char16_t*> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char16_t* w) { return u.contains(QStringView(w)); });
}

// Gerber numbers are plain decimals: a value FormatFloat would write with an exponent (10^18 and
// beyond) cannot be defined, and its line is dropped with the message.
QString number(double v) {
  // The comparison is negated so that NaN, for which every ordering test is false, raises as well.
  if (!(std::abs(v) < 1e18)) throw EConvertError(u"Size out of range"_s);
  return FormatFloat(u"0.0####"_s, v);
}

QStringList splitLines(const QString& text) {
  QString t = text;
  // CR LF has to be folded before the lone CR; the other way round each DOS line end would turn
  // into two breaks and add an empty line.
  t.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
  return t.split(u'\n');
}

// ---- line classes (the line trimmed and in upper case) ---------------------------------------

bool isHeaderLine(const QString& u) {
  // Markers are searched anywhere in the line, and the blanks inside them count. The callers
  // consume the matching line itself, so data begins on the line after it.
  if (u.contains(u"POSITION") && u.contains(u"SHAPE") && u.contains(u"USAGE")) return true;
  if (u.contains(u"#    D-CODE")) return true;
  if (u.contains(u"CODE") && u.contains(u"SHAPE") &&
      containsAny(u, {u"SIZE", u"PADS", u"POSITION", u"USAGE"}))
    return true;
  return containsAny(u,
                     {u"=======", u"ÄÄÄ", u"APTERTURE", u"VER    HOR", u"-------", u"ASSIGNING",
                      u"APERTURE SELECTION FOR GERBER WHEEL", u"<STATION#>", u"CODE,SHAPE,WIDTH"});
}

bool isSkippedLine(const QString& u) {
  if (u.isEmpty()) return true;
  // Comment signs count only at the start of the line here; one further along is caught field by
  // field by isStopToken.
  for (const char16_t* start : {u"#", u";", u"!", u"//", u"."})
    if (u.startsWith(QStringView(start))) return true;
  return containsAny(u, {u".REM", u"GAP", u"<STATION#>", u"%", u"ASSIGNING"});
}

bool isEndLine(const QString& u, bool hasShapeColumn) {
  // The rule of equal signs closes the list only for layouts without a shape column. In the others
  // such a line is no end, and reading goes on past it.
  return u.contains(u'ÿ') || (!hasShapeColumn && u.contains(u"==================="));
}

bool isStopToken(const QString& field) {
  // A comment sign inside a field ends the line's data, and the columns not yet read keep their
  // defaults.
  return field.isEmpty() || field.contains(u'#') || field.contains(u';') || field.contains(u'!') ||
         field.contains(u'%');
}

// ---- fields -------------------------------------------------------------------------------------

// Views, not copies: a line of many fields stays linear.
QStringView dropLeading(QStringView rest, QStringView separator) {
  // The separator must not be empty: every text starts with an empty one, and the loop would never
  // finish.
  for (;;) {
    rest = rest.trimmed();
    if (!rest.startsWith(separator)) return rest;
    rest = rest.mid(separator.size());
  }
}

// The text before the first separator; the rest keeps what follows, trimmed and without leading
// separators.
QString nextField(QStringView& rest, QStringView separator) {
  // Runs of separators count as one, with commas too: "D10,,0.05" gives "D10" and then "0.05". An
  // empty column therefore takes no field number, and the fields after it move up by one. When
  // nothing is left, the result is an empty string.
  rest = dropLeading(rest, separator);
  const qsizetype at = rest.indexOf(separator);
  const QStringView field = at < 0 ? rest : rest.left(at);
  rest = at < 0 ? QStringView() : dropLeading(rest.mid(at + separator.size()), separator);
  return field.trimmed().toString();
}

int32_t dcodeOf(QString field) {
  // "D-" goes first; with the order reversed "D-10" would become "-10" and be read as a negative
  // code. Text that is no number gives 0, which is outside the range the definitions accept.
  removeFirst(field, u"D-");
  removeFirst(field, u"D");
  int32_t n = 0;
  return TryStrToInt(field, n) ? n : 0;
}

// Maps a report's shape word to a one-letter code. C, R and P are Gerber's own letters; the others
// steer definitionOf. H and E mean that the second size is the width of the ring, T and D that it
// is the inner diameter. Apart from "CIRCLE", the whole word must match, so "THER" and "THERMAL"
// give different codes. An unknown word gives "?", which ends as an invalid definition.
QChar shapeOf(const QString& field) {
  const QString u = upper(field);
  auto is = [&](std::initializer_list<const char16_t*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char16_t* w) { return u == QStringView(w); });
  };
  if (is({u"THER", u"HEAT"})) return u'H';
  if (is({u"THERMAL", u"HEAT_RELIEF", u"THERM45", u"RELIEF", u"THERMAL RELIEF"})) return u'T';
  if (is({u"ANNL", u"ISO"})) return u'E';
  if (is({u"ANNULUS", u"DONUT"})) return u'D';
  if (is({u"OCTAGONAL", u"OCTAGON"})) return u'P';
  if (is({u"SQUARE", u"RECTANGLE", u"2", u"6", u"RECT", u"SQR", u"SMT", u"RECTANGULAR", u"R",
          u"SQRL"}))
    return u'R';
  if (u.contains(u"CIRCLE") ||
      is({u"ROUND", u"1", u"3", u"OBLONG", u"OVAL", u"DRAW", u"LINE", u"C", u"L", u"RND", u"E",
          u"F", u"CIRCULAR", u"ROUNDED", u"ROUNDRECT", u"NOT USED"}))
    return u'C';
  return u'?';
}

// A size in the report's own unit (inch or millimetre), or mils turned into inches.
QString sizeOf(const QString& field, bool mil) {
  // A unit written in the field overrides the unit of the layout: "50MIL" gives "0.05" whatever
  // mil says, and "1.5mm" stays "1.5" even in a mil layout. The longer names are tested before the
  // shorter ones they contain; otherwise "INCH" would lose only "IN", and "MIL" would be taken for
  // the single "I".
  QString u = upper(field);
  bool mils = mil;
  if (u.contains(u"INCH")) {
    removeFirst(u, u"INCH");
    mils = false;
  } else if (u.contains(u"IN")) {
    removeFirst(u, u"IN");
    mils = false;
  } else if (u.contains(u"MM")) {
    removeFirst(u, u"MM");
    mils = false;
  } else if (u.contains(u"MIL")) {
    removeFirst(u, u"MIL");
    mils = true;
  } else if (u.contains(u"TH")) {
    removeFirst(u, u"TH");
    mils = true;
  } else if (u.contains(u'I')) {
    removeFirst(u, u"I");
    mils = false;
  }
  // Drops labels such as the "W=" in "W=0.05", at most one of each sign.
  for (const char16_t* letter : {u"=", u"D", u"S", u"W", u"H"}) removeFirst(u, letter);
  double v = 0;
  // Unreadable text counts as zero and comes back as "0.0", so an empty size means that its column
  // was never read, not that it was bad.
  if (!TryStrToFloat(u, v)) v = 0;
  if (mils) v /= 1000;
  return number(v);
}

// A size text of ours read back; an unreadable one ("INF" from a huge report value) raises, and
// its line is dropped with the message.
double valueOf(const QString& size) {
  return StrToFloat(size);
}

// ---- definitions --------------------------------------------------------------------------------

QString invalid(int32_t n) {
  // Keeps the D-code visible in the output, so that a rejected aperture can be found there instead
  // of vanishing.
  return u"%ADD"_s + QString::number(n) + u"--INVALIDAPERTUREDEFINITION*%"_s;
}

QString apertureDefinition(
    int32_t n, QChar shape, QString size, QString size2, const QString& size3) {
  // D-codes below 10 are not apertures in Gerber, so 10 to 999 is accepted. Both sizes must be
  // present, even for a circle, which writes only one of them.
  if (!(9 < n && n <= 999) || shape == u'?' || size.isEmpty() || size2.isEmpty()) return invalid(n);
  // Unequal sizes make a circle an obround. A donut whose two sizes are equal, as happens when
  // definitionOf had to copy the first size into the second, becomes a plain circle.
  if (shape == u'C' && size != size2) shape = u'O';
  if (shape == u'D' && size == size2) shape = u'C';
  replaceFirst(size, u",", u".");
  replaceFirst(size2, u",", u".");
  QString s = u"%ADD"_s + QString::number(n) + shape + u',' + size;
  // The shape is still "D" for a donut at this point, so its hole is appended as the second
  // parameter. That is why the change to "C" waits until the end: "%ADD12D,0.1X0.05" becomes
  // "%ADD12C,0.1X0.05". The D's of "%ADD" are not followed by a comma, so the first "D," is the
  // shape.
  if (shape != u'C') s += u'X' + size2;
  if (shape == u'P') s += u'X' + size3;
  replaceFirst(s, u"D,", u"C,");  // a donut is a circle with a hole
  return s + u"*%"_s;
}

// Two lines: a thermal macro of its own for the D-code, and the aperture that uses it.
QString thermalDefinition(int32_t n, const QString& outer, const QString& inner, QString gap) {
  if (!(9 < n && n < 1000) || outer.isEmpty() || inner.isEmpty() || gap.isEmpty())
    return invalid(n);
  // Without a gap in the report, the width of the ring is used: outer 0.1 and inner 0.06 give a
  // gap of 0.02. When inner is not smaller than outer, the gap stays at zero.
  if (gap == kZero) {
    const double g = (valueOf(outer) - valueOf(inner)) / 2;
    if (g > 0) gap = number(g);
  }
  const QString d = QString::number(n);
  // The macro holds one thermal primitive, code 7, centred on 0,0 and turned by 45 degrees; its
  // sizes are outer diameter, inner diameter and gap, in that order. The D-code in the macro's
  // name keeps thermals of different sizes apart, and the macro has to precede the aperture that
  // names it.
  return u"%AMHEAT"_s + d + u"*7,0,0,"_s + outer + u',' + inner + u',' + gap + u",45*%"_s + kCrLf +
         u"%ADD"_s + d + u"HEAT"_s + d + u"*%"_s;
}

// One line of a report before it is normalised. The sizes are texts as sizeOf writes them, whereas
// extra is the raw field, since its meaning depends on the shape.
struct Aperture {
  int32_t dcode = 0;
  QChar shape = u'?';
  QString size;
  QString size2;
  QString extra;
};

QString definitionOf(Aperture a, bool mil) {
  // The copy comes before the swap below; a swap with a missing second size would otherwise leave
  // the first one empty.
  if (a.size2.isEmpty() || a.size2 == kZero) a.size2 = a.size;
  // The comparison is textual: "90.0" exchanges the two sizes, "90" does not.
  if (a.extra == u"1" || a.extra == u"90.0" || a.extra == u"270.0") std::swap(a.size, a.size2);
  const bool sized = !a.size.isEmpty() && !a.size2.isEmpty();
  switch (a.shape.unicode()) {
    case u'E':
      if (!sized) break;
      // Here size2 is the width of the ring, so the hole is the outer diameter less twice that
      // width: 0.1 and 0.02 give 0.06. A ring wider than the radius would give a negative hole and
      // is held at zero.
      return apertureDefinition(a.dcode, u'D', a.size,
                                number(std::max(0.0, valueOf(a.size) - 2 * valueOf(a.size2))), {});
    case u'H':
      // The empty sizes make thermalDefinition return the invalid line; valueOf is not reached
      // with an empty text.
      if (!sized) return thermalDefinition(a.dcode, a.size, {}, {});
      return thermalDefinition(a.dcode, a.size,
                               number(std::max(0.0, valueOf(a.size) - 2 * valueOf(a.size2))),
                               sizeOf(a.extra, mil));
    case u'T':
      // The inner diameter is given directly for this code. An empty extra is read as "0.0", which
      // tells thermalDefinition to work out the gap itself.
      return thermalDefinition(a.dcode, a.size, a.size2, sizeOf(a.extra, mil));
    case u'P':
      // An octagon is Gerber's polygon with 8 corners turned by 22.5 degrees, which makes its
      // sides lie flat. The second size of the report is not used.
      return apertureDefinition(a.dcode, u'P', a.size, u"8"_s, u"22.5"_s);
  }
  return apertureDefinition(a.dcode, a.shape, a.size, a.size2, {});
}

// ---- readers ------------------------------------------------------------------------------------

struct Columns {
  int dcode = 0;  // 1-based field numbers; 0: the layout has no such column
  int shape = 0;
  int size = 0;
  int size2 = 0;
  int extra = 0;
  bool mil = false;
  // When set, lines are ignored until isHeaderLine accepts one; a report without such a line then
  // yields nothing.
  bool headerWait = false;
  QString separator = u" "_s;
};

// Collects the definitions of one report. Every reader appends to the same list, and result() ends
// each entry with CR LF, or returns an empty string when nothing was defined.
class AptListReader {
public:
  QString result() const { return fLines.isEmpty() ? QString() : fLines.join(kCrLf) + kCrLf; }

  void readColumns(const QStringList& lines, const Columns& c);
  void readEasyPC(const QStringList& lines);
  void readEEDesigner(const QStringList& lines);
  void readLayo(const QStringList& lines);
  void readProtelMat(const QStringList& lines);
  void readVanguard(const QStringList& lines);

private:
  // Runs one line's conversion; a value that cannot be converted drops the line with a message.
  template <class F>
  void convert(const QString& line, F&& f) {
    try {
      const QString definition = f();
      // An empty definition means that the line holds no aperture, and it is passed over without a
      // message. One entry may itself hold several lines, as thermals do.
      if (!definition.isEmpty()) fLines << definition;
    } catch (const Exception&) {
      ShowMsg(u"Unable to parse as an aperture: "_s + line, MsgKind::Warning);
    }
  }

  QStringList fLines;
};

// Reads the layouts that differ only in their field numbers. With D-code, shape and size in fields
// 1 to 3 and mils as the unit, "D10 ROUND 50" becomes D-code 10, shape C and size "0.05"; the
// missing second size is copied from the first, and the output is "%ADD10C,0.05*%".
void AptListReader::readColumns(const QStringList& lines, const Columns& c) {
  bool mil = c.mil;
  bool waiting = c.headerWait;
  const bool blanks = c.separator == u" ";
  for (const QString& raw : lines) {
    QString line = raw.trimmed();
    if (blanks) line.replace(u'\t', u' ');
    const QString u = upper(line);
    // Tested before the wait for the heading, because the units may be named above it. Once set,
    // mils hold for the rest of the report.
    if ((u.contains(u"D-COMMAND SIZE/") || u.contains(u"UNITS:")) && u.contains(u"MIL")) mil = true;
    if (waiting) {
      if (isHeaderLine(u)) waiting = false;
      continue;
    }
    if (isSkippedLine(u)) continue;
    if (isEndLine(u, c.shape != 0)) break;
    convert(line, [&] {
      Aperture a;
      // A layout without a shape column lists round apertures only. With one, the shape stays
      // unknown until its field has been read.
      a.shape = c.shape != 0 ? u'?' : u'C';
      QStringView rest = line;
      // Fields after the last column the layout reads change nothing: they are not split.
      const int last = std::max({c.dcode, c.shape, c.size, c.size2, c.extra});
      // Fields are taken strictly from left to right, so a column can depend only on those before
      // it: size2 sees extra, and extra sees the shape, only where the layout puts them earlier.
      // Counting starts at 1, so a column number of 0 never matches.
      for (int i = 1; !rest.isEmpty() && i <= last; ++i) {
        const QString field = nextField(rest, c.separator);
        if (isStopToken(field)) break;
        if (i == c.dcode)
          a.dcode = dcodeOf(field);
        else if (i == c.shape)
          a.shape = shapeOf(field);
        else if (i == c.size)
          a.size = sizeOf(field, mil);
        else if (i == c.size2)
          a.size2 = upper(a.extra) == u"SIZE" ? a.size : sizeOf(field, mil);
        else if (i == c.extra)
          a.extra = a.shape == u'C' ? QString() : field;
      }
      // A line without a D-code and without a size (a title) defines nothing.
      if (a.dcode == 0 && (a.size.isEmpty() || a.size == kZero)) return QString();
      // A line with a size but no D-code still gets here and yields an invalid line for D-code 0.
      return definitionOf(a, mil);
    });
  }
}

void AptListReader::readEasyPC(const QStringList& lines) {
  bool waiting = true;
  for (const QString& raw : lines) {
    const QString line = QString(raw.trimmed()).replace(u'\t', u' ');
    const QString u = upper(line);
    if (waiting) {
      if (isHeaderLine(u)) waiting = false;
      continue;
    }
    if (isSkippedLine(u)) continue;
    // A line starting with "2." or "2," ends the list; what follows is not read as apertures.
    if (line.startsWith(u"2.") || line.startsWith(u"2,")) break;
    convert(line, [&] {
      QStringView rest = line;
      QString first = nextField(rest, u" ");
      // A first field without a "D" stands before the D-code and is skipped.
      if (!first.contains(u'D')) first = nextField(rest, u" ");
      Aperture a;
      a.dcode = dcodeOf(first);
      a.shape = shapeOf(nextField(rest, u" "));
      a.size = sizeOf(nextField(rest, u" "), true);
      a.size2 = a.size;
      return definitionOf(a, true);
    });
  }
}

// Reads lines of comma-separated numbers: a size in mils, the D-code of a circle, an ignored field
// and the D-code of a square. "50,10,0,11" gives "%ADD10C,0.05*%" and "%ADD11R,0.05X0.05*%". There
// is no heading to wait for, because a line whose first field is not a whole number is passed
// over.
void AptListReader::readEEDesigner(const QStringList& lines) {
  for (const QString& raw : lines) {
    const QStringList fields = raw.split(u',');
    int32_t s = 0;
    if (fields.size() < 2 || !TryStrToInt(fields[0].trimmed(), s)) continue;
    convert(raw.trimmed(), [&] {
      const QString size = FormatFloat(u"0.0###"_s, s / 1000.0);
      QStringList out;
      int32_t n = 0;
      // A code that is zero, negative or unreadable means that this shape is not assigned, so it
      // gives no line at all, not an invalid one.
      if (TryStrToInt(fields[1].trimmed(), n) && n > 0)
        out << apertureDefinition(n, u'C', size, size, {});
      int32_t m = 0;
      if (fields.size() > 3 && TryStrToInt(fields[3].trimmed(), m) && m > 0)
        out << apertureDefinition(m, u'R', size, size, {});
      return out.join(kCrLf);
    });
  }
}

// Reads a table drawn with frame characters, all of its apertures being round. "³ D10 ³ 50 ³"
// loses its last character, nextField skips the leading frame, and the fields "D10" and "50" give
// "%ADD10C,0.05*%".
void AptListReader::readLayo(const QStringList& lines) {
  bool waiting = true;
  for (const QString& raw : lines) {
    QString line = raw.trimmed();
    const QString u = upper(line);
    if (waiting) {
      if (isHeaderLine(u)) waiting = false;
      continue;
    }
    if (isSkippedLine(u)) continue;
    if (line.contains(u'Í')) break;
    convert(line, [&] {
      // Empty lines were skipped above, so there is a character to cut off. The text needs a
      // variable of its own, because rest is only a view into it.
      const QString text = line.chopped(1).remove(u'*');  // without the closing frame character
      QStringView rest = text;
      Aperture a;
      a.shape = u'C';
      a.dcode = dcodeOf(nextField(rest, u"³"));
      a.size = sizeOf(nextField(rest, u"³"), true);
      a.size2 = a.size;
      return definitionOf(a, true);
    });
  }
}

void AptListReader::readProtelMat(const QStringList& lines) {
  bool waiting = true;
  // Starts at 1: the first line of the file is never examined, not even as a heading.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString line = QString(lines[i].trimmed()).replace(u'\t', u' ');
    const QString u = upper(line);
    if (waiting) {
      if (isHeaderLine(u)) waiting = false;
      continue;
    }
    if (isSkippedLine(u)) continue;
    convert(line, [&] {
      // Without a colon indexOf gives -1, and the whole line is kept.
      const QString text = line.mid(line.indexOf(u':') + 1).trimmed();
      QStringView rest = text;
      Aperture a;
      a.dcode = dcodeOf(nextField(rest, u" "));
      a.shape = shapeOf(nextField(rest, u" "));
      const qsizetype close = rest.indexOf(u')');
      if (close >= 0) rest = rest.left(close);  // up to ")", without its last character
      a.size = sizeOf(nextField(rest, u" "), true);
      // The field between the two sizes is thrown away: "D10 RECT 50 x 60)" gives 0.05 and 0.06. A
      // missing second size is read as zero, and definitionOf then replaces it with the first.
      nextField(rest, u" ");
      a.size2 = sizeOf(nextField(rest, u" "), true);
      return definitionOf(a, true);
    });
  }
}

void AptListReader::readVanguard(const QStringList& lines) {
  int headers = 0;
  for (const QString& raw : lines) {
    const QString line = QString(raw.trimmed()).replace(u'\t', u' ');
    const QString u = upper(line);
    // Data starts after the third line that looks like a heading, so rules drawn with dashes count
    // too.
    if (headers < 3) {
      if (isHeaderLine(u)) ++headers;
      continue;
    }
    if (isSkippedLine(u)) continue;
    convert(line, [&] {
      QStringView rest = line;
      nextField(rest, u" ");
      nextField(rest, u" ");
      Aperture a;
      a.size = sizeOf(nextField(rest, u" "), true);
      // Two blanks end the shape, so that a name containing a single blank, such as "THERMAL
      // RELIEF", stays in one piece.
      a.shape = shapeOf(nextField(rest, u"  "));
      a.dcode = dcodeOf(nextField(rest, u" "));
      a.size2 = a.size;
      return definitionOf(a, true);
    });
  }
}

// Lines up to and including the first that contains marker are left out.
QStringList afterFirst(const QStringList& lines, QStringView marker) {
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].contains(marker)) return lines.mid(i + 1);
  // Without the marker the report is passed on whole, not emptied.
  return lines;
}

QStringList labCenterLines(QStringList lines) {
  auto is = [](const QString& line, QStringView what) {
    return line.trimmed().compare(what, Qt::CaseInsensitive) == 0;
  };
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (is(lines[i], u"PHOTOPLOTTER SETUP")) {
      // Leaves out the heading and the four lines after it. This cut comes before the search for
      // the drill section, so a drill heading further up cannot end the list early.
      lines = lines.mid(i + 5);
      break;
    }
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (is(lines[i], u"NC DRILL SETUP")) {
      lines = lines.mid(0, i);
      break;
    }
  return lines;
}

// The codes of the fourth column made into the shape words of the column reading; settings lines
// go.
QStringList topCadLines(QStringList lines) {
  // Runs backwards, so that removing a line does not shift those still to be visited.
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    QString line = lines[i].trimmed();
    if (!line.startsWith(u';') && containsAny(upper(line), {u"UNITS", u"FORMAT", u"OMIT"})) {
      lines.removeAt(i);
      continue;
    }
    QStringList fields = QString(line).replace(u'\t', u' ').split(u' ', Qt::SkipEmptyParts);
    if (!line.startsWith(u';') && fields.size() > 3) {
      QString& code = fields[3];
      // The codes are exchanged in one chain, so an "R" turned into "C" and an "S" turned into "R"
      // are not converted a second time.
      if (code == u"R") {
        code = u"C"_s;
      } else if (code == u"S") {
        code = u"R"_s;
      } else if (code == u"F") {
        // The two values fill fields 5 and 6, which the caller reads as ring width and gap. A size
        // of 1.5 then gives an inner diameter of 1.5 - 2 * 0.25 = 1.0 and a gap of 0.5. The
        // padding before them ensures that both entries exist.
        code = u"HEAT"_s;
        while (fields.size() < 6) fields << QString();
        fields[4] = u"0.25"_s;
        fields[5] = u"0.5"_s;
      } else if (code == u"P") {
        code = u"OCTAGON"_s;
      }
      line = fields.join(u' ');
    }
    lines[i] = line;
  }
  return lines;
}

// The four field numbers are plain integers in the order D-code, shape, size, second size,
// whatever their order in the report; the compiler cannot notice two that are exchanged. The
// separator stays a blank unless the caller changes it.
Columns cols(int dcode, int shape, int size, int size2, bool mil, bool headerWait, int extra = 0) {
  Columns c;
  c.dcode = dcode;
  c.shape = shape;
  c.size = size;
  c.size2 = size2;
  c.extra = extra;
  c.mil = mil;
  c.headerWait = headerWait;
  return c;
}

bool has(const QString& text, QStringView what) {
  return text.contains(what, Qt::CaseInsensitive);
}

}  // namespace

QList<TAptListLayout> AptListLayouts() {
  return layouts();
}

int32_t AptListLayoutTag(const QString& name) {
  // The tag, not the position in the list, identifies a layout, and the switch in AptListToGerber
  // relies on these numbers. The name must match exactly; the -1 for an unknown one makes that
  // function return an empty string.
  for (const TAptListLayout& l : layouts())
    if (l.Name == name) return l.Tag;
  return -1;
}

QString AptListToGerber(int32_t Tag, const QByteArray& Report, const QString& FileName) {
  // In Windows-1252 the DOS frame bytes B3, C4 and CD read as "³", "Ä" and "Í", which is the form
  // in which the markers and separators are written in this unit.
  return AptListToGerber(Tag, Codec1252::decode(Report), FileName);
}

QString AptListToGerber(int32_t Tag, const QString& Text, const QString& FileName) {
  const QStringList lines = splitLines(Text);
  AptListReader r;
  // Named so that the calls below can be read: !mil keeps the report's own unit, and !wait reads
  // from the first line on.
  constexpr bool mil = true, wait = true;
  switch (Tag) {
    case 0:
      r.readColumns(lines, cols(1, 2, 3, 0, mil, !wait));
      break;
    case 1:
      // After the first line of dashes another heading or rule is still awaited before data is
      // read.
      r.readColumns(afterFirst(lines, u"---------"), cols(1, 3, 2, 0, !mil, wait));
      break;
    case 2:
      r.readColumns(lines, cols(1, 2, 4, 6, mil, wait, 5));
      break;
    case 3:
      r.readColumns(lines, cols(2, 4, 3, 0, mil, wait));
      break;
    case 4:
      // Only reports with this title have a heading to wait for; waiting in the others would
      // swallow every aperture.
      r.readColumns(lines, cols(1, 2, 3, 5, !mil, has(Text, u"Photoplotter Info File:")));
      break;
    case 5:
      r.readEasyPC(lines);
      break;
    case 6:
      r.readEEDesigner(lines);
      break;
    case 7:
      r.readColumns(lines, cols(1, 2, 3, 4, !mil, !wait));
      break;
    case 8:
      r.readColumns(lines, cols(1, 7, 2, 4, mil, !wait));
      break;
    case 9:
      r.readColumns(lines, cols(1, 2, 3, 0, mil, !wait));
      break;
    case 10:
      r.readColumns(labCenterLines(lines), cols(1, 2, 3, 4, mil, !wait));
      break;
    case 11:
      r.readLayo(lines);
      break;
    case 12:
      r.readColumns(lines, cols(2, 4, 6, 5, !mil, !wait));
      break;
    case 13:
      r.readColumns(lines, cols(9, 2, 5, 4, !mil, !wait));
      break;
    case 14:
      r.readColumns(lines, cols(1, 2, 4, 6, mil, wait, 3));
      break;
    case 15:
      // The file of one CAM tool writes "GAPFile": the variants are found without regard to case.
      if (has(Text, u"GAPFILE")) {
        // Bare sizes are taken as mils unless the report says "%IMPERIAL", in which case they are
        // used as they stand.
        r.readColumns(lines, cols(1, 2, 3, 5, !has(Text, u"%IMPERIAL"), !wait));
      } else if (has(Text, u"VER    HOR TYPE TOOL") && !has(Text, u"RECT") &&
                 !has(Text, u"ROUND")) {
        // This variant puts the sizes first and the D-code last. Its commas are turned into blanks
        // in the whole text, which therefore has to be split into lines again.
        r.readColumns(splitLines(QString(Text).replace(u',', u' ')), cols(4, 3, 1, 2, !mil, wait));
      } else {
        r.readColumns(lines, cols(1, 2, 3, 4, !mil, !wait));
      }
      break;
    case 16:
      r.readColumns(lines, cols(1, 4, 2, 3, !mil, wait));
      break;
    case 17:
      r.readColumns(lines, cols(1, 4, 2, 3, mil, wait));
      break;
    case 18:
      if (has(Text, u"GERBER 32"))
        r.readColumns(lines, cols(6, 3, 2, 0, mil, !wait));
      else
        r.readColumns(lines, cols(2, 4, 6, 0, mil, wait));
      break;
    case 28: {
      QString t = Text;
      // "D10=50mil ROUND" becomes "D10 50 ROUND", which the column reader can split; the sizes
      // still count as mils through the mil argument.
      t.replace(u'=', u' ').remove(u"mil"_s, Qt::CaseInsensitive);
      r.readColumns(splitLines(t), cols(1, 3, 2, 0, mil, !wait));
      break;
    }
    case 19:
      if (has(FileName, u".MAT"))
        r.readProtelMat(lines);
      else
        r.readColumns(lines, cols(1, 2, 3, 4, mil, !wait));
      break;
    case 20:
      r.readColumns(lines, cols(1, 2, 3, 5, !mil, !wait));
      break;
    case 27:
      r.readColumns(topCadLines(lines), cols(2, 4, 3, 5, !mil, !wait, 6));
      break;
    case 21:
      // The opening line decides between two formats. The "//" line itself is dropped later by
      // isSkippedLine. The other format has no shape column, so its apertures are circles and a
      // rule of equal signs ends it.
      if (Text.trimmed().startsWith(u"//")) {
        Columns c = cols(1, 2, 3, 4, !mil, !wait);
        c.separator = u","_s;
        r.readColumns(lines, c);
      } else {
        r.readColumns(lines, cols(1, 0, 2, 0, mil, wait));
      }
      break;
    case 22:
      r.readVanguard(lines);
      break;
    case 23:
      r.readColumns(lines, cols(1, 2, 3, 4, !mil, !wait));
      break;
    case 24: {
      Columns c = cols(1, 2, 3, 4, !mil, wait);
      c.separator = u","_s;
      r.readColumns(lines, c);
      break;
    }
    case 25:
      r.readColumns(lines, cols(1, 2, 4, 7, !mil, !wait));
      break;
    case 26:
      r.readColumns(lines, cols(2, 3, 4, 0, mil, !wait));
      break;
    default:
      return {};
  }
  return r.result();
}

// ---- built-in wheels ----------------------------------------------------------------------------

QString Nor01ApertureTable(bool Metric) {
  // The first aperture has the same text in both units. Codes 101 to 500 are circles of 1 to 400
  // mils, and 501 to 950 squares of 1 to 450 mils: D150 is a circle of 0.050 inch or 1.2700 mm,
  // and D550 the square of that size.
  QStringList lines{u"%ADD100C,0.00001*%"_s};
  auto size = [Metric](int mils) {
    return Metric ? Format(u"%.4f"_s, {mils * 0.0254}) : Format(u"%.3f"_s, {mils / 1000.0});
  };
  for (int n = 101; n <= 500; ++n)
    lines << u"%ADD"_s + QString::number(n) + u"C,"_s + size(n - 100) + u"*%"_s;
  for (int n = 501; n <= 950; ++n) {
    const QString s = size(n - 500);
    lines << u"%ADD"_s + QString::number(n) + u"R,"_s + s + u'X' + s + u"*%"_s;
  }
  return lines.join(kCrLf) + kCrLf;
}

QString Perfag10aApertureTable(bool Metric) {
  struct Row {
    int mils;
    int gap;            // thousandths of an inch; 0: the row has no thermal families
    bool fiveDecimals;  // the metric sizes of the b + 10 rows are written with five decimals
  };
  QList<Row> rows;
  for (int s = 1; s <= 20; ++s) rows.append({s, 0, false});
  for (int s : {22, 24, 26}) rows.append({s, 0, false});
  for (int s : {28, 30}) rows.append({s, 12, false});
  // Gives 31, 33, 35, 37, 39 and 40, then 41 and so on up to 90.
  for (int b = 30; b <= 80; b += 10)
    for (int d : {1, 3, 5, 7, 9, 10}) rows.append({b + d, 12, d == 10});
  for (int s : {91, 94, 98, 100}) rows.append({s, 12, false});
  for (int s = 102; s <= 154; s += 4) rows.append({s, s <= 118 ? 12 : 16, false});
  for (int s = 157; s <= 193; s += 4) rows.append({s, 16, false});
  for (int s : {197, 207, 217}) rows.append({s, s == 197 ? 16 : 24, false});
  for (int s = 226; s <= 276; s += 10) rows.append({s, 24, false});
  for (int s : {285, 295}) rows.append({s, 24, false});
  // Each family has 100 D-codes to itself, so a hundred and first row would run into the numbers
  // of the next family.
  Q_ASSERT(rows.size() == 100);

  // One macro with parameters serves all thermals of this table, so it has to come before them.
  QStringList lines{u"%AMHEAT*7,0,0,$1,$2,$3,45*%"_s};
  for (int i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    auto size = [&](int mils) {
      if (!Metric) return Format(u"%.3f"_s, {mils / 1000.0});
      return Format(r.fiveDecimals ? u"%.5f"_s : u"%.4f"_s, {mils * 0.0254});
    };
    // The wheel's gaps are round millimetre values, not the inch gaps converted.
    const QString gap =
        Metric ? Format(u"%.4f"_s, {r.gap / 40.0}) : Format(u"%.3f"_s, {r.gap / 1000.0});
    const QString s = size(r.mils), s16 = size(r.mils + 16), s24 = size(r.mils + 24);
    auto add = [&](int family, const QString& body) {
      // The row fixes the last two digits and the family the hundreds. The 28 mil row has index
      // 23: D124 is the circle, D224 the square, D324 a thermal of 0.044 outside and 0.028 inside
      // with a gap of 0.012, and D424 the same ring without gaps. D524 and D624 repeat the pair
      // with an outer diameter of 0.052.
      lines << u"%ADD"_s + QString::number(101 + i + 100 * family) + body + u"*%"_s;
    };
    add(0, u"C,"_s + s);
    add(1, u"R,"_s + s + u'X' + s);
    // Rows without a gap leave their numbers in the four ring families unused; the later rows keep
    // their numbers, because those depend on the index alone.
    if (r.gap == 0) continue;
    add(2, u"HEAT,"_s + s16 + u'X' + s + u'X' + gap);
    add(3, u"C,"_s + s16 + u'X' + s);
    add(4, u"HEAT,"_s + s24 + u'X' + s + u'X' + gap);
    add(5, u"C,"_s + s24 + u'X' + s);
  }
  return lines.join(kCrLf) + kCrLf;
}
