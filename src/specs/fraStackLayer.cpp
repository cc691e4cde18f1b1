/*
 * Drives one row of stack-up controls and translates between what the user sees, a thickness in µm
 * and a text token. The controls hold part of the state: the radio buttons, the check boxes and
 * the text of the thickness box are read back when a token is written, while fThick keeps the
 * parsed number and fMatl the chosen material. User input comes in through the combo box and click
 * handlers, which update these fields and end in OnChange. Changes made by code go through signal
 * blockers or fLoading, so they do not run the same handlers. The style has to be set before
 * thickness or material, because SetStyle refills the lists and resets both.
 */
#include "specs/fraStackLayer.h"

#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "specs/dlgCustomMatl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// clang-format off
const char16_t* const kCopperItems[] = {u"½oz (18µm)", u"1oz (35µm)", u"1½oz (50µm)", u"2oz (70µm)",
                                        u"2½oz (85µm)", u"3oz (105µm)", u"4oz (140µm)", u"6oz (210µm)"};
// Runs parallel to kCopperItems, with one entry more: index 8 (0 µm) belongs to kOmit, which inner
// copper rows list after the eight weights. Adding or moving a copper item means changing both
// tables and the 8 and 9 used as bounds in SetThick and cmbThickChange.
const int32_t kCopperUm[] = {18, 35, 50, 70, 85, 105, 140, 210, 0};
const char16_t* const kDielectricItems[] = {
    u"1x1080 (70µm)", u"2x1080 (140µm)", u"3x1080 (210µm)", u"1x2116 (115µm)", u"2x2116 (230µm)",
    u"3x2116 (345µm)", u"4x2116 (460µm)", u"5x2116 (575µm)", u"1x7628 (180µm)", u"2x7628 (360µm)",
    u"3x7628 (540µm)", u"1x2125 (100µm)", u"2x2125 (200µm)", u"3x2125 (300µm)", u"1x106 (50µm)",
    u"2x106 (100µm)", u"3x106 (150µm)", u"0.1mm", u"0.15mm", u"0.2mm", u"0.25mm", u"0.3mm", u"0.5mm",
    u"0.7mm", u"0.8mm", u"1.0mm", u"1.2mm", u"1.6mm", u"2.0mm", u"2.4mm"};
const char16_t* const kThermalItems[] = {u"0.5mm", u"0.8mm", u"1.0mm", u"1.57mm", u"2.0mm", u"3.2mm", u"4.0mm"};
const char16_t* const kStiffenerItems[] = {u"0.01mm", u"0.015mm", u"0.02mm", u"0.025mm", u"0.03mm", u"0.05mm",
                                           u"0.07mm", u"0.08mm", u"0.1mm", u"0.15mm", u"0.2mm", u"0.25mm", u"0.3mm"};
const char16_t* const kNominalItems[] = {u"Nominal thickness", u"0.038mm", u"0.05mm"};
// clang-format on

const QString kOmit = u"Omit (0µm)"_s;
const QString kUserDefined = u"User defined..."_s;
const QString kNominal = u"Nominal thickness"_s;

template <size_t N>
QStringList listOf(const char16_t* const (&items)[N]) {
  QStringList l;
  for (const char16_t* s : items) l << QString::fromUtf16(s);
  return l;
}

// A thickness as the user reads numbers; what is typed is read with either separator.
QString mmText(int32_t um) {
  // At most three decimals, at least one: 35 gives "0.035mm", 1000 gives "1.0mm" and 1570 gives
  // "1.57mm", with the user's own decimal separator.
  return FormatFloat(u"0.0##"_s, um / 1000.0, userFormat()) + u"mm"_s;
}

}  // namespace

TfraStackLayer::TfraStackLayer(QWidget* parent) : QFrame(parent) {
  lblLay = new QLabel(this);
  lblStyle = new QLabel(this);
  lblThick = new QLabel(this);
  cmbThick = new QComboBox(this);
  cmbThick->setEditable(true);
  cmbThick->setInsertPolicy(QComboBox::NoInsert);
  lblMatl = new QLabel(this);
  cmbMatl = new QComboBox(this);
  rbCore = new QRadioButton(u"Core"_s, this);
  rbPrepreg = new QRadioButton(u"Prepreg"_s, this);
  rbEither = new QRadioButton(u"Either"_s, this);
  fRadios = new QButtonGroup(this);
  // One group makes the three buttons exclusive, so ticking one in code is enough to clear the
  // others.
  for (QRadioButton* rb : {rbCore, rbPrepreg, rbEither}) fRadios->addButton(rb);
  rbEither->setChecked(true);
  chkFlex = new QCheckBox(u"Flex"_s, this);
  chkImpedance = new QCheckBox(u"Imped. critical"_s, this);
  chkImpedance->setToolTip(u"Impedance critical"_s);
  chkSpecial = new QCheckBox(u"Choose another"_s, this);

  lblLay->setFixedWidth(22);
  lblStyle->setFixedWidth(110);
  cmbThick->setFixedWidth(130);
  lblThick->setFixedWidth(130);
  cmbMatl->setFixedWidth(190);
  lblMatl->setMinimumWidth(120);
  auto* line1 = new QHBoxLayout;
  line1->setContentsMargins(2, 1, 2, 1);
  line1->addWidget(lblLay);
  line1->addWidget(lblStyle);
  line1->addWidget(cmbThick);
  line1->addWidget(lblThick);
  line1->addWidget(chkSpecial);
  line1->addWidget(cmbMatl);
  line1->addWidget(lblMatl, 1);
  line1->addWidget(chkFlex);
  line1->addWidget(chkImpedance);
  auto* line2 = new QHBoxLayout;
  line2->setContentsMargins(136, 0, 2, 1);
  line2->addWidget(rbCore);
  line2->addWidget(rbPrepreg);
  line2->addWidget(rbEither);
  line2->addStretch(1);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addLayout(line1);
  box->addLayout(line2);
  setFrameShape(QFrame::StyledPanel);
  lblMatl->hide();

  // This signal also fires when code changes the text, which is why setThickText and SetStyle
  // block it. The buttons below use clicked, which setChecked does not raise, so loading a row
  // leaves them silent.
  connect(cmbThick, &QComboBox::currentTextChanged, this, [this] { cmbThickChange(); });
  connect(cmbMatl, &QComboBox::currentIndexChanged, this, [this] { cmbMatlChange(); });
  connect(chkSpecial, &QCheckBox::clicked, this, [this] { chkSpecialClick(); });
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(rbCore), static_cast<QAbstractButton*>(rbPrepreg),
                             static_cast<QAbstractButton*>(rbEither), static_cast<QAbstractButton*>(chkFlex),
                             static_cast<QAbstractButton*>(chkImpedance)})
    connect(b, &QAbstractButton::clicked, this, [this] { emit OnChange(this); });
  updateVisibility();
}

// Goes by the style, not by the radio buttons: a row of style clsDielectric stays so when the user
// ticks Core or Prepreg, and the choice lives in the buttons alone.
bool TfraStackLayer::isDielectric() const {
  return fStyle == clsDielectric || fStyle == clsCore || fStyle == clsPrepreg;
}

QString TfraStackLayer::defaultCaption() const {
  switch (fStyle) {
    case clsConductor: return u"Copper"_s;
    case clsPlating: return {};
    case clsDielectric:
    case clsCore:
    case clsPrepreg: return u"Same as below"_s;
    case clsThermal: return u"Aluminum"_s;
    case clsStiffener:
    case clsAdhesive:
    case clsSolderMask:
    case clsCoverLay:
    case clsAirGap:
    case clsOther: break;
  }
  return u"Standard material"_s;
}

QString TfraStackLayer::ThickText() const {
  return fThickShown && !fIsFree ? cmbThick->currentText().trimmed() : QString();
}

QString TfraStackLayer::MaterialText() const {
  return HasOwnMaterial() ? Matl().ToCBD() : QString();
}

// Text and value are set apart and neither is parsed, so the caller must pass a pair that belongs
// together. No OnChange follows.
void TfraStackLayer::SetThickFromText(const QString& text, int32_t thick) {
  setThickText(text);
  fThick = thick;
}

QString TfraStackLayer::StyleCaption() const {
  return lblStyle->text();
}

// Selects the matching item first, so that index and text agree, then writes the text, which may
// be one the list lacks. In that case the index stays on the earlier item. The blocker keeps
// cmbThickChange from parsing the text and overwriting fThick.
void TfraStackLayer::setThickText(const QString& text) {
  const QSignalBlocker block(cmbThick);
  const int i = cmbThick->findText(text);
  if (i >= 0) cmbThick->setCurrentIndex(i);
  cmbThick->setEditText(text);
}

// Turns the row into another kind: it drops the old thickness and material choice, refills the
// lists and sets the starting value of the new style. Setting the same style again returns at once
// and keeps what the user entered.
void TfraStackLayer::SetStyle(TCBDLayerStyle style) {
  if (style == fStyle) return;
  fStyle = style;
  fThick = 0;
  {
    // Clearing the boxes would otherwise run cmbThickChange and cmbMatlChange on a half-changed
    // row and send OnChange.
    const QSignalBlocker b1(cmbThick);
    const QSignalBlocker b2(cmbMatl);
    cmbThick->clear();
    cmbThick->setEditText({});
    cmbMatl->clear();
  }
  fThickShown = true;
  lblThick->setText(u"Free thickness"_s);
  chkSpecial->setChecked(false);
  chkSpecial->setVisible(style != clsPlating);
  chkFlex->setEnabled(true);
  QString caption;
  QString matlCaption = u"Standard matl"_s;
  QStringList items;
  QString text;
  switch (style) {
    case clsConductor:
      caption = u"Conductor"_s;
      items = listOf(kCopperItems);
      if (fIsInner) items << kOmit;
      matlCaption = u"Copper"_s;
      break;
    case clsPlating:
      caption = u"Hole plating"_s;
      lblThick->setText(u"20-25µm"_s);
      fThickShown = false;
      fThick = 20;
      matlCaption.clear();
      break;
    case clsDielectric:
    case clsCore:
    case clsPrepreg:
      caption = u"Dielectric"_s;
      items = listOf(kDielectricItems);
      matlCaption = u"Same as below"_s;
      // Needs fStyle set already, since SetMatls fills the box for dielectric styles only.
      SetMatls(fMatls);  // the material box lists the offered materials and "User defined..."
      (style == clsCore ? rbCore : style == clsPrepreg ? rbPrepreg : rbEither)->setChecked(true);
      break;
    case clsThermal:
      caption = u"Thermal substrate"_s;
      items = listOf(kThermalItems);
      text = u"1.0mm"_s;
      fThick = 1000;
      matlCaption = u"Aluminum"_s;
      break;
    case clsStiffener:
      caption = u"Stiffener"_s;
      items = listOf(kStiffenerItems);
      text = u"0.02mm"_s;
      fThick = 20;
      break;
    case clsAdhesive:
    case clsCoverLay:
      caption = style == clsAdhesive ? u"Adhesive"_s : u"Cover layer"_s;
      items = listOf(kNominalItems);
      text = kNominal;
      // -1 stands for the nominal thickness. Thick() turns it into 25 µm for an adhesive and 38 µm
      // for a cover layer, while CBD() writes it as "x".
      fThick = -1;
      if (style == clsCoverLay) {
        // A cover layer is flexible by definition here: the box is ticked and locked, and SetCBD
        // leaves it alone for this style. A nominal one is therefore written as "x-lf ".
        chkFlex->setChecked(true);
        chkFlex->setEnabled(false);
      }
      break;
    case clsSolderMask:
      caption = u"Solder mask"_s;
      lblThick->setText(kNominal);
      fThickShown = false;
      break;
    case clsAirGap:
    case clsOther:
      caption = style == clsAirGap ? u"Air gap"_s : u"Unknown"_s;
      items = listOf(kStiffenerItems);
      text = u"0.02mm"_s;
      fThick = 20;
      fThickShown = style != clsAirGap;
      break;
  }
  lblStyle->setText(caption);
  lblMatl->setText(matlCaption);
  {
    const QSignalBlocker b(cmbThick);
    cmbThick->addItems(items);
    cmbThick->setMaxVisibleItems(isDielectric() ? 17 : std::max<int>(1, items.size()));
    // Filling an empty box selects its first item. Taking the selection back leaves copper and
    // dielectric rows without a thickness until one is chosen.
    cmbThick->setCurrentIndex(-1);
  }
  setThickText(text);
  updateVisibility();
}

// The one place that derives which controls show from style, free state and the "Choose another"
// tick; call it after changing any of these. It is more than looks: HasOwnMaterial and CBD()
// ignore controls that are hidden here.
void TfraStackLayer::updateVisibility() {
  const bool diel = isDielectric();
  const bool radios = diel && !fIsFree;
  rbCore->setVisible(radios);
  rbPrepreg->setVisible(radios);
  rbEither->setVisible(radios);
  chkFlex->setVisible(fStyle != clsPlating && fStyle != clsThermal && fStyle != clsStiffener && fStyle != clsOther);
  chkImpedance->setVisible(fStyle == clsConductor || diel);
  const bool thickBox = fThickShown && !fIsFree;
  cmbThick->setVisible(thickBox);
  lblThick->setVisible(!thickBox);
  if (fIsFree) {
    chkSpecial->setVisible(false);
    cmbMatl->setVisible(false);
    lblMatl->setVisible(fStyle != clsPlating);
  } else {
    // A disabled box is one the editor hid for the row's place (above a thermal carrier).
    chkSpecial->setVisible(fStyle != clsPlating && chkSpecial->isEnabled());
    cmbMatl->setVisible(diel && chkSpecial->isChecked());
    lblMatl->setVisible(fStyle != clsPlating && !(diel && chkSpecial->isChecked()));
  }
  const int lineH = fontMetrics().height() + 10;
  // Two lines when the radio buttons show, otherwise one and a third: with a font height of 15,
  // lineH is 25 and the row is 50 or 33 pixels high.
  setFixedHeight(radios ? 2 * lineH : lineH * 4 / 3);
}

// Uses the enabled flag of the box as the memory of this choice, because updateVisibility sets the
// visibility anew on each call and reads that flag to do it.
void TfraStackLayer::SetChooseAnotherVisible(bool visible) {
  // The editor hides "Choose another" where a row's material is fixed by its place.
  chkSpecial->setEnabled(visible);
  chkSpecial->setVisible(visible && fStyle != clsPlating && !fIsFree);
  // Without the tick the row falls back to the standard material, and CBD() writes none.
  if (!visible) chkSpecial->setChecked(false);
  updateVisibility();
}

bool TfraStackLayer::ChooseAnotherVisible() const {
  return !chkSpecial->isHidden();
}

bool TfraStackLayer::HasOwnMaterial() const {
  // isHidden tells whether the box itself was hidden, not whether it is on screen, so the answer
  // also holds for a row whose window is not shown yet. On a free row the box is hidden, so its
  // own material does not count there.
  return !chkSpecial->isHidden() && chkSpecial->isChecked();
}

bool TfraStackLayer::CanEditMaterial() const {
  return HasOwnMaterial() && cmbMatl->isHidden();
}

// Going free discards the thickness value but leaves the text in the box. Going back, a value
// still negative becomes 0 and the text is cleared, while a thickness set in between is kept.
void TfraStackLayer::SetIsFree(bool free) {
  if (free == fIsFree) return;
  fIsFree = free;
  if (free) {
    fThick = -1;
  } else if (fThick < 0) {  // fixed again: the thickness is to be chosen
    fThick = 0;
    setThickText({});
  }
  updateVisibility();
}

void TfraStackLayer::SetIsInner(bool inner) {
  if (inner == fIsInner) return;
  fIsInner = inner;
  if (fStyle != clsConductor) return;
  const QSignalBlocker b(cmbThick);
  const int i = cmbThick->findText(kOmit);
  // Appended last, so that its index stays 8, the place of 0 µm in kCopperUm.
  if (inner && i < 0) cmbThick->addItem(kOmit);
  if (!inner && i >= 0) cmbThick->removeItem(i);
}

bool TfraStackLayer::IsFlex() const {
  return chkFlex->isChecked();
}

void TfraStackLayer::SetIsFlex(bool flex) {
  chkFlex->setChecked(flex);
}

void TfraStackLayer::SetLayer(int32_t layer) {
  fLayer = layer;
  lblLay->setText(layer > 0 ? IntToStr(layer) : QString());
}

// The thickness to reckon with, as against the raw fThick: plating counts as 20 µm, and a free row
// or one without a thickness box gives -1. A negative value on a stiffener, adhesive or cover
// layer is replaced by 100, 25 or 38 µm.
int32_t TfraStackLayer::Thick() const {
  if (fStyle == clsPlating) return 20;
  if (!fThickShown || fIsFree) return -1;
  if (fThick < 0) {
    switch (fStyle) {
      case clsStiffener: return 100;
      case clsAdhesive: return 25;
      case clsCoverLay: return 38;
      default: return fThick;
    }
  }
  // Copper with a value of 0 is either omitted or not chosen yet, and only the text tells them
  // apart: 0 with kOmit in the box, -1 with anything else.
  if (fStyle == clsConductor && fThick == 0) return cmbThick->currentText() == kOmit ? 0 : -1;
  return fThick;
}

// Stores the value and shows it without sending OnChange. Copper prefers the named weight, so 35
// shows as "1oz (35µm)", while 40 has no entry and shows as "0.04mm". The ninth entry, 0 µm, is
// matched on inner rows only. For plating the text is left alone, as Thick() does not use the
// value there.
void TfraStackLayer::SetThick(int32_t thick) {
  fThick = thick;
  if (fStyle == clsConductor) {
    for (int i = 0; i < 9; ++i)
      if (kCopperUm[i] == thick && (i < 8 || fIsInner)) {
        setThickText(i < 8 ? QString::fromUtf16(kCopperItems[i]) : kOmit);
        return;
      }
    setThickText(mmText(thick));
  } else if (fStyle == clsPlating) {
  } else if ((fStyle == clsAdhesive || fStyle == clsCoverLay) && thick < 0) {
    setThickText(kNominal);
  } else {
    setThickText(mmText(thick));
  }
}

// Parses what was typed or picked into fThick. Whole numbers are µm and decimals are mm, so "35"
// and "0,035" both give 35. Texts that are no number, such as "1oz (35µm)" or "2x1080 (140µm)",
// are looked up by style. OnChange is sent even when nothing fits, with fThick at -1.
void TfraStackLayer::cmbThickChange() {
  if (fLoading) return;
  // Counts as invalid until a branch below sets it; the error message at the end tests for it. The
  // nominal text returns early because -1 is its proper value.
  fThick = -1;
  const QString raw = cmbThick->currentText();
  if (raw == kNominal) {
    emit OnChange(this);
    return;
  }
  QString s = raw;
  s.remove(u"mm"_s).remove(u"µm"_s);
  s = s.trimmed().replace(u',', u'.');
  int32_t whole = 0;
  double mm = 0;
  if (s.isEmpty()) {
    fThick = 0;
  } else if (TryStrToInt(s, whole)) {
    fThick = std::abs(whole);
  } else if (TryStrToFloat(s, mm) && std::isfinite(mm) && std::fabs(mm) < 1e6) {
    // The limit of 1e6 mm keeps the product at or below 1e9, which fits an int32_t, and the finite
    // check keeps out infinity and NaN.
    fThick = int32_t(std::abs(Round(mm * 1000)));
  } else if (fStyle == clsConductor) {
    const int i = cmbThick->currentIndex();
    // The index may still point to an earlier item while other text is typed, so the item's text
    // must equal the box before its weight is used.
    fThick = i >= 0 && i < 9 && cmbThick->itemText(i) == raw ? kCopperUm[i] : -1;
  } else if (fStyle == clsPlating) {
    fThick = 20;
  } else if (isDielectric()) {
    fThick = PlyThickness(raw);
  }
  // An "x" marks a ply list such as "2x1080", which is prepreg. Only the button changes, not
  // fStyle, so the test on the next line looks at both.
  if (isDielectric() && raw.contains(u'x', Qt::CaseInsensitive)) rbPrepreg->setChecked(true);
  const bool prepreg = fStyle == clsPrepreg || (isDielectric() && rbPrepreg->isChecked());
  if (prepreg && fThick > 380)
    ShowMsg(u"A prepreg thickness greater than 0.38 mm may lead to increased cost and limited availability"_s,
            MsgKind::Warning);
  if (fThick < 0) ShowMsg(u"Please enter a valid number as a thickness (in mm or µm)"_s, MsgKind::Error);
  emit OnChange(this);
}

// Builds base, "-" with letters, then "}" with the material. A core dielectric of 0.2mm marked
// flex gives "200-cf ", a prepreg shown as "2x1080 (140µm)" gives "2x1080-p ", and an omitted
// inner copper gives "0 ". The letters must stay in step with those SetCBD looks for.
QString TfraStackLayer::CBD() const {
  QString base;
  const int32_t reading = Thick();
  if (fStyle == clsPlating) {
    base = u"P"_s;
  } else if (fStyle == clsSolderMask) {
    base = u"SM"_s;
  } else if (isDielectric() && fIsFree) {
    // Tested before the text of the box, because a row made free keeps its old text there.
    base = u"x"_s;
  } else if (isDielectric() && cmbThick->currentText().contains(u'x', Qt::CaseInsensitive)) {
    const QString t = cmbThick->currentText().trimmed();
    const qsizetype bracket = t.indexOf(u'(');
    base = (bracket < 0 ? t : t.left(bracket)).trimmed();
  } else if (fStyle == clsConductor && fThick == 0) {
    // An undefined copper stays "-1" so that the incomplete build reads back as one (SetCBD
    // takes "-1" as not chosen); such a build has no stack-up ID and never reaches a product.
    base = IntToStr(reading);
  } else if (fThick > 0 && reading >= 0) {
    base = IntToStr(reading);
  } else {
    base = u"x"_s;  // nominal: never a negative thickness in the text
  }
  QString letters;
  switch (fStyle) {
    case clsThermal: letters += u't'; break;
    case clsStiffener: letters += u's'; break;
    case clsAdhesive: letters += u'a'; break;
    case clsCoverLay: letters += u'l'; break;
    case clsAirGap: letters += u'g'; break;
    default: break;
  }
  // Only buttons that show count, so a free dielectric writes no core or prepreg letter even if
  // one is still ticked.
  if (!rbPrepreg->isHidden() && rbPrepreg->isChecked())
    letters += u'p';
  else if (!rbCore->isHidden() && rbCore->isChecked())
    letters += u'c';
  if (!chkFlex->isHidden() && chkFlex->isChecked()) letters += u'f';
  if (!chkImpedance->isHidden() && chkImpedance->isChecked()) letters += u'i';
  QString token = letters.isEmpty() ? base : base + u'-' + letters;
  // Blanks become underscores, since a blank ends the token; SetCBD turns them back.
  if (HasOwnMaterial()) token += u'}' + Matl().ToCBD().replace(u' ', u'_');
  return token + u' ';
}

// Takes the token apart, sets the style first and then flags, thickness and material, since
// SetStyle resets them. fLoading holds the change handlers off, and one OnChange goes out at the
// end.
void TfraStackLayer::SetCBD(const QString& Value, bool Cu) {
  fLoading = true;
  QString s = Value.trimmed();
  QString material;
  const qsizetype sep = std::max(s.indexOf(u'}'), s.indexOf(u'\\'));
  if (sep >= 0) {
    material = s.mid(sep + 1).replace(u'_', u' ');
    s.truncate(sep);
  }
  // Lower case comes only after the material was split off, so that its text keeps its case.
  s = s.toLower();
  QString letters;
  QString base = s;
  // A leading minus belongs to the number, so the search starts behind it: "-1-i" splits into base
  // "-1" and letters "-i".
  if (const qsizetype dash = s.indexOf(u'-', s.startsWith(u'-') ? 1 : 0); dash > 0) {
    letters = s.mid(dash);
    base = s.left(dash);
  }
  int32_t number = 0;
  const bool isNumber = TryStrToInt(base, number);
  const int32_t baseNum = isNumber ? number : 0;

  TCBDLayerStyle style;
  // Letters outrank the base, so "20-s" is a stiffener whatever Cu says. Cu decides only what is
  // left: "35" is copper with it and a dielectric without. Core and prepreg are not styles here;
  // both read as clsDielectric and differ in the radio button.
  if (letters.contains(u't')) style = clsThermal;
  else if (letters.contains(u's')) style = clsStiffener;
  else if (letters.contains(u'a')) style = clsAdhesive;
  else if (letters.contains(u'l')) style = clsCoverLay;
  else if (letters.contains(u'g')) style = clsAirGap;
  else if (base == u"x") style = clsDielectric;
  else if (base == u"sm") style = clsSolderMask;
  else if (base == u"p") style = clsPlating;
  else if (isNumber) style = Cu ? clsConductor : clsDielectric;
  else if (base.contains(u'x')) style = clsDielectric;
  else style = Cu ? clsConductor : clsDielectric;
  SetStyle(style);
  if (letters.contains(u'p')) rbPrepreg->setChecked(true);
  else if (letters.contains(u'c')) rbCore->setChecked(true);
  else rbEither->setChecked(true);
  if (fStyle != clsCoverLay) chkFlex->setChecked(letters.contains(u'f'));
  chkImpedance->setChecked(letters.contains(u'i'));
  fThick = baseNum;
  // For these styles "x" means no number was given, kept as -1 rather than 0 so that it reads as
  // nominal and is written as "x" again.
  if (style == clsStiffener || style == clsAdhesive || style == clsCoverLay || style == clsAirGap)
    fThick = isNumber ? number : -1;
  // A copper written while its thickness was not chosen ("-1") is read back as not chosen: kept
  // as -1 it would show "-0.001mm" and be written again as "x", which a copper place reads as a
  // dielectric.
  const bool unchosenCopper = style == clsConductor && isNumber && number < 0;
  if (unchosenCopper) fThick = 0;

  if (isDielectric() && base.contains(u'x') && base != u"x") {
    // A ply list: the matching item, else the text itself; its pressed thickness is the value.
    QString shown = base;
    // Compares the first word of each item, so "2x1080" finds "2x1080 (140µm)" and the box shows
    // the full entry.
    for (int i = 0; i < cmbThick->count(); ++i)
      if (cmbThick->itemText(i).section(u' ', 0, 0).compare(base, Qt::CaseInsensitive) == 0) {
        shown = cmbThick->itemText(i);
        break;
      }
    setThickText(shown);
    fThick = PlyThickness(shown);
    if (fThick > 0) rbPrepreg->setChecked(true);
  } else if (unchosenCopper) {
    setThickText({});
  } else if (style != clsPlating && !base.contains(u'x')) {
    SetThick(fThick);
  } else if (style == clsAdhesive || style == clsCoverLay) {
    SetThick(fThick);
  }

  lblMatl->setText(defaultCaption());
  fMatl = TCBDMatl(QString(), fStyle);
  lblMatl->setToolTip({});
  chkSpecial->setChecked(!material.isEmpty());
  if (!material.isEmpty() && fStyle != clsPlating) {
    if (isDielectric()) {
      const QSignalBlocker b(cmbMatl);
      // A material that is not among the offered ones selects the last entry, "User defined...".
      // The blocker above keeps that from opening the dialog.
      int index = cmbMatl->count() - 1;
      for (int i = 0; i < fMatls.size(); ++i)
        if (fMatls[i] == material) index = i;
      cmbMatl->setCurrentIndex(index);
      fMatl = TCBDMatl(material, clsDielectric);
      cmbMatl->setToolTip(fMatl.Details());
    } else {
      fMatl = TCBDMatl(material, fStyle);
    }
    lblMatl->setText(fMatl.ShortName());
    lblMatl->setToolTip(fMatl.Details());
  }
  updateVisibility();
  // Cleared before the signal, so that changes a listener makes to this row are handled normally.
  fLoading = false;
  emit OnChange(this);
}

// Entry i of the box stands for fMatls[i], and the entry after them is "User defined...", a
// mapping cmbMatlChange and SetCBD rely on. Other styles just keep the list until SetStyle makes
// the row a dielectric. Selecting the first entry does not touch fMatl.
void TfraStackLayer::SetMatls(const QStringList& list) {
  fMatls = list;
  if (!isDielectric()) return;
  const QSignalBlocker b(cmbMatl);
  cmbMatl->clear();
  for (const QString& m : list) cmbMatl->addItem(TCBDMatl(m, clsDielectric).ShortName());
  cmbMatl->addItem(kUserDefined);
  cmbMatl->setMaxVisibleItems(cmbMatl->count());
  cmbMatl->setCurrentIndex(0);
}

// Sends no OnChange, so the caller has to announce the change itself.
void TfraStackLayer::SetMatl(const TCBDMatl& m) {
  fMatl = m;
  chkSpecial->setChecked(true);
  if (isDielectric()) {
    cmbMatl->setVisible(true);
  } else if (fStyle != clsPlating) {
    lblMatl->setText(m.ShortName());
    lblMatl->setToolTip(m.Details());
  }
  updateVisibility();
}

// fMatl may still hold an earlier choice while the tick is off or hidden; the row then answers
// with the standard material of its style.
TCBDMatl TfraStackLayer::Matl() const {
  if (HasOwnMaterial()) return fMatl;
  return TCBDMatl(u" "_s, fStyle);
}

void TfraStackLayer::restoreDefaultCaption() {
  chkSpecial->setChecked(false);
  lblMatl->setText(defaultCaption());
  lblMatl->setToolTip({});
  fMatl = TCBDMatl(QString(), fStyle);
}

// For rows other than dielectrics, ticking opens the material dialog, and cancelling it takes the
// tick back. A dielectric has its own box to choose from, so no dialog opens here. OnChange
// follows in either case.
void TfraStackLayer::chkSpecialClick() {
  if (fLoading || fStyle == clsPlating) return;
  if (!isDielectric()) {
    if (chkSpecial->isChecked()) {
      TCBDMatl m;
      if (TdlgCustomMatl::Execute(m, fStyle) && m.Active) {
        fMatl = m;
        lblMatl->setText(m.ShortName());
        lblMatl->setToolTip(m.Details());
      } else {
        restoreDefaultCaption();
      }
    } else {
      restoreDefaultCaption();
    }
  } else if (chkSpecial->isChecked() && cmbMatl->currentIndex() >= 0 && cmbMatl->currentIndex() < fMatls.size()) {
    // Ticked, the box shows a material: the row takes it, or the build saved would keep another
    // material than the one the row shows.
    fMatl = TCBDMatl(fMatls[cmbMatl->currentIndex()], clsDielectric);
  }
  updateVisibility();
  emit OnChange(this);
}

void TfraStackLayer::cmbMatlChange() {
  if (fLoading) return;
  const int i = cmbMatl->currentIndex();
  if (i < 0) return;
  if (i < fMatls.size()) {
    fMatl = TCBDMatl(fMatls[i], clsDielectric);
  } else {
    // The dialog works on a copy, so cancelling leaves the present material as it was.
    TCBDMatl m = fMatl;
    if (!TdlgCustomMatl::Execute(m, clsDielectric) || !m.Active) {
      chkSpecial->setChecked(false);
      // setChecked does not raise clicked, so the handler is called by hand to hide the box and
      // report the change.
      chkSpecialClick();
      return;
    }
    fMatl = m;
  }
  cmbMatl->setToolTip(fMatl.Details());
  emit OnChange(this);
}

#include "moc_fraStackLayer.cpp"
