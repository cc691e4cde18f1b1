/*
 * Lets the user pick an address, or a contact person under it, from a two-level tree, either laid
 * over the cart or inside a modal dialog. ShowFrame and LoadFrame store the mode and fill the
 * tree; a selection then writes the two ids and decides whether Save is enabled. Save and Cancel
 * both end in OnCloseFrame, and the owner tells them apart by the ids, which Cancel has set to 0.
 * Adding 4 to a mode asks for the inactive entries as well, so the base mode is the value modulo
 * 4.
 */
#include "orders/fraAddress.h"

#include "orders/AddressTree.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kImage = 16;
constexpr int kFrameWidth = 527;

// The "shipped" picture: a parcel.
QPixmap shippedImage() {
  QPixmap pm(kImage, kImage);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x6B, 0x4A, 0x1E), 1));
  p.setBrush(QColor(0xC8, 0x93, 0x4E));
  p.drawRect(QRectF(1.5, 4.5, 13, 10));
  p.drawLine(QPointF(1.5, 7.5), QPointF(14.5, 7.5));
  p.setPen(QPen(QColor(0xF2, 0xE2, 0xC4), 2));
  p.drawLine(QPointF(8, 4.5), QPointF(8, 14.5));
  return pm;
}

// The "quoted" picture: a sheet with lines of text.
QPixmap quotedImage() {
  QPixmap pm(kImage, kImage);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(QColor(0x33, 0x55, 0x88), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2.5, 0.5, 11, 15));
  for (int y = 4; y <= 12; y += 3) p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
  return pm;
}

}  // namespace

TfraAddress::TfraAddress(TdmBrowserZIV& browser, QWidget* owner)
    : QWidget(owner), fBrowser(browser) {
  setAutoFillBackground(true);  // it lies over the cart's list
  resize(kFrameWidth, 377);
  auto* layout = new QVBoxLayout(this);
  tree = new QTreeWidget(this);
  tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address/Title")});
  tree->header()->resizeSection(0, 200);
  tree->header()->resizeSection(1, 300);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(tree, 1);
  auto* bottom = new QVBoxLayout;
  lblWarning =
      new QLabel(QStringLiteral("You must select a contact person for a shipping address"), this);
  lblWarning->setStyleSheet(warningStyleSheet(palette()));
  lblWarning->hide();
  bottom->addWidget(lblWarning);
  auto* row = new QHBoxLayout;
  chkInactive = new QCheckBox(QStringLiteral("Show inactive addresses and contact persons"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnSave = new QPushButton(QStringLiteral("Save"), this);
  btnSave->setEnabled(false);
  row->addWidget(chkInactive);
  row->addStretch();
  row->addWidget(btnCancel);
  row->addWidget(btnSave);
  bottom->addLayout(row);
  layout->addLayout(bottom);
  hide();

  // The ids are zeroed before the signal goes out, because the owner reads them while handling it.
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    fAddrID = 0;
    fAttID = 0;
    emit OnCloseFrame();
  });
  connect(btnSave, &QPushButton::clicked, this, [this] { emit OnCloseFrame(); });
  // With the box ticked, mode 1 is filled as 5 while fMode itself stays 1, so unticking returns to
  // the base list. The ids are passed by value: fill can reset the fields and still search for the
  // earlier choice.
  connect(chkInactive, &QCheckBox::toggled, this, [this](bool on) {
    fill(on && fMode < 4 ? fMode + 4 : fMode, fAddrID, fAttID);
    UpdateSelection(tree->currentItem());
  });
  connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (selected.isEmpty()) {
      fAddrID = 0;
      fAttID = 0;
      btnSave->setEnabled(false);
    } else {
      UpdateSelection(selected.first());
    }
  });
}

// Widens the icon area to 34 by 16 pixels, two pictures with a gap of 2, once per frame.
void TfraAddress::setIcons() {
  if (fInit) return;
  tree->setIconSize(QSize(2 * kImage + 2, kImage));
  fInit = true;
}

void TfraAddress::ShowFrame(int mode, int right, int height, int32_t addrId, int32_t attId) {
  fMode = mode;
  setIcons();
  // right is its last column; in a narrow cart it gets narrower rather than cover the order panel.
  const int w = std::clamp(right + 1, 1, kFrameWidth);
  // With right at 599 the width is 527 and the left edge 73; with right at 399 the frame shrinks
  // to 400 and starts at 0.
  setGeometry(right + 1 - w, 0, w, height);
  show();
  tree->clear();
  raise();
  // Unticking would otherwise run the toggled handler and fill the tree an extra time before the
  // fill below.
  const QSignalBlocker block(chkInactive);
  chkInactive->setChecked(false);
  fill(mode, addrId, attId);
  UpdateSelection(tree->currentItem());
}

void TfraAddress::LoadFrame(int mode, int32_t addrId, int32_t attId) {
  fMode = mode;
  setIcons();
  const QSignalBlocker block(chkInactive);
  chkInactive->setChecked(false);
  fill(mode, addrId, attId);
  UpdateSelection(tree->currentItem());
}

// Goes through the Cancel button, so hiding from outside drops the choice and raises OnCloseFrame
// just as the user's own cancel does.
void TfraAddress::HideFrame() {
  btnCancel->click();
}

void TfraAddress::fill(int mode, int32_t addrId, int32_t attId) {
  tree->setUpdatesEnabled(false);
  // The guard turns painting back on even when reading the addresses raises an exception.
  auto resume = qScopeGuard([this] { tree->setUpdatesEnabled(true); });
  {
    const QSignalBlocker block(tree);  // clearing is no unselect by the user
    tree->clear();
  }
  // Reset before the table is read: after an exception the fields hold no choice.
  fAddrID = 0;
  fAttID = 0;
  const TAddressTree model = BuildAddressTree(AddressTable(fBrowser), mode, addrId, attId);
  static const QPixmap shipped = shippedImage(), quoted = quotedImage();
  QTreeWidgetItem* wantedAddr = nullptr;
  QTreeWidgetItem* wantedAtt = nullptr;
  for (size_t i = 0; i < model.Addresses.size(); ++i) {
    const TAddressNode& a = model.Addresses[i];
    auto* node = new QTreeWidgetItem(tree, {a.Name, a.Detail});
    node->setData(0, Qt::UserRole, a.Id);
    if (a.Delivery || a.Invoice) {
      // Both pictures go into one icon: the parcel at x 0 and the sheet at 18, or the sheet alone
      // at 0.
      QPixmap images(2 * kImage + 2, kImage);
      images.fill(Qt::transparent);
      QPainter p(&images);
      int x = 0;
      if (a.Delivery) {
        p.drawPixmap(x, 0, shipped);
        x += kImage + 2;
      }
      if (a.Invoice) p.drawPixmap(x, 0, quoted);
      // The painter must let go of the pixmap before an icon is made from it.
      p.end();
      node->setIcon(0, QIcon(images));
    }
    node->setToolTip(0, a.Delivery && a.Invoice ? QStringLiteral("Shipments and invoices")
                        : a.Delivery            ? QStringLiteral("Shipments")
                        : a.Invoice             ? QStringLiteral("Invoices")
                                                : QString());
    if (a.Grey)
      for (int c : {0, 1}) node->setForeground(c, tree->palette().color(QPalette::Disabled, QPalette::Text));
    if (int(i) == model.WantedAddress) wantedAddr = node;
    for (size_t k = 0; k < a.Children.size(); ++k) {
      const TAddressNode& att = a.Children[k];
      auto* child = new QTreeWidgetItem(node, {att.Name, att.Detail});
      child->setData(0, Qt::UserRole, att.Id);
      if (att.Grey)
        for (int c : {0, 1}) child->setForeground(c, tree->palette().color(QPalette::Disabled, QPalette::Text));
      // The contact is matched only under the wanted address, since WantedContact is an index into
      // that address's children.
      if (int(i) == model.WantedAddress && int(k) == model.WantedContact) wantedAtt = child;
    }
  }
  if (wantedAddr) wantedAddr->setExpanded(true);
  if (QTreeWidgetItem* chosen = wantedAtt ? wantedAtt : wantedAddr) {
    tree->setCurrentItem(chosen);
    tree->scrollToItem(chosen);
  } else {
    tree->setCurrentItem(nullptr);
    tree->clearSelection();
  }
}

// Derives the warning, the Save button and the ids from the selected node, where a node with a
// parent is a contact. In a shipping mode (1 or 5) an address alone shows the warning and keeps
// Save disabled; in the others it can be saved with contact id 0. Without a selected node the ids
// stay untouched, which suits callers that have just run fill and had them reset.
void TfraAddress::UpdateSelection(QTreeWidgetItem* node) {
  if (node && !node->isSelected()) node = nullptr;
  const bool contact = node && node->parent();
  const bool shipping = fMode % 4 == 1;
  lblWarning->setVisible(shipping && node && !contact);
  btnSave->setEnabled(node && (!shipping || contact));
  if (!node) return;
  if (contact) {
    fAddrID = node->parent()->data(0, Qt::UserRole).toInt();
    fAttID = node->data(0, Qt::UserRole).toInt();
  } else {
    fAddrID = node->data(0, Qt::UserRole).toInt();
    fAttID = 0;
  }
}

bool TdlgAddress::Execute(
    TdmBrowserZIV& browser, int mode, int32_t& addrId, int32_t& attId, QWidget* parent) {
  TdlgAddress dlg(browser, parent);
  dlg.fra->LoadFrame(mode, addrId, attId);
  if (dlg.exec() != QDialog::Accepted) return false;
  addrId = dlg.fra->AddrID();
  attId = dlg.fra->AttID();
  return true;
}

TdlgAddress::TdlgAddress(TdmBrowserZIV& browser, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select address and contact person"));
  resize(527, 377);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fra = new TfraAddress(browser, this);
  fra->setAutoFillBackground(false);
  layout->addWidget(fra);
  // The frame hid itself in its constructor, and an explicitly hidden child stays hidden when its
  // dialog opens.
  fra->show();
  // A choice closes with OK, "Cancel" (ids 0) with Cancel.
  connect(fra, &TfraAddress::OnCloseFrame, this,
          [this] { done(fra->AddrID() > 0 ? Accepted : Rejected); });
}

#include "moc_fraAddress.cpp"
