/*
 * Carries the product through a type frame: SetProduct fills the controls through loadProduct, and
 * Product writes them back through writeProduct. The loading flag spans the filling and silences
 * both change reports and highlighting.
 */
#include "specs/ProdSpecTypeFrame.h"

#include "product/trnProduct.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QLineEdit>
#include <QPalette>

#include <algorithm>

ProdSpecTypeFrame::ProdSpecTypeFrame(QWidget* parent) : QWidget(parent) {}

void ProdSpecTypeFrame::SetProduct(TtrnProduct* p) {
  if (!p) return;
  fProduct = p;
  // Must be in force before loadProduct, whose control changes would otherwise be reported as user
  // edits.
  LoadingGuard guard(fLoading);
  loadProduct();
}

// Each call writes the controls into the product; HeldProduct reads the pointer without that
// effect.
TtrnProduct* ProdSpecTypeFrame::Product() {
  if (!fProduct) return nullptr;
  writeProduct();
  return fProduct;
}

void ProdSpecTypeFrame::notifyChange(bool condition) {
  if (!fLoading && condition) emit OnProdChange(this);
}

void ProdSpecTypeFrame::mark(QWidget* w, bool on) {
  QPalette pal = w->palette();
  // Colours come from the parent, since the widget's own palette may still hold the mark that is
  // to be removed.
  const QPalette base = w->parentWidget() ? w->parentWidget()->palette() : QPalette();
  pal.setColor(QPalette::WindowText, on ? warningTextColour(base) : base.color(QPalette::WindowText));
  pal.setColor(QPalette::Text, on ? warningTextColour(base) : base.color(QPalette::Text));
  w->setPalette(pal);
  // Edits take the mark as a style sheet: the application's style sheet colours their text and
  // would hide a palette colour.
  if (qobject_cast<QLineEdit*>(w)) w->setStyleSheet(on ? warningStyleSheet(base, QStringLiteral("font-weight: bold;")) : QString());
  w->setProperty("marked", on);
}

void ProdSpecTypeFrame::setEditable(QLineEdit* e, bool editable) {
  e->setReadOnly(!editable);
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, editable ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Window));
  e->setPalette(pal);
}

void ProdSpecTypeFrame::setBoxEditable(QWidget* w, bool editable) { w->setEnabled(editable); }

void ProdSpecTypeFrame::fitToText(QLineEdit* e, int least) {
  // The frame, the text margins and the cursor's room around the text.
  constexpr int kAround = 16;
  // least is a text width too, so the surrounding room is added to whichever is larger.
  e->setMinimumWidth(std::max(least, e->fontMetrics().horizontalAdvance(e->text())) + kAround);
}

bool ProdSpecTypeFrame::mayHighlight() const {
  if (fLoading || !fProduct) return false;
  // Product ID 0 means not yet saved.
  return fImportMode || fProduct->ProdID() != 0;
}

#include "moc_ProdSpecTypeFrame.cpp"
