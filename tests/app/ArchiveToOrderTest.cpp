// The main path of the program, as a new user takes it, offscreen against the local server: a
// customer's archive of a real board imported with the default settings and published, its panel
// made and published in the panel editor, both priced in the product viewer, put into the cart and
// ordered. Each step is checked by what the user sees: the windows' values, the published packages
// as unzip and gerbv read them, and the order confirmation as pdftotext reads it.

#include "ModulesOnProduct.h"
#include "TestPaths.h"
#include "backend/LoggedInServerTest.h"
#include "board/QelData.h"
#include "board/QelFeature.h"
#include "camimport/MainGraphic.h"
#include "camimport/dlgImportChecklist.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/ufrmImport.h"
#include "fileset/FileGrid.h"
#include "fileset/fraFileGrid.h"
#include "orders/CartCommands.h"
#include "orders/NewUserAnswers.h"
#include "orders/QuoteCommands.h"
#include "orders/fraCart.h"
#include "orders/fraQuot.h"
#include "orders/fraQuoteGrid.h"
#include "orders/fraQuoteTQ.h"
#include "panel/PanelPublishRules.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPublishForm.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "product/trnStdBuildups.h"
#include "productviewer/QelProdVwr.h"
#include "specs/fraProdSpecBrd.h"
#include "widgets/DocumentRegistry.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QString run(const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  if (code) *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A published product's package as a fabricator gets it: unzip tests it and lists its members,
// gerbv draws every Gerber member. The members' names.
QStringList checkedPackage(QByteArray package, const QString& folder) {
  RestoreZipSignature(package);
  QDir().mkpath(folder);
  const QString zip = folder + QStringLiteral("/package.zip");
  QFile f(zip);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(package);
  f.close();
  int code = -1;
  run(QStringLiteral("unzip"), {QStringLiteral("-t"), zip}, &code);
  EXPECT_EQ(code, 0) << "unzip -t";
  const QStringList members = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}).split(u'\n', Qt::SkipEmptyParts);
  run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), zip, QStringLiteral("-d"), folder});
  int gerbers = 0;
  for (const QString& m : members) {
    QFile member(folder + u'/' + m);
    if (!member.open(QIODevice::ReadOnly) || !member.read(4096).contains("%FS")) continue;
    ++gerbers;
    const QString png = folder + u'/' + m + QStringLiteral(".png");
    run(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"), png, QStringLiteral("-D50"),
                                  QStringLiteral("-b#FFFFFF"), QStringLiteral("-f#000000FF"), member.fileName()},
        &code);
    EXPECT_EQ(code, 0) << m.toStdString();
    const QImage img(png);
    EXPECT_FALSE(img.isNull()) << m.toStdString();
  }
  EXPECT_GE(gerbers, 4) << members.join(u' ').toStdString();
  return members;
}

// With the environment's ARCHIVE_TO_ORDER_SHOTS naming a folder (run under Xvfb), each window of
// the path is saved there as the user sees it.
void shot(QWidget& w, const char* name) {
  const QString folder = qEnvironmentVariable("ARCHIVE_TO_ORDER_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QApplication::processEvents();
  w.grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

using Yes = NewUserAnswers;

class ArchiveToOrder : public LoggedInServerTest {
protected:
  // hellboard's files as a customer sends them: one archive made by zip.
  QString customerArchive() {
    const QDir board(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
    QStringList args{QStringLiteral("-j"), QStringLiteral("-q"), root.filePath(QStringLiteral("hellboard.zip"))};
    for (const QString& name : board.entryList({QStringLiteral("hellboard.*")}, QDir::Files, QDir::Name))
      args << board.filePath(name);
    int code = -1;
    run(QStringLiteral("zip"), args, &code);
    EXPECT_EQ(code, 0) << "zip";
    return args[2];
  }

  // The customer's archive imported with the default settings and published as a user does it:
  // the new board's number, "" when publishing did not come to an end.
  QString publishedBoard() {
    ImportWindowServices services;
    services.access = access.get();
    services.selectOwner = [](const QString&, const QString&, QString&) { return 0; };
    Yes answers;
    // The suite's boards share a name: each is published as a new product all the same.
    MessageHandler asNewUser;
    asNewUser = setMessageHandler([&](const MessageRequest& r) {
      return r.caption == QStringLiteral("Product name conflict") ? int(mrFirstCommand)
                                                                  : asNewUser(r);
    });
    const auto restore = qScopeGuard([&] { setMessageHandler(std::move(asNewUser)); });
    auto w = std::make_unique<TfrmImport>(services);
    w->FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return QStringList(); };
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()) || !w->AddFiles({customerArchive()})) return {};
    w->edtDescr->setText(QStringLiteral("Hell board, first run"));
    {  // the user picks the standard stack-up of the linked copper count: linking picks none
      const int32_t style = w->Sidebar()->CopperLayers() * 1000 + 1;
      w->findChild<TfraProdSpecBrd*>()->SetStackup(style, StdBuildupDescr(style),
                                                   StdBuildupCBD(style));
    }
    w->Action(QStringLiteral("actFilePublish"))->trigger();
    auto* checklist = w->findChild<TdlgImportChecklist*>();
    EXPECT_TRUE(checklist) << answers.joined().toStdString();
    if (!checklist) return {};
    checklist->chkConfirm->setChecked(true);
    QTest::mouseClick(checklist->btnClose, Qt::LeftButton);
    EXPECT_FALSE(w->MRPProdNr().isEmpty()) << answers.joined().toStdString();
    return w->MRPProdNr();
  }

  // The board as a 2 x 3 panel of the panel editor, published: the editor, closed by its publish
  // as the main window's run of it ends, and still holding the published panel.
  std::unique_ptr<TFormMain> publishedPanel(const QString& boardNr) {
    auto form = std::make_unique<TFormMain>(access.get());
    form->SetProdNrProperty(boardNr);
    form->show();
    if (!QTest::qWaitFor([&] { return form->Board() && !form->Board()->StepIsEmpty(); }, 10000))
      return nullptr;
    form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
    form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(3);
    form->Action(QStringLiteral("ActionPanelize"))->trigger();
    form->Action(QStringLiteral("ActionInsertTabs"))->trigger();
    form->findChild<QListWidget*>(QStringLiteral("CheckListBoxTabs"))
        ->item(0)
        ->setCheckState(Qt::Checked);
    form->findChild<QToolButton*>(QStringLiteral("ButtonPlaceTabs"))->click();
    const auto previous =
        TDlgPublish::setRunner([](TDlgPublish&) { return int(QDialog::Accepted); });
    const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
    Yes answers;
    form->Action(QStringLiteral("ActionPublish"))->trigger();
    if (form->ProdNr().isEmpty() || form->ProdNr() == boardNr) return nullptr;
    return form;
  }

  // The specification the server stored for a product number, read as a record.
  std::unique_ptr<TtrnProduct> storedRecord(const QString& number) {
    MemTable* specs = dmBrowserZIV().GetProductSpecs(dmBrowserZIV().GetProductId(number));
    if (!specs || specs->IsEmpty()) return nullptr;
    specs->First();
    return std::make_unique<TtrnProduct>(specs->FieldByName(QStringLiteral("nvps")).AsString());
  }

  std::unique_ptr<QBuffer> productFile(const QString& number) {
    TdmBrowserZIV& browser = dmBrowserZIV();
    return browser.GetProductFile(browser.GetProductId(number));
  }

  // The product viewer's quotation sheet of a product: 5 and 10 working days for 10 pieces.
  // Returns the sheet's frame; the viewer stays open while the caller uses it.
  TfraQuoteTQ* quote(TfrmProdVwr& viewer, const QString& number) {
    viewer.SetProdNr(number);
    EXPECT_NE(viewer.tabQuote, nullptr);
    if (!viewer.tabQuote) return nullptr;
    viewer.show();
    viewer.pag->setCurrentWidget(viewer.tabQuote);
    auto* frame = viewer.tabQuote->findChild<TfraQuoteTQ*>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->Product() != nullptr; }, 5000));
    TfraQuot& f = *frame->QuoteFrame();
    f.fGrid->SetDayStr(QStringLiteral("5,10"));
    f.fGrid->SetQtyStr(QStringLiteral("10"));
    f.btnPrice->click();
    return frame;
  }
};

}  // namespace

TEST_F(ArchiveToOrder, CustomersArchiveBecomesAPlacedOrder) {
  if (HasFatalFailure()) return;
  ASSERT_EQ(dmAccessZIV, access.get());
  const QString archive = customerArchive();

  // --- the import window with the default settings ---------------------------------------------
  ImportWindowServices services;
  services.access = access.get();
  services.selectOwner = [](const QString&, const QString&, QString&) { return 0; };  // the user's company
  QString boardNr;
  {
    Yes answers;
    auto w = std::make_unique<TfrmImport>(services);
    w->FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return QStringList(); };
    w->resize(1400, 900);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(w->AddFiles({archive}));
    TFileGrid& grid = w->FileGrid()->Grid();
    int images = 0;
    for (qsizetype i = 0; i < grid.FileCount(); ++i) {
      const TImportFile* f = grid.Files(i);
      if (!f->IsImage()) continue;
      ++images;
      EXPECT_GT(f->Layer().ID, 0) << f->Name().toStdString() << " is not linked";
      // The fab drawing is no outline: the outline is made from the copper.
      if (f->Name().endsWith(QStringLiteral(".fab.gbr"))) { EXPECT_EQ(f->Layer().ID, 1792); }
    }
    EXPECT_GE(images, 5) << grid.FileCount() << " files; " << answers.joined().toStdString();
    // What the file list shows: no Gerber or drill file waits for a layer.
    for (int r = 0; r < w->FileGrid()->elxGrid->topLevelItemCount(); ++r) {
      const QTreeWidgetItem* row = w->FileGrid()->elxGrid->topLevelItem(r);
      for (int c = 0; c < row->columnCount(); ++c)
        EXPECT_NE(row->text(c), QStringLiteral("Not selected")) << row->text(0).toStdString();
    }
    shot(*w, "1-import-files");
    // The board's outline came with the files (the automatic outline is on by default).
    EXPECT_TRUE(w->Graphic()->Graphic().ValidContour());
    // The plated drill program's holes are plated.
    const TDrillFiles& drills = w->DrillTab()->Files();
    EXPECT_GT(drills.HolesPlated(), 0);
    EXPECT_EQ(drills.HolesUnplated(), 0);
    EXPECT_EQ(drills.ToolsUnplated(), 0);

    w->Action(QStringLiteral("actOpsDrills"))->trigger();
    shot(*w, "2-import-drills");
    // The user's own choices of the product: its description and the stack-up, which linking
    // leaves for the user to choose.
    w->edtDescr->setText(QStringLiteral("Hell board, first run"));
    auto* brd = w->findChild<TfraProdSpecBrd*>();
    EXPECT_EQ(brd->edtStackup->text(), QStringLiteral("Choose stackup -->"));
    ASSERT_EQ(w->Sidebar()->CopperLayers(), 4);
    brd->SetStackup(4001, QStringLiteral("4001: Standard 1.6mm 1oz"),
                    QStringLiteral("1600=P 18 x 35 x 35 x 18 P"));
    w->Action(QStringLiteral("actFilePublish"))->trigger();
    auto* checklist = w->findChild<TdlgImportChecklist*>();
    ASSERT_TRUE(checklist) << answers.joined().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(checklist));
    shot(*w, "3-import-publish");
    checklist->chkConfirm->setChecked(true);
    QTest::mouseClick(checklist->btnClose, Qt::LeftButton);
    // The only questions of the way: the masks the customer did not send, and where the product
    // number goes (Yes: the manufacturer places it).
    EXPECT_EQ(answers.questions.join(u'|').toStdString(),
              "You have not specified a solder mask file for Copper top. Do you wish to continue?|"
              "You have not specified a solder mask file for Copper bottom. Do you wish to continue?|"
              "You have not specified a location for the Product/Batch Number on your board.\r\nDo you "
              "wish to continue publishing? \r\n(If you answer Yes, then the number will be placed at an "
              "appropriate location by the manufacturer.)");
    boardNr = w->MRPProdNr();
    ASSERT_FALSE(boardNr.isEmpty()) << answers.joined().toStdString();
    EXPECT_EQ(answers.texts.last(), QStringLiteral("The new product number is: ") + boardNr);
  }
  // The stored board: a board product that names itself, its package readable by the peers.
  {
    const std::unique_ptr<TtrnProduct> stored = storedRecord(boardNr);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->IsBoard());
    EXPECT_EQ(stored->ProdNr(), boardNr);
    EXPECT_EQ(stored->StyleID(), 4001);
    EXPECT_EQ(stored->ProdID(), dmBrowserZIV().GetProductId(boardNr));
    std::unique_ptr<QBuffer> file = productFile(boardNr);
    ASSERT_TRUE(file);
    const QStringList members = checkedPackage(file->data(), root.filePath(QStringLiteral("board")));
    EXPECT_TRUE(members.contains(QStringLiteral("BoardSpecs.txt")));
  }

  // --- the panel editor on the published board: 2 x 3 with a frame and tabs -------------------
  QString panelNr;
  ShownBoard panelShown;  // as the panel editor had it when it published
  {
    Yes answers;
    TFormMain form(access.get());
    form.SetProdNrProperty(boardNr);
    form.resize(1400, 900);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Board() && !form.Board()->StepIsEmpty(); }, 10000))
        << answers.joined().toStdString();
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(3);
    form.Action(QStringLiteral("ActionPanelize"))->trigger();
    auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
    ASSERT_NE(panel, nullptr) << answers.joined().toStdString();
    EXPECT_EQ(panel->FInstances.Count(), 6);
    ASSERT_FALSE(panel->FEmbeddeds.IsEmpty());
    EXPECT_EQ(panel->FEmbeddeds.GetItem(0)->Name(), boardNr);
    // A frame around the boards.
    const TQelBox outer = panel->BoundBox();
    TQelBox boards = TQelBox::Cleared();
    for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) boards.Union(panel->FInstances.GetItem(i)->AbsoluteBoundBox());
    EXPECT_GT(boards.W - outer.W, 5000000);
    EXPECT_GT(outer.E - boards.E, 5000000);
    panelShown = {panel->GetCopperLayerCount(), outer.GetWidth() / 1e6, outer.GetHeight() / 1e6};

    // Tabs at the route centres, placed from the Tabs page, the soldermask left alone.
    form.Action(QStringLiteral("ActionInsertTabs"))->trigger();
    auto* tabs = form.findChild<QListWidget*>(QStringLiteral("CheckListBoxTabs"));
    ASSERT_TRUE(tabs);
    EXPECT_FALSE(form.findChild<QCheckBox*>(QStringLiteral("CheckBoxRemoveSldMskTabs"))->isChecked());
    tabs->item(0)->setCheckState(Qt::Checked);
    form.findChild<QToolButton*>(QStringLiteral("ButtonPlaceTabs"))->click();
    EXPECT_GE(panel->GetMinTabCount(), 3);
    shot(form, "4-panel-tabs");
    // No soldermask opening lies inside a board: openings are only where a tab's holes cut the
    // boards' edges.
    for (int32_t id : {768, 1024}) {
      const TQelLayerItem* mask = panel->FLayers.GetFirstItemWithLayerID(id);
      if (!mask) continue;
      for (qsizetype s = 0; s < mask->FSets.Count(); ++s)
        for (qsizetype f = 0; f < mask->FSets.GetItem(s)->FFeatures.Count(); ++f) {
          TQelFeature* feature = mask->FSets.GetItem(s)->FFeatures.GetItem(f);
          const TQelBox box = feature->CalculateBoundingBox();
          for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) {
            TQelBox inner = panel->FInstances.GetItem(i)->AbsoluteBoundBox();
            inner.Expand(-2000000);  // 2 mm in from the board's edge
            EXPECT_FALSE(inner.InterSectsWith(box)) << "layer " << id << " opening at " << box.W << "," << box.S
                                              << " inside board " << i;
          }
        }
    }

    // Publishing is offered, and publishes.
    QAction* publish = form.Action(QStringLiteral("ActionPublish"));
    EXPECT_TRUE(publish->isVisible());
    ASSERT_TRUE(publish->isEnabled());
    const auto previous = TDlgPublish::setRunner([](TDlgPublish& dlg) {
      EXPECT_EQ(dlg.EditDescr->text(), QStringLiteral("Hell board, first run"));
      return int(QDialog::Accepted);
    });
    const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
    const qsizetype asked = answers.questions.size();
    publish->trigger();
    panelNr = form.ProdNr();
    ASSERT_NE(panelNr, boardNr) << answers.joined().toStdString();
    ASSERT_FALSE(panelNr.isEmpty()) << answers.joined().toStdString();
    EXPECT_TRUE(answers.joined().contains(QStringLiteral("The new product number is: ") + panelNr)) << answers.joined().toStdString();
    // The dialog offers the board's own name, so publishing under it asks about the duplicate
    // (answered Yes); the editor closes, so that the main window shows the new product.
    EXPECT_EQ(answers.questions.mid(asked),
              QStringList{QStringLiteral("A product named hellboard already exists. Are you sure you "
                                         "wish to create a new product with the same name?")})
        << answers.joined().toStdString();
    EXPECT_FALSE(form.isVisible());
  }
  {
    const std::unique_ptr<TtrnProduct> stored = storedRecord(panelNr);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->IsBoard());
    EXPECT_EQ(stored->ProdID(), dmBrowserZIV().GetProductId(panelNr));
    EXPECT_EQ(stored->BrdsOnPanel(), 6);
    std::unique_ptr<QBuffer> file = productFile(panelNr);
    ASSERT_TRUE(file);
    checkedPackage(file->data(), root.filePath(QStringLiteral("panel")));
  }

  // --- quotations in the product viewer, into the cart -----------------------------------------
  DocumentRegistry registry;
  RegisterCartCommands(registry);
  QWidget dock;
  std::unique_ptr<QWidget> pane(registry.Panes()[0].create(&dock));
  registry.Tools()[0].run();  // "Show Cart": the cart set up for the session
  ASSERT_TRUE(mainCart());
  const TfrmProdVwr::QuoteTabHook previousHook = TfrmProdVwr::SetQuoteTabHook(NewProductQuoteTab);
  const auto restoreHook = qScopeGuard([&] { TfrmProdVwr::SetQuoteTabHook(previousHook); });
  for (const QString& number : {boardNr, panelNr}) {
    SCOPED_TRACE(number.toStdString());
    Yes answers;
    TfrmProdVwr viewer;
    TfraQuoteTQ* frame = quote(viewer, number);
    ASSERT_TRUE(frame);
    TfraQuot& f = *frame->QuoteFrame();
    EXPECT_FALSE(f.lblModified->isVisibleTo(&f));
    ASSERT_TRUE(f.btnBasket->isVisibleTo(&f)) << answers.joined().toStdString();
    const QString fast = f.fGrid->grid->item(1, 1)->text(), slow = f.fGrid->grid->item(1, 2)->text();
    EXPECT_FALSE(fast.trimmed().isEmpty());
    EXPECT_NE(fast, slow) << "5 and 10 working days cost the same";
    shot(viewer, number == boardNr ? "5-quote-board" : "6-quote-panel");
    f.fGrid->SelectCell(2, 1);  // 10 days, 10 pieces
    f.btnBasket->click();
  }
  ASSERT_EQ(mainCart()->Count(), 2);

  // --- the order and its confirmation ---------------------------------------------------------
  TfraCart& cart = *mainCart();
  cart.chkTerms->setChecked(true);
  if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
  ASSERT_TRUE(cart.btnOrder->isEnabled());
  dock.resize(900, 700);
  dock.show();
  shot(dock, "7-cart");
  cart.edtReq->setText(QStringLiteral("PO-hell-1"));
  QByteArray pdf;
  cart.showPdf = [&](const QByteArray& bytes, const QString&, TSendMail*) {
    pdf = bytes;
    return true;
  };
  {
    Yes answers;
    cart.btnOrderClick();
    ASSERT_FALSE(pdf.isEmpty()) << answers.joined().toStdString();
  }
  const QString path = root.filePath(QStringLiteral("confirmation.pdf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
  file.close();
  int code = -1;
  const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &code);
  ASSERT_EQ(code, 0);
  SCOPED_TRACE(text.toStdString());
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Net \\d+ days"))));
  EXPECT_FALSE(text.contains(QStringLiteral("Net  days")));
  EXPECT_TRUE(text.contains(QStringLiteral("Norway")));
  // Prices, not dates such as 30.12.2026: no number with four decimals, and two-decimal prices.
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(?<![\\d.])\\d+\\.\\d{4}(?![\\d.])"))));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(?<![\\d.])\\d+\\.\\d{2}(?![\\d.])"))));
  EXPECT_TRUE(text.contains(QStringLiteral("Hell board, first run")));
  EXPECT_FALSE(text.contains(QStringLiteral("CARD")));
  EXPECT_TRUE(text.contains(QStringLiteral("PO-hell-1")));
  // The ordered board and panel have left "Never ordered" for "Ordered".
  {
    TTQProductList never, ordered;
    never.LoadProducts(*dmBrowserZIV().GetFolderProducts(1));
    ordered.LoadProducts(*dmBrowserZIV().GetFolderProducts(4));
    for (const QString& number : {boardNr, panelNr}) {
      SCOPED_TRACE(number.toStdString());
      EXPECT_EQ(never.FindByNumber(number), nullptr);
      EXPECT_NE(ordered.FindByNumber(number), nullptr);
    }
  }

  // --- past the order: the board and its panel open in every module ----------------------------
  // Each shows the board as published: its copper layers, and the size of the board as the import
  // measured it, or of the panel as the panel editor made it.
  const std::unique_ptr<TtrnProduct> boardRecord = storedRecord(boardNr);
  ASSERT_TRUE(boardRecord);
  // The import published Gerber members only; the server made the board of them.
  EXPECT_NE(boardRecord->PublisherID(), 0) << "the record names who published it";
  EXPECT_EQ(boardRecord->PublisherName(), access->UserName());
  const ShownBoard boardShown{boardRecord->Layers(), boardRecord->SizeX(), boardRecord->SizeY()};
  ASSERT_EQ(boardShown.copper, 4);
  ASSERT_GT(boardShown.width, 10);
  for (const auto& [number, expected] : {std::pair{boardNr, boardShown}, std::pair{panelNr, panelShown}}) {
    SCOPED_TRACE(number.toStdString());
    for (const ModuleOnProduct& m : OpenInEveryModule(number, number == panelNr, access.get())) {
      SCOPED_TRACE(m.module);
      EXPECT_TRUE(m.opened) << m.said.toStdString();
      // The stencil works on the outer copper only.
      const int copper = m.module == "Create Stencil" ? 2 : expected.copper;
      EXPECT_EQ(m.shown.copper, copper) << m.said.toStdString();
      EXPECT_NEAR(m.shown.width, expected.width, 0.5);
      EXPECT_NEAR(m.shown.height, expected.height, 0.5);
      EXPECT_FALSE(m.said.contains(QStringLiteral("could not be loaded"))) << m.said.toStdString();
    }
  }
}

namespace {

// The product viewer's drill and rout tool list: "<layer>: <size> x<count> <plating>" per tool,
// the plating blank for a plated tool.
QStringList viewerTools(const TfrmProdVwr& viewer) {
  QStringList rows;
  for (int r = 0; r < viewer.eltTools->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* layer = viewer.eltTools->topLevelItem(r);
    for (int t = 0; t < layer->childCount(); ++t) {
      const QTreeWidgetItem* tool = layer->child(t);
      rows << layer->text(0) + QStringLiteral(": ") + tool->text(0) + QStringLiteral(" x") +
                  tool->text(1) + QLatin1Char(' ') + tool->text(2);
    }
  }
  return rows;
}

}  // namespace

// The drill list of the product viewer and of the product page, for the published board and for
// its panel: the plated drill program's tools read plated there, as the quote and order sheets
// count them, and a panel keeps its plated and unplated tools of one size apart.
TEST_F(ArchiveToOrder, DrillListsShowThePlatingOfThePublishedHoles) {
  if (HasFatalFailure()) return;
  const QString boardNr = publishedBoard();
  ASSERT_FALSE(boardNr.isEmpty());
  std::unique_ptr<TFormMain> panelEditor = publishedPanel(boardNr);
  ASSERT_TRUE(panelEditor);
  const QString panelNr = panelEditor->ProdNr();
  for (const QString& number : {boardNr, panelNr}) {
    SCOPED_TRACE(number.toStdString());
    Yes answers;
    TfrmProdVwr viewer;
    viewer.SetProdNr(number);
    const QStringList tools = viewerTools(viewer);
    SCOPED_TRACE(tools.join(QStringLiteral(" | ")).toStdString());
    // The board's holes are all plated (its only drill program says so).
    const QStringList drills = tools.filter(QStringLiteral("Drill"));
    ASSERT_FALSE(drills.isEmpty());
    if (number == boardNr) {
      for (const QString& row : drills)
        EXPECT_TRUE(row.endsWith(QLatin1Char(' '))) << row.toStdString();  // a blank plating cell
    }
    // The panel's tab holes are unplated; no size shows twice with one plating.
    if (number == panelNr) {
      EXPECT_FALSE(tools.filter(QStringLiteral("Unplated")).isEmpty());
      // A plated tool's cell stays blank beside the unplated ones.
      EXPECT_FALSE(drills.filter(QRegularExpression(QStringLiteral(" x\\d+ $"))).isEmpty())
          << "plated tools";
    }
    QStringList seen;
    for (const QString& row : tools) {
      const QString key = row.section(u' ', 0, -3) + row.section(u' ', -1);  // without the count
      EXPECT_FALSE(seen.contains(key)) << row.toStdString();
      seen << key;
    }
  }
}

// The panel editor's "Price quotation" on the panel as it was published (the standalone editor
// stays open after publishing) prices the panel as it stands, as for any panel: a new record named
// after the panel's number, with no number of its own, priced in the program's quotation dialog.
TEST_F(ArchiveToOrder, PanelEditorsQuotationPricesANewRecordOfThePanel) {
  if (HasFatalFailure()) return;
  const QString boardNr = publishedBoard();
  ASSERT_FALSE(boardNr.isEmpty());
  DocumentRegistry registry;
  const PanelQuoteDialog previous = setPanelQuoteDialog({});
  RegisterQuoteCommands(registry);  // the program's quotation dialog for the editor
  const auto restore = qScopeGuard([&] {
    TdlgQuoteTQ::SetRunnerForTesting({});
    setPanelQuoteDialog(previous);
  });
  std::unique_ptr<TFormMain> editor = publishedPanel(boardNr);
  ASSERT_TRUE(editor);
  const QString panelNr = editor->ProdNr();
  QString quoteNo, title, name, number;
  TdlgQuoteTQ::SetRunnerForTesting([&](TdlgQuoteTQ* dlg) {
    title = dlg->windowTitle();
    TfraQuot& f = *dlg->fraQuote;
    EXPECT_NE(f.Product(), nullptr);
    if (!f.Product()) return 0;
    name = f.Product()->Name();
    number = f.Product()->ProdNr();
    f.fGrid->SetDayStr(QStringLiteral("10"));
    f.fGrid->SetQtyStr(QStringLiteral("10"));
    f.btnPrice->click();
    quoteNo = f.QuoteNo();
    shot(*dlg, "9-panel-editor-quote");
    return 0;
  });
  Yes answers;
  QAction* price = editor->Action(QStringLiteral("ActionPrice"));
  ASSERT_TRUE(price->isVisible());
  price->trigger();
  EXPECT_EQ(title, QStringLiteral("QEL file history"));
  EXPECT_EQ(name, QStringLiteral("Panelized ") + panelNr);
  EXPECT_TRUE(number.isEmpty()) << number.toStdString();
  EXPECT_FALSE(quoteNo.isEmpty()) << answers.joined().toStdString();
}
