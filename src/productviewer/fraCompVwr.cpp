/*
 * Builds the viewer's widgets and routes their events: a focus change in the list moves the
 * focused component into the editor, and the buttons turn the list's content into text for a
 * dialog. Both dialogs are reached through a replaceable opener; while an opener is empty, the
 * real dialog runs. The product number, quantities and export permission are read at the moment of
 * a click, so the owner has to set them before the user presses a button.
 */
#include "productviewer/fraCompVwr.h"

#include "assembly/dlgGrid.h"
#include "assembly/dlgOctopartOffers.h"
#include "assembly/fraCompList.h"
#include "assembly/fraComponent.h"
#include "board/QelFeComponent.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "product/ProductBackend.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The opener lives in a function-local static, so it is created on first use and shared by all
// viewers. Returning a reference lets the setter below replace it in place.
TfraCompVwr::GridOpener& gridOpener() {
  static TfraCompVwr::GridOpener opener;
  return opener;
}
TfraCompVwr::EstimatorOpener& estimatorOpener() {
  static TfraCompVwr::EstimatorOpener opener;
  return opener;
}
}  // namespace

// Returns the opener that was set before, so a test can put it back afterwards. Passing an empty
// opener brings the real dialog back.
TfraCompVwr::GridOpener TfraCompVwr::SetGridOpenerForTesting(GridOpener opener) {
  return std::exchange(gridOpener(), std::move(opener));
}

TfraCompVwr::EstimatorOpener TfraCompVwr::SetEstimatorOpenerForTesting(EstimatorOpener opener) {
  return std::exchange(estimatorOpener(), std::move(opener));
}

TfraCompVwr::TfraCompVwr(QWidget* AOwner) : QWidget(AOwner) {
  QFont f(u"Segoe UI"_s);
  f.setPixelSize(12);
  setFont(f);
  resize(577, 943);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  pnlTitle1 = new QLabel(u"   Components"_s, this);
  pnlTitle1->setObjectName(u"pnlTitle1"_s);
  pnlTitle1->setMinimumHeight(22);
  pnlTitle1->setStyleSheet(u"font-weight: bold;"_s);
  fList = new TfraCompList(this);
  fEditor = new TfraComponent(this);
  // Until the first row gets focus, the editor stands in the same mode 0 that listFocused uses for
  // class rows, with nothing loaded.
  fEditor->SetMode(0);
  fEditor->Clear();
  // Connected only after fEditor exists, because listFocused uses both the list and the editor.
  fList->OnFocused = [this](QObject*) { listFocused(); };

  pnl = new QWidget(this);
  pnl->setFixedHeight(41);
  btnPnp = new QPushButton(u"View PnP data"_s, pnl);
  btnBOM = new QPushButton(u"View BOM"_s, pnl);
  btnPrice = new QPushButton(u"Estimate prices"_s, pnl);
  // 83 x 25 pixels from 154 on, wider where this system's font needs more room for the caption.
  auto* row = new QHBoxLayout(pnl);
  row->setContentsMargins(154, 8, 0, 8);
  row->setSpacing(7);
  for (QPushButton* b : {btnPnp, btnBOM, btnPrice}) {
    b->setFixedHeight(25);
    b->setMinimumWidth(83);
    row->addWidget(b);
  }
  row->addStretch(1);
  // The keyboard goes from BOM to PnP to prices, although the row shows PnP first.
  setTabOrder(btnBOM, btnPnp);
  setTabOrder(btnPnp, btnPrice);
  connect(btnBOM, &QPushButton::clicked, this, [this] { btnBOMClick(btnBOM); });
  connect(btnPnp, &QPushButton::clicked, this, [this] { btnBOMClick(btnPnp); });
  connect(btnPrice, &QPushButton::clicked, this, [this] { btnPriceClick(); });

  // The editor is taller than most screens leave a window: it scrolls below the list, and the
  // buttons stay in sight.
  auto* editorScroll = new QScrollArea(this);
  // The scroll area takes the editor over as its child; fEditor stays usable as a plain pointer
  // but must not be deleted separately.
  editorScroll->setWidget(fEditor);
  editorScroll->setWidgetResizable(true);
  editorScroll->setFrameShape(QFrame::NoFrame);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(fList);
  split->addWidget(editorScroll);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  v->addWidget(pnlTitle1);
  v->addWidget(split, 1);
  v->addWidget(pnl);
}

TfraCompVwr::~TfraCompVwr() = default;

void TfraCompVwr::listFocused() {
  // An instance row shows the placed part (mode 2); a class row has no component to show.
  fEditor->SetMode(fList->List().FocusedIsInstance() ? 2 : 0);
  fEditor->SetComp(fList->FocusedComp());
}

// Both buttons share this handler. The sender picks the list's mode, 11 for BOM and 10 for PnP,
// and any other sender, null included, does nothing.
void TfraCompVwr::btnBOMClick(QObject* Sender) {
  int mode;
  if (Sender == btnBOM)
    mode = 11;
  else if (Sender == btnPnp)
    mode = 10;
  else
    return;
  QStringList lines;
  // One call delivers both halves of the grid: the rows go into lines, and the return value is the
  // column count the viewer is given.
  const int cols = fList->BOM(mode, lines);
  const QString title = (mode == 11 ? u"BOM"_s : u"PnP"_s) + u" data for product "_s + fProdNr;
  const QString text = lines.join(u"\r\n"_s);
  if (gridOpener())
    gridOpener()(cols, text, title, fAllow);
  else
    TdlgGrid::Execute(cols, text, title, fAllow);
}

QString TfraCompVwr::EstimatorInput() const {
  QStringList lines;
  for (int i = 0; i < fList->Count(); ++i) {
    const TQelFeComponent* comp = fList->Comp(i, 1);
    if (!comp) continue;
    QString key = comp->UID();
    // The row index is padded to four digits, so row 7 without a UID becomes "NoUID-0007". This
    // keeps the keys of such rows apart from each other.
    if (key.isEmpty()) key = u"NoUID-"_s + QStringLiteral("%1").arg(i, 4, 10, QChar(u'0'));
    // Rows whose active child count is zero are left out, so the input may be empty even when the
    // list is not.
    const int n = fList->List().ActiveChildCount(i);
    if (n > 0)
      lines << key + u'=' + comp->ManufName() + u' ' + comp->ManufPN() + u'|' + QString::number(n);
  }
  return lines.join(u"\r\n"_s);
}

// The product lookup and the estimator both run inside the try block, so an Exception from either
// ends up as an error message instead of leaving the click handler.
void TfraCompVwr::btnPriceClick() {
  try {
    const QString input = EstimatorInput();
    const int32_t id = requireProductBackend().GetProductId(fProdNr);
    QString result;  // the estimator's summary is not used here
    if (estimatorOpener())
      estimatorOpener()(input, id, result, fQtys);
    else
      TdlgOctopartOffers::Execute(input, id, result, fQtys);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

#include "moc_fraCompVwr.cpp"
