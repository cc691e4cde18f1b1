/*
 * Links each file of a manufacturing set to a board layer and reports how it did so. Files enter
 * the vector FFiles through Add or AddZip, and Process then runs the steps over it in order: job
 * file, X2 file function, link filter and name analysis. These four write only to files that have
 * no layer yet, so an earlier source prevails over a later one, while the closing drill type check
 * may also correct a layer already given. Each step compares the layer IDs from before and after
 * it to label what it linked, and those labels and step numbers decide in shareOutLayers which
 * file keeps a layer that two claim. Streams in the files are borrowed pointers; those made from a
 * zip archive live in FZipStreams.
 */
#include "fileset/trnFileMapper.h"

#include "exchange/GbrJob.h"
#include "fileset/FileNames.h"
#include "fileset/ImportFiles.h"
#include "fileset/LinkFilters.h"
#include "fileset/trnNameAnalysis.h"
#include "platform/Archive.h"
#include "platform/Exception.h"
#include "platform/Json.h"
#include "platform/ZipHelpers.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QScopeGuard>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// The suffixes our own exports give layers whose X2 file function is shared with another layer
// (paste references, the through drill, the outline): the name decides for these.
int32_t x2LayerByName(const QString& AName) {
  struct Ending {
    const char* suffix;
    int32_t layerId;
  };
  static constexpr Ending kEndings[] = {
      {"-qt.gbr", 289}, {"-qb.gbr", 290}, {"--0.gbr", 766}, {"-xb.gbr", 260}};
  for (const Ending& e : kEndings)
    if (AName.endsWith(QLatin1String(e.suffix), Qt::CaseInsensitive)) return e.layerId;
  // 0 tells x2Step to use the file function instead. A name such as "board-qt.gbr" has already
  // returned 289 in the loop.
  return 0;
}

// The comparison ignores case. jobFileStep uses the answer only for files still typed ftOther or
// ftUnused, so a type that is already more definite is not replaced by what the job file says.
TFileType typeOfJobFormat(const QString& AFormat) {
  const QString f = AFormat.toUpper();
  if (f == QLatin1String("GERBER")) return ftGerber;
  if (f == QLatin1String("XNC") || f == QLatin1String("NC")) return ftDrill;
  if (f == QLatin1String("SM")) return ftSiebMeyer;
  if (f == QLatin1String("IPC356")) return ft356;
  if (f == QLatin1String("OTHER")) return ftOther;
  return ftUnused;  // unknown: the type stays
}

}  // namespace

void RaiseTrnFileIndexError(int Index) {
  throw Exception(
      QStringLiteral("Attempt to retrieve out of range file with index %1 from TtrnFileList")
          .arg(Index));
}

TtrnFile::TtrnFile(const QString& AName, QIODevice* AStream, TFileType AFileType)
    : Name(filenames::NamePart(AName)), FileType(AFileType), Stream(AStream) {
  if (AStream && AFileType == ftUnused) FileType = RecognizeFileType(*AStream, true);
  // This link exists before Process starts, so the job file, X2, filter and name steps pass over
  // the file. Its LinkStep stays 0, which puts it ahead of files linked by a step when
  // shareOutLayers settles who keeps layer 256.
  LayerID = AName.endsWith(QLatin1String("---.gbr"), Qt::CaseInsensitive) ? 256 : 0;
  if (LayerID > 0) Method = QStringLiteral("Contour file name");
}

bool TtrnFile::IsGerber() const {
  return FileType == ftGerber || FileType == ftXGerber || FileType == ftXGbrNoApt;
}

bool TtrnFile::IsDrill() const {
  return FileType == ftSiebMeyer || FileType == ftDrill || FileType == ftXYR ||
         FileType == ftExcellon;
}

bool TtrnFile::IsImage() const {
  return IsGerber() || IsDrill() || FileType == ft356;
}

bool TtrnFile::IsLayerFile() const {
  return IsGerber() || IsDrillFormat();
}

bool TtrnFile::IsDrillFormat() const {
  return FileType == ftSiebMeyer || FileType == ftDrill || FileType == ftExcellon;
}

// XYR data is the difference from IsLayerFile: it competes for a layer in shareOutLayers, but
// allLinked and linkedLayerFiles do not count it.
bool TtrnFile::IsBoardLayer() const {
  return IsLayerFile() || FileType == ftXYR;
}

// The search starts at the beginning of the range, not after ALayerID, and both ends belong to the
// range. With 512 and 513 taken, a second file on 512 gets 514; a file on 520 may get 513 if that
// is free. Masks, copper and outlines have no range, so they give 0 and the caller must leave the
// file unused.
int32_t NextFreeLayerOfKind(int32_t ALayerID, const std::function<bool(int32_t)>& AIsTaken) {
  const auto firstFree = [&](int32_t from, int32_t to) {
    for (int32_t id = from; id <= to; ++id)
      if (!AIsTaken(id)) return id;
    return 0;
  };
  if (ALayerID == 512 || ALayerID == 766 || (ALayerID >= 513 && ALayerID <= 527))
    return firstFree(513, 527);  // "Drill 1" ...
  if (ALayerID == 528 || ALayerID == 765 || (ALayerID >= 529 && ALayerID <= 543))
    return firstFree(529, 543);  // "NP Drill 1" ...
  if (ALayerID >= 1792 && ALayerID <= 1799) return firstFree(1792, 1799);
  return 0;
}

// ---------------------------------------------------------------------------------------------

TtrnFileMapper::TtrnFileMapper() = default;
// Defined here and not in the header, because the header only forward-declares TLinkFilter and
// QBuffer, and destroying a unique_ptr needs the complete type. The same holds for the constructor
// and the moves.
TtrnFileMapper::~TtrnFileMapper() = default;
TtrnFileMapper::TtrnFileMapper(TtrnFileMapper&&) noexcept = default;
TtrnFileMapper& TtrnFileMapper::operator=(TtrnFileMapper&&) noexcept = default;

void TtrnFileMapper::Add(const TtrnFile& AFile) {
  FFiles.push_back(AFile);
}

void TtrnFileMapper::Add(const QString& AName, QIODevice* AStream, TFileType AFileType) {
  // Passing ftIgnore also keeps the TtrnFile constructor from recognising the content, since it
  // does that only for ftUnused. The file stays in the list, but the filter step will not link it.
  const TFileType type =
      IsVersionedFileName(filenames::NamePart(AName).toLower()) ? ftIgnore : AFileType;
  FFiles.emplace_back(AName, AStream, type);
}

void TtrnFileMapper::AddZip(QIODevice& AStream) {
  if (!AStream.isOpen()) AStream.open(QIODevice::ReadOnly);
  if (RecognizeFileType(AStream, false) != ftZip) return;
  // Rewound before the read so that the whole archive is taken wherever recognition left the
  // position, and again after it so that the caller finds the stream at its start.
  AStream.seek(0);
  const QByteArray bytes = AStream.readAll();
  AStream.seek(0);
  Archive archive(bytes, QString(), CamArchiveLimits());  // the board opener's bounds
  // Members are collected here first because ReadAll may throw part way through; FFiles and
  // FZipStreams are then still untouched.
  std::vector<std::pair<QString, std::unique_ptr<QBuffer>>> members;
  archive.ReadAll([&](const ArchiveMember& member, const QByteArray& content) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(content);
    buffer->open(QIODevice::ReadOnly);
    members.emplace_back(member.name, std::move(buffer));
  });
  // Only a wholly read archive adds files.
  for (auto& [name, buffer] : members) {
    Add(name, buffer.get(), ftUnused);
    // Moving the unique_ptr does not move the QBuffer itself, so the raw pointer just stored in
    // the file stays valid, also when FZipStreams grows later.
    FZipStreams.push_back(std::move(buffer));
  }
}

// Buffers from AddZip are not released here; they stay in FZipStreams until FreeZip or the end of
// the mapper.
void TtrnFileMapper::Clear() {
  FFiles.clear();
  FFilter.reset();
}

void TtrnFileMapper::Delete(int idx) {
  // Called only for its range check: a bad index raises the exception before erase could be given
  // an invalid iterator.
  GetFile(idx);
  FFiles.erase(FFiles.begin() + idx);
}

void TtrnFileMapper::SwapFiles(int AIndex1, int AIndex2) {
  std::swap(GetFile(AIndex1), GetFile(AIndex2));
}

int TtrnFileMapper::IndexOf(int32_t ALayerID) const {
  for (int i = 0; i < GetCount(); ++i)
    if (FFiles[i].LayerID == ALayerID) return i;
  return -1;
}

int TtrnFileMapper::IndexOf(const QString& AFileName) const {
  for (int i = 0; i < GetCount(); ++i)
    if (FFiles[i].Name.compare(AFileName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

const TtrnFile& TtrnFileMapper::GetFile(int Index) const {
  if (Index < 0 || Index >= GetCount()) RaiseTrnFileIndexError(Index);
  return FFiles[Index];
}

TtrnFile& TtrnFileMapper::GetFile(int Index) {
  // Casting const away is allowed because this overload runs on a non-const mapper, so the element
  // itself is not const. The range check stays in one place.
  return const_cast<TtrnFile&>(std::as_const(*this).GetFile(Index));
}

// The borrowed pointers are set to null before the buffers go, so no file is left with a dangling
// stream. Files keep their names, types and layers, but a later Process can no longer read their
// job data or X2 attributes.
void TtrnFileMapper::FreeZip() {
  for (TtrnFile& f : FFiles)
    for (const auto& owned : FZipStreams)
      if (f.Stream == owned.get()) f.Stream = nullptr;
  FZipStreams.clear();
}

// Rebuilds the context from nothing, so it must run again after the file list changes; Process
// does so first. With an empty list the defaults remain.
void TtrnFileMapper::Commonize() {
  FContext = TtrnAnalysisContext();
  if (FFiles.empty()) return;
  QStringList drills, exts, gerbers;
  for (const TtrnFile& f : FFiles) {
    if (f.IsDrill()) drills << filenames::WithoutExt(f.Name);
    if (f.IsGerber()) {
      exts << filenames::ExtPart(f.Name);
      gerbers << filenames::WithoutExt(f.Name);
    }
  }
  // A set without drill files, or without Gerber files, takes its common part from all names
  // instead, so that the analysis still has something to strip.
  const auto fromAll = [&](QStringList& list, bool ext) {
    if (!list.isEmpty()) return;
    for (const TtrnFile& f : FFiles)
      list << (ext ? filenames::ExtPart(f.Name) : filenames::WithoutExt(f.Name));
  };
  fromAll(drills, false);
  fromAll(exts, true);
  fromAll(gerbers, false);
  const auto common = [](const QStringList& list) {
    // A single entry is its own common part, trimmed. For "top.gbr" alone, CommonGbrPart is
    // therefore "top", which is why SingleGbr is recorded as well.
    return list.size() == 1 ? list.first().trimmed() : CommonPartOf(list, 3);
  };
  // The size alone is not enough: in a set of one file that is no Gerber file, fromAll has put
  // that one name in the list.
  FContext.SingleGbr = gerbers.size() == 1 && std::any_of(FFiles.begin(), FFiles.end(),
                                                          [](const TtrnFile& f) { return f.IsGerber(); });
  FContext.CommonDrillPart = common(drills);
  FContext.CommonGbrExt = common(exts);
  FContext.CommonGbrPart = common(gerbers);
  QString firstExt;
  bool first = true;
  for (const TtrnFile& f : FFiles) {
    if (!f.IsGerber()) continue;
    // One Gerber name that does not begin with a number is enough to switch off reading 0 for the
    // whole set. Without any Gerber file the flag stays true.
    if (!StartsWithInt32(f.Name)) FContext.GbrNumeric = false;
    const QString ext = filenames::ExtPart(f.Name);
    if (first) {
      firstExt = ext;
      first = false;
    } else if (ext.compare(firstExt, Qt::CaseInsensitive) != 0) {
      FContext.GbrExtEqual = false;
    }
  }
}

void TtrnFileMapper::Process() {
  FMethod.clear();
  FStep = 0;
  Commonize();
  jobFileStep();
  if (!allLinked()) x2Step();
  // When the job file and the X2 attributes have linked every layer file, no filter is fetched, no
  // name is read and drillTypeStep does not run. Duplicates must still be shared out.
  if (allLinked()) {
    shareOutLayers();
    return;
  }

  QStringList names;
  for (const TtrnFile& f : FFiles) names << f.Name;
  // Drops the filter on every way out, also when a step throws, so FFilter never outlives this
  // call.
  const auto freeFilter = qScopeGuard([this] { FFilter.reset(); });
  FFilter = TLinkFilters::BestFilter(names.join(QLatin1String("\r\n")), FAccess);
  bool filtered = false;
  if (FFilter) {
    const QString name = FFilter->Name();
    // A filter that is not global, or one of the three named ones, goes before the name analysis.
    // Any other global filter is only asked afterwards, for what the names left open. When no
    // filter was found, the later call returns at once.
    filtered = !FFilter->Global() ||
               name.compare(QLatin1String("Brenvik"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("Cadint"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("Protel"), Qt::CaseInsensitive) == 0;
    if (filtered) filterStep();
  }
  if (!allLinked()) nameAnalysisStep();
  if (!allLinked() && !filtered) filterStep();
  drillTypeStep();
  shareOutLayers();
}

std::vector<int32_t> TtrnFileMapper::layerIDs() const {
  std::vector<int32_t> ids;
  ids.reserve(FFiles.size());
  for (const TtrnFile& f : FFiles) ids.push_back(f.LayerID);
  return ids;
}

// ABefore must be the layerIDs() taken before the step, with no file added or removed since. A
// file that went from 0 to 1280 gets the label and step number; one whose ID did not change keeps
// its earlier ones; one without a layer loses its label. FStep rises even when the step linked
// nothing, so step numbers always follow the order of the calls.
void TtrnFileMapper::markLinked(const std::vector<int32_t>& ABefore, const QString& AMethod) {
  ++FStep;
  for (size_t i = 0; i < FFiles.size() && i < ABefore.size(); ++i) {
    TtrnFile& f = FFiles[i];
    if (f.LayerID <= 0) {
      f.Method.clear();
    } else if (f.LayerID != ABefore[i]) {
      f.Method = AMethod;
      f.LinkStep = FStep;
    }
  }
}

// Two files on one layer would become one layer of the board, or one of them would be dropped.
// The file linked by the earlier step (or, within a step, listed first) keeps the layer; the
// other moves on to the next free layer of its kind or is left unused, and the report says so.
void TtrnFileMapper::shareOutLayers() {
  std::vector<int> order;
  for (int i = 0; i < GetCount(); ++i)
    if (FFiles[i].IsBoardLayer() && FFiles[i].LayerID > 0) order.push_back(i);
  // The sort has to be stable: files with the same LinkStep must stay in list order, which decides
  // between them.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return FFiles[a].LinkStep < FFiles[b].LinkStep; });
  QHash<int32_t, int> holder;
  for (int i : order) {
    TtrnFile& f = FFiles[i];
    const auto held = holder.constFind(f.LayerID);
    if (held == holder.constEnd()) {
      holder.insert(f.LayerID, i);
      continue;
    }
    const TQelLayerID claimed(f.LayerID);
    // holder knows only the files already dealt with. Three drill files on 512 thus end on 512,
    // 513 and 514, and a later file that was linked to 513 itself finds it taken and moves on in
    // its turn.
    const int32_t next =
        NextFreeLayerOfKind(f.LayerID, [&](int32_t id) { return holder.contains(id); });
    // Moving on to a further layer of the kind loses nothing: a note; being left unused, a warning.
    QString line = (next > 0 ? QStringLiteral("Note: ") : QStringLiteral("Warning: ")) +
                   FFiles[held.value()].Name + QStringLiteral(" and ") + f.Name +
                   QStringLiteral(" both link to ") + claimed.LayerName() + QStringLiteral("; ") +
                   f.Name;
    if (next > 0) {
      f.LayerID = next;
      // The iterator held is not used after this point, because inserting into the hash may rehash
      // it and make the iterator invalid. The message above is built first for that reason.
      holder.insert(next, i);
      line += QStringLiteral(" goes to ") + TQelLayerID(next).LayerName();
    } else {
      f.LayerID = 0;
      f.Method.clear();
      line += QStringLiteral(" is not used");
    }
    FMethod += line + QStringLiteral("\r\n");
  }
}

int TtrnFileMapper::linkedLayerFiles() const {
  int n = 0;
  for (const TtrnFile& f : FFiles)
    if (f.IsLayerFile() && f.LayerID > 0) ++n;
  return n;
}

// False for a set without any layer file, so Process does not take its early exit for, say, a set
// of documents.
bool TtrnFileMapper::allLinked() const {
  bool any = false;
  for (const TtrnFile& f : FFiles) {
    if (!f.IsLayerFile()) continue;
    if (f.LayerID <= 0) return false;
    any = true;
  }
  return any;
}

// ABefore is linkedLayerFiles() from before the step. Only layer files count, so a step that
// linked nothing but documents adds no line.
void TtrnFileMapper::reportStep(const QString& ALabel, int ABefore) {
  const int n = linkedLayerFiles() - ABefore;
  if (n > 0) FMethod += ALabel + QString::number(n) + QStringLiteral(" files\r\n");
}

void TtrnFileMapper::jobFileStep() {
  const TtrnFile* job = nullptr;
  for (const TtrnFile& f : FFiles)
    if (f.FileType == ftGerberJob) job = &f;
  if (!job || !job->Stream) return;
  const int before = linkedLayerFiles();
  const std::vector<int32_t> ids = layerIDs();
  job->Stream->seek(0);
  const QByteArray bytes = job->Stream->readAll();
  job->Stream->seek(0);
  QStringList unknown;
  const TGbrJob gbrJob = TGbrJob::Read(QString::fromUtf8(bytes), unknown);
  for (const TGbrJobFile& entry : gbrJob.Files) {
    const QString name = filenames::NamePart(entry.Path);
    for (TtrnFile& f : FFiles) {
      // An entry applies to every file of its name that has no layer yet. If the file function
      // gives no usable ID, the file stays open for another entry or a later step.
      if (f.LayerID >= 1 || f.Name.compare(name, Qt::CaseInsensitive) != 0) continue;
      int32_t id = TQelLayerID::GerberFileFunctionToID(entry.FileFunc);
      // Negative copper lies 256 above positive copper: 1282 becomes 1538. These are the same two
      // ranges that the name analysis fills with 1280 + n and 1536 + n.
      if (id >= 1280 && id <= 1309 &&
          entry.Polarity.startsWith(QLatin1String("Neg"), Qt::CaseInsensitive))
        id += 256;
      f.LayerID = id;
      if (f.FileType == ftOther || f.FileType == ftUnused) {
        const TFileType t = typeOfJobFormat(entry.FileFormat);
        if (t != ftUnused) f.FileType = t;
      }
    }
  }
  reportStep(QStringLiteral("Gerber Job file: "), before);
  markLinked(ids, QStringLiteral("Gerber Job file"));
}

void TtrnFileMapper::x2Step() {
  const int before = linkedLayerFiles();
  const std::vector<int32_t> ids = layerIDs();
  for (TtrnFile& f : FFiles) {
    if (!f.Stream || f.LayerID > 0) continue;
    f.Stream->seek(0);
    const QString fileFunction = GetX2FileFunction(*f.Stream);
    f.Stream->seek(0);
    if (fileFunction.isEmpty()) continue;
    const int32_t byName = x2LayerByName(f.Name);
    // The name can overrule the file function but not replace it: a file without the attribute was
    // skipped above, even when its name has one of the known endings.
    f.LayerID = byName != 0 ? byName : TQelLayerID::GerberFileFunctionToID(fileFunction);
  }
  reportStep(QStringLiteral("Gerber X2 file function: "), before);
  markLinked(ids, QStringLiteral("Gerber X2 file function"));
}

// Files left out (older copies) are not linked by a name: they would take a layer from the file
// that replaced them.
void TtrnFileMapper::filterStep() {
  if (!FFilter) return;
  const int before = linkedLayerFiles();
  const std::vector<int32_t> ids = layerIDs();
  for (TtrnFile& f : FFiles)
    if (f.LayerID <= 0 && f.FileType != ftIgnore) f.LayerID = FFilter->LayerOf(f.Name);
  if (FFilter->Name() == QLatin1String("Brenvik") && FFilter->Global()) {
    // Remaining ".gbr" files that neither the filter nor the layer name reading knows get 2048,
    // 2049 and so on in list order, so each has an ID of its own and none is dropped as a
    // duplicate.
    int32_t internal = 2048;
    for (TtrnFile& f : FFiles) {
      if (f.LayerID > 0 || f.FileType == ftIgnore) continue;
      f.LayerID = TQelLayerID(f.Name).ID;
      if (f.LayerID <= 0 && f.Name.endsWith(QLatin1String(".gbr"), Qt::CaseInsensitive))
        f.LayerID = internal++;
    }
  }
  reportStep(QStringLiteral("Filter ") + FFilter->Name() + QStringLiteral(": "), before);
  markLinked(ids, QStringLiteral("Filter ") + FFilter->Name());
}

void TtrnFileMapper::nameAnalysisStep() {
  const int before = linkedLayerFiles();
  const std::vector<int32_t> ids = layerIDs();
  static const QStringList kDocuments = {".DOC", ".XLS", ".ODT", ".ODS",
                                         ".PDF", ".CSV", ".POS", ".GBRJOB"};
  for (TtrnFile& f : FFiles) {
    if (f.LayerID > 0) continue;
    if (f.FileType == ft356) {
      f.LayerID = 4168;
    } else if (!f.IsImage()) {
      const QString ext = filenames::ExtPart(f.Name);
      for (const QString& d : kDocuments)
        if (ext.contains(d, Qt::CaseInsensitive)) {
          f.LayerID = 128;
          break;
        }
    }
  }

  // An eighth reading, of Protel's letter extensions. Customers' archives hold drill drawings
  // named "<board>.GD1": no layer word and no filter line names them, so every other reading
  // leaves them unused, and the user would have to link them by hand or lose them from the order.
  constexpr int kModes = kProtelMode + 1;
  TtrnLinkAttempt attempts[kModes];
  for (int mode = 0; mode < kModes; ++mode) {
    TtrnLinkAttempt& a = attempts[mode];
    a.Clear();
    // Every file is added, also linked and ignored ones, so that Idx stays the position in FFiles.
    // Linked files take part with the style and side of their layer and so help to place the
    // others.
    for (int i = 0; i < GetCount(); ++i) a.Add(AnalyzeTrnFile(FFiles[i], i, mode, FContext));
    a.Process(FFiles, FContext);
  }
  // Attempts 1 to 7 compete: the most files keeping their layer wins, then the most files linked,
  // then the lower number. A word that every name shares ("BOARD" making each file an outline)
  // links every file but leaves all but one unused, so it loses to the reading of the extensions.
  // The reading of names that begin with a number (0) only wins when it beats all of them.
  const auto beats = [&](int mode, int other) {
    // Kept is compared before Perf: 80 kept and 90 linked beats 60 kept and 100 linked. The strict
    // comparison lets the lower number win a tie, and an attempt that linked nothing or was reset
    // cannot win at all.
    return attempts[mode].Perf > 0 &&
           (other < 0 || std::tie(attempts[mode].Kept, attempts[mode].Perf) >
                             std::tie(attempts[other].Kept, attempts[other].Perf));
  };
  int chosen = -1;
  for (int mode = 1; mode < kModes; ++mode)
    if (beats(mode, chosen)) chosen = mode;
  if (beats(0, chosen)) chosen = 0;
  if (chosen >= 0)
    for (const TtrnAttemptFile& af : attempts[chosen].FFiles) {
      if (af.Linked || af.LayerID <= 0) continue;
      TtrnFile& f = FFiles[af.Idx];
      if (f.LayerID <= 0) f.LayerID = af.LayerID;
    }
  reportStep(QStringLiteral("Filename analysis: "), before);
  markLinked(ids, QStringLiteral("Filename analysis"));
}

// The content outranks the earlier sources here. A drill format file that is on no drill layer, or
// on another kind of layer, goes to 766, and a file that is no layer file is taken off a drill
// layer. A Gerber file on a drill layer is left where it is.
void TtrnFileMapper::drillTypeStep() {
  const int before = linkedLayerFiles();
  const std::vector<int32_t> ids = layerIDs();
  for (TtrnFile& f : FFiles) {
    const bool onDrillLayer = TQelLayerID(f.LayerID).IsDrill();
    if (f.IsDrillFormat() && !onDrillLayer)
      f.LayerID = 766;
    else if (!f.IsLayerFile() && onDrillLayer)
      f.LayerID = 0;
  }
  reportStep(QStringLiteral("Drill file type: "), before);
  markLinked(ids, QStringLiteral("Drill file type"));
}

// An empty set gives a line with "[" and one with "]". The comma after "}" is left out for the
// last file, since JSON allows none there.
QString TtrnFileMapper::ToJson() const {
  const QString nl = QStringLiteral("\r\n");
  QString s = QStringLiteral("[") + nl;
  for (size_t i = 0; i < FFiles.size(); ++i) {
    const TtrnFile& f = FFiles[i];
    s += QStringLiteral("{") + nl;
    s += QStringLiteral("\"FileName\": ") + JsonQuote(f.Name) + QLatin1Char(',') + nl;
    s += QStringLiteral("\"FileType\": ") + JsonQuote(FileTypeName(f.FileType)) + QLatin1Char(',') +
         nl;
    s += QStringLiteral("\"LayerName\": ") + JsonQuote(TQelLayerID(f.LayerID).LayerName()) +
         QLatin1Char(',') + nl;
    s += QStringLiteral("\"LayerID\": ") + QString::number(f.LayerID) + nl;
    s += (i + 1 < FFiles.size() ? QStringLiteral("},") : QStringLiteral("}")) + nl;
  }
  return s + QStringLiteral("]") + nl;
}

QString TtrnFileMapper::LinkReport() const {
  QString s;
  for (const TtrnFile& f : FFiles) {
    s += f.Name + QStringLiteral(": ") +
         (f.LayerID > 0 ? TQelLayerID(f.LayerID).LayerName() : QStringLiteral("Not used"));
    if (!f.Method.isEmpty()) s += QStringLiteral(" (") + f.Method + QLatin1Char(')');
    s += QStringLiteral("\r\n");
  }
  return s;
}

QString TtrnFileMapper::ToNVPs() const {
  QString s;
  for (const TtrnFile& f : FFiles)
    s += QString::number(f.LayerID) + QLatin1Char('=') + f.Name + QStringLiteral("\r\n");
  return s;
}
