/*
 * Turns the answers of the materials catalogue server into what the catalogue window shows and
 * stores. The configured base gives the page addresses, and the text that comes back is classified
 * to tell a page from the end of the list or a failure. Parsed materials are filtered by the
 * function a layer style maps to and become tree rows. Each row keeps its material's list index,
 * which leads back to the material that CatalogueMatlRec makes into a layer record. Rows and
 * records both branch on the material's version, since the two layouts keep the same facts in
 * different members.
 */
#include "specs/CircuitDataCatalogue.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <cmath>

using namespace Qt::StringLiterals;
using namespace cdcatalogue;

QString MaterialsCatalogueBase() {
  const TIniFile ini(ConfigIniPath());
  QString base = ini.ReadString(u"Connection"_s, QLatin1String(kMaterialsUrlKey),
                                QLatin1String(kDefaultMaterialsUrl)).trimmed();
  // MaterialsPageUrl joins its path without a separator, so a base that is not empty has to end in
  // a slash.
  if (!base.isEmpty() && !base.endsWith(u'/')) base += u'/';
  return base;
}

QString MaterialsPageUrl(const QString& base, int32_t page) {
  return base + u"api/v1/materials?page="_s + IntToStr(page);
}

CatalogueAnswer ClassifyCatalogueAnswer(const QString& text, QString& detail) {
  detail.clear();
  // The raw start of the text is compared, so a page with leading white space or another key order
  // is not taken as one.
  if (text.startsWith(u"[{\"version\":2.0,\"circuitdata_"_s, Qt::CaseInsensitive)) return CatalogueAnswer::Page;
  if (text == u"[]") return CatalogueAnswer::End;
  if (text.contains(u"<title>Application Error</title>"_s, Qt::CaseInsensitive)) return CatalogueAnswer::AppError;
  const QString marker = u"\"Material did not match: function:"_s;
  const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
  if (at >= 0) {
    // The function name stands one character after the marker, up to the next double quote.
    const qsizetype start = at + marker.size() + 1;
    // An answer holding "Material did not match: function: foo" in quotes gives "foo". Without a
    // closing quote the length -1 takes the rest of the text.
    const qsizetype end = text.indexOf(u'"', start);
    detail = text.mid(start, end < 0 ? -1 : end - start);
    return CatalogueAnswer::NoMatch;
  }
  return CatalogueAnswer::Unrecognized;
}

QString CatalogueAnswerMessage(CatalogueAnswer kind, const QString& text, const QString& detail) {
  switch (kind) {
    case CatalogueAnswer::Page:
    case CatalogueAnswer::End: return {};
    case CatalogueAnswer::AppError:
      return u"An application error occurred on the CircuitData server.\r\nPlease try again later."_s;
    case CatalogueAnswer::NoMatch: return u"No materials found with material type: "_s + detail;
    case CatalogueAnswer::Unrecognized:
      return u"Unrecognized response from the CircuitData server:\r\n"_s + text;
  }
  return {};
}

// Writes function only when it returns true; for the last three styles the caller's value stays as
// it was.
bool CatalogueFunction(TCBDLayerStyle style, TCDMatlStyle& function) {
  switch (style) {
    case clsDielectric:
    case clsCore:
    case clsPrepreg: function = cdmDielectric; return true;
    case clsStiffener: function = cdmStiffener; return true;
    case clsSolderMask:
    case clsCoverLay: function = cdmSoldermask; return true;
    case clsConductor:
    case clsPlating:
    case clsThermal: function = cdmConductive; return true;
    case clsAdhesive:
    case clsAirGap:
    case clsOther: break;
  }
  return false;
}

QString CatalogueStyleText(TCBDLayerStyle style) {
  switch (style) {
    case clsDielectric:
    case clsCore:
    case clsPrepreg: return u"dielectrics"_s;
    case clsStiffener: return u"stiffeners"_s;
    case clsSolderMask: return u"solder masks"_s;
    case clsCoverLay: return u"cover layers"_s;
    case clsConductor:
    case clsPlating:
    case clsThermal: return u"conductive materials"_s;
    case clsAdhesive:
    case clsAirGap:
    case clsOther: break;
  }
  return {};
}

QString CtiClassText(int32_t n) {
  switch (n) {
    case -1: return {};
    case 0: return u"0: ≥600"_s;
    case 1: return u"1: ≥400"_s;
    case 2: return u"2: ≥250"_s;
    case 3: return u"3: ≥175"_s;
    case 4: return u"4: ≥100"_s;
    case 5: return u"5: <100"_s;
    default: return u"≥"_s + IntToStr(n);
  }
}

namespace {

int32_t toIntOr(const QString& s, int32_t def) {
  return StrToIntDef(s.trimmed(), def);
}
// NaN, infinities and values of 1e9 or more become -1, "no class", because converting them to
// int32_t could overflow, which is undefined.
int32_t roundedCti(float cti) {
  return std::isfinite(cti) && std::fabs(cti) < 1e9 ? int32_t(Round(cti)) : -1;
}

}  // namespace

std::vector<CatalogueRow> CatalogueRows(const TCDMatls& matls, TCDMatlStyle function) {
  std::vector<CatalogueRow> rows;
  for (int32_t i = 0; i < matls.Count(); ++i) {
    const TCDMatl& m = matls.FItems[size_t(i)];
    if (m.Style != function) continue;
    CatalogueRow& row = rows.emplace_back();
    row.Group = m.SubStyle.isEmpty() ? u"(Group not specified)"_s : m.SubStyle;
    // This is the position in matls, not in rows: skipped materials leave gaps, and reordering
    // matls makes it point elsewhere.
    row.Index = i;
    row.Name = m.Name;
    if (m.Version < 2) {
      row.Manufacturer = m.Manuf.Name;
      const QString sheet = m.AttrValue(u"ipc_slash_sheet"_s);
      // A sheet of "0" counts as none; in version 2 the same case arrives as "/0" from SheetText.
      if (!sheet.isEmpty() && sheet != u"0") row.Sheets = sheet;
      row.TgMin = m.AttrValue(u"tg_min"_s);
      row.Dk = m.AttrValue(u"dk"_s);
      row.CTI = CtiClassText(toIntOr(m.AttrValue(u"cti"_s), -1));
      if (m.HasAddl(u"halogen_free"_s)) row.HalFree = u"yes"_s;
    } else {
      row.Manufacturer = m.Manufacturer;
      const QString sheets = m.Attr.SheetText();
      if (!sheets.isEmpty() && sheets != u"/0") row.Sheets = sheets;
      if (m.Attr.TgMin > 0) row.TgMin = IntToStr(m.Attr.TgMin);
      if (m.Attr.Dk > 0) row.Dk = FormatFloat(u"0.0##"_s, m.Attr.Dk, userFormat());
      row.CTI = CtiClassText(roundedCti(m.Attr.CTI));
      // A version-2 material holds its additional data as one text in the first element, so this
      // searches inside it, where version 1 looks for a whole element.
      if (!m.Addl.isEmpty() && m.Addl.first().contains(u"halogen"_s, Qt::CaseInsensitive)) row.HalFree = u"yes"_s;
    }
    row.Remarks = m.Remark;
    row.Hint = m.DetailText();
  }
  return rows;
}

TCBDMatl CatalogueMatlRec(const TCDMatl& m, TCBDLayerStyle style) {
  TCBDMatl rec;
  rec.Active = true;
  rec.Name = m.Name;
  rec.Tg = 0;
  const bool dielectric = style == clsDielectric || style == clsCore || style == clsPrepreg;
  const bool mask = style == clsSolderMask || style == clsCoverLay;
  int32_t c = 0;
  if (m.Version < 2) {
    rec.Manuf = m.Manuf.Name;
    rec.HalFree = m.HasAddl(u"halogen_free"_s);
    if (dielectric) {
      // Several values arrive sorted as text and joined by commas: 21 and 126 come as "126,21", so
      // the record gets "4101/126". Quotes are removed because they would make the number test
      // fail, and a sheet that is no number leaves IPC unset.
      const QString first = m.AttrValue(u"ipc_slash_sheet"_s).section(u',', 0, 0).remove(u'"').trimmed();
      int32_t n = 0;
      if (TryStrToInt(first, n)) rec.IPC = (m.Flex ? u"4103/"_s : u"4101/"_s) + first;
    } else if (mask) {
      const QString cls = m.AttrValue(u"ipc_sm_840_class"_s);
      rec.IPC = u"SM-840/"_s + (cls.isEmpty() ? u"T"_s : cls);
    }
    rec.Tg = toIntOr(m.AttrValue(u"tg_min"_s), 0);
    // A missing class is no class: reading it as 0 would claim the best tracking class, 600 V.
    c = toIntOr(m.AttrValue(u"cti"_s), -1);
  } else {
    rec.Manuf = m.Manufacturer;
    rec.HalFree = !m.Addl.isEmpty() && m.Addl.first().contains(u"halogen_free"_s, Qt::CaseInsensitive);
    // Standard 4101 with sheets 21 and 126 gives "4101/21/126"; unlike version 1, every sheet is
    // kept.
    if (dielectric && !m.Attr.IpcSheet.empty())
      rec.IPC = (m.Attr.IpcStd > 0 ? IntToStr(m.Attr.IpcStd) : QString()) + m.Attr.SheetText();
    else if (mask)
      rec.IPC = u"SM-840/"_s + (m.Attr.IpcSm.isEmpty() ? u"T"_s : m.Attr.IpcSm);
    rec.Tg = m.Attr.TgMin;
    c = roundedCti(m.Attr.CTI);
  }
  // Classes 0 to 4 become their lower voltage limit, so 2 gives 250. Values from 6 up are taken as
  // volts already, so 175 stays 175. Class 5 has no lower limit and gives 0, as does -1.
  static const int32_t kVolts[] = {600, 400, 250, 175, 100};
  rec.CTI = c >= 0 && c <= 4 ? kVolts[c] : c >= 6 ? c : 0;
  return rec;
}
