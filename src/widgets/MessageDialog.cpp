#include "widgets/MessageDialog.h"

#include "platform/Messages.h"
#include "widgets/ShellUtils.h"
#include "widgets/TitleBarRoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// More command buttons than this are offered as a list.
constexpr qsizetype kMaxCommandButtons = 12;

QMessageBox::Icon iconOf(MsgKind kind) {
  switch (kind) {
    case MsgKind::Warning:
      return QMessageBox::Warning;
    case MsgKind::Error:
      return QMessageBox::Critical;
    case MsgKind::Information:
      return QMessageBox::Information;
    case MsgKind::Confirm:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QString withLineFeeds(QString text) {
  return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// A message taller than half the screen (a list of 43 joined gaps) would push its buttons past the
// screen's foot. It is told in two parts: its first paragraph, or its first lines, as the message,
// and the rest below it in a box that scrolls, no taller than a third of the screen.
constexpr int kTextWidth = 500;  // the width a message box wraps its text at
constexpr int kHeadLines = 10;
constexpr qsizetype kHeadCharacters = 600;

struct TextParts {
  QString head, rest;
};

int screenHeight(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().height() - WindowFrameSize(window).height() : 600;
}

TextParts partsOf(const QString& text, const QWidget& window) {
  const int tall = QFontMetrics(window.font())
                       .boundingRect(QRect(0, 0, kTextWidth, 1 << 24), Qt::TextWordWrap, text)
                       .height();
  if (tall <= screenHeight(window) / 2) return {text, {}};
  const QStringList lines = text.split(QLatin1Char('\n'));
  qsizetype cut = kHeadLines;
  for (qsizetype i = 1; i < std::min<qsizetype>(lines.size(), kHeadLines); ++i)
    if (lines[i].trimmed().isEmpty()) {
      cut = i;  // the first paragraph
      break;
    }
  TextParts parts{lines.mid(0, cut).join(QLatin1Char('\n')), lines.mid(cut).join(QLatin1Char('\n'))};
  // One long line wraps as tall as many: the head ends at a word within its share.
  if (parts.head.size() > kHeadCharacters) {
    qsizetype end = parts.head.lastIndexOf(QLatin1Char(' '), kHeadCharacters);
    if (end <= 0) end = kHeadCharacters;
    parts.rest = parts.head.mid(end).trimmed() + QLatin1Char('\n') + parts.rest;
    parts.head = parts.head.left(end);
  }
  while (parts.rest.startsWith(QLatin1Char('\n'))) parts.rest.remove(0, 1);
  parts.rest = parts.rest.trimmed();
  return parts;
}

// The rest of a long message, read by scrolling.
QPlainTextEdit* restOfText(const QString& rest, QWidget& window) {
  auto* box = new QPlainTextEdit(rest, &window);
  box->setObjectName(QStringLiteral("detailText"));
  box->setReadOnly(true);
  box->setMinimumWidth(kTextWidth);
  const QFontMetrics metrics(box->font());
  const int lines = int(rest.count(QLatin1Char('\n'))) + 1;
  const int frame = 2 * box->frameWidth() + 2 * int(box->document()->documentMargin());
  box->setFixedHeight(std::min(lines * metrics.lineSpacing() + frame, screenHeight(window) / 3));
  return box;
}

// Many command buttons (a choice among some 230 countries) do not fit on a screen: the same
// choice as a list with a search field. The answer is the same: 100 + the entry's index.
int showChoiceList(const MessageRequest& request) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(request.caption.isEmpty() ? msgKindCaption(request.kind) : request.caption);
  auto* layout = new QVBoxLayout(&dialog);
  auto* head = new QHBoxLayout();
  auto* icon = new QLabel(&dialog);
  const QStyle::StandardPixmap pixmap =
      request.kind == MsgKind::Confirm   ? QStyle::SP_MessageBoxQuestion
      : request.kind == MsgKind::Error   ? QStyle::SP_MessageBoxCritical
      : request.kind == MsgKind::Warning ? QStyle::SP_MessageBoxWarning
                                         : QStyle::SP_MessageBoxInformation;
  icon->setPixmap(dialog.style()->standardIcon(pixmap).pixmap(32, 32));
  head->addWidget(icon);
  const TextParts parts = partsOf(withLineFeeds(request.text), dialog);
  head->addWidget(new QLabel(parts.head, &dialog), 1);
  layout->addLayout(head);
  if (!parts.rest.isEmpty()) layout->addWidget(restOfText(parts.rest, dialog));
  auto* search = new QLineEdit(&dialog);
  search->setPlaceholderText(QStringLiteral("Search"));
  search->setClearButtonEnabled(true);
  layout->addWidget(search);
  auto* list = new QListWidget(&dialog);
  list->setMinimumSize(360, 320);
  for (int i = 0; i < request.buttons.size(); ++i) {
    const QString entry = withLineFeeds(request.buttons[i]);
    if (entry.trimmed().isEmpty()) continue;
    auto* item =
        new QListWidgetItem(entry.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('&')), list);
    item->setData(Qt::UserRole, mrFirstCommand + i);
    item->setToolTip(entry.section(QLatin1Char('\n'), 1).trimmed());
  }
  layout->addWidget(list, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  const auto firstShown = [list]() -> QListWidgetItem* {
    for (int i = 0; i < list->count(); ++i)
      if (!list->item(i)->isHidden()) return list->item(i);
    return nullptr;
  };
  QObject::connect(search, &QLineEdit::textChanged, list, [list, firstShown](const QString& text) {
    for (int i = 0; i < list->count(); ++i)
      list->item(i)->setHidden(
          !list->item(i)->text().contains(text.trimmed(), Qt::CaseInsensitive));
    if (!list->currentItem() || list->currentItem()->isHidden()) list->setCurrentItem(firstShown());
  });
  QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (request.defaultIndex >= 0 && request.defaultIndex < list->count())
    list->setCurrentRow(request.defaultIndex);
  search->setFocus();
  dialog.setMinimumWidth(titleBarWidth(dialog));
  if (dialog.exec() != QDialog::Accepted) return mrCancel;
  const QListWidgetItem* chosen = list->currentItem();
  if (!chosen || chosen->isHidden()) return mrCancel;
  return chosen->data(Qt::UserRole).toInt();
}

}  // namespace

int showMessageDialog(const MessageRequest& request) {
  if (request.buttons.size() > kMaxCommandButtons) return showChoiceList(request);
  QMessageBox box(QApplication::activeWindow());
  box.setIcon(iconOf(request.kind));
  box.setWindowTitle(request.caption.isEmpty() ? msgKindCaption(request.kind) : request.caption);
  const TextParts parts = partsOf(withLineFeeds(request.text), box);
  box.setText(parts.head);

  std::map<const QAbstractButton*, int> results;
  QStringList notes;
  QPushButton* defaultButton = nullptr;
  for (int i = 0; i < request.buttons.size(); ++i) {
    // "&Caption\r\nnote": the caption goes on the button, the note beside the buttons.
    const QString entry = withLineFeeds(request.buttons[i]);
    if (entry.trimmed().isEmpty()) continue;  // an empty entry is no button but keeps its number
    const qsizetype lineBreak = entry.indexOf(QLatin1Char('\n'));
    const QString caption = entry.left(lineBreak);
    const QString note = lineBreak < 0 ? QString() : entry.mid(lineBreak + 1).trimmed();
    // One role for every command button: the button box keeps them in the order added.
    QPushButton* button = box.addButton(caption, QMessageBox::ActionRole);
    results[button] = mrFirstCommand + i;
    if (!note.isEmpty()) {
      button->setToolTip(note);
      notes << QString(caption).remove(QLatin1Char('&')) + QStringLiteral(": ") + note;
    }
    if (i == request.defaultIndex || !defaultButton) defaultButton = button;
  }
  if (!request.footer.isEmpty()) notes << QString() << withLineFeeds(request.footer);
  if (!notes.isEmpty()) box.setInformativeText(notes.join(QLatin1Char('\n')));

  if (results.empty()) {
    if (request.kind == MsgKind::Confirm) {
      defaultButton = box.addButton(QMessageBox::Yes);
      results[defaultButton] = mrYes;
      results[box.addButton(QMessageBox::No)] = mrNo;
    } else {
      defaultButton = box.addButton(QMessageBox::Ok);
      results[defaultButton] = mrOk;
    }
  }
  if (defaultButton) box.setDefaultButton(defaultButton);

  // Without a Cancel button the box would pick a lone button or "No" as its escape answer; a
  // dismissal must read as mrCancel, so a hidden Cancel takes the Escape key and the close box.
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  results[cancel] = mrCancel;
  if (!request.withCancel) cancel->hide();
  box.setEscapeButton(cancel);

  QCheckBox* verification = nullptr;
  if (!request.verificationText.isEmpty()) {
    verification = new QCheckBox(request.verificationText, &box);
    box.setCheckBox(verification);
  }

  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  // The rest of a long text goes under the message, above the buttons: the box lays out its own
  // widgets anew on each change, so this comes after the last.
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  auto* buttonBox = box.findChild<QDialogButtonBox*>();
  if (!parts.rest.isEmpty() && grid && label && buttonBox && grid->indexOf(buttonBox) >= 0) {
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(buttonBox), &row, &column, &rowSpan, &columnSpan);
    int labelRow = 0, labelColumn = 0, labelRows = 0, labelColumns = 0;
    grid->getItemPosition(grid->indexOf(label), &labelRow, &labelColumn, &labelRows, &labelColumns);
    grid->removeWidget(buttonBox);
    grid->addWidget(restOfText(parts.rest, box), row, labelColumn);
    grid->addWidget(buttonBox, row + 1, column, 1, columnSpan);
  } else if (!parts.rest.isEmpty()) {
    box.setText(withLineFeeds(request.text));  // no room found for the scrolling part: all of it, as it is
  }
  // A message box sizes itself to its text; a spacer across its grid keeps the title's room.
  if (grid)
    grid->addItem(new QSpacerItem(titleBarWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  box.exec();
  if (verification && request.verificationChecked)
    *request.verificationChecked = verification->isChecked();
  const auto found = results.find(box.clickedButton());
  return found == results.end() ? mrCancel : found->second;
}

std::optional<QString> showTextDialog(const TextRequest& request) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(request.caption);
  dialog.setLabelText(request.prompt);
  dialog.setTextValue(request.value);
  dialog.setTextEchoMode(request.password ? QLineEdit::Password : QLineEdit::Normal);
  // The box takes its size from its layout: its field keeps the title's room.
  if (auto* field = dialog.findChild<QLineEdit*>()) {
    const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
    field->setMinimumWidth(titleBarWidth(dialog) - margins.left() - margins.right());
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

QString showFileDialog(const FileNameRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), request.title, request.folder, request.filters);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  const bool several = request.multiple && !request.save;
  dialog.setFileMode(request.save   ? QFileDialog::AnyFile
                     : several      ? QFileDialog::ExistingFiles
                                    : QFileDialog::ExistingFile);
  const QStringList types = request.filters.split(QStringLiteral(";;"));
  if (request.selectedFilter > 0 && request.selectedFilter < types.size())
    dialog.selectNameFilter(types.at(request.selectedFilter));
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (request.filterIndex)
    *request.filterIndex = std::max<int>(0, int(types.indexOf(dialog.selectedNameFilter())));
  if (several && request.files) *request.files = dialog.selectedFiles();
  return dialog.selectedFiles().constFirst();
}

void installMessageDialog() {
  setMessageHandler(&showMessageDialog);
  setTextHandler(&showTextDialog);
  setFileNameHandler(&showFileDialog);
}
