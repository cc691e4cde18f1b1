#pragma once

// The decisions of a publishing run that do not touch the board: the new product's number and
// record, the checks and questions before anything reaches the server, the publish information
// text with its operation log, and what the user is told afterwards. The designer gathers the
// facts; these functions decide, so every rule runs in a test without a window or a server.

#include "stencil/uStencilTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TtrnProduct;

// Tool panels a check may open (the designer's 1-based panel numbers).
inline constexpr int StPanelPlacement = 2;
inline constexpr int StPanelReduction = 3;
inline constexpr int StPanelFiducials = 4;

// "p" for top and bottom on one stencil, else "pt" or "pb".
QString StencilSuffix(bool Joined, bool Top);
// The thickness tag (µm) plus 10000 per list index of the stencil type; the first type adds 0.
int32_t StencilStyleId(int32_t ThicknessTag, int TypeIndex);

// The server's answers numbering needs; the designer binds them to the browser module.
struct StencilNumbering {
  std::function<int32_t(const QString& ProdNr)> productId;  // not positive: unknown
  std::function<int32_t()> nextSequence5;
};
// The board's number plus the suffix while the server does not know it; otherwise (and always in
// file mode) Base plus the suffix, Base drawn from sequence 5 when still empty. Each side of a run
// starts with an empty Base, so two sides that need a drawn number get one each.
QString NewStencilNumber(bool ProductMode, const QString& BoardNr, const QString& Suffix, QString& Base,
                         const StencilNumbering& Server);

struct StencilProductFacts {
  bool ProductMode = true;
  QString BoardNr;
  bool Joined = false;
  bool Top = true;
  QString Name, Article, Description;  // the side's identification (the top's when joined)
  QString FiducialDCodes;
  bool EtchFidsBothSides = false;
  int32_t Holes = 0, Steps = 0;
  int32_t GlobalAdjust = 0;
  int32_t ThicknessTag = 0;  // µm of the chosen thickness entry
  int TypeIndex = 0;         // the stencil type's list index
  int32_t StencilThickness = 0;
  QString SizeXText, SizeYText;  // the size fields as typed
  bool Coated = false, Polish = false, ProtectFrame = false;
};
// Fills Product (made from "DEFAULTSTENCIL" by the caller) for one side.
void CreateStencilProduct(TtrnProduct& Product, const StencilProductFacts& Facts, QString& Base,
                          const StencilNumbering& Server);

// A question with command buttons; returns the chosen result (100, 101, ...).
using StencilAsk = std::function<int(const QString& Caption, const QString& Text, const QStringList& Buttons)>;

struct StencilPublishFacts {
  bool TopChecked = false, BotChecked = false;
  QString TopName, BotName;
  bool FrameChosen = false, HasFrameLayer = false;
  bool SizeValid = false;  // the size fields gave a positive X and Y
  int32_t ThicknessTag = 0;
  bool DataTooLarge = false;
  bool MirrorBottom = true, MirrorHorizontal = true, MirrorVertical = false;
  bool CheckConfiguredAdjustment = false;  // "UseSettings" and "GrbAdjustment"
  int32_t ConfiguredAdjustment = 0, GlobalAdjust = 0;
  bool IndividualLocation = false, ContoursSeparate = true;
  bool HasTopData = false, HasBotData = false;
  bool WarnFiducials = true, TopFiducialCandidates = false, BotFiducialCandidates = false;
  bool TopInsideFrame = true, BotInsideFrame = true;
  bool HasKeepIn = false, TopInsideKeepIn = true, BotInsideKeepIn = true;
  bool ProductMode = true;
};
struct StencilWarnedFlags {
  bool NoMirror = false, BoardOverlap = false, Fiducials = false;
};
struct StencilCheckResult {
  QString Result;  // "1", "2", "-1" or the failed check's message
  int Panel = 0;   // the panel to show with "-1"; 0 leaves it
};
// The checks in order; the first failure or "go and change it" answer ends them.
StencilCheckResult CheckBeforePublish(const StencilPublishFacts& Facts, StencilWarnedFlags& Warned, const StencilAsk& Ask);

// Everything the publish information names besides the operation log.
struct StencilPublishInfoFacts {
  bool ProductMode = true;
  QString BoardNr, TopPasteFile, BotPasteFile;
  QString BuildNumber;
  QDateTime Now;
  QString Name, Article, Description;  // the side's identification (set per side when publishing)
  bool Joined = false, Top = true;
  int32_t GlobalAdjust = 0;
  bool AdjustByCopper = false;
  bool FrameChosen = false;
  int32_t FrameId = 0;
  QString FrameName, FrameCustomer;
  QString SizeXText, SizeYText;
  int FrameRotation = 0;
  int32_t CornerRadius = 0;
  QString ThicknessText;
  bool LicensedFrame = false;
  QString FiducialDCodes;
  int32_t Apertures = 0;
  bool PlaceCenter = true, ByBoardOutline = false;
  double OffsetXmm = 0, OffsetYmm = 0;
  bool SameLocation = true, DualHorizontal = true, Swapped = false;
  double SpacingMm = 0;
  double EdgeOffsetXmm = 0, EdgeOffsetTopmm = 0, EdgeOffsetBotmm = 0;
  bool ToFarthestEdge = true;
  bool WarnFiducials = true;
  StencilWarnedFlags Warned;
  bool WarnedReduction = false;
  TMirrorMode Mirror = mirNone;  // mirNone: mirroring not selected
  QString ScriptText;            // empty: no script applied
};
// One line per logged operation, numbered from 1 with as many digits as the count has.
QStringList StencilOperationLog(const TStencilSelectionList& Log);
QString BuildPublishInfo(const StencilPublishInfoFacts& Facts, const TStencilSelectionList& Log);

// What the run tells the user after the sides were published.
struct StencilPublishOutcome {
  QString Result;          // "0", or "1" when one of two sides with data is still to publish
  QString Message;         // the information shown
  QString ScriptQuestion;  // the title of the script offer
  bool Unsaved = false;    // the unsaved-work flag afterwards
  QString LastNumber;      // what Execute returns
};
StencilPublishOutcome StencilPublishMessages(bool TopChecked, bool BotChecked, bool Joined, bool TopHasData,
                                             bool BotHasData, const QString& TopNr, const QString& BotNr);
// A generic frame (ID below 100) not stored locally is offered for the user's frame library.
bool OfferFrameForLibrary(bool FrameChosen, int32_t FrameId, bool StoredLocal);
// The script offer runs when no script was applied and the setting does not turn it off.
bool OfferScriptOnPublish(bool ScriptApplied, const QString& AskSetting);
