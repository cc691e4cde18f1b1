/*
 * Checks the base layer of the geometry model: how objects get their class number and ID, what
 * bytes they write to a stream, how lists search and sort, and how shapes and visitors dispatch.
 * Expected values are literal numbers and hex strings, so a change to an ordinal or a record
 * layout shows up as a failed comparison. Several tests depend on process-wide state, namely the
 * ID counter, the stream layer ID and the shared progress object. Those that expect fixed IDs
 * therefore reset that state before they create their first object, and the order in which objects
 * are created decides the expected bytes.
 */
#include "geometry/QelBase.h"
#include "geometry/QelObjectVisitor.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <memory>

// Stand-ins named like model classes: identifiers are found from the class name, without scope.
namespace standin {
// These classes add no members, so rows that differ in class can differ only through the class
// name. The namespace keeps them apart from the global classes of the same names that the visitor
// below refers to.
class TQelShDrillTool : public TQelObject {};
class TQelFePadItem : public TQelObject {};
class TQelFeLine : public TQelObject {};
class TQelPolyStepItem : public TQelObject {};
class TQelListLayer : public TQelList {};
class TQelFeComponent : public TQelObject {};
// Its name is absent from the ordinal table, which gives the tests a class with no known number.
class NotAModelClass : public TQelObject {};
}  // namespace standin

namespace {

// Restarts the ID counter around each test, so the first object created in a test body has ID 1
// whatever ran before.
class TQelObjectTest : public testing::Test {
protected:
  void SetUp() override { resetQelUnitStateForTesting(); }
  void TearDown() override { resetQelUnitStateForTesting(); }
};

// Returns the whole record as hex pairs separated by spaces. The layer ID is global and stays set
// after the call; setting it here on every call keeps one row's layer from leaking into the next.
QByteArray headerOf(const TQelObject& o, int32_t layerID) {
  SetQelStreamLayerID(layerID);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  o.WriteToStream(buffer);
  return buffer.data().toHex(' ');
}

template <class T>
std::unique_ptr<T> named(const char* name, int32_t tag) {
  // Construction draws the next ID, so the order of calls to this helper decides the IDs that
  // later appear in streams.
  auto o = std::make_unique<T>();
  o->SetName(QString::fromLatin1(name));
  o->SetTag(tag);
  return o;
}

}  // namespace

// Pins each ordinal to its name in both directions. The numbers are written as the first byte of a
// stream record, so inserting a member in the middle would change the records of every class after
// it.
TEST(QelClassID, EveryOrdinalKeepsItsMember) {
  // clang-format off
  const struct { int ordinal; const char* name; } rows[] = {
      {0, "CTQelPoint"}, {1, "CTQelBox"}, {2, "CTQelObject"}, {3, "CTQelPolyStepItem"}, {4, "CTQelPolygon"},
      {5, "CTQelPolygonAdv"}, {6, "CTQelItem"}, {7, "CTQelListPoint"}, {8, "CTQelList"},
      {9, "CTQelListPolyStep"}, {10, "CTQelListPolygon"}, {11, "CTQelShape"}, {12, "CTQelShPrimitive"},
      {13, "CTQelShBasic"}, {14, "CTQelShBrush"}, {15, "CTQelShButterfly"}, {16, "CTQelShDonut"},
      {17, "CTQelShThermal"}, {18, "CTQelShRect"}, {19, "CTQelShRounded"}, {20, "CTQelShMoire"},
      {21, "CTQelShDrillTool"}, {22, "CTQelShPolygonShape"}, {23, "CTQelShUserShape"}, {24, "CTQelShFont"},
      {25, "CTQelShTab"}, {26, "CTQelFeature"}, {27, "CTQelArt"}, {28, "CTQelFePadItem"}, {29, "CTQelFePath"},
      {30, "CTQelFeOutlineItem"}, {31, "CTQelFePolygonItem"}, {32, "CTQelFeSegment"}, {33, "CTQelFeLine"},
      {34, "CTQelFeArc"}, {35, "CTQelFeMech"}, {36, "CTQelFeHoleItem"}, {37, "CTQelFeSlotItem"},
      {38, "CTQelFeLayerPadItem"}, {39, "CTQelFeTextItem"}, {40, "CTQelFeTabItem"}, {41, "CTQelFeDimmension"},
      {42, "CTQelFeDimmensionLine"}, {43, "CTQelFeDimmensionPoint"}, {44, "CTQelNetDef"}, {45, "NetListBlock"},
      {46, "CTQelListStep"}, {47, "CTQelListLayer"}, {48, "CTQelListInstance"}, {49, "CTQelListSet"},
      {50, "CTQelListShape"}, {51, "CTQelListFeature"}, {52, "CTQelGlyphs"}, {53, "CTQelCollection"},
      {54, "CTQelBoard"}, {55, "CTQelStepItem"}, {56, "CTQelStepContainer"}, {57, "CTQelInstanceItem"},
      {58, "CTQelLayerItem"}, {59, "CTQelSetItem"}, {60, "CTQelLayerDef"}, {61, "CTQelArtLayerDef"},
      {62, "CTQelMechLayerDef"}, {63, "CTQelStackupObject"}, {64, "CTQelStackup"}, {65, "CTQelStackupItem"},
      {66, "CTQelMaterial"}, {67, "CTQelMaterialItem"}, {68, "CTQelMaterialRef"}, {69, "CTQelLayerDefList"},
      {70, "CTQelStackupList"}, {71, "CTQelMaterialList"}, {72, "CTQelRuleDef"}, {73, "CTQelFinishDef"},
      {74, "CTQelChangeDef"}, {75, "CTQelRuleDefList"}, {76, "CTQelFinishDefList"}, {77, "CTQelChangeDefList"},
      {78, "CTQelSymbol"}, {79, "CTQelDimensionItem"}, {80, "CTQelFiducialItem"},
      {81, "CTQelInstanceHelperPnl"}, {82, "CTQelFeComponent"},
  };
  // clang-format on
  ASSERT_EQ(std::size(rows), size_t(QelClassIDCount));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(qelClassIDName(r.ordinal), QLatin1String(r.name));
    const QString className = QString::fromLatin1(r.name).mid(1);
    // Dropping the first letter turns the enum member into the class name: CTQelPoint becomes
    // TQelPoint. Ordinal 45 has no such prefix; NetListBlock becomes etListBlock, which is no
    // class, so the lookup must answer unknown.
    EXPECT_EQ(qelClassIDOfName(className), r.ordinal == 45 ? QelUnknownClassID : TQelClassID(r.ordinal));
  }
  EXPECT_EQ(int(CTQelFeComponent), 82);
  EXPECT_EQ(int(NetListBlock), 45);
  EXPECT_EQ(qelClassIDOfName("TQelNothing"), QelUnknownClassID);
  EXPECT_EQ(TQelPoint::GetClassID(), 0);
  EXPECT_EQ(TQelBox::GetClassID(), 1);
  EXPECT_EQ(TQelListPoint::GetClassID(), 7);
}

TEST_F(TQelObjectTest, ClassComesFromTheClassName) {
  EXPECT_EQ(TQelObject().ClassID(), CTQelObject);
  EXPECT_EQ(TQelItem().ClassID(), CTQelItem);
  EXPECT_EQ(TQelShape().ClassID(), CTQelShape);
  EXPECT_EQ(standin::TQelFeLine().ClassID(), CTQelFeLine);
  EXPECT_EQ(TQelList().ClassID(), CTQelList);
  EXPECT_EQ(standin::TQelListLayer().ClassID(), CTQelListLayer);
  EXPECT_EQ(standin::NotAModelClass().ClassID(), QelUnknownClassID);
  // An unknown class is written as byte ff. Two hex digits are one byte, so only the class byte is
  // compared.
  EXPECT_EQ(headerOf(standin::NotAModelClass(), 0).left(2), "ff");
}

// Covers how IDs are handed out, what a copy takes over, and which IDs can be set by hand.
TEST_F(TQelObjectTest, IDsAreFreshAndWrap) {
  TQelObject first;
  EXPECT_EQ(first.ID(), 1);
  first.SetTag(5);
  first.SetName("A");
  first.SetTempStr("t");
  TQelItem item;
  item.BoundBox = TQelBox(1, 2, 3, 4);
  // A copy is a new object: it draws ID 3 instead of repeating the 2 of its source, while the
  // bounding box is carried over.
  const TQelItem copy(item);
  EXPECT_EQ(item.ID(), 2);
  EXPECT_EQ(copy.ID(), 3);
  EXPECT_EQ(copy.BoundBox, item.BoundBox);
  EXPECT_EQ(copy.EquivPoly<TQelObject>(), nullptr);  // not copied
  // The next object gets the value set here plus one. Starting from 2147483646, the three
  // temporaries below get 2147483647, then 0, then 1, so the counter wraps to zero and does not go
  // negative.
  SetQelNextObjectID(2147483646);
  EXPECT_EQ(TQelObject().ID(), 2147483647);
  EXPECT_EQ(TQelObject().ID(), 0);
  EXPECT_EQ(TQelObject().ID(), 1);
  try {
    // The refusal must come before the assignment: the ID is still 1 afterwards. Zero is accepted,
    // in line with the wrapped counter, which hands it out too.
    first.SetID(-1);
    ADD_FAILURE() << "a negative ID was taken";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "Assertion failure");
  }
  EXPECT_EQ(first.ID(), 1);
  first.SetID(0);
  EXPECT_EQ(first.ID(), 0);
}

// Shows which fields follow the class byte and the four-byte little-endian ID. The rows are built
// in order, so their IDs run from 1 to 0b. A line on layer 256 or 260 adds its tag, while on 1280
// it stops after the ID. A pad adds its name on 4160 and 4161, even when empty. The tool writes
// its name on both layers and its tag only on 256. The contour step leaves out the class byte: 0a
// is its ID, not a class.
TEST_F(TQelObjectTest, HeaderBytesDependOnClassAndLayer) {
  // clang-format off
  const struct { const char* name; std::unique_ptr<TQelObject> object; int32_t layer; const char* hex; } rows[] = {
      {"LineInCopper",     named<standin::TQelFeLine>("A", 7), 1280, "21 01 00 00 00"},
      {"LineInContour",    named<standin::TQelFeLine>("A", 7), 256,  "21 02 00 00 00 07 00 00 00"},
      {"LineInOutline",    named<standin::TQelFeLine>("A", 7), 260,  "21 03 00 00 00 07 00 00 00"},
      {"PadInCopper",      named<standin::TQelFePadItem>("P", 7), 1280, "1c 04 00 00 00"},
      {"PadInPnPTop",      named<standin::TQelFePadItem>("P", 7), 4160, "1c 05 00 00 00 02 00 00 00 50 00"},
      {"PadInPnPBottom",   named<standin::TQelFePadItem>("", 7), 4161, "1c 06 00 00 00 00 00 00 00"},
      {"ToolInCopper",     named<standin::TQelShDrillTool>("AB", 3), 1280, "15 07 00 00 00 04 00 00 00 41 00 42 00"},
      {"ToolInContour",    named<standin::TQelShDrillTool>("AB", 3), 256, "15 08 00 00 00 04 00 00 00 41 00 42 00 03 00 00 00"},
      {"ComponentInContour", named<standin::TQelFeComponent>("U1", 9), 256, "52 09 00 00 00 09 00 00 00"},
      {"ContourStep",      named<standin::TQelPolyStepItem>("S", 1), 256, "0a 00 00 00"},
      {"PlainObject",      named<TQelObject>("X", 1), 256, "02 0b 00 00 00"},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(headerOf(*r.object, r.layer), QByteArray(r.hex));
  }
}

// The prefix counts bytes, not characters: "AB" is two UTF-16 units and gives 4. An empty string
// still writes its four-byte zero count, so a reader can rely on the prefix being there.
TEST(QelObject, StringsAreUtf16WithByteCount) {
  const auto bytes = [](const QString& s) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TQelObject::WriteStringToStream(buffer, s);
    return buffer.data().toHex(' ');
  };
  EXPECT_EQ(bytes("AB"), "04 00 00 00 41 00 42 00");
  EXPECT_EQ(bytes(""), "00 00 00 00");
  EXPECT_EQ(bytes(QString::fromUtf8("¶")), "02 00 00 00 b6 00");
}

TEST(QelObject, TextsAndMembers) {
  standin::TQelFeLine line;
  line.SetTag(5);
  line.SetName("A");
  // A zero tag and an empty name are left out of the text, and the brackets go too once both are
  // missing.
  EXPECT_EQ(line.ToString(), "TQelFeLine (Tag: 5 Name: A)");
  line.SetTag(0);
  EXPECT_EQ(line.ToString(), "TQelFeLine (Name: A)");
  line.SetName("");
  EXPECT_EQ(line.ToString(), "TQelFeLine");
  TQelItem item;
  item.BoundBox = TQelBox(0, 0, 2000000, 1000000);
  // Coordinates are divided by 1000000 for the text, and the position shown is the centre of the
  // box, not its corner: 2000000 wide from 0 gives 1.0.
  EXPECT_EQ(item.ToString(), "TQelItem\r\nBound box: 2.0x1.0 at (1.0, 0.5)");

  TQelObject o;
  o.SetName("12");
  o.SetTag(7);
  // Each value is converted to the other's type: the name "12" becomes tag 12 and tag 7 becomes
  // the name "7". On the second call "x1" is not a number and gives tag 0, while the old tag 12
  // still becomes the name.
  o.SwitchNameAndTag();
  EXPECT_EQ(o.Tag(), 12);
  EXPECT_EQ(o.Name(), "7");
  o.SetName("x1");
  o.SwitchNameAndTag();
  EXPECT_EQ(o.Tag(), 0);
  EXPECT_EQ(o.Name(), "12");

  TQelObject a, b;
  // The swap exchanges the IDs as well, so both have to be saved beforehand.
  const int32_t aID = a.ID(), bID = b.ID();
  a.SetTempStr("ta");
  b.SetName("nb");
  a.SwitchMembers(b);
  EXPECT_EQ(a.ID(), bID);
  EXPECT_EQ(b.ID(), aID);
  EXPECT_EQ(a.Name(), "nb");
  EXPECT_EQ(b.TempStr(), "ta");
  // The two now differ in ID, name and temporary string and still count as equal; for plain
  // objects the comparison looks at none of these. The line differs by class.
  EXPECT_TRUE(a.SameProperties(b));
  EXPECT_FALSE(a.SameProperties(line));
  // Called through the class name, so each class answers with its own rule: the object accepts 0
  // and the list refuses it.
  EXPECT_TRUE(TQelObject::OKAreaChange(0));
  EXPECT_FALSE(TQelObject::OKAreaChange(100));
  EXPECT_FALSE(TQelList::OKAreaChange(0));
  EXPECT_TRUE(TQelList::OKAreaChange(-99));
}

TEST(QelList, Lookups) {
  TQelList list;
  // The list takes ownership, and Add hands back a pointer to the stored item, through which the
  // temporary string is set. The strings become "At", "xpadxt", "PADt" and "Bt".
  for (const char* n : {"A", "xpadx", "PAD", "B"}) list.Add(named<TQelObject>(n, 0))->SetTempStr(QString(n) + "t");
  list.Items(0)->SetTag(3);
  list.Items(2)->SetTag(4);
  // With the last argument true, the search ignores case and accepts a match inside a longer name,
  // so "xpadx" is found before "PAD". With false, the whole name must match, case included. The
  // start index is itself searched, as the call starting at 2 shows.
  EXPECT_EQ(list.IndexOfName("PAD", 0, true), 1);
  EXPECT_EQ(list.IndexOfName("PAD", 0, false), 2);
  EXPECT_EQ(list.IndexOfName("PAD", 2, true), 2);
  EXPECT_EQ(list.IndexOfName("pad", 0, false), -1);
  EXPECT_EQ(list.IndexOfTempStr("PADT", 0, true), 2);
  EXPECT_EQ(list.IndexOfTempStr("PADX", 0, true), 1);
  EXPECT_EQ(list.GetItemByName("B"), list.Items(3));
  EXPECT_EQ(list.GetItemByTag(4), list.Items(2));
  EXPECT_EQ(list.GetItemByID(list.Items(1)->ID()), list.Items(1));
  EXPECT_EQ(list.GetItemByTempStr("nothing"), nullptr);
  EXPECT_EQ(list.GetItemByTag(99), nullptr);
  EXPECT_EQ(list.GetItemByID(-5), nullptr);
  EXPECT_EQ(list.IndexOfTag(99), -1);
  EXPECT_EQ(list.IndexOfID(-5), -1);
  EXPECT_EQ(list.SameProperties(TQelItem()), nullptr);  // an item matches no plain object
  // The first match wins. Item 0 carries a name and tag 3, the probe neither, and they still
  // match.
  EXPECT_EQ(list.SameProperties(TQelObject()), list.Items(0));

  // The base item has no geometry: its box is cleared, and it meets a box only through that box.
  TQelItem item;
  item.BoundBox = TQelBox(0, 0, 10, 10);
  EXPECT_TRUE(item.IntersectsWith(TQelBox(10, 10, 20, 20)));  // touching counts
  EXPECT_FALSE(item.IntersectsWith(TQelBox(11, 0, 20, 10)));
  // This call overwrites BoundBox, so the intersection checks have to run before it.
  EXPECT_EQ(item.CalculateBoundingBox(), TQelBox::Cleared());
  EXPECT_EQ(item.BoundBox, TQelBox::Cleared());
  // Tags in use are 3, 0, 4 and 0. Counting up from 3 passes 3 and 4 and stops at 5; from 0 the
  // first free one is 1.
  EXPECT_EQ(list.NextUnusedTag(3), 5);
  EXPECT_EQ(list.NextUnusedTag(0), 1);
  // Deletion matches loosely, like the searches with true: both "xpadx" and "PAD" go, and the
  // count of removed items comes back. "B" moves from index 3 to 1.
  EXPECT_EQ(list.DeleteByName("pad"), 2);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(1)->Name(), "B");
}

TEST(QelList, ShiftReplaceAndSorts) {
  TQelList list;
  for (const char* n : {"A", "B", "C", "D", "E"}) list.Add(named<TQelObject>(n, 0));
  // The first two items move to the end, and the others keep their order.
  list.Shift(2);
  QString order;
  for (const auto& o : list) order += o->Name();
  EXPECT_EQ(order, "CDEAB");

  // Index 5 is one past the last item. The list stays as it was and the rejected object is handed
  // back, so the caller still owns it. On success, as at index 1 below, the result is null and the
  // item formerly there, "D", is gone.
  auto kept = list.Replace(named<TQelObject>("Z", 0), 5);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Name(), "Z");
  EXPECT_EQ(list.Replace(std::move(kept), 1), nullptr);
  EXPECT_EQ(list.Items(1)->Name(), "Z");

  list.SortByName();
  order.clear();
  for (const auto& o : list) order += o->Name();
  EXPECT_EQ(order, "ABCEZ");
  TQelList cased;  // ordinal: capitals before small letters
  for (const char* n : {"b", "B", "a"}) cased.Add(named<TQelObject>(n, 0));
  cased.SortByName();
  order.clear();
  for (const auto& o : cased) order += o->Name();
  EXPECT_EQ(order, "Bab");
  // Tags fall as the names rise, from 10 for "A" to 6 for "Z", so an ascending sort by tag has to
  // reverse the list.
  for (qsizetype i = 0; i < list.Count(); ++i) list.Items(i)->SetTag(int32_t(10 - i));
  list.SortByTag();
  EXPECT_EQ(list.Items(0)->Name(), "Z");
  list.SortByID();
  EXPECT_LT(list.Items(0)->ID(), list.Items(1)->ID());

  // The distance between these two tags is 2147483649, more than an int32_t can hold, and the sort
  // reports that by throwing.
  list.Items(0)->SetTag(INT32_MIN);
  list.Items(1)->SetTag(1);
  EXPECT_THROW(list.SortByTag(), EIntOverflow);
  EXPECT_EQ(list.Count(), 5);
  // The list owns its items, so a sort interrupted while moving them could leave empty slots. All
  // five must still be there after the exception.
  for (const auto& o : list) EXPECT_NE(o, nullptr);

  TQelList other;
  for (int i = 0; i < 5; ++i) other.Add(std::make_unique<TQelObject>());
  // Lists compare item by item without regard to names, tags or IDs. The sixth item then makes the
  // counts differ. Given a single object instead of a list, the same method name returns the
  // matching item.
  EXPECT_TRUE(list.SameProperties(other));
  other.Add(std::make_unique<standin::TQelFeLine>());
  EXPECT_FALSE(list.SameProperties(other));
  EXPECT_EQ(other.SameProperties(standin::TQelFeLine()), other.Items(5));
}

// A list record is the class byte, a four-byte item count and then the items' own records. The
// list has no ID in its record and takes none from the counter: the object added after the list
// was created still gets ID 1. The empty layer list writes 2f and a zero count.
TEST_F(TQelObjectTest, ListRecord) {
  TQelList list;
  list.Add(std::make_unique<TQelObject>());
  standin::TQelListLayer layers;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  list.WriteToStream(buffer);
  layers.WriteToStream(buffer);
  EXPECT_EQ(buffer.data().toHex(' '), "08 01 00 00 00 02 01 00 00 00 2f 00 00 00 00");
}

TEST(QelProgress, Percent) {
  TQelProgress p;
  // Without steps there is nothing to divide by, and the result is 0.
  EXPECT_EQ(p.Percent(), 0);
  p.Init(4);
  EXPECT_EQ(p.Advance(1), 1);
  // The fraction counts as part of the next step: (1 + 0.5) / 4 is 37.5 percent.
  p.SetFraction(0.5f);
  EXPECT_EQ(p.Percent(), 38);  // 37.5 rounds to the even 38
  TQelProgress eighth;
  eighth.Init(8);
  eighth.Advance(1);
  EXPECT_EQ(eighth.Percent(), 12);  // 12.5 rounds to the even 12, not up
  // Advancing past the end stops at the step count, and the fraction left from the previous step
  // is cleared.
  EXPECT_EQ(p.Advance(10), 4);
  EXPECT_EQ(p.Fraction, 0);
  // A full fraction on top of step 4 of 4 would be 125 percent; the result is capped at 100.
  p.SetFraction(1);
  EXPECT_EQ(p.Percent(), 100);
  resetQelUnitStateForTesting();
  // Each call reaches the same shared object, so the steps set here are still there for the next
  // two lines. The reset at the end keeps them from reaching other tests.
  QelProgress().Init(3);
  QelProgress().Advance(1);
  EXPECT_EQ(QelProgress().Percent(), 33);
  resetQelUnitStateForTesting();
  EXPECT_EQ(QelProgress().StepCount, 0);
}

// ---------------------------------------------------------------------------------------------

namespace {

class SpyShape : public TQelShape {
public:
  QString turns;
  // Records the turn without calling the base, so the geometry stays put and only the sequence of
  // quarter turns is observed.
  void Rotate90(bool CCW) override { turns += CCW ? "L" : "R"; }
};

// Counts which operation an accept reaches.
class RecordingVisitor : public TQelObjectVisitor {
public:
  // Holds the names in call order. Comparing the complete list also catches an accept that reaches
  // no operation or more than one.
  QStringList calls;
  void VisitQelFeArc(TQelFeArc&) override { calls << "FeArc"; }
  void VisitQelFeature(TQelFeature&) override { calls << "Feature"; }
  void VisitQelFeComponent(TQelFeComponent&) override { calls << "FeComponent"; }
  void VisitQelFeHoleItem(TQelFeHoleItem&) override { calls << "FeHoleItem"; }
  void VisitQelFeLine(TQelFeLine&) override { calls << "FeLine"; }
  void VisitQelFePadItem(TQelFePadItem&) override { calls << "FePadItem"; }
  void VisitQelFePolygonItem(TQelFePolygonItem&) override { calls << "FePolygonItem"; }
  void VisitQelFeSegment(TQelFeSegment&) override { calls << "FeSegment"; }
  void VisitQelFeSlotItem(TQelFeSlotItem&) override { calls << "FeSlotItem"; }
  void VisitQelFeTabItem(TQelFeTabItem&) override { calls << "FeTabItem"; }
  void VisitQelFeTextItem(TQelFeTextItem&) override { calls << "FeTextItem"; }
  void VisitQelInstanceItem(TQelInstanceItem&) override { calls << "InstanceItem"; }
  void VisitQelLayerItem(TQelLayerItem&) override { calls << "LayerItem"; }
  void VisitQelList(TQelList&) override { calls << "List"; }
  void VisitQelListLayer(TQelListLayer&) override { calls << "ListLayer"; }
  void VisitQelObject(TQelObject&) override { calls << "Object"; }
  void VisitQelPolygon(TQelPolygon&) override { calls << "Polygon"; }
  void VisitQelPolygonAdv(TQelPolygonAdv&) override { calls << "PolygonAdv"; }
  void VisitQelSetItem(TQelSetItem&) override { calls << "SetItem"; }
  void VisitQelShape(TQelShape&) override { calls << "Shape"; }
  void VisitQelShBasic(TQelShBasic&) override { calls << "ShBasic"; }
  void VisitQelShDonut(TQelShDonut&) override { calls << "ShDonut"; }
  void VisitQelShDrillTool(TQelShDrillTool&) override { calls << "ShDrillTool"; }
  void VisitQelShMoire(TQelShMoire&) override { calls << "ShMoire"; }
  void VisitQelShPolygonShape(TQelShPolygonShape&) override { calls << "ShPolygonShape"; }
  void VisitQelShRect(TQelShRect&) override { calls << "ShRect"; }
  void VisitQelShRounded(TQelShRounded&) override { calls << "ShRounded"; }
  void VisitQelShTab(TQelShTab&) override { calls << "ShTab"; }
  void VisitQelShThermal(TQelShThermal&) override { calls << "ShThermal"; }
  void VisitQelShUserShape(TQelShUserShape&) override { calls << "ShUserShape"; }
  void VisitQelStepContainer(TQelStepContainer&) override { calls << "StepContainer"; }
  void VisitQelStepItem(TQelStepItem&) override { calls << "StepItem"; }
};

}  // namespace

TEST(QelShape, BaseBehaviour) {
  SpyShape s;
  EXPECT_EQ(s.StyleDescr(), "Basic shape");
  EXPECT_EQ(s.ShapeStyle(), ShsShape);
  EXPECT_EQ(s.Radius(), 0);
  EXPECT_THROW(s.Clone(0, false), EAssertionFailed);
  // clang-format off
  const struct { double angle; const char* turns; } rotations[] = {
      {180, "LL"}, {90, "L"}, {270, "R"}, {90 + 1e-11, "L"}, {45, ""}, {-90, ""}, {0, ""}, {360, ""},
  };
  // clang-format on
  for (const auto& r : rotations) {
    // Without clearing, turns from earlier angles would pile up.
    s.turns.clear();
    // Only 90, 180 and 270 cause turns, with a small tolerance that lets 90 + 1e-11 through. 270
    // is done as one clockwise turn instead of three the other way. Other angles, including -90
    // and 360, are ignored without an error, since angles are not brought into range first.
    s.Rotate(r.angle);
    EXPECT_EQ(s.turns, r.turns) << r.angle;
  }
  EXPECT_TRUE(s.ChangeArea(0));
  EXPECT_FALSE(s.ChangeArea(100));
  EXPECT_TRUE(s.ChangesOnRotation(90));
  EXPECT_EQ(s.MinPadWidth(false), 0);  // the cleared box
  s.BoundBox = TQelBox(0, 0, 30, 20);
  // The smaller side of the 30 by 20 box is the width. The area below is that of the box as well,
  // 30 * 20.
  EXPECT_EQ(s.MinPadWidth(true), 20);
  EXPECT_EQ(s.Area(), 600);
}

TEST(QelShape, PropertiesTextsAndStream) {
  // Makes the shapes below get IDs 1 and 2; the stream at the end contains the 2.
  resetQelUnitStateForTesting();
  TQelShape a, b;
  EXPECT_TRUE(a.SameProperties(b));
  b.Attr = "x";
  EXPECT_FALSE(a.SameProperties(b));
  // Attr is put back first, so the next difference can come from Purpose alone.
  b.Attr.clear();
  b.Purpose = "SMDPad";
  EXPECT_FALSE(a.SameProperties(b));
  // Attr and Purpose are equal here; the class alone makes the difference.
  EXPECT_FALSE(a.SameProperties(SpyShape()));
  EXPECT_FALSE(a.ToString().contains(".AperFunction"));
  b.BoundBox = TQelBox(0, 0, 1000000, 1000000);
  EXPECT_EQ(b.ToString(), "TQelShape\r\nBound box: 1.0x1.0 at (0.5, 0.5)\r\n.AperFunction: SMDPad");
  b.Attr = "A";
  SetQelStreamLayerID(0);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // After class 0b and ID 2 come 0c, the twelve bytes of "SMDPad", and then two bytes for "A". The
  // bounding box set above is not part of the record.
  b.WriteToStream(buffer);  // Purpose before Attr
  EXPECT_EQ(buffer.data().toHex(' '),
            "0b 02 00 00 00 0c 00 00 00 53 00 4d 00 44 00 50 00 61 00 64 00 02 00 00 00 41 00");
  resetQelUnitStateForTesting();
}

TEST(QelVisitor, AcceptReachesOneOperation) {
  RecordingVisitor v;
  TQelObject o;
  TQelItem item;
  TQelShape shape;
  SpyShape derived;  // no accept of its own: the shape operation
  TQelList list;
  standin::TQelListLayer layers;  // no accept of its own here: the typed-list operation is added with the class
  o.AcceptQelObjectVisitor(v);
  // The item's accept ends in the object operation, so a visitor receives it as a TQelObject.
  item.AcceptQelObjectVisitor(v);
  shape.AcceptQelObjectVisitor(v);
  derived.AcceptQelObjectVisitor(v);
  list.AcceptQelObjectVisitor(v);
  layers.AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.calls, QStringList({"Object", "Object", "Shape", "Shape", "List", "List"}));
}
