/*
 * Keeps each import file's bytes in a QBuffer together with its type and layer link, and answers
 * questions about the whole set by scanning it. A file either adopts a buffer or loads itself from
 * disk; headers put into the bytes later are logged so that GetOrgStream can leave them out again.
 * Several counts and the inner layer numbering rest on the Style, Side and LayerNumber fields,
 * which ResetTextLink clears. The common-part statistics first gather candidate strings and then
 * hand them to CommonPartOf.
 */
#include "fileset/ImportFiles.h"

#include "fileset/FileNames.h"
#include "fileset/MappedFileBuffer.h"
#include "fileset/trnFileMapper.h"
#include "platform/Codec1252.h"

#include <QFile>

namespace {

bool isGerberType(TFileType ft) {
  return ft == ftGerber || ft == ftXGerber || ft == ftXGbrNoApt;
}

bool isImageType(TFileType ft) {
  return isGerberType(ft) || ft == ftSiebMeyer || ft == ftDrill || ft == ftXYR ||
         ft == ftExcellon || ft == ft356;
}

bool isInteger(const QString& s) {
  bool ok = false;
  s.toInt(&ok);
  return ok;
}

// The largest n in [1, L] for which AContained(n) holds, 0 when none; AContained is monotone
// (a piece of a contained text is contained too), so halving finds it in log L tests, which
// matters for the 4 KB names that turn up in hostile archives.
template <class F>
qsizetype longestContained(qsizetype L, F AContained) {
  qsizetype lo = 0, hi = L;
  while (lo < hi) {
    // Rounding up is what ends the loop: with lo = 3 and hi = 4, mid is 4, whereas rounding down
    // would give 3 and could leave lo unchanged for ever.
    const qsizetype mid = lo + (hi - lo + 1) / 2;
    if (AContained(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

// For "board-top" and "board-bot" the prefix search stops at 6 characters, since "board-t" is not
// in the second, and the result is "board-". Letter case is that of the first string.
QString CommonPartOf(const QStringList& AStrings, int AMinLength) {
  if (AStrings.isEmpty()) return {};
  if (AStrings.size() == 1) return AStrings.first();
  const QString& first = AStrings.first();
  const auto inAll = [&](QStringView piece) {
    for (qsizetype i = 1; i < AStrings.size(); ++i)
      if (!AStrings[i].contains(piece, Qt::CaseInsensitive)) return false;
    return true;
  };
  const qsizetype L = first.size();
  const qsizetype prefix =
      longestContained(L, [&](qsizetype n) { return inAll(QStringView(first).left(n)); });
  if (prefix > 0) return prefix < AMinLength ? QString() : first.left(prefix);
  // The full length is left out because a prefix of 0 already shows that the whole string is not
  // contained. For an empty first string the limit is -1, so the search loop does not run and
  // yields 0.
  const qsizetype suffix =
      longestContained(L - 1, [&](qsizetype n) { return inAll(QStringView(first).right(n)); });
  return suffix < AMinLength ? QString() : first.right(suffix);
}

bool StartsWithInt32(const QString& s) {
  qsizetype n = 0;
  while (n < s.size() && s[n] >= QLatin1Char('0') && s[n] <= QLatin1Char('9')) ++n;
  if (n == 0) return false;
  // Having digits is not enough: "99999999999" overflows toInt and is refused, while "12top"
  // passes with 12.
  bool ok = false;
  s.left(n).toInt(&ok);
  return ok;
}

// ---------------------------------------------------------------------------------------------

TImportFile::TImportFile(int32_t ID,
                         const QString& Name,
                         TFileType ft,
                         std::unique_ptr<QBuffer> str)
    : fID(ID), fFileName(Name), fStream(std::move(str)), fFileType(ft) {
  if (!fStream) {
    QFile f(Name);
    if (!f.open(QIODevice::ReadOnly))
      throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(Name, f.errorString()));
    if (f.size() >= MappedFileBuffer::kMinSize) fStream = MappedFileBuffer::Copy(f);
    // Reached for a small file and also when Copy gave nothing, so the position goes back to 0
    // before reading in case it has moved.
    if (!fStream) {
      fStream = std::make_unique<QBuffer>();
      f.seek(0);
      fStream->setData(f.readAll());
    }
  }
  if (!fStream->isOpen()) fStream->open(QIODevice::ReadWrite);
}

QString TImportFile::Name() const {
  return filenames::NamePart(fFileName);
}

QString TImportFile::Path() const {
  return filenames::PathPart(fFileName);
}

QString TImportFile::Ext() const {
  return filenames::ExtPart(Name());
}

void TImportFile::SetFileType(TFileType ft) {
  fFileType = ft;
  fLayer = TQelLayerID(-1);
  UserLinked = false;
  LinkMethod.clear();
}

bool TImportFile::IsGerber() const {
  return isGerberType(fFileType);
}

bool TImportFile::IsImage() const {
  return isImageType(fFileType);
}

void TImportFile::AddHeader(const QString& s) {
  const QByteArray header = Codec1252::encode(s);
  fStream->buffer().prepend(header);
  fHeaders.emplace_back(0, header.size());
  fOrgPos = static_cast<int32_t>(header.size());
  fStream->seek(0);
}

void TImportFile::InsertHeader(const QString& s) {
  QByteArray& data = fStream->buffer();
  // The last '%' among the scanned bytes marks the end of the blocks. In "%FSLAX24Y24*%" followed
  // by CR LF it is at index 12, so pos becomes 13 and, past the line break, 15. Without a '%' only
  // leading line breaks are skipped.
  qsizetype pos = 0;
  const qsizetype scan = std::min<qsizetype>(data.size(), 3000);
  for (qsizetype i = 0; i < scan; ++i)
    if (data[i] == '%') pos = i + 1;
  while (pos < data.size() && (data[pos] == '\r' || data[pos] == '\n')) ++pos;
  const QByteArray header = Codec1252::encode(s);
  data.insert(pos, header);
  fHeaders.emplace_back(pos, header.size());
  fOrgPos = static_cast<int32_t>(pos + header.size());
  fStream->seek(0);
}

void TImportFile::GetOrgStream(QIODevice& str) const {
  if (auto* mapped = dynamic_cast<const MappedFileBuffer*>(fStream.get()); mapped && fHeaders.empty()) {
    mapped->WriteTo(str);
    fStream->seek(0);
    return;
  }
  QByteArray bytes = fStream->data();
  // Each position is valid only for the content as it was when that header went in, so the newest
  // is removed first. After (15, 10) and then (0, 4), cutting 4 bytes at 0 brings the older header
  // back to 15. The cuts are made in a copy; the stream keeps its headers.
  for (auto it = fHeaders.rbegin(); it != fHeaders.rend(); ++it)
    bytes.remove(it->first, it->second);
  str.write(bytes);
  fStream->seek(0);
}

TtrnFile TImportFile::AsTtrnFile() const {
  TtrnFile f;
  f.Name = Name();
  f.FileType = fFileType;
  f.LayerID = fLayer.ID;
  f.Stream = fStream.get();
  return f;
}

// ---------------------------------------------------------------------------------------------

qsizetype TImportFiles::IndexOf(int32_t FileID) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->ID() == FileID) return i;
  return -1;
}

qsizetype TImportFiles::IndexOfName(const QString& s) const {
  const QByteArray wanted = s.toUtf8().toUpper();  // QByteArray upper-cases ASCII letters only
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->Name().toUtf8().toUpper() == wanted) return i;
  return -1;
}

// The first match wins when several files share a layer. Unlinked files hold layer -1, so asking
// for -1 finds one of them; the same goes for IsLinked.
int32_t TImportFiles::FileIDOf(int32_t LayerID) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->Layer().ID == LayerID) return Items(i)->ID();
  return -1;
}

bool TImportFiles::IsLinked(int32_t LayerID) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->Layer().ID == LayerID) return true;
  return false;
}

TQelLayerID TImportFiles::LayerOf(int32_t FileID) const {
  const qsizetype i = IndexOf(FileID);
  return i < 0 ? TQelLayerID(0) : Items(i)->Layer();
}

QString TImportFiles::NameOfLayerId(int32_t LayerID) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->Layer().ID == LayerID) return Items(i)->Name();
  raiseListIndexError(-1);
}

TIntArray TImportFiles::IndexOfStyles(TLayerStyle sty) const {
  TIntArray result;
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->Style == sty) result.push_back(static_cast<int32_t>(i));
  return result;
}

bool TImportFiles::IsPresent(TLayerSide ls, TLayerStyle ly) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->Side == ls && Items(i)->Style == ly) return true;
  return false;
}

QString TImportFiles::ImageNames() const {
  QString s;
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->IsImage()) s += Items(i)->Name() + QStringLiteral("\r\n");
  return s;
}

int32_t TImportFiles::CountImageFiles() const {
  int32_t n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += Items(i)->IsImage();
  return n;
}

int32_t TImportFiles::CountGerberFiles() const {
  int32_t n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += Items(i)->FileType() == ftXGerber;
  return n;
}

int32_t TImportFiles::CountDrillFiles() const {
  int32_t n = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    n += Items(i)->FileType() == ftDrill || Items(i)->FileType() == ftExcellon;
  return n;
}

int32_t TImportFiles::CountGerberDrillFiles() const {
  int32_t n = 0;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TImportFile* f = Items(i);
    n += f->FileType() == ftXGerber && (f->Style == lyDrill || f->Style == lyPltDrill ||
                                        f->Style == lyNPDrill || f->Style == lyDrillDepth);
  }
  return n;
}

namespace {

// Either mark is enough. The style test covers lyInner only, so a lyInnerNeg file counts here
// through its side.
bool isInnerLayerFile(const TImportFile& f) {
  return f.Style == lyInner || f.Side == lsInner;
}

}  // namespace

int32_t TImportFiles::CountLayerNuOfIL(int32_t nu) const {
  int32_t n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += isInnerLayerFile(*Items(i)) && Items(i)->LayerNumber == nu;
  return n;
}

QHash<int32_t, int32_t> TImportFiles::InnerLayerNumberCounts() const {
  QHash<int32_t, int32_t> counts;
  for (qsizetype i = 0; i < Count(); ++i)
    if (isInnerLayerFile(*Items(i))) ++counts[Items(i)->LayerNumber];
  return counts;
}

// One more than the number of files styled as inner layers of either polarity. Their LayerNumber
// values are not consulted, so gaps in them have no effect.
int32_t TImportFiles::GetNextIlNumber() const {
  int32_t n = 1;
  for (qsizetype i = 0; i < Count(); ++i)
    n += Items(i)->Style == lyInner || Items(i)->Style == lyInnerNeg;
  return n;
}

// With two inner files the next number is 3, which gives layer 1284 for a positive and 1540 for a
// negative one.
int32_t TImportFiles::GetNextIlLayerId(bool positive) const {
  return GetNextIlNumber() + (positive ? 1281 : 1537);
}

bool TImportFiles::HasNonCuLayerNu() const {
  for (qsizetype i = 0; i < Count(); ++i) {
    const TImportFile* f = Items(i);
    if (f->IsImage() && (f->Style == lySolder || f->Style == lyNotation || f->Style == lyPaste) &&
        f->LayerNumber > 0)
      return true;
  }
  return false;
}

qsizetype TImportFiles::GetIndexOfMaxReadmeHits() const {
  // The strict comparison below keeps the first file on a tie, and counts of 0 or -1 cannot win,
  // so without hits the result is -1.
  qsizetype best = -1;
  int32_t hits = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->ReadMeMatchCnt > hits) {
      hits = Items(i)->ReadMeMatchCnt;
      best = i;
    }
  return best;
}

// Files with no analyzed text are passed over, so an empty set, or one not analyzed yet, gives
// true.
bool TImportFiles::NamesOnlyByNumbers() const {
  for (qsizetype i = 0; i < Count(); ++i) {
    const TImportFile* f = Items(i);
    if (f->FileType() == ftXGerber && !f->AnalyzedString.isEmpty() && !isInteger(f->AnalyzedString))
      return false;
  }
  return true;
}

bool TImportFiles::CommonGbrFileCount() const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->IsGerber() && !StartsWithInt32(Items(i)->Name())) return false;
  return true;
}

bool TImportFiles::CommonExt() const {
  QString ext;
  // A flag is needed because an empty ext is itself a valid extension to compare with.
  bool first = true;
  for (qsizetype i = 0; i < Count(); ++i) {
    if (!Items(i)->IsGerber()) continue;
    const QString e = Items(i)->Ext().toUpper();
    if (first) {
      ext = e;
      first = false;
    } else if (e != ext) {
      return false;
    }
  }
  return true;
}

namespace {

enum class CommonOf { GerberName, OtherImageName, GerberExt };

QStringList commonCandidates(const TImportFiles& AFiles, CommonOf AWhat) {
  const auto take = [&](const TImportFile* f) {
    return AWhat == CommonOf::GerberExt ? f->Ext() : filenames::WithoutExt(f->Name());
  };
  const auto qualifies = [&](const TImportFile* f) {
    return AWhat == CommonOf::OtherImageName ? f->IsImage() && !f->IsGerber() : f->IsGerber();
  };
  QStringList list;
  for (qsizetype i = 0; i < AFiles.Count(); ++i)
    if (qualifies(AFiles[i])) list << take(AFiles[i]);
  // With no qualifying file, every file in the set contributes instead, whatever its type.
  if (list.isEmpty())
    for (qsizetype i = 0; i < AFiles.Count(); ++i) list << take(AFiles[i]);
  return list;
}

}  // namespace

// The limit of 0 lets short results through: ".GTL" and ".GBL" give ".G".
QString TImportFiles::CommonExtStr() const {
  return CommonPartOf(commonCandidates(*this, CommonOf::GerberExt), 0);
}

QString TImportFiles::CommonPart() const {
  return CommonPartOf(commonCandidates(*this, CommonOf::GerberName), 3);
}

QString TImportFiles::CommonPartDrill() const {
  return CommonPartOf(commonCandidates(*this, CommonOf::OtherImageName), 0);
}

// Clears what was found out about the names but leaves the layer, LinkMethod and UserLinked alone,
// so existing links survive. GuessedLayerId becomes -2 here, not the -1 of a new file.
void TImportFiles::ResetTextLink(bool ResetReadme) {
  for (qsizetype i = 0; i < Count(); ++i) {
    TImportFile* f = Items(i);
    f->AnalyzedString.clear();
    f->WordsMatch = 0;
    f->Style = lyNone;
    f->Side = lsNone;
    f->LayerNumber = -1;
    f->GuessedLayerId = -2;
    f->DrillStart = -1;
    f->DrillEnd = -1;
    if (ResetReadme) {
      f->ReadMeText.clear();
      f->ReadMeMatchCnt = -1;
      f->ReadMeListIndex = -1;
    }
  }
}

// Unlike ResetTextLink(true), this sets the hit count to 0 and keeps ReadMeListIndex;
// GetIndexOfMaxReadmeHits treats 0 and -1 alike.
void TImportFiles::ResetReadMeText() {
  for (qsizetype i = 0; i < Count(); ++i) {
    Items(i)->ReadMeText.clear();
    Items(i)->ReadMeMatchCnt = 0;
  }
}
