/*
 * Reads a text of code=diameter lines into a table of rout diameters, checks that table against
 * the shapes of a route layer, and writes the codes in use back as text. FillFresedimItems must
 * run before CheckRouteImage, which marks the entries the layer uses and adds those the text
 * lacks; MakeFresedimTxt then writes marked entries only. Diameters are held in nanometres and
 * written in millimetres. The flags gather over successive calls until Reset clears them. The free
 * functions at the end run these steps on a temporary table.
 */
#include "board/QelRouteDiameter.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelBase.h"  // roundToNm
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <memory>

namespace {

// The diameter the codes 60, 70, 80 and 90 stand for; the messages below call it 2.4 mm.
constexpr int32_t kStdDia = StdRoutDiameters[0];

// The format keeps one decimal and an optional second: 2400000 gives "2.4".
QString mmText(int32_t nm) {
  return FormatFloat(QStringLiteral("0.0#"), nm / 1e6);
}

bool isStdCode(int32_t code) {
  return code == 60 || code == 70 || code == 80 || code == 90;
}

}  // namespace

QString TFreseItem::FDimLine() const {
  return QString::number(fCode) + QLatin1Char('=') + mmText(fDiameter);
}

// Problems are logged but seldom drop a line: an odd code or an unreadable diameter still becomes
// an entry, the latter with diameter 0. Repeated codes are all kept, in text order.
void TFreseDim::FillFresedimItems(const QStringList& sl, QStringList& log) {
  for (QString line : sl) {
    // Callers split at LF alone, so a CR LF text leaves a CR on each line.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // An empty line, or the signature of a zip archive that was stored in the text's place.
    if (line.isEmpty() || line == QStringLiteral("PK\x03\x04")) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString name = eq >= 0 ? line.left(eq) : line;
    QString value = eq >= 0 ? line.mid(eq + 1) : QString();
    // Only the digits of the name count, so "d71" and "71" both give code 71.
    QString digits;
    for (QChar c : name)
      if (c >= u'0' && c <= u'9') digits += c;
    // A code too long for an integer is as invalid as a missing one: it reads as 0.
    bool ok = false;
    int32_t code = digits.toInt(&ok);
    if (!ok) code = 0;
    if (code < 60 || code > 95)
      log << QStringLiteral("Warning: Invalid d-code ") + digits + QStringLiteral(" found in fresedim.txt.");
    if (value.contains(QLatin1Char(',')))
      log << QStringLiteral(
          "Error: A route diameter in fresedim.txt has been entered with a comma. This is not "
          "allowed.");
    // Such a line makes no entry, yet the warnings above have already been logged for it.
    if (value.contains(QLatin1String("cut"), Qt::CaseInsensitive)) continue;
    // Cuts the value at the first character that is no digit, comma or point: "2.4 mm" becomes
    // "2.4", and " mm" goes to the log.
    for (qsizetype i = 0; i < value.size(); ++i) {
      const QChar c = value.at(i);
      if (!(c == QLatin1Char(',') || c == QLatin1Char('.') || (c >= u'0' && c <= u'9'))) {
        log << QStringLiteral("Warning: Text in fresedim: ") + value.mid(i);
        value.truncate(i);
        break;
      }
    }
    // A comma was logged as an error above, but "2,4" is still read as 2.4.
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    const double mm = value.toDouble(&ok);
    int32_t dia = 0;
    // The bound keeps the nanometre value within int32_t; anything larger stays 0 and is reported
    // as undefined.
    if (ok && mm >= 0 && mm * 1e6 < 2147483647.0) dia = roundToNm(mm * 1e6);
    if (dia == 0)
      log << QStringLiteral("Warning: Dia of d") + digits +
                 QStringLiteral(" is not defined in fresedim.txt.");
    fRouteItems.Add(std::make_unique<TFreseItem>(code, dia, false, true));
  }
  // Only 70, 80 and 90 at the standard diameter pass. The flag can be cleared here but is not set,
  // and an empty table leaves it as it was.
  bool onlyStd = true;
  for (const auto& item : fRouteItems)
    if (!isStdCode(item->fCode) || item->fCode == 60 || item->fDiameter != kStdDia) onlyStd = false;
  if (!onlyStd) fUseOnlyStdSize = false;
}

// Changes the layer as well as the table: it fills in missing original widths and overwrites the
// widths of some codes. The result is always true; problems show in the log and the flags.
bool TFreseDim::CheckRouteImage(TQelLayerItem& ML,
                                bool /*AllowChangeSize*/,
                                QStringList& log,
                                bool AddWarn) {
  for (qsizetype s = 0; s < ML.FShapes.Count(); ++s) {
    TQelShape* shape = ML.FShapes.GetItem(s);
    auto* prim = dynamic_cast<TQelShPrimitive*>(shape);
    auto* tool = dynamic_cast<TQelShDrillTool*>(shape);
    if (prim && prim->Style() != ShRound) prim = nullptr;
    if (tool && tool->Style() != DrCarbide) tool = nullptr;
    if (!prim && !tool) continue;
    const int32_t code = shape->Tag();
    const int32_t d = prim ? prim->Width() : tool->Width();
    const QString codeText = QString::number(code);
    int32_t a = 0;
    if (code >= 60 && code <= 94) {
      const qsizetype i = IndexOfCode(code);
      if (i >= 0) {
        TFreseItem& item = *fRouteItems[i];
        a = item.fDiameter;
        // A differing width matters only for 61 to 69 and 71 to 79. Such an entry stays unmarked,
        // so unless another shape of that code matches, MakeFresedimTxt omits it and the check
        // below sets fIsErrors.
        if (a == d || code == 60 || code == 70 || (code >= 80 && code <= 94)) {
          item.fIsUsedInCont = true;
        } else {
          fAllowAutoCreate = false;
          if (AddWarn)
            log << QStringLiteral("Error: Diameter of dcode: ") + codeText +
                       QStringLiteral(" is not the same in fresedim (") + QString::number(a) +
                       QStringLiteral(") and in gerber file (") + QString::number(d) +
                       QStringLiteral(")! Please correct.");
        }
        if ((code == 70 || code == 80 || code == 90) && a != kStdDia)
          log << QStringLiteral("Error: d") + codeText +
                     QStringLiteral(" not 2.4 mm as it is supposed to b. Please change to d") +
                     QString(codeText).replace(QLatin1Char('0'), QLatin1Char('x')) +
                     QStringLiteral(" or d") + codeText + QStringLiteral("=2.4");
        if ((d < 500000 && ((code >= 61 && code <= 69) || (code >= 71 && code <= 79))) ||
            d > 6200000)
          log << QStringLiteral("Warning: Diameter of dcode: ") + codeText +
                     QStringLiteral(" is outside the range of allowed slots or track routing.");
      } else {
        // Code 71 drawn 1600000 wide gets that width; 81 has no default and gets 0, which makes
        // MakeFresedimTxt return "-1" unless a diameter is found further down.
        if (isStdCode(code))
          a = kStdDia;
        else if ((code >= 61 && code <= 69) || (code >= 71 && code <= 79))
          a = (d > 500000 && d < 7000000) ? d : 0;
        fRouteItems.Add(std::make_unique<TFreseItem>(code, a, true, false));
        if (AddWarn)
          log << QStringLiteral("Warning: d") + codeText +
                     QStringLiteral(" does not exist in fresedim.!");
      }
      if (tool && tool->OrigWidth() < 1) tool->SetOrigWidth(a);
    }
    if ((code >= 10 && code <= 39) || (code >= 96 && code <= 10000)) {
      if (AddWarn)
        log << QStringLiteral("Warning: D") + codeText +
                   QStringLiteral(" found in route file. This is not allowed.!");
    } else if (code >= 40 && code <= 43) {
      fIsUlMark = true;
    } else if (code >= 50 && code <= 57) {
      fIsBvDot = true;
      // The drawn width is replaced by 0.1 mm; d was read earlier and keeps the old one.
      if (prim) prim->SetWidth(100000);
      if (tool) tool->SetWidth(100000);
    } else if (code >= 60 && code <= 69) {
      fIsPltTrack = true;
    } else if (code == 95) {
      fIsScoring = true;
      if (prim) prim->SetWidth(500000);
      if (tool) tool->SetWidth(500000);
    }
    if (tool && tool->OrigWidth() < 1) {
      if ((code >= 60 && code <= 79) || (code >= 90 && code <= 94)) {
        // The one problem the user is told at once, whether or not warnings are collected.
        log << QStringLiteral("OrigWidth undefined. ") + codeText;
        ShowMsg(QStringLiteral("OrigWidth undefined. ") + codeText, MsgKind::Information);
      } else if (code >= 80 && code <= 89)
        tool->SetOrigWidth(a);
    }
  }
  if (fIsScoring) {
    for (qsizetype s = 0; s < ML.FSets.Count(); ++s) {
      const TQelSetItem* set = ML.FSets.GetItem(s);
      for (qsizetype f = 0; f < set->FFeatures.Count(); ++f) {
        const auto* line = dynamic_cast<const TQelFeLine*>(set->FFeatures.GetItem(f));
        if (!line || !line->Shape() || line->Shape()->Tag() != 95) continue;
        // The comparison is exact, so an offset of one nanometre on both axes is enough to warn.
        if (line->Location().X != line->EndLocation().X &&
            line->Location().Y != line->EndLocation().Y)
          log << QStringLiteral("Warning: Scoring line is not horizontal or vertical.");
      }
    }
  }
  bool anyUnused = false;
  bool anyNotFromFile = false;
  for (const auto& item : fRouteItems) {
    if (!item->fIsUsedInCont) fIsErrors = true, anyUnused = true;
    if (item->fCode >= 70 && item->fCode <= 79) fUseMtStdSize = false;
    if (!item->fIsInFreseDim) fIsErrors = true, anyNotFromFile = true;
  }
  // A rout tool renumbered from 7x to 8x keeps the diameter the table gave the 7x code.
  if (anyUnused && anyNotFromFile) {
    TFreseItem* seven = nullptr;
    TFreseItem* eight = nullptr;
    int sevens = 0;
    int eights = 0;
    for (const auto& item : fRouteItems) {
      if (item->fCode >= 70 && item->fCode <= 79) ++sevens, seven = item.get();
      if (item->fCode >= 80 && item->fCode <= 89) ++eights, eight = item.get();
    }
    // With one code on each side the pairing is unambiguous. If the text has 71=2.0 and the layer
    // uses only 81, entry 81 was added with 0 and now takes 2000000, so the text written is
    // "81=2.0".
    if (sevens == 1 && eights == 1 && seven->fIsInFreseDim && eight->fIsUsedInCont) {
      eight->fDiameter = seven->fDiameter;
      log << QStringLiteral("Warning: Fresedim from d7x has been used to d8x.");
    }
  }
  return true;
}

// "-1" means no usable text: the table is empty or a used code has diameter 0. Entries that are
// all unused give an empty string instead.
QString TFreseDim::MakeFresedimTxt() const {
  if (fRouteItems.IsEmpty()) return QStringLiteral("-1");
  QString result;
  for (const auto& item : fRouteItems) {
    if (!item->fIsUsedInCont) continue;
    if (item->fDiameter == 0) return QStringLiteral("-1");
    if (item->fDiameter > 0) result += item->FDimLine() + QStringLiteral("\r\n");
  }
  return result;
}

// Unused entries count too, and an undefined diameter makes the minimum 0. An empty table gives
// the starting value, 100000000.
int32_t TFreseDim::GetMinRouteDia() const {
  if (!fAllowAutoCreate) return -1;
  int32_t result = 100000000;
  for (const auto& item : fRouteItems) result = std::min(result, item->fDiameter);
  return result;
}

// Entries are appended without merging equal codes, and a flag set on either side ends up set.
void TFreseDim::AddFDInfo(const TFreseDim& add) {
  for (const auto& item : add.fRouteItems) fRouteItems.Add(std::make_unique<TFreseItem>(*item));
  fUseOnlyStdSize = fUseOnlyStdSize || add.fUseOnlyStdSize;
  fUseMtStdSize = fUseMtStdSize || add.fUseMtStdSize;
  fIsScoring = fIsScoring || add.fIsScoring;
  fIsPltTrack = fIsPltTrack || add.fIsPltTrack;
  fIsBvDot = fIsBvDot || add.fIsBvDot;
  fIsUlMark = fIsUlMark || add.fIsUlMark;
  fIsErrors = fIsErrors || add.fIsErrors;
  fAllowAutoCreate = fAllowAutoCreate || add.fAllowAutoCreate;
}

// Clears fAllowAutoCreate too, so GetMinRouteDia returns -1 right afterwards.
void TFreseDim::Reset() {
  fUseOnlyStdSize = fUseMtStdSize = fIsScoring = fIsPltTrack = false;
  fIsBvDot = fIsUlMark = fIsErrors = fAllowAutoCreate = false;
  fRouteItems.Clear();
}

// Finds the first entry of a repeated code, whereas RouteDiameterOf takes the last.
qsizetype TFreseDim::IndexOfCode(int32_t code) const {
  for (qsizetype i = 0; i < fRouteItems.Count(); ++i)
    if (fRouteItems[i]->fCode == code) return i;
  return -1;
}

// The standard codes ignore the table. After 71=2.0 and 71=1.6 the answer for 71 is 1600000; a
// code without an entry gives -1, and 80 to 94 are capped at the standard diameter.
int32_t TFreseDim::RouteDiameterOf(int32_t code) const {
  if (isStdCode(code)) return kStdDia;
  int32_t result = -1;
  for (const auto& item : fRouteItems)
    if (item->fCode == code) result = item->fDiameter;
  if (result >= 0 && code >= 80 && code <= 94) result = std::min(result, kStdDia);
  return result;
}

int32_t GetFresedimRouteDiameter(const QString& AText, int32_t ACode) {
  TFreseDim table;
  QStringList log;
  table.FillFresedimItems(AText.split(QLatin1Char('\n')), log);
  return table.RouteDiameterOf(ACode);
}

// A null AText starts from an empty table, so the entries come from the layer alone. ALayer is
// modified by the check, and ALog is appended to, not replaced.
QString RebuildFresedimText(TQelLayerItem& ALayer, const QString* AText, QStringList* ALog) {
  TFreseDim table;
  QStringList log;
  if (AText) table.FillFresedimItems(AText->split(QLatin1Char('\n')), log);
  table.CheckRouteImage(ALayer, true, log, false);
  if (ALog) *ALog << log;
  return table.MakeFresedimTxt();
}

// Returns the first array entry that is not larger, which is the closest one only while the array
// runs from large to small. A diameter below every entry comes back unchanged.
int32_t lowerToStdRoutDiameter(int32_t ADiameter) {
  for (int32_t d : StdRoutDiameters)
    if (d <= ADiameter) return d;
  return ADiameter;
}
