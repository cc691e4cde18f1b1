/*
 * Implements the radio group, a number box with a movable lower bound, and the product search box.
 * The radio group turns its buttons' toggles into one Click per change. The search box runs its
 * Next callback from the arrows and polls for Esc through Cancelled, so events are handled during
 * the search; fSearching keeps a second search from starting meanwhile.
 */
#include "paneleditor/QelRadioGroup.h"

#include "platform/Messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScopeGuard>

TQelRadioGroup::TQelRadioGroup(const QString& name, const QString& title, const QStringList& items,
                               int columns, QWidget* parent)
    : QGroupBox(title, parent) {
  setObjectName(name);
  auto* grid = new QGridLayout(this);
  // Rounded up, and filled column by column: four items in two columns give two rows, with items 0
  // and 1 on the left and 2 and 3 on the right.
  const int rows = (int(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* rb = new QRadioButton(items[i]);
    fGroup.addButton(rb, i);
    grid->addWidget(rb, i % rows, i / rows);
  }
  SetItemIndex(0);
  // A change toggles the old button off and the new one on; reacting to "on" alone gives one
  // Click.
  connect(&fGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) emit Click();
  });
}

void TQelRadioGroup::SetItemIndex(int index) {
  if (auto* b = fGroup.button(index)) {
    b->setChecked(true);
  } else if (auto* c = fGroup.checkedButton()) {
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for a
    // moment. No button goes on here, hence the explicit Click.
    fGroup.setExclusive(false);
    c->setChecked(false);
    fGroup.setExclusive(true);
    emit Click();
  }
}

TDynMinSpinBox::TDynMinSpinBox(const QString& name, QWidget* parent) : QDoubleSpinBox(parent) {
  setObjectName(name);
  setDecimals(3);  // the bound sits 0.005 mm below the width it protects
  setSingleStep(0.1);
}

// Nanometres to millimetres: a Tag of 2400000 gives 2.4. A smaller value is raised to the bound.
void TDynMinSpinBox::ApplyBound() { setMinimum(double(Tag) / 1e6 + 1e-12); }

void TDynMinSpinBox::keyPressEvent(QKeyEvent* event) {
  // Must precede the base call: with a bound of 2.4, the first digit of "12" would otherwise be
  // below the minimum.
  setMinimum(0);
  QDoubleSpinBox::keyPressEvent(event);
}

void TDynMinSpinBox::focusOutEvent(QFocusEvent* event) {
  ApplyBound();
  QDoubleSpinBox::focusOutEvent(event);
}

TProductSearchBox::TProductSearchBox(const QString& name, QWidget* parent) : QSpinBox(parent) {
  setObjectName(name);
}

void TProductSearchBox::stepBy(int steps) {
  QSpinBox::stepBy(steps);
  if (!Next || steps == 0 || fSearching) return;
  // The search asks the server number by number (up to 50 calls): the hourglass meanwhile, and
  // Esc from anywhere in the program stops it.
  fSearching = true;
  fCancelled = false;
  qApp->installEventFilter(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto done = qScopeGuard([this] {
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    fSearching = false;
  });
  try {
    const int found = Next(value(), steps > 0 ? 1 : -1);
    // The number found replaces the stepped one without a second valueChanged.
    const QSignalBlocker block(this);
    setValue(found);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
  }
}

bool TProductSearchBox::Cancelled() {
  QCoreApplication::processEvents();
  return fCancelled;
}

bool TProductSearchBox::eventFilter(QObject* watched, QEvent* event) {
  if (fSearching && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    fCancelled = true;
    // Swallowed, so that Esc stops the search and does not also close a dialog.
    return true;
  }
  return QSpinBox::eventFilter(watched, event);
}

void TProductSearchBox::accept() {
  if (!Accept) return;
  try {
    Accept();
  } catch (const std::exception& e) {
    ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
  }
}

void TProductSearchBox::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Accept) {
    accept();
    return;
  }
  QSpinBox::keyPressEvent(event);
}

void TProductSearchBox::mouseDoubleClickEvent(QMouseEvent* event) {
  accept();
  QSpinBox::mouseDoubleClickEvent(event);
}

#include "moc_QelRadioGroup.cpp"
