/*
 * Asks for a cursor target in millimetres and turns it into board nanometres. ShowDialog fills the
 * dialog from the caller's points, runs it and writes the results back through its reference
 * parameters. The two number boxes hold offsets whose base depends on the checked position method;
 * TargetNm adds that base, and OK, the cross-hair and the search for the closest object work from
 * its result. A change in a box moves the cross-hair at once, except while fBusy is set, as it is
 * when code fills both boxes.
 */
#include "viewer/FrmMoveCursorTo.h"

#include "board/QelData.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "viewer/QelDrawVisitor.h"
#include "widgets/UserDoubleSpinBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr double kNm = 1000000.0;
// The index is the id of the radio button, so the order here and the item numbers chosen in
// ShowDialog belong together.
constexpr double kIncrements[] = {10, 1, 0.1, 0.01, 0.001, 0.0001};

// Millimetres in the user's number format, with no more decimals than they need.
QString userMm(double Nm) { return FormatFloat(QString(), Nm / kNm, userFormat()); }

QString mmPair(TQelPoint P) { return userMm(P.X) + QStringLiteral(" ,Y") + userMm(P.Y) + QLatin1Char(')'); }

// Board coordinates are 32-bit nanometres: about 2147 mm either side of the origin.
int64_t boxNm(const QDoubleSpinBox* box) {
  return int64_t(Round(box->value() * kNm));
}
// INT32_MIN is left out here as in fitsNm, so a value that fits is never changed by clamping.
int32_t clampNm(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, -INT32_MAX, INT32_MAX));
}
bool fitsNm(int64_t v) {
  return v >= -INT32_MAX && v <= INT32_MAX;
}
}  // namespace

TDlgMoveCursorTo::TDlgMoveCursorTo(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Move cursor to (millimeters)"));
  auto* grid = new QGridLayout(this);
  auto box = [this](QDoubleSpinBox*& b) {
    b = new UserDoubleSpinBox(this);
    // Six decimals of a millimetre are one nanometre, the board's unit. The wide range leaves room
    // for numbers typed in nanometres, which NumberBoxChangeValue scales down.
    b->setDecimals(6);
    b->setRange(-100000000, 100000000);
    connect(b, &QDoubleSpinBox::valueChanged, this, [this, b] { NumberBoxChangeValue(b); });
  };
  box(NumberBoxX);
  box(NumberBoxY);
  grid->addWidget(new QLabel(QStringLiteral("X:"), this), 0, 0);
  grid->addWidget(NumberBoxX, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Y:"), this), 1, 0);
  grid->addWidget(NumberBoxY, 1, 1);

  auto* inc = new QGroupBox(QStringLiteral("Buttons increment"), this);
  auto* incLayout = new QGridLayout(inc);
  RadioGroupIncrement = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    auto* rb = new QRadioButton(FormatFloat(QString(), kIncrements[i], userFormat()), inc);
    RadioGroupIncrement->addButton(rb, i);
    incLayout->addWidget(rb, i / 2, i % 2);
  }
  connect(RadioGroupIncrement, &QButtonGroup::idClicked, this, [this] { RadioGroupIncrementClick(); });
  grid->addWidget(inc, 2, 0, 1, 2);

  auto* pm = new QGroupBox(QStringLiteral("Position method"), this);
  auto* pmLayout = new QVBoxLayout(pm);
  RadioGroupPositionMethod = new QButtonGroup(this);
  const QChar sep = userFormat().DecimalSeparator;
  // The order gives the button ids, which must match pmAbsolute, pmRelZero and pmCursor. The last
  // two captions stay open after "(X" until mmPair completes them.
  const QString items[] = {QStringLiteral("Absolute from: (X0. Y0)").replace(QLatin1Char('.'), sep),
                           QStringLiteral("From relative zero: (X"),
                           QStringLiteral("from current position: (X")};
  for (int i = 0; i < 3; ++i) {
    auto* rb = new QRadioButton(items[i], pm);
    RadioGroupPositionMethod->addButton(rb, i);
    pmLayout->addWidget(rb);
  }
  grid->addWidget(pm, 3, 0, 1, 2);

  ButtonSetRelZero = new QPushButton(QStringLiteral("Set relative zero"), this);
  MoveToClosestObject = new QPushButton(QStringLiteral("Move To Closest Object"), this);
  MoveToClosestObject->setToolTip(QStringLiteral("Move cursor to closest visual object"));
  CheckBoxLockX = new QCheckBox(QStringLiteral("Lock cursor X"), this);
  CheckBoxLockX->setToolTip(QStringLiteral("Prevent cursor movement in x-direction"));
  CheckBoxLockY = new QCheckBox(QStringLiteral("Lock cursor Y"), this);
  CheckBoxLockY->setToolTip(QStringLiteral("Prevent cursor movement in y-direction"));
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setDefault(true);
  ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
  grid->addWidget(ButtonSetRelZero, 4, 0);
  grid->addWidget(MoveToClosestObject, 4, 1);
  grid->addWidget(CheckBoxLockX, 5, 0);
  grid->addWidget(CheckBoxLockY, 5, 1);
  grid->addWidget(ButtonOK, 6, 0);
  grid->addWidget(ButtonCancel, 6, 1);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonSetRelZero, &QPushButton::clicked, this, [this] { ButtonSetRelZeroClick(); });
  connect(MoveToClosestObject, &QPushButton::clicked, this, [this] { MoveToClosestObjectClick(); });
  connect(CheckBoxLockX, &QCheckBox::clicked, this, [this] { CheckBoxLockClick(CheckBoxLockX); });
  connect(CheckBoxLockY, &QCheckBox::clicked, this, [this] { CheckBoxLockClick(CheckBoxLockY); });
}

bool TDlgMoveCursorTo::ShowDialog(TQelPoint& ALocation,
                                  TQelPoint& ARelZero,
                                  TQelPoint& ALockCursorPos,
                                  TQelCursorPosMethod& APosMethod,
                                  int32_t AZoomFactor,
                                  TQelViewer* AImage,
                                  TQelDrawVisitor* AVisitor,
                                  TQelBoard* ABoard) {
  TDlgMoveCursorTo dlg(QApplication::activeWindow());
  dlg.adjustSize();
  if (QScreen* screen = QApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    // Centred across the screen with the lower edge at half its height: a dialog of 300 by 400 on
    // 1920 by 1080 goes to 810, 140.
    dlg.move((s.width() - dlg.width()) / 2, s.height() / 2 - dlg.height());
  }
  dlg.fBusy = true;  // no cross-hair while the boxes are filled
  dlg.FImage = AImage;
  dlg.FVisitor = AVisitor;
  dlg.FBoard = ABoard;
  dlg.FLocation = ALocation;
  // Set before SetRelZero, which saves the current value in FPrevRelZero: both then hold the
  // caller's point, and Cancel without a new zero hands it back unchanged.
  dlg.FRelZero = ARelZero;
  dlg.SetRelZero(ARelZero);
  dlg.CheckBoxLockX->setChecked(ALockCursorPos.X != QelNoLock);
  dlg.CheckBoxLockY->setChecked(ALockCursorPos.Y != QelNoLock);
  QAbstractButton* third = dlg.RadioGroupPositionMethod->button(pmCursor);
  third->setText(third->text() + mmPair(ALocation));
  // An index into kIncrements: a zoom factor of 250 gives item 2, steps of 0.1 mm; factors up to
  // 10 give 0.001 mm and those above 1000 give 1 mm.
  const int item = AZoomFactor <= 10 ? 4 : AZoomFactor <= 100 ? 3 : AZoomFactor <= 1000 ? 2 : 1;
  dlg.RadioGroupIncrement->button(item)->setChecked(true);
  // setChecked does not raise idClicked, so the steps are set by a direct call.
  dlg.RadioGroupIncrementClick();
  dlg.SetPositionMethod(APosMethod);
  dlg.fBusy = false;
  // Another method keeps the typed numbers and only changes their base, so the cross-hair has to
  // move; null skips the unit check.
  connect(dlg.RadioGroupPositionMethod, &QButtonGroup::idClicked, &dlg,
          [&dlg] { dlg.NumberBoxChangeValue(nullptr); });
  if (dlg.exec() == QDialog::Accepted) {
    const TQelPoint t = dlg.Target();
    ALocation = t;
    ARelZero = dlg.FRelZero;
    APosMethod = TQelCursorPosMethod(std::max(0, dlg.RadioGroupPositionMethod->checkedId()));
    ALockCursorPos = {dlg.CheckBoxLockX->isChecked() ? t.X : QelNoLock,
                      dlg.CheckBoxLockY->isChecked() ? t.Y : QelNoLock};
    return true;
  }
  ARelZero = dlg.FPrevRelZero;
  return false;
}

// Whichever the method, the boxes start out at the same target, FLocation: with that at 5 mm and
// the relative zero at 2 mm, pmRelZero shows 3. FLocation and FRelZero must be set first.
void TDlgMoveCursorTo::SetPositionMethod(int m) {
  RadioGroupPositionMethod->button(m)->setChecked(true);
  TQelPoint p = m == pmAbsolute ? FLocation
              : m == pmRelZero  ? TQelPoint{FLocation.X - FRelZero.X, FLocation.Y - FRelZero.Y}
                                : TQelPoint{0, 0};
  NumberBoxX->setValue(p.X / kNm);
  NumberBoxY->setValue(p.Y / kNm);
}

void TDlgMoveCursorTo::SetRelZero(TQelPoint P) {
  FPrevRelZero = FRelZero;
  FRelZero = P;
  RadioGroupPositionMethod->button(pmRelZero)->setText(QStringLiteral("From relative zero: (X") + mmPair(P));
}

// The sum is made in 64 bits, as two values that fit may add up to one that does not: 2000 mm from
// a zero at 500 mm is 2,500,000,000 nm and gives false. x and y are filled in either case, for
// Target to clamp and for the message in ButtonOKClick.
bool TDlgMoveCursorTo::TargetNm(int64_t& x, int64_t& y) const {
  x = boxNm(NumberBoxX);
  y = boxNm(NumberBoxY);
  const int m = RadioGroupPositionMethod->checkedId();
  if (m == pmRelZero) x += FRelZero.X, y += FRelZero.Y;
  if (m == pmCursor) x += FLocation.X, y += FLocation.Y;
  return fitsNm(x) && fitsNm(y);
}

TQelPoint TDlgMoveCursorTo::Target() const {
  int64_t x, y;
  TargetNm(x, y);
  return {clampNm(x), clampNm(y)};
}

// A target out of range leaves the dialog open, so the user can correct the numbers.
void TDlgMoveCursorTo::ButtonOKClick() {
  int64_t x, y;
  if (TargetNm(x, y)) {
    accept();
    return;
  }
  const double limit = INT32_MAX / kNm;
  const QString l = FormatFloat(QStringLiteral("0.##"), limit, userFormat());
  ShowMsg(QStringLiteral("The position X%1 Y%2 mm lies outside the drawing area (-%3 to %3 mm).")
              .arg(userMm(double(x)), userMm(double(y)), l),
          MsgKind::Warning);
}

void TDlgMoveCursorTo::RadioGroupIncrementClick() {
  const int i = std::max(0, RadioGroupIncrement->checkedId());
  NumberBoxX->setSingleStep(kIncrements[i]);
  NumberBoxY->setSingleStep(kIncrements[i]);
}

void TDlgMoveCursorTo::NumberBoxChangeValue(QDoubleSpinBox* box) {
  // A value typed in nanometres is taken as millimetres.
  if (box && box->value() > 10000000) {
    // The box ends at 100,000,000, so the result lies between 10 and 100 mm, far below the
    // threshold, and is not divided again: 25400000 becomes 25.4.
    box->setValue(box->value() / 1000000);
    return;  // the change comes back here with the new value
  }
  if (!fBusy) moveCrossHair();
}

void TDlgMoveCursorTo::moveCrossHair() {
  if (!FImage || !FVisitor) return;
  // QPoint() stands for no cross-hair drawn so far, so the first call draws just the new one.
  if (FPrevCrossHair != QPoint()) FImage->DrawCrossHair(FPrevCrossHair.x(), FPrevCrossHair.y());
  FPrevCrossHair = FVisitor->StepToScreenCoordinates(Target());
  FImage->DrawCrossHair(FPrevCrossHair.x(), FPrevCrossHair.y());
}

void TDlgMoveCursorTo::ButtonSetRelZeroClick() {
  SetRelZero({clampNm(boxNm(NumberBoxX)), clampNm(boxNm(NumberBoxY))});
}

// A click that sets one lock clears the other. setChecked does not raise clicked, so clearing the
// other box does not come back here.
void TDlgMoveCursorTo::CheckBoxLockClick(QCheckBox* box) {
  if (!box->isChecked()) return;
  (box == CheckBoxLockX ? CheckBoxLockY : CheckBoxLockX)->setChecked(false);
}

void TDlgMoveCursorTo::MoveToClosestObjectClick() {
  if (!FBoard || !FBoard->Step()) return;
  int64_t dist = 0;
  TQelFeature* f = nullptr;
  TQelPoint p = FBoard->Step()->ClosestPointTo(Target(), dist, f, TQelClassIDs());
  const int m = RadioGroupPositionMethod->checkedId();
  // The reverse of TargetNm: the base comes off, so that Target gives the found point again.
  if (m == pmRelZero) p = {p.X - FRelZero.X, p.Y - FRelZero.Y};
  if (m == pmCursor) p = {p.X - FLocation.X, p.Y - FLocation.Y};
  // Held while both boxes change, else the cross-hair would first jump to the new X with the old
  // Y.
  fBusy = true;
  NumberBoxX->setValue(p.X / kNm);
  NumberBoxY->setValue(p.Y / kNm);
  fBusy = false;
  moveCrossHair();
}

#include "moc_FrmMoveCursorTo.cpp"
