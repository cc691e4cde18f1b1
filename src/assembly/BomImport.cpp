/*
 * Turns a grid of BOM cells, whose row 0 names the kind of each column, into component data on a
 * board's top and bottom layers. BuildParsedBom reads Source and Options and rebuilds Parsed along
 * with the lists behind the warning captions; the checks and ApplyBom then work from Parsed, so
 * they show the last build and not later edits to the data rows of Source. LoadSettings writes the
 * stored mapping into row 0 of Source and the stored options into Options, so it belongs before a
 * build; SaveSettings reads the same two back.
 */
#include "assembly/BomImport.h"

#include "board/QelFeComponent.h"
#include "platform/CommaText.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <QHash>
#include <QSet>

#include <algorithm>

// The index is the parsed column number used as a bare literal below (1 designator, 8 DNP, 12
// supplier SKU), and kParsedBomKeys runs parallel to it. Moving an entry in one array alone would
// store a mapping under another column's key.
const std::array<const char*, 15> kParsedBomNames = {"",
                                                     "Designator",
                                                     "Manuf part #",
                                                     "Manufacturer",
                                                     "Value",
                                                     "Package",
                                                     "Description",
                                                     "Mounting",
                                                     "DNP",
                                                     "Height",
                                                     "Additional info",
                                                     "Supplier name",
                                                     "Supplier SKU",
                                                     "Alternate MPN",
                                                     "Alternate manuf"};
const std::array<const char*, 15> kParsedBomKeys = {
    "",       "DesCol", "MPNCol",  "MfrCol",  "ValCol", "PkgCol",    "DescCol",  "MntCol",
    "DNPCol", "HtCol",  "AddlCol", "SuppCol", "SKUCol", "AltMPNCol", "AltMfrCol"};

namespace {

const QString kSection = QStringLiteral("BOMImport");
const QString kBar = QStringLiteral(" | ");
const QChar kNbsp(0x00A0);

const char* const kDnpWords[] = {"NM", "DNP", "DNI", "DNU"};
const char* const kDnpPhrases[] = {"Not Mounted", "Not Fitted", "Not Used", "Not Placed",
                                   "Not Inserted"};

QString clean(QString s) {
  return s.replace(kNbsp, u' ').trimmed();
}

// The short words must fill the whole cell, while the phrases may stand anywhere in it: "dnp" and
// "Not fitted on this variant" both match, but "DNP123" does not.
bool looksDnp(const QString& cell) {
  for (const char* w : kDnpWords)
    if (cell.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
  for (const char* p : kDnpPhrases)
    if (cell.contains(QLatin1String(p), Qt::CaseInsensitive)) return true;
  return false;
}

// With no do-not-place text every non-empty DNP cell used to count, "No" included; now only a
// do-not-place word or a plain yes marks the part.
bool clearYes(const QString& v) {
  for (const char* y : {"Yes", "True", "1", "X"})
    if (v.compare(QLatin1String(y), Qt::CaseInsensitive) == 0) return true;
  return looksDnp(v);
}

const char* const kMounts[] = {"SMD", "TH", "None"};

}  // namespace

TQelPoint NewComponentCorner(TQelPoint sw, const TCompLayers& lays) {
  if (sw.X != INT32_MAX) return sw;
  TQelPoint corner(0, 0);
  bool first = true;
  for (TQelLayerItem* l : {lays.Top, lays.Bottom}) {
    // An emptied layer's box is the cleared one, far beyond any board.
    if (!l || l->HasNoFeatures()) continue;
    const TQelBox b = l->CalculateBoundingBox(false);
    // West and south are minimised apart, so the corner may lie on neither box: lower-left points
    // (5, 20) and (10, 3) give (5, 3). The first usable box is taken whole, because comparing it
    // with the initial (0, 0) would hide a box that lies at positive coordinates.
    corner = first ? b.SW() : TQelPoint(std::min(corner.X, b.W), std::min(corner.Y, b.S));
    first = false;
  }
  return corner;
}

int BomImport::SourceColumnOf(int parsedCol) const {
  if (parsedCol < 1 || parsedCol > 14 || Source.rowCount() == 0) return -1;
  const QString name = QLatin1String(kParsedBomNames[size_t(parsedCol)]);
  for (int c = 1; c < Source.cells.at(0).size(); ++c)
    if (Source.cell(0, c).compare(name, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

void BomImport::BuildParsedBom() {
  Parsed.clear();
  QStringList header;
  for (const char* n : kParsedBomNames) header << QString::fromLatin1(n);
  // Parsed ends with one blank row that is filled in place; a further blank is appended once it
  // has content. Code that walks Parsed must therefore skip a row of empty cells.
  Parsed << header << QStringList(15, QString());
  NoDesignatorRows.clear();
  DnpSuspects.clear();
  TooLargeRanges.clear();

  // The kind of every source column, by parsed column.
  const int colCount = Source.colCount();  // counted once: the grid measures its rows for it
  // SourceColumnOf finds just the first column of a kind, whereas feeds lets several columns
  // supply one parsed column: two Value columns holding 10k and 1% end up as "10k 1%". 0 means the
  // column feeds nothing.
  QList<int> feeds(colCount, 0);
  for (int c = 1; c < colCount; ++c)
    for (int g = 1; g <= 14; ++g)
      if (Source.cell(0, c).compare(QLatin1String(kParsedBomNames[size_t(g)]),
                                    Qt::CaseInsensitive) == 0)
        feeds[c] = g;
  const int desCol = SourceColumnOf(1);
  const bool mountMapped = SourceColumnOf(7) >= 0;
  const QString ignore = Options.Ignore.trimmed();
  const QString dnpText = Options.DNPText.trimmed();

  for (int r = Options.Hdr + 1; r < Source.rowCount(); ++r) {
    const QStringList& row = Source.cells.at(r);
    const QString rowText = clean(row.join(u'\n'));
    if (rowText.isEmpty()) continue;
    if (!ignore.isEmpty() &&
        rowText.startsWith(Source.cell(r, 0) + u'\n' + ignore, Qt::CaseInsensitive))
      continue;

    const QString desCell = desCol >= 0 ? clean(Source.cell(r, desCol)) : QString();
    QStringList list;
    // The separator becomes a line break before the spaces are removed; the other order would lose
    // a space used as the separator. Line breaks already in the cell split it as well.
    auto splitWith = [&](const QString& sep) {
      QString s = desCell;
      s.replace(sep, QStringLiteral("\n"));
      s.remove(u' ');
      list = s.split(u'\n', Qt::SkipEmptyParts);
    };
    if (!Options.DesSep.isEmpty()) {
      splitWith(Options.DesSep);
    } else {
      list = desCell.split(u'\n', Qt::SkipEmptyParts);
      // A comma or semicolon takes precedence over a space: in "R1, R2" the character offered is
      // the comma, not the blank after it.
      const qsizetype punct = std::max(desCell.lastIndexOf(u','), desCell.lastIndexOf(u';'));
      const qsizetype at = punct >= 0 ? punct : desCell.lastIndexOf(u' ');
      if (at >= 0 && !SeparatorAsked) {
        // Set before the answer is known, so a No is not followed by the same question for later
        // rows or rebuilds; those cells are then split at line breaks alone. After a Yes,
        // Options.DesSep is set and later rows take the branch above.
        SeparatorAsked = true;
        const QChar ch = desCell.at(at);
        const QString name = ch == u' '   ? QStringLiteral("space")
                             : ch == u',' ? QStringLiteral("comma")
                                          : QStringLiteral("semicolon");
        if (AskYesNo(QStringLiteral("The value in the designator column appears to have ") + name +
                     QStringLiteral(
                         " as a separator. Do you wish to use this character as a separator?"))) {
          Options.DesSep = QString(ch);
          splitWith(Options.DesSep);
        }
      }
    }
    if (!Options.Hyphen) {
      // ExpandDesignatorRanges looks for a hyphen, so R1..R3 is rewritten as R1-R3 first. It edits
      // list in place; a range it returns as too large stays in list as a single designator.
      for (QString& d : list) d.replace(QLatin1String(".."), QLatin1String("-"));
      TooLargeRanges << ExpandDesignatorRanges(list);
    }

    if (list.isEmpty()) {
      bool any = false;
      // Part number, manufacturer, description and value count as part data; a row that has, say,
      // just a package is dropped without being reported.
      for (int g : {2, 3, 6, 4}) {
        const int c = SourceColumnOf(g);
        if (c >= 0 && !clean(Source.cell(r, c)).isEmpty()) any = true;
      }
      if (any)
        NoDesignatorRows << (Source.cell(r, 0).isEmpty() ? QString::number(r) : Source.cell(r, 0));
      continue;
    }
    for (const QString& d : list) {
      // A reference into Parsed: the append at the end of this loop body may move the rows, so out
      // must not be used after it.
      QStringList& out = Parsed.last();
      out[1] = d.trimmed();
      if (!mountMapped) {
        const bool conn = d.startsWith(u'J', Qt::CaseInsensitive) ||
                          d.startsWith(u'P', Qt::CaseInsensitive) ||
                          d.startsWith(QLatin1String("CN"), Qt::CaseInsensitive);
        const int m = conn ? Options.ConnMnt : Options.MntDef;
        if (m == 0 || m == 1) out[7] = QLatin1String(kMounts[m]);
      }
      for (int c = 1; c < colCount; ++c) {
        const int g = feeds[c];
        if (g < 2) continue;
        const QString v = clean(Source.cell(r, c));
        if (g == 8) {
          // A configured text is matched as a prefix: "DNP" accepts "dnp, option". Nothing here
          // resets the cell, so with several DNP columns one match is enough.
          if (dnpText.isEmpty() ? clearYes(v)
                                : (!v.isEmpty() && v.startsWith(dnpText, Qt::CaseInsensitive)))
            out[8] = QStringLiteral("True");
          continue;
        }
        if (g == 12 || g == 13) {
          const int partner = g == 12 ? 11 : 14;
          const QString sep = g == 12 ? Options.SKUSep : Options.AltSep;
          // Columns 12 and 13 hold the values whose names belong in 11 and 14. When no column is
          // mapped for the names, one cell may carry both in turn: with a comma separator,
          // "A,1,B,2" becomes names "A | B" and values "1 | 2", and a last item without a partner
          // is dropped. A cell with fewer than two items is kept as a plain value.
          if (SourceColumnOf(partner) < 0 && !sep.isEmpty()) {
            const QStringList items = v.split(sep);
            if (items.size() >= 2) {
              QStringList names, values;
              for (qsizetype k = 0; k + 1 < items.size(); k += 2)
                names << items.at(k), values << items.at(k + 1);
              out[g] = values.join(kBar);
              out[partner] = names.join(kBar);
              continue;
            }
          }
          QString w = v;
          if (!sep.isEmpty()) w.replace(sep, kBar);
          if (!w.isEmpty()) out[g] = out[g].isEmpty() ? w : out[g] + kBar + w;
        } else {
          QString w = v;
          const QString sep = g == 11 ? Options.SKUSep : g == 14 ? Options.AltSep : QString();
          if (!sep.isEmpty()) w.replace(sep, kBar);
          // Supplier and alternate names are lists, so further columns are joined with the bar
          // that AddPairs splits on; ordinary text is joined with a space.
          const QString joint = g == 11 || g == 14 ? kBar : QStringLiteral(" ");
          if (!w.isEmpty()) out[g] = out[g].isEmpty() ? w : out[g] + joint + w;
        }
        // A separator at the end of the source cell, as in "A;B;", would otherwise leave a
        // dangling bar after B.
        if (out[g].endsWith(kBar)) out[g].chop(kBar.size());
      }
      if (!out.mid(1).join(QString()).isEmpty()) Parsed << QStringList(15, QString());
    }
  }
  // Alert ticks go by row index in Parsed, so a rebuild clears them rather than leave them on
  // other components.
  Checked = QList<bool>(Parsed.size(), false);

  QSet<QString> seen;
  for (int i = 1; i < Parsed.size(); ++i) {
    const QStringList& p = Parsed.at(i);
    if (!p.at(8).isEmpty() || p.at(1).isEmpty()) continue;
    for (int g : {4, 5, 6, 7, 9, 10})
      if (looksDnp(p.at(g))) {
        if (!seen.contains(p.at(1))) DnpSuspects << p.at(1), seen.insert(p.at(1));
        break;
      }
  }
  DnpSuspects.sort();
}

bool BomImport::OkEnabled() const {
  return !(Parsed.size() <= 2 && (Parsed.size() < 2 || Parsed.at(1).join(QString()).isEmpty()));
}

QString BomImport::NoDesignatorText() const {
  if (NoDesignatorRows.isEmpty()) return QString();
  return QStringLiteral("The following component row(s) do not have a designator: ") +
         NoDesignatorRows.join(u',') +
         QStringLiteral(". These rows will be ignored unless you add designator(s) in column ") +
         QString::number(SourceColumnOf(1));
}

QString BomImport::DnpText() const {
  if (DnpSuspects.isEmpty()) return QString();
  return QStringLiteral(
             "The following component(s) look like they should not be placed. Please enter "
             "\"True\" in "
             "the DNP column as necessary for: ") +
         joinCommaText(DnpSuspects);
}

bool BomImport::ValidateDesignators() const {
  if (SourceColumnOf(2) < 0 && SourceColumnOf(6) < 0) {
    ShowMsg(
        QStringLiteral(
            "You must specify at least one column for manufacturer part number and/or description"),
        MsgKind::Error);
    return false;
  }
  int missing = 0;
  QSet<QString> seen;
  QStringList dups;
  for (int i = 1; i < Parsed.size(); ++i) {
    const QStringList& p = Parsed.at(i);
    // Without this the blank last row would be counted as a component without a designator.
    if (p.mid(1).join(QString()).isEmpty()) continue;
    const QString d = p.at(1).trimmed();
    if (d.isEmpty()) {
      ++missing;
      continue;
    }
    // Case matters here, so R1 and r1 are distinct. dups holds a designator once however often it
    // recurs: R1, R1, R1, C2 is reported as one duplicate.
    if (seen.contains(d)) {
      if (!dups.contains(d)) dups << d;
    } else {
      seen.insert(d);
    }
  }
  if (missing == 0 && dups.isEmpty()) return true;
  dups.sort();
  QString msg = QStringLiteral("Each component must have a unique designator assigned.\r\n");
  if (missing)
    msg += QStringLiteral("There are %1 components without a designator.\r\n").arg(missing);
  if (!dups.isEmpty())
    msg += QStringLiteral("There are %1 duplicate designators.\r\n").arg(dups.size());
  if (!dups.isEmpty() && dups.size() <= 15)
    msg += QStringLiteral("They are:\r\n") + dups.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n");
  msg += QStringLiteral(
      "Please edit the text in the designator column cells to give each component a unique "
      "designator.");
  ShowMsg(msg, MsgKind::Error);
  return false;
}

bool BomImport::ConfirmMountStyle() const {
  if (SourceColumnOf(7) >= 0 || Options.MntDef == 0 || Options.MntDef == 1) return true;
  return AskYesNo(
      QStringLiteral("You have not specified a mounting style column or default mounting style. "
                     "Are you sure you want to save?"));
}

// Names and values are matched by position and stored as name=value: "A | B" with "1 | 2" adds A=1
// and B=2. Pairing stops at the shorter list, so a surplus name or value is not added.
void BomImport::AddPairs(const QString& names, const QString& values, QStringList& list) {
  const QStringList n = names.trimmed().split(kBar, Qt::SkipEmptyParts);
  const QStringList v = values.trimmed().split(kBar, Qt::SkipEmptyParts);
  if (n.isEmpty() || v.isEmpty()) return;
  for (qsizetype k = 0; k < std::min(n.size(), v.size()); ++k) list << n.at(k) + u'=' + v.at(k);
}

// Indexes the present components, then walks the parsed rows, updating the component with that
// designator or creating one, and finally reports what either side lacked. Repeated or absent
// designators are not refused here; that is left to ValidateDesignators.
QString BomImport::ApplyBom(TCompLayers& lays, TQelPoint corner) const {
  QString except = Options.EqExcept;
  except.remove(u' ');
  const QStringList exceptions = except.split(u',', Qt::SkipEmptyParts);

  // The components by designator, the top layer first, and every designator for the report.
  QHash<QString, TQelFeComponent*> byDesig;
  QStringList existing;
  QHash<QString, QList<int>> existingAt;  // lower-case designator to its places in existing
  for (TQelLayerItem* layer : {lays.Top, lays.Bottom}) {
    if (!layer) continue;
    for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
      const TQelListFeature& fs = layer->FSets.GetItem(s)->Features();
      for (qsizetype f = 0; f < fs.Count(); ++f)
        if (auto* c = dynamic_cast<TQelFeComponent*>(fs.GetItem(f))) {
          // The first component with a designator receives the data, top before bottom. existingAt
          // still records every place, so with two components R1 on the board and one BOM row for
          // R1, one of them is listed as not found.
          if (!byDesig.contains(c->Des())) byDesig.insert(c->Des(), c);
          existingAt[c->Des().toLower()] << int(existing.size());
          existing << c->Des();
        }
    }
  }
  QList<bool> matched(existing.size(), false);
  if (!lays.Top && !lays.Bottom) lays.ensure(false);

  constexpr int32_t kStep = 10000000;  // 10 mm
  // The first new component stands 10 mm left of the corner and the next ones climb in 10 mm
  // steps. Eleven fit in a column, at 0 to 100 mm; the twelfth starts another column 20 mm left of
  // the corner.
  TQelPoint free(corner.X - kStep, corner.Y);
  QStringList made;
  const int mntCol = SourceColumnOf(7);
  const QString smd = Options.SMDText, pth = Options.PTHText;
  for (int i = 1; i < Parsed.size(); ++i) {
    const QStringList& p = Parsed.at(i);
    if (p.mid(1).join(QString()).isEmpty()) continue;
    const QString d = p.at(1).trimmed();
    // The lookup respects case: a row r1 does not update a component R1 but makes a new one, and
    // both appear in the report.
    TQelFeComponent* c = byDesig.value(d);
    if (c) {
      QList<int>& at = existingAt[d.toLower()];
      if (!at.isEmpty()) matched[at.takeFirst()] = true;
    } else {
      // The layer takes ownership, while the raw pointer is kept for the setters below and for
      // byDesig, where a later row with the same designator finds it instead of creating a second
      // component.
      auto owned = std::make_unique<TQelFeComponent>(free);
      c = owned.get();
      (lays.Top ? lays.Top : lays.Bottom)->AddFeature(std::move(owned));
      c->SetBot(!lays.Top);
      c->SetDes(d);
      byDesig.insert(d, c);
      made << d;
      free.Y += kStep;
      if (int64_t(free.Y) > int64_t(corner.Y) + 10 * kStep) {
        free.X -= kStep;
        free.Y = corner.Y;
      }
    }
    c->SetManufPN(p.at(2));
    c->SetManufName(p.at(3));
    c->SetValue(p.at(4));
    c->SetPkgName(p.at(5));
    c->SetPkgDescr(p.at(6));
    const QString m = p.at(7);
    // Without a mounting column the cell can hold the SMD or TH that BuildParsedBom wrote from the
    // defaults. With one, the cell must equal the user's own text; the isEmpty tests matter
    // because an empty text would otherwise equal an empty cell and mark the part SMD.
    if (mntCol < 0)
      c->SetMnt(m == QLatin1String("SMD") || m == QLatin1String("TH") ? m : QString());
    else if (!smd.isEmpty() && m.compare(smd, Qt::CaseInsensitive) == 0)
      c->SetMnt(QStringLiteral("SMD"));
    else if (!pth.isEmpty() && m.compare(pth, Qt::CaseInsensitive) == 0)
      c->SetMnt(QStringLiteral("TH"));
    else
      c->SetMnt(QString());
    c->SetDNP(p.at(8).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    QString h = p.at(9).trimmed();
    float height = 0;
    if (!h.isEmpty()) {
      h.replace(u',', u'.');
      // Cuts the text after its last numeric character to drop a unit: "1,5 mm" becomes "1.5 mm",
      // then "1.5". Text that still does not convert leaves the height at 0.
      qsizetype last = -1;
      for (qsizetype k = 0; k < h.size(); ++k)
        if (QStringLiteral("0123456789.-+").contains(h.at(k))) last = k;
      double v = 0;
      if (last >= 0 && TryStrToFloat(h.left(last + 1), v) && std::isfinite(v)) height = float(v);
    }
    c->SetHeight(height);
    c->SetOriginal((c->Original() + u' ' + p.at(10)).trimmed());
    c->GuessStyle();
    const bool eq =
        (Options.EqCap && c->Style() == csCap) || (Options.EqRes && c->Style() == csRes);
    // Once is enough: a second import of the same list would repeat the line.
    if (eq && !exceptions.contains(d, Qt::CaseInsensitive) &&
        !c->Alts().contains(QStringLiteral("Any=Equivalent or better")))
      c->Alts() << QStringLiteral("Any=Equivalent or better");
    if (Options.Alerts && i < Checked.size() && Checked.at(i)) c->SetAlert(true);
    AddPairs(p.at(11), p.at(12), c->Suppliers());
    AddPairs(p.at(14), p.at(13), c->Alts());
  }

  QString report;
  QStringList left;
  for (int k = 0; k < existing.size(); ++k)
    if (!matched.at(k)) left << existing.at(k);
  if (!left.isEmpty())
    report =
        QStringLiteral(
            "The following component designators were not found in the imported BOM data:\r\n") +
        left.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n\r\n");
  if (!made.isEmpty())
    report +=
        QStringLiteral(
            "The following designators in the imported BOM data were not found among existing "
            "components:\r\n") +
        made.join(QStringLiteral("\r\n"));
  return report.trimmed();
}

void BomImport::LoadSettings(TIniFile& ini) {
  // The older layout kept up to three value, description and additional-info columns apart.
  if (ini.ReadInteger(kSection, QStringLiteral("Val2Col"), -1) >= 0 ||
      ini.ReadInteger(kSection, QStringLiteral("D1Col"), -1) >= 0 ||
      ini.ReadInteger(kSection, QStringLiteral("Add1Col"), -1) >= 0) {
    // Folds up to three old column numbers into one comma list: ValCol=3 and Val2Col=5 become
    // ValCol=3,5. The other old keys are deleted, so the test above fails on the next load. ValCol
    // is both an old and a new name, which is why it alone is removed when no positive column was
    // found.
    const struct {
      const char* key;
      const char* olds[3];
      bool deleteWhenNone;
    } groups[] = {{"ValCol", {"ValCol", "Val2Col", "Val3Col"}, true},
                  {"DescCol", {"D1Col", "D2Col", "D3Col"}, false},
                  {"AddlCol", {"Add1Col", "Add2Col", "Add3Col"}, false}};
    for (const auto& g : groups) {
      QStringList cols;
      for (const char* o : g.olds) {
        const int v = ini.ReadInteger(kSection, QString::fromLatin1(o), -1);
        if (v > 0) cols << QString::number(v);
      }
      for (const char* o : g.olds)
        if (QLatin1String(o) != QLatin1String(g.key))
          ini.DeleteKey(kSection, QString::fromLatin1(o));
      if (!cols.isEmpty())
        ini.WriteString(kSection, QString::fromLatin1(g.key), cols.join(u','));
      else if (g.deleteWhenNone)
        ini.DeleteKey(kSection, QString::fromLatin1(g.key));
    }
  }
  Options.Hdr = ini.ReadInteger(kSection, QStringLiteral("Hdr"), 0);
  Options.Ignore = ini.ReadString(kSection, QStringLiteral("CmtChar"), QString());
  for (int g = 1; g <= 14; ++g) {
    const QStringList entries =
        ini.ReadString(kSection, QString::fromLatin1(kParsedBomKeys[size_t(g)]), QString())
            .split(u',', Qt::SkipEmptyParts);
    for (const QString& e : entries) {
      int c = 0;
      // setCell pads row 0 up to the given column, so the bound keeps an absurd number in the INI
      // file from growing the grid.
      if (TryStrToInt(e.trimmed(), c) && c >= 1 && c < 4096) {
        if (Source.rowCount() == 0) Source.cells << QStringList();
        Source.setCell(0, c, QString::fromLatin1(kParsedBomNames[size_t(g)]));
      }
    }
    if (g == 7) {
      if (!entries.isEmpty()) {
        Options.SMDText = ini.ReadString(kSection, QStringLiteral("MntSMD"), QString());
        Options.PTHText = ini.ReadString(kSection, QStringLiteral("MntPTH"), QString());
      } else {
        Options.MntDef = qBound(0, ini.ReadInteger(kSection, QStringLiteral("MntDef"), 2), 2);
      }
    }
  }
  Options.DesSep = ini.ReadString(kSection, QStringLiteral("DesSep"), QString());
  Options.DNPText = ini.ReadString(kSection, QStringLiteral("DNPText"), QString());
  Options.SKUSep = ini.ReadString(kSection, QStringLiteral("SKUSep"), QString());
  Options.AltSep = ini.ReadString(kSection, QStringLiteral("AltSep"), QString());
}

// Covers the same keys as LoadSettings; Hyphen, ConnMnt, the equivalents options and Alerts are
// not stored.
void BomImport::SaveSettings(TIniFile& ini) const {
  ini.WriteInteger(kSection, QStringLiteral("Hdr"), Options.Hdr);
  ini.WriteString(kSection, QStringLiteral("CmtChar"), Options.Ignore);
  const int colCount = Source.colCount();  // the grid measures every row for it
  for (int g = 1; g <= 14; ++g) {
    QStringList cols;
    for (int c = 1; c < colCount; ++c)
      if (Source.cell(0, c) == QLatin1String(kParsedBomNames[size_t(g)]))
        cols << QString::number(c);
    const QString key = QString::fromLatin1(kParsedBomKeys[size_t(g)]);
    // Deleting the key of an unmapped kind keeps an earlier mapping from returning at the next
    // load.
    if (cols.isEmpty())
      ini.DeleteKey(kSection, key);
    else
      ini.WriteString(kSection, key, cols.join(u','));
    if (g == 7) {
      if (!cols.isEmpty()) {
        ini.WriteString(kSection, QStringLiteral("MntSMD"), Options.SMDText);
        ini.WriteString(kSection, QStringLiteral("MntPTH"), Options.PTHText);
      } else {
        ini.WriteInteger(kSection, QStringLiteral("MntDef"), Options.MntDef);
      }
    }
  }
  ini.WriteString(kSection, QStringLiteral("DesSep"), Options.DesSep);
  ini.WriteString(kSection, QStringLiteral("DNPText"), Options.DNPText);
  ini.WriteString(kSection, QStringLiteral("SKUSep"), Options.SKUSep);
  ini.WriteString(kSection, QStringLiteral("AltSep"), Options.AltSep);
}

void BomImport::EraseSettings(TIniFile& ini) {
  ini.EraseSection(kSection);
}
