#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// How identical rectangular items (boards in a panel, panels on a raw-material sheet) are laid out
// in up to three zones of columns and rows. Zone 2 holds items turned a quarter turn against zone
// 1; with ColsFirst it stands right of zone 1, else below it. Zone 3 fills the remaining corner in
// zone 1's orientation.
struct TPanelRec {
  int32_t Cols1 = 0;
  int32_t Rows1 = 0;
  int32_t Cols2 = 0;
  int32_t Rows2 = 0;
  int32_t Cols3 = 0;
  int32_t Rows3 = 0;
  bool ColsFirst = true;
  bool RotateBrd = false;

  void Clear();
  // Raises EIntOverflow beyond the signed 32-bit range.
  int32_t Qty() const;
  // A zone counts only when both its columns and rows are above 0.
  int32_t Zones() const;

  // "c1,r1,c2,r2,c3,r3,T|F,T|F"; text that is not exactly eight items clears the record.
  QString ToString() const;
  void FromString(const QString& s);

  // Keyed entries name.C1 ... name.R3, name.Col, name.Rot in a Name=Value list. Load gives zeros and
  // false for whatever is missing or unreadable (unlike Clear, ColsFirst stays false then).
  void Save(const QString& name, QStringList& list) const;
  void Load(const QString& name, const QStringList& list);

  bool operator==(const TPanelRec&) const = default;
};
