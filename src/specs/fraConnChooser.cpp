/*
 * Lets the user choose the variant options of a connector and shows the name and description that
 * result. The frame owns the variant model, and each parameter panel keeps just an index into it
 * and reads the rest afresh. A pick in a drop-down travels as a signal to Choose, which changes
 * the model; ProductChange then brings the panels, name and text in line and reports the change.
 * Two flags, one in the frame and one in each panel, keep the code's own updates from being taken
 * for picks.
 */
#include "specs/fraConnChooser.h"

#include "specs/DescriptionLinks.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kParamHeight = 41;

// The field takes the button colour as its background, so it does not look like one that accepts
// typing.
QLineEdit* readOnlyEdit(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setReadOnly(true);
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  e->setPalette(pal);
  return e;
}

}  // namespace

TfraConnChooseParam::TfraConnChooseParam(TfraConnChooser& frame, int index, QWidget* parent)
    : QWidget(parent), fFrame(frame), fIndex(index) {
  setFixedHeight(kParamHeight);
  // The label at the top left, the drop-down under it as wide as the panel less 10 pixels.
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 1, 6, 0);
  v->setSpacing(0);
  lbl = new QLabel(this);
  cmb = new QComboBox(this);
  v->addWidget(lbl);
  v->addWidget(cmb);
  // currentIndexChanged also fires when Sync refills the box or sets its index; without the flag
  // each refresh would come back as a new choice.
  connect(cmb, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!fSyncing) emit OnParamChange(fIndex, i);
  });
  Sync();
}

// Looked up on each call instead of kept, since SetVariants replaces the parameters. The index
// must lie within the model's current list.
const ConnVariantParam& TfraConnChooseParam::param() const { return fFrame.Variant().Params()[size_t(fIndex)]; }

void TfraConnChooseParam::Sync() {
  const ConnVariantParam& p = param();
  fSyncing = true;
  lbl->setText(p.Label());
  lbl->adjustSize();
  // The items are replaced only when they differ, so a mere change of choice leaves the list
  // alone. The count is compared first, so the loop over texts runs only when the box has as many
  // items as there are options.
  if (cmb->count() != p.Options().size() || [&] {
        const QStringList texts = p.DisplayTexts();
        for (int i = 0; i < cmb->count(); ++i)
          if (cmb->itemText(i) != texts[i]) return true;
        return false;
      }()) {
    cmb->clear();
    cmb->addItems(p.DisplayTexts());
  }
  cmb->setCurrentIndex(p.Index());
  setVisible(p.Visible());
  fSyncing = false;
}

QString TfraConnChooseParam::Pnr() const { return param().Pnr(); }
QString TfraConnChooseParam::Spec() const { return param().Spec(); }
int TfraConnChooseParam::Linked() const { return param().Linked(); }

TfraConnChooser::TfraConnChooser(QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  pnlIdent = new QWidget(this);
  auto* f = new QFormLayout(pnlIdent);
  f->setContentsMargins(0, 0, 0, 0);
  lblProdNr = new QLabel(u"Product No."_s, pnlIdent);
  edtProdNr = readOnlyEdit(pnlIdent);
  edtName = readOnlyEdit(pnlIdent);
  edtDescr = readOnlyEdit(pnlIdent);
  f->addRow(lblProdNr, edtProdNr);
  f->addRow(u"Name"_s, edtName);
  f->addRow(u"Description"_s, edtDescr);
  lblProdNr->hide();
  edtProdNr->hide();
  v->addWidget(pnlIdent);
  pnlParams = new QWidget(this);
  fParamsLayout = new QVBoxLayout(pnlParams);
  fParamsLayout->setContentsMargins(0, 0, 0, 0);
  fParamsLayout->setSpacing(0);
  v->addWidget(pnlParams);
  v->addWidget(new QLabel(u"Product description"_s, this));
  memText = new QTextBrowser(this);
  SetupDescriptionBox(*memText);
  v->addWidget(memText, 1);
  pnlPrice = new QWidget(this);
  auto* pv = new QVBoxLayout(pnlPrice);
  pv->setContentsMargins(0, 0, 0, 0);
  lblPrice = new QLabel(u"Price example"_s, pnlPrice);
  memPrice = new QPlainTextEdit(pnlPrice);
  memPrice->setReadOnly(true);
  pv->addWidget(lblPrice);
  pv->addWidget(memPrice);
  pnlPrice->hide();
  v->addWidget(pnlPrice);
}

// The specification goes in before the variants because SetVariants composes the text from it and
// emits OnProdChange; the other way round, listeners would read the last connector's
// specification.
void TfraConnChooser::Load(const QString& desc, const QString& vars, const QString& spec, const QString& pri) {
  SetDescription(desc);
  SetSpecs(spec);
  SetVariants(vars);
  SetPrice(pri);
}

QString TfraConnChooser::Description() const { return edtDescr->text().trimmed(); }
void TfraConnChooser::SetDescription(const QString& v) { edtDescr->setText(v); }
QString TfraConnChooser::ProdName() const { return edtName->text().trimmed(); }

// A hidden number counts as none. isVisibleTo gives the right answer even while the frame itself
// is not on screen.
QString TfraConnChooser::ProdNr() const { return edtProdNr->isVisibleTo(this) ? edtProdNr->text().trimmed() : QString(); }

void TfraConnChooser::SetProdNr(const QString& v) {
  edtProdNr->setText(v.trimmed());
  lblProdNr->setVisible(!v.trimmed().isEmpty());
  edtProdNr->setVisible(!v.trimmed().isEmpty());
}

void TfraConnChooser::SetPrice(const QString& v) {
  memPrice->setPlainText(v.trimmed());
  const int lines = v.trimmed().isEmpty() ? 0 : memPrice->document()->blockCount();
  pnlPrice->setVisible(lines > 0);
  // Room for the lines plus one spare, the label and 8 pixels: one line takes three label heights
  // and 8.
  if (lines > 0) pnlPrice->setFixedHeight((lines + 1) * lblPrice->sizeHint().height() + lblPrice->sizeHint().height() + 8);
}

// Deletes the panels at once, which also takes them out of the layout. It must not be reached from
// a panel's own signal, as the sender would be destroyed while still emitting.
void TfraConnChooser::ClearPanels() {
  while (!fVarPnls.empty()) {
    std::unique_ptr<TfraConnChooseParam> last(fVarPnls.back());
    fVarPnls.pop_back();
  }
}

// The panels go before the model is emptied, because they index into it. No OnProdChange is
// emitted.
void TfraConnChooser::Clear() {
  ClearPanels();
  fVariant.SetVariants(QString());
  SetProdNr(QString());
  edtName->clear();
  edtDescr->clear();
  memText->clear();
  fText.clear();
  pnlPrice->hide();
}

// fLoading holds back Choose and ProductChange until the panels match the model one to one.
void TfraConnChooser::SetVariants(const QString& v) {
  fLoading = true;
  fVariants = v;
  ClearPanels();
  fVariant.SetVariants(v);
  for (int i = 0; i < static_cast<int>(fVariant.Params().size()); ++i) {
    auto* p = new TfraConnChooseParam(*this, i, pnlParams);
    fParamsLayout->addWidget(p);
    connect(p, &TfraConnChooseParam::OnParamChange, this, [this](int index, int chosen) { Choose(index, chosen); });
    fVarPnls.push_back(p);
  }
  fLoading = false;
  if (fVarPnls.empty()) {  // nothing to choose: no name is left over from the last connector
    edtName->clear();
    fText = fSpecs;
    memText->setHtml(LinkifiedDescription(fText));
  }
  // With three panels this reports index 2, the last one, as the sender; with none it returns
  // without a signal.
  ProductChange(static_cast<int>(fVarPnls.size()) - 1);
}

// Indexes outside the panels are ignored, but chosen goes to the model unchecked. The drop-down
// itself follows through Sync.
void TfraConnChooser::Choose(int i, int chosen) {
  if (fLoading || i < 0 || i >= static_cast<int>(fVarPnls.size())) return;
  fVariant.Choose(i, chosen);
  ProductChange(i);
}

// Every panel is synced, not just the changed one, since a choice may move a linked parameter.
// Listeners are told last, when name and text already agree.
void TfraConnChooser::ProductChange(int changed) {
  if (fLoading || fVarPnls.empty()) return;
  for (TfraConnChooseParam* p : fVarPnls) p->Sync();
  edtName->setText(fVariant.Name());
  fText = fVariant.SpecLines() + fSpecs;
  memText->setHtml(LinkifiedDescription(fText));
  QObject* sender = this;
  if (changed >= 0 && changed < static_cast<int>(fVarPnls.size())) sender = fVarPnls[size_t(changed)];
  emit OnProdChange(sender);
}

#include "moc_fraConnChooser.cpp"
