/*
 * Turns a zone layout into text and back in two forms, one comma-separated line and keyed entries
 * in a Name=Value list, and derives its item and zone totals. Both forms store the booleans as T
 * or F and read a count that is no number as 0 instead of failing. The two readers treat ColsFirst
 * differently: FromString takes anything but F as true, Load only T.
 */
#include "drawings/PanelRec.h"

#include "platform/Checked.h"
#include "platform/CommaText.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"

namespace {

QString flag(bool b) { return b ? QStringLiteral("T") : QStringLiteral("F"); }

int32_t intOrZero(const QString& s) {
  int32_t v = 0;
  return TryStrToInt(s, v) ? v : 0;
}

// Key suffixes in the order Save writes them.
constexpr const char* kCountKeys[6] = {".C1", ".R1", ".C2", ".R2", ".C3", ".R3"};

}  // namespace

void TPanelRec::Clear() { *this = TPanelRec(); }

// Sums columns times rows over the zones with checked arithmetic: 3x4, 2x1 and 0x0 give 12 + 2 + 0
// = 14.
int32_t TPanelRec::Qty() const {
  return checkedAdd(checkedAdd(checkedMul(Cols1, Rows1), checkedMul(Cols2, Rows2)),
                    checkedMul(Cols3, Rows3));
}

int32_t TPanelRec::Zones() const {
  return (Cols1 > 0 && Rows1 > 0) + (Cols2 > 0 && Rows2 > 0) + (Cols3 > 0 && Rows3 > 0);
}

QString TPanelRec::ToString() const {
  return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
      .arg(Cols1).arg(Rows1).arg(Cols2).arg(Rows2).arg(Cols3).arg(Rows3)
      .arg(flag(ColsFirst), flag(RotateBrd));
}

void TPanelRec::FromString(const QString& s) {
  // Clearing first means that rejected text leaves the defaults, with ColsFirst true.
  Clear();
  const QString t = s.trimmed();
  if (t.isEmpty()) return;
  const QStringList items = splitCommaText(t);
  if (items.size() != 8) return;
  int32_t* counts[6] = {&Cols1, &Rows1, &Cols2, &Rows2, &Cols3, &Rows3};
  for (int i = 0; i < 6; ++i) *counts[i] = intOrZero(items[i]);
  ColsFirst = items[6] != QStringLiteral("F");
  RotateBrd = items[7] == QStringLiteral("T");
}

void TPanelRec::Save(const QString& name, QStringList& list) const {
  // The order here must match kCountKeys, since both are walked by the same index; Load lists its
  // pointers alike.
  const int32_t counts[6] = {Cols1, Rows1, Cols2, Rows2, Cols3, Rows3};
  for (int i = 0; i < 6; ++i)
    NameValue::SetValue(list, name + QLatin1String(kCountKeys[i]), QString::number(counts[i]));
  NameValue::SetValue(list, name + QStringLiteral(".Col"), flag(ColsFirst));
  NameValue::SetValue(list, name + QStringLiteral(".Rot"), flag(RotateBrd));
}

void TPanelRec::Load(const QString& name, const QStringList& list) {
  int32_t* counts[6] = {&Cols1, &Rows1, &Cols2, &Rows2, &Cols3, &Rows3};
  for (int i = 0; i < 6; ++i)
    *counts[i] = intOrZero(NameValue::Value(list, name + QLatin1String(kCountKeys[i])));
  ColsFirst = NameValue::Value(list, name + QStringLiteral(".Col")) == QStringLiteral("T");
  RotateBrd = NameValue::Value(list, name + QStringLiteral(".Rot")) == QStringLiteral("T");
}
