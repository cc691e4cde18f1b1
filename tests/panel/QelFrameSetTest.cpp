// Frame sets: the frames document read and written (and read back by xmllint and Python's
// ElementTree), the named errors of hostile or broken documents, sorting, text variables and the
// geometry of frame objects on a panel.

#include "panel/QelFrameSet.h"

#include "FramesTestKit.h"
#include "PanelTestKit.h"
#include "platform/Clock.h"
#include "platform/UserFormat.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Turns the outcome of a read into a text the tests can search. A document that reads without
// trouble gives "<no error>", which holds none of the expected messages, so a missing refusal
// shows up as a failed check. Other exception types pass through and fail the calling test.
QString errorOf(const QString& text) {
  try {
    TQelFrameSet::FromText(text);
  } catch (const EQelFramesException& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

// Zeta stands first in the text and Alpha second, so a set that kept the file order would be
// noticed. Zeta has four layers and two objects; Alpha has no "Layers" element and no objects,
// which covers the defaults.
TQelFrameSet twoFrames() {
  return TQelFrameSet::FromText(framesXml(
      frameXml(
          QStringLiteral("Zeta"), QStringLiteral("300000000"), QStringLiteral("<Layers>4</Layers>"),
          objectXml(QStringLiteral("Hole"), QStringLiteral("Tooling")) +
              objectXml(QStringLiteral("Text"), QStringLiteral("Lot"), QStringLiteral("2000000"),
                        QStringLiteral("Center"), QStringLiteral("45.5"))) +
      frameXml(QStringLiteral("Alpha"))));
}

// A panel document whose step is an empty panel of w x h mm at the origin.
std::unique_ptr<TQelBoard> emptyPanel(double w, double h) {
  auto doc = std::make_unique<TQelBoard>(false);
  // The container gets a plain pointer to the document, which then takes ownership of it.
  doc->SetStep(std::make_unique<TQelStepContainer>(doc.get()));
  // No board is placed, so the extent is set by hand; the placement and zoom tests measure from
  // this box.
  doc->Step()->SetBoundBox(mmBox(0, 0, w, h));
  return doc;
}

}  // namespace

TEST(QelFrameSet, ReadsFramesAndObjects) {
  const TQelFrameSet set = twoFrames();
  ASSERT_EQ(set.GetCount(), 2);
  // Items come in the order of their names, so Alpha is item 0 although it is the second frame in
  // the text.
  const TQelFrame alpha = set.GetItem(0), zeta = set.GetItem(1);
  EXPECT_EQ(alpha.Descr, "Alpha");
  EXPECT_EQ(alpha.Index, 1);   // its place in the file
  EXPECT_EQ(alpha.Layers, 0);  // no "Layers" element
  EXPECT_EQ(zeta.Layers, 4);
  EXPECT_TRUE(zeta.OuterFill);  // "True" as the platform reads Booleans
  // Lengths are whole numbers with 1,000,000 to the millimetre: margins of 10 mm at the sides and
  // 12 mm at top and bottom.
  EXPECT_EQ(zeta.PanelFrame, TQelBox(10000000, 12000000, 10000000, 12000000));
  ASSERT_EQ(zeta.GetCount(), 2);
  const TQelFrameObject hole = zeta.GetItem(0), text = zeta.GetItem(1);
  EXPECT_EQ(hole.Style(), fosHole);
  EXPECT_EQ(text.Index, 1);
  EXPECT_EQ(text.XPos, fopCenter);
  EXPECT_EQ(text.YPos, fopTopBottom);
  EXPECT_FLOAT_EQ(text.Rot, 45.5f);
  EXPECT_EQ(text.Content, "LOT %BATCHNAME%");
}

TEST(QelFrameSet, ReadsFromAStream) {
  QBuffer text;
  // "Ä" takes two bytes in UTF-8, so a reader that took bytes for characters would return a
  // different name. The data has to be set before the buffer is opened, because QBuffer ignores
  // setData while open.
  text.setData(framesXml(frameXml(QStringLiteral("Ä"))).toUtf8());
  text.open(QIODevice::ReadOnly);
  const TQelFrameSet set(text);
  ASSERT_EQ(set.GetCount(), 1);
  EXPECT_EQ(set.GetItem(0).Descr, "Ä");
}

TEST(QelFrameSet, UnknownStyleAndPositionTexts) {
  EXPECT_EQ(StrToFOStyle("Bogus"), fosUser);
  EXPECT_EQ(StrToFOStyle("hole"), fosUser);  // case counts
  EXPECT_EQ(StrToFOPosition("Middle"), fopCenterX2);
  // Writing a value out and reading it back must give the same value; the loops rely on the
  // enumerators being consecutive.
  for (int s = fosHole; s <= fosUser; ++s) EXPECT_EQ(StrToFOStyle(FOStyleToStr(TQelFOStyle(s))), s);
  for (int p = fopLeft; p <= fopCenterX2; ++p)
    EXPECT_EQ(StrToFOPosition(FOPositionToStr(TQelFOPosition(p))), p);
  EXPECT_EQ(FOShapeIndex("Moire"), 9);
  EXPECT_EQ(FOShapeIndex("%AMX*1,1,1,0,0*%"), 10);
}

TEST(QelFrameSet, WrittenTextReadsBackEqual) {
  TQelFrameSet set = twoFrames();
  // GetItem is used for a copy here: the changes below reach the set only through Add, and those
  // to the object reach the frame only through SetItem.
  TQelFrame added = set.GetItem(1);
  added.Descr = QStringLiteral("Beta");
  added.Layers = 6;
  added.OuterFill = true;
  TQelFrameObject obj = added.GetItem(1);
  obj.Rot = 90;
  added.SetItem(1, obj);
  // Add returns the place it chose: "Beta" goes between Alpha at 0 and Zeta, which moves from 1 to
  // 2.
  EXPECT_EQ(set.Add(added), 1);
  const QString text = set.WriteText();
  // The text starts directly at the root element, without an XML declaration, and its lines end in
  // CR LF.
  EXPECT_FALSE(text.startsWith(QStringLiteral("<?xml")));
  EXPECT_TRUE(text.startsWith(
      QStringLiteral("<TarnisFrames>\r\n<TarnisFrame>\r\n<Descr>Alpha</Descr>\r\n")))
      << text.left(200).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("<OuterFill>true</OuterFill>")));
  // Whole angles are written without decimals, others with a decimal point.
  EXPECT_TRUE(text.contains(QStringLiteral("<Rot>90</Rot>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<Rot>45.5</Rot>")));

  const TQelFrameSet again = TQelFrameSet::FromText(text);
  ASSERT_EQ(again.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    TQelFrame a = set.GetItem(i), b = again.GetItem(i);
    // Index is the place in the file that was read, so it differs between the two sets: Zeta was
    // frame 0 in the source text and is frame 2 in the written one. Frame and object indexes are
    // levelled before the comparison, which then covers the remaining content.
    a.Index = b.Index = 0;
    for (auto* f : {&a, &b})
      for (TQelFrameObject& o : f->FItems) o.Index = 0;
    EXPECT_EQ(a, b) << a.Descr.toStdString();  // Layers included: the new element got it too
  }
  EXPECT_EQ(again.GetItem(1).Layers, 6);
}

TEST(QelFrameSet, BrokenDocumentsFailNamed) {
  // Above 2147483647, the largest 32-bit signed value, yet a well-formed whole number, so it has
  // to be refused for its range and not for its spelling.
  const QString longNumber = QStringLiteral("3000000000");
  // clang-format off
  const struct { const char* name; QString xml; QString expected; } cases[] = {
      {"MissingWidth", framesXml(frameXml("Std", "").replace("<Width></Width>", "")),
       "Frame \"Std\": Element \"Width\" is missing"},
      {"EmptyWidth", framesXml(frameXml("Std", "")), "Frame \"Std\": Element \"Width\" is empty"},
      {"WordForWidth", framesXml(frameXml("Std", "wide")), "Element \"Width\" holds no whole number"},
      {"BeyondInt32", framesXml(frameXml("Std", longNumber)), "Element \"Width\" is out of range: 3000000000"},
      {"ObjectSizeEmpty", framesXml(frameXml("Std", "300000000", "", objectXml("Hole", "T1", ""))),
       "Frame \"Std\", frame object 1 (\"T1\"): Element \"SizeX\" is empty"},
      {"ObjectRotWord", framesXml(frameXml("Std", "300000000", "", objectXml("Text", "T", "1", "Left", "x"))),
       "Element \"Rot\" holds no number"},
      {"BadLayers", framesXml(frameXml("Std", "300000000", "<Layers>four</Layers>")), "Element \"Layers\""},
      {"NotWellFormed", "<TarnisFrames><TarnisFrame>", "The frames document is not well-formed"},
      {"OtherRoot", "<Frames/>", "root is \"Frames\""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected text need only be part of the message, since some cases give just the part
    // after the frame's name. Objects are counted from 1 in messages, unlike Index, which starts
    // at 0.
    EXPECT_TRUE(errorOf(c.xml).contains(c.expected)) << errorOf(c.xml).toStdString();
  }
}

TEST(QelFrameSet, HostileCountsAreRefused) {
  QString frames;
  // The "<=" makes one frame more than the limit. The frames are empty, so reading the first would
  // already fail on a missing element; the expected message therefore also shows that the count is
  // checked before the frames are read.
  for (int i = 0; i <= kMaxFramesInSet; ++i) frames += QStringLiteral("<TarnisFrame/>");
  EXPECT_TRUE(errorOf(framesXml(frames)).contains("more than 1000 frames"));
  QString objects;
  // Again one over the limit with empty elements. The frame itself is valid, and its name has been
  // read by the time its objects are counted, as the message quotes it.
  for (int i = 0; i <= kMaxObjectsInFrame; ++i) objects += QStringLiteral("<FrameObject/>");
  EXPECT_TRUE(errorOf(framesXml(frameXml("Std", "300000000", "", objects)))
                  .contains("Frame \"Std\" holds more than 1000 frame objects"));
}

TEST(QelFrameSet, SortedInsertion) {
  TQelFrameSet set;
  for (const char* name : {"b", "A", "a", "A"}) {
    TQelFrame f;
    f.Descr = QString::fromLatin1(name);
    // Numbers the frames in order of insertion: b is 0, the first A is 1, a is 2 and the second A
    // is 3.
    f.FrameID = set.GetCount();
    set.Add(f);
  }
  QStringList names;
  for (const TQelFrame& f : set.FItems) names << f.Descr;
  // Capitals sort before small letters when the names otherwise match, and b follows both. The
  // list grows as b; A b; A a b; A A a b.
  EXPECT_EQ(names, QStringList({"A", "A", "a", "b"}));
  EXPECT_EQ(set.GetItem(0).FrameID, 1);  // equal names keep their order
  EXPECT_EQ(set.GetItem(1).FrameID, 3);
  set.Delete(7);  // ignored
  set.SetItem(-1, TQelFrame());
  EXPECT_EQ(set.GetCount(), 4);
  // Reading past the end throws, whereas Delete and SetItem with a bad index leave the set as it
  // was.
  EXPECT_THROW(set.GetItem(4), EListError);
}

TEST(QelFrameSet, CopiesShareTheDocumentOnly) {
  TQelFrameSet set = twoFrames();
  TQelFrameSet copy = set;
  // The frame lists are separate, so the original still holds two frames after this.
  copy.Delete(0);
  EXPECT_EQ(set.GetCount(), 2);
  copy.WriteText();  // writes one frame into the shared document
  // The count is read through the original, whose document held two frames until the copy wrote
  // its single one.
  EXPECT_EQ(set.FXML.Count(), 1);
}

TEST(QelFrameSet, UploadFailsAfterWritingTheDocument) {
  TQelFrameSet set = twoFrames();
  // With one frame left in the list and two still in the document, the count at the end tells
  // whether Upload rewrote the document before it threw.
  set.Delete(1);
  try {
    set.Upload();
    FAIL() << "Upload succeeded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TQelFrameSet.Upload not yet supported on ZIREvared");
  }
  EXPECT_EQ(set.FXML.Count(), 1);
}

TEST(QelFrameSet, DateCodesAndVariables) {
  EXPECT_EQ(DateCodeChar(0), "0");
  EXPECT_EQ(DateCodeChar(9), "9");
  // Digits serve for 0 to 9 and letters for 10 to 35; values outside that range give a question
  // mark.
  EXPECT_EQ(DateCodeChar(10), "A");
  EXPECT_EQ(DateCodeChar(35), "Z");
  EXPECT_EQ(DateCodeChar(36), "?");
  EXPECT_EQ(DateCodeChar(-1), "?");
  // A fixed clock makes the date fields predictable. 4 March 2026 lies in ISO week 10, and the
  // one-character codes are Q for year 26 (A is 10, so Q is 26), 3 for the month and 4 for the
  // day.
  setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 0)); });
  TQelFrameObject o;
  o.SetStyle(fosText);
  o.Content = QStringLiteral("%mmwidth% %MM%/%DD%/%YY% W%WW% %YY1%%MM1%%DD1% %QTY% %batchname%");
  // Names match without regard to case. Lines with an empty name or without "=" are skipped, and
  // %QTY%, which has no value here, stays in the text as it is.
  EXPECT_EQ(ExpandFrameText(o, "%MMWIDTH%=300\r\n%BATCHNAME%=B1\r\n=ignored\r\nno line"),
            "300 03/04/26 W10 Q34 %QTY% B1");
  // The first line for a name wins: later lines find nothing left to replace.
  o.Content = QStringLiteral("%QTY%");
  EXPECT_EQ(ExpandFrameText(o, "%QTY%=5\r\n%QTY%=10"), "5");
  // The clock is shared by the tests in this process, so the fixed one must not outlive this test.
  setClockForTesting({});
}

TEST(QelFrameSet, SetStyleClearsWhatTheStyleDoesNotUse) {
  // Every field that SetStyle may clear starts out non-zero, so a cleared field can be told from
  // one that was kept.
  TQelFrameObject full;
  full.Size = {1, 2};
  full.Content = QStringLiteral("c");
  full.Rot = 90;
  full.Mirror = full.Invert = true;
  full.Backoff = 5;
  // clang-format off
  const struct { TQelFOStyle style; TQelPoint size; bool content, rot, mirror, invert, backoff; } cases[] = {
      {fosHole,      {1, 0}, false, false, false, false, false},
      {fosDrillText, {1, 0}, true,  true,  true,  false, false},
      {fosText,      {1, 0}, true,  true,  true,  true,  false},
      {fosBarCode,   {0, 0}, true,  true,  true,  true,  false},
      {fosLayerNo,   {1, 2}, false, true,  true,  true,  false},
      {fosTarget,    {1, 2}, true,  true,  true,  true,  true},
      {fosUser,      {0, 0}, true,  true,  true,  true,  true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(FOStyleToStr(c.style).toStdString());
    // A fresh copy for each style, because what one style clears would be lost to the next case.
    TQelFrameObject o = full;
    o.SetStyle(c.style);
    // Size is cleared by coordinate: from {1, 2} a hole keeps only X and gives {1, 0}, a bar code
    // loses both, and a layer number keeps both.
    EXPECT_EQ(o.Size, c.size);
    EXPECT_EQ(!o.Content.isEmpty(), c.content);
    EXPECT_EQ(o.Rot != 0, c.rot);
    EXPECT_EQ(o.Mirror, c.mirror);
    EXPECT_EQ(o.Invert, c.invert);
    EXPECT_EQ(o.Backoff != 0, c.backoff);
  }
}

TEST(QelFrameSet, PlacementPoints) {
  auto doc = emptyPanel(300, 200);
  const TQelStepContainer& panel = panelOf(*doc);
  // clang-format off
  const struct { TQelFOPosition x, y; TQelPoints expected; } cases[] = {
      {fopLeftRight, fopTopBottom, {mmPoint(5, 195), mmPoint(295, 195), mmPoint(5, 5), mmPoint(295, 5)}},
      {fopLeft,      fopBottom,    {mmPoint(5, 5)}},
      {fopRight,     fopTop,       {mmPoint(295, 195)}},
      {fopCenter,    fopCenter,    {mmPoint(155, 105)}},
      {fopCenterX2,  fopCenter,    {mmPoint(155, 105), mmPoint(145, 105)}},
      {fopCenter,    fopCenterX2,  {mmPoint(155, 105), mmPoint(155, 95)}},
      {fopTop,       fopLeft,      {mmPoint(5, 5)}},  // other values: left and bottom
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(FOPositionToStr(c.x).toStdString() + "/" + FOPositionToStr(c.y).toStdString());
    TQelFrameObject o;
    o.XPos = c.x;
    o.YPos = c.y;
    // The offset runs inwards from an edge: on the 300 x 200 mm panel right gives x 295 and top
    // gives y 195. From the centre it is added, 150 + 5 = 155, and the double centre adds the
    // mirrored point at 145. The order of the points counts in the comparison.
    o.Offset = mmPoint(5, 5);
    EXPECT_EQ(o.GetPlacementPoints(panel), c.expected);
  }
  TQelFrameObject far;
  far.XPos = fopRight;
  // From the right edge the offset is subtracted: 300000000 + 2147483647 does not fit into 32
  // bits, and the result must be an exception, not a wrapped coordinate.
  far.Offset = {-2147483647, 0};
  EXPECT_THROW(far.GetPlacementPoints(panel), EIntOverflow);
}

TEST(QelFrameSet, LayerGroupsAndSingleLayers) {
  auto doc = emptyPanel(100, 100);
  TQelStepContainer& panel = panelOf(*doc);
  for (int32_t id : {1280, 1282, 1283, 1281, 766, 769, 768, 4608})
    panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  panel.SortLayersForDrawing(false);
  const auto ids = [&](int32_t set) {
    TQelFrameObject o;
    o.LayerSet = set;
    // GetLayerIDs may add a layer to the panel, so the panel must not be const here. Sorting the
    // result keeps the checks independent of the panel's layer order.
    TQelIntegers v = o.GetLayerIDs(panel);
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(ids(3845), TQelIntegers({1280, 1281, 1282, 1283}));
  EXPECT_EQ(ids(3846), TQelIntegers({1280, 1281}));
  EXPECT_EQ(ids(3847), TQelIntegers({1282, 1283}));
  EXPECT_EQ(ids(3882), TQelIntegers({766, 4608}));
  EXPECT_EQ(ids(3883), TQelIntegers({766}));
  EXPECT_EQ(ids(3884), TQelIntegers({4608}));
  // A group with no matching layer on the panel gives an empty list and creates nothing, unlike
  // the single layer ID below.
  EXPECT_EQ(ids(3860), TQelIntegers());
  EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(1025), nullptr);
  EXPECT_EQ(ids(1025), TQelIntegers({1025}));  // created on the panel
  EXPECT_NE(panel.FLayers.GetFirstItemWithLayerID(1025), nullptr);
}

TEST(QelFrameSet, SizesAreasAndTexts) {
  setUserFormatForTesting(UserFormatSettings{.DecimalSeparator = u','});
  TQelFrame f;
  f.PanelSize = mmPoint(300, 200);
  // 300 x 200 mm is 3 x 2 dm, hence 6 dm²; the comma comes from the user format set above.
  EXPECT_EQ(f.GetAreaString(), " (6,0 dm²)");  // no margins: one area
  EXPECT_EQ(f.GetSizeString(), "300 x 200");
  f.PanelFrame = mmBox(10, 12, 10, 12);
  // The margins come off both sides: 300 - 10 - 10 = 280 and 200 - 12 - 12 = 176.
  EXPECT_EQ(f.GetClientSize(), mmPoint(280, 176));
  EXPECT_EQ(f.GetClientDim(2), 0);
  // The area inside the margins: 2.8 x 1.76 dm = 4.928 dm², shown as 4,9 in the text below. That
  // text names the inner area first, while the size text starts with the whole panel.
  EXPECT_FLOAT_EQ(f.GetArea(1), 4.928f);
  EXPECT_EQ(f.GetAreaString(), " (4,9 dm²/6,0 dm²)");
  EXPECT_EQ(f.GetSizeString(), "300 x 200\r\n(280 x 176)");
  EXPECT_FLOAT_EQ(f.GetValueMM(0), 280.f);
  // An index that stands for no dimension gives 0, as with GetClientDim(2) above.
  EXPECT_FLOAT_EQ(f.GetValueMM(8), 0.f);
  setUserFormatForTesting({});
}

TEST(QelFrameSet, ZoomBoxes) {
  auto doc = emptyPanel(300, 200);
  const TQelStepContainer& panel = panelOf(*doc);
  TQelFrameObject hole;
  hole.Size.X = mm(3);
  hole.Offset = mmPoint(10, 10);
  // The 3 mm hole is smaller than the minimum, so the box reaches 12.5 mm to either side of the
  // point (10, 10).
  EXPECT_EQ(hole.GetZoomBox(panel), mmBox(-2.5, -2.5, 22.5, 22.5));  // at least 25 mm
  TQelFrameObject text = hole;
  text.SetStyle(fosDrillText);
  text.Size.X = mm(1);
  text.Content = QStringLiteral("%QTY%");  // "10" with the sample variables: 20 mm wide
  // The box is 20 x 12 mm; it starts 5 mm to the left of the placement point, with its lower edge
  // at the point's height.
  EXPECT_EQ(text.GetZoomBox(panel), mmBox(5, 10, 25, 22));
  TQelFrameObject ladder = hole;
  ladder.SetStyle(fosLayerNo);
  ladder.Size = {mm(2), mm(4)};
  // A 20 mm square about (10, 16), so it reaches further above the placement point than below it.
  EXPECT_EQ(ladder.GetZoomBox(panel), mmBox(0, 6, 20, 26));
}

TEST(QelFrameSetPeers, WrittenFileReadsInXmllintAndElementTree) {
  const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (xmllint.isEmpty() || python.isEmpty()) QEL_PEER_MISSING("xmllint", "python3");
  TQelFrameSet set = twoFrames();
  TQelFrame f = set.GetItem(0);
  // This name sorts after Zeta, which is why the frame comes last in the expected output.
  f.Descr = QStringLiteral("Ä & <Ω>");  // escaping and non-ASCII text
  set.Add(f);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("frames.xml"));
  set.Save(path);
  // The set's own reader checks the file first, through the constructor that takes a path.
  EXPECT_EQ(TQelFrameSet(path).GetItem(0).Descr, "Alpha");

  QProcess lint;
  // With --noout xmllint parses the file without printing it, so the exit code alone tells whether
  // it is well-formed.
  lint.start(xmllint, {"--noout", path});
  // A timeout of -1 waits without limit; the result is false if the program could not be started,
  // and the test ends here.
  ASSERT_TRUE(lint.waitForFinished(-1));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

  QProcess py;
  py.start(python, {"-c",
                    "import sys, xml.etree.ElementTree as ET\n"
                    "root = ET.parse(sys.argv[1]).getroot()\n"
                    "for f in root.findall('TarnisFrame'):\n"
                    "  print(f.findtext('Descr'), f.findtext('Layers'), f.findtext('Width'),\n"
                    "        [o.findtext('Style') for o in f.find('FrameObjects')])\n",
                    path});
  ASSERT_TRUE(py.waitForFinished(-1));
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  // Alpha had no "Layers" element when read, yet it is written with 0. The empty lists also show
  // that "FrameObjects" is written for frames without objects: if it were absent, find would
  // return None and the script would fail.
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).toStdString(),
            "Alpha 0 300000000 []\n"
            "Zeta 4 300000000 ['Hole', 'Text']\n"
            "Ä & <Ω> 0 300000000 []\n");
}
