#pragma once

#include "product/trnCompactBuild.h"
#include "utils/Iso3166.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class JsonReader;
class JsonWriter;
class QIODevice;
class TQelStepItem;
class TtrnProduct;
struct TtrnProdLayer;

// A CircuitData package (".cdjson"): the open trade transfer package of one or more circuit
// products, read into plain value records and written back in one fixed form.
//
// Every record reads with Create(reader, msgs): the reader stands before the record's object
// value and is left on its closing brace; keys match ignoring the case of A to Z. An unknown
// member is passed over with all it holds and adds one line to msgs; nothing is shown from
// inside the reader (the window that reads a package shows TCircuitData::Msgs, one box a line).
// Text that is no JSON, or a value that its key's typed read cannot take, raises EJsonError.
//
// Flags: a Boolean is false when absent; a tri-state is -1 absent, 0 false, 1 true. Counts and
// measures of 0 are absent. The writer leaves out every absent value and every empty record.

struct TCDHdr {
  QString Company;
  QDateTime Created;  // invalid: none
  QString Descr;
  QString Editor;
  QString Person;
  QString Project;
  QDateTime Updated;

  void Clear() { *this = {}; }
  void Create(const QString& proj, const QString& user, const QString& co, const QString& desc);
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDSection {
  QString Name;
  std::vector<int32_t> X;
  std::vector<int32_t> Y;
  float Area = 0;

  void Clear() { *this = {}; }
  void Create(int32_t i);
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDSubMatl {
  QString Name;
  float MinThk = 0;
  float MaxThk = 0;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDLayAttr {
  float MinTrack = 0;
  float MinClear = 0;
  QString Style;
  QString Polarity;
  QString Color;
  int32_t TouchOK = -1;
  int32_t HeatOps = 0;
  QString Placement;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDLayer {
  int32_t Sequence = 0;
  bool HasSequence = false;  // an "order" was read; layers without one sort by list position
  QString Name;
  QString UUID;
  QString Style;
  int32_t Flex = -1;
  QStringList Sections;
  QStringList Matls;
  float Thick = 0;
  float TolM = 0;
  float TolP = 0;
  std::vector<TCDSubMatl> SubMatls;
  float Coverage = 0;
  TCDLayAttr Attr;

  void Clear() { *this = {}; }
  void Create(const TtrnProdLayer& l, int32_t seq);
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDProcessAttr {
  int32_t Count = 0;
  QString Style;
  int32_t Plated = -1;
  float Size = 0;
  QString LayStart;
  QString LayStop;
  float Depth = 0;
  QString Method;
  float MinRing = 0;
  bool PressFit = false;
  bool Capped = false;
  QString Filled;
  bool Covered = false;
  bool Stagger = false;
  bool Stacked = false;
  bool Alivh = false;
  bool HalfMoon = false;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDProcess {
  QString Style;
  TCDProcessAttr Attr;
  QString UUID;

  void Clear() { *this = {}; }
  // mode 1 to 5: "through", "blind", "buried", "back_drill", "via"; 0 no hole type.
  void Create(const QString& sty, int32_t qty, float ring, int32_t mode, bool plated);
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDMetricsBrd {
  float SizeX = 0;
  float SizeY = 0;
  float Area = 0;
  float Thick = 0;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDMetricsPnl {
  float SizeX = 0;
  float SizeY = 0;
  int32_t CountX = 0;
  int32_t CountY = 0;
  int32_t Count = 0;
  float MarginW = 0;
  float MarginE = 0;
  float MarginN = 0;
  float MarginS = 0;
  float SpaceX = 0;
  float SpaceY = 0;
  int32_t FidCount = 0;
  float FidSize = 0;
  QString FidShape;
  QStringList Method;
  int32_t Mouse = -1;
  int32_t HoleCount = 0;
  float HoleSize = 0;
  int32_t XOutOK = -1;
  float XOutPct = 0;
  int32_t XplantOK = -1;
  float Weight = 0;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDMetrics {
  TCDMetricsBrd Brd;
  TCDMetricsPnl Pnl;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const { return Brd.IsEmpty() && Pnl.IsEmpty(); }
  void Write(JsonWriter& w) const;
};

struct TCDLogPkg {
  QString Style;
  bool Hic = false;
  bool Esd = false;
  bool Dessicant = false;
  bool Vacuum = false;
  int32_t MaxQty = 0;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDLogistical {
  TCDLogPkg Pkg;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const { return Pkg.IsEmpty(); }
  void Write(JsonWriter& w) const;
};

// --- configuration ---------------------------------------------------------------------------

struct TCDConfigStack {
  bool Locked = false;
  bool Outer = true;
  bool Inner = true;
  QString Filename;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDConfigMark {
  QStringList Layers;
  QString DateCode;
  bool ManufID = false;
  QStringList Stds;
  bool SerNr = false;
  QString SerNrFmt;
  int32_t SerNrStart = 0;
  int32_t SerNrStep = 0;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

// IPC classes as texts: 6012 for rigid boards, 6013 for flexible and rigid-flex ones.
struct TCDConfigStd {
  QStringList Comply;
  QString IpcA600;
  QString IPC6012;
  QString Comply2;
  QString Plate2;
  QString Ring2;
  QString Space2;
  QString Track2;
  QString IPC6013;
  QString Comply3;
  QString Plate3;
  QString Ring3;
  QString Space3;
  QString Track3;
  int32_t IPC6018 = -1;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
  // The largest class of the three class fields by their first character, 2 for a field that
  // is empty or not a number.
  int32_t IPCClass() const;
  // The larger of the 6012 and 6013 fields of a kind as whole numbers, 2 for an empty or
  // non-numeric one.
  int32_t Plate() const;
  int32_t Ring() const;
  int32_t Space() const;
  int32_t Track() const;
};

struct TCDConfigTest {
  int32_t Netlist = -1;
  int32_t NetGen = -1;
  int32_t Hipot = -1;
  int32_t Wire4 = -1;
  int32_t Ist = -1;
  QString Imp;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDConfigMod {
  QString DeadPad;
  int32_t CuBal = -1;
  int32_t CuBalPnl = -1;
  int32_t TearDrop = -1;
  int32_t Vias = -1;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDConfig {
  TCDConfigStack Stackup;
  TCDConfigMark Marking;
  TCDConfigStd Stds;
  TCDConfigTest Test;
  TIso3166Item COO = cyUnknown;
  TCDConfigMod Mods;

  void Clear() { *this = {}; }
  void Create(const TtrnProduct& p);
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

// The alliance lists written with a country of origin, by ISO 3166-1 alpha-3 code.
bool IsNatoMember(TIso3166Item country);
bool IsEuMember(TIso3166Item country);

// --- custom materials and colours ------------------------------------------------------------

// The materials catalogue has records of these names too; the package's own live here.
namespace cdpackage {

struct TCDMatlAttr {
  int32_t Std = 0;
  std::vector<int32_t> SlashSheet;
  int32_t TgMin = 0;
  int32_t TdMin = 0;
  QString Resin;
  float ResinPct = 0;
  QString FlameRet;
  int32_t Woven = -1;
  QStringList Filler;
  QString Reinforce;
  float Thick = 0;
  float Dk = 0;
  float CTI = 0;
  float Freq = 0;
  float Df = 0;
  float T260 = 0;
  float T280 = 0;
  float T300 = 0;
  float Mot = 0;
  float Zcte = 0;
  float ZctePre = 0;
  float ZctePost = 0;
  float Breakdown = 0;
  float Absorb = 0;
  float TCond = 0;
  float Resist = 0;
  float EStrength = 0;
  QString Roughness;
  QString SM840;
  QString Finish;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDMatl {
  QString PropName;  // the member name: the material's key
  float Version = 0;
  QString ID;
  QString Style;
  QString Substyle;
  QString Manuf;
  QString Name;
  int32_t Flex = -1;
  QString URL;
  QString Cmt;
  QString Addl;
  bool Verified = false;
  int32_t EquivOK = -1;
  QString UL94;
  TCDMatlAttr Attr;

  void Clear() { *this = {}; }
  void Create(const QString& nam, const QString& func, const QString& grp);
  void Create(const TtrnProdLayer& l);
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
  // Plain enough to need no material text in a build description.
  bool IsStandard(bool Thermal) const;
};

}  // namespace cdpackage

struct TCDColor {
  QString Name;
  QString Style;
  QString Value;

  void Clear() { *this = {}; }
  void Create(const QString& s);
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
};

struct TCDCustom {
  std::vector<cdpackage::TCDMatl> Matls;
  std::vector<TCDColor> Colors;

  void Clear() { *this = {}; }
  void Create(const TtrnProduct& p);
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const { return Matls.empty() && Colors.empty(); }
  void Write(JsonWriter& w) const;
};

// --- products and the package ----------------------------------------------------------------

struct TCDProduct {
  QString Name;
  float Version = 0;
  std::vector<TCDSection> Sections;
  std::vector<TCDLayer> Layers;
  std::vector<TCDProcess> Processes;
  TCDMetrics Metrics;
  TCDLogistical Logistical;
  TCDConfig Config;

  void Clear() { *this = {}; }
  void Create(const TtrnProduct& p, TQelStepItem* step);
  // The reader stands on the product's member name.
  void Create(JsonReader& r, QStringList& msgs);
  bool IsEmpty() const;
  void Write(JsonWriter& w) const;
  // The layers as the stack-up visits them: a stable sort on "order", list order breaking ties
  // and placing a layer without "order" after the one before it. (Visiting by order value
  // alone would drop layers that share or lack one.)
  std::vector<const TCDLayer*> LayersInOrder() const;
};

class TCircuitData {
public:
  float Version = 0;
  TCDHdr Hdr;
  std::vector<TCDProduct> Prods;
  TCDCustom Custom;
  // What reading (and applying to a product) had to say, in order: unknown members, versions,
  // refused values. The window that reads a package shows them (ShowMessages).
  QStringList Msgs;

  TCircuitData() = default;
  // Reads a package; EJsonError when the text is no JSON or a value cannot be taken.
  static TCircuitData Create(const QString& json);
  // The whole stream from position 0: a byte-order mark decides the encoding; without one
  // UTF-8, or Windows-1252 when the bytes are not valid UTF-8. The caller keeps the stream.
  static TCircuitData Create(QIODevice& s);
  // The package of a board product and the board step shown with it (or none).
  static TCircuitData Create(const TtrnProduct& prod, TQelStepItem* step);

  void Clear() { *this = {}; }
  // The indented text. Brings the header up to date first (dates from the clock, the editor
  // from the version resource); layers and processes without UUID get new GUIDs in the text only.
  QString WriteJSON();
  // The messages, one box each; nothing when there are none.
  void ShowMessages() const { ShowMessages(Msgs); }
  static void ShowMessages(const QStringList& msgs);

  // --- to a product (CircuitDataProduct.cpp)
  std::unique_ptr<TtrnProduct> GetProduct();
  void ApplyAttribs(TtrnProduct& prod);
  bool FindProcess(const TCDProduct& p, const QString& S, TCDProcess& proc) const;
  static int32_t CDColorID(const QString& s);
  static int32_t CDFinishID(const QString& s);

  // --- stack-up (CircuitDataStackup.cpp)
  void ApplyStackup(TtrnProduct& prod);
  static TCDLayer FindLayerByOrder(const TCDProduct& p, int32_t order);
  static int32_t MaxLayerOrder(const TCDProduct& p);
  cdpackage::TCDMatl FindCustomMatl(const QString& key) const;
  // A layer's material name to the custom material: the key, then the key made an identifier
  // (our own writer names layers' materials by name and keys them by identifier), then "name".
  cdpackage::TCDMatl FindLayerMatl(const QString& name) const;
  TCBDMatl CDMatlToCBD(const QString& key) const;
  QString MatlSuffix(const TCDLayer& l) const;
};

// A date of the header as written: ISO 8601 with milliseconds and the clock's "+hh:mm" offset.
QString CDDateText(const QDateTime& time);
