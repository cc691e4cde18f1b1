// The panel editor window offscreen over the corpus' hellboard: captions and modes, the
// remembered settings, the application id it borrows, panelizing and rebuilding from the panel
// page, the command states, and an add that fails without losing the panel.

#include "paneleditor/QelMainForm.h"

#include "TestPaths.h"
#include "WindowFit.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "panel/PanelPublishRules.h"
#include "panel/PanelTestKit.h"
#include "panel/QelManipulations.h"
#include "paneleditor/ProdChooserModel.h"
#include "paneleditor/QelLogin.h"
#include "paneleditor/QelPublishForm.h"
#include "paneleditor/QelRadioGroup.h"
#include "paneleditor/ToolBarMenu.h"
#include "paneleditor/dlgAutoPanel.h"
#include "paneleditor/dlgBatchCntnrSetup.h"
#include "paneleditor/dlgChooseCoupon.h"
#include "paneleditor/dlgPanelSettings.h"
#include "paneleditor/fraProdChooser.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "server/ServerProcess.h"
#include "viewer/fraQelVwr.h"
#include "widgets/DocumentRegistry.h"
#include "widgets/dlgAnnotField.h"
#include "widgets/dmToolBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const char* const kPageActionNames[8] = {
    "ActionInsertPanel", "ActionInsertTabs",     "ActionInsertFiducials",    "ActionInsertHoles",
    "ActionInsertText",  "ActionInsertBadMarks", "ActionInsertSpecialMasks", "ActionInsertCoupon"};

// Opens the corpus' hellboard (its layers zipped, as a customer's archive comes) into a board.
void openHellboard(std::unique_ptr<TQelBoard>& board, const QString&) {
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const QString& name :
       dir.entryList({QStringLiteral("*.gbr"), QStringLiteral("*.cnc")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) zip.Add(name, f.readAll());
  }
  QBuffer stream;
  stream.setData(zip.Commit());
  stream.open(QIODevice::ReadWrite);
  static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("hellboard.zip"), stream, false,
                                             QString(), fpNonGraphic, QString(), 0));
}

class PanelEditor : public testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    setAppPathsRootForTesting(fRoot.path());
    QFile::remove(ConfigIniPath());
    fAccess.SetOfflineMode(true);  // logged in without a server
  }
  std::unique_ptr<TFormMain> makeForm() {
    auto form = std::make_unique<TFormMain>(&fAccess);
    form->SetProductFetcher(openHellboard);
    return form;
  }
  // A window with the hellboard opened and panelized x by y.
  std::unique_ptr<TFormMain> panelized(int x, int y) {
    auto form = makeForm();
    form->FormShow();
    form->AddProductToPanel(form.get(), QStringLiteral("hellboard"), 0, 0);
    spin("NumberBoxInstancesX", *form)->setValue(x);
    spin("NumberBoxInstancesY", *form)->setValue(y);
    form->Action(QStringLiteral("ActionPanelize"))->trigger();
    return form;
  }
  static QSpinBox* spin(const char* name, const TFormMain& form) {
    return form.findChild<QSpinBox*>(QString::fromLatin1(name));
  }
  static QDoubleSpinBox* number(const char* name, const TFormMain& form) {
    return form.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
  }
  static TQelStepContainer* panelOf(const TFormMain& form) {
    return dynamic_cast<TQelStepContainer*>(form.Board()->Step());
  }
  static QByteArray fileBytes() {
    QFile f(ConfigIniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir fRoot;
  TdmAccessZIV fAccess;
};

// The window takes its product after the show, never inside it: a server call's wait there ran
// deferred deletions of widgets being shown.
TEST_F(PanelEditor, ShowingFetchesNothingUntilTheShowReturns) {
  int fetched = 0;
  TFormMain form(&fAccess);
  form.SetProductFetcher([&fetched](std::unique_ptr<TQelBoard>& board, const QString& nr) {
    ++fetched;
    openHellboard(board, nr);
  });
  form.SetProdNrProperty(QStringLiteral("hellboard"));
  form.show();
  EXPECT_EQ(fetched, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(fetched, 1);
  form.hide();
  form.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(fetched, 1);
}

TEST_F(PanelEditor, CaptionsFollowTheProductAndTheMode) {
  auto form = makeForm();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Qelv3 Panelization Module"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
  form->SetProdNr(QStringLiteral("/tmp/boards/12345.qel"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvane Panelization Module - Product: 12345.qel"));
  form->SetMasksMode(true);
  form->SetProdNr(QStringLiteral("777"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvane Assembly masks module - Product: 777"));
  EXPECT_FALSE(form->Action(QStringLiteral("ActionFileNew"))->isVisible());
  EXPECT_TRUE(form->Action(QStringLiteral("ActionPublish"))->isVisible());  // the masks page publishes
  form->PublishMasks = nullptr;
  form->SetMasksMode(true);
  EXPECT_FALSE(form->Action(QStringLiteral("ActionPublish"))->isVisible());  // nothing would carry it out
  EXPECT_EQ(form->HelpTitle(), QStringLiteral("   Info: Assembly masks"));
  form->SetMasksMode(false);
  EXPECT_EQ(form->HelpTitle(), QStringLiteral("   Info: Panel properties"));
  EXPECT_TRUE(form->HelpText().startsWith(QStringLiteral("Specify number of boards")));
  EXPECT_TRUE(IsStandaloneExecutable(QStringLiteral("myqelv3.exe")));
  EXPECT_FALSE(IsStandaloneExecutable(QStringLiteral("tarnis")));
}

// The window's restored size is no larger than its screen's free area, unless its least size is.
// The toolbars carry short button captions of their own; the menus keep the actions' captions.
TEST_F(PanelEditor, ToolbarButtonsHaveTheirShortCaptions) {
  auto form = makeForm();
  // clang-format off
  const struct { const char* bar; const char* action; const char* button; } rows[] = {
      {"Panel Design Actions", "ActionInsertPanel",        "Panel"},
      {"Panel Design Actions", "ActionInsertFiducials",    "Fids"},
      {"Panel Design Actions", "ActionInsertSpecialMasks", "Masks"},
      {"Panel Design Actions", "ActionInsertBadMarks",     "Marks"},
      {"Panel Design Actions", "ActionRemarkAdd",          "Remark"},
      {"Panel Design Actions", "ActionRemarkDel",          "Delete"},
      {"Product Actions",      "ActionPublish",            "Publish"},
      {"Product Actions",      "ActionPanelDrawing",       "Dwg"},
      {"Product Actions",      "ActionPrice",              "Quote"},
      {"Product Actions",      "FileSaveAs",               "Save"},
      {"Configure",            "AutopanelSetupAction",     "Script mgr"},
      {"Configure",            "ActionSettings",           "Options"},
      {"Configure",            "ActionSidePanel",          "Ops"},
      {"Configure",            "ActionProdChooser",        "Chooser"},
      {"Help",                 "FileClose",                "Exit"},
      {"Help",                 "ActionManual",             "Manual"},
      {"Help",                 "ActionHelp",               "Help"},
      {"Help",                 "ActionSupport",            "Support"},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.action);
    QAction* a = form->Action(QString::fromLatin1(r.action));
    auto* button =
        qobject_cast<QToolButton*>(form->ToolBar(QString::fromLatin1(r.bar))->widgetForAction(a));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromLatin1(r.button));
  }
  EXPECT_EQ(form->Action(QStringLiteral("ActionInsertBadMarks"))->text(),
            QStringLiteral("Bad marks"));
  // "Scripts" ends the design toolbar.
  QToolBar* design = form->ToolBar(QStringLiteral("Panel Design Actions"));
  EXPECT_EQ(design->widgetForAction(design->actions().last())->objectName(),
            QStringLiteral("ButtonScripts"));
}

// The window wears the shared styler's colours (this test program keeps the platform's palette,
// so an unstyled window would show other ones): the form, its bars' dock gradient and the product
// chooser's list and title band. The standalone program asks for office style 1; inside the
// program the styler keeps the style another module gave it.
TEST_F(PanelEditor, TheWindowWearsTheStylersColours) {
  const TdmToolBar& styler = TdmToolBar::Instance();
  const auto restore = qScopeGuard([] { TdmToolBar::SelectStyle(7); });
  for (const auto& [standalone, style] : {std::pair{true, 1}, std::pair{false, 3}}) {
    TdmToolBar::SelectStyle(3);
    TdmToolBar::SelectFormStyle(standalone);
    EXPECT_EQ(styler.Style(), style) << standalone;
  }
  ASSERT_NE(QApplication::palette().color(QPalette::Window), styler.DockColor());
  auto form = makeForm();
  EXPECT_EQ(form->palette().color(QPalette::Window), styler.DockColor());
  const QToolBar* bar = form->ToolBar(QStringLiteral("Product Actions"));
  EXPECT_TRUE(bar->styleSheet().contains(styler.DockColor().name()) &&
              bar->styleSheet().contains(styler.DockGradientEnd().name()))
      << bar->styleSheet().toStdString();
  EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  const TfraProdChooser& chooser = *form->FrameChooser();
  EXPECT_EQ(chooser.Color(0), styler.DockColor());
  EXPECT_EQ(chooser.Color(1), styler.Color());
  EXPECT_EQ(chooser.Color(2), styler.GradientEnd());
  EXPECT_EQ(
      chooser.findChild<QTreeView*>(QStringLiteral("tvProducts"))->palette().color(QPalette::Base),
      styler.DockColor());
}

// Every bar's own menu takes single buttons off the bar and puts them back in their place, a
// search box with its caption; its options show and hide the bars.
TEST_F(PanelEditor, ToolbarsOfferToAddOrRemoveButtons) {
  auto form = makeForm();
  form->show();
  QToolBar* product = form->ToolBar(QStringLiteral("Product Actions"));
  const auto entry = [](QMenu& menu, const QString& text) -> QAction* {
    for (QAction* a : menu.actions())
      if (a->text() == text) return a;
    return nullptr;
  };
  const auto names = [](const QToolBar& bar) {
    QStringList out;
    for (QAction* a : bar.actions()) {
      QWidget* w = bar.widgetForAction(a);
      const auto* label = qobject_cast<QLabel*>(w);
      out << (label                             ? label->text()
              : w && !w->objectName().isEmpty() ? w->objectName()
                                                : a->objectName());
    }
    return out.join(u',').toStdString();
  };
  const std::string full = names(*product);
  {
    const std::unique_ptr<QMenu> menu = ToolBarMenu(*form, *product);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Add or Remove Buttons"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Options"));
    QMenu* buttons = menu->actions()[0]->menu();
    ASSERT_NE(buttons, nullptr);
    QAction* dwg = entry(*buttons, QStringLiteral("Dwg"));
    ASSERT_NE(dwg, nullptr);
    EXPECT_TRUE(dwg->isChecked());
    EXPECT_EQ(entry(*buttons, QStringLiteral("Quote")), nullptr);  // not the user's to use
    dwg->setChecked(false);
  }
  EXPECT_FALSE(product->actions().contains(form->Action(QStringLiteral("ActionPanelDrawing"))));
  EXPECT_TRUE(
      form->Action(QStringLiteral("ActionPanelDrawing"))->isVisible());  // the menu keeps it
  {
    const std::unique_ptr<QMenu> menu = ToolBarMenu(*form, *product);
    QAction* dwg = entry(*menu->actions()[0]->menu(), QStringLiteral("Dwg"));
    ASSERT_NE(dwg, nullptr);
    EXPECT_FALSE(dwg->isChecked());
    dwg->setChecked(true);
  }
  EXPECT_EQ(names(*product), full);

  QToolBar* internal = form->ToolBar(QStringLiteral("Internal use only"));
  const std::string internalFull = names(*internal);
  {
    const std::unique_ptr<QMenu> menu = ToolBarMenu(*form, *internal);
    QAction* find = entry(*menu->actions()[0]->menu(), QStringLiteral("Find product"));
    ASSERT_NE(find, nullptr);
    const qsizetype before = internal->actions().size();
    find->setChecked(false);
    EXPECT_EQ(internal->actions().size(), before - 2);  // the box and its caption
    find->setChecked(true);
  }
  EXPECT_EQ(names(*internal), internalFull);

  {
    const std::unique_ptr<QMenu> menu = ToolBarMenu(*form, *product);
    QAction* configure = entry(*menu->actions()[1]->menu(), QStringLiteral("Configure"));
    ASSERT_NE(configure, nullptr);
    configure->trigger();
  }
  EXPECT_TRUE(form->ToolBar(QStringLiteral("Configure"))->isHidden());
}

// A product shared with the user for quotation only: the editor works on it but offers no
// publishing, in either mode, and its note says why.
TEST_F(PanelEditor, AProductSharedForQuotationOnlyIsNotPublished) {
  for (const bool masks : {false, true}) {
    SCOPED_TRACE(masks ? "masks" : "panels");
    auto form = makeForm();
    form->SetProdNrProperty(QStringLiteral("hellboard"));
    if (masks) form->SetMasksMode(true);
    form->ForbidPublishing();
    form->FormShow();
    ASSERT_FALSE(form->Board()->StepIsEmpty());
    EXPECT_FALSE(form->Action(QStringLiteral("ActionPublish"))->isVisible());
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("barOtherPublish"))->isVisible());
    EXPECT_TRUE(form->ShareNotice()->isVisibleTo(form.get()));
    EXPECT_EQ(
        form->ShareNotice()->text(),
        QStringLiteral("Note: Your partner has shared this product with you for Quotation purposes "
                       "only.\r\nIn order to publish a panel made from this product, your partner "
                       "must first share it for Ordering."));
    EXPECT_EQ(form->ToolBar(QStringLiteral("Panel Design Actions"))->windowTitle(),
              QStringLiteral("Actions"));
    if (!masks) {
      form->Action(QStringLiteral("ActionPanelize"))->trigger();
      ASSERT_TRUE(panelOf(*form));
    }
    ScriptedMessages none;
    EXPECT_TRUE(form->ActionPublishExecute().isEmpty());
    EXPECT_TRUE(none.texts().isEmpty());
  }
}

TEST_F(PanelEditor, OpensWithinTheScreen) {
  auto form = makeForm();
  form->show();
  QApplication::processEvents();
  const QSize free = form->screen()->availableGeometry().size();
  const QSize least = form->minimumSize().expandedTo(form->minimumSizeHint());
  EXPECT_LE(form->width(), std::max(free.width(), least.width()));
  EXPECT_LE(form->height(), std::max(free.height(), least.height()));
}

TEST_F(PanelEditor, BorrowsApplicationId19WhileOpen) {
  fAccess.ConnectionInfo.AppId = AIENGINEERS;
  {
    auto form = makeForm();
    form->FormShow();
    EXPECT_EQ(fAccess.ConnectionInfo.AppId, AIPANEL);
    EXPECT_TRUE(form->Action(QStringLiteral("FileClose"))->isVisible());
  }
  EXPECT_EQ(fAccess.ConnectionInfo.AppId, AIENGINEERS);
}

TEST_F(PanelEditor, ReadsPanelDefaultsAndKeepsFixedSettingsOnClose) {
  {
    TIniFile ini(ConfigIniPath());
    ini.WriteBool("Panel", "MRU", false);
    ini.WriteInteger("Panel", "Tool", 9);
    ini.WriteFloat("Panel", "Frame", 7.5);
  }
  const QByteArray before = fileBytes();
  auto form = makeForm();
  form->FormShow();
  EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"))->currentText(),
            QStringLiteral("1.8"));
  EXPECT_DOUBLE_EQ(number("NumberBoxFrameN", *form)->value(), 7.5);
  EXPECT_TRUE(form->findChild<QCheckBox*>(QStringLiteral("CheckBoxCopperFillInside"))->isChecked());
  number("NumberBoxFrameN", *form)->setValue(12);
  form->FormClose();
  EXPECT_EQ(fileBytes(), before);

  TIniFile(ConfigIniPath()).WriteBool("Panel", "MRU", true);
  form->FormClose();
  EXPECT_DOUBLE_EQ(TIniFile(ConfigIniPath()).ReadFloat("Panel", "Frame", 0), 12);
  EXPECT_EQ(TIniFile(ConfigIniPath()).ReadInteger("Panel", "Tool", -1), 2);
}

TEST_F(PanelEditor, PanelizesAndRebuildsOnPageChanges) {
  auto form = panelized(3, 2);
  TQelStepContainer* panel = panelOf(*form);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Instances().Count(), 6);
  EXPECT_EQ(form->windowTitle().endsWith(QStringLiteral("hellboard")), true);
  // Every layer of the four-layer board is listed once, the inner groups by their layers.
  QStringList listed;
  for (int i = 0; i < form->VwrFrame()->LayerList()->count(); ++i)
    listed << form->VwrFrame()->LayerList()->item(i)->text();
  EXPECT_TRUE(listed.contains(QStringLiteral("Inner 1")) && listed.contains(QStringLiteral("Inner 2")))
      << listed.join(u',').toStdString();
  EXPECT_EQ(listed.removeDuplicates(), 0) << listed.join(u',').toStdString();
  spin("NumberBoxInstancesX", *form)->setValue(4);
  ASSERT_NE(panelOf(*form), nullptr);
  EXPECT_EQ(panelOf(*form)->Instances().Count(), 8);

  // The rout width decides the spacing; scoring frees the other direction.
  auto* rw = form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"));
  // The hellboard's own rout tool limits the list to 1.6 mm and below.
  EXPECT_EQ(rw->itemText(0), QStringLiteral("1.6"));
  rw->setCurrentIndex(rw->findText(QStringLiteral("1.2")));
  auto* sx = number("NumberBoxInstanceSpaceX", *form);
  auto* sy = number("NumberBoxInstanceSpaceY", *form);
  EXPECT_DOUBLE_EQ(sx->value(), 1.2);
  EXPECT_NEAR(sx->minimum(), 1.195, 1e-9);
  form->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringX"))->click();
  EXPECT_NEAR(sy->minimum(), -0.005, 1e-9);
  EXPECT_DOUBLE_EQ(sy->value(), 0);
  EXPECT_EQ(panelOf(*form)->Instances().Count(), 8);
}

TEST_F(PanelEditor, OuterDimensionSplitsTheDifferenceBetweenMargins) {
  auto form = panelized(2, 2);
  number("NumberBoxFrameE", *form)->setValue(8);
  auto* outer = number("NumberBoxOuterDimensionX", *form);
  const double width = outer->value();
  outer->setValue(width + 4);
  EXPECT_NEAR(number("NumberBoxFrameW", *form)->value(), 11, 1e-6);
  EXPECT_NEAR(number("NumberBoxFrameE", *form)->value(), 11, 1e-6);
  const TQelBox b = panelOf(*form)->BoundBox();
  EXPECT_NEAR((double(b.E) - b.W) / 1e6, width + 4, 0.01);
}

// A spacing or outer dimension typed below the box's bound changes nothing while it is typed;
// leaving the box raises it to the bound, and the panel is rebuilt with that.
TEST_F(PanelEditor, ValuesTypedBelowTheBoundWaitUntilTheBoxIsLeft) {
  auto form = panelized(2, 1);
  auto* rw = form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"));
  rw->setCurrentIndex(rw->findText(QStringLiteral("1.2")));
  auto* sx = static_cast<TDynMinSpinBox*>(number("NumberBoxInstanceSpaceX", *form));
  sx->setValue(3);
  const auto gap = [&] {  // between the two boards, in mm
    TQelStepContainer* panel = panelOf(*form);
    const TQelBox a = panel->Instances().GetItem(0)->AbsoluteBoundBox();
    const TQelBox b = panel->Instances().GetItem(1)->AbsoluteBoundBox();
    return (std::max(a.W, b.W) - double(std::min(a.E, b.E))) / 1e6;
  };
  const auto typeAndLeave = [](QDoubleSpinBox* box, const QString& text, const std::function<void()>& whileTyped) {
    box->selectAll();
    QTest::keyClicks(box, text);
    whileTyped();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
  };
  const double atThree = gap();
  typeAndLeave(sx, QStringLiteral("0.5"), [&] {
    EXPECT_DOUBLE_EQ(sx->value(), 0.5);
    EXPECT_DOUBLE_EQ(gap(), atThree);  // not rebuilt
  });
  EXPECT_NEAR(sx->value(), 1.2, 1e-9);
  EXPECT_NEAR(gap(), atThree - 1.8, 1e-6);

  auto* outer = static_cast<TDynMinSpinBox*>(number("NumberBoxOuterDimensionX", *form));
  const TQelBox before = panelOf(*form)->BoundBox();
  const double frames = number("NumberBoxFrameW", *form)->value() + number("NumberBoxFrameE", *form)->value();
  const double width = (double(before.E) - before.W) / 1e6;
  typeAndLeave(outer, QStringLiteral("5"), [&] {
    EXPECT_DOUBLE_EQ(outer->value(), 5);
    EXPECT_EQ(panelOf(*form)->BoundBox(), before);
  });
  // The least outer width is the boards' own extent: both side margins become 0.
  EXPECT_NEAR(outer->value(), width - frames, 0.001);
  EXPECT_NEAR(number("NumberBoxFrameW", *form)->value(), 0, 0.001);
  EXPECT_NEAR(number("NumberBoxFrameE", *form)->value(), 0, 0.001);
  const TQelBox after = panelOf(*form)->BoundBox();
  EXPECT_NEAR((double(after.E) - after.W) / 1e6, width - frames, 0.01);
}

TEST_F(PanelEditor, CommandStatesFollowTheBoard) {
  struct Row {
    const char* action;
    bool empty, board, panel;
  };
  const Row rows[] = {
      {"ActionInsertPanel", false, true, true},   {"ActionInsertTabs", false, false, true},
      {"ActionInsertHoles", false, false, true},  {"ActionUnpanelize", false, false, true},
      {"ActionPanelize", false, true, false},     {"ActionPanelDrawing", false, false, true},
      {"ActionRemarkAdd", false, false, true},    {"ActionInsertCoupon", false, false, true},
  };
  auto form = makeForm();
  // The pages give every page its controls and carry out the remark tools and the script manager;
  // the problem report has no handler in this window, so it stays out of the menus.
  form->SetMasksMode(false);
  for (const char* name : {"ActionInsertTabs", "ActionInsertCoupon", "ActionRemarkAdd", "ActionRemarkDel",
                           "AutopanelSetupAction"})
    EXPECT_TRUE(form->Action(QString::fromLatin1(name))->isVisible()) << name;
  EXPECT_FALSE(form->Action(QStringLiteral("ActionProblemReport"))->isVisible());
  form->FormShow();
  for (const Row& r : rows)
    EXPECT_EQ(form->Action(QString::fromLatin1(r.action))->isEnabled(), r.empty) << "empty " << r.action;
  form->AddProductToPanel(form.get(), QStringLiteral("hellboard"), 0, 0);
  for (const Row& r : rows)
    EXPECT_EQ(form->Action(QString::fromLatin1(r.action))->isEnabled(), r.board) << "board " << r.action;
  form->Action(QStringLiteral("ActionPanelize"))->trigger();
  ASSERT_NE(panelOf(*form), nullptr);
  EXPECT_GE(panelOf(*form)->Layers().Count(), 2);
  for (const Row& r : rows)
    EXPECT_EQ(form->Action(QString::fromLatin1(r.action))->isEnabled(), r.panel) << "panel " << r.action;
  form->Action(QStringLiteral("ActionUnpanelize"))->trigger();
  EXPECT_EQ(panelOf(*form), nullptr);
  EXPECT_TRUE(form->Action(QStringLiteral("ActionPanelize"))->isEnabled());
}

// A board up to 860 mm each way can be panelized; the array's maxima are 860 mm over the board's
// extent in each direction, swapped by "Rot. 90°", and the array starts at 2 x 2.
TEST_F(PanelEditor, BoardsUpTo860mmPanelizeAndBoundTheArray) {
  auto form = makeForm();
  form->FormShow();
  const auto open = [&](int64_t widthNm, int64_t heightNm) {
    form->SetProductFetcher([widthNm, heightNm](std::unique_ptr<TQelBoard>& b, const QString&) {
      b = std::make_unique<TQelBoard>(false);
      b->SetStep(makeBoard(QStringLiteral("B"), widthNm / 1e6, heightNm / 1e6));
    });
    form->ActionFileNewExecute();
    form->AddProductToPanel(form.get(), QStringLiteral("B"), 0, 0);
  };
  open(mm(100), mm(100));
  const TQelBox probe = form->Board()->Step()->BoundBox();
  const int64_t around = int64_t(probe.E) - probe.W - mm(100);  // the rout's path around the board
  // clang-format off
  const struct { int64_t box; bool valid; } sizes[] = {
      {mm(860), true}, {mm(860) + 1000, false}, {mm(300), true},
  };
  // clang-format on
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.box);
    open(c.box - around, mm(100));
    ASSERT_EQ(int64_t(form->Board()->Step()->BoundBox().GetWidth()), c.box);
    EXPECT_EQ(form->Action(QStringLiteral("ActionPanelize"))->isEnabled(), c.valid);
  }
  open(mm(100) - around, mm(200) - around);  // a box of 100 x 200 mm
  EXPECT_EQ(spin("NumberBoxInstancesX", *form)->maximum(), 8);
  EXPECT_EQ(spin("NumberBoxInstancesY", *form)->maximum(), 4);
  EXPECT_EQ(spin("NumberBoxInstancesX", *form)->value(), 2);
  EXPECT_EQ(spin("NumberBoxInstancesY", *form)->value(), 2);
  form->findChild<QCheckBox*>(QStringLiteral("CheckBoxRot90"))->setChecked(true);
  open(mm(100) - around, mm(200) - around);
  EXPECT_EQ(spin("NumberBoxInstancesX", *form)->maximum(), 4);
  EXPECT_EQ(spin("NumberBoxInstancesY", *form)->maximum(), 8);
}

TEST_F(PanelEditor, AFailedAddKeepsTheUnsavedPanel) {
  auto form = panelized(3, 2);
  TQelStepContainer* before = panelOf(*form);
  ASSERT_NE(before, nullptr);
  form->SetProductFetcher([](std::unique_ptr<TQelBoard>& board, const QString& nr) {
    board = std::make_unique<TQelBoard>(true);  // what the opener hands back on a failure
    throw EProductNotFoundException(QStringLiteral("Unable to locate product data for product ") + nr);
  });
  EXPECT_THROW(form->AddProductToPanel(form.get(), QStringLiteral("4711"), 0, 0), Exception);
  ASSERT_EQ(panelOf(*form), before);
  EXPECT_EQ(before->Instances().Count(), 6);
}

TEST_F(PanelEditor, FindProductStepsToKnownNumbersAndAddsOnEnter) {
  auto form = makeForm();
  form->FormShow();
  auto* box = form->findChild<TProductSearchBox*>(QStringLiteral("ElSpinEditProductSearch"));
  ASSERT_NE(box, nullptr);
  QList<int> asked;
  box->Next = [&](int value, int direction) {
    asked << value << direction;
    return value + 10 * direction;  // the next number the server knows
  };
  box->setValue(100);
  box->stepBy(1);
  EXPECT_EQ(box->value(), 111);
  // The search runs under the hourglass; Esc pressed meanwhile stops it where it started.
  {
    const auto previous = box->Next;
    box->Next = [&](int value, int) {
      EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                Qt::WaitCursor);
      EXPECT_FALSE(box->Cancelled());
      QCoreApplication::postEvent(form.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      EXPECT_TRUE(box->Cancelled());
      return value;
    };
    box->stepBy(1);
    EXPECT_EQ(box->value(), 112);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    box->Next = previous;
    box->setValue(111);
  }
  box->stepBy(-1);
  EXPECT_EQ(box->value(), 100);
  EXPECT_EQ(asked, (QList<int>{101, 1, 110, -1}));
  EXPECT_EQ(PanelQuickHelpUrl(QStringLiteral("https://manual.example/"), 4),
            QStringLiteral("https://manual.example/modules/panel/holes"));
  EXPECT_EQ(PanelQuickHelpUrl(QStringLiteral("https://manual.example"), 0),
            QStringLiteral("https://manual.example/modules/panel"));
  QString fetched;
  form->SetProductFetcher([&](std::unique_ptr<TQelBoard>& board, const QString& nr) {
    fetched = nr;
    openHellboard(board, nr);
  });
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(box, &enter);
  EXPECT_EQ(fetched, QStringLiteral("100"));
  EXPECT_FALSE(form->Board()->StepIsEmpty());
}

// A board whose outline was made with its own rout tool of rw mm.
void boardWithOwnRoutTool(std::unique_ptr<TQelBoard>& board, double rw) {
  board = std::make_unique<TQelBoard>(false);
  std::unique_ptr<TQelStepItem> step = makeBoard(QStringLiteral("T"), 30, 20, rw);
  const TQelLayerItem* rout = step->Layers().GetFirstItemWithLayerID(256);
  rout->LastSet()->FFeatures.First()->Shape()->SetTag(91);  // a predefined outer tool
  board->SetStep(std::move(step));
}

// A flexible (not rigid-flex) board's own 0.5 mm tool is not questioned: only the laser is offered.
TEST_F(PanelEditor, AFlexibleBoardWithAFineCutterIsOfferedOnlyTheLaser) {
  auto form = makeForm();
  form->FormShow();
  auto record = std::make_unique<TtrnProduct>();
  record->SetLayers(2);
  record->SetProdTypeID(5);  // flexible
  ASSERT_TRUE(record->IsFlex() && !record->IsRigidFlex());
  form->SetProduct(std::move(record));
  form->SetProductFetcher([](std::unique_ptr<TQelBoard>& b, const QString&) { boardWithOwnRoutTool(b, 0.5); });
  ScriptedMessages none;
  form->AddProductToPanel(form.get(), QStringLiteral("T"), 0, 0);
  EXPECT_TRUE(none.texts().isEmpty()) << none.texts().join(u'|').toStdString();
  EXPECT_FALSE(form->Board()->StepIsEmpty());
  auto* rw = form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"));
  ASSERT_EQ(rw->count(), 1);
  EXPECT_EQ(rw->itemText(0), QStringLiteral("Laser"));
}

TEST_F(PanelEditor, ASmallOwnRoutToolIsQuestionedAndLimitsTheList) {
  auto form = makeForm();
  form->FormShow();
  auto* rw = form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"));
  form->SetProductFetcher([](std::unique_ptr<TQelBoard>& b, const QString&) { boardWithOwnRoutTool(b, 0.8); });
  {
    // The widths are written as the user writes numbers.
    UserFormatSettings comma;
    comma.DecimalSeparator = QLatin1Char(',');
    setUserFormatForTesting(comma);
    ScriptedMessages no{mrFirstCommand + 1};
    form->AddProductToPanel(form.get(), QStringLiteral("T"), 0, 0);
    setUserFormatForTesting(std::nullopt);
    ASSERT_EQ(no.texts().size(), 1);
    EXPECT_TRUE(no.texts()[0].startsWith(QStringLiteral(
        "The specified cutting tool diameter for the outer contour of this product is 0,8 mm.")));
    EXPECT_TRUE(no.texts()[0].endsWith(QStringLiteral("continue with a cutter diameter of 1 mm?")));
    EXPECT_TRUE(form->Board()->StepIsEmpty());  // No clears the window
  }
  {
    ScriptedMessages yes{mrFirstCommand};
    form->AddProductToPanel(form.get(), QStringLiteral("T"), 0, 0);
    EXPECT_FALSE(form->Board()->StepIsEmpty());
    ASSERT_EQ(rw->count(), 1);
    EXPECT_EQ(rw->itemText(0), QStringLiteral("1"));
  }
  // A board without its own tool offers all six widths.
  form->SetProductFetcher([](std::unique_ptr<TQelBoard>& b, const QString&) {
    b = std::make_unique<TQelBoard>(false);
    b->SetStep(makeBoard(QStringLiteral("U"), 30, 20));
  });
  form->ActionFileNewExecute();
  form->AddProductToPanel(form.get(), QStringLiteral("U"), 0, 0);
  QStringList items;
  for (int i = 0; i < rw->count(); ++i) items << rw->itemText(i);
  EXPECT_EQ(items, (QStringList{"2.4", "2", "1.8", "1.6", "1.2", "1"}));
}

TEST_F(PanelEditor, ClosingAsksOnlyForUnsavedWork) {
  auto form = makeForm();
  form->FormShow();
  {
    ScriptedMessages none;
    EXPECT_TRUE(form->FormCloseQuery());  // empty: nothing to lose
  }
  // A board that is not a panel closes as the modal window's Cancel: without a question, also
  // after a change.
  form->AddProductToPanel(form.get(), QStringLiteral("hellboard"), 0, 0);
  ASSERT_FALSE(panelOf(*form));
  form->Board()->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(772), QStringLiteral("peel"));
  {
    ScriptedMessages none;
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_TRUE(none.texts().isEmpty());
  }
  form->Action(QStringLiteral("ActionPanelize"))->trigger();
  ASSERT_TRUE(panelOf(*form));
  ScriptedMessages answers{mrNo, mrYes};
  EXPECT_FALSE(form->FormCloseQuery());
  EXPECT_TRUE(form->FormCloseQuery());
  EXPECT_EQ(answers.texts(),
            QStringList(2, QStringLiteral("Are you sure you wish to exit without saving data?")));
}

// Masks placed on a board exist nowhere else until they are published: closing then asks.
TEST_F(PanelEditor, ClosingWithUnpublishedMasksAsks) {
  auto form = makeForm();
  form->SetProdNrProperty(QStringLiteral("hellboard"));
  form->SetMasksMode(true);
  form->FormShow();
  ASSERT_FALSE(form->Board()->StepIsEmpty());
  {
    ScriptedMessages none;
    EXPECT_TRUE(form->FormCloseQuery());  // as opened
  }
  form->Board()->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(772), QStringLiteral("peel"));
  ScriptedMessages answers{mrNo};
  EXPECT_FALSE(form->FormCloseQuery());
  EXPECT_EQ(answers.texts(),
            QStringList{QStringLiteral("Are you sure you wish to exit without saving data?")});
}

// The masks-mode window offers no panel work: its panel actions and the "Product Actions" and
// "Configure" toolbars are hidden; the panel window shows them.
TEST_F(PanelEditor, MasksModeHidesThePanelWork) {
  for (const bool masks : {true, false}) {
    SCOPED_TRACE(masks ? "masks" : "panels");
    auto form = makeForm();
    form->SetMasksMode(masks);
    for (const char* n : {"ActionFileNew", "ActionLogOut", "ActionPanelDrawing", "ActionPanelize",
                          "ActionUnpanelize", "ActionInsertPanel", "ActionInsertTabs",
                          "ActionInsertHoles", "ActionInsertFiducials", "ActionInsertBadMarks",
                          "ActionInsertText", "ActionInsertCoupon", "ActionProdChooser",
                          "ActionSettings"})
      EXPECT_EQ(form->Action(QString::fromLatin1(n))->isVisible(), !masks) << n;
    EXPECT_TRUE(form->Action(QStringLiteral("ActionInsertSpecialMasks"))->isVisible());
    for (const char* bar : {"Product Actions", "Configure"})
      EXPECT_EQ(form->ToolBar(QString::fromLatin1(bar))->isHidden(), masks) << bar;
  }
}

// "Close" of the masks-mode window forgets the product number, so that its caller sees nothing
// was published; the panel window keeps it.
TEST_F(PanelEditor, CloseInMasksModeForgetsTheProductNumber) {
  for (const bool masks : {true, false}) {
    SCOPED_TRACE(masks ? "masks" : "panels");
    auto form = makeForm();
    form->SetProdNrProperty(QStringLiteral("hellboard"));
    form->SetMasksMode(masks);
    form->FormShow();
    ASSERT_FALSE(form->Board()->StepIsEmpty());
    ASSERT_FALSE(form->ProdNr().isEmpty());
    ScriptedMessages none;  // unchanged: closes at once
    form->Action(QStringLiteral("FileClose"))->trigger();
    EXPECT_EQ(form->ProdNr().isEmpty(), masks) << form->ProdNr().toStdString();
  }
}

// Hands the opener a stored panel: 3 x 2 boards of 40 x 30 mm, 3 mm apart, frames of 10 and 5 mm.
void openStoredPanel(std::unique_ptr<TQelBoard>& board, const QString&) {
  const QByteArray bytes = streamBytes(*makePanel(makeBoard(QStringLiteral("P"), 40, 30), 3, 2,
                                                  mmBox(10, 5, 10, 5), mmPoint(3, 3)));
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  board = TQelParser::ParseQel(in);
}

// A stored panel opened shows its own array, spacing, frame and outer size, as read back from its
// stream.
TEST_F(PanelEditor, AnOpenedPanelShowsItsOwnArrayAndSize) {
  auto form = makeForm();
  form->SetProductFetcher(openStoredPanel);
  form->FormShow();
  form->AddProductToPanel(form.get(), QStringLiteral("P"), 0, 0);
  ASSERT_TRUE(panelOf(*form));
  EXPECT_EQ(panelOf(*form)->FInstances.Count(), 6);
  EXPECT_EQ(spin("NumberBoxInstancesX", *form)->value(), 3);
  EXPECT_EQ(spin("NumberBoxInstancesY", *form)->value(), 2);
  EXPECT_DOUBLE_EQ(number("NumberBoxInstanceSpaceX", *form)->value(), 3);
  EXPECT_DOUBLE_EQ(number("NumberBoxFrameW", *form)->value(), 10);
  EXPECT_DOUBLE_EQ(number("NumberBoxFrameS", *form)->value(), 5);
  const TQelBox outer = panelOf(*form)->BoundBox();
  EXPECT_GT(outer.GetWidth(), mm(3 * 40 + 20));
  EXPECT_NEAR(number("NumberBoxOuterDimensionX", *form)->value(), outer.GetWidth() / 1e6, 1e-6);
  EXPECT_NEAR(number("NumberBoxOuterDimensionY", *form)->value(), outer.GetHeight() / 1e6, 1e-6);
  EXPECT_EQ(panelOf(*form)->FInstances.Count(), 6);  // shown, not rebuilt
}

// A window opened on a stored panel holds a panel it has not saved: closing asks before it goes,
// unchanged or changed. A board opened the same way closes as the modal window's Cancel.
TEST_F(PanelEditor, OpenedOnAPanelAsksBeforeClosing) {
  auto form = makeForm();
  form->SetProductFetcher(openStoredPanel);
  form->SetProdNrProperty(QStringLiteral("P"));
  form->FormShow();
  ASSERT_TRUE(panelOf(*form));
  const QStringList question{QStringLiteral("Are you sure you wish to exit without saving data?")};
  {
    ScriptedMessages answers{mrNo};
    EXPECT_FALSE(form->FormCloseQuery());
    EXPECT_EQ(answers.texts(), question);
  }
  spin("NumberBoxInstancesX", *form)->setValue(2);
  ScriptedMessages answers{mrYes};
  EXPECT_TRUE(form->FormCloseQuery());
  EXPECT_EQ(answers.texts(), question);

  auto board = makeForm();
  board->SetProdNrProperty(QStringLiteral("hellboard"));
  board->FormShow();
  ASSERT_FALSE(board->Board()->StepIsEmpty());
  ASSERT_FALSE(panelOf(*board));
  ScriptedMessages none;
  EXPECT_TRUE(board->FormCloseQuery());
  EXPECT_TRUE(none.texts().isEmpty());
}

}  // namespace

namespace {

// The local server's users: demo (a customer: publish, free price), viewer (no rights) and
// office (a sales-office user).
TEST(PanelEditorRights, FollowTheLocalServersUsers) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  struct Row {
    const char* user;
    bool office, price, pack;
  };
  for (const Row& r : {Row{"demo", false, true, false}, Row{"viewer", false, false, false},
                       Row{"office", true, true, true}}) {
    SCOPED_TRACE(r.user);
    TdmAccessZIV access;
    access.SetServerUrl(server.Url());
    access.Login(QString::fromLatin1(r.user), kDemoPassword);
    {
      TFormMain before(&access);  // no quotation dialog installed yet: no price action
      before.FormShow();
      EXPECT_FALSE(before.Action(QStringLiteral("ActionPrice"))->isVisible());
    }
    const PanelQuoteDialog previous = setPanelQuoteDialog([](TtrnProduct&) {});
    const auto restore = qScopeGuard([&] { setPanelQuoteDialog(previous); });
    TFormMain form(&access);
    form.FormShow();
    EXPECT_EQ(access.ConnectionInfo.AppId, AIPANEL);
    EXPECT_EQ(form.Action(QStringLiteral("BrowseForFolderExportGerber"))->isVisible(), r.office);
    EXPECT_EQ(form.Action(QStringLiteral("FileOpenQel"))->isVisible(), r.office);
    EXPECT_EQ(form.Action(QStringLiteral("ActionPrice"))->isVisible(), r.price);
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("ButtonBinPack"))->isVisible(), r.pack);
    EXPECT_TRUE(form.Action(QStringLiteral("ActionPanelDrawing"))->isVisible());
    EXPECT_EQ(form.Action(QStringLiteral("ActionLogOut"))->text(),
              QStringLiteral("Log Out ") + QString::fromLatin1(r.user));

    // The about box credits the PDF engine and names the account and the user the server gave.
    QString about;
    QTimer::singleShot(0, [&about] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      if (auto* text = box->findChild<QTextBrowser*>(QStringLiteral("txtAbout")))
        about = text->toPlainText();
      box->close();
    });
    form.Action(QStringLiteral("ActionAbout"))->trigger();
    ASSERT_GT(access.UserLicenseID(), 0);
    const qsizetype credits = about.indexOf(QStringLiteral("Credits:"));
    ASSERT_GE(credits, 0) << about.toStdString();
    EXPECT_GT(about.indexOf(QStringLiteral("PDF engine"), credits), credits);
    const qsizetype account = about.indexOf(
        QStringLiteral("Account number: ") + QString::number(access.UserLicenseID()), credits);
    EXPECT_GT(account, credits);
    EXPECT_GT(about.indexOf(QStringLiteral("User: ") + QString::fromLatin1(r.user), account),
              account);
  }
}

// "Log Out" starts a new panel and forces the login window: a new login takes that user's
// rights, giving up closes the window.
TEST(PanelEditorRights, LoggingOutLogsInAgainOrCloses) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("office"), kDemoPassword);
  TdmBrowserZIV browser(access);
  QString next;  // whom the login window logs in; empty: the user cancels it
  int shown = 0;
  TFormMain::LoginFactory() = [&](TdmAccessZIV& a) {
    return std::make_unique<TQelLogin>(a, browser, nullptr,
                                       [&](TdmAccessZIV& acc, TApplicationIdZiv) {
                                         ++shown;
                                         if (next.isEmpty()) return TdlgLogin::Outcome::Cancelled;
                                         acc.Logout();
                                         acc.Login(next, kDemoPassword);
                                         return TdlgLogin::Outcome::LoggedIn;
                                       });
  };
  const auto restore = qScopeGuard([] { TFormMain::LoginFactory() = nullptr; });
  TFormMain form(&access);
  form.SetProductFetcher(openHellboard);
  form.show();
  form.FormShow();
  form.AddProductToPanel(&form, QStringLiteral("hellboard"), 0, 0);
  ASSERT_FALSE(form.Board()->StepIsEmpty());
  ASSERT_TRUE(form.Action(QStringLiteral("FileOpenQel"))->isVisible());  // an office user's

  next = QStringLiteral("viewer");
  form.Action(QStringLiteral("ActionLogOut"))->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(form.Board()->StepIsEmpty());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Action(QStringLiteral("ActionLogOut"))->text(), QStringLiteral("Log Out viewer"));
  EXPECT_FALSE(form.Action(QStringLiteral("FileOpenQel"))->isVisible());

  // Cancelled while still logged in, the window keeps its user; logged out, it closes.
  next.clear();
  form.Action(QStringLiteral("ActionLogOut"))->trigger();
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(form.isVisible());
  access.Logout();
  form.Action(QStringLiteral("ActionLogOut"))->trigger();
  EXPECT_EQ(shown, 3);
  EXPECT_FALSE(form.isVisible());
}

TEST(PanelEditorModules, TheMainWindowGetsBothCommands) {
  TdmAccessZIV access;
  const auto commands = PanelEditorCommands(access, {}, {});
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].caption, QStringLiteral("&Panelize PCB"));
  EXPECT_EQ(commands[1].caption, QStringLiteral("Add &Mask to PCB"));
  EXPECT_EQ(commands[0].right, 1);
}

// Each command opens the editor on the selected product, forbidding publishing exactly when that
// product was shared with the user for quotation only; a new number out of the run is told.
TEST(PanelEditorModules, ACommandPassesTheSelectionAndTheQuotationOnlyFlag) {
  struct Run {
    QString prodNr;
    bool masks = false, quoteOnly = false;
  };
  QList<Run> runs;
  QString out;
  const PanelEditorRunner previous = setPanelEditorRunner(
      [&](TdmAccessZIV*, const QString& nr, bool masks, QWidget*, bool quoteOnly) {
        runs << Run{nr, masks, quoteOnly};
        return PanelEditorRun{out.isEmpty() ? nr : out, 0};
      });
  const auto restore = qScopeGuard([&] { setPanelEditorRunner(previous); });
  TdmAccessZIV access;
  QString selected;
  int published = 0;
  const auto quoteOnly = [](const QString& nr) { return nr == QStringLiteral("100001"); };
  const auto commands =
      PanelEditorCommands(access, [&] { return selected; }, [&] { ++published; }, quoteOnly);
  ASSERT_EQ(commands.size(), 2u);
  struct Row {
    const char* selected;
    std::size_t command;
    bool quoteOnly;
  };
  for (const Row& r : {Row{"100001", 0, true}, Row{"100001", 1, true}, Row{"100002", 0, false},
                       Row{"", 0, false}}) {
    SCOPED_TRACE(r.selected);
    selected = QString::fromLatin1(r.selected);
    runs.clear();
    commands[r.command].run();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].prodNr, selected);
    EXPECT_EQ(runs[0].masks, r.command == 1);
    EXPECT_EQ(runs[0].quoteOnly, r.quoteOnly);
  }
  EXPECT_EQ(published, 0);  // each run gave back the number it was given
  out = QStringLiteral("100003");
  selected = QStringLiteral("100002");
  commands[0].run();
  EXPECT_EQ(published, 1);

  // Without the question, no product counts as shared for quotation only.
  runs.clear();
  selected = QStringLiteral("100001");
  PanelEditorCommands(access, [&] { return selected; }, {})[0].run();
  ASSERT_EQ(runs.size(), 1);
  EXPECT_FALSE(runs[0].quoteOnly);
}

}  // namespace

namespace {

// Publishing first asks about a panel larger than 500 x 600 mm (either way round), then refuses
// boards without break-off tabs; No to the size question ends it there.
TEST_F(PanelEditor, PublishingChecksSizeThenTabs) {
  struct Row {
    const char* name;
    double w, h;
    bool asks;
  };
  for (const Row& r : {Row{"500x600", 480, 580, false}, Row{"600x500", 580, 480, false},
                       Row{"500x600.001", 480, 580.001, true}}) {
    SCOPED_TRACE(r.name);
    auto form = makeForm();
    form->FormShow();
    form->SetProductFetcher([&](std::unique_ptr<TQelBoard>& b, const QString&) {
      b = std::make_unique<TQelBoard>(false);
      b->SetStep(makeBoard(QStringLiteral("L"), r.w, r.h));
    });
    form->AddProductToPanel(form.get(), QStringLiteral("L"), 0, 0);
    spin("NumberBoxInstancesX", *form)->setValue(1);
    spin("NumberBoxInstancesY", *form)->setValue(1);
    for (const char* f : {"NumberBoxFrameN", "NumberBoxFrameE", "NumberBoxFrameS", "NumberBoxFrameW"})
      number(f, *form)->setValue(10);
    form->Action(QStringLiteral("ActionPanelize"))->trigger();
    ASSERT_NE(panelOf(*form), nullptr);
    ScriptedMessages messages;
    if (r.asks) messages.add(mrFirstCommand + 1);  // No
    EXPECT_TRUE(form->ActionPublishExecute().isEmpty());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0].startsWith(QStringLiteral("A panel as large as you have specified")), r.asks);
    if (!r.asks) {
      EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("You must specify at least one break-off tab")));
    }
  }
}

// A panel of two products: manufactured as a panel, two tabs on a board ask with the advice to
// manufacture as individual boards (No stops there) and no tab refuses with that advice;
// manufactured as individual boards, tabs are not checked and publishing goes on to the boards'
// records (which this window, offline, cannot fetch).
TEST_F(PanelEditor, TwoProductsAreTabCheckedOnlyWhenManufacturedAsAPanel) {
  const QString advice = QStringLiteral(
      "\nAlternatively, you may choose to manufacture as individual boards (with the button on the "
      "panel properties page).");
  struct Row {
    const char* name;
    int manufactureAs;  // 0 panel, 1 individual boards
    int tabs;           // left on the first board
    QString message;
  };
  const Row rows[] = {
      {"panel, 2 tabs", 0, 2,
       QStringLiteral("You have not specified enough break-off tabs to give the panel sufficient "
                      "mechanical strength.\nYou should specify at least 3 tabs per board.") +
           advice + QStringLiteral("\nContinue anyway?")},
      {"panel, no tab", 0, 0,
       QStringLiteral("You must specify at least one break-off tab per board in order for this "
                      "product to be manufactured as a panel.") +
           advice},
      {"individual boards, no tab", 1, 0, QString()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto form = makeForm();
    form->FormShow();
    form->SetProductFetcher([](std::unique_ptr<TQelBoard>& b, const QString&) {
      b = std::make_unique<TQelBoard>(false);
      b->SetStep(makeBoard(QStringLiteral("A"), 40, 30));
    });
    form->AddProductToPanel(form.get(), QStringLiteral("A"), 0, 0);
    form->Action(QStringLiteral("ActionPanelize"))->trigger();
    ASSERT_NE(panelOf(*form), nullptr);
    // The second product joins the panel beside the first, as the user would drop it.
    form->SetProductFetcher([](std::unique_ptr<TQelBoard>& b, const QString&) {
      auto* onto = dynamic_cast<TQelStepContainer*>(b->Step());
      ASSERT_NE(onto, nullptr);
      std::unique_ptr<TQelStepItem> step = makeBoard(QStringLiteral("B"), 30, 20);
      step->moveToOrigin();
      const TQelPoint at(onto->BoundBox().E + 5000000, onto->BoundBox().S);
      onto->AddInstance(onto->FEmbeddeds.GetItem(onto->AddStepItem(std::move(step))), at, 0, false);
    });
    form->AddProductToPanel(form.get(), QStringLiteral("B"), 0, 0);
    TQelStepContainer* panel = panelOf(*form);
    ASSERT_EQ(panel->Embeddeds().Count(), 2);
    form->Manipulator()->AutoPlaceTabs(2400000, 500000, 400000, 0, true, false, false);
    ASSERT_GE(panel->GetMinTabCount(), 3);
    auto& tabs = panel->Instances().GetItem(0)->FTabs;
    while (tabs.Count() > r.tabs) tabs.Delete(tabs.Count() - 1);
    ASSERT_EQ(panel->GetMinTabCount(), r.tabs);
    form->findChild<TQelRadioGroup*>(QStringLiteral("RadioGroupManufactureAs"))->SetItemIndex(r.manufactureAs);

    bool dialog = false;
    const auto previous = TDlgPublish::setRunner([&](TDlgPublish&) {
      dialog = true;
      return int(QDialog::Rejected);
    });
    const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
    ScriptedMessages messages;
    if (r.tabs > 0 && r.manufactureAs == 0) messages.add(mrFirstCommand + 1);  // No
    QString backend;
    try {
      EXPECT_TRUE(form->ActionPublishExecute().isEmpty());
    } catch (const Exception& e) {
      backend = e.Message();
    }
    EXPECT_EQ(messages.texts(), r.message.isEmpty() ? QStringList() : QStringList{r.message});
    EXPECT_EQ(backend.contains(QStringLiteral("Offline")), r.message.isEmpty()) << backend.toStdString();
    EXPECT_FALSE(dialog);
  }
}

}  // namespace

// Every window and dialog of the panel editor on a 1280 x 800 screen: the window on each of its
// property pages with a panel on it, the options, the publish dialog, the script manager, the
// frame manager in each of its uses, the coupon chooser and the annotation field. None needs more
// room than the screen has, and each control is in reach, in its window or in a pane that scrolls.
TEST_F(PanelEditor, EveryWindowFitsA1280x800Screen) {
  const auto expectReachable = [](QWidget& window) {
    const QStringList out = unreachableOnSmallScreen(window);
    EXPECT_TRUE(out.isEmpty()) << out.join(u'\n').toStdString();
  };
  auto form = panelized(2, 2);
  for (int page = 1; page <= 8; ++page) {
    SCOPED_TRACE(page);
    form->Action(QString::fromLatin1(kPageActionNames[page - 1]))->trigger();
    ASSERT_TRUE(form->Page(page)->isVisibleTo(form.get()));
    expectReachable(*form);
  }
  {
    TdlgPanelSettings options;
    options.FormShow();
    expectReachable(options);
  }
  {
    TdmBrowserZIV browser(fAccess);
    TDlgPublish publish(browser, nullptr);
    expectReachable(publish);
  }
  {
    TdlgAutoPanel scripts;
    expectReachable(scripts);
  }
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "frame manager" : "panel setup");
    TdlgBatchCntnrSetup frames(nullptr, TQelFrameSet());
    frames.SetEditMode(edit);
    frames.SetBatchPanelVisible(!edit);
    expectReachable(frames);
  }
  {
    TdlgChooseCoupon coupons(30, [] { return std::vector<ChooserRow>(); });
    expectReachable(coupons);
  }
  {
    TdlgAnnotField field;
    expectReachable(field);
  }
}

// Each page's help: its title in the help panel and its section of the online manual; the panel
// page tells how to make a multi-product panel while the product chooser is offered.
TEST_F(PanelEditor, EachPageHasItsHelpTitleAndManualSection) {
  auto form = makeForm();
  form->FormShow();
  struct Row {
    int page;
    const char* title;
    const char* section;
    const char* button;  // the page's button, whose picture the help panel shows
  };
  // clang-format off
  const Row rows[] = {
      {1, "Panel properties", "/panel", "ActionInsertPanel"},
      {2, "Break-off tabs", "/tabs", "ActionInsertTabs"},
      {3, "Fiducial marks", "/fiducials", "ActionInsertFiducials"},
      {4, "Drill holes", "/holes", "ActionInsertHoles"},
      {5, "Text and bar codes", "/text", "ActionInsertText"},
      {6, "Bad marks", "/badmarks", "ActionInsertBadMarks"},
      {7, "Assembly masks", "/masks", "ActionInsertSpecialMasks"},
      {8, "Test coupons", "/coupons", "ActionInsertCoupon"},
      {9, "Remarks", "/remarks", "ActionRemarkAdd"},
  };
  // clang-format on
  QList<QImage> icons;
  const auto sameImage = [](const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.page);
    form->ShowHelpPage(r.page);
    EXPECT_EQ(form->HelpTitle(), QStringLiteral("   Info: ") + QLatin1String(r.title));
    const QImage icon = form->HelpIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(sameImage(icon, form->Action(QLatin1String(r.button))->icon().pixmap(icon.size()).toImage()));
    for (const QImage& other : icons) EXPECT_FALSE(sameImage(icon, other));  // a picture per page
    icons << icon;
    EXPECT_EQ(PanelQuickHelpUrl(QStringLiteral("https://manual.example"), r.page),
              QStringLiteral("https://manual.example/modules/panel") + QLatin1String(r.section));
  }
  const QString chooser = QStringLiteral(
      "<br><br>To create a multi-product panel, press Ctrl+R or select Configure|Product chooser \r\nto open the "
      "Product Chooser. Then drag and drop additional products into the panel.");
  for (const bool offered : {true, false}) {
    SCOPED_TRACE(offered);
    form->Action(QStringLiteral("ActionProdChooser"))->setVisible(offered);
    form->ShowHelpPage(1);
    EXPECT_EQ(form->HelpText().endsWith(chooser), offered);
    form->ShowHelpPage(2);
    EXPECT_FALSE(form->HelpText().contains(QStringLiteral("multi-product panel")));
  }
}
