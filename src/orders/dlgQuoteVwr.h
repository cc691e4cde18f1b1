#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class TfraCart;
class TfraQuoteDetail;

// "Quotation Viewer": a stored quotation by its number, its prices ordered into the given cart.
class TdlgQuoteVwr final : public QDialog {
  Q_OBJECT
public:
  // Shows the quotation modally; the cart may be null (nothing is then ordered). Raises the
  // backend's errors before the dialog shows.
  static void ShowQuote(const QString& quoteNr, TfraCart* cart);

  explicit TdlgQuoteVwr(QWidget* parent = nullptr);
  TfraQuoteDetail* Frame() const { return fra; }
  // Sizes the dialog to the specification's right edge: the quote histories stay outside.
  void FormShow();

  TfraQuoteDetail* fra;
  QWidget* pnlBottom;
  QLabel* lblHint;
  QPushButton* btnClose;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormCreate();
  // The frame ends 2 pixels below the currency line.
  void fitFrameHeight();
};
