#include "readers/MosParser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "platform/Archive.h"
#include "platform/Checked.h"
#include "platform/Codec1252.h"
#include "platform/Messages.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "readers/AptParser.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The old ordering program protected every package with this one passphrase. It is handed to the
// archive reader when it asks and nowhere else: never logged, shown, nor used for anything we
// write.
constexpr char16_t kPackagePassphrase[] = u"QK7TWM";

constexpr qsizetype kLayerRecordSize = 72;
constexpr qsizetype kDrillRecordSize = 8804;
constexpr qsizetype kOldHoleSize = 32;
constexpr qsizetype kNewHoleSize = 28;
constexpr qsizetype kRouteRecordSize = 16;
constexpr qsizetype kSegmentSize = 32;

// Bytes of a fixed-size record. Every read is checked against the bytes there are: a member cut
// short raises EReadError instead of reading past its end.
class Record {
public:
  Record(const QByteArray& bytes, qsizetype offset, qsizetype size)
      : fData(checked(bytes, offset, size)), fSize(size) {}
  uint8_t u8(qsizetype at) const { return static_cast<uint8_t>(*at_(at, 1)); }
  int8_t i8(qsizetype at) const { return static_cast<int8_t>(*at_(at, 1)); }
  uint16_t u16(qsizetype at) const { return qFromLittleEndian<uint16_t>(at_(at, 2)); }
  int32_t i32(qsizetype at) const { return qFromLittleEndian<int32_t>(at_(at, 4)); }
  float f32(qsizetype at) const { return qFromLittleEndian<float>(at_(at, 4)); }
  // A length byte and up to maxChars characters; a length beyond the field is cut to it.
  QString shortString(qsizetype at, qsizetype maxChars) const {
    const qsizetype length = std::min<qsizetype>(u8(at), maxChars);
    return Codec1252::decode(QByteArrayView(at_(at + 1, length), length));
  }

private:
  static const char* checked(const QByteArray& bytes, qsizetype offset, qsizetype size) {
    if (offset < 0 || size < 0 || offset > bytes.size() - size)
      throw EReadError(u"Stream read error"_s);
    return bytes.constData() + offset;
  }
  const char* at_(qsizetype at, qsizetype n) const {
    if (at < 0 || n < 0 || at > fSize - n) throw EReadError(u"Stream read error"_s);
    return fData + at;
  }
  const char* fData;
  qsizetype fSize;
};

// Text lines as a string list loads them: a final line break makes no empty last line.
QStringList textLines(const QByteArray& bytes) {
  QString text = Codec1252::decode(bytes);
  text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
  if (text.endsWith(u'\n')) text.chop(1);
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

int32_t nanometres(double v) {
  return checkedNarrow<int32_t>(Round(v));
}

// The layer ID of a layer code of the package; nullopt for a code without one.
std::optional<int32_t> layerIdOfCode(int32_t code) {
  // clang-format off
  switch (code) {
    case 0: return -1;     case 1: return 260;    case 2: return 769;    case 3: return 768;
    case 4: return 1280;   case 5: return 1281;   case 6: return 1024;   case 7: return 1025;
    case 8: return 775;    case 9: return 1031;   case 10: return 772;   case 11: return 1028;
    case 12: return 770;   case 13: return 1026;  case 14: return 771;   case 15: return 1027;
    case 16: return 773;   case 17: return 1029;  case -4: return 1536;  case -5: return 1537;
  }
  // clang-format on
  if (code >= 20 && code <= 29) return code + 492;
  if (code >= 40 && code <= 49) return code + 1242;
  if (code >= 81 && code <= 89) return code + 1711;
  if (code >= -49 && code <= -40) return -code + 1498;
  return std::nullopt;
}

QString mosFileType(uint8_t code) {
  switch (code) {
    case 0:
      return u"GBR"_s;
    case 1:
      return u"GBX"_s;
    case 3:
      return u"EXC"_s;
    case 7:
      return u"APT"_s;
    case 9:
      return u"GAPT"_s;
  }
  return u"OTH"_s;
}

QString routeStyle(uint8_t code) {
  switch (code) {
    case 0:
      return u"OUTER"_s;
    case 1:
      return u"INNER"_s;
    case 2:
      return u"TRACK"_s;
    case 4:
      return u"SCORE"_s;
  }
  return u"NONE"_s;  // 3, and codes the old program never wrote
}

// The CAD system of the settings and the report layout its aperture tables are read with; the
// texts are the package's own and match exactly, case included.
struct StyleRow {
  const char16_t* cadProg;
  TOldMos::TApertureStyle style;
};
// clang-format off
const StyleRow kStyles[] = {
    {u"BOARDMAKER", TOldMos::asBrdMkr},  {u"CADMIC_OY", TOldMos::asCadmic},
    {u"CADSTAR", TOldMos::asCadstar},    {u"CALF", TOldMos::asCalf},
    {u"EAGLE", TOldMos::asEagle},        {u"EASYPC", TOldMos::asEasyPC},
    {u"GERBTOOL", TOldMos::asGerbTool},  {u"HIWIRE", TOldMos::asHiWire},
    {u"IPL", TOldMos::asIPL},            {u"LABCENTER", TOldMos::asLabCtr},
    {u"LAYO", TOldMos::asLayo},          {u"MENTOR", TOldMos::asMentor},
    {u"MENTOR2", TOldMos::asMentor2},    {u"MICIM", TOldMos::asMicim},
    {u"ORCAD", TOldMos::asOrcad},        {u"ORCAD-NY", TOldMos::asOrcad},
    {u"PADS(INCH)", TOldMos::asPads},    {u"PADS(MM)", TOldMos::asPads},
    {u"PADS", TOldMos::asPadsMil},       {u"PCAD", TOldMos::asPCad},
    {u"PROTEL-DOS", TOldMos::asProtel},  {u"PROTEL-WIN", TOldMos::asProtel},
    {u"TARGET", TOldMos::asTarget},      {u"ULTIBOARD", TOldMos::asUltiBrd},
    {u"VANGUARD", TOldMos::asVangrd},    {u"VERIBEST", TOldMos::asVerbst},
    {u"WINBOARD", TOldMos::asWinbrd},    {u"WINTEK", TOldMos::asWintek},
};
// clang-format on

QString layoutOf(TOldMos::TApertureStyle style) {
  switch (style) {
    case TOldMos::asBrdMkr:
      return u"BoardMaker"_s;
    case TOldMos::asCadmic:
      return u"Cadmic Oy"_s;
    case TOldMos::asCadstar:
      return u"CadStar"_s;
    case TOldMos::asCalf:
      return u"Calf"_s;
    case TOldMos::asEagle:
      return u"Eagle"_s;
    case TOldMos::asEasyPC:
      return u"EasyPC"_s;
    case TOldMos::asGerbTool:
      return u"GerbTool"_s;
    case TOldMos::asHiWire:
      return u"HiWire II"_s;
    case TOldMos::asIPL:
      return u"IPL"_s;
    case TOldMos::asLabCtr:
      return u"LabCenter"_s;
    case TOldMos::asLayo:
      return u"Layo"_s;
    case TOldMos::asMentor:
      return u"Mentor"_s;
    case TOldMos::asMentor2:
      return u"Mentor (alt.)"_s;
    case TOldMos::asMicim:
      return u"Micim"_s;
    case TOldMos::asOrcad:
      return u"OrCad"_s;
    case TOldMos::asPads:
      return u"PADS"_s;
    case TOldMos::asPadsMil:
      return u"PADS (mil)"_s;
    case TOldMos::asPCad:
      return u"PCAD"_s;
    case TOldMos::asProtel:
      return u"Protel"_s;
    case TOldMos::asTarget:
      return u"Target"_s;
    case TOldMos::asUltiBrd:
      return u"UltiBoard"_s;
    case TOldMos::asVangrd:
      return u"Vanguard"_s;
    case TOldMos::asVerbst:
      return u"Veribest"_s;
    case TOldMos::asWinbrd:
      return u"WinBoard"_s;
    case TOldMos::asWintek:
      return u"Wintek"_s;
    case TOldMos::asUnknown:
      return {};
  }
  return {};
}

// A number in the user's format, as the old program wrote the remarks' positions; 0 when it is
// not one.
double userNumber(const QString& text) {
  QString s = text.trimmed();
  const QChar separator = userFormat().DecimalSeparator;
  if (separator != u'.') {
    if (s.contains(u'.')) return 0;
    s.replace(separator, u'.');
  }
  double v = 0;
  return TryStrToFloat(s, v) ? v : 0;
}

}  // namespace

// ---- the archive
// ----------------------------------------------------------------------------------

// The package's members, looked up by name. Names are matched as the old program's Windows did,
// without regard to case; nothing is ever written to disk under them.
class TOldMos::Package {
public:
  explicit Package(const QByteArray& bytes)
      : fArchive(bytes, u"order package"_s, limits(), [] {
          return std::optional<QString>(QString::fromUtf16(kPackagePassphrase));
        }) {
    for (int i = 0; i < fArchive.Count(); ++i) {
      const QString key = fArchive.Members()[i].name.toLower();
      if (!fIndex.contains(key)) fIndex.insert(key, i);
    }
  }
  bool has(const QString& name) const { return fIndex.contains(name.toLower()); }
  std::optional<QByteArray> read(const QString& name) {
    const auto it = fIndex.constFind(name.toLower());
    if (it == fIndex.cend()) return std::nullopt;
    return fArchive.Read(*it);
  }

private:
  // A package holds a few boards' files: far below these, which stop a bomb early.
  static ArchiveLimits limits() {
    ArchiveLimits l = CamArchiveLimits();
    l.maxDepth = 0;
    return l;
  }
  Archive fArchive;
  QHash<QString, int> fIndex;
};

// ---- records
// --------------------------------------------------------------------------------------

TOLDMOSSettings TOLDMOSSettings::FromBytes(const QByteArray& bytes) {
  const Record r(bytes, 0, Size);
  TOLDMOSSettings s;
  s.MOSVERSION = r.shortString(0, 10);
  s.TarnisVersion = r.shortString(11, 12);
  s.Code = r.i32(24);
  s.MosFileTimeStampTime = r.i32(28);
  s.MosFileTimeStampDate = r.i32(32);
  s.DrillM = r.u8(36);
  s.DrillN = r.u8(37);
  s.DrillLock = r.u8(38) != 0;
  s.DrillTrailZeroChecked = r.u8(39) != 0;
  s.DrillTrailZeroVisible = r.u8(40) != 0;
  s.DrillUnit = r.shortString(41, 4);
  s.GerbM = r.u8(46);
  s.GerbN = r.u8(47);
  s.GerbLock = r.u8(48) != 0;
  s.GerbTrailZero = r.u8(49) != 0;
  s.AptTable = r.shortString(50, 20);
  s.CadProg = r.shortString(71, 20);
  s.Filter = r.shortString(92, 20);
  s.GerbUnit = r.shortString(113, 6);
  return s;
}

TOldMosdrill::TOldMosdrill() = default;
TOldMosdrill::~TOldMosdrill() = default;
TOldMosRoute::TOldMosRoute() = default;
TOldMosRoute::~TOldMosRoute() = default;
std::unique_ptr<TQelFeSlotItem> TOldMosRoute::TakePath() {
  return std::move(fpath);
}

// ---- loading
// --------------------------------------------------------------------------------------

TOldMos::TOldMos(const QString& Filename) {
  QFile file(Filename);
  if (!file.open(QIODevice::ReadOnly)) throw EFileError(u"Cannot open file \"%1\""_s.arg(Filename));
  fStream = file.readAll();
  load();
}

TOldMos::TOldMos(QIODevice& Stream) {
  if (!Stream.isSequential()) Stream.seek(0);
  fStream = Stream.readAll();
  load();
}

TOldMos::~TOldMos() = default;

void TOldMos::load() {
  fRouteShape = std::make_unique<TQelShDrillTool>(25000, true);
  std::optional<Package> package;
  try {
    package.emplace(fStream);
  } catch (const Exception& e) {
    ShowMsg(u"The order package cannot be read: "_s + e.Message(), MsgKind::Error);
    return;
  }
  fIsCadIntMos = package->has(u"CADINT.TXT"_s);
  if (fIsCadIntMos) {
    ShowMsg(u"Not yet support for CadInt Mos"_s, MsgKind::Information);
    return;
  }
  for (const char16_t* member : {u"tarnis1.mos", u"tarnis2.mos"})
    if (const QString name = QString::fromUtf16(member); !package->has(name)) {
      ShowMsg(u"The order package has no member \"%1\" and cannot be read."_s.arg(name),
              MsgKind::Error);
      return;
    }
  try {
    readSettings(*package);
    readLayers(*package);
    fOrderInfo = textLines(package->read(u"tarniso.mos"_s).value_or(QByteArray()));
    fRemarks = textLines(package->read(u"tarnisre.mos"_s).value_or(QByteArray()));
  } catch (const Exception& e) {
    ShowMsg(u"The order package cannot be read: "_s + e.Message(), MsgKind::Error);
    return;
  }
  readDrills(*package);
  readRoutes(*package);
}

void TOldMos::readSettings(Package& package) {
  fMosSettings = TOLDMOSSettings::FromBytes(*package.read(u"tarnis1.mos"_s));
  const QString cadProg = fMosSettings.CadProg.trimmed();
  fApertureStyle = asUnknown;
  for (const StyleRow& row : kStyles)
    if (cadProg == QStringView(row.cadProg)) fApertureStyle = row.style;
}

void TOldMos::readLayers(Package& package) {
  const QByteArray records = *package.read(u"tarnis2.mos"_s);
  // The count comes from the member's size; a fragment of a record at its end is not a layer.
  for (qsizetype at = 0; at + kLayerRecordSize <= records.size(); at += kLayerRecordSize) {
    const Record r(records, at, kLayerRecordSize);
    auto layer = std::make_unique<TOldMosLayer>();
    layer->fFilename = r.shortString(0, 30).trimmed();
    layer->fDescription = r.shortString(31, 30).trimmed();
    layer->fPlated = r.u8(62) != 0;
    const int32_t code = r.i32(64);
    layer->fMosFileType = mosFileType(r.u8(68));
    layer->fColumn = r.u8(69);
    const std::optional<int32_t> id = layerIdOfCode(code);
    if (!id) ShowMsg(u"Missing LinkLayer for : "_s + QString::number(code), MsgKind::Warning);
    layer->fIdLayer = id.value_or(0);
    if (layer->fIdLayer == -1 && layer->fColumn == 1) layer->fIdLayer = -2;
    // An aperture table (code 0) belongs to the layer listed before it.
    if (layer->fIdLayer == -1 && fLayers.Count() > 0) layer->fIdLayer = fLayers.Last()->fIdLayer;

    layer->fFileStream.setData(package.read(layer->fFilename).value_or(QByteArray()));
    layer->fFileStream.open(QIODevice::ReadOnly);
    layer->fFileType = RecognizeFileType(layer->fFileStream);
    if (layer->fMosFileType.startsWith(u"GB") && layer->fFileType != ftGerber &&
        layer->fFileType != ftXGerber && layer->fFileType != ftXGbrNoApt)
      layer->fFileType = ftGerber;
    fLayers.Add(std::move(layer));
  }
}

void TOldMos::readDrills(Package& package) {
  int32_t version = 0;
  const bool old = !TryStrToInt(fMosSettings.MOSVERSION.trimmed(), version) || version < 4;
  const qsizetype holeSize = old ? kOldHoleSize : kNewHoleSize;
  try {
    const std::optional<QByteArray> layers = package.read(u"tarnisda.mos"_s);
    if (!layers) return;
    const QByteArray holes = package.read(u"tarnisdb.mos"_s).value_or(QByteArray());
    qsizetype next = 0;  // the next hole record
    for (qsizetype at = 0; at < layers->size(); at += kDrillRecordSize) {
      const Record r(*layers, at, kDrillRecordSize);  // a cut record raises here
      TOldMosdrill* drill = fDrills.Add(std::make_unique<TOldMosdrill>());
      drill->fLayerNo = r.u16(0);
      drill->fFromLayer = r.i32(4);
      drill->fToLayer = r.i32(8);
      drill->fdesc = r.shortString(14, 120 - 15).trimmed();  // the field ends at the tool count
      drill->fDrillImg = std::make_unique<TQelLayerItem>(512);
      TQelLayerItem& image = *drill->fDrillImg;
      const int tools = r.u8(120);
      for (int i = 1; i <= tools; ++i) {
        const qsizetype tool = 92 + 34 * i;
        const bool inch =
            r.shortString(tool, 21).trimmed().compare(u"INCH", Qt::CaseInsensitive) == 0;
        const uint16_t diameter = r.u16(tool + 22);
        const int32_t width = inch ? nanometres(diameter * 25.4 * 1000000) : diameter * 10000;
        auto shape = std::make_unique<TQelShDrillTool>(width, r.u8(tool + 28) != 0);
        shape->SetTag(i);
        image.AddShape(std::move(shape));
      }
      for (int list = 0; list < 2; ++list)
        for (;;) {
          const Record h(holes, next, holeSize);
          next += holeSize;
          const int number = old ? h.u16(26) : h.i8(25);
          if (old ? number == 0 : number < 0) break;
          if (list == 1) continue;  // the second list is not used
          if (number < 1 || number > tools)
            throw EReadError(u"Hole with the undefined tool %1"_s.arg(number));
          TQelShape* shape = image.FShapes.GetItem(number - 1);
          const double factor = static_cast<float>(25.4);  // the old program's single
          const TQelPoint p{nanometres(h.i32(0) * factor), nanometres(h.i32(4) * factor)};
          image.AddFeature(std::make_unique<TQelFeHoleItem>(p, shape, shape->Name() != u"NP"));
        }
    }
  } catch (const Exception&) {
    ShowMsg(u"Error in reading Drills"_s, MsgKind::Error);
  }
}

void TOldMos::readRoutes(Package& package) {
  struct Segment {
    TQelPoint start, end, centre;
    uint8_t kind;
  };
  try {
    const std::optional<QByteArray> routes = package.read(u"tarnisca.mos"_s);
    if (!routes) return;
    const QByteArray segments = package.read(u"tarniscb.mos"_s).value_or(QByteArray());
    qsizetype next = 0;
    auto point = [](const Record& s, qsizetype at) {
      return TQelPoint{nanometres(s.i32(at) * 2.54 * 1000),
                       nanometres(s.i32(at + 4) * 2.54 * 1000)};
    };
    auto readList = [&] {
      std::vector<Segment> list;
      for (;;) {
        const Record s(segments, next, kSegmentSize);
        next += kSegmentSize;
        if (s.u16(26) == 0) return list;
        list.push_back({point(s, 0), point(s, 8), point(s, 16), s.u8(24)});
      }
    };
    for (qsizetype at = 0; at < routes->size(); at += kRouteRecordSize) {
      const Record r(*routes, at, kRouteRecordSize);
      TOldMosRoute* route = fRoutes.Add(std::make_unique<TOldMosRoute>());
      route->frouteStyle = routeStyle(r.u8(12));
      route->fplated = r.u8(13) != 0 && route->frouteStyle == u"TRACK";
      route->fsize = nanometres(static_cast<double>(r.f32(8)) * 100 * 1000);
      const std::vector<Segment> path = readList();
      const std::vector<Segment> compensation = readList();
      const std::vector<Segment> taps = readList();
      if (!taps.empty())
        ShowMsg(u"OldMos: Taps not supported - Please submit problem report"_s, MsgKind::Warning);
      if (!compensation.empty())
        ShowMsg(u"OldMos: Compensation not supported - Please submit problem report"_s,
                MsgKind::Warning);
      if (path.empty()) continue;
      auto slot =
          std::make_unique<TQelFeSlotItem>(path.front().start, fRouteShape.get(), route->fplated);
      slot->SetTag(route->fsize);
      for (const Segment& s : path) {
        if (s.kind == 0)
          slot->Segments().AddArc(s.end, s.centre, psCWArc);
        else if (s.kind == 1)
          slot->Segments().AddArc(s.end, s.centre, psCCWArc);
        else
          slot->Segments().AddLine(s.end);
      }
      slot->CalculateBoundingBox();
      route->fpath = std::move(slot);
    }
  } catch (const Exception&) {
    ShowMsg(u"Error in reading contours"_s, MsgKind::Error);
  }
}

// ---- queries
// --------------------------------------------------------------------------------------

TOldMosLayer* TOldMos::GetOldMosLayerByName(const QString& name) const {
  for (qsizetype i = 0; i < fLayers.Count(); ++i)
    if (fLayers.Items(i)->fFilename == name) return fLayers.Items(i);
  return nullptr;
}

qsizetype TOldMos::aptTableIndex(qsizetype n) const {
  if (n < 0 || n >= fLayers.Count()) return -1;
  const int32_t id = fLayers.Items(n)->fIdLayer;
  for (qsizetype i = fLayers.Count() - 1; i >= 0; --i)
    if (fLayers.Items(i)->fIdLayer == id && fLayers.Items(i)->fColumn == 2) return i;
  for (qsizetype i = 0; i < fLayers.Count(); ++i)
    if (fLayers.Items(i)->fMosFileType == u"GAPT") return i;
  return -1;
}

QString TOldMos::GetAptTables(qsizetype n) const {
  const qsizetype i = aptTableIndex(n);
  return i < 0 ? QString() : Codec1252::decode(fLayers.Items(i)->fFileStream.data());
}

QString TOldMos::GetAptNames(qsizetype n) const {
  const qsizetype i = aptTableIndex(n);
  return i < 0 ? QString() : fLayers.Items(i)->fFilename;
}

QString TOldMos::GetAperturesByName(const QString& name) const {
  qsizetype n = 0;
  while (n < fLayers.Count() && fLayers.Items(n)->fFilename != name) ++n;
  if (n == fLayers.Count()) return {};
  const TFileType type = fLayers.Items(n)->fFileType;
  if (type != ftGerber && type != ftXGbrNoApt) return {};
  if (fApertureStyle == asUnknown) {
    ShowMsg(u"Unable to parse aperture file of type "_s + fMosSettings.AptTable.trimmed(),
            MsgKind::Warning);
    return {};
  }
  return AptListToGerber(AptListLayoutTag(layoutOf(fApertureStyle)), GetAptTables(n),
                         GetAptNames(n));
}

void TOldMos::ExtractBoardSpecs(TtrnProduct& Prod) const {
  auto value = [this](const char16_t* key) {
    return NameValue::Value(fOrderInfo, QString::fromUtf16(key));
  };
  Prod.SetName(value(u"PRINTNAME"));
  Prod.SetArticle(value(u"ARTICLE"));
  int32_t n = 0;
  if (TryStrToInt(value(u"LAMINATID"), n)) Prod.SetStyleID(n);
  // Tolerances are whole mils in the first two characters; a mil counts as 25 micrometres here.
  auto mils = [&](const char16_t* key, void (TtrnProduct::*set)(int32_t)) {
    int32_t m = 0;
    if (TryStrToInt(value(key).left(2).trimmed(), m)) (Prod.*set)(m * 25);
  };
  mils(u"TOL_THICKNESS_OUTER", &TtrnProduct::SetTrackO);
  mils(u"TOL_THICKNESS_INNER", &TtrnProduct::SetTrackI);
  mils(u"TOL_SPACE_OUTER", &TtrnProduct::SetClearO);
  mils(u"TOL_SPACE_INNER", &TtrnProduct::SetClearI);
  mils(u"TOL_ANNU_OUTER", &TtrnProduct::SetRingO);
  mils(u"TOL_ANNU_INNER", &TtrnProduct::SetRingI);
  Prod.SetFinishID(value(u"SURFACE").contains(u'H') ? 6 : 1);
}

bool TOldMos::IsPanelStep() const {
  auto value = [this](const char* key) {
    return NameValue::Value(fOrderInfo, QString::fromLatin1(key));
  };
  // Text comparisons: a missing key counts as a request.
  return value("NUMX") != u"1" || value("NUMY") != u"1" || value("FRAME") != u"0" ||
         value("PANELSPACE") != u"0";
}

QString TOldMos::PanelStep() const {
  if (!IsPanelStep()) return {};
  auto value = [this](const char* key) {
    return NameValue::Value(fOrderInfo, QString::fromLatin1(key));
  };
  return u"A customer panel has been requested\r\nSpecifications are:\r\n"_s +
         u"  Qty in X direction = "_s + value("NUMX") + u"\r\n"_s + u"  Qty in Y direction = "_s +
         value("NUMY") + u"\r\n"_s + u"  Spacing between panels = "_s + value("PANELSPACE") +
         u" mm\r\n"_s + u"  Width of surrounding frame = "_s + value("FRAME") + u" mm\r\n"_s;
}

int32_t TOldMos::RemarkCount() const {
  int32_t n = 0;
  return TryStrToInt(NameValue::Value(fRemarks, u"NUMOFREMARKS"_s).trimmed(), n) ? n : 0;
}

QString TOldMos::Remarks(int32_t i) const {
  if (i < 1 || i > RemarkCount()) return {};
  const qsizetype start = fRemarks.indexOf(u"[REMARK_%1]"_s.arg(i));
  if (start < 0) return {};
  qsizetype end = fRemarks.indexOf(u"[REMARK_%1]"_s.arg(i + 1), start + 1);
  if (end < 0) end = fRemarks.size();
  double x = 0, y = 0;
  QString lines;
  for (qsizetype l = start + 1; l < end; ++l) {
    const QString name = NameValue::NameOf(fRemarks[l]);
    const QString value = NameValue::ValueOf(fRemarks[l]);
    if (name.compare(u"POSX", Qt::CaseInsensitive) == 0)
      x = userNumber(value) / 1000000;
    else if (name.compare(u"POSY", Qt::CaseInsensitive) == 0)
      y = userNumber(value) / 1000000;
    else if (name.startsWith(u"LINE_", Qt::CaseInsensitive))
      lines += value + u"\r\n"_s;
  }
  const UserFormatSettings& f = userFormat();
  return u"REMARK at x="_s + FormatFloat(u"0.0000"_s, x, f) + u" y="_s +
         FormatFloat(u"0.0000"_s, y, f) + u" (inch):\r\n"_s + lines;
}
