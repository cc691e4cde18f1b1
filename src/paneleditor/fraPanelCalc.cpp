/*
 * Turns a panel count into area, board, film and screen quantities, multiplies each by its unit
 * price and adds up the line totals. SetPanels runs the whole chain from code; a typed value
 * enters through spinPnlsChange, which recounts area and boards only when the panel count was
 * edited. Both ways end in CalcPrices. Product, panel area and boards per panel are merely stored
 * by their setters, so they have to be set before SetPanels. While fBusy is set, the change
 * handlers ignore the signals of the code's own setValue calls.
 */
#include "paneleditor/fraPanelCalc.h"

#include "platform/AppPaths.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

const QString kSection = QStringLiteral("PanelPriceCalc");
constexpr int32_t kNone = 2;  // the colour code "None" of masks and legends

// A number box that holds a floating-point number as it is: a plain spin box rounds every value
// set to its decimals, so a unit price of 0.125 would be written back to the settings as 0.13
// and each line total would be rounded before the sum. With the most decimals a double has, the
// box keeps the value exactly. The text shows at most the 15 digits a double holds for certain:
// a product such as 7 x 0.35 is 2.4499999999999997 in binary and reads 2.45, as worked by hand.
class FloatBox final : public QDoubleSpinBox {
public:
  explicit FloatBox(QWidget* parent) : QDoubleSpinBox(parent) {
    // That makes 308 + 15 = 323 decimals, the most QDoubleSpinBox accepts.
    setDecimals(DBL_MAX_10_EXP + DBL_DIG);
  }

protected:
  // The trip through a 15-digit text and back drops the binary tail, and the shortest form prints
  // no padding, where the default text would fill up to 323 decimals with zeros. The box parses
  // its text with the same locale, so the separators have to come from there as well.
  QString textFromValue(double value) const override {
    const double shown = QString::number(value, 'g', DBL_DIG).toDouble();
    QString text = locale().toString(shown, 'f', QLocale::FloatingPointShortest);
    if (!isGroupSeparatorShown()) text.remove(locale().groupSeparator());
    return text;
  }
};

// A single-precision value as the decimal number it was written as: 0.18f read as a double is
// 0.18000000715..., which the area box would show digit for digit.
double asDecimal(float v) {
  // to_chars writes the shortest text that reads back as the same float, here "0.18", and
  // from_chars takes the double nearest to that text. Both work up to an end pointer, so the
  // buffer needs no terminator, and neither depends on the locale.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  double d = 0;
  std::from_chars(text, end, d);
  return d;
}

// The box belongs to parent. Without a range of its own it would clip to Qt's default of 0 to
// 99.99. A read-only box still takes setValue, which is how the totals are filled in.
QDoubleSpinBox* numberBox(QWidget* parent, bool readOnly) {
  auto* b = new FloatBox(parent);
  b->setRange(-1e12, 1e12);  // number boxes without bounds
  b->setButtonSymbols(QAbstractSpinBox::NoButtons);
  b->setAlignment(Qt::AlignRight);
  if (readOnly) {
    b->setReadOnly(true);
    b->setStyleSheet(QStringLiteral("QDoubleSpinBox { background: palette(button); }"));
  }
  return b;
}

// The full int range replaces Qt's 0 to 99, so setValue stores any count unchanged; a product too
// large for 32 bits is left for checkedMul to detect.
QSpinBox* spinEdit(QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  s->setAlignment(Qt::AlignRight);
  return s;
}

}  // namespace

// The path is resolved once, so the destructor writes to the same file the values were read from.
TfraPanelCalc::TfraPanelCalc(QWidget* AOwner, const QString& AIniPath)
    : QWidget(AOwner), fIniPath(AIniPath.isEmpty() ? ConfigIniPath() : AIniPath) {
  setObjectName(QStringLiteral("fraPanelCalc"));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Price calculator"), this), 0, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Unit price"), this), 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("Total price"), this), 0, 6);
  edtArea = numberBox(this, false);
  spinPnls = spinEdit(this);
  spinFilms = spinEdit(this);
  spinScreens = spinEdit(this);
  spinBrds = spinEdit(this);
  // The quantity boxes differ in type and are made above; the price and total boxes are alike, so
  // the loop makes them and stores each in its member through the pointer held here. A new cost
  // item also needs a term in CalcPrices and its boxes in the connections below.
  const struct {
    const char* label;
    QWidget* qty;
    QDoubleSpinBox** price;
    QDoubleSpinBox** total;
  } rows[] = {
      {"Area", edtArea, &edtPriceArea, &edtPriceAreaX},
      {"Panels", spinPnls, &edtPricePnl, &edtPricePnlX},
      {"Films", spinFilms, &edtPriceFilm, &edtPriceFilmX},
      {"Silkscreens", spinScreens, &edtPriceScreen, &edtPriceScreenX},
      {"Boards", spinBrds, &edtPriceBrd, &edtPriceBrdX},
  };
  int r = 1;
  for (const auto& row : rows) {
    grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, 0);
    grid->addWidget(row.qty, r, 1);
    if (row.qty == edtArea) grid->addWidget(new QLabel(QStringLiteral("m²"), this), r, 2);
    grid->addWidget(new QLabel(QStringLiteral("X"), this), r, 3);
    *row.price = numberBox(this, false);
    grid->addWidget(*row.price, r, 4);
    grid->addWidget(new QLabel(QStringLiteral("="), this), r, 5);
    *row.total = numberBox(this, true);
    grid->addWidget(*row.total, r, 6);
    ++r;
  }
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  grid->addWidget(rule, r++, 0, 1, 7);
  grid->addWidget(new QLabel(QStringLiteral("Total price"), this), r, 0, 1, 4);
  edtPrice = numberBox(this, true);
  grid->addWidget(edtPrice, r++, 6);

  auto* checks = new QFrame(this);
  checks->setFrameShape(QFrame::StyledPanel);
  checks->setFrameShadow(QFrame::Sunken);
  auto* checkGrid = new QGridLayout(checks);
  checkGrid->addWidget(new QLabel(QStringLiteral("Count films for:"), checks), 0, 0);
  checkGrid->addWidget(new QLabel(QStringLiteral("Count screens for:"), checks), 1, 0);
  chkCu = new QCheckBox(QStringLiteral("Copper"), checks);
  chkSM = new QCheckBox(QStringLiteral("Sol.mask"), checks);
  chkLegend = new QCheckBox(QStringLiteral("Legend"), checks);
  chkPeel = new QCheckBox(QStringLiteral("Peel-off"), checks);
  chkScrSM = new QCheckBox(QStringLiteral("Sol.mask"), checks);
  chkScrLegend = new QCheckBox(QStringLiteral("Legend"), checks);
  chkScrPeel = new QCheckBox(QStringLiteral("Peel-off"), checks);
  int c = 1;
  for (QCheckBox* b : {chkCu, chkSM, chkLegend, chkPeel}) {
    b->setLayoutDirection(Qt::RightToLeft);  // captions to the left of the boxes
    checkGrid->addWidget(b, 0, c++);
  }
  // Screens start one column further right, so that mask, legend and peel-off stand below their
  // film counterparts; copper has no screen.
  c = 2;
  for (QCheckBox* b : {chkScrSM, chkScrLegend, chkScrPeel}) {
    b->setLayoutDirection(Qt::RightToLeft);
    checkGrid->addWidget(b, 1, c++);
  }
  btnExport = new QPushButton(QStringLiteral("Insert price in quote grid"), this);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(checks);
  layout->addWidget(btnExport, 0, Qt::AlignRight);

  {
    // Read before the signals are connected, so filling the boxes runs no handler. The last
    // argument is the value taken when the key is absent.
    const TIniFile ini(fIniPath);
    chkCu->setChecked(ini.ReadBool(kSection, QStringLiteral("FilmCu"), true));
    chkLegend->setChecked(ini.ReadBool(kSection, QStringLiteral("FilmLegend"), true));
    chkPeel->setChecked(ini.ReadBool(kSection, QStringLiteral("FilmPeel"), false));
    chkSM->setChecked(ini.ReadBool(kSection, QStringLiteral("FilmSM"), true));
    chkScrLegend->setChecked(ini.ReadBool(kSection, QStringLiteral("ScreenLegend"), false));
    chkScrPeel->setChecked(ini.ReadBool(kSection, QStringLiteral("ScreenPeel"), true));
    chkScrSM->setChecked(ini.ReadBool(kSection, QStringLiteral("ScreenSM"), false));
    edtPriceArea->setValue(ini.ReadFloat(kSection, QStringLiteral("PriceArea"), 0));
    edtPricePnl->setValue(ini.ReadFloat(kSection, QStringLiteral("PricePnl"), 20));
    edtPriceFilm->setValue(ini.ReadFloat(kSection, QStringLiteral("PriceFilm"), 50));
    edtPriceScreen->setValue(ini.ReadFloat(kSection, QStringLiteral("PriceScreen"), 40));
    edtPriceBrd->setValue(ini.ReadFloat(kSection, QStringLiteral("PriceBoard"), 0));
  }
  CalcPrices();

  // No exception leaves a handler: an overflowing board count is told and stops the recount.
  const auto guarded = [this](auto&& f) {
    try {
      f();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  // Each connection holds its own copy of guarded, as the local lambda is gone once the
  // constructor returns. The read-only boxes are not connected: they only take results from
  // CalcPrices.
  for (QDoubleSpinBox* b : {edtArea, edtPriceArea, edtPricePnl, edtPriceFilm, edtPriceScreen, edtPriceBrd})
    connect(b, &QDoubleSpinBox::valueChanged, this, [this, b, guarded] { guarded([&] { spinPnlsChange(b); }); });
  for (QSpinBox* s : {spinPnls, spinFilms, spinScreens, spinBrds})
    connect(s, &QSpinBox::valueChanged, this, [this, s, guarded] { guarded([&] { spinPnlsChange(s); }); });
  // clicked reports the user's action but not a setChecked from code.
  for (QCheckBox* b : {chkCu, chkSM, chkLegend, chkPeel})
    connect(b, &QCheckBox::clicked, this, [this] { chkFilmClick(); });
  for (QCheckBox* b : {chkScrSM, chkScrLegend, chkScrPeel})
    connect(b, &QCheckBox::clicked, this, [this] { chkScreenClick(); });
  connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
}

// Only unit prices and check boxes are kept, not quantities. The boxes can still be read here
// because QWidget deletes its children in its own destructor, which runs after this body.
TfraPanelCalc::~TfraPanelCalc() {
  try {
    TIniFile ini(fIniPath);
    ini.WriteBool(kSection, QStringLiteral("FilmCu"), chkCu->isChecked());
    ini.WriteBool(kSection, QStringLiteral("FilmLegend"), chkLegend->isChecked());
    ini.WriteBool(kSection, QStringLiteral("FilmPeel"), chkPeel->isChecked());
    ini.WriteBool(kSection, QStringLiteral("FilmSM"), chkSM->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ScreenLegend"), chkScrLegend->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ScreenPeel"), chkScrPeel->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ScreenSM"), chkScrSM->isChecked());
    ini.WriteFloat(kSection, QStringLiteral("PriceArea"), edtPriceArea->value());
    ini.WriteFloat(kSection, QStringLiteral("PricePnl"), edtPricePnl->value());
    ini.WriteFloat(kSection, QStringLiteral("PriceFilm"), edtPriceFilm->value());
    ini.WriteFloat(kSection, QStringLiteral("PriceScreen"), edtPriceScreen->value());
    ini.WriteFloat(kSection, QStringLiteral("PriceBoard"), edtPriceBrd->value());
  } catch (const Exception&) {
    // A configuration file that cannot be written loses the prices; a destructor cannot tell.
  }
}

float TfraPanelCalc::Area() const { return float(edtArea->value()); }
int32_t TfraPanelCalc::Panels() const { return spinPnls->value(); }
float TfraPanelCalc::Price() const { return float(edtPrice->value()); }

// Replaces whatever the user typed for area and boards. With 7 panels of 0.18 m² the area becomes
// 1.26 m², and with 4 boards per panel the boards become 28.
void TfraPanelCalc::recountFromPanels() {
  // The rollback restores the earlier value instead of clearing the flag, so a call from SetPanels
  // leaves it set for the caller, and it also does so when checkedMul throws.
  const QScopedValueRollback<bool> busy(fBusy, true);
  // To the square millimetre: the sum of a panel's area n times is no exact binary number either.
  edtArea->setValue(std::round(double(spinPnls->value()) * asDecimal(fArea) * 1e6) / 1e6);
  spinBrds->setValue(checkedMul<int32_t>(spinPnls->value(), fBrdsPerPnl));
}

// Changes all quantities with the handlers silenced, then prices them once instead of after each
// box.
void TfraPanelCalc::SetPanels(int32_t Value) {
  {
    const QScopedValueRollback<bool> busy(fBusy, true);
    spinPnls->setValue(Value);
    // Called directly because the handler returns while busy, and because setValue sends no signal
    // when the count stays the same although area or boards per panel may have changed.
    recountFromPanels();
    chkFilmClick();
    chkScreenClick();
  }
  CalcPrices();
}

// The values per panel are zeroed first, so the recount inside SetPanels gives zero area and zero
// boards.
void TfraPanelCalc::Clear() {
  fArea = 0;
  fBrdsPerPnl = 0;
  SetPanels(0);
}

// Only the panel count drives other quantities; an edited area, film, screen or board count stands
// by itself and is just priced.
void TfraPanelCalc::spinPnlsChange(QObject* Sender) {
  if (fBusy) return;
  if (Sender == spinPnls) recountFromPanels();
  CalcPrices();
}

// Counts one film per copper layer and one for each side that has a mask, legend or peel-off. Four
// layers with both masks and a top legend give 4 + 2 + 1 = 7 when those three boxes are ticked.
// Without a product the number in the box stays as it is.
void TfraPanelCalc::chkFilmClick() {
  if (!fProduct) return;
  const TtrnProduct& p = *fProduct;
  int n = chkCu->isChecked() ? p.Layers() : 0;
  if (chkSM->isChecked()) n += (p.SolderTopID() != kNone) + (p.SolderBotID() != kNone);
  if (chkLegend->isChecked()) n += (p.LegendTopID() != kNone) + (p.LegendBotID() != kNone);
  if (chkPeel->isChecked()) n += int(p.PeelOffTop()) + int(p.PeelOffBot());
  spinFilms->setValue(n);  // its change handler prices it
}

// Same count by side as for films, but without copper and with its own check boxes, so a legend
// can need a film and no screen.
void TfraPanelCalc::chkScreenClick() {
  if (!fProduct) return;
  const TtrnProduct& p = *fProduct;
  int n = 0;
  if (chkScrSM->isChecked()) n += (p.SolderTopID() != kNone) + (p.SolderBotID() != kNone);
  if (chkScrLegend->isChecked()) n += (p.LegendTopID() != kNone) + (p.LegendBotID() != kNone);
  if (chkScrPeel->isChecked()) n += int(p.PeelOffTop()) + int(p.PeelOffBot());
  // When the count really changes, the signal leads to CalcPrices; inside SetPanels it is ignored
  // and the pricing follows at the end.
  spinScreens->setValue(n);
}

// Does not look at fBusy itself, so it can be called at any time. 5 panels at 20 and 7 films at 50
// give lines of 100 and 350 and, with the other lines at zero, a total of 450.
void TfraPanelCalc::CalcPrices() {
  const QScopedValueRollback<bool> busy(fBusy, true);
  edtPriceAreaX->setValue(edtArea->value() * edtPriceArea->value());
  edtPricePnlX->setValue(double(spinPnls->value()) * edtPricePnl->value());
  edtPriceFilmX->setValue(double(spinFilms->value()) * edtPriceFilm->value());
  edtPriceScreenX->setValue(double(spinScreens->value()) * edtPriceScreen->value());
  edtPriceBrdX->setValue(double(spinBrds->value()) * edtPriceBrd->value());
  // Adds the values held by the line boxes, which FloatBox keeps unrounded, so the sum does not
  // gather rounding errors from the display.
  edtPrice->setValue(edtPriceAreaX->value() + edtPricePnlX->value() + edtPriceFilmX->value() +
                     edtPriceScreenX->value() + edtPriceBrdX->value());
}

// Without a receiver in OnExport the button does nothing.
void TfraPanelCalc::btnExportClick() {
  if (OnExport) OnExport(btnExport);
}

#include "moc_fraPanelCalc.cpp"
