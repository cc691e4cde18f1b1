#include "backend/FakeAnswer.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/ScriptedMessages.h"
#include "server/ServerProcess.h"
#include "specs/ConnRules.h"
#include "specs/dlgConnChooser.h"
#include "specs/fraConnChooser.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

TEST(ConnChooserFrame, DropDownsBuildNameAndDescription) {
  TfraConnChooser f;
  int changes = 0;
  QObject::connect(&f, &TfraConnChooser::OnProdChange, [&] { ++changes; });
  f.Load(u"Pin header"_s, u"Pins=10=10 pins|20=20 pins\r\nPlating=G\r\n{0}Length=5=5 mm|6=6 mm{}7=7 mm|8=8 mm"_s,
         u"Contacts: brass\r\nDatasheet: https://example.com/h.pdf"_s, QString());
  ASSERT_EQ(f.Panels().size(), 3u);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(f.Panels()[0]->isVisibleTo(&f));
  EXPECT_FALSE(f.Panels()[1]->isVisibleTo(&f));
  EXPECT_EQ(f.Panels()[0]->lbl->text(), u"Pins"_s);
  EXPECT_EQ(f.ProdName(), u"10 G 5"_s);
  EXPECT_EQ(f.DescriptionText(), u"Pins: 10 pins\r\nLength: 5 mm\r\nContacts: brass\r\nDatasheet: https://example.com/h.pdf"_s);
  EXPECT_TRUE(f.memText->toHtml().contains(u"href=\"https://example.com/h.pdf\""_s));
  f.Panels()[0]->cmb->setCurrentIndex(1);  // as the user picks it
  EXPECT_EQ(f.Panels()[2]->cmb->itemText(0), u"7 mm"_s);
  EXPECT_EQ(f.ProdName(), u"20 G 7"_s);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(f.pnlPrice->isVisibleTo(&f));  // an empty price example hides its panel
  f.SetPrice(u"10 pcs: 12 NOK"_s);  // one line is shown too, one label line shorter than two
  EXPECT_TRUE(f.pnlPrice->isVisibleTo(&f));
  const int oneLine = f.pnlPrice->maximumHeight();
  f.SetPrice(u"10 pcs: 12 NOK\r\n100 pcs: 90 NOK"_s);
  EXPECT_TRUE(f.pnlPrice->isVisibleTo(&f));
  EXPECT_EQ(f.pnlPrice->maximumHeight() - oneLine, f.lblPrice->sizeHint().height());
  EXPECT_TRUE(f.ProdNr().isEmpty());
  f.SetProdNr(u" CONN0042 "_s);
  EXPECT_EQ(f.ProdNr(), u"CONN0042"_s);
  f.Clear();
  EXPECT_TRUE(f.Panels().empty());
  EXPECT_TRUE(f.ProdName().isEmpty());
  EXPECT_TRUE(f.ProdNr().isEmpty());
}

namespace {

// The contacts a picture shows, counted as a person would: each separate spot of the contacts'
// colour (gold pins, grey screw heads) is one, and spots whose centres lie level form a row. The
// number of spots in each row, top to bottom.
// The colour of the connector's body: the first pixel that is not the white round it, going in
// from the picture's corner.
QColor bodyColour(const QImage& picture) {
  for (int i = 0; i < std::min(picture.width(), picture.height()); ++i)
    if (const QColor c = picture.pixelColor(i, i); c.lightness() < 230) return c;
  return {};
}

bool anyGold(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (const QColor c = image.pixelColor(x, y); c.red() > 150 && c.red() - c.blue() > 100) return true;
  return false;
}

std::vector<int> contactSpots(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const auto gold = [&image](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    const bool goldPin = c.red() > 150 && c.green() > 100 && c.blue() < 90 && c.red() - c.blue() > 100;
    const bool screw = c.red() > 120 && c.red() < 200 && std::abs(c.red() - c.green()) < 12 &&
                       std::abs(c.red() - c.blue()) < 12;
    return goldPin || screw;
  };
  std::vector<std::vector<bool>> seen(size_t(image.width()), std::vector<bool>(size_t(image.height())));
  std::vector<int> centres;  // the y of each spot's centre
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (seen[size_t(x)][size_t(y)] || !gold(x, y)) continue;
      std::vector<QPoint> todo{{x, y}};
      seen[size_t(x)][size_t(y)] = true;
      int64_t sumY = 0, n = 0;
      while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        sumY += p.y();
        ++n;
        for (const QPoint q : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
          if (q.x() < 0 || q.y() < 0 || q.x() >= image.width() || q.y() >= image.height()) continue;
          if (seen[size_t(q.x())][size_t(q.y())] || !gold(q.x(), q.y())) continue;
          seen[size_t(q.x())][size_t(q.y())] = true;
          todo.push_back(q);
        }
      }
      if (n >= 4) centres.push_back(int(sumY / n));
    }
  }
  std::sort(centres.begin(), centres.end());
  std::vector<int> rows;
  int last = -100;
  for (int y : centres) {
    if (y - last > 3) rows.push_back(0);
    ++rows.back();
    last = y;
  }
  return rows;
}

class ConnChooserServer : public ServerSuite {
protected:
  void login(const QString& user) {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    access = std::make_unique<TdmAccessZIV>();
    access->SetServerUrl(server->Url());
    access->SetTimeoutMs(20000);
    access->Login(user, kDemoPassword);
  }
  void TearDown() override { access.reset(); }

  // Runs one statement on the server's database; the first column of its first row.
  static QString sql(const QString& statement) {
    QString first;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"conn-sql"_s);
      db.setDatabaseName(server->DbPath());
      EXPECT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
      if (q.next()) first = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(u"conn-sql"_s);
    return first;
  }

  static void setSequence(int id, int next) {
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"conn-seq"_s);
    db.setDatabaseName(server->DbPath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(u"UPDATE sequences SET next = %1 WHERE id = %2"_s.arg(next).arg(id)));
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"conn-seq"_s);
  }

  // The leaf of the 2.54 mm through-hole header.
  static QTreeWidgetItem* header254(TdlgConnChooser& d) {
    for (QTreeWidgetItemIterator it(d.elt); *it; ++it)
      if ((*it)->text(4).startsWith(u"Pin header, 2.54 pitch, THT"_s)) return *it;
    return nullptr;
  }

  std::unique_ptr<TdmAccessZIV> access;
};

}  // namespace

TEST_F(ConnChooserServer, CataloguePricesAndBuys) {
  login(u"demo"_s);
  TdlgConnChooser d;
  // The catalogue loads after the show: a server call's wait inside it ran deferred deletions of
  // widgets being shown.
  QPointer<QWidget> dropped = new QWidget(&d);
  dropped->deleteLater();
  d.show();
  EXPECT_TRUE(dropped) << "an event loop ran while the dialog was being shown";
  EXPECT_EQ(d.elt->topLevelItemCount(), 0);
  QCoreApplication::processEvents();
  ASSERT_TRUE(d.HasPriceList());
  EXPECT_EQ(d.Currency(), u"NOK"_s);
  ASSERT_EQ(d.elt->topLevelItemCount(), 2);
  EXPECT_EQ(d.elt->topLevelItem(0)->text(0), u"Pin header"_s);
  EXPECT_EQ(d.elt->topLevelItem(0)->child(1)->text(0), u"2.54"_s);
  EXPECT_EQ(d.elt->topLevelItem(0)->child(1)->child(0)->text(0), u"THT"_s);
  QTreeWidgetItem* leaf = header254(d);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->text(0), u"straight"_s);  // class, pitch and mounting are the tree's levels
  // At 1280 x 800 every leaf's caption and description reads whole, in sight without scrolling.
  d.resize(1280, 800);
  QCoreApplication::processEvents();
  for (QTreeWidgetItemIterator it(d.elt); *it; ++it) {
    for (int c : {0, 4}) {
      const QRect cell = d.elt->visualItemRect(*it).intersected(QRect(d.elt->header()->sectionViewportPosition(c), 0,
                                                                      d.elt->header()->sectionSize(c), 1 << 16));
      const int needs = d.elt->fontMetrics().horizontalAdvance((*it)->text(c));
      EXPECT_GE(cell.width(), needs) << (*it)->text(c).toStdString();
      EXPECT_LE(cell.right(), d.elt->viewport()->width()) << (*it)->text(c).toStdString();
    }
  }
  EXPECT_FALSE(d.actBuy->isEnabled());
  EXPECT_TRUE(d.lblNoPrice->isVisibleTo(&d));
  EXPECT_EQ(d.lblNoPrice->text(), u"No price available\r\nUse the Buy button to request a quotation"_s);
  d.elt->setCurrentItem(leaf);
  EXPECT_TRUE(d.actBuy->isEnabled());
  EXPECT_FALSE(d.img->isHidden());
  EXPECT_EQ(d.fraProd->ProdName(), u"HDR 2.54 1 02 G 85"_s);
  // 20 + 2 x 6, then x 1.4 for gold: 45 RMB per 1000 with the markup; the factory share 45 / 1.3.
  EXPECT_EQ(d.edtFactory->text(), u"35"_s);
  // List 13: 45 RMB at the factory rate 0.1527 is 6.8715 USD, x 1.25 retail is 8.5894, shipping
  // 12; in NOK at the office's 10.6: 218.2476.
  EXPECT_EQ(d.edtPrice->text(), u"218"_s);
  EXPECT_FALSE(d.lblNoPrice->isVisibleTo(&d));
  EXPECT_EQ(d.lblCurrency->text(), u"NOK"_s);
  d.edtQty->setText(u"2000"_s);  // above 1000 the price per piece: 90 RMB
  EXPECT_EQ(d.edtPrice->text(), u"309"_s);
  d.edtQty->setText(u"1000"_s);

  // The picture shows the contacts chosen, not the one count the catalogue's picture was made with.
  const auto contactsShown = [&d] { return contactSpots(d.img->pixmap().toImage()); };
  ASSERT_TRUE(d.img->isVisibleTo(&d));
  EXPECT_EQ(contactsShown(), (std::vector<int>{2}));  // "Single row", "2 pins"
  d.fraProd->Panels()[3]->cmb->setCurrentIndex(4);     // "8 pins"
  EXPECT_EQ(contactsShown(), (std::vector<int>{8}));
  d.fraProd->Panels()[2]->cmb->setCurrentIndex(1);     // "Dual row": "2x2 pins"
  d.fraProd->Panels()[3]->cmb->setCurrentIndex(2);     // "2x5 pins"
  EXPECT_EQ(d.fraProd->Panels()[3]->cmb->currentText(), u"2x5 pins"_s);
  EXPECT_EQ(contactsShown(), (std::vector<int>{5, 5}));
  EXPECT_TRUE(anyGold(d.img->pixmap().toImage()));  // "Gold flash"
  ASSERT_EQ(d.fraProd->Panels()[4]->lbl->text(), u"Plating"_s);
  d.fraProd->Panels()[4]->cmb->setCurrentIndex(1);  // "Tin": silver pins
  EXPECT_EQ(contactsShown(), (std::vector<int>{5, 5}));
  EXPECT_FALSE(anyGold(d.img->pixmap().toImage()));
  for (QTreeWidgetItemIterator it(d.elt); *it; ++it)
    if ((*it)->text(4).startsWith(u"Terminal block"_s)) d.elt->setCurrentItem(*it);
  ASSERT_TRUE(d.fraProd->ProdName().startsWith(u"TB "_s));
  EXPECT_EQ(contactsShown(), (std::vector<int>{2}));  // "2 poles"
  d.fraProd->Panels()[2]->cmb->setCurrentIndex(3);     // "6 poles"
  EXPECT_EQ(contactsShown(), (std::vector<int>{6}));
  const auto housing = [&d] { return bodyColour(d.img->pixmap().toImage()); };
  EXPECT_GT(housing().green(), housing().blue() + 60);  // "Green"
  ASSERT_EQ(d.fraProd->Panels()[3]->lbl->text(), u"Colour"_s);
  d.fraProd->Panels()[3]->cmb->setCurrentIndex(1);  // "Blue"
  EXPECT_GT(housing().blue(), housing().red() + 60);
  EXPECT_GT(housing().blue(), housing().green() + 60);
  d.fraProd->Panels()[3]->cmb->setCurrentIndex(2);  // "Black"
  EXPECT_LT(housing().lightness(), 40);
  EXPECT_EQ(contactsShown(), (std::vector<int>{6}));
  // A connector whose variants name no contacts shows the catalogue's own picture (3 poles).
  const QString tbVariants = sql(u"SELECT variants FROM connectorclasses WHERE id = 4"_s);
  sql(u"UPDATE connectorclasses SET variants = 'Series=TB' || char(13, 10) || 'Colour=GN=Green|BL=Blue' WHERE id = 4"_s);
  d.Reload();
  EXPECT_EQ(contactsShown(), (std::vector<int>{3}));
  sql(u"UPDATE connectorclasses SET variants = '%1' WHERE id = 4"_s.arg(tbVariants));
  d.Reload();
  EXPECT_EQ(contactsShown(), (std::vector<int>{2}));
  d.elt->setCurrentItem(header254(d));
  leaf = header254(d);
  ASSERT_EQ(d.fraProd->ProdName(), u"HDR 2.54 1 02 G 85"_s);

  // The key toggles the factory view for whoever uses the dialog, and back.
  d.ToggleFactory();
  EXPECT_TRUE(d.FactoryView());
  EXPECT_TRUE(d.edtFactory->isVisibleTo(&d));
  EXPECT_EQ(d.edtFactory->text(), u"35"_s);
  EXPECT_FALSE(d.lblCurrency->isVisibleTo(&d));
  EXPECT_EQ(d.lblPrice->text(), u"Fact\r\nPrice"_s);
  d.ToggleFactory();
  EXPECT_FALSE(d.FactoryView());
  EXPECT_FALSE(d.edtFactory->isVisibleTo(&d));
  EXPECT_TRUE(d.lblCurrency->isVisibleTo(&d));
  EXPECT_EQ(d.lblPrice->text(), u"Price"_s);

  // Reload keeps the connector focused.
  const int32_t id = d.FocusedId();
  d.Reload();
  EXPECT_EQ(d.FocusedId(), id);

  // Buy: sequence 61 numbers the product; the exact lines reach the server.
  setSequence(61, 42);
  d.Buy();
  EXPECT_EQ(d.ProdNr(), u"CONN0042"_s);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const int32_t pid = dmBrowserZIV().GetProductId(u"CONN0042"_s);
  ASSERT_GT(pid, 0);
  const QString stored = dmBrowserZIV().GetProductSpecs(pid)->FieldByName(u"nvps"_s).AsString();
  EXPECT_EQ(stored,
            u"ProductTypeID=35\r\nProductNumber=CONN0042\r\nProductName=HDR 2.54 1 02 G 85\r\n"
            "Description=Pin header, 2.54 pitch, THT, straight\r\nStyleID=2\r\nStyleName=straight\r\n"
            "PublisherID=1001\r\nPublisherName=1001: "_s +
                access->UserName() + u", "_s + access->UserTrnCoName() +
                u"\r\nPkgQty=1\r\nWeight=1\r\nProdText=Rows: Single row<NL>Pins: 2 pins<NL>Plating: Gold flash<NL>"
                "Height: 8.5 mm<NL>Insulator: PBT glass-filled, UL94 V-0, black<NL>Contacts: phosphor bronze<NL>"
                "Current rating: 3 A<NL>Operating temperature: -40 to +105 °C<NL>"
                "Datasheet: https://www.tarnis.example/files/headers.pdf<NL>\r\nProductPrice="_s +
                ConnCurvePriceText(45) + u"\r\nProductID="_s + QString::number(pid));  // the server's own

  // The same name again: the server's product, nothing published.
  TdlgConnChooser again;
  again.PrepareShow();
  again.elt->setCurrentItem(header254(again));
  again.Buy();
  EXPECT_EQ(again.ProdNr(), u"CONN0042"_s);
  EXPECT_EQ(dmBrowserZIV().GetSeqNumber(61), 43);  // no number was taken
}

// The picture is fitted to the room its control has once shown, and again at every change of that
// room: shrunk with its proportions when larger, never enlarged. The row's JPEG is the picture of
// a connector whose variant names no contacts; a picture in another format, or a class node,
// shows none.
TEST_F(ConnChooserServer, PictureFitsItsControl) {
  const QString variants = sql(u"SELECT variants FROM connectorclasses WHERE id = 4"_s);
  const QString image = sql(u"SELECT hex(image) FROM connectorclasses WHERE id = 4"_s);
  const auto restore = qScopeGuard([&] {
    sql(u"UPDATE connectorclasses SET variants = '%1', image = X'%2' WHERE id = 4"_s.arg(variants, image));
  });
  sql(u"UPDATE connectorclasses SET variants = 'Series=TB' || char(13, 10) || 'Colour=GN=Green|BL=Blue' WHERE id = 4"_s);
  const QImage jpeg = QImage::fromData(QByteArray::fromHex(image.toLatin1()), "JPG")
                          .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(jpeg.size(), QSize(200, 120));
  login(u"demo"_s);
  TdlgConnChooser d;
  d.show();
  QCoreApplication::processEvents();
  const auto focusTerminalBlock = [&d] {
    for (QTreeWidgetItemIterator it(d.elt); *it; ++it)
      if ((*it)->text(4).startsWith(u"Terminal block"_s)) d.elt->setCurrentItem(*it);
  };
  focusTerminalBlock();  // the picture's control is still hidden here
  QCoreApplication::processEvents();
  ASSERT_TRUE(d.img->isVisibleTo(&d));
  ASSERT_GE(d.img->width(), 200);
  ASSERT_GE(d.img->height(), 120);
  EXPECT_EQ(d.img->pixmap().toImage().convertToFormat(QImage::Format_RGB32), jpeg);
  const std::pair<QSize, QSize> fits[] = {
      {{100, 150}, {100, 60}},  // too narrow
      {{150, 200}, {150, 90}},
      {{400, 300}, {200, 120}},  // room to spare: not enlarged
  };
  for (const auto& [room, shown] : fits) {
    d.img->resize(room);
    EXPECT_EQ(d.img->pixmap().size(), shown) << room.width() << " x " << room.height();
  }
  // The drawn picture too: 40 pins in a row are 992 x 56 pixels.
  d.elt->setCurrentItem(header254(d));
  d.fraProd->Panels()[3]->cmb->setCurrentIndex(7);
  ASSERT_EQ(d.fraProd->Panels()[3]->cmb->currentText(), u"40 pins"_s);
  d.img->resize(496, 200);
  EXPECT_EQ(d.img->pixmap().size(), QSize(496, 28));
  d.img->resize(1200, 200);
  EXPECT_EQ(d.img->pixmap().size(), QSize(992, 56));
  d.elt->setCurrentItem(d.elt->topLevelItem(0));  // a class is no connector
  EXPECT_FALSE(d.img->isVisibleTo(&d));

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(jpeg.save(&buffer, "PNG"));
  sql(u"UPDATE connectorclasses SET image = X'%1' WHERE id = 4"_s.arg(
      QString::fromLatin1(png.toHex())));
  d.Reload();
  focusTerminalBlock();
  EXPECT_TRUE(d.actBuy->isEnabled());
  EXPECT_FALSE(d.img->isVisibleTo(&d));
}

// The server gone away while the chooser is open: buying, repricing and reloading tell the user,
// no exception leaves the dialog's slots, and nothing counts as bought.
TEST_F(ConnChooserServer, ServerGoneIsReported) {
  login(u"demo"_s);
  TdlgConnChooser d;
  d.PrepareShow();
  d.elt->setCurrentItem(header254(d));
  ASSERT_TRUE(d.actBuy->isEnabled());
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 closed = probe.serverPort();
  probe.close();
  access->SetServerUrl(u"http://127.0.0.1:%1/"_s.arg(closed));
  // clang-format off
  const struct { const char* name; std::function<void()> act; } commands[] = {
      {"Buy",      [&] { d.actBuy->trigger(); }},
      {"Quantity", [&] { d.edtQty->setText(u"2000"_s); }},
      {"Reload",   [&] { d.actReload->trigger(); }},
  };
  // clang-format on
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    ScriptedMessages messages;
    c.act();
    EXPECT_EQ(messages.texts().size(), 1u);
  }
  EXPECT_TRUE(d.ProdNr().isEmpty());
  EXPECT_NE(d.result(), QDialog::Accepted);
}

// A publish the server answers without a product (number 0) is no purchase: the dialog says so
// and stays open with no product number.
TEST_F(ConnChooserServer, FailedPublishIsNoPurchase) {
  login(u"demo"_s);
  TdlgConnChooser d;
  d.PrepareShow();
  d.elt->setCurrentItem(header254(d));
  ASSERT_TRUE(d.actBuy->isEnabled());
  // Every call answers 0: no product of the name, sequence number 0, publish result 0.
  const QByteArray body = R"({"result": 0})";
  FakeAnswer stub("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n",
                  body);
  access->SetServerUrl(stub.Url());
  ScriptedMessages messages;
  d.Buy();
  EXPECT_EQ(messages.texts(), QStringList{u"Failed to publish product"_s});
  EXPECT_TRUE(d.ProdNr().isEmpty());
  EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST_F(ConnChooserServer, ServerPricesConnectorsItself) {
  login(u"demo"_s);
  // A client that sends its own price: the server keeps the catalogue's.
  const QString nvps = u"ProductTypeID=35\r\nProductNumber=CONN9001\r\nProductName=TB 5.08 02 GN H\r\nStyleID=4\r\n"
                       "ProductPrice=<CurvePrice id=\"3\" ><NL></CurvePrice><NL>\r\nPkgQty=1"_s;
  const int32_t pid = dmBrowserZIV().PublishProduct(nvps, 0, nullptr, {});
  ASSERT_GT(pid, 0);
  const QString stored = dmBrowserZIV().GetProductSpecs(pid)->FieldByName(u"nvps"_s).AsString();
  // 40 + 2 x 25 for the poles; green costs nothing extra; horizontal entry: 90.
  // The record names who published it after its own ID.
  EXPECT_TRUE(stored.contains(u"\r\nProductPrice="_s + ConnCurvePriceText(90) + u"\r\nProductID="_s +
                              QString::number(pid) + u"\r\nPublisherID="_s))
      << stored.toStdString();
  EXPECT_EQ(stored.count(u"ProductPrice="_s), 1);
}

TEST_F(ConnChooserServer, OfficeSeesFactoryPrices) {
  login(u"office"_s);
  TdlgConnChooser d;
  d.PrepareShow();
  d.elt->setCurrentItem(header254(d));
  ASSERT_EQ(d.edtPrice->text(), u"218"_s);
  d.ToggleFactory();
  EXPECT_TRUE(d.FactoryView());
  EXPECT_TRUE(d.edtFactory->isVisibleTo(&d));
  EXPECT_FALSE(d.lblCurrency->isVisibleTo(&d));
  EXPECT_EQ(d.lblPrice->text(), u"Fact\r\nPrice"_s);
}
