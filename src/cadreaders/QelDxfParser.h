#pragma once

// A DXF drawing turned into one board layer (ID 0): lines, arcs, circles, points and polylines
// become strokes, hatch boundaries filled regions with their islands cut out, and block contents
// appear wherever an insert places them, moved, scaled, turned and mirrored as it says.

#include "cadreaders/DXF_Utils.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;
class TDxfEntityList;
class TDxfEntity;
class TDxfEntityBlock;
class TDxfEntityHatch;
class TDxfEntityPolyline;
class TDxfImage;
class TQelLayerItem;
class TQelShape;
struct TQelPoint;

class TDxfParser {
public:
  // The caller owns the layer. Reader errors stand in the report; a missing block, a coordinate
  // beyond the 32-bit nanometre range or an impossible line weight raise, and nothing is returned.
  static std::unique_ptr<TQelLayerItem> Parse(QIODevice& AStream, const QString& Filename, QString& Report);
  static std::unique_ptr<TQelLayerItem> Parse(const QString& FileName, QString& Report);

  TDxfParser();
  ~TDxfParser();

  // Blocks inserted deeper than this are not expanded (a drawing that inserts a block into itself
  // through others would never end otherwise).
  static constexpr int kMaxInsertDepth = 64;

private:
  void ConvertImage();
  void AddEntityList(const TDxfEntityList& list, const TDxfMatrix& m, int depth);
  void AddEntity(TDxfEntity& e, const TDxfMatrix& m, int depth);
  void AddBlock(TDxfEntityBlock& block, const TDxfMatrix& m, int depth);
  void AddLine(const TDxfEntity& e, const TDxfMatrix& m);
  void AddArc(const TDxfEntity& e, const TDxfMatrix& m);
  void AddCircle(const TDxfEntity& e, const TDxfMatrix& m);
  void AddPoint(const TDxfEntity& e, const TDxfMatrix& m);
  void AddPolyline(const TDxfEntityPolyline& e, const TDxfMatrix& m);
  void AddHatch(const TDxfEntityHatch& e, const TDxfMatrix& m);

  int32_t ToNanometres(double v) const;
  TQelPoint ToBoardPoint(const TDxfPoint3D& p, const TDxfMatrix& m) const;
  TQelShape* brush(int lineWt);

  int fAttDef = 0;
  int fAttrib = 0;
  std::unique_ptr<TDxfImage> fDxf;
  std::unique_ptr<TQelLayerItem> fLay;
  int fMesh = 0;
  QStringList fRpt;
  int fSolid = 0;
  int fText = 0;
  QSet<const TDxfEntityBlock*> fExpanding;  // the blocks being expanded, outermost first
};
