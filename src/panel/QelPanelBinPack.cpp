// Packing a panel's boards into the client area of its frame: the instances become boxes for the
// maximal-rectangles packer (a lock group one box, a locked board a box at its place), and a
// packed placement is applied back to the instances.

#include "board/QelData.h"
#include "panel/QelBinPackThread.h"
#include "panel/QelMaxRectsBinPack.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The run-time library's approximate equality of single values: relative 1e-4 of the smaller
// magnitude, never below 1e-4.
bool sameSingle(double a, double b) {
  const double fa = float(a), fb = float(b);
  const double epsilon = std::max(std::min(std::fabs(fa), std::fabs(fb)) * 1e-4, 1e-4);
  return std::fabs(fa - fb) <= epsilon;
}

int32_t narrow(int64_t v) { return checkedNarrow<int32_t>(v); }

bool considered(const TQelInstanceItem& inst) {
  return !inst.FPlacementStatus.Locked && !inst.FPlacementStatus.TempLoc;
}

// The box of a locked board in client coordinates, as its rotation lays it.
TQelBox lockedBox(const TQelInstanceItem& inst, const TQelBox& AFrame, int64_t W, int64_t H, int64_t k) {
  const int64_t x = int64_t(inst.FLocation.X) - AFrame.W, y = int64_t(inst.FLocation.Y) - AFrame.S;
  const double r = inst.FRotation;
  TQelBox b;
  if (sameSingle(r, 90))
    b = TQelBox(narrow(x - H + k), narrow(y), narrow(x + k), narrow(y + W));
  else if (sameSingle(r, 180))
    b = TQelBox(narrow(x - W + k), narrow(y - H + k), narrow(x + k), narrow(y + k));
  else if (sameSingle(r, 270))
    b = TQelBox(narrow(x), narrow(y - W + k), narrow(x + H), narrow(y + k));
  else
    b = TQelBox(narrow(x), narrow(y), narrow(x + W), narrow(y + H));
  if (b.W == 0 && b.S == 0) {  // a box at the origin would read as one to place
    b.W = 1;
    b.E = narrow(int64_t(b.E) + 1);
  }
  return b;
}

}  // namespace

bool TQelStepContainer::BinPack(const TQelBox& AFrame, TQelBinPackThread* AThread) {
  if (FInstances.Count() == 0) return false;
  FInstances.SortByLockGroupID();

  int32_t maxK = 0;
  std::vector<TQelInstanceItem*> boards;  // every instance not placed temporarily
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    TQelInstanceItem* inst = FInstances.GetItem(i);
    maxK = std::max(maxK, inst->FStep->KeepOutDist());
    if (!inst->FPlacementStatus.TempLoc) boards.push_back(inst);
  }

  TQelListBox input, localGroups;
  std::vector<int32_t> groupIDs;
  TQelBox groupBox = TQelBox::Cleared();
  int32_t groupID = 0, groupK = 0;
  for (size_t i = 0; i < boards.size(); ++i) {
    const TQelInstanceItem& inst = *boards[i];
    const TQelInstPlacementStatus& status = inst.FPlacementStatus;
    const int64_t k = inst.FStep->KeepOutDist();
    if (!status.Locked && status.LockGroupID != 0) {
      groupBox.Union(inst.BoundBox());
      groupID = status.LockGroupID;
      groupK = int32_t(k);
    } else {
      const TQelBox sb = inst.FStep->BoundBox();
      const int64_t W = int64_t(sb.E) - sb.W + k, H = int64_t(sb.N) - sb.S + k;
      if (status.Locked) {
        input.Add(lockedBox(inst, AFrame, W, H, k));
      } else {
        input.Add(TQelBox(0, 0, narrow(W), narrow(H)));
      }
    }
    // A group ends where the ID changes, whether its last member is locked or not: closing it
    // only at an unlocked member let a group ending on a locked one leak into the next group.
    const bool groupOpen = groupID != 0;
    const bool idChanges = i + 1 == boards.size() || boards[i + 1]->FPlacementStatus.LockGroupID != groupID;
    if (groupOpen && idChanges) {
      groupBox.E = narrow(int64_t(groupBox.E) + groupK);
      groupBox.N = narrow(int64_t(groupBox.N) + groupK);
      localGroups.Add(groupBox);
      groupIDs.push_back(groupID);
      if (AThread) {
        AThread->LockGroupRects().Add(groupBox);
        AThread->AddLockGroupID(groupID);
      }
      input.Add(TQelBox(0, 0, narrow(int64_t(groupBox.E) - groupBox.W), narrow(int64_t(groupBox.N) - groupBox.S)));
      groupBox = TQelBox::Cleared();
      groupID = 0;
    }
  }

  const TQelBox route = RouteBox();
  const int32_t binW = narrow(int64_t(route.E) - route.W - AFrame.W - AFrame.E + maxK);
  const int32_t binH = narrow(int64_t(route.N) - route.S - AFrame.S - AFrame.N + maxK);
  TQelMaxRectsBinPack packer(binW, binH);
  TQelBinPackControl local;
  local.FirstStageOnly = true;  // without a worker nobody could stop the search
  packer.BinPack(input, AThread ? static_cast<TQelBinPackControl&>(*AThread) : local);

  TQelListBox used = packer.UsedRects();
  const bool result = used.Count() == input.Count();
  for (int32_t i = 0; i < packer.LockedCount(); ++i) used.Delete(0);
  if (AThread)
    AThread->SetFinalPlacement(used, result);
  else
    EffectuateBinPack(AFrame, used, localGroups, groupIDs);
  return result;
}

void TQelStepContainer::EffectuateBinPack(const TQelBox& AFrame,
                                          TQelListBox& ABinPackList,
                                          TQelListBox& ALockGroupRects,
                                          const std::vector<int32_t>& ALockGroupIDs) {
  std::vector<TQelInstanceItem*> boards;
  for (qsizetype i = 0; i < FInstances.Count(); ++i)
    if (considered(*FInstances.GetItem(i))) boards.push_back(FInstances.GetItem(i));

  const TQelBox panel = BoundBox();
  int64_t nextY = panel.S;
  int64_t columnX = panel.E, columnWidth = 0;
  TQelBox groupUnion = TQelBox::Cleared();
  for (size_t i = 0; i < boards.size(); ++i) {
    TQelInstanceItem& inst = *boards[i];
    const int32_t gid = inst.FPlacementStatus.LockGroupID;
    const int64_t k = inst.FStep->KeepOutDist();
    qsizetype j = -1;
    if (gid != 0) {
      const auto it = std::find(ALockGroupIDs.begin(), ALockGroupIDs.end(), gid);
      if (it != ALockGroupIDs.end() && it - ALockGroupIDs.begin() < ALockGroupRects.Count())
        j = it - ALockGroupIDs.begin();
    }
    // Members share their group's box, so the box stays until the group's last member.
    const bool nextSameGroup = j >= 0 && i + 1 < boards.size() && boards[i + 1]->FPlacementStatus.LockGroupID == gid;
    int64_t W, H;
    TQelPoint offset;
    if (j < 0) {
      const TQelBox sb = inst.FStep->BoundBox();
      W = int64_t(sb.E) - sb.W + k;
      H = int64_t(sb.N) - sb.S + k;
    } else {
      const TQelBox g = ALockGroupRects.GetBox(j);
      W = int64_t(g.E) - g.W;
      H = int64_t(g.N) - g.S;
      offset = TQelPoint(narrow(int64_t(inst.FLocation.X) - g.W), narrow(int64_t(inst.FLocation.Y) - g.S));
    }

    qsizetype found = -1;
    for (qsizetype r = 0; r < ABinPackList.Count() && found < 0; ++r) {
      const TQelBox R = ABinPackList.GetBox(r);
      const double rw = double(R.E) - R.W, rh = double(R.N) - R.S;
      if ((sameSingle(double(W), rw) && sameSingle(double(H), rh)) || (sameSingle(double(H), rw) && sameSingle(double(W), rh)))
        found = r;
    }

    if (found >= 0) {
      const TQelBox R = ABinPackList.GetBox(found);
      int64_t px = AFrame.W, py = AFrame.S;
      if (sameSingle(double(W), double(R.E) - R.W)) {  // unturned
        px += R.W;
        py += R.S;
        if (j < 0) {
          inst.SetRotation(0);
        } else {
          px += offset.X;
          py += offset.Y;
        }
        inst.SetLocation(TQelPoint(narrow(px), narrow(py)));
      } else {
        px += int64_t(R.E) - k;
        py += R.S;
        if (j < 0) {
          inst.SetRotation(90);
          inst.SetLocation(TQelPoint(narrow(px), narrow(py)));
        } else {
          const TQelPoint corner(narrow(px), narrow(py));
          TQelPoint pos(narrow(px + offset.X), narrow(py + offset.Y));
          pos.Rotate90(true, corner.X, corner.Y);
          const float rotation = float((Round(inst.FRotation) + 90) % 360);
          // Turned in place first, then put where the group's turn takes it.
          inst.SetRotation(rotation);
          inst.SetLocation(pos);
        }
      }
      if (!nextSameGroup) ABinPackList.Delete(found);
    } else {  // parked east of the panel, stacked upwards
      // A stack that would leave the coordinate range goes on in a new column further east: a
      // large batch raised an overflow half-way through otherwise.
      const int64_t height = j < 0 ? H - k : H;
      if (nextY + height + k > std::numeric_limits<int32_t>::max()) {
        columnX += columnWidth;
        columnWidth = 0;
        nextY = panel.S;
      }
      if (j < 0) {
        inst.SetRotation(0);
        inst.SetLocation(TQelPoint(narrow(columnX + k), narrow(nextY)));
        const TQelBox b = inst.BoundBox();
        nextY += int64_t(b.N) - b.S + k;
        columnWidth = std::max(columnWidth, int64_t(b.E) - b.W + 2 * k);
      } else {
        inst.SetLocation(TQelPoint(narrow(columnX + offset.X + k), narrow(nextY + offset.Y)));
        columnWidth = std::max(columnWidth, W + 2 * k);
        if (!nextSameGroup) nextY += H + k;
      }
    }

    if (j >= 0) {
      groupUnion.Union(inst.BoundBox());
      if (!nextSameGroup) {
        groupUnion.E = narrow(int64_t(groupUnion.E) + k);
        groupUnion.N = narrow(int64_t(groupUnion.N) + k);
        ALockGroupRects.Delete(j);
        ALockGroupRects.Insert(j, groupUnion);
        groupUnion = TQelBox::Cleared();
      }
    }
  }
}
