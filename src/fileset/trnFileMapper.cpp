#include "fileset/trnFileMapper.h"

#include "geometry/QelLayers.h"
#include "platform/Exception.h"
#include "platform/ZipHelpers.h"

#include <QIODevice>

#include <utility>

namespace {

QString fileNamePart(const QString& AName) {
  const qsizetype slash =
      std::max(AName.lastIndexOf(QLatin1Char('/')), AName.lastIndexOf(QLatin1Char('\\')));
  return AName.mid(slash + 1);
}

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

}  // namespace

TtrnFile::TtrnFile(const QString& AName, QIODevice* AStream, TFileType AFileType)
    : Name(fileNamePart(AName)), FileType(AFileType), Stream(AStream) {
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

void TtrnFileMapper::Add(const TtrnFile& AFile) {
  FFiles.push_back(AFile);
}

void TtrnFileMapper::Add(const QString& AName, QIODevice* AStream, TFileType AFileType) {
  const TFileType type = IsVersionedFileName(AName.toLower()) ? ftIgnore : AFileType;
  FFiles.emplace_back(AName, AStream, type);
}

void TtrnFileMapper::SwapFiles(int AIndex1, int AIndex2) {
  std::swap(GetFile(AIndex1), GetFile(AIndex2));
}

int TtrnFileMapper::IndexOf(int32_t ALayerID) const {
  for (int i = 0; i < GetCount(); ++i)
    if (FFiles[i].LayerID == ALayerID) return i;
  return -1;
}

const TtrnFile& TtrnFileMapper::GetFile(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Exception(
        QStringLiteral("Attempt to retrieve out of range file with index %1 from TtrnFileList")
            .arg(Index));
  return FFiles[Index];
}

TtrnFile& TtrnFileMapper::GetFile(int Index) {
  return const_cast<TtrnFile&>(std::as_const(*this).GetFile(Index));
}

void TtrnFileMapper::Process() {
  FMethod.clear();
  if (!allLinked()) x2Step();
  // In place of link filters and the name analysis: the layer our own export names give back.
  if (!allLinked()) fileNameStep();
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

void TtrnFileMapper::fileNameStep() {
  const int before = linkedLayerFiles();
  for (TtrnFile& f : FFiles)
    if (f.LayerID <= 0 && f.FileType != ftIgnore) f.LayerID = TQelLayerID(f.Name).ID;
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
