#pragma once

// Test and impedance coupons in a panel's frame: the impedance trace and coupon records with
// their validation, the board coupon record, and placing impedance and board coupons. The
// registration control coupon is the step's own PlaceCoupon.

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>
#include <vector>

class TQelLayerItem;
class TQelStepContainer;
class TQelStepItem;

// One impedance test structure: Style 0-6, or a negative validation code (FailMsg tells it).
struct TZTraceRec {
  int32_t Style = -1;
  int32_t Layer = 0;  // 1 = top copper, then the inner layers, the last number bottom copper
  int32_t Width = 0;  // nanometres
  int32_t Space = 0;  // nanometres; 0 for single traces
  bool Wing = false;  // on the coupon's second wing

  // "style,layers,signal layer,width µm,space µm[,T]"; layers only serves the validation.
  static TZTraceRec Create(const QString& s);
  QString FailMsg() const;
  // Whether t and this trace cannot share a wing.
  bool Conflict(const TZTraceRec& t) const;
  // Draws trace idx on lay about the pad origin ref, for the coupon's rotation.
  void PlaceTrace(TQelLayerItem& lay, TQelPoint ref, int rot, int idx, bool broadside) const;
  void PlaceAnnot(TQelLayerItem& lay, TQelPoint ref, int rot, int idx) const;
};

// The pad grid serves twelve traces, two rows each.
inline constexpr int ZCouponMaxTraces = 12;

struct TZCouponRec {
  std::vector<TZTraceRec> fTraces;

  // Appends a copy of t, valid or not: the editor composes the coupon from its whole list, and
  // PlaceZCoupon refuses an invalid or a thirteenth trace, with its message, before drawing.
  void Add(const TZTraceRec& t) { fTraces.push_back(t); }
  void Clear() { fTraces.clear(); }
  int Count() const { return static_cast<int>(fTraces.size()); }
  // Outside the array: the record of "-1,0,0,0".
  TZTraceRec Trace(int Index) const;
  bool GetHasWing() const;
};

struct TBrdCouponRec {
  QString ProdNr;
  TQelBox Box;
  int32_t Rot = 0;  // quarter turns 0-3

  void IncRot() { Rot = (Rot + 1) % 4; }
  // The extent for the pointer outline, signs showing the direction it grows from the pointer.
  TQelPoint Dim() const;
};

// Finds the place of an impedance coupon on the panel's edge nearest to ALocation and, unless
// GetVldLocOnly, draws it. A trace on a signal layer the panel lacks refuses the coupon, with
// the reason in Message.
bool PlaceZCoupon(TQelStepContainer& APanel,
                  TQelPoint& ALocation,
                  const TZCouponRec& Coupon,
                  TQelPoint Slots,
                  bool GetVldLocOnly,
                  QString* Message = nullptr);

// Moves the content of AStep (a coupon board placed in panel coordinates) into the panel's
// "BrdCoupon" sets; false, with nothing changed, when it leaves the panel or meets a board.
bool PlaceFrameBrdCoupon(TQelStepContainer& APanel, TQelStepItem& AStep);
