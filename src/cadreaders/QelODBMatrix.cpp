/*
 * Turns the text of a job's matrix into step and layer rows and gives each layer row a numeric
 * layer ID. The constructor does all the parsing in two passes: one counts the copper rows, the
 * next appends rows in file order, deriving IDs from the rows already appended. Then the last
 * copper row is renumbered as bottom, and drill and rout rows get their depth from the final
 * copper IDs. Afterwards the object is a plain editable list; edits do not rerun the numbering.
 */
#include "cadreaders/QelODBMatrix.h"

#include "cadreaders/CadText.h"
#include "geometry/QelLayers.h"
#include "platform/Exception.h"

#include <QHash>

namespace {

// The block's KEY=VALUE lines; the first line with a key wins.
QHash<QString, QString> blockValues(const QStringList& lines) {
  QHash<QString, QString> out;
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).toUpper();
    // Only the first "=" splits the line, so "NAME=A=B" keeps "A=B" as its value.
    if (!out.contains(key)) out.insert(key, line.mid(eq + 1));
  }
  return out;
}

// A missing key arrives as an empty string and, like a malformed number, gives 0 instead of
// failing the job.
int32_t intValue(const QString& s) {
  bool ok = false;
  const int v = s.toInt(&ok);
  return ok ? v : 0;
}

// Both passes use this test, so the total in fMetalRows agrees with the rows flagged IsMetal.
bool isMetalType(const QString& t) {
  return t == QLatin1String("SIGNAL") || t == QLatin1String("POWER_GROUND") || t == QLatin1String("MIXED");
}

}  // namespace

TODBMatrix::TODBMatrix(const QByteArray& text, const QString& fileName) {
  Clear();
  // The delimiter is the character before "matrix" at the end of the member name (job/matrix/matrix
  // gives "/"); the job path is what comes before the first "matrix".
  const QString lower = fileName.toLower();
  // A bare "matrix" has no character before it and keeps the "/" set by Clear().
  if (lower.size() > 6) FDelim = lower.at(lower.size() - 7);
  const qsizetype first = lower.indexOf(QLatin1String("matrix"));
  FJobPath = first > 0 ? lower.left(first) : QString();

  // Upper-casing the whole text lets keys, types and names be compared exactly, including
  // START_NAME and END_NAME against NAME.
  const QStringList lines = cadTextLines(text.toUpper());
  // A side is taken only by a row above or below every copper row, so the rows are counted first.
  fMetalRows = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i] != QLatin1String("LAYER {")) continue;
    QStringList block;
    for (qsizetype j = i + 1; j < lines.size() && cadTrim(lines[j]) != QLatin1String("}"); ++j) block << cadTrim(lines[j]);
    const QHash<QString, QString> v = blockValues(block);
    if (v.value(QStringLiteral("CONTEXT")) == QLatin1String("BOARD") && isMetalType(v.value(QStringLiteral("TYPE"))))
      ++fMetalRows;
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& raw = lines[i];
    const bool isStep = cadTrim(raw) == QLatin1String("STEP {");
    const bool isLayer = raw == QLatin1String("LAYER {");
    if (!isStep && !isLayer) continue;
    QStringList block;
    // Advances the outer index too, leaving it on the "}" so the outer loop resumes after the
    // block; a block without "}" runs to the end of the text.
    for (++i; i < lines.size(); ++i) {
      const QString line = cadTrim(lines[i]);
      if (line == QLatin1String("}")) break;
      block << line;
    }
    const QHash<QString, QString> v = blockValues(block);
    if (isStep) {
      TODBMatrixStep s;
      s.Col = intValue(v.value(QStringLiteral("COL")));
      s.Name = v.value(QStringLiteral("NAME"));
      s.Path = (FJobPath + QStringLiteral("steps") + FDelim + s.Name + FDelim).toLower();
      FSteps << s;
      continue;
    }
    TODBMatrixLayer l;
    l.Row = intValue(v.value(QStringLiteral("ROW")));
    l.Name = v.value(QStringLiteral("NAME"));
    l.Path = (QStringLiteral("layers") + FDelim + l.Name + FDelim).toLower();
    l.IsBoard = v.value(QStringLiteral("CONTEXT")) == QLatin1String("BOARD");
    l.IsNegative = v.value(QStringLiteral("POLARITY")) == QLatin1String("NEGATIVE");
    l.LayType = v.value(QStringLiteral("TYPE"));
    l.IsMech = l.LayType == QLatin1String("DRILL") || l.LayType == QLatin1String("ROUT");
    l.IsMetal = l.IsBoard && isMetalType(l.LayType);
    l.AddType = v.value(QStringLiteral("ADD_TYPE"));
    if (l.IsMech) {
      l.SpanStart = v.value(QStringLiteral("START_NAME"));
      l.SpanEnd = v.value(QStringLiteral("END_NAME"));
    }
    l.Color = v.value(QStringLiteral("COLOR"));
    // Must come before the append: layerIDOf() counts the copper rows above this one, and the row
    // itself must not be among them.
    l.LayerID = layerIDOf(l);
    FLayers << l;
  }

  // The last copper row is the bottom, not another inner layer; a single copper row stays top.
  const int n = MetalCount();
  // With four copper rows the loop gave 1280, 1282, 1283 and 1284; the last, 1280 + 4, becomes
  // 1281. Negative rows sit 256 higher, hence the 1536 case.
  if (n > 1) {
    for (TODBMatrixLayer& l : FLayers) {
      if (l.LayerID == 1280 + n) l.LayerID = 1281;
      else if (l.LayerID == 1536 + n) l.LayerID = 1537;
    }
  }
  // Runs last because spans look up the bottom copper as 1281 and are computed from final layer
  // IDs.
  assignDepths();
}

int32_t TODBMatrix::layerIDOf(const TODBMatrixLayer& row) const {
  if (!row.IsBoard) return NextDocumentID();
  const int m = MetalCount();
  // The first copper row gets 1280 and the second 1282, since 1281 is kept free for the bottom.
  if (row.IsMetal) return (m == 0 ? 1280 : 1281 + m) + (row.IsNegative ? 256 : 0);
  const QString& t = row.LayType;
  if (t == QLatin1String("SOLDER_MASK")) return sideID(768, 1024);
  if (t == QLatin1String("SOLDER_PASTE")) return sideID(775, 1031);
  if (t == QLatin1String("SILK_SCREEN")) return sideID(769, 1025);
  if (t == QLatin1String("ROUT")) return 260;
  if (t == QLatin1String("DRILL")) return NextDrillID();
  if (t == QLatin1String("MASK")) return NextUserID();
  return NextDocumentID();  // COMPONENT, DOCUMENT and any other type
}

// Top above the first copper row, bottom below the last; a row between copper rows (a flex
// part's coverlay) and a side given twice go to the user range.
int32_t TODBMatrix::sideID(int32_t top, int32_t bottom) const {
  // With four copper rows, a count of 0 means top, 1 to 3 a user ID, and 4 bottom. Without copper,
  // every side row counts as top, so a second one of its type goes to the user range.
  const int above = MetalCount();
  if (above > 0 && above < fMetalRows) return NextUserID();
  const int32_t id = above == 0 ? top : bottom;
  return LayerIDExists(id) ? NextUserID() : id;
}

void TODBMatrix::assignDepths() {
  const int metal = MetalCount();
  // An empty or unknown name, or one naming a row that is not copper, falls back to the outer
  // copper row with the given ID.
  auto spanRow = [&](const QString& name, int32_t fallbackID) -> qsizetype {
    const qsizetype i = name.isEmpty() ? -1 : IndexOfLayerName(name);
    if (i >= 0 && FLayers[i].IsMetal) return i;
    return IndexOfLayerID(fallbackID);
  };
  for (TODBMatrixLayer& l : FLayers) {
    if (!l.IsMech) continue;
    const qsizetype start = spanRow(l.SpanStart, 1280);
    const qsizetype end = spanRow(l.SpanEnd, 1281);
    if (start < 0 || end < 0) {
      // Single-copper or copper-less jobs: no row to span to, so the holes go through.
      l.DepthID = 766;
      FWarnings << QStringLiteral("Layer %1: no copper layer for its drill span; drilled through").arg(l.Name);
    } else {
      l.DepthID = TQelLayerID::DrillLayerIDFromSpan(FLayers[start].LayerID, FLayers[end].LayerID, metal);
    }
    // Board rout rows all start as 260 and can only be split by depth once the span is known;
    // drill rows keep their own IDs.
    if (l.LayerID == 260) {
      if (l.DepthID >= 720 && l.DepthID <= 735) l.LayerID = 280;
      else if (l.DepthID >= 736 && l.DepthID <= 751) l.LayerID = 272;
    }
  }
}

// Continues after the highest ID in use and does not fill gaps: in 128 to 135, with 128 and 130
// taken, the next is 131. Once the last ID is taken the result is 0, which several rows may then
// share.
int32_t TODBMatrix::nextID(int32_t first, int32_t last) const {
  int32_t highest = first - 1;
  for (const TODBMatrixLayer& l : FLayers)
    if (l.LayerID >= first && l.LayerID <= last && l.LayerID > highest) highest = l.LayerID;
  return highest + 1 > last ? 0 : highest + 1;
}

qsizetype TODBMatrix::AddLayer(const TODBMatrixLayer& itm) {
  FLayers << itm;
  return FLayers.size() - 1;
}

qsizetype TODBMatrix::AddStep(const TODBMatrixStep& itm) {
  FSteps << itm;
  return FSteps.size() - 1;
}

void TODBMatrix::Clear() {
  FLayers.clear();
  FSteps.clear();
  FWarnings.clear();
  FDelim = QStringLiteral("/");
  FJobPath.clear();
}

// An index outside the list is ignored here, while the getters raise; later rows move down by one.
void TODBMatrix::DeleteLayer(qsizetype i) {
  if (i >= 0 && i < FLayers.size()) FLayers.removeAt(i);
}

void TODBMatrix::DeleteStep(qsizetype i) {
  if (i >= 0 && i < FSteps.size()) FSteps.removeAt(i);
}

TODBMatrixLayer TODBMatrix::GetLayer(qsizetype i) const {
  if (i < 0 || i >= FLayers.size()) throw ERangeError();
  return FLayers[i];
}

TODBMatrixStep TODBMatrix::GetStep(qsizetype i) const {
  if (i < 0 || i >= FSteps.size()) throw ERangeError();
  return FSteps[i];
}

// IDs need not be unique (rout rows can share 260), so this finds the first match only.
qsizetype TODBMatrix::IndexOfLayerID(int32_t n) const {
  for (qsizetype i = 0; i < FLayers.size(); ++i)
    if (FLayers[i].LayerID == n) return i;
  return -1;
}

qsizetype TODBMatrix::IndexOfLayerName(const QString& s) const {
  for (qsizetype i = 0; i < FLayers.size(); ++i)
    if (FLayers[i].Name == s) return i;
  return -1;
}

qsizetype TODBMatrix::IndexOfStepName(const QString& s) const {
  for (qsizetype i = 0; i < FSteps.size(); ++i)
    if (FSteps[i].Name == s) return i;
  return -1;
}

// Changes the ID alone: DepthID stays as computed, and duplicates are not checked.
void TODBMatrix::ReplaceLayerID(qsizetype idx, int32_t newid) {
  if (idx < 0 || idx >= FLayers.size()) throw ERangeError();
  FLayers[idx].LayerID = newid;
}

void TODBMatrix::SetQelID(qsizetype idx, int32_t id) {
  if (idx < 0 || idx >= FLayers.size()) throw ERangeError();
  FLayers[idx].QelID = id;
}

// While the constructor is appending rows this is the count so far, which layerIDOf() and sideID()
// rely on.
int TODBMatrix::MetalCount() const {
  int n = 0;
  for (const TODBMatrixLayer& l : FLayers) n += l.IsMetal ? 1 : 0;
  return n;
}

bool TODBMatrix::LayerIDExists(int32_t n) const { return IndexOfLayerID(n) >= 0; }
