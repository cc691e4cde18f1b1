/*
 * Checks that two board documents hold the same data by walking both trees in step and reporting
 * each difference as a GoogleTest failure. Control goes down from the board to its step, then to
 * layers, aperture tables and features; a panel leads back into the step comparison for each board
 * it holds. The three flags set at construction are the only state and decide which fields are
 * left out. A text path is extended at each level, so a failure names the place, such as
 * "board/step/layer 0/set 2/feature 5". Aperture tables are compared before the features that
 * refer to them, because features are matched by table position.
 */
#pragma once

// Compares two board documents record by record: every stored field of the board, its step or
// panel, layers, aperture tables, sets, features, contours, placed copies and change history.
// References are compared by position (a feature's aperture by its index in its own table, a
// copy's board by its index among the panel's boards), so a copy or a board read back compares
// equal to its source although its objects are others. IDs are compared only when asked.
// A copy (Clone) is compared without what copying does not keep: the copy's apertures carry
// their source's ID in tag and name, its features their source's ID in the tag, and sets and
// slots start afresh in their attributes and closing flags, and tabs without their names.
// A copy (Copy) also holds what a step keeps in memory only: its boxes, keep-out contour and load
// stage; a copy read back (CopyReadBack) is compared as a copy without these.

#include "board/QelChangeDef.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelFeText.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "geometry/QelBase.h"
#include "geometry/QelBasePolygon.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace boardmodel {

// The flags do not change after construction, so one object can compare several pairs of the same
// kind. The comparing methods return void because GoogleTest's ASSERT macros leave the method with
// a plain return.
class Compare {
public:
  enum Kind { ReadBack, Copy, CopyReadBack };
  // ReadBack clears both fCopy and fInMemory, Copy sets both, and CopyReadBack sets only fCopy.
  // The kind itself is not kept, so a new kind must be expressed through these two flags.
  explicit Compare(bool sameIDs, Kind kind = ReadBack)
      : fSameIDs(sameIDs), fCopy(kind != ReadBack), fInMemory(kind == Copy) {}

  // Both boards must have a step, since the references passed on are made by dereferencing it. If
  // either is null the method ends there and the change history is not compared.
  void Board(const TQelBoard& a, const TQelBoard& b) {
    Object(a, b, "board");
    ASSERT_NE(a.Step(), nullptr);
    ASSERT_NE(b.Step(), nullptr);
    Step(*a.Step(), *b.Step(), "board/step");
    // Equal counts keep the index valid in both lists. An ASSERT leaves only the method it stands
    // in: when the set counts of one layer differ, the rest of that layer is skipped, but the
    // caller's loop still goes on to the next layer.
    ASSERT_EQ(a.FChanges.Count(), b.FChanges.Count()) << "board changes";
    for (qsizetype i = 0; i < a.FChanges.Count(); ++i) {
      const std::string at = "change " + std::to_string(i);
      const TQelChangeDef& x = *a.FChanges.GetItem(i);
      const TQelChangeDef& y = *b.FChanges.GetItem(i);
      Object(x, y, at);
      EXPECT_EQ(x.AppBuild(), y.AppBuild()) << at;
      EXPECT_EQ(x.AppID(), y.AppID()) << at;
      EXPECT_EQ(x.Style(), y.Style()) << at;
      EXPECT_EQ(x.Detail(), y.Detail()) << at;
      EXPECT_EQ(x.FSummary, y.FSummary) << at;
      EXPECT_EQ(x.TimeStamp(), y.TimeStamp()) << at;
      EXPECT_EQ(x.UserID(), y.UserID()) << at;
      EXPECT_EQ(x.FUserName, y.FUserName) << at;
    }
  }

  // Can also be called directly for a single step, with any starting path. Panel calls it again
  // for each board it holds, so a board inside a panel gets the same checks as one standing alone.
  void Step(const TQelStepItem& a, const TQelStepItem& b, const std::string& at) {
    Object(a, b, at);
    Contour(a.FProfileRoute, b.FProfileRoute, at + " route");
    Contour(a.FProfile, b.FProfile, at + " profile");
    // Only a copy still in memory is checked here. For a panel, Panel compares the bounding box in
    // all kinds, and the route box and keep-out contour when the kind is ReadBack.
    if (fInMemory) {
      EXPECT_EQ(a.BoundBox(), b.BoundBox()) << at << " bound box";
      EXPECT_EQ(a.RouteBox(), b.RouteBox()) << at << " route box";
      EXPECT_EQ(a.KeepOutBox(), b.KeepOutBox()) << at << " keep-out box";
      EXPECT_EQ(a.LoadStage(), b.LoadStage()) << at << " load stage";
      // The last argument turns off the ID check for this contour even when IDs were asked for.
      Contour(a.FProfileKeepOut, b.FProfileKeepOut, at + " keep-out", false);
    }
    ASSERT_EQ(a.FLayers.Count(), b.FLayers.Count()) << at << " layers";
    for (qsizetype i = 0; i < a.FLayers.Count(); ++i)
      Layer(*a.FLayers.GetItem(i), *b.FLayers.GetItem(i), at + "/layer " + std::to_string(i));
    // The panel part is found by the object's actual type, not by a flag. Both casts must succeed
    // or both must fail; after that assertion, testing pa alone is enough to dereference pb as
    // well.
    const auto* pa = dynamic_cast<const TQelStepContainer*>(&a);
    const auto* pb = dynamic_cast<const TQelStepContainer*>(&b);
    ASSERT_EQ(pa == nullptr, pb == nullptr) << at << " panel or board";
    if (pa) Panel(*pa, *pb, at);
  }

private:
  // The common part of nearly every record. The tag is left out here; records whose tag matters go
  // through Tagged instead.
  void Object(const TQelObject& a, const TQelObject& b, const std::string& at) {
    EXPECT_EQ(a.ClassID(), b.ClassID()) << at;
    EXPECT_EQ(a.Name(), b.Name()) << at;
    if (fSameIDs) {
      EXPECT_EQ(a.ID(), b.ID()) << at;
    }
  }
  // Adds the tag to the common check, except for copies, whose tag holds the source's ID and so
  // differs from the source's own tag.
  void Tagged(const TQelObject& a, const TQelObject& b, const std::string& at) {
    Object(a, b, at);
    if (!fCopy) {
      EXPECT_EQ(a.Tag(), b.Tag()) << at << " tag";
    }
  }

  // A contour drawn again from a box (not stored) has IDs of its own.
  void Contour(const TQelListPolyStep& a, const TQelListPolyStep& b, const std::string& at,
               bool stored = true) {
    // Steps are matched by position, so the same outline beginning at another step does not count
    // as equal.
    ASSERT_EQ(a.Count(), b.Count()) << at << " steps";
    for (qsizetype i = 0; i < a.Count(); ++i) {
      const TQelPolyStepItem& x = *a.GetItem(i);
      const TQelPolyStepItem& y = *b.GetItem(i);
      const std::string s = at + " step " + std::to_string(i);
      // Both conditions are needed: the caller must have asked for IDs, and the contour must be
      // one whose step IDs are kept.
      if (fSameIDs && stored) {
        EXPECT_EQ(x.ID(), y.ID()) << s;
      }
      EXPECT_EQ(x.PolyStepType(), y.PolyStepType()) << s;
      EXPECT_EQ(x.EndLocation, y.EndLocation) << s;
      // The centre has a meaning only for an arc, so it is not compared for other steps. Testing x
      // alone is enough to report a mixed pair, as the step types were compared above.
      if (x.IsArc()) {
        EXPECT_EQ(x.Center, y.Center) << s;
      }
    }
  }
  void Polygon(const TQelPolygon& a, const TQelPolygon& b, const std::string& at) {
    Object(a, b, at);
    // The steps are compared by their end points, so the start is the one corner the contour loop
    // would not reach. Without this line, two polygons differing only in where the first step
    // begins would pass.
    EXPECT_EQ(a.Start, b.Start) << at << " start";
    Contour(a.Segments(), b.Segments(), at);
  }
  // Cut-outs are paired by index: the same holes stored in another order are reported as
  // differences.
  void Region(const TQelPolygonAdv& a, const TQelPolygonAdv& b, const std::string& at) {
    Object(a, b, at);
    Polygon(a.Outer(), b.Outer(), at + " outer");
    ASSERT_EQ(a.CutOuts().Count(), b.CutOuts().Count()) << at << " cut-outs";
    for (qsizetype i = 0; i < a.CutOuts().Count(); ++i)
      Polygon(*a.CutOuts().GetItem(i), *b.CutOuts().GetItem(i),
              at + " cut-out " + std::to_string(i));
  }
  // Two missing outlines count as equal. If only one is missing the comparison stops here, before
  // either pointer is dereferenced.
  void Outline(const TQelPolygon* a, const TQelPolygon* b, const std::string& at) {
    ASSERT_EQ(a == nullptr, b == nullptr) << at;
    if (a) Polygon(*a, *b, at);
  }

  void Layer(const TQelLayerItem& a, const TQelLayerItem& b, const std::string& at) {
    Object(a, b, at);
    EXPECT_EQ(a.LayerID(), b.LayerID()) << at;
    // Must cover the whole table, because features below compare only their aperture's index.
    // Index 3 on both sides means the same aperture only if entry 3 has been found equal in both
    // tables.
    Shapes(a.FShapes, b.FShapes, at);
    ASSERT_EQ(a.FSets.Count(), b.FSets.Count()) << at << " sets";
    for (qsizetype s = 0; s < a.FSets.Count(); ++s) {
      const TQelSetItem& x = *a.FSets.GetItem(s);
      const TQelSetItem& y = *b.FSets.GetItem(s);
      const std::string set = at + "/set " + std::to_string(s);
      Object(x, y, set);
      EXPECT_EQ(x.FColor, y.FColor) << set;
      if (!fCopy) {
        EXPECT_EQ(x.FAttr, y.FAttr) << set;
      }
      // Each side gets the table of its own layer, as an aperture pointer can be looked up only in
      // the list that owns it.
      Features(x.FFeatures, y.FFeatures, a.FShapes, b.FShapes, set);
    }
  }

  void Shapes(const TQelListShape& a, const TQelListShape& b, const std::string& at) {
    ASSERT_EQ(a.Count(), b.Count()) << at << " shapes";
    for (qsizetype i = 0; i < a.Count(); ++i)
      Shape(*a.GetItem(i), *b.GetItem(i), at + "/shape " + std::to_string(i));
  }

  // The type tests below are separate ifs, not an else chain, so a shape passes through each block
  // whose type it has, base types included. A new shape type needs a block here for its own
  // fields, or differences in them go unreported.
  void Shape(const TQelShape& a, const TQelShape& b, const std::string& at) {
    // For a copy only the class is checked, not the name or tag, and not the ID even when IDs were
    // asked for. Purpose and attributes are still compared for all kinds.
    if (fCopy) {
      EXPECT_EQ(a.ClassID(), b.ClassID()) << at;
    } else {
      Tagged(a, b, at);
    }
    EXPECT_EQ(a.Purpose, b.Purpose) << at;
    EXPECT_EQ(a.Attr, b.Attr) << at;
    if (const auto* x = dynamic_cast<const TQelShPrimitive*>(&a)) {
      const auto* y = dynamic_cast<const TQelShPrimitive*>(&b);
      ASSERT_NE(y, nullptr) << at;
      EXPECT_EQ(x->Width(), y->Width()) << at;
      EXPECT_EQ(x->Rotation(), y->Rotation()) << at;
      EXPECT_EQ(x->Style(), y->Style()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelShDonut*>(&a)) {
      const auto* y = static_cast<const TQelShDonut*>(&b);
      EXPECT_EQ(x->Inner(), y->Inner()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelShThermal*>(&a)) {
      const auto* y = static_cast<const TQelShThermal*>(&b);
      EXPECT_EQ(x->SpokeWidth(), y->SpokeWidth()) << at;
      EXPECT_EQ(x->SpokeCount(), y->SpokeCount()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelShRect*>(&a)) {
      const auto* y = static_cast<const TQelShRect*>(&b);
      EXPECT_EQ(x->Height(), y->Height()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelShRounded*>(&a)) {
      const auto* y = static_cast<const TQelShRounded*>(&b);
      EXPECT_EQ(x->Cut(), y->Cut()) << at;
      EXPECT_EQ(x->SW(), y->SW()) << at;
      EXPECT_EQ(x->SE(), y->SE()) << at;
      EXPECT_EQ(x->NE(), y->NE()) << at;
      EXPECT_EQ(x->NW(), y->NW()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelShMoire*>(&a)) {
      const auto* y = static_cast<const TQelShMoire*>(&b);
      EXPECT_EQ(x->RingWidth(), y->RingWidth()) << at;
      EXPECT_EQ(x->RingGap(), y->RingGap()) << at;
      EXPECT_EQ(x->RingCount(), y->RingCount()) << at;
      EXPECT_EQ(x->SpokeWidth(), y->SpokeWidth()) << at;
      EXPECT_EQ(x->SpokeLength(), y->SpokeLength()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelShDrillTool*>(&a)) {
      const auto* y = static_cast<const TQelShDrillTool*>(&b);
      EXPECT_EQ(x->Width(), y->Width()) << at;
      EXPECT_EQ(x->OrigWidth(), y->OrigWidth()) << at;
      EXPECT_EQ(x->Style(), y->Style()) << at;
      EXPECT_EQ(x->TolPlus(), y->TolPlus()) << at;
      EXPECT_EQ(x->TolMinus(), y->TolMinus()) << at;
      EXPECT_EQ(x->Depth(), y->Depth()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelShPolygonShape*>(&a))
      Region(x->Polygon(), static_cast<const TQelShPolygonShape&>(b).Polygon(), at);
    // A user shape is built from other shapes, so its primitives go back through Shapes and may
    // themselves be user shapes. The path then reads like "shape 3 primitives/shape 0". Locations
    // are compared in order, after a check that both lists are equally long.
    if (const auto* x = dynamic_cast<const TQelShUserShape*>(&a)) {
      const auto* y = static_cast<const TQelShUserShape*>(&b);
      Shapes(x->Prims(), y->Prims(), at + " primitives");
      ASSERT_EQ(x->Locs().Count(), y->Locs().Count()) << at;
      for (qsizetype i = 0; i < x->Locs().Count(); ++i)
        EXPECT_EQ(x->Locs().GetPoint(i), y->Locs().GetPoint(i)) << at << " location " << i;
      EXPECT_EQ(x->Exps(), y->Exps()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelShFont*>(&a)) {
      const auto* y = static_cast<const TQelShFont*>(&b);
      EXPECT_EQ(x->CellHeight(), y->CellHeight()) << at;
      EXPECT_EQ(x->Style(), y->Style()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelShTab*>(&a)) {
      const auto* y = static_cast<const TQelShTab*>(&b);
      EXPECT_EQ(x->Width(), y->Width()) << at;
      EXPECT_EQ(x->HoleDia(), y->HoleDia()) << at;
      EXPECT_EQ(x->HoleSpacing(), y->HoleSpacing()) << at;
      EXPECT_EQ(x->HoleOffset(), y->HoleOffset()) << at;
      EXPECT_EQ(x->Offset(), y->Offset()) << at;
      EXPECT_EQ(x->OffsetWidth(), y->OffsetWidth()) << at;
    }
  }

  // Serves sets, component pins and the tabs of placed copies. The caller must pass the tables
  // these features take their apertures from: the layer's for sets and pins, the panel's tab
  // shapes for tabs.
  void Features(const TQelListFeature& a,
                const TQelListFeature& b,
                const TQelListShape& shapesA,
                const TQelListShape& shapesB,
                const std::string& at) {
    ASSERT_EQ(a.Count(), b.Count()) << at << " features";
    for (qsizetype i = 0; i < a.Count(); ++i)
      Feature(*a.GetItem(i), *b.GetItem(i), shapesA, shapesB, at + "/feature " + std::to_string(i));
  }

  // A feature without an aperture gets position -2, which is no valid index. Two such features
  // therefore match, while one without an aperture against one using entry 0 fails as -2 against
  // 0. As with shapes, the type blocks are independent, and fields of a derived feature are
  // compared in addition to the common ones.
  void Feature(const TQelFeature& a,
               const TQelFeature& b,
               const TQelListShape& shapesA,
               const TQelListShape& shapesB,
               const std::string& at) {
    // Tabs are the exception among copied features: others still have their name compared, and
    // their ID if asked, through Tagged.
    if (fCopy && dynamic_cast<const TQelFeTabItem*>(&a)) {
      EXPECT_EQ(a.ClassID(), b.ClassID()) << at;  // a tab's copy goes without its name
    } else {
      Tagged(a, b, at);
    }
    EXPECT_EQ(a.Location(), b.Location()) << at;
    // The aperture by its place in the table each feature reads its shape from.
    EXPECT_EQ(a.Shape() ? shapesA.IndexOf(a.Shape()) : -2,
              b.Shape() ? shapesB.IndexOf(b.Shape()) : -2)
        << at << " aperture";
    EXPECT_EQ(a.Des(), b.Des()) << at;
    EXPECT_EQ(a.NetName(), b.NetName()) << at;
    EXPECT_EQ(a.PinName(), b.PinName()) << at;
    EXPECT_EQ(a.PinNr(), b.PinNr()) << at;
    EXPECT_EQ(a.Attr(), b.Attr()) << at;
    if (const auto* x = dynamic_cast<const TQelFeMech*>(&a)) {
      EXPECT_EQ(x->Plating(), static_cast<const TQelFeMech&>(b).Plating()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelFeSegment*>(&a)) {
      EXPECT_EQ(x->EndLocation(), static_cast<const TQelFeSegment&>(b).EndLocation()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelFeArc*>(&a)) {
      const auto* y = static_cast<const TQelFeArc*>(&b);
      EXPECT_EQ(x->Center(), y->Center()) << at;
      EXPECT_EQ(x->ClockWise(), y->ClockWise()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelFePolygonItem*>(&a)) {
      const auto* y = static_cast<const TQelFePolygonItem*>(&b);
      EXPECT_EQ(x->Purpose(), y->Purpose()) << at;
      Region(x->Polygon(), y->Polygon(), at + " region");
    }
    if (const auto* x = dynamic_cast<const TQelFeSlotItem*>(&a)) {
      const auto* y = static_cast<const TQelFeSlotItem*>(&b);
      Contour(x->Segments(), y->Segments(), at + " path");
    }
    // The path itself is compared above for all kinds; only the closing flag and direction are
    // left out for copies. The const_cast is there because the direction getter is not const, so
    // it can update the slot while comparing.
    if (const auto* x = dynamic_cast<const TQelFeSlotItem*>(&a); x && !fCopy) {
      const auto* y = static_cast<const TQelFeSlotItem*>(&b);
      EXPECT_EQ(x->OriginallyClosed(), y->OriginallyClosed()) << at;
      // The getter settles the direction of a closed path from its steps.
      EXPECT_EQ(const_cast<TQelFeSlotItem*>(x)->IsClockwise(),
                const_cast<TQelFeSlotItem*>(y)->IsClockwise())
          << at;
    }
    if (const auto* x = dynamic_cast<const TQelFeTextItem*>(&a)) {
      const auto* y = static_cast<const TQelFeTextItem*>(&b);
      EXPECT_EQ(x->Mirrored(), y->Mirrored()) << at;
      EXPECT_EQ(x->Rotation(), y->Rotation()) << at;
      EXPECT_EQ(x->Text(), y->Text()) << at;
    }
    if (const auto* x = dynamic_cast<const TQelFeTabItem*>(&a)) {
      const auto* y = static_cast<const TQelFeTabItem*>(&b);
      EXPECT_EQ(x->SlotAngle(), y->SlotAngle()) << at;
      EXPECT_EQ(x->SlotDirectCW(), y->SlotDirectCW()) << at;
      EXPECT_EQ(x->SlotOuter(), y->SlotOuter()) << at;
      EXPECT_EQ(x->SlotWidth(), y->SlotWidth()) << at;
      EXPECT_EQ(x->SlotArcCenter(), y->SlotArcCenter()) << at;
      EXPECT_EQ(x->PlacedManually(), y->PlacedManually()) << at;
      EXPECT_EQ(x->SlotLocation(), y->SlotLocation()) << at;
    }
    // A component is compared as a feature first and then by its own fields. The aperture tables
    // are handed on because its pins are features too.
    if (const auto* x = dynamic_cast<const TQelFeComponent*>(&a))
      Component(*x, static_cast<const TQelFeComponent&>(b), shapesA, shapesB, at);
  }

  // Called after Feature has compared the common fields, so only what a component adds is checked
  // here. The pins at the end go back through Features with the same layer tables, and their path
  // ends like "feature 4 pins/feature 0".
  void Component(const TQelFeComponent& a,
                 const TQelFeComponent& b,
                 const TQelListShape& shapesA,
                 const TQelListShape& shapesB,
                 const std::string& at) {
    EXPECT_EQ(a.Style(), b.Style()) << at;
    EXPECT_EQ(a.OkBom(), b.OkBom()) << at;
    EXPECT_EQ(a.OkPnp(), b.OkPnp()) << at;
    EXPECT_EQ(a.PnP(), b.PnP()) << at;
    EXPECT_EQ(a.DNP(), b.DNP()) << at;
    EXPECT_EQ(a.HasKey(), b.HasKey()) << at;
    EXPECT_EQ(a.Height(), b.Height()) << at;
    EXPECT_EQ(a.Rot(), b.Rot()) << at;
    EXPECT_EQ(a.SldrPass(), b.SldrPass()) << at;
    EXPECT_EQ(a.SldrTemp(), b.SldrTemp()) << at;
    EXPECT_EQ(a.SldrTime(), b.SldrTime()) << at;
    EXPECT_EQ(a.Alts(), b.Alts()) << at;
    EXPECT_EQ(a.FootprintName(), b.FootprintName()) << at;
    EXPECT_EQ(a.LibDescr(), b.LibDescr()) << at;
    EXPECT_EQ(a.LibName(), b.LibName()) << at;
    EXPECT_EQ(a.ManufName(), b.ManufName()) << at;
    EXPECT_EQ(a.ManufPN(), b.ManufPN()) << at;
    EXPECT_EQ(a.Mnt(), b.Mnt()) << at;
    EXPECT_EQ(a.Original(), b.Original()) << at;
    EXPECT_EQ(a.PkgDescr(), b.PkgDescr()) << at;
    EXPECT_EQ(a.PkgName(), b.PkgName()) << at;
    EXPECT_EQ(a.Suppliers(), b.Suppliers()) << at;
    EXPECT_EQ(a.UID(), b.UID()) << at;
    EXPECT_EQ(a.Value(), b.Value()) << at;
    Outline(a.OLBody(), b.OLBody(), at + " body");
    Outline(a.OLFoot(), b.OLFoot(), at + " footprint");
    Outline(a.OLLead(), b.OLLead(), at + " lead");
    Outline(a.OLYard(), b.OLYard(), at + " courtyard");
    Features(a.Pins(), b.Pins(), shapesA, shapesB, at + " pins");
  }

  // Runs at the end of Step, so the panel's own layers and contours have already been compared.
  // The boards come before the placed copies, which refer to them by index.
  void Panel(const TQelStepContainer& a, const TQelStepContainer& b, const std::string& at) {
    EXPECT_EQ(a.FCorners, b.FCorners) << at << " corners";
    // Checked for all kinds, unlike in Step, where a copy read back skips it.
    EXPECT_EQ(a.BoundBox(), b.BoundBox()) << at << " bound box";
    if (!fCopy) {  // a panel read back takes its size and keep-out contour from its stored box
      EXPECT_EQ(a.RouteBox(), b.RouteBox()) << at << " route box";
      Contour(a.FProfileKeepOut, b.FProfileKeepOut, at + " keep-out", false);
    }
    ASSERT_EQ(a.FEmbeddeds.Count(), b.FEmbeddeds.Count()) << at << " boards";
    for (qsizetype i = 0; i < a.FEmbeddeds.Count(); ++i) {
      // Checks only the second document: each of its boards must point to its own panel. A board
      // still pointing to the source panel would have equal fields but fail here.
      EXPECT_EQ(b.FEmbeddeds.GetItem(i)->Parent(), &b) << at << " board " << i << " parent";
      Step(*a.FEmbeddeds.GetItem(i), *b.FEmbeddeds.GetItem(i), at + "/board " + std::to_string(i));
    }
    // Must come before the placed copies, whose tabs are compared by their index in this table.
    Shapes(a.FTabShapes, b.FTabShapes, at + " tab shapes");
    ASSERT_EQ(a.FInstances.Count(), b.FInstances.Count()) << at << " copies";
    for (qsizetype i = 0; i < a.FInstances.Count(); ++i) {
      const TQelInstanceItem& x = *a.FInstances.GetItem(i);
      const TQelInstanceItem& y = *b.FInstances.GetItem(i);
      const std::string copy = at + "/copy " + std::to_string(i);
      Object(x, y, copy);
      EXPECT_EQ(x.Location(), y.Location()) << copy;
      EXPECT_EQ(x.Rotation(), y.Rotation()) << copy;
      EXPECT_EQ(x.Mirror(), y.Mirror()) << copy;
      // The boards were compared in order above, so equal indexes mean the same board. For
      // example, a copy placing board 1 matches only a copy that also places board 1 of its own
      // panel.
      EXPECT_EQ(a.FEmbeddeds.IndexOf(x.Step()), b.FEmbeddeds.IndexOf(y.Step())) << copy;
      // Tabs take their apertures from the panel's tab shapes, not from a layer, so those tables
      // are passed here.
      Features(x.FTabs, y.FTabs, a.FTabShapes, b.FTabShapes, copy);
    }
  }

  // Applies to records compared through Object and to stored contour steps; copied apertures and
  // copied tabs are exempt.
  bool fSameIDs;
  // Set for both copy kinds. It only ever leaves checks out.
  bool fCopy;
  // Set only together with fCopy, and unlike it adds checks.
  bool fInMemory;
};

}  // namespace boardmodel
