/*
 * Shows the dialog in which a user picks assembly providers, fills in quantities, dates and
 * contact data, and submits the request. The form's data exists twice, in the widgets and in
 * fInput: readInputs copies the widgets into fInput, and syncChecks copies the provider ticks back
 * into the tree. Edits lead to Validate, which reads the widgets, refreshes the counts and the
 * four group marks, and enables the submit button once fInput is complete. The providers arrive
 * only after the first show, through a queued call. btnOKClick reads the widgets once more before
 * it sends.
 */
#include "orders/dlgAssyRFQ.h"

#include "backend/dmBrowserZIV.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "product/trnImageUtils.h"
#include "product/trnProduct.h"
#include "widgets/HtmlGridDelegate.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/OpenDocument.h"
#include "widgets/dmImageList.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kIndexRole = Qt::UserRole;  // the provider's index in the input's list

// The tick and the cross are Unicode characters, so no symbol font is needed.
const QString kTick = QStringLiteral("\u2713");
const QString kCross = QStringLiteral("\u2717");

// Starts hidden explicitly, so showing the dialog does not reveal it; SetMark fills it and shows
// it while its group is incomplete. It is rich text because the messages pass through
// withStyleColours.
QLabel* newErrorLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::RichText);
  l->setWordWrap(true);
  l->setVisible(false);
  return l;
}

QLabel* markLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  QFont f = l->font();
  f.setPointSizeF(f.pointSizeF() * 1.8);
  f.setBold(true);
  l->setFont(f);
  // The fixed width keeps the group's contents from shifting when the mark changes between tick
  // and cross.
  l->setFixedWidth(28);
  return l;
}

// The provider's picture: its partner state at the left, then the country's flag.
QIcon providerIcon(const QPixmap& flag, int partner, const QPalette& palette) {
  const QPixmap state = TdlgAssyRFQ::PartnerPicture(partner, palette);
  const int gap = flag.isNull() ? 0 : 4;
  // A null flag has width 0 and gets no gap, so the picture is then the partner state alone. With
  // a flag 24 wide the total is the state's width + 4 + 24, and the higher of the two pictures
  // sets the height.
  QPixmap both(state.width() + gap + flag.width(), std::max(state.height(), flag.height()));
  both.fill(Qt::transparent);
  QPainter p(&both);
  p.drawPixmap(0, (both.height() - state.height()) / 2, state);
  if (!flag.isNull()) p.drawPixmap(state.width() + gap, (both.height() - flag.height()) / 2, flag);
  // Painting has to end before the pixmap is handed on to the icon.
  p.end();
  return QIcon(both);
}

}  // namespace

QPixmap TdlgAssyRFQ::PartnerPicture(int partner, const QPalette& palette) {
  QPixmap pic(kPartnerPictureSize, kPartnerPictureSize);
  pic.fill(Qt::transparent);
  QPainter p(&pic);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen of the ring is 1.5 wide and straddles the outline, so it reaches 0.75 beyond this
  // rectangle; the inset of 1.5 on each side keeps it from being clipped at the pixmap's edge.
  const QRectF disc(1.5, 1.5, kPartnerPictureSize - 3, kPartnerPictureSize - 3);
  if (partner <= 0) {
    // No partnership yet: an empty ring.
    p.setPen(QPen(palette.color(QPalette::Text), 1.5));
    p.drawEllipse(disc);
    return pic;
  }
  // A partner: a full disc; with the product already shared, a sheet on it.
  p.setPen(Qt::NoPen);
  p.setBrush(goodTextColour(palette));
  p.drawEllipse(disc);
  if (partner >= 2) {
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 4, 6, 8));
  }
  return pic;
}

// Blocks until the dialog closes and returns true after a submit and a cancel alike. The contact
// is set before the dialog runs, so the first display already shows it.
bool TdlgAssyRFQ::Execute(TtrnProduct* product, int32_t fiducials, const QString& contact) {
  TdlgAssyRFQ dlg(product, fiducials, dmBrowserZIV(), currentDateTime().date(), QApplication::activeWindow());
  dlg.SetContact(contact);
  dlg.exec();
  return true;
}

TdlgAssyRFQ::TdlgAssyRFQ(TtrnProduct* product, int32_t fiducials, TdmBrowserZIV& browser, const QDate& today, QWidget* parent)
    : QDialog(parent), fFiducials(fiducials), fBrowser(browser) {
  setObjectName(QStringLiteral("dlgAssyRFQ"));
  setWindowTitle(QStringLiteral("Request quotation for assembly of product "));
  resize(1100, 760);
  fInput.Today = today;
  auto* layout = new QHBoxLayout(this);

  // The providers
  auto* providers = new QGroupBox(QStringLiteral("Participating Electronics Manufacturing Services (ZIV) providers"), this);
  auto* providersLayout = new QVBoxLayout(providers);
  fTree = new QTreeWidget(providers);
  fTree->setObjectName(QStringLiteral("eltZIV"));
  fTree->setColumnCount(2);
  fTree->setHeaderHidden(true);
  fTree->setRootIsDecorated(false);
  fTree->setIconSize(QSize(160, 90));
  fTree->setToolTip(QStringLiteral("Double-click on a provider for more info about their services"));
  fTree->setItemDelegateForColumn(0, new HtmlGridDelegate(fTree));
  fTree->header()->resizeSection(0, 220);
  fTree->setContextMenuPolicy(Qt::CustomContextMenu);
  fTree->setMinimumWidth(420);
  providersLayout->addWidget(fTree, 1);
  fPanelNote = new QLabel(QStringLiteral("ZIV providers who wish to take part are welcome to write to our support "
                                         "mailbox (support@tarnis.example)."),
                          providers);
  fPanelNote->setWordWrap(true);
  providersLayout->addWidget(fPanelNote);
  layout->addWidget(providers, 2);

  auto* right = new QVBoxLayout;
  // Builds the frame of one checked group. The index is the group's place in fMarks and fErrors
  // and the number Validate passes to SetMark: 0 providers, 1 sharing, 2 quantity, 3 contact. The
  // error label is created here but not laid out; each group adds it after its own fields, so that
  // it appears below them.
  const auto group = [&](int index, const QString& caption) {
    auto* box = new QGroupBox(caption, this);
    auto* boxLayout = new QHBoxLayout(box);
    fMarks[size_t(index)] = markLabel(box);
    boxLayout->addWidget(fMarks[size_t(index)], 0, Qt::AlignTop);
    auto* inner = new QVBoxLayout;
    boxLayout->addLayout(inner, 1);
    fErrors[size_t(index)] = newErrorLabel(box);
    right->addWidget(box);
    return std::pair{box, inner};
  };

  auto [zivBox, ziv] = group(0, QStringLiteral("ZIV providers"));
  auto* zivCounts = new QFormLayout;
  fSelected = new QLabel(QStringLiteral("0"), zivBox);
  fPartnerships = new QLabel(QStringLiteral("0"), zivBox);
  zivCounts->addRow(QStringLiteral("Number of ZIV providers selected:"), fSelected);
  zivCounts->addRow(QStringLiteral("Partnerships        to create:"), fPartnerships);
  ziv->addLayout(zivCounts);
  fConfirmPartner = new QCheckBox(QStringLiteral("I confirm that a partnership may be created\nwith each selected ZIV provider (if necessary)"), zivBox);
  ziv->addWidget(fConfirmPartner);
  ziv->addWidget(fErrors[0]);

  auto [shareBox, share] = group(1, QStringLiteral("Product sharing"));
  share->addWidget(new QLabel(QStringLiteral("Product will be shared for 10 days for quotation purposes."), shareBox));
  auto* shareCounts = new QFormLayout;
  fShares = new QLabel(QStringLiteral("0"), shareBox);
  shareCounts->addRow(QStringLiteral("Shares        to create:"), fShares);
  share->addLayout(shareCounts);
  fConfirmShare = new QCheckBox(QStringLiteral("I confirm that product data may be shared\nwith each selected ZIV provider (as necessary)"), shareBox);
  share->addWidget(fConfirmShare);
  share->addWidget(fErrors[1]);

  auto [qtyBox, qty] = group(2, QStringLiteral("Quantity and lead time to quote"));
  auto* qtyGrid = new QGridLayout;
  for (int i = 0; i < 3; ++i) {
    fQty[size_t(i)] = new QSpinBox(qtyBox);
    fQty[size_t(i)]->setRange(0, 100000);
    fDates[size_t(i)] = new QDateEdit(qtyBox);
    fDates[size_t(i)]->setCalendarPopup(true);
    // Nothing in the past; a date counts from a week ahead (the check says so).
    fDates[size_t(i)]->setMinimumDate(today);
    fDates[size_t(i)]->setDate(today);
    fDates[size_t(i)]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    qtyGrid->addWidget(new QLabel(QStringLiteral("Quantity:"), qtyBox), i, 0);
    qtyGrid->addWidget(fQty[size_t(i)], i, 1);
    qtyGrid->addWidget(new QLabel(QStringLiteral("Deliver by"), qtyBox), i, 2);
    qtyGrid->addWidget(fDates[size_t(i)], i, 3);
  }
  qty->addLayout(qtyGrid);
  auto* panelNote = new QLabel(QStringLiteral("Quantity is the number of boards to deliver (not the number of panels)."), qtyBox);
  panelNote->setObjectName(QStringLiteral("lblPanelNote"));
  panelNote->setWordWrap(true);
  panelNote->setVisible(false);
  qty->addWidget(panelNote);
  qty->addWidget(fErrors[2]);

  auto [contactBox, contact] = group(3, QStringLiteral("Contact information"));
  auto* contactForm = new QFormLayout;
  fName = new QLineEdit(contactBox);
  fName->setObjectName(QStringLiteral("edtName"));
  fMail = new QLineEdit(contactBox);
  fMail->setObjectName(QStringLiteral("edtMail"));
  contactForm->addRow(QStringLiteral("Name:"), fName);
  contactForm->addRow(QStringLiteral("E-mail address:"), fMail);
  contact->addLayout(contactForm);
  contact->addWidget(new QLabel(QStringLiteral("You should receive a response by e-mail within 2 working days."), contactBox));
  contact->addWidget(fErrors[3]);

  auto* middle = new QHBoxLayout;
  auto* counts = new QGroupBox(QStringLiteral("Component counts"), this);
  auto* countsForm = new QFormLayout(counts);
  // The order must match the values array in SetProd, which fills these labels by index. Place 4
  // is the total, the label fTotal also points to.
  const char* const countCaptions[] = {"Top side PnP components", "Bottom side PnP components", "Non-PnP components",
                                       "Board fiducial marks", "Total", "Unique components"};
  for (int i = 0; i < 6; ++i) {
    fCounts[size_t(i)] = new QLabel(QStringLiteral("0"), counts);
    countsForm->addRow(kTick + u' ' + QString::fromLatin1(countCaptions[i]), fCounts[size_t(i)]);
  }
  fTotal = fCounts[4];
  middle->addWidget(counts);
  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->addWidget(new QLabel(QStringLiteral("Additional information which may be useful to the ZIV provider:"), options));
  fAddl = new QPlainTextEdit(options);
  fAddl->setMaximumHeight(60);
  optionsLayout->addWidget(fAddl);
  // Radio buttons with the same parent exclude each other. Each pair therefore has a parent widget
  // of its own; on a shared one, choosing a PCB option would clear the choice about the
  // components.
  auto* partsBox = new QWidget(options);
  auto* parts = new QHBoxLayout(partsBox);
  fBuyParts = new QRadioButton(QStringLiteral("I will purchase components myself"), partsBox);
  auto* zivParts = new QRadioButton(QStringLiteral("ZIV provider to purchase components"), partsBox);
  zivParts->setChecked(true);
  parts->addWidget(fBuyParts);
  parts->addWidget(zivParts);
  optionsLayout->addWidget(partsBox);
  auto* pcbBox = new QWidget(options);
  auto* pcbs = new QHBoxLayout(pcbBox);
  auto* quotePCBs = new QRadioButton(QStringLiteral("Include cost of PCBs in quote"), pcbBox);
  quotePCBs->setChecked(true);
  fBuyPCBs = new QRadioButton(QStringLiteral("I will purchase the PCBs myself"), pcbBox);
  pcbs->addWidget(quotePCBs);
  pcbs->addWidget(fBuyPCBs);
  optionsLayout->addWidget(pcbBox);
  middle->addWidget(options, 1);
  right->addLayout(middle);

  // Both text boxes sit in one panel so that Validate can hide and show them together.
  fRfqPanel = new QWidget(this);
  fRfqPanel->setObjectName(QStringLiteral("pnlRfqText"));
  auto* texts = new QHBoxLayout(fRfqPanel);
  texts->setContentsMargins(0, 0, 0, 0);
  auto* rfqBox = new QGroupBox(QStringLiteral("Text of RFQ"), fRfqPanel);
  auto* rfqLayout = new QVBoxLayout(rfqBox);
  fRfqText = new QPlainTextEdit(rfqBox);
  fRfqText->setReadOnly(true);
  rfqLayout->addWidget(fRfqText);
  auto* actionsBox = new QGroupBox(QStringLiteral("Actions to perform"), fRfqPanel);
  auto* actionsLayout = new QVBoxLayout(actionsBox);
  fActions = new QPlainTextEdit(actionsBox);
  fActions->setReadOnly(true);
  actionsLayout->addWidget(fActions);
  texts->addWidget(rfqBox, 3);
  texts->addWidget(actionsBox, 2);
  right->addWidget(fRfqPanel, 1);

  auto* buttons = new QDialogButtonBox(this);
  fOK = buttons->addButton(QStringLiteral("Submit RFQ"), QDialogButtonBox::AcceptRole);
  fOK->setObjectName(QStringLiteral("btnOK"));
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  right->addWidget(buttons);
  layout->addLayout(right, 3);

  // An exception must not travel out of a slot into Qt's event loop, so one of type Exception ends
  // here as a message and the dialog stays usable.
  const auto guarded = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  // The connections come after the last widget is built, because Validate reads all the input
  // widgets. The initial values set above therefore trigger no check against widgets that do not
  // exist yet.
  const auto validate = [this, guarded] { guarded([this] { Validate(); }); };
  // The button's click is connected, not the box's accepted signal, so the dialog closes only when
  // btnOKClick itself calls accept.
  connect(fOK, &QPushButton::clicked, this, [this, guarded] { guarded([this] { btnOKClick(); }); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(fName, &QLineEdit::textChanged, this, validate);
  connect(fMail, &QLineEdit::textChanged, this, validate);
  connect(fConfirmPartner, &QCheckBox::toggled, this, validate);
  connect(fConfirmShare, &QCheckBox::toggled, this, validate);
  // One button of each radio pair is enough, since choosing either one toggles both.
  connect(fBuyParts, &QRadioButton::toggled, this, validate);
  connect(fBuyPCBs, &QRadioButton::toggled, this, validate);
  connect(fAddl, &QPlainTextEdit::textChanged, this, validate);
  for (int i = 0; i < 3; ++i) {
    connect(fQty[size_t(i)], &QSpinBox::valueChanged, this, validate);
    connect(fDates[size_t(i)], &QDateEdit::dateChanged, this, validate);
  }
  // itemChanged also fires when code sets texts, icons or ticks. Column 0 holds the check boxes,
  // and fSyncing filters out the changes made by LoadSuppliers and syncChecks.
  connect(fTree, &QTreeWidget::itemChanged, this, [this, validate](QTreeWidgetItem*, int column) {
    if (column == 0 && !fSyncing) validate();
  });
  connect(fTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { eltZIVDblClick(item); });
  connect(fTree, &QWidget::customContextMenuRequested, this, [this, validate](const QPoint& pos) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Check all"), this, [this] { mnuRFQAllClick(); });
    menu.addAction(QStringLiteral("Check all partners"), this, [this] { mnuRFQPartnerClick(); });
    menu.addAction(QStringLiteral("Check only selected"), this, [this] { mnuRFQSelectedClick(); });
    menu.addAction(QStringLiteral("Uncheck all"), this, [this] { mnuRFQNoneClick(); });
    // A scroll area such as the tree reports this position relative to its viewport, so the
    // viewport has to do the mapping.
    menu.exec(fTree->viewport()->mapToGlobal(pos));
  });

  SetProd(product);
  // Boards and panels can be confused only when a panel holds more than one board; without a
  // product the note stays hidden.
  panelNote->setVisible(product && product->BrdsOnPanel() > 1);
  // Gives the marks, counts and submit button their state before the first show, while the tree is
  // still empty.
  Validate();
}

TdlgAssyRFQ::~TdlgAssyRFQ() = default;

// Copies the product's number and component counts into fInput once, so later changes to the
// product do not reach the dialog. With a null product the labels keep their "0" and the title
// stays without a number.
void TdlgAssyRFQ::SetProd(TtrnProduct* product) {
  fProd = product;
  if (!product) return;
  fInput.ProdNr = product->ProdNr();
  fInput.Top = product->CmpSMT();
  fInput.Bottom = product->CmpSMB();
  fInput.NonPnP = product->CmpPTH();
  fInput.Unique = product->CmpVar();
  fInput.Fiducials = fFiducials;
  const int64_t values[] = {fInput.Top, fInput.Bottom, fInput.NonPnP, fInput.Fiducials, fInput.Total(), fInput.Unique};
  for (int i = 0; i < 6; ++i) fCounts[size_t(i)]->setText(QString::number(values[i]));
  setWindowTitle(QStringLiteral("Request quotation for assembly of product ") + product->ProdNr());
}

// Parses into a scratch input, so a text that cannot be parsed leaves both fields as they were. On
// success the values reach fInput through the fields: their textChanged signal runs Validate,
// which reads them.
void TdlgAssyRFQ::SetContact(const QString& contact) {
  TAssyRfqInput parsed;
  if (!parsed.SetContact(contact)) return;
  fName->setText(parsed.Name);
  fMail->setText(parsed.Mail);
}

// The providers load after the show: the server call's wait (and a message) runs an event loop,
// which inside a show would run deferred deletions of widgets the dialog is showing.
void TdlgAssyRFQ::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (fShown) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        try {
          FormShow();
        } catch (const Exception& e) {
          ShowMsg(e.Message(), MsgKind::Error);
        }
      },
      Qt::QueuedConnection);
}

void TdlgAssyRFQ::FormShow() {
  // A second show before the queued call has run queues another one; this test lets only the first
  // of them load.
  if (fShown) return;
  // Set before loading, because the server call may run an event loop in which another queued call
  // could otherwise start a second load.
  fShown = true;
  LoadSuppliers();
}

// Fills the tree from the server's providers for the product. When there is no table or fInput
// takes nothing from it, the user is told and the checks run again on what is there.
void TdlgAssyRFQ::LoadSuppliers() {
  const QString none = QStringLiteral("There are not yet any participating ZIV providers in your region");
  MemTable* rows = fBrowser.GetZivSuppliers(fInput.ProdNr);
  if (!rows || !fInput.LoadSuppliers(*rows)) {
    ShowMsg(none, MsgKind::Information);
    Validate();
    return;
  }
  // Held during the whole fill: each setter on an item already in the tree emits itemChanged, and
  // Validate would then read a half-built list back into fInput.
  fSyncing = true;
  fTree->clear();
  for (size_t i = 0; i < fInput.Providers.size(); ++i) {
    const TZivProvider& p = fInput.Providers[i];
    auto* item = new QTreeWidgetItem(fTree);  // the tree takes it
    // readInputs and syncChecks find the provider through this index, so the order of
    // fInput.Providers must not change while the tree shows it.
    item->setData(0, kIndexRole, int(i));
    // The text is markup, so name and place are escaped. Passing both to one arg call replaces
    // them in a single pass; a "%2" inside a name is not taken for a placeholder.
    item->setText(0, QStringLiteral("<html><center><b>%1</b><br>%2</center></html>")
                         .arg(p.Name.toHtmlEscaped(), p.Place.toHtmlEscaped()));
    item->setToolTip(0, Qt::convertFromPlainText(p.Name));  // a name is never markup
    item->setIcon(0, providerIcon(TdmImageList::Instance().imgFlag(TarnisCountryToImageIndex(p.CountryId)),
                                  p.Partner, fTree->palette()));
    // Also the source of the address that a double-click opens.
    item->setText(1, p.Url);
    if (!p.Logo.isEmpty()) {
      // Bytes that do not decode as an image leave the column without a logo. Others are fitted
      // into the tree's icon size with their proportions kept: 400 x 100 becomes 160 x 40.
      const QImage logo = QImage::fromData(p.Logo);
      if (!logo.isNull()) item->setIcon(1, QIcon(QPixmap::fromImage(logo.scaled(160, 90, Qt::KeepAspectRatio))));
    }
    // The height leaves 4 pixels beyond the icon height of 90.
    item->setSizeHint(0, QSize(200, 94));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // A provider that is not visible still gets an item, hidden, so the loops over the tree also
    // cover its tick.
    item->setHidden(!p.Visible);
  }
  fSyncing = false;
  // An item shows its check box only once it has a check state, which it gets here. The call comes
  // after the fill because syncChecks clears fSyncing at its end and would lift the guard too
  // early.
  syncChecks();
  Validate();
  // The load can succeed and still leave every provider hidden, which looks the same to the user
  // as having none.
  if (fInput.VisibleCount() == 0) ShowMsg(none, MsgKind::Information);
}

void TdlgAssyRFQ::syncChecks() {
  // Without the guard, the first changed tick would run Validate, whose readInputs would copy the
  // old ticks of the items still to come over the new values in fInput.
  fSyncing = true;
  for (int i = 0; i < fTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = fTree->topLevelItem(i);
    const size_t index = size_t(item->data(0, kIndexRole).toInt());
    item->setCheckState(0, fInput.Providers[index].Checked ? Qt::Checked : Qt::Unchecked);
  }
  fSyncing = false;
}

// Copies one way, from the widgets to fInput, and overwrites what was there. A tick changed in
// fInput is lost on the next call unless syncChecks has put it into the tree first.
void TdlgAssyRFQ::readInputs() {
  for (int i = 0; i < fTree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = fTree->topLevelItem(i);
    fInput.Providers[size_t(item->data(0, kIndexRole).toInt())].Checked = item->checkState(0) == Qt::Checked;
  }
  fInput.ConfirmPartner = fConfirmPartner->isChecked();
  fInput.ConfirmShare = fConfirmShare->isChecked();
  for (size_t i = 0; i < 3; ++i) {
    fInput.Qty[i] = fQty[i]->value();
    fInput.Dates[i] = fDates[i]->date();
  }
  fInput.Name = fName->text();
  fInput.Mail = fMail->text();
  fInput.UserBuysParts = fBuyParts->isChecked();
  fInput.UserBuysPCBs = fBuyPCBs->isChecked();
  fInput.AddlInfo = fAddl->toPlainText();
}

// Mark and error text change together: a complete group gets the tick and hides its error, any
// other gets the cross and shows it. The colours are chosen from each label's own palette.
void TdlgAssyRFQ::SetMark(int group, const TAssyRfqGroup& result) {
  QLabel* m = fMarks[size_t(group)];
  m->setText(result.Complete ? kTick : kCross);
  const QColor colour = result.Complete ? goodTextColour(m->palette()) : warningTextColour(m->palette());
  m->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  fErrors[size_t(group)]->setText(withStyleColours(result.Error, fErrors[size_t(group)]->palette()));
  fErrors[size_t(group)]->setVisible(!result.Complete);
}

void TdlgAssyRFQ::Validate() {
  // Comes first, because the counts, checks and texts below are all computed from fInput.
  readInputs();
  fSelected->setText(QString::number(fInput.CheckedCount()));
  const int partnerships = fInput.PartnershipsToCreate();
  fPartnerships->setText(QString::number(partnerships));
  // With nothing to create there is nothing to confirm, so the box is disabled. It keeps its tick,
  // which readInputs goes on reading.
  fConfirmPartner->setEnabled(partnerships > 0);
  const int shares = fInput.SharesToCreate();
  fShares->setText(QString::number(shares));
  fConfirmShare->setEnabled(shares > 0);
  SetMark(0, fInput.CheckZiv());
  SetMark(1, fInput.CheckShare());
  SetMark(2, fInput.CheckQty());
  SetMark(3, fInput.CheckContact());
  const bool complete = fInput.Complete();
  fRfqPanel->setVisible(complete);
  fOK->setEnabled(complete);
  // The texts are left as they are while the panel is hidden, and are built anew as soon as the
  // input is complete again.
  if (!complete) return;
  fRfqText->setPlainText(fInput.RfqText().join(u'\n'));
  fActions->setPlainText(fInput.Actions().join(u'\n'));
}

bool TdlgAssyRFQ::btnOKClick() {
  readInputs();
  const QString ids = fInput.CheckedIds();
  // Stops before the server call when no provider is ticked; the dialog stays open.
  if (ids.isEmpty()) {
    ShowMsg(QStringLiteral("You must select at least one ZIV provider"), MsgKind::Error);
    return false;
  }
  // The text is built from the values just read, not taken from the preview box, and its lines are
  // joined by CR LF instead of LF. If the call throws, the confirmation and accept are skipped, so
  // the dialog stays open with its entries.
  fBrowser.CreateZivRfq(fInput.ProdNr, ids, fInput.RfqText().join(QStringLiteral("\r\n")));
  ShowMsg(QStringLiteral("Your RFQ has been sent.\r\nYou should receive a response from each ZIV provider by e-mail "
                         "within 2 working days."),
          MsgKind::Information);
  accept();
  return true;
}

// The four menu commands share one order: read the widgets, change the ticks in fInput, write them
// to the tree, then validate.
void TdlgAssyRFQ::mnuRFQAllClick() {
  readInputs();
  fInput.CheckAll();
  syncChecks();
  Validate();
}

void TdlgAssyRFQ::mnuRFQPartnerClick() {
  readInputs();
  fInput.CheckPartners();
  syncChecks();
  Validate();
}

void TdlgAssyRFQ::mnuRFQSelectedClick() {
  readInputs();
  const QTreeWidgetItem* current = fTree->currentItem();
  // Goes by the tree's current item, whose stored index names the provider; without one it passes
  // -1, which is no place in the list.
  fInput.CheckOnly(current ? current->data(0, kIndexRole).toInt() : -1);
  syncChecks();
  Validate();
}

void TdlgAssyRFQ::mnuRFQNoneClick() {
  readInputs();
  fInput.UncheckAll();
  // Must precede Validate, which reads the tree again: with three ticks still showing there, all
  // three would return to fInput and the unchecking would be undone.
  syncChecks();
  Validate();
}

void TdlgAssyRFQ::eltZIVDblClick(QTreeWidgetItem* item) {
  if (!item) return;
  // The address comes from column 1 whichever column was clicked.
  const QString address = ProviderWebAddress(item->text(1));
  if (!address.isEmpty()) OpenDocument(address);  // anything but a web page stays text
}

#include "moc_dlgAssyRFQ.cpp"
