// The extended (percent) commands of the main reader: format, apertures, macros, layers and
// polarity.

#include "qel/QelData.h"
#include "qel/QelInParser.h"
#include "qel/QelInParserApertures.h"
#include "qel/QelShapes.h"

#include <cmath>

// Sorts each extended statement by its first characters and hands it to the handler for its code.
// Formats go to fFormat, apertures to the layout's shapes, macro texts to fMacros, and names and
// polarity to the last set of the current layer. Order matters: an aperture is converted with the
// format in force at that moment and finds only macros already stored, and a macro's body lines
// are added to the macro started last. Unsupported codes are reported and skipped, while malformed
// definitions throw.
void TQelInParser::ParseExtended(const QString& statement) {
  const QString text = statement;
  if (text.isEmpty() || text == QLatin1String("AD") || text == QLatin1String("%")) return;
  // Inside a region nothing but the report changes, so format, apertures and polarity stay fixed
  // until the region ends.
  if (fRegion) {
    fReport.add(QStringLiteral("Extended command encountered within region statement ignored: ") +
                text);
    return;
  }
  const QChar first = text.at(0);
  // Macro body lines have no two-letter code, so they must be caught before the code is cut off.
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
    // A negative image is only warned about; the layer is still read as positive.
    if (text.contains(QLatin1String("IPNEG")))
      fWarning.add(QStringLiteral("Image polarity is negative"));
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

// Builds the shape from the statement, checks that it can serve as a tool on a mechanical layer,
// and hands its ownership to the layout.
void TQelInParser::defineAperture(const QString& statement) {
  std::unique_ptr<TQelShape> shape;
  try {
    TApertureDef def(statement, fFormat, fIsMech);
    // The equals sign makes the match exact: template "RING" does not pick up a macro stored as
    // "RING2=...". The first match wins, so an earlier macro of the same name takes precedence.
    const QString prefix = def.Template + QLatin1Char('=');
    for (const QString& macro : fMacros)
      if (macro.startsWith(prefix)) {
        def.Macro = macro.mid(prefix.size());
        break;
      }
    shape = def.GetShape();
  } catch (const Exception& e) {
    // The statement is added to the message so that the user can find the definition that failed.
    rethrowWithMessage(e.Message() + QStringLiteral(" in block: ") + statement);
  }
  // On a mechanical layer only drill tools and ovals pass; an oval stands for a slot.
  if (fIsMech && !dynamic_cast<TQelShDrillTool*>(shape.get())) {
    const auto* rect = dynamic_cast<TQelShRect*>(shape.get());
    if (!rect || rect->Style() != ShOval)
      throw EParserException(QStringLiteral("Invalid drill tool aperture encountered: ") +
                             statement);
  }
  ApplyAttributes(*shape);
  fLayOut->AddShape(std::move(shape));
}

// Stores a macro as "name=body", the form defineAperture searches for. "AMRING*1,1,0.5" is stored
// as "RING=1,1,0.5*"; without a star the body starts empty and continueMacro fills it.
void TQelInParser::startMacro(const QString& statement) {
  const QString rest = statement.mid(2);
  const qsizetype star = rest.indexOf(QLatin1Char('*'));
  const QString name = star < 0 ? rest : rest.left(star);
  QString body = star < 0 ? QString() : rest.mid(star + 1);
  // Each body line ends with a star, so that a line added later does not run into the previous
  // one.
  if (!body.isEmpty() && !body.endsWith(QLatin1Char('*'))) body += QLatin1Char('*');
  fMacros.append(name + QLatin1Char('=') + body);
}

void TQelInParser::continueMacro(const QString& statement) {
  if (fMacros.isEmpty())
    throw EParserException(QStringLiteral("Macro block encountered without macro name: ") +
                           statement);
  // A line starting with "0 " is a macro comment in Gerber, the one kind of line here that holds
  // free text and may contain escapes.
  const QString line =
      statement.startsWith(QLatin1String("0 ")) ? DecodeEscapes(statement) : statement;
  fMacros.last() += line + QLatin1Char('*');
}

// Names the last set in place if it is still empty or already has this name apart from case.
// Otherwise a new set starts, so features already drawn keep their old name.
void TQelInParser::setLayerName(const QString& statement) {
  const QString name = DecodeEscapes(statement.mid(2));
  TQelSetItem* last = fLayCurr->FSets.IsEmpty() ? nullptr : fLayCurr->LastSet();
  if (!last) {
    fLayCurr->FSets.Add(std::make_unique<TQelSetItem>(0, name));
  } else if (last->FeatureCount() > 0 && last->Name().compare(name, Qt::CaseInsensitive) != 0) {
    // The new set takes over the colour, because a name change must not change the polarity.
    fLayCurr->FSets.Add(std::make_unique<TQelSetItem>(last->Color(), name));
  } else {
    last->SetName(name);
  }
}

// "LPC" selects the clear colour; any other ending means dark, colour 0.
void TQelInParser::setPolarity(const QString& statement) {
  fClear = statement.endsWith(QLatin1Char('C'));
  const int32_t color = fClear ? QelClearColor : 0;
  TQelSetItem* last = fLayCurr->FSets.IsEmpty() ? nullptr : fLayCurr->LastSet();
  // A set that already holds features of the other colour is left alone, since recolouring it
  // would change what is drawn. An empty set is simply recoloured, which avoids leaving empty sets
  // behind.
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

// One pass over the text: replacing every spelling of each escape in turn would scan the whole
// text once per escape, which a long comment full of escapes turns into minutes.
QString TQelInParser::DecodeEscapes(const QString& text) const {
  if (!text.contains(QLatin1Char('\\'))) return text;
  auto isHex = [](QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
  };
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char('\\') && i + 5 < text.size() &&
        text.at(i + 1).toLower() == QLatin1Char('u') && isHex(text.at(i + 2)) &&
        isHex(text.at(i + 3)) && isHex(text.at(i + 4)) && isHex(text.at(i + 5))) {
      result += QChar(char16_t(text.mid(i + 2, 4).toUInt(nullptr, 16)));
      // Five here and one from the loop step over the whole escape.
      i += 5;
    } else {
      result += text.at(i);
    }
  }
  return result;
}

TQelShape* TQelInParser::TransformShape(TQelShape* aperture) {
  if (!aperture) return aperture;
  if (std::abs(fRotate) <= 0.1f && std::abs(fScale - 1) <= 0.0001f && !fMirrorX && !fMirrorY)
    return aperture;
  std::unique_ptr<TQelShape> copy = aperture->Clone(0, false);
  copy->SetTag(0);
  // Mirroring must stay ahead of the rotation: after a single mirror, a turn by r equals a turn by
  // -r before it, so swapping them would turn the shape the other way.
  if (fMirrorX) copy->Mirror(true);
  if (fMirrorY) copy->Mirror(false);
  if (std::abs(fRotate) > 0.1f) copy->Rotate(fRotate);
  if (std::abs(fScale - 1) > 0.0001f) copy->Scale(fScale);
  return fLayOut->FShapes.GetOrAddShape(std::move(copy));
}
