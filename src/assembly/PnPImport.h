#pragma once

// Reading pick-and-place text of a layout the user describes: splitting the lines into fields,
// turning the mapped cells into placements in millimetres and counter-clockwise degrees, and
// putting the placements on the component layers. The import dialog shows each step; the
// splitting and the cell conversion are pure functions, fuzzed.

#include "assembly/CompLayers.h"

#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;
class TIniFile;

struct PnPSourceFormat {
  int Hdr = 0;         // header lines to skip
  QString Ignore;      // a line starting with any of these characters is skipped
  bool Fixed = false;  // fixed-width columns instead of delimited ones
  int SepIndex = 0;    // 0 TAB, 1 ",", 2 ";", 3 blank, 4 "!"
  int QuoteIndex = 0;  // 0 none, 1 double quote, 2 apostrophe, 3 "()"
  QList<int> Widths;   // fixed width: characters per column
};

// The data rows of the split text, in order (the grid's rows 1, 2, ...).
QList<QStringList> ParseSource(const QStringList& lines, const PnPSourceFormat& f);

struct PnPConvert {
  int Unit = 0;          // 0 mm, 1 inch, 2 µm, 3 mil
  bool CCW = false;      // the source counts rotations counter-clockwise
  bool Opposite = true;  // "Rotate bottom opposite"
  bool FlipY = false;    // "Flip bottom vertically"
};

// A coordinate cell in millimetres ("0.0####"), or a rotation cell as counter-clockwise whole
// degrees 0 to 359; empty when the cell does not read as a number.
QString ConvertCell(const QString& cell, bool rotation, bool bottom, const PnPConvert& c);

// 1-based columns of the split text; 0 for none.
struct PnPColumns {
  int Des = 0, Text = 0, Text2 = 0, Text3 = 0, X = 0, Y = 0, Rot = 0, Lay = 0;
};

struct XyrRow {
  QString Des, X, Y, Rot, Descr;
  bool Alert = false;
};

struct XyrTables {
  QList<XyrRow> Top;
  QList<XyrRow> Bot;
  int Skipped = 0;  // rows with text whose position or rotation did not read
};

// The width of the split text: its widest row, 4 columns at least.
int SplitColumnCount(const QList<QStringList>& rows);

// colCount: the number of split columns, which bounds the valid mappings.
XyrTables BuildXyr(const QList<QStringList>& rows,
                   int colCount,
                   const PnPColumns& cols,
                   const PnPConvert& conv,
                   bool twoSided);
// The labels over the split columns: the column numbers, then "Des", "X", ... over mapped ones.
QStringList ParsedHeader(int colCount, const PnPColumns& cols);

// "n row(s) were skipped ...", for rows whose position or rotation did not read.
QString SkippedRowsText(int skipped);

// Puts the rows on a side's layer (made when there is none): the first component of a designator
// moves, others are created. Returns the result bit of a layer made (1 top, 2 bottom) or 0.
int AddComponents(const QList<XyrRow>& rows, TCompLayers& lays, bool bottom);
// Whether the spread of a coordinate over both tables fits a board of that size (millimetres).
bool LocationsFitBoard(const XyrTables& t, bool yAxis, double boardMm);

// The text of a placement file: UTF-8 (a byte-order mark decides when present), else Windows-1252.
QStringList PnPSourceLines(const QByteArray& bytes);

// Files of a known layout, read without the dialog. Bottom-only files put what the reader
// calls top into the caller's bottom layer. Returns the Execute result.
int ImportKnownLayout(QIODevice& str, int layout, TCompLayers& lays, bool bot);

// For the command-line tool, which has no one to ask: files this program's "Export PnP" writes
// with the saved export setting or the standard profile (see TPnPFormat): the profile's header,
// then every line the designator, the side's text, X, Y, the rotation and a description in the
// profile's columns and separator. Such a file names no column, so it is known by every row
// having that shape. The import dialog does not take this guess.
bool IsOwnPnPExport(const QStringList& lines);
// Reads such a file back as it was written: the side from its text, the rotation turned back
// the way the export turned it. Returns the result bits as AddComponents.
int ImportOwnPnPExport(const QStringList& lines, TCompLayers& lays);

// The "PnPImport" settings.
struct PnPImportSettings {
  PnPSourceFormat Format;
  PnPConvert Convert;
  PnPColumns Columns;
  void Load(const TIniFile& ini, bool bottomBoxes);
  void Save(TIniFile& ini, bool bottomBoxes) const;
};

// For the command-line tool: what the lines of a placement file of no known layout say of its
// columns (the import dialog starts from the stored settings instead): the line naming them
// (RefDes, X, PosX, Mid X, Rot, Angle, Side, Layer, ...), the layout, unit and columns the user
// would describe in the dialog. A unit in a name ("X (mil)") or on a line above decides the unit;
// millimetres otherwise.
struct PnPNamedColumns {
  int HeaderLine = -1;  // index of the line naming the columns; -1 when no line names any
  PnPSourceFormat Format;
  int Unit = 0;
  PnPColumns Columns;
  QStringList Missing;  // "designator", "X", "Y", "rotation": the needed columns without a name

  // The layout, unit and columns over s; the rotation sense and the bottom rules stay as in s.
  void ApplyTo(PnPImportSettings& s) const;
  // "line 1: designator 1, X 2, Y 3, rotation 4, side 5; mm"
  QString Describe() const;
};
PnPNamedColumns NamedPnPColumns(const QStringList& lines);

// A file of no known layout read without the dialog by the columns its lines name, with the
// dialog's reset rotation rules (clockwise source, bottom rotated opposite). Returns the result
// bits as AddComponents; report says how the file was read and which rows were skipped. Raises
// EPnPParserException naming the needed columns that no name was found for.
int ImportNamedColumns(const QStringList& lines,
                       const PnPNamedColumns& named,
                       TCompLayers& lays,
                       QString& report);
