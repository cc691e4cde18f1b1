// The move-cursor dialog driven as a user would: typed values, increments by zoom, the lock boxes,
// changing the method, setting and cancelling relative zeros; and the viewer applying the result.

#include "ViewerWidgetsKit.h"
#include "ScopedUserFormat.h"
#include "viewer/FrmMoveCursorTo.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

using namespace viewertest;

namespace {

struct Call {
  TQelPoint location = mm(3, 4);
  TQelPoint relZero{0, 0};
  TQelPoint lock{QelNoLock, QelNoLock};
  TQelCursorPosMethod method = pmAbsolute;
  int32_t zoom = 500;
  bool run(ViewerRig& rig) {
    return TDlgMoveCursorTo::ShowDialog(location, relZero, lock, method, zoom, rig.viewer.get(),
                                        rig.v().Visitor(), rig.b.board.get());
  }
};

}  // namespace

TEST(TDlgMoveCursorTo, ValuesTypedInNanometresAreTakenAsMillimetres) {
  ViewerRig rig;
  Call c;
  onNextModal<TDlgMoveCursorTo>([](TDlgMoveCursorTo& d) {
    d.NumberBoxX->setValue(25400000);
    EXPECT_DOUBLE_EQ(d.NumberBoxX->value(), 25.4);
    EXPECT_EQ(d.RadioGroupPositionMethod->button(pmCursor)->text(), "from current position: (X3 ,Y4)");
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(c.run(rig));
  EXPECT_EQ(c.location, (TQelPoint{25400000, 4000000}));
}

TEST(TDlgMoveCursorTo, IncrementFollowsTheZoom) {
  // clang-format off
  const struct { int32_t zoom; int item; double step; } rows[] = {
      {0, 4, 0.001}, {10, 4, 0.001}, {11, 3, 0.01}, {100, 3, 0.01}, {101, 2, 0.1}, {1000, 2, 0.1}, {1001, 1, 1},
  };
  // clang-format on
  ViewerRig rig;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.zoom);
    Call c;
    c.zoom = r.zoom;
    onNextModal<TDlgMoveCursorTo>([&r](TDlgMoveCursorTo& d) {
      EXPECT_EQ(d.RadioGroupIncrement->checkedId(), r.item);
      EXPECT_DOUBLE_EQ(d.NumberBoxY->singleStep(), r.step);
      return int(QDialog::Rejected);
    });
    EXPECT_FALSE(c.run(rig));
  }
}

TEST(TDlgMoveCursorTo, OneAxisLockAtMost) {
  ViewerRig rig;
  Call c;
  c.lock = {5000000, QelNoLock};
  onNextModal<TDlgMoveCursorTo>([](TDlgMoveCursorTo& d) {
    EXPECT_TRUE(d.CheckBoxLockX->isChecked());
    EXPECT_FALSE(d.CheckBoxLockY->isChecked());
    d.CheckBoxLockY->click();
    EXPECT_FALSE(d.CheckBoxLockX->isChecked());
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(c.run(rig));
  EXPECT_EQ(c.lock, (TQelPoint{QelNoLock, 4000000}));
}

TEST(TDlgMoveCursorTo, ChangingTheMethodReadsTheBoxesInTheNewMeaning) {
  ViewerRig rig;
  Call c;
  c.relZero = mm(1, 2);
  QPoint crossHair;
  onNextModal<TDlgMoveCursorTo>([&](TDlgMoveCursorTo& d) {
    EXPECT_DOUBLE_EQ(d.NumberBoxX->value(), 3.0);  // absolute: the location
    d.NumberBoxX->setValue(10);
    d.NumberBoxY->setValue(10);
    d.RadioGroupPositionMethod->button(pmRelZero)->click();
    crossHair = d.PrevCrossHair();
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(c.run(rig));
  EXPECT_EQ(c.location, mm(11, 12));
  EXPECT_EQ(c.method, pmRelZero);
  EXPECT_EQ(crossHair, rig.v().StepToScreenCoordinates(mm(11, 12)));
  // The target cross-hair was drawn inverted and erased again: the picture is back to normal
  // once the viewer refreshes.
}

// The positions the dialog names are in the user's number format.
TEST(TDlgMoveCursorTo, PositionsInTheUsersNumberFormat) {
  const ScopedUserFormat german(ScopedUserFormat::german());
  ViewerRig rig;
  Call c;
  onNextModal<TDlgMoveCursorTo>([](TDlgMoveCursorTo& d) {
    d.NumberBoxX->setValue(1.5);
    d.NumberBoxY->setValue(2.25);
    d.ButtonSetRelZero->click();
    EXPECT_EQ(d.RadioGroupPositionMethod->button(pmRelZero)->text(), "From relative zero: (X1,5 ,Y2,25)");
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(c.run(rig));
}

// The increments and the boxes read, and the boxes take what is typed, in the user's number format:
// a fixed decimal comma, then the system's own (ctest runs this again under a German locale).
TEST(TDlgMoveCursorTo, IncrementsAndBoxesInTheUsersNumberFormat) {
  ViewerRig rig;
  inCommaAndSystemFormats([&] {
    Call c;
    onNextModal<TDlgMoveCursorTo>([](TDlgMoveCursorTo& d) {
      QStringList texts;
      for (int i = 0; i < 6; ++i) texts << d.RadioGroupIncrement->button(i)->text();
      EXPECT_EQ(texts.join(u' '), ScopedUserFormat::inUserFormat(QStringLiteral("10 1 0.1 0.01 0.001 0.0001")));
      d.NumberBoxX->setValue(1.5);
      EXPECT_EQ(d.NumberBoxX->text(), ScopedUserFormat::inUserFormat(QStringLiteral("1.500000")));
      d.NumberBoxY->selectAll();
      QTest::keyClicks(d.NumberBoxY, ScopedUserFormat::inUserFormat(QStringLiteral("2.25")));
      d.NumberBoxY->interpretText();
      EXPECT_DOUBLE_EQ(d.NumberBoxY->value(), 2.25);
      return int(QDialog::Rejected);
  });
  EXPECT_FALSE(c.run(rig));
  });
}

TEST(TDlgMoveCursorTo, CancelReturnsTheZeroBeforeTheLastSetClick) {
  ViewerRig rig;
  Call c;
  c.relZero = mm(7, 7);
  onNextModal<TDlgMoveCursorTo>([](TDlgMoveCursorTo& d) {
    d.NumberBoxX->setValue(1);
    d.NumberBoxY->setValue(1);
    d.ButtonSetRelZero->click();
    EXPECT_EQ(d.RadioGroupPositionMethod->button(pmRelZero)->text(), "From relative zero: (X1 ,Y1)");
    d.NumberBoxX->setValue(2);
    d.NumberBoxY->setValue(2);
    d.ButtonSetRelZero->click();
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(c.run(rig));
  EXPECT_EQ(c.relZero, mm(1, 1));
}

TEST(TDlgMoveCursorTo, ViewerAppliesTheResult) {
  ViewerRig rig;
  rig.hover({200, 150});
  rig.key('X', {ssAlt});  // released while the dialog is open, then set from its boxes
  onNextModal<TDlgMoveCursorTo>([](TDlgMoveCursorTo& d) {
    EXPECT_TRUE(d.CheckBoxLockX->isChecked());
    d.NumberBoxX->setValue(4);
    d.NumberBoxY->setValue(2.5);
    d.MoveToClosestObject->click();  // onto the corner pad's centre
    EXPECT_DOUBLE_EQ(d.NumberBoxX->value(), 1.0);
    EXPECT_DOUBLE_EQ(d.NumberBoxY->value(), 1.0);
    return int(QDialog::Accepted);
  });
  rig.key('Y');
  EXPECT_EQ(rig.v().ClosestFeatureLoc(), mm(1, 1));
  EXPECT_EQ(rig.v().LockCursorPos(), (TQelPoint{1000000, QelNoLock}));
  EXPECT_EQ(rig.v().CursorPosMethod(), pmAbsolute);
  EXPECT_EQ(rig.pointer.moves.back(), rig.image.mapToGlobal(rig.v().StepToScreenCoordinates(mm(1, 1))));
  EXPECT_EQ(rig.v().Picture(), rig.v().ScreenShot());
}

// Board coordinates end near 2147 mm: a target beyond is refused with a message, never wrapped
// to the other side of the origin.
TEST(TDlgMoveCursorTo, TargetBeyondTheDrawingAreaIsRefused) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the limit below has a point
  struct Case {
    TQelCursorPosMethod method;
    double x, y;
    TQelPoint held;  // the target the cross-hair shows meanwhile
  };
  const Case cases[] = {{pmAbsolute, 3000, 1, {INT32_MAX, 1000000}},
                        {pmAbsolute, 1, -2200, {1000000, -INT32_MAX}},
                        {pmCursor, 2146, 0, {INT32_MAX, 4000000}}};  // from the cursor at (3, 4)
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    ViewerRig rig;
    MessageRecorder messages;
    Call c;
    c.method = k.method;
    onNextModal<TDlgMoveCursorTo>([k](TDlgMoveCursorTo& d) {
      d.NumberBoxX->setValue(k.x);
      d.NumberBoxY->setValue(k.y);
      EXPECT_EQ(d.Target(), k.held);
      d.ButtonOK->click();
      EXPECT_TRUE(d.isVisible());  // still open
      d.NumberBoxX->setValue(2000);
      d.NumberBoxY->setValue(-2000);
      d.RadioGroupPositionMethod->button(pmAbsolute)->click();
      d.ButtonOK->click();
      return d.result();
    });
    ASSERT_TRUE(c.run(rig));
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].kind, MsgKind::Warning);
    EXPECT_TRUE(messages.texts()[0].startsWith("The position X")) << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[0].contains("2147.48")) << messages.texts()[0].toStdString();
    EXPECT_EQ(c.location, mm(2000, -2000));
  }
}
