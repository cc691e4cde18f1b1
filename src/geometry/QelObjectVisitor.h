#pragma once

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>
#include <memory>

// Every class the visitor reaches; most are completed by the board-model units.
class TQelFeArc;
class TQelFeature;
class TQelFeComponent;
class TQelFeHoleItem;
class TQelFeLine;
class TQelFePadItem;
class TQelFePolygonItem;
class TQelFeSegment;
class TQelFeSlotItem;
class TQelFeTabItem;
class TQelFeTextItem;
class TQelInstanceItem;
class TQelLayerItem;
class TQelListLayer;
class TQelPolygon;
class TQelPolygonAdv;
class TQelSetItem;
class TQelShape;
class TQelShBasic;
class TQelShDonut;
class TQelShDrillTool;
class TQelShMoire;
class TQelShPolygonShape;
class TQelShRect;
class TQelShRounded;
class TQelShTab;
class TQelShThermal;
class TQelShUserShape;
class TQelStepContainer;
class TQelStepItem;

// The form of a primitive aperture; the ordinal is stored.
enum TQelShapeEnum : uint8_t {
  ShChamfer, ShRound, ShDiamond, ShEllipse, ShHexagon, ShMoire, ShOctagon, ShOval, ShRect, ShSquare,
  ShTriangle, ShPnp, ShVirtual,
};

enum TQelShapeStyleEnum : uint8_t {
  ShsShape, ShsChamfer, ShsRound, ShsDiamond, ShsEllipse, ShsHexagon, ShsMoire, ShsOctagon, ShsOval,
  ShsOval90, ShsRect, ShsSquare, ShsTriangle, ShsPnp, ShsVirtual, ShsRoundedRect, ShsBrush,
  ShsButterfly, ShsDonut, ShsThermal, ShsDrillTool, ShsPolygonShape, ShsUserShape, ShsFont, ShsTab,
  ShsBowTie, ShsHomePlate, ShsSplitArray, ShsSplitCross,
};

// The base of every aperture and tool of a layer's aperture table.
class TQelShape : public TQelItem {
public:
  TQelShape() = default;

  QString Attr;     // a free attribute text
  QString Purpose;  // the X2 ".AperFunction" value; empty when none is known

  QString StyleDescr() const { return GetStyleDescr(); }
  TQelShapeStyleEnum ShapeStyle() const { return GetShapeStyle(); }
  int32_t Radius() const { return GetRadius(); }

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;  // header, then Purpose before Attr
  QString ToString() const override;

  virtual QString GetStyleDescr() const;
  virtual TQelShapeStyleEnum GetShapeStyle() const;
  virtual int32_t GetRadius() const;
  virtual int64_t Area() const;
  // A new aperture of the same kind, rotated and mirrored; the base raises EAssertionFailed.
  virtual std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const;
  virtual bool ChangeArea(int32_t APercentage);
  virtual bool ChangesOnRotation(double ARotation) const;
  virtual int32_t MinPadWidth(bool IsNeg) const;
  virtual void Compensate(int32_t Addsize);
  virtual void Mirror(bool AXMirror);
  // The base applies quarter turns only (90, 180, 270 degrees), through Rotate90.
  virtual void Rotate(double ARotation);
  virtual void Rotate90(bool CCW);
  virtual void Scale(double AFactor);

protected:
  TQelShape(const TQelShape& ASource);  // a fresh ID; Attr and Purpose copied
};

// One operation per visited class, in alphabetical order. An accept calls exactly one operation
// on its own object; traversal into children is the visitor's business.
class TQelObjectVisitor {
public:
  virtual ~TQelObjectVisitor() = default;

  virtual void VisitQelFeArc(TQelFeArc& AObject) = 0;
  virtual void VisitQelFeature(TQelFeature& AObject) = 0;  // also TQelFeMech, TQelFeArt, TQelFePath
  virtual void VisitQelFeComponent(TQelFeComponent& AObject) = 0;
  virtual void VisitQelFeHoleItem(TQelFeHoleItem& AObject) = 0;
  virtual void VisitQelFeLine(TQelFeLine& AObject) = 0;
  virtual void VisitQelFePadItem(TQelFePadItem& AObject) = 0;
  virtual void VisitQelFePolygonItem(TQelFePolygonItem& AObject) = 0;
  virtual void VisitQelFeSegment(TQelFeSegment& AObject) = 0;
  virtual void VisitQelFeSlotItem(TQelFeSlotItem& AObject) = 0;
  virtual void VisitQelFeTabItem(TQelFeTabItem& AObject) = 0;
  virtual void VisitQelFeTextItem(TQelFeTextItem& AObject) = 0;
  virtual void VisitQelInstanceItem(TQelInstanceItem& AObject) = 0;
  virtual void VisitQelLayerItem(TQelLayerItem& AObject) = 0;
  virtual void VisitQelList(TQelList& AObject) = 0;  // and the typed lists but TQelListLayer
  virtual void VisitQelListLayer(TQelListLayer& AObject) = 0;
  // Also TQelItem, TQelPolyStepItem, TQelCollection, TQelBoard, TQelRuleDef, TQelFinishDef,
  // TQelChangeDef.
  virtual void VisitQelObject(TQelObject& AObject) = 0;
  virtual void VisitQelPolygon(TQelPolygon& AObject) = 0;
  virtual void VisitQelPolygonAdv(TQelPolygonAdv& AObject) = 0;
  virtual void VisitQelSetItem(TQelSetItem& AObject) = 0;
  virtual void VisitQelShape(TQelShape& AObject) = 0;  // also TQelShPrimitive, TQelShBrush, TQelShFont
  virtual void VisitQelShBasic(TQelShBasic& AObject) = 0;
  virtual void VisitQelShDonut(TQelShDonut& AObject) = 0;
  virtual void VisitQelShDrillTool(TQelShDrillTool& AObject) = 0;
  virtual void VisitQelShMoire(TQelShMoire& AObject) = 0;
  virtual void VisitQelShPolygonShape(TQelShPolygonShape& AObject) = 0;
  virtual void VisitQelShRect(TQelShRect& AObject) = 0;
  virtual void VisitQelShRounded(TQelShRounded& AObject) = 0;
  virtual void VisitQelShTab(TQelShTab& AObject) = 0;
  virtual void VisitQelShThermal(TQelShThermal& AObject) = 0;
  virtual void VisitQelShUserShape(TQelShUserShape& AObject) = 0;
  virtual void VisitQelStepContainer(TQelStepContainer& AObject) = 0;
  virtual void VisitQelStepItem(TQelStepItem& AObject) = 0;
};
