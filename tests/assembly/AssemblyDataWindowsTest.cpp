// The assembly data windows offscreen: the component list frame, the pick-and-place dialogs and
// the BOM import dialog, driven through their controls.

#include "CompFixture.h"
#include "CutTexts.h"
#include "TestPaths.h"
#include "assembly/dlgBOMImport.h"
#include "assembly/dlgPnPExport.h"
#include "assembly/dlgPnPImport.h"
#include "assembly/fraCompList.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <tuple>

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
  EXPECT_TRUE(frame.tree()->topLevelItem(0)->isHidden() !=
              frame.tree()->topLevelItem(1)->isHidden());

  QWidget host;
  QTableWidget grid(&host);
  EXPECT_EQ(frame.BOM(0, grid), 9);
  EXPECT_EQ(grid.columnWidth(0), 0);
  EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Qty"));
  EXPECT_EQ(frame.BOM(10, grid), 8);
  EXPECT_GT(grid.columnWidth(0), 0);
}

// The status toggles hide a component or class once every row under it is hidden, whatever the
// rows showed before: a text filter applied earlier leaves no trace on the next result.
TEST(fraCompList, StatusTogglesHideWholeBranches) {
  struct Case {
    const char* name;
    std::function<void(TQelFeComponent& r1, TQelFeComponent& r2)> mark;
    QString earlierText;  // filtered by first, then cleared after the toggle is down
    int toggle;
    QStringList shown;
    bool r2Bottom = false;  // R2 on the bottom side, where the first codes are 4 higher
  };
  const QStringList chipOnly{QStringLiteral("IC"), QStringLiteral("OPA-1"), QStringLiteral("U1")};
  const QStringList r2AndChip =
      QStringList{QStringLiteral("Resistor"), QStringLiteral("RC-1"), QStringLiteral("R2")} +
      chipOnly;
  const Case cases[] = {
      {"BOM-approved component of two instances",
       [](TQelFeComponent& r1, TQelFeComponent& r2) {
         r1.SetOkBom(true);
         r2.SetOkBom(true);
       },
       QString(), 4, chipOnly},
      {"placement-approved component of two instances",
       [](TQelFeComponent& r1, TQelFeComponent& r2) {
         r1.SetOkPnp(true);
         r2.SetOkPnp(true);
       },
       QString(), 5, chipOnly},
      {"placement-approved instance beside one the text had hidden",
       [](TQelFeComponent& r1, TQelFeComponent&) { r1.SetOkPnp(true); }, QStringLiteral("U1"), 5,
       r2AndChip},
      {"do-not-place instance beside one the text had hidden",
       [](TQelFeComponent& r1, TQelFeComponent&) { r1.SetDNP(true); }, QStringLiteral("U1"), 2,
       r2AndChip},
      // btnPnP hides placed rows of either side; R1 is left out of the placement data.
      {"placed instances of both sides",
       [](TQelFeComponent& r1, TQelFeComponent&) { r1.SetPnP(false); }, QString(), 0,
       {QStringLiteral("Resistor"), QStringLiteral("RC-1"), QStringLiteral("R1")}, true},
      // btnNon hides the rows left out of the placement data, of either side.
      {"instances of both sides left out of the placement data",
       [](TQelFeComponent& r1, TQelFeComponent& r2) {
         r1.SetPnP(false);
         r2.SetPnP(false);
       },
       QString(), 1, chipOnly, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQelStepItem step(nullptr);
    TQelLayerItem& top = compLayer(step, false);
    TQelFeComponent& r1 = addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
    TQelFeComponent& r2 =
        addComp(c.r2Bottom ? compLayer(step, true) : top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"});
    addComp(top, {"U1", 4, 1, 0, "", "SO8", "OPA-1"});
    c.mark(r1, r2);
    TfraCompList frame;
    frame.Populate(step);
    if (!c.earlierText.isEmpty()) {
      frame.filterEdit()->setText(c.earlierText);
      frame.flushFilterTimer();
    }
    frame.toggle(c.toggle)->click();
    frame.filterEdit()->clear();
    QStringList shown;
    for (QTreeWidgetItemIterator it(frame.tree()); *it; ++it)
      if (!(*it)->isHidden()) shown << (*it)->text(0);
    EXPECT_EQ(shown, c.shown) << shown.join(QStringLiteral(", ")).toStdString();
  }
}

// "Show components" opens the classes one level, whatever was open before; a double click on a
// row hands the tree to the window, which reads the keys held at the press.
TEST(fraCompList, ShowComponentsAndDoubleClickWithTheKeysHeld) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"U1", 4, 1, 0, "", "SO8", "OPA-1"});
  TfraCompList frame;
  frame.resize(400, 500);
  frame.show();
  frame.Populate(step);
  QTreeWidget* tree = frame.tree();
  tree->expandAll();
  frame.findChild<QToolButton*>(QStringLiteral("btnExpComp"))->click();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* cls = tree->topLevelItem(i);
    SCOPED_TRACE(cls->text(0).toStdString());
    EXPECT_TRUE(cls->isExpanded());
    ASSERT_GT(cls->childCount(), 0);
    for (int k = 0; k < cls->childCount(); ++k) EXPECT_FALSE(cls->child(k)->isExpanded());
  }

  QObject* sender = nullptr;
  bool ctrlAtClick = false, altAtClick = false;
  frame.OnDblClick = [&](QObject* s) {
    sender = s;
    ctrlAtClick = frame.Ctrl();
    altAtClick = frame.Alt();
  };
  QTreeWidgetItem* comp = tree->topLevelItem(0)->child(0);
  const QPoint at = tree->visualItemRect(comp).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  EXPECT_EQ(sender, tree);
  EXPECT_TRUE(ctrlAtClick);
  EXPECT_FALSE(altAtClick);
  QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::AltModifier, at);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::AltModifier, at);
  EXPECT_FALSE(frame.Ctrl());
  EXPECT_TRUE(frame.Alt());
}

// The list in a side pane beside the board, as the assembly data manager lays it out: the pane
// starts at the least width the empty list asks for, then the components arrive. Part numbers,
// an alerted one in bold, a caption made of package and value and the rotations read whole in
// the tree once its branches are opened.
TEST(fraCompList, PartNumbersReadWholeInASidePane) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  const QString longest = QStringLiteral("STM32F030F4P6TR-EXTENDED-TEMP-RANGE");
  addComp(top, {"U1", 10, 10, 270, "", "TSSOP-20", "STM32F030F4P6TR-EXTENDED-TEMP-RANGE"});
  addComp(top, {"R1", 20, 10, 90, "10k", "0603", "RC0603FR-0710KL-ALERTED"}).SetAlert(true);
  addComp(top, {"C1", 30, 10, 0, "100n", "CAPACITOR CERAMIC 0603 X7R", ""});
  QSplitter window;
  auto* list = new TfraCompList(&window);
  auto* board = new QWidget(&window);
  board->setMinimumWidth(400);
  window.resize(1280, 800);
  window.setSizes({list->minimumSizeHint().width(), 1280});
  window.show();
  settle();
  const int empty = list->width();
  list->Populate(step);
  list->PropagateAlerts();
  settle();
  EXPECT_GT(list->width(), empty);
  const QStringList whole = cutTexts(window);
  EXPECT_TRUE(whole.isEmpty()) << whole.join('\n').toStdString();
  // The measure reads the rows: it finds the part number cut in a pane of the empty list's width.
  list->tree()->setMinimumWidth(0);
  window.setSizes({empty, 1280});
  settle();
  const QStringList cut = cutTexts(window);
  EXPECT_EQ(cut.filter(longest).size(), 1) << cut.join('\n').toStdString();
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

// A BOM text file "bom.txt" in dir; empty when it cannot be written.
QString writeBom(const QTemporaryDir& dir, const QByteArray& text) {
  const QString path = dir.filePath(QStringLiteral("bom.txt"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return {};
  return path;
}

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
  EXPECT_TRUE(script.asked.at(0).startsWith(
      QStringLiteral("The component locations do not appear to fit")));
  script.answers = {mrYes};
  dlg.okButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  TCompLayers lays;
  EXPECT_EQ(dlg.importInto(lays), 3);
  TQelFeComponent* r = dynamic_cast<TQelFeComponent*>(
      lays.Top->FSets.GetFeatureByDesig(QStringLiteral("R260"), true));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->Alert());
}

// A file of the bottom side alone: one table, no side column, no bottom mirroring (the stored
// bottom boxes do not apply), and the rows land on the bottom layer.
TEST(dlgPnPImport, BottomOnlyFileFillsOneTableForTheBottomLayer) {
  {
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("PnPImport"), QStringLiteral("Opposite"), true);
    ini.WriteBool(QStringLiteral("PnPImport"), QStringLiteral("FlipY"), true);
  }
  const auto forget = qScopeGuard([] {
    TIniFile ini(ConfigIniPath());
    ini.DeleteKey(QStringLiteral("PnPImport"), QStringLiteral("Opposite"));
    ini.DeleteKey(QStringLiteral("PnPImport"), QStringLiteral("FlipY"));
  });
  QBuffer text;
  text.setData("R1,10,5,30,B\nC2,20,8,90,T\n");
  text.open(QIODevice::ReadOnly);
  TdlgPnPImport dlg(nullptr, true);
  dlg.saveBox()->setChecked(false);
  dlg.SetFileStream(&text);
  PnPImportSettings s;
  s.Format.SepIndex = 1;
  s.Columns = {1, 0, 0, 0, 2, 3, 4, 5};  // a side column mapped all the same
  dlg.applySettings(s);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Pick and Place Data Import (bottom side)"));
  auto shown = [&dlg](const QString& caption) {
    for (const QWidget* w : dlg.findChildren<QWidget*>()) {
      const auto* label = qobject_cast<const QLabel*>(w);
      const auto* box = qobject_cast<const QAbstractButton*>(w);
      if ((label && label->text() == caption) || (box && box->text() == caption))
        return w->isVisible();
    }
    ADD_FAILURE() << caption.toStdString();
    return false;
  };
  EXPECT_TRUE(shown(QStringLiteral("XYR data")));
  for (const char* gone : {"Layer", "Rotate bottom opposite", "Flip bottom vertically",
                           "Bottom side data (if double-sided source)"})
    EXPECT_FALSE(shown(QString::fromUtf8(gone))) << gone;
  for (const QCheckBox* box : dlg.findChildren<QCheckBox*>())
    EXPECT_FALSE(box != dlg.saveBox() && box->isChecked()) << box->text().toStdString();
  EXPECT_FALSE(dlg.bottomGrid()->isVisible());

  // Both rows in the one table, the side column ignored; clockwise 30 is 330 as on the top.
  ASSERT_EQ(dlg.topGrid()->rowCount(), 3);
  EXPECT_EQ(dlg.bottomGrid()->rowCount(), 1);
  EXPECT_EQ(dlg.topGrid()->item(0, 0)->text(), QStringLiteral("R1"));
  EXPECT_EQ(dlg.topGrid()->item(0, 3)->text(), QStringLiteral("330"));
  EXPECT_EQ(dlg.topGrid()->item(1, 3)->text(), QStringLiteral("270"));

  // OK: a new bottom layer (4241) when the caller has none, else the caller's.
  TCompLayers none;
  EXPECT_EQ(dlg.importInto(none), 2);
  EXPECT_EQ(none.Top, nullptr);
  ASSERT_NE(none.Bottom, nullptr);
  EXPECT_EQ(none.Bottom->LayerID(), 4241);
  TQelStepItem step(nullptr);
  TCompLayers callers;
  callers.Bottom = &compLayer(step, true);
  EXPECT_EQ(dlg.importInto(callers), 0);
  EXPECT_EQ(callers.Top, nullptr);
  EXPECT_EQ(callers.NewBottom, nullptr);
  for (TCompLayers* lays : {&none, &callers}) {
    auto* r1 = dynamic_cast<TQelFeComponent*>(
        lays->Bottom->FSets.GetFeatureByDesig(QStringLiteral("R1"), true));
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->Location(), TQelPoint(10000000, 5000000));
    EXPECT_EQ(r1->Rot(), 330.0f);
    EXPECT_TRUE(r1->Bot());
    EXPECT_NE(lays->Bottom->FSets.GetFeatureByDesig(QStringLiteral("C2"), true), nullptr);
  }
}

TEST(dlgPnPExport, PreviewDuplicatesFilesAndProfiles) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bottom = compLayer(step, true);
  addComp(top, {"R1", 12.5, 3.25, 90, "10K", "0603"}).GuessStyle();
  addComp(bottom, {"C1", 1, 2, 0, "1u", "0805"}).GuessStyle();
  addComp(bottom, {"C2", 1, 2, 0, "1u", "0805"}).SetDNP(true);
  TdlgPnPExport dlg(nullptr, &top, &bottom);
  dlg.SetProdNr(QStringLiteral("12345"));
  dlg.SetPnPFormat(TPnPFormat());
  EXPECT_EQ(dlg.previewGrid()->rowCount(), 2);
  EXPECT_EQ(dlg.previewGrid()->horizontalHeaderItem(3)->text(), QStringLiteral("X (mm)"));
  EXPECT_EQ(dlg.previewGrid()->item(1, 5)->text(), QStringLiteral("0"));
  EXPECT_TRUE(dlg.okButton()->isEnabled());

  dlg.columnSpin(3)->setValue(3);  // Y onto X's column
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  EXPECT_FALSE(dlg.duplicateLabel()->isHidden());
  EXPECT_EQ(dlg.duplicateLabel()->text(),
            QStringLiteral("You may not assign more than one data type to the same column."));
  dlg.columnSpin(3)->setValue(4);
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  dlg.columnSpin(5)->setValue(0);  // no side column: files apart
  EXPECT_FALSE(dlg.combineBox()->isChecked());

  QTemporaryDir dir;
  const FileNameHandler was = setFileNameHandler([&](const FileNameRequest& r) {
    EXPECT_EQ(r.title, QStringLiteral("Export Pick and Place Data"));
    EXPECT_EQ(r.fileName, QStringLiteral("12345"));
    EXPECT_EQ(r.selectedFilter, 0);  // the remembered type: 1, XYR files
    if (r.filterIndex) *r.filterIndex = 1;
    return dir.filePath(QStringLiteral("12345.mnt"));
  });
  dlg.saveBox()->setChecked(false);
  dlg.okButton()->click();
  setFileNameHandler(was);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("12345Top.mnt"))));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("12345Bottom.mnt"))));
  EXPECT_EQ(dlg.PnPFormat().Filter, 2);

  // Edit mode: no preview rows, OK keeps the profile.
  TdlgPnPExport edit(nullptr, nullptr, nullptr);
  edit.SetEditMode(true);
  TPnPFormat f;
  f.ID = 3;
  f.UnitID = 3;
  edit.SetPnPFormat(f);
  EXPECT_TRUE(edit.okButton()->isEnabled());
  edit.okButton()->click();
  TPnPFormat back;
  back.Load(3);
  EXPECT_EQ(back.UnitID, 3);
}

// Typing in a side text starts one 600 ms single-shot timer; the preview keeps the old text until
// the timer runs out, then shows the new one.
TEST(dlgPnPExport, SideTextsRefreshThePreviewWhenTheTypingStops) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bottom = compLayer(step, true);
  addComp(top, {"R1", 12.5, 3.25, 90, "10K", "0603"});
  addComp(bottom, {"C1", 1, 2, 0, "1u", "0805"});
  TdlgPnPExport dlg(nullptr, &top, &bottom);
  dlg.SetPnPFormat(TPnPFormat());
  QTimer* timer = dlg.textTimer();
  EXPECT_EQ(timer->interval(), 600);
  EXPECT_TRUE(timer->isSingleShot());
  const auto sideCell = [&](int row) { return dlg.previewGrid()->item(row, 2)->text(); };
  for (const auto& [edit, row, was, typed] :
       {std::tuple{dlg.topTextEdit(), 0, "TOP", "Oben"},
        std::tuple{dlg.bottomTextEdit(), 1, "BOTTOM", "Unten"}}) {
    SCOPED_TRACE(typed);
    edit->selectAll();
    QTest::keyClicks(edit, QLatin1String(typed));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(sideCell(row), QLatin1String(was));
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));  // as when the 600 ms run out
    EXPECT_EQ(sideCell(row), QLatin1String(typed));
    EXPECT_FALSE(timer->isActive());
  }
}

namespace {

QRadioButton* radioButton(QWidget& w, const QString& text) {
  for (QRadioButton* b : w.findChildren<QRadioButton*>())
    if (b->text() == text) return b;
  ADD_FAILURE() << "no radio button " << text.toStdString();
  return nullptr;
}

}  // namespace

// What is chosen in the dialog is what the written file holds, line for line: rotation sense,
// bottom rotation rule, separator and quotes or fixed widths, side texts and header lines; the
// profile saved with it writes the same bytes again.
TEST(dlgPnPExport, TheChoicesReachTheWrittenFile) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bottom = compLayer(step, true);
  addComp(top, {"R1", 12.5, 3.25, 90, "10K", "0603"});
  addComp(bottom, {"C1", 20.75, 8.5, 90, "1u", "0805"});
  struct Case {
    const char* name;
    std::function<void(TdlgPnPExport&)> choose;
    QByteArray file;
  };
  const Case cases[] = {
      {"semicolons, double quotes, clockwise, header ending in a line break",
       [](TdlgPnPExport& d) {
         radioButton(d, QStringLiteral("CW (90°=East)"))->click();
         d.separatorList()->setCurrentIndex(2);
         d.quoteList()->setCurrentIndex(1);
         d.bottomTextEdit()->setText(QStringLiteral("BOT"));
         d.headerMemo()->setPlainText(QStringLiteral("Made by us\nSecond line\n"));
       },
       "Made by us\r\nSecond line\r\n"
       "\"R1\";\"TOP\";\"12.5\";\"3.25\";\"270\";\"10K 0603\"\r\n"
       "\"C1\";\"BOT\";\"20.75\";\"8.5\";\"90\";\"1u 0805\"\r\n"},
      {"blanks, apostrophes, bottom not turned opposite",
       [](TdlgPnPExport& d) {
         d.rotateBottomBox()->setChecked(false);
         d.separatorList()->setCurrentIndex(3);
         d.quoteList()->setCurrentIndex(2);
         d.topTextEdit()->setText(QStringLiteral("Top side"));
       },
       "'R1' 'Top side' '12.5' '3.25' '90' '10K 0603'\r\n"
       "'C1' 'BOTTOM' '20.75' '8.5' '90' '1u 0805'\r\n"},
      {"commas and parentheses, bottom turned opposite",
       [](TdlgPnPExport& d) {
         d.separatorList()->setCurrentIndex(1);
         d.quoteList()->setCurrentIndex(3);
       },
       "(R1),(TOP),(12.5),(3.25),(90),(10K 0603)\r\n"
       "(C1),(BOTTOM),(20.75),(8.5),(270),(1u 0805)\r\n"},
      {"exclamation marks, clockwise, bottom not turned opposite",
       [](TdlgPnPExport& d) {
         radioButton(d, QStringLiteral("CW (90°=East)"))->click();
         d.rotateBottomBox()->setChecked(false);
         d.separatorList()->setCurrentIndex(4);
       },
       "R1!TOP!12.5!3.25!270!10K 0603\r\n"
       "C1!BOTTOM!20.75!8.5!270!1u 0805\r\n"},
      {"fixed widths",
       [](TdlgPnPExport& d) {
         radioButton(d, QStringLiteral("Fixed-width"))->click();
         EXPECT_EQ(d.columnsLabel()->text(), QStringLiteral("Column widths"));
         EXPECT_TRUE(d.separatorList()->isHidden());
         QTableWidget* g = d.widthGrid();
         EXPECT_FALSE(g->isHidden());
         ASSERT_EQ(g->rowCount(), 6);
         const int widths[] = {4, 8, 8, 8, 5, 20};
         for (int r = 0; r < 6; ++r) {
           EXPECT_EQ(g->item(r, 0)->text(), QString::number(r + 1));
           g->item(r, 1)->setText(QString::number(widths[r]));
         }
       },
       // Positions and rotations right-aligned, texts left-aligned.
       "R1  TOP         12.5    3.25   9010K 0603            \r\n"
       "C1  BOTTOM     20.75     8.5  2701u 0805             \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdlgPnPExport dlg(nullptr, &top, &bottom);
    dlg.SetProdNr(QStringLiteral("12345"));
    dlg.SetPnPFormat(TPnPFormat());
    EXPECT_EQ(dlg.columnsLabel()->text(), QStringLiteral("Delimiters:"));
    c.choose(dlg);
    QTemporaryDir dir;
    const FileNameHandler was = setFileNameHandler([&](const FileNameRequest& r) {
      if (r.filterIndex) *r.filterIndex = 3;
      return dir.filePath(QStringLiteral("board.txt"));
    });
    dlg.okButton()->click();
    setFileNameHandler(was);
    QFile file(dir.filePath(QStringLiteral("board.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_EQ(written.toStdString(), c.file.toStdString());
    std::unique_ptr<QBuffer> bot;
    const std::unique_ptr<QBuffer> again = TdlgPnPExport::MakePnP(&top, &bottom, 0, bot);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data().toStdString(), written.toStdString());
  }
}

// The rotation sense and the column mode are two choices: a click on one pair leaves the other's
// choice as it was, and the profile keeps both.
TEST(dlgPnPExport, RotationSenseAndColumnModeAreChosenApart) {
  TdlgPnPExport edit(nullptr, nullptr, nullptr);
  edit.SetEditMode(true);
  TPnPFormat f;
  f.ID = 4;
  f.CCW = true;
  f.Fixed = false;
  edit.SetPnPFormat(f);
  QRadioButton *cw = radioButton(edit, QStringLiteral("CW (90°=East)")),
               *ccw = radioButton(edit, QStringLiteral("CCW (90°=West)"));
  QRadioButton *delim = radioButton(edit, QStringLiteral("Delimited")),
               *fixed = radioButton(edit, QStringLiteral("Fixed-width"));
  ASSERT_TRUE(cw && ccw && delim && fixed);
  EXPECT_TRUE(ccw->isChecked());
  EXPECT_TRUE(delim->isChecked());
  cw->click();
  EXPECT_TRUE(cw->isChecked());
  EXPECT_FALSE(ccw->isChecked());
  EXPECT_TRUE(delim->isChecked());
  fixed->click();
  EXPECT_TRUE(fixed->isChecked());
  EXPECT_FALSE(delim->isChecked());
  EXPECT_TRUE(cw->isChecked());
  edit.okButton()->click();
  TPnPFormat back;
  back.Load(4);
  EXPECT_FALSE(back.CCW);
  EXPECT_TRUE(back.Fixed);
}

// The save dialog opens on the file type chosen last; the type chosen now gives the extension
// whatever the name typed, and "All files" keeps the typed one. Top and bottom go to files apart.
TEST(dlgPnPExport, TheFileTypeChosenNamesTheFiles) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bottom = compLayer(step, true);
  addComp(top, {"R1", 12.5, 3.25, 90, "10K", "0603"}).GuessStyle();
  addComp(bottom, {"C1", 1, 2, 0, "1u", "0805"}).GuessStyle();
  const struct {
    int remembered;  // Filter before
    int chosen;      // 0-based type picked in the dialog
    const char* typed;
    const char* files;  // the two files written, without the side
  } cases[] = {
      {1, 1, "board", "board.mnt"},      // Mount files, no extension typed
      {4, 0, "board.txt", "board.xyr"},  // the type wins over the typed extension
      {2, 2, "board.mnt", "board.p_p"},
      {3, 3, "b.c.d", "b.c.txt"},
      {2, 4, "board.csv", "board.csv"},  // All files: the typed extension
      {5, 4, "board", "board"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TdlgPnPExport dlg(nullptr, &top, &bottom);
    dlg.SetProdNr(QStringLiteral("12345"));
    TPnPFormat f;
    f.Cols = {1, 6, 3, 4, 5, 0};
    f.Combine = false;
    f.Filter = c.remembered;
    dlg.SetPnPFormat(f);
    dlg.saveBox()->setChecked(false);
    QTemporaryDir dir;
    int preselected = -1;
    const FileNameHandler was = setFileNameHandler([&](const FileNameRequest& r) {
      preselected = r.selectedFilter;
      EXPECT_NE(r.filterIndex, nullptr);
      if (r.filterIndex) *r.filterIndex = c.chosen;
      return dir.filePath(QLatin1String(c.typed));
    });
    dlg.okButton()->click();
    setFileNameHandler(was);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(preselected, c.remembered - 1);
    EXPECT_EQ(dlg.PnPFormat().Filter, c.chosen + 1);
    const QFileInfo name(QLatin1String(c.files));
    const QString ext = name.suffix().isEmpty() ? QString() : QStringLiteral(".") + name.suffix();
    const QString base = dir.filePath(name.completeBaseName());
    QFile topFile(base + QStringLiteral("Top") + ext), botFile(base + QStringLiteral("Bottom") + ext);
    ASSERT_TRUE(topFile.open(QIODevice::ReadOnly)) << topFile.fileName().toStdString();
    ASSERT_TRUE(botFile.open(QIODevice::ReadOnly)) << botFile.fileName().toStdString();
    EXPECT_TRUE(topFile.readAll().startsWith("R1\t"));
    EXPECT_TRUE(botFile.readAll().startsWith("C1\t"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
  }
}

// "Top" and "Bottom" choose the sides both in the preview and in the files; a side left out
// neither shows nor is written, and "Combine" with one side writes that side alone under the
// plain name. Without a row to write there is nothing to accept.
TEST(dlgPnPExport, TheSideBoxesChooseWhatIsPreviewedAndWritten) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bottom = compLayer(step, true);
  addComp(top, {"R1", 12.5, 3.25, 90, "10K", "0603"});
  addComp(bottom, {"C1", 20.75, 8.5, 90, "1u", "0805"});
  const char* const topRow = "R1\tTOP\t12.5\t3.25\t90\t10K 0603\r\n";
  const char* const botRow = "C1\tBOTTOM\t20.75\t8.5\t270\t1u 0805\r\n";
  const struct {
    bool top, bottom, combine;
    QStringList preview;              // side and designator of each preview row
    QMap<QString, QByteArray> files;  // file name -> whole content
  } cases[] = {
      {true, false, false, {"T R1"}, {{"12345Top.txt", topRow}}},
      {false, true, false, {"B C1"}, {{"12345Bottom.txt", botRow}}},
      {true, false, true, {"T R1"}, {{"12345.txt", topRow}}},
      {false, true, true, {"B C1"}, {{"12345.txt", botRow}}},
      {true, true, true, {"T R1", "B C1"}, {{"12345.txt", QByteArray(topRow) + botRow}}},
      {false, false, true, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "top " << c.top << ", bottom " << c.bottom << ", combine " << c.combine);
    TdlgPnPExport dlg(nullptr, &top, &bottom);
    dlg.SetProdNr(QStringLiteral("12345"));
    dlg.SetPnPFormat(TPnPFormat());
    dlg.saveBox()->setChecked(false);
    dlg.combineBox()->setChecked(c.combine);
    dlg.topBox()->setChecked(c.top);
    dlg.bottomBox()->setChecked(c.bottom);
    QStringList preview;
    for (int r = 0; r < dlg.previewGrid()->rowCount(); ++r)
      preview << dlg.previewGrid()->item(r, 0)->text() + u' ' +
                     dlg.previewGrid()->item(r, 1)->text();
    EXPECT_EQ(preview, c.preview);
    EXPECT_EQ(dlg.okButton()->isEnabled(), !c.preview.isEmpty());
    if (c.preview.isEmpty()) continue;
    QTemporaryDir dir;
    const FileNameHandler was = setFileNameHandler([&](const FileNameRequest& r) {
      if (r.filterIndex) *r.filterIndex = 3;
      return dir.filePath(QStringLiteral("12345.txt"));
    });
    dlg.okButton()->click();
    setFileNameHandler(was);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(c.files.keys()));
    for (auto it = c.files.cbegin(); it != c.files.cend(); ++it) {
      QFile file(dir.filePath(it.key()));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
      EXPECT_EQ(file.readAll().toStdString(), it.value().toStdString());
    }
  }

  // Components that are not to be placed give no row either.
  TQelStepItem other(nullptr);
  TQelLayerItem& notPlaced = compLayer(other, false);
  addComp(notPlaced, {"R2", 1, 1, 0, "1K", "0402"}).SetDNP(true);
  addComp(notPlaced, {"R3", 2, 1, 0, "1K", "0402"}, false);
  TdlgPnPExport none(nullptr, &notPlaced, nullptr);
  none.SetPnPFormat(TPnPFormat());
  EXPECT_EQ(none.previewGrid()->rowCount(), 0);
  EXPECT_FALSE(none.okButton()->isEnabled());
}

// Cancelling the file question keeps the dialog open to choose again; nothing is written.
TEST(dlgPnPExport, CancellingTheFileNameKeepsTheDialogOpen) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  addComp(top, {"R1", 12.5, 3.25, 90, "10K", "0603"});
  TdlgPnPExport dlg(nullptr, &top, nullptr);
  dlg.SetProdNr(QStringLiteral("12345"));
  dlg.SetPnPFormat(TPnPFormat());
  dlg.saveBox()->setChecked(false);
  dlg.show();
  QTemporaryDir dir;
  int asked = 0;
  FileNameHandler was = setFileNameHandler([&](const FileNameRequest&) {
    ++asked;
    return QString();
  });
  dlg.okButton()->click();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  // Asked again, a name is given: now the file is written and the dialog closes.
  setFileNameHandler(
      [&](const FileNameRequest&) { return dir.filePath(QStringLiteral("12345.xyr")); });
  dlg.okButton()->click();
  setFileNameHandler(was);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("12345.xyr")});
}

// The fixed-width ruler as painted: one tick per character 7 pixels apart from x = 2, every tenth
// full height and the others from 7 pixels down, every fifth in the style's warning colour, and
// the numbers of every twentieth character starting 5 pixels left of the tick (8 from 100 on).
TEST(dlgPnPImport, FixedWidthRulerTicksAndNumbers) {
  TdlgPnPImport dlg(nullptr, false);
  PnPImportSettings fixed;
  fixed.Format.Fixed = true;
  dlg.applySettings(fixed);
  QWidget* ruler = dlg.ruler();
  ASSERT_NE(ruler, nullptr);
  dlg.resize(1600, 900);  // room for the hundredth character
  dlg.show();
  ASSERT_TRUE(ruler->isVisible());
  ASSERT_GE(ruler->width(), 720);
  QImage img(ruler->size(), QImage::Format_RGB32);
  ruler->render(&img);
  const QRgb ground = ruler->palette().color(QPalette::Window).rgb();
  const QRgb ink = ruler->palette().color(QPalette::WindowText).rgb();
  const QRgb fifth = warningTextColour(ruler->palette()).rgb();
  ASSERT_NE(ink, ground);
  ASSERT_NE(fifth, ink);
  const int bottom = img.height() - 1;
  const auto tickX = [](int ch) { return 2 + 7 * (ch - 1); };

  // clang-format off
  const struct { int ch; QRgb colour; bool full; } ticks[] = {
      {1, ink, false}, {4, ink, false}, {5, fifth, false}, {10, fifth, true},
      {15, fifth, false}, {23, ink, false}, {30, fifth, true}, {97, ink, false},
  };
  // clang-format on
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.ch);
    const int x = tickX(t.ch);
    EXPECT_EQ(img.pixel(x, bottom), t.colour);
    EXPECT_EQ(img.pixel(x, 7), t.colour);
    EXPECT_EQ(img.pixel(x, 6), t.full ? t.colour : ground);
    EXPECT_EQ(img.pixel(x, 0), t.full ? t.colour : ground);
    EXPECT_EQ(img.pixel(x + 1, bottom), ground) << "one pixel wide";
  }

  // A number's ink: the leftmost column in the rows above the short ticks that is not ground,
  // looked for up to 15 pixels left of its tick.
  const auto numberStart = [&](int ch) {
    for (int x = tickX(ch) - 15; x < tickX(ch); ++x)
      for (int y = 0; y < 7; ++y)
        if (img.pixel(x, y) != ground) return x - tickX(ch);
    return 0;
  };
  EXPECT_EQ(numberStart(10), 0) << "no number at the tenth character";
  for (const auto& [ch, left] : {std::pair{20, -5}, std::pair{40, -5}, std::pair{100, -8}}) {
    SCOPED_TRACE(ch);
    const int start = numberStart(ch);
    EXPECT_GE(start, left);          // never further left than the picture puts it
    EXPECT_LE(start, left + 2);      // a glyph's own side bearing at most
    EXPECT_EQ(img.pixel(tickX(ch), bottom), fifth) << "the tick stands below its number";
  }
}

// The dialog opens with the stored settings, also for a file whose lines name its columns: the
// user maps them, and closing with "Save settings" ticked stores what the dialog shows.
TEST(dlgPnPImport, StoredSettingsDescribeEvenAFileThatNamesItsColumns) {
  const QString iniPath = ConfigIniPath();
  QFile iniFile(iniPath);
  const QByteArray before = iniFile.open(QIODevice::ReadOnly) ? iniFile.readAll() : QByteArray();
  iniFile.close();
  const auto restore = qScopeGuard([&] {
    QFile f(iniPath);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(before);
  });
  PnPImportSettings stored;
  stored.Format.SepIndex = 1;  // ","
  stored.Convert.CCW = true;
  stored.Columns = {5, 0, 0, 0, 1, 1, 1, 0};
  {
    TIniFile ini(iniPath);
    stored.Save(ini, true);
  }
  QBuffer file;
  file.setData("Units: inch\nRefDes X Y Rot Side\nR1 0.4 0.8 90 Top\nC3 0.2 0.3 180 Bottom\n");
  file.open(QIODevice::ReadOnly);
  {
    TdlgPnPImport dlg(nullptr, false);
    dlg.SetFileStream(&file);
    const PnPImportSettings s = dlg.settings();
    EXPECT_EQ(s.Format.Hdr, 0);
    EXPECT_EQ(s.Format.SepIndex, 1);
    EXPECT_EQ(s.Convert.Unit, 0);
    EXPECT_EQ(s.Columns.Des, 5);
    EXPECT_EQ(s.Columns.X, 1);
    EXPECT_EQ(s.Columns.Rot, 1);
    EXPECT_EQ(s.Columns.Lay, 0);
    // The rotation choices as the user reads them, the stored one checked.
    QStringList rotations;
    QString checked;
    for (const QRadioButton* rb : dlg.findChildren<QRadioButton*>())
      if (rb->text().contains(QStringLiteral("90"))) {
        rotations << rb->text();
        if (rb->isChecked()) checked = rb->text();
      }
    rotations.sort();
    EXPECT_EQ(rotations,
              (QStringList{QStringLiteral("CCW (90°=West)"), QStringLiteral("CW (90°=East)")}));
    EXPECT_EQ(checked, QStringLiteral("CCW (90°=West)"));
    // Each line is one field at ",": no placement reads until the user describes the file.
    EXPECT_EQ(dlg.parsedGrid()->item(3, 0)->text(), QStringLiteral("R1 0.4 0.8 90 Top"));
    EXPECT_EQ(dlg.topGrid()->rowCount(), 1);
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    dlg.saveBox()->setChecked(true);
  }
  PnPImportSettings saved;
  saved.Load(TIniFile(iniPath), true);
  EXPECT_EQ(saved.Format.Hdr, 0);
  EXPECT_EQ(saved.Format.SepIndex, 1);
  EXPECT_EQ(saved.Convert.Unit, 0);
  EXPECT_EQ(saved.Columns.Des, 5);
  EXPECT_EQ(saved.Columns.Rot, 1);
}

TEST(dlgBOMImport, SheetsMappingAndTheirQuestions) {
  ScriptedAnswers script;
  TdlgBOMImport dlg;
  dlg.SetFileName(testDataDir() + QStringLiteral("/workbooks/books.xlsx"));
  ASSERT_EQ(dlg.sheetTabs()->count(), 3);
  EXPECT_EQ(dlg.sheetTabs()->tabText(1), QStringLiteral("Ω Numbers"));
  BomImport& b = dlg.Bom();
  // The analysis found the header row: its texts decide the kinds.
  EXPECT_EQ(b.SourceColumnOf(1), 1);
  EXPECT_EQ(b.SourceColumnOf(4), 2);
  EXPECT_EQ(dlg.headerRows()->value(), 1);
  EXPECT_TRUE(dlg.parseTimer()->isActive());
  script.answers = {mrNo};  // "R1 R2": not split at the blank
  dlg.flushTimer();
  EXPECT_EQ(script.asked.size(), 1);
  EXPECT_EQ(b.Parsed.at(1).at(1), QStringLiteral("R1 R2"));
  EXPECT_EQ(b.Parsed.at(1).at(4), QStringLiteral("4K7 Ω"));

  // A second "Designator" asks to unmap the first; a second "Value" does not.
  script.answers = {mrNo};
  dlg.mapColumn(3, QStringLiteral("&Designator"));
  EXPECT_EQ(b.SourceColumnOf(1), 1);
  script.answers = {mrYes};
  dlg.mapColumn(3, QStringLiteral("Designator"));
  EXPECT_EQ(b.SourceColumnOf(1), 3);
  EXPECT_EQ(script.asked.size(), 3);
  EXPECT_TRUE(script.asked.last().startsWith(
      QStringLiteral("Another column has already been mapped as the Designator")));
  dlg.mapColumn(5, QStringLiteral("Value"));
  EXPECT_EQ(script.asked.size(), 3);
  dlg.mapColumn(3, QStringLiteral("<none>"));
  EXPECT_EQ(b.SourceColumnOf(1), -1);

  // Another tab reloads the grid.
  dlg.sheetTabs()->setCurrentIndex(2);
  EXPECT_EQ(b.Source.cell(3, 3), QStringLiteral("far"));

  // A file that does not load names itself and keeps what was shown.
  QTemporaryDir dir;
  const QString bad = dir.filePath(QStringLiteral("broken.xlsx"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'));
  f.close();
  dlg.SetFileName(bad);
  EXPECT_TRUE(script.asked.last().contains(QStringLiteral("broken.xlsx")));
  EXPECT_EQ(dlg.sheetTabs()->count(), 3);
}

TEST(dlgBOMImport, StreamsUseAPrivateFileAndUsersFilesSurvive) {
  ScriptedAnswers script;
  QFile xlsx(testDataDir() + QStringLiteral("/workbooks/books.xlsx"));
  ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
  const QByteArray bytes = xlsx.readAll();
  QString written;
  {
    TdlgBOMImport dlg;
    QBuffer buf(const_cast<QByteArray*>(&bytes));
    buf.open(QIODevice::ReadOnly);
    dlg.SetStream(&buf);
    written = dlg.FileName();
    EXPECT_TRUE(dlg.FromOwnTempFile());
    EXPECT_TRUE(QFileInfo(written).fileName().startsWith(QStringLiteral("BOMstream-")));
    EXPECT_TRUE(written.endsWith(QStringLiteral(".xlsx")));
    EXPECT_TRUE(QFile::exists(written));
    dlg.reject();
  }
  EXPECT_FALSE(QFile::exists(written));

  // A user's own BOM in the temporary folder is shown and left alone.
  const QString mine = GetTempFolder() + QStringLiteral("/my-bom.xlsx");
  QFile::remove(mine);
  ASSERT_TRUE(QFile::copy(xlsx.fileName(), mine));
  {
    TdlgBOMImport dlg;
    dlg.SetFileName(mine);
    EXPECT_FALSE(dlg.FromOwnTempFile());
    dlg.reject();
  }
  EXPECT_TRUE(QFile::exists(mine));
  QFile::remove(mine);
  // Short streams are ignored.
  TdlgBOMImport dlg;
  QBuffer tiny;
  tiny.setData("R1\t10k\n");
  tiny.open(QIODevice::ReadOnly);
  dlg.SetStream(&tiny);
  EXPECT_TRUE(dlg.FileName().isEmpty());
}

TEST(dlgBOMImport, CorpusBomAppliesToTheImportedPlacements) {
  ScriptedAnswers script;
  QFile pnp(corpusDir() +
            QStringLiteral("/gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.csv"));
  ASSERT_TRUE(pnp.open(QIODevice::ReadOnly));
  PnPImportSettings s;
  s.Format.Hdr = 1, s.Format.SepIndex = 1, s.Format.QuoteIndex = 1;
  s.Convert.Unit = 3, s.Convert.CCW = true;
  s.Columns = {1, 11, 2, 0, 3, 4, 10, 9};
  const XyrTables t = BuildXyr(ParseSource(PnPSourceLines(pnp.readAll()), s.Format), 11, s.Columns,
                               s.Convert, true);
  TCompLayers lays;
  AddComponents(t.Top, lays, false);
  AddComponents(t.Bot, lays, true);

  TdlgBOMImport dlg;
  dlg.SetLayers(&lays, TQelPoint(0, 0));
  dlg.SetFileName(testDataDir() + QStringLiteral("/assembly/corpus-bom.xlsx"));
  BomImport& b = dlg.Bom();
  dlg.mapColumn(1, QStringLiteral("Designator"));
  dlg.mapColumn(2, QStringLiteral("Description"));
  dlg.mapColumn(3, QStringLiteral("Package"));
  dlg.headerRows()->setValue(1);  // three header words are too few for the analysis to be sure
  dlg.flushTimer();
  EXPECT_EQ(b.Parsed.size(), 281 + 2);  // a row per designator, the header and the empty last row
  script.answers = {mrYes, mrNo};       // save without a mounting style; do not copy the report
  dlg.okButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  auto* r260 = dynamic_cast<TQelFeComponent*>(
      lays.Top->FSets.GetFeatureByDesig(QStringLiteral("R260"), true));
  ASSERT_NE(r260, nullptr);
  EXPECT_EQ(r260->PkgName(), QStringLiteral("0805_REFL"));
  EXPECT_EQ(r260->PkgDescr(), QStringLiteral("1K 1%"));
  auto* c200 = dynamic_cast<TQelFeComponent*>(
      lays.Bottom->FSets.GetFeatureByDesig(QStringLiteral("C200"), true));
  ASSERT_NE(c200, nullptr);
  EXPECT_EQ(c200->PkgDescr(), QStringLiteral("100NF/50V"));
  // Every designator matched: the report had nothing to say.
  for (const QString& q : script.asked)
    EXPECT_FALSE(q.startsWith(QStringLiteral("Do you wish to copy")));
}

// The do-not-place panel names its suspects; OK reports designators found on one side only and,
// on Yes, leaves the report on the clipboard.
TEST(dlgBOMImport, DoNotPlacePanelAndTheReportOnTheClipboard) {
  ScriptedAnswers script;
  QTemporaryDir dir;
  const QString bom = writeBom(
      dir, "Designator\tManuf part #\tDescription\nC1\tCC-1\tCap\nR1\tRC-1\tnot fitted\nR2\tRC-2\tDNP\n");
  ASSERT_FALSE(bom.isEmpty());
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  addComp(top, {"C1", 5, 5});
  addComp(top, {"U9", 6, 6});
  TCompLayers lays;
  lays.Top = &top;
  TdlgBOMImport dlg;
  dlg.SetLayers(&lays, TQelPoint(0, 0));
  dlg.SetFileName(bom);
  dlg.mapColumn(1, QStringLiteral("Designator"));
  dlg.mapColumn(2, QStringLiteral("Manuf part #"));
  dlg.mapColumn(3, QStringLiteral("Description"));
  dlg.headerRows()->setValue(1);
  dlg.flushTimer();
  EXPECT_FALSE(dlg.dnpPanel()->isHidden());
  EXPECT_EQ(dlg.dnpPanel()->text(),
            QStringLiteral("The following component(s) look like they should not be placed. Please "
                           "enter \"True\" in the DNP column as necessary for: R1,R2"));

  QGuiApplication::clipboard()->clear();
  script.answers = {mrYes, mrYes};  // save without a mounting style; copy the report
  dlg.okButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  const QString report = QStringLiteral(
      "The following component designators were not found in the imported BOM data:\r\nU9\r\n\r\n\r\n"
      "The following designators in the imported BOM data were not found among existing "
      "components:\r\nR1\r\nR2");
  ASSERT_FALSE(script.asked.isEmpty());
  EXPECT_EQ(script.asked.last(),
            QStringLiteral("Do you wish to copy this message to the clipboard?\r\n") + report);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
}

TEST(dlgBOMImport, GridMenuCommands) {
  ScriptedAnswers script;
  QTemporaryDir dir;
  const QString csv = dir.filePath(QStringLiteral("bom.txt"));
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A layout that spreads one component over several rows.
  f.write(
      "Designator\tManuf part #\tManufacturer\tValue\nR1\tRC-1\tMaker A\t10k\n\t\tRB-1\tMaker "
      "B\nC1\tCC-1\tMaker C\t1u\n");
  f.close();
  TdlgBOMImport dlg;
  dlg.SetFileName(csv);
  dlg.rearrangeCells();
  BomImport& b = dlg.Bom();
  ASSERT_EQ(b.Source.rowCount(), 4);  // the kinds row and three records
  EXPECT_EQ(b.Source.cells.at(2),
            (QStringList{"2", "R1", "RC-1", "Maker A", "10k", "RB-1", "Maker B"}));
  EXPECT_EQ(b.Source.cells.at(3).at(1), QStringLiteral("C1"));
  dlg.mapColumn(1, QStringLiteral("Designator"));
  dlg.mapColumn(2, QStringLiteral("Manuf part #"));
  dlg.replaceInColumn(2, QStringLiteral("rc-"), QStringLiteral("RX-"));
  EXPECT_EQ(b.Source.cell(2, 2), QStringLiteral("RX-1"));
  EXPECT_EQ(b.Parsed.at(1).at(2), QStringLiteral("RX-1"));  // the header record stays ignored
  // Search and replace asks both texts in one box, the search text preset with the current cell.
  dlg.sourceGrid()->setCurrentCell(3, 2);
  int answer = QDialog::Rejected;
  QString title, preset;
  QStringList labels;
  dlg.execBox = [&](QDialog& box) {
    title = box.windowTitle();
    labels.clear();
    for (const QLabel* l : box.findChildren<QLabel*>()) labels << l->text();
    const QList<QLineEdit*> edits = box.findChildren<QLineEdit*>();
    if (edits.size() != 2) return int(QDialog::Rejected);
    preset = edits.at(0)->text();
    edits.at(0)->setText(QStringLiteral("cc-"));
    edits.at(1)->setText(QStringLiteral("CX-"));
    return answer;
  };
  dlg.searchAndReplace();
  EXPECT_EQ(title, QStringLiteral("Search and replace in selected column"));
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Search for:"), QStringLiteral("Replace with")}));
  EXPECT_EQ(preset, QStringLiteral("CC-1"));
  EXPECT_EQ(b.Source.cell(3, 2), QStringLiteral("CC-1"));  // cancelled
  answer = QDialog::Accepted;
  dlg.searchAndReplace();
  EXPECT_EQ(b.Source.cell(3, 2), QStringLiteral("CX-1"));
  // Parsed edits mark their rows once.
  dlg.fillColumn(*dlg.parsedGrid(), 4, QStringLiteral("x"));
  dlg.fillColumn(*dlg.parsedGrid(), 4, QStringLiteral("y"));
  EXPECT_TRUE(b.Parsed.at(2).at(0).endsWith(QStringLiteral("*")));
  EXPECT_FALSE(b.Parsed.at(2).at(0).endsWith(QStringLiteral("**")));
  EXPECT_EQ(b.Parsed.at(2).at(4), QStringLiteral("y"));
  const int rows = int(b.Parsed.size());
  dlg.deleteParsedRow(1);
  EXPECT_EQ(b.Parsed.size(), rows - 1);

  // "Change text in selected cells" offers the selection's top-left cell, whichever cell the
  // drag ended on, and fills every selected cell.
  QTableWidget* grid = dlg.sourceGrid();
  grid->setCurrentCell(3, 3);
  grid->clearSelection();
  grid->setRangeSelected(QTableWidgetSelectionRange(2, 2, 3, 3), true);
  QString offered;
  const TextHandler wasText = setTextHandler([&](const TextRequest& r) -> std::optional<QString> {
    offered = r.value;
    return QStringLiteral("X");
  });
  dlg.changeSelectedCells(*grid);
  setTextHandler(wasText);
  EXPECT_EQ(offered, QStringLiteral("RX-1"));
  for (const auto& [r, c] : {std::pair{2, 2}, {2, 3}, {3, 2}, {3, 3}})
    EXPECT_EQ(b.Source.cell(r, c), QStringLiteral("X")) << r << "," << c;
  EXPECT_EQ(b.Source.cell(2, 1), QStringLiteral("R1"));
}

// The hint bars read in a dark style as in the default one (a pale bar once kept the style's light
// text), and the options column shows "Clear stored settings" whole.
TEST(dlgBOMImport, HintBarsAreReadableAndButtonsWhole) {
  const QPalette before = QApplication::palette();
  const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
  QPalette dark = before;
  dark.setColor(QPalette::WindowText, QColor(0xe6e9ee));
  dark.setColor(QPalette::Window, QColor(0x2b3038));
  dark.setColor(QPalette::ToolTipBase, QColor(0x525c6c));
  dark.setColor(QPalette::ToolTipText, QColor(0xe6e9ee));
  for (const QPalette& palette : {before, dark}) {
    QApplication::setPalette(palette);
    TdlgBOMImport dlg;
    dlg.resize(1000, 700);
    dlg.show();
    const QList<QLabel*> bars = dlg.findChildren<QLabel*>(QStringLiteral("hintBar"));
    ASSERT_GE(bars.size(), 2);
    for (const QLabel* bar : bars) {
      const QString css = bar->styleSheet();
      const QRegularExpressionMatch bg =
          QRegularExpression(QStringLiteral("background:\\s*(#[0-9a-fA-F]{6})")).match(css);
      const QRegularExpressionMatch fg =
          QRegularExpression(QStringLiteral("(?<![-\\w])color:\\s*(#[0-9a-fA-F]{6})")).match(css);
      ASSERT_TRUE(bg.hasMatch()) << css.toStdString();
      // Without a colour of its own the bar's text takes the style's.
      const QColor text =
          fg.hasMatch() ? QColor(fg.captured(1)) : palette.color(QPalette::WindowText);
      EXPECT_GT(std::abs(qGray(text.rgb()) - qGray(QColor(bg.captured(1)).rgb())), 100)
          << css.toStdString();
    }
    const auto* clear = dlg.findChild<QPushButton*>(QStringLiteral("btnClearSettings"));
    ASSERT_TRUE(clear);
    EXPECT_GE(clear->width(), clear->sizeHint().width()) << clear->text().toStdString();
  }
}

TEST(AssemblyDataExecute, KnownLayoutsAndRefusedWarningsOpenNoDialog) {
  ScriptedAnswers script;
  QFile kicad(testDataDir() + QStringLiteral("/cadreaders/pnp/pptKicad.txt"));
  ASSERT_TRUE(kicad.open(QIODevice::ReadOnly));
  TCompLayers lays;
  EXPECT_EQ(TdlgPnPImport::Execute(kicad, lays, TQelPoint(100000000, 100000000), false, false), 3);
  EXPECT_TRUE(lays.NewTop && lays.NewBottom);
  EXPECT_TRUE(script.asked.isEmpty());

  // No placement data yet: the warning comes first, and No ends the import.
  TCompLayers none;
  QString fn = QStringLiteral("x");
  script.answers = {mrNo};
  EXPECT_EQ(TdlgBOMImport::Execute(nullptr, none, TQelPoint(0, 0), fn, false), -1);
  EXPECT_TRUE(fn.isEmpty());
  ASSERT_EQ(script.asked.size(), 1);
  EXPECT_TRUE(
      script.asked.at(0).startsWith(QStringLiteral("You have not imported Pick and Place data.")));
  // An undefined outline asks next.
  script.answers = {mrNo};
  EXPECT_EQ(TdlgBOMImport::Execute(nullptr, lays, TQelPoint(INT32_MAX, 0), fn, false), -1);
  EXPECT_TRUE(script.asked.last().startsWith(
      QStringLiteral("You have not defined the outline (contour) of the board.")));
}

// A file no known layout takes opens the dialog, also one shaped like this program's own export:
// a customer's file of that shape in inches is placed where the user's unit puts it. Closing
// the dialog otherwise gives -1 and no layer.
TEST(AssemblyDataExecute, AFileShapedLikeTheExportOpensTheDialog) {
  ScriptedAnswers script;
  const QByteArray inches = "R1\tTOP\t0.5\t0.3\t90\tResistor\nC2\tBOTTOM\t1.5\t0.8\t0\tCap\n";
  ASSERT_TRUE(IsOwnPnPExport(PnPSourceLines(inches)));
  QString title;
  QTimer user;
  const auto answer = [&](bool ok) {
    user.disconnect();
    QObject::connect(&user, &QTimer::timeout, [&user, &title, ok] {
      auto* dlg = qobject_cast<TdlgPnPImport*>(QApplication::activeModalWidget());
      if (!dlg) return;
      user.stop();
      title = dlg->windowTitle();
      dlg->saveBox()->setChecked(false);
      if (!ok) return dlg->reject();
      PnPImportSettings s;
      s.Convert.Unit = 1;  // inch
      s.Convert.CCW = true;
      s.Columns = {1, 6, 0, 0, 3, 4, 5, 2};
      dlg->applySettings(s);
      dlg->okButton()->click();
    });
    user.start(0);
  };
  const TQelPoint board(30000000, 20000000);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "cancelled");
    QBuffer file;
    file.setData(inches);
    file.open(QIODevice::ReadOnly);
    TCompLayers lays;
    title.clear();
    answer(ok);
    EXPECT_EQ(TdlgPnPImport::Execute(file, lays, board, false, false), ok ? 3 : -1);
    EXPECT_EQ(title, QStringLiteral("Pick and Place Data Import"));
    if (!ok) {
      EXPECT_FALSE(lays.NewTop || lays.NewBottom);
      continue;
    }
    ASSERT_TRUE(lays.NewTop && lays.NewBottom);
    auto* r1 = dynamic_cast<TQelFeComponent*>(
        lays.NewTop->FSets.GetFeatureByDesig(QStringLiteral("R1"), true));
    auto* c2 = dynamic_cast<TQelFeComponent*>(
        lays.NewBottom->FSets.GetFeatureByDesig(QStringLiteral("C2"), true));
    ASSERT_TRUE(r1 && c2);
    EXPECT_EQ(r1->Location(), TQelPoint(12700000, 7620000));
    EXPECT_EQ(r1->Rot(), 90.0f);
    EXPECT_EQ(c2->Location(), TQelPoint(38100000, 20320000));
  }
  EXPECT_TRUE(script.asked.isEmpty());  // the spread fits the board: no unit question
}

// Past the dialog: the result names the layer the import made, and fn the file the BOM came from,
// empty for a stream (the dialog's own copy of it is no file of the user's).
TEST(dlgBOMImport, ExecuteGivesTheLayerMadeAndTheFileRead) {
  ScriptedAnswers script;
  const QByteArray bom =
      "Designator\tManuf part #\tDescription\nC1\tCC-1\tCeramic capacitor 100n\n"
      "R1\tRC-1\tThick film resistor 10k\nR2\tRC-2\tThick film resistor 4k7\n";
  // Once shown, the dialog gets its columns mapped and OK pressed, as a user would. (Loading lets
  // pending events run, so the dialog is looked for until it is the modal window.)
  QTimer user;
  const auto mapAndAccept = [&user] {
    user.disconnect();
    QObject::connect(&user, &QTimer::timeout, [&user] {
      auto* dlg = qobject_cast<TdlgBOMImport*>(QApplication::activeModalWidget());
      if (!dlg) return;
      user.stop();
      dlg->saveBox()->setChecked(false);
      dlg->mapColumn(1, QStringLiteral("Designator"));
      dlg->mapColumn(2, QStringLiteral("Manuf part #"));
      dlg->mapColumn(3, QStringLiteral("Description"));
      dlg->headerRows()->setValue(1);
      dlg->flushTimer();
      dlg->okButton()->click();
    });
    user.start(0);
  };
  const auto mpnOf = [](TQelLayerItem* layer, const char* des) {
    auto* c = dynamic_cast<TQelFeComponent*>(
        layer->FSets.GetFeatureByDesig(QString::fromLatin1(des), true));
    return c ? c->ManufPN() : QStringLiteral("(missing)");
  };

  // A stream, no placement data yet: the BOM makes the top layer.
  {
    QBuffer stream;
    stream.setData(bom);
    stream.open(QIODevice::ReadOnly);
    TCompLayers lays;
    QString fn = QStringLiteral("x");
    script.answers = {mrYes, mrYes, mrNo};  // go on without placements; no mounting style; no copy
    mapAndAccept();
    EXPECT_EQ(TdlgBOMImport::Execute(&stream, lays, TQelPoint(0, 0), fn, false), 1);
    EXPECT_TRUE(fn.isEmpty()) << fn.toStdString();
    ASSERT_TRUE(lays.NewTop);
    EXPECT_EQ(lays.Top, lays.NewTop.get());
    EXPECT_FALSE(lays.Bottom);
    EXPECT_EQ(mpnOf(lays.Top, "R2"), QStringLiteral("RC-2"));
  }

  // No stream: the file the user chose is read and named; the caller's layer is used.
  QTemporaryDir dir;
  const QString path = writeBom(dir, bom);
  ASSERT_FALSE(path.isEmpty());
  const FileNameHandler was = setFileNameHandler([&](const FileNameRequest&) { return path; });
  const auto restore = qScopeGuard([&] { setFileNameHandler(was); });
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  for (const char* des : {"C1", "R1", "R2"}) addComp(top, {des, 5, 5});
  TCompLayers lays;
  lays.Top = &top;
  QString fn;
  script.answers = {mrYes, mrYes, mrNo};  // go on without an outline; no mounting style; no copy
  mapAndAccept();
  EXPECT_EQ(TdlgBOMImport::Execute(nullptr, lays, TQelPoint(INT32_MAX, 0), fn, false), 0);
  EXPECT_EQ(fn, path);
  EXPECT_FALSE(lays.NewTop);
  EXPECT_EQ(mpnOf(&top, "R1"), QStringLiteral("RC-1"));
}

TEST(dlgBOMImport, StoredMappingLabelsColumnsUnlessAHeaderDecides) {
  ScriptedAnswers script;
  const QString section = QStringLiteral("BOMImport");
  {
    // Column 1 holds words content analysis gives no kind: only the stored mapping names it.
    TIniFile ini(ConfigIniPath());
    BomImport::EraseSettings(ini);
    ini.WriteString(section, QStringLiteral("DesCol"), QStringLiteral("3"));
    ini.WriteString(section, QStringLiteral("DescCol"), QStringLiteral("1"));
  }
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.txt"));
  QFile f(plain);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Thick film resistor\t0603\tR1\nCeramic capacitor\t0805\tC1\n");
  f.close();
  TdlgBOMImport dlg;
  dlg.saveBox()->setChecked(false);
  dlg.SetFileName(plain);
  EXPECT_EQ(dlg.Bom().SourceColumnOf(1), 3);
  EXPECT_EQ(dlg.Bom().SourceColumnOf(6), 1);
  dlg.flushTimer();
  EXPECT_EQ(dlg.Bom().Parsed.at(1).at(1), QStringLiteral("R1"));
  EXPECT_EQ(dlg.Bom().Parsed.at(1).at(6), QStringLiteral("Thick film resistor"));

  const QString headed = dir.filePath(QStringLiteral("headed.txt"));
  QFile h(headed);
  ASSERT_TRUE(h.open(QIODevice::WriteOnly));
  h.write("Qty\tValue\tPackage\tDesignator\tDescription\n2\t10k\t0603\tR1,R2\tResistor\n");
  h.close();
  dlg.SetFileName(headed);
  EXPECT_EQ(dlg.Bom().SourceColumnOf(1), 4);
  EXPECT_EQ(dlg.Bom().SourceColumnOf(4), 2);
  EXPECT_EQ(dlg.Bom().SourceColumnOf(6), 5);

  // Saved with its header row counted as ignored ("Hdr" 1), the same file imported again starts
  // below the header: the stored mapping must survive that import and the next save.
  dlg.saveBox()->setChecked(true);
  dlg.close();
  EXPECT_EQ(TIniFile(ConfigIniPath()).ReadInteger(section, QStringLiteral("Hdr"), 0), 1);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TdlgBOMImport again;
    again.saveBox()->setChecked(true);
    again.SetFileName(headed);
    EXPECT_EQ(again.Bom().SourceColumnOf(1), 4);
    EXPECT_EQ(again.Bom().SourceColumnOf(6), 5);
    again.close();
    EXPECT_EQ(TIniFile(ConfigIniPath()).ReadString(section, QStringLiteral("DescCol"), QString()), QStringLiteral("5"));
  }
  // A dialog closed before any sheet was shown leaves the stored mapping alone.
  {
    TdlgBOMImport empty;
    empty.saveBox()->setChecked(true);
    empty.close();
  }
  EXPECT_EQ(TIniFile(ConfigIniPath()).ReadString(section, QStringLiteral("DesCol"), QString()),
            QStringLiteral("4"));
}

// Without a mounting column the two radio groups give the styles: the connector one for J, P and CN.
TEST(dlgBOMImport, MountStyleRadioGroups) {
  ScriptedAnswers script;
  QTemporaryDir dir;
  const QString csv = writeBom(dir, "Designator\tValue\nJ1\tHDR\nR1\t10k\n");
  ASSERT_FALSE(csv.isEmpty());
  TdlgBOMImport dlg;
  dlg.saveBox()->setChecked(false);
  dlg.SetFileName(csv);
  dlg.mapColumn(1, QStringLiteral("Designator"));
  QMap<QString, QList<QRadioButton*>> groups;
  for (QGroupBox* g : dlg.findChildren<QGroupBox*>()) groups.insert(g->title(), g->findChildren<QRadioButton*>());
  for (const char* title : {"Default mount style", "Connector mount style"}) {
    SCOPED_TRACE(title);
    const QList<QRadioButton*> buttons = groups.value(QString::fromLatin1(title));
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons.at(0)->text(), QStringLiteral("SMD"));
    EXPECT_EQ(buttons.at(1)->text(), QStringLiteral("TH"));
    EXPECT_EQ(buttons.at(2)->text(), QStringLiteral("None"));
    EXPECT_TRUE(buttons.at(2)->isChecked());
  }
  groups.value(QStringLiteral("Default mount style")).at(0)->setChecked(true);
  groups.value(QStringLiteral("Connector mount style")).at(1)->setChecked(true);
  EXPECT_TRUE(dlg.parseTimer()->isActive());
  dlg.replaceInColumn(2, QStringLiteral("10k"), QStringLiteral("10K"));  // rebuilds at once
  const BomImport& b = dlg.Bom();
  ASSERT_GE(b.Parsed.size(), 3);
  EXPECT_EQ(b.Parsed.at(1).at(7), QStringLiteral("TH"));   // J1
  EXPECT_EQ(b.Parsed.at(2).at(7), QStringLiteral("SMD"));  // R1
}

TEST(dlgBOMImport, PastedRowsAreInsertedAndSelected) {
  ScriptedAnswers script;
  QTemporaryDir dir;
  const QString csv =
      writeBom(dir, "Designator\tManuf part #\tManufacturer\tValue\nR1\tRC-1\tMaker A\t10k\nC1\tCC-1\tMaker C\t1u\n");
  ASSERT_FALSE(csv.isEmpty());
  TdlgBOMImport dlg;
  dlg.saveBox()->setChecked(false);
  dlg.SetFileName(csv);
  dlg.pasteRows(2, QStringLiteral("R7\tRC-7\tMaker A\t4k7\r\nR8\tRC-8\tMaker A\t1k\r\n"));
  const BomGrid& g = dlg.Bom().Source;
  ASSERT_EQ(g.rowCount(), 6);
  EXPECT_EQ(g.cell(3, 1), QStringLiteral("R7"));
  EXPECT_EQ(g.cell(4, 4), QStringLiteral("1k"));
  EXPECT_EQ(g.cell(5, 1), QStringLiteral("C1"));
  QList<int> selected;
  for (const QTableWidgetSelectionRange& r : dlg.sourceGrid()->selectedRanges())
    for (int row = r.topRow(); row <= r.bottomRow(); ++row) selected << row;
  EXPECT_EQ(selected, (QList<int>{3, 4}));
  dlg.flushTimer();
  bool found = false;
  for (const QStringList& row : dlg.Bom().Parsed) found = found || (row.size() > 1 && row.at(1) == QStringLiteral("R8"));
  EXPECT_TRUE(found);
}

// No source column grows past a quarter of the workbook's width, however narrow it is; shorter
// columns keep their fitted width.
TEST(dlgBOMImport, ColumnsAreCappedAtAQuarterOfTheWorkbook) {
  ScriptedAnswers script;
  QTemporaryDir dir;
  const QString csv =
      writeBom(dir, "Designator\tDescription\nR1\t" + QByteArray(300, 'W') + "\nR2\tshort\n");
  ASSERT_FALSE(csv.isEmpty());
  TdlgBOMImport dlg;
  dlg.saveBox()->setChecked(false);
  dlg.SetFileName(csv);
  dlg.show();
  QTableWidget* grid = dlg.sourceGrid();
  for (const int width : {200, 800}) {
    grid->resize(width, grid->height());
    dlg.LoadSheet();
    EXPECT_EQ(grid->columnWidth(2), width / 4) << width;
    EXPECT_LT(grid->columnWidth(0), width / 4) << width;
  }
}
