#include "cadreaders/QelODBSymbols.h"

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "cadreaders/QelODBCommon.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <numbers>

namespace {

struct Unsupported {
  const char* prefix;
  const char* text;
};

// Standard names this reader has no shape for, with the text of their failure. Checked in the
// table's place among the supported names, since several share a beginning ("s_" before "s").
[[noreturn]] void unsupported(const char* text, const QString& line) {
  odbFail(QString::fromLatin1(text) + QStringLiteral(": ") + line);
}

class SymbolParser {
public:
  SymbolParser(const QString& line, bool metric, bool mechanical)
      : fLine(line), fMechanical(mechanical) {
    const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    fName = f.size() > 1 ? f[1] : QString();
    fMetric = f.size() > 2 ? f[2].compare(QLatin1String("M"), Qt::CaseInsensitive) == 0 : metric;
    fLower = fName.toLower();
  }

  const QString& name() const { return fName; }
  std::unique_ptr<TQelShape> parse();

private:
  bool starts(const char* prefix) const { return fLower.startsWith(QLatin1String(prefix)); }
  // The name without every occurrence of prefix, split at "x".
  QStringList params(const char* prefix) const {
    QString rest = fName;
    rest.remove(QLatin1String(prefix), Qt::CaseInsensitive);
    return rest.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
  }
  QStringList needParams(const char* prefix, qsizetype count) const {
    QStringList p = params(prefix);
    if (p.size() < count) unsupported("Unrecognized symbol definition", fLine);
    return p;
  }
  int32_t size(const QString& s) const { return odbSymbolSize(s, fMetric); }
  std::unique_ptr<TQelShape> rect();
  std::unique_ptr<TQelShape> roundedThermal();

  QString fLine;
  QString fName;
  QString fLower;
  bool fMetric = false;
  bool fMechanical = false;
};

std::unique_ptr<TQelShape> SymbolParser::rect() {
  const QStringList p = needParams("rect", 2);
  const int32_t w = size(p[0]), h = size(p[1]);
  if (p.size() == 2) return std::make_unique<TQelShRect>(w, h, ShRect, 0.0F);
  const QString& c = p[2];
  if (c.isEmpty()) unsupported("Unrecognized symbol definition", fLine);
  const TQelShapeEnum style = c.startsWith(QLatin1Char('c'), Qt::CaseInsensitive) ? ShChamfer : ShRound;
  const int32_t cut = size(c.mid(1));
  bool ne = true, nw = true, sw = true, se = true;
  if (p.size() > 3) {
    ne = p[3].contains(QLatin1Char('1'));
    nw = p[3].contains(QLatin1Char('2'));
    sw = p[3].contains(QLatin1Char('3'));
    se = p[3].contains(QLatin1Char('4'));
  }
  return std::make_unique<TQelShRounded>(w, h, cut, style, 0.0F, sw, se, ne, nw);
}

// A thermal with rounded ring ends: the thermal itself, its spokes widened by the ring width, and
// rows of round pads of the ring width beside each spoke opening.
std::unique_ptr<TQelShape> SymbolParser::roundedThermal() {
  const QStringList p = needParams("thr", 5);
  const int32_t od = size(p[0]), id = size(p[1]), gap = size(p[4]);
  const float a0 = static_cast<float>(StrToFloat(p[2]));
  bool ok = false;
  int n = p[3].toInt(&ok);
  if (!ok || n <= 0) n = 4;
  const int32_t w = (od - id) / 2;
  auto user = std::make_unique<TQelShUserShape>();
  user->AddShape(std::make_unique<TQelShThermal>(od, id, gap + w, n, ShRound, a0), 0, 0, true);
  const int32_t rm = (id + w) / 2;
  if (w <= 0 || rm <= 0) return user;
  const float u = 2.0F * std::numbers::pi_v<float> * static_cast<float>(rm) / 360.0F;
  const float h = (static_cast<float>(w) / 2.0F) / u;
  const float s = 0.4F * h;
  const float a1 = (static_cast<float>(gap) / 2.0F) / u + h + (static_cast<float>(w) / static_cast<float>(rm) / 8.0F) * h;
  const float a2 = (static_cast<float>(gap) / 2.0F) / u + 2.0F * h;
  for (int k = 0; k < n; ++k) {
    const float ak = a0 + static_cast<float>(k) * 360.0F / static_cast<float>(n);
    for (float a = a1; a <= a2 && s > 0; a += s) {
      for (const float dir : {ak - a, ak + a}) {
        TQelPoint at(0, 0);
        at.Move(rm, dir);
        user->AddShape(std::make_unique<TQelShBasic>(w, ShRound, 0.0F), at.X, at.Y, true);
      }
    }
  }
  return user;
}

std::unique_ptr<TQelShape> SymbolParser::parse() {
  if (starts("rect")) return rect();
  if (starts("rc")) unsupported("Rect thermal shape not yet supported", fLine);
  if (starts("r")) {
    const int32_t d = size(fName.mid(1));
    if (fMechanical) return std::make_unique<TQelShDrillTool>(d, false);
    return std::make_unique<TQelShBasic>(d, ShRound, 0.0F);
  }
  if (starts("s_")) unsupported("Square thermal shape not yet supported", fLine);
  if (starts("sr")) unsupported("SR thermal shape not yet supported", fLine);
  if (starts("smd")) unsupported("smd shape not yet supported", fLine);
  if (starts("s")) return std::make_unique<TQelShBasic>(size(fName.mid(1)), ShSquare, 0.0F);
  if (starts("oval_h")) unsupported("Half oval shape not yet supported", fLine);
  if (starts("oval")) {
    const QStringList p = needParams("oval", 2);
    const int32_t w = size(p[0]), h = size(p[1]);
    if (w < h) return std::make_unique<TQelShRect>(h, w, ShOval, 90.0F);
    return std::make_unique<TQelShRect>(w, h, ShOval, 0.0F);
  }
  if (starts("di")) {
    const QStringList p = needParams("di", 2);
    return std::make_unique<TQelShRect>(size(p[0]), size(p[1]), ShDiamond, 0.0F);
  }
  if (starts("oct")) {
    const QStringList p = needParams("oct", 3);
    return std::make_unique<TQelShRounded>(size(p[0]), size(p[1]), size(p[2]), ShChamfer, 0.0F, true, true, true, true);
  }
  if (starts("donut_rc")) unsupported("Rectangle donut shape not yet supported", fLine);
  if (starts("donut_r")) {
    const QStringList p = needParams("donut_r", 2);
    return std::make_unique<TQelShDonut>(size(p[0]), size(p[1]), ShRound, 0.0F);
  }
  if (starts("donut_sr")) unsupported("Square/round donut shape not yet supported", fLine);
  if (starts("donut_s")) {
    const QStringList p = needParams("donut_s", 2);
    if (p.size() > 2) unsupported("Rounded square donut shape not yet supported", fLine);
    return std::make_unique<TQelShDonut>(size(p[0]), size(p[1]), ShSquare, 0.0F);
  }
  if (starts("donut_o")) unsupported("Complex donut shape not yet supported", fLine);
  if (starts("hex")) unsupported("Hexagon shape not yet supported", fLine);
  if (starts("bf")) unsupported("Butterfly shape not yet supported", fLine);
  if (starts("tri")) {
    const QStringList p = needParams("tri", 2);
    return std::make_unique<TQelShRect>(size(p[0]), size(p[1]), ShTriangle, 0.0F);
  }
  if (starts("ths")) {
    const QStringList p = needParams("ths", 5);
    bool ok = false;
    int n = p[3].toInt(&ok);
    if (!ok) n = 4;
    return std::make_unique<TQelShThermal>(size(p[0]), size(p[1]), size(p[4]), n, ShRound,
                                           static_cast<float>(StrToFloat(p[2])));
  }
  if (starts("thr")) return roundedThermal();
  if (starts("th")) unsupported("Round thermal shape not yet supported", fLine);
  if (starts("o_")) unsupported("Oval thermal shape not yet supported", fLine);
  if (starts("el")) {
    const QStringList p = needParams("el", 2);
    return std::make_unique<TQelShRect>(size(p[0]), size(p[1]), ShEllipse, 0.0F);
  }
  if (starts("moire")) unsupported("Moire shape not yet supported", fLine);
  if (starts("hole")) unsupported("Hole shape not yet supported", fLine);
  if (starts("null")) unsupported("Null shape not yet supported", fLine);
  unsupported("Unrecognized symbol definition", fLine);
}

}  // namespace

std::unique_ptr<TQelShape> odbParseSymbol(const QString& line, bool metric, bool mechanical, const TQelListShape* userSymbols) {
  SymbolParser parser(line, metric, mechanical);
  const QString tagText = line.section(QLatin1Char(' '), 0, 0).mid(1);
  bool ok = false;
  const int32_t tag = tagText.toInt(&ok);
  if (!line.startsWith(QLatin1Char('$')) || !ok || parser.name().isEmpty())
    unsupported("Unrecognized symbol definition", line);
  std::unique_ptr<TQelShape> shape;
  if (userSymbols) {
    if (const TQelShape* user = userSymbols->GetItemByName(parser.name().toLower())) {
      shape = user->Clone(0.0F, false);
      shape->SetName(user->Name());
    }
  }
  if (!shape) shape = parser.parse();
  shape->SetTag(tag);
  return shape;
}

QString odbUserSymbolName(const QString& memberPath) {
  const QString lower = memberPath.toLower();
  for (const QChar delim : {QLatin1Char('/'), QLatin1Char('\\')}) {
    const QString head = QStringLiteral("symbols") + delim;
    const QString tail = delim + QStringLiteral("features");
    const qsizetype at = lower.lastIndexOf(head);
    if (at < 0 || (at > 0 && lower[at - 1] != delim)) continue;
    const qsizetype start = at + head.size();
    const qsizetype end = lower.indexOf(tail, start);
    if (end <= start) continue;
    const QString after = lower.mid(end + tail.size());
    if (!after.isEmpty() && after != QLatin1String(".z")) continue;
    // Cut from the lower-cased path, so upper-case folders give the same names as lower-case ones.
    return lower.mid(start, end - start);
  }
  return {};
}
