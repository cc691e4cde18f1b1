/*
 * Offers the builds for a layer count as a grid, thickness down and copper across, and adds a
 * custom tab with the stack-up editor and the company's own builds. A choice leaves through
 * OnShowBuild with description, build text and ID; empty values mean that nothing is chosen. Tabs
 * are recognised by their captions, so the captions are state as well as text. SetShowAll and
 * SetBrvCo do not refill the lists; their values take effect at the next FillBuilds, which
 * SetLayers and a change to a standard tab run.
 */
#include "specs/fraStackSelector.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnCompactBuild.h"
#include "product/trnStdBuildups.h"
#include "widgets/HtmlGridDelegate.h"
#include "specs/fraStackCustom.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kFree = u"Free builds"_s;
const QString kConstrained = u"Constrained builds"_s;
const QString kCommon = u"Common builds"_s;
const QString kCustom = u"Custom build"_s;
constexpr int kLineHeight = 20;

// Empty unless a test sets it; FillCompanyBuilds asks the backend only while it is empty.
TfraStackSelector::CompanyBuildsFn& companyOverride() {
  static TfraStackSelector::CompanyBuildsFn fn;
  return fn;
}

// Returns pairs of build text and the products using it. Offline, logged out or without a table
// the list is empty and no error is raised.
std::vector<TfraStackSelector::CompanyBuild> backendCompanyBuilds(int32_t company) {
  std::vector<TfraStackSelector::CompanyBuild> builds;
  if (!dmAccessZIV || dmAccessZIV->OfflineMode() || !dmAccessZIV->LoggedIn()) return builds;
  MemTable* table = dmBrowserZIV().GetProductBuildupsByCompany(company);
  if (!table) return builds;
  for (table->First(); !table->Eof(); table->Next())
    builds.emplace_back(table->FieldByName(u"Buildup"_s).AsString(), table->FieldByName(u"prods"_s).AsString());
  return builds;
}

}  // namespace

TfraStackSelector::CompanyBuildsFn TfraStackSelector::SetCompanyBuildsForTesting(CompanyBuildsFn fn) {
  // The swap leaves the former function in fn, so a test gets it back and can restore it.
  std::swap(companyOverride(), fn);
  return fn;
}

TfraStackSelector::TfraStackSelector(QWidget* parent) : QWidget(parent) {
  tab = new QTabBar(this);
  tab->addTab(kFree);
  tab->addTab(kConstrained);
  tab->setExpanding(false);
  elt = new QTreeWidget(this);
  elt->setRootIsDecorated(false);
  elt->setUniformRowHeights(false);
  elt->setSelectionMode(QAbstractItemView::NoSelection);
  elt->setFocusPolicy(Qt::NoFocus);
  delegate = new HtmlGridDelegate(elt);
  elt->setItemDelegate(delegate);
  elt->header()->setStretchLastSection(false);
  elt->header()->setSectionResizeMode(QHeaderView::Fixed);
  pnl = new QWidget(this);
  lbl = new QLabel(u"\"Std\" indicates a build which is usually the least expensive alternative"_s, pnl);
  auto* pnlBox = new QVBoxLayout(pnl);
  pnlBox->setContentsMargins(4, 2, 4, 2);
  pnlBox->addWidget(lbl);
  fCust = new TfraStackCustom(this);
  fCust->hide();
  eltCust = new QTreeWidget(this);
  eltCust->setRootIsDecorated(false);
  eltCust->setColumnCount(4);
  eltCust->setHeaderLabels({u"Thickness"_s, u"Material"_s, u"Products with this build"_s, u"CBD"_s});
  eltCust->setMaximumHeight(130);
  eltCust->hide();
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(tab);
  box->addWidget(elt, 1);
  box->addWidget(pnl);
  box->addWidget(fCust, 1);
  box->addWidget(eltCust);

  connect(tab, &QTabBar::currentChanged, this, [this] { tabChange(); });
  connect(delegate, &HtmlGridDelegate::linkClicked, this, [this](const QModelIndex&, const QString& href) {
    eltLinkClick(href);
  });
  connect(eltCust, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { eltCustItemFocused(item); });
  connect(fCust, &TfraStackCustom::OnChange, this, [this](QObject* sender) {
    // The editor also reports changes while it is loaded behind another tab; only those made with
    // the custom tab in front are passed on.
    if (sender && CustomTabSelected() && tab->currentIndex() == tab->count() - 1) raiseCustom();
  });
}

TfraStackSelector::~TfraStackSelector() = default;

int32_t TfraStackSelector::tabIndex(const QString& caption) const {
  for (int i = 0; i < tab->count(); ++i)
    if (tab->tabText(i) == caption) return i;
  return -1;
}

// Moves the tab without running tabChange, so a caller that needs the switch carried out calls it
// itself.
void TfraStackSelector::setTab(int32_t index) {
  const QSignalBlocker b(tab);
  tab->setCurrentIndex(index);
}

bool TfraStackSelector::CustomTabSelected() const {
  return tab->tabText(tab->currentIndex()) == kCustom;
}

bool TfraStackSelector::IsStdTol() const {
  return fCust ? fCust->IsStdTol() : true;
}

bool TfraStackSelector::IsSymmetric() const {
  return fCust ? fCust->IsSymmetric() : true;
}

void TfraStackSelector::SetShowAll(bool v) {
  fShowAll = v;
  QString legend = u"\"Std\" indicates a build which is usually the least expensive alternative"_s;
  if (v) legend += u"\r\n* indicates stackup not visible to customers"_s;
  lbl->setText(legend);
}

void TfraStackSelector::SetBrvCo(int32_t v) { fBrvCo = v; }

void TfraStackSelector::SetLayers(int32_t v) {
  {
    const QSignalBlocker b(tab);
    // Above two layers the tabs are Free and Constrained, otherwise a single Common one.
    // Constrained goes in at index 1, which keeps a custom tab last, as the editor's change
    // handler expects.
    if (v > 2) {
      if (tabIndex(kFree) < 0) {
        tab->setTabText(0, kFree);
        if (!(tab->count() > 1 && tab->tabText(1) == kConstrained)) tab->insertTab(1, kConstrained);
      }
    } else if (tabIndex(kCommon) < 0) {
      tab->setTabText(0, kCommon);
      if (tab->count() > 1 && tab->tabText(1) == kConstrained) tab->removeTab(1);
    }
    tab->setCurrentIndex(0);
  }
  fLayers = v;
  if (tabIndex(kCustom) >= 0) fCust->SetLayers(v);
  FillBuilds();
  emit OnShowBuild({}, {}, 0);
}

// Free means a bare "x" token in the build text, either right after "=" or between blanks; "x-p"
// does not count, since a blank must follow the x. Builds of up to two layers are not divided, so
// only the hidden flag matters there.
bool TfraStackSelector::passes(const TStackRec& rec) const {
  if (rec.IsHidden() && !fShowAll) return false;
  if (fLayers <= 2) return true;
  const QString cbd = StdBuildupCBD(rec.ID);
  const bool free = cbd.contains(u" x "_s, Qt::CaseInsensitive) || cbd.contains(u"=x "_s, Qt::CaseInsensitive);
  switch (tab->currentIndex()) {
    case 0: return free;
    case 1: return tab->tabText(1) == kConstrained && !free;
    default: return false;
  }
}

void TfraStackSelector::FillBuilds() {
  elt->clear();
  // The pointers collected below refer into fRecs, so it must not change until the grid is filled.
  fRecs = StdBuildRecs(fLayers);
  FillCompanyBuilds();
  std::vector<const TStackRec*> shown;
  QStringList columns;
  for (const TStackRec& rec : fRecs) {
    if (!passes(rec)) continue;
    shown.push_back(&rec);
    if (!columns.contains(rec.CuText())) columns << rec.CuText();
  }
  elt->setColumnCount(1 + int(columns.size()));
  elt->setHeaderLabels(QStringList{u"Thickness"_s} + columns);
  elt->header()->setDefaultAlignment(Qt::AlignCenter);
  // The widths of the layout, or wider where this font needs it for the heading.
  const QFontMetrics fm(elt->header()->font());
  const auto width = [&fm, this](int c, int w) {
    elt->header()->resizeSection(c, std::max(w, fm.horizontalAdvance(elt->headerItem()->text(c)) + 16));
  };
  width(0, 55);
  for (int c = 1; c <= columns.size(); ++c) width(c, 50);
  QList<QTreeWidgetItem*> items;
  QTreeWidgetItem* item = nullptr;
  QList<int> lines;  // rows per cell of the current item
  int32_t lastThk = -1;
  for (const TStackRec* rec : shown) {
    // Only neighbours of equal thickness share a row, so the grid depends on the order of the
    // records: a thickness that returns later starts a new row.
    if (!item || rec->Thk != lastThk) {
      item = new QTreeWidgetItem;
      item->setText(0, FormatFloat(u"0.0"_s, rec->Thk / 1000.0, userFormat()) + u" mm"_s);
      item->setTextAlignment(0, Qt::AlignCenter);
      items << item;
      lines = QList<int>(columns.size() + 1, 0);
      lastThk = rec->Thk;
    }
    const int c = 1 + int(columns.indexOf(rec->CuText()));
    item->setText(c, item->text(c) + rec->DisplayText());
    const int n = ++lines[c];
    // 14 pixels per entry plus 6: one entry needs 20, two 34, three 48. The row keeps the height
    // of its fullest cell.
    const int h = std::max(item->sizeHint(0).height(), n * (kLineHeight - 6) + 6);
    item->setSizeHint(0, QSize(55, std::max(h, kLineHeight)));
    if (!rec->Txt.isEmpty()) width(c, 100);
  }
  for (QTreeWidgetItem* it : items)
    for (int c = 1; c < elt->columnCount(); ++c)
      if (!it->text(c).isEmpty()) it->setText(c, u"<html>"_s + it->text(c) + u"</html>"_s);
  elt->addTopLevelItems(items);
}

void TfraStackSelector::FillCompanyBuilds() {
  eltCust->clear();
  std::vector<CompanyBuild> builds;
  try {
    builds = companyOverride() ? companyOverride()(fBrvCo) : backendCompanyBuilds(fBrvCo);
  } catch (const Exception& e) {
    // A failed query costs only the company list; the standard builds are still shown.
    ShowMsg(e.Message(), MsgKind::Error);
  }
  for (const CompanyBuild& b : builds) {
    const QString text = b.first.trimmed();
    const TCompactBuild build(text);
    if (build.fThk <= 0) continue;
    auto* item = new QTreeWidgetItem(eltCust, {FormatFloat(u"0.000"_s, build.fThk / 1000.0, userFormat()) + u" mm"_s,
                                                build.fDefMatlRec.Details(), b.second, text});
    // The layer count is kept on the item so that tabChange can show only the builds that match
    // fLayers.
    item->setData(0, Qt::UserRole, build.fLay);
    fCust->AddMaterial(build.fDefMatl);  // offered again on every refill; the editor lists it once
  }
}

void TfraStackSelector::eltLinkClick(const QString& link) {
  int32_t id = 0;
  if (!TryStrToInt(link, id)) return;
  emit OnShowBuild(StdBuildupDescr(id), StdBuildupCBD(id), id);
}

// Adds or removes the custom tab and goes back to the first one. An empty text, or the default
// "1600=x" once a layer count is set, only prepares a fresh build behind the standard tabs; any
// other text is loaded and brought to the front.
void TfraStackSelector::ShowCustom(bool b, const QString& CBD) {
  {
    const QSignalBlocker block(tab);
    const int custom = tabIndex(kCustom);
    if (b && custom < 0) tab->addTab(kCustom);
    if (!b && custom >= 0) tab->removeTab(custom);
    tab->setCurrentIndex(0);
  }
  if (!b) return;
  if (CBD.isEmpty() || (fLayers > 0 && CBD == u"1600=x")) {
    fCust->SetLayers(fLayers);
  } else {
    // Loaded while the first tab is in front, so the editor's changes are not passed on; tabChange
    // then reports the finished build.
    fCust->SetCBD(CBD);
    setTab(tabIndex(kCustom));
    tabChange();
  }
}

void TfraStackSelector::raiseCustom() {
  // For four layers the text starts with "4021", matching the editor's ID of 4 x 1000 + 21; that
  // ID is 0 while the build is incomplete.
  emit OnShowBuild(IntToStr(fLayers) + u"021: Custom build"_s, fCust->CBD(), fCust->StackupID());
}

void TfraStackSelector::tabChange() {
  if (!CustomTabSelected()) {
    eltCust->hide();
    fCust->hide();
    elt->show();
    pnl->show();
    // Refilled on each switch, because passes() sorts free from constrained builds by the current
    // tab.
    FillBuilds();
    emit OnShowBuild({}, {}, 0);
    return;
  }
  fCust->show();
  elt->hide();
  pnl->hide();
  bool any = false;
  for (int i = 0; i < eltCust->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = eltCust->topLevelItem(i);
    const bool visible = item->data(0, Qt::UserRole).toInt() == fLayers;
    item->setHidden(!visible);
    any = any || visible;
  }
  eltCust->setVisible(any);
  // Finishes a recompute still waiting on the editor's timer, so that the text and ID read next
  // belong to the current rows.
  fCust->Flush();
  raiseCustom();
}

void TfraStackSelector::eltCustItemFocused(QTreeWidgetItem* item) {
  // Clearing the list leaves no current item, which must not load anything into the editor.
  if (!item) return;
  ShowCustom(true, item->text(3));
}

#include "moc_fraStackSelector.cpp"
