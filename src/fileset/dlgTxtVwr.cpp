/*
 * Shows a file or stream as plain text in a window of its own, with its name, its size and a
 * search. ShowTextFile reads all the bytes and hands them to SetContent, which decodes them,
 * reduces line breaks to one character and keeps the result in fText. Find searches fText but
 * marks the hit in the pane, so the two must hold the same text, character for character.
 */
#include "fileset/dlgTxtVwr.h"

#include "fileset/TextPane.h"

#include "platform/Codec1252.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QStringDecoder>
#include <QVBoxLayout>

// Units are decimal: 999 gives "999 B", and 1500 gives 1.50 kB with the user's decimal mark.
// Whatever fits neither of the first two ranges is shown in MB, which includes a size of 0.
QString TextFileSizeText(qint64 size) {
  const QString pattern = QStringLiteral("0.00");
  if (size >= 1 && size <= 999) return QString::number(size) + QStringLiteral(" B");
  if (size >= 1000 && size <= 999999)
    return FormatFloat(pattern, double(size) / 1000.0, userFormat()) + QStringLiteral(" kB");
  return FormatFloat(pattern, double(size) / 1000000.0, userFormat()) + QStringLiteral(" MB");
}

// Tries UTF-8 for the whole content first. One invalid sequence, such as a lone byte E9 before a
// space, sends all of it through code page 1252 instead, so the two are not mixed within a text. A
// leading byte order mark is dropped, as it would count as a character in searches.
QString DecodeViewerText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) return Codec1252::decode(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

TdlgTxtVwr::TdlgTxtVwr(QWidget* parent) : QWidget(parent, Qt::Window) {
  // The window deletes itself when closed. It must be created with new, and a pointer to it is no
  // longer valid after that.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(700, 520);
  auto* lay = new QVBoxLayout(this);
  Memo1 = new TTextPane;
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The found text stays marked while the focus is in the search edit.
  QPalette pal = Memo1->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  Memo1->setPalette(pal);
  lay->addWidget(Memo1, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("File Name: ")));
  labName = new QLabel;
  bottom->addWidget(labName, 1);
  bottom->addWidget(new QLabel(QStringLiteral("File Size: ")));
  labSize = new QLabel;
  bottom->addWidget(labSize);
  edtFind = new QLineEdit;
  bottom->addWidget(edtFind);
  btnFind = new QPushButton(QStringLiteral("Find text"));
  btnFind->setAutoDefault(false);
  bottom->addWidget(btnFind);
  Button1 = new QPushButton(QStringLiteral("Close"));
  Button1->setAutoDefault(false);
  bottom->addWidget(Button1);
  lay->addLayout(bottom);

  connect(btnFind, &QPushButton::clicked, this, &TdlgTxtVwr::Find);
  connect(edtFind, &QLineEdit::returnPressed, this, &TdlgTxtVwr::Find);
  connect(Button1, &QPushButton::clicked, this, &QWidget::close);
  // F3 and Escape work wherever the focus is in the window: the window sees the keys first.
  for (QWidget* w : std::initializer_list<QWidget*>{Memo1, edtFind, btnFind, Button1})
    w->installEventFilter(this);
}

bool TdlgTxtVwr::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F3) {
      Find();
      return true;
    }
    if (key == Qt::Key_Escape) {
      close();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Covers the case where the window itself has the focus and no child's event filter has seen the
// key.
void TdlgTxtVwr::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F3) {
    Find();
  } else if (event->key() == Qt::Key_Escape) {
    close();
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TdlgTxtVwr::SetContent(const QByteArray& bytes, const QString& name, qint64 size) {
  fText = DecodeViewerText(bytes);
  // Every line break is one character, as the pane counts positions: CR LF and CR become LF, in
  // one pass over the text.
  if (fText.contains(u'\r')) {
    // Works in place: each step writes one character and reads one or two, so the write position
    // cannot overtake the read position. "a\r\nb\rc" shrinks from six characters to "a\nb\nc" with
    // five, and truncate cuts the leftover tail.
    QChar* out = fText.data();
    const QChar* in = out;
    const QChar* end = in + fText.size();
    while (in != end) {
      if (*in == u'\r') {
        *out++ = u'\n';
        if (++in != end && *in == u'\n') ++in;
      } else {
        *out++ = *in++;
      }
    }
    fText.truncate(out - fText.constData());
  }
  Memo1->setText(fText);
  setWindowTitle(QStringLiteral("View file as text: ") + QFileInfo(name).fileName());
  labName->setText(name);
  labSize->setText(TextFileSizeText(size));
}

void TdlgTxtVwr::Find() {
  const QString what = edtFind->text();
  if (what.isEmpty()) return;
  qsizetype from;
  if (Memo1->hasSelection()) {
    // From the last selected character, so that overlapping matches are found; a one-character
    // match would then be found again, so the search goes at least one past its start.
    from = qMax<qsizetype>(Memo1->selectionEnd() - 1, Memo1->selectionStart() + 1);
  } else {
    // Without a selection the search begins one character before the caret, but not before the
    // start of the text.
    from = qMax<qsizetype>(0, Memo1->caret() - 1);
  }
  // With "aa" marked at the start of "aaa", the search begins at 1 and finds the overlapping match
  // there. For a marked single "a" it begins at 1 as well, and so moves on.
  qsizetype at = fText.indexOf(what, from, Qt::CaseSensitive);
  if (at < 0) {
    // Answering no leaves selection and caret as they were. Answering yes searches the whole text
    // again, including the part already covered.
    if (!AskYesNo(QStringLiteral("Text not found. Try again from beginning of file?"),
                  msgKindCaption(MsgKind::Information)))
      return;
    at = fText.indexOf(what, 0, Qt::CaseSensitive);
    if (at < 0) {
      ShowMsg(QStringLiteral("Text not found."), MsgKind::Information);
      return;
    }
  }
  Memo1->setSelection(at, at + what.size());
}

TdlgTxtVwr* ShowTextFile(QIODevice* stream, const QString& name) {
  QByteArray bytes;
  qint64 size = 0;
  if (stream) {
    // A caller may have read from the stream before, so reading starts over from the beginning.
    // The stream is neither closed nor deleted here and stays the caller's.
    stream->seek(0);
    bytes = stream->readAll();
    size = stream->size();
  } else {
    QFile file(name);
    // The only case that returns null. With a stream the name is used just for display, and no
    // file of that name has to exist.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return nullptr;
    bytes = file.readAll();
    size = file.size();
  }
  auto* viewer = new TdlgTxtVwr;
  viewer->SetContent(bytes, name, size);
  viewer->show();
  return viewer;
}

#include "moc_dlgTxtVwr.cpp"
