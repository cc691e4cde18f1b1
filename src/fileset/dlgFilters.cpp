/*
 * Runs a modal dialog that switches link filters on and off and edits the user's own lists of file
 * suffixes and their layers. Two INI files are behind it: the configuration file keeps the check
 * marks, and the working copy of the shared filter set keeps one section per user filter. The
 * constructor refreshes the working copy when online and fills the list; selecting an entry turns
 * its stored lines into rows, and saving turns the rows back into a section. Saving or deleting
 * sets fChanged, which makes done post the copy and the destructor decide whether to keep it. The
 * first entry is fixed, so code that walks or edits the list treats index 0 apart.
 */
#include "fileset/dlgFilters.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmLumethZIV.h"
#include "fileset/LayerMenus.h"
#include "fileset/LinkFilterTables.h"
#include "geometry/QelLayers.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace {

constexpr int kKeyRole = Qt::UserRole;        // entry key; row layer ID
constexpr int kAddedRole = Qt::UserRole + 1;  // entry made while the dialog is open
const QString kSection = QStringLiteral("ImportFilters");

// A static inside a function exists from its first use, so a test can set the hook without
// depending on the order in which globals are built. An empty hook means the dialog runs normally.
std::function<int(TdlgFilters&)>& filtersHook() {
  static std::function<int(TdlgFilters&)> hook;
  return hook;
}

// The manager lists the built-ins in an order of its own; the tables come from the link filters.
struct ManagerEntry {
  const char* text;
  // Doubles as the key name in the configuration file. It has to contain "Tarnis_", because
  // IsBuiltInKey tells a built-in from a user filter by that text alone.
  const char* key;
  const char* configKey;  // the table's key; "" for the one that is always there
};
// The first entry must stay first: fillFilters checks it and takes away its check box, and
// SaveEnableFlags skips it by index.
constexpr ManagerEntry kBuiltIns[] = {
    {"Tarnis", "Tarnis_Brenvik", ""},
    {"Cadint", "Tarnis_Cadint", "Tarnis_Cadint"},
    {"Cadint 4.x", "Tarnis_Cadint4", "Tarnis_Cadint4"},
    {"Eagle", "Tarnis_Eagle", "Tarnis_Eagle"},
    {"Orcad", "Tarnis_Orcad", "Tarnis_Orcad"},
    {"Protel", "Tarnis_Protel", "Tarnis_Protel"},
    {"Proteus", "Tarnis_ProtGbr", "Tarnis_ProtGbr"},
    {"Proteus (old)", "Tarnis_Proteus", "Tarnis_Proteus"},
    {"Simple", "Tarnis_Simple", "Tarnis_Simple"},
};

// Finds the manager entry by key in any letter case, then the table whose ConfigKey equals the
// entry's configKey exactly. The result has the same "layer=suffix" lines as a section of the
// filter file, so FillRows reads both sources alike; layer 766 with suffix .abc gives "766=.abc".
// An unknown key gives an empty string.
QString builtInContent(const QString& key) {
  for (const ManagerEntry& e : kBuiltIns) {
    if (key.compare(QLatin1String(e.key), Qt::CaseInsensitive) != 0) continue;
    for (const TBuiltInLinkFilter& f : BuiltInLinkFilters()) {
      if (QLatin1String(f.ConfigKey) != QLatin1String(e.configKey)) continue;
      QStringList lines;
      for (size_t i = 0; i < f.Count; ++i)
        lines << QString::number(f.Lines[i].LayerID) + u'=' + QString::fromUtf8(f.Lines[i].Suffix);
      return lines.join(u'\n');
    }
  }
  return {};
}

// ID 0 stands for a row without a layer yet; SaveRows leaves such rows out.
QString layerCaption(int32_t id) {
  return id == 0 ? QStringLiteral("Not selected") : TQelLayerID(id).LayerName();
}

}  // namespace

// The tolerance is relative, so small and large scales are judged alike: 0.3937 matches 0.03937 *
// 10, and a deviation of up to one millionth of the value passes. Zero and negative numbers match
// nothing, as the candidates are all positive.
bool IsUsualDrillScale(double scale) {
  for (int k = -4; k <= 4; ++k) {
    const double p = std::pow(10.0, k);
    for (double base : {1.0, 25.4, 0.03937}) {
      const double v = base * p;
      if (std::fabs(scale - v) <= v * 1e-6) return true;
    }
  }
  return false;
}

QString DrillScaleText(float scale) {
  return QString::number(double(scale), 'g', 15).replace(u'.', userFormat().DecimalSeparator);
}

// Without an argument the global connection is used, and that may be null too, which is why later
// code asks online() before it uses fAccess.
TdlgFilters::TdlgFilters(TdmAccessZIV* access, QWidget* parent)
    : QDialog(parent), fAccess(access ? access : dmAccessZIV) {
  setWindowTitle(QStringLiteral("Link filter manager"));
  resize(640, 460);

  // This has to come before fillFilters, which lists the sections of the file written here. An
  // empty answer leaves an existing working copy in place, and offline the copy is used as it
  // stands. The text travels with "#NL#" for line breaks; done makes the reverse replacement.
  if (online()) {
    const QString text = TdmLumethZIV(*fAccess).GetImportFilters();
    if (!text.isEmpty()) {
      QFile::remove(FiltersIniPath());
      QFile file(FiltersIniPath());
      if (file.open(QIODevice::WriteOnly)) {
        file.write(QString(text).replace(QStringLiteral("#NL#"), QStringLiteral("\r\n")).toUtf8());
      }
    }
  }

  auto* lay = new QGridLayout(this);
  lay->addWidget(new QLabel(QStringLiteral("Available filters:")), 0, 0);
  lay->addWidget(new QLabel(QStringLiteral("Layer mapping:")), 0, 1);
  eltFilters = new QTreeWidget;
  eltFilters->setHeaderHidden(true);
  eltFilters->setRootIsDecorated(false);
  lay->addWidget(eltFilters, 1, 0);
  eltContent = new QTreeWidget;
  eltContent->setColumnCount(2);
  eltContent->setHeaderHidden(true);
  eltContent->setRootIsDecorated(false);
  eltContent->setColumnWidth(1, 150);
  // Editors are opened by RowKey alone, through editItem. With the usual triggers the tree would
  // also start edits of its own, including in the layer column, whose text is only a caption.
  eltContent->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without tracking, move events arrive only while a button is held, and the hand cursor over the
  // layer column would not follow the pointer.
  eltContent->setMouseTracking(true);
  // Two filters are needed because a scrolling view gets its key events itself, while mouse events
  // go to its viewport.
  eltContent->installEventFilter(this);
  eltContent->viewport()->installEventFilter(this);
  lay->addWidget(eltContent, 1, 1);

  pnl = new QWidget;
  auto* pl = new QHBoxLayout(pnl);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(new QLabel(QStringLiteral("Drill scale:")));
  edtScale = new QLineEdit(QStringLiteral("1"));
  pl->addWidget(edtScale);
  pl->addWidget(new QLabel(QStringLiteral("rotation:")));
  cmbRot = new QComboBox;
  cmbRot->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                    QStringLiteral("270")});
  pl->addWidget(cmbRot);
  chkMirror = new QCheckBox(QStringLiteral("Mirror"));
  pl->addWidget(chkMirror);
  lay->addWidget(pnl, 2, 1);
  Label5 = new QLabel(QStringLiteral(
      "Click on a substring and type Enter to edit.\r\nType enter again to move to the next row."));
  lay->addWidget(Label5, 3, 1);

  auto* buttons = new QHBoxLayout;
  btnNew = new QPushButton(QStringLiteral("New"));
  btnSave = new QPushButton(QStringLiteral("Save"));
  btnSaveAs = new QPushButton(QStringLiteral("Save as"));
  btnDelete = new QPushButton(QStringLiteral("Delete"));
  btnClose = new QPushButton(QStringLiteral("Close"));
  for (QPushButton* b : {btnNew, btnSave, btnSaveAs, btnDelete, btnClose}) {
    // Push buttons in a QDialog are auto-default, so Enter in the scale field would click one of
    // them. Enter is a working key in this dialog and must not trigger a command.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  lay->addLayout(buttons, 4, 0, 1, 2);

  // No exception leaves a slot: a file that cannot be written is told to the user.
  const auto guarded = [this](void (TdlgFilters::*command)()) {
    // The connection keeps this lambda after the constructor has ended, so it holds a copy of the
    // member pointer and not a reference to the parameter.
    return [this, command] {
      try {
        (this->*command)();
      } catch (const Exception& e) {
        ShowMsg(e.Message(), MsgKind::Error);
      } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
      }
    };
  };
  connect(btnNew, &QPushButton::clicked, this, guarded(&TdlgFilters::New));
  connect(btnSave, &QPushButton::clicked, this, guarded(&TdlgFilters::Save));
  connect(btnSaveAs, &QPushButton::clicked, this, guarded(&TdlgFilters::SaveAs));
  connect(btnDelete, &QPushButton::clicked, this, guarded(&TdlgFilters::Delete));
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(edtScale, &QLineEdit::editingFinished, this, &TdlgFilters::CheckScale);
  connect(eltFilters, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { SelectFilter(item); });
  // A check mark is stored at once, without waiting for Save. It does not set fChanged, as the
  // marks live in the local configuration file and are not part of what is posted. fFilling keeps
  // out the same signal when the code itself sets up an entry.
  connect(eltFilters, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) {
    if (fFilling) return;
    SaveEnableFlags();
    SelectFilter(eltFilters->currentItem());
  });

  buildLayerMenu();
  fillFilters();
  updateButtons();
}

TdlgFilters::~TdlgFilters() {
  // Offline the working copy is the only place the user's filters live until the next post, and
  // a failed post must not lose them either.
  if (online() && (!fChanged || fPosted)) QFile::remove(FiltersIniPath());
}

// Asked afresh at each use. If the session goes offline while the dialog is open, done skips the
// post and the destructor leaves the working copy on disk.
bool TdlgFilters::online() const { return fAccess && !fAccess->OfflineMode(); }

// A substring test in any letter case, applied to the key and not to the caption: "Tarnis_Eagle"
// is the key of the entry shown as "Eagle".
bool TdlgFilters::IsBuiltInKey(const QString& key) {
  return key.contains(QLatin1String("Tarnis_"), Qt::CaseInsensitive);
}

void TdlgFilters::buildLayerMenu() {
  // The first callback gives the picked layer to the current row, so the clicked row must be made
  // current before the menu opens; eventFilter sees to that. The second one gives some entries a
  // background colour according to their layer ID.
  popLayer = new TGerberMenu(
      this, [this](QAction* entry) { SetRowLayer(entry->data().toInt()); },
      [](QAction* entry) {
        const int32_t id = entry->data().toInt();
        QColor ground;
        if (id == 260) ground = QColor(192, 220, 192);
        else if (id == 768 || id == 1024) ground = QColor(0, 128, 0);
        else if (id == 769 || id == 1025) ground = Qt::white;
        else if (id == 1280 || id == 1281) ground = QColor(255, 128, 64);
        // Setting a dynamic property to an invalid QVariant removes it, so an entry without a
        // colour of its own carries no property at all.
        entry->setProperty("qelBackground", ground.isValid() ? QVariant(ground) : QVariant());
      });
  popLayer->AddMenuItem(popLayer, 766, 1);
  for (int32_t id : {128, 4161, 4160}) popLayer->AddMenuItem(popLayer, id, 11);
}

QTreeWidgetItem* TdlgFilters::addFilter(const QString& text, const QString& key, bool checked,
                                        bool added) {
  // The old value is restored instead of set to false, because fillFilters calls this in a loop
  // with the flag already up. Each setter below raises itemChanged on an item that is already in
  // the tree; unguarded, its handler would rewrite the check marks from a half-filled list.
  const bool wasFilling = fFilling;
  fFilling = true;
  auto* item = new QTreeWidgetItem(eltFilters, {text});
  item->setData(0, kKeyRole, key);
  item->setData(0, kAddedRole, added);
  item->setToolTip(0, key);
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  fFilling = wasFilling;
  return item;
}

// Built-ins come first in table order, then the sections of the working copy in the order
// ReadSections gives them. Without a working copy only the built-ins are listed. A filter with no
// stored mark starts unchecked, except the first, which is on whatever the configuration says.
void TdlgFilters::fillFilters() {
  fFilling = true;
  const TIniFile config(ConfigIniPath());
  for (const ManagerEntry& e : kBuiltIns) {
    const QString key = QLatin1String(e.key);
    const bool first = eltFilters->topLevelItemCount() == 0;
    QTreeWidgetItem* item =
        addFilter(QLatin1String(e.text), key, first || config.ReadBool(kSection, key, false), false);
    if (first) item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
  }
  if (QFile::exists(FiltersIniPath())) {
    const TIniFile filters(FiltersIniPath());
    for (const QString& section : filters.ReadSections()) {
      // This section holds the file's version entry, written by SaveRows, and is not a filter.
      if (section.compare(QLatin1String("SETTINGS"), Qt::CaseInsensitive) == 0) continue;
      addFilter(section, section, config.ReadBool(kSection, section, false), false);
    }
  }
  fFilling = false;
}

// Compares the caption exactly, letter case included, and covers built-ins as well, so SaveAs
// refuses "Eagle" as a new name. Returns null when nothing matches, which its callers take as
// "name is free".
QTreeWidgetItem* TdlgFilters::FilterItem(const QString& text) const {
  for (int i = 0; i < eltFilters->topLevelItemCount(); ++i)
    if (eltFilters->topLevelItem(i)->text(0) == text) return eltFilters->topLevelItem(i);
  return nullptr;
}

// Delete, Save and the drill panel are for user filters only. Save as stays on for every entry, so
// the rows of a built-in can be the start of a new filter.
void TdlgFilters::updateButtons() {
  QTreeWidgetItem* item = eltFilters->currentItem();
  const bool user = item && !IsBuiltInKey(item->data(0, kKeyRole).toString()) &&
                    eltFilters->indexOfTopLevelItem(item) > 0;
  btnDelete->setEnabled(user);
  btnSave->setEnabled(btnDelete->isEnabled());
  btnSaveAs->setEnabled(true);
  pnl->setVisible(user);
}

void TdlgFilters::SelectFilter(QTreeWidgetItem* item) {
  updateButtons();
  // The drill fields go back to their defaults before the rows are read, because SaveRows omits a
  // scale of 1, a rotation of 0 and an unset mirror. Without the reset, a filter lacking those
  // keys would show the values of the one selected before.
  edtScale->setText(QStringLiteral("1"));
  cmbRot->setCurrentIndex(0);
  chkMirror->setChecked(false);
  if (!item) return;
  const QString key = item->data(0, kKeyRole).toString();
  if (IsBuiltInKey(key)) {
    FillRows(builtInContent(key));
  } else if (QFile::exists(FiltersIniPath())) {
    FillRows(TIniFile(FiltersIniPath()).ReadSectionValues(item->text(0)).join(u'\n'));
  } else {
    // FillRows turns this into a single blank row with no layer, giving the user a place to start.
    FillRows(QStringLiteral("0="));
  }
}

// The layer ID in kKeyRole is what gets saved; the caption in column 1 is derived from it. That
// column is drawn as a link because a click on it opens the layer menu.
QTreeWidgetItem* TdlgFilters::addRow(const QString& suffix, int32_t layerID) {
  auto* row = new QTreeWidgetItem(eltContent, {suffix, layerCaption(layerID)});
  row->setData(0, kKeyRole, layerID);
  row->setFlags(row->flags() | Qt::ItemIsEditable);
  QFont link = row->font(1);
  link.setUnderline(true);
  row->setFont(1, link);
  row->setForeground(1, eltContent->palette().color(QPalette::Link));
  return row;
}

// Replaces all rows. Each line is split at its first "=", so a suffix may itself contain one.
// Lines without "=" and keys that are neither a number nor a drill setting are passed over.
void TdlgFilters::FillRows(const QString& content) {
  eltContent->clear();
  for (const QString& line : content.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    QString key = line.left(eq);
    const QString value = line.mid(eq + 1);
    // A layer with several suffixes is stored as 128, 128.1, 128.2 and so on. Cutting at the dot
    // makes all of them rows of layer 128 again.
    if (const qsizetype dot = key.indexOf(u'.'); dot >= 0) key.truncate(dot);
    bool isInt = false;
    const int32_t layer = key.toInt(&isInt);
    if (isInt) {
      addRow(value, layer);
    } else if (key == QLatin1String("DrillScale")) {
      edtScale->setText(value);
    } else if (key == QLatin1String("DrillRot")) {
      bool ok = false;
      const int rot = value.toInt(&ok);
      // The stored number is the position in the list, not the angle: DrillRot=1 selects "90".
      // Text that is not a number, or a position outside the list such as 7, selects "0".
      cmbRot->setCurrentIndex(ok && rot >= 0 && rot < cmbRot->count() ? rot : 0);
    } else if (key == QLatin1String("DrillMirror")) {
      chkMirror->setChecked(value == QLatin1String("1"));
    }
  }
}

// With three rows and the last one current, or with no current row at all, a blank row is
// appended; from the first row it goes on to the second. The key only decides whether the suffix
// editor opens there.
void TdlgFilters::RowKey(int key) {
  QTreeWidgetItem* current = eltContent->currentItem();
  const int index = current ? eltContent->indexOfTopLevelItem(current) : -1;
  QTreeWidgetItem* next = nullptr;
  if (index < 0 || index == eltContent->topLevelItemCount() - 1) {
    next = addRow(QString(), 0);
  } else {
    next = eltContent->topLevelItem(index + 1);
  }
  eltContent->setCurrentItem(next, 0);
  if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter)
    eltContent->editItem(next, 0);
}

// ID and caption change together, since SaveRows reads the ID and the user sees the caption.
// Without a current row nothing happens.
void TdlgFilters::SetRowLayer(int32_t layerID) {
  QTreeWidgetItem* row = eltContent->currentItem();
  if (!row) return;
  row->setData(0, kKeyRole, layerID);
  row->setText(1, layerCaption(layerID));
}

namespace {
// The scale as the user typed it, "." and "," both taken as the user's decimal separator.
QString userScaleText(const QString& typed) {
  // With a comma as the user's mark, both "25.4" and "25,4" become "25,4". Thousands separators
  // are therefore not possible: "1,000.5" would end up with two decimal marks.
  const QChar dp = userFormat().DecimalSeparator;
  return QString(typed).replace(u'.', dp).replace(u',', dp);
}
}  // namespace

// Only advises: an odd or unreadable scale stays in the field and does not block saving. SaveRows
// parses the text again and falls back to 1 if that fails.
void TdlgFilters::CheckScale() {
  const QString text = userScaleText(edtScale->text());
  edtScale->setText(text);
  double scale = 0;
  const bool ok = TryUserStrToFloat(text, scale, userFormat());
  if (!ok) {
    ShowMsg(QStringLiteral("Drill scale must be a valid number"), MsgKind::Error);
  } else if (!IsUsualDrillScale(scale)) {
    ShowMsg(QStringLiteral("Drill scale should be a value like 0.1, 1, 10, 25.4, 2.54, 0.3937, "
                           "0.03937 or similiar"),
            MsgKind::Information);
  }
}

// Rebuilds the whole section from the list, which also drops the keys of filters that are gone.
// The list must therefore be complete when this runs. Index 0 is skipped, as that filter cannot be
// switched off.
void TdlgFilters::SaveEnableFlags() {
  TIniFile config(ConfigIniPath());
  config.EraseSection(kSection);
  for (int i = 1; i < eltFilters->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = eltFilters->topLevelItem(i);
    config.WriteBool(kSection, item->data(0, kKeyRole).toString(),
                     item->checkState(0) == Qt::Checked);
  }
}

// The entry must already be in the list, because the check marks written here are taken from it.
// fChanged is set before any file work, so that a failure halfway does not let the destructor
// treat the copy as unchanged.
void TdlgFilters::SaveRows(const QString& name) {
  fChanged = true;
  SaveEnableFlags();
  if (!QFile::exists(FiltersIniPath())) {
    // This object ends with the block, so the header is written out and the file closed before
    // TIniFile opens the same path.
    QFile file(FiltersIniPath());
    if (!file.open(QIODevice::WriteOnly))
      throw EFileError(QStringLiteral("Cannot create ") + FiltersIniPath());
    file.write("[SETTINGS]\r\nVersion=1\r\n");
  }
  TIniFile filters(FiltersIniPath());
  // Clearing the section first keeps rows that the user has removed or renumbered from surviving
  // as old keys.
  filters.EraseSection(name);
  std::map<int32_t, int> seen;
  for (int i = 0; i < eltContent->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = eltContent->topLevelItem(i);
    const int32_t layer = row->data(0, kKeyRole).toInt();
    // Drops unfinished rows, such as the blank one RowKey appends after the last.
    if (row->text(0).isEmpty() || layer <= 0) continue;
    // An INI key can hold one value, so repeats get a number: three rows of layer 128 are written
    // as 128, 128.1 and 128.2. FillRows takes the number off again.
    const int repeat = seen[layer]++;
    QString key = QString::number(layer);
    if (repeat > 0) key += u'.' + QString::number(repeat);
    filters.WriteString(name, key, row->text(0));
  }
  double value = 1.0;
  if (!TryUserStrToFloat(userScaleText(edtScale->text()), value, userFormat())) value = 1.0;
  const float scale = float(value);
  // A scale of 1 is the default and is left out. So is 0, which therefore reads back as 1.
  if (std::fabs(scale) > 1e-7 && std::fabs(scale - 1.0f) > 1e-7)
    filters.WriteString(name, QStringLiteral("DrillScale"), DrillScaleText(scale));
  if (cmbRot->currentIndex() > 0)
    filters.WriteInteger(name, QStringLiteral("DrillRot"), cmbRot->currentIndex());
  if (chkMirror->isChecked()) filters.WriteString(name, QStringLiteral("DrillMirror"), QStringLiteral("1"));
  // A filter with no layer lines yet is still a filter: its section is what lists it when the
  // manager opens again. The INI class makes a section only with a key in it, and deleting that
  // key leaves the section, empty.
  if (!filters.SectionExists(name)) {
    filters.WriteString(name, QStringLiteral("DrillScale"), QStringLiteral("1"));
    filters.DeleteKey(name, QStringLiteral("DrillScale"));
  }
}

void TdlgFilters::New() {
  {
    // Blocked signals keep SelectFilter from running on the cleared selection, so the buttons are
    // set by hand below. Save stays off because there is no entry to save to; the new filter gets
    // its name through Save as.
    const QSignalBlocker block(eltFilters);
    eltFilters->setCurrentItem(nullptr);
    eltFilters->clearSelection();
  }
  btnDelete->setEnabled(false);
  btnSave->setEnabled(false);
  btnSaveAs->setEnabled(true);
  eltContent->clear();
  addRow(QString(), 0);
}

// The validator refuses a name that is already listed, and cancelling the question changes
// nothing. The rows on screen, whichever entry they came from, become the content of the new
// filter.
void TdlgFilters::SaveAs() {
  TextRequest ask;
  ask.caption = QStringLiteral("New filter");
  ask.prompt = QStringLiteral("Filter name:");
  ask.value = QStringLiteral("MyFilter");
  ask.validator = [this](const QString& text, QString& message) {
    if (!FilterItem(text)) return true;
    message = text + QStringLiteral(" is the name of an existing filter. Please choose a different name.");
    return false;
  };
  QString name;
  if (!InputQuery(ask, name)) return;
  // The section name is the key, so that the entry's check state lasts into the next opening.
  addFilter(name, name, false, true);
  SaveRows(name);
}

// An entry made while this dialog is open is overwritten in place. One that was loaded is left
// alone, and the rows go to a copy under the first free number: "Board" gives "Board1", or
// "Board2" if "Board1" is listed.
void TdlgFilters::Save() {
  QTreeWidgetItem* item = eltFilters->currentItem();
  if (!item) return;
  if (item->data(0, kAddedRole).toBool()) {
    SaveRows(item->text(0));
    return;
  }
  QString name;
  for (int n = 1;; ++n) {
    name = item->text(0) + QString::number(n);
    if (!FilterItem(name)) break;
  }
  addFilter(name, name, false, true);
  SaveRows(name);
}

// Repeats the test of updateButtons, as the method is public and can be called without the button.
void TdlgFilters::Delete() {
  QTreeWidgetItem* item = eltFilters->currentItem();
  if (!item || eltFilters->indexOfTopLevelItem(item) == 0 ||
      IsBuiltInKey(item->data(0, kKeyRole).toString()))
    return;
  const QString name = item->text(0);
  TIniFile(ConfigIniPath()).DeleteKey(kSection, item->data(0, kKeyRole).toString());
  if (QFile::exists(FiltersIniPath())) TIniFile(FiltersIniPath()).EraseSection(name);
  // The name was copied above because the item is gone from here on. Deleting it also takes it out
  // of the tree, so SaveEnableFlags below no longer writes its mark.
  delete item;
  fChanged = true;
  SaveEnableFlags();
  SelectFilter(eltFilters->currentItem());
}

// Accepting and rejecting a QDialog both come through here, so a change is posted however the user
// closes the window. There is no way of closing that discards saved changes.
void TdlgFilters::done(int r) {
  if (fChanged && online()) {
    QString text;
    QFile file(FiltersIniPath());
    if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
    // The pair has to go first. Replacing the bare LF first would leave a stray CR before each
    // marker.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("#NL#"))
        .replace(u'\n', QStringLiteral("#NL#"));
    // On failure the dialog still closes, but fPosted stays false and the destructor keeps the
    // working copy.
    try {
      fPosted = TdmLumethZIV(*fAccess).PostImportFilters(text);
    } catch (const std::exception& e) {
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  }
  QDialog::done(r);
}

bool TdlgFilters::eventFilter(QObject* watched, QEvent* event) {
  if (watched == eltContent && event->type() == QEvent::KeyPress) {
    // Every key that types something moves on to the next row; Tab and Enter also open its
    // suffix. Keys that type nothing (arrows, modifiers) keep their usual meaning.
    const auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter ||
        !press->text().isEmpty()) {
      RowKey(key);
      return true;
    }
  } else if (watched == eltContent->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
      const bool onLayer = eltContent->columnAt(pos.x()) == 1;
      eltContent->viewport()->setCursor(onLayer ? Qt::PointingHandCursor : Qt::ArrowCursor);
      // Moving over to the layer column finishes an open suffix edit, so the typed text is in the
      // row before a layer is picked.
      if (onLayer && eltContent->currentItem()) commitSuffixEdit();
    } else if (event->type() == QEvent::MouseButtonPress) {
      const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
      QTreeWidgetItem* row = eltContent->itemAt(pos);
      if (row && eltContent->columnAt(pos.x()) == 1) {
        // SetRowLayer works on the current row, so the clicked one is made current before the menu
        // appears.
        eltContent->setCurrentItem(row, 1);
        const QRect rect = eltContent->visualItemRect(row);
        // Places the menu right under the row at the left edge of the layer column.
        // QRect::bottom() is the last line inside the rectangle: a row at 40 with height 20 has
        // bottom 59, and the menu starts at 60.
        const QPoint at(eltContent->columnViewportPosition(1), rect.bottom() + 1);
        popLayer->popup(eltContent->viewport()->mapToGlobal(at));
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TdlgFilters::commitSuffixEdit() {
  // Ends the edit the way leaving the editor does: what was typed is kept. Closing the editor
  // alone would revert it, and the user moves to the layer column precisely to finish the row.
  const QModelIndex index = eltContent->currentIndex().siblingAtColumn(0);
  // Null when no editor is open on the suffix, which is the usual case while the mouse just moves.
  QWidget* editor = eltContent->indexWidget(index);
  if (!editor) return;
  QAbstractItemDelegate* delegate = eltContent->itemDelegateForIndex(index);
  // Committing must precede closing, since closing takes the editor away. NoHint keeps the view
  // from opening another item afterwards.
  emit delegate->commitData(editor);
  emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The suffix column takes what the layer column and a 20 pixel reserve leave, but at least 112: a
// width of 420 with a layer column of 150 gives 250, and a width of 250 gives 112 instead of 80.
void TdlgFilters::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  eltContent->setColumnWidth(0, qMax(112, eltContent->width() - eltContent->columnWidth(1) - 20));
}

// The dialog lives on the stack, so its destructor, which tidies up the working copy, has run by
// the time this returns. A hook gets the constructed dialog in place of exec, and its result is
// not used.
void ManageFilters(TdmAccessZIV* access) {
  TdlgFilters dlg(access);
  if (filtersHook()) {
    filtersHook()(dlg);
  } else {
    dlg.exec();
  }
}

void setFiltersHookForTesting(std::function<int(TdlgFilters&)> hook) {
  filtersHook() = std::move(hook);
}

#include "moc_dlgFilters.cpp"
