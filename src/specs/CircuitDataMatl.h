#pragma once

#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class JsonReader;

// The records of the public materials catalogue's answers: one material with its manufacturer
// and attributes, and the list of every material received. The catalogue has answered in two
// layouts: version 1 with generic name/value attributes and a manufacturer object, version 2
// with typed attributes and a manufacturer name; a material's own version decides which.
//
// These are not the CircuitData package's materials (namespace cdpackage in src/exchange); the
// two never mix. Readers never show anything: an unknown member is passed over whole and adds
// one line to msgs, which the window shows once after the last page, repeats dropped: a box per
// member as read would be one modal box per material on every page of the catalogue.
namespace cdcatalogue {

enum TCDMatlStyle : uint8_t {
  cdmConductive,
  cdmDielectric,
  cdmSoldermask,
  cdmStiffener,
  cdmFinish,
  cdmOther
};

struct TCDMatlAttrVal {
  QString Value;
  QString ValType;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
};

// One version-1 attribute.
struct TCDMatlAttr {
  QString Name;
  std::vector<TCDMatlAttrVal> Values;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsActive() const;
  // The non-empty values sorted without repeats; several as comma text.
  QString ValueStr() const;
};

// The version-1 manufacturer.
struct TCDMatlManuf {
  QString Name;
  bool Verified = false;
  QString Description;
  QString Location;
  QString ULNumber;
  QString ULCanada;
  QString Source;
  QString SourceID;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
};

// The version-2 attributes.
struct TCDMatlAttr2 {
  int32_t IpcStd = 0;
  std::vector<int32_t> IpcSheet;
  int32_t TgMin = 0;
  int32_t TdMin = 0;
  QString Resin;
  float ResinPct = 0;
  QString FlameRet;
  bool Woven = false;
  QStringList Filler;
  QString Reinforcement;
  float Thickness = 0, Dk = 0, CTI = -1, Freq = 0, Df = 0, T260 = 0, T280 = 0, T300 = 0, MOT = 0,
        ZCTE = 0, ZCTEPre = 0, ZCTEPost = 0, Brkdwn = 0, Absorp = 0, TCond = 0, VolRes = 0,
        EStrength = 0;
  QString Roughness;
  QString IpcSm;
  QString Finish;

  void Clear() { *this = {}; }  // CTI -1: not given
  void Create(JsonReader& r, QStringList& msgs);
  // Every sheet as "/" and its number ("/21/126").
  QString SheetText() const;
};

struct TCDMatl {
  QString Name;
  float Version = 0;
  bool Verified = false;
  QString ID;
  QString Source;
  QString SourceID;
  TCDMatlStyle Style = cdmOther;
  QString SubStyle;  // the material group
  bool Flex = false;
  QStringList Addl;
  QString URL;
  QString Remark;
  QString UL94;
  bool EquivOK = false;
  TCDMatlManuf Manuf;     // version 1
  QString Manufacturer;   // version 2
  std::vector<TCDMatlAttr> Attrs;  // version 1
  TCDMatlAttr2 Attr;               // version 2

  void Clear() { *this = {}; }
  // The version key must come before "additional" and "manufacturer" for a version-2 material
  // to be read as one: the test uses the version read so far.
  void Create(JsonReader& r, QStringList& msgs);
  static TCDMatlStyle StrToStyle(const QString& s);
  static QString StyleToStr(TCDMatlStyle style);
  bool HasAddl(const QString& s) const;
  QString AttrValue(const QString& name) const;
  // The material's data, one "key=value" line each, for hints.
  QString DetailText() const;
};

// Too much catalogue: a page or a material count above the limits below.
struct ECDMatlLimit : Exception {
  using Exception::Exception;
};

class TCDMatls {
public:
  static constexpr qsizetype kMaxPageBytes = 8 * 1024 * 1024;
  static constexpr qsizetype kMaxMaterials = 50000;

  std::vector<TCDMatl> FItems;

  void Clear() { FItems.clear(); }
  // Appends the materials of one page (a JSON array of material objects); clr empties the list
  // first. Raises EJsonError for text that is no JSON and ECDMatlLimit past the limits.
  void Create(const QString& s, bool clr, QStringList& msgs);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // A negative index gives the first, one past the end the last; a cleared material when empty.
  TCDMatl Items(int32_t i) const;
};

}  // namespace cdcatalogue
