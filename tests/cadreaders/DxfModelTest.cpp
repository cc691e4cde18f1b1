/*
 * Tests the drawing model behind DXF files from its arithmetic up to whole files. The first tests
 * check bulges, plane matrices, number texts, lists and extents on objects built directly. Later
 * ones send data through files: entities are written with write_to_DXF and read by ezdxf, a file
 * made by ezdxf is read into the model, and small DXF texts put together from group pairs go
 * through readDxf. What was read is then picked out of the image's layers and lists. Tests that
 * change the default locale, the number format or the message handler put it back afterwards.
 */
#include "cadreaders/DXF_structs.h"
#include "cadreaders/DXF_Utils.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"

#include "DxfTestKit.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace {

// Exact up to rounding noise. z defaults to 0, so a flat point that picks up a height fails as
// well.
void expectPoint(const TDxfPoint3D& got, double x, double y, double z = 0) {
  EXPECT_NEAR(got.x, x, 1e-12);
  EXPECT_NEAR(got.y, y, 1e-12);
  EXPECT_NEAR(got.z, z, 1e-12);
}

// Reads a drawing from memory. The buffer is gone on return, so the image must have taken in all
// it needs by then; the reader's remarks are left in report.
std::unique_ptr<TDxfImage> readDxf(const QByteArray& text, QStringList* report) {
  QBuffer buffer;
  buffer.setData(text);
  buffer.open(QIODevice::ReadOnly);
  return TDxfImage::create_from_stream(buffer, report, QStringLiteral("drawing.dxf"));
}

// Collects the entities of one class in the order of layers and lists. The pointers still belong
// to the image, so they must not be used after it is gone.
template <typename T>
std::vector<T*> entitiesOf(const TDxfImage& image) {
  std::vector<T*> out;
  for (const auto& layer : image.layer_lists)
    for (const auto& list : layer->EntityLists)
      for (const auto& e : list->entities)
        if (auto* t = dynamic_cast<T*>(e.get())) out.push_back(t);
  return out;
}

// One VERTEX record on layer 0. The pairs in more follow the flags, which is how a face record
// gets its corner numbers.
QByteArray vertex(const char* x, const char* y, const char* flags, std::initializer_list<const char*> more = {}) {
  return dxfPairs({"0", "VERTEX", "8", "0", "10", x, "20", y, "70", flags}) + dxfPairs(more);
}

}  // namespace

TEST(DxfUtils, BulgeCentres) {
  // clang-format off
  const struct { double bulge; double x, y; } cases[] = {
      {1, 1, 0}, {-1, 1, 0}, {0.5, 1, 0.75}, {-0.5, 1, -0.75}, {0, 1, 0},
      {2, 1, -0.75},  // more than a half circle: the centre lies on the other side
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bulge);
    // For a chord of 2 the centre lies (1 - b²) / (2b) to the side of the middle: 0.75 for b = 0.5
    // and -0.75 for b = 2. A bulge of 0 is a straight line, where that formula would divide by
    // zero, and the middle is returned instead.
    expectPoint(TDxfVertex{{0, 0, 0}, c.bulge}.Center({2, 0, 0}), c.x, c.y);
  }
  expectPoint(TDxfVertex{{2, 3, 0}, 0.5}.Center({2, 3, 0}), 2, 3);  // was NaN
  // The angle is in radians, here a quarter turn from the X axis to a point straight above.
  EXPECT_DOUBLE_EQ(TDxfPoint3D{}.XYAngleTo({0, 1, 0}), std::numbers::pi / 2);
}

TEST(DxfUtils, MatricesAndAxes) {
  TDxfMatrix tiny;
  // Rounding noise of this size still counts as empty, while the 1e-11 set further down does not,
  // so the tolerance lies between them.
  tiny.val[2][3] = 1e-13;
  EXPECT_TRUE(tiny.IsEmpty());
  tiny.val[0][0] = 1e-11;
  EXPECT_FALSE(tiny.IsEmpty());

  // For a plane seen from below, the X axis is world Y crossed with the normal: (0, 1, 0) x (0, 0,
  // -1) = (-1, 0, 0). Y stays, so the plane is a mirror image in X.
  const TDxfMatrix down = OcsMatrix({0, 0, -1});
  expectPoint({down.val[0][0], down.val[0][1], down.val[0][2]}, -1, 0, 0);
  expectPoint({down.val[1][0], down.val[1][1], down.val[1][2]}, 0, 1, 0);
  expectPoint(TransformPoint({2, 3, 0}, down), -2, 3, 0);

  // Turned 90° counter-clockwise, scaled by 2, moved to (10, 20).
  const TDxfMatrix insert = InsertMatrix(std::numbers::pi / 2, {2, 2, 1}, {10, 20, 0}, DxfWorldZ);
  // (1, 0) is scaled to (2, 0), turned to (0, 2) and moved to (10, 22). Moving before turning
  // would give a different point.
  expectPoint(TransformPoint({1, 0, 0}, insert), 10, 22);
  // In the mirrored plane the insertion point itself is mirrored too.
  expectPoint(TransformPoint({1, 0, 0}, InsertMatrix(0, {1, 1, 1}, {10, 0, 0}, {0, 0, -1})), -11, 0);

  // A vector without length has no direction and dividing by its length would fail, so world Z
  // takes its place.
  expectPoint(Normalize({0, 0, 0}), 0, 0, 1);  // a zero extrusion
  expectPoint(Normalize({0, 3, 4}), 0, 0.6, 0.8);
}

TEST(DxfUtils, TextsForPeopleAndForFiles) {
  // The user's format differs from the system locale, which people's texts must not follow.
  const QLocale old;
  // The default locale belongs to the whole process; the old one is kept above and set again at
  // the end.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const struct {
    char16_t decimal, thousands;
    const char* point;
    const char* big;
  } cases[] = {
      {u'.', u',', "(1.00, -2.50, 0.00)", "-1234.568"},
      {u',', u'.', "(1,00, -2,50, 0,00)", "-1234,568"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    UserFormatSettings format;
    format.DecimalSeparator = c.decimal;
    // Set although no expected text shows it: -1234.568 must come out without grouping.
    format.ThousandSeparator = c.thousands;
    setUserFormatForTesting(format);
    // Points for people have two decimals, single numbers three.
    EXPECT_EQ(PointText({1, -2.5, 0}), QString::fromUtf8(c.point));
    EXPECT_EQ(FloatText(-1234.56789), QString::fromUtf8(c.big));
    EXPECT_EQ(DxfNumberText(1234.56789), "1234.568");  // files keep the point
    EXPECT_EQ(DxfNumberText(0.123456789), "0.123");
  }
  // Lifts the test's format again. The checks above are expectations, which do not leave the
  // function, so this is reached even after a failure.
  setUserFormatForTesting(std::nullopt);
  QLocale::setDefault(old);
  EXPECT_EQ(BoolText(true), "TRUE");
}

TEST(DxfModel, ListsColoursAndClosing) {
  TDxfLayer layer(QStringLiteral("L"));
  layer.layer_colinx = 5;
  // The last argument is colour 0, which makes the entity take over the layer's colour 5 when it
  // is added.
  layer.add_entity_to_layer(std::make_unique<TDxfEntityLine>(TDxfPoint3D{0, 0, 0}, TDxfPoint3D{1, 0, 0}, 0));
  // A colour of its own, 7, is kept.
  layer.add_entity_to_layer(std::make_unique<TDxfEntityCircle>(DxfWorldZ, TDxfPoint3D{}, 1, 7));
  // A layer sorts its entities into one list per class, created when the first of that class
  // arrives, so two classes give two lists.
  ASSERT_EQ(layer.num_lists(), 2);
  EXPECT_EQ(layer.entity_names, (QStringList{"TDxfEntityLine", "TDxfEntityCircle"}));
  EXPECT_EQ(layer.EntityLists[0]->DisplayName(), "LINE");
  EXPECT_EQ(layer.EntityLists[1]->DisplayName(), "CIRCLE");
  const TDxfEntity& line = *layer.EntityLists[0]->entities[0];
  EXPECT_EQ(line.colinx, 5);
  EXPECT_EQ(line.colour, DxfColours[5]);
  EXPECT_EQ(layer.EntityLists[1]->entities[0]->colinx, 7);
  // Names are unique within a layer; a second list of the same name would split one class over two
  // places.
  EXPECT_THROW(layer.add_EntityList(std::make_unique<TDxfEntityList>(QStringLiteral("TDxfEntityLine"))), Exception);

  // The sign marks the layer as off and the number still names the colour, so -3 looks up entry 3.
  TDxfEntityPoint p(DxfWorldZ, {}, -3);  // a switched-off layer's colour
  EXPECT_EQ(p.colour, DxfColours[3]);
  p.setcolour(DxfColours[11]);  // the same grey stands at 11 and 12
  EXPECT_EQ(p.colinx, 12);

  // The fourth corner repeats the first, which is one way for a file to say that the outline is
  // closed.
  const TDxfVertexList abca{{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 0, 0}}};
  // Passed as open with 4 vertices. The constructor notices the repeated corner, sets closed and
  // counts 3, but leaves all 4 in the list.
  TDxfEntityPolyline closedByRepeat(DxfWorldZ, 4, abca, 0, false);
  EXPECT_TRUE(closedByRepeat.closed);
  EXPECT_EQ(closedByRepeat.numvertices, 3);
  // Code that walks the list by its size therefore meets the first corner twice; numvertices gives
  // the distinct ones.
  EXPECT_EQ(closedByRepeat.vertexlist.size(), 4u);
  // The triangle covers the points below the diagonal y = x: (0.8, 0.5) is inside and (0.2, 0.5)
  // is outside.
  EXPECT_TRUE(closedByRepeat.IsPointInsideObject2D({0.8, 0.5, 0}));
  EXPECT_FALSE(closedByRepeat.IsPointInsideObject2D({0.2, 0.5, 0}));

  closedByRepeat.set_attrib(16, 1.0);  // beyond the 16 values: ignored
  closedByRepeat.set_attrib(-1, 1.0);
  // Both ignored calls must leave the count alone, or a later loop over the attributes would read
  // values never set.
  EXPECT_EQ(closedByRepeat.numattrs, 0);
  closedByRepeat.set_attrib(15, 2.0);
  EXPECT_EQ(closedByRepeat.get_attrib(15), 2.0);
  // The mean of the three distinct corners, (0 + 1 + 1) / 3. Counting the repeated one would give
  // 2 / 4.
  EXPECT_EQ(closedByRepeat.triangle_centre().x, 2.0 / 3);

  // Without vertices there is nothing to make a circle from, which gives an empty result, and no
  // centre to compute, which raises.
  TDxfEntityPolyline empty(DxfWorldZ, 0, {}, 0, false);
  EXPECT_FALSE(TDxfEntityCircle::create_from_polyline(empty));
  EXPECT_THROW(empty.triangle_centre(), Exception);

  TDxfEntityLine q({1.23456, 2.34567, 3.45678}, {0, 0, 0}, 0);
  // x and y snap to thousandths, 1234.56 to 1235 for x, while z keeps its digits.
  q.quantize_coords(1000, 3);
  expectPoint(q.p1, 1.235, 2.346, 3.45678);
}

// An arc reaches further than its end points wherever it crosses an axis. From 10 to 100 degrees
// it passes 90, so the maximum in y is 1 and not sin 100; a start of 350 with an end of 10 runs on
// through 0. Angles of 720 and 1170 are 0 and 90 after whole turns are taken off.
TEST(DxfModel, ArcExtentsWalkTheQuadrants) {
  // clang-format off
  const struct { const char* name; double a, b; double maxX, maxY, minX, minY; } cases[] = {
      {"Over90",     10, 100, std::cos(10 * std::numbers::pi / 180), 1, std::cos(100 * std::numbers::pi / 180), std::sin(10 * std::numbers::pi / 180)},
      {"Over0",      350, 10, 1, std::sin(10 * std::numbers::pi / 180), std::cos(10 * std::numbers::pi / 180), -std::sin(10 * std::numbers::pi / 180)},
      {"BeyondTurn", 720, 1170, 1, 1, 0, 0},  // 0° to 90°, angles past a turn
      {"Negative",   -90, 0, 1, 0, 0, -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDxfEntityArc arc(DxfWorldZ, {0, 0, 0}, 1, c.a, c.b, 0);
    // Starts with the limits the wrong way round, since the call widens what it is given and the
    // first point then sets both.
    TDxfPoint3D emax{-1e9, -1e9, -1e9}, emin{1e9, 1e9, 1e9};
    arc.max_min_extents(emax, emin);
    EXPECT_NEAR(emax.x, c.maxX, 1e-9);
    EXPECT_NEAR(emax.y, c.maxY, 1e-9);
    EXPECT_NEAR(emin.x, c.minX, 1e-9);
    EXPECT_NEAR(emin.y, c.minY, 1e-9);
  }
}

TEST(DxfModel, InsertFindsItsBlockOrSaysWhichIsMissing) {
  TDxfEntityList blocks(QStringLiteral("BlockList"));
  blocks.add_entity_to_list(std::make_unique<TDxfEntityBlock>(QStringLiteral("B1"), TDxfPoint3D{1, 1, 0}));
  // The insert keeps the name and a pointer to the list, so blocks has to outlive it. The look-up
  // happens in block, which is why an insert with an unknown name can be built.
  TDxfEntityInsert found(DxfWorldZ, {}, {1, 1, 1}, 0, 0, {}, QStringLiteral("B1"), &blocks);
  EXPECT_EQ(found.block(), blocks.entities[0].get());
  TDxfEntityInsert missing(DxfWorldZ, {}, {1, 1, 1}, 0, 0, {}, QStringLiteral("NOPE"), &blocks);
  try {
    missing.block();
    // Reached if nothing was thrown; without it a silent success would pass.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Block reference NOPE not found");
  }
  try {
    (void)missing.details();
    // The description includes the block's own text, so it fails with the same message.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Block reference NOPE not found");
  }
  TDxfImage image{QString()};
  // An image that is given no file name still has one to show.
  EXPECT_EQ(image.name(), "Untitled");
  image.new_layer(QStringLiteral("A"), false);
  EXPECT_THROW(image.new_layer(QStringLiteral("A"), false), EDxfException);
  // Adding an entity does not create a missing layer: B has to exist beforehand.
  EXPECT_THROW(image.add_entity_to_layer(std::make_unique<TDxfEntityPoint>(DxfWorldZ, TDxfPoint3D{}, 0), "B"),
               EDxfException);
}

// The readable description of each kind: class, axis, then the kind's own lines.
TEST(DxfModel, DescriptionsOfEveryKind) {
  // The lines end in carriage return and line feed, so the expected pieces carry both.
  const QString wcs = QStringLiteral("\r\nWCS\r\n");
  const QString origin = QStringLiteral("(0.00, 0.00, 0.00)");
  TDxfEntityList blocks(QStringLiteral("BlockList"));
  auto block = std::make_unique<TDxfEntityBlock>(QStringLiteral("B"), TDxfPoint3D{1, 1, 0});
  // The block holds a point, so that the insert's text has something nested to show.
  block->entlist.add_entity_to_list(std::make_unique<TDxfEntityPoint>(DxfWorldZ, TDxfPoint3D{}, 0));
  blocks.add_entity_to_list(std::move(block));
  const QString blockText = "Name :\tB\r\nBase :\t(1.00, 1.00, 0.00)\r\n\r\nTDxfEntityPoint" + wcs + origin;
  // Makes a new attribute on each call, because one is owned by the table and another by the
  // insert.
  const auto attrib = [] {
    return std::make_unique<TDxfEntityAttrib>(DxfWorldZ, TDxfPoint3D{}, TDxfPoint3D{}, QStringLiteral("U7"), QStringLiteral("REFDES"), 1,
                                              0, 2.0, 0);
  };
  const QString attribText = "TDxfEntityAttrib" + wcs + origin + "\r\nText \tU7\r\nTextHeight = 2.000\r\nTag \tREFDES\r\nInvisible";
  TDxfAttribArray atts;
  atts.push_back(attrib());
  const TDxfVertexList tri{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  // The number after the flag is what gets printed, although both boundaries have an empty edge
  // list; the flag chooses between the words vertices and edges.
  TDxfBoundary outline{0, true, 4, {}};
  TDxfBoundary edges{0, false, 1, {}};

  // A plain array and not a vector: it is built in place, so its elements may own entities that
  // cannot be copied.
  const struct {
    const char* name;
    std::unique_ptr<TDxfEntity> entity;
    QString text;
  } cases[] = {
      {"point", std::make_unique<TDxfEntityPoint>(DxfWorldZ, TDxfPoint3D{1, 2, 0}, 0), "TDxfEntityPoint" + wcs + "(1.00, 2.00, 0.00)"},
      {"point on a turned plane", std::make_unique<TDxfEntityPoint>(TDxfPoint3D{0, 0, -1}, TDxfPoint3D{}, 0),
       "TDxfEntityPoint\r\nOCS Axis (0.00, 0.00, -1.00)\r\n" + origin},
      {"text", std::make_unique<TDxfEntityText>(DxfWorldZ, TDxfPoint3D{}, TDxfPoint3D{}, QStringLiteral("R1"), 1.5, 0, 0),
       "TDxfEntityText" + wcs + origin + "\r\nText \tR1\r\nTextHeight = 1.500"},
      {"attribute", attrib(), attribText},
      {"line", std::make_unique<TDxfEntityLine>(TDxfPoint3D{}, TDxfPoint3D{1, 0, 0}, 0),
       "TDxfEntityLine" + wcs + origin + "\r\n(1.00, 0.00, 0.00)"},
      {"arc", std::make_unique<TDxfEntityArc>(DxfWorldZ, TDxfPoint3D{}, 2.5, 0, 90, 0),
       "TDxfEntityArc" + wcs + origin + "\r\nRadius = 2.500\r\nAngle 1 = 0.000\r\nAngle 2 = 1.571"},
      {"open polyline", std::make_unique<TDxfEntityPolyline>(DxfWorldZ, 2, TDxfVertexList{{{0, 0, 0}}, {{1, 0, 0}}}, 0, false),
       "TDxfEntityPolyline" + wcs + "Open\r\n" + origin + "\r\n(1.00, 0.00, 0.00)"},
      {"solid", std::make_unique<TDxfEntitySolid>(DxfWorldZ, 3, tri, 0, 0.5),
       "TDxfEntitySolid" + wcs + "Closed\r\n" + origin + "\r\n(1.00, 0.00, 0.00)\r\n(0.00, 1.00, 0.00)\r\nThickness\t0.500"},
      {"hatch", std::make_unique<TDxfEntityHatch>(DxfWorldZ, TDxfBoundaries{outline, edges}, 0),
       "TDxfEntityHatch" + wcs + "2 boundaries\r\n1: 4vertices\r\n2: 1edges"},
      {"hatch of one path", std::make_unique<TDxfEntityHatch>(DxfWorldZ, TDxfBoundaries{edges}, 0),
       "TDxfEntityHatch" + wcs + "1 boundary\r\n1: 1edges"},
      {"polygon mesh",
       std::make_unique<TDxfEntityMesh>(4, 2, 2, TDxfVertexList{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}}, 1, 0),
       "TDxfEntityPolyline (polygon mesh)\r\nWCS\r\nVertices\t4\r\nM\t2\r\nN\t2\r\nClosed M\tTRUE\r\nClosed N\tFALSE"},
      {"polyface mesh", std::make_unique<TDxfEntityFaceMesh>(3, 1, tri, TDxfFaceArray{{{0, 1, 2, -1}}}, 0),
       "PolyLine (PolyFace mesh)\r\nWCS\r\nVertices\t3\r\nFaces\t1"},
      {"block", std::make_unique<TDxfEntityBlock>(QStringLiteral("C"), TDxfPoint3D{}), "Name :\tC\r\nBase :\t" + origin},
      {"insert", std::make_unique<TDxfEntityInsert>(DxfWorldZ, TDxfPoint3D{5, 5, 0}, TDxfPoint3D{1, 1, 1}, 90, 0, std::move(atts),
                                                     QStringLiteral("B"), &blocks),
       "TDxfEntityInsert\r\nOCS Axis (0.00, 0.00, 1.00)\r\n(5.00, 5.00, 0.00)\r\nBlock \tB\r\nScaling\t(1.00, 1.00, 1.00)"
       "\r\nRotation\t90.000\r\nAttribs \t1\r\n\r\n1 : " + attribText + "\r\n\r\n----BLOCK-----\r\n" + blockText +
       "\r\n---ENDBLOCK---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An arc takes degrees but keeps and prints radians, so its 90 appears as 1.571, whereas an
    // insert prints its rotation as 90.000. Compared as std::string, which a failing check prints
    // readably.
    EXPECT_EQ(c.entity->details().toStdString(), c.text.toStdString());
  }
}

// What write_to_DXF writes, wrapped in an ENTITIES section, reads back in ezdxf with the same
// coordinates, also when the user's locale writes decimal commas.
TEST(DxfModel, WrittenEntitiesReadBackInEzdxf) {
  const QString python = ezdxfPython();
  if (python.isEmpty()) QEL_PEER_MISSING("python3-ezdxf");
  const QLocale old;
  // A number written through the default locale would now get a decimal comma and fail to read
  // back.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QString text = QStringLiteral("0\r\nSECTION\r\n2\r\nENTITIES\r\n");
  // Each call appends its record to text, on the layer named in the call.
  TDxfEntityLine(TDxfPoint3D{1.5, 2.25, 0}, TDxfPoint3D{-3.125, 4.5, 0}, 1).write_to_DXF(text, QStringLiteral("L1"));
  TDxfEntityCircle(DxfWorldZ, {10.5, 20.25, 0}, 2.5, 2).write_to_DXF(text, QStringLiteral("L1"));
  TDxfEntityArc(DxfWorldZ, {5, 6, 0}, 1.75, 15.5, 200.25, 3).write_to_DXF(text, QStringLiteral("L2"));
  // The centre is written in the arc's own plane together with the downward axis, so it reads back
  // as (5, 6) and not mirrored.
  TDxfEntityArc({0, 0, -1}, {5, 6, 0}, 1, 0, 90, 3).write_to_DXF(text, QStringLiteral("L2"));
  TDxfEntityPoint(DxfWorldZ, {7.125, -8.5, 0}, 0).write_to_DXF(text, QStringLiteral("L2"));
  TDxfEntityPolyline(DxfWorldZ, 3, {{{0, 0, 0}}, {{1.5, 0, 0}}, {{1.5, 2.5, 0}}}, 0, true)
      .write_to_DXF(text, QStringLiteral("L3"));
  const TDxfVertexList tri{{{0, 0, 0}}, {{2, 0, 0}}, {{0, 1.5, 0}}};
  // The corners go row by row, so the third lies above the first. A solid and a 2 by 2 mesh share
  // this order.
  const TDxfVertexList quad{{{0, 0, 0}}, {{2, 0, 0}}, {{0, 1.5, 0}}, {{2, 1.5, 0}}};
  TDxfEntityFace(3, tri, 0, true).write_to_DXF(text, QStringLiteral("L4"));
  TDxfEntitySolid(DxfWorldZ, 4, quad, 0, 0.25).write_to_DXF(text, QStringLiteral("L4"));
  // The flag value 32 closes the N direction alone, which reads back as False True.
  TDxfEntityMesh(4, 2, 2, quad, 32, 0).write_to_DXF(text, QStringLiteral("L4"));
  // Corner indices count from 0 in the model and -1 marks the unused fourth; the file counts from
  // 1, so the writer has to shift them.
  TDxfEntityFaceMesh(4, 2, quad, {{{0, 1, 3, -1}}, {{0, 3, 2, -1}}}, 0).write_to_DXF(text, QStringLiteral("L4"));
  text += QStringLiteral("0\r\nENDSEC\r\n0\r\nEOF\r\n");
  // Restored before the first assertion below, which could leave the test early.
  QLocale::setDefault(old);

  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("out.dxf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toLatin1());
  // Closed so that the whole text is on disk before Python opens the file.
  file.close();
  QProcess p;
  // Prints one line per entity. Both kinds of mesh are POLYLINE records too, so they are told
  // apart by their mode before the plain polyline is tried, and f[:-1] drops the face record that
  // follows its corners.
  p.start(python, {QStringLiteral("-c"),
                   QStringLiteral("import sys\nfrom ezdxf import recover\ndoc, a = recover.readfile(sys.argv[1])\n"
                                  "for e in doc.modelspace():\n"
                                  "  d = e.dxf\n"
                                  "  t = e.dxftype()\n"
                                  "  if t == 'LINE': print(t, d.layer, d.start.x, d.start.y, d.end.x, d.end.y)\n"
                                  "  elif t == 'CIRCLE': print(t, d.layer, d.center.x, d.center.y, d.radius)\n"
                                  "  elif t == 'ARC': print(t, d.center.x, d.center.y, d.radius, d.start_angle, d.end_angle, d.extrusion.z)\n"
                                  "  elif t == 'POINT': print(t, d.location.x, d.location.y)\n"
                                  "  elif t in ('3DFACE', 'SOLID'): print(t, d.thickness if t == 'SOLID' else 0, *[c for v in (d.vtx0, d.vtx1, d.vtx2, d.vtx3) for c in (v.x, v.y)])\n"
                                  "  elif e.get_mode() == 'AcDbPolygonMesh': print('MESH', d.m_count, d.n_count, e.is_m_closed, e.is_n_closed, *[c for v in e.points() for c in (v.x, v.y)])\n"
                                  "  elif e.get_mode() == 'AcDbPolyFaceMesh': print('POLYFACE', *[[(v.dxf.location.x, v.dxf.location.y) for v in f[:-1]] for f in e.faces()])\n"
                                  "  elif t == 'POLYLINE': print(t, e.is_closed, *[c for v in e.points() for c in (v.x, v.y)])\n"),
                   file.fileName()});
  ASSERT_TRUE(p.waitForFinished(-1));
  // Empty lines are dropped because the output ends in a line break. Coordinates such as 2.25 have
  // exact binary values, so their texts can be compared without a tolerance.
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).join(u'\n').toStdString(),
            (QStringList{"LINE L1 1.5 2.25 -3.125 4.5", "CIRCLE L1 10.5 20.25 2.5",
                         "ARC 5.0 6.0 1.75 15.5 200.25 1.0", "ARC 5.0 6.0 1.0 0.0 90.0 -1.0", "POINT 7.125 -8.5",
                         "POLYLINE True 0.0 0.0 1.5 0.0 1.5 2.5",
                         // A triangle repeats its third corner; a solid's corners are in the file's zigzag order.
                         "3DFACE 0 0.0 0.0 2.0 0.0 0.0 1.5 0.0 1.5", "SOLID 0.25 0.0 0.0 2.0 0.0 0.0 1.5 2.0 1.5",
                         "MESH 2 2 False True 0.0 0.0 2.0 0.0 0.0 1.5 2.0 1.5",
                         "POLYFACE [(0.0, 0.0), (2.0, 0.0), (2.0, 1.5)] [(0.0, 0.0), (2.0, 1.5), (0.0, 1.5)]"})
                .join(u'\n')
                .toStdString())
      << p.readAllStandardError().toStdString();
}

// Attributes as ezdxf writes them (value in group code 1, tag in 2): the insert's attribute and
// the block's definition keep value and tag apart, and what we write of them reads back the same.
TEST(DxfModel, AttributesKeepValueAndTag) {
  const QString python = ezdxfPython();
  if (python.isEmpty()) QEL_PEER_MISSING("python3-ezdxf");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("attribs.dxf"));
  QProcess p;
  // The definition and the attribute share the tag but differ in value, U? against U7, so a mix-up
  // of the two records would show.
  p.start(python,
          {QStringLiteral("-c"),
           QStringLiteral(
               "import sys, ezdxf\ndoc = ezdxf.new('R2010')\n"
               "blk = doc.blocks.new('PART')\n"
               "blk.add_attdef('REFDES', (0, 0), text='U?', dxfattribs={'prompt': 'Designator'})\n"
               "ref = doc.modelspace().add_blockref('PART', (5, 5))\n"
               "ref.add_attrib('REFDES', 'U7', (5, 5))\n"
               "doc.saveas(sys.argv[1])\n"),
           path});
  ASSERT_TRUE(p.waitForFinished(-1));
  // Without the file, the checks that follow would report misleading errors.
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  QStringList report;
  auto image = TDxfImage::create_from_file(path, &report);
  ASSERT_TRUE(image);
  // The drawing has a single insert, so the loop need not stop at the first one. The pointer is
  // valid as long as image is.
  TDxfEntityInsert* insert = nullptr;
  for (const auto& layer : image->layer_lists)
    for (const auto& list : layer->EntityLists)
      for (const auto& e : list->entities)
        if (auto* i = dynamic_cast<TDxfEntityInsert*>(e.get())) insert = i;
  ASSERT_TRUE(insert);
  ASSERT_EQ(insert->attribs.size(), 1u);
  // If the group codes were swapped, value and tag would change places here.
  EXPECT_EQ(insert->attribs[0]->textstr.toStdString(), std::string("U7"));
  EXPECT_EQ(insert->attribs[0]->tagstr.toStdString(), std::string("REFDES"));

  // Looked up by the name PART in the drawing's blocks; the definition lives there and not on a
  // layer.
  TDxfEntityBlock* block = insert->block();
  ASSERT_TRUE(block);
  TDxfEntityAttribDef* def = nullptr;
  for (const auto& e : block->entlist.entities)
    if (auto* d = dynamic_cast<TDxfEntityAttribDef*>(e.get())) def = d;
  ASSERT_TRUE(def);
  EXPECT_EQ(def->textstr.toStdString(), std::string("U?"));
  EXPECT_EQ(def->tagstr.toStdString(), std::string("REFDES"));
  EXPECT_EQ(def->promptstr.toStdString(), std::string("Designator"));

  // Our own output of the definition reads back as it was.
  QString text = QStringLiteral("0\r\nSECTION\r\n2\r\nENTITIES\r\n");
  // Written straight into ENTITIES without its block, so on reading it arrives as an ordinary
  // entity of a layer.
  def->write_to_DXF(text, QStringLiteral("0"));
  text += QStringLiteral("0\r\nENDSEC\r\n0\r\nEOF\r\n");
  QFile out(dir.filePath(QStringLiteral("ours.dxf")));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text.toLatin1());
  out.close();
  auto again = TDxfImage::create_from_file(out.fileName(), &report);
  // front on an empty vector is undefined, so there must be a layer first.
  ASSERT_TRUE(again && !again->layer_lists.empty());
  const TDxfEntity* read = again->layer_lists.front()->EntityLists.front()->entities.front().get();
  // Null if the record came back as another class, such as a plain attribute or text.
  auto* back = dynamic_cast<const TDxfEntityAttribDef*>(read);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->textstr.toStdString(), std::string("U?"));
  EXPECT_EQ(back->tagstr.toStdString(), std::string("REFDES"));
}

// Meshes written as POLYLINE: a polygon mesh of M x N vertices flagged 64, a polyface mesh of
// vertices flagged 192 and face records flagged 128 whose corners count from 1, sign for a hidden
// edge. Anything else in them fails the entity.
TEST(DxfReader, PolylineMeshes) {
  // Answers Yes to any question of the reader, so that the broken drawings below do not wait for a
  // person. The previous handler is set again at the end.
  const MessageHandler old = setMessageHandler([](const MessageRequest&) { return mrYes; });
  // Four vertices, row by row, for a mesh of 2 by 2.
  const QByteArray grid = vertex("0", "0", "64") + vertex("1", "0", "64") + vertex("0", "1", "64") + vertex("1", "1", "64");
  // Wraps the vertices in a complete file. Group 70 holds the flags, 71 and 72 the two counts: M
  // and N for a grid, vertices and faces for a polyface.
  const auto polyline = [](const char* flags, const char* m, const char* n, const QByteArray& vertices) {
    return dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "POLYLINE", "8", "0", "66", "1", "70", flags, "71", m, "72", n}) + vertices +
                                              dxfPairs({"0", "SEQEND", "8", "0"})));
  };
  QStringList report;
  // 49 is 16 + 32 + 1: a polygon mesh, closed in N and closed in M.
  auto mesh = readDxf(polyline("49", "2", "2", grid), &report);
  const auto meshes = entitiesOf<TDxfEntityMesh>(*mesh);
  ASSERT_EQ(meshes.size(), 1u) << report.join(u'|').toStdString();
  EXPECT_EQ(meshes[0]->M, 2);
  EXPECT_EQ(meshes[0]->N, 2);
  EXPECT_TRUE(meshes[0]->closeM);
  EXPECT_TRUE(meshes[0]->closeN);
  EXPECT_EQ(meshes[0]->numvertices, 4);
  // The last vertex of the file is also last in the list, so the order of the rows is kept.
  expectPoint(meshes[0]->vertexlist[3].p, 1, 1);

  EXPECT_TRUE(entitiesOf<TDxfEntityPolyline>(*readDxf(polyline("16", "2", "3", grid), &report)).empty());  // 6 wanted

  const QByteArray corners = vertex("0", "0", "192") + vertex("2", "0", "192") + vertex("0", "2", "192");
  // The face names corners 1, -2 and 3. Less one and without the sign they become 0, 1 and 2, and
  // the missing fourth corner stays -1.
  auto faces = readDxf(polyline("64", "3", "1", corners + vertex("0", "0", "128", {"71", "1", "72", "-2", "73", "3"})), &report);
  const auto polyfaces = entitiesOf<TDxfEntityFaceMesh>(*faces);
  ASSERT_EQ(polyfaces.size(), 1u);
  // The face record is a VERTEX too but must not be counted among the corners.
  EXPECT_EQ(polyfaces[0]->numvertices, 3);
  EXPECT_EQ(polyfaces[0]->numfaces, 1);
  EXPECT_EQ(polyfaces[0]->facelist.at(0).nf, (std::array<int, 4>{0, 1, 2, -1}));
  expectPoint(polyfaces[0]->vertexlist[2].p, 0, 2);

  const struct {
    const char* name;
    QByteArray text;
  } broken[] = {
      {"grid vertex without 64", polyline("16", "2", "2", vertex("0", "0", "64") + vertex("1", "0", "0") + vertex("0", "1", "64") +
                                                              vertex("1", "1", "64"))},
      {"polyface vertex of neither kind", polyline("64", "3", "0", corners + vertex("5", "5", "0"))},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, since the message of the one before would otherwise satisfy the
    // check.
    report.clear();
    auto image = readDxf(c.text, &report);
    // A broken mesh costs the entity alone: the image is still returned, and the mesh must not
    // slip in as an ordinary polyline.
    EXPECT_TRUE(entitiesOf<TDxfEntityPolyline>(*image).empty());
    EXPECT_TRUE(report.join(u'|').contains(QStringLiteral("DXF read error warning: Error reading POLYLINE entity")))
        << report.join(u'|').toStdString();
  }
  setMessageHandler(old);
}

// The extents come from $EXTMIN and $EXTMAX; when either is missing (left at the origin) the
// entities widen what the header gave.
TEST(DxfReader, ExtentsFromTheHeaderOrTheEntities) {
  // A line from (-2, -3) to (12.5, 7), which goes past the header's minimum on both axes but stays
  // within its maximum.
  const QByteArray line = dxfSection("ENTITIES", dxfPairs({"0", "LINE", "8", "0", "10", "-2", "20", "-3", "11", "12.5", "21", "7"}));
  const QByteArray extMin = dxfPairs({"9", "$EXTMIN", "10", "-1", "20", "-2", "30", "0"});
  const QByteArray extMax = dxfPairs({"9", "$EXTMAX", "10", "30", "20", "40", "30", "0"});
  const QString warning = QStringLiteral("Warning: File contained no Max/Min extents.");
  const struct {
    const char* name;
    QByteArray text;
    double minX, minY, maxX, maxY;
    bool warned;
  } cases[] = {
      {"both in the header", dxfFile(dxfSection("HEADER", extMin + extMax) + line), -1, -2, 30, 40, false},
      {"no header", dxfFile(line), -2, -3, 12.5, 7, true},
      {"only the maximum", dxfFile(dxfSection("HEADER", extMax) + line), -2, -3, 30, 40, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList report;
    auto image = readDxf(c.text, &report);
    // With just $EXTMAX given, the minimum comes from the line, (-2, -3), and the maximum stays at
    // (30, 40), since widening never shrinks it. With both given the line changes nothing, though
    // it reaches past -1 and -2.
    expectPoint(image->get_min_extent(), c.minX, c.minY);
    expectPoint(image->get_max_extent(), c.maxX, c.maxY);
    // The warning also appears when one of the two is present, so it tells that the entities were
    // consulted.
    EXPECT_EQ(report.contains(warning), c.warned);
  }
}

// Inside a block a default weight is 0.1 mm and a weight "by block" is the block's own; a layer
// named twice in the LAYER table is two layers, and its entities go to the first.
TEST(DxfReader, BlockWeightsAndTwinLayers) {
  // Weights are hundredths of a millimetre. The block has 35, and its lines ask for the default
  // (-3), for the block's weight (-1) and for 20 of their own.
  const QByteArray text = dxfFile(
      dxfSection("TABLES", dxfPairs({"0", "TABLE", "2", "LAYER", "0", "LAYER", "2", "A", "62", "1", "0", "LAYER", "2", "A", "62",
                                     "2", "0", "ENDTAB"})) +
      dxfSection("BLOCKS", dxfPairs({"0", "BLOCK", "8", "0", "2", "B", "370", "35", "10", "0", "20", "0",  //
                                     "0", "LINE", "8", "0", "370", "-3", "10", "0", "20", "0", "11", "1", "21", "0",  //
                                     "0", "LINE", "8", "0", "370", "-1", "10", "0", "20", "1", "11", "1", "21", "1",  //
                                     "0", "LINE", "8", "0", "370", "20", "10", "0", "20", "2", "11", "1", "21", "2",  //
                                     "0", "ENDBLK"})) +
      dxfSection("ENTITIES", dxfPairs({"0", "LINE", "8", "A", "10", "0", "20", "0", "11", "1", "21", "0"})));
  QStringList report;
  auto image = readDxf(text, &report);
  ASSERT_TRUE(image->fBlocks);
  ASSERT_EQ(image->fBlocks->entities.size(), 1u);
  std::vector<int> weights;
  // The cast needs no check because this list holds the drawing's blocks.
  for (const auto& e : static_cast<TDxfEntityBlock&>(*image->fBlocks->entities[0]).entlist.entities) weights.push_back(e->LineWt);
  // In file order: the default becomes 10, by block becomes the block's 35, and an explicit weight
  // stays.
  EXPECT_EQ(weights, (std::vector<int>{10, 35, 20}));

  ASSERT_EQ(image->num_layers(), 3) << report.join(u'|').toStdString();
  EXPECT_EQ(image->layer_lists[0]->name(), "A");
  EXPECT_EQ(image->layer_lists[1]->name(), "A");
  EXPECT_EQ(image->layer_lists[2]->name(), "0");  // named by the block's lines
  ASSERT_EQ(image->layer_lists[0]->num_lists(), 1);
  // The two layers named A differ in colour, 1 and 2. The line has none of its own, so its 1
  // proves which of them it joined.
  EXPECT_EQ(image->layer_lists[0]->EntityLists[0]->entities.at(0)->colinx, 1);
  EXPECT_EQ(image->layer_lists[1]->num_lists(), 0);
}

// A closed polyline path of four corners without bulges is four line edges, the last one back to
// the first corner; the hatch lands on the layer its own code 8 names.
TEST(DxfReader, ClosedPolylineHatchPathClosesOnItsFirstCorner) {
  // Group 92 with value 2 marks a polyline path, 72 says it has no bulges, 73 that it is closed,
  // and 93 that four corners follow.
  const QByteArray text = dxfFile(dxfSection(
      "ENTITIES", dxfPairs({"0", "HATCH", "8", "H", "91", "1", "92", "2", "72", "0", "73", "1", "93", "4",  //
                            "10", "0", "20", "0", "10", "10", "20", "0", "10", "10", "20", "5", "10", "0", "20", "5",  //
                            "97", "0", "75", "0", "76", "1", "98", "0"})));
  QStringList report;
  auto image = readDxf(text, &report);
  const auto hatches = entitiesOf<TDxfEntityHatch>(*image);
  ASSERT_EQ(hatches.size(), 1u) << report.join(u'|').toStdString();
  ASSERT_EQ(hatches[0]->paths.size(), 1u);
  const TDxfBoundary& path = hatches[0]->paths[0];
  EXPECT_TRUE(path.polyline);
  // Checked first because the loop runs over the edges and reads one corner beyond each index.
  ASSERT_EQ(path.edges.size(), 4u);
  EXPECT_EQ(path.edgecount, 4);
  // The first corner stands again at the end, so the last edge can look up its stop at i + 1 = 4.
  const double corners[][2] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
  for (size_t i = 0; i < path.edges.size(); ++i) {
    SCOPED_TRACE(i);
    // Style 1 is a straight edge, the same kind an edge path would hold, so later code can treat
    // both kinds of path alike.
    EXPECT_EQ(path.edges[i].style, 1);
    expectPoint(path.edges[i].start, corners[i][0], corners[i][1]);
    expectPoint(path.edges[i].stop, corners[i + 1][0], corners[i + 1][1]);
  }
  // No LAYER table is given, so the layer H exists because the hatch names it.
  ASSERT_EQ(image->num_layers(), 1);
  EXPECT_EQ(image->layer_lists[0]->name(), "H");
}
