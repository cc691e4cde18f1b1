/*
 * Checks a placed component end to end: how its setters normalise input, how its geometry moves,
 * how it is compared and copied, and which texts and bytes it produces. Most tests start either
 * from an empty component at a given point or from a small two-pin part built by the shared
 * fixture, change it, then read the result back through the getters. Coordinates are in
 * nanometres, and pins and outlines are held relative to the component's location while the
 * bounding box is in board coordinates, so most geometry expectations add the two. Tests that
 * compare formatted numbers first pin the user's number format, because those texts depend on it.
 * Table-driven tests name each row with a trace, so a failure tells which row broke.
 */
#include "board/QelFeComponent.h"

#include "BoxPrinter.h"
#include "board/FeatureTestKit.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "geometry/QelBasePolygon.h"
#include "platform/BinaryStream.h"
#include "platform/Exception.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstdlib>
#include <limits>
#include <string>

namespace {

const QString crlf = QStringLiteral("\r\n");

// Texts for people follow the user's number format; each test that reads them pins one.
class UserFormatGuard {
public:
  // The thousand separator takes whichever of comma and point the decimal separator does not use,
  // so the two cannot coincide and make a number ambiguous.
  explicit UserFormatGuard(QChar decimal) {
    UserFormatSettings format;
    format.DecimalSeparator = decimal;
    format.ThousandSeparator = decimal == u',' ? u'.' : u',';
    setUserFormatForTesting(format);
  }
  // Clears the override instead of restoring an earlier one, so two guards must not overlap: when
  // the inner one ends, the outer one's format is gone too.
  ~UserFormatGuard() { setUserFormatForTesting(std::nullopt); }
  // A copy would run the destructor a second time and clear the format while the first guard is
  // still in use.
  UserFormatGuard(const UserFormatGuard&) = delete;
  UserFormatGuard& operator=(const UserFormatGuard&) = delete;
};

class QelFeComponent : public testing::Test {
protected:
  // Pins refer to this shape by raw pointer, so it has to outlive them. As a fixture member it is
  // destroyed only after the test body, and with it the components local to that body, has ended.
  std::unique_ptr<featuretest::BoxShape> pad = featuretest::roundShape(200000);

  // The pin list takes ownership; the returned pointer is only a handle for later comparisons and
  // is valid as long as the pin stays in the list. The point is relative to the component's
  // location, not to the board.
  TQelFePadItem* addPin(TQelFeComponent& c, TQelPoint at) {
    return c.Pins().Add(std::make_unique<TQelFePadItem>(at, pad.get()));
  }
  // Two pins 1 mm apart and a 2 x 1 mm body, at (1 mm, 0).
  std::unique_ptr<TQelFeComponent> resistor() {
    // The location lies off the origin so that turning, mirroring or scaling about the origin
    // visibly moves the component and not just its pins.
    auto c = std::make_unique<TQelFeComponent>(TQelPoint(1000000, 0));
    addPin(*c, {-500000, 0});
    addPin(*c, {500000, 0});
    c->SetOutline(QStringLiteral("Body"), TQelPolygon::CreateRectangle(2000000, 1000000));
    // Comes last so that the box covers both pins and body: (0, -500000) to (2000000, 500000), the
    // state from which the transformation tests start.
    c->CalculateBoundingBox();
    return c;
  }
  static TQelPoint pinAt(const TQelFeComponent& c, qsizetype i) {
    return c.Pins().GetItem(i)->Location();
  }
};

TEST_F(QelFeComponent, NewComponentIsEmptyWithASmallBox) {
  const TQelFeComponent c({10, 20});
  // With neither pins nor outline the box is still a 300000 nm square centred on the location, so
  // it is never of zero size.
  EXPECT_EQ(c.BoundBox, TQelBox(10 - 150000, 20 - 150000, 10 + 150000, 20 + 150000));
  EXPECT_EQ(c.Shape(), nullptr);
  EXPECT_EQ(c.Rot(), 0);
  EXPECT_EQ(c.Style(), csUndef);
  EXPECT_FALSE(c.HasKey());
  EXPECT_FALSE(c.Bot());
  EXPECT_FALSE(c.HasOutline());
  EXPECT_TRUE(c.Pins().IsEmpty());
  EXPECT_EQ(c.Area(), 0);
  EXPECT_EQ(c.ClassID(), CTQelFeComponent);
  featuretest::RecordingVisitor v;
  // The visitor is sent to a temporary copy of the const component, so this line also passes
  // through the copy constructor.
  TQelFeComponent(c).AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.Called, QStringLiteral("VisitQelFeComponent"));
}

TEST(QelCompStyle, TextsRoundTripAndUnknownTextsAreOther) {
  // Walks the enum by value, so the styles between the two ends must be contiguous. A style with a
  // value above csPower would not be covered here.
  for (int s = csUndef; s <= csPower; ++s) {
    const auto style = static_cast<TQelCompStyleEnum>(s);
    EXPECT_EQ(TextToCompStyle(CompStyleToText(style)), style) << s;
  }
  EXPECT_EQ(CompStyleToText(csFid), QStringLiteral("Fiducial mark"));
  // Lookup ignores case but needs the whole text: "power SUPPLY" is found, while "Capacitors" with
  // its extra letter is not. An empty text means no style was given and so differs from an unknown
  // one.
  EXPECT_EQ(TextToCompStyle(QStringLiteral("power SUPPLY")), csPower);
  EXPECT_EQ(TextToCompStyle(QStringLiteral("Widget")), csOther);
  EXPECT_EQ(TextToCompStyle(QStringLiteral("Capacitors")), csOther);
  EXPECT_EQ(TextToCompStyle(QString()), csUndef);
}

// clang-format off
const struct { const char* name; double value; float rot; } kRotations[] = {
    {"RoundsToTenthsThenWraps", -90.04, 270},
    {"RoundsUpToAFullTurn",     359.96, 0},
    {"TinyNegativeIsZero",      -0.04,  0},
    {"SeveralTurns",            725.3,  5.3f},
    {"MinusSeveralTurns",       -725.3, 354.7f},
    {"Tenths",                  12.34,  12.3f},
};
// clang-format on

TEST_F(QelFeComponent, RotationIsKeptInOneTurnByTenths) {
  // Rounding to tenths comes before wrapping into 0 to 360, and the order matters: 359.96 becomes
  // 360.0 and then 0, whereas wrapping first would leave 359.96 to round up to a full turn.
  // Likewise -90.04 becomes -90.0 and then 270.
  for (const auto& c : kRotations) {
    SCOPED_TRACE(c.name);
    TQelFeComponent comp({0, 0});
    comp.SetRot(c.value);
    EXPECT_EQ(comp.Rot(), c.rot);
    // Negative zero compares equal to 0, so the check above cannot see it. An angle such as -0.04
    // rounds to it, and its sign would show up in formatted text.
    EXPECT_FALSE(std::signbit(comp.Rot()));
  }
}

TEST_F(QelFeComponent, HugeOrNonFiniteRotations) {
  // A ".CRot" of 1e30 made the subtraction loop spin for ever; now it is one remainder.
  for (double huge : {1e30, -1e30, 1e300, 3.6e15, -std::numeric_limits<double>::max()}) {
    TQelFeComponent comp({0, 0});
    comp.SetRot(huge);
    // The exact angle has no meaning at this magnitude, where neighbouring doubles can lie further
    // apart than a full turn; only the range is checked. The upper bound is exclusive.
    EXPECT_GE(comp.Rot(), 0) << huge;
    EXPECT_LT(comp.Rot(), 360) << huge;
  }
  TQelFeComponent comp({0, 0});
  comp.SetRot(90);
  for (double bad :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    try {
      comp.SetRot(bad);
      // A non-fatal failure, so the remaining bad values are still tried.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid rotation angle"));
    }
    // A rejected angle must leave the previous one in place, so the value has to be checked before
    // it is stored.
    EXPECT_EQ(comp.Rot(), 90);
  }
}

TEST_F(QelFeComponent, FlagsReadAndWriteFourPositions) {
  TQelFeComponent c({0, 0});
  c.SetPnP(true);
  // The positions are, from left to right, BOM approved, PnP approved, do not place, and include
  // in PnP. That is why setting the last one alone gives "0001".
  EXPECT_EQ(c.Flags(), QStringLiteral("0001"));
  c.SetOkPnp(true);
  c.SetDNP(true);
  // Two characters reach only the first two flags: BOM approval turns on, PnP approval turns off
  // again, and the other two stay as the setters above left them.
  c.SetFlags(QStringLiteral("10"));  // positions beyond the text keep their flags
  EXPECT_TRUE(c.OkBom());
  EXPECT_FALSE(c.OkPnp());
  EXPECT_TRUE(c.DNP());
  EXPECT_TRUE(c.PnP());
  c.SetFlags(QStringLiteral("x1 0"));  // anything but "1" is false
  EXPECT_EQ(c.Flags(), QStringLiteral("0100"));
}

// clang-format off
const struct {
  // The designator, mount type, original text and value are the input, along with the style held
  // before the guess. The other columns are the expected style and the two side effects a guess
  // can have, on the mount type and on the do-not-place flag.
  const char* name; const char* des; const char* mnt; const char* original; const char* value;
  TQelCompStyleEnum before; TQelCompStyleEnum style; const char* mntAfter; bool dnp;
} kGuesses[] = {
    {"Capacitor",            "C12",    "",      "",                 "",       csUndef, csCap,      "",         false},
    {"DigitsAndDashGo",      "U3-1",   "",      "",                 "",       csUndef, csIC,       "",         false},
    {"AfterTheLastColon",    "A1:R12", "",      "",                 "",       csUndef, csRes,      "",         false},
    {"AfterTheLastDot",      "X.LED3", "",      "",                 "",       csUndef, csDiode,    "",         false},
    {"LowerCaseDesignator",  "sw2",    "",      "",                 "",       csUndef, csSwitch,   "",         false},
    {"FiducialByDesignator", "FID1",   "",      "",                 "",       csUndef, csFid,      "Fiducial", false},
    // An SMD fiducial designator decides nothing; the text rules cannot make it one either.
    {"SmdFidFallsThrough",   "FID1",   "SMD",   "fiducial 1mm",     "",       csUndef, csOther,    "SMD",      false},
    {"SmdFidTextRules",      "FID1",   "smd",   "0603 capacitor",   "",       csUndef, csCap,      "smd",      false},
    {"TestPoint",            "TP5",    "TH",    "",                 "",       csUndef, csTestPt,   "Other",    true},
    {"MountTypeFirst",       "R1",     "Fiducial", "",              "",       csRes,   csFid,      "Fiducial", false},
    {"KeepsAGivenStyle",     "R1",     "",      "",                 "",       csMech,  csMech,     "",         false},
    {"NoDesignatorNoGuess",  "",       "",      "capacitor",        "",       csUndef, csUndef,    "",         false},
    {"FetInFootprintText",   "ZZ1",    "",      "N-FET SOT23",      "",       csUndef, csTrans,    "",         false},
    {"ResistorNetwork",      "ZZ1",    "",      "res 4x net",       "",       csUndef, csRes,      "",         false},
    {"ResAloneIsNoNetwork",  "ZZ1",    "",      "pressure sensor",  "",       csUndef, csOther,    "",         false},
    {"FiducialByText",       "M1",     "",      "Fiducial 1mm",     "",       csUndef, csFid,      "Fiducial", false},
    {"ResonatorIsNoNetwork", "ZZ1",    "",      "resonator 8MHz",   "",       csUndef, csCrystal,  "",         false},
    {"PowerModule",          "ZZ1",    "",      "dc/dc module",     "",       csUndef, csPower,    "",         false},
    {"TextBeatsValue",       "ZZ1",    "",      "2-pin header",     "10uF",   csUndef, csConn,     "",         false},
    {"MicroFarad",           "ZZ1",    "",      "",                 "4.7µF",  csUndef, csCap,      "",         false},
    {"Henry",                "ZZ1",    "",      "",                 "22uH",   csUndef, csInduct,   "",         false},
    {"Ohm",                  "ZZ1",    "",      "",                 "10kΩ",   csUndef, csRes,      "",         false},
    {"NothingMatches",       "ZZ1",    "",      "thing",            "42",     csUndef, csOther,    "",         false},
};
// clang-format on

TEST_F(QelFeComponent, GuessStyleFromDesignatorTextsAndValue) {
  // The rows fix the precedence of the rules. A fiducial mount type wins even over a given style;
  // otherwise a given style is kept, and an empty designator stops the guess. Then the
  // designator's letters decide, as in "A1:R12", where the part after the colon gives R. If they
  // decide nothing, the descriptive text is searched, and the value's unit comes last, so "2-pin
  // header" beats "10uF".
  for (const auto& g : kGuesses) {
    SCOPED_TRACE(g.name);
    TQelFeComponent c({0, 0});
    c.SetDes(QString::fromUtf8(g.des));
    c.SetMnt(QString::fromUtf8(g.mnt));
    c.SetOriginal(QString::fromUtf8(g.original));
    c.SetValue(QString::fromUtf8(g.value));
    // Must precede the guess, since a style other than csUndef normally suppresses it.
    c.SetStyle(g.before);
    c.GuessStyle();
    EXPECT_EQ(c.Style(), g.style);
    // Recognising a fiducial by designator or text also writes "Fiducial" as the mount type; a
    // test point gets "Other" and is marked do not place.
    EXPECT_EQ(c.Mnt(), QString::fromUtf8(g.mntAfter));
    EXPECT_EQ(c.DNP(), g.dnp);
  }
}

// The first letter of the kind selects the slot, in either case: B for body, C or Y for courtyard,
// F or P for footprint, L for lead. Synonyms share a slot, so "Yard" replaces the polygon that
// "Courtyard" stored just before.
TEST_F(QelFeComponent, OutlinesByKindLetter) {
  TQelFeComponent c({0, 0});
  // clang-format off
  const struct { const char* kind; TQelPolygon* (TQelFeComponent::*slot)() const noexcept; } kinds[] = {
      {"body", &TQelFeComponent::OLBody}, {"Courtyard", &TQelFeComponent::OLYard},
      {"Yard", &TQelFeComponent::OLYard}, {"footprint", &TQelFeComponent::OLFoot},
      {"Pads", &TQelFeComponent::OLFoot}, {"L2L",       &TQelFeComponent::OLLead},
  };
  // clang-format on
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    auto poly = TQelPolygon::CreateRectangle(1000, 1000);
    // Taken before the move so that the test can tell that the component keeps this very polygon
    // and not a copy of it.
    TQelPolygon* raw = poly.get();
    c.SetOutline(QString::fromUtf8(k.kind), std::move(poly));
    EXPECT_EQ((c.*k.slot)(), raw);
    EXPECT_EQ(c.GetOutline(QString::fromUtf8(k.kind)), raw);
  }
  TQelFeComponent none({0, 0});
  none.SetOutline(QStringLiteral("Extra"), TQelPolygon::CreateRectangle(1000, 1000));  // freed
  // An empty kind selects no slot when setting, although the getter accepts it as a request for
  // the preferred outline.
  none.SetOutline(QString(), TQelPolygon::CreateRectangle(1000, 1000));
  EXPECT_FALSE(none.HasOutline());
}

TEST_F(QelFeComponent, EmptyKindPrefersCourtyardThenFootprintThenLeadThenBody) {
  TQelFeComponent c({0, 0});
  EXPECT_EQ(c.GetOutline(QString()), nullptr);
  const char* order[] = {"Body", "Lead", "Footprint", "Courtyard"};  // each outranks those before
  // Outlines are added from the lowest rank to the highest and stay in place, so each new one has
  // to win over those already there. Adding the courtyard first would hide the order of the rest.
  for (const char* kind : order) {
    auto poly = TQelPolygon::CreateRectangle(1000, 1000);
    TQelPolygon* raw = poly.get();
    c.SetOutline(QString::fromUtf8(kind), std::move(poly));
    EXPECT_EQ(c.GetOutline(QString()), raw) << kind;
  }
}

TEST_F(QelFeComponent, OtherKindEstimatesTheLeadOutlineFromPins) {
  TQelFeComponent c({0, 0});
  // Without pins there is nothing to estimate from, so the result is null and callers have to
  // check for it.
  EXPECT_EQ(c.GetOutline(QStringLiteral("E")), nullptr);
  addPin(c, {-500000, 0});
  addPin(c, {500000, 0});
  // A tiny lead outline is put in place first, to show that the estimate overwrites an existing
  // one. Asking for an outline by such a kind therefore changes the component.
  c.SetOutline(QStringLiteral("L"), TQelPolygon::CreateRectangle(10, 10));
  TQelPolygon* estimate = c.GetOutline(QStringLiteral("E"));
  ASSERT_NE(estimate, nullptr);
  EXPECT_EQ(estimate, c.OLLead());  // replaces the one there
  // The pins at x = -500000 and 500000 give a pin box of (-500000, -150000) to (500000, 150000);
  // the estimate is that box grown by 500000 on each side.
  EXPECT_EQ(estimate->CalculateBoundingBox(), TQelBox(-1000000, -650000, 1000000, 650000));
}

TEST_F(QelFeComponent, BoxUnitesOutlineAndPinsAtTheLocation) {
  TQelFeComponent c({1000000, 2000000});
  addPin(c, {-500000, 0});
  addPin(c, {900000, 400000});
  // Pin locations count here, not pad sizes: the right edge is 900000 although the pad has an
  // extent of its own. The lower edge, -150000, comes from the square at the origin that is always
  // included.
  EXPECT_EQ(c.PinBox(), TQelBox(-500000, -150000, 900000, 400000));
  EXPECT_EQ(c.CalculateBoundingBox(), TQelBox(500000, 1850000, 1900000, 2400000));
  c.SetOutline(QStringLiteral("Body"), TQelPolygon::CreateRectangle(4000000, 200000));
  // The body reaches 2000000 to either side of the location, so it sets the horizontal limits,
  // 1000000 - 2000000 and 1000000 + 2000000. It is only 100000 high each way, so the vertical
  // limits still come from the pin box.
  EXPECT_EQ(c.CalculateBoundingBox(), TQelBox(-1000000, 1850000, 3000000, 2400000));
  EXPECT_EQ(std::abs(c.Area()), 4000000LL * 200000);

  TQelFeComponent bare({0, 0});
  bare.SetOutline(QStringLiteral("Body"),
                  TQelPolygon::CreateRectangle(TQelPoint(5000000, 0), 1000, 1000));
  // The pin box's 300000 nm square at the origin always counts.
  EXPECT_EQ(bare.CalculateBoundingBox(), TQelBox(-150000, -150000, 5000500, 150000));
}

TEST_F(QelFeComponent, AreaIsSignedByTheOutlineDirection) {
  auto c = resistor();
  // The sign is recorded and not assumed, so the reversal check holds whichever direction the
  // rectangle was made in.
  const int64_t asMade = c->Area();
  EXPECT_EQ(std::abs(asMade), 2000000LL * 1000000);
  c->OLBody()->ReverseDirection();
  EXPECT_EQ(c->Area(), -asMade);
  // Brings the outline to counter-clockwise explicitly, so that the next line can test the
  // absolute sign.
  if (c->OLBody()->Segments().GetIsClockWise()) c->OLBody()->ReverseDirection();
  EXPECT_EQ(c->Area(), 2000000LL * 1000000);  // counter-clockwise is positive
}

TEST_F(QelFeComponent, PinLookupIsRelativeToTheLocationWithInclusiveMargins) {
  TQelFeComponent c({1000000, 1000000});
  EXPECT_EQ(c.GetPinAt({1000000, 1000000}, 10, 10), nullptr);
  TQelFePadItem* first = addPin(c, {0, 0});
  TQelFePadItem* second = addPin(c, {100, 0});
  // The location is subtracted first: (1000100, 1000000) becomes (100, 0), exactly the second pin,
  // so zero margins are enough.
  EXPECT_EQ(c.GetPinAt({1000100, 1000000}, 0, 0), second);
  EXPECT_EQ(c.GetPinAt({1000050, 1000000}, 50, 0), first);  // both qualify: list order decides
  // Relative x is 151, which is 51 from the second pin and so one past the margin of 50.
  EXPECT_EQ(c.GetPinAt({1000151, 1000000}, 50, 0), nullptr);
  EXPECT_EQ(c.GetPinAt({1000100, 1000007}, 0, 7), second);
  EXPECT_EQ(c.GetPinAt({100, 0}, 0, 0), nullptr);  // a relative point is not a board point
}

TEST_F(QelFeComponent, MakePinKeyMovesTheKeyPinToTheFront) {
  TQelFeComponent c({0, 0});
  addPin(c, {1, 0});
  addPin(c, {2, 0});
  TQelFePadItem* key = addPin(c, {3, 0});
  c.MakePinKey(key);
  EXPECT_TRUE(c.HasKey());
  EXPECT_EQ(c.Pins().GetItem(0), key);
  // The other pins keep their order behind the key pin. Swapping it with the first would give 3,
  // 2, 1 instead of 3, 1, 2.
  EXPECT_EQ(pinAt(c, 1), TQelPoint(1, 0));
  EXPECT_EQ(pinAt(c, 2), TQelPoint(2, 0));

  const TQelFePadItem stranger({9, 9}, pad.get());
  // A pin that is not in the list clears the key flag but leaves the pin order alone, so the
  // earlier key pin is still in front.
  c.MakePinKey(&stranger);
  EXPECT_FALSE(c.HasKey());
  EXPECT_EQ(c.Pins().GetItem(0), key);
  // Sets the flag again; otherwise the null case below would pass without having cleared anything.
  c.MakePinKey(key);
  c.MakePinKey(nullptr);
  EXPECT_FALSE(c.HasKey());
}

TEST_F(QelFeComponent, QuarterTurnTurnsLocationOutlinesPinsAndBox) {
  auto c = resistor();
  c->SetRot(30);
  c->Rotate90(true);
  // The turn is counter-clockwise about the board origin and takes (x, y) to (-y, x). Pins go
  // through the same mapping in their own relative coordinates, so (-500000, 0) becomes (0,
  // -500000).
  EXPECT_EQ(c->Location(), TQelPoint(0, 1000000));
  EXPECT_EQ(pinAt(*c, 0), TQelPoint(0, -500000));
  EXPECT_EQ(pinAt(*c, 1), TQelPoint(0, 500000));
  EXPECT_EQ(c->OLBody()->CalculateBoundingBox(), TQelBox(-500000, -1000000, 500000, 1000000));
  // The box of the turned component, not of the unturned outline at the new place.
  EXPECT_EQ(c->BoundBox, TQelBox(-500000, 0, 500000, 2000000));
  EXPECT_EQ(c->Rot(), 30);  // the placement angle is the importer's business
}

TEST_F(QelFeComponent, GeneralRotationMatchesTheQuarterTurn) {
  auto turned = resistor();
  auto quarter = resistor();
  turned->Rotate(90);
  quarter->Rotate90(true);
  // The general rotation may round, unlike the quarter turn, so each coordinate may be off by 2
  // nm. The height below allows 4, as both of its edges can be off.
  EXPECT_NEAR(turned->Location().X, quarter->Location().X, 2);
  EXPECT_NEAR(turned->Location().Y, quarter->Location().Y, 2);
  for (qsizetype i = 0; i < 2; ++i) {
    EXPECT_NEAR(pinAt(*turned, i).X, pinAt(*quarter, i).X, 2);
    EXPECT_NEAR(pinAt(*turned, i).Y, pinAt(*quarter, i).Y, 2);
  }
  EXPECT_NEAR(turned->BoundBox.GetHeight(), 2000000, 4);
  EXPECT_THROW(turned->Rotate(std::numeric_limits<double>::quiet_NaN()), ERangeError);
}

TEST_F(QelFeComponent, MirrorScaleAndOffset) {
  auto m = resistor();
  // Flips about the vertical line x = 0, so the location changes sign, and the pins are flipped
  // within the component as well. Moving only the location would leave pin 0 on the wrong side.
  m->Mirror(0, true);
  EXPECT_EQ(m->Location(), TQelPoint(-1000000, 0));
  EXPECT_EQ(pinAt(*m, 0), TQelPoint(500000, 0));
  EXPECT_EQ(m->BoundBox, TQelBox(-2000000, -500000, 0, 500000));

  auto s = resistor();
  // Both axes scale about the board origin with their own factor: the half width of 1000000
  // doubles and the half height of 500000 triples, around a location that has moved to x =
  // 2000000.
  s->Scale(2, 3);
  EXPECT_EQ(s->Location(), TQelPoint(2000000, 0));
  EXPECT_EQ(pinAt(*s, 1), TQelPoint(1000000, 0));
  EXPECT_EQ(s->BoundBox, TQelBox(0, -1500000, 4000000, 1500000));

  auto o = resistor();
  // Only the location and the box shift. Shifting the pins too would count the offset twice,
  // because they are relative.
  o->Offset({5, -5});
  EXPECT_EQ(o->Location(), TQelPoint(1000005, -5));
  EXPECT_EQ(pinAt(*o, 0), TQelPoint(-500000, 0));  // pins stay relative
  EXPECT_EQ(o->BoundBox, TQelBox(5, -500005, 2000005, 499995));
}

TEST_F(QelFeComponent, CloneMovesFirstThenTurnsWithTheComponent) {
  auto c = resistor();
  const auto clone = c->Clone({1000000, 0}, 90, false);
  // (1 mm + 1 mm, 0) turned: a feature clone would turn first and land at (1 mm, 1 mm).
  EXPECT_NEAR(clone->Location().X, 0, 2);
  EXPECT_NEAR(clone->Location().Y, 2000000, 2);

  const auto mirrored = c->Clone({0, 0}, 0, true);
  EXPECT_EQ(mirrored->Location(), TQelPoint(-1000000, 0));
  // Casting to a reference throws std::bad_cast if the clone is another kind of feature, so this
  // line checks the type as well.
  const auto& mc = dynamic_cast<const TQelFeComponent&>(*mirrored);
  EXPECT_EQ(pinAt(mc, 0), TQelPoint(500000, 0));
  EXPECT_EQ(pinAt(*c, 0), TQelPoint(-500000, 0));  // the source is untouched
}

TEST_F(QelFeComponent, CopyIsDeepAndClearsTheAlert) {
  auto c = resistor();
  c->SetAlert(true);
  c->SetDes(QStringLiteral("R1"));
  c->SetSupplierList(QStringLiteral("Dist=123\r\nOther=9\r\n"));
  c->SetAltList(QStringLiteral("Maker=PN-1"));
  c->SetSldrTemp(260);
  c->SetStyle(csRes);
  c->SetOutline(QStringLiteral("Yard"), TQelPolygon::CreateRectangle(3000000, 2000000));
  // The courtyard is larger than the body, so the box has to be computed again before the copy's
  // box is compared with it.
  c->CalculateBoundingBox();
  const TQelFeComponent copy(*c);
  EXPECT_FALSE(copy.Alert());
  // A copy is an object of its own and gets a new ID. The property comparison further down still
  // holds, so it does not look at IDs.
  EXPECT_NE(copy.ID(), c->ID());
  EXPECT_EQ(copy.Suppliers(), c->Suppliers());
  EXPECT_EQ(copy.Alts(), QStringList{QStringLiteral("Maker=PN-1")});
  EXPECT_EQ(copy.SldrTemp(), 260);
  EXPECT_EQ(copy.Style(), csRes);
  EXPECT_EQ(copy.Des(), QStringLiteral("R1"));
  ASSERT_EQ(copy.Pins().Count(), 2);
  // Pins and outlines are owned, so the copy needs objects of its own; sharing them would have
  // both components destroy the same ones.
  EXPECT_NE(copy.Pins().GetItem(0), c->Pins().GetItem(0));
  ASSERT_NE(copy.OLYard(), nullptr);
  EXPECT_NE(copy.OLYard(), c->OLYard());
  EXPECT_EQ(copy.OLFoot(), nullptr);
  EXPECT_TRUE(copy.SameProperties(*c));
  EXPECT_EQ(copy.BoundBox, c->BoundBox);
}

// Each row makes one change to one of two identical components and states whether they still count
// as the same. Position, rotation, pins and the body count; the board side, mount type, solder
// data, style and alternates do not. A new field should get a row here to record on which side it
// falls.
TEST_F(QelFeComponent, SamePropertiesComparesPartDataOnly) {
  using Change = void (*)(TQelFeComponent&);
  // clang-format off
  const struct { const char* name; Change change; bool same; } cases[] = {
      {"Footprint",  [](TQelFeComponent& c) { c.SetFootprintName("0603"); },        false},
      {"Height",     [](TQelFeComponent& c) { c.SetHeight(0.5f); },                  false},
      {"Rot",        [](TQelFeComponent& c) { c.SetRot(0.1); },                      false},
      {"OkBom",      [](TQelFeComponent& c) { c.SetOkBom(true); },                   false},
      {"Suppliers",  [](TQelFeComponent& c) { c.SetSupplierList("D=1"); },           false},
      {"UID",        [](TQelFeComponent& c) { c.SetUID("u"); },                      false},
      {"Original",   [](TQelFeComponent& c) { c.SetOriginal("o"); },                 false},
      {"NoBody",     [](TQelFeComponent& c) { c.SetOutline("B", nullptr); },         false},
      {"PinMoved",   [](TQelFeComponent& c) { c.Pins().GetItem(1)->SetLocation({1, 1}); }, false},
      {"PinGone",    [](TQelFeComponent& c) { c.Pins().Delete(1); },                 false},
      {"Location",   [](TQelFeComponent& c) { c.Offset({1, 0}); },                   false},
      {"Alert",      [](TQelFeComponent& c) { c.SetAlert(true); },                   true},
      {"Alternates", [](TQelFeComponent& c) { c.SetAltList("M=P"); },                true},
      {"Bottom",     [](TQelFeComponent& c) { c.SetBot(true); },                     true},
      {"DNP",        [](TQelFeComponent& c) { c.SetDNP(true); },                     true},
      {"Key",        [](TQelFeComponent& c) { c.SetHasKey(true); },                  true},
      {"Mount",      [](TQelFeComponent& c) { c.SetMnt("SMD"); },                    true},
      {"Solder",     [](TQelFeComponent& c) { c.SetSldrTemp(250); c.SetSldrPass(2); }, true},
      {"Style",      [](TQelFeComponent& c) { c.SetStyle(csIC); },                   true},
  };
  // clang-format on
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh pair for each row keeps one change from hiding or adding to the next.
    auto a = resistor();
    auto b = resistor();
    // Confirms the starting point; without it a row expecting a difference could pass for another
    // reason.
    ASSERT_TRUE(a->SameProperties(*b));
    k.change(*b);
    EXPECT_EQ(a->SameProperties(*b), k.same);
  }
}

TEST_F(QelFeComponent, SameComponentByPartDataOrByOriginalLine) {
  // The locations differ on purpose: unlike the property comparison, this one asks whether both
  // are the same part, wherever they are placed.
  TQelFeComponent a({0, 0}), b({5, 5});
  EXPECT_FALSE(a.SameComponent(nullptr));
  a.SetOriginal(QStringLiteral("10k 0603 1%"));
  b.SetOriginal(QStringLiteral("10k 0603 1%"));
  b.SetPkgName(QStringLiteral("  "));  // blanks count as no part data
  EXPECT_TRUE(a.SameComponent(&b));
  b.SetOriginal(QStringLiteral("10k 0603 5%"));
  EXPECT_FALSE(a.SameComponent(&b));

  // From here on there is part data, which takes over from the original lines. Those still differ,
  // 1% against 5%, and yet the components match.
  a.SetManufPN(QStringLiteral("RC0603"));
  b.SetManufPN(QStringLiteral("RC0603"));
  b.SetPkgName(QString());
  EXPECT_TRUE(a.SameComponent(&b));  // the description lines no longer matter
  b.SetUID(QStringLiteral("42"));
  EXPECT_FALSE(a.SameComponent(&b));  // UID counts once there is part data
  b.SetUID(QString());
  // Part numbers are compared with case, so "rc0603" is another part than "RC0603".
  b.SetManufPN(QStringLiteral("rc0603"));
  EXPECT_FALSE(a.SameComponent(&b));
}

// clang-format off
const struct { const char* name; const char* kind; int32_t w; int32_t h; const char* size; } kSizes[] = {
    {"BodyChip",            "Body",      1600000, 800000,  "0603 / 1608 (Body outline 1.60x0.80 mm)"},
    {"Portrait",            "Body",      800000,  1600000, "0603 / 1608 (Body outline 0.80x1.60 mm)"},
    // 1600 x 800 um of footprint estimate a 1053 x 651 um body: no chip in that bracket.
    {"FootprintEstimated",  "Footprint", 1600000, 800000,  "Footprint outline 1.60x0.80 mm"},
    {"FootprintOfA0603",    "Footprint", 2300000, 1050000, "0603 / 1608 (Footprint outline 2.30x1.05 mm)"},
    {"LeadToLead",          "L2L",       3200000, 1600000, "1206 / 3216 (Lead2lead outline 3.20x1.60 mm)"},
    {"AnySmallest",         "Body",      150000,  5000,    "004002 / 01005 (Body outline 0.15x0.01 mm)"},
    {"BracketWithoutMatch", "Body",      4500000, 2000000, "Body outline 4.50x2.00 mm"},
    {"SecondOfThreeRows",   "Body",      4500000, 2900000, "1812 / 4532 (Body outline 4.50x2.90 mm)"},
    {"LastRowsWhenNoBracket", "Body",    6000000, 3000000, "2512 / 6332 (Body outline 6.00x3.00 mm)"},
    {"LastRowsInOrder",     "Body",      7000000, 5000000, "2920 / 7451 (Body outline 7.00x5.00 mm)"},
    {"LastRowOfAll",        "Body",      7000000, 6000000, "2725 / 6863 (Body outline 7.00x6.00 mm)"},
    {"TooLong",             "Body",      8200000, 5000000, "Body outline 8.20x5.00 mm"},
    {"Truncated",           "Body",      1600999, 800999,  "0603 / 1608 (Body outline 1.60x0.80 mm)"},
};
// clang-format on

TEST_F(QelFeComponent, SizeNamesTheStandardChip) {
  // The expected sizes are written with a decimal point, so the format has to be fixed before any
  // of them is built.
  const UserFormatGuard point(u'.');
  for (const auto& c : kSizes) {
    SCOPED_TRACE(c.name);
    TQelFeComponent comp({0, 0});
    // The kind matters as much as the size. A body of 1600000 x 800000 is named 0603, but a
    // footprint is first reduced to an estimated body, so the same rectangle matches nothing and
    // one of 2300000 x 1050000 is the 0603. Orientation is ignored for the match, while the text
    // keeps width before height.
    comp.SetOutline(QString::fromUtf8(c.kind), TQelPolygon::CreateRectangle(c.w, c.h));
    EXPECT_EQ(comp.Size(), QString::fromUtf8(c.size));
  }
  TQelFeComponent none({0, 0});
  EXPECT_EQ(none.Size(), QStringLiteral("not specified"));

  TQelFeComponent both({0, 0});  // the body wins over a larger courtyard
  both.SetOutline(QStringLiteral("C"), TQelPolygon::CreateRectangle(9000000, 9000000));
  // The preference differs from that of the empty outline kind, where the courtyard outranks the
  // body: a chip name describes the part itself, so the body comes first here.
  both.SetOutline(QStringLiteral("B"), TQelPolygon::CreateRectangle(1000000, 500000));
  EXPECT_EQ(both.Size(), QStringLiteral("0402 / 1005 (Body outline 1.00x0.50 mm)"));
}

TEST_F(QelFeComponent, TextsFollowTheUsersLocale) {
  auto c = resistor();
  c->SetRot(12.5);
  c->SetSldrTemp(245.6f);
  c->SetSldrTime(10);
  c->SetSldrPass(2);
  {
    // Confined to its own block so that it ends before the next guard begins.
    const UserFormatGuard comma(u',');
    EXPECT_EQ(c->Rotation(), QStringLiteral("12,5° CCW"));
    EXPECT_EQ(c->Size(), QStringLiteral("0805 / 2012 (Body outline 2,00x1,00 mm)"));
  }
  const UserFormatGuard point(u'.');
  EXPECT_EQ(c->Rotation(), QStringLiteral("12.5° CCW"));
  // This short form rounds to whole degrees, 245.6 to 246, and leaves out a time of zero.
  EXPECT_EQ(c->SldrText(), QStringLiteral("246°C, 10 sec, 2 pass"));
  c->SetSldrTime(0);
  EXPECT_EQ(c->SldrText(), QStringLiteral("246°C, 2 pass"));
  // A temperature of zero blanks the whole text, even though the pass count is still 2.
  c->SetSldrTemp(0);
  EXPECT_EQ(c->SldrText(), QString());
  c->SetRot(270);
  EXPECT_EQ(c->Rotation(), QStringLiteral("270.0° CCW"));
}

TEST_F(QelFeComponent, ExtendedAndToStringList) {
  const UserFormatGuard point(u'.');
  auto c = resistor();
  c->SetDes(QStringLiteral("R1"));
  c->SetRot(90);
  c->SetHeight(0.55f);
  c->SetValue(QStringLiteral("10k"));
  c->SetManufPN(QStringLiteral("RC0603"));
  c->SetAltList(QStringLiteral("Maker=PN-1\r\nOther=PN-2\r\n"));
  c->SetSupplierList(QStringLiteral("Dist=123\n"));
  c->SetMnt(QStringLiteral("SMD"));
  c->SetSldrTemp(260);
  c->SetSldrPass(3);
  c->SetPnP(true);
  c->SetUID(QStringLiteral("u-1"));
  const QString extended = QStringLiteral(
      "Designator=R1\r\nRotation=90.0° CCW\r\nHeight=0.55 mm\r\nValue=10k\r\nManuf part "
      "#=RC0603\r\n"
      "Alt. Manuf/MPN 0=Maker/PN-1\r\nAlt. Manuf/MPN 1=Other/PN-2\r\nSupplier 0/Stock "
      "#=Dist/123\r\n"
      "Mount type=SMD\r\nMax solder temp=260.0°C\r\nMax solder pass=3");
  // Fields without a value give no line at all, lines are separated by CRLF with none after the
  // last, and the entries of both lists are numbered from 0 with their "=" shown as "/". The UID
  // and the PnP flag are set but do not appear here, only in the longer text below.
  EXPECT_EQ(c->Extended(), extended);

  const QString s = c->ToString();
  EXPECT_TRUE(s.startsWith(QStringLiteral("TQelFeComponent"))) << s.toStdString();
  EXPECT_EQ(s.count(QStringLiteral("R1")), 1);  // the designator line of the feature only
  // The line breaks on both sides make sure that this is a complete line, and that the longer text
  // uses a colon where the extended one has an equals sign.
  EXPECT_TRUE(s.contains(crlf + QStringLiteral("Rotation: 90.0° CCW") + crlf));
  EXPECT_TRUE(s.contains(QStringLiteral("Alt. Manuf/MPN 0: Maker/PN-1")));
  EXPECT_TRUE(
      s.endsWith(QStringLiteral("Max solder pass: 3\r\nPin count: 2\r\nInclude in PnP: Yes\r\n"
                                "BOM approved: No\r\nPnP approved: No\r\nDo not place: No\r\n"
                                "Octopart UID: u-1\r\nBottom side: No")))
      << s.toStdString();
}

TEST_F(QelFeComponent, ListsSplitOnAnyLineBreak) {
  TQelFeComponent c({0, 0});
  c.SetSupplierList(QStringLiteral("A=1\nB=2\rC=3\r\n"));
  EXPECT_EQ(c.Suppliers(), (QStringList{"A=1", "B=2", "C=3"}));
  // Whatever breaks came in, CRLF goes out after every line, the last included. The break at the
  // end of the input adds no empty entry.
  EXPECT_EQ(c.SupplierList(), QStringLiteral("A=1\r\nB=2\r\nC=3\r\n"));
  c.SetSupplierList(QString());
  EXPECT_TRUE(c.Suppliers().isEmpty());
  EXPECT_EQ(c.SupplierList(), QString());
}

TEST_F(QelFeComponent, StreamRecordHoldsEveryStoredField) {
  // Reads the record back one field at a time, so it pins the order and width of each field.
  // Inserting, moving or resizing one shifts everything after it and fails here, as it would for a
  // reader of stored data.
  auto c = resistor();
  c->SetStyle(csRes);
  c->SetOkPnp(true);
  c->SetHasKey(true);
  c->SetHeight(1.25f);
  c->SetRot(90);
  c->SetSldrPass(2);
  c->SetSldrTemp(250);
  c->SetSldrTime(30);
  c->SetAltList(QStringLiteral("M=P"));
  c->SetFootprintName(QStringLiteral("R0603"));
  c->SetPkgName(QStringLiteral("0603"));
  c->SetSupplierList(QStringLiteral("D=1\r\nE=2"));
  c->SetValue(QStringLiteral("10k"));
  c->SetAlert(true);  // not stored
  c->SetBot(true);    // not stored
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  c->WriteToStream(buffer);
  buffer.seek(0);
  using namespace BinaryStream;
  EXPECT_EQ(readUInt8(buffer), CTQelFeComponent);
  EXPECT_EQ(readInt32(buffer), c->ID());
  // A null shape is written as -1 in place of an ID.
  EXPECT_EQ(readInt32(buffer), -1);  // no shape
  EXPECT_EQ(readInt32(buffer), 1000000);
  EXPECT_EQ(readInt32(buffer), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(readString(buffer), QString());
  EXPECT_EQ(readUInt8(buffer), csRes);
  EXPECT_FALSE(readBoolean(buffer));  // OkBom
  EXPECT_TRUE(readBoolean(buffer));   // OkPnP
  EXPECT_FALSE(readBoolean(buffer));  // PnP
  EXPECT_FALSE(readBoolean(buffer));  // DNP
  EXPECT_TRUE(readBoolean(buffer));   // HasKey
  EXPECT_EQ(readSingle(buffer), 1.25f);
  EXPECT_EQ(readSingle(buffer), 90.0f);
  EXPECT_EQ(readInt32(buffer), 2);
  EXPECT_EQ(readSingle(buffer), 250.0f);
  EXPECT_EQ(readInt32(buffer), 30);
  EXPECT_EQ(readString(buffer), QStringLiteral("M=P\r\n"));
  // Elements in braces are evaluated from left to right, so the nine reads follow the stream. As
  // function arguments they would have no guaranteed order.
  const QString texts[] = {readString(buffer), readString(buffer), readString(buffer),
                           readString(buffer), readString(buffer), readString(buffer),
                           readString(buffer), readString(buffer), readString(buffer)};
  EXPECT_EQ(texts[0], QStringLiteral("R0603"));  // footprint first, package name last
  EXPECT_EQ(texts[8], QStringLiteral("0603"));
  EXPECT_EQ(readString(buffer), QStringLiteral("D=1\r\nE=2\r\n"));
  EXPECT_EQ(readString(buffer), QString());  // UID
  EXPECT_EQ(readString(buffer), QStringLiteral("10k"));
  // Each outline is preceded by a flag telling whether it is there; an absent one takes up that
  // single byte.
  EXPECT_TRUE(readBoolean(buffer));  // the body, as a polygon record
  EXPECT_EQ(readUInt8(buffer), CTQelPolygon);
  EXPECT_EQ(readInt32(buffer), c->OLBody()->ID());
  EXPECT_EQ(readInt32(buffer), -1000000);  // its start
  EXPECT_EQ(readInt32(buffer), -500000);
  EXPECT_EQ(readUInt8(buffer), CTQelListPolyStep);
  const int32_t steps = readInt32(buffer);
  // Fatal on mismatch, because the skip below relies on being at the right place in the stream.
  ASSERT_EQ(steps, c->OLBody()->Segments().Count());
  // Each step: ID, then its own fields; skip to the flags by reading the step records' size.
  QBuffer stepsOnly;
  stepsOnly.open(QIODevice::ReadWrite);
  c->OLBody()->Segments().WriteToStream(stepsOnly);
  // The list was written alone to learn its size. Its first five bytes, one for the type and four
  // for the count, have already been read from the main buffer, so only the remainder is skipped.
  buffer.seek(buffer.pos() + stepsOnly.size() - 5);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(readBoolean(buffer));  // footprint, lead, courtyard
  EXPECT_EQ(readUInt8(buffer), CTQelListFeature);
  EXPECT_EQ(readInt32(buffer), 2);
  QBuffer pins;
  pins.open(QIODevice::ReadWrite);
  for (qsizetype i = 0; i < 2; ++i) c->Pins().GetItem(i)->WriteToStream(pins);
  // Asks for one byte more than the pins take up. A read returns only what is left, so the result
  // equals the pin bytes exactly when the record ends there.
  EXPECT_EQ(buffer.read(pins.size() + 1), pins.data());  // and nothing after them
}

}  // namespace

// Lists read from files may hold any UTF-16, an unpaired surrogate included: they must split into
// lines all the same, so writing and reading them back changes nothing.
TEST_F(QelFeComponent, ListsWithUnpairedSurrogatesKeepTheirLines) {
  auto c = resistor();
  // The surrogate is appended as a QChar because a string literal cannot spell one that is
  // unpaired. The text also mixes all three kinds of line break.
  const QString broken = QStringLiteral("Maker=PN") + QChar(0xD800) + QStringLiteral("\r\nOther=PN-2\nLast=3\r");
  c->SetAltList(broken);
  // The first pass turns the breaks into CRLF, so this normalised text, not the input, is what a
  // second pass must reproduce.
  const QString once = c->AltList();
  c->SetAltList(once);
  EXPECT_EQ(c->AltList(), once);
  c->SetSupplierList(broken);
  EXPECT_EQ(c->SupplierList().count(QStringLiteral("\r\n")), 3);
}
