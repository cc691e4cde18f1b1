/*
 * Drives the product specification frames and the paint colour dialog through their real widgets
 * and checks what reaches the product. A test usually builds a TtrnProduct from a text under the
 * test data, loads it with SetProduct, edits controls, calls Product() to write the controls back,
 * and then compares the product's fields or its name=value lines. Editor supplies the shown,
 * editable window, while a few tests use a bare frame or the dialog alone. Session, number format,
 * paint runner, product viewer, document launcher and one INI key are shared by the whole process,
 * so whoever replaces one puts it back. The SpecFrameSave tests at the end run tables of
 * single-field edits through expectSaved.
 */
#include "SavedFields.h"
#include "TestPaths.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "widgets/OpenDocument.h"
#include "specs/ProdSpecFields.h"
#include "specs/ProdSpecSession.h"
#include "specs/dlgPaintColor.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecAssy.h"
#include "specs/fraProdSpecDepanel.h"
#include "specs/fraProdSpecJig.h"
#include "specs/fraProdSpecMech.h"
#include "specs/fraProdSpecPallet.h"
#include "specs/fraProdSpecStencil.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;

// Failures show texts as texts.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

// Gives an empty string when the file cannot be opened. No failure is raised here: the product is
// then built from empty text, and a misspelt name shows up as odd values in the test that asked
// for it.
QString fixture(const QString& name) {
  QFile f(testDataDir() + u"/products/"_s + name);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Splits the written product at CR LF into whole name=value lines. A check with contains() then
// compares complete lines, so "StyleID=11" is not satisfied by "StyleID=110", as it would be in a
// plain text search.
QStringList nvps(TtrnProduct& p) {
  return p.NVPs().split(u"\r\n"_s, Qt::SkipEmptyParts);
}

// Types with key events rather than setText, so a read-only field refuses the text and the field's
// change signals come once per key, as with a user. The old text is selected and deleted first,
// which means the field is empty for a moment and its handlers must bear that.
void typeInto(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
}

// Picks a list entry as a user would: open the list, move, press Enter.
void chooseIndex(QComboBox* c, int index) {
  // setCurrentIndex emits currentIndexChanged when the index differs, but Qt emits activated just
  // for a choice by the user. The signal is therefore emitted by hand, after the index is set, so
  // that handlers on either signal run and find the new entry.
  c->setFocus();
  c->showPopup();
  QTest::qWait(1);
  c->setCurrentIndex(index);
  emit c->activated(index);
  c->hidePopup();
}

// Picks by the ID stored with the entry, so a test does not depend on the order of the list.
// ASSERT_GE leaves this helper alone: with a missing ID the failure is recorded, nothing is
// chosen, and the calling test goes on.
void chooseData(QComboBox* c, int id) {
  const int index = c->findData(id);
  ASSERT_GE(index, 0) << "no entry " << id;
  chooseIndex(c, index);
}

// Clicks 6 pixels from the left edge at half height, where check boxes and radio buttons draw
// their indicator. The middle of a wide box can lie beyond its label, where Qt ignores the click.
void clickButton(QAbstractButton* b) {
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Runs a frame's pending timer now, as its timeout would.
template <class Frame>
bool flush(Frame* f) {
  // The result tells whether a change was pending, so tests use it as a check too: false after
  // loading means that loading raised nothing. Calling the handler directly also spares the test
  // the real delay.
  if (!f->tim->isActive()) return false;
  f->timTimer();
  return true;
}

// The container of a window that edits products (a designer), shown and editable.
struct Editor {
  // Session and number format are fixed before the product is loaded, since the tests compare
  // texts such as "21.6" that need the C locale's decimal point. The window gets the address of p,
  // not a copy, so p must stay alive as long as Product() is called on it. The window is shown
  // because isVisible() is false for children of a hidden window.
  explicit Editor(TtrnProduct& p, bool creator = false) {
    SetProdSpecSessionForTesting(ProdSpecSession{true, true, false, false, 1});
    setUserFormatForTesting(userFormatFromLocale(QLocale::c()));
    w.resize(720, 700);
    w.SetCreatorMode(creator);
    w.SetProduct(&p);
    w.EnableProductControls(true);
    w.show();
  }
  // Both overrides hold for the whole process. Without this reset the next test would inherit the
  // session and the C number format.
  ~Editor() {
    SetProdSpecSessionForTesting(std::nullopt);
    setUserFormatForTesting(std::nullopt);
  }
  TfraProdSpec w;
};

}  // namespace

// --- stencil -------------------------------------------------------------------------------------

TEST(SpecFrameStencil, EditsRoundTripAndChecks) {
  TtrnProduct p(fixture(u"stencil.txt"_s));
  Editor e(p);
  TfraProdSpecStencil* f = e.w.FrameStencil();
  EXPECT_TRUE(f->chkStencilBottom->isChecked());
  EXPECT_FALSE(f->chkStencilTop->isChecked());
  EXPECT_EQ(f->edtThickness->text(), u"120"_s);
  // The frame type goes into the style code in front of the thickness: type 7 and 100 give 7 *
  // 10000 + 100 = 70100. With type 0 further down, 150 gives plain 150.
  chooseIndex(f->cmbFrameType, 7);
  typeInto(f->edtThickness, u"100"_s);
  // The fixture has the bottom side ticked, so ticking the top as well makes the layer "Both".
  clickButton(f->chkStencilTop);
  typeInto(f->edtReduction, u"5"_s);
  e.w.Product();
  const QStringList lines = nvps(p);
  EXPECT_TRUE(lines.contains(u"StyleID=70100"_s)) << lines.join(u'|').toStdString();
  EXPECT_EQ(p.StyleName(), u"100 eC-registration system"_s);
  EXPECT_TRUE(lines.contains(u"Layer=Both"_s));
  EXPECT_EQ(p.StencilFrameID(), 7);
  EXPECT_EQ(p.StencilThickness(), 100);
  EXPECT_EQ(p.Reduction(), 5);

  // Frame type "Normal": the name is the thickness alone.
  chooseIndex(f->cmbFrameType, 0);
  typeInto(f->edtThickness, u"150"_s);
  e.w.Product();
  EXPECT_EQ(p.StyleID(), 150);
  EXPECT_EQ(p.StyleName(), u"150"_s);

  // Saving with no side: the message, and nothing written.
  clickButton(f->chkStencilTop);
  // Both sides were on, so these two clicks clear them and leave no layer.
  clickButton(f->chkStencilBottom);
  ScriptedMessages messages;
  EXPECT_FALSE(e.w.CanSave());
  EXPECT_EQ(messages.texts(), QStringList{u"You must select a layer"_s});
  // The sides are still off, so two things are wrong at once. The last message is compared, and it
  // has to be the one about the frame type. Here the frame is asked directly, not through the
  // window.
  f->cmbFrameType->setCurrentIndex(-1);
  EXPECT_FALSE(f->CanSave());
  EXPECT_EQ(messages.texts().last(), u"You must select a frame type"_s);
}

// A stored stencil without a layer is read as both sides, and saving turns the empty text into an
// explicit "Both". The frame stands alone here, without the window around it.
TEST(SpecFrameStencil, EmptyLayerServesBothSidesAndMarks) {
  TtrnProduct p(fixture(u"stencil.txt"_s));
  p.SetLayer({});
  TfraProdSpecStencil f;
  f.SetProduct(&p);
  EXPECT_TRUE(f.chkStencilTop->isChecked());
  EXPECT_TRUE(f.chkStencilBottom->isChecked());
  f.Product();
  EXPECT_EQ(p.Layer(), u"Both"_s);
  // Extra-cost marks only for a stored stencil.
  p.SetProdID(0);
  // The result says whether anything was marked. The marks are a dynamic "marked" property on the
  // widgets, which can be read without looking at colours. With product ID 0 nothing is marked
  // although the stencil's data are the same.
  EXPECT_FALSE(f.HighlightControls());
  EXPECT_FALSE(f.lblCoated->property("marked").toBool());
  p.SetProdID(12);
  EXPECT_TRUE(f.HighlightControls());
  EXPECT_TRUE(f.lblCoated->property("marked").toBool());
  EXPECT_TRUE(f.edtRegions->property("marked").toBool());  // two etched thicknesses
  EXPECT_FALSE(f.lblProtectFrame->property("marked").toBool());
}

TEST(SpecFrameStencil, VariantModeChoosesTheFoil) {
  TtrnProduct p(fixture(u"stencil.txt"_s));
  p.SetStyleID(125);  // not a standard foil
  p.SetStyleName(u"125"_s);
  TfraProdSpecStencil f;
  f.resize(400, 500);
  // The bare frame must be shown, since the checks below use isVisible() and not isVisibleTo().
  f.show();
  f.SetIsFree(true);
  int changes = 0;
  QObject::connect(&f, &ProdSpecTypeFrame::OnProdChange, [&] { ++changes; });
  // The mode is set before the product is loaded, and the counter is connected before both. The
  // later check for 0 changes thus covers the switch of mode as well as the loading.
  f.SetVariantMode(true);
  f.SetProduct(&p);
  EXPECT_TRUE(f.cmbThickness->isVisible());
  EXPECT_FALSE(f.edtThickness->isVisible());
  // 125 is not among the ten foils listed below, so nothing is selected. The list does not slip to
  // a neighbour such as 120 or 130, which would change the product unasked.
  EXPECT_EQ(f.cmbThickness->currentIndex(), -1);
  QStringList foils;
  for (int i = 0; i < f.cmbThickness->count(); ++i) foils << f.cmbThickness->itemText(i);
  EXPECT_EQ(foils, (QStringList{u"30"_s, u"50"_s, u"80"_s, u"100"_s, u"120"_s, u"130"_s, u"150"_s,
                                u"180"_s, u"200"_s, u"250"_s}));
  EXPECT_TRUE(f.edtStencilX->isReadOnly());
  EXPECT_EQ(changes, 0);
  // The choice is copied into the hidden thickness field, so list and field agree. Two controls
  // change, yet one notification is raised.
  f.cmbThickness->setCurrentIndex(f.cmbThickness->findText(u"150"_s));
  EXPECT_EQ(f.edtThickness->text(), u"150"_s);
  EXPECT_EQ(changes, 1);
}

// --- test fixture --------------------------------------------------------------------------------

TEST(SpecFrameJig, StylesRoundTrip) {
  TtrnProduct p(fixture(u"fixture.txt"_s));
  Editor e(p);
  // The style code is built from digits: in 2102 the 2 stands for the size choice, the 1 for flat
  // and the 02 for the material. The steps below change one part at a time and watch the others
  // stay.
  TfraProdSpecJig* f = e.w.FrameJig();
  // 2102: legacy 12/20, flat, brown bakelite.
  EXPECT_EQ(f->cmbStyle->currentIndex(), 3);
  EXPECT_EQ(f->cmbMatl->currentText(), u"Brown bakelite"_s);
  EXPECT_TRUE(f->rbFlat->isChecked());
  EXPECT_EQ(f->edtThickness->text(), u"8"_s);
  e.w.Product();
  EXPECT_TRUE(nvps(p).contains(u"StyleID=2102"_s));
  EXPECT_EQ(p.StyleName(), u"Brown bakelite 12/20 Flat"_s);
  // Just the hundreds digit moves, from 1 to 6, so 2102 becomes 2602. The name stays "Flat", which
  // means that the code alone tells the two shapes apart.
  clickButton(f->rbNarrow);
  e.w.Product();
  EXPECT_EQ(p.StyleID(), 2602);
  EXPECT_EQ(p.StyleName(), u"Brown bakelite 12/20 Flat"_s);

  // The integrated jig: its own code whatever the other boxes show.
  chooseIndex(f->cmbStyle, 0);
  EXPECT_FALSE(f->grpStyle->isVisible());
  // Material 02 and the narrow shape are still set in the hidden controls, yet neither gets into
  // the code 5000. After the reload below, the frame shows a fixed material and flat, not what was
  // left over.
  e.w.Product();
  EXPECT_TRUE(nvps(p).contains(u"StyleID=5000"_s));
  EXPECT_EQ(p.StyleName(), u"Velkor Integrated Test Jig"_s);
  e.w.SetProduct(&p);
  EXPECT_EQ(f->cmbMatl->currentText(), u"Black photopolymer plastic"_s);
  EXPECT_TRUE(f->rbFlat->isChecked());

  // A material of the customer's own on a custom-size box fixture.
  chooseIndex(f->cmbStyle, 5);
  // Typing over the selected text replaces it, so no Delete is needed. The text goes to the line
  // edit inside the editable combo box because it matches no entry of the list.
  f->cmbMatl->setFocus();
  f->cmbMatl->lineEdit()->selectAll();
  QTest::keyClicks(f->cmbMatl->lineEdit(), u"Aluminium plate"_s);
  clickButton(f->rbBox);
  e.w.Product();
  // The custom size adds no thousands, box gives 2 in the hundreds, and a material of the
  // customer's own leaves the last two digits 00. As the code does not identify that material, the
  // reload below has to recover its text from what else is stored.
  EXPECT_EQ(p.StyleID(), 200);
  EXPECT_EQ(p.StyleName(), u"Aluminium plate Box"_s);
  e.w.SetProduct(&p);
  EXPECT_EQ(f->cmbMatl->currentText(), u"Aluminium plate"_s);
  EXPECT_TRUE(f->edtConn->isVisibleTo(f));  // a box fixture has connectors

  // Whole millimetres; a stored 2.5 mm goes to the even neighbour.
  p.SetJigThickness(2500);
  // The field shows "2" for 2.5 because a tie goes to the even number. Saving writes what is
  // shown, so loading and saving alone turns 2500 µm into 2000.
  e.w.SetProduct(&p);
  EXPECT_EQ(f->edtThickness->text(), u"2"_s);
  e.w.Product();
  EXPECT_EQ(p.JigThickness(), 2000);
}

TEST(SpecFrameJig, SaveChecksInOrderAndVariantMode) {
  TtrnProduct p(fixture(u"fixture.txt"_s));
  p.SetName(u"Fixture"_s);
  Editor e(p);
  TfraProdSpecJig* f = e.w.FrameJig();
  // Three values are made wrong at once, in another order than the checks run, so the order of the
  // messages comes from CanSave and not from the order of typing.
  typeInto(f->edtActiveX, u"0"_s);
  typeInto(f->edtSizeY, u"0"_s);
  typeInto(f->edtThickness, u"0"_s);
  ScriptedMessages messages;
  // Each round calls CanSave, which stops at the first thing wrong, and then repairs that field.
  // Thickness comes first, then the size, then the active area. Exactly three texts at the end
  // also prove that one call shows one message and that the passing call shows none.
  for (QLineEdit* fix : {f->edtThickness, f->edtSizeY, f->edtActiveX}) {
    EXPECT_FALSE(e.w.CanSave());
    typeInto(fix, u"10"_s);
  }
  EXPECT_TRUE(e.w.CanSave());
  EXPECT_EQ(messages.texts(),
            (QStringList{u"You must specify a thickness"_s, u"You must specify a fixture size"_s,
                         u"You must specify an active area"_s}));
  e.w.SetVariantMode(true);
  // The search also finds the line edit that Qt creates inside the editable material box. It is
  // left out by its parent, because it belongs to the combo box and not to the frame's own fields.
  for (QLineEdit* edit : f->findChildren<QLineEdit*>())
    if (edit->parent() != f->cmbMatl) {
      EXPECT_TRUE(edit->isReadOnly());
    }
  EXPECT_FALSE(f->cmbStyle->isEnabled());
  EXPECT_FALSE(f->rbTop->isEnabled());
}

// --- mechanical part and paint -----------------------------------------------------------------

TEST(SpecFrameMech, MaterialWeightAndPaint) {
  TtrnProduct p(fixture(u"mechpart.txt"_s));
  Editor e(p);
  TfraProdSpecMech* f = e.w.FrameMech();
  EXPECT_TRUE(f->chkColor->isChecked());  // material 99 with colour 3
  EXPECT_EQ(f->edtColor->text(), u"Black"_s);
  EXPECT_EQ(f->lblVolUnit->text(), u"cm³"_s);
  // The unit beside the field is cm³, so 8000 is entered in cm³. Material 11 then gives 21.6 kg,
  // that is 2.7 g per cm³, and material 4 gives 10.8 kg, or 1.35 g per cm³. Choosing another
  // material is enough to work out the weight again.
  typeInto(f->edtVolume, u"8000"_s);
  chooseData(f->cmbMatl, 11);
  EXPECT_EQ(f->edtWeight->text(), u"21.6"_s);
  EXPECT_EQ(f->lblWtUnit->text(), u"kg"_s);
  EXPECT_TRUE(f->chkColor->isChecked());  // aluminium can be painted
  e.w.Product();
  // The product keeps grams whatever unit the frame shows: 21.6 kg is written as 21600.
  EXPECT_TRUE(nvps(p).contains(u"Weight=21600"_s));
  EXPECT_TRUE(nvps(p).contains(u"StyleID=11"_s));
  EXPECT_EQ(p.MechColor(), 3);
  chooseData(f->cmbMatl, 4);
  EXPECT_EQ(f->edtWeight->text(), u"10.8"_s);

  // Polished aluminium cannot be painted: paint goes off and the part is written unpainted.
  chooseData(f->cmbMatl, 12);
  EXPECT_FALSE(f->chkColor->isChecked());
  EXPECT_FALSE(f->edtColor->isVisibleTo(f));
  EXPECT_FALSE(f->cmbFinish->isVisibleTo(f));
  e.w.Product();
  // An unpainted part is marked by colour -1 and finish 0, both named "None", as 0 is a valid
  // colour value (black). The search below runs over the joined text, so no line containing
  // "Color=" may be written at all.
  EXPECT_EQ(p.MechColor(), -1);
  EXPECT_EQ(p.MechColorName(), u"None"_s);
  EXPECT_EQ(p.FinishID(), 0);
  EXPECT_EQ(p.FinishName(), u"None"_s);
  EXPECT_FALSE(nvps(p).join(u'|').contains(u"Color="_s));

  // Paint again: the colour comes from the dialog; the finish chosen before is kept.
  chooseData(f->cmbMatl, 1);
  clickButton(f->chkColor);
  EXPECT_TRUE(f->cmbFinish->isVisibleTo(f));
  // The product was written with finish 0 in between, but the frame kept the entry of its hidden
  // list, so "Gloss" is back as soon as paint is switched on.
  EXPECT_EQ(f->cmbFinish->currentText(), u"Gloss"_s);
  // The runner stands in for the modal dialog, which would otherwise wait for a user. It applies
  // to the whole process, so the previous one is kept and put back right after the click, which
  // runs the dialog before it returns.
  TdlgPaintColor::Runner previous = TdlgPaintColor::SetRunnerForTesting([](TdlgPaintColor& d) {
    d.SetColorName(u"RAL 5015 Sky blue"_s);
    return int(QDialog::Accepted);
  });
  clickButton(f->btnColor);
  TdlgPaintColor::SetRunnerForTesting(previous);
  e.w.Product();
  EXPECT_EQ(p.MechColorName(), u"RAL 5015 Sky blue"_s);
  // The runner set nothing but the name; the RGB value was found from the RAL name. The cast is
  // needed because the product's colour is signed, to leave room for -1.
  EXPECT_EQ(p.MechColor(), int32_t(RgbValue(11, 123, 176)));
  EXPECT_EQ(p.FinishID(), 2);
  EXPECT_EQ(p.FinishName(), u"Gloss"_s);
}

TEST(SpecFrameMech, ColourNameIsEditableWithTheFrame) {
  TtrnProduct p(fixture(u"mechpart.txt"_s));
  Editor e(p);
  TfraProdSpecMech* f = e.w.FrameMech();
  ASSERT_TRUE(f->chkColor->isChecked());
  EXPECT_FALSE(f->edtColor->isReadOnly());
  // The background follows the read-only state: the palette's Base colour while the name can be
  // typed, the Window colour once it is locked. Both must change together, or the field would look
  // editable when it is not.
  EXPECT_EQ(f->edtColor->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
  typeInto(f->edtColor, u"Signal black"_s);
  e.w.Product();
  EXPECT_EQ(p.MechColorName(), u"Signal black"_s);
  e.w.EnableProductControls(false);
  EXPECT_TRUE(f->edtColor->isReadOnly());
  EXPECT_EQ(f->edtColor->palette().color(QPalette::Base), QPalette().color(QPalette::Window));
  // The import switch opens the colour name by itself, although the product controls are still
  // off.
  f->EnableImportControls(true);
  EXPECT_FALSE(f->edtColor->isReadOnly());
}

TEST(SpecFrameMech, MeasuresShowInTheirUnits) {
  TtrnProduct p(fixture(u"mechpart.txt"_s));
  // Values are set before Editor loads them. The product keeps dm², cm³ and grams, and the frame
  // picks a readable unit: 0.5 dm² shows as 50 cm², 1500 cm³ as 1.5 dm³ and 12500 g as 12.5 kg.
  p.SetMechSfcArea(0.5f);
  p.SetMechVolume(1500);
  p.SetWeight(12500);
  // Red sits in the lowest byte of a colour value, so pure red is 255.
  p.SetMechColor(255);
  p.SetMechColorName(u"Red:255,Green:0,Blue:0"_s);
  p.SetStyleID(11);
  Editor e(p);
  TfraProdSpecMech* f = e.w.FrameMech();
  EXPECT_EQ(f->edtSfcArea->text() + f->lblSfcUnit->text(), u"50cm²"_s);
  EXPECT_EQ(f->edtVolume->text() + f->lblVolUnit->text(), u"1.5dm³"_s);
  EXPECT_EQ(f->edtWeight->text() + f->lblWtUnit->text(), u"12.5kg"_s);
  // Writing back without an edit must undo the change of unit exactly; otherwise opening and
  // saving a part would alter its measures.
  e.w.Product();
  EXPECT_FLOAT_EQ(p.MechSfcArea(), 0.5f);
  EXPECT_FLOAT_EQ(p.MechVolume(), 1500);
  EXPECT_EQ(p.Weight(), 12500);
  EXPECT_EQ(p.MechColor(), 255);
  EXPECT_EQ(p.MechColorName(), u"Red:255,Green:0,Blue:0"_s);
}

TEST(PaintColor, NamesRoundTripThroughExecute) {
  // A RAL name opens on its group and entry and comes back as it went in.
  TColorValue color = 0;
  // The colour goes in as 0, black, and comes out as 184, 29, 19: when the name is known, it
  // decides and the value passed in does not count.
  QString name = u"RAL 3020 Traffic red"_s;
  // The dialog is checked inside the runner, where its controls hold what Execute loaded. EXPECT
  // is used there because ASSERT returns without a value and does not compile in a lambda that
  // returns int. Later SetRunnerForTesting calls drop their result, so previous still holds the
  // runner from before the test.
  TdlgPaintColor::Runner previous = TdlgPaintColor::SetRunnerForTesting([](TdlgPaintColor& d) {
    EXPECT_EQ(d.cmbRal->currentText(), u"3000 Red"_s);
    EXPECT_EQ(d.cpRal->currentText(), u"RAL 3020 Traffic red"_s);
    EXPECT_EQ(d.edtR->value(), 184);
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(TdlgPaintColor::Execute(color, name));
  EXPECT_EQ(name, u"RAL 3020 Traffic red"_s);
  EXPECT_EQ(color, RgbValue(184, 29, 19));

  // An NCS name: the colour follows the notation, not the numbers in the text.
  color = RgbValue(1, 2, 3);
  name = u"NCS 2030-Y90R (RGB 1,2,3)"_s;
  TdlgPaintColor::SetRunnerForTesting([](TdlgPaintColor& d) {
    EXPECT_EQ(d.edtNCS->text(), u"2030-Y90R"_s);
    EXPECT_FALSE(d.lblInvalid->isVisibleTo(&d));
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(TdlgPaintColor::Execute(color, name));
  int r = 0, g = 0, b = 0;
  HslToRgb(234, 103, 156, r, g, b);
  EXPECT_EQ(color, RgbValue(r, g, b));
  // Colour matching is still on at this point, so the name may stay NCS or come back as a RAL
  // name. The test accepts both, while the colour above must be exact.
  EXPECT_TRUE(name.startsWith(u"NCS 2030-Y90R (RGB "_s) || name.startsWith(u"RAL "_s))
      << name.toStdString();

  // Cancel leaves both as they were.
  TdlgPaintColor::SetRunnerForTesting([](TdlgPaintColor&) { return int(QDialog::Rejected); });
  const QString before = name;
  EXPECT_FALSE(TdlgPaintColor::Execute(color, name));
  EXPECT_EQ(name, before);

  // Matching off: a colour typed as RGB has no NCS text; "(invalid)" shows and the name is RGB.
  TdlgPaintColor::SetRunnerForTesting([](TdlgPaintColor& d) {
    // Matching has to go off before the numbers are typed, so that the result keeps its RGB name
    // and no RAL entry is selected.
    d.chkMatch->setChecked(false);
    EXPECT_EQ(d.tim->interval(), 250);
    // The three values share one 250 ms timer. Nothing is worked out until it fires, so the colour
    // is not evaluated from a half-typed mixture; timTimer() stands for that moment.
    d.edtR->setValue(10);
    d.edtG->setValue(20);
    d.edtB->setValue(30);
    EXPECT_TRUE(d.tim->isActive());
    d.timTimer();
    EXPECT_TRUE(d.edtNCS->text().isEmpty());
    EXPECT_TRUE(d.lblInvalid->isVisibleTo(&d));
    EXPECT_EQ(d.cpRal->currentIndex(), -1);
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(TdlgPaintColor::Execute(color, name));
  EXPECT_EQ(name, u"Red:10,Green:20,Blue:30"_s);
  EXPECT_EQ(color, RgbValue(10, 20, 30));

  // A typed notation that is not valid shows "(invalid)" and leaves the colour.
  TdlgPaintColor::SetRunnerForTesting([](TdlgPaintColor& d) {
    const TColorValue c = d.Color();
    // In NCS, blackness and chromaticness together may not exceed 100. 5060 asks for 50 + 60 =
    // 110, whereas 2030 above needs just 50. The label reacts at once, without the timer, and the
    // last good colour stays.
    d.edtNCS->setText(u"5060-Y10R"_s);
    EXPECT_TRUE(d.lblInvalid->isVisibleTo(&d));
    EXPECT_EQ(d.Color(), c);
    return int(QDialog::Rejected);
  });
  TdlgPaintColor::Execute(color, name);
  TdlgPaintColor::SetRunnerForTesting(previous);
}

// --- depanel fixture ---------------------------------------------------------------------------

TEST(SpecFrameDepanel, EstimateAndOneNotificationPerBurst) {
  TtrnProduct p(fixture(u"depanel.txt"_s));
  // Weight 0 means that nothing is stored, which leaves the field to the frame's estimate.
  p.SetWeight(0);
  Editor e(p);
  TfraProdSpecDepanel* f = e.w.FrameDepanel();
  int changes = 0;
  QObject::connect(f, &ProdSpecTypeFrame::OnProdChange, [&] { ++changes; });
  // Anything pending from the setup is run and the counter cleared, so that the count below
  // belongs to the typing alone.
  flush(f);
  changes = 0;
  typeInto(f->edtSizeX, u"200"_s);
  typeInto(f->edtSizeY, u"150"_s);
  typeInto(f->edtHt, u"20"_s);
  f->edtSizeZ->setText(u"0"_s);
  EXPECT_EQ(changes, 0);  // every key restarted the timer
  EXPECT_TRUE(flush(f));
  EXPECT_EQ(changes, 1);
  // The handler itself writes Z and the weight. If those writes started the timer again, the frame
  // would keep notifying without any input, so a second flush must find nothing pending.
  EXPECT_FALSE(flush(f));
  // Compared as a number, so the count of decimals shown does not matter. The depth of 20 typed
  // above leads to a Z of 32 in place of the 0.
  EXPECT_EQ(f->edtSizeZ->text().toDouble(), 32);
  EXPECT_EQ(f->edtWeight->text(), u"231"_s);
  e.w.Product();
  EXPECT_FLOAT_EQ(p.MechSizeZ(), 32);
  EXPECT_EQ(p.Weight(), 231);
  EXPECT_EQ(p.DepanelDepth(), 20);

  // With a volume the sizes no longer move Z or the weight.
  typeInto(f->edtVolume, u"900"_s);
  typeInto(f->edtSizeX, u"300"_s);
  EXPECT_EQ(f->edtWeight->text(), u"231"_s);
  EXPECT_EQ(f->edtSizeZ->text().toDouble(), 32);

  // Creator mode: sizes read-only, measures hidden.
  f->CreatorMode(true);
  // Creator mode locks the sizes but hides the measures. isVisibleTo(f) asks about the field's own
  // state relative to the frame, whether or not the frame is on screen.
  EXPECT_TRUE(f->edtSizeX->isReadOnly());
  EXPECT_FALSE(f->edtVolume->isVisibleTo(f));
  f->CreatorMode(false);
  EXPECT_TRUE(f->edtVolume->isVisibleTo(f));
}

TEST(SpecFrameDepanel, StoredFixtureShowsPlacementAndMeasures) {
  TtrnProduct p(fixture(u"depanel.txt"_s));  // rotation 180, flipped, hose 7, dust 22 inner
  p.SetMechSfcArea(0.5f);
  p.SetMechVolume(1500);
  p.SetWeight(12500);
  Editor e(p);
  TfraProdSpecDepanel* f = e.w.FrameDepanel();
  EXPECT_EQ(f->lblBrd->text(), u"180"_s);
  EXPECT_TRUE(f->lblFlipped->isVisibleTo(f));
  EXPECT_EQ(f->edtHose->text(), u"7"_s);
  EXPECT_TRUE(f->rbInner->isChecked());
  EXPECT_EQ(f->edtWeight->text() + f->lblWtUnit->text(), u"12.5kg"_s);
  EXPECT_EQ(f->edtSfcArea->text() + f->lblSfcUnit->text(), u"50cm²"_s);
  EXPECT_EQ(f->edtVolume->text() + f->lblVolUnit->text(), u"1.5dm³"_s);
  EXPECT_FALSE(flush(f));  // loading raises nothing
  e.w.Product();
  EXPECT_EQ(p.Weight(), 12500);
  EXPECT_FLOAT_EQ(p.MechSfcArea(), 0.5f);
  EXPECT_FLOAT_EQ(p.MechVolume(), 1500);
  EXPECT_TRUE(p.Polish());

  // A second product goes into the same frame with its rotation, flip and diameter choice reversed
  // or changed. Each has to follow the new product, so nothing of the first may stay behind.
  // Polish holds the diameter choice: true is inner, false is outer.
  TtrnProduct q(fixture(u"depanel.txt"_s));
  q.SetBoardRot(90);
  q.SetFlipped(false);
  q.SetPolish(false);
  e.w.SetProduct(&q);
  EXPECT_EQ(f->lblBrd->text(), u"90"_s);
  EXPECT_FALSE(f->lblFlipped->isVisibleTo(f));
  EXPECT_TRUE(f->rbOuter->isChecked());

  // A product shown for viewing keeps its sizes read-only when creator mode ends.
  e.w.EnableProductControls(false);
  // Leaving creator mode must not simply unlock the sizes, since they may be locked for another
  // reason as well. Here the product is for viewing, so they stay read-only until the controls are
  // enabled again.
  f->CreatorMode(true);
  f->CreatorMode(false);
  EXPECT_TRUE(f->edtSizeX->isReadOnly());
  EXPECT_TRUE(f->edtVolume->isVisibleTo(f));
  e.w.EnableProductControls(true);
  f->CreatorMode(false);
  EXPECT_FALSE(f->edtSizeX->isReadOnly());
}

// --- solder pallet -------------------------------------------------------------------------------

TEST(SpecFramePallet, DerivedValuesDepthsAndStiffeners) {
  TtrnProduct p(fixture(u"pallet.txt"_s));
  p.SetStyleID(210);  // style 2, antistatic
  p.SetMechSizeZ(8);
  p.SetDepthUm(1, 4000);
  p.SetDepthUm(2, 0);
  // Created before Editor, so that messages raised while the product loads are caught too. The
  // check for an empty list covers the loading.
  ScriptedMessages messages;
  Editor e(p);
  TfraProdSpecPallet* f = e.w.FramePallet();
  // The style code is style * 100 + material: 210 is style 2 with material 10. The travel is the
  // thickness less the lower surface: 8 - 2.2 = 5.8. The style 1 pallet below follows the same
  // rule with 3 - 1.6 = 1.4.
  EXPECT_EQ(f->MatlID(), 10);
  EXPECT_EQ(f->MinThick(), 8);
  EXPECT_DOUBLE_EQ(f->SfcL(), 2.2);
  EXPECT_EQ(f->edtTravel->text(), u"5.8"_s);
  EXPECT_TRUE(messages.texts().isEmpty());
  EXPECT_TRUE(f->edtSfcL->isReadOnly());  // derived: never editable

  typeInto(f->edtDepth1, u"0.7"_s);
  typeInto(f->edtDepth2, u"0.8"_s);
  typeInto(f->edtDepth3, u"2.0"_s);
  typeInto(f->edtSizeY, u"200"_s);
  EXPECT_TRUE(flush(f));
  // The timer tidies the depths: 0.7 and 0.8 do not survive as typed. What is saved runs upward in
  // half millimetres, 500, 1000 and 2000 µm from slot 0, with the unused slot, 0, at the end. The
  // values therefore do not stay in the fields they were typed into.
  EXPECT_EQ(f->edtDepth1->text(), u"1.0"_s);
  EXPECT_EQ(f->edtDepth2->text(), u"2.0"_s);
  EXPECT_EQ(f->edtDepth3->text().toDouble(), 0);
  // The stiffener is worked out from the Y size, 200 mm giving 180. Three holes at 6 cm span 12
  // cm, which fits in that length.
  EXPECT_EQ(f->lblStiffY->text(), u"Stiffeners: vert: 180.0 mm, 3 holes, 6 cm spacing"_s);
  e.w.Product();
  EXPECT_EQ(p.DepthUm(0), 500);
  EXPECT_EQ(p.DepthUm(1), 1000);
  EXPECT_EQ(p.DepthUm(2), 2000);
  EXPECT_EQ(p.DepthUm(3), 0);
  EXPECT_EQ(p.StyleID(), 210);

  // Style 1 at 3 mm on a 1.6 mm board.
  TtrnProduct one(fixture(u"pallet.txt"_s));
  one.SetStyleID(110);
  one.SetMechSizeZ(3);
  one.SetReduction(1600);
  e.w.SetProduct(&one);
  EXPECT_EQ(f->edtSfcL->text(), u"1.6"_s);
  EXPECT_EQ(f->edtSfcU->text(), u"0.0"_s);
  EXPECT_EQ(f->edtTravel->text(), u"1.4"_s);
  // The minimum thickness depends on the style: 3 here, against 8 for the pallet before.
  EXPECT_EQ(f->MinThick(), 3);
  EXPECT_FALSE(f->pnlDepths->isVisibleTo(f));
  EXPECT_TRUE(messages.texts().isEmpty());
}

TEST(SpecFramePallet, StyleKeptAndRulesShown) {
  // A material this list lacks (102: style 1, ID 2), and a style without material: both keep
  // their style when written.
  for (int32_t style : {102, 310}) {
    TtrnProduct p(fixture(u"pallet.txt"_s));
    p.SetStyleID(style);
    p.SetMechSizeZ(5);
    Editor e(p);
    // 102 shows the material panel and 310 does not. Neither offers a material that the list could
    // give back, so writing has to keep the stored code and not build a new one from an empty
    // choice.
    EXPECT_EQ(e.w.FramePallet()->pnlMatl->isVisibleTo(e.w.FramePallet()), style < 300);
    e.w.Product();
    EXPECT_EQ(p.StyleID(), style);
    EXPECT_EQ(p.StyleName(), u"Antistatic"_s);
    if (style == 310) {
      EXPECT_EQ(p.MechSizeZ(), 0);  // written last: after the mechanical frame
    }
  }

  // Haysite at 4 mm is refused with the availability message, in an error box while loading,
  // whether the frame edits the pallet or only shows it.
  TtrnProduct p(fixture(u"pallet.txt"_s));
  p.SetStyleID(118);
  p.SetMechSizeZ(4);
  p.SetReduction(1000);
  const QString unavailable =
      u"The selected material is not available in the specified thickness.\r\nPlease choose a different material or thickness."_s;
  for (bool editable : {true, false}) {
    SCOPED_TRACE(editable ? "editable" : "read-only");
    // Made anew in each round, so the count of one message belongs to this frame alone.
    ScriptedMessages messages;
    TfraProdSpecPallet f;
    // Set before the product is loaded, because the message appears during loading.
    f.EnableProductControls(editable);
    f.SetProduct(&p);
    EXPECT_EQ(messages.texts(), QStringList{unavailable});
    // ASSERT, since the next lines read the first request and would go out of bounds on an empty
    // list.
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
    EXPECT_TRUE(messages.requests()[0].buttons.isEmpty());  // the kind's own OK
    // The leading blanks belong to the entry's text and are written into the style name with it.
    EXPECT_EQ(f.cmbMatl->currentText(), u"    Haysite H261"_s);
    f.Product();
    // The message warns but does not change the product: the refused material is written back as
    // it came, in both modes.
    EXPECT_EQ(p.StyleID(), 118);
    EXPECT_EQ(p.StyleName(), u"    Haysite H261"_s);
  }
}

// --- assembly ------------------------------------------------------------------------------------

TEST(SpecFrameAssy, CountsLinksAndStatus) {
  TtrnProduct p(fixture(u"assembly.txt"_s));
  Editor e(p);
  TfraProdSpecAssy* f = e.w.FrameAssy();
  f->SetIsFree(true);
  QStringList totals;
  // The total is read inside the notification, so each entry is what a listener would see at that
  // moment. A sum updated after the signal would leave an old value at the end of the list instead
  // of 120 + 30 + 5 = 155.
  QObject::connect(f, &ProdSpecTypeFrame::OnProdChange, [&] { totals << f->edtTotal->text(); });
  typeInto(f->edtCmpSMT, u"120"_s);
  typeInto(f->edtCmpSMB, u"30"_s);
  typeInto(f->edtCmpPTH, u"5"_s);
  EXPECT_EQ(totals.last(), u"155"_s);  // the sum is there before anyone hears of the change
  e.w.Product();
  EXPECT_TRUE(nvps(p).contains(u"CmpSMT=120"_s));
  EXPECT_EQ(p.CmpSMT() + p.CmpSMB() + p.CmpPTH(), 155);

  // The total is calculated and the other fields hold linked products, so typing is refused even
  // in an editable window. The coating field below is ordinary text and stays open.
  for (QLineEdit* edit : {f->edtTotal, f->edtPcb, f->edtPanel, f->edtStencil, f->edtFixture,
                          f->edtDepanel, f->edtPallet})
    EXPECT_TRUE(edit->isReadOnly());
  EXPECT_FALSE(f->edtCoating->isReadOnly());
  for (QAbstractButton* b : f->linkButtons) EXPECT_TRUE(b->isVisible());
  EXPECT_FALSE(f->btnStatus->isVisible());

  // Links: an empty row does nothing; a filled one asks the product viewer unless the window
  // takes the click itself.
  QStringList shown;
  // The viewer is set for the class, not for this frame, and the lambda refers to a local list. It
  // has to be replaced before the test ends, or a later click would write to a list that is gone.
  const auto previous = TfraProdSpecAssy::SetShowProduct([&](const QString& nr, bool super) {
    EXPECT_FALSE(super);
    shown << nr;
  });
  // Of these three keys one leads to a product number, S10001. The other two must pass without
  // calling the viewer, not even with an empty number.
  f->lblPcbAnchorClick(u"tst"_s);
  f->lblPcbAnchorClick(u"ST"_s);
  f->lblPcbAnchorClick(u"XX"_s);
  EXPECT_EQ(shown, QStringList{u"S10001"_s});
  QString clicked;
  f->OnProdClick = [&](QObject*, const QString& nr) { clicked = nr; };
  f->lblPcbAnchorClick(u"pnl"_s);
  EXPECT_EQ(clicked, u"P40300"_s);
  // Still one entry: OnProdClick takes the place of the viewer and is not called in addition to
  // it.
  EXPECT_EQ(shown.size(), 1);
  TfraProdSpecAssy::SetShowProduct(previous);

  f->SetStatus(70);
  EXPECT_EQ(f->lblStatus->text(), u"Ready for manufacture"_s);
  e.w.Product();
  EXPECT_EQ(p.AssyStatus(), 70);
  // Each item of the status menu stores its own code.
  for (const auto& [text, code] : {std::pair{u"Unrestricted editing"_s, 0},
                                   {u"No changes by customer"_s, 30},
                                   {u"Ready for quotation"_s, 50},
                                   {u"Ready for manufacture"_s, 70},
                                   {u"No changes permitted"_s, 90}}) {
    // Items are found by their text, so their order in the menu is free. trigger() runs the item
    // without opening the menu, and the ASSERT before it keeps a renamed item from ending in a
    // null pointer.
    QAction* item = nullptr;
    for (QAction* a : f->popStatus->actions())
      if (a->text() == text) item = a;
    ASSERT_NE(item, nullptr) << text.toStdString();
    item->trigger();
    EXPECT_EQ(f->lblStatus->text(), text);
    e.w.Product();
    EXPECT_EQ(p.AssyStatus(), code) << text.toStdString();
  }
  f->SetStatus(70);

  // A bare board in the assembly mode shows the counts only.
  TtrnProduct board(fixture(u"board-2layer.txt"_s));
  // A bare board has no assembly of its own; the assembly mode set next is what brings the tab up
  // for it.
  e.w.SetProduct(&board);
  e.w.SetAssyMode(true);
  EXPECT_TRUE(e.w.TabShown(stAssy));
  EXPECT_FALSE(f->pnlLinks->isVisibleTo(f));
  EXPECT_TRUE(f->pnlCounts->isVisibleTo(f));
}

// --- web addresses -------------------------------------------------------------------------------

TEST(SpecFrames, WebPagesOpenOnlyOverHttpAndHttps) {
  QList<QUrl> opened;
  // Addresses are collected here and no browser starts. Returning true reports that opening
  // worked, so a message in this test comes from a refused address and not from a failed launch.
  const DocumentLauncher previous = setDocumentLauncher([&](const QUrl& url) {
    opened << url;
    return true;
  });
  ScriptedMessages messages;
  // clang-format off
  const struct { const char16_t* url; bool opens; } cases[] = {
      {u"https://www.tarnis.example/files/evolve128.pdf", true}, {u"http://www.tarnis.example/x", true},
      {u"file:///etc/passwd", false},  {u"/usr/bin/xterm", false}, {u"javascript:alert(1)", false},
      {u"smb://server/share/x.pdf", false}, {u"https://", false}, {u"", false},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(OpenWebPage(QString::fromUtf16(c.url)), c.opens)
        << QString::fromUtf16(c.url).toStdString();
  EXPECT_EQ(opened.size(), 2);
  EXPECT_EQ(messages.requests().size(), 6u);

  // A datasheet address comes from the settings, and obeys the same rule.
  TtrnProduct p(fixture(u"mechpart.txt"_s));
  p.SetStyleID(2);
  Editor e(p);
  TfraProdSpecMech* f = e.w.FrameMech();
  EXPECT_TRUE(f->lblDatasheet->isVisibleTo(f));
  emit f->lblDatasheet->linkActivated(u"DATASHEET"_s);
  // At this point the test has not written the setting, so the built-in address is used. ASSERT
  // guards the last() below, and the count must have grown by exactly one.
  ASSERT_EQ(opened.size(), 3);
  EXPECT_EQ(opened.last().toString(), u"https://www.tarnis.example/files/evolve128.pdf"_s);
  // The setting is read when the link is clicked: it changes here without reloading the frame and
  // still takes effect. A file address from the settings is refused like the ones above, so the
  // count stays at 3.
  TIniFile(ConfigIniPath()).WriteString(u"Connection"_s, u"DatasheetURL"_s, u"file:///home/user"_s);
  emit f->lblDatasheet->linkActivated(u"DATASHEET"_s);
  EXPECT_EQ(opened.size(), 3);
  TIniFile(ConfigIniPath())
      .WriteString(u"Connection"_s, u"DatasheetURL"_s, u"https://docs.example/"_s);
  emit f->lblDatasheet->linkActivated(u"DATASHEET"_s);
  // The setting supplies the base and the material the rest of the path, "files/evolve128.pdf".
  EXPECT_EQ(opened.last().toString(), u"https://docs.example/files/evolve128.pdf"_s);
  // The INI file outlasts the test, so the key is removed; otherwise later datasheet links would
  // use this address.
  TIniFile(ConfigIniPath()).DeleteKey(u"Connection"_s, u"DatasheetURL"_s);
  setDocumentLauncher(previous);
}

TEST(PaintColor, PictureAndStripPickHueSaturationAndLuminosity) {
  TdlgPaintColor d;
  d.show();
  d.SetColor(RgbValue(128, 128, 128));
  // The strip: its top is white (240), its bottom black (0), the seam the middle (120).
  QTest::mousePress(d.grdW, Qt::LeftButton, {}, QPoint(5, 0));
  // The strip is made of two widgets. grdW runs from 240 at its top down to the middle, and grdB
  // from 120 at its top to 0, so together they cover the whole range without a jump.
  EXPECT_EQ(d.edtL->value(), 240);
  QTest::mousePress(d.grdB, Qt::LeftButton, {}, QPoint(5, d.grdB->height()));
  EXPECT_EQ(d.edtL->value(), 0);
  QTest::mousePress(d.grdB, Qt::LeftButton, {}, QPoint(5, 0));
  EXPECT_EQ(d.edtL->value(), 120);
  // Picking with the mouse takes effect directly, unlike typed RGB values, which wait for the
  // timer.
  EXPECT_FALSE(d.tim->isActive());  // applied at once
  // The picture: hue across, saturation up, at the strip's luminosity.
  QTest::mousePress(d.img, Qt::LeftButton, {}, QPoint(1, 1));  // (0, 0) would mean the centre
  EXPECT_LE(d.edtH->value(), 1);  // the corner pixel: red, nearly full saturation
  EXPECT_GE(d.edtS->value(), 238);
  EXPECT_EQ(d.edtL->value(), 120);
  EXPECT_GE(RedOf(d.Color()), 250);
  EXPECT_LE(GreenOf(d.Color()) + BlueOf(d.Color()), 10);
  // At the bottom the hue no longer matters, so any position across would do. Luminosity 120 of
  // 240 is one half, and half of 255 rounds to 128, which gives the grey.
  QTest::mousePress(d.img, Qt::LeftButton, {}, QPoint(d.img->width() / 3, d.img->height() - 1));
  EXPECT_EQ(d.edtS->value(), 0);  // no saturation at the bottom: grey
  EXPECT_EQ(d.Color(), RgbValue(128, 128, 128));
}

TEST(SpecFrameJig, ListsOpenAndChooseLikeAUser) {
  TtrnProduct p(fixture(u"fixture.txt"_s));
  Editor e(p);
  TfraProdSpecJig* f = e.w.FrameJig();
  // Through the list's popup with the keyboard, not by setting the index.
  f->cmbStyle->setFocus();
  f->cmbStyle->showPopup();
  // Gives the event loop time to bring the popup up before keys are sent to it.
  QTest::qWait(20);
  QWidget* popup = f->cmbStyle->view();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_TRUE(popup->isEnabled());
  // The fixture's style stands at entry 3, so one step down and Enter must give entry 4.
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(f->cmbStyle->currentIndex(), 4);
  e.w.Product();
  // Whole-number division leaves the thousands digit, here 1 for the 8/12 size. The earlier 12/20
  // entry gave 2, so this digit does not follow the index in the list.
  EXPECT_EQ(p.StyleID() / 1000, 1);
  EXPECT_EQ(p.StyleName(), u"Brown bakelite 8/12 Flat"_s);
}

// --- what a user types reaches the product --------------------------------------------------------

TEST(SpecFrameSave, StencilFields) {
  TtrnProduct p(fixture(u"stencil.txt"_s));
  Editor e(p);
  TfraProdSpecStencil* f = e.w.FrameStencil();
  // The product is changed after Editor has loaded it, so it has to be loaded a second time. With
  // all four flags off, one click on each box must save 1.
  p.SetFidSide(false);
  p.SetCoated(false);
  p.SetPolish(false);
  p.SetProtectFrame(false);
  e.w.SetProduct(&p);
  e.w.EnableProductControls(true);
  // Each row holds a label, the edit, a way to read the product's field and the text expected
  // there. The first argument is the save that carries the edit from the frame to the product.
  expectSaved([&] { e.w.Product(); }, {
      {"Holes", [&] { typeInto(f->edtOpenings, u"1234"_s); }, [&] { return savedNumber(p.Holes()); }, u"1234"_s},
      {"Steps", [&] { typeInto(f->edtRegions, u"3"_s); }, [&] { return savedNumber(p.Steps()); }, u"3"_s},
      {"Fiducials", [&] { typeInto(f->edtFiducials, u"4 half-etched"_s); }, [&] { return p.Fiducials(); },
       u"4 half-etched"_s},
      {"FidSide", [&] { clickButton(f->chkFids); }, [&] { return savedNumber(p.FidSide()); }, u"1"_s},
      {"Coated", [&] { clickButton(f->chkCoated); }, [&] { return savedNumber(p.Coated()); }, u"1"_s},
      {"Polish", [&] { clickButton(f->chkPolish); }, [&] { return savedNumber(p.Polish()); }, u"1"_s},
      {"ProtectFrame", [&] { clickButton(f->chkProtectFrame); }, [&] { return savedNumber(p.ProtectFrame()); },
       u"1"_s},
  });
}

TEST(SpecFrameSave, TestFixtureFields) {
  TtrnProduct p(fixture(u"fixture.txt"_s));
  Editor e(p);
  TfraProdSpecJig* f = e.w.FrameJig();
  // A box fixture shows the connector count.
  clickButton(f->rbBox);
  // Some product fields have other names than their controls: edtRemark fills JigConn, edtConn the
  // count JigConnCnt, and edtOffset JigPressPt. Expected texts such as savedNumber(!p.JigCover())
  // are worked out while the table is built, before any edit, so they mean the opposite of the
  // loaded value.
  expectSaved([&] { e.w.Product(); }, {
      {"JigConn", [&] { typeInto(f->edtRemark, u"2 x D-sub 25"_s); }, [&] { return p.JigConn(); },
       u"2 x D-sub 25"_s},
      {"JigActiveSizeX", [&] { typeInto(f->edtActiveX, u"120.5"_s); },
       [&] { return savedNumber(p.JigActiveSizeX()); }, u"120.5"_s},
      {"JigActiveSizeY", [&] { typeInto(f->edtActiveY, u"80.25"_s); },
       [&] { return savedNumber(p.JigActiveSizeY()); }, u"80.25"_s},
      // Millimetres typed, micrometres kept.
      {"JigHoleDia", [&] { typeInto(f->edtDia, u"3.175"_s); }, [&] { return savedNumber(p.JigHoleDia()); },
       u"3175"_s},
      {"JigHoleSizeX", [&] { typeInto(f->edtHoleX, u"5.5"_s); }, [&] { return savedNumber(p.JigHoleSizeX()); },
       u"5.5"_s},
      {"JigHoleSizeY", [&] { typeInto(f->edtHoleY, u"7.5"_s); }, [&] { return savedNumber(p.JigHoleSizeY()); },
       u"7.5"_s},
      {"JigPressPt", [&] { typeInto(f->edtOffset, u"2.25"_s); }, [&] { return savedNumber(p.JigPressPt()); },
       u"2.25"_s},
      {"JigGuides", [&] { typeInto(f->edtGuides, u"3"_s); }, [&] { return savedNumber(p.JigGuides()); }, u"3"_s},
      {"JigPins", [&] { typeInto(f->edtPins, u"456"_s); }, [&] { return savedNumber(p.JigPins()); }, u"456"_s},
      {"JigTopSide", [&] { clickButton(p.JigTopSide() ? f->rbBot : f->rbTop); },
       [&] { return savedNumber(p.JigTopSide()); }, savedNumber(!p.JigTopSide())},
      {"JigCover", [&] { clickButton(f->chkCover); }, [&] { return savedNumber(p.JigCover()); },
       savedNumber(!p.JigCover())},
      {"JigConnCnt", [&] { typeInto(f->edtConn, u"6"_s); }, [&] { return savedNumber(p.JigConnCnt()); }, u"6"_s},
  });
}

TEST(SpecFrameSave, DepanelFields) {
  TtrnProduct p(fixture(u"depanel.txt"_s));
  Editor e(p);
  TfraProdSpecDepanel* f = e.w.FrameDepanel();
  // The depanel fixture uses general product fields for its own purposes: Coated holds anti-static
  // and Polish the inner diameter. For the diameter, the button not yet chosen is clicked, since
  // clicking a checked radio button changes nothing.
  expectSaved([&] { e.w.Product(); }, {
      {"DepanelDust", [&] { typeInto(f->edtDust, u"37"_s); }, [&] { return savedNumber(p.DepanelDust()); },
       u"37"_s},
      {"DepanelHose", [&] { typeInto(f->edtHose, u"41"_s); }, [&] { return savedNumber(p.DepanelHose()); },
       u"41"_s},
      {"Coated (anti-static)", [&] { clickButton(f->chkESD); }, [&] { return savedNumber(p.Coated()); },
       savedNumber(!p.Coated())},
      {"Polish (inner diameter)", [&] { clickButton(p.Polish() ? f->rbOuter : f->rbInner); },
       [&] { return savedNumber(p.Polish()); }, savedNumber(!p.Polish())},
  });
}

TEST(SpecFrameSave, AssemblyFields) {
  TtrnProduct p(fixture(u"assembly.txt"_s));
  Editor e(p);
  TfraProdSpecAssy* f = e.w.FrameAssy();
  // The panel name is set by setText because that field is read-only and would ignore typed keys.
  // The two file flags are expected as the reverse of what was loaded.
  expectSaved([&] { e.w.Product(); }, {
      {"CmpSMT", [&] { typeInto(f->edtCmpSMT, u"121"_s); }, [&] { return savedNumber(p.CmpSMT()); }, u"121"_s},
      {"CmpSMB", [&] { typeInto(f->edtCmpSMB, u"32"_s); }, [&] { return savedNumber(p.CmpSMB()); }, u"32"_s},
      {"CmpPTH", [&] { typeInto(f->edtCmpPTH, u"7"_s); }, [&] { return savedNumber(p.CmpPTH()); }, u"7"_s},
      {"CmpVar", [&] { typeInto(f->edtCmpVar, u"2"_s); }, [&] { return savedNumber(p.CmpVar()); }, u"2"_s},
      {"HasBOM", [&] { clickButton(f->chkBOM); }, [&] { return savedNumber(p.HasBOM()); }, savedNumber(!p.HasBOM())},
      {"HasPNP", [&] { clickButton(f->chkPNP); }, [&] { return savedNumber(p.HasPNP()); }, savedNumber(!p.HasPNP())},
      // The panel is chosen with its link button, which writes the name into the field.
      {"AssyPanel", [&] { f->edtPanel->setText(u"PNL-0042"_s); }, [&] { return p.AssyPanel(); },
       u"PNL-0042"_s},
      {"Weight", [&] { typeInto(f->edtWt, u"87"_s); }, [&] { return savedNumber(p.Weight()); }, u"87"_s},
      {"AssyCoating", [&] { typeInto(f->edtCoating, u"Conformal, both sides"_s); },
       [&] { return p.AssyCoating(); }, u"Conformal, both sides"_s},
  });
}

TEST(SpecFrameSave, MechanicalPartFields) {
  TtrnProduct p(fixture(u"mechpart.txt"_s));
  Editor e(p);
  TfraProdSpecMech* f = e.w.FrameMech();
  ASSERT_EQ(p.StyleID(), 99);  // the "Spec" material keeps its comment
  // The unit labels are read while the table is built, before the edits. With cm² shown, 3 is
  // saved as 0.03 dm², as 100 cm² make one dm²; with dm³ shown, 250 is saved as 250000 cm³.
  expectSaved([&] { e.w.Product(); }, {
      {"MechSizeZ", [&] { typeInto(f->edtSizeZ, u"17.5"_s); }, [&] { return savedNumber(p.MechSizeZ()); },
       u"17.5"_s},
      {"MatlCmt", [&] { typeInto(f->edtCmt, u"PEEK, natural"_s); }, [&] { return p.MatlCmt(); },
       u"PEEK, natural"_s},
      // Kept in dm² and cm² whatever unit is shown beside the field.
      {"MechSfcArea", [&] { typeInto(f->edtSfcArea, u"3"_s); }, [&] { return savedNumber(p.MechSfcArea()); },
       f->lblSfcUnit->text() == u"cm²"_s ? u"0.03"_s : u"3"_s},
      {"MechVolume", [&] { typeInto(f->edtVolume, u"250"_s); }, [&] { return savedNumber(p.MechVolume()); },
       f->lblVolUnit->text() == u"dm³"_s ? u"250000"_s : u"250"_s},
  });
}

TEST(SpecFrameSave, PalletFields) {
  TtrnProduct p(fixture(u"pallet.txt"_s));
  // Set before Editor loads the pallet, so the frame takes over rotation 90 and flipped, and the
  // lead-free box starts off. One click must then save 1.
  p.SetBoardRot(90);
  p.SetFlipped(true);
  p.SetPolish(false);
  Editor e(p);
  TfraProdSpecPallet* f = e.w.FramePallet();
  ASSERT_TRUE(f->edtThick->isVisibleTo(f));
  expectSaved([&] { e.w.Product(); }, {
      // Millimetres typed, micrometres kept.
      {"Reduction (board thickness)", [&] { typeInto(f->edtThick, u"1.57"_s); },
       [&] { return savedNumber(p.Reduction()); }, u"1570"_s},
      {"Polish (lead-free process)", [&] { clickButton(f->chkPb); }, [&] { return savedNumber(p.Polish()); },
       u"1"_s},
      {"MechSfcArea", [&] { typeInto(f->edtSfcArea, u"4"_s); }, [&] { return savedNumber(p.MechSfcArea()); },
       f->lblSfcUnit->text() == u"cm²"_s ? u"0.04"_s : u"4"_s},
  });
  // The loaded placement of the board comes back out.
  p.SetBoardRot(0);
  // The product is changed behind the frame's back and not loaded again. Saving must put back the
  // 90 and the flip that the frame holds, which shows that it writes the placement and does not
  // just leave the product's own value.
  p.SetFlipped(false);
  e.w.Product();
  EXPECT_EQ(p.BoardRot(), 90);
  EXPECT_TRUE(p.Flipped());
}
