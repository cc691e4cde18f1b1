/*
 * Turns the placeable components of a board's top and bottom layers into text rows for a placement
 * machine, laid out by a profile kept in the configuration file. TPnPFormat holds the layout: Load
 * fills it from an ini section, Save writes it back, and its helpers format coordinates, angles
 * and quoting. For each component GridRow puts the fields into column slots and ExportRow joins
 * the slots into one line. PnPExportRows gathers those lines per layer, and MakePnP and
 * WritePnPFiles add the header and deliver the result as memory buffers or as files on disk.
 */
#include "assembly/PnPFormat.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "platform/AppPaths.h"
#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"

#include <QFile>

namespace {

const QString kMainSection = QStringLiteral("PnPExport");

QString joinInts(const QList<int>& v) {
  QStringList s;
  for (int i : v) s << QString::number(i);
  return s.join(u',');
}

}  // namespace

// The index in Cols is the field (designator, description, X, Y, rotation, side text) and the
// value is its 1-based output column. The default thus puts the designator in column 1, the side
// text in 2, X, Y and rotation in 3 to 5 and the description in 6.
TPnPFormat::TPnPFormat() : Cols{1, 6, 3, 4, 5, 2} {}

QString TPnPFormat::SectionName(int profile) {
  return profile > 0 ? QStringLiteral("YqExport Profile") + QString::number(profile) : kMainSection;
}

void TPnPFormat::Load(int profile) {
  Load(TIniFile(ConfigIniPath()), profile);
}

void TPnPFormat::Load(const TIniFile& ini, int profile) {
  *this = TPnPFormat();
  // Set after the reset above, which would wipe it; Save picks its section from ID.
  ID = profile;
  const QString sec = SectionName(profile);
  const int lines = ini.ReadInteger(sec, QStringLiteral("Hdr"), 0);
  // "Hdr" holds the line count and "Hdr0", "Hdr1" and so on hold the text, so blank header lines
  // survive a round trip through Save.
  for (int k = 0; k < lines; ++k)
    Hdr += ini.ReadString(sec, QStringLiteral("Hdr") + QString::number(k), QString()) +
           QStringLiteral("\r\n");
  Fixed = ini.ReadBool(sec, QStringLiteral("Fixed"), false);
  Widths.clear();
  if (Fixed) {
    const QString w = ini.ReadString(sec, QStringLiteral("Widths"), QString());
    if (!w.isEmpty())
      for (const QString& e : w.split(u',')) Widths << StrToIntDef(e.trimmed(), 0);
  } else {
    SepID = ini.ReadInteger(sec, QStringLiteral("Sep"), 0);
    QuoteID = ini.ReadInteger(sec, QStringLiteral("Quote"), 0);
  }
  UnitID = ini.ReadInteger(sec, QStringLiteral("Units"), 0);
  CCW = ini.ReadBool(sec, QStringLiteral("CCW"), true);
  Opposite = ini.ReadBool(sec, QStringLiteral("Opposite"), true);
  Cols.clear();
  for (QString e :
       ini.ReadString(sec, QStringLiteral("Cols"), QStringLiteral("1,6,3,4,5,2")).split(u',')) {
    // An entry may be a bare number or "name=number"; only the part after the first "=" counts,
    // and text that is not a number becomes 0, a column that is not exported.
    const qsizetype eq = e.indexOf(u'=');
    if (eq >= 0) e = e.mid(eq + 1);
    Cols << StrToIntDef(e.trimmed(), 0);
  }
  TextT = ini.ReadString(sec, QStringLiteral("TextT"), QStringLiteral("TOP"));
  TextB = ini.ReadString(sec, QStringLiteral("TextB"), QStringLiteral("BOTTOM"));
  // Rows of both sides can share one file only if a column tells the sides apart, so Combine
  // defaults to on with a side column and is forced off without one.
  const bool sideColumn = Cols.size() >= 6 && Cols.at(5) > 0;
  Combine = ini.ReadBool(sec, QStringLiteral("Combine"), sideColumn);
  if (!sideColumn) Combine = false;
  Filter = ini.ReadInteger(kMainSection, QStringLiteral("Filter"), 1);
}

void TPnPFormat::Save() const {
  TIniFile ini(ConfigIniPath());
  Save(ini);
}

void TPnPFormat::Save(TIniFile& ini) const {
  const QString sec = SectionName(ID);
  const QStringList lines = HeaderLines();
  ini.WriteInteger(sec, QStringLiteral("Hdr"), int(lines.size()));
  for (int k = 0; k < lines.size(); ++k)
    ini.WriteString(sec, QStringLiteral("Hdr") + QString::number(k), lines.at(k));
  ini.WriteBool(sec, QStringLiteral("Fixed"), Fixed);
  ini.WriteString(sec, QStringLiteral("Widths"), joinInts(Widths));
  ini.WriteInteger(sec, QStringLiteral("Sep"), SepID);
  ini.WriteInteger(sec, QStringLiteral("Quote"), QuoteID);
  ini.WriteInteger(sec, QStringLiteral("Units"), UnitID);
  ini.WriteBool(sec, QStringLiteral("CCW"), CCW);
  ini.WriteBool(sec, QStringLiteral("Opposite"), Opposite);
  ini.WriteString(sec, QStringLiteral("Cols"), joinInts(Cols));
  ini.WriteString(sec, QStringLiteral("TextT"), TextT);
  ini.WriteString(sec, QStringLiteral("TextB"), TextB);
  ini.WriteBool(sec, QStringLiteral("Combine"), Combine);
  ini.WriteInteger(sec, QStringLiteral("Filter"), Filter);
}

QStringList TPnPFormat::HeaderLines() const {
  QString h = Hdr;
  // CR LF has to be replaced before the lone CR, or each CR LF would count as two line breaks.
  h.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  QStringList lines = h.split(u'\n');
  // The break that ends the last line leaves one empty element, which is dropped; an empty Hdr
  // gives no lines at all. Just one is removed, so a deliberate blank line at the end stays.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The cases differ in scale and decimals: n = 25400000 gives "1.0" for UnitID 1, "25400" for 2,
// "1000" for 3 and "25.4" otherwise.
QString TPnPFormat::Coord(int32_t n) const {
  switch (UnitID) {
    case 1:
      return FormatFloat(QStringLiteral("0.0####"), n / 25400000.0);
    case 2:
      return FormatFloat(QStringLiteral("0"), n / 1000.0);
    case 3:
      return FormatFloat(QStringLiteral("0"), n / 25400.0);
    default:
      return FormatFloat(QStringLiteral("0.0###"), n / 1000000.0);
  }
}

QString TPnPFormat::Rot(float f, bool b) const {
  int64_t n = Round(f);
  // Clockwise output turns 90 into 270; 0 becomes 360 and the loop brings it back to 0.
  if (!CCW) {
    n = 360 - n;
    while (n >= 360) n -= 360;
    while (n <= -360) n += 360;
  }
  // Mirrors the angle for the bottom side, after the direction change: with CCW off, 90 becomes
  // 270 and then 90 again. Zero is left out so that it does not turn into 360.
  if (b && Opposite && n > 0) n = 360 - n;
  return QString::number(n);
}

// A field that holds the separator, or a quote inside a quoted field, would end the field early
// and shift every later column of the row for the placement machine: a quoted field has its quote
// characters doubled, as delimited-text readers expect, and without quoting only a field that
// holds the separator is put in double quotes. Any other field is written as it stands.
QString TPnPFormat::Quoted(const QString& s) const {
  auto wrap = [&](QChar q) {
    QString inner = s;
    // With the double quote as q, 5" becomes "5""".
    inner.replace(q, QString(2, q));
    return q + inner + q;
  };
  switch (QuoteID) {
    case 1:
      return wrap(u'"');
    case 2:
      return wrap(u'\'');
    case 3:
      return u'(' + s + u')';
    default:
      return s.contains(SepChar()) ? wrap(u'"') : s;
  }
}

QString TPnPFormat::SepChar() const {
  switch (SepID) {
    case 1:
      return QStringLiteral(",");
    case 2:
      return QStringLiteral(";");
    case 3:
      return QStringLiteral(" ");
    case 4:
      return QStringLiteral("!");
    default:
      return QStringLiteral("\t");
  }
}

// Gives 0, meaning not exported, for a field missing from a short Cols list or a value outside 1
// to 255, so callers can use the result as an index without further checks.
int TPnPFormat::col(int i) const {
  const int c = i < Cols.size() ? Cols.at(i) : 0;
  return c >= 1 && c <= 255 ? c : 0;
}

int TPnPFormat::MaxCol() const {
  int m = 0;
  for (int i = 0; i < Cols.size(); ++i) m = std::max(m, col(i));
  return m;
}

// Fields 2 to 4 are X, Y and rotation; ExportRow aligns their columns to the right in fixed-width
// output. The default Cols give columns 3, 4 and 5.
TColSet TPnPFormat::NumCols() const {
  TColSet s;
  for (int i = 2; i <= 4; ++i)
    if (col(i) > 0) s.Include(col(i));
  return s;
}

bool PnPExportable(const TQelFeComponent& c) {
  return !c.DNP() && c.PnP();
}

void TPnPFormat::GridRow(const TQelFeComponent& c, QStringList& ts, bool bot) const {
  ts.clear();
  if (!PnPExportable(c)) return;
  ts << (bot ? QStringLiteral("B") : QStringLiteral("T"));
  // Slot 0 plus MaxCol slots make every col() result a valid index. A field without a column lands
  // in slot 0, which ExportRow skips.
  for (int k = 0; k < MaxCol(); ++k) ts << QString();
  QString d;
  if (c.Style() != csUndef && c.Style() != csOther) d = u' ' + CompStyleToText(c.Style());
  // Replaces the style text instead of adding to it; value and package are then appended, and
  // Original is used only when all of these are empty.
  if (!c.ManufPN().isEmpty()) d = u' ' + (c.ManufName() + u' ' + c.ManufPN()).trimmed();
  if (!c.Value().isEmpty()) d += u' ' + c.Value();
  if (!c.PkgName().isEmpty())
    d += u' ' + c.PkgName();
  else if (!c.PkgDescr().isEmpty())
    d += u' ' + c.PkgDescr();
  if (d.trimmed().isEmpty()) d = c.Original();
  ts[col(0)] = c.Des();
  ts[col(1)] = d.trimmed();
  ts[col(2)] = Coord(c.Location().X);
  ts[col(3)] = Coord(c.Location().Y);
  ts[col(4)] = Rot(c.Rot(), bot);
  if (col(5) > 0) ts[col(5)] = bot ? TextB : TextT;
}

QString TPnPFormat::ExportRow(const TQelFeComponent& c, bool bot) const {
  QStringList ts;
  GridRow(c, ts, bot);
  QString line;
  const TColSet numeric = NumCols();
  for (int k = 1; k < ts.size(); ++k) {
    if (Fixed) {
      // Columns beyond the listed widths are left out of the line.
      if (k > Widths.size()) break;
      const int w = Widths.at(k - 1);
      line += numeric.Contains(k) ? ts.at(k).rightJustified(w) : ts.at(k).leftJustified(w);
    } else {
      line += Quoted(ts.at(k)) + SepChar();
    }
  }
  // Each field was followed by a separator, so exactly one is surplus; an empty last column keeps
  // the separator before it.
  if (!Fixed && line.endsWith(SepChar())) line.chop(SepChar().size());
  return line;
}

// A null layer gives no rows. Features that are not components are skipped, and testing
// PnPExportable here keeps ExportRow from adding blank lines for excluded parts.
QStringList PnPExportRows(const TPnPFormat& f, const TQelLayerItem* layer, bool bot) {
  QStringList rows;
  if (!layer) return rows;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    const TQelListFeature& fs = layer->FSets.GetItem(s)->Features();
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (auto* c = dynamic_cast<const TQelFeComponent*>(fs.GetItem(i)); c && PnPExportable(*c))
        rows << f.ExportRow(*c, bot);
  }
  return rows;
}

QByteArray PnPFileBytes(const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) out += Codec1252::encode(l) + "\r\n";
  return out;
}

std::unique_ptr<QBuffer> MakePnP(const TQelLayerItem* lt,
                                 const TQelLayerItem* lb,
                                 const TPnPFormat& f,
                                 std::unique_ptr<QBuffer>& bot) {
  // Cleared first, so the caller never keeps a buffer from an earlier call; it stays null when the
  // sides are combined or the bottom has no rows.
  bot.reset();
  const QStringList top = PnPExportRows(f, lt, false);
  const QStringList bottom = PnPExportRows(f, lb, true);
  auto stream = [](const QStringList& lines) {
    auto s = std::make_unique<QBuffer>();
    // The data must be set before opening, because QBuffer ignores setData while it is open.
    s->setData(PnPFileBytes(lines));
    s->open(QIODevice::ReadWrite);
    return s;
  };
  if (f.Combine) {
    if (!lb && top.isEmpty()) return nullptr;
    return stream(f.HeaderLines() + top + bottom);
  }
  std::unique_ptr<QBuffer> first;
  if (!top.isEmpty()) first = stream(f.HeaderLines() + top);
  if (!bottom.isEmpty()) bot = stream((first ? QStringList() : f.HeaderLines()) + bottom);
  return first;
}

QStringList WritePnPFiles(const TPnPFormat& f,
                          const TQelLayerItem* lt,
                          const TQelLayerItem* lb,
                          bool top,
                          bool bottom,
                          const QString& baseName,
                          const QString& ext) {
  QStringList written;
  QStringList lines;
  int rows = 0;
  // Writes the collected lines only if they include component rows, so a header alone creates no
  // file, then empties both counters for the next side.
  auto write = [&](const QString& suffix) {
    if (rows > 0) {
      const QString path = baseName + suffix + ext;
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
          file.write(PnPFileBytes(lines)) < 0)
        throw Exception(QStringLiteral("Unable to write ") + path + QStringLiteral(": ") +
                        file.errorString());
      written << path;
    }
    lines.clear();
    rows = 0;
  };
  const bool combined = f.Combine && bottom && lb;
  for (int side = 0; side < 2; ++side) {
    const TQelLayerItem* layer = side ? lb : lt;
    if (!(side ? bottom : top) || !layer) continue;
    if (lines.isEmpty()) lines = f.HeaderLines();
    const QStringList r = PnPExportRows(f, layer, side == 1);
    lines += r;
    rows += int(r.size());
    // Keeps the top rows pending, so the bottom pass appends to them under the same header and
    // writes a single file without a suffix.
    if (side == 0 && combined) continue;
    write(f.Combine ? QString() : (side ? QStringLiteral("Bottom") : QStringLiteral("Top")));
  }
  return written;
}
