/*
 * Turns stencil settings into a small text script of Name=Value lines and back, and stores such
 * scripts as .tss files. Saving checks the name, builds the complete text in memory and then
 * writes it; loading checks the size, cuts out the settings section and looks each value up by
 * name. Writer and reader each come in two kinds that differ in which lines they write and in what
 * a missing or malformed value means, so a key changed on one side has to be checked against both
 * readers. Bad input is reported by exceptions.
 */
#include "stencil/uStencilScript.h"

#include "platform/Checked.h"
#include "platform/Codec1252.h"
#include "platform/NumberFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <limits>

namespace {

// These markers are compared with whole lines, so a marker with leading or trailing blanks is not
// recognised.
const QString kScriptTag = QStringLiteral("<TarnisStencilScript>");
const QString kScriptEnd = QStringLiteral("</TarnisStencilScript>");
const QString kSettings = QStringLiteral("<Settings>");
const QString kSettingsEnd = QStringLiteral("</Settings>");

QString boolText(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// Sizes are held in 64 bits but written as 32-bit numbers; one that does not fit throws instead of
// being cut off.
int32_t sizeForFile(int64_t nm) {
  if (nm < std::numeric_limits<int32_t>::min() || nm > std::numeric_limits<int32_t>::max())
    throw EIntOverflow();
  return static_cast<int32_t>(nm);
}

// The bytes as text: the byte-order marks of UTF-8 and UTF-16 are honoured, anything else is the
// old ANSI code page.
QString decodeScript(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    return d.decode(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    return d.decode(bytes.mid(2));
  }
  return Codec1252::decode(bytes);
}

// Lines end with CR LF; a lone LF is taken as a line end too, so files edited elsewhere read.
QStringList scriptLines(const QByteArray& bytes) {
  QStringList lines = decodeScript(bytes).split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  return lines;
}

// Name=Value lines of the settings section; the first line of a name counts.
class ScriptValues {
public:
  // Names are matched without regard to case, and lines without "=" are skipped. The line is split
  // at its first "=", so "A=b=c" stores "b=c" under "a". Blanks are not trimmed from either part.
  explicit ScriptValues(const QStringList& settings) {
    for (const QString& line : settings) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq < 0) continue;
      const QString key = line.left(eq).toLower();
      if (!fValues.contains(key)) fValues.insert(key, line.mid(eq + 1));
    }
  }
  // An absent key gives nullopt and "Key=" gives an empty string; the readers' defaults depend on
  // that difference.
  std::optional<QString> value(const char* key) const {
    const auto it = fValues.constFind(QString::fromLatin1(key).toLower());
    if (it == fValues.cend()) return std::nullopt;
    return *it;
  }
  bool has(const char* key) const { return value(key).has_value(); }
  // An absent key is neither one nor zero. Using isOne therefore makes false the default, while
  // !isZero makes it true.
  bool isOne(const char* key) const { return value(key) == QStringLiteral("1"); }
  bool isZero(const char* key) const { return value(key) == QStringLiteral("0"); }
  // A present value that is not a number counts as the default.
  int32_t intDef(const char* key, int32_t def) const {
    const auto v = value(key);
    int32_t n = 0;
    return v && TryStrToInt(*v, n) ? n : def;
  }
  // A value that must be a number: a conversion error names the key.
  int32_t intStrict(const char* key) const {
    const auto v = value(key);
    int32_t n = 0;
    if (!v || !TryStrToInt(*v, n))
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value for %2")
                              .arg(v.value_or(QString()), QString::fromLatin1(key)));
    return n;
  }

private:
  QHash<QString, QString> fValues;
};

// Returns the lines between the two settings markers and throws ScriptFormatError when the frame
// around them is wrong. The size is checked before anything is decoded, and the closing script tag
// is not required.
QStringList settingsSection(const QByteArray& bytes) {
  if (bytes.size() > StencilScriptMaxBytes)
    throw ScriptFormatError(QStringLiteral("The script file is larger than 1 MB."));
  const QStringList lines = scriptLines(bytes);
  if (lines.isEmpty() || lines.first() != kScriptTag)
    throw ScriptFormatError(QStringLiteral("The file is not a stencil script."));
  const qsizetype start = lines.indexOf(kSettings, 1);
  if (start < 0) throw ScriptFormatError(QStringLiteral("The script has no \"<Settings>\" line."));
  // The search starts after the opening marker, so an end marker standing before it is ignored.
  const qsizetype end = lines.indexOf(kSettingsEnd, start + 1);
  if (end < 0) throw ScriptFormatError(QStringLiteral("The script has no \"</Settings>\" line."));
  if (end == start + 1) throw ScriptFormatError(QStringLiteral("The script's settings are empty."));
  return lines.mid(start + 1, end - start - 1);
}

}  // namespace

QString StencilScriptFileText(const QByteArray& Bytes) { return decodeScript(Bytes); }

bool IsStencilScript(const QByteArray& Bytes) {
  // The first line decides, so the first 4096 bytes are enough even for a large file.
  const QStringList lines = scriptLines(Bytes.left(4096));
  return !lines.isEmpty() && lines.first() == kScriptTag;
}

// The Manager writes all settings it holds. The other writer puts zeros for fiducial detection and
// automatic placement, and leaves out the frame name.
QByteArray StencilScriptText(const TStencilScriptSettings& s, TStScriptWriter Writer) {
  const bool manager = Writer == TStScriptWriter::Manager;
  // Sizes first: an overflow must leave nothing behind.
  const QString sizeX = s.SizeX ? QString::number(sizeForFile(*s.SizeX)) : QString();
  const QString sizeY = s.SizeY ? QString::number(sizeForFile(*s.SizeY)) : QString();

  QStringList l;
  auto put = [&](const char* key, const QString& value) { l << QString::fromLatin1(key) + QLatin1Char('=') + value; };
  auto num = [&](const char* key, int64_t v) { put(key, QString::number(v)); };
  auto flag = [&](const char* key, bool b) { put(key, boolText(b)); };

  l << kScriptTag << kSettings;
  num("FrameId", s.FrameId);
  if (manager && s.FrameStoredLocal) put("FrameName", s.FrameName);
  // A size that is not set is written as an empty "SizeX=", which intDef later reads as 0.
  put("SizeX", sizeX);
  put("SizeY", sizeY);
  num("Thickness", s.Thickness);
  flag("JoinTopBottom", s.JoinTopBottom);
  flag("DataPlaceFrame", s.DataPlaceFrame);
  flag("SameLocation", s.SameLocation);
  flag("JoinAutoPlace", manager && s.JoinAutoPlace.value_or(false));
  flag("JoinHorizontal", s.JoinHorizontal);
  flag("FlipPosition", s.FlipPosition);
  num("OffsetX", s.OffsetX);
  num("OffsetY", s.OffsetY);
  flag("CenterByBoard", s.CenterByBoard);
  num("JoinDistance", s.JoinDistance);
  num("OffsetXFrame", s.OffsetXFrame);
  num("OffsetYFrameTop", s.OffsetYFrameTop);
  num("OffsetYFrameBottom", s.OffsetYFrameBottom);
  flag("TopFrameBotOut", s.TopFrameBotOut);
  // An unset MirrorBottom is written as 0, so reading the script back gives false, not unset.
  flag("MirrorBottom", s.MirrorBottom.value_or(false));
  flag("MirrorHorizontally", s.MirrorHorizontally);
  // The designer never asks for fiducial detection.
  flag("SelectTarnisPanelFiducials", manager && s.SelectTarnisPanelFiducials);
  flag("SelectDataFiducials", manager && s.SelectDataFiducials);
  num("FidSizeMin", manager ? s.FidSizeMin : 0);
  num("FidSizeMax", manager ? s.FidSizeMax : 0);
  num("FidCntMin", manager ? s.FidCntMin : 0);
  num("FidCntMax", manager ? s.FidCntMax : 0);
  // The designer writes the line only when a global adjustment is in force; its runner then
  // applies no adjustment for a script without it.
  if (manager || s.AdjustGlobal) flag("AdjustGlobal", s.AdjustGlobal);
  // Without a global adjustment the designer writes 0 here, because the runner takes any other
  // number without an AdjustGlobal line as a request to adjust.
  num("Adjustment", !manager && !s.AdjustGlobal ? 0 : s.Adjustment);
  flag("AdjustByCopper", s.AdjustByCopper);
  num("CornerRadius", s.CornerRadius);
  l << kSettingsEnd << kScriptEnd;
  return Codec1252::encode(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The two readers differ in strictness. The Runner replaces a missing or malformed FrameId or
// Thickness by -2, while the other reader throws EConvertError. Several flags also have different
// defaults, so each branch on runner is part of the file format.
TStencilScriptSettings ReadStencilScript(const QByteArray& Bytes, TStScriptReader Reader) {
  const ScriptValues v(settingsSection(Bytes));
  const bool runner = Reader == TStScriptReader::Runner;
  TStencilScriptSettings s;

  s.FrameId = runner ? v.intDef("FrameId", -2) : v.intStrict("FrameId");
  if (s.FrameId == 0) s.FrameName = v.value("FrameName").value_or(QString());
  // Sizes are read just for negative frame IDs other than -2, such as -1; for the rest the SizeX
  // and SizeY lines are ignored.
  if (s.FrameId < 0 && s.FrameId != -2) {
    s.SizeX = v.intDef("SizeX", 0);
    s.SizeY = v.intDef("SizeY", 0);
  }
  s.Thickness = runner ? v.intDef("Thickness", -2) : v.intStrict("Thickness");
  s.JoinTopBottom = v.isOne("JoinTopBottom");
  s.DataPlaceFrame = v.isOne("DataPlaceFrame");
  if (runner)
    s.SameLocation = !v.isZero("SameLocation");
  else
    s.SameLocation = v.has("SameLocation") ? v.isOne("SameLocation") : !s.JoinTopBottom;
  // For the Runner "0" means an explicit no; "1", other text and a missing line all give nullopt.
  if (runner)
    s.JoinAutoPlace = v.isZero("JoinAutoPlace") ? std::optional(false) : std::nullopt;
  else
    s.JoinAutoPlace = v.isOne("JoinAutoPlace");
  s.JoinHorizontal = v.isOne("JoinHorizontal");
  s.FlipPosition = v.isOne("FlipPosition");
  s.OffsetX = v.intDef("OffsetX", 0);
  s.OffsetY = v.intDef("OffsetY", 0);
  s.CenterByBoard = v.isOne("CenterByBoard");
  s.JoinDistance = v.intDef("JoinDistance", 1000000);
  s.OffsetXFrame = v.intDef("OffsetXFrame", 0);
  s.OffsetYFrameTop = v.intDef("OffsetYFrameTop", 0);
  s.OffsetYFrameBottom = v.intDef("OffsetYFrameBottom", 0);
  // A missing line means true for both readers. They part on odd text: "yes" is true for the
  // Runner and false for the other.
  if (!v.has("TopFrameBotOut"))
    s.TopFrameBotOut = true;
  else
    s.TopFrameBotOut = runner ? !v.isZero("TopFrameBotOut") : v.isOne("TopFrameBotOut");
  s.MirrorBottom = v.has("MirrorBottom") ? std::optional(v.isOne("MirrorBottom")) : std::nullopt;
  s.MirrorHorizontally = v.isOne("MirrorHorizontally");
  s.SelectTarnisPanelFiducials = v.isOne("SelectTarnisPanelFiducials");
  s.SelectDataFiducials = v.isOne("SelectDataFiducials");
  if (!runner) {
    s.FidSizeMin = v.intDef("FidSizeMin", 0);
    s.FidSizeMax = v.intDef("FidSizeMax", 0);
  } else if (s.SelectTarnisPanelFiducials || s.SelectDataFiducials) {
    // Once the script asks for fiducial detection the Runner insists on both size limits and
    // throws if one is missing or not a number; without detection it does not read them.
    s.FidSizeMin = v.intStrict("FidSizeMin");
    s.FidSizeMax = v.intStrict("FidSizeMax");
  }
  s.FidCntMin = v.intDef("FidCntMin", 2);
  s.FidCntMax = v.intDef("FidCntMax", 20);
  s.Adjustment = v.intDef("Adjustment", 0);
  // Without the line the amount decides: Adjustment=-10 turns the global adjustment on,
  // Adjustment=0 leaves it off. Adjustment must be read before this.
  if (runner && !v.has("AdjustGlobal"))
    s.AdjustGlobal = s.Adjustment != 0;
  else
    s.AdjustGlobal = v.isOne("AdjustGlobal");
  s.AdjustByCopper = v.isOne("AdjustByCopper");
  s.CornerRadius = v.intDef("CornerRadius", 70);
  return s;
}

QString StencilScriptForbiddenChars() { return QStringLiteral("?[]/\\=+<>.,:;'*\""); }

// SaveStencilScript uses the name as a file name. Refusing slashes, backslash, colon and dot keeps
// it from carrying a folder or an extension of its own.
bool StencilScriptNameValid(const QString& Name) {
  if (Name.isEmpty()) return false;
  const QString bad = StencilScriptForbiddenChars();
  for (QChar c : Name)
    if (bad.contains(c)) return false;
  return true;
}

// Takes whole millimetres and returns nanometres: "300" gives 300000000. The largest value that
// fits is 2147, since 2148 gives 2148000000, above the 32-bit limit of 2147483647, and throws
// EIntOverflow.
int32_t StencilScriptSizeNm(const QString& MmText) {
  int64_t mm = 0;
  if (!TryStrToInt64(MmText, mm))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(MmText));
  return sizeForFile(checkedMul<int64_t>(mm, 1000000));
}

void SaveStencilScript(const QString& Folder,
                       const QString& Name,
                       const TStencilScriptSettings& Settings,
                       TStScriptWriter Writer) {
  if (!StencilScriptNameValid(Name))
    throw EConvertError(QStringLiteral("The script name may not contain any of the following characters: ") +
                        StencilScriptForbiddenChars());
  // Built before the file is opened, so a size overflow throws while an existing script is still
  // untouched.
  const QByteArray bytes = StencilScriptText(Settings, Writer);
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // keeps the previous script.
  QSaveFile f(QDir(Folder).filePath(Name + QStringLiteral(".tss")));
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw EFileError(QStringLiteral("Cannot write ") + f.fileName());
}

TStencilScriptSettings LoadStencilScript(const QString& FileName, TStScriptReader Reader) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) throw EFileError(QStringLiteral("Cannot read ") + FileName);
  if (f.size() > StencilScriptMaxBytes)
    throw ScriptFormatError(QStringLiteral("The script file is larger than 1 MB."));
  // Reads one byte more than allowed, so a file that has grown since the size check is still
  // rejected by settingsSection.
  return ReadStencilScript(f.read(StencilScriptMaxBytes + 1), Reader);
}

TStencilScriptSettings DemoScriptByCenter() {
  TStencilScriptSettings s;
  s.FrameId = -2;
  s.Thickness = 150;
  s.JoinTopBottom = true;
  s.DataPlaceFrame = false;
  s.SameLocation = false;
  s.JoinAutoPlace = true;
  s.CenterByBoard = true;
  s.JoinDistance = 30000000;
  s.TopFrameBotOut = false;
  s.MirrorBottom = true;
  s.MirrorHorizontally = true;
  s.SelectTarnisPanelFiducials = true;
  s.SelectDataFiducials = true;
  s.FidSizeMin = 900000;
  s.FidSizeMax = 1100000;
  s.FidCntMin = 2;
  s.FidCntMax = 5;
  s.AdjustGlobal = true;
  s.Adjustment = -10;
  s.AdjustByCopper = true;
  s.CornerRadius = 70;
  return s;
}

TStencilScriptSettings DemoScriptByFrame() {
  // Starts from the other demonstration and overrides what differs, so a change there, for
  // instance to Thickness or Adjustment, shows up here as well.
  TStencilScriptSettings s = DemoScriptByCenter();
  s.JoinTopBottom = false;
  s.DataPlaceFrame = true;
  s.JoinDistance = 0;
  s.OffsetYFrameTop = 210000000;
  s.OffsetYFrameBottom = 230000000;
  s.MirrorHorizontally = false;
  s.SelectDataFiducials = false;
  s.FidSizeMin = 800000;
  s.FidSizeMax = 1200000;
  s.FidCntMax = 20;
  return s;
}

bool MakeDemoScript(const QString& Folder) {
  const QDir dir(Folder);
  // Any two .tss files count, whatever their names: a folder with two scripts of the user's own
  // gets no demonstrations and still returns true.
  if (dir.entryList({QStringLiteral("*.tss")}, QDir::Files | QDir::Hidden).size() >= 2) return true;
  bool written = true;
  const struct {
    const char* name;
    TStencilScriptSettings settings;
  } demos[] = {{"TrnDemoByCenter", DemoScriptByCenter()}, {"TrnDemoByFrame", DemoScriptByFrame()}};
  for (const auto& d : demos) {
    const QString name = QString::fromLatin1(d.name);
    // A user's own edits of a demonstration script survive the next start.
    if (QFileInfo::exists(dir.filePath(name + QStringLiteral(".tss")))) continue;
    // The designer writes them each time it opens: a configuration folder that takes no files
    // must not keep it from opening.
    try {
      // Written as Manager because the other writer would replace the fiducial settings and
      // JoinAutoPlace with zeros.
      SaveStencilScript(Folder, name, d.settings, TStScriptWriter::Manager);
    } catch (const EFileError&) {
      // The loop goes on to the next script after a failed write. Exceptions other than EFileError
      // still reach the caller.
      written = false;
    }
  }
  return written;
}
