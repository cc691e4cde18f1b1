/*
 * Gives the application a dark look and supplies text colours that suit light and dark palettes.
 * The constants feed both the palette and the style sheet, so what the style draws and what the
 * sheet draws agree; applySmokeyQuartzKamri installs the two on top of the Fusion style. The
 * colour functions judge the palette they are given by its Base colour instead, so their results
 * must be asked for again when the palette changes.
 */
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <QStyleFactory>

#include <utility>

namespace {

// clang-format off
constexpr QRgb kWindow          = 0x3c4350;  // smoke over blue-grey quartz
constexpr QRgb kBase            = 0x2e343e;  // edit fields and lists, a shade deeper
constexpr QRgb kAlternateBase   = 0x353c47;
// Also the source of the lighter bevel and gradient shades and of the disabled selection, so a
// change here moves them too.
constexpr QRgb kButton          = 0x4a5361;
constexpr QRgb kText            = 0xe4e8ee;
constexpr QRgb kDisabledText    = 0x8a929e;
constexpr QRgb kHighlight       = 0x7d93b5;  // the quartz's blue glint
constexpr QRgb kHighlightedText = 0x16191e;  // dark: white on the glint reads at 3.1 : 1 only
constexpr QRgb kBrightText      = 0xffffff;
constexpr QRgb kLink            = 0xa7c0e6;
constexpr QRgb kLinkVisited     = 0xc3b4ea;  // lavender: the highlight blue is too dark for text
constexpr QRgb kToolTip         = 0x525c6c;
constexpr QRgb kBorder          = 0x262b33;
// clang-format on

QString hex(QRgb rgb) {
  // The constants carry no alpha, which QColor(QRgb) ignores; 0x3c4350 gives "#3c4350".
  return QColor(rgb).name();
}

}  // namespace

QColor warningTextColour(const QPalette& palette) {
  // lightness() runs from 0 to 255, and 128 parts dark from light: this theme's Base 0x2e343e has
  // 54 and gets the pale red, a white Base has 255 and gets the dark red.
  return palette.color(QPalette::Base).lightness() < 128 ? QColor(0xff, 0x9e, 0x94) : QColor(0xb0, 0x00, 0x00);
}

QColor goodTextColour(const QPalette& palette) {
  return palette.color(QPalette::Base).lightness() < 128 ? QColor(0x8c, 0xd9, 0x8c) : QColor(0x00, 0x6e, 0x00);
}

QColor cautionTextColour(const QPalette& palette) {
  return palette.color(QPalette::Base).lightness() < 128 ? QColor(0xff, 0xc2, 0x66) : QColor(0x8a, 0x53, 0x00);
}

// html is a copy, so the caller's text stays as it is. On this theme color="warning" becomes
// color="#ff9e94"; only the double-quoted names in the table match, so real colour values pass
// through unchanged.
QString withStyleColours(QString html, const QPalette& palette) {
  const std::pair<const char*, QColor> meanings[] = {{"warning", warningTextColour(palette)},
                                                     {"caution", cautionTextColour(palette)},
                                                     {"good", goodTextColour(palette)},
                                                     {"link", palette.color(QPalette::Link)}};
  for (const auto& [meaning, colour] : meanings)
    html.replace(QStringLiteral("color=\"%1\"").arg(QLatin1String(meaning)),
                 QStringLiteral("color=\"%1\"").arg(colour.name()), Qt::CaseInsensitive);
  return html;
}

QColor goodGroundColour(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base), tint = goodTextColour(palette);
  constexpr float kTint = 0.15f;  // more, and the link colour no longer reads on it
  // A weighted mean of each channel, so the result stays between 0 and 1. On this theme's Base,
  // red becomes 0.85 x 46 + 0.15 x 140, about 60 of 255: still a dark ground, with a hint of
  // green.
  const auto mix = [](float b, float t) { return (1 - kTint) * b + kTint * t; };
  return QColor::fromRgbF(mix(base.redF(), tint.redF()), mix(base.greenF(), tint.greenF()),
                          mix(base.blueF(), tint.blueF()));
}

QString warningStyleSheet(const QPalette& palette, const QString& more) {
  // The sheet has no selector, so more must hold plain declarations too; it comes last and can
  // override the colour.
  QString sheet = QStringLiteral("color: %1;").arg(warningTextColour(palette).name());
  if (!more.isEmpty()) sheet += u' ' + more;
  return sheet;
}

QString smokeyQuartzKamriName() {
  return QStringLiteral("Smokey Quartz Kamri");
}

QPalette smokeyQuartzKamriPalette() {
  QPalette p;
  // setColor without a group fills the active, inactive and disabled groups alike, which is why
  // the disabled exceptions must come at the end.
  p.setColor(QPalette::Window, QColor(kWindow));
  p.setColor(QPalette::WindowText, QColor(kText));
  p.setColor(QPalette::Base, QColor(kBase));
  p.setColor(QPalette::AlternateBase, QColor(kAlternateBase));
  p.setColor(QPalette::Text, QColor(kText));
  p.setColor(QPalette::PlaceholderText, QColor(kDisabledText));
  p.setColor(QPalette::Button, QColor(kButton));
  p.setColor(QPalette::ButtonText, QColor(kText));
  p.setColor(QPalette::BrightText, QColor(kBrightText));
  p.setColor(QPalette::Highlight, QColor(kHighlight));
  p.setColor(QPalette::HighlightedText, QColor(kHighlightedText));
  p.setColor(QPalette::Link, QColor(kLink));
  p.setColor(QPalette::LinkVisited, QColor(kLinkVisited));
  p.setColor(QPalette::ToolTipBase, QColor(kToolTip));
  p.setColor(QPalette::ToolTipText, QColor(kText));
  // lighter(130) multiplies the HSV value by 1.3, so the button's 97 becomes about 126;
  // darker(120) divides it by 1.2.
  p.setColor(QPalette::Light, QColor(kButton).lighter(130));
  p.setColor(QPalette::Midlight, QColor(kButton).lighter(115));
  p.setColor(QPalette::Mid, QColor(kWindow).darker(120));
  p.setColor(QPalette::Dark, QColor(kBorder));
  p.setColor(QPalette::Shadow, QColor(0x16191e));
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, QColor(kDisabledText));
  }
  // A selection in a disabled widget takes the button colour instead of the blue.
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(kButton));
  return p;
}

// Qt does not know the @ names: each needs a row in the table below, or it stays in the sheet as
// plain text. Were "@button" replaced first, "@buttonLight" would end up as "#4a5361Light".
QString smokeyQuartzKamriStyleSheet() {
  // Placeholders instead of QString::arg chains: the sheet reads as a sheet.
  QString sheet = QStringLiteral(R"(
QMainWindow, QDialog { background: @window; }
QStatusBar { background: @base; color: @text; border-top: 1px solid @border; }
QStatusBar::item { border: none; }
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @button, stop:1 @window);
           color: @text; border-bottom: 1px solid @border; }
QMenuBar::item:selected, QMenu::item:selected { background: @highlight; color: @highlightedText; }
QMenu { background: @base; color: @text; border: 1px solid @border; }
QToolBar { background: @window; border: none; spacing: 3px; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonLight, stop:1 @button);
              color: @text; border: 1px solid @border; border-radius: 4px; padding: 4px 14px; }
QPushButton:hover { border-color: @highlight; }
QPushButton:pressed { background: @base; }
QPushButton:default { border: 1px solid @highlight; }
QPushButton:disabled { color: @disabledText; }
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractItemView {
    background: @base; color: @text; border: 1px solid @border;
    selection-background-color: @highlight; selection-color: @highlightedText; }
QHeaderView::section { background: @button; color: @text; border: none;
                       border-right: 1px solid @border; padding: 3px 6px; }
QToolTip { background: @toolTip; color: @text; border: 1px solid @highlight; }
)");
  // Longer names first, so "@button" does not eat the front of "@buttonLight".
  // clang-format off
  const std::pair<const char*, QString> names[] = {
      {"@highlightedText", hex(kHighlightedText)},
      {"@disabledText",    hex(kDisabledText)},
      {"@buttonLight",     QColor(kButton).lighter(125).name()},
      {"@highlight",       hex(kHighlight)},
      {"@toolTip",         hex(kToolTip)},
      {"@window",          hex(kWindow)},
      {"@button",          hex(kButton)},
      {"@border",          hex(kBorder)},
      {"@base",            hex(kBase)},
      {"@text",            hex(kText)},
  };
  // clang-format on
  for (const auto& [name, colour] : names) sheet.replace(QLatin1String(name), colour);
  return sheet;
}

void applySmokeyQuartzKamri(QApplication& app) {
  // create() returns null when the style is missing, and the current style then stays. setStyle
  // takes ownership of the new one.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setPalette(smokeyQuartzKamriPalette());
  app.setStyleSheet(smokeyQuartzKamriStyleSheet());
}
