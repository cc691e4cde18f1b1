/*
 * Helpers for product name checks, text and number conversion, copying a tree, decoding a picture
 * from a blob, warning about root and fitting windows to their screen. The window functions
 * measure the frame with WindowFrameSize first, because Qt sizes a window without its frame but
 * places it by the frame's corner. The root warning keeps its state in two file-level variables,
 * which a test can set.
 */
#include "widgets/ShellUtils.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "platform/ZipHelpers.h"

#include <unistd.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace {

std::optional<bool> gAdminForTesting;
bool gAdminWarned = false;

}  // namespace

int CheckProductNameConflict(const QString& name,
                             bool allowRename,
                             TdmAccessZIV& access,
                             TdmBrowserZIV& browser) {
  if (access.OfflineMode() || !access.LoggedIn()) return kNameNoConflict;
  MemTable* names = browser.GetProductNamesByCompany(0);
  bool found = false;
  if (names) {
    // Both names are trimmed, so " Lamp " and "lamp" match. The loop still steps on once after a
    // match, so the cursor does not stay on the row found.
    for (names->First(); !names->Eof() && !found; names->Next())
      found = names->FieldByName(QStringLiteral("ProdName"))
                  .AsString()
                  .trimmed()
                  .compare(name.trimmed(), Qt::CaseInsensitive) == 0;
  }
  if (!found) return kNameNoConflict;
  // Button 1 stays empty when renaming is not offered, so Cancel keeps its answer.
  const QStringList buttons{
      QStringLiteral("&Ignore\r\nGo ahead and create a new product with the same name"),
      allowRename
          ? QStringLiteral("&Rename\r\nGo back and change the name before creating the product")
          : QString(),
      QStringLiteral("&Cancel\r\nDo not create the new product")};
  const int answer = ShowMsg(
      QStringLiteral("A product named \"%1\" already exists in the product repository.").arg(name),
      MsgKind::Warning, buttons, false, QStringLiteral("Product name conflict"));
  if (answer == mrFirstCommand) return kNameNoConflict;
  if (answer == mrFirstCommand + 1 && allowRename) return kNameRename;
  // An answer other than the two above counts as Cancel.
  return kNameCancel;
}

int CheckProductNameConflict(const QString& name, bool allowRename) {
  if (!dmAccessZIV) return kNameNoConflict;
  return CheckProductNameConflict(name, allowRename, *dmAccessZIV, dmBrowserZIV());
}

QString LocalizeDecimalSeparator(const QString& text) {
  const QChar separator = userFormat().DecimalSeparator;
  QString result = text;
  result.replace(QLatin1Char('.'), separator);
  result.replace(QLatin1Char(','), separator);
  return result;
}

int32_t ExtractNumberAfter(const QString& Text, const QString& Prefix) {
  const qsizetype at = Text.indexOf(Prefix, 0, Qt::CaseInsensitive);
  if (at < 0) return 0;
  int64_t value = 0;
  // Only the first place where Prefix occurs counts: with "Rev", "rev12b" gives 12 and "rev rev12"
  // gives 0.
  for (qsizetype i = at + Prefix.size(); i < Text.size() && Text[i].isDigit(); ++i) {
    const int digit = Text[i].digitValue();
    if (digit < 0) break;
    value = value * 10 + digit;
    // Tested after each digit, so the 64-bit value itself cannot overflow: 2147483647 passes,
    // 2147483648 gives 0.
    if (value > std::numeric_limits<int32_t>::max()) return 0;  // never a wrapped number
  }
  return int32_t(value);
}

QString CopyTreeToClipboard(const QTreeWidget& tree, int columnCount) {
  QList<int> columns;
  // A columnCount of 2 takes columns 0 and 1 even when they are hidden; a negative one skips
  // hidden columns.
  for (int c = 0; c < tree.columnCount(); ++c)
    if (columnCount >= 0 ? c < columnCount : !tree.isColumnHidden(c)) columns << c;
  QStringList header;
  const QTreeWidgetItem* headerItem = tree.headerItem();
  for (int c : columns) header << (headerItem ? headerItem->text(c) : QString());
  QStringList lines{header.join(QLatin1Char('\t'))};
  // Cells of the chosen columns, in their order, also where hidden columns lie between them.
  std::function<void(const QTreeWidgetItem&)> walk = [&](const QTreeWidgetItem& item) {
    QStringList cells;
    for (int c : columns) cells << item.text(c);
    lines << cells.join(QLatin1Char('\t'));
    for (int i = 0; i < item.childCount(); ++i) walk(*item.child(i));
  };
  for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(*tree.topLevelItem(i));
  const QString text = lines.join(QStringLiteral("\r\n"));
  QGuiApplication::clipboard()->clear();
  QGuiApplication::clipboard()->setText(text);
  return text;
}

bool LoadJpegBlobToPicture(QImage& pic, MemTable& table, const QString& FieldName) {
  if (!table.HasField(FieldName) || table.IsEmpty() || table.Eof()) return false;
  // The buffer works on this array in place, so the array must outlive the buffer and the reader.
  QByteArray bytes = table.FieldByName(FieldName).AsBytes();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  if (!IsJpegStream(buffer)) return false;
  // The decoder pads a cut-off stream with grey and calls it a picture: a stream must reach its
  // end-of-image marker (a few bytes of padding after it are common and allowed).
  const qsizetype eoi = bytes.lastIndexOf(QByteArrayLiteral("\xFF\xD9"));
  // The last marker is the one that counts, since an embedded thumbnail can have its own. The
  // distance includes the marker's two bytes, so up to 4094 bytes may follow it.
  if (eoi < 0 || bytes.size() - eoi > 4096) return false;
  // Read the size from the header first: a forged header must not make us allocate gigabytes.
  QImageReader reader(&buffer, "jpeg");
  const QSize size = reader.size();
  // Multiplied in 64 bits, as 65535 x 65535 does not fit in 32. 8192 x 8192 is exactly the limit
  // and passes.
  if (!size.isValid() || int64_t(size.width()) * size.height() > kMaxJpegPixels) return false;
  // Decoded into a local image, so pic keeps its old content when decoding fails.
  QImage image;
  if (!reader.read(&image) || image.isNull()) return false;
  pic = image;
  return true;
}

bool WarnAdminNetworkPaths() {
  const bool admin = gAdminForTesting ? *gAdminForTesting : geteuid() == 0;
  if (!admin || gAdminWarned) return false;
  // Set before the message, so a call made while it is open does not warn again.
  gAdminWarned = true;
  ShowMsg(
      QStringLiteral("The program runs as the system administrator (root).\r\nFiles it writes will "
                     "belong to root, and network folders mounted for your own user may not be "
                     "reachable. Please start the program as your ordinary user."),
      MsgKind::Warning);
  return true;
}

void setRunningAsAdminForTesting(bool admin) {
  gAdminForTesting = admin;
  // Cleared so that the next call can warn again within the same run.
  gAdminWarned = false;
}

namespace {

const QScreen* screenOfWindow(const QWidget& window) {
  // Null when there is no screen at all, which both callers check.
  return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

}  // namespace

QSize WindowFrameSize(const QWidget& window) {
  if (!window.isWindow() || window.windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
  const QSize frame = window.frameGeometry().size() - window.geometry().size();
  if (frame.height() > 0) return frame;
  // Not framed yet: the style's title bar and borders stand in for the window manager's.
  const QStyle* style = window.style();
  const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
  const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  // A border of 4 and a title bar of 24 give 8 x 32.
  return {2 * border, title + 2 * border};
}

void ResizeWithinScreen(QWidget& window, int width, int height) {
  QSize size(width, height);
  // With 1024 x 740 free and a frame of 8 x 32, a request for 1200 x 900 becomes 1016 x 708.
  if (const QScreen* screen = screenOfWindow(window))
    size = size.boundedTo(screen->availableGeometry().size() - WindowFrameSize(window));
  // The least size is applied last and so wins over the screen's room.
  window.resize(size.expandedTo(window.minimumSize()));
}

void KeepOnScreen(QWidget& window) {
  const QScreen* screen = screenOfWindow(window);
  if (!screen || !window.isWindow() ||
      (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QRect room = screen->availableGeometry();
  const QSize frame = WindowFrameSize(window);
  const QSize most = room.size() - frame;
  if (window.width() > most.width() || window.height() > most.height())
    window.resize(window.size().boundedTo(most).expandedTo(window.minimumSize()));
  // A window's position is its frame's top left corner.
  const QSize whole = window.size() + frame;
  // QRect::right() is left + width - 1, hence the + 1: in a room 1024 wide from x 0, a frame 800
  // wide goes no further right than 224. The inner max keeps the upper bound from falling below
  // the lower one, which std::clamp does not allow; a frame too big for the room then starts at
  // the room's left or top edge.
  const QPoint at(std::clamp(window.x(), room.left(), std::max(room.left(), room.right() + 1 - whole.width())),
                  std::clamp(window.y(), room.top(), std::max(room.top(), room.bottom() + 1 - whole.height())));
  if (at != window.pos()) window.move(at);
}
