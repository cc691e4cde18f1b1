// The price calculator offscreen: film and screen counts from a product, the lines and the total,
// hand edits until the next panel count, overflow of the board count, and the settings kept in
// the configuration file.

#include "paneleditor/fraPanelCalc.h"

#include "WindowFit.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

struct Calc : testing::Test {
  QTemporaryDir dir;
  QString ini() const { return dir.filePath("tarnis.ini"); }
};

// Four layers, masks and legends on both sides, peel-off on top only.
void fourLayers(TtrnProduct& p) {
  p.SetLayers(4);
  p.SetSolderTopID(1);
  p.SetSolderBotID(1);
  p.SetLegendTopID(0);
  p.SetLegendBotID(0);
  p.SetPeelOffTop(true);
  p.SetPeelOffBot(false);
}

}  // namespace

TEST_F(Calc, FreshSettingsAndAPanelOrder) {
  TfraPanelCalc calc(nullptr, ini());
  EXPECT_EQ(calc.edtPriceArea->value(), 0);
  EXPECT_EQ(calc.edtPricePnl->value(), 20);
  EXPECT_EQ(calc.edtPriceFilm->value(), 50);
  EXPECT_EQ(calc.edtPriceScreen->value(), 40);
  EXPECT_EQ(calc.edtPriceBrd->value(), 0);
  EXPECT_TRUE(calc.chkCu->isChecked() && calc.chkSM->isChecked() && calc.chkLegend->isChecked());
  EXPECT_FALSE(calc.chkPeel->isChecked());
  EXPECT_TRUE(calc.chkScrPeel->isChecked());
  EXPECT_FALSE(calc.chkScrSM->isChecked() || calc.chkScrLegend->isChecked());

  TtrnProduct p;
  fourLayers(p);
  calc.SetProduct(&p);
  calc.SetPanelArea(0.18f);
  calc.SetBrdsPerPnl(6);
  calc.SetPanels(10);
  EXPECT_FLOAT_EQ(calc.Area(), 1.8f);
  // The panel's area is kept in single precision; the box shows the area it stands for.
  EXPECT_EQ(calc.edtArea->value(), 1.8);
  EXPECT_EQ(calc.edtArea->text(), QLocale().toString(1.8));
  EXPECT_EQ(calc.spinBrds->value(), 60);
  EXPECT_EQ(calc.spinFilms->value(), 8);  // 4 copper + 2 masks + 2 legends
  EXPECT_EQ(calc.spinScreens->value(), 1);  // peel-off on top
  EXPECT_FLOAT_EQ(calc.Price(), 10 * 20 + 8 * 50 + 1 * 40);
  EXPECT_EQ(calc.edtPricePnlX->value(), 200);

  // Peel-off counted for films too; the count reaches the spin edit and the total.
  calc.chkPeel->click();
  EXPECT_EQ(calc.spinFilms->value(), 9);
  EXPECT_FLOAT_EQ(calc.Price(), 200 + 9 * 50 + 40);
}

TEST_F(Calc, ColourNoneCountsNoFilm) {
  TfraPanelCalc calc(nullptr, ini());
  TtrnProduct p;
  fourLayers(p);
  p.SetSolderBotID(2);  // "None"
  calc.SetProduct(&p);
  calc.SetPanels(1);
  EXPECT_EQ(calc.spinFilms->value(), 7);
  calc.chkScrSM->click();
  EXPECT_EQ(calc.spinScreens->value(), 2);  // one mask side and the peel-off
}

TEST_F(Calc, HandEditsStandUntilThePanelCountChanges) {
  TfraPanelCalc calc(nullptr, ini());
  calc.edtPriceBrd->setValue(0.5);
  calc.SetPanelArea(0.1f);
  calc.SetBrdsPerPnl(4);
  calc.SetPanels(5);
  EXPECT_FLOAT_EQ(calc.Price(), 5 * 20 + 20 * 0.5f);
  calc.spinBrds->setValue(30);  // the user's board count: only the board line and the total change
  EXPECT_EQ(calc.edtPriceBrdX->value(), 15);
  EXPECT_FLOAT_EQ(calc.Price(), 100 + 15);
  calc.spinPnls->setValue(6);  // a new panel count overwrites it
  EXPECT_EQ(calc.spinBrds->value(), 24);
  EXPECT_FLOAT_EQ(calc.Area(), 0.6f);
  EXPECT_FLOAT_EQ(calc.Price(), 6 * 20 + 12);

  // Without a product the film and screen counts stay as they were.
  calc.spinFilms->setValue(3);
  calc.Clear();
  EXPECT_EQ(calc.spinFilms->value(), 3);
  EXPECT_EQ(calc.Panels(), 0);
  EXPECT_EQ(calc.spinBrds->value(), 0);
  EXPECT_FLOAT_EQ(calc.Price(), 3 * 50);
}

// With a product, Clear recounts films and screens from it: the total is films and screens only.
TEST_F(Calc, ClearRecountsFilmsAndScreensFromTheProduct) {
  TfraPanelCalc calc(nullptr, ini());
  TtrnProduct p;
  fourLayers(p);
  calc.SetProduct(&p);
  calc.SetPanelArea(0.18f);
  calc.SetBrdsPerPnl(6);
  calc.SetPanels(10);
  calc.spinFilms->setValue(3);  // a hand edit, and a product changed since
  p.SetPeelOffBot(true);
  calc.Clear();
  EXPECT_EQ(calc.Area(), 0);
  EXPECT_EQ(calc.Panels(), 0);
  EXPECT_EQ(calc.spinBrds->value(), 0);
  EXPECT_EQ(calc.spinFilms->value(), 8);
  EXPECT_EQ(calc.spinScreens->value(), 2);
  EXPECT_FLOAT_EQ(calc.Price(), 8 * 50 + 2 * 40);
}

TEST_F(Calc, BoardCountBeyond32BitsRaises) {
  TfraPanelCalc calc(nullptr, ini());
  calc.SetBrdsPerPnl(100000);
  EXPECT_THROW(calc.SetPanels(100000), EIntOverflow);

  // The user's panel count: the error is told and nothing is priced from it.
  calc.SetPanels(1);
  ASSERT_FLOAT_EQ(calc.Price(), 20);
  ScriptedMessages messages;
  calc.spinPnls->setValue(100000);
  ASSERT_EQ(messages.texts(), QStringList{"Integer overflow"});
  EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
  EXPECT_EQ(calc.spinBrds->value(), 100000);
  EXPECT_EQ(calc.edtPricePnlX->value(), 20);
  EXPECT_FLOAT_EQ(calc.Price(), 20);
}

// Prices are floating-point numbers: no box rounds them, and the settings keep them as they are.
TEST_F(Calc, PricesKeepEveryDecimal) {
  {
    TIniFile file(ini());
    file.WriteString("PanelPriceCalc", "PriceBoard", "0.0125");
    file.WriteString("PanelPriceCalc", "PricePnl", "0.125");
  }
  {
    TfraPanelCalc calc(nullptr, ini());
    EXPECT_EQ(calc.edtPriceBrd->value(), 0.0125);
    EXPECT_EQ(calc.edtPricePnl->text(), "0.125");
    calc.SetBrdsPerPnl(3);
    calc.SetPanels(1);
    EXPECT_DOUBLE_EQ(calc.edtPriceBrdX->value(), 0.0375);
    EXPECT_DOUBLE_EQ(calc.edtPrice->value(), 0.125 + 0.0375);
    calc.edtPriceScreen->setValue(12.345);
    // A line total reads as worked by hand, not as its binary product (7 x 0.35 is
    // 2.4499999999999997, 3 x 0.1 is 0.30000000000000004); the value itself is kept.
    const struct { double value; const char* text; } shown[] = {
        {7 * 0.35, "2.45"}, {3 * 0.1, "0.3"}, {0.0125, "0.0125"}, {1234567.125, "1234567.125"}, {0.1 + 0.2 + 0.3, "0.6"}};
    for (const auto& c : shown) {
      calc.edtPriceBrdX->setValue(c.value);
      EXPECT_EQ(calc.edtPriceBrdX->text(), c.text) << c.value;
      EXPECT_EQ(calc.edtPriceBrdX->value(), c.value);
    }
  }
  const TIniFile file(ini());
  EXPECT_EQ(file.ReadString("PanelPriceCalc", "PriceBoard", ""), "0.0125");
  EXPECT_EQ(file.ReadString("PanelPriceCalc", "PricePnl", ""), "0.125");
  EXPECT_EQ(file.ReadString("PanelPriceCalc", "PriceScreen", ""), "12.345");
}

TEST_F(Calc, SettingsPersistAndExportHandsThePriceOver) {
  {
    TfraPanelCalc calc(nullptr, ini());
    calc.edtPriceFilm->setValue(35.5);
    calc.chkCu->click();
    QObject* sender = nullptr;
    calc.OnExport = [&](QObject* s) { sender = s; };
    calc.btnExport->click();
    EXPECT_EQ(sender, calc.btnExport);
  }
  const TIniFile file(ini());
  EXPECT_EQ(file.ReadSection("PanelPriceCalc"),
            (QStringList{"FilmCu", "FilmLegend", "FilmPeel", "FilmSM", "ScreenLegend", "ScreenPeel", "ScreenSM",
                         "PriceArea", "PricePnl", "PriceFilm", "PriceScreen", "PriceBoard"}));
  EXPECT_EQ(file.ReadString("PanelPriceCalc", "FilmCu", ""), "0");
  TfraPanelCalc again(nullptr, ini());
  EXPECT_EQ(again.edtPriceFilm->value(), 35.5);
  EXPECT_FALSE(again.chkCu->isChecked());
}

// The calculator on a 1280 x 800 screen: all of it fits, every control in reach.
TEST_F(Calc, FitsA1280x800Screen) {
  TfraPanelCalc calc(nullptr, ini());
  const QStringList cut = unreachableOnSmallScreen(calc);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}
