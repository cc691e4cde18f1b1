/*
 * Shows and edits the mechanical data of the product in fProduct. loadProduct copies the product
 * into the widgets and writeProduct reads them back, so in between the widgets, together with
 * fColorTag for the paint colour and the unit labels for the measures, hold the state. User edits
 * end in ProductChange, which passes them on through notifyChange. Which paint controls show
 * depends on the material, the kind of product and whether cmbMatl is enabled, so paintVisibility
 * has to run again after a change to one of these. The document list works apart from that: adding
 * a file sends it to the server at once, without writeProduct.
 */
#include "specs/fraProdSpecMech.h"

#include "backend/dmBrowserZIV.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/SafeFileName.h"
#include "product/trnProduct.h"
#include "widgets/OpenDocumentCopy.h"
#include "specs/MechUnits.h"
#include "specs/ProdSpecFields.h"
#include "specs/dlgPaintColor.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {
// The dot belongs to the prefix and case is ignored: "boardspecs.txt" matches, "BoardSpecs2.txt"
// does not. Both the listing and the attaching of documents rely on this test.
bool startsWithSpecFile(const QString& name) {
  return name.startsWith(u"BoardSpecs."_s, Qt::CaseInsensitive) ||
         name.startsWith(u"PublishInfo."_s, Qt::CaseInsensitive);
}
// Folders are cut off at either kind of slash first, so a dot in a folder name does not count:
// "a.b/readme" gives an empty string, "x.tar.GZ" gives ".gz". The result keeps its dot and is
// lower case, which the callers' comparisons need.
QString extensionOf(const QString& name) {
  const QString file = name.section(u'/', -1).section(u'\\', -1);
  const qsizetype dot = file.lastIndexOf(u'.');
  return dot < 0 ? QString() : file.mid(dot).toLower();
}
// Number and unit must change together, because writeProduct hands the label's text to the
// conversion that turns the number back into the stored unit.
void showMeasure(QLineEdit* e, QLabel* unit, const MeasureText& m) {
  e->setText(MeasureFieldText(m));
  unit->setText(m.unit);
}
}  // namespace

TfraProdSpecMech::TfraProdSpecMech(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  pnlSpec = new QWidget(this);
  auto* g = new QGridLayout(pnlSpec);
  g->setContentsMargins(0, 0, 0, 0);
  g->setVerticalSpacing(3);
  // textEdited fires for typing but not for setText, so loading a product does not report these
  // fields as changed. A width of 0 leaves the field without a maximum.
  auto edit = [&](const QString& hint, int width = 80) {
    auto* e = new QLineEdit(pnlSpec);
    e->setReadOnly(true);
    e->setToolTip(hint);
    if (width) e->setMaximumWidth(width);
    connect(e, &QLineEdit::textEdited, this, [this, e] { ProductChange(e); });
    return e;
  };
  int r = 0;
  lblMatl = new QLabel(u"Material"_s, pnlSpec);
  cmbMatl = new QComboBox(pnlSpec);
  cmbMatl->setToolTip(u"Material description of part"_s);
  cmbMatl->setEnabled(false);
  cmbMatl->setMaxVisibleItems(20);
  // activated comes from a choice by the user, not from setCurrentIndex. loadProduct therefore has
  // to set everything that depends on the material itself.
  connect(cmbMatl, &QComboBox::activated, this, [this] { cmbMatlChange(); });
  lblPalletMatl = new QLabel(pnlSpec);
  lblPalletMatl->hide();
  lblDatasheet = new QLabel(u"<a href=\"DATASHEET\">View datasheet</a>"_s, pnlSpec);
  lblDatasheet->hide();
  connect(lblDatasheet, &QLabel::linkActivated, this, [this](const QString& target) {
    if (target == u"DATASHEET"_s && fProduct && fProduct->IsMechPart())
      OpenWebPage(MechDatasheetUrl(MaterialID()));
  });
  g->addWidget(lblMatl, r, 0);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(cmbMatl, 1);
    h->addWidget(lblPalletMatl, 1);
    h->addWidget(lblDatasheet);
    g->addLayout(h, r++, 1);
  }
  lblCmt = new QLabel(u"Spec"_s, pnlSpec);
  edtCmt = edit(QString(), 0);
  lblCmt->hide();
  edtCmt->hide();
  g->addWidget(lblCmt, r, 0);
  g->addWidget(edtCmt, r++, 1);
  lblPaint = new QLabel(u"Paint"_s, pnlSpec);
  chkColor = new QCheckBox(pnlSpec);
  chkColor->setEnabled(false);
  chkColor->setToolTip(
      u"If checked, part will be spray-painted with specified color.\nNote: This is an extra cost feature."_s);
  // Unlike activated, toggled also fires when code changes the check mark, so loadProduct and
  // paintVisibility run this handler too whenever they flip the state.
  connect(chkColor, &QCheckBox::toggled, this, [this] { chkColorClick(); });
  lblNone = new QLabel(u"None"_s, pnlSpec);
  edtColor = new QLineEdit(pnlSpec);
  edtColor->setReadOnly(true);
  btnColor = new QToolButton(pnlSpec);
  btnColor->setText(u"..."_s);
  btnColor->setToolTip(u"Select paint color"_s);
  connect(btnColor, &QToolButton::clicked, this, [this] { edtColorClickBtn(); });
  g->addWidget(lblPaint, r, 0);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(chkColor);
    h->addWidget(lblNone);
    h->addWidget(edtColor, 1);
    h->addWidget(btnColor);
    g->addLayout(h, r++, 1);
  }
  lblFinish = new QLabel(u"Finish"_s, pnlSpec);
  cmbFinish = new QComboBox(pnlSpec);
  cmbFinish->addItems({u"Matte"_s, u"Gloss"_s, u"Rubbery soft-touch"_s});
  // No row means no finish. writeProduct stores the row plus 1, so -1 corresponds to finish id 0.
  cmbFinish->setCurrentIndex(-1);
  cmbFinish->setEnabled(false);
  cmbFinish->setToolTip(
      u"The finish of the paint. Matte is default.\nNote: Other finishes are an extra cost feature."_s);
  connect(cmbFinish, &QComboBox::activated, this, [this] { ProductChange(cmbFinish); });
  g->addWidget(lblFinish, r, 0);
  g->addWidget(cmbFinish, r++, 1);
  edtSizeX = edit(u"Max width of part"_s);
  edtSizeY = edit(u"Max depth of part"_s);
  edtSizeZ = edit(u"Max height of part"_s);
  g->addWidget(new QLabel(u"Size: X"_s, pnlSpec), r, 0);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(edtSizeX);
    h->addWidget(new QLabel(u"Y"_s, pnlSpec));
    h->addWidget(edtSizeY);
    h->addWidget(new QLabel(u"Z"_s, pnlSpec));
    h->addWidget(edtSizeZ);
    h->addWidget(new QLabel(u"mm"_s, pnlSpec));
    h->addStretch(1);
    g->addLayout(h, r++, 1);
  }
  // e and unit are references to the frame's members: the call creates the widgets and stores them
  // there, then moves on to the next grid row.
  auto measure = [&](const QString& caption, const QString& hint, QLineEdit*& e, QLabel*& unit) {
    e = edit(hint);
    unit = new QLabel(pnlSpec);
    g->addWidget(new QLabel(caption, pnlSpec), r, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(e);
    h->addWidget(unit);
    h->addStretch(1);
    g->addLayout(h, r++, 1);
  };
  measure(u"Surface area"_s, u"Total surface area of part"_s, edtSfcArea, lblSfcUnit);
  measure(u"Volume"_s, u"Total volume of part"_s, edtVolume, lblVolUnit);
  measure(u"Weight"_s, u"Weight of part"_s, edtWeight, lblWtUnit);
  // Gives the unit labels a text from the start, since estimateWeight and writeProduct read the
  // unit from them.
  showMeasure(edtSfcArea, lblSfcUnit, AreaShown(0));
  showMeasure(edtVolume, lblVolUnit, VolumeShown(0));
  showMeasure(edtWeight, lblWtUnit, WeightShown(0));
  g->setColumnStretch(1, 1);
  outer->addWidget(pnlSpec);

  pnlDocs = new QGroupBox(u"No attached document files"_s, this);
  auto* d = new QVBoxLayout(pnlDocs);
  lbDocs = new QListWidget(pnlDocs);
  lbDocs->setContextMenuPolicy(Qt::CustomContextMenu);
  d->addWidget(lbDocs);
  connect(lbDocs, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    lbDocs->setToolTip(item->text().size() > 20 ? item->text() : QString());
  });
  // The row in the list is the index that the document methods take, so the list must not be
  // sorted or filtered separately from them.
  connect(lbDocs, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OpenDoc(lbDocs->row(item)); });
  popDocs = new QMenu(this);
  popDocs->addAction(u"Add file..."_s, this, [this] { AddFile(); });
  QAction* saveAs =
      popDocs->addAction(u"Save as..."_s, this, [this] { SaveDocAs(lbDocs->currentRow()); });
  // Checked each time the menu opens, because the current row may have changed or the list may
  // have been emptied since.
  connect(popDocs, &QMenu::aboutToShow, this,
          [this, saveAs] { saveAs->setEnabled(lbDocs->currentRow() >= 0); });
  connect(lbDocs, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popDocs->exec(lbDocs->viewport()->mapToGlobal(pos)); });
  outer->addWidget(pnlDocs, 1);

  pnlVwrHelp = new QLabel(this);
  pnlVwrHelp->setWordWrap(true);
  pnlVwrHelp->setText(
      u"<b>3-D view</b><br>Drag with the mouse to rotate (hold <b>Shift</b> to rotate slowly).<br>"
      u"<b>Arrow keys</b> move the model. <b>Mouse wheel</b> or <b>Page Up</b>/<b>Page Down</b> "
      u"change the "
      u"distance.<br><b>A</b> shows or hides the axes. <b>Double click</b> or <b>Home</b> resets the view."_s);
  pnlVwrHelp->hide();
  outer->addWidget(pnlVwrHelp);
  paintVisibility();
}

// Fills the list once and keeps it for later products. Adding the first item to an empty combo box
// makes it current, so the selection is reset at the end, and the blocker keeps these steps from
// sending signals.
void TfraProdSpecMech::fillMaterials() {
  if (cmbMatl->count() > 0) return;
  const QSignalBlocker block(cmbMatl);
  for (const MechMaterial& m : MechMaterials()) cmbMatl->addItem(m.text, m.id);
  cmbMatl->setMaxVisibleItems(cmbMatl->count());
  cmbMatl->setCurrentIndex(-1);
}

// The id is the item's data, not its row. Without a selection the result is 0, and that value also
// goes to the density and paint lookups.
int32_t TfraProdSpecMech::MaterialID() const {
  return cmbMatl->currentIndex() < 0 ? 0 : cmbMatl->currentData().toInt();
}

// Needs fProduct to be set. For a product that is neither a mechanical part nor a pallet the
// document list is emptied and the other fields keep what they showed.
void TfraProdSpecMech::loadProduct() {
  lbDocs->clear();
  pnlDocs->setTitle(u"No attached document files"_s);
  TtrnProduct& p = *fProduct;
  if (!p.IsEmpty()) fillMaterials();
  if (!p.IsMechPart() && !p.IsPallet()) return;
  // The file list is fetched by product id, so a product without a positive id is not looked up
  // and its list stays empty.
  if (p.ProdID() > 0) {
    try {
      PopulateFilesList(dmBrowserZIV().GetProductFileList(p.ProdID()));
    } catch (const Exception& e) {
      // Without the server the part still shows; its documents are simply not listed.
      qWarning("%s", qPrintable(e.Message()));
    }
  }
  lblPalletMatl->setVisible(p.IsPallet());
  cmbMatl->setVisible(p.IsMechPart());
  if (p.IsMechPart()) {
    // An id that the list lacks makes findData return -1, which clears the selection, and
    // MaterialID then gives 0.
    cmbMatl->setCurrentIndex(cmbMatl->findData(p.StyleID()));
    const int32_t id = MaterialID();
    // Ids 1 to 3 have a datasheet link and id 99 has the free Spec text. cmbMatlChange applies the
    // same two rules, so change them in both places.
    lblDatasheet->setVisible(id >= 1 && id <= 3);
    lblCmt->setVisible(id == 99);
    edtCmt->setVisible(id == 99);
    if (id == 99) edtCmt->setText(p.MatlCmt());
    // A negative colour marks an unpainted part, while 0 is a valid colour. The colour is also
    // ignored when the material cannot be painted.
    const bool painted = MechPaintable(id) && p.MechColor() >= 0;
    // If this flips the check mark, chkColorClick runs at once and may select the first finish.
    // The finish is therefore set afterwards, in both branches.
    chkColor->setChecked(painted);
    if (painted) {
      fColorTag = p.MechColor();
      edtColor->setText(p.MechColorName());
      // Finish ids start at 1 and rows at 0: id 2 selects row 1, Gloss. An id outside the list,
      // such as 0 or 7, falls back to row 0, Matte.
      cmbFinish->setCurrentIndex(
          p.FinishID() >= 1 && p.FinishID() <= cmbFinish->count() ? p.FinishID() - 1 : 0);
    } else {
      fColorTag = 8421504;  // grey
      edtColor->clear();
      cmbFinish->setCurrentIndex(-1);
    }
    // Set here as well as in chkColorClick, because that handler does not run when the check mark
    // already had the right state.
    for (QWidget* w : {static_cast<QWidget*>(edtColor), static_cast<QWidget*>(btnColor),
                       static_cast<QWidget*>(lblFinish), static_cast<QWidget*>(cmbFinish)})
      w->setVisible(painted);
  } else {
    lblPalletMatl->setText(p.StyleName());
    lblPalletMatl->setProperty("tag", p.StyleID());
    for (QWidget* w : {static_cast<QWidget*>(chkColor), static_cast<QWidget*>(lblDatasheet),
                       static_cast<QWidget*>(edtColor), static_cast<QWidget*>(btnColor),
                       static_cast<QWidget*>(lblFinish), static_cast<QWidget*>(cmbFinish),
                       static_cast<QWidget*>(lblCmt), static_cast<QWidget*>(edtCmt)})
      w->hide();
  }
  paintVisibility();
  // SizeDecimals chooses the number of digits for each value: 2 builds the pattern "0.00". The
  // sizes are in mm and have no unit label to keep in step.
  for (auto [e, v] :
       {std::pair{edtSizeX, p.SizeX()}, {edtSizeY, p.SizeY()}, {edtSizeZ, p.MechSizeZ()}}) {
    const int decimals = SizeDecimals(v);
    e->setText(userFloat(u"0."_s + QString(decimals, u'0'), v));
  }
  showMeasure(edtSfcArea, lblSfcUnit, AreaShown(p.MechSfcArea()));
  showMeasure(edtVolume, lblVolUnit, VolumeShown(p.MechVolume()));
  showMeasure(edtWeight, lblWtUnit, WeightShown(p.Weight()));
}

// The reverse of loadProduct, with the same condition on the kind of product, so a product whose
// data was not loaded here is not overwritten from these fields.
void TfraProdSpecMech::writeProduct() {
  TtrnProduct& p = *fProduct;
  if (!p.IsMechPart() && !p.IsPallet()) return;
  p.SetSizeX(static_cast<float>(readUserFloat(edtSizeX)));
  p.SetSizeY(static_cast<float>(readUserFloat(edtSizeY)));
  p.SetMechSizeZ(static_cast<float>(readUserFloat(edtSizeZ)));
  if (p.IsMechPart()) {
    // The id must be set before the comment below, which asks the product for its StyleID. For any
    // id but 99 the comment is stored empty, even if the hidden field still has text.
    p.SetStyleID(MaterialID());
    p.SetStyleName(cmbMatl->currentIndex() < 0 ? QString() : cmbMatl->currentText());
    p.SetMatlCmt(p.StyleID() == 99 ? edtCmt->text() : QString());
  }
  // Paint counts when the part is mechanical, the box is checked and the material can be painted.
  // Otherwise all four paint values are reset together, with -1 as the colour that loadProduct
  // takes as unpainted.
  if (p.IsMechPart() && chkColor->isChecked() && MechPaintable(MaterialID())) {
    p.SetMechColor(fColorTag);
    p.SetMechColorName(edtColor->text());
    // Back from row to id: Matte in row 0 is stored as 1, Rubbery soft-touch in row 2 as 3.
    p.SetFinishID(cmbFinish->currentIndex() + 1);
    p.SetFinishName(cmbFinish->currentText());
  } else {
    p.SetMechColor(-1);
    p.SetMechColorName(u"None"_s);
    p.SetFinishID(0);
    p.SetFinishName(u"None"_s);
  }
  // The three measures are converted by the unit shown beside them, to dm2, cm3 and grams.
  // Changing the text of a unit label without its number would change the stored value.
  p.SetMechSfcArea(static_cast<float>(AreaToDm2(readUserFloat(edtSfcArea), lblSfcUnit->text())));
  p.SetMechVolume(static_cast<float>(VolumeToCm3(readUserFloat(edtVolume), lblVolUnit->text())));
  p.SetWeight(WeightToGrams(readUserFloat(edtWeight), lblWtUnit->text()));
}

// Multiplies the volume in cm3 by the material's density and replaces whatever weight was entered.
// With 100 cm3 and a density of 1.2 the field shows 120 g; a result of 12500 shows as 12.5 kg.
// Exactly 10000 still shows in grams.
void TfraProdSpecMech::estimateWeight() {
  const double grams =
      VolumeToCm3(readUserFloat(edtVolume), lblVolUnit->text()) * MechDensity(MaterialID());
  if (grams > 10000) {
    edtWeight->setText(userFloat(u"0.0"_s, grams / 1000));
    lblWtUnit->setText(u"kg"_s);
  } else {
    edtWeight->setText(QString::number(Round(grams)));
    lblWtUnit->setText(u"g"_s);
  }
}

// Runs when the user picks a material. ProductChange comes last, so whoever is notified finds the
// weight, paint and Spec fields already matching the new material.
void TfraProdSpecMech::cmbMatlChange() {
  estimateWeight();
  paintVisibility();
  const int32_t id = MaterialID();
  lblDatasheet->setVisible(id >= 1 && id <= 3);
  lblCmt->setVisible(id == 99);
  edtCmt->setVisible(id == 99);
  ProductChange(cmbMatl);
}

void TfraProdSpecMech::chkColorClick() {
  const bool on = chkColor->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(edtColor), static_cast<QWidget*>(btnColor),
                     static_cast<QWidget*>(lblFinish), static_cast<QWidget*>(cmbFinish)})
    w->setVisible(on);
  // A painted part needs a finish: with no row selected, writeProduct would store finish id 0, the
  // value for unpainted parts.
  if (on && cmbFinish->currentIndex() < 0) cmbFinish->setCurrentIndex(0);  // Matte
  lblNone->setVisible(MechPaintable(MaterialID()) && !on);
  ProductChange(chkColor);
}

void TfraProdSpecMech::edtColorClickBtn() {
  // The enabled state of the check box tells whether paint may be edited at the moment.
  if (!chkColor->isEnabled()) return;
  // The dialog works on local copies, so cancelling it leaves both fColorTag and the name as they
  // were. A negative tag would not be a colour, so grey is offered instead.
  TColorValue color = static_cast<TColorValue>(fColorTag < 0 ? 8421504 : fColorTag);
  QString name = edtColor->text();
  if (!TdlgPaintColor::Execute(color, name)) return;
  fColorTag = static_cast<int32_t>(color);
  edtColor->setText(name);
  ProductChange(edtColor);
}

// While cmbMatl is disabled, a paintable part shows the Paint caption with either None or the
// colour, but no check box. Without a product, or for a pallet, the caption and the check box are
// hidden.
void TfraProdSpecMech::paintVisibility() {
  const bool paintable = MechPaintable(MaterialID()) && fProduct && fProduct->IsMechPart();
  chkColor->setVisible(paintable && cmbMatl->isEnabled());
  lblPaint->setVisible(paintable);
  lblNone->setVisible(paintable && !chkColor->isChecked());
  // Paint must not outlive a change to a material that cannot carry it, so the check mark goes and
  // its handler hides the colour and finish controls.
  if (chkColor->isChecked() && !paintable) chkColor->setChecked(false);  // runs the paint handler
}

// Derives the look of the fields from their read-only flags, so callers set those flags first. The
// colour field follows its own flag alone, while the others also need fEditable.
void TfraProdSpecMech::setColors() {
  for (QLineEdit* e : {edtCmt, edtSizeX, edtSizeY, edtSizeZ, edtSfcArea, edtVolume, edtWeight})
    setEditable(e, !e->isReadOnly() && fEditable);
  setEditable(edtColor, !edtColor->isReadOnly());
}

void TfraProdSpecMech::EnableProductControls(bool Editable) {
  fEditable = Editable;
  for (QLineEdit* e : {edtCmt, edtColor}) e->setReadOnly(!Editable);
  // In variant mode the sizes and measures stay read-only even when editing is on, which leaves
  // material, paint and the Spec text to be changed.
  for (QLineEdit* e : {edtSizeX, edtSizeY, edtSizeZ, edtSfcArea, edtVolume, edtWeight})
    e->setReadOnly(fVariantMode || !Editable);
  for (QWidget* w : {static_cast<QWidget*>(chkColor), static_cast<QWidget*>(cmbMatl),
                     static_cast<QWidget*>(cmbFinish)})
    w->setEnabled(Editable);
  btnColor->setEnabled(Editable);
  setColors();
  // Must follow the enabling of cmbMatl above, since the paint check box is shown only while that
  // combo box is enabled.
  paintVisibility();
}

// Leaves fEditable and the read-only flags of the size and measure fields alone, so an import does
// not open those for typing.
void TfraProdSpecMech::EnableImportControls(bool Enabled) {
  for (QWidget* w : {static_cast<QWidget*>(chkColor), static_cast<QWidget*>(cmbMatl),
                     static_cast<QWidget*>(cmbFinish)})
    w->setEnabled(Enabled);
  btnColor->setEnabled(Enabled);
  edtCmt->setReadOnly(!Enabled);
  edtColor->setReadOnly(!Enabled);
  setColors();
  paintVisibility();
}

void TfraProdSpecMech::SetVariantMode(bool v) {
  // The flag has to be set before EnableProductControls, which reads it. As v is also passed on as
  // the editable state, leaving variant mode switches editing off.
  fVariantMode = v;
  EnableProductControls(v);
  pnlDocs->setVisible(!v);
}

// Gives the height from the top of the frame to just below the finish box. The size and measure
// rows lie under it, so a window of this height cuts them off. The value comes from the current
// layout, and a row moved above or below the finish box changes what stays in view.
int TfraProdSpecMech::VariantModeHeight() const {
  return cmbFinish->mapTo(this, QPoint(0, 0)).y() + cmbFinish->height() + 2;
}

void TfraProdSpecMech::ProductChange(QObject*) {
  // The check box handler can run while no product is set; there is nothing to report then.
  if (!fProduct) return;
  notifyChange(true);
}

bool TfraProdSpecMech::CanSave() {
  return fProduct != nullptr;
}

// Appends to the list without clearing it; loadProduct does that beforehand. Of the lines
// "PublishInfo.txt", "manual.pdf" and "body.stl" the list receives manual.pdf. The caption is
// renewed even for an empty text.
void TfraProdSpecMech::PopulateFilesList(const QString& text) {
  if (!text.trimmed().isEmpty()) {
    for (const QString& line : text.split(u'\n')) {
      // Lines may end in CR LF, and a CR left in the name would go to the server with it when the
      // document is fetched. Other spaces are kept, as the name is the key for that request.
      const QString name = QString(line).remove(u'\r');
      if (name.trimmed().isEmpty() || startsWithSpecFile(name)) continue;
      const QString ext = extensionOf(name);
      // The test for .stl is exact, so a .step file held by the server is listed, although AddFile
      // refuses every extension that starts with ".st".
      if (ext == u".stl"_s || ext.startsWith(u".v"_s)) continue;
      lbDocs->addItem(name);
    }
  }
  renewDocsCaption();
}

// Gives "No attached document files" for 0, "1 attached document file" for 1 and "3 attached
// document files" for 3.
void TfraProdSpecMech::renewDocsCaption() {
  const int n = lbDocs->count();
  pnlDocs->setTitle((n == 0 ? u"No"_s : QString::number(n)) + u" attached document file"_s +
                    (n == 1 ? QString() : u"s"_s));
}

int TfraProdSpecMech::DocCount() const {
  return lbDocs->count();
}

QString TfraProdSpecMech::GetDocName(int index) const {
  return index >= 0 && index < lbDocs->count() ? lbDocs->item(index)->text() : QString();
}

// A missing product or an index outside the list returns nothing without a message. A server
// exception or an empty pointer returns nothing after one.
std::optional<QByteArray> TfraProdSpecMech::GetDoc(int index) {
  if (!fProduct || index < 0 || index >= lbDocs->count()) return std::nullopt;
  const QString name = GetDocName(index);
  try {
    std::unique_ptr<QBuffer> content = dmBrowserZIV().GetProductContent(fProduct->ProdID(), name);
    if (content) return content->data();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return std::nullopt;
  }
  ShowMsg(u"Failed to retrieve "_s + name, MsgKind::Error);
  return std::nullopt;
}

void TfraProdSpecMech::OpenDoc(int index) {
  // Cleared before anything can fail, so that LastOpenedCopy does not return the path of an
  // earlier document.
  fLastCopy.clear();
  const std::optional<QByteArray> bytes = GetDoc(index);
  if (!bytes) return;
  // The member's name comes from the server: the copy gets a safe name in a private folder, and
  // only documents are handed to the desktop; anything else may be saved instead.
  if (OpenDocumentCopy(GetDocName(index), *bytes, &fLastCopy)) return;
  if (AskYesNo(
          GetDocName(index) +
          u" is not a document that can be opened here.\r\nDo you wish to save it as a file?"_s))
    SaveDocAs(index);
}

// The checks run from cheap to costly, and the list is extended only after the server has taken
// the file, so a failed upload leaves the list unchanged.
void TfraProdSpecMech::AddFile() {
  if (!fProduct) return;
  const QString folder =
      TIniFile(ConfigIniPath()).ReadString(u"Paths"_s, u"MechDocPath"_s, QString());
  const QString path =
      AskOpenFileName(u"Attach file to product"_s,
                      u"PDF files (*.pdf);;Text documents (*.doc *.docx *.odt *.rtf *.txt);;"
                      u"Spreadsheets (*.xls *.xlsx *.ods);;All files (*.*)"_s,
                      {}, folder);
  if (path.isEmpty()) return;
  const QString n = QFileInfo(path).fileName();
  const QString ext = extensionOf(n);
  // Covers every name that PopulateFilesList would hide. This matters for the duplicate check
  // below, which sees listed names only.
  if (startsWithSpecFile(n) || ext.startsWith(u".v"_s) || ext.startsWith(u".st"_s)) {
    ShowMsg(n + u" may not be attached to a mechanical product"_s, MsgKind::Error);
    return;
  }
  // Case is ignored: with "Manual.PDF" in the list, "manual.pdf" is refused.
  for (int i = 0; i < lbDocs->count(); ++i)
    if (lbDocs->item(i)->text().compare(n, Qt::CaseInsensitive) == 0) {
      ShowMsg(u"A file named "_s + n + u" already exists in this product"_s, MsgKind::Error);
      return;
    }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowMsg(u"Unable to read "_s + path, MsgKind::Error);
    return;
  }
  QByteArray bytes = file.readAll();
  // The buffer works on bytes through a pointer, so bytes must be declared first and outlive it.
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  try {
    dmBrowserZIV().AddFileToProductFile(fProduct->ProdID(), n, stream);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  lbDocs->addItem(n);
  renewDocsCaption();
}

void TfraProdSpecMech::SaveDocAs(int index) {
  // Fetching comes before the file dialog, so a document that cannot be had is reported before the
  // user chooses a place for it. A result also proves that fProduct is set, which the code below
  // relies on.
  const std::optional<QByteArray> bytes = GetDoc(index);
  if (!bytes) return;
  const TIniFile ini(ConfigIniPath());
  // DocPath is preferred, then SavePath, then an empty folder.
  const QString folder = ini.ReadString(u"Paths"_s, u"DocPath"_s,
                                        ini.ReadString(u"Paths"_s, u"SavePath"_s, QString()));
  QString proposed = SafeFileName(GetDocName(index));
  const QString prodNr = fProduct->ProdNr();
  // For product number P100, "manual.pdf" is proposed as "P100-manual.pdf", while "p100
  // manual.pdf" stays as it is.
  if (!prodNr.isEmpty() && !proposed.contains(prodNr, Qt::CaseInsensitive))
    proposed = prodNr + u"-"_s + proposed;
  const QString path =
      AskSaveFileName(u"Save file as..."_s, u"All files (*.*)"_s, proposed, folder);
  if (path.isEmpty()) return;
  QFile out(path);
  // A short write counts as a failure too. Truncate empties an existing file on opening, so its
  // old content is gone even if the write then fails.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(*bytes) != bytes->size())
    ShowMsg(u"Unable to write "_s + path, MsgKind::Error);
}

#include "moc_fraProdSpecMech.cpp"
