// "Publish": the checks, the approval checklist, a new number, the owner and the package of
// Gerber files and texts handed to the server.

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "backend/ZivRecords.h"
#include "board/QelData.h"
#include "camimport/ImportPackage.h"
#include "camimport/MainGraphic.h"
#include "camimport/dlgImportChecklist.h"
#include "camimport/dlgSelectOwner.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/ufrmImport.h"
#include "fileset/dlgExportCam.h"
#include "fileset/fraFileGrid.h"
#include "geometry/QelLayers.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/SafeFileName.h"
#include "platform/ZipArchive.h"
#include "platform/IniFile.h"
#include "platform/AppPaths.h"
#include "readers/DrillConventions.h"
#include "readers/MosParser.h"
#include "panel/PanelDrawingHooks.h"
#include "product/trnProduct.h"
#include "widgets/ShellUtils.h"
#include "widgets/frmProgress.h"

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
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Moves the board to zero for the package and back afterwards, on every way out.
struct ZeroOffset {
  // ValidContour is asked once and its answer kept in fMoved, so the destructor undoes exactly
  // what was done here. A board without a valid contour stays where it is both times.
  explicit ZeroOffset(TMainGraphic& g) : fGraphic(g), fMoved(g.ValidContour()) {
    if (fMoved) fGraphic.AdjustZero(false);
  }
  ~ZeroOffset() {
    if (fMoved) fGraphic.AdjustZero(true);
  }
  ZeroOffset(const ZeroOffset&) = delete;
  ZeroOffset& operator=(const ZeroOffset&) = delete;
  TMainGraphic& fGraphic;
  bool fMoved;
};

// A panel on the board is packaged flat: its flattened copy stands in for it while the members
// are written, and the panel itself is put back on every way out. Flattening names, tags and
// sorts the layers of the steps it walks, so it walks a copy: the panel comes back as it was.
struct FlatPanel {
  // Without a board, or with a plain step on it, the constructor returns with its pointers null
  // and the package is written from the step itself.
  explicit FlatPanel(TMainGraphic& g) {
    TQelBoard* b = g.Board();
    auto* panel = b ? dynamic_cast<TQelStepContainer*>(b->Step()) : nullptr;
    if (!panel) return;
    fCopy = panel->Clone();
    auto* copy = dynamic_cast<TQelStepContainer*>(fCopy.get());
    if (!copy) throw EAssertionFailed();
    // The contour shapes are named before Flatten merges the steps, and on the copy only.
    NameContourShapes(*copy);
    std::unique_ptr<TQelStepItem> flat = copy->Flatten(false);
    // fBoard is set only once flattening has succeeded; the destructor takes it as the sign that a
    // panel waits to be put back.
    fBoard = b;
    fPanel = b->SetStep(std::move(flat));
  }
  ~FlatPanel() {
    if (fBoard) fBoard->SetStep(std::move(fPanel));  // the flattened copy goes with the result
  }
  FlatPanel(const FlatPanel&) = delete;
  FlatPanel& operator=(const FlatPanel&) = delete;
  TQelBoard* fBoard = nullptr;
  std::unique_ptr<TQelStepItem> fCopy;  // what the flat step was made of, freed after it
  std::unique_ptr<TQelStepItem> fPanel;
};

// Layers in these ranges, both ends included, are packaged whenever they hold features, even if no
// file of the set is linked to them: 368 and 383 qualify, 384 does not.
bool isExtraLayer(int32_t id) {
  return (id >= 368 && id <= 383) || (id >= 768 && id <= 777) || (id >= 1024 && id <= 1033) ||
         (id >= 1792 && id <= 1799) || (id >= 4240 && id <= 4301);
}

// Returns the file as GetOrgStream writes it, collected in memory, for members whose name must be
// settled before they are added.
QByteArray orgBytes(const TImportFile& f) {
  QBuffer s;
  s.open(QIODevice::ReadWrite);
  f.GetOrgStream(s);
  return s.data();
}

}  // namespace

// Reads the job tree back into rows, in tree order. Rows linked to nothing are returned too, so a
// caller that wants real layers has to test Layer > 0, as BuildPublishPackage does; GetPublishInfo
// lists them all.
QList<TOdbRow> TfrmImport::OdbRows() const {
  QList<TOdbRow> rows;
  for (QTreeWidgetItemIterator it(eltODB); *it; ++it) {
    const QTreeWidgetItem* item = *it;
    rows << TOdbRow{item->text(0), item->data(1, Qt::UserRole).toInt(), item->text(1),
                    item->data(2, Qt::UserRole).toInt()};
  }
  return rows;
}

// Collects the text of PublishInfo.txt. Usually one entry is one line, but each appended report
// further down folds all that was gathered so far into a single entry with CRLF inside, so a
// caller must not count entries or treat each as one line.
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
  // A full header takes precedence over the bare format; when the parser holds neither, no line is
  // written.
  if (!fParser->GerberHeader.isEmpty())
    l << QStringLiteral("Gerber header used for basic Gerber files:")
      << fParser->GerberHeader.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
  else if (!fParser->GerberFormat.isEmpty())
    l << QStringLiteral("Gerber format used for basic Gerber files: ") + fParser->GerberFormat;
  const TDrillFiles& d = dt->Files();
  l << QStringLiteral("Drill scale: ") + FormatFloat(QStringLiteral("0.0#####"), d.HistoryScale)
    << QStringLiteral("Drill rotation: ") + QString::number(d.HistoryRotate)
    << (d.HistoryMirror ? QStringLiteral("Drill mirror: Yes") : QStringLiteral("Drill mirror: No"));
  // No remembered choice means no line at all, rather than a guessed default.
  if (const std::optional<bool> leadingOmitted = RememberedLeadingZerosOmitted())
    l << (*leadingOmitted ? QStringLiteral("Drill zeros: Trailing") : QStringLiteral("Drill zeros: Leading"));
  if (fProd && !fProd->Buildups(0).isEmpty())
    l << QStringLiteral("Buildup definition: ") + fProd->Buildups(0);
  l << QString();
  const TFileGrid& grid = fg->Grid();
  const QString common = grid.CommonName();
  if (grid.IsODB()) {
    l << QStringLiteral("ODB++ filename: ") + common << QStringLiteral("ODB++ matrix to Tarnis layer mapping");
    for (const TOdbRow& r : OdbRows()) l << r.Name + QLatin1Char('\t') + r.LayerName;
  } else {
    l << QStringLiteral("Autolink filter name: ") + grid.FilterName()
      << QStringLiteral("Files common name: ") + common << QStringLiteral("Filter (as actually mapped):");
    QStringList keys;
    // Only image files linked to a layer get a filter line. The keys given out so far go into each
    // call, so MappedFilterKey can take them into account.
    for (qsizetype i = 0; i < grid.ImportFiles().Count(); ++i) {
      const TImportFile* f = grid.Files(i);
      if (!f->IsImage() || f->Layer().ID <= 0) continue;
      const QString key = MappedFilterKey(f->Layer().ID, f->Layer().IsDrill(), keys);
      keys << key;
      l << key + QLatin1Char('=') + MappedFilterValue(QFileInfo(f->FullName()).fileName(), common);
    }
    l << QString() << QStringLiteral("File mappings");
    // Unlike the filter lines above, this list names every file of the set, linked or not.
    for (qsizetype i = 0; i < grid.ImportFiles().Count(); ++i) {
      const TImportFile* f = grid.Files(i);
      l << FileTypeName(f->FileType()) + QLatin1Char('\t') + f->Layer().LayerName() + QLatin1Char('\t') +
               QFileInfo(f->FullName()).fileName();
    }
    if (!grid.PublishInfo().isEmpty())
      l = QStringList{l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n\r\n") + grid.PublishInfo()};
  }
  const TMainGraphic& g = mg->Graphic();
  // The contour and annotation reports are appended in both modes, each after two blank lines, and
  // again leave the list with one entry.
  if (!g.ContourEditor().isEmpty())
    l = QStringList{l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n\r\n") + g.ContourEditor()};
  if (const QString notes = g.AnnotationFieldReport(); !notes.isEmpty())
    l = QStringList{l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n\r\nAnnotation fields:\r\n") + notes};
  return l;
}

// Returns the stackup PDF, or empty bytes when the product, its style, its buildup or the drawing
// hook is lacking; the package then simply has no such member. It stops for the user's edit of the
// title block, so it must run on the window's thread.
QByteArray TfrmImport::MakeStackupDrawing() {
  if (!fProd || fProd->StyleID() <= 0 || fProd->Buildups(0).isEmpty()) return {};
  const PanelDrawingHooks& hooks = panelDrawingHooks();
  if (!hooks.ProductStackupDrawing) return {};
  const QString name = edtName->text();
  const QString user =
      fServices.access && fServices.access->LoggedIn() ? fServices.access->UserName() : QString();
  PanelTitleBlock title = StackupTitleBlock(name, fProd->StyleID(), fProd->StyleName(),
                                            fServices.appTitle, user, currentDateTime().date());
  editPanelTitleBlock(name, title, QString(), QString(), QString());  // the user may adjust it
  return hooks.ProductStackupDrawing(fProd->Buildups(0), title, GetDrillDepths());
}

// Chooses the target by zipBytes: given, the folder is ignored and the finished zip is handed back
// through it; null, the members are written into the folder. When the package is called off,
// zipBytes is left untouched.
bool TfrmImport::BuildPublishPackage(const QString& folder, const QString& baseName, QByteArray* zipBytes) {
  TPackageSink sink(zipBytes ? QString() : folder);
  if (!BuildPublishPackage(sink, baseName)) return false;
  if (zipBytes) *zipBytes = sink.Commit();
  return true;
}

// Writes all members into the sink: contour, layers, merged drills, the customer's files, then the
// texts. It needs fProd set, since the board specs are read from it without a check. False is
// returned only when the contour question is declined; failures are thrown. Committing the sink is
// left to the caller, and the two guards restore the board either way.
bool TfrmImport::BuildPublishPackage(TPackageSink& sink, const QString& baseName) {
  TMainGraphic& g = mg->Graphic();
  TFileGrid& grid = fg->Grid();
  const bool odb = grid.IsODB();
  const QList<TOdbRow> odbRows = odb ? OdbRows() : QList<TOdbRow>();

  // The IDs are kept as decimal text, in the order the layers will be exported. The helper below
  // appends an ID only if it is not listed yet, so a layer found by several of the following rules
  // is still written once.
  QStringList ids = grid.LinkedLayers().split(QLatin1Char(','), Qt::SkipEmptyParts);
  const auto list = [&ids](int32_t id) {
    if (!ids.contains(QString::number(id))) ids << QString::number(id);
  };
  if (g.HasRemark()) list(4096);
  // Drill rows are left out here because OdbDrillSpanLines turns the same rows into span lines
  // further down.
  for (const TOdbRow& r : odbRows)
    if (r.Layer > 0 && !TQelLayerID(r.Layer).IsDrill()) list(r.Layer);
  // This scan runs before FlatPanel swaps the step, so for a panel it looks at the panel's own
  // layers, not the flattened ones.
  if (TQelBoard* b = g.Board(); b && b->Step())
    for (qsizetype i = 0; i < b->Step()->FLayers.Count(); ++i) {
      const TQelLayerItem* l = b->Step()->FLayers.GetItem(i);
      if (isExtraLayer(l->LayerID()) && l->FeatureCount() > 0) list(l->LayerID());
    }

  // Declared first, undone last: the zero offset is reverted on the flat copy before the panel
  // comes back.
  const FlatPanel flat(g);
  // The progress window belongs to the caller, who may have none; hence the null checks here and
  // in the lambda below.
  if (ffrmProgress) {
    ffrmProgress->SetMin(-1);
    ffrmProgress->SetMax(int32_t(ids.size()) + 3);
    ffrmProgress->SetPosition(0);
    ffrmProgress->SetInfo(sink.FolderMode() ? QStringLiteral("Saving files") : QStringLiteral("Zipping files"));
  }
  const auto progress = [this](int32_t position) {
    if (ffrmProgress) ffrmProgress->SetPosition(position);
  };
  const ZeroOffset zero(g);

  QBuffer gerber, frese;
  gerber.open(QIODevice::ReadWrite);
  frese.open(QIODevice::ReadWrite);
  QString msg;
  // Exports the contour both as Gerber and as routing text, with any message about it in msg. The
  // routing text is added even when empty, the Gerber only when it has content.
  g.ExportContourAsGerber(256, gerber, frese, msg);
  sink.Add(sink.FolderMode() ? QStringLiteral("freseDim.txt") : QStringLiteral("fresedim.txt"), frese.data());
  if (!gerber.data().isEmpty()) sink.Add(baseName + TQelLayerID(256).FileSuffix(false), gerber.data());
  bool go = true;
  // This comes before the layer loop because it can still change what is exported. Without a
  // message, layers 272 and 280 join the list if they are linked; with one, ApplyContourMessage
  // works on the list and may ask the user, and a refusal ends the package.
  if (!msg.isEmpty()) {
    go = ApplyContourMessage(msg, ids, [](const QString& q) { return AskYesNo(q); });
  } else {
    for (int32_t id : {272, 280})
      if (fraLays->IsLinked(id)) list(id);
  }
  if (!go) return false;

  // Above 10 copper layers FileSuffix is asked for its other naming: 10 layers still give false,
  // 11 give true. SaveOriginalFiles uses the same limit, so both name layers alike.
  const bool many = fraLays->CopperLayers() > 10;
  for (qsizetype i = 0; i < ids.size(); ++i) {
    progress(int32_t(i) + 1);
    const int32_t id = ids[i].toInt();
    // Layer 256 is skipped because the contour was already written above. The range 4099 to 4116
    // gets no member of its own, while the remark layer 4096 lies below it and does go out.
    if (id == 0 || id == 256 || (id >= 4099 && id <= 4116)) continue;
    if (TQelLayerID(id).IsDrill()) {  // drills go out merged by span below
      g.ShowAllTools(id);
      g.Redraw();
      dt->LoadToolTree();
      continue;
    }
    // Written straight into its member, so its name is settled first. The export's polarity once
    // renamed a negative inner layer, but ExportGerber finds the layer by this ID and reports the
    // ID's own polarity: a packaged layer is always named by its own ID.
    bool positive = true;
    if (!sink.AddWritten(baseName + TQelLayerID(id).FileSuffix(many),
                         [&](QIODevice& s) { return g.ExportGerber(id, s, positive, false); }))
      continue;
    // Reached only when the layer really got a member, so 272 or 280 is shown as linked only if it
    // is in the package.
    if ((id == 272 || id == 280) && !fraLays->IsLinked(id)) fraLays->Link(id, QString(), 0);
  }

  // Both sources give lines of one form, a span ID, an equals sign and the members. A line
  // "766=3,4" yields span 766 with members "3" and "4"; a line with nothing after the sign is
  // passed over.
  const QStringList spans = odb ? OdbDrillSpanLines(odbRows)
                                : dt->Files().FilesByLayer().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // Counting goes on where the layers ended, and only spans that were really merged move it
  // forward.
  int32_t position = int32_t(ids.size());
  for (const QString& line : spans) {
    const int32_t span = line.section(QLatin1Char('='), 0, 0).toInt();
    const QStringList members = line.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (members.isEmpty()) continue;
    // Set from inside the lambda, so the outcome of the merge itself decides below, not what the
    // sink returns.
    bool merged = false;
    sink.AddWritten(baseName + TQelLayerID(span).FileSuffix(false), [&](QIODevice& s) {
      merged = g.ExportGerberMerged(span, members, s);
      return merged;
    });
    if (!merged) continue;
    progress(++position);
  }

  // A customer's file never takes a name the package writes itself or has written already.
  const auto customerMember = [&sink](const QString& name, const QByteArray& bytes) {
    // The sink's names are read afresh on each call, so files added earlier in the same loop count
    // as taken. The fixed names are needed as well because several of the package's own texts are
    // added only after the customer's files.
    sink.Add(FreeMemberName(name, sink.Names() + PackageFixedNames()), bytes);
  };
  if (odb) {
    for (QTreeWidgetItemIterator it(eltODBFiles); *it; ++it)
      customerMember((*it)->text(0), (*it)->data(0, Qt::UserRole).toByteArray());
    // The job's archive goes in whole, under a fixed stem with the last part of its own extension:
    // "board.tgz" becomes "ODBdata.tgz", "board.tar.gz" becomes "ODBdata.gz", and a name without
    // extension gives plain "ODBdata".
    if (QBuffer* archive = grid.ODB()) {
      const QString ext = QFileInfo(grid.ZipName()).suffix();
      sink.Add(QStringLiteral("ODBdata") + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext), archive->data());
    }
  } else {
    // The .ipc member has one fixed name, so only the first ft356 file takes it. A file linked to
    // a documentation layer goes the other way, whatever its type.
    bool ipcWritten = false;
    for (qsizetype i = 0; i < grid.ImportFiles().Count(); ++i) {
      const TImportFile* f = grid.Files(i);
      if (f->Layer().IsDocumentation()) {
        const QString name = DocumentationMemberName(f->Layer().ID, f->FullName());
        if (!name.isEmpty()) customerMember(name, orgBytes(*f));
      } else if (f->FileType() == ft356 && !ipcWritten) {
        sink.Add(baseName + QStringLiteral(".ipc"), orgBytes(*f));
        ipcWritten = true;
      }
    }
  }
  progress(++position);

  sink.Add(QStringLiteral("BoardSpecs.txt"), PackageText(fProd->NVPs().split(QStringLiteral("\r\n"))));
  sink.Add(QStringLiteral("PublishInfo.txt"), PackageText(GetPublishInfo(baseName)));
  if (const QByteArray pdf = MakeStackupDrawing(); !pdf.isEmpty())
    sink.Add(QStringLiteral("StackupDrawing.pdf"), pdf);
  QStringList oldTexts;
  // Only a set with an old order package has these texts. Its remarks are numbered from 1, so the
  // loop runs up to and including RemarkCount.
  if (TOldMos* old = grid.OldMos()) {
    sink.Add(QStringLiteral("TarnisOrderInfo.txt"), PackageText(old->OrderInfo()));
    if (old->RemarkCount() > 0 || !old->RemarkInfo().isEmpty())
      sink.Add(QStringLiteral("TarnisRemarks.txt"), PackageText(old->RemarkInfo()));
    oldTexts << old->PanelStep();
    for (int32_t i = 1; i <= old->RemarkCount(); ++i) oldTexts << old->Remarks(i);
  }
  const QStringList message = MessageToCamLines(g.MessageToCAM(), oldTexts, fRemarks, grid.Remarks());
  // The message counts as empty if only blanks and line ends remain. When saving to a folder it is
  // shown to the user instead of being written as a member.
  if (!message.join(QStringLiteral("\r\n")).trimmed().isEmpty()) {
    if (sink.FolderMode())
      ShowMsg(message.join(QStringLiteral("\r\n")), MsgKind::Information);
    else
      sink.Add(QStringLiteral("MessageToCAM.txt"), PackageText(message));
  }
  return true;
}

// Saves every file of the set with its original bytes, linked or not, independent of the product
// and the board. With zipBytes null the files land in the folder; otherwise the folder is ignored
// and zipBytes receives the zip.
void TfrmImport::SaveOriginalFiles(const QString& folder, const QString& baseName, QByteArray* zipBytes) {
  const TFileGrid& grid = fg->Grid();
  // The zip is made in a file of its own, each member deflated from the customer's bytes as they
  // are written out: only the finished zip is read into memory.
  const QTemporaryDir zipFolder;
  if (zipBytes && !zipFolder.isValid())
    throw Exception(QStringLiteral("Unable to create a temporary folder: ") + zipFolder.errorString());
  // The temporary folder is deleted with the zip when the method returns, so the bytes must be
  // read out before that.
  const QString zipPath = zipFolder.filePath(QStringLiteral("originals.zip"));
  TPackageSink sink = zipBytes ? TPackageSink::ZipFile(zipPath) : TPackageSink(folder);
  auto progress = TfrmProgress::_Create(0, int32_t(grid.FileCount()),
                                        sink.FolderMode() ? QStringLiteral("Saving files")
                                                          : QStringLiteral("Zipping files"));
  progress->show();
  const bool many = fraLays->CopperLayers() > 10;
  QSet<QString> used;  // two files under one name would overwrite each other
  for (qsizetype i = 0; i < grid.FileCount(); ++i) {
    const TImportFile* f = grid.Files(i);
    QString name = OriginalMemberName(baseName, TQelLayerID(f->Layer().ID).FileSuffix(many), f->FullName(),
                                      grid.IsODB());
    if (name.isEmpty()) name = baseName + QStringLiteral("-zz.gbr");
    const QString stem = name;
    // Names are compared in lower case, so two that differ only in case also count as equal. The
    // number goes behind the whole name, extension included: a second "board.gbr" becomes
    // "board.gbr_2", a third "board.gbr_3".
    for (int n = 2; used.contains(name.toLower()); ++n) name = stem + QStringLiteral("_%1").arg(n);
    used.insert(name.toLower());
    if (!sink.AddWritten(name, [f](QIODevice& device) {
          f->GetOrgStream(device);
          return true;
        }))
      sink.Add(name, QByteArray());  // an empty file is kept as one
    progress->SetPosition(int32_t(i) + 1);
  }
  if (!zipBytes) return;
  // Commit finishes the archive, so it has to come before the file is read back.
  sink.Commit();
  zipBytes->clear();
  if (sink.Names().isEmpty()) return;  // no members, no archive (and no file)
  QFile zip(zipPath);
  if (!zip.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Unable to read ") + zipPath + QStringLiteral(": ") + zip.errorString());
  *zipBytes = zip.readAll();
}

// The folder for the two internal save commands: the TestPath entry of the Import section, read
// afresh each time, or else the working folder.
QString TfrmImport::TestPath() const {
  TIniFile ini(ConfigIniPath());
  return ini.ReadString(QStringLiteral("Import"), QStringLiteral("TestPath"), fWorkingDir + QLatin1Char('/'));
}

void TfrmImport::IntOrig() {
  SaveOriginalFiles(TestPath(), QStringLiteral("410000"), nullptr);
}

// Zips the original files in memory and sends them with a request for help under the user's
// licence; neither a product nor a passed check is required.
void TfrmImport::HelpAssist() {
  TdmAccessZIV* a = fServices.access;
  if (!a) return;  // the command is hidden without a connection that may publish
  QByteArray zip;
  SaveOriginalFiles(QString(), QStringLiteral("importhelp"), &zip);
  // The buffer works directly on zip without copying it, so zip has to outlive it.
  QBuffer archive(&zip);
  archive.open(QIODevice::ReadOnly);
  RequestImportAssistance(a->UserLicenseID(), archive, a);
}

// Writes the same package that publishing sends, but as loose files in the test folder and under a
// fixed base name.
void TfrmImport::IntUnzipped() {
  if (!fProd) return;
  auto progress = TfrmProgress::_Create(0, 10, QStringLiteral("Saving files"));
  progress->show();
  ffrmProgress = progress.get();
  // Declared after the progress window and so destroyed before it: ffrmProgress is null again by
  // the time the window goes.
  struct Clear {
    TfrmImport* w;
    ~Clear() { w->ffrmProgress = nullptr; }
  } clear{this};
  BuildPublishPackage(TestPath(), QStringLiteral("510000"), nullptr);
}

// Runs the checks in order and stops at the first that fails. An empty name is filled in and the
// product updated first, so the facts are gathered from the present state. What follows depends on
// the checklist: already approved, publishing starts at once, otherwise it waits for the dialog to
// finish.
void TfrmImport::FilePublish() {
  if (!fg->Grid().IsUnlinkedOK()) return;
  if (edtName->text().isEmpty()) edtName->setText(fg->Grid().CommonName());
  UpdateProductFromBoard();
  const TImportFacts facts = ImportFacts();
  if (!CheckBeforePublish(facts) || !CheckMinimumValues(facts)) return;
  // The offer is made only for an automatically linked set that has no filter yet. ODB++ jobs are
  // left out: SetODBMode disables this action, and triggering a disabled action does nothing.
  if (TFileGrid& grid = fg->Grid(); !grid.IsODB() && grid.AutoLink() && !grid.Filter() &&
                                    AskYesNo(QStringLiteral("Would you like to save the current file mapping as a link filter?")))
    Action(QStringLiteral("actConfigLinkMap"))->trigger();
  // Must be set before the checklist is shown, because ShowChecklist passes it on to the dialog
  // and ChecklistClose does nothing without it.
  fPublishing = true;
  if (fdlgChecklist && fdlgChecklist->Approved())
    PublishImportedProduct();
  else
    ShowChecklist();
}

// The dialog is made once and kept, so an approval given earlier still counts at the next publish.
// It is opened with show(), which returns at once; publishing continues from ChecklistClose
// through the finished signal.
void TfrmImport::ShowChecklist() {
  if (!fdlgChecklist) {
    fdlgChecklist = std::make_unique<TdlgImportChecklist>(this);
    if (fServices.access && fServices.access->AllowOffice()) fdlgChecklist->SetInternal(true);
    // Connected only on creation; connecting on each call would run ChecklistClose several times
    // for one closing.
    connect(fdlgChecklist.get(), &QDialog::finished, this, [this] { ChecklistClose(); });
  }
  fdlgChecklist->SetPublishing(fPublishing);
  if (!fdlgChecklist->isVisible()) fdlgChecklist->show();
}

// Continues a publish that waited for the checklist. If the dialog was opened for any other
// purpose, fPublishing is false and closing it has no effect here.
void TfrmImport::ChecklistClose() {
  if (!fPublishing || !fdlgChecklist) return;
  fdlgChecklist->hide();
  fdlgChecklist->SetPublishing(false);
  if (fdlgChecklist->MayPublish()) PublishImportedProduct();
}

// Publishes the product and returns its new number, or an empty string when there is no connection
// or product, the name conflicts, the user backs out or something fails. The steps build on each
// other: the number is needed for the owner choice and the package, and the ID the server returns
// for the comment.
QString TfrmImport::PublishImportedProduct() {
  struct Done {
    TfrmImport* w;
    // Runs on every way out, so the window can start another publish after a refusal or an error.
    ~Done() {
      w->fPublishing = false;
      w->ffrmProgress = nullptr;
      if (w->fdlgChecklist) w->fdlgChecklist->SetPublishing(false);
    }
  } done{this};
  TdmAccessZIV* a = fServices.access;
  if (!a || !fProd) return {};
  auto progress = TfrmProgress::_Create(0, 10, QStringLiteral("Acquiring product number from database"));
  progress->show();
  ffrmProgress = progress.get();
  TdmBrowserZIV browser(*a);
  try {
    if (CheckProductNameConflict(fProd->Name(), false, *a, browser) != kNameNoConflict) return {};
    // The number is drawn before the owner is chosen because the choice is given it. From here on
    // fProd carries it, even if publishing stops later.
    const QString nr = QString::number(browser.GetSeqNumber(5));
    fProd->SetProdNr(nr);
    const bool office = a->AllowOffice();
    if (office) QApplication::clipboard()->setText(nr);
    QString company;
    TZivTrnShareProduct share;  // written once the product exists: the server refuses it before
    // The answer is -2 if the user backs out, 0 for the user's own company, otherwise the owner's
    // company ID. Only the dialog can fill in share; with the selectOwner service it stays as
    // constructed.
    const int32_t chosen =
        fServices.selectOwner
            ? fServices.selectOwner(nr, fProd->Name(), company)
            : TdlgSelectOwner::SelectProductOwner(*a, browser, nr, fProd->Name(), company, &share);
    if (chosen == -2) return {};
    // The smallest holes come from the drill files, which a job in ODB++ mode does not use; there
    // the product keeps the values it has.
    if (!fg->Grid().IsODB()) {
      const TDrillFiles& d = dt->Files();
      fProd->SetMinThru(d.MinHoleThru());
      fProd->SetMinBlind(d.MinHoleBlind());
      fProd->SetMinBuried(d.MinHoleBuried());
    }
    // The package goes to a file of its own and from there to the server as it is sent: a large
    // board's package is never held in memory beside the board.
    progress->SetInfo(QStringLiteral("Zipping files"));
    const QTemporaryDir folder;
    if (!folder.isValid())
      throw Exception(QStringLiteral("Unable to create a temporary folder: ") + folder.errorString());
    QFile stream(folder.filePath(QStringLiteral("package.zip")));
    {
      // The inner block ends the sink before the file is opened for reading, so the server is sent
      // a finished zip.
      TPackageSink sink = TPackageSink::ZipFile(stream.fileName());
      if (!BuildPublishPackage(sink, nr)) return {};
      sink.Commit();
    }
    if (!stream.open(QIODevice::ReadOnly))
      throw Exception(QStringLiteral("Unable to read the package ") + stream.fileName() + QStringLiteral(": ") +
                      stream.errorString());
    const int32_t owner = chosen == 0 ? a->UserBrvCoID() : chosen;
    const int32_t id = browser.PublishProduct(fProd->NVPs(), owner, &stream, {});
    if (!share.ProductNumber.isEmpty()) browser.CreateShare(share);
    if (office && !fRemarks.trimmed().isEmpty()) {
      TdmOfficeZIV officeModule(*a);
      officeModule.PostComment(TZivComment::Create(6, id, true, fRemarks.trimmed()));
    }
    // The pointer is cleared before the window it refers to is destroyed, and the window goes
    // before the message appears.
    ffrmProgress = nullptr;
    progress.reset();
    // Cleared before close(), so that closing does not find unsaved work.
    fUnsaved = false;
    fMRPProdNr = nr;
    // Copied once more, since the clipboard may have been used for something else during the owner
    // choice or the upload.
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
  // Dots become underscores, so "amp.v2" turns into "amp_v2" and its tail is not taken for an
  // extension. The same text names the members; if the product has no name, the chosen file's name
  // without its last extension is used.
  QString name = fProd->Name();
  name.replace(QLatin1Char('.'), QLatin1Char('_'));
  const QString file = AskSaveFileName(QStringLiteral("Save"),
                                       QStringLiteral("TQ Import files (*.tqi *.TQI);;All files (*)"),
                                       SafeFileName(name) + QStringLiteral(".tqi"), DefaultFolder(true));
  if (file.isEmpty()) return;
  fMRUPath = QFileInfo(file).absolutePath();
  pnlSaveTo->setText(QStringLiteral("Save files to: ") + DefaultFolder(true));
  const QString base = name.isEmpty() ? QFileInfo(file).completeBaseName() : name;
  SaveWork(file, base);
}

// Writes the publish package as an encrypted work file and returns true only when it has replaced
// the target. A refusal in the package, a write error or an exception gives false and leaves an
// earlier file as it was.
bool TfrmImport::SaveWork(const QString& file, const QString& baseName) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  auto progress = TfrmProgress::_Create(0, 10, QStringLiteral("Zipping files"));
  progress->show();
  ffrmProgress = progress.get();
  struct Clear {
    TfrmImport* w;
    ~Clear() { w->ffrmProgress = nullptr; }
  } clear{this};
  try {
    // Each member is encrypted into the file as the package makes it: neither the package nor a
    // whole member is held beside the board. The file replaces the old one only when complete.
    QSaveFile out(file);
    // Reads the device's error at the moment it is called and returns false, so each failing step
    // can simply return it.
    const auto unsaved = [&] {
      ShowMsg(QStringLiteral("Unable to save ") + file + QStringLiteral(": ") + out.errorString(),
              MsgKind::Error);
      return false;
    };
    if (!out.open(QIODevice::WriteOnly)) return unsaved();
    try {
      TPackageSink sink = TPackageSink::EncryptedZip(out, WorkFilePassphrase());
      // Returning here leaves the QSaveFile without a commit, and it then discards what was
      // written.
      if (!BuildPublishPackage(sink, baseName)) return false;
      // Ends the archive itself; the separate commit of the file below must follow, as it puts the
      // finished bytes in place of the target.
      sink.Commit();
    } catch (const EArchiveError&) {
      // An archive error without a device error did not come from writing, so it is passed on with
      // its own message.
      if (out.error() == QFileDevice::NoError) throw;
      return unsaved();  // the disk refused bytes: say so under the file's name
    }
    if (!out.commit()) return unsaved();
    // Only now is the work on disk; clearing the flag any earlier would lose the unsaved mark when
    // the commit fails.
    fUnsaved = false;
    return true;
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
  return false;
}
