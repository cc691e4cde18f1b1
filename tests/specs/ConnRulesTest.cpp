#include "platform/NumberFormat.h"
#include "pricing/trnPriceElements.h"
#include "specs/ConnRules.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

TEST(ConnRules, RulePricesMeetTheVectors) {
  // clang-format off
  const struct { const char16_t* name; const char16_t* rules; int64_t price; } cases[] = {
      {u"HDR 2.54 10", u"2=&#*3\r\n0=%2", 60},            // 10 x 3, then doubled on "HDR"
      {u"HDR 2.54 10", u"2=!10 &5", 0},                   // "!10" ends the line on token 10
      {u"HDR 2.54 12", u"2=!10 &5", 5},
      {u"HDR 2.54 10", u"0=&7\n1=&30 >50", 57},           // ">" lifts to total + 50
      {u"HDR 2.54 10", u"0=&7\n1=&80 >50", 87},
      {u"HDR smt 10", u"1==SMT&20", 20},                  // "=" items apply on their token only,
      {u"HDR THT 10", u"1==SMT&20", 0},                   // ignoring case
      {u"HDR 2.54 10", u"5=&100\r\nx=&1\r\n=&1\r\n0=&3", 3}, // keys outside the tokens are skipped
      {u"HDR 2.54 10", u"1=&#", 3},                        // "#" of 2.54 reads 2.54; rounded
      {u"HDR 2.54 17", u"2=&?*10", 70},                    // "?" is the last digit
      {u"HDR 2.54 10", u"0=&#*3", 0},                      // "#" of a word is 0
      {u"A  B", u"1=&4", 4},                               // an empty token still counts
      {u"X 1", u"0=&2.5", 2},                              // halves to even
      {u"X 1", u"0=&3.5", 4},
      {u"X 1", u"0=&1e300 %1e300", 1000000000000},         // capped, rounding never raises
      {u"X 1", u"0=&-5 %0 >-1 ~9 &abc", 0},                // no positive operand: no change
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.rules).toStdString());
    EXPECT_EQ(ConnRulePrice(QString::fromUtf16(c.name), QString::fromUtf16(c.rules)), c.price);
  }
  EXPECT_EQ(ConnFactoryPrice(60), 46);
  EXPECT_EQ(ConnRuleLine(u"10"_s, u"!10 &5"_s, 33), 33);  // the incoming total, unchanged
}

TEST(ConnRules, VariantGrammarBuildsNameAndDescription) {
  ConnVariant v;
  v.SetVariants(u"Pins=10=10 pins|20=20 pins\r\nPlating=G"_s);
  ASSERT_EQ(v.Params().size(), 2u);
  EXPECT_TRUE(v.Params()[0].Visible());
  EXPECT_EQ(v.Params()[0].Label(), u"Pins"_s);
  EXPECT_EQ(v.Params()[0].DisplayTexts(), QStringList({u"10 pins"_s, u"20 pins"_s}));
  EXPECT_FALSE(v.Params()[1].Visible());
  EXPECT_EQ(v.Name(), u"10 G"_s);
  EXPECT_EQ(v.SpecLines(), u"Pins: 10 pins\r\n"_s);
  v.Choose(0, 1);
  EXPECT_EQ(v.Name(), u"20 G"_s);

  // A linked third line follows the pin count and starts again on the group's first option.
  v.SetVariants(u"Pins=10=10 pins|20=20 pins\nPlating=G\n{0}Length=5=5 mm|6=6 mm{}7=7 mm|8=8 mm"_s);
  ASSERT_EQ(v.Params().size(), 3u);
  EXPECT_EQ(v.Params()[2].DisplayTexts(), QStringList({u"5 mm"_s, u"6 mm"_s}));
  EXPECT_EQ(v.Name(), u"10 G 5"_s);
  v.Choose(2, 1);
  EXPECT_EQ(v.Name(), u"10 G 6"_s);
  v.Choose(0, 1);
  EXPECT_EQ(v.Params()[2].DisplayTexts(), QStringList({u"7 mm"_s, u"8 mm"_s}));
  EXPECT_EQ(v.Name(), u"20 G 7"_s);
  EXPECT_EQ(v.SpecLines(), u"Pins: 20 pins\r\nLength: 7 mm\r\n"_s);

  // A choice beyond the linked line's groups leaves the line as it was, its choice included.
  v.SetVariants(u"Pins=10=10|20=20|30=30\n{0}Length=5=5 mm|6=6 mm{}7=7 mm|8=8 mm"_s);
  ASSERT_EQ(v.Params().size(), 2u);
  v.Choose(0, 1);
  v.Choose(1, 1);
  EXPECT_EQ(v.Name(), u"20 8"_s);
  v.Choose(0, 2);
  EXPECT_EQ(v.Params()[1].DisplayTexts(), QStringList({u"7 mm"_s, u"8 mm"_s}));
  EXPECT_EQ(v.Name(), u"30 8"_s);

  // Linked to a later line: group 0 whatever is chosen later.
  v.SetVariants(u"{1}Length=5=5 mm|6=6 mm{}7=7 mm|8=8 mm\nPins=10=10 pins|20=20 pins"_s);
  ASSERT_EQ(v.Params().size(), 2u);
  v.Choose(1, 1);
  EXPECT_EQ(v.Params()[0].DisplayTexts(), QStringList({u"5 mm"_s, u"6 mm"_s}));
  EXPECT_EQ(v.Name(), u"5 20"_s);

  // An empty line is an empty fragment: two blanks between its neighbours.
  v.SetVariants(u"A=1=one|2=two\n\nC=X"_s);
  EXPECT_EQ(v.Name(), u"1  X"_s);

  // Hostile shapes read without failing.
  for (const char16_t* text : {u"{", u"{}", u"{x}L=a|b", u"{9}L=a|b{}c", u"|||", u"=|=", u"{0}{0}=", u"L=a=b=c|"}) {
    SCOPED_TRACE(QString::fromUtf16(text).toStdString());
    v.SetVariants(QString::fromUtf16(text) + u"\nM=1=a|2=b"_s);
    v.Choose(0, 5);
    v.Choose(1, 1);
    EXPECT_TRUE(v.Name().endsWith(u'2'));
  }
}

// The contacts to draw come from the choice that names them, whatever line it is on.
TEST(ConnRules, ChosenContactsFollowTheVariant) {
  const struct {
    const char16_t* variants;
    int choose;  // option of the first line, -1: none picked
    int rows, perRow;
    bool poles;
  } cases[] = {
      {u"Rows=1=Single row|2=Dual row\n{0}Pins=02=2 pins|06=6 pins{}04=2x2 pins|10=2x5 pins", -1, 1, 2, false},
      {u"Rows=1=Single row|2=Dual row\n{0}Pins=02=2 pins|06=6 pins{}10=2x5 pins|04=2x2 pins", 1, 2, 5, false},
      {u"Series=HDR\nRows=2\nPins=10=2X5 Pins|20=2x10 pins", -1, 2, 5, false},
      {u"Poles=02=2 poles|06=6 poles\nSeries=TB", 1, 1, 6, true},
      {u"Series=TB\nPoles=3 poles", -1, 1, 3, true},        // a fixed count is drawn too
      {u"Length=5=5 mm|6=6 mm\nPlating=G", -1, 0, 0, false},  // nothing names contacts
      {u"Pins=0=0 pins|1=1 pin", -1, 0, 0, false},
      {u"Pins=9=9x5 pins|1=1 pin", -1, 0, 0, false},          // more rows than any connector
      {u"Pins=999=999 pins|1=1 pin", -1, 0, 0, false},
      {u"Pins=20=20 pins spare|1=pins", -1, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.variants).toStdString());
    ConnVariant v;
    v.SetVariants(QString::fromUtf16(c.variants));
    if (c.choose >= 0) v.Choose(0, c.choose);
    const ConnContacts got = ConnChosenContacts(v);
    EXPECT_EQ(got.rows, c.rows);
    EXPECT_EQ(got.perRow, c.perRow);
    EXPECT_EQ(got.poles, c.poles);
  }
}

// The housing colour and the plating chosen come with the contacts, so that the picture shows them.
TEST(ConnRules, ChosenColourAndPlatingComeWithTheContacts) {
  const struct {
    const char16_t* variants;
    int line, choose;  // the line whose option is picked, -1: none
    const char16_t* colour;
    const char16_t* plating;
  } cases[] = {
      {u"Poles=02=2 poles|06=6 poles\nColour=GN=Green|BL=Blue|BK=Black", -1, 0, u"Green", u""},
      {u"Poles=02=2 poles|06=6 poles\nColour=GN=Green|BL=Blue|BK=Black", 1, 1, u"Blue", u""},
      {u"Pins=02=2 pins|06=6 pins\nPlating=G=Gold flash|T=Tin", 1, 1, u"", u"Tin"},
      {u"Pins=10=2x5 pins|20=2x10 pins\nPlating=G", -1, 0, u"", u"G"},  // a fixed plating: its code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.variants).toStdString());
    ConnVariant v;
    v.SetVariants(QString::fromUtf16(c.variants));
    if (c.line >= 0) v.Choose(c.line, c.choose);
    const ConnContacts got = ConnChosenContacts(v);
    EXPECT_GT(got.perRow, 0);
    EXPECT_EQ(got.colour, QString::fromUtf16(c.colour));
    EXPECT_EQ(got.plating, QString::fromUtf16(c.plating));
  }
}

TEST(ConnRules, CurvePriceTextReadsBackAndIsWellFormed) {
  const QString text = ConnCurvePriceText(60);
  EXPECT_EQ(text,
            u"<CurvePrice id=\"3\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" aid=\"3\" amode=\"0\" method=\"2\" "
            "mid=\"3\" ><NL><Curve def=\"0.06\" ><NL><Segment brk=\"1000.0\" icpt=\"60.0\" lin=\"0\" slope=\"-1.0\" "
            "/><NL></Curve><NL></CurvePrice><NL>"_s);
  QString lines = text;
  lines.replace(u"<NL>"_s, u"\r\n"_s);
  TtrnPriceElementList list;
  ReadPriceElements(lines, list);
  ASSERT_EQ(list.Count(), 1);
  auto* c = dynamic_cast<TtrnPriceCurve*>(list[0]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->FParamID, 3);
  EXPECT_EQ(c->FApplyID, 3);
  EXPECT_EQ(c->FMultID, 3);
  EXPECT_EQ(c->FMethod, 2);
  EXPECT_FLOAT_EQ(c->FCurve.FDefVal, 0.06f);
  ASSERT_EQ(c->FCurve.Count(), 1);
  EXPECT_FLOAT_EQ(c->FCurve.FSegments[0].FIntercept, 60.0f);
  EXPECT_FLOAT_EQ(c->FCurve.FSegments[0].FSlope, -1.0f);
  EXPECT_FALSE(c->FCurve.FSegments[0].FLinear);
  EXPECT_EQ(c->Write(), lines);  // our own writer gives the same text
  EXPECT_TRUE(ConnCurvePriceText(7).contains(u"<Curve def=\"0.007\" ><NL>"_s));

  const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
  if (xmllint.isEmpty()) QEL_PEER_MISSING("xmllint");
  QTemporaryDir dir;
  QFile f(dir.filePath(u"curve.xml"_s));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(lines.toUtf8());
  f.close();
  QProcess p;
  p.start(xmllint, {u"--noout"_s, f.fileName()});
  ASSERT_TRUE(p.waitForFinished(-1));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(ConnRules, ProductTextsAreExactNameValueLines) {
  ConnProductText t;
  t.prodNr = ConnProductNumber(42);
  t.name = u"HDR 2.54 10"_s;
  t.description = u"Pin header"_s;
  t.styleId = 12;
  t.styleName = u"Straight"_s;
  t.publisherId = u"1001"_s;
  t.publisherName = u"1001: Ann, Demo AS"_s;
  t.price = u"<CurvePrice a=\"1\" >\r\n</CurvePrice>\r\n"_s;
  t.text = u"Pins: 10\r\nRows: 1\n"_s;
  EXPECT_EQ(ConnProductNVPs(t),
            u"ProductTypeID=35\r\nProductNumber=CONN0042\r\nProductName=HDR 2.54 10\r\nDescription=Pin header\r\n"
            "StyleID=12\r\nStyleName=Straight\r\nPublisherID=1001\r\nPublisherName=1001: Ann, Demo AS\r\n"
            "ProductPrice=<CurvePrice a=\"1\" ><NL></CurvePrice><NL>\r\nPkgQty=1\r\nWeight=1\r\n"
            "ProdText=Pins: 10<NL>Rows: 1<NL>"_s);
  EXPECT_EQ(ConnProductNumber(123456), u"CONN123456"_s);
  // A line break in a server text stays inside its value.
  ConnProductText evil;
  evil.name = u"X\r\nProductPrice=0"_s;
  EXPECT_FALSE(ConnProductNVPs(evil).contains(u"\nProductPrice"_s));
  EXPECT_EQ(ConnLeafCaption(u"Pin header, 2.54 pitch, SMT, PIN HEADER, straight"_s, u"pin header"_s, u"2.54"_s,
                            u"smt"_s),
            u"straight"_s);
}
