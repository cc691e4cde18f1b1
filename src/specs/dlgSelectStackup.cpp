/*
 * Runs the modal choice of a board stack-up and hands back its ID, title and build text. The
 * static entry points build a dialog on the stack, put the layer count, drills and any earlier
 * choice into it, run it and read the result out of the viewer. While the dialog is open, a build
 * reported by the selector goes through BuildHandler, which fills the viewer, keeps the ID and
 * decides whether OK is enabled. Closing with OK passes through done, which can refuse and leave
 * the dialog open. Stack-up IDs whose last three digits are 021 are treated as custom builds
 * throughout.
 */
#include "specs/dlgSelectStackup.h"

#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "product/trnCompactBuild.h"
#include "product/trnStdBuildups.h"
#include "specs/fraStackCustom.h"
#include "specs/fraStackSelector.h"
#include "specs/fraStackViewer.h"
#include "widgets/ShellUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A function-local static, so one runner serves every dialog until it is replaced.
TdlgSelectStackup::Runner& runner() {
  static TdlgSelectStackup::Runner r;
  return r;
}

// The position of an item is its meaning: LayersOfIndex and IndexOfLayers compute with it, so an
// item added or moved here needs both formulas changed.
const char16_t* const kLayerItems[] = {u"0  Layer",  u"1  Layer",  u"2  Layers", u"4  Layers", u"6  Layers", u"8  Layers",
                                       u"10 Layers", u"12 Layers", u"14 Layers", u"16 Layers", u"18 Layers", u"20 Layers",
                                       u"22 Layers", u"24 Layers", u"26 Layers", u"28 Layers", u"30 Layers"};

}  // namespace

// After the swap r holds the previous runner, so a test can put it back by passing the returned
// value in again.
TdlgSelectStackup::Runner TdlgSelectStackup::SetRunnerForTesting(Runner r) {
  std::swap(runner(), r);
  return r;
}

// Indexes 0 to 2 are the layer count itself; from there the box goes in steps of two, so index 3
// gives 4 layers and index 16 gives 30.
int32_t TdlgSelectStackup::LayersOfIndex(int32_t index) {
  return index <= 2 ? index : 2 * index - 2;
}

// The inverse for the counts the box offers: 4 / 2 + 1 = 3 and 30 / 2 + 1 = 16. An odd count above
// 3 lands on the even item below it, as 5 gives index 3, "4 Layers".
int32_t TdlgSelectStackup::IndexOfLayers(int32_t layers) {
  return layers <= 3 ? layers : layers / 2 + 1;
}

TdlgSelectStackup::TdlgSelectStackup(QWidget* parent) : QDialog(parent) {
  setWindowTitle(u"Product layer buildup"_s);
  ResizeWithinScreen(*this, 1340, 760);
  auto* split = new QSplitter(this);
  FStackChoose = new TfraStackSelector(split);
  FStackChoose->setMinimumWidth(490);
  FStackVwr = new TfraStackViewer(split);
  FStackVwr->lblChoose->setText(u"Select a stackup\r\nfrom the table to the left"_s);
  FStackVwr->setMinimumWidth(300);
  split->addWidget(FStackChoose);
  split->addWidget(FStackVwr);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setSizes({780, 540});
  btnOK = new QPushButton(u"OK"_s, this);
  btnOK->setDefault(true);
  btnOK->setEnabled(false);
  btnCancel = new QPushButton(u"Cancel"_s, this);
  cmbLayer = new QComboBox(this);
  for (const char16_t* s : kLayerItems) cmbLayer->addItem(QString::fromUtf16(s));
  cmbLayer->setMaxVisibleItems(17);
  cmbLayer->hide();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cmbLayer);
  bottom->addStretch(1);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  auto* box = new QVBoxLayout(this);
  box->addWidget(split, 1);
  box->addLayout(bottom);
  // accept runs done before it returns, so the flag is up exactly while done handles a click on
  // OK. An accept from elsewhere closes without the questions.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    fClosingWithOk = true;
    accept();
    fClosingWithOk = false;
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connected after the items are added, because the first item moves the index from -1 to 0 and
  // would run the handler. For the same reason the entry points block the box's signals when they
  // preset it.
  connect(cmbLayer, &QComboBox::currentIndexChanged, this, [this] { cmbLayerChange(); });
  connect(FStackChoose, &TfraStackSelector::OnShowBuild, this,
          [this](const QString& d, const QString& b, int32_t id) { BuildHandler(d, b, id); });
}

TdlgSelectStackup::~TdlgSelectStackup() = default;

void TdlgSelectStackup::BuildHandler(const QString& Descr, const QString& Build, int32_t ID) {
  FStackVwr->SetProdDrills(fProdDrills);
  FStackVwr->SetTitle(Descr);
  FStackVwr->SetBuildup(Build);
  FStackupID = ID;
  // A catalogue row without a build text cannot be returned: the product would get no build.
  btnOK->setEnabled(ID > 0 && !Build.trimmed().isEmpty());
  if (ID != fPreselected) fPreselected = 0;
}

// A new layer count voids the choice made so far. The viewer, OK and the ID are reset after the
// selector has been changed, so a build reported during that change does not survive either.
void TdlgSelectStackup::cmbLayerChange() {
  const int32_t layers = LayersOfIndex(cmbLayer->currentIndex());
  FStackChoose->tab->setCurrentIndex(0);
  FStackChoose->tabChange();
  FStackChoose->SetLayers(layers);
  FStackVwr->Clear();
  btnOK->setEnabled(false);
  FStackupID = 0;
  fPreselected = 0;
}

void TdlgSelectStackup::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!fShown) formShow();  // once: showing again after minimising keeps the user's choice
  fShown = true;
}

// Runs at the first show, after the entry point has stored the preselection. A runner that never
// shows the dialog does not get these steps.
void TdlgSelectStackup::formShow() {
  if (FStackChoose->CustomTabSelected()) {
    FStackChoose->tabChange();
  } else if (fPreselected > 0) {
    // The preselected standard build stays in the viewer, so accepting it unchanged returns the
    // catalogue's title and build text rather than an empty build.
    FStackVwr->SetProdDrills(fProdDrills);
    FStackVwr->SetStackup(fPreselected);
    // Only LoadStackup stores a title; after ChooseStackup it is empty and the title set by
    // SetStackup stays.
    if (!fPreselectedTitle.isEmpty()) FStackVwr->SetTitle(fPreselectedTitle);
    FStackupID = fPreselected;
    btnOK->setEnabled(!FStackVwr->Buildup().isEmpty() && !StdBuildupCBD(fPreselected).isEmpty());
  }
  // The tolerance's placeholder becomes real text and is then emptied, so this is done once. The
  // viewer takes the custom build text only on the custom tab, as otherwise it holds a standard
  // build.
  QLineEdit* tol = FStackChoose->Cust()->cmbTol->lineEdit();
  if (!tol->placeholderText().isEmpty()) {
    FStackChoose->Cust()->cmbTol->setCurrentText(tol->placeholderText());
    tol->setPlaceholderText({});
    FStackChoose->Cust()->Flush();
    if (FStackChoose->CustomTabSelected()) FStackVwr->SetBuildup(FStackChoose->Cust()->CBD());
  }
}

// Asks only for custom builds, such as ID 4021 with 4021 % 1000 = 21. The questions come one after
// another, and the first No ends the closing.
bool TdlgSelectStackup::CanClose() {
  if (FStackupID % 1000 != 21) return true;
  TfraStackCustom* cust = FStackChoose->Cust();
  cust->Flush();
  if (!cust->IsSymmetric() &&
      !AskYesNo(u"The custom build definition is not symmetric. Are you sure you wish to use this build?"_s))
    return false;
  if (!cust->IsStdTol() &&
      !AskYesNo(u"Unless you have very specific requirements, we advise using a thickness tolerance of ± 10%.\r\n"
                u"Selecting a tolerance other than ± 10% may lead to substantially higher production costs.\r\n"
                u"Are you sure you wish to use this build?"_s))
    return false;
  // Exactly 500 passes without a question; 501 asks.
  const int32_t prepreg = TCompactBuild(FStackVwr->Buildup()).MaxPrepregThickness();
  if (prepreg > 500 &&
      !AskYesNo(u"The custom build definition has a prepreg thickness of "_s + IntToStr(prepreg) +
                u"µm.\r\nPrepreg layers larger than 500µm are very costly or perhaps not possible to manufacture.\r\n"_s +
                u"Are you sure you wish to use this build?"_s))
    return false;
  return true;
}

// Returning without the base call is what keeps the dialog open.
void TdlgSelectStackup::done(int r) {
  if (r == QDialog::Accepted && fClosingWithOk && !CanClose()) return;
  QDialog::done(r);
}

int TdlgSelectStackup::run() {
  if (runner()) return runner()(*this);
  return exec();
}

// Descr carries the earlier stack-up ID as text on entry and the title on return. Text that is not
// a number counts as 0, which means no preselection.
int32_t TdlgSelectStackup::ChooseStackup(int32_t lay, QString& Descr, QString& CBD, bool agent, int32_t BrvCo,
                                         const QString& depths) {
  TdlgSelectStackup dlg(QApplication::activeWindow());
  dlg.FStackChoose->SetShowAll(agent);
  dlg.FStackChoose->SetBrvCo(BrvCo);
  if (lay < 0) {
    dlg.cmbLayer->show();
    lay = -lay;
    const QSignalBlocker b(dlg.cmbLayer);
    dlg.cmbLayer->setCurrentIndex(IndexOfLayers(lay));
  }
  // Drills count only when the layer box was not offered. isHidden is used because it reads the
  // box's own flag, even though the dialog is not on screen yet.
  dlg.fProdDrills = dlg.cmbLayer->isHidden() ? depths : QString();
  dlg.FStackChoose->SetLayers(lay);
  dlg.btnOK->setEnabled(false);
  const int32_t id = StrToIntDef(Descr.trimmed(), 0);
  if (id % 1000 == 21) {
    dlg.FStackChoose->ShowCustom(true, CBD);
  } else {
    dlg.FStackChoose->ShowCustom(true, {});
    if (id > 0) {
      // The title is still unknown here; formShow loads it with the preselected build when the
      // dialog appears.
      dlg.BuildHandler({}, CBD, id);
      dlg.fPreselected = id;
    }
  }
  const int result = dlg.run();
  CBD = dlg.FStackVwr->Buildup();
  Descr = dlg.FStackVwr->Title();
  return result == QDialog::Accepted ? dlg.FStackupID : -1;
}

// The returned text has the form "4021=title", with the HTML entity for µ turned into the
// character.
QString TdlgSelectStackup::ChooseFreeStackup(int32_t lay, QString& CBD, bool agent) {
  TdlgSelectStackup dlg(QApplication::activeWindow());
  dlg.FStackChoose->SetShowAll(agent);
  dlg.FStackChoose->SetLayers(lay);
  dlg.cmbLayer->show();
  {
    const QSignalBlocker b(dlg.cmbLayer);
    dlg.cmbLayer->setCurrentIndex(IndexOfLayers(lay));
  }
  dlg.btnOK->setEnabled(false);
  dlg.FStackChoose->ShowCustom(true, CBD);
  const int result = dlg.run();
  CBD = dlg.FStackVwr->Buildup();
  if (result != QDialog::Accepted) return u"-1"_s;
  return IntToStr(dlg.FStackupID) + u'=' + QString(dlg.FStackVwr->Title()).replace(u"&mu;"_s, u"µ"_s);
}

int32_t TdlgSelectStackup::LoadStackup(int32_t id, QString& Descr, QString& CBD, int32_t BrvCo, const QString& depths) {
  TdlgSelectStackup dlg(QApplication::activeWindow());
  dlg.FStackChoose->SetShowAll(true);
  dlg.FStackChoose->SetBrvCo(BrvCo);
  dlg.fProdDrills = depths;
  dlg.cmbLayer->show();
  // The thousands of an ID are its layer count: 4021 / 1000 = 4.
  const int32_t lay = id / 1000;
  {
    const QSignalBlocker b(dlg.cmbLayer);
    dlg.cmbLayer->setCurrentIndex(IndexOfLayers(lay));
  }
  dlg.FStackChoose->SetLayers(lay);
  dlg.btnOK->setEnabled(false);
  if (id % 1000 == 21) {
    dlg.FStackChoose->ShowCustom(true, CBD);
  } else {
    dlg.FStackChoose->ShowCustom(true, {});
    if (id > 0) {
      dlg.BuildHandler(Descr, CBD, id);
      dlg.fPreselected = id;
      dlg.fPreselectedTitle = Descr;
    }
  }
  const int result = dlg.run();
  CBD = dlg.FStackVwr->Buildup();
  Descr = dlg.FStackVwr->Title();
  return result == QDialog::Accepted ? dlg.FStackupID : -1;
}

// Display only: the result of the run is dropped. fPreselected stays 0, so formShow does not load
// the build again.
void TdlgSelectStackup::ShowStackup(int32_t stackupid) {
  TdlgSelectStackup dlg(QApplication::activeWindow());
  dlg.fProdDrills = u"766"_s;
  dlg.FStackVwr->SetProdDrills(u"766"_s);
  dlg.FStackupID = stackupid;
  dlg.FStackVwr->SetStackup(stackupid);
  dlg.run();
}

// A viewer that is never shown does the lookup, so this needs a running QApplication like any
// widget.
QString TdlgSelectStackup::StackupName(int32_t Stackupid) {
  TfraStackViewer viewer;
  viewer.SetStackup(Stackupid);
  return QString(viewer.Title()).replace(u"&mu;"_s, u"µ"_s);
}

// A box that already has items is left alone, so repeated calls add no duplicates. The object name
// picks the list. Ring tags are twice the size in µm (0.25 mm gives 500), drill tags the size
// itself (0.25 mm gives 250).
void TdlgSelectStackup::LoadTaggedCombo(QComboBox* cmb) {
  if (!cmb || cmb->count() > 0) return;
  struct Entry {
    const char* text;
    int tag;
  };
  static const Entry kRing[] = {{"0.25 mm", 500}, {"0.20 mm", 400}, {"0.15 mm", 300}};
  static const Entry kDrill[] = {{"0.15 mm", 150}, {"0.125mm", 125}, {"0.10 mm", 100}, {"0.075 mm", 75},
                                 {"0.20 mm", 200}, {"0.25 mm", 250}, {"0.30 mm", 300}, {"0.35 mm", 350},
                                 {"0.40 mm", 400}, {"0.50 mm", 500}, {"0.60 mm", 600}};
  if (cmb->objectName().contains(u"Ring"_s))
    for (const Entry& e : kRing) cmb->addItem(QString::fromLatin1(e.text), e.tag);
  else
    for (const Entry& e : kDrill) cmb->addItem(QString::fromLatin1(e.text), e.tag);
}

#include "moc_dlgSelectStackup.cpp"
