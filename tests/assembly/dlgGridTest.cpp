/*
 * Tests the grid dialog, which shows tab-separated text in a table and saves it as plain text or
 * as an .xls workbook. The first case opens live windows and checks cells and buttons; the others
 * build a hidden dialog with gridOf, script the file dialog's answer through ScriptedInputs, save,
 * and then inspect the file or the stored folder. A successful save writes its folder to the ini
 * file, so that entry is state shared between cases and is compared with a value read just before.
 */
#include "assembly/dlgGrid.h"

#include "TestPaths.h"
#include "assembly/Workbook.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// The last line has two of four fields, to exercise short rows, and the closing line break must
// not count as a fourth line.
const QString kList =
    QStringLiteral("Item\tDes\tRot (° CCW)\tDescription\r\n1\tR1\t90\t10k Ω\r\n2\tC1\r\n");

// Opens the ini file anew on each call, so it sees what a save has written since the last one.
QString prodZip() {
  return TIniFile(ConfigIniPath())
      .ReadString(QStringLiteral("Paths"), QStringLiteral("ProdZip"), {});
}

std::unique_ptr<TdlgGrid> gridOf(const QString& title, bool exp = true) {
  auto dlg = std::make_unique<TdlgGrid>();
  dlg->SetCols(4);
  dlg->SetExp(exp);
  dlg->SetText(kList);
  dlg->SetTitle(title);
  return dlg;
}

TEST(dlgGrid, ShowsTheTextNonModallyWithTheHeaderFixed) {
  TdlgGrid* first =
      TdlgGrid::Execute(4, kList, QStringLiteral("PnP data for product 12345"), false);
  TdlgGrid* second =
      TdlgGrid::Execute(4, kList, QStringLiteral("BOM data for product 12345"), true);
  EXPECT_TRUE(first->isVisible() && second->isVisible());
  EXPECT_FALSE(first->isModal());
  EXPECT_EQ(first->Lines().size(), 3);
  const QList<QStringList> cells = {{"Item", "Des", "Rot (° CCW)", "Description"},
                                    {"1", "R1", "90", "10k Ω"},
                                    {"2", "C1", "", ""}};  // a short line leaves its cells empty
  EXPECT_EQ(first->Cells(), cells);
  // The last argument of Execute decides this: false hides both save buttons, true leaves them
  // shown.
  EXPECT_TRUE(first->BtnXls()->isHidden() && first->BtnText()->isHidden());
  EXPECT_FALSE(first->BtnClose()->isHidden());
  EXPECT_FALSE(second->BtnXls()->isHidden() || second->BtnText()->isHidden());
  second->grab().save(testOutputDir() + QStringLiteral("/gridviewer.png"));
  first->BtnClose()->click();
  EXPECT_FALSE(first->isVisible());
  second->close();
  // Deletes posted on closing wait for an event loop, and none runs here, so they are delivered by
  // hand. Treat both pointers as dangling from here on.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(dlgGrid, ProposesTheProductNumberAndRemembersTheFolder) {
  QTemporaryDir dir;
  // clang-format off
  const struct { const char* title; bool xls; const char* proposed; } cases[] = {
      {"Grid viewer",                  false, "AssyProduct.txt"},
      {"Grid viewer",                  true,  "AssyProduct.xls"},
      {"BOM data for product 12345",   true,  "12345.xls"},
      {"PnP data for product 12345",   false, "12345.txt"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    const auto dlg = gridOf(QString::fromUtf8(c.title));
    // Gives each case its own folder, "12345.xls" becoming "12345_xls", so the remembered folder
    // changes every time and no earlier list file is in the way.
    const QString sub = dir.filePath(QString::fromLatin1(c.proposed).replace(u'.', u'_'));
    ASSERT_TRUE(QDir().mkpath(sub));
    // Must be read before saving, which replaces it. From the second case on it is the previous
    // case's folder, which proves the dialog starts where the last save went.
    const QString folderBefore = prodZip();
    // The answer has no extension; the save has to add the one for its format.
    ScriptedInputs inputs({}, {sub + QStringLiteral("/list")});
    EXPECT_TRUE(c.xls ? dlg->SaveXls() : dlg->SaveText());
    ASSERT_EQ(inputs.fileRequests().size(), 1u);
    EXPECT_EQ(inputs.fileRequests()[0].fileName, QString::fromLatin1(c.proposed));
    EXPECT_EQ(inputs.fileRequests()[0].title, QStringLiteral("Save grid contents"));
    EXPECT_EQ(inputs.fileRequests()[0].folder, folderBefore);
    EXPECT_EQ(prodZip(), sub + u'/');
    EXPECT_TRUE(
        QFile::exists(sub + (c.xls ? QStringLiteral("/list.xls") : QStringLiteral("/list.txt"))));
  }
  // Cancelling writes nothing, not even the folder.
  const QString folder = prodZip();
  // A null file name plays the user cancelling the file dialog.
  ScriptedInputs inputs({}, {QString()});
  EXPECT_FALSE(gridOf(QStringLiteral("x"))->SaveText());
  EXPECT_EQ(prodZip(), folder);
}

TEST(dlgGrid, TextSavesTheLinesInTheWindowsCodePage) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("list.txt"));
  ScriptedInputs inputs({}, {path});
  ASSERT_TRUE(gridOf(QStringLiteral("x"))->SaveText());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The degree sign is one byte; Ω is not in the code page and becomes "?".
  EXPECT_EQ(file.readAll(),
            QByteArray("Item\tDes\tRot (\xB0 CCW)\tDescription\r\n1\tR1\t90\t10k ?\r\n2\tC1\r\n"));
}

TEST(dlgGrid, ExcelSaveChangesTheExtensionAndAsksBeforeOverwriting) {
  // Fixes the number format, since the writer decides by it which texts become numeric cells.
  setUserFormatForTesting(UserFormatSettings{});
  QTemporaryDir dir;
  const auto dlg = gridOf(QStringLiteral("x"));
  {
    // Answers with .txt on purpose: the workbook must land in list.xls.
    ScriptedInputs inputs({}, {dir.filePath(QStringLiteral("list.txt"))});
    ASSERT_TRUE(dlg->SaveXls());
  }
  const QString xls = dir.filePath(QStringLiteral("list.xls"));
  const TWorkbook book = TWorkbook::Load(xls);
  // The short row reads back with two cells, not padded to four as in Cells().
  const QList<QStringList> written = {{"Item", "Des", "Rot (° CCW)", "Description"},
                                      {"1", "R1", "90", "10k Ω"},
                                      {"2", "C1"}};  // the header row included
  EXPECT_EQ(book.Sheets[0].Rows, written);

  const QByteArray before = [&] {
    QFile f(xls);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  auto other = gridOf(QStringLiteral("x"));
  // Different contents, so that an unwanted overwrite would change the bytes compared below.
  other->SetText(QStringLiteral("A\tB\r\n"));
  {
    ScriptedMessages messages{mrNo};
    ScriptedInputs inputs({}, {xls});
    EXPECT_FALSE(other->SaveXls());
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("File %1 already exists\rOk to overwrite ?").arg(xls)});
  }
  QFile f(xls);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // Closed before the next save replaces the file, because an open handle can block that on
  // Windows.
  f.close();
  {
    ScriptedMessages messages{mrYes};
    ScriptedInputs inputs({}, {xls});
    EXPECT_TRUE(other->SaveXls());
  }
  // One row instead of three shows that the old workbook was replaced as a whole.
  EXPECT_EQ(TWorkbook::Load(xls).Sheets[0].Rows, QList<QStringList>({{"A", "B"}}));
  setUserFormatForTesting(std::nullopt);
}

}  // namespace
