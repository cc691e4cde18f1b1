#pragma once

// What the import window decides about an ODB++ job and an old order package without widgets:
// the product defaults the job's layers bring, the drill tools tree, relinking a job layer, via
// protection, the job's other files and the layer menu's colours.

#include "camimport/ImportPackage.h"  // TOdbRow
#include "readers/Recognizer.h"       // TFileType

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TODBJob;
class TODBMembers;
class TtrnProduct;

// ---- the job's layers and the product --------------------------------------------------------

// The defaults of the product for a layer kind, as the import options give them.
struct ODBProductDefaults {
  int32_t solder = 6;
  int32_t legend = 5;
  int32_t finish = 6;
};

// Sets the product's masks, legends and finish to "None", then takes for every row what its layer
// brings: rout depth on 272 and 280, the default solder mask on 768 and 1024, legend on 769 and
// 1025, the default finish on copper. Returns the number of copper rows.
int32_t ApplyODBLayerDefaults(const QList<TOdbRow>& rows,
                              const ODBProductDefaults& defaults,
                              TtrnProduct& product);

// The job's hole and tool counts and its smallest holes (in µm) into the product. A kind of hole
// the job lacks gives 10000 µm, as the drill tab reports an empty span.
void ApplyODBHoleCounts(const TODBJob& job, TtrnProduct& product);
// The drill span the job's matrix gives a drill layer; 0 for a layer the matrix has not.
int32_t ODBDrillDepth(const TODBJob& job, int32_t layer);
// The rows whose drill span is a buried one.
int32_t ODBBuriedDepths(const QList<TOdbRow>& rows);

// ---- the drill tools tree --------------------------------------------------------------------

struct ODBToolRow {
  QString size;   // millimetres, "0.0#"
  QString count;  // the report's second field
  bool unplated = false;
  int32_t tag = -1;  // the tool number, -1 when the report gives none
  QString via;       // "Tented", "Plugged", "Filled", "Capped" or ""
};
struct ODBToolLayer {
  QString name;  // the drill layer's name
  std::vector<ODBToolRow> tools;
};

// The tree from the board's drill tool report with tags: a line that does not start with a whole
// number names a drill layer, the others are its tools ("size,count,NP,tag"). A leading "Contour"
// line names no drill layer: the contour's tools are left out.
std::vector<ODBToolLayer> ParseODBToolReport(const QString& report);

// ---- via protection --------------------------------------------------------------------------

struct ViaProtectionItem {
  const char* name;     // the menu item's object name
  const char* caption;  // with its accelerator
  int32_t layer;        // the protection layer: 369, 371, 373, 375
  const char* text;     // what the tool row's fourth cell shows
};
extern const std::array<ViaProtectionItem, 4> kViaProtectionItems;

// The fourth cell's text for a protection item's caption: up to its first blank, without "&".
QString ViaCellText(const QString& caption);
// The protection layer a fourth cell names; 0 for any other text.
int32_t ViaLayerOfCell(const QString& cell);
// The popup's two entries for the focused tool row (none focused: both off).
struct ViaMenuState {
  bool protect = false;  // "&Via protection"
  bool remove = false;   // "&Remove via protection"
};
ViaMenuState ViaMenuFor(bool focused, const QString& cell, int32_t tag);

// ---- relinking a job layer -------------------------------------------------------------------

// The layer menu opens for a focused row after the first (the profile) that is no drill layer.
bool ODBLayerMenuAllowed(int row, int32_t linkedLayer);

struct ODBRelink {
  enum Kind { Empty, NoFreeLayer, Taken, Link } kind = Link;
  int32_t layer = 0;  // the layer to link (Link)
  QString message;    // the text shown otherwise
};
// The decision for choosing layer L for a row whose board item has the ID itemID (0 or below:
// empty). User (1792) and documentation (128) layers take the first free of their eight.
ODBRelink DecideODBRelink(int32_t itemID,
                          int32_t L,
                          const std::function<bool(int32_t layer)>& boardHasLayer);

// ---- the job's other files -------------------------------------------------------------------

// The archive's members that are no part of the job (outside jobPath, case-insensitive, without
// "~", not empty), each under a safe base name; members whose name leaves nothing are skipped.
std::vector<std::pair<QString, QByteArray>> ODBExtraArchiveFiles(const TODBMembers& members,
                                                                 const QString& jobPath);
// Files of the set that belong in the files list: not the job's archive, no image or drill data.
bool ODBListsFile(const QString& name, TFileType ft, const QString& archiveName);
// Files the list shows as text on a double-click; others open as documents or not at all.
bool ODBShowsAsText(TFileType ft);

// The layer tree's height for its row count on a page of pageHeight with a note of noteHeight.
int ODBLayerTreeHeight(int rows, int pageHeight, int noteHeight);

// ---- the layer menu's look -------------------------------------------------------------------

// Colours as 0xRRGGBB; -1 keeps the menu's own colour.
struct ODBMenuColors {
  int32_t background = -1;
  int32_t foreground = -1;
  bool bold = false;  // the layer is not linked yet
};
ODBMenuColors ODBMenuColorsFor(int32_t layer, bool linked);

// ---- old order packages ----------------------------------------------------------------------

// The name a package's drill file i (from 0) is linked under.
QString OldMosDrillName(int i);
