// Publishing the panel as a new product of the application server, and the record its price
// quotation is made for.

#include "paneleditor/QelMainForm.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "panel/PanelPublishRules.h"
#include "paneleditor/QelLogin.h"
#include "paneleditor/QelPublishForm.h"
#include "paneleditor/QelRadioGroup.h"
#include "platform/Messages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipHelpers.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>

namespace {

struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool askContinue(const QString& text) {
  MessageRequest q;
  q.text = text;
  q.kind = MsgKind::Warning;
  q.buttons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
  return ShowMsg(q) == mrFirstCommand;
}

// The package starts from the files of the opened products; pick-and-place data (".xyr") stays
// with the boards and never reaches a published panel.
std::unique_ptr<QBuffer> packageBase(const QByteArray& productStream) {
  auto zip = std::make_unique<QBuffer>();
  zip->open(QIODevice::ReadWrite);
  if (productStream.isEmpty()) return zip;
  QByteArray bytes = productStream;
  RestoreZipSignature(bytes);
  const ZipArchive archive(bytes, ZipArchive::Mode::Read);
  QList<bool> marked;
  for (const QString& name : archive.Names())
    marked << name.contains(QLatin1String(".xyr"), Qt::CaseInsensitive);
  zip->write(bytes);
  zip->seek(0);
  if (marked.contains(true)) ZipDeleteMarked(marked, *zip);
  zip->seek(0);
  return zip;
}

// The company chosen with "Select owner" comes in the trading firm's numbering; products and the
// server's owners are companies of the repository. Its row of the office's companies has both.
int32_t repositoryCompany(TdmBrowserZIV& browser, int32_t office, int32_t brvCoId, const QString& name) {
  MemTable* rows = browser.GetOfficeCompanies(office, name);
  for (rows->First(); !rows->Eof(); rows->Next())
    if (rows->FieldByName(QStringLiteral("BrvCoID")).AsInteger() == brvCoId)
      return rows->FieldByName(QStringLiteral("TrnCoID")).AsInteger();
  return 0;
}

}  // namespace

QString TFormMain::ActionPublishExecute() {
  Action("ActionRemarkAdd")->setChecked(false);
  if (fPublishForbidden) return {};  // shared for quotation only: its action is hidden too
  if (fMasksMode) {
    if (PublishMasks) PublishMasks();
    return {};
  }
  TQelStepContainer* p = panel();
  if (!p || !fLogin || !fAccess || !fBrowser) return {};
  // One "\n" for each line break, as in the tab questions: a "\n\r" pair would leave a stray
  // carriage return after each break.
  if (!p->SizeValidForProduction() &&
      !askContinue(QStringLiteral("A panel as large as you have specified may result in "
                                  "unreasonably high production costs.\nYou are advised to "
                                  "consider a smaller panel size.\nContinue anyway?")))
    return {};
  if (p->FInstances.HasTempPlacements()) {
    ShowMsg(QStringLiteral("Remove red borders"), MsgKind::Error);
    return {};
  }
  const bool several = p->Embeddeds().Count() > 1;
  const bool asPanel = RadioGroupManufactureAs->ItemIndex() != 1;
  if (!p->GetHasScoring() && (!several || asPanel)) {
    const TabCheck tabs = CheckPanelTabs(p->GetMinTabCount(), several);
    if (!tabs.ok) {
      ShowMsg(tabs.message, MsgKind::Error);
      return {};
    }
    if (tabs.question && !askContinue(tabs.message)) return {};
  }
  QString name, art, descr, tail, ownerName;
  int32_t ownerID = 0;
  {
    WaitCursor wait;
    if (!fLogin->PopulateProduct(*p)) return {};
    const TtrnProduct& record = *fLogin->FProduct;
    name = record.Name();
    art = record.Article();
    descr = record.Description();
    const qsizetype bars = descr.indexOf(QLatin1String("||"));
    if (bars >= 0) {
      tail = descr.mid(bars);
      descr.truncate(bars);
    }
    // The owner the boards have in common; the window's own record is used for its product.
    // Owners are compared in the server's numbering, in which it stores them with its products:
    // the user's own company is UserTrnCoID there (UserBrvCoID would never match a product).
    TQelListStep& boards = p->Embeddeds();
    const CommonOwner common = FindCommonOwner(
        boards.Count(),
        [&](qsizetype e) -> ProductOwner {
          const int32_t id = fBrowser->GetProductId(boards.GetItem(e)->Name().trimmed());
          if (id <= 0) return std::nullopt;
          if (fProduct && fProduct->ProdID() == id)
            return std::pair{fProduct->OwnerID(), fProduct->OwnerName()};
          const TtrnProduct board(id);
          return std::pair{board.OwnerID(), board.OwnerName()};
        },
        fAccess->UserTrnCoID());
    ownerID = common.id;
    ownerName = common.name;
  }
  int32_t selector = PanelEditorIsOfficeUser() ? fAccess->UserOfficeID() : 0;
  if (!TDlgPublish::ShowDialog(name, art, selector, ownerName, descr, *fBrowser)) return {};

  QString number;
  {
    WaitCursor wait;
    // The user's own company as the server numbers the owners of its products (UserTrnCoID), the
    // numbering the common owner above came in.
    if (PanelEditorIsOfficeUser()) {
      if (selector > 0) {
        ownerID = repositoryCompany(*fBrowser, fAccess->UserOfficeID(), selector, ownerName);
        if (ownerID <= 0) {
          ShowMsg(QStringLiteral("The selected owner ") + ownerName + QStringLiteral(" is not known"), MsgKind::Error);
          return {};
        }
      }
      else if (ownerID == 0) ownerID = fAccess->UserTrnCoID();
    } else if (ownerName.isEmpty()) {
      ownerID = fAccess->UserTrnCoID();
    }
    std::unique_ptr<QBuffer> zip = packageBase(fProductStream);
    const QString info = GetPublishInfo();  // names the panel as it was opened
    TtrnProduct& base = *fLogin->FProduct;
    base.SetProdTypeID(PanelProductType(base.ProdTypeID(), several));
    number = fLogin->Publish(
        *p, zip, name, art, descr + tail, [&info](const QString&) { return info; }, ownerID);
  }
  if (number.isEmpty()) return {};  // the bridge has told the user; the window stays open
  SetProdNr(number);
  fIsSaved = true;
  if (!fStandAlone) {
    if (fAccess->UserBrvCoID() > 0 && fAccess->UserTrnCoID() > 0 && !ownerName.isEmpty()) {
      try {
        fBrowser->CreateShare(TZivTrnShareProduct::Create(fAccess->UserTrnCoID(), ownerID, 0,
                                                          QStringLiteral("Manuf"), name, number,
                                                          ownerName));
      } catch (const Exception& e) {
        ShowMsg(e.Message(), MsgKind::Error);
      }
    }
    // Inside the program the editor's run ends here: the main window shows the new product.
    close();
  }
  return number;
}

std::unique_ptr<TtrnProduct> TFormMain::PriceQuotationRecord() {
  Action("ActionRemarkAdd")->setChecked(false);
  TQelStepContainer* p = panel();
  if (!p || !fLogin || !fLogin->PopulateProduct(*p)) return nullptr;
  return PanelQuoteRecord(fLogin->FProduct->GetNVPs(), fProdNr, p->GetCopperLayerCount(),
                          PanelEditorIsOfficeUser());
}

void TFormMain::ActionPriceExecute() {
  const PanelQuoteDialog& dialog = panelQuoteDialog();
  if (!dialog) return;
  std::unique_ptr<TtrnProduct> record = PriceQuotationRecord();
  if (record) dialog(*record);
}
