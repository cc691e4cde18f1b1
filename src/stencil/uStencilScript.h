#pragma once

// Stencil scripts (".tss"): one settings record, written by the script manager and by the
// designer, read back by the manager and by the designer's runner. The file is Windows-1252 text
// with CR LF line ends; tags are whole lines, settings are Name=Value lines between them.

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// A file that is not a script, or whose settings section is missing or empty.
struct ScriptFormatError : Exception {
  using Exception::Exception;
};

enum class TStScriptWriter { Manager, Designer };
enum class TStScriptReader { Manager, Runner };

// Lengths in nanometres, thickness and corner radius in micrometres, Adjustment in percent.
struct TStencilScriptSettings {
  int32_t FrameId = -2;
  QString FrameName;
  bool FrameStoredLocal = false;  // the manager writes FrameName only for such frames
  // Empty means the "SizeX=" line without a value. 64 bits so that a size of whole millimetres
  // times 1,000,000 can be held and refused by the writer instead of wrapping.
  std::optional<int64_t> SizeX;
  std::optional<int64_t> SizeY;
  int32_t Thickness = -1;
  bool JoinTopBottom = false;
  bool DataPlaceFrame = false;
  bool SameLocation = true;
  // Runner: only "0" is acted on; empty keeps the designer's current direction.
  std::optional<bool> JoinAutoPlace = false;
  bool JoinHorizontal = false;
  bool FlipPosition = false;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
  bool CenterByBoard = false;
  int32_t JoinDistance = 1000000;
  int32_t OffsetXFrame = 0;
  int32_t OffsetYFrameTop = 0;
  int32_t OffsetYFrameBottom = 0;
  bool TopFrameBotOut = true;               // true: to the farthest board edge
  std::optional<bool> MirrorBottom = false;  // empty: the key was missing
  bool MirrorHorizontally = false;
  bool SelectTarnisPanelFiducials = false;
  bool SelectDataFiducials = false;
  int32_t FidSizeMin = 0;
  int32_t FidSizeMax = 0;
  int32_t FidCntMin = 2;
  int32_t FidCntMax = 20;
  bool AdjustGlobal = false;
  int32_t Adjustment = 0;
  bool AdjustByCopper = false;
  int32_t CornerRadius = 70;

  friend bool operator==(const TStencilScriptSettings&, const TStencilScriptSettings&) = default;
};

inline constexpr qint64 StencilScriptMaxBytes = 1024 * 1024;

// The file's bytes as the given writer fills them. A size that does not fit 32 bits raises
// EIntOverflow before anything is produced.
QByteArray StencilScriptText(const TStencilScriptSettings& Settings, TStScriptWriter Writer);
// Reads a script as the given reader does. Not a script, or no usable settings section:
// ScriptFormatError; a bad number: EConvertError naming the key. Nothing is handed on before
// every value has been checked.
TStencilScriptSettings ReadStencilScript(const QByteArray& Bytes, TStScriptReader Reader);
// True when the first line is exactly "<TarnisStencilScript>".
bool IsStencilScript(const QByteArray& Bytes);
// The whole file as text, read as the readers read it: a UTF-8 or UTF-16 byte-order mark is
// honoured and left out, anything else is the ANSI code page.
QString StencilScriptFileText(const QByteArray& Bytes);

// "?[]/\=+<>.,:;'*\"": a script name may hold none of them.
QString StencilScriptForbiddenChars();
bool StencilScriptNameValid(const QString& Name);
// Whole millimetres of a size field in nanometres; EConvertError when not a whole number,
// EIntOverflow when the result does not fit 32 bits.
int32_t StencilScriptSizeNm(const QString& MmText);

// Writes Folder/Name.tss. Refuses a bad name (EConvertError) before anything is written.
void SaveStencilScript(const QString& Folder,
                       const QString& Name,
                       const TStencilScriptSettings& Settings,
                       TStScriptWriter Writer);
// Reads Folder/Name.tss; files over 1 MiB are refused with ScriptFormatError.
TStencilScriptSettings LoadStencilScript(const QString& FileName, TStScriptReader Reader);

// The settings of the two demonstration scripts.
TStencilScriptSettings DemoScriptByCenter();
TStencilScriptSettings DemoScriptByFrame();
// With fewer than two "*.tss" files in Folder, writes whichever demonstration script is missing;
// a script the user already has under that name is kept. False when a script could not be
// written: the examples are a convenience, so a folder that takes no files raises nothing.
bool MakeDemoScript(const QString& Folder);
