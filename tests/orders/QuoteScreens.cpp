// Shows the quotation windows over a local server for a look: the seeded board's Quotation sheet
// in the product viewer after "Get Price" with a cell that has no price selected, a valid cell's
// breakdown, the panel price calculator's total put into that cell, the free-price editor of an
// office user, and a CircuitData package quoted in the quotation dialog.
//   quote_screens <output folder>        (run under Xvfb; writes quote-*.png)
#include "server/ServerProcess.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "exchange/CircuitData.h"
#include "orders/QuoteCommands.h"
#include "orders/fraProdFreePrice.h"
#include "orders/fraQuot.h"
#include "orders/fraQuoteGrid.h"
#include "orders/fraQuoteTQ.h"
#include "paneleditor/fraOptimalPnl.h"
#include "paneleditor/fraPanelCalc.h"
#include "platform/AppPaths.h"
#include "product/ProductBackend.h"
#include "product/trnProduct.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "productviewer/QelProdVwr.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

namespace {

void settle(int ms = 300) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool save(QWidget& w, const QString& path) {
  w.show();
  w.raise();
  settle(600);
  const bool ok = w.grab().save(path);
  QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << path << '\n';
  return ok;
}

void price(TfraQuot& f, const QString& days, const QString& qtys) {
  f.fGrid->SetDayStr(days);
  f.fGrid->SetQtyStr(qtys);
  f.btnPrice->click();
  settle();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);
  applySmokeyQuartzKamri(app);

  ServerProcess server;
  if (!server.Started()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    return 1;
  }
  bool ok = true;
  {
    TdmAccessZIV access;
    access.SetServerUrl(server.Url());
    access.Login(QStringLiteral("demo"), kDemoPassword);
    ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
    setProductBackend(&products);
    TfrmProdVwr::SetQuoteTabHook(NewProductQuoteTab);
    TfrmProdVwr::SetRunnerForTesting([&](TfrmProdVwr* w) {
      if (!w) return 0;
      w->resize(1180, 720);
      w->show();
      w->pag->setCurrentWidget(w->tabQuote);
      settle();
      auto* frame = w->tabQuote->findChild<TfraQuoteTQ*>();
      if (!frame) return 0;
      TfraQuot& f = *frame->QuoteFrame();
      price(f, QStringLiteral("2,5,10,15,20"), QStringLiteral("5,10,50,100,500"));
      f.fGrid->SelectCell(1, 2);  // 2 working days: every list refuses
      ok = save(*w, out + QStringLiteral("/quote-viewer-na.png")) && ok;
      f.fGrid->SelectCell(3, 3);
      ok = save(*w, out + QStringLiteral("/quote-viewer.png")) && ok;
      // The price calculator's total of the optimizer's first row, into the selected cell.
      w->pag->setCurrentWidget(w->tabPanel);
      w->fraOptimal->pages->setCurrentIndex(0);
      w->fraOptimal->eltProto->setCurrentItem(w->fraOptimal->eltProto->topLevelItem(0));
      ok = save(*w, out + QStringLiteral("/quote-calc.png")) && ok;
      w->fraCalc->btnExport->click();
      ok = save(*w, out + QStringLiteral("/quote-calc-inserted.png")) && ok;
      f.btnPrint->click();  // the PDF viewer is modal: closed by the timer below
      return 1;
    });
    // The PDF viewer opens modally from "View as PDF": grab it, then close it.
    QTimer pdfGrab;
    pdfGrab.setInterval(500);
    QObject::connect(&pdfGrab, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->inherits("TfrmProdVwr")) return;
      settle(800);
      ok = modal->grab().save(out + QStringLiteral("/quote-pdf.png")) && ok;
      QTextStream(stdout) << "wrote " << out << "/quote-pdf.png\n";
      modal->close();
      pdfGrab.stop();
    });
    pdfGrab.start();
    TfrmProdVwr::ShowProduct(QStringLiteral("100001"), false, vmProd);
    TfrmProdVwr::SetRunnerForTesting({});

    // A CircuitData package of the seeded board, quoted in the dialog.
    TdmBrowserZIV& browser = dmBrowserZIV();
    MemTable* specs = browser.GetProductSpecs(1);
    specs->First();
    TtrnProduct board;
    board.SetNVPs(specs->FieldByName(QStringLiteral("nvps")).AsString());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("controller.cdjson"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
      file.write(TCircuitData::Create(board, nullptr).WriteJSON().toUtf8());
    file.close();
    TdlgQuoteTQ::SetRunnerForTesting([&](TdlgQuoteTQ* dlg) {
      dlg->show();
      settle();
      price(*dlg->fraQuote, QStringLiteral("5,10,15"), QStringLiteral("10,25,100"));
      dlg->fraQuote->fGrid->SelectCell(2, 2);
      ok = save(*dlg, out + QStringLiteral("/quote-circuitdata.png")) && ok;
      return 1;
    });
    QuoteFromCircuitDataFile(path);
    TdlgQuoteTQ::SetRunnerForTesting({});
    setProductBackend(nullptr);
  }
  {  // an office user's modified copy in the free-price editor
    TdmAccessZIV office;
    office.SetServerUrl(server.Url());
    office.Login(QStringLiteral("office"), kDemoPassword);
    TdmBrowserZIV browser(office);
    MemTable* specs = browser.GetProductSpecs(1);
    specs->First();
    TtrnProduct board;
    board.SetNVPs(specs->FieldByName(QStringLiteral("nvps")).AsString());
    board.SetProdID(1);
    TfraQuoteTQ wrapper(nullptr, &office, &browser);
    wrapper.resize(1400, 640);
    wrapper.Init();
    wrapper.SetProduct(&board);
    wrapper.QuoteFrame()->fGrid->SetDayStr(QStringLiteral("5,10"));
    wrapper.QuoteFrame()->fGrid->SetQtyStr(QStringLiteral("10,100"));
    wrapper.btnModify->click();
    wrapper.fraProps->gridSpecsCellEditDone(3, QStringLiteral("120"));
    wrapper.QuoteFrame()->fGrid->SelectCell(2, 1);
    ok = save(wrapper, out + QStringLiteral("/quote-freeprice.png")) && ok;
  }
  return ok ? 0 : 1;
}
