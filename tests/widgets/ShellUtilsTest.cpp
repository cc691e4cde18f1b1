/*
 * Exercises the widget helpers that parse numbers, localize separators, copy trees, decode
 * pictures, warn administrators, fit windows to the screen and open documents. Most tests run a
 * table of inputs or a short sequence of calls and compare results, message texts and recorded
 * launches. Several replace process-wide state, such as the default locale, the user format, the
 * document launcher or the PDF viewer, and undo that before they end, since later tests in the
 * same process would see it.
 */
#include "widgets/ShellUtils.h"

#include "platform/Dataset.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "widgets/OpenDocument.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <vector>

namespace {

// Digits are read up to the first character that is not one, so "FID007x9" gives 7. A missing
// prefix, no digit right after it and a number beyond int32_t all give 0, so the result alone does
// not tell these cases apart.
TEST(ExtractNumberAfter, TakesTheDigitsRightAfterThePrefix) {
  // clang-format off
  const struct { const char* text; const char* prefix; int32_t expected; } cases[] = {
      {"Frame FID12 top",        "fid",   12},           // prefix found without regard to case
      {"FID:12",                 "FID",   0},            // a separator is not a digit
      {"no prefix here",         "FID",   0},
      {"FID",                    "FID",   0},            // prefix at the very end
      {"FID007x9",               "FID",   7},
      {"a FID1 b FID2",          "FID",   1},            // the first occurrence counts
      {"FID2147483647",          "FID",   2147483647},
      {"FID2147483648",          "FID",   0},            // past the range: 0, not a wrapped number
      {"FID99999999999999999999","FID",   0},
      {"FID\u0663",              "FID",   3},            // other scripts' digits are digits too
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both strings are decoded as UTF-8 because the last row holds a digit outside ASCII.
    EXPECT_EQ(ExtractNumberAfter(QString::fromUtf8(c.text), QString::fromUtf8(c.prefix)),
              c.expected);
  }
}

// The user's format decides, not the locale Qt was given: the two differ when the user set a
// separator of their own.
TEST(LocalizeDecimalSeparator, UsesTheUsersSeparator) {
  // A default-constructed QLocale is a copy of the current default, kept here to be set again at
  // the end.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  // The locale now writes a point and the user's format a comma, so "1,5" can come only from the
  // user's format.
  setUserFormatForTesting(comma);
  EXPECT_EQ(LocalizeDecimalSeparator("1.5"), "1,5");
  EXPECT_EQ(LocalizeDecimalSeparator("1,5"), "1,5");
  // The same contest the other way round: German writes a comma, yet the default format settings
  // must yield "2.25".
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  setUserFormatForTesting(UserFormatSettings{});
  EXPECT_EQ(LocalizeDecimalSeparator("2,25"), "2.25");
  EXPECT_EQ(LocalizeDecimalSeparator("x"), "x");
  setUserFormatForTesting(std::nullopt);
  QLocale::setDefault(saved);
}

TEST(CopyTreeToClipboard, CopiesHeaderAndEveryItemTabSeparated) {
  QTreeWidget tree;
  tree.setColumnCount(3);
  tree.setHeaderLabels({"Period", "Order", "Amount"});
  // Giving each item its parent in the constructor also gives it its owner, so the tree frees them
  // all.
  auto* period = new QTreeWidgetItem(&tree, QStringList{"2026-01", "", "100"});
  auto* order = new QTreeWidgetItem(period, QStringList{"", "A-1", "60"});
  order->setHidden(true);  // hidden items are copied too
  new QTreeWidgetItem(&tree, QStringList{"2026-02", "", "0"});

  // A child follows its parent and is not indented: the tab that starts its line comes from its
  // own empty first cell. CR LF stands between lines, with none after the last.
  EXPECT_EQ(CopyTreeToClipboard(tree),
            "Period\tOrder\tAmount\r\n2026-01\t\t100\r\n\tA-1\t60\r\n2026-02\t\t0");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "Period\tOrder\tAmount\r\n2026-01\t\t100\r\n\tA-1\t60\r\n2026-02\t\t0");
  // With a count of 2 the first two columns are copied; the lines for 2026-01 and 2026-02 end in a
  // tab because their second cell is empty.
  EXPECT_EQ(CopyTreeToClipboard(tree, 2), "Period\tOrder\r\n2026-01\t\r\n\tA-1\r\n2026-02\t");
  // Hiding column 1 leaves columns 0 and 2, so the child's cells "", "A-1", "60" become a tab and
  // 60.
  tree.setColumnHidden(1, true);  // without a count: the visible columns
  EXPECT_EQ(CopyTreeToClipboard(tree), "Period\tAmount\r\n2026-01\t100\r\n\t60\r\n2026-02\t0");
}

QByteArray jpegBytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  QByteArray bytes;
  // The buffer writes straight into bytes, so the encoded picture never touches the disk.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 90);
  return bytes;
}

// A JPEG whose frame header claims 60000 x 60000 pixels.
QByteArray forgedHugeJpeg() {
  QByteArray bytes = jpegBytes(8, 8);
  // The length 2 is passed explicitly to search for exactly these two marker bytes.
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  // An ASSERT macro would not compile here, as it returns without a value.
  EXPECT_GT(sof, 0);
  // FF C0, length (2), precision (1), height (2), width (2)
  bytes[sof + 5] = char(0xEA);
  // Sizes are stored high byte first: 0xEA60 is 234 * 256 + 96 = 60000. Just the header changes;
  // the picture data stays that of 8 x 8 pixels.
  bytes[sof + 6] = char(0x60);
  bytes[sof + 7] = char(0xEA);
  bytes[sof + 8] = char(0x60);
  return bytes;
}

TEST(LoadJpegBlobToPicture, DecodesFromMemoryAndRefusesBadPictures) {
  // Unequal sides let the size check notice width and height being swapped.
  const QByteArray good = jpegBytes(24, 16);
  // clang-format off
  const struct { const char* name; QByteArray blob; bool ok; } cases[] = {
      {"Good",      good,                           true},
      {"Empty",     {},                             false},
      {"NotAJpeg",  QByteArray("\x89PNG\r\n\x1a\n....", 16), false},
      {"CutShort",  good.left(good.size() / 2),     false},
      {"HugeFrame", forgedHugeJpeg(),               false},
  };
  // clang-format on
  const QString temp = QDir::tempPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemTable table;
    table.AddField("addl", FieldType::Blob);
    // The record has to exist before a field value can be stored in it.
    table.Append();
    table.SetFieldValue("addl", c.blob);
    QImage picture;
    EXPECT_EQ(LoadJpegBlobToPicture(picture, table, "addl"), c.ok);
    if (c.ok) {
      EXPECT_EQ(picture.size(), QSize(24, 16));
      // JPEG is lossy, so the filled red of 200 is checked against a loose bound instead of an
      // exact value.
      EXPECT_GT(picture.pixelColor(5, 5).red(), 150);
    }
    EXPECT_FALSE(QFile::exists(temp + "/JpegImg.jpg"));  // nothing goes through a shared file
  }
  // A table without the requested field must give false, just as a bad picture does.
  MemTable noField;
  noField.AddField("other", FieldType::Blob);
  noField.Append();
  QImage picture;
  EXPECT_FALSE(LoadJpegBlobToPicture(picture, noField, "addl"));
}

TEST(WarnAdminNetworkPaths, WarnsOnceWhenRunningAsRoot) {
  {
    // The inner block ends this message recorder before the next one is set up. Running the
    // ordinary-user case first also shows that a call without a warning does not use up the single
    // one.
    ScriptedMessages messages;
    setRunningAsAdminForTesting(false);
    EXPECT_FALSE(WarnAdminNetworkPaths());
    EXPECT_TRUE(messages.texts().isEmpty());
  }
  ScriptedMessages messages;
  setRunningAsAdminForTesting(true);
  EXPECT_TRUE(WarnAdminNetworkPaths());
  // The result tells whether this call warned, so the repeat gives false and the request count
  // stays at 1.
  EXPECT_FALSE(WarnAdminNetworkPaths());
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].kind, MsgKind::Warning);
  EXPECT_TRUE(messages.texts()[0].contains("administrator"));
}

TEST(ResizeWithinScreen, LeavesRoomForTheTitleBarAndKeepsSmallSizes) {
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  QDialog tall;  // asks for the whole screen's height, as a dialog sized for a bigger desktop
  ResizeWithinScreen(tall, free.width() - 180, free.height());
  // This dialog has not been shown and has no real frame yet, so the title bar height comes from
  // the style.
  const int title = tall.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &tall);
  ASSERT_GT(title, 0);
  EXPECT_LE(tall.height(), free.height() - title);

  QDialog small;
  ResizeWithinScreen(small, 300, 200);
  EXPECT_EQ(small.size(), QSize(300, 200));

  // Once framed, the window manager's own margins count, not the style's stand-in.
  QDialog framed;
  framed.resize(300, 200);
  framed.show();
  // The frame arrives through window system events, so a few rounds of the event loop must pass
  // before it can be measured.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QSize frame = framed.frameGeometry().size() - framed.geometry().size();
  ASSERT_GT(frame.height(), 0);
  EXPECT_EQ(WindowFrameSize(framed), frame);
  EXPECT_NE(WindowFrameSize(tall), frame);  // the stand-in differs: the test tells them apart
  // Asking for twice the screen forces a cut in both directions. With a free area of 1000 x 800
  // and a frame of 2 x 30, the window would end at 998 x 770.
  ResizeWithinScreen(framed, 2 * free.width(), 2 * free.height());
  EXPECT_EQ(framed.size(), free.size() - frame);
  // Frameless windows and children take no frame.
  QWidget frameless(nullptr, Qt::FramelessWindowHint);
  // QSize() is the invalid size, -1 by -1, which differs from a frame measured as 0 x 0.
  EXPECT_EQ(WindowFrameSize(frameless), QSize());
  // Declared after its parent, the label is destroyed first and detaches itself, so the parent
  // does not try to delete an object on the stack.
  QLabel child(&framed);
  EXPECT_EQ(WindowFrameSize(child), QSize());
}

// Supplies real files in a temporary folder and a launcher that records URLs. The launcher reads
// launcherAnswers at the time of the call, so a test can make the desktop fail or succeed midway.
class OpenDocumentTest : public testing::Test {
protected:
  void SetUp() override {
    previous = setDocumentLauncher([this](const QUrl& url) {
      launched.push_back(url);
      return launcherAnswers;
    });
  }
  void TearDown() override { setDocumentLauncher(std::move(previous)); }
  QString file(const QString& name, const QByteArray& content, bool executable = false) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    f.close();
    // The owner's execute bit is added to the permissions the file already has, keeping it
    // readable.
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
  }
  QTemporaryDir dir;
  std::vector<QUrl> launched;
  bool launcherAnswers = true;
  DocumentLauncher previous;
};

TEST_F(OpenDocumentTest, OpensWebMailAndDocumentsButNoPrograms) {
  const QString pdf = file("report.pdf", "%PDF-1.4\n%%EOF\n");
  const QString script = file("run.sh", "#!/bin/sh\necho hi\n");
  // The literal is split after \x7f because E is a hex digit too and would otherwise be taken into
  // the escape.
  const QString program = file("tool",
                               "\x7f"
                               "ELF....",
                               true);
  const QString entry = file("start.desktop", "[Desktop Entry]\nExec=xterm\n");
  // A harmless extension on a file that starts like a script and carries the execute bit.
  const QString disguised = file("notes.txt", "#!/bin/sh\nrm -rf ~\n", true);
  // clang-format off
  const struct { const char* name; QString target; bool opens; } cases[] = {
      {"Https",          "https://example.com/docs?a=1",  true},
      {"Http",           "  http://example.com  ",        true},
      {"Mail",           "mailto:support@example.com",    true},
      {"Pdf",            pdf,                             true},
      {"PdfAsFileUrl",   QUrl::fromLocalFile(pdf).toString(), true},
      {"Folder",         dir.path(),                      true},
      {"ShellScript",    script,                          false},
      {"Executable",     program,                         false},
      {"DesktopEntry",   entry,                           false},
      {"ExecutableText", disguised,                       false},
      {"ScriptAsUrl",    QUrl::fromLocalFile(script).toString(), false},
      {"Javascript",     "javascript:alert(1)",           false},
      {"Missing",        dir.filePath("gone.pdf"),        false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    launched.clear();
    ScriptedMessages messages;
    EXPECT_EQ(OpenDocument(c.target), c.opens);
    EXPECT_EQ(launched.size(), c.opens ? 1u : 0u);
    if (!c.opens) {
      ASSERT_EQ(messages.texts().size(), 1);
      // The message repeats the target as it was passed, then a line break; the reason after it is
      // left open here.
      EXPECT_TRUE(messages.texts()[0].startsWith("Unable to display/run " + c.target + "\r\n"))
          << messages.texts()[0].toStdString();
    }
  }
}

// A desktop without a PDF viewer: PDFs show in the program's own view; other files are still
// refused with the reason, and the desktop-only opening never falls back.
TEST_F(OpenDocumentTest, PdfsTheDesktopCannotOpenShowInTheProgram) {
  const QString pdf = file("PanelDrawing.pdf", "%PDF-1.4\n%%EOF\n");
  const QString sheet = file("bom.csv", "a;b\n1;2\n");
  QStringList shown;
  PdfViewer previousViewer = setPdfViewer([&](const QString& path) {
    shown << path;
    return path.endsWith(".pdf");
  });
  launcherAnswers = false;
  ScriptedMessages messages;
  EXPECT_TRUE(OpenDocument(pdf));
  EXPECT_EQ(shown, QStringList{pdf});
  EXPECT_TRUE(messages.texts().isEmpty());
  EXPECT_FALSE(OpenDocument(sheet));
  EXPECT_FALSE(OpenDocumentOnDesktop(pdf));
  EXPECT_EQ(shown.size(), 2);  // the sheet was offered to the view, the desktop-only call not
  ASSERT_EQ(messages.texts().size(), 2);
  // Index 0 is the refusal of the sheet, index 1 that of the desktop-only call.
  EXPECT_TRUE(messages.texts()[1].contains("No program on this computer opens it"));
  // The program's own PDFs go to its view first, whatever the desktop has.
  launcherAnswers = true;
  launched.clear();
  EXPECT_TRUE(ShowPdfFile(pdf));
  // With the desktop willing again, an empty list proves that the view was asked first and its
  // success ended the matter.
  EXPECT_TRUE(launched.empty());
  setPdfViewer(std::move(previousViewer));
}

TEST_F(OpenDocumentTest, EmptyTargetIsIgnoredAndADesktopFailureIsTold) {
  ScriptedMessages messages;
  // A blank target gives false like a failure but stays silent; the count of 1 further down
  // therefore belongs to the web address alone.
  EXPECT_FALSE(OpenDocument("   "));
  EXPECT_TRUE(messages.texts().isEmpty());
  EXPECT_TRUE(launched.empty());
  launcherAnswers = false;
  EXPECT_FALSE(OpenDocument("https://example.com"));
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].startsWith("Unable to display/run https://example.com\r\n"));
}

}  // namespace
