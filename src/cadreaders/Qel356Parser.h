#pragma once

// IPC-D-356, -356A and -356B bare-board test netlists: the test points of one side become pads of
// the test-pad layer 4168 (top) or 4169 (bottom), carrying net, designator and pin.

#include "geometry/QelBase.h"
#include "readers/QelInParser.h"  // EParserException

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;
class TQelLayerItem;

struct EIPC356Error : EParserException {
  using EParserException::EParserException;
};

struct T356Rec {
  int32_t OpCode = 0;
  QString Net;  // alias resolved; empty for "N/C"
  QString Des;  // empty for vias
  QString Pin;
  bool MidPt = false;
  int32_t HoleDia = 0;  // nanometres
  bool HolePlated = false;
  int32_t Layer = -1;  // access code: 0 both sides, 1 top, others bottom, -1 not a number
  TQelPoint Loc;
  QString Shape;  // "C", "R"; in the B layout also "B", "D", "O"
  int32_t W = 0;
  int32_t H = 0;
  float Rot = 0;  // degrees
  int32_t Corner = 0;
};

class T356Parser {
public:
  // The test-pad layer of the side, or null when no pad was read. Report gets its lines, each
  // ended by CR LF. A failure raises EIPC356Error naming the line (counted from 0).
  static std::unique_ptr<TQelLayerItem> Parse(QIODevice& Astream,
                                              const QString& Filename,
                                              bool Bot,
                                              QString& Report);
  static std::unique_ptr<TQelLayerItem> Parse(const QString& FileName, bool Bot, QString& Report);

  T356Parser();
  ~T356Parser();

private:
  void Process();
  void ProcessParam(const QString& line);
  void ProcessRecord(const QString& line);
  T356Rec LineToRec(const QString& line) const;
  int32_t StrToValue(const QString& field) const;
  float StrToRot(const QString& field) const;

  QHash<QString, QString> fAlias;  // key -> long net name
  bool fBottom = false;
  int fDig = 3;
  bool fHdr = true;
  std::unique_ptr<TQelLayerItem> fLay;
  bool fMil = false;
  bool fPrimary = false;
  bool fRad = false;
  int fRDig = 0;
  QStringList fRpt;
  QStringList fSrc;
  bool fVerB = false;
  QHash<QString, qsizetype> fIgnored;  // record code -> its report line
};
