// The import window's dialogs, offscreen: coordinate format, text viewer, aperture table and the
// link filter manager (offline; the server side is in ImportDialogsServerTest).

#include "TestPaths.h"
#include "fileset/ImportFiles.h"
#include "fileset/LayerMenus.h"
#include "fileset/LinkFilters.h"
#include "fileset/dlgApertures.h"
#include "fileset/dlgFilters.h"
#include "fileset/dlgNCFmt.h"
#include "fileset/TextPane.h"
#include "fileset/dlgTxtVwr.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QByteArray corpusFile(const QString& path) {
  QFile f(corpusDir() + u'/' + path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<QBuffer> bufferOf(const QByteArray& bytes) {
  auto b = std::make_unique<QBuffer>();
  b->setData(bytes);
  b->open(QIODevice::ReadWrite);
  return b;
}

// ---- coordinate format ---------------------------------------------------------------------

struct FormatCase {
  int before, after;
  const char* zeros;  // "L", "T", "N"
  bool relative, metric;
  const char* expected;
};

TEST(AskCoordinateFormat, ComposesTheStatementsFromTheChoices) {
  const FormatCase cases[] = {
      {2, 4, "L", false, false, "%FSLAX24Y24*%\r\n%MOIN*%\r\n"},  // the defaults untouched
      {3, 5, "T", true, true, "%FSTIX35Y35*%\r\n%MOMM*%\r\n"},
      {5, 3, "N", false, true, "%FSLAX53Y53*%\r\n%MOMM*%\r\n"},  // none reads as leading
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.expected);
    setNCFmtHookForTesting([&](TdlgNCFmt& dlg) {
      dlg.show();
      if (c.before != 2 || c.after != 4 || c.zeros[0] != 'L' || c.relative || c.metric) {
        dlg.spinBefore->setValue(c.before);
        dlg.spinAfter->setValue(c.after);
        (c.zeros[0] == 'T' ? dlg.rbTrailing : c.zeros[0] == 'N' ? dlg.rbNone : dlg.rbLeading)->click();
        (c.relative ? dlg.rbRelative : dlg.rbAbsolute)->click();
        (c.metric ? dlg.rbMm : dlg.rbInch)->click();
      }
      QTest::keyClick(&dlg, Qt::Key_Enter);
      return dlg.result();
    });
    QString text = u"stale"_s;
    EXPECT_TRUE(AskCoordinateFormat(text));
    EXPECT_EQ(text, QString::fromLatin1(c.expected));
  }
  // Escape cancels: false and no text.
  setNCFmtHookForTesting([](TdlgNCFmt& dlg) {
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    return dlg.result();
  });
  QString text = u"stale"_s;
  EXPECT_FALSE(AskCoordinateFormat(text));
  EXPECT_TRUE(text.isEmpty());
  setNCFmtHookForTesting({});
}

TEST(AskCoordinateFormat, DigitCountsStayWithinOneToSix) {
  TdlgNCFmt dlg;
  dlg.spinBefore->setValue(9);
  dlg.spinAfter->setValue(0);
  EXPECT_EQ(dlg.FormatText(), u"%FSLAX61Y61*%\r\n%MOIN*%\r\n"_s);
}

// ---- text viewer ---------------------------------------------------------------------------

TEST(ShowTextFile, SizeTextsAndDecoding) {
  // The user's decimal comma, never grouping, whatever the system locale says.
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  setUserFormatForTesting(comma);
  const auto restore = qScopeGuard([] { setUserFormatForTesting(std::nullopt); });
  const std::pair<qint64, QString> sizes[] = {
      {0, u"0,00 MB"_s},       {1, u"1 B"_s},          {999, u"999 B"_s},
      {1000, u"1,00 kB"_s},    {999999, u"1000,00 kB"_s}, {20'000'000, u"20,00 MB"_s},
  };
  for (const auto& [size, text] : sizes) EXPECT_EQ(TextFileSizeText(size), text) << size;

  EXPECT_EQ(DecodeViewerText("\xEF\xBB\xBFKupfer \xC3\xA6"), u"Kupfer \u00e6"_s);
  EXPECT_EQ(DecodeViewerText("Ma\xDF \x80"), u"Ma\u00df \u20ac"_s);  // not UTF-8: Windows-1252
}

TEST(ShowTextFile, FindsWithButtonEnterAndF3AndRestartsOnRequest) {
  QBuffer stream;
  stream.setData("abcXabc\r\nXab");
  stream.open(QIODevice::ReadOnly);
  stream.seek(5);  // rewound by the viewer
  QPointer<TdlgTxtVwr> v = ShowTextFile(&stream, u"/data/in/top.gbr"_s);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->windowTitle(), u"View file as text: top.gbr"_s);
  EXPECT_EQ(v->labName->text(), u"/data/in/top.gbr"_s);
  EXPECT_EQ(v->labSize->text(), u"12 B"_s);
  EXPECT_EQ(v->Memo1->caret(), 0);
  EXPECT_EQ(v->Memo1->lineCount(), 2);

  auto selection = [&] {
    return std::pair{int(v->Memo1->selectionStart()), int(v->Memo1->selectionEnd())};
  };
  v->edtFind->setText(u"abc"_s);
  QTest::mouseClick(v->btnFind, Qt::LeftButton);
  EXPECT_EQ(selection(), (std::pair{0, 3}));
  v->edtFind->setFocus();
  QTest::keyClick(v->edtFind, Qt::Key_Return);
  EXPECT_EQ(selection(), (std::pair{4, 7}));
  {
    // At the end the restart question; Yes finds the first one again.
    ScriptedMessages messages{mrYes};
    QTest::keyClick(v->Memo1, Qt::Key_F3);
    EXPECT_EQ(messages.texts(), QStringList{u"Text not found. Try again from beginning of file?"_s});
    EXPECT_EQ(selection(), (std::pair{0, 3}));
  }
  // A one-character text moves on to its next occurrence rather than finding itself again.
  v->edtFind->setText(u"X"_s);
  QTest::keyClick(v->Memo1, Qt::Key_F3);
  EXPECT_EQ(selection(), (std::pair{3, 4}));
  QTest::keyClick(v->Memo1, Qt::Key_F3);
  EXPECT_EQ(selection(), (std::pair{8, 9}));  // CR LF counts as one character
  {
    // Text that is nowhere: after Yes the message, and the selection stays; No stops at once.
    ScriptedMessages messages{mrYes, mrNo};
    v->edtFind->setText(u"zzz"_s);
    v->Find();
    v->Find();
    EXPECT_EQ(messages.texts(), (QStringList{u"Text not found. Try again from beginning of file?"_s,
                                             u"Text not found."_s,
                                             u"Text not found. Try again from beginning of file?"_s}));
    EXPECT_EQ(selection(), (std::pair{8, 9}));
  }
  // An empty search text does nothing; Escape closes, and the closed window is freed.
  v->edtFind->clear();
  v->Find();
  QTest::keyClick(v->Memo1, Qt::Key_Escape);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(v.isNull());

  EXPECT_EQ(ShowTextFile(nullptr, u"/nonexistent/file.txt"_s), nullptr);
}

// One long line wraps into rows; a match far along it is scrolled into view.
TEST(ShowTextFile, LongLinesWrapAndTheMatchIsScrolledTo) {
  QBuffer stream;
  stream.setData(QByteArray(4000, 'x') + "needle" + QByteArray(100, 'y'));
  stream.open(QIODevice::ReadOnly);
  QPointer<TdlgTxtVwr> v = ShowTextFile(&stream, u"long.txt"_s);
  ASSERT_TRUE(v);
  v->resize(300, 200);
  QApplication::processEvents();
  EXPECT_EQ(v->Memo1->lineCount(), 1);
  EXPECT_GT(v->Memo1->verticalScrollBar()->maximum(), 10);
  EXPECT_EQ(v->Memo1->verticalScrollBar()->value(), 0);
  v->edtFind->setText(u"needle"_s);
  v->Find();
  EXPECT_EQ(v->Memo1->selectionStart(), 4000);
  EXPECT_GT(v->Memo1->verticalScrollBar()->value(), 5);
  const QString shots = qEnvironmentVariable("QEL_SCREENSHOT_DIR");  // a picture for a reviewer, when asked for
  if (!shots.isEmpty()) { EXPECT_TRUE(v->grab().save(shots + u"/textviewer-wrapped-match.png"_s)); }
  v->close();
}

// ---- aperture table ------------------------------------------------------------------------

TEST(AperturesDefined, CodesMustNotRunOnIntoLongerOnes) {
  const QString defs =
      u"%ADD10C,0.1*%\r\n%ADD11R,0.1X0.2*%\r\n%ADD370C,0.4*%\r\n%ADD12--INVALIDAPERTUREDEFINITION*%\r\n"_s;
  const std::pair<QStringList, bool> cases[] = {
      {{}, true},
      {{u"10"_s, u"11"_s}, true},
      {{u"10"_s, u" 370"_s}, true},
      {{u"1"_s}, false},  // only D10 and D11 start so
      {{u"37"_s}, false},
      {{u"10"_s, u"12"_s}, false},
      {{u"12"_s}, false},  // invalid, see below
  };
  for (const auto& [codes, defined] : cases) EXPECT_EQ(AperturesDefined(defs, codes), defined) << codes.join(u',').toStdString();
}

// The codes an RS-274-D file selects (D10 and above), leading zeros dropped.
QStringList usedCodes(const QByteArray& gerber) {
  QSet<int> codes;
  static const QRegularExpression re(u"D0*(\\d+)\\*"_s);
  for (auto it = re.globalMatch(QString::fromLatin1(gerber)); it.hasNext();) {
    const int code = it.next().captured(1).toInt();
    if (code >= 10) codes.insert(code);
  }
  QList<int> sorted(codes.begin(), codes.end());
  std::sort(sorted.begin(), sorted.end());
  QStringList result;
  for (int c : sorted) result << QString::number(c);
  return result;
}

QListWidgetItem* parserNamed(TdlgApertures& dlg, const QString& name) {
  const auto found = dlg.eltParsers->findItems(name, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

QTreeWidgetItem* fileNamed(TdlgApertures& dlg, const QString& name) {
  const auto found = dlg.eltFiles->findItems(name, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

// The corpus's reports, each with the layout that reads it: OK once every code l1.off selects
// is defined, and not before.
TEST(SpecifyApertureTable, CorpusReportsEnableOkExactlyWhenTheCodesAreDefined) {
  const QByteArray l1 = corpusFile(u"gerbv/example/ekf/l1.off"_s);
  const QByteArray gap = corpusFile(u"gerbv/example/ekf/ekf.gap"_s);
  const QByteArray apt = corpusFile(u"gerbv/example/ekf/ekf_08.apt"_s);
  const QByteArray apr = corpusFile(u"gerbv/example/protel-pnp/SE_SG_IF_V2.apr"_s);
  if (l1.isEmpty() || gap.isEmpty() || apt.isEmpty() || apr.isEmpty()) QEL_CORPUS_MISSING();
  const QStringList missing = usedCodes(l1);
  ASSERT_GT(missing.size(), 20);
  ASSERT_TRUE(missing.contains(u"370"_s) && missing.contains(u"10"_s));

  TImportFiles files;
  files.Add(std::make_unique<TImportFile>(1, u"l1.off"_s, ftGerber, bufferOf(l1)));
  files.Add(std::make_unique<TImportFile>(2, u"ekf.gap"_s, ftText, bufferOf(gap)));
  files.Add(std::make_unique<TImportFile>(3, u"ekf_08.apt"_s, ftText, bufferOf(apt)));
  files.Add(std::make_unique<TImportFile>(4, u"SE_SG_IF_V2.apr"_s, ftText, bufferOf(apr)));

  ScriptedMessages messages;  // a line a layout cannot convert is told, never asked
  setAperturesHookForTesting([&](TdlgApertures& dlg) {
    // The image file is not offered; the built-ins come first.
    EXPECT_EQ(dlg.eltFiles->topLevelItemCount(), 5);
    EXPECT_EQ(dlg.eltFiles->topLevelItem(0)->text(0), u"NOR01"_s);
    EXPECT_EQ(dlg.eltFiles->topLevelItem(1)->text(0), u"PERFAG-10a"_s);
    EXPECT_FALSE(fileNamed(dlg, u"l1.off"_s));
    EXPECT_EQ(dlg.eltParsers->count(), 29);
    EXPECT_TRUE(dlg.lblMissing->text().startsWith(u"The following apertures in l1.off are undefined: 10,11"_s));

    // The report without a layout: content only, no output.
    dlg.eltFiles->setCurrentItem(fileNamed(dlg, u"ekf.gap"_s));
    EXPECT_TRUE(dlg.memIn->toPlainText().contains(u"D370 ROUND"_s));
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    dlg.eltParsers->setCurrentItem(parserNamed(dlg, u"OrCad"_s));
    EXPECT_TRUE(dlg.btnOK->isEnabled());
    EXPECT_TRUE(dlg.memOut->toPlainText().contains(u"%ADD370C,"_s));
    // Editing the output away disables OK again; typing the definition back enables it.
    const QString full = dlg.memOut->toPlainText();
    dlg.memOut->setPlainText(QString(full).remove(QRegularExpression(u"%ADD381[^\\r\\n]*"_s)));
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    dlg.memOut->appendPlainText(u"%ADD381C,0.036*%"_s);
    EXPECT_TRUE(dlg.btnOK->isEnabled());

    // NOR01 starts at D100: "%ADD100" must not count as D10.
    dlg.eltFiles->setCurrentItem(fileNamed(dlg, u"NOR01"_s));
    EXPECT_TRUE(dlg.memOut->toPlainText().startsWith(u"%ADD100C,"_s));
    EXPECT_FALSE(dlg.eltParsers->isEnabled());
    EXPECT_EQ(dlg.eltParsers->currentItem(), nullptr);
    EXPECT_FALSE(dlg.btnOK->isEnabled());

    // Back to the report with the layout chosen again: parsed at once.
    dlg.eltFiles->setCurrentItem(fileNamed(dlg, u"ekf.gap"_s));
    EXPECT_TRUE(dlg.eltParsers->isEnabled());
    dlg.eltParsers->setCurrentItem(parserNamed(dlg, u"OrCad"_s));
    EXPECT_TRUE(dlg.btnOK->isEnabled());
    dlg.show();
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    return dlg.result();
  });
  QString table;
  EXPECT_TRUE(SpecifyApertureTable(table, u"l1.off"_s, &files, missing.join(u',')));
  EXPECT_TRUE(AperturesDefined(table, missing));
  EXPECT_EQ(files[1]->Stream().pos(), 0);  // read, rewound, not written
  EXPECT_EQ(files[1]->Stream().data(), gap);

  // The other two reports, and Cancel still hands the text back. Every code of the Protel report
  // is defined; a layout that cannot read a line of ekf_08.apt marks the code invalid, and an
  // invalid definition does not count.
  struct ReportCase {
    QString file, layout;
    QStringList codes;
    bool ok;
  };
  const ReportCase reports[] = {
      {u"SE_SG_IF_V2.apr"_s, u"Protel"_s, {u"10"_s, u"11"_s, u"12"_s, u"13"_s, u"30"_s}, true},
      {u"SE_SG_IF_V2.apr"_s, u"Protel"_s, {u"10"_s, u"999"_s}, false},
      {u"ekf_08.apt"_s, u"Protel"_s, missing, false},
  };
  for (const ReportCase& r : reports) {
    SCOPED_TRACE(r.file.toStdString());
    setAperturesHookForTesting([&](TdlgApertures& dlg) {
      dlg.eltFiles->setCurrentItem(fileNamed(dlg, r.file));
      dlg.eltParsers->setCurrentItem(parserNamed(dlg, r.layout));
      EXPECT_EQ(dlg.btnOK->isEnabled(), r.ok) << dlg.memOut->toPlainText().left(400).toStdString();
      return int(QDialog::Rejected);
    });
    table.clear();
    EXPECT_FALSE(SpecifyApertureTable(table, QString(), &files, r.codes.join(u',')));
    EXPECT_EQ(AperturesDefined(table, r.codes), r.ok);
    EXPECT_TRUE(table.contains(u"%ADD10"_s));
  }

  // Without files only the built-ins; no missing codes: OK with any entry, no label.
  setAperturesHookForTesting([&](TdlgApertures& dlg) {
    EXPECT_EQ(dlg.eltFiles->topLevelItemCount(), 2);
    EXPECT_TRUE(dlg.lblMissing->text().isEmpty());
    dlg.eltFiles->setCurrentItem(dlg.eltFiles->topLevelItem(1));
    EXPECT_TRUE(dlg.btnOK->isEnabled());
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(SpecifyApertureTable(table, QString(), nullptr, QString()));
  EXPECT_TRUE(table.contains(u"%ADD"_s));
  setAperturesHookForTesting({});
}

// ---- link filter manager, offline -----------------------------------------------------------

class FilterManager : public testing::Test {
protected:
  void SetUp() override {
    QFile::remove(FiltersIniPath());
    QFile::remove(ConfigIniPath());
  }
  void TearDown() override { QFile::remove(FiltersIniPath()); }
  static QStringList texts(const QTreeWidget* tree, int column = 0) {
    QStringList result;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) result << tree->topLevelItem(i)->text(column);
    return result;
  }
  static void addRow(TdlgFilters& dlg, const QString& suffix, int32_t layer) {
    dlg.RowKey(Qt::Key_Down);
    QTreeWidgetItem* row = dlg.eltContent->currentItem();
    row->setText(0, suffix);
    dlg.SetRowLayer(layer);
  }
  static QString filterText() {
    QFile f(FiltersIniPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
};

TEST_F(FilterManager, BuiltInsInOrderWithTheirChecksWrittenAtOnce) {
  TIniFile(ConfigIniPath()).WriteBool(u"ImportFilters"_s, u"Tarnis_Protel"_s, true);
  TdlgFilters dlg;
  EXPECT_EQ(texts(dlg.eltFilters), (QStringList{u"Tarnis"_s, u"Cadint"_s, u"Cadint 4.x"_s, u"Eagle"_s,
                                                u"Orcad"_s, u"Protel"_s, u"Proteus"_s,
                                                u"Proteus (old)"_s, u"Simple"_s}));
  QTreeWidgetItem* first = dlg.eltFilters->topLevelItem(0);
  EXPECT_EQ(first->checkState(0), Qt::Checked);
  EXPECT_FALSE(first->flags() & Qt::ItemIsUserCheckable);
  EXPECT_EQ(dlg.eltFilters->topLevelItem(5)->checkState(0), Qt::Checked);
  EXPECT_EQ(dlg.eltFilters->topLevelItem(3)->checkState(0), Qt::Unchecked);

  dlg.eltFilters->topLevelItem(3)->setCheckState(0, Qt::Checked);
  const TIniFile config(ConfigIniPath());
  EXPECT_TRUE(config.ReadBool(u"ImportFilters"_s, u"Tarnis_Eagle"_s, false));
  EXPECT_TRUE(config.ReadBool(u"ImportFilters"_s, u"Tarnis_Protel"_s, false));
  EXPECT_EQ(config.ReadString(u"ImportFilters"_s, u"Tarnis_Cadint"_s, u"-"_s), u"0"_s);

  // A built-in shows its table, no drill panel, and cannot be deleted or saved over.
  dlg.eltFilters->setCurrentItem(dlg.eltFilters->topLevelItem(5));
  EXPECT_GT(dlg.eltContent->topLevelItemCount(), 3);
  EXPECT_FALSE(dlg.btnDelete->isEnabled());
  EXPECT_FALSE(dlg.btnSave->isEnabled());
  EXPECT_TRUE(dlg.btnSaveAs->isEnabled());
  EXPECT_TRUE(dlg.pnl->isHidden());

  // The layer menu's four extra entries.
  const QList<QAction*> top = dlg.popLayer->actions();
  EXPECT_EQ(top[1]->data().toInt(), 766);
  EXPECT_EQ(top[11]->data().toInt(), 4160);
  EXPECT_EQ(top[12]->data().toInt(), 4161);
  EXPECT_EQ(top[13]->data().toInt(), 128);
}

TEST_F(FilterManager, SaveAsWritesRepeatKeysAndTheScaleAsAFloatThatReadsBack) {
  {
    TdlgFilters dlg;
    dlg.New();
    EXPECT_EQ(dlg.eltContent->topLevelItemCount(), 1);
    dlg.eltContent->setCurrentItem(dlg.eltContent->topLevelItem(0));
    dlg.eltContent->currentItem()->setText(0, u"-THRU.GBR"_s);
    dlg.SetRowLayer(766);
    addRow(dlg, u"-PTH.GBR"_s, 766);
    addRow(dlg, u"no layer"_s, 0);      // not saved
    addRow(dlg, QString(), 1280);       // not saved
    addRow(dlg, u"Top, copper.gbr"_s, 1280);
    addRow(dlg, u"-npth.gbr"_s, 766);
    dlg.edtScale->setText(u"25,4"_s);
    dlg.cmbRot->setCurrentIndex(2);
    dlg.chkMirror->setChecked(true);

    // The first name is taken: asked again with the reason.
    ScriptedMessages messages;
    ScriptedInputs inputs({u"Tarnis"_s, u"Mine"_s});
    dlg.SaveAs();
    EXPECT_EQ(messages.texts(),
              QStringList{u"Tarnis is the name of an existing filter. Please choose a different name."_s});
    EXPECT_TRUE(dlg.Changed());
  }
  // Offline the working copy outlives the dialog: nothing could be posted.
  const QString text = filterText();
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.startsWith(u"[SETTINGS]\r\nVersion=1\r\n"_s)) << text.toStdString();
  EXPECT_TRUE(text.contains(u"[Mine]\r\n766=-THRU.GBR\r\n766.1=-PTH.GBR\r\n1280=Top, copper.gbr\r\n"
                            "766.2=-npth.gbr\r\nDrillScale=25.3999996185303\r\nDrillRot=2\r\n"
                            "DrillMirror=1\r\n"_s))
      << text.toStdString();

  TLinkFilters list;
  list.AddFilter(u"Mine"_s, TIniFile(FiltersIniPath()).ReadSectionValues(u"Mine"_s).join(u"\r\n"_s), false);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0]->DrillScale(), 25.4f);
  EXPECT_EQ(list[0]->LayerOf(u"board-npth.gbr"_s), 766);

  // Opened again: the entry is listed and its check state (ticked now) lasts.
  {
    TdlgFilters dlg;
    QTreeWidgetItem* mine = dlg.eltFilters->topLevelItem(9);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->text(0), u"Mine"_s);
    mine->setCheckState(0, Qt::Checked);
    dlg.eltFilters->setCurrentItem(mine);
    EXPECT_TRUE(dlg.btnDelete->isEnabled());
    EXPECT_FALSE(dlg.pnl->isHidden());
    EXPECT_EQ(texts(dlg.eltContent), (QStringList{u"-THRU.GBR"_s, u"-PTH.GBR"_s, u"Top, copper.gbr"_s, u"-npth.gbr"_s}));
    EXPECT_EQ(texts(dlg.eltContent, 1)[2], TQelLayerID(1280).LayerName());
    EXPECT_EQ(dlg.cmbRot->currentIndex(), 2);
    EXPECT_TRUE(dlg.chkMirror->isChecked());

    // Save on a listed filter makes a numbered copy; a scale of 1 is not written.
    dlg.edtScale->setText(u"1"_s);
    dlg.cmbRot->setCurrentIndex(0);
    dlg.chkMirror->setChecked(false);
    dlg.Save();
    EXPECT_EQ(dlg.eltFilters->topLevelItem(10)->text(0), u"Mine1"_s);
  }
  {
    TdlgFilters dlg;
    EXPECT_EQ(dlg.eltFilters->topLevelItem(9)->checkState(0), Qt::Checked);
    EXPECT_EQ(dlg.eltFilters->topLevelItem(10)->text(0), u"Mine1"_s);
  }
  const QString copy = TIniFile(FiltersIniPath()).ReadSectionValues(u"Mine1"_s).join(u'|');
  EXPECT_EQ(copy, u"766=-THRU.GBR|766.1=-PTH.GBR|1280=Top, copper.gbr|766.2=-npth.gbr"_s);
}

TEST_F(FilterManager, AFilterWithoutLayersIsStillListedWhenOpenedAgain) {
  {
    TdlgFilters dlg;
    dlg.New();
    dlg.eltContent->setCurrentItem(dlg.eltContent->topLevelItem(0));
    dlg.eltContent->currentItem()->setText(0, u"-THRU.GBR"_s);  // no layer: not saved
    addRow(dlg, u"-TOP.GBR"_s, 0);
    ScriptedInputs inputs({u"Empty"_s});
    dlg.SaveAs();
  }
  const QString text = filterText();
  EXPECT_TRUE(text.contains(u"[Empty]\r\n"_s)) << text.toStdString();
  EXPECT_TRUE(TIniFile(FiltersIniPath()).ReadSectionValues(u"Empty"_s).isEmpty());

  TdlgFilters dlg;
  EXPECT_EQ(texts(dlg.eltFilters).mid(9), QStringList{u"Empty"_s});
  dlg.eltFilters->setCurrentItem(dlg.eltFilters->topLevelItem(9));
  EXPECT_TRUE(dlg.btnDelete->isEnabled());
  EXPECT_EQ(dlg.eltContent->topLevelItemCount(), 0);
  EXPECT_EQ(dlg.edtScale->text(), u"1"_s);
}

TEST_F(FilterManager, LayerMenuEntriesOnTheirLayersGrounds) {
  TdlgFilters dlg;
  dlg.popLayer->popup(QPoint(10, 10));
  QApplication::processEvents();
  const QImage image = dlg.popLayer->grab().toImage();
  const auto groundOf = [&](int32_t id) -> QColor {
    for (QAction* a : dlg.popLayer->actions()) {
      if (a->data().toInt() != id || a->menu()) continue;
      const QRect r = dlg.popLayer->actionGeometry(a);
      return image.pixelColor(r.right() - 3, r.center().y());
    }
    return {};
  };
  // clang-format off
  const struct { int32_t id; QColor ground; } cases[] = {
      {260,  QColor(192, 220, 192)},
      {768,  QColor(0, 128, 0)},     {1024, QColor(0, 128, 0)},
      {769,  QColor(255, 255, 255)}, {1025, QColor(255, 255, 255)},
      {1280, QColor(255, 128, 64)},  {1281, QColor(255, 128, 64)},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(groundOf(c.id), c.ground) << c.id;
  // The added entries keep the menu's own ground, the same for both.
  EXPECT_EQ(groundOf(766), groundOf(128));
  for (const QColor layerGround : {QColor(192, 220, 192), QColor(0, 128, 0), QColor(255, 128, 64)})
    EXPECT_NE(groundOf(766), layerGround);
  dlg.popLayer->hide();
}

TEST_F(FilterManager, MovingOntoTheLayerColumnEndsTheEditKeepingTheSuffix) {
  TdlgFilters dlg;
  dlg.New();
  dlg.show();
  dlg.eltContent->setFocus();
  dlg.eltContent->setCurrentItem(dlg.eltContent->topLevelItem(0));
  QTest::keyClick(dlg.eltContent, Qt::Key_Return);  // a new row, its suffix open
  QTreeWidgetItem* row = dlg.eltContent->topLevelItem(1);
  auto* editor = dlg.eltContent->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, u"-top.gbr"_s);

  // The user goes on to the row's layer: the edit ends and what he typed is the row's suffix.
  const QRect rect = dlg.eltContent->visualItemRect(row);
  const QPoint onLayer(dlg.eltContent->columnViewportPosition(1) + 5, rect.center().y());
  QMouseEvent move(QEvent::MouseMove, onLayer, dlg.eltContent->viewport()->mapToGlobal(onLayer),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(dlg.eltContent->viewport(), &move);
  EXPECT_EQ(row->text(0), u"-top.gbr"_s);
  EXPECT_EQ(dlg.eltContent->viewport()->cursor().shape(), Qt::PointingHandCursor);
  QApplication::processEvents();
  EXPECT_FALSE(dlg.eltContent->indexWidget(dlg.eltContent->indexFromItem(row, 0)));

  QTest::mouseClick(dlg.eltContent->viewport(), Qt::LeftButton, {}, onLayer);
  ASSERT_TRUE(dlg.popLayer->isVisible());
  for (QAction* a : dlg.popLayer->actions())
    if (a->data().toInt() == 1280) a->trigger();
  dlg.popLayer->hide();
  ScriptedInputs inputs({u"Mine"_s});
  dlg.SaveAs();
  EXPECT_EQ(TIniFile(FiltersIniPath()).ReadSectionValues(u"Mine"_s), QStringList{u"1280=-top.gbr"_s});
}

TEST_F(FilterManager, ScaleChecksAndRowKeys) {
  // The scale is the user's number, whatever the system's locale says: here a decimal comma.
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  setUserFormatForTesting(comma);
  const auto restore = qScopeGuard([] { setUserFormatForTesting(std::nullopt); });
  TdlgFilters dlg;
  const QString dp = u","_s;
  const std::pair<QString, QString> cases[] = {
      {u"10"_s, {}},
      {u"0.03937"_s, {}},
      {u"2,54"_s, {}},
      {u"0.0001"_s, {}},
      {u"3"_s, u"Drill scale should be a value like 0.1, 1, 10, 25.4, 2.54, 0.3937, 0.03937 or similiar"_s},
      {u"abc"_s, u"Drill scale must be a valid number"_s},
  };
  for (const auto& [text, message] : cases) {
    ScriptedMessages messages;
    dlg.edtScale->setText(text);
    dlg.CheckScale();
    EXPECT_EQ(messages.texts(), message.isEmpty() ? QStringList{} : QStringList{message}) << text.toStdString();
  }
  EXPECT_EQ(dlg.edtScale->text(), u"abc"_s);  // the value stays
  dlg.edtScale->setText(u"2.54"_s);
  {
    ScriptedMessages messages;
    dlg.CheckScale();
  }
  EXPECT_EQ(dlg.edtScale->text(), u"2"_s + dp + u"54"_s);

  // Enter on the last row appends an empty one and opens its suffix for editing.
  dlg.New();
  dlg.show();
  dlg.eltContent->setFocus();
  dlg.eltContent->setCurrentItem(dlg.eltContent->topLevelItem(0));
  QTest::keyClick(dlg.eltContent, Qt::Key_Return);
  EXPECT_EQ(dlg.eltContent->topLevelItemCount(), 2);
  EXPECT_EQ(dlg.eltContent->currentItem(), dlg.eltContent->topLevelItem(1));
  EXPECT_EQ(dlg.eltContent->topLevelItem(1)->text(1), u"Not selected"_s);
  const auto* editor = dlg.eltContent->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());  // the new row's suffix is open for editing
  QTest::keyClick(const_cast<QLineEdit*>(editor), Qt::Key_Escape);

  // Any key that types moves on to the next row, appending one at the end, without editing;
  // an arrow key keeps its meaning.
  dlg.eltContent->setFocus();
  dlg.eltContent->setCurrentItem(dlg.eltContent->topLevelItem(0));
  QTest::keyClick(dlg.eltContent, Qt::Key_A);
  EXPECT_EQ(dlg.eltContent->currentItem(), dlg.eltContent->topLevelItem(1));
  QTest::keyClick(dlg.eltContent, Qt::Key_5);
  EXPECT_EQ(dlg.eltContent->topLevelItemCount(), 3);
  EXPECT_EQ(dlg.eltContent->currentItem(), dlg.eltContent->topLevelItem(2));
  QTest::keyClick(dlg.eltContent, Qt::Key_Up);
  EXPECT_EQ(dlg.eltContent->topLevelItemCount(), 3);
  EXPECT_EQ(dlg.eltContent->currentItem(), dlg.eltContent->topLevelItem(1));

  // A click on a row's layer opens the layer menu under it; an entry sets the row's layer.
  QTreeWidgetItem* first = dlg.eltContent->topLevelItem(0);
  const QRect rect = dlg.eltContent->visualItemRect(first);
  QTest::mouseClick(dlg.eltContent->viewport(), Qt::LeftButton, {},
                    QPoint(dlg.eltContent->columnViewportPosition(1) + 5, rect.center().y()));
  EXPECT_TRUE(dlg.popLayer->isVisible());
  EXPECT_EQ(dlg.eltContent->currentItem(), first);
  dlg.popLayer->actions()[1]->trigger();  // 766
  dlg.popLayer->hide();
  EXPECT_EQ(first->text(1), TQelLayerID(766).LayerName());
  EXPECT_EQ(first->data(0, Qt::UserRole).toInt(), 766);

  // Saved with the user's decimal mark, and the filter list reads it back as the same value.
  first->setText(0, u"-THRU.GBR"_s);
  dlg.edtScale->setText(u"25.4"_s);
  ScriptedInputs inputs({u"Comma"_s});
  dlg.SaveAs();
  const QString content = TIniFile(FiltersIniPath()).ReadSectionValues(u"Comma"_s).join(u"\r\n"_s);
  EXPECT_EQ(content, u"766=-THRU.GBR\r\nDrillScale=25,3999996185303"_s);
  TLinkFilters list;
  list.AddFilter(u"Comma"_s, content, false);
  EXPECT_EQ(list[0]->DrillScale(), 25.4f);
}

}  // namespace
