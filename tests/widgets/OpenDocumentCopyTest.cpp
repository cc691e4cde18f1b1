/*
 * Runs a member name and its bytes through the copy-and-open call and checks which contents get
 * opened, where the copy lands and what it holds. The fixture replaces the process-wide launcher
 * with one that records local paths and reports success, so no desktop program starts. A single
 * table drives the test, covering plain names, names with path parts, and content that contradicts
 * its extension.
 */
#include "widgets/OpenDocumentCopy.h"

#include "platform/ScriptedMessages.h"
#include "widgets/OpenDocument.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <vector>

namespace {

class OpenDocumentCopyTest : public testing::Test {
protected:
  void SetUp() override {
    // The lambda captures this, so it must not stay installed after the fixture is gone; TearDown
    // puts the replaced launcher back.
    previous = setDocumentLauncher([this](const QUrl& url) {
      launched.push_back(url.toLocalFile());
      return true;
    });
  }
  void TearDown() override { setDocumentLauncher(std::move(previous)); }
  std::vector<QString> launched;
  DocumentLauncher previous;
};

TEST_F(OpenDocumentCopyTest, OpensOnlyDocumentsAndOnlyInsideItsFolder) {
  const QByteArray pdf = "%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n";
  const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
  // clang-format off
  const struct { const char* name; QString member; QByteArray bytes; bool opens; QString file; } cases[] = {
      {"Pdf",              "layout.pdf",            pdf,                         true,  "layout.pdf"},
      {"ParentPath",       "../x.pdf",              pdf,                         true,  "x.pdf"},
      {"AbsolutePath",     "/etc/cron.d/x.pdf",     pdf,                         true,  "x.pdf"},
      {"WindowsPath",      "..\\..\\x.pdf",         pdf,                         true,  "x.pdf"},
      {"Image",            "photo.png",             png,                         true,  "photo.png"},
      {"PlainText",        "readme.txt",            "just words\r\n",            true,  "readme.txt"},
      {"Spreadsheet",      "bom.xlsx",              QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0'), true, "bom.xlsx"},
      {"Script",           "run.sh",                "#!/bin/sh\nrm -rf ~\n",     false, ""},
      {"ScriptAsText",     "notes.txt",             "#!/bin/sh\nrm -rf ~\n",     false, ""},
      {"ProgramAsPdf",     "report.pdf",            "\x7f" "ELF\x02\x01\x01",    false, ""},
      {"DesktopEntry",     "a.desktop",             "[Desktop Entry]\nExec=x\n", false, ""},
      {"GerberIsNoDocument","top.gbr",              "G04 top*\nM02*\n",          false, ""},
      {"OnlyDots",         "..",                    pdf,                         false, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The list belongs to the fixture, not to the row, so the size check below needs it emptied
    // first.
    launched.clear();
    ScriptedMessages messages;
    QString written;
    EXPECT_EQ(OpenDocumentCopy(c.member, c.bytes, &written), c.opens);
    // A refused row must leave neither a launch nor a reported path.
    if (!c.opens) {
      EXPECT_TRUE(launched.empty());
      EXPECT_TRUE(written.isEmpty());
      continue;
    }
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], written);
    EXPECT_EQ(QFileInfo(written).fileName(), c.file);
    // absolutePath() ends without a slash, so one is added to match documentCopyFolder(). For
    // "../x.pdf" this proves that the parent step was dropped and x.pdf lies directly in the
    // folder.
    EXPECT_EQ(QFileInfo(written).absolutePath() + '/', documentCopyFolder());
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.bytes);
    EXPECT_FALSE(QFileInfo(written).isExecutable());
  }
}

}  // namespace
