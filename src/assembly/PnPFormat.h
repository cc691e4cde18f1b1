#pragma once

// Pick-and-place output profiles: which datum goes into which column, delimited or fixed-width,
// units and rotation rules, side texts, header; and the rows and files written with them.

#include "platform/EnumSet.h"

#include <QBuffer>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TIniFile;
class TQelFeComponent;
class TQelLayerItem;

using TColSet = EnumSet<int, 256>;

struct TPnPFormat {
  int ID = 0;   // 0: the export dialog's working profile
  QString Hdr;  // header lines, each followed by a line break
  bool Fixed = false;
  QList<int> Widths;  // fixed width: characters of output column 1, 2, ...
  int SepID = 0;      // 0 TAB, 1 ",", 2 ";", 3 blank, 4 "!"
  int QuoteID = 0;    // 0 none, 1 double quotes, 2 apostrophes, 3 parentheses
  int UnitID = 0;     // 0 mm, 1 inch, 2 µm, 3 mil
  bool CCW = true;
  bool Opposite = true;
  QList<int> Cols;  // designator, description, X, Y, rotation, side text: 1,6,3,4,5,2
  QString TextT = QStringLiteral("TOP");
  QString TextB = QStringLiteral("BOTTOM");
  bool Combine = true;
  int Filter = 1;  // the save dialog's last file type, 1 to 5

  TPnPFormat();  // out of line: an inlined list of the defaults trips the compiler's flow analysis

  // Profile 0 is section "PnPExport", others "YqExport Profile<n>".
  void Load(int profile);
  void Load(const TIniFile& ini, int profile);
  void Save() const;
  void Save(TIniFile& ini) const;
  static QString SectionName(int profile);

  QString Coord(int32_t n) const;  // nanometres in the profile's unit
  QString Rot(float f, bool b) const;
  // A delimited field. Within double quotes or apostrophes the quote character is doubled; without
  // quoting, a field holding the separator is put in double quotes (its double quotes doubled), so
  // machines do not split it. Any other unquoted field stands as it is, double quotes and all.
  QString Quoted(const QString& s) const;
  QString SepChar() const;
  int MaxCol() const;
  TColSet NumCols() const;
  // ts[0] is "T" or "B", ts[k] output column k; empty for a component that is not exported.
  void GridRow(const TQelFeComponent& c, QStringList& ts, bool bot) const;
  QString ExportRow(const TQelFeComponent& c, bool bot) const;
  QStringList HeaderLines() const;

private:
  int col(int i) const;  // Cols entry i, 0 when absent or outside 1 to 255
};

// Whether a component goes into pick-and-place output: placed, and not do-not-place.
bool PnPExportable(const TQelFeComponent& c);
// The rows of the exportable components of a layer, every set in order.
QStringList PnPExportRows(const TPnPFormat& f, const TQelLayerItem* layer, bool bot);
// Text lines as the files carry them: Windows-1252, CR LF after each line.
QByteArray PnPFileBytes(const QStringList& lines);

// The output of a profile in memory: with Combine one stream (bot stays null), else the top rows
// here and the bottom rows in bot; see the export dialog.
std::unique_ptr<QBuffer> MakePnP(const TQelLayerItem* lt,
                                 const TQelLayerItem* lb,
                                 const TPnPFormat& f,
                                 std::unique_ptr<QBuffer>& bot);

// Writes the files of an export: baseName without extension, ext with its point. Returns the
// paths written; raises Exception when a file cannot be written.
QStringList WritePnPFiles(const TPnPFormat& f,
                          const TQelLayerItem* lt,
                          const TQelLayerItem* lb,
                          bool top,
                          bool bottom,
                          const QString& baseName,
                          const QString& ext);
