// The import window's specification commands: a published product's specification, a
// CircuitData package's, and the prototype defaults. The rules are ImportPackage's.

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "camimport/ImportPackage.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/ufrmImport.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "specs/fraProdSpecBrd.h"
#include "specs/fraProdSpecOpt.h"
#include "specs/fraProdSpecStat.h"

#include <QFileInfo>
#include <QLineEdit>

// Takes ownership of a product whose layer count the caller has already matched to the board, and
// makes it the one the window edits. The three edits are filled first, then the frames, and only
// then is the product updated from them.
void TfrmImport::AdoptProduct(std::unique_ptr<TtrnProduct> product) {
  // The edits write into the product they show: the new one takes their texts first.
  const QString name = product->Name(), article = product->Article(), description = product->Description();
  // The frames work on a plain pointer to the product, so after this assignment each of them must
  // be given the new one, as the loop below does.
  fProd = std::move(product);
  edtName->setText(name);
  edtArt->setText(article);
  edtDescr->setText(description);
  // The frames are of three different classes, and the casts give the braced list the single
  // element type it needs.
  for (ProdSpecTypeFrame* f : {static_cast<ProdSpecTypeFrame*>(fraBrd), static_cast<ProdSpecTypeFrame*>(fraStat),
                               static_cast<ProdSpecTypeFrame*>(fraOpt)})
    f->SetProduct(fProd.get());
  UpdateProductFromBoard();
  UpdateCaption();
}

// Works on a separate copy until the last line: a cancelled prompt, an unknown number or a wrong
// layer count returns before AdoptProduct, and fProd stays as it was.
void TfrmImport::OpsImportSpecs() {
  TdmAccessZIV* a = fServices.access;
  if (!a || !fProd) return;
  TextRequest request;
  request.caption = QStringLiteral("Import specs from existing product");
  request.prompt = QStringLiteral("Product number:");
  QString nr;
  if (!InputQuery(request, nr)) return;
  nr = nr.trimmed();
  TdmBrowserZIV browser(*a);
  // An empty number skips the server call and takes the same path as an unknown one: ID 0, no
  // copy, "not found".
  const int32_t id = nr.isEmpty() ? 0 : browser.GetProductId(nr);
  auto copy = id > 0 ? std::make_unique<TtrnProduct>(id) : nullptr;
  if (!copy) {
    ShowMsg(QStringLiteral("Product ") + nr + QStringLiteral(" not found"), MsgKind::Error);
    return;
  }
  if (copy->Layers() != fraLays->CopperLayers()) {
    ShowMsg(QStringLiteral("Layer count of product ") + nr + QStringLiteral(" does not match current layer count"),
            MsgKind::Error);
    return;
  }
  ForgetPublishedIdentity(*copy);
  const auto ask = [](const QString& q) { return AskYesNo(q); };
  // Closes the bracket that each question opens. For number 1234 and name Main the user reads "Do
  // you wish to use the product name (Main) from product 1234 in the new product?"
  const QString ending = QStringLiteral(") from product ") + nr + QStringLiteral(" in the new product?");
  // The settled texts go into the copy and not into the edits, because AdoptProduct overwrites the
  // edits with the product's texts.
  copy->SetName(SettleCopiedText(edtName->text(), copy->Name(),
                                 QStringLiteral("Do you wish to use the product name (") + copy->Name() + ending, ask));
  copy->SetArticle(SettleCopiedText(edtArt->text(), copy->Article(),
                                    QStringLiteral("Do you wish to use the Article property (") + copy->Article() + ending,
                                    ask));
  copy->SetDescription(SettleCopiedText(
      edtDescr->text(), copy->Description(),
      QStringLiteral("Do you wish to use the Description property (") + copy->Description() + ending, ask));
  AdoptProduct(std::move(copy));
}

void TfrmImport::OpsCircuitData() {
  if (!fProd) return;
  TIniFile ini(ConfigIniPath());
  const QString file = AskOpenFileName(
      QStringLiteral("Open CircuitData file"),
      QStringLiteral("CircuitData files (*.cdjson);;JSON files (*.json);;All files (*)"), QString(),
      ini.ReadString(QStringLiteral("Paths"), QStringLiteral("ExternalPath"), QString()));
  const QFileInfo info(file);
  // Leaves before the path is written, so a cancelled dialog does not replace the remembered
  // folder.
  if (file.isEmpty() || !info.isFile()) return;
  // Written before the package is read, so the folder is remembered even if the package is then
  // refused.
  ini.WriteString(QStringLiteral("Paths"), QStringLiteral("ExternalPath"), info.absolutePath());
  TCircuitDataImport read = ReadCircuitDataProduct(file);
  // Shown before the product is tested, so the reader's messages appear for a failed package too.
  TCircuitData::ShowMessages(read.Messages);
  if (!read.Product) {
    ShowMsg(read.Error, MsgKind::Error);
    return;
  }
  if (read.Product->Layers() != fraLays->CopperLayers()) {
    ShowMsg(QStringLiteral("Layer count of product in ") + info.fileName() +
                QStringLiteral(" does not match current layer count"),
            MsgKind::Error);
    return;
  }
  AdoptProduct(std::move(read.Product));
}

// Changes the current product in place instead of adopting a new one. The description goes through
// its edit, and also changes for a product without layers.
void TfrmImport::OpsPrototype() {
  if (!fProd) return;
  edtDescr->setText(PrototypeDescription(edtDescr->text()));
  const TIniFile ini(ConfigIniPath());
  const auto setting = [&ini](const char* key, int32_t def) {
    return ini.ReadInteger(QStringLiteral("Import"), QString::fromLatin1(key), def);
  };
  TtrnProduct& p = *fProd;
  if (p.Layers() > 0) {
    p.SetFinishID(setting("ProtoFinish", 6));
    const int32_t solder = setting("ProtoSolder", 8), legend = setting("ProtoLegend", 5);
    // Each side is set only if its layer is linked. With 768 linked and 1024 not, the top gets the
    // solder ID and the bottom keeps its value; the legend pair works alike.
    if (fraLays->IsLinked(768)) p.SetSolderTopID(solder);
    if (fraLays->IsLinked(1024)) p.SetSolderBotID(solder);
    if (fraLays->IsLinked(769)) p.SetLegendTopID(legend);
    if (fraLays->IsLinked(1025)) p.SetLegendBotID(legend);
    // The frames show the choices, and the update below takes the product back from them.
    for (ProdSpecTypeFrame* f : {static_cast<ProdSpecTypeFrame*>(fraBrd), static_cast<ProdSpecTypeFrame*>(fraOpt)})
      f->SetProduct(fProd.get());
  }
  UpdateProductFromBoard();
}
