/*
 * Lets the user pick a material from a paged web catalogue. Showing the dialog starts a short
 * timer, which runs the load: pages are fetched one after another into FMatls until the server's
 * answer marks the end, then the tree is filled from that list. Tree items hold only an index into
 * FMatls, so the list and the tree must stay in step for the choice to be read back. fLoading and
 * the wait cursor are set together at the start and released together, either when the tree is
 * filled or when the load fails.
 */
#include "specs/dlgCircuitDataMatl.h"

#include "platform/Json.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "specs/CircuitDataCatalogue.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace cdcatalogue;

namespace {
const QString kCaption = u"CircuitData material database"_s;
constexpr int kTimeoutMs = 60000;
}  // namespace

bool TdlgCircuitDataMatl::Execute(TCBDMatl& m, TCBDLayerStyle s) {
  TCDMatlStyle function;
  // Asked before the dialog is built, so a layer style without catalogue materials costs no
  // request.
  if (!CatalogueFunction(s, function)) {
    ShowMsg(u"No materials of this type available"_s, MsgKind::Information);
    return false;
  }
  TdlgCircuitDataMatl dlg(QApplication::activeWindow());
  dlg.SetStyle(s);
  if (dlg.exec() != QDialog::Accepted) return false;
  m = dlg.MatlRec();
  return true;
}

TdlgCircuitDataMatl::TdlgCircuitDataMatl(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kCaption);
  resize(980, 560);
  elt = new QTreeWidget(this);
  elt->setColumnCount(8);
  elt->setHeaderLabels({u"Name"_s, u"Manufacturer"_s, u"IPC slash sheets"_s, u"Min Tg"_s, u"Er (Dk)"_s, u"CTI"_s,
                        u"Hal-free"_s, u"Remarks"_s});
  elt->header()->resizeSection(0, 260);
  elt->header()->resizeSection(1, 150);
  elt->header()->resizeSection(2, 110);
  for (int c = 3; c <= 6; ++c) elt->header()->resizeSection(c, 60);
  pnlBottom = new QLabel(u"  Retrieving data from CircuitData..."_s, this);
  bar = new QProgressBar(this);
  bar->setRange(0, 40);
  bar->setValue(0);
  bar->setTextVisible(false);
  btnOK = new QPushButton(u"OK"_s, this);
  btnOK->setDefault(true);
  btnOK->setEnabled(false);
  btnCancel = new QPushButton(u"Cancel"_s, this);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(pnlBottom, 1);
  bottom->addWidget(bar);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  auto* box = new QVBoxLayout(this);
  box->addWidget(elt, 1);
  box->addLayout(bottom);
  fNet = new QNetworkAccessManager(this);
  fNet->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  tim = new QTimer(this);
  // A single short delay lets the window appear before loading begins.
  tim->setSingleShot(true);
  tim->setInterval(300);
  connect(tim, &QTimer::timeout, this, [this] { Load(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TdlgCircuitDataMatl::reject);
  connect(elt, &QTreeWidget::currentItemChanged, this, [this] { eltFocus(); });
  fBase = MaterialsCatalogueBase();
}

TdlgCircuitDataMatl::~TdlgCircuitDataMatl() = default;

void TdlgCircuitDataMatl::SetStyle(TCBDLayerStyle s) {
  FStyle = s;
  FPage = 1;
  setWindowTitle(kCaption + u": "_s + CatalogueStyleText(s));
}

void TdlgCircuitDataMatl::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing the dialog again after hiding it must not start a second load.
  if (!fStarted) {
    fStarted = true;
    tim->start();
  }
}

void TdlgCircuitDataMatl::reject() {
  if (fLoading) {  // the loading loop ends the dialog once the page in flight is given up
    fCancelled = true;
    // Aborting makes the reply emit finished, which ends the wait in fetch; Load then sees
    // fCancelled and closes the dialog.
    if (fReply) fReply->abort();
    return;
  }
  QDialog::reject();
}

bool TdlgCircuitDataMatl::fetch(int32_t page, QByteArray& body, QString& error) {
  ++fRequests;
  QNetworkRequest request{QUrl(MaterialsPageUrl(fBase, page))};
  request.setTransferTimeout(kTimeoutMs);
  fReply = fNet->get(request);
  const std::unique_ptr<QNetworkReply> owner(fReply);
  // Declared after owner, so it runs first on every return: fReply is null before the reply is
  // deleted, and reject never aborts a dead one.
  const auto clear = qScopeGuard([this] { fReply = nullptr; });
  bool tooLarge = false;
  connect(fReply, &QNetworkReply::downloadProgress, this, [&](qint64 received, qint64 total) {
    // The total is -1 when the server gives no length, so the bytes received are checked as well.
    if (received > TCDMatls::kMaxPageBytes || total > TCDMatls::kMaxPageBytes) {
      tooLarge = true;
      fReply->abort();
    }
  });
  QEventLoop loop;
  connect(fReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply that has already finished emits no further signal, and waiting for one would never
  // end.
  if (!fReply->isFinished()) loop.exec();  // the window stays usable: Cancel aborts the reply
  // Tested before the reply's own error, because the abort sets one too and its text would hide
  // the real reason.
  if (tooLarge) {
    error = u"A page of the materials catalogue is larger than %1 MB"_s.arg(TCDMatls::kMaxPageBytes >> 20);
    return false;
  }
  if (fReply->error() != QNetworkReply::NoError) {
    error = fReply->errorString();
    return false;
  }
  body = fReply->readAll();
  return true;
}

// Common exit of a load that does not succeed. The state and cursor are reset before the message
// opens, since the message box runs its own event loop. An empty message, as after Cancel, closes
// the dialog silently.
void TdlgCircuitDataMatl::failed(const QString& message, bool error) {
  fLoading = false;
  QApplication::restoreOverrideCursor();
  if (!message.isEmpty()) ShowMsg(message, error ? MsgKind::Error : MsgKind::Information);
  QDialog::reject();
}

void TdlgCircuitDataMatl::Load() {
  tim->stop();
  // The event loop in fetch can deliver another call while a page is awaited; it must not start a
  // second run over the same members.
  if (fLoading) return;
  fLoading = true;
  fCancelled = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fMsgs.clear();
  for (FPage = 1; FPage <= kMaxCataloguePages; ++FPage) {
    QByteArray body;
    QString error;
    const bool ok = fetch(FPage, body, error);
    // Checked before ok, because a cancelled fetch also returns false and would otherwise be
    // reported as a server error.
    if (fCancelled) return failed({}, false);
    if (!ok)
      return failed(u"An error occurred while receiving data from the CircuitData server:\r\n"_s + error, true);
    const QString text = QString::fromUtf8(body);
    QString detail;
    const CatalogueAnswer kind = ClassifyCatalogueAnswer(text, detail);
    // The normal way out of the loop: the answer after the last page says so, and no page count is
    // known beforehand.
    if (kind == CatalogueAnswer::End) {
      fillTree();
      return;
    }
    if (kind != CatalogueAnswer::Page)
      return failed(CatalogueAnswerMessage(kind, text, detail), kind != CatalogueAnswer::NoMatch);
    pnlBottom->setText(u"   "_s + IntToStr(FPage) + u" pages retrieved"_s);
    // The bar has 40 steps and simply stays full when there are more pages.
    bar->setValue(std::min(FPage, bar->maximum()));
    try {
      FMatls.Create(text, FPage == 1, fMsgs);
    } catch (const ECDMatlLimit& e) {
      return failed(e.Message(), true);
    } catch (const EJsonError&) {
      return failed(CatalogueAnswerMessage(CatalogueAnswer::Unrecognized, text, {}), true);
    }
  }
  // Reached only when none of the permitted pages brought the end answer; a partial list is not
  // offered.
  failed(u"The CircuitData server sent more than %1 pages; the catalogue was not loaded."_s.arg(kMaxCataloguePages), true);
}

void TdlgCircuitDataMatl::ShowMaterials(TCDMatls matls) {
  FMatls = std::move(matls);
  // fillTree clears fLoading and restores one override cursor at its end, so both are set here to
  // keep the pair balanced.
  fLoading = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fillTree();
}

void TdlgCircuitDataMatl::fillTree() {
  TCDMatlStyle function = cdmDielectric;
  CatalogueFunction(FStyle, function);
  const std::vector<CatalogueRow> rows = CatalogueRows(FMatls, function);
  elt->setUpdatesEnabled(false);
  elt->clear();
  QHash<QString, QTreeWidgetItem*> roots;
  QList<QTreeWidgetItem*> order;
  const int start = bar->value();
  int done = 0;
  for (const CatalogueRow& row : rows) {
    // The lookup inserts a null pointer for a new group, and the reference lets the new root be
    // stored in place. QHash has no order, so order keeps the groups as they first appear.
    QTreeWidgetItem*& root = roots[row.Group];
    if (!root) {
      root = new QTreeWidgetItem(QStringList{row.Group});
      order << root;
    }
    auto* item = new QTreeWidgetItem(root, QStringList{row.Name, row.Manufacturer, row.Sheets, row.TgMin, row.Dk,
                                                       row.CTI, row.HalFree, row.Remarks});
    // The position in FMatls, by which MatlRec finds the material again.
    item->setData(0, Qt::UserRole, row.Index);
    item->setToolTip(0, row.Hint.trimmed());
    // Filling uses what the page count left of the bar: from 20 of 40, row 500 of 1000 moves it to
    // 20 + 20 * 500 / 1000 = 30.
    if (++done % 500 == 0) bar->setValue(start + (bar->maximum() - start) * done / int(rows.size()));
  }
  // The counts are final only once all rows are placed.
  for (QTreeWidgetItem* root : order)
    root->setText(0, root->text(0) + u"   ("_s + IntToStr(root->childCount()) + u" items)"_s);
  elt->addTopLevelItems(order);
  elt->setUpdatesEnabled(true);
  bar->setValue(0);
  fLoading = false;
  QApplication::restoreOverrideCursor();
  if (!fMsgs.isEmpty()) {
    fMsgs.removeDuplicates();
    ShowMsg(fMsgs.join(u"\r\n"_s), MsgKind::Warning);
  }
}

void TdlgCircuitDataMatl::eltFocus() {
  const QTreeWidgetItem* item = elt->currentItem();
  // Group rows have no parent and cannot be chosen; OK is enabled only for a material below one.
  btnOK->setEnabled(item && item->parent() && item->childCount() == 0);
}

TCBDMatl TdlgCircuitDataMatl::MatlRec() const {
  const QTreeWidgetItem* item = elt->currentItem();
  // Same test as in eltFocus, so without a chosen material the caller gets a cleared record rather
  // than a lookup with a bad index.
  if (!item || !item->parent() || item->childCount() > 0) {
    TCBDMatl m;
    m.Clear();
    return m;
  }
  return CatalogueMatlRec(FMatls.Items(item->data(0, Qt::UserRole).toInt()), FStyle);
}

#include "moc_dlgCircuitDataMatl.cpp"
