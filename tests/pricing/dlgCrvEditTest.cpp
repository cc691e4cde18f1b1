// The price curve editor, offscreen, on small curves and on the seeded price lists.
#include "pricing/dlgCrvEdit.h"

#include "PriceEditorsFixture.h"
#include "platform/NumberFormat.h"
#include "platform/ScriptedMessages.h"
#include "pricing/PriceEditorWidgets.h"
#include "widgets/OpenDocument.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QValueAxis>
#include <QWheelEvent>

using editors::userNumber;

namespace {

// Segments are passed to Add one by one; def becomes the curve's default value, the one that
// applies beyond the last break point.
TtrnPriceSegments curveOf(std::initializer_list<TtrnPriceSegment> segments, float def = 1) {
  TtrnPriceSegments crv(def);
  for (const TtrnPriceSegment& s : segments) crv.Add(s);
  return crv;
}

// After the curve come method 2, apply parameter 3 in apply mode 0 and multiplier parameter 3; the
// two leading numbers are the parameter and its mode.
std::unique_ptr<TtrnPriceCurve> curveElement(const TtrnPriceSegments& crv) {
  return std::make_unique<TtrnPriceCurve>(3, 0, crv, 2, 3, 0, 3);
}

// One exponential segment up to 100: the power law is sampled at 1, not at 0.
TtrnPriceSegments powerLaw() {
  // The arguments are slope, intercept, break point and the linear flag, in that order.
  return curveOf({TtrnPriceSegment(-0.2f, 9.5f, 100.0f, false)});
}

// Starts at row 1 because row 0 holds the captions. Blank cells at the end are trimmed, but a
// blank between filled rows stays as an empty entry, so positions in the result still match grid
// rows less one.
QStringList column(const QTableWidget& grid, int c) {
  QStringList out;
  for (int r = 1; r < grid.rowCount(); ++r) out << gridCell(grid, r, c);
  while (!out.isEmpty() && out.constLast().isEmpty()) out.removeLast();
  return out;
}

// A text that can't be read marks the test as failed but does not stop it, so the caller goes on
// with whatever v holds.
double number(const QString& text) {
  double v = 0;
  EXPECT_TRUE(readUserFloat(text, v)) << text.toStdString();
  return v;
}

}  // namespace

TEST(TdlgCrvEdit, OpensUnmodifiedAndLoadsTargetsFromTheCurve) {
  auto element = curveElement(powerLaw());
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  dlg.show();
  // OK is tied to a difference between the edited curve and the element's own, so a freshly opened
  // dialog has it disabled.
  EXPECT_FALSE(dlg.btnOK->isEnabled());
  EXPECT_FALSE(dlg.IsModified());
  EXPECT_EQ(dlg.spinMax->value(), 110);  // MaxXForDrawing: the last break point and a tenth
  EXPECT_EQ(column(*dlg.grdNew, 1), QStringList{"Exponential"});
  EXPECT_EQ(dlg.edtDefNew->text(), userNumber("1.00000"));
  EXPECT_EQ(gridCell(*dlg.grdNew, 0, 4), "Break pt");  // the captions are row 0

  dlg.LoadTargetsFromCurve(false);
  // The middle of the segment, 50.5, rounds to the even 50; its value is taken at 50.5.
  EXPECT_EQ(column(*dlg.grdTargets, 0), (QStringList{"1", "50", "100"}));
  const QStringList ys = column(*dlg.grdTargets, 1);
  // This has to be an ASSERT: the lines below index three entries, and a shorter list would be
  // read past its end.
  ASSERT_EQ(ys.size(), 3);
  EXPECT_NEAR(number(ys[0]), element->FCurve.Evaluate(1.0f), 1e-4);
  EXPECT_NEAR(number(ys[1]), element->FCurve.Evaluate(50.5f), 1e-4);
  EXPECT_NEAR(number(ys[2]), element->FCurve.Evaluate(100.0f), 1e-4);
  EXPECT_EQ(dlg.serTargets->count(), 3);
  EXPECT_FALSE(dlg.btnOK->isEnabled()) << "targets are no change of the curve";
}

TEST(TdlgCrvEdit, PastedTargetsAreReadInTheUsersFormatAndTheGridGrows) {
  auto element = curveElement(powerLaw());
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  dlg.show();
  // Three odd lines come first: a fractional X, an X that is no number, and an X without a Y. The
  // loop adds the 18 lines for 100 to 117, which makes 21 lines in all, of which 20 survive as
  // targets.
  QString text = userNumber("12.6") + "\t5\r\nabc\t3\r\n7\r\n";
  for (int x = 100; x < 118; ++x) text += QString::number(x) + "\t" + userNumber("1.5") + "\r\n";
  QGuiApplication::clipboard()->setText(text);
  // The current cell is set to the first data row beforehand, so that the pasted block has a
  // defined place to start.
  dlg.grdTargets->setCurrentCell(1, 0);
  dlg.PasteTargets();

  EXPECT_GE(dlg.grdTargets->rowCount() - 1, 21) << "21 pasted lines need 21 data rows";
  // Sorted by X, empty rows last: 12.6 became 13, a missing Y became 0, "abc" emptied its row.
  const QStringList xs = column(*dlg.grdTargets, 0);
  ASSERT_EQ(xs.size(), 20);
  EXPECT_EQ(xs.mid(0, 3), (QStringList{"7", "13", "100"}));
  // After sorting, row 1 is the target at 7 with its filled-in Y of 0, and row 2 is the one at 13
  // with its Y of 5.
  EXPECT_EQ(gridCell(*dlg.grdTargets, 1, 1), "0");
  EXPECT_EQ(gridCell(*dlg.grdTargets, 2, 1), "5");
  // The line with "abc" loses its Y of 3 as well, so the last of the 21 rows is blank in both
  // columns.
  EXPECT_TRUE(gridCell(*dlg.grdTargets, 21, 1).isEmpty());
  const TtrnPriceTargets targets = dlg.CollectTargets();
  ASSERT_EQ(targets.size(), 20u);
  // The collected targets count from 0 while the grid's data rows count from 1, so targets[1] is
  // grid row 2.
  EXPECT_EQ(targets[1].X, 13);
  EXPECT_FLOAT_EQ(targets[19].Y, 1.5f);
  EXPECT_EQ(dlg.serTargets->count(), 20);
}

// The proposal depends on the current row. On the header row it is half the first break point, 10
// / 2 = 5; between two segments it is their middle, (10 + 30) / 2 = 20; on the last segment it is
// the end of the drawing range, 30 plus a tenth = 33. A curve without segments gets 100.
TEST(TdlgCrvEdit, AddSegmentProposesABreakPointForEveryRow) {
  const TtrnPriceSegments twoSegments =
      curveOf({TtrnPriceSegment(1, 0, 10, true), TtrnPriceSegment(0.5f, 5, 30, true)});
  // clang-format off
  const struct { const char* name; TtrnPriceSegments crv; int row; const char* proposal; } kCases[] = {
      {"EmptyCurve",   TtrnPriceSegments(2), 0, "100.0"},  // no first break point to halve
      {"HeaderRow",    twoSegments,          0, "5.0"},
      {"BetweenTwo",   twoSegments,          1, "20.0"},
      {"LastSegment",  twoSegments,          2, "33.0"},   // MaxXForDrawing
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto element = curveElement(c.crv);
    TdlgCrvEdit dlg;
    dlg.SetPriceElement(element.get());
    dlg.grdNew->setCurrentCell(c.row, 0);
    // An empty optional plays the user who cancels the input box, so the proposal can be read
    // without changing the curve.
    ScriptedInputs inputs({std::nullopt});
    dlg.AddSegment();
    ASSERT_EQ(inputs.textRequests().size(), 1u);
    EXPECT_EQ(inputs.textRequests()[0].caption, "Add segment to curve");
    EXPECT_EQ(inputs.textRequests()[0].prompt, "Break point of new segment");
    EXPECT_EQ(inputs.textRequests()[0].value, userNumber(c.proposal));
    EXPECT_EQ(dlg.NewCurve().Count(), c.crv.Count()) << "Cancel adds nothing";
    EXPECT_FALSE(dlg.btnOK->isEnabled());
  }

  // A text that is no number in the user's format keeps the box open.
  auto element = curveElement(twoSegments);
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  dlg.grdNew->setCurrentCell(1, 0);
  // The first answer is refused and the box asks again; the second, 15.5, falls between the break
  // points 10 and 30, so the new segment lands at index 1.
  ScriptedInputs inputs({"abc", userNumber("15.5")});
  dlg.AddSegment();
  ASSERT_EQ(dlg.NewCurve().Count(), 3);
  EXPECT_FLOAT_EQ(dlg.NewCurve().FSegments[1].FBrkPnt, 15.5f);
  EXPECT_TRUE(dlg.NewCurve().FSegments[1].FLinear);
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  EXPECT_TRUE(dlg.IsModified());
  // Three segments and the caption row make four rows.
  EXPECT_EQ(dlg.grdNew->rowCount(), 4);
}

TEST(TdlgCrvEdit, DeleteSegmentOnlyOnASegmentRowAndAfterConfirmation) {
  auto element = curveElement(
      curveOf({TtrnPriceSegment(1, 0, 10, true), TtrnPriceSegment(0.5f, 5, 30, true)}));
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  dlg.grdNew->setCurrentCell(0, 1);
  // The menu's signal is raised by hand, which updates the enabled state of its actions without
  // opening a popup that would wait for a user.
  emit dlg.popSeg->aboutToShow();
  EXPECT_FALSE(dlg.actDeleteSegment->isEnabled()) << "the header row is no segment";
  EXPECT_FALSE(dlg.actRestore->isEnabled()) << "nothing to restore yet";

  dlg.grdNew->setCurrentCell(1, 1);
  emit dlg.popSeg->aboutToShow();
  EXPECT_TRUE(dlg.actDeleteSegment->isEnabled());
  {
    // The inner block ends this script of answers before the next one, with mrYes, is set up.
    ScriptedMessages messages{mrNo};
    dlg.DeleteSegment();
    EXPECT_EQ(messages.texts(),
              QStringList{"Are you sure you wish to delete the segment with break pt = " +
                          userNumber("10.00000") + "?"});
    EXPECT_EQ(dlg.NewCurve().Count(), 2);
  }
  ScriptedMessages messages{mrYes};
  dlg.DeleteSegment();
  ASSERT_EQ(dlg.NewCurve().Count(), 1);
  // The segment ending at 10 was the current row, so the one ending at 30 is left.
  EXPECT_FLOAT_EQ(dlg.NewCurve().FSegments[0].FBrkPnt, 30.0f);
  EXPECT_EQ(element->FCurve.Count(), 2) << "the element waits for OK";

  emit dlg.popSeg->aboutToShow();
  EXPECT_TRUE(dlg.actRestore->isEnabled());
  // Restoring takes the curve from the element, which works because edits are held in the dialog's
  // own copy until OK. Once both are equal again, OK is switched off: it follows the difference
  // between the curves, not the fact that something was edited.
  dlg.RestoreOriginalCurve();
  EXPECT_TRUE(dlg.NewCurve().SameAs(element->FCurve));
  EXPECT_FALSE(dlg.btnOK->isEnabled());
}

TEST(TdlgCrvEdit, EditedCellsChangeTheSegmentAndTheCurveStaysSorted) {
  auto element = curveElement(
      curveOf({TtrnPriceSegment(1, 0, 10, true), TtrnPriceSegment(0.5f, 5, 30, true)}));
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  // Changing the item's text from code takes the same path as a finished cell edit. The break
  // point goes from 10 to 50, past the other segment's 30, so the two segments swap places and the
  // grid is filled again in the new order.
  dlg.grdNew->item(1, 4)->setText(userNumber("50.0"));  // the first segment moves behind the second
  ASSERT_EQ(dlg.NewCurve().Count(), 2);
  EXPECT_FLOAT_EQ(dlg.NewCurve().FSegments[0].FBrkPnt, 30.0f);
  EXPECT_FLOAT_EQ(dlg.NewCurve().FSegments[1].FBrkPnt, 50.0f);
  EXPECT_EQ(gridCell(*dlg.grdNew, 2, 4), userNumber("50.00000"));
  // Row 1 now shows the segment ending at 30. The type name is accepted in any mix of capitals
  // tested here: "LINEAR" leaves it linear, and "Exponential" switches row 2.
  dlg.grdNew->item(1, 1)->setText("LINEAR");
  dlg.grdNew->item(2, 1)->setText("Exponential");
  EXPECT_TRUE(dlg.NewCurve().FSegments[0].FLinear);
  EXPECT_FALSE(dlg.NewCurve().FSegments[1].FLinear);
  dlg.grdNew->item(1, 2)->setText("x");  // no number: the segment stays
  EXPECT_FLOAT_EQ(dlg.NewCurve().FSegments[0].FSlope, 0.5f);
  // The refused text does not stay in the cell; the stored slope is written back with five
  // decimals.
  EXPECT_EQ(gridCell(*dlg.grdNew, 1, 2), userNumber("0.50000"));
  QTest::keyClicks(dlg.edtDefNew, QString());
  dlg.edtDefNew->setText(QString());
  // The number is typed rather than set, because QLineEdit emits textEdited for key presses but
  // not for setText.
  QTest::keyClicks(dlg.edtDefNew, userNumber("2.5"));
  EXPECT_FLOAT_EQ(dlg.NewCurve().FDefVal, 2.5f);
  EXPECT_TRUE(dlg.btnOK->isEnabled());
}

TEST(TdlgCrvEdit, CancelLeavesTheElementAndOkReplacesItsCurve) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    auto element = curveElement(powerLaw());
    // The copy is taken before the dialog runs, so that afterwards the element can be compared
    // with its state at the start.
    const auto original = element->Clone();
    // Execute blocks until the dialog is closed, so the user's steps have to be queued before it
    // is called. They must end with a button press, or the test would hang.
    editors::whenShown<TdlgCrvEdit>([ok](TdlgCrvEdit& dlg) {
      EXPECT_TRUE(dlg.isMaximized());
      dlg.CopyReferenceCurve();
      dlg.grdNew->setCurrentCell(1, 0);
      // A break point of 40 lies inside the only segment, which ends at 100. The result is two
      // segments, with the new one first.
      ScriptedInputs inputs({userNumber("40")});
      dlg.AddSegment();
      QTest::keyClick(ok ? static_cast<QWidget*>(dlg.btnOK) : dlg.btnCancel, Qt::Key_Space);
    });
    EXPECT_EQ(TdlgCrvEdit::Execute(*element), ok);
    // After Cancel the element must equal the copy, and after OK it must differ from it.
    EXPECT_EQ(element->SameAs(*original), !ok);
    if (ok) {
      ASSERT_EQ(element->FCurve.Count(), 2);
      EXPECT_FLOAT_EQ(element->FCurve.FSegments[0].FBrkPnt, 40.0f);
    }
  }
}

TEST(TdlgCrvEdit, AFitThatCannotBeMadeIsShownAndLeavesTheCurve) {
  auto element = curveElement(powerLaw());
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  // The three targets are (5, 1), (5, 2) and (5, 3), a vertical column in which X never varies.
  for (int r = 1; r <= 3; ++r) {
    setGridCell(*dlg.grdTargets, r, 0, "5");
    setGridCell(*dlg.grdTargets, r, 1, QString::number(r));
  }
  {
    ScriptedMessages messages;
    dlg.AddFromTargets(2);  // every target on one X: no line through them
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
  }
  // A failed fit must leave no half-made segment behind, and with the curve unchanged OK stays
  // disabled.
  EXPECT_TRUE(dlg.NewCurve().SameAs(element->FCurve));
  EXPECT_FALSE(dlg.btnOK->isEnabled());

  dlg.ClearTargets();
  EXPECT_TRUE(dlg.CollectTargets().empty());
  // Clearing also puts the cursor back on the first data row, ready for the next entry.
  EXPECT_EQ(dlg.grdTargets->currentRow(), 1);
  // These targets have distinct X values, (100, 3), (200, 2) and (300, 1), so a falling line can
  // be fitted through them.
  for (int r = 1; r <= 3; ++r) {
    setGridCell(*dlg.grdTargets, r, 0, QString::number(r * 100));
    setGridCell(*dlg.grdTargets, r, 1, QString::number(4 - r));
  }
  dlg.AddFromTargets(0);
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  // The curve began with one segment, so a higher count shows that the fit added to it.
  EXPECT_GT(dlg.NewCurve().Count(), 1);
}

TEST(TdlgCrvEdit, ShowSegmentsDrawsSixteenFormulasAndScalesToTheCurves) {
  // The result is a staircase of 17 flat steps, each 10 wide, with the value i up to 10 * i and 0
  // beyond 170. There is one segment more than the chart has formula lines for.
  TtrnPriceSegments crv(0);
  for (int i = 1; i <= 17; ++i)
    crv.Add(TtrnPriceSegment(0, static_cast<float>(i), i * 10.0f, true));
  auto element = curveElement(crv);
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  dlg.chkShowSegments->setChecked(true);
  int shown = 0;
  // The series exist whether or not they are in use, so the number drawn is found by counting the
  // visible ones.
  for (QLineSeries* s : dlg.serSegments) shown += s->isVisible() ? 1 : 0;
  EXPECT_EQ(shown, 16);
  // Segment 16 alone, over the whole range: its constant 16 everywhere.
  for (const QPointF& p : dlg.serSegments[15]->points())
    ASSERT_FLOAT_EQ(static_cast<float>(p.y()), 16.0f);
  auto* axisY = qobject_cast<QValueAxis*>(dlg.cht->chart()->axes(Qt::Vertical).value(0));
  EXPECT_FLOAT_EQ(dlg.fmax, 17.0f);
  EXPECT_FLOAT_EQ(dlg.fmin, 0.0f);  // the default value beyond the last break point
  // The axis leaves a margin of 5 % of the span on both sides. With values from 0 to 17 that is
  // 0.85, so the axis runs from -0.85 to 17.85.
  EXPECT_NEAR(axisY->min(), 0 - 0.05 * 17, 1e-6);
  EXPECT_NEAR(axisY->max(), 17 + 0.05 * 17, 1e-6);
  dlg.chkShowSegments->setChecked(false);
  for (QLineSeries* s : dlg.serSegments) EXPECT_FALSE(s->isVisible());
}

TEST(TdlgCrvEdit, ACtrlClickPlacesATargetOnlyInThatMouseMode) {
  auto element = curveElement(curveOf({TtrnPriceSegment(0, 5, 100, true)}));
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  // The click below is aimed at a pixel computed from the chart's layout, so the window needs a
  // real size and must be exposed before anything is mapped.
  dlg.resize(1200, 800);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.DrawChart();
  QChart* chart = dlg.cht->chart();
  // The point (40, 3) is converted from data values to chart coordinates, then to the scene, then
  // to a pixel of the view. It lies well below the flat curve at 5, so a target found there comes
  // from the click and not from the curve.
  const QPoint pixel =
      dlg.cht->mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(40, 3), dlg.serNew)));

  QTest::mouseClick(dlg.cht->viewport(), Qt::LeftButton, Qt::ControlModifier, pixel);
  EXPECT_TRUE(dlg.CollectTargets().empty()) << "pan and zoom places nothing";

  dlg.rbPlaceTarget->setChecked(true);
  QTest::mouseClick(dlg.cht->viewport(), Qt::LeftButton, Qt::NoModifier, pixel);
  EXPECT_TRUE(dlg.CollectTargets().empty()) << "a click without Ctrl places nothing";
  // Giving every data row an X leaves no free row, so the next target can be placed only by adding
  // one.
  for (int r = 1; r < dlg.grdTargets->rowCount(); ++r)
    setGridCell(*dlg.grdTargets, r, 0, QString::number(r));
  const int rows = dlg.grdTargets->rowCount();
  QTest::mouseClick(dlg.cht->viewport(), Qt::LeftButton, Qt::ControlModifier, pixel);
  EXPECT_EQ(dlg.grdTargets->rowCount(), rows + 1) << "a full grid grows";
  bool found = false;
  // The target is looked up by its X because its row is not fixed. X is compared as a whole
  // number, while Y may be off by up to 0.1, since a click can hit no finer than one pixel.
  for (int r = 1; r < dlg.grdTargets->rowCount(); ++r) {
    if (gridCell(*dlg.grdTargets, r, 0) != "40") continue;
    found = true;
    EXPECT_NEAR(number(gridCell(*dlg.grdTargets, r, 1)), 3.0, 0.1);
  }
  EXPECT_TRUE(found);
}

TEST(TdlgCrvEdit, TheReferenceListWalksSelectorsAndFilters) {
  editors::seededList(1);
  // A list of its own with curves inside selectors, one level down and two.
  const QString text = QStringLiteral(
      "<TarnisPriceList id=\"190\" no=\"90\" curr=\"6\" rate=\"1.0\" sid=\"1\" site=\"Test\" "
      "disc=\"0\" cid=\"47\" "
      "public=\"T\" >\r\n<ListName>Nested</ListName>\r\n<FactoryBase>\r\n"
      "<Category id=\"547\" mode=\"1\" min=\"0.0\" max=\"0.0\" list=\"\" >\r\n<CatPrice key=\"4\" "
      ">\r\n"
      "<CurvePrice id=\"99\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" aid=\"99\" amode=\"0\" "
      "method=\"2\" mid=\"99\" >\r\n"
      "<Curve def=\"2.0\" >\r\n<Segment brk=\"50.0\" icpt=\"1.0\" lin=\"1\" slope=\"0.5\" "
      "/>\r\n</Curve>\r\n</CurvePrice>\r\n"
      "</CatPrice>\r\n<ElsePrice>\r\n<Category id=\"2\" mode=\"1\" min=\"0.0\" max=\"0.0\" "
      "list=\"\" >\r\n"
      "<CatPrice key=\"5\" >\r\n"
      "<CurvePrice id=\"3\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" aid=\"3\" amode=\"0\" "
      "method=\"2\" mid=\"3\" >\r\n"
      "<Curve def=\"3.0\" "
      ">\r\n</Curve>\r\n</CurvePrice>\r\n</CatPrice>\r\n</Category>\r\n</ElsePrice>\r\n</"
      "Category>\r\n"
      "</FactoryBase>\r\n</TarnisPriceList>\r\n");
  // The store knows this list by its "no" attribute, 90, which is the number used to erase it; the
  // id 190 plays no part in that.
  PriceLists().Put(std::make_unique<TtrnPriceList>(text));
  // The price list store is shared by the whole test program. A destructor removes the extra list
  // even when a failed ASSERT leaves the test early.
  struct Erase {
    ~Erase() { PriceLists().Erase(90); }
  } erase;

  // A clone is edited, so the seeded list itself stays as it was for other tests.
  auto element = editors::seededList(1).FFBase[0]->Clone();
  auto* curve = dynamic_cast<TtrnPriceCurve*>(element.get());
  ASSERT_NE(curve, nullptr);
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(curve);
  dlg.show();
  QStringList rows, visible;
  // Filtered rows stay in the tree and are merely hidden, so every row is recorded and the visible
  // ones are noted separately.
  for (int i = 0; i < dlg.eltCurves->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = dlg.eltCurves->topLevelItem(i);
    rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
    if (!item->isHidden()) visible << item->text(0);
  }
  const QString layers = TtrnPriceParam::DescrByID(547, false);
  const QString days = TtrnPriceParam::DescrByID(2, false);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows[0].startsWith("1: Standard | Factory base | ")) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].startsWith("90: Nested | Factory base | " + layers + " => 4: "))
      << rows[1].toStdString();
  EXPECT_TRUE(rows[2].startsWith("90: Nested | Factory base | " + layers + " => Else:  => " + days +
                                 " => 5: "))
      << rows[2].toStdString();
  // The row hidden in list 90 is the curve on parameter 99. The one under the Else branch has
  // parameter 3, mode 0 and method 2, which passes the filters.
  EXPECT_EQ(visible, (QStringList{"1: Standard", "90: Nested"}))
      << "only curves like the edited one";

  // Each box is one condition for a row to be shown; with all of them off, the curve on parameter
  // 99 appears as well.
  for (QCheckBox* box : {dlg.chkParameter, dlg.chkMode, dlg.chkApplyMode, dlg.chkApplyParam,
                         dlg.chkMultiply, dlg.chkMethod})
    box->setChecked(false);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(dlg.eltCurves->topLevelItem(i)->isHidden());

  // Choosing a row also moves the radio button to the curve list, so the reference is now the
  // nested curve with default 2.0 and break point 50. Switching the radio button back below
  // returns to the element's own curve.
  dlg.eltCurves->setCurrentItem(dlg.eltCurves->topLevelItem(1));
  EXPECT_TRUE(dlg.rbCurveList->isChecked());
  EXPECT_FLOAT_EQ(dlg.RefCurve().FDefVal, 2.0f);
  EXPECT_EQ(gridCell(*dlg.grdRef, 1, 4), userNumber("50.00000"));
  dlg.CopyReferenceCurve();
  EXPECT_TRUE(dlg.NewCurve().SameAs(dlg.RefCurve()));
  dlg.rbOrigCurve->setChecked(true);
  EXPECT_TRUE(dlg.RefCurve().SameAs(curve->FCurve));
}

TEST(TdlgCrvEdit, TheUserManualIsTheOneBesideTheProgram) {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  const QString expected = exe.absolutePath() + "/" + exe.completeBaseName() + ".pdf";
  EXPECT_EQ(TdlgCrvEdit::userManualPath(), expected);

  // A manual of that name in the working folder is never the one opened.
  QTemporaryDir work;
  const QString before = QDir::currentPath();
  QDir::setCurrent(work.path());
  QFile planted(exe.completeBaseName() + ".pdf");
  ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
  planted.write("%PDF-1.4\n");
  planted.close();
  QList<QUrl> opened;
  // The replacement keeps a real viewer from opening and reports success. It writes into a local
  // list by reference, so the previous launcher must be put back before that list goes out of
  // scope.
  const DocumentLauncher previous = setDocumentLauncher([&](const QUrl& url) {
    opened << url;
    return true;
  });
  auto element = curveElement(powerLaw());
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  {
    ScriptedMessages messages;  // no manual was installed beside the test program
    QTest::mouseClick(dlg.btnManual, Qt::LeftButton);
    for (const QUrl& url : opened)
      EXPECT_NE(url.toLocalFile(), work.filePath(exe.completeBaseName() + ".pdf"));
    // Whether a manual lies beside the program depends on the build folder, so the message is
    // checked only when there is none. It has to name the full path.
    if (!QFileInfo::exists(expected)) {
      ASSERT_EQ(messages.texts().size(), 1);
      EXPECT_TRUE(messages.texts()[0].startsWith("Unable to display/run " + expected));
    }
  }
  setDocumentLauncher(previous);
  // Leaving the temporary folder lets QTemporaryDir delete it; Windows refuses to remove a
  // directory that is a process's current one.
  QDir::setCurrent(before);
}

TEST(SamplePlot, KeepsExactValuesAtMostTwoAPixelAndEveryBreak) {
  // A curve with a spike inside one pixel column and a jump at a break point.
  const auto f = [](float x) {
    if (x == 33333.0f) return 500.0f;
    return x <= 60000.5f ? x / 1000.0f : -5.0f;
  };
  // Both start at the far end of the scale, so the first sample replaces them whatever its value.
  float lo = 1e9f, hi = -1e9f;
  // There are 100000 / 800 = 125 integers for each pixel column, so most samples have to be
  // dropped. The spike at 33333 is one of about 125 in its column and would be lost by plain
  // thinning.
  const QList<QPointF> points = samplePlot(f, 0, 100000, 800, {60000.5f}, false, &lo, &hi);
  EXPECT_LE(points.size(), 800 * 4 + 2);
  EXPECT_FLOAT_EQ(hi, 500.0f) << "every value counts for the scale";
  EXPECT_FLOAT_EQ(lo, -5.0f);
  bool spike = false, before = false, after = false;
  for (qsizetype i = 0; i < points.size(); ++i) {
    const QPointF& p = points[i];
    // Exact equality is intended: a kept point must be a true value of f, not an average or an
    // interpolation.
    ASSERT_EQ(static_cast<float>(p.y()), f(static_cast<float>(p.x()))) << "x " << p.x();
    if (i > 0) {
      // X must rise strictly, so a point kept for two reasons, such as a column's end that is also
      // beside a break, may appear only once.
      ASSERT_LT(points[i - 1].x(), p.x());
    }
    spike |= p.x() == 33333;
    // The break at 60000.5 lies between two integers, so the jump is drawn from 60000, with the
    // value 60, to 60001, with the value -5.
    before |= p.x() == 60000;
    after |= p.x() == 60001;
  }
  EXPECT_TRUE(spike) << "the highest value of its column stays";
  EXPECT_TRUE(before && after) << "both sides of the break";
  EXPECT_EQ(points.constFirst().x(), 0);
  EXPECT_EQ(points.constLast().x(), 100000);

  // A short range keeps every integer.
  EXPECT_EQ(samplePlot(f, 10, 20, 800, {}, false).size(), 11);
  // A monotone formula: the ends of every column, about two a pixel.
  const QList<QPointF> line = samplePlot([](float x) { return 2 * x; }, 0, 100000, 800, {}, true);
  // On a monotone formula the extremes of a column are its two ends, which gives at most 2 * 800 =
  // 1600 points.
  EXPECT_LE(line.size(), 1600);
  EXPECT_EQ(line.constLast(), QPointF(100000, 200000));
}

TEST(TdlgCrvEdit, GridsAreEditedFromTheKeyboardAndTheChartPansAndZooms) {
  // Keys go where the focus is, as a user's would: the first opens the cell's editor.
  const auto type = [](const QString& text) {
    // The focus widget is looked up again for each key, because the first key opens an editor that
    // takes the focus and must receive the rest.
    for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  };
  auto element = curveElement(curveOf({TtrnPriceSegment(0.01f, 5, 100, true)}));
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(element.get());
  dlg.resize(1200, 800);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

  // A target typed into the grid: the X cell, Tab, the Y cell, Enter.
  QApplication::setActiveWindow(&dlg);
  // QApplication has no focus widget until one of its windows is active, so typing before this
  // point would have no receiver.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  dlg.grdTargets->setFocus();
  dlg.grdTargets->setCurrentCell(1, 0);
  type("25");
  // Tab commits the X cell and moves on to the Y cell of the same row, where the next keys go.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  type(userNumber("4.5"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();  // the cell commits its editor once the key is handled
  const TtrnPriceTargets targets = dlg.CollectTargets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].X, 25);
  EXPECT_FLOAT_EQ(targets[0].Y, 4.5f);

  // A break point typed into the segment grid.
  dlg.grdNew->setFocus();
  dlg.grdNew->setCurrentCell(1, 4);
  type("80");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(dlg.NewCurve().FSegments[0].FBrkPnt, 80.0f);
  // The typed target alone would not have enabled OK; the new break point does.
  EXPECT_TRUE(dlg.btnOK->isEnabled());

  auto* axisX = qobject_cast<QValueAxis*>(dlg.cht->chart()->axes(Qt::Horizontal).value(0));
  const QPoint centre = dlg.cht->viewport()->rect().center();
  const double width = axisX->max() - axisX->min();
  // An angle delta of 120 is one notch of an ordinary mouse wheel. One notch divides the visible
  // range by 1.25, so a range of 100 would become 80.
  QWheelEvent wheel(centre, dlg.cht->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(dlg.cht->viewport(), &wheel);
  EXPECT_NEAR(axisX->max() - axisX->min(), width / 1.25, width * 0.01) << "the wheel zooms in";
  const double left = axisX->min();
  // The drag is sent as a press, two moves and a release, since panning follows the moves.
  // Shifting the picture 100 pixels to the right brings smaller X values into view.
  QTest::mousePress(dlg.cht->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseMove(dlg.cht->viewport(), centre + QPoint(50, 0));
  QTest::mouseMove(dlg.cht->viewport(), centre + QPoint(100, 0));
  QTest::mouseRelease(dlg.cht->viewport(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(100, 0));
  EXPECT_LT(axisX->min(), left) << "dragging right shows what lies left";
  EXPECT_EQ(dlg.CollectTargets().size(), 1u) << "a drag places no target";
}
