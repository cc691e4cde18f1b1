#pragma once

#include "geometry/QelBase.h"     // TQelObject is the base
#include "platform/OwningList.h"  // the owning lists are held by value
#include "readers/Recognizer.h"   // TFileType

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;
class TQelFeSlotItem;
class TQelLayerItem;
class TQelShDrillTool;
class TtrnProduct;

// The settings an old order package keeps at the start of "tarnis1.mos", a record of 120 bytes
// whose short strings are a length byte and that many Windows-1252 characters in a fixed field.
struct TOLDMOSSettings {
  QString MOSVERSION;  // a number
  QString TarnisVersion;
  int32_t Code = 0;
  int32_t MosFileTimeStampTime = 0;  // milliseconds of the day
  int32_t MosFileTimeStampDate = 0;  // days
  uint8_t DrillM = 0;
  uint8_t DrillN = 0;
  bool DrillLock = false;
  bool DrillTrailZeroChecked = false;
  bool DrillTrailZeroVisible = false;
  QString DrillUnit;
  uint8_t GerbM = 0;
  uint8_t GerbN = 0;
  bool GerbLock = false;
  bool GerbTrailZero = false;
  QString AptTable;
  QString CadProg;  // the CAD system that wrote the aperture tables
  QString Filter;
  QString GerbUnit;  // "INCH" for inches

  static constexpr qsizetype Size = 120;
  // The record from the first 120 bytes; fewer bytes raise EReadError.
  static TOLDMOSSettings FromBytes(const QByteArray& bytes);
};

// One file of a package: a Gerber, drill or aperture file with the layer it belongs to.
class TOldMosLayer {
public:
  int32_t IdLayer() const { return fIdLayer; }  // -1 and -2: the file belongs to no layer
  bool Plated() const { return fPlated; }
  TFileType FileType() const { return fFileType; }
  QString MosFileType() const { return fMosFileType; }  // "GBR", "GBX", "EXC", "APT", "GAPT", "OTH"
  QString Filename() const { return fFilename; }        // the member's name
  QString Description() const { return fDescription; }
  int32_t Column() const { return fColumn; }     // 2: the aperture table of a layer
  QBuffer& FileStream() { return fFileStream; }  // the member's bytes, open for reading

private:
  friend class TOldMos;
  int32_t fIdLayer = 0;
  bool fPlated = false;
  TFileType fFileType = ftUnused;
  QString fMosFileType;
  QString fFilename;
  QString fDescription;
  int32_t fColumn = 0;
  QBuffer fFileStream;
};

// One drill layer with its tools and holes.
class TOldMosdrill {
public:
  TOldMosdrill();
  ~TOldMosdrill();
  TQelLayerItem* DrillImg() const { return fDrillImg.get(); }  // layer 512; null once taken
  std::unique_ptr<TQelLayerItem> TakeDrillImg() { return std::move(fDrillImg); }
  int32_t layerNo() const { return fLayerNo; }
  int32_t FromLayer() const { return fFromLayer; }
  int32_t ToLayer() const { return fToLayer; }
  QString Desc() const { return fdesc; }

private:
  friend class TOldMos;
  std::unique_ptr<TQelLayerItem> fDrillImg;
  int32_t fLayerNo = 0;
  int32_t fFromLayer = 0;
  int32_t fToLayer = 0;
  QString fdesc;
};

// One route: its path as a slot that uses the package's shared route tool.
class TOldMosRoute {
public:
  TOldMosRoute();
  ~TOldMosRoute();
  TQelFeSlotItem* Path() const { return fpath.get(); }  // null when the path is empty or taken
  // The path uses the package's route tool: a caller that keeps it longer than the package gives
  // it a tool of its own.
  std::unique_ptr<TQelFeSlotItem> TakePath();
  int32_t size() const { return fsize; }  // nanometres
  bool plated() const { return fplated; }
  QString RouteStyle() const { return frouteStyle; }  // "OUTER", "INNER", "TRACK", "NONE", "SCORE"

private:
  friend class TOldMos;
  std::unique_ptr<TQelFeSlotItem> fpath;
  int32_t fsize = 0;
  bool fplated = false;
  QString frouteStyle;
};

// An order package of the business's older ordering program: a password-protected zip of the
// customer's Gerber, drill and aperture files and the fixed members that describe the order, the
// layers, the drill layers and the routes. Reading never raises for a damaged package: what cannot
// be read is told to the user through ShowMsg and left out, and what was read stays.
class TOldMos : public TQelObject {
public:
  // The CAD system of the aperture tables. Declared in the class: the main reader's aperture
  // kinds already own the name at global scope.
  enum TApertureStyle : uint8_t {
    asBrdMkr,
    asCadmic,
    asCadstar,
    asCalf,
    asEagle,
    asEasyPC,
    asGerbTool,
    asHiWire,
    asIPL,
    asLabCtr,
    asLayo,
    asMentor,
    asMentor2,
    asMicim,
    asOrcad,
    asPads,
    asPadsMil,
    asPCad,
    asProtel,
    asTarget,
    asUltiBrd,
    asVangrd,
    asVerbst,
    asWinbrd,
    asWintek,
    asUnknown
  };

  // Raises EFileError when the file cannot be read.
  explicit TOldMos(const QString& Filename);
  // The whole stream, from its start.
  explicit TOldMos(QIODevice& Stream);
  ~TOldMos() override;

  qsizetype LayerCount() const { return fLayers.Count(); }
  TOldMosLayer* GetOldMosLayer(qsizetype i) const { return fLayers.Items(i); }
  TOldMosLayer* GetOldMosLayerByName(const QString& name) const;  // null when there is none
  qsizetype DrillLayerCount() const { return fDrills.Count(); }
  TOldMosdrill* GetOldMosDrill(qsizetype i) const { return fDrills.Items(i); }
  qsizetype RouteCount() const { return fRoutes.Count(); }
  TOldMosRoute* GetOldMosRoute(qsizetype i) const { return fRoutes.Items(i); }

  const TOLDMOSSettings& Settings() const { return fMosSettings; }
  const QStringList& OrderInfo() const { return fOrderInfo; }
  const QStringList& RemarkInfo() const { return fRemarks; }
  bool IsCadIntMos() const { return fIsCadIntMos; }
  TApertureStyle ApertureStyle() const { return fApertureStyle; }

  // The aperture table of layer n (the last column-2 file of its layer, else the package's common
  // table) as text, and its member name; "" when there is none.
  QString GetAptTables(qsizetype n) const;
  QString GetAptNames(qsizetype n) const;
  // RS-274X definitions for the Gerber file of this name that has no apertures of its own.
  QString GetAperturesByName(const QString& name) const;

  void ExtractBoardSpecs(TtrnProduct& Prod) const;
  bool IsPanelStep() const;
  QString PanelStep() const;
  int32_t RemarkCount() const;
  QString Remarks(int32_t i) const;  // 1 <= i <= RemarkCount; else ""

private:
  class Package;
  void load();
  void readSettings(Package& package);
  void readLayers(Package& package);
  void readDrills(Package& package);
  void readRoutes(Package& package);
  qsizetype aptTableIndex(qsizetype n) const;

  QByteArray fStream;  // the whole package
  OwningList<TOldMosdrill> fDrills;
  OwningList<TOldMosLayer> fLayers;
  OwningList<TOldMosRoute> fRoutes;
  TOLDMOSSettings fMosSettings;
  QStringList fOrderInfo;
  QStringList fRemarks;
  bool fIsCadIntMos = false;
  TApertureStyle fApertureStyle = asUnknown;
  std::unique_ptr<TQelShDrillTool> fRouteShape;  // the one tool of every route path
};
