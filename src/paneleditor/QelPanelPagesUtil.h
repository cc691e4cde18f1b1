#pragma once

// Small helpers the files of the panel editor's pages share.

#include "platform/Exception.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QString>

#include <cmath>
#include <cstdint>
#include <exception>
#include <utility>

class QDoubleSpinBox;
class QWidget;

// Millimetres of a control to nanometres, rounded.
inline int32_t nm(double mm) { return int32_t(std::lround(mm * 1e6)); }

// The hourglass for the length of a command, restored also when it raises.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs a handler body from a slot: what it raises is shown, never passed on into Qt.
template <class F>
void guardedCall(F&& body) {
  RunReportingErrors(std::forward<F>(body));
}

// The folder of the panel scripts.
QString scriptFolder();
// The autopanel script manager, modal.
void TdlgAutoPanelExecute();
// A number box of the pages: millimetres with the given decimals.
QDoubleSpinBox* pageNumberBox(const char* name, double lo, double hi, double value, int decimals = 2);
