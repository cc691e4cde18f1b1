/*
 * Checks the free functions that decide what the import window shows and asks: help paths and
 * texts, the delete command, captions, the start folder, the question about unsaved work, and the
 * route read from a tool. The mode, context and tool tests walk a table and call one function per
 * row, so a new case is a new row. Two tests need a setup: the folder test creates real
 * directories because existence on disk decides the answer, and the unsaved-work test queues
 * message answers that the calls use up in order.
 */
#include "camimport/ImportWindowRules.h"

#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// A graphic mode decides before the page does: gmPadstack on Files gives /padstack, not /files.
// With gmNone the page decides. An empty path stands for the bare /modules/import, which is the
// result for the Outline page without a mode and for gm356Align, which does not fall back to
// /files.
TEST(ImportWindowRules, QuickHelpPathPerModeAndPage) {
  // clang-format off
  const struct { TGraphicMode mode; ImportPage page; const char* path; } cases[] = {
      {gmNone, ImportPage::Files, "/files"},     {gmNone, ImportPage::Drills, "/tools"},
      {gmNone, ImportPage::Outline, ""},         {gmNone, ImportPage::Specs, "/specs"},
      {gmNone, ImportPage::Stats, "/stats"},     {gmNone, ImportPage::Options, "/opts"},
      {gmDrillAlign, ImportPage::Files, "/align"},        {gmRouteSelect, ImportPage::Outline, "/contour"},
      {gmPadstack, ImportPage::Files, "/padstack"},       {gmFiducial, ImportPage::Specs, "/fiducial"},
      {gmRemark, ImportPage::Files, "/remark"},           {gmPlaceBV, ImportPage::Files, "/prodno"},
      {gmPnPAlign, ImportPage::Files, "/alignpnp"},       {gmPlaceUL, ImportPage::Files, "/symbols"},
      {gmPlaceText, ImportPage::Drills, "/symbols"},      {gm356Align, ImportPage::Files, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.page));
    EXPECT_EQ(QuickHelpPath(c.mode, c.page),
              QStringLiteral("/modules/import") + QString::fromLatin1(c.path));
  }
}

// For gmNone, enabled follows the marks flag while the hint stays the same. The fiducial, remark,
// UL, RoHS and datamatrix modes are enabled even with marks false; gmPadstack, gmRouteSelect and
// gmPnPAlign are disabled with an empty hint although marks is true.
TEST(ImportWindowRules, DeleteCommandPerMode) {
  // clang-format off
  const struct { TGraphicMode mode; bool marks; bool enabled; const char* hint; } cases[] = {
      {gmNone, false, false, "Clear all Product/Batch number symbols"},
      {gmNone, true, true, "Clear all Product/Batch number symbols"},
      {gmPlaceBV, true, true, "Clear all Product/Batch number symbols"},
      {gmFiducial, false, true, "Clear all fiducial marks"},
      {gmRemark, false, true, "Clear all graphical remarks"},
      {gmPlaceUL, false, true, "Clear all UL marks"},
      {gmPlaceRoHS, false, true, "Clear all RoHS symbols"},
      {gmPlaceDataMatrix, false, true, "Clear all datamatrix symbols"},
      {gmPlaceText, true, true, "Clear all text symbols"},
      {gmPadstack, true, false, ""},
      {gmRouteSelect, true, false, ""},
      {gmPnPAlign, true, false, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    const DeleteCommand d = DeleteCommandFor(c.mode, c.marks);
    EXPECT_EQ(d.enabled, c.enabled);
    EXPECT_EQ(d.hint, QString::fromLatin1(c.hint));
  }
}

TEST(ImportWindowRules, QuickHelpTitles) {
  // clang-format off
  const struct { int context; const char* title; bool viewerText; } cases[] = {
      {1000, "Graphic viewer", true}, {2000, "Graphic viewer", true}, {2100, "Product/Batch number", false},
      {2611, "Graphic viewer", true}, {3000, "Visible layers", false}, {3500, "Visible layers", true},
      {4050, "Drill tools", false},   {4150, "Drill tools", false},    {4300, "Drill tools", false},
      {4400, "Drill tools", true},    {5100, "Select contour objects", false},
      {5200, "Select contour objects", true}, {7000, "File list", false}, {7020, "File list", true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    const QuickHelpText t = QuickHelpFor(c.context, QString());
    EXPECT_EQ(t.title, QString::fromLatin1(c.title));
    // Title and body are chosen separately: 3000 and 3500 share a title, but 3500 shows the viewer
    // text. Comparing both ways makes a row with viewerText false fail if its context falls back
    // to that text.
    EXPECT_EQ(t.html == ViewerHelpHtml(), c.viewerText);
  }
  EXPECT_EQ(QuickHelpFor(7010, QStringLiteral("<b>Files</b>")).html,
            QStringLiteral("<b>Files</b>"));
  EXPECT_TRUE(ViewerHelpHtml().contains(QStringLiteral("View from below:")));
}

TEST(ImportWindowRules, CaptionAndLinkModeTexts) {
  EXPECT_EQ(ImportCaptionBase(QStringLiteral("App"), false, false, 0, QString()),
            QStringLiteral("App Product Import"));
  EXPECT_EQ(ImportCaptionBase(QStringLiteral("App"), true, true, 1001, QStringLiteral("demo")),
            QStringLiteral("App Product Import BETA VERSION - License=1001 (demo)"));
  EXPECT_EQ(ImportCaptionBase(QStringLiteral("App"), false, true, 7, QString()),
            QStringLiteral("App Product Import - License=7"));
  // The name is trimmed before it is tested for empty, so two blanks leave the caption as it was.
  EXPECT_EQ(ImportCaption(QStringLiteral("B"), QStringLiteral("  ")), QStringLiteral("B"));
  EXPECT_EQ(ImportCaption(QStringLiteral("B"), QStringLiteral(" X ")),
            QStringLiteral("B   -   Product name: X"));
  // All three flags are set here, and ODB++ wins over name linking, which in turn wins over the
  // filter. A status text replaces the name-linking wording, while a filter name is built into its
  // text.
  EXPECT_EQ(LinkModeText(true, QStringLiteral("job"), true, {}, true, {}),
            QStringLiteral("ODB++: job"));
  EXPECT_EQ(LinkModeText(false, {}, true, {}, false, {}), QStringLiteral("Autolink by file names"));
  EXPECT_EQ(LinkModeText(false, {}, true, QStringLiteral("Names: 5 of 6"), false, {}),
            QStringLiteral("Names: 5 of 6"));
  EXPECT_EQ(LinkModeText(false, {}, false, {}, true, {}), QStringLiteral("Autolink by filter"));
  EXPECT_EQ(LinkModeText(false, {}, false, {}, true, QStringLiteral("Eagle")),
            QStringLiteral("Autolink: Eagle"));
  EXPECT_EQ(LinkModeText(false, {}, false, {}, false, {}), QStringLiteral("Autolink OFF"));
}

TEST(ImportWindowRules, DefaultFolderFallsBackToTheLastOne) {
  QTemporaryDir dir;
  const QString mru = dir.filePath(QStringLiteral("mru"));
  const QString fixed = dir.filePath(QStringLiteral("fixed"));
  QDir().mkpath(mru);
  QDir().mkpath(fixed);
  const QString start = dir.path(), docs = dir.path() + QStringLiteral("/");
  // The first argument picks the folder: 4 the fixed one, 3 the start folder, 2 the documents
  // folder, while 0 and 7 give the last used one. The result ends in a single slash, so docs,
  // which already has one, comes back unchanged.
  EXPECT_EQ(DefaultFolderFor(4, fixed, mru, start, docs), fixed + u'/');
  EXPECT_EQ(DefaultFolderFor(4, dir.filePath(QStringLiteral("gone")), mru, start, docs),
            mru + u'/');  // no longer there
  EXPECT_EQ(DefaultFolderFor(3, fixed, mru, start, docs), start + u'/');
  EXPECT_EQ(DefaultFolderFor(2, fixed, mru, start, docs), docs);
  EXPECT_EQ(DefaultFolderFor(7, fixed, mru, start, docs), mru + u'/');
  EXPECT_EQ(DefaultFolderFor(0, fixed, mru, start, docs), mru + u'/');
}

TEST(ImportWindowRules, UnsavedWorkQuestion) {
  EXPECT_FALSE(AskKeepUnsavedWork(false, true));  // nothing to keep: no question
  // The second button, mrFirstCommand + 1, keeps the work and gives true; mrFirstCommand gives it
  // up.
  ScriptedMessages messages{mrFirstCommand + 1, mrFirstCommand, mrCancel};
  EXPECT_TRUE(AskKeepUnsavedWork(true, true));
  EXPECT_FALSE(AskKeepUnsavedWork(true, false));
  EXPECT_TRUE(AskKeepUnsavedWork(true, false));  // a dismissed box keeps the work
  EXPECT_EQ(messages.requests()[1].buttons.value(1), QStringLiteral("&Cancel\r\nDo nothing"));
}

}  // namespace

// The route a tool of a read-back route layer stands for.
TEST(ImportWindowRules, RouteOfARouteLayersTool) {
  const struct {
    int dCode;
    int32_t size;
    int mode;
    bool plated;
    int32_t dia;
  } cases[] = {
      {90, 2400000, 0, false, 2400000},  // outer
      {94, 400000, 0, false, 1600000},   // a drawn 0.4 mm: the default cutter
      {80, 1000000, 1, false, 1000000},  // inner
      {89, 500000, 1, false, 500000},    // from 0.5 mm its own size
      {89, 499999, 1, false, 1600000},
      {95, 200000, 3, false, 200000},   // scoring keeps its own width
      {60, 2000000, 2, true, 2000000},  // plated track
      {69, 3000000, 2, true, 3000000},
      {70, 1000000, 2, false, 1000000},  // unplated track
      {75, 100000, 2, false, 1600000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dCode);
    // Sizes are in nanometres, and the last argument is the default cutter of 1.6 mm. It replaces
    // a size below 500000, so 499999 becomes 1600000 and 500000 stays; scoring, mode 3, is exempt
    // and keeps 200000.
    const ReadBackRoute r = RouteOfRouteTool(c.dCode, c.size, 1600000);
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.plated, c.plated);
    EXPECT_EQ(r.dia, c.dia);
  }
}
