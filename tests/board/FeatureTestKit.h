/*
 * Gives feature tests shapes whose answers are the plain values they were built with, and a
 * visitor that notes which operation an accept reached. The two factory functions derive box,
 * radius and area from a width or a width and height, so a shape can go to a feature with its box
 * already set. A visitor goes the other way: the test passes it to an object and afterwards
 * compares the text it holds with the expected operation name.
 */
#pragma once

// Apertures for feature tests that need nothing but a box, a style and a radius: the features
// only ever ask the shape base for these.

#include "geometry/QelObjectVisitor.h"

#include <QString>

#include <memory>

namespace featuretest {

// Nothing is derived or checked here, so a box, radius and area that contradict each other are
// returned as given.
class BoxShape : public TQelShape {
public:
  BoxShape(TQelBox ABox, TQelShapeStyleEnum AStyle, int32_t ARadius, int64_t AArea)
      : fStyle(AStyle), fRadius(ARadius), fArea(AArea) {
    // BoundBox belongs to the base class, so it cannot stand in the initializer list.
    BoundBox = ABox;
  }
  TQelShapeStyleEnum GetShapeStyle() const override { return fStyle; }
  int32_t GetRadius() const override { return fRadius; }
  int64_t Area() const override { return fArea; }

private:
  TQelShapeStyleEnum fStyle;
  int32_t fRadius;
  int64_t fArea;
};

// A round aperture of the given width, boxed like the primitive one: +- width div 2.
inline std::unique_ptr<BoxShape> roundShape(int32_t AWidth) {
  // Integer division drops an odd unit: a width of 5 gives r = 2 and a box 4 wide. The area is
  // passed as 0, so these shapes do not suit a test that reads Area().
  const int32_t r = AWidth / 2;
  return std::make_unique<BoxShape>(TQelBox(-r, -r, r, r), ShsRound, r, 0);
}

// A square-ish aperture: no radius.
inline std::unique_ptr<BoxShape> rectShape(int32_t AWidth, int32_t AHeight) {
  // The minus binds before the division, which truncates towards zero, so both sides match: a
  // width of 5 gives -2 and 2. The area is widened to 64 bits before multiplying, as 3000000 *
  // 2000000 would overflow 32 bits.
  return std::make_unique<BoxShape>(TQelBox(-AWidth / 2, -AHeight / 2, AWidth / 2, AHeight / 2),
                                    ShsRect, 0, int64_t(AWidth) * AHeight);
}

// Names the one operation an accept called.
class RecordingVisitor : public TQelObjectVisitor {
public:
  // Empty until the first visit. A later visit overwrites it, so a reused visitor shows the last
  // call.
  QString Called;
  // Each override writes its own name, so an object that lands in its base class's operation is
  // reported under the base's name.
  void VisitQelFeArc(TQelFeArc&) override { Called = "VisitQelFeArc"; }
  void VisitQelFeature(TQelFeature&) override { Called = "VisitQelFeature"; }
  void VisitQelFeComponent(TQelFeComponent&) override { Called = "VisitQelFeComponent"; }
  void VisitQelFeHoleItem(TQelFeHoleItem&) override { Called = "VisitQelFeHoleItem"; }
  void VisitQelFeLine(TQelFeLine&) override { Called = "VisitQelFeLine"; }
  void VisitQelFePadItem(TQelFePadItem&) override { Called = "VisitQelFePadItem"; }
  void VisitQelFePolygonItem(TQelFePolygonItem&) override { Called = "VisitQelFePolygonItem"; }
  void VisitQelFeSegment(TQelFeSegment&) override { Called = "VisitQelFeSegment"; }
  void VisitQelFeSlotItem(TQelFeSlotItem&) override { Called = "VisitQelFeSlotItem"; }
  void VisitQelFeTabItem(TQelFeTabItem&) override { Called = "VisitQelFeTabItem"; }
  void VisitQelFeTextItem(TQelFeTextItem&) override { Called = "VisitQelFeTextItem"; }
  void VisitQelInstanceItem(TQelInstanceItem&) override { Called = "VisitQelInstanceItem"; }
  void VisitQelLayerItem(TQelLayerItem&) override { Called = "VisitQelLayerItem"; }
  void VisitQelList(TQelList&) override { Called = "VisitQelList"; }
  void VisitQelListLayer(TQelListLayer&) override { Called = "VisitQelListLayer"; }
  void VisitQelObject(TQelObject&) override { Called = "VisitQelObject"; }
  void VisitQelPolygon(TQelPolygon&) override { Called = "VisitQelPolygon"; }
  void VisitQelPolygonAdv(TQelPolygonAdv&) override { Called = "VisitQelPolygonAdv"; }
  void VisitQelSetItem(TQelSetItem&) override { Called = "VisitQelSetItem"; }
  void VisitQelShape(TQelShape&) override { Called = "VisitQelShape"; }
  void VisitQelShBasic(TQelShBasic&) override { Called = "VisitQelShBasic"; }
  void VisitQelShDonut(TQelShDonut&) override { Called = "VisitQelShDonut"; }
  void VisitQelShDrillTool(TQelShDrillTool&) override { Called = "VisitQelShDrillTool"; }
  void VisitQelShMoire(TQelShMoire&) override { Called = "VisitQelShMoire"; }
  void VisitQelShPolygonShape(TQelShPolygonShape&) override { Called = "VisitQelShPolygonShape"; }
  void VisitQelShRect(TQelShRect&) override { Called = "VisitQelShRect"; }
  void VisitQelShRounded(TQelShRounded&) override { Called = "VisitQelShRounded"; }
  void VisitQelShTab(TQelShTab&) override { Called = "VisitQelShTab"; }
  void VisitQelShThermal(TQelShThermal&) override { Called = "VisitQelShThermal"; }
  void VisitQelShUserShape(TQelShUserShape&) override { Called = "VisitQelShUserShape"; }
  void VisitQelStepContainer(TQelStepContainer&) override { Called = "VisitQelStepContainer"; }
  void VisitQelStepItem(TQelStepItem&) override { Called = "VisitQelStepItem"; }
};

}  // namespace featuretest
