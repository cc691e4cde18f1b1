/*
 * Turns an aperture report into aperture definitions under the user's eye. Choosing a file puts
 * its text in the input pane, choosing a layout converts that text into the output pane, and a
 * built-in table fills the output directly with no layout involved. The output pane is the single
 * source of the result: OK is enabled from its text alone, and the caller receives that text.
 * Handlers that fill the output block its change signal and then update OK themselves, so the
 * check runs once on the finished text.
 */
#include "fileset/dlgApertures.h"

#include "fileset/ImportFiles.h"
#include "platform/Codec1252.h"
#include "readers/AptParser.h"
#include "readers/Recognizer.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Data roles of the list entries. File entries carry a tag and a stream; parser entries carry
// their layout's tag under the same kTagRole.
constexpr int kStreamRole = Qt::UserRole + 1;
constexpr int kTagRole = Qt::UserRole;

// While the hook is empty the real dialog runs. A static inside a function is constructed at first
// use, so the order in which source files are initialised does not matter.
std::function<int(TdlgApertures&)>& aperturesHook() {
  static std::function<int(TdlgApertures&)> hook;
  return hook;
}

QGroupBox* panel(const QString& title, QWidget* content) {
  auto* box = new QGroupBox(title);
  auto* l = new QVBoxLayout(box);
  l->addWidget(content);
  return box;
}

}  // namespace

// Codes are trimmed and blank ones skipped, so an empty list counts as defined and leaves OK
// enabled.
bool AperturesDefined(const QString& definitions, const QStringList& codes) {
  for (const QString& raw : codes) {
    const QString code = raw.trimmed();
    if (code.isEmpty()) continue;
    // The lookahead refuses a longer number: code 10 is met by %ADD10C but not by %ADD100C.
    // Escaping makes special characters in a code match literally.
    const QRegularExpression defined(QStringLiteral("%ADD") + QRegularExpression::escape(code) +
                                     QStringLiteral("(?!\\d|--INVALIDAPERTUREDEFINITION)"));
    if (!definitions.contains(defined)) return false;
  }
  return true;
}

TdlgApertures::TdlgApertures(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Specify aperture table"));
  resize(820, 600);
  auto* lay = new QVBoxLayout(this);
  lblDescr = new QLabel(QStringLiteral(
      "A basic Gerber file needs an external aperture table which specifies the size and shape of "
      "the apertures (also called tools or D-codes) used by the file. Most CAD systems export an "
      "aperture file (also called a wheel file or report file) together with the basic Gerber "
      "files. Select a file and a parser from the lists below to specify the aperture table to be "
      "used with your Gerber files.\r\nNote: You may edit the file content or parsed aperture "
      "table as necessary."));
  lblDescr->setWordWrap(true);
  lblMissing = new QLabel;
  lblMissing->setWordWrap(true);
  lay->addWidget(lblDescr);
  lay->addWidget(lblMissing);

  eltFiles = new QTreeWidget;
  eltFiles->setColumnCount(2);
  eltFiles->setRootIsDecorated(false);
  eltFiles->header()->hide();
  memIn = new QPlainTextEdit;
  memIn->setToolTip(QStringLiteral(
      "C, E, F, L, CIRCLE, CIRCULAR, DRAW, LINE, OBLONG, OVAL, RND, ROUND, ROUNDED, "
      "ROUNDRECT\r\nR, RECT, RECTANGLE, RECTANGULAR, SMT, SQR, SQRL, SQUARE\r\nP, OCTAGON, "
      "OCTAGONAL\r\nD, ANNULUS, DONUT (Size2=inner diameter)\r\nE, ANNL, ISO (Size2=ring "
      "width)\r\nT, HEAT_RELIEF, RELIEF, THERM45, THERMAL, THERMAL RELIEF (Size 2=inner "
      "diameter)\r\nH, HEAT, THER (Size2=ring width)"));
  eltParsers = new QListWidget;
  memOut = new QPlainTextEdit;
  auto* top = new QHBoxLayout;
  top->addWidget(panel(QStringLiteral("Files"), eltFiles));
  top->addWidget(panel(QStringLiteral("File content"), memIn), 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(panel(QStringLiteral("Parsers"), eltParsers));
  bottom->addWidget(panel(QStringLiteral("Parsed aperture table"), memOut), 2);
  lay->addLayout(top, 1);
  lay->addLayout(bottom, 1);

  auto* buttons = new QDialogButtonBox;
  btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(buttons);
  btnOK->setEnabled(false);

  // The negative tags mark the built-in tables, which have no stream. Files of the set are tagged
  // with their index, 0 or more, so the two cannot collide.
  AddFile(QStringLiteral("NOR01"), QStringLiteral("Apertures"), -1, nullptr);
  AddFile(QStringLiteral("PERFAG-10a"), QStringLiteral("Apertures"), -2, nullptr);
  for (const TAptListLayout& layout : AptListLayouts()) {
    auto* item = new QListWidgetItem(layout.Name, eltParsers);
    item->setData(kTagRole, layout.Tag);
    item->setToolTip(layout.Hint);
  }

  // Connected after the lists are filled, so that filling them runs no handler. Edits in memIn are
  // not connected: they reach the output when ChooseParser next runs.
  connect(eltFiles, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { ChooseFile(item); });
  connect(eltParsers, &QListWidget::currentItemChanged, this, [this] { ChooseParser(); });
  connect(memOut, &QPlainTextEdit::textChanged, this, &TdlgApertures::UpdateOK);
}

// The image name must be set before this call: the message is put together here, and SetImageName
// does not rebuild it.
void TdlgApertures::SetAptsMissing(const QString& Value) {
  fAptsMissing = Value;
  fMissingList = Value.split(u',', Qt::SkipEmptyParts);
  if (Value.isEmpty()) {
    lblMissing->clear();
  } else {
    lblMissing->setText(QStringLiteral("The following apertures") +
                        (fImageName.isEmpty() ? QString() : QStringLiteral(" in ") + fImageName) +
                        QStringLiteral(" are undefined: ") + Value);
  }
  UpdateOK();
}

void TdlgApertures::AddFile(const QString& name, const QString& kind, int tag, QIODevice* stream) {
  auto* item = new QTreeWidgetItem(eltFiles, {name, kind});
  item->setData(0, kTagRole, tag);
  // Only the pointer is kept, so the stream must live for as long as its entry can be chosen.
  item->setData(0, kStreamRole, QVariant::fromValue(static_cast<QObject*>(stream)));
}

void TdlgApertures::ChooseFile(QTreeWidgetItem* item) {
  {
    const QSignalBlocker block(memOut);
    memIn->clear();
    memOut->clear();
  }
  btnOK->setEnabled(false);
  if (!item) return;
  const QString kind = item->text(1);
  // Archives and PDFs are not shown as text: both panes stay empty and OK stays disabled.
  if (kind == FileTypeName(ftZip) || kind == FileTypeName(ftPDF)) return;
  const int tag = item->data(0, kTagRole).toInt();
  if (tag == -1 || tag == -2) {
    const QSignalBlocker block(memOut);
    memOut->setPlainText(tag == -1 ? Nor01ApertureTable(false) : Perfag10aApertureTable(false));
    // Without the block, dropping the current parser would call ChooseParser through the signal.
    const QSignalBlocker blockParsers(eltParsers);
    eltParsers->setCurrentItem(nullptr);
    eltParsers->clearSelection();
    eltParsers->setEnabled(false);
  } else {
    if (auto* stream = qobject_cast<QIODevice*>(item->data(0, kStreamRole).value<QObject*>())) {
      // The stream is shared with its owner, so it is read from the start wherever it stood, and
      // rewound afterwards for the next reader.
      stream->seek(0);
      // Aperture reports are DOS text; their line-drawing bytes are what the layouts look for.
      memIn->setPlainText(Codec1252::decode(stream->readAll()));
      stream->seek(0);
    }
    eltParsers->setEnabled(true);
    // A layout picked for an earlier file is applied to this one at once, so the user can step
    // through the files with one layout. ChooseParser updates OK itself, hence the return.
    if (!memIn->toPlainText().isEmpty() && eltParsers->currentItem()) {
      ChooseParser();
      return;
    }
  }
  UpdateOK();
}

// With no current layout the output stays as it is; with one, the output is replaced, edits made
// by hand included.
void TdlgApertures::ChooseParser() {
  btnOK->setEnabled(false);
  if (QListWidgetItem* parser = eltParsers->currentItem()) {
    const QTreeWidgetItem* file = eltFiles->currentItem();
    const QSignalBlocker block(memOut);
    memOut->setPlainText(AptListToGerber(parser->data(kTagRole).toInt(), memIn->toPlainText(),
                                         file ? file->text(0) : QString()));
  }
  UpdateOK();
}

// Also runs on each edit of the output, so definitions typed by hand can enable OK.
void TdlgApertures::UpdateOK() {
  btnOK->setEnabled(AperturesDefined(memOut->toPlainText(), fMissingList));
}

bool SpecifyApertureTable(QString& AptText,
                          const QString& ImageName,
                          TImportFiles* Files,
                          const QString& AptsMissing) {
  TdlgApertures dlg;
  dlg.SetImageName(ImageName);
  dlg.SetAptsMissing(AptsMissing);
  if (Files) {
    for (qsizetype i = 0; i < Files->Count(); ++i) {
      TImportFile* f = (*Files)[i];
      // Image files are left out of the list, but the tag stays the index in Files, not the row
      // shown.
      if (!f->IsImage()) dlg.AddFile(f->Name(), FileTypeName(f->FileType()), int(i), &f->Stream());
    }
  }
  // The dialog holds pointers to the streams of Files, which therefore must not change until this
  // returns.
  const int result = aperturesHook() ? aperturesHook()(dlg) : dlg.exec();
  AptText = dlg.memOut->toPlainText();
  return result == QDialog::Accepted;
}

void setAperturesHookForTesting(std::function<int(TdlgApertures&)> hook) {
  aperturesHook() = std::move(hook);
}

#include "moc_dlgApertures.cpp"
