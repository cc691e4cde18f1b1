// The script manager's file work and preview mirroring.
#include "stencil/uStencilScriptFiles.h"

#include "stencil/uStencilScript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// ASSERT_TRUE returns from this helper alone, so the calling test runs on after a failed open,
// with the failure recorded. The QFile closes at the end of the scope, which puts the bytes on
// disk before the code under test reads them.
void writeFile(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
}

// A file that cannot be opened reads as empty bytes, so comparing the result with non-empty text
// also proves that the file exists.
QByteArray readFile(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ScriptManagerFiles, ImportRenameExportDeleteAndSaveAs) {
  QTemporaryDir scripts, outside;
  const QString folder = scripts.path();
  // Board and Board1 are both taken before the import, so the first free name for another Board is
  // Board2.
  SaveStencilScript(folder, "Board", DemoScriptByCenter(), TStScriptWriter::Manager);
  SaveStencilScript(folder, "Board1", DemoScriptByFrame(), TStScriptWriter::Manager);
  const QByteArray text = StencilScriptText(DemoScriptByFrame(), TStScriptWriter::Manager);

  // Import: a free name, forbidden characters replaced; empty and foreign files refused.
  writeFile(outside.filePath("Board.tss"), text);
  writeFile(outside.filePath("a+b=c.tss"), text);
  writeFile(outside.filePath("empty.tss"), "");
  writeFile(outside.filePath("other.tss"), "<Something>\r\n");
  QString error;
  EXPECT_EQ(ImportStencilScript(folder, outside.filePath("Board.tss"), error), "Board2");
  EXPECT_EQ(readFile(QDir(folder).filePath("Board2.tss")), text);
  EXPECT_EQ(ImportStencilScript(folder, outside.filePath("a+b=c.tss"), error), "a_b_c");
  EXPECT_EQ(ImportStencilScript(folder, outside.filePath("empty.tss"), error), "");
  EXPECT_EQ(error, outside.filePath("empty.tss") + " appears to be empty");
  EXPECT_EQ(ImportStencilScript(folder, outside.filePath("other.tss"), error), "");
  EXPECT_EQ(error, outside.filePath("other.tss") + " is not a valid stencil script file");

  // Rename onto an existing name changes nothing; a bad name is refused.
  const QByteArray board = readFile(QDir(folder).filePath("Board.tss"));
  EXPECT_FALSE(RenameStencilScript(folder, "Board1", "Board", error));
  EXPECT_EQ(readFile(QDir(folder).filePath("Board.tss")), board);
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath("Board1.tss")));
  EXPECT_FALSE(RenameStencilScript(folder, "Board1", "x.y", error));
  EXPECT_TRUE(error.startsWith("The script name may not contain"));
  EXPECT_TRUE(RenameStencilScript(folder, "Board1", "Panel", error));
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath("Panel.tss")));

  // Export: ".tss" only when the name has no full stop.
  EXPECT_TRUE(ExportStencilScript(folder, "Panel", outside.filePath("copy")));
  EXPECT_EQ(readFile(outside.filePath("copy.tss")), text);
  EXPECT_TRUE(ExportStencilScript(folder, "Panel", outside.filePath("copy.v1")));
  EXPECT_TRUE(QFile::exists(outside.filePath("copy.v1")));
  EXPECT_FALSE(ExportStencilScript(folder, "Panel", outside.filePath("nowhere/copy")));

  // Save as over an existing name keeps one entry.
  QList<StencilScriptEntry> entries = StencilScriptEntries(folder);
  // Four scripts are left here: a_b_c, Board, Board2 and Panel. "board" matches Board despite its
  // letter case, so the count stays 4, and "Fresh" makes it 5.
  const qsizetype before = entries.size();
  KeepStencilScriptEntry(entries, folder, "board");
  EXPECT_EQ(entries.size(), before);
  KeepStencilScriptEntry(entries, folder, "Fresh");
  EXPECT_EQ(entries.size(), before + 1);

  EXPECT_TRUE(DeleteStencilScript(folder, "Panel"));
  // The file went with the first call, so deleting the same name again reports false.
  EXPECT_FALSE(DeleteStencilScript(folder, "Panel"));
  QStringList names;
  for (const auto& e : StencilScriptEntries(folder)) names << e.caption;
  // The folder is read anew, so Fresh, which was added to the list in memory without a file, is
  // absent. The order ignores letter case: by character code "Board" would come before "a_b_c".
  EXPECT_EQ(names, (QStringList{"a_b_c", "Board", "Board2"}));
}

TEST(ScriptManagerPreview, MirroringStates) {
  TMirrorMode m = mirNone;
  // The second argument picks the axis, true for mirXaxis, and the third switches that axis on or
  // off without touching the other. The four steps go from none to X, to both, to Y and back to
  // none.
  m = ToggleStencilMirror(m, true, true);
  EXPECT_EQ(m, mirXaxis);
  m = ToggleStencilMirror(m, false, true);
  EXPECT_EQ(m, mirBoth);
  m = ToggleStencilMirror(m, true, false);
  EXPECT_EQ(m, mirYaxis);
  m = ToggleStencilMirror(m, false, false);
  EXPECT_EQ(m, mirNone);
}
