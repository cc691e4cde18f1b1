// "Publish": the checks, the approval checklist, a new number, the owner and the package of
// Gerber files and texts handed to the server.

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "backend/ZivRecords.h"
#include "board/QelData.h"
#include "camimport/MainGraphic.h"
#include "camimport/dlgImportChecklist.h"
#include "camimport/dlgSelectOwner.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/ufrmImport.h"
#include "fileset/fraFileGrid.h"
#include "geometry/QelLayers.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/SafeFileName.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "shell/ShellUtils.h"
#include "shell/frmProgress.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Text members: CR LF lines.
QByteArray textMember(const QStringList& lines) {
  return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLocal8Bit();
}

// Moves the board to zero for the package and back afterwards, on every way out.
struct ZeroOffset {
  explicit ZeroOffset(TMainGraphic& g) : fGraphic(g), fMoved(g.ValidContour()) {
    if (fMoved) fGraphic.AdjustZero(false);
  }
  ~ZeroOffset() {
    if (fMoved) fGraphic.AdjustZero(true);
  }
  TMainGraphic& fGraphic;
  bool fMoved;
};

}  // namespace

QStringList TfrmImport::GetPublishInfo(const QString& baseName) const {
  QStringList l;
  TdmAccessZIV* a = fServices.access;
  l << QStringLiteral("Publishing info for ") + baseName
    << QStringLiteral("Application name: ") + fServices.appTitle
    << QStringLiteral("Application build number: ") + QCoreApplication::applicationVersion()
    << QStringLiteral("Publish timestamp: ") +
           currentDateTime().toOffsetFromUtc(currentDateTime().offsetFromUtc()).toString(Qt::ISODateWithMs)
    << QStringLiteral("Published by: ") + (a ? a->UserName() : QString()) + QStringLiteral(" (") +
           (a ? QString::number(a->UserLicenseID()) : QString()) + QStringLiteral(")")
    << QStringLiteral("Publisher company: ") + (a ? a->UserTrnCoName() : QString()) << QString();
  const TDrillFiles& d = dt->Files();
  l << QStringLiteral("Drill scale: ") + FormatFloat(QStringLiteral("0.0#####"), d.HistoryScale)
    << QStringLiteral("Drill rotation: ") + QString::number(d.HistoryRotate)
    << (d.HistoryMirror ? QStringLiteral("Drill mirror: Yes") : QStringLiteral("Drill mirror: No"));
  if (fProd && !fProd->Buildups(0).isEmpty())
    l << QStringLiteral("Buildup definition: ") + fProd->Buildups(0);
  l << QString();
  const TFileGrid& grid = fg->Grid();
  const QString common = grid.CommonName();
  l << QStringLiteral("Autolink filter name: ") + grid.FilterName()
    << QStringLiteral("Files common name: ") + common
    << QStringLiteral("Filter (as actually mapped):");
  QStringList keys;
  for (qsizetype i = 0; i < grid.ImportFiles().Count(); ++i) {
    const TImportFile* f = grid.Files(i);
    if (!f->IsImage() || f->Layer().ID <= 0) continue;
    const QString base = f->Layer().IsDrill() ? QStringLiteral("766") : QString::number(f->Layer().ID);
    QString key = base;
    for (int n = 1; keys.contains(key); ++n) key = base + QLatin1Char('.') + QString::number(n);
    keys << key;
    QString value = QFileInfo(f->FullName()).fileName();
    if (!common.isEmpty()) value.replace(value.indexOf(common), value.contains(common) ? common.size() : 0, QString());
    l << key + QLatin1Char('=') + value.trimmed().toUpper();
  }
  l << QString() << QStringLiteral("File mappings");
  for (qsizetype i = 0; i < grid.ImportFiles().Count(); ++i) {
    const TImportFile* f = grid.Files(i);
    l << FileTypeName(f->FileType()) + QLatin1Char('\t') + f->Layer().LayerName() + QLatin1Char('\t') +
             QFileInfo(f->FullName()).fileName();
  }
  if (!grid.PublishInfo().isEmpty())
    l = QStringList{l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n\r\n") + grid.PublishInfo()};
  return l;
}

bool TfrmImport::BuildPublishPackage(const QString& baseName, QByteArray& zipBytes) {
  TMainGraphic& g = mg->Graphic();
  TFileGrid& grid = fg->Grid();
  QStringList ids = grid.LinkedLayers().split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (g.HasRemark() && !ids.contains(QStringLiteral("4096"))) ids << QStringLiteral("4096");
  if (TQelBoard* b = g.Board(); b && b->Step())
    for (qsizetype i = 0; i < b->Step()->FLayers.Count(); ++i) {
      const TQelLayerItem* l = b->Step()->FLayers.GetItem(i);
      const int32_t id = l->LayerID();
      const bool extra = (id >= 368 && id <= 383) || (id >= 768 && id <= 777) ||
                         (id >= 1024 && id <= 1033) || (id >= 1792 && id <= 1799) ||
                         (id >= 4240 && id <= 4301);
      if (extra && l->FeatureCount() > 0 && !ids.contains(QString::number(id))) ids << QString::number(id);
    }
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  const bool many = fraLays->CopperLayers() > 10;
  // The board goes back where it was however the packaging ends.
  const ZeroOffset zero(g);
  QBuffer gerber, frese;
  gerber.open(QIODevice::ReadWrite);
  frese.open(QIODevice::ReadWrite);
  QString msg;
  g.ExportContourAsGerber(256, gerber, frese, msg);
  zip.Add(QStringLiteral("fresedim.txt"), frese.data());
  if (!gerber.data().isEmpty())
    zip.Add(baseName + TQelLayerID(256).FileSuffix(false), gerber.data());
  bool go = true;
  if (!msg.isEmpty()) {
    for (const QString& line : msg.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      bool number = false;
      line.trimmed().toInt(&number);
      if (line.contains(QStringLiteral("UL-mark"), Qt::CaseInsensitive))
        go = AskYesNo(line + QStringLiteral("Do you wish to continue?"));
      else if (number && !ids.contains(line.trimmed()))
        ids << line.trimmed();
    }
  } else {
    for (int32_t id : {272, 280})
      if (fraLays->IsLinked(id) && !ids.contains(QString::number(id))) ids << QString::number(id);
  }
  if (!go) return false;
  for (const QString& text : ids) {
    const int32_t id = text.toInt();
    if (id == 0 || id == 256 || (id >= 4099 && id <= 4116)) continue;
    if (TQelLayerID(id).IsDrill()) continue;  // drills go out merged by span below
    QBuffer s;
    s.open(QIODevice::ReadWrite);
    bool positive = true;
    g.ExportGerber(id, s, positive, false);
    if (s.data().isEmpty()) continue;
    const int32_t named = id >= 1280 && id <= 1309 && !positive ? id + 256 : id;
    zip.Add(baseName + TQelLayerID(named).FileSuffix(many), s.data());
  }
  for (const QString& line : dt->Files().FilesByLayer().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const int32_t span = line.section(QLatin1Char('='), 0, 0).toInt();
    const QStringList members = line.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QBuffer s;
    s.open(QIODevice::ReadWrite);
    if (!members.isEmpty() && g.ExportGerberMerged(span, members, s) && !s.data().isEmpty())
      zip.Add(baseName + TQelLayerID(span).FileSuffix(false), s.data());
  }
  bool ipcWritten = false;
  for (qsizetype i = 0; i < grid.ImportFiles().Count(); ++i) {
    const TImportFile* f = grid.Files(i);
    const int32_t layer = f->Layer().ID;
    const QString ext = QFileInfo(f->FullName()).suffix();
    if (f->Layer().IsDocumentation()) {
      QString name;
      switch (layer) {
        case 144: name = QStringLiteral("AssyInstructions.") + ext; break;
        case 145: name = QStringLiteral("AssyDrawing.") + ext; break;
        case 146: name = QStringLiteral("AssyDrawingBot.") + ext; break;
        case 147: name = QStringLiteral("AssyPartList.") + ext; break;
        case 148: name = QStringLiteral("AssyPnP.txt"); break;
        case 149: name = QStringLiteral("AssyPnPBot.txt"); break;
        case 150: case 151: continue;
        default: name = SafeFileName(QFileInfo(f->FullName()).fileName());
      }
      QBuffer s;
      s.open(QIODevice::ReadWrite);
      f->GetOrgStream(s);
      zip.Add(name, s.data());
    } else if (f->FileType() == ft356 && !ipcWritten) {
      QBuffer s;
      s.open(QIODevice::ReadWrite);
      f->GetOrgStream(s);
      zip.Add(baseName + QStringLiteral(".ipc"), s.data());
      ipcWritten = true;
    }
  }
  zip.Add(QStringLiteral("BoardSpecs.txt"), textMember(fProd->NVPs().split(QStringLiteral("\r\n"))));
  zip.Add(QStringLiteral("PublishInfo.txt"), textMember(GetPublishInfo(baseName)));
  QStringList message;
  if (!g.MessageToCAM().isEmpty()) message << g.MessageToCAM();
  if (!fRemarks.isEmpty()) message << fRemarks;
  if (!grid.Remarks().isEmpty()) message << grid.Remarks();
  if (!message.join(QStringLiteral("\r\n")).trimmed().isEmpty())
    zip.Add(QStringLiteral("MessageToCAM.txt"), textMember(message));
  zipBytes = zip.Commit();
  return true;
}

void TfrmImport::FilePublish() {
  if (!fg->Grid().IsUnlinkedOK()) return;
  if (edtName->text().isEmpty()) edtName->setText(fg->Grid().CommonName());
  UpdateProductFromBoard();
  if (!CheckBeforePublish() || !CheckMinimumValues()) return;
  fPublishing = true;
  if (fdlgChecklist && fdlgChecklist->Approved())
    PublishImportedProduct();
  else
    ShowChecklist();
}

void TfrmImport::ShowChecklist() {
  if (!fdlgChecklist) {
    fdlgChecklist = std::make_unique<TdlgImportChecklist>(this);
    if (fServices.access && fServices.access->AllowOffice()) fdlgChecklist->SetInternal(true);
    connect(fdlgChecklist.get(), &QDialog::finished, this, [this] { ChecklistClose(); });
  }
  fdlgChecklist->SetPublishing(fPublishing);
  if (!fdlgChecklist->isVisible()) fdlgChecklist->show();
}

void TfrmImport::ChecklistClose() {
  if (!fPublishing || !fdlgChecklist) return;
  fdlgChecklist->hide();
  fdlgChecklist->SetPublishing(false);
  if (fdlgChecklist->MayPublish()) PublishImportedProduct();
}

QString TfrmImport::PublishImportedProduct() {
  struct Done {
    TfrmImport* w;
    ~Done() {
      w->fPublishing = false;
      if (w->fdlgChecklist) w->fdlgChecklist->SetPublishing(false);
    }
  } done{this};
  TdmAccessZIV* a = fServices.access;
  if (!a || !fProd) return {};
  auto progress = TfrmProgress::_Create(0, 10, QStringLiteral("Acquiring product number from database"));
  progress->show();
  TdmBrowserZIV browser(*a);
  try {
    if (CheckProductNameConflict(fProd->Name(), false, *a, browser) != kNameNoConflict) return {};
    const QString nr = QString::number(browser.GetSeqNumber(5));
    fProd->SetProdNr(nr);
    const bool office = a->AllowOffice();
    if (office) QApplication::clipboard()->setText(nr);
    QString company;
    TZivTrnShareProduct share;  // written once the product exists: the server refuses it before
    const int32_t chosen =
        fServices.selectOwner
            ? fServices.selectOwner(nr, fProd->Name(), company)
            : TdlgSelectOwner::SelectProductOwner(*a, browser, nr, fProd->Name(), company, &share);
    if (chosen == -2) return {};
    const TDrillFiles& d = dt->Files();
    fProd->SetMinThru(d.MinHoleThru());
    fProd->SetMinBlind(d.MinHoleBlind());
    fProd->SetMinBuried(d.MinHoleBuried());
    QByteArray zip;
    progress->SetInfo(QStringLiteral("Zipping files"));
    if (!BuildPublishPackage(nr, zip)) return {};
    const int32_t owner = chosen == 0 ? a->UserBrvCoID() : chosen;
    QBuffer stream(&zip);
    stream.open(QIODevice::ReadOnly);
    const int32_t id = browser.PublishProduct(fProd->NVPs(), owner, &stream, {});
    if (!share.ProductNumber.isEmpty()) browser.CreateShare(share);
    if (office && !fRemarks.trimmed().isEmpty()) {
      TdmOfficeZIV officeModule(*a);
      officeModule.PostComment(TZivComment::Create(6, id, true, fRemarks.trimmed()));
    }
    progress.reset();
    fUnsaved = false;
    fMRPProdNr = nr;
    if (office) QApplication::clipboard()->setText(nr);
    ShowMsg(QStringLiteral("The new product number is: ") + nr, MsgKind::Information);
    close();
    return nr;
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
  return {};
}

void TfrmImport::FileSave() {
  if (!fProd) return;
  if (!AskYesNo(QStringLiteral("This will save your work to disk. To make your product available "
                               "for quotations and ordering, you must use the File|Publish "
                               "command. Continue saving?")))
    return;
  QString name = fProd->Name();
  name.replace(QLatin1Char('.'), QLatin1Char('_'));
  const QString file = AskSaveFileName(QStringLiteral("Save"),
                                       QStringLiteral("TQ Import files (*.tqi *.TQI);;All files (*)"),
                                       SafeFileName(name) + QStringLiteral(".tqi"), DefaultFolder(true));
  if (file.isEmpty()) return;
  fMRUPath = QFileInfo(file).absolutePath();
  const QString base = name.isEmpty() ? QFileInfo(file).completeBaseName() : name;
  SaveWork(file, base);
}

bool TfrmImport::SaveWork(const QString& file, const QString& baseName) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  auto progress = TfrmProgress::_Create(0, 10, QStringLiteral("Zipping files"));
  progress->show();
  try {
    QByteArray plain;
    if (!BuildPublishPackage(baseName, plain)) return false;
    const ZipArchive zip(plain);
    QList<QPair<QString, QByteArray>> members;
    for (int i = 0; i < zip.Count(); ++i) members << qMakePair(zip.Name(i), zip.Read(i));
    const QByteArray sealed =
        WriteTraditionalEncryptedZip(members, WorkFilePassphrase());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(sealed) != sealed.size() || !out.commit()) {
      ShowMsg(QStringLiteral("Unable to save ") + file + QStringLiteral(": ") + out.errorString(),
              MsgKind::Error);
      return false;
    }
    fUnsaved = false;
    return true;
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
  return false;
}
