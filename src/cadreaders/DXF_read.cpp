/*
 * Parses a text DXF drawing into layers of entities and a list of blocks. The bytes are cut into
 * lines once and bookmarks note where sections and tables begin; read_file then jumps to the
 * header, the layer table, the blocks and the entities in turn. The readers take group pairs
 * through read_code, which leaves the code in fCode and the value in fLine, and hand a pair that
 * belongs to the next reader back with push_back. Errors travel as exceptions. At the end line
 * weights are settled, a summary is written and the image takes over layers and blocks.
 */
#include "cadreaders/DXF_read.h"

#include "platform/Codec1252.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cmath>

namespace {

// The cast to unsigned matters: where char is signed, a byte from 0x80 up would be negative and
// count as a blank.
QByteArrayView trimmed(QByteArrayView v) {
  qsizetype b = 0, e = v.size();
  while (b < e && uint8_t(v[b]) <= ' ') ++b;
  while (e > b && uint8_t(v[e - 1]) <= ' ') --e;
  return v.sliced(b, e - b);
}

// The order of both name lists is bound to the field arrays in Populate and BookmarkOf, which use
// the same index, and to their loop limits 7 and 9. A new name needs a change in all these places.
const char* const kSectionNames[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS", "THUMBNAILIMAGE"};
const char* const kTableNames[] = {"APPID", "BLOCK_RECORD", "DIMSTYLE", "LAYER", "LTYPE",
                                   "STYLE", "UCS",          "VIEW",     "VPORT"};

}  // namespace

// The line number is for people only; nothing parses this text, so it is spelled correctly.
DXF_read_exception::DXF_read_exception(const QString& err_msg, qsizetype line)
    : Exception(line < 0 ? err_msg
                         : err_msg + QStringLiteral("\r\nError occurred at or near line number ") +
                               QString::number(line)) {}

// ---------------------------------------------------------------------------------------------
// Lines and bookmarks.

DxfLines::DxfLines(QByteArray bytes) {
  // The mark has to go, or the first line would not parse as a group code.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    fUtf8 = true;
    bytes.remove(0, 3);
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const bool little = bytes.at(0) == '\xFF';
    QString text;
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
      text.append(QChar(char16_t(uint8_t(bytes[little ? i + 1 : i]) << 8 | uint8_t(bytes[little ? i : i + 1]))));
    // UTF-16 is turned into UTF-8 because the lines are cut bytewise below; there the bytes of CR
    // and LF never occur inside another character.
    bytes = text.toUtf8();
    fUtf8 = true;
  }
  fBytes = std::move(bytes);
  const char* d = fBytes.constData();
  const qsizetype n = fBytes.size();
  for (qsizetype from = 0; from < n;) {
    qsizetype to = from;
    while (to < n && d[to] != '\r' && d[to] != '\n') ++to;
    // Only start and length are kept. raw() hands out views into fBytes, and line() decodes a text
    // when it is asked for, so fBytes must stay unchanged from here on.
    fStarts.push_back(from);
    fLengths.push_back(int(to - from));
    if (to < n && d[to] == '\r' && to + 1 < n && d[to + 1] == '\n') ++to;
    from = to + 1;
  }
}

QByteArrayView DxfLines::raw(qsizetype i) const {
  return QByteArrayView(fBytes.constData() + fStarts[size_t(i)], fLengths[size_t(i)]);
}

QString DxfLines::line(qsizetype i) const {
  const QByteArrayView v = raw(i);
  return fUtf8 ? QString::fromUtf8(v) : Codec1252::decode(v);
}

// Gives -2 for a line that is no number, which read_code treats like the end of the file. Padding
// is allowed: "  0" gives 0. A negative number is returned as it stands and stops read_code as
// well.
int DxfLines::code(qsizetype i) const {
  const QByteArrayView v = trimmed(raw(i));
  if (v.isEmpty() || v.size() > 10) return -2;
  bool ok = false;
  const int c = v.toInt(&ok);
  return ok ? c : -2;
}

void TDxfBookmarks::Populate(const DxfLines& sl) {
  *this = {};
  for (qsizetype i = 0; i <= sl.Count() - 5; ++i) {
    if (sl.code(i) != 0) continue;
    const QByteArrayView kind = trimmed(sl.raw(i + 1));
    const bool section = kind == "SECTION";
    if (!section && kind != "TABLE") continue;
    const QString name = QString::fromLatin1(trimmed(sl.raw(i + 3)));
    int* field = nullptr;
    if (section) {
      int* const fields[] = {&Header, &Classes, &Tables, &Blocks, &Entities, &Objects, &Thumb};
      for (int k = 0; k < 7; ++k)
        if (name == QLatin1String(kSectionNames[k])) field = fields[k];
    } else {
      int* const fields[] = {&Appid, &BlockRec, &DimStyle, &Layer, &LType, &Style, &UCS, &View, &VPort};
      for (int k = 0; k < 9; ++k)
        if (name == QLatin1String(kTableNames[k])) field = fields[k];
    }
    // The bookmark is the line of the code 0, so the first pair read after a jump is the SECTION
    // or TABLE pair itself. If a name occurs twice, the later place wins.
    if (field) *field = int(i);
  }
}

// Ignores case, unlike Populate. An unknown name gives -1, and goto_section takes any negative
// place as absent.
int TDxfBookmarks::BookmarkOf(const QString& s) const {
  const int sections[] = {Header, Classes, Tables, Blocks, Entities, Objects, Thumb};
  for (int k = 0; k < 7; ++k)
    if (s.compare(QLatin1String(kSectionNames[k]), Qt::CaseInsensitive) == 0) return sections[k];
  const int tables[] = {Appid, BlockRec, DimStyle, Layer, LType, Style, UCS, View, VPort};
  for (int k = 0; k < 9; ++k)
    if (s.compare(QLatin1String(kTableNames[k]), Qt::CaseInsensitive) == 0) return tables[k];
  return -1;
}

// Only the first point carries a bulge, taken from group 42; an index outside 1 to 4 gives a
// default vertex.
TDxfVertex TDxfRawReader::Vertex(int idx) const {
  switch (idx) {
    case 1: return {p1, fv2};
    case 2: return {p2, 0};
    case 3: return {p3, 0};
    case 4: return {p4, 0};
    default: return {};
  }
}

// ---------------------------------------------------------------------------------------------
// The reader.

TDxfReader::TDxfReader(QIODevice& aStream) {
  aStream.seek(0);
  fContent = std::make_unique<DxfLines>(aStream.readAll());
  fBlockList = std::make_unique<TDxfEntityList>(QStringLiteral("BlockList"));
  // Has to come last, since the bookmarks are found in the lines just loaded.
  fBookmarks.Populate(*fContent);
}

TDxfReader::TDxfReader(const QString& aName) {
  QFile file(aName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(aName, file.errorString()));
  fContent = std::make_unique<DxfLines>(file.readAll());
  fBlockList = std::make_unique<TDxfEntityList>(QStringLiteral("BlockList"));
  fBookmarks.Populate(*fContent);
}

TDxfReader::~TDxfReader() = default;

// The drawing's default width in millimetres. The polyline width goes before the trace width; with
// unit 1 (inch) it is converted, so 0.01 becomes 0.254. Without a positive width the result is
// 0.1.
double TDxfReader::LineWt() const {
  double w = fWidthPL > 0 ? fWidthPL : fWidthT > 0 ? fWidthT : 0;
  if (Units() == 1) w *= 25.4;
  return w > 0 ? w : 0.1;
}

void TDxfReader::fail(const QString& message) const {
  throw DXF_read_exception(message, fCurrPos - 1);
}

// Moves to the next pair, or delivers the one handed back without moving. At the end of the lines,
// or at a code that is no number, the result is negative and neither fCurrPos nor fLine changes,
// so further calls give the same answer instead of running on.
int TDxfReader::read_code() {
  if (backflag) {
    backflag = false;
    return fCode;
  }
  if (fCurrPos < 0 || fCurrPos + 1 >= fContent->Count())
    fCode = -2;
  else
    fCode = fContent->code(fCurrPos);
  if (fCode < 0) return fCode;
  fLine = fContent->line(fCurrPos + 1);
  fCurrPos += 2;
  return fCode;
}

// There is room for one pair: a second call before the next read_code would replace the first.
// fCurrPos stays, as the pair's lines have been passed already.
void TDxfReader::push_back(int code, const QString& line) {
  fCode = code;
  fLine = line;
  backflag = true;
}

// Shows the code read_code would deliver next, without consuming the pair.
int TDxfReader::peek_code() const {
  if (backflag) return fCode;
  if (fCurrPos < 0 || fCurrPos >= fContent->Count()) return -2;
  return fContent->code(fCurrPos);
}

// Works on the value of the current pair, so it has to be called before the next read_code. A text
// that is no number, or an infinite one, ends in an exception.
double TDxfReader::read_double() const {
  double v = 0;
  if (!TryStrToFloat(fLine, v) || !std::isfinite(v)) fail(QStringLiteral("Invalid Floating point conversion"));
  return v;
}

// The value is trimmed first because integers in DXF files are commonly padded with leading
// blanks.
int TDxfReader::read_integer() const {
  int32_t v = 0;
  if (!TryStrToInt(fLine.trimmed(), v)) fail(QStringLiteral("Invalid Integer conversion"));
  return v;
}

// On false the caller's line keeps its former text; only code is set.
bool TDxfReader::read_pair(int& code, QString& line) {
  code = read_code();
  if (code < 0) return false;
  line = fLine;
  return true;
}

bool TDxfReader::goto_section(const QString& name) {
  const int at = fBookmarks.BookmarkOf(name);
  if (at < 0) return false;
  fCurrPos = at;
  // A pair handed back at the old place would otherwise be delivered as the first one of the new
  // section.
  backflag = false;
  return true;
}

bool TDxfReader::binaryDrawing() const {
  return fContent->startsWith("AutoCAD Binary DXF");
}

// Returns true even after an error. The trouble goes to the skipped list, or to a message box when
// there is none, and what was read up to then stays and still passes through the steps below the
// try block.
bool TDxfReader::read_file() {
  try {
    // A binary drawing holds no text pairs: its bytes, cut at whatever CR or LF bytes they hold,
    // could still pass for a few pairs. It is read as a drawing without entities, at once.
    if (binaryDrawing())
      throw DXF_read_exception(QStringLiteral("No Entities or invalid Entities section in DXF file"), -1);
    // Header, tables and blocks may be missing, which costs only a warning; entities are required.
    // A malformed number in the header still throws and ends the whole reading here.
    if (!goto_section(QStringLiteral("HEADER")) || !read_header())
      if (skipped) skipped->append(QStringLiteral("Warning: No Header or invalid Header section in DXF file"));
    if (!goto_section(QStringLiteral("TABLES")) || !read_tables())
      if (skipped) skipped->append(QStringLiteral("Warning: No Layers or invalid Tables section in DXF file"));
    if (!goto_section(QStringLiteral("BLOCKS")) || !read_blocks())
      if (skipped) skipped->append(QStringLiteral("Warning: No Blocks or invalid Blocks section in DXF file"));
    if (goto_section(QStringLiteral("ENTITIES")) && read_entities()) {
      // Can be tested only now, since fAngleUsed is set while blocks and entities are read. A
      // drawing in other angle units passes as long as nothing with an angle occurred.
      if (fAngleUsed && fUnitsA > 0)
        throw DXF_read_exception(QStringLiteral("Only angle values in decimal degrees are supported"), -1);
    } else {
      throw DXF_read_exception(QStringLiteral("No Entities or invalid Entities section in DXF file"), -1);
    }
  } catch (const DXF_read_exception& e) {
    const QString text = QStringLiteral("DXF Read Error: ") + e.Message();
    if (skipped) skipped->append(text);
    else ShowMsg(text, MsgKind::Error);
  } catch (const Exception& e) {
    const QString text = QStringLiteral("ERROR: ") + e.Message();
    if (skipped) skipped->append(text);
    else ShowMsg(text, MsgKind::Error);
  }

  // Entity weights count hundredths of a millimetre, so the default width 0.1 becomes 10. The
  // limit of 1e9 keeps a huge width from the file within an int.
  const double width = LineWt() * 100;
  const int defaultWeight = int(Round(std::min(width, 1e9)));
  for (const auto& layer : Layers)
    for (const auto& list : layer->EntityLists)
      for (const auto& e : list->entities) {
        // Weights -3 and 0 take the drawing's default, -1 and -2 that of the layer. This waits
        // until the reading is over, when header and layer table are known. Entities inside blocks
        // are not reached by this loop; read_block settles theirs.
        if (e->LineWt == -3 || e->LineWt == 0) e->LineWt = defaultWeight;
        else if (e->LineWt == -1 || e->LineWt == -2) e->LineWt = layer->line_weight;
      }

  // An extent of exactly (0, 0, 0) stands for one not given. Both extents are then passed through
  // all layers, the maximum first.
  if (SamePoint(min_extents, DxfOrigin) || SamePoint(max_extents, DxfOrigin)) {
    if (skipped) skipped->append(QStringLiteral("Warning: File contained no Max/Min extents."));
    for (const auto& layer : Layers) layer->max_min_extents(max_extents, min_extents);
  }
  // Comes last because it counts the finished layers and puts its text ahead of the warnings
  // collected so far.
  summarize();
  return true;
}

// A pair with code 9 names a variable and the pairs after it hold its value. Variables not named
// here are passed over, as their value pairs do not have code 9. Only ENDSEC gives true; running
// out of pairs gives false.
bool TDxfReader::read_header() {
  int code = 0;
  QString line;
  while (read_pair(code, line)) {
    if (code == 0 && line == QLatin1String("ENDSEC")) return true;
    if (code != 9) continue;
    if (line == QLatin1String("$EXTMAX") || line == QLatin1String("$EXTMIN")) {
      TDxfPoint3D& p = line == QLatin1String("$EXTMAX") ? max_extents : min_extents;
      // Skips to the x value. The loop also ends when the pairs run out, which the next line tells
      // apart. The pair after x is taken as y whatever its code, and z is not read.
      while (read_code() >= 0 && fCode != 10) {}
      if (fCode != 10) return false;
      p.x = read_double();
      if (read_code() < 0) return false;
      p.y = read_double();
    } else if (line == QLatin1String("$AUNITS") || line == QLatin1String("$INSUNITS")) {
      const bool angles = line == QLatin1String("$AUNITS");
      // The value is expected right behind the name; a pair with another code is consumed and the
      // unit stays as it was.
      if (read_code() == 70) (angles ? fUnitsA : fUnitsI) = read_integer();
    } else if (line == QLatin1String("$PLINEWID") || line == QLatin1String("$TRACEWID")) {
      const bool pline = line == QLatin1String("$PLINEWID");
      if (read_code() == 40) (pline ? fWidthPL : fWidthT) = read_double();
    }
  }
  return false;
}

bool TDxfReader::read_tables() {
  // Of the tables only LAYER is used, so the reader jumps straight to it. Once that table exists
  // the result is true, even if its end is missing.
  if (!goto_section(QStringLiteral("LAYER"))) return false;
  read_layer_table();
  // Goes on line by line, not pair by pair, so that ENDSEC is found even if the layer table
  // stopped at a line that is no code.
  while (fCurrPos >= 0 && fCurrPos < fContent->Count() && fContent->line(fCurrPos).trimmed() != QLatin1String("ENDSEC"))
    ++fCurrPos;
  ++fCurrPos;
  return true;
}

bool TDxfReader::read_layer_table() {
  int code = 0;
  QString line;
  while (read_pair(code, line)) {
    if (code != 0) continue;
    if (line == QLatin1String("ENDTAB")) return true;
    if (line != QLatin1String("LAYER")) {
      // The TABLE pair at the bookmark comes through here too; add_skipped leaves it out of the
      // counts.
      add_skipped(line);
      continue;
    }
    std::unique_ptr<TDxfLayer> layer;
    // Peeking keeps the next code 0 for the outer loop, which needs it to see the next layer or
    // ENDTAB.
    while (peek_code() > 0 && read_pair(code, line)) {
      // The layer comes into being with its name, so colour (62) and line weight (370) count only
      // if they follow code 2. An entry without a name is dropped.
      if (code == 2) layer = std::make_unique<TDxfLayer>(line);
      else if (code == 62 && layer) layer->layer_colinx = read_integer();
      else if (code == 370 && layer) layer->line_weight = read_integer();
    }
    if (layer) Layers.push_back(std::move(layer));
  }
  return false;
}

// Other pairs between the blocks are passed over. A block that breaks off, or a missing ENDSEC,
// gives false and so the warning in read_file.
bool TDxfReader::read_blocks() {
  int code = 0;
  QString line;
  while (read_pair(code, line)) {
    if (code != 0) continue;
    if (line == QLatin1String("BLOCK")) {
      if (!read_block()) return false;
    } else if (line == QLatin1String("ENDSEC")) {
      return true;
    }
  }
  return false;
}

bool TDxfReader::read_block() {
  TDxfRawReader raw;
  // Reads the block's own fields, its name and base point among them, up to the next code 0, which
  // stays available for the loop below. The layer index is not needed, only the sign for a
  // failure.
  if (read_raw_entity(0, raw) < 0) return false;
  auto owned = std::make_unique<TDxfEntityBlock>(raw.namestr, raw.p1);
  owned->LineWt = raw.linewt;
  // The pointer is taken before the ownership moves into the list; owned is empty afterwards,
  // while the block itself stays where it is.
  TDxfEntityBlock* block = owned.get();
  fBlockList->add_entity_to_list(std::move(owned));
  int code = 0;
  QString line;
  while (read_pair(code, line)) {
    if (code != 0) continue;
    std::unique_ptr<TDxfEntity> entity;
    int layer = -1;
    // True means ENDBLK was met. After an ordinary entity the result is false, and the entity is
    // null for a kind that is not supported.
    if (read_entity(line, QStringLiteral("ENDBLK"), entity, layer)) return true;
    if (!entity) continue;
    // Weights are settled here because the final pass in read_file goes through the layers only.
    // 10 is 0.10 mm; -1 takes the weight of the block.
    if (entity->LineWt == -3) entity->LineWt = 10;
    else if (entity->LineWt == -1) entity->LineWt = block->LineWt;
    block->entlist.add_entity_to_list(std::move(entity));
  }
  return false;
}

bool TDxfReader::read_entities() {
  int code = 0;
  QString line;
  while (read_pair(code, line)) {
    if (code != 0) continue;
    // A faulty entity costs only itself: if the user goes on, the loop passes over its remaining
    // pairs up to the next code 0. Inside a block there is no such net, and the exception ends the
    // reading in read_file.
    try {
      std::unique_ptr<TDxfEntity> entity;
      int layer = -1;
      if (read_entity(line, QStringLiteral("ENDSEC"), entity, layer)) return true;
      // The index comes from read_raw_entity and stays valid, as layers are only appended during
      // reading.
      if (entity && layer >= 0) Layers[size_t(layer)]->add_entity_to_layer(std::move(entity));
    } catch (const DXF_read_exception& e) {
      const QString text = QStringLiteral("DXF read error warning: ") + e.Message();
      // The new exception is thrown from inside a handler, so the handlers beside it do not catch
      // it and it reaches read_file.
      if (!AskYesNo(text + QStringLiteral("\r\nContinue parsing?")))
        throw DXF_read_exception(QStringLiteral("User aborted"), -1);
      if (skipped) skipped->append(text);
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Information);
    }
  }
  return false;
}

// Collects the groups of one entity into raw until the terminator code appears. With terminator 0
// that pair is handed back, as it opens the next entity. With another terminator it stays the
// current pair, and the caller reads its value from fLine. If the pairs run out, raw is cleared
// and the result is false.
bool TDxfReader::read_raw(int terminator, TDxfRawReader& raw) {
  raw.Clear();
  raw.OCS_Z = DxfWorldZ;
  for (;;) {
    const int code = read_code();
    if (code < 0) {
      raw.Clear();
      return false;
    }
    if (code == terminator) break;
    // The fields are shared between kinds of entity: 40 is a radius or a text height, 42 a bulge
    // or the y scale of an insert, 43 a z scale or the constant width of a polyline. The
    // terminator was tested before, so its own case is not reached.
    switch (code) {
      case 10: raw.p1.x = read_double(); break;
      case 20: raw.p1.y = read_double(); break;
      case 30: raw.p1.z = read_double(); break;
      case 11: raw.p2.x = read_double(); break;
      case 21: raw.p2.y = read_double(); break;
      case 31: raw.p2.z = read_double(); break;
      case 12: raw.p3.x = read_double(); break;
      case 22: raw.p3.y = read_double(); break;
      case 32: raw.p3.z = read_double(); break;
      case 13: raw.p4.x = read_double(); break;
      case 23: raw.p4.y = read_double(); break;
      case 33: raw.p4.z = read_double(); break;
      case 40: raw.rad_hgt = read_double(); break;
      case 50: raw.angle1 = read_double(); break;
      case 51: raw.angle2 = read_double(); break;
      case 41: raw.fv1 = read_double(); break;
      case 42: raw.fv2 = read_double(); break;
      case 43: raw.fv3 = read_double(); break;
      case 39: raw.thickness = read_double(); break;
      case 62: raw.colour = read_integer(); break;
      case 370: raw.linewt = read_integer(); break;
      case 70: raw.flag_70 = read_integer(); break;
      case 71: raw.flag_71 = read_integer(); break;
      case 72: raw.flag_72 = read_integer(); break;
      case 73: raw.flag_73 = read_integer(); break;
      case 74: raw.flag_74 = read_integer(); break;
      case 66: raw.attflag = read_integer(); break;
      case 2: raw.namestr = fLine; break;
      case 1: raw.tagstr = fLine; break;
      case 3: raw.promptstr = fLine; break;
      case 8: raw.layer = fLine; break;
      case 38: raw.elev = read_double(); break;
      case 210: raw.OCS_Z.x = read_double(); break;
      case 220: raw.OCS_Z.y = read_double(); break;
      case 230: raw.OCS_Z.z = read_double(); break;
      case 91: raw.BoundryCnt = read_integer(); break;
      case 90: raw.VertexCnt = read_integer(); break;
      default: break;
    }
  }
  if (terminator == 0) push_back(fCode, fLine);
  raw.OCS_Z = Normalize(raw.OCS_Z);  // a zero extrusion counts as (0, 0, 1)
  raw.Valid = true;
  return true;
}

// Returns the index of the entity's layer, or -1 if the pairs ran out. Names are compared exactly,
// and a layer the table did not list is added here, so an entity is not lost for want of a table
// entry.
int TDxfReader::read_raw_entity(int terminator, TDxfRawReader& raw) {
  if (!read_raw(terminator, raw)) return -1;
  for (size_t i = 0; i < Layers.size(); ++i)
    if (Layers[i]->name() == raw.layer) return int(i);
  Layers.push_back(std::make_unique<TDxfLayer>(raw.layer));
  return int(Layers.size()) - 1;
}

// Returns true only when name is the terminator of the surrounding section or block. Otherwise the
// caller looks at entity, which stays null for an unsupported kind; that kind's pairs are then
// passed over by the caller's loop.
bool TDxfReader::read_entity(const QString& name, const QString& terminator, std::unique_ptr<TDxfEntity>& entity,
                             int& layer) {
  if (name == terminator) return true;
  TDxfRawReader raw;
  // Fills raw and layer for the simple kinds and throws if the file ends within the entity.
  // INSERT, HATCH and the polylines have readers of their own and leave this raw untouched.
  auto header = [&](const char* what) {
    layer = read_raw_entity(0, raw);
    if (layer < 0) fail(QStringLiteral("Error reading %1 entity").arg(QLatin1String(what)));
  };
  auto corners = [&] {
    // Vertex(1) brings group 42 along as a bulge, which has no meaning for a corner, so it is set
    // to 0.
    TDxfVertexList v{raw.Vertex(1), raw.Vertex(2), raw.Vertex(3), raw.Vertex(4)};
    v[0].bulge = 0;
    // A triangle is written with its third corner repeated as the fourth; it comes out with three
    // vertices.
    if (SamePoint(raw.p3, raw.p4)) v.pop_back();
    return v;
  };
  if (name == QLatin1String("POINT")) {
    header("POINT");
    entity = std::make_unique<TDxfEntityPoint>(raw.OCS_Z, raw.p1, raw.colour);
  } else if (name == QLatin1String("INSERT")) {
    entity = read_insert(layer);
  } else if (name == QLatin1String("HATCH")) {
    entity = read_hatch(layer);
  } else if (name == QLatin1String("TEXT")) {
    header("TEXT");
    entity = std::make_unique<TDxfEntityText>(raw.OCS_Z, raw.p1, raw.p2, raw.tagstr, raw.rad_hgt, raw.colour,
                                              raw.flag_72);
  } else if (name == QLatin1String("LINE")) {
    header("LINE");
    entity = std::make_unique<TDxfEntityLine>(raw.p1, raw.p2, raw.colour);
  } else if (name == QLatin1String("LWPOLYLINE")) {
    entity = read_lwpolyline(layer);
    return false;  // the line weight is its own
  } else if (name == QLatin1String("POLYLINE")) {
    entity = read_polyline(layer);
    return false;
  } else if (name == QLatin1String("3DFACE")) {
    header("3DFACE");
    TDxfVertexList v = corners();
    // The count is taken before the call: arguments may be evaluated in any order, and v could
    // already be moved from.
    const int n = int(v.size());
    entity = std::make_unique<TDxfEntityFace>(n, std::move(v), raw.colour, true);
  } else if (name == QLatin1String("SOLID")) {
    header("SOLID");
    TDxfVertexList v = corners();
    const int n = int(v.size());
    entity = std::make_unique<TDxfEntitySolid>(raw.OCS_Z, n, std::move(v), raw.colour, raw.thickness);
  } else if (name == QLatin1String("CIRCLE")) {
    header("CIRCLE");
    entity = std::make_unique<TDxfEntityCircle>(raw.OCS_Z, raw.p1, raw.rad_hgt, raw.colour);
  } else if (name == QLatin1String("ARC")) {
    header("ARC");
    // Lets read_file reject the drawing if its header asks for another angle unit than decimal
    // degrees.
    fAngleUsed = true;
    entity = std::make_unique<TDxfEntityArc>(raw.OCS_Z, raw.p1, raw.rad_hgt, raw.angle1, raw.angle2, raw.colour);
  } else if (name == QLatin1String("ATTDEF")) {
    header("ATTDEF");
    // Attributes carry their value in group code 1 and their tag in 2, as every DXF writer (ours
    // too) puts them; reading them the other way round swapped value and tag.
    entity = std::make_unique<TDxfEntityAttribDef>(raw.OCS_Z, raw.p1, raw.p2, raw.tagstr,
                                                   raw.namestr, raw.promptstr, raw.flag_70,
                                                   raw.flag_72, raw.rad_hgt, raw.colour);
  } else if (name == QLatin1String("ATTRIB")) {
    header("ATTRIB");
    entity = std::make_unique<TDxfEntityAttrib>(raw.OCS_Z, raw.p1, raw.p2, raw.tagstr, raw.namestr,
                                                raw.flag_70, raw.flag_72, raw.rad_hgt, raw.colour);
  } else {
    add_skipped(name);
    return false;
  }
  // INSERT and HATCH set their weight from their own raw data; the raw here is empty for them and
  // would overwrite it.
  if (entity && name != QLatin1String("INSERT") && name != QLatin1String("HATCH")) entity->LineWt = raw.linewt;
  return false;
}

// The common groups end at the first code 10, which is already the x of the first vertex. Each
// vertex then runs from one code 10 to the next, with y, widths and bulge in any order between
// them.
std::unique_ptr<TDxfEntity> TDxfReader::read_lwpolyline(int& layer) {
  TDxfRawReader raw;
  layer = read_raw_entity(10, raw);
  if (layer < 0) fail(QStringLiteral("Error reading LWPOLYLINE entity"));
  // Tested on the promised count, before any vertex is stored.
  if (raw.VertexCnt > kMaxVertices)
    fail(QStringLiteral("Lwpolyline contained more than %1 vertices").arg(kMaxVertices));
  double width = raw.fv3;
  TDxfVertexList vertices;
  TDxfPoint3D ocs = raw.OCS_Z;
  // The count may promise more vertices than follow: what was read is kept up to the next entity.
  int code = 10;
  while (int(vertices.size()) < raw.VertexCnt && code == 10) {
    TDxfVertex v;
    v.p.x = read_double();
    double sw = 0, ew = 0;
    // Code 210 ends the last vertex, as the extrusion follows the vertices; 0 ends the entity and
    // a negative code the file.
    for (code = read_code(); code >= 0 && code != 10 && code != 0 && code != 210; code = read_code()) {
      if (code == 20) v.p.y = read_double();
      else if (code == 40) sw = read_double();
      else if (code == 41) ew = read_double();
      else if (code == 42) v.bulge = read_double();
    }
    // Keeps the smallest mean of start and end width: a constant width of 0.5 and a segment from
    // 0.2 to 0.4 give 0.3. Segments without both widths do not count.
    if (sw > 0 && ew > 0) width = width == 0 ? (sw + ew) / 2 : std::min(width, (sw + ew) / 2);
    vertices.push_back(v);
  }
  // The rest of the entity: its extrusion, then the next entity's code 0.
  for (; code >= 0 && code != 0; code = read_code()) {
    if (code == 210) ocs.x = read_double();
    else if (code == 220) ocs.y = read_double();
    else if (code == 230) ocs.z = read_double();
  }
  if (code == 0) push_back(fCode, fLine);
  const int n = int(vertices.size());
  // Closing needs at least three vertices; with two, the closing edge would run back over the
  // first.
  const bool closed = (raw.flag_70 & 1) && n > 2;
  auto entity = std::make_unique<TDxfEntityPolyline>(Normalize(ocs), n, std::move(vertices), raw.colour, closed);
  // The drawn width replaces only a weight of 0. It becomes hundredths of a millimetre, so a width
  // of 0.25 in a millimetre drawing gives 25.
  if (raw.linewt == 0 && width > 0)
    entity->LineWt = int(Round(std::min(width * (Units() == 1 ? 25.4 : 1) * 100, 1e9)));
  else
    entity->LineWt = raw.linewt;
  return entity;
}

// A head entity is followed by VERTEX entities up to SEQEND. They are collected raw first, as the
// flags of the head decide whether they mean a mesh, a set of faces or a plain line. The groups
// behind SEQEND are left to the caller's loop, which passes over them.
std::unique_ptr<TDxfEntity> TDxfReader::read_polyline(int& layer) {
  TDxfRawReader raw;
  layer = read_raw_entity(0, raw);
  if (layer < 0) fail(QStringLiteral("Error reading POLYLINE entity"));
  std::vector<TDxfRawReader> vertices;
  for (;;) {
    const int code = read_code();
    if (code < 0) fail(QStringLiteral("Error reading POLYLINE entity"));
    if (code != 0) continue;
    if (fLine == QLatin1String("SEQEND")) break;
    if (fLine != QLatin1String("VERTEX")) {
      push_back(fCode, fLine);  // the next entity: this polyline never ended
      fail(QStringLiteral("Error reading POLYLINE entity"));
    }
    TDxfRawReader v;
    // read_raw rather than read_raw_entity: the layer of a single vertex is ignored and must not
    // add a layer.
    if (!read_raw(0, v)) fail(QStringLiteral("Error reading POLYLINE entity"));
    vertices.push_back(v);
  }
  const int flags = raw.flag_70;
  std::unique_ptr<TDxfEntityPolyline> entity;
  if (flags & 16) {
    TDxfVertexList list;
    for (const auto& v : vertices) {
      if (!(v.flag_70 & 64)) fail(QStringLiteral("Error reading POLYLINE entity"));
      list.push_back({v.p1, 0});
    }
    // A grid of 3 by 4 needs exactly 12 vertices. With another number no entity is returned and
    // none is added, without an error.
    if (raw.flag_71 * raw.flag_72 != int(list.size())) return nullptr;
    const int n = int(list.size());
    // Of the flags 1 and 32 are passed on, the closing of the mesh in its two directions.
    entity = std::make_unique<TDxfEntityMesh>(n, raw.flag_71, raw.flag_72, std::move(list), flags & 33, raw.colour);
  } else if (flags & 64) {
    TDxfVertexList list;
    TDxfFaceArray faces;
    for (const auto& v : vertices) {
      // Both bits, 64 and 128, mark a vertex with a position; 128 alone marks a face, which holds
      // only numbers of vertices. The test for both has to come first, since the second one would
      // match as well.
      if ((v.flag_70 & 192) == 192) {
        if (int(list.size()) >= kMaxVertices)
          fail(QStringLiteral("Polyline contained more than %1 vertices").arg(kMaxVertices));
        list.push_back({v.p1, 0});
      } else if (v.flag_70 & 128) {
        TDxfPolyFace face;
        const int idx[] = {v.flag_71, v.flag_72, v.flag_73, v.flag_74};
        // Vertex numbers in the file start at 1, and a negative one marks an invisible edge: -3
        // becomes index 2. An unused fourth number, 0, becomes -1.
        for (int k = 0; k < 4; ++k) face.nf[k] = std::abs(idx[k]) - 1;
        faces.push_back(face);
      } else {
        fail(QStringLiteral("Error reading POLYLINE entity"));
      }
    }
    const int n = int(list.size()), nf = int(faces.size());
    entity = std::make_unique<TDxfEntityFaceMesh>(n, nf, std::move(list), std::move(faces), raw.colour);
  } else {
    if (int(vertices.size()) > kMaxVertices)
      fail(QStringLiteral("Polyline contained more than %1 vertices").arg(kMaxVertices));
    TDxfVertexList list;
    for (const auto& v : vertices) list.push_back({v.p1, v.fv2});
    const int n = int(list.size());
    entity = std::make_unique<TDxfEntityPolyline>(raw.OCS_Z, n, std::move(list), raw.colour, (flags & 1) && n > 2);
  }
  entity->LineWt = raw.linewt;
  return entity;
}

std::unique_ptr<TDxfEntity> TDxfReader::read_insert(int& layer) {
  TDxfRawReader raw;
  layer = read_raw_entity(0, raw);
  if (layer < 0) fail(QStringLiteral("Error reading INSERT entity"));
  TDxfAttribArray attribs;
  // Attributes follow only if group 66 says so. They end with SEQEND; if another entity comes
  // first, it is handed back and the insert is kept with the attributes found so far.
  if (raw.attflag == 1) {
    for (;;) {
      const int code = read_code();
      if (code != 0) fail(QStringLiteral("Error reading INSERT entity"));
      if (fLine == QLatin1String("SEQEND")) break;
      if (fLine != QLatin1String("ATTRIB")) {
        push_back(fCode, fLine);
        break;
      }
      TDxfRawReader a;
      if (read_raw_entity(0, a) < 0) fail(QStringLiteral("Error reading INSERT entity"));
      attribs.push_back(std::make_unique<TDxfEntityAttrib>(
          a.OCS_Z, a.p1, a.p2, a.tagstr, a.namestr, a.flag_70, a.flag_72, a.rad_hgt, a.colour));
      attribs.back()->LineWt = a.linewt;
    }
  }
  // A factor of 0 counts as not given and becomes 1, since a scale of 0 would flatten the block.
  const TDxfPoint3D scale{raw.fv1 == 0 ? 1 : raw.fv1, raw.fv2 == 0 ? 1 : raw.fv2, raw.fv3 == 0 ? 1 : raw.fv3};
  fAngleUsed = true;
  auto entity = std::make_unique<TDxfEntityInsert>(raw.OCS_Z, raw.p1, scale, raw.angle1, raw.colour,
                                                   std::move(attribs), raw.namestr, fBlockList.get());
  entity->LineWt = raw.linewt;
  return entity;
}

// Reading stops at 91, the number of boundary paths, whose value is still current for
// read_integer. The paths follow, each leaving the pair behind it available for the peek that
// looks for the next 92.
std::unique_ptr<TDxfEntity> TDxfReader::read_hatch(int& layer) {
  TDxfRawReader raw;
  layer = read_raw_entity(91, raw);
  if (layer < 0) fail(QStringLiteral("Error reading HATCH entity"));
  const int count = read_integer();
  TDxfBoundaries bounds;
  // A path starts with its 92; where none follows, the count promised more than there is.
  for (int i = 0; i < count && peek_code() == 92; ++i) bounds.push_back(read_boundary());
  TDxfRawReader rest;
  // Passes over what follows the paths, up to the next entity; the values gathered in rest are not
  // used.
  if (!read_raw(0, rest)) fail(QStringLiteral("Error reading HATCH entity"));
  auto entity = std::make_unique<TDxfEntityHatch>(raw.OCS_Z, std::move(bounds), raw.colour);
  entity->LineWt = raw.linewt;
  return entity;
}

// A path comes in one of two forms, chosen by bit 2 of its style: a list of separate edges, or a
// polyline that is turned into such edges here. Either way the caller gets only edges. On return
// the first pair that does not belong to the path has been handed back.
TDxfBoundary TDxfReader::read_boundary() {
  TDxfBoundary b;
  if (read_code() != 92) {
    if (fCode >= 0) push_back(fCode, fLine);
    return b;
  }
  b.style = read_integer();
  b.polyline = b.style & 2;
  if (!b.polyline) {
    int count = 0;
    while (read_code() >= 0 && fCode != 72)
      if (fCode == 93) count = read_integer();
    // The 72 met here is already the type of the first edge, and read_edge looks for it itself.
    if (fCode == 72) push_back(fCode, fLine);
    for (int i = 0; i < count && peek_code() >= 0; ++i) {
      const TDxfEdge e = read_edge();
      // An edge of an unsupported type has no style set and is left out.
      if (e.style >= 0) b.edges.push_back(e);
    }
  } else {
    bool closed = false;
    int count = 0;
    while (read_code() >= 0 && fCode != 10) {
      if (fCode == 73) closed = read_integer() > 0;
      else if (fCode == 93) count = read_integer();
    }
    if (fCode == 10 && count > 0) {
      // prev is the vertex whose outgoing edge is still open. The edge can be made only when the
      // next vertex is known, and the bulge written after a vertex belongs to the edge that leaves
      // it.
      TDxfVertex prev;
      prev.p.x = read_double();
      if (read_code() == 20) prev.p.y = read_double();
      const TDxfPoint3D first = prev.p;
      auto addEdge = [&](const TDxfVertex& from, const TDxfPoint3D& to) {
        TDxfEdge e;
        e.start = from.p;
        e.stop = to;
        // A bulge of practically 0 is a straight edge (style 1), for which no centre exists.
        // Otherwise the edge is an arc (style 2), counter-clockwise for a positive bulge.
        if (std::fabs(from.bulge) <= 1e-12) {
          e.style = 1;
        } else {
          e.style = 2;
          e.ctr = from.Center(to);
          e.ccw = from.bulge > 0;
        }
        b.edges.push_back(e);
      };
      for (int i = 1; i < count; ++i) {
        // The bulge is optional. If it is there, one more pair has to be read to reach the 10 of
        // the next vertex.
        if (read_code() == 42) {
          prev.bulge = read_double();
          read_code();
        }
        if (fCode != 10) break;
        TDxfVertex v;
        v.p.x = read_double();
        if (read_code() == 20) v.p.y = read_double();
        addEdge(prev, v.p);
        prev = v;
      }
      // The last vertex's bulge follows it: the closing edge takes it.
      if (read_code() == 42) prev.bulge = read_double();
      else if (fCode >= 0) push_back(fCode, fLine);
      // A square of four vertices has three edges by now, and the fourth is added here. Where the
      // first point was repeated at the end, the outline is closed already and an edge of length 0
      // would result.
      if (closed && b.edges.size() >= 2 && !SamePoint(prev.p, first)) addEdge(prev, first);
    }
  }
  b.edgecount = int(b.edges.size());
  // Passes over the references to source objects (97 and 330) and a left-over bulge, so that the
  // hatch reader finds the next 92 or the end of its paths.
  while (read_code() == 42 || fCode == 97 || fCode == 330) {}
  if (fCode >= 0) push_back(fCode, fLine);
  return b;
}

TDxfEdge TDxfReader::read_edge() {
  TDxfEdge e;
  while (read_code() >= 0 && fCode != 72) {}
  if (fCode != 72) return e;
  const int type = read_integer();
  if (type == 1 || type == 2) {
    fAngleUsed = true;
    double r = 0, sa = 0, ea = 0;
    // The number of pairs is fixed by the type: a line has 10, 20, 11 and 21, an arc 10, 20, 40,
    // 50, 51 and 73. Codes 10 and 20 are the start of a line but the centre of an arc.
    for (int i = 0; i < (type == 1 ? 4 : 6); ++i) {
      if (read_code() < 0) return {};
      switch (fCode) {
        case 10: (type == 1 ? e.start.x : e.ctr.x) = read_double(); break;
        case 20: (type == 1 ? e.start.y : e.ctr.y) = read_double(); break;
        case 11: e.stop.x = read_double(); break;
        case 21: e.stop.y = read_double(); break;
        case 40: r = read_double(); break;
        case 50: sa = read_double(); break;
        case 51: ea = read_double(); break;
        case 73: e.ccw = read_integer() > 0; break;
        default: break;
      }
    }
    e.style = type;
    if (type == 2) {
      // A clockwise edge keeps its angles counted clockwise: they are mirrored here.
      if (!e.ccw) sa = -sa, ea = -ea;
      e.start = AddPoints(e.ctr, {r * std::cos(sa * M_PI / 180), r * std::sin(sa * M_PI / 180), 0});
      e.stop = AddPoints(e.ctr, {r * std::cos(ea * M_PI / 180), r * std::sin(ea * M_PI / 180), 0});
    }
    return e;
  }
  const char* kind = type == 3 ? "elliptical arc" : type == 4 ? "spline" : "unknown";
  add_skipped(QStringLiteral("Unsupported hatch edge of type %1 (%2)").arg(type).arg(QLatin1String(kind)));
  // Goes on to the next edge's type or to the end of the edge list and hands that pair back, so
  // that one unsupported edge does not throw the following ones out of step.
  while (read_code() >= 0 && fCode != 72 && fCode != 97 && fCode != 330) {}
  if (fCode >= 0) push_back(fCode, fLine);
  return e;
}

// Keeps one line "name=count" for each kind in the caller's list: the first DIMENSION adds
// "DIMENSION=1", the second turns it into "DIMENSION=2". SECTION and TABLE are structure, not
// objects, and are not counted.
void TDxfReader::add_skipped(const QString& name) {
  if (!skipped || name == QLatin1String("SECTION") || name == QLatin1String("TABLE")) return;
  const auto it = fSkippedAt.constFind(name);
  // The remembered index is trusted only if the line there still begins with this name, as the
  // list belongs to the caller and also holds warnings. Otherwise a new line is started.
  if (it == fSkippedAt.cend() || *it >= skipped->size() || !(*skipped)[*it].startsWith(name + u'=')) {
    fSkippedAt.insert(name, skipped->size());
    skipped->append(name + QStringLiteral("=1"));
    return;
  }
  QString& line = (*skipped)[*it];
  line = name + u'=' + QString::number(line.mid(name.size() + 1).toLongLong() + 1);
}

void TDxfReader::summarize() {
  if (!skipped) return;
  static const char* const kUnits[] = {"inch", "feet", "miles", "mm", "cm", "m", "km", "µinch", "mils", "yards",
                                       "angstroms", "nm", "µm", "dm", "decameter", "hectometer", "gigameter", "AU",
                                       "light years", "parsecs"};
  QString unit = fUnitsI >= 1 && fUnitsI <= 20 ? QString::fromUtf8(kUnits[fUnitsI - 1])
                                                : QStringLiteral("not specified, using mm");
  // Only 0 (not given), 1 (inch) and 4 (mm) pass without remark; another unit is named as
  // unsupported.
  if (fUnitsI != 0 && fUnitsI != 1 && fUnitsI != 4) unit = QStringLiteral("unsupported (") + unit + QStringLiteral("), using mm");
  // Repeats the choice made in LineWt() but without its fallback of 0.1, so that the text can tell
  // a given width from a missing one.
  double width = fWidthPL > 0 ? fWidthPL : fWidthT > 0 ? fWidthT : 0;
  if (Units() == 1) width *= 25.4;
  const QString widthText = width > 0 ? FormatFloat(QStringLiteral("0.0##"), width) + QStringLiteral(" mm")
                                      : QStringLiteral("not specified, using 0.10 mm");
  QStringList lines{QStringLiteral("Unit of measure: ") + unit, QStringLiteral("Default line width: ") + widthText,
                    QStringLiteral("Layers encountered: %1").arg(Layers.size())};
  qsizetype total = 0;
  for (const auto& layer : Layers) {
    lines.append(QStringLiteral("  Layer: ") + layer->name());
    for (const auto& list : layer->EntityLists) {
      lines.append(QStringLiteral("    ") + list->DisplayName() + QStringLiteral(" entities: %1").arg(list->num_entities()));
      total += list->num_entities();
    }
  }
  lines.append(QStringLiteral("Total entities encountered: %1").arg(total));
  lines.append(QString());
  lines.append(QStringLiteral("Ignored object counts:"));
  *skipped = lines + *skipped;
  // The lines put in front have shifted the old ones, so the remembered indexes no longer fit.
  fSkippedAt.clear();
}

// ---------------------------------------------------------------------------------------------
// The image's readers.

std::unique_ptr<TDxfImage> TDxfImage::create_from_stream(QIODevice& s, QStringList* skippedList, const QString& aname) {
  auto image = std::make_unique<TDxfImage>(QFileInfo(aname).fileName());
  TDxfReader reader(s);
  // Has to be set before read_file, which otherwise shows its errors in message boxes and writes
  // no summary.
  reader.set_skipped_list(skippedList);
  reader.read_file();
  image->emax = reader.get_max_extent();
  image->emin = reader.get_min_extent();
  image->layer_lists = reader.release_control_of_layers();
  // Goes to the image together with the layers, as the inserts in them were built with a pointer
  // to this block list.
  image->fBlocks = reader.release_control_of_blocks();
  image->units = reader.Units();
  image->LineWt = reader.LineWt();
  return image;
}

std::unique_ptr<TDxfImage> TDxfImage::create_from_file(const QString& aname, QStringList* skippedList) {
  QFile file(aname);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(aname, file.errorString()));
  // The path is passed on only for the image's name, which is its file name part.
  return create_from_stream(file, skippedList, aname);
}
