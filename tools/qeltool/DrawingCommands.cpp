// Production drawings from the command line: a stack-up from a build text and drill list, and a
// layer, template, assembly, layout or panel drawing or the panel diagram of a native board file.
#include "Commands.h"
#include "board/QelData.h"
#include "board/QelStream.h"
#include "camimport/DrillTools.h"
#include "drawings/PDFCore.h"
#include "drawings/PDFLayer.h"
#include "drawings/PDFUtils.h"
#include "drawings/ProductionJob.h"
#include "drawings/QelPdf.h"
#include "platform/Exception.h"
#include "product/trnProduct.h"

#include <QFile>
#include <QTextStream>

namespace drawing_commands {

// Opening with WriteOnly alone truncates an existing file, so its old contents are gone even if
// the write then fails. A write that takes fewer bytes than data holds counts as a failure just as
// a failed open does, and both end in the same exception.
void writeFile(const QString& name, const QByteArray& data) {
  QFile f(name);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
    throw EFileError(QStringLiteral("Cannot write %1").arg(name));
}

constexpr const char* kStackupUsage =
    "Usage: qeltool stackup --cbd BUILD [--depths IDS] [--nr NR] [--descr TEXT] -o OUT.pdf\n"
    "  BUILD: the compact build description; IDS: comma-separated drill layer IDs\n";

// Takes its arguments strictly as pairs of option and value, so the pairs may come in any order
// and a repeated option keeps its last value. The checks run before anything is drawn or OUT is
// touched.
int stackup(const QStringList& args, QTextStream&, QTextStream& err) {
  QString cbd, depths, nr, descr, out;
  // The bound i + 1 keeps the value lookup below in range, so an odd last argument is not looked
  // at here. With "--cbd X -o" the size is 3: i = 0 is handled, i = 2 ends the loop, and the size
  // % 2 test after it rejects the call.
  for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
    const QString& a = args.at(i);
    QString* target = a == QLatin1String("--cbd") ? &cbd : a == QLatin1String("--depths") ? &depths
                      : a == QLatin1String("--nr")  ? &nr
                      : a == QLatin1String("--descr") ? &descr
                      : a == QLatin1String("-o")      ? &out
                                                      : nullptr;
    if (!target) {
      err << kStackupUsage;
      return kExitUsage;
    }
    *target = args.at(i + 1);
  }
  if (cbd.isEmpty() || out.isEmpty() || args.size() % 2 != 0) {
    err << kStackupUsage;
    return kExitUsage;
  }
  // With neither number nor description a blank title record is passed along with the build and
  // the depths; either one of the two is enough to choose the other call.
  const auto pdf = nr.isEmpty() && descr.isEmpty() ? TPDFUtils::ProductStackupDrawing(cbd, TTitleRec(), depths)
                                                   : TPDFUtils::StackupDrawing(cbd, nr, descr, depths);
  writeFile(out, pdf->data());
  return 0;
}

// A native board file as the drawings need it measured: the file keeps no box of a board, nor
// of the boards placed on a panel (the panel keeps its own).
std::unique_ptr<TQelBoard> readBoard(const QString& input) {
  std::unique_ptr<TQelBoard> board = TQelParser::ParseQel(input);
  TQelStepItem* step = board->Step();
  // The callers use Step() without testing it, so a file without a step has to be stopped here.
  if (!step) throw Exception(QStringLiteral("%1 holds no board").arg(input));
  if (dynamic_cast<TQelStepContainer*>(step))
    board->CalculateGlobalBoundingBox();
  else
    step->CalculateBoundingBox(true);
  return board;
}

constexpr const char* kDrawingUsage =
    "Usage: qeltool drawing KIND BOARD.qel [--layer ID[,ID...]] [--mirror] [--nodim] [--tabs] -o OUT.pdf\n"
    "  KIND: layer (needs --layer), template (needs --layer), assy, drills, layout, panel, diagram\n";

// Checks the arguments first, then lets one branch per kind fill pdf, so that the null test and
// the write at the end serve all kinds. step and panel are plain pointers obtained from board,
// which is therefore kept until the function returns.
int drawing(const QStringList& args, QTextStream& out, QTextStream& err) {
  static const QStringList kinds{QStringLiteral("layer"), QStringLiteral("template"), QStringLiteral("assy"),
                                 QStringLiteral("drills"), QStringLiteral("layout"), QStringLiteral("panel"),
                                 QStringLiteral("diagram")};
  QString kind, input, output, layers;
  bool mirror = false, noDim = false, tabs = false;
  // Options may stand anywhere among the other arguments. The first argument that matches no
  // option becomes the kind, the second the input, and a third is refused.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--layer") && hasValue)
      layers = args.at(++i);
    else if (a == QLatin1String("-o") && hasValue)
      output = args.at(++i);
    else if (a == QLatin1String("--mirror"))
      mirror = true;
    else if (a == QLatin1String("--nodim"))
      noDim = true;
    else if (a == QLatin1String("--tabs"))
      tabs = true;
    else if (kind.isEmpty())
      kind = a;
    else if (input.isEmpty())
      input = a;
    else {
      err << kDrawingUsage;
      return kExitUsage;
    }
  }
  const bool needsLayer = kind == QLatin1String("layer") || kind == QLatin1String("template");
  // An unknown kind is caught here, before the file is read, which is why the last else below can
  // only mean the diagram.
  if (!kinds.contains(kind) || input.isEmpty() || output.isEmpty() || (needsLayer && layers.isEmpty())) {
    err << kDrawingUsage;
    return kExitUsage;
  }
  const std::unique_ptr<TQelBoard> board = readBoard(input);
  TQelStepItem* step = board->Step();
  auto* panel = dynamic_cast<TQelStepContainer*>(step);
  TTitleRec info;
  info.Title = step->Name();
  std::unique_ptr<QBuffer> pdf;
  // A single layer without mirroring goes through the overload that takes a number; a list such as
  // "1,2" or a mirrored layer needs the one that takes the text and the mirror flag.
  if (kind == QLatin1String("layer") || kind == QLatin1String("template")) {
    TPdfDoc doc;
    QString sheet;
    if (kind == QLatin1String("template"))
      sheet = TPDFTemplate::DrawTemplate(&doc, step, layers.toInt());
    else if (layers.contains(QLatin1Char(',')) || mirror)
      sheet = TPDFLayer::Draw(&doc, step, layers, mirror);
    else
      sheet = TPDFLayer::Draw(&doc, step, layers.toInt());
    // The text returned by the draw call becomes the Scale entry, so the title strings and the
    // frame can only be made after the layer is drawn.
    info.Scale = sheet;
    info.Sheet = QStringLiteral("1/1");
    const QStringList titles = info.GetStrings();
    doc.DrawingFrame(&titles);
    doc.AddMetadata(titles);
    pdf = pdfStream(doc.ToStream());
  } else if (kind == QLatin1String("assy")) {
    pdf = TPDFUtils::AssyDrawing(step, info);
  } else if (kind == QLatin1String("drills")) {
    pdf = TPDFUtils::DrillTemplateDrawing(step, info);
  } else if (kind == QLatin1String("layout")) {
    pdf = TPDFUtils::LayoutDrawing(step, info);
  } else if (!panel) {
    // Only "panel" and "diagram" get this far, the other kinds having been handled above, so a
    // plain board is refused for these two alone.
    throw Exception(QStringLiteral("%1 holds a board, not a panel").arg(input));
  } else if (kind == QLatin1String("panel")) {
    pdf = TPDFUtils::PanelDrawing(panel, info, noDim, tabs);
  } else {
    pdf = TQelPdf::PdfPanel(panel);
  }
  // Without a buffer OUT is neither created nor changed, and the exit code is 1.
  if (!pdf) {
    out << "nothing to draw\n";
    return 1;
  }
  writeFile(output, pdf->data());
  return 0;
}

QString readText(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) throw EFileError(QStringLiteral("Cannot read %1").arg(name));
  return QString::fromUtf8(f.readAll());
}

constexpr const char* kTravellerUsage =
    "Usage: qeltool traveller JOB.txt BOARD.qel [--spec SPEC.txt] -o OUT.pdf\n"
    "  JOB.txt: a production job text; SPEC.txt: the product's Name=Value specification\n";
constexpr const char* kDocsetUsage =
    "Usage: qeltool docset BOARD.qel [--spec SPEC.txt] [--addl DOCS.txt] -o OUT.pdf\n";

// Positional arguments, "-o" and the named options; false on anything else.
bool splitArgs(const QStringList& args, QStringList& positional, QString& output,
               std::initializer_list<std::pair<const char*, QString*>> options) {
  // An option takes the next argument unseen, so a value may itself begin with a dash. An option
  // that comes last has no value, falls through to the dash test and fails the call, as "BOARD.qel
  // -o" does.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("-o") && hasValue) {
      output = args.at(++i);
      continue;
    }
    bool known = false;
    // The reference a still names the option after i has moved on to its value, so the remaining
    // names are compared with the option and not with the value.
    for (const auto& [name, target] : options)
      if (a == QLatin1String(name) && hasValue) {
        *target = args.at(++i);
        known = true;
      }
    if (known) continue;
    if (a.startsWith(u'-')) return false;
    positional << a;
  }
  // Both callers need an output, but they differ in the number of positionals, which they test
  // themselves.
  return !output.isEmpty();
}

// The specification read from specFile; without one, a record that states only what the board
// gives (size, copper, holes), not the default specification's name, rules, build-up and weight.
// The hole and tool counts are the board's, as publishing records them: the drawings list its
// drill data, and their first page must not deny them.
std::unique_ptr<TtrnProduct> productOf(const QString& specFile, TQelStepItem& step) {
  auto prod = specFile.isEmpty() ? BoardWithoutSpecification()
                                 : std::make_unique<TtrnProduct>(readText(specFile));
  SetDrillStatistics(*prod, DrillFilesOf(step));
  return prod;
}

int traveller(const QStringList& args, QTextStream&, QTextStream& err) {
  QStringList positional;
  QString output, spec;
  if (!splitArgs(args, positional, output, {{"--spec", &spec}}) || positional.size() != 2) {
    err << kTravellerUsage;
    return kExitUsage;
  }
  TProductionJobRec job;
  job.FromStr(readText(positional.at(0)));
  const auto board = readBoard(positional.at(1));
  const auto prod = productOf(spec, *board->Step());
  const auto pdf = TPDFUtils::ManufacturingDocumentation(board->Step(), job, prod.get(), TLangRecSet::Create());
  writeFile(output, pdf->data());
  return 0;
}

int docset(const QStringList& args, QTextStream&, QTextStream& err) {
  QStringList positional;
  QString output, spec, addl;
  if (!splitArgs(args, positional, output, {{"--spec", &spec}, {"--addl", &addl}}) || positional.size() != 1) {
    err << kDocsetUsage;
    return kExitUsage;
  }
  const auto board = readBoard(positional.at(0));
  const auto prod = productOf(spec, *board->Step());
  TTitleRec info;
  info.Title = board->Step()->Name();
  // Brings LF and CR LF endings to CR LF. Each LF first gets a CR, which turns an existing CR LF
  // into CR CR LF, and the second replacement takes the extra CR out again. In the reverse order
  // the doubled CR would stay.
  const QString docs = addl.isEmpty() ? QString() : readText(addl).trimmed().replace(QStringLiteral("\n"), QStringLiteral("\r\n")).replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
  const auto pdf = TPDFUtils::DocumentSet(board->Step(), prod.get(), info, docs);
  writeFile(output, pdf->data());
  return 0;
}

// These constants exist for their initialisers: registerCommand runs during static initialisation,
// so a command needs no other mention, but its object file has to be linked in.
[[maybe_unused]] const bool registeredTraveller =
    registerCommand({"traveller", "the production traveller of a job text and a native board file", &traveller});
[[maybe_unused]] const bool registeredDocset =
    registerCommand({"docset", "the document set of a native board file", &docset});
[[maybe_unused]] const bool registeredStackup =
    registerCommand({"stackup", "a stack-up drawing of a compact build description as PDF", &stackup});
[[maybe_unused]] const bool registeredDrawing =
    registerCommand({"drawing", "a layer, template, assembly, layout or panel drawing, or the panel diagram", &drawing});

}  // namespace drawing_commands
