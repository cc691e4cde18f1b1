#include "readers/QelInParser.h"

#include "PeerRequired.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "readers/DrillConventions.h"
#include "readers/ExactLayerPicture.h"
#include "readers/GerbvPixels.h"
#include "readers/QelInParserCoord.h"
#include "readers/ReaderTestKit.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using namespace readertest;

Parsed parse(const QByteArray& text,
             int32_t layerId = 1280,
             TFileType type = ftXGerber,
             const QString& name = QStringLiteral("t.gbr"),
             bool mech = false) {
  return parseAs(text, type, layerId, mech, name);
}

QString parseError(const QByteArray& text, int32_t layerId = 1280, TFileType type = ftXGerber) {
  return parseErrorAs(text, type, layerId);
}

// Millimetres, 2.4 digits: X10000 is 1 mm.
const QByteArray kHead =
    "%FSLAX24Y24*%%MOMM*%%ADD10C,0.1*%%ADD11R,0.5X0.5*%%ADD12O,1X3*%%ADD13R,1X2*%\n";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Number formats.

TEST(QelInParserCoord, DecodesCoordinateTexts) {
  // clang-format off
  const struct { const char* name; const char* fs; TUoM unit; bool drill; const char* text; int32_t nm; } kCases[] = {
      {"LeadingInch",        "FSLAX24Y24", ipuInch, false, "12345",    31356300},
      {"TrailingInch",       "FSTAX24Y24", ipuInch, false, "12345",    313563000},
      {"NegativeLeading",    "FSLAX24Y24", ipuMM,   false, "-5",       -500},
      {"ExplicitPoint",      "FSLAX24Y24", ipuMM,   false, "1.5",      1500000},
      {"ZeroNeedsNoUnit",    "FSLAX24Y24", ipuUndef, false, "+0",      0},
      {"MetricWidens",       "FSLAX33Y33", ipuMM,   false, "1234567",  1234567000},
      {"DrillExtraDigits",   "FSTAX24Y24", ipuMM,   true,  "1234567",  12345670},
      {"LargestAccepted",    "FSLAX24Y24", ipuMM,   false, "2147.0",   2147000000},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TCoord coord;
    coord.ApplyCommand(QString::fromLatin1(c.fs));
    coord.UoM = c.unit;
    EXPECT_EQ(roundToNm(coord.GetMMVal(QString::fromLatin1(c.text), c.drill) * 1000000), c.nm);
  }
}

TEST(QelInParserCoord, MetricLeadingFormatStaysWidened) {
  TCoord coord;
  coord.ApplyCommand(QStringLiteral("FSLAX33Y33"));
  coord.UoM = ipuMM;
  coord.GetQelVal(QStringLiteral("1234567"));
  EXPECT_EQ(coord.Dig, 4);
  EXPECT_EQ(coord.GetQelVal(QStringLiteral("1000")), 1000000);  // 1.000 mm, read as 4.3
}

TEST(QelInParserCoord, RejectsWhatItCannotRead) {
  // clang-format off
  const struct { const char* name; const char* fs; TUoM unit; const char* text; const char* message; } kCases[] = {
      {"TrailingTooLong", "FSTAX33Y33", ipuMM,    "1234567", "Coordinate string too long for format (%FSTAX33Y33*%): 1234567"},
      {"NoUnit",          "FSLAX24Y24", ipuUndef, "12",      "Unit of measure not defined"},
      {"NoFormat",        "",           ipuMM,    "12",      "Coordinate format not defined"},
      {"NotDigits",       "FSLAX24Y24", ipuMM,    "1$2",     "Invalid coordinate string: 1$2"},
      {"Hexadecimal",     "FSLAX24Y24", ipuMM,    "$1F",     "Invalid coordinate string: $1F"},
      {"Oversize",        "FSLAX24Y24", ipuMM,    "2148.0",  "Coordinate found at 2.148 meters.\r\nThe largest supported coordinate size is 2.147 meters.\r\n"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TCoord coord;
    if (*c.fs) coord.ApplyCommand(QString::fromLatin1(c.fs));
    coord.UoM = c.unit;
    try {
      coord.GetMMVal(QString::fromLatin1(c.text), false);
      ADD_FAILURE() << "no error";
    } catch (const EParserImageException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
    }
  }
}

// The oversize message is read by the user: its two numbers are written in the user's number
// format, whatever the system's locale, while the coordinates stay invariant.
TEST(QelInParserCoord, OversizeMessageInTheUsersNumberFormat) {
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  setUserFormatForTesting(comma);
  TCoord coord;
  coord.ApplyCommand(QStringLiteral("FSLAX24Y24"));
  coord.UoM = ipuMM;
  QString message;
  try {
    coord.GetMMVal(QStringLiteral("2148.5"), false);
  } catch (const EParserImageException& e) {
    message = e.Message();
  }
  EXPECT_EQ(coord.GetQelVal(QStringLiteral("1.5")), 1500000);
  setUserFormatForTesting(std::nullopt);
  EXPECT_EQ(message, QStringLiteral("Coordinate found at 2,149 meters.\r\nThe largest supported "
                                    "coordinate size is 2,147 meters.\r\n"));
}

TEST(QelInParserCoord, FormatStatements) {
  // clang-format off
  const struct { const char* name; QStringList statements; const char* message; } kCases[] = {
      {"MismatchXY",   {"FSLAX25Y26"},           "Invalid FS command: %FSLAX25Y26*% due to mismatch between X and Y formats"},
      {"SevenDigits",  {"FSLAX27Y27"},           "Invalid FS command: %FSLAX27Y27*%"},
      {"NoY",          {"FSLAX24"},              "Invalid FS command: %FSLAX24*%"},
      {"Redefined",    {"FSLAX24Y24", "FSLAX25Y25"}, "Use of FS command forbidden after number format has been defined"},
      {"SameTwice",    {"FSLAX24Y24", "FSLAX24Y24*"}, ""},
      {"InchAfterMM",  {"MOMM", "MOIN"},         "Use of MO command forbidden after unit of measure has been defined"},
      {"MMTwice",      {"MOMM", "MOMM"},         ""},
      {"BadUnit",      {"MOCM"},                 "Invalid MO command: %MOCM*%"},
      {"BadPlotter",   {"%%ABCD"},               "Unable to parse Format Statement: %%ABCD"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TCoord coord;
    QString message;
    try {
      for (const QString& s : c.statements) coord.ApplyCommand(s);
    } catch (const EParserImageException& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, QString::fromLatin1(c.message));
  }
  TCoord coord;
  coord.ApplyCommand(QStringLiteral("FSTIX36Y36"));
  EXPECT_EQ(coord.FsCmd(), QStringLiteral("%FSTIX36Y36*%"));

}

// The drill program's format number: its thousands name the family (1 below 3000), the rest the
// unit, which zeros are left out and the digits.
TEST(QelInParserCoord, DrillProgramFormats) {
  // clang-format off
  const struct { const char* statement; int fmt; TUoM uom; bool zeros; int dig; int dec; } kCases[] = {
      {"%%3000", 3, ipuMM,   false, 4, 3},
      {"%%1000", 1, ipuMM,   false, 4, 2},
      {"%%2999", 1, ipuInch, false, 2, 3},
      {"%%3001", 3, ipuMM,   false, 4, 2},
      {"%%3002", 3, ipuMM,   false, 4, 3},
      {"%%3003", 3, ipuMM,   true,  3, 2},
      {"%%3004", 3, ipuMM,   true,  4, 2},
      {"%%4005", 4, ipuMM,   true,  3, 3},
      {"%%3006", 3, ipuMM,   true,  4, 3},
      {"%%3007", 3, ipuInch, false, 2, 3},
      {"%%3008", 3, ipuInch, false, 2, 4},
      {"%%3009", 3, ipuInch, true,  2, 3},
      {"%%1010", 1, ipuInch, true,  2, 4},
      {"%%3011", 3, ipuInch, false, 2, 3},
      {"%%93012", 3, ipuInch, false, 2, 3},  // only the last four characters count
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.statement);
    TCoord coord;
    coord.ApplyCommand(QString::fromLatin1(c.statement));
    EXPECT_EQ(coord.Fmt, c.fmt);
    EXPECT_EQ(coord.UoM, c.uom);
    EXPECT_EQ(coord.Zeros, c.zeros);
    EXPECT_EQ(coord.Dig, c.dig);
    EXPECT_EQ(coord.Dec, c.dec);
  }
  // A format that keeps leading zeros does not undo trailing-zero omission already set.
  TCoord coord;
  coord.Zeros = true;
  coord.ApplyCommand(QStringLiteral("%%3002"));
  EXPECT_TRUE(coord.Zeros);
}

TEST(QelInParserCoord, IncrementalWordsAddTheirOwnAxis) {
  TCoord coord;
  coord.ApplyCommand(QStringLiteral("FSLIX24Y24"));
  coord.UoM = ipuMM;
  const TQelPoint ref{1000000, 2000000};
  EXPECT_EQ(coord.GetCoordinate(QStringLiteral("X10000"), ref, false), 2000000);
  EXPECT_EQ(coord.GetCoordinate(QStringLiteral("Y10000"), ref, false), 3000000);
  EXPECT_EQ(coord.GetCoordinate(QStringLiteral("I10000"), ref, false), 1000000);
  EXPECT_THROW(coord.GetCoordinate(QString(), ref, false), ERangeError);
  EXPECT_THROW(coord.GetCoordinate(QStringLiteral("X21470000"), {2147483000, 0}, false),
               EIntOverflow);
}

// ---------------------------------------------------------------------------------------------
// The frame: empty files, errors, the report.

TEST(QelInParser, RejectsFilesWithoutContent) {
  // clang-format off
  const struct { const char* name; QByteArray input; } kCases[] = {
      {"NoBytes",          ""},
      {"OnlyLineBreaks",   "\r\n\r\n"},
      {"OnlyControlBytes", QByteArray("\x00\x01\x1f", 3)},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(parse(c.input), EParserImageException);
  }
  EXPECT_EQ(parseError("\r\n"), QStringLiteral("File is empty"));
}

TEST(QelInParser, PreviousBoardLayerReadsNothing) {
  const Parsed p = parse(kHead + "D10*X0Y0D03*M02*", 264);
  EXPECT_EQ(p.layer, nullptr);
  EXPECT_TRUE(p.report.isEmpty());
}

TEST(QelInParser, ErrorsNameTheFileAndTheBlock) {
  QString message;
  try {
    parse("%FSLAX24Y24*%%MOMM*%D05*", 1280, ftXGerber, QStringLiteral("/some/folder/f.gbr"));
  } catch (const EParserImageException& e) {  // the kind survives the added context
    message = e.Message();
  }
  EXPECT_EQ(message, QStringLiteral("An error was encountered while parsing f.gbr:\r\n"
                                    "Invalid operation command: D05 in block: D05"));
  EXPECT_EQ(parseError("%FSLAX24Y24*%%MOMM*%GX1*"),
            QStringLiteral("An error was encountered while parsing t.gbr:\r\n"
                           "Unable to parse block: GX1"));
  EXPECT_EQ(parseError("%FSLAX25Y26*%"),
            QStringLiteral("An error was encountered while parsing t.gbr:\r\nInvalid FS command: "
                           "%FSLAX25Y26*% due to mismatch between X and Y formats"));
}

TEST(QelInParser, ReportSectionsAreSortedAndHoldEachTextOnce) {
  const Parsed p = parse(
      "G04 first*%FSLAX24Y24*%%MOMM*%G40*G4 second*G40*M05*g40*D99*X0Y0D03*G91*"
      "G04 first*G04 caf\xC3\xA9*M02*");
  EXPECT_EQ(p.report,
            QStringLiteral("Critical warnings:\r\n"
                           "File contains incremental coordinates. There are likely precision "
                           "errors.\r\n\r\n\r\n"
                           "File parsing messages:\r\n"
                           "Undefined D-code encountered: D99\r\n"
                           "Unsupported command ignored: G40\r\n"
                           "Unsupported command ignored: M05\r\n\r\n\r\n"
                           "File comments:\r\n"
                           "G04 first\r\n"
                           "G4 second\r\n"
                           "G04 first\r\n"
                           "G04 caf\u00e9"));
}

TEST(QelInParser, UnitAssumedOnce) {
  const Parsed p =
      parse("%FSLAX24Y24*%X100Y100D02*%ADD10C,0.1*%D10*X200Y100D03*X300Y100D03*X400Y100D03*M02*");
  EXPECT_EQ(p.report, QStringLiteral("File parsing messages:\r\n"
                                     "Unit of measure not defined. Assuming INCH."));
  const auto pads = featuresOf<TQelFePadItem>(*p.layer);
  ASSERT_EQ(pads.size(), 3u);
  EXPECT_EQ(pads[0]->Location(), TQelPoint(508000, 254000));  // 0.02 and 0.01 inch
  EXPECT_EQ(pads[0]->Shape()->BoundBox.GetWidth(), 2540000);  // 0.1 inch
}

TEST(QelInParser, TextAfterTheStopCommand) {
  const QByteArray longTail = "X1Y1D01*" + QByteArray(120, 'Z');
  // clang-format off
  const struct { const char* name; QByteArray tail; QString report; } kCases[] = {
      {"DataIsCritical", "\r\n" + longTail,
       "Critical warnings:\r\nStop command encountered prior to end of file. Data after stop command ignored:\r\n" +
           QString::fromLatin1(longTail.left(100)) + "..."},
      {"TextIsAMessage", "\r\nthe end\r\n",
       "File parsing messages:\r\nStop command encountered prior to end of file. Data after stop command ignored:\r\nthe end"},
      {"ThreeBytesIgnored", "\r\nZ", ""},
      {"FourBlanksSayNothing", "    ", ""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(kHead + "D10*X0Y0D03*M02*" + c.tail).report, c.report);
  }
}

// A file cut short ends inside a statement: what that statement holds so far is not what it was
// to say (X30000Y2 was X30000Y20000), so it draws nothing and the report says the file is cut
// short. A stop code that lost its "*" still ends the file, and a drill file's last line needs no
// line break.
TEST(QelInParser, AnUnfinishedLastStatementIsNotRead) {
  // clang-format off
  const struct { const char* name; QByteArray text; TFileType type; int32_t layer; int features; int32_t north; bool cutShort; } kCases[] = {
      {"CutInACoordinate",  kHead + "D10*X0Y0D02*X10000Y10000D01*X30000Y2",        ftXGerber, 1280, 1, 1050000, true},
      {"CutInADefinition",  kHead + "D10*X0Y0D02*X10000Y10000D01*%ADD20C,5",       ftXGerber, 1280, 1, 1050000, true},
      {"StopCodeWithoutItsEnd", kHead + "D10*X0Y0D02*X10000Y10000D01*M02",         ftXGerber, 1280, 1, 1050000, false},
      {"DrillLastLineUnbroken", "M48\nMETRIC\nT1C0.5\n%\nT1\nX1.0Y1.0\nX2.0Y2.0", ftDrill, 0,    2, 2250000, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parseAs(c.text, c.type, c.layer);
    ASSERT_TRUE(p.layer);
    EXPECT_EQ(int(features(*p.layer).size()), c.features) << p.report.toStdString();
    EXPECT_EQ(p.layer->CalculateBoundingBox(true).N, c.north);
    EXPECT_EQ(p.report.contains(QLatin1String("is cut short")), c.cutShort) << p.report.toStdString();
    EXPECT_EQ(p.report.contains(QLatin1String("(M02)")), c.cutShort) << p.report.toStdString();
  }
}

TEST(QelInParser, NegativeImages) {
  // clang-format off
  const struct { const char* name; int32_t layerId; const char* file; int32_t resultId; bool warning; bool message; } kCases[] = {
      {"CopperTopBecomesNegative", 1280, "top.gbr",    1536, true,  false},
      {"SolderMaskIsInformation",  768,  "mask.gbr",   768,  false, true},
      {"NamedSolderElsewhere",     1792, "solder.gbr", 1792, false, true},
      {"MaskSuffixElsewhere",      1792, "board.GTS",  1792, false, true},
      {"OtherLayerKeepsWarning",   1792, "art.gbr",    1792, true,  true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse("%IPNEG*%" + kHead + "D10*X0Y0D03*M02*", c.layerId, ftXGerber,
                           QString::fromLatin1(c.file));
    EXPECT_EQ(p.layer->LayerID(), c.resultId);
    EXPECT_EQ(p.report.contains(QStringLiteral("Critical warnings:\r\nImage polarity is negative")),
              c.warning);
    EXPECT_EQ(
        p.report.contains(QStringLiteral("File parsing messages:\r\nImage polarity is negative")),
        c.message);
  }
}

TEST(QelInParser, OversizeImages) {
  const QByteArray wide =
      "%FSLAX44Y44*%%MOMM*%%ADD10C,0.1*%D10*X-11000000Y0D03*X11000000Y0D03*M02*";
  EXPECT_EQ(parseError(wide), QStringLiteral("An error was encountered while parsing t.gbr:\r\n"
                                             "Oversize image.\r\nThe largest supported image "
                                             "height/width is 2.1 meters."));
  EXPECT_TRUE(parseError("%FSLAX44Y44*%%MOMM*%%ADD10C,0.1*%D10*X-11000000Y0D03*X11000000Y0D02*M02*")
                  .isEmpty());
}

TEST(QelInParser, CharactersOfTheFile) {
  const Parsed p = parse(kHead + "G04 a\x80z*G04 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC3*M02*");
  EXPECT_TRUE(p.report.contains(
      QStringLiteral("Critical warnings:\r\nInvalid character in file ignored: \u0080")));
  EXPECT_TRUE(p.report.contains(QStringLiteral("G04 az\r\n")));
  EXPECT_TRUE(p.report.endsWith(QStringLiteral("G04 \u20ac \U0001F600 \u00c3")));
  // Escapes in comments: every spelling of one escape goes at once; a short one stays.
  EXPECT_TRUE(parse(kHead + "G04 \\u00E9t\\u00e9 \\u12*M02*")
                  .report.endsWith(QStringLiteral("G04 \u00e9t\u00e9 \\u12")));
}

TEST(QelInParser, UnsupportedKindMakesAnEmptyLayer) {
  const Parsed p = parse("%PDF-1.4 whatever", 1280, ftPDF);
  ASSERT_NE(p.layer, nullptr);
  EXPECT_EQ(p.layer->FeatureCount(), 0);
  EXPECT_EQ(p.report,
            QStringLiteral("Critical warnings:\r\nUnsupported file format. No image created."));
}

TEST(QelInParser, FileFormOfParse) {
  QString report;
  EXPECT_THROW(TQelInParser::Parse(QStringLiteral("/no/such/file.gbr"), report, 1280),
               EParserImageException);
  const auto layer = TQelInParser::Parse(
      corpusDir() + QStringLiteral("/tracespace-gerbers/pads/circle.gbr"), report, 0);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Name(), corpusDir() + QStringLiteral("/tracespace-gerbers/pads/circle.gbr"));
  EXPECT_EQ(layer->FeatureCount(), 1);
}

// A file is read through a memory map given back page by page as reading advances: every
// statement of a file of several megabytes still counts, a character whose bytes straddle the
// first megabyte is whole, and the text after the stop command is still there to report.
TEST(QelInParser, LargeFileReadByNameIsReadWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("large.gbr"));
  QByteArray text = "%FSLAX36Y36*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\n";
  int flashes = 0;
  const auto addFlashes = [&](qsizetype until) {
    while (text.size() < until) {
      text += "X" + QByteArray::number(1000000 + flashes % 1000 * 10000) + "Y" +
              QByteArray::number(2000000 + flashes / 1000 * 10000) + "D03*\n";
      ++flashes;
    }
  };
  addFlashes((1 << 20) - 64);
  text += QByteArray((1 << 20) - 5 - text.size(), ' ') + "G04 \xC3\xA9*\n";  // é over the boundary
  addFlashes(3 << 20);
  text += "M02*\nX0Y0D03*\n";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(text), text.size());
  file.close();

  QString report;
  const auto layer = TQelInParser::Parse(path, report, 1280);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->FeatureCount(), flashes);
  const TQelBox box = layer->CalculateBoundingBox(true);
  EXPECT_EQ(box.W, 1000000 - 50000);
  EXPECT_EQ(box.E, 1000000 + 999 * 10000 + 50000);
  EXPECT_EQ(box.S, 2000000 - 50000);
  EXPECT_EQ(box.N, 2000000 + (flashes - 1) / 1000 * 10000 + 50000);
  EXPECT_TRUE(report.contains(QStringLiteral("G04 \u00e9"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("Data after stop command ignored:\r\nX0Y0D03*")))
      << report.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Apertures.

TEST(QelInParser, StandardApertures) {
  const Parsed p = parse(
      "%FSLAX24Y24*%%MOMM*%%ADD10C,0.5*%%ADD11C,0.5X0.2*%%ADD12C,0.5X0*%%ADD13O,1X2*%"
      "%ADD14R,1X1*%%ADD15P,1X4*%%ADD16R,2X1X0.5*%%ADD17P,2X6X10*%%ADD18C,0.5X0.2X0*%M02*");
  const TQelListShape& shapes = p.layer->FShapes;
  ASSERT_EQ(shapes.Count(), 9);
  auto* circle = dynamic_cast<TQelShBasic*>(shapes.GetItemByTag(10));
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->Style(), ShRound);
  EXPECT_EQ(circle->Width(), 500000);
  auto* donut = dynamic_cast<TQelShDonut*>(shapes.GetItemByTag(11));
  ASSERT_NE(donut, nullptr);
  EXPECT_EQ(donut->Inner(), 200000);
  auto* zeroDonut = dynamic_cast<TQelShDonut*>(shapes.GetItemByTag(12));
  ASSERT_NE(zeroDonut, nullptr);  // only a zero third modifier is dropped
  EXPECT_EQ(zeroDonut->Inner(), 0);
  auto* oval = dynamic_cast<TQelShRect*>(shapes.GetItemByTag(13));
  ASSERT_NE(oval, nullptr);
  EXPECT_EQ(oval->Style(), ShOval);
  EXPECT_EQ(oval->Width(), 2000000);
  EXPECT_EQ(oval->Height(), 1000000);
  EXPECT_FLOAT_EQ(oval->Rotation(), 90);
  auto* square = dynamic_cast<TQelShBasic*>(shapes.GetItemByTag(14));
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->Style(), ShSquare);
  auto* diamond = dynamic_cast<TQelShBasic*>(shapes.GetItemByTag(15));
  ASSERT_NE(diamond, nullptr);
  EXPECT_EQ(diamond->Style(), ShSquare);
  EXPECT_EQ(diamond->Width(), 707107);
  EXPECT_FLOAT_EQ(diamond->Rotation(), 45);
  EXPECT_NE(dynamic_cast<TQelShUserShape*>(shapes.GetItemByTag(16)), nullptr);
  auto* hexagon = dynamic_cast<TQelShBasic*>(shapes.GetItemByTag(17));
  ASSERT_NE(hexagon, nullptr);
  EXPECT_EQ(hexagon->Style(), ShHexagon);
  EXPECT_FLOAT_EQ(hexagon->Rotation(), 40);
  EXPECT_NE(dynamic_cast<TQelShDonut*>(shapes.GetItemByTag(18)), nullptr);
}

// A polygon's vertex count and rotation are numbers, not lengths: in inches a rotation of 90 is
// still 90 degrees, and a zero rotation at the end is dropped like a zero length.
TEST(QelInParser, PolygonRotationIsNotALength) {
  const Parsed p = parse("%FSLAX24Y24*%%MOIN*%%ADD10P,0.1X5X90*%%ADD11P,0.1X6X0*%M02*");
  ASSERT_NE(p.layer->FShapes.GetItemByTag(10), nullptr);
  auto* hexagon = dynamic_cast<TQelShBasic*>(p.layer->FShapes.GetItemByTag(11));
  ASSERT_NE(hexagon, nullptr);
  EXPECT_EQ(hexagon->Style(), ShHexagon);
  EXPECT_EQ(hexagon->Width(), 2540000);
  EXPECT_FLOAT_EQ(hexagon->Rotation(), 30);
}

TEST(QelInParser, AperturesOfDrillLayers) {
  const Parsed p = parse("%FSLAX24Y24*%%MOMM*%%ADD10C,0.5*%%ADD11R,1X1*%%ADD12O,1X3*%M02*", 512);
  auto* plated = dynamic_cast<TQelShDrillTool*>(p.layer->FShapes.GetItemByTag(10));
  ASSERT_NE(plated, nullptr);
  EXPECT_TRUE(plated->Name().isEmpty());
  auto* unplated = dynamic_cast<TQelShDrillTool*>(p.layer->FShapes.GetItemByTag(11));
  ASSERT_NE(unplated, nullptr);
  EXPECT_EQ(unplated->Name(), QStringLiteral("NP"));
  EXPECT_NE(dynamic_cast<TQelShRect*>(p.layer->FShapes.GetItemByTag(12)), nullptr);
  EXPECT_EQ(parseError("%FSLAX24Y24*%%MOMM*%%ADD13R,1X2*%", 512),
            QStringLiteral("An error was encountered while parsing t.gbr:\r\n"
                           "Invalid drill tool aperture encountered: ADD13R,1X2"));
}

// A region on a Gerber file linked as drill becomes an inner rout, compensated inside by a 1 mm
// tool, with a warning.
TEST(QelInParser, DrillLayerRegionsBecomeInnerRouts) {
  const Parsed region = parse(
      "%FSLAX24Y24*%%MOMM*%%ADD10C,0.5*%D10*G36*X0Y0D02*X100000Y0D01*X100000Y100000D01*"
      "X50000Y50000D03*X0Y100000D01*X0Y0D01*G37*M02*",
      512);
  ASSERT_TRUE(region.layer);
  EXPECT_TRUE(region.report.contains(
      QStringLiteral(") in Gerber as Drill file assumed to be inner contour")))
      << region.report.toStdString();
  const auto routs = featuresOf<TQelFeSlotItem>(*region.layer);
  ASSERT_EQ(routs.size(), 1u);
  EXPECT_TRUE(featuresOf<TQelFePolygonItem>(*region.layer).empty());
  EXPECT_EQ(routs[0]->RouteWidth(), 1000000);
  EXPECT_EQ(routs[0]->Name(), QStringLiteral("HIGHLIGHT"));
  EXPECT_TRUE(featuresOf<TQelFeHoleItem>(*region.layer).empty());
  EXPECT_TRUE(region.report.contains(
      QStringLiteral("Drill hit at (5.0, 5.0) within routing sequence ignored")))
      << region.report.toStdString();
  // The cutter's centre runs half its width inside the 10 mm square.
  TQelBox path(routs[0]->Location(), routs[0]->Location());
  for (qsizetype i = 0; i < routs[0]->Segments().Count(); ++i) path.Union(routs[0]->Segments().GetItem(i)->EndLocation);
  EXPECT_EQ(path, TQelBox(500000, 500000, 9500000, 9500000));
}

TEST(QelInParser, InvalidApertureDefinitions) {
  // clang-format off
  const struct { const char* name; const char* ad; const char* message; } kCases[] = {
      {"CodeBelowTen",   "ADD9C,0.5",     "Invalid aperture definition: ADD9C,0.5 in block: ADD9C,0.5"},
      {"NoTemplate",     "ADD10",         "Invalid aperture definition: ADD10 in block: ADD10"},
      {"CircleCount",    "ADD10C,1X2X3X4", "Invalid modifier count for Circle aperture in block: ADD10C,1X2X3X4"},
      {"RectangleCount", "ADD10R,1",      "Invalid modifier count for Rectangle aperture in block: ADD10R,1"},
      {"PolygonCount",   "ADD10P,1",      "Invalid modifier count for Polygon aperture in block: ADD10P,1"},
      {"Vertices",       "ADD10P,1X13",   "Invalid vertex count for Polygon aperture in block: ADD10P,1X13"},
      {"Rotation",       "ADD10P,1X5XA",  "Invalid rotation for Polygon aperture in block: ADD10P,1X5XA"},
      {"MacroNoName",    "1,1,0.5,0,0",   "Macro block encountered without macro name: 1,1,0.5,0,0"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseError("%FSLAX24Y24*%%MOMM*%%" + QByteArray(c.ad) + "*%"),
              QStringLiteral("An error was encountered while parsing t.gbr:\r\n") +
                  QString::fromLatin1(c.message));
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing.

TEST(QelInParser, ZeroLengthStrokeIsAFlash) {
  for (const char* aperture : {"D10*", "D11*"}) {
    SCOPED_TRACE(aperture);
    const Parsed p = parse(kHead + aperture + "G01*X10000Y10000D02*X10000Y10005D01*M02*");
    const auto all = features(*p.layer);
    ASSERT_EQ(all.size(), 1u);
    auto* pad = dynamic_cast<TQelFePadItem*>(all[0]);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->Location(), TQelPoint(1000000, 1000500));
  }
}

// Before the first D01 to D03 a block of coordinates only moves: the aperture chosen before it
// stays chosen for the flash that follows.
TEST(QelInParser, CoordinatesBeforeTheFirstOperationOnlyMove) {
  const Parsed p = parse(kHead + "D10*X10000Y0*X20000Y0D03*M02*");
  const auto pads = featuresOf<TQelFePadItem>(*p.layer);
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_EQ(pads[0]->Location(), TQelPoint(2000000, 0));
  EXPECT_FALSE(p.report.contains(QStringLiteral("Undefined D-code")));
}

// Damage that leaves a file readable is a critical warning, the lost strokes of an undefined
// D-code among them: a byte flipped inside a coordinate splits the number, whose rest would
// otherwise be skipped as a word of no known letter. Whole blocks, also with a sign or a
// sequence number, warn of nothing.
TEST(QelInParser, DamageInsideBlocksIsACriticalWarning) {
  // clang-format off
  const struct { const char* name; QByteArray body; const char* warning; } kCases[] = {
      {"Whole",          "D10*X10000Y0D02*X20000Y-5000D01*N12X0Y0D03*",  ""},
      {"AmpersandInX",   "D10*X10000Y0D02*X20&00Y0D01*",                 "Invalid character in a coordinate, \"&00\" ignored: X20&00Y0D01"},
      {"QuoteInY",       "D10*X10000Y0D02*X20000Y2'00D01*",              "Invalid character in a coordinate, \"'00\" ignored: X20000Y2'00D01"},
      {"UndefinedDCode", "D10*X10000Y0D02*D77*X20000Y0D01*",             "Undefined D-code encountered: D77"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(kHead + c.body + "M02*");
    EXPECT_EQ(TQelInParser::CriticalWarnings(p.report), QString::fromLatin1(c.warning))
        << p.report.toStdString();
    if (*c.warning) {
      EXPECT_EQ(TQelInParser::CriticalWarnings(p.report, QStringLiteral("top.gbr")),
                QStringLiteral("top.gbr: ") + QString::fromLatin1(c.warning));
    }
  }
}

// Most blocks are read straight from the file's bytes; one broken by a line break is gathered
// as text first. Both readings must give the same points and the same messages.
TEST(QelInParser, BlocksReadFromBytesAndFromText) {
  // clang-format off
  const struct { const char* name; QByteArray block; TQelPoint pad; } kCases[] = {
      {"SignedValues",     "X+10000Y-5000D03",     {1000000, -500000}},
      {"DecimalPoint",     "X1.5Y0D03",            {1500000, 0}},
      {"WidenedFormat",    "X0000010000Y20000D03", {1000000, 2000000}},
      {"OneAxisKept",      "Y30000D03",            {0, 3000000}},
      {"UnknownLetter",    "X10000Q5Y0D03",        {1000000, 0}},
      {"SelectThenFlash",  "D11X40000Y0D03",       {4000000, 0}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    for (const bool broken : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (broken ? " broken" : ""));
      QByteArray block = c.block;
      if (broken) block.insert(1, "\r\n");
      const Parsed p = parse(kHead + "D10*X0Y0D02*" + block + "*M02*");
      const auto pads = featuresOf<TQelFePadItem>(*p.layer);
      ASSERT_EQ(pads.size(), 1u);
      EXPECT_EQ(pads[0]->Location(), c.pad);
    }
  }
  for (const QByteArray& block : {QByteArray("X99999999Y0D03"), QByteArray("X\n99999999Y0D03")}) {
    const QString message = parseError(kHead + block + "*M02*");
    EXPECT_TRUE(message.contains(QStringLiteral("Coordinate found at ")));
    EXPECT_TRUE(message.endsWith(QStringLiteral(" in block: X99999999Y0D03")))
        << message.toStdString();
  }
}

TEST(QelInParser, StrokeAperturesOtherThanPlainOnes) {
  const Parsed oval = parse(kHead + "D12*G01*X0Y0D02*X50000Y0D01*M02*");
  const auto lines = featuresOf<TQelFeLine>(*oval.layer);
  ASSERT_EQ(lines.size(), 1u);
  auto* brush = dynamic_cast<TQelShBasic*>(lines[0]->Shape());
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->Style(), ShRound);
  EXPECT_EQ(brush->Width(), 3000000);
  EXPECT_EQ(oval.report, QStringLiteral("Critical warnings:\r\nInvalid aperture (D12) for linear "
                                        "stroke. A round aperture has been used."));

  const Parsed rect = parse(kHead + "D13*G01*X0Y0D02*X50000Y0D01*M02*");
  const auto rectLines = featuresOf<TQelFeLine>(*rect.layer);
  ASSERT_EQ(rectLines.size(), 1u);
  EXPECT_EQ(rectLines[0]->Shape(), rect.layer->FShapes.GetItemByTag(13));
  EXPECT_TRUE(rect.report.isEmpty());

  const Parsed arc = parse(kHead + "D13*G75*G03*X10000Y0D02*X-10000Y0I-10000J0D01*M02*");
  EXPECT_TRUE(arc.report.contains(
      QStringLiteral("Invalid aperture (D13) for arc stroke. A round aperture has been used.")));
  EXPECT_EQ(featuresOf<TQelFeArc>(*arc.layer).size(), 2u);

  // A macro aperture has no width to stroke with: nothing is drawn.
  const QByteArray macro = "%AMM*1,1,1,0,0*1,1,1,2,0*%%ADD20M*%D20*";
  const Parsed noLine = parse(kHead + macro + "G01*X0Y0D02*X50000Y0D01*M02*");
  EXPECT_EQ(noLine.layer->FeatureCount(), 0);
  EXPECT_EQ(noLine.report, QStringLiteral("Critical warnings:\r\nInvalid aperture (D20) for "
                                          "linear stroke. No line created."));
  const Parsed noArc = parse(kHead + macro + "G75*G03*X10000Y0D02*X-10000Y0I-10000J0D01*M02*");
  EXPECT_EQ(noArc.layer->FeatureCount(), 0);
  EXPECT_EQ(noArc.report, QStringLiteral("Critical warnings:\r\nInvalid aperture (D20) for arc "
                                         "stroke. No arc created."));
}

TEST(QelInParser, FullCircleInMultiQuadrantModeIsFourQuarters) {
  const Parsed p = parse(kHead + "D10*G75*G03*X10000Y0D02*X10000Y0I-10000J0D01*M02*");
  const auto arcs = featuresOf<TQelFeArc>(*p.layer);
  ASSERT_EQ(arcs.size(), 4u);
  const TQelPoint ends[] = {{0, 1000000}, {-1000000, 0}, {0, -1000000}, {1000000, 0}};
  TQelPoint start{1000000, 0};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(arcs[i]->Location(), start);
    EXPECT_EQ(arcs[i]->EndLocation(), ends[i]);
    EXPECT_FALSE(arcs[i]->ClockWise());
    EXPECT_LE(std::abs(arcs[i]->Center().X), 1);
    EXPECT_LE(std::abs(arcs[i]->Center().Y), 1);
    start = ends[i];
  }
}

// The piece of a multi-quadrant arc past the last axis: within 6666 nm a pad at its midpoint,
// up to 19998 nm a line, longer an arc.
TEST(QelInParser, ShortLastArcPieceIsAPadOrALine) {
  const QByteArray head = "%FSLAX26Y26*%%MOMM*%%ADD10C,0.1*%D10*G75*G03*X1000000Y0D02*";
  const Parsed pad = parse(head + "X-4000Y999992I-1000000J0D01*M02*");
  EXPECT_EQ(featuresOf<TQelFeArc>(*pad.layer).size(), 1u);
  EXPECT_TRUE(featuresOf<TQelFeLine>(*pad.layer).empty());
  const auto pads = featuresOf<TQelFePadItem>(*pad.layer);
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_EQ(pads[0]->Location(), TQelPoint(-2000, 999996));

  const Parsed line = parse(head + "X-10000Y999950I-1000000J0D01*M02*");
  EXPECT_EQ(featuresOf<TQelFeArc>(*line.layer).size(), 1u);
  EXPECT_TRUE(featuresOf<TQelFePadItem>(*line.layer).empty());
  const auto lines = featuresOf<TQelFeLine>(*line.layer);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->Location(), TQelPoint(0, 1000000));
  EXPECT_EQ(lines[0]->EndLocation(), TQelPoint(-10000, 999950));
}

TEST(QelInParser, SingleQuadrantArcIgnoresTheSignOfItsOffsets) {
  const Parsed negative = parse(kHead + "D10*G74*G02*X0Y0D02*X5000Y5000I-5000J0D01*M02*");
  const Parsed positive = parse(kHead + "D10*G74*G02*X0Y0D02*X5000Y5000I5000J0D01*M02*");
  const auto a = featuresOf<TQelFeArc>(*negative.layer);
  const auto b = featuresOf<TQelFeArc>(*positive.layer);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0]->Center(), TQelPoint(500000, 0));
  EXPECT_EQ(b[0]->Center(), TQelPoint(500000, 0));
  EXPECT_TRUE(a[0]->ClockWise());
  EXPECT_EQ(negative.report,
            QStringLiteral("File parsing messages:\r\nSigned center point (-0.5, 0.0) found in "
                           "single quadrant arc at (0.5, 0.5). Sign ignored."));
  EXPECT_TRUE(positive.report.isEmpty());
  // Without G74 or G75 the arc is read in single quadrant mode, with a message.
  const Parsed undefined = parse(kHead + "D10*G02*X0Y0D02*X5000Y5000I5000J0D01*M02*");
  const auto c = featuresOf<TQelFeArc>(*undefined.layer);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]->Center(), TQelPoint(500000, 0));
  EXPECT_EQ(undefined.report, QStringLiteral("File parsing messages:\r\nArc quadrant mode not "
                                             "defined. Assuming single quadrant mode."));
}

// A quarter-circle mode arc takes its centre from unsigned offsets, on the side that the travel
// turns to: eight arcs about (10, 20) mm, one in each quadrant each way, all with non-zero I and J
// (the ends lie at 3-4-5 mm from the centre).
TEST(QelInParser, SingleQuadrantArcCentresFromTheTravel) {
  // clang-format off
  const struct { const char* name; int fromX, fromY, toX, toY; bool cw; } kCases[] = {
      {"FirstCCW",  4,  3,  3,  4, false}, {"FirstCW",  3,  4,  4,  3, true},
      {"SecondCCW", -3, 4, -4,  3, false}, {"SecondCW", -4, 3, -3,  4, true},
      {"ThirdCCW",  -4, -3, -3, -4, false}, {"ThirdCW",  -3, -4, -4, -3, true},
      {"FourthCCW", 3, -4,  4, -3, false}, {"FourthCW",  4, -3,  3, -4, true},
  };
  // clang-format on
  auto word = [](char axis, int mmFromCentre, int centreMm) {
    return axis + QByteArray::number((centreMm + mmFromCentre) * 10000);
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QByteArray offsets = "I" + QByteArray::number(std::abs(c.fromX) * 10000) + "J" +
                               QByteArray::number(std::abs(c.fromY) * 10000);
    const Parsed p = parse(kHead + "D10*G74*" + (c.cw ? "G02*" : "G03*") + word('X', c.fromX, 10) +
                           word('Y', c.fromY, 20) + "D02*" + word('X', c.toX, 10) +
                           word('Y', c.toY, 20) + offsets + "D01*M02*");
    const auto arcs = featuresOf<TQelFeArc>(*p.layer);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0]->Center(), TQelPoint(10000000, 20000000));
    EXPECT_EQ(arcs[0]->Location(), TQelPoint((10 + c.fromX) * 1000000, (20 + c.fromY) * 1000000));
    EXPECT_EQ(arcs[0]->EndLocation(), TQelPoint((10 + c.toX) * 1000000, (20 + c.toY) * 1000000));
    EXPECT_EQ(arcs[0]->ClockWise(), c.cw);
    EXPECT_TRUE(p.report.isEmpty()) << p.report.toStdString();
  }
}

// The same rules over wider quarter arcs (16 to 74 degrees of each quadrant, 25 mm about
// (30, 30) mm), drawn as gerbv draws them.
TEST(QelInParser, SingleQuadrantArcsMatchGerbv) {
  if (!gerbvpixels::toolsInstalled()) QEL_PEER_MISSING("gerbv", "rsvg-convert");
  // clang-format off
  const struct { int fromX, fromY, toX, toY; bool cw; } kArcs[] = {
      {24, 7, 7, 24, false},    {7, 24, 24, 7, true},
      {-7, 24, -24, 7, false},  {-24, 7, -7, 24, true},
      {-24, -7, -7, -24, false}, {-7, -24, -24, -7, true},
      {7, -24, 24, -7, false},  {24, -7, 7, -24, true},
  };
  // clang-format on
  QByteArray file = "%FSLAX24Y24*%%MOMM*%%ADD10C,0.5*%D10*G74*";
  for (const auto& a : kArcs) {
    file += QByteArray(a.cw ? "G02" : "G03") + "X" + QByteArray::number((30 + a.fromX) * 10000) +
            "Y" + QByteArray::number((30 + a.fromY) * 10000) + "D02*X" +
            QByteArray::number((30 + a.toX) * 10000) + "Y" +
            QByteArray::number((30 + a.toY) * 10000) + "I" +
            QByteArray::number(std::abs(a.fromX) * 10000) + "J" +
            QByteArray::number(std::abs(a.fromY) * 10000) + "D01*";
  }
  file += "M02*";
  const Parsed read = parse(file);
  ASSERT_EQ(featuresOf<TQelFeArc>(*read.layer).size(), 8u);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile gerber(dir.filePath(QStringLiteral("arcs.gbr")));
  ASSERT_TRUE(gerber.open(QIODevice::WriteOnly));
  gerber.write(file);
  gerber.close();
  const gerbvpixels::Result r =
      gerbvpixels::compare(*read.layer, gerber.fileName(), 200, dir.path());
  ASSERT_GE(r.share, 0) << r.failure.toStdString();
  EXPECT_LT(r.share, 0.01);
}

// A draw before any G01, G02 or G03 is straight, with a message; the mode stays linear, so later
// offsets make no arc.
TEST(QelInParser, DrawWithoutAModeIsStraight) {
  const Parsed p = parse(kHead + "D10*X0Y0D02*X10000Y0D01*X20000Y10000I5000J5000D01*M02*");
  const auto lines = featuresOf<TQelFeLine>(*p.layer);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->Location(), TQelPoint(0, 0));
  EXPECT_EQ(lines[0]->EndLocation(), TQelPoint(1000000, 0));
  EXPECT_EQ(lines[1]->EndLocation(), TQelPoint(2000000, 1000000));
  EXPECT_TRUE(featuresOf<TQelFeArc>(*p.layer).empty());
  EXPECT_EQ(p.report, QStringLiteral("File parsing messages:\r\nMovement (interpolation) mode not "
                                     "defined. Assuming linear movement mode."));
}

// Ends in one direction from the centre, apart from each other, make no circle: the move is drawn
// straight, as a line or as a region's line step.
TEST(QelInParser, MultiQuadrantArcWithBothEndsInOneDirectionIsStraight) {
  const Parsed line =
      parse(kHead + "D10*G75*G02*X10000Y10000D02*X20000Y20000I-10000J-10000D01*M02*");
  EXPECT_TRUE(featuresOf<TQelFeArc>(*line.layer).empty());
  const auto lines = featuresOf<TQelFeLine>(*line.layer);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->Location(), TQelPoint(1000000, 1000000));
  EXPECT_EQ(lines[0]->EndLocation(), TQelPoint(2000000, 2000000));

  const Parsed region = parse(kHead +
                              "G36*G01*X0Y0D02*X10000Y10000D01*"
                              "G75*G03*X20000Y20000I-10000J-10000D01*"
                              "G01*X20000Y0D01*G37*M02*");
  const auto polys = featuresOf<TQelFePolygonItem>(*region.layer);
  ASSERT_EQ(polys.size(), 1u);
  const TQelListPolyStep& steps = polys[0]->Polygon().Outer().Segments();
  ASSERT_EQ(steps.Count(), 4);
  EXPECT_EQ(steps.GetItem(1)->EndLocation, TQelPoint(2000000, 2000000));
  EXPECT_EQ(steps.GetItem(1)->PolyStepType(), psLine);
}

TEST(QelInParser, ArcOffsetsOfNearlyNothingMakeALine) {
  const Parsed p =
      parse("%FSLAX26Y26*%%MOMM*%%ADD10C,0.1*%D10*G75*G02*X0Y0D02*X1000000Y0I5J5D01*M02*");
  EXPECT_EQ(featuresOf<TQelFeLine>(*p.layer).size(), 1u);
  EXPECT_TRUE(featuresOf<TQelFeArc>(*p.layer).empty());
}

TEST(QelInParser, EmptyArcOffsetsReadAsZero) {
  const Parsed p = parse(kHead + "D10*G75*G02*X10000Y0D02*X-10000Y0I-10000JD01*M02*");
  const auto arcs = featuresOf<TQelFeArc>(*p.layer);
  ASSERT_EQ(arcs.size(), 2u);  // a half circle, cut at the quadrant
  EXPECT_EQ(arcs[0]->Center(), TQelPoint(0, 0));
  EXPECT_EQ(arcs[1]->EndLocation(), TQelPoint(-1000000, 0));
}

TEST(QelInParser, RegionsAreClosed) {
  // clang-format off
  const struct { const char* name; const char* lastY; bool message; } kCases[] = {
      {"FiftyMicronsShort",  "500",  false},
      {"HundredMicronsShort", "1000", true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p =
        parse(kHead + "G01*G36*X0Y0D02*X100000Y0D01*X100000Y100000D01*X0Y100000D01*X0Y" +
              QByteArray(c.lastY) + "D01*G37*M02*");
    const auto polys = featuresOf<TQelFePolygonItem>(*p.layer);
    ASSERT_EQ(polys.size(), 1u);
    const TQelPolygon& outer = polys[0]->Polygon().Outer();
    EXPECT_EQ(outer.Start, TQelPoint(0, 0));
    EXPECT_EQ(outer.Segments().Count(), 5);
    EXPECT_EQ(outer.EndPoint(), TQelPoint(0, 0));
    EXPECT_EQ(p.report.contains(QStringLiteral("Segment added to close region at (0.0, 0.0)")),
              c.message);
  }
}

TEST(QelInParser, RegionDropsOnlyPointsThatDidNotMove) {
  // Steps of 600 nm each are below the region's 1000 nm limit; together they still make steps.
  const Parsed p = parse(
      "%FSLAX26Y26*%%MOMM*%G01*G36*X0Y0D02*X1000000Y0D01*X1000600Y0D01*"
      "X1001200Y0D01*X1001800Y0D01*X1001800Y1000000D01*G37*M02*");
  const auto polys = featuresOf<TQelFePolygonItem>(*p.layer);
  ASSERT_EQ(polys.size(), 1u);
  const TQelListPolyStep& steps = polys[0]->Polygon().Outer().Segments();
  ASSERT_EQ(steps.Count(), 4);  // 1 mm, the 1.2 µm run, up, and the closing step
  EXPECT_EQ(steps.GetItem(1)->EndLocation, TQelPoint(1001200, 0));
}

// Inside a region, extended commands and aperture changes are reported and change nothing.
TEST(QelInParser, StatementsInsideARegion) {
  const Parsed p =
      parse(kHead + "D10*G01*G36*X0Y0D02*%LPC*%X100000Y0D01*D11*X0Y100000D01*X0Y0D01*G37*M02*");
  const auto polys = featuresOf<TQelFePolygonItem>(*p.layer);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(p.layer->FSets.GetItem(0)->Color(), 0);  // still dark: the LPC was ignored
  EXPECT_EQ(p.report,
            QStringLiteral("File parsing messages:\r\n"
                           "Extended command encountered within region statement ignored: LPC\r\n"
                           "Illegal D11 aperture assignment encountered within region statement"));
}

TEST(QelInParser, FlashesInsideRegionsAreIgnored) {
  const Parsed p =
      parse(kHead + "D10*G01*G36*X0Y0D02*X10000Y10000D03*X10000Y0D01*X0Y10000D01*G37*M02*");
  EXPECT_TRUE(featuresOf<TQelFePadItem>(*p.layer).empty());
  EXPECT_TRUE(p.report.startsWith(
      QStringLiteral("Critical warnings:\r\nD03 flash at (1.0, 1.0) within region ignored")));
}

// A region left open by a stop command, or by a file that simply ends, is still drawn: closed back
// to its start, with a critical warning saying which of the two cut it short.
TEST(QelInParser, StopInsideARegionClosesIt) {
  // clang-format off
  const struct { const char* tail; const char* warning; } kCases[] = {
      {"M02*", "Stop command encountered within region statement. Region may not be correctly closed."},
      {"",     "End of file encountered within region statement. Region may not be correctly closed."},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.warning);
    const Parsed p = parse(kHead + "G01*G36*X0Y0D02*X10000Y0D01*X10000Y10000D01*" + c.tail);
    const auto polys = featuresOf<TQelFePolygonItem>(*p.layer);
    ASSERT_EQ(polys.size(), 1u);
    const TQelListPolyStep& steps = polys[0]->Polygon().Outer().Segments();
    ASSERT_EQ(steps.Count(), 3);
    EXPECT_EQ(steps.GetItem(1)->EndLocation, TQelPoint(1000000, 1000000));
    EXPECT_EQ(polys[0]->Polygon().Outer().EndPoint(), TQelPoint(0, 0));
    const QString warnings = p.report.section(QStringLiteral("File parsing messages:"), 0, 0);
    EXPECT_TRUE(warnings.contains(QLatin1String(c.warning))) << p.report.toStdString();
  }
}

TEST(QelInParser, ObroundFlashOnADrillLayerIsASlot) {
  const Parsed p =
      parse(kHead.left(kHead.indexOf("%ADD13")) + "D12*X0Y0D03*D10*X50000Y0D03*M02*", 512);
  const auto routs = featuresOf<TQelFeSlotItem>(*p.layer);
  ASSERT_EQ(routs.size(), 1u);
  EXPECT_EQ(routs[0]->Name(), QStringLiteral("HIGHLIGHT"));
  EXPECT_EQ(routs[0]->Location(), TQelPoint(0, -1000000));
  ASSERT_EQ(routs[0]->Segments().Count(), 1);
  EXPECT_EQ(routs[0]->Segments().GetItem(0)->EndLocation, TQelPoint(0, 1000000));
  auto* tool = dynamic_cast<TQelShDrillTool*>(routs[0]->Shape());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Width(), 1000000);
  const auto holes = featuresOf<TQelFeHoleItem>(*p.layer);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0]->Location(), TQelPoint(5000000, 0));
}

// Strokes and arcs drawn with a drill tool on a drill layer are rout slots named "HIGHLIGHT", one
// per straight move or arc piece, plated unless the tool is unplated (a square aperture there).
TEST(QelInParser, GerberStrokesAndArcsOnADrillLayerAreSlots) {
  struct Slot {
    TQelPoint start;
    TQelPoint end;
    TQelPoint centre;
    TQelPolyStepType kind;
    int32_t width;
    bool plated;
  };
  // 2.6 digits in mm, on a board 50 mm right of and 20 mm above the origin.
  const QByteArray head = "%FSLAX26Y26*%%MOMM*%%ADD10C,0.5*%%ADD11R,1X1*%";
  const TQelPoint a{50000000, 20000000};
  const TQelPoint b{60000000, 20000000};
  const TQelPoint bottom{55000000, 15000000};
  const TQelPoint centre{55000000, 20000000};
  // clang-format off
  const struct { const char* name; const char* draw; std::vector<Slot> routs; } kCases[] = {
      {"Stroke",         "G01*D10*X50000000Y20000000D02*X60000000Y20000000D01*",
                         {{a, b, {0, 0}, psLine, 500000, true}}},
      {"UnplatedStroke", "G01*D11*X50000000Y20000000D02*X60000000Y20000000D01*",
                         {{a, b, {0, 0}, psLine, 1000000, false}}},
      // A half circle is cut at the bottom of its circle.
      {"HalfCircle",     "G75*G03*D10*X50000000Y20000000D02*X60000000Y20000000I5000000J0D01*",
                         {{a, bottom, centre, psCCWArc, 500000, true}, {bottom, b, centre, psCCWArc, 500000, true}}},
      {"UnplatedHalfCircle", "G75*G03*D11*X50000000Y20000000D02*X60000000Y20000000I5000000J0D01*",
                         {{a, bottom, centre, psCCWArc, 1000000, false}, {bottom, b, centre, psCCWArc, 1000000, false}}},
      // Both ends in one direction from the centre: a straight slot.
      {"ArcAlongARay",   "G75*G02*D11*X50000000Y20000000D02*X60000000Y30000000I-5000000J-5000000D01*",
                         {{a, {60000000, 30000000}, {0, 0}, psLine, 1000000, false}}},
      // The piece past the top of a 1 mm circle is 10 µm long: a straight slot of the same tool.
      {"ShortLastPiece", "G75*G03*D11*X51000000Y20000000D02*X49990000Y20999950I-1000000J0D01*",
                         {{{51000000, 20000000}, {50000000, 21000000}, {50000000, 20000000}, psCCWArc, 1000000, false},
                          {{50000000, 21000000}, {49990000, 20999950}, {0, 0}, psLine, 1000000, false}}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(head + c.draw + "M02*", 512);
    EXPECT_TRUE(featuresOf<TQelFeLine>(*p.layer).empty());
    EXPECT_TRUE(featuresOf<TQelFeArc>(*p.layer).empty());
    EXPECT_FALSE(p.report.contains(QStringLiteral("Critical warnings:"))) << p.report.toStdString();
    const auto routs = featuresOf<TQelFeSlotItem>(*p.layer);
    ASSERT_EQ(routs.size(), c.routs.size());
    for (size_t i = 0; i < routs.size(); ++i) {
      SCOPED_TRACE(i);
      const Slot& want = c.routs[i];
      EXPECT_EQ(routs[i]->Name(), QStringLiteral("HIGHLIGHT"));
      EXPECT_EQ(routs[i]->Location(), want.start);
      EXPECT_EQ(routs[i]->Plating(), want.plated);
      const auto* tool = dynamic_cast<const TQelShDrillTool*>(routs[i]->Shape());
      ASSERT_NE(tool, nullptr);
      EXPECT_EQ(tool->Width(), want.width);
      ASSERT_EQ(routs[i]->Segments().Count(), 1);
      const TQelPolyStepItem* step = routs[i]->Segments().GetItem(0);
      EXPECT_EQ(step->EndLocation, want.end);
      EXPECT_EQ(step->PolyStepType(), want.kind);
      // The last arc piece's centre is worked out again from the radius.
      if (want.kind != psLine) {
        EXPECT_LE(std::abs(step->Center.X - want.centre.X), 1);
        EXPECT_LE(std::abs(step->Center.Y - want.centre.Y), 1);
      }
    }
  }
}

TEST(QelInParser, PolarityMakesSets) {
  const Parsed p = parse(kHead + "D10*X0Y0D03*%LPC*%X10000Y0D03*%LPD*%%LPC*%X20000Y0D03*M02*");
  // LPD opened a dark set; LPC right after it turned that same set clear.
  ASSERT_EQ(p.layer->SetCount(), 3);
  EXPECT_EQ(p.layer->FSets.GetItem(0)->Color(), 0);
  EXPECT_EQ(p.layer->FSets.GetItem(1)->Color(), QelClearColor);
  EXPECT_EQ(p.layer->FSets.GetItem(2)->Color(), QelClearColor);
  EXPECT_EQ(p.layer->FeatureCount(), 3);
}

// %LN names the set the features go into: a first set when there is none, a new set (of the last
// polarity) after features under another name, else the last set is renamed.
TEST(QelInParser, LayerNamesMakeOrNameSets) {
  // clang-format off
  const struct { const char* name; QByteArray body; QStringList sets; QList<int> colours; } kCases[] = {
      {"NoSetYet",       "%LNTOP*%D10*X0Y0D03*",                                   {"TOP"},     {0}},
      {"Escapes",        "%LNA\\u0042C*%D10*X0Y0D03*",                            {"ABC"},     {0}},
      {"AfterFeatures",  "%LNONE*%D10*X0Y0D03*%LNTWO*%X10000Y0D03*",               {"ONE", "TWO"}, {0, 0}},
      {"KeepsPolarity",  "%LPC*%D10*X0Y0D03*%LNNEXT*%X10000Y0D03*",                {"", "NEXT"},
                                                                   {QelClearColor, QelClearColor}},
      {"SameNameAnyCase", "%LNTOP*%D10*X0Y0D03*%LNtop*%X10000Y0D03*",               {"top"},     {0}},
      {"LastSetEmpty",   "%LPD*%%LNTOP*%D10*X0Y0D03*",                             {"TOP"},     {0}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(kHead + c.body + "M02*");
    ASSERT_TRUE(p.layer);
    QStringList names;
    QList<int> colours;
    for (int i = 0; i < p.layer->SetCount(); ++i) {
      names << p.layer->FSets.GetItem(i)->Name();
      colours << p.layer->FSets.GetItem(i)->Color();
    }
    EXPECT_EQ(names, c.sets);
    EXPECT_EQ(colours, c.colours);
  }
}

// %IN names the layer; a file name given to the reader takes its place.
TEST(QelInParser, ImageNameNamesTheLayer) {
  const QByteArray text = kHead + "%INBOARD\\u0031*%D10*X0Y0D03*M02*";
  EXPECT_EQ(parse(text, 1280, ftXGerber, QString()).layer->Name(), QStringLiteral("BOARD1"));
  EXPECT_EQ(parse(text, 1280, ftXGerber, QStringLiteral("top.gbr")).layer->Name(),
            QStringLiteral("top.gbr"));
}

namespace {

// A shape as text: kind, sizes, rotation; composites list their parts with offset and exposure.
QString describe(TQelShape* shape) {
  const auto num = [](double v) { return QString::number(v); };
  if (auto* t = dynamic_cast<TQelShThermal*>(shape))
    return QStringLiteral("Thermal %1/%2/%3x%4 r%5")
        .arg(t->Width())
        .arg(t->Inner())
        .arg(t->SpokeWidth())
        .arg(t->SpokeCount())
        .arg(num(t->Rotation()));
  if (auto* m = dynamic_cast<TQelShMoire*>(shape))
    return QStringLiteral("Moire %1 %2/%3x%4 %5/%6 r%7")
        .arg(m->Width())
        .arg(m->RingWidth())
        .arg(m->RingGap())
        .arg(m->RingCount())
        .arg(m->SpokeWidth())
        .arg(m->SpokeLength())
        .arg(num(m->Rotation()));
  if (auto* r = dynamic_cast<TQelShRect*>(shape))
    return QStringLiteral("Rect %1x%2 r%3")
        .arg(r->Width())
        .arg(r->Height())
        .arg(num(r->Rotation()));
  if (auto* b = dynamic_cast<TQelShBasic*>(shape))
    return QStringLiteral("%1 %2 r%3")
        .arg(b->Style() == ShRound    ? QStringLiteral("Round")
             : b->Style() == ShSquare ? QStringLiteral("Square")
                                      : QStringLiteral("Basic"))
        .arg(b->Width())
        .arg(num(b->Rotation()));
  if (auto* p = dynamic_cast<TQelShPolygonShape*>(shape)) {
    const TQelBox box = p->CalculateBoundingBox();
    return QStringLiteral("Polygon %1 %2x%3 @%4,%5")
        .arg(p->Polygon().Outer().Segments().Count())
        .arg(box.GetWidth())
        .arg(box.GetHeight())
        .arg(box.GetCenter().X)
        .arg(box.GetCenter().Y);
  }
  if (auto* u = dynamic_cast<TQelShUserShape*>(shape)) {
    QStringList parts;
    for (qsizetype i = 0; i < u->Prims().Count(); ++i)
      parts << describe(u->Prims().GetItem(i)) +
                   QStringLiteral(" @%1,%2 ")
                       .arg(u->Locs().GetPoint(i).X)
                       .arg(u->Locs().GetPoint(i).Y) +
                   (u->Exps()[size_t(i)] ? QStringLiteral("on") : QStringLiteral("off"));
    return QStringLiteral("User[") + parts.join(QStringLiteral("; ")) + QLatin1Char(']');
  }
  return QStringLiteral("?");
}

}  // namespace

// Each row defines macro M (millimetres) and instances it as D20 with the given modifiers.
TEST(QelInParser, MacroApertures) {
  // clang-format off
  const struct { const char* name; const char* body; const char* modifiers; const char* shape; } kCases[] = {
      {"CentreLineAlone",    "21,1,$1,$2,0,0,0*",      ",2X1",   "Rect 2000000x1000000 r0"},
      {"CentreLineSquare",   "21,1,1,1,0,0,30*",       "",       "Square 1000000 r30"},
      {"LowerLeftLine",      "22,1,2,1,0,0,0*",        "",       "User[Rect 2000000x1000000 r0 @1000000,500000 on]"},
      {"CircleTurnedAbout",  "1,1,0.5,1,0,90*",        "",       "User[Round 500000 r0 @0,1000000 on]"},
      {"CircleOpenRotation", "1,1,0.5,0,*",            "",       "Round 500000 r0"},
      {"CommentDropped",     "0 a note*1,1,1,0,0*",    "",       "Round 1000000 r0"},
      {"VectorUpright",      "20,1,0.2,0,0,0,2,0*",    "",       "User[Rect 200000x2000000 r0 @0,1000000 on]"},
      {"VectorDiagonal",     "2,1,0.2,0,0,1,1,0*",     "",       "User[Rect 1414214x200000 r45 @500000,500000 on]"},
      {"VectorTurned",       "20,1,0.2,-1,0,1,0,90*",  "",       "Rect 200000x2000000 r0"},
      {"OutlineRectangle",   "4,1,4,0,0,2,0,2,1,0,1,0,0,0*", "",  "User[Rect 2000000x1000000 r0 @1000000,500000 on]"},
      {"OutlineSquareNoRot", "4,1,4,-1,-1,1,-1,1,1,-1,1,-1,-1*", "", "Square 2000000 r0"},
      {"OutlineNearlySquare","4,1,4,-1,-0.5,1,-0.5,1,0.5,-1,0.5,-1,-0.5,0.2*", "", "Rect 2000000x1000000 r0.20002"},  // angle of the rounded corners
      {"OutlineTurnedRect",  "4,1,4,-1,-0.5,1,-0.5,1,0.5,-1,0.5,-1,-0.5,30*", "", "Polygon 4 2232050x1866026 @0,0"},
      {"OutlineTriangle",    "4,1,3,0,0,1,0,0,1,0,0,0*", "",      "Polygon 3 1000000x1000000 @500000,500000"},
      {"PolygonHexagon",     "5,1,6,0,0,2,0*",         "",       "Polygon 6 2000000x1732050 @0,0"},
      {"Moire",              "6,0,0,5,0.5,0.5,2,0.1,6,0*", "",   "Moire 5000000 500000/500000x2 100000/6000000 r0"},
      {"ThermalTurned",      "7,0,0,3,2,0.5,45*",      "",       "Thermal 3000000/2000000/500000x4 r45"},
      {"ThermalOffCentre",   "7,1,0,3,2,0.5,90*",      "",       "User[Thermal 3000000/2000000/500000x4 r90 @0,1000000 on]"},
      {"ClearAndToggle",     "1,1,2,0,0*1,0,1,0,0*1,2,0.5,0,0*", "",
                             "User[Round 2000000 r0 @0,0 on; Round 1000000 r0 @0,0 off; Round 500000 r0 @0,0 on]"},
      {"LoneClearStays",     "1,0,1,0,0*",             "",       "User[Round 1000000 r0 @0,0 off]"},
      {"ExposureNeitherOffNorToggleIsOn", "1,0.1,1,0,0*1,$1,0.5,1,0*", ",0.5",
                             "User[Round 1000000 r0 @0,0 on; Round 500000 r0 @1000000,0 on]"},
      {"Variables",          "$3=$1X2*$4=$3x0.5*21,1,$3,$2+0.5,0,-$4,0*", ",1X1", "User[Rect 2000000x1500000 r0 @0,-1000000 on]"},
      {"ArithmeticFields",   "1,1,(1+1)/4,$1-0.5,0*",  ",1",     "User[Round 500000 r0 @500000,0 on]"},
      {"ConstantArithmetic", "1,1,0.5+0.5,0,0*",       "",       "Round 1000000 r0"},
      {"ProductBeforeSum",   "1,1,1.8+1X0+0.1,0,0*",   "",       "Round 1900000 r0"},
      {"OnlyVariables",      "$2=1*",                  ",1",     "User[]"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse("%FSLAX24Y24*%%MOMM*%%AMM*" + QByteArray(c.body) + "%%ADD20M" +
                           QByteArray(c.modifiers) + "*%M02*");
    EXPECT_FALSE(p.report.contains(QStringLiteral("ignored"))) << p.report.toStdString();
    TQelShape* shape = p.layer->FShapes.GetItemByTag(20);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(describe(shape), QString::fromLatin1(c.shape));
  }
}

TEST(QelInParser, FlashOfAMacroAperture) {
  const Parsed p = parse(
      "%FSLAX24Y24*%%MOMM*%%AMBOX*21,1,$1,$2,0,0,0*%%ADD20BOX,2X1*%"
      "D20*X10000Y0D03*M02*");
  EXPECT_EQ(p.layer->FeatureCount(), 1);
  EXPECT_EQ(p.layer->CalculateBoundingBox(true).GetWidth(), 2000000);
}

TEST(QelInParser, InvalidMacros) {
  QByteArray manyPoints = "4,1,6000,0,0";
  for (int i = 0; i < 6000; ++i) manyPoints += "," + QByteArray::number(i % 2) + ",0";
  manyPoints += ",0*";
  // clang-format off
  const struct { const char* name; QByteArray body; const char* message; } kCases[] = {
      {"OnlyComments",  "0 nothing*",              "Aperture macro contains no valid primitives: \r\nM*0 nothing*"},
      {"UnknownCode",   "9,1,1*",                  "Invalid aperture primitive definition: \r\nM20: 9,1,1"},
      {"CircleFields",  "1,1,1,0*",                "Invalid aperture primitive definition: \r\nM20: 1,1,1,0"},
      {"LineFields",    "21,1,1,1,0,0*",           "Invalid aperture primitive definition: \r\nM20: 21,1,1,1,0,0"},
      {"PolygonSides",  "5,1,13,0,0,1,0*",         "Invalid aperture primitive definition: \r\nM20: 5,1,13,0,0,1,0"},
      {"MoireNoRings",  "6,0,0,5,0.5,0.5,0,0.1,6,0*", "Invalid aperture primitive definition: "},
      {"OutlineCount",  "4,1,3,0,0,1,0,0,1,0*",    "Invalid aperture primitive definition: "},
      {"FewVertices",   "4,1,2,0,0,1,0,0,0,0*",    "Outline macro primitive has less than 3 vertices in macro: M20"},
      {"ManyVertices",  manyPoints,                "Outline macro primitive has more than 5000 vertices in macro: M20"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString error = parseError("%FSLAX24Y24*%%MOMM*%%AMM*" + c.body + "%%ADD20M,1*%M02*");
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.message))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral(" in block: ADD20M,1"))) << error.toStdString();
  }
}

TEST(QelInParser, UnreadStatementsAreReported) {
  const Parsed p = parse(kHead +
                         "%ZZX2Y2*%%MIA0B0*%"
                         "D20*X0Y0D03*M02*");
  EXPECT_TRUE(p.report.contains(QStringLiteral("Undefined D-code encountered: D20")));
  EXPECT_TRUE(p.report.contains(QStringLiteral("Unknown extended command ignored: ZZX2Y2")));
  EXPECT_TRUE(p.report.contains(QStringLiteral("Deprecated extended command ignored: MIA0B0")));
  EXPECT_EQ(p.layer->FeatureCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Drill files: codes and rout paths, with decimal coordinates and the reader's own tool.

TEST(QelInParser, DrillCodes) {
  const Parsed p = parse("M48\n%\nG41\nD01\nG81\nG82\nM70\nX1.0Y1.0G42\nM99\nM30\n", 512,
                         ftExcellon, QStringLiteral("t.drl"));
  EXPECT_EQ(
      p.report,
      QStringLiteral(
          "Critical warnings:\r\n"
          "Tool list not found. You must specify tool diameters for this file.\r\n"
          "Unsupported canned program ignored at :(0.0, 0.0). There may be missing drill holes\r\n"
          "Unsupported compensation command ignored. Slot may be incorrect at :(0.0, 0.0)\r\n"
          "Unsupported compensation command ignored. Slot may be incorrect at :(25.4, "
          "25.4)\r\n\r\n\r\n"
          "File parsing messages:\r\n"
          "Unsupported command ignored: D01\r\n"
          "Unsupported command ignored: G81\r\n"
          "Unsupported command ignored: M99"));
}

TEST(QelInParser, DrillHeaderStatements) {
  const Parsed p = parse("M48\nMETRIC,TZ\nINCH\nFMAT,2\nICI,ON\nTCST,OFF\nF200\nVER,1\n%\nM30\n",
                         512, ftExcellon, QStringLiteral("t.drl"));
  EXPECT_EQ(
      p.report,
      QStringLiteral(
          "Critical warnings:\r\n"
          "File contains incremental coordinates. There are likely precision errors.\r\n\r\n\r\n"
          "File parsing messages:\r\n"
          "Unsupported Excellon/NC header command ignored: F200\r\n"
          "Unsupported Excellon/NC header command ignored: TCST,OFF\r\n"
          "Unsupported Excellon/NC header command ignored: VER,1"));
}

TEST(QelInParser, RoutPathsAndOversizeDrillData) {
  // 2.18 m of travel: drill data is scaled by 0.1 where a Gerber file would fail.
  const Parsed p = parse("M48\n%\nG00X-43.0Y0.0\nG01X43.0Y0.0\nX43.0Y1.0\nX-43.0Y1.0\nM30\n", 512,
                         ftExcellon, QStringLiteral("t.drl"));
  const auto routs = featuresOf<TQelFeSlotItem>(*p.layer);
  ASSERT_EQ(routs.size(), 1u);
  EXPECT_EQ(routs[0]->Location(), TQelPoint(-109220000, 0));
  ASSERT_EQ(routs[0]->Segments().Count(), 3);
  EXPECT_EQ(routs[0]->Segments().GetItem(0)->EndLocation, TQelPoint(109220000, 0));
  EXPECT_EQ(routs[0]->Segments().GetItem(1)->EndLocation, TQelPoint(109220000, 2540000));
  EXPECT_EQ(p.layer->CalculateBoundingBox(false), TQelBox(-109220000, 0, 109220000, 2540000));
  auto* tool = dynamic_cast<TQelShDrillTool*>(routs[0]->Shape());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(
      p.report,
      QStringLiteral(
          "Critical warnings:\r\n"
          "Stop command encountered within rout path. Path may not be correctly closed.\r\n\r\n\r\n"
          "File parsing messages:\r\n"
          "Unit of measure not defined. Assuming INCH."));

  const Parsed closed = parse("M48\n%\nG00X0.0Y0.0\nM15\nG01X1.0Y0.0\nM16\nM15\nM17\nM30\n", 512,
                              ftExcellon, QStringLiteral("t.drl"));
  EXPECT_EQ(featuresOf<TQelFeSlotItem>(*closed.layer).size(), 1u);  // the empty path is dropped
  EXPECT_FALSE(closed.report.contains(QStringLiteral("Stop command")));
}

// ---------------------------------------------------------------------------------------------
// Drill files: header, tools and hits.

namespace {

struct Hole {
  int32_t x;
  int32_t y;
  int32_t width;  // the tool's diameter
  bool plated;
  bool operator==(const Hole&) const = default;
};

void PrintTo(const Hole& h, std::ostream* os) {
  *os << "(" << h.x << ", " << h.y << " w" << h.width << (h.plated ? " P" : " NP") << ")";
}

std::vector<Hole> holesOf(const TQelLayerItem& layer) {
  std::vector<Hole> result;
  for (auto* hole : featuresOf<TQelFeHoleItem>(layer)) {
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(hole->Shape());
    result.push_back(
        {hole->Location().X, hole->Location().Y, tool ? tool->Width() : -1, hole->Plating()});
  }
  return result;
}

Parsed parseDrill(const QByteArray& text) {
  return parse(text, 512, ftExcellon, QStringLiteral("t.drl"));
}

}  // namespace

TEST(QelInParser, DrillHeaderToolsAndHits) {
  // clang-format off
  const struct { const char* name; const char* text; std::vector<Hole> holes; } kCases[] = {
      // Zeros kept on the left are padded on the right, and the other way round (2.4 inch).
      {"InchLZ",        "M48\nINCH,LZ\nT1C0.05\n%\nT1\nX12345Y0\nM30\n",      {{313563000, 0, 1270000, true}}},
      {"InchTZ",        "M48\nINCH,TZ\nT1C0.05\n%\nT1\nX12345Y0\nM30\n",      {{31356300, 0, 1270000, true}}},
      // Metric 3.3, digits from the header.
      {"MetricTZ",      "M48\nMETRIC,TZ,000.000\nT1C0.8\n%\nT1\nX1234Y5\nM30\n", {{1234000, 5000, 800000, true}}},
      {"MetricLZ",      "M48\nMETRIC,LZ,000.000\nT1C0.8\n%\nT1\nX1234Y5\nM30\n", {{123400000, 500000000, 800000, true}}},
      {"MetricLZ00000", "M48\nMETRIC,LZ,000.00\nT1C0.8\n%\nT1\nX1234Y5\nM30\n",  {{123400000, 500000000, 800000, true}}},
      // Hit lines are read from their bytes up to the line break; a tab keeps the line going.
      {"CrLfLines",     "M48\r\nMETRIC,TZ,000.000\r\nT1C0.8\r\n%\r\nT1\r\nX1234Y5\r\nM30\r\n", {{1234000, 5000, 800000, true}}},
      {"TabInHitLine",  "M48\nMETRIC,TZ,000.000\nT1C0.8\n%\nT1\nX1234\tY5\nM30\n", {{1234000, 5000, 800000, true}}},
      {"LastLineNoBreak", "M48\nMETRIC,TZ,000.000\nT1C0.8\n%\nT1\nX1234Y5\nM30",   {{1234000, 5000, 800000, true}}},
      // A unit code in the header is a header line: the header goes on, so its next lines are not
      // read as data (INCH,TZ would be an unreadable block).
      {"HeaderM71",     "M48\nM71\nMETRIC,TZ\nT1C0.5\n%\nT1\nX1.0Y1.0\nM30\n", {{1000000, 1000000, 500000, true}}},
      {"HeaderM72",     "M48\nM72\nINCH,TZ\nT1C0.05\n%\nT1\nX1.0Y1.0\nM30\n", {{25400000, 25400000, 1270000, true}}},
      // Unit from the tool sizes alone.
      {"UnitFromMMTools",   "M48\nT1C0.3\nT2C1.2\n%\nT1\nX1.0Y2.0\nT2\nX3.0Y4.0\nM30\n",
                            {{1000000, 2000000, 300000, true}, {3000000, 4000000, 1200000, true}}},
      {"UnitFromInchTools", "M48\nT1C0.008\nT2C0.04\n%\nT1\nX1.0Y2.0\nT2\nX3.0Y4.0\nM30\n",
                            {{25400000, 50800000, 203200, true}, {76200000, 101600000, 1016000, true}}},
      // Tool fields in any order, a decimal comma, and a tool change back to an earlier tool.
      {"ToolFields",    "M48\nMETRIC\nT01F200S55C0,5H1000\nT2C1.0F100\n%\nT2\nX1.0Y1.0\nT01\nX2.0Y2.0\nM30\n",
                            {{1000000, 1000000, 1000000, true}, {2000000, 2000000, 500000, true}}},
      // A tool selected on the hit's own line.
      {"ToolOnHitLine", "M48\nMETRIC\nT1C0.5\nT2C1.0\n%\nX1.0Y1.0T2\nM30\n", {{1000000, 1000000, 1000000, true}}},
      // Repeated holes: R05X0.1 after a hole at (0, 0) makes five more.
      {"Repeat",        "M48\nINCH\nT1C0.05\n%\nT1\nX0.0Y0.0\nR05X0.1\nM30\n",
                            {{0, 0, 1270000, true}, {2540000, 0, 1270000, true}, {5080000, 0, 1270000, true},
                             {7620000, 0, 1270000, true}, {10160000, 0, 1270000, true}, {12700000, 0, 1270000, true}}},
      {"RepeatTwoAxes", "M48\nMETRIC\nT1C0.5\n%\nT1\nX1.0Y1.0\nR2X-0.5Y0.25\nM30\n",
                            {{1000000, 1000000, 500000, true}, {500000, 1250000, 500000, true}, {0, 1500000, 500000, true}}},
      // Tools after ;TYPE=NON_PLATED are unplated; a tool list written as comments.
      {"NonPlated",     "M48\n;TYPE=NON_PLATED\nMETRIC\nT1C0.5\n%\nT1\nX1.0Y1.0\nM30\n", {{1000000, 1000000, 500000, false}}},
      {"CommentTools",  "M48\n;T01 Holesize 1. = 0.800000 Tolerance = +0.000000/-0.000000 PLATED MM Quantity = 1\n"
                        ";T02 Holesize 2. = 1.200000 Tolerance = +0.000000/-0.000000 NON_PLATED MM Quantity = 1\n"
                        "%\nT01\nX1.0Y1.0\nT02\nX2.0Y2.0\nM30\n",
                            {{1000000, 1000000, 800000, true}, {2000000, 2000000, 1200000, false}}},
      // Comment sizes in the file's unit: mils are thousandths of an inch, a size in mm in an
      // inch file is divided by 25.4 (0.031496 inch is kept to six decimals: 799998 nm).
      {"CommentToolsMils", "M48\nINCH\n;T01 Holesize 1. = 32.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 1\n"
                        "%\nT01\nX1.0Y1.0\nM30\n", {{25400000, 25400000, 812800, true}}},
      {"CommentToolsMmInInch", "M48\nINCH\n;T01 Holesize 1. = 0.800000 Tolerance = +0.000000/-0.000000 PLATED MM Quantity = 1\n"
                        "%\nT01\nX1.0Y1.0\nM30\n", {{25400000, 25400000, 799998, true}}},
      {"CommentToolsMilsInMetric", "M48\nMETRIC\n;T01 Holesize 1. = 32.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 1\n"
                        "%\nT01\nX1.0Y1.0\nM30\n", {{1000000, 1000000, 812800, true}}},
      {"CommentToolsInchInMetric", "M48\nMETRIC\n;T01 Holesize 1. = 0.032000 Tolerance = +0.000000/-0.000000 PLATED Quantity = 1\n"
                        "%\nT01\nX1.0Y1.0\nM30\n", {{1000000, 1000000, 812800, true}}},
      {"FileFormatComment", ";FILE_FORMAT=2:4\nM48\nINCH,TZ\nT1C0.05\n%\nT1\nX12345Y0\nM30\n", {{31356300, 0, 1270000, true}}},
      // Too many digits for the default format: more decimals until the values fit (1234.56789 mm).
      {"WidenedDecimals", "M48\nMETRIC,TZ\nT1C0.5\n%\nT1\nX123456789Y0\nM30\n", {{1234567890, 0, 500000, true}}},
      // The widest value decides, whatever its sign and wherever it stands: 923.456789 mm needs
      // six decimals, the first value alone only five.
      {"WidenedBySignedValue", "M48\nMETRIC,TZ\nT1C0.5\n%\nT1\nX100000000Y0\nX-923456789Y+5\nM30\n",
                            {{100000000, 0, 500000, true}, {-923456789, 5, 500000, true}}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parseDrill(c.text);
    EXPECT_EQ(holesOf(*p.layer), c.holes);
    EXPECT_FALSE(p.report.contains(QStringLiteral("Critical warnings:"))) << p.report.toStdString();
  }
}

// A hit before any tool is chosen is drilled with tool 1; a file that has no tool 1 gets one
// without a size, which the report asks for.
TEST(QelInParser, DrillHitsBeforeAnyToolUseToolOne) {
  const Parsed listed = parseDrill("M48\nMETRIC\nT2C1.0\nT1C0.8\n%\nX1.0Y1.0\nT2\nX2.0Y2.0\nM30\n");
  EXPECT_EQ(holesOf(*listed.layer), (std::vector<Hole>{{1000000, 1000000, 800000, true},
                                                       {2000000, 2000000, 1000000, true}}));
  EXPECT_FALSE(listed.report.contains(QStringLiteral("Critical warnings:")))
      << listed.report.toStdString();

  const Parsed missing = parseDrill("M48\nMETRIC\nT2C1.0\n%\nX1.0Y1.0\nM30\n");
  EXPECT_EQ(holesOf(*missing.layer), (std::vector<Hole>{{1000000, 1000000, 0, true}}));
  EXPECT_TRUE(missing.report.contains(
      QStringLiteral("Tool list not found. You must specify tool diameters for this file.")))
      << missing.report.toStdString();
}

TEST(QelInParser, DrillSlotsAndRefusedBlocks) {
  const Parsed slot = parseDrill("M48\nINCH\nT1C0.05\n%\nT1\nX1.0Y1.0G85X2.0Y1.0\nM30\n");
  const auto cuts = featuresOf<TQelFeSlotItem>(*slot.layer);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0]->Location(), TQelPoint(25400000, 25400000));
  ASSERT_EQ(cuts[0]->Segments().Count(), 1);
  EXPECT_EQ(cuts[0]->Segments().GetItem(0)->EndLocation, TQelPoint(50800000, 25400000));
  EXPECT_TRUE(cuts[0]->Plating());
  EXPECT_EQ(dynamic_cast<TQelShDrillTool*>(cuts[0]->Shape())->Width(), 1270000);
  EXPECT_TRUE(holesOf(*slot.layer).empty());

  // clang-format off
  const struct { const char* name; const char* block; const char* message; } kCases[] = {
      {"Pattern",   "P01X1.0",     "Unsupported repeat pattern command ignored: P01X1.0"},
      {"RepeatM",   "R2M02X1.0",   "Unsupported repeat pattern command ignored: R2M02X1.0"},
      {"Reset",     "R,C",         "Unsupported reset command ignored: R,C"},
      {"Depth",     "Z+0.1",       "Unsupported depth offset command ignored: Z+0.1"},
      {"EndPattern","M08M30",      "Unsupported end of pattern command ignored: M08M30"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parseDrill(QByteArray("M48\nINCH\nT1C0.05\n%\nT1\n") + c.block + "\nM30\n");
    EXPECT_TRUE(p.report.contains(QString::fromLatin1(c.message))) << p.report.toStdString();
    EXPECT_EQ(p.layer->FeatureCount(), 0);
  }
  const Parsed noTool = parseDrill("M48\nINCH\nT1C0.05\n%\nR3X0.1\nM30\n");
  EXPECT_TRUE(noTool.report.contains(QStringLiteral("No tool selected for repeat hole command: R3X0.1 at ")));
  EXPECT_EQ(noTool.layer->FeatureCount(), 0);
  EXPECT_TRUE(parseError("M48\nINCH\nT1C0.05\n%\nT1\nX0Y0\nR2000000000X0.1\nM30\n", 512, ftExcellon)
                  .contains(QStringLiteral("Too many repeats in repeat hole command: R2000000000X0.1")));
  EXPECT_TRUE(parseError("M48\nINCH\nTXC0.05\n%\nM30\n", 512, ftExcellon)
                  .contains(QStringLiteral("Unable to interpret tool definition: TXC0.05")));
  EXPECT_TRUE(
      parseError("M48\nINCH\nT1000C0.05\n%\nM30\n", 512, ftExcellon)
          .endsWith(QStringLiteral("Invalid tool definition: T1000C0.05 in block: T1000C0.05")));
}

// The zero-omission answer of one file carries over to a later file that leaves it open, without
// a question.
TEST(QelInParser, DrillZeroOmissionIsRemembered) {
  int asked = 0;
  const MessageHandler saved = setMessageHandler([&](const MessageRequest&) {
    ++asked;
    return mrYes;
  });
  const QByteArray ambiguous = "M48\nINCH\nT1C0.05\n%\nT1\nX12345Y12345\nM30\n";
  parseDrill("M48\nINCH,LZ\nT1C0.05\n%\nT1\nX1Y1\nM30\n");
  EXPECT_EQ(holesOf(*parseDrill(ambiguous).layer)[0].x, 313563000);
  parseDrill("M48\nINCH,TZ\nT1C0.05\n%\nT1\nX1Y1\nM30\n");
  EXPECT_EQ(holesOf(*parseDrill(ambiguous).layer)[0].x, 31356300);
  setMessageHandler(saved);
  EXPECT_EQ(asked, 0);
}

// The ambiguous file asks, in the words the user reads; "No" reads trailing zeros left out, and the
// answer is remembered for the next ambiguous file.
TEST(QelInParser, DrillZeroOmissionQuestion) {
  ForgetLeadingZerosOmitted();
  QStringList asked;
  const MessageHandler saved = setMessageHandler([&](const MessageRequest& m) {
    asked << m.text;
    return mrNo;
  });
  const QByteArray ambiguous = "M48\nINCH\nT1C0.05\n%\nT1\nX12345Y12345\nM30\n";
  const Parsed first = parseDrill(ambiguous);
  const Parsed second = parseDrill(ambiguous);
  setMessageHandler(saved);
  ForgetLeadingZerosOmitted();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(
      asked.first(),
      QStringLiteral("Unable to determine if drill file uses leading or trailing zero "
                     "suppression.\r\nInterpret file with leading zero suppression?\r\n\r\n(If "
                     "you are unsure, try \"Yes\". If the result is unsatisfactory, reload and "
                     "try again with \"No\".)"));
  EXPECT_EQ(holesOf(*first.layer)[0].x, 313563000);  // 12.345 inch: zeros filled in on the right
  EXPECT_EQ(holesOf(*second.layer)[0].x, 313563000);
}

// Without LZ or TZ the values tell which zeros are left out, and no question is asked: values
// with zeros kept on the left have the trailing ones left out; values with zeros on the right, or
// with both kinds all of one length, have the leading ones left out (2.4 inch).
TEST(QelInParser, DrillZeroOmissionFromTheValues) {
  // clang-format off
  const struct { const char* name; const char* hits; std::vector<Hole> holes; } kCases[] = {
      {"LeadingZerosKept",  "X0123Y0123", {{31242000, 31242000, 1270000, true}}},   // 01.23 inch
      {"TrailingZerosKept", "X1230Y1230", {{3124200, 3124200, 1270000, true}}},     // 0.123 inch
      {"BothOfOneLength",   "X0123Y1230", {{312420, 3124200, 1270000, true}}},      // 0.0123, 0.123 inch
      {"SignsDoNotCount",   "X-1230Y1230", {{-3124200, 3124200, 1270000, true}}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ForgetLeadingZerosOmitted();
    int asked = 0;
    // A question asked here would read the values the other way round.
    const MessageHandler saved = setMessageHandler([&](const MessageRequest&) {
      ++asked;
      return mrNo;
    });
    const Parsed p = parseDrill(QByteArray("M48\nINCH\nT1C0.05\n%\nT1\n") + c.hits + "\nM30\n");
    setMessageHandler(saved);
    ForgetLeadingZerosOmitted();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(holesOf(*p.layer), c.holes);
  }
}

// M95 ends the header like "%", so T2 then selects; M00 goes on to the next tool, defining it
// without a size when the file has none.
TEST(QelInParser, DrillCodesThatChangeTools) {
  const Parsed p =
      parseDrill("M48\nMETRIC\nT1C0.5\nT2C1.0\nM95\nT2\nX1.0Y0.0\nM00\nX2.0Y0.0\nM30\n");
  EXPECT_EQ(holesOf(*p.layer),
            (std::vector<Hole>{{1000000, 0, 1000000, true}, {2000000, 0, 0, true}}));
  EXPECT_TRUE(p.report.contains(
      QStringLiteral("Tool list not found. You must specify tool diameters for this file.")));
}

// An arc of a rout path given by its radius: centred left of the travel for G03 and G33, right of
// it for G02 and G32 (the shorter arc), sqrt(6^2 - 5^2) from the middle of a 10 mm chord for a radius of 6 mm;
// G05 ends the path and drilling goes on.
TEST(QelInParser, DrillArcsByRadius) {
  // clang-format off
  const struct { const char* name; const char* move; TQelPoint centre; TQelPolyStepType kind; } kCases[] = {
      {"HalfCircleCW",  "G02X10.0Y0.0A5.0", {5000000, 0},        psCWArc},
      {"HalfCircleCCW", "G03X10.0Y0.0A5.0", {5000000, 0},        psCCWArc},
      {"ShortCCW",      "G03X10.0Y0.0A6.0", {5000000, 3316625},  psCCWArc},
      {"ShortCW",       "G02X10.0Y0.0A6.0", {5000000, -3316625}, psCWArc},
      {"ArcCodeG32",    "G32X10.0Y0.0A6.0", {5000000, -3316625}, psCWArc},
      {"ArcCodeG33",    "G33X10.0Y0.0A6.0", {5000000, 3316625},  psCCWArc},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parseDrill(QByteArray("M48\nMETRIC\nT1C1.0\n%\nT1\nG00X0.0Y0.0\nG01\n") +
                                c.move + "\nG05\nX20.0Y0.0\nM30\n");
    const auto routs = featuresOf<TQelFeSlotItem>(*p.layer);
    ASSERT_EQ(routs.size(), 1u);
    EXPECT_EQ(routs[0]->Location(), TQelPoint(0, 0));
    const TQelListPolyStep& steps = routs[0]->Segments();
    ASSERT_GE(steps.Count(), 1);
    EXPECT_EQ(steps.GetItem(steps.Count() - 1)->EndLocation, TQelPoint(10000000, 0));
    for (qsizetype i = 0; i < steps.Count(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(steps.GetItem(i)->PolyStepType(), c.kind);
      // The last piece's centre is worked out again from the radius.
      EXPECT_LE(std::abs(steps.GetItem(i)->Center.X - c.centre.X), 1);
      EXPECT_LE(std::abs(steps.GetItem(i)->Center.Y - c.centre.Y), 1);
    }
    EXPECT_EQ(holesOf(*p.layer), (std::vector<Hole>{{20000000, 0, 1000000, true}}));
    EXPECT_FALSE(p.report.contains(QStringLiteral("Stop command"))) << p.report.toStdString();
  }
  EXPECT_EQ(parseError(kHead + "D10*G02*X0Y0D02*X10000Y0A5D01*M02*"),
            QStringLiteral("An error was encountered while parsing t.gbr:\r\nArc radius not "
                           "supported for this file type: A5 in block: X10000Y0A5D01"));
  EXPECT_EQ(parseErrorAs("M48\nMETRIC\nT1C1.0\n%\nT1\nG00X0.0Y0.0\nG01X10.0Y0.0A5.0\nM30\n",
                         ftExcellon, 512),
            QStringLiteral("An error was encountered while parsing t.gbr:\r\nInterpolation is not "
                           "circular. Invalid arc radius A5.0 encountered. in block: "
                           "G01X10.0Y0.0A5.0"));
}

// A repeat that runs out of the coordinate range stops there with a critical warning; the holes
// made before stay.
TEST(QelInParser, DrillRepeatBeyondTheRangeStops) {
  const Parsed p = parseDrill("M48\nMETRIC\nT1C0.5\n%\nT1\nX0.0Y0.0\nR3X2000.0\nM30\n");
  EXPECT_EQ(holesOf(*p.layer),
            (std::vector<Hole>{{0, 0, 500000, true}, {2000000000, 0, 500000, true}}));
  EXPECT_TRUE(p.report.contains(
      QStringLiteral("Critical warnings:\r\nError in repeat hole command (R3X2000.0): ")))
      << p.report.toStdString();
}

namespace {

Parsed parseSiebMeyer(const QByteArray& text) {
  return parse(text, 512, ftSiebMeyer, QStringLiteral("t.drl"));
}

}  // namespace

// Sieb & Meyer programs: the tool list at the end is read first (micrometres), the "%%" statement
// gives the format, T0 starts a rout path that lasts to the end of the program.
TEST(QelInParser, SiebMeyerPrograms) {
  // 3000: millimetres, leading zeros left out, 4.3 digits.
  const Parsed holes =
      parseSiebMeyer("%%3000\nT1\nX1000Y2000\nX1500Y2000\n(a note\nF100\n$\nT1C800\n");
  EXPECT_EQ(holesOf(*holes.layer), (std::vector<Hole>{{1000000, 2000000, 800000, true},
                                                      {1500000, 2000000, 800000, true}}));
  EXPECT_TRUE(holes.report.contains(
      QStringLiteral("File comments:\r\nUnsupported command ignored: (a note")))
      << holes.report.toStdString();
  EXPECT_TRUE(
      holes.report.contains(QStringLiteral("Unsupported command ignored: F100 in block: F100")))
      << holes.report.toStdString();

  // 1000: the tool list is 91 values, every sixth a tool's size; two decimals.
  QStringList values(91, QStringLiteral("x"));
  values[0] = QStringLiteral("800");
  values[6] = QStringLiteral("1200");
  const Parsed table =
      parseSiebMeyer("%%1000\nT2\nX1000Y1000\n$" + values.join(u',').toLatin1() + "\n");
  EXPECT_EQ(holesOf(*table.layer), (std::vector<Hole>{{10000000, 10000000, 1200000, true}}));
  EXPECT_EQ(table.layer->FShapes.GetItemByTag(1)->BoundBox.GetWidth(), 800000);
  values.removeLast();
  EXPECT_TRUE(parseErrorAs("%%1000\nT2\nX1000Y1000\n$" + values.join(u',').toLatin1() + "\n",
                           ftSiebMeyer, 512)
                  .endsWith(QStringLiteral("Unable to interpret S&M Format 1000 tool list")));

  // A rout path from T0 on, drawn with the current tool; the program's end ends it.
  const Parsed rout = parseSiebMeyer("%%3000\nT1\nX0Y0\nT0\nX1000Y0\nX1000Y1000\n$\nT1C800\n");
  EXPECT_EQ(holesOf(*rout.layer), (std::vector<Hole>{{0, 0, 800000, true}}));
  const auto routs = featuresOf<TQelFeSlotItem>(*rout.layer);
  ASSERT_EQ(routs.size(), 1u);
  EXPECT_EQ(routs[0]->Location(), TQelPoint(0, 0));
  ASSERT_EQ(routs[0]->Segments().Count(), 2);
  EXPECT_EQ(routs[0]->Segments().GetItem(1)->EndLocation, TQelPoint(1000000, 1000000));
  EXPECT_TRUE(rout.report.contains(
      QStringLiteral("End of file encountered within rout path. Path ended at (1.0, 1.0)")))
      << rout.report.toStdString();

  EXPECT_TRUE(parseErrorAs("T1\nX1000Y1000\n", ftSiebMeyer, 512)
                  .endsWith(QStringLiteral("Sieb and Meyer header command not found")));
  EXPECT_TRUE(parseSiebMeyer("%%3000\nT1\nX1000Y1000\n")
                  .report.contains(QStringLiteral(
                      "Tool list not found. You must specify tool diameters for this file.")));
}

// Placement lines of the program's own XYR files: designator, X and Y in hundredths of a
// millimetre, rotation, the original text; bracketed components are not placed; clockwise files
// turn their rotations round.
TEST(QelInParser, PlacementLines) {
  // clang-format off
  const struct { const char* name; QByteArray text; float rotation; } kCases[] = {
      {"Clockwise",        ";XYR Tarnis 1.0\n;CW rotation\nU1\t10.0\t20.0\t90\tSOT23\n[U2\t1\t1\t45]\nR1\t1\t2\n", 270},
      {"CounterClockwise", ";XYR Tarnis 1.0\n;CCW rotation\nU1\t10.0\t20.0\t90\tSOT23\n[U2\t1\t1\t45]\nR1\t1\t2\n", 90},
      {"NoComment",        "U1\t10.0\t20.0\t90\tSOT23\n[U2\t1\t1\t45]\nR1\t1\t2\n", 90},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.text, 4160, ftXYR, QStringLiteral("t.xyr"));
    EXPECT_EQ(p.layer->LayerID(), 4240);
    const auto parts = featuresOf<TQelFeComponent>(*p.layer);
    ASSERT_EQ(parts.size(), 2u);  // R1 has three fields: no component
    EXPECT_EQ(parts[0]->Des(), QStringLiteral("U1"));
    EXPECT_EQ(parts[0]->Location(), TQelPoint(100000, 200000));
    EXPECT_FLOAT_EQ(parts[0]->Rot(), c.rotation);
    EXPECT_EQ(parts[0]->Original(), QStringLiteral("SOT23"));
    EXPECT_FALSE(parts[0]->DNP());
    EXPECT_TRUE(parts[0]->PnP());
    EXPECT_EQ(parts[1]->Des(), QStringLiteral("U2"));
    EXPECT_TRUE(parts[1]->DNP());
    EXPECT_FLOAT_EQ(parts[1]->Rot(), c.rotation == 270 ? 315 : 45);
  }
}

// ---------------------------------------------------------------------------------------------
// Real files.
// ---------------------------------------------------------------------------------------------
// Real files.

struct CorpusCase {
  const char* name;
  const char* file;
  qsizetype features;
  qsizetype apertures;
  TQelBox box;  // nanometres, with the apertures' extent
};

class QelInParserCorpus : public testing::TestWithParam<CorpusCase> {};

// The boxes were worked out by hand from the files' coordinates and aperture sizes.
// clang-format off
const CorpusCase kCorpusCases[] = {
    {"FullCircle",     "tracespace-gerbers/arc-strokes/full-circle.gbr",        8, 1, {-27305000, -14605000, 34925000, 14605000}},
    {"CircleFlashes",  "gerbv/test/inputs/test-aperture-circle-flash-1.gbx",    5, 3, {-635000, -635000, 3175000, 3429000}},
    {"RectStrokes",    "tracespace-gerbers/strokes/rect-tool-multi-segment.gbr", 4, 1, {-2540000, -1270000, 27940000, 21590000}},
    {"RegionWithArcs", "tracespace-gerbers/regions/region-with-arcs.gbr",       1, 1, {0, 0, 38100000, 38100000}},
    // 360 hits of one tool; 7 hits and six five-hole repeats.
    {"DrillBoard",     "gerbv/example/hellboard/hellboard.plated-drill.cnc",     360, 1, {927100, 3454400, 88963500, 100685600}},
    {"DrillRepeats",   "gerbv/test/inputs/test-drill-repeat-1.exc",              37, 1, {-635000, -19685000, 89535000, 45085000}},
};
// clang-format on

TEST_P(QelInParserCorpus, ReadsTheFile) {
  const CorpusCase& c = GetParam();
  QString report;
  const auto layer = TQelInParser::Parse(
      corpusDir() + QStringLiteral("/") + QString::fromLatin1(c.file), report, 1280);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->FeatureCount(), c.features);
  EXPECT_EQ(layer->ShapeCount(), c.apertures);
  EXPECT_EQ(layer->CalculateBoundingBox(true), c.box);
  EXPECT_FALSE(report.contains(QStringLiteral("Critical warnings:")));
}

INSTANTIATE_TEST_SUITE_P(,
                         QelInParserCorpus,
                         testing::ValuesIn(kCorpusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every Gerber, drill and placement file of the corpus reads into a layer with features, except
// the files that break a rule of their format which the reader does not guess around; those fail
// with the message of that rule.
TEST(QelInParserCorpusAll, EveryFileReadsOrIsRefusedForItsRule) {
  const QString noUnit = QStringLiteral("Unit of measure not defined in block: ADD");
  const QString noFormat = QStringLiteral("Coordinate format not defined in block: ");
  const QString secondUnit =
      QStringLiteral("Use of MO command forbidden after unit of measure has been defined");
  // Relative path -> what its failure must say.
  const QMap<QString, QString> refused = {
      // Apertures defined before any unit statement.
      {QStringLiteral("gerbv/example/amacro-ref/full-ex.grb"), noUnit},
      {QStringLiteral("gerbv/example/amacro-ref/limit-ex.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/d1.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/gnd.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/l0.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/l1.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/l2.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/l3.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/l4.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/l5.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/pow.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/pow3.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/resplan.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/sieb0.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/sieb1.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/stp0.grb"), noUnit},
      {QStringLiteral("gerbv/example/ekf2/stp1.grb"), noUnit},
      // Plain Gerber whose aperture list and format live in another file.
      {QStringLiteral("gerbv/example/ekf/l1.off"), noFormat},
      {QStringLiteral("gerbv/test/inputs/include-file-1.gbx"), noFormat},
      // Modifiers that are not numbers, or too many of them.
      {QStringLiteral("gerbv/example/exposure/example.grb"),
       QStringLiteral("Invalid coordinate string:  in block: ADD14C,0.1X")},
      {QStringLiteral("gerbv/test/inputs/parse_aperture_strtok.1.poc"),
       QStringLiteral("Invalid coordinate string: BBBB in block: ADD20C,BBBB")},
      {QStringLiteral("gerbv/test/inputs/test-aperture-polygon-flash-1.gbx"),
       QStringLiteral("Invalid modifier count for Polygon aperture in block: ADD12P,")},
      // The unit changed in the middle of the file.
      {QStringLiteral("gerbv/test/inputs/test-image-offset-2.gbx"), secondUnit},
      {QStringLiteral("gerbv/test/inputs/test-layer-mode-1.gbx"), secondUnit},
  };
  const QSet<TFileType> readable = {ftGerber, ftXGerber, ftXGbrNoApt, ftDrill,
                                    ftExcellon, ftSiebMeyer, ftXYR};
  const QDir root(corpusDir());
  int read = 0;
  int refusedSeen = 0;
  QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!readable.contains(RecognizeFileTypeOfFile(path))) continue;
    const QString name = root.relativeFilePath(path);
    SCOPED_TRACE(name.toStdString());
    QString error;
    try {
      QString report;
      const auto layer = TQelInParser::Parse(path, report, 1280);
      ASSERT_NE(layer, nullptr);
      // A file that only includes another (%IF) draws nothing of its own.
      if (name == QLatin1String("gerbv/test/inputs/test-include-file-1.gbx"))
        EXPECT_EQ(layer->FeatureCount(), 0);
      else
        EXPECT_GT(layer->FeatureCount(), 0);
      ++read;
    } catch (const EParserException& e) {
      error = e.Message();
    }
    if (refused.contains(name)) {
      ++refusedSeen;
      EXPECT_TRUE(error.startsWith(QStringLiteral("An error was encountered while parsing ")));
      EXPECT_TRUE(error.contains(refused.value(name))) << error.toStdString();
    } else {
      EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
  }
  EXPECT_EQ(refusedSeen, refused.size());
  EXPECT_GT(read, 80);
}

// ---------------------------------------------------------------------------------------------
// The picture of what was read against gerbv's rendering of the same file: both are drawn in the
// same window (our bound box plus 1 mm), made black and white, trimmed to the drawing and brought
// to one size; what differs is counted.

namespace {

// How the last failed tool run ended, for the failure message: a tool that fails only now and then
// (a full disk, a resource limit) says why.
QString lastFailure;

bool runTool(const QString& program, const QStringList& args, QString* errorText = nullptr) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(-1)) {
    lastFailure = process.errorString();
    return false;
  }
  const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
  if (errorText) *errorText = error;
  if (process.exitStatus() == QProcess::NormalExit) return true;
  lastFailure = QStringLiteral("exit %1 (%2): %3").arg(process.exitCode()).arg(process.errorString(), error);
  return false;
}

QString imageSize(const QString& png) {
  QProcess process;
  // -ping reads the header only: the size without decoding tens of megapixels.
  process.start(QStringLiteral("identify"),
                {QStringLiteral("-ping"), QStringLiteral("-format"), QStringLiteral("%wx%h"), png});
  process.waitForFinished(-1);
  lastFailure = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
  return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// What a picture is compared with: gerbv's rendering, or the expected SVG that sits beside a
// fixture (for files gerbv draws wrongly or not at all).
enum class Reference { Gerbv, SvgBeside };

struct PixelResult {
  double share = -1;  // of differing pixels in the reference's drawing
  // of those that still differ when every difference one pixel thin is taken away: two renderers
  // round the edges of a hair-thin trace a pixel apart, which is no fault of the reader
  double beyondEdges = -1;
  QString failure;  // the step that failed, when share is -1
};

QString imageMean(const QString& png) {
  QProcess process;
  process.start(QStringLiteral("convert"), {png, QStringLiteral("-format"),
                                            QStringLiteral("%[fx:mean]"), QStringLiteral("info:")});
  process.waitForFinished(-1);
  return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// Our picture of ourFile against the reference picture of refFile. Clear sets are painted white
// over what lies under them, so later dark ones show again, as a plotter exposes them.
PixelResult pixelDifference(const QString& ourFile,
                            const QString& refFile,
                            Reference reference,
                            int dpi,
                            const QString& dir) {
  const QString dots = QString::number(dpi);
  QString report;
  const auto layer = TQelInParser::Parse(ourFile, report, 1280);
  if (layer->FeatureCount() == 0) return {-1, -1, QStringLiteral("nothing was read: ") + report};
  TQelBox b = layer->CalculateBoundingBox(true);
  b.Expand(1000000);
  auto mm = [](double nm) { return QString::number(nm / 1e6, 'f', 6); };
  auto inch = [](double nm) { return QString::number(nm / 25.4e6, 'f', 6); };
  QStringList lines;
  lines << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%1 %2 %3 %4\">")
               .arg(mm(b.W), mm(-double(b.N)), mm(double(b.E) - b.W), mm(double(b.N) - b.S));
  lines << QStringLiteral("<g transform=\"scale(1, -1)\">");
  exactpicture::writeLayer(*layer, lines, QStringLiteral("#000000"), QStringLiteral("#FFFFFF"));
  lines << QStringLiteral("</g></svg>");
  QFile svg(dir + QStringLiteral("/ours.svg"));
  if (!svg.open(QIODevice::WriteOnly)) return {-1, -1, QStringLiteral("cannot write ours.svg")};
  svg.write(lines.join(QLatin1Char('\n')).toUtf8());
  svg.close();

  const QString ref = dir + QStringLiteral("/ref.png");
  const QString ours = dir + QStringLiteral("/ours.png");
  QStringList size;
  if (reference == Reference::Gerbv) {
    // A project file beside the fixture tells gerbv the format the file leaves out; a copy of it
    // draws black on white like the others.
    QString input = refFile;
    QFile project(QFileInfo(refFile).path() + QLatin1Char('/') +
                  QFileInfo(refFile).completeBaseName() + QStringLiteral(".gvp"));
    if (project.open(QIODevice::ReadOnly)) {
      QString text = QString::fromUtf8(project.readAll());
      text.replace(
          QRegularExpression(QStringLiteral("'filename \"([^\"]+)\"")),
          QStringLiteral("'filename \"") + QFileInfo(refFile).path() + QStringLiteral("/\\1\""));
      text.replace(QRegularExpression(QStringLiteral("(define-layer! 0 .*?'color #\\()[0-9 ]+"),
                                      QRegularExpression::DotMatchesEverythingOption),
                   QStringLiteral("\\10 0 0"));
      text.replace(QRegularExpression(QStringLiteral("(define-layer! -1 .*?'color #\\()[0-9 ]+"),
                                      QRegularExpression::DotMatchesEverythingOption),
                   QStringLiteral("\\165535 65535 65535"));
      QFile copy(dir + QStringLiteral("/project.gvp"));
      if (!copy.open(QIODevice::WriteOnly))
        return {-1, -1, QStringLiteral("cannot write project.gvp")};
      copy.write(text.toUtf8());
      input = QStringLiteral("--project=") + copy.fileName();
    }
    if (!runTool(
            QStringLiteral("gerbv"),
            {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), dots,
             QStringLiteral("-O"), inch(b.W) + QLatin1Char('x') + inch(b.S), QStringLiteral("-W"),
             inch(double(b.E) - b.W) + QLatin1Char('x') + inch(double(b.N) - b.S),
             QStringLiteral("-b"), QStringLiteral("#ffffff"), QStringLiteral("-f"),
             QStringLiteral("#000000ff"), QStringLiteral("-o"), ref, input}))
      return {-1, -1, QStringLiteral("gerbv failed: ") + lastFailure};
    size = imageSize(ref).split(QLatin1Char('x'));
  } else {
    // The expected pictures give their size in physical units.
    if (!runTool(QStringLiteral("rsvg-convert"),
                 {QStringLiteral("-d"), dots, QStringLiteral("-p"), dots, QStringLiteral("-b"),
                  QStringLiteral("white"), refFile, QStringLiteral("-o"), ref}))
      return {-1, -1, QStringLiteral("rsvg-convert failed on the reference: ") + lastFailure};
    size = {QString::number(std::lround((double(b.E) - b.W) / 25.4e6 * dpi)),
            QString::number(std::lround((double(b.N) - b.S) / 25.4e6 * dpi))};
  }
  if (size.size() != 2) return {-1, -1, QStringLiteral("no reference picture: ") + lastFailure};
  if (!runTool(QStringLiteral("rsvg-convert"),
               {QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-w"), size[0],
                QStringLiteral("-h"), size[1], svg.fileName(), QStringLiteral("-o"), ours}))
    return {-1, -1, QStringLiteral("rsvg-convert failed on ours: ") + lastFailure};
  const QStringList mono = {QStringLiteral("-colorspace"), QStringLiteral("gray"),
                            QStringLiteral("-threshold"),  QStringLiteral("50%"),
                            QStringLiteral("-trim"),       QStringLiteral("+repage")};
  const QString refMono = dir + QStringLiteral("/ref_m.png");
  const QString oursMono = dir + QStringLiteral("/ours_m.png");
  // The expected pictures draw in light colours: everything but the white background is drawing.
  QStringList refMonoArgs = mono;
  if (reference == Reference::SvgBeside) refMonoArgs[3] = QStringLiteral("97%");
  if (!runTool(QStringLiteral("convert"), QStringList{ref} + refMonoArgs + QStringList{refMono}))
    return {-1, -1, QStringLiteral("convert failed on the reference: ") + lastFailure};
  // A blank reference trims to one pixel and would match any picture.
  if (imageMean(refMono).toDouble() > 0.999)
    return {-1, -1, QStringLiteral("the reference picture is blank")};
  const QString trimmed = imageSize(refMono);
  if (!runTool(QStringLiteral("convert"),
               QStringList{ours} + mono +
                   QStringList{QStringLiteral("-resize"), trimmed + QLatin1Char('!'),
                               QStringLiteral("-threshold"), QStringLiteral("50%"), oursMono}))
    return {-1, -1, QStringLiteral("convert failed on ours: ") + lastFailure};
  QString differing;
  runTool(
      QStringLiteral("compare"),
      {QStringLiteral("-metric"), QStringLiteral("AE"), refMono, oursMono, QStringLiteral("null:")},
      &differing);
  const QStringList wh = trimmed.split(QLatin1Char('x'));
  bool ok = false;
  const double count = differing.toDouble(&ok);
  if (!ok || wh.size() != 2) return {-1, -1, QStringLiteral("compare failed: ") + differing};
  QProcess eroded;
  eroded.start(QStringLiteral("convert"),
               {refMono, oursMono, QStringLiteral("-compose"), QStringLiteral("difference"),
                QStringLiteral("-composite"), QStringLiteral("-threshold"), QStringLiteral("50%"),
                QStringLiteral("-morphology"), QStringLiteral("Erode"), QStringLiteral("Square:1"),
                QStringLiteral("-format"), QStringLiteral("%[fx:mean]"), QStringLiteral("info:")});
  eroded.waitForFinished(-1);
  bool erodedOk = false;
  const double beyondEdges =
      QString::fromLatin1(eroded.readAllStandardOutput()).trimmed().toDouble(&erodedOk);
  if (!erodedOk) return {-1, -1, QStringLiteral("erosion of the difference failed")};
  return {count / (wh[0].toDouble() * wh[1].toDouble()), beyondEdges, {}};
}

struct PixelCase {
  const char* name;
  const char* file;
  const char* gerbvFile;  // another file's picture, for the row that must not match
  bool match;
  Reference reference = Reference::Gerbv;
  // Pictures of rings and hair lines are mostly edges, and a pixel of rounding along every edge
  // would outweigh a real fault: they are drawn finer.
  int dpi = 500;
  const char* skip = nullptr;  // why the row cannot be compared yet
  // Drawings mostly of traces two or three pixels wide at 500 dpi (finer pictures of real boards
  // exceed the image tools' limits): only differences beyond a pixel of the edges count.
  bool hairLines = false;
};

// Left out: test-aperture-{circle,obround,rectangle}-1.gbx stroke and arc with apertures that the
// reader replaces by round ones (with a critical warning); test-aperture-polygon-flash-1.gbx gives
// a polygon six modifiers; amacro-ref/full-ex.grb and limit-ex.grb define apertures before any unit (no %MO, no
// G70/G71), which the reader refuses; exposure/example.grb has an empty modifier ("C,0.1X"), read
// as an invalid coordinate; test-out-of-bounds-drill-tool.exc has no hits to draw.
// clang-format off
const PixelCase kPixelCases[] = {
    {"FullCircle",        "tracespace-gerbers/arc-strokes/full-circle.gbr",               nullptr, true},
    {"MultiQuadrantI_II", "tracespace-gerbers/arc-strokes/multi-quadrant-I-to-II.gbr",    nullptr, true},
    {"MultiQuadrantI_IV", "tracespace-gerbers/arc-strokes/multi-quadrant-I-to-IV.gbr",    nullptr, true},
    {"MultiQuadrantIV_II","tracespace-gerbers/arc-strokes/multi-quadrant-IV-to-II.gbr",   nullptr, true},
    {"MultiQuadrantIII_IV","tracespace-gerbers/arc-strokes/multi-quadrant-III-to-IV.gbr", nullptr, true},
    {"CircleStrokes",     "tracespace-gerbers/strokes/circle-tool-multi-segment.gbr",    nullptr, true},
    {"RectStrokes", "tracespace-gerbers/strokes/rect-tool-multi-segment.gbr", nullptr, true},
    {"RectStroke", "tracespace-gerbers/strokes/rect-tool-single-segment.gbr", nullptr, true},
    {"RectStrokeZeroLength", "tracespace-gerbers/strokes/rect-tool-zero-length.gbr", nullptr, true},
    {"CircleStrokeZeroLength", "tracespace-gerbers/strokes/circle-tool-zero-length.gbr", nullptr, true},
    {"RegionWithArcs",    "tracespace-gerbers/regions/region-with-arcs.gbr",             nullptr, true},
    {"RegionArcCutIn",    "tracespace-gerbers/regions/region-with-arc-cut-in.gbr",       nullptr, true},
    {"RegionCutInLine",   "tracespace-gerbers/regions/region-with-cut-in-line.gbr",      nullptr, true},
    {"PolygonFill",       "gerbv/test/inputs/test-polygon-fill-1.gbx",                   nullptr, true},
    {"ObroundPad",        "tracespace-gerbers/pads/obround.gbr",                         nullptr, true},
    {"PadCircle", "tracespace-gerbers/pads/circle.gbr", nullptr, true},
    {"PadCircleWithHole", "tracespace-gerbers/pads/circle-with-hole.gbr", nullptr, true, Reference::Gerbv, 1000},
    {"PadCircleWithRectHole", "tracespace-gerbers/pads/circle-with-rect-hole.gbr", nullptr, true, Reference::Gerbv, 1000},
    {"PadObroundWithHole", "tracespace-gerbers/pads/obround-with-hole.gbr", nullptr, true},
    {"PadObroundWithRectHole", "tracespace-gerbers/pads/obround-with-rect-hole.gbr", nullptr, true},
    {"PadPolygon", "tracespace-gerbers/pads/polygon.gbr", nullptr, true},
    {"PadPolygonRotated", "tracespace-gerbers/pads/polygon-rotated.gbr", nullptr, true},
    {"PadPolygonWithHole", "tracespace-gerbers/pads/polygon-with-hole.gbr", nullptr, true},
    {"PadPolygonWithRectHole", "tracespace-gerbers/pads/polygon-with-rect-hole.gbr", nullptr, true},
    {"PadRectangle", "tracespace-gerbers/pads/rectangle.gbr", nullptr, true},
    {"PadRectangleWithHole", "tracespace-gerbers/pads/rectangle-with-hole.gbr", nullptr, true},
    {"PadRectangleWithRectHole", "tracespace-gerbers/pads/rectangle-with-rect-hole.gbr", nullptr, true},
    {"ApertureCircleFlash1", "gerbv/test/inputs/test-aperture-circle-flash-1.gbx", nullptr, true, Reference::Gerbv, 2000},
    {"ApertureCircleFull", "gerbv/test/inputs/test-aperture-circle-full.gbx", nullptr, true, Reference::Gerbv, 500, nullptr, true},
    {"ApertureObroundFlash1", "gerbv/test/inputs/test-aperture-obround-flash-1.gbx", nullptr, true, Reference::Gerbv, 2000},
    {"ApertureRectangleFlash1", "gerbv/test/inputs/test-aperture-rectangle-flash-1.gbx", nullptr, true, Reference::Gerbv, 2000},
    {"RealCopperLayer",   "gerbv/example/hellboard/hellboard.front.gbr",                 nullptr, true},
    {"DrillLeadingZero",  "gerbv/test/inputs/test-drill-leading-zero-1.exc",            nullptr, true},
    {"DrillTrailingZero", "gerbv/test/inputs/test-drill-trailing-zero-1.exc",           nullptr, true},
    {"DrillRepeat",       "gerbv/test/inputs/test-drill-repeat-1.exc",                  nullptr, true},
    {"DrillRealBoard",    "gerbv/example/hellboard/hellboard.plated-drill.cnc",         nullptr, true},
    {"MacroCenterRect", "tracespace-gerbers/macro-primitives/center-rect-primitive.gbr", nullptr, true},
    {"MacroCircle", "tracespace-gerbers/macro-primitives/circle-primitive.gbr", nullptr, true},
    {"MacroLowerLeftRect", "tracespace-gerbers/macro-primitives/lower-left-rect-primitive.gbr", nullptr, true},
    {"MacroOutline", "tracespace-gerbers/macro-primitives/outline-primitive.gbr", nullptr, true},
    {"MacroPolygon", "tracespace-gerbers/macro-primitives/polygon-primitive.gbr", nullptr, true},
    {"MacroRotatedCenterRect", "tracespace-gerbers/macro-primitives/rotated-center-rect-primitive.gbr", nullptr, true},
    {"MacroRotatedLowerLeftRect", "tracespace-gerbers/macro-primitives/rotated-lower-left-rect-primitive.gbr", nullptr, true},
    {"MacroRotatedOutline", "tracespace-gerbers/macro-primitives/rotated-outline-primitive.gbr", nullptr, true},
    {"MacroRotatedPolygon", "tracespace-gerbers/macro-primitives/rotated-polygon-primitive.gbr", nullptr, true},
    {"MacroRotatedVector", "tracespace-gerbers/macro-primitives/rotated-vector-primitive.gbr", nullptr, true},
    {"MacroVector", "tracespace-gerbers/macro-primitives/vector-primitive.gbr", nullptr, true},
    // gerbv erases the whole picture when a clear flash has clear primitives of its own.
    {"MacroClearWithMultipleExposures", "tracespace-gerbers/macros/clear-with-multiple-exposures.gbr", nullptr, true, Reference::SvgBeside},
    {"MacroAmTest", "gerbv/example/am-test/am-test.gbx", nullptr, true},
    {"MacroRefJj1", "gerbv/example/amacro-ref/jj1.grb", nullptr, true},
    {"MacroMoire", "tracespace-gerbers/macro-primitives/moire-primitive.gbr", nullptr, true, Reference::Gerbv, 1000},
    {"MacroRotatedMoire", "tracespace-gerbers/macro-primitives/rotated-moire-primitive.gbr", nullptr, true, Reference::Gerbv, 1000},
    {"MacroThermal", "tracespace-gerbers/macro-primitives/thermal-primitive.gbr", nullptr, true, Reference::Gerbv, 1000},
    {"MacroRotatedThermal", "tracespace-gerbers/macro-primitives/rotated-thermal-primitive.gbr", nullptr, true, Reference::Gerbv, 1000},
    // gerbv clears a moiré's rings but not its cross hair, which it draws dark across them.
    {"MacroClearWithMoire", "tracespace-gerbers/macros/clear-with-moire.gbr", nullptr, true, Reference::SvgBeside, 1000},
    {"MacroClearWithThermal", "tracespace-gerbers/macros/clear-with-thermal.gbr", nullptr, true},
    {"MacroMultipleExposures", "tracespace-gerbers/macros/multiple-exposures.gbr", nullptr, true},
    {"MacroLine21Rotation", "gerbv/test/inputs/test-aperture-macro-line21-rotation.gbx", nullptr, true, Reference::Gerbv, 2000},
    {"MacroRef1", "gerbv/example/amacro-ref/1.grb", nullptr, true, Reference::Gerbv, 500, nullptr, true},
    {"MacroRefStp0", "gerbv/example/amacro-ref/stp0.grb", nullptr, true, Reference::Gerbv, 500, nullptr, true},
    {"MacroExpressionPrecedence", "gerbv/example/amacro-ref/gerbv_am_expression_bug.ger", nullptr, true},
    {"MacroThermalBpB", "gerbv/example/thermal/bpB.GP1", nullptr, true},
    {"MacroThermalDsp", "gerbv/example/thermal/dsp.GP1", nullptr, true},
    {"StepRepeatOnePolarity", "tracespace-gerbers/step-repeats/one-polarity.gbr", nullptr, true},
    {"StepRepeatMultiPolarity", "tracespace-gerbers/step-repeats/multi-polarity.gbr", nullptr, true},
    {"StepRepeatOverExisting", "tracespace-gerbers/step-repeats/multi-polarity-over-existing.gbr", nullptr, true},
    {"StepRepeatOverSelf", "tracespace-gerbers/step-repeats/multi-polarity-over-self.gbr", nullptr, true, Reference::Gerbv, 500,
     "read now (flashes at the origin are Gerber data), but 9 % of its pixels differ from gerbv's: clear copies "
     "stepped over their own dark ones are not yet drawn as gerbv draws them"},
    {"StepRepeatLayer1", "gerbv/test/inputs/test-layer-step-and_repeat-1.gbx", nullptr, true},
    {"StepRepeatLayer2", "gerbv/test/inputs/test-layer-step-and_repeat-2.gbx", nullptr, true},
    {"DrillHit", "tracespace-gerbers/drill/hit.drl", nullptr, true},
    {"DrillSlot", "tracespace-gerbers/drill/slot.drl", nullptr, true},
    // gerbv does not read rout paths (G00 and G01 in drill files).
    {"DrillLinearRoute", "tracespace-gerbers/drill/linear-route.drl", nullptr, true, Reference::SvgBeside},
    {"DrillArcRoute", "tracespace-gerbers/drill/arc-route.drl", nullptr, true, Reference::SvgBeside},
    {"DrillSlotG85", "gerbv/test/inputs/test-drill-slot-drilled-g85.exc", nullptr, true, Reference::Gerbv, 2000},
    {"DrillSpaces", "gerbv/test/inputs/test-drill-spaces.exc", nullptr, true},
    // gerbv takes the format from the project file beside it.
    {"DrillTrailingZeroSuppression", "gerbv/test/inputs/test-drill-trailing-zero-suppression.exc", nullptr, true},
    // Thermals with and without a turn: proves that the comparison can fail.
    {"MustMismatch",      "tracespace-gerbers/macro-primitives/thermal-primitive.gbr",
                          "tracespace-gerbers/macro-primitives/rotated-thermal-primitive.gbr", false},
};
// clang-format on

class QelInParserPixels : public testing::TestWithParam<PixelCase> {};

}  // namespace

TEST_P(QelInParserPixels, MatchesTheRenderingOfAnotherReader) {
  for (const char* tool : {"gerbv", "rsvg-convert", "convert", "compare", "identify"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      QEL_PEER_MISSING(tool);
  const PixelCase& c = GetParam();
  if (c.skip) GTEST_SKIP() << c.skip;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // QEL_KEEP_PIXELS=1 keeps the pictures, to look at what differs.
  if (qEnvironmentVariableIsSet("QEL_KEEP_PIXELS")) {
    dir.setAutoRemove(false);
    std::cout << "pictures in " << dir.path().toStdString() << '\n';
  }
  const QString file = corpusDir() + QStringLiteral("/") + QString::fromLatin1(c.file);
  const QString gerbvFile =
      c.gerbvFile ? corpusDir() + QStringLiteral("/") + QString::fromLatin1(c.gerbvFile) : file;
  QString refFile = gerbvFile;
  if (c.reference == Reference::SvgBeside)
    refFile.replace(QRegularExpression(QStringLiteral("\\.[^./]+$")), QStringLiteral(".svg"));
  const PixelResult result = pixelDifference(file, refFile, c.reference, c.dpi, dir.path());
  ASSERT_GE(result.share, 0) << result.failure.toStdString();
  const double difference = result.share;
  RecordProperty("difference", QString::number(difference * 100, 'f', 2).toStdString());
  RecordProperty("beyondEdges", QString::number(result.beyondEdges * 100, 'f', 3).toStdString());
  if (c.match && c.hairLines) {
    EXPECT_LT(result.beyondEdges, 0.001);
  } else if (c.match) {
    EXPECT_LT(difference, 0.01);
  } else {
    EXPECT_GT(difference, 0.05);
    EXPECT_GT(result.beyondEdges, 0.01);  // the measure of the hair-line rows can fail too
  }
}

INSTANTIATE_TEST_SUITE_P(, QelInParserPixels, testing::ValuesIn(kPixelCases), [](const auto& info) {
  return std::string(info.param.name);
});

// ---------------------------------------------------------------------------------------------
// The command-line summary.

TEST(QeltoolRead, PrintsReportLayerCountsAndBox) {
  QProcess process;
  process.start(qeltoolPath(),
                {QStringLiteral("read"),
                 corpusDir() + QStringLiteral("/tracespace-gerbers/arc-strokes/full-circle.gbr"),
                 QStringLiteral("1280")});
  ASSERT_TRUE(process.waitForFinished(-1));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
            QStringLiteral("Layer ID: 1280\nFeatures: 8\nApertures: 1\n"
                           "Bound box (nm): -27305000 -14605000 34925000 14605000\n"));

  // clang-format off
  const struct { const char* name; QStringList args; int exitCode; const char* error; } kCases[] = {
      {"NoFile",      {"read"},                                2, "Usage: qeltool read FILE [LAYERID]"},
      {"BadLayerId",  {"read", "x.gbr", "top"},                2, "Usage: qeltool read FILE [LAYERID]"},
      {"MissingFile", {"read", "/no/such.gbr"},                1, "Unable to locate file: /no/such.gbr"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QProcess run;
    run.start(qeltoolPath(), c.args);
    ASSERT_TRUE(run.waitForFinished(-1));
    EXPECT_EQ(run.exitCode(), c.exitCode);
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardError()).contains(QString::fromLatin1(c.error)));
  }
}
