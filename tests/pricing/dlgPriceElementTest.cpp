// The price element editor on constraints, constants and curves, offscreen.
#include "pricing/dlgPriceElement.h"

#include "PriceEditorsFixture.h"
#include "platform/ScriptedMessages.h"
#include "pricing/PriceEditorWidgets.h"
#include "pricing/dlgCrvEdit.h"

#include <gtest/gtest.h>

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

std::unique_ptr<TtrnPriceCurve> powerLawElement(int mode = 0) {
  TtrnPriceSegments crv(1);
  crv.Add(TtrnPriceSegment(-0.2f, 9.5f, 100.0f, false));
  return std::make_unique<TtrnPriceCurve>(3, mode, crv, 2, 3, 0, 3);
}

QStringList itemTexts(const QComboBox& box) {
  QStringList out;
  for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
  return out;
}

// The captions from the menu's top down to the item of a parameter ID; empty when absent.
QStringList menuPath(const QMenu& menu, int32_t id) {
  for (QAction* action : menu.actions()) {
    if (action->menu()) {
      const QStringList below = menuPath(*action->menu(), id);
      if (!below.isEmpty()) return QStringList{action->text()} + below;
    } else if (action->data().toInt() == id) {
      return {action->text()};
    }
  }
  return {};
}

}  // namespace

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
    SCOPED_TRACE(c.name);
    TtrnPriceConstraint element(3, c.mode, 0, 0, QString());
    TdlgPriceElement dlg;
    dlg.LoadElement(&element);
    dlg.show();
    dlg.edtMin->setText(userNumber(c.min));
    dlg.edtMax->setText(userNumber(c.max));
    dlg.edtList->setText(QString::fromUtf8(c.list));
    ScriptedMessages messages;
    dlg.done(QDialog::Accepted);
    EXPECT_EQ(dlg.isVisible(), c.error != nullptr);
    EXPECT_EQ(messages.texts(), c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList{});
    if (c.error) {
      EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
    }
  }
}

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
    TtrnPriceConstant element(3, 0, 1.5f, 0, 3, c.stored, 3);
    TdlgPriceElement dlg;
    dlg.LoadElement(&element);
    EXPECT_EQ(dlg.cmbApplyMode->currentIndex(), c.index);
    dlg.WriteBack();
    EXPECT_EQ(element.FApplyMode, c.written);
  }
}

TEST(TdlgPriceElement, CurvesHaveTheirOwnModeAndMethodTexts) {
  auto curve = powerLawElement();
  TtrnPriceConstant constant(3, 0, 2.0f, 1, 3, 0, 3);
  TdlgPriceElement dlg;
  dlg.LoadElement(curve.get());
  EXPECT_EQ(dlg.cmbMode->count(), 13);
  EXPECT_EQ(dlg.cmbMode->itemText(12), "If parameter <= Curve value");
  EXPECT_EQ(itemTexts(*dlg.cmbApplyMethod),
            (QStringList{"Price = Price + CurveValue", "Price = Price * CurveValue",
                         "Price = Price + (CurveValue * MultiplyParam)",
                         "Price = Price * (CurveValue * MultiplyParam)"}));
  EXPECT_EQ(dlg.lblConstant->text(), "Default value");
  EXPECT_TRUE(dlg.edtConstant->isReadOnly());
  EXPECT_EQ(dlg.edtConstant->text(), userNumber("1"));
  EXPECT_EQ(dlg.grdCurve->rowCount(), 2);
  EXPECT_EQ(gridCell(*dlg.grdCurve, 1, 1), "Exponential");
  EXPECT_GT(dlg.serCurve->count(), 100);
  EXPECT_FALSE(dlg.btnOK->isEnabled());

  dlg.cmbApplyMode->setCurrentIndex(3);
  dlg.cmbApplyMethod->setCurrentIndex(3);
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblApplyMethod));
  dlg.cmbMode->setCurrentIndex(12);  // the curve as a limit never applies to the price
  EXPECT_EQ(dlg.cmbApplyMode->currentIndex(), 0);
  EXPECT_EQ(dlg.cmbApplyMethod->currentIndex(), 0);
  EXPECT_FALSE(dlg.cmbApplyMode->isEnabled());
  EXPECT_TRUE(dlg.cmbApplyMethod->isHidden()) << "no method while the curve never applies";

  dlg.LoadElement(&constant);
  EXPECT_EQ(dlg.cmbMode->count(), 12);
  EXPECT_EQ(dlg.cmbApplyMethod->itemText(3), "Price = Price * (Constant * MultiplyParam)");
  EXPECT_EQ(dlg.lblConstant->text(), "Constant value");
  EXPECT_FALSE(dlg.edtConstant->isReadOnly());
  EXPECT_TRUE(dlg.grdCurve->isHidden());
  EXPECT_TRUE(dlg.cmbApplyMode->isEnabled());
  EXPECT_FALSE(dlg.btnOK->isEnabled());
  EXPECT_FALSE(TdlgPriceElement::isHighlighted(dlg.lblApplyMethod));

  // A stored curve mode 11 loads with the apply list forced to "Never".
  auto limit = powerLawElement(11);
  limit->FApplyMode = 0;
  dlg.LoadElement(limit.get());
  EXPECT_EQ(dlg.cmbMode->currentIndex(), 12);
  EXPECT_EQ(dlg.cmbApplyMode->currentIndex(), 0);
  EXPECT_FALSE(dlg.cmbApplyMode->isEnabled());
}

TEST(TdlgPriceElement, TheCurveEditorWorksOnACopyUntilThisDialogsOk) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    auto element = powerLawElement();
    const auto original = element->Clone();
    editors::whenShown<TdlgPriceElement>([ok](TdlgPriceElement& dlg) {
      editors::whenShown<TdlgCrvEdit>([](TdlgCrvEdit& crv) {
        crv.grdNew->setCurrentCell(1, 0);
        ScriptedInputs inputs({userNumber("40")});
        crv.AddSegment();
        QTest::mouseClick(crv.btnOK, Qt::LeftButton);
      });
      QTest::mouseClick(dlg.btnEditCurve, Qt::LeftButton);
      EXPECT_FALSE(dlg.lblModified->isHidden());
      EXPECT_TRUE(dlg.btnOK->isEnabled());
      EXPECT_EQ(dlg.grdCurve->rowCount(), 3);
      EXPECT_EQ(dlg.PendingCurve().Count(), 2);
      QTest::mouseClick(ok ? dlg.btnOK : dlg.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(TdlgPriceElement::Edit(*element, false), ok);
    // A curve accepted in the curve editor used to survive a Cancel here.
    EXPECT_EQ(element->SameAs(*original), !ok);
    EXPECT_EQ(element->FCurve.Count(), ok ? 2 : 1);
  }
}

TEST(TdlgPriceElement, TheMakersShareWritesOnlyItsAmountAndFactor) {
  const TtrnPriceCategory* share = editors::seededList(1).FTarnis.get();
  ASSERT_NE(share, nullptr);
  ASSERT_NE(share->ElsePrice(), nullptr);
  auto element = share->ElsePrice()->Clone();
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
  dlg.chkList->showPopup();
  dlg.chkList->view()->setCurrentIndex(dlg.chkList->model()->index(0, 0));
  QTest::keyClick(dlg.chkList->view(), Qt::Key_Space);
  dlg.chkList->hidePopup();
  EXPECT_EQ(dlg.chkList->listText(), "2,3,8");
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblList));
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  dlg.WriteBack();
  EXPECT_EQ(element.FList, "2,3,8");
  EXPECT_EQ(element.FMode, 9);

  // A mode without a list empties it.
  dlg.cmbMode->setCurrentIndex(1);
  dlg.WriteBack();
  EXPECT_EQ(element.FList, "");
}

TEST(TdlgPriceElement, TheParameterMenuSetsTheFieldAndUnsetParametersFollow) {
  TtrnPriceConstant element;  // every field 0, as "Add" makes it
  TdlgPriceElement dlg;
  dlg.LoadElement(&element);
  EXPECT_EQ(menuPath(*dlg.ParamMenu(), 105),
            (QStringList{"Order parameters", "Board parameters", "Layer counts * Order area",
                         ">5 oz layer count * Order area (dm²)"}));
  EXPECT_EQ(menuPath(*dlg.ParamMenu(), 571),
            (QStringList{"Product parameters", "Board specific parameters", "Holes and tools",
                         "Tool counts", "Blind tool count bottom side"}));
  EXPECT_EQ(menuPath(*dlg.ParamMenu(), 1281).constLast(), "Material finish");

  QAction* action = nullptr;
  for (QAction* a : dlg.ParamMenu()->findChildren<QAction*>())
    if (a->data().toInt() == 547) action = a;
  ASSERT_NE(action, nullptr);
  dlg.OpenParamMenu(dlg.edtParam);
  action->trigger();
  dlg.ParamMenu()->hide();
  EXPECT_EQ(dlg.edtParam->text(), TtrnPriceParam::DescrByID(547, true));
  EXPECT_EQ(dlg.edtApply->text(), TtrnPriceParam::DescrByID(547, true));
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblParam));
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  dlg.ChooseParam(dlg.edtParam, 3);  // set by now: they stay
  dlg.edtConstant->setText(userNumber("2.25"));
  dlg.WriteBack();
  EXPECT_EQ(element.FParamID, 3);
  EXPECT_EQ(element.FApplyID, 547);
  EXPECT_EQ(element.FMultID, 547);
  EXPECT_FLOAT_EQ(element.FConstant, 2.25f);
}

TEST(TdlgPriceElement, TheReadOnlyViewChangesNothing) {
  auto element = editors::seededList(1).FLimits[2]->Clone();  // quantity in range 1..10000
  const auto original = element->Clone();
  editors::whenShown<TdlgPriceElement>([](TdlgPriceElement& dlg) {
    EXPECT_TRUE(dlg.btnOK->isHidden());
    EXPECT_EQ(dlg.btnCancel->text(), "Close");
    EXPECT_FALSE(dlg.cmbMode->isEnabled());
    QTest::keyClicks(dlg.edtMin, "99");
    QTest::keyClicks(dlg.edtMax, "77");
    EXPECT_EQ(dlg.edtMin->text(), userNumber("1"));
    QTest::mouseClick(dlg.btnParam, Qt::LeftButton);
    EXPECT_FALSE(dlg.ParamMenu()->isVisible());
    QTest::keyClick(&dlg, Qt::Key_Escape);
  });
  TdlgPriceElement::View(*element);
  EXPECT_TRUE(element->SameAs(*original));
}
