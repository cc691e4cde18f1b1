/*
 * Keeps a zip package in memory, hands out single members as separate streams, and decides by name
 * which members count as the user's. Both constructors fill fBytes and then call open(), which
 * checks the type and fills FFiles and FCount; lookups and extraction rely on these afterwards.
 * ShowPackageFileInList works without a package: it combines the content type, name patterns and
 * IsInternFile, and lets the mode choose among the results.
 */
#include "viewer/QelVwrTypes.h"

#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "readers/Recognizer.h"

#include <QIODevice>

namespace {

// Fragments of the product's internal member names, upper case, found anywhere in a name.
const char* const kAlwaysIntern[] = {
    "FRESEDIM.TXT",       "BOARDSPECS.TXT", "PUBLISHINFO.TXT",       "CHANGE.LOG",
    "TARNISORDERINFO.TXT", "MESSAGETOCAM.TXT", "TARNISREMARKS.TXT", "TRANSCODE REPORT.TXT",
    ".MOS",               ".MULTIPANEL",
};
// Internal when older copies, or when drawings count as internal.
const char* const kDrawingIntern[] = {"PANELREPORT.TXT", "PANELDRAWING.PDF", "STACKUPDRAWING.PDF"};

bool isCam(TFileType t) {
  return t == ftGerber || t == ftXGerber || t == ftXGbrNoApt || t == ftSiebMeyer || t == ftDrill;
}

bool containsCi(const QString& s, const char* part) {
  return s.contains(QLatin1String(part), Qt::CaseInsensitive);
}

bool endsCi(const QString& s, const char* part) {
  return s.endsWith(QLatin1String(part), Qt::CaseInsensitive);
}

}  // namespace

TZipStream::TZipStream(QIODevice& Value) {
  // The device's position is put back after reading, so the caller's own reading is undisturbed. A
  // closed device is not read, and open() then runs on empty bytes.
  const qint64 pos = Value.isOpen() ? Value.pos() : 0;
  if (Value.isOpen()) {
    Value.seek(0);
    fBytes = Value.readAll();
    Value.seek(pos);
  }
  open();
}

TZipStream::TZipStream(const QByteArray& Value) : fBytes(Value) {
  open();
}

TZipStream::~TZipStream() = default;

void TZipStream::open() {
  QBuffer probe(&fBytes);
  probe.open(QIODevice::ReadOnly);
  // The type is probed before ZipArchive touches the bytes, so other content raises this message.
  // fBytes must already be filled here.
  if (RecognizeFileType(probe, false) != ftZip)
    throw EZipError(QStringLiteral("The product package is not a zip archive"));
  const ZipArchive zip(fBytes);
  FFiles = zip.Names();
  FCount = FFiles.size();
  FStream.setBuffer(&fBytes);
  FStream.open(QIODevice::ReadOnly);
}

QString TZipStream::FileName(int i) const {
  if (i < 0 || i >= FFiles.size())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
  return FFiles[i];
}

int TZipStream::indexOfName(const QString& s) const {
  // The exact pass comes first so that with members "A.txt" and "a.txt" a request for "a.txt"
  // finds the second, not the first that matches without case.
  const int exact = FFiles.indexOf(s);
  if (exact >= 0) return exact;
  for (int i = 0; i < FFiles.size(); ++i)
    if (FFiles[i].compare(s, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Does no index check of its own; Files and FilesByName pass only valid indexes.
std::unique_ptr<QBuffer> TZipStream::extract(int i) const {
  const ZipArchive zip(fBytes);  // a fresh read-only view; fBytes is shared, not copied
  const qint64 size = zip.Size(i);
  // The stated size is tested before Read, so an oversized member is refused before it is
  // unpacked. A member of exactly the limit passes.
  if (size > kZipStreamMaxMember)
    throw EZipError(QStringLiteral("The package member \"%1\" is too large (%2 bytes)")
                        .arg(FFiles[i])
                        .arg(size));
  auto out = std::make_unique<QBuffer>();
  out->setData(zip.Read(i));
  out->open(QIODevice::ReadWrite);
  return out;
}

std::unique_ptr<QBuffer> TZipStream::Files(int i) const {
  if (i < 0 || i >= FCount) return nullptr;
  return extract(i);
}

std::unique_ptr<QBuffer> TZipStream::FilesByName(const QString& s) const {
  const int i = indexOfName(s);
  return i < 0 ? nullptr : extract(i);
}

bool TZipStream::IsInternFile(const QString& s, bool dwg) {
  const QString u = s.toUpper();
  // The fragments are upper case and this search is case-sensitive, hence the upper-cased copy.
  // "old_change.log.bak" counts as internal too.
  for (const char* f : kAlwaysIntern)
    if (u.contains(QLatin1String(f))) return true;
  // With dwg false, "PanelReport.txt" is not internal but "PanelReport.txt.v0" is, because of its
  // ".V".
  for (const char* f : kDrawingIntern)
    if (u.contains(QLatin1String(f)) && (dwg || u.contains(QLatin1String(".V")))) return true;
  return false;
}

QString TZipStream::UserFiles() const {
  QString out;
  for (const QString& name : FFiles) {
    const QString u = name.toUpper();
    // The last five characters catch version endings of up to three digits, such as ".v0" or
    // ".v123".
    if (IsInternFile(u, false) || u.endsWith(QLatin1String(".GBR")) ||
        u.endsWith(QLatin1String(".MOS")) || u.right(5).contains(QLatin1String(".V")))
      continue;
    out += name + QStringLiteral("\r\n");
  }
  return out;
}

QString TZipStream::ReplacedFileName(const QString& s) const {
  QString result = s;
  int n = 0;
  // Passes repeat until one finds no clash, because a new candidate may equal a name already
  // passed. With members "a.txt.v0" and "a.txt", asking for "a.txt" gives "a.txt.v0" in the first
  // pass and "a.txt.v1" in the second; the third changes nothing.
  for (bool changed = true; changed;) {
    changed = false;
    for (const QString& name : FFiles) {
      if (name == result) {
        result = s + QStringLiteral(".v") + QString::number(n++);
        changed = true;
      }
    }
  }
  return result;
}

bool ShowPackageFileInList(const QString& name, TFileType fileType, TFileMode mode, int32_t prodTypeID) {
  if (mode == fmNone) return false;
  // These early answers outrank the mode: such names stay hidden even in fmAll, while the test
  // circuitry files below show in every mode but fmNone.
  if (containsCi(name, "-BOM.ASG") || containsCi(name, ".gbr.v") || containsCi(name, ".txt.v"))
    return false;
  if (containsCi(name, "Test Circuitry PCB")) return true;
  const bool cam = isCam(fileType);
  // The second test brings back older copies such as "StackupDrawing.pdf.v0", which IsInternFile
  // reports as internal.
  const bool user = !cam && (!TZipStream::IsInternFile(name, false) ||
                             containsCi(name, "StackupDrawing.pdf"));
  const bool panel = containsCi(name, "-pt.gbr") || containsCi(name, "-pb.gbr") ||
                     containsCi(name, "---.gbr") ||
                     name.compare(QLatin1String("PanelReport.txt"), Qt::CaseInsensitive) == 0 ||
                     name.compare(QLatin1String("PanelDrawing.pdf"), Qt::CaseInsensitive) == 0;
  // Model files are set apart only for these product types. With prodTypeID 23 "part.step" is
  // hidden in fmOther; with 1 it is an ordinary user document and is listed.
  const bool model = (prodTypeID == 0 || prodTypeID == 23 || prodTypeID == 24 || prodTypeID == 26) &&
                     (endsCi(name, ".stl") || endsCi(name, ".stp") || endsCi(name, ".step") ||
                      endsCi(name, ".bin") || endsCi(name, ".dxf"));
  const bool assy = (cam && (containsCi(name, "-cm") || containsCi(name, "-asy"))) ||
                    endsCi(name, ".xyr") || (containsCi(name, "bill") && containsCi(name, "mat")) ||
                    (containsCi(name, "pick") && containsCi(name, "place")) ||
                    containsCi(name, "bom") || containsCi(name, "assy") ||
                    containsCi(name, "assembly") || containsCi(name, "pnp");
  switch (mode) {
    case fmNone: return false;
    // A Gerber file named "x-cm.gbr" is cam and assy but not user, so fmAssy lists it while
    // fmHideAssy and fmNoAssy do not.
    case fmHideAssy: return user && !assy;
    case fmOther: return user && !model;
    case fmPanel: return (user || panel) && !model;
    case fmAssy: return (user || panel || assy) && !model;
    case fmNoAssy: return (user || panel || cam) && !model && !assy;
    case fmGraphic: return user || panel || cam || model;
    case fmAll: return true;
  }
  return false;
}
