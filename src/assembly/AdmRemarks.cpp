// Remarks drawn on the board for the fabricator, and the merge of test-point data into the
// components' pins.
#include "assembly/AdmModel.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace adm {

namespace {

// Doubles as the search key in remarkBrush: a layer drawn with another width gets an additional
// brush after this value changes.
constexpr int32_t kBrushWidth = 100000;
constexpr int32_t kFontCell = 2000000;
// Merged pins share this round aperture whatever the size of their test point; the real extents
// only enter the footprint outline.
constexpr int32_t kPinAperture = 30000;

// Containment is tested besides intersection, so a feature counts as hit in either case.
bool hits(const TQelBox& box, const TQelFeature& f) {
  return box.Check(f.BoundBox) == crSurrounds || f.IntersectsWith(box);
}

}  // namespace

// Looks for a basic shape of the brush width on the layer before making one, so repeated remarks
// share one brush. The layer owns the result; callers only borrow it.
TQelShape* AssemblyDataManager::remarkBrush(TQelLayerItem& lay) {
  for (qsizetype i = 0; i < lay.FShapes.Count(); ++i) {
    auto* b = dynamic_cast<TQelShBasic*>(lay.FShapes.GetItem(i));
    if (b && b->BoundBox.GetWidth() == kBrushWidth) return b;
  }
  auto brush = std::make_unique<TQelShBasic>(kBrushWidth, ShRound, 0.0f);
  brush->SetTag(100);
  // The plain pointer is taken before the move, as the unique_ptr is empty afterwards.
  TQelShape* raw = brush.get();
  lay.AddShape(std::move(brush));
  return raw;
}

// The first font of the layer wins whatever its cell size; kFontCell applies only when there is
// none. Callers must therefore ask the font for its cell height.
TQelShFont* AssemblyDataManager::remarkFont(TQelLayerItem& lay) {
  for (qsizetype i = 0; i < lay.FShapes.Count(); ++i)
    if (auto* f = dynamic_cast<TQelShFont*>(lay.FShapes.GetItem(i))) return f;
  auto font = std::make_unique<TQelShFont>(kFontCell, FSNormal);
  font->SetTag(101);
  TQelShFont* raw = font.get();
  lay.AddShape(std::move(font));
  return raw;
}

// Draws a circle around the picked box and writes the text beside it, line by line. Blank text is
// refused before EnsureLayer runs, so a cancelled remark leaves no empty layer behind.
bool AssemblyDataManager::PlaceRemark(const TQelBox& box, const QString& text) {
  if (text.trimmed().isEmpty()) return false;
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  TQelLayerItem* lay = EnsureLayer(LayRemark);
  if (!lay) return false;
  TQelShape* brush = remarkBrush(*lay);
  TQelShFont* font = remarkFont(*lay);
  // LastSet is dereferenced next, so a fresh layer needs a set first. Picking, editing and
  // deleting look at the last set only, which is where the new features go.
  if (lay->SetCount() == 0) lay->AddSetItem(0);
  TQelSetItem& set = *lay->LastSet();

  const TQelPoint C = box.GetCenter();
  // The larger side sets the size: a box 4 wide and 6 high gives a square of 6 around the same
  // centre, so the four quarter arcs form a true circle.
  const TQelBox R = TQelBox::CreateCentered(std::max(box.GetWidth(), box.GetHeight()), C);
  const TQelPoint west(R.W, C.Y), north(C.X, R.N), east(R.E, C.Y), south(C.X, R.S);
  set.AddFeature(std::make_unique<TQelFeArc>(west, north, C, true, brush));
  set.AddFeature(std::make_unique<TQelFeArc>(north, east, C, true, brush));
  set.AddFeature(std::make_unique<TQelFeArc>(east, south, C, true, brush));
  set.AddFeature(std::make_unique<TQelFeArc>(south, west, C, true, brush));
  int32_t y = R.N;
  for (const QString& line : lines) {
    // The step comes before the blank-line test so that skipped lines still take up room. With a
    // cell height of 2000000 the lines stand at R.N - 2010000, R.N - 4010000 and so on; the 10000
    // is not accumulated.
    y -= font->CellHeight();
    if (line.isEmpty()) continue;  // a blank line keeps its space
    set.AddFeature(std::make_unique<TQelFeTextItem>(TQelPoint(R.E, y - 10000), font, line, 0.0f, false, false));
  }
  SetModified(2);
  return true;
}

// Counts the text items and the strokes under the box and returns a text only when it is the sole
// one. Strokes hit along with it do not matter; they only choose the message when no text was hit.
TQelFeature* AssemblyDataManager::RemarkTextAt(const TQelBox& box, QString& message) {
  message.clear();
  TQelLayerItem* lay = Layer(LayRemark);
  if (!lay || lay->SetCount() == 0) return nullptr;
  const TQelListFeature& fs = lay->LastSet()->FFeatures;
  TQelFeature* text = nullptr;
  int texts = 0, strokes = 0;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    TQelFeature* f = fs.GetItem(i);
    if (!hits(box, *f)) continue;
    if (dynamic_cast<TQelFeTextItem*>(f)) {
      if (++texts == 1) text = f;
    } else if (dynamic_cast<TQelShBasic*>(f->Shape())) {
      ++strokes;
    }
  }
  if (texts == 1) return text;
  if (texts > 1)
    message = QStringLiteral("Please select only one line of text at a time.");
  else if (strokes > 0)
    message = QStringLiteral(
        "You may only edit text in remarks that have been created during this session.\r\n"
        "To modify older remarks, please delete the entire remark and create a new one.");
  return nullptr;
}

bool AssemblyDataManager::SetRemarkText(TQelFeature* text, const QString& value) {
  auto* t = dynamic_cast<TQelFeTextItem*>(text);
  if (!t) return false;
  t->SetText(value);
  // Picks test the bounding box, so it must follow the new text or later hits would use the old
  // extents.
  t->CalculateBoundingBox();
  SetModified(2);
  return true;
}

// Returns each feature once, the direct hits first. The pointers still belong to the layer and are
// meant for DeleteRemarks.
std::vector<TQelFeature*> AssemblyDataManager::RemarksAt(const TQelBox& box) const {
  std::vector<TQelFeature*> result;
  TQelLayerItem* lay = Layer(LayRemark);
  if (!lay || lay->SetCount() == 0) return result;
  const TQelListFeature& fs = lay->LastSet()->FFeatures;
  // Keeps a stroke from being listed twice when it was hit directly or touches several hit
  // strokes.
  QSet<const TQelFeature*> taken;
  std::vector<const TQelFeSegment*> direct;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    TQelFeature* f = fs.GetItem(i);
    if (!hits(box, *f)) continue;
    result.push_back(f);
    taken.insert(f);
    // Strokes found by contact are not added here, which stops the spread: if A touches B and B
    // touches C, a hit on A yields A and B but not C.
    if (auto* s = dynamic_cast<const TQelFeSegment*>(f)) direct.push_back(s);
  }
  // One level: the strokes that touch a stroke the box hit belong to the same mark.
  for (const TQelFeSegment* s : direct)
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      auto* other = dynamic_cast<TQelFeSegment*>(fs.GetItem(i));
      if (!other || taken.contains(other) || !s->IsConnectedWith(*other, 200)) continue;
      taken.insert(other);
      result.push_back(other);
    }
  return result;
}

int AssemblyDataManager::DeleteRemarks(const std::vector<TQelFeature*>& features) {
  TQelLayerItem* lay = Layer(LayRemark);
  if (!lay || lay->SetCount() == 0 || features.empty()) return 0;
  TQelListFeature& fs = lay->LastSet()->FFeatures;
  int n = 0;
  // A feature that is not in the last set gives a negative index and is not counted, and the layer
  // is flagged only if something really went.
  for (TQelFeature* f : features) n += fs.Remove(f) >= 0 ? 1 : 0;
  if (n > 0) SetModified(2);
  return n;
}

// Short names must match whole, the longer ones only at the start, both in any case: "k", "Plus"
// and "CATHODE" pass, "10", "A10" and "P1" do not.
bool AssemblyDataManager::IsFirstPinName(const QString& s) {
  static const QStringList kNames = {QStringLiteral("1"), QStringLiteral("A1"), QStringLiteral("P"),
                                     QStringLiteral("C"), QStringLiteral("K")};
  static const QStringList kStarts = {QStringLiteral("PL"), QStringLiteral("PO"), QStringLiteral("CA"),
                                      QStringLiteral("KA")};
  for (const QString& n : kNames)
    if (s.compare(n, Qt::CaseInsensitive) == 0) return true;
  for (const QString& p : kStarts)
    if (s.startsWith(p, Qt::CaseInsensitive)) return true;
  return false;
}

// Closes one component after its pins are added: decides whether it has a key pin, which is kept
// at index 0, and gives it an outline if it has none. A null component, from a designator that was
// passed over, is ignored.
void AssemblyDataManager::finishMerged(TQelFeComponent* comp, const TQelBox& pins) {
  if (!comp) return;
  TQelListFeature& list = comp->Pins();
  const qsizetype n = list.Count();
  if (n < 2) {
    comp->SetHasKey(false);
  } else if (n == 2) {
    // Two pins led by "1" count as unkeyed; a pair led by "K" or "A" gets a key.
    comp->SetHasKey(list.GetItem(0)->PinNr() != QStringLiteral("1"));
  } else {
    comp->SetHasKey(IsFirstPinName(list.GetItem(0)->PinNr()));
    // Grids may lack A1. The first of A2, B1 or B2 in list order then moves to the front: A3, B1,
    // B2 becomes B1, A3, B2.
    if (!comp->HasKey())
      for (qsizetype i = 0; i < n; ++i) {
        const QString& p = list.GetItem(i)->PinNr();
        if (p == QStringLiteral("A2") || p == QStringLiteral("B1") || p == QStringLiteral("B2")) {
          list.Move(i, 0);
          comp->SetHasKey(true);
          break;
        }
      }
  }
  if (pins.GetWidth() > 0 && n > 1 && !comp->HasOutline()) {
    TQelBox rel = pins;
    // The box is in step coordinates, the outline relative to the component: at X 5000, pins from
    // 4000 to 6000 give -1000 to 1000.
    rel.MoveBy(-comp->Location().X, -comp->Location().Y);
    comp->SetOutline(QStringLiteral("Footprint"), TQelPolygon::CreateRectangle(rel));
  }
}

// Gives components without pins the test points that carry their designator, each side on its own.
// Components that already have pins are left alone, so a repeated merge does not double them.
int AssemblyDataManager::MergeTestPoints(const std::function<void(const QString&)>& status) {
  int added = 0;
  for (int side = 0; side < 2; ++side) {
    if (status) status(QStringLiteral("Merging ") + (side ? QStringLiteral("Bottom") : QStringLiteral("Top")) + QStringLiteral(" layer..."));
    // Relies on the bottom ID following the top one in both layer pairs.
    TQelLayerItem* comps = Layer(LayCompTop + side);
    TQelLayerItem* tps = Layer(LayTestTop + side);
    if (!comps || !tps) continue;
    TQelShape* aperture = comps->FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(kPinAperture, ShRound, 0.0f));
    // The first component of each designator, exactly as written: one pass instead of a search
    // per test point.
    QHash<QString, TQelFeComponent*> byDes;
    for (qsizetype s = 0; s < comps->SetCount(); ++s) {
      const TQelListFeature& fs = comps->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fs.Count(); ++i)
        if (auto* c = dynamic_cast<TQelFeComponent*>(fs.GetItem(i)))
          if (!byDes.contains(c->Des())) byDes.insert(c->Des(), c);
    }
    for (qsizetype s = 0; s < tps->SetCount(); ++s) {
      TQelListFeature& fs = tps->FSets.GetItem(s)->FFeatures;
      // Grouping below depends on equal designators being adjacent. Unsorted, a designator that
      // came back later would find its component already holding pins and lose the rest. This
      // reorders the test-point layer itself.
      fs.SortByDesPin();
      TQelFeComponent* current = nullptr;
      QString currentDes;
      bool passedOver = false;
      TQelBox pinsBox;
      int addedHere = 0;
      for (qsizetype i = 0; i < fs.Count(); ++i) {
        const TQelFeature& F = *fs.GetItem(i);
        if (F.Des().isEmpty() || F.Des().compare(QStringLiteral("VIA"), Qt::CaseInsensitive) == 0) continue;
        // currentDes starts empty and empty designators were skipped, so the first usable point
        // always enters here and current is set before it is used.
        if (F.Des().compare(currentDes, Qt::CaseInsensitive) != 0) {
          finishMerged(current, pinsBox);
          current = nullptr;
          currentDes = F.Des();
          TQelFeComponent* c = byDes.value(F.Des());
          // Decided once per group, before its first pin is added; tested per point, it would stop
          // after one pin.
          passedOver = !c || c->Pins().Count() > 0;
          if (!passedOver) current = c;
          pinsBox = TQelBox();
        }
        if (passedOver) continue;
        TQelPoint at = F.Location();
        // Pins are stored relative to their component: a point at (7000, 3000) on a component at
        // (5000, 3000) becomes (2000, 0).
        at.SubstractPoint(current->Location());
        auto pad = std::make_unique<TQelFePadItem>(at, aperture);
        pad->SetDes(F.Des());
        pad->SetPinNr(F.PinNr());
        pad->SetNetName(F.NetName());
        // Puts the likely key pin at index 0, where finishMerged looks for it.
        if (IsFirstPinName(F.PinNr()))
          current->Pins().Insert(0, std::move(pad));
        else
          current->Pins().Add(std::move(pad));
        // A box without width stands for "no pin yet"; a union with it could draw in the origin.
        if (pinsBox.GetWidth() <= 0)
          pinsBox = F.BoundBox;
        else
          pinsBox.Union(F.BoundBox);
        ++addedHere;
      }
      // The last group has no following designator to close it.
      finishMerged(current, pinsBox);
      // The side numbers 0 and 1 are also the modification kinds for top and bottom.
      if (addedHere > 0) SetModified(side);
      added += addedHere;
    }
  }
  // Reached even when both sides were skipped, so the progress text always ends empty.
  if (status) status(QString());
  return added;
}

}  // namespace adm
