/*
 * Fills the stencil records and answers questions about their lists; drawing and layer work are
 * left to others. A frame derives its generic and campaign flags once, on construction, from its
 * type and id. Adjustments are kept free of duplicates by a scan before adding. The fiducial list
 * works by side: marking an item as selected keeps it in the list but takes it out of the side's
 * count, and the two moving methods touch bottom items alone.
 */
#include "stencil/uStencilTypes.h"

#include "platform/Checked.h"
#include "platform/NumberFormat.h"

// Records of the stencil model: frames, log entries, adjustments and fiducials.

TStencilFrame::TStencilFrame(int32_t Id,
                             int32_t OwnerId,
                             int32_t DefThick,
                             int32_t DefRed,
                             int32_t FrameTypeId,
                             double SizeX,
                             double SizeY,
                             const QString& Name,
                             const QString& CompanyName,
                             bool Active,
                             bool LicensedFrame,
                             bool StoredLocal)
    : fId(Id),
      fOwnerId(OwnerId),
      fCompanyName(CompanyName),
      fName(Name),
      fSizeX(SizeX),
      fSizeY(SizeY),
      fDefThick(DefThick),
      fDefRed(DefRed),
      fFrameTypeId(FrameTypeId),
      fLicensedFrame(LicensedFrame),
      fActive(Active),
      fStoredLocal(StoredLocal) {
  // Frame system 7 takes any size; the frames 1, 2 and the campaign frame 10782 are generic too.
  fGeneric = FrameTypeId == 7;
  // These ids can only raise the flag: id 1 with type 3 is generic, and a type 7 frame stays
  // generic whatever its id.
  if (Id == 1 || Id == 2 || Id == 10782) fGeneric = true;
  if (Id == 10782) fCampaign = true;
}

TStencilSelection::TStencilSelection(const TQelBox& Box,
                                     const QString& Layer,
                                     int32_t Reduction,
                                     TSelectMode SelectionMode,
                                     const QString& SelectType)
    : fBox(Box),
      fSelectType(SelectType),
      fSelectionMode(SelectionMode),
      fReduction(Reduction),
      fLayer(Layer) {}

TStencilSelection::TStencilSelection(const TQelBox& Box,
                                     const QString& Description,
                                     const QString& Layer,
                                     int32_t Reduction,
                                     TSelectMode SelectionMode,
                                     const QString& SelectType)
    : TStencilSelection(Box, Layer, Reduction, SelectionMode, SelectType) {
  // Set in the body because a delegating constructor may have no other member initialisers.
  fDescription = Description;
}

void TStencilAdjustments::AddAdjust(bool TopSide, bool Fiducial, int32_t Adjustment, bool Local) {
  for (qsizetype i = 0; i < Adjustments.Count(); ++i) {
    const TStencilAdjustment* a = Adjustments.Items(i);
    if (a->fIsTopSide == TopSide && a->fIsFiducial == Fiducial && a->fIsLocal == Local &&
        a->fAdjustment == Adjustment)
      return;
  }
  // The constructor takes its arguments in another order than this method, and bool and int32_t
  // convert silently, so a swap here would still compile.
  Adjustments.Add(std::make_unique<TStencilAdjustment>(TopSide, Adjustment, Local, Fiducial));
}

TStFiducialItem* TStFiducialList::GetItem(qsizetype Index) const {
  return Index >= 0 && Index < Count() ? Items(Index) : nullptr;
}

// The first match in list order wins if an id occurs twice; no match gives null.
TStFiducialItem* TStFiducialList::GetItemByID(int32_t FeatId) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->FFeatId == FeatId) return Items(i);
  return nullptr;
}

void TStFiducialList::ClearSide(bool IsTop) {
  // Runs from the back, so a deletion shifts only items already checked; running forwards would
  // skip the neighbour of each deleted one.
  for (qsizetype i = Count() - 1; i >= 0; --i)
    if (Items(i)->FTop == IsTop) Delete(i);
}

int TStFiducialList::CountSide(bool IsTop) const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->FTop == IsTop && !Items(i)->FSelected) ++n;
  return n;
}

// Marks every item of the side at exactly this point, with no tolerance, and leaves earlier marks
// in place.
void TStFiducialList::SetPositionAsSelected(bool IsTop, TQelPoint Position) {
  for (qsizetype i = 0; i < Count(); ++i) {
    TStFiducialItem* f = Items(i);
    if (f->FTop == IsTop && f->FLocation == Position) f->FSelected = true;
  }
}

void TStFiducialList::SetFeatIdAsSelected(int32_t FeatId) {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->FFeatId == FeatId) Items(i)->FSelected = true;
}

// Must run before Offset: a shift applied first would be mirrored along with the position.
void TStFiducialList::MirrorBottomSide(bool XAxis) {
  for (qsizetype i = 0; i < Count(); ++i)
    if (!Items(i)->FTop) Items(i)->FLocation.Mirror(0, XAxis);
}

void TStFiducialList::Offset(TQelPoint P) {
  for (qsizetype i = 0; i < Count(); ++i) {
    TStFiducialItem* f = Items(i);
    if (!f->FTop) f->FLocation = TQelPoint(checkedAdd(f->FLocation.X, P.X), checkedAdd(f->FLocation.Y, P.Y));
  }
}

QString TStFiducialList::Print() const {
  QStringList lines;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TStFiducialItem* f = Items(i);
    // Dividing by the double 1e6 keeps the fraction: 1500000 becomes 1.5.
    lines << QStringLiteral("X:") + FloatToStr(f->FLocation.X / 1e6) + QStringLiteral(" Y:") +
                 FloatToStr(f->FLocation.Y / 1e6) + (f->FTop ? QStringLiteral(" Top") : QStringLiteral(" Bot")) +
                 (f->FSelected ? QStringLiteral(" Sel") : QStringLiteral(" Not sel"));
  }
  // The break stands between lines only, so an empty list gives an empty text.
  return lines.join(QStringLiteral("\r\n"));
}
