#pragma once

#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TtrnProduct;

// An error of the specification editors that the windows show (a product the frames cannot
// write back). Raised before anything is written, so the product stays as it was.
struct EProductSpecError : Exception {
  using Exception::Exception;
};

// The window a specification frame is embedded in, where that changes which rows show. The
// embedding window sets it; plain windows leave the default.
enum class ProdSpecHost {
  Plain,      // viewers, edit dialogs, designers
  Quote,      // the quotation dialog: quote options, editable hole density, packaging
  Tolvenard,  // the order-import dialog: UL and X-out rows, packaging, import source
  Order,      // the order frame: UL and X-out rows
};

// --- counts typed as small sums ---------------------------------------------------------------

// A count field's value: "" 0, "12" 12, "12+3" 15, "12-3" 9; -1 for anything invalid ("-4",
// "3-12", "1+2+3", "a").
int32_t EvalQty(const QString& text);

// --- minimum features in the user's unit ------------------------------------------------------

enum TMinUnit : int32_t { muMM = 0, muMil = 1, muUM = 2, muUMDiaDia = 3 };
// A tag (µm) as the field shows it; rings in dia-dia show the diameter difference above 90 µm.
QString MinTagToText(int32_t tagUm, int32_t unit, bool ring);
// The field's text read back into µm; false when the text is no number.
bool MinTextToTag(const QString& text, int32_t unit, bool ring, int32_t& tagUm);
QString MinUnitLabel(int32_t unit, bool ring);

// --- board option lists -----------------------------------------------------------------------

struct SpecOption {
  int32_t id;
  QString text;
};
enum class SpecList { Finish, SolderMask, Legend, Cover };
// The items of a board list for a user with or without the office right.
std::vector<SpecOption> SpecListItems(SpecList list, bool office);
// The item a stored ID selects: old products stored 1 for the standard choices.
int32_t SpecListSelectID(SpecList list, int32_t storedId);
// The "other" ID of a list (its text goes into the "other" row); 0 for lists without one.
int32_t SpecListOtherID(SpecList list);
// The via-filling list, by index.
QStringList ViaFillingItems();

// "45°/0.7mm": the bevel button's caption, the width with the user's decimal separator.
QString BevelCaption(int32_t angle, int32_t backoffUm);

// What the "Based on" number label shows, and its hint.
void BasedOnDisplay(const QString& basedOn, QString& text, QString& hint);

// --- board validation -------------------------------------------------------------------------

struct BrdChoices {
  int32_t stackupTag = 0;
  int32_t legendTop = 0, legendBot = 0, solderTop = 0, solderBot = 0, finish = 0;
  QString otherText;  // the "other" row, untrimmed
};
// "Other" choice open: the finish is 0 or 11, or a legend or solder mask is 0 or 10.
bool OtherChoiceOpen(const BrdChoices& c);
// The message of the first failed check, in the order the user is told; "" when all pass.
QString BoardSaveProblem(const BrdChoices& c);

// --- the container's tabs ---------------------------------------------------------------------

// The tabs, in page order.
enum TSpecTab : int32_t { stBoard, stStencil, stJig, stOTS, stStats, stMech, stDepanel, stAssy, stPallet, stOptions, stCount };

struct SpecTabFlags {
  bool showOpt = false;
  bool optionsEmpty = true;  // the options frame shows no panel
  bool ostrel = false;
  bool assyMode = false;
};
struct SpecTabs {
  bool visible[stCount] = {};
  TSpecTab active = stBoard;
  bool resetPrevPage = false;  // the Assy tab was chosen for the assembly mode
};
SpecTabs SpecTabsFor(const TtrnProduct& p, const SpecTabFlags& f);

// Online manual pages, from the configuration file's section "Manual" (keys "IPC", "VIA",
// "FINISH", "MINS", "PAINT"), with working defaults.
QString ManualPageUrl(const QString& key);
// The datasheet of a mechanical part's material (1 to 3), under the address of the setting
// "DatasheetURL" of section "Connection"; "" for other materials or an empty setting.
QString MechDatasheetUrl(int32_t materialId);
