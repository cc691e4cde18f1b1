#include "paneleditor/QelLogin.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "geometry/QelBase.h"
#include "panel/QelPanelExport.h"
#include "platform/AppPaths.h"
#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/Worker.h"
#include "platform/ZipHelpers.h"
#include "product/trnProduct.h"
#include "viewer/QelVwrTypes.h"
#include "widgets/frmProgress.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>

namespace {

// The Gerber coordinate format of published packages (the product file's own).
constexpr int32_t kPublishFormat = 1;

int32_t minPositive(int32_t a, int32_t b) {
  if (a <= 0) return b;
  if (b <= 0) return a;
  return std::min(a, b);
}

// Distinct non-empty texts in order, joined: a panel of two boards of one product shows its
// name once.
QString joinDistinct(const QStringList& texts) {
  QStringList out;
  for (const QString& t : texts)
    if (!t.trimmed().isEmpty() && !out.contains(t.trimmed())) out << t.trimmed();
  return out.join(QStringLiteral(", "));
}

float mmOf(int32_t nm) {
  return static_cast<float>(nm / 1e6);
}

}  // namespace

TQelLogin::TQelLogin(TdmAccessZIV& access,
                     TdmBrowserZIV& browser,
                     SecretStore* store,
                     LoginDialog dialog)
    : FProduct(std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"))),
      fAccess(access),
      fBrowser(browser),
      fStore(store),
      fDialog(std::move(dialog)) {
  if (!fDialog)
    fDialog = [this](TdmAccessZIV& a, TApplicationIdZiv appId) {
      return TdlgLogin::Execute(a, fStore, ConfigIniPath(), appId);
    };
  if (!fAccess.LoggedIn()) Login(false);
}

TQelLogin::~TQelLogin() = default;

bool TQelLogin::Login(bool ForceDialog) {
  bool show = ForceDialog || !fAccess.LoggedIn();
  while (show) {
    // The window itself keeps asking after a refused password; it ends logged in, offline or
    // cancelled.
    if (fDialog(fAccess, AIPANEL) == TdlgLogin::Outcome::Cancelled) break;
    show = !fAccess.LoggedIn();
  }
  return fAccess.LoggedIn();
}

bool TQelLogin::PopulateProduct(TQelStepContainer& APanel) {
  FProductLoaded = false;
  std::vector<std::unique_ptr<TtrnProduct>> boards;
  QList<int32_t> ids;
  for (qsizetype e = 0; e < APanel.FEmbeddeds.Count(); ++e) {
    const QString number = APanel.FEmbeddeds.GetItem(e)->Name().trimmed();
    const int32_t id = fBrowser.GetProductId(number);
    std::unique_ptr<TtrnProduct> product;
    if (id > 0) product = std::make_unique<TtrnProduct>(id);
    if (!product || product->ProdID() <= 0 || !product->IsBoard()) {
      ShowMsg(number + QStringLiteral(" is not a board product"), MsgKind::Error);
      return false;
    }
    ids << id;
    boards.push_back(std::move(product));
  }
  if (boards.empty()) return false;

  // What the panel is made of comes from the first board: its build, colours and finish.
  const TtrnProduct& first = *boards.front();
  std::unique_ptr<TtrnProduct> record = first.Clone();
  record->SetProdID(0);
  record->SetProdNr(QString());
  record->SetProdTypeID(first.ProdTypeID());
  record->SetStyleID(first.StyleID());
  record->SetStyleName(first.StyleName());
  record->SetBuildup(first.Buildup());
  QStringList names, articles, descriptions, numbers;
  for (const auto& b : boards) {
    names << b->Name();
    articles << b->Article();
    descriptions << b->Description();
    numbers << b->ProdNr();
  }
  record->SetName(joinDistinct(names));
  record->SetArticle(joinDistinct(articles));
  record->SetDescription(joinDistinct(descriptions));
  record->SetBasedOn(numbers.join(u','));
  // A new product: who published and owns the first board, its orders and comments are not the
  // panel's. The owner travels with the upload; the publisher is the user who publishes.
  record->SetPublisherID(0);
  record->SetPublisherName(QString());
  record->SetOwnerID(0);
  record->SetOwnerName(QString());
  record->SetPrevOrders(QString());
  record->SetCmtPopup(QString());
  record->SetCmtHist(QString());

  const TQelBox box = APanel.BoundBox();
  record->SetSizeX(mmOf(box.GetWidth()));
  record->SetSizeY(mmOf(box.GetHeight()));
  // The boards' own area, summed over every placed copy, in the unit of the product's area.
  double boardArea = 0;
  for (qsizetype i = 0; i < APanel.FInstances.Count(); ++i) {
    const TQelStepItem* step = APanel.FInstances.GetItem(i)->Step();
    const qsizetype e = APanel.FEmbeddeds.IndexOf(const_cast<TQelStepItem*>(step));
    if (e < 0) continue;
    const TtrnProduct& b = *boards[size_t(e)];
    boardArea += b.SizeX() / 100.0 * (b.SizeY() / 100.0);
  }
  record->SetBoardArea(static_cast<float>(boardArea));
  record->SetBrdsOnPanel(static_cast<int32_t>(APanel.FInstances.Count()));
  record->SetProdsOnPanel(static_cast<int32_t>(boards.size()));
  record->SetScoring(APanel.GetHasScoring());
  // The panel is made to the finest rule of any of its boards.
  for (const auto& b : boards) {
    record->SetTrackO(minPositive(record->TrackO(), b->TrackO()));
    record->SetTrackI(minPositive(record->TrackI(), b->TrackI()));
    record->SetClearO(minPositive(record->ClearO(), b->ClearO()));
    record->SetClearI(minPositive(record->ClearI(), b->ClearI()));
    record->SetRingO(minPositive(record->RingO(), b->RingO()));
    record->SetRingI(minPositive(record->RingI(), b->RingI()));
    record->SetMinThru(minPositive(record->MinThru(), b->MinThru()));
    record->SetMinBlind(minPositive(record->MinBlind(), b->MinBlind()));
    record->SetMinBuried(minPositive(record->MinBuried(), b->MinBuried()));
    record->SetMinRout(minPositive(record->MinRout(), b->MinRout()));
    record->SetMinHoleClear(minPositive(record->MinHoleClear(), b->MinHoleClear()));
  }
  FProduct = std::move(record);
  FBoardIds = ids;
  FProductLoaded = true;
  return true;
}

bool TQelLogin::PopulateProduct(TQelStepItem& AStep, const QString& AProdNr) {
  Q_UNUSED(AStep);  // the record is the stored one; the board is published as it is
  FProductLoaded = false;
  const int32_t id = fBrowser.GetProductId(AProdNr);
  if (id <= 0) return false;
  auto product = std::make_unique<TtrnProduct>(id);
  if (product->ProdID() <= 0) return false;
  FProduct = std::move(product);
  FBoardIds = {id};
  FProductLoaded = true;
  return true;
}

QString TQelLogin::StackupTitles() const {
  return QStringLiteral("STACKUPID=") + QString::number(FProduct->StackupID()) +
         QStringLiteral("\r\nSTACKUPNAME=") + FProduct->StackupName() + QStringLiteral("\r\nCBD=") +
         FProduct->Buildup() + QStringLiteral("\r\nACCESSID=") +
         QString::number(fAccess.UserLicenseID());
}

QString TQelLogin::Publish(TQelStepContainer& APanel,
                           std::unique_ptr<QBuffer>& AZip,
                           const QString& AName,
                           const QString& AArt,
                           const QString& ADescr,
                           const std::function<QString(const QString& number)>& AReportHeader,
                           int32_t AOwnerID) {
  const QString titles = StackupTitles();
  if (!AZip) AZip = std::make_unique<QBuffer>();
  if (!AZip->isOpen()) AZip->open(QIODevice::ReadWrite);
  const QString number = publish(
      APanel,
      [&](TQelStepItem& copy, std::unique_ptr<QBuffer>& zip, const QString& header) {
        // The package starts as the boards' product files: the publish information is the
        // panel's now.
        if (!header.isEmpty() && zip->size() > 0) {
          QBuffer info;
          info.setData(Codec1252::encode(header));
          info.open(QIODevice::ReadOnly);
          ZipReplaceFile(*zip, info, QStringLiteral("PublishInfo.txt"));
          zip->seek(0);
        }
        ExportToGerberStreamZipped(static_cast<TQelStepContainer&>(copy), zip, true, header, titles,
                                   false, kPublishFormat);
      },
      AReportHeader, AZip, AName, AArt, ADescr, AOwnerID, titles);
  // The export gave the published copy its product-number marker; the panel keeps it too.
  if (!number.isEmpty() && !APanel.HasBVAndULSet()) APanel.PlaceULMarkPosition();
  return number;
}

QString TQelLogin::Publish(TQelStepItem& AStep,
                           std::unique_ptr<QBuffer>& AZip,
                           const TZipStream* AZipFiles,
                           const QString& AName,
                           const QString& AArt,
                           const QString& ADescr) {
  if (!AZip) AZip = std::make_unique<QBuffer>();
  if (AZipFiles) {
    AZip->close();
    AZip->setData(AZipFiles->Bytes());
  }
  if (!AZip->isOpen()) AZip->open(QIODevice::ReadWrite);
  return publish(
      AStep,
      [](TQelStepItem& copy, std::unique_ptr<QBuffer>& zip, const QString&) {
        copy.ExportToGerberStreamZipped(zip, false, QString(), QString(), false, kPublishFormat);
      },
      {}, AZip, AName, AArt, ADescr, 0, QString());
}

QString TQelLogin::publish(TQelStepItem& AStep,
                           const PackageBuild& build,
                           const std::function<QString(const QString& number)>& header,
                           std::unique_ptr<QBuffer>& AZip,
                           const QString& AName,
                           const QString& AArt,
                           const QString& ADescr,
                           int32_t AOwnerID,
                           const QString& AStackupTitles) {
  FProduct->SetName(AName);
  FProduct->SetArticle(AArt);
  FProduct->SetDescription(ADescr);
  if (FProduct->PublisherID() == 0) {
    FProduct->SetPublisherID(fAccess.UserLicenseID());
    FProduct->SetPublisherName(fAccess.UserName());
  }

  const std::unique_ptr<TfrmProgress> progress = TfrmProgress::_Create(0, 100);
  progress->show();
  progress->SetInfo(QStringLiteral("Acquiring product number from database"));
  QString number;
  try {
    number = QString::number(fBrowser.GetSeqNumber(5));
  } catch (const Exception& e) {
    progress->hide();
    ShowMsg(QStringLiteral("No product number could be taken from the server.\r\n") + e.Message(),
            MsgKind::Error);
    return {};
  }

  // Whatever fails or is called off from here, the board is left as it was and the number stays
  // unused.
  const QString oldName = AStep.Name();
  const int32_t oldTag = AStep.Tag();
  const QString oldNumber = FProduct->ProdNr();
  bool published = false;
  const auto restore = qScopeGuard([&] {
    if (published) return;
    AStep.SetName(oldName);
    AStep.SetTag(oldTag);
    FProduct->SetProdNr(oldNumber);
  });
  try {
    AStep.SetName(AName);
    AStep.SetTag(number.toInt());
    progress->SetInfo(QStringLiteral("Publishing product to server"));
    // The publish information describes the step as it is published: with its new number.
    const QString info = header ? header(number) : QString();
    // The package is built on a worker, so the window keeps drawing and Cancel stays live; its
    // questions (the title block) are asked here. It works on a copy of the board made here, in a
    // document of its own that takes every change the export makes to its parent: the worker
    // never touches what the window draws. The copy is freed on the worker too.
    auto document = std::make_shared<TQelBoard>(false);
    document->SetStep(AStep.Clone());
    std::unique_ptr<QBuffer> zip = std::move(AZip);
    QelProgress().Init(1);
    Worker worker([document = std::move(document), &build, &zip, &info]() mutable {
      const auto free = qScopeGuard([&] { document.reset(); });
      build(*document->Step(), zip, info);
    });
    progress->RunUntilDone(worker, [&] { progress->SetPosition(QelProgress().Percent()); });
    const bool built = worker.Finish();
    AZip = std::move(zip);
    if (!built) {
      progress->hide();
      return {};  // called off: nothing was sent, and the user knows why
    }
    if (!AZip || AZip->size() == 0)
      throw Exception(QStringLiteral("The export wrote no Gerber files"));
    FProduct->SetProdNr(number);
    AZip->seek(0);
    // Sent from here, the package is the server's once it arrives: it cannot be called off.
    // A panel's record also carries its stack-up lines, as its drawing does.
    QString nvps = FProduct->GetNVPs();
    if (!AStackupTitles.isEmpty()) nvps += QStringLiteral("\r\n") + AStackupTitles;
    const int32_t id =
        fBrowser.PublishProduct(nvps, AOwnerID, AZip.get(), FBoardIds);
    if (id <= 0) throw Exception(QStringLiteral("The server did not store the product"));
    FProduct->SetProdID(id);
    published = true;
  } catch (const Exception& e) {
    progress->hide();
    ShowMsg(QStringLiteral("Publishing product ") + number + QStringLiteral(" failed:\r\n") +
                e.Message() + QStringLiteral("\r\nThe product number ") + number +
                QStringLiteral(" has been used up; publishing again takes a new one."),
            MsgKind::Error);
    return {};
  }
  progress->SetPosition(100);
  progress->hide();
  ShowMsg(QStringLiteral("The new product number is: ") + number +
              QStringLiteral(".\r\nYou will find the new product in the \"Never ordered\" folder "
                             "of the Tarnis Quorvane Product Browser."),
          MsgKind::Information);
  return number;
}
