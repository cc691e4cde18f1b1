#pragma once

// Pick-and-place files of 24 fixed layouts read into the component layers 4240 (top) and 4241
// (bottom).

#include "readers/QelInParser.h"  // EParserException

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TQelLayerItem;

// The ordinal is what Recognize returns and Parse takes.
enum TPnPParserType : uint8_t {
  pptUnknown,
  pptAIS,
  pptAllegro,
  pptAllegro2,
  pptAllegroSmt,
  pptAltium,
  pptAltium2,
  pptCadstar,
  pptCadstar2,
  pptCadstar3,
  pptDynapert,
  pptKicad,
  pptMyDataMnt,
  pptMyData,
  pptMysteryCsv,
  pptNetWizard,
  pptOrcad,
  pptPanasonic,
  pptQuad,
  pptSiemens,
  pptSMF,
  pptSupermax,
  pptSVM,
  pptVitesse,
  pptZevaTech,
};

// A file the reader cannot go on with (a layout's required line missing).
struct EPnPParserException : EParserException {
  using EParserException::EParserException;
};

struct TPnPItem {
  int32_t X = 0;  // nanometres
  int32_t Y = 0;
  int32_t Rot = 0;  // whole degrees as the component carries them
  QString Name;
  QString Desc;
};
using TPnPItems = std::vector<TPnPItem>;

class TPnPParser {
public:
  static TPnPParserType Recognize(QIODevice& stream);
  // Reads the stream as the layout into the caller's layers, creating those that are null.
  // Returns 0, plus 1 when a top layer was created, plus 2 when a bottom layer was.
  static int Parse(QIODevice& stream,
                   TPnPParserType layout,
                   std::unique_ptr<TQelLayerItem>& topLayer,
                   std::unique_ptr<TQelLayerItem>& bottomLayer);
  static QString PnPFormatDescr(TPnPParserType layout);

  TPnPParser(QIODevice& stream,
             TPnPParserType layout,
             TQelLayerItem* topLayer,
             TQelLayerItem* bottomLayer);
  ~TPnPParser();

  // Coordinate text in nanometres: factor 1 millimetres, 25.4 inches, 254 mils, 1000 micrometres.
  // A whole number counts units like a decimal one; with rawWhole it is taken as that many
  // nanometres times the factor, which the layouts that scale afterwards rely on.
  static bool StrToCoord(const QString& text, double factor, int32_t& value, bool rawWhole = false);
  static bool StrToRot(const QString& text, int32_t& rot);
  static void GetToken(QString& line, QChar separator, QString& token);

  void Process();

  QStringList FContent;
  TPnPParserType FStyle;
  TPnPItems FTopItems;
  TQelLayerItem* FTopLay = nullptr;  // the caller's, or the one made here (then in fMadeTop)
  TPnPItems FBottomItems;
  TQelLayerItem* FBottomLay = nullptr;
  std::unique_ptr<TQelLayerItem> fMadeTop;
  std::unique_ptr<TQelLayerItem> fMadeBottom;

private:
  void FillLayer(TQelLayerItem*& layer, bool bottom);

  // One row read: mirrored rotations and the zero-sum rule are applied by the layout's reader.
  void addRow(TPnPItem item, bool bottom, bool zeroSum);
  QString line(int index) const { return index >= 0 && index < FContent.size() ? FContent.at(index) : QString(); }

  void readAIS();
  void readAllegro();
  void readAllegro2();
  void readAllegroSmt();
  void readAltium();
  void readAltium2();
  void readCadstar();
  void readCadstar2();
  void readCadstar3();
  void readDynapert();
  void readKicad();
  void readMyData();
  void readMysteryCsv();
  void readNetWizard();
  void readOrcad();
  void readPanasonic();
  void readQuad();
  void readSiemens();
  void readSMF();
  void readSupermax();
  void readSVM();
  void readVitesse();
  void readZevaTech();
  // Rows of fixed columns (designator, X, Y, rotation in mm unless raw) shared by several layouts.
  bool readXYR(const QString& xs, const QString& ys, const QString& rs, double factor, TPnPItem& item);
};
