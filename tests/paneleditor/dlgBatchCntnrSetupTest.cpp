// The frame manager offscreen: its texts and buttons in each state, the batch checks on OK and
// the remembered frame, frame and object editing, and the preview built by placing the frame.

#include "paneleditor/dlgBatchCntnrSetup.h"

#include "panel/FramesTestKit.h"
#include "board/QelData.h"
#include "paneleditor/BatchCntnrRules.h"
#include "paneleditor/FrameMenus.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Builds the set by way of its XML form, so these tests run through the parser as well. Without a
// second argument each frame gets 4 layers; a non-zero `layersOfLast` replaces that in the last
// frame alone. For example `frames({"Four", "Six"}, 6)` gives "Four" 4 layers and "Six" 6. Each
// frame holds one hole object named "Tooling", so item 0 of the object list exists in every frame
// built here.
TQelFrameSet frames(const QStringList& names, int layersOfLast = 0) {
  QString xml;
  for (int i = 0; i < names.size(); ++i)
    xml += frameXml(names[i], QStringLiteral("300000000"),
                    i == names.size() - 1 && layersOfLast
                        ? QStringLiteral("<Layers>%1</Layers>").arg(layersOfLast)
                        : QStringLiteral("<Layers>4</Layers>"),
                    objectXml(QStringLiteral("Hole"), QStringLiteral("Tooling")));
  return TQelFrameSet::FromText(framesXml(xml));
}

// The dialog reads and writes its remembered frame in the configuration file found through
// `ConfigIniPath()`. The data folder is redirected before the test body builds a dialog, so one
// test's remembered frame cannot decide which frame is selected first in another.
class BatchCntnrSetup : public testing::Test {
protected:
  // A configuration file of this test's own: ctest runs the tests side by side.
  void SetUp() override {
    // A fatal failure in `SetUp` keeps the test body from running, so no dialog is built without a
    // folder for its file.
    ASSERT_TRUE(fData.isValid());
    // The old value has to be read before the next line replaces it; `TearDown` hands it back to
    // the process.
    fOldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", fData.path().toLocal8Bit());
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", fOldData); }

  // Looks through the whole child tree by object name and type. `W` may be a base class: asking
  // for `QWidget` finds a panel, or the object list, when only its visibility or enabled state
  // matters. A missing child is reported by name but does not stop the test, so the caller still
  // receives a null pointer.
  template <class W>
  static W* field(QWidget& dlg, const char* name) {
    W* w = dlg.findChild<W*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
  }
  static QPushButton* btn(QWidget& dlg, const char* name) { return field<QPushButton>(dlg, name); }
  // `setText` emits `textChanged` but not `textEdited`, which Qt keeps for input by the user.
  // Emitting it by hand makes the dialog react as it does to typing.
  static void type(QLineEdit* e, const QString& text) {
    e->setText(text);
    emit e->textEdited(text);
  }

  QTemporaryDir fData;
  QByteArray fOldData;
};

}  // namespace

TEST_F(BatchCntnrSetup, TextsInEachUse) {
  TdlgBatchCntnrSetup pick(nullptr, frames({"Alpha", "Omega"}));
  pick.SetBatchPanelVisible(false);
  // `isVisible()` is false for every child of a window that is not shown. Without this call the
  // checks for hidden controls below would pass whatever the dialog did.
  pick.show();
  EXPECT_EQ(pick.windowTitle(), "Panel setup");
  EXPECT_TRUE(btn(pick, "btnOK")->isVisible());
  EXPECT_EQ(btn(pick, "btnCancel")->text(), "Cancel");
  EXPECT_FALSE(field<QWidget>(pick, "pnlObjects")->isVisible());
  EXPECT_FALSE(btn(pick, "btnNew")->isVisible());
  EXPECT_EQ(field<QLabel>(pick, "lblFrame")->text(), "Selected frame:");

  TdlgBatchCntnrSetup manage(nullptr, frames({"Alpha", "Omega"}));
  // Edit mode is set before `show()`, as in the other tests. It turns the chooser into the
  // manager: OK disappears, Cancel becomes "Close", and the objects panel takes the place of the
  // batch panel.
  manage.SetEditMode(true);
  manage.show();
  EXPECT_EQ(manage.windowTitle(), "Panel Frame Manager");
  EXPECT_FALSE(btn(manage, "btnOK")->isVisible());
  EXPECT_EQ(btn(manage, "btnCancel")->text(), "Close");
  EXPECT_FALSE(field<QWidget>(manage, "pnlBatch")->isVisible());
  EXPECT_TRUE(field<QWidget>(manage, "pnlObjects")->isVisible());
  EXPECT_EQ(btn(manage, "btnDelete")->text(), "Delete");
  EXPECT_TRUE(btn(manage, "btnDelete")->isEnabled());  // more than one frame
  EXPECT_FALSE(btn(manage, "btnObjEdit")->isEnabled());

  // Frame editing.
  btn(manage, "btnEdit")->click();
  // `click()` runs the connected slots before it returns, so the new state can be read at once
  // without an event loop.
  EXPECT_TRUE(manage.FrameEditing());
  EXPECT_EQ(field<QLabel>(manage, "lblFrame")->text(), "Frame name:");
  EXPECT_TRUE(field<QLineEdit>(manage, "edFrameName")->isVisible());
  EXPECT_FALSE(field<QComboBox>(manage, "cbFrames")->isVisible());
  EXPECT_EQ(field<QLineEdit>(manage, "edFrameName")->text(), "Alpha");
  EXPECT_EQ(btn(manage, "btnDelete")->text(), "Reset");
  EXPECT_EQ(btn(manage, "btnDelete")->toolTip(), "Abandon changes to frame");
  EXPECT_FALSE(btn(manage, "btnNew")->isEnabled());
  // Entering frame editing changes nothing yet, so Save is still off. The test for new frames
  // types a name and then finds it on.
  EXPECT_FALSE(btn(manage, "btnSave")->isEnabled());

  // Object editing inside it.
  field<QTreeWidget>(manage, "lvObjects")
      ->setCurrentItem(field<QTreeWidget>(manage, "lvObjects")->topLevelItem(0));
  // Two things differ from the earlier check that found this button disabled: the frame is being
  // edited, and a row of the object list is current.
  EXPECT_TRUE(btn(manage, "btnObjEdit")->isEnabled());
  EXPECT_EQ(btn(manage, "btnObjCopy")->text(), "Copy");
  btn(manage, "btnObjEdit")->click();
  EXPECT_TRUE(manage.ObjectEditing());
  EXPECT_EQ(btn(manage, "btnObjDelete")->text(), "Reset");
  EXPECT_EQ(btn(manage, "btnObjDelete")->toolTip(), "Abandon changes to frame object");
  // With the list and the frame panel locked, neither the selected object nor the frame can change
  // underneath the fields being edited. Saving the object unlocks the list again, while frame
  // editing goes on.
  EXPECT_FALSE(field<QWidget>(manage, "lvObjects")->isEnabled());
  EXPECT_FALSE(field<QWidget>(manage, "pnlFrame")->isEnabled());
  EXPECT_EQ(field<QCheckBox>(manage, "cbInvert")->text(), "First in tool list");
  btn(manage, "btnObjSave")->click();
  EXPECT_FALSE(manage.ObjectEditing());
  EXPECT_TRUE(field<QWidget>(manage, "lvObjects")->isEnabled());

  // Reset leaves frame editing.
  btn(manage, "btnDelete")->click();
  EXPECT_FALSE(manage.FrameEditing());
  EXPECT_EQ(btn(manage, "btnDelete")->text(), "Delete");
}

TEST_F(BatchCntnrSetup, OkChecksTheBatchInOrder) {
  TdlgBatchCntnrSetup dlg(nullptr, frames({"Four", "Six"}, 6));
  // The batch has 4 layers. "Four" would pass this check; "Six" leads to the question further
  // down.
  dlg.SetLayers(4);
  dlg.show();
  {
    // A new script for each step starts with an empty list of texts, so a step sees just its own
    // messages. It must exist before the click that raises them.
    ScriptedMessages msgs;
    // Two blanks count as no name at all.
    dlg.SetBatchName(QStringLiteral("  "));
    btn(dlg, "btnOK")->click();
    EXPECT_EQ(msgs.texts(), QStringList({"You must enter a batch name"}));
    EXPECT_TRUE(dlg.isVisible());
  }
  dlg.SetBatchName(QStringLiteral("Lot 7"));
  dlg.SetFrame(dlg.FrameSet().GetItem(1));  // "Six", a frame of 6 layers
  {
    // The answer given here is No: the question is asked once and the dialog stays open, so
    // another frame can still be chosen.
    ScriptedMessages msgs({mrNo});
    btn(dlg, "btnOK")->click();
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_EQ(msgs.texts()[0],
              "Six\r\n does not appear to be a 4 layer frame.\r\nAre you sure you wish to use this "
              "frame?");
    EXPECT_TRUE(dlg.isVisible());
  }
  {
    // The same click answered with Yes closes the dialog. This is the acceptance that fills the
    // "MRU" section read below.
    ScriptedMessages msgs({mrYes});
    btn(dlg, "btnOK")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  const TIniFile ini(ConfigIniPath());
  // The defaults passed here differ from the expected values, so a missing key fails the test.
  // Lengths are stored in millionths of a millimetre: 300000000 is a width of 300 mm and 2400000 a
  // spacing of 2.4 mm.
  EXPECT_EQ(ini.ReadString("MRU", "Frame", ""), "Six");
  EXPECT_EQ(ini.ReadInteger("MRU", "Width", 0), 300000000);
  EXPECT_EQ(ini.ReadInteger("MRU", "Height", 0), 200000000);
  EXPECT_EQ(ini.ReadInteger("MRU", "Spacing", 0), 2400000);

  // The remembered frame is selected at the next opening; an unknown name selects the first.
  TdlgBatchCntnrSetup again(nullptr, frames({"Four", "Six"}, 6));
  EXPECT_EQ(again.Frame().Descr, "Six");
  TdlgBatchCntnrSetup other(nullptr, frames({"A", "B"}));
  EXPECT_EQ(other.Frame().Descr, "A");

  // Without frames there is nothing to choose.
  TdlgBatchCntnrSetup none(nullptr, TQelFrameSet());
  none.show();
  // A batch name is set so that OK gets past the name check and reaches the one for a missing
  // frame.
  none.SetBatchName(QStringLiteral("Lot"));
  ScriptedMessages msgs;
  btn(none, "btnOK")->click();
  EXPECT_EQ(msgs.texts(), QStringList({"You must select a frame"}));
}

TEST_F(BatchCntnrSetup, AreasInTheListAreNotRemembered) {
  TdlgBatchCntnrSetup dlg(nullptr, frames({"A", "B"}));
  // With this property at 1 the list texts carry the area after the frame name. The stored value
  // must still be the bare name "A", since the text with its area would match no frame at the next
  // opening.
  dlg.setProperty("Tag", 1);
  dlg.show();
  auto* list = field<QComboBox>(dlg, "cbFrames");
  // The expected text is put together from `GetAreaString()`, so this test does not depend on how
  // an area is formatted.
  EXPECT_EQ(list->itemText(0), "A" + dlg.FrameSet().GetItem(0).GetAreaString());
  btn(dlg, "btnOK")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(TIniFile(ConfigIniPath()).ReadString("MRU", "Frame", ""), "A");
}

TEST_F(BatchCntnrSetup, ChoosingAFrameForTheOptimizerWritesNothing) {
  TdlgBatchCntnrSetup dlg(nullptr, frames({"A", "B"}));
  // Hiding the batch panel also takes its checks away: no name is set here, yet OK accepts without
  // a message.
  dlg.SetBatchPanelVisible(false);
  dlg.show();
  ScriptedMessages msgs;
  btn(dlg, "btnOK")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(msgs.texts().isEmpty());
  // Passes when the file does not exist, and also when it exists with an empty "MRU" section. The
  // section is read only if the file is there.
  EXPECT_FALSE(QFile::exists(ConfigIniPath()) &&
               !TIniFile(ConfigIniPath()).ReadSection("MRU").isEmpty());
}

TEST_F(BatchCntnrSetup, NewFramesAreSortedAndDuplicatesRefused) {
  TdlgBatchCntnrSetup dlg(nullptr, frames({"Alpha", "Omega"}));
  dlg.SetEditMode(true);
  dlg.show();
  auto* list = field<QComboBox>(dlg, "cbFrames");
  // "Zeta" belongs at the end, where plain appending would put it too. "Beta" has to land between
  // "Alpha" and "Omega", and that is what proves the sorting.
  for (const char* name : {"Zeta", "Beta"}) {
    SCOPED_TRACE(name);
    btn(dlg, "btnNew")->click();
    type(field<QLineEdit>(dlg, "edFrameName"), QString::fromLatin1(name));
    EXPECT_TRUE(btn(dlg, "btnSave")->isEnabled());
    ScriptedMessages msgs;
    btn(dlg, "btnSave")->click();
    // The server takes no frame sets back: the set changed here, the upload failed named.
    EXPECT_EQ(msgs.texts(), QStringList({"TQelFrameSet.Upload not yet supported on ZIREvared"}));
    // The saved frame must be the selected one, although sorting may have placed it in the middle
    // of the list.
    EXPECT_EQ(list->currentText(), name);
    // Saving does not end frame editing, and "New" is disabled while it lasts, so the next round
    // of the loop depends on this click.
    btn(dlg, "btnDelete")->click();  // Reset: leave editing
  }
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->itemText(i);
  EXPECT_EQ(names, QStringList({"Alpha", "Beta", "Omega", "Zeta"}));

  btn(dlg, "btnNew")->click();
  type(field<QLineEdit>(dlg, "edFrameName"), QStringLiteral("Omega"));
  ScriptedMessages msgs;
  btn(dlg, "btnSave")->click();
  EXPECT_EQ(
      msgs.texts(),
      QStringList({"A frame named \"Omega\" already exists. Please save with a different name."}));
  // Four is the count reached by the loop: the two frames at the start plus "Zeta" and "Beta". The
  // refused "Omega" must not have entered the set.
  EXPECT_EQ(dlg.FrameSet().GetCount(), 4);
}

TEST_F(BatchCntnrSetup, UserShapesNeedAWholeMacro) {
  TdlgBatchCntnrSetup dlg(nullptr, frames({"Alpha"}));
  dlg.SetEditMode(true);
  dlg.show();
  btn(dlg, "btnEdit")->click();
  auto* list = field<QTreeWidget>(dlg, "lvObjects");
  list->setCurrentItem(list->topLevelItem(0));
  btn(dlg, "btnObjCopy")->click();  // a copy of the hole, to be made a user shape
  // The copy is part of the current frame as soon as it is made, before it is saved, and it is
  // already open for editing.
  EXPECT_EQ(dlg.CurrentFrame().GetCount(), 2);
  // The style value serves as the list index, so the entries of this list must keep the order of
  // the enumeration.
  field<QComboBox>(dlg, "cbStyle")->setCurrentIndex(fosUser);
  auto* content = field<QPlainTextEdit>(dlg, "memContent");
  EXPECT_TRUE(content->isVisible());
  const QString macro = FrameMacros()[9].Text;  // the corner mark
  // clang-format off
  const struct { QString text; bool valid; } cases[] = {
      {macro, true},
      {macro.chopped(1), false},  // without its last "%"
      {QStringLiteral("%%"), false},
      {QStringLiteral("%x%"), true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    content->setPlainText(c.text);
    EXPECT_EQ(btn(dlg, "btnObjSave")->isEnabled(), c.valid);
  }
  // The last case left "%x%" in the box; the real macro has to be back before saving, or the
  // preview would have no corner marks to show.
  content->setPlainText(macro);
  auto* layers = field<QComboBox>(dlg, "cbLayer");
  // The entry is looked up by its layer number rather than by position, because the offered layers
  // depend on the style.
  layers->setCurrentIndex(layers->findData(1280));
  btn(dlg, "btnObjSave")->click();
  EXPECT_EQ(list->topLevelItem(1)->text(1), "UserShape");
  // The corner marks are on the preview: four copies on the outer copper of the frame.
  const TQelLayerItem* top = dlg.PreviewPanel()->FLayers.GetFirstItemWithLayerID(1280);
  ASSERT_TRUE(top);
  // A lower bound, because other features of the frame may lie on the same layer as the four
  // marks.
  EXPECT_GE(top->FeatureCount(), 4);
}

TEST_F(BatchCntnrSetup, TargetStyleShowsShapesAndRotation) {
  TdlgBatchCntnrSetup dlg(nullptr, frames({"Alpha"}));
  dlg.SetEditMode(true);
  dlg.show();
  btn(dlg, "btnEdit")->click();
  auto* list = field<QTreeWidget>(dlg, "lvObjects");
  list->setCurrentItem(list->topLevelItem(0));
  btn(dlg, "btnObjEdit")->click();
  field<QComboBox>(dlg, "cbStyle")->setCurrentIndex(fosTarget);
  EXPECT_TRUE(field<QComboBox>(dlg, "cbShape")->isVisible());
  EXPECT_TRUE(field<QLineEdit>(dlg, "edRotation")->isVisible());
  EXPECT_FALSE(field<QComboBox>(dlg, "cbRotation")->isVisible());
  EXPECT_FALSE(field<QPlainTextEdit>(dlg, "memContent")->isVisible());
  EXPECT_FALSE(field<QLineEdit>(dlg, "edSizeY")->isVisible());  // "Round" has one size
  // The shape decides how many sizes are asked for: "Round" hides the second field, "Donut" brings
  // it up.
  field<QComboBox>(dlg, "cbShape")->setCurrentIndex(FOShapeIndex("Donut"));
  EXPECT_TRUE(field<QLineEdit>(dlg, "edSizeY")->isVisible());
  // Only the target layers are offered.
  auto* layers = field<QComboBox>(dlg, "cbLayer");
  EXPECT_EQ(layers->count(), 16);
  EXPECT_EQ(layers->itemData(0).toInt(), 3840);
  // The style reaches the object at once, without a save. The shape is held back until its sizes
  // are complete, as the next checks show.
  EXPECT_EQ(dlg.CurrentFrame().GetItem(0).Style(), fosTarget);
  // The donut's second size still reads 0: the object waits for it.
  EXPECT_NE(dlg.CurrentFrame().GetItem(0).Content, "Donut");
  type(field<QLineEdit>(dlg, "edSizeY"), QStringLiteral("1.5"));
  EXPECT_EQ(dlg.CurrentFrame().GetItem(0).Content, "Donut");
  // 1.5 mm in the model's unit of a millionth of a millimetre.
  EXPECT_EQ(dlg.CurrentFrame().GetItem(0).Size.Y, 1500000);
}

TEST_F(BatchCntnrSetup, PreviewShowsTheFramesObjects) {
  TdlgBatchCntnrSetup dlg(nullptr, frames({"Alpha"}));
  dlg.SetEditMode(true);
  dlg.show();
  const TQelStepContainer* panel = dlg.PreviewPanel();
  EXPECT_EQ(panel->BoundBox(), TQelBox(0, 0, 300000000, 200000000));
  const TQelLayerItem* drill = panel->FLayers.GetFirstItemWithLayerID(766);
  ASSERT_TRUE(drill);
  // One object in the frame yields four features, one per corner.
  EXPECT_EQ(drill->FeatureCount(), 4);  // the tooling holes at the corners
  const TQelLayerItem* outline = panel->FLayers.GetFirstItemWithLayerID(1792);
  ASSERT_TRUE(outline);  // the client area, in frame management
  EXPECT_EQ(outline->FeatureCount(), 4);
}

// The rotation table marks the borders between quarter turns. 135, 225 and 315 still belong to the
// lower step, and one degree more moves on; past 315 the text returns to "0". A negative angle is
// not wrapped round: -90 gives "0", not "270".
TEST(BatchCntnrRules, NumbersAndRotations) {
  // clang-format off
  const struct { float rot; const char* text; } rotations[] = {
      {0, "0"}, {45.4f, "0"}, {45.6f, "90"}, {135, "90"}, {136, "180"}, {225, "180"}, {226, "270"},
      {315, "270"}, {316, "0"}, {-90, "0"},
  };
  // clang-format on
  for (const auto& r : rotations) EXPECT_EQ(RotationListText(r.rot), r.text) << r.rot;
  EXPECT_EQ(FrameMmValue("2.4"), 2400000);
  EXPECT_EQ(FrameMmValue("abc"), 0);
  // 99999999 mm would be about 10^14 units, far above the 2147483647 a 32-bit coordinate can hold.
  // The result is 0, the same as for text that is no number.
  EXPECT_EQ(FrameMmValue("99999999"), 0);   // beyond the model's range
  EXPECT_EQ(FrameMmValue("0.0000005"), 0);  // halves go to even
  // 0.0000015 mm is 1.5 units and goes to the even 2, just as 0.5 units went to the even 0 above.
  EXPECT_EQ(FrameMmValue("0.0000015"), 2);
  EXPECT_EQ(FrameLayerChoices(fosHole), QList<int32_t>({766, 3882, 3883, 3884}));
  EXPECT_EQ(FrameLayerChoices(fosLayerNo), QList<int32_t>({3845}));
}

TEST_F(BatchCntnrSetup, HostileFramesAreShownNotFatal) {
  TQelFrame f;
  f.Descr = QStringLiteral("Huge");
  f.PanelSize = {2147483647, 1000000};
  f.PanelFrame = {-2147483647, 0, 2147483647, 0};  // client width beyond 32 bits
  TQelFrameObject far;
  far.Descr = QStringLiteral("Far");
  far.XPos = fopRight;
  far.Offset = {-2147483647, 0};
  far.SetStyle(fosHole);
  f.Add(far);
  TQelFrameSet set;
  set.Add(f);
  // Created before the dialog, so that messages raised while it is built or first shown are caught
  // as well.
  ScriptedMessages msgs;
  TdlgBatchCntnrSetup dlg(nullptr, set);
  dlg.SetEditMode(true);
  // Makes the list compute area texts too, so the extreme sizes also pass through that
  // calculation.
  dlg.setProperty("Tag", 1);
  dlg.show();
  auto* list = field<QTreeWidget>(dlg, "lvObjects");
  list->setCurrentItem(list->topLevelItem(0));
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_FALSE(msgs.texts().isEmpty());
  // Just the first message is compared; how many follow is left open.
  EXPECT_EQ(msgs.texts()[0], "Integer overflow");
}

// Object editing: a size reading 0 leaves the object as it was, whatever else is typed meanwhile;
// "Reset" puts back the object as it was before "Edit", "Reset" of a fresh copy drops the copy,
// and "Delete" takes the object out of the frame and the list.
TEST_F(BatchCntnrSetup, ObjectEditsWaitForASizeAndResetOrDeleteThem) {
  TdlgBatchCntnrSetup dlg(nullptr, frames({"Alpha"}));
  dlg.SetEditMode(true);
  dlg.show();
  btn(dlg, "btnEdit")->click();
  auto* list = field<QTreeWidget>(dlg, "lvObjects");
  list->setCurrentItem(list->topLevelItem(0));
  btn(dlg, "btnObjEdit")->click();
  auto* size = field<QLineEdit>(dlg, "edSizeX");
  auto* name = field<QLineEdit>(dlg, "edObjName");
  ASSERT_TRUE(size->isVisible());
  type(size, QStringLiteral("0"));
  type(name, QStringLiteral("Drill"));
  // The typed name is held back because the size field reads 0: the object keeps its old name and
  // its 3 mm.
  EXPECT_EQ(dlg.CurrentFrame().GetItem(0).Descr, QStringLiteral("Tooling"));
  EXPECT_EQ(dlg.CurrentFrame().GetItem(0).Size.X, 3000000);
  type(size, QStringLiteral("4"));
  // A valid size lets everything through together, including the name typed while the size was
  // still 0.
  EXPECT_EQ(dlg.CurrentFrame().GetItem(0).Descr, QStringLiteral("Drill"));
  EXPECT_EQ(dlg.CurrentFrame().GetItem(0).Size.X, 4000000);
  EXPECT_EQ(btn(dlg, "btnObjDelete")->text(), QStringLiteral("Reset"));
  btn(dlg, "btnObjDelete")->click();
  EXPECT_EQ(dlg.CurrentFrame().GetItem(0).Descr, QStringLiteral("Tooling"));
  EXPECT_EQ(dlg.CurrentFrame().GetItem(0).Size.X, 3000000);
  // Reset must refill the fields as well as the object; otherwise the next keystroke could carry
  // the abandoned text back in.
  EXPECT_EQ(name->text(), QStringLiteral("Tooling"));

  btn(dlg, "btnObjCopy")->click();
  ASSERT_EQ(dlg.CurrentFrame().GetCount(), 2);
  btn(dlg, "btnObjDelete")->click();  // Reset of the copy
  EXPECT_EQ(dlg.CurrentFrame().GetCount(), 1);
  EXPECT_EQ(list->topLevelItemCount(), 1);

  // Outside object editing the same button deletes, and it needs a current row to act on.
  list->setCurrentItem(list->topLevelItem(0));
  EXPECT_EQ(btn(dlg, "btnObjDelete")->text(), QStringLiteral("Delete"));
  btn(dlg, "btnObjDelete")->click();
  EXPECT_EQ(dlg.CurrentFrame().GetCount(), 0);
  EXPECT_EQ(list->topLevelItemCount(), 0);
  // A frame without objects starts its first from a hole of its own.
  EXPECT_EQ(btn(dlg, "btnObjCopy")->text(), QStringLiteral("New"));
  btn(dlg, "btnObjCopy")->click();
  ASSERT_EQ(dlg.CurrentFrame().GetCount(), 1);
  const TQelFrameObject hole = dlg.CurrentFrame().GetItem(0);
  EXPECT_EQ(hole.Descr, QStringLiteral("New"));
  EXPECT_EQ(hole.Style(), fosHole);
  EXPECT_EQ(hole.LayerSet, 3883);
  // The second size is 0 because a round hole has one size; here it is a diameter of 3 mm.
  EXPECT_EQ(hole.Size, (TQelPoint{3000000, 0}));
  EXPECT_EQ(hole.XPos, fopLeft);
  EXPECT_EQ(hole.YPos, fopBottom);
  EXPECT_EQ(hole.Offset, (TQelPoint{5000000, 5000000}));
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("New"));
}

// A frame saved without margins has no copper fill to hold; "Delete" takes a frame out of the set
// and the list, and tells that the server keeps its own set.
TEST_F(BatchCntnrSetup, FramesWithoutMarginsLoseTheirFillAndDeleteLeavesTheSet) {
  TdlgBatchCntnrSetup dlg(nullptr, frames({"Alpha", "Omega"}));
  dlg.SetEditMode(true);
  dlg.show();
  auto* list = field<QComboBox>(dlg, "cbFrames");
  // The second frame is the one edited and later deleted, which leaves "Alpha" to show that its
  // neighbour is untouched.
  list->setCurrentIndex(1);
  btn(dlg, "btnEdit")->click();
  // Were the fill off from the start, finding it off after the save would prove nothing.
  ASSERT_TRUE(field<QCheckBox>(dlg, "cbFill")->isChecked());
  for (const char* margin : {"edLeft", "edRight", "edTop", "edBottom"}) type(field<QLineEdit>(dlg, margin), "0");
  {
    // Takes the upload message of this save. The block ends before the next script starts, so the
    // check after deleting sees a single text.
    ScriptedMessages msgs;
    btn(dlg, "btnSave")->click();
  }
  EXPECT_FALSE(dlg.FrameSet().GetItem(1).OuterFill);
  EXPECT_TRUE(dlg.FrameSet().GetItem(0).OuterFill);
  btn(dlg, "btnDelete")->click();  // Reset: leave editing
  ASSERT_EQ(btn(dlg, "btnDelete")->text(), QStringLiteral("Delete"));
  ScriptedMessages msgs;
  btn(dlg, "btnDelete")->click();
  EXPECT_EQ(msgs.texts(), QStringList({"TQelFrameSet.Upload not yet supported on ZIREvared"}));
  // The frame is gone from the local set although the upload was reported as unsupported.
  ASSERT_EQ(dlg.FrameSet().GetCount(), 1);
  EXPECT_EQ(dlg.FrameSet().GetItem(0).Descr, QStringLiteral("Alpha"));
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->itemText(0), QStringLiteral("Alpha"));
  EXPECT_FALSE(btn(dlg, "btnDelete")->isEnabled());  // the last frame stays
}
