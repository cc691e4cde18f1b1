// The readers of the single layouts: each turns its rows into placements of one side.

#include "cadreaders/CadText.h"
#include "cadreaders/QelPnPParser.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <algorithm>

namespace {

// Turns the counting direction around: 90 becomes 270. Zero stays 0 instead of becoming 360, which
// addRow's test for an empty row relies on. Applied twice to 0 to 359 it gives the first value
// back, so in layouts that count clockwise a bottom part keeps the angle of its file.
int32_t mirrored(int32_t r) {
  return r > 0 ? 360 - r : r;
}

// Gives an empty string when the row has no field at from, so callers need not check for a
// description.
QString joinFrom(const QStringList& fields, qsizetype from) {
  return cadTrim(fields.mid(from).join(u' '));
}

// Copy(s, from, count) of the run-time library: from counts from 1, out of range gives less.
QString cols(const QString& s, qsizetype from, qsizetype count) {
  if (from < 1 || count <= 0 || from > s.size()) return {};
  // mid stops at the end of the string, so callers pass l.size() as count to get the rest of the
  // line.
  return s.mid(from - 1, count);
}

// Both ends are columns counted from 1 and belong to the field: 20 to 28 is nine characters.
QString colsTrim(const QString& s, qsizetype from, qsizetype to) {
  return cadTrim(cols(s, from, to - from + 1));
}

// The results are factors for StrToCoord. Text that names none of the three units, an empty one
// included, counts as mils, so "MILS" needs no test of its own.
double unitFactor(const QString& text) {
  if (text.contains(QLatin1String("MILLIMETER"), Qt::CaseInsensitive)) return 1;
  if (text.contains(QLatin1String("MICRON"), Qt::CaseInsensitive)) return 1000;
  if (text.contains(QLatin1String("INCH"), Qt::CaseInsensitive)) return 25.4;
  return 254;
}

// A line without "=" gives an empty string, which unitFactor reads as mils.
QString afterEquals(const QString& line) {
  const qsizetype p = line.indexOf(u'=');
  return p < 0 ? QString() : line.mid(p + 1);
}

}  // namespace

// Walks the lines as a small state machine: a header that sets the unit, then sections of parts
// and fiducials. Coordinates are inches unless the header says "UNITS MM".
void TPnPParser::readAIS() {
  double factor = 25.4;
  enum class Section { None, Parts, Fiducials } section = Section::None;
  bool header = true;
  for (int i = 0; i < FContent.size(); ++i) {
    const QString t = cadTrim(FContent.at(i));
    // Lines count as header until "$END HEADER$"; a file that lacks this line gives no placements.
    if (header) {
      if (t == QLatin1String("$END HEADER$")) header = false;
      else if (t == QLatin1String("UNITS MM")) factor = 1;
      continue;
    }
    if (t == QLatin1String("$PART_SECTION_BEGIN$")) section = Section::Parts;
    else if (t == QLatin1String("$FIDUCIAL_SECTION_BEGIN$")) section = Section::Fiducials;
    else if (t == QLatin1String("$PART_SECTION_END$") || t == QLatin1String("$FIDUCIAL_SECTION_END$"))
      section = Section::None;
    else if (section == Section::Parts) {
      const QStringList f = cadSplit(t, u' ', true);
      if (f.size() < 6) continue;
      // Fields are designator, description, rotation, X, Y and side, so the rotation comes ahead
      // of the coordinates.
      TPnPItem item{0, 0, 0, f[0], f[1]};
      if (!readXYR(f[3], f[4], f[2], factor, item)) continue;
      const bool bottom = f[5] == QLatin1String("BOTTOM");
      if (bottom) item.Rot = mirrored(item.Rot);
      addRow(item, bottom, false);
    } else if (section == Section::Fiducials) {
      const QStringList f = cadSplit(t, u' ', true);
      if (f.size() < 4) continue;
      TPnPItem item{0, 0, 0, QStringLiteral("FID"), f[0]};
      if (!StrToCoord(f[1], factor, item.X) || !StrToCoord(f[2], factor, item.Y)) continue;
      // Fiducials have no rotation to mirror. A mark at the origin is kept, since zeroSum is
      // false.
      addRow(item, f[3] == QLatin1String("BOTTOM"), false);
    }
  }
}

// The first line gives the unit and the others are rows of designator, X, Y, rotation and
// description. The layout names no side, so the parts go to the top.
void TPnPParser::readAllegro() {
  if (FContent.isEmpty()) return;
  const double factor = unitFactor(afterEquals(FContent.first()));
  // One filled line without a comma is enough to have the whole file split at blanks, so the
  // separator must be settled before the first row is read.
  bool comma = true;
  for (int i = 1; i < FContent.size(); ++i)
    if (!cadTrim(FContent.at(i)).isEmpty() && !FContent.at(i).contains(u',')) comma = false;
  for (int i = 1; i < FContent.size(); ++i) {
    const QStringList f = cadSplit(FContent.at(i), comma ? u',' : u' ', true);
    if (f.size() < 4) continue;
    TPnPItem item{0, 0, 0, f[0], joinFrom(f, 4)};
    if (!readXYR(f[1], f[2], f[3], factor, item)) continue;
    addRow(item, false, true);
  }
}

// The second line gives the unit; rows have their fields between "!" marks.
void TPnPParser::readAllegro2() {
  if (FContent.size() < 2) return;
  const double factor = unitFactor(afterEquals(FContent.at(1)));
  // Starts on the unit line itself, which drops out as long as it holds fewer than four fields.
  for (int i = 1; i < FContent.size(); ++i) {
    if (FContent.at(i).startsWith(u'#')) continue;
    QStringList f = cadSplit(FContent.at(i), u'!', false);
    for (QString& field : f) field = cadTrim(field);
    if (f.size() < 4) continue;
    TPnPItem item{0, 0, 0, f[0], joinFrom(f, 5)};
    if (!readXYR(f[1], f[2], f[3], factor, item)) continue;
    // Any text in the fifth field means the bottom side: "R1!10!20!90!x" becomes a bottom part at
    // 270 degrees.
    const bool bottom = f.size() > 4 && !f[4].isEmpty();
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, true);
  }
}

// Rows have fixed columns, and lines starting with "|" are headings. The unit is looked for in the
// first six lines and stays mils unless one of them names another.
void TPnPParser::readAllegroSmt() {
  double factor = 254;
  for (int i = 0; i < std::min<qsizetype>(6, FContent.size()); ++i) {
    const QString& l = FContent.at(i);
    if (!l.contains(QLatin1String("Units"), Qt::CaseInsensitive)) continue;
    // "mm" is tested before "in", so a unit line holding both counts as millimetres. "Units mils"
    // holds neither and leaves 254 in place.
    if (l.contains(QLatin1String("mm"), Qt::CaseInsensitive)) factor = 1;
    else if (l.contains(QLatin1String("in"), Qt::CaseInsensitive)) factor = 25.4;
  }
  for (int i = 0; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    if (cadTrim(l).isEmpty() || l.startsWith(u'|')) continue;
    TPnPItem item{0, 0, 0, colsTrim(l, 1, 14), cadTrim(cols(l, 67, l.size()))};
    if (!readXYR(colsTrim(l, 15, 29), colsTrim(l, 30, 44), colsTrim(l, 45, 56), factor, item))
      continue;
    const bool bottom = colsTrim(l, 57, 66).compare(QLatin1String("BOTTOM"), Qt::CaseInsensitive) == 0;
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, true);
  }
}

namespace {

// Mid X and Mid Y carry their unit: "mm" or "mil".
bool altiumCoord(QString s, int32_t& value) {
  // Text with neither unit is read as millimetres.
  double factor = 1;
  QLatin1String unit("mm");
  if (s.contains(QLatin1String("mil"), Qt::CaseInsensitive)) factor = 254, unit = QLatin1String("mil");
  else if (!s.contains(QLatin1String("mm"), Qt::CaseInsensitive)) unit = QLatin1String();
  // The point takes the unit's place when the number has none: "1234mil" becomes "1234.", while
  // "12.5mm" becomes plain "12.5".
  if (unit.size() && s.contains(unit)) s.replace(unit, s.contains(u'.') ? QString() : QStringLiteral("."));
  return TPnPParser::StrToCoord(s, factor, value);
}

}  // namespace

// Finds its columns from the heading line, then splits what follows the footprint at blanks. Of
// those words the first two are the coordinates, the seventh is the side and the eighth the
// rotation.
void TPnPParser::readAltium() {
  if (FContent.isEmpty()) return;
  const QString header = FContent.first();
  // f and m are columns counted from 1, with 0 for a heading that was not found, because indexOf
  // gives -1 then.
  qsizetype f = header.indexOf(QLatin1String("Footprint")) + 1;
  if (f == 0) f = header.indexOf(QLatin1String("Pattern")) + 1;
  if (f == 0) f = 12;
  // The blanks in front belong to the search text, so m is the first of them and lies left of the
  // words "Mid X".
  const qsizetype m = header.indexOf(QLatin1String("         Mid X")) + 1;
  if (m <= f) return;  // no coordinate columns: nothing to read
  for (int i = 1; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    // A footprint name wider than its column pushes the coordinates to the right: the columns
    // then start at the end of that name, not inside it.
    qsizetype start = m - 1;
    while (start > 0 && start < l.size() && l.at(start - 1) != u' ' && l.at(start) != u' ') ++start;
    const QStringList v = cadSplit(l.mid(start, 500), u' ', true);
    if (v.size() < 8) continue;
    // The description runs from the footprint column up to where the coordinates start, so a name
    // wider than its column is taken whole.
    TPnPItem item{0, 0, 0, cadTrim(cols(l, 1, f - 1)), cadTrim(cols(l, f, start + 1 - f))};
    if (v.size() > 8) {
      item.Desc += QStringLiteral(" |");
      // Words after the eighth are added behind a bar: footprint "0805" and the words "100n 5%"
      // give "0805 | 100n 5%".
      for (qsizetype w = 8; w < v.size(); ++w) item.Desc += u' ' + v[w];
    }
    QString rot = v[7];
    rot.remove(QLatin1String(".00"));
    if (!altiumCoord(v[0], item.X) || !altiumCoord(v[1], item.Y) || !StrToRot(rot, item.Rot))
      continue;
    item.Rot = mirrored(item.Rot);  // this layout counts clockwise
    const bool bottom = v[6] == QLatin1String("B");
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, true);
  }
}

// Places its columns by the names in the heading, so their order in the file does not matter.
// Lines above the heading serve only to find the unit.
void TPnPParser::readAltium2() {
  qsizetype h = -1;
  for (int i = 0; i < FContent.size() && h < 0; ++i)
    if (FContent.at(i).contains(QLatin1String("Designator"), Qt::CaseInsensitive) &&
        FContent.at(i).contains(QLatin1String("Footprint"), Qt::CaseInsensitive))
      h = i;
  if (h < 0) return;
  const QString header = FContent.at(h);
  QString unit;
  bool found = false;
  // Searches upward from the heading, so the nearest unit line wins.
  for (qsizetype i = h - 1; i >= 0 && !found; --i)
    if (FContent.at(i).contains(QLatin1String("Units used:"), Qt::CaseInsensitive)) {
      // "Units used:" is 11 characters long, so on a line that starts with it the unit begins in
      // column 12.
      unit = colsTrim(FContent.at(i), 12, 21);
      found = true;
    }
  if (!found) {
    // Without a unit line the first brackets in the heading decide, as in "Center-X(mm)".
    const qsizetype open = header.indexOf(u'(');
    const qsizetype close = header.indexOf(u')');
    if (open >= 0 && close > open) unit = header.mid(open + 1, close - open - 1);
  }
  // No unit counts as millimetres, and a unit other than "mm" or "mil" as inches.
  const double factor = unit.isEmpty() || unit == QLatin1String("mm") ? 1
                        : unit == QLatin1String("mil")                ? 254
                                                                       : 25.4;
  static const char* const kNames[] = {"Designator", "Comment",  "Layer",    "Footprint",
                                       "Center-X",   "Center-Y", "Rotation", "Description"};
  // The first eight words of the header with their positions.
  QList<std::pair<qsizetype, QString>> words;
  for (qsizetype p = 0; p < header.size() && words.size() < 8;) {
    while (p < header.size() && header.at(p) == u' ') ++p;
    const qsizetype from = p;
    while (p < header.size() && header.at(p) != u' ') ++p;
    if (p > from) words.append({from, header.mid(from, p - from)});
  }
  qsizetype start[8];
  for (int c = 0; c < 8; ++c) {
    const QLatin1String name(kNames[c]);
    // The name is looked for as written first; failing that, the last of the eight words that
    // contains it in any case gives the position. A column still missing keeps -1.
    start[c] = header.indexOf(name);
    if (start[c] < 0)
      for (const auto& [pos, word] : words)
        if (word.contains(name, Qt::CaseInsensitive)) start[c] = pos;
  }
  // Each column runs to the start of the next one found; the last is 200 characters wide.
  qsizetype width[8];
  // Picks the nearest start to the right as the end. With starts at 0, 20 and 40 the first two
  // columns are 20 wide and the third keeps 200.
  for (int c = 0; c < 8; ++c) {
    width[c] = 200;
    for (int o = 0; o < 8; ++o)
      if (start[c] >= 0 && start[o] > start[c] && (width[c] == 200 || start[o] - start[c] < width[c]))
        width[c] = start[o] - start[c];
  }
  auto field = [&](const QString& l, int c) {
    return start[c] < 0 ? QString() : cadTrim(l.mid(start[c], width[c]));
  };
  for (qsizetype i = h + 1; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    QString desc = field(l, 7);
    // The length test keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (desc.size() >= 2 && desc.startsWith(u'"') && desc.endsWith(u'"')) desc = desc.mid(1, desc.size() - 2);
    TPnPItem item{0, 0, 0, field(l, 0),
                  cadTrim(field(l, 3) + u' ' + field(l, 1) + u' ' + desc)};
    QString rot = field(l, 6);
    rot.remove(QLatin1String(".00"));
    if (!StrToCoord(field(l, 4), factor, item.X) || !StrToCoord(field(l, 5), factor, item.Y) ||
        !StrToRot(rot, item.Rot)) {
      continue;
    }
    const bool bottom = field(l, 2).startsWith(u'B', Qt::CaseInsensitive);
    if (bottom) {
      // Bottom parts are turned by 180 degrees here, not just mirrored: 0 becomes 180, 90 stays
      // 90, and 270 gives -90, which wraps back to 270.
      item.Rot = 180 - item.Rot;
      if (item.Rot < 0) item.Rot += 360;
    }
    addRow(item, bottom, false);
  }
}

// Rows start on the fifth line, with millimetres in fixed columns.
void TPnPParser::readCadstar() {
  for (int i = 4; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    if (cadTrim(l).isEmpty()) continue;
    TPnPItem item{0, 0, 0, colsTrim(l, 1, 8),
                  colsTrim(l, 29, 38) + u' ' + cadTrim(cols(l, 57, l.size()))};
    if (!readXYR(colsTrim(l, 9, 18), colsTrim(l, 19, 28), colsTrim(l, 39, 46), 1, item)) continue;
    // Angles count clockwise: 90 in the file is 270 on the top side, and the second mirroring
    // brings it back to 90 on the bottom.
    item.Rot = mirrored(item.Rot);
    // A row is a bottom part unless it says "Top", so a line that ends before column 47 counts as
    // bottom too.
    const bool bottom = !cols(l, 47, 8).contains(QLatin1String("Top"), Qt::CaseInsensitive);
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, true);
  }
}

// Works as readCadstar does, with wider columns and rows from the sixth line on.
void TPnPParser::readCadstar2() {
  for (int i = 5; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    if (cadTrim(l).isEmpty()) continue;
    TPnPItem item{0, 0, 0, colsTrim(l, 1, 12), colsTrim(l, 13, 30)};
    if (!readXYR(colsTrim(l, 31, 42), colsTrim(l, 43, 54), colsTrim(l, 55, 66), 1, item)) continue;
    item.Rot = mirrored(item.Rot);
    const bool bottom = !cols(l, 67, 8).contains(QLatin1String("Top"), Qt::CaseInsensitive);
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, true);
  }
}

// The side comes from the section a row stands in: parts are on top until the line "BOTTOM SIDE:"
// and on the bottom from there to the end.
void TPnPParser::readCadstar3() {
  bool bottom = false;
  for (int i = 1; i < FContent.size(); ++i) {
    if (cadTrim(FContent.at(i)) == QLatin1String("BOTTOM SIDE:")) {
      bottom = true;
      continue;
    }
    const QStringList f = cadSplit(FContent.at(i), u' ', true);
    if (f.size() < 4) continue;
    TPnPItem item{0, 0, 0, f[0], joinFrom(f, 4)};
    if (!readXYR(f[1], f[2], f[3], 1, item)) continue;
    item.Rot = mirrored(item.Rot);
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, true);
  }
}

// There is no heading, so reading starts on the first line, and a line without numbers in its
// columns drops out in readXYR. Coordinates are millimetres, and the parts go to the top.
void TPnPParser::readDynapert() {
  for (int i = 0; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    TPnPItem item{0, 0, 0, colsTrim(l, 1, 5), colsTrim(l, 6, 19)};
    if (!readXYR(colsTrim(l, 20, 28), colsTrim(l, 29, 37), colsTrim(l, 38, 41), 1, item)) continue;
    addRow(item, false, true);
  }
}

// The first five lines have to supply the unit and the "# Ref" heading, from which the columns are
// derived. Without "mm" in a unit line the coordinates are inches.
void TPnPParser::readKicad() {
  if (FContent.size() <= 6) return;
  double factor = 25.4;
  qsizetype v = 0, p = 0, x = 0;
  for (int i = 0; i < 5; ++i) {
    const QString& l = FContent.at(i);
    if (l.contains(QLatin1String("##")) && l.contains(QLatin1String("Unit"), Qt::CaseInsensitive) &&
        l.contains(QLatin1String("mm"), Qt::CaseInsensitive))
      factor = 1;
    if (l.startsWith(QLatin1String("# Ref"), Qt::CaseInsensitive)) {
      v = l.indexOf(QLatin1String("Val")) + 1;
      p = l.indexOf(QLatin1String("Package")) + 1;
      const qsizetype posX = l.indexOf(QLatin1String("PosX")) + 1;
      // The numbers start left of their heading. With "PosX" in column 50, x is 43: X is read from
      // columns 43 to 52, Y from 54 to 63, the rotation from 65 to 73 and the side from 75 on.
      x = posX > 7 ? posX - 7 : 0;
    }
  }
  // Zero stands for a heading that was not found, or for a PosX too far left to leave room for the
  // numbers.
  if (v == 0 || p == 0 || x == 0) return;
  for (int i = 0; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    if (l.contains(QLatin1String("## End"))) break;
    if (l.startsWith(u'#') || cadTrim(l).isEmpty()) continue;
    TPnPItem item{0, 0, 0, cadTrim(cols(l, 1, v - 1)),
                  cadTrim(cadTrim(cols(l, p, x - p)) + u' ' + cols(l, v, p - v))};
    if (!readXYR(cadTrim(cols(l, x, 10)), cadTrim(cols(l, x + 11, 10)), cadTrim(cols(l, x + 22, 9)),
                 factor, item)) {
      continue;
    }
    // Anything that does not start with "top" counts as bottom.
    const bool bottom = !cadTrim(cols(l, x + 32, 10)).startsWith(QLatin1String("top"), Qt::CaseInsensitive);
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, false);
  }
}

// Each line starts with a code, and a placement may take two lines: one for position and rotation,
// the next for its name. The factor of a "U" line holds for the rows after it, and everything goes
// to the top side.
void TPnPParser::readMyData() {
  double factor = 1;
  qsizetype last = -1;  // the placement an "F9" or "M2" line names
  for (int i = 0; i < FContent.size(); ++i) {
    QString l = FContent.at(i);
    if (l.startsWith(u'B')) continue;
    if (l.startsWith(u'U')) {
      // The number after "U" becomes the factor for StrToCoord; unreadable text means millimetres.
      factor = StrToFloatDef(cadTrim(QStringView(l).mid(1)), 1);
      continue;
    }
    QString code;
    GetToken(l, u' ', code);
    QString a, b;
    if (code == QLatin1String("F3")) {
      GetToken(l, u' ', a);
      GetToken(l, u' ', b);
      TPnPItem item{0, 0, 0, QStringLiteral("FID"), cadTrim(l)};
      if (!StrToCoord(a, factor, item.X) || !StrToCoord(b, factor, item.Y)) continue;
      addRow(item, false, false);
      // The row just added is the last one only because zeroSum is false. If addRow could drop it,
      // the name line that follows would rename the placement before it.
      last = qsizetype(FTopItems.size()) - 1;
    } else if (code == QLatin1String("C1")) {
      GetToken(l, u' ', a);
      GetToken(l, u' ', b);
      TPnPItem first{0, 0, 0, QStringLiteral("FID"), QStringLiteral("PRIMARY")};
      if (!StrToCoord(a, factor, first.X) || !StrToCoord(b, factor, first.Y)) continue;
      addRow(first, false, false);
      // GetToken has already consumed the first pair, so these calls read the second. If that
      // cannot be read, the first mark stays and only the second is left out.
      GetToken(l, u' ', a);
      GetToken(l, u' ', b);
      TPnPItem second{0, 0, 0, QStringLiteral("FID"), QStringLiteral("SECONDARY")};
      if (StrToCoord(a, factor, second.X) && StrToCoord(b, factor, second.Y))
        addRow(second, false, false);
      last = qsizetype(FTopItems.size()) - 1;
    } else if (code == QLatin1String("F8") || code == QLatin1String("M1")) {
      QString r;
      GetToken(l, u' ', a);
      GetToken(l, u' ', b);
      GetToken(l, u' ', r);
      TPnPItem item;
      if (!StrToCoord(a, factor, item.X) || !StrToCoord(b, factor, item.Y)) continue;
      if (code == QLatin1String("F8")) {
        // Ten-thousandths of a degree, counted clockwise, in the raw unit of the file.
        int32_t raw = 0;
        if (!StrToCoord(r, factor, raw, true)) continue;
        // With factor 1 the text "900000" gives raw 900000, that is 90 degrees clockwise, stored
        // as 270.
        item.Rot = 360 - raw / 10000;
        // Two fields between the rotation and the description are passed over.
        QString skipped;
        GetToken(l, u' ', skipped);
        GetToken(l, u' ', skipped);
      } else {
        int32_t rot = 0;
        // Here the angle is in plain degrees, and one that cannot be read counts as 0 instead of
        // dropping the row.
        item.Rot = StrToRot(r, rot) ? 360 - rot : 0;
      }
      if (item.Rot == 360) item.Rot = 0;
      item.Desc = cadTrim(l).replace(u'\t', u' ');
      addRow(item, false, false);
      last = qsizetype(FTopItems.size()) - 1;
    } else if (code == QLatin1String("F9") || code == QLatin1String("M2")) {
      // Takes the name from the stored line, because GetToken has cut the code off l and folded
      // its blanks. A name line ahead of the first placement is ignored.
      if (last >= 0) FTopItems[last].Name = cadTrim(QStringView(FContent.at(i)).mid(2));
    }
  }
}

// Rows begin below a line of dashes; without that line, or with it as the very first, nothing is
// read.
void TPnPParser::readMysteryCsv() {
  int first = -1;
  for (int i = 0; i < FContent.size() && first < 0; ++i)
    if (FContent.at(i).startsWith(QLatin1String("----------"))) first = i;
  if (first <= 0) return;
  for (int i = first + 1; i < FContent.size(); ++i) {
    const QStringList f = cadDelimitedText(FContent.at(i), u',');
    if (f.size() <= 10) continue;
    TPnPItem item{0, 0, 0, f[0], {}};
    for (int d = 1; d <= 6; ++d)
      if (!cadTrim(f[d]).isEmpty()) item.Desc += u' ' + f[d];
    if (!readXYR(f[8], f[9], f[10], 1, item)) continue;
    // Asks whether "TOP" contains the field, not the reverse, so shortened forms such as "T" or
    // "to" also mean the top side, while "B" does not.
    const bool top = QStringLiteral("TOP").contains(f[7].toUpper());
    // In this layout it is the top side that gets mirrored: 90 becomes 270 there and stays 90 on
    // the bottom.
    if (top) item.Rot = mirrored(item.Rot);
    addRow(item, !top, true);
  }
}

// Fields are separated by semicolons. The whole file is searched for "UNIT: mm" before the first
// row is read; without it the coordinates are inches.
void TPnPParser::readNetWizard() {
  if (FContent.size() <= 3) return;
  double factor = 25.4;
  for (const QString& l : FContent)
    if (cadTrim(l).compare(QLatin1String("UNIT: mm"), Qt::CaseInsensitive) == 0) factor = 1;
  for (int i = 3; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    // Section titles, the heading and rules are skipped by their text. The side comes from the
    // sixth field of a row, not from the title above it.
    if (l.contains(QLatin1String("TOPSIDE PARTS")) || l.contains(QLatin1String("BOTTOMSIDE PARTS")) ||
        l.startsWith(QLatin1String("\"Ref\";\"Decal\";")) || l.contains(QLatin1String("------------")) ||
        cadTrim(l).isEmpty())
      continue;
    const QStringList f = cadDelimitedText(l, u';');
    if (f.size() <= 5) continue;
    TPnPItem item{0, 0, 0, f[0], f[1]};
    if (!readXYR(f[2], f[3], f[4], factor, item)) continue;
    const bool bottom = f[5].startsWith(QLatin1String("Bot"), Qt::CaseInsensitive);
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, false);
  }
}

// One index runs through all the searches, so the sections have to come in the order definition,
// description, components. If one is missing, the index reaches the end of the file and nothing is
// read.
void TPnPParser::readOrcad() {
  double factor = 1;
  int i = 1;
  for (; i < FContent.size() && cadTrim(FContent.at(i)) != QLatin1String("*CIRCUIT_DEFINITION"); ++i) {
    const QString& l = FContent.at(i);
    if (!l.contains(QLatin1String("UNIT"), Qt::CaseInsensitive)) continue;
    // The last line with "UNIT" ahead of the definition section decides; a unit that is neither
    // "MM" nor "INCH" counts as mils.
    if (l.contains(QLatin1String("MM"), Qt::CaseInsensitive)) factor = 1;
    else if (l.contains(QLatin1String("INCH"), Qt::CaseInsensitive)) factor = 25.4;
    else factor = 254;
  }
  while (i < FContent.size() && cadTrim(FContent.at(i)) != QLatin1String("*CIRCUIT_DESCRIPTION")) ++i;
  while (i < FContent.size() && cadTrim(FContent.at(i)) != QLatin1String("*CIRCUIT_COMPONENTS")) ++i;
  if (i + 1 >= FContent.size() || cadTrim(FContent.at(i + 1)) != QLatin1String("(")) return;
  for (i += 2; i < FContent.size() && cadTrim(FContent.at(i)) != QLatin1String(")"); ++i) {
    const QString& l = FContent.at(i);
    const qsizetype eq = l.indexOf(u'=');
    if (eq < 0) continue;
    // "R1=(A,B,C,D,10,20,90,TOP)" loses its brackets and splits into eight fields: the first four
    // make the description "A B C D", and the angle 90, counted clockwise, becomes 270.
    QString rest = l.mid(eq + 1);
    rest.remove(u'(').remove(u')');
    const QStringList f = cadTrim(rest).split(u',');
    if (f.size() != 8) continue;
    TPnPItem item{0, 0, 0, cadTrim(l.left(eq)), cadTrim(f.mid(0, 4).join(u' '))};
    if (!readXYR(f[4], f[5], f[6], factor, item)) continue;
    item.Rot = mirrored(item.Rot);
    const bool bottom = f[7] != QLatin1String("TOP");
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, true);
  }
}

// s collects the nanometres per file unit while the heading lines pass: divided for the implied
// decimals, times 25.4 for inches, times a million at the first side mark. With three decimals in
// millimetres it ends at 1000, so 12700 in a row is 12.7 mm; in inches it ends at 25400.
void TPnPParser::readPanasonic() {
  double s = 1;
  enum class Side { None, Top, Bottom } side = Side::None;
  bool scaledToNm = false;
  for (int i = 0; i < FContent.size(); ++i) {
    QString l = FContent.at(i);
    if (l == QLatin1String("*END*")) break;
    if (l == QLatin1String("*SIDE1*") || l == QLatin1String("*SIDE2*")) {
      side = l == QLatin1String("*SIDE1*") ? Side::Top : Side::Bottom;
      if (!scaledToNm) s *= 1000000;  // millimetres to nanometres, once
      scaledToNm = true;
      continue;
    }
    if (l.startsWith(QLatin1String("E=G70"))) {
      s *= 25.4;
      continue;
    }
    if (l.startsWith(u'%')) {
      // Implied decimals: the digit before the first "Y".
      const qsizetype y = l.indexOf(u'Y');
      // Without a "Y" this picks the "%" itself, which is no digit, so three decimals are assumed.
      const QChar c = y > 0 ? l.at(y - 1) : l.at(0);
      const int d = c.isDigit() ? c.digitValue() : 3;
      // Other digits leave the scale as it is.
      if (d >= 1 && d <= 4) s /= std::pow(10.0, d);
      continue;
    }
    // Rows ahead of the first side mark are passed over, since their side is not known and s is
    // not yet in nanometres.
    if (side == Side::None || l.startsWith(u'*')) continue;
    TPnPItem item;
    GetToken(l, u' ', item.Name);
    double values[3] = {0, 0, 0};
    QString numbers[3];
    int found = 0;
    // The first three tokens that read as numbers are X, Y and rotation; words between them go to
    // the description. "R1 RES 1000 2000 90" therefore gives the description "RES" and the
    // position 1000, 2000.
    while (found < 3 && !l.isEmpty()) {
      QString token;
      GetToken(l, u' ', token);
      double v = 0;
      if (TryStrToFloat(cadTrim(token), v) && std::isfinite(v)) {
        numbers[found] = token;
        values[found++] = v;
      } else {
        item.Desc += token + u' ';
      }
    }
    if (found < 3) continue;
    item.X = checkedNarrow<int32_t>(Round(values[0] * s));
    item.Y = checkedNarrow<int32_t>(Round(values[1] * s));
    if (!StrToRot(numbers[2], item.Rot)) item.Rot = 0;
    item.Desc += cadTrim(l).replace(u'\t', u' ');
    const bool bottom = side == Side::Bottom;
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, false);
  }
}

// Fixed columns without a heading, parts on the top side. The letters in columns 6 and 14 are
// stepped over.
void TPnPParser::readQuad() {
  for (int i = 0; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    TPnPItem item{0, 0, 0, colsTrim(l, 1, 5), cadTrim(cols(l, 25, l.size()))};
    // Hundredths of a mil: whole numbers times 254 nm.
    if (!StrToCoord(colsTrim(l, 7, 12), 1, item.X, true) ||
        !StrToCoord(colsTrim(l, 15, 20), 1, item.Y, true) || !StrToRot(colsTrim(l, 21, 24), item.Rot)) {
      continue;
    }
    // 12345 stands for 123.45 mil and becomes 3135630 nm. This works only because rawWhole left
    // the number unscaled above.
    item.X = checkedMul<int32_t>(item.X, 254);
    item.Y = checkedMul<int32_t>(item.Y, 254);
    addRow(item, false, true);
  }
}

// Of seven or more comma fields the seventh is the designator and the second the description;
// shorter lines, such as a closing "EOT", drop out here.
void TPnPParser::readSiemens() {
  for (int i = 0; i < FContent.size(); ++i) {
    const QStringList f = cadSplit(FContent.at(i), u',', false);
    if (f.size() <= 6) continue;
    TPnPItem item{0, 0, 0, cadTrim(f[6]), cadTrim(f[1])};
    if (!readXYR(f[2], f[3], f[4], 1, item)) continue;
    addRow(item, false, true);
  }
}

void TPnPParser::readSMF() {
  for (int i = 0; i < FContent.size(); ++i) {
    const QStringList f = cadSplit(FContent.at(i), u',', false);
    if (f.size() <= 11) continue;
    TPnPItem item{0, 0, 0, cadTrim(f[0]), cadTrim(f[3])};
    int32_t x = 0, y = 0;
    if (!StrToCoord(f[8], 1, x, true) || !StrToCoord(f[9], 1, y, true) || !StrToRot(f[10], item.Rot))
      continue;
    // One unit is 0.254 nm, so 100000 units make one mil: 50000000 becomes 12700000 nm, or 12.7
    // mm. The raw number has to fit 32 bits before it is scaled down.
    item.X = checkedNarrow<int32_t>(Round(x * 0.254));
    item.Y = checkedNarrow<int32_t>(Round(y * 0.254));
    addRow(item, false, true);
  }
}

// The third line names the columns, and rows follow from the fourth. Without the five required
// names nothing is read; the three optional ones only add to the description.
void TPnPParser::readSupermax() {
  if (FContent.size() < 3) return;
  const QStringList header = cadDelimitedText(FContent.at(2), u',');
  const qsizetype cmp = header.indexOf(QStringLiteral("_%CMP%_")), x = header.indexOf(QStringLiteral("x")),
                  y = header.indexOf(QStringLiteral("y")), dir = header.indexOf(QStringLiteral("dir")),
                  lay = header.indexOf(QStringLiteral("lay"));
  if (cmp < 0 || x < 0 || y < 0 || dir < 0 || lay < 0) return;
  const qsizetype optional[] = {header.indexOf(QStringLiteral("type")),
                                header.indexOf(QStringLiteral("article")),
                                header.indexOf(QStringLiteral("device"))};
  // A row must reach the rightmost required column, which makes the plain indexing below valid;
  // optional columns are tested one by one.
  const qsizetype needed = std::max({cmp, x, y, dir, lay});
  for (int i = 3; i < FContent.size(); ++i) {
    const QStringList f = cadDelimitedText(FContent.at(i), u',');
    if (f.size() <= needed) continue;
    TPnPItem item{0, 0, 0, cadTrim(f[cmp]), {}};
    for (qsizetype c : optional)
      if (c >= 0 && c < f.size()) item.Desc += u' ' + f[c];
    item.Desc = cadTrim(item.Desc);
    auto coord = [](QString s, int32_t& v) {
      s.remove(QLatin1String("mm"), Qt::CaseInsensitive);
      return StrToCoord(cadTrim(s), 1, v);
    };
    int32_t d = -1;
    // Starting d at -1 means a failed conversion cannot pass for direction 0.
    if (!coord(f[x], item.X) || !coord(f[y], item.Y) || !TryStrToInt(cadTrim(f[dir]), d) || d < 0 || d > 3)
      continue;
    // The direction counts quarter turns: 3 is 270 degrees, which the mirroring turns into 90 on
    // the bottom side.
    item.Rot = d * 90;
    const bool bottom = f[lay] != QLatin1String("0");
    if (bottom) item.Rot = mirrored(item.Rot);
    addRow(item, bottom, false);
  }
}

// Fields are separated by tabs below one heading line. The designator stands in the eighth field
// and the description in the first; parts go to the top side.
void TPnPParser::readSVM() {
  for (int i = 1; i < FContent.size(); ++i) {
    const QStringList f = cadSplit(FContent.at(i), u'\t', false);
    if (f.size() <= 7) continue;
    TPnPItem item{0, 0, 0, cadTrim(f[7]), cadTrim(f[0])};
    if (!readXYR(f[1], f[2], f[3], 1, item)) continue;
    addRow(item, false, false);
  }
}

void TPnPParser::readVitesse() {
  for (int i = 0; i < FContent.size(); ++i) {
    const QString l = cadTrim(FContent.at(i));
    // The two-character mark is cut off before the split, so f[0] is the first field after it.
    const QStringList f = cadSplit(l.mid(2), u';', false);
    if (l.startsWith(QLatin1String("#M"))) {
      if (f.size() <= 3) continue;
      TPnPItem item{0, 0, 0, QStringLiteral("FID"), cadTrim(f[0])};
      if (!StrToCoord(f[2], 1, item.X) || !StrToCoord(f[3], 1, item.Y)) continue;
      addRow(item, false, false);
    } else if (l.startsWith(QLatin1String("#C"))) {
      if (f.size() <= 4) continue;
      TPnPItem item{0, 0, 0, cadTrim(f[1]), cadTrim(f[0])};
      // The rotation stands ahead of the coordinates here, so the fields are passed out of their
      // file order.
      if (!readXYR(f[3], f[4], f[2], 1, item)) continue;
      // Angles count clockwise, and with no side in the row there is no second mirroring to undo
      // this.
      item.Rot = mirrored(item.Rot);
      addRow(item, false, false);
    }
  }
}

// Takes whole numbers of 254 nm from fixed columns, as readQuad does; lines without numbers in
// those columns, such as the heading, drop out.
void TPnPParser::readZevaTech() {
  for (int i = 0; i < FContent.size(); ++i) {
    const QString& l = FContent.at(i);
    TPnPItem item{0, 0, 0, colsTrim(l, 29, 34), cadTrim(cols(l, 62, l.size()))};
    if (!StrToCoord(colsTrim(l, 35, 41), 1, item.X, true) ||
        !StrToCoord(colsTrim(l, 42, 48), 1, item.Y, true) || !StrToRot(colsTrim(l, 54, 57), item.Rot)) {
      continue;
    }
    // Seven digits can exceed 32 bits here: 8454660 is the largest value whose product still fits,
    // hence the checked multiplication.
    item.X = checkedMul<int32_t>(item.X, 254);
    item.Y = checkedMul<int32_t>(item.Y, 254);
    addRow(item, false, true);
  }
}
