// The price element editor on constraints, constants and curves, offscreen.
#include "pricing/dlgPriceElement.h"

#include "PriceEditorsFixture.h"
#include "platform/ScriptedMessages.h"
#include "pricing/PriceEditorWidgets.h"
#include "pricing/dlgCrvEdit.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using editors::userNumber;

namespace {

// Builds a curve element for parameter 3 with one segment and hands ownership to the caller. Only
// the mode varies, because the limit mode 11 needs its own load path. A test that passes the raw
// pointer to a dialog must keep the returned pointer alive for as long as the dialog may write
// back to it.
std::unique_ptr<TtrnPriceCurve> powerLawElement(int mode = 0) {
  TtrnPriceSegments crv(1);
  // Exactly one segment is the baseline that the curve tests count from: two grid rows after
  // loading, two segments once the curve editor has added one, and still one segment after a
  // Cancel.
  crv.Add(TtrnPriceSegment(-0.2f, 9.5f, 100.0f, false));
  return std::make_unique<TtrnPriceCurve>(3, mode, crv, 2, 3, 0, 3);
}

// Collects the captions in index order, so a single list comparison checks wording, order and
// count together. That matters because the dialog translates combo box indexes into stored modes,
// and a swapped pair of captions would mislead the user without changing any index.
QStringList itemTexts(const QComboBox& box) {
  QStringList out;
  for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
  return out;
}

// The captions from the menu's top down to the item of a parameter ID; empty when absent.
QStringList menuPath(const QMenu& menu, int32_t id) {
  // Searches depth first and returns at the first match. Nothing is printed or recorded on the way
  // down; the path is put together from the returns, so a branch without the ID leaves no trace in
  // the result.
  for (QAction* action : menu.actions()) {
    if (action->menu()) {
      // An empty list from the recursive call means the ID is not below this submenu, and the loop
      // goes on to the next action. Otherwise this submenu's caption goes in front. For ID 105 the
      // leaf returns one caption, and three submenu levels each prepend theirs, which gives four.
      const QStringList below = menuPath(*action->menu(), id);
      if (!below.isEmpty()) return QStringList{action->text()} + below;
    } else if (action->data().toInt() == id) {
      // The ID is read from the action's data. An action without data converts to 0, so 0 is not
      // usable as a search ID here: it would match the first such action instead of reporting that
      // nothing was found.
      return {action->text()};
    }
  }
  // Reached when no action at this level or below carries the ID. The callers up the recursion
  // rely on this being empty, since a found path always holds at least the leaf's caption.
  return {};
}

}  // namespace

// Each row types values into a freshly loaded dialog and closes it with Accepted. Which check runs
// depends on the mode: mode 3 compares both limits, while the rows for modes 9 and 10 leave Min
// and Max at 0 and 0 and still expect no complaint about them. The comparison is strict, so 5 and
// 5 fails while 3.5 and 5 passes. A blank list is accepted, blanks around the commas are too, and
// a semicolon is not.
TEST(TdlgPriceElement, ClosingWithOkChecksMinMaxAndTheList) {
  // clang-format off
  const struct { const char* name; int mode; const char* min; const char* max; const char* list; const char* error; } kCases[] = {
      {"MinEqualsMax",      3, "5",   "5", "",       "Minimum value must be less than maximum value"},
      {"MinAboveMax",       3, "5",   "3", "",       "Minimum value must be less than maximum value"},
      {"InRange",           3, "3.5", "5", "",       nullptr},
      {"MaxHidden",         4, "5",   "3", "",       nullptr},  // only Min shows: nothing to compare
      {"CommasAndBlanks",   9, "0",   "0", "1, 2,3", nullptr},
      {"Semicolon",         9, "0",   "0", "1;2",    "List must be a comma-separated list of integer values"},
      {"BlankList",        10, "0",   "0", "  ",     nullptr},
  };
  // clang-format on
  for (const auto& c : kCases) {
    // The loop shares its expectations between the rows, so the trace is what tells a failure in
    // "MinEqualsMax" from one in "MinAboveMax", which expect the same text.
    SCOPED_TRACE(c.name);
    // The dialog keeps the element's address from LoadElement and uses it again in WriteBack,
    // which takes no argument. Declaring the element before the dialog makes it outlive the
    // dialog, as locals are destroyed in reverse order.
    TtrnPriceConstraint element(3, c.mode, 0, 0, QString());
    TdlgPriceElement dlg;
    dlg.LoadElement(&element);
    // The dialog has to be on screen before it is closed. The test reads the outcome from
    // isVisible(), and a dialog that was never shown would be invisible in every row, so the error
    // rows could not be told from the accepted ones.
    dlg.show();
    dlg.edtMin->setText(userNumber(c.min));
    dlg.edtMax->setText(userNumber(c.max));
    dlg.edtList->setText(QString::fromUtf8(c.list));
    // Has to exist before done() is called, since that call raises the message. It is created anew
    // in every pass, so texts() holds only the messages of the current row.
    ScriptedMessages messages;
    // Calls done() directly, so the test covers the check made on closing and does not depend on
    // whether the OK button is enabled at this moment.
    dlg.done(QDialog::Accepted);
    // A failed check must leave the dialog open with the input still in it. An accepted one closes
    // it.
    EXPECT_EQ(dlg.isVisible(), c.error != nullptr);
    // Compares the whole list instead of looking for one text. An accepted row therefore fails on
    // any message at all, and an error row fails if a second message follows the first.
    EXPECT_EQ(messages.texts(), c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList{});
    if (c.error) {
      EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
    }
  }
}

// The stored apply mode and the combo box index are different numberings, so both directions are
// checked. The way back is not always the way in: a stored 3 selects index 2, and index 2 is
// written as 1. Values from 10 up lose 10 before the lookup, so 17 becomes 7, selects index 6 and
// is written as 7. A stored -1 belongs to index 0.
TEST(TdlgPriceElement, ApplyModesMapToTheirListIndexAndBack) {
  // clang-format off
  const struct { int stored; int index; int written; } kCases[] = {
      {-1, 0, -1}, {0, 1, 0}, {2, 3, 2}, {3, 2, 1}, {4, 4, 4}, {5, 5, 5}, {7, 6, 7}, {8, 7, 8},
      {12, 3, 2},  // 10 and more: less 10 first
      {17, 6, 7},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    // The sixth argument is the stored apply mode under test. The remaining arguments are the same
    // for every row, so a difference in the result can only come from the mapping.
    TtrnPriceConstant element(3, 0, 1.5f, 0, 3, c.stored, 3);
    TdlgPriceElement dlg;
    dlg.LoadElement(&element);
    EXPECT_EQ(dlg.cmbApplyMode->currentIndex(), c.index);
    // No control is touched between loading and writing back. The value written is therefore the
    // pure translation of the selected index, which shows that writing back alone normalizes a 12
    // to 2 even if the user changed nothing.
    dlg.WriteBack();
    EXPECT_EQ(element.FApplyMode, c.written);
  }
}

// One dialog is loaded with a curve, then a constant, then a curve used as a limit. Reusing it is
// the point: each load has to replace the texts, counts, read-only flags, visibility and
// highlights the previous element left behind. The dialog is never shown, so the checks use
// isHidden(), a widget's own state; isVisible() would be false for every control here.
TEST(TdlgPriceElement, CurvesHaveTheirOwnModeAndMethodTexts) {
  // The curve and the constant are declared before the dialog because the dialog is given their
  // addresses and must not outlive them.
  auto curve = powerLawElement();
  TtrnPriceConstant constant(3, 0, 2.0f, 1, 3, 0, 3);
  TdlgPriceElement dlg;
  dlg.LoadElement(curve.get());
  // A curve has one mode more than a constant, 13 against 12. The extra one is the last, at index
  // 12, so the indexes before it need not shift between the two kinds.
  EXPECT_EQ(dlg.cmbMode->count(), 13);
  EXPECT_EQ(dlg.cmbMode->itemText(12), "If parameter <= Curve value");
  EXPECT_EQ(itemTexts(*dlg.cmbApplyMethod),
            (QStringList{"Price = Price + CurveValue", "Price = Price * CurveValue",
                         "Price = Price + (CurveValue * MultiplyParam)",
                         "Price = Price * (CurveValue * MultiplyParam)"}));
  EXPECT_EQ(dlg.lblConstant->text(), "Default value");
  // For a curve this field shows the default value and cannot be typed into. For a constant the
  // same field is the editable value, so the flag has to be switched on each load and not just
  // once.
  EXPECT_TRUE(dlg.edtConstant->isReadOnly());
  EXPECT_EQ(dlg.edtConstant->text(), userNumber("1"));
  // The grid has one row more than the curve has segments, and the one segment here is found in
  // row 1. Code that turns a grid row into a segment index has to allow for that offset.
  EXPECT_EQ(dlg.grdCurve->rowCount(), 2);
  EXPECT_EQ(gridCell(*dlg.grdCurve, 1, 1), "Exponential");
  // The series holds many points even for a single segment, so the chart is drawn from sampled
  // values and not from the segment's end points. The bound is loose on purpose: the exact number
  // of samples is not part of the contract.
  EXPECT_GT(dlg.serCurve->count(), 100);
  // Loading fills the same controls that the user edits. OK must still be off afterwards, so
  // filling them may not count as a change.
  EXPECT_FALSE(dlg.btnOK->isEnabled());

  // Both lists are moved away from index 0 first. Without that, the later check that the limit
  // mode puts them back to 0 would pass even if nothing had been reset.
  dlg.cmbApplyMode->setCurrentIndex(3);
  dlg.cmbApplyMethod->setCurrentIndex(3);
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblApplyMethod));
  dlg.cmbMode->setCurrentIndex(12);  // the curve as a limit never applies to the price
  // Index 0 is the entry that is written as -1. The limit mode selects it and then locks the list,
  // so the user cannot pick a combination in which the limit would also change the price.
  EXPECT_EQ(dlg.cmbApplyMode->currentIndex(), 0);
  EXPECT_EQ(dlg.cmbApplyMethod->currentIndex(), 0);
  EXPECT_FALSE(dlg.cmbApplyMode->isEnabled());
  EXPECT_TRUE(dlg.cmbApplyMethod->isHidden()) << "no method while the curve never applies";

  // Loads over a dialog that still has unsaved changes, a highlighted label and a disabled apply
  // list. The checks below expect none of this to carry over: the list is enabled again, the
  // highlight is gone and OK is off.
  dlg.LoadElement(&constant);
  EXPECT_EQ(dlg.cmbMode->count(), 12);
  // The same method index has a different caption for each kind of element: "Constant" here where
  // the curve says "CurveValue". The index keeps its meaning and only the wording follows the
  // element.
  EXPECT_EQ(dlg.cmbApplyMethod->itemText(3), "Price = Price * (Constant * MultiplyParam)");
  EXPECT_EQ(dlg.lblConstant->text(), "Constant value");
  EXPECT_FALSE(dlg.edtConstant->isReadOnly());
  EXPECT_TRUE(dlg.grdCurve->isHidden());
  EXPECT_TRUE(dlg.cmbApplyMode->isEnabled());
  EXPECT_FALSE(dlg.btnOK->isEnabled());
  EXPECT_FALSE(TdlgPriceElement::isHighlighted(dlg.lblApplyMethod));

  // A stored curve mode 11 loads with the apply list forced to "Never".
  auto limit = powerLawElement(11);
  // A stored 0 selects index 1 in the mapping test above. Setting it here means that index 0 below
  // can only come from the limit mode overriding the stored value, not from the ordinary lookup.
  // The mode also shows that index and stored value differ: 11 is loaded as index 12.
  limit->FApplyMode = 0;
  dlg.LoadElement(limit.get());
  EXPECT_EQ(dlg.cmbMode->currentIndex(), 12);
  EXPECT_EQ(dlg.cmbApplyMode->currentIndex(), 0);
  EXPECT_FALSE(dlg.cmbApplyMode->isEnabled());
}

// Runs the same edit twice, once ended with Cancel and once with OK. The changed curve sits in the
// dialog's pending copy while the dialog is open, and only this dialog's own OK moves it into the
// element. Accepting the curve editor is not enough.
TEST(TdlgPriceElement, TheCurveEditorWorksOnACopyUntilThisDialogsOk) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    auto element = powerLawElement();
    // The comparison needs an independent copy taken before editing, because Edit works on the
    // element itself and would otherwise change both sides of the comparison.
    const auto original = element->Clone();
    // Edit does not return until the dialog is closed, so the steps to run inside it have to be
    // registered beforehand. The callback has to end by closing the dialog, or the call to Edit
    // would never come back.
    editors::whenShown<TdlgPriceElement>([ok](TdlgPriceElement& dlg) {
      // The same pattern one level deeper: the steps for the curve editor are registered before
      // the click that opens it. The order of execution is outer callback, click, inner callback,
      // then the rest of the outer callback.
      editors::whenShown<TdlgCrvEdit>([](TdlgCrvEdit& crv) {
        crv.grdNew->setCurrentCell(1, 0);
        // Answers the question that AddSegment asks, so it has to be in place before the call. The
        // current cell is set before that as well, since AddSegment takes no argument saying which
        // row is meant.
        ScriptedInputs inputs({userNumber("40")});
        crv.AddSegment();
        QTest::mouseClick(crv.btnOK, Qt::LeftButton);
      });
      // The click returns only after the curve editor has been closed by its own OK. The
      // expectations that follow can therefore look at the accepted curve right away, without
      // waiting.
      QTest::mouseClick(dlg.btnEditCurve, Qt::LeftButton);
      EXPECT_FALSE(dlg.lblModified->isHidden());
      EXPECT_TRUE(dlg.btnOK->isEnabled());
      EXPECT_EQ(dlg.grdCurve->rowCount(), 3);
      // The pending curve already has 2 segments at this point, in the Cancel pass too. What
      // separates the two passes is only the button clicked next.
      EXPECT_EQ(dlg.PendingCurve().Count(), 2);
      QTest::mouseClick(ok ? dlg.btnOK : dlg.btnCancel, Qt::LeftButton);
    });
    // The result tells the caller whether the element was changed: true after OK and false after
    // Cancel. The checks after it make sure that the element agrees with that answer.
    EXPECT_EQ(TdlgPriceElement::Edit(*element, false), ok);
    // A curve accepted in the curve editor used to survive a Cancel here.
    EXPECT_EQ(element->SameAs(*original), !ok);
    // Counts the segments in addition to SameAs, so the OK pass proves that the added segment
    // itself arrived and not just some difference: 1 plus 1 gives 2, and Cancel leaves 1.
    EXPECT_EQ(element->FCurve.Count(), ok ? 2 : 1);
  }
}

// The share reuses the element dialog with other captions: Min holds the amount per order and Max
// the commission factor. They are two independent numbers and not a range, so 7.5 with 0.04 must
// be accepted although an ordinary range in mode 3 would be refused.
TEST(TdlgPriceElement, TheMakersShareWritesOnlyItsAmountAndFactor) {
  const TtrnPriceCategory* share = editors::seededList(1).FTarnis.get();
  // Both pointers are checked with ASSERT because the next lines dereference them. An EXPECT would
  // report the null and then run on into it.
  ASSERT_NE(share, nullptr);
  ASSERT_NE(share->ElsePrice(), nullptr);
  // Edits a clone, so the element in the seeded list keeps its values. The read-only test takes
  // its element from the same list.
  auto element = share->ElsePrice()->Clone();
  // For the share, FList holds a marker and not a list of values. It has to be there before
  // editing and be unchanged afterwards, so writing back must not replace it with the content of
  // the hidden list controls.
  ASSERT_EQ(element->FList, kTarnisMarker);
  editors::whenShown<TdlgPriceElement>([](TdlgPriceElement& dlg) {
    EXPECT_EQ(dlg.pnlConstraint->title(), "Tarnis share");
    EXPECT_TRUE(dlg.cmbMode->isHidden());
    EXPECT_TRUE(dlg.edtParam->isHidden());
    EXPECT_EQ(dlg.lblMin->text(), "$/order");
    EXPECT_EQ(dlg.lblMax->text(), "Commission factor");
    EXPECT_TRUE(dlg.edtList->isHidden() && dlg.chkList->isHidden());
    dlg.edtMin->setText(userNumber("7.5"));
    dlg.edtMax->setText(userNumber("0.04"));
    // Return in the last field has to act as OK. It also ends the dialog, and the true returned by
    // Edit below confirms that it was accepted and not cancelled.
    QTest::keyClick(dlg.edtMax, Qt::Key_Return);
  });
  ScriptedMessages messages;  // Min above Max is no error for the share
  EXPECT_TRUE(TdlgPriceElement::Edit(*element, true));
  EXPECT_FLOAT_EQ(element->FMin, 7.5f);
  EXPECT_FLOAT_EQ(element->FMax, 0.04f);
  EXPECT_EQ(element->FParamID, 0);
  EXPECT_EQ(element->FMode, 0);
  EXPECT_EQ(element->FList, kTarnisMarker);
}

// Parameter 537 is chosen because its values come from a fixed set, so the dialog offers a check
// list in place of the text field. The control has two views of the same ticks: names for the user
// in displayText() and comma-separated IDs for storage in listText(). Only the IDs reach the
// element.
TEST(TdlgPriceElement, ValueListsUseTheCheckListAndWriteTheirIds) {
  TtrnPriceConstraint element(537, 9, 0, 0, QStringLiteral("3,8"));
  TdlgPriceElement dlg;
  dlg.LoadElement(&element);
  EXPECT_TRUE(dlg.edtList->isHidden());
  EXPECT_FALSE(dlg.chkList->isHidden());
  EXPECT_EQ(dlg.chkList->count(), 11);
  EXPECT_EQ(dlg.chkList->displayText(), "[ENIG gold (Ni/Au),OSP]");
  EXPECT_EQ(dlg.chkList->listText(), "3,8");

  // The space bar in the open list toggles the current item.
  dlg.show();
  // The popup needs a shown dialog, and the key has to go to the view inside the popup. The
  // current index is set explicitly so that the space bar acts on row 0 whatever was current
  // before.
  dlg.chkList->showPopup();
  dlg.chkList->view()->setCurrentIndex(dlg.chkList->model()->index(0, 0));
  QTest::keyClick(dlg.chkList->view(), Qt::Key_Space);
  dlg.chkList->hidePopup();
  // Row 0 carries the ID 2, and it appears in front of the two IDs that were already ticked. The
  // text is not built in the order of ticking, which would have given "3,8,2".
  EXPECT_EQ(dlg.chkList->listText(), "2,3,8");
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblList));
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  dlg.WriteBack();
  EXPECT_EQ(element.FList, "2,3,8");
  EXPECT_EQ(element.FMode, 9);

  // A mode without a list empties it.
  dlg.cmbMode->setCurrentIndex(1);
  // The same dialog writes back a second time, now in a mode that has no list. The IDs written a
  // moment ago must be cleared, or the element would keep a list that its mode does not use.
  dlg.WriteBack();
  EXPECT_EQ(element.FList, "");
}

// The parameter menu entry by entry, depth first: each submenu ("... >") and each parameter's
// caption with the id it chooses.
TEST(TdlgPriceElement, TheParameterMenuHoldsEveryParameterUnderItsPath) {
  QMenu menu;
  // The callback stores the ID here by reference, so this variable is how the walk below learns
  // which parameter an action stands for. The menu's captions alone do not say that.
  int32_t chosen = 0;
  buildPriceParamMenu(menu, [&](int32_t id) { chosen = id; });
  QStringList shown;
  // A std::function and not a plain lambda variable, because the body calls itself through the
  // captured reference. The path is passed by argument, so each level extends its own copy and
  // siblings do not see each other's captions.
  std::function<void(QMenu&, const QString&)> walk = [&](QMenu& m, const QString& path) {
    for (QAction* a : m.actions()) {
      const QString here = path.isEmpty() ? a->text() : path + " > " + a->text();
      if (QMenu* sub = a->menu()) {
        // The submenu is recorded before its entries, which also makes empty ones visible:
        // "Rigid-flex properties >" and "Metal-based board properties >" are expected with nothing
        // below them.
        shown << here + " >";
        walk(*sub, here);
      } else {
        // Cleared before each trigger. An entry that does not call the callback would otherwise be
        // listed with the ID of the entry before it; this way it shows up as "= 0".
        chosen = 0;
        // Triggers the action as a click would, so the ID in the list is the one that really
        // arrives at the callback and not just the one stored in the action's data.
        a->trigger();
        shown << here + " = " + QString::number(chosen);
      }
    }
  };
  walk(menu, QString());
  // clang-format off
  const QStringList expected = {
      "Order parameters >",
      "Order parameters > Common parameters >",
      "Order parameters > Common parameters > Area (dm²) = 96",
      "Order parameters > Common parameters > Area, rounded up to whole m² (dm²) = 110",
      "Order parameters > Common parameters > Area/day = 97",
      "Order parameters > Common parameters > Customer country = 1",
      "Order parameters > Common parameters > Customer sales office = 20",
      "Order parameters > Common parameters > Lead time (days) = 2",
      "Order parameters > Common parameters > Number of packages = 4",
      "Order parameters > Common parameters > Quantity = 3",
      "Order parameters > Common parameters > Shipping weight (kg) = 98",
      "Order parameters > Common parameters > Weight of products (kg) = 107",
      "Order parameters > Common parameters > Shipment method = 208",
      "Order parameters > Board parameters >",
      "Order parameters > Board parameters > Board area (dm²) = 99",
      "Order parameters > Board parameters > Hard gold area (dm²) = 100",
      "Order parameters > Board parameters > Hole counts >",
      "Order parameters > Board parameters > Hole counts > Through holes = 10",
      "Order parameters > Board parameters > Hole counts > Through holes plated = 9",
      "Order parameters > Board parameters > Hole counts > Through holes unplated = 8",
      "Order parameters > Board parameters > Hole counts > Blind holes = 5",
      "Order parameters > Board parameters > Hole counts > Blind holes on top side = 7",
      "Order parameters > Board parameters > Hole counts > Blind holes on bottom side = 6",
      "Order parameters > Board parameters > Layer counts * Order area >",
      "Order parameters > Board parameters > Layer counts * Order area > Half-oz layer count * Order area (dm²) = 101",
      "Order parameters > Board parameters > Layer counts * Order area > 1 oz layer count * Order area (dm²) = 102",
      "Order parameters > Board parameters > Layer counts * Order area > 1½ oz layer count * Order area (dm²) = 108",
      "Order parameters > Board parameters > Layer counts * Order area > 2 oz layer count * Order area (dm²) = 103",
      "Order parameters > Board parameters > Layer counts * Order area > 2½ oz layer count * Order area (dm²) = 111",
      "Order parameters > Board parameters > Layer counts * Order area > 3 oz layer count * Order area (dm²) = 104",
      "Order parameters > Board parameters > Layer counts * Order area > 4 oz layer count * Order area (dm²) = 112",
      "Order parameters > Board parameters > Layer counts * Order area > 5 oz layer count * Order area (dm²) = 113",
      "Order parameters > Board parameters > Layer counts * Order area > >5 oz layer count * Order area (dm²) = 105",
      "Order parameters > Board parameters > Layer counts * Order area > 1/1½ oz layer count * Order area (dm²) = 114",
      "Order parameters > Board parameters > Layer counts * Order area > 2/2½ oz layer count * Order area (dm²) = 115",
      "Order parameters > Board parameters > Rout length (m) = 106",
      "Order parameters > Board parameters > Rout quantity = 11",
      "Order parameters > Board parameters > Test point counts >",
      "Order parameters > Board parameters > Test point counts > Test points = 12",
      "Order parameters > Board parameters > Test point counts > Test points on top side = 14",
      "Order parameters > Board parameters > Test point counts > Test points on bottom side = 13",
      "Order parameters > Stencil parameters >",
      "Order parameters > Stencil parameters > Hole count = 15",
      "Order parameters > Stencil parameters > Step count = 16",
      "Order parameters > Test fixture parameters >",
      "Order parameters > Test fixture parameters > Hole count = 18",
      "Order parameters > Test fixture parameters > Alignment pin count = 17",
      "Order parameters > Test fixture parameters > Test pin count = 19",
      "Product parameters >",
      "Product parameters > Common parameters >",
      "Product parameters > Common parameters > Product identification >",
      "Product parameters > Common parameters > Product identification > Product article number = 464",
      "Product parameters > Common parameters > Product identification > Product based on = 480",
      "Product parameters > Common parameters > Product identification > Product description = 465",
      "Product parameters > Common parameters > Product identification > Product ID = 257",
      "Product parameters > Common parameters > Product identification > Product name = 466",
      "Product parameters > Common parameters > Product identification > Product number = 468",
      "Product parameters > Common parameters > Product identification > Product stackup/style = 259",
      "Product parameters > Common parameters > Product identification > OTS Product full description = 467",
      "Product parameters > Common parameters > Product identification > Previous purchase sites = 481",
      "Product parameters > Common parameters > Product identification > Product-specific price = 482",
      "Product parameters > Common parameters > Product identification > Publisher ID = 262",
      "Product parameters > Common parameters > Product identification > Based on publisher ID = 263",
      "Product parameters > Common parameters > Product type >",
      "Product parameters > Common parameters > Product type > Product is board = 417",
      "Product parameters > Common parameters > Product type > Product is flex board = 418",
      "Product parameters > Common parameters > Product type > Product is metal-based board = 419",
      "Product parameters > Common parameters > Product type > Product is production panel = 420",
      "Product parameters > Common parameters > Product type > Product is rigid board = 421",
      "Product parameters > Common parameters > Product type > Product is rigid-flex board = 422",
      "Product parameters > Common parameters > Product type > Product is stencil = 423",
      "Product parameters > Common parameters > Product type > Product is licensed stencil = 424",
      "Product parameters > Common parameters > Product type > Product type ID = 258",
      "Product parameters > Common parameters > Product size >",
      "Product parameters > Common parameters > Product size > Bound box area (dm²) = 352",
      "Product parameters > Common parameters > Product size > Bound box long side (mm) = 353",
      "Product parameters > Common parameters > Product size > Bound box short side (mm) = 354",
      "Product parameters > Common parameters > Product size > Bound box width (mm) = 355",
      "Product parameters > Common parameters > Product size > Bound box height (mm) = 356",
      "Product parameters > Common parameters > Product size > Estimated weight (g) = 260",
      "Product parameters > Common parameters > Product options >",
      "Product parameters > Common parameters > Product options > Product may be ordered = 416",
      "Product parameters > Common parameters > Product options > Exclude ship costs = 425",
      "Product parameters > Common parameters > Product options > Pack by IPC-1602 = 426",
      "Product parameters > Common parameters > Product options > Items per package = 256",
      "Product parameters > Common parameters > Product options > Product price disabled = 427",
      "Product parameters > Common parameters > Product options > Import source mode = 261",
      "Product parameters > Board specific parameters >",
      "Product parameters > Board specific parameters > Cu layer count = 547",
      "Product parameters > Board specific parameters > Buildup properties >",
      "Product parameters > Board specific parameters > Buildup properties > Compact buildup descr = 720",
      "Product parameters > Board specific parameters > Buildup properties > Max Cu thickness (µm) = 515",
      "Product parameters > Board specific parameters > Buildup properties > Max inner Cu thickness (µm) = 592",
      "Product parameters > Board specific parameters > Buildup properties > Max outer Cu thickness (µm) = 593",
      "Product parameters > Board specific parameters > Buildup properties > Is free buildup = 673",
      "Product parameters > Board specific parameters > Buildup properties > Material descr = 721",
      "Product parameters > Board specific parameters > Buildup properties > Has special material = 674",
      "Product parameters > Board specific parameters > Buildup properties > Min Tg (°C) = 516",
      "Product parameters > Board specific parameters > Buildup properties > Is halogen free buildup = 709",
      "Product parameters > Board specific parameters > Buildup properties > Min CTI = 591",
      "Product parameters > Board specific parameters > Buildup properties > Total thickness (µm) = 517",
      "Product parameters > Board specific parameters > Buildup properties > Half-oz layer count = 580",
      "Product parameters > Board specific parameters > Buildup properties > 1 oz layer count = 581",
      "Product parameters > Board specific parameters > Buildup properties > 1½ oz layer count = 585",
      "Product parameters > Board specific parameters > Buildup properties > 2 oz layer count = 582",
      "Product parameters > Board specific parameters > Buildup properties > 2½ oz layer count = 586",
      "Product parameters > Board specific parameters > Buildup properties > 3 oz layer count = 583",
      "Product parameters > Board specific parameters > Buildup properties > 4 oz layer count = 587",
      "Product parameters > Board specific parameters > Buildup properties > 5 oz layer count = 588",
      "Product parameters > Board specific parameters > Buildup properties > >5 oz layer count = 584",
      "Product parameters > Board specific parameters > Buildup properties > 1/1½ oz layer count = 589",
      "Product parameters > Board specific parameters > Buildup properties > 2/2½ oz layer count = 590",
      "Product parameters > Board specific parameters > Masks and surface finish >",
      "Product parameters > Board specific parameters > Masks and surface finish > Legend top side color ID = 549",
      "Product parameters > Board specific parameters > Masks and surface finish > Legend bottom side color ID = 548",
      "Product parameters > Board specific parameters > Masks and surface finish > Has different legend colors = 706",
      "Product parameters > Board specific parameters > Masks and surface finish > Solder mask top side color ID = 564",
      "Product parameters > Board specific parameters > Masks and surface finish > Solder mask bottom side color ID = 563",
      "Product parameters > Board specific parameters > Masks and surface finish > Has different solder mask colors = 707",
      "Product parameters > Board specific parameters > Masks and surface finish > Surface finish ID = 537",
      "Product parameters > Board specific parameters > Masks and surface finish > Hard gold area (cm²) = 609",
      "Product parameters > Board specific parameters > Masks and surface finish > Peel off layer count = 556",
      "Product parameters > Board specific parameters > Masks and surface finish > Has peel off on top side = 700",
      "Product parameters > Board specific parameters > Masks and surface finish > Has peel off on bottom side = 699",
      "Product parameters > Board specific parameters > Masks and surface finish > Has carbon print = 683",
      "Product parameters > Board specific parameters > Masks and surface finish > Has kapton tape = 692",
      "Product parameters > Board specific parameters > Mechanical processing >",
      "Product parameters > Board specific parameters > Mechanical processing > Rout length (m) = 612",
      "Product parameters > Board specific parameters > Mechanical processing > Rout path count = 562",
      "Product parameters > Board specific parameters > Mechanical processing > Rout density (m/dm²) = 613",
      "Product parameters > Board specific parameters > Mechanical processing > Min rout dia. (µm) = 553",
      "Product parameters > Board specific parameters > Mechanical processing > Depth routing side count = 536",
      "Product parameters > Board specific parameters > Mechanical processing > Has depth routing top = 688",
      "Product parameters > Board specific parameters > Mechanical processing > Has depth routing bottom = 687",
      "Product parameters > Board specific parameters > Mechanical processing > Has beveled edge = 672",
      "Product parameters > Board specific parameters > Mechanical processing > Beveled edge angle (°) = 512",
      "Product parameters > Board specific parameters > Mechanical processing > Beveled edge backoff (µm) = 513",
      "Product parameters > Board specific parameters > Mechanical processing > Has castellated holes = 690",
      "Product parameters > Board specific parameters > Mechanical processing > Has countersinked holes = 684",
      "Product parameters > Board specific parameters > Mechanical processing > Has no Cu shaving allowed = 697",
      "Product parameters > Board specific parameters > Mechanical processing > Has plated slots = 701",
      "Product parameters > Board specific parameters > Mechanical processing > Has scoring = 702",
      "Product parameters > Board specific parameters > Other properties >",
      "Product parameters > Board specific parameters > Other properties > IPC performance class = 610",
      "Product parameters > Board specific parameters > Other properties > Has 25µm min hole plating = 708",
      "Product parameters > Board specific parameters > Other properties > Has eltest required = 689",
      "Product parameters > Board specific parameters > Other properties > Has impedance control = 691",
      "Product parameters > Board specific parameters > Other properties > Has UL Certified fabricator required = 705",
      "Product parameters > Board specific parameters > Other properties > Has X-out not allowed = 698",
      "Product parameters > Board specific parameters > Other properties > Has check hole Cu thickness = 693",
      "Product parameters > Board specific parameters > Other properties > Has check soldermask thickness = 694",
      "Product parameters > Board specific parameters > Other properties > Has manufacture without legend or soldermasks = 696",
      "Product parameters > Board specific parameters > Other properties > Panel state = 555",
      "Product parameters > Board specific parameters > Holes and tools >",
      "Product parameters > Board specific parameters > Holes and tools > Through hole count = 545",
      "Product parameters > Board specific parameters > Holes and tools > Through hole count plated = 544",
      "Product parameters > Board specific parameters > Holes and tools > Through hole count unplated = 543",
      "Product parameters > Board specific parameters > Holes and tools > Blind hole count = 540",
      "Product parameters > Board specific parameters > Holes and tools > Blind hole count on top side = 542",
      "Product parameters > Board specific parameters > Holes and tools > Blind hole count on bottom side = 541",
      "Product parameters > Board specific parameters > Holes and tools > Hole density (holes/dm²) = 539",
      "Product parameters > Board specific parameters > Holes and tools > Buried depth count = 531",
      "Product parameters > Board specific parameters > Holes and tools > Has microvias = 695",
      "Product parameters > Board specific parameters > Holes and tools > Via protection level = 579",
      "Product parameters > Board specific parameters > Holes and tools > Tool counts >",
      "Product parameters > Board specific parameters > Holes and tools > Tool counts > Through tool count = 575",
      "Product parameters > Board specific parameters > Holes and tools > Tool counts > Through tool count plated = 574",
      "Product parameters > Board specific parameters > Holes and tools > Tool counts > Through tool count unplated = 573",
      "Product parameters > Board specific parameters > Holes and tools > Tool counts > Blind tool count = 570",
      "Product parameters > Board specific parameters > Holes and tools > Tool counts > Blind tool count on top side = 572",
      "Product parameters > Board specific parameters > Holes and tools > Tool counts > Blind tool count bottom side = 571",
      "Product parameters > Board specific parameters > Minimum features >",
      "Product parameters > Board specific parameters > Minimum features > Min track or clearance (µm) = 569",
      "Product parameters > Board specific parameters > Minimum features > Min track width (µm) = 576",
      "Product parameters > Board specific parameters > Minimum features > Min track width outer layers (µm) = 578",
      "Product parameters > Board specific parameters > Minimum features > Min track width inner layers (µm) = 577",
      "Product parameters > Board specific parameters > Minimum features > Min clearance (µm) = 532",
      "Product parameters > Board specific parameters > Minimum features > Min clearance outer layers (µm) = 534",
      "Product parameters > Board specific parameters > Minimum features > Min clearance inner layers (µm) = 533",
      "Product parameters > Board specific parameters > Minimum features > Min annular ring (µm) = 559",
      "Product parameters > Board specific parameters > Minimum features > Min annular ring outer layers (µm) = 561",
      "Product parameters > Board specific parameters > Minimum features > Min annular ring inner layers (µm) = 560",
      "Product parameters > Board specific parameters > Minimum features > Min hole dia. through (µm) = 554",
      "Product parameters > Board specific parameters > Minimum features > Min hole dia. blind (µm) = 550",
      "Product parameters > Board specific parameters > Minimum features > Min hole dia. buried (µm) = 551",
      "Product parameters > Board specific parameters > Minimum features > Min unplated hole/edge to Cu clearance (µm) = 552",
      "Product parameters > Board specific parameters > Other statistics >",
      "Product parameters > Board specific parameters > Other statistics > Board area (dm²) = 608",
      "Product parameters > Board specific parameters > Other statistics > Boards per panel = 514",
      "Product parameters > Board specific parameters > Other statistics > Different products per panel = 557",
      "Product parameters > Board specific parameters > Other statistics > Additional products per panel = 558",
      "Product parameters > Board specific parameters > Other statistics > Test point count = 566",
      "Product parameters > Board specific parameters > Other statistics > Test points on top side = 568",
      "Product parameters > Board specific parameters > Other statistics > Test points on bottom side = 567",
      "Product parameters > Board specific parameters > Flex board properties >",
      "Product parameters > Board specific parameters > Flex board properties > Cover layer count = 535",
      "Product parameters > Board specific parameters > Flex board properties > Has cover layer on top side = 686",
      "Product parameters > Board specific parameters > Flex board properties > Has cover layer on bottom side = 685",
      "Product parameters > Board specific parameters > Flex board properties > Stiffener layer count = 565",
      "Product parameters > Board specific parameters > Flex board properties > Has stiffener on top side = 704",
      "Product parameters > Board specific parameters > Flex board properties > Has stiffener on bottom side = 703",
      "Product parameters > Board specific parameters > Flex board properties > Rigid-flex properties >",
      "Product parameters > Board specific parameters > Metal-based board properties >",
      "Product parameters > Stencil specific parameters >",
      "Product parameters > Stencil specific parameters > Stencil \"A\"-size = 768",
      "Product parameters > Stencil specific parameters > Stencil opening count = 769",
      "Product parameters > Stencil specific parameters > Stencil step count = 771",
      "Product parameters > Stencil specific parameters > Stencil thickness = 772",
      "Product parameters > Stencil specific parameters > Stencil frame type = 773",
      "Product parameters > Stencil specific parameters > Has coated finish = 928",
      "Product parameters > Stencil specific parameters > Has polished edges = 929",
      "Product parameters > Stencil specific parameters > Layer (top, bottom or both) = 977",
      "Product parameters > Stencil specific parameters > Desired pad reduction (%) = 770",
      "Product parameters > Stencil specific parameters > List of D-codes used for fiducials = 976",
      "Product parameters > Test fixture specific parameters >",
      "Product parameters > Test fixture specific parameters > Drilled hole count = 1026",
      "Product parameters > Test fixture specific parameters > Test pin count = 1027",
      "Product parameters > Test fixture specific parameters > Alignment pin count = 1025",
      "Product parameters > Test fixture specific parameters > Connector count = 1024",
      "Product parameters > Test fixture specific parameters > Test fixture thickness (µm) = 1028",
      "Product parameters > Test fixture specific parameters > Is top side = 1185",
      "Product parameters > Test fixture specific parameters > Has protective cover = 1184",
      "Product parameters > Test fixture specific parameters > Fixture remark = 1232",
      "Product parameters > Mechanical part specific parameters >",
      "Product parameters > Mechanical part specific parameters > Material paint color = 1280",
      "Product parameters > Mechanical part specific parameters > Material finish = 1281",
  };
  // clang-format on
  EXPECT_EQ(shown.size(), expected.size());
  // Runs to the longer of the two lists. value() returns an empty string past the end, so a
  // missing or extra entry is reported and not read out of range. One entry too many or too few
  // shifts those behind it, so the first reported index is the one to look at.
  for (qsizetype i = 0; i < std::max(shown.size(), expected.size()); ++i)
    EXPECT_EQ(shown.value(i), expected.value(i)) << "entry " << i;
}

// An ID of 0 counts as unset. Choosing the first parameter fills the unset ones along with it, and
// a later choice changes only its own field. Traced as parameter, apply and multiply IDs: 0, 0, 0
// becomes 547, 547, 547 after the first choice and 3, 547, 547 after the second.
TEST(TdlgPriceElement, TheParameterMenuSetsTheFieldAndUnsetParametersFollow) {
  TtrnPriceConstant element;  // every field 0, as "Add" makes it
  TdlgPriceElement dlg;
  dlg.LoadElement(&element);
  // Looks at the dialog's own menu, whereas the test above builds a separate one. Three IDs from
  // different branches are enough here, since the complete content is compared there.
  EXPECT_EQ(menuPath(*dlg.ParamMenu(), 105),
            (QStringList{"Order parameters", "Board parameters", "Layer counts * Order area",
                         ">5 oz layer count * Order area (dm²)"}));
  EXPECT_EQ(menuPath(*dlg.ParamMenu(), 571),
            (QStringList{"Product parameters", "Board specific parameters", "Holes and tools",
                         "Tool counts", "Blind tool count bottom side"}));
  EXPECT_EQ(menuPath(*dlg.ParamMenu(), 1281).constLast(), "Material finish");

  QAction* action = nullptr;
  // The search goes through nested children as well, so it finds an action deep in a submenu.
  // Actions that only open a submenu carry no data and convert to 0, so they cannot be mistaken
  // for 547.
  for (QAction* a : dlg.ParamMenu()->findChildren<QAction*>())
    if (a->data().toInt() == 547) action = a;
  ASSERT_NE(action, nullptr);
  // Opening the menu for a field tells the dialog where the next choice goes, so it has to come
  // before the trigger. The call returns while the menu is still open, which is what allows the
  // action to be triggered from here.
  dlg.OpenParamMenu(dlg.edtParam);
  action->trigger();
  // Triggering an action from code does not close the menu the way a click does, so it is hidden
  // by hand before the fields are checked.
  dlg.ParamMenu()->hide();
  EXPECT_EQ(dlg.edtParam->text(), TtrnPriceParam::DescrByID(547, true));
  // The apply field was not the one the menu was opened for. It shows the same text only because
  // its ID was still unset when the parameter was chosen.
  EXPECT_EQ(dlg.edtApply->text(), TtrnPriceParam::DescrByID(547, true));
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblParam));
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  dlg.ChooseParam(dlg.edtParam, 3);  // set by now: they stay
  dlg.edtConstant->setText(userNumber("2.25"));
  dlg.WriteBack();
  EXPECT_EQ(element.FParamID, 3);
  EXPECT_EQ(element.FApplyID, 547);
  // The multiply ID follows in the same way as the apply ID. It is checked in the element after
  // writing back, together with the other two, so the displayed texts and the stored IDs are both
  // covered.
  EXPECT_EQ(element.FMultID, 547);
  EXPECT_FLOAT_EQ(element.FConstant, 2.25f);
}

// Tries to change a viewed element in the ways a user could: typing into the limits, switching the
// mode and opening the parameter menu. The dialog has no OK here, and its remaining button reads
// "Close" because there is nothing to cancel.
TEST(TdlgPriceElement, TheReadOnlyViewChangesNothing) {
  // Two clones are needed. One is handed to the view, so the seeded list stays out of reach, and
  // the other keeps the values to compare with at the end.
  auto element = editors::seededList(1).FLimits[2]->Clone();  // quantity in range 1..10000
  const auto original = element->Clone();
  editors::whenShown<TdlgPriceElement>([](TdlgPriceElement& dlg) {
    EXPECT_TRUE(dlg.btnOK->isHidden());
    EXPECT_EQ(dlg.btnCancel->text(), "Close");
    EXPECT_FALSE(dlg.cmbMode->isEnabled());
    // The keys are sent to the field and have to be ignored. If they were taken, the text would no
    // longer be the plain 1 that was loaded.
    QTest::keyClicks(dlg.edtMin, "99");
    QTest::keyClicks(dlg.edtMax, "77");
    EXPECT_EQ(dlg.edtMin->text(), userNumber("1"));
    // The button is clicked like in the editable dialog, but the menu must stay closed. Asking
    // isVisible() is meaningful here because this dialog is really on screen.
    QTest::mouseClick(dlg.btnParam, Qt::LeftButton);
    EXPECT_FALSE(dlg.ParamMenu()->isVisible());
    // Escape has to close the view, since View returns only once the dialog is gone. It is sent to
    // the dialog itself and not to one of the fields.
    QTest::keyClick(&dlg, Qt::Key_Escape);
  });
  TdlgPriceElement::View(*element);
  EXPECT_TRUE(element->SameAs(*original));
}
