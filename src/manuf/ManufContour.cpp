// The rout layer of a bare board (layer 260, "---.gbr"): its D-code conventions checked against
// fresedim.txt, UL marks checked and placed, date codes generated on the legend, and the rout split
// into the plated, unplated and scoring layers the packages deliver.
//
// The log lines here are read by people and parsed by no program: their plain misspellings
// are corrected ("Disallow").
#include "manuf/Manuf.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NameValue.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace {

// Diameters here are in nanometres. FresedimDiameter returns this negative number when it finds no
// usable value, so a real, positive diameter can't be mistaken for it.
constexpr int32_t kMissing = -1000000;
constexpr int32_t kTwoPointFour = 2400000;
// Font size of the generated date code. MarkTextPosition counts three fifths of it, 1,048,980 nm,
// as the advance of one character.
constexpr int32_t kDateCodeCell = 1748300;

bool containsI(const QString& s, const QString& p) { return s.contains(p, Qt::CaseInsensitive); }

// The width a rout shape has for the checks; nullopt for shapes that take no part.
std::optional<int32_t> routWidth(const TQelShape* s) {
  // An original width below 1000 nm counts as not set, and the current width stands in for it.
  if (const auto* d = dynamic_cast<const TQelShDrillTool*>(s)) return d->OrigWidth() >= 1000 ? d->OrigWidth() : d->Width();
  // A primitive that isn't round gives nullopt, and CheckContour then skips the shape before it
  // even looks at its D-code.
  if (const auto* p = dynamic_cast<const TQelShPrimitive*>(s); p && p->GetShapeStyle() == ShsRound) return p->Width();
  return std::nullopt;
}

// On a drill tool only the current width changes; the original width, which routWidth prefers,
// stays as it was.
void setRoutWidth(TQelShape* s, int32_t w) {
  if (auto* d = dynamic_cast<TQelShDrillTool*>(s))
    d->SetWidth(w);
  else if (auto* p = dynamic_cast<TQelShPrimitive*>(s)) {
    p->SetWidth(w);
    // The bounding box depends on the width, so it has to be recomputed after the change.
    p->CalculateBoundingBox();
  }
}

// Ties a D-code in the rout to the layer searched for the mark's rectangle and to the UL layer
// that receives the rout features.
struct TULRow {
  int32_t DCode, MarkLayer, ULLayer;
};
// Order of the rows is D40..D43; the UL mark layers are reported in the order 4113, 4115, 4114, 4116.
constexpr TULRow kUL[] = {{40, 769, 4113}, {41, 768, 4115}, {42, 1025, 4114}, {43, 1024, 4116}};

struct TDateRow {
  int32_t Layer;
  float Rotation;
  bool Mirrored;
  int dx, dy;  // 0: none, 1: 1,059,000 nm, 2: L
};
// Indexed by D-code minus 50, so the order of the rows is binding: row 0 is D50 and row 7 is D57.
// D53, for example, goes on layer 1025, mirrored at 270 degrees, shifted by 1,059,000 nm in X and
// by L in Y.
constexpr TDateRow kDate[] = {{769, 0, false, 0, 0},    {769, 90, false, 1, 0},   {1025, 0, true, 2, 0},
                              {1025, 270, true, 1, 2},  {769, 180, false, 2, 1},  {769, 270, false, 0, 2},
                              {1025, 180, true, 0, 1},  {1025, 90, true, 0, 0}};

QString layerName(int32_t id) { return TQelLayerID(id).LayerName(); }

// fresedim.txt holds "name=value" lines, blanks around either allowed; a line without "=" is all name.
QString dimName(const QString& line) {
  return (line.contains(QLatin1Char('=')) ? NameValue::NameOf(line) : line).trimmed();
}
QString dimValue(const QString& line) { return NameValue::ValueOf(line).trimmed(); }
bool dimIs(const QString& line, const QString& name) { return dimName(line).compare(name, Qt::CaseInsensitive) == 0; }

}  // namespace

// The first "name=value" line for the D-code decides. If its value is unusable the result is
// kMissing, and a later duplicate isn't tried. A line "81=2.4" gives 2400000 for D81.
int32_t TManuf::FresedimDiameter(int32_t dcode) const {
  const QString name = QString::number(dcode);
  for (const QString& line : fDims) {
    if (!line.contains(QLatin1Char('=')) || !dimIs(line, name)) continue;
    bool ok = false;
    // The C locale fixes the point as decimal separator, whatever the system's regional settings
    // are.
    const double mm = QLocale::c().toDouble(dimValue(line), &ok);
    // The 2000 mm limit keeps the result inside int32_t: 2,000,000,000 nm is still below
    // 2,147,483,647. An empty value fails the conversion and ends here too.
    if (!ok || !std::isfinite(mm) || std::abs(mm) > 2000.0) return kMissing;
    // Rounding matters because CheckContour compares diameters exactly; truncating a product that
    // falls just under a whole number would lose a nanometre.
    return int32_t(std::llround(mm * 1e6));
  }
  return kMissing;
}

// Builds prefix, two-digit week, two-digit year, a dot and the product number; week 7 of 2024
// gives "0724." after the prefix. The length of the result also shifts the text in
// MarkTextPosition.
QString TManuf::DateCodeText() const {
  const QDate today = currentDateTime().date();
  return fPrefix + QStringLiteral("%1").arg(today.weekNumber(), 2, 10, QLatin1Char('0')) +
         today.toString(QStringLiteral("yy")) + QStringLiteral(".") + (fProdB ? fProdB->ProdNumeric() : QString());
}

// Moves the text's start away from the mark, by the row for its D-code, to allow for rotation and
// mirroring. With 12 characters L is 12 * 1748300 * 3 / 5 = 12,587,760 nm, so D54 shifts X by that
// much and Y by 1,059,000. Other D-codes return the mark itself.
TQelPoint TManuf::MarkTextPosition(int32_t dcode, TQelPoint mark, int textLength) {
  if (dcode < 50 || dcode > 57) return mark;
  const TDateRow& r = kDate[dcode - 50];
  const int64_t L = int64_t(textLength) * kDateCodeCell * 3 / 5;
  auto off = [&](int k) -> int64_t { return k == 0 ? 0 : k == 1 ? 1059000 : L; };
  const int64_t x = int64_t(mark.X) + off(r.dx), y = int64_t(mark.Y) + off(r.dy);
  // The sums are made in 64 bits so that an overflow is seen here and not wrapped. The offsets
  // only add, so the upper limit is the one to test.
  if (x > INT32_MAX || y > INT32_MAX) throw ERangeError(QStringLiteral("Date code text outside the working area"));
  return {int32_t(x), int32_t(y)};
}

void TManuf::DeleteDateCodePlaceholders(int32_t layerID) {
  TQelLayerItem* l = fLayers ? fLayers->GetFirstItemWithLayerID(layerID) : nullptr;
  if (!l) return;
  for (qsizetype s = 0; s < l->FSets.Count(); ++s) {
    TQelListFeature& fs = l->FSets.GetItem(s)->FFeatures;
    // Runs backwards because a deletion moves the later items down; the indexes still to be
    // visited stay valid.
    for (qsizetype i = fs.Count() - 1; i >= 0; --i)
      if (const auto* t = dynamic_cast<const TQelFeTextItem*>(fs.GetItem(i));
          t && t->Text().startsWith(QStringLiteral("MMWWYY."), Qt::CaseInsensitive))
        fs.Delete(i);
  }
}

// The pass over the rout shapes collects the D-codes in use, and the later blocks rely on that, so
// the order of the blocks matters. Many messages appear only when fIsCAM is set, and fTarget
// decides whether marks and routs are moved or copied to other layers. Shape widths and
// placeholder texts can change for any target.
void TManuf::CheckContour() {
  TQelLayerItem* rout = fLayers ? fLayers->GetFirstItemWithLayerID(260) : nullptr;
  // Past this point fLayers is known to be set, since rout came from it; the code below uses it
  // without another check.
  if (!rout) {
    fMsgs << QStringLiteral("Error: Contour file (---.gbr) is missing.");
    return;
  }
  const bool prohibit = fProdB && fProdB->ProhibitMark();
  if (fIsCAM && prohibit)
    fMsgs << QStringLiteral("Info: This board is marked as Disallow Manufacturer marking. Do NOT add UL-mark or BV-dot.");
  // Comes before the loop because each shape still in the list is taken as a D-code in use.
  rout->PurgeShapes();

  std::set<int32_t> ulUsed;
  int marks = 0;
  QStringList usedRout, d7x, d8x;
  // lastMissingNotZero describes only the last D-code without a diameter: a missing D81 sets it,
  // and a missing D90 after it clears it again.
  bool lastMissingNotZero = false, platedSlots = false, scored = false;
  for (qsizetype i = 0; i < rout->FShapes.Count(); ++i) {
    TQelShape* s = rout->FShapes.GetItem(i);
    std::optional<int32_t> width = routWidth(s);
    if (!width) continue;
    const int32_t d = s->Tag();
    const QString dn = QString::number(d);
    if (d >= 40 && d <= 43) {
      ulUsed.insert(d);
    } else if (d >= 50 && d <= 57) {
      setRoutWidth(s, 100000);
      ++marks;
    } else if (d >= 60 && d <= 94) {
      usedRout << dn;
      if (d >= 70 && d <= 79) d7x << dn;
      if (d >= 80 && d <= 89) d8x << dn;
      int32_t dia = FresedimDiameter(d);
      auto* tool = dynamic_cast<TQelShDrillTool*>(s);
      // A small tool whose fresedim diameter is larger takes that diameter as its original width.
      if (d >= 80 && tool && tool->OrigWidth() <= 500000 && dia > 500000) {
        // The local width follows the tool, so the comparison with fresedim.txt further down sees
        // the new value and reports no mismatch.
        tool->SetOrigWidth(dia);
        width = dia;
      }
      // For D90 to D94, a feature reaching more than 0.1 mm left of or below the origin is
      // reported, once per shape however many features do so.
      if (d >= 90) {
        bool reported = false;
        for (qsizetype si = 0; si < rout->FSets.Count() && !reported; ++si) {
          const TQelListFeature& fs = rout->FSets.GetItem(si)->FFeatures;
          for (qsizetype fi = 0; fi < fs.Count(); ++fi) {
            const TQelFeature* f = fs.GetItem(fi);
            if (f->Shape() != s) continue;
            if (f->BoundBox.W < -100000 || f->BoundBox.S < -100000) {
              if (fIsCAM) fMsgs << QStringLiteral("Warning: D9x is not in 0,0. Please move.");
              reported = true;
              break;
            }
          }
        }
      }
      if (dia == kMissing) {
        if (fIsCAM)
          fMsgs << (d % 10 == 0 ? QStringLiteral("Warning: D") : QStringLiteral("Error: D")) + dn +
                       QStringLiteral(" does not exist in fresedim.txt!");
        lastMissingNotZero = d % 10 != 0;
      }
      // A missing diameter also fails this test, so an absent D80 gets both messages and is then
      // checked as if it were 2.4 mm.
      if ((d == 70 || d == 80 || d == 90) && dia != kTwoPointFour) {
        dia = kTwoPointFour;
        fMsgs << QStringLiteral("Error: D") + dn +
                     QStringLiteral(" in fresedim.txt is not 2.4 mm (as it is should be). Please change to D") +
                     dn.left(1) + QStringLiteral("x or D") + dn + QStringLiteral("=2.4");
      }
      // This branch starts at D60, so the test means D60 to D69, the codes copied to layer 257 at
      // the end.
      if (d <= 69) platedSlots = true;
      if (fIsCAM) {
        if (dia != kMissing && *width != dia)
          fMsgs << QStringLiteral("Error: Diameter of D") + dn + QStringLiteral(" in fresedim.txt (") + QString::number(dia) +
                       QStringLiteral(") does not match diameter in step (") + QString::number(*width) +
                       QStringLiteral(")! Please correct.");
        // The limits are 0.5 and 6.2 mm. D70 and everything from D80 up are left out of this
        // check.
        if ((d <= 69 || (d >= 71 && d <= 79)) && (*width < 500000 || *width > 6200000))
          fMsgs << QStringLiteral("Warning: Diameter of D") + dn + QStringLiteral(" is out of range for slots (track routing).");
      }
      // Without a diameter from fresedim.txt, the shape's own width is used to fill in an
      // undefined original width below.
      if (dia == kMissing) dia = *width;
      if (tool && tool->OrigWidth() < 1) {
        tool->SetOrigWidth(dia);
        if (tool->OrigWidth() < 1) ShowMsg(QStringLiteral("OrigWidth undefined: D") + dn, MsgKind::Information);
      }
    } else if (d == 95) {
      if (dynamic_cast<TQelShPrimitive*>(s)) setRoutWidth(s, 500000);
      scored = true;
      for (qsizetype si = 0; si < rout->FSets.Count(); ++si) {
        const TQelListFeature& fs = rout->FSets.GetItem(si)->FFeatures;
        for (qsizetype fi = 0; fi < fs.Count(); ++fi) {
          const auto* seg = dynamic_cast<const TQelFeSegment*>(fs.GetItem(fi));
          if (!seg || seg->Shape() != s) continue;
          const TQelPoint a = seg->Location(), b = seg->EndLocation();
          // Start and end sharing an X or a Y counts as horizontal or vertical, but an arc can
          // also end that way, so the type is checked as well.
          if (a.X == b.X || a.Y == b.Y) {
            if (dynamic_cast<const TQelFeArc*>(seg))
              fMsgs << QStringLiteral("Error: An arc is marked as a scoring line. This is not allowed.");
          } else if (fIsCAM) {
            fMsgs << QStringLiteral("Warning: Scoring line is not horizontal or vertical.");
          }
        }
      }
    } else if (fIsCAM) {
      fMsgs << QStringLiteral("Warning: D") + dn + QStringLiteral(" found in rout file. This is not allowed!");
    }
  }

  if (fIsCAM && fProdB) {
    if (fProdB->Scoring() != scored) fMsgs << QStringLiteral("Warning: Scoring product property does not match contour layer");
    if (fProdB->PlatedSlots() != platedSlots)
      fMsgs << QStringLiteral("Warning: Plated Slots product property does not match contour layer");
  }

  // Diameters in fresedim.txt that no tool uses.
  QStringList idle;
  // usedRout holds only D60 to D94, so a line for any other name, such as 50 or 95, is reported as
  // unused.
  for (const QString& line : fDims) {
    if (line.trimmed().isEmpty()) continue;
    const QString name = dimName(line);
    if (usedRout.contains(name, Qt::CaseInsensitive)) continue;
    idle << name;
    // Unused names join the used ones, so the lists now hold every D7x and D8x candidate from
    // either source, which the size tests below depend on.
    if (name.startsWith(QLatin1Char('7'))) d7x << name;
    if (name.startsWith(QLatin1Char('8'))) d8x << name;
  }
  if (!idle.isEmpty()) {
    for (const QString& n : idle) fMsgs << QStringLiteral("Error: D") + n + QStringLiteral(" in fresedim.txt is not used in contour layer!");
    // One unplated tool given for the compensated one: the CAM engineer named the wrong D-code.
    auto valueOf = [&](const QString& n) -> std::optional<QString> {
      for (const QString& line : fDims)
        if (dimIs(line, n) && !dimValue(line).isEmpty()) return dimValue(line);
      return std::nullopt;
    };
    // Example: the rout uses D81, and fresedim.txt holds only "71=1.6". D81 is missing, 71 is
    // unused, and each list has one entry, so D81 receives 1.6. With a second D7x or D8x the
    // choice would be ambiguous and nothing is assigned. The shape loop has already run, so the
    // new value isn't compared with the tool here.
    if (lastMissingNotZero && d7x.size() == 1 && d8x.size() == 1 && !valueOf(d8x[0]) && valueOf(d7x[0])) {
      const QString v = *valueOf(d7x[0]);
      bool replaced = false;
      // A line that names the D-code but has no value is filled in; only if there is none is a new
      // line appended. The D7x line stays.
      for (QString& line : fDims)
        if (dimIs(line, d8x[0])) {
          line = dimName(line) + QLatin1Char('=') + v;
          replaced = true;
        }
      if (!replaced) fDims << d8x[0] + QLatin1Char('=') + v;
      if (fIsCAM)
        fMsgs << QStringLiteral("Warning: Fresedim.txt diameter for D") + d7x[0] + QStringLiteral(" has been assigned to D") +
                     d8x[0] + QStringLiteral(".");
    }
  }

  // UL checks.
  if (fIsCAM) {
    bool ulLayer = false;
    for (const TULRow& r : kUL) ulLayer = ulLayer || fLayers->GetFirstItemWithLayerID(r.ULLayer);
    if (!ulUsed.empty() && ulLayer)
      fMsgs << QStringLiteral("Error: UL mark layer is present and D4x is found in ---.gbr. This is not allowed!");
    if (ulUsed.empty() && fProdB &&
        (containsI(fProdB->fOwnerCmt, QStringLiteral("requires UL")) || containsI(fProdB->fShipCmt, QStringLiteral("requires UL"))))
      fMsgs << QStringLiteral("Warning: Customer requires UL-mark, but no UL-mark D-code found. Please check.");
    // The search always succeeds, because these four numbers are exactly the ULLayer values in
    // kUL.
    for (int32_t ul : {4113, 4115, 4114, 4116}) {
      if (!fLayers->GetFirstItemWithLayerID(ul)) continue;
      const TULRow& r = *std::find_if(std::begin(kUL), std::end(kUL), [&](const TULRow& x) { return x.ULLayer == ul; });
      fMsgs << QStringLiteral("Error: Ul mark layer for ") + layerName(r.MarkLayer) + QStringLiteral(" found. Must be converted to D") +
                   QString::number(r.DCode) + QStringLiteral("!");
    }
  }

  // UL marks of a bare board.
  if (fProdB && fProdB->IsBoard()) {
    for (const TULRow& r : kUL) {
      if (!ulUsed.count(r.DCode)) continue;
      fHasUL = true;
      TQelLayerItem* mark = fLayers->GetFirstItemWithLayerID(r.MarkLayer);
      const TQelBoxes boxes = mark ? mark->GetULLayer() : TQelBoxes{};
      const QString name = layerName(r.MarkLayer);
      if (!boxes.empty()) {
        // Recorded before the target is tested, so the change note and the entry in fChg are made
        // for every kind of package.
        fChanges << QStringLiteral("The UL mark(s) on layer ") + name +
                        QStringLiteral(" may need to be modified with the correct date or batch number.");
        fChg.push_back(r.MarkLayer);
      }
      if (!(fIsCAM || fTarget == mtManuf)) continue;
      if (!mark) {
        fMsgs << QStringLiteral("Warning: UL-mark to be placed on ") + name + QStringLiteral(", but this layer is not present. ");
        continue;
      }
      if (boxes.empty()) continue;
      if (prohibit) {
        fMsgs << QStringLiteral("Warning: This board is marked as Disallow Manufacturer marking, but there are UL marks defined on ") +
                     name + QStringLiteral("!");
        continue;
      }
      // Removes the set that the date code block fills, before the conflict check, so that text
      // from an earlier run isn't taken for an obstacle. The date code block creates the set again
      // when it needs it.
      mark->FSets.DeleteByName(QStringLiteral("BV/UL"));
      bool infoGiven = false;
      for (const TQelBox& b : boxes) {
        const TQelPoint centre{int32_t((int64_t(b.W) + b.E) / 2), int32_t((int64_t(b.S) + b.N) / 2)};
        const QString T = name + QStringLiteral(" centered at: ") + centre.AsText();
        const int64_t w = int64_t(b.E) - b.W, h = int64_t(b.N) - b.S;
        // The shorter side goes first, so a box standing upright is judged like one lying flat.
        if (ULBoxTooSmall(std::min(w, h), std::max(w, h))) {
          if (!infoGiven)
            fMsgs << QStringLiteral("Info: UL mark rectangle must be large enough to enclose one of these sizes: 28x2, 25x5 or 17x7.5 mm");
          infoGiven = true;
          fMsgs << QStringLiteral("Warning: UL-mark box is too small on layer ") + T;
        }
        bool conflict = false;
        for (qsizetype si = 0; si < mark->FSets.Count() && !conflict; ++si) {
          const TQelListFeature& fs = mark->FSets.GetItem(si)->FFeatures;
          for (qsizetype fi = 0; fi < fs.Count() && !conflict; ++fi) {
            const TQelFeature* f = fs.GetItem(fi);
            // Both tests are made: a feature lying wholly inside the box conflicts just as one
            // that crosses its edge.
            conflict = b.Check(f->BoundBox) == crSurrounds || f->IntersectsWith(b);
          }
        }
        if (conflict)
          fMsgs << QStringLiteral("Warning: UL-mark box on layer ") + T +
                       QStringLiteral(" appears to be in conflict with other objects. The UL-mark should be moved.");
      }
      if (fTarget == mtManuf) {
        TQelLayerItem* ul = LayerFor(r.ULLayer);
        // The features are moved, not copied, so the rout no longer holds the UL mark. The last
        // shape on the UL layer then gets tag 40, whichever of D40 to D43 it came from.
        rout->MoveFeaturesByShapeTag(r.DCode, *ul);
        if (TQelShape* last = ul->LastShape()) last->SetTag(40);
      }
    }
  }

  // Date codes.
  const QString code = DateCodeText();
  if (marks > 0)
    DeleteDateCodePlaceholders(769);
  else if (!prohibit)
    fMsgs << QStringLiteral("Info: No Bv-dot is found in route layer. Please add one, if needed!");
  DeleteDateCodePlaceholders(1025);
  bool fontMade[2] = {false, false};
  for (qsizetype si = 0; si < rout->FSets.Count(); ++si) {
    TQelListFeature& fs = rout->FSets.GetItem(si)->FFeatures;
    // Backwards again, because the mark may be deleted at the end of the loop body.
    for (qsizetype fi = fs.Count() - 1; fi >= 0; --fi) {
      TQelFeature* f = fs.GetItem(fi);
      const int32_t d = f->Shape() ? f->Shape()->Tag() : -1;
      if (d < 50 || d > 57 || !routWidth(f->Shape())) continue;
      const TDateRow& row = kDate[d - 50];
      TQelLayerItem* side = LayerFor(row.Layer);
      const int sideIx = row.Layer == 769 ? 0 : 1;
      // The font is added at the first mark for a side, once per side, however many marks follow.
      if (!fontMade[sideIx]) {
        side->AddShape(std::make_unique<TQelShFont>(kDateCodeCell, FSNormal));
        fontMade[sideIx] = true;
      }
      if (!side->FSets.GetItemByName(QStringLiteral("BV/UL"))) side->GetOrCreateSet(QStringLiteral("BV/UL"));
      const TQelPoint at = f->Location();
      if (fIsCAM && prohibit)
        fMsgs << QStringLiteral("Warning: This board is marked as Disallow manufacturer marking, but BV-dot is defined at ") +
                     at.AsText() + QStringLiteral("! The BV text WILL BE generated.");
      if (fTarget == mtManuf)
        side->PlaceText(MarkTextPosition(d, at, int(code.size())), code, kDateCodeCell, row.Rotation, row.Mirrored, true, QString());
      // The note gives the position of the mark, not the shifted start of the text, and is written
      // even when no text is placed.
      fChanges << QStringLiteral("Text on ") + layerName(row.Layer) + QStringLiteral(", with ") +
                      QString::number(int(row.Rotation)) + QStringLiteral(" deg. rotation, at ") + at.AsText() +
                      QStringLiteral(" must be changed to: ") + code;
      // The UL block may have entered the same layer already, and several marks can share a side,
      // so duplicates are filtered out.
      if (std::find(fChg.begin(), fChg.end(), row.Layer) == fChg.end()) fChg.push_back(row.Layer);
      // The mark is dropped so that it isn't delivered as routing. For mtCust no text replaces it;
      // only the note in fChanges tells of it. f must not be used after this.
      if (fTarget == mtManuf || fTarget == mtCust) fs.Delete(fi);
    }
  }

  // Routing layers of the packages; the copies stay on layer 260 too.
  if (fTarget == mtManuf || fTarget == mtCust) {
    auto hasTag = [&](int32_t t) {
      for (qsizetype i = 0; i < rout->FShapes.Count(); ++i)
        if (rout->FShapes.GetItem(i)->Tag() == t) return true;
      return false;
    };
    if (hasTag(95)) {
      TQelLayerItem* score = LayerFor(259);
      rout->CopyFeaturesByShapeTag(95, *score);
      if (TQelShape* last = score->LastShape()) last->SetTag(95);
    }
    // The target layer is requested only when a tag in the range exists. If the copying still
    // brings no features, the layer is deleted and nullptr returned, so the caller never holds a
    // pointer to a deleted layer.
    auto copyRange = [&](int32_t from, int32_t to, int32_t layerID) -> TQelLayerItem* {
      TQelLayerItem* dest = nullptr;
      for (int32_t t = from; t <= to; ++t) {
        if (!hasTag(t)) continue;
        if (!dest) dest = LayerFor(layerID);
        rout->CopyFeaturesByShapeTag(t, *dest);
      }
      if (dest && dest->HasNoFeatures()) {
        fLayers->DeleteByLayerID(layerID);
        dest = nullptr;
      }
      return dest;
    };
    // D70 to D89 share layer 258, but only slots cut with D80 to D89 are compensated, and only if
    // the larger of the tool's two widths is over 0.3 mm. D90 to D94 fall in neither copied range.
    if (TQelLayerItem* unplated = copyRange(70, 89, 258)) {
      for (qsizetype si = 0; si < unplated->FSets.Count(); ++si) {
        TQelListFeature& fs = unplated->FSets.GetItem(si)->FFeatures;
        for (qsizetype fi = 0; fi < fs.Count(); ++fi) {
          auto* slot = dynamic_cast<TQelFeSlotItem*>(fs.GetItem(fi));
          const auto* tool = slot ? dynamic_cast<const TQelShDrillTool*>(slot->Shape()) : nullptr;
          if (tool && tool->Tag() >= 80 && tool->Tag() <= 89 && std::max(tool->Width(), tool->OrigWidth()) > 300000)
            slot->Compensate(true);
        }
      }
    }
    copyRange(60, 69, 257);
  }

  // Depth routing.
  if (fIsCAM) {
    for (const auto& [id, sideText] : {std::pair{272, "top"}, std::pair{280, "bottom"}}) {
      const TQelLayerItem* l = fLayers->GetFirstItemWithLayerID(id);
      if (!l || l->ShapeCount() == 0) continue;
      const QString S = QStringLiteral("There is depth routing from the ") + QLatin1String(sideText) +
                        QStringLiteral(" side. Be sure this info is in the product comment.");
      // A single shape gives just an Info line; with more, the message becomes a Warning and the
      // CAM engineer is sent to the text file.
      if (l->ShapeCount() == 1) {
        fMsgs << QStringLiteral("Info: ") + S;
      } else {
        fMsgs << QStringLiteral("Warning: ") + S;
        fMsgs << QStringLiteral("Please read the MessageToCAM.txt file and, if necessary, download the files without "
                                "suppressing X2 attributes and read the Gerber file. (") +
                     manufConfig().DepthRoutingContact + QStringLiteral(")");
      }
    }
  }
}

// Takes the shorter side t and the longer side m in nanometres and finds the longest mark that t
// still has room for. A 20 x 6 mm box is too small, since 6 mm allows only the 25 x 5 mark; 20 x 8
// mm is enough for 17 x 7.5.
bool TManuf::ULBoxTooSmall(int64_t t, int64_t m) {
  if (t < 2000000) return true;
  if (t < 5000000) return m < 28000000;
  if (t < 7500000) return m < 25000000;
  return m < 17000000;
}
