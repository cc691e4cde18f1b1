/*
 * Tests the product page with its buttons, side panels and variant naming, and the pane that hosts
 * the page, partly on plain objects and partly against a running server process. The server tests
 * share a fixture that opens a session, installs a product backend, publishes small products and
 * reads the results back through the data modules, the SQLite file or the zip archive. Dialogs,
 * title editor and PDF viewer are replaced by callbacks and message boxes by scripted answers, so
 * one click runs through to the stored record with no user present. Those callbacks outlast a test
 * unless taken out again, and login must come before any use of the server.
 */
#include "PeerRequired.h"
#include "app/ProductDetailPane.h"
#include "app/fraProdProps.h"
#include "app/fraProdSpecs.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "browser/ProductBrowser.h"
#include "browser/dlgShareEdit.h"
#include "drawings/PDFUtils.h"
#include "drawings/TitleRec.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "platform/ZipArchive.h"
#include "product/ProductBackend.h"
#include "product/TQProduct.h"
#include "server/ServerProcess.h"
#include "specs/VariantRules.h"
#include "specs/dlgEditProd.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecBrd.h"
#include "specs/fraStackViewer.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

// GoogleTest finds this overload by argument type, so it has to stand in the global namespace,
// where QString lives. With it a failed comparison prints the text in quotes instead of a listing
// of the string's elements.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

// The stem is the part of a product number that a variant replaces: a trailing "pt" is dropped, a
// leading letter stays, and a text without digits has no stem. When the flag is true the new
// number gains a suffix for the side, "pb", "pt" or plain "p" for both; when it is false the side
// is ignored.
TEST(VariantRules, NumbersNamesAndPublishInfo) {
  EXPECT_EQ(VariantOldStem(u"12345pt"_s), u"12345"_s);
  EXPECT_EQ(VariantOldStem(u"P40211"_s), u"P40211"_s);
  EXPECT_EQ(VariantOldStem(u"abc"_s), QString());
  EXPECT_EQ(VariantNumber(20001, true, u"Bottom"_s), u"20001pb"_s);
  EXPECT_EQ(VariantNumber(20001, true, u"Both"_s), u"20001p"_s);
  EXPECT_EQ(VariantNumber(20001, true, u"Top"_s), u"20001pt"_s);
  EXPECT_EQ(VariantNumber(20001, false, u"Bottom"_s), u"20001"_s);

  QList<MemberRename> r;
  QString problem;
  // Every occurrence of the old number, anywhere in the name and in any case, takes the new one.
  ASSERT_TRUE(VariantMemberRenames({u"12345pt-paste.gbr"_s, u"panel-12345.gbr"_s, u"gerber/12345PT.gtl"_s,
                                    u"StencilSpecs.txt"_s},
                                   u"12345"_s, u"20001"_s, r, problem));
  // Just the stem is exchanged, so what follows it keeps its letters and case: "12345PT.gtl" turns
  // into "20001PT.gtl". StencilSpecs.txt does not hold the number and therefore gets no entry in
  // the list.
  EXPECT_EQ(r, (QList<MemberRename>{{u"12345pt-paste.gbr"_s, u"20001pt-paste.gbr"_s},
                                    {u"panel-12345.gbr"_s, u"panel-20001.gbr"_s},
                                    {u"gerber/12345PT.gtl"_s, u"gerber/20001PT.gtl"_s}}));
  ASSERT_TRUE(VariantMemberRenames({u"ab12-x-AB12.txt"_s, u"Ab12/panel.txt"_s}, u"ab12"_s, u"20001"_s, r, problem));
  EXPECT_EQ(r, (QList<MemberRename>{{u"ab12-x-AB12.txt"_s, u"20001-x-20001.txt"_s},
                                    {u"Ab12/panel.txt"_s, u"20001/panel.txt"_s}}));
  // Two members that would share a name: refused before anything is renamed.
  EXPECT_FALSE(VariantMemberRenames({u"12345.gtl"_s, u"20001.GTL"_s}, u"12345"_s, u"20001"_s, r, problem));
  // The list still held two renames from the call before, so this also proves that a refusal
  // clears it. The clash comes from 12345.gtl turning into 20001.gtl, which equals the existing
  // 20001.GTL once case is ignored.
  EXPECT_TRUE(r.isEmpty());
  EXPECT_TRUE(problem.contains(u"20001.gtl"_s, Qt::CaseInsensitive));

  VariantPublisher who{u"Tarnis Quorvane"_s, u"123"_s, u"Ann"_s, 1001, u"Demo AS"_s};
  const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
  // The publishing block is six lines, each closed by CR LF. The stencil variant test relies on
  // that count when it looks for older text behind the block.
  const QString six = u"Variant publishing info for 20001pb\r\nApplication name: Tarnis Quorvane\r\n"
                      "Application build number: 123\r\nVariant publish timestamp: 2026-03-04 05:06:07\r\n"
                      "Variant published by: Ann (1001)\r\nVariant publisher company: Demo AS\r\n"_s;
  EXPECT_EQ(VariantPublishInfo(QString(), u"20001pb"_s, who, t), six);
  // Older text is kept below the new block, parted from it by one blank line, and gets a line end
  // of its own if it had none.
  EXPECT_EQ(VariantPublishInfo(u"Old line"_s, u"20001pb"_s, who, t), six + u"\r\nOld line\r\n"_s);
  EXPECT_EQ(VariantDrillDepthIDs({u"readme.txt"_s}), QString());
}

// Tool rows are made from lines of diameter, count and plating mark, and the diameter is shown in
// the user's number format. A comma as decimal separator is set here so that the test notices a
// conversion that ignores this setting.
TEST(ProdSpecsPage, ToolRowsAndWiringText) {
  UserFormatSettings de = userFormat();
  de.DecimalSeparator = u',';
  setUserFormatForTesting(de);
  const auto rows = TfraProdSpecs::ToolRows(u"Drill layer 1\r\n800000,120,NP\r\n350000,1200,\r\n"_s);
  // The setting goes back before the first ASSERT, because a failing ASSERT leaves the test at
  // once and would carry the comma over into later tests.
  setUserFormatForTesting(std::nullopt);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0], (QStringList{u"Drill layer 1"_s, QString(), QString()}));
  EXPECT_EQ(rows[1], (QStringList{u"0,8"_s, u"120"_s, u"Unplated"_s}));
  // 350000 divided by 1000000 gives 0.35, shown as "0,35". The empty third field leaves the last
  // cell blank, while NP in the row above becomes "Unplated". A line that is no tool, such as the
  // layer heading, fills the first cell and leaves the other two empty.
  EXPECT_EQ(rows[2], (QStringList{u"0,35"_s, u"1200"_s, QString()}));
  const QString header = u"Signal\tX-coord\tY-coord\tDiam\tPin Out"_s;
  // Whatever stands before the header line is dropped and the rest is returned unchanged. Without
  // a header the second argument comes back as the fallback.
  EXPECT_EQ(TfraProdSpecs::FixtureWiringText(u"a\r\nb\r\nc\r\n"_s + header + u"\r\nGND\t1\t2\t1\t3"_s, u"W"_s),
            header + u"\r\nGND\t1\t2\t1\t3"_s);
  EXPECT_EQ(TfraProdSpecs::FixtureWiringText(u"no header"_s, u"W"_s), u"W"_s);
}

TEST(ProdSpecsPage, ButtonsTabsAndWidths) {
  TfraProdSpecs page;
  TQelBoard board(true);
  TTQProduct brd;
  brd.SetProdTypeID(1);
  brd.SetProdNr(u"100001"_s);
  brd.Folders = {3};  // in the wastebasket
  const QStringList noPanel{u"top.gbr"_s};
  // The buttons depend on three inputs: the product's own state, the step and the list of file
  // names. Here the folder blocks the three editing buttons, the missing panel drawing blocks
  // btnPnl, and the step is what enables btnDocs.
  page.Load(&brd, board.Step(), &noPanel);
  EXPECT_FALSE(page.btnProdID->isEnabled());
  EXPECT_FALSE(page.btnProdSpecs->isEnabled());
  EXPECT_FALSE(page.btnVariant->isEnabled());
  EXPECT_FALSE(page.btnPnl->isEnabled());
  EXPECT_TRUE(page.btnDocs->isEnabled());
  EXPECT_TRUE(page.btnBuild->isEnabled());
  brd.Folders = {};
  const QStringList withPanel{u"top.gbr"_s, u"PanelDrawing.pdf"_s};
  // The same product is loaded again after its fields were changed, since the button states are
  // checked after a Load and not after the field assignment itself. The null step now turns
  // btnDocs off, and the file PanelDrawing.pdf turns btnPnl on.
  page.Load(&brd, nullptr, &withPanel);
  EXPECT_TRUE(page.btnProdID->isEnabled());
  EXPECT_TRUE(page.btnVariant->isEnabled());
  EXPECT_TRUE(page.btnPnl->isEnabled());
  EXPECT_FALSE(page.btnDocs->isEnabled());
  brd.ReorderCount = 2;  // ordered: the name may change, the specification not
  page.Load(&brd, nullptr, &withPanel);
  EXPECT_TRUE(page.btnProdID->isEnabled());
  EXPECT_FALSE(page.btnProdSpecs->isEnabled());

  // The property tabs follow the kind and keep the chosen caption where the kind has it.
  page.fProps->tab->setCurrentIndex(2);
  EXPECT_EQ(page.fProps->tab->tabText(2), u"  Statistics  "_s);
  TTQProduct stencil;
  stencil.SetProdTypeID(2);
  page.Load(&stencil, nullptr, nullptr);
  EXPECT_EQ(page.fProps->TabCaptions(), (QStringList{u"  General  "_s, u"  Specifications  "_s}));
  // The chosen caption was Statistics, which a stencil does not have, so the choice falls back to
  // the first tab.
  EXPECT_EQ(page.fProps->tab->currentIndex(), 0);
  EXPECT_TRUE(page.btnVariant->isEnabled());  // stencils too
  page.Load(&brd, nullptr, nullptr);
  EXPECT_EQ(page.fProps->tab->tabText(page.fProps->tab->currentIndex()), u"  General  "_s);
  EXPECT_GT(page.fProps->grid->rowCount(), 3);
  // Specifications exists for boards and stencils alike, so this choice has to survive the change
  // of kind, unlike Statistics above.
  page.fProps->tab->setCurrentIndex(1);
  page.Load(&stencil, nullptr, nullptr);
  EXPECT_EQ(page.fProps->tab->tabText(page.fProps->tab->currentIndex()), u"  Specifications  "_s);
  page.Load(&brd, nullptr, nullptr);
  page.fProps->tab->setCurrentIndex(3);
  ASSERT_EQ(page.fProps->tab->tabText(3), u"  Options  "_s);

  // An assembly with a step: components, and the build-up only on a wide page.
  TTQProduct assy;
  assy.SetProdTypeID(18);
  ASSERT_TRUE(assy.IsAssy());
  page.resize(1350, 700);
  page.show();
  page.Load(&assy, board.Step(), nullptr);
  EXPECT_EQ(page.fProps->TabCaptions(), (QStringList{u"  General  "_s, u"  Specifications  "_s, u"  Options  "_s}));
  EXPECT_EQ(page.fProps->tab->currentIndex(), 2);  // the board's Options tab, found by its caption
  // isVisibleTo asks whether the panel would show if the page did, so the answer does not depend
  // on the window system having mapped the page.
  EXPECT_TRUE(page.pnlComps->isVisibleTo(&page));
  EXPECT_TRUE(page.pnlBuild->isVisibleTo(&page));
  EXPECT_FALSE(page.pnlTools->isVisibleTo(&page));
  // Loading and resizing do not share one limit: Load at 1350 pixels shows the build-up, a resize
  // to 1390 hides it and a resize to 1400 brings it back. Both sides of the resize limit are
  // tested, so a change of that limit has to be followed here.
  page.resize(1390, 700);
  EXPECT_FALSE(page.pnlBuild->isVisibleTo(&page));
  page.resize(1400, 700);
  EXPECT_TRUE(page.pnlBuild->isVisibleTo(&page));
}

// The board page docks beside the viewer: at its smallest it must still show every caption whole
// and leave the main window room on a 1400-pixel screen.
TEST(ProdSpecsPage, SmallestPageKeepsCaptionsWhole) {
  TfraProdSpecs page;
  page.setStyleSheet(smokeyQuartzKamriStyleSheet());  // the program's button padding
  QFont font(u"DejaVu Sans"_s, 10);                    // and a desktop's usual font
  page.setFont(font);
  TTQProduct brd;
  brd.SetProdTypeID(1);
  page.Load(&brd, nullptr, nullptr);
  page.show();
  // The smallest size depends on the style sheet, the font and the loaded product, so it is read
  // after all three are set. The events processed next let the layout settle before widths are
  // measured.
  page.resize(page.minimumSizeHint());
  QApplication::processEvents();
  // 700 pixels is half of the 1400-pixel screen, which leaves the other half to the main window.
  EXPECT_LE(page.width(), 700);
  for (QPushButton* b : {page.btnDocs, page.btnBuild, page.btnPnl, page.btnProdSpecs, page.btnProdID, page.btnVariant})
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
}

namespace {

// Fixture for tests that talk to the server. It holds one logged-in session and the backend
// installed for it. The backend is taken out of use and destroyed before the session, in login as
// well as in TearDown, and the declaration order of the members gives the same order on
// destruction. The static helpers use the global data modules, so the ones that ask the server
// need a login first.
class PageServer : public ServerSuite {
protected:
  // May be called again within a test to change the user; the session and the backend are then
  // built anew, while pages and products made earlier in the test stay in use.
  void login(const QString& user = u"demo"_s) {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    // On a second login the backend from the first is still installed. Without this step it would
    // be saved as previousBackend below, and TearDown would later install a pointer to a destroyed
    // object.
    if (products) setProductBackend(previousBackend);
    products.reset();
    access.reset();  // the session's connection is the first one made: the old one goes first
    access = std::make_unique<TdmAccessZIV>();
    access->SetServerUrl(server->Url());
    access->SetTimeoutMs(20000);
    access->Login(user, kDemoPassword);
    products = std::make_unique<ZivProductBackend>(dmBrowserZIV(), dmOfficeZIV());
    previousBackend = setProductBackend(products.get());
  }
  // The runner is cleared because the callbacks capture local variables of the test body by
  // reference, and those are gone by now. The check on products covers a login that stopped before
  // a backend was installed, when there is nothing to put back.
  void TearDown() override {
    TdlgEditProd::SetRunnerForTesting({});
    if (products) setProductBackend(previousBackend);
    products.reset();
    access.reset();
  }

  // Writes straight into the server's database file, past the server, to produce states that the
  // tests need, such as an active RFQ, a product on hold, an emptied record or a chosen next
  // number. The connection has its own name, so it does not take the place of Qt's default
  // connection.
  static void sql(const QString& statement) {
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"page-sql"_s);
    db.setDatabaseName(server->DbPath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"page-sql"_s);
  }

  // Publishes a product from its key=value text and returns the new ID. With no members the stream
  // stays null and the product gets no archive, which is the state that the missing archive test
  // builds on.
  static int32_t publish(const QString& nvps, const QList<std::pair<QString, QByteArray>>& members) {
    QByteArray zip;
    // The buffer reads from zip through a pointer and does not copy it. zip is declared first and
    // so outlives the buffer.
    std::unique_ptr<QBuffer> stream;
    if (!members.isEmpty()) {
      ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
      for (const auto& [name, bytes] : members) archive.Add(name, bytes);
      zip = archive.Commit();
      stream = std::make_unique<QBuffer>(&zip);
      stream->open(QIODevice::ReadOnly);
    }
    return dmBrowserZIV().PublishProduct(nvps, 0, stream.get(), {});
  }

  // Builds a product from the record as the server stores it, and sets the ID separately. Tests
  // that check texts or names made from the product number also set that number themselves.
  static std::unique_ptr<TTQProduct> product(int32_t id) {
    auto p = std::make_unique<TTQProduct>();
    p->SetNVPs(dmBrowserZIV().GetProductSpecs(id)->FieldByName(u"nvps"_s).AsString());
    p->SetProdID(id);
    return p;
  }

  // The archive of a published product, with its member listing as unzip shows it.
  static QByteArray archiveOf(const QString& number, QString& listing) {
    // When the product has no file the result is empty and listing keeps its former content, so a
    // caller that reuses the same listing variable should not read it as an answer about the new
    // product.
    std::unique_ptr<QBuffer> zip = dmBrowserZIV().GetProductFile(dmBrowserZIV().GetProductId(number));
    if (!zip) return {};
    QTemporaryDir dir;
    QFile f(dir.filePath(u"v.zip"_s));
    f.open(QIODevice::WriteOnly);
    f.write(zip->data());
    // Closing flushes the bytes to disk; unzip is a separate process and could otherwise see a
    // shortened file. Listing with an outside program also checks that the archive can be read by
    // something other than the ZipArchive class used in these tests.
    f.close();
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-l"_s, f.fileName()});
    unzip.waitForFinished(-1);
    listing = QString::fromUtf8(unzip.readAllStandardOutput());
    return zip->data();
  }

  // A missing member and an empty one both give an empty array, so a test that needs the member to
  // exist has to assert that the result is not empty.
  static QByteArray member(const QByteArray& zip, const QString& name) {
    ZipArchive a(zip);
    const int i = a.IndexOf(name);
    return i < 0 ? QByteArray() : a.Read(i);
  }

  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<ZivProductBackend> products;
  // The backend that was installed before login. It means something only while products is set,
  // which is why both places that put it back test products first.
  ProductBackend* previousBackend = nullptr;
};

}  // namespace

// First an allowed edit is followed into the stored record, then four states that each forbid
// editing are set up, and each has to give its own message without opening the dialog.
TEST_F(PageServer, ReorderCountsAndSpecEditing) {
  login();
  const int32_t id = publish(
      u"ProductTypeID=1\r\nProductNumber=RC-1\r\nProductName=Reorder test\r\nSizeX=100\r\n"
      "SizeY=80\r\nStyleID=2001\r\nBuildup=1550=P 18 x 18 P"_s,
      {});
  ASSERT_GT(id, 0);
  std::unique_ptr<TTQProduct> p = product(id);
  TfraProdSpecs page;
  page.Load(p.get(), nullptr, nullptr);
  int runs = 0;
  // The runner is called in place of showing the dialog. It fills in the real input field and then
  // accepts, so the dialog's own accept code runs and decides the result.
  TdlgEditProd::SetRunnerForTesting([&](TdlgEditProd& dlg) {
    ++runs;
    dlg.spec->FrameBrd()->edtSizeX->setText(u"142.5"_s);
    dlg.accept();
    return dlg.result();
  });
  page.btnProdSpecsClick();  // count 0: the specification dialog, then the product is stored
  EXPECT_EQ(runs, 1);
  const QStringList storedSpec =
      dmBrowserZIV().GetProductSpecs(id)->FieldByName(u"nvps"_s).AsString().split(u"\r\n"_s);
  EXPECT_TRUE(storedSpec.contains(u"SizeX=142.5"_s)) << storedSpec.join(u'|').toStdString();
  // clang-format off
  const struct { const char16_t* user; const char16_t* setup; const char16_t* message; } cases[] = {
      {u"demo", u"INSERT INTO rfqs(productid, active) VALUES(%1, 1)", u"You may not modify a product while there are active RFQs for the product"},
      {u"demo", u"UPDATE products SET onhold = 1 WHERE id = %1", u"This product may not be modified"},
      {u"viewer", u"UPDATE products SET onhold = 0 WHERE id = %1", u"You are not authorized to modify this product"},  // no publish right
      {u"demo", u"INSERT INTO positions(productid) VALUES (%1), (%1), (%1), (%1), (%1)", u"You may not modify a product that has previously been ordered"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The RFQ from the first round would answer for the later rounds too, so it is removed each
    // time. The hold set in the second round is lifted by the setup of the third, which leaves the
    // missing right of the user as the reason there.
    sql(u"DELETE FROM rfqs WHERE productid = %1"_s.arg(id));
    // arg replaces each occurrence of %1, so the last setup inserts five order positions for the
    // same product.
    sql(QString::fromUtf16(c.setup).arg(id));
    login(QString::fromUtf16(c.user));
    ScriptedMessages messages;
    page.btnProdSpecsClick();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(c.message)});
  }
  // The count still stands at 1 from the first edit: none of the four refusals got as far as the
  // dialog.
  EXPECT_EQ(runs, 1);
}

// The page may show only a browser row (names and kind) when the record could not be read. An
// edit saves the server's whole record with its own changes; a record it cannot read is never
// replaced.
TEST_F(PageServer, EditsKeepTheWholeRecord) {
  login();
  const QString record =
      u"ProductTypeID=1\r\nProductNumber=KEEP-1\r\nProductName=Kept board\r\nArticle=A-1\r\n"
      "SizeX=123.4\r\nSizeY=56.7\r\nStyleID=4001\r\nBuildup=1600=P 18 x 35 x 35 x 18 P\r\n"
      "GoldAreaTop=321\r\nCustomerKey=known only to the customer's tools"_s;
  const int32_t id = publish(record, {});
  ASSERT_GT(id, 0);
  // Splits the stored record into keys and values at the first equals sign only. "Buildup=1600=P
  // 18 x 35 x 35 x 18 P" gives the key Buildup and the value "1600=P 18 x 35 x 35 x 18 P"; cutting
  // at the last sign would spoil that key.
  const auto stored = [id] {
    QMap<QString, QString> keys;
    for (const QString& line :
         dmBrowserZIV().GetProductSpecs(id)->FieldByName(u"nvps"_s).AsString().split(u"\r\n"_s))
      if (line.contains(u'=')) keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return keys;
  };
  const QMap<QString, QString> before = stored();
  // The unsplit text is kept so that the record can be put back exactly after one of the failures
  // below has emptied it.
  const QString raw = dmBrowserZIV().GetProductSpecs(id)->FieldByName(u"nvps"_s).AsString();
  ASSERT_EQ(before.value(u"CustomerKey"_s), u"known only to the customer's tools"_s);
  // This row lacks size, article, build-up and the customer's key. If a save were made from it
  // instead of from the server's record, the comparison at the end would find those keys gone.
  TTQProduct row;  // what the browser knows of it
  row.SetProdID(id);
  row.SetProdNr(u"KEEP-1"_s);
  row.SetName(u"Kept board"_s);
  row.SetProdTypeID(1);
  TfraProdSpecs page;
  page.Load(&row, nullptr, nullptr);
  int runs = 0;
  TdlgEditProd::SetRunnerForTesting([&](TdlgEditProd& dlg) {
    ++runs;
    dlg.spec->edtName->setText(u"Renamed board"_s);
    dlg.spec->Product();  // the getter writes the edited name
    return int(QDialog::Accepted);
  });

  // Reading fails: nothing is edited, nothing sent, and the user is told.
  QTcpServer probe;
  // Port 0 lets the system pick a free port. Once the probe is closed nothing listens there, so a
  // connection is refused quickly and the test need not wait for the 20-second timeout.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const QString closed = u"http://127.0.0.1:%1/"_s.arg(probe.serverPort());
  probe.close();
  const struct {
    const char* name;
    std::function<void()> fail, mend;
  } failures[] = {
      {"server gone", [&] { access->SetServerUrl(closed); },
       [&] { access->SetServerUrl(server->Url()); }},
      {"record empty", [&] { sql(u"UPDATE products SET nvps = '' WHERE id = %1"_s.arg(id)); },
       [&] {
         // The record is placed inside an SQL string literal, where the apostrophe in "customer's"
         // has to be doubled. The replacement works on a copy because replace changes its string
         // in place and raw is const.
         sql(u"UPDATE products SET nvps = '%1' WHERE id = %2"_s
                 .arg(QString(raw).replace(u"'"_s, u"''"_s))
                 .arg(id));
       }},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    f.fail();
    // Each of the three editing buttons is tried under each failure, and each click has to give
    // exactly one message. A second message would mean that the handler went on after the failed
    // read.
    for (QPushButton* button : {page.btnProdID, page.btnProdSpecs, page.btnVariant}) {
      SCOPED_TRACE(button->text().toStdString());
      ScriptedMessages messages;
      button->click();
      ASSERT_EQ(messages.texts().size(), 1u);
      // Without the server the specification editor stops at the product's order count.
      if (button != page.btnProdSpecs || std::string(f.name) != "server gone") {
        EXPECT_TRUE(messages.texts()[0].contains(u"nothing was saved"_s))
            << messages.texts()[0].toStdString();
      }
    }
    f.mend();
  }
  // No dialog was opened in six failed clicks, so the user is stopped before typing changes that
  // could not be saved.
  EXPECT_EQ(runs, 0);

  // Reading works: the edit changes the name and every other key survives as it was.
  for (QPushButton* button : {page.btnProdID, page.btnProdSpecs}) {
    SCOPED_TRACE(button->text().toStdString());
    ScriptedMessages messages;
    button->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    const QMap<QString, QString> after = stored();
    EXPECT_EQ(after.value(u"ProductName"_s), u"Renamed board"_s);
    // The loop goes over the keys of the old record, so it finds lost or changed ones; keys that
    // the save adds are allowed. Values that parse as numbers are compared as numbers, the others
    // as text.
    for (auto k = before.begin(); k != before.end(); ++k) {
      if (k.key() == u"ProductName"_s) continue;
      bool number = false;
      const double was = k.value().toDouble(&number);  // "321" may come back as "321.0"
      EXPECT_TRUE(number ? after.value(k.key()).toDouble() == was
                         : after.value(k.key()) == k.value())
          << k.key().toStdString() << ": " << k.value().toStdString() << " became "
          << after.value(k.key()).toStdString();
    }
  }
  EXPECT_EQ(runs, 2);
}

// One share is added, edited and deleted through the page's buttons. After each step the test
// checks that the panel, the buttons and the product's own list agree, and at the end that the
// share is gone from the list of the data module as well.
TEST_F(PageServer, SharesAddEditDelete) {
  login();
  const int32_t id = publish(u"ProductTypeID=1\r\nProductNumber=SH-1\r\nProductName=Shared board\r\nArticle=A-7"_s, {});
  std::unique_ptr<TTQProduct> p = product(id);
  p->SetProdNr(u"SH-1"_s);
  TfraProdSpecs page;
  page.Load(p.get(), nullptr, nullptr);
  EXPECT_FALSE(page.tabShare->isVisibleTo(&page));
  EXPECT_TRUE(page.btnAddShare->isEnabled());
  EXPECT_FALSE(page.btnEditShare->isEnabled());
  // The share dialog against the server: the first partner, scope "Order".
  const auto previous = TfraProdSpecs::SetShareEditor([](TShareRec& share, bool adding) {
    // The real dialog is used without being shown: the callback sets its boxes and accepts.
    // Returning false tells the page that nothing was entered; on success the changed share
    // travels back through the reference.
    TdlgShareEdit dlg(share, adding, dmBrowserZIV(), nullptr);
    // The proposed alias joins the product's name and article with bars. The third part is empty
    // here, which leaves the bar at the end.
    EXPECT_EQ(dlg.aliasEdit()->text(), u"Shared board|A-7|"_s);
    dlg.partnerBox()->setCurrentIndex(0);
    // Adding and editing choose different scopes, so that the grid text is bound to change and the
    // comparison after the edit can fail if the edit was lost.
    dlg.scopeBox()->setCurrentIndex(adding ? 2 : 3);
    dlg.accept();
    if (dlg.result() != QDialog::Accepted) return false;
    share = dlg.Share();
    return true;
  });
  page.btnAddShareClick();
  ASSERT_EQ(p->Shares.size(), 1u);
  EXPECT_GT(p->Shares[0].ID, 0);
  EXPECT_TRUE(page.tabShare->isVisibleTo(&page));
  EXPECT_TRUE(page.btnEditShare->isEnabled());
  EXPECT_TRUE(page.btnDeleteShare->isEnabled());
  // The scope stands in the last row but one of the grid. The row is counted from the end, so rows
  // added above it do not disturb the test.
  const QString scope = page.gridShare->item(page.gridShare->rowCount() - 2, 1)->text();
  page.btnEditShareClick();
  EXPECT_NE(page.gridShare->item(page.gridShare->rowCount() - 2, 1)->text(), scope);
  EXPECT_EQ(page.tabShare->tabText(0), p->Shares[0].Partner);
  // The ID is read before the deletion, since the list that holds it is empty afterwards.
  const int32_t shareId = p->Shares[0].ID;
  page.btnDeleteShareClick();
  TfraProdSpecs::SetShareEditor(previous);
  EXPECT_TRUE(p->Shares.empty());
  EXPECT_FALSE(page.tabShare->isVisibleTo(&page));
  EXPECT_FALSE(page.gridShare->isVisibleTo(&page));
  EXPECT_FALSE(page.btnEditShare->isEnabled());
  EXPECT_FALSE(page.btnDeleteShare->isEnabled());
  MemTable* shares = dmBrowserZIV().GetShares();
  bool still = false;
  for (shares->First(); !shares->Eof(); shares->Next()) still = still || shares->FieldByName(u"ID"_s).AsInteger() == shareId;
  EXPECT_FALSE(still);
}

// Follows a stencil variant from the name question to the archive, the publishing text and the
// database link. The source has Layer=Bottom, so its variant ends in "pb" although the source
// itself ends in "pt".
TEST_F(PageServer, StencilVariantRenamesAndStamps) {
  login();
  const int32_t id = publish(u"ProductTypeID=2\r\nProductNumber=12345pt\r\nProductName=Paste stencil\r\nLayer=Bottom\r\n"
                             "StyleID=120\r\nStyleName=120"_s,
                             {{u"12345pt-paste.gbr"_s, "G04 paste*\nM02*\n"},
                              {u"panel-12345.txt"_s, "x"},
                              {u"StencilPublishInfo.txt"_s, "Published by the designer\r\n"}});
  ASSERT_GT(id, 0);
  std::unique_ptr<TTQProduct> p = product(id);
  p->SetProdNr(u"12345pt"_s);
  // Row 5 of the sequences table supplies the number for the next variant. Setting it makes the
  // expected names below predictable.
  sql(u"UPDATE sequences SET next = 20001 WHERE id = 5"_s);
  TfraProdSpecs page;
  QString located;
  int refreshed = 0;
  page.SetOnLocate([&](const QString& nr) { located = nr; });
  page.OnRefresh = [&] { ++refreshed; };
  page.Load(p.get(), nullptr, nullptr);
  ASSERT_TRUE(page.btnVariant->isEnabled());
  int dialogs = 0;
  // The runner leaves the name as it was, and that is what brings up the question about an
  // existing name. Choosing to rename leads back here, hence the two dialogs counted below.
  TdlgEditProd::SetRunnerForTesting([&](TdlgEditProd& dlg) {
    ++dialogs;
    EXPECT_EQ(dlg.windowTitle(), u"Create variant of product 12345pt"_s);
    return int(QDialog::Accepted);
  });
  {
    // The same name exists: "Rename" opens the dialog again, then "Ignore" goes on.
    ScriptedMessages messages({mrFirstCommand + 1, mrFirstCommand});
    page.btnVariantClick();
    EXPECT_EQ(messages.texts().back(), u"The new product number is 20001pb"_s);
  }
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(located, u"20001pb"_s);
  EXPECT_EQ(refreshed, 1);
  QString listing;
  const QByteArray zip = archiveOf(u"20001pb"_s, listing);
  // The file keeps "pt" while the product became 20001pb: member names have only the stem
  // replaced, and the side suffix belongs to the product number alone.
  EXPECT_TRUE(listing.contains(u"20001pt-paste.gbr"_s)) << listing.toStdString();
  EXPECT_TRUE(listing.contains(u"panel-20001.txt"_s));  // the number inside a name changes too
  EXPECT_FALSE(listing.contains(u"12345"_s));
  const QStringList info = QString::fromUtf8(member(zip, u"StencilPublishInfo.txt"_s)).split(u"\r\n"_s);
  EXPECT_EQ(info.value(0), u"Variant publishing info for 20001pb"_s);
  // Entries 0 to 5 are the new publishing block, entry 6 is the blank line between, and entry 7 is
  // where the source's own text begins.
  EXPECT_EQ(info.value(6), QString());
  EXPECT_EQ(info.value(7), u"Published by the designer"_s);
  // The source was published without a StencilSpecs.txt, so this member was written for the
  // variant and carries its new number.
  EXPECT_TRUE(QString::fromUtf8(member(zip, u"StencilSpecs.txt"_s)).contains(u"ProductNumber=20001pb"_s));
  // The source is the related product; the source's own archive is untouched.
  const std::unique_ptr<TTQProduct> v = product(dmBrowserZIV().GetProductId(u"20001pb"_s));
  EXPECT_EQ(v->ProdNr(), u"20001pb"_s);
  QString sourceListing;
  archiveOf(u"12345pt"_s, sourceListing);
  EXPECT_TRUE(sourceListing.contains(u"12345pt-paste.gbr"_s));
  sql(u"SELECT 1"_s);
  QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"rel"_s);
  db.setDatabaseName(server->DbPath());
  ASSERT_TRUE(db.open());
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec(u"SELECT relatedid FROM related WHERE productid = %1"_s.arg(dmBrowserZIV().GetProductId(u"20001pb"_s))));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), id);
  // Qt expects that no query or database object still refers to a connection when it is removed,
  // so both are replaced by empty ones before removeDatabase.
  q = QSqlQuery();
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(u"rel"_s);
}

// A variant reuses the stackup drawing as it is when the build-up did not change, and draws a new
// one when it did. Both ways start from the same source product, so the old drawing serves as the
// measure for each.
TEST_F(PageServer, BoardVariantsKeepOrRedrawTheStackup) {
  login();
  TTitleRec title;
  title.Owner = u"Demo"_s;
  title.Title = u"Old"_s;
  title.DrawingNr = u"D-1"_s;
  std::unique_ptr<QBuffer> drawing = TPDFUtils::ProductStackupDrawing(u"1600=P 18 x 35 x 35 x 18 P"_s, title, QString());
  ASSERT_TRUE(drawing);
  const QByteArray oldPdf = drawing->data();
  const int32_t id = publish(u"ProductTypeID=1\r\nProductNumber=P5001\r\nProductName=Variant board\r\nStyleID=4001\r\n"
                             "StyleName=4001: Standard 4 layers\r\nBuildup=1600=P 18 x 35 x 35 x 18 P"_s,
                             {{u"P5001.gtl"_s, "G04 top*\nM02*\n"}, {u"StackupDrawing.pdf"_s, oldPdf}});
  std::unique_ptr<TTQProduct> p = product(id);
  p->SetProdNr(u"P5001"_s);
  TfraProdSpecs page;
  page.Load(p.get(), nullptr, nullptr);
  // Makes one variant with the given change applied in the dialog and returns its number. The
  // number is the last word of the first message: "The new product number is 20001pb" would give
  // "20001pb". Any other message coming first would give a wrong number here.
  const auto run = [&](const std::function<void(TtrnProduct&)>& change) {
    TdlgEditProd::SetRunnerForTesting([&](TdlgEditProd& dlg) {
      // The milliseconds make the name new on each run. An unchanged name would bring up the
      // question about an existing name, and its text would then be the first message.
      dlg.spec->edtName->setText(u"Variant board %1"_s.arg(QDateTime::currentMSecsSinceEpoch()));
      change(*dlg.spec->Product());
      return int(QDialog::Accepted);
    });
    ScriptedMessages messages;
    page.btnVariantClick();
    return messages.texts().value(0).section(u' ', -1);
  };
  // Picks a solder mask that surely differs from the present one: 2 becomes 3, anything else
  // becomes 2. The build-up text is left alone.
  const QString maskOnly = run([](TtrnProduct& v) { v.SetSolderTopID(v.SolderTopID() == 2 ? 3 : 2); });
  QString listing;
  QByteArray zip = archiveOf(maskOnly, listing);
  EXPECT_TRUE(listing.contains(maskOnly + u".gtl"_s)) << listing.toStdString();
  EXPECT_EQ(member(zip, u"StackupDrawing.pdf"_s), oldPdf);  // byte for byte
  // The source had no PublishInfo.txt, so the text ends with the company line and no older text
  // follows.
  EXPECT_TRUE(QString::fromUtf8(member(zip, u"PublishInfo.txt"_s)).endsWith(u"company: "_s + access->UserTrnCoName() + u"\r\n"_s));

  // The two outer values go from 18 to 35, which makes the build-up text differ from the source's
  // and so calls for a new drawing.
  const QString stack = run([](TtrnProduct& v) { v.SetBuildup(u"1600=P 35 x 35 x 35 x 35 P"_s); });
  zip = archiveOf(stack, listing);
  const QByteArray newPdf = member(zip, u"StackupDrawing.pdf"_s);
  ASSERT_FALSE(newPdf.isEmpty());
  EXPECT_NE(newPdf, oldPdf);
  TTitleRec back;
  // The title block is read back from the PDF itself, so these checks cover what was written into
  // the document and need no outside program.
  back.CreateFromPDF(&newPdf);
  EXPECT_EQ(back.Rev, u"A"_s);          // no revision before
  EXPECT_EQ(back.Owner, u"Demo"_s);     // what the old drawing had stays
  QTemporaryDir dir;
  QFile f(dir.filePath(u"s.pdf"_s));
  f.open(QIODevice::WriteOnly);
  f.write(newPdf);
  f.close();
  // Only the remaining checks need outside tools. They come last so that the ones above have
  // already run when a tool is absent.
  if (QStandardPaths::findExecutable(u"qpdf"_s).isEmpty() || QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
    QEL_PEER_MISSING("qpdf", "pdftotext");
  QProcess qpdf;
  qpdf.start(u"qpdf"_s, {u"--check"_s, f.fileName()});
  qpdf.waitForFinished(-1);
  EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
  QProcess text;
  text.start(u"pdftotext"_s, {u"-layout"_s, f.fileName(), u"-"_s});
  text.waitForFinished(-1);
  const QString shown = QString::fromUtf8(text.readAllStandardOutput());
  // The title block's revision cell: "A" within two lines under the "Rev" caption ("A4" is the
  // sheet size, not a revision).
  const QStringList lines = shown.split(u'\n');
  bool revA = false;
  // The bound keeps both following lines inside the list. They are joined with a line break, which
  // counts as white space in the pattern, so an A at the end of the first line or the start of the
  // second is found too.
  for (int i = 0; i + 2 < lines.size(); ++i)
    if (lines[i].contains(QRegularExpression(u"\\bRev\\b"_s)))
      revA = revA || (lines[i + 1] + u'\n' + lines[i + 2]).contains(QRegularExpression(u"(^|\\s)A(\\s|$)"_s));
  EXPECT_TRUE(revA) << shown.toStdString();
}

// A redrawn build-up drawing fills the title block's empty cells (owner, drawing number, creator,
// revision) and keeps those the old drawing had; the variant names its publisher.
TEST_F(PageServer, VariantTitleBlockDefaultsAndPublisher) {
  login();
  TTitleRec title;
  // Only title and revision are set. Owner, creator and drawing number stay empty, so the variant
  // has to supply them, whereas "C" must not be replaced by the "A" that a drawing without a
  // revision gets.
  title.Title = u"Kept title"_s;
  title.Rev = u"C"_s;
  std::unique_ptr<QBuffer> drawing = TPDFUtils::ProductStackupDrawing(u"1600=P 18 x 35 x 35 x 18 P"_s, title, QString());
  ASSERT_TRUE(drawing);
  const int32_t id = publish(u"ProductTypeID=1\r\nProductNumber=P5101\r\nProductName=Title board\r\nStyleID=4001\r\n"
                             "StyleName=4001: Standard 4 layers\r\nBuildup=1600=P 18 x 35 x 35 x 18 P"_s,
                             {{u"P5101.gtl"_s, "G04 top*\nM02*\n"}, {u"StackupDrawing.pdf"_s, drawing->data()}});
  std::unique_ptr<TTQProduct> p = product(id);
  p->SetProdNr(u"P5101"_s);
  TfraProdSpecs page;
  page.Load(p.get(), nullptr, nullptr);
  TdlgEditProd::SetRunnerForTesting([&](TdlgEditProd& dlg) {
    dlg.spec->edtName->setText(u"Title board %1"_s.arg(QDateTime::currentMSecsSinceEpoch()));
    // Changing the build-up is what forces the new drawing. With the old build-up the PDF would be
    // copied unchanged and its title block would stay unfilled.
    dlg.spec->Product()->SetBuildup(u"1600=P 35 x 35 x 35 x 35 P"_s);
    return int(QDialog::Accepted);
  });
  ScriptedMessages messages;
  page.btnVariantClick();
  const QString number = messages.texts().value(0).section(u' ', -1);
  // value(0) gives an empty string when no message came at all, so this stops the test before an
  // empty number is looked up on the server.
  ASSERT_FALSE(number.isEmpty()) << messages.texts().join(u'|').toStdString();
  QString listing;
  const QByteArray zip = archiveOf(number, listing);
  const QByteArray pdf = member(zip, u"StackupDrawing.pdf"_s);
  ASSERT_FALSE(pdf.isEmpty());
  TTitleRec back;
  back.CreateFromPDF(&pdf);
  EXPECT_EQ(back.Owner, u"Tarnis"_s);
  EXPECT_EQ(back.CreatedBy, u"Quorvane"_s);
  EXPECT_EQ(back.Rev, u"C"_s);
  EXPECT_EQ(back.Title, u"Kept title"_s);
  // The drawing number is the build's ID and the variant's running number, which also makes the
  // variant's product number.
  const QRegularExpressionMatch m = QRegularExpression(u"^4001-(\\d+)$"_s).match(back.DrawingNr);
  ASSERT_TRUE(m.hasMatch()) << back.DrawingNr.toStdString();
  EXPECT_TRUE(number.contains(m.captured(1))) << number.toStdString();

  // Both the record and the specification member in the archive name the publisher.
  const QString publisher =
      QString::number(access->UserLicenseID()) + u": "_s + access->UserName() + u", "_s + access->UserTrnCoName();
  const std::unique_ptr<TTQProduct> v = product(dmBrowserZIV().GetProductId(number));
  EXPECT_EQ(v->PublisherID(), access->UserLicenseID());
  EXPECT_EQ(v->PublisherName(), publisher);
  // The member is parsed like a product record, so publisher ID and name are compared as fields
  // and do not depend on the order of lines in the file.
  TtrnProduct specs(QString::fromUtf8(member(zip, u"BoardSpecs.txt"_s)));
  EXPECT_EQ(specs.PublisherID(), access->UserLicenseID());
  EXPECT_EQ(specs.PublisherName(), publisher);
}

// The page's document buttons: the build-up drawing carries the edited title block, the panel
// drawing is the product's own member, the documentation set lists the files, and a test fixture's
// set carries its wiring from the header line on.
TEST_F(PageServer, DocumentButtonsShowTheirDocuments) {
  login();
  // The panel drawing is passed on as stored and compared byte for byte, so a short marker text is
  // enough and no real drawing is needed.
  const QByteArray panelPdf = "%PDF-1.4\n% the panel drawing of DOC-1\n%%EOF\n";
  const int32_t board = publish(u"ProductTypeID=1\r\nProductNumber=DOC-1\r\nProductName=Doc board\r\n"
                                "Buildup=1600=P 18 x 35 x 35 x 18 P"_s,
                                {{u"PanelDrawing.pdf"_s, panelPdf}});
  const int32_t bare = publish(u"ProductTypeID=1\r\nProductNumber=DOC-2\r\nProductName=Bare board"_s, {});
  const int32_t fixture = publish(u"ProductTypeID=24\r\nProductNumber=DOC-3\r\nProductName=Doc fixture"_s,
                                  {{u"PublishInfo.txt"_s, "Preamble to leave out\r\nSignal\tX-coord\tY-coord\tDiam\tPin Out\r\n"
                                                          "GND\t1\t2\t0.8\tP7\r\n"}});
  ASSERT_GT(board, 0);
  ASSERT_GT(bare, 0);
  ASSERT_GT(fixture, 0);
  // Collects each PDF handed over for display with its proposed file name, in order of the clicks.
  // The tests below index into this list, so a click that shows nothing must not add an entry.
  QList<std::pair<QByteArray, QString>> shown;
  TfraProdSpecs::PdfShower previousShower = TfraProdSpecs::SetPdfShower(
      [&](const QByteArray& pdf, const QString& name, TSendMail*) { shown.append({pdf, name}); });
  QList<TTitleRec> asked;
  TfraProdSpecs::TitleEditor previousEditor = TfraProdSpecs::SetTitleEditor([&](const QString&, TTitleRec& t) {
    // The copy is taken before the revision is changed, so the list holds the values that the page
    // proposed, and the change is looked for in the finished PDF.
    asked << t;
    t.Rev = u"C"_s;
  });
  TQelStepItem step(nullptr);
  for (const int32_t id : {260, 1280, 4176}) {
    step.FLayers.Add(std::make_unique<TQelLayerItem>(id));
    step.FLayers.Last()->SetName(u"layer-%1.gbr"_s.arg(id));
  }
  step.FBoundBox = TQelBox(0, 0, 100000000, 80000000);
  const QStringList files{u"DOC-1.gtl"_s, u"DOC-1.drl"_s};

  std::unique_ptr<TTQProduct> p = product(board);
  p->SetProdNr(u"DOC-1"_s);
  p->SetName(u"Doc board"_s);
  TfraProdSpecs page;
  // btnDocClick takes the number of the document: 0 is the layout documentation, 1 the stackup
  // drawing and 2 the panel drawing. With the null step given here the layout documentation has
  // nothing to draw from, while the other two do not need a step.
  page.Load(p.get(), nullptr, &files);
  page.btnDocClick(0);  // no board document: nothing to show
  EXPECT_TRUE(shown.isEmpty());
  page.btnDocClick(1);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].DocType, u"Stackup drawing"_s);
  EXPECT_EQ(asked[0].Title, u"DOC-1\r\nDoc board"_s);
  EXPECT_EQ(asked[0].DrawingNr, u"DOC-1"_s);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].second, u"DOC-1 Stackup drawing.pdf"_s);
  TTitleRec back;
  back.CreateFromPDF(&shown[0].first);
  EXPECT_EQ(back.Rev, u"C"_s);  // the editor's change is drawn
  EXPECT_EQ(back.DrawingNr, u"DOC-1"_s);
  page.btnDocClick(2);
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[1].first, panelPdf);
  EXPECT_EQ(shown[1].second, u"DOC-1 Panel drawing.pdf"_s);
  page.Load(p.get(), &step, &files);
  page.btnDocClick(0);
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[2].second, u"DOC-1 Layout documentation.pdf"_s);
  const QByteArray boardSet = shown[2].first;

  std::unique_ptr<TTQProduct> b = product(bare);
  // This product has neither a build-up nor a panel drawing. Both clicks end in a message, and the
  // unchanged count of 3 shows that no empty document was displayed.
  page.Load(b.get(), &step, &files);
  {
    ScriptedMessages messages;
    page.btnDocClick(1);
    page.btnDocClick(2);
    EXPECT_EQ(messages.texts(), (QStringList{u"There is no buildup definition for this product"_s,
                                             u"There is no panel drawing for this product"_s}));
  }
  EXPECT_EQ(shown.size(), 3);

  std::unique_ptr<TTQProduct> f = product(fixture);
  f->SetProdNr(u"DOC-3"_s);
  page.Load(f.get(), &step, &files);
  page.btnDocClick(0);
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[3].second, u"DOC-3 Layout documentation.pdf"_s);
  EXPECT_EQ(step.FLayers.Count(), 3);  // the page's step is left as it was
  // Both callbacks refer to local lists of this test, so they are taken out before the check for
  // pdftotext, after which the test may not go on.
  TfraProdSpecs::SetPdfShower(previousShower);
  TfraProdSpecs::SetTitleEditor(previousEditor);

  if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()) {
    QEL_PEER_MISSING("pdftotext");
  }
  QTemporaryDir dir;
  const auto text = [&](const QByteArray& pdf, const QString& name) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    QProcess run;
    run.start(u"pdftotext"_s, {u"-layout"_s, file.fileName(), u"-"_s});
    run.waitForFinished(-1);
    return QString::fromUtf8(run.readAllStandardOutput());
  };
  const QString boardText = text(boardSet, u"board.pdf"_s);
  EXPECT_TRUE(boardText.contains(u"DOC-1.drl"_s)) << boardText.toStdString();
  // The fixture's PublishInfo.txt starts with a line of its own before the wiring header. The
  // table with pin P7 has to appear in the set, and that first line must not.
  const QString fixtureText = text(shown[3].first, u"fixture.pdf"_s);
  EXPECT_TRUE(fixtureText.contains(u"Pin Out"_s)) << fixtureText.toStdString();
  EXPECT_TRUE(fixtureText.contains(u"P7"_s));
  EXPECT_FALSE(fixtureText.contains(u"Preamble"_s));
}

TEST_F(PageServer, MissingArchiveTellsWhy) {
  login();
  const int32_t id = publish(u"ProductTypeID=1\r\nProductNumber=NA-1\r\nProductName=No archive board"_s, {});
  std::unique_ptr<TTQProduct> p = product(id);
  p->SetProdNr(u"NA-1"_s);
  TfraProdSpecs page;
  page.Load(p.get(), nullptr, nullptr);
  // The name stays unchanged, so the question about an existing name comes first and the scripted
  // answer ignores it. The second message is then the one about the archive, which this product
  // was published without.
  TdlgEditProd::SetRunnerForTesting([](TdlgEditProd&) { return int(QDialog::Accepted); });
  ScriptedMessages messages({mrFirstCommand});
  page.btnVariantClick();
  ASSERT_EQ(messages.texts().size(), 2u);
  EXPECT_TRUE(messages.texts()[1].contains(u"no variant was made"_s));
}

// The server refusing the variant (its new number is taken meanwhile) and a server gone away: the
// user hears why, and no exception leaves the button.
TEST_F(PageServer, VariantFailuresReachTheUser) {
  login();
  const int32_t id = publish(
      u"ProductTypeID=1\r\nProductNumber=VF-1\r\nProductName=Variant failure board\r\n"
      "StyleID=4001\r\nStyleName=4001: Standard 4 layers\r\nBuildup=1600=P 18 x 35 x 35 x 18 P"_s,
      {{u"VF-1.gtl"_s, "G04 top*\nM02*\n"}});
  ASSERT_GT(id, 0);
  // This product occupies number 40001, and the sequence is then set to hand out the same number.
  // The clash thus shows up at the server when the variant is published, not earlier in the
  // dialog.
  ASSERT_GT(publish(u"ProductTypeID=1\r\nProductNumber=40001\r\nProductName=Taken number"_s, {}),
            0);
  sql(u"UPDATE sequences SET next = 40001 WHERE id = 5"_s);
  std::unique_ptr<TTQProduct> p = product(id);
  p->SetProdNr(u"VF-1"_s);
  TfraProdSpecs page;
  page.Load(p.get(), nullptr, nullptr);
  TdlgEditProd::SetRunnerForTesting([](TdlgEditProd& dlg) {
    // A fresh name avoids the question about an existing name, which would be a further message
    // where exactly one is expected.
    dlg.spec->edtName->setText(u"Variant failure %1"_s.arg(QDateTime::currentMSecsSinceEpoch()));
    dlg.spec->Product();  // the getter writes the edited name
    return int(QDialog::Accepted);
  });
  {
    ScriptedMessages messages;
    // click goes through the button's signal, as it does for a user, so the handling of errors is
    // tested along the whole way from the button.
    page.btnVariant->click();
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"Failed to publish product\r\n"_s))
        << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[0].contains(u"40001 is already in use"_s));
  }

  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 closed = probe.serverPort();
  probe.close();
  access->SetServerUrl(u"http://127.0.0.1:%1/"_s.arg(closed));
  for (QPushButton* button : {page.btnVariant, page.btnProdSpecs, page.btnProdID}) {
    SCOPED_TRACE(button->text().toStdString());
    ScriptedMessages messages;
    button->click();
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_FALSE(messages.texts()[0].isEmpty());
  }

  // An assembly on a wide page shows its board's build-up: without the server it shows none, and
  // once the server answers again the build-up comes.
  TQelBoard board(true);
  TTQProduct assy;
  assy.SetProdTypeID(18);
  // The assembly names its board by number, and the build-up to show belongs to that board.
  // Loading the assembly therefore needs the server, even though the step is passed in.
  assy.SetBasedOn(u"100001"_s);
  page.resize(1450, 700);
  page.show();
  EXPECT_NO_THROW(page.Load(&assy, board.Step(), nullptr));
  EXPECT_TRUE(page.fBuild->Title().isEmpty());
  access->SetServerUrl(server->Url());
  // The test loads the page again to get the build-up once the address is right. The earlier
  // failure must not be remembered as the final answer for this board.
  page.Load(&assy, board.Step(), nullptr);
  EXPECT_FALSE(page.fBuild->Title().isEmpty());
}

// The pane shows a copy of the product that it is given, and after Follow it takes its products
// from the browser's selection. The tests check that the copy stays valid when the row it came
// from is replaced.
TEST_F(PageServer, PaneFollowsTheSelection) {
  login();
  ProductDetailPane pane;
  TTQProduct row;
  row.SetNVPs(dmBrowserZIV().GetProductSpecs(dmBrowserZIV().GetProductId(u"100001"_s))->FieldByName(u"nvps"_s).AsString());
  row.SetProdID(dmBrowserZIV().GetProductId(u"100001"_s));
  row.SetProdNr(u"100001"_s);
  pane.ShowProduct(&row);
  ASSERT_NE(pane.Shown(), nullptr);
  EXPECT_EQ(pane.Shown()->ProdNr(), u"100001"_s);
  EXPECT_NE(pane.Shown(), &row);  // its own copy
  EXPECT_TRUE(pane.Page()->btnDocs->isEnabled());  // the board's step was loaded
  EXPECT_TRUE(pane.Page()->pnlTools->isVisibleTo(pane.Page()));
  // Only unplated tools are marked, under an untitled column; a plated tool's cell is blank.
  const QTableWidget& tools = *pane.Page()->gridTools;
  ASSERT_NE(tools.horizontalHeaderItem(2), nullptr);  // else the header would show its number
  EXPECT_EQ(tools.horizontalHeaderItem(2)->text(), QString());
  int plating = 0;
  // The table mixes drill layer headings with tools. Only tools have a whole number in the second
  // column, so rows where toInt fails are passed over.
  for (int r = 0; r < tools.rowCount(); ++r) {
    bool tool = false;
    tools.item(r, 1)->text().toInt(&tool);
    if (!tool) continue;
    ++plating;
    EXPECT_TRUE(tools.item(r, 2)->text().isEmpty() || tools.item(r, 2)->text() == u"Unplated"_s)
        << tools.item(r, 2)->text().toStdString();
  }
  // Makes sure that the loop met at least one tool; with headings alone it would have passed
  // without checking anything.
  EXPECT_GT(plating, 0);
  // A null product empties the pane: there is no shown product, and the buttons of the page go
  // back to disabled.
  pane.ShowProduct(nullptr);
  EXPECT_EQ(pane.Shown(), nullptr);
  EXPECT_FALSE(pane.Page()->btnDocs->isEnabled());

  // Following the browser: a selection there shows here, and survives the browser's refresh.
  ProductBrowser browser(*access);
  pane.Follow(browser);
  browser.Refresh();
  ASSERT_TRUE(browser.SelectProduct(u"100003"_s));
  ASSERT_NE(pane.Shown(), nullptr);
  EXPECT_EQ(pane.Shown()->ProdNr(), u"100003"_s);
  EXPECT_TRUE(pane.Page()->pnlComps->isVisibleTo(pane.Page()));  // the assembly's components
  // A browser row has names and a kind only: the page shows the server's record, so the panel
  // has its size, its build-up and its boards.
  ASSERT_TRUE(browser.SelectProduct(u"100002"_s));
  ASSERT_NE(pane.Shown(), nullptr);
  EXPECT_FLOAT_EQ(pane.Shown()->SizeX(), 206.f);
  EXPECT_EQ(pane.Shown()->StyleID(), 4001);
  EXPECT_EQ(pane.Shown()->Buildup(), u"1600=P 18 x 35 x 35 x 18 P"_s);
  EXPECT_TRUE(pane.Shown()->IsPanel());
  EXPECT_EQ(pane.Shown()->Name(), u"Demo controller panel"_s);
  ASSERT_TRUE(browser.SelectProduct(u"100003"_s));
  browser.Refresh();  // the browser's rows are new; the page still reads its own copy
  // The refresh may or may not leave a product selected, so both outcomes are accepted. If one is
  // shown, reading its number proves that the copy outlived the browser's old rows.
  if (pane.Shown()) {
    EXPECT_FALSE(pane.Shown()->ProdNr().isEmpty());
  }
  // Page and pane have to point to the same product, also when both are null; otherwise the page
  // could act on a product that the pane has already let go.
  EXPECT_EQ(pane.Page()->Product(), pane.Shown());
}

// The pane as the main window holds it at 1280 x 800, in a side pane that scrolls down: each line
// of each page of the property sheet shows whole, none cut at the sheet's foot.
TEST_F(PageServer, EveryLineOfThePropertySheetShowsWhole) {
  login();
  QScrollArea area;
  area.setWidgetResizable(true);
  // With the bar always on, the width left for the pane is the same whether or not its content is
  // taller than the area.
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Created with new because the scroll area takes ownership in setWidget and deletes the pane; a
  // local object would be destroyed twice.
  auto* pane = new ProductDetailPane;
  area.setWidget(pane);
  area.resize(500, 660);
  area.show();
  TTQProduct row;
  row.SetNVPs(dmBrowserZIV()
                  .GetProductSpecs(dmBrowserZIV().GetProductId(u"100001"_s))
                  ->FieldByName(u"nvps"_s)
                  .AsString());
  row.SetProdID(dmBrowserZIV().GetProductId(u"100001"_s));
  row.SetProdNr(u"100001"_s);
  pane->ShowProduct(&row);
  TfraProdProps& props = *pane->Page()->fProps;
  // The tabs share one grid that is filled for the current tab, so each one has to be selected
  // before its lines can be measured. Processing the events lets the grid take its new height
  // first.
  for (int t = 0; t < props.tab->count(); ++t) {
    props.tab->setCurrentIndex(t);
    QApplication::processEvents();
    SCOPED_TRACE(props.tab->tabText(t).trimmed().toStdString());
    const QTableWidget& grid = *props.grid;
    ASSERT_GT(grid.rowCount(), 3);
    for (int r = 0; r < grid.rowCount(); ++r) {
      // The rectangle is in viewport coordinates, and contains asks for the whole of it, so a line
      // cut by a single pixel at the foot fails. Scrolling the grid would shift these values, so
      // the test leaves it where it is.
      const QRect line = grid.visualRect(grid.model()->index(r, 0));
      EXPECT_TRUE(grid.viewport()->rect().contains(line))
          << "line " << r << " \"" << grid.item(r, 0)->text().toStdString() << "\" at "
          << line.top() << ".." << line.bottom() << " in " << grid.viewport()->height() << " px";
    }
  }
}
