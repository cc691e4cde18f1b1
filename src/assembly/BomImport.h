#pragma once

// The working half of the BOM import: the mapped source grid turned into the parsed BOM (one row
// per designator), its checks, and the component update. The "Import BOM" dialog shows it; the
// source grid is the analysed BOM grid of BomUtils (row 0 the column kinds, column 0 the marks).

#include "assembly/BomUtils.h"
#include "assembly/CompLayers.h"

#include <QList>
#include <QString>
#include <QStringList>

class TIniFile;

// The parsed columns 1 to 14: the names are the column kinds that feed them.
extern const std::array<const char*, 15> kParsedBomNames;  // [0] is the empty mark header
extern const std::array<const char*, 15> kParsedBomKeys;   // INI keys, "DesCol" ...

struct BomImportOptions {
  int Hdr = 0;          // "Ignore first" rows
  QString Ignore;       // rows whose first cell starts with this are skipped
  QString DesSep;       // designator delimiter
  bool Hyphen = false;  // "Allow - or .. in designator": no range expansion
  QString DNPText;
  QString AltSep;  // MPN/manufacturer delimiter
  QString SKUSep;  // supplier name/SKU delimiter
  QString SMDText;
  QString PTHText;
  int MntDef = 2;  // "SMD", "TH", "None"
  int ConnMnt = 2;
  bool EqCap = false;
  bool EqRes = false;
  QString EqExcept;
  bool Alerts = false;
};

// The board's lower-left corner, left of which new components are stood: sw itself, or, when its
// X is INT32_MAX (no board outline), the least west and south edges of the component layers that
// hold components, (0, 0) when none does.
TQelPoint NewComponentCorner(TQelPoint sw, const TCompLayers& lays);

class BomImport {
public:
  BomGrid Source;  // what the dialog shows; row 0 holds the kinds
  BomImportOptions Options;
  QList<QStringList> Parsed;     // row 0 the header, 15 cells a row; the last row stays empty
  QList<bool> Checked;           // alert boxes by parsed row
  QStringList NoDesignatorRows;  // source rows with part data but no designator
  QStringList DnpSuspects;       // sorted designators that look like do-not-place parts
  QStringList TooLargeRanges;    // designator ranges left unexpanded
  bool SeparatorAsked = false;   // the separator question is asked once per dialog

  // The first source column (from 1) whose kind is the parsed column's name, any case; -1 none.
  int SourceColumnOf(int parsedCol) const;
  // Rebuilds Parsed. May ask whether a character in the designator cells is their separator;
  // a Yes sets Options.DesSep.
  void BuildParsedBom();
  bool OkEnabled() const;
  QString NoDesignatorText() const;  // the caption of the "no designator" panel, or ""
  QString DnpText() const;           // the caption of the do-not-place panel, or ""

  bool ValidateDesignators() const;
  bool ConfirmMountStyle() const;
  // Writes the parsed rows into the components; returns the report ("" when all matched).
  QString ApplyBom(TCompLayers& lays, TQelPoint corner) const;
  static void AddPairs(const QString& names, const QString& values, QStringList& list);

  // Section "BOMImport": the options and the mapping of source columns, with the older layout's
  // keys migrated first.
  void LoadSettings(TIniFile& ini);
  void SaveSettings(TIniFile& ini) const;
  static void EraseSettings(TIniFile& ini);
};
