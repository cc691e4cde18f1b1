#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// What publishing a product variant decides without a window or the server: the variant's number,
// the new names of the source archive's members, the drill layers of the archive and the
// publishing information put above the source's own.

// The source number up to and including its last digit ("12345pt" gives "12345"); "" without one.
QString VariantOldStem(const QString& sourceNr);
// The variant's number: the sequence number, for a stencil followed by its side ("p" both,
// "pb" bottom, "pt" otherwise).
QString VariantNumber(int32_t seq, bool stencil, const QString& side);

struct MemberRename {
  QString from;
  QString to;
  friend bool operator==(const MemberRename&, const MemberRename&) = default;
};
// Every occurrence of the old stem (any case) in a member's name is replaced by newStem, so that
// "panel-12345.txt" carries the new number too. False with a message naming the clash when two
// members would end up with one name (nothing is to be renamed then).
bool VariantMemberRenames(const QStringList& names, const QString& oldStem, const QString& newStem,
                          QList<MemberRename>& renames, QString& problem);
// The layer IDs of the members that are drill layers, as comma text ("" for none).
QString VariantDrillDepthIDs(const QStringList& names);

struct VariantPublisher {
  QString appTitle;
  QString buildNumber;
  QString userName;
  int32_t licenseId = 0;
  QString company;
};
// The six variant lines, then (after an empty line) the source's lines when it had any.
QString VariantPublishInfo(const QString& existing, const QString& number, const VariantPublisher& who,
                           const QDateTime& now);
