// The tab-separated lists of the component list: BOM, order list per supplier, placement groups,
// solder temperatures, placement list and item list.

#include "assembly/CompList.h"
#include "assembly/XlsWriter.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "platform/Codec1252.h"
#include "platform/NumberFormat.h"

#include <QBuffer>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

const QString kTab = QStringLiteral("\t");

// Alternates and suppliers are stored as name=value texts. An entry without an equals sign is all
// name.
QString nameOf(const QString& entry) {
  return entry.section(QLatin1Char('='), 0, 0);
}
// Only the first equals sign splits the entry, so "A=1=2" has the value "1=2". Without one the
// value is empty.
QString valueOf(const QString& entry) {
  const qsizetype eq = entry.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : entry.mid(eq + 1);
}

// The .xls writer unless a test puts another in; a list the format cannot hold produces no file.
CompList::SheetWriter& sheetWriterSlot() {
  // The static holds the one writer that setSheetWriter swaps and Report calls. The empty array
  // returned on EXlsWriteError becomes a null result in Report.
  static CompList::SheetWriter writer = [](const QList<QStringList>& cells) {
    try {
      return XlsWriter::Write(cells);
    } catch (const EXlsWriteError&) {
      return QByteArray();
    }
  };
  return writer;
}

}  // namespace

// Codes 0 and 1 are the non-PnP and PnP states on top; adding csBotOffset gives 4 and 5 on the
// bottom. A bottom part marked do not place has 4 + 2 = 6, so it adds nothing to quantities or
// designator lists, and neither do fiducial marks.
bool CompList::counted(const CompListRow& r) const {
  return r.code1 == 0 || r.code1 == 1 || r.code1 == 4 || r.code1 == 5;
}

// The list is cleared here because the helpers only append to it. An unknown mode therefore leaves
// it empty as well as returning 0.
int CompList::BOM(int mode, QStringList& list) const {
  list.clear();
  switch (mode) {
    case 0:
      return listComponents(list);
    case 1:
      return listSuppliers(list);
    case 2:
      return listPlacementGroups(list);
    case 3:
      return listSolderTemps(list);
    case 10:
      return listPlacement(list);
    case 11:
      return listItems(list);
    default:
      return 0;
  }
}

// The supplier columns are only known after all components have been visited, so the lines are
// collected apart and the header is built last. A component whose instances are all uncounted
// still gets its line, with quantity 0.
int CompList::listComponents(QStringList& list) const {
  QStringList suppliers;       // column names as first met
  QHash<QString, int> column;  // lower-case name to its column
  QStringList lines;
  for (const CompListRow& r : fRows) {
    // This drops instance rows, which have no sub-rows, before the code below treats what is left
    // as a component. A class without components gets no heading either.
    if (r.children.isEmpty()) continue;
    if (r.kind == CompRowKind::Class) {
      lines << QString() << kTab + r.caption;
      continue;
    }
    const TQelFeComponent& c = *r.comp;
    int qty = 0;
    QStringList des;
    for (int k : r.children)
      if (counted(Row(k))) {
        ++qty;
        des << Row(k).caption;
      }
    QStringList alts;
    for (const QString& a : c.Alts())
      alts << QLatin1Char('[') + nameOf(a) + QStringLiteral(": ") + valueOf(a) + QLatin1Char(']');
    QStringList cells = {QString::number(c.ID()),
                         QString::number(qty),
                         c.ManufPN(),
                         c.ManufName(),
                         alts.join(QLatin1Char(' ')),
                         c.Value(),
                         c.PkgName(),
                         c.PkgDescr(),
                         des.join(QLatin1Char(' '))};
    if (!c.Suppliers().isEmpty()) {
      QHash<int, QString> sku;
      for (const QString& s : c.Suppliers()) {
        // Columns are matched by lower-case name, so two spellings of a supplier share one column,
        // titled with the spelling met first.
        const QString key = nameOf(s).toLower();
        auto it = column.constFind(key);
        if (it == column.cend()) {
          it = column.insert(key, int(suppliers.size()));
          suppliers << nameOf(s);
        }
        // If a component names the same supplier twice, its first SKU stays.
        if (!sku.contains(*it)) sku.insert(*it, valueOf(s));
      }
      // A line reaches only as far as the columns known at that moment. If the first component has
      // supplier A and the second has only B, the first line has 10 cells and the second 11, with
      // A's cell empty. Suppliers met later leave the earlier lines shorter than the header.
      for (int k = 0; k < suppliers.size(); ++k) cells << sku.value(k);
    }
    lines << cells.join(kTab);
  }
  QString header = QStringLiteral(
      "ID\tQty\tManuf Part #\tManufacturer\tAlternate "
      "MPNs\tValue\tPackage\tDescription\tDesignators");
  for (const QString& s : suppliers) header += kTab + s + QStringLiteral(" SKU");
  list << header << lines;
  return 9 + int(suppliers.size());
}

// A component is listed once under each of its supplier entries, or under the unspecified heading
// if it has none. Quantity 0 does not leave it out.
int CompList::listSuppliers(QStringList& list) const {
  list << QStringLiteral("ID\tSKU\tQty\tManuf Part #\tManufacturer\tValue\tPackage\tDescription");
  QStringList names;
  QHash<QString, QStringList> groups;  // lower-case name to its lines
  QStringList unspecified;
  for (const CompListRow& r : fRows) {
    if (r.kind != CompRowKind::Component) continue;
    const TQelFeComponent& c = *r.comp;
    int qty = 0;
    for (int k : r.children) qty += counted(Row(k)) ? 1 : 0;
    auto line = [&](const QString& sku) {
      return QStringList{QString::number(c.ID()),
                         sku,
                         QString::number(qty),
                         c.ManufPN(),
                         c.ManufName(),
                         c.Value(),
                         c.PkgName(),
                         c.PkgDescr(),
                         QString()}
          .join(kTab);
    };
    if (c.Suppliers().isEmpty()) unspecified << line(QString());
    for (const QString& s : c.Suppliers()) {
      const QString key = nameOf(s).toLower();
      if (!groups.contains(key)) names << nameOf(s);
      groups[key] << line(valueOf(s));
    }
  }
  // The names keep the order and spelling of their first appearance; lower-casing them again finds
  // the key under which the lines were gathered.
  for (const QString& n : names) list << QString() << kTab + n << groups.value(n.toLower());
  // This heading is written even when no component belongs under it.
  list << QString() << QStringLiteral("\tUnspecified supplier") << unspecified;
  return 8;
}

// The eight cells must stay in the order of the header in listPlacementGroups. A height of zero or
// less is shown as an empty cell.
QString CompList::placementLine(const CompListRow& r) const {
  const TQelFeComponent& c = *r.comp;
  return QStringList{QString::number(c.ID()),
                     c.Des(),
                     c.Location().AsText(),
                     c.Rotation(),
                     c.ManufPN().trimmed(),
                     c.Height() > 0 ? FormatFloat(QStringLiteral("0.0"), c.Height()) : QString(),
                     c.SldrText(),
                     (c.Value() + QLatin1Char(' ') + c.PkgName()).trimmed()}
      .join(kTab);
}

int CompList::listPlacementGroups(QStringList& list) const {
  list << QStringLiteral("ID\tDes\tLocation\tRotation\tMPN\tHt (mm)\tMax solder temp\tDescription");
  static const char* const titles[] = {
      "\tTop side PnP components", "\tBottom side PnP components", "\tTop side non-PnP components",
      "\tBottom side non-PnP components", "\t\"Do not place\" components"};
  QStringList groups[5];
  // Rows are taken in flat order, which is the order the groups keep.
  for (const CompListRow& r : fRows) {
    if (r.kind != CompRowKind::Instance) continue;
    const TQelFeComponent& c = *r.comp;
    // The index follows the order of the titles: DNP wins over everything else, then PnP starts at
    // 0 and non-PnP at 2, and the side is added. A non-PnP part on the bottom gives 2 + 1 = 3. The
    // counted test is not applied, so each instance row lands in one of the groups.
    const int g = c.DNP() ? 4 : (c.PnP() ? 0 : 2) + r.side;
    groups[g] << placementLine(r);
  }
  for (int g = 0; g < 5; ++g)
    if (!groups[g].isEmpty()) list << QString() << QString::fromUtf8(titles[g]) << groups[g];
  return 8;
}

int CompList::listSolderTemps(QStringList& list) const {
  list << QStringLiteral("ID\tMax solder temp\tDesignator\tLocation\tDescription");
  struct Entry {
    int side;
    QStringList key;  // SldrText, designator, location, description, ID
    QString line;
  };
  std::vector<Entry> entries;
  for (const CompListRow& r : fRows) {
    // A temperature of zero or less means that none is specified.
    if (r.kind != CompRowKind::Instance || r.comp->SldrTemp() <= 0) continue;
    const TQelFeComponent& c = *r.comp;
    const QString descr =
        (c.ManufPN().trimmed() + QLatin1Char(' ') + c.Value() + QLatin1Char(' ') + c.PkgName())
            .trimmed();
    const QString id = QString::number(c.ID());
    entries.push_back(
        {r.side,
         {c.SldrText(), c.Des(), c.Location().AsText(), descr, id},
         QStringList{id, c.SldrText(), c.Des(), c.Location().AsText(), descr}.join(kTab)});
  }
  if (entries.empty()) {
    list << QStringLiteral("\tNone of the components have a maximum solder temperature specified");
    return 5;
  }
  // Top comes before bottom; within a side the key texts decide in turn, without regard to case.
  // Entries equal in all of them keep the flat order of the rows.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.side != b.side) return a.side < b.side;
    for (int k = 0; k < a.key.size(); ++k)
      if (const int c = a.key.at(k).compare(b.key.at(k), Qt::CaseInsensitive)) return c < 0;
    return false;
  });
  // Starting at -1 makes the first entry write its side heading, while the blank line is written
  // only between two sides.
  int side = -1;
  for (const Entry& e : entries) {
    if (e.side != side) {
      if (side >= 0) list << QString();
      side = e.side;
      list << (side ? QStringLiteral("\tBottom side") : QStringLiteral("\tTop side"));
    }
    list << e.line;
  }
  return 5;
}

int CompList::listPlacement(QStringList& list) const {
  QStringList rows;
  for (const CompListRow& r : fRows) {
    if (r.kind != CompRowKind::Instance) continue;
    const TQelFeComponent& c = *r.comp;
    double rot = c.Rot();
    // Rotations near zero are set to 0 first, because the bottom side would otherwise turn them
    // into 360. A bottom part at 90 degrees is listed as 270.
    if (std::fabs(rot) < 0.0001)
      rot = 0;
    else if (r.side == 1)
      rot = 360 - rot;
    // DNP replaces the side in this column only; the rotation above still follows the real side.
    const QString side = c.DNP() ? QStringLiteral("DNP")
                                 : (r.side ? QStringLiteral("Bottom") : QStringLiteral("Top"));
    const QString descr =
        QStringList{c.ManufPN().trimmed(), c.Value(), c.PkgName(), c.PkgDescr()}.join(
            QLatin1Char(' '));
    // Coordinates go from nanometres to millimetres with one to four decimals, so 12500000 becomes
    // 12.5.
    rows << QStringList{c.Des(),
                        FormatFloat(QStringLiteral("0.0###"), c.Location().X / 1e6),
                        FormatFloat(QStringLiteral("0.0###"), c.Location().Y / 1e6),
                        FormatFloat(QStringLiteral("0"), rot),
                        side,
                        c.Height() > 0 ? FormatFloat(QStringLiteral("0.0"), c.Height()) : QString(),
                        descr}
                .join(kTab);
  }
  // Each row begins with its designator, so comparing whole rows sorts by designator first. The
  // item numbers are added only after the sort, to run from 1 in the final order.
  std::stable_sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  list << QStringLiteral("Item\tDes\tX (mm)\tY (mm)\tRot (° CCW)\tSide\tHt (mm)\tDescription");
  for (int i = 0; i < rows.size(); ++i) list << QString::number(i + 1) + kTab + rows.at(i);
  return 8;
}

int CompList::listItems(QStringList& list) const {
  list << QStringLiteral(
      "Item\tManuf Part #\tManufacturer\tDescription\tQty\tDesignators\tMounting");
  int item = 0;
  for (const CompListRow& r : fRows) {
    if (r.kind != CompRowKind::Component) continue;
    QStringList des;
    for (int k : r.children)
      if (counted(Row(k))) des << Row(k).caption;
    // Skipping before the counter is raised keeps the item numbers without gaps.
    if (des.isEmpty()) continue;
    const TQelFeComponent& c = *r.comp;
    const QString descr =
        (c.Value() + QLatin1Char(' ') + c.PkgName() + QLatin1Char(' ') + c.PkgDescr()).trimmed();
    list << QStringList{QString::number(++item),
                        c.ManufPN(),
                        c.ManufName(),
                        descr,
                        QString::number(des.size()),
                        des.join(QLatin1Char(',')),
                        c.Mnt()}
                .join(kTab);
    // An alternate gets a line of its own below the item. The empty first cell and the four
    // closing tabs bring it to the seven columns of the header, with the part number from the
    // value and the manufacturer from the name.
    for (const QString& a : c.Alts())
      list << kTab + valueOf(a) + kTab + nameOf(a) + QStringLiteral("\t\t\t\t");
  }
  return 7;
}

// After the swap the parameter holds the former writer, which is returned so that the caller can
// put it back.
CompList::SheetWriter CompList::setSheetWriter(SheetWriter writer) {
  std::swap(sheetWriterSlot(), writer);
  return writer;
}

// Works on a temporary CompList filled from the step, so no existing list, filter or focus is
// touched.
std::unique_ptr<QBuffer> CompList::Report(TQelStepItem& step, int mode, int fmt) {
  if ((mode != 10 && mode != 11) || (fmt != 0 && fmt != 1)) return nullptr;
  CompList tree;
  tree.Populate(step);
  if (tree.Count() == 0) return nullptr;
  QStringList lines;
  tree.BOM(mode, lines);
  // One line is the header alone, which means that no row qualified.
  if (lines.size() <= 1) return nullptr;
  QByteArray bytes;
  if (fmt == 0) {
    bytes = Codec1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  } else {
    if (!sheetWriterSlot()) return nullptr;
    QList<QStringList> cells;
    // Splitting keeps empty cells, so the values stay under their headers.
    for (const QString& l : lines) cells << l.split(QLatin1Char('\t'));
    bytes = sheetWriterSlot()(cells);
    if (bytes.isEmpty()) return nullptr;
  }
  auto stream = std::make_unique<QBuffer>();
  // The data goes in before opening, because QBuffer ignores setData while it is open.
  stream->setData(bytes);
  stream->open(QIODevice::ReadWrite);
  return stream;
}
