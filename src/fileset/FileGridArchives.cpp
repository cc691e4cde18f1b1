// Archives taken into the import set: zip, tar and gzip archives (old order packages and ODB++
// jobs among them) and RAR archives, all read in memory through the platform's archive reader.

#include "fileset/FileGrid.h"

#include "fileset/FileNames.h"
#include "geometry/QelLayers.h"
#include "platform/AppPaths.h"
#include "platform/Archive.h"
#include "platform/IniFile.h"
#include "platform/Codec1252.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/SafeFileName.h"
#include "board/QelData.h"     // the package's drill layers: complete for its destructor
#include "board/QelFeSlot.h"
#include "readers/MosParser.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

// Fills the import set from archives held in memory. Each archive is read into a list of members
// with name, bytes and recognized type; members are then turned into files of the set, drill data
// by way of the splitter, while in a zip the package's own texts go to fields or an event instead.
// A zip is first checked for an old order package and then for an ODB++ job, since either changes
// what is added. Archive errors end in a message and a false result, and files added before a
// failure are taken out again by a scope guard in both the member loop of a zip and that of a RAR.
const char16_t* const kWorkFilePassphrase = u"KTV_qor";

// Reads the configuration file on each call, so a changed entry counts from the next archive on;
// the built-in text is used only when the entry is missing.
QString WorkFilePassphrase() {
  const TIniFile ini(ConfigIniPath());
  return ini.ReadString(QStringLiteral("Import"), QStringLiteral("WorkFilePassphrase"),
                        QString::fromUtf16(kWorkFilePassphrase));
}

// One unpacked member on its way into the set. The name is the raw archive path, needed to compare
// against a job's root, and passes SafeFileName before it names a file. An empty member is never
// recognized and keeps ftOther.
struct TFileGrid::Member {
  QString name;  // as stored in the archive
  QByteArray bytes;
  TFileType type = ftOther;
};

namespace {

// The customer archive's limits; the archives inside it are read one by one, each with its own.
ArchiveLimits customerLimits() {
  ArchiveLimits l = CamArchiveLimits();
  l.maxDepth = 0;
  return l;
}

// The saved work's passphrase first; for other encrypted members the user is asked.
Archive::PassphraseCallback passphrases(const QString& caption) {
  // The lambda is mutable because it remembers in its own copy of first whether the configured
  // passphrase was already offered. Each archive therefore needs a fresh callback. From the second
  // call on the user is asked, and a cancelled dialog returns no value.
  return [caption, first = true]() mutable -> std::optional<QString> {
    if (first) {
      first = false;
      return WorkFilePassphrase();
    }
    TextRequest request;
    request.caption = caption;
    request.prompt = QStringLiteral("Password");
    request.password = true;
    QString value;
    if (InputQuery(request, value)) return value;
    return std::nullopt;
  };
}

// Decodes a package text: a UTF-8 byte order mark selects UTF-8 and its three bytes are dropped,
// while text without the mark is taken as code page 1252.
QString memberText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  return Codec1252::decode(bytes);
}

bool sameName(const QString& a, const char* b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool isGerberType(TFileType t) {
  return t == ftGerber || t == ftXGerber || t == ftXGbrNoApt;
}

// Recognizes the type by content, not by file name. ftXGbrNoApt is folded into ftXGerber, so a
// member typed here never enters the set as the former.
TFileType typeOf(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  const TFileType t = RecognizeFileType(buffer, true);
  return t == ftXGbrNoApt ? ftXGerber : t;
}

// Every member with bytes, in archive order; raises EArchiveError.
std::vector<std::pair<QString, QByteArray>> readMembers(Archive& archive) {
  // The archive library cannot decrypt RAR members, yet hands out a stored member's bytes as they
  // are: ciphertext that would pass for a customer's file.
  if (archive.FormatName().contains(QLatin1String("RAR"), Qt::CaseInsensitive))
    for (const ArchiveMember& m : archive.Members())
      if (m.encrypted)
        throw EArchiveError(
            QStringLiteral("Member \"%1\" is encrypted in a way that cannot be read here")
                .arg(m.name));
  std::vector<std::pair<QString, QByteArray>> members;
  members.reserve(static_cast<size_t>(archive.Count()));
  archive.ReadAll([&](const ArchiveMember& m, const QByteArray& data) {
    members.emplace_back(m.name, data);
  });
  return members;
}

// Shows the general text for the failure's code and below it the reader's own message, which is
// more exact, for instance by naming the member.
void showArchiveError(const QString& archiveName, const EArchiveError& e) {
  const int32_t code = ArchiveErrorCode(e.Message());
  ShowMsg(archiveName + QStringLiteral(": ") + ArchiveErrorText(code) + QStringLiteral("\r\n") +
              e.Message(),
          MsgKind::Error);
}

}  // namespace

QString ArchiveErrorText(int32_t code) {
  switch (code) {
    case 0:
      return {};
    case 10:
      return QStringLiteral("reached end of archive");
    case 11:
      return QStringLiteral("not enough memory");
    case 12:
      return QStringLiteral("archive/file header broken (maybe CRC is wrong)");
    case 13:
      return QStringLiteral("archive is not a rar archive");
    case 14:
      return QStringLiteral("unknown encryption/comment format");
    case 15:
      return QStringLiteral("error while reading volume");
    case 16:
      return QStringLiteral("failed to create a file");
    case 17:
      return QStringLiteral("error while closing the archive/file");
    case 18:
      return QStringLiteral("read error");
    case 19:
      return QStringLiteral("write error");
    case 20:
      return QStringLiteral("buffer too small, not all data was read. Please report this to me!!!");
    default:
      // Code 21, which ArchiveErrorCode returns for a message it cannot place, ends here.
      return QStringLiteral("unknown error");
  }
}

// The archive reader's message told apart by the failures the codes stand for.
int32_t ArchiveErrorCode(const QString& message) {
  // The tests run from the special to the general and the first hit decides, so their order
  // matters. A message with "Cannot read member" also contains "Cannot read": it must give 18
  // before the wider test would turn it into 12.
  if (message.contains(QLatin1String("is not an archive of a known kind"))) return 13;
  if (message.contains(QLatin1String("too large")) ||
      message.contains(QLatin1String("unpacks to more than")) ||
      message.contains(QLatin1String("Out of memory")))
    return 11;
  if (message.contains(QLatin1String("encrypted")) || message.contains(QLatin1String("passphrase")))
    return 14;
  if (message.contains(QLatin1String("volume")) || message.contains(QLatin1String("multi")))
    return 15;
  if (message.contains(QLatin1String("Cannot read member"))) return 18;
  if (message.contains(QLatin1String("Cannot read"))) return 12;
  return 21;
}

// Results of an earlier archive are reset first, so the flag and the two texts describe this one
// even when it fails. True does not mean that files were added: after the choice of ODB++ data the
// set is unchanged and fOdbChosen tells the caller.
bool TFileGrid::ExtractZip(const QByteArray& stream, const QString& archiveName) {
  fOdbChosen = false;
  fPublishInfo.clear();
  fRemarks.clear();
  const QString shownName = archiveName.isEmpty() ? QStringLiteral("archive") : archiveName;

  std::vector<Member> members;
  try {
    Archive archive(stream, archiveName, customerLimits(),
                    passphrases(QStringLiteral("Password required to decompress archive")));
    // An old order package is told by names alone, before any member is unpacked here: at least
    // four whose base name starts with "tarnis" and ends in ".mos", in either case.
    int mos = 0;
    for (const ArchiveMember& m : archive.Members()) {
      const QString base = filenames::NamePart(m.name);
      if (base.startsWith(QLatin1String("tarnis"), Qt::CaseInsensitive) &&
          base.endsWith(QLatin1String(".mos"), Qt::CaseInsensitive))
        ++mos;
    }
    if (mos >= 4) {
      QBuffer buffer;
      buffer.setData(stream);
      buffer.open(QIODevice::ReadOnly);
      auto old = std::make_unique<TOldMos>(buffer);
      std::vector<Member> layers;
      for (qsizetype i = 0; i < old->LayerCount(); ++i) {
        TOldMosLayer* layer = old->GetOldMosLayer(i);
        // Layers without a positive ID and drill layers do not become files of the set; they
        // remain in the package object that fOldMos keeps.
        if (layer->IdLayer() <= 0 || TQelLayerID(layer->IdLayer()).IsDrill()) continue;
        layers.push_back({layer->Filename(), layer->FileStream().data(), layer->FileType()});
      }
      fOldMos = std::move(old);
      for (Member& m : layers) {
        const QString name = SafeFileName(m.name);
        if (name.isEmpty()) continue;
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(m.bytes);
        addFileObject(
            std::make_unique<TImportFile>(NextAvailableFileID(), name, m.type, std::move(buffer)));
      }
      return true;
    }
    for (auto& [name, bytes] : readMembers(archive)) members.push_back({name, std::move(bytes)});
  } catch (const EArchiveError& e) {
    showArchiveError(shownName, e);
    return false;
  }

  // An ODB++ job is found by its matrix; files outside the job may be the same board as Gerber.
  QString root;
  bool odb = false;
  for (const Member& m : members)
    if (m.name.endsWith(QLatin1String("matrix/matrix"), Qt::CaseInsensitive) ||
        m.name.endsWith(QLatin1String("matrix\\matrix"), Qt::CaseInsensitive)) {
      odb = true;
      // "matrix/matrix" has 13 characters, so "job/matrix/matrix" leaves the root "job/". With the
      // matrix at the archive's top the root is empty, each member then counts as part of the job,
      // and no question is asked below.
      root = m.name.chopped(13);
      break;
    }
  const auto underRoot = [&](const Member& m) {
    return odb && m.name.startsWith(root, Qt::CaseInsensitive);
  };
  int gerbers = 0;
  for (Member& m : members) {
    if (m.bytes.isEmpty()) continue;
    m.type = typeOf(m.bytes);
    // Only Gerber data outside the job leads to the question; drill files or texts beside the job
    // do not.
    if (!underRoot(m) && isGerberType(m.type)) ++gerbers;
  }
  bool skipJob = false;
  if (odb && gerbers > 0) {
    const int answer =
        ShowMsg(QStringLiteral("The selected file contains both Gerber and ODB++ data. Which do "
                               "you wish to use?"),
                MsgKind::Confirm,
                {QStringLiteral("Gerber and Drill data\r\nIgnore the ODB++ data"),
                 QStringLiteral("ODB++ data\r\nIgnore the Gerber and Drill data")},
                true, QStringLiteral("Select data type"));
    if (answer == mrFirstCommand + 1) {
      fOdbChosen = true;
      return true;
    }
    // Any answer but the two choices cancels, and nothing has been added yet.
    if (answer != mrFirstCommand) return false;
    // The root cannot be empty here: a Gerber file was found outside it. That lets
    // addArchiveMembers take an empty skipRoot as "skip nothing".
    skipJob = true;
  }
  return addArchiveMembers(members, skipJob ? root : QString());
}

bool TFileGrid::addArchiveMembers(std::vector<Member>& members, const QString& skipRoot) {
  // All or nothing: a member that fails takes the ones added before it out again.
  const qsizetype before = fList.Count();
  const int32_t nextID = fNextID;
  // Goes by the list's length rather than by members, because one drill member may have added
  // several files. Deleting from the end leaves the earlier files in place, and the IDs handed out
  // meanwhile become free again.
  auto rollback = qScopeGuard([&] {
    while (fList.Count() > before) fList.Delete(fList.Count() - 1);
    fNextID = nextID;
  });
  for (Member& m : members) {
    if (m.bytes.isEmpty()) continue;
    if (!skipRoot.isEmpty() && m.name.startsWith(skipRoot, Qt::CaseInsensitive)) continue;
    const QString base = SafeFileName(m.name);
    if (base.isEmpty() || sameName(base, "StackupDrawing.pdf")) continue;
    // Package texts are matched by base name in whatever folder they lie; if one occurs twice, the
    // later member's text stays.
    if (sameName(base, "PublishInfo.txt")) {
      fPublishInfo = memberText(m.bytes);
      continue;
    }
    if (sameName(base, "MessageToCAM.txt")) {
      fRemarks = memberText(m.bytes);
      continue;
    }
    if (sameName(base, "BoardSpecs.txt")) {
      // The buffer reads m.bytes in place and lives only for this call, so a handler must take
      // what it needs before returning. Without a handler the member is still kept out of the set.
      if (OnBoardSpecs) {
        QBuffer buffer(&m.bytes);
        buffer.open(QIODevice::ReadOnly);
        OnBoardSpecs(buffer);
      }
      continue;
    }
    if (m.type == ftDrill) {
      splitDrill(base, m.bytes);
    } else {
      auto buffer = std::make_unique<QBuffer>();
      // Moves the bytes out of the member, so that a large archive is not held twice while its
      // files are added.
      buffer->setData(std::exchange(m.bytes, {}));
      addFileObject(
          std::make_unique<TImportFile>(NextAvailableFileID(), base, m.type, std::move(buffer)));
    }
  }
  rollback.dismiss();
  return true;
}

// A file that cannot be opened raises EFileError, while an archive that cannot be read is reported
// here and returns false. Nothing is added until the whole archive has been unpacked and typed.
bool TFileGrid::ExtractRar(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, f.errorString()));
  const QString fileName = QFileInfo(name).fileName();
  std::vector<Member> members;
  try {
    Archive archive(f.readAll(), fileName, customerLimits(),
                    passphrases(QStringLiteral("Password required to decompress RAR archive")));
    for (auto& [memberName, bytes] : readMembers(archive)) {
      Member m{memberName, std::move(bytes)};
      if (!m.bytes.isEmpty()) m.type = typeOf(m.bytes);
      members.push_back(std::move(m));
    }
  } catch (const EArchiveError& e) {
    showArchiveError(fileName, e);
    return false;
  }
  // RAR archives carry no package members: every member with bytes is a file of the set.
  const qsizetype before = fList.Count();
  const int32_t nextID = fNextID;
  auto rollback = qScopeGuard([&] {
    while (fList.Count() > before) fList.Delete(fList.Count() - 1);
    fNextID = nextID;
  });
  for (Member& m : members) {
    const QString base = SafeFileName(m.name);
    if (m.bytes.isEmpty() || base.isEmpty()) continue;
    if (m.type == ftDrill) {
      splitDrill(base, m.bytes);
    } else {
      auto buffer = std::make_unique<QBuffer>();
      buffer->setData(std::exchange(m.bytes, {}));
      addFileObject(
          std::make_unique<TImportFile>(NextAvailableFileID(), base, m.type, std::move(buffer)));
    }
  }
  rollback.dismiss();
  // Set last, so a failed archive leaves the previous name standing.
  fZipName = filenames::WithoutExt(fileName);
  return true;
}

// Builds the header followed by aperture definitions: 50 to 96 from the route tools, 97 to 99
// fixed, 100 to 499 round and 501 to 949 square. Code 500 is not defined.
QString TFileGrid::RouteApertureTable() const {
  QString s = GerberHeader();
  // The route tools' diameters in millimetres by D-code; the four first lines fix the codes 60,
  // 70, 80 and 90 to 2.4 mm whatever the file says, as the first line of a name wins.
  QStringList table{QStringLiteral("60=2.4"), QStringLiteral("70=2.4"), QStringLiteral("80=2.4"),
                    QStringLiteral("90=2.4")};
  // Trimming also removes the "\r" of lines ending in "\r\n", which would otherwise stay in the
  // number.
  for (const QString& line : Fresedim().split(QLatin1Char('\n'))) table << line.trimmed();
  const auto valueOf = [&](int code, double& mm) {
    // The equals sign belongs to the key so that 50 does not match a line "500=...". The first
    // matching line decides even if its number cannot be read; the code then gets the fallback
    // size.
    const QString key = QString::number(code) + QLatin1Char('=');
    for (const QString& line : table)
      if (line.startsWith(key)) return TryStrToFloat(line.mid(key.size()), mm);
    return false;
  };
  for (int code = 50; code <= 96; ++code) {
    double mm = 0;
    // Millimetres become inches: code 60 with 2.4 gives 2.4 / 25.4 = 0.09449, written as 0.0945. A
    // code without a usable diameter still gets a tiny circle of 0.001, so the range has no gaps.
    s += QStringLiteral("%ADD") + QString::number(code) + QStringLiteral("C,") +
         (valueOf(code, mm) ? FormatFloat(QStringLiteral("0.0###"), mm / 25.4)
                            : QStringLiteral("0.001")) +
         QStringLiteral("*%\r\n");
  }
  s += QStringLiteral("%ADD97R,0.037X0.488*%\r\n%ADD98R,0.488X0.037*%\r\n%ADD99C,0.001*%\r\n");
  // The code carries the diameter in thousandths above 100: 350 gives 0.250, and 100 itself gives
  // 0.000.
  for (int code = 100; code <= 499; ++code)
    s += QStringLiteral("%ADD%1C,%2*%\r\n")
             .arg(code)
             .arg(FormatFloat(QStringLiteral("0.000"), (code - 100) / 1000.0));
  // Squares count from 500 in the same way, so 750 gives 0.250X0.250 and the last one, 949, gives
  // 0.449.
  for (int code = 501; code <= 949; ++code) {
    const QString t = FormatFloat(QStringLiteral("0.000"), (code - 500) / 1000.0);
    s += QStringLiteral("%ADD%1R,%2X%3*%\r\n").arg(code).arg(t, t);
  }
  return s;
}
