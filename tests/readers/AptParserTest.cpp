/*
 * Checks that aperture reports in the column layouts of many board programs become the right
 * Gerber aperture definitions, and that those definitions mean the same to the main reader and to
 * gerbv. Tables of reports and expected texts drive the conversion tests, which compare the output
 * exactly. A definition list can't be read back alone, so a helper wraps it in a header and a body
 * that flashes each D-code, and the reader's feature count is held against the number of
 * definitions. The two built-in wheels take the same route without a report. Definitions carry no
 * unit, so whoever wraps them must pass the unit their numbers are in.
 */
#include "readers/AptParser.h"

#include "GerbvPixels.h"
#include "ReaderTestKit.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "platform/ScriptedMessages.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The last line is terminated too, and an empty list gives an empty string. The converter's output
// is compared with this text exactly, so its final line break counts as well.
QString crlf(std::initializer_list<const char*> lines) {
  QString s;
  for (const char* l : lines) s += QString::fromLatin1(l) + u"\r\n"_s;
  return s;
}

// Returns the codes in order of appearance and keeps duplicates. With the multiline option "^"
// matches after each line feed, so a single line and a whole table both work; macro lines (%AM)
// contribute nothing, which makes the size the number of definitions, not of lines.
QList<int> dcodesOf(const QString& definitions) {
  QList<int> result;
  static const QRegularExpression add(u"^%ADD(\\d+)"_s, QRegularExpression::MultilineOption);
  for (auto it = add.globalMatch(definitions); it.hasNext();)
    result << it.next().captured(1).toInt();
  return result;
}

// The definitions with an RS-274-D body that flashes every D-code once on a grid, as the import
// puts a report before the customer's data.
QByteArray withBody(const QString& definitions, bool metric, int pitch = 5000) {
  // One coordinate step is 0.001 mm in the 3.3 metric format and 0.0001 inch in the 2.4 inch
  // format, so the default pitch of 5000 means 5 mm or half an inch.
  QString s = metric ? u"%FSLAX33Y33*%\n%MOMM*%\n"_s : u"%FSLAX24Y24*%\n%MOIN*%\n"_s;
  s += definitions;
  const QList<int> codes = dcodesOf(definitions);
  // The grid is as near to square as possible to keep coordinates within the six digits of the
  // format. Five codes give ceil(2.24) = 3 columns, and the fifth (i = 4) lands in column 1, row
  // 1, at X5000Y5000. The 850 codes of a large wheel need 30 columns, so X reaches 29 * 5000 =
  // 145000.
  const int columns = std::max(1, int(std::ceil(std::sqrt(double(codes.size())))));
  for (int i = 0; i < codes.size(); ++i)
    s += u"D%1*\nX%2Y%3D03*\n"_s.arg(codes[i]).arg(i % columns * pitch).arg(i / columns * pitch);
  return (s + u"M02*\n"_s).toLatin1();
}

// What the main reader makes of definitions followed by such a body; the message of a reading
// that fails otherwise.
QString readBack(const QString& definitions, bool metric, qsizetype& flashes) {
  // The flash count is written only when parsing succeeds. Callers start it at 0, so a reading
  // that fails shows up in the count as well as in the returned message.
  try {
    const readertest::Parsed p = readertest::parseAs(withBody(definitions, metric), ftXGerber, 1);
    flashes = p.layer->FeatureCount();
    return {};
  } catch (const Exception& e) {
    return e.Message();
  }
}

// Names are compared strictly, so two names that differ only in case would fail as well as a wrong
// order.
TEST(AptParser, ListsTheLayoutsAlphabeticallyWithEveryTagOnce) {
  const QList<TAptListLayout> layouts = AptListLayouts();
  ASSERT_EQ(layouts.size(), 29);
  QSet<int> tags;
  for (qsizetype i = 0; i < layouts.size(); ++i) {
    tags.insert(layouts[i].Tag);
    if (i > 0) {
      EXPECT_LT(layouts[i - 1].Name.compare(layouts[i].Name, Qt::CaseInsensitive), 0);
    }
  }
  // 29 distinct tags with a maximum of 28 leave just 0 to 28, provided none is negative. The rule
  // table relies on this when it uses 29 as a tag that no layout has.
  EXPECT_EQ(tags.size(), 29);
  EXPECT_EQ(*std::max_element(tags.begin(), tags.end()), 28);
  EXPECT_EQ(AptListLayoutTag(u"Mentor (alt.)"_s), 13);
  EXPECT_EQ(AptListLayoutTag(u"TopCad"_s), 27);
  // The index is a position in the alphabetical list, not a tag, so a layout added ahead of this
  // one shifts it.
  EXPECT_EQ(layouts[21].Hint, u"DCode Shape Size Size2 (mil)"_s);  // Protel
  EXPECT_EQ(AptListLayoutTag(u"Nobody"_s), -1);
}

// clang-format off
const struct {
  const char* name;
  // Given as a number and not looked up by name, so that a row can also pass a tag outside the
  // list.
  int tag;
  QString text;
  // The complete output, macros included. A D-code outside 10 to 999 or an unknown shape still
  // yields a line, marked as invalid, while an unknown tag yields nothing. For thermals the second
  // size can be a ring width or an inner diameter: THER 0.08 0.01 gives an inner diameter of 0.08
  // - 2 * 0.01 = 0.06, whereas THERMAL 0.08 0.05 keeps 0.05 and gets a gap of (0.08 - 0.05) / 2 =
  // 0.015.
  QString expected;
} kRules[] = {
    {"RoundInMils",           0,  crlf({"D10 ROUND 60"}), crlf({"%ADD10C,0.06*%"})},
    {"SquareInMils",          0,  crlf({"D11 SQUARE 60"}), crlf({"%ADD11R,0.06X0.06*%"})},
    {"DCodesOutsideTenTo999", 0,  crlf({"D9 ROUND 60", "D1 SQUARE 60", "D1000 ROUND 60", "D999 ROUND 60"}),
                                  crlf({"%ADD9--INVALIDAPERTUREDEFINITION*%", "%ADD1--INVALIDAPERTUREDEFINITION*%",
                                        "%ADD1000--INVALIDAPERTUREDEFINITION*%", "%ADD999C,0.06*%"})},
    {"UnknownShape",          0,  crlf({"D12 BLOB 60"}), crlf({"%ADD12--INVALIDAPERTUREDEFINITION*%"})},
    {"MentorAltNineFields",   13, crlf({"1 ROUND 2 0.04 0.06 6 7 8 D12"}), crlf({"%ADD12O,0.06X0.04*%"})},
    {"UnitsLineSwitchesMils", 7,  crlf({"D10 ROUND 60 60", "UNITS: MIL", "D11 ROUND 60 60"}),
                                  crlf({"%ADD10C,60.0*%", "%ADD11C,0.06*%"})},
    {"ExtraNinetySwaps",      27, crlf({"1 D10 0.06 S 0.04 90.0"}), crlf({"%ADD10R,0.04X0.06*%"})},
    {"ExtraSizeCopiesSize",   2,  crlf({"Code Shape Type Size Spoke Size2", "D12 RECT A 50 SIZE 99"}),
                                  crlf({"%ADD12R,0.05X0.05*%"})},
    {"UnknownTag",            29, crlf({"D10 ROUND 60"}), QString()},
    {"UnitsInTheField",       7,  crlf({"D18 ROUND 1.5MM", "D19 ROUND 20MIL", "D20 ROUND 0.1IN", "D21 ROUND 12TH",
                                        "D22 ROUND 0.25INCH", "D23 ROUND W=0.3"}),
                                  crlf({"%ADD18C,1.5*%", "%ADD19C,0.02*%", "%ADD20C,0.1*%", "%ADD21C,0.012*%",
                                        "%ADD22C,0.25*%", "%ADD23C,0.3*%"})},
    {"StopTokenEndsFields",   7,  crlf({"D22 ROUND 0.05 ; 0.01"}), crlf({"%ADD22C,0.05*%"})},
    {"SkippedLines",          7,  crlf({"# D10 ROUND 1 1", "; x", "! x", "// x", ".REM x", "GAP x", "%FSLAX*%",
                                        "   ", "D10 ROUND 0.05 0.05"}), crlf({"%ADD10C,0.05*%"})},
    {"ShapesByKind",          7,  crlf({"D13 THER 0.08 0.01", "D14 THERMAL 0.08 0.05", "D15 OCTAGON 0.08",
                                        "D16 DONUT 0.05 0.05", "D17 DONUT 0.05 0.02", "D18 ANNL 0.08 0.01",
                                        "D19 ISO 0.02 0.05", "D20 OVAL 0.06 0.03", "D21 SMALLCIRCLE 0.04"}),
                                  crlf({"%AMHEAT13*7,0,0,0.08,0.06,0.01,45*%", "%ADD13HEAT13*%",
                                        "%AMHEAT14*7,0,0,0.08,0.05,0.015,45*%", "%ADD14HEAT14*%",
                                        "%ADD15P,0.08X8X22.5*%", "%ADD16C,0.05*%", "%ADD17C,0.05X0.02*%",
                                        "%ADD18C,0.08X0.06*%", "%ADD19C,0.02X0.0*%", "%ADD20O,0.06X0.03*%",
                                        "%ADD21C,0.04*%"})},
    {"ThermalWithGap",        14, crlf({"Code Shape Spoke Size x Size2", "D11 THERMAL 15 80 x 50"}),
                                  crlf({"%AMHEAT11*7,0,0,0.08,0.05,0.015,45*%", "%ADD11HEAT11*%"})},
    {"ThermalBeyond999",      7,  crlf({"D1000 THERMAL 0.08 0.05"}), crlf({"%ADD1000--INVALIDAPERTUREDEFINITION*%"})},
    {"HeaderWait",            16, crlf({"D99 0.5 0 ROUND", "CODE SIZE SIZE2 SHAPE", "D10 0.06 0 ROUND"}),
                                  crlf({"%ADD10C,0.06*%"})},
    {"EndLineOfNoShapeLayout", 21, crlf({"Apertures", "=======", "D10 60", "===================", "D11 40"}),
                                  crlf({"%ADD10C,0.06*%"})},
    {"CommaSeparated",        24, crlf({"Code,Shape,Width,Height", "D10 , ROUND,,0.06 ,0.06"}),
                                  crlf({"%ADD10C,0.06*%"})},
};
// clang-format on

TEST(AptParser, ConvertsByTheLineAndFieldRules) {
  for (const auto& c : kRules) {
    SCOPED_TRACE(c.name);
    ScriptedMessages messages;
    EXPECT_EQ(AptListToGerber(c.tag, c.text, u"report.apt"_s), c.expected);
    // Rows with invalid definitions are included here: the marked line in the output is the only
    // sign of them, and no message may appear.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
  }
}

TEST(AptParser, DropsALineThatCannotBeConvertedWithAMessage) {
  // A size Gerber can only write with an exponent ("1E20") defines nothing.
  ScriptedMessages messages;
  // The good line between the two bad ones must survive, so one failure doesn't end the
  // conversion. D12 has a usable first size, yet the whole line goes, and no macro for it may be
  // left in the output.
  EXPECT_EQ(
      AptListToGerber(
          7, crlf({"D10 ROUND 1E20 1E20", "D11 ROUND 0.05 0.05", "D12 THERMAL 0.08 1E30"}), {}),
      crlf({"%ADD11C,0.05*%"}));
  // One message for each dropped line, in report order, quoting the line in full.
  EXPECT_EQ(messages.texts(),
            QStringList({u"Unable to parse as an aperture: D10 ROUND 1E20 1E20"_s,
                         u"Unable to parse as an aperture: D12 THERMAL 0.08 1E30"_s}));
}

// A small report written in each layout's columns converts to what the main reader reads.
// clang-format off
const struct Layout {
  const char* name;
  // The name as the layout list spells it; a misspelt one is stopped by the tag check in the test.
  const char* layout;
  // Kept as bytes because some reports contain values above 0x7F in their ruled lines. Several
  // reports also carry aperture lines before the table's heading or after its end, such as D99 and
  // D12, which must be missing from the expected text; this is how the start and end of a table
  // are tested.
  QByteArray report;
  QString fileName;
  QString expected;
  // Selects the header used for reading back, so it must agree with the sizes in the expected
  // text. Only the TopCad report is in millimetres: its 1.5 stays 1.5, while a 60 in mils becomes
  // 0.06 inch.
  bool metric;
} kLayoutCases[] = {
    {"BoardMaker", "BoardMaker", "D10 ROUND 60\r\nD11 SQUARE 40\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"CadmicOy", "Cadmic Oy", "Aperture table\r\nD99 1 ROUND\r\n---------------\r\nCode  Size  Shape\r\nD10  0.06  ROUND\r\nD11  0.05  SQUARE\r\n",
     "a.apt", crlf({"%ADD10C,0.06*%", "%ADD11R,0.05X0.05*%"}), false},
    {"CadStar", "CadStar", "Code Shape Type Size Spoke Size2\r\nD10 ROUND A 60 x 60\r\nD11 RECT A 60 90.0 40\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.06*%"}), false},
    {"CalfWithDosLines", "Calf", "Aperture list\r\n\xC4\xC4\xC4\xC4\xC4\r\n1 D10 60 ROUND\r\n2 D11 40 SQUARE\r\n\xFF\r\n3 D12 70 ROUND\r\n",
     "a.apt", crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"Eagle", "Eagle", "D10 annulus 0.080inch x 0.040inch\r\nD11 square 0.050 x 0.050\r\n", "a.whl",
     crlf({"%ADD10C,0.08X0.04*%", "%ADD11R,0.05X0.05*%"}), false},
    {"EagleInfoFile", "Eagle", "Photoplotter Info File: board.gpi\r\nD99 round 0.5\r\nD-Code Shape Size\r\nD10 round 0.06 x 0.06\r\n",
     "a.gpi", crlf({"%ADD10C,0.06*%"}), false},
    {"EasyPC", "EasyPC", "D99 Round 60\r\nD-Code  Shape  Size\r\nD10 Round 60\r\n11 D11 Square 40\r\n2. Drill list\r\nD12 Round 70\r\n",
     "a.apt", crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"EasyPCOld", "EasyPC (old)", "1 D10 ROUND 60\r\n2 D11 SQUARE 40\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"EEDesigner", "EE Designer", "Size,Round,x,Square\r\n60,10\r\n40,0,x,11\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"GerbTool", "GerbTool", "D10 ROUND 0.06 0.06\r\nD11 RECT 0.06 0.04\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"HiWire", "HiWire II", "D10 60 x 60 x x ROUND\r\nD11 60 x 40 x x RECT\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"IPL", "IPL", "D10 ROUND 60\r\nD11 OCTAGON 80\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11P,0.08X8X22.5*%"}), false},
    {"LabCenter", "LabCenter", "Tool information\r\nD98 ROUND 10 10\r\nPhotoplotter Setup\r\n=====\r\nFormat : 2.4\r\nUnits : thou\r\nD97 ROUND 1 1\r\n"
     "D10 CIRCLE 60 60\r\nD11 SQUARE 40 40\r\nNC Drill Setup\r\nD12 ROUND 70 70\r\n", "a.lst",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"LayoWithDosFrame", "Layo", "Blendentabelle\r\n\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF\r\n\xB3 D10 \xB3 60 \xB3\r\n\xB3 D11 \xB3 *40 \xB3\r\n"
     "\xC8\xCD\xCD\xCD\xCA\xCD\xCD\xCD\xBC\r\n\xB3 D12 \xB3 70 \xB3\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11C,0.04*%"}), false},
    {"Mentor", "Mentor", "1 D10 x ROUND 0.06 0.06\r\n2 D11 x RECT 0.04 0.06\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"MentorAlt", "Mentor (alt.)", "x ROUND x 0.06 0.06 x x x D10\r\nx RECT x 0.04 0.06 x x x D11\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"Micim", "Micim", "Code Shape Spoke Size x Size2\r\nD10 ROUND 0 60 x 60\r\nD11 THERMAL 15 80 x 50\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%AMHEAT11*7,0,0,0.08,0.05,0.015,45*%", "%ADD11HEAT11*%"}), false},
    {"OrCadGapFile", "OrCad", "! GapFile\r\nD10 ROUND 60 1.5 0\r\nD11 SQUARE 40 1.0 0\r\n", "a.gap",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"OrCadVerHor", "OrCad", "VER    HOR TYPE TOOL\r\n0.06, 0.06, C, D10\r\n0.06, 0.04, SQUARE, D11\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"OrCad", "OrCad", "D10 ROUND 0.06 0.06\r\nD11 RECT 0.06 0.04\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"PADS", "PADS", "CODE SIZE SIZE2 SHAPE\r\nD10 0.06 0 ROUND\r\nD11 0.08 0.01 ANNL\r\n", "a.rep",
     crlf({"%ADD10C,0.06*%", "%ADD11C,0.08X0.06*%"}), false},
    {"PADSMil", "PADS (mil)", "CODE SIZE SIZE2 SHAPE\r\nD10 60 0 ROUND\r\nD11 80 10 ANNL\r\n", "a.rep",
     crlf({"%ADD10C,0.06*%", "%ADD11C,0.08X0.06*%"}), false},
    {"PCADGerber32", "PCAD", "; GERBER 32 apertures\r\nx 60 ROUND x x D10\r\nx 40 SQUARE x x D11\r\n", "a.apr",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"PCAD", "PCAD", "1 D99 F ROUND x 60\r\nNo Code Type Shape x Size\r\n1 D10 F ROUND x 60\r\n2 D11 F SQUARE x 40\r\n", "a.apr",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"PCADOld", "PCAD (old)", "D10=60mil ROUND\r\nD11=40MIL SQUARE\r\n", "a.apr",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%"}), false},
    {"Protel", "Protel", "D10 ROUND 60 60\r\nD11 RECTANGLE 60 40\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"ProtelMat", "Protel", "Code Shape Size\r\nD99 ROUND 1\r\nCode Shape Size\r\n1: D10 ROUND 60 X 60 (mil)\r\n2: D11 RECTANGLE 60 X 40 (mil)\r\n",
     "board.Mat", crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"Target", "Target", "D10 ROUND 0.06 x 0.06\r\nD11 RECT 0.06 x 0.04\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"TopCad", "TopCad", "Units mm\r\n1 D10 1.5 R\r\n2 D11 1.2 S 1.2\r\n3 D12 2.0 F\r\n4 D13 2.0 P\r\n", "a.apt",
     crlf({"%ADD10C,1.5*%", "%ADD11R,1.2X1.2*%", "%AMHEAT12*7,0,0,2.0,1.5,0.5,45*%", "%ADD12HEAT12*%",
           "%ADD13P,2.0X8X22.5*%"}), true},
    {"UltiBoardComma", "UltiBoard", "// Aperture table\r\n10,ROUND,0.06,0.06\r\n11,RECT,0.06,0.04\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"UltiBoard", "UltiBoard", "Aperture table\r\n=======\r\nD10 60\r\nD11 40\r\n===================\r\nD12 70\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11C,0.04*%"}), false},
    {"Vanguard", "Vanguard", "APERTURE SELECTION FOR GERBER WHEEL\r\nStation Usage Size Shape Code\r\n-------------------\r\n"
     "1  12  60  ROUND  D10\r\n2  4  40  SQUARE  D11\r\n3  0  50  NOT USED  D12\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.04X0.04*%", "%ADD12C,0.05*%"}), false},
    {"Veribest", "Veribest", "D10 ROUND 0.06 0.06\r\nD11 RECT 0.06 0.04\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"WinBoard", "WinBoard", "Code,Shape,Width,Height\r\nD10,ROUND,0.06,0.06\r\nD11,RECT,0.06,0.04\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
    {"Wintek", "Wintek", "D10 ROUND x 0.06 x x 0.06\r\nD11 RECT x 0.06 x x 0.04\r\n", "a.apt",
     crlf({"%ADD10C,0.06*%", "%ADD11R,0.06X0.04*%"}), false},
};
// clang-format on

class AptParserLayouts : public testing::TestWithParam<Layout> {};

TEST_P(AptParserLayouts, ConvertsToDefinitionsTheMainReaderReads) {
  const Layout& c = GetParam();
  const int32_t tag = AptListLayoutTag(QString::fromLatin1(c.layout));
  // Stops here on -1, since converting with an unknown tag would only show up as a puzzling empty
  // result.
  ASSERT_GE(tag, 0);
  ScriptedMessages messages;
  const QString definitions = AptListToGerber(tag, c.report, c.fileName);
  EXPECT_EQ(definitions, c.expected);
  EXPECT_TRUE(messages.texts().isEmpty());
  qsizetype flashes = 0;
  // Comparing the message with an empty string, and not a flag, makes the reader's own error text
  // appear in the failure output.
  EXPECT_EQ(readBack(definitions, c.metric, flashes), QString());
  // Each D-code was flashed once, so equal numbers show that the reader took every definition. The
  // TopCad row has five output lines but four flashes, as its macro line is not a definition.
  EXPECT_EQ(flashes, dcodesOf(definitions).size());
}

// The row names become test names, so they must be unique and consist of letters, digits and
// underscores. Without this function the cases would be known only by their index.
INSTANTIATE_TEST_SUITE_P(, AptParserLayouts, testing::ValuesIn(kLayoutCases), [](const auto& info) {
  return std::string(info.param.name);
});

// Fails as soon as a layout joins the list without a sample report above. The opposite mistake, a
// report for a layout that isn't in the list, is caught by the tag check of the parameterised
// test.
TEST(AptParser, ReadsEveryLayoutOfTheList) {
  QSet<QString> covered;
  for (const Layout& c : kLayoutCases) covered.insert(QString::fromLatin1(c.layout));
  for (const TAptListLayout& l : AptListLayouts())
    EXPECT_TRUE(covered.contains(l.Name)) << l.Name.toStdString();
}

// A file that can't be opened and an empty file both come back as an empty array, so the caller
// has to check for that before trusting a result.
QByteArray corpusFile(const char* path) {
  QFile f(corpusDir() + u'/' + QString::fromLatin1(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AptParser, ReadsTheCorpusGapFileWithTheOrCadLayout) {
  const QByteArray report = corpusFile("gerbv/example/ekf/ekf.gap");
  ASSERT_FALSE(report.isEmpty());
  ScriptedMessages messages;
  const QString definitions = AptListToGerber(AptListLayoutTag(u"OrCad"_s), report, u"ekf.gap"_s);
  const QStringList lines = definitions.split(u"\r\n"_s, Qt::SkipEmptyParts);
  EXPECT_EQ(lines.size(), 199);
  EXPECT_TRUE(lines.contains(u"%ADD10C,0.004*%"_s));
  EXPECT_TRUE(lines.contains(u"%ADD71R,0.024X0.024*%"_s));
  EXPECT_TRUE(lines.contains(u"%ADD500C,0.008*%"_s));
  // Covers unknown shapes and D-codes out of range at once, because both are written with this
  // word in the definition.
  EXPECT_FALSE(definitions.contains(u"INVALID"_s));
  EXPECT_TRUE(messages.texts().isEmpty());
}

// ---- built-in wheels
// -----------------------------------------------------------------------------

QStringList tableLines(const QString& table) {
  // Skipping empty parts drops the piece after the final line break, so the sizes checked below
  // are true line counts.
  return table.split(u"\r\n"_s, Qt::SkipEmptyParts);
}

// Picks up only numbers with a decimal point that follow a comma or an X, which leaves out the
// D-code. "%ADD362HEAT,0.107X0.091X0.012*%" gives 0.107, 0.091 and 0.012, in that order.
QList<double> numbersOf(const QString& line) {
  static const QRegularExpression number(u"[,X](\\d+\\.\\d+)"_s);
  QList<double> result;
  for (auto it = number.globalMatch(line); it.hasNext();)
    result << it.next().captured(1).toDouble();
  return result;
}

TEST(AptParser, Nor01HasRoundAndSquareMilSizes) {
  for (const bool metric : {false, true}) {
    SCOPED_TRACE(metric);
    const QStringList lines = tableLines(Nor01ApertureTable(metric));
    ASSERT_EQ(lines.size(), 851);
    // The first entry has the same digits in both units; the entries checked after it are scaled.
    EXPECT_EQ(lines[0], u"%ADD100C,0.00001*%"_s);
    // Requires exactly one definition on each line with no hole in the numbering, from D100 to
    // D950.
    for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(dcodesOf(lines[i]), QList<int>{100 + i});
    EXPECT_EQ(lines[1], metric ? u"%ADD101C,0.0254*%"_s : u"%ADD101C,0.001*%"_s);
    EXPECT_EQ(lines[400], metric ? u"%ADD500C,10.1600*%"_s : u"%ADD500C,0.400*%"_s);
    EXPECT_EQ(lines[850], metric ? u"%ADD950R,11.4300X11.4300*%"_s : u"%ADD950R,0.450X0.450*%"_s);
  }
}

TEST(AptParser, Perfag10aRowsAndFamilies) {
  const QStringList inch = tableLines(Perfag10aApertureTable(false));
  const QStringList mm = tableLines(Perfag10aApertureTable(true));
  ASSERT_EQ(inch.size(), 509);
  ASSERT_EQ(mm.size(), 509);
  // One macro serves the whole wheel and receives its sizes as parameters, so this line has no
  // unit and is equal in both tables. Converted reports instead get a macro for each thermal
  // D-code.
  EXPECT_EQ(inch[0], u"%AMHEAT*7,0,0,$1,$2,$3,45*%"_s);
  EXPECT_EQ(mm[0], inch[0]);
  EXPECT_EQ(inch[1], u"%ADD101C,0.001*%"_s);
  // One row of the wheel holds a base size in six forms, with D-codes 100 apart. From 0.091 the
  // outer diameter grows by 0.016 in families 3 and 4 (0.107) and by 0.024 in families 5 and 6
  // (0.115).
  const QStringList row91 = {u"%ADD162C,0.091*%"_s,
                             u"%ADD262R,0.091X0.091*%"_s,
                             u"%ADD362HEAT,0.107X0.091X0.012*%"_s,
                             u"%ADD462C,0.107X0.091*%"_s,
                             u"%ADD562HEAT,0.115X0.091X0.012*%"_s,
                             u"%ADD662C,0.115X0.091*%"_s};
  const qsizetype at = inch.indexOf(row91[0]);
  // Rules out both "not found" (-1) and the macro line at 0 before the six neighbouring lines are
  // taken.
  ASSERT_GT(at, 0);
  EXPECT_EQ(inch.mid(at, 6), row91);
  // The diameters are exact conversions, 0.107 * 25.4 = 2.7178, but the gap is a round 0.3 and not
  // 0.3048.
  EXPECT_TRUE(mm.contains(u"%ADD362HEAT,2.7178X2.3114X0.3000*%"_s));
  EXPECT_EQ(inch[508], u"%ADD700C,0.319X0.295*%"_s);
  EXPECT_EQ(inch[503], u"%ADD200C,0.295*%"_s);
  EXPECT_TRUE(inch.contains(u"%ADD366HEAT,0.118X0.102X0.012*%"_s));  // 102 mils: the small gap
  EXPECT_TRUE(inch.contains(u"%ADD370HEAT,0.134X0.118X0.012*%"_s));
  // These lines sit on both sides of each step in the gap: it goes from 0.012 to 0.016 between
  // D370 and D371, and from 0.016 to 0.024 between D390 and D391. The outer diameter stays 0.016
  // above the inner one throughout.
  EXPECT_TRUE(inch.contains(u"%ADD371HEAT,0.138X0.122X0.016*%"_s));
  EXPECT_TRUE(inch.contains(u"%ADD390HEAT,0.213X0.197X0.016*%"_s));
  EXPECT_TRUE(inch.contains(u"%ADD391HEAT,0.223X0.207X0.024*%"_s));
  EXPECT_TRUE(mm.contains(u"%ADD131C,1.01600*%"_s));  // a b + 10 row: five decimals

  // Family 3 runs from D324 to D400 and family 6 from D624 to D700; the rest as the rows say.
  QSet<int> codes;
  // The macro line is left out because it has no D-code and would put a 0 into the set.
  for (const QString& l : inch.mid(1)) codes.insert(dcodesOf(l).value(0));
  // As many codes as definition lines, so no code is defined twice.
  EXPECT_EQ(codes.size(), 508);
  for (int n = 101; n <= 200; ++n) {
    EXPECT_TRUE(codes.contains(n) && codes.contains(n + 100)) << n;
    // Families 1 and 2 have 100 members each and the other four have 77 each (n from 124 to 200),
    // and 200 + 308 = 508. Together with the size of the set this leaves no room for a code
    // outside the six families.
    for (int f = 2; f < 6; ++f) EXPECT_EQ(codes.contains(n + 100 * f), n >= 124) << n + 100 * f;
  }

  // The metric table holds the same wheel: every size 25.4 times the inch size, the gaps 0.3, 0.4
  // and 0.6 mm for 12, 16 and 24 thousandths.
  for (int i = 1; i < 509; ++i) {
    SCOPED_TRACE(inch[i].toStdString());
    // Sizes are compared line by line, which means something only while both tables list the same
    // D-code at the same place.
    ASSERT_EQ(dcodesOf(mm[i]), dcodesOf(inch[i]));
    const QList<double> a = numbersOf(inch[i]), b = numbersOf(mm[i]);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype k = 0; k < a.size(); ++k) {
      // The third number of a thermal is its gap, the one value that isn't scaled by 25.4.
      const bool gap = inch[i].contains(u"HEAT"_s) && k == 2;
      // The factor 25 turns 0.012, 0.016 and 0.024 into 0.3, 0.4 and 0.6. The tolerance is far
      // below the last printed digit, so a metric size that had been rounded would fail.
      EXPECT_NEAR(b[k], gap ? a[k] * 25 : a[k] * 25.4, 1e-9);
    }
  }
}

TEST(AptParser, BuiltInTablesReadInTheMainReader) {
  for (const bool metric : {false, true}) {
    for (const QString& table : {Nor01ApertureTable(metric), Perfag10aApertureTable(metric)}) {
      qsizetype flashes = 0;
      // At the default pitch the larger metric apertures overlap, which does no harm here because
      // features are counted and not drawn.
      EXPECT_EQ(readBack(table, metric, flashes), QString());
      EXPECT_EQ(flashes, dcodesOf(table).size());
    }
  }
}

// ---- gerbv judges our definitions
// ------------------------------------------------------------------

struct GerbvCase {
  const char* name;
  QString ours;   // what the main reader reads
  QString gerbv;  // what gerbv renders
  // Sets both the unit header and the grid pitch for the two files being compared.
  bool metric;
  // False for a case that has to differ, where agreement is the failure.
  bool matches;
};

QString ekfDefinitions() {
  // Runs while the test parameters are being built, before any test, so nothing can be asserted
  // here; the test itself checks that the definitions aren't empty.
  return AptListToGerber(15, corpusFile("gerbv/example/ekf/ekf.gap"), u"ekf.gap"_s);
}

class AptParserGerbv : public testing::TestWithParam<GerbvCase> {};

TEST_P(AptParserGerbv, RendersAsOurReaderReads) {
  if (!gerbvpixels::toolsInstalled()) QEL_PEER_MISSING("gerbv", "rsvg-convert");
  const GerbvCase& c = GetParam();
  // Without definitions both pictures would be blank and would agree, so the case would prove
  // nothing.
  ASSERT_FALSE(c.ours.isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // 12700 steps of 0.001 mm are 12.7 mm, the same half inch as 5000 steps in the inch format. Even
  // the 0.450 inch square of D950 then stays clear of its neighbours, where 5 mm would let shapes
  // overlap and hide differences.
  const int pitch = c.metric ? 12700 : 5000;
  QFile file(dir.filePath(u"defs.gbr"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(withBody(c.gerbv, c.metric, pitch));
  // Closing writes out what is still buffered; gerbv opens the file by name and could otherwise
  // see only part of it.
  file.close();

  // gerbv draws the file once, in the comparison, which fails the test when gerbv fails on it.
  const readertest::Parsed ours =
      readertest::parseAs(withBody(c.ours, c.metric, pitch), ftXGerber, 1);
  const gerbvpixels::Result result =
      gerbvpixels::compare(*ours.layer, file.fileName(), 200, dir.path());
  // A negative share reports a comparison that failed. This has to come before the limits below,
  // since a negative value would also pass as less than 0.01.
  ASSERT_GE(result.share, 0) << result.failure.toStdString();
  RecordProperty("difference", QString::number(result.share * 100, 'f', 2).toStdString());
  // The share is a fraction of 1: a match must stay under 1 percent and a mismatch must exceed 5
  // percent. Anything between fails either way, so a borderline picture is never accepted.
  if (c.matches) {
    EXPECT_LT(result.share, 0.01);
  } else {
    EXPECT_GT(result.share, 0.05);
  }
}

// No side lengths are equal, so exchanging width and height visibly changes each shape. The
// mismatch case edits a copy, because replace() changes the string it is called on.
const QString kRectangles = crlf({"%ADD10R,0.4X0.1*%", "%ADD11R,0.3X0.1*%", "%ADD12R,0.4X0.2*%"});

// The matching cases hand the same text to both programs, so any difference comes from how each
// one interprets it.
INSTANTIATE_TEST_SUITE_P(
    ,
    AptParserGerbv,
    testing::Values(
        GerbvCase{"Ekf", ekfDefinitions(), ekfDefinitions(), false, true},
        GerbvCase{"Nor01Inch", Nor01ApertureTable(false), Nor01ApertureTable(false), false, true},
        GerbvCase{"Nor01Metric", Nor01ApertureTable(true), Nor01ApertureTable(true), true, true},
        GerbvCase{"Perfag10aInch", Perfag10aApertureTable(false), Perfag10aApertureTable(false),
                  false, true},
        GerbvCase{"Perfag10aMetric", Perfag10aApertureTable(true), Perfag10aApertureTable(true),
                  true, true},
        // A turned aperture read unturned: proves that the comparison can fail.
        GerbvCase{"MustMismatchSwappedSize", kRectangles,
                  QString(kRectangles)
                      .replace(u"0.4X0.1"_s, u"0.1X0.4"_s)
                      .replace(u"0.3X0.1"_s, u"0.1X0.3"_s)
                      .replace(u"0.4X0.2"_s, u"0.2X0.4"_s),
                  false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
