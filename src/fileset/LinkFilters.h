#pragma once

// Link filters: named file-naming schemes that give the layer ID a file belongs to from a piece of
// its name, with the scale, rotation and mirror of the drill data read while the filter is current.
// The list holds the built-in schemes and the user's own ones, which live in a filter file shared
// on the server ("Filters.ini" in the temporary folder while it is read or edited).

#include "platform/OwningList.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TdmAccessZIV;

class TLinkFilter {
public:
  // AContent: lines of key "=" value. Layer lines have a decimal layer ID as key; "DrillScale",
  // "DrillRot" and "DrillMirror" set the drill values; "Ver" and "Active" lines are dropped. The
  // first "Tarnis_" of AName (any case) is not part of the name.
  TLinkFilter(const QString& AName, const QString& AContent, bool AGlobal);

  // The layer ID for a file name, 0 when the filter does not know it: first a line whose value is
  // the whole name, then one whose value occurs in it, each in line order.
  int32_t LayerOf(const QString& AFileName) const;
  // The same for a name already upper-cased (the auto-selection upper-cases each name once).
  int32_t LayerOfUpper(const QString& AUpperName) const;

  const QString& Name() const { return fName; }
  float DrillScale() const { return fScale; }
  int32_t DrillRot() const { return fRot; }  // quarter turns
  bool DrillMirror() const { return fMirror; }
  bool Global() const { return fGlobal; }
  int32_t Hits() const { return fHits; }
  void SetHits(int32_t AHits) { fHits = AHits; }
  // The layer lines as given, upper-cased, settings lines removed.
  const QStringList& LinkList() const { return fLinkList; }

private:
  struct Line {
    int32_t LayerID;
    QString Value;
  };
  QStringList fLinkList;
  // The layer lines whose key is an integer. The user filters come from a file that other users
  // edit, so a line with another key is left out here rather than failing every later lookup.
  std::vector<Line> fLines;
  QString fName;
  int32_t fHits = 0;
  float fScale = 1.0f;
  int32_t fRot = 0;
  bool fMirror = false;
  bool fGlobal = false;
};

class TLinkFilters : public OwningList<TLinkFilter> {
public:
  // The complete list: the Brenvik filter; the built-in filters enabled in [ImportFilters] of the
  // configuration file; the user filters of the working copy enabled there. Online, the working
  // copy is fetched from the server first and deleted again afterwards; offline (or without a
  // session) it is read as it is and kept. AAccess null: the session's connection.
  void Create(TdmAccessZIV* AAccess = nullptr);

  // Nothing when AName is empty or AContent has no "="; keys with a repeat number ("766.1") lose
  // it.
  void AddFilter(const QString& AName, const QString& AContent, bool AGlobal);
  TLinkFilter* GetFilter(qsizetype i) const;  // null out of range
  // The last filter of that name (any case), -1 when none.
  void SelectFilter(const QString& AName);
  void _Clear();
  // Picks the filter that recognizes the most of the names (one per line).
  void AutoSelectFilter(const QString& AFilenames);
  // A new complete list's choice for the names, taken out of the list; null when none.
  static std::unique_ptr<TLinkFilter> BestFilter(const QString& AFilenames,
                                                 TdmAccessZIV* AAccess = nullptr);

  qsizetype CurrentIndex() const { return fCurrentFilter; }
  TLinkFilter* CurrentFilter() const { return GetFilter(fCurrentFilter); }

private:
  qsizetype fCurrentFilter = -1;
};

// The names a filter never counts: reports (".REP") and numbered older copies (".v3").
bool IsLinkFilterIgnoredName(const QString& AName);
