/*
 * Builds the title block editor and runs one editing round for a drawing. The round fills gaps in
 * the caller's record with defaults, loads the widgets from the configuration file or the record,
 * shows the dialog if it is switched on, and copies the widgets back into the record. The widgets
 * are the only path between file and record, so the dialog is built and filled even when it is not
 * shown. Multi-line texts change form on the way: LF in the memo, CR LF in the record, a marker in
 * the file.
 */
#include "drawings/dlgTitleBlock.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/UserFormat.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("TitleBlock");
// Stands for a line break in the stored owner text, because an ini value has to fit on one line.
const QString kNewLine = QStringLiteral("|NL|");

// A captioned cell of the title-block area, the way the drawing shows it.
QWidget* cell(const QString& caption, QWidget* editor) {
  auto* box = new QGroupBox(caption);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 2, 4, 2);
  // Without an editor the cell is just a captioned empty frame, as used for Scale and Sheet.
  if (editor) layout->addWidget(editor);
  return box;
}

// The memo's text, each line followed by CR LF.
QString memoText(const QPlainTextEdit* memo) {
  const QString text = memo->toPlainText();
  // An empty memo stays empty; splitting it would give one empty line and so a lone CR LF. The
  // text "a\nb" becomes "a\r\nb\r\n".
  if (text.isEmpty()) return text;
  QString result;
  for (const QString& line : text.split(QLatin1Char('\n'))) result += line + QStringLiteral("\r\n");
  return result;
}

// A memo shows "a\r\nb\r\n" as two lines, as the memo's own text property would.
QString plain(QString s) {
  // CR LF has to go first: replacing single CRs before it would turn each pair into two line
  // breaks. Only one closing break is removed, which undoes what memoText adds, so blank lines at
  // the end survive a round trip.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (s.endsWith(QLatin1Char('\n'))) s.chop(1);
  return s;
}

}  // namespace

TdlgTitleBlock::TdlgTitleBlock(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgTitleBlock"));
  // The trailing blank is needed, as EditTitleBlock appends the product number and document type
  // to this text.
  setWindowTitle(QStringLiteral("Edit title block content for "));
  auto* root = new QVBoxLayout(this);
  lblInfo = new QLabel;
  lblInfo->setAlignment(Qt::AlignCenter);
  lblInfo->setWordWrap(true);
  root->addWidget(lblInfo);
  pnlOptions = new QWidget;
  auto* opts = new QVBoxLayout(pnlOptions);
  opts->setContentsMargins(0, 0, 0, 0);
  // These captions are placeholders; EditTitleBlock sets the real text or hides the box.
  chkOpt1 = new QCheckBox(QStringLiteral("chkOpt1"));
  chkOpt2 = new QCheckBox(QStringLiteral("chkOpt2"));
  chkOpt3 = new QCheckBox(QStringLiteral("chkOpt3"));
  for (QCheckBox* c : {chkOpt1, chkOpt2, chkOpt3}) opts->addWidget(c);
  root->addWidget(pnlOptions);

  // The editors are created without a parent. Placing them in a cell, and the cells in the grid,
  // hands them over to the dialog, which deletes them with itself.
  edtRespDept = new QLineEdit;
  edtTechRef = new QLineEdit;
  edtDocType = new QLineEdit;
  edtDocStatus = new QLineEdit;
  memOwner = new QPlainTextEdit;
  edtCreated = new QLineEdit;
  edtApproved = new QLineEdit;
  memTitle = new QPlainTextEdit;
  edtDrawingNr = new QLineEdit;
  edtRev = new QLineEdit;
  edtDate = new QLineEdit;
  for (QPlainTextEdit* m : {memOwner, memTitle}) m->setMinimumHeight(60);
  // Seven columns by three rows. Owner and Title span the two lower rows, and the drawing number
  // in columns 3 to 6 sits above Rev, Date, Scale and Sheet, one column each.
  auto* grid = new QGridLayout;
  grid->setSpacing(0);
  grid->addWidget(cell(QStringLiteral("Responsible dept."), edtRespDept), 0, 0);
  grid->addWidget(cell(QStringLiteral("Technical reference"), edtTechRef), 0, 1);
  grid->addWidget(cell(QStringLiteral("Document type"), edtDocType), 0, 2, 1, 2);
  grid->addWidget(cell(QStringLiteral("Document status"), edtDocStatus), 0, 4, 1, 3);
  grid->addWidget(cell(QStringLiteral("Legal owner"), memOwner), 1, 0, 2, 1);
  grid->addWidget(cell(QStringLiteral("Created by"), edtCreated), 1, 1);
  grid->addWidget(cell(QStringLiteral("Approved by"), edtApproved), 2, 1);
  grid->addWidget(cell(QStringLiteral("Title"), memTitle), 1, 2, 2, 1);
  grid->addWidget(cell(QStringLiteral("Drawing number"), edtDrawingNr), 1, 3, 1, 4);
  grid->addWidget(cell(QStringLiteral("Rev"), edtRev), 2, 3);
  grid->addWidget(cell(QStringLiteral("Date of issue"), edtDate), 2, 4);
  grid->addWidget(cell(QStringLiteral("Scale"), nullptr), 2, 5);
  grid->addWidget(cell(QStringLiteral("Sheet"), nullptr), 2, 6);
  root->addLayout(grid);

  auto* bar = new QHBoxLayout;
  chkRemember = new QCheckBox(QStringLiteral("Remember title block contents"));
  chkRemember->setToolTip(QStringLiteral(
      "Remember the content of the Responsible dept, Legal owner, Technical\r\n"
      "reference, Created by, Approved by, Rev and Document status fields."));
  chkDontShow = new QCheckBox(QStringLiteral("Do not show this editor again"));
  chkDontShow->setToolTip(
      QStringLiteral("Do not show this editor when creating this type of drawing.\r\n"
                     "The editor may be re-enabled by setting the program options."));
  auto* close = new QPushButton(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("btnClose"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  bar->addWidget(chkRemember);
  bar->addWidget(chkDontShow);
  bar->addStretch();
  bar->addWidget(close);
  root->addLayout(bar);
}

TTitleBlockOptions TdlgTitleBlock::EditTitleBlock(const QString& prodnr, TTitleRec& t,
                                                  const QString& opt1, const QString& opt2,
                                                  const QString& opt3, const ShowModal& show) {
  TdlgTitleBlock dlg;
  TIniFile ini(ConfigIniPath());
  // The switch is picked by the document type as the caller passed it. The user can edit that type
  // in the dialog, but the key chosen here is still the one written afterwards.
  QString key = QStringLiteral("TitleBlockOther");
  if (t.DocType == QLatin1String("Stackup drawing"))
    key = QStringLiteral("TitleBlockStackup");
  else if (t.DocType == QLatin1String("Panel drawing"))
    key = QStringLiteral("TitleBlockPanel");
  else if (t.DocType == QLatin1String("Layout documentation"))
    key = QStringLiteral("TitleBlockDocSet");
  // Other kinds of drawing get no such box; it then stays unticked, so their key is not written
  // below.
  dlg.chkDontShow->setVisible(key != QLatin1String("TitleBlockOther"));

  int optionHeight = 0;
  const QString opts[3] = {opt1, opt2, opt3};
  QCheckBox* boxes[3] = {dlg.chkOpt1, dlg.chkOpt2, dlg.chkOpt3};
  // An offered option starts ticked. If the editor is switched off, every offered option is
  // therefore returned as chosen.
  for (int i = 0; i < 3; ++i) {
    boxes[i]->setVisible(!opts[i].isEmpty());
    if (opts[i].isEmpty()) continue;
    boxes[i]->setText(opts[i]);
    boxes[i]->setChecked(true);
    optionHeight += boxes[i]->sizeHint().height();
  }
  dlg.pnlOptions->setVisible(optionHeight > 0);
  dlg.pnlOptions->setFixedHeight(optionHeight);

  // Only empty fields get a default, and this happens before the widgets are loaded because the
  // record's values are the fallbacks for the stored ones.
  if (t.Owner.isEmpty()) t.Owner = QString::fromLatin1(kMakerName);
  if (t.Rev.isEmpty()) t.Rev = QStringLiteral("A");
  if (t.Date.isEmpty()) t.Date = DateToStr(currentDateTime().date(), userFormat());
  if (t.CreatedBy.isEmpty())
    t.CreatedBy = QString::fromLatin1(kApplicationTitle)
                      .remove(QString::fromLatin1(kMakerName), Qt::CaseInsensitive)
                      .trimmed();

  dlg.setWindowTitle(dlg.windowTitle() + prodnr + QLatin1Char(' ') + t.DocType);
  // Ticked only while nothing is stored: once a block is remembered, storing again is a choice.
  dlg.chkRemember->setChecked(!ini.SectionExists(kSection));

  // A remembered value wins over the one in the record, which is used only if the key is absent.
  // Document type, title, drawing number and date belong to the single drawing and come from the
  // record alone.
  dlg.edtRespDept->setText(ini.ReadString(kSection, QStringLiteral("RespDept"), t.ResponsibleDept));
  // Stored breaks are expanded from the marker, while a fallback from the record may carry CR LF;
  // plain brings both to the memo's form.
  dlg.memOwner->setPlainText(plain(
      ini.ReadString(kSection, QStringLiteral("Owner"), t.Owner).replace(kNewLine, QStringLiteral("\n"))));
  dlg.edtTechRef->setText(ini.ReadString(kSection, QStringLiteral("TechRef"), t.TechRef));
  dlg.edtCreated->setText(ini.ReadString(kSection, QStringLiteral("Created"), t.CreatedBy));
  dlg.edtApproved->setText(ini.ReadString(kSection, QStringLiteral("Approved"), t.ApprovedBy));
  dlg.edtRev->setText(ini.ReadString(kSection, QStringLiteral("Rev"), t.Rev));
  dlg.edtDocStatus->setText(ini.ReadString(kSection, QStringLiteral("DocStatus"), t.DocStatus));
  dlg.edtDocType->setText(t.DocType);
  dlg.memTitle->setPlainText(plain(t.Title));
  dlg.edtDrawingNr->setText(t.DrawingNr);
  dlg.edtDate->setText(t.Date);

  QString info = QStringLiteral("Before generating a ") + t.DocType + QStringLiteral(" for product ") +
                 prodnr + QStringLiteral("\nyou may make modifications to the title block for the drawing.\n\n"
                                         "(You should avoid adding text that exceeds the available space as shown here.");
  info += t.DocType == QLatin1String("Layout documentation")
              ? QStringLiteral("\nFor best results, the title should not exceed 2 lines.)")
              : QStringLiteral(")");
  dlg.lblInfo->setText(info);

  // Shown unless the user switched it off ("Do not show this editor again", or the import's options
  // for the stack-up drawing).
  if (ini.ReadBool(QStringLiteral("Main"), key, true)) {
    // An empty function counts as false, so without a replacement the dialog runs modally. Its
    // result is not examined: the values are copied back however it was closed.
    if (show)
      show(dlg);
    else
      dlg.exec();
  }
  // This only ever switches the editor off; nothing here writes true again.
  if (dlg.chkDontShow->isChecked()) ini.WriteBool(QStringLiteral("Main"), key, false);

  // From here on the record holds what the widgets show, including remembered values when the
  // dialog was not displayed. Owner and Title come back with CR LF after each line, the last one
  // too.
  t.ResponsibleDept = dlg.edtRespDept->text();
  t.Owner = memoText(dlg.memOwner);
  t.TechRef = dlg.edtTechRef->text();
  t.CreatedBy = dlg.edtCreated->text();
  t.ApprovedBy = dlg.edtApproved->text();
  t.DocType = dlg.edtDocType->text();
  t.Title = memoText(dlg.memTitle);
  t.DrawingNr = dlg.edtDrawingNr->text();
  t.Rev = dlg.edtRev->text();
  t.DocStatus = dlg.edtDocStatus->text();
  t.Date = dlg.edtDate->text();

  // Bit i belongs to option i: the first and third ticked give 1 | 4 = 5. The test for an empty
  // text keeps a hidden box from counting.
  TTitleBlockOptions result = 0;
  for (int i = 0; i < 3; ++i)
    if (!opts[i].isEmpty() && boxes[i]->isChecked()) result |= titleOption(TTitleBlockOption(i));

  // With nothing stored yet the box is ticked in advance, so the first run stores the values even
  // if the editor is not shown. Unticking it leaves earlier stored values in place.
  if (dlg.chkRemember->isChecked()) {
    ini.WriteString(kSection, QStringLiteral("RespDept"), t.ResponsibleDept);
    // The closing break is dropped before the marker goes in: "A\r\nB\r\n" becomes "A\nB" and is
    // stored as "A|NL|B". Otherwise the stored text would end in a marker.
    ini.WriteString(kSection, QStringLiteral("Owner"),
                    plain(t.Owner).replace(QLatin1Char('\n'), kNewLine));
    ini.WriteString(kSection, QStringLiteral("TechRef"), t.TechRef);
    ini.WriteString(kSection, QStringLiteral("Created"), t.CreatedBy);
    ini.WriteString(kSection, QStringLiteral("Approved"), t.ApprovedBy);
    ini.WriteString(kSection, QStringLiteral("Rev"), t.Rev);
    ini.WriteString(kSection, QStringLiteral("DocStatus"), t.DocStatus);
  }
  return result;
}

#include "moc_dlgTitleBlock.cpp"
