/*
 * Edits a bevel through three linked number boxes whose values all come from one geometry object.
 * A change in a box goes to fGeo, which works out the dependent values, and syncBoxes then writes
 * them back to the boxes and redraws the section. The radio buttons choose whether angle or end
 * thickness is typed, and the other box becomes read-only. fSyncing marks the write-back, so that
 * values set by the program are not taken for user input.
 */
#include "specs/dlgConfigBevel.h"

#include "platform/NumberFormat.h"
#include "specs/BevelDrawing.h"
#include "widgets/UserDoubleSpinBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Holds the replacement for exec; it starts empty, and Execute then runs the dialog modally.
TdlgConfigBevel::Runner& runner() {
  static TdlgConfigBevel::Runner r;
  return r;
}
void setBoxColour(QAbstractSpinBox* box, bool readOnly) {
  box->setReadOnly(readOnly);
  QPalette pal = box->palette();
  // Both colours come from the application's default palette, not the box's own, which may already
  // carry the grey of an earlier call.
  pal.setColor(QPalette::Base, readOnly ? QPalette().color(QPalette::Window) : QPalette().color(QPalette::Base));
  box->setPalette(pal);
}
// Page Up and Page Down move the angle by 5 degrees, not by ten single steps.
class AngleSpinBox final : public QSpinBox {
public:
  using QSpinBox::QSpinBox;

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) {
      // A read-only box does not step, yet the key is still accepted so that it goes no further.
      if (!isReadOnly()) stepBy(e->key() == Qt::Key_PageUp ? kLargeStep : -kLargeStep);
      e->accept();
      return;
    }
    QSpinBox::keyPressEvent(e);
  }

private:
  static constexpr int kLargeStep = 5;
};
}  // namespace

TdlgConfigBevel::Runner TdlgConfigBevel::SetRunnerForTesting(Runner r) {
  // The former runner is handed back so that the caller can restore it.
  Runner previous = std::move(runner());
  runner() = std::move(r);
  return previous;
}

TdlgConfigBevel::TdlgConfigBevel(int32_t thick, QWidget* parent) : QDialog(parent), fGeo(thick) {
  setWindowTitle(u"Configure beveled edge"_s);
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  lblThick = new QLabel(fGeo.ThickText(), this);
  form->addRow(u"Board thickness"_s, lblThick);
  nbAngle = new AngleSpinBox(this);
  nbAngle->setRange(TBevelGeometry::kMinAngle, TBevelGeometry::kMaxAngle);
  nbAngle->setSuffix(u"°"_s);
  form->addRow(u"Angle"_s, nbAngle);
  nbBackoff = new UserDoubleSpinBox(this);
  nbBackoff->setDecimals(3);
  // The upper limit depends on the board thickness, so fGeo has to be constructed before the
  // boxes.
  nbBackoff->setRange(TBevelGeometry::kMinWidth, fGeo.WidthMax());
  nbBackoff->setSingleStep(0.1);
  nbBackoff->setSuffix(u" mm"_s);
  form->addRow(u"Bevel width"_s, nbBackoff);
  nbCore = new UserDoubleSpinBox(this);
  nbCore->setDecimals(3);
  nbCore->setRange(0, fGeo.EndMax());
  nbCore->setSingleStep(0.1);
  nbCore->setSuffix(u" mm"_s);
  form->addRow(u"End thickness"_s, nbCore);
  outer->addLayout(form);
  rbAngle = new QRadioButton(u"Specify angle (and calculate end thickness)"_s, this);
  rbCore = new QRadioButton(u"Specify end thickness (and calculate angle)"_s, this);
  rbAngle->setChecked(true);
  outer->addWidget(rbAngle);
  outer->addWidget(rbCore);
  img = new QLabel(this);
  img->setFixedSize(451, 151);
  outer->addWidget(img);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(buttons);

  connect(nbAngle, &QSpinBox::valueChanged, this, [this](int v) {
    if (fSyncing) return;
    fGeo.SetAngle(v);
    syncBoxes();
  });
  connect(nbBackoff, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (fSyncing) return;
    fGeo.SetWidth(v);
    syncBoxes();
  });
  connect(nbCore, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (fSyncing) return;
    fGeo.SetEnd(v);
    syncBoxes();
  });
  // Radio buttons with the same parent exclude each other, so rbAngle toggles on every switch and
  // one connection is enough.
  connect(rbAngle, &QRadioButton::toggled, this, [this] { modeChanged(); });
  // rbAngle was checked before the connection existed, so the first mode has to be applied by
  // hand.
  modeChanged();
  syncBoxes();
}

void TdlgConfigBevel::modeChanged() {
  fGeo.mode = rbCore->isChecked() ? TBevelGeometry::bmEnd : TBevelGeometry::bmAngle;
  setBoxColour(nbCore, fGeo.mode == TBevelGeometry::bmAngle);
  setBoxColour(nbAngle, fGeo.mode == TBevelGeometry::bmEnd);
}

void TdlgConfigBevel::BoxChanged(TBevelGeometry::Box box) {
  fGeo.Changed(box);
  syncBoxes();
}

void TdlgConfigBevel::syncBoxes() {
  // Without the flag, the first setValue would run the change rule with a value already rounded
  // for display, and alter fGeo before the other boxes are written.
  fSyncing = true;
  nbAngle->setValue(fGeo.Angle());
  nbBackoff->setValue(fGeo.Width());
  nbCore->setValue(fGeo.End());
  fSyncing = false;
  img->setPixmap(QPixmap::fromImage(DrawBevelSection(fGeo)));
}

bool TdlgConfigBevel::Execute(int32_t Thick, int32_t& Angle, int32_t& Backoff) {
  TdlgConfigBevel dlg(Thick, QApplication::activeWindow());
  // The caller's values go in without running the rule; then the rule runs once as if the
  // angle had been typed.
  dlg.fSyncing = true;
  dlg.fGeo.SetAngleQuiet(Angle);
  // Callers use µm, the geometry mm: 500 becomes 0.5.
  dlg.fGeo.SetWidthQuiet(Backoff / 1000.0);
  dlg.fSyncing = false;
  dlg.BoxChanged(TBevelGeometry::bxAngle);
  const int result = runner() ? runner()(dlg) : dlg.exec();
  if (result != QDialog::Accepted) return false;
  Angle = dlg.nbAngle->value();
  // Rounded, not cut off, because a product such as 1004.9999999999999 must give 1005 µm.
  Backoff = static_cast<int32_t>(Round(dlg.nbBackoff->value() * 1000));
  return true;
}

#include "moc_dlgConfigBevel.cpp"
