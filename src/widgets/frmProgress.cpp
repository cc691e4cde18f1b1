#include "widgets/frmProgress.h"

#include "platform/Worker.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

std::unique_ptr<TfrmProgress> TfrmProgress::_Create(int32_t Min,
                                                    int32_t Max,
                                                    const QString& text,
                                                    int32_t AutoStep) {
  return std::unique_ptr<TfrmProgress>(new TfrmProgress(Min, Max, text, AutoStep));
}

TfrmProgress::TfrmProgress(int32_t min, int32_t max, const QString& text, int32_t autoStep)
    // No Qt parent: the caller owns the window, and a parent closing first must not free it.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      fLabel(new QLabel(text, this)),
      fBar(new QProgressBar(this)),
      fInfo(text),
      fMin(min),
      fMax(std::max(min, max)),
      fPosition(min) {
  setObjectName(QStringLiteral("frmProgress"));
  setWindowTitle(QApplication::applicationDisplayName());
  setModal(false);
  fLabel->setMinimumWidth(360);
  fLabel->setWordWrap(true);
  fBar->setRange(fMin, fMax);
  fBar->setValue(fPosition);
  fBar->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fLabel);
  layout->addWidget(fBar);
  if (autoStep > 0) {
    fAutoTimer = new QTimer(this);
    fAutoTimer->setInterval(autoStep);
    connect(fAutoTimer, &QTimer::timeout, this,
            [this] { SetPosition(fPosition >= fMax ? fMin : fPosition + 1); });
    fAutoTimer->start();
  }
  adjustSize();
  if (const QWidget* over = QApplication::activeWindow())
    move(over->frameGeometry().center() - rect().center());
  fSinceRefresh.start();
}

TfrmProgress::~TfrmProgress() = default;

void TfrmProgress::AllowCancel(std::function<void()> onCancel) {
  fOnCancel = std::move(onCancel);
  if (fCancel) {  // again, for the next work
    fCancel->setEnabled(true);
    fCancel->show();
    return;
  }
  fCancel = new QPushButton(QStringLiteral("Cancel"), this);
  fCancel->setObjectName(QStringLiteral("btnCancel"));
  layout()->addWidget(fCancel);
  layout()->setAlignment(fCancel, Qt::AlignRight);
  setWindowModality(Qt::ApplicationModal);
  connect(fCancel, &QPushButton::clicked, this, &TfrmProgress::cancel);
  adjustSize();
}

void TfrmProgress::RunUntilDone(Worker& worker, const std::function<void()>& update) {
  if (worker.Done()) return;
  bool cancelled = false;  // from then on the window says "Cancelling...", not the work's step
  AllowCancel([&] {
    cancelled = true;
    worker.Cancel();
  });
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const auto done = qScopeGuard([this] {
    QApplication::restoreOverrideCursor();
    // The window may go on showing work of the caller's own, which cannot be called off.
    fOnCancel = nullptr;
    fCancel->hide();
  });
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(kRefreshIntervalMs);
  std::exception_ptr failure;  // raised once the loop is left: nothing leaves the slot
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    try {
      worker.ServeQuestion();
      if (worker.Done())
        loop.quit();
      else if (!cancelled)
        update();
    } catch (...) {
      failure = std::current_exception();
      worker.Cancel();
      loop.quit();
    }
  });
  poll.start();
  show();
  loop.exec();
  if (failure) std::rethrow_exception(failure);
}

void TfrmProgress::reject() {
  if (fCancel)
    cancel();
  else
    QDialog::reject();
}

void TfrmProgress::cancel() {
  if (!fOnCancel || !fCancel->isEnabled()) return;  // asked once, or the work is done
  fCancel->setEnabled(false);
  SetInfo(QStringLiteral("Cancelling..."));
  fOnCancel();
}

void TfrmProgress::SetInfo(const QString& text) {
  if (text == fInfo) return;
  fInfo = text;
  refresh(true);  // a new line of text is rare and worth showing at once
}

void TfrmProgress::SetMin(int32_t value) {
  fMin = value;
  fMax = std::max(fMin, fMax);
  fPosition = std::clamp(fPosition, fMin, fMax);
  fBar->setRange(fMin, fMax);
}

void TfrmProgress::SetMax(int32_t value) {
  fMax = std::max(fMin, value);
  fPosition = std::clamp(fPosition, fMin, fMax);
  fBar->setRange(fMin, fMax);
}

void TfrmProgress::SetPosition(int32_t value) {
  fPosition = std::clamp(value, fMin, fMax);
  refresh(false);
}

void TfrmProgress::refresh(bool force) {
  // Work loops call this per item: only the clock is read unless a frame is due.
  if (!force && fSinceRefresh.elapsed() < kRefreshIntervalMs) return;
  fSinceRefresh.restart();
  ++fRefreshes;
  fLabel->setText(fInfo);
  fBar->setValue(fPosition);
  if (isVisible()) repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

#include "moc_frmProgress.cpp"
