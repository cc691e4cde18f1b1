/*
 * Decides whether two boards can share a production panel, folds one product's data into another,
 * and translates between product fields and text. Merge asks IsConflict first unless told to
 * ignore conflicts, and IsConflict in turn asks IsConflictStackup, so a refused merge leaves the
 * product unchanged. ClearForMerge sets the accumulating fields to values that are neutral for the
 * sums, minimums and flags Merge applies. ApplyComment reads order keywords from comment text into
 * fields, several of which Checklist later prints as numbered lines. Both sides share the numeric
 * codes for via protection, IPC class and the like, so a code changed in one place must be changed
 * in the others.
 */
#include "product/trnProduct.h"

#include "platform/Checked.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <QHash>

#include <algorithm>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Which other stack-up ids a board of the first id can share a production run with. One-way:
// the other board's own row is not consulted.
const QHash<int32_t, QList<int32_t>>& compatibleStackups() {
  // Built once, on first use. Each id in the first list of a row gets its own copy of the second
  // list, so {{1001, 1006}, {1}} yields 1001 -> {1} and 1006 -> {1}. Insert replaces an existing
  // key, so an id repeated in two rows would keep only the later list.
  static const QHash<int32_t, QList<int32_t>> table = [] {
    QHash<int32_t, QList<int32_t>> t;
    // clang-format off
    const struct { std::initializer_list<int32_t> own; std::initializer_list<int32_t> accepted; } rows[] = {
        {{1001, 1006}, {1}},         {{1003, 2126}, {3}},          {{1004}, {4}},
        {{1005}, {5}},               {{1008, 1016}, {8}},          {{1009, 1010}, {9}},
        {{1020}, {20}},              {{1022}, {22}},               {{1101, 2001}, {1, 1001}},
        {{2002}, {3, 1003}},         {{2004}, {4, 1004}},          {{2005}, {5, 1005}},
        {{2008}, {8, 1008}},         {{2009}, {9, 1009}},          {{2015}, {1, 1006}},
        {{2019}, {20, 1020}},        {{2033}, {9, 1010}},          {{2034}, {8, 1016}},
        {{2101}, {1, 1001, 2001, 2201}},                           {{2104}, {4, 1004, 2004}},
        {{2201}, {1, 1001, 2001}},   {{4001, 4066}, {1, 1001, 2001}},
        {{4003}, {3, 1003, 2002}},   {{4004}, {4, 1004, 2004}},    {{4006}, {1, 1006, 2015}},
        {{4007}, {1, 2007}},         {{4008, 4064}, {8, 1008, 2008}},
        {{4009}, {9, 1009, 2009}},   {{4014}, {9, 1010, 2033}},    {{4022}, {2022}},
        {{4024}, {5, 1005, 2005}},   {{4032}, {8, 1016, 2034}},
        {{4101}, {1, 1001, 2001, 2101, 4001, 4201}},               {{4164}, {8, 1008, 2008, 4064}},
        {{4166}, {1, 1001, 2001, 2101, 4066}},                     {{4201}, {1, 1001, 2001, 2201, 4001}},
        {{6101}, {6001}},
    };
    // clang-format on
    for (const auto& row : rows)
      for (int32_t own : row.own) t.insert(own, QList<int32_t>(row.accepted));
    return t;
  }();
  return table;
}

// Lets id 1 count as the same choice as a concrete id: callers pass 5 for legends, and 6 for
// solder masks and finishes.
int32_t mapped(int32_t id, int32_t one) { return id == 1 ? one : id; }

// Zero or less means "not specified" and must not win as the smallest value: (0, 100) gives 100,
// (150, 100) gives 100, and (0, 0) stays 0.
int32_t minPositive(int32_t a, int32_t b) {
  if (a <= 0) return b;
  if (b <= 0) return a;
  return std::min(a, b);
}

// Finishes that Checklist files under category 0 instead of 30.
bool oneOfFinish(int32_t id) { return id == 0 || id == 1 || id == 6; }

// Drops the carriage return as well, so text with either line ending gives the same result.
QString firstLine(const QString& text) { return text.section(u'\n', 0, 0).remove(u'\r'); }

}  // namespace

// The answer depends on which product is asked. With all else equal, style 1001 accepts style 1,
// but style 1 has no row in the table and so refuses 1001. Callers must keep the two roles in
// order.
bool TtrnProduct::IsConflictStackup(const TtrnProduct& AProd) const {
  // Stack-ups only matter once a board is involved; two products that are both something else
  // never conflict here.
  if (!IsBoard() && !AProd.IsBoard()) return false;
  if (IsMBB() && !AProd.IsMBB()) return true;
  if (IsRigidFlex() && !AProd.IsRigidFlex()) return true;
  if (IsFlex() && !AProd.IsFlex()) return true;
  // A metal-based board may join one with equal or higher conductivity, but not one that falls
  // short of its own minimum.
  if (IsMBB() && fMinTCond > AProd.fMinTCond) return true;
  if (IsRigidFlex() && fFlexLayers != AProd.fFlexLayers) return true;
  const int32_t regions = BuildupRegions();
  // Equal region counts are established first, so that the loop below uses indexes that exist in
  // both products. The loop starts at 1 and therefore leaves region 0 out.
  if (regions != AProd.BuildupRegions()) return true;
  for (int32_t i = 1; i < regions; ++i)
    if (Buildups(i) != AProd.Buildups(i)) return true;
  // Sharing a style id settles the matter for standard stack-ups. A custom one can differ under
  // the same id, so its buildup is compared too.
  if (fStyleID == AProd.fStyleID) return CustomStackup() && Buildup() != AProd.Buildup();
  const auto row = compatibleStackups().constFind(fStyleID);
  // A style without a row accepts no style other than its own.
  return row == compatibleStackups().cend() || !row->contains(AProd.fStyleID);
}

// Collects every mismatch before reporting, so the user sees them all in one message. Quiet
// suppresses only the message; the result is the same.
bool TtrnProduct::IsConflict(const TtrnProduct& AProd, bool Quiet) const {
  QString lines;
  if (IsConflictStackup(AProd)) lines += QStringLiteral("Stackup is not compatible") + kCRLF;

  // A colour and its "(Hi-res)" variant share the last digit and print together.
  const auto legendConflict = [](int32_t a, int32_t b) {
    // After mapping, 1 equals 5, while ids of 2 or less never conflict. Ids 3 and 13 pass because
    // they share the last digit, whereas 3 and 4 conflict.
    const int32_t ma = mapped(a, 5);
    const int32_t mb = mapped(b, 5);
    return ma > 2 && mb > 2 && ma != mb && a % 10 != b % 10;
  };
  if (legendConflict(fLegendTopID, AProd.fLegendTopID))
    lines += QStringLiteral("Legend top color is not compatible (") + LegendTopName() +
             QStringLiteral(" and ") + AProd.LegendTopName() + u')' + kCRLF;
  if (legendConflict(fLegendBotID, AProd.fLegendBotID))
    lines += QStringLiteral("Legend bottom color is not compatible (") + LegendBotName() +
             QStringLiteral(" and ") + AProd.LegendBotName() + u')' + kCRLF;

  // Stricter than the legend rule, as there is no last-digit exception: 1 and 6 match, 0 or 2 goes
  // with anything, and 3 against 13 is a conflict.
  const auto differ = [](int32_t a, int32_t b) {
    const int32_t ma = mapped(a, 6);
    const int32_t mb = mapped(b, 6);
    return ma > 2 && mb > 2 && ma != mb;
  };
  if (differ(fSolderTopID, AProd.fSolderTopID))
    lines += QStringLiteral("Solder mask top color is not compatible") + kCRLF;
  if (differ(fSolderBotID, AProd.fSolderBotID))
    lines += QStringLiteral("Solder mask bottom color is not compatible") + kCRLF;
  if (differ(fFinishID, AProd.fFinishID))
    lines += QStringLiteral("Surface finish is not compatible") + kCRLF;
  // Compared exactly, with no id treated as neutral, so even an unset class conflicts with a set
  // one.
  if (fIPCClass != AProd.fIPCClass) lines += QStringLiteral("IPC Class is not compatible") + kCRLF;

  if (lines.isEmpty()) return false;
  if (!Quiet)
    ShowMsg(QStringLiteral("There are conflicts with product ") + AProd.fProdNr + u':' + kCRLF +
                lines,
            MsgKind::Warning);
  return true;
}

// Folds AProd into this product and leaves AProd untouched. False means nothing was changed.
// IgnoreConflicts skips more than the check: the bookkeeping that turns this product into a named
// mix is left out too, so its number, name, size and popup comment survive.
bool TtrnProduct::Merge(const TtrnProduct& AProd, bool Quiet, bool IgnoreConflicts) {
  if (!IsBoard() || !AProd.IsBoard()) return false;
  if (!IgnoreConflicts && IsConflict(AProd, Quiet)) return false;

  // For these three the larger value wins, so the result carries the more demanding of the two.
  fViaFilling = std::max(fViaFilling, AProd.fViaFilling);
  fMinTCond = fMinTCond == 0 ? AProd.fMinTCond : std::max(fMinTCond, AProd.fMinTCond);
  fFlexLayers = std::max(fFlexLayers, AProd.fFlexLayers);

  if (!IgnoreConflicts) {
    fProdTypeID = 14;
    // A product without id, number and name is taken for a mix that earlier merges have already
    // started, because the code below clears all three. Merging B and then C into A gives fBasedOn
    // "A,B" and then "A,B,C".
    if (fProdID == 0 && fProdNr.isEmpty() && fName.isEmpty()) {
      fBasedOn += u',' + AProd.fProdNr;  // a mix being built up
    } else {
      fBasedOn = fProdNr + u',' + AProd.fProdNr;
      // The popup text is labelled with its product number so that it stays attributable within
      // the mix. Text whose first line already carries a label is not labelled twice.
      if (!fCmtPopup.trimmed().isEmpty() &&
          !firstLine(fCmtPopup).contains(u"@Product ", Qt::CaseInsensitive))
        SetCmtPopup(QStringLiteral("@Product ") + fProdNr + u':' + kCRLF + fCmtPopup);
      // An unset count stands for one board; without this the first product would be missing from
      // the sum made further down.
      if (fBrdsOnPanel == 0) fBrdsOnPanel = 1;
    }
    if (!AProd.fCmtPopup.trimmed().isEmpty() &&
        !firstLine(AProd.fCmtPopup).contains(u"@Product ", Qt::CaseInsensitive)) {
      // The separator is added only when there is earlier text, which avoids a blank first line.
      QString popup = fCmtPopup.isEmpty() ? QString() : fCmtPopup + kCRLF;
      SetCmtPopup(popup + QStringLiteral("@Product ") + AProd.fProdNr + u':' + kCRLF +
                  AProd.fCmtPopup);
    }
    fCmtStatus = fCmtPopup.isEmpty() ? 0 : 2;
    // Derived from the list just built, so "A,B,C" counts as 3. It relies on product numbers that
    // contain no comma.
    fProdsOnPanel = static_cast<int32_t>(fBasedOn.split(u',').size());
    fArticle.clear();
    fDescription.clear();
    fName.clear();
    // Must stay after the test for a started mix and after the uses of the number in fBasedOn and
    // the popup label. Clearing it earlier would lose the first product's number.
    fProdNr.clear();
    fSizeX = 0;
    fSizeY = 0;
  }

  // From here on the code runs in both modes. The result is no longer the stored product, so its
  // id, ownership, publisher, order history and price or marking blocks are reset.
  fAllowOrder = true;
  fCamUserID = 0;
  fCamUserName.clear();
  SetCmtHist(QString());
  fLocation.clear();
  fOwnerID = 0;
  fOwnerName.clear();
  fPanelState = 0;
  fPrevOrders.clear();
  // Part of what marks a started mix on the next call, so it may only be cleared after that test.
  fProdID = 0;
  fProhibitMark = false;
  fProhibitPrice = false;
  fPublisherID = 0;
  fPublisherName.clear();

  // Areas and lengths are floats and are added directly, while the integer counts below go through
  // checkedAdd.
  fBoardArea += AProd.fBoardArea;
  fGoldAreaBot += AProd.fGoldAreaBot;
  fGoldAreaTop += AProd.fGoldAreaTop;
  // Each pair holds a pointer to this product's field and a copy of the other's value. The first
  // element names std::pair so that the element type can be deduced; the bare braces after it
  // depend on that. A new quantity needs an entry here and in ClearForMerge.
  for (auto [mine, theirs] : {std::pair{&fHolesBB, AProd.fHolesBB}, {&fHolesBT, AProd.fHolesBT},
                              {&fHolesNP, AProd.fHolesNP}, {&fHolesPT, AProd.fHolesPT},
                              {&fRoutQty, AProd.fRoutQty}, {&fTestPtBot, AProd.fTestPtBot},
                              {&fTestPtTop, AProd.fTestPtTop}, {&fToolsBB, AProd.fToolsBB},
                              {&fToolsBT, AProd.fToolsBT}, {&fToolsNP, AProd.fToolsNP},
                              {&fToolsPT, AProd.fToolsPT}, {&fWeight, AProd.fWeight}})
    *mine = checkedAdd(*mine, theirs);
  fRoutLength += AProd.fRoutLength;
  // An unset count on the other side also stands for one board: two products with 0 give 1 + 1 =
  // 2.
  fBrdsOnPanel = checkedAdd(fBrdsOnPanel, AProd.fBrdsOnPanel == 0 ? 1 : AProd.fBrdsOnPanel);

  // The highest value wins. For legends and cover layers, ids of 2 or less print nothing in
  // Checklist, so a side with an id above 2 prevails: legend 2 merged with 5 gives 5.
  for (auto [mine, theirs] :
       {std::pair{&fLegendTopID, AProd.fLegendTopID}, {&fLegendBotID, AProd.fLegendBotID},
        {&fBuriedDepths, AProd.fBuriedDepths}, {&fHolePlating, AProd.fHolePlating},
        {&fCoverLayerBot, AProd.fCoverLayerBot}, {&fCoverLayerTop, AProd.fCoverLayerTop}})
    *mine = std::max(*mine, theirs);

  // The panel has to be made to the finest feature found on either board, so the smallest
  // specified value is kept and zeros are passed over.
  for (auto [mine, theirs] :
       {std::pair{&fMinBlind, AProd.fMinBlind}, {&fMinBuried, AProd.fMinBuried},
        {&fMinHoleClear, AProd.fMinHoleClear}, {&fMinRout, AProd.fMinRout},
        {&fMinThru, AProd.fMinThru}, {&fClearO, AProd.fClearO}, {&fTrackO, AProd.fTrackO},
        {&fRingO, AProd.fRingO}})
    *mine = minPositive(*mine, theirs);
  // Boards of up to two layers have no inner layers, so whatever they hold in these fields must
  // not tighten the inner limits.
  if (AProd.fLayers > 2) {
    fClearI = minPositive(fClearI, AProd.fClearI);
    fRingI = minPositive(fRingI, AProd.fRingI);
    fTrackI = minPositive(fTrackI, AProd.fTrackI);
  }

  // 45 and 700 give way to a differing value from the other board: 45 merged with 30 gives 30. If
  // this product already has another value it keeps it, so 30 merged with 20 stays 30.
  if (AProd.fBevel) {
    if (fBevelAngle == 45 && AProd.fBevelAngle != 45) fBevelAngle = AProd.fBevelAngle;
    if (fBevelBackoff == 700 && AProd.fBevelBackoff != 700) fBevelBackoff = AProd.fBevelBackoff;
  }
  // A feature or requirement on either board applies to the whole panel. That includes fEltest:
  // one board that needs testing is enough to have the mix tested.
  for (auto [mine, theirs] :
       {std::pair{&fBevel, AProd.fBevel}, {&fCarbon, AProd.fCarbon},
        {&fCountersink, AProd.fCountersink}, {&fDepthRoutB, AProd.fDepthRoutB},
        {&fDepthRoutT, AProd.fDepthRoutT}, {&fEdgeConn, AProd.fEdgeConn},
        {&fEltest, AProd.fEltest}, {&fHalfMoon, AProd.fHalfMoon}, {&fImpCtl, AProd.fImpCtl},
        {&fKapton, AProd.fKapton}, {&fMicrovias, AProd.fMicrovias}, {&fNoShave, AProd.fNoShave},
        {&fPeelOffBot, AProd.fPeelOffBot}, {&fPeelOffTop, AProd.fPeelOffTop},
        {&fPlatedSlots, AProd.fPlatedSlots}, {&fPressFit, AProd.fPressFit},
        {&fScoring, AProd.fScoring}, {&fStiffenerBot, AProd.fStiffenerBot},
        {&fStiffenerTop, AProd.fStiffenerTop}, {&fULCert, AProd.fULCert}})
    *mine = *mine || theirs;
  return true;
}

// Empties what Merge accumulates but keeps the style, solder mask, legend, finish and IPC class,
// so later conflict checks still have something to compare against.
void TtrnProduct::ClearForMerge() {
  fBasedOn.clear();
  SetCmtPopup(QString());
  SetCmtHist(QString());
  fBrdsOnPanel = 0;
  fProdsOnPanel = 0;
  fCmtStatus = 0;
  for (QString* s : {&fArticle, &fDescription, &fDesRules, &fLocation, &fName, &fProdNr,
                     &fCamUserName, &fOwnerName, &fPrevOrders, &fPublisherName, &fDrillDepths})
    s->clear();
  // Zero suits both uses in Merge: it adds nothing to a sum, and minPositive treats it as
  // unspecified, so the first merged board supplies the minimum.
  for (int32_t* n : {&fProdID, &fCamUserID, &fOwnerID, &fPanelState, &fPublisherID, &fCmpPTH,
                     &fCmpSMB, &fCmpSMT, &fCmpVar, &fHolesPT, &fHolesNP, &fHolesBT, &fHolesBB,
                     &fRoutQty, &fTestPtTop, &fTestPtBot, &fToolsPT, &fToolsNP, &fToolsBT,
                     &fToolsBB, &fWeight, &fBuriedDepths, &fMinBlind, &fMinBuried,
                     &fMinHoleClear, &fMinRout, &fMinThru, &fTrackO, &fTrackI, &fClearO,
                     &fClearI, &fRingO, &fRingI, &fHolePlating})
    *n = 0;
  for (float* f : {&fSizeX, &fSizeY, &fSizeTolM, &fSizeTolP, &fBoardArea, &fGoldAreaTop,
                   &fGoldAreaBot, &fRoutLength})
    *f = 0;
  // False is the neutral start for the OR in Merge. A flag left true here would stay true whatever
  // is merged.
  for (bool* b : {&fProhibitMark, &fProhibitPrice, &fHasBOM, &fHasPNP, &fBevel, &fCarbon,
                  &fCountersink, &fDepthRoutB, &fDepthRoutT, &fEdgeConn, &fEltest, &fHalfMoon,
                  &fImpCtl, &fKapton, &fMicrovias, &fNoShave, &fPeelOffBot, &fPeelOffTop,
                  &fPlatedSlots, &fPressFit, &fScoring, &fStiffenerBot, &fStiffenerTop, &fULCert})
    *b = false;
  fAllowOrder = true;
  // 2 is the highest cover layer id that Checklist does not print, and any id above it wins the
  // maximum in Merge.
  fCoverLayerTop = 2;
  fCoverLayerBot = 2;
}

// For a board only the five legend, mask and finish ids decide, and fProdID is not looked at. The
// other types are non-empty as soon as their characteristic data is present; without it, a
// positive fProdID still makes them non-empty.
bool TtrnProduct::IsEmpty() const {
  if (IsBoard())
    return fLegendTopID <= 0 && fLegendBotID <= 0 && fSolderTopID <= 0 && fSolderBotID <= 0 &&
           fFinishID <= 0;
  if (IsStencil() && fStyleID > 0) return false;
  if (IsTestFixture() && JigActiveArea() + fHoles + fSteps > 0) return false;
  if (IsMechPart() && fSizeX + fSizeY + fRoutLength > 0) return false;
  // Widening the first operand makes the whole sum 64-bit, so large hole counts cannot overflow.
  if (IsDepanel() && static_cast<int64_t>(fHolesBB) + fHolesNP + fHolesPT > 0) return false;
  if (IsOTS()) {
    // Adds up the price at index -1 and those at 1 to 6; a positive total means the item has been
    // priced.
    double prices = OTSPrice(-1);
    for (int32_t i = 1; i <= 6; ++i) prices += OTSPrice(i);
    if (!fFiducials.isEmpty() || prices > 0) return false;
  }
  if (IsAssy() && !fBasedOn.trimmed().isEmpty()) return false;
  return fProdID <= 0;
}

// Updates only the fields whose keyword occurs and leaves the rest as they were, so it can be
// applied over existing values. Unknown lines are ignored.
void TtrnProduct::ApplyComment(const QString& s) {
  for (QString line : s.split(u'\n')) {
    line.remove(u'\r');
    // The name ends at the first '=', and the value keeps any further ones. Neither is trimmed:
    // case does not matter, but a space before '=' prevents a match.
    const QString name = line.section(u'=', 0, 0);
    const QString value = line.section(u'=', 1);
    const auto is = [&name](const char* keyword) {
      return name.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    };
    if (is("@OC: IPC")) {
      // An unreadable class falls back to 4 for assemblies and 2 for everything else.
      fIPCClass = StrToIntDef(value, IsAssy() ? 4 : 2);
    } else if (is("@OC: BURIEDDEPTHS")) {
      fBuriedDepths = StrToIntDef(value, 0);
    } else if (is("@OC: VIAPROT")) {
      const auto has = [&value](const char* word) {
        return value.contains(QLatin1String(word), Qt::CaseInsensitive);
      };
      // The first match wins, so CAPPED is tested ahead of FILLED: a value with both words gives
      // 7. COVERED moves a base code to the next one, so PLUGGED with COVERED gives 3 + 1 = 4,
      // which Checklist prints as "Plugged and covered vias". With no known word the result is 0
      // and COVERED is ignored.
      int32_t v = has("CAPPED") ? 7 : has("TENTED") ? 1 : has("PLUGGED") ? 3 : has("FILLED") ? 5 : 0;
      if (v > 0 && has("COVERED")) ++v;
      fViaFilling = v;
    } else if (is("@OC: PLATEDSLOTS")) {
      // For this and the following keywords the presence of the line is enough; its value is not
      // read.
      fPlatedSlots = true;
    } else if (is("@OC: IMPCTL")) {
      fImpCtl = true;
    } else if (is("@OC: MICROVIAS")) {
      fMicrovias = true;
    } else if (is("@OC: CARBON")) {
      fCarbon = true;
    } else if (is("@OC: KAPTON")) {
      fKapton = true;
    } else if (is("@OC: COUNTERSINK")) {
      fCountersink = true;
    } else if (is("@OC: NOELTEST")) {
      fEltest = false;
    }
    // These two sentences are matched against the whole line, ignoring case, so extra words or
    // spaces prevent a match.
    if (line.compare(u"No X-out of boards in customer panel", Qt::CaseInsensitive) == 0)
      fNoXOut = true;
    if (line.compare(u"Non UL-certified fabricator is acceptable", Qt::CaseInsensitive) == 0)
      fULCert = false;
  }
}

// Builds one line per requirement, as a category number followed by "=" and the text, for example
// "30=Stencil must be coated". Product types without a branch here give an empty string.
QString TtrnProduct::Checklist() const {
  QStringList lines;
  const auto add = [&lines](int32_t category, const QString& text) {
    lines << IntToStr(category) + text;
  };

  if (IsStencil()) {
    add(0, QStringLiteral("=Stencil thickness is ") + fStyleName);
    if (fSteps > 0) add(30, QStringLiteral("=Stencil has stepped (etched thickness) regions"));
    if (fCoated) add(30, QStringLiteral("=Stencil must be coated"));
    if (fPolish) add(30, QStringLiteral("=Stencil must have polished aperture edges"));
    if (fFidSide) add(30, QStringLiteral("=Fiducials to be etched on ") + FidSideStr());
  } else if (IsTestFixture()) {
    // Some fields change meaning with the product type: fStyleName is a thickness for a stencil
    // and a material for a fixture, and fFiducials holds the coating text for an assembly.
    if (fReduction != 0)
      add(0, QStringLiteral("=Fixture thickness is ") + JigThicknessStr() + QStringLiteral(" mm"));
    if (!fStyleName.isEmpty()) add(0, QStringLiteral("=Material type is ") + fStyleName);
  } else if (IsAssy()) {
    add(0, QStringLiteral("=All components in accordance with BOM"));
    if (!fFiducials.isEmpty()) add(30, QStringLiteral("=Conformal coating: ") + fFiducials);
  } else if (IsBoard()) {
    const QString buildup = Buildups(0);
    if (!buildup.isEmpty()) {
      const int32_t t = TCompactBuild(buildup).fThk;
      // fThk is divided by 1000 to get millimetres. A value of 1550 lies within 1500 to 1650 and
      // is filed under 0 as 1.55 mm; 1000 falls outside and goes under 30.
      add(t >= 1500 && t <= 1650 ? 0 : 30,
          QStringLiteral("=Board thickness is ") + FormatFloat(QStringLiteral("0.0#"), t / 1000.0) +
              QStringLiteral("mm (excl. outer copper)"));
    }
    if (IsMBB()) add(30, QStringLiteral("=Metal-Based Board"));
    add(oneOfFinish(fFinishID) ? 0 : 30,
        QStringLiteral("=Surface finish is ") +
            (fFinishID == 11 ? QStringLiteral("Other: ") + fMatlCmt : FinishName()));

    // Id 10 means a colour described in free text. That text is in fMatlCmt, which also serves
    // finish 11 and cover layer 6, so several "Other" choices on one board print the same words.
    const auto colourName = [this](int32_t id, const QString& name) {
      return id == 10 ? QStringLiteral("Other: ") + fMatlCmt : name;
    };
    // Equal ids are reported once for both sides. Id 2 is still reported, as the absence of a
    // mask, and only id 6 goes under category 0.
    if (fSolderTopID == fSolderBotID) {
      add(fSolderTopID == 6 ? 0 : 30,
          fSolderTopID == 2 ? QStringLiteral("=No solder mask on either side")
                            : QStringLiteral("=Solder mask color on both sides is ") +
                                  colourName(fSolderTopID, SolderTopName()));
    } else {
      add(fSolderTopID == 6 ? 0 : 30,
          fSolderTopID == 2 ? QStringLiteral("=No solder mask on top side")
                            : QStringLiteral("=Solder mask color on top side is ") +
                                  colourName(fSolderTopID, SolderTopName()));
      add(fSolderBotID == 6 ? 0 : 30,
          fSolderBotID == 2 ? QStringLiteral("=No solder mask on bottom side")
                            : QStringLiteral("=Solder mask color on bottom side is ") +
                                  colourName(fSolderBotID, SolderBotName()));
    }
    if (fLegendTopID == fLegendBotID) {
      // Unlike the solder mask, a legend id of 2 or less produces no line at all.
      if (fLegendTopID > 2)
        add(fLegendTopID == 5 ? 0 : 30, QStringLiteral("=Notation color on both sides is ") +
                                            colourName(fLegendTopID, LegendTopName()));
    } else {
      if (fLegendTopID > 2)
        add(fLegendTopID == 5 ? 0 : 30, QStringLiteral("=Notation color on top side is ") +
                                            colourName(fLegendTopID, LegendTopName()));
      if (fLegendBotID > 2)
        add(fLegendBotID == 5 ? 0 : 30, QStringLiteral("=Notation color on bottom side is ") +
                                            colourName(fLegendBotID, LegendBotName()));
    }
    if (fGoldAreaTop > 0)
      add(1, QStringLiteral("=Hard gold on top side: ") + GoldAreaTopStr() + QStringLiteral(" cm²"));
    if (fGoldAreaBot > 0)
      add(1, QStringLiteral("=Hard gold on bottom side: ") + GoldAreaBotStr() +
                 QStringLiteral(" cm²"));
    // Adds one line for both sides or for a single side, and nothing when neither applies.
    const auto sides = [&add](bool top, bool bottom, int32_t category, const QString& what) {
      if (top && bottom)
        add(category, u'=' + what + QStringLiteral(" on both sides"));
      else if (top)
        add(category, u'=' + what + QStringLiteral(" on top side"));
      else if (bottom)
        add(category, u'=' + what + QStringLiteral(" on bottom side"));
    };
    sides(fHolesBT > 0, fHolesBB > 0, 34, QStringLiteral("Blind vias"));
    if (fBuriedDepths > 0) add(35, QStringLiteral("=Board has buried vias"));
    sides(fPeelOffTop, fPeelOffBot, 2, QStringLiteral("Peel-off"));
    if (fScoring) add(3, QStringLiteral("=Scoring (v-cut) is present"));
    if (fCarbon) add(5, QStringLiteral("=Carbon print is present"));
    if (fKapton) add(6, QStringLiteral("=Kapton tape is present"));
    if (fBevel) add(32, QStringLiteral("=Board has beveled edge"));
    if (fCountersink) add(31, QStringLiteral("=Board has countersinked holes"));
    if (fHalfMoon) add(30, QStringLiteral("=Board has half-moon holes"));
    sides(fDepthRoutT, fDepthRoutB, 8, QStringLiteral("Depth routing"));

    const auto coverName = [this](int32_t id, const QString& name) {
      if (id == 4 || id == 5) return name;
      return id == 6 ? QStringLiteral("Other: ") + fMatlCmt : QString();
    };
    if (fCoverLayerTop == fCoverLayerBot) {
      if (fCoverLayerTop > 2)
        add(30, u'=' + coverName(fCoverLayerTop, CoverLayerTopName()) +
                    QStringLiteral(" cover layer on both sides"));
    } else {
      if (fCoverLayerTop > 2)
        add(30, u'=' + coverName(fCoverLayerTop, CoverLayerTopName()) +
                    QStringLiteral(" cover layer on top side"));
      if (fCoverLayerBot > 2)
        add(30, u'=' + coverName(fCoverLayerBot, CoverLayerBotName()) +
                    QStringLiteral(" cover layer on bottom side"));
    }
    // Indexed by fViaFilling - 1, so the order must follow the codes set in ApplyComment: 1 is
    // tented, 3 plugged, 5 filled and 7 capped.
    static const char* const kViaTexts[] = {
        "=Tented vias",         "=Tented and covered vias", "=Plugged vias",
        "=Plugged and covered vias", "=Filled vias",        "=Filled and covered vias",
        "=Filled and metal-capped vias"};
    // The range check keeps 0, meaning no protection, and codes beyond the table from indexing
    // outside it.
    if (fViaFilling >= 1 && fViaFilling <= 7) add(7, QString::fromLatin1(kViaTexts[fViaFilling - 1]));
    if (fNoShave) add(33, QStringLiteral("=Copper shaving not allowed"));
    // The absence of the flag is what gets printed here, so a product just reset by ClearForMerge
    // reports that no test is needed.
    if (!fEltest) add(11, QStringLiteral("=Eltest is not required"));
    // Class 2 prints nothing, and code 4 stands for class 2+.
    if (fIPCClass == 3) add(13, QStringLiteral("=Manufacture and test as Performance Class 3"));
    if (fIPCClass == 4) add(24, QStringLiteral("=Manufacture and test as Performance Class 2+"));
    if (fIPCClass == 1) add(14, QStringLiteral("=Manufacture and test as Performance Class 1"));
    if (fImpCtl) add(15, QStringLiteral("=Impedance control is required"));
    if (fNoXOut) add(16, QStringLiteral("=No X-out of boards in customer panel"));
    if (fMeasureHoleCu) add(22, QStringLiteral("=Measure hole wall Cu thickness"));
    if (fMeasureSolder) add(23, QStringLiteral("=Measure solder mask thickness over copper"));
    // Values up to and including 20 add no line; 25 does, under the same category as the hole wall
    // measurement.
    if (fHolePlating > 20)
      add(22, QStringLiteral("=Minimum hole wall Cu thickness is ") + IntToStr(fHolePlating) +
                  QStringLiteral("µm"));
    if (fPkg1601) add(21, QStringLiteral("=Shipment must be packed in accordance with IPC-1602"));
  }
  // The last line is terminated as well, so further lines can be appended directly, while an empty
  // list gives an empty string and not a lone line break.
  return lines.isEmpty() ? QString() : lines.join(kCRLF) + kCRLF;
}
