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
#include <QIODevice>
#include <QScopeGuard>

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
  return 0;
}

// The bounds the board opener puts on customers' archives.
ArchiveLimits mapperArchiveLimits() {
  ArchiveLimits limits;
  limits.maxMemberSize = int64_t{256} << 20;
  limits.maxTotalSize = int64_t{1} << 30;
  return limits;
}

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
  LayerID = AName.endsWith(QLatin1String("---.gbr"), Qt::CaseInsensitive) ? 256 : 0;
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

// ---------------------------------------------------------------------------------------------

TtrnFileMapper::TtrnFileMapper() = default;
TtrnFileMapper::~TtrnFileMapper() = default;
TtrnFileMapper::TtrnFileMapper(TtrnFileMapper&&) noexcept = default;
TtrnFileMapper& TtrnFileMapper::operator=(TtrnFileMapper&&) noexcept = default;

void TtrnFileMapper::Add(const TtrnFile& AFile) {
  FFiles.push_back(AFile);
}

void TtrnFileMapper::Add(const QString& AName, QIODevice* AStream, TFileType AFileType) {
  const TFileType type =
      IsVersionedFileName(filenames::NamePart(AName).toLower()) ? ftIgnore : AFileType;
  FFiles.emplace_back(AName, AStream, type);
}

void TtrnFileMapper::AddZip(QIODevice& AStream) {
  if (!AStream.isOpen()) AStream.open(QIODevice::ReadOnly);
  if (RecognizeFileType(AStream, false) != ftZip) return;
  AStream.seek(0);
  const QByteArray bytes = AStream.readAll();
  AStream.seek(0);
  Archive archive(bytes, QString(), mapperArchiveLimits());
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
    FZipStreams.push_back(std::move(buffer));
  }
}

void TtrnFileMapper::Clear() {
  FFiles.clear();
  FFilter.reset();
}

void TtrnFileMapper::Delete(int idx) {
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
  return const_cast<TtrnFile&>(std::as_const(*this).GetFile(Index));
}

void TtrnFileMapper::FreeZip() {
  for (TtrnFile& f : FFiles)
    for (const auto& owned : FZipStreams)
      if (f.Stream == owned.get()) f.Stream = nullptr;
  FZipStreams.clear();
}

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
  const auto fromAll = [&](QStringList& list, bool ext) {
    if (!list.isEmpty()) return;
    for (const TtrnFile& f : FFiles)
      list << (ext ? filenames::ExtPart(f.Name) : filenames::WithoutExt(f.Name));
  };
  fromAll(drills, false);
  fromAll(exts, true);
  fromAll(gerbers, false);
  const auto common = [](const QStringList& list) {
    return list.size() == 1 ? list.first().trimmed() : CommonPartOf(list, 3);
  };
  FContext.CommonDrillPart = common(drills);
  FContext.CommonGbrExt = common(exts);
  FContext.CommonGbrPart = common(gerbers);
  QString firstExt;
  bool first = true;
  for (const TtrnFile& f : FFiles) {
    if (!f.IsGerber()) continue;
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
  Commonize();
  jobFileStep();
  if (!allLinked()) x2Step();
  if (allLinked()) return;

  QStringList names;
  for (const TtrnFile& f : FFiles) names << f.Name;
  const auto freeFilter = qScopeGuard([this] { FFilter.reset(); });
  FFilter = TLinkFilters::BestFilter(names.join(QLatin1String("\r\n")), FAccess);
  bool filtered = false;
  if (FFilter) {
    const QString name = FFilter->Name();
    filtered = !FFilter->Global() ||
               name.compare(QLatin1String("Brenvik"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("Cadint"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("Protel"), Qt::CaseInsensitive) == 0;
    if (filtered) filterStep();
  }
  if (!allLinked()) nameAnalysisStep();
  if (!allLinked() && !filtered) filterStep();
  drillTypeStep();
}

int TtrnFileMapper::linkedLayerFiles() const {
  int n = 0;
  for (const TtrnFile& f : FFiles)
    if (f.IsLayerFile() && f.LayerID > 0) ++n;
  return n;
}

bool TtrnFileMapper::allLinked() const {
  bool any = false;
  for (const TtrnFile& f : FFiles) {
    if (!f.IsLayerFile()) continue;
    if (f.LayerID <= 0) return false;
    any = true;
  }
  return any;
}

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
  job->Stream->seek(0);
  const QByteArray bytes = job->Stream->readAll();
  job->Stream->seek(0);
  QStringList unknown;
  const TGbrJob gbrJob = TGbrJob::Read(QString::fromUtf8(bytes), unknown);
  for (const TGbrJobFile& entry : gbrJob.Files) {
    const QString name = filenames::NamePart(entry.Path);
    for (TtrnFile& f : FFiles) {
      if (f.LayerID >= 1 || f.Name.compare(name, Qt::CaseInsensitive) != 0) continue;
      int32_t id = TQelLayerID::GerberFileFunctionToID(entry.FileFunc);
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
}

void TtrnFileMapper::x2Step() {
  const int before = linkedLayerFiles();
  for (TtrnFile& f : FFiles) {
    if (!f.Stream || f.LayerID > 0) continue;
    f.Stream->seek(0);
    const QString fileFunction = GetX2FileFunction(*f.Stream);
    f.Stream->seek(0);
    if (fileFunction.isEmpty()) continue;
    const int32_t byName = x2LayerByName(f.Name);
    f.LayerID = byName != 0 ? byName : TQelLayerID::GerberFileFunctionToID(fileFunction);
  }
  reportStep(QStringLiteral("Gerber X2 file function: "), before);
}

// Files left out (older copies) are not linked by a name: they would take a layer from the file
// that replaced them.
void TtrnFileMapper::filterStep() {
  if (!FFilter) return;
  const int before = linkedLayerFiles();
  for (TtrnFile& f : FFiles)
    if (f.LayerID <= 0 && f.FileType != ftIgnore) f.LayerID = FFilter->LayerOf(f.Name);
  if (FFilter->Name() == QLatin1String("Brenvik") && FFilter->Global()) {
    int32_t internal = 2048;
    for (TtrnFile& f : FFiles) {
      if (f.LayerID > 0 || f.FileType == ftIgnore) continue;
      f.LayerID = TQelLayerID(f.Name).ID;
      if (f.LayerID <= 0 && f.Name.endsWith(QLatin1String(".gbr"), Qt::CaseInsensitive))
        f.LayerID = internal++;
    }
  }
  reportStep(QStringLiteral("Filter ") + FFilter->Name() + QStringLiteral(": "), before);
}

void TtrnFileMapper::nameAnalysisStep() {
  const int before = linkedLayerFiles();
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

  TtrnLinkAttempt attempts[7];
  for (int mode = 0; mode < 7; ++mode) {
    TtrnLinkAttempt& a = attempts[mode];
    a.Clear();
    for (int i = 0; i < GetCount(); ++i) a.Add(AnalyzeTrnFile(FFiles[i], i, mode, FContext));
    a.Process(FFiles, FContext);
  }
  // Attempts 1 to 6 compete, the lower number winning a tie. The reading of names that begin
  // with a number (0) only wins when it links strictly more than all of them.
  int chosen = -1;
  int32_t best = 0;
  for (int mode = 1; mode < 7; ++mode)
    if (attempts[mode].Perf > best) {
      best = attempts[mode].Perf;
      chosen = mode;
    }
  if (attempts[0].Perf > best) chosen = 0;
  if (chosen >= 0)
    for (const TtrnAttemptFile& af : attempts[chosen].FFiles) {
      if (af.Linked || af.LayerID <= 0) continue;
      TtrnFile& f = FFiles[af.Idx];
      if (f.LayerID <= 0) f.LayerID = af.LayerID;
    }
  reportStep(QStringLiteral("Filename analysis: "), before);
}

void TtrnFileMapper::drillTypeStep() {
  const int before = linkedLayerFiles();
  for (TtrnFile& f : FFiles) {
    const bool onDrillLayer = TQelLayerID(f.LayerID).IsDrill();
    if (f.IsDrillFormat() && !onDrillLayer)
      f.LayerID = 766;
    else if (!f.IsLayerFile() && onDrillLayer)
      f.LayerID = 0;
  }
  reportStep(QStringLiteral("Drill file type: "), before);
}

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

QString TtrnFileMapper::ToNVPs() const {
  QString s;
  for (const TtrnFile& f : FFiles)
    s += QString::number(f.LayerID) + QLatin1Char('=') + f.Name + QStringLiteral("\r\n");
  return s;
}
