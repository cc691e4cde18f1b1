#pragma once

// An assembly component placed on a component layer: the bill-of-materials and pick-and-place
// data of one reference designator, its pins, up to four outlines and its solder limits.

#include "board/QelFeature.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;
class TQelListFeature;
class TQelPolygon;

// The ordinal is stored.
// clang-format off
enum TQelCompStyleEnum : uint8_t {
  csUndef, csOther, csCap, csConn, csDiode, csFid, csInduct, csIC, csMech, csRelay, csRes,
  csSwitch, csTrans, csCrystal, csFuse, csTestPt, csBatt, csPower,
};
// clang-format on

QString CompStyleToText(TQelCompStyleEnum AStyle);
// Empty gives csUndef; a known text (any case) its member; anything else csOther.
TQelCompStyleEnum TextToCompStyle(const QString& Text);

class TQelFeComponent final : public TQelFeature {
public:
  explicit TQelFeComponent(TQelPoint ALocation);
  // A deep copy: outlines, pins and lists are copied; Alert starts false.
  explicit TQelFeComponent(const TQelFeComponent& AFeature);
  ~TQelFeComponent() override;

  bool Alert() const noexcept { return fAlert; }
  void SetAlert(bool Value) noexcept { fAlert = Value; }
  QStringList& Alts() noexcept { return fAlts; }  // manufacturer=part number
  const QStringList& Alts() const noexcept { return fAlts; }
  QString AltList() const;  // lines ended by CR LF
  void SetAltList(const QString& Value);
  bool Bot() const noexcept { return fBot; }
  void SetBot(bool Value) noexcept { fBot = Value; }
  bool DNP() const noexcept { return fDNP; }
  void SetDNP(bool Value) noexcept { fDNP = Value; }
  const QString& FootprintName() const noexcept { return fFootprintName; }
  void SetFootprintName(const QString& Value) { fFootprintName = Value; }
  bool HasKey() const noexcept { return fHasKey; }
  void SetHasKey(bool Value) noexcept { fHasKey = Value; }
  float Height() const noexcept { return fHeight; }  // millimetres; 0 when not given
  void SetHeight(float Value) noexcept { fHeight = Value; }
  const QString& LibDescr() const noexcept { return fLibDescr; }
  void SetLibDescr(const QString& Value) { fLibDescr = Value; }
  const QString& LibName() const noexcept { return fLibName; }
  void SetLibName(const QString& Value) { fLibName = Value; }
  const QString& ManufName() const noexcept { return fManufName; }
  void SetManufName(const QString& Value) { fManufName = Value; }
  const QString& ManufPN() const noexcept { return fManufPN; }
  void SetManufPN(const QString& Value) { fManufPN = Value; }
  const QString& Mnt() const noexcept { return fMnt; }
  void SetMnt(const QString& Value) { fMnt = Value; }
  bool OkBom() const noexcept { return fOkBom; }
  void SetOkBom(bool Value) noexcept { fOkBom = Value; }
  bool OkPnp() const noexcept { return fOkPnP; }
  void SetOkPnp(bool Value) noexcept { fOkPnP = Value; }
  TQelPolygon* OLBody() const noexcept { return fOLBody.get(); }
  TQelPolygon* OLFoot() const noexcept { return fOLFoot.get(); }
  TQelPolygon* OLLead() const noexcept { return fOLLead.get(); }
  TQelPolygon* OLYard() const noexcept { return fOLYard.get(); }
  const QString& Original() const noexcept { return fOriginal; }
  void SetOriginal(const QString& Value) { fOriginal = Value; }
  // Pads relative to Location; with HasKey the first is pin 1.
  TQelListFeature& Pins() noexcept { return *fPins; }
  const TQelListFeature& Pins() const noexcept { return *fPins; }
  const QString& PkgDescr() const noexcept { return fPkgDescr; }
  void SetPkgDescr(const QString& Value) { fPkgDescr = Value; }
  const QString& PkgName() const noexcept { return fPkgName; }
  void SetPkgName(const QString& Value) { fPkgName = Value; }
  bool PnP() const noexcept { return fPnP; }
  void SetPnP(bool Value) noexcept { fPnP = Value; }
  float Rot() const noexcept { return fRot; }  // degrees counter-clockwise, [0, 360) by 0.1
  // NaN and infinities raise ERangeError ("Invalid rotation angle").
  void SetRot(double x);
  int32_t SldrPass() const noexcept { return fSldrPass; }
  void SetSldrPass(int32_t Value) noexcept { fSldrPass = Value; }
  float SldrTemp() const noexcept { return fSldrTemp; }  // degrees Celsius
  void SetSldrTemp(float Value) noexcept { fSldrTemp = Value; }
  int32_t SldrTime() const noexcept { return fSldrTime; }  // seconds
  void SetSldrTime(int32_t Value) noexcept { fSldrTime = Value; }
  TQelCompStyleEnum Style() const noexcept { return fStyle; }
  void SetStyle(TQelCompStyleEnum Value) noexcept { fStyle = Value; }
  QStringList& Suppliers() noexcept { return fSuppliers; }  // supplier=stock number
  const QStringList& Suppliers() const noexcept { return fSuppliers; }
  QString SupplierList() const;
  void SetSupplierList(const QString& Value);
  const QString& UID() const noexcept { return fUID; }
  void SetUID(const QString& Value) { fUID = Value; }
  const QString& Value() const noexcept { return fValue; }
  void SetValue(const QString& Value) { fValue = Value; }

  // Texts for people: numbers in the user's regional format.
  QString Extended() const;
  QString Flags() const;  // OkBom, OkPnp, DNP, PnP as "0"/"1"
  void SetFlags(const QString& Value);
  TQelBox PinBox() const;
  QString Rotation() const;
  QString Size() const;
  QString SldrText() const;

  // The kind is the first letter (any case): B body, C/Y courtyard, F/P footprint, L lead-to-lead.
  // An empty kind gives the first present of courtyard, footprint, lead-to-lead, body; any other
  // letter makes, stores and returns a lead-to-lead estimate from the pins (null without pins).
  TQelPolygon* GetOutline(const QString& s);
  // Takes ownership; an unknown kind frees Value.
  void SetOutline(const QString& s, std::unique_ptr<TQelPolygon> Value);
  // Whether s names an outline the component keeps (body, courtyard, footprint, lead-to-lead);
  // GetOutline of any other kind makes a lead-to-lead estimate from the pins.
  static bool KeepsOutline(const QString& s);
  bool HasOutline() const;
  // p is a board point; the first pin within (ex, ey) of it, bounds included.
  TQelFeature* GetPinAt(TQelPoint p, int32_t ex, int32_t ey) const;
  void MakePinKey(const TQelFeature* pin);
  bool SameComponent(const TQelFeComponent* AComponent) const;
  void GuessStyle();

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox() override;
  int64_t Area() const override;
  // Offset first, turned with the component about (0, 0), then mirrored in X.
  std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                     float ARotation,
                                     bool Mirrored) const override;
  void Mirror(int32_t AOrigin, bool AXMirror) override;
  void Offset(TQelPoint p) override;
  void Rotate(double ARotation) override;
  void Rotate90(bool ccw) override;
  void Scale(double AXFactor, double AYFactor) override;
  QString ToString() const override;

private:
  const TQelPolygon* firstOutline() const;  // the empty kind, without estimating
  std::unique_ptr<TQelPolygon>* outlineSlot(const QString& s);
  template <class F>
  void forEachOutline(F f);

  bool fAlert = false;
  QStringList fAlts;
  bool fBot = false;
  bool fDNP = false;
  QString fFootprintName;
  bool fHasKey = false;
  float fHeight = 0;
  QString fLibDescr;
  QString fLibName;
  QString fManufName;
  QString fManufPN;
  QString fMnt;
  bool fOkBom = false;
  bool fOkPnP = false;
  std::unique_ptr<TQelPolygon> fOLBody;
  std::unique_ptr<TQelPolygon> fOLFoot;
  std::unique_ptr<TQelPolygon> fOLLead;
  std::unique_ptr<TQelPolygon> fOLYard;
  QString fOriginal;
  std::unique_ptr<TQelListFeature> fPins;  // never null
  QString fPkgDescr;
  QString fPkgName;
  bool fPnP = false;
  float fRot = 0;
  int32_t fSldrPass = 0;
  float fSldrTemp = 0;
  int32_t fSldrTime = 0;
  TQelCompStyleEnum fStyle = csUndef;
  QStringList fSuppliers;
  QString fUID;
  QString fValue;
};
