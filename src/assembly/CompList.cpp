/*
 * Builds and queries a three-level list of a step's components: style classes, distinct components
 * below them, and placed instances below those. Populate() groups both component layers into a
 * temporary tree, then flattens it into fRows in pre-order, so a parent's index is lower than its
 * children's. PropagateAlerts(), recount() and Filter() then derive red marks, counters and hidden
 * flags from the row codes. Rows refer to each other by index and point directly at the step's
 * components, so the list must be rebuilt or cleared before those components go away.
 */
#include "assembly/CompList.h"

#include "assembly/BomUtils.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr int32_t kTopComps = 4240;
constexpr int32_t kBotComps = 4241;

// A component row while the tree is built: its instances in the order found.
struct BuildComp {
  // Stands for the whole group: its comp, tag and BOM code come from the first instance found, and
  // later instances are compared with that one.
  CompListRow row;
  std::vector<CompListRow> instances;
};
struct BuildClass {
  CompListRow row;
  std::vector<BuildComp> comps;
};

// The tests run in priority order: a fiducial stays a fiducial even when marked DNP, and DNP wins
// over PnP. recount() and Filter() test the result as literal numbers, so the constants and those
// literals must change together.
int firstCode(const TQelFeComponent& c, int side) {
  int code = csTopNonPnp;
  if (c.Style() == csFid)
    code = csTopFid;
  else if (c.DNP())
    code = csTopDnp;
  else if (c.PnP())
    code = csTopPnp;
  return code + side * csBotOffset;
}

}  // namespace

// The part number is the caption when there is one. The description takes the first non-empty of
// package description, package name and footprint name, followed by the value. A value without any
// package text is not used; the original text stands in. Without a part number the description
// moves up into the caption and descr ends up empty.
void CompCaption(const TQelFeComponent& c, QString& caption, QString& descr) {
  caption = c.ManufPN();
  descr = c.PkgDescr();
  if (descr.isEmpty()) descr = c.PkgName();
  if (descr.isEmpty()) descr = c.FootprintName();
  if (!descr.isEmpty()) descr += QLatin1Char(' ') + c.Value();
  if (descr.isEmpty()) descr = c.Original();
  if (caption.isEmpty()) {
    caption = descr;
    descr.clear();
  }
}

CompList::CompList() = default;
CompList::~CompList() = default;

void CompList::Clear() {
  fRows.clear();
  // Set directly, so onFocusChanged does not run here.
  fFocused = -1;
  // With no rows left this only zeroes the counters.
  recount();
}

// Rebuilds all rows from the step and tries to keep the focus on the same component. It also
// changes the step: existing component layers become visible and each component's style is guessed
// anew.
void CompList::Populate(TQelStepItem& step) {
  int keepTag = 0;
  bool keepComponent = false;
  // Row indexes don't survive the rebuild, so the focus is remembered by component ID. Class rows
  // have no such ID and lose the focus.
  if (Valid(fFocused) && Row(fFocused).parent >= 0 && Row(fFocused).tag > 0) {
    keepTag = Row(fFocused).tag;
    keepComponent = IsComponent(fFocused);
  }
  fRows.clear();
  fFocused = -1;

  std::vector<BuildClass> classes;
  // Holds positions, not pointers, because classes may reallocate as it grows.
  QHash<QString, size_t> classIndex;  // caption to its class
  for (int side = 0; side < 2; ++side) {
    TQelLayerItem* layer = step.FLayers.GetFirstItemWithLayerID(side ? kBotComps : kTopComps);
    if (!layer) continue;
    layer->FLayerID.SetVisible(true);
    for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
      const TQelListFeature& features = layer->FSets.GetItem(s)->Features();
      for (qsizetype f = 0; f < features.Count(); ++f) {
        auto* c = dynamic_cast<TQelFeComponent*>(features.GetItem(f));
        if (!c) continue;
        // Must come before Style() is read, since the style decides both the class here and the
        // fiducial test in firstCode().
        c->GuessStyle();
        const QString className = CompStyleToText(c->Style());
        auto found = classIndex.constFind(className);
        if (found == classIndex.cend()) {
          BuildClass bc;
          bc.row.kind = CompRowKind::Class;
          bc.row.caption = className;
          found = classIndex.insert(className, classes.size());
          classes.push_back(std::move(bc));
        }
        BuildClass& cls = classes[*found];
        BuildComp* comp = nullptr;
        for (BuildComp& bc : cls.comps)
          if (bc.row.comp->SameComponent(c)) {
            comp = &bc;
            break;
          }
        if (!comp) {
          BuildComp bc;
          CompListRow& r = bc.row;
          r.kind = CompRowKind::Component;
          CompCaption(*c, r.caption, r.hint);
          // The BOM approval of the row is taken from this first instance; instances that join
          // later don't change it.
          r.code2 =
              c->OkBom() ? (c->UID().isEmpty() ? csBomApproved : csBomIdentified) : csNotApproved;
          r.tag = c->ID();
          r.comp = c;
          r.side = side;
          r.x = c->Location().X;
          r.y = c->Location().Y;
          cls.comps.push_back(std::move(bc));
          // Valid only until the next push_back on comps, which cannot happen before the instance
          // is added below.
          comp = &cls.comps.back();
        }
        CompListRow inst;
        inst.kind = CompRowKind::Instance;
        inst.caption = c->Des();
        inst.code1 = firstCode(*c, side);
        inst.code2 = c->OkPnp() ? csPnpApproved : csNotApproved;
        inst.tag = c->ID();
        inst.comp = c;
        inst.side = side;
        inst.x = c->Location().X;
        inst.y = c->Location().Y;
        inst.cell1 =
            FormatFloat(QStringLiteral("0"), c->Rot(), userFormat()) + QStringLiteral("° CCW");
        inst.ownStyle = c->Alert();
        comp->instances.push_back(std::move(inst));
      }
    }
  }

  // Flatten, settling the approval codes on the way.
  for (BuildClass& cls : classes) {
    // Parents are addressed by index from here on, because each push_back may move the rows and
    // leave a reference dangling.
    const int ci = Count();
    cls.row.count = int(cls.comps.size());
    cls.row.cell1 = QString::number(cls.row.count);
    // Class and component rows start as fully approved, and a single unapproved descendant takes
    // that away. With three instances of which one is not approved for placement, both the
    // component and its class get csNotApproved in code1.
    cls.row.code1 = csAllPlaced;
    cls.row.code2 = csAllBom;
    fRows.push_back(cls.row);
    for (BuildComp& bc : cls.comps) {
      const int pi = Count();
      fRows[size_t(ci)].children.append(pi);
      bc.row.parent = ci;
      bc.row.count = int(bc.instances.size());
      bc.row.cell1 = QString::number(bc.row.count);
      bc.row.code1 = csAllPlaced;
      if (bc.row.code2 == csNotApproved) fRows[size_t(ci)].code2 = csNotApproved;
      fRows.push_back(bc.row);
      for (CompListRow& inst : bc.instances) {
        inst.parent = pi;
        if (inst.code2 == csNotApproved) {
          fRows[size_t(pi)].code1 = csNotApproved;
          fRows[size_t(ci)].code1 = csNotApproved;
        }
        fRows[size_t(pi)].children.append(Count());
        fRows.push_back(std::move(inst));
      }
    }
  }

  PropagateAlerts();
  recount();
  // Filter() clears the focus, so the remembered one can only be restored afterwards. It then
  // replaces a row that the filter text had focused.
  Filter();
  if (keepTag > 0)
    for (int i = 0; i < Count(); ++i)
      if (Row(i).tag == keepTag && IsComponent(i) == keepComponent) {
        setFocused(i);
        break;
      }
}

// Only leaf rows keep an alert of their own. The first pass resets every mark, the second raises
// it to the component and the class; in a single pass the reset of a later row could wipe a mark
// already raised.
void CompList::PropagateAlerts() {
  for (CompListRow& r : fRows) {
    if (!r.children.isEmpty()) r.ownStyle = false;
    r.redBold = r.ownStyle;
  }
  for (const CompListRow& r : fRows) {
    if (!r.ownStyle || r.parent < 0) continue;
    CompListRow& parent = fRows[size_t(r.parent)];
    parent.redBold = true;
    if (parent.parent >= 0) fRows[size_t(parent.parent)].redBold = true;
  }
}

// For each kind the L counter takes all rows and the A counter the approved ones. Relies on the
// codes Populate() has settled.
void CompList::recount() {
  CntTopL = CntTopA = CntBotL = CntBotA = CntPthL = CntPthA = 0;
  CntDnpL = CntDnpA = CntFidL = CntFidA = CntUniqL = CntUniqA = 0;
  auto approved = [](int code2) { return code2 == csBomApproved || code2 == csBomIdentified; };
  for (const CompListRow& r : fRows) {
    if (r.parent < 0) continue;
    if (!r.children.isEmpty()) {
      // Component rows count as unique parts unless their class caption marks them as fiducials.
      if (!fRows[size_t(r.parent)].caption.contains(QLatin1String("Fiducial"),
                                                    Qt::CaseInsensitive)) {
        ++CntUniqL;
        if (approved(r.code2)) ++CntUniqA;
      }
      continue;
    }
    // An instance counts as approved by the BOM code of its component, not by its own placement
    // approval.
    const bool a = approved(fRows[size_t(r.parent)].code2);
    int* l = nullptr;
    int* n = nullptr;
    switch (r.code1) {
      case 1:
        l = &CntTopL, n = &CntTopA;
        break;
      case 5:
        l = &CntBotL, n = &CntBotA;
        break;
      case 0:
      case 4:
        l = &CntPthL, n = &CntPthA;
        break;
      case 2:
      case 6:
        l = &CntDnpL, n = &CntDnpA;
        break;
      case 3:
      case 7:
        l = &CntFidL, n = &CntFidA;
        break;
      default:
        break;
    }
    // Codes outside 0 to 7 are not counted.
    if (!l) continue;
    ++*l;
    if (a) ++*n;
  }
}

// Returns true only when something differed and was written. The BOM flag needs a code 0 or 4
// instance, a second unique part or an approved one: a single unapproved part alone gives false,
// two give true. The placement flag looks at all counted parts, while the stored numbers are the
// approved ones.
bool CompList::UpdateProd(TtrnProduct& prod) const {
  const bool bom = CntPthL > 0 || CntUniqL > 1 || CntUniqA > 0;
  const bool pnp = CntTopL + CntBotL > 0;
  if (prod.HasBOM() == bom && prod.HasPNP() == pnp && prod.CmpSMT() == CntTopA &&
      prod.CmpSMB() == CntBotA && prod.CmpPTH() == CntPthA && prod.CmpVar() == CntUniqA)
    return false;
  prod.SetCmpSMT(CntTopA);
  prod.SetCmpSMB(CntBotA);
  prod.SetCmpPTH(CntPthA);
  prod.SetCmpVar(CntUniqA);
  prod.SetHasBOM(bom);
  prod.SetHasPNP(pnp);
  return true;
}

// Drops the focus, then hides rows by toggles and text. A range such as "R1-R3" is searched as R1,
// R2 and R3; ranges too large to expand go to fTooLarge and are searched as typed.
void CompList::Filter() {
  setFocused(-1);
  fTooLarge.clear();
  const QString text = fFilterText.trimmed();
  QStringList designators;
  if (!text.isEmpty()) {
    designators << text;
    fTooLarge = ExpandDesignatorRanges(designators);
  }
  // Every row starts shown, so rows not yet walked count as shown while their siblings settle the
  // parent: a state left over from the previous run would hide a parent early, and with it
  // sub-rows that should show.
  for (CompListRow& r : fRows) r.hidden = false;
  if (text.isEmpty() && !fToggles.any()) return;
  int remembered = -1;
  const CompListToggles& t = fToggles;
  for (int i = 0; i < Count(); ++i) {
    CompListRow& r = fRows[size_t(i)];
    // Works in one pass because parents come before their children: hiding a class or component by
    // its status takes the whole branch along.
    if (r.parent >= 0 && fRows[size_t(r.parent)].hidden) {
      r.hidden = true;
    } else {
      const int c1 = r.code1, c2 = r.code2;
      // Each toggle that is on hides the rows it matches. Codes four apart, such as 1 and 5, are
      // the same kind on the two sides.
      r.hidden = (t.green && (c2 == 10 || c2 == 11 || c2 == 13)) ||
                 (t.blue && (c1 == 12 || c2 == 9)) || (t.non && (c1 == 0 || c1 == 4)) ||
                 (t.pnp && (c1 == 1 || c1 == 5)) || (t.dnp && (c1 == 2 || c1 == 6)) ||
                 (t.fid && (c1 == 3 || c1 == 7));
      // Text is matched on instances only; components and classes follow from what remains below
      // them.
      if (!text.isEmpty() && !r.hidden && r.children.isEmpty()) {
        bool match = false;
        for (const QString& d : designators) {
          if (!r.caption.contains(d, Qt::CaseInsensitive)) continue;
          match = true;
          // Matching is by substring, so "R1" also shows R10 and R12. The first exact match,
          // ignoring case, is the one that gets the focus.
          if (remembered < 0 && r.caption.compare(d, Qt::CaseInsensitive) == 0) remembered = i;
        }
        r.hidden = !match;
      }
    }
    // Settle the ancestors: a shown row shows them, a hidden one hides a parent left empty and
    // otherwise leaves it as it is (the parent may be hidden by its own status).
    for (int j = i; fRows[size_t(j)].parent >= 0; j = fRows[size_t(j)].parent) {
      CompListRow& parent = fRows[size_t(fRows[size_t(j)].parent)];
      if (!fRows[size_t(j)].hidden) {
        parent.hidden = false;
      } else if (std::all_of(parent.children.cbegin(), parent.children.cend(),
                             [this](int k) { return fRows[size_t(k)].hidden; })) {
        parent.hidden = true;
      }
    }
  }
  // Row 0 is a class row and never a match, so testing for above zero loses nothing.
  if (remembered > 0) setFocused(remembered);
}

// Level 1 accepts only component rows and level 2 only instance rows; other levels accept any row.
TQelFeComponent* CompList::Comp(int idx, int lvl) const {
  if (!Valid(idx)) return nullptr;
  const CompListRow& r = Row(idx);
  if (lvl == 1 && r.kind != CompRowKind::Component) return nullptr;
  if (lvl == 2 && r.kind != CompRowKind::Instance) return nullptr;
  return r.comp;
}

TQelFeComponent* CompList::Child(int idx, int child) const {
  // Here -1 means the focused row; with no focus it stays -1 and fails the check below.
  if (idx == -1) idx = fFocused;
  if (!Valid(idx) || child < 0 || child >= Row(idx).children.size()) return nullptr;
  return Row(Row(idx).children.at(child)).comp;
}

int CompList::ChildCount(int idx) const {
  if (idx == -1) idx = fFocused;
  return Valid(idx) ? int(Row(idx).children.size()) : 0;
}

// Counts the children that are not marked DNP. For a class row this looks at the first instance of
// each component.
int CompList::ActiveChildCount(int idx) const {
  if (idx == -1) idx = fFocused;
  if (!Valid(idx)) return 0;
  int n = 0;
  for (int k : Row(idx).children)
    if (Row(k).comp && !Row(k).comp->DNP()) ++n;
  return n;
}

// An invalid index means no focus. The callback runs only on a real change and already sees the
// new focus.
void CompList::setFocused(int idx) {
  const int was = fFocused;
  fFocused = Valid(idx) ? idx : -1;
  if (was != fFocused && onFocusChanged) onFocusChanged();
}

void CompList::Focus(int idx) {
  // Unlike setFocused(), an invalid index leaves the focus alone.
  if (Valid(idx)) setFocused(idx);
}

// Finds a designator, case-sensitively, among component rows when b is set, otherwise among
// instances. A component row answers only to its first instance's designator. The focus is cleared
// first, so no match leaves none, and the callback can run twice.
void CompList::Focus(const QString& d, bool b) {
  setFocused(-1);
  if (d.isEmpty()) return;
  for (int i = 0; i < Count(); ++i) {
    const CompListRow& r = Row(i);
    if ((b ? r.kind == CompRowKind::Component : r.kind == CompRowKind::Instance) && r.comp &&
        r.comp->Des() == d) {
      setFocused(i);
      return;
    }
  }
}

// False has two outcomes: the focus stays if it was not on a component, and is cleared once the
// last component is passed.
bool CompList::FocusNextComponent() {
  if (!FocusedIsComponent()) return false;
  for (int i = fFocused + 1; i < Count(); ++i)
    if (IsComponent(i)) {
      setFocused(i);
      return true;
    }
  setFocused(-1);
  return false;
}

void CompList::FocusParent() {
  if (FocusedIsInstance()) setFocused(Row(fFocused).parent);
}

TQelFeComponent* CompList::FocusedComp() const {
  return IsComponent(fFocused) || IsInstance(fFocused) ? Row(fFocused).comp : nullptr;
}

TQelFeComponent* CompList::FocusedParent() const {
  return IsInstance(fFocused) ? Row(Row(fFocused).parent).comp : nullptr;
}

// Lets the FocusedInst methods work alike whether a component or one of its instances has the
// focus.
int CompList::componentRowOf(int idx) const {
  if (IsComponent(idx)) return idx;
  if (IsInstance(idx)) return Row(idx).parent;
  return -1;
}

TQelFeComponent* CompList::FocusedInstComp(int idx) const {
  return Child(componentRowOf(fFocused), idx);
}

int CompList::FocusedInstCount() const {
  const int c = componentRowOf(fFocused);
  // -1 tells "no component focused" apart from a count.
  return c < 0 ? -1 : int(Row(c).children.size());
}

int CompList::FocusedInstLay(int idx) const {
  const int c = componentRowOf(fFocused);
  if (c < 0 || idx < 0 || idx >= Row(c).children.size()) return -1;
  // The side, 0 for top and 1 for bottom, not the layer ID.
  return Row(Row(c).children.at(idx)).side;
}

void CompList::SetSelected(int idx, bool on) {
  if (Valid(idx)) fRows[size_t(idx)].selected = on;
}

// Limited to instances because PropagateAlerts() clears the flag on rows with children. The red
// marks change only when that method runs again.
void CompList::SetOwnStyle(int idx, bool on) {
  if (IsInstance(idx)) fRows[size_t(idx)].ownStyle = on;
}

// Counts selected rows of every level, hidden ones included.
int CompList::SelectedCount() const {
  int n = 0;
  for (const CompListRow& r : fRows) n += r.selected ? 1 : 0;
  return n;
}
