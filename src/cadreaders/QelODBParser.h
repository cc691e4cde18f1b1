#pragma once

// An ODB++ job read from an archive (zip or gzip-compressed tar): its matrix, its user symbols and
// the chosen step as a board document, panels of step-repeats included.

#include "cadreaders/QelODBMatrix.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Archive;
class TQelBoard;
class TQelCollection;
class TQelLayerItem;
class TQelListShape;
class TQelStepItem;

// The archive's members by name, read once. Lookups ignore case: jobs come with upper- and
// lower-case folder names, and the names the job builds are lower case.
class TODBMembers {
public:
  explicit TODBMembers(Archive& archive);
  TODBMembers() = default;
  void add(const QString& name, const QByteArray& bytes);

  const QStringList& names() const { return fNames; }  // stored names, archive order
  QByteArray read(const QString& name) const;           // empty when absent

private:
  QStringList fNames;
  QHash<QString, QByteArray> fBytes;  // by lower-case name
};

// One row of the layer overview: the tree's text, the three cell tags and the row's hint.
struct TODBOverviewRow {
  QString text;     // column 0
  QString layer;    // column 1: the board layer's name
  QString path;     // column 2
  int32_t rowTag = 0;
  int32_t qelID = 0;    // column 0 tag
  int32_t layerID = 0;  // column 1 tag
  int32_t depthID = 0;  // column 2 tag
  QString hint;
  bool notBoard = false;  // drawn in its own style (the link colour)
};

class TODBJob {
public:
  // Reads the job; raises EODBException ("Unable to create ODB++ job: ...") when it cannot.
  // With several steps the user chooses one ("Select Step"); Cancel leaves a board without step.
  // defaultContour stands in for the [Import] DefaultContour setting when given.
  TODBJob(Archive& zip, const QString& jobname, std::optional<int32_t> defaultContour = std::nullopt);
  TODBJob(const TODBMembers& members, const QString& jobname, std::optional<int32_t> defaultContour = std::nullopt);
  ~TODBJob();
  TODBJob(const TODBJob&) = delete;
  TODBJob& operator=(const TODBJob&) = delete;

  const TODBMatrix& Matrix() const { return FMatrix; }
  TODBMatrix& Matrix() { return FMatrix; }
  const QString& Name() const { return FName; }
  void SetName(const QString& s) { FName = s; }
  TQelBoard* Board() const { return FBoard.get(); }
  bool BoardAttached() const { return FBoardAttached; }
  // The taker of the board sets this when it adopts it; the job then leaves the board alone.
  void SetBoardAttached(bool b) { FBoardAttached = b; }
  const QString& Warnings() const { return FWarnings; }
  const TQelListShape& Symbols() const { return *FSymbols; }

  int32_t HolesP() const { return fHolesP; }
  int32_t HolesNP() const { return fHolesNP; }
  int32_t HolesBT() const { return fHolesBT; }
  int32_t HolesBB() const { return fHolesBB; }
  int32_t ToolsP() const { return fToolsP; }
  int32_t ToolsNP() const { return fToolsNP; }
  int32_t ToolsBT() const { return fToolsBT; }
  int32_t ToolsBB() const { return fToolsBB; }
  int32_t MinThru() const { return fMinThru; }
  int32_t MinBlind() const { return fMinBlind; }
  int32_t MinBuried() const { return fMinBuried; }
  int32_t BuriedCnt() const { return fBuriedCnt; }

  // The layer overview: the profile row, then one row per matrix layer.
  std::vector<TODBOverviewRow> OverviewRows() const;

private:
  void open(const TODBMembers& members, const QString& jobname);
  void loadUserSymbols(const TODBMembers& members);
  QByteArray readMember(const TODBMembers& members, const QString& name);
  bool uncompress(const QString& name, QByteArray& bytes);
  QByteArray member(const TODBMembers& members, const QString& name);
  std::unique_ptr<TQelStepItem> readStep(const TODBMembers& members, qsizetype index, TQelCollection* parent, int depth);
  std::unique_ptr<TQelLayerItem> readProfile(const TODBMembers& members, const QString& name);
  void addHoleStatistics(const TQelLayerItem& layer, int32_t depthID);
  std::array<int32_t, 9> holeCounts() const;
  void addHoleCounts(const std::array<int32_t, 9>& counts);
  void pointRowsAt(const TQelStepItem& step);
  void warn(const QString& line) { FWarnings += line + QLatin1Char('\n'); }

  std::unique_ptr<TQelBoard> FBoard;
  bool FBoardAttached = false;
  TQelStepItem* FCurrStep = nullptr;
  TODBMatrix FMatrix;
  QString FName;
  std::unique_ptr<TQelListShape> FSymbols;
  QString FWarnings;
  int32_t fDefaultContour = 2;
  std::vector<int32_t> fReadIDs;     // the rows' IDs as the matrix gave them, used for every step
  std::vector<bool> fRowHasData;     // some step read had data for the row
  QStringList fStepStack;            // steps being read, outermost first (step-repeat cycles)
  // Each embedded step read once, with what its reading added to the hole counts.
  struct ReadStep {
    std::shared_ptr<TQelStepItem> step;
    std::array<int32_t, 9> counts{};
  };
  QHash<QString, ReadStep> fReadSteps;
  int32_t fHolesP = 0, fHolesNP = 0, fHolesBT = 0, fHolesBB = 0;
  int32_t fToolsP = 0, fToolsNP = 0, fToolsBT = 0, fToolsBB = 0;
  int32_t fMinThru = 2147483647, fMinBlind = 2147483647, fMinBuried = 2147483647;
  int32_t fBuriedCnt = 0;
  int64_t fFeatureBytes = 0;  // of every layer of every step, as stored
  int64_t fFeatureBytesRead = 0;
};
