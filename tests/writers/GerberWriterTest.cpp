/*
 * Builds small board layers in memory, writes them as Gerber or placement text and compares the
 * result with exact expected lines. Most Gerber tests fill a Layer, send it through exportText,
 * which pins the clock and calls TQelOutParser::ToStream, and cut out the drawing part with
 * bodyOf; refusals go through exportError and placement text through xyrLines. Some tests read the
 * output back with TQelInParser or use the layer's own export entry points. Two things outlive a
 * single call: the replaced clock, and the layer itself, since an export sets shape tags, may add
 * a split tool and sorts placements.
 */
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"
#include "writers/QelOutParser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

namespace {

// Coordinates are whole nanometres, so one millimetre is 1000000. The files hold six decimals in
// millimetres (FSLAX66Y66 with MOMM), which is why a coordinate shows up in the expected text with
// the same digits: 2 * kMm is written as 2000000.
constexpr int32_t kMm = 1000000;

// A fixed clock for byte-exact files; restored when the test ends.
class FixedClock {
public:
  FixedClock() {
    // Milliseconds and a zone offset of 7200 seconds are set on purpose, so that both show in the
    // stamp: 2024-05-01T12:34:56.789+02:00.
    setClockForTesting(
        [] { return QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789), QTimeZone(7200)); });
  }
  // An empty function puts the real clock back, whatever was set before. Two of these therefore
  // must not overlap: exportText and xyrLines make their own, and when theirs ends an outer one
  // has lost its effect. A test that needs both creates its own clock after the last call to those
  // helpers.
  ~FixedClock() { setClockForTesting({}); }
};

// Owns one layer and hands out raw pointers and references into it. Shapes, sets and features
// belong to the layer once they are added, so what the helpers return is valid while this object
// lives and must not be deleted by the test.
struct Layer {
  std::unique_ptr<TQelLayerItem> item;

  // The id decides what kind of layer it is and with that much of the output, such as the file
  // polarity or whether placement text is written. The name appears in the header's G04 comment
  // and in the text of export errors, so tests that compare those depend on it.
  explicit Layer(int32_t id = 1280, const QString& name = QStringLiteral("L")) {
    item = std::make_unique<TQelLayerItem>(id);
    item->SetName(name);
  }
  // AddShape gives back an index, which is turned into a pointer here, because the tests go on to
  // use the shape itself: as the aperture of features, and to set or read its tag.
  TQelShape* shape(std::unique_ptr<TQelShape> s) {
    return item->FShapes.GetItem(item->AddShape(std::move(s)));
  }
  TQelShape* round(int32_t width) {
    return shape(std::make_unique<TQelShBasic>(width, ShRound, 0.0f));
  }
  // A further call asks for a further set, even with the same colour and name. To put several
  // features into one set, keep the reference from the first call; tests on set boundaries call
  // this once per set instead.
  TQelSetItem& set(int32_t color = 0, const QString& name = QString()) {
    TQelSetItem* s = item->FSets.GetItem(item->AddSetItem(color));
    s->SetName(name);
    return *s;
  }
  static TQelFeature* add(TQelSetItem& s, std::unique_ptr<TQelFeature> f) {
    // The pointer has to be taken before the move, since the unique_ptr is null afterwards.
    // Callers use it to set names, pins and attributes on a feature that already sits in its set.
    TQelFeature* raw = f.get();
    s.AddFeature(std::move(f));
    return raw;
  }
  static TQelFeature* pad(TQelSetItem& s, TQelShape* sh, int32_t x, int32_t y) {
    return add(s, std::make_unique<TQelFePadItem>(TQelPoint(x, y), sh));
  }
  static TQelFeature* draw(TQelSetItem& s, TQelShape* sh, TQelPoint a, TQelPoint b) {
    return add(s, std::make_unique<TQelFeLine>(a, b, sh));
  }
};

// The defaults are X2 attributes, D-codes numbered from 10 and two copper layers. A missing buffer
// becomes the text "<nil>", so that a test can tell "no file" from an empty one. Bytes are decoded
// as UTF-8, so a test on output in another encoding has to look at the raw buffer instead.
QString exportText(TQelLayerItem* layer,
                   TParserOptions opts = TParserOptions{opoX2},
                   int32_t d = 10,
                   int32_t laycnt = 2) {
  FixedClock clock;
  const std::unique_ptr<QBuffer> out = TQelOutParser::ToStream(layer, opfGerber, laycnt, opts, d);
  if (!out) return QStringLiteral("<nil>");
  // The writer must hand its buffer over rewound: a reader such as TQelInParser::Parse can then be
  // given it directly, without a seek.
  EXPECT_EQ(out->pos(), 0);
  return QString::fromUtf8(out->data());
}

QStringList bodyOf(const QString& text) {
  QStringList lines = text.split(QStringLiteral("\r\n"));
  const qsizetype g75 = lines.indexOf(QStringLiteral("G75*"));
  return g75 < 0 ? QStringList() : lines.mid(g75 + 1, lines.size() - g75 - 3);  // up to M02*
}

// Gives the message of an export that is refused, or "<no error>" when the export goes through, so
// a refusal that no longer happens fails as a plain text mismatch. Another kind of exception is
// not caught here and fails the test by itself.
QString exportError(TQelLayerItem* layer, TParserFormat fmt = opfGerber, int32_t d = 10) {
  try {
    TQelOutParser::ToStream(layer, fmt, 2, TParserOptions{opoX2}, d);
  } catch (const EQelExportException& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

// A closed contour from the lower left corner: four steps, the last one back to the start. With x
// = y = 0 and a side of 10 the counter-clockwise order is (10,0), (10,10), (0,10), (0,0);
// clockwise it goes up first, to (0,10). Tests that compare contours rely on this starting corner.
std::unique_ptr<TQelPolygon> square(int32_t x, int32_t y, int32_t side, bool ccw = true) {
  auto p = std::make_unique<TQelPolygon>(TQelPoint(x, y));
  const TQelPoint ccwPts[] = {{x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
  const TQelPoint cwPts[] = {{x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
  // The conditional can yield an array to loop over because both arrays have the same type and
  // length. If one gets another point, the other needs one too, or this no longer compiles.
  for (const TQelPoint& q : ccw ? ccwPts : cwPts)
    p->AddSegment(std::make_unique<TQelPolyStepItem>(q));
  return p;
}

// A 10 mm square with a 4 mm square hole from 3 to 7 mm, so its area is 100 - 16 = 84 square
// millimetres. With holeSameSense the hole runs counter-clockwise like the outline, otherwise
// against it; the file must not depend on which.
std::unique_ptr<TQelFePolygonItem> regionWithHole(bool holeSameSense) {
  auto adv = std::make_unique<TQelPolygonAdv>(square(0, 0, 10 * kMm));
  adv->CutOuts().Add(square(3 * kMm, 3 * kMm, 4 * kMm, !holeSameSense));
  return std::make_unique<TQelFePolygonItem>(std::move(adv));
}

}  // namespace

TEST(GerberWriter, HeaderApertureTableAndFooter) {
  Layer l(1280, QStringLiteral("Top copper"));
  TQelShape* d = l.round(kMm);
  Layer::pad(l.set(), d, kMm, 2 * kMm);
  const QString text = exportText(l.item.get());
  // Program name and version are looked up as the program itself reports them, so the expected
  // header stays right when the version changes.
  const QString software = QStringLiteral("Tarnis Software,") +
                           GetVersionInfoValue(QStringLiteral("FileDescription")) + "," +
                           GetVersionInfoValue(QStringLiteral("FileVersion"));
  // The whole file, in order: file attributes, layer name, number format and unit, apertures, then
  // the drawing. The empty string at the end comes from splitting after the last CRLF, so it also
  // proves that M02* is followed by a line break.
  const QStringList expected = {
      "%TF.CreationDate,2024-05-01T12:34:56.789+02:00*%",
      "%TF.GenerationSoftware," + software + "*%",
      "%TF.SameCoordinates*%",
      "%TF.FileFunction," + l.item->FLayerID.GerberFileFunction(2, true) + "*%",
      "%TF.FilePolarity,Positive*%",
      "G04 Top copper*",
      "%FSLAX66Y66*%",
      "%MOMM*%",
      "%ADD10C,1.0*%",
      "G75*",
      "G01*",
      "X0Y0D02*",
      "D10*",
      "X1000000Y2000000D03*",
      "M02*",
      "",
  };
  EXPECT_EQ(text.split("\r\n"), expected);
  EXPECT_EQ(d->Tag(), 10);  // the writer leaves each shape's D-code in its tag
}

// Gerber state is modal: polarity, interpolation mode, current point and selected aperture hold
// until changed. Each row builds a layer and gives the exact body, which shows what is repeated
// and what is left out.
TEST(GerberWriter, WritesOnlyWhatChanges) {
  // clang-format off
  struct Case { const char* name; std::function<void(Layer&)> build; TParserOptions opts; QStringList body; };
  const Case cases[] = {
      {"FirstClearSetStartsClear", [](Layer& l) { Layer::pad(l.set(QelClearColor), l.round(kMm), 0, kMm); },
       {opoX2}, {"%LPC*%", "G01*", "X0Y0D02*", "D10*", "X0Y1000000D03*"}},
      {"SharedEndPointOneMove", [](Layer& l) {
         // The first line ends at (2,0), where the second begins, so the pen is already there and
         // no D02 move comes between the two D01 draws.
         TQelShape* b = l.round(kMm); TQelSetItem& s = l.set();
         Layer::draw(s, b, {kMm, 0}, {2 * kMm, 0}); Layer::draw(s, b, {2 * kMm, 0}, {2 * kMm, kMm}); },
       {opoX2}, {"G01*", "X0Y0D02*", "D10*", "X1000000Y0D02*", "X2000000Y0D01*", "X2000000Y1000000D01*"}},
      {"FullCircleIsOneArc", [](Layer& l) {
         Layer::add(l.set(), std::make_unique<TQelFeArc>(TQelPoint(kMm, 0), TQelPoint(kMm, 0), TQelPoint(0, 0),
                                                         false, l.round(kMm))); },
       {opoX2}, {"G01*", "X0Y0D02*", "D10*", "X1000000Y0D02*", "G03*", "X1000000Y0I-1000000J0D01*"}},
      {"SamePolaritySetsShareABlock", [](Layer& l) {
         // Both sets are dark and set names are not asked for, so the second pad follows directly:
         // no new G01*, no move to the origin and no second D10*.
         TQelShape* p = l.round(kMm);
         Layer::pad(l.set(0, "a"), p, 0, kMm); Layer::pad(l.set(0, "b"), p, 0, 2 * kMm); },
       {opoX2}, {"G01*", "X0Y0D02*", "D10*", "X0Y1000000D03*", "X0Y2000000D03*"}},
      {"KeepSetsAnnouncesEachSet", [](Layer& l) {
         // With opoKeepSets a named set is announced by a G04 LN comment, with the star in its
         // name escaped because it would end the comment early. The second set has no name and
         // gets no comment, but it still starts afresh with X0Y0D02*. The aperture stays selected
         // across it.
         TQelShape* p = l.round(kMm);
         Layer::pad(l.set(0, "a*b"), p, 0, kMm); Layer::pad(l.set(0), p, 0, 2 * kMm); },
       {opoX2, opoKeepSets}, {"G04 LNa\\u002Ab*", "G01*", "X0Y0D02*", "D10*", "X0Y1000000D03*", "X0Y0D02*",
                              "X0Y2000000D03*"}},
      {"ClearAfterDark", [](Layer& l) {
         // A change of polarity starts a new block: %LPC*% and then a move to the origin. D10
         // remains in force, so it is not selected again.
         TQelShape* p = l.round(kMm);
         Layer::pad(l.set(0), p, 0, kMm); Layer::pad(l.set(QelClearColor), p, 0, 2 * kMm); },
       {opoX2}, {"G01*", "X0Y0D02*", "D10*", "X0Y1000000D03*", "%LPC*%", "X0Y0D02*", "X0Y2000000D03*"}},
      {"SlotFollowsItsSteps", [](Layer& l) {
         // The slot is drawn as strokes of its tool: a move to (1,1), a line to (3,1), then the
         // arc to (4,2) around (3,2). The arc's offsets count from its own start, giving I = 3 - 3
         // = 0 and J = 2 - 1 = 1 mm.
         TQelShape* tool = l.shape(std::make_unique<TQelShDrillTool>(kMm, true));
         auto slot = std::make_unique<TQelFeSlotItem>(TQelPoint(kMm, kMm), tool, true);
         slot->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(3 * kMm, kMm)));
         slot->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(4 * kMm, 2 * kMm), TQelPoint(3 * kMm, 2 * kMm),
                                                             psCCWArc));
         Layer::add(l.set(), std::move(slot)); },
       {opoX2}, {"G01*", "X0Y0D02*", "D10*", "X1000000Y1000000D02*", "X3000000Y1000000D01*", "G03*",
                 "X4000000Y2000000I0J1000000D01*"}},
      {"BVULSkipped", [](Layer& l) {
         // A set named BV/UL is dropped unless opoKeepBVandUL is given, so the pad at 1 mm is
         // missing and the one at 2 mm is left.
         TQelShape* p = l.round(kMm); Layer::pad(l.set(0, "BV/UL"), p, 0, kMm); Layer::pad(l.set(0), p, 0, 2 * kMm); },
       {opoX2}, {"D10*", "X0Y2000000D03*"}},
      {"BVULKept", [](Layer& l) {
         TQelShape* p = l.round(kMm); Layer::pad(l.set(0, "BV/UL"), p, 0, kMm); },
       {opoX2, opoKeepBVandUL}, {"G01*", "X0Y0D02*", "D10*", "X0Y1000000D03*"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new layer per row: an export leaves D-codes in the shape tags, and a shared layer would
    // also collect the features of earlier rows.
    Layer l;
    c.build(l);
    EXPECT_EQ(bodyOf(exportText(l.item.get(), c.opts)), c.body);
  }
}

// With opoIgnoreDraws the lines go, and with them any aperture that served lines alone. One shape
// here is both drawn with and flashed, so it must keep its definition; the other is used for a
// line only.
TEST(GerberWriter, IgnoreDrawsKeepsOnlyFlashedApertures) {
  Layer l;
  TQelShape* both = l.round(kMm);
  TQelShape* drawOnly = l.round(2 * kMm);
  TQelSetItem& s = l.set();
  Layer::draw(s, both, {0, 0}, {kMm, 0});
  Layer::pad(s, both, 3 * kMm, 0);
  Layer::draw(s, drawOnly, {0, kMm}, {kMm, kMm});
  const QString text = exportText(l.item.get(), {opoX2, opoIgnoreDraws});
  EXPECT_TRUE(text.contains("%ADD10C,1.0*%"));
  EXPECT_FALSE(text.contains("C,2.0"));
  EXPECT_FALSE(text.contains("D01*"));
  EXPECT_TRUE(text.contains("X3000000Y0D03*"));
  // A tag of -1 means the shape got no D-code in this export. It must not stick: in the next
  // export without the option the flashed shape gets 10 again and this one 11.
  EXPECT_EQ(drawOnly->Tag(), -1);
  // A later export without the option writes the aperture again.
  EXPECT_TRUE(exportText(l.item.get()).contains("%ADD11C,2.0*%"));
}

TEST(GerberWriter, EscapesAttributeValues) {
  // clang-format off
  const struct { const char* name; QString value; bool utf8; QString expected; } cases[] = {
      {"Empty",         "",                     false, ""},
      {"Trimmed",       "  a b  ",              false, "a b"},
      {"Comma",         "a,b",                  false, "a\\u002Cb"},
      {"Specials",      "\\*%",                 false, "\\u005C\\u002A\\u0025"},
      {"Fields",        "a\u00B6b,c",           false, "a,b\\u002Cc"},
      {"NameValueList", "a=1\r\nb=2",           false, "a,1,b,2"},
      {"LineBeforeSep", "a\r\n\u00B6b",         false, "a,b"},
      {"Latin1",        "caf\u00E9",            false, "caf\\u00E9"},
      {"Latin1Utf8",    "caf\u00E9",            true,  "\"caf\u00E9\""},
      {"BareLineFeed",  "a\nb",                 false, "a\\u000Ab"},  // would split the command
  };
  // clang-format on
  Layer l;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A writer made directly, just to reach EscapeAttrValue. Nothing is exported, so it does not
    // matter that the layer has no sets.
    TQelOutParser writer(l.item.get(), opfGerber, 2, 10,
                         c.utf8 ? TParserOptions{opoX2, opoUTF8} : TParserOptions{opoX2});
    EXPECT_EQ(writer.EscapeAttrValue(c.value), c.expected);
  }
}

// Object attributes stay in force from one feature to the next, so just the differences are
// written. The second pad shares component and net with the first, so it gets a new %TO.P and a
// %TD for the custom entry it lacks. The third pad carries nothing, so component, net and pin are
// all deleted before its flash; otherwise a reader would count it to U1.
TEST(GerberWriter, AttributesFollowTheFeatures) {
  Layer l;
  TQelShape* p = l.round(kMm);
  // The pilcrow separates the fields of the aperture function, which comes out as SMDPad,CuDef in
  // front of the aperture's definition.
  p->Purpose = QStringLiteral("SMDPad\u00B6CuDef");
  TQelSetItem& s = l.set();
  TQelFeature* a = Layer::pad(s, p, 0, 0);
  a->SetDes("U1");
  a->SetPinNr("1");
  a->SetNetName("GND");
  a->SetAttr("Tarnis.X=caf\u00E9");
  TQelFeature* b = Layer::pad(s, p, kMm, 0);
  b->SetDes("U1");
  b->SetPinNr("2");
  b->SetNetName("GND");
  Layer::pad(s, p, 2 * kMm, 0);
  const QString x2 = exportText(l.item.get());
  const QStringList body = bodyOf(x2);
  const QStringList expected = {"G01*",          "X0Y0D02*",       "%TO.C,U1*%",
                                "%TO.N,GND*%",   "%TO.P,U1,1*%",   "%TOTarnis.X,caf\\u00E9*%",
                                "D10*",          "X0Y0D03*",       "%TO.P,U1,2*%",
                                "%TDTarnis.X*%", "X1000000Y0D03*", "%TD.C*%",
                                "%TD.N*%",       "%TD.P*%",        "X2000000Y0D03*"};
  EXPECT_EQ(body, expected);
  EXPECT_TRUE(x2.contains("%TA.AperFunction,SMDPad,CuDef*%\r\n%ADD10C,1.0*%"));
  // Without X2 every attribute is a comment.
  const QString x1 = exportText(l.item.get(), {});
  for (const QString& line : x1.split("\r\n")) {
    // The dot in these patterns limits them to the standard attributes, such as TO.C. A custom one
    // like TOTarnis.X has no dot after its two letters and is covered by the %T check below
    // instead.
    if (line.contains("TO.") || line.contains("TF.") || line.contains("TA.") ||
        line.contains("TD.")) {
      EXPECT_TRUE(line.startsWith("G04 #@! ") && line.endsWith("*")) << line.toStdString();
    }
    EXPECT_FALSE(line.startsWith("%T")) << line.toStdString();
  }
}

TEST(GerberWriter, RegionWithCutOutIsOneContour) {
  for (const bool sameSense : {false, true}) {
    SCOPED_TRACE(sameSense ? "cut-out drawn like the outline" : "cut-out drawn against it");
    Layer l;
    // The clear set makes the hole telling. Filling it in the opposite polarity would mean
    // painting dark there, which adds copper that the layer does not have, so the hole has to be
    // part of the region's own contour. The expected lines run round the outline, go from (0,0) to
    // (3,3), round the hole and back to (0,0).
    Layer::add(l.set(QelClearColor), regionWithHole(sameSense));
    const QStringList body = bodyOf(exportText(l.item.get()));
    EXPECT_EQ(body.count("G36*"), 1);
    EXPECT_EQ(body.count("G37*"), 1);
    EXPECT_FALSE(body.contains("%LPD*%"));  // nothing of the other polarity
    // Outline counter-clockwise, the cut-out clockwise, joined by a cut-in both ways.
    const QStringList expected = {"%LPC*%",
                                  "G01*",
                                  "X0Y0D02*",
                                  "G36*",
                                  "X10000000Y0D01*",
                                  "X10000000Y10000000D01*",
                                  "X0Y10000000D01*",
                                  "X0Y0D01*",
                                  "X3000000Y3000000D01*",
                                  "X3000000Y7000000D01*",
                                  "X7000000Y7000000D01*",
                                  "X7000000Y3000000D01*",
                                  "X3000000Y3000000D01*",
                                  "X0Y0D01*",
                                  "G37*"};
    EXPECT_EQ(body, expected);
  }
}

// A first D-code of -1 tells the writer to keep the tags the shapes have. Gerber reserves the
// codes below 10, so tag 3 has to change; 10 is held by the other shape, and the next free one is
// 11. The flash must select the new code as well, which the last check looks at.
TEST(GerberWriter, KeptDCodesBelowTenMoveUp) {
  Layer l(256);
  TQelShape* low = l.round(kMm);
  TQelShape* kept = l.round(2 * kMm);
  low->SetTag(3);
  kept->SetTag(10);
  TQelSetItem& s = l.set();
  Layer::pad(s, low, 0, 0);
  Layer::pad(s, kept, kMm, 0);
  const QString text = exportText(l.item.get(), {opoX2}, -1);
  EXPECT_EQ(kept->Tag(), 10);
  EXPECT_EQ(low->Tag(), 11);
  EXPECT_TRUE(text.contains("%ADD11C,1.0*%"));
  EXPECT_TRUE(text.contains("D11*\r\nX0Y0D03*"));
}

// Two kinds of refusal. With nothing to write (no layer, no sets, or a set without features) there
// is no buffer and no exception. Content or a format that cannot be written throws, and for
// content the message names the layer.
TEST(GerberWriter, Refusals) {
  Layer empty;
  EXPECT_EQ(exportText(empty.item.get()), "<nil>");
  EXPECT_EQ(exportText(nullptr), "<nil>");
  empty.set();
  EXPECT_EQ(exportText(empty.item.get()), "<nil>");

  Layer l(1280, QStringLiteral("Top"));
  Layer::pad(l.set(), l.round(kMm), 0, 0);
  EXPECT_EQ(exportError(l.item.get(), opfDPF), "Export of DPF format is not yet supported.");
  EXPECT_EQ(exportError(l.item.get(), opfPnpMydata),
            "Export of MyData PnP format is not yet supported.");

  Layer ellipse(1280, QStringLiteral("L"));
  Layer::pad(ellipse.set(),
             ellipse.shape(std::make_unique<TQelShRect>(2 * kMm, kMm, ShEllipse, 0.0f)), 0, 0);
  EXPECT_EQ(exportError(ellipse.item.get()),
            "Unable to generate export file for L: \r\nElliptical shape may not be exported to "
            "Gerber format");

  Layer tab(1280, QStringLiteral("T"));
  TQelSetItem& tabs = tab.set();
  Layer::pad(tabs, tab.round(kMm), 0, 0);
  Layer::add(tabs,
             std::make_unique<TQelFeTabItem>(TQelPoint(0, 0), tab.round(kMm), kMm, 0.0f, false,
                                             false, false, TQelTabLocEnum(0), 0, 0, false));
  EXPECT_EQ(
      exportError(tab.item.get()),
      "Unable to generate export file for T: \r\nTQelFeTabItem feature encountered which may not "
      "be exported to Gerber format");

  // Unlike a tag of 3, which is moved up to a free code, a tag of -1 under kept tags is an error
  // once a feature uses the shape.
  Layer kept(256, QStringLiteral("K"));
  TQelShape* hidden = kept.round(kMm);
  hidden->SetTag(-1);  // kept tags: a hidden shape cannot be selected
  Layer::pad(kept.set(), hidden, 0, 0);
  EXPECT_EQ(exportError(kept.item.get(), opfGerber, -1),
            "Unable to generate export file for K: \r\nD-codes may not be less than 10");
}

// A plated drill layer's unplated holes go out square, so that any reader tells them from the
// plated ones; read back, they are unplated again. A tool with holes of both kinds is split, except
// on a layer named NOSQUARE, which keeps it as one round tool.
TEST(GerberWriter, PlatedDrillLayerWritesUnplatedHolesSquare) {
  for (const char* name : {"Drill", "NOSQUARE"}) {
    SCOPED_TRACE(name);
    Layer l(512, QString::fromLatin1(name));
    ASSERT_TRUE(l.item->FLayerID.IsDrillPlt());
    // This tool drills one plated and one unplated hole, the next one unplated holes alone. The
    // odd width of 1099800 checks that the size is written with all its decimals, as 1.0998.
    TQelShape* tool = l.shape(std::make_unique<TQelShDrillTool>(800000, true));
    TQelShape* unplatedOnly = l.shape(std::make_unique<TQelShDrillTool>(1099800, false));
    TQelSetItem& s = l.set();
    Layer::add(s, std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), tool, true));
    Layer::add(s, std::make_unique<TQelFeHoleItem>(TQelPoint(kMm, 0), tool, false));
    Layer::add(s, std::make_unique<TQelFeHoleItem>(TQelPoint(2 * kMm, 0), unplatedOnly, false));
    const QString text = exportText(l.item.get());
    const bool split = QString(name) != "NOSQUARE";
    EXPECT_TRUE(text.contains("%ADD10C,0.8*%"));
    EXPECT_TRUE(text.contains("%ADD11R,1.0998X1.0998*%"));
    EXPECT_EQ(text.contains("%ADD12R,0.8X0.8*%"), split);
    EXPECT_FALSE(text.contains("Plating"));
    // The split changes the layer itself, not just the file: a third shape is added for the
    // unplated holes and gets the code after the existing ones, D12. Under NOSQUARE the layer
    // keeps its two shapes.
    EXPECT_EQ(l.item->ShapeCount(), split ? 3 : 2);
    EXPECT_EQ(text.contains("D12*\r\nX1000000Y0D03*"), split);

    QBuffer written;
    // The data goes in before the buffer is opened, because QBuffer ignores setData while it is
    // open.
    written.setData(text.toLatin1());
    written.open(QIODevice::ReadOnly);
    QString report;
    const std::unique_ptr<TQelLayerItem> back = TQelInParser::Parse(written, "drill.gbr", 766, report);
    ASSERT_TRUE(back) << report.toStdString();
    // Collects the plating in the order of the holes. The cast to a reference throws if the reader
    // returns something other than a hole, so a wrong feature type fails the test too.
    std::vector<bool> plating;
    for (qsizetype i = 0; i < back->FSets.GetItem(0)->FFeatures.Count(); ++i)
      plating.push_back(dynamic_cast<TQelFeHoleItem&>(*back->FSets.GetItem(0)->FFeatures.GetItem(i)).Plating());
    // Under NOSQUARE the shared tool is written once, plated: the split layer holds no mixed tools.
    EXPECT_EQ(plating, (std::vector<bool>{true, !split, false}));
  }
  // Only a plated drill file marks its unplated tools so: elsewhere every drill tool is round.
  Layer other(1280, QStringLiteral("Copper"));
  TQelShape* np = other.shape(std::make_unique<TQelShDrillTool>(800000, false));
  Layer::add(other.set(), std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), np, false));
  EXPECT_TRUE(exportText(other.item.get()).contains("%ADD10C,0.8*%"));
}

// The first argument is a set of bits for X2 and UTF-8: 5 turns both on, 8 neither. A value of -1
// has all bits set and still gives no options, so negative values must be handled before the bits
// are tested. The three flags add the remaining options.
TEST(GerberWriter, GbrOptsTakesTheFlavourBits) {
  EXPECT_EQ(TQelOutParser::GbrOpts(5, false, false, false), (TParserOptions{opoX2, opoUTF8}));
  EXPECT_EQ(TQelOutParser::GbrOpts(8, true, true, true),
            (TParserOptions{opoKeepSets, opoIgnoreDraws, opoKeepBVandUL}));
  EXPECT_EQ(TQelOutParser::GbrOpts(-1, false, false, false), TParserOptions{});
}

TEST(GerberWriter, NamesCannotBreakComments) {
  // Star and percent sign would end a comment or open a command, so they are escaped. Carriage
  // return and line feed become one space each, hence the two spaces before G04 in the expected
  // line; a real line break would turn the rest of the name into a command.
  Layer l(1280, QStringLiteral("bad*name%\r\nG04"));
  Layer::pad(l.set(), l.round(kMm), 0, 0);
  const QStringList lines = exportText(l.item.get()).split("\r\n");
  EXPECT_TRUE(lines.contains("G04 bad\\u002Aname\\u0025  G04*"));

  // Names in comments keep their letters: UTF-8 with the option, the ANSI code page without it.
  l.item->SetName(QStringLiteral("Caf\u00E9"));
  FixedClock clock;
  // Raw bytes are compared, because the encoding is the point: the accented letter is C3 A9 in
  // UTF-8 and the single byte E9 otherwise. The lambda returns the array by value, so it outlives
  // the temporary buffer it came from.
  const auto bytes = [&](TParserOptions opts) {
    return TQelOutParser::ToStream(l.item.get(), opfGerber, 2, opts, 10)->data();
  };
  EXPECT_TRUE(bytes({opoX2, opoUTF8}).contains("G04 Caf\xC3\xA9*\r\n"));
  EXPECT_TRUE(bytes({opoX2}).contains("G04 Caf\xE9*\r\n"));
}

// ---------------------------------------------------------------------------------------------
// Placement text.

namespace {

// The rotation belongs to the shape rather than the feature, so each placement gets a shape of its
// own. The shape kind ShPnp is what makes the pad a placement; a pad with a round shape does not
// count as one.
TQelFeature* placement(
    Layer& l, TQelSetItem& s, const QString& name, int32_t x, int32_t y, float rot) {
  TQelFeature* f = Layer::pad(s, l.shape(std::make_unique<TQelShBasic>(kMm, ShPnp, rot)), x, y);
  f->SetName(name);
  return f;
}

QStringList xyrLines(TQelLayerItem* layer) {
  FixedClock clock;
  const std::unique_ptr<QBuffer> out = ExportXYRStream(layer);
  if (!out) return {"<nil>"};
  // In contrast to ToStream, this writer leaves the position at the end of its buffer. data()
  // gives the whole content regardless, but code that reads from the buffer has to rewind it
  // first. Latin-1 decoding suits the degree sign in the header, which is a single byte.
  EXPECT_EQ(out->pos(), out->size());
  return QString::fromLatin1(out->data()).split("\r\n");
}

}  // namespace

// Positions are in hundredths of a millimetre: 12500000 nm is 12.5 mm and is written as 1250.0.
// The stored angle is counter-clockwise, so the default clockwise file has 360 - 90 = 270, while 0
// stays 0. A name is split at "::" into designator and a last column for the value; R2 has no such
// part and its line ends with the angle.
TEST(XYRWriter, PlacementLines) {
  Layer l(4160);
  TQelSetItem& s = l.set();
  placement(l, s, "R2", 12500000, 3000000, 90);
  placement(l, s, "C12::100nF 0603", -1000000, 0, 0);
  const QStringList cw = xyrLines(l.item.get());
  const QStringList expected = {
      ";XYR Tarnis QELv3 Pick and Place mm data generated 2024-05-01T12:34:56.789+02:00",
      ";CW rotation (90\u00B0=East) as viewed from top side", "C12\t-100.0\t0.0\t0\t100nF 0603",
      "R2\t1250.0\t300.0\t270", ""};
  EXPECT_EQ(cw, expected);
  EXPECT_EQ(s.FFeatures.GetItem(0)->Name(), "C12::100nF 0603");  // sorted in place

  l.item->SetTempStr("CCW");
  // Index 1 is R2 although it was added first, because the export above sorted the set. In CCW
  // mode the angle goes out as stored, so -90 is not turned into 270.
  static_cast<TQelShBasic*>(s.FFeatures.GetItem(1)->Shape())->SetRotation(-90);
  const QStringList ccw = xyrLines(l.item.get());
  EXPECT_EQ(ccw[1], ";CCW rotation (90\u00B0=West) as viewed from top side");
  EXPECT_EQ(ccw[3], "R2\t1250.0\t300.0\t-90");
}

// A placement layer asked for as Gerber comes out as its placement text, on either side.
TEST(XYRWriter, APlacementLayerExportsAsPlacementText) {
  // The expected start of the line stops before the angle, so the check does not depend on how
  // rotation is counted on either side. The missing %FS shows that no Gerber was written.
  for (const int32_t id : {4160, 4161}) {
    SCOPED_TRACE(id);
    Layer l(id);
    placement(l, l.set(), "R2", 12500000, 3000000, 90);
    FixedClock clock;
    const std::unique_ptr<QBuffer> out =
        l.item->ExportToGerberStream(CopperLayers{2}, 0, false, false, false, false);
    ASSERT_NE(out, nullptr);
    const QStringList lines = QString::fromLatin1(out->data()).split("\r\n");
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(";XYR ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith("R2\t1250.0\t300.0\t")) << lines[2].toStdString();
    EXPECT_FALSE(out->data().contains("%FS"));
  }
}

// Which layers give no file, and which give the header alone. A layer whose first set is empty
// gives none, unless a later set holds placements: they are written, not lost.
TEST(XYRWriter, EmptyLayersAndLayersWithoutPlacements) {
  const QString header = QStringLiteral(
      ";XYR Tarnis QELv3 Pick and Place mm data generated 2024-05-01T12:34:56.789+02:00");
  const QString cw = QStringLiteral(";CW rotation (90\u00B0=East) as viewed from top side");
  EXPECT_EQ(xyrLines(nullptr), QStringList{"<nil>"});

  Layer noSets(4160);
  EXPECT_EQ(xyrLines(noSets.item.get()), QStringList{"<nil>"});

  Layer emptyFirst(4160);
  emptyFirst.set();
  // The first set is empty and the second holds just an ordinary pad, which does not rescue the
  // layer: no file results. The next case differs in having a real placement there, and gets one.
  Layer::pad(emptyFirst.set(), emptyFirst.round(kMm), 0, 0);  // not a placement
  EXPECT_EQ(xyrLines(emptyFirst.item.get()), QStringList{"<nil>"});

  Layer laterPlacement(4160);
  laterPlacement.set();
  placement(laterPlacement, laterPlacement.set(), "U1", 0, 0, 0);
  EXPECT_EQ(xyrLines(laterPlacement.item.get()),
            (QStringList{header, cw, "U1\t0.0\t0.0\t0", ""}));

  // Here the first set has features, none of them a placement. That is enough for a file, which
  // then consists of the two header lines.
  Layer noPlacement(4160);
  TQelSetItem& first = noPlacement.set();
  Layer::pad(first, noPlacement.round(kMm), 0, 0);
  Layer::draw(first, noPlacement.round(kMm), {0, 0}, {kMm, 0});
  EXPECT_EQ(xyrLines(noPlacement.item.get()), (QStringList{header, cw, ""}));
}

// ---------------------------------------------------------------------------------------------
// Our own reader gives back what we wrote.

TEST(GerberWriter, RoundTripThroughOurReader) {
  // All three shapes are used by some feature, which the comparison of shape counts needs, as
  // unused ones are not written. Feature count and bound box must come back exactly, without
  // tolerance.
  Layer l(1280, QStringLiteral("RT"));
  TQelShape* pad = l.round(kMm);
  TQelShape* rect = l.shape(std::make_unique<TQelShRect>(2 * kMm, kMm, ShRect, 0.0f));
  TQelShape* brush = l.round(200000);
  TQelSetItem& s = l.set();
  for (int i = 0; i < 5; ++i) Layer::pad(s, pad, i * 2 * kMm, 0);
  Layer::pad(s, rect, 0, 5 * kMm);
  Layer::draw(s, brush, {0, 10 * kMm}, {10 * kMm, 10 * kMm});
  // Within one quadrant: the reader splits longer arcs at the axes.
  Layer::add(s, std::make_unique<TQelFeArc>(TQelPoint(12 * kMm, 0), TQelPoint(13 * kMm, kMm),
                                            TQelPoint(13 * kMm, 0), true, brush));
  // The region is written as one contour with a cut-in, so it comes back as a single polygon
  // without a separate cut-out. That is why it is compared by area below and not by structure.
  Layer::add(s, regionWithHole(false));
  const TQelBox box = l.item->CalculateBoundingBox(true);

  FixedClock clock;
  std::unique_ptr<QBuffer> out = TQelOutParser::ToStream(l.item.get(), opfGerber, 2, {opoX2}, 10);
  ASSERT_TRUE(out);
  QString report;
  std::unique_ptr<TQelLayerItem> back = TQelInParser::Parse(*out, "rt.gbr", 1280, report);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FeatureCount(), l.item->FeatureCount()) << report.toStdString();
  EXPECT_EQ(back->ShapeCount(), l.item->ShapeCount());
  EXPECT_EQ(back->CalculateBoundingBox(true), box);
  int regions = 0;
  for (qsizetype i = 0; i < back->SetCount(); ++i) {
    const TQelListFeature& f = back->FSets.GetItem(i)->FFeatures;
    for (qsizetype k = 0; k < f.Count(); ++k) {
      if (const auto* r = dynamic_cast<const TQelFePolygonItem*>(f.GetItem(k))) {
        ++regions;
        // One contour with the cut-in: its area is the outline's less the hole's.
        EXPECT_EQ(r->Area(), regionWithHole(false)->Area());
        // 100 - 16 = 84 square millimetres, in square nanometres. The LL suffix makes the product
        // 64 bits wide from the first factor on; 84 * 10^12 does not fit into 32 bits.
        EXPECT_EQ(r->Area(), 84LL * kMm * kMm);
      }
    }
  }
  // Without this count the area checks would pass unnoticed if no region came back, since the loop
  // would simply find nothing.
  EXPECT_EQ(regions, 1);
}

// A component layer brings its own apertures from D100 up, although exportText asks for 10. The
// component's attributes come first, then the flash at its location, then its pins, and %TD*% at
// the end clears everything so that nothing leaks into a following feature.
TEST(GerberWriter, ComponentLayerAttributesAndFixedApertures) {
  Layer l(4240, QStringLiteral("Components"));
  auto comp = std::make_unique<TQelFeComponent>(TQelPoint(10 * kMm, 10 * kMm));
  comp->SetDes("C1");
  comp->SetRot(90);
  comp->SetValue("100nF, 16V");
  // The mount type Fiducial is written as SMD, as the expected %TO.CMnt line shows.
  comp->SetMnt("Fiducial");
  comp->SetHeight(1.25f);
  comp->Suppliers() << "Dist=123-456";
  // Temperature, time and number of passes share one attribute with fixed places. The time is not
  // set here and leaves its field empty: 260.0,,2.
  comp->SetSldrTemp(260);
  comp->SetSldrPass(2);
  comp->SetStyle(csCap);
  comp->SetHasKey(true);
  // Pin positions are relative to the component: -1 mm from 10 mm gives 9 mm. The component's
  // rotation of 90 degrees is not applied to them, or the pin would not stay at y = 10 mm. Pins
  // need no shape, as the layer's fixed apertures are used: D105 for this first pin and D106 for
  // the second.
  auto pin = std::make_unique<TQelFePadItem>(TQelPoint(-kMm, 0), nullptr);
  pin->SetPinNr("1");
  pin->SetPinName("A");
  comp->Pins().Add(std::move(pin));
  comp->Pins().Add(std::make_unique<TQelFePadItem>(TQelPoint(kMm, 0), nullptr));
  TQelSetItem& s = l.set();
  Layer::add(s, std::move(comp));
  const QString text = exportText(l.item.get());
  EXPECT_TRUE(
      text.contains("%TA.AperFunction,ComponentMain*%\r\n%ADD100C,0.300*%\r\n"
                    "%TA.AperFunction,ComponentOutline,Body*%\r\n%ADD101C,0.100*%"));
  EXPECT_TRUE(text.contains("%ADD105P,0.360X4X0.0*%\r\n%ADD106C,0.1*%"));
  const QStringList body = bodyOf(text);
  // The flags text is taken from a fresh component, so the expected line also says that none of
  // the setters used above changes it.
  const QStringList expected = {"G01*",
                                "X0Y0D02*",
                                "%TO.C,C1*%",
                                "%TO.CRot,90.0*%",
                                "%TO.CVal,100nF\\u002C 16V*%",
                                "%TO.CMnt,SMD*%",
                                "%TO.CHgt,1.25*%",
                                "%TO.CSup,Dist,123-456*%",
                                "%TOTarnis.CMST,260.0,,2*%",
                                "%TOTarnis.CFlags," + TQelFeComponent(TQelPoint()).Flags() + "*%",
                                "%TOTarnis.CStyle," + CompStyleToText(csCap) + "*%",
                                "D100*",
                                "X10000000Y10000000D03*",
                                "D105*",
                                "%TO.P,C1,1,A*%",
                                "X9000000Y10000000D03*",
                                "D106*",
                                "%TD.P*%",  // the second pin has no number
                                "X11000000Y10000000D03*",
                                "%TD*%"};
  EXPECT_EQ(body, expected);
}

// ---------------------------------------------------------------------------------------------
// The layer's own export entry point picks the writer and the first D-code by the layer's kind.

TEST(LayerExport, WriterAndFirstDCodeFollowTheLayerKind) {
  FixedClock clock;
  const struct {
    const char* name;
    int32_t layerId;
    const char* expected;  // a line the output must hold
  } cases[] = {
      {"CopperStartsAt100", 1280, "%ADD100C,0.5*%"},
      {"OutlineKeepsItsCodes", 256, "%ADD57C,0.5*%"},  // the aperture's own tag
      {"PlacementIsXYR", 4160, "U1\t0.0\t0.0\t0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layer l(c.layerId);
    TQelShape* shape = c.layerId == 4160
                           ? l.shape(std::make_unique<TQelShBasic>(kMm, ShPnp, 0.0f))
                           : l.round(kMm / 2);
    // The same tag in all cases shows who decides the D-code: the copper layer numbers from 100
    // and overrides it, layer 256 keeps 57, and the placement text has no D-codes at all.
    shape->SetTag(57);
    Layer::pad(l.set(), shape, 0, 0)->SetName(QStringLiteral("U1"));
    const std::unique_ptr<QBuffer> out =
        l.item->ExportToGerberStream(CopperLayers{2}, 1, false, false, true, false);
    ASSERT_TRUE(out);
    EXPECT_TRUE(QString::fromUtf8(out->data()).contains(QLatin1String(c.expected)))
        << out->data().left(600).toStdString();
  }
  // Paste layers always announce their sets; other layers only when asked to. Both ways of
  // writing a layer (whole in memory, or straight to the file) follow the rule.
  for (const auto& [layerId, announced] : {std::pair{261, true}, {1040, true}, {1280, false}}) {
    Layer l(layerId);
    Layer::pad(l.set(0, QStringLiteral("stencil")), l.round(kMm), 0, 0);
    const std::unique_ptr<QBuffer> out = l.item->ExportToGerberStream(CopperLayers{2}, 1, false, false, true, false);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->data().contains("G04 LNstencil*"), announced) << layerId;
    // The second route writes into a device that the caller has opened. It is checked with the
    // same layer so that the two routes cannot drift apart on the announcement of sets.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ExportLayerToGerber(*l.item, file, CopperLayers{2}, 1, false, false, true, false));
    EXPECT_EQ(file.data().contains("G04 LNstencil*"), announced) << layerId << " to the file";
  }
  Layer empty(1280);
  EXPECT_EQ(empty.item->ExportToGerberStream(CopperLayers{2}, 1, false, false, true, false),
            nullptr);
}

TEST(LayerExport, FileGoesUnderTheExportNameIntoTheFolder) {
  FixedClock clock;
  QTemporaryDir dir;
  Layer l(1280, QStringLiteral("top copper"));
  Layer::pad(l.set(), l.round(kMm), 0, 0);
  l.item->ExportToGerberFile(dir.path(), CopperLayers{2}, 1);
  // The layer is asked for the name instead of spelling it out, so the test holds the folder and
  // the content fixed but not the naming rule.
  const QString path = QDir(dir.path()).filePath(l.item->GetFileNameForExportToGerber());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  EXPECT_TRUE(file.readAll().contains("%ADD100C,1.0*%"));
  // A folder that does not exist is not created; the export throws EFileError.
  EXPECT_THROW(l.item->ExportToGerberFile(dir.filePath(QStringLiteral("missing/folder")),
                                          CopperLayers{2}, 1),
               EFileError);
}

// ---------------------------------------------------------------------------------------------
// Attribute texts of shapes and features, the file polarity, the full component record.

// A shape's own Name=Value text goes before its definition: changed entries as TA (or TD for an
// empty value), entries the shape lacks deleted. A drill tool's depth follows the same rule and
// is deleted before the next shape that is not a tool.
TEST(GerberWriter, ShapeAttributeTextBeforeItsDefinition) {
  // Worked through: b changes Lot, empties Kind and names Unset, which is not in force and so
  // gives no line. The tool has a depth but no Lot, so Lot is deleted; Kind is already gone and is
  // not deleted twice. The last shape has no depth, so that goes too.
  Layer l;
  TQelShape* a = l.round(kMm);
  a->Attr = QStringLiteral("Tarnis.Lot=A\nTarnis.Kind=x");
  TQelShape* b = l.round(2 * kMm);
  b->Attr = QStringLiteral("Tarnis.Lot=B\nTarnis.Kind=\nTarnis.Unset=");
  auto toolShape = std::make_unique<TQelShDrillTool>(3 * kMm, true);
  static_cast<TQelShDrillTool*>(toolShape.get())->SetDepth(kMm / 2);
  TQelShape* tool = l.shape(std::move(toolShape));
  TQelShape* c = l.round(4 * kMm);
  TQelSetItem& s = l.set();
  // Each shape needs a feature, since a shape that nothing uses gets no definition in the table.
  for (TQelShape* sh : {a, b, tool, c}) Layer::pad(s, sh, 0, 0);
  const QStringList lines = exportText(l.item.get()).split("\r\n");
  // Cuts out the aperture table, from the line after the unit up to G75*. If either mark were
  // missing the range would be wrong, which the following check on the order guards against in
  // part: a missing G75* gives -1.
  const qsizetype from = lines.indexOf("%MOMM*%") + 1, to = lines.indexOf("G75*");
  ASSERT_GT(to, from);
  // An empty value deletes a name in force and leaves one that is not in force alone.
  const QStringList expected = {"%TATarnis.Lot,A*%",     "%TATarnis.Kind,x*%", "%ADD10C,1.0*%",
                                "%TATarnis.Lot,B*%",     "%TDTarnis.Kind*%",   "%ADD11C,2.0*%",
                                "%TATarnis.Depth,0.5*%", "%TDTarnis.Lot*%",    "%ADD12C,3.0*%",
                                "%TDTarnis.Depth*%",     "%ADD13C,4.0*%"};
  EXPECT_EQ(lines.mid(from, to - from), expected);
}

// On the outline layer a contour tool carries its diameter before it is corrected, deleted after
// its definition; a tolerance or depth in force is deleted when a later tool has none, and a
// tolerance when a shape that is no tool follows.
TEST(GerberWriter, ToolAttributesAreDeletedWhenNoLongerTrue) {
  Layer l(256);
  // The minus tolerance is half the plus one, so that a mix-up of the two shows: 100000 gives
  // 0.1,0.05. The diameter before correction is written when it differs from the width, as for the
  // first tool with 2.1 against 2.0; the tools with equal values have no such line.
  const auto tool = [&](int32_t width, int32_t origWidth, int32_t tol, int32_t depth, int32_t tag) {
    auto t = std::make_unique<TQelShDrillTool>(width, false);
    t->SetOrigWidth(origWidth);
    t->SetTolPlus(tol);
    t->SetTolMinus(tol / 2);
    t->SetDepth(depth);
    TQelShape* sh = l.shape(std::move(t));
    sh->SetTag(tag);
    return sh;
  };
  // This tool sets all three attributes, so the plain one after it has to delete all three. The
  // third sets the tolerance anew, as it is no longer in force, and the round pad, which is no
  // tool, deletes it again.
  TQelShape* contour = tool(2 * kMm, 2100000, 100000, kMm / 2, 60);
  TQelShape* plain = tool(kMm, kMm, 0, 0, 61);
  TQelShape* toleranced = tool(1500000, 1500000, 100000, 0, 62);
  TQelShape* pad = l.round(800000);
  pad->SetTag(63);
  TQelSetItem& s = l.set();
  for (TQelShape* sh : {contour, plain, toleranced, pad}) Layer::pad(s, sh, 0, 0);
  const QStringList lines = exportText(l.item.get(), TParserOptions{opoX2}, -1).split("\r\n");
  const qsizetype from = lines.indexOf("%MOMM*%") + 1, to = lines.indexOf("G75*");
  ASSERT_GT(to, from);
  const QStringList expected = {"%TATarnis.ToolDiameter,2.1*%", "%TA.DrillTolerance,0.1,0.05*%",
                                "%TATarnis.Depth,0.5*%",        "%ADD60C,2.0*%",
                                "%TDTarnis.ToolDiameter*%",     "%TD.DrillTolerance*%",
                                "%TDTarnis.Depth*%",            "%ADD61C,1.0*%",
                                "%TA.DrillTolerance,0.1,0.05*%", "%ADD62C,1.5*%",
                                "%TD.DrillTolerance*%",         "%ADD63C,0.8*%"};
  EXPECT_EQ(lines.mid(from, to - from), expected);
}

// A region carries its own aperture function and "TA|" entries; aperture entries it does not
// carry are deleted, object entries go on as TO.
TEST(GerberWriter, RegionCarriesApertureFunctionAndEntries) {
  Layer l;
  TQelShape* p = l.round(kMm);
  p->Attr = QStringLiteral("Tarnis.Kind=pad");
  TQelSetItem& s = l.set();
  Layer::pad(s, p, 0, 0);
  auto region = std::make_unique<TQelFePolygonItem>(std::make_unique<TQelPolygonAdv>(square(0, 0, kMm)));
  region->SetPurpose(QStringLiteral("Conductor"));
  // The "TA|" prefix makes Lot an aperture attribute, while Obj without it is an object attribute.
  // Kind is still in force from the pad's aperture and the region does not carry it, so it is
  // deleted ahead of the region.
  region->SetAttr(QStringLiteral("TA|Tarnis.Lot=7\nTarnis.Obj=1"));
  Layer::add(s, std::move(region));
  Layer::pad(s, p, 2 * kMm, 0);
  const QStringList body = bodyOf(exportText(l.item.get()));
  const QStringList regionAttrs = {"%TATarnis.Lot,7*%", "%TOTarnis.Obj,1*%", "%TA.AperFunction,Conductor*%",
                                   "%TDTarnis.Kind*%"};
  const qsizetype at = body.indexOf(regionAttrs.first());
  ASSERT_GE(at, 0) << body.join('\n').toStdString();
  EXPECT_EQ(body.mid(at, regionAttrs.size()), regionAttrs);
  // The pad after the region drops the region's object entry; its aperture is selected again.
  const qsizetype after = body.indexOf("%TDTarnis.Obj*%");
  // Also fails when the line is missing, because indexOf then gives -1.
  EXPECT_GT(after, at);
  EXPECT_EQ(body.last(), "X2000000Y0D03*");
}

// The ids come with near neighbours to fix the limits: 768 and 1024 are negative but 769 and 1025
// are not, while 1536 and 1565 stand for the negative copper layers.
TEST(GerberWriter, FilePolarityIsNegativeForNegativeCopperAnd768And1024) {
  const struct {
    int32_t id;
    const char* polarity;
  } cases[] = {{1280, "Positive"}, {1281, "Positive"}, {1536, "Negative"}, {1565, "Negative"},
               {768, "Negative"},  {1024, "Negative"}, {769, "Positive"},  {1025, "Positive"}};
  for (const auto& c : cases) {
    Layer l(c.id);
    Layer::pad(l.set(), l.round(kMm), 0, 0);
    EXPECT_TRUE(exportText(l.item.get()).contains(QStringLiteral("%TF.FilePolarity,%1*%").arg(c.polarity)))
        << c.id;
  }
}

// Every attribute of a component in its order, and its four outlines each with its own D-code.
TEST(GerberWriter, ComponentFullRecordAndOutlines) {
  Layer l(4240, QStringLiteral("Components"));
  auto comp = std::make_unique<TQelFeComponent>(TQelPoint(10 * kMm, 10 * kMm));
  comp->SetDes("R1");
  comp->SetManufName("Maker");
  comp->SetManufPN("MPN-1");
  comp->SetValue("10k");
  comp->SetMnt("SMD");
  comp->SetFootprintName("R0603");
  comp->SetPkgName("0603");
  comp->SetPkgDescr("chip resistor");
  comp->SetLibName("passives");
  comp->SetLibDescr("standard parts");
  comp->Alts() << "Other=OP-2";
  // Only the time is given, so the shared attribute has its first and last field empty: ,30, after
  // the name.
  comp->SetSldrTime(30);
  comp->SetOriginal("R1 10k");
  comp->SetUID("abc123");
  // The four squares have sides of 1 to 4 mm and start at the component's location. The end of the
  // first draw thus identifies the outline: 10 + 1 mm gives X11000000 for Body under D101, and 10
  // + 4 mm gives X14000000 for Courtyard under D104.
  comp->SetOutline(QStringLiteral("Body"), square(0, 0, kMm));
  comp->SetOutline(QStringLiteral("L2L"), square(0, 0, 2 * kMm));
  comp->SetOutline(QStringLiteral("Footprint"), square(0, 0, 3 * kMm));
  comp->SetOutline(QStringLiteral("Courtyard"), square(0, 0, 4 * kMm));
  Layer::add(l.set(), std::move(comp));
  const QStringList body = bodyOf(exportText(l.item.get()));
  const QStringList attrs = {"%TO.C,R1*%",
                             "%TO.CRot,0.0*%",
                             "%TO.CMfr,Maker*%",
                             "%TO.CMPN,MPN-1*%",
                             "%TO.CVal,10k*%",
                             "%TO.CMnt,SMD*%",
                             "%TO.CFtp,R0603*%",
                             "%TO.CPgN,0603*%",
                             "%TO.CPgD,chip resistor*%",
                             "%TO.CLbN,passives*%",
                             "%TO.CLbD,standard parts*%",
                             "%TOTarnis.CAlt,Other,OP-2*%",
                             "%TOTarnis.CMST,,30,*%",
                             "%TOTarnis.COrig,R1 10k*%",
                             "%TOTarnis.CFlags," + TQelFeComponent(TQelPoint()).Flags() + "*%",
                             "%TOOctopart.UID,abc123*%"};
  // Skips G01* and X0Y0D02*, the two lines that open the block, so that the attributes begin at
  // index 2.
  EXPECT_EQ(body.mid(2, attrs.size()), attrs);
  // Each outline after its D-code, shifted by the location; the side tells which one it is.
  for (const auto& [dcode, side] : {std::pair{101, 1}, {102, 2}, {103, 3}, {104, 4}}) {
    const qsizetype at = body.indexOf(QStringLiteral("D%1*").arg(dcode));
    ASSERT_GE(at, 0) << dcode;
    // The pen already stands at the location after the flash: the contour starts with a draw.
    EXPECT_EQ(body.value(at + 1), QStringLiteral("X%1Y10000000D01*").arg(10 * kMm + side * kMm)) << dcode;
  }
}
