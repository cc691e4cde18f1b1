#pragma once

#include <QString>

#include <cstdint>

class MemTable;
class QImage;
class QTreeWidget;
class QWidget;
class TdmAccessZIV;
class TdmBrowserZIV;

// Small operations the modules share.

// Results of CheckProductNameConflict.
constexpr int kNameNoConflict = 1;  // no product of that name, or the user goes ahead
constexpr int kNameCancel = 2;
constexpr int kNameRename = 4;

// Asks, when the user's company already has a product of that name (names compared without
// regard to case), whether to go ahead, rename (offered only when allowRename) or cancel.
// Offline nothing can be checked: kNameNoConflict.
int CheckProductNameConflict(const QString& name,
                             bool allowRename,
                             TdmAccessZIV& access,
                             TdmBrowserZIV& browser);
// The same on the session's connection.
int CheckProductNameConflict(const QString& name, bool allowRename);

// "." and "," become the user's decimal separator, so a number typed either way reads in the
// user's locale.
QString LocalizeDecimalSeparator(const QString& text);

// The whole number formed by the digits right after Prefix (found without regard to case);
// 0 when there are none, or when they exceed the integer range.
int32_t ExtractNumberAfter(const QString& Text, const QString& Prefix);

// The tree as tab-separated text on the clipboard: a header line of the first columnCount
// columns (all visible ones when negative), then one line per item, hidden ones included,
// depth first. Returns the text.
QString CopyTreeToClipboard(const QTreeWidget& tree, int columnCount = -1);

// Decodes a JPEG held in a blob field of the table's current row into pic, from memory. False
// when the field is missing or empty, is no JPEG, is damaged, or is larger than a picture the
// program shows (kMaxJpegPixels).
constexpr int64_t kMaxJpegPixels = 64LL * 1024 * 1024;
bool LoadJpegBlobToPicture(QImage& pic, MemTable& table, const QString& FieldName);

// Warns once per run when the program runs as the system administrator: files it writes then
// belong to root, and network folders mounted for the user are out of reach. True when it warned.
bool WarnAdminNetworkPaths();
// Tests: pretend to run as root or not; resets the once-per-run flag.
void setRunningAsAdminForTesting(bool admin);

// The room the window manager's title bar and borders take around a window, width and height:
// its real margins once it is framed; before, the style's title bar height and frame width. None
// for a frameless window or a child.
QSize WindowFrameSize(const QWidget& window);
// Resizes a window to width x height, or less where its screen's free area (the desktop without
// its panels) is smaller, so that a window sized for a large desktop opens whole on a small one,
// its title bar and borders included. Never below the window's least size.
void ResizeWithinScreen(QWidget& window, int width, int height);
// Makes a window no larger than its screen's free area less its frame, and moves it so that its
// frame lies on that area: the title bar, the borders and the buttons at the foot stay in reach.
// Nothing for a maximised or full-screen window or for a child.
void KeepOnScreen(QWidget& window);
