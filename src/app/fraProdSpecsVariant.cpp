// "Create variant" of the detail page: a new product from a board, stencil or mechanical part
// with a changed specification, published from a renamed copy of the source's archive.
#include "app/fraProdSpecs.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "drawings/PDFUtils.h"
#include "drawings/TitleRec.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "platform/ZipArchive.h"
#include "platform/ZipHelpers.h"
#include "product/trnProduct.h"
#include "specs/VariantRules.h"
#include "specs/dlgEditProd.h"
#include "widgets/ShellUtils.h"

#include <QApplication>
#include <QBuffer>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// A member the archive lacks reads as empty text, so the caller needs no separate test for it.
QString memberText(QBuffer& zip, const QString& name) {
  std::unique_ptr<QBuffer> m = ZipExtractFile(zip, name);
  return m ? QString::fromUtf8(m->data()) : QString();
}

// ZipReplaceFile reads from a device, so the bytes are wrapped in a buffer that must be open
// before the call.
void putMember(QBuffer& zip, const QString& name, const QByteArray& bytes) {
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  ZipReplaceFile(zip, b, name);
}

// Renames in two steps when a new name is still some other member's old one, so no rename ever
// lands on a member that has yet to move.
void applyRenames(QBuffer& zip, const QStringList& names, const QList<MemberRename>& renames) {
  // With members A and B, renaming A to B and B to C is a clash, because B still exists when A
  // moves. The comparison ignores case, so a new name that differs from a present one only by case
  // takes the two-step way too.
  bool clash = false;
  for (const MemberRename& r : renames) clash = clash || names.contains(r.to, Qt::CaseInsensitive);
  if (!clash) {
    for (const MemberRename& r : renames) ZipRenameFile(r.from, r.to, zip);
    return;
  }
  // The loop index makes the temporary names distinct, and the second loop uses the same index to
  // find each member again. The first loop must finish before the second starts.
  for (int i = 0; i < renames.size(); ++i) ZipRenameFile(renames[i].from, u"~variant-%1.tmp"_s.arg(i), zip);
  for (int i = 0; i < renames.size(); ++i) ZipRenameFile(u"~variant-%1.tmp"_s.arg(i), renames[i].to, zip);
}

}  // namespace

// Edits a copy of the product, renames the members of the source's archive in memory, rewrites the
// members that depend on the specification and publishes the result as a new product. Each early
// return comes before PublishProduct or after its failure, so the source stays as it was and no
// variant is announced.
void TfraProdSpecs::btnVariantClick() {
  if (!fProduct || !dmAccessZIV) return;
  readRecord();  // the variant's specification is the source's whole record
  TdmAccessZIV& access = *dmAccessZIV;
  TdmBrowserZIV& browser = dmBrowserZIV();
  // Override cursors stack in Qt, so busy makes sure that one is set however often the name dialog
  // comes back, and the guard takes it off on any way out, exceptions included.
  bool busy = false;
  const auto restore = qScopeGuard([&busy] {
    if (busy) QApplication::restoreOverrideCursor();
  });
  // P is a separate product built from the source's text, so the dialog's edits do not reach
  // fProduct. The style and build-up are noted before the dialog, to tell later whether they
  // changed.
  auto P = std::make_unique<TtrnProduct>(fProduct->NVPs());
  const int32_t sourceId = fProduct->ProdID();
  const QString sourceNr = fProduct->ProdNr();
  const int32_t styleId = P->StyleID();
  const QString buildup = P->Buildup();
  // A name conflict answered with a rename reopens the dialog on the same P, with the earlier
  // edits kept; other conflict answers give up.
  for (;;) {
    if (!TdlgEditProd::ModifyProduct(*P, 2)) return;
    if (!busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    busy = true;
    const int answer = CheckProductNameConflict(P->Name(), true);
    if (answer == kNameRename) continue;
    if (answer != kNameNoConflict) return;
    break;
  }
  std::unique_ptr<QBuffer> zip = browser.GetProductFile(sourceId);
  if (!zip) {
    ShowMsg(u"Product %1 has no files on the server to make a variant from, so no variant was made."_s.arg(sourceNr),
            MsgKind::Error);
    return;
  }
  zip->open(QIODevice::ReadWrite);
  const bool stencil = P->IsStencil();
  // The sequence number is drawn only after the dialog was accepted and the archive was found, so
  // a cancelled variant uses none up.
  const QString n = QString::number(browser.GetSeqNumber(5));
  const QString number = VariantNumber(n.toInt(), stencil, P->Layer());

  QStringList names = ZipArchive(zip->data()).Names();
  QList<MemberRename> renames;
  QString problem;
  // The renames are worked out in full before the archive is touched; on failure problem holds the
  // reason for the message.
  if (!VariantMemberRenames(names, VariantOldStem(sourceNr), n, renames, problem)) {
    ShowMsg(problem + u"; no variant was made."_s, MsgKind::Error);
    return;
  }
  applyRenames(*zip, names, renames);
  // The list has to follow the archive, since the stackup drawing and the drill depth IDs are
  // looked up in it below under the new names.
  for (const MemberRename& r : renames) names[names.indexOf(r.from)] = r.to;

  // The stackup drawing depends on the style and build-up, so it is redrawn only when one of them
  // changed; otherwise the copied drawing stays.
  if (P->IsBoard() && (P->StyleID() != styleId || P->Buildup() != buildup)) {
    TTitleRec title;
    // An existing drawing's title block is carried over and only its blank fields get defaults,
    // but the date is replaced in either case.
    if (names.contains(u"StackupDrawing.pdf"_s)) {
      std::unique_ptr<QBuffer> old = ZipExtractFile(*zip, u"StackupDrawing.pdf"_s);
      if (old) {
        const QByteArray bytes = old->data();
        title.CreateFromPDF(&bytes);
      }
      if (title.Owner.isEmpty()) title.Owner = u"Tarnis"_s;
      if (title.Title.isEmpty()) {
        const QString style = P->StyleName();
        // A style name such as "12: Four layers" gives "Four layers"; a name without the separator
        // is used whole.
        const qsizetype colon = style.indexOf(u": "_s);
        title.Title = n + u"\r\n"_s + (colon >= 0 ? style.mid(colon + 2) : style);
      }
      if (title.DrawingNr.isEmpty()) title.DrawingNr = QString::number(P->StyleID()) + u'-' + n;
      if (title.Rev.isEmpty()) title.Rev = u"A"_s;
      title.Date = DateToStr(currentDateTime().date(), userFormat());
      if (title.CreatedBy.isEmpty()) title.CreatedBy = u"Quorvane"_s;
    }
    if (std::unique_ptr<QBuffer> pdf =
            TPDFUtils::ProductStackupDrawing(P->Buildup(), title, VariantDrillDepthIDs(names)))
      putMember(*zip, u"StackupDrawing.pdf"_s, pdf->data());
  }

  const QString infoName = stencil ? u"StencilPublishInfo.txt"_s : u"PublishInfo.txt"_s;
  VariantPublisher who;
  who.appTitle = QApplication::applicationDisplayName();
  who.buildNumber = GetBuildNumberText();
  who.userName = access.UserName();
  who.licenseId = access.UserLicenseID();
  who.company = access.UserTrnCoName();
  putMember(*zip, infoName,
            VariantPublishInfo(memberText(*zip, infoName), number, who, currentDateTime()).toUtf8());

  // Number and publisher must be set before NVPs is read, as that text goes both into the
  // specification member and to the server.
  P->SetProdNr(number);
  P->SetPublisherID(access.UserLicenseID());
  P->SetPublisherName(QString::number(access.UserLicenseID()) + u": "_s + access.UserName() + u", "_s +
                      access.UserTrnCoName());
  putMember(*zip, stencil ? u"StencilSpecs.txt"_s : u"BoardSpecs.txt"_s, P->NVPs().toUtf8());

  // The upload gets the archive from its first byte, wherever the edits above left the position.
  zip->seek(0);
  // The variant belongs to the user's own company, which the publish resource names by 0.
  int32_t published = 0;
  QString reason;
  try {
    published = browser.PublishProduct(P->NVPs(), 0, zip.get(), {sourceId});
  } catch (const Exception& e) {
    reason = u"\r\n"_s + e.Message();  // the server's refusal, under the failure
  }
  // Zero covers both a result of 0 and a caught exception; only the latter adds a reason to the
  // message.
  if (published == 0) {
    ShowMsg(u"Failed to publish product"_s + reason, MsgKind::Error);
    return;
  }
  ShowMsg(u"The new product number is "_s + number, MsgKind::Information);
  // The refresh comes before the jump to the new number, so that the browser can have the variant
  // in its list by then. Both handlers are optional.
  if (OnRefresh) OnRefresh();
  if (fOnLocate) fOnLocate(number);
}
