// The extended (percent) commands of the main reader: format, apertures, macros, layers and
// polarity.

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "readers/QelInParser.h"
#include "readers/QelInParserApertures.h"

#include <cmath>

// Routes one percent command by its first two letters. Text starting with a digit or $ is caught
// before that, since it continues the macro opened last. Macros gather in fMacros as name=body
// strings, where a later AD command looks up its template, so a macro must be read before the
// aperture that uses it. LN and LP work on the sets of the current layer. Within a region,
// commands are reported and dropped.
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
    // Spelt right, as every text of the report people read (the spelling check holds them).
    fReport.add(QStringLiteral("Deprecated extended command ignored: ") + text);
  } else if (code == QLatin1String("IN")) {
    fLayOut->SetName(DecodeEscapes(text.mid(2)));  // image name
  } else if (code == QLatin1String("IP")) {
    if (text.contains(QLatin1String("IPNEG")))
      fWarning.add(QStringLiteral("Image polarity is negative"));
  } else if (code == QLatin1String("LN")) {
    setLayerName(text);
  } else if (code == QLatin1String("LP")) {
    setPolarity(text);
  } else if (code == QLatin1String("TA") || code == QLatin1String("TO") ||
             code == QLatin1String("TD") || code == QLatin1String("TF")) {
    ParseAttribute(text);
  } else if (code == QLatin1String("AB") || code == QLatin1String("SR")) {
    parseBlockStatement(text);
  } else if (code == QLatin1String("LM") || code == QLatin1String("LR") ||
             code == QLatin1String("LS")) {
    parseLoadStatement(text);
  } else {
    fReport.add(QStringLiteral("Unknown extended command ignored: ") + text);
  }
}

void TQelInParser::defineAperture(const QString& statement) {
  std::unique_ptr<TQelShape> shape;
  try {
    TApertureDef def(statement, fFormat, fIsMech);
    // The = in the prefix makes the whole name count: template BOX matches BOX=... but not
    // BOX2=.... If a name was defined twice, the first entry wins.
    const QString prefix = def.Template + QLatin1Char('=');
    for (const QString& macro : fMacros)
      if (macro.startsWith(prefix)) {
        def.Macro = macro.mid(prefix.size());
        break;
      }
    shape = def.GetShape();
  } catch (const Exception& e) {
    rethrowWithMessage(e.Message() + QStringLiteral(" in block: ") + statement);
  }
  // With fIsMech set, only a drill tool or a rectangle of style ShOval passes; other shapes throw
  // before reaching the layout.
  if (fIsMech && !dynamic_cast<TQelShDrillTool*>(shape.get())) {
    const auto* rect = dynamic_cast<TQelShRect*>(shape.get());
    if (!rect || rect->Style() != ShOval)
      throw EParserException(QStringLiteral("Invalid drill tool aperture encountered: ") +
                             statement);
  }
  // Attributes go on first, because the move below leaves shape empty.
  ApplyAttributes(*shape);
  fLayOut->AddShape(std::move(shape));
}

// AMBOX*21,1,1 is stored as BOX=21,1,1* and AMBOX alone as BOX=. A non-empty body ends with an
// asterisk, so continueMacro can append its block directly.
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
  // Only macro comments, which start with 0 and a space, have their escapes decoded; other blocks
  // are kept as written.
  const QString line =
      statement.startsWith(QLatin1String("0 ")) ? DecodeEscapes(statement) : statement;
  fMacros.last() += line + QLatin1Char('*');
}

// A set without features is simply renamed, so two LN commands in a row leave one set with the
// second name. Once it has features, a different name opens a new set in the same color; a change
// of case only respells the old one.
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

// On a layer without sets this creates one, colored QelClearColor for LPC and 0 for LPD; otherwise
// followPolarity handles the change.
void TQelInParser::setPolarity(const QString& statement) {
  fClear = statement.endsWith(QLatin1Char('C'));
  if (fLayCurr->FSets.IsEmpty())
    fLayCurr->AddSetItem(fClear ? QelClearColor : 0);
  else
    followPolarity(*fLayCurr);
}
