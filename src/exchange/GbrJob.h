#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class JsonReader;
class QDateTime;
class JsonWriter;
class QBuffer;
class QIODevice;
class TQelLayerItem;
class TQelStepItem;
class TtrnProduct;

// The Gerber X2 job file (".gbrjob"): a plain value model of the JSON document, read leniently
// from what CAD tools write and written in one fixed form. Lengths are millimetres.
//
// Reading: keys match ignoring the case of A to Z; an unknown key is passed over with all it
// holds and adds a line to `unknown` (the caller shows them, see TGbrJob::Create); a value that
// its key's typed read cannot take raises EJsonError.

struct TGbrJobSw {
  QString Vendor;
  QString AppName;
  QString Version;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& unknown);
  void Write(JsonWriter& w) const;
  bool IsEmpty() const;
  friend bool operator==(const TGbrJobSw&, const TGbrJobSw&) = default;
};

struct TGbrJobHdr {
  TGbrJobSw Sw;
  QString TimeStamp;  // "CreationDate" as read; writing stamps the clock's time instead
  QString Cmt;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& unknown);
  void Write(JsonWriter& w) const;
  friend bool operator==(const TGbrJobHdr&, const TGbrJobHdr&) = default;
};

struct TGbrJobID {
  QString Name;
  QString GUID;
  QString Rev;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& unknown);
  void Write(JsonWriter& w) const;
  bool IsEmpty() const;
  friend bool operator==(const TGbrJobID&, const TGbrJobID&) = default;
};

struct TGbrJobSize {
  double X = 0;
  double Y = 0;
  double TolP = 0;
  double TolM = 0;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& unknown);
  void Write(JsonWriter& w) const;
  bool IsEmpty() const;
  friend bool operator==(const TGbrJobSize&, const TGbrJobSize&) = default;
};

struct TGbrJobSpec {
  TGbrJobID ID;
  QString Owner;
  TGbrJobSize Size;
  int32_t Layers = 0;
  double Thick = 0;
  int32_t IPC2221 = 0;
  QString IPC600;
  QString Stds;
  bool ImpCtl = false;
  bool ULLogo = false;
  bool FabLogo = false;
  bool FabDate = false;
  QStringList Vias;
  double Plating = 0;
  bool HalFree = false;
  bool PressFit = false;
  bool HeatSinkPaste = false;
  bool EdgePlating = false;
  bool HalfMoon = false;
  bool EdgeConn = false;
  bool EdgeBevel = false;
  double HardGold = 0;  // mm²
  bool RoHS = false;
  QString Finish;
  QString Foil;
  QStringList Matls;
  double Tg = 0;
  bool ITAR = false;
  bool ElTest = true;  // a cleared record asks for the electrical test
  QString Cmt;
  QString Part;  // as read; "Single" counts as unset; never written

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& unknown);
  void Write(JsonWriter& w) const;
  bool IsEmpty() const;
  int32_t MaxVia() const;
  friend bool operator==(const TGbrJobSpec&, const TGbrJobSpec&) = default;
};

struct TGbrJobMatl {
  QString Style;
  double Thick = 0;
  QString Color;
  QString Finish;
  double Er = 0;
  double Loss = 0;
  double Cond = 0;
  double Tg = 0;
  QString Matl;
  QString Name;
  QString Cmt;
  std::vector<int32_t> Substacks;

  // The cleared entry of a type; a colour id of 0 or more names its colour, and the brown of
  // id 9 is also spelt out in the note, since "R139G69B19" is no colour word.
  static TGbrJobMatl Create(const QString& sty, int32_t col, const QString& s);

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& unknown);
  void Write(JsonWriter& w) const;
  bool IsAlmostEmpty() const;
  bool IsEmpty() const;
  int32_t ThickUm() const;
  QString MaterialCBD() const;
  friend bool operator==(const TGbrJobMatl&, const TGbrJobMatl&) = default;
};

struct TGbrJobRules {
  QString Layers;  // "Outer", "Inner" or a layer such as "L1"
  double PadToPad = 0;
  double PadToTrack = 0;
  double PadToReg = 0;
  double TrackToTrack = 0;
  double TrackToReg = 0;
  double RegToReg = 0;
  double MinLine = 0;
  double MinRing = 0;
  double MinCuToEdge = 0;
  QString Cmt;

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& unknown);
  void Write(JsonWriter& w) const;
  bool IsEmpty() const;
  double MinClear() const;
  friend bool operator==(const TGbrJobRules&, const TGbrJobRules&) = default;
};

struct TGbrJobFile {
  QString FileFunc;
  QString Polarity;
  QString FileFormat;
  QString Path;

  // The entry of a board layer: Path is the base name with the layer's export suffix (numbered
  // with two digits on boards of more than 10 copper layers); the cleared entry without a layer.
  static TGbrJobFile Create(const TQelLayerItem* lay, const QString& name, int32_t cnt);
  // The entry of a layer ID whose file name is given whole.
  static TGbrJobFile Create(int32_t lay, const QString& name, int32_t cnt);

  void Clear() { *this = {}; }
  void Create(JsonReader& r, QStringList& unknown);
  void Write(JsonWriter& w) const;
  bool IsEmpty() const;
  friend bool operator==(const TGbrJobFile&, const TGbrJobFile&) = default;
};

class TGbrJob {
public:
  TGbrJobHdr Hdr;
  TGbrJobSpec Specs;
  std::vector<TGbrJobMatl> Matls;  // top side first
  std::vector<TGbrJobRules> Rules;
  std::vector<TGbrJobFile> Files;

  TGbrJob() = default;
  // Reads a job. Unknown keys are collected and shown in one message after reading (a hostile
  // file could otherwise raise thousands of boxes); EJsonError for text that is no JSON or a
  // value its key cannot take.
  static TGbrJob Create(const QString& json);
  // The whole stream from position 0, as UTF-8 unless a byte-order mark names another encoding.
  // The caller keeps the stream.
  static TGbrJob Create(QIODevice& s);
  // Reads without showing anything: the unknown-key lines go to `unknown`.
  static TGbrJob Read(const QString& json, QStringList& unknown);
  // The job of a product and its board step; `names` holds "layer ID=file name" lines for the
  // layers whose file name is given.
  static TGbrJob Create(const TtrnProduct& prod, TQelStepItem& step, const QString& names);

  void Clear() { *this = {}; }
  // The indented JSON text, with CR LF line breaks and the clock's time as "CreationDate".
  QString WriteJSON() const;
  // WriteJSON as UTF-8 without a byte-order mark, every line ended by CR LF; positioned at 0.
  std::unique_ptr<QBuffer> ToStream() const;

  // The product side (GbrJobProduct.cpp).
  std::unique_ptr<TtrnProduct> GetProduct();
  void ApplyAttribs(TtrnProduct& prod);
  void ApplyStackup(TtrnProduct& prod);
  int32_t ExtractLayers() const;
  QString ExtractFileLinking() const;
  TGbrJobMatl MaterialOfKind(int32_t kind) const;
  TGbrJobRules RulesFor(const QString& kind, bool exact) const;
  bool IsPlainStackup() const;
  QString DefaultMaterial() const;
  // The job's words back to the product's ids: 10 for another colour, 11 for another finish.
  // Members, because the product's quote keys have functions of these names for their own words.
  static int32_t ColorNameToID(const QString& name);
  static int32_t FinishNameToID(const QString& name);

  friend bool operator==(const TGbrJob&, const TGbrJob&) = default;
};

// A time in the "CreationDate" form: ISO 8601 with milliseconds and the offset from UTC ("Z"
// for none).
QString GbrJobCreationDate(const QDateTime& time);

// The job's colour and finish words for the product's ids (TGbrJob::ColorNameToID and
// FinishNameToID go back).
QString ColorIDToName(int32_t id);
QString FinishIDToName(int32_t id);
// The smaller of two distances where a value of at most 0.0001 counts as not given.
float MinNonZero(float a, float b);
