// The extended (percent) commands of the main reader: format, apertures, macros, layers and
// polarity.

#include "qel/QelInParser.h"

#include "qel/QelData.h"
#include "qel/QelInParserApertures.h"
#include "qel/QelShapes.h"

void TQelInParser::ParseExtended(const QString& statement) {
  const QString text = statement;
  if (text.isEmpty() || text == QLatin1String("AD") || text == QLatin1String("%")) return;
  if (fRegion) {
    fReport.add(QStringLiteral("Extended command encountered within region statement ignored: ") +
                text);
    return;
  }
  const QChar first = text.at(0);
  if (first == QLatin1Char('$') || first.isDigit()) {
    continueMacro(text);
    return;
  }
  const QString code = text.left(2);
  static const QStringList kDeprecated = {
      QStringLiteral("AS"), QStringLiteral("IC"), QStringLiteral("IF"), QStringLiteral("IJ"),
      QStringLiteral("IO"), QStringLiteral("IR"), QStringLiteral("KO"), QStringLiteral("MI"),
      QStringLiteral("OF"), QStringLiteral("PF"), QStringLiteral("SF")};
  if (code == QLatin1String("FS") || code == QLatin1String("MO")) {
    fFormat.ApplyCommand(text);  // format and unit
  } else if (code == QLatin1String("AD")) {
    defineAperture(text);
  } else if (code == QLatin1String("AM")) {
    startMacro(text);
  } else if (kDeprecated.contains(code)) {
    fReport.add(QStringLiteral("Depracated extended command ignored: ") + text);
  } else if (code == QLatin1String("IN")) {
    fLayOut->SetName(DecodeEscapes(text.mid(2)));  // image name
  } else if (code == QLatin1String("IP")) {
    if (text.contains(QLatin1String("IPNEG"))) fWarning.add(QStringLiteral("Image polarity is negative"));
  } else if (code == QLatin1String("LN")) {
    setLayerName(text);
  } else if (code == QLatin1String("LP")) {
    setPolarity(text);
  } else if (code == QLatin1String("TA") || code == QLatin1String("TO") ||
             code == QLatin1String("TD") || code == QLatin1String("TF")) {
    // X2 attributes: not read yet; they change no geometry.
  } else if (code == QLatin1String("AB") || code == QLatin1String("SR") ||
             code == QLatin1String("LM") || code == QLatin1String("LR") ||
             code == QLatin1String("LS")) {
    unsupportedExtended(text);  // blocks, step-and-repeat and load transforms
  } else {
    fReport.add(QStringLiteral("Unknown extended command ignored: ") + text);
  }
}

// Blocks, step-and-repeat and load transforms are not read yet: the report says so instead of
// the layer silently missing their copies.
void TQelInParser::unsupportedExtended(const QString& statement) {
  fReport.add(QStringLiteral("Unknown extended command ignored: ") + statement);
}

void TQelInParser::defineAperture(const QString& statement) {
  std::unique_ptr<TQelShape> shape;
  try {
    TApertureDef def(statement, fFormat, fIsMech);
    shape = def.GetShape();
  } catch (const Exception& e) {
    rethrowWithMessage(e.Message() + QStringLiteral(" in block: ") + statement);
  }
  if (!shape) {
    // A macro instance: macro apertures are not built yet.
    unsupportedExtended(statement);
    return;
  }
  if (fIsMech && !dynamic_cast<TQelShDrillTool*>(shape.get())) {
    const auto* rect = dynamic_cast<TQelShRect*>(shape.get());
    if (!rect || rect->Style() != ShOval)
      throw EParserException(QStringLiteral("Invalid drill tool aperture encountered: ") + statement);
  }
  ApplyAttributes(*shape);
  fLayOut->AddShape(std::move(shape));
}

void TQelInParser::startMacro(const QString& statement) {
  const QString rest = statement.mid(2);
  const qsizetype star = rest.indexOf(QLatin1Char('*'));
  const QString name = star < 0 ? rest : rest.left(star);
  QString body = star < 0 ? QString() : rest.mid(star + 1);
  if (!body.isEmpty() && !body.endsWith(QLatin1Char('*'))) body += QLatin1Char('*');
  fMacros.append(name + QLatin1Char('=') + body);
}

void TQelInParser::continueMacro(const QString& statement) {
  if (fMacros.isEmpty())
    throw EParserException(QStringLiteral("Macro block encountered without macro name: ") +
                           statement);
  const QString line =
      statement.startsWith(QLatin1String("0 ")) ? DecodeEscapes(statement) : statement;
  fMacros.last() += line + QLatin1Char('*');
}

void TQelInParser::setLayerName(const QString& statement) {
  const QString name = DecodeEscapes(statement.mid(2));
  TQelSetItem* last = fLayCurr->FSets.IsEmpty() ? nullptr : fLayCurr->LastSet();
  if (!last) {
    fLayCurr->FSets.Add(std::make_unique<TQelSetItem>(0, name));
  } else if (last->FeatureCount() > 0 && last->Name().compare(name, Qt::CaseInsensitive) != 0) {
    fLayCurr->FSets.Add(std::make_unique<TQelSetItem>(last->Color(), name));
  } else {
    last->SetName(name);
  }
}

void TQelInParser::setPolarity(const QString& statement) {
  fClear = statement.endsWith(QLatin1Char('C'));
  const int32_t color = fClear ? QelClearColor : 0;
  TQelSetItem* last = fLayCurr->FSets.IsEmpty() ? nullptr : fLayCurr->LastSet();
  if (!last || (last->FeatureCount() > 0 && last->Color() != color))
    fLayCurr->AddSetItem(color);
  else
    last->SetColor(color);
}

// ---------------------------------------------------------------------------------------------
// Attributes and load transforms.

void TQelInParser::ApplyAttributes(TQelObject& object) {
  (void)object;  // no attributes are read yet, so there is nothing to copy
}

QString TQelInParser::DecodeEscapes(const QString& text) const {
  if (!text.contains(QLatin1Char('\\'))) return text;
  QString result = text;
  qsizetype from = 0;
  while (true) {
    const qsizetype i = result.indexOf(QLatin1Char('\\'), from);
    if (i < 0 || i + 6 > result.size()) break;
    from = i + 1;
    if (result.at(i + 1).toLower() != QLatin1Char('u')) continue;
    bool ok = false;
    const QString hex = result.mid(i + 2, 4);
    const uint code = hex.toUInt(&ok, 16);
    if (!ok || hex.startsWith(QLatin1Char('+')) || hex.startsWith(QLatin1Char('-'))) continue;
    // Every spelling of this escape goes at once.
    result.replace(result.mid(i, 6), QString(QChar(char16_t(code))), Qt::CaseInsensitive);
    from = i + 1;
  }
  return result;
}

TQelShape* TQelInParser::TransformShape(TQelShape* aperture) {
  if (!aperture) return aperture;
  if (std::abs(fRotate) <= 0.1f && std::abs(fScale - 1) <= 0.0001f && !fMirrorX && !fMirrorY)
    return aperture;
  std::unique_ptr<TQelShape> copy = aperture->Clone(0, false);
  copy->SetTag(0);
  if (fMirrorX) copy->Mirror(true);
  if (fMirrorY) copy->Mirror(false);
  if (std::abs(fRotate) > 0.1f) copy->Rotate(fRotate);
  if (std::abs(fScale - 1) > 0.0001f) copy->Scale(fScale);
  return fLayOut->FShapes.GetOrAddShape(std::move(copy));
}
