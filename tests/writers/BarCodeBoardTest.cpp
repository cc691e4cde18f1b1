/*
 * Checks how Code 128 and DataMatrix marks are sized, encoded, laid out and finally stored as
 * features on a board layer. The first tests pin pure calculations: extents, check values, bar
 * positions and pad centres. The layer tests then take the layout functions as the reference and
 * compare what was stored in a TQelLayerItem with them, so a geometry error has to show up in the
 * earlier tests. Lengths are whole nanometres in 32 bits, so 1 mm is 1 000 000, and several tests
 * probe the end of that range. Each test builds its own layers, and failure cases also check that
 * the layer is left unchanged.
 */
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "writers/Datamatrix.h"
#include "writers/QelBarCode.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

// The accepted range runs from the space, U+0020, up to and including U+007F. The cases sit on its
// edges: U+001F is just below it, and U+00E9 and U+20AC are above it.
TEST(QelBarCode, IsValidCode128) {
  // clang-format off
  const struct { const char* name; QString text; bool valid; } kCases[] = {
      {"Empty",        "",                        true},
      {"Printable",    " AZaz09~",                true},
      {"Delete",       QStringLiteral("A\u007f"), true},
      {"ControlChar",  QStringLiteral("A\u001f"), false},
      {"Latin1",       QStringLiteral("\u00e9"),  false},
      {"AboveLatin1",  QStringLiteral("\u20ac"),  false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    // Names the table row in the failure output, since a failed expectation inside the loop would
    // otherwise show only the shared line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TQelBarCode::IsValidCode128(c.text), c.valid);
  }
}

TEST(QelBarCode, Extents) {
  // 10 characters: 145 modules of 0.2 mm plus two 5 mm quiet zones; the height's minimum wins.
  EXPECT_EQ(TQelBarCode::BarCode128Extent("0123456789", 200000), TQelPoint(39000000, 5000000));
  // 0.15 * 1 000 000 * 145 = 21 750 000, truncated, plus 1; quiet zones of 10 modules.
  EXPECT_EQ(TQelBarCode::BarCode128Extent("0123456789", 1000000), TQelPoint(165000000, 21750001));
  // 2000 characters need 11 * 2000 + 35 = 22 035 modules, and at 200 000 nm each that is 4 407 000
  // 000 nm, beyond the 2 147 483 647 a 32-bit coordinate holds. The extent must raise rather than
  // wrap around.
  EXPECT_THROW(TQelBarCode::BarCode128Extent(QString(2000, 'A'), 200000), EIntOverflow);

  // Three digit pairs fit the 10 by 10 symbol; with the border the extent counts 12 modules a
  // side, and 12 * 300 000 = 3 600 000.
  EXPECT_EQ(TQelBarCode::DatamatrixExtent("123456", 300000), TQelPoint(3600000, 3600000));
  // a rectangle is never chosen for a board mark: 12 by 12 plus the border
  EXPECT_EQ(TQelBarCode::DatamatrixExtent("ABCD", 300000), TQelPoint(4200000, 4200000));
  // characters the encoder cannot take: the estimate pixel * (length div 3 + 2)
  EXPECT_EQ(TQelBarCode::DatamatrixExtent(
                QStringLiteral("\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"), 300000),
            TQelPoint(1200000, 1200000));
  // 3200 digits pack into 1600 codewords, more than the 1558 data codewords of the largest symbol.
  // The text itself is encodable, so this raises instead of falling back to the estimate above.
  EXPECT_THROW(TQelBarCode::DatamatrixExtent(QString(3200, '1'), 300000), EDatamatrixCapacity);
}

TEST(QelBarCode, BoardEncodingNamesTheText) {
  TDatamatrix dm;
  try {
    // The message is part of what is checked, so the exception is caught by hand instead of with
    // EXPECT_THROW; the ADD_FAILURE after the call catches the case where nothing is thrown.
    encodeBoardDatamatrix(dm, QStringLiteral("AB\u20ac"));
    ADD_FAILURE() << "no error";
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral(
                  "Can not create datamatrix.\r\nThere are invalid characters in: \r\nAB\u20ac"));
  }
}

TEST(QelBarCode, Code128Elements) {
  // "A" is value 33; its check value is (104 + 33) mod 103 = 34, the character "B".
  EXPECT_EQ(code128CheckValue("A"), 34);
  // Each value is weighted by its position from 1, and the start code 104 is added once: 104 + 33
  // + 68 = 205, and 205 mod 103 = 102.
  EXPECT_EQ(code128CheckValue("AB"), (104 + 33 + 2 * 34) % 103);
  // The widths alternate bar and space, starting with a bar. A character takes six elements that
  // add up to 11 modules; the stop pattern has seven that add up to 13.
  const std::vector<int> e = code128Elements("A");
  const std::vector<int> expected = {2, 1, 1, 2, 1, 4,      // start B
                                     1, 1, 1, 3, 2, 3,      // "A"
                                     1, 3, 1, 1, 2, 3,      // check value 34
                                     2, 3, 3, 1, 1, 1, 2};  // stop with its final bar
  EXPECT_EQ(e, expected);
  EXPECT_THROW(code128Elements(QStringLiteral("caf\u00e9")), ERangeError);
  for (const QString s : {"", "0123456789", "~~~~"}) {
    const std::vector<int> all = code128Elements(s);
    // Start and check character take 11 modules each and the stop 13, which gives the fixed 35.
    // Ten digits make 145 modules and four tildes 79.
    EXPECT_EQ(std::accumulate(all.begin(), all.end(), 0), 11 * s.size() + 35) << s.toStdString();
  }
}

// Checks the bar geometry from the coordinates alone, for all four combinations of rotation and
// mirroring. The nine characters make 134 modules, 26 800 000 nm, and the two quiet zones bring
// the length to 36 800 000.
TEST(QelBarCode, Code128LayoutCoversTheSymbol) {
  const QString text = "Tarnis-42";
  const int32_t xsize = 200000;
  const TQelPoint pos(1000000, -3000000);
  const TQelPoint extent = TQelBarCode::BarCode128Extent(text, xsize);
  for (const bool rot : {false, true})
    for (const bool mirror : {false, true}) {
      SCOPED_TRACE(testing::Message() << "rot " << rot << " mirror " << mirror);
      const Code128Layout layout = code128Layout(pos, text, rot, xsize, mirror);
      const int32_t along = extent.X;  // the horizontal extent runs along the symbol
      // Rotation swaps the two extents, but the field still grows from pos towards larger X and Y.
      EXPECT_EQ(layout.field, TQelBox(pos.X, pos.Y, pos.X + (rot ? extent.Y : extent.X),
                                      pos.Y + (rot ? extent.X : extent.Y)));
      EXPECT_EQ(layout.height, 5000000);
      // The bars, each [lo, hi) along the symbol, lie between the quiet zones without touching.
      std::vector<std::pair<int64_t, int64_t>> spans;
      for (const Code128Bar& b : layout.bars) {
        // A bar is one stroke of a square brush as wide as the bar, so the ink reaches half a
        // width beyond each end point. A bar of 3 modules has a half width of 300 000.
        const int32_t half = b.modules * xsize / 2;
        const int32_t c = rot ? b.start.Y : b.start.X;
        EXPECT_EQ(c, rot ? b.end.Y : b.end.X);  // straight across the symbol
        const int32_t acrossFrom = rot ? b.start.X : b.start.Y, acrossTo = rot ? b.end.X : b.end.Y;
        // The end points must be pulled in by that half width, so that bars of every width cover
        // exactly the full height. Without it, wide bars would stick out further than narrow ones.
        EXPECT_EQ(acrossFrom - half, rot ? pos.X : pos.Y);
        EXPECT_EQ(acrossTo + half, (rot ? pos.X : pos.Y) + layout.height);
        spans.emplace_back(c - half, c + half);
      }
      // The layout may list the bars in either direction along the symbol; sorting makes the
      // first, last and neighbour checks below independent of that.
      std::sort(spans.begin(), spans.end());
      const int64_t start = (rot ? pos.Y : pos.X) + 5000000,
                    end = (rot ? pos.Y : pos.X) + along - 5000000;
      EXPECT_EQ(spans.front().first, start);
      EXPECT_EQ(spans.back().second, end);
      // The comparison is strict because two bars that merely touched would print as one wider bar
      // and lose the space between them.
      for (size_t k = 1; k < spans.size(); ++k) EXPECT_GT(spans[k].first, spans[k - 1].second);
      // Mirroring only turns the order of the elements around.
      if (mirror) {
        const Code128Layout plain = code128Layout(pos, text, rot, xsize, false);
        // Distances are taken from the start for the plain symbol and from the end for the
        // mirrored one, so a true reflection gives equal pairs of width and distance. Multisets
        // leave the listing order out of the comparison.
        std::multiset<std::pair<int, int64_t>> a, b;
        for (const Code128Bar& bar : plain.bars)
          a.emplace(bar.modules, (rot ? bar.start.Y : bar.start.X) - start);
        for (const Code128Bar& bar : layout.bars)
          b.emplace(bar.modules, end - (rot ? bar.start.Y : bar.start.X));
        EXPECT_EQ(a, b);
      }
    }
}

// pos is the centre of the symbol, not a corner as for the bar code, so mirroring must leave the
// symbol in place.
TEST(QelBarCode, DatamatrixPadsMirrorAboutTheirCentre) {
  TDatamatrix dm;
  encodeBoardDatamatrix(dm, "Tarnis 0815");
  const TQelPoint pos(5000000, 7000000);
  for (const bool draw : {false, true}) {
    SCOPED_TRACE(draw);
    std::vector<TQelPoint> plain = datamatrixPadCentres(dm, pos, 300000, false, draw);
    std::vector<TQelPoint> mirrored = datamatrixPadCentres(dm, pos, 300000, true, draw);
    // Reflects X back about the centre: with pos.X at 5 000 000, a pad at 5 150 000 goes to 4 850
    // 000. Y stays as it is.
    for (TQelPoint& p : mirrored) p.X = 2 * pos.X - p.X;
    auto less = [](TQelPoint a, TQelPoint b) { return std::pair(a.X, a.Y) < std::pair(b.X, b.Y); };
    std::sort(plain.begin(), plain.end(), less);
    std::sort(mirrored.begin(), mirrored.end(), less);
    EXPECT_EQ(plain, mirrored);
  }
  // Light modules plus the border, and dark modules, together cover the bordered square once.
  const size_t modules = static_cast<size_t>(dm.XSize() * dm.YSize());
  // The border drawn with the light modules is two modules wide on each side, hence the 4 added to
  // both dimensions.
  const size_t border = static_cast<size_t>((dm.XSize() + 4) * (dm.YSize() + 4)) - modules;
  EXPECT_EQ(datamatrixPadCentres(dm, pos, 300000, false, false).size() +
                datamatrixPadCentres(dm, pos, 300000, false, true).size(),
            modules + border);
}

namespace {

// Keeps the layer's own order, so comparing the list also checks which set is laid down first.
QStringList setNames(const TQelLayerItem& lay) {
  QStringList names;
  for (qsizetype i = 0; i < lay.FSets.Count(); ++i) names << lay.FSets.GetItem(i)->Name();
  return names;
}

// Adds the comparison result as 0 or 1. A count equal to the set's FeatureCount proves that no
// feature has another name.
qsizetype featuresNamed(const TQelSetItem& set, const QString& name) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < set.FFeatures.Count(); ++i)
    n += set.FFeatures.GetItem(i)->Name() == name;
  return n;
}

}  // namespace

TEST(QelBarCode, Code128OnLayers) {
  // Ink and mask openings print where the film is dark, copper stays where it is: unless
  // inverted, legend and mask get a dark field with clear bars, copper gets dark bars.
  // clang-format off
  const struct { const char* name; int32_t layer; bool invert; bool field; bool mirror; } kCases[] = {
      {"LegendTop",          769,  false, true,  false},
      {"LegendTopInverted",  769,  true,  false, false},
      {"MaskBottom",         1024, false, true,  true},
      {"LegendBottom",       1025, false, true,  true},
      {"CopperTop",          1280, false, false, false},
      {"CopperTopInverted",  1280, true,  true,  false},
      {"CopperBottom",       1281, false, false, true},
      {"CopperInner",        1282, false, false, false},
  };
  // clang-format on
  const QString text = "Tarnis-42";
  const int32_t xsize = 200000;
  const TQelPoint pos(2000000, 3000000);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TQelLayerItem lay(c.layer);
    EXPECT_EQ(TQelBarCode::BarCode128(pos, lay, text, false, xsize, c.invert), QString());

    // Mirroring is never passed to BarCode128; it has to follow from the layer number alone. In
    // this table it is expected for 1024, 1025 and 1281, but not for the inner copper layer 1282.
    const Code128Layout expected = code128Layout(pos, text, false, xsize, c.mirror);
    TQelSetItem* bars = lay.FSets.GetItemByName("BarCode");
    ASSERT_NE(bars, nullptr);
    // Stops the test on a mismatch, because the loop below uses the layout's indices to fetch
    // features.
    ASSERT_EQ(bars->FeatureCount(), static_cast<qsizetype>(expected.bars.size()));
    EXPECT_EQ(featuresNamed(*bars, "BarCode"), bars->FeatureCount());
    for (size_t k = 0; k < expected.bars.size(); ++k) {
      const auto* line = dynamic_cast<const TQelFeLine*>(bars->FFeatures.GetItem(qsizetype(k)));
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->Location(), expected.bars[k].start);
      EXPECT_EQ(line->EndLocation(), expected.bars[k].end);
      // Bars of the same width share one aperture, named after its width in modules rather than in
      // nanometres.
      EXPECT_EQ(line->Shape()->Name(),
                QStringLiteral("BarCodeShape%1").arg(expected.bars[k].modules));
    }
    EXPECT_EQ(bars->Color(), c.field ? QelClearColor : 0);
    if (c.field) {
      // The field goes before the clear bars, or they would have nothing to cut.
      EXPECT_EQ(setNames(lay), QStringList({"BarCodeCZ", "BarCode"}));
      const TQelSetItem* field = lay.FSets.GetItemByName("BarCodeCZ");
      ASSERT_NE(field, nullptr);
      ASSERT_EQ(field->FeatureCount(), 1);
      EXPECT_EQ(field->Color(), 0);
      const auto* polygon = dynamic_cast<const TQelFePolygonItem*>(field->FFeatures.First());
      ASSERT_NE(polygon, nullptr);
      EXPECT_EQ(polygon->Name(), "BarCode");
      EXPECT_EQ(polygon->BoundBox, expected.field);
      // Equal bounds and equal area together mean that the polygon fills the whole box. The
      // product is taken in 64 bits: 36 800 000 * 5 000 000 is far beyond 32 bits.
      EXPECT_EQ(polygon->Polygon().Area(), int64_t{expected.field.E - expected.field.W} *
                                               (expected.field.N - expected.field.S));
    } else {
      EXPECT_EQ(setNames(lay), QStringList({"BarCode"}));
    }
  }
}

TEST(QelBarCode, Code128ApertureTableAndReuse) {
  TQelLayerItem lay(769);
  // A table entry of a bar aperture's name is reused as it stands, whatever it holds.
  auto own = std::make_unique<TQelShBrush>(123456, ShRound, 0.0f);
  own->SetName("BarCodeShape2");
  // The table takes ownership of the brush, and the returned pointer lets the test check later
  // that this very object is still there.
  TQelShape* kept = lay.FShapes.Add(std::move(own));
  EXPECT_EQ(TQelBarCode::BarCode128({}, lay, "AB", false, 200000, false), QString());
  EXPECT_EQ(TQelBarCode::BarCode128({0, 10000000}, lay, "CD", true, 200000, false), QString());
  // The symbols use bars of 1 to 4 modules. Width 2 is already taken by the brush above, so only
  // three apertures are added, and the second bar code adds none.
  ASSERT_EQ(lay.ShapeCount(), 4);
  EXPECT_EQ(lay.FShapes.GetItemByName("BarCodeShape2"), kept);
  for (const int w : {1, 3, 4}) {
    SCOPED_TRACE(w);
    const auto* brush = dynamic_cast<const TQelShBrush*>(
        lay.FShapes.GetItemByName(QStringLiteral("BarCodeShape%1").arg(w)));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->Width(), w * 200000);
    EXPECT_EQ(brush->Style(), ShSquare);
    EXPECT_EQ(brush->Rotation(), 0.0f);
  }
  // The second bar code joins the sets of the first. Its field therefore still goes down before
  // the bars of both, and cannot cover bars already drawn.
  EXPECT_EQ(setNames(lay), QStringList({"BarCodeCZ", "BarCode"}));
  EXPECT_EQ(lay.FSets.GetItemByName("BarCodeCZ")->FeatureCount(), 2);
  // Two characters give 3 bars each for start, "A", "B" and check value plus 4 for the stop, 16 in
  // all, so the two symbols together leave 32. Rotation does not change the number.
  EXPECT_EQ(lay.FSets.GetItemByName("BarCode")->FeatureCount(),
            2 * static_cast<qsizetype>(code128Layout({}, "AB", false, 200000, false).bars.size()));
}

TEST(QelBarCode, Code128DrawsNothingWithoutPrintableText) {
  // clang-format off
  const struct { const char* name; QString text; QString result; } kCases[] = {
      {"Empty",   "",                         ""},
      {"Control", QStringLiteral("AB\tC"),    QStringLiteral("AB\tC is not printable in a Code128-B bar code")},
      {"Umlaut",  QStringLiteral("M\u00fcller"), QStringLiteral("M\u00fcller is not printable in a Code128-B bar code")},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TQelLayerItem lay(1280);
    // Text that cannot be printed is reported through the returned string, not by an exception, so
    // a caller has to look at the result.
    EXPECT_EQ(TQelBarCode::BarCode128({}, lay, c.text, false, 200000, false), c.result);
    EXPECT_EQ(lay.SetCount(), 0);
    EXPECT_EQ(lay.ShapeCount(), 0);
  }
  // A symbol that leaves the coordinate range raises, and leaves the layer as it was.
  TQelLayerItem lay(1280);
  // "AB" is 57 modules, 11 400 000 nm, plus 10 000 000 of quiet zones. Starting at 2 140 000 000
  // it would end at 2 161 400 000, past the 32-bit limit.
  EXPECT_THROW(TQelBarCode::BarCode128({2140000000, 0}, lay, "AB", false, 200000, false),
               EIntOverflow);
  // This holds only if the whole layout is worked out before the first aperture or set is added.
  EXPECT_EQ(lay.SetCount(), 0);
  EXPECT_EQ(lay.ShapeCount(), 0);
}

TEST(QelBarCode, DatamatrixOnLayers) {
  // clang-format off
  const struct { const char* name; int32_t layer; bool invert; bool draw; bool mirror; } kCases[] = {
      {"LegendTop",         769,  false, false, false},
      {"LegendTopInverted", 769,  true,  true,  false},
      {"MaskBottom",        1024, false, false, true},
      {"CopperTop",         1280, false, true,  false},
      {"CopperBottom",      1281, true,  false, true},
  };
  // clang-format on
  const QString text = "123456";
  const TQelPoint pos(-4000000, 9000000);
  TDatamatrix dm;
  // Encoding the text separately gives the module pattern from which the expected pad centres are
  // taken.
  encodeBoardDatamatrix(dm, text);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TQelLayerItem lay(c.layer);
    TQelBarCode::DataMatrix(pos, lay, text, "Coupon", 300000, c.invert);
    TQelBarCode::DataMatrix(pos, lay, text, "Coupon", 300000, c.invert);  // shares both
    // The aperture's name carries the module size, so a second mark of the same size finds and
    // shares it.
    ASSERT_EQ(lay.ShapeCount(), 1);
    const auto* module = dynamic_cast<const TQelShBasic*>(lay.FShapes.First());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Name(), "DatamatrixShape300000");
    EXPECT_EQ(module->Width(), 300000);
    EXPECT_EQ(module->Style(), ShSquare);
    ASSERT_EQ(setNames(lay), QStringList({"Coupon"}));
    const TQelSetItem& set = *lay.FSets.First();
    const std::vector<TQelPoint> centres = datamatrixPadCentres(dm, pos, 300000, c.mirror, c.draw);
    ASSERT_EQ(set.FeatureCount(), 2 * static_cast<qsizetype>(centres.size()));
    EXPECT_EQ(featuresNamed(set, "Coupon"), set.FeatureCount());
    // Walks through the pads of the first call only; those of the second follow in the same set
    // and are covered by the count above.
    for (size_t k = 0; k < centres.size(); ++k) {
      const auto* pad = dynamic_cast<const TQelFePadItem*>(set.FFeatures.GetItem(qsizetype(k)));
      ASSERT_NE(pad, nullptr);
      EXPECT_EQ(pad->Location(), centres[k]);
      // Compares pointers: each pad must refer to the entry in the layer's table, not to an equal
      // copy.
      EXPECT_EQ(pad->Shape(), module);
    }
  }
}

TEST(QelBarCode, DatamatrixFailuresLeaveTheLayer) {
  TQelLayerItem lay(769);
  TQelBarCode::DataMatrix({}, lay, "1", "DataMatrix", 300000, false);
  const qsizetype pads = lay.FeatureCount();
  try {
    // Uses the existing set's name but a new module size, so stray pads would change the pad count
    // and an aperture added too early would raise the number of shapes to 2.
    TQelBarCode::DataMatrix({}, lay, QStringLiteral("x\u20ac"), "DataMatrix", 250000, false);
    ADD_FAILURE() << "no error";
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Can not create datamatrix.\r\nThere are invalid characters in: "
                             "\r\nx\u20ac"));
  }
  // Once reported as success with a bare frame of pads; now an error, and nothing drawn.
  EXPECT_THROW(TQelBarCode::DataMatrix({}, lay, QString(3200, '1'), "Other", 250000, false),
               EDatamatrixCapacity);
  // Checked after both failures: the layer must hold just the first mark, with no "Other" set and
  // no aperture for 250 000.
  EXPECT_EQ(lay.FeatureCount(), pads);
  EXPECT_EQ(lay.ShapeCount(), 1);
  EXPECT_EQ(setNames(lay), QStringList({"DataMatrix"}));
}
