// The selector panel of the price element editor: a selector is edited in place, every command
// changes the live element at once and makes "Close" report the change.
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "pricing/PriceEditorWidgets.h"
#include "pricing/dlgPriceElement.h"
#include "pricing/trnPriceElements.h"
#include "pricing/trnPriceParam.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// clang-format off
const char* const kSelectorModes[] = {
    "Never", "Always: parameter = select value", "Always: parameter <= select value",
    "Only if parameter = select value", "If parameter is in range: parameter <= select value",
    "Always: parameter is multiple of select value",
};
// clang-format on

float fieldFloat(const QLineEdit& edit) {
  // Returns 0 for text that can't be read as a number and for values a float can't hold. 1e39 fits
  // a double but not a float, and casting it would be undefined, hence the range test before the
  // cast.
  double v = 0;
  if (!readUserFloat(edit.text(), v) || std::fabs(v) > std::numeric_limits<float>::max()) return 0;
  return static_cast<float>(v);
}

QString keyExistsMessage(int32_t value) {
  return QString::number(value) + QStringLiteral(" already exists as a selector category. ") +
         QStringLiteral("\r\n") + QStringLiteral("Please enter a different selector value.");
}

std::unique_ptr<TtrnPriceElement> newElement(int kind) {
  // The kinds are the numbers the Add and Convert commands pass. Constraints start with parameter
  // 0, that is, none chosen, while a selector starts on parameter 1. Any number other than 0 to 2
  // gives a selector.
  switch (kind) {
    case 0:
      return std::make_unique<TtrnPriceConstraint>(0, 0, 0.0f, 0.0f, QString());
    case 1:
      return std::make_unique<TtrnPriceConstant>();
    case 2:
      return std::make_unique<TtrnPriceCurve>();
    default:
      return std::make_unique<TtrnPriceCategory>(1, 0, 0.0f, 0.0f, QString());
  }
}

}  // namespace

// Builds the panel's controls and context menu once; loadSelector fills them later. Signals are
// connected after the controls exist, because adding the first mode to the combo box already
// changes its index, and the handler touches the range row and the else field, which are created
// further down.
void TdlgPriceElement::buildSelectorPanel() {
  auto* sg = new QGridLayout(pnlSelector);
  imgSelector = new QLabel(pnlSelector);
  // Only a first icon; loadSelector replaces it with the one for the loaded element.
  imgSelector->setPixmap(priceElementIcon(6).pixmap(20, 20));
  sg->addWidget(imgSelector, 0, 0, 2, 1, Qt::AlignTop);
  lblSelect = new QLabel(QStringLiteral("Selector parameter"), pnlSelector);
  sg->addWidget(lblSelect, 0, 1);
  auto* selectRow = new QHBoxLayout();
  selectRow->setSpacing(2);
  edtSelect = new QLineEdit(pnlSelector);
  // The parameter is chosen from the menu, never typed, because the field stands for an ID and
  // free text would have none.
  edtSelect->setReadOnly(true);
  edtSelect->setProperty("tag", 0);
  edtSelect->setMinimumWidth(260);
  btnSelect = new QToolButton(pnlSelector);
  btnSelect->setText(QStringLiteral(">"));
  selectRow->addWidget(edtSelect, 1);
  selectRow->addWidget(btnSelect);
  sg->addLayout(selectRow, 0, 2);
  connect(btnSelect, &QToolButton::clicked, this, [this] { OpenParamMenu(edtSelect); });
  lblSelMode = new QLabel(QStringLiteral("Price is valid"), pnlSelector);
  cmbSelect = new QComboBox(pnlSelector);
  // The item index is the element's mode plus 1: "Never" is index 0 and mode -1, the range mode is
  // index 4 and mode 3. Reordering the texts would change the meaning of saved modes.
  for (const char* m : kSelectorModes) cmbSelect->addItem(QString::fromUtf8(m));
  lblSelMode->setBuddy(cmbSelect);
  sg->addWidget(lblSelMode, 1, 1);
  sg->addWidget(cmbSelect, 1, 2);
  rowSMinMax = new QWidget(pnlSelector);
  auto* mm = new QHBoxLayout(rowSMinMax);
  mm->setContentsMargins(0, 0, 0, 0);
  lblSMin = new QLabel(QStringLiteral("Min"), rowSMinMax);
  edtSMin = new QLineEdit(rowSMinMax);
  lblSMax = new QLabel(QStringLiteral("Max"), rowSMinMax);
  edtSMax = new QLineEdit(rowSMinMax);
  // Escaped because a "." separator would otherwise match any character in the pattern.
  const QString point = QRegularExpression::escape(QString(userFormat().DecimalSeparator));
  // The pattern also accepts unfinished input such as "-" or "1e", so that a number can be typed
  // step by step. Passing the validator thus doesn't prove that the text is a number; fieldFloat
  // deals with the rest.
  for (QLineEdit* e : {edtSMin, edtSMax})
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*-?\\d*(%1\\d*)?([eE][-+]?\\d*)?\\s*").arg(point)),
        e));
  lblSMin->setBuddy(edtSMin);
  lblSMax->setBuddy(edtSMax);
  mm->addWidget(lblSMin);
  mm->addWidget(edtSMin, 1);
  mm->addSpacing(8);
  mm->addWidget(lblSMax);
  mm->addWidget(edtSMax, 1);
  sg->addWidget(rowSMinMax, 2, 1, 1, 2);
  btnSave = new QPushButton(QStringLiteral("Save"), pnlSelector);
  // Push buttons in a dialog are auto-default, so without this the Enter key could trigger Save.
  btnSave->setAutoDefault(false);
  sg->addWidget(btnSave, 3, 2, Qt::AlignRight);
  auto* eltLabel = new QLabel(QStringLiteral("Price elements"), pnlSelector);
  sg->addWidget(eltLabel, 4, 1, 1, 2);
  elt = new QTreeWidget(pnlSelector);
  elt->setHeaderHidden(true);
  elt->setRootIsDecorated(false);
  elt->setColumnCount(1);
  elt->setMinimumSize(420, 220);
  // Needed for customContextMenuRequested to be emitted. On the else field the same setting also
  // replaces the standard menu of a line edit.
  elt->setContextMenuPolicy(Qt::CustomContextMenu);
  eltLabel->setBuddy(elt);
  sg->addWidget(elt, 5, 1, 1, 2);
  lblElse = new QLabel(QStringLiteral("\"Else\" price element"), pnlSelector);
  edtElse = new QLineEdit(pnlSelector);
  edtElse->setReadOnly(true);
  edtElse->setContextMenuPolicy(Qt::CustomContextMenu);
  lblElse->setBuddy(edtElse);
  sg->addWidget(lblElse, 6, 1);
  sg->addWidget(edtElse, 6, 2);
  sg->setColumnStretch(2, 1);

  // Visibility follows the mode even while the panel is being filled or is read-only. The
  // highlight and the Save button are for changes by the user, so they come after the test.
  connect(cmbSelect, &QComboBox::currentIndexChanged, this, [this] {
    applySelectorVisibility();
    if (fFilling || fReadOnly) return;
    highlight(lblSelMode, true);
    btnSave->setEnabled(true);
  });
  // textEdited fires for typing but not for setText, so filling the fields in loadSelector does
  // not count as an edit.
  connect(edtSMin, &QLineEdit::textEdited, this, [this] { fieldEdited(nullptr); });
  connect(edtSMax, &QLineEdit::textEdited, this, [this] { fieldEdited(nullptr); });
  connect(btnSave, &QPushButton::clicked, this, [this] { runCommand([this] { SelectorSave(); }); });

  popCategory = new QMenu(this);
  actView = popCategory->addAction(QStringLiteral("&View"));
  actEdit = popCategory->addAction(QStringLiteral("&Edit"));
  popCategory->addSeparator();
  mnuAdd = popCategory->addMenu(QStringLiteral("&Add"));
  actAddConstraint = mnuAdd->addAction(QStringLiteral("Constraint"));
  actAddConstant = mnuAdd->addAction(QStringLiteral("Constant"));
  actAddCurve = mnuAdd->addAction(QStringLiteral("Curve"));
  actAddSelector = mnuAdd->addAction(QStringLiteral("Selector"));
  actAddDuplicate = popCategory->addAction(QStringLiteral("Add &duplicate"));
  mnuExtract = popCategory->addMenu(QStringLiteral("E&xtract and replace"));
  mnuConvert = popCategory->addMenu(QStringLiteral("&Convert to"));
  actConvConstraint = mnuConvert->addAction(QStringLiteral("Constraint"));
  actConvConstant = mnuConvert->addAction(QStringLiteral("Constant"));
  actConvCurve = mnuConvert->addAction(QStringLiteral("Curve"));
  actConvSelector = mnuConvert->addAction(QStringLiteral("Selector"));
  actChangeValue = popCategory->addAction(QStringLiteral("Change selector &value"));
  popCategory->addSeparator();
  actDelete = popCategory->addAction(QStringLiteral("&Delete"));

  // The menu remembers where it was opened; each command acts on that slot.
  const auto onElse = [this] { return popCategory->property("onElse").toBool(); };
  // onElse is copied into each handler but reads the menu's property only when an item is
  // triggered, so the command gets the slot stored by the latest PrepareSelectorMenu.
  connect(actView, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorView(onElse()); }); });
  connect(actEdit, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorEdit(onElse()); }); });
  connect(actAddConstraint, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorAdd(0, onElse()); }); });
  connect(actAddConstant, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorAdd(1, onElse()); }); });
  connect(actAddCurve, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorAdd(2, onElse()); }); });
  connect(actAddSelector, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorAdd(3, onElse()); }); });
  connect(actAddDuplicate, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorAddDuplicate(onElse()); }); });
  connect(actConvConstraint, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorConvertTo(0, onElse()); }); });
  connect(actConvConstant, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorConvertTo(1, onElse()); }); });
  connect(actConvCurve, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorConvertTo(2, onElse()); }); });
  connect(actConvSelector, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorConvertTo(3, onElse()); }); });
  connect(actChangeValue, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorChangeValue(onElse()); }); });
  connect(actDelete, &QAction::triggered, this,
          [=, this] { runCommand([=, this] { SelectorDelete(onElse()); }); });
  // The menu must be prepared before it pops up, since that stores the slot and enables the items.
  // The tree reports the position relative to its viewport, hence the mapping through it. The
  // commands work on the current row and don't look up a row from the position.
  connect(elt, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    PrepareSelectorMenu(false);
    popCategory->popup(elt->viewport()->mapToGlobal(pos));
  });
  connect(edtElse, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    PrepareSelectorMenu(true);
    popCategory->popup(edtElse->mapToGlobal(pos));
  });
}

TtrnPriceCategory* TdlgPriceElement::selector() const {
  // Null when no element is loaded or when it is not a selector. The commands test for this, but
  // showElse, refreshRow and replaceCurrent use the result directly and may be called only with a
  // selector loaded.
  return dynamic_cast<TtrnPriceCategory*>(FElement);
}

// Fills the panel from the element. FElement must already point to sel, because showElse and
// addRow reach the selector through it and not through the argument.
void TdlgPriceElement::loadSelector(TtrnPriceCategory& sel) {
  imgSelector->setPixmap(priceElementIcon(sel.ImageID()).pixmap(20, 20));
  setParamField(edtSelect, sel.FParamID);
  // Mode -1 gives index 0 and mode 4 gives index 5. The clamp keeps a mode outside this range from
  // selecting no item: a mode of 9 would show the last one.
  cmbSelect->setCurrentIndex(std::clamp(sel.FMode + 1, 0, cmbSelect->count() - 1));
  edtSMin->setText(FormatFloat(QStringLiteral("0.####"), sel.FMin, userFormat()));
  edtSMax->setText(FormatFloat(QStringLiteral("0.###"), sel.FMax, userFormat()));
  // Called explicitly because setCurrentIndex sends no signal when the index stays the same.
  applySelectorVisibility();
  // A selector has nothing to confirm, since its commands have already changed the live element;
  // the dialog can only be closed.
  btnOK->hide();
  btnCancel->setText(QStringLiteral("Close"));
  btnSave->setEnabled(false);
  // Old highlights are cleared before showElse, which can switch a highlight on but never off.
  for (QLabel* l : findChildren<QLabel*>()) highlight(l, false);
  showElse(false);
  elt->clear();
  for (const auto& [key, e] : sel.FCollection) addRow(key, *e);
}

void TdlgPriceElement::applySelectorVisibility() {
  // Works on the item index, so 1, 2, 4 and 5 here are the modes 0, 1, 3 and 4 for which
  // SelectorSave keeps the else element. Both lists must agree, or a save would drop an else
  // element that is still shown.
  const int index = cmbSelect->currentIndex();
  rowSMinMax->setVisible(index == 4);
  const bool elseShows = index == 1 || index == 2 || index == 4 || index == 5;
  lblElse->setVisible(elseShows);
  edtElse->setVisible(elseShows);
}

QTreeWidgetItem* TdlgPriceElement::addRow(int32_t key, const TtrnPriceElement& e) {
  // The new row goes to the end of the tree, wherever its key falls among the others.
  auto* row = new QTreeWidgetItem(elt);
  refreshRow(row, key, e, false);
  return row;
}

void TdlgPriceElement::refreshRow(QTreeWidgetItem* row,
                                  int32_t key,
                                  const TtrnPriceElement& e,
                                  bool decimalKey) {
  // The key is normally shown as the text ParamIntToStr gives for the selector's parameter;
  // decimalKey shows the bare number instead.
  const QString keyText =
      decimalKey ? QString::number(key) : TtrnPriceParam::ParamIntToStr(selector()->FParamID, key);
  row->setText(0, keyText + QStringLiteral(": ") + e.Style());
  // The key in UserRole is the only link from a row to its element. It has to be updated together
  // with the collection, or the commands would look up the wrong slot.
  row->setData(0, Qt::UserRole, key);
  row->setIcon(0, priceElementIcon(e.ImageID()));
  row->setToolTip(0, e.Descr());
}

QTreeWidgetItem* TdlgPriceElement::rowOfKey(int32_t key) const {
  for (int i = 0; i < elt->topLevelItemCount(); ++i)
    if (elt->topLevelItem(i)->data(0, Qt::UserRole).toInt() == key) return elt->topLevelItem(i);
  return nullptr;
}

bool TdlgPriceElement::isHighlighted(const QTreeWidgetItem* row) {
  // A row that was never highlighted has no value in this role, which reads as false.
  return row->data(0, Qt::UserRole + 1).toBool();
}

void TdlgPriceElement::showElse(bool highlighted) {
  // An empty else slot shows as blank text. Passing false leaves the label's highlight as it is.
  const TtrnPriceElement* e = selector()->ElsePrice();
  edtElse->setText(e ? e->Style() : QString());
  if (highlighted) highlight(lblElse, true);
}

void TdlgPriceElement::changed() {
  // Only the result for closing is set here; by then the caller has already altered the element.
  fCloseResult = QDialog::Accepted;
}

// The row of a changed element shows in the highlight colour.
static void highlightRow(QTreeWidgetItem* row, const QColor& colour) {
  row->setForeground(0, colour);
  // The flag is kept next to the colour so that isHighlighted need not compare colours.
  row->setData(0, Qt::UserRole + 1, true);
}

// Finds the element a command acts on: the else element or the one behind the current row. The
// pointer is not owned and is valid only until its slot is replaced, erased or emptied. key is set
// to the slot even if that slot turns out to be empty, but stays untouched when there is no
// selector or no current row.
TtrnPriceElement* TdlgPriceElement::currentElement(bool onElse, int32_t* key) const {
  TtrnPriceCategory* sel = selector();
  if (!sel) return nullptr;
  if (onElse) {
    if (key) *key = kElseMarker;
    return sel->ElsePrice();
  }
  const QTreeWidgetItem* row = elt->currentItem();
  if (!row) return nullptr;
  const int32_t k = row->data(0, Qt::UserRole).toInt();
  if (key) *key = k;
  // find rather than the index operator, which would add an empty slot for an unknown key.
  const auto found = sel->FCollection.find(k);
  return found == sel->FCollection.end() ? nullptr : found->second.get();
}

// Decides what the menu offers for the slot. Read-only state plays no part here; the commands that
// change something test it themselves.
void TdlgPriceElement::PrepareSelectorMenu(bool onElse) {
  popCategory->setProperty("onElse", onElse);
  const TtrnPriceCategory* sel = selector();
  const TtrnPriceElement* current = currentElement(onElse);
  const bool maker = sel && sel->FList == kTarnisMarker;
  // The tree can take further keys, but there is only one else slot, so adding there is offered
  // only while it is empty.
  mnuAdd->menuAction()->setEnabled(onElse ? sel && !sel->ElsePrice() : true);
  // A selector whose list equals kTarnisMarker takes only constraints and nested selectors.
  // SelectorAdd passes the marker on to its new elements.
  actAddConstant->setEnabled(!maker);
  actAddCurve->setEnabled(!maker);
  for (QAction* a : {actView, actEdit, actAddDuplicate, actChangeValue, actDelete})
    a->setEnabled(current != nullptr);
  const auto* inner = dynamic_cast<const TtrnPriceCategory*>(current);
  // Selectors can't be converted, only extracted from, so at most one of the two submenus is
  // enabled.
  mnuConvert->menuAction()->setEnabled(current && !inner);
  // The element's own kind is disabled as a target. Under the marker all three plain kinds are
  // off, which leaves Selector as the only conversion.
  actConvConstraint->setEnabled(!maker && current &&
                                !dynamic_cast<const TtrnPriceConstraint*>(current));
  actConvConstant->setEnabled(!maker && current &&
                              !dynamic_cast<const TtrnPriceConstant*>(current));
  actConvCurve->setEnabled(!maker && current && !dynamic_cast<const TtrnPriceCurve*>(current));
  actConvSelector->setEnabled(mnuConvert->menuAction()->isEnabled());
  // The entries depend on the slot, so the submenu is emptied and rebuilt each time the menu
  // opens.
  mnuExtract->clear();
  if (inner) {
    // Holds onElse by value, as the lambda is called long after this method has returned.
    const auto extract = [this, onElse](int32_t slot) { SelectorExtractAndReplace(onElse, slot); };
    for (const auto& [key, e] : inner->FCollection)
      connect(mnuExtract->addAction(QString::number(key)), &QAction::triggered, this,
              [=] { runCommand([=] { extract(key); }); });
    if (inner->ElsePrice())
      connect(mnuExtract->addAction(QStringLiteral("Else")), &QAction::triggered, this,
              [=] { runCommand([=] { extract(kElseMarker); }); });
  }
  mnuExtract->menuAction()->setEnabled(inner && !mnuExtract->isEmpty());
}

// --- the select value question ------------------------------------------------------------------

bool TdlgPriceElement::QuerySelectorValue(const TtrnPriceCategory& el,
                                          bool AllowElse,
                                          int32_t& value,
                                          const QString& title) {
  // Asks by list when the parameter has known choices and by text input otherwise. value is
  // written only when the result is true, so a caller's default survives a cancel.
  QStringList choices = selectorChoices(el.FParamID);
  if (!choices.isEmpty()) {
    if (AllowElse) choices << QStringLiteral("Else");
    for (;;) {
      const int answer = ShowMsg(QStringLiteral("Specify a selector value"), MsgKind::Confirm,
                                 choices, true, title);
      // The answers count up from mrFirstCommand in the order of choices. Any other answer falls
      // outside the range and counts as a cancel.
      const int index = answer - mrFirstCommand;
      if (index < 0 || index >= choices.size()) return false;
      const QString& choice = choices[index];
      const qsizetype colon = choice.indexOf(u':');
      // "Else" has no colon, so picked keeps the marker. For "5: Finland" the colon is at position
      // 1 and the text before it gives 5.
      int32_t picked = kElseMarker;
      if (colon >= 0 && !TryStrToInt(choice.left(colon).trimmed(), picked)) return false;
      // The marker is left out of the key test because it is never a key; the callers see to it
      // that AllowElse is set only while the else slot is free.
      if (picked != kElseMarker && el.FCollection.count(picked)) {
        ShowMsg(keyExistsMessage(picked), MsgKind::Error);
        continue;
      }
      value = picked;
      return true;
    }
  }
  TextRequest request;
  request.caption = title;
  request.prompt = QStringLiteral("Selector value:\n") +
                   (AllowElse ? QStringLiteral("(integer value or blank for else)")
                              : QStringLiteral("(integer value)"));
  // Blank input means the else slot and passes only when AllowElse is set. The marker's own number
  // is refused, as it would otherwise be taken for the else slot.
  request.validator = [AllowElse](const QString& text, QString&) {
    int32_t v = 0;
    if (text.trimmed().isEmpty()) return AllowElse;
    // The else marker stands for the else slot and can never be a key.
    return TryStrToInt(text.trimmed(), v) && v != kElseMarker;
  };
  for (;;) {
    QString text;
    if (!InputQuery(request, text)) return false;
    // Blank text gets this far only if the validator let it through, so AllowElse needs no second
    // test.
    if (text.trimmed().isEmpty()) {
      value = kElseMarker;
      return true;
    }
    const int32_t v = StrToInt(text.trimmed());
    if (el.FCollection.count(v)) {
      ShowMsg(keyExistsMessage(v), MsgKind::Error);
      // The refused text is put back into the request, so the next round starts from it.
      request.value = text;
      continue;
    }
    value = v;
    return true;
  }
}

// --- selector commands ---------------------------------------------------------------------------

void TdlgPriceElement::SelectorSave() {
  // Writes the panel's fields into the live element. The other commands can call it at any time to
  // bring the element in line with what is shown.
  TtrnPriceCategory* sel = selector();
  if (!sel || fReadOnly) return;
  sel->FParamID = tagOf(edtSelect);
  sel->FMode = cmbSelect->currentIndex() - 1;
  // The limits belong to mode 3 alone. Saving any other mode sets both to 0, so a former range is
  // not kept.
  sel->FMin = sel->FMode == 3 ? fieldFloat(*edtSMin) : 0;
  sel->FMax = sel->FMode == 3 ? fieldFloat(*edtSMax) : 0;
  // Left over are mode -1 ("Never") and mode 2 ("Only if"), which have no else slot. An else
  // element still held is freed, and pointers to it become invalid.
  if (sel->FMode != 0 && sel->FMode != 1 && sel->FMode != 3 && sel->FMode != 4) {
    sel->SetElsePrice(nullptr);
    edtElse->clear();
  }
  btnSave->setEnabled(false);
  changed();
}

void TdlgPriceElement::elseAddedMovesMode() {
  // An else element makes the two conditional modes unconditional.
  const int index = cmbSelect->currentIndex();
  // Index 3 becomes 1 and index 4 becomes 2: the comparison stays the same and the condition goes.
  // The new index must be set before saving, because a save at index 3 would free the else element
  // just added.
  if (index == 3 || index == 4) {
    cmbSelect->setCurrentIndex(index - 2);
    SelectorSave();
  }
}

void TdlgPriceElement::SelectorAdd(int kind, bool onElse) {
  TtrnPriceCategory* sel = selector();
  if (!sel || fReadOnly) return;
  // Saved first because the question below takes its choices from the element's parameter, which
  // must be the one shown in the panel. The save may also free an else element and so decides
  // whether the slot is empty.
  SelectorSave();
  int32_t key = kElseMarker;
  if (onElse) {
    if (sel->ElsePrice()) return;
  } else if (!QuerySelectorValue(*sel, false, key, QStringLiteral("Add price item to selector"))) {
    return;
  }
  std::unique_ptr<TtrnPriceElement> e = newElement(kind);
  // Passed on before editing, so that the editor already sees the marker.
  if (sel->FList == kTarnisMarker) e->FList = kTarnisMarker;
  if (!Edit(*e, false)) return;  // the new element goes with its unique_ptr
  const QColor colour = palette().color(QPalette::Highlight);
  if (key == kElseMarker) {
    // The mode is adjusted once the element is in its slot, and the field is refreshed last.
    sel->SetElsePrice(std::move(e));
    elseAddedMovesMode();
    showElse(true);
  } else {
    // e is empty after the move, so the row is built from the pointer AddKey returns.
    const TtrnPriceElement* added = sel->AddKey(key, std::move(e));
    highlightRow(addRow(key, *added), colour);
  }
  changed();
}

void TdlgPriceElement::SelectorAddDuplicate(bool onElse) {
  TtrnPriceCategory* sel = selector();
  if (!sel || fReadOnly) return;
  SelectorSave();
  // Fetched after SelectorSave, which may free the else element; a pointer taken earlier could
  // dangle.
  const TtrnPriceElement* current = currentElement(onElse);
  if (!current) return;
  int32_t key = kElseMarker;
  // The copy may go to the else slot only if the source is a tree row, the current mode shows the
  // slot and the slot is free. isHidden is asked because isVisible would also be false while the
  // dialog itself is not shown.
  const bool elseAllowed = !onElse && !edtElse->isHidden() && !sel->ElsePrice();
  if (!QuerySelectorValue(*sel, elseAllowed, key, QStringLiteral("Add price item to selector")))
    return;
  // The copy is made by writing the element out and creating a new one from the result, so editing
  // it leaves the source alone.
  std::unique_ptr<TtrnPriceElement> e = CreatePriceElement(current->Write());
  if (!e) return;
  if (sel->FList == kTarnisMarker) e->FList = kTarnisMarker;
  // true lets the user accept the duplicate without changing it first.
  if (!Edit(*e, true)) return;
  const QColor colour = palette().color(QPalette::Highlight);
  if (key == kElseMarker) {
    sel->SetElsePrice(std::move(e));
    elseAddedMovesMode();
    showElse(true);
  } else {
    const TtrnPriceElement* added = sel->AddKey(key, std::move(e));
    highlightRow(addRow(key, *added), colour);
  }
  changed();
}

void TdlgPriceElement::SelectorView(bool onElse) {
  // Also works in a read-only dialog and does not call changed, as nothing is written back.
  if (TtrnPriceElement* current = currentElement(onElse)) View(*current);
}

void TdlgPriceElement::SelectorEdit(bool onElse) {
  int32_t key = 0;
  TtrnPriceElement* current = currentElement(onElse, &key);
  // The element is edited in place in its slot, so after OK only the display has to be refreshed.
  if (!current || fReadOnly || !Edit(*current, false)) return;
  if (onElse) {
    showElse(true);
  } else if (QTreeWidgetItem* row = elt->currentItem()) {
    refreshRow(row, key, *current, false);
    highlightRow(row, palette().color(QPalette::Highlight));
  }
  changed();
}

// Puts element into the current slot, frees the previous one and marks the row or the else label
// as changed. element must not be null, since its style and icon are read for the display.
void TdlgPriceElement::replaceCurrent(bool onElse, std::unique_ptr<TtrnPriceElement> element) {
  TtrnPriceCategory* sel = selector();
  if (onElse) {
    sel->SetElsePrice(std::move(element));
    showElse(true);
  } else if (QTreeWidgetItem* row = elt->currentItem()) {
    const int32_t key = row->data(0, Qt::UserRole).toInt();
    // The key comes from the current row, so its slot exists. It may hold a null pointer if
    // SelectorConvertTo has just moved the element out.
    auto& slot = sel->FCollection[key];
    slot = std::move(element);  // frees what was there
    refreshRow(row, key, *slot, false);
    highlightRow(row, palette().color(QPalette::Highlight));
  }
  changed();
}

// Replaces a nested selector by one of its own elements. If slot 3 holds a selector with the keys
// 1 and 2 and key 2 is extracted, that element then sits directly in slot 3, and the one under key
// 1 is freed.
void TdlgPriceElement::SelectorExtractAndReplace(bool onElse, int32_t innerSlot) {
  auto* inner = dynamic_cast<TtrnPriceCategory*>(currentElement(onElse));
  if (!inner || fReadOnly) return;
  std::unique_ptr<TtrnPriceElement> named;
  if (innerSlot == kElseMarker) {
    named = inner->ExtractElsePrice();
  } else if (const auto found = inner->FCollection.find(innerSlot);
             found != inner->FCollection.end()) {
    // The element must leave the inner selector before replaceCurrent destroys that selector, or
    // it would be destroyed along with it.
    named = std::move(found->second);
    inner->FCollection.erase(found);
  }
  // Nothing found under the slot means nothing was removed, so the inner selector stays as it was.
  if (!named) return;
  replaceCurrent(onElse, std::move(named));  // frees the inner selector with what it still holds
}

void TdlgPriceElement::SelectorConvertTo(int kind, bool onElse) {
  TtrnPriceCategory* sel = selector();
  TtrnPriceElement* current = currentElement(onElse);
  if (!sel || !current || fReadOnly || dynamic_cast<TtrnPriceCategory*>(current)) return;
  if (kind == 3) {
    int32_t key = kElseMarker;
    if (!QuerySelectorValue(*sel, true, key, QStringLiteral("Move price item to selector"))) return;
    // The new selector takes over the element's parameter and starts in mode 0, in which an else
    // element is allowed.
    auto made = std::make_unique<TtrnPriceCategory>(current->FParamID, 0, 0.0f, 0.0f, QString());
    // The element moves into the new selector: taken out of its slot, never freed.
    std::unique_ptr<TtrnPriceElement> moved;
    if (onElse) {
      moved = sel->ExtractElsePrice();
    } else {
      const auto found = sel->FCollection.find(elt->currentItem()->data(0, Qt::UserRole).toInt());
      // The key stays in the collection with a null pointer until replaceCurrent fills it again,
      // so nothing may read the slot in between.
      moved = std::move(found->second);
    }
    if (key == kElseMarker)
      made->SetElsePrice(std::move(moved));
    else
      made->AddKey(key, std::move(moved));
    replaceCurrent(onElse, std::move(made));
    return;
  }
  // Under the marker only the conversion to a selector is permitted, in line with the items
  // enabled in the menu.
  if (sel->FList == kTarnisMarker) return;
  std::unique_ptr<TtrnPriceElement> made = newElement(kind);
  // The condition fields are common to all the kinds and carry over unchanged.
  made->FParamID = current->FParamID;
  made->FMode = current->FMode;
  made->FMin = current->FMin;
  made->FMax = current->FMax;
  made->FList = current->FList;
  const auto* fromApply = dynamic_cast<const TtrnPriceApplyElement*>(current);
  // The apply settings are copied only if both elements have them. Converting from or to a
  // constraint skips this, and a new constant or curve keeps its defaults.
  if (auto* toApply = dynamic_cast<TtrnPriceApplyElement*>(made.get()); toApply && fromApply) {
    toApply->FApplyID = fromApply->FApplyID;
    toApply->FApplyMode = fromApply->FApplyMode;
    toApply->FMethod = fromApply->FMethod;
    toApply->FMultID = fromApply->FMultID;
  }
  if (auto* constant = dynamic_cast<TtrnPriceConstant*>(made.get())) {
    const auto* curve = dynamic_cast<const TtrnPriceCurve*>(current);
    // A curve shrinks to its default value: with an FDefVal of 2.5 the constant becomes 2.5 and
    // the segments are lost. A constraint has no value to offer and gives 0.
    constant->FConstant = curve ? curve->FCurve.FDefVal : 0.0f;
  }
  if (auto* curve = dynamic_cast<TtrnPriceCurve*>(made.get())) {
    const auto* constant = dynamic_cast<const TtrnPriceConstant*>(current);
    // The other way round, a constant of 2.5 becomes the starting value of the new curve.
    curve->FCurve = TtrnPriceSegments(constant ? constant->FConstant : 0.0f);
  }
  // Has to come last, because it frees current, from which all the values above are read.
  replaceCurrent(onElse, std::move(made));
}

void TdlgPriceElement::SelectorChangeValue(bool onElse) {
  TtrnPriceCategory* sel = selector();
  int32_t oldKey = 0;
  if (!sel || fReadOnly || !currentElement(onElse, &oldKey)) return;
  const QColor colour = palette().color(QPalette::Highlight);
  const bool elseAllowed = !onElse && !edtElse->isHidden() && !sel->ElsePrice();
  int32_t key = 0;
  // Keys already in use are refused, the element's present key included, so the AddKey calls below
  // can't meet an occupied key.
  if (!QuerySelectorValue(*sel, elseAllowed, key, QStringLiteral("Change selector value"))) return;
  if (onElse) {
    if (key == kElseMarker) return;
    // The element moves from the else slot to the new key without being copied, so the else field
    // is cleared and a row is added.
    const TtrnPriceElement* moved = sel->AddKey(key, sel->ExtractElsePrice());
    edtElse->clear();
    highlight(lblElse, true);
    highlightRow(addRow(key, *moved), colour);
  } else {
    const auto found = sel->FCollection.find(oldKey);
    // Taken out before the slot is erased, as erasing would free an element still held there.
    std::unique_ptr<TtrnPriceElement> moved = std::move(found->second);
    sel->FCollection.erase(found);
    QTreeWidgetItem* row = elt->currentItem();
    if (key == kElseMarker) {
      sel->SetElsePrice(std::move(moved));
      elseAddedMovesMode();
      showElse(true);
      // takeTopLevelItem only detaches the row; the unique_ptr deletes it at the end of the block.
      std::unique_ptr<QTreeWidgetItem> gone(elt->takeTopLevelItem(elt->indexOfTopLevelItem(row)));
    } else {
      const TtrnPriceElement* e = sel->AddKey(key, std::move(moved));
      refreshRow(row, key, *e, true);
      highlightRow(row, colour);
    }
  }
  changed();
}

void TdlgPriceElement::SelectorDelete(bool onElse) {
  TtrnPriceCategory* sel = selector();
  int32_t key = 0;
  // The key is read from the current row here, before that row is removed below.
  if (!sel || fReadOnly || !currentElement(onElse, &key)) return;
  if (onElse) {
    sel->SetElsePrice(nullptr);
    edtElse->clear();
  } else {
    // Erasing frees the element, so its row has to go as well, or it would point to a key that no
    // longer exists.
    sel->FCollection.erase(key);
    std::unique_ptr<QTreeWidgetItem> gone(
        elt->takeTopLevelItem(elt->indexOfTopLevelItem(elt->currentItem())));
  }
  changed();
}
