// Coloured text reads on the style's surfaces: links and warnings reach a contrast of at least
// 4.5 : 1 against the backgrounds they are drawn on, in the program's style and in a light one.
#include "TestPaths.h"
#include "cadreaders/QelODBParser.h"
#include "cadreaders/QelODBTree.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMetaEnum>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// The relative luminance of a colour on an sRGB screen.
double luminance(const QColor& colour) {
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kLeast = 4.5;

std::string describe(const QColor& text, const QColor& ground) {
  return (text.name() + QStringLiteral(" on ") + ground.name()).toStdString();
}


// A colour the code writes down: "#rrggbb" or "#rgb", a colour's name in a literal, Qt::red,
// QColor(r, g, b), QColor(0xrrggbb), or a constant of the file defined as one of these. Nothing
// when the expression names no such colour or more than one (a choice by contrast).
std::optional<QColor> fixedColour(const QString& expression, const QHash<QString, QColor>& constants = {}) {
  static const QRegularExpression written(QStringLiteral(
      "\"(#[0-9A-Fa-f]{6}|#[0-9A-Fa-f]{3}|[a-z]+)\"|#([0-9A-Fa-f]{6})\\b|Qt::(\\w+)|"
      "QColor(?:::fromRgb)?\\(\\s*(0x[0-9A-Fa-f]{6})\\s*\\)|"
      "QColor(?:::fromRgb)?\\(\\s*(\\d+|0x[0-9A-Fa-f]+)\\s*,\\s*(\\d+|0x[0-9A-Fa-f]+)\\s*,\\s*(\\d+|0x[0-9A-Fa-f]+)\\s*\\)|"
      "\\b(k[A-Z]\\w*)\\b"));
  static const QHash<QString, Qt::GlobalColor> named = {
      {"black", Qt::black},       {"white", Qt::white},         {"red", Qt::red},
      {"darkRed", Qt::darkRed},   {"green", Qt::green},         {"darkGreen", Qt::darkGreen},
      {"blue", Qt::blue},         {"darkBlue", Qt::darkBlue},   {"cyan", Qt::cyan},
      {"darkCyan", Qt::darkCyan}, {"magenta", Qt::magenta},     {"darkMagenta", Qt::darkMagenta},
      {"yellow", Qt::yellow},     {"darkYellow", Qt::darkYellow}, {"gray", Qt::gray},
      {"darkGray", Qt::darkGray}, {"lightGray", Qt::lightGray}};
  const auto number = [](const QString& n) { return n.toInt(nullptr, 0); };
  QList<QColor> found;
  for (auto m = written.globalMatch(expression); m.hasNext();) {
    const auto w = m.next();
    if (!w.captured(1).isEmpty() && QColor::isValidColorName(w.captured(1)))
      found << QColor::fromString(w.captured(1));
    else if (!w.captured(2).isEmpty())
      found << QColor::fromString(u'#' + w.captured(2));
    else if (named.contains(w.captured(3)))
      found << QColor(named.value(w.captured(3)));
    else if (!w.captured(4).isEmpty())
      found << QColor::fromRgb(QRgb(number(w.captured(4))));
    else if (!w.captured(5).isEmpty())
      found << QColor(number(w.captured(5)), number(w.captured(6)), number(w.captured(7)));
    else if (constants.contains(w.captured(8)))
      found << constants.value(w.captured(8));
  }
  if (found.size() != 1) return std::nullopt;
  return found.first();
}

// The palette's colour role a ground is filled with: "palette().window()", "option.palette.base()",
// "palette().color(QPalette::Base)", "pal.color(QPalette::AlternateBase)". Nothing when the
// expression names no role.
std::optional<QPalette::ColorRole> paletteRole(const QString& expression) {
  static const QRegularExpression named(
      QStringLiteral("palette(?:\\(\\))?\\s*\\.\\s*(\\w+)\\(\\s*\\)|QPalette::(\\w+)"));
  const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
  for (auto m = named.globalMatch(expression); m.hasNext();) {
    const auto n = m.next();
    QString name = n.captured(1).isEmpty() ? n.captured(2) : n.captured(1);
    if (name.isEmpty() || name == QLatin1String("color") || name == QLatin1String("brush")) continue;
    name[0] = name[0].toUpper();
    bool ok = false;
    const int value = roles.keyToValue(name.toLatin1().constData(), &ok);
    if (ok) return QPalette::ColorRole(value);
  }
  return std::nullopt;
}

// The palettes text is read on: the program's style and a light one.
const QList<QPalette>& readingPalettes() {
  static const QList<QPalette> palettes = {smokeyQuartzKamriPalette(), QPalette(QColor(0xef, 0xef, 0xef))};
  return palettes;
}

// The colours a source file defines as constants: "const QColor kGround(204, 255, 204);".
QHash<QString, QColor> colourConstants(const QStringList& lines) {
  static const QRegularExpression definition(
      QStringLiteral("^(?:static )?(?:const|constexpr) (?:QColor|QRgb) (k\\w+)\\s*[({=]\\s*(.*)$"));
  QHash<QString, QColor> constants;
  for (const QString& line : lines)
    if (const auto d = definition.match(line.trimmed()); d.hasMatch())
      if (const auto colour = fixedColour(QStringLiteral("QColor(%1").arg(d.captured(2)))) constants.insert(d.captured(1), *colour);
  return constants;
}

// The text colours a source file fixes, one line each: in a style sheet or rich text, a literal's
// "color:" or color="…"; painted text, a pen of a fixed colour writing on the widget's own surface
// (whose colour the palette gives) or on a fixed ground it does not stand out from; a cell given a
// fixed ground under the palette's text. Such text reads on one style and not on the other. Text on
// paper has the paper under it: its colours need only stand out from that.
QStringList fixedTextColours(const QString& source, std::optional<QColor> paper = std::nullopt) {
  static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
  static const QRegularExpression textColour(
      QStringLiteral("(?<![-\\w])color\\s*(?::|=)\\s*(?:\\\\\")?\\s*(#[0-9A-Fa-f]{3,6}\\b|[A-Za-z]+\\b)"));
  static const QRegularExpression functionEdge(QStringLiteral("^(\\}|\\S.*\\{\\s*$)"));
  static const QRegularExpression ground(QStringLiteral("\\b(fill|fillRect|setBackground|setBrush)\\("));
  const QStringList lines = source.split(QLatin1Char('\n'));
  const QHash<QString, QColor> constants = colourConstants(lines);
  QStringList found;
  const auto report = [&found](int index, const QString& what) {
    found << QStringLiteral("%1: %2").arg(index + 1).arg(what);
  };
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    if (line.trimmed().startsWith(QLatin1String("//"))) continue;
    for (auto m = literal.globalMatch(line); m.hasNext();) {
      const QString text = m.next().captured(1);
      for (auto c = textColour.globalMatch(text); c.hasNext();) {
        const QString value = c.next().captured(1);
        if (!value.startsWith(u'#') && !QColor::isValidColorName(value)) continue;
        if (!paper || contrast(QColor::fromString(value), *paper) < kLeast)
          report(i, QStringLiteral("text in %1 in a style sheet or rich text").arg(value));
      }
    }
    // Painted text: the pen last set before it in the same function, and the ground last filled.
    if (line.contains(QLatin1String("drawText("))) {
      std::optional<QColor> pen, back;
      std::optional<QPalette::ColorRole> role;
      bool penSeen = false, backSeen = false;
      for (int j = i; j >= 0 && (j == i || !functionEdge.match(lines.at(j)).hasMatch()); --j) {
        if (!penSeen && lines.at(j).contains(QLatin1String("setPen("))) {
          penSeen = true;
          pen = fixedColour(lines.at(j), constants);
        }
        if (!backSeen && ground.match(lines.at(j)).hasMatch()) {
          backSeen = true;
          back = fixedColour(lines.at(j), constants);
          if (!back) role = paletteRole(lines.at(j));
        }
      }
      // A ground the palette gives changes with the style: a fixed pen must read on each.
      if (role) {
        if (!pen || paper) continue;
        for (const QPalette& palette : readingPalettes()) {
          const QColor under = palette.color(*role);
          if (contrast(*pen, under) >= kLeast) continue;
          report(i, QStringLiteral("text painted in %1 on the palette's %2 (%3)")
                        .arg(pen->name(), QString::fromLatin1(QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(*role)),
                             under.name()));
          break;
        }
        continue;
      }
      // A ground of a colour worked out when painting (a layer's colour) cannot be judged here.
      if (backSeen && !back) continue;
      if (!back) back = paper;
      if (pen && !back)
        report(i, QStringLiteral("text painted in %1 on the palette's surface").arg(pen->name()));
      else if (pen && back && contrast(*pen, *back) < kLeast)
        report(i, QStringLiteral("text painted in %1 on %2").arg(pen->name(), back->name()));
    }
    // A cell's fixed text colour on the palette's ground, unless the cell's ground is given too.
    if (line.contains(QLatin1String("->setForeground(")))
      if (const auto text = fixedColour(line.mid(line.indexOf(QLatin1String("->setForeground("))), constants)) {
        std::optional<QColor> back;
        for (int j = std::max(0, i - 3); j < std::min<int>(lines.size(), i + 4); ++j)
          if (lines.at(j).contains(QLatin1String("->setBackground("))) back = fixedColour(lines.at(j), constants);
        if (!back || contrast(*text, *back) < kLeast)
          report(i, QStringLiteral("a cell's text in %1 on %2").arg(text->name(), back ? back->name() : QStringLiteral("the palette's ground")));
      }
    // A cell's fixed ground under the palette's text, unless the cell's text is given a colour too.
    if (line.contains(QLatin1String("->setBackground(")))
      if (const auto back = fixedColour(line.mid(line.indexOf(QLatin1String("->setBackground("))), constants)) {
        std::optional<QColor> text;
        for (int j = std::max(0, i - 3); j < std::min<int>(lines.size(), i + 4); ++j)
          if (lines.at(j).contains(QLatin1String("->setForeground("))) text = fixedColour(lines.at(j), constants);
        if (!text || contrast(*text, *back) < kLeast)
          report(i, QStringLiteral("a cell's ground %1 under %2").arg(back->name(), text ? text->name() : QStringLiteral("the palette's text")));
      }
  }
  return found;
}
QString srcRoot() {
  return QDir(testDataDir() + QStringLiteral("/../../src")).canonicalPath();
}

// Reads every source file under src/, each with its path from there; returns how many it read.
int forEachSource(const std::function<void(const QString& relative, QFile& file)>& read) {
  const QString root = srcRoot();
  int files = 0;
  QDirIterator it(root, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    ++files;
    read(QDir(root).relativeFilePath(file.fileName()), file);
  }
  return files;
}

}  // namespace

TEST(Contrast, TheMeasureItself) {
  EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrast(Qt::white, Qt::white), 1.0, 1e-9);
  // The dark blue links the dark style used to show: well below the least.
  EXPECT_LT(contrast(QColor(0x00, 0x00, 0xee), QColor(0x3c, 0x43, 0x50)), 1.5);
}

// Every text colour with a meaning, on every surface text lies on, in the program's style; the
// warning and good-news colours in a light palette too (Qt's own link colours there are not ours).
TEST(Contrast, LinksAndWarningsOnTheSurfaces) {
  const struct {
    const char* name;
    QPalette palette;
    bool ours;
  } kPalettes[] = {{"the program's style", smokeyQuartzKamriPalette(), true},
                   {"a light palette", QPalette(QColor(0xef, 0xef, 0xef)), false}};
  for (const auto& p : kPalettes) {
    SCOPED_TRACE(p.name);
    const struct {
      const char* what;
      QColor colour;
    } kTexts[] = {{"text", p.palette.color(QPalette::Text)},
                  {"window text", p.palette.color(QPalette::WindowText)},
                  {"link", p.palette.color(QPalette::Link)},
                  {"visited link", p.palette.color(QPalette::LinkVisited)},
                  {"warning", warningTextColour(p.palette)},
                  {"caution", cautionTextColour(p.palette)},
                  {"good news", goodTextColour(p.palette)}};
    const QSet<QRgb> styles = {warningTextColour(p.palette).rgb(), cautionTextColour(p.palette).rgb(),
                               goodTextColour(p.palette).rgb()};
    for (const auto& t : kTexts) {
      if (!p.ours && !styles.contains(t.colour.rgb())) continue;
      for (const QPalette::ColorRole ground : {QPalette::Window, QPalette::Base, QPalette::AlternateBase}) {
        const QColor back = p.palette.color(ground);
        EXPECT_GE(contrast(t.colour, back), kLeast) << t.what << ": " << describe(t.colour, back);
      }
    }
    // A cell marked good keeps the palette's text and links readable on it.
    const QColor marked = goodGroundColour(p.palette);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Link}) {
      if (!p.ours && role == QPalette::Link) continue;
      const QColor text = p.palette.color(role);
      EXPECT_GE(contrast(text, marked), kLeast) << "on a cell marked good: " << describe(text, marked);
    }
    // Selected rows and menu entries.
    if (p.ours) {
      const QColor text = p.palette.color(QPalette::HighlightedText), back = p.palette.color(QPalette::Highlight);
      EXPECT_GE(contrast(text, back), kLeast) << "selection: " << describe(text, back);
    }
    // Rich text of model code names its colours by meaning; the style gives them.
    EXPECT_EQ(withStyleColours(QStringLiteral("<font color=\"warning\">a</font><font color=\"LINK\">b</font>"), p.palette),
              QStringLiteral("<font color=\"%1\">a</font><font color=\"%2\">b</font>")
                  .arg(warningTextColour(p.palette).name(), p.palette.color(QPalette::Link).name()));
    EXPECT_EQ(warningStyleSheet(p.palette, QStringLiteral("font-weight: bold;")),
              QStringLiteral("color: %1; font-weight: bold;").arg(warningTextColour(p.palette).name()));
  }
}

// The ODB++ overview's rows that are not board layers: their colour reads on the tree.
TEST(Contrast, OdbOverviewRowsThatAreNotBoardLayers) {
  QTreeWidget tree;
  tree.setPalette(smokeyQuartzKamriPalette());
  tree.setColumnCount(3);
  TODBOverviewRow documentation;
  documentation.text = QStringLiteral("Documentation");
  documentation.notBoard = true;
  odbPopulateMatrix({documentation}, tree);
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  const QColor text = tree.topLevelItem(0)->foreground(0).color();
  const QColor back = tree.palette().color(QPalette::Base);
  EXPECT_GE(contrast(text, back), kLeast) << describe(text, back);
}

// No text is given a fixed blue or red: such a colour reads on one style and not the other. Links
// take the palette's Link colour, warnings warningTextColour.
TEST(Contrast, NoFixedBlueOrRedText) {
  static const QRegularExpression fixed(
      QStringLiteral("setForeground\\([^;]*(Qt::(blue|darkBlue|red|darkRed|darkGreen)|QColor\\(\\s*"
                     "0x00,\\s*0x(00,\\s*0xEE|80,\\s*0x00))|"
                     "QPalette::(Window)?Text,[^;]*Qt::red"));
  QStringList found;
  const int files = forEachSource([&](const QString& relative, QFile& file) {
    QTextStream in(&file);
    for (int line = 1; !in.atEnd(); ++line)
      if (fixed.match(in.readLine()).hasMatch())
        found << QStringLiteral("%1:%2").arg(relative).arg(line);
  });
  ASSERT_GT(files, 100) << srcRoot().toStdString();
  EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
  // The pattern finds what it is meant to find.
  EXPECT_TRUE(fixed.match(QStringLiteral("item->setForeground(c, QBrush(Qt::blue));")).hasMatch());
  EXPECT_TRUE(fixed.match(QStringLiteral("node->setForeground(7, QColor(0x00, 0x00, 0xEE));")).hasMatch());
}

// The scan finds each kind of fixed text colour, and lets the style's colours, a fixed ground with
// text that stands out from it, and colours that are not text pass.
TEST(Contrast, FixedTextColoursFound) {
  const struct {
    const char* code;
    int found;
  } kCases[] = {
      {R"(lbl->setStyleSheet(QStringLiteral("color: #c00000;"));)", 1},
      {R"(lbl->setStyleSheet(u"QLabel { color: red; font-weight: bold; }"_s);)", 1},
      {R"(l = new QLabel(u"<b><font color=\"#c00000\">ON HOLD</font></b>"_s);)", 1},
      {R"(return QStringLiteral("<p><font color=\"blue\">") + title;)", 1},
      {R"(t = QStringLiteral("<span style=\"color:#b00000\">x</span>");)", 1},
      {"void Bars::paint() {\n  QPainter p(this);\n  p.setPen(Qt::white);\n  p.drawText(r, text);\n}", 1},
      {"void Bars::paint() {\n  p.fillRect(r, QColor(0xA6, 0xCA, 0xF0));\n  p.setPen(QPen(Qt::white, 1));\n"
       "  p.drawText(r, t);\n}",
       1},
      {"const QColor kSky(0xA6, 0xCA, 0xF0);\nvoid f() {\n  item->setBackground(4, kSky);\n}", 1},
      {"void f() {\n  item->setForeground(4, palette().color(QPalette::Link));\n  item->setBackground(4, QColor(204, "
       "255, 204));\n}",
       1},
      // what passes
      {R"(lbl->setStyleSheet(warningStyleSheet(palette(), QStringLiteral("font-weight: bold;")));)", 0},
      {R"(lbl->setText(QStringLiteral("<font color=\"warning\">x</font>"));)", 0},
      {R"(w->setStyleSheet(QStringLiteral("QFrame { background-color: #ffffff; border-color: red; }"));)", 0},
      {"void Icon::draw() {\n  img.fill(Qt::white);\n  p.setPen(Qt::black);\n  p.drawText(r, t);\n}", 0},
      {"void Rows::draw() {\n  p.setPen(palette().color(QPalette::Text));\n  p.drawText(r, t);\n}", 0},
      {"void f() {\n  item->setBackground(0, QColor(0, 128, 0));\n  item->setForeground(0, Qt::white);\n}", 0},
      {"void f() {\n  item->setForeground(c, Qt::gray);\n}", 1},
      {"void f() {\n  item->setForeground(c, warningTextColour(palette()));\n}", 0},
      // painted on a ground the palette gives
      {"void Ruler::paint() {\n  p.fillRect(rect(), palette().window());\n  p.setPen(Qt::black);\n  p.drawText(x, 10, t);\n}", 1},
      {"void Cell::paint() {\n  p.fillRect(r, opt.palette.color(QPalette::Base));\n  p.setPen(Qt::white);\n  p.drawText(r, t);\n}", 1},
      {"void Ruler::paint() {\n  p.fillRect(rect(), palette().window());\n  p.setPen(ink);\n  p.drawText(x, 10, t);\n}", 0},
  };
  // On paper, a red that is too light for white paper is found, a dark red is not.
  EXPECT_EQ(fixedTextColours(QStringLiteral("t = \"<FONT color=\\\"#FF0000\\\">NOTE</FONT>\";"), QColor(Qt::white)).size(), 1);
  EXPECT_EQ(fixedTextColours(QStringLiteral("t = \"<FONT color=\\\"#880000\\\">Note</FONT>\";"), QColor(Qt::white)).size(), 0);
  for (const auto& c : kCases)
    EXPECT_EQ(fixedTextColours(QString::fromUtf8(c.code)).size(), c.found)
        << c.code << "\n" << fixedTextColours(QString::fromUtf8(c.code)).join(u'\n').toStdString();
}

// Text on paper (printed documents, PDF drawings, the packing list for the printer) has white under
// it, not the style's surfaces: its colours are checked against white.
TEST(Contrast, NoFixedTextColourInTheSources) {
  static const QRegularExpression onPaper(QStringLiteral(
      "^(drawings/|browser/PrtPackInfo|pricing/trnPriceQuoteTexts|pricing/trnBusDoc)"));
  QStringList found;
  const int files = forEachSource([&](const QString& relative, QFile& file) {
    const std::optional<QColor> paper =
        onPaper.match(relative).hasMatch() ? std::optional<QColor>(Qt::white) : std::nullopt;
    for (const QString& f : fixedTextColours(QString::fromUtf8(file.readAll()), paper))
      found << relative + u':' + f;
  });
  ASSERT_GT(files, 100) << srcRoot().toStdString();
  EXPECT_TRUE(found.isEmpty()) << found.size() << " fixed text colour(s):\n" << found.join(QLatin1Char('\n')).toStdString();
}
