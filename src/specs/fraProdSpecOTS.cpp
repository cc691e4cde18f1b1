/*
 * Shows and edits a product for which IsOTS holds: its category or style, description, package
 * quantity, weight, tariff code and price elements. loadProduct reads the product's price text
 * into fPrice, and writeProduct turns fPrice back into text. The tree is a view of fPrice: its
 * nodes carry plain pointers to elements that belong to the list, so a change to the list has to
 * be followed by BuildTree or refreshNode. The menu actions change fPrice, bring the tree into
 * line and then call ProductChange. They change top-level elements only; nested ones can be
 * viewed.
 */
#include "specs/fraProdSpecOTS.h"

#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "pricing/PriceEditorWidgets.h"
#include "pricing/dlgPriceElement.h"
#include "pricing/trnPriceParam.h"
#include "product/trnProduct.h"
#include "specs/DescriptionLinks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The function object is created on first use and shared by all frames. Returning a reference lets
// SetElementEditor exchange it, so the frame's actions can run with something other than the
// dialog.
TfraProdSpecOTS::ElementEditor& editor() {
  static TfraProdSpecOTS::ElementEditor e = [](TtrnPriceElement& el, bool ok) { return TdlgPriceElement::Edit(el, ok); };
  return e;
}
TfraProdSpecOTS::ElementViewer& viewer() {
  static TfraProdSpecOTS::ElementViewer v = [](TtrnPriceElement& el) { TdlgPriceElement::View(el); };
  return v;
}

// Reads back the pointer that refreshNode stored. It is null for a missing node and for an
// "<Empty>" one, and otherwise good only while fPrice still holds the element.
TtrnPriceElement* elementOf(const QTreeWidgetItem* node) {
  return node ? reinterpret_cast<TtrnPriceElement*>(node->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// The connector price prompt: repeated until a number in the user's format or a cancel.
bool askConnectorPrice(QString& value, double& x) {
  TextRequest r;
  r.caption = u"Connector price"_s;
  r.prompt = u"Price for 1000 pcs in RMB"_s;
  r.value = value;
  // Uses the same parser and user format as the final conversion, so a text that the prompt
  // accepts also gives x its value.
  r.validator = [](const QString& text, QString&) {
    double v = 0;
    return TryUserStrToFloat(text, v, userFormat());
  };
  if (!InputQuery(r, value)) return false;
  return TryUserStrToFloat(value, x, userFormat());
}

// The order must match TPriceKind, because the menus cast the index to that type. UpdatePopup also
// counts on Selector being the last, at index 3.
const char* const kKindCaptions[] = {"Constraint", "Constant", "Curve", "Selector"};

}  // namespace

// Returns the previous editor, so the caller can put it back later. The change applies to every
// frame, not to one instance.
TfraProdSpecOTS::ElementEditor TfraProdSpecOTS::SetElementEditor(ElementEditor e) {
  return std::exchange(editor(), std::move(e));
}
TfraProdSpecOTS::ElementViewer TfraProdSpecOTS::SetElementViewer(ElementViewer v) {
  return std::exchange(viewer(), std::move(v));
}

TfraProdSpecOTS::TfraProdSpecOTS(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  auto edit = [&](int width) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    if (width) e->setMaximumWidth(width);
    // textChanged also fires when code sets the text, so loadProduct reaches ProductChange through
    // these fields as well.
    connect(e, &QLineEdit::textChanged, this, [this, e] { ProductChange(e); });
    return e;
  };

  pnlStyle = new QWidget(this);
  {
    auto* h = new QHBoxLayout(pnlStyle);
    h->setContentsMargins(0, 0, 0, 0);
    lblStyle = new QLabel(u"Subcategory"_s, pnlStyle);
    edtStyle = edit(0);
    // edit() makes the field a child of the frame. Under pnlStyle it shows and hides with that
    // panel.
    edtStyle->setParent(pnlStyle);
    h->addWidget(lblStyle);
    h->addWidget(edtStyle, 1);
  }
  v->addWidget(pnlStyle);

  pnlSize = new QWidget(this);
  {
    auto* h = new QHBoxLayout(pnlSize);
    h->setContentsMargins(0, 0, 0, 0);
    edtSizeX = edit(60);
    edtSizeY = edit(60);
    h->addWidget(new QLabel(u"Stencil size: X"_s, pnlSize));
    h->addWidget(edtSizeX);
    h->addWidget(new QLabel(u"Y"_s, pnlSize));
    h->addWidget(edtSizeY);
    h->addWidget(new QLabel(u"mm"_s, pnlSize));
    h->addStretch(1);
  }
  pnlSize->hide();
  v->addWidget(pnlSize);

  memText = new QTextBrowser(this);
  memText->setReadOnly(true);
  SetupDescriptionBox(*memText);
  connect(memText, &QTextBrowser::textChanged, this, [this] { ProductChange(memText); });
  // Saving asks for a product description: the box it means says so.
  auto* lblText = new QLabel(u"Product description"_s, this);
  lblText->setBuddy(memText);
  v->addWidget(lblText);
  v->addWidget(memText, 2);

  {
    auto* h = new QHBoxLayout;
    lblPkgQty = new QLabel(u"Items per pkg"_s, this);
    edtPkgQty = edit(70);
    // Limits typed values to 0 to 99999999, which fits the toInt in writeProduct. An emptied field
    // is read there as 0.
    edtPkgQty->setValidator(new QIntValidator(0, 99999999, edtPkgQty));
    lblWt = new QLabel(u"Wt"_s, this);
    edtWt = edit(70);
    edtWt->setValidator(new QIntValidator(0, 99999999, edtWt));
    lblWtUnit = new QLabel(u"g"_s, this);
    for (QWidget* w : {static_cast<QWidget*>(lblPkgQty), static_cast<QWidget*>(edtPkgQty),
                       static_cast<QWidget*>(lblWt), static_cast<QWidget*>(edtWt), static_cast<QWidget*>(lblWtUnit)})
      h->addWidget(w);
    h->addStretch(1);
    v->addLayout(h);
  }

  pnlPrice = new QWidget(this);
  {
    auto* g = new QVBoxLayout(pnlPrice);
    g->setContentsMargins(0, 0, 0, 0);
    auto* h = new QHBoxLayout;
    edtTariff = edit(0);
    edtTariff->setParent(pnlPrice);
    fitTariff();
    h->addWidget(new QLabel(u"EU tariff code"_s, pnlPrice));
    h->addWidget(edtTariff);
    h->addStretch(1);
    g->addLayout(h);
    elt = new QTreeWidget(pnlPrice);
    elt->setHeaderLabels({u"Price element"_s});
    elt->setContextMenuPolicy(Qt::CustomContextMenu);
    g->addWidget(elt, 1);
  }
  pnlPrice->hide();
  v->addWidget(pnlPrice, 3);

  pop = new QMenu(this);
  mnuView = pop->addAction(u"&View"_s, this, [this] { ViewFocused(); });
  mnuEdit = pop->addAction(u"&Edit"_s, this, [this] { EditFocused(); });
  mnuEditConn = pop->addAction(u"Modify connector RMB price"_s, this, [this] { ModifyConnectorPrice(); });
  pop->addSeparator();
  mnuAdd = new QMenu(u"&Add new after"_s, pop);
  // The loop index becomes the kind, and k is captured by value so that each entry keeps its own.
  for (int k = 0; k < 4; ++k)
    mnuAddKinds << mnuAdd->addAction(QString::fromLatin1(kKindCaptions[k]), this,
                                     [this, k] { AddNew(static_cast<TPriceKind>(k)); });
  N3 = mnuAdd->addSeparator();
  mnuAddConn = mnuAdd->addAction(u"Connector price in RMB"_s, this, [this] { AddConnectorPrice(); });
  // addMenu returns the action that stands for the submenu in its parent. UpdatePopup enables and
  // disables the whole submenu through it.
  mnuAddMenu = pop->addMenu(mnuAdd);
  mnuCopy = pop->addAction(u"Add &duplicate after"_s, this, [this] { AddDuplicate(); });
  mnuExtract = new QMenu(u"E&xtract and replace"_s, pop);
  mnuExtractMenu = pop->addMenu(mnuExtract);
  mnuConvert = new QMenu(u"&Convert to"_s, pop);
  for (int k = 0; k < 4; ++k)
    mnuConvertKinds << mnuConvert->addAction(QString::fromLatin1(kKindCaptions[k]), this,
                                             [this, k] { ConvertTo(static_cast<TPriceKind>(k)); });
  mnuConvertMenu = pop->addMenu(mnuConvert);
  pop->addSeparator();
  mnuDelete = pop->addAction(u"&Delete"_s, this, [this] { DeleteFocused(); });
  // The entries depend on the focused element and the editing state, so they are worked out each
  // time the menu opens.
  connect(pop, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });
  connect(elt, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { pop->exec(elt->viewport()->mapToGlobal(pos)); });
}

TfraProdSpecOTS::~TfraProdSpecOTS() = default;

void TfraProdSpecOTS::loadProduct() {
  TtrnProduct& p = *fProduct;
  // For any other product the fields stay as they are. The cleared flag makes ProductChange pass
  // false until an OTS product has been loaded.
  if (!p.IsOTS()) {
    fOTSLoaded = false;
    return;
  }
  // Type 35 edits the style name, the other types edit the category, both in the same field.
  // writeProduct must make the same distinction, or the text would land in the wrong property.
  const bool conn = p.ProdTypeID() == 35;
  pnlStyle->show();
  // The field shows a text only, so the style id travels beside it as a property, from which
  // writeProduct takes it for type 35.
  edtStyle->setProperty("tag", p.StyleID());
  lblStyle->setText(conn ? u"Connector style"_s : u"Subcategory"_s);
  edtStyle->setText(conn ? p.StyleName() : p.OTSCategory());
  pnlSize->setVisible(p.ProdTypeID() == 32);
  memText->setHtml(LinkifiedDescription(p.OTSText()));
  // Outside OstrelMode a quantity of 0 is hidden. The field is filled all the same, because
  // writeProduct reads it whether it shows or not.
  const bool pkg = OstrelMode() || p.PkgQty() > 0;
  lblPkgQty->setVisible(pkg);
  edtPkgQty->setVisible(pkg);
  edtPkgQty->setText(QString::number(p.PkgQty()));
  const bool wt = OstrelMode() || p.Weight() > 0;
  for (QWidget* w : {static_cast<QWidget*>(lblWt), static_cast<QWidget*>(edtWt), static_cast<QWidget*>(lblWtUnit)})
    w->setVisible(wt);
  edtWt->setText(QString::number(p.Weight()));
  pnlPrice->setVisible(OstrelMode());
  edtTariff->setText(p.TariffCode());
  fitTariff();
  fPrice.Clear();
  try {
    ReadPriceElements(p.ProdPrice(), fPrice);
  } catch (const EPriceListFormat& e) {
    // A broken price text shows no elements; the product keeps its text until one is written.
    ShowMsg(e.Message(), MsgKind::Error);
  }
  // Runs after a format error too, so that no node of the previous product keeps pointing at an
  // element that fPrice has dropped.
  BuildTree();
  N3->setVisible(conn);
  mnuAddConn->setVisible(conn);
  mnuEditConn->setVisible(conn);
  // Set at the end: when the flag was false before, filling the fields above passes false to
  // notifyChange.
  fOTSLoaded = true;
}

// Wide enough for a whole ten-digit code in groups ("85 36 69 30 00") and for the code as the
// product gives it, with the kind it stands for ("85 36 69 30 00 (connector)"), not only its start.
void TfraProdSpecOTS::fitTariff() {
  // The sample text has six pairs of digits, one more than a ten-digit code needs.
  fitToText(edtTariff, edtTariff->fontMetrics().horizontalAdvance(u"00 00 00 00 00 00"_s));
}

void TfraProdSpecOTS::writeProduct() {
  TtrnProduct& p = *fProduct;
  if (!p.IsOTS()) return;
  if (p.ProdTypeID() == 35) {
    p.SetStyleID(edtStyle->property("tag").toInt());
    p.SetStyleName(edtStyle->text());
  } else {
    p.SetOTSCategory(edtStyle->text());
  }
  // The box gives bare line feeds; the product's texts break lines with CR LF.
  QString text = memText->toPlainText().trimmed();
  // Existing CR LF pairs are first reduced to LF; otherwise they would turn into CR CR LF. A text
  // with mixed breaks such as "a\r\nb\nc" becomes "a\r\nb\r\nc".
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\n', QLatin1String("\r\n"));
  p.SetOTSText(text);
  p.SetPkgQty(edtPkgQty->text().toInt());
  p.SetWeight(edtWt->text().toInt());
  // isVisibleTo asks whether the panel would show if the frame did, so it also holds while the
  // frame is on a hidden tab, where isVisible would be false. With the panel hidden, the product
  // keeps its tariff code and price text.
  if (pnlPrice->isVisibleTo(this)) {
    p.SetTariffCode(edtTariff->text());
    p.SetProdPrice(WritePriceElements(fPrice));
  }
}

void TfraProdSpecOTS::EnableProductControls(bool Editable) {
  // The search covers fields inside the panels as well, so a new QLineEdit is switched without
  // being named here.
  for (QLineEdit* e : findChildren<QLineEdit*>()) setEditable(e, Editable);
  const int32_t t = fProduct ? fProduct->ProdTypeID() : 0;
  // Types 31 and 32 keep their tariff code locked. This has to come after the loop, which has just
  // opened the field.
  if (t == 31 || t == 32) setEditable(edtTariff, false);
  memText->setReadOnly(!Editable);
  memText->setHorizontalScrollBarPolicy(Editable ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  QPalette pal = memText->palette();
  // The box takes the window colour while it is read-only, so it does not look like an input
  // field.
  pal.setColor(QPalette::Base, Editable ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Window));
  memText->setPalette(pal);
}

bool TfraProdSpecOTS::CanSave() {
  if (!fProduct) return false;
  // A description made of spaces or line breaks counts as empty, which matches the trimming in
  // writeProduct.
  if (fProduct->IsOTS() && memText->toPlainText().trimmed().isEmpty()) {
    ShowMsg(u"You must specify a product description"_s, MsgKind::Error);
    return false;
  }
  return true;
}

void TfraProdSpecOTS::ProductChange(QObject*) { notifyChange(OstrelMode() && fOTSLoaded); }

// --- the tree ---------------------------------------------------------------------------------------

void TfraProdSpecOTS::refreshNode(QTreeWidgetItem* node, TtrnPriceElement* e, const QString& prefix) {
  // A missing element still gets a node, so the place it would take remains visible in the tree.
  const QString style = e ? e->Style() : u"<Empty>"_s;
  node->setText(0, prefix.isEmpty() ? style : prefix + u": "_s + style);
  // The node does not own the element. When an element in fPrice is replaced, its node must be
  // refreshed before this pointer is used again.
  node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(e)));
  node->setIcon(0, e ? priceElementIcon(e->ImageID()) : QIcon());
  node->setToolTip(0, e ? e->Descr() : QString());
  // Old children go first, so refreshing the same node twice does not list them twice.
  // takeChildren only detaches them, hence the explicit delete.
  qDeleteAll(node->takeChildren());
  // The cast yields null both for a null element and for one without children, so either ends
  // here.
  auto* s = dynamic_cast<TtrnPriceCategory*>(e);
  if (!s) return;
  // Recurses with the key's text as prefix: a child whose key reads 10 and whose style reads Flat
  // shows as "10: Flat". Selectors inside selectors unfold the same way.
  for (const auto& [key, child] : s->FCollection)
    refreshNode(new QTreeWidgetItem(node), child.get(), TtrnPriceParam::ParamIntToStr(s->FParamID, key));
  if (s->FElsePrice) refreshNode(new QTreeWidgetItem(node), s->FElsePrice.get(), u"Else"_s);
}

// Adds one top-level node per element in list order, even for a null one. The row of a top-level
// node is thus its index in fPrice, and the actions below depend on that.
void TfraProdSpecOTS::BuildTree() {
  elt->clear();
  for (qsizetype i = 0; i < fPrice.Count(); ++i) refreshNode(new QTreeWidgetItem(elt), fPrice[i]);
}

// Returns -1 for no selection and also for a node inside a selector, as such a child has no index
// of its own in fPrice. Callers take -1 to mean that the element cannot be changed here.
qsizetype TfraProdSpecOTS::focusedIndex() const {
  QTreeWidgetItem* node = elt->currentItem();
  if (!node || node->parent()) return -1;
  return elt->indexOfTopLevelItem(node);
}

// Also returns nested elements, so the methods that change something test focusedIndex as well.
TtrnPriceElement* TfraProdSpecOTS::focusedElement() const { return elementOf(elt->currentItem()); }

// The read-only flag that EnableProductControls puts on the description also serves as the editing
// flag for the price menu.
bool TfraProdSpecOTS::descriptionEditable() const { return !memText->isReadOnly(); }

void TfraProdSpecOTS::UpdatePopup() {
  TtrnPriceElement* e = focusedElement();
  const bool view = e != nullptr;
  const bool edit = view && descriptionEditable() && focusedIndex() >= 0;
  const bool selector = e && PriceKindOf(*e) == TPriceKind::Selector;
  mnuView->setEnabled(view);
  for (QAction* a : {mnuEdit, mnuEditConn, mnuDelete, mnuAddMenu, mnuCopy}) a->setEnabled(edit);
  mnuConvertMenu->setEnabled(edit && !selector);
  // Disables the kind that the element already has: for a curve, the Curve entry is off and the
  // other two are on.
  for (int k = 0; k < 3; ++k) mnuConvertKinds[k]->setEnabled(e && PriceKindOf(*e) != static_cast<TPriceKind>(k));
  mnuConvertKinds[3]->setEnabled(mnuConvertMenu->isEnabled());
  // Rebuilt on each opening, because the entries are the keys of the selector that has the focus
  // now. Keys 5 and 10 plus an else branch give the entries 5, 10 and Else.
  mnuExtract->clear();
  if (edit && selector) {
    for (int32_t tag : ExtractTags(*static_cast<TtrnPriceCategory*>(e))) {
      QAction* a = mnuExtract->addAction(tag == kExtractElseTag ? u"Else"_s : QString::number(tag), this,
                                         [this, tag] { ExtractAndReplaceTag(tag); });
      a->setData(tag);
    }
  }
  mnuExtractMenu->setEnabled(edit && selector && !mnuExtract->actions().isEmpty());
  // With no elements nothing can have the focus, and the loop above has disabled Add. Without this
  // line the first element could not be entered.
  if (fPrice.IsEmpty() && descriptionEditable()) mnuAddMenu->setEnabled(true);
}

void TfraProdSpecOTS::insertAndShow(std::unique_ptr<TtrnPriceElement> e) {
  // The focused index must be read before BuildTree, which deletes the nodes and the selection
  // with them. The returned position then selects the new element.
  const qsizetype at = InsertPriceElementAfter(fPrice, focusedIndex(), std::move(e));
  BuildTree();
  elt->setCurrentItem(elt->topLevelItem(static_cast<int>(at)));
  ProductChange(elt);
}

void TfraProdSpecOTS::AddNew(TPriceKind kind) {
  std::unique_ptr<TtrnPriceElement> e = NewPriceElement(kind);
  if (!editor()(*e, false)) return;  // cancelled: the element goes
  insertAndShow(std::move(e));
}

void TfraProdSpecOTS::AddDuplicate() {
  // The copy is edited before it joins the list, so cancelling leaves fPrice and the original
  // untouched.
  TtrnPriceElement* focused = focusedElement();
  if (!focused || focusedIndex() < 0) return;
  std::unique_ptr<TtrnPriceElement> e = DuplicatePriceElement(*focused);
  if (!editor()(*e, false)) return;
  insertAndShow(std::move(e));
}

void TfraProdSpecOTS::AddConnectorPrice() {
  QString value = u"0"_s;
  double x = 0;
  if (!askConnectorPrice(value, x)) return;
  insertAndShow(ConnectorPriceCurve(x));
}

void TfraProdSpecOTS::ModifyConnectorPrice() {
  auto* c = dynamic_cast<TtrnPriceCurve*>(focusedElement());
  // The menu entry is enabled for any editable element, so other kinds and ordinary curves are
  // turned away here.
  if (!c || focusedIndex() < 0 || !IsConnectorPriceCurve(*c)) return;
  QString value = ConnectorPriceOffer(*c);
  double x = 0;
  if (!askConnectorPrice(value, x)) return;
  // Changes the curve in place. Its pointer stays the same, so refreshing one node is enough.
  SetConnectorPrice(*c, x);
  refreshNode(elt->currentItem(), c);
  ProductChange(elt);
}

void TfraProdSpecOTS::ConvertTo(TPriceKind kind) {
  const qsizetype i = focusedIndex();
  TtrnPriceElement* e = focusedElement();
  if (i < 0 || !e || PriceKindOf(*e) == TPriceKind::Selector) return;
  if (kind == TPriceKind::Selector) {
    TextRequest r;
    r.caption = u"Move price item to selector"_s;
    r.prompt = u"Selector value (integer value, or blank for \"Else\")"_s;
    r.validator = [](const QString& text, QString&) {
      int32_t v = 0;
      // Blank input is accepted and means the else branch; anything else must be an integer.
      return text.trimmed().isEmpty() || TryStrToInt(text.trimmed(), v);
    };
    QString value;
    if (!InputQuery(r, value)) return;
    // An empty optional stands for the else branch: blank leaves it unset, " 12 " gives key 12.
    std::optional<int32_t> key;
    if (!value.trimmed().isEmpty()) key = StrToInt(value.trimmed());
    ConvertToSelector(fPrice, i, key);
  } else {
    if (PriceKindOf(*e) == kind) return;
    fPrice.Put(i, ConvertPriceElement(*e, kind));  // the old element is freed here
  }
  // The element is taken from fPrice again, because after a conversion e may point at one that no
  // longer exists.
  refreshNode(elt->topLevelItem(static_cast<int>(i)), fPrice[i]);
  ProductChange(elt);
}

void TfraProdSpecOTS::ExtractAndReplaceTag(int32_t tag) {
  const qsizetype i = focusedIndex();
  // If the extraction does not succeed, neither the tree nor the product is reported as changed.
  // Otherwise position i holds another element, so its node is refreshed from the list.
  if (i < 0 || !ExtractAndReplace(fPrice, i, tag)) return;
  refreshNode(elt->topLevelItem(static_cast<int>(i)), fPrice[i]);
  ProductChange(elt);
}

void TfraProdSpecOTS::DeleteFocused() {
  const qsizetype i = focusedIndex();
  if (i < 0) return;
  if (!AskYesNo(u"Are you sure you wish to delete "_s + elt->currentItem()->text(0))) return;
  fPrice.Delete(i);
  // takeTopLevelItem only detaches the node, and the temporary unique_ptr deletes it. Taking the
  // same index from list and tree keeps their rows aligned.
  std::unique_ptr<QTreeWidgetItem>(elt->takeTopLevelItem(static_cast<int>(i)));
  ProductChange(elt);
}

void TfraProdSpecOTS::EditFocused() {
  TtrnPriceElement* e = focusedElement();
  if (!e || focusedIndex() < 0) return;
  if (!editor()(*e, false)) return;
  // The element was edited in place, so its node stays valid. For a selector this also rebuilds
  // the children.
  refreshNode(elt->currentItem(), e);
  ProductChange(elt);
}

void TfraProdSpecOTS::ViewFocused() {
  // There is no test of focusedIndex here, so an element nested in a selector can be viewed too.
  if (TtrnPriceElement* e = focusedElement()) viewer()(*e);
}

#include "moc_fraProdSpecOTS.cpp"
