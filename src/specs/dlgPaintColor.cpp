/*
 * Lets the user pick a colour by RGB or HSL numbers, a hue and saturation picture, a luminosity
 * strip, a RAL list or an NCS notation. Each of these ends in ApplyColor, which stores the colour
 * and updates the other controls. fUpdating is set meanwhile, so the change handlers this triggers
 * cannot start another round. Typed numbers wait for a timer, and fRGB tells which trio it must
 * read, while the list, the notation and the mouse act at once. Execute returns both the colour
 * and a name for it.
 */
#include "specs/dlgPaintColor.h"

#include "platform/NumberFormat.h"
#include "specs/ProdSpecFields.h"
#include "specs/ProdSpecRules.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TdlgPaintColor::Runner& runner() {
  static TdlgPaintColor::Runner r;
  return r;
}

QColor qcolor(TColorValue c) {
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

constexpr int kPicW = 240, kPicH = 160, kStripW = 16, kMarker = 7;
// Entry i covers the codes from (i + 1) * 1000; cmbRalChange and selectRal count on this order
// without gaps.
const QString kGroups[] = {u"1000 Yellow and beige"_s,
                           u"2000 Orange"_s,
                           u"3000 Red"_s,
                           u"4000 Violet"_s,
                           u"5000 Blue"_s,
                           u"6000 Green"_s,
                           u"7000 Grey"_s,
                           u"8000 Brown"_s,
                           u"9000 White and black"_s};

// Hue runs from left to right and saturation from bottom to top, at luminosity 120. With a width
// of 240, x is the hue itself; y 0 gives saturation 240 and y 159 gives 0.
QImage huePicture() {
  QImage image(kPicW, kPicH, QImage::Format_RGB32);
  for (int x = 0; x < kPicW; ++x)
    for (int y = 0; y < kPicH; ++y) {
      int r = 0, g = 0, b = 0;
      HslToRgb(std::min(239, x * 239 / (kPicW - 1)), 240 - y * 240 / (kPicH - 1), 120, r, g, b);
      image.setPixel(x, y, qRgb(r, g, b));
    }
  return image;
}

}  // namespace

TdlgPaintColor::Runner TdlgPaintColor::SetRunnerForTesting(Runner r) {
  Runner previous = std::move(runner());
  runner() = std::move(r);
  return previous;
}

TdlgPaintColor::TdlgPaintColor(QWidget* parent) : QDialog(parent) {
  setWindowTitle(u"Select paint color"_s);
  auto* outer = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  top->addWidget(new QLabel(u"RAL color group"_s, this), 0, 0);
  cmbRal = new QComboBox(this);
  for (const QString& g : kGroups) cmbRal->addItem(g);
  top->addWidget(cmbRal, 0, 1);
  top->addWidget(new QLabel(u"RAL Color"_s, this), 1, 0);
  cpRal = new QComboBox(this);
  cpRal->setMinimumWidth(260);
  cpRal->setMaxVisibleItems(20);
  top->addWidget(cpRal, 1, 1);
  sh = new QFrame(this);
  sh->setFrameShape(QFrame::Box);
  sh->setFixedSize(60, 48);
  sh->setAutoFillBackground(true);
  top->addWidget(sh, 0, 2, 2, 1);
  outer->addLayout(top);

  // The picture and the strip are placed by hand: the markers sit on their edges.
  auto* picker = new QWidget(this);
  picker->setFixedSize(kPicW + kStripW + 40, kPicH + 2 * kMarker + 4);
  img = new QLabel(picker);
  img->setGeometry(kMarker + 2, kMarker + 2, kPicW, kPicH);
  img->setPixmap(QPixmap::fromImage(huePicture()));
  img->installEventFilter(this);
  grdW = new QLabel(picker);
  grdB = new QLabel(picker);
  const int stripX = img->geometry().right() + 12;
  grdW->setGeometry(stripX, img->y(), kStripW, kPicH / 2);
  grdB->setGeometry(stripX, img->y() + kPicH / 2, kStripW, kPicH / 2);
  grdW->installEventFilter(this);
  grdB->installEventFilter(this);
  auto marker = [&](int w, int h) {
    auto* m = new QFrame(picker);
    m->setFrameShape(QFrame::Box);
    m->setStyleSheet(u"background: black;"_s);
    m->resize(w, h);
    return m;
  };
  shH = marker(3, kMarker);
  shS = marker(kMarker, 3);
  shB = marker(kMarker, 3);
  outer->addWidget(picker);

  auto* values = new QGridLayout;
  auto spin = [&](int max, int row, int col, const QString& caption) {
    auto* s = new QSpinBox(this);
    s->setRange(0, max);
    values->addWidget(new QLabel(caption, this), row, col * 2);
    values->addWidget(s, row, col * 2 + 1);
    return s;
  };
  edtR = spin(255, 0, 0, u"Red:"_s);
  edtG = spin(255, 1, 0, u"Green:"_s);
  edtB = spin(255, 2, 0, u"Blue:"_s);
  edtH = spin(239, 0, 1, u"Hue:"_s);
  edtS = spin(240, 1, 1, u"Saturation:"_s);
  edtL = spin(240, 2, 1, u"Luminosity:"_s);
  outer->addLayout(values);
  auto* ncs = new QHBoxLayout;
  ncs->addWidget(new QLabel(u"NCS color "_s, this));
  edtNCS = new QLineEdit(this);
  ncs->addWidget(edtNCS);
  lblInvalid = new QLabel(u"(invalid)"_s, this);
  lblInvalid->setStyleSheet(warningStyleSheet(palette()));
  lblInvalid->hide();
  ncs->addWidget(lblInvalid);
  outer->addLayout(ncs);
  chkMatch = new QCheckBox(u"Find closest matching RAL or NCS color"_s, this);
  chkMatch->setChecked(true);
  chkMatch->setToolTip(
      u"If checked, then the RAL or NCS color that matches\nthe specified HSL or RGB values will be selected."_s);
  outer->addWidget(chkMatch);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QDialogButtonBox::Ok)->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  QPushButton* info = buttons->addButton(u"More info"_s, QDialogButtonBox::HelpRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(info, &QPushButton::clicked, this, [] { OpenWebPage(ManualPageUrl(u"PAINT"_s)); });
  outer->addWidget(buttons);

  tim = new QTimer(this);
  tim->setSingleShot(true);
  tim->setInterval(1000);
  connect(tim, &QTimer::timeout, this, [this] { timTimer(); });
  connect(cmbRal, &QComboBox::currentIndexChanged, this, [this] { cmbRalChange(); });
  // activated comes from the user's choice alone, so setCurrentIndex in ApplyColor and selectRal
  // does not apply a colour again. textChanged below, in contrast, also fires for setText.
  connect(cpRal, &QComboBox::activated, this, [this] { cpRalSelect(); });
  for (QSpinBox* s : {edtR, edtG, edtB})
    connect(s, &QSpinBox::valueChanged, this, [this] { edtRChange(); });
  for (QSpinBox* s : {edtH, edtS, edtL})
    connect(s, &QSpinBox::valueChanged, this, [this] { edtHChange(); });
  connect(edtNCS, &QLineEdit::textChanged, this, [this] { edtNCSChange(); });
  connect(chkMatch, &QCheckBox::toggled, this, [this] { chkMatchClick(); });
  // cmbRal took its first entry before its signal was connected, so the list for that group has to
  // be filled here.
  cmbRalChange();
}

bool TdlgPaintColor::Execute(TColorValue& color, QString& colorName) {
  TdlgPaintColor dlg(QApplication::activeWindow());
  // Must come before SetColorName, which works through ApplyColor, and that returns at once while
  // the flag is set.
  dlg.fUpdating = false;
  dlg.SetColor(color);
  dlg.SetColorName(colorName);
  const int result = runner() ? runner()(dlg) : dlg.exec();
  if (result != QDialog::Accepted) return false;
  color = dlg.Color();
  colorName = dlg.ColorName();
  return true;
}

TColorValue TdlgPaintColor::pickerColor() const {
  return cpRal->currentIndex() < 0 ? 0 : cpRal->currentData().toUInt();
}

void TdlgPaintColor::ApplyColor(TColorValue color, QObject* source) {
  if (fUpdating) return;
  fUpdating = true;
  fColor = color;
  const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
  // edtR as source stands for all three RGB boxes, and edtH for the HSL ones. The edited trio is
  // not written back, since conversion rounds and could change what was typed.
  if (source != edtR) {
    edtR->setValue(r);
    edtG->setValue(g);
    edtB->setValue(b);
  }
  QPalette pal = sh->palette();
  pal.setColor(QPalette::Window, qcolor(color));
  sh->setPalette(pal);
  int h = 0, s = 0, l = 0;
  RgbToHsl(r, g, b, h, s, l);
  if (source != edtH) {
    edtH->setValue(h);
    edtS->setValue(s);
    edtL->setValue(l);
  }
  shH->move(img->x() + static_cast<int>(Round(img->width() * h / 239.0)) - shH->width() / 2,
            img->y() - shH->height() - 1);
  // Saturation 0 is at the bottom edge. 120 gives 160 * 120 / 240 = 80, so the marker sits halfway
  // up; half its height is taken off to centre it.
  shS->move(img->x() - shS->width() - 1, img->geometry().bottom() - shS->height() / 2 -
                                             static_cast<int>(Round(img->height() * s / 240.0)));
  shB->move(grdW->geometry().right() + 2,
            grdB->geometry().bottom() - shB->height() / 2 -
                static_cast<int>(Round((grdW->height() + grdB->height()) * l / 240.0)));
  // A saturation of 4 or less is taken as grey, and the strip's middle is then 128, 128, 128
  // instead of a tint of the hue.
  int mr = 128, mg = 128, mb = 128;
  if (s > 4) HslToRgb(h, s, 120, mr, mg, mb);
  paintStrip(RgbValue(mr, mg, mb));
  if (!chkMatch->isChecked()) {
    if (source != edtNCS) edtNCS->clear();
    if (source != cpRal) cpRal->setCurrentIndex(-1);
  } else if (source == cpRal) {
    // Setting the notation clears the picker (its change handler does): the chosen entry is
    // found again from its colour, which is the colour applied.
    edtNCS->setText(HslToNcs(h, s, l));
    // Hidden after setText, because the change handler sets the label from its own reading of the
    // text.
    lblInvalid->hide();
    int32_t code = 0;
    if (RalFromColor(color, code, 1)) selectRal(code);
  } else if (source == edtNCS) {
    int32_t code = 0;
    if (RalFromColor(color, code, 10))
      selectRal(code);
    else
      cpRal->setCurrentIndex(-1);
  } else {
    int32_t code = 0;
    if (RalFromColor(color, code, 10))
      selectRal(code);
    else
      cpRal->setCurrentIndex(-1);
    edtNCS->setText(HslToNcs(h, s, l));
    lblInvalid->hide();
  }
  fUpdating = false;
}

// The two labels form one strip, white to middle above and middle to black below, so luminosity
// 120 lies at the join.
void TdlgPaintColor::paintStrip(TColorValue middle) {
  for (QLabel* half : {grdW, grdB}) {
    QPixmap pm(half->size());
    QPainter p(&pm);
    QLinearGradient grad(0, 0, 0, half->height());
    grad.setColorAt(0, half == grdW ? QColor(Qt::white) : qcolor(middle));
    grad.setColorAt(1, half == grdW ? qcolor(middle) : QColor(Qt::black));
    p.fillRect(pm.rect(), grad);
    p.end();
    half->setPixmap(pm);
  }
}

void TdlgPaintColor::selectRal(int32_t code) {
  // 3020 / 1000 - 1 = 2, the "3000 Red" entry. A code outside the groups changes nothing.
  const int group = code / 1000 - 1;
  if (group < 0 || group >= cmbRal->count()) return;
  // setCurrentIndex emits nothing for the group already shown, so that list is refilled directly.
  // Either way no entry is selected when the search starts.
  if (cmbRal->currentIndex() != group)
    cmbRal->setCurrentIndex(group);  // refills the picker
  else
    cmbRalChange();
  const QString digits = QString::number(code);
  for (int i = 0; i < cpRal->count(); ++i)
    if (cpRal->itemText(i).contains(digits, Qt::CaseInsensitive)) {
      cpRal->setCurrentIndex(i);
      return;
    }
}

void TdlgPaintColor::cmbRalChange() {
  const int base = (cmbRal->currentIndex() + 1) * 1000;
  const QSignalBlocker block(cpRal);
  cpRal->clear();
  for (int code = base; code <= base + 50; ++code) {
    TColorValue c = 0;
    // Numbers without a colour are skipped, so the list holds just the codes RalColor knows.
    if (!RalColor(code, c)) continue;
    QPixmap swatch(16, 16);
    swatch.fill(qcolor(c));
    cpRal->addItem(QIcon(swatch), RalCaption(code), c);
  }
  // The first addItem to an empty combo box selects that item, and ColorName would take it for the
  // user's choice.
  cpRal->setCurrentIndex(-1);
}

void TdlgPaintColor::cpRalSelect() {
  if (cpRal->currentIndex() >= 0) ApplyColor(pickerColor(), cpRal);
}

void TdlgPaintColor::edtRChange() {
  if (fUpdating) return;
  // start on a running timer begins the delay anew, so a number typed digit by digit is applied
  // once, after the last change.
  tim->start();
  fRGB = true;
}

void TdlgPaintColor::edtHChange() {
  if (fUpdating) return;
  tim->start();
  fRGB = false;
}

void TdlgPaintColor::timTimer() {
  // stripClick calls this directly, after its setValue may have started the timer; without the
  // stop the colour would be applied twice.
  tim->stop();
  if (fRGB) {
    ApplyColor(RgbValue(edtR->value(), edtG->value(), edtB->value()), edtR);
  } else {
    int r = 0, g = 0, b = 0;
    HslToRgb(edtH->value(), edtS->value(), edtL->value(), r, g, b);
    ApplyColor(RgbValue(r, g, b), edtH);
  }
}

void TdlgPaintColor::edtNCSChange() {
  cpRal->setCurrentIndex(-1);
  int h = 0, s = 0, l = 0;
  NcsToHsl(edtNCS->text(), h, s, l);
  // A negative part marks unreadable text: the label is shown and the last good colour stays in
  // force.
  const bool invalid = h < 0 || s < 0 || l < 0;
  lblInvalid->setVisible(invalid);
  if (invalid) return;
  int r = 0, g = 0, b = 0;
  HslToRgb(h, s, l, r, g, b);
  ApplyColor(RgbValue(r, g, b), edtNCS);
}

// Without matching, edits apply after 250 ms instead of a second. Ticking the box applies the
// current colour again; chkMatch as source is none of the inputs, so none of them is left out of
// the update.
void TdlgPaintColor::chkMatchClick() {
  if (!chkMatch->isChecked()) {
    tim->setInterval(250);
    return;
  }
  tim->setInterval(1000);
  ApplyColor(fColor, chkMatch);
}

// The RAL caption goes first, then a valid NCS notation, then the RGB name. Execute asks after
// exec has hidden the dialog, when isVisible would be false even for a label in use;
// isVisibleTo(this) still tells.
QString TdlgPaintColor::ColorName() const {
  if (cpRal->currentIndex() >= 0) return cpRal->currentText();
  const QString ncs = edtNCS->text().trimmed();
  if (!ncs.isEmpty() && !lblInvalid->isVisibleTo(this)) return NcsColorName(ncs, fColor);
  return RgbColorName(fColor);
}

void TdlgPaintColor::SetColorName(const QString& name) {
  const ColorNameParts parts = ParseColorName(name);
  if (parts.kind == ColorNameParts::Kind::Ral) {
    selectRal(parts.ralCode);
    // selectRal just moves the selection; this call applies its colour, and does nothing if the
    // code was not found.
    cpRalSelect();
  } else if (parts.kind == ColorNameParts::Kind::Ncs) {
    edtNCS->setText(parts.ncs);  // runs its change handler
  }
}

TColorValue TdlgPaintColor::PictureColorAt(const QPoint& p) const {
  const QImage image = img->pixmap().toImage();
  const QRgb px = image.pixel(std::clamp(p.x(), 0, image.width() - 1),
                              std::clamp(p.y(), 0, image.height() - 1));
  return RgbValue(qRed(px), qGreen(px), qBlue(px));
}

void TdlgPaintColor::pictureClick(const QPoint& p) {
  if (!img->rect().contains(p)) return;
  const TColorValue c = PictureColorAt(p);
  int h = 0, s = 0, l = 0, r = 0, g = 0, b = 0;
  RgbToHsl(RedOf(c), GreenOf(c), BlueOf(c), h, s, l);
  // The picture is drawn at luminosity 120, so just hue and saturation are taken from the pixel
  // and the present luminosity is kept.
  HslToRgb(h, s, edtL->value(), r, g, b);
  ApplyColor(RgbValue(r, g, b), img);
}

void TdlgPaintColor::stripClick(QLabel* half, int y) {
  const int whole = grdW->height() + grdB->height();
  // whole is 160. In the white half y 0 gives 80 / 160 * 240 + 120 = 240; in the black half y 40
  // gives 60. A drag past the join goes on into the other half's range, and the clamp stops it at
  // 0 or 240.
  int l = static_cast<int>(Round(static_cast<double>(half->height() - y) / whole * 240)) +
          (half == grdW ? 120 : 0);
  l = std::clamp(l, 0, 240);
  edtL->setValue(l);
  // setValue emits nothing if the luminosity is unchanged, so fRGB is cleared here too; otherwise
  // timTimer could read the RGB boxes.
  fRGB = false;
  timTimer();
}

bool TdlgPaintColor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) {
    auto* me = static_cast<QMouseEvent*>(event);
    // buttons() gives the buttons held down; button() is empty for a move, so a drag would be
    // missed.
    if (me->buttons() & Qt::LeftButton) {
      const QPoint pos = me->position().toPoint();
      if (watched == img) pictureClick(pos);
      if ((watched == grdW || watched == grdB) && pos.x() >= -5 && pos.x() <= 21)
        stripClick(static_cast<QLabel*>(watched), pos.y());
    }
  }
  return QDialog::eventFilter(watched, event);
}

#include "moc_dlgPaintColor.cpp"
