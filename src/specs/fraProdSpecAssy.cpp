/*
 * Shows and edits a product's component counts and, for assemblies, its linked products, weight,
 * coating and modification status. loadProduct fills the widgets from the product and writeProduct
 * stores them back; in between, the widgets hold the edits, and changes pass through
 * ProductChange, which renews the total and notifies the base class. A row's number tag ties the
 * linked-product parts together: it selects the edit, the wording and the product types offered. A
 * link button gathers candidates, asks the user and puts the chosen number in the edit, while a
 * click on a row's caption opens the product named there.
 */
#include "specs/fraProdSpecAssy.h"

#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "specs/ProdSpecFields.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One hook shared by all frames of this class, created on first use. It is returned by reference
// so that SetShowProduct can replace it in place.
TfraProdSpecAssy::ShowProductFn& showProduct() {
  static TfraProdSpecAssy::ShowProductFn fn;
  return fn;
}

// Matches a product type against a row's tag. Tag 2 admits types 2 and 6, and tag 3 admits the
// eight types listed; the other tags admit only the type equal to themselves, so tag 24 takes type
// 24 alone.
bool typeFits(int tag, int32_t type) {
  if (tag == 2) return type == 2 || type == 6;
  if (tag == 3)
    return type == 3 || type == 4 || type == 7 || type == 8 || type == 11 || type == 12 ||
           type == 15 || type == 16;
  return type == tag;
}

}  // namespace

// Hands back the hook that was installed before, so a caller that replaces it for a while can
// restore it afterwards.
TfraProdSpecAssy::ShowProductFn TfraProdSpecAssy::SetShowProduct(ShowProductFn fn) {
  ShowProductFn previous = std::move(showProduct());
  showProduct() = std::move(fn);
  return previous;
}

// Builds both panels with everything read-only or disabled and the buttons hidden;
// EnableProductControls opens them for editing.
TfraProdSpecAssy::TfraProdSpecAssy(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  auto number = [&](QWidget* owner, const QString& hint) {
    auto* e = new QLineEdit(owner);
    e->setReadOnly(true);
    e->setToolTip(hint);
    e->setMaximumWidth(70);
    // The validator limits typing only. setText bypasses it, so a loaded value outside 0 to
    // 9999999 is still shown.
    e->setValidator(new QIntValidator(0, 9999999, e));
    e->setProperty("numberBox", true);
    // textChanged also fires on setText, so loading a product runs ProductChange as well, and that
    // is how the total gets filled.
    connect(e, &QLineEdit::textChanged, this, [this, e] { ProductChange(e); });
    return e;
  };

  pnlCounts = new QWidget(this);
  auto* c = new QGridLayout(pnlCounts);
  c->setContentsMargins(0, 0, 0, 0);
  c->setVerticalSpacing(3);
  c->addWidget(new QLabel(u"<b>Component counts per PCBA</b>"_s, pnlCounts), 0, 0, 1, 2);
  int r = 1;
  auto row = [&](const QString& caption, QLineEdit* e) {
    c->addWidget(new QLabel(caption, pnlCounts), r, 0);
    c->addWidget(e, r++, 1);
  };
  row(u"Top side PnP components"_s,
      edtCmpSMT = number(pnlCounts,
                         u"Quantity of PnP (automatically placed) components on top side of PCB\n"
                         u"approved in BOM. These components are included in the PnP data."_s));
  row(u"Bottom side PnP components"_s,
      edtCmpSMB =
          number(pnlCounts,
                 u"Quantity of PnP (automatically placed) components on bottom side of PCB\n"
                 u"approved in BOM. These components are included in the PnP data."_s));
  row(u"Non-PnP components"_s,
      edtCmpPTH = number(pnlCounts,
                         u"Quantity of non-PnP (manually placed) components approved in BOM.\n"
                         u"These components are not included in the PnP data."_s));
  // Made without number() because ProductChange itself writes this field; with that connection,
  // each new total would report a second change.
  edtTotal = new QLineEdit(pnlCounts);
  edtTotal->setReadOnly(true);
  edtTotal->setMaximumWidth(70);
  edtTotal->setToolTip(u"Total quantity of components approved for placement"_s);
  row(u"Total components"_s, edtTotal);
  row(u"Total different components"_s, edtCmpVar = number(pnlCounts, QString()));
  {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(u"Data attached to product:"_s, pnlCounts));
    chkBOM = new QCheckBox(u"BOM"_s, pnlCounts);
    chkBOM->setToolTip(u"Bill of Materials"_s);
    chkPNP = new QCheckBox(u"PnP"_s, pnlCounts);
    chkPNP->setToolTip(u"Pick and Place data"_s);
    for (QCheckBox* b : {chkBOM, chkPNP}) {
      b->setEnabled(false);
      h->addWidget(b);
      connect(b, &QCheckBox::toggled, this, [this, b] { ProductChange(b); });
    }
    h->addStretch(1);
    c->addLayout(h, r++, 0, 1, 2);
  }
  c->setColumnStretch(2, 1);
  outer->addWidget(pnlCounts);

  pnlLinks = new QWidget(this);
  auto* l = new QGridLayout(pnlLinks);
  l->setContentsMargins(0, 8, 0, 0);
  l->setVerticalSpacing(3);
  // The counter restarts because pnlLinks has a grid of its own; the row lambda above stays bound
  // to the counts grid.
  r = 0;
  // The target is the href that lblPcbAnchorClick looks up, so both tables must use the same
  // codes. The tag is also the wanted product type passed to typeFits; 0 marks the PCB row, which
  // gets no button.
  const struct {
    const char16_t* text;
    const char16_t* target;
    QLineEdit** edit;
    int tag;
  } links[] = {{u"PCB product", u"PCB", &edtPcb, 0},
               {u"Panel product", u"PNL", &edtPanel, 3},
               {u"Solder paste stencil product", u"ST", &edtStencil, 2},
               {u"Test fixture product", u"TST", &edtFixture, 24},
               {u"Depanel fixture product", u"DP", &edtDepanel, 26},
               {u"Solder pallet product", u"SP", &edtPallet, 23}};
  for (const auto& link : links) {
    auto* label = new QLabel(u"<a href=\""_s + QString::fromUtf16(link.target) + u"\">"_s +
                                 QString::fromUtf16(link.text) + u"</a>"_s,
                             pnlLinks);
    connect(label, &QLabel::linkActivated, this,
            [this](const QString& target) { lblPcbAnchorClick(target); });
    // These edits have no textChanged connection, so code that changes a link must call
    // ProductChange itself, as btnClick does.
    auto* e = new QLineEdit(pnlLinks);
    e->setReadOnly(true);
    e->setMaximumWidth(90);
    e->setProperty("tag", link.tag);
    *link.edit = e;
    l->addWidget(label, r, 0);
    l->addWidget(e, r, 1);
    if (link.tag) {
      auto* b = new QToolButton(pnlLinks);
      b->setText(u"..."_s);
      b->setProperty("tag", link.tag);
      b->hide();
      // The lambda runs long after the local links table is gone, so it captures a copy of the
      // number and not the loop reference.
      const int tag = link.tag;
      connect(b, &QToolButton::clicked, this, [this, tag] { btnClick(tag); });
      linkButtons << b;
      l->addWidget(b, r, 2);
    }
    ++r;
  }
  l->addWidget(new QLabel(u"Estimated weight (per PCBA)"_s, pnlLinks), r, 0);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(edtWt = number(pnlLinks, u"Estimated weight of board"_s));
    h->addWidget(new QLabel(u"g"_s, pnlLinks));
    h->addStretch(1);
    l->addLayout(h, r++, 1, 1, 2);
  }
  l->addWidget(new QLabel(u"Coating"_s, pnlLinks), r, 0);
  edtCoating = new QLineEdit(pnlLinks);
  edtCoating->setReadOnly(true);
  edtCoating->setToolTip(
      u"Conformal coating description/material\n(Leave empty if PCBA should not be coated.)"_s);
  connect(edtCoating, &QLineEdit::textChanged, this, [this] { ProductChange(edtCoating); });
  l->addWidget(edtCoating, r++, 1, 1, 3);
  l->addWidget(new QLabel(u"Modification status:"_s, pnlLinks), r, 0);
  lblStatus = new QLabel(pnlLinks);
  // The property holds the status code that writeProduct stores; the label's text is only its
  // description. Both must be set together.
  lblStatus->setProperty("tag", 0);
  btnStatus = new QToolButton(pnlLinks);
  btnStatus->setText(u"..."_s);
  btnStatus->hide();
  {
    auto* h = new QHBoxLayout;
    h->addWidget(lblStatus);
    h->addWidget(btnStatus);
    h->addStretch(1);
    l->addLayout(h, r++, 1, 1, 3);
  }
  l->setColumnStretch(3, 1);
  outer->addWidget(pnlLinks);
  outer->addStretch(1);

  popStatus = new QMenu(this);
  for (auto [text, tag] : {std::pair{u"Unrestricted editing"_s, 0},
                           {u"No changes by customer"_s, 30},
                           {u"Ready for quotation"_s, 50},
                           {u"Ready for manufacture"_s, 70},
                           {u"No changes permitted"_s, 90}}) {
    QAction* a = popStatus->addAction(text);
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { SetStatus(tag); });
  }
  popStatus->addSeparator();
  // Carries no data, which is how the loops over the menu's actions tell it from a status.
  // Choosing it just closes the menu.
  popStatus->addAction(u"Close"_s);
  // Greys out the status already in force each time the menu opens: with code 50, "Ready for
  // quotation" is disabled. A code that is not in the menu leaves all five enabled.
  connect(popStatus, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : popStatus->actions())
      if (!a->isSeparator() && a->data().isValid())
        a->setEnabled(a->data().toInt() != lblStatus->property("tag").toInt());
  });
  connect(btnStatus, &QToolButton::clicked, this,
          [this] { popStatus->popup(btnStatus->mapToGlobal(QPoint(0, btnStatus->height()))); });
}

// Needs a product to be set. A product that is neither board nor assembly leaves the widgets as
// they were, and a board fills only the counts and flags, with the links panel hidden. The total
// is not loaded but follows from the count edits: 120, 40 and 5 give 165.
void TfraProdSpecAssy::loadProduct() {
  const TtrnProduct& p = *fProduct;
  if (!p.IsBoard() && !p.IsAssy()) return;
  pnlLinks->setVisible(p.IsAssy());
  edtCmpSMB->setText(QString::number(p.CmpSMB()));
  edtCmpSMT->setText(QString::number(p.CmpSMT()));
  edtCmpPTH->setText(QString::number(p.CmpPTH()));
  edtCmpVar->setText(QString::number(p.CmpVar()));
  chkBOM->setChecked(p.HasBOM());
  chkPNP->setChecked(p.HasPNP());
  if (p.IsAssy()) {
    edtPcb->setText(p.BasedOn());
    edtPanel->setText(p.AssyPanel());
    edtStencil->setText(p.AssyStencil());
    edtFixture->setText(p.AssyFixture());
    edtDepanel->setText(p.AssyDePnl());
    edtPallet->setText(p.AssyPallet());
    edtWt->setText(QString::number(p.Weight()));
    edtCoating->setText(p.AssyCoating());
    lblStatus->setProperty("tag", p.AssyStatus());
    lblStatus->setText(p.AssyStatusDescr());
  }
}

// Keeps to the same kind checks as loadProduct. Without them, link texts left over from an earlier
// assembly would be written into a board.
void TfraProdSpecAssy::writeProduct() {
  TtrnProduct& p = *fProduct;
  if (!p.IsBoard() && !p.IsAssy()) return;
  p.SetCmpSMB(readUserInt(edtCmpSMB));
  p.SetCmpSMT(readUserInt(edtCmpSMT));
  p.SetCmpPTH(readUserInt(edtCmpPTH));
  p.SetCmpVar(readUserInt(edtCmpVar));
  p.SetHasBOM(chkBOM->isChecked());
  p.SetHasPNP(chkPNP->isChecked());
  if (p.IsAssy()) {
    // EnableProductControls keeps this edit read-only, so this normally returns the number that
    // loadProduct put there.
    p.SetBasedOn(edtPcb->text());
    p.SetAssyPanel(edtPanel->text());
    p.SetAssyStencil(edtStencil->text());
    p.SetAssyFixture(edtFixture->text());
    p.SetAssyDePnl(edtDepanel->text());
    p.SetAssyPallet(edtPallet->text());
    p.SetWeight(readUserInt(edtWt));
    p.SetAssyCoating(edtCoating->text());
    p.SetAssyStatus(lblStatus->property("tag").toInt());
  }
}

// The sender is not used: any change recomputes the sum, even one to weight or coating, where it
// comes out the same. Without a product nothing is computed or reported.
void TfraProdSpecAssy::ProductChange(QObject*) {
  if (!fProduct) return;
  // The total is set first, so whoever hears of the change reads the new sum.
  edtTotal->setText(
      QString::number(readUserInt(edtCmpSMT) + readUserInt(edtCmpSMB) + readUserInt(edtCmpPTH)));
  notifyChange(fIsFree || fOstrelMode);
}

// Walks all line edits below the frame, so a new one becomes editable here unless it is excluded
// by name or by tag. An edit without a tag property reads as 0 and counts as not linked.
void TfraProdSpecAssy::EnableProductControls(bool Editable) {
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    if (e == edtTotal || e == edtPcb) {
      setEditable(e, false);
      continue;
    }
    const int tag = e->property("tag").toInt();
    const bool linked = tag == 2 || tag == 3 || tag == 23 || tag == 24 || tag == 26;
    setEditable(e, Editable && !linked);  // linked products change only through their buttons
  }
  for (QToolButton* b : linkButtons) b->setVisible(Editable);
  for (QCheckBox* b : {chkBOM, chkPNP}) b->setEnabled(Editable);
  // Hidden for either value of Editable, unlike the link buttons.
  btnStatus->hide();
}

// Returns nullptr for a tag without a link button, 0 included; LinkCandidates and btnClick rely on
// that to stop early.
QLineEdit* TfraProdSpecAssy::editForTag(int tag) const {
  switch (tag) {
    case 2:
      return edtStencil;
    case 3:
      return edtPanel;
    case 23:
      return edtPallet;
    case 24:
      return edtFixture;
    case 26:
      return edtDepanel;
    default:
      return nullptr;
  }
}

QString TfraProdSpecAssy::kindWord(int tag) const {
  switch (tag) {
    case 2:
      return u"stencil"_s;
    case 3:
      return u"panel"_s;
    case 23:
      return u"solder pallet"_s;
    case 24:
      return u"test fixture"_s;
    case 26:
      return u"depanel fixture"_s;
    default:
      return {};
  }
}

// Builds entries of the form "123: Frame", a line break, then article and description. btnClick
// cuts the number out at the first colon, so that layout must be kept in step with it. Exceptions
// from the database calls pass through to the caller.
QStringList TfraProdSpecAssy::LinkCandidates(int tag) {
  QStringList entries;
  QLineEdit* target = editForTag(tag);
  if (!fProduct || !target) return entries;
  const QString current = target->text().trimmed();
  // The assembly's own related products for its board; for its panel the panel's related
  // products. A product related to both is offered once.
  QSet<QString> seen;
  auto readRelated = [&](int32_t prodId) {
    MemTable* table = dmOfficeZIV().GetRelatedProducts(prodId);
    for (table->First(); !table->Eof(); table->Next()) {
      if (!typeFits(tag, table->FieldByName(u"prodtype"_s).AsInteger())) continue;
      const QString nr = table->FieldByName(u"ProdNo"_s).AsString().trimmed();
      // The number already linked is left out here, since choosing it would change nothing; it
      // appears in the unlink entry instead.
      if (nr == current || seen.contains(nr)) continue;
      seen.insert(nr);
      entries << (nr + u": "_s + table->FieldByName(u"prodname"_s).AsString() + u"\n"_s +
                  (table->FieldByName(u"Article"_s).AsString() + u"    "_s +
                   table->FieldByName(u"Description"_s).AsString())
                      .trimmed())
                     .trimmed();
    }
  };
  if (!fProduct->BasedOn().trimmed().isEmpty()) readRelated(fProduct->ProdID());
  // Read from the edit and not from the product, so a panel picked a moment ago counts before it
  // has been written back.
  const QString panel = edtPanel->text().trimmed();
  // The panel row skips this step: its own panel is the link being chosen, not a source of
  // candidates.
  if (tag != 3 && !panel.isEmpty()) {
    const int32_t panelId = dmBrowserZIV().GetProductId(panel);
    if (panelId > 0) readRelated(panelId);
  }
  // Comes first in the list and may be its only entry. btnClick recognises it by the prefix "None
  // (", so the wording must change in both places.
  if (!current.isEmpty()) entries.prepend(u"None (unlink "_s + current + u")"_s);
  return entries;
}

// The number of candidates decides the dialog: none gives a message, one a yes/no question, more a
// list of buttons. A failed lookup shows its error and leaves the link as it was.
void TfraProdSpecAssy::btnClick(int tag) {
  QLineEdit* target = editForTag(tag);
  if (!fProduct || !target) return;
  const QString kind = kindWord(tag);
  QStringList entries;
  try {
    entries = LinkCandidates(tag);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  const QString current = target->text().trimmed();
  // The unlink entry empties the edit; any other is cut at its first colon, so "123: Frame" stores
  // "123".
  auto choose = [&](const QString& entry) {
    target->setText(entry.startsWith(u"None ("_s) ? QString() : entry.section(u':', 0, 0));
    ProductChange(target);
  };
  if (entries.isEmpty()) {
    const QString panel = edtPanel->text().trimmed();
    ShowMsg(u"There are no "_s + kind + u" products based on product "_s + fProduct->BasedOn() +
                (panel.isEmpty() ? QString() : u" or "_s + panel),
            MsgKind::Information);
    return;
  }
  if (entries.size() == 1) {
    const QString& entry = entries.first();
    const QString question = entry.startsWith(u"None ("_s)
                                 ? u"Do you wish to unlink "_s + kind + u" product "_s + current +
                                       u" from this PCBA product?"_s
                                 : u"Do you wish to attach "_s + kind + u" product "_s +
                                       entry.section(u':', 0, 0) + u" to this PCBA product?"_s;
    if (AskYesNo(question)) choose(entry);
    return;
  }
  // One caption per entry in the same order, because the dialog's result is turned back into an
  // index into entries.
  QStringList buttons;
  for (const QString& entry : entries)
    buttons << entry.section(u'\n', 0, 0) + u"\r\n"_s + entry.section(u'\n', 1);
  const int result = ShowMsg(u"Select a "_s + kind + u" product to attach to this PCBA product"_s,
                             MsgKind::Confirm, buttons, false, u"Select "_s + kind + u" product"_s);
  // Results count up from mrFirstCommand, so mrFirstCommand + 2 means entries[2]. Anything outside
  // that range, such as a dismissed dialog, leaves the link unchanged.
  if (result < mrFirstCommand || result >= mrFirstCommand + entries.size()) return;
  choose(entries[result - mrFirstCommand]);
}

// Opens the product whose number stands in the clicked row, as currently shown and perhaps not yet
// written back. The frame's own OnProdClick takes precedence over the shared hook; with an empty
// number or neither handler, nothing happens.
void TfraProdSpecAssy::lblPcbAnchorClick(const QString& target) {
  // Pointers to members let one static table serve every instance of the frame.
  static const std::pair<const char16_t*, QLineEdit * TfraProdSpecAssy::*> kRows[] = {
      {u"PCB", &TfraProdSpecAssy::edtPcb},    {u"PNL", &TfraProdSpecAssy::edtPanel},
      {u"ST", &TfraProdSpecAssy::edtStencil}, {u"TST", &TfraProdSpecAssy::edtFixture},
      {u"DP", &TfraProdSpecAssy::edtDepanel}, {u"SP", &TfraProdSpecAssy::edtPallet}};
  for (const auto& [name, edit] : kRows) {
    if (target.compare(QString::fromUtf16(name), Qt::CaseInsensitive) != 0) continue;
    const QString nr = (this->*edit)->text().trimmed();
    if (nr.isEmpty()) return;
    if (OnProdClick)
      OnProdClick(this, nr);
    else if (showProduct())
      showProduct()(nr, false);
    return;
  }
}

// Takes the text from the matching menu entry, so 70 shows "Ready for manufacture"; a code that is
// not in the menu changes nothing. ProductChange is called directly because a label's text change
// sends no signal.
void TfraProdSpecAssy::SetStatus(int tag) {
  for (QAction* a : popStatus->actions())
    if (a->data().isValid() && a->data().toInt() == tag) {
      lblStatus->setProperty("tag", tag);
      lblStatus->setText(a->text());
      ProductChange(lblStatus);
    }
}

#include "moc_fraProdSpecAssy.cpp"
