// The panel editor's file commands: saving the panel as a product file, the panel drawing, the
// publish information, and the suggested file names.

#include "paneleditor/QelMainForm.h"

#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "board/QelOpenFiles.h"
#include "board/QelProdFile.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/QelPanelExport.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "shell/OpenDocument.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

struct WaitCursorScope {
  WaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursorScope() { QApplication::restoreOverrideCursor(); }
};

QString fileNamePart(const QString& prodNr) { return QFileInfo(prodNr).fileName(); }

// Puts the live step back into its board however the save ends, so a failed save leaves the
// window's model as it was.
struct StepSwap {
  TQelBoard& board;
  std::unique_ptr<TQelStepItem> live;
  ~StepSwap() { board.SetStep(std::move(live)); }
};

}  // namespace

QString PanelSaveAsName(const QString& prodNr, bool plainQel) {
  const QString base = QFileInfo(prodNr).completeBaseName();
  if (plainQel || prodNr.contains(QLatin1String("-Panelized"))) return base + QStringLiteral(".qel");
  return base + QStringLiteral("-Panelized.qel");
}

QString TFormMain::GetPublishInfo() const {
  QString s;
  const auto line = [&s](const QString& l) { s += l + QStringLiteral("\r\n"); };
  line(QStringLiteral("Publishing info for ") + (Board()->Step() ? Board()->Step()->Name() : QString()));
  line(QStringLiteral("Application name: ") + QApplication::applicationDisplayName());
  line(QStringLiteral("Application build number: %1")
           .arg(fAccess ? fAccess->ConnectionInfo.BuildNumber : 0));
  line(QStringLiteral("Publish timestamp: ") + QDateTime::currentDateTime().toOffsetFromUtc(
                                                   QDateTime::currentDateTime().offsetFromUtc())
                                                   .toString(Qt::ISODate));
  line(QStringLiteral("Published by: %1 (%2)")
           .arg(fAccess ? fAccess->UserName() : QString())
           .arg(fAccess ? fAccess->UserLicenseID() : 0));
  line(QStringLiteral("Publisher company: ") + (fAccess ? fAccess->UserTrnCoName() : QString()));
  line(QString(39, QLatin1Char('-')));
  return s;
}

bool TFormMain::FileSaveAsBeforeExecute() {
  Action("ActionRemarkAdd")->setChecked(false);
  TQelStepContainer* p = panel();
  if (p && PanelPageControl("RadioGroupManufactureAs") && !p->GetHasScoring() &&
      !property("individual").toBool()) {
    const int tabs = p->GetMinTabCount();
    if (tabs == 0) {
      ShowMsg(QStringLiteral("You must specify at least one break-off tab per board in order for "
                             "this product to be manufactured as a panel."),
              MsgKind::Error);
      return false;
    }
    if (tabs < 3) {
      MessageRequest q;
      q.text = QStringLiteral("You have not specified enough break-off tabs to give the panel "
                              "sufficient mechanical strength.\n\rYou should specify at least 3 "
                              "tabs per board.\n\rContinue anyway?");
      q.kind = MsgKind::Warning;
      q.buttons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
      if (ShowMsg(q) != mrFirstCommand) return false;
    }
  }
  if (p && p->Embeddeds().Count() > 1 && !fMasksMode && !fStandAlone &&
      !(fAccess && fAccess->AllowMarket())) {
    const TQelBox b = p->BoundBox();
    if ((double(b.E) - b.W) * (double(b.N) - b.S) / 1e12 > 70000) {
      ShowMsg(QStringLiteral("A multi-product panel must be less than 7dm²"), MsgKind::Error);
      return false;
    }
  }
  return true;
}

void TFormMain::FileSaveAsExecute() {
  if (!FileSaveAsBeforeExecute()) return;
  const bool plain = fMasksMode || (fStandAlone && !isPanel());
  const QString folder = QFileInfo(fProdNr).path() == QLatin1String(".") ? QString()
                                                                          : QFileInfo(fProdNr).path();
  const QString name = AskSaveFileName(QStringLiteral("Save As"),
                                       QStringLiteral("Tarnis QEL files (*.qel);;All files (*.*)"),
                                       PanelSaveAsName(fProdNr, plain), folder);
  if (name.isEmpty()) return;
  try {
    SaveAs(name);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    return;
  }
  if (!fStandAlone) close();
}

void TFormMain::SaveAs(const QString& fileName) {
  TQelStepItem* liveStep = Board()->Step();
  if (!liveStep) throw Exception(QStringLiteral("Nothing to save"));
  // The layers are renamed and cleaned on a copy of the step: the live model keeps its names,
  // and a save that fails changes nothing. Layers take the product number's file-name part, as
  // the number may be the path of a file opened from disk.
  std::unique_ptr<TQelStepItem> prepared = liveStep->Clone();
  const QString base = fileNamePart(fProdNr);
  const bool over10 = prepared->GetCopperLayerCount() > 10;
  for (qsizetype i = prepared->Layers().Count() - 1; i >= 0; --i) {
    TQelLayerItem* layer = prepared->Layers().GetItem(i);
    if (layer->LayerID() == 0 || layer->LayerID() == -1) {
      prepared->Layers().Delete(i);
      continue;
    }
    if (layer->LayerID() == 4097) {
      layer->Clear();
      continue;
    }
    layer->SetName(base + layer->FLayerID.FileSuffix(over10));
  }
  const auto* preparedPanel = dynamic_cast<const TQelStepContainer*>(prepared.get());
  const QString report = preparedPanel ? preparedPanel->GetPanelReport(QString()) : QString();
  QByteArray drawing;
  StepSwap swap{*Board(), Board()->SetStep(std::move(prepared))};
  auto* savedPanel = dynamic_cast<TQelStepContainer*>(Board()->Step());
  if (savedPanel && panelDrawingHooks().PanelDrawing) {
    PanelTitleBlock title = panelTitleBlock();
    const PanelTitleOptions o = editPanelTitleBlock(
        base, title, QStringLiteral("Add dimension lines to panel drawing"),
        QStringLiteral("Include slots and break-off tabs in panel drawing"), QString());
    drawing = panelDrawingHooks().PanelDrawing(*savedPanel, title, !(o & panelTitleFirstOption),
                                               o & panelTitleSecondOption);
  }
  std::unique_ptr<QBuffer> zip =
      WriteToZipArchive(*Board(), csPanel, QString(), GetPublishInfo(), report, QString());
  if (!drawing.isEmpty()) {
    QBuffer member(&drawing);
    member.open(QIODevice::ReadOnly);
    AddFileToZipArchive(*zip, member, QStringLiteral("PanelDrawing.pdf"));
  }
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly) || out.write(zip->data()) != zip->data().size() || !out.commit())
    throw EFileError(QStringLiteral("Unable to write ") + fileName);
  fIsSaved = true;
}

PanelTitleBlock TFormMain::panelTitleBlock() const {
  PanelTitleBlock t;
  t.Owner = QStringLiteral("Tarnis");
  QString by = QApplication::applicationDisplayName();
  by.remove(QStringLiteral("Tarnis"), Qt::CaseInsensitive).remove(QStringLiteral("Brenvik"), Qt::CaseInsensitive);
  t.CreatedBy = by.trimmed();
  t.Title = fileNamePart(fProdNr) + QStringLiteral("\r\n");
  if (Board()->Step() && !Board()->Step()->Name().isEmpty())
    t.Title += Board()->Step()->Name() + QStringLiteral("\r\n");
  t.DrawingNr = QStringLiteral("PNL-") + fileNamePart(fProdNr).left(10);
  t.DocType = QStringLiteral("Panel drawing");
  t.Date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
  t.Sheet = QStringLiteral("1/1");
  return t;
}

QString TFormMain::ActionPanelDrawingExecute() {
  Action("ActionRemarkAdd")->setChecked(false);
  TQelStepContainer* p = panel();
  if (!p || !panelDrawingHooks().PanelDrawing) return {};
  PanelTitleBlock title = panelTitleBlock();
  const PanelTitleOptions o = editPanelTitleBlock(
      fileNamePart(fProdNr), title, QStringLiteral("Add dimension lines to panel drawing"),
      QStringLiteral("Include slots and break-off tabs in panel drawing"), QString());
  const QByteArray pdf =
      panelDrawingHooks().PanelDrawing(*p, title, !(o & panelTitleFirstOption), o & panelTitleSecondOption);
  if (!pdf.startsWith("%PDF")) return {};
  // A file of its own in the program's private temporary folder: a fixed name in a shared
  // folder could be read, replaced or still be open in a viewer.
  QTemporaryFile file(QDir(GetAppTempFolder()).filePath(QStringLiteral("PanelDrawing-XXXXXX.pdf")));
  file.setAutoRemove(false);
  if (!file.open() || file.write(pdf) != pdf.size()) {
    ShowMsg(QStringLiteral("Unable to write the panel drawing"), MsgKind::Error);
    return {};
  }
  file.close();
  OpenDocument(file.fileName());
  return file.fileName();
}

std::function<QString(QWidget*)>& TFormMain::FolderChooser() {
  static std::function<QString(QWidget*)> chooser = [](QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Export"));
  };
  return chooser;
}

namespace {
// The product stream as it was received, copied: the export adds to its own copy.
std::unique_ptr<QBuffer> copyOfProductStream(TfraQelVwr* frame) {
  auto copy = std::make_unique<QBuffer>();
  if (QBuffer* ms = frame->ProdMS()) copy->setData(ms->data());
  copy->open(QIODevice::ReadWrite);
  return copy;
}
}  // namespace

QStringList TFormMain::ExportGerber(const QString& folder) {
  TQelStepContainer* p = panel();
  if (!p) return {};
  std::unique_ptr<QBuffer> stream = copyOfProductStream(fraQelVwr);
  WaitCursorScope wait;
  return ExportToGerberFiles(*p, stream, folder, true, GetPublishInfo(), 1);
}

void TFormMain::ExportGerberZipped(const QString& fileName) {
  TQelStepContainer* p = panel();
  if (!p) return;
  std::unique_ptr<QBuffer> stream = copyOfProductStream(fraQelVwr);
  WaitCursorScope wait;
  ExportToGerberFilesZipped(*p, stream, fileName, true, GetPublishInfo(), 1);
}

void TFormMain::connectExports() {
  connect(Action("BrowseForFolderExportGerber"), &QAction::triggered, this, [this] {
    const QString dir = FolderChooser()(this);
    if (dir.isEmpty()) return;
    try {
      ExportGerber(dir);
    } catch (const std::exception& e) {
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  });
  connect(Action("FileSaveAsExportGerberZipped"), &QAction::triggered, this, [this] {
    const QString name = AskSaveFileName(QStringLiteral("Save As"), QStringLiteral("ZIP (*.zip)"),
                                         Board()->Step() ? Board()->Step()->GetFileNameForExportToGerber() : QString());
    if (name.isEmpty()) return;
    try {
      ExportGerberZipped(name);
    } catch (const std::exception& e) {
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  });
}

void TFormMain::OpenFiles(const QStringList& files) {
  // Each file goes through the opener on a copy of the board, joining a panel when there is one.
  for (const QString& file : files) {
    OpenBoard(
        [](std::unique_ptr<TQelBoard>& board, const QString& name) {
          std::unique_ptr<QBuffer> zip;
          TQelOpenFile::OpenFile(board, name, zip);
        },
        file);
    const QString stepName = Board()->Step() ? Board()->Step()->Name() : QString();
    SetProdNr(stepName.isEmpty() ? file : stepName);
  }
  boardChanged();
}

void TFormMain::connectOpeners() {
  const auto ask = [this](const QString& title, const QString& filters) {
    const QString file = AskOpenFileName(title, filters);
    if (file.isEmpty()) return;
    try {
      OpenFiles({file});
    } catch (const std::exception& e) {
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  };
  connect(Action("FileOpenQel"), &QAction::triggered, this,
          [ask] { ask(QStringLiteral("Open"), QStringLiteral("QEL (*.qel)")); });
  connect(Action("FileOpenImportGerber"), &QAction::triggered, this, [ask] {
    ask(QStringLiteral("Import"), QStringLiteral("All Files (*.*);;Gerber Files (*.gb? *.ge?);;Zip Files (*.zip)"));
  });
}
