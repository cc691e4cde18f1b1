// The annotation-field dialog offscreen: its remembered entries, the kinds of size it asks, the
// field it measures, and its QR and DataMatrix previews read back by zbarimg and dmtxread.

#include "widgets/dlgAnnotField.h"

#include "platform/AppPaths.h"
#include "platform/ArchivePeers.h"
#include "platform/IniFile.h"
#include "widgets/fraVwrBarCode.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Fixture that gives each test an ini file of its own: the application paths point into a
// temporary folder, so the dialog opens with its defaults unless store() has written entries
// first. Some tests drive a dialog object directly, calling FormShow themselves; others call the
// static AnnotFieldSize, which runs the dialog modally and is answered from a queued timer.
class AnnotField : public testing::Test {
protected:
  // The default locale is set before any dialog exists, because widgets take it over when they are
  // built.
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    setAppPathsRootForTesting(fRoot.path());
    QFile::remove(ConfigIniPath());
  }
  // Call this before FormShow, which shows the stored entries. The size goes in unchecked, so a
  // test can store one that is out of range for its mode.
  void store(int mode, double size) {
    TIniFile ini(ConfigIniPath());
    ini.WriteInteger(QStringLiteral("AnnotFld"), QStringLiteral("Mode"), mode);
    ini.WriteFloat(QStringLiteral("AnnotFld"), QStringLiteral("Size"), size);
  }
  QTemporaryDir fRoot;
};

// Clicks the button instead of setting its check mark, so that the click signals fire as they do
// for a user. The mode is the button's id in the group.
void choose(TdlgAnnotField& d, int mode) { d.rg->button(mode)->click(); }

}  // namespace

TEST_F(AnnotField, FirstUseMeasuresTwelvePointText) {
  TdlgAnnotField d;
  d.FormShow();
  EXPECT_EQ(d.edtText->text(), QStringLiteral("123456"));
  EXPECT_EQ(d.rg->checkedId(), 0);
  EXPECT_DOUBLE_EQ(d.edtSize->value(), 12);
  EXPECT_FALSE(d.chkVert->isChecked());
  EXPECT_EQ(d.Size(), (TQelPoint{19781000, 6234000}));
  // Vertical only swaps the two sides of the measured field.
  d.chkVert->click();
  EXPECT_EQ(d.Size(), (TQelPoint{6234000, 19781000}));
}

TEST_F(AnnotField, ChangingTheKindChangesTheSize) {
  TdlgAnnotField d;
  d.FormShow();
  // isVisible() is false for every child of a dialog that is not shown, so without this the check
  // that the vertical box disappears would pass whatever the dialog did.
  d.show();
  choose(d, 1);
  EXPECT_DOUBLE_EQ(d.edtSize->value(), 0.4);
  EXPECT_EQ(d.lblSizeU->text(), QStringLiteral("mm"));
  EXPECT_EQ(d.lblSize->text(), QStringLiteral("Bar width"));
  // Ticked while the bar code still offers it, so that the switch to mode 2 has to clear the tick
  // as well as hide the box.
  d.chkVert->setChecked(true);
  choose(d, 2);
  EXPECT_DOUBLE_EQ(d.edtSize->value(), 0.4);
  EXPECT_FALSE(d.chkVert->isVisible());
  EXPECT_FALSE(d.chkVert->isChecked());
  EXPECT_EQ(d.lblSize->text(), QStringLiteral("Module size"));
  choose(d, 0);
  // Changing back to text gives 8, not the 12 of a first use without stored entries.
  EXPECT_DOUBLE_EQ(d.edtSize->value(), 8);
  EXPECT_EQ(d.lblSizeU->text(), QStringLiteral("pt"));
}

TEST_F(AnnotField, StoredSizesAreClampedToTheirKind) {
  // clang-format off
  const struct { int mode; double stored; double shown; } kCases[] = {
      {0, 2.6,  4},   // 2.6 rounds to 3, below the smallest font
      {0, 60,   48},
      {1, 12.0, 4.0}, // a font size stored with a bar-code kind
      {3, 0.05, 0.2},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    store(c.mode, c.stored);
    TdlgAnnotField d;
    d.FormShow();
    // The stored mode is kept and only the size is pulled into that mode's range, as 12 with mode
    // 1 becomes 4.
    EXPECT_EQ(d.rg->checkedId(), c.mode);
    EXPECT_DOUBLE_EQ(d.edtSize->value(), c.shown);
  }
}

TEST_F(AnnotField, CancelReturnsNothingButKeepsTheEntries) {
  TQelPoint size{1, 2};
  // AnnotFieldSize does not return until the dialog closes, so the user's actions are queued
  // beforehand and run inside its event loop.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TdlgAnnotField*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->edtText->setText(QStringLiteral("AB-12"));
    d->rg->button(3)->click();
    d->btnCancel->click();
  });
  EXPECT_FALSE(TdlgAnnotField::AnnotFieldSize(size));
  // The size started as 1 by 2 so that an untouched value can be told from a zeroed one.
  EXPECT_EQ(size, (TQelPoint{1, 2}));
  const TIniFile ini(ConfigIniPath());
  EXPECT_EQ(ini.ReadString(QStringLiteral("AnnotFld"), QStringLiteral("Text"), {}), QStringLiteral("AB-12"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("AnnotFld"), QStringLiteral("Mode"), -1), 3);
  // Nobody typed 0.4: it came with the choice of mode 3, and cancelling stores it too.
  EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("AnnotFld"), QStringLiteral("Size"), 0), 0.4);
}

// OK (its button or Enter, the default) hands back the preview's size and keeps the entries;
// Cancel hands back no size.
TEST_F(AnnotField, OkReturnsThePreviewsSize) {
  enum class Close { OkButton, Enter, Cancel };
  // clang-format off
  const struct { Close close; bool vertical; TQelPoint size; } kCases[] = {
      {Close::OkButton, false, {19781000, 6234000}},
      {Close::Enter,    true,  {6234000, 19781000}},
      {Close::Cancel,   false, {0, 0}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.close));
    // The case before has left its entries in the ini, so each one starts without it.
    QFile::remove(ConfigIniPath());
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TdlgAnnotField*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->edtText->setText(QStringLiteral("123456"));  // typed again: the preview follows
      if (c.vertical) d->chkVert->click();
      if (c.close == Close::OkButton) d->btnOK->click();
      if (c.close == Close::Enter) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The key goes to the text box, which leaves Return unaccepted; the event then passes up
        // to the dialog, which clicks its default button.
        QApplication::sendEvent(d->edtText, &enter);
      }
      if (c.close == Close::Cancel) d->btnCancel->click();
    });
    EXPECT_EQ(TdlgAnnotField::AnnotFieldSize(), c.size);
    const TIniFile ini(ConfigIniPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("AnnotFld"), QStringLiteral("Text"), {}), QStringLiteral("123456"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("AnnotFld"), QStringLiteral("Mode"), -1), 0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("AnnotFld"), QStringLiteral("Size"), 0), 12);
  }
}

TEST_F(AnnotField, TwoDimensionalPreviewsDecode) {
  QTemporaryDir dir;
  // clang-format off
  const struct { int mode; const char* peer; QStringList args; } kCases[] = {
      {2, "zbarimg",  {QStringLiteral("--raw"), QStringLiteral("-q")}},
      {3, "dmtxread", {QStringLiteral("-N1")}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.peer);
    if (!usePeer(QLatin1String(c.peer))) return;
    TdlgAnnotField d;
    d.FormShow();
    choose(d, c.mode);
    d.edtSize->setValue(1.0);
    d.UpdatePreview();
    // The preview's content, scaled up with a quiet zone, as the decoders want it.
    const QImage content = d.vwr->Bitmap();
    ASSERT_FALSE(content.isNull());
    // Eight pixels for each one of the content and 40 white ones on every side: content 25 wide
    // gives an image of 280, with the symbol from 40 to 239.
    QImage big(content.width() * 8 + 80, content.height() * 8 + 80, QImage::Format_RGB32);
    big.fill(Qt::white);
    {
      // The painter lives in its own block because it must have finished before the image is
      // saved. Without smoothing, the enlarged modules keep sharp edges.
      QPainter p(&big);
      p.drawImage(QRect(40, 40, content.width() * 8, content.height() * 8), content);
    }
    const QString path = dir.filePath(QStringLiteral("preview%1.png").arg(c.mode));
    ASSERT_TRUE(big.save(path));
    const PeerResult r = runPeer(QLatin1String(c.peer), QStringList(c.args) << path);
    EXPECT_EQ(r.out.trimmed(), QByteArray("123456")) << r.err.toStdString();
    EXPECT_GT(d.Size().X, 0);
  }
}
