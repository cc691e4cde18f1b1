#pragma once

// The components of an assembly beside its board: the component list, the editor showing the
// focused row, and buttons for the bill of materials, the placement data and the price estimate.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class TfraCompList;
class TfraComponent;

class TfraCompVwr final : public QWidget {
  Q_OBJECT
public:
  explicit TfraCompVwr(QWidget* AOwner = nullptr);
  ~TfraCompVwr() override;

  // Lines "key=manufacturer part|count" for the estimator: one per component row with placed
  // instances; a component without a UID is keyed "NoUID-" and its row index.
  QString EstimatorInput() const;

  void btnBOMClick(QObject* Sender);
  void btnPriceClick();

  // The grid viewer and the estimator; tests put recorders in their place.
  using GridOpener =
      std::function<void(int cols, const QString& text, const QString& title, bool exp)>;
  using EstimatorOpener = std::function<void(
      const QString& input, int32_t prodId, QString& result, const QString& qtys)>;
  static GridOpener SetGridOpenerForTesting(GridOpener opener);
  static EstimatorOpener SetEstimatorOpenerForTesting(EstimatorOpener opener);

  TfraComponent* fEditor;
  TfraCompList* fList;
  bool fAllow = false;  // the grid viewer may save and export
  QString fProdNr;
  QString fQtys;  // board quantities for the estimator, as they stand

  QLabel* pnlTitle1;
  QWidget* pnl;
  QPushButton *btnPnp, *btnBOM, *btnPrice;

private:
  void listFocused();
};
