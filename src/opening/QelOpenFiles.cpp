#include "opening/QelOpenFiles.h"

#include "board/OutlineGaps.h"
#include "board/QelData.h"
#include "fileset/OutlineGuess.h"
#include "fileset/trnFileMapper.h"
#include "geometry/QelLayers.h"
#include "platform/Archive.h"
#include "platform/Codec1252.h"
#include "platform/Messages.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "platform/ZipHelpers.h"
#include "readers/ModelBudget.h"
#include "readers/QelInParser.h"
#include "readers/Recognizer.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

#include <utility>
#include <vector>

namespace {

bool isImageData(TFileType t) {
  return t == ftGerber || t == ftXGerber || t == ftXGbrNoApt || t == ftDrill || t == ftXYR;
}

bool isGerberOrDrill(TFileType t) {
  return t == ftGerber || t == ftXGerber || t == ftXGbrNoApt || t == ftDrill;
}

QString baseName(const QString& AName) {
  return AName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
}

// Replaces the last occurrence of one layer's file suffix in a layer name by another's.
QString replaceSuffix(const QString& AName, int32_t AFrom, int32_t ATo) {
  const QString from = TQelLayerID(AFrom).FileSuffix(false);
  const QString to = TQelLayerID(ATo).FileSuffix(false);
  const qsizetype at = from.isEmpty() ? -1 : AName.lastIndexOf(from, -1, Qt::CaseInsensitive);
  if (at < 0) return AName;
  return AName.left(at) + to + AName.mid(at + from.size());
}

void setStage(TQelStepItem* AStep, TQelLoadStage AStage) {
  if (AStep) AStep->SetLoadStage(AStage);
}

void setStageInfo(TQelStepItem* AStep, const QString& AInfo) {
  if (AStep) AStep->SetLoadStageInfo(AInfo);
}

QStringList splitLines(const QString& AText) {
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  return AText.split(lineBreak);
}

// An in-memory stream holding ABytes, open for reading and writing at position 0.
std::unique_ptr<QBuffer> newStream(const QByteArray& ABytes) {
  auto stream = std::make_unique<QBuffer>();
  stream->setData(ABytes);
  stream->open(QIODevice::ReadWrite);
  return stream;
}

}  // namespace

TQelOpenFile::TQelOpenFile(std::unique_ptr<TQelBoard> ABoard,
                           const QString& AFileName,
                           QBuffer& AStream,
                           TFileType AFileType,
                           bool QEL1,
                           const QString& Drills,
                           TFilePreserve fp,
                           const QString& BVText,
                           int32_t RouteWidth)
    : FBoard(std::move(ABoard)),
      FFileName(AFileName),
      FStream(&AStream),
      FCallerStream(&AStream),
      FFileType(AFileType),
      FQEL1(QEL1),
      FDrills(Drills),
      FPreserve(fp),
      FBVText(BVText),
      FRouteWidth(RouteWidth) {}

QString TQelOpened::Warnings() const {
  QString text = ReadReport;
  for (const QString& line : LinkReport.split(QStringLiteral("\r\n")))
    if (line.startsWith(QLatin1String("Warning: "))) text += line.mid(9) + QStringLiteral("\r\n");
  return text.trimmed();
}

void ShowOpenWarnings(const TQelOpened& AOpened, const QString& AFileName) {
  const QString warnings = AOpened.Warnings();
  if (warnings.isEmpty()) return;
  ShowMsg(QStringLiteral("Opened %1, but some of its data may be missing or wrong:\r\n%2")
              .arg(baseName(AFileName), warnings),
          MsgKind::Warning);
}

TQelOpened TQelOpenFile::OpenStream(std::unique_ptr<TQelBoard>& ABoard,
                                    const QString& AFileName,
                                    QBuffer& AStream,
                                    bool QEL1,
                                    const QString& Drills,
                                    TFilePreserve fp,
                                    const QString& BVText,
                                    int32_t RouteWidth) {
  if (!ABoard) ABoard = std::make_unique<TQelBoard>(true);
  if (!ABoard->Step()) ABoard->SetStep(std::make_unique<TQelStepItem>(ABoard.get()));  // read into
  setStage(ABoard->Step(), LSParsing);
  if (!AStream.isOpen()) AStream.open(QIODevice::ReadWrite);
  TFileType type = ftOther;
  try {
    type = RecognizeFileType(AStream, true);
  } catch (const Exception&) {
    setStage(ABoard->Step(), LSIdle);
    throw;
  }
  TQelOpenFile opener(std::move(ABoard), AFileName, AStream, type, QEL1, Drills, fp, BVText,
                      RouteWidth);
  try {
    opener.open();
  } catch (Exception& e) {
    opener.handBack(ABoard);
    // The files of an archive read before the one that failed stay on the board: what they lost
    // is told with the error, or it would go unheard.
    if (!opener.FReadReport.isEmpty())
      e.SetMessage(e.Message() +
                   QStringLiteral("\r\n\r\nThe files read before it have warnings:\r\n") +
                   opener.FReadReport.trimmed());
    throw;
  } catch (...) {  // handed back whatever went wrong, then raised on
    opener.handBack(ABoard);
    throw;
  }
  opener.handBack(ABoard);
  return {opener.FFileType, opener.FLinkReport, opener.FReadReport};
}

void TQelOpenFile::open() {
  if (!OpenByType(0)) return;
  TQelStepItem* step = FBoard->Step();
  if (!step) return;
  if (TQelStepContainer* p = panel()) {
    if (!p->FEmbeddeds.IsEmpty()) {
      TQelStepItem* last = p->FEmbeddeds.Last();
      last->DeleteOutsideBoundBox();
      last->SortLayersForDrawing(false);
    }
    p->AddFrameLayers();
  } else {
    // Drill data read in the wrong unit shows against the board's contour, once there is one.
    AutoContourReport contour;
    if (step->AutoContour(&contour) > 0) step->AdjustDrillScale();
    reportContour(*step, contour);
    step->SortLayersForDrawing(false);
  }
}

// An outline that gave the board no contour leaves it without its edge: the product cannot be
// priced, panelized or routed. The user hears why, and where the drawing is open; gaps that were
// joined are named too, for the edge follows the drawing only where it was drawn.
void TQelOpenFile::reportContour(const TQelStepItem& AStep, const AutoContourReport& AContour) {
  const TQelLayerItem* outline = AStep.FLayers.GetFirstItemWithLayerID(260);
  if (!outline || outline->FeatureCount() == 0) return;
  const OutlineGapReport& gaps = AContour.gaps;
  if (AStep.HasValidOuterContour()) {
    if (gaps.joined.empty()) return;
    FLinkReport += QStringLiteral("Note: the outline ") + baseName(outline->Name()) +
                   QStringLiteral(" did not close; ") + QString::number(gaps.joined.size()) +
                   QStringLiteral(" gap(s) were joined:\r\n");
    for (const OutlineGap& gap : gaps.joined)
      FLinkReport += QStringLiteral("Note: gap of ") + gap.AsText() + QStringLiteral("\r\n");
    return;
  }
  const QString why =
      AContour.why.isEmpty() ? QStringLiteral("it gives no closed path") : AContour.why;
  FLinkReport += QStringLiteral("Warning: No board contour was made from the outline ") +
                 baseName(outline->Name()) + QStringLiteral(": ") + why + QStringLiteral(".\r\n");
  for (const OutlineGap& gap : gaps.remaining)
    FLinkReport += QStringLiteral("Warning: gap of ") + gap.AsText() + QStringLiteral("\r\n");
}

void TQelOpenFile::handBack(std::unique_ptr<TQelBoard>& ABoard) {
  ABoard = std::move(FBoard);
  if (!ABoard) ABoard = std::make_unique<TQelBoard>(true);
  if (ABoard->BoundBox().ZeroExtent()) ABoard->CalculateBoundingBox(true);
  setStage(ABoard->Step(), LSIdle);
}

// The program's own files are told apart by name: the opener's cache is "~<name>.tmp", a panel
// kept as a temporary file any other ".tmp"; everything else counts as a product file.
QString TQelOpenFile::NotValidText(const QString& AFileName) {
  const QString base = baseName(AFileName);
  QString kind = QStringLiteral("Tarnis product file.");
  if (base.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive))
    kind = base.startsWith(QLatin1Char('~'))
               ? QStringLiteral("cache file. Please clear your cache and try again.")
               : QStringLiteral("temporary panel file.");
  return QStringLiteral("You have attempted to open a file which is not a valid ") + kind;
}

bool TQelOpenFile::IsOwnFileName(const QString& AFileName) {
  const QString base = baseName(AFileName);
  return base.endsWith(QLatin1String(".qel"), Qt::CaseInsensitive) ||
         base.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive);
}

TQelStepContainer* TQelOpenFile::panel() const {
  return FBoard ? dynamic_cast<TQelStepContainer*>(FBoard->Step()) : nullptr;
}

TQelStepItem* TQelOpenFile::targetStep() const {
  TQelStepContainer* p = panel();
  if (p && !p->FEmbeddeds.IsEmpty()) return p->FEmbeddeds.Last();
  return FBoard->Step();
}

// Every board enters a panel with its bound box starting at (0, 0), so that margins and
// locations mean the same for all of them.
void TQelOpenFile::addToPanel(std::unique_ptr<TQelStepItem> AStep) {
  AStep->CalculateBoundingBox(true);
  AStep->moveToOrigin();
  panel()->AddStepItem(std::move(AStep));
}

std::unique_ptr<TQelStepItem> TQelOpenFile::extractLastEmbedded(TQelStepContainer& APanel) {
  std::unique_ptr<TQelObject> step = APanel.FEmbeddeds.ExtractAt(APanel.FEmbeddeds.Count() - 1);
  return std::unique_ptr<TQelStepItem>(static_cast<TQelStepItem*>(step.release()));  // a step list
}

bool TQelOpenFile::OpenByType(int32_t ALayerID) {
  setStageInfo(FBoard->Step(), ALayerID <= 0 ? FFileName : TQelLayerID(ALayerID).LayerName());
  if (!Opens(FFileType)) return false;
  switch (FFileType) {
    case ftZip:
      OpenArchive();
      break;
    case ftXYR:
      ReadXYR(ALayerID);
      break;
    case ftQEL:
      OpenProductFile();
      break;
    default:  // the image kinds
      ReadImage(ALayerID);
      break;
  }
  return true;
}

bool TQelOpenFile::Opens(TFileType AType) {
  switch (AType) {
    case ftGerber:
    case ftXGerber:
    case ftXGbrNoApt:
    case ftDrill:
    case ftExcellon:  // a drill file that also routes
    case ftSiebMeyer:
    case ftZip:
    case ftXYR:
    case ftQEL:
      return true;
    case ftText:
    case ftPDF:
    case ftRTF:
    case ftOther:
    case ftUnused:
    case ftPnP:
    case ftRar:
    case ftOpenDoc:
    case ftOOXML:
    case ftGzip:
    case ftXML:
    case ft2581:
    case ftTar:
    case ftODB:
    case ftPicture:
    case ftHpgl:
    case ftGerberJob:
    case ftExcel:
    case ftBOM:
    case ftDXF:
    case ft356:
    case ftIgnore:
      return false;
  }
  return false;
}

void TQelOpenFile::ReadImage(int32_t ALayerID) {
  if (FQEL1 && FFileType == ftGerber) AddGerberHeader();
  QString report;
  std::unique_ptr<TQelLayerItem> read =
      TQelInParser::Parse(*FStream, FFileName, ALayerID, false, report, FFileType);
  if (read && read->LayerID() == 256 &&
      report.contains(QLatin1String("undefined"), Qt::CaseInsensitive))
    // The report runs over several lines; the hint stands on a line of its own after it.
    throw EUndefinedDCodeException(
        QStringLiteral("Some information is missing. Please contact your sales office.\r\n") +
        report.trimmed() + QStringLiteral("\r\nCheck if fresedim.txt is missing"));
  keepReport(report);  // after the error above, which tells this file's report itself
  if (!read) return;   // the previous board's layer: nothing is read

  TQelStepItem* target = targetStep();
  TQelLayerItem* layer = read.get();
  const int32_t layerId = layer->LayerID();
  if (layerId != 256) {
    addLayer(std::move(read));
    return;
  }
  if (target->AddLayerItem(std::move(read), QString()) == -1) return;  // refused and freed
  FReadLayerID = 260;
  FLayerAdded = true;

  // The layer is named after the file as given, which may hold a folder: only the file's own
  // name names the board.
  const QString name = baseName(layer->Name());
  const qsizetype dash = name.indexOf(QLatin1Char('-'));
  target->SetName(dash >= 0 ? name.left(dash) : name);
  // The outline of the board read before becomes the previous board's. The target step, not
  // the panel: a panel keeps its own outline when a board joins it.
  if (TQelLayerItem* previous = target->FLayers.GetFirstItemWithLayerID(260)) {
    previous->FLayerID.SetID(264);
    previous->SetName(replaceSuffix(previous->Name(), 260, 264));
  }
  layer->FLayerID.SetID(260);
  layer->FLayerID.SetVisible(false);
  layer->SetName(replaceSuffix(layer->Name(), 256, 260));
  if (layer->CalculateBoundingBox(false).ZeroExtent()) return;
  layer->RemoveCoveredSegments(true);
  layer->PolygonSort(20000, true);
  const bool isPanel = panel() != nullptr;
  target->AddRouteLayer(layer, FCutters, isPanel ? PanelRouteWidth() : 0, isPanel, FBVText,
                        !FBVText.isEmpty());
}

void TQelOpenFile::ReadXYR(int32_t ALayerID) {
  QString report;
  std::unique_ptr<TQelLayerItem> read =
      TQelInParser::Parse(*FStream, FFileName, ALayerID, false, report, ftXYR);
  keepReport(report);
  if (read) addLayer(std::move(read));
}

void TQelOpenFile::keepReport(const QString& AReport) {
  const QString warnings = TQelInParser::CriticalWarnings(AReport, baseName(FFileName));
  if (!warnings.isEmpty()) FReadReport += warnings + QStringLiteral("\r\n");
}

// A step holds one layer per ID: a file read onto a layer that an earlier file of the archive
// already fills keeps its own layer, the next free one of its kind or "Not used", and the report
// names both files.
void TQelOpenFile::addLayer(std::unique_ptr<TQelLayerItem> ALayer) {
  TQelStepItem* target = targetStep();
  const int32_t claimed = ALayer->LayerID();
  // A member that neither the mapper nor its name links is not used, rather than not selected.
  if (FZipFileCount > 0 && claimed < 0) ALayer->FLayerID.SetID(0);
  if (FZipFileCount > 0 && claimed > 0) {
    if (const TQelLayerItem* holder = target->FLayers.GetFirstItemWithLayerID(claimed)) {
      const int32_t next = NextFreeLayerOfKind(
          claimed, [target](int32_t id) { return target->FLayers.GetIndexOfFirstItemWithLayerID(id) >= 0; });
      ALayer->FLayerID.SetID(next);
      FLinkReport += (next > 0 ? QStringLiteral("Note: ") : QStringLiteral("Warning: ")) +
                     baseName(holder->Name()) +
                     QStringLiteral(" and ") + FFileName + QStringLiteral(" both link to ") +
                     TQelLayerID(claimed).LayerName() + QStringLiteral("; ") + FFileName +
                     (next > 0 ? QStringLiteral(" goes to ") + TQelLayerID(next).LayerName()
                               : QStringLiteral(" is not used")) +
                     QStringLiteral("\r\n");
    }
  }
  const int32_t id = ALayer->LayerID();
  TQelLayerItem* layer = ALayer.get();
  if (target->AddLayerItem(std::move(ALayer), QString()) != -1) {
    FReadLayerID = id;
    FReadLayer = layer;
    FLayerAdded = true;
  }
}

// An archive's outline may carry a name that no naming scheme knows: as in the import window, the
// one RS-274X member left unlinked that draws a closed path around the copper becomes the
// outline, unless a member already is.
qsizetype TQelOpenFile::linkLoneOutline(const std::vector<TQelLayerItem*>& AUnlinked) {
  TQelStepItem* target = targetStep();
  if (AUnlinked.empty() || target->FLayers.GetFirstItemWithLayerID(260) ||
      target->FLayers.GetFirstItemWithLayerID(256))
    return -1;
  TQelBox copper = TQelBox::Cleared();
  for (qsizetype i = 0; i < target->FLayers.Count(); ++i)
    if (TQelLayerItem* l = target->FLayers.GetItem(i); TQelLayerID(l->LayerID()).IsCopper())
      copper.Union(l->CalculateBoundingBox(false));
  const qsizetype lone =
      LoneOutline(std::vector<const TQelLayerItem*>(AUnlinked.begin(), AUnlinked.end()), copper);
  if (lone >= 0) AUnlinked[size_t(lone)]->FLayerID.SetID(260);
  return lone;
}

// Older product packages hold RS-274-D files whose apertures were a fixed wheel: circles D100 to
// D500 and squares D501 to D950 in thousandths of an inch, the contour's rout tools from the
// package's route-diameter text.
QString GerberWheelHeader(int32_t ALayerID, const QString& ACutters, const QString& ADrills) {
  if (ALayerID == 766) return ADrills;
  QStringList header{QStringLiteral("%FSLAX24Y24*%"), QStringLiteral("%MOIN*%"),
                     QStringLiteral("%IPPOS*%"), QStringLiteral("%LPD*%")};
  const auto aperture = [&header](int n, const QString& definition) {
    header << QStringLiteral("%ADD") + QString::number(n) + definition + QStringLiteral("*%");
  };
  const auto inch = [](double value) { return FormatFloat(QStringLiteral("0.000"), value); };
  if (ALayerID == 256) {
    const QStringList cutters = splitLines(ACutters);
    const auto cutter = [&](int n) {
      double mm = 0;
      if (TryStrToFloat(NameValue::Value(cutters, QString::number(n)).trimmed(), mm))
        aperture(n, QStringLiteral("C,") + inch(mm / 25.4));
    };
    for (int n = 50; n <= 57; ++n) aperture(n, QStringLiteral("C,0.001"));
    aperture(60, QStringLiteral("C,0.094"));
    for (int n = 61; n <= 69; ++n) cutter(n);
    aperture(70, QStringLiteral("C,0.094"));
    for (int n = 71; n <= 79; ++n) cutter(n);
    for (int n = 80; n <= 99; ++n) aperture(n, QStringLiteral("C,0.001"));
  }
  for (int n = 100; n <= 500; ++n) aperture(n, QStringLiteral("C,") + inch((n - 100) / 1000.0));
  for (int n = 501; n <= 950; ++n) {
    const QString v = inch((n - 500) / 1000.0);
    aperture(n, QStringLiteral("R,") + v + QLatin1Char('X') + v);
  }
  return header.join(QStringLiteral("\r\n"));
}

// The file's text follows the header; every line, the last too, ends with CR LF.
void TQelOpenFile::AddGerberHeader() {
  QStringList lines = splitLines(GerberWheelHeader(TQelLayerID(FFileName).ID, FCutters, FDrills) +
                                 QStringLiteral("\r\n") + Codec1252::decode(FStream->data()));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  FStream->buffer() =
      Codec1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  FStream->seek(0);
}

int32_t TQelOpenFile::PanelRouteWidth() const {
  if (const TQelStepContainer* p = panel(); p && !p->FEmbeddeds.IsEmpty()) {
    const int32_t width = p->FEmbeddeds.First()->RouteWidth();
    if (width > 0) return width;
  }
  return FRouteWidth;
}

void TQelOpenFile::OpenArchive() {
  if (FZipFileCount != 0) return;
  // The members' layers share one limit on what they build: each may be small, and thousands of
  // them together would fill the memory.
  const ModelBudget budget;
  if (TQelStepContainer* p = panel()) {
    p->AddStepItem(std::make_unique<TQelStepItem>(p));
  } else if (!FBoard->StepIsEmpty()) {
    FBoard = std::make_unique<TQelBoard>(true);
    setStage(FBoard->Step(), LSParsing);
  }

  // The members are unpacked twice. First all of them, within the limits, to type and link
  // them, keeping only what linking looks at again (a member's first lines, a job file whole):
  // a member beyond the limits or damaged fails there, before the caller's archive changes. Then
  // one at a time as each is read into the board, so that only the member being read is held
  // beside the board, and the limit on what the board may hold stops the reading after the
  // members that fit, not after all of them were unpacked and kept.
  const QByteArray archiveBytes = FCallerStream->data();
  std::vector<std::unique_ptr<QBuffer>> heads;
  QStringList names;
  TtrnFileMapper mapper;
  Archive(archiveBytes, FFileName, CamArchiveLimits())
      .ReadAll([&](const ArchiveMember& member, const QByteArray& bytes) {
        names << member.name;
        heads.push_back(newStream(bytes));
        mapper.Add(member.name, heads.back().get(), ftUnused);  // typed on the whole member
        if (mapper.GetFile(mapper.GetCount() - 1).FileType != ftGerberJob)
          heads.back()->buffer() = AttributeHead(bytes);
        if (baseName(member.name).compare(QLatin1String("fresedim.txt"), Qt::CaseInsensitive) == 0)
          FCutters = QString::fromLatin1(bytes);
      });
  FZipFileCount = static_cast<int>(names.size());
  Archive archive(archiveBytes, FFileName, CamArchiveLimits());

  const QString callerName = FFileName;
  const auto restore = qScopeGuard([&] {
    FStream = FCallerStream;
    FFileName = callerName;
    FFileType = ftZip;
    FZipFileCount = 0;
  });

  mapper.Process();

  QStringList doomed;
  for (int i = mapper.GetCount() - 1; i >= 0; --i) {
    const TtrnFile& file = mapper.GetFile(i);
    const QString& name = names.at(i);
    bool drop = IsVersionedFileName(name);
    switch (FPreserve) {
      case fpNonGraphic:
        drop = drop || isImageData(file.FileType);
        break;
      case fpPaste:
        drop = drop || (isGerberOrDrill(file.FileType) &&
                        !name.contains(QLatin1String("-pt"), Qt::CaseInsensitive) &&
                        !name.contains(QLatin1String("-pb"), Qt::CaseInsensitive) &&
                        !name.contains(QLatin1String("---"), Qt::CaseInsensitive));
        break;
      case fpAll:
        break;
    }
    if (drop) doomed << name;
  }
  if (!doomed.isEmpty()) ZipDeleteFiles(doomed, *FCallerStream);

  FLinkReport = mapper.FMethod;
  const int contour = mapper.IndexOf(256);
  QStringList members;
  std::vector<TQelLayerItem*> unlinked;  // RS-274X members read onto no layer
  std::vector<qsizetype> unlinkedLine;   // their lines in members
  std::vector<int> unlinkedFile;         // and their files in the mapper
  // The mapper holds the members in archive order, so each is read as the second pass unpacks
  // it; the contour waits for the last, as its reading needs the other layers.
  const auto readMember = [&](int i, const QByteArray& bytes) {
    const TtrnFile& file = mapper.GetFile(i);
    const std::unique_ptr<QBuffer> stream = newStream(bytes);
    FFileName = file.Name;
    FFileType = file.FileType;
    FStream = stream.get();
    FReadLayerID = -1;
    FReadLayer = nullptr;
    FLayerAdded = false;
    const bool read = OpenByType(file.LayerID);
    FStream = FCallerStream;
    // A file the mapper left unlinked is read onto the layer its name has in the catalogue.
    const int32_t id = read ? FReadLayerID : file.LayerID;
    QString line = file.Name + QStringLiteral(": ") +
                   (id > 0 ? TQelLayerID(id).LayerName() : QStringLiteral("Not used"));
    if (id > 0 && file.LayerID <= 0)
      line += QStringLiteral(" (layer file name)");
    else if (id > 0 && !file.Method.isEmpty())
      line += QStringLiteral(" (") + file.Method + QLatin1Char(')');
    if (read && !FLayerAdded) line += QStringLiteral(" (nothing read)");
    if (FLayerAdded && FReadLayer && id <= 0 && file.FileType == ftXGerber) {
      unlinked.push_back(FReadLayer);
      unlinkedLine.push_back(members.size());
      unlinkedFile.push_back(i);
    }
    members << line;
  };
  QByteArray contourBytes;
  int member = 0;
  archive.ReadAll([&](const ArchiveMember&, const QByteArray& bytes) {
    if (member == contour)
      contourBytes = bytes;
    else
      readMember(member, bytes);
    ++member;
  });
  if (contour >= 0) readMember(contour, contourBytes);
  if (const qsizetype lone = linkLoneOutline(unlinked); lone >= 0)
    members[unlinkedLine[size_t(lone)]] =
        mapper.GetFile(unlinkedFile[size_t(lone)]).Name + QStringLiteral(": ") +
        TQelLayerID(260).LayerName() + QStringLiteral(" (") + kLoneOutlineMethod + QLatin1Char(')');
  for (const QString& line : members) FLinkReport += line + QStringLiteral("\r\n");
  if (TQelStepContainer* p = panel(); p && !p->FEmbeddeds.IsEmpty()) {
    addToPanel(extractLastEmbedded(*p));
  }
  if (!QelOpenCacheName().isEmpty()) CacheProduct(FPreserve == fpAll);
}
