/*
 * Edits one price element in a modal dialog whose panels depend on the element's class, and
 * supplies a combo box with tickable items for lists of ids. LoadElement copies the element into
 * the controls; combo changes then run applyVisibility, which shows the fields the chosen modes
 * need, and WriteBack turns the controls back into element values after OK. Which fields are
 * hidden therefore decides what is stored. fFilling keeps program changes from counting as edits,
 * and FLoading stops applyVisibility from re-entering. A category takes its own path: it saves
 * through SelectorSave and reports fCloseResult.
 */
#include "pricing/dlgPriceElement.h"

#include "platform/CommaText.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "pricing/PriceEditorWidgets.h"
#include "pricing/dlgCrvEdit.h"
#include "pricing/trnPriceElements.h"
#include "pricing/trnPriceParam.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// clang-format off
const char* const kModes[] = {
    "Never", "Always", "If parameter is false (<= zero)", "If parameter is true (> zero)", "If parameter is in range",
    "If parameter >= Min", "If parameter <= Max", "If parameter is multiple of Min", "If Min is in parameter list",
    "If Min is not in parameter list", "If parameter is in List", "If parameter is not in List",
};
const char* const kApplyModes[] = {
    "Never", "Always", "If apply parameter is false (<= zero)", "If apply parameter is true (> zero)",
    "If parameter >= apply parameter", "If parameter <= apply parameter", "If apply parameter is in List",
    "If apply parameter is not in List",
};
// Stored FApplyMode for each entry of kApplyModes, by combo index; the two tables must stay in
// step. The values skip 3 and 6, so index 6 is stored as 7 and index 7 as 8. LoadElement holds the
// reverse mapping.
const int kApplyModeValues[] = {-1, 0, 1, 2, 4, 5, 7, 8};
const char* const kMethods[] = {
    "Price = Price + Constant", "Price = Price * Constant", "Price = Price + (Constant * MultiplyParam)",
    "Price = Price * (Constant * MultiplyParam)",
};
// clang-format on
const QString kCurveModeItem = QStringLiteral("If parameter <= Curve value");

// A parameter with a list of known values gets the tickable drop-down; one without gets the plain
// text field.
bool usesCheckList(int32_t id) {
  return !priceValueList(id).isEmpty();
}

// The pattern takes the user's own decimal separator, escaped because it may be a special
// character in a regular expression. It also accepts unfinished input such as "-" or "1e", so
// whoever reads the field must cope with text that is not a number. The edit owns the validator.
void setFloatValidator(QLineEdit& edit) {
  const QString point = QRegularExpression::escape(QString(userFormat().DecimalSeparator));
  edit.setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("\\s*-?\\d*(%1\\d*)?([eE][-+]?\\d*)?\\s*").arg(point)),
      &edit));
}

// Text that can't be read, or a value too large for a float, counts as 0 instead of raising an
// error.
float fieldFloat(const QLineEdit& edit) {
  double v = 0;
  if (!readUserFloat(edit.text(), v) || std::fabs(v) > std::numeric_limits<float>::max()) return 0;
  return static_cast<float>(v);
}

// Builds a format with the given number of optional places: 4 gives "0.####".
QString decimals(double v, int places) {
  return FormatFloat(QStringLiteral("0.") + QString(places, u'#'), v, userFormat());
}

}  // namespace

// --- the check-list drop-down --------------------------------------------------------------------

CheckListCombo::CheckListCombo(QWidget* parent) : QComboBox(parent) {
  setModel(new QStandardItemModel(this));
  // Mouse events reach the list's viewport and key events the view itself, so both are filtered.
  // Qt runs the filter installed last first, which puts this one ahead of the combo box's own
  // popup handling.
  view()->viewport()->installEventFilter(this);
  view()->installEventFilter(this);
}

// Each line is "id=text", split at the first '=', so "12=A=B" gives the id 12 and the text "A=B".
// Refilling drops all ticks; the caller has to set them again with setListText.
void CheckListCombo::setItems(const QStringList& idTextLines) {
  auto* m = static_cast<QStandardItemModel*>(model());
  m->clear();
  for (const QString& line : idTextLines) {
    auto* item = new QStandardItem(line.section(u'=', 1));
    item->setData(line.section(u'=', 0, 0), Qt::UserRole);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    m->appendRow(item);
  }
  update();
}

// An index without an item is ignored. No checksChanged is emitted here: that signal is kept for
// toggles by the user, so filling the ticks from the text field does not echo back into it.
void CheckListCombo::setItemChecked(int index, bool checked) {
  auto* m = static_cast<QStandardItemModel*>(model());
  if (QStandardItem* item = m->item(index))
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  update();
}

bool CheckListCombo::isItemChecked(int index) const {
  const auto* m = static_cast<const QStandardItemModel*>(model());
  const QStandardItem* item = m->item(index);
  return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// The ids come out in item order, not in the order they were typed: with items 1, 2, 3, setting
// "3,1" reads back as "1,3".
QString CheckListCombo::listText() const {
  QStringList ids;
  for (int i = 0; i < count(); ++i)
    if (isItemChecked(i)) ids << itemData(i, Qt::UserRole).toString();
  return ids.join(u',');
}

// Ids are compared as text. Items missing from the text lose their tick, and an id without an item
// ticks nothing.
void CheckListCombo::setListText(const QString& text) {
  const QStringList ids = splitCommaText(text);
  for (int i = 0; i < count(); ++i)
    setItemChecked(i, ids.contains(itemData(i, Qt::UserRole).toString()));
}

QString CheckListCombo::displayText() const {
  QStringList texts;
  for (int i = 0; i < count(); ++i)
    if (isItemChecked(i)) texts << itemText(i);
  return QStringLiteral("[") + texts.join(u',') + QStringLiteral("]");
}

// Draws the ticked texts in place of the current item's text, because the current index means
// nothing in a list with several choices.
void CheckListCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText = displayText();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CheckListCombo::showPopup() {
  // The base class sizes and places the popup, so the resize has to follow it. Ten items with a
  // font height of 16 give 10 * 18 + 5 = 185 pixels.
  QComboBox::showPopup();
  // As high as the items: one font line and two pixels each, plus five.
  if (QWidget* frame = view()->parentWidget())
    frame->resize(width(), count() * (fontMetrics().height() + 2) + 5);
}

bool CheckListCombo::eventFilter(QObject* watched, QEvent* event) {
  // A click or the space bar toggles an item and keeps the list open; Enter or Escape closes it.
  const auto toggle = [this](const QModelIndex& index) {
    // A disabled box, as in the read-only view, changes nothing, and neither does a click below
    // the last item.
    if (!index.isValid() || !isEnabled()) return;
    setItemChecked(index.row(), !isItemChecked(index.row()));
    emit checksChanged();
  };
  if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
    toggle(view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
    // Consumed even when nothing was toggled; otherwise the combo box would take the release as a
    // choice and close the list.
    return true;
  }
  if (watched == view() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space) {
      toggle(view()->currentIndex());
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      hidePopup();
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

// --- the dialog
// ------------------------------------------------------------------------------------

bool TdlgPriceElement::Edit(TtrnPriceElement& el, bool OKEnabled) {
  TdlgPriceElement dlg(QApplication::activeWindow());
  dlg.LoadElement(&el);
  // Has to follow LoadElement, which disables OK. It lets the user accept an element without
  // editing it first.
  if (OKEnabled) dlg.btnOK->setEnabled(true);
  const int result = dlg.exec();
  // A category is not written back here: done() has already offered to save it, and the result is
  // the fCloseResult it passed on.
  if (dlg.IsSelector()) return result == QDialog::Accepted;
  if (result != QDialog::Accepted) return false;
  dlg.WriteBack();
  return true;
}

void TdlgPriceElement::View(TtrnPriceElement& el) {
  TdlgPriceElement dlg(QApplication::activeWindow());
  dlg.LoadElement(&el);
  // Must come after LoadElement, which shows the curve button again and makes the constant field
  // editable.
  dlg.SetReadOnly();
  dlg.exec();
}

TdlgPriceElement::TdlgPriceElement(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Price element editor"));
  buildControls();
  buildSelectorPanel();
  buildParamMenu();
}

TdlgPriceElement::~TdlgPriceElement() = default;

void TdlgPriceElement::buildControls() {
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 8);
  main->setSpacing(8);
  auto* panels = new QHBoxLayout();
  panels->setSpacing(8);
  main->addLayout(panels, 1);
  auto* left = new QVBoxLayout();
  left->setSpacing(8);
  panels->addLayout(left);

  // Makes a read-only field with a ">" button that opens the parameter menu. The field's "tag"
  // property holds the parameter id, 0 for none; its text is just the description. The caller must
  // add the returned row to a layout.
  const auto paramField = [this](QWidget* parent, QLineEdit*& edit, QToolButton*& button) {
    auto* row = new QHBoxLayout();
    row->setSpacing(2);
    edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setProperty("tag", 0);
    edit->setMinimumWidth(260);
    button = new QToolButton(parent);
    button->setText(QStringLiteral(">"));
    row->addWidget(edit, 1);
    row->addWidget(button);
    // The click handler outlives this call, so it captures a copy of the pointer and not the
    // reference parameter.
    QLineEdit* field = edit;
    connect(button, &QToolButton::clicked, this, [this, field] { OpenParamMenu(field); });
    return row;
  };

  // The constraint every kind has.
  pnlConstraint = new QGroupBox(QStringLiteral("Constraint"), this);
  auto* cg = new QGridLayout(pnlConstraint);
  imgConstraint = new QLabel(pnlConstraint);
  cg->addWidget(imgConstraint, 0, 0, 2, 1, Qt::AlignTop);
  lblParam = new QLabel(QStringLiteral("Product parameter"), pnlConstraint);
  cg->addWidget(lblParam, 0, 1);
  cg->addLayout(paramField(pnlConstraint, edtParam, btnParam), 0, 2);
  lblMode = new QLabel(QStringLiteral("Price is valid"), pnlConstraint);
  cmbMode = new QComboBox(pnlConstraint);
  for (const char* m : kModes) cmbMode->addItem(QString::fromUtf8(m));
  lblMode->setBuddy(cmbMode);
  cg->addWidget(lblMode, 1, 1);
  cg->addWidget(cmbMode, 1, 2);
  // Min and Max share a row: Max moves to the left edge when Min is hidden.
  rowMinMax = new QWidget(pnlConstraint);
  auto* mm = new QHBoxLayout(rowMinMax);
  mm->setContentsMargins(0, 0, 0, 0);
  lblMin = new QLabel(QStringLiteral("Min"), rowMinMax);
  edtMin = new QLineEdit(rowMinMax);
  lblMax = new QLabel(QStringLiteral("Max"), rowMinMax);
  edtMax = new QLineEdit(rowMinMax);
  setFloatValidator(*edtMin);
  setFloatValidator(*edtMax);
  lblMin->setBuddy(edtMin);
  lblMax->setBuddy(edtMax);
  mm->addWidget(lblMin);
  mm->addWidget(edtMin, 1);
  mm->addSpacing(8);
  mm->addWidget(lblMax);
  mm->addWidget(edtMax, 1);
  mm->addStretch();
  cg->addWidget(rowMinMax, 2, 1, 1, 2);
  lblList = new QLabel(QStringLiteral("List"), pnlConstraint);
  auto* listRow = new QHBoxLayout();
  edtList = new QLineEdit(pnlConstraint);
  chkList = new CheckListCombo(pnlConstraint);
  listRow->addWidget(edtList, 1);
  listRow->addWidget(chkList, 1);
  cg->addWidget(lblList, 3, 1);
  cg->addLayout(listRow, 3, 2);
  cg->setColumnStretch(2, 1);
  left->addWidget(pnlConstraint);

  // This signal also fires when the program sets the index; applyVisibility then refreshes the
  // fields but, with fFilling set, does not count it as an edit.
  connect(cmbMode, &QComboBox::currentIndexChanged, this, [this] { applyVisibility(lblMode); });
  // textEdited fires for typing but not for setText, so loading a value does not enable OK.
  connect(edtMin, &QLineEdit::textEdited, this, [this] { fieldEdited(nullptr); });
  connect(edtMax, &QLineEdit::textEdited, this, [this] { fieldEdited(nullptr); });
  // The text field and the tick list mirror each other. There is no loop, since setListText emits
  // no checksChanged and setText emits no textEdited.
  connect(edtList, &QLineEdit::textEdited, this, [this](const QString& text) {
    chkList->setListText(text);
    fieldEdited(nullptr);
  });
  connect(chkList, &CheckListCombo::checksChanged, this, [this] {
    edtList->setText(chkList->listText());
    highlight(lblList, true);
    fieldEdited(nullptr);
  });

  // Constants and curves.
  pnlConstant = new QGroupBox(QStringLiteral("Constant"), this);
  auto* kg = new QGridLayout(pnlConstant);
  lblApplyMode = new QLabel(QStringLiteral("Apply to price"), pnlConstant);
  cmbApplyMode = new QComboBox(pnlConstant);
  for (const char* m : kApplyModes) cmbApplyMode->addItem(QString::fromUtf8(m));
  lblApplyMode->setBuddy(cmbApplyMode);
  kg->addWidget(lblApplyMode, 0, 0);
  kg->addWidget(cmbApplyMode, 0, 1);
  lblApply = new QLabel(QStringLiteral("Apply parameter"), pnlConstant);
  kg->addWidget(lblApply, 1, 0);
  kg->addLayout(paramField(pnlConstant, edtApply, btnApply), 1, 1);
  lblApplyMethod = new QLabel(QStringLiteral("Calculation method"), pnlConstant);
  cmbApplyMethod = new QComboBox(pnlConstant);
  for (const char* m : kMethods) cmbApplyMethod->addItem(QString::fromUtf8(m));
  lblApplyMethod->setBuddy(cmbApplyMethod);
  kg->addWidget(lblApplyMethod, 2, 0);
  kg->addWidget(cmbApplyMethod, 2, 1);
  lblMultiply = new QLabel(QStringLiteral("Multiply parameter"), pnlConstant);
  kg->addWidget(lblMultiply, 3, 0);
  kg->addLayout(paramField(pnlConstant, edtMultiply, btnMultiply), 3, 1);
  lblConstant = new QLabel(QStringLiteral("Constant value"), pnlConstant);
  edtConstant = new QLineEdit(pnlConstant);
  setFloatValidator(*edtConstant);
  lblConstant->setBuddy(edtConstant);
  kg->addWidget(lblConstant, 4, 0);
  auto* valueRow = new QHBoxLayout();
  valueRow->addWidget(edtConstant, 1);
  lblModified = new QLabel(QStringLiteral("Modified"), pnlConstant);
  lblModified->setStyleSheet(warningStyleSheet(palette(), QStringLiteral("font-weight: bold;")));
  lblModified->hide();
  valueRow->addWidget(lblModified);
  kg->addLayout(valueRow, 4, 1);
  grdCurve = new QTableWidget(pnlConstant);
  setupHeaderGrid(*grdCurve, kSegmentCaptions, 0);
  grdCurve->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdCurve->setMinimumHeight(130);
  kg->addWidget(grdCurve, 5, 0, 1, 2);
  btnEditCurve = new QPushButton(QStringLiteral("Edit curve"), pnlConstant);
  // Push buttons in a dialog are auto-default, so without this the button would take over Enter
  // from OK while it has the focus.
  btnEditCurve->setAutoDefault(false);
  kg->addWidget(btnEditCurve, 6, 1, Qt::AlignRight);
  kg->setColumnStretch(1, 1);
  left->addWidget(pnlConstant);
  connect(cmbApplyMode, &QComboBox::currentIndexChanged, this,
          [this] { applyVisibility(lblApplyMode); });
  connect(cmbApplyMethod, &QComboBox::currentIndexChanged, this,
          [this] { applyVisibility(lblApplyMethod); });
  connect(edtConstant, &QLineEdit::textEdited, this, [this] { fieldEdited(nullptr); });
  connect(btnEditCurve, &QPushButton::clicked, this,
          [this] { runCommand([this] { EditCurve(); }); });

  pnlSelector = new QGroupBox(QStringLiteral("Selector"), this);
  left->addWidget(pnlSelector);
  left->addStretch();

  pnlChart = new QGroupBox(QStringLiteral("Curve"), this);
  auto* chartLayout = new QVBoxLayout(pnlChart);
  cht = new QChartView(pnlChart);
  cht->setRenderHint(QPainter::Antialiasing);
  cht->setMinimumSize(420, 300);
  auto* chart = new QChart();
  cht->setChart(chart);
  serCurve = new QLineSeries(chart);
  serCurve->setName(QStringLiteral("Curve"));
  chart->addSeries(serCurve);
  // The axes are made from the series already in the chart, so this must follow addSeries.
  // showCurve later looks these axes up to set their ranges.
  chart->createDefaultAxes();
  chartLayout->addWidget(cht);
  panels->addWidget(pnlChart, 1);

  auto* bar = new QHBoxLayout();
  bar->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  // Stays off until fieldEdited, applyVisibility or EditCurve records a change, or Edit enables it
  // on request.
  btnOK->setEnabled(false);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setAutoDefault(false);
  bar->addWidget(btnOK);
  bar->addWidget(btnCancel);
  main->addLayout(bar);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  // For a category, Cancel still reports a change saved earlier while the dialog was open.
  connect(btnCancel, &QPushButton::clicked, this,
          [this] { done(IsSelector() ? fCloseResult : QDialog::Rejected); });
}

void TdlgPriceElement::buildParamMenu() {
  pop = new QMenu(this);
  // One menu serves all parameter fields; fMenuField tells which of them gets the chosen id.
  buildPriceParamMenu(*pop, [this](int32_t id) {
    if (fMenuField) ChooseParam(fMenuField, id);
  });
}

void TdlgPriceElement::OpenParamMenu(QLineEdit* field) {
  if (fReadOnly) return;
  // popup() returns at once and the choice arrives later through the menu's callback, so the
  // target field must be remembered first.
  fMenuField = field;
  pop->popup(field->mapToGlobal(QPoint(field->width(), 0)));
}

// Stores the chosen id, marks the field's label as changed and enables OK. Any field other than
// the three tested here is taken for the selector's.
void TdlgPriceElement::ChooseParam(QLineEdit* field, int32_t id) {
  if (fReadOnly) return;
  setParamField(field, id);
  QLabel* label = field == edtParam      ? lblParam
                  : field == edtApply    ? lblApply
                  : field == edtMultiply ? lblMultiply
                                         : lblSelect;
  highlight(label, true);
  if (field == edtParam && !pnlConstant->isHidden()) {
    // A new element's apply and multiply parameters follow the product parameter until set.
    if (tagOf(edtApply) < 1) setParamField(edtApply, id);
    // For example, choosing parameter 7 fills a field whose tag is 0 but leaves one already set to
    // 3 alone.
    if (tagOf(edtMultiply) < 1) setParamField(edtMultiply, id);
  }
  if (field == edtParam) {
    // The old value is restored instead of simply clearing the flag, so a call made while loading
    // does not end the loading state early.
    const bool wasLoading = fFilling;
    fFilling = true;
    applyVisibility(nullptr);  // the parameter chooses the list editor
    fFilling = wasLoading;
  }
  fieldEdited(nullptr);
}

// The id in "tag" is what WriteBack stores; the text is for display. Change both through this
// method, or they drift apart.
void TdlgPriceElement::setParamField(QLineEdit* field, int32_t id) {
  field->setProperty("tag", id);
  field->setText(TtrnPriceParam::DescrByID(id, true));
}

int32_t TdlgPriceElement::tagOf(const QLineEdit* field) const {
  return field->property("tag").toInt();
}

bool TdlgPriceElement::isHighlighted(const QLabel* label) {
  return label->property("highlighted").toBool();
}

// The state is kept in a property for isHighlighted, so nobody has to parse the style sheet. A
// null label is allowed and does nothing.
void TdlgPriceElement::highlight(QLabel* label, bool on) {
  if (!label) return;
  label->setProperty("highlighted", on);
  label->setStyleSheet(
      on ? QStringLiteral("color: %1").arg(palette().color(QPalette::Highlight).name())
         : QString());
}

// Common end of every user edit: enables OK and, for a category, Save. Pass nullptr when no label
// needs marking.
void TdlgPriceElement::fieldEdited(QLabel* label) {
  if (fFilling || fReadOnly) return;
  highlight(label, true);
  btnOK->setEnabled(true);
  if (IsSelector()) btnSave->setEnabled(true);
}

bool TdlgPriceElement::IsSelector() const {
  return dynamic_cast<TtrnPriceCategory*>(FElement) != nullptr;
}

// Looks at the element's stored FList, not at the list field, so the answer can change once
// WriteBack has altered FList. With no element loaded the cast gives null and FList is not
// touched.
bool TdlgPriceElement::IsMakerShare() const {
  return dynamic_cast<TtrnPriceConstraint*>(FElement) && FElement->FList == kTarnisMarker;
}

// --- loading
// ---------------------------------------------------------------------------------------

void TdlgPriceElement::setCurveModeItem(bool present) {
  const bool blocked = cmbMode->blockSignals(true);
  if (present && cmbMode->count() == 12) cmbMode->addItem(kCurveModeItem);
  while (!present && cmbMode->count() > 12) cmbMode->removeItem(cmbMode->count() - 1);
  cmbMode->blockSignals(blocked);
}

// Swaps the whole word in both directions, so "Price = Price + Constant" reads "Price = Price +
// CurveValue" for a curve. Repeating it does no harm, and the indexes, which are the stored
// FMethod values, stay the same.
void TdlgPriceElement::setMethodTexts(bool curve) {
  for (int i = 0; i < cmbApplyMethod->count(); ++i) {
    QString text = cmbApplyMethod->itemText(i);
    if (curve)
      text.replace(QRegularExpression(QStringLiteral("(?i)\\bConstant\\b")),
                   QStringLiteral("CurveValue"));
    else
      text.replace(QRegularExpression(QStringLiteral("(?i)\\bCurveValue\\b")),
                   QStringLiteral("Constant"));
    cmbApplyMethod->setItemText(i, text);
  }
}

// Shows the panels for the element's class and fills them. The dialog keeps the pointer without
// owning it, so the element must outlive the dialog's use of it.
void TdlgPriceElement::LoadElement(TtrnPriceElement* el) {
  fCloseResult = QDialog::Rejected;
  FElement = el;
  fFilling = true;
  lblModified->hide();
  auto* selector = dynamic_cast<TtrnPriceCategory*>(el);
  pnlConstraint->setVisible(!selector);
  pnlSelector->setVisible(selector != nullptr);
  pnlConstant->setVisible(dynamic_cast<TtrnPriceApplyElement*>(el) != nullptr);
  auto* curve = dynamic_cast<TtrnPriceCurve*>(el);
  pnlChart->setVisible(curve != nullptr);
  grdCurve->setVisible(curve != nullptr);
  btnEditCurve->setVisible(curve != nullptr);
  if (selector) {
    loadSelector(*selector);
  } else {
    if (auto* apply = dynamic_cast<TtrnPriceApplyElement*>(el)) {
      pnlConstant->setTitle(curve ? QStringLiteral("Curve") : QStringLiteral("Constant"));
      setMethodTexts(curve != nullptr);
      lblConstant->setText(curve ? QStringLiteral("Default value")
                                 : QStringLiteral("Constant value"));
      loadConstraintPart(*el);
      setParamField(edtApply, apply->FApplyID);
      setParamField(edtMultiply, apply->FMultID);
      int a = apply->FApplyMode >= 10 ? apply->FApplyMode - 10 : apply->FApplyMode;
      // Turns the stored mode into a combo index, the reverse of kApplyModeValues: -1 to 2 move up
      // by one, 4 and 5 stay, and 7 and 8 become 6 and 7. A stored value of 10 or more has already
      // lost 10, so 12 is shown as 2, at index 3.
      a = a >= -1 && a <= 2 ? a + 1 : a == 4 || a == 5 ? a : a - 1;
      cmbApplyMode->setCurrentIndex(std::clamp(a, 0, cmbApplyMode->count() - 1));
      cmbApplyMethod->setCurrentIndex(std::clamp(apply->FMethod, 0, cmbApplyMethod->count() - 1));
      if (curve) {
        // The dialog's own copy; EditCurve changes this one, and the element gets it in WriteBack.
        FCurve = curve->FCurve;
        showCurve();
      } else {
        edtConstant->setReadOnly(false);
        edtConstant->setStyleSheet(QString());
        // The cast relies on an apply element that is not a curve being a constant.
        edtConstant->setText(decimals(static_cast<const TtrnPriceConstant*>(apply)->FConstant, 5));
      }
    } else {
      setMethodTexts(false);
      loadConstraintPart(*el);
    }
    // Called explicitly because a combo whose index did not change sends no signal, while the
    // element's class or parameter may still call for other fields.
    applyVisibility(nullptr);
    // Removes marks left from an element loaded earlier; it comes last so that nothing above can
    // set them again.
    for (QLabel* l : findChildren<QLabel*>()) highlight(l, false);
    btnOK->setEnabled(false);
  }
  fFilling = false;
  fitToPanels();
}

void TdlgPriceElement::loadConstraintPart(TtrnPriceElement& el) {
  imgConstraint->setPixmap(priceElementIcon(el.ImageID()).pixmap(20, 20));
  edtMin->setText(decimals(el.FMin, 4));
  edtMax->setText(decimals(el.FMax, 3));
  setCurveModeItem(dynamic_cast<TtrnPriceCurve*>(&el) != nullptr);
  const bool maker = dynamic_cast<TtrnPriceConstraint*>(&el) && el.FList == kTarnisMarker;
  lblMode->setVisible(!maker);
  cmbMode->setVisible(!maker);
  lblParam->setVisible(!maker);
  edtParam->setVisible(!maker);
  btnParam->setVisible(!maker);
  if (maker) {
    // The maker's share: a fixed amount per order and a commission factor, nothing else.
    pnlConstraint->setTitle(QStringLiteral("Tarnis share"));
    const bool blocked = cmbMode->blockSignals(true);
    // Index 4 is mode 3, "in range", the one mode that shows both Min and Max, which here carry
    // the two amounts. The combo is hidden, so WriteBack leaves the element's FMode as it was.
    cmbMode->setCurrentIndex(4);
    cmbMode->blockSignals(blocked);
    lblMin->setText(QStringLiteral("$/order"));
    lblMax->setText(QStringLiteral("Commission factor"));
  } else {
    pnlConstraint->setTitle(QStringLiteral("Constraint"));
    lblMin->setText(QStringLiteral("Min"));
    lblMax->setText(QStringLiteral("Max"));
    setParamField(edtParam, el.FParamID);
    // The combo starts at mode -1, so the index is the mode plus one: -1 gives index 0 and 11
    // gives index 12. Values outside the list go to the nearest end.
    cmbMode->setCurrentIndex(std::clamp(el.FMode + 1, 0, cmbMode->count() - 1));
    edtList->setText(el.FList);
  }
  applyVisibility(nullptr);
  // Needed even after applyVisibility, which sets the ticks just when the parameter changes; a
  // second element with the same parameter would otherwise show the first one's ticks.
  chkList->setListText(edtList->text());
}

// Shows FCurve in the default value field, the grid and the chart. The default value is read-only
// here because it is changed in the curve editor.
void TdlgPriceElement::showCurve() {
  edtConstant->setText(decimals(FCurve.FDefVal, 5));
  edtConstant->setReadOnly(true);
  edtConstant->setStyleSheet(QStringLiteral("background: palette(window); color: palette(window-text)"));
  fillSegmentGrid(*grdCurve, FCurve, false);
  const int x1 = std::clamp(FCurve.MaxXForDrawing(), 0, 100000);
  // Starts with an inverted range, so the first sampled value replaces both limits.
  float lo = std::numeric_limits<float>::max();
  float hi = std::numeric_limits<float>::lowest();
  QList<float> breaks;
  for (const TtrnPriceSegment& s : FCurve.FSegments) breaks << s.FBrkPnt;
  QList<QPointF> points;
  try {
    points = samplePlot([this](float x) { return FCurve.Evaluate(x); }, 0, x1, 800, breaks, false,
                        &lo, &hi);
  } catch (const Exception&) {
    // A curve that can't be evaluated leaves an empty chart, with the vertical range as it was;
    // the grid still shows its segments.
    points.clear();
  }
  serCurve->replace(points);
  auto* axisX = qobject_cast<QValueAxis*>(cht->chart()->axes(Qt::Horizontal).value(0));
  auto* axisY = qobject_cast<QValueAxis*>(cht->chart()->axes(Qt::Vertical).value(0));
  // Keeps the axis at least 1 wide when the curve has nothing to draw beyond 0.
  if (axisX) axisX->setRange(0, std::max(1, x1));
  if (axisY && !points.isEmpty()) {
    // Five percent of room above and below: values from 10 to 30 give an axis from 9 to 31. The
    // tiny minimum keeps the range from being empty for a flat curve.
    const double margin = std::max(1e-6, (static_cast<double>(hi) - lo) * 0.05);
    axisY->setRange(lo - margin, hi + margin);
  }
}

// Works out from the modes and the parameter which fields are shown. Pass the label of the combo
// the user changed to mark it and enable OK, or nullptr for a plain refresh.
void TdlgPriceElement::applyVisibility(QLabel* changed) {
  // Setting the apply combos below sends signals that lead back here; the flag stops that second
  // run.
  if (FLoading || IsSelector()) return;
  FLoading = true;
  const int mode = cmbMode->currentIndex() - 1;
  // The "parameter <= Curve value" mode excludes applying to the price, so apply mode goes to
  // "Never" and the method to the first entry, and the apply combo is locked below. This must
  // precede the reading of applyIndex, which hides the method fields.
  if (mode == 11) {
    cmbApplyMode->setCurrentIndex(0);
    cmbApplyMethod->setCurrentIndex(0);
  }
  cmbApplyMode->setEnabled(mode <= 10 && !fReadOnly);
  // isHidden tells what was set on the panel itself; isVisible would be false for everything until
  // the dialog is on screen, and loading happens before that.
  const bool constantShown = !pnlConstant->isHidden();
  const bool minShows = mode == 3 || mode == 4 || mode == 6 || mode == 7 || mode == 8;
  const bool maxShows = mode == 3 || mode == 5;
  lblMin->setVisible(minShows);
  edtMin->setVisible(minShows);
  lblMax->setVisible(maxShows);
  edtMax->setVisible(maxShows);
  rowMinMax->setVisible(minShows || maxShows);
  const int applyIndex = cmbApplyMode->currentIndex();
  // There is one list for two uses: modes 9 and 10 test the product parameter against it, apply
  // indexes 6 and 7 the apply parameter.
  const bool listShows =
      mode == 9 || mode == 10 || (constantShown && (applyIndex == 6 || applyIndex == 7));
  const int32_t param = tagOf(edtParam);
  const bool checkList = usesCheckList(param) && !IsMakerShare();
  // Refills just when the parameter differs from the one noted in the "param" property, since a
  // refill loses the ticks. They are then rebuilt from the text field, which holds the current
  // list.
  if (checkList && chkList->property("param").toInt() != param) {
    chkList->setItems(priceValueList(param));
    chkList->setProperty("param", param);
    chkList->setListText(edtList->text());
  }
  lblList->setVisible(listShows);
  edtList->setVisible(listShows && !checkList);
  chkList->setVisible(listShows && checkList);
  const bool methodShows = constantShown && applyIndex != 0;
  lblApplyMethod->setVisible(methodShows);
  cmbApplyMethod->setVisible(methodShows);
  // Methods 2 and 3 are the two whose formulas contain MultiplyParam.
  const bool multiplyShows =
      methodShows && (cmbApplyMethod->currentIndex() == 2 || cmbApplyMethod->currentIndex() == 3);
  lblMultiply->setVisible(multiplyShows);
  edtMultiply->setVisible(multiplyShows);
  btnMultiply->setVisible(multiplyShows);
  FLoading = false;
  if (changed && !fFilling && !fReadOnly) {
    highlight(changed, true);
    btnOK->setEnabled(true);
  }
  fitToPanels();
}

void TdlgPriceElement::fitToPanels() {
  // The layout must take in the newly shown and hidden fields first, or adjustSize would work from
  // the old size hint.
  if (layout()) layout()->activate();
  adjustSize();
}

// --- curve
// -----------------------------------------------------------------------------------------

void TdlgPriceElement::EditCurve() {
  auto* curve = dynamic_cast<TtrnPriceCurve*>(FElement);
  if (!curve || fReadOnly) return;
  // The curve editor works on a copy: the element changes only when this dialog closes with OK.
  std::unique_ptr<TtrnPriceElement> copy = curve->Clone();
  auto* working = static_cast<TtrnPriceCurve*>(copy.get());
  // The clone has the element's stored curve; this replaces it with the dialog's, so a second
  // visit to the editor continues from changes not yet written back.
  working->FCurve = FCurve;
  if (!TdlgCrvEdit::Execute(*working)) return;
  FCurve = working->FCurve;
  lblModified->show();
  btnOK->setEnabled(true);
  showCurve();
}

// --- closing
// ---------------------------------------------------------------------------------------

bool TdlgPriceElement::CloseChecksPass() {
  if (IsSelector() || IsMakerShare()) return true;
  // An empty list is accepted. "1, 2" passes because each item is trimmed; "1,x" is refused. The
  // tick list needs no such test, as its text field is hidden.
  if (!edtList->isHidden() && !lblList->isHidden() && !edtList->text().trimmed().isEmpty()) {
    for (const QString& item : splitCommaText(edtList->text())) {
      int32_t v = 0;
      if (!TryStrToInt(item.trimmed(), v)) {
        ShowMsg(QStringLiteral("List must be a comma-separated list of integer values"),
                MsgKind::Error);
        return false;
      }
    }
  }
  // The limits must differ: 5 and 5 is refused. Unreadable text counts as 0, so "-" with a maximum
  // of 5 passes.
  if (!pnlConstraint->isHidden() && !edtMin->isHidden() && !edtMax->isHidden() &&
      !rowMinMax->isHidden() && !(fieldFloat(*edtMin) < fieldFloat(*edtMax))) {
    ShowMsg(QStringLiteral("Minimum value must be less than maximum value"), MsgKind::Error);
    return false;
  }
  return true;
}

// OK, Cancel and Escape all end here, so this is the one place for the closing checks. For a
// category r is ignored and fCloseResult is reported.
void TdlgPriceElement::done(int r) {
  if (IsSelector()) {
    if (btnSave->isEnabled() && !fReadOnly &&
        AskYesNo(QStringLiteral(
            "You have unsaved changes to the selection mode. Do you wish to save the changes?")))
      SelectorSave();  // which also makes the dialog report the change
    QDialog::done(fCloseResult);
    return;
  }
  if (r == QDialog::Accepted && !CloseChecksPass()) return;
  QDialog::done(r);
}

// Runs after the dialog has closed, so it asks isHidden, which still reflects what applyVisibility
// set, where isVisible would be false for every field.
void TdlgPriceElement::WriteBack() {
  TtrnPriceElement& el = *FElement;
  if (IsSelector()) return;
  // Taken before FList is written below, because IsMakerShare reads that very field.
  const bool maker = IsMakerShare();
  if (!edtParam->isHidden()) el.FParamID = tagOf(edtParam);
  if (!cmbMode->isHidden()) el.FMode = cmbMode->currentIndex() - 1;
  const bool minShown = !rowMinMax->isHidden() && !edtMin->isHidden();
  const bool maxShown = !rowMinMax->isHidden() && !edtMax->isHidden();
  // A limit the mode does not use is stored as 0, so a value typed under another mode is not
  // carried along.
  el.FMin = minShown ? fieldFloat(*edtMin) : 0;
  el.FMax = maxShown ? fieldFloat(*edtMax) : 0;
  if (!chkList->isHidden()) edtList->setText(chkList->listText());
  // Without a list in use FList is emptied, except for the maker's share, where it holds the
  // marker that identifies the element.
  if (!edtList->isHidden() || !chkList->isHidden())
    el.FList = edtList->text();
  else if (!maker)
    el.FList.clear();
  if (auto* apply = dynamic_cast<TtrnPriceApplyElement*>(&el)) {
    apply->FApplyID = tagOf(edtApply);
    // The clamp keeps the table access in range even for index -1, a combo with no selection.
    apply->FApplyMode = kApplyModeValues[std::clamp(cmbApplyMode->currentIndex(), 0, 7)];
    apply->FMethod = cmbApplyMethod->currentIndex();
    apply->FMultID = tagOf(edtMultiply);
    if (auto* constant = dynamic_cast<TtrnPriceConstant*>(&el))
      constant->FConstant = fieldFloat(*edtConstant);
    if (auto* curve = dynamic_cast<TtrnPriceCurve*>(&el)) curve->FCurve = FCurve;
  }
}

// --- read-only view
// --------------------------------------------------------------------------------

void TdlgPriceElement::SetReadOnly() {
  // The flag also stops the code paths that bypass disabled controls: fieldEdited, the parameter
  // menu and EditCurve return early, and applyVisibility keeps the apply combo disabled.
  fReadOnly = true;
  btnOK->hide();
  btnCancel->setText(QStringLiteral("Close"));
  for (QComboBox* c : {cmbMode, cmbApplyMode, cmbApplyMethod, cmbSelect}) c->setEnabled(false);
  // Read-only instead of disabled, so the text can still be selected and copied; the window
  // colours show that it can't be edited.
  for (QLineEdit* e : {edtMin, edtMax, edtList, edtConstant, edtSMin, edtSMax}) {
    e->setReadOnly(true);
    e->setStyleSheet(QStringLiteral("background: palette(window); color: palette(window-text)"));
  }
  chkList->setEnabled(false);
  btnEditCurve->hide();
  btnSave->hide();
  for (QAction* a : popCategory->actions())
    if (a != actView) a->setVisible(false);
  for (QToolButton* b : {btnParam, btnApply, btnMultiply, btnSelect}) b->setEnabled(false);  // they do nothing
  fitToPanels();
}

#include "moc_dlgPriceElement.cpp"
