#include "cadreaders/QelODBParser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "cadreaders/QelODBCommon.h"
#include "cadreaders/QelODBSymbols.h"
#include "cadreaders/UnixCompress.h"
#include "geometry/QelBase.h"
#include "geometry/QelLayers.h"
#include "platform/AppPaths.h"
#include "platform/Archive.h"
#include "platform/Cancellation.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <QSet>

#include <algorithm>

TODBMembers::TODBMembers(Archive& archive) {
  archive.ReadAll([this](const ArchiveMember& m, const QByteArray& bytes) { add(m.name, bytes); });
}

void TODBMembers::add(const QString& name, const QByteArray& bytes) {
  fNames << name;
  fBytes.insert(name.toLower(), bytes);
}

QByteArray TODBMembers::read(const QString& name) const { return fBytes.value(name.toLower()); }

TODBJob::TODBJob(Archive& zip, const QString& jobname, std::optional<int32_t> defaultContour) {
  const TODBMembers members(zip);
  fDefaultContour = defaultContour ? *defaultContour : TIniFile(ConfigIniPath()).ReadInteger(QStringLiteral("Import"), QStringLiteral("DefaultContour"), 2);
  open(members, jobname);
}

TODBJob::TODBJob(const TODBMembers& members, const QString& jobname, std::optional<int32_t> defaultContour) {
  fDefaultContour = defaultContour ? *defaultContour : TIniFile(ConfigIniPath()).ReadInteger(QStringLiteral("Import"), QStringLiteral("DefaultContour"), 2);
  open(members, jobname);
}

TODBJob::~TODBJob() {
  if (FBoardAttached) (void)FBoard.release();  // the taker frees it
}

// A member as the job reads it: "name.Z" before "name". A ".Z" member that does not start like
// the compress program's output is read as stored (writers that name plain files ".Z" exist);
// one that does but does not decode is skipped with a warning, since its bytes read as text would
// give records of garbage.
QByteArray TODBJob::readMember(const TODBMembers& members, const QString& name) {
  QByteArray z = members.read(name + QStringLiteral(".Z"));
  if (z.isEmpty()) return members.read(name);
  if (!IsUnixCompressed(z)) return z;
  return uncompress(name + QStringLiteral(".Z"), z) ? z : QByteArray();
}

// Decodes a compressed member in place; a member that does not decode is named in the job's
// warnings. Data of codes wider than 16 bits is not damage but another compressor's, which the
// user is told at once in an error box, as the reading goes on. Damaged data gets no box of its
// own: the table holds every code of up to 16 bits, so no code overflows it, and a code beyond
// the entries defined so far reads as "Corrupt compressed data" in the warnings.
bool TODBJob::uncompress(const QString& name, QByteArray& bytes) {
  QString error;
  if (UnixUncompress(bytes, &error)) return true;
  if (UnixCompressMaxBits(bytes) > 16) ShowMsg(error, MsgKind::Error);
  warn(QStringLiteral("%1 skipped: %2").arg(name, error));
  return false;
}

// Reading a layer's features is the long part of a job: the progress record follows it, and a
// worker reading the job may be called off here.
QByteArray TODBJob::member(const TODBMembers& members, const QString& name) {
  ThrowIfCancelled();
  if (fFeatureBytes > 0) {
    const QByteArray z = members.read(name + QStringLiteral(".Z"));
    fFeatureBytesRead += (z.isEmpty() ? members.read(name) : z).size();
    QelProgress().SetFraction(
        float(std::min(1.0, double(fFeatureBytesRead) / double(fFeatureBytes))));
  }
  return readMember(members, name);
}

void TODBJob::open(const TODBMembers& members, const QString& jobname) {
  FSymbols = std::make_unique<TQelListShape>();
  if (members.names().isEmpty()) odbFail(QStringLiteral("Zip file is empty"));
  // Every member counts, the first too: an archive need not start with the job's folder.
  QString matrixName;
  for (const QString& n : members.names())
    if (n.toLower().endsWith(QLatin1String("matrix"))) matrixName = n;
  if (matrixName.isEmpty()) odbFail(QStringLiteral("Matrix file is missing"));
  const QByteArray matrixText = members.read(matrixName);
  if (matrixText.isEmpty()) odbFail(QStringLiteral("Failure unzipping matrix file"));
  FMatrix = TODBMatrix(matrixText, matrixName);
  if (FMatrix.StepCount() == 0) odbFail(QStringLiteral("No steps found in matrix file"));
  for (const QString& w : FMatrix.Warnings()) warn(w);
  FName = !FMatrix.JobPath().isEmpty() ? FMatrix.JobPath() : !jobname.isEmpty() ? jobname : QStringLiteral("Tarnis ODB");

  loadUserSymbols(members);
  FBoard = std::make_unique<TQelBoard>(false);
  for (const QString& n : members.names()) {
    const QString lower = n.toLower();
    if (lower.endsWith(QLatin1String("/features")) || lower.endsWith(QLatin1String("/features.z")))
      fFeatureBytes += members.read(n).size();
  }

  qsizetype chosen = 0;
  if (FMatrix.StepCount() > 1) {
    QStringList buttons;
    for (qsizetype i = 0; i < FMatrix.StepCount(); ++i) buttons << FMatrix.GetStep(i).Name;
    buttons << QStringLiteral("Cancel");
    const int answer = ShowMsg(QStringLiteral("This ODB++ file contains multiple steps.\r\nWhich step would you like to open?"),
                               MsgKind::Confirm, buttons, false, QStringLiteral("Select Step"));
    chosen = answer - mrFirstCommand;
    if (chosen < 0 || chosen >= FMatrix.StepCount()) return;  // the caller abandons the import
  }

  for (qsizetype i = 0; i < FMatrix.LayerCount(); ++i) fReadIDs.push_back(FMatrix.GetLayer(i).LayerID);
  fRowHasData.assign(static_cast<size_t>(FMatrix.LayerCount()), false);
  FBoard->SetStep(readStep(members, chosen, FBoard.get(), 0));
  FBoard->CalculateBoundingBox(true);  // the profile's contour bounds the board, as any opened board's
  // Rows no step had data for name no layer.
  for (qsizetype i = 0; i < FMatrix.LayerCount(); ++i)
    if (!fRowHasData[static_cast<size_t>(i)]) FMatrix.ReplaceLayerID(i, 0);
  // A row whose range of layer IDs was full was read onto layer 0: its layer item stays on the
  // board, found through the row's QelID, and the user links it in the layer tree.
  if (!FWarnings.isEmpty()) ShowMsg(FWarnings, MsgKind::Warning);
}

void TODBJob::loadUserSymbols(const TODBMembers& members) {
  QStringList symbolWarnings;
  for (const QString& n : members.names()) {
    const QString name = odbUserSymbolName(n);
    if (name.isEmpty()) continue;
    QByteArray bytes = members.read(n);
    if (bytes.isEmpty()) continue;
    if (n.endsWith(QLatin1String(".Z"), Qt::CaseInsensitive) && IsUnixCompressed(bytes)) {
      if (!uncompress(n, bytes)) continue;
    } else if (!members.read(n + QStringLiteral(".Z")).isEmpty()) {
      continue;  // the compressed twin is read instead
    }
    odbReadUserSymbol(name, bytes, *FSymbols, symbolWarnings);
  }
  for (const QString& w : symbolWarnings) warn(w);
}

void TODBJob::addHoleStatistics(const TQelLayerItem& layer, int32_t depthID) {
  const TQelLayerID depth(depthID);
  const int32_t features = static_cast<int32_t>(layer.FeatureCount());
  const int32_t shapes = static_cast<int32_t>(layer.ShapeCount());
  // Tools below 20 µm are stray apertures, not holes; they must not hide the layer's holes.
  const int32_t minWidth = layer.FShapes.MinimumWidth(20000);
  int32_t* minimum = &fMinThru;
  if (depth.IsBuried()) {
    ++fBuriedCnt;
    minimum = &fMinBuried;
  } else if (depth.IsBlindTop()) {
    fHolesBT += features;
    fToolsBT += shapes;
    minimum = &fMinBlind;
  } else if (depth.IsBlindBottom()) {
    fHolesBB += features;
    fToolsBB += shapes;
    minimum = &fMinBlind;
  } else {
    QSet<const TQelShape*> platedTools;
    int32_t plated = 0;
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      const TQelListFeature& fs = layer.FSets.GetItem(s)->Features();
      for (qsizetype f = 0; f < fs.Count(); ++f)
        if (auto* h = dynamic_cast<const TQelFeHoleItem*>(fs.GetItem(f)); h && h->Plating()) {
          ++plated;
          platedTools.insert(h->Shape());
        }
    }
    fHolesP += plated;
    fHolesNP += features - plated;
    fToolsP += static_cast<int32_t>(platedTools.size());
    fToolsNP += shapes - static_cast<int32_t>(platedTools.size());
  }
  if (minWidth >= 0 && minWidth < *minimum) *minimum = minWidth;
}

std::array<int32_t, 9> TODBJob::holeCounts() const {
  return {fHolesP, fHolesNP, fHolesBT, fHolesBB, fToolsP, fToolsNP, fToolsBT, fToolsBB, fBuriedCnt};
}

void TODBJob::addHoleCounts(const std::array<int32_t, 9>& counts) {
  int32_t* fields[] = {&fHolesP,  &fHolesNP, &fHolesBT, &fHolesBB,  &fToolsP,
                       &fToolsNP, &fToolsBT, &fToolsBB, &fBuriedCnt};
  for (size_t k = 0; k < counts.size(); ++k) *fields[k] += counts[k];
}

std::vector<TODBOverviewRow> TODBJob::OverviewRows() const {
  std::vector<TODBOverviewRow> rows;
  const QString stepPath = FMatrix.StepCount() > 0 ? FMatrix.GetStep(0).Path : QString();
  TODBOverviewRow profile;
  profile.text = QStringLiteral("PROFILE");
  profile.layer = TQelLayerID(256).LayerName();
  profile.layerID = 256;
  profile.path = stepPath + QStringLiteral("profile");
  rows.push_back(profile);
  for (qsizetype i = 0; i < FMatrix.LayerCount(); ++i) {
    const TODBMatrixLayer l = FMatrix.GetLayer(i);
    TODBOverviewRow r;
    r.text = l.Name;
    r.rowTag = l.Row;
    r.notBoard = !l.IsBoard;
    r.qelID = l.QelID;
    r.layer = TQelLayerID(l.LayerID).LayerName();
    r.layerID = l.LayerID;
    r.path = stepPath + l.Path;
    r.depthID = l.DepthID;
    QString hint = l.AddType + QLatin1Char('\n');
    if (l.IsMech) {
      hint += l.SpanStart.isEmpty() ? QStringLiteral("FIRST") : l.SpanStart;
      hint += l.SpanEnd.isEmpty() ? QStringLiteral(" to LAST") : QStringLiteral(" to ") + l.SpanEnd;
    }
    r.hint = hint.trimmed();
    rows.push_back(r);
  }
  return rows;
}
