/*
 * Builds a layer item from the text of one ODB++ features file, or returns null when the text
 * yields no layer. The header is read first, because the records need its unit, symbol table and
 * drill attribute; each record then goes by its first field to a reader for lines, arcs, pads,
 * text or surfaces. The readers share the layer, the shape lookups, the feature count and the line
 * number used in messages. Most features join the layer's last set, so a set of the right colour
 * must exist first; surfaces go to named sets at the front. Nested polygons are spread over
 * further sets at the end.
 */
#include "cadreaders/QelODBFeatures.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "cadreaders/CadText.h"
#include "cadreaders/QelODBCommon.h"
#include "cadreaders/QelODBMatrix.h"
#include "cadreaders/QelODBSymbols.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace {

// Polarity is stored as the colour of a set: polarity N means kClear, any other value kDark.
constexpr int32_t kDark = 0;
constexpr int32_t kClear = 0xFFFFFF;
constexpr int32_t kNear = 10000;  // nm: points this close count as one for arcs

// Whether box o can hold box b: the cheap test before the exact one.
bool holds(const TQelBox& o, const TQelBox& b) { return o.W <= b.W && o.S <= b.S && o.E >= b.E && o.N >= b.N; }

// The difference is taken in 64 bits, as two 32-bit coordinates can lie further apart than 32 bits
// hold. Both axes must be below the limit: 9,999 nm apart is near, 10,000 is not.
bool near(TQelPoint a, TQelPoint b) { return std::abs(int64_t{a.X} - b.X) < kNear && std::abs(int64_t{a.Y} - b.Y) < kNear; }

// A record's fields with checked access: a missing field fails naming the record.
class Record {
public:
  Record(const QString& line, const QString& where) : fLine(line), fWhere(where) { fFields = odbFields(line, &fAttrs); }
  const QString& at(qsizetype i) const {
    if (i >= fFields.size()) odbFail(QStringLiteral("Field %1 missing %2: %3").arg(i).arg(fWhere, fLine));
    return fFields[i];
  }
  // For trailing fields a record may leave out; the caller's default conversion then supplies the
  // value.
  QString opt(qsizetype i) const { return i < fFields.size() ? fFields[i] : QString(); }
  qsizetype size() const { return fFields.size(); }
  const QStringList& attrs() const { return fAttrs; }
  const QString& line() const { return fLine; }
  QString fieldLines() const { return fFields.join(QLatin1Char('\n')); }

private:
  QString fLine;
  QString fWhere;
  QStringList fFields;
  QStringList fAttrs;
};

class FeaturesReader {
public:
  FeaturesReader(const QString& layerName, int32_t layerID, TODBFeatureContext& ctx)
      : fName(layerName), fID(layerID), fCtx(ctx) {
    const TQelLayerID id(layerID);
    // The outline rout (260) takes drill tools as its symbols, but its lines and arcs are drawn
    // like copper.
    fMechSymbols = id.IsMechanical() || layerID == 260;
    // fMechSymbols decides how the symbol table is parsed, fMech how records are read: pads become
    // holes, lines and arcs slots, and text and surfaces are skipped with a warning. The two
    // differ only for layer 260.
    fMech = fMechSymbols && layerID != 260;
  }

  std::unique_ptr<TQelLayerItem> read(const QByteArray& text);

private:
  // The number counts, from 1, the lines left after comments and empty lines are removed.
  QString where() const { return QStringLiteral("in layer %1, line %2").arg(fName).arg(fLineNo + 1); }
  TQelPoint point(const QString& x, const QString& y) const { return {odbCoord(x, fMetric), odbCoord(y, fMetric)}; }
  void warn(const QString& s) {
    if (fCtx.warnings) *fCtx.warnings << s;
  }
  void startPolaritySet(const QString& pol);
  void add(std::unique_ptr<TQelFeature> f);
  TQelShape* shapeTagged(int32_t tag) const { return fByTag.value(tag); }
  // Adds a shape to the layer and to the lookups (the first shape of a tag, or tag and name, wins
  // as the list's own lookups would give it).
  TQelShape* addShape(std::unique_ptr<TQelShape> shape);
  TQelShape* symbolShape(const QString& field);
  bool plated(const Record& r) const;
  TQelShape* toolFor(int32_t sym, bool isPlated);
  void routStep(TQelPoint start, const Record& r, int32_t sym, std::unique_ptr<TQelPolyStepItem> step);
  void readLine(const Record& r);
  void readArc(const Record& r);
  void readPad(const Record& r);
  void readText(const Record& r);
  void readSurface(const QStringList& lines);
  void reportIgnored(const TQelPolygon& poly, const QStringList& contour, bool hint);
  void nestSets();
  QString substitute(QString text) const;

  QString fName;
  int32_t fID;
  TODBFeatureContext& fCtx;
  bool fMechSymbols = false;
  bool fMech = false;
  bool fMetric = false;
  qsizetype fLineNo = 0;
  int fDrillAttr = -1;
  std::unique_ptr<TQelLayerItem> fLay;
  qsizetype fFeatures = 0;
  // The pointers outlive the reordering of sets, which moves their owners in the list and not the
  // sets themselves.
  QSet<const TQelSetItem*> fSetsWithCutOuts;  // surfaces only reach sets through readSurface
  QHash<int32_t, TQelShape*> fByTag;            // the layer's shapes: pads look theirs up per record
  QHash<QString, TQelShape*> fByTagName;        // "tag name", for pads at free angles
  QHash<int32_t, TQelShFont*> fFonts;           // by cell height
};

// Drops every apostrophe and whatever stands up to and including "!%%!", then fills in the
// variables in any case: "'$$JOB A'" in job demo gives "demo A". Without a matrix, or with a layer
// it does not know, "$$layer" is replaced by nothing.
QString FeaturesReader::substitute(QString text) const {
  text.remove(QLatin1Char('\''));
  const qsizetype bang = text.indexOf(QLatin1String("!%%!"));
  if (bang >= 0) text = text.mid(bang + 4);
  text.replace(QLatin1String("$$job"), fCtx.jobName, Qt::CaseInsensitive);
  if (text.contains(QLatin1String("$$layer"), Qt::CaseInsensitive)) {
    QString name;
    if (fCtx.matrix) {
      const qsizetype i = fCtx.matrix->IndexOfLayerID(fID);
      if (i >= 0) name = fCtx.matrix->GetLayer(i).Name;
    }
    text.replace(QLatin1String("$$layer"), name, Qt::CaseInsensitive);
  }
  if (text.contains(QLatin1String("$$date"), Qt::CaseInsensitive))
    text.replace(QLatin1String("$$date"), DateToStr(currentDateTime().date(), userFormat()),
                 Qt::CaseInsensitive);
  return text;
}

// Must run before add, which puts the feature into the last set. Records of one polarity in a row
// share a set and a change opens another, so the file's order is kept: P, P, N, P gives a dark, a
// clear and a dark set. A set that received a surface with cut-outs is not continued either.
void FeaturesReader::startPolaritySet(const QString& pol) {
  const int32_t color = pol == QLatin1String("N") ? kClear : kDark;
  const bool fresh = fLay->FSets.IsEmpty() || fLay->LastSet()->Color() != color || fSetsWithCutOuts.contains(fLay->LastSet());
  if (fresh) fLay->AddSetItem(color);
}

void FeaturesReader::add(std::unique_ptr<TQelFeature> f) {
  // Counted before the test, so exactly maxFeatures are accepted. The surface reader raises the
  // same counter itself because it does not come through here.
  if (++fFeatures > fCtx.maxFeatures) odbFail(QStringLiteral("More than %1 features in layer %2").arg(fCtx.maxFeatures).arg(fName));
  fLay->LastSet()->AddFeature(std::move(f));
}

// Tag and name must be final before the call, as the lookup keys are made from them here. The
// layer owns the shape; the lookups hold plain pointers into it.
TQelShape* FeaturesReader::addShape(std::unique_ptr<TQelShape> shape) {
  TQelShape* s = fLay->FShapes.Add(std::move(shape));
  if (!fByTag.contains(s->Tag())) fByTag.insert(s->Tag(), s);
  const QString key = QString::number(s->Tag()) + QLatin1Char(' ') + s->Name();
  if (!fByTagName.contains(key)) fByTagName.insert(key, s);
  // A font from the symbol table is registered too, so a text with the same cell height uses it
  // and no second one is made.
  if (auto* f = dynamic_cast<TQelShFont*>(s); f && !fFonts.contains(f->CellHeight())) fFonts.insert(f->CellHeight(), f);
  return s;
}

TQelShape* FeaturesReader::symbolShape(const QString& field) {
  const int32_t sym = StrToInt(field);
  TQelShape* s = shapeTagged(sym);
  if (!s) odbFail(QStringLiteral("Unknown symbol %1 %2").arg(sym).arg(where()));
  return s;
}

// With .drill as attribute 2, only "2=1" makes the hole unplated; "2=0", a bare "2" or no
// attribute 2 leave it plated. The first entry with that number decides.
bool FeaturesReader::plated(const Record& r) const {
  if (fDrillAttr < 0) return true;
  const QString key = QString::number(fDrillAttr);
  for (const QString& a : r.attrs()) {
    const qsizetype eq = a.indexOf(QLatin1Char('='));
    if ((eq < 0 ? a : a.left(eq)) == key) return eq < 0 || a.mid(eq + 1) != QLatin1String("1");
  }
  return true;
}

// Non-plated holes use a copy of the symbol's tool, tagged symbol + 10,000 and named "NP".
TQelShape* FeaturesReader::toolFor(int32_t sym, bool isPlated) {
  TQelShape* own = shapeTagged(sym);
  if (!own) odbFail(QStringLiteral("Unknown symbol %1 %2").arg(sym).arg(where()));
  if (isPlated) return own;
  // The copy is made once per symbol: symbol 5 gets 10005, and later unplated holes find it by
  // that tag. Rotated pads use tags of the same form, but readPad returns before making them on
  // the layers that come here.
  if (TQelShape* np = shapeTagged(sym + 10000)) return np;
  auto copy = own->Clone(0.0F, false);
  copy->SetTag(sym + 10000);
  copy->SetName(QStringLiteral("NP"));
  return addShape(std::move(copy));
}

// Rout paths: a record that starts where the layer's last slot ends continues that slot.
void FeaturesReader::routStep(TQelPoint start, const Record& r, int32_t sym, std::unique_ptr<TQelPolyStepItem> step) {
  // A slot goes on only if the layer's last feature is a slot ending exactly at start, without the
  // tolerance of near. A hole in between therefore begins a new one. The symbol and the plating
  // attribute are used only when a slot is begun.
  TQelFeature* last = fLay->LastFeature();
  auto* slot = dynamic_cast<TQelFeSlotItem*>(last);
  if (!slot || slot->GetEndLocation() != start) {
    auto fresh = std::make_unique<TQelFeSlotItem>(start, toolFor(sym, plated(r)), plated(r));
    fresh->SetName(QStringLiteral("HIGHLIGHT"));
    // The plain pointer is taken first, since add takes over the ownership and the step is still
    // to be appended.
    slot = fresh.get();
    add(std::move(fresh));
  }
  slot->AddSegment(std::move(step));
  slot->CalculateBoundingBox();
}

void FeaturesReader::readLine(const Record& r) {
  const TQelPoint s = point(r.at(1), r.at(2)), e = point(r.at(3), r.at(4));
  startPolaritySet(r.at(6));
  if (fMech) {
    routStep(s, r, StrToInt(r.at(5)), std::make_unique<TQelPolyStepItem>(e));
    return;
  }
  add(std::make_unique<TQelFeLine>(s, e, symbolShape(r.at(5))));
}

void FeaturesReader::readArc(const Record& r) {
  const TQelPoint s = point(r.at(1), r.at(2)), e = point(r.at(3), r.at(4)), c = point(r.at(5), r.at(6));
  const bool cw = r.at(10) == QLatin1String("Y");
  startPolaritySet(r.at(8));
  // Ends a few nanometres apart would give either a tiny arc or almost a full circle, depending on
  // the direction, so such an arc becomes a straight line. Ends that are exactly equal stay an
  // arc. A centre near either end leaves hardly any radius and gives a line as well.
  const bool degenerate = (near(s, e) && s != e) || near(c, s) || near(c, e);
  if (fMech) {
    // A step holds its end, centre and direction but no start; that is the end of the step before
    // it, or the start of the slot.
    routStep(s, r, StrToInt(r.at(7)),
             degenerate ? std::make_unique<TQelPolyStepItem>(e) : std::make_unique<TQelPolyStepItem>(e, c, cw ? psCWArc : psCCWArc));
    return;
  }
  TQelShape* brush = symbolShape(r.at(7));
  if (degenerate) add(std::make_unique<TQelFeLine>(s, e, brush));
  else add(std::make_unique<TQelFeArc>(s, e, c, cw, brush));
}

void FeaturesReader::readPad(const Record& r) {
  // In ODB++ a -1 here is followed by the symbol and a resize factor, so the field positions used
  // below would not hold.
  if (r.at(3) == QLatin1String("-1"))
    odbFail(QStringLiteral("Pad shape resizing in %1 not yet supported: %2").arg(fName, r.line()));
  const TQelPoint at = point(r.at(1), r.at(2));
  startPolaritySet(r.at(4));
  const int32_t sym = StrToInt(r.at(3));
  if (fMech) {
    const bool p = plated(r);
    add(std::make_unique<TQelFeHoleItem>(at, toolFor(sym, p), p));
    return;
  }
  // 0 to 3 are quarter turns, 4 to 7 the same mirrored, 8 and 9 a free angle from field 7, with 9
  // mirrored. So 6 is 180 degrees mirrored. A missing or other value counts as 0.
  int32_t o = StrToIntDef(r.opt(6), 0);
  if (o < 0 || o > 9) o = 0;
  double angle = o < 8 ? (o % 4) * 90.0 : StrToFloatDef(r.opt(7), 0);
  const bool mirrored = (o >= 4 && o <= 7) || o == 9;
  // Mirrored pads keep the angle as read: orientation 1 becomes 270, while 5 stays at 90.
  if (!mirrored) angle = odbAngle(angle);
  // Each orientation of a symbol is a shape of its own: symbol 12 at orientation 3 has tag 30012.
  // Orientation 0 gives the symbol's own tag, so its shape is used without a copy. The tags stay
  // distinct as long as symbol numbers are below 10,000.
  const int32_t tag = o * 10000 + sym;
  TQelShape* shape = nullptr;
  if (o < 8) {
    shape = shapeTagged(tag);
  } else {
    // At free angles the tag does not tell the shapes apart, so the angle's text is part of the
    // key. It must equal the name set on the copy below; "45" and "45.0" make two shapes.
    shape = fByTagName.value(QString::number(tag) + QLatin1Char(' ') + r.opt(7));
  }
  if (!shape) {
    TQelShape* own = symbolShape(r.at(3));
    auto copy = own->Clone(static_cast<float>(angle), mirrored);
    copy->SetTag(tag);
    if (o >= 8) copy->SetName(r.opt(7));
    copy->CalculateBoundingBox();
    shape = addShape(std::move(copy));
  }
  if (auto* font = dynamic_cast<TQelShFont*>(shape)) {
    // A user symbol that is one text: the pad places that text.
    Record text(font->Attr.split(QLatin1Char('\n')).join(QLatin1Char(' ')), where());
    // readText places the text as the symbol describes it, with the symbol's own polarity, and
    // leaves it as the layer's last feature, where it is picked up and moved.
    readText(text);
    auto* item = dynamic_cast<TQelFeTextItem*>(fLay->LastFeature());
    if (item) {
      TQelPoint loc = item->Location();
      // A polygon of nothing but a start point serves to rotate that one point. The pad's position
      // is added afterwards: unturned, a text at (1000, 0) on a pad at (5000, 2000) ends at (6000,
      // 2000).
      TQelPolygon turn(loc);
      turn.Rotate(angle);
      loc = turn.Start;
      item->SetLocation({loc.X + at.X, loc.Y + at.Y});
      item->SetRotation(static_cast<float>(angle));
    }
    return;
  }
  add(std::make_unique<TQelFePadItem>(at, shape));
}

void FeaturesReader::readText(const Record& r) {
  if (fMech) {
    warn(QStringLiteral("Text feature not yet supported in %1. Text ignored:\n   %2").arg(fName, r.line()));
    return;
  }
  const TQelPoint at = point(r.at(1), r.at(2));
  if (r.at(3) != QLatin1String("standard"))
    warn(QStringLiteral("Unsupported text font name: %1 in %2 replaced with standard font").arg(r.at(3), fName));
  const int32_t color = r.at(4) == QLatin1String("N") ? kClear : kDark;
  const int32_t o = StrToIntDef(r.at(5), 0);
  double angle = 0;
  if (o == 1 || o == 5) angle = 90;
  else if (o == 2 || o == 6) angle = 180;
  else if (o == 3 || o == 7) angle = 270;
  else if (o == 8 || o == 9) angle = StrToFloatDef(r.at(6), 0);
  // Unlike pads, mirrored text has its angle converted too: orientations 1 and 5 both give 270.
  angle = odbAngle(angle);
  const bool mirrored = (o >= 4 && o <= 7) || o == 9;
  // Orientations 8 and 9 put an angle into field 6, which moves the sizes and the text one field
  // on.
  const qsizetype q = (o == 8 || o == 9) ? 7 : 6;
  const int32_t xs = odbCoord(r.at(q), fMetric), ys = odbCoord(r.at(q + 1), fMetric);
  // The cell height is limited by the width as well: xs 1,200,000 allows 2,000,000, so a ys of
  // 3,000,000 is cut to that. The product needs 64 bits, since five times a width above about 429
  // mm no longer fits 32.
  const int32_t cell = std::min<int64_t>(ys, int64_t{xs} * 5 / 3);
  TQelShFont* font = fFonts.value(cell);
  if (!font) {
    auto made = std::make_unique<TQelShFont>(cell, FSNormal);
    // Fonts made here are found by cell height, not by tag, so they can all carry -1.
    made->SetTag(-1);
    font = static_cast<TQelShFont*>(addShape(std::move(made)));
  }
  qsizetype i = q + 3;
  // The text was split at its blanks and is joined again up to the closing quote: the fields
  // "'TOP", "SIDE'" and "1" give "'TOP SIDE'". Without a closing quote the loop stops before the
  // last field, which is not part of the text.
  QString text = r.at(i);
  while (!text.endsWith(QLatin1Char('\'')) && i + 1 < r.size() - 1) text += QLatin1Char(' ') + r.at(++i);
  if (fLay->FSets.IsEmpty() || fLay->LastSet()->Color() != color) fLay->AddSetItem(color);
  add(std::make_unique<TQelFeTextItem>(at, font, substitute(text), static_cast<float>(angle), mirrored, false));
}

void FeaturesReader::reportIgnored(const TQelPolygon& poly, const QStringList& contour, bool hint) {
  const QString type = contour.isEmpty() ? QString() : odbFields(contour[0]).value(3);
  QString w = QStringLiteral("Polygon ignored. Unable to create surface %1 object in layer: %2\n").arg(type, fName);
  if (hint) w += QStringLiteral("(Probably because hole boundary touches or crosses its island boundary)\n");
  const TQelBox b = poly.CalculateBoundingBox();
  w += QStringLiteral("%1 segments at %2\n").arg(poly.Segments().Count()).arg(b.AsText());
  for (const QString& l : contour) w += l + QLatin1Char('\n');
  // The contour is handed over without its end line, so it is added to make the quoted record
  // complete.
  w += QStringLiteral("OE\n");
  warn(w);
  if (fCtx.errorsLayer) {
    if (TQelLayerItem* errors = fCtx.errorsLayer()) {
      if (errors->FSets.IsEmpty()) errors->AddSetItem(kDark);
      // The polygon is cloned because the caller keeps its own; the errors layer owns the copy.
      errors->LastSet()->AddFeature(std::make_unique<TQelFePolygonItem>(std::make_unique<TQelPolygonAdv>(poly.Clone({0, 0}, 0.0F, false))));
    }
  }
}

// Takes the lines from "S" up to but not including "SE". Islands are gathered in work first and
// holes cut into them; only then do the finished polygons move to the layer, so a hole can find
// only islands listed before it in the same surface.
void FeaturesReader::readSurface(const QStringList& lines) {
  if (fMech) {
    QString w = QStringLiteral("Surface feature not yet supported in %1. Surface ignored:\n   ").arg(fName);
    for (const QString& l : lines) w += l + QLatin1Char('\n');
    warn(w);
    return;
  }
  const bool clear = lines[0].startsWith(QLatin1String("S N"));
  TQelListFeature work;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (odbRecordType(lines[i]) != QLatin1String("OB")) continue;
    QStringList contour;
    // Leaves i on the "OE" line, which the outer loop then steps over.
    for (; i < lines.size() && lines[i] != QLatin1String("OE"); ++i) contour << lines[i];
    auto poly = odbReadContour(contour, fMetric, where());
    const QString type = odbFields(contour[0]).value(3);
    const TQelBox b = poly->CalculateBoundingBox();
    if (type == QLatin1String("H")) {
      // Holes below 25 µm in width or height, or with a box area under 25e9 nm², are left filled
      // without a warning: 200 by 200 µm (4e10) is cut out, 100 by 100 µm (1e10) is not.
      if (b.GetWidth() < 25000 || b.GetHeight() < 25000 || b.GetArea() < int64_t{25'000'000'000}) continue;
      TQelFePolygonItem* island = nullptr;
      // Searched from the newest island back, so that a hole in an island nested inside another
      // goes to the inner one when that was listed later. The cast holds because work receives
      // nothing but polygon items.
      for (qsizetype k = work.Count() - 1; k >= 0 && !island; --k) {
        auto* f = static_cast<TQelFePolygonItem*>(work.GetItem(k));
        if (poly->IsInsidePolygon(f->Polygon().Outer(), true)) island = f;
      }
      if (island) island->Polygon().CutOuts().Add(std::move(poly));
      else reportIgnored(*poly, contour, true);
    } else if (type == QLatin1String("I") && poly->Segments().Count() == 0) {
      // A start point alone encloses nothing: as a surface it would draw nothing and only stretch
      // the layer's extent to that point, so it is reported where it stands instead.
      reportIgnored(*poly, contour, false);
    } else if (type == QLatin1String("I")) {
      if (++fFeatures > fCtx.maxFeatures) odbFail(QStringLiteral("More than %1 features in layer %2").arg(fCtx.maxFeatures).arg(fName));
      work.Add(std::make_unique<TQelFePolygonItem>(std::make_unique<TQelPolygonAdv>(std::move(poly))));
    } else {
      reportIgnored(*poly, contour, false);
    }
  }
  const QString name = clear ? QStringLiteral("PolygonClear") : QStringLiteral("PolygonDark");
  // One set per polarity serves all surfaces of the layer, wherever they stand in the file.
  TQelSetItem* target = fLay->GetOrCreateSet(name);
  target->SetColor(clear ? kClear : kDark);
  // The dark surfaces first, the clear ones right after them.
  auto moveTo = [&](TQelSetItem* set, qsizetype pos) {
    auto owned = fLay->FSets.Extract(set);
    fLay->FSets.Insert(pos, std::move(owned));
  };
  // The position is worked out before the set is taken out of the list. With the dark set first it
  // is 1, still valid afterwards because the dark set stays in place.
  if (!clear) moveTo(target, 0);
  else moveTo(target, fLay->FSets.GetItem(0) != target && fLay->FSets.GetItem(0)->Name() == QLatin1String("PolygonDark") ? 1 : 0);
  // Taken from the back: polygons inserted at position 0 one after the other end up in file order.
  for (qsizetype k = work.Count() - 1; k >= 0; --k) {
    auto f = std::unique_ptr<TQelFePolygonItem>(static_cast<TQelFePolygonItem*>(work.ExtractAt(k).release()));
    // Needed before the search below, which compares the stored boxes.
    f->CalculateBoundingBox();
    qsizetype pos = 0;
    const TQelListFeature& fs = target->Features();
    // Finds the last polygon that contains this one and inserts right behind it, as nestSets
    // compares a polygon only with earlier ones. In a set of A and B, a polygon inside A alone
    // gives A, new, B; one inside neither goes to the front.
    for (qsizetype j = fs.Count() - 1; j >= 0; --j) {
      // The set can also hold strokes and pads, when it was the last set as they were read.
      auto* p = dynamic_cast<TQelFePolygonItem*>(fs.GetItem(j));
      if (!p || !holds(p->BoundBox, f->BoundBox)) continue;
      if (f->Polygon().Outer().IsInsidePolygon(p->Polygon().Outer(), true)) {
        pos = j + 1;
        break;
      }
    }
    if (f->Polygon().CutOuts().Count() > 0) fSetsWithCutOuts.insert(target);
    target->InsertFeature(pos, std::move(f));
  }
}

// Polygons lying inside an earlier polygon of their set move to a set of their own after it, so
// that drawing the sets in order paints islands inside holes on top. Boxes rule out most pairs
// before the exact test.
void FeaturesReader::nestSets() {
  auto polygons = [](TQelSetItem* set) {
    // The items are collected before any is moved, since extracting while walking by index would
    // skip some.
    std::vector<TQelFePolygonItem*> out;
    for (qsizetype i = 0; i < set->Features().Count(); ++i)
      if (auto* p = dynamic_cast<TQelFePolygonItem*>(set->Features().GetItem(i))) out.push_back(p);
    return out;
  };
  auto moveInto = [](TQelSetItem* from, TQelSetItem* to, const std::vector<TQelFeature*>& which) {
    for (TQelFeature* f : which)
      to->AddFeature(std::unique_ptr<TQelFeature>(static_cast<TQelFeature*>(from->Features().Extract(f).release())));
  };
  // Runs backwards because sets are inserted at si or behind it; the indexes still to come keep
  // their sets.
  for (qsizetype si = fLay->FSets.Count() - 1; si >= 0; --si) {
    TQelSetItem* set = fLay->FSets.GetItem(si);
    std::vector<TQelFeature*> withHoles;
    for (TQelFePolygonItem* p : polygons(set))
      if (p->Polygon().CutOuts().Count() > 0) withHoles.push_back(p);
    if (!withHoles.empty()) {
      // Polygons with cut-outs go to a set in front, so the set's other features are drawn after
      // them. The nesting below then works on that new set.
      TQelSetItem* before = fLay->FSets.Insert(si, std::make_unique<TQelSetItem>(set->Color(), QString()));
      moveInto(set, before, withHoles);
      set = before;
    }
    // Each round moves the polygons lying inside an earlier one to a new set and goes on with
    // that. With B inside A and C inside B, the first round moves B and C, the second C, giving
    // three sets. The first polygon never moves, so the rounds get smaller and end.
    while (true) {
      const auto polys = polygons(set);
      std::vector<TQelBox> boxes;
      boxes.reserve(polys.size());
      for (TQelFePolygonItem* p : polys) boxes.push_back(p->Polygon().CalculateBoundingBox());
      std::vector<TQelFeature*> inner;
      for (size_t i = 1; i < polys.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
          // Only a polygon whose box holds this one's box can hold the polygon.
          if (!holds(boxes[j], boxes[i])) continue;
          if (polys[i]->Polygon().Outer().IsInsidePolygon(polys[j]->Polygon().Outer(), false)) {
            inner.push_back(polys[i]);
            break;
          }
        }
      }
      if (inner.empty()) break;
      const qsizetype pos = fLay->FSets.IndexOf(set) + 1;
      TQelSetItem* after = fLay->FSets.Insert(pos, std::make_unique<TQelSetItem>(set->Color(), QString()));
      moveInto(set, after, inner);
      set = after;
    }
  }
}

std::unique_ptr<TQelLayerItem> FeaturesReader::read(const QByteArray& text) {
  const QStringList lines = odbStripComments(cadTextLines(text));
  if (lines.isEmpty()) return nullptr;
  fMetric = odbIsMetric(lines);
  // The header ends at the symbol table, the attribute tables or the first record: a layer of
  // surfaces alone (a bend or flex area, a drawing's filled areas) uses no symbol at all, and
  // dropping it would lose that data.
  const auto needsSymbol = [](const QString& line) {
    const QString type = odbRecordType(line);
    return type == QLatin1String("L") || type == QLatin1String("P") || type == QLatin1String("A");
  };
  const auto isRecord = [&](const QString& line) {
    const QString type = odbRecordType(line);
    return needsSymbol(line) || type == QLatin1String("T") || type == QLatin1String("B") || type == QLatin1String("S");
  };
  qsizetype i = 0;
  while (i < lines.size() && !lines[i].startsWith(QLatin1Char('$')) && !lines[i].startsWith(QLatin1Char('@')) &&
         !lines[i].startsWith(QLatin1Char('&')) && !isRecord(lines[i]))
    ++i;
  if (i == lines.size()) return nullptr;
  QStringList symbols;
  for (; i < lines.size() && lines[i].startsWith(QLatin1Char('$')); ++i) symbols << lines[i];
  if (i == lines.size()) return nullptr;
  // Lines, pads and arcs draw with a symbol: a file that has them but no symbol table gives no
  // layer, rather than failing the whole job on its first record.
  if (symbols.isEmpty() && std::any_of(lines.begin() + i, lines.end(), needsSymbol)) return nullptr;
  for (; i < lines.size() && lines[i].startsWith(QLatin1Char('@')); ++i) {
    const QString l = lines[i].mid(1);
    const qsizetype blank = l.indexOf(QLatin1Char(' '));
    // "@2 .drill" sets the number to 2, under which records then carry the attribute; without such
    // a line it stays -1 and everything counts as plated.
    if (blank > 0 && l.mid(blank + 1) == QLatin1String(".drill")) fDrillAttr = l.left(blank).toInt();
  }
  while (i < lines.size() && lines[i].startsWith(QLatin1Char('&'))) ++i;

  fLay = std::make_unique<TQelLayerItem>(fID);
  for (const QString& s : symbols) {
    std::unique_ptr<TQelShape> shape = odbParseSymbol(s, fMetric, fMechSymbols, fCtx.userSymbols);
    // A drill symbol is made as an unplated tool, named "NP"; on a drill or rout layer it is the
    // tool of the plated holes and slots, the unplated ones taking a copy (toolFor). Named "NP",
    // every plated hole read as unplated wherever the tool's name tells: the annular ring found
    // none on any job.
    if (fMech && dynamic_cast<TQelShDrillTool*>(shape.get())) shape->SetName(QString());
    addShape(std::move(shape));
  }

  for (; i < lines.size(); ++i) {
    fLineNo = i;
    const QString& line = lines[i];
    const QString type = odbRecordType(line);
    // A value that does not convert, or leaves 32 bits, raises the conversion or range error as
    // it is: the job passes such errors on unchanged.
    {
      if (type == QLatin1String("S")) {
        QStringList surface;
        const qsizetype first = i;
        // Stops on "SE", which the outer loop skips. A surface without one takes the rest of the
        // lines.
        for (; i < lines.size() && lines[i] != QLatin1String("SE"); ++i) surface << lines[i];
        fLineNo = first;
        readSurface(surface);
        continue;
      }
      const Record r(line, where());
      // Lines of any other type are passed over without a warning.
      if (type == QLatin1String("L")) readLine(r);
      else if (type == QLatin1String("P")) readPad(r);
      else if (type == QLatin1String("A")) readArc(r);
      else if (type == QLatin1String("T")) readText(r);
      else if (type == QLatin1String("B"))
        warn(QStringLiteral("Bar code features not yet supported. Bar code ignored in %1\n   %2").arg(fName, line));
    }
  }
  nestSets();
  fLay->SplitMultiQuadrantArcs();
  fLay->PurgeShapes();
  if (fLay->FSets.IsEmpty()) return nullptr;
  // Comes last, when sets and arcs have their final form.
  fLay->CalculateBoundingBox(true);
  // fLay is a member, so without the move this would be a copy, which a unique_ptr does not allow.
  // The reader is used up afterwards.
  return std::move(fLay);
}

}  // namespace

std::unique_ptr<TQelPolygon> odbReadContour(const QStringList& lines, bool metric, const QString& where) {
  // Reads the pair at fields i and i + 1; testing the second index covers both.
  auto pt = [&](const QStringList& f, qsizetype i) -> TQelPoint {
    if (i + 1 >= f.size()) odbFail(QStringLiteral("Incomplete contour %1: %2").arg(where, f.join(QLatin1Char(' '))));
    return {odbCoord(f[i], metric), odbCoord(f[i + 1], metric)};
  };
  if (lines.isEmpty()) odbFail(QStringLiteral("Empty contour %1").arg(where));
  const QStringList ob = odbFields(lines[0]);
  const TQelPoint start = pt(ob, 1);
  const QString type = ob.value(3);
  // A contour of a start and one arc back to it is a full circle: "OB 1 0 I" and "OC 1 0 0 0 Y" in
  // millimetres give a radius of 1,000,000 nm round the origin. An arc ending elsewhere goes on to
  // the general case, while a single straight segment fails.
  if (lines.size() == 2) {
    if (odbRecordType(lines[1]) != QLatin1String("OC")) odbFail(QStringLiteral("Contour of one line segment %1: %2").arg(where, lines[1]));
    const QStringList oc = odbFields(lines[1]);
    const TQelPoint end = pt(oc, 1), centre = pt(oc, 3);
    if (end == start) {
      auto circle = TQelPolygon::CreateCircle(centre, static_cast<int32_t>(Round(centre.DistanceBetween(start))));
      circle->SetName(type);
      return circle;
    }
  }
  auto poly = std::make_unique<TQelPolygon>(start);
  if (!type.isEmpty()) poly->SetName(type);
  TQelPoint from = start;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList f = odbFields(lines[i]);
    if (f[0] == QLatin1String("OS")) {
      const TQelPoint to = pt(f, 1);
      poly->AddSegment(std::make_unique<TQelPolyStepItem>(to));
      from = to;
    } else if (f[0] == QLatin1String("OC")) {
      const TQelPoint to = pt(f, 1), c = pt(f, 3);
      // Equal ends become a straight step here, unlike in readArc, because the full circle was
      // dealt with above.
      if (near(from, to) || near(from, c) || near(to, c))
        poly->AddSegment(std::make_unique<TQelPolyStepItem>(to));
      else
        poly->AddSegment(std::make_unique<TQelPolyStepItem>(to, c, f.value(5) == QLatin1String("Y") ? psCWArc : psCCWArc));
      from = to;
    }
  }
  // The segments hold only their ends, so the first one needs the start passed in.
  poly->Segments().SplitMultiQuadrantArcs(start);
  return poly;
}

std::unique_ptr<TQelLayerItem> odbReadFeatures(const QByteArray& text, const QString& layerName, int32_t layerID, TODBFeatureContext& context) {
  // A new reader for each call, so no shapes, counts or drill attribute carry over from one layer
  // to the next.
  FeaturesReader reader(layerName, layerID, context);
  return reader.read(text);
}
