// The assembly data windows offscreen: the component list frame, the pick-and-place dialogs and
// the BOM import dialog, driven through their controls.

#include "assembly/dlgPnPImport.h"
#include "assembly/fraCompList.h"

#include "CompFixture.h"
#include "TestPaths.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

TEST(fraCompList, FilterTimerTogglesCountersAndGrid) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"C1", 3, 1, 0, "1u", "0805", "CC-1"}).SetDNP(true);
  TfraCompList frame;
  frame.Populate(step);
  EXPECT_EQ(frame.tree()->topLevelItemCount(), 2);
  EXPECT_EQ(frame.counterLabel(QStringLiteral("lblTopL"))->text(), QStringLiteral("2"));
  EXPECT_EQ(frame.counterLabel(QStringLiteral("lblTotL"))->text(), QStringLiteral("3"));
  EXPECT_EQ(frame.counterLabel(QStringLiteral("lblTopA"))->text(), QStringLiteral("0"));

  // The filter waits for the timer; a test fires it rather than waiting.
  frame.filterEdit()->setText(QStringLiteral("R2"));
  EXPECT_TRUE(frame.filterTimer()->isActive());
  EXPECT_FALSE(frame.tree()->topLevelItem(1)->isHidden());
  frame.flushFilterTimer();
  int shown = 0;
  for (int i = 0; i < frame.tree()->topLevelItemCount(); ++i)
    shown += frame.tree()->topLevelItem(i)->isHidden() ? 0 : 1;
  EXPECT_EQ(shown, 1);
  ASSERT_NE(frame.FocusedComp(), nullptr);
  EXPECT_EQ(frame.FocusedComp()->Des(), QStringLiteral("R2"));
  // Emptying the text filters at once.
  frame.filterEdit()->clear();
  EXPECT_FALSE(frame.filterTimer()->isActive());
  frame.toggle(2)->click();  // btnDNP
  EXPECT_TRUE(frame.tree()->topLevelItem(0)->isHidden() != frame.tree()->topLevelItem(1)->isHidden());

  QWidget host;
  QTableWidget grid(&host);
  EXPECT_EQ(frame.BOM(0, grid), 9);
  EXPECT_EQ(grid.columnWidth(0), 0);
  EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Qty"));
  EXPECT_EQ(frame.BOM(10, grid), 8);
  EXPECT_GT(grid.columnWidth(0), 0);
}

namespace {

struct ScriptedAnswers {
  QStringList asked;
  QList<int> answers;
  MessageHandler was;
  ScriptedAnswers() {
    was = setMessageHandler([this](const MessageRequest& r) {
      asked << r.text;
      return answers.isEmpty() ? mrNo : answers.takeFirst();
    });
  }
  ~ScriptedAnswers() { setMessageHandler(was); }
};

}  // namespace

TEST(dlgPnPImport, CorpusFileMappedSkippedRowsAndUnitQuestion) {
  QFile f(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  TdlgPnPImport dlg(nullptr, false);
  dlg.SetFileStream(&f);
  dlg.SetAlerts(true);
  PnPImportSettings s;
  s.Format.Hdr = 1, s.Format.SepIndex = 1, s.Format.QuoteIndex = 1;
  s.Convert.Unit = 3, s.Convert.CCW = true;
  s.Columns = {1, 11, 2, 0, 3, 4, 10, 9};
  dlg.applySettings(s);
  EXPECT_EQ(dlg.topGrid()->rowCount(), 280);  // 279 rows and the empty last one
  EXPECT_EQ(dlg.bottomGrid()->rowCount(), 4);
  EXPECT_EQ(dlg.parsedGrid()->item(0, 0)->text(), QStringLiteral("Des"));
  EXPECT_EQ(dlg.parsedGrid()->item(0, 8)->text(), QStringLiteral("Layer"));
  EXPECT_TRUE(dlg.skippedLabel()->isHidden());
  EXPECT_TRUE(dlg.okButton()->isEnabled());

  // Mapping X to the side column skips every row, and says how many.
  s.Columns.X = 9;
  dlg.applySettings(s);
  EXPECT_FALSE(dlg.skippedLabel()->isHidden());
  EXPECT_TRUE(dlg.skippedLabel()->text().startsWith(QStringLiteral("282 row(s)")));
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  s.Columns.X = 3;
  dlg.applySettings(s);

  // Tick R260's alert box by clicking column 0.
  int r260 = -1;
  for (int r = 0; r < dlg.topGrid()->rowCount(); ++r)
    if (dlg.topGrid()->item(r, 0)->text() == QLatin1String("R260")) r260 = r;
  ASSERT_GE(r260, 0);
  emit dlg.topGrid()->cellClicked(r260, 0);

  // A 10 mm board cannot hold a 90 mm spread: the unit question decides.
  dlg.SetStepSize(10, 10);
  ScriptedAnswers script;
  script.answers = {mrNo};
  dlg.okButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  ASSERT_EQ(script.asked.size(), 1);
  EXPECT_TRUE(script.asked.at(0).startsWith(QStringLiteral("The component locations do not appear to fit")));
  script.answers = {mrYes};
  dlg.okButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  TCompLayers lays;
  EXPECT_EQ(dlg.importInto(lays), 3);
  TQelFeComponent* r = dynamic_cast<TQelFeComponent*>(lays.Top->FSets.GetFeatureByDesig(QStringLiteral("R260"), true));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->Alert());
}
