// The panel editor's file commands: saving the panel as a product file, the panel drawing, the
// publish information, and the suggested file names.

#include "paneleditor/QelMainForm.h"

#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "board/QelFeSlot.h"
#include "board/QelProdFile.h"
#include "board/QelRouteDiameter.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/QelManipulations.h"
#include "panel/QelPanelExport.h"
#include "panel/PanelPublishRules.h"
#include "paneleditor/QelPanelPages.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/QelRadioGroup.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "platform/ZipHelpers.h"
#include "platform/ZipSignature.h"
#include "readers/Recognizer.h"
#include "product/trnProduct.h"
#include "widgets/OpenDocument.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>

namespace {

// A product number may be a path: work/AB12.qel gives AB12.qel, and a plain number comes back
// unchanged.
QString fileNamePart(const QString& prodNr) { return QFileInfo(prodNr).fileName(); }

// Puts the live step back into its board however the save ends, so a failed save leaves the
// window's model as it was.
struct StepSwap {
  // The board must outlive this object, whose destructor writes to it. Putting the live step back
  // also ends the prepared copy's time in the board.
  TQelBoard& board;
  std::unique_ptr<TQelStepItem> live;
  ~StepSwap() { board.SetStep(std::move(live)); }
};

}  // namespace

QString PanelSaveAsName(const QString& prodNr, bool plainQel) {
  // Folder and last suffix are dropped, so work/AB12.qel becomes AB12-Panelized.qel. A number that
  // already contains the ending does not get it twice.
  const QString base = QFileInfo(prodNr).completeBaseName();
  if (plainQel || prodNr.contains(QLatin1String("-Panelized"))) return base + QStringLiteral(".qel");
  return base + QStringLiteral("-Panelized.qel");
}

// Lines end in CR LF. Without a connection the build number and licence are 0 and the names are
// empty, so the text keeps its lines. The thickness line appears just for a product with a
// build-up.
QString TFormMain::GetPublishInfo() const {
  QString s;
  const auto line = [&s](const QString& l) { s += l + QStringLiteral("\r\n"); };
  line(QStringLiteral("Publishing info for ") +
       (Board()->Step() ? Board()->Step()->Name() : QString()));
  line(QStringLiteral("Application name: ") + QApplication::applicationDisplayName());
  line(QStringLiteral("Application build number: %1")
           .arg(fAccess ? fAccess->ConnectionInfo.BuildNumber : 0));
  // A local time prints in ISO form without its offset. Converting it to the same moment with a
  // fixed offset makes the text carry one, such as +02:00.
  const QDateTime now = currentDateTime();
  line(QStringLiteral("Publish timestamp: ") +
       now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate));
  line(QStringLiteral("Published by: %1 (%2)")
           .arg(fAccess ? fAccess->UserName() : QString())
           .arg(fAccess ? fAccess->UserLicenseID() : 0));
  line(QStringLiteral("Publisher company: ") + (fAccess ? fAccess->UserTrnCoName() : QString()));
  // Thickness is kept in thousandths of a millimetre: 1550 is written as 1.55 mm.
  if (fProduct && !fProduct->Buildup().isEmpty())
    line(QStringLiteral("Board thickness: ") +
         FormatFloat(QStringLiteral("0.0##"), fProduct->Build().fThk / 1000.0, userFormat()) +
         QStringLiteral(" mm"));
  line(QString(39, QLatin1Char('-')));
  return s;
}

// Returns false when the save must not go on. Remark mode is ended first, so the panel is not
// saved in the middle of that tool.
bool TFormMain::FileSaveAsBeforeExecute() {
  Action("ActionRemarkAdd")->setChecked(false);
  TQelStepContainer* p = panel();
  // Tabs are checked for a panel that is not scored and whose manufacturing choice is not entry 1.
  // The check either refuses, asks or passes, and the question goes on with Yes alone.
  if (p && RadioGroupManufactureAs->ItemIndex() != 1 && !p->GetHasScoring()) {
    const TabCheck tabs = CheckPanelTabs(p->GetMinTabCount(), false);
    if (!tabs.ok) {
      ShowMsg(tabs.message, MsgKind::Error);
      return false;
    }
    if (tabs.question) {
      MessageRequest q;
      q.text = tabs.message;
      q.kind = MsgKind::Warning;
      q.buttons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
      if (ShowMsg(q) != mrFirstCommand) return false;
    }
  }
  // The size limit concerns panels with more than one product, outside masks mode and stand-alone
  // use, when the connection does not allow the market or is absent.
  if (p && p->Embeddeds().Count() > 1 && !fMasksMode && !fStandAlone &&
      !(fAccess && fAccess->AllowMarket())) {
    const TQelBox b = p->BoundBox();
    // Nanometres squared over 1e12 are mm², and 70000 mm² are 7 dm². A panel of 300 by 250 mm
    // gives 75000 and is refused; 280 by 250 gives exactly 70000 and passes. The sums run in
    // double because the product of two sides is far beyond 32 bits.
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
  // A bare product number has the path ".", which stands for no folder; the dialog then gets an
  // empty one.
  const QString folder = QFileInfo(fProdNr).path() == QLatin1String(".") ? QString()
                                                                          : QFileInfo(fProdNr).path();
  const QString name = AskSaveFileName(QStringLiteral("Save As"),
                                       QStringLiteral("Tarnis QEL files (*.qel);;All files (*.*)"),
                                       PanelSaveAsName(fProdNr, plain), folder);
  // An empty name means the dialog was cancelled, and the window stays open.
  if (name.isEmpty()) return;
  try {
    SaveAs(name);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    // A failed save returns here, so the window is not closed over work that was not written.
    return;
  }
  if (!fStandAlone) close();
}

namespace {

// One cm is 1e7 nm, so one cm² is 1e14 nm².
float cm2(int64_t nm2) { return float(double(nm2) / 1e14); }

// The record's fields that describe a panel: its size, boards and products, holes and tools per
// drill layer, masks, gold, the smallest hole, its area and the rout of the flat panel.
void setPanelFields(TtrnProduct& product, TQelStepContainer& panel, TQelStepItem& flat) {
  const TQelBox b = panel.BoundBox();
  // The panel's record goes out with an empty product number; its name was set by SaveAs just
  // before.
  product.SetProdNr(QString());
  // The box is in nanometres: a width of 250000000 becomes 250 mm.
  product.SetSizeX(float(b.GetWidth() / 1e6));
  product.SetSizeY(float(b.GetHeight() / 1e6));
  product.SetBrdsOnPanel(int32_t(panel.Instances().Count()));
  // Boards no longer in use are purged before counting, so they do not raise the number of
  // products. With a single embedded board neither step runs and the field keeps its value.
  if (panel.Embeddeds().Count() > 1) {
    panel.PurgeEmbeddeds();
    product.SetProdsOnPanel(int32_t(panel.Embeddeds().Count()));
  }
  // The second argument chooses what is counted on a drill layer: true gives holes, false gives
  // tools.
  product.SetHolesPT(panel.QtyHolesTools(766, true));
  product.SetToolsPT(panel.QtyHolesTools(766, false));
  product.SetHolesNP(panel.QtyHolesTools(765, true));
  product.SetToolsNP(panel.QtyHolesTools(765, false));
  product.SetHolesBT(panel.QtyHolesTools(736, true));
  product.SetToolsBT(panel.QtyHolesTools(736, false));
  product.SetHolesBB(panel.QtyHolesTools(720, true));
  product.SetToolsBB(panel.QtyHolesTools(720, false));
  product.SetScoring(panel.GetHasScoring());
  product.SetMinThru(panel.MinimumHoleDiameter(DLIDAll) / 1000);
  // In dm², as 1 dm is 1e8 nm: 250 by 200 mm gives 5. One side is cast first so that the product
  // is formed in double.
  product.SetBoardArea(float(double(b.GetWidth()) * b.GetHeight() / 1e16));
  int32_t slotCount = 0;
  double length = 0;
  // Slots are taken from the flattened panel, where the rout of boards and frame lies in one step.
  // The last set of the layer is read, and features other than slots are passed over.
  if (TQelLayerItem* rout = flat.FLayers.GetFirstItemWithLayerID(256))
    if (TQelSetItem* set = rout->LastSet())
      for (qsizetype f = 0; f < set->FFeatures.Count(); ++f)
        if (const auto* slot = dynamic_cast<const TQelFeSlotItem*>(set->FFeatures.GetItem(f))) {
          ++slotCount;
          // Nanometres to metres: a slot of 50 mm adds 0.05.
          length += slot->Length() / 1e9;
        }
  product.SetRoutQty(slotCount);
  product.SetRoutLength(float(length));
  // The weight is estimated from the record itself, so the size fields have to be set before this.
  product.EstimateWeight();
  int32_t top = 0, bottom = 0;
  // Counting goes by placed board, not by distinct board: 40 features on layer 768 of a board
  // placed six times add 240.
  for (qsizetype i = 0; i < panel.Instances().Count(); ++i) {
    const TQelStepItem* board = panel.Instances().GetItem(i)->Step();
    if (const TQelLayerItem* l = board->FLayers.GetFirstItemWithLayerID(768)) top += int32_t(l->FeatureCount());
    if (const TQelLayerItem* l = board->FLayers.GetFirstItemWithLayerID(1024)) bottom += int32_t(l->FeatureCount());
  }
  product.SetTestPtTop(top);
  product.SetTestPtBot(bottom);
}

// Runs for a plain board as well as for a panel. The peel-off fields tell whether the layer
// exists, even if it is empty, while the gold fields carry measured areas in cm².
void setMaskFields(TtrnProduct& product, const TQelStepItem& step) {
  product.SetPeelOffTop(step.FLayers.GetFirstItemWithLayerID(772) != nullptr);
  product.SetPeelOffBot(step.FLayers.GetFirstItemWithLayerID(1028) != nullptr);
  product.SetGoldAreaTop(cm2(step.FeatureArea(771)));
  product.SetGoldAreaBot(cm2(step.FeatureArea(1027)));
}

void addMember(QBuffer& zip, const QByteArray& bytes, const QString& name) {
  // QBuffer needs an array it may write to, so the const bytes are copied. The copy is declared
  // first and so outlives the buffer that points to it.
  QByteArray copy = bytes;
  QBuffer member(&copy);
  member.open(QIODevice::ReadOnly);
  AddFileToZipArchive(zip, member, name);
}

}  // namespace

// Works in four stages: prepare a clone, describe it in the product record, write the archive and
// drawings while the clone stands in the board, then write the file. Failures are thrown, and
// FileSaveAsExecute shows them.
void TFormMain::SaveAs(const QString& fileName) {
  TQelStepItem* liveStep = Board()->Step();
  if (!liveStep) throw Exception(QStringLiteral("Nothing to save"));
  if (!fProduct) fProduct = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  fProduct->SetName(fProdNr);
  // The layers are renamed, cleaned and their coupon codes rewritten on a copy of the step: the
  // live model keeps its names and codes, and a save that fails changes nothing. They take the
  // product number's file-name part, as the number may be the path of a file opened from disk.
  std::unique_ptr<TQelStepItem> prepared = liveStep->Clone();
  const QString base = fileNamePart(fProdNr);
  const bool over10 = prepared->GetCopperLayerCount() > 10;
  // Counts down because deleting a layer moves the later ones forward; going up would skip the
  // layer after a deleted one.
  for (qsizetype i = prepared->Layers().Count() - 1; i >= 0; --i) {
    TQelLayerItem* layer = prepared->Layers().GetItem(i);
    if (layer->LayerID() == 0 || layer->LayerID() == -1) {
      prepared->Layers().Delete(i);
      continue;
    }
    // This layer loses its content but stays in the step, with its name unchanged.
    if (layer->LayerID() == 4097) {
      layer->Clear();
      continue;
    }
    layer->ReplaceCouponDataMatrix(base);
    layer->SetName(base + layer->FLayerID.FileSuffix(over10));
  }
  // Null for a plain board, which skips the panel fields, the route table and the panel report.
  auto* preparedPanel = dynamic_cast<TQelStepContainer*>(prepared.get());
  QString fresedim;
  if (preparedPanel) {
    const std::unique_ptr<TQelStepItem> flat = preparedPanel->Flatten(false);
    setPanelFields(*fProduct, *preparedPanel, *flat);
    // The route-diameter table of the flat panel's rout: the codes it uses and their widths,
    // completed from the table the opened products brought along.
    if (TQelLayerItem* rout = flat->FLayers.GetFirstItemWithLayerID(256)) {
      QString brought;
      if (!fProductStream.isEmpty()) {
        // The stream is kept under the product file signature, which the zip layer does not read.
        // The zip signature is restored on a copy, so the member itself is unchanged for later
        // exports.
        QByteArray bytes = fProductStream;
        RestoreZipSignature(bytes);
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        if (const std::unique_ptr<QBuffer> member = ZipExtractFile(stream, QStringLiteral("fresedim.txt")))
          brought = Codec1252::decode(member->data());
      }
      fresedim = RebuildFresedimText(*rout, &brought);
      if (fresedim == QLatin1String("-1")) fresedim.clear();  // a code the table cannot describe
    }
  }
  setMaskFields(*fProduct, *prepared);
  const QString report = preparedPanel ? preparedPanel->GetPanelReport(QString()) : QString();
  // SetStep hands back the live step, which swap keeps until the method ends. From here Board()
  // answers with the prepared clone, which the archive and both drawings rely on. The raw pointer
  // preparedPanel stays valid, because ownership moves but the object does not.
  StepSwap swap{*Board(), Board()->SetStep(std::move(prepared))};
  std::unique_ptr<QBuffer> zip =
      WriteToZipArchive(*Board(), csPanel, fProduct->GetNVPs(), GetPublishInfo(), report, QString());
  // A text of two characters or fewer, such as a lone line break, holds no table and is left out.
  if (preparedPanel && fresedim.size() > 2) addMember(*zip, Codec1252::encode(fresedim), QStringLiteral("fresedim.txt"));

  // The stack-up drawing, then the panel drawing with the title block as the user left it.
  PanelTitleBlock title;
  title.Owner = QStringLiteral("Tarnis");
  title.CreatedBy = panelTitleBlock().CreatedBy;
  // The first six characters of the style name are cut off before it goes into the title.
  title.Title = base + QStringLiteral("\r\n") + fProduct->StyleName().mid(6).trimmed();
  // Style 12 and the base AB12345678-X give 12-AB12345678.
  title.DrawingNr = QString::number(fProduct->StyleID()) + QLatin1Char('-') + base.left(10);
  title.DocType = QStringLiteral("Stackup drawing");
  title.Date = DateToStr(currentDateTime().date(), userFormat());
  title.Sheet = QStringLiteral("1/1");
  // No option texts are passed, so the result is not needed. What the user edits is kept in title
  // itself.
  editPanelTitleBlock(base, title, QString(), QString(), QString());
  const PanelDrawingHooks& hooks = panelDrawingHooks();
  // The hook may be unset and the build-up empty; the file is then saved without this drawing.
  if (hooks.ProductStackupDrawing && !fProduct->Buildup().isEmpty()) {
    QStringList drills;
    for (qsizetype l = 0; l < Board()->Step()->Layers().Count(); ++l)
      if (Board()->Step()->Layers().GetItem(l)->FLayerID.IsDrill())
        drills << QString::number(Board()->Step()->Layers().GetItem(l)->LayerID());
    const QByteArray stackup = hooks.ProductStackupDrawing(fProduct->Buildup(), title, drills.join(u','));
    if (!stackup.isEmpty()) addMember(*zip, stackup, QStringLiteral("StackupDrawing.pdf"));
  }
  auto* savedPanel = dynamic_cast<TQelStepContainer*>(Board()->Step());
  if (savedPanel && hooks.PanelDrawing) {
    // The title block is reused, so an edited owner, creator, title or date carries over; number,
    // type and sheet are replaced.
    title.DrawingNr = QStringLiteral("PNL-") + base.left(10);
    title.DocType = QStringLiteral("Panel drawing");
    title.Sheet = QStringLiteral("1/1");
    const PanelTitleOptions o = editPanelTitleBlock(
        base, title, QStringLiteral("Add dimension lines to panel drawing"),
        QStringLiteral("Include slots and break-off tabs in panel drawing"), QString());
    // The first tick asks for dimension lines, but the hook takes the opposite meaning, hence the
    // negation. The second tick is passed as it is.
    const QByteArray drawing = hooks.PanelDrawing(*savedPanel, title, !(o & panelTitleFirstOption),
                                                  o & panelTitleSecondOption);
    if (!drawing.isEmpty()) addMember(*zip, drawing, QStringLiteral("PanelDrawing.pdf"));
  }
  QSaveFile out(fileName);
  // QSaveFile writes beside the target and replaces it on commit. A failed open, a short write or
  // a failed commit therefore leaves an existing file as it was.
  if (!out.open(QIODevice::WriteOnly) || out.write(zip->data()) != zip->data().size() || !out.commit())
    throw EFileError(QStringLiteral("Unable to write ") + fileName);
  // Set after the commit, so a throw above leaves the panel marked as it was.
  fIsSaved = true;
}

PanelTitleBlock TFormMain::panelTitleBlock() const {
  PanelTitleBlock t;
  t.Owner = QStringLiteral("Tarnis");
  // The creator is the application's display name without the two house names, in whatever case
  // they are written, and without the spaces left around it.
  QString by = QApplication::applicationDisplayName();
  by.remove(QStringLiteral("Tarnis"), Qt::CaseInsensitive).remove(QStringLiteral("Brenvik"), Qt::CaseInsensitive);
  t.CreatedBy = by.trimmed();
  t.Title = fileNamePart(fProdNr) + QStringLiteral("\r\n");
  // A step name, when there is one, becomes the second line of the title.
  if (Board()->Step() && !Board()->Step()->Name().isEmpty())
    t.Title += Board()->Step()->Name() + QStringLiteral("\r\n");
  t.DrawingNr = QStringLiteral("PNL-") + fileNamePart(fProdNr).left(10);
  t.DocType = QStringLiteral("Panel drawing");
  t.Date = DateToStr(currentDateTime().date(), userFormat());
  t.Sheet = QStringLiteral("1/1");
  return t;
}

// Draws the live panel, not a prepared copy as SaveAs does. Returns the path of the written file,
// or an empty string when there is no panel, no drawing hook, no usable content or a failed write.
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
  QBuffer content;
  content.setData(pdf);
  content.open(QIODevice::ReadOnly);
  // The hook's bytes are checked before a file is written or opened: an unrecognised result ends
  // here without replacing the last drawing.
  const TFileType kind = RecognizeFileType(content, false);
  if (kind != ftText && kind != ftPDF && kind != ftRTF && kind != ftZip) return {};
  // The user's own temporary folder (mode 0700): the fixed name cannot be taken over by another
  // user. Written aside and renamed, so a viewer still showing the last drawing keeps it whole.
  QString path;
  try {
    path = GetTempFolder() + QStringLiteral("PanelDrawing.pdf");
  } catch (const std::exception& e) {
    ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    return {};
  }
  QSaveFile file(path);
  // Comparing the count catches a partly written file, for instance on a full disk, before it
  // would be committed and opened.
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
    ShowMsg(QStringLiteral("Unable to write ") + path + QStringLiteral("\r\n") + file.errorString(),
            MsgKind::Error);
    return {};
  }
  OpenDocumentOnDesktop(path);  // tells the user why when the desktop cannot open it
  return path;
}

// Returns a reference to one function object kept for the whole run, so assigning to it replaces
// the folder dialog for later exports too.
std::function<QString(QWidget*)>& TFormMain::FolderChooser() {
  static std::function<QString(QWidget*)> chooser = [](QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Export"));
  };
  return chooser;
}

namespace {
// The product stream as it was received, copied: the export adds to its own copy. A product
// file's stream is signed "QEL"; the zip layer reads it only with its own signature back.
std::unique_ptr<QBuffer> copyOfProductStream(const QByteArray& productStream) {
  auto copy = std::make_unique<QBuffer>();
  QByteArray bytes = productStream;
  // The signature is restored on a local copy, so fProductStream keeps its own and can be exported
  // again.
  RestoreZipSignature(bytes);
  copy->setData(bytes);
  // Opened for writing too, because the export adds members to this buffer.
  copy->open(QIODevice::ReadWrite);
  return copy;
}
}  // namespace

// A panel exports its flat layers and reports; a plain board the files it came with and its layers.
QStringList TFormMain::ExportGerber(const QString& folder) {
  TQelStepItem* step = Board()->Step();
  // An empty board gives an empty list, and the stream is not copied for nothing.
  if (!step || Board()->StepIsEmpty()) return {};
  std::unique_ptr<QBuffer> stream = copyOfProductStream(fProductStream);
  WaitCursor wait;
  // The free function flattens a panel; a plain board goes through the step's own method, with the
  // same arguments.
  if (TQelStepContainer* p = panel()) return ExportToGerberFiles(*p, stream, folder, true, GetPublishInfo(), 1);
  return step->ExportToGerberFiles(stream, folder, true, GetPublishInfo(), 1);
}

void TFormMain::ExportGerberZipped(const QString& fileName) {
  TQelStepItem* step = Board()->Step();
  if (!step || Board()->StepIsEmpty()) return;
  std::unique_ptr<QBuffer> stream = copyOfProductStream(fProductStream);
  WaitCursor wait;
  if (TQelStepContainer* p = panel())
    ExportToGerberFilesZipped(*p, stream, fileName, true, GetPublishInfo(), 1);
  else
    step->ExportToGerberFilesZipped(stream, fileName, true, GetPublishInfo(), 1);
}

// The exports throw on failure. The handlers catch here because an exception must not travel
// through Qt's signal delivery.
void TFormMain::connectExports() {
  connect(Action("BrowseForFolderExportGerber"), &QAction::triggered, this, [this] {
    const QString dir = FolderChooser()(this);
    // An empty folder means the choice was cancelled.
    if (dir.isEmpty()) return;
    try {
      ExportGerber(dir);
    } catch (const std::exception& e) {
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  });
  connect(Action("FileSaveAsExportGerberZipped"), &QAction::triggered, this, [this] {
    Action("ActionRemarkAdd")->setChecked(false);  // a remark under way ends, as before "Save As"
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
  // Nothing chosen leaves the board as it is; the constLast call below also needs at least one
  // file.
  if (files.isEmpty()) return;
  // The files chosen together go through the opener in order into one board, joining a panel when
  // there is one: a board imported as a Gerber file per layer is whole only with all of them.
  OpenBoard(
      [this, &files](std::unique_ptr<TQelBoard>& board, const QString&) {
        // The callback holds the list by reference, so it may be used just while this call runs.
        for (const QString& file : files) {
          std::unique_ptr<QBuffer> zip;
          const TQelOpened opened = TQelOpenFile::OpenFile(board, file, zip);
          // With several archives the work stream ends up holding the last one, as each replaces
          // the content before it.
          if (zip && fWorkStream) fWorkStream->setData(zip->data());
          ShowOpenWarnings(opened, file);
        }
      },
      files.join(QStringLiteral(", ")));
  const QString stepName = Board()->Step() ? Board()->Step()->Name() : QString();
  // The step's own name becomes the product number; a step without a name takes the path of the
  // last file instead.
  SetProdNr(stepName.isEmpty() ? files.constLast() : stepName);
  if (fPanelPages) fPanelPages->ProductOpened();
  boardChanged();
}

void TFormMain::connectOpeners() {
  // A board often comes as several files (a Gerber file per layer): every file chosen is opened,
  // in order.
  const auto ask = [this](const QString& title, const QString& filters) {
    const QStringList files = AskOpenFileNames(title, filters);
    if (files.isEmpty()) return;
    try {
      OpenFiles(files);
    } catch (const std::exception& e) {
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  };
  // The helper is captured by value because the local object is gone once this method returns,
  // while the handler stays connected.
  connect(Action("FileOpenQel"), &QAction::triggered, this,
          [ask] { ask(QStringLiteral("Open"), QStringLiteral("QEL (*.qel)")); });
  connect(Action("FileReplaceBoard"), &QAction::triggered, this, [this] {
    Action("ActionRemarkAdd")->setChecked(false);
    // The start folder is read at the moment of the click, so a changed setting takes effect
    // without a restart.
    const QString folder =
        TIniFile(ConfigIniPath()).ReadString(QStringLiteral("Paths"), QStringLiteral("SavePath"), QString());
    const QString file = AskOpenFileName(QStringLiteral("Open"), QStringLiteral("QEL (*.qel)"), QString(), folder);
    if (file.isEmpty()) return;
    try {
      FileReplaceBoardAccept(file);
    } catch (const std::exception& e) {
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  });
  connect(Action("FileOpenImportGerber"), &QAction::triggered, this, [ask] {
    ask(QStringLiteral("Import"), QStringLiteral("All Files (*.*);;Gerber Files (*.gb? *.ge?);;Zip Files (*.zip)"));
  });
}

// Replaces one embedded board by the board in a file and keeps its places on the panel. Returns
// false with the panel unchanged when the file cannot be used. The checks come first, and the
// panel is touched from the clearing of the selection onward.
bool TFormMain::FileReplaceBoardAccept(const QString& fileName) {
  // A hidden action means the command is not on offer, so the call ends without a message.
  if (!Action("FileReplaceBoard")->isVisible()) return false;
  TQelStepContainer* p = panel();
  if (!p || p->Embeddeds().Count() == 0) {
    ShowMsg(QStringLiteral("This panel does not contain any board to replace"), MsgKind::Error);
    return false;
  }
  WaitCursor wait;
  // The file opens into a board of its own; the panel changes only once it fits.
  std::unique_ptr<TQelBoard> opened;
  try {
    std::unique_ptr<QBuffer> zip;
    // Other exception types pass this handler and reach the one in connectOpeners.
    ShowOpenWarnings(TQelOpenFile::OpenFile(opened, fileName, zip), fileName);
  } catch (const Exception& e) {
    ShowMsg(QStringLiteral("An error occurred opening ") + fileName + QStringLiteral(":\r\n") + e.Message(),
            MsgKind::Error);
    return false;
  }
  if (!opened || !opened->Step()) return false;
  // Panels do not nest: a file that holds a panel is refused before its layers are read.
  if (dynamic_cast<TQelStepContainer*>(opened->Step())) {
    ShowMsg(QStringLiteral("You may not add a panel to a panel"), MsgKind::Error);
    return false;
  }
  TQelStepItem& step = *opened->Step();
  step.SetName(QFileInfo(fileName).completeBaseName());
  // The board normalisation a board gets when it is panelized: its rout from its profile.
  TQelLayerItem* profile = step.FLayers.GetFirstItemWithLayerID(260);
  if (!profile) {
    ShowMsg(fileName + QStringLiteral(" does not have a valid contour"), MsgKind::Error);
    return false;
  }
  // The rout is rebuilt with the panel's current route width, so the new board matches its
  // neighbours. The box is recalculated after it because a layer was added.
  step.AddRouteLayer(profile, QString(), GetRouteWidth(), false, QString(), false);
  step.CalculateBoundingBox(true);
  const TQelBox newBox = profile->CalculateBoundingBox(false);
  qsizetype matched = -1;
  TQelBox oldBox;
  // The search ends at the first match, so oldBox still holds that board's box when turned is
  // worked out below.
  for (qsizetype e = 0; e < p->Embeddeds().Count() && matched < 0; ++e) {
    TQelStepItem* old = p->Embeddeds().GetItem(e);
    TQelLayerItem* oldProfile = old->FLayers.GetFirstItemWithLayerID(260);
    oldBox = oldProfile ? oldProfile->CalculateBoundingBox(false) : old->BoundBox();
    // Sizes may differ by 20000 nm, which is 0.02 mm. The flag lets a board match when its sides
    // are exchanged.
    if (oldBox.SameSize(newBox, true, 20000)) matched = e;
  }
  if (matched < 0) {
    ShowMsg(fileName + QStringLiteral(" does not match the size of any board in the panel"), MsgKind::Error);
    return false;
  }
  // The facade lets go of its selection before any board it may refer to changes.
  FManip->ClearSelectedInstances(true);
  FManip->SetMove(false);
  TQelStepItem* old = p->Embeddeds().GetItem(matched);
  // The sizes are known to match, so a different width means exchanged sides. An old board of 100
  // by 80 mm and a new one of 80 by 100 differ by 20 mm and count as turned; a square board does
  // not.
  const bool turned = std::abs(int64_t(oldBox.GetWidth()) - newBox.GetWidth()) > 20000;
  // Taking the step out of its board keeps it alive when opened is destroyed. The raw pointer
  // remains for use after owned has been moved from.
  std::unique_ptr<TQelStepItem> owned = opened->SetStep(nullptr);
  TQelStepItem* fresh = owned.get();
  fresh->SetParent(p);  // it belongs to the panel from now on
  if (CheckBoxScoringX->isChecked() || CheckBoxScoringY->isChecked())
    if (TQelLayerItem* rout = fresh->FLayers.GetFirstItemWithLayerID(256)) {
      // The boxes name panel directions, while the split works along the board's own axes. For a
      // turned board the two are exchanged.
      const bool x = turned ? CheckBoxScoringY->isChecked() : CheckBoxScoringX->isChecked();
      const bool y = turned ? CheckBoxScoringX->isChecked() : CheckBoxScoringY->isChecked();
      const int32_t rw = fresh->RouteWidth();
      rout->SplitAlongBoundBox(TQelPoint(rw, rw), x, y, p->Embeddeds().Count() < 2);
    }
  for (qsizetype i = 0; i < p->Instances().Count(); ++i) {
    TQelInstanceItem* inst = p->Instances().GetItem(i);
    if (inst->Step() != old) continue;
    // A quarter turn lays the new board on the old outline. An instance at 270 degrees would reach
    // 360 and is brought back to 0. Location and mirroring stay.
    float rotation = inst->Rotation() + (turned ? 90.f : 0.f);
    if (rotation >= 360.f) rotation -= 360.f;
    inst->SetVariables(fresh, inst->Location(), rotation, inst->Mirror());
  }
  // Instances must point to the new step before this, as the old one no longer exists afterwards.
  p->Embeddeds().Replace(std::move(owned), matched);  // frees the old board
  // The panel's box comes first, then the facade and the viewer are set up on the changed panel,
  // and drawing follows once the layer list is filled again.
  p->CalculateBoundingBox(true);
  FManip->Initialize(p);
  fraQelVwr->Viewer()->Initialize(false);
  fraQelVwr->PopulateLayerList();
  fraQelVwr->Viewer()->DrawStepItem(true);
  boardChanged();
  return true;
}
