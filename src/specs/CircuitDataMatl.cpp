/*
 * Reads the catalogue's JSON into material records and gives their data back as text.
 * TCDMatls::Create walks a page and appends one material per object; the material's Create passes
 * the same reader on to its manufacturer and attribute records, so the calls nest as the JSON
 * does. They all share one reading position, so each must consume its value exactly, or the keys
 * that follow are misread. Values that do not fit their member mostly become 0 or empty instead of
 * stopping the read. Afterwards ValueStr, SheetText, AttrValue and DetailText serve the tree rows,
 * hints and layer records.
 */
#include "specs/CircuitDataMatl.h"

#include "exchange/JsonRecord.h"
#include "platform/CommaText.h"
#include "platform/Json.h"
#include "platform/JsonProps.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace cdcatalogue {
namespace {

// A single value as text: strings, numbers and Booleans as written, null as empty; an object or
// array is passed over whole and reads as empty.
QString readText(JsonReader& r) {
  // The reader must stand before the value: this call moves onto it. Code that has already read
  // the token, such as the callbacks of readList, must use Value() instead, or it would swallow
  // the next element.
  r.Read();
  switch (r.TokenType()) {
    case JsonToken::String:
    case JsonToken::Integer:
    case JsonToken::Float:
    case JsonToken::Boolean: return r.Value();
    case JsonToken::StartObject:
    case JsonToken::StartArray: r.Skip(); return {};
    case JsonToken::None:
    case JsonToken::EndObject:
    case JsonToken::EndArray:
    case JsonToken::PropertyName:
    case JsonToken::Null: return {};
  }
  return {};
}

// Numbers also come as strings from some catalogue rows; a text that is no number reads as 0,
// and so do NaN and infinities, which no material data means.
double readNumber(JsonReader& r) {
  double v = 0;
  if (!TryStrToFloat(readText(r).trimmed(), v) || !std::isfinite(v)) return 0;
  return v;
}
// The bound lies just below the largest float, about 3.4e38, so the cast cannot leave the float
// range; larger values read as 0.
float readSingle(JsonReader& r) {
  const double v = readNumber(r);
  return std::fabs(v) > 3.0e38 ? 0.0f : static_cast<float>(v);
}
// Fractions are cut off, not rounded: 170.9 reads as 170. A value outside the int32_t range gives
// 0 and is not clamped to the nearest limit.
int32_t readInt(JsonReader& r) {
  const double v = readNumber(r);
  return v > INT32_MAX || v < INT32_MIN ? 0 : static_cast<int32_t>(std::trunc(v));
}

// The elements of an array until it ends or a null is met (the rest is passed over); a lone value
// counts as a list of one.
template <typename Take>
void readList(JsonReader& r, Take take) {
  // The callback is called with the reader already on the element, and it must not read further.
  // Objects and arrays inside the list are never handed to it.
  r.Read();
  if (r.TokenType() != JsonToken::StartArray) {
    if (r.TokenType() == JsonToken::StartObject) r.Skip();
    else if (r.TokenType() != JsonToken::Null) take(r);
    return;
  }
  bool stopped = false;
  while (r.Read() && r.TokenType() != JsonToken::EndArray) {
    // The loop goes on after a null, without taking anything, so that the reader still ends up
    // behind the whole array and the next key is read correctly.
    if (r.TokenType() == JsonToken::Null) stopped = true;
    if (!stopped && r.TokenType() != JsonToken::StartObject && r.TokenType() != JsonToken::StartArray)
      take(r);
    r.Skip();
  }
}

// Catches the word "null" sent as a string; a real JSON null has already become empty in readText.
bool isNull(const QString& s) {
  return s.compare(u"null"_s, Qt::CaseInsensitive) == 0;
}

QString fmt(const char* pattern, double v) {
  return FormatFloat(QLatin1String(pattern), v, userFormat());
}

}  // namespace

void TCDMatlAttrVal::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"unknown property in material_attribute_values: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "value"_L1)) Value = readText(r);
    else if (jsonKeyIs(k, "value_type"_L1)) ValType = readText(r);
    else return false;
    return true;
  });
  // Value is not tested this way, so a value of the text "null" is kept and counts as non-empty in
  // IsActive.
  if (isNull(ValType)) ValType.clear();
  // Some values are strings that themselves contain a list. The text ["21","126"] loses its
  // brackets and quotes and becomes 21,126, one value with a comma in it.
  if (Value.startsWith(u'[')) Value = Value.mid(1, Value.size() - 2).remove(u'"');
}

// Fills one attribute from its object. The values are peeked at before they are read, because the
// Create of a value expects its opening brace to be still unread.
void TCDMatlAttr::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"unknown property in material_attributes: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "name"_L1)) {
      Name = readText(r);
    } else if (jsonKeyIs(k, "material_attribute_values"_L1)) {
      r.Read();
      if (r.TokenType() != JsonToken::StartArray) {
        // A value that is no array is passed over, and returning true keeps the key from being
        // reported as unknown.
        r.Skip();
        return true;
      }
      // Also stops when no token is left, so a list that is never closed cannot keep the loop
      // running.
      while (r.PeekType() != JsonToken::EndArray && r.PeekType() != JsonToken::None) {
        if (r.PeekType() == JsonToken::StartObject) {
          Values.emplace_back().Create(r, msgs);
        } else {
          r.Read();
          r.Skip();
        }
      }
      // Consumes the closing bracket that the loop only peeked at; without this the next key would
      // be looked for on the bracket.
      r.Read();
    } else {
      return false;
    }
    return true;
  });
}

// An attribute counts as present only if at least one of its values has text; DetailText leaves
// out the others.
bool TCDMatlAttr::IsActive() const {
  return std::any_of(Values.begin(), Values.end(), [](const auto& v) { return !v.Value.isEmpty(); });
}

QString TCDMatlAttr::ValueStr() const {
  if (!IsActive()) return {};
  QStringList list;
  for (const TCDMatlAttrVal& v : Values)
    if (!v.Value.isEmpty()) list << v.Value;
  // This is text order, not number order: 21, 126 and 21 become 126 and 21. CatalogueMatlRec takes
  // the first entry, so the order decides which sheet a version-1 record gets.
  list.sort();
  list.removeDuplicates();
  // A single value is returned as it is, without passing through the comma text conversion.
  return list.size() == 1 ? list.first() : joinCommaText(list);
}

void TCDMatlManuf::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"unknown property in manufacturer: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "name"_L1)) Name = readText(r);
    else if (jsonKeyIs(k, "verified"_L1)) Verified = ReadJsonBool(r);
    else if (jsonKeyIs(k, "description"_L1)) Description = readText(r);
    else if (jsonKeyIs(k, "location"_L1)) Location = readText(r);
    else if (jsonKeyIs(k, "ul"_L1)) ULNumber = readText(r);
    else if (jsonKeyIs(k, "ul_c"_L1)) ULCanada = readText(r);
    else if (jsonKeyIs(k, "source"_L1)) Source = readText(r);
    else if (jsonKeyIs(k, "source_id"_L1)) SourceID = readText(r);
    else return false;
    return true;
  });
  // Only the text members need this; Verified is a Boolean and is read by its own function.
  for (QString* s : {&Name, &Description, &Location, &ULNumber, &ULCanada, &Source, &SourceID})
    if (isNull(*s)) s->clear();
}

void TCDMatlAttr2::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  // Pairs a JSON key with the float member it fills, so that the plain numbers share one loop
  // below. A new float attribute needs a row here, and a line in DetailText if hints are to show
  // it.
  struct FloatKey {
    const char* key;
    float TCDMatlAttr2::*field;
  };
  static const FloatKey kFloats[] = {
      {"resin_content", &TCDMatlAttr2::ResinPct},
      {"thickness", &TCDMatlAttr2::Thickness},
      {"dk", &TCDMatlAttr2::Dk},
      {"cti", &TCDMatlAttr2::CTI},
      {"frequency", &TCDMatlAttr2::Freq},
      {"df", &TCDMatlAttr2::Df},
      {"t260", &TCDMatlAttr2::T260},
      {"t280", &TCDMatlAttr2::T280},
      {"t300", &TCDMatlAttr2::T300},
      {"mot", &TCDMatlAttr2::MOT},
      {"z_cte", &TCDMatlAttr2::ZCTE},
      {"z_cte_before_tg", &TCDMatlAttr2::ZCTEPre},
      {"z_cte_after_tg", &TCDMatlAttr2::ZCTEPost},
      {"dielectric_breakdown", &TCDMatlAttr2::Brkdwn},
      {"water_absorption", &TCDMatlAttr2::Absorp},
      {"thermal_conductivity", &TCDMatlAttr2::TCond},
      {"volume_resistivity", &TCDMatlAttr2::VolRes},
      {"electric_strength", &TCDMatlAttr2::EStrength},
  };
  readJsonRecord(r, msgs, u"unknown property in material attributes: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "ipc_standard"_L1)) IpcStd = readInt(r);
    else if (jsonKeyIs(k, "ipc_slash_sheet"_L1)) {
      // Accepts one sheet or a list, as numbers or as strings. Text that is no number adds no
      // sheet, whereas readInt would have given 0. The range is checked before the cast, which
      // cuts off fractions.
      readList(r, [this](JsonReader& rr) {
        double v = 0;
        if (TryStrToFloat(rr.Value().trimmed(), v) && std::isfinite(v) && v >= INT32_MIN && v <= INT32_MAX)
          IpcSheet.push_back(static_cast<int32_t>(v));
      });
    } else if (jsonKeyIs(k, "tg_min"_L1)) TgMin = readInt(r);
    else if (jsonKeyIs(k, "td_min"_L1)) TdMin = readInt(r);
    else if (jsonKeyIs(k, "resin"_L1)) Resin = readText(r);
    else if (jsonKeyIs(k, "flame_retardant"_L1)) FlameRet = readText(r);
    else if (jsonKeyIs(k, "woven_reinforcement"_L1)) Woven = ReadJsonBool(r);
    else if (jsonKeyIs(k, "filler"_L1)) {
      // Only strings are kept; numbers and Booleans in the list are dropped without a message.
      readList(r, [this](JsonReader& rr) {
        if (rr.TokenType() == JsonToken::String) Filler << rr.Value();
      });
    } else if (jsonKeyIs(k, "reinforcement"_L1)) Reinforcement = readText(r);
    else if (jsonKeyIs(k, "foil_roughness"_L1)) Roughness = readText(r);
    else if (jsonKeyIs(k, "ipc_sm_840_class"_L1)) IpcSm = readText(r);
    else if (jsonKeyIs(k, "finish"_L1)) Finish = readText(r);
    else {
      // Reached only when no key above matched. A key that never occurs leaves its member at the
      // default set by Clear, which is -1 for CTI and 0 for the rest.
      for (const FloatKey& f : kFloats)
        if (jsonKeyIs(k, QLatin1StringView(f.key))) {
          this->*(f.field) = readSingle(r);
          return true;
        }
      return false;
    }
    return true;
  });
}

// An empty list gives an empty string, while a single sheet 0 gives "/0", which callers test for
// and treat as no sheet.
QString TCDMatlAttr2::SheetText() const {
  QString s;
  for (int32_t n : IpcSheet) s += u'/' + IntToStr(n);
  return s;
}

// Fills one material from its object. Keys are handled in the order they arrive, and Version is 0
// until its key is met, so everything before it is read by the version-1 rules.
void TCDMatl::Create(JsonReader& r, QStringList& msgs) {
  Clear();
  readJsonRecord(r, msgs, u"unknown property in material: "_s, [&](const QString& k) {
    if (jsonKeyIs(k, "name"_L1)) Name = readText(r);
    else if (jsonKeyIs(k, "circuitdata_version"_L1) || jsonKeyIs(k, "version"_L1)) Version = readSingle(r);
    else if (jsonKeyIs(k, "verified"_L1)) Verified = ReadJsonBool(r);
    else if (jsonKeyIs(k, "id"_L1) || jsonKeyIs(k, "circuitdata_material_db_id"_L1)) ID = readText(r);
    else if (jsonKeyIs(k, "source"_L1)) Source = readText(r);
    else if (jsonKeyIs(k, "source_id"_L1)) SourceID = readText(r);
    else if (jsonKeyIs(k, "function"_L1)) Style = StrToStyle(readText(r));
    else if (jsonKeyIs(k, "group"_L1)) SubStyle = readText(r);
    else if (jsonKeyIs(k, "flexible"_L1)) Flex = ReadJsonBool(r);
    else if (jsonKeyIs(k, "link"_L1)) URL = readText(r);
    else if (jsonKeyIs(k, "remark"_L1)) Remark = readText(r);
    else if (jsonKeyIs(k, "ul_94"_L1) || jsonKeyIs(k, "ul94"_L1)) UL94 = readText(r);
    else if (jsonKeyIs(k, "accept_equivalent"_L1)) EquivOK = ReadJsonBool(r);
    else if (jsonKeyIs(k, "additional"_L1)) {
      if (Version < 2) {
        readList(r, [this](JsonReader& rr) {
          if (rr.TokenType() == JsonToken::String) Addl << rr.Value();
        });
      } else {
        // Leaves exactly one element, which is empty when the value is null, an object or an
        // array. A list that is not empty therefore does not mean that there is additional data.
        Addl = QStringList{readText(r)};
      }
    } else if (jsonKeyIs(k, "manufacturer"_L1)) {
      // The two layouts fill different members, and later readers choose by the final version. A
      // name stored under the wrong version would not be seen by them.
      if (Version < 2) {
        // Version 1 may also give the manufacturer as plain text, which then serves as the name.
        // Peeking leaves the opening brace for Manuf.Create.
        if (r.PeekType() == JsonToken::StartObject) Manuf.Create(r, msgs);
        else Manuf.Name = readText(r);
      } else {
        Manufacturer = readText(r);
      }
    } else if (jsonKeyIs(k, "material_attributes"_L1)) {
      // Follows the same steps as the value list in TCDMatlAttr::Create, including the closing
      // Read. The version is not asked here: the key alone decides that Attrs is filled.
      r.Read();
      if (r.TokenType() != JsonToken::StartArray) {
        r.Skip();
        return true;
      }
      while (r.PeekType() != JsonToken::EndArray && r.PeekType() != JsonToken::None) {
        if (r.PeekType() == JsonToken::StartObject) {
          Attrs.emplace_back().Create(r, msgs);
        } else {
          r.Read();
          r.Skip();
        }
      }
      r.Read();
    } else if (jsonKeyIs(k, "attributes"_L1)) {
      Attr.Create(r, msgs);
    } else {
      return false;
    }
    return true;
  });
}

TCDMatlStyle TCDMatl::StrToStyle(const QString& s) {
  // The order must match TCDMatlStyle, because the index is cast to the enum: "stiffener" is at 3,
  // which is cdmStiffener. A name that is not found gives cdmOther.
  static const char* const kNames[] = {"conductive", "dielectric", "soldermask", "stiffener", "final_finish"};
  for (int i = 0; i < 5; ++i)
    if (s.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) return TCDMatlStyle(i);
  return cdmOther;
}

QString TCDMatl::StyleToStr(TCDMatlStyle style) {
  switch (style) {
    case cdmConductive: return u"conductive"_s;
    case cdmDielectric: return u"dielectric"_s;
    case cdmSoldermask: return u"soldermask"_s;
    case cdmStiffener: return u"stiffener"_s;
    case cdmFinish: return u"final_finish"_s;
    case cdmOther: break;
  }
  // StrToStyle does not know this word and so turns it back into cdmOther.
  return u"unknown"_s;
}

// Matches a whole element, with upper and lower case distinguished. That suits the version-1 list;
// a version-2 text with more in it than the word would not match.
bool TCDMatl::HasAddl(const QString& s) const {
  return Addl.contains(s);
}

// The first attribute of that name decides, even if it has no values; later ones of the same name
// are not looked at. A missing attribute and one without values both give an empty text.
QString TCDMatl::AttrValue(const QString& name) const {
  for (const TCDMatlAttr& a : Attrs)
    if (a.Name == name) return a.ValueStr();
  return {};
}

// Builds the hint from the members that the material's version fills. Values left at their
// defaults get no line, so the text holds only what was given.
QString TCDMatl::DetailText() const {
  const QString addl = joinCommaText(Addl);
  QStringList lines;
  if (Flex) lines << u"flexible"_s;
  if (!UL94.isEmpty()) lines << u"ul_94="_s + UL94;
  if (Version < 2) {
    for (const TCDMatlAttr& a : Attrs)
      if (a.IsActive()) lines << a.Name + u'=' + a.ValueStr();
  } else {
    const TCDMatlAttr2& t = Attr;
    const QString sheets = t.SheetText();
    if (!sheets.isEmpty() && sheets != u"/0") lines << u"ipc_slash_sheet="_s + sheets;
    if (t.TgMin > 0) lines << u"tg_min="_s + IntToStr(t.TgMin);
    if (t.TdMin > 0) lines << u"td_min="_s + IntToStr(t.TdMin);
    if (!t.Resin.isEmpty()) {
      QString s = u"resin="_s + t.Resin;
      // The percentage is appended to the resin's line, so it appears only if the resin is named.
      if (t.ResinPct > 0) s += fmt("0.0#", t.ResinPct) + u'%';
      lines << s;
    }
    if (!t.FlameRet.isEmpty()) lines << u"flame_retardant="_s + t.FlameRet;
    if (!t.Filler.isEmpty()) lines << u"filler="_s + t.Filler.join(u',');
    // Likewise, "woven" is shown only together with a reinforcement text.
    if (!t.Reinforcement.isEmpty())
      lines << (u"reinforcement="_s + t.Reinforcement + (t.Woven ? u" woven"_s : QString())).trimmed();
    // Zero and below count as not given, which also covers the -1 of CTI. A thickness of 35 gives
    // "thickness=35µm".
    const auto num = [&lines](const char* key, float v, const char* pattern, const QString& unit) {
      if (v > 0) lines << QLatin1String(key) + u'=' + fmt(pattern, v) + unit;
    };
    num("thickness", t.Thickness, "0", u"µm"_s);
    num("cti", t.CTI, "0", {});
    num("frequency", t.Freq, "0.0##", u"GHz"_s);
    num("dk", t.Dk, "0.0##", {});
    num("df", t.Df, "0.0##", {});
    num("t260", t.T260, "0", {});
    num("t280", t.T280, "0", {});
    num("t300", t.T300, "0", {});
    num("mot", t.MOT, "0", u"°C"_s);
    num("z_cte", t.ZCTE, "0.0##", u"%"_s);
    num("z_cte_before_tg", t.ZCTEPre, "0.0##", u"%"_s);
    num("z_cte_after_tg", t.ZCTEPost, "0.0##", u"%"_s);
    num("dielectric_breakdown", t.Brkdwn, "0.0##", u"kV"_s);
    num("water_absorption", t.Absorp, "0.0##", u"%"_s);
    // Watts per metre-kelvin, the unit the catalogue states the conductivity in.
    num("thermal_conductivity", t.TCond, "0.0##", u"W/mK"_s);
    num("volume_resistivity", t.VolRes, "0.0##", u"MOhm/cm"_s);
    num("electric_strength", t.EStrength, "0.0##", u"kV/mm"_s);
    if (!t.Roughness.isEmpty()) lines << u"foil_roughness="_s + t.Roughness;
    if (!t.IpcSm.isEmpty()) lines << u"ipc_sm_840_class="_s + t.IpcSm;
    if (!t.Finish.isEmpty()) lines << u"finish="_s + t.Finish;
  }
  if (!addl.isEmpty() && addl != u"\"\"") lines << u"additional="_s + addl;
  QString text;
  for (const QString& l : lines) text += l + u"\r\n"_s;
  return text;
}

// Checks the size before clearing, so an oversized page leaves the list as it was even if clr is
// set. The size is counted in QString's 16-bit units; the shift by 20 turns the limit into the 8
// of the message.
void TCDMatls::Create(const QString& s, bool clr, QStringList& msgs) {
  if (s.size() > kMaxPageBytes)
    throw ECDMatlLimit(u"A page of the materials catalogue is larger than %1 MB"_s.arg(kMaxPageBytes >> 20));
  JsonReader r(s);
  if (clr) Clear();
  // A page is an array of material objects; anything else in it is passed over. A lone object
  // is one material.
  if (r.PeekType() == JsonToken::StartObject) {
    FItems.emplace_back().Create(r, msgs);
    return;
  }
  r.Read();
  // Any other JSON value adds nothing and raises nothing here; with clr set the list is then
  // empty.
  if (r.TokenType() != JsonToken::StartArray) return;
  while (r.PeekType() != JsonToken::EndArray && r.PeekType() != JsonToken::None) {
    if (r.PeekType() == JsonToken::StartObject) {
      // Tested before appending: the list may reach 50000 and the next material throws. The
      // materials read up to then stay in the list.
      if (qsizetype(FItems.size()) >= kMaxMaterials)
        throw ECDMatlLimit(u"The materials catalogue holds more than %1 materials"_s.arg(kMaxMaterials));
      FItems.emplace_back().Create(r, msgs);
    } else {
      r.Read();
      r.Skip();
    }
  }
}

TCDMatl TCDMatls::Items(int32_t i) const {
  // This test must come first: without it the upper bound would be -1, below the lower bound of 0,
  // which std::clamp does not allow.
  if (FItems.empty()) return {};
  return FItems[std::clamp<qsizetype>(i, 0, qsizetype(FItems.size()) - 1)];
}

}  // namespace cdcatalogue
