/*
 * Turns one board layer into the text of a manufacturing file, either collected in memory or sent
 * to a device as it is made. Both routes first check that the layer can be written, then run one
 * writer object that branches to the Gerber or the drill body. The Gerber bodies go through small
 * output operations that remember the plotter's state (point, aperture, mode, polarity, region),
 * so each call depends on the ones before it. Pick-and-place text takes a separate path at the
 * end: a free function that builds the whole text without a writer object.
 */
#include "writers/QelOutParser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelXYRUnit.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/NumberFormat.h"
#include "writers/QelOutParserApertures.h"

#include <QBuffer>
#include <QDateTime>

#include <algorithm>

namespace {

// Plain integers in model units, with no decimal point or padding: (1500000, -20) gives
// "X1500000Y-20".
QString coordinates(TQelPoint p) {
  return QLatin1Char('X') + QString::number(p.X) + QLatin1Char('Y') + QString::number(p.Y);
}

}  // namespace

QString ParserFormatName(TParserFormat fmt) {
  switch (fmt) {
    case opfGerber:
      return QStringLiteral("Gerber");
    case opfXNC:
      return QStringLiteral("XNC");
    case opfExcellon:
      return QStringLiteral("Excellon");
    case opfSM:
      return QStringLiteral("Sieb & Meyer");
    case opfDPF:
      return QStringLiteral("DPF");
    case opfPnpMirae:
      return QStringLiteral("Mirae PnP");
    case opfPnpMydata:
      return QStringLiteral("MyData PnP");
    case opfPnpPanasonic:
      return QStringLiteral("Panasonic PnP");
  }
  // Reached only by a value outside the enumeration, as every enumerator returns above.
  return QString();
}

// ISO 8601 with milliseconds and the offset from UTC, "Z" when there is none.
QString isoTimestamp(const QDateTime& now) {
  QString text = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  const int offset = now.offsetFromUtc();
  if (offset == 0) return text + QLatin1Char('Z');
  // The offset is in seconds and its sign is written separately, so the division works on the
  // absolute value: -12600 gives 210 minutes and "-03:30".
  const int minutes = std::abs(offset) / 60;
  text += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
  text += QStringLiteral("%1:%2")
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
  return text;
}

TParserOptions TQelOutParser::GbrOpts(int32_t Fmt, bool KeepSets, bool IgnoreDraws, bool KeepBVUL) {
  TParserOptions opts;
  // Flavour 5 is bits 1 and 4, so X2 and UTF-8 without blocks. A number outside 0 to 7 sets none
  // of the three, but the flags below still apply.
  if (Fmt >= 0 && Fmt <= 7) {
    if (Fmt & 1) opts.Include(opoX2);
    if (Fmt & 2) opts.Include(opoBlocks);
    if (Fmt & 4) opts.Include(opoUTF8);
  }
  if (KeepSets) opts.Include(opoKeepSets);
  if (IgnoreDraws) opts.Include(opoIgnoreDraws);
  if (KeepBVUL) opts.Include(opoKeepBVandUL);
  return opts;
}

TQelOutParser::TQelOutParser(TQelLayerItem* lay,
                             TParserFormat fmt,
                             int32_t laycnt,
                             int32_t dcode,
                             TParserOptions opts,
                             QIODevice* out)
    : fFormat(fmt),
      fIgnoreDraws(opts.Contains(opoIgnoreDraws)),
      fKeepSets(opts.Contains(opoKeepSets)),
      fKeepBvUl(opts.Contains(opoKeepBVandUL)),
      fLayCnt(laycnt),
      fLayer(lay),
      fNext(dcode),
      fOutput(opts.Contains(opoUTF8), out),
      fSortTools(!opts.Contains(opoNoSortTools)),
      fUseAttr(opts.Contains(opoX2)),
      fUseBlocks(opts.Contains(opoBlocks)),
      fUseUTF8(opts.Contains(opoUTF8)) {}

TQelOutParser::~TQelOutParser() = default;

// The format is checked before the layer, so an unsupported format throws even for a null layer.
bool TQelOutParser::writes(const TQelLayerItem* lay, TParserFormat fmt) {
  switch (fmt) {
    case opfGerber:
    case opfXNC:
    case opfExcellon:
    case opfSM:
      break;
    case opfDPF:
    case opfPnpMirae:
    case opfPnpMydata:
    case opfPnpPanasonic:
      throw EQelExportException(QStringLiteral("Export of ") + ParserFormatName(fmt) +
                                QStringLiteral(" format is not yet supported."));
  }
  return lay && lay->SetCount() > 0 && lay->FeatureCount() > 0;
}

// Codes below 10 are refused when an aperture is selected, so Gerber numbering starts at 10 at the
// lowest: 0 becomes 10, while 25 and -1 pass unchanged. Drill formats keep their number as given.
int32_t TQelOutParser::firstDCode(TParserFormat fmt, int32_t d) {
  return fmt == opfGerber && d >= 0 && d < 10 ? 10 : d;
}

void TQelOutParser::write() {
  try {
    if (fFormat == opfGerber)
      writeGerber();
    else
      writeDrill();
  } catch (const EQelExportException& e) {
    // The layer name is put in front here so that the bodies need not know it. Other exception
    // types pass through unchanged.
    throw EQelExportException(QStringLiteral("Unable to generate export file for ") + fLayer->Name() +
                              QStringLiteral(": \r\n") + e.Message());
  }
}

std::unique_ptr<QBuffer> TQelOutParser::ToStream(
    TQelLayerItem* lay, TParserFormat fmt, int32_t laycnt, TParserOptions opts, int32_t d) {
  if (!writes(lay, fmt)) return nullptr;
  TQelOutParser writer(lay, fmt, laycnt, firstDCode(fmt, d), opts);
  writer.write();
  auto stream = std::make_unique<QBuffer>();
  // The data must be set before the buffer is opened, because QBuffer ignores setData while open.
  // Opening then leaves the position at 0.
  stream->setData(writer.fOutput.Take());
  stream->open(QIODevice::ReadWrite);
  return stream;
}

bool TQelOutParser::ToDevice(QIODevice& out,
                             TQelLayerItem* lay,
                             TParserFormat fmt,
                             int32_t laycnt,
                             TParserOptions opts,
                             int32_t d) {
  if (!writes(lay, fmt)) return false;
  TQelOutParser writer(lay, fmt, laycnt, firstDCode(fmt, d), opts, &out);
  writer.write();
  writer.fOutput.Take();  // the rest
  return true;
}

QString TQelOutParser::EscapeAttrValue(const QString& value) {
  if (value.isEmpty()) return value;
  QString s = value.trimmed();
  s.replace(QLatin1Char('\\'), QLatin1String("\\u005C"));
  s.replace(QLatin1Char('*'), QLatin1String("\\u002A"));
  s.replace(QLatin1Char('%'), QLatin1String("\\u0025"));
  s.replace(QLatin1Char(','), QLatin1String("\\u002C"));
  // A line break directly before a separator is dropped with it. Replacing the separator alone
  // first would leave the break behind, and the value would then be taken for a Name=Value list.
  s.replace(QLatin1String("\r\n") + QelFieldSeparator, QLatin1String(","));
  s.replace(QelFieldSeparator, QLatin1Char(','));
  // "R=10", a line break and "C=5" become "R,10,C,5". Without a line break an equals sign stays as
  // it is.
  if (s.contains(QLatin1String("\r\n"))) {  // a Name=Value list
    s.replace(QLatin1Char('='), QLatin1Char(','));
    s.replace(QLatin1String("\r\n"), QLatin1String(","));
  }
  bool high = false;
  bool control = false;
  for (const QChar c : s) {
    high = high || c.unicode() > 126;
    control = control || c.unicode() < 32;
  }
  if (!high && !control) return s;
  // A line break or other control character left in a value would end the command early.
  const bool quote = high && fUseUTF8;
  QString out;
  out.reserve(s.size() + 8);
  for (const QChar c : s) {
    if (c.unicode() < 32 || (c.unicode() > 126 && !quote)) {
      out += QStringLiteral("\\u%1")
                 .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                 .toUpper()
                 .replace(QLatin1String("\\U"), QLatin1String("\\u"));
    } else {
      out += c;
    }
  }
  if (quote) {
    // Kept in the writer, so this conversion also changes state and the method cannot be const.
    fHasUTF8 = true;
    return QLatin1Char('"') + out + QLatin1Char('"');
  }
  return out;
}

// Backslashes and characters above 126 stay as they are; control characters become spaces so the
// comment stays on one line.
QString TQelOutParser::SanitizeComment(const QString& text) {
  QString s = text;
  s.replace(QLatin1Char('*'), QLatin1String("\\u002A"));
  s.replace(QLatin1Char('%'), QLatin1String("\\u0025"));
  for (QChar& c : s) {
    if (c.unicode() < 32) c = QLatin1Char(' ');
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Output operations.

void TQelOutParser::attrLine(const QString& name, const QString& value) {
  if (fFormat != opfGerber) {  // the drill dialects carry attributes in their own comments
    drillAttrLine(name, value);
    return;
  }
  // An empty value leaves out the comma too. Only this Gerber path escapes the value here; the
  // drill path above receives it raw.
  const QString text = value.isEmpty() ? name : name + QLatin1Char(',') + EscapeAttrValue(value);
  if (fUseAttr)
    line(QLatin1Char('%') + text + QLatin1String("*%"));
  else
    line(QLatin1String("G04 #@! ") + text + QLatin1Char('*'));
}

// The state starts as dark, which is also the Gerber default, so a file that never clears needs no
// polarity command.
void TQelOutParser::polarity(bool clear) {
  if (clear == fCurrColor) return;
  fCurrColor = clear;
  line(clear ? QStringLiteral("%LPC*%") : QStringLiteral("%LPD*%"));
}

// The mode starts at 0, which no draw or arc asks for, so the first of them always writes its G01,
// G02 or G03.
void TQelOutParser::interpolation(int mode) {
  if (mode == fCurrMode) return;
  fCurrMode = mode;
  line(QStringLiteral("G0") + QString::number(mode) + QLatin1Char('*'));
}

void TQelOutParser::region(bool on) {
  if (on == fCurrRegion) return;
  fCurrRegion = on;
  line(on ? QStringLiteral("G36*") : QStringLiteral("G37*"));
}

void TQelOutParser::selectAperture(int32_t code) {
  GerberApertureTable::CheckDCode(code);  // also before the first selection, when none is in force
  if (code == fCurrCode) return;
  fCurrCode = code;
  line(QLatin1Char('D') + QString::number(code) + QLatin1Char('*'));
}

void TQelOutParser::moveTo(TQelPoint p) {
  // The plotter's point is unknown until the first coordinate: (0, 0) is not assumed.
  if (fCurrPtKnown && p == fCurrPt) return;
  // A skipped move leaves fPrevCode alone; it changes only when an operation is really written.
  line(coordinates(p) + QLatin1String("D02*"));
  fCurrPt = p;
  fCurrPtKnown = true;
  fPrevCode = fCurrCode;
}

// Draws from the current point, so a moveTo or flashAt must have come first; this method does not
// mark the point as known.
void TQelOutParser::drawTo(TQelPoint p) {
  interpolation(1);
  line(coordinates(p) + QLatin1String("D01*"));
  fCurrPt = p;
  fPrevCode = fCurrCode;
}

void TQelOutParser::arcTo(TQelPoint end, TQelPoint centre, bool clockwise) {
  interpolation(clockwise ? 2 : 3);
  line(coordinates(end) + QLatin1Char('I') + QString::number(int64_t(centre.X) - fCurrPt.X) +
       QLatin1Char('J') + QString::number(int64_t(centre.Y) - fCurrPt.Y) + QLatin1String("D01*"));
  fCurrPt = end;
  fPrevCode = fCurrCode;
}

// Written even when the point is unchanged, unlike a move, because every D03 places an image.
void TQelOutParser::flashAt(TQelPoint p) {
  line(coordinates(p) + QLatin1String("D03*"));
  fCurrPt = p;
  fCurrPtKnown = true;
  fPrevCode = fCurrCode;
}

// Each step starts where the previous one ended, so the order of steps matters. The path is
// neither closed nor wrapped in a region here; both are up to the caller and the data. The offset
// is added to copies, which leaves the steps untouched.
void TQelOutParser::contour(TQelPoint start, const TQelListPolyStep& steps, TQelPoint offset) {
  const auto shifted = [&](TQelPoint p) {
    p.AddPoint(offset);
    return p;
  };
  moveTo(shifted(start));
  for (qsizetype i = 0; i < steps.Count(); ++i) {
    const TQelPolyStepItem* step = steps.GetItem(i);
    switch (step->PolyStepType()) {
      case psLine:
        drawTo(shifted(step->EndLocation));
        break;
      case psCCWArc:
        arcTo(shifted(step->EndLocation), shifted(step->Center), false);
        break;
      case psCWArc:
        arcTo(shifted(step->EndLocation), shifted(step->Center), true);
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Pick-and-place text.

std::unique_ptr<QBuffer> ExportXYRStream(TQelLayerItem* layer) {
  if (!layer || layer->SetCount() == 0) return nullptr;
  // Both casts must succeed, which is what allows the unchecked static_cast to TQelShBasic further
  // down.
  const auto isPlacement = [](TQelFeature* f) {
    if (!dynamic_cast<TQelFePadItem*>(f)) return false;
    const auto* basic = dynamic_cast<const TQelShBasic*>(f->Shape());
    return basic && basic->Style() == ShPnp;
  };
  // An empty first set means an empty layer, unless a later set holds placements: those are not
  // lost. A layer with features but no placement gives the header alone, an empty placement list.
  if (layer->FSets.GetItem(0)->FFeatures.Count() == 0) {
    bool any = false;
    for (qsizetype s = 1; s < layer->SetCount() && !any; ++s) {
      const TQelListFeature& features = layer->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < features.Count() && !any; ++i)
        any = isPlacement(features.GetItem(i));
    }
    if (!any) return nullptr;
  }

  // Any other text, including none, selects clockwise.
  const bool ccw = layer->TempStr() == QLatin1String("CCW");
  QString text = QStringLiteral(";XYR Tarnis QELv3 Pick and Place mm data generated ") +
                 isoTimestamp(currentDateTime()) + QLatin1String("\r\n");
  text += ccw ? QStringLiteral(";CCW rotation (90\u00B0=West) as viewed from top side\r\n")
              : QStringLiteral(";CW rotation (90\u00B0=East) as viewed from top side\r\n");
  try {
    for (qsizetype s = 0; s < layer->SetCount(); ++s) {
      TQelListFeature& features = layer->FSets.GetItem(s)->FFeatures;
      if (features.Count() == 0) continue;
      // Names compare by character code, so "R10" comes before "R2".
      features.Sort([](const TQelObject* a, const TQelObject* b) { return a->Name() < b->Name(); });
      for (qsizetype i = 0; i < features.Count(); ++i) {
        TQelFeature* f = features.GetItem(i);
        if (!isPlacement(f)) continue;
        const QString& name = f->Name();
        // "R1::10k" splits into the designator "R1" and the free text "10k", which becomes a fifth
        // column. A name without "::" gets four columns; one that ends in it gets an empty fifth.
        const qsizetype split = name.indexOf(QLatin1String("::"));
        const QString des = split < 0 ? name : name.left(split);
        const QString free = split < 0 ? QString() : name.mid(split + 2);
        const double rotation = static_cast<const TQelShBasic*>(f->Shape())->Rotation();
        // Clockwise mirrors the angle: 90 becomes 270, and 0 becomes 360, which the loop brings
        // back to 0. Negative results above -360 stay negative, so a counter-clockwise -90 is
        // written as such.
        double angle = ccw ? rotation : 360 - rotation;
        while (angle >= 360) angle -= 360;
        while (angle <= -360) angle += 360;
        QString row = des + QLatin1Char('\t') +
                      FormatFloat(QStringLiteral("0.0###"), f->Location().X / double(QelXYRUnitNm)) +
                      QLatin1Char('\t') +
                      FormatFloat(QStringLiteral("0.0###"), f->Location().Y / double(QelXYRUnitNm)) +
                      QLatin1Char('\t') + FormatFloat(QStringLiteral("##0"), angle);
        if (split >= 0) row += QLatin1Char('\t') + free;
        text += row + QLatin1String("\r\n");
      }
    }
  } catch (const EQelExportException& e) {
    throw EQelExportException(QStringLiteral("Unable to generate export file for ") +
                              layer->Name() + QStringLiteral(": \r\n") + e.Message());
  }
  auto stream = std::make_unique<QBuffer>();
  // Windows-1252 stores the degree sign of the header as a single byte.
  stream->setData(Codec1252::encode(text));
  stream->open(QIODevice::ReadWrite);
  // Left at the end, unlike ToStream, so a caller that wants to read must seek back to 0 first.
  stream->seek(stream->size());
  return stream;
}
