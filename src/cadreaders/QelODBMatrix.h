#pragma once

// The matrix of an ODB++ job: its steps and layer rows, each row mapped to one of the board's
// layer IDs, drill and rout rows to the drill span of their copper rows.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

struct TODBMatrixStep {
  int32_t Col = 0;
  QString Name;  // upper case, as all matrix text
  QString Path;  // job path + "steps/" + name + "/", lower case
};

struct TODBMatrixLayer {
  int32_t Row = 0;
  QString Name;
  QString Path;  // "layers/" + name + "/", lower case, relative to a step's Path
  bool IsBoard = false;
  bool IsNegative = false;
  bool IsMech = false;   // DRILL or ROUT
  bool IsMetal = false;  // board SIGNAL, POWER_GROUND or MIXED
  QString LayType;
  QString AddType;
  QString SpanStart;  // mechanical rows only
  QString SpanEnd;
  QString Color;
  int32_t LayerID = 0;  // 0: no ID left in the range, or no data in the step
  int32_t DepthID = 0;  // the drill span of a mechanical row
  int32_t QelID = 0;    // object ID of the layer item read for the row
};

class TODBMatrix {
public:
  TODBMatrix() { Clear(); }
  // text is the matrix member, fileName its stored name (it gives the job path and delimiter).
  TODBMatrix(const QByteArray& text, const QString& fileName);

  qsizetype AddLayer(const TODBMatrixLayer& itm);
  qsizetype AddStep(const TODBMatrixStep& itm);
  void Clear();
  void DeleteLayer(qsizetype i);
  void DeleteStep(qsizetype i);
  // A copy; an index outside the rows raises ERangeError.
  TODBMatrixLayer GetLayer(qsizetype i) const;
  TODBMatrixStep GetStep(qsizetype i) const;
  qsizetype IndexOfLayerID(int32_t n) const;
  qsizetype IndexOfLayerName(const QString& s) const;  // case-sensitive
  qsizetype IndexOfStepName(const QString& s) const;
  void ReplaceLayerID(qsizetype idx, int32_t newid);
  void SetQelID(qsizetype idx, int32_t id);
  int MetalCount() const;
  bool LayerIDExists(int32_t n) const;
  int32_t NextDocumentID() const { return nextID(128, 135); }
  int32_t NextDrillID() const { return nextID(512, 543); }
  int32_t NextUserID() const { return nextID(1792, 1799); }

  qsizetype LayerCount() const { return FLayers.size(); }
  qsizetype StepCount() const { return FSteps.size(); }
  const QString& Delim() const { return FDelim; }
  const QString& JobPath() const { return FJobPath; }
  // Lines for the job's warnings, each without its line break.
  const QStringList& Warnings() const { return FWarnings; }

private:
  int32_t nextID(int32_t first, int32_t last) const;
  int32_t layerIDOf(const TODBMatrixLayer& row) const;
  int32_t sideID(int32_t top, int32_t bottom) const;
  void assignDepths();

  int fMetalRows = 0;  // copper rows of the whole matrix
  QString FDelim;
  QString FJobPath;
  QList<TODBMatrixLayer> FLayers;
  QList<TODBMatrixStep> FSteps;
  QStringList FWarnings;
};
