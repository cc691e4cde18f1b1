// Reading and writing the package's JSON text.
#include "exchange/CircuitData.h"
#include "platform/AppPaths.h"
#include "exchange/JsonRecord.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/Json.h"
#include "platform/JsonProps.h"
#include "platform/Messages.h"

#include <QIODevice>
#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>

#include <cmath>

using namespace Qt::StringLiterals;
using cdpackage::TCDMatl;
using cdpackage::TCDMatlAttr;

namespace {

// Packages that were read may spell a function in other letter case, so the writer's choices by
// function go through here.
bool sameText(const QString& a, const char* b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Every string element of an array, in order; other elements are passed over whole. A lone
// string counts as a list of one where `single` allows it.
QStringList readStrings(JsonReader& r, bool single = false) {
  QStringList result;
  r.Read();
  // Without `single`, a lone string falls to the next test and gives an empty list.
  if (single && r.TokenType() == JsonToken::String) return {r.Value()};
  if (r.TokenType() != JsonToken::StartArray) {
    r.Skip();
    return result;
  }
  while (r.Read() && r.TokenType() != JsonToken::EndArray) {
    if (r.TokenType() == JsonToken::String) result << r.Value();
    // Takes a nested array or object to its end. Otherwise the loop would walk into it, pick up
    // its strings and stop at the inner closing bracket.
    r.Skip();
  }
  return result;
}

// A whole number from an integer token or a string holding one.
bool wholeNumber(JsonReader& r, bool strings, int32_t& v) {
  if (r.TokenType() != JsonToken::Integer && !(strings && r.TokenType() == JsonToken::String))
    return false;
  bool ok = false;
  // Parsed in 64 bits so that the range can be tested: 3000000000 is refused here instead of
  // wrapping to a negative number. On failure v keeps its former value, which the callers have to
  // allow for.
  const qlonglong n = r.Value().trimmed().toLongLong(&ok);
  if (!ok || n < INT32_MIN || n > INT32_MAX) return false;
  v = static_cast<int32_t>(n);
  return true;
}

// Collects the whole numbers of an array and passes over the rest. With `strings` set, [21, "24",
// "x"] gives 21 and 24; without it, just 21. The slash sheets of a material use the tolerant form,
// the coordinates of a section the strict one.
std::vector<int32_t> readIntegers(JsonReader& r, bool strings) {
  std::vector<int32_t> result;
  r.Read();
  int32_t v = 0;
  if (r.TokenType() != JsonToken::StartArray) {
    // A lone value counts as a list of one only in the tolerant form; otherwise the list stays
    // empty.
    if (strings && wholeNumber(r, strings, v)) result.push_back(v);  // a lone value
    r.Skip();
    return result;
  }
  while (r.Read() && r.TokenType() != JsonToken::EndArray) {
    if (wholeNumber(r, strings, v)) result.push_back(v);
    r.Skip();
  }
  return result;
}

// The records hold singles, so digits beyond about the seventh are lost here.
float readSingle(JsonReader& r) {
  return static_cast<float>(r.ReadAsDouble());
}
// Yields 0 or 1 and never -1, so -1 in a field means that its key was not read.
int32_t readTri(JsonReader& r) {
  return ReadJsonBool(r) ? 1 : 0;
}

// Tries the form with milliseconds first, then the one without. Text that fits neither gives an
// invalid date, which stands for "none", and raises no error.
QDateTime readDate(JsonReader& r) {
  const QString s = r.ReadAsString().trimmed();
  QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODate);
  return t;
}

// --- writing ---------------------------------------------------------------------------------

bool blank(const QString& s) {
  // Text made of white space alone counts as blank. Materials and colours are written by this
  // stricter test through writeNotBlank, the other records by writeText, which drops only the
  // empty string.
  return s.trimmed().isEmpty();
}
void writeText(JsonWriter& w, const char* name, const QString& v) {
  if (!v.isEmpty()) WriteJsonProp(w, QLatin1String(name), v);
}
void writeNotBlank(JsonWriter& w, const char* name, const QString& v) {
  if (!blank(v)) WriteJsonProp(w, QLatin1String(name), v);
}
// A single goes out when it is greater than zero before rounding (0.00004 writes as 0).
void writeSingle(JsonWriter& w, const char* name, float v) {
  // The test also drops negative values and NaN, for which every comparison is false.
  if (v > 0) WriteJsonProp(w, QLatin1String(name), v);
}
void writeCount(JsonWriter& w, const char* name, int32_t v) {
  if (v > 0) WriteJsonProp(w, QLatin1String(name), v);
}
// Keeps the three states apart: -1 writes nothing, 0 writes false, 1 writes true.
void writeTri(JsonWriter& w, const char* name, int32_t v) {
  if (v >= 0) WriteJsonProp(w, QLatin1String(name), v > 0);
}
// False is left out, since the reader takes an absent flag as false. Not fit for a field whose
// default is true; see TCDConfigStack::Write.
void writeFlag(JsonWriter& w, const char* name, bool v) {
  if (v) WriteJsonProp(w, QLatin1String(name), true);
}
// Writes the member even for an empty list, giving []. Use writeStringsIfAny where an empty list
// should leave no trace.
void writeStrings(JsonWriter& w, const char* name, const QStringList& list) {
  w.Name(QLatin1String(name));
  w.StartArray();
  for (const QString& s : list) w.String(s);
  w.EndArray();
}
void writeStringsIfAny(JsonWriter& w, const char* name, const QStringList& list) {
  if (!list.isEmpty()) writeStrings(w, name, list);
}
// Like writeStrings, this puts out an empty array for an empty list.
void writeIntegers(JsonWriter& w, const char* name, const std::vector<int32_t>& list) {
  w.Name(QLatin1String(name));
  w.StartArray();
  for (int32_t v : list) w.Integer(v);
  w.EndArray();
}
// The registry form: upper-case digits in braces.
QString newGuidText() {
  return newGuid().toString(QUuid::WithBraces).toUpper();
}

// Member names must be unique for strict readers, while a package read may name two products,
// materials or sub-materials alike: the first of a name is written, as the lookups take the first.
bool firstOfName(QSet<QString>& written, const QString& name) {
  // Compares with regard to case, so "Fr4" and "FR4" both pass. A name is taken as soon as it is
  // asked for, so callers must test for an empty record first; otherwise that record would use up
  // the name and a later, filled one would be lost.
  if (written.contains(name)) return false;
  written.insert(name);
  return true;
}

// Tells whether a function is among those that carry a given member; TCDLayer::Write uses it for
// the members that only some layers have.
bool functionIn(const QString& f, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (sameText(f, n)) return true;
  return false;
}

}  // namespace

QString CDDateText(const QDateTime& time) {
  // The offset is the one in force now, not at the date written. The instant stays the same: with
  // the clock at +02:00, 10:00 UTC goes out as 12:00 with "+02:00".
  const int offset = currentDateTime().offsetFromUtc();
  const QDateTime t = time.toOffsetFromUtc(offset);
  // The absolute value keeps the sign out of the divisions: -12600 seconds give 210 minutes,
  // written as "-03:30".
  const int minutes = std::abs(offset) / 60;
  return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
         (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2")
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// --- reading ---------------------------------------------------------------------------------
// One line a key: the tables of keys read best as tables.
// clang-format off

void TCDHdr::Create(JsonReader& r, QStringList& msgs) {
  // Starting from a cleared record means that nothing of an earlier use survives, and that a
  // member given twice ends with the second object alone.
  Clear();
  // The pattern of the readers below: readJsonRecord hands each key to the lambda. It must consume
  // the value and return true, or leave the value untouched and return false, which has the key
  // reported with the prefix given here and passed over. Returning true without reading the value
  // would put the reader out of step.
  readJsonRecord(r, msgs, u"Unknown property ignored: ottp|information: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "company"_L1)) Company = r.ReadAsString();
    else if (jsonKeyIs(k, "created"_L1)) Created = readDate(r);
    else if (jsonKeyIs(k, "description"_L1)) Descr = r.ReadAsString();
    else if (jsonKeyIs(k, "editor_software"_L1)) Editor = r.ReadAsString();
    else if (jsonKeyIs(k, "person"_L1)) Person = r.ReadAsString();
    else if (jsonKeyIs(k, "project"_L1)) Project = r.ReadAsString();
    else if (jsonKeyIs(k, "updated"_L1)) Updated = readDate(r);
    else if (jsonKeyIs(k, "version"_L1)) r.SkipValue();
    else return false;
    return true;
  });
}

// The coordinates are taken from integer tokens alone; a number written as a string is passed
// over.
void TCDSection::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unknown property ignored: circuitdata|sections: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "name"_L1)) Name = r.ReadAsString();
    else if (jsonKeyIs(k, "in_x"_L1)) X = readIntegers(r, false);
    else if (jsonKeyIs(k, "in_y"_L1)) Y = readIntegers(r, false);
    else if (jsonKeyIs(k, "mm2"_L1)) Area = readSingle(r);
    else return false;
    return true;
  });
}

// Clearing wipes the whole record, the name included, so the name is saved first and put back.
// Callers must set Name before the call.
void TCDSubMatl::Create(JsonReader& r, QStringList& msgs) {
  const QString name = Name;  // the member name, set by the caller
  Clear();
  Name = name;
  readJsonRecord(r, msgs, u"Unknown property ignored: circuitdata|layers|sub_material_thickness: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "minimum_thickness"_L1)) MinThk = readSingle(r);
    else if (jsonKeyIs(k, "maximum_thickness"_L1)) MaxThk = readSingle(r);
    else return false;
    return true;
  });
}

// Touch-ups are a tri-state, so an explicit false in the package survives reading and writing.
void TCDLayAttr::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unknown property ignored: circuitdata|layers|layer_attributes: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "minimum_track_width"_L1)) MinTrack = readSingle(r);
    else if (jsonKeyIs(k, "minimum_spacing_width"_L1)) MinClear = readSingle(r);
    else if (jsonKeyIs(k, "conductive_function"_L1)) Style = r.ReadAsString();
    else if (jsonKeyIs(k, "polarity"_L1)) Polarity = r.ReadAsString();
    else if (jsonKeyIs(k, "color"_L1)) Color = r.ReadAsString();
    else if (jsonKeyIs(k, "allow_touchups"_L1)) TouchOK = readTri(r);
    else if (jsonKeyIs(k, "heating_operations"_L1)) HeatOps = r.ReadAsInt32();
    else if (jsonKeyIs(k, "placement"_L1)) Placement = r.ReadAsString();
    else return false;
    return true;
  });
}

void TCDLayer::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unknown property ignored: circuitdata|layers: "_s, [&](const QString& k) {
    // The flag is needed because 0 is a possible order and also the default of Sequence.
    if (jsonKeyIs(k, "order"_L1)) { Sequence = r.ReadAsInt32(); HasSequence = true; }
    else if (jsonKeyIs(k, "name"_L1)) Name = r.ReadAsString();
    else if (jsonKeyIs(k, "uuid"_L1)) UUID = r.ReadAsString();
    else if (jsonKeyIs(k, "function"_L1)) Style = r.ReadAsString();
    else if (jsonKeyIs(k, "flexible"_L1)) Flex = readTri(r);
    else if (jsonKeyIs(k, "sections"_L1)) Sections = readStrings(r);
    else if (jsonKeyIs(k, "materials"_L1)) Matls = readStrings(r);
    else if (jsonKeyIs(k, "thickness"_L1)) Thick = readSingle(r);
    else if (jsonKeyIs(k, "tolerance_minus"_L1)) TolM = readSingle(r);
    else if (jsonKeyIs(k, "tolerance_plus"_L1)) TolP = readSingle(r);
    else if (jsonKeyIs(k, "coverage"_L1)) Coverage = readSingle(r);
    else if (jsonKeyIs(k, "layer_attributes"_L1)) Attr.Create(r, msgs);
    else if (jsonKeyIs(k, "sub_material_thickness"_L1)) {
      r.Read();
      // The key is known, so a value of the wrong kind is passed over without a message.
      if (r.TokenType() != JsonToken::StartObject) { r.Skip(); return true; }
      // The member names here are data, not fixed keys, so the object is walked by hand. Each
      // m.Create leaves the reader on the closing brace of its own object, and the next Read gives
      // either the next name or the end of this one.
      while (r.Read() && r.TokenType() == JsonToken::PropertyName) {
        TCDSubMatl& m = SubMatls.emplace_back();
        // Taken before Create, which moves the reader on and needs the name to be set. The
        // reference m holds only until the next emplace_back.
        m.Name = r.Value();
        m.Create(r, msgs);
      }
    } else return false;
    return true;
  });
}

// Only "plated" keeps an explicit false; for the other Boolean keys false and absent end up the
// same.
void TCDProcessAttr::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|processes|function_attributes: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "number_of_holes"_L1)) Count = r.ReadAsInt32();
    else if (jsonKeyIs(k, "hole_type"_L1)) Style = r.ReadAsString();
    else if (jsonKeyIs(k, "plated"_L1)) Plated = readTri(r);
    else if (jsonKeyIs(k, "finished_size"_L1)) Size = readSingle(r);
    else if (jsonKeyIs(k, "layer_start"_L1)) LayStart = r.ReadAsString();
    else if (jsonKeyIs(k, "layer_stop"_L1)) LayStop = r.ReadAsString();
    else if (jsonKeyIs(k, "depth"_L1)) Depth = readSingle(r);
    else if (jsonKeyIs(k, "method"_L1)) Method = r.ReadAsString();
    else if (jsonKeyIs(k, "minimum_designed_annular_ring"_L1)) MinRing = readSingle(r);
    else if (jsonKeyIs(k, "press_fit"_L1)) PressFit = ReadJsonBool(r);
    else if (jsonKeyIs(k, "capped"_L1)) Capped = ReadJsonBool(r);
    else if (jsonKeyIs(k, "filled"_L1)) Filled = r.ReadAsString();
    else if (jsonKeyIs(k, "covered"_L1)) Covered = ReadJsonBool(r);
    else if (jsonKeyIs(k, "staggered"_L1)) Stagger = ReadJsonBool(r);
    else if (jsonKeyIs(k, "stacked"_L1)) Stacked = ReadJsonBool(r);
    else if (jsonKeyIs(k, "alivh"_L1)) Alivh = ReadJsonBool(r);
    else if (jsonKeyIs(k, "castellated"_L1)) HalfMoon = ReadJsonBool(r);
    else return false;
    return true;
  });
}

// The attributes are read whatever the function is, even though Write puts them out for holes
// alone.
void TCDProcess::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: ottp|products|circuitdata|processes: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "function"_L1)) Style = r.ReadAsString();
    else if (jsonKeyIs(k, "uuid"_L1)) UUID = r.ReadAsString();
    else if (jsonKeyIs(k, "function_attributes"_L1)) Attr.Create(r, msgs);
    else return false;
    return true;
  });
}

// "breakaway_method" is a known key that is kept for the panel but not for the board, so its value
// is consumed here without a message.
void TCDMetricsBrd::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|metrics|board: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "size_x"_L1)) SizeX = readSingle(r);
    else if (jsonKeyIs(k, "size_y"_L1)) SizeY = readSingle(r);
    else if (jsonKeyIs(k, "area"_L1)) Area = readSingle(r);
    else if (jsonKeyIs(k, "thickness"_L1)) Thick = readSingle(r);
    else if (jsonKeyIs(k, "breakaway_method"_L1)) r.SkipValue();
    else return false;
    return true;
  });
}

// The borders go to compass fields: left is MarginW, right MarginE, top MarginN and bottom
// MarginS. A breakaway method may be a lone string as well as an array; either way it is held as a
// list and written back as an array.
void TCDMetricsPnl::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|metrics|array: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "size_x"_L1)) SizeX = readSingle(r);
    else if (jsonKeyIs(k, "size_y"_L1)) SizeY = readSingle(r);
    else if (jsonKeyIs(k, "boards_x"_L1)) CountX = r.ReadAsInt32();
    else if (jsonKeyIs(k, "boards_y"_L1)) CountY = r.ReadAsInt32();
    else if (jsonKeyIs(k, "boards_total"_L1)) Count = r.ReadAsInt32();
    else if (jsonKeyIs(k, "border_left"_L1)) MarginW = readSingle(r);
    else if (jsonKeyIs(k, "border_right"_L1)) MarginE = readSingle(r);
    else if (jsonKeyIs(k, "border_top"_L1)) MarginN = readSingle(r);
    else if (jsonKeyIs(k, "border_bottom"_L1)) MarginS = readSingle(r);
    else if (jsonKeyIs(k, "board_spacing_x"_L1)) SpaceX = readSingle(r);
    else if (jsonKeyIs(k, "board_spacing_y"_L1)) SpaceY = readSingle(r);
    else if (jsonKeyIs(k, "fiducials_number"_L1)) FidCount = r.ReadAsInt32();
    else if (jsonKeyIs(k, "fiducials_size"_L1)) FidSize = readSingle(r);
    else if (jsonKeyIs(k, "fiducials_shape"_L1)) FidShape = r.ReadAsString();
    else if (jsonKeyIs(k, "breakaway_method"_L1)) Method = readStrings(r, true);
    else if (jsonKeyIs(k, "mouse_bites"_L1)) Mouse = readTri(r);
    else if (jsonKeyIs(k, "tooling_holes_number"_L1)) HoleCount = r.ReadAsInt32();
    else if (jsonKeyIs(k, "tooling_holes_size"_L1)) HoleSize = readSingle(r);
    else if (jsonKeyIs(k, "x_outs_allowed"_L1)) XOutOK = readTri(r);
    else if (jsonKeyIs(k, "x_outs_max_percentage_on_array"_L1)) XOutPct = readSingle(r);
    else if (jsonKeyIs(k, "transplant_board_allowed"_L1)) XplantOK = readTri(r);
    else if (jsonKeyIs(k, "weight"_L1)) Weight = readSingle(r);
    else return false;
    return true;
  });
}

// The nested records add to the same msgs, so messages stay in the order of the text.
void TCDMetrics::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|metrics: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "board"_L1)) Brd.Create(r, msgs);
    else if (jsonKeyIs(k, "array"_L1)) Pnl.Create(r, msgs);
    else return false;
    return true;
  });
}

// Keys must match the package's spelling, not the field's: "desiccant" fills Dessicant.
void TCDLogPkg::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unknown property ignored: circuitdata|logistical|inner_packaging: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "ipc_1601_section_4_2_2_type"_L1)) Style = r.ReadAsString();
    else if (jsonKeyIs(k, "hic"_L1)) Hic = ReadJsonBool(r);
    else if (jsonKeyIs(k, "esd"_L1)) Esd = ReadJsonBool(r);
    else if (jsonKeyIs(k, "desiccant"_L1)) Dessicant = ReadJsonBool(r);
    else if (jsonKeyIs(k, "vacuum"_L1)) Vacuum = ReadJsonBool(r);
    else if (jsonKeyIs(k, "maximum_number_of_arrays"_L1)) MaxQty = r.ReadAsInt32();
    else return false;
    return true;
  });
}

void TCDLogistical::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unknown property ignored: circuitdata|logistical: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "inner_packaging"_L1)) Pkg.Create(r, msgs);
    else return false;
    return true;
  });
}

// Clear leaves Outer and Inner true, so absent means true for these two, unlike the other flags of
// the package. Only an explicit false changes them.
void TCDConfigStack::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|configuration|stackup: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "locked"_L1)) Locked = ReadJsonBool(r);
    else if (jsonKeyIs(k, "ordered_outer_layers"_L1)) Outer = ReadJsonBool(r);
    else if (jsonKeyIs(k, "ordered_inner_layers"_L1)) Inner = ReadJsonBool(r);
    else if (jsonKeyIs(k, "file_name"_L1)) Filename = r.ReadAsString();
    else return false;
    return true;
  });
}

// The serial number details are taken even when "serial_number" is false or absent; Write then
// drops them.
void TCDConfigMark::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|configuration|markings: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "layers"_L1)) Layers = readStrings(r);
    else if (jsonKeyIs(k, "date_code"_L1)) DateCode = r.ReadAsString();
    else if (jsonKeyIs(k, "manufacturer_identification"_L1)) ManufID = ReadJsonBool(r);
    else if (jsonKeyIs(k, "standards"_L1)) Stds = readStrings(r);
    else if (jsonKeyIs(k, "serial_number"_L1)) SerNr = ReadJsonBool(r);
    else if (jsonKeyIs(k, "serial_number_format"_L1)) SerNrFmt = r.ReadAsString();
    else if (jsonKeyIs(k, "serial_number_start"_L1)) SerNrStart = r.ReadAsInt32();
    else if (jsonKeyIs(k, "serial_number_increase_by"_L1)) SerNrStep = r.ReadAsInt32();
    else return false;
    return true;
  });
}

// Two families of keys lead to the same fields: the ipc_6010 ones and the ipc_6012 or ipc_a600
// ones. When a text holds both for one field, the later one wins. Write knows only the second
// family, so a package is converted on its way through.
void TCDConfigStd::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  // The classes are kept as text, while these keys hold integers: "ipc_6010_annular_ring_level"
  // with 3 sets Ring2 to "3", which goes out as "ipc_6012_annular_ring_class".
  const auto integerText = [&r] { return QString::number(r.ReadAsInt32()); };
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|configuration|standards: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "comply_with"_L1)) Comply = readStrings(r);
    else if (jsonKeyIs(k, "ipc_a600_class"_L1)) IpcA600 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6010_class"_L1)) IpcA600 = integerText();
    else if (jsonKeyIs(k, "ipc_6012_class"_L1)) IPC6012 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6012_compliance_class"_L1)) Comply2 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6010_compliance_level"_L1)) Comply2 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6012_copper_plating_thickness_class"_L1)) Plate2 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6010_copper_plating_thickness_level"_L1)) Plate2 = integerText();
    else if (jsonKeyIs(k, "ipc_6012_annular_ring_class"_L1)) Ring2 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6010_annular_ring_level"_L1)) Ring2 = integerText();
    else if (jsonKeyIs(k, "ipc_6012_conductor_spacing_class"_L1)) Space2 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6010_conductor_spacing_level"_L1)) Space2 = integerText();
    else if (jsonKeyIs(k, "ipc_6012_conductor_width_class"_L1)) Track2 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6010_conductor_width_level"_L1)) Track2 = integerText();
    else if (jsonKeyIs(k, "ipc_6013_class"_L1)) IPC6013 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6013_compliance_class"_L1)) Comply3 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6013_copper_plating_thickness_class"_L1)) Plate3 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6013_annular_ring_class"_L1)) Ring3 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6013_conductor_spacing_class"_L1)) Space3 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6013_conductor_width_class"_L1)) Track3 = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_6018"_L1)) IPC6018 = readTri(r);
    else return false;
    return true;
  });
}

// All but the impedance are tri-states, so a test that is refused can be told from one that isn't
// mentioned.
void TCDConfigTest::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|configuration|testing: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "netlist"_L1)) Netlist = readTri(r);
    else if (jsonKeyIs(k, "allow_generate_netlist"_L1)) NetGen = readTri(r);
    else if (jsonKeyIs(k, "hipot"_L1)) Hipot = readTri(r);
    else if (jsonKeyIs(k, "4_wire"_L1)) Wire4 = readTri(r);
    else if (jsonKeyIs(k, "ist"_L1)) Ist = readTri(r);
    else if (jsonKeyIs(k, "impedance"_L1)) Imp = r.ReadAsString();
    else return false;
    return true;
  });
}

void TCDConfigMod::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|configuration|allowed_modifications: "_s, [&](const QString& k) {
    // The Boolean key and the text key below share DeadPad. True becomes "all"; false is read, to
    // move the reader on, but leaves alone whatever the other key has set.
    if (jsonKeyIs(k, "dead_pad_removal"_L1)) { if (ReadJsonBool(r)) DeadPad = u"all"_s; }
    else if (jsonKeyIs(k, "non_functional_pad_removal"_L1)) DeadPad = r.ReadAsString();
    else if (jsonKeyIs(k, "add_copper_balancing"_L1)) CuBal = readTri(r);
    else if (jsonKeyIs(k, "add_copper_balancing_on_array"_L1)) CuBalPnl = readTri(r);
    else if (jsonKeyIs(k, "add_tear_drops"_L1)) TearDrop = readTri(r);
    else if (jsonKeyIs(k, "resize_vias"_L1)) Vias = readTri(r);
    else return false;
    return true;
  });
}

void TCDConfig::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata|configuration: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "stackup"_L1)) Stackup.Create(r, msgs);
    else if (jsonKeyIs(k, "markings"_L1)) Marking.Create(r, msgs);
    else if (jsonKeyIs(k, "standards"_L1)) Stds.Create(r, msgs);
    else if (jsonKeyIs(k, "testing"_L1)) Test.Create(r, msgs);
    else if (jsonKeyIs(k, "allowed_modifications"_L1)) Mods.Create(r, msgs);
    else if (jsonKeyIs(k, "country_of_origin"_L1)) {
      // The first code or name that names a country wins; the alliance flags are derived.
      QStringList ignored;
      // The prefix covers both the two-letter and the three-letter code. If the first one met
      // names no known country, COO is still cyUnknown and the next one is tried. As the lambda
      // returns true for each key, no message arises from this object.
      readJsonRecord(r, ignored, QString(), [&](const QString& c) {
        if (COO == cyUnknown && c.startsWith("iso_3166_1_alpha"_L1, Qt::CaseInsensitive))
          COO = Iso3166FromString(r.ReadAsString());
        else
          r.SkipValue();
        return true;
      });
    } else return false;
    return true;
  });
}

namespace cdpackage {

// Most numbers use the typed reads, which raise an error on a value they can't take. The standard
// and the slash sheets are more lenient: they accept strings and drop what is no whole number.
void TCDMatlAttr::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unknown property ignored: ottp|custom|materials|circuitdata|attributes: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "ipc_standard"_L1)) {
      // Steps onto the value, since wholeNumber looks at the current token and doesn't move the
      // reader.
      r.Read();
      // A failed wholeNumber leaves Std as it was, so the reset is needed in case the key came
      // before with a usable value. The string "4101" and the number 4101 both give 4101.
      if (!wholeNumber(r, true, Std)) Std = 0;
      // Passes over the rest of the value if it is an array or object.
      r.Skip();
    }
    else if (jsonKeyIs(k, "ipc_slash_sheet"_L1)) SlashSheet = readIntegers(r, true);
    else if (jsonKeyIs(k, "tg_min"_L1)) TgMin = r.ReadAsInt32();
    else if (jsonKeyIs(k, "td_min"_L1)) TdMin = r.ReadAsInt32();
    else if (jsonKeyIs(k, "resin"_L1)) Resin = r.ReadAsString();
    else if (jsonKeyIs(k, "resin_content"_L1)) ResinPct = readSingle(r);
    else if (jsonKeyIs(k, "flame_retardent"_L1)) FlameRet = r.ReadAsString();
    else if (jsonKeyIs(k, "woven_reinforcement"_L1)) Woven = readTri(r);
    else if (jsonKeyIs(k, "filler"_L1)) Filler = readStrings(r);
    else if (jsonKeyIs(k, "reinforcement"_L1)) Reinforce = r.ReadAsString();
    else if (jsonKeyIs(k, "thickness"_L1)) Thick = readSingle(r);
    else if (jsonKeyIs(k, "dk"_L1)) Dk = readSingle(r);
    else if (jsonKeyIs(k, "cti"_L1)) CTI = readSingle(r);
    else if (jsonKeyIs(k, "frequency"_L1)) Freq = readSingle(r);
    else if (jsonKeyIs(k, "df"_L1)) Df = readSingle(r);
    else if (jsonKeyIs(k, "t260"_L1)) T260 = readSingle(r);
    else if (jsonKeyIs(k, "t280"_L1)) T280 = readSingle(r);
    else if (jsonKeyIs(k, "t300"_L1)) T300 = readSingle(r);
    else if (jsonKeyIs(k, "mot"_L1)) Mot = readSingle(r);
    else if (jsonKeyIs(k, "z_cte"_L1)) Zcte = readSingle(r);
    else if (jsonKeyIs(k, "z_cte_before_tg"_L1)) ZctePre = readSingle(r);
    else if (jsonKeyIs(k, "z_cte_after_tg"_L1)) ZctePost = readSingle(r);
    else if (jsonKeyIs(k, "dielectric_breakdown"_L1)) Breakdown = readSingle(r);
    else if (jsonKeyIs(k, "water_absorption"_L1)) Absorb = readSingle(r);
    else if (jsonKeyIs(k, "thermal_conductivity"_L1)) TCond = readSingle(r);
    else if (jsonKeyIs(k, "volume_resistivity"_L1)) Resist = readSingle(r);
    else if (jsonKeyIs(k, "electric_strength"_L1)) EStrength = readSingle(r);
    else if (jsonKeyIs(k, "foil_roughness"_L1)) Roughness = r.ReadAsString();
    else if (jsonKeyIs(k, "ipc_sm_840_class"_L1)) SM840 = r.ReadAsString();
    else if (jsonKeyIs(k, "finish"_L1)) Finish = r.ReadAsString();
    else return false;
    return true;
  });
}

// The key of the material is its member name and lives through the clearing in the same way as the
// name of a sub-material. It is separate from Name, which the "name" member fills and which may
// differ or be absent.
void TCDMatl::Create(JsonReader& r, QStringList& msgs) {
  const QString key = PropName;  // the member name, set by the caller
  Clear();
  PropName = key;
  readJsonRecord(r, msgs, u"Unknown property ignored: ottp|custom|materials|circuitdata: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "version"_L1)) Version = readSingle(r);
    else if (jsonKeyIs(k, "circuitdata_material_db_id"_L1)) ID = r.ReadAsString();
    else if (jsonKeyIs(k, "function"_L1)) Style = r.ReadAsString();
    else if (jsonKeyIs(k, "group"_L1)) Substyle = r.ReadAsString();
    else if (jsonKeyIs(k, "manufacturer"_L1)) Manuf = r.ReadAsString();
    else if (jsonKeyIs(k, "name"_L1)) Name = r.ReadAsString();
    else if (jsonKeyIs(k, "flexible"_L1)) Flex = readTri(r);
    else if (jsonKeyIs(k, "link"_L1)) URL = r.ReadAsString();
    else if (jsonKeyIs(k, "remark"_L1)) Cmt = r.ReadAsString();
    else if (jsonKeyIs(k, "additional"_L1)) Addl = r.ReadAsString();
    else if (jsonKeyIs(k, "verified"_L1)) Verified = ReadJsonBool(r);
    else if (jsonKeyIs(k, "accept_equivalent"_L1)) EquivOK = readTri(r);
    else if (jsonKeyIs(k, "ul94"_L1)) UL94 = r.ReadAsString();
    else if (jsonKeyIs(k, "attributes"_L1)) Attr.Create(r, msgs);
    else return false;
    return true;
  });
}

}  // namespace cdpackage

// "value_type" goes to Style, so Style tells how Value is to be read.
void TCDColor::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unknown property ignored: ottp|custom|colors: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "name"_L1)) Name = r.ReadAsString();
    else if (jsonKeyIs(k, "value_type"_L1)) Style = r.ReadAsString();
    else if (jsonKeyIs(k, "value"_L1)) Value = r.ReadAsString();
    else return false;
    return true;
  });
}

// clang-format on

// Object elements of an array, each one record, in order; other elements are passed over.
template <typename Record>
static void readRecords(JsonReader& r, QStringList& msgs, std::vector<Record>& list) {
  // Steps onto the value; anything but an array is passed over and leaves the list as it was.
  r.Read();
  if (r.TokenType() != JsonToken::StartArray) {
    r.Skip();
    return;
  }
  for (;;) {
    // Looks ahead without moving, because a record's Create expects the reader before the object.
    // Reading the opening brace here would take it away from the record.
    const JsonToken next = r.PeekType();
    if (next == JsonToken::EndArray || next == JsonToken::None) {
      // Consumes the closing bracket, so the caller finds the reader at the end of this value; at
      // the end of the text it ends the loop.
      r.Read();
      return;
    }
    if (next == JsonToken::StartObject)
      list.emplace_back().Create(r, msgs);
    else
      r.SkipValue();
  }
}

// Materials are a map by key one level down, inside "circuitdata"; colours are a plain array. The
// two may come in either order.
void TCDCustom::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"Unsupported property ignored: circuitdata custom: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "materials"_L1)) {
      // Only a member named exactly so holds materials; any other is reported and passed over
      // alone, so that the colours after it are still read.
      readJsonRecord(r, msgs, QString(), [&](const QString& m) {
        // An exact comparison, case included, unlike the keys read through jsonKeyIs.
        if (m != "circuitdata"_L1) {
          msgs << u"This does not appear to be an circuitdata material object"_s;
          r.SkipValue();
          // Counts as handled, so that the message above isn't followed by a second one from
          // readJsonRecord.
          return true;
        }
        r.Read();
        if (r.TokenType() != JsonToken::StartObject) {
          r.Skip();
          return true;
        }
        while (r.Read() && r.TokenType() == JsonToken::PropertyName) {
          // Materials with the same key are all kept while reading; the choice of the first is
          // made when writing.
          cdpackage::TCDMatl& matl = Matls.emplace_back();
          // Must be set before Create, which saves it over its own Clear and moves the reader on.
          matl.PropName = r.Value();
          matl.Create(r, msgs);
        }
        return true;
      });
    } else if (jsonKeyIs(k, "colors"_L1)) {
      readRecords(r, msgs, Colors);
    } else {
      return false;
    }
    return true;
  });
}

// Unlike the other records, a product takes its own name from the reader, so the name has to be
// fetched before the next Read.
void TCDProduct::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  Name = r.Value();
  r.Read();
  if (r.TokenType() != JsonToken::StartObject) {
    // The product stays in the list with nothing but its name.
    r.Skip();
    return;
  }
  while (r.Read() && r.TokenType() == JsonToken::PropertyName) {
    if (r.Value() != "circuitdata"_L1) {
      // What has been read is kept; the rest of the product is passed over.
      msgs << u"This does not appear to be an circuitdata product object"_s;
      // Reads on while the depth is at least that of the member just met, and so stops when the
      // product's object closes or the text ends. The loop over the products can then go on with
      // the next one.
      const int32_t depth = r.Depth();
      while (r.Depth() >= depth && r.Read()) {
      }
      return;
    }
    readJsonRecord(r, msgs, u"Unsupported property ignored: ottp|products|circuitdata: "_s,
               [&](const QString& k) {
                 if (jsonKeyIs(k, "version"_L1)) {
                   Version = readSingle(r);
                   // A newer version is reported and still read as far as its keys are known. The
                   // message quotes the number token, on which the reader still stands.
                   if (Version > 2)
                     msgs << u"Unsupported circuitdata product version "_s + r.Value();
                 } else if (jsonKeyIs(k, "sections"_L1)) {
                   // A repeated "sections", "layers" or "processes" member adds to the list,
                   // whereas the nested records below start again from empty.
                   readRecords(r, msgs, Sections);
                 } else if (jsonKeyIs(k, "layers"_L1)) {
                   readRecords(r, msgs, Layers);
                 } else if (jsonKeyIs(k, "processes"_L1)) {
                   readRecords(r, msgs, Processes);
                 } else if (jsonKeyIs(k, "metrics"_L1)) {
                   Metrics.Create(r, msgs);
                 } else if (jsonKeyIs(k, "logistical"_L1)) {
                   Logistical.Create(r, msgs);
                 } else if (jsonKeyIs(k, "configuration"_L1)) {
                   Config.Create(r, msgs);
                 } else {
                   return false;
                 }
                 return true;
               });
  }
}

// Reads the package from the top. Text that is JSON but no package doesn't raise an error: the
// result holds a message and whatever was read up to that point, so callers should look at Msgs as
// well.
TCircuitData TCircuitData::Create(const QString& json) {
  TCircuitData cd;
  JsonReader r(json);
  // An alias of the result's own list; what the nested records report is therefore returned with
  // the package.
  QStringList& msgs = cd.Msgs;
  r.Read();
  if (r.TokenType() != JsonToken::StartObject) {
    msgs << u"This does not appear to be an open_trade_transfer_package file"_s;
    return cd;
  }
  while (r.Read() && r.TokenType() == JsonToken::PropertyName) {
    // The name must match exactly, case included. The first other member ends the reading, and the
    // members after it aren't looked at.
    if (r.Value() != "open_trade_transfer_package"_L1) {
      msgs << u"This does not appear to be an open_trade_transfer_package file"_s;
      return cd;
    }
    readJsonRecord(r, msgs, u"Unsupported property ignored: open_trade_transfer_package: "_s,
               [&](const QString& k) {
                 if (jsonKeyIs(k, "version"_L1)) {
                   cd.Version = readSingle(r);
                   // Only a message; reading goes on with the keys that are known.
                   if (cd.Version > 2)
                     msgs << u"Unsupported open_trade_transfer_package version "_s + r.Value();
                 } else if (jsonKeyIs(k, "information"_L1)) {
                   cd.Hdr.Create(r, msgs);
                 } else if (jsonKeyIs(k, "products"_L1)) {
                   r.Read();
                   if (r.TokenType() != JsonToken::StartObject) {
                     r.Skip();
                     return true;
                   }
                   // Leaves the reader on each product's name, where TCDProduct::Create expects
                   // it. Products of the same name are all kept.
                   while (r.Read() && r.TokenType() == JsonToken::PropertyName)
                     cd.Prods.emplace_back().Create(r, msgs);
                 } else if (jsonKeyIs(k, "custom"_L1)) {
                   cd.Custom.Create(r, msgs);
                 } else {
                   return false;
                 }
                 return true;
               });
  }
  return cd;
}

// Turns the bytes into text and leaves the parsing to the overload for strings, so both ways of
// reading behave alike from there on.
TCircuitData TCircuitData::Create(QIODevice& s) {
  // Refused before reading: even in UTF-16 such a stream holds more text than the reader takes.
  if (s.size() > 2 * JsonReader::kMaxTextBytes)
    throw EJsonError(u"JSON text longer than 64 MB"_s, 1, 1);
  s.seek(0);
  const QByteArray bytes = s.readAll();
  QString text;
  // The byte-order mark alone decides here, and the decoder drops it from the text.
  if (const auto bom = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*bom);
    text = decoder(bytes);
  } else {
    QStringDecoder utf8(QStringConverter::Utf8);
    text = utf8(bytes);
    // Asked after the assignment, because the decoder does its work when its result becomes a
    // string. One invalid byte has the whole text decoded again: a lone E9, which is an accented e
    // in Windows-1252, is no valid UTF-8.
    if (utf8.hasError()) text = Codec1252::decode(bytes);  // the code page of older tools
  }
  return Create(text);
}

void TCircuitData::ShowMessages(const QStringList& msgs) {
  showReadMessages(msgs);
}

// --- writing ---------------------------------------------------------------------------------

void TCDHdr::Write(JsonWriter& w) const {
  w.Name(u"information"_s);
  w.StartObject();
  // The date and the editor are written without a test, so they must be set beforehand; WriteJSON
  // does so.
  WriteJsonProp(w, u"created"_s, CDDateText(Created));
  WriteJsonProp(w, u"editor_software"_s, Editor);
  writeText(w, "company", Company);
  writeText(w, "description", Descr);
  writeText(w, "person", Person);
  writeText(w, "project", Project);
  // Absent for a package written for the first time, when WriteJSON clears it.
  if (Updated.isValid()) WriteJsonProp(w, u"updated"_s, CDDateText(Updated));
  w.EndObject();
}

// An element of an array, so no member name is written. The name and both coordinate lists go out
// even when they are empty; only the area can be missing.
void TCDSection::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.StartObject();
  WriteJsonProp(w, u"name"_s, Name);
  writeIntegers(w, "in_x", X);
  writeIntegers(w, "in_y", Y);
  writeSingle(w, "mm2", Area);
  w.EndObject();
}

void TCDSubMatl::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  // The name is itself the member name, so TCDLayer::Write must keep the names within one layer
  // unique.
  w.Name(Name);
  w.StartObject();
  writeSingle(w, "minimum_thickness", MinThk);
  writeSingle(w, "maximum_thickness", MaxThk);
  w.EndObject();
}

void TCDLayAttr::Write(JsonWriter& w) const {
  // The test comes before the member name, because a name without a value would break the text.
  // The nested records below keep to this order too.
  if (IsEmpty()) return;
  w.Name(u"layer_attributes"_s);
  w.StartObject();
  writeSingle(w, "minimum_track_width", MinTrack);
  writeSingle(w, "minimum_spacing_width", MinClear);
  writeText(w, "conductive_function", Style);
  writeText(w, "polarity", Polarity);
  writeText(w, "color", Color);
  writeTri(w, "allow_touchups", TouchOK);
  writeCount(w, "heating_operations", HeatOps);
  writeText(w, "placement", Placement);
  w.EndObject();
}

// Which members go out depends on the function, not just on whether they hold something. Data that
// doesn't belong to the layer's function is dropped from the text but stays in the record.
void TCDLayer::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  const bool paste = sameText(Style, "solder_paste");
  const bool none = sameText(Style, "none");
  w.StartObject();
  WriteJsonProp(w, u"order"_s, Sequence);
  // The new GUID isn't stored, so writing the same record twice gives two different ones.
  WriteJsonProp(w, u"uuid"_s, UUID.isEmpty() ? newGuidText() : UUID);
  WriteJsonProp(w, u"name"_s, Name);
  WriteJsonProp(w, u"function"_s, Style);
  // Solder paste thus has materials but no sections or thickness, while "none" has sections but no
  // materials or thickness. For the other functions both lists are written, even as empty arrays.
  if (!paste) writeStrings(w, "sections", Sections);
  if (!none) writeStrings(w, "materials", Matls);
  if (!none && !paste) {
    writeSingle(w, "thickness", Thick);
    writeSingle(w, "tolerance_minus", TolM);
    writeSingle(w, "tolerance_plus", TolP);
    writeSingle(w, "coverage", Coverage);
  }
  // An explicit false is written as well, but only for functions that can carry the member.
  if (Flex >= 0 && functionIn(Style, {"conductive", "dielectric", "soldermask", "plating", "legend",
                                      "final_finish"}))
    WriteJsonProp(w, u"flexible"_s, Flex > 0);
  if (!SubMatls.empty() && sameText(Style, "final_finish")) {
    w.Name(u"sub_material_thickness"_s);
    w.StartObject();
    // One set for each layer: names have to be unique within the object, not across layers. The
    // empty test comes first so that an empty record can't claim a name.
    QSet<QString> names;
    for (const TCDSubMatl& m : SubMatls)
      if (!m.IsEmpty() && firstOfName(names, m.Name)) m.Write(w);
    w.EndObject();
  }
  // The attributes of other functions are left out, even if they were read.
  if (functionIn(Style, {"conductive", "soldermask", "legend", "peelable_mask", "hard_gold"}))
    Attr.Write(w);
  w.EndObject();
}

// Zeros and false flags disappear, but an explicit "plated": false is kept, as it tells unplated
// holes from unspecified ones.
void TCDProcessAttr::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"function_attributes"_s);
  w.StartObject();
  writeCount(w, "number_of_holes", Count);
  writeText(w, "hole_type", Style);
  writeTri(w, "plated", Plated);
  writeSingle(w, "finished_size", Size);
  writeText(w, "layer_start", LayStart);
  writeText(w, "layer_stop", LayStop);
  writeSingle(w, "depth", Depth);
  writeText(w, "method", Method);
  writeSingle(w, "minimum_designed_annular_ring", MinRing);
  writeFlag(w, "press_fit", PressFit);
  writeFlag(w, "capped", Capped);
  writeText(w, "filled", Filled);
  writeFlag(w, "covered", Covered);
  writeFlag(w, "staggered", Stagger);
  writeFlag(w, "stacked", Stacked);
  writeFlag(w, "alivh", Alivh);
  writeFlag(w, "castellated", HalfMoon);
  w.EndObject();
}

void TCDProcess::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.StartObject();
  writeText(w, "function", Style);
  WriteJsonProp(w, u"uuid"_s, UUID.isEmpty() ? newGuidText() : UUID);
  // Other steps keep just their function and UUID; attributes read for them don't reach the text.
  if (sameText(Style, "holes")) Attr.Write(w);
  w.EndObject();
}

void TCDMetricsBrd::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"board"_s);
  w.StartObject();
  writeSingle(w, "size_x", SizeX);
  writeSingle(w, "size_y", SizeY);
  writeSingle(w, "area", Area);
  writeSingle(w, "thickness", Thick);
  w.EndObject();
}

// The tri-states can put out false, so a refusal such as "x_outs_allowed": false survives, while
// counts and sizes of 0 vanish.
void TCDMetricsPnl::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"array"_s);
  w.StartObject();
  writeSingle(w, "size_x", SizeX);
  writeSingle(w, "size_y", SizeY);
  writeCount(w, "boards_x", CountX);
  writeCount(w, "boards_y", CountY);
  writeCount(w, "boards_total", Count);
  writeSingle(w, "border_left", MarginW);
  writeSingle(w, "border_right", MarginE);
  writeSingle(w, "border_top", MarginN);
  writeSingle(w, "border_bottom", MarginS);
  writeSingle(w, "board_spacing_x", SpaceX);
  writeSingle(w, "board_spacing_y", SpaceY);
  writeCount(w, "fiducials_number", FidCount);
  writeSingle(w, "fiducials_size", FidSize);
  writeText(w, "fiducials_shape", FidShape);
  writeStringsIfAny(w, "breakaway_method", Method);
  writeTri(w, "mouse_bites", Mouse);
  writeCount(w, "tooling_holes_number", HoleCount);
  writeSingle(w, "tooling_holes_size", HoleSize);
  writeTri(w, "x_outs_allowed", XOutOK);
  writeSingle(w, "x_outs_max_percentage_on_array", XOutPct);
  writeTri(w, "transplant_board_allowed", XplantOK);
  writeSingle(w, "weight", Weight);
  w.EndObject();
}

void TCDMetrics::Write(JsonWriter& w) const {
  // Empty means that both parts are empty, so at least one of the two has something to say once
  // the object is opened.
  if (IsEmpty()) return;
  w.Name(u"metrics"_s);
  w.StartObject();
  Brd.Write(w);
  Pnl.Write(w);
  w.EndObject();
}

// The four flags go out only when true; a package that spelled out false loses the member, with
// the same meaning when it is read again.
void TCDLogPkg::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"inner_packaging"_s);
  w.StartObject();
  writeText(w, "ipc_1601_section_4_2_2_type", Style);
  writeFlag(w, "hic", Hic);
  writeFlag(w, "esd", Esd);
  writeFlag(w, "desiccant", Dessicant);
  writeFlag(w, "vacuum", Vacuum);
  writeCount(w, "maximum_number_of_arrays", MaxQty);
  w.EndObject();
}

void TCDLogistical::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"logistical"_s);
  w.StartObject();
  Pkg.Write(w);
  w.EndObject();
}

void TCDConfigStack::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"stackup"_s);
  w.StartObject();
  writeFlag(w, "locked", Locked);
  // Written only when false, since true is what the reader assumes. writeFlag would do the reverse
  // and lose the false.
  if (!Outer) WriteJsonProp(w, u"ordered_outer_layers"_s, false);
  if (!Inner) WriteJsonProp(w, u"ordered_inner_layers"_s, false);
  writeText(w, "file_name", Filename);
  w.EndObject();
}

void TCDConfigMark::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"markings"_s);
  w.StartObject();
  writeStringsIfAny(w, "layers", Layers);
  writeText(w, "date_code", DateCode);
  writeFlag(w, "manufacturer_identification", ManufID);
  writeStringsIfAny(w, "standards", Stds);
  // Format, start and step mean something only with serial numbers switched on, so they depend on
  // the flag. A start of 0 is left out.
  if (SerNr) {
    WriteJsonProp(w, u"serial_number"_s, true);
    writeText(w, "serial_number_format", SerNrFmt);
    writeCount(w, "serial_number_start", SerNrStart);
    writeCount(w, "serial_number_increase_by", SerNrStep);
  }
  w.EndObject();
}

// Uses the 6012, 6013 and A600 names only; values read from the older-style 6010 keys go out under
// these as text.
void TCDConfigStd::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"standards"_s);
  w.StartObject();
  writeStringsIfAny(w, "comply_with", Comply);
  writeText(w, "ipc_a600_class", IpcA600);
  writeText(w, "ipc_6012_class", IPC6012);
  writeText(w, "ipc_6012_compliance_class", Comply2);
  writeText(w, "ipc_6012_copper_plating_thickness_class", Plate2);
  writeText(w, "ipc_6012_annular_ring_class", Ring2);
  writeText(w, "ipc_6012_conductor_spacing_class", Space2);
  writeText(w, "ipc_6012_conductor_width_class", Track2);
  writeText(w, "ipc_6013_class", IPC6013);
  writeText(w, "ipc_6013_compliance_class", Comply3);
  writeText(w, "ipc_6013_copper_plating_thickness_class", Plate3);
  writeText(w, "ipc_6013_annular_ring_class", Ring3);
  writeText(w, "ipc_6013_conductor_spacing_class", Space3);
  writeText(w, "ipc_6013_conductor_width_class", Track3);
  writeTri(w, "ipc_6018", IPC6018);
  w.EndObject();
}

void TCDConfigTest::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"testing"_s);
  w.StartObject();
  writeTri(w, "netlist", Netlist);
  writeTri(w, "allow_generate_netlist", NetGen);
  writeTri(w, "hipot", Hipot);
  writeTri(w, "4_wire", Wire4);
  writeTri(w, "ist", Ist);
  writeText(w, "impedance", Imp);
  w.EndObject();
}

void TCDConfigMod::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"allowed_modifications"_s);
  w.StartObject();
  // Also carries the "all" that the reader makes of "dead_pad_removal": true, which itself is
  // never written.
  writeText(w, "non_functional_pad_removal", DeadPad);
  writeTri(w, "add_copper_balancing", CuBal);
  writeTri(w, "add_copper_balancing_on_array", CuBalPnl);
  writeTri(w, "add_tear_drops", TearDrop);
  writeTri(w, "resize_vias", Vias);
  w.EndObject();
}

void TCDConfig::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"configuration"_s);
  w.StartObject();
  Stackup.Write(w);
  Marking.Write(w);
  Stds.Write(w);
  Test.Write(w);
  // Both codes and the two alliance flags are worked out from COO at this point. Flags read from a
  // package are never kept, so they can't contradict the country; a flag that is false is left
  // out.
  if (COO != cyUnknown) {
    w.Name(u"country_of_origin"_s);
    w.StartObject();
    WriteJsonProp(w, u"iso_3166_1_alpha_3"_s, Iso3166ToAlpha3(COO));
    WriteJsonProp(w, u"iso_3166_1_alpha_2"_s, Iso3166ToAlpha2(COO));
    writeFlag(w, "nato_member", IsNatoMember(COO));
    writeFlag(w, "eu_member", IsEuMember(COO));
    w.EndObject();
  }
  Mods.Write(w);
  w.EndObject();
}

namespace cdpackage {

// Texts of white space alone count as absent here, unlike in the layer and process records.
void TCDMatlAttr::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"attributes"_s);
  w.StartObject();
  // Always a number in the text, even if it was read from a string.
  writeCount(w, "ipc_standard", Std);
  if (!SlashSheet.empty()) writeIntegers(w, "ipc_slash_sheet", SlashSheet);
  writeCount(w, "tg_min", TgMin);
  writeCount(w, "td_min", TdMin);
  writeNotBlank(w, "resin", Resin);
  writeSingle(w, "resin_content", ResinPct);
  writeNotBlank(w, "flame_retardent", FlameRet);
  writeTri(w, "woven_reinforcement", Woven);
  writeStringsIfAny(w, "filler", Filler);
  writeNotBlank(w, "reinforcement", Reinforce);
  writeSingle(w, "thickness", Thick);
  writeSingle(w, "dk", Dk);
  writeSingle(w, "cti", CTI);
  writeSingle(w, "frequency", Freq);
  writeSingle(w, "df", Df);
  writeSingle(w, "t260", T260);
  writeSingle(w, "t280", T280);
  writeSingle(w, "t300", T300);
  writeSingle(w, "mot", Mot);
  writeSingle(w, "z_cte", Zcte);
  writeSingle(w, "z_cte_before_tg", ZctePre);
  writeSingle(w, "z_cte_after_tg", ZctePost);
  writeSingle(w, "dielectric_breakdown", Breakdown);
  writeSingle(w, "water_absorption", Absorb);
  writeSingle(w, "thermal_conductivity", TCond);
  writeSingle(w, "volume_resistivity", Resist);
  writeSingle(w, "electric_strength", EStrength);
  writeNotBlank(w, "foil_roughness", Roughness);
  writeNotBlank(w, "ipc_sm_840_class", SM840);
  writeNotBlank(w, "finish", Finish);
  w.EndObject();
}

void TCDMatl::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  // The member name is the key, so the caller has to see to it that keys are unique.
  w.Name(PropName);
  w.StartObject();
  // States the form being written, not the Version that was read.
  WriteJsonProp(w, u"version"_s, 2.0f);
  writeNotBlank(w, "circuitdata_material_db_id", ID);
  writeNotBlank(w, "function", Style);
  writeNotBlank(w, "group", Substyle);
  writeNotBlank(w, "manufacturer", Manuf);
  writeNotBlank(w, "name", Name);
  writeTri(w, "flexible", Flex);
  writeNotBlank(w, "link", URL);
  writeNotBlank(w, "remark", Cmt);
  writeNotBlank(w, "additional", Addl);
  writeFlag(w, "verified", Verified);
  writeTri(w, "accept_equivalent", EquivOK);
  writeNotBlank(w, "ul94", UL94);
  Attr.Write(w);
  w.EndObject();
}

}  // namespace cdpackage

// An element of the "colors" array, hence without a member name; an empty colour leaves no
// element.
void TCDColor::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.StartObject();
  writeNotBlank(w, "name", Name);
  writeNotBlank(w, "value_type", Style);
  writeNotBlank(w, "value", Value);
  w.EndObject();
}

void TCDCustom::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(u"custom"_s);
  w.StartObject();
  if (!Matls.empty()) {
    w.Name(u"materials"_s);
    w.StartObject();
    // The reader accepts exactly this name, case included, as the holder of materials.
    w.Name(u"circuitdata"_s);
    w.StartObject();
    QSet<QString> keys;
    // Of several materials with one key the first that isn't empty is written. The lookup by key
    // has to agree with this, or a layer would refer to other data after a round trip.
    for (const TCDMatl& m : Matls)
      if (!m.IsEmpty() && firstOfName(keys, m.PropName)) m.Write(w);
    w.EndObject();
    w.EndObject();
  }
  if (!Colors.empty()) {
    w.Name(u"colors"_s);
    w.StartArray();
    for (const TCDColor& c : Colors) c.Write(w);
    w.EndArray();
  }
  w.EndObject();
}

// Puts the product under its own name with a single "circuitdata" member, the only one that
// TCDProduct::Create accepts. The lists come first, then the nested records, each of which leaves
// itself out when empty.
void TCDProduct::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(Name);
  w.StartObject();
  w.Name(u"circuitdata"_s);
  w.StartObject();
  // The version of the form written here; the field Version keeps what was read or set and doesn't
  // reach the text.
  WriteJsonProp(w, u"version"_s, 2.0f);
  // Serves the three lists, whose records differ in type but all have Write. An empty list leaves
  // no member, and an empty record in a list writes nothing.
  const auto writeList = [&w](const char* name, const auto& list) {
    if (list.empty()) return;
    w.Name(QLatin1String(name));
    w.StartArray();
    for (const auto& entry : list) entry.Write(w);
    w.EndArray();
  };
  writeList("sections", Sections);
  writeList("layers", Layers);
  writeList("processes", Processes);
  Metrics.Write(w);
  Logistical.Write(w);
  Config.Write(w);
  w.EndObject();
  w.EndObject();
}

QString TCircuitData::WriteJSON() {
  // A package that already has a creation date keeps it and is marked as updated. A new one gets
  // its creation date and no update, so a second call on the same object writes "updated" as well.
  if (Hdr.Created.isValid()) {
    Hdr.Updated = currentDateTime();
  } else {
    Hdr.Created = currentDateTime();
    Hdr.Updated = QDateTime();
  }
  // Only fills a gap: a package read with an editor keeps that name. Like the dates, the value is
  // stored in Hdr, which is why this method isn't const.
  if (Hdr.Editor.isEmpty())
    Hdr.Editor = GetVersionInfoValue(u"FileDescription"_s) + u" ver "_s +
                 GetVersionInfoValue(u"FileVersion"_s);
  JsonWriter w;
  w.StartObject();
  w.Name(u"open_trade_transfer_package"_s);
  w.StartObject();
  WriteJsonProp(w, u"version"_s, 2.0f);
  Hdr.Write(w);
  // Tests the list, while the records are tested one by one below. Products with the same name are
  // reduced to the first that isn't empty.
  if (!Prods.empty()) {
    w.Name(u"products"_s);
    w.StartObject();
    QSet<QString> names;
    for (const TCDProduct& p : Prods)
      if (!p.IsEmpty() && firstOfName(names, p.Name)) p.Write(w);
    w.EndObject();
  }
  Custom.Write(w);
  w.EndObject();
  w.EndObject();
  return w.ToString();
}
