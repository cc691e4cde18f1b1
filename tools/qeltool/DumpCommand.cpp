/*
 * Prints a board as indented text for reading or comparing. The run function takes the arguments,
 * parses the file and hands the board to a Dumper, which walks from the board to its step, the
 * layers and their sets and features. Each level passes a greater depth to the next, and one
 * helper turns that depth into indentation. A panel sends its embedded steps through the same step
 * method again, so nested panels are followed to their full depth.
 */
#include "Commands.h"
#include "board/QelData.h"
#include "board/QelFeature.h"
#include "board/QelStream.h"
#include "platform/Exception.h"

#include <QTextStream>

namespace dump_command {

// Holds the stream by reference, so the stream must outlive the object; the board is only read.
class Dumper {
public:
  Dumper(QTextStream& out, bool features) : fOut(out), fFeatures(features) {}

  void board(const TQelBoard& b) {
    // The boxes are printed as the parsed objects hold them; nothing here calculates them first.
    line(0, b.ToString() + QStringLiteral(", bound box ") + b.BoundBox().AsText());
    // A board without a step is valid input and gives just the line above.
    if (b.Step()) step(*b.Step(), 1);
  }

private:
  void line(int depth, const QString& text) { fOut << QString(depth * 2, u' ') << text << '\n'; }

  void step(const TQelStepItem& s, int depth) {
    line(depth, s.ToString() + QStringLiteral(", bound box ") + s.BoundBox().AsText());
    for (qsizetype i = 0; i < s.FLayers.Count(); ++i) layer(*s.FLayers.GetItem(i), depth + 1);
    const auto* panel = dynamic_cast<const TQelStepContainer*>(&s);
    // A plain board ends here; what follows exists only on a panel.
    if (!panel) return;
    for (qsizetype i = 0; i < panel->FTabShapes.Count(); ++i)
      line(depth + 1, QStringLiteral("Tab shape ") + panel->FTabShapes.GetItem(i)->ToString());
    // The heading takes one level and the step below it the next. In a panel at depth 1 the
    // heading is at depth 2, indented by 4 spaces, and the embedded step at depth 3, by 6.
    for (qsizetype i = 0; i < panel->FEmbeddeds.Count(); ++i) {
      line(depth + 1, QStringLiteral("Embedded step ") + QString::number(i));
      step(*panel->FEmbeddeds.GetItem(i), depth + 2);
    }
    for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) {
      const TQelInstanceItem& inst = *panel->FInstances.GetItem(i);
      // An instance names its step by ID instead of printing it again, and one without a step
      // shows "none".
      line(depth + 1,
           inst.ToString() + QStringLiteral(" of step ") +
               (inst.FStep ? QString::number(inst.FStep->ID()) : QStringLiteral("none")) +
               QStringLiteral(" at ") + inst.FLocation.AsText() + QStringLiteral(", ") +
               QString::number(inst.FRotation) + QStringLiteral(" deg") +
               (inst.FMirror ? QStringLiteral(", mirrored") : QString()) + QStringLiteral(", ") +
               QString::number(inst.FTabs.Count()) + QStringLiteral(" tabs"));
    }
  }

  void layer(const TQelLayerItem& l, int depth) {
    line(depth, QStringLiteral("Layer %1 \"%2\" (%3): %4 apertures, %5 sets, %6 features")
                    .arg(l.LayerID())
                    .arg(l.FLayerID.LayerName(), l.Name())
                    .arg(l.ShapeCount())
                    .arg(l.SetCount())
                    .arg(l.FeatureCount()));
    for (qsizetype i = 0; i < l.FShapes.Count(); ++i)
      line(depth + 1, l.FShapes.GetItem(i)->ToString());
    for (qsizetype i = 0; i < l.FSets.Count(); ++i) {
      const TQelSetItem& s = *l.FSets.GetItem(i);
      // Three cases by sign: 0 is dark, a negative value such as -1 black, a positive one such as
      // 1 clear.
      const QString polarity = s.FColor == 0  ? QStringLiteral("dark")
                               : s.FColor < 0 ? QStringLiteral("black")
                                              : QStringLiteral("clear");
      line(depth + 1, QStringLiteral("Set %1 \"%2\" %3: %4 features")
                          .arg(i)
                          .arg(s.Name(), polarity)
                          .arg(s.FeatureCount()));
      // With --summary the set line and its feature count are still printed; only the single
      // features are left out.
      if (!fFeatures) continue;
      for (qsizetype j = 0; j < s.FFeatures.Count(); ++j)
        line(depth + 2, s.FFeatures.GetItem(j)->ToString());
    }
  }

  QTextStream& fOut;
  bool fFeatures;
};

// The board of a product file or native stream as an indented tree: step, layers with their
// apertures and sets, and every feature unless --summary is given; panels add their tab shapes,
// embedded steps and instances.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  QString input;
  bool features = true;
  for (const QString& arg : args) {
    if (arg == QLatin1String("--summary")) {
      features = false;
    } else if (input.isEmpty() && !arg.startsWith(u'-')) {
      input = arg;
    } else {
      // An emptied input marks the call as wrong, so a second file name or an unknown option ends
      // in the same usage message as no file at all.
      input.clear();
      break;
    }
  }
  if (input.isEmpty()) {
    err << "Usage: qeltool dump FILE [--summary]\n";
    return kExitUsage;
  }
  const std::unique_ptr<TQelBoard> board = TQelParser::ParseQel(input);
  Dumper(out, features).board(*board);
  return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"dump", "print the board of a product file or native stream as a readable tree", &run});

}  // namespace dump_command
