/*
 * Pure text rules for publishing a product variant, as free functions that keep no state between
 * calls. The stem cut from the source number is what the member renaming searches for, and the
 * variant's number is built from a sequence number. The drill layer list and the publishing lines
 * are worked out separately from these.
 */
#include "specs/VariantRules.h"

#include "geometry/QelLayers.h"

#include <QHash>

QString VariantOldStem(const QString& sourceNr) {
  // Scanning from the end drops only what follows the last digit, so "12a45pt" gives "12a45".
  for (qsizetype i = sourceNr.size() - 1; i >= 0; --i)
    if (sourceNr[i].isDigit()) return sourceNr.left(i + 1);
  return {};
}

QString VariantNumber(int32_t seq, bool stencil, const QString& side) {
  const QString n = QString::number(seq);
  if (!stencil) return n;
  if (side == QLatin1String("Both")) return n + u'p';
  if (side == QLatin1String("Bottom")) return n + QStringLiteral("pb");
  return n + QStringLiteral("pt");
}

bool VariantMemberRenames(const QStringList& names, const QString& oldStem, const QString& newStem,
                          QList<MemberRename>& renames, QString& problem) {
  renames.clear();
  problem.clear();
  QHash<QString, QString> taken;  // lower-case new name -> the member that gets it
  for (const QString& name : names) {
    QString target = name;
    // An empty search text would match at every position and scatter newStem through the name, so
    // without a stem names stay as they are.
    if (!oldStem.isEmpty()) target.replace(oldStem, newStem, Qt::CaseInsensitive);
    // Names that differ only in case count as a clash. Unchanged names are registered too, so a
    // renamed member cannot take the name of one that stays.
    const QString key = target.toLower();
    if (taken.contains(key)) {
      problem = QStringLiteral("The members \"%1\" and \"%2\" would both be named \"%3\"").arg(taken[key], name, target);
      renames.clear();
      return false;
    }
    taken.insert(key, name);
    if (target != name) renames.append({name, target});
  }
  return true;
}

QString VariantDrillDepthIDs(const QStringList& names) {
  QStringList ids;
  for (const QString& name : names) {
    // Only the part after the last slash is tested; without a slash lastIndexOf gives -1 and the
    // whole name is used.
    const TQelLayerID id(name.mid(name.lastIndexOf(u'/') + 1));
    if (id.ID != 0 && id.IsDrill()) ids << QString::number(id.ID);
  }
  return ids.join(u',');
}

QString VariantPublishInfo(const QString& existing, const QString& number, const VariantPublisher& who,
                           const QDateTime& now) {
  QString s = QStringLiteral("Variant publishing info for ") + number + QStringLiteral("\r\n") +
              QStringLiteral("Application name: ") + who.appTitle + QStringLiteral("\r\n") +
              QStringLiteral("Application build number: ") + who.buildNumber + QStringLiteral("\r\n") +
              QStringLiteral("Variant publish timestamp: ") + now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
              QStringLiteral("\r\n") + QStringLiteral("Variant published by: ") + who.userName + QStringLiteral(" (") +
              QString::number(who.licenseId) + QStringLiteral(")\r\n") + QStringLiteral("Variant publisher company: ") +
              who.company + QStringLiteral("\r\n");
  if (existing.isEmpty()) return s;
  QString rest = existing;
  if (!rest.endsWith(u'\n')) rest += QStringLiteral("\r\n");
  return s + QStringLiteral("\r\n") + rest;
}
