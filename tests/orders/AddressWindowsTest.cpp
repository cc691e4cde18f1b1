// The address chooser offscreen against the local server: what each purpose lets the user save,
// the inactive entries, the modal dialog, and the options dialog's order defaults that the cart
// starts from.
#include "backend/LoggedInServerTest.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/CartCommands.h"
#include "orders/fraAddress.h"
#include "orders/fraCart.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "pricing/trnBusDoc.h"
#include "widgets/DocumentRegistry.h"
#include "widgets/dlgTQOptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

QTreeWidgetItem* item(QTreeWidget* tree, const QString& name) {
  const QList<QTreeWidgetItem*> found =
      tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
  return found.isEmpty() ? nullptr : found.first();
}

// The address node of an id (the demo company's addresses share their name).
QTreeWidgetItem* address(QTreeWidget* tree, int id) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) return tree->topLevelItem(i);
  return nullptr;
}

QStringList addressIds(QTreeWidget* tree) {
  QStringList ids;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    ids << tree->topLevelItem(i)->data(0, Qt::UserRole).toString();
  return ids;
}

// Answers the next modal address dialog: selects the named node and saves, or cancels. Polls,
// since the dialog first fills its tree from the server (whose wait runs timers too).
void answerAddressDialog(const QString& choose, bool* seen = nullptr) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, choose, seen] {
    auto* dlg = qobject_cast<TdlgAddress*>(QApplication::activeModalWidget());
    if (!dlg) {
      if (++*tries > 1000) poll->deleteLater();  // never came: the test fails on its result
      return;
    }
    poll->stop();
    poll->deleteLater();
    if (seen) *seen = dlg->windowTitle() == u"Select address and contact person";
    if (QTreeWidgetItem* node = choose.isEmpty() ? nullptr : item(dlg->fra->tree, choose))
      dlg->fra->tree->setCurrentItem(node);
    if (choose.isEmpty() || !dlg->fra->btnSave->isEnabled())
      dlg->fra->btnCancel->click();
    else
      dlg->fra->btnSave->click();
  });
  poll->start();
}

class AddressServerTest : public ServerSuiteTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    access = connect(QStringLiteral("demo"));
    browser = std::make_unique<TdmBrowserZIV>(*access);
  }
  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<TdmBrowserZIV> browser;
};


}  // namespace

TEST_F(AddressServerTest, FrameOffersWhatEachPurposeMaySave) {
  TfraAddress fra(*browser);
  QTreeWidget* tree = fra.tree;

  // Ship to: active delivery addresses with their active contact persons; nothing wanted.
  fra.LoadFrame(1, 0, 0);
  EXPECT_EQ(addressIds(tree), QStringList({QStringLiteral("10"), QStringLiteral("11")}));
  EXPECT_FALSE(item(tree, QStringLiteral("Olaf Old")));
  EXPECT_FALSE(fra.btnSave->isEnabled());
  EXPECT_FALSE(address(tree, 10)->icon(0).isNull());  // "shipped" and "quoted"
  tree->setCurrentItem(address(tree, 10));
  EXPECT_FALSE(fra.lblWarning->isHidden());
  EXPECT_FALSE(fra.btnSave->isEnabled());
  tree->setCurrentItem(item(tree, QStringLiteral("Vera Viewer")));
  EXPECT_TRUE(fra.lblWarning->isHidden());
  ASSERT_TRUE(fra.btnSave->isEnabled());
  EXPECT_EQ(fra.AddrID(), 10);
  EXPECT_EQ(fra.AttID(), 51);

  // The inactive ones come in grey, and the choice stays.
  fra.chkInactive->setChecked(true);
  EXPECT_EQ(addressIds(tree),
            QStringList({QStringLiteral("12"), QStringLiteral("10"), QStringLiteral("11")}));
  ASSERT_TRUE(item(tree, QStringLiteral("Olaf Old")));
  EXPECT_EQ(item(tree, QStringLiteral("Olaf Old"))->foreground(0).color(), QColor(Qt::gray));
  EXPECT_EQ(address(tree, 12)->foreground(1).color(), QColor(Qt::gray));
  EXPECT_NE(address(tree, 10)->foreground(0).color(), QColor(Qt::gray));
  EXPECT_EQ(tree->currentItem(), item(tree, QStringLiteral("Vera Viewer")));
  EXPECT_EQ(fra.AttID(), 51);
  EXPECT_TRUE(fra.btnSave->isEnabled());

  // Invoice to: an address alone will do; the wanted address is selected and opened.
  fra.LoadFrame(2, 14, 0);
  EXPECT_FALSE(fra.chkInactive->isChecked());
  EXPECT_EQ(addressIds(tree), QStringList({QStringLiteral("10"), QStringLiteral("14")}));
  EXPECT_EQ(tree->currentItem(), address(tree, 14));
  EXPECT_TRUE(address(tree, 14)->isExpanded());
  EXPECT_TRUE(fra.btnSave->isEnabled());
  EXPECT_TRUE(fra.lblWarning->isHidden());
  EXPECT_EQ(fra.AddrID(), 14);
  EXPECT_EQ(fra.AttID(), 0);

  // A wanted pair finds its contact only under its own address.
  fra.LoadFrame(1, 10, 50);
  EXPECT_EQ(tree->currentItem(), item(tree, QStringLiteral("Dana Demo")));
  EXPECT_TRUE(address(tree, 10)->isExpanded());
  fra.LoadFrame(1, 11, 50);
  EXPECT_TRUE(tree->selectedItems().isEmpty() ||
              tree->selectedItems().first() == address(tree, 11));
  EXPECT_FALSE(fra.btnSave->isEnabled());
  fra.LoadFrame(1, 13, 50);  // an invoice-only address: not offered for shipping
  EXPECT_TRUE(tree->selectedItems().isEmpty());
  EXPECT_FALSE(fra.btnSave->isEnabled());

  // "Cancel" reports no choice.
  fra.LoadFrame(1, 10, 50);
  int closed = 0;
  QObject::connect(&fra, &TfraAddress::OnCloseFrame, [&] { ++closed; });
  fra.btnCancel->click();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(fra.AddrID(), 0);
  EXPECT_EQ(fra.AttID(), 0);
}

TEST_F(AddressServerTest, DialogGivesTheSavedPairAndCancelKeepsTheCallers) {
  int32_t addr = 10, att = 50;
  bool seen = false;
  answerAddressDialog(QStringLiteral("Lars Lager"), &seen);
  ASSERT_TRUE(TdlgAddress::Execute(*browser, 1, addr, att));
  EXPECT_TRUE(seen);
  EXPECT_EQ(addr, 11);
  EXPECT_EQ(att, 52);
  answerAddressDialog(QString());
  EXPECT_FALSE(TdlgAddress::Execute(*browser, 1, addr, att));
  EXPECT_EQ(addr, 11);
  EXPECT_EQ(att, 52);
}

// The options dialog stores the pair chosen in the address dialog; the cart starts from it.
TEST_F(AddressServerTest, OptionsChooseTheCartsDefaultShipPair) {
  ASSERT_EQ(dmAccessZIV, access.get());  // the program's connection, as in the main window
  DocumentRegistry registry;
  RegisterCartCommands(registry);
  const QString ini = ConfigIniPath();
  QFile::remove(ini);
  {
    TdlgTQOptions options(ini, nullptr);
    ASSERT_TRUE(options.orderBox());
    EXPECT_EQ(options.shipLabel()->text(), QStringLiteral("Your own address"));
    answerAddressDialog(QStringLiteral("Lars Lager"));
    options.chooseOrderAddress(1);
    EXPECT_TRUE(options.shipLabel()->text().contains(QStringLiteral("Lagerveien 7")))
        << options.shipLabel()->text().toStdString();
    options.save();
  }
  const TIniFile file(ini);
  EXPECT_EQ(file.ReadInteger(QStringLiteral("Order"), QStringLiteral("ShipAddr"), 0), 11);
  EXPECT_EQ(file.ReadInteger(QStringLiteral("Order"), QStringLiteral("ShipAtt"), 0), 52);
  EXPECT_EQ(file.ReadInteger(QStringLiteral("Order"), QStringLiteral("InvAddr"), -1),
            -1);  // untouched: not written

  TBackendBusDocServices docs(*access, *browser);
  TfraCart cart(*access, *browser, docs);
  cart.Init();
  EXPECT_EQ(cart.ShipAttID(), 52);
  EXPECT_EQ(cart.InvAttID(), 50);  // the ordering person's own
  EXPECT_TRUE(cart.lblShipTo->text().contains(QStringLiteral("Lagerveien 7")));
  QFile::remove(ini);
}
