// Frame files and paste files loaded into the stencil board, with the frame checks.
#include "stencil/uStencilLoad.h"

#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "cadreaders/DxfTestKit.h"
#include "platform/ScriptedMessages.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds small Gerber files in memory, loads them through LoadStencilLayer and checks the board,
// the outline code, the rounding flag and the messages that come back. gerber() writes the header,
// the apertures and the body, and load() runs one file with its own frame and message recorder and
// returns the results as a Loaded. The header sets millimetres with six decimals, so a coordinate
// counts nanometres: X100000000 is 100 mm. Other tests cover refused and truncated files, the
// error texts and a DXF file written by ezdxf.
QByteArray gerber(const QStringList& apertures, const QStringList& body) {
  QByteArray g = "G04 frame fixture*\n%FSLAX46Y46*%\n%MOMM*%\n";
  for (const QString& a : apertures) g += "%ADD" + a.toLatin1() + "*%\n";
  for (const QString& b : body) g += b.toLatin1() + "\n";
  return g + "M02*\n";
}

// Four draws with D90 that end where they began, a closed outline of 100 x 80 mm.
const QStringList kRectangle{QStringLiteral("D90*"), QStringLiteral("X0Y0D02*"), QStringLiteral("X100000000Y0D01*"),
                             QStringLiteral("X100000000Y80000000D01*"), QStringLiteral("X0Y80000000D01*"), QStringLiteral("X0Y0D01*")};
// The same 100 x 80 mm outline with its two long sides split at X = 50 mm. The shape is equal, but
// six segments instead of four make the load switch rounding off.
const QStringList kSixSegments{QStringLiteral("D90*"), QStringLiteral("X0Y0D02*"), QStringLiteral("X50000000Y0D01*"),
                               QStringLiteral("X100000000Y0D01*"), QStringLiteral("X100000000Y80000000D01*"),
                               QStringLiteral("X50000000Y80000000D01*"), QStringLiteral("X0Y80000000D01*"), QStringLiteral("X0Y0D01*")};
// One flash at (10, 10) mm, which adds exactly one feature to the four outline lines.
const QStringList kMark{QStringLiteral("D50*"), QStringLiteral("X10000000Y10000000D03*")};

// Holds what has to outlive load(), whose frame and message recorder are gone once it returns.
// board stays null when the file is refused.
struct Loaded {
  bool ok = false;
  QString code;
  bool rounding = false;
  std::unique_ptr<TQelBoard> board;
  QStringList messages;
};

Loaded load(const QByteArray& bytes,
            int32_t id,
            const QString& source = QStringLiteral("user.gbr")) {
  Loaded r;
  // The data is set while the buffer is closed, because QBuffer ignores setData on an open one.
  QBuffer b;
  b.setData(bytes);
  TStencilFrame frame(55, 1, 120, -1, 3, 100, 80, QStringLiteral("F"), QString(), true, false, false);
  // The recorder has to exist before the load starts, or the messages raised by it would not end
  // up in the result.
  ScriptedMessages messages;
  r.ok = LoadStencilLayer(r.board, b, id, &frame, r.code, source);
  // Every call builds the frame with the same arguments, so a difference in this flag between two
  // files comes from the load itself.
  r.rounding = frame.AllowRounding();
  r.messages = messages.texts();
  return r;
}

QStringList setNames(const TQelLayerItem& l) {
  QStringList n;
  for (qsizetype i = 0; i < l.FSets.Count(); ++i) n << l.FSets.GetItem(i)->Name();
  return n;
}

}  // namespace

TEST(LoadStencilLayer, FrameFiles) {
  const struct {
    const char* what;
    QByteArray file;
    // The code that the load reports about the outline: empty when D90 is found, NoD90 when it is
    // not. The file loads in both cases, and without an outline the rounding flag stays as it was.
    const char* code;
    bool rounding;
    QStringList sets;
  } cases[] = {
      {"four lines and a mark", gerber({QStringLiteral("90C,0.01"), QStringLiteral("50C,5")}, kRectangle + kMark), "", true, {}},
      {"six segments", gerber({QStringLiteral("90C,0.01"), QStringLiteral("50C,5")}, kSixSegments + kMark), "", false, {}},
      {"no outline code", gerber({QStringLiteral("10C,0.01")}, QStringList(kRectangle).replaceInStrings(QStringLiteral("D90"), QStringLiteral("D10"))),
       "NoD90", true, {}},
      {"a comment that says error", gerber({QStringLiteral("90C,0.01")}, QStringList{QStringLiteral("G04 error-free frame*")} + kRectangle), "", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded r = load(c.file, StLayerFrame);
    ASSERT_TRUE(r.ok) << r.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.code, QString::fromLatin1(c.code));
    EXPECT_EQ(r.rounding, c.rounding);
    TQelLayerItem* f = StencilLayer(*r.board, StLayerFrame);
    ASSERT_NE(f, nullptr);
    // Without an outline there is no cutting set to expect, so the set names are checked only for
    // files with an empty code.
    if (QString::fromLatin1(c.code).isEmpty()) {
      for (const QString& n : setNames(*f)) {
        EXPECT_EQ(n, QStringLiteral("CuttingOutside"));
      }
    }
  }

  {  // The usable area's zero-width lines are no part of the outline: a rectangle may still be rounded.
    // D97 draws the same rectangle again with width 0. If those four lines counted as outline,
    // there would be eight segments and rounding would be refused as it is for six.
    Loaded r = load(gerber({QStringLiteral("90C,0.01"), QStringLiteral("50C,5"), QStringLiteral("97C,0")},
                           kRectangle + kMark + QStringList(kRectangle).replaceInStrings(QStringLiteral("D90"), QStringLiteral("D97"))),
                    StLayerFrame);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.rounding);
    // The keep-in lines leave the frame, which would otherwise cut them; outline and mark stay.
    TQelLayerItem* keepIn = StencilLayer(*r.board, StLayerKeepIn);
    ASSERT_NE(keepIn, nullptr);
    EXPECT_EQ(keepIn->FeatureCount(), 4);
    for (qsizetype i = 0; i < keepIn->LastSet()->FeatureCount(); ++i)
      EXPECT_EQ(keepIn->LastSet()->FFeatures.GetItem(i)->Shape()->Tag(), 97);
    // Four outline lines and the mark are left, 4 + 1 = 5, so the D97 lines were moved and not
    // copied.
    EXPECT_EQ(StencilLayer(*r.board, StLayerFrame)->FeatureCount(), 5);
  }

  // A foreign aperture: the outline moves into its own set and its brush gets width 0.
  Loaded r = load(gerber({QStringLiteral("90C,0.01"), QStringLiteral("50C,5"), QStringLiteral("11C,1")},
                         kRectangle + kMark + QStringList{QStringLiteral("D11*"), QStringLiteral("X20000000Y20000000D03*")}),
                  StLayerFrame);
  // Aperture 11 is neither outline, mark nor keep-in, which turns the rest of the frame data into
  // paste openings. The four outline lines have to be separated from them, as the last set.
  ASSERT_TRUE(r.ok);
  TQelLayerItem* f = StencilLayer(*r.board, StLayerFrame);
  ASSERT_NE(f, nullptr);
  const QStringList sets = setNames(*f);
  // At least two sets are needed, since with one the loop over the sets before the last would
  // check nothing.
  ASSERT_GE(sets.size(), 2);
  EXPECT_EQ(sets.last(), QStringLiteral("CuttingOutside"));
  EXPECT_EQ(f->LastSet()->FeatureCount(), 4);
  for (qsizetype i = 0; i + 1 < sets.size(); ++i) EXPECT_EQ(sets[i], QStringLiteral("SolderPasteTop"));
  // The shape keeps its D-number as its tag, so the outline brush is found by 90. Its width was
  // 0.01 mm in the file.
  EXPECT_EQ(static_cast<TQelShPrimitive*>(f->FShapes.GetItemByTag(90))->Width(), 0);
}

TEST(LoadStencilLayer, RefusedFiles) {
  // The length is given because the bytes contain zeros. Without it QByteArray would stop at the
  // first one, after eight bytes.
  const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  Loaded r = load(png, StLayerPasteTop);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, QStringList{QStringLiteral("The selected file does not appear to be a valid Gerber or DXF file. Please check.")});

  // A reader error refuses the file with the reader's report, and raises nothing.
  Loaded bad = load(gerber({QStringLiteral("10C,0.5")}, {QStringLiteral("D10*"), QStringLiteral("X0Y0D03*"), QStringLiteral("G99*")}),
                    StLayerPasteTop);
  EXPECT_FALSE(bad.ok);
  ASSERT_EQ(bad.messages.size(), 1);
  EXPECT_TRUE(bad.messages.first().contains(QStringLiteral("G99")));
  EXPECT_TRUE(bad.messages.first().endsWith(
      QStringLiteral("\r\nThis file may not be imported. Please contact your sales office or Tarnis support.")));
  // A refused file leaves no board behind, so a caller has to look at the result before using it.
  EXPECT_EQ(bad.board, nullptr);
  // The two reports mark the limit: a line starting with ERROR: counts as an error, while the word
  // errors inside the file's own comments does not. The frame case with the comment "error-free"
  // relies on the same distinction.
  EXPECT_TRUE(StencilReportHasError(QStringLiteral("Critical warnings:\r\nERROR: x")));
  EXPECT_FALSE(StencilReportHasError(QStringLiteral("File parsing messages:\r\nok\r\n\r\nFile comments:\r\nno errors here")));
}

// A paste file cut short loads as far as it goes, and the user hears it before a stencil is made
// of it: the readers' report comes back from the opener with the board.
TEST(LoadStencilLayer, APasteFileCutShortIsToldAboutAndLoaded) {
  QByteArray paste =
      gerber({QStringLiteral("10C,0.5")},
             {QStringLiteral("D10*"), QStringLiteral("X1000000Y1000000D03*"),
              QStringLiteral("X2000000Y1000000D03*"), QStringLiteral("X3000000Y1000000D03*")});
  // The complete file loads without a message first, which shows that the later warning comes from
  // the cut alone.
  const Loaded whole = load(paste, StLayerPasteTop);
  ASSERT_TRUE(whole.ok);
  EXPECT_TRUE(whole.messages.isEmpty()) << whole.messages.join(QLatin1Char('|')).toStdString();
  // Cuts at the start of the third flash, which drops that flash and the closing M02. Two complete
  // flashes remain, the count expected at the end of the loop.
  paste.truncate(paste.indexOf("X3000000"));
  // The warning names the user's file, not the suffix the layer is read under ("-pt.gbr",
  // "---.gbr" for the outline).
  for (const int32_t id : {StLayerPasteTop, StLayerContour}) {
    SCOPED_TRACE(id);
    const Loaded cut = load(paste, id, QStringLiteral("Board TOP paste.gbr"));
    ASSERT_TRUE(cut.ok);
    ASSERT_EQ(cut.messages.size(), 1) << cut.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cut.messages[0].contains(QStringLiteral("without a stop command (M02)")))
        << cut.messages[0].toStdString();
    EXPECT_TRUE(cut.messages[0].startsWith(QStringLiteral("Opened Board TOP paste.gbr, ")))
        << cut.messages[0].toStdString();
    EXPECT_TRUE(cut.messages[0].contains(QStringLiteral("\r\nBoard TOP paste.gbr: ")))
        << cut.messages[0].toStdString();
    EXPECT_FALSE(cut.messages[0].contains(TQelLayerID(id).FileSuffix(false)))
        << cut.messages[0].toStdString();
    TQelLayerItem* layer = StencilLayer(*cut.board, id);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->FeatureCount(), 2);
  }
}

// What the user reads when opening the data raised, by the kind of failure.
TEST(LoadStencilLayer, OpenErrorTexts) {
  const QString closing = QStringLiteral("The program can not load your file. Please send the file(s) to you local sales office/agent for support.");
  const QString mass = QStringLiteral("Extended Gerber mass parameter ignored. Message: %MOIN*%");
  // The flag selects the D-code wording whatever the text says. Without it the text itself
  // decides: the mass parameter message is reported as an unsupported Gerber command, and other
  // text as an unknown exception without the closing request for support.
  EXPECT_EQ(StencilOpenErrorText(QStringLiteral("D77"), true),
            QStringLiteral("Unknown D-code error occurred with the following message:\r\nD77\r\n") + closing);
  EXPECT_EQ(StencilOpenErrorText(mass, false),
            QStringLiteral("Unsupported gerber command, with the following message:\r\n\"") + mass + QStringLiteral("\"\r\n") + closing);
  EXPECT_EQ(StencilOpenErrorText(QStringLiteral("bad arc"), false),
            QStringLiteral("Unknown exception with the following message:\r\nbad arc"));
}

TEST(LoadStencilLayer, DxfWrittenByEzdxfLoads) {
  const QString python = ezdxfPython();
  if (python.isEmpty()) QEL_PEER_MISSING("python3-ezdxf");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("paste.dxf"));
  QProcess p;
  // The script writes a closed 2 x 1 polyline and a circle, reads the file back and audits it.
  // Exit code 1 means that ezdxf itself found errors, so a failure after this point lies in the
  // loading and not in the fixture.
  p.start(python, {QStringLiteral("-c"), QStringLiteral("import ezdxf,sys\n"
                                                        "d=ezdxf.new('R2010');m=d.modelspace()\n"
                                                        "m.add_lwpolyline([(0,0),(2,0),(2,1),(0,1)],close=True)\n"
                                                        "m.add_circle((5,5),0.5)\n"
                                                        "d.saveas(sys.argv[1])\n"
                                                        "a=ezdxf.readfile(sys.argv[1]).audit();sys.exit(1 if a.has_errors else 0)"),
                   path});
  ASSERT_TRUE(p.waitForFinished(-1));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Nothing passed here says DXF, as the source name is still the default user.gbr. The format has
  // to be recognised from the bytes.
  Loaded r = load(f.readAll(), StLayerPasteTop);
  ASSERT_TRUE(r.ok) << r.messages.join(QLatin1Char('|')).toStdString();
  TQelLayerItem* l = StencilLayer(*r.board, StLayerPasteTop);
  ASSERT_NE(l, nullptr);
  // Only the presence of features is checked, because how many the polyline becomes is up to the
  // reader.
  EXPECT_GT(l->FeatureCount(), 0);
  EXPECT_EQ(l->LastSet()->Name(), QStringLiteral("SolderPasteTop"));
}
