#pragma once

// The price calculator under the panel optimizer: five cost items (panel area, panels, films,
// silkscreens, boards), each a quantity times a unit price, and their total. The viewer feeds it
// the selected panel; the user may overwrite every quantity and price. Unit prices and what counts
// as a film or a screen are kept per user in the "PanelPriceCalc" section of the configuration.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class TtrnProduct;

class TfraPanelCalc final : public QWidget {
  Q_OBJECT
public:
  // Reads the settings from AIniPath (the configuration file when empty).
  explicit TfraPanelCalc(QWidget* AOwner = nullptr, const QString& AIniPath = QString());
  ~TfraPanelCalc() override;  // writes the settings

  float PanelArea() const { return fArea; }  // one panel, m²
  void SetPanelArea(float v) { fArea = v; }
  int32_t BrdsPerPnl() const { return fBrdsPerPnl; }
  void SetBrdsPerPnl(int32_t v) { fBrdsPerPnl = v; }
  const TtrnProduct* Product() const { return fProduct; }
  void SetProduct(const TtrnProduct* p) { fProduct = p; }
  std::function<void(QObject* Sender)> OnExport;

  float Area() const;
  int32_t Panels() const;
  // Raises EIntOverflow when panels x boards per panel leaves 32 bits.
  void SetPanels(int32_t Value);
  float Price() const;
  void Clear();

  // Handlers.
  void spinPnlsChange(QObject* Sender);
  void chkFilmClick();
  void chkScreenClick();
  void btnExportClick();

  QDoubleSpinBox *edtArea, *edtPriceArea, *edtPriceAreaX;
  QSpinBox* spinPnls;
  QDoubleSpinBox *edtPricePnl, *edtPricePnlX;
  QSpinBox* spinFilms;
  QDoubleSpinBox *edtPriceFilm, *edtPriceFilmX;
  QSpinBox* spinScreens;
  QDoubleSpinBox *edtPriceScreen, *edtPriceScreenX;
  QSpinBox* spinBrds;
  QDoubleSpinBox *edtPriceBrd, *edtPriceBrdX;
  QDoubleSpinBox* edtPrice;
  QCheckBox *chkCu, *chkSM, *chkLegend, *chkPeel;
  QCheckBox *chkScrSM, *chkScrLegend, *chkScrPeel;
  QPushButton* btnExport;

private:
  void CalcPrices();
  void recountFromPanels();  // area and boards from the panel count

  float fArea = 0;
  int32_t fBrdsPerPnl = 0;
  const TtrnProduct* fProduct = nullptr;  // not owned
  QString fIniPath;
  bool fBusy = false;  // programmatic changes run CalcPrices once, at their end
};
