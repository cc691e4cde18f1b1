/*
 * Turns the lines of a placement file into components on the top and bottom layers of a
 * TCompLayers. In the route by described columns, ParseSource splits lines into fields, BuildXyr
 * converts the mapped cells through ConvertCell and sorts the rows by side, and AddComponents
 * moves or creates the components. NamedPnPColumns derives that description from a header line,
 * while the program's own export files are recognised by their shape and have their rotations
 * turned back by the profile that fits. Known layouts go to TPnPParser instead, which fills layers
 * itself. The import functions return bits for the layers they had to make, 1 for top and 2 for
 * bottom.
 */
#include "assembly/PnPImport.h"

#include "assembly/PnPFormat.h"
#include "board/QelFeComponent.h"
#include "cadreaders/CadText.h"
#include "cadreaders/QelPnPParser.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Both arrays are indexed by SepIndex, so their order must stay the same. The settings store the
// key text and not the index.
const QChar kSeps[] = {u'\t', u',', u';', u' ', u'!'};
const char* const kSepKeys[] = {"TAB", ",", ";", "SP", "!"};
const char* const kQuoteKeys[] = {"", "\"", "'", "("};
const QString kSection = QStringLiteral("PnPImport");

// Columns count from 1, so the 0 of an unmapped column fails here.
bool validCol(int col, int colCount) {
  return col >= 1 && col <= colCount;
}

// Rows can be shorter than the widest one; a column past the end of its row reads as an empty
// cell.
QString cellAt(const QStringList& row, int col) {
  return col >= 1 && col <= row.size() ? row.at(col - 1) : QString();
}

// Everything but signs, the point and digits goes; a comma is a decimal point.
bool readNumber(const QString& cell, double& v) {
  // "12,5 mm" is reduced to "12.5" and reads as 12.5. A cell with no digit, sign or point leaves
  // nothing and fails.
  QString s;
  s.reserve(cell.size());
  for (QChar ch : cell) {
    if (ch == u',')
      s += u'.';
    else if (ch == u'+' || ch == u'-' || ch == u'.' || (ch >= u'0' && ch <= u'9'))
      s += ch;
  }
  return !s.isEmpty() && TryStrToFloat(s, v) && std::isfinite(v);
}

// Millimetres that still make an int32 of nanometres.
bool toNanometres(const QString& mm, int32_t& nm) {
  double v = 0;
  if (!TryStrToFloat(mm, v) || !std::isfinite(v)) return false;
  const double n = v * 1e6;
  // The range is checked before the cast, because converting a double outside int32 is undefined.
  // The limit is about 2147.48 mm either way from the origin.
  if (std::fabs(n) > std::numeric_limits<int32_t>::max() - 1) return false;
  nm = int32_t(Round(n));
  return true;
}

// Empties from into into. A component whose designator is already there only passes on its
// location and rotation; the others change owner.
void moveComponents(TQelLayerItem& from, TQelLayerItem& into) {
  QHash<QString, TQelFeComponent*> byDesig;
  // Runs backwards because insert replaces an earlier entry: the first component of a designator
  // is stored last and stays in the hash.
  for (qsizetype s = into.FSets.Count() - 1; s >= 0; --s) {
    const TQelListFeature& fs = into.FSets.GetItem(s)->Features();
    for (qsizetype f = fs.Count() - 1; f >= 0; --f)
      if (auto* c = dynamic_cast<TQelFeComponent*>(fs.GetItem(f))) byDesig.insert(c->Des(), c);
  }
  for (qsizetype s = 0; s < from.FSets.Count(); ++s) {
    TQelListFeature& fs = from.FSets.GetItem(s)->Features();
    while (fs.Count() > 0) {
      // obj owns the extracted feature, so both continue statements below destroy it: one for
      // features that are not components, one for components whose placement has been copied.
      std::unique_ptr<TQelObject> obj = fs.ExtractAt(0);
      auto* c = dynamic_cast<TQelFeComponent*>(obj.get());
      if (!c) continue;
      if (TQelFeComponent* old = byDesig.value(c->Des())) {
        old->SetLocation(c->Location());
        old->SetRot(c->Rot());
        continue;
      }
      c->SetBot(true);
      // Registered so that a later component in from with the same designator moves this one and
      // adds no second.
      byDesig.insert(c->Des(), c);
      // c was read from the object before release() gives up ownership, and the hash keeps
      // pointing at it afterwards.
      into.AddFeature(std::unique_ptr<TQelFeature>(static_cast<TQelFeature*>(obj.release())));
    }
  }
}

enum class Named { Des, X, Y, Rot, Side, Text, None };

// The names a column goes by, in the order of Named, without case, blanks and punctuation.
const char* const kColumnNames[] = {
    "refdes ref reference designator des",
    "x posx midx centerx centrex xpos locationx",
    "y posy midy centery centrey ypos locationy",
    "rot rotation angle orientation orient",
    "side layer tb",
    "value val footprint package comment description",
};

// A column by its name; a unit in brackets ("Mid X (mm)") is no part of it.
Named namedColumn(const QString& name) {
  // "Mid X (mm)" loses the bracketed part, then case and blanks, and becomes "midx".
  static const QRegularExpression bracketed(QStringLiteral(R"([(\[][^)\]]*[)\]])"));
  QString key;
  for (QChar c : QString(name).remove(bracketed).toLower())
    if (c.isLetterOrNumber()) key += c;
  // Only a whole name matches, so "maxx" is not taken for "x". The position in the array is cast
  // straight to Named, so a new entry must be added in both places.
  for (int k = 0; k < int(std::size(kColumnNames)); ++k)
    if (QString::fromLatin1(kColumnNames[k]).split(u' ').contains(key)) return Named(k);
  return Named::None;
}

// The unit named first in the text, as the position unit index; -1 when none is.
int namedUnit(const QString& text) {
  // The look-arounds keep a unit from being found inside a word, such as the "mm" in "comment". A
  // plain "in" is too common a word to count, so it needs brackets around it.
  static const std::pair<int, QRegularExpression> kUnits[] = {
      {0, QRegularExpression(QStringLiteral("(?<![a-z])(mm|millimet(er|re)s?)(?![a-z])"),
                             QRegularExpression::CaseInsensitiveOption)},
      {1, QRegularExpression(QStringLiteral(R"((?<![a-z])inch(es)?(?![a-z])|[(\[]\s*in\s*[)\]])"),
                             QRegularExpression::CaseInsensitiveOption)},
      {3, QRegularExpression(QStringLiteral("(?<![a-z])(mils?|thou)(?![a-z])"),
                             QRegularExpression::CaseInsensitiveOption)},
  };
  int unit = -1;
  // Starts one past the last position, so a first hit is always earlier. "X (mil), board in mm"
  // gives 3, as mil stands before mm.
  qsizetype first = text.size();
  for (const auto& [index, re] : kUnits)
    if (const qsizetype at = text.indexOf(re); at >= 0 && at < first) first = at, unit = index;
  return unit;
}

// "a", "a or b", "a, b or c"
QString orList(const QStringList& items) {
  // Also keeps last() away from an empty list, which gives an empty text.
  if (items.size() < 2) return items.join(QString());
  return items.first(items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
         items.last();
}

// Indexed by the position unit. The micro sign is not ASCII, so these texts are read with fromUtf8
// and not fromLatin1.
const char* const kUnitNames[] = {"mm", "inch", "µm", "mil"};

}  // namespace

QList<QStringList> ParseSource(const QStringList& lines, const PnPSourceFormat& f) {
  QList<QStringList> rows;
  // Blanks around the stored characters are dropped; otherwise a stray blank among them would skip
  // every indented line.
  const QString ignore = f.Ignore.trimmed();
  const QChar sep = kSeps[qBound(0, f.SepIndex, 4)];
  // Hdr counts lines as they stand in the file, empty ones included. A negative count skips
  // nothing.
  for (qsizetype i = std::max(0, f.Hdr); i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    if (line.trimmed().isEmpty()) continue;
    bool skip = false;
    for (QChar ch : ignore)
      if (line.startsWith(ch)) skip = true;
    if (skip) continue;
    QStringList fields;
    if (f.Fixed) {
      qsizetype at = 0;
      // Widths 4 and 6 cut "R1  12.5" into "R1" and "12.5". A width of 0 or less makes no column,
      // so the following columns move up by one, and a short line simply yields fewer fields.
      for (int w : f.Widths) {
        if (at >= line.size()) break;
        if (w <= 0) continue;
        fields << line.mid(at, w).trimmed();
        at += w;
      }
    } else if (f.QuoteIndex == 1 || f.QuoteIndex == 2) {
      fields = cadDelimitedText(line, sep, f.QuoteIndex == 1 ? u'"' : u'\'');
    } else {
      // The split comes before the parentheses are removed, so a separator between parentheses
      // still ends a field: with a comma, "(R1),(2,5)" gives R1, 2 and 5.
      fields = line.split(sep);
      if (f.QuoteIndex == 3)
        for (QString& field : fields) {
          if (field.startsWith(u'(')) field.remove(0, 1);
          if (field.endsWith(u')')) field.chop(1);
        }
    }
    // Runs of blanks serve as one separator: "R1   10 20" has three fields. Other separators keep
    // empty fields, because there they hold a column's place.
    if (!f.Fixed && sep == u' ') fields.removeAll(QString());
    rows << fields;
  }
  return rows;
}

QString ConvertCell(const QString& cell, bool rotation, bool bottom, const PnPConvert& c) {
  double v = 0;
  if (!readNumber(cell, v)) return QString();
  if (!rotation) {
    // Coordinates depend on the unit alone, not on the side or the rotation rules. 100 mil become
    // 100 * 25.4 / 1000 = 2.54 mm.
    switch (c.Unit) {
      case 1:
        v *= 25.4;
        break;
      case 2:
        v /= 1000;
        break;
      case 3:
        v = v * 25.4 / 1000;
        break;
      default:
        break;
    }
    // Checked again because the factor 25.4 can push a huge but finite value to infinity.
    return std::isfinite(v) ? FormatFloat(QStringLiteral("0.0####"), v) : QString();
  }
  // Whole turns go first, so huge texts stay in range; 360 is even, so halves still round alike.
  int64_t n = Round(std::fmod(v, 360.0));
  // Without FlipY the bottom is turned by half a turn; with it the two steps of 180 cancel out.
  // Opposite reverses the sense for the bottom only. With a clockwise source, Opposite set and no
  // FlipY, a cell of 30 gives -30 = 330 on the top, and 30 - 180 = -150 = 210 on the bottom.
  bool negate = !c.CCW;
  if (bottom) {
    if (c.FlipY) n += 180;
    if (c.Opposite) negate = !negate;
    n -= 180;
  }
  if (negate) n = -n;
  // The remainder keeps the sign of n in C++, so a negative one is lifted into 0 to 359
  // afterwards.
  n %= 360;
  if (n < 0) n += 360;
  return QString::number(n);
}

int SplitColumnCount(const QList<QStringList>& rows) {
  int count = 4;
  for (const QStringList& r : rows) count = std::max(count, int(r.size()));
  return count;
}

XyrTables BuildXyr(const QList<QStringList>& rows,
                   int colCount,
                   const PnPColumns& cols,
                   const PnPConvert& conv,
                   bool twoSided) {
  XyrTables t;
  // Without a valid side column every row lands in Top.
  const bool layValid = twoSided && validCol(cols.Lay, colCount);
  // Rows count as skipped only once X, Y and rotation all have a column; otherwise every row would
  // be reported while one of them is still unmapped.
  const bool mapped =
      validCol(cols.X, colCount) && validCol(cols.Y, colCount) && validCol(cols.Rot, colCount);
  for (const QStringList& row : rows) {
    // A row of empty cells only is passed over without counting as skipped.
    if (row.join(QString()).isEmpty()) continue;
    bool bottom = false;
    if (layValid) {
      const QString lay = cellAt(row, cols.Lay);
      // One letter is enough and case does not matter: "B" and "BottomLayer" are bottom, "T",
      // "TopLayer" and an empty cell are top.
      bottom = lay.contains(u'B', Qt::CaseInsensitive) ||
               lay.contains(QLatin1String("Yes"), Qt::CaseInsensitive) ||
               lay.contains(u'm', Qt::CaseInsensitive);
    }
    XyrRow r;
    r.Des = validCol(cols.Des, colCount) ? cellAt(row, cols.Des).trimmed() : QString();
    if (validCol(cols.X, colCount)) r.X = ConvertCell(cellAt(row, cols.X), false, bottom, conv);
    if (validCol(cols.Y, colCount)) r.Y = ConvertCell(cellAt(row, cols.Y), false, bottom, conv);
    if (validCol(cols.Rot, colCount))
      r.Rot = ConvertCell(cellAt(row, cols.Rot), true, bottom, conv);
    // An unmapped column leaves its text empty, so this also drops every row while one of the
    // three is missing. An empty designator is let through here; AddComponents passes over such
    // rows.
    if (r.X.isEmpty() || r.Y.isEmpty() || r.Rot.isEmpty()) {
      if (mapped) ++t.Skipped;
      continue;
    }
    for (int d : {cols.Text, cols.Text2, cols.Text3})
      if (validCol(d, colCount)) r.Descr += cellAt(row, d) + u' ';
    r.Descr = r.Descr.trimmed();
    (bottom ? t.Bot : t.Top) << r;
  }
  return t;
}

QStringList ParsedHeader(int colCount, const PnPColumns& cols) {
  QStringList h;
  for (int c = 1; c <= colCount; ++c) h << QString::number(c);
  const std::pair<int, const char*> labels[] = {{cols.Des, "Des"},
                                                {cols.X, "X"},
                                                {cols.Y, "Y"},
                                                {cols.Rot, "Rot"},
                                                {cols.Text, "Description"},
                                                {cols.Text2, "Description"},
                                                {cols.Text3, "Description"},
                                                {cols.Lay, "Layer"}};
  // When one column is mapped twice, the later label in the list shows: X and Layer on the same
  // column read "Layer".
  for (const auto& [col, label] : labels)
    if (validCol(col, colCount)) h[col - 1] = QString::fromLatin1(label);
  return h;
}

QString SkippedRowsText(int skipped) {
  return QStringLiteral(
             "%1 row(s) were skipped because their position or rotation does not read as a "
             "number.")
      .arg(skipped);
}

int AddComponents(const QList<XyrRow>& rows, TCompLayers& lays, bool bottom) {
  // Returns before ensure, so a side without rows does not get an empty layer.
  if (rows.isEmpty()) return 0;
  // Must come before the layer is dereferenced below, as ensure makes it when there is none.
  const int made = lays.ensure(bottom);
  TQelLayerItem& layer = bottom ? *lays.Bottom : *lays.Top;
  layer.FLayerID.SetVisible(true);
  QHash<QString, TQelFeComponent*> byDesig;  // the first component of each designator
  // Backwards, so that the first component of a designator overwrites later ones in the hash.
  for (qsizetype s = layer.FSets.Count() - 1; s >= 0; --s) {
    const TQelListFeature& fs = layer.FSets.GetItem(s)->Features();
    for (qsizetype f = fs.Count() - 1; f >= 0; --f)
      if (auto* c = dynamic_cast<TQelFeComponent*>(fs.GetItem(f))) byDesig.insert(c->Des(), c);
  }
  for (const XyrRow& r : rows) {
    TQelPoint at;
    // Rows without a designator, or with a position beyond int32 nanometres, are left out without
    // being counted.
    if (r.Des.isEmpty() || !toNanometres(r.X, at.X) || !toNanometres(r.Y, at.Y)) continue;
    TQelFeComponent* c = byDesig.value(r.Des);
    if (c) {
      // A component already on the layer keeps its description and style; its placement and the
      // flags set below change.
      c->SetLocation(at);
    } else {
      auto owned = std::make_unique<TQelFeComponent>(at);
      c = owned.get();
      // The layer takes ownership, and c stays usable as a plain pointer for the calls that
      // follow.
      layer.AddFeature(std::move(owned));
      c->SetDes(r.Des);
      c->SetOriginal(r.Descr);
      c->SetBot(bottom);
      c->GuessStyle();
      // A designator repeated in the rows finds the component just made, so the last of its rows
      // decides the placement.
      byDesig.insert(r.Des, c);
    }
    // An alert is only ever set here; a row without one does not clear an earlier alert.
    if (r.Alert) c->SetAlert(true);
    c->SetRot(StrToIntDef(r.Rot, 0));
    // Needs the style, so GuessStyle has to run first for new components. Test points are taken
    // out of pick-and-place, also those that were on the layer before.
    c->SetPnP(c->Style() != csTestPt);
  }
  return made;
}

bool LocationsFitBoard(const XyrTables& t, bool yAxis, double boardMm) {
  double lo = 0, hi = 0;
  bool any = false;
  for (const QList<XyrRow>* table : {&t.Top, &t.Bot})
    for (const XyrRow& r : *table) {
      double v = 0;
      if (!TryStrToFloat(yAxis ? r.Y : r.X, v)) continue;
      // Only the spread counts, so the file's origin does not matter. The first value sets both
      // ends, as starting from 0 would stretch the spread to the origin.
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
  // Without a readable coordinate nothing speaks against the board size.
  if (!any) return true;
  // For a board of 100 mm the spread must lie between 20 and 110 mm. A single placement has a
  // spread of 0 and does not fit.
  return hi - lo >= boardMm / 5 && hi - lo <= boardMm * 1.1;
}

QStringList PnPSourceLines(const QByteArray& bytes) {
  // A byte-order mark settles the encoding, so the trial as UTF-8 below is left out.
  if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
      bytes.startsWith("\xFE\xFF"))
    return cadTextLines(bytes);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (utf8.hasError()) return cadTextLines(bytes);  // Windows-1252, which reads every byte
  // The pair is replaced first; a lone CR handled before it would turn each CR LF into two line
  // ends.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  // Removes just the empty piece after the final line break; further empty lines at the end stay.
  // Empty input gives an empty list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

namespace {

// Bottom only: the reader filled layers of its own, so that what came from each side is known
// whether or not the caller has a bottom layer. Unsided and top-side rows are the bottom side's
// placements of a one-sided file; when the file also holds bottom-side rows, its top side is
// dropped with a word, and only the bottom side's rows are taken.
int takeBottomOnly(std::unique_ptr<TQelLayerItem> first,
                   std::unique_ptr<TQelLayerItem> scratch,
                   TCompLayers& lays) {
  // Both layers exist only when the file has rows for both sides. Dropping first leaves scratch,
  // the bottom side, as the one taken below.
  if (first && scratch) {
    ShowMsg(QStringLiteral(
                "This PnP file contains data for both sides. The top side data has been ignored."),
            MsgKind::Error);
    first.reset();
  }
  std::unique_ptr<TQelLayerItem> taken = first ? std::move(first) : std::move(scratch);
  int result = 0;
  if (taken) {
    // With no bottom layer the reader's layer is handed over whole: NewBottom owns it, Bottom
    // points at it, and the result is the bit for a made bottom layer.
    if (!lays.Bottom) {
      lays.NewBottom = std::move(taken);
      lays.Bottom = lays.NewBottom.get();
      result = 2;
    } else {
      // The step owns the caller's layer: the placements join it, moving those of a known name.
      moveComponents(*taken, *lays.Bottom);
    }
  }
  // Applies to a new layer and to the caller's own alike, even when the file brought nothing.
  if (lays.Bottom) lays.Bottom->FLayerID.ID = 4241;
  return result;
}

// A line as the export writes it with its standard profile: fields end at the separator only
// (the import's quoted fields also end at a blank); a field in double quotes, as the export
// writes one holding the separator or a quote, loses them and its doubled quotes count once.
QStringList exportFields(const QString& line, QChar separator) {
  // With a comma, the line R1,"a ""b"", c",5 gives three fields: R1, then a "b", c and then 5.
  QStringList fields;
  QString field;
  bool quoted = false, started = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar ch = line.at(i);
    if (quoted) {
      if (ch != u'"')
        field += ch;
      else if (i + 1 < line.size() && line.at(i + 1) == u'"')
        field += ch, ++i;
      else
        quoted = false;
    } else if (ch == separator) {
      fields << field;
      field.clear();
      // A quote opens a quoted field only as its first character; later in a field, as in 5", it
      // is plain text. An unclosed quote runs to the end of the line.
      started = false;
    } else if (ch == u'"' && !started) {
      quoted = started = true;
    } else {
      field += ch;
      started = true;
    }
  }
  // The last field has no separator after it; a line ending in one therefore gets an empty last
  // field.
  fields << field;
  return fields;
}

// An export profile as a layout to read.
struct OwnExportLayout {
  TPnPFormat profile;
  PnPColumns columns;
  explicit OwnExportLayout(const TPnPFormat& written) : profile(written) {
    // Cols is ordered designator, text, X, Y, rotation, side. A shorter list gives 0, which cellAt
    // reads as an empty cell.
    const auto col = [&](int i) { return i < profile.Cols.size() ? profile.Cols.at(i) : 0; };
    columns.Des = col(0), columns.Text = col(1), columns.X = col(2), columns.Y = col(3);
    columns.Rot = col(4), columns.Lay = col(5);
  }
  // Where the data lines start: after the profile's header, which the bottom side's file of a
  // separate pair goes without.
  qsizetype dataStart(const QStringList& lines) const {
    const QStringList header = profile.HeaderLines();
    if (lines.size() < header.size()) return 0;
    for (qsizetype i = 0; i < header.size(); ++i)
      if (lines.at(i).trimmed() != header.at(i).trimmed()) return 0;
    return header.size();
  }
  // The data lines split into fields; none for a layout this reader does not take.
  QList<QStringList> rows(const QStringList& lines) const {
    QList<QStringList> out;
    // The empty result makes fits fail, so fixed-width and quoting profiles never match a file.
    if (profile.Fixed || profile.QuoteID != 0) return out;
    const QChar separator = profile.SepChar().at(0);
    for (qsizetype i = dataStart(lines); i < lines.size(); ++i)
      if (!lines.at(i).trimmed().isEmpty()) out << exportFields(lines.at(i), separator);
    return out;
  }
  // Whether the row is one the export writes; bottom tells its side.
  bool rowFits(const QStringList& row, bool& bottom) const {
    const QString side = cellAt(row, columns.Lay);
    // The side text must match exactly, case included. TextB is compared first, so a profile with
    // equal texts puts every row on the bottom.
    bottom = side == profile.TextB;
    if (cellAt(row, columns.Des).trimmed().isEmpty() || !(bottom || side == profile.TextT))
      return false;
    double v = 0;
    bool whole = false;
    // Stricter than ConvertCell on purpose of recognition: the rotation must be a whole number, so
    // "90.0" is refused, and coordinates are not stripped of other characters first.
    cellAt(row, columns.Rot).toInt(&whole);
    return whole && TryStrToFloat(cellAt(row, columns.X), v) &&
           TryStrToFloat(cellAt(row, columns.Y), v);
  }
  // Whether the file is one this profile writes: its header (or none), then rows of the
  // export's shape only.
  bool fits(const QStringList& lines) const {
    const QList<QStringList> data = rows(lines);
    bool bottom = false;
    // all_of is true for an empty list, so a file without data rows has to be ruled out
    // separately.
    return !data.isEmpty() && std::all_of(data.begin(), data.end(),
                                          [&](const QStringList& r) { return rowFits(r, bottom); });
  }
  // The component's rotation again: the export turns it clockwise when asked, then the bottom's
  // opposite.
  QString rotation(const QString& cell, bool bottom) const {
    // rowFits has already established that the cell is an integer. The steps run in reverse order
    // of the export: on the bottom, with Opposite and a clockwise profile, 30 becomes 330 and then
    // 30 again; with a counter-clockwise profile it stays at 330. A 0 turned to 360 comes back to
    // 0 through the remainder.
    int64_t n = cell.toInt();
    if (bottom && profile.Opposite && n > 0) n = 360 - n;
    if (!profile.CCW) n = 360 - n;
    n %= 360;
    if (n < 0) n += 360;
    return QString::number(n);
  }
};

// The profile that wrote the file: "Export PnP" writes with the saved export setting, so that
// one is tried first (a setting that differs from the standard only in its rotation sense writes
// files of the same shape); then the standard profile.
std::optional<OwnExportLayout> ownExportOf(const QStringList& lines) {
  TPnPFormat saved;
  saved.Load(0);
  for (const TPnPFormat& profile : {saved, TPnPFormat()}) {
    OwnExportLayout own(profile);
    if (own.fits(lines)) return own;
  }
  return std::nullopt;
}

}  // namespace

bool IsOwnPnPExport(const QStringList& lines) {
  return ownExportOf(lines).has_value();
}

int ImportOwnPnPExport(const QStringList& lines, TCompLayers& lays) {
  // The layout is worked out anew here. A result of 0 can mean a file that does not fit or one
  // that needed no new layer; IsOwnPnPExport tells them apart.
  const std::optional<OwnExportLayout> layout = ownExportOf(lines);
  if (!layout) return 0;
  const OwnExportLayout& own = *layout;
  PnPConvert units;
  units.Unit = own.profile.UnitID;
  XyrTables t;
  for (const QStringList& row : own.rows(lines)) {
    bool bottom = false;
    // Every row passed this test in fits already; it is called again for the side it reports.
    if (!own.rowFits(row, bottom)) continue;
    XyrRow r;
    r.Des = cellAt(row, own.columns.Des).trimmed();
    r.X = ConvertCell(cellAt(row, own.columns.X), false, bottom, units);
    r.Y = ConvertCell(cellAt(row, own.columns.Y), false, bottom, units);
    // ConvertCell is not used for the rotation, because its bottom rule adds a half turn that the
    // export's rule does not have.
    r.Rot = own.rotation(cellAt(row, own.columns.Rot), bottom);
    r.Descr = cellAt(row, own.columns.Text).trimmed();
    (bottom ? t.Bot : t.Top) << r;
  }
  // The plain | runs both calls, where || would leave out the bottom once a top layer was made.
  return AddComponents(t.Top, lays, false) | AddComponents(t.Bot, lays, true);
}

int ImportKnownLayout(QIODevice& str, int layout, TCompLayers& lays, bool bot) {
  const auto type = static_cast<TPnPParserType>(layout);
  if (!bot) {
    TPnPParser parser(str, type, lays.Top, lays.Bottom);
    parser.Process();
    int result = 0;
    // A layer made by the parser is taken only where the caller had none. The New member owns it,
    // and Top or Bottom points to it.
    if (!lays.Top && parser.fMadeTop) {
      lays.NewTop = std::move(parser.fMadeTop);
      lays.Top = lays.NewTop.get();
      result |= 1;
    }
    if (!lays.Bottom && parser.fMadeBottom) {
      lays.NewBottom = std::move(parser.fMadeBottom);
      lays.Bottom = lays.NewBottom.get();
      result |= 2;
    }
    return result;
  }
  // Given no layers, the parser has to make its own, which takeBottomOnly then sorts out.
  TPnPParser parser(str, type, nullptr, nullptr);
  parser.Process();
  return takeBottomOnly(std::move(parser.fMadeTop), std::move(parser.fMadeBottom), lays);
}

void PnPImportSettings::Load(const TIniFile& ini, bool bottomBoxes) {
  *this = PnPImportSettings();
  // The reset comes first because the widths are appended to a list, and because a separator or
  // quote text that matches no key leaves its index as it was.
  Format.Hdr = ini.ReadInteger(kSection, QStringLiteral("Hdr"), 0);
  Format.Ignore = ini.ReadString(kSection, QStringLiteral("CmtChar"), QString());
  Format.Fixed = ini.ReadBool(kSection, QStringLiteral("Fixed"), false);
  if (!Format.Fixed) {
    const QString sep = ini.ReadString(kSection, QStringLiteral("SepChar"), QStringLiteral("TAB"));
    for (int i = 0; i < 5; ++i)
      if (sep == QLatin1String(kSepKeys[i])) Format.SepIndex = i;
    const QString quote = ini.ReadString(kSection, QStringLiteral("QuoteChar"), QString());
    // Starts at 1, since index 0, no quoting, is already the default.
    for (int i = 1; i < 4; ++i)
      if (quote == QLatin1String(kQuoteKeys[i])) Format.QuoteIndex = i;
  } else {
    // A width that does not read becomes 0, which ParseSource passes over.
    for (const QString& w : ini.ReadString(kSection, QStringLiteral("Widths"), QString())
                                .split(u',', Qt::SkipEmptyParts))
      Format.Widths << StrToIntDef(w.trimmed(), 0);
  }
  Convert.Unit = qBound(0, ini.ReadInteger(kSection, QStringLiteral("Unit"), 0), 3);
  Convert.CCW = ini.ReadBool(kSection, QStringLiteral("CCW"), false);
  // Without the bottom boxes the defaults hold, Opposite on and FlipY off, whatever is stored.
  if (bottomBoxes) {
    Convert.Opposite = ini.ReadBool(kSection, QStringLiteral("Opposite"), true);
    Convert.FlipY = ini.ReadBool(kSection, QStringLiteral("FlipY"), false);
  }
  // The two arrays run in parallel and must agree with those in Save. Column numbers are taken
  // unchecked; validCol bounds them when they are used.
  int* const cols[] = {&Columns.Des,  &Columns.X,     &Columns.Y,     &Columns.Rot,
                       &Columns.Text, &Columns.Text2, &Columns.Text3, &Columns.Lay};
  const char* const keys[] = {"DesCol", "XCol",  "YCol",  "RCol",
                              "D1Col",  "D2Col", "D3Col", "LayCol"};
  for (int i = 0; i < 8; ++i) *cols[i] = ini.ReadInteger(kSection, QString::fromLatin1(keys[i]), 0);
}

void PnPImportSettings::Save(TIniFile& ini, bool bottomBoxes) const {
  ini.WriteInteger(kSection, QStringLiteral("Hdr"), Format.Hdr);
  ini.WriteString(kSection, QStringLiteral("CmtChar"), Format.Ignore);
  ini.WriteBool(kSection, QStringLiteral("Fixed"), Format.Fixed);
  // Only the keys of the current kind of layout get a value: fixed width empties separator and
  // quote, a delimited layout empties the widths.
  ini.WriteString(
      kSection, QStringLiteral("SepChar"),
      Format.Fixed ? QString() : QString::fromLatin1(kSepKeys[qBound(0, Format.SepIndex, 4)]));
  ini.WriteString(
      kSection, QStringLiteral("QuoteChar"),
      Format.Fixed ? QString() : QString::fromLatin1(kQuoteKeys[qBound(0, Format.QuoteIndex, 3)]));
  QStringList widths;
  if (Format.Fixed)
    for (int w : Format.Widths) widths << QString::number(w);
  ini.WriteString(kSection, QStringLiteral("Widths"), widths.join(u','));
  ini.WriteInteger(kSection, QStringLiteral("Unit"), Convert.Unit);
  ini.WriteBool(kSection, QStringLiteral("CCW"), Convert.CCW);
  // Left alone without the boxes, so the values stored by a two-sided import survive.
  if (bottomBoxes) {
    ini.WriteBool(kSection, QStringLiteral("Opposite"), Convert.Opposite);
    ini.WriteBool(kSection, QStringLiteral("FlipY"), Convert.FlipY);
  }
  const int cols[] = {Columns.Des,  Columns.X,     Columns.Y,     Columns.Rot,
                      Columns.Text, Columns.Text2, Columns.Text3, Columns.Lay};
  const char* const keys[] = {"DesCol", "XCol",  "YCol",  "RCol",
                              "D1Col",  "D2Col", "D3Col", "LayCol"};
  for (int i = 0; i < 8; ++i) ini.WriteInteger(kSection, QString::fromLatin1(keys[i]), cols[i]);
}

PnPNamedColumns NamedPnPColumns(const QStringList& lines) {
  PnPNamedColumns best;
  int bestCount = 0;
  // The names stand in the first lines; a title or a unit line may come before them.
  QString above;
  // Looks at the first five lines that are not empty; i still counts the empty ones, as Hdr and
  // HeaderLine refer to the lines of the file.
  for (qsizetype i = 0, seen = 0; i < lines.size() && seen < 5; ++i) {
    QString line = lines.at(i).trimmed();
    if (line.isEmpty()) continue;
    ++seen;
    PnPNamedColumns named;
    named.HeaderLine = int(i);
    named.Format.Hdr = int(i) + 1;
    // "# Ref X Y": the names of a commented header line, and the other comment lines skipped.
    if (line.startsWith(u'#')) {
      named.Format.Ignore = QStringLiteral("#");
      line = line.mid(1).trimmed();
    }
    // The first separator present in the order TAB, comma, semicolon decides; a line with none of
    // them is split at blanks.
    named.Format.SepIndex = line.contains(u'\t')  ? 0
                            : line.contains(u',') ? 1
                            : line.contains(u';') ? 2
                                                  : 3;
    if (line.contains(u'"')) named.Format.QuoteIndex = 1;
    // The copy is needed because Hdr already counts the header line itself: with it, ParseSource
    // would skip the single line it is given.
    PnPSourceFormat split = named.Format;
    split.Hdr = 0;
    split.Ignore.clear();
    const QList<QStringList> names = ParseSource({line}, split);
    int found = 0;
    if (!names.isEmpty()) {
      int* texts[] = {&named.Columns.Text, &named.Columns.Text2, &named.Columns.Text3};
      int textCount = 0;
      for (int c = 0; c < names.first().size(); ++c) {
        int* col = nullptr;
        switch (namedColumn(names.first().at(c))) {
          case Named::None:
            break;
          case Named::Des:
            col = &named.Columns.Des;
            break;
          case Named::X:
            col = &named.Columns.X;
            break;
          case Named::Y:
            col = &named.Columns.Y;
            break;
          case Named::Rot:
            col = &named.Columns.Rot;
            break;
          case Named::Side:
            col = &named.Columns.Lay;
            break;
          case Named::Text:
            // A fourth text column has no place left and is ignored.
            col = textCount < 3 ? texts[textCount++] : nullptr;
            break;
        }
        // The first column of a name wins; a second "X" further right does not replace it.
        // "Ref,Mid X (mm),Mid Y (mm),Rotation,Layer" gives designator 1, X 2, Y 3, rotation 4 and
        // side 5.
        if (col && *col == 0) *col = c + 1;
      }
      // Side and description are optional, so they neither count towards the best line nor appear
      // in Missing.
      const std::pair<int, const char*> needed[] = {{named.Columns.Des, "designator"},
                                                    {named.Columns.X, "X"},
                                                    {named.Columns.Y, "Y"},
                                                    {named.Columns.Rot, "rotation"}};
      for (const auto& [col, what] : needed) {
        if (col > 0)
          ++found;
        else
          named.Missing << QString::fromLatin1(what);
      }
    }
    // Strictly more names are needed to replace the best line, so the earlier of two equal ones
    // stays.
    if (found > bestCount) {
      // The lines above come first in the text, so a unit named there goes before one in the
      // header itself. No unit at all, -1, becomes 0, millimetres.
      named.Unit = std::max(0, namedUnit(above + u'\n' + line));
      best = named;
      bestCount = found;
    }
    above += u'\n' + line;
  }
  // A default result has an empty Missing, which ImportNamedColumns would take for a complete set
  // of columns.
  if (bestCount == 0) best.Missing = QStringList{"designator", "X", "Y", "rotation"};
  return best;
}

void PnPNamedColumns::ApplyTo(PnPImportSettings& s) const {
  s.Format = Format;
  s.Convert.Unit = Unit;
  s.Columns = Columns;
}

QString PnPNamedColumns::Describe() const {
  QStringList cols;
  const std::pair<int, const char*> named[] = {{Columns.Des, "designator"},
                                               {Columns.X, "X"},
                                               {Columns.Y, "Y"},
                                               {Columns.Rot, "rotation"},
                                               {Columns.Lay, "side"},
                                               {Columns.Text, "description"},
                                               {Columns.Text2, "description"},
                                               {Columns.Text3, "description"}};
  // Listed by role and not by position in the file; unmapped columns are left out.
  for (const auto& [col, what] : named)
    if (col > 0) cols << QString::fromLatin1(what) + u' ' + QString::number(col);
  return QStringLiteral("line %1: %2; %3")
      .arg(HeaderLine + 1)
      .arg(cols.join(QStringLiteral(", ")), QString::fromUtf8(kUnitNames[qBound(0, Unit, 3)]));
}

int ImportNamedColumns(const QStringList& lines,
                       const PnPNamedColumns& named,
                       TCompLayers& lays,
                       QString& report) {
  // Raised before any layer is touched, so a failed import changes nothing.
  if (!named.Missing.isEmpty())
    throw EPnPParserException(
        QStringLiteral("No placement layout known, and no column is named as %1")
            .arg(orList(named.Missing)));
  // The default settings supply what the header cannot tell: a clockwise source and a bottom
  // rotated opposite without a flip. The report below states that clockwise sense as fixed text.
  PnPImportSettings s;
  named.ApplyTo(s);
  const QList<QStringList> rows = ParseSource(lines, s.Format);
  // Two-sided is always asked for; when no side column was named, BuildXyr puts all rows on the
  // top.
  const XyrTables t = BuildXyr(rows, SplitColumnCount(rows), s.Columns, s.Convert, true);
  report = QStringLiteral("No placement layout known: read by the names of its columns (") +
           named.Describe() + QStringLiteral(", rotation clockwise)\r\n");
  if (t.Skipped > 0) report += SkippedRowsText(t.Skipped) + QStringLiteral("\r\n");
  // Both calls run, and the result is 3 when both layers had to be made.
  return AddComponents(t.Top, lays, false) | AddComponents(t.Bot, lays, true);
}
