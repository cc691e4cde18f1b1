#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class Worker;

// The progress window of long work: a line of text over a bar. The caller owns it, shows it
// with show() and frees it. Setting the text or the position lets the program repaint, at most
// about 30 times a second however often it is called, and never handles the user's input
// meanwhile: clicks and keys wait until the work is done.
class TfrmProgress final : public QDialog {
  Q_OBJECT
public:
  // AutoStep above 0: the bar advances by itself every AutoStep milliseconds, wrapping at Max,
  // for work that cannot tell how far it is.
  static std::unique_ptr<TfrmProgress> _Create(int32_t Min,
                                               int32_t Max,
                                               const QString& text = {},
                                               int32_t AutoStep = 0);
  ~TfrmProgress() override;

  // For work on another thread while the caller's event loop turns: a "Cancel" button (and Esc)
  // that calls onCancel, and the window holds every other window's input until it is freed.
  void AllowCancel(std::function<void()> onCancel);
  // Shows the window with Cancel, which calls the worker off, and turns the event loop until the
  // worker is done, asking its questions meanwhile; update runs at every refresh (to set the text
  // and the position). The arrow cursor shows over the caller's wait cursor: Cancel is live.
  // Returns at once when the worker is done already; the caller takes the result with Finish.
  void RunUntilDone(Worker& worker, const std::function<void()>& update);

  void SetInfo(const QString& text);
  QString Info() const { return fInfo; }
  void SetMin(int32_t value);
  void SetMax(int32_t value);
  int32_t Min() const { return fMin; }
  int32_t Max() const { return fMax; }
  // Clamped to Min..Max.
  void SetPosition(int32_t value);
  int32_t GetPosition() const { return fPosition; }
  int32_t Position() const { return fPosition; }

  // How often the window was brought up to date (tests of the repaint limit).
  int64_t refreshCount() const { return fRefreshes; }
  static constexpr int kRefreshIntervalMs = 33;

protected:
  // Esc asks the work to stop, as Cancel does; the window stays until the work has stopped.
  void reject() override;

private:
  void cancel();
  TfrmProgress(int32_t min, int32_t max, const QString& text, int32_t autoStep);
  void refresh(bool force);

  QLabel* fLabel;
  QProgressBar* fBar;
  QPushButton* fCancel = nullptr;
  std::function<void()> fOnCancel;
  QTimer* fAutoTimer = nullptr;
  QElapsedTimer fSinceRefresh;
  QString fInfo;
  int32_t fMin;
  int32_t fMax;
  int32_t fPosition;
  int64_t fRefreshes = 0;
};
