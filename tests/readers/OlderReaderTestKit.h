/*
 * Turns a text held in memory into a layer through the older reader, and the layer into plain
 * values that a test can compare. readAs stores the outcome in a Read; features or featuresOf then
 * flatten the layer's feature sets into one list, and describe puts a feature's shape into words.
 * The lists hold bare pointers and own nothing, so the layer has to be kept for as long as they
 * are used.
 */
#pragma once

// What the older reader family's tests share: reading a text as one file type, the message of a
// reading that fails, and shapes described in one line so that tables can compare them.

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "readers/QelGerberParser.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <memory>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup. QString lives in the global namespace, so
// the function must too; inside oldreadertest it would not be found.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace oldreadertest {

// After a reader error layer is null and error holds the text, so a test can check either without
// catching anything.
struct Read {
  std::unique_ptr<TQelLayerItem> layer;
  QString report;
  QString error;  // the EGerberException message; empty when the text reads
};

// Catches only EGerberException. Conversion and range errors pass through to the caller, so a test
// that expects those calls the parser directly.
inline Read readAs(const QByteArray& text,
                   TFileType type,
                   const QString& name = QStringLiteral("t.gbr"),
                   bool asDrill = false) {
  QBuffer buffer;
  buffer.setData(text);
  buffer.open(QIODevice::ReadOnly);
  Read r;
  try {
    // The report is passed by reference, so what the reader has put into it is kept even if it
    // then throws.
    r.layer = TInputParser::Parse(buffer, name, type, r.report, asDrill);
  } catch (const EGerberException& e) {
    r.error = e.Message();
  }
  return r;
}

// "Round 5000", "Square 7071 r45", "Rect 10000x5000", "Oval 10000x5000 r90",
// "Donut Round 5000/2500", "Drill 8000", "Drill 8000 NP", "User 2", "Polygon 5", ...
inline QString describe(const TQelShape& s) {
  // A rotation of zero is left out of the text; 45 gives " r45".
  auto rot = [](float r) { return r == 0 ? QString() : QStringLiteral(" r") + QString::number(r); };
  auto style = [](TQelShapeEnum e) {
    switch (e) {
      case ShRound:
        return QStringLiteral("Round");
      case ShSquare:
        return QStringLiteral("Square");
      case ShRect:
        return QStringLiteral("Rect");
      case ShOval:
        return QStringLiteral("Oval");
      case ShHexagon:
        return QStringLiteral("Hexagon");
      case ShOctagon:
        return QStringLiteral("Octagon");
      default:
        // An unlisted style shows its number, so a comparison that fails on it still tells which
        // one came.
        return QStringLiteral("Style") + QString::number(int(e));
    }
  };
  // The first cast that fits decides. If one of these classes derives from another, the derived
  // one has to be tested first.
  if (auto* d = dynamic_cast<const TQelShDrillTool*>(&s))
    return QStringLiteral("Drill ") + QString::number(d->Width()) +
           (s.Name() == QLatin1String("NP") ? QStringLiteral(" NP") : QString());
  if (auto* t = dynamic_cast<const TQelShThermal*>(&s))
    return QStringLiteral("Thermal %1/%2 gap %3")
               .arg(t->Width())
               .arg(t->Inner())
               .arg(t->SpokeWidth()) +
           rot(t->Rotation());
  if (auto* d = dynamic_cast<const TQelShDonut*>(&s))
    return QStringLiteral("Donut ") + style(d->Style()) +
           QStringLiteral(" %1/%2").arg(d->Width()).arg(d->Inner());
  if (auto* m = dynamic_cast<const TQelShMoire*>(&s))
    return QStringLiteral("Moire %1").arg(m->Width()) + rot(m->Rotation());
  if (auto* r = dynamic_cast<const TQelShRect*>(&s))
    return style(r->Style()) + QStringLiteral(" %1x%2").arg(r->Width()).arg(r->Height()) +
           rot(r->Rotation());
  if (auto* p = dynamic_cast<const TQelShPrimitive*>(&s))
    return style(p->Style()) + QStringLiteral(" %1").arg(p->Width()) + rot(p->Rotation());
  // User shapes and polygons are described by a count alone, so two different ones with the same
  // count give the same text.
  if (auto* u = dynamic_cast<const TQelShUserShape*>(&s))
    return QStringLiteral("User %1").arg(u->Prims().Count());
  if (auto* p = dynamic_cast<const TQelShPolygonShape*>(&s))
    return QStringLiteral("Polygon %1").arg(p->Polygon().Outer().Segments().Count());
  return QStringLiteral("?");
}

// Keeps the layer's order, set by set and then feature by feature, so tests can rely on positions
// in the list.
inline std::vector<TQelFeature*> features(const TQelLayerItem& layer) {
  std::vector<TQelFeature*> result;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s)
    for (qsizetype f = 0; f < layer.FSets.GetItem(s)->FFeatures.Count(); ++f)
      result.push_back(layer.FSets.GetItem(s)->FFeatures.GetItem(f));
  return result;
}

// Keeps the features that are a T or derive from it, in the order of features(). Without a match
// the list is empty, so check its size before indexing.
template <class T>
std::vector<T*> featuresOf(const TQelLayerItem& layer) {
  std::vector<T*> result;
  for (TQelFeature* f : features(layer))
    if (auto* t = dynamic_cast<T*>(f)) result.push_back(t);
  return result;
}

}  // namespace oldreadertest
