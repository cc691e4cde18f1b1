/*
 * Shows a product's properties as a tab bar above a grid. SetProduct rebuilds the tabs to suit the
 * product's kind and ends in tabChange, which fills the grid from the product and the caption of
 * the selected tab; a click on a tab takes the same path. Links in the grid go out through the
 * locate handler.
 */
#include "app/fraProdProps.h"

#include "backend/dmAccessZIV.h"
#include "orders/HistoryGridView.h"
#include "orders/HistoryGrids.h"
#include "product/trnProduct.h"
#include "widgets/HtmlGridDelegate.h"

#include <QHeaderView>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfraProdProps::TfraProdProps(QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  tab = new QTabBar(this);
  tab->setExpanding(false);
  // Every page's caption in sight: the pane opens as wide as its tabs and its sheet need.
  tab->setUsesScrollButtons(false);
  for (const QString& t : {u"  General  "_s, u"  Specifications  "_s, u"  Statistics  "_s, u"  Options  "_s}) tab->addTab(t);
  v->addWidget(tab);
  HtmlGridDelegate* html = nullptr;
  grid = NewHistoryGrid(this, &html);
  grid->horizontalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(19);
  // The two frame edges and a vertical scroll bar are added to the sheet's own width, so a scroll
  // bar that appears takes nothing from the columns.
  grid->setMinimumWidth(ProductPropertiesWidth() + 2 * grid->frameWidth() +
                        grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid));
  v->addWidget(grid, 1);
  connect(tab, &QTabBar::currentChanged, this, [this] {
    if (!fFilling) tabChange();
  });
  connect(html, &HtmlGridDelegate::linkClicked, this,
          [this](const QModelIndex&, const QString& href) { gridCellAnchorClick(href); });
}

QStringList TfraProdProps::TabCaptions() const {
  QStringList t;
  for (int i = 0; i < tab->count(); ++i) t << tab->tabText(i);
  return t;
}

void TfraProdProps::SetProduct(TtrnProduct* P) {
  fProduct = P;
  grid->setRowCount(0);
  if (!P) return;
  // Read before the tabs go. The caption is kept, not the index, because Options is fourth for a
  // board but third for an assembly.
  const QString kept = tab->currentIndex() >= 0 ? tab->tabText(tab->currentIndex()) : QString();
  QStringList captions{u"  General  "_s, u"  Specifications  "_s};
  if (P->IsBoard()) captions << u"  Statistics  "_s << u"  Options  "_s;
  else if (P->IsAssy()) captions << u"  Options  "_s;
  // Removing and adding tabs emits currentChanged; the flag keeps those passing states from
  // filling the grid, which the tabChange below then does once.
  fFilling = true;
  while (tab->count() > 0) tab->removeTab(0);
  for (const QString& c : captions) tab->addTab(c);
  // indexOf gives -1 when the new product has no such tab, and the maximum turns that into 0: from
  // a board's Statistics to an assembly lands on General.
  tab->setCurrentIndex(std::max<qsizetype>(0, captions.indexOf(kept)));
  fFilling = false;
  tabChange();
}

void TfraProdProps::tabChange() {
  if (!fProduct) return;
  HistoryGrid content;
  const THistoryUser user = dmAccessZIV ? THistoryUser::FromAccess(*dmAccessZIV) : THistoryUser();
  FillProductPropertiesGrid(content, *fProduct, tab->tabText(tab->currentIndex()), bool(fOnLocate), user);
  ShowHistoryGrid(*grid, content);
  grid->horizontalHeader()->setStretchLastSection(true);
  // Every line of the sheet shows whole: where the room is short, the pane around it scrolls
  // rather than cut the sheet's last lines at its foot.
  grid->setMinimumHeight(grid->verticalHeader()->length() + 2 * grid->frameWidth());
}

void TfraProdProps::gridCellAnchorClick(const QString& anchor) {
  if (fOnLocate) fOnLocate(anchor);
}

#include "moc_fraProdProps.cpp"
