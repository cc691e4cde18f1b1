// The frame editor and frame manager windows offscreen against the local server, and the saved
// frame file read back by gerbv.
#include "PeerRequired.h"
#include "backend/BackendFixture.h"
#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "platform/ScriptedMessages.h"
#include "stencil/formAEStencilFrame.h"
#include "stencil/frmStencilManager.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilFrameManager.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilPublish.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerTestKit.h"
#include "viewer/fraQelImg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

constexpr int32_t kMm = 1000000;

class FrameWindowsTest : public BackendTest {
protected:
  void login(const char* user) {
    access->Login(QString::fromLatin1(user), kDemoPassword);
    LoadStencilFrames(fList);
  }
  const TStencilFrame* byId(int32_t id) const {
    for (qsizetype i = 0; i < fList.Count(); ++i)
      if (fList.Items(i)->Id() == id) return fList.Items(i);
    return nullptr;
  }
  static QTreeWidgetItem* itemOf(QTreeWidget* tree, int32_t id) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) return tree->topLevelItem(i);
    return nullptr;
  }
  static void type(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->editingFinished();
  }
  // A left click in the editor's view at a board point.
  static void clickAt(TformAEStencilFrame& form, TQelPoint p) {
    const QPoint at = form.mImg->Viewer()->StepToScreenCoordinates(p);
    QTest::mouseClick(form.mImg->img, Qt::LeftButton, {}, at);
  }
  // A new frame made in the editor window from the generic frame, saved with Save and Close.
  int32_t createInWindow(const QString& name, const QString& x, const QString& y) {
    TformAEStencilFrame form(fList, QString(), -1);
    form.resize(1000, 700);
    form.show();
    form.edtName->setText(name);
    type(form.edtSizeX, x);
    type(form.edtSizeY, y);
    form.trFrames->setCurrentItem(itemOf(form.trFrames, 1));
    ScriptedMessages messages;
    form.btnSaveClose->click();
    return form.result() == QDialog::Accepted ? form.editor().SavedFrameId() : -1;
  }

  // The office makes a licensed frame (from the licensed library frame 1002) for the demo company.
  int32_t createInWindowAsOffice() {
    StencilOwnerDialog previous =
        setStencilOwnerDialog([](const QString&, const QString&, QString& company) {
          company = QStringLiteral("Demo Electronics AS");
          return 5001;
        });
    const auto restore = qScopeGuard([&] { setStencilOwnerDialog(std::move(previous)); });
    TformAEStencilFrame form(fList, QString(), -1);
    form.show();
    form.edtName->setText(QStringLiteral("Licensed copy"));
    form.trFrames->setCurrentItem(itemOf(form.trFrames, 1002));
    EXPECT_EQ(form.edtSizeX->text(), QStringLiteral("736"));
    EXPECT_FALSE(form.cbStencilType->isEnabled());
    ScriptedMessages messages{mrFirstCommand + 1};  // "Select customer"
    form.btnSaveClose->click();
    return form.result() == QDialog::Accepted ? form.editor().SavedFrameId() : -1;
  }

  TStencilFrameList fList;
};

}  // namespace

TEST_F(FrameWindowsTest, EditorChecksInOrderThenPostsTheRecord) {
  login("demo");
  TformAEStencilFrame form(fList, QString(), -1);
  form.resize(1000, 700);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Create stencil frame"));
  EXPECT_FALSE(form.gbFrameText->isEnabled());
  EXPECT_EQ(itemOf(form.trFrames, 10782), nullptr);
  EXPECT_EQ(itemOf(form.trFrames, 1)->text(1), QStringLiteral("Enter size"));
  const QString prefix = QStringLiteral("Stencil not allowed to publish. Error message:\r\n");
  {
    ScriptedMessages messages;
    form.btnSaveClose->click();
    form.edtName->setText(QStringLiteral("Window frame"));
    form.btnSaveClose->click();
    form.trFrames->setCurrentItem(itemOf(form.trFrames, 1));  // no size yet: no frame
    form.btnSaveClose->click();
    EXPECT_EQ(messages.texts(),
              (QStringList{prefix + QStringLiteral("Type a name for the Stencil frame"),
                           prefix + QStringLiteral("No frame selected"),
                           prefix + QStringLiteral("No frame selected")}));
    EXPECT_TRUE(form.isVisible());
  }
  type(form.edtSizeX, QStringLiteral("400.25"));
  type(form.edtSizeY, QStringLiteral("325"));
  ASSERT_NE(form.editor().FrameLayer(), nullptr);
  EXPECT_TRUE(form.gbFrameText->isEnabled());
  EXPECT_EQ(form.cbThickness->currentText(), QStringLiteral("120"));  // the template's default

  // Texts: clear the template's number, then place name and number with two clicks' worth of
  // boxes and one click in the view.
  form.btnClearText->click();
  {
    ScriptedMessages messages;
    form.btnSaveClose->click();
    EXPECT_EQ(
        messages.texts(),
        QStringList{prefix + QStringLiteral("You must add the location for the Brenvik product "
                                            "number, for identification.")});
  }
  form.cbTxt[size_t(FrameTextBox::ProductNumber)]->click();
  form.cbTxt[size_t(FrameTextBox::ProductName)]->click();
  EXPECT_TRUE(form.btnPlaceText->isChecked());
  {
    // The texts' outline follows the pointer: only the last one shows.
    const QImage before = form.mImg->Viewer()->Picture().copy();
    const auto drawnAfter = [&](QPoint p) {
      QTest::mouseMove(form.mImg->img, p);
      return viewertest::changedPixels(before, form.mImg->Viewer()->Picture());
    };
    drawnAfter(QPoint(200, 300));
    const QRect second = drawnAfter(QPoint(400, 350));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(second.left(), 400);
    EXPECT_EQ(drawnAfter(QPoint(300, 500)), second.translated(-100, 150));
  }
  clickAt(form, TQelPoint(100 * kMm, 100 * kMm));
  EXPECT_FALSE(form.btnPlaceText->isChecked());
  EXPECT_FALSE(form.cbTxt[size_t(FrameTextBox::ProductName)]->isChecked());
  ASSERT_EQ(form.editor().fTextList.Count(), 2);
  EXPECT_TRUE(form.editor().fIsBvNo);
  // A click lands within a pixel of where it was aimed.
  EXPECT_NEAR(form.editor().fTextList.Items(0)->fPoint.X, 100 * kMm, 1 * kMm);
  EXPECT_NEAR(
      form.editor().fTextList.Items(1)->fPoint.Y - form.editor().fTextList.Items(0)->fPoint.Y,
      5 * kMm, 1);

  form.cbThickness->setCurrentIndex(0);
  form.rbNoDefRed->click();
  {
    ScriptedMessages messages;
    form.btnSaveClose->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
  }
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const TStencilFrame* f = byId(form.editor().SavedFrameId());
  ASSERT_NE(f, nullptr);
  EXPECT_DOUBLE_EQ(f->SizeX(), 400.25);
  EXPECT_DOUBLE_EQ(f->SizeY(), 325.0);
  EXPECT_EQ(f->DefThick(), -1);
  EXPECT_EQ(f->DefRed(), -1);
  EXPECT_EQ(f->OwnerId(), access->UserBrvCoID());
}

TEST_F(FrameWindowsTest, EditingAStarredThicknessKeepsIt) {
  login("demo");
  const int32_t id =
      createInWindow(QStringLiteral("Thin frame"), QStringLiteral("300"), QStringLiteral("200"));
  ASSERT_GT(id, 0);
  {
    TformAEStencilFrame form(fList, QString(), id);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Modify stencil frame"));
    EXPECT_TRUE(form.edtSizeX->isReadOnly());
    EXPECT_FALSE(form.gbFrameData->isEnabled());
    EXPECT_EQ(form.trFrames->topLevelItemCount(), 1);
    form.cbThickness->setCurrentText(QStringLiteral("30*"));
    form.edtName->setText(QStringLiteral("Thin frame 30"));
    ScriptedMessages messages;
    form.btnSaveClose->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_EQ(byId(id)->DefThick(), 30);
  TformAEStencilFrame again(fList, QString(), id);
  EXPECT_EQ(again.cbThickness->currentText(), QStringLiteral("30*"));  // not "130"
  EXPECT_EQ(again.edtName->text(), QStringLiteral("Thin frame 30"));
  EXPECT_EQ(again.seKeepX->value(), 240);
}

TEST_F(FrameWindowsTest, ManagerTreeFiltersAndRefusals) {
  login("office");
  // The office user's view: company frames only, with company and ID columns.
  const int32_t id = createInWindowAsOffice();
  ASSERT_GT(id, 0);
  TfrmStencilManager form(fList, QString());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(
      form.windowTitle().startsWith(QStringLiteral("Tarnis Stencil Frame Manager. (office - ")));
  EXPECT_TRUE(form.btnLicensed->isVisible());
  EXPECT_FALSE(form.trFrames->isColumnHidden(5));
  EXPECT_EQ(itemOf(form.trFrames, 1), nullptr);
  EXPECT_EQ(itemOf(form.trFrames, 10646), nullptr);  // public
  ASSERT_NE(itemOf(form.trFrames, id), nullptr);
  ASSERT_NE(itemOf(form.trFrames, 2003), nullptr);

  // "Licensed" down hides the unlicensed frames until it is released.
  form.btnLicensed->click();
  EXPECT_TRUE(itemOf(form.trFrames, 2003)->isHidden());
  EXPECT_FALSE(itemOf(form.trFrames, id)->isHidden());
  form.btnLicensed->click();
  EXPECT_FALSE(itemOf(form.trFrames, 2003)->isHidden());

  // "Sort" narrows by company, name or ID; an empty text shows every frame again.
  {
    ScriptedInputs inputs({QStringLiteral("partner")});
    form.btnSort->click();
  }
  EXPECT_FALSE(itemOf(form.trFrames, 2003)->isHidden());
  EXPECT_TRUE(itemOf(form.trFrames, 2001)->isHidden());
  {
    ScriptedInputs inputs({QString()});
    form.btnSort->click();
  }
  for (int i = 0; i < form.trFrames->topLevelItemCount(); ++i)
    EXPECT_FALSE(form.trFrames->topLevelItem(i)->isHidden());

  // The check box reaches the server: unchecked, the frame comes back inactive and grey.
  itemOf(form.trFrames, id)->setCheckState(0, Qt::Unchecked);
  QApplication::processEvents();
  EXPECT_FALSE(byId(id)->Active());
  QTreeWidgetItem* item = itemOf(form.trFrames, id);
  EXPECT_EQ(item->checkState(0), Qt::Unchecked);
  EXPECT_EQ(item->foreground(1).color(), form.palette().color(QPalette::Disabled, QPalette::Text));  // the style's grey

  // The focused frame is shown with its texts; a frame without a file shows nothing.
  form.trFrames->setCurrentItem(itemOf(form.trFrames, id));
  EXPECT_TRUE(form.btnEdit->isEnabled());
  ASSERT_NE(StencilLayer(*form.board(), StLayerFrame), nullptr);
  EXPECT_GE(form.board()->Step()->CalculateBoundingBox(false).GetWidth(), 736 * kMm);
  form.trFrames->setCurrentItem(itemOf(form.trFrames, 2003));
  EXPECT_EQ(StencilLayer(*form.board(), StLayerFrame), nullptr);
  // The office's company owns none of these: deleting only shows the refusal.
  ScriptedMessages messages;
  form.btnDeleteFrame->click();
  EXPECT_EQ(messages.texts(),
            QStringList{
                QStringLiteral("You may not delete a frame which is not owned by your company.")});
}

TEST_F(FrameWindowsTest, CustomerDeleteRefusalAndServerText) {
  login("demo");
  TfrmStencilManager form(fList, QString());
  form.show();
  EXPECT_FALSE(form.btnLicensed->isVisible());
  EXPECT_FALSE(form.btnEdit->isEnabled());
  {
    ScriptedMessages messages;
    form.btnDeleteFrame->setEnabled(true);
    form.btnDeleteFrame->click();  // nothing focused
    form.trFrames->setCurrentItem(itemOf(form.trFrames, 10646));
    EXPECT_TRUE(form.btnDeleteFrame->isEnabled());
    ASSERT_NE(StencilLayer(*form.board(), StLayerFrame), nullptr);  // the focused frame is shown
    form.btnDeleteFrame->click();
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("No frame selected."),
                           QStringLiteral(
                               "You may not delete a frame which is not owned by your company.")}));
  }
  EXPECT_NE(byId(10646), nullptr);
  // Beside the company's own frames a public frame is not offered in the designer: its box is
  // neither ticked nor the user's to tick.
  EXPECT_EQ(itemOf(form.trFrames, 10646)->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(itemOf(form.trFrames, 10646)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_EQ(itemOf(form.trFrames, 2001)->checkState(0), Qt::Checked);
  EXPECT_TRUE(itemOf(form.trFrames, 2001)->flags() & Qt::ItemIsUserCheckable);
  {
    // Switching a public frame is the office's: the server refuses with its own words.
    ScriptedMessages messages;
    itemOf(form.trFrames, 10646)->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("another company")))
        << messages.texts()[0].toStdString();
  }
  EXPECT_TRUE(byId(10646)->Active());
  EXPECT_EQ(itemOf(form.trFrames, 10646)->checkState(0), Qt::Unchecked);  // shown as it is
  // Add new: the manager refills after the editor said OK.
  int opened = 0;
  form.openEditor = [&](TStencilFrameList&, const QString&, int32_t frameId) {
    ++opened;
    EXPECT_EQ(frameId, -1);
    return int(QDialog::Accepted);
  };
  form.btnAddFrame->click();
  EXPECT_EQ(opened, 1);
}

TEST_F(FrameWindowsTest, GerberFrameWithItsOutlinePickedInTheView) {
  login("demo");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("outline.gbr"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A 100 x 80 mm outline on an aperture that is not 90: the user has to pick it.
  file.write(
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.200000*%\nD10*\nX0Y0D02*\nX100000000Y0D01*\n"
      "X100000000Y80000000D01*\nX0Y80000000D01*\nX0Y0D01*\nM02*\n");
  file.close();
  TformAEStencilFrame form(fList, QString(), -1);
  form.resize(1000, 700);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Chosen together with a file that is no Gerber, which is passed over.
  const QString notes = dir.filePath(QStringLiteral("notes.txt"));
  QFile notesFile(notes);
  ASSERT_TRUE(notesFile.open(QIODevice::WriteOnly));
  notesFile.write("frame for customer 4711\n");
  notesFile.close();
  {
    ScriptedInputs inputs;
    inputs.addFiles({path, notes});
    ScriptedMessages messages{mrFirstCommand};  // take the file's size
    form.rbLoadFrameGerber->click();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(
        messages.texts()[0].startsWith(QStringLiteral("Please select the desired outline")));
  }
  EXPECT_FALSE(form.trFrames->isEnabled());
  EXPECT_EQ(form.edtSizeX->text(), QStringLiteral("100"));
  EXPECT_EQ(form.edtSizeY->text(), QStringLiteral("80"));
  ASSERT_TRUE(form.btnSelectFrameFromData->isEnabled());
  form.btnSelectFrameFromData->click();
  {
    // A drag across the left edge picks the whole closed outline.
    ScriptedMessages messages{mrYes};
    TQelViewer* v = form.mImg->Viewer();
    const QPoint from = v->StepToScreenCoordinates(TQelPoint(-2 * kMm, 30 * kMm));
    const QPoint to = v->StepToScreenCoordinates(TQelPoint(2 * kMm, 34 * kMm));
    QTest::mousePress(form.mImg->img, Qt::LeftButton, {}, from);
    QTest::mouseMove(form.mImg->img, to);
    QTest::mouseRelease(form.mImg->img, Qt::LeftButton, {}, to);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Accept the selected outline as the frame outline?")});
  }
  EXPECT_FALSE(form.btnSelectFrameFromData->isChecked());
  EXPECT_FALSE(form.btnSelectFrameFromData->isEnabled());
  const TQelLayerItem* frame = form.editor().FrameLayer();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->FShapes.Count(), 1);
  EXPECT_EQ(frame->FShapes.GetItem(0)->Tag(), 90);
  EXPECT_EQ(frame->FeatureCount(), 4);
  EXPECT_TRUE(form.gbFrameText->isEnabled());
}

TEST_F(FrameWindowsTest, SavedFrameFileRendersInGerbv) {
  if (QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty())
    QEL_PEER_MISSING("gerbv");
  login("demo");
  TformAEStencilFrame form(fList, QString(), -1);
  form.show();
  form.edtName->setText(QStringLiteral("Rendered frame"));
  type(form.edtSizeX, QStringLiteral("100"));
  type(form.edtSizeY, QStringLiteral("80"));
  form.trFrames->setCurrentItem(itemOf(form.trFrames, 2));
  form.seKeepX->setValue(60);
  form.seKeepY->setValue(40);
  form.btnAddKeep->click();
  {
    ScriptedMessages messages;
    form.btnSaveClose->click();
  }
  const int32_t id = form.editor().SavedFrameId();
  ASSERT_GT(id, 0);
  std::unique_ptr<QBuffer> file;
  ASSERT_TRUE(DownloadFrameGerber(id, file));
  const QByteArray bytes = file->data();
  EXPECT_TRUE(bytes.contains("%ADD90C,0.01*%"));
  EXPECT_TRUE(bytes.contains("%ADD50C,5.0*%"));
  EXPECT_TRUE(bytes.contains("%ADD97C,0.0*%"));

  QTemporaryDir dir;
  const QString gbr = dir.filePath(StencilFrameFileName(id)),
                png = dir.filePath(QStringLiteral("frame.png"));
  QFile out(gbr);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  QProcess gerbv;
  gerbv.start(QStringLiteral("gerbv"),
              {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"),
               QStringLiteral("100"), QStringLiteral("-b"), QStringLiteral("#ffffff"),
               QStringLiteral("-f"), QStringLiteral("#000000"), QStringLiteral("-o"), png, gbr});
  ASSERT_TRUE(gerbv.waitForFinished(-1));
  ASSERT_EQ(gerbv.exitCode(), 0) << gerbv.readAllStandardError().toStdString();
  const QImage img(png);
  ASSERT_FALSE(img.isNull());
  // The picture spans the 100 x 80 mm frame at 100 dpi (about 394 x 315 pixels) plus the marks,
  // and the number mark's 5 mm pad near the corner is solid.
  EXPECT_GE(img.width(), 394);  // gerbv adds a margin of its own
  EXPECT_LT(img.width(), 394 + 60);
  EXPECT_GE(img.height(), 315);
  EXPECT_LT(img.height(), 315 + 60);
  qint64 dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
  const double pad = 3.14159 * 2.5 * 2.5 / (0.254 * 0.254);  // pixels of one 5 mm pad
  EXPECT_GT(dark, 4 * pad * 0.8);         // the four marks of the annotated frame
  EXPECT_LT(dark, 4 * pad * 1.5 + 4000);  // plus thin outline lines, nothing filled
}

TEST_F(FrameWindowsTest, DesignersCommandOpensTheManagerOnItsList) {
  login("demo");
  ASSERT_TRUE(TfrmStencilCreator::frameManagerRunner());
  int rows = -1;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* manager = qobject_cast<TfrmStencilManager*>(w); manager && manager->isVisible()) {
        rows = manager->trFrames->topLevelItemCount();
        manager->close();
      }
  });
  TfrmStencilCreator::frameManagerRunner()(fList, QString(), nullptr);
  EXPECT_GT(rows, 0);
}
