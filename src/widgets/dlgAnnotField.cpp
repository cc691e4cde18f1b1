/*
 * Asks for a text, a display type and a size, and answers with the field size the preview works
 * out. FormShow loads the last entries at the first showing; after that each change of an entry
 * runs UpdatePreview, which hands all of them to vwr. Size() only reads vwr, so its answer is as
 * fresh as the last UpdatePreview. However the dialog ends, done() stores the entries through
 * FormClose.
 */
#include "widgets/dlgAnnotField.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/UserFormat.h"
#include "widgets/fraVwrBarCode.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kSection = QStringLiteral("AnnotFld");
// A point is 1/72 inch, 25.4 / 72 = 0.3528 mm, so 12 pt are about 4.23 mm.
constexpr double kPointToMm = 0.3528;
const char* const kCodeHint = "2D bar code pixel size\r\nMin recommended size: 0.4mm";

}  // namespace

TdlgAnnotField::TdlgAnnotField(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgAnnotField"));
  setWindowTitle(QStringLiteral("Specify size of annotation field"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(375, 459);
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QStringLiteral("Text to display")));
  edtText = new QLineEdit;
  edtText->setObjectName(QStringLiteral("edtText"));
  v->addWidget(edtText);
  auto* group = new QGroupBox(QStringLiteral("Display type"));
  group->setObjectName(QStringLiteral("rg"));
  auto* items = new QHBoxLayout(group);
  rg = new QButtonGroup(this);
  int id = 0;
  for (const char* item : {"Plain text", "Code128", "QR code", "Datamatrix"}) {
    auto* b = new QRadioButton(QLatin1String(item));
    b->setObjectName(QStringLiteral("rg%1").arg(id));
    rg->addButton(b, id++);
    items->addWidget(b);
  }
  rg->button(0)->setChecked(true);
  v->addWidget(group);
  auto* row = new QHBoxLayout;
  lblSize = new QLabel(QStringLiteral("Font size"));
  edtSize = new QDoubleSpinBox;
  edtSize->setObjectName(QStringLiteral("edtSize"));
  edtSize->setAlignment(Qt::AlignCenter);
  edtSize->setDecimals(0);
  edtSize->setRange(4, 48);
  edtSize->setValue(12);
  edtSize->setToolTip(QStringLiteral("Size of font"));
  lblSizeU = new QLabel(QStringLiteral("pt"));
  chkVert = new QCheckBox(QStringLiteral("Vertical"));
  chkVert->setObjectName(QStringLiteral("chkVert"));
  row->addWidget(lblSize);
  row->addWidget(edtSize);
  row->addWidget(lblSizeU);
  row->addStretch(1);
  row->addWidget(chkVert);
  v->addLayout(row);
  v->addWidget(new QLabel(QStringLiteral("Preview")));
  vwr = new TfraVwrBarCode(this);
  vwr->setObjectName(QStringLiteral("vwr"));
  v->addWidget(vwr, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("OK"));
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  v->addLayout(bottom);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // idClicked comes from the user's clicks and not from setChecked, so code that calls setMode
  // must call rgClick itself, as FormShow does.
  connect(rg, &QButtonGroup::idClicked, this, [this] { rgClick(); });
  connect(edtText, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  connect(edtSize, &QDoubleSpinBox::valueChanged, this, [this] { UpdatePreview(); });
  connect(chkVert, &QCheckBox::clicked, this, [this] { UpdatePreview(); });
}

TdlgAnnotField::~TdlgAnnotField() = default;

TQelPoint TdlgAnnotField::AnnotFieldSize() {
  TQelPoint size;
  return AnnotFieldSize(size) ? size : TQelPoint{};
}

bool TdlgAnnotField::AnnotFieldSize(TQelPoint& Size) {
  TdlgAnnotField dlg(QApplication::activeWindow());
  if (dlg.exec() != QDialog::Accepted) return false;
  Size = dlg.Size();
  return true;
}

TQelPoint TdlgAnnotField::Size() const { return vwr->Size(); }

bool TdlgAnnotField::isBarCode() const { return mode() > 0; }
// checkedId() is -1 when no button is checked; that counts as plain text and keeps the index into
// the tables of rgClick valid.
int TdlgAnnotField::mode() const { return std::max(rg->checkedId(), 0); }
void TdlgAnnotField::setMode(int m) { rg->button(m)->setChecked(true); }

void TdlgAnnotField::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first showing loads the settings; a dialog shown again keeps what was entered.
  if (!fShown) FormShow();
}

// accept() and reject() both end here, and so do Esc and the window's close button, so the
// settings are written on each of these ways out.
void TdlgAnnotField::done(int r) {
  FormClose();
  QDialog::done(r);
}

// Puts a size into the box within the limits of the current type: 0.2 to 4.0 mm for bar codes,
// whole points from 4 to 48 for text, so 12.6 becomes 13. The box must already have that type's
// range and decimals, or it would cut the value again. Signals are blocked, so the caller has to
// refresh the preview.
void TdlgAnnotField::clampSize(double v) {
  const QSignalBlocker block(edtSize);
  if (isBarCode()) {
    edtSize->setValue(std::clamp(v, 0.2, 4.0));
  } else {
    edtSize->setValue(std::clamp(std::nearbyint(v), 4.0, 48.0));
  }
}

void TdlgAnnotField::FormShow() {
  fShown = true;
  const TIniFile ini(ConfigIniPath());
  {
    const QSignalBlocker block(edtText);
    edtText->setText(ini.ReadString(kSection, QStringLiteral("Text"), QStringLiteral("123456")));
  }
  {
    // The mode picks a button and the labels, so a stored 7 must become 3: the group has no button
    // 7.
    setMode(std::clamp(ini.ReadInteger(kSection, QStringLiteral("Mode"), 0), 0, 3));
  }
  // Must come before the stored size is set: it switches range and decimals and may put in a
  // starting size, which the stored one then replaces.
  rgClick();
  clampSize(ini.ReadFloat(kSection, QStringLiteral("Size"), 12.0));
  // The text and the stored size were set with signals blocked, so the preview learns of them
  // here.
  UpdatePreview();
}

void TdlgAnnotField::rgClick() {
  const int m = mode();
  chkVert->setVisible(m < 2);
  // UpdatePreview reads the box even while it is hidden; left checked, it would turn a QR code or
  // Datamatrix by 90 degrees.
  if (m >= 2) chkVert->setChecked(false);
  // The unit tells which kind of size the box holds; a change of kind starts from a sensible size.
  double value = edtSize->value();
  // Unit and value are taken before anything changes: the label is rewritten below, and setRange
  // alone would press 12 pt into 4.0 mm. Going from text to a bar code starts at 0.4 mm, going
  // back starts at 8 pt, and a change between two bar code types keeps the size.
  const bool wasPoints = lblSizeU->text() == QLatin1String("pt");
  const QSignalBlocker block(edtSize);
  if (m > 0) {
    // Decimals come before the range, because the box rounds its limits to its decimals: with
    // none, 0.2 would become 0.
    edtSize->setDecimals(3);
    edtSize->setRange(0.2, 4.0);
    if (wasPoints) value = 0.4;
  } else {
    edtSize->setDecimals(0);
    edtSize->setRange(4, 48);
    if (!wasPoints) value = 8;
  }
  static const char* const labels[4] = {"Font size", "Bar width", "Module size", "Module size"};
  static const char* const hints[4] = {"Size of font", "Minimum bar width", kCodeHint, kCodeHint};
  lblSize->setText(QLatin1String(labels[m]));
  lblSizeU->setText(m > 0 ? QStringLiteral("mm") : QStringLiteral("pt"));
  edtSize->setToolTip(QLatin1String(hints[m]));
  lblSize->setToolTip(edtSize->toolTip());
  lblSizeU->setToolTip(edtSize->toolTip());
  clampSize(value);
  if (isVisible()) UpdatePreview();
}

void TdlgAnnotField::UpdatePreview() {
  TTxtVwrRec r;
  r.Text = edtText->text();
  r.Style = mode();
  r.Rot = chkVert->isChecked() ? 90 : 0;
  // The preview gets millimetres for each type: bar code sizes are in mm already, font sizes are
  // converted from points.
  r.Size = float(isBarCode() ? edtSize->value() : edtSize->value() * kPointToMm);
  vwr->SetTextRec(r);
}

void TdlgAnnotField::FormClose() {
  TIniFile ini(ConfigIniPath());
  ini.WriteString(kSection, QStringLiteral("Text"), edtText->text());
  ini.WriteInteger(kSection, QStringLiteral("Mode"), mode());
  // The number is in the unit of the mode stored beside it, points for 0 and millimetres for 1 to
  // 3, so the two entries belong together.
  ini.WriteFloat(kSection, QStringLiteral("Size"), edtSize->value());
}

#include "moc_dlgAnnotField.cpp"
