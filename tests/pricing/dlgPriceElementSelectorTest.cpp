// The selector panel of the price element editor and the select value question, offscreen, on
// selectors of the seeded price lists.
#include "PriceEditorsFixture.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "pricing/dlgPriceElement.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// The seeded selector on the copper layer count: keys 2, 4 and 8 and an else element.
std::unique_ptr<TtrnPriceCategory> layerSelector() {
  // Takes the first selector on parameter 547 among the factory base elements and returns a clone,
  // so tests can change it freely without touching the shared list. Clone gives back a pointer to
  // the base class; release and the cast hand its ownership to one of the derived type, which is
  // valid because the dynamic_cast has already confirmed the type.
  for (const auto& e : editors::seededList(1).FFBase) {
    if (auto* c = dynamic_cast<TtrnPriceCategory*>(e.get()); c && c->FParamID == 547) {
      auto copy = c->Clone();
      return std::unique_ptr<TtrnPriceCategory>(static_cast<TtrnPriceCategory*>(copy.release()));
    }
  }
  // ADD_FAILURE records the failure but does not leave the function, so an empty selector is
  // returned to give callers a valid object to work on.
  ADD_FAILURE() << "no layer selector in the seeded list";
  return std::make_unique<TtrnPriceCategory>(547, 1, 0.0f, 0.0f, QString());
}

// The keys come in the order in which FCollection is iterated, and the tests compare them with
// ascending lists.
std::vector<int32_t> keys(const TtrnPriceCategory& c) {
  std::vector<int32_t> out;
  for (const auto& [key, e] : c.FCollection) out.push_back(key);
  return out;
}

// The scripted user presses OK on the next element editor.
void okOnNextEditor() {
  // Has to be called before the command that opens the editor, because that command does not
  // return until the editor is closed. OK is enabled by force, since an editor in which nothing
  // has been changed keeps it disabled.
  editors::whenShown<TdlgPriceElement>([](TdlgPriceElement& dlg) {
    dlg.btnOK->setEnabled(true);
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
  });
}

}  // namespace

// The value lists of the coded parameters, as id=text lines in the editor and as "id: text"
// choices of a selector value; the offices and the Boolean blocks have fixed choices.
TEST(QuerySelectorValue, ValueListsAndFixedChoices) {
  // clang-format off
  const struct { std::vector<int32_t> ids; QStringList lines; } kLists[] = {
      // surface finish
      {{537}, {"2=None", "3=ENIG gold (Ni/Au)", "4=Immersion silver", "5=Immersion tin", "6=Lead-free HASL [2-40um]", "7=Soft gold (wire bondable)", "8=OSP", "9=Plated gold (electrolytic)", "10=HASL (non-RoHS)", "11=Other (see specification)", "12=ENEPIG gold (Ni/Pd/Au)"}},
      // legend and solder-mask colours
      {{548, 549, 563, 564}, {"2=None", "3=Black", "4=Blue", "5=White", "6=Green", "7=Yellow", "8=Red", "9=Brown", "10=Other (see spec)", "13=Black (Hi-res)", "14=Blue (Hi-res)", "15=White (Hi-res)", "16=Green (Hi-res)", "17=Yellow (Hi-res)", "18=Red (Hi-res)", "19=Brown (Hi-res)"}},
      // stencil frame type
      {{773}, {"0=Normal", "1=Alpha-Fry", "2=Vector Guard", "3=Alpha Tetra/DEK (long slits)", "4=Alpha Tetra/DEK (short slits)", "5=Stencilman/LTC/Zel-Flex", "6=Tecfoil with perforation", "7=eC-registration system"}},
      // material finish of mechanical parts
      {{1281}, {"1=White photopolymer plastic", "2=White high-strength (EvoLVe 128)", "3=Transparent (WaterClear Ultra 10122)", "4=Black photopolymer plastic", "5=PEEK (Polyetheretherketone)", "6=Victrex 450G903 Black", "7=Durabio D7340 Clear", "8=Translucent", "11=Aluminum", "12=Aluminum, polished", "13=Aluminum, anodized silver", "14=Aluminum, anodized gold", "15=Aluminum, anodized blue", "16=Aluminum, anodized black", "17=Aluminum, AW-6082-T6", "18=Stainless steel, 316L", "99=Other material (see specification)"}},
  };
  // clang-format on
  for (const auto& list : kLists)
    for (int32_t id : list.ids) {
      EXPECT_EQ(priceValueList(id), list.lines) << "parameter " << id;
      QStringList choices;
      // The same texts serve both forms: "3=Black" in the editor becomes "3: Black" as a choice.
      // The replacement is sound because no line holds a second equals sign.
      for (const QString& line : list.lines) choices << QString(line).replace("=", ": ");
      EXPECT_EQ(selectorChoices(id), choices) << "parameter " << id;
    }
  EXPECT_EQ(selectorChoices(20), (QStringList{"1: Norway", "3: Denmark", "5: Finland", "7: Sweden", "8: China"}));
  // Product types by their short names; ids without one (10, 17, 19, 20, 27-29, 37-50) are not
  // offered.
  // clang-format off
  EXPECT_EQ(selectorChoices(258),
            (QStringList{"1: Board", "2: Stencil", "3: Panel", "4: Minimix", "5: Flex PCB", "6: Stencil licensed",
                         "7: Flex panel", "8: Flex minimix", "9: Rigid-flex", "11: Rigid-flex panel",
                         "12: Rigid-flex minimix", "13: MBB", "14: Mix", "15: MBB panel", "16: MBB minimix",
                         "18: Assembly", "21: Film", "22: Touch panel", "23: Pallet", "24: Fixture", "25: Mech part",
                         "26: Depanel fixture", "30: OTS product", "31: Software", "32: Stencil frame", "33: ESD acc",
                         "34: Test acc", "35: Connector", "36: Machine"}));
  // clang-format on
  // Both ends of each Boolean block, and the numbers just outside them.
  for (int32_t id : {160, 207, 416, 463, 672, 719, 928, 975, 1184, 1231})
    EXPECT_EQ(selectorChoices(id), (QStringList{"0: False", "1: True"})) << "parameter " << id;
  // The blocks are 48 numbers long and start 256 apart: 160 to 207, 416 to 463, and so on. The
  // number after the first block, 208, is left out of this list because it is the shipper
  // parameter, which has choices of its own.
  for (int32_t id : {159, 415, 464, 671, 720, 927, 976, 1183, 1232}) {
    EXPECT_TRUE(selectorChoices(id).isEmpty()) << "parameter " << id;
    EXPECT_TRUE(priceValueList(id).isEmpty()) << "parameter " << id;
  }
}

TEST(QuerySelectorValue, OffersCountriesAndRefusesKeysTaken) {
  TtrnPriceCategory countries(1, 0, 0, 0, QString());
  // Sweden's key is taken from the start, so that choosing it below has to be refused.
  countries.AddKey(46, std::make_unique<TtrnPriceConstant>());
  const QStringList choices = selectorChoices(1);
  ASSERT_GT(choices.size(), 50);  // every country the product model names
  const qsizetype norway = choices.indexOf("47: Norway");
  const qsizetype sweden = choices.indexOf("46: Sweden");
  ASSERT_GE(norway, 0);
  ASSERT_GE(sweden, 0);

  // A button is answered by its position: mrFirstCommand plus the index of the choice. The script
  // picks Sweden first, which is taken, and then Norway.
  ScriptedMessages messages{mrFirstCommand + static_cast<int>(sweden),
                            mrFirstCommand + static_cast<int>(norway)};
  int32_t value = 0;
  ASSERT_TRUE(
      TdlgPriceElement::QuerySelectorValue(countries, true, value, "Add price item to selector"));
  EXPECT_EQ(value, 47);
  // The three messages are the question, the refusal of 46, and the question again.
  ASSERT_EQ(messages.requests().size(), 3u);
  const MessageRequest& ask = messages.requests()[0];
  EXPECT_EQ(ask.text, "Specify a selector value");
  EXPECT_EQ(ask.caption, "Add price item to selector");
  EXPECT_EQ(ask.kind, MsgKind::Confirm);
  EXPECT_TRUE(ask.withCancel);
  EXPECT_EQ(ask.buttons.constLast(), "Else");
  EXPECT_EQ(
      messages.texts()[1],
      "46 already exists as a selector category. \r\nPlease enter a different selector value.");

  // "Else" gives the else marker; Cancel gives nothing.
  messages.add(mrFirstCommand + static_cast<int>(choices.size()));
  ASSERT_TRUE(TdlgPriceElement::QuerySelectorValue(countries, true, value, "t"));
  EXPECT_EQ(value, kElseMarker);
  messages.add(mrCancel);
  // Here the second argument forbids Else, and a cancelled question makes the function return
  // false.
  EXPECT_FALSE(TdlgPriceElement::QuerySelectorValue(countries, false, value, "t"));
  EXPECT_EQ(messages.requests().back().buttons.constLast(), choices.constLast())
      << "no Else unless allowed";
}

TEST(QuerySelectorValue, ATypedValueMustBeANewInteger) {
  auto layers = layerSelector();  // keys 2, 4, 8: a parameter without choices
  ScriptedMessages messages;
  // One call uses up all five answers, asking again after each that it can't accept. Only the key
  // already in use, 4, brings up a message; the other three are passed over silently until 7 is
  // taken.
  ScriptedInputs inputs({"x", "-179321", "", "4", "7"});
  int32_t value = 0;
  ASSERT_TRUE(TdlgPriceElement::QuerySelectorValue(*layers, false, value, "Change selector value"));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(inputs.textRequests()[0].prompt, "Selector value:\n(integer value)");
  EXPECT_EQ(inputs.textRequests()[0].caption, "Change selector value");
  // A number, not the else marker, not blank when no else is allowed, not a key.
  EXPECT_EQ(
      messages.texts(),
      QStringList{
          "4 already exists as a selector category. \r\nPlease enter a different selector value."});

  // Spaces alone count as blank, and with Else allowed a blank gives the else marker.
  ScriptedInputs blank({"  "});
  ASSERT_TRUE(TdlgPriceElement::QuerySelectorValue(*layers, true, value, "t"));
  EXPECT_EQ(value, kElseMarker);
  EXPECT_EQ(blank.textRequests()[0].prompt, "Selector value:\n(integer value or blank for else)");
}

TEST(QuerySelectorValue, ShippersComeFromTheOfficeFileOfTheConfiguration) {
  TtrnPriceCategory shipping(208, 0, 0, 0, QString());
  int32_t value = 0;
  {
    // Without an office file there are no choices to offer for this parameter, so the function
    // falls back to the input box.
    ScriptedInputs typed({"12"});  // no office file: a typed value
    ASSERT_TRUE(TdlgPriceElement::QuerySelectorValue(shipping, false, value, "t"));
    EXPECT_EQ(value, 12);
  }
  QTemporaryDir dir;
  const QString office = dir.filePath("office.txt");
  QFile file(office);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Name=Oslo\r\nShippers=UPS,DHL\r\n");
  file.close();
  // The path is read from the configuration when the choices are asked for, so writing it here
  // takes effect at the next call. Each shipper name is turned into the integer key by
  // packShipperCode.
  TIniFile(ConfigIniPath()).WriteString("Paths", "OfficePath", office);
  EXPECT_EQ(selectorChoices(208), (QStringList{QString::number(packShipperCode("UPS")) + ": UPS",
                                               QString::number(packShipperCode("DHL")) + ": DHL"}));
  // Index 1 is the second shipper in the file, DHL.
  ScriptedMessages messages{mrFirstCommand + 1};
  ASSERT_TRUE(TdlgPriceElement::QuerySelectorValue(shipping, false, value, "t"));
  EXPECT_EQ(value, packShipperCode("DHL"));
  // The configuration file outlives this test while the temporary folder does not, so the path is
  // taken out again.
  TIniFile(ConfigIniPath()).WriteString("Paths", "OfficePath", QString());
}

TEST(SelectorPanel, LoadsTheSelectorAsATreeWithItsElseElement) {
  auto layers = layerSelector();
  TdlgPriceElement dlg;
  dlg.LoadElement(layers.get());
  // The same dialog edits every kind of element and shows the panel that fits. For a selector the
  // commands change the object at once, so there is nothing left for an OK button to confirm and
  // Cancel is labelled "Close".
  EXPECT_TRUE(dlg.pnlConstraint->isHidden());
  EXPECT_FALSE(dlg.pnlSelector->isHidden());
  EXPECT_TRUE(dlg.btnOK->isHidden());
  EXPECT_EQ(dlg.btnCancel->text(), "Close");
  EXPECT_FALSE(dlg.btnSave->isEnabled());
  // The combo box index is the selector's mode plus one: the seeded selector has mode 1 and shows
  // at index 2. Index 0 therefore means mode -1.
  EXPECT_EQ(dlg.cmbSelect->currentIndex(), 2);
  ASSERT_EQ(dlg.elt->topLevelItemCount(), 3);
  // A row's text is the key as the parameter displays it, a colon, and the element's style. The
  // bare key is kept in the item's user data, so it need not be parsed back out of the text.
  EXPECT_EQ(dlg.elt->topLevelItem(1)->text(0),
            TtrnPriceParam::ParamIntToStr(547, 4) + ": " + layers->FCollection.at(4)->Style());
  EXPECT_EQ(dlg.elt->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 4);
  EXPECT_EQ(dlg.edtElse->text(), layers->ElsePrice()->Style());
  EXPECT_EQ(dlg.lblElse->text(), "\"Else\" price element");
  EXPECT_TRUE(dlg.rowSMinMax->isHidden());
  dlg.cmbSelect->setCurrentIndex(4);
  // Index 4 is the range mode, the one that needs Min and Max. Switching to it only marks the mode
  // as unsaved: Save is enabled and the label is highlighted.
  EXPECT_FALSE(dlg.rowSMinMax->isHidden());
  EXPECT_TRUE(dlg.btnSave->isEnabled());
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblSelMode));
  dlg.cmbSelect->setCurrentIndex(3);
  // Index 3 has no use for an else element, so its field is hidden as soon as the mode is chosen,
  // before anything is saved.
  EXPECT_TRUE(dlg.edtElse->isHidden());
}

TEST(SelectorPanel, SavingAModeWithoutElseFreesTheElseElement) {
  auto layers = layerSelector();
  TdlgPriceElement dlg;
  dlg.LoadElement(layers.get());
  dlg.cmbSelect->setCurrentIndex(3);  // "Only if parameter = select value"
  // Saving is the step that changes the selector. Mode 2 has no else branch, so the else element
  // is destroyed here and any pointer to it taken earlier would dangle; the keyed elements stay.
  dlg.SelectorSave();
  EXPECT_EQ(layers->FMode, 2);
  EXPECT_EQ(layers->ElsePrice(), nullptr);
  EXPECT_TRUE(dlg.edtElse->text().isEmpty());
  EXPECT_FALSE(dlg.btnSave->isEnabled());
  EXPECT_EQ(keys(*layers), (std::vector<int32_t>{2, 4, 8}));
}

// Every mode: the else element stays only in the modes that use it, Min and Max only in the range
// mode.
TEST(SelectorPanel, SavingKeepsElseAndRangeOnlyInTheModesThatUseThem) {
  // clang-format off
  const struct { int index; bool keepsElse; bool range; } kCases[] = {
      {0, false, false}, {1, true, false}, {2, true, false},
      {3, false, false}, {4, true, true},  {5, true, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    // Each case starts in mode 0 with the range 1 to 5 and an else element, so what is left after
    // saving shows the effect of the new mode.
    TtrnPriceCategory sel(547, 0, 1, 5, QString());
    sel.AddKey(2, std::make_unique<TtrnPriceConstant>(547, 0, 1.0f, 1, 547, 0, 547));
    sel.SetElsePrice(std::make_unique<TtrnPriceConstant>(547, 0, 2.0f, 1, 547, 0, 547));
    // The text is copied now because the else element may be gone after the save.
    const QString elseStyle = sel.ElsePrice()->Style();
    TdlgPriceElement dlg;
    dlg.LoadElement(&sel);
    dlg.cmbSelect->setCurrentIndex(c.index);
    // The fields are filled in every mode. Only the range mode stores 3 and 9; the others reset
    // both limits to 0, which also removes the original 1 and 5.
    dlg.edtSMin->setText(QStringLiteral("3"));
    dlg.edtSMax->setText(QStringLiteral("9"));
    dlg.SelectorSave();
    EXPECT_EQ(sel.FMode, c.index - 1);
    EXPECT_FLOAT_EQ(sel.FMin, c.range ? 3.0f : 0.0f);
    EXPECT_FLOAT_EQ(sel.FMax, c.range ? 9.0f : 0.0f);
    EXPECT_EQ(sel.ElsePrice() != nullptr, c.keepsElse);
    EXPECT_EQ(dlg.edtElse->text(), c.keepsElse ? elseStyle : QString());
    EXPECT_EQ(keys(sel), std::vector<int32_t>{2});
  }
}

// A conversion keeps the element's test (parameter, mode, range, list); between constants and
// curves the value and the apply settings carry over, from a constraint they start at 0.
TEST(SelectorPanel, ConvertingKeepsTheTestAndCarriesValueAndApplySettings) {
  // The arguments are parameter, mode, value, method, apply parameter, apply mode and multiplier
  // parameter. Parameter, apply parameter and multiplier get different numbers (560, 601, 602), so
  // a conversion that mixes them up is caught.
  const auto constant = [] {
    auto e = std::make_unique<TtrnPriceConstant>(560, 3, 1.75f, 2, 601, 4, 602);
    e->FMin = 1;
    e->FMax = 6;
    e->FList = QStringLiteral("2,4");
    return std::unique_ptr<TtrnPriceElement>(std::move(e));
  };
  const auto curve = [] {
    // The curve has no segments, so its value is just the default 2.25, which is what a constant
    // made from it must receive.
    auto e = std::make_unique<TtrnPriceCurve>(560, 3, TtrnPriceSegments(2.25f), 2, 601, 4, 602);
    e->FMin = 1;
    e->FMax = 6;
    e->FList = QStringLiteral("2,4");
    return std::unique_ptr<TtrnPriceElement>(std::move(e));
  };
  const auto constraint = [] {
    return std::unique_ptr<TtrnPriceElement>(std::make_unique<TtrnPriceConstraint>(560, 3, 1.0f, 6.0f, QStringLiteral("2,4")));
  };
  // clang-format off
  const struct { const char* name; std::function<std::unique_ptr<TtrnPriceElement>()> make; int kind;
                 float value; bool applies; } kCases[] = {
      {"ConstantToCurve",    constant,   2, 1.75f, true},
      {"CurveToConstant",    curve,      1, 2.25f, true},
      {"ConstraintToConstant", constraint, 1, 0.0f, false},
      {"ConstraintToCurve",  constraint, 2, 0.0f, false},
      {"CurveToConstraint",  curve,      0, 0.0f, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    // Each conversion is run twice, once on a row of the tree and once on the else element, since
    // the flag selects a different slot of the selector.
    for (const bool onElse : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (onElse ? " else" : " row"));
      TtrnPriceCategory sel(547, 0, 0, 0, QString());
      if (onElse)
        sel.SetElsePrice(c.make());
      else
        sel.AddKey(2, c.make());
      TdlgPriceElement dlg;
      dlg.LoadElement(&sel);
      // A command on the tree acts on the current row, so one has to be chosen first; the else
      // slot needs no selection.
      if (!onElse) dlg.elt->setCurrentItem(dlg.elt->topLevelItem(0));
      // The kinds are 0 for a constraint, 1 for a constant, 2 for a curve and 3 for a selector.
      dlg.SelectorConvertTo(c.kind, onElse);
      // The converted element is a new object in the same slot, so it is fetched after the command
      // and not before.
      TtrnPriceElement* made = onElse ? sel.ElsePrice() : sel.FCollection.at(2).get();
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->FParamID, 560);
      EXPECT_EQ(made->FMode, 3);
      EXPECT_FLOAT_EQ(made->FMin, 1.0f);
      EXPECT_FLOAT_EQ(made->FMax, 6.0f);
      EXPECT_EQ(made->FList, QStringLiteral("2,4"));
      // A constraint has no value and no apply settings, so the checks of the kept test above are
      // all that apply to it.
      if (c.kind == 0) {
        EXPECT_NE(dynamic_cast<TtrnPriceConstraint*>(made), nullptr);
        continue;
      }
      if (c.kind == 1) {
        auto* k = dynamic_cast<TtrnPriceConstant*>(made);
        ASSERT_NE(k, nullptr);
        EXPECT_FLOAT_EQ(k->FConstant, c.value);
      } else {
        auto* k = dynamic_cast<TtrnPriceCurve*>(made);
        ASSERT_NE(k, nullptr);
        EXPECT_FLOAT_EQ(k->FCurve.FDefVal, c.value);
      }
      auto* a = dynamic_cast<TtrnPriceApplyElement*>(made);
      // From a constant or a curve the four settings 2, 601, 4 and 602 are carried over; a
      // constraint has none to give, so they start at 0.
      EXPECT_EQ(a->FMethod, c.applies ? 2 : 0);
      EXPECT_EQ(a->FApplyID, c.applies ? 601 : 0);
      EXPECT_EQ(a->FApplyMode, c.applies ? 4 : 0);
      EXPECT_EQ(a->FMultID, c.applies ? 602 : 0);
      // Cutting at the first ": " drops the key text in front and keeps the whole style, even if
      // the style contains that separator itself.
      EXPECT_EQ(onElse ? dlg.edtElse->text() : dlg.elt->topLevelItem(0)->text(0).section(QStringLiteral(": "), 1),
                made->Style());
    }
  }
}

TEST(SelectorPanel, AnElseElementMakesTheConditionalModesUnconditional) {
  // clang-format off
  const struct { int index; int indexAfter; int modeAfter; } kCases[] = {
      {4, 2, 1},  // in range: becomes "Always: parameter <= select value", saved at once
      {5, 5, 4},  // multiple of: stays
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    // The mode is the combo index less one, so the two cases start in modes 3 and 4.
    TtrnPriceCategory sel(547, c.index - 1, 0, 10, QString());
    sel.AddKey(2, std::make_unique<TtrnPriceConstant>(547, 0, 1.0f, 1, 547, 0, 547));
    TdlgPriceElement dlg;
    dlg.LoadElement(&sel);
    dlg.PrepareSelectorMenu(true);
    EXPECT_TRUE(dlg.mnuAdd->menuAction()->isEnabled()) << "the else slot is empty";
    okOnNextEditor();
    // Kind 1 adds a constant, and the flag directs it to the else slot. In the range mode this
    // also moves the selector to mode 1 and stores it without a press on Save; in mode 4 the new
    // element fits as it is.
    dlg.SelectorAdd(1, true);
    ASSERT_NE(sel.ElsePrice(), nullptr);
    EXPECT_NE(dynamic_cast<TtrnPriceConstant*>(sel.ElsePrice()), nullptr);
    EXPECT_EQ(dlg.cmbSelect->currentIndex(), c.indexAfter);
    EXPECT_EQ(sel.FMode, c.modeAfter);
    EXPECT_EQ(dlg.edtElse->text(), sel.ElsePrice()->Style());
    EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblElse));
    dlg.PrepareSelectorMenu(true);
    EXPECT_FALSE(dlg.mnuAdd->menuAction()->isEnabled()) << "the else slot is taken";
    dlg.show();
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << "\"Close\" reports the change";
  }
}

TEST(SelectorPanel, ASaveByTheClosingQuestionIsReportedAsAChange) {
  for (const int answer : {mrYes, mrNo}) {
    SCOPED_TRACE(answer);
    auto layers = layerSelector();
    // The script changes the mode to index 5 and closes without saving, which makes the dialog
    // ask. Edit blocks meanwhile, so both the script and the answer have to be ready beforehand.
    editors::whenShown<TdlgPriceElement>([](TdlgPriceElement& dlg) {
      dlg.cmbSelect->setCurrentIndex(5);
      QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    });
    ScriptedMessages messages{answer};
    // The return value tells the caller whether the selector changed. With Yes the mode is saved
    // as 4 during closing and that must count; with No it stays 1 and nothing is reported.
    EXPECT_EQ(TdlgPriceElement::Edit(*layers, false), answer == mrYes);
    EXPECT_EQ(
        messages.texts(),
        QStringList{
            "You have unsaved changes to the selection mode. Do you wish to save the changes?"});
    EXPECT_EQ(layers->FMode, answer == mrYes ? 4 : 1);
  }
}

TEST(SelectorPanel, CommandsActOnTheRowAfterItsValueChanged) {
  auto layers = layerSelector();
  TdlgPriceElement dlg;
  dlg.LoadElement(layers.get());
  dlg.elt->setCurrentItem(dlg.elt->topLevelItem(1));  // key 4
  // The address is kept to prove that the same object ends up under the new key.
  const TtrnPriceElement* moved = layers->FCollection.at(4).get();
  {
    ScriptedInputs inputs({"6"});
    dlg.SelectorChangeValue(false);
  }
  EXPECT_EQ(keys(*layers), (std::vector<int32_t>{2, 6, 8}));
  EXPECT_EQ(layers->FCollection.at(6).get(), moved) << "moved, not copied";
  // The row stays the current one after its key changes from 4 to 6, so the commands below go on
  // acting on this element without a new selection.
  EXPECT_EQ(dlg.elt->currentItem()->text(0), "6: " + moved->Style());
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.elt->currentItem()));

  dlg.SelectorConvertTo(2, false);  // the constant becomes a curve with its value as default
  auto* curve = dynamic_cast<TtrnPriceCurve*>(layers->FCollection.at(6).get());
  ASSERT_NE(curve, nullptr);
  // The seeded constant's value becomes the default of a curve without further conditions, and its
  // method and parameter are kept.
  EXPECT_FLOAT_EQ(curve->FCurve.FDefVal, 1.35f);
  EXPECT_EQ(curve->FMethod, 1);
  EXPECT_EQ(curve->FParamID, 547);

  {
    ScriptedInputs inputs({"12"});
    // Kind 3 does not replace the curve but puts it inside a new selector, and the input box
    // supplies the key it gets there. The curve object itself is moved, which the pointer
    // comparison below confirms.
    dlg.SelectorConvertTo(3, false);  // into a new selector under key 12
  }
  auto* inner = dynamic_cast<TtrnPriceCategory*>(layers->FCollection.at(6).get());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(keys(*inner), std::vector<int32_t>{12});
  EXPECT_EQ(inner->FCollection.at(12).get(), curve);
  dlg.PrepareSelectorMenu(false);
  // A selector can't be turned into another kind, since it may hold many elements. The Extract
  // submenu offers its inner elements instead, one entry for each.
  EXPECT_FALSE(dlg.mnuConvert->menuAction()->isEnabled());
  ASSERT_EQ(dlg.mnuExtract->actions().size(), 1);
  EXPECT_EQ(dlg.mnuExtract->actions()[0]->text(), "12");
  dlg.mnuExtract->actions()[0]->trigger();
  EXPECT_EQ(layers->FCollection.at(6).get(), curve)
      << "the inner element took the selector's place";

  // The extracted curve is still the current row under key 6, so this delete removes it and leaves
  // 2 and 8.
  dlg.SelectorDelete(false);
  EXPECT_EQ(keys(*layers), (std::vector<int32_t>{2, 8}));
  EXPECT_EQ(dlg.elt->topLevelItemCount(), 2);
  dlg.elt->setCurrentItem(nullptr);
  dlg.SelectorDelete(false);  // no focused row: nothing
  EXPECT_EQ(keys(*layers), (std::vector<int32_t>{2, 8}));
}

TEST(SelectorPanel, AMakersShareSelectorKeepsItsKindsAndMarker) {
  TtrnPriceCategory share(1, 0, 0, 0, kTarnisMarker);
  // The marker in the list field is what sets this kind of selector apart: both the selector and
  // the constraint inside it carry it.
  share.SetElsePrice(std::make_unique<TtrnPriceConstraint>(0, 0, 5.0f, 0.03f, kTarnisMarker));
  TdlgPriceElement dlg;
  dlg.LoadElement(&share);
  dlg.PrepareSelectorMenu(true);
  // With the marker present, constraints are the one kind that can be added, and wrapping in a
  // selector is the one conversion left.
  EXPECT_FALSE(dlg.actAddConstant->isEnabled());
  EXPECT_FALSE(dlg.actAddCurve->isEnabled());
  EXPECT_TRUE(dlg.actAddConstraint->isEnabled());
  EXPECT_FALSE(dlg.actConvConstraint->isEnabled());
  EXPECT_FALSE(dlg.actConvConstant->isEnabled());
  EXPECT_FALSE(dlg.actConvCurve->isEnabled());
  EXPECT_TRUE(dlg.actConvSelector->isEnabled());

  // A new constraint for Norway, by a scripted choice among the countries.
  const qsizetype norway = selectorChoices(1).indexOf("47: Norway");
  // The country is chosen by its position among the buttons. Both this answer and the OK for the
  // editor must be scripted before SelectorAdd, which asks for the key first and then opens the
  // editor.
  ScriptedMessages messages{mrFirstCommand + static_cast<int>(norway)};
  okOnNextEditor();
  dlg.SelectorAdd(0, false);
  ASSERT_EQ(keys(share), std::vector<int32_t>{47});
  // The new constraint takes over the marker from the selector; without it the element would not
  // belong with the others.
  EXPECT_EQ(share.FCollection.at(47)->FList, kTarnisMarker);
  ASSERT_EQ(dlg.elt->topLevelItemCount(), 1);
  // The row shows the country as the parameter formats it, "47 Norway", which differs from the
  // "47: Norway" of the choices.
  EXPECT_TRUE(dlg.elt->topLevelItem(0)->text(0).startsWith("47 Norway: "));
}

TEST(SelectorPanel, ADuplicateIsOfferedForOkAtOnceAndCancelLeavesNothing) {
  auto layers = layerSelector();
  TdlgPriceElement dlg;
  dlg.LoadElement(layers.get());
  dlg.elt->setCurrentItem(dlg.elt->topLevelItem(0));  // key 2
  {
    ScriptedInputs inputs({"3"});
    // A new key is asked for first, then an editor opens on the copy. The copy joins the selector
    // only after OK, so after Cancel the keys are still 2, 4 and 8.
    editors::whenShown<TdlgPriceElement>([](TdlgPriceElement& editor) {
      EXPECT_TRUE(editor.btnOK->isEnabled()) << "a duplicate may be accepted unchanged";
      QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
    });
    dlg.SelectorAddDuplicate(false);
  }
  EXPECT_EQ(keys(*layers), (std::vector<int32_t>{2, 4, 8}));
  {
    ScriptedInputs inputs({"3"});
    okOnNextEditor();
    dlg.SelectorAddDuplicate(false);
  }
  EXPECT_EQ(keys(*layers), (std::vector<int32_t>{2, 3, 4, 8}));
  EXPECT_TRUE(layers->FCollection.at(3)->SameAs(*layers->FCollection.at(2)));
  // Equal content at a different address shows a true copy, so editing one later can't change the
  // other.
  EXPECT_NE(layers->FCollection.at(3).get(), layers->FCollection.at(2).get());
  EXPECT_EQ(dlg.elt->topLevelItemCount(), 4);
}

TEST(SelectorPanel, TheReadOnlyViewOffersOnlyView) {
  auto layers = layerSelector();
  // The written text covers the whole selector, inner elements included, so one comparison at the
  // end detects any change.
  const QString before = layers->Write();
  editors::whenShown<TdlgPriceElement>([](TdlgPriceElement& dlg) {
    int shown = 0;
    for (QAction* a : dlg.popCategory->actions()) shown += a->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(dlg.actView->isVisible());
    EXPECT_TRUE(dlg.btnSave->isHidden());
    EXPECT_FALSE(dlg.cmbSelect->isEnabled());
    dlg.elt->setCurrentItem(dlg.elt->topLevelItem(0));
    // The commands are called directly, past the hidden menu entries, so they have to refuse by
    // themselves in a read-only view.
    dlg.SelectorDelete(false);
    dlg.SelectorConvertTo(2, false);
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
  });
  TdlgPriceElement::View(*layers);
  EXPECT_EQ(layers->Write(), before);
}

namespace {

// "Close" on a shown panel: Accepted when a command changed the selector.
int closeResult(TdlgPriceElement& dlg) {
  // The dialog is shown first because a click needs a visible button. Its result can be read after
  // closing, as the caller still owns the dialog object.
  dlg.show();
  QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
  return dlg.result();
}

}  // namespace

// A new select value moves the else element into the tree, and a row chosen for "Else" becomes the
// else element, making a conditional mode unconditional.
TEST(SelectorPanel, ChangingTheValueMovesElementsBetweenTheElseSlotAndTheTree) {
  auto layers = layerSelector();  // "Always: parameter <= select value", keys 2, 4, 8 and an else element
  TdlgPriceElement dlg;
  dlg.LoadElement(layers.get());
  const TtrnPriceElement* formerElse = layers->ElsePrice();
  {
    ScriptedInputs inputs({"6"});
    // True means the element in the else slot. As it already sits there, a blank answer would make
    // no sense, and the prompt asks for an integer alone.
    dlg.SelectorChangeValue(true);
    ASSERT_EQ(inputs.textRequests().size(), 1);
    EXPECT_EQ(inputs.textRequests()[0].caption, "Change selector value");
    EXPECT_EQ(inputs.textRequests()[0].prompt, "Selector value:\n(integer value)");
  }
  EXPECT_EQ(layers->ElsePrice(), nullptr);
  EXPECT_EQ(keys(*layers), (std::vector<int32_t>{2, 4, 6, 8}));
  EXPECT_EQ(layers->FCollection.at(6).get(), formerElse) << "moved, not copied";
  EXPECT_TRUE(dlg.edtElse->text().isEmpty());
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblElse));
  // The row is looked up by key, since the new 6 is sorted in between 4 and 8.
  QTreeWidgetItem* row = dlg.rowOfKey(6);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->text(0).endsWith(": " + formerElse->Style()));
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(row));
  EXPECT_EQ(closeResult(dlg), QDialog::Accepted);

  TtrnPriceCategory ranged(547, 3, 0, 10, QString());  // "If parameter is in range"
  ranged.AddKey(2, std::make_unique<TtrnPriceConstant>(547, 0, 1.0f, 1, 547, 0, 547));
  ranged.AddKey(4, std::make_unique<TtrnPriceConstant>(547, 0, 2.0f, 1, 547, 0, 547));
  const TtrnPriceElement* four = ranged.FCollection.at(4).get();
  TdlgPriceElement panel;
  panel.LoadElement(&ranged);
  panel.elt->setCurrentItem(panel.rowOfKey(4));
  {
    // The else slot of this selector is empty, so here a blank is a valid answer and the prompt
    // says so.
    ScriptedInputs inputs({""});  // blank: the else slot
    panel.SelectorChangeValue(false);
    EXPECT_EQ(inputs.textRequests()[0].prompt, "Selector value:\n(integer value or blank for else)");
  }
  EXPECT_EQ(ranged.ElsePrice(), four);
  EXPECT_EQ(keys(ranged), std::vector<int32_t>{2});
  EXPECT_EQ(panel.elt->topLevelItemCount(), 1);
  EXPECT_EQ(panel.rowOfKey(4), nullptr);
  EXPECT_EQ(panel.edtElse->text(), four->Style());
  EXPECT_TRUE(TdlgPriceElement::isHighlighted(panel.lblElse));
  // Mode 3 gives way to mode 1, shown at index 2, just as when an else element is added by
  // command.
  EXPECT_EQ(panel.cmbSelect->currentIndex(), 2);
  EXPECT_EQ(ranged.FMode, 1) << "saved at once";

  // With the else slot taken a blank is refused and the next value is asked for.
  panel.elt->setCurrentItem(panel.rowOfKey(2));
  {
    // The blank is turned down now that the slot is occupied, and the same call goes on to 9, so
    // key 2 becomes 9 and the else element is left alone.
    ScriptedInputs inputs({"", "9"});
    panel.SelectorChangeValue(false);
  }
  EXPECT_EQ(keys(ranged), std::vector<int32_t>{9});
  EXPECT_EQ(ranged.ElsePrice(), four);
}

// "&Edit" changes the element in place: after OK the row (key text and new style) or the else
// field shows the change in the highlight colour and "Close" reports it; after Cancel nothing
// changes and "Close" reports no change.
TEST(SelectorPanel, EditingARowOrTheElseFieldShowsTheChange) {
  // Four runs cover both slots with both ways of closing the editor.
  for (const bool onElse : {false, true}) {
    for (const bool ok : {true, false}) {
      SCOPED_TRACE(std::string(onElse ? "else field" : "row of key 4") +
                   (ok ? ", OK" : ", Cancel"));
      TtrnPriceCategory sel(547, 1, 0, 0, QString());
      sel.AddKey(2, std::make_unique<TtrnPriceConstant>(547, 0, 1.0f, 1, 547, 0, 547));
      sel.AddKey(4, std::make_unique<TtrnPriceConstant>(547, 0, 2.0f, 1, 547, 0, 547));
      sel.SetElsePrice(std::make_unique<TtrnPriceConstant>(547, 0, 5.0f, 1, 547, 0, 547));
      // The pointer stays valid through the whole run because the editor changes this object and
      // does not replace it.
      auto* edited =
          static_cast<TtrnPriceConstant*>(onElse ? sel.ElsePrice() : sel.FCollection.at(4).get());
      const QString styleBefore = edited->Style();
      TdlgPriceElement dlg;
      dlg.LoadElement(&sel);
      QTreeWidgetItem* row = dlg.rowOfKey(4);
      ASSERT_NE(row, nullptr);
      const QString rowBefore = row->text(0);
      if (!onElse) dlg.elt->setCurrentItem(row);
      // The editor that SelectorEdit opens is a second dialog of the same class, so the script
      // receives it as its own argument, apart from the panel behind it.
      editors::whenShown<TdlgPriceElement>([ok](TdlgPriceElement& editor) {
        EXPECT_FALSE(editor.btnOK->isEnabled()) << "nothing changed yet";
        editor.ChooseParam(editor.edtApply, 3);  // shows in the style: "<apply> : <parameter>"
        // Selecting the old text first makes the typed number replace it rather than add to it.
        editor.edtConstant->selectAll();
        QTest::keyClicks(editor.edtConstant, editors::userNumber("7.5"));
        QTest::mouseClick(ok ? editor.btnOK : editor.btnCancel, Qt::LeftButton);
      });
      dlg.SelectorEdit(onElse);

      // After OK the value is 7.5 in both slots; after Cancel it is the original, 5 for the else
      // element or 2 for key 4.
      EXPECT_FLOAT_EQ(edited->FConstant, ok ? 7.5f : (onElse ? 5.0f : 2.0f));
      EXPECT_EQ(edited->Style() != styleBefore, ok);
      if (onElse) {
        EXPECT_EQ(dlg.edtElse->text(), edited->Style());
        EXPECT_EQ(TdlgPriceElement::isHighlighted(dlg.lblElse), ok);
        // The edit of one slot must not spill over: the row keeps its text here, and in the other
        // branch the else field does.
        EXPECT_EQ(row->text(0), rowBefore);
      } else {
        EXPECT_EQ(row->text(0), TtrnPriceParam::ParamIntToStr(547, 4) + ": " + edited->Style());
        EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), 4);
        EXPECT_EQ(row->toolTip(0), edited->Descr());
        EXPECT_EQ(TdlgPriceElement::isHighlighted(row), ok);
        EXPECT_EQ(dlg.edtElse->text(), sel.ElsePrice()->Style());
      }
      EXPECT_FALSE(TdlgPriceElement::isHighlighted(dlg.rowOfKey(2)));
      EXPECT_EQ(closeResult(dlg), ok ? QDialog::Accepted : QDialog::Rejected);
    }
  }
}

// On the else field: an inner selector gives way to the element its submenu names, and a delete
// empties the slot.
TEST(SelectorPanel, ExtractAndDeleteOnTheElseField) {
  for (const QString item : {"3", "Else"}) {
    SCOPED_TRACE(item.toStdString());
    TtrnPriceCategory sel(547, 1, 0, 0, QString());
    sel.AddKey(2, std::make_unique<TtrnPriceConstant>(547, 0, 1.0f, 1, 547, 0, 547));
    auto inner = std::make_unique<TtrnPriceCategory>(560, 0, 0.0f, 0.0f, QString());
    // AddKey returns the address of the stored element. It is kept, like that of the inner else
    // element, to recognise the object after it has moved up a level.
    const TtrnPriceElement* keyed = inner->AddKey(3, std::make_unique<TtrnPriceConstant>(560, 0, 3.0f, 1, 560, 0, 560));
    inner->SetElsePrice(std::make_unique<TtrnPriceConstant>(560, 0, 5.0f, 1, 560, 0, 560));
    const TtrnPriceElement* innerElse = inner->ElsePrice();
    sel.SetElsePrice(std::move(inner));
    TdlgPriceElement dlg;
    dlg.LoadElement(&sel);
    // Preparing the menu fills the Extract submenu from the inner selector, its keys first and
    // "Else" last, so this must come before the entries are read.
    dlg.PrepareSelectorMenu(true);
    ASSERT_TRUE(dlg.mnuExtract->menuAction()->isEnabled());
    QStringList offered;
    QAction* chosen = nullptr;
    for (QAction* a : dlg.mnuExtract->actions()) {
      offered << a->text();
      if (a->text() == item) chosen = a;
    }
    EXPECT_EQ(offered, (QStringList{"3", "Else"}));
    ASSERT_NE(chosen, nullptr);
    // The chosen element takes the else slot and the inner selector goes, along with the element
    // that was not chosen. From here on only the pointer to the chosen one may be followed.
    chosen->trigger();
    const TtrnPriceElement* expected = item == "Else" ? innerElse : keyed;
    EXPECT_EQ(sel.ElsePrice(), expected);
    EXPECT_EQ(dlg.edtElse->text(), expected->Style());
    EXPECT_TRUE(TdlgPriceElement::isHighlighted(dlg.lblElse));
    EXPECT_EQ(keys(sel), std::vector<int32_t>{2}) << "the tree is left alone";

    // The flag aims the delete at the else slot, so key 2 and its row remain although no row was
    // selected.
    dlg.SelectorDelete(true);
    EXPECT_EQ(sel.ElsePrice(), nullptr);
    EXPECT_TRUE(dlg.edtElse->text().isEmpty());
    EXPECT_EQ(keys(sel), std::vector<int32_t>{2});
    EXPECT_EQ(dlg.elt->topLevelItemCount(), 1);
    EXPECT_EQ(closeResult(dlg), QDialog::Accepted);
  }
}
