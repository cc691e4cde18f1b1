#pragma once

// What the import window decides about a parsed file without a window: the helpers of the reader
// path (undefined apertures, the header of format statements, X2 attributes written as comments,
// plating from a file name), the report box rules, the drill-format windows and the copper count
// after automatic linking.

#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

// The undefined apertures a reader report names ("Undefined D-code encountered: D12345" gives
// 12345), as a comma list in report order, each once.
QString MissingDCodes(const QString& report);

// A Gerber file cut short (a transfer broken off): its last block is no end code (M02, M00 or
// M30). Reads only the stream's last bytes; the position is kept.
bool GerberCutShort(QIODevice& stream);
// The bytes of a file cut short up to its last whole block ("*", or "*%" closing an extended
// statement), with the end code it lacks.
QByteArray GerberUpToLastBlock(const QByteArray& bytes);

// The stream's content becomes header + content; at most one extra copy of the content is held
// while it is rewritten. The stream is rewound.
void PrependHeader(const QString& header, QIODevice& stream);

// "G04 #@! TF.FileFunction,Copper,L1,Top*" becomes "%TF.FileFunction,Copper,L1,Top*%": X2
// attributes written as comments are read as attributes. The stream is rewritten only when a
// line changed, and is rewound. True when something changed.
bool ConvertX2Comments(QIODevice& stream);

// The first two "%FS" or "%MO" lines of a file, each with a line break; "" when fewer than two.
QString FormatStatementsOf(QIODevice& stream);

// A tool list ("1=800000;P;12" lines) made all unplated when the file name says so.
QString PlatingFromFileName(const QString& name, const QString& toolList);

// What the window does with a parsed file's report for a target layer: the text it shows (empty
// for none) after the solder-mask clean-up and the note about negative images.
struct ParseReportDecision {
  QString report;  // the report as kept with the file
  bool show = false;
  QString shown;  // with the note added where it applies
};
ParseReportDecision DecideParseReport(QString report, int32_t targetLayer, bool officeWarnings);

// The press sequence that brings drill data to the Gerber data's size: mm to inch first, then the
// format steps (positive: "÷10" presses, negative: "x10" presses), then inch to mm.
struct DrillFormatAdjustment {
  int32_t steps = 0;
  bool mmToInch = false;
  bool inchToMm = false;
  bool found = false;  // a window held the ratio
};
// ratio: drill extent / Gerber extent. noAutoScale: a "NOSCALE" layer forbids unit changes.
DrillFormatAdjustment ChooseDrillFormatAdjustment(double ratio, bool noAutoScale);

// The copper count after automatic linking: the copper layers 1280 .. 1279 + max(count, 2) that
// have a file (on them or on their negative partner), an odd count above 2 raised by one.
int32_t CopperCountFromLinks(int32_t sidebarCount,
                             const std::function<bool(int32_t layerId)>& hasFile);

// The layer-kind list index for a copper count ("No Copper layers" .. "Multi Layer").
int32_t CopperKindIndex(int32_t count, bool topHasFile, bool negativeTopHasFile);

// What a change of the layer kind does to the product's solder masks and gold areas.
struct SolderDefaults {
  int32_t SolderTopID = 0;
  int32_t SolderBotID = 0;
  bool clearGoldTop = false;
  bool clearGoldBot = false;
};
SolderDefaults SolderMasksForKind(int32_t kindIndex, SolderDefaults current, int32_t defaultSolder);
