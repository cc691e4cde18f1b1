// The product chooser and the coupon chooser: the server's list with its rights, the key
// product's filter, counts, double-click and the drag's MIME data, and both coupon call forms.
#include "panel/PanelTestKit.h"
#include "server/ServerProcess.h"
#include "TestPaths.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "panel/QelCoupons.h"
#include "platform/Dataset.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "paneleditor/ProdChooserModel.h"
#include "paneleditor/dlgChooseCoupon.h"
#include "paneleditor/fraProdChooser.h"
#include "viewer/QelViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

QStringList numbers(const ProdChooserModel& model) {
  QStringList out;
  for (int r = 0; r < model.rowCount(); ++r) out << model.Row(r).ProductNumber;
  return out;
}

ChooserRow row(const char* nr,
               int type,
               int style,
               int legend,
               int solder,
               int finish,
               float x = 50,
               float y = 40) {
  ChooserRow r;
  r.ProductNumber = QString::fromLatin1(nr);
  r.Name = QStringLiteral("Board ") + r.ProductNumber;
  r.ProductTypeID = type;
  r.StyleID = style;
  r.Layers = style / 1000;
  r.LegendTopID = r.LegendBotID = legend;
  r.SolderTopID = r.SolderBotID = solder;
  r.FinishID = finish;
  r.SizeX = x;
  r.SizeY = y;
  return r;
}

// clang-format off
std::vector<ChooserRow> sampleRows() {
  return {
      row("200009", 1, 4001, 5, 6, 3),            // the key's twin
      row("200001", 1, 4001, 15, 6, 3),           // white hi-res legend prints with white
      row("200002", 1, 4004, 5, 6, 3),            // another build
      row("200003", 1, 4001, 7, 6, 3),            // yellow legend
      row("200004", 1, 4001, 5, 4, 3),            // blue mask
      row("200005", 1, 4001, 5, 6, 8),            // OSP
      row("200006", 3, 4001, 5, 6, 3),            // a panel of the same build
      row("200007", 1, 4101, 5, 6, 3, 8, 30),     // another build: a small coupon
  };
}
// clang-format on

TEST(ProdChooserModel, KeyProductFiltersByBuildColoursAndFinish) {
  ProdChooserModel model;
  model.SetRows(sampleRows());
  EXPECT_EQ(numbers(model), (QStringList{"200001", "200002", "200003", "200004", "200005", "200007",
                                         "200009"}));  // sorted, panels hidden
  TtrnProduct key(
      QStringLiteral("ProductTypeID=1\r\nProductNumber=200009\r\nStyleID=4001\r\n"
                     "Layers=4\r\nLegendTopID=5\r\nLegendBotID=5\r\nSolderTopID=6\r\n"
                     "SolderBotID=6\r\nSurfaceFinishID=3"));
  model.SetKeyProduct(&key);
  EXPECT_EQ(numbers(model), (QStringList{"200001", "200009"}));
  model.SetShowPanels(true);
  EXPECT_EQ(numbers(model), (QStringList{"200001", "200006", "200009"}));
  model.SetKeyProduct(nullptr);
  EXPECT_EQ(model.rowCount(), 8);
}

TEST(ProdChooserModel, DragCarriesTheViewersProductNumberType) {
  ProdChooserModel model;
  model.SetRows(sampleRows());
  const std::unique_ptr<QMimeData> mime(model.mimeData({model.index(2, 1)}));
  ASSERT_TRUE(mime);
  EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(QelProductNumberMime)));
  EXPECT_EQ(mime->data(QString::fromLatin1(QelProductNumberMime)), QByteArray("200003"));
  EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
}

TEST(TfraProdChooser, CountsBoardsOnThePanelAndReportsDoubleClick) {
  TfraProdChooser chooser(nullptr, [] {
    std::vector<ChooserRow> rows = sampleRows();
    rows.push_back(row("A", 1, 4001, 5, 6, 3));
    rows.push_back(row("B", 1, 4001, 5, 6, 3));
    return rows;
  });
  chooser.resize(500, 400);
  chooser.show();
  chooser.Refresh();
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2, 2));
  TQelStepContainer& panel = panelOf(*doc);
  const qsizetype b = panel.AddStepItem(makeBoard(QStringLiteral("B"), 8, 4));
  panel.AddInstance(panel.FEmbeddeds.GetItem(b), mmPoint(40, 5), 0, false);
  chooser.SetBoard(doc.get());
  chooser.UpdateCounts();
  ProdChooserModel& model = *chooser.Model();
  const auto countOf = [&](const QString& nr) {
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.Row(r).ProductNumber == nr)
        return model.index(r, ProdChooserModel::colCount).data();
    return QVariant(-1);
  };
  EXPECT_EQ(countOf(QStringLiteral("A")).toInt(), 2);
  EXPECT_EQ(countOf(QStringLiteral("B")).toInt(), 1);
  EXPECT_FALSE(countOf(QStringLiteral("200001")).isValid());

  QSignalSpy dbl(&chooser, &TfraProdChooser::DblClick);
  EXPECT_TRUE(chooser.SelectedProductNr().isEmpty());
  QTreeView* tree = chooser.Tree();
  const QRect cell = tree->visualRect(model.index(1, 0));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(dbl.count(), 1);
  EXPECT_EQ(chooser.SelectedProductNr(), model.Row(1).ProductNumber);
  EXPECT_EQ(chooser.FocusedItem().data().toString(), model.Row(1).ProductNumber);

  chooser.SetColor(1, QColor(Qt::red));
  EXPECT_EQ(chooser.Color(1), QColor(Qt::red));
  // Office users see the focused product's picture, asked for once per product.
  int asked = 0;
  chooser.SetPictureSource([&](const QString&) {
    ++asked;
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
  });
  chooser.SetShowPictures(true);
  EXPECT_TRUE(chooser.Picture()->isVisible());
  EXPECT_FALSE(chooser.Picture()->pixmap().isNull());
  // The list is rebuilt with the panels: the same product keeps the focus and its picture,
  // which comes from the cache.
  const QString focused = chooser.SelectedProductNr();
  chooser.SetShowPanels(true);
  EXPECT_EQ(chooser.SelectedProductNr(), focused);
  EXPECT_FALSE(chooser.Picture()->pixmap().isNull());
  EXPECT_EQ(asked, 1);
  chooser.grab().save(testOutputDir() + QStringLiteral("/prodchooser.png"));  // for a look
}

// The rows load once the show has returned; a chooser gone by then (its window closed at once)
// loads nothing.
TEST(TfraProdChooser, LoadsAfterTheShowAndNotOnceGone) {
  int fetched = 0;
  const auto rows = [&fetched] {
    ++fetched;
    return sampleRows();
  };
  auto* gone = new TfraProdChooser(nullptr, rows);
  gone->show();
  delete gone;
  QApplication::processEvents();
  EXPECT_EQ(fetched, 0);

  TfraProdChooser chooser(nullptr, rows);
  chooser.show();
  EXPECT_EQ(fetched, 0);
  QApplication::processEvents();
  EXPECT_EQ(fetched, 1);
  EXPECT_GT(chooser.Model()->rowCount(), 0);
}

// A drag out of the list tells the panel editor when it starts and when it has ended (the
// editor switches the viewer's drag mode in between). What it carries is the model's MIME data.
TEST(TfraProdChooser, DragReportsItsStartAndEnd) {
  TfraProdChooser chooser(nullptr, [] { return sampleRows(); });
  chooser.resize(500, 400);
  chooser.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
  QStringList events;
  QObject::connect(&chooser, &TfraProdChooser::StartDrag, [&] { events << "start"; });
  QObject::connect(&chooser, &TfraProdChooser::EndDrag, [&] { events << "end"; });
  QTreeView* tree = chooser.Tree();
  const QPoint from = tree->visualRect(chooser.Model()->index(2, 0)).center();
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, from);
  // The view arms the drag on the first move and starts it on the next.
  for (const QPoint step : {QPoint(5, 5), QPoint(40, 40)}) {
    const QPoint at = from + step;
    QMouseEvent move(QEvent::MouseMove, at, tree->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
  }
  EXPECT_EQ(events, (QStringList{"start", "end"}));
  EXPECT_EQ(chooser.SelectedProductNr(), chooser.Model()->Row(2).ProductNumber);
}

// Board sizes in the list and the coupon chooser's frame size are written as the user writes
// numbers.
TEST(ProdChooserModel, SizesInTheUsersNumberFormat) {
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  setUserFormatForTesting(comma);
  const auto restore = qScopeGuard([] {
    setUserFormatForTesting(std::nullopt);
    TdlgChooseCoupon::Rows = nullptr;
  });
  ProdChooserModel model;
  model.SetRows({row("200010", 1, 4001, 5, 6, 3, 62.4f, 42.55f)});
  EXPECT_EQ(model.data(model.index(0, ProdChooserModel::colSize)).toString(), QStringLiteral("62,4 x 42,55"));
  TdlgChooseCoupon::Rows = [] { return sampleRows(); };
  QString label;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TdlgChooseCoupon*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    for (const QLabel* l : dlg->findChildren<QLabel*>()) label += l->text();
    dlg->reject();
  });
  TBrdCouponRec coupon;
  TdlgChooseCoupon::Execute(coupon, 12.5f);
  EXPECT_EQ(label, QStringLiteral("Products that fit a frame of 12,5 mm:"));
}

TEST(TdlgChooseCoupon, ListsWhatFitsAndFillsTheRecordOnOk) {
  TdlgChooseCoupon::Rows = [] { return sampleRows(); };
  struct Case {
    const char* name;
    float maxSize;
    bool accept;
    const char* expected;  // "" when nothing is chosen
  };
  const Case cases[] = {
      {"FitsTheSmallBoard", 10.0f, true, "200007"},
      {"NothingFits", 7.9f, true, ""},
      {"Cancelled", 10.0f, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int listed = -1;
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<TdlgChooseCoupon*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Panel coupon chooser"));
      listed = dlg->Tree()->model()->rowCount();
      if (listed > 0) dlg->Tree()->setCurrentIndex(dlg->Tree()->model()->index(0, 0));
      EXPECT_EQ(dlg->OkButton()->isEnabled(), listed > 0);
      if (c.accept)
        dlg->accept();
      else
        dlg->reject();
    });
    TBrdCouponRec coupon;
    coupon.ProdNr = QStringLiteral("old");
    coupon.Rot = 3;
    TdlgChooseCoupon::Execute(coupon, c.maxSize);
    EXPECT_EQ(coupon.ProdNr, QString::fromLatin1(c.expected));
    EXPECT_EQ(listed, QString::fromLatin1(c.expected).isEmpty() && c.accept ? 0 : 1);
    if (!coupon.ProdNr.isEmpty()) {
      EXPECT_EQ(coupon.Box, mmBox(0, 0, 8, 30));
      EXPECT_EQ(coupon.Rot, 0);
    }
  }
  // The form that returns the record.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<TdlgChooseCoupon*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    dlg->Tree()->setCurrentIndex(dlg->Tree()->model()->index(0, 0));
    dlg->accept();
  });
  EXPECT_EQ(TdlgChooseCoupon::Execute(12.0f).ProdNr, QStringLiteral("200007"));
  TdlgChooseCoupon::Rows = nullptr;
}

// The chooser resource against the local server: the company's board products only, another
// company's only for office users, and parameters that never reach the SQL as text.
TEST(ChooserResource, ListsTheCompanysBoardsWithRights) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  struct Case {
    const char* name;
    const char* user;
    int company;
    int status;           // 0: answered
    const char* numbers;  // the listed product numbers
  };
  // clang-format off
  const Case cases[] = {
      {"OwnCompany",        "demo",    0, 0,   "100001,100002"},
      {"OwnCompanyByID",    "demo",    1, 0,   "100001,100002"},
      {"OtherCompany",      "demo",    2, 403, ""},
      {"PartnerOwn",        "partner", 0, 0,   "100005"},
      {"OfficeForCustomer", "office",  2, 0,   "100005"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdmAccessZIV access;
    access.SetServerUrl(server.Url());
    access.Login(QString::fromLatin1(c.user), kDemoPassword);
    TdmBrowserZIV browser(access);
    try {
      MemTable* table = browser.GetChooserProducts(c.company);
      ASSERT_EQ(c.status, 0);
      ASSERT_TRUE(table);
      const std::vector<ChooserRow> rows = ProdChooserModel::RowsFromTable(*table);
      QStringList listed;
      for (const ChooserRow& r : rows) listed << r.ProductNumber;
      EXPECT_EQ(listed.join(u','), QString::fromLatin1(c.numbers));
      if (c.user == std::string("demo")) {
        EXPECT_DOUBLE_EQ(rows.front().SizeX, 62.4);
        EXPECT_EQ(rows.front().StyleID, 4001);
        EXPECT_EQ(rows.front().Buildup, QStringLiteral("4L FR4 1.6mm"));
        EXPECT_EQ(rows.back().ProductTypeID, 3);
      }
    } catch (const EBackendError& e) {
      EXPECT_EQ(e.StatusCode(), c.status) << e.Message().toStdString();
    }
  }
  // A company parameter that is no number is refused before any query.
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("office"), kDemoPassword);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("CompanyID"), QStringLiteral("2 OR 1=1"));
  try {
    access.ExecuteEndpoint(QStringLiteral("browser/chooserproducts"), HttpMethod::Get, query);
    ADD_FAILURE() << "accepted";
  } catch (const EBackendError& e) {
    EXPECT_EQ(e.StatusCode(), 400);
  }
}

}  // namespace
