// The panel documents in a product zip: the title block and option bits handed to the drawings
// (a recording fake stands in for them), members replaced only when a new one comes, the rebuilt
// route-diameter table, and the archive read back by unzip and zipinfo.

#include "PanelTestKit.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/QelPanelExport.h"
#include "platform/Codec1252.h"
#include "platform/ZipHelpers.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <utility>

namespace {

// What the fake hooks were last handed. The two counters tell a hook that was never called from
// one called with default values, so a test checks them as well as the fields. Each call
// overwrites the fields of the one before.
struct Recorded {
  PanelTitleBlock panelTitle;
  bool noDim = false;
  bool drawTabs = false;
  PanelTitleBlock stackupTitle;
  QString cbd;
  QString drills;
  int panelCalls = 0;
  int stackupCalls = 0;
};

// Installs recording hooks for as long as it lives and puts the earlier set back in its
// destructor, so that one test's fake does not reach the next. The lambdas hold the Recorded by
// reference: declare it before the fake, so that it is destroyed after it.
struct FakeDrawings {
  explicit FakeDrawings(Recorded& r, PanelTitleOptions answer) {
    PanelDrawingHooks hooks;
    // Stands in for the user's edit of the title block. It writes into the block it gets by
    // reference, so "checked" turning up later in the panel drawing's title shows that the edited
    // block, not an earlier copy, was passed on.
    hooks.EditTitleBlock = [answer](const QString&, PanelTitleBlock& t, const QString&,
                                    const QString&, const QString&) {
      t.ApprovedBy = QStringLiteral("checked");  // what the user typed stays
      return answer;
    };
    hooks.PanelDrawing = [&r](TQelStepContainer&, const PanelTitleBlock& t, bool noDim, bool tabs) {
      r.panelTitle = t, r.noDim = noDim, r.drawTabs = tabs, ++r.panelCalls;
      // Not a real PDF, only bytes that can be recognised again when the member is read back from
      // the zip.
      return QByteArray("%PDF-panel");
    };
    hooks.ProductStackupDrawing = [&r](const QString& cbd, const PanelTitleBlock& t,
                                       const QString& drills) {
      r.stackupTitle = t, r.cbd = cbd, r.drills = drills, ++r.stackupCalls;
      return QByteArray("%PDF-stackup");
    };
    // The setter hands back the set it replaces, which makes the restore possible. Nested fakes
    // must therefore end in the reverse order of their making.
    previous = setPanelDrawingHooks(std::move(hooks));
  }
  ~FakeDrawings() { setPanelDrawingHooks(std::move(previous)); }
  PanelDrawingHooks previous;
};

// Two 20 x 10 mm boards side by side, plus an empty layer 766 on the panel itself. That layer is
// what the stack-up drawing's drill text "766" is checked against.
std::unique_ptr<TQelBoard> exportPanel() {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(10, 10, 10, 10),
                       mmPoint(3, 3));
  panelOf(*doc).FLayers.Add(std::make_unique<TQelLayerItem>(766));
  return doc;
}

// Gives empty bytes for a missing member as well as for an empty one, so isEmpty() in the tests
// covers both cases.
QByteArray member(QBuffer& zip, const QString& name) {
  const std::unique_ptr<QBuffer> m = ZipExtractFile(zip, name);
  return m ? m->data() : QByteArray();
}

// Builds the product zip in memory, adding the members one at a time in list order. An empty list
// leaves an open buffer of zero bytes, so the export must also cope with a zip that holds nothing
// yet.
std::unique_ptr<QBuffer> zipWith(const QList<std::pair<QString, QByteArray>>& members) {
  auto zip = std::make_unique<QBuffer>();
  zip->open(QIODevice::ReadWrite);
  for (const auto& [name, bytes] : members) {
    QBuffer m;
    m.setData(bytes);
    m.open(QIODevice::ReadOnly);
    ZipReplaceFile(*zip, m, name);
  }
  return zip;
}

}  // namespace

TEST(QelPanelExport, TitleBlockAndOptionsReachTheDrawings) {
  Recorded r;
  // Only the second option is answered, so the two bits can be told apart: the first one arrives
  // inverted (not ticked gives noDim = true), the second one as it is (ticked gives drawTabs =
  // true).
  FakeDrawings fake(r, panelTitleSecondOption);
  auto doc = exportPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.SetName(QStringLiteral("P-Panelized"));
  panel.SetTag(1234);
  auto zip = zipWith({});
  AddPanelDocumentsToZip(panel, *zip,
                         QStringLiteral("Publisher: x\r\napplication NAME: ignored\r\n"
                                        "Application name: Tarnis CAM brenvik 3.2\r\n"),
                         QStringLiteral("CBD=4L-1.6\r\nSTACKUPNAME=Std 4\r\nSTACKUPID=SU7\r\n"));
  ASSERT_EQ(r.panelCalls, 1);
  // The first line that begins so in any case; only the exact "Application name: " and the
  // company names (any case) are taken out.
  EXPECT_EQ(r.panelTitle.CreatedBy, QStringLiteral("application NAME: ignored"));
  EXPECT_EQ(r.panelTitle.Owner, QStringLiteral("Tarnis"));
  EXPECT_EQ(r.panelTitle.Title, QStringLiteral("1234\r\nP-Panelized\r\n"));
  EXPECT_EQ(r.panelTitle.DrawingNr, QStringLiteral("PNL-1234"));
  EXPECT_EQ(r.panelTitle.DocType, QStringLiteral("Panel drawing"));
  EXPECT_EQ(r.panelTitle.Rev, QStringLiteral("A"));
  EXPECT_EQ(r.panelTitle.Sheet, QStringLiteral("1/1"));
  // Only its presence is checked, as the test supplies no date to compare with.
  EXPECT_FALSE(r.panelTitle.Date.isEmpty());
  EXPECT_EQ(r.panelTitle.ApprovedBy, QStringLiteral("checked"));
  EXPECT_TRUE(r.noDim);     // first option not ticked
  EXPECT_TRUE(r.drawTabs);  // second option ticked
  ASSERT_EQ(r.stackupCalls, 1);
  EXPECT_EQ(r.cbd, QStringLiteral("4L-1.6"));
  // The stack-up title is the panel's title with STACKUPNAME as a third line, and its number takes
  // STACKUPID in place of "PNL": SU7 and tag 1234 give "SU7-1234".
  EXPECT_EQ(r.stackupTitle.Title, QStringLiteral("1234\r\nP-Panelized\r\nStd 4\r\n"));
  EXPECT_EQ(r.stackupTitle.DrawingNr, QStringLiteral("SU7-1234"));
  EXPECT_EQ(r.stackupTitle.DocType, QStringLiteral("Stackup drawing"));
  EXPECT_EQ(r.drills, QStringLiteral("766"));
  EXPECT_EQ(member(*zip, QStringLiteral("PanelDrawing.pdf")), QByteArray("%PDF-panel"));
  EXPECT_EQ(member(*zip, QStringLiteral("StackupDrawing.pdf")), QByteArray("%PDF-stackup"));
  // The report is stored as encoded bytes, so it is decoded before being compared with the text
  // the panel gives for the same application lines.
  EXPECT_EQ(Codec1252::decode(member(*zip, QStringLiteral("PanelReport.txt"))),
            panel.GetPanelReport(QStringLiteral("Publisher: x\r\napplication NAME: ignored\r\n"
                                                "Application name: Tarnis CAM brenvik 3.2\r\n")));
}

TEST(QelPanelExport, TitlesWithoutABuildUpDropTheStoredStackupDrawing) {
  Recorded r;
  FakeDrawings fake(r, panelTitleFirstOption | panelTitleSecondOption);
  auto doc = exportPanel();
  TQelStepContainer& panel = panelOf(*doc);
  auto zip = zipWith({{QStringLiteral("StackupDrawing.pdf"), QByteArray("%PDF-old stackup")},
                      {QStringLiteral("PanelReport.txt"), QByteArray("old")}});
  // Titles without "CBD": no new stack-up drawing, and the stored one, of another build-up, goes.
  AddPanelDocumentsToZip(panel, *zip, QString(), QStringLiteral("STACKUPNAME=x"));
  EXPECT_EQ(r.stackupCalls, 0);
  EXPECT_FALSE(r.noDim);
  EXPECT_EQ(r.panelTitle.DrawingNr, QStringLiteral("PNL-"));  // tag 0
  // Without a tag the title loses its number line altogether, instead of starting with "0" or an
  // empty line.
  EXPECT_EQ(r.panelTitle.Title, panel.Name() + QStringLiteral("\r\n"));
  EXPECT_EQ(r.panelTitle.CreatedBy, QString());
  EXPECT_TRUE(member(*zip, QStringLiteral("StackupDrawing.pdf")).isEmpty());
  EXPECT_NE(member(*zip, QStringLiteral("PanelReport.txt")), QByteArray("old"));
  // Without titles the stored stack-up drawing is none of the export's business.
  auto kept = zipWith({{QStringLiteral("StackupDrawing.pdf"), QByteArray("%PDF-old stackup")}});
  AddPanelDocumentsToZip(panel, *kept, QString(), QString());
  EXPECT_EQ(member(*kept, QStringLiteral("StackupDrawing.pdf")), QByteArray("%PDF-old stackup"));
}

TEST(QelPanelExport, WithoutDrawingsTheReportStillGoesIn) {
  // An empty set leaves no drawing to call. It is put back by hand on the last line, so keep the
  // checks in between as EXPECT: a failing ASSERT would return early and leave later tests without
  // their hooks.
  const PanelDrawingHooks previous = setPanelDrawingHooks({});
  auto doc = exportPanel();
  auto zip = zipWith({{QStringLiteral("PanelDrawing.pdf"), QByteArray("%PDF-old panel")}});
  AddPanelDocumentsToZip(panelOf(*doc), *zip, QString(), QStringLiteral("CBD=4L"));
  // The stored drawing shows another panel: it goes although no new one can be drawn.
  EXPECT_TRUE(member(*zip, QStringLiteral("PanelDrawing.pdf")).isEmpty());
  EXPECT_FALSE(member(*zip, QStringLiteral("PanelReport.txt")).isEmpty());
  // The titles do name a CBD here, but without a hook there is nothing to draw it with.
  EXPECT_TRUE(member(*zip, QStringLiteral("StackupDrawing.pdf")).isEmpty());
  setPanelDrawingHooks(previous);
}

TEST(QelPanelExport, RouteDiametersRebuiltAgainstTheFlatContour) {
  auto doc = exportPanel();
  const std::unique_ptr<TQelStepItem> flat = panelOf(*doc).Flatten(false);
  // No member: none is made.
  auto bare = zipWith({{QStringLiteral("board.qel"), QByteArray("x")}});
  UpdateFresedimInZip(*bare, *flat);
  EXPECT_TRUE(member(*bare, QStringLiteral("fresedim.txt")).isEmpty());

  auto zip = zipWith({{QStringLiteral("fresedim.txt"), QByteArray("70=2.4\r\n71=1.6\r\n")}});
  UpdateFresedimInZip(*zip, *flat);
  const QString text = QString::fromLatin1(member(*zip, QStringLiteral("fresedim.txt")));
  EXPECT_TRUE(text.startsWith(QStringLiteral("70=2.4\r\n"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("71=")));  // no tool 71 on the flat contour

  // A contour without rout tools rebuilds to the empty table ("-1"): the stored member stays.
  TQelStepItem routless(nullptr);
  // The contour layer 256 exists but has no features, so the rebuild finds a contour and no tools
  // on it.
  routless.AddLayerItem(std::make_unique<TQelLayerItem>(256), QStringLiteral("contour.gbr"));
  auto kept = zipWith({{QStringLiteral("fresedim.txt"), QByteArray("70=2.4\r\n")}});
  UpdateFresedimInZip(*kept, routless);
  EXPECT_EQ(member(*kept, QStringLiteral("fresedim.txt")), QByteArray("70=2.4\r\n"));

  // Read back by the archive tools.
  const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
  const QString zipinfo = QStandardPaths::findExecutable(QStringLiteral("zipinfo"));
  // Asked for only now, so that the in-memory checks above run even where the tools are not
  // installed.
  if (unzip.isEmpty() || zipinfo.isEmpty()) QEL_PEER_MISSING("unzip");
  // Goes into the zip whose table was already replaced, so the tools read an archive that has been
  // changed several times. No fake is installed here, hence only names that need no drawing are
  // looked for below.
  AddPanelDocumentsToZip(panelOf(*doc), *zip, QString(), QString());
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("product.zip"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(zip->data());
  // Closing flushes what QFile still buffers; unzip opens the path as a separate process and could
  // otherwise see a cut-off archive.
  file.close();
  QProcess test;
  test.start(unzip, {QStringLiteral("-t"), path});
  // -1 waits without a limit, where Qt's default would give up after 30 seconds on a slow machine.
  ASSERT_TRUE(test.waitForFinished(-1));
  EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
  QProcess list;
  // With -1 zipinfo prints bare member names, one to a line, so the split below gives names that
  // can be compared exactly.
  list.start(zipinfo, {QStringLiteral("-1"), path});
  ASSERT_TRUE(list.waitForFinished(-1));
  const QStringList names = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_TRUE(names.contains(QStringLiteral("PanelReport.txt")));
  EXPECT_TRUE(names.contains(QStringLiteral("fresedim.txt")));
}
