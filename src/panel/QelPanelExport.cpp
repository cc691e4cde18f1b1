/*
 * Turns a panel into Gerber data with its report and drawings, in a folder or a zip. The export
 * functions share one order: the marker is placed before the panel is flattened, so that the flat
 * step carries it, then a zip's "fresedim.txt" is rebuilt against that flat step, and the flat
 * step writes the members. The zipped exports add the panel documents before flattening, the
 * folder export writes its reports after the flat step is freed. The zip travels as a reference to
 * the caller's pointer, so a buffer made on the way stays with the caller. The container methods
 * at the end stand apart from this path.
 */
#include "panel/QelPanelExport.h"

#include "board/QelData.h"
#include "board/QelRouteDiameter.h"
#include "panel/PanelDrawingHooks.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/NameValue.h"
#include "platform/SafeFileName.h"
#include "platform/UserFormat.h"
#include "platform/ZipHelpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace {

bool isEmptyStream(QIODevice& s) {
  return s.size() == 0;
}

// The zip helper reads from a device, so the bytes are wrapped in a memory buffer. They go in
// before open, because QBuffer ignores setData while it is open.
void putMember(QIODevice& zip, const QString& name, const QByteArray& bytes) {
  QBuffer member;
  member.setData(bytes);
  member.open(QIODevice::ReadOnly);
  ZipReplaceFile(zip, member, name);
}

// CreatedBy: the application named in the publishing information, without the company's names.
QString createdBy(const QString& header) {
  // "\r\n" stands first among the alternatives, so a Windows line end counts as one break and not
  // two.
  const QStringList lines = header.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (const QString& line : lines) {
    // The first line with this prefix decides; later ones are not read. "Application name: Planner
    // 3" gives "Planner 3".
    if (!line.startsWith(QLatin1String("Application name: "), Qt::CaseInsensitive)) continue;
    QString v = line;
    v.remove(QStringLiteral("Application name: "), Qt::CaseSensitive);
    v.remove(QStringLiteral("Tarnis"), Qt::CaseInsensitive);
    v.remove(QStringLiteral("Brenvik"), Qt::CaseInsensitive);
    // Taking out a leading name leaves its space behind, which is trimmed here.
    return v.trimmed();
  }
  return QString();
}

}  // namespace

// The report and both drawings are finished before the zip is touched: an exception from the
// editor or a drawing hook leaves the stored members as they were.
void AddPanelDocumentsToZip(TQelStepContainer& APanel,
                            QIODevice& AZipStream,
                            const QString& AReportHeader,
                            const QString& ATitles) {
  const QString report = APanel.GetPanelReport(AReportHeader);
  const QString crlf = QStringLiteral("\r\n");
  // A tag of 0 counts as no tag: it gives no title line, and the drawing number stays the bare
  // "PNL-". Tag 4711 gives the title line "4711" and the number "PNL-4711".
  const QString tag = APanel.Tag() == 0 ? QString() : QString::number(APanel.Tag());
  PanelTitleBlock title;
  title.CreatedBy = createdBy(AReportHeader);
  title.Owner = QStringLiteral("Tarnis");
  if (APanel.Tag() != 0) title.Title += tag + crlf;
  if (!APanel.Name().isEmpty()) title.Title += APanel.Name() + crlf;
  title.DrawingNr = QStringLiteral("PNL-") + tag;
  title.DocType = QStringLiteral("Panel drawing");
  title.Rev = QStringLiteral("A");
  title.Date = DateToStr(currentDateTime().date(), userFormat());
  title.Sheet = QStringLiteral("1/1");
  // However the user leaves the editor, the documents are made with what it leaves.
  const PanelTitleOptions options =
      editPanelTitleBlock(tag, title, QStringLiteral("Add dimension lines to panel drawing"),
                          QStringLiteral("Include slots and break-off tabs in panel drawing"),
                          QString());
  const PanelDrawingHooks& hooks = panelDrawingHooks();
  QByteArray drawing;
  // The first option goes in negated and the second as it is: with the first bit set the hook gets
  // false. Without a hook the drawing stays empty and no PDF is stored further down.
  if (hooks.PanelDrawing)
    drawing = hooks.PanelDrawing(APanel, title, (options & panelTitleFirstOption) == 0,
                                 (options & panelTitleSecondOption) != 0);
  const QStringList titles = ATitles.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")),
                                           Qt::SkipEmptyParts);
  QByteArray stackup;
  const QString cbd = NameValue::Value(titles, QStringLiteral("CBD"));
  if (!cbd.isEmpty() && hooks.ProductStackupDrawing) {
    // A copy of the title block as the editor left it, so the user's entries carry over to the
    // stack-up drawing while the panel's own block stays unchanged.
    PanelTitleBlock st = title;
    const QString name = NameValue::Value(titles, QStringLiteral("STACKUPNAME"));
    if (!name.isEmpty()) st.Title += name + crlf;
    // The number is replaced only while it is still the default; one typed in the editor is kept.
    // With tag 4711 and STACKUPID 88, "PNL-4711" becomes "88-4711".
    if (st.DrawingNr == QStringLiteral("PNL-") + tag)
      st.DrawingNr = NameValue::Value(titles, QStringLiteral("STACKUPID")) + QLatin1Char('-') + tag;
    st.DocType = QStringLiteral("Stackup drawing");
    // The hook gets the IDs of the drill layers as one comma-separated text, in the order of the
    // panel's layers.
    QStringList drills;
    for (qsizetype l = 0; l < APanel.FLayers.Count(); ++l)
      if (APanel.FLayers.GetItem(l)->FLayerID.IsDrill())
        drills << QString::number(APanel.FLayers.GetItem(l)->LayerID());
    stackup = hooks.ProductStackupDrawing(cbd, st, drills.join(QLatin1Char(',')));
  }
  // What an earlier export left describes another panel (or stack-up): it goes even when
  // nothing new replaces it.
  if (AZipStream.size() > 0) {
    // Without titles a stored stack-up drawing stays, since this call makes no new one to take its
    // place.
    QStringList stale{QStringLiteral("PanelReport.txt"), QStringLiteral("PanelDrawing.pdf")};
    if (!ATitles.isEmpty()) stale << QStringLiteral("StackupDrawing.pdf");
    ZipDeleteFiles(stale, AZipStream);
  }
  putMember(AZipStream, QStringLiteral("PanelReport.txt"), Codec1252::encode(report));
  // An empty drawing means none was made, and it must not become an empty PDF in the zip.
  if (!drawing.isEmpty()) putMember(AZipStream, QStringLiteral("PanelDrawing.pdf"), drawing);
  if (!stackup.isEmpty()) putMember(AZipStream, QStringLiteral("StackupDrawing.pdf"), stackup);
}

void UpdateFresedimInZip(QIODevice& AZipStream, TQelStepItem& AFlat) {
  if (isEmptyStream(AZipStream)) return;
  TQelLayerItem* rout = AFlat.FLayers.GetFirstItemWithLayerID(256);
  if (!rout) return;
  const std::unique_ptr<QBuffer> member = ZipExtractFile(AZipStream, QStringLiteral("fresedim.txt"));
  if (!member) return;
  const QString text = Codec1252::decode(member->data());
  // The stored text goes into the rebuild as its starting point, so it has to be decoded first;
  // the same code page is used on the way back.
  const QString rebuilt = RebuildFresedimText(*rout, &text);
  // An unchanged text is not written again, which spares the zip a needless replacement.
  if (rebuilt.size() > 2 && rebuilt != text)
    putMember(AZipStream, QStringLiteral("fresedim.txt"), Codec1252::encode(rebuilt));
}

namespace {

// Every export starts by making sure the panel carries a product-number marker; it stays.
void markerCheck(TQelStepContainer& APanel) {
  // The result is not looked at: a panel with no room for the marker, or without the layers it
  // needs, is exported all the same.
  if (!APanel.HasBVAndULSet()) APanel.PlaceULMarkPosition();
}

// A buffer is made only where the caller has none; an existing one is returned as it is, neither
// reopened nor rewound.
std::unique_ptr<QBuffer>& openZip(std::unique_ptr<QBuffer>& AZipStream) {
  if (!AZipStream) {
    AZipStream = std::make_unique<QBuffer>();
    AZipStream->open(QIODevice::ReadWrite);
  }
  return AZipStream;
}

// Opening for writing empties an existing file. A failed open and a short write both end in an
// exception, so a caller that gets past this call need not test anything.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw EFileError(QStringLiteral("Cannot write ") + path);
}

}  // namespace

QStringList ExportToGerberFiles(TQelStepContainer& APanel,
                                std::unique_ptr<QBuffer>& AZipStream,
                                const QString& ADirectory,
                                bool AddReports,
                                const QString& AReportHeader,
                                int32_t Fmt) {
  markerCheck(APanel);
  QStringList written;
  {
    // The inner scope frees the flat copy before the reports are made from the panel itself.
    const std::unique_ptr<TQelStepItem> flat = APanel.Flatten(false);
    // This export makes no zip of its own before this point: without one from the caller there is
    // nothing to rebuild.
    if (AZipStream) UpdateFresedimInZip(*AZipStream, *flat);
    written = flat->ExportToGerberFiles(AZipStream, ADirectory, false, QString(), Fmt);
  }
  if (!AddReports) return written;
  // The panel's name may be a path or come from a customer: only its plain base name is used,
  // so the reports land inside the folder.
  const QString base = SafeFileName(QFileInfo(APanel.Name()).fileName());
  // A name that leaves no usable base gives a line in the result and no exception, as the Gerber
  // files are already written by now.
  if (base.isEmpty()) {
    written << QStringLiteral("Reports not written: the panel's name is no file name");
    return written;
  }
  const QDir dir(ADirectory);
  writeFile(dir.filePath(base + QStringLiteral("-Report.txt")),
            Codec1252::encode(APanel.GetPanelReport(AReportHeader)));
  if (const auto& pdf = panelDrawingHooks().PdfPanel) {
    const QByteArray bytes = pdf(APanel);
    // The PDF hook may return nothing; then no file is made.
    if (!bytes.isEmpty()) writeFile(dir.filePath(base + QStringLiteral("-Report.pdf")), bytes);
  }
  return written;
}

void ExportToGerberFilesZipped(TQelStepContainer& APanel,
                               std::unique_ptr<QBuffer>& AZipStream,
                               const QString& AFileName,
                               bool AddReports,
                               const QString& AReportHeader,
                               int32_t Fmt) {
  markerCheck(APanel);
  // The titles are empty here, so no stack-up drawing is made and one already in the zip is kept.
  if (AddReports) AddPanelDocumentsToZip(APanel, *openZip(AZipStream), AReportHeader, QString());
  const std::unique_ptr<TQelStepItem> flat = APanel.Flatten(false);
  if (AZipStream) UpdateFresedimInZip(*AZipStream, *flat);
  flat->ExportToGerberFilesZipped(AZipStream, AFileName, false, QString(), Fmt);
}

void ExportToGerberStreamZipped(TQelStepContainer& APanel,
                                std::unique_ptr<QBuffer>& AZipStream,
                                bool AddReports,
                                const QString& AReportHeader,
                                const QString& ATitles,
                                bool ASplit,
                                int32_t Fmt) {
  markerCheck(APanel);
  if (AddReports) AddPanelDocumentsToZip(APanel, *openZip(AZipStream), AReportHeader, ATitles);
  // Work on a worker (a publish) may be called off here: the zip is the caller's to drop.
  ThrowIfCancelled();
  const std::unique_ptr<TQelStepItem> flat = APanel.Flatten(false);
  // Asked again because flattening lies in between; past this point this function does not ask any
  // more.
  ThrowIfCancelled();
  if (AZipStream) UpdateFresedimInZip(*AZipStream, *flat);
  flat->ExportToGerberStreamZipped(AZipStream, false, QString(), QString(), ASplit, Fmt);
}

// The call stands to the left of &&, so it runs for each step whatever the result so far; with the
// operands swapped the first refusal would skip the rest. A panel without steps gives true.
bool TQelStepContainer::ReplaceBVText(const QString& ANewBVText) {
  bool all = true;
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)  // every step, also after one refused
    all = FEmbeddeds.GetItem(e)->ReplaceBVText(ANewBVText) && all;
  return all;
}

std::unique_ptr<TQelStepContainer> TQelStepContainer::MakeTopAndBottomStencilPanel(
    std::unique_ptr<TQelStepContainer> APanel) {
  if (!APanel || APanel->FEmbeddeds.Count() == 0) throw EAssertionFailed();
  // Read before the panel is moved into the new container, as APanel is null afterwards.
  const int32_t rw = APanel->FEmbeddeds.Last()->RouteWidth();
  std::unique_ptr<TQelStepContainer> outer =
      TQelStepItem::EmbedStep(std::move(APanel), 2, 1, rw, TQelBox(0, 0, 0, 0), TQelPoint(rw, rw),
                              false, false, false, false, PCSNormal, false, false, true, false,
                              false);
  // The second instance gets a step of its own, so that a later change to one side does not show
  // on the other. The container owns the clone, which therefore needs it as parent.
  TQelStepItem* copy = outer->FEmbeddeds.Add(outer->FEmbeddeds.First()->Clone());
  copy->SetParent(outer.get());
  TQelInstanceItem* first = outer->FInstances.First();
  TQelInstanceItem* second = outer->FInstances.Last();
  // The step is exchanged before the move, because MoveInstance works out the fill, the neighbours
  // and the tabs from the instances as they then are.
  second->FStep = copy;
  // The movement is the difference of the two locations, so the second instance lands exactly on
  // the first: from 50 to 2 it is 2 - 50 = -48. The frame of zeros then draws the panel's box in
  // around both.
  outer->MoveInstance(second,
                      TQelPoint(first->FLocation.X - second->FLocation.X,
                                first->FLocation.Y - second->FLocation.Y),
                      TQelBox(0, 0, 0, 0), false);
  return outer;
}
