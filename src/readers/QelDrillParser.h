#pragma once

// The older drill reader: Excellon drill data, Excellon with routing, Sieb & Meyer programs and
// drill data written as Gerber, in units of 100 nm.

#include "readers/QelGerberParser.h"

class TQelFeSlotItem;

class TDrillParser : public TInputParser {
public:
  TDrillParser() = default;
  // Reads inp whole with the reader of the type; raises EGerberException when it has errors.
  TDrillParser(QIODevice* inp, TFileType AFileType);

  // A repeat line's count is refused above this: a mistyped count would otherwise add holes until
  // memory runs out. The main reader refuses the same counts with the same text.
  static constexpr int32_t kMaxRepeats = 1000000;

private:
  void readDrill(const QStringList& lines);
  void readExcellon(const QStringList& lines);
  void readGerberDrill(QString text);
  void readSiebMeyer(const QStringList& lines);
  void settleUnits(const QStringList& lines);
  void settleZeros(const QStringList& lines);
  bool comment(const QString& line, bool holeSizes);
  void holeSizeComment(const QString& line);
  void headerCommand(const QString& line);
  void drillG(const QString& line);
  void routG(const QString& line);
  void gerberG(const QString& line);
  void gerberParameter(const QString& line);
  void mCode(const QString& line);
  void otherLine(const QString& line);
  void toolText(const QString& text, const QString& line);
  void defineTool(int32_t number, const QString& diameter);
  void hitLine(QString line);
  void repeat(const QString& line);
  void routedMove(const QString& line);
  void finishPath();
  void coordinates(QString text);
  int32_t number(QString text);
  int32_t gNumber(const QString& line, const QString& error);
  void ensureSet();
  TQelShape* tool() const;  // the selected tool; an aperture error when it has none
  bool plated(const TQelShape* shape) const;
  void closingLines();

  bool FHeader = false;
  bool FFmt1 = true;
  bool FTCode = false;
  int32_t FMTools = 0;
  int32_t FDigits = 0;
  bool FRouting = false;
  int32_t FRoutMode = 1;
  float FRoutArc = 0;
  bool FPlated = true;
  QStringList FAttrs;
  int32_t fFileDigits = -1, fFileDecimals = -1;  // FILE_FORMAT=a:b
  TQelFeSlotItem* fPath = nullptr;               // the open routed path, owned by a set
  int32_t fRegions = 0;                          // G36 regions of drill data as Gerber, skipped
};
