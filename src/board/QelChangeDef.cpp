/*
 * Keeps the change history of a product file: each entry holds a style, texts, a time stamp and
 * the user, application and build behind it. New entries take their identity from one global
 * session pointer, so the session has to be set before an entry is constructed for that entry to
 * carry a user. Summary and user name are worked out on reading when nothing is stored, whereas
 * streaming writes the raw fields. The list side searches entries by style and time and drops the
 * cache entries.
 */
#include "board/QelChangeDef.h"

#include "board/QelSession.h"
#include "platform/AppPaths.h"
#include "platform/BinaryStream.h"
#include "platform/Clock.h"

#include <QIODevice>

namespace {

QelSession* gSession = nullptr;

}  // namespace

// Hands back the session it replaces, so a caller can put that one back afterwards. Nothing here
// deletes either session: the pointer does not own.
QelSession* setQelSession(QelSession* ASession) {
  QelSession* previous = gSession;
  gSession = ASession;
  return previous;
}

QelSession* qelSession() {
  return gSession;
}

// ---------------------------------------------------------------------------------------------
// TQelChangeDef

TQelChangeDef::TQelChangeDef(TQelChangeStyle AStyle,
                             const QString& ASummary,
                             const QString& ADetail)
    : FAppBuild(GetBuildNumber()),
      FStyle(AStyle),
      FDetail(ADetail),
      FSummary(ASummary),
      FTimeStamp(toDelphiDateTime(currentDateTime())) {
  // Without a session the IDs stay 0 and the name stays empty, so UserName() then gives "License
  // nr 0".
  if (const QelSession* session = qelSession()) {
    FAppID = session->AppID();
    FUserID = session->UserLicenseID();
    FUserName = session->UserName();
  }
}

QString TQelChangeDef::Summary() const {
  return FSummary.isEmpty() ? StyleDescr() : FSummary;
}

void TQelChangeDef::SetSummary(const QString& AValue) {
  FSummary = AValue.trimmed();
}

QString TQelChangeDef::UserName() const {
  if (FUserName.isEmpty()) return QStringLiteral("License nr ") + QString::number(FUserID);
  return QString::number(FUserID) + QStringLiteral(": ") + FUserName;
}

void TQelChangeDef::SetUserName(const QString& AValue) {
  FUserName = AValue.trimmed();
}

QString TQelChangeDef::AppName() const {
  const QelSession* session = qelSession();
  return session ? session->AppName() : QString();
}

void TQelChangeDef::SetAppName(const QString& AValue) {
  const QelSession* session = qelSession();
  // Without a session the ID becomes 0, whatever it held before.
  FAppID = session ? session->AppIDOfName(AValue) : 0;
}

QString TQelChangeDef::AppDescr() const {
  return AppName() + QStringLiteral(" build ") + QString::number(FAppBuild);
}

QString TQelChangeDef::StyleDescr() const {
  switch (FStyle) {
    case csUser:
      return QStringLiteral("User-specified change");
    case csCache:
      return QStringLiteral("Saved to product cache");
    case csDownload:
      return QStringLiteral("Download from Tarnis server");
    case csQuote:
      return QStringLiteral("Created for RFQ");
    case csReserved:
      return QStringLiteral("Reserved change");
    case csSave:
      return QStringLiteral("Product file saved");
    case csPanel:
      return QStringLiteral("Panelized file saved");
    case csADM:
      return QStringLiteral("Assembly data added to product file");
    case csTmpPnl:
      return QStringLiteral("Saved as temporary file");
  }
  return {};  // a style byte from a newer stream
}

// The order and width of these writes are the stream's layout, so a reader has to take them back
// in the same sequence. The raw FSummary goes out, not Summary(): an empty one stays empty and
// keeps following the style's text.
void TQelChangeDef::WriteToStream(QIODevice& AStream) const {
  TQelObject::WriteToStream(AStream);
  BinaryStream::writeInt32(AStream, FAppBuild);
  BinaryStream::writeInt32(AStream, FAppID);
  BinaryStream::writeUInt8(AStream, FStyle);
  BinaryStream::writeString(AStream, FDetail);
  BinaryStream::writeString(AStream, FSummary);
  BinaryStream::writeDouble(AStream, FTimeStamp);
  BinaryStream::writeInt32(AStream, FUserID);
  BinaryStream::writeString(AStream, FUserName);
}

// ---------------------------------------------------------------------------------------------
// TQelChangeDefList

void TQelChangeDefList::ClearCache() {
  // Runs from the end so that a deletion moves only entries already checked.
  for (qsizetype i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->FStyle == csCache) Delete(i);
}

bool TQelChangeDefList::HasStyle(TQelChangeStyle AStyle) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->FStyle == AStyle) return true;
  return false;
}

namespace {

template <class Accept>
TQelChangeDef* latestOf(const TQelChangeDefList& AList, Accept accept) {
  TQelChangeDef* result = nullptr;
  double latest = 0;  // so entries dated before day 0 never win
  for (qsizetype i = 0; i < AList.Count(); ++i) {
    TQelChangeDef* entry = AList.GetItem(i);
    // With stamps 5, 7 and 7 the third entry is returned, as >= lets an equal stamp replace the
    // one held.
    if (accept(*entry) && entry->FTimeStamp >= latest) {
      result = entry;
      latest = entry->FTimeStamp;
    }
  }
  return result;
}

}  // namespace

TQelChangeDef* TQelChangeDefList::Latest(TQelChangeStyle AStyle) const {
  return latestOf(*this, [AStyle](const TQelChangeDef& e) { return e.FStyle == AStyle; });
}

TQelChangeDef* TQelChangeDefList::Latest() const {
  return latestOf(*this, [](const TQelChangeDef&) { return true; });
}
