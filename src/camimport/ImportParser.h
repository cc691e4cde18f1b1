#pragma once

// Turns one imported file into a layer item for a target layer, with the reader that fits its
// type, and keeps what the import learns on the way: the header of format statements and
// apertures that later Gerber files get in front, and whether drill data may be rescaled. No
// widgets: the dialogs it needs (placement and BOM import, the aperture table, the coordinate
// format, the report box) are hooks the window fills and tests script.

#include "geometry/QelBase.h"
#include "readers/Recognizer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QBuffer;
class QIODevice;
class TDrillFiles;
class TFileGrid;
class TMainGraphic;
class TQelLayerItem;
struct TCompLayers;

class TImportParser {
public:
  TImportParser(TFileGrid& files, TMainGraphic& graphic, TDrillFiles& drills);

  // The placement and BOM dialogs: -1 cancelled, else 1 top, 2 bottom, 3 both made in lays.
  std::function<int(QIODevice& str, TCompLayers& lays, TQelPoint size, bool bottom)> PnPImport;
  std::function<int(QIODevice& str, TCompLayers& lays, TQelPoint southWest)> BOMImport;
  // The aperture table for a file with undefined apertures: true with the "%AD" text.
  std::function<bool(QString& aptText, const QString& imageName, const QString& missing)>
      AskApertureTable;
  // The format statements for a file without them: true with the statements.
  std::function<bool(QString& statements)> AskCoordinateFormat;
  // The report box ("Parsing report for " + name).
  std::function<void(const QString& caption, const QString& text)> ShowReport;
  // A second layer of a two-sided file goes to the side bar as linked (layer, file name).
  std::function<void(int32_t layerId, const QString& fileName)> LinkInSidebar;
  std::function<void()> CloseTextView;
  std::function<void(bool busy)> Busy;  // the hourglass; false again on every exit

  // The layer the file gives for targetLayer (0: only to be shown); null on failure or cancel.
  // cancelled is true only when the placement or BOM dialog was cancelled.
  std::unique_ptr<TQelLayerItem> ParseFileForLayer(QBuffer& stream,
                                                   TFileType ft,
                                                   int32_t targetLayer,
                                                   bool& cancelled,
                                                   int32_t fileId,
                                                   const QString& fileName);

  // A new product starts without header, format and scaling veto, and with the whole model
  // budget for its files.
  void Reset();

  QString GerberHeader;  // in front of every later Gerber-family file
  QString GerberFormat;  // the "%FS"/"%MO" lines found or chosen
  bool NoAutoScaleDrill = false;
  bool ShowWarnings = false;  // with the office right: also reports about negative images
  bool Office = false;

private:
  std::unique_ptr<TQelLayerItem> parseAssembly(QIODevice& stream,
                                               TFileType ft,
                                               int32_t targetLayer,
                                               bool& cancelled,
                                               int32_t fileId,
                                               const QString& fileName);
  std::unique_ptr<TQelLayerItem> parse356(QIODevice& stream,
                                          int32_t fileId,
                                          const QString& fileName);
  std::unique_ptr<TQelLayerItem> parseGerber(
      QBuffer& stream, TFileType ft, int32_t targetLayer, int32_t fileId, const QString& fileName);
  void finishGerber(TQelLayerItem& layer,
                    QString report,
                    int32_t targetLayer,
                    int32_t fileId,
                    const QString& fileName);
  // The second side of a two-sided file: a duplicate file in the list, its layer in the editor.
  void addSecondSide(int32_t fileId,
                     int32_t layerId,
                     std::unique_ptr<TQelLayerItem> layer,
                     const QString& fileName);
  void setReport(int32_t fileId, const QString& report);
  // What the layers of the set's other files hold, in the model budget's objects.
  int64_t modelHeldBesides(int32_t fileId) const;

  TFileGrid& fFiles;       // the window's file list model
  TMainGraphic& fGraphic;  // owns the board
  TDrillFiles& fDrills;    // the drill tab's history values
  std::map<int32_t, int64_t> fModelHeld;  // by file ID: objects its last layer read holds
};
