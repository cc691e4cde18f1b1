// The stack-up check of a bare board in CAM mode: copper layers and build-up against the
// product, unusual constructions, track/space by copper, thickness, materials, flex and metal base.
//
// The log lines here are read by people and parsed by no program: their plain misspellings
// are corrected ("There are no copper layers", "defined", "producible",
// "specifications", "boundary").
#include "manuf/Manuf.h"

#include "board/QelData.h"
#include "product/trnCompactBuild.h"
#include "product/trnStdBuildups.h"

namespace {

// The smaller of track and clearance must reach this for a copper thickness (µm); 0: not tested.
int32_t outerLimit(int32_t cu) {
  // The ranges leave gaps on purpose of the zero result: 35 gives 90, while 50 or 18 matches
  // nothing and returns 0, which the caller reports as not checked rather than as passed.
  if (cu >= 30 && cu <= 47) return 90;
  if (cu >= 65 && cu <= 75) return 150;
  if (cu >= 100 && cu <= 110) return 200;
  if (cu >= 135 && cu <= 145) return 300;
  return 0;
}
int32_t innerLimit(int32_t cu) {
  // Inner copper has its own table, starting lower and asking for more space: 18 gives 70 here but
  // 0 for outer copper, and 35 needs 100 instead of 90.
  if (cu >= 15 && cu <= 21) return 70;
  if (cu >= 30 && cu <= 40) return 100;
  if (cu >= 65 && cu <= 75) return 200;
  if (cu >= 100 && cu <= 110) return 300;
  if (cu >= 135 && cu <= 145) return 400;
  return 0;
}
bool containsI(const QString& s, const char* p) { return s.contains(QLatin1String(p), Qt::CaseInsensitive); }

}  // namespace

// Findings are appended to fMsgs in the order tested, and after the product test no check stops
// the ones below it, so one board can collect several lines. Without a product nothing is logged.
void TManuf::CheckStackup(bool flexArea, bool coverOrStiffener) {
  if (!fProdB) return;
  const TManufProduct& p = *fProdB;
  const TCompactBuild b = p.Build();
  // A missing layer list counts as zero copper layers, so a product that has layers still gets the
  // mismatch warning instead of a null access.
  const int cu = fLayers ? fLayers->CuLayerCount() : 0;
  if (cu != p.Layers())
    fMsgs << QStringLiteral("Warning: Layer count in file (%1) does not match layer count product property (%2).")
                 .arg(cu)
                 .arg(p.Layers());
  if (cu == 0 && p.FinishID() != 2)
    fMsgs << QStringLiteral("Warning: There are no copper layers on this board, but surface finish is not set to None. "
                            "Please check.!");
  if (b.fCuO > 45) fMsgs << QStringLiteral("Info: Outer copper thickness is %1 um").arg(b.fCuO);
  if (b.fCuI > 45) fMsgs << QStringLiteral("Info: Inner copper thickness is %1 um").arg(b.fCuI);
  // fLayers is tested again because the method goes on without a layer list; the lookup must stay
  // behind that test.
  if (p.Layers() == 1 && p.StyleID() == 1001 && fLayers && fLayers->GetFirstItemWithLayerID(1280))
    fMsgs << QStringLiteral("Warning: Single sided PCB with copper on top side. Please change to copper bottom for "
                            "Brenvik Mix (remember to MIRROR the data!).");
  // One pass over the build-up gathers counts, neighbours and the two outermost styles; the
  // warnings after the loop are drawn from these totals.
  if (p.Layers() > 2) {
    int cores = 0, prepregs = 0, maxPrepreg = 0;
    bool twoCores = false, twoPrepregs = false;
    TCBDLayerStyle last = clsOther, first = clsOther;
    bool any = false;
    for (int32_t i = 0; i < b.ItemCount(); ++i) {
      const TCBDLayer item = b.GetItem(i);
      // Other styles are skipped without touching last, so they do not separate two cores or two
      // prepregs. A clsDielectric item does pass and becomes last, so core, dielectric, core is
      // not reported as two consecutive cores.
      if (item.fStyle != clsDielectric && item.fStyle != clsCore && item.fStyle != clsPrepreg) continue;
      if (item.fStyle == clsCore) {
        ++cores;
        twoCores = twoCores || (any && last == clsCore);
      } else if (item.fStyle == clsPrepreg) {
        ++prepregs;
        maxPrepreg = std::max(maxPrepreg, int(item.GetThickness()));
        twoPrepregs = twoPrepregs || (any && last == clsPrepreg);
      }
      // Must run before any is set, so that first keeps the first dielectric while last moves on
      // to the final one.
      if (!any) first = item.fStyle;
      any = true;
      last = item.fStyle;
    }
    // Copper layers have one gap fewer than their number: with 4 layers, three prepreg items
    // trigger this.
    if (p.Layers() == prepregs + 1)
      fMsgs << QStringLiteral("Warning: Stackup consists of only prepregs. This is not common. Double check!");
    if (twoCores)
      fMsgs << QStringLiteral("Warning: Stackup consists of two consecutive cores in construction. This is not common. "
                              "Double check!");
    // Either hole count being above zero silences the warning, since blind vias are an accepted
    // reason for stacked prepregs.
    if (twoPrepregs && p.HolesBT() + p.HolesBB() == 0)
      fMsgs << QStringLiteral("Warning: Stackup consists of two consecutive prepregs but doesn't have blind vias. This "
                              "is not common. Double check!");
    if (any && (first == clsCore || last == clsCore))
      fMsgs << QStringLiteral("Warning: Stackup is defined with a core in the outmost dielectric layer. This is not "
                              "common. Double check!");
    // Integer division sets the allowance: 4 layers allow one core and 6 allow two, so a third
    // core on 6 layers warns.
    if (cores > p.Layers() / 2 - 1)
      fMsgs << QStringLiteral("Warning: Stackup seems to be defined with too many cores. Double check!");
    if (maxPrepreg > 400)
      fMsgs << QStringLiteral("Warning: Max prepreg thickness might be thicker than %1. It is not recommended.").arg(maxPrepreg);
  }
  // Styles whose number ends in 021, such as 1021 or 2021, skip both the build-up comparison and
  // the track/space limits.
  if (p.StyleID() % 1000 != 21) {
    if (b.fCBD.compare(StdBuildupCBD(p.StyleID()), Qt::CaseInsensitive) != 0)
      fMsgs << QStringLiteral("Warning: Buildup description (CBD) does not match the CBD for Stackup %1.").arg(p.StyleID());
    if (p.Layers() > 0) {
      // The smaller of the two values decides: with 35 µm copper the limit is 90, so track 120
      // with clearance 80 warns, while 90 for both passes.
      const int32_t lim = outerLimit(b.fCuO);
      if (lim == 0)
        fMsgs << QStringLiteral("Info: Minimum track/space not checked against OUTER copper thickness.");
      else if (std::min(p.ClearO(), p.TrackO()) < lim)
        fMsgs << QStringLiteral("Warning: Minimum OUTER track/space is below minimum limit for %1 micron copper.").arg(b.fCuO);
    }
    // The inner limits are applied from four layers up; boards with fewer get neither the warning
    // nor the not-checked line.
    if (p.Layers() > 3) {
      const int32_t lim = innerLimit(b.fCuI);
      if (lim == 0)
        fMsgs << QStringLiteral("Info: Minimum track/space not checked against INNER copper thickness.");
      else if (std::min(p.ClearI(), p.TrackI()) < lim)
        fMsgs << QStringLiteral("Warning: Minimum INNER track/space is below minimum limit for %1 micron copper.").arg(b.fCuI);
    }
  }
  if (p.Scoring() && b.fThk < 800)
    fMsgs << QStringLiteral("Warning: This board might be too thin for scoring. Please consider.");
  // These three finish numbers are the ones treated as HASL. Thickness and hard gold are tested
  // separately, so both warnings can appear.
  if (p.FinishID() == 1 || p.FinishID() == 6 || p.FinishID() == 10) {
    if (b.fThk < 600) fMsgs << QStringLiteral("Warning: This board might be too thin for HASL surface finish. Please consider.");
    if (p.GoldArea() > 0)
      fMsgs << QStringLiteral("Warning: HASL surface finish with hard gold will probably not be producible. Please "
                              "reconsider.");
  }
  if (containsI(b.fMatl, "RO") && containsI(b.fMatl, "4003") && fHasUL)
    fMsgs << QStringLiteral("Warning: Rogers 4003C is not UL approved, but board should be marked as UL approved. This is "
                            "not allowed.");
  // The expected text changes at 1000 µm, where 10% and 0.1 mm are the same amount. A board of
  // 1600 must mention "10%", one of 800 must mention "0.1"; an empty tolerance is reported at
  // either thickness.
  if ((b.fThk >= 1000 && !b.fTol.contains(QStringLiteral("10%"))) || (b.fThk < 1000 && !b.fTol.contains(QStringLiteral("0.1"))))
    fMsgs << QStringLiteral("Info: Board has non standard thickness tolerance of: ") + b.fTol;
  if (p.IsFlex()) {
    // A plus sign is reported whatever else the text holds, whereas "/1" is accepted when "4204"
    // stands in it too. A text with neither mark passes silently.
    if (b.fMatl.contains(QLatin1Char('+')) || (b.fMatl.contains(QStringLiteral("/1")) && !b.fMatl.contains(QStringLiteral("4204"))))
      fMsgs << QStringLiteral("Info: Not standard polyimide (flex). Material is: ") + b.fMatl;
  } else if (b.fMatl.contains(QLatin1Char('+')) ||
             ((b.fMatl.contains(QStringLiteral("/21")) || b.fMatl.contains(QStringLiteral("/24")) ||
               b.fMatl.contains(QStringLiteral("/99")) || b.fMatl.contains(QStringLiteral("/129"))) &&
              !b.fMatl.contains(QStringLiteral("4101")))) {
    // Reached for a plus sign, or for one of the four slash numbers without "4101" in the text;
    // "4101/21" therefore logs nothing.
    fMsgs << QStringLiteral("Info: Not standard FR4 (low,mid or high Tg.) Material is: ") + b.fMatl;
  }
  const bool flex = p.IsFlex() || p.IsRigidFlex();
  if (coverOrStiffener && !flex)
    fMsgs << QStringLiteral("Warning: This board has layers for flex/rigid-flex boards, but is not set as such.");
  if (flex) {
    // These lines and the delivery line below form one text to be copied, so their order matters.
    fMsgs << QStringLiteral("Info: If ordered at ThreeTech, It might reduce the number of questions if you add the "
                            "following text to specifications as a (a)MANU comment.: @3T")
          << QStringLiteral("Info:    Tolerances: Outline\uFF1A\u00B10.1mm, stiffener registration :\u00B10.3mm, Manual "
                            "sticking coverlay:\u00B10.2mm, Manual silkscreen:\u00B10.3mm@3T")
          << QStringLiteral("Info:    ENIG surface: Ni 80U-120U\u2033\uFF0CAu 2U\u2033. NOTE, this is NOT according to IPC!@3T")
          << QStringLiteral("Info:    Production standard: IPC 6013 class II@3T");
    // A count of 1 is still panel form but has no x-outs to ask about; zero or less means single
    // units.
    if (p.BrdsOnPanel() > 0) {
      fMsgs << QStringLiteral("Info:    Delivered in panel form, Neutral packing@3T");
      if (p.BrdsOnPanel() > 1)
        fMsgs << QStringLiteral("Info: Ask customer to accept x-outs. Flex or Rigid-flex prices depend much on this.");
    } else {
      fMsgs << QStringLiteral("Info:    Delivered in unit form, Neutral packing@3T");
    }
    // k and c are pieces of the sample comment in the error below. A rigid-flex board with 4
    // layers, 2 of them flexible, gives "4layer rigid, 2 flex in center with cover layer".
    QString k;
    QString c = QString::number(p.Layers()) + QStringLiteral("layer ");
    if (p.IsRigidFlex()) {
      k = QStringLiteral("rigid ");
      c += QStringLiteral("rigid, %1 flex in center with").arg(p.FlexLayers());
      if (p.FlexLayers() == 0)
        fMsgs << QStringLiteral("Warning: This board is defined as rigid flex, but flexible layer count is set to 0. Please "
                                "check.");
      if (!flexArea)
        fMsgs << QStringLiteral("Error: Rigid flex PCB MUST contain info about flex/rigid area. Include a gerber-file "
                                "called \"-FlexArea.gbr\" or \"-RigidArea.gbr\".");
      fMsgs << QStringLiteral("Info: Check that there are no holes near the flex/rigid boundary.");
    } else {
      c += QStringLiteral("flex board with stiffener bottom and");
    }
    // Only the length is tested: an empty comment or one of up to 9 characters counts as missing,
    // and the wording is not examined.
    if (p.CmtMANU().size() < 10)
      fMsgs << QStringLiteral("Error: For ") + k + QStringLiteral("flex boards, there MUST be a MANU comment with details "
                                                                  "such as \"") +
                   c + QStringLiteral(" cover layer\".");
  }
  // The style test in the else branch runs only when the board is not marked as MBB, so it catches
  // an aluminium stack-up whose product setting disagrees.
  if (p.IsMBB()) {
    if (p.MinThru() < 1000)
      fMsgs << QStringLiteral("Warning: Min through hole on alu-boards might have restrictions. Please check with "
                              "manufacturer for min hole size on alu-boards.");
    if (p.Layers() > 1)
      fMsgs << QStringLiteral("Warning: Please check and specify which holes must go through the alu carrier and which "
                              "only must go through the FR4.");
  } else if (p.StyleID() == 1015 || p.StyleID() == 2048 || p.StyleID() == 2049) {
    fMsgs << QStringLiteral("Warning: Alu stackup but board is not selected as MBB in Ostrel.");
  }
}
