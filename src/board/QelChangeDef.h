#pragma once

// The board-wide lists of a board: its change history (who wrote the product file, with which
// application, when), its surface finishes and its design rules.

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>

class QIODevice;

// Stored as a byte; values beyond csTmpPnl read and write back unchanged.
enum TQelChangeStyle : uint8_t {
  csUser,
  csCache,
  csDownload,
  csQuote,
  csReserved,  // kept like any other; nothing writes it
  csSave,
  csPanel,
  csADM,
  csTmpPnl,
};

class TQelChangeDef : public TQelObject {
public:
  // An empty entry, for the stream reader to fill.
  TQelChangeDef() = default;
  // A new entry stamped now, by the session's user and application and this build.
  TQelChangeDef(TQelChangeStyle AStyle, const QString& ASummary, const QString& ADetail);

  int32_t FAppBuild = 0;
  int32_t FAppID = 0;
  TQelChangeStyle FStyle = csUser;
  QString FDetail;
  QString FSummary;
  double FTimeStamp = 0;  // local time, days since 1899-12-30
  int32_t FUserID = 0;
  QString FUserName;

  int32_t AppBuild() const noexcept { return FAppBuild; }
  int32_t AppID() const noexcept { return FAppID; }
  TQelChangeStyle Style() const noexcept { return FStyle; }
  const QString& Detail() const noexcept { return FDetail; }
  void SetDetail(const QString& AValue) { FDetail = AValue; }
  double TimeStamp() const noexcept { return FTimeStamp; }
  int32_t UserID() const noexcept { return FUserID; }

  // The stored summary, or the style's text when none is stored. Setting trims blanks.
  QString Summary() const;
  void SetSummary(const QString& AValue);
  // "<UserID>: <name>", or "License nr <UserID>" without a stored name. Setting trims blanks.
  QString UserName() const;
  void SetUserName(const QString& AValue);
  // The running application's name, whatever AppID holds; setting looks the name up for AppID.
  QString AppName() const;
  void SetAppName(const QString& AValue);
  QString AppDescr() const;
  QString StyleDescr() const;

  void WriteToStream(QIODevice& AStream) const override;
};

class TQelChangeDefList : public TQelList {
public:
  TQelChangeDef* GetItem(qsizetype Index) const {
    return static_cast<TQelChangeDef*>(Items(Index));
  }
  TQelChangeDef* GetItemByID(int32_t id) const {
    return static_cast<TQelChangeDef*>(TQelList::GetItemByID(id));
  }
  TQelChangeDef* GetItemByName(const QString& name) const {
    return static_cast<TQelChangeDef*>(TQelList::GetItemByName(name));
  }
  TQelChangeDef* GetItemByTag(int32_t tag) const {
    return static_cast<TQelChangeDef*>(TQelList::GetItemByTag(tag));
  }

  void ClearCache();
  bool HasStyle(TQelChangeStyle AStyle) const;
  // The entry with the latest time stamp, the later one in the list of equal stamps; entries
  // dated before 1899-12-30 never count. nullptr when none qualifies.
  TQelChangeDef* Latest(TQelChangeStyle AStyle) const;
  TQelChangeDef* Latest() const;
};

class TQelFinishDef : public TQelObject {
public:
  QString FDescr;
  int32_t FThickness = 0;
  int32_t FColor = 0;
};

class TQelFinishDefList : public TQelList {
public:
  TQelFinishDef* GetItemByID(int32_t id) const {
    return static_cast<TQelFinishDef*>(TQelList::GetItemByID(id));
  }
  TQelFinishDef* GetItemByName(const QString& name) const {
    return static_cast<TQelFinishDef*>(TQelList::GetItemByName(name));
  }
  TQelFinishDef* GetItemByTag(int32_t tag) const {
    return static_cast<TQelFinishDef*>(TQelList::GetItemByTag(tag));
  }
};

enum TQelRuleEnum : uint8_t { RuTrack, RuClearance, RuRing, RuHole };

class TQelRuleDef : public TQelObject {
public:
  TQelRuleEnum FStyle = RuTrack;
  int32_t FValue = 0;
};

class TQelRuleDefList : public TQelList {
public:
  TQelRuleDef* GetItemByID(int32_t id) const {
    return static_cast<TQelRuleDef*>(TQelList::GetItemByID(id));
  }
  TQelRuleDef* GetItemByName(const QString& name) const {
    return static_cast<TQelRuleDef*>(TQelList::GetItemByName(name));
  }
  TQelRuleDef* GetItemByTag(int32_t tag) const {
    return static_cast<TQelRuleDef*>(TQelList::GetItemByTag(tag));
  }
};
