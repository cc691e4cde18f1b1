// The coordinate format and the aperture table the dialogs give, put before a real RS-274-D file
// of the corpus that states neither: our reader and gerbv draw the same picture, and a wrong
// format draws a visibly different one.

#include "TestPaths.h"
#include "board/QelData.h"
#include "fileset/ImportFiles.h"
#include "fileset/dlgApertures.h"
#include "fileset/dlgNCFmt.h"
#include "platform/ScriptedMessages.h"
#include "readers/GerbvPixels.h"
#include "readers/ReaderTestKit.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

QByteArray corpusFile(const QString& path) {
  QFile f(corpusDir() + u'/' + path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The statements the dialog gives for these choices.
QString askedFormat(int before, int after, bool trailing) {
  setNCFmtHookForTesting([&](TdlgNCFmt& dlg) {
    dlg.spinBefore->setValue(before);
    dlg.spinAfter->setValue(after);
    (trailing ? dlg.rbTrailing : dlg.rbLeading)->setChecked(true);
    return int(QDialog::Accepted);
  });
  QString text;
  EXPECT_TRUE(AskCoordinateFormat(text));
  setNCFmtHookForTesting({});
  return text;
}

TEST(ImportDialogsPeer, FormatAndApertureTableMakeL1ReadAlikeInGerbv) {
  if (!gerbvpixels::toolsInstalled()) QEL_PEER_MISSING("gerbv", "rsvg-convert");
  const QByteArray l1 = corpusFile(u"gerbv/example/ekf/l1.off"_s);
  const QByteArray gap = corpusFile(u"gerbv/example/ekf/ekf.gap"_s);
  if (l1.isEmpty() || gap.isEmpty()) QEL_CORPUS_MISSING();

  TImportFiles files;
  auto report = std::make_unique<QBuffer>();
  report->setData(gap);
  report->open(QIODevice::ReadOnly);
  files.Add(std::make_unique<TImportFile>(1, u"ekf.gap"_s, ftText, std::move(report)));
  ScriptedMessages messages;
  setAperturesHookForTesting([](TdlgApertures& dlg) {
    dlg.eltFiles->setCurrentItem(dlg.eltFiles->findItems(u"ekf.gap"_s, Qt::MatchExactly).first());
    dlg.eltParsers->setCurrentItem(dlg.eltParsers->findItems(u"OrCad"_s, Qt::MatchExactly).first());
    return dlg.btnOK->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  QString apertures;
  ASSERT_TRUE(SpecifyApertureTable(apertures, u"l1.off"_s, &files, u"10,11,12,13,370,381"_s));
  setAperturesHookForTesting({});

  const QByteArray right = (askedFormat(2, 3, false) + apertures).toLatin1() + l1;
  const QByteArray wrong = (askedFormat(2, 3, true) + apertures).toLatin1() + l1;
  const readertest::Parsed ours = readertest::parseAs(right, ftXGerber, 1, false, u"l1.off"_s);
  ASSERT_TRUE(ours.layer);

  QTemporaryDir dir;
  double rightShare = -1;
  const std::pair<const char*, const QByteArray*> cases[] = {{"right.gbr", &right}, {"wrong.gbr", &wrong}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*bytes);
    file.close();
    const gerbvpixels::Result result = gerbvpixels::compare(*ours.layer, file.fileName(), 100, dir.path());
    RecordProperty(name, QString::number(result.share * 100, 'f', 2).toStdString());
    if (bytes == &right) {
      ASSERT_GE(result.share, 0) << result.failure.toStdString();
      // Every pad and track lies where gerbv draws it. What differs at 100 dpi (about 1.6 %) is
      // rasterisation: pads two or three pixels across cut at half cover by two different
      // antialiasing rasterisers, and strokes of no length, which the reader keeps as flashes
      // and gerbv draws as dots on its grid.
      rightShare = result.share;
      EXPECT_LT(result.share, 0.025);
    } else {
      // Trailing zeros scale every coordinate differently: gerbv's drawing leaves the window
      // (a blank picture fails the comparison outright), or differs far more than the right
      // format does.
      EXPECT_TRUE(result.share < 0 || result.share > rightShare + 0.2) << result.share;
    }
  }
}

}  // namespace
