#include "fileset/FileGrid.h"

#include "fileset/FileNames.h"
#include "fileset/LinkFilters.h"
#include "platform/Messages.h"
#include "board/QelData.h"     // the package's drill layers: complete for its destructor
#include "board/QelFeSlot.h"
#include "readers/AptParser.h"
#include "readers/MosParser.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <utility>

namespace {

QString upper(const QString& s) {
  return s.toUpper();
}

}  // namespace

// Clears the busy flag and the hourglass on every way out, also when something raises.
class TFileGrid::BusyGuard {
public:
  explicit BusyGuard(TFileGrid& grid) : fGrid(grid), fEntered(!grid.fBusy) {
    if (!fEntered) return;
    fGrid.fBusy = true;
    if (fGrid.View.SetWaitCursor) fGrid.View.SetWaitCursor(true);
    if (fGrid.View.ProcessMessages) fGrid.View.ProcessMessages();
  }
  ~BusyGuard() {
    if (!fEntered) return;
    fGrid.fBusy = false;
    if (fGrid.View.SetWaitCursor) fGrid.View.SetWaitCursor(false);
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  // False when another add or link already runs: events processed meanwhile must not start one.
  bool Entered() const { return fEntered; }

private:
  TFileGrid& fGrid;
  bool fEntered;
};

TFileGrid::TFileGrid()
    : fMRUPath(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                            : QDir::currentPath()) {
  Clear();
}

TFileGrid::~TFileGrid() = default;

void TFileGrid::Clear() {
  fNextID = 1;
  fConfirmAll = false;
  fHelpState = 7000;
  fList.Clear();
  fList.InnerLayersOK = false;
  fList.LayerCount = 0;
  if (fFilters) {
    for (qsizetype i = 0; i < fFilters->Count(); ++i) fFilters->Items(i)->SetHits(0);
    fFilters->SelectFilter(QString());
  }
  fOldMos.reset();
  fODB = nullptr;
  fOdbBytes.clear();
  fOdbChosen = false;
  fZipName.clear();
  UpdateGrid();
  fPublishInfo.clear();
  fRemarks.clear();
}

void TFileGrid::RefreshFilters() {
  const QString current = FilterName();
  fFilters.reset();
  if (View.ProcessMessages) View.ProcessMessages();
  auto filters = std::make_unique<TLinkFilters>();
  filters->Create(Access);
  filters->SelectFilter(current);
  fFilters = std::move(filters);
}

void TFileGrid::UpdateGrid() {
  if (View.UpdateGrid) View.UpdateGrid();
}

void TFileGrid::SetNameLinking(bool b) {
  fEnNameLinking = b;
  UpdateGrid();
}
void TFileGrid::SetHideCommon(bool b) {
  fHideCommon = b;
  UpdateGrid();
}
void TFileGrid::SetHideLinked(bool b) {
  fHideLinked = b;
  UpdateGrid();
}
void TFileGrid::SetHideNonImg(bool b) {
  fHideNonImg = b;
  UpdateGrid();
}
void TFileGrid::SetHideZipFolder(bool b) {
  fHideZipFolder = b;
  UpdateGrid();
}

// ---- queries ------------------------------------------------------------------------------------

TImportFile* TFileGrid::FileByID(int32_t ID) const {
  for (qsizetype i = fList.Count() - 1; i >= 0; --i)
    if (fList[i]->ID() == ID) return fList[i];
  return nullptr;
}

TLinkFilter* TFileGrid::Filter() const {
  return fFilters ? fFilters->CurrentFilter() : nullptr;
}

QString TFileGrid::FilterName() const {
  const TLinkFilter* f = Filter();
  return f ? f->Name() : QString();
}

QString TFileGrid::BoardSpecs() const {
  QString text;
  for (qsizetype i = 0; i < fList.Count(); ++i)
    if (upper(fList[i]->Name()) == QLatin1String("BOARDSPECS.TXT"))
      text = QString::fromUtf8(fList[i]->Stream().data());
  // Customers type micrometres as "um": the style name shows them as "µm", but a material named
  // Aluminium must come through unchanged.
  QStringList lines = text.split(QLatin1String("\r\n"));
  for (QString& line : lines) {
    if (!line.startsWith(QLatin1String("StyleName="), Qt::CaseInsensitive)) continue;
    QString value = line.mid(10);
    if (!value.contains(QLatin1String("um"))) continue;
    value.replace(QLatin1String("um"), QStringLiteral("µm"));
    value.replace(QStringLiteral("lµminiµm"), QLatin1String("luminium"));
    line = line.left(10) + value;
  }
  return lines.join(QLatin1String("\r\n"));
}

QString TFileGrid::Fresedim() const {
  for (qsizetype i = 0; i < fList.Count(); ++i)
    if (fList[i]->Name().compare(QLatin1String("fresedim.txt"), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(fList[i]->Stream().data());
  return {};
}

QString TFileGrid::FileList() const {
  QStringList entries;
  for (qsizetype i = 0; i < fList.Count(); ++i)
    entries << QStringLiteral("%1=%2").arg(fList[i]->ID()).arg(fList[i]->Name());
  return entries.join(QLatin1Char(','));
}

bool TFileGrid::PeelOffTop() const {
  return fList.IsLinked(772);
}

bool TFileGrid::PeelOffBottom() const {
  return fList.IsLinked(1028);
}

int32_t TFileGrid::AvgFileNameLength() const {
  if (fList.Count() == 0) return 0;
  int64_t sum = 0;
  for (qsizetype i = 0; i < fList.Count(); ++i) sum += fList[i]->Name().size();
  return static_cast<int32_t>(std::nearbyint(double(sum) / double(fList.Count())));
}

int32_t TFileGrid::CntImageFiles() const {
  return fList.CountImageFiles();
}

int32_t TFileGrid::CntNonImageFiles() const {
  return static_cast<int32_t>(fList.Count()) - fList.CountImageFiles();
}

QString TFileGrid::CommonName() const {
  try {
    QString s = fZipName.isEmpty() ? fList.CommonPart() : fZipName;
    // A job keeps its packed file's name for its member; the product is named without the packing.
    if (IsODB())
      for (const QLatin1String packing : {QLatin1String(".tgz"), QLatin1String(".gz"),
                                          QLatin1String(".tar"), QLatin1String(".zip")})
        if (s.endsWith(packing, Qt::CaseInsensitive)) s.chop(packing.size());
    if (s.endsWith(QLatin1Char('-'))) s.chop(1);
    return s;
  } catch (const std::exception&) {
    return {};  // a name for captions only: never worth failing over
  }
}

QString TFileGrid::CommonPartOfFileNames() const {
  return filenames::WithoutExt(fList.CommonPart());
}

bool TFileGrid::CommonExt() const {
  return fList.CommonExt();
}

QString TFileGrid::LinkedLayers() const {
  QStringList ids;
  for (qsizetype i = 0; i < fList.Count(); ++i)
    if (fList[i]->IsImage() && fList[i]->Layer().ID >= 0)
      ids << QString::number(fList[i]->Layer().ID);
  return ids.join(QLatin1Char(','));
}

int32_t TFileGrid::LayerOf(int32_t FileID) const {
  return fList.LayerOf(FileID).ID;
}

int32_t TFileGrid::FileOf(int32_t LayerID) const {
  const qsizetype i = FileIndexOf(LayerID);
  return i < 0 ? -1 : fList[i]->ID();
}

qsizetype TFileGrid::FileIndexOf(int32_t LayerID) const {
  for (qsizetype i = 0; i < fList.Count(); ++i)
    if (fList[i]->Layer().ID == LayerID) return i;
  return -1;
}

bool TFileGrid::IsCadint380() const {
  if (fList.IndexOfName(QStringLiteral("cadint.txt")) < 0 ||
      fList.IndexOfName(QStringLiteral("cadint.cmp")) < 0)
    return false;
  const qsizetype i = fList.IndexOfName(QStringLiteral("cadint-B.GBR"));
  if (i < 0) return false;
  bool fs = false, mo = false;
  const QString text = QString::fromLatin1(fList[i]->Stream().data());
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
    fs = fs || line.compare(QLatin1String("%FSLAX34Y34*%"), Qt::CaseInsensitive) == 0;
    mo = mo || line.compare(QLatin1String("%MOMM*%"), Qt::CaseInsensitive) == 0;
  }
  return fs && mo;
}

bool TFileGrid::IsUnlinkedOK() const {
  if (IsODB()) return true;
  QStringList unlinked;
  for (qsizetype i = 0; i < fList.Count(); ++i)
    if (fList[i]->IsImage() && fList[i]->Layer().ID < 0) unlinked << fList[i]->Name();
  if (unlinked.isEmpty()) return true;
  const int answer = ShowMsg(
      QStringLiteral("The following image file(s) have not been linked to layers. What do you want "
                     "to do?\r\n") +
          unlinked.join(QLatin1String("\r\n")),
      MsgKind::Confirm,
      {QStringLiteral("&Link files\r\nGo back and link the files"),
       QStringLiteral("&Continue\r\nProceed with publish")},
      false, QStringLiteral("Unlinked files."));
  return answer == mrFirstCommand + 1;
}

// ---- adding files -------------------------------------------------------------------------------

QString TFileGrid::AddFiles(const QString& Path) {
  if (!Path.isEmpty()) fMRUPath = Path;
  if (!View.AskOpenFiles) return {};
  const QStringList chosen = View.AskOpenFiles(fMRUPath);
  if (chosen.isEmpty()) return {};
  fMRUPath = QFileInfo(chosen.last()).absolutePath();
  AddFiles(chosen);
  return fMRUPath;
}

QString TFileGrid::AddFiles(const QStringList& Files) {
  if (Files.isEmpty()) return {};
  BusyGuard busy(*this);
  if (!busy.Entered()) return {};
  const bool WasEmpty = fList.Count() == 0;

  struct Entry {
    QString name;
    TFileType ft;
  };
  std::vector<Entry> entries;
  int archives = 0;
  QByteArray zipBytes;
  QString zipFullName, rarName, odbName;
  bool zipRead = false;
  for (const QString& name : Files) {
    const QFileInfo info(name);
    if (!info.isFile()) continue;
    fMRUPath = info.absolutePath();
    TFileType ft = RecognizeFileTypeOfFile(name);
    if (ft == ftXGbrNoApt) ft = ftXGerber;
    // tar and gzip archives are unpacked the same way as zip archives.
    if (ft == ftZip || ft == ftTar || ft == ftGzip) {
      ++archives;
      if (!zipRead) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
          throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, f.errorString()));
        zipBytes = f.readAll();
        zipRead = true;
        zipFullName = name;
        fZipName = filenames::WithoutExt(info.fileName());
      }
    } else if (ft == ftRar) {
      ++archives;
      rarName = name;
    } else if (ft == ftODB && WasEmpty && odbName.isEmpty()) {
      odbName = name;
    }
    entries.push_back({name, ft});
  }

  if (archives == 1 && WasEmpty) {
    if (!rarName.isEmpty()) {
      ExtractRar(rarName);
    } else if (ExtractZip(zipBytes, QFileInfo(zipFullName).fileName()) && fOdbChosen) {
      const auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& e) { return e.name == zipFullName; });
      AddImportFile(zipFullName, it->ft);
      if (fList.Count() > 0) fODB = &fList.Last()->Stream();
    }
  } else {
    for (const Entry& e : entries) {
      AddImportFile(e.name, e.ft);
      if (e.name == odbName && fList.Count() > 0) {
        fZipName = QFileInfo(e.name).fileName();
        fODB = &fList.Last()->Stream();
      }
    }
  }

  if (fList.Count() > 0) {
    fConfirmAll = false;
    UpdateGrid();
    if (!IsODB()) {
      if (fFilters) fFilters->AutoSelectFilter(fList.ImageNames());
      fNOR01 = FilterName() == QLatin1String("Brenvik");
      InsertGerberHeaders();
      if (Files.size() > 1 || archives == 1) linkAll(WasEmpty);
    }
  }
  return fMRUPath;
}

void TFileGrid::PerformLinking(bool WasEmpty) {
  BusyGuard busy(*this);
  if (!busy.Entered()) return;
  linkAll(WasEmpty);
}

void TFileGrid::addFileObject(std::unique_ptr<TImportFile> file) {
  fList.Add(std::move(file));
}

void TFileGrid::AddImportFile(const QString& name, TFileType ft) {
  const QString key = filenames::NamePart(name);
  for (;;) {
    const qsizetype old = fList.IndexOfName(key);
    if (old < 0) {
      if (ft == ftDrill)
        SplitDrillPrograms(name);
      else
        addFileObject(std::make_unique<TImportFile>(NextAvailableFileID(), name, ft, nullptr));
      return;
    }
    if (!fConfirmAll) {
      const int answer =
          ShowMsg(QLatin1Char('"') + key +
                      QStringLiteral("\" has already been loaded. What do you wish to do?"),
                  MsgKind::Confirm,
                  {QStringLiteral("&Overwrite\r\nReplace the old file"),
                   QStringLiteral("Overwrite &all\r\nReplace all the old files"),
                   QStringLiteral("&Cancel")},
                  false, QStringLiteral("Existing layer conflict"));
      if (answer == mrFirstCommand + 1)
        fConfirmAll = true;
      else if (answer != mrFirstCommand)
        return;
    }
    if (fList[old]->Layer().ID > 0 && PerformFileLink(old, -1, false) == lrQuit) return;
    if (fODB == &fList[old]->Stream()) fODB = nullptr;
    fList.Delete(old);
  }
}

TImportFile* TFileGrid::AddFile(const QString& FileName, std::unique_ptr<QBuffer> ms) {
  if (!ms || ms->size() == 0) return nullptr;
  QString name = FileName;
  for (int i = 1; fList.IndexOfName(filenames::NamePart(name)) >= 0; ++i)
    name = FileName + QStringLiteral("(%1)").arg(i);
  if (!ms->isOpen()) ms->open(QIODevice::ReadWrite);
  const TFileType ft = RecognizeFileType(*ms, true);
  ms->seek(0);
  auto file = std::make_unique<TImportFile>(NextAvailableFileID(), name, ft, std::move(ms));
  TImportFile* raw = file.get();
  addFileObject(std::move(file));
  UpdateGrid();
  return raw;
}

void TFileGrid::SplitDrillPrograms(const QString& name, const QByteArray* bytes) {
  if (bytes) {
    splitDrill(name, *bytes);
    return;
  }
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, f.errorString()));
  splitDrill(name, f.readAll());
}

namespace {

// A drill file with thousands of programs would become thousands of files: past this many the
// rest stays together in the last one.
constexpr int kMaxDrillPrograms = 100;

struct Line {
  qsizetype from, to;  // bytes of the line, without its break
};

}  // namespace

void TFileGrid::splitDrill(const QString& name, const QByteArray& bytes) {
  // Leading control bytes (some CAD systems start with NULs or a form feed) are not part of the
  // program.
  qsizetype start = 0;
  while (start < bytes.size() && static_cast<uint8_t>(bytes[start]) <= 20) ++start;
  std::vector<Line> lines;
  for (qsizetype i = start; i < bytes.size();) {
    qsizetype j = i;
    while (j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n') ++j;
    lines.push_back({i, j});
    if (j < bytes.size() && bytes[j] == '\r' && j + 1 < bytes.size() && bytes[j + 1] == '\n') ++j;
    i = j + 1;
  }
  const auto view = [&](const Line& l) { return QByteArrayView(bytes).sliced(l.from, l.to - l.from); };
  const QString display = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);

  int n = 0;
  for (const Line& l : lines)
    if (view(l) == "M30") ++n;

  const auto textOf = [&](size_t from, size_t to) {
    QByteArray out;
    for (size_t k = from; k < to; ++k) {
      out += view(lines[k]);
      out += "\r\n";
    }
    return out;
  };
  const auto add = [&](const QString& fileName, QByteArray data, const QString& report) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(data));
    auto file = std::make_unique<TImportFile>(NextAvailableFileID(), fileName, ftDrill,
                                              std::move(buffer));
    file->Report = report;
    addFileObject(std::move(file));
  };

  size_t from = 0;
  const int cuts = std::min(n - 1, kMaxDrillPrograms - 1);
  for (int k = 0; k < cuts; ++k) {
    size_t end = from;
    while (end < lines.size() && view(lines[end]).compare("M30", Qt::CaseInsensitive) != 0) ++end;
    if (end >= lines.size()) break;
    add(QStringLiteral("D%1-%2").arg(k + 2).arg(display), textOf(from, end + 1), QString());
    from = end + 1;
  }
  const QString report =
      n > kMaxDrillPrograms
          ? QStringLiteral("The file holds %1 drill programs: the first %2 became files of their "
                           "own and the rest stays in this one.")
                .arg(n)
                .arg(kMaxDrillPrograms - 1)
          : QString();
  add(display, n > 1 ? textOf(from, lines.size()) : bytes.mid(start), report);
}

// ---- Gerber headers -----------------------------------------------------------------------------

void TFileGrid::InsertGerberHeaders() {
  if (!fNOR01 && !fOldMos) return;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    TImportFile* f = fList[i];
    if (f->FileType() == ftXGbrNoApt) {
      if (fOldMos) {
        f->InsertHeader(QStringLiteral("*G04 Header generated by Tarnis Import*\r\n%IPPOS*%\r\n") +
                        fOldMos->GetAperturesByName(f->Name()));
        f->SetFileType(ftXGerber);
      } else {
        f->SetFileType(ftGerber);
      }
    }
    if (f->FileType() == ftGerber) {
      // A file the standard table cannot serve stays as it is and says why; the others still
      // get their headers.
      try {
        f->AddHeader(GerberHeaderFor(f->Name()));
        f->SetFileType(ftXGerber);
      } catch (const EFileGridError& e) {
        f->Report = e.Message();
      }
    }
  }
}

QString TFileGrid::GerberHeaderFor(const QString& name) const {
  const QString table = fOldMos ? fOldMos->Settings().AptTable : QStringLiteral("BRV-STD");
  const bool metric = fOldMos && fOldMos->Settings().GerbUnit != QLatin1String("INCH");
  if (table == QLatin1String("BRV-STD") && name.contains(QLatin1String("--0")))
    throw EFileGridError(QStringLiteral("TfraFileGrid.MakeBrvDrl not yet supported on ZIREvared"));
  if (table == QLatin1String("BRV-STD") && name.contains(QLatin1String("---")))
    return RouteApertureTable();
  if (table == QLatin1String("BRV-STD") || table == QLatin1String("NOR01"))
    return GerberHeader() + Nor01ApertureTable(metric);
  if (table != QLatin1String("PERFAG 10A"))
    return GerberHeader() + (fOldMos ? fOldMos->GetAperturesByName(name) : QString());
  return GerberHeader() + Perfag10aApertureTable(metric);
}

QString TFileGrid::GerberHeader() const {
  QString s = QStringLiteral("*G04 Header generated by Tarnis Import*\r\n");
  if (fOldMos) {
    const TOLDMOSSettings& st = fOldMos->Settings();
    const QString mn = QStringLiteral("%1%2").arg(st.GerbM).arg(st.GerbN);
    s += QStringLiteral("%FS") + (st.GerbTrailZero ? u'T' : u'L') + QStringLiteral("AX") + mn +
         QLatin1Char('Y') + mn + QStringLiteral("*%\r\n");
  } else {
    s += QStringLiteral("%FSLAX24Y24*%\r\n");
  }
  s += fOldMos && fOldMos->Settings().GerbUnit != QLatin1String("INCH")
           ? QStringLiteral("%MOMM*%\r\n")
           : QStringLiteral("%MOIN*%\r\n");
  s += QStringLiteral("%IPPOS*%\r\n");
  return s;
}
