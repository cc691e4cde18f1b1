// The component list's commands, part links, the price request and the RFQ check.
#include "assembly/AdmModel.h"

#include "assembly/CompList.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "platform/Messages.h"

#include <QSet>

namespace adm {

namespace {

const QString kEquivalent = QStringLiteral("Equivalent or better");

// Reads the combined alternatives text, while the commands below add and remove entries in Alts.
bool altsHoldEquivalent(const TQelFeComponent& c) { return c.AltList().contains(kEquivalent); }

}  // namespace

// Derives which popup commands are offered from the focused row and the number of selected rows.
// With several rows selected most flags need no look at the rows themselves, because ApplyStatus
// and the other commands skip the rows that a command does not fit.
PopupState ComputePopupState(const CompList& list) {
  PopupState p;
  const TQelFeComponent* C = list.FocusedComp();
  const int n = list.SelectedCount();
  const int f = list.Focused();
  const bool focusedInstance = list.FocusedIsInstance();
  const bool focusedComponent = list.FocusedIsComponent();
  p.compEdit = C && n == 1;
  // Only a valid focused row is needed here, not a component behind it; expand reuses this flag to
  // guard its access to the row.
  p.octopart = list.Valid(f);
  p.highlight = p.compEdit;
  // The MPN command needs selected rows without children that share the focused row's parent, so
  // one component row in the selection turns it off.
  bool noChildren = true, sameParent = true;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Selected(i)) {
      noChildren = noChildren && list.Row(i).children.isEmpty();
      sameParent = sameParent && list.Valid(f) && list.Row(i).parent == list.Row(f).parent;
    }
  p.mpn = noChildren && sameParent;
  p.expand = p.octopart && !list.Row(f).children.isEmpty();
  p.mount = n > 1;
  p.cls = n > 0;
  p.approve = n > 1;
  // BOM approval belongs to component rows and placement approval to instance rows, so a single
  // selected row offers just the one that matches its kind, while several rows offer both.
  p.approveBom = C && (n != 1 || focusedComponent);
  p.approvePlace = C && (n != 1 || focusedInstance);
  p.dnp = focusedInstance || n > 1;
  // For a single component row, setting and removing the equivalent mark exclude each other.
  // Several rows may differ in this, so both are offered then.
  if (n == 1 && focusedComponent && C) {
    p.unEquiv = altsHoldEquivalent(*C);
    p.equiv = !p.unEquiv;
    p.unAlt = !C->Alts().isEmpty();
  } else {
    p.equiv = p.unEquiv = p.unAlt = n > 1;
  }
  p.layer = p.compEdit && focusedInstance;
  p.rot = C || n > 1;
  p.delPins = (C && C->Pins().Count() > 0) || n > 1;
  p.delOut = n > 1 || (C && C->HasOutline());
  p.bomApproved = n == 1 && C && C->OkBom();
  p.placeApproved = n == 1 && C && C->OkPnp();
  return p;
}

// Calls f for the component behind each child row. An invalid row, a row without children and a
// child without a component lead to no call.
void AssemblyDataManager::forEachInstanceUnder(int row, const std::function<void(TQelFeComponent*)>& f) const {
  if (!fList.Valid(row)) return;
  for (int child : fList.Row(row).children)
    if (TQelFeComponent* c = fList.Row(child).comp) f(c);
}

// Goes once over the selected rows and lets the command decide whether component rows, instance
// rows or both take part. The flag v is the value to set for the DNP, PnP and approval commands;
// the equivalent and alternative commands ignore it. The list is rebuilt after the loop, because
// row numbers and child indexes must hold while it runs.
void AssemblyDataManager::ApplyStatus(StatusCmd cmd, bool v) {
  for (int i = 0; i < fList.Count(); ++i) {
    if (!fList.Selected(i) || !fList.Row(i).comp) continue;
    TQelFeComponent* comp = fList.Row(i).comp;
    const bool component = fList.IsComponent(i);
    const bool instance = fList.IsInstance(i);
    switch (cmd) {
      case StatusCmd::Dnp:
      case StatusCmd::UnDnp:
        // The value is compared first so that a side is marked as modified only when something on
        // it really changes.
        if (instance && comp->DNP() != v) {
          comp->SetDNP(v);
          MarkSide(comp->Bot());
        }
        break;
      case StatusCmd::PnP:
      case StatusCmd::UnPnP:
        if (instance && comp->PnP() != v) {
          comp->SetPnP(v);
          MarkSide(comp->Bot());
        }
        break;
      case StatusCmd::Equiv:
        // The test reads the component row, but the change is written to its instances, which may
        // lie on both sides; therefore each one marks its own side.
        if (component && !altsHoldEquivalent(*comp))
          forEachInstanceUnder(i, [&](TQelFeComponent* c) {
            c->Alts().append(QStringLiteral("Any=") + kEquivalent);
            MarkSide(c->Bot());
          });
        break;
      case StatusCmd::UnEquiv:
        if (component && altsHoldEquivalent(*comp))
          forEachInstanceUnder(i, [&](TQelFeComponent* c) {
            QStringList& alts = c->Alts();
            // Runs from the end so that a removal does not shift entries still to be visited. The
            // part after the first equals sign is tested: "Any=Equivalent or better" gives
            // "Equivalent or better" and goes, whatever stands before the sign.
            for (qsizetype k = alts.size() - 1; k >= 0; --k)
              if (alts.at(k).section(u'=', 1).contains(kEquivalent)) alts.removeAt(k);
            MarkSide(c->Bot());
          });
        break;
      case StatusCmd::UnAlt:
        if (component && !comp->Alts().isEmpty())
          forEachInstanceUnder(i, [&](TQelFeComponent* c) {
            c->Alts().clear();
            MarkSide(c->Bot());
          });
        break;
      case StatusCmd::Approve:
      case StatusCmd::ApproveBom:
      case StatusCmd::ApprovePlace:
      case StatusCmd::UnApprove:
        // A component row carries BOM approval and passes it on to its instances; an instance row
        // carries placement approval for itself alone. Approve and UnApprove act on both kinds of
        // row, ApproveBom leaves instance rows alone and ApprovePlace leaves component rows alone.
        if (component) {
          if (comp->OkBom() != v && cmd != StatusCmd::ApprovePlace) {
            comp->SetOkBom(v);
            forEachInstanceUnder(i, [&](TQelFeComponent* c) {
              c->SetOkBom(v);
              MarkSide(c->Bot());
            });
          }
        } else if (instance && comp->OkPnp() != v && cmd != StatusCmd::ApproveBom) {
          comp->SetOkPnp(v);
          MarkSide(comp->Bot());
        }
        break;
    }
  }
  RefreshComponents();
}

// The class belongs to the whole component: one selected instance is enough to change the style of
// its siblings too. Selection is read from the child rows here, not from the component row.
void AssemblyDataManager::ApplyClass(int style) {
  for (int i = 0; i < fList.Count(); ++i) {
    if (!fList.IsComponent(i)) continue;
    bool any = false;
    for (int child : fList.Row(i).children) any = any || fList.Selected(child);
    if (!any) continue;
    forEachInstanceUnder(i, [&](TQelFeComponent* c) {
      // Instances that already have the style are passed over, so their side is not marked for
      // nothing.
      if (c->Style() == style) return;
      c->SetStyle(static_cast<TQelCompStyleEnum>(style));
      MarkSide(c->Bot());
    });
  }
  RefreshComponents();
}

// Turns the selected instances, and those of a selected component, by a quarter. An instance that
// is selected together with its parent is still turned once, as the two conditions are joined in
// one test.
void AssemblyDataManager::Rotate(bool cw) {
  const double x = cw ? -90 : 90;
  for (int i = 0; i < fList.Count(); ++i) {
    if (!fList.IsInstance(i) || !(fList.Selected(i) || fList.SelectedParent(i))) continue;
    TQelFeComponent* c = fList.Row(i).comp;
    if (!c) continue;
    // The step has the opposite sign on the bottom side. Clockwise from 90, a top component goes
    // to 0 and a bottom one to 180. The sum is handed to SetRot without being brought into a range
    // first, so 0 on top gives -90.
    c->SetRot(c->Bot() ? double(c->Rot()) - x : double(c->Rot()) + x);
    MarkSide(c->Bot());
  }
  RefreshComponents();
}

QStringList AssemblyDataManager::SelectedDesignators() const {
  QStringList result;
  for (int i = 0; i < fList.Count(); ++i)
    if (fList.IsInstance(i) && fList.Selected(i) && fList.Row(i).comp) result.append(fList.Row(i).comp->Des());
  return result;
}

// Takes the component out of the board and returns false, with nothing changed, when there is no
// board or no layer or set holds it. After true the pointer must not be used again. The list is
// not refreshed here, so its rows still refer to the component until the caller does that.
bool AssemblyDataManager::RemoveComponent(TQelFeComponent* comp) {
  TQelStepItem* step = Step();
  if (!step || !comp) return false;
  // The layer that holds the component, whichever component layer it is: taking it from the
  // side's main layer alone would leave a freed feature in an extra bottom layer.
  TQelLayerItem* lay = step->FLayers.GetLayerByFeature(comp);
  if (!lay) return false;
  TQelSetItem* set = lay->FSets.GetSetByFeature(comp);
  if (!set) return false;
  // The current component is forgotten before the removal, so that it cannot point to a feature
  // that is gone.
  if (fCurrComp == comp) fCurrComp = nullptr;
  set->FFeatures.Remove(comp);
  BoardChanged();
  return true;
}

// The components are collected first and removed afterwards, since the list is the source of the
// selection and is rebuilt only at the end. Returns how many were really removed.
int AssemblyDataManager::DeleteSelectedComponents() {
  std::vector<TQelFeComponent*> doomed;
  for (int i = 0; i < fList.Count(); ++i)
    if (fList.IsInstance(i) && fList.Selected(i) && fList.Row(i).comp) doomed.push_back(fList.Row(i).comp);
  int n = 0;
  for (TQelFeComponent* c : doomed) {
    // The side is read before the removal, because the component can no longer be asked
    // afterwards.
    const bool bottom = c->Bot();
    if (RemoveComponent(c)) {
      MarkSide(bottom);
      ++n;
    }
  }
  // RefreshComponents reads the designator of the focused component, which may be one of those
  // just removed, so the focus has to be cleared first.
  fList.ClearFocus();
  RefreshComponents();
  return n;
}

// Moves the selected instances to the main component layer of the other side and returns the
// number moved. The component objects are kept and change owner, so pointers to them stay usable.
int AssemblyDataManager::SwapSelectedLayers() {
  std::vector<TQelFeComponent*> moving;
  for (int i = 0; i < fList.Count(); ++i)
    if (fList.IsInstance(i) && fList.Selected(i) && fList.Row(i).comp) moving.push_back(fList.Row(i).comp);
  TQelStepItem* step = Step();
  if (!step || moving.empty()) return 0;
  int n = 0;
  for (TQelFeComponent* c : moving) {
    // Both target layers are made if the board lacks them, so the move has a place to go in either
    // direction.
    TQelLayerItem* top = EnsureLayer(LayCompTop);
    TQelLayerItem* bot = EnsureLayer(LayCompBot);
    TQelLayerItem* from = step->FLayers.GetLayerByFeature(c);
    TQelSetItem* set = from ? from->FSets.GetSetByFeature(c) : nullptr;
    if (!set) continue;
    // Extract hands over the ownership without destroying the component; the target layer then
    // takes it on.
    std::unique_ptr<TQelObject> taken = set->FFeatures.Extract(c);
    if (!taken) continue;
    // The direction follows from the layer that holds the component, not from its own flag. A
    // component in an extra bottom layer therefore goes to the main top layer. The flag is set to
    // agree with the new layer.
    const bool toBottom = !IsBottomCompLayer(from->LayerID());
    c->SetBot(toBottom);
    (toBottom ? bot : top)->AddFeature(std::unique_ptr<TQelFeature>(static_cast<TQelFeature*>(taken.release())));
    ++n;
  }
  if (n > 0) {
    // A moved component leaves one side and joins the other, so both count as modified.
    SetModified(0);
    SetModified(1);
    BoardChanged();
    RefreshComponents();
  }
  return n;
}

// With pins set, clears the key pin, else the four outline kinds. The result counts the components
// handled, including those that had nothing to delete; null entries are skipped. The list is not
// refreshed here.
int AssemblyDataManager::DeleteKeyPinsOrOutlines(bool pins, const std::vector<TQelFeComponent*>& comps) {
  int n = 0;
  for (TQelFeComponent* c : comps) {
    if (!c) continue;
    if (pins) {
      // A lone pin is the key-pin marker itself; real pins stay and only lose their key.
      if (c->Pins().Count() == 1) c->Pins().Delete(0);
      c->SetHasKey(false);
    } else {
      for (const char* kind : {"Body", "Courtyard", "Footprint", "L2L"}) c->SetOutline(QString::fromLatin1(kind), nullptr);
    }
    MarkSide(c->Bot());
    ++n;
  }
  return n;
}

// Gives the selected instances a new part number. The part link is taken from a component row that
// already has exactly this number; if there is none the link becomes empty, so the link of the
// former part does not stay on the new one.
void AssemblyDataManager::ChangeMpn(const QString& mpn) {
  if (mpn.trimmed().isEmpty()) return;
  QString uid;
  for (int i = 0; i < fList.Count(); ++i)
    if (fList.IsComponent(i) && fList.Row(i).comp && fList.Row(i).comp->ManufPN() == mpn) uid = fList.Row(i).comp->UID();
  for (int i = 0; i < fList.Count(); ++i) {
    if (!fList.IsInstance(i) || !fList.Selected(i) || !fList.Row(i).comp) continue;
    TQelFeComponent* c = fList.Row(i).comp;
    c->SetManufPN(mpn);
    c->SetUID(uid);
    MarkSide(c->Bot());
  }
  RefreshComponents();
}

// Finishes an edit. Mode 1 copies the part data to the other instances of the focused component,
// mode 3 only marks a side, and modes 4, 5 and 6 spread mounting, height or soldering data over
// components. The list is refreshed at the end even when ok is false.
void AssemblyDataManager::EditDone(int mode, bool ok, TQelFeComponent* edited) {
  if (ok && mode == 1) {
    TQelFeComponent* C = fList.FocusedComp();
    if (C && C->Mnt().compare(QStringLiteral("TH"), Qt::CaseInsensitive) == 0) C->SetPnP(false);
    if (TQelFeComponent* first = fList.FocusedInstComp(0)) MarkSide(first->Bot());
    // Without an edited instance the focused component is the source. The copy starts at instance
    // 1, and the source itself is skipped if it turns up there.
    const TQelFeComponent* E = edited ? edited : C;
    for (int k = 1; E && k < fList.FocusedInstCount(); ++k) {
      TQelFeComponent* I = fList.FocusedInstComp(k);
      if (!I || I == E) continue;
      I->SetAltList(E->AltList());
      I->SetFootprintName(E->FootprintName());
      I->SetHeight(E->Height());
      I->SetLibDescr(E->LibDescr());
      I->SetLibName(E->LibName());
      I->SetManufName(E->ManufName());
      I->SetManufPN(E->ManufPN());
      I->SetMnt(E->Mnt());
      // Through-hole parts lose their PnP flag; for other mounting types the instance keeps the
      // flag it had.
      if (E->Mnt().compare(QStringLiteral("TH"), Qt::CaseInsensitive) == 0) I->SetPnP(false);
      I->SetOkBom(E->OkBom());
      I->SetPkgDescr(E->PkgDescr());
      I->SetPkgName(E->PkgName());
      I->SetSldrPass(E->SldrPass());
      I->SetSldrTemp(E->SldrTemp());
      I->SetSldrTime(E->SldrTime());
      I->SetStyle(E->Style());
      I->SetSupplierList(E->SupplierList());
      I->SetUID(E->UID());
      I->SetValue(E->Value());
      MarkSide(I->Bot());
    }
  } else if (ok && mode == 3) {
    if (fList.FocusedLay() >= 0) MarkSide(fList.FocusedLay() == 1);
  } else if (ok && edited) {
    TQelFeComponent* E = edited;
    const QString mnt = E->Mnt();
    const auto is = [&](const char* s) { return mnt.compare(QString::fromLatin1(s), Qt::CaseInsensitive) == 0; };
    if (mode == 4) {
      // The flag is settled on the edited component first, since the loop below copies it from
      // there. SMD sets it, TH and Pressfit clear it, and another mounting text leaves it alone.
      if (is("SMD")) E->SetPnP(true);
      if (is("TH") || is("Pressfit")) E->SetPnP(false);
      MarkSide(E->Bot());
    }
    // Starting with the edited component keeps it from being written again, and a component
    // reached twice is handled once.
    QSet<TQelFeComponent*> done{E};
    for (int i = 0; i < fList.Count(); ++i) {
      if (!fList.IsComponent(i)) continue;
      // A component row takes part if it is selected or if the edited component is its own or one
      // of its children's, so the siblings follow without being selected.
      bool holdsE = fList.Row(i).comp == E;
      for (int child : fList.Row(i).children) holdsE = holdsE || fList.Row(child).comp == E;
      if (!fList.Selected(i) && !holdsE) continue;
      forEachInstanceUnder(i, [&](TQelFeComponent* c) {
        if (done.contains(c)) return;
        done.insert(c);
        if (mode == 4) {
          c->SetMnt(mnt);
          if (is("SMD") || is("Pressfit") || is("TH")) c->SetPnP(E->PnP());
        } else if (mode == 5) {
          c->SetHeight(E->Height());
        } else if (mode == 6) {
          c->SetSldrTemp(E->SldrTemp());
          c->SetSldrTime(E->SldrTime());
          c->SetSldrPass(E->SldrPass());
        } else {
          // An unlisted mode returns before the side is marked, so it changes nothing.
          return;
        }
        MarkSide(c->Bot());
      });
    }
  }
  RefreshComponents();
}

// Empties the sets of the component layers but leaves the layers and sets themselves in place;
// other layers are not touched.
void AssemblyDataManager::ClearComponents() {
  if (TQelStepItem* step = Step())
    for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
      TQelLayerItem* lay = step->FLayers.GetItem(i);
      if (!IsCompLayer(lay->LayerID())) continue;
      for (qsizetype s = 0; s < lay->SetCount(); ++s) lay->FSets.GetItem(s)->FFeatures.Clear();
    }
  fCurrComp = nullptr;
  BoardChanged();
  RefreshComponents();
  SetModified(0);
  SetModified(1);
  for (int k = 0; k < 3; ++k) fSources[size_t(k)] = SourceCopy();  // the IPC-D-356 copy stays
}

void AssemblyDataManager::ToggleAlerts() {
  for (int i = 0; i < fList.Count(); ++i) {
    if (!fList.Selected(i)) continue;
    // Selecting a component row stands for its first instance: row i + 1 is selected here and then
    // toggled when the loop reaches it. If it was already selected it is still toggled once.
    if (fList.IsComponent(i) && fList.IsInstance(i + 1)) {
      fList.SetSelected(i + 1, true);
    } else if (fList.IsInstance(i) && fList.Row(i).comp) {
      TQelFeComponent* c = fList.Row(i).comp;
      c->SetAlert(!c->Alert());
      fList.SetOwnStyle(i, c->Alert());
    }
  }
  // Runs after the loop, when the alert state of the instances is final.
  fList.PropagateAlerts();
}

// Returns an index into candidates, or -1 when nothing is to be linked. The user is asked only if
// several candidates carry the wanted part number, compared without regard to case or outer
// blanks.
int AssemblyDataManager::ChooseLink(const QString& mpnText, const QString& manufName, int hits,
                                    const std::vector<LinkCandidate>& candidates) {
  const QString mpn = mpnText.trimmed();
  if (hits <= 0 || candidates.empty()) return -1;
  // A search by the part number that answers with one part is the service's own match (a
  // packaging suffix, say): it is linked as it stands.
  if (hits == 1) return 0;
  // Filled from the last candidate to the first, so the buttons appear in that order. A button
  // number is thus a position in this list, not in candidates.
  std::vector<int> matching;
  for (int i = int(candidates.size()) - 1; i >= 0; --i)
    if (candidates[size_t(i)].mpn.trimmed().compare(mpn, Qt::CaseInsensitive) == 0) matching.push_back(i);
  if (matching.empty()) return -1;
  if (matching.size() == 1) return matching.front();
  MessageRequest r;
  r.kind = MsgKind::Confirm;
  r.caption = QStringLiteral("Select component match");
  r.withCancel = true;
  r.text = QStringLiteral("Octopart returned ") + QString::number(matching.size()) +
           QStringLiteral(" potential matches for ") + manufName + QStringLiteral(": ") + mpn +
           QStringLiteral(".\r\nSelect the Octopart component to link.\r\nIf you cancel, then you should use the "
                          "Search function to manually link the component");
  for (int i : matching) {
    const LinkCandidate& c = candidates[size_t(i)];
    r.buttons.append(c.manufName + QStringLiteral(": ") + c.mpn + QStringLiteral("\r\n") + c.description);
  }
  const int answer = ShowMsg(r);
  // With matches at 0, 2 and 3 the list is 3, 2, 0, so the second button, mrFirstCommand + 1,
  // gives candidate 2. An answer outside the buttons' range, as from a cancel, gives -1.
  if (answer < mrFirstCommand || answer - mrFirstCommand >= int(matching.size())) return -1;
  return matching[size_t(answer - mrFirstCommand)];
}

// Linking a part also approves it for the BOM. The part number is left as it is, and the caller
// has to refresh the list.
void AssemblyDataManager::ApplyLink(TQelFeComponent* inst, const QString& uid, const QString& manufName) {
  if (!inst) return;
  inst->SetUID(uid);
  inst->SetManufName(manufName);
  inst->SetOkBom(true);
  MarkSide(inst->Bot());
}

// Builds one line per component row in the form key=query|count, joined by line breaks. Rows whose
// count is 0, for instance because excludeDnp leaves out their every instance, are dropped.
QString AssemblyDataManager::PriceRequest(bool excludeDnp) const {
  QStringList lines;
  for (int i = 0; i < fList.Count(); ++i) {
    if (!fList.IsComponent(i) || !fList.Row(i).comp) continue;
    const TQelFeComponent& c = *fList.Row(i).comp;
    if (c.Style() == csFid || c.Style() == csTestPt) continue;
    // A component without a link gets a key from its row number, padded to four digits: row 12
    // becomes "NoUID-0012". This keeps unlinked components apart within one request.
    const QString key = c.UID().isEmpty() ? QStringLiteral("NoUID-") + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) : c.UID();
    int count = 0;
    forEachInstanceUnder(i, [&](TQelFeComponent* inst) { count += excludeDnp && inst->DNP() ? 0 : 1; });
    // The query uses the best data there is: manufacturer and part number, else style and value,
    // else the original text, and the style alone as the last resort.
    QString query;
    if (!c.ManufPN().trimmed().isEmpty())
      query = c.ManufName() + QStringLiteral(" ") + c.ManufPN();
    else if (!c.Value().trimmed().isEmpty())
      query = CompStyleToText(c.Style()) + QStringLiteral(" ") + c.Value();
    else
      query = c.Original().isEmpty() ? CompStyleToText(c.Style()) : c.Original();
    if (count > 0) lines.append(key + QStringLiteral("=") + query.trimmed() + QStringLiteral("|") + QString::number(count));
  }
  return lines.join(QStringLiteral("\r\n"));
}

// Collects the open points as text, one line each; an empty result means that none was found. It
// relies on the list's counters, so the list must be up to date.
QString AssemblyDataManager::RfqReadiness() const {
  const CompList& l = fList;
  QString text;
  const auto line = [&](const QString& s) { text += s + QStringLiteral("\r\n"); };
  if (int n = l.CntUniqL - l.CntUniqA; n > 0)
    line(QStringLiteral("There are %1 components which have not been approved for BOM.").arg(n));
  if (int n = (l.CntTopL + l.CntBotL) - (l.CntTopA + l.CntBotA); n > 0)
    line(QStringLiteral("There are %1 PnP components which have not been approved for placement.").arg(n));
  if (l.CntTopL + l.CntBotL == 0) line(QStringLiteral("No PnP components have been defined for this product."));
  if (int n = l.CntPthL - l.CntPthA; n > 0)
    line(QStringLiteral("There are %1 non-PnP components which have not been approved for placement.").arg(n));
  // The fiducials are counted over both sides together: with PnP components on top and bottom,
  // sides is 2 and fewer than 6 bring the line. Without PnP components the limit is 0 and the line
  // cannot appear.
  const int sides = (l.CntTopL > 0 ? 1 : 0) + (l.CntBotL > 0 ? 1 : 0);
  if (l.CntFidL < 3 * sides)
    line(QStringLiteral("At least 3 fiducial marks should be defined for each side on which PnP components are to be placed."));
  return text;
}

}  // namespace adm
