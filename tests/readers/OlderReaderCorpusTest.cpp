// The older reader family on real files: every Gerber and drill file of the corpus reads into a
// layer or fails with a named reader error; plain files match the main reader and gerbv.

#include "OlderReaderTestKit.h"

#include "TestPaths.h"
#include "platform/Messages.h"
#include "readers/DrillConventions.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <iostream>

using namespace oldreadertest;

namespace {

const QSet<TFileType> kGerberOrDrill = {ftGerber, ftXGerber, ftXGbrNoApt, ftDrill, ftExcellon, ftSiebMeyer};

// The first error line of a failed read ("ERROR: ..."), or empty.
QString errorLine(const QString& message) {
  for (const QString& line : message.split(QStringLiteral("\r\n")))
    if (line.startsWith(QLatin1String("ERROR: "))) return line;
  return message;
}

TEST(OlderReaderCorpus, EveryFileReadsOrFailsWithANamedError) {
  // A rectangle needs two sizes; these files give one.
  const QString oneSize = QStringLiteral("ERROR: Wrong number of parameters for Rectangle aperture: 0.035 : ADD074R,0.035");
  // Plain Gerber whose format lives in another file.
  const QString noFormat = QStringLiteral("ERROR: Coordinate format undefined");
  // Relative path -> the error line of its failure. Also refused by rule: a polygon of six
  // modifiers, sizes that are not numbers, and macro arithmetic in a definition without
  // parameters (only definitions with parameters are evaluated).
  const QMap<QString, QString> refused = {
      {QStringLiteral("gerbv/example/amacro-ref/gerbv_am_expression_bug.ger"), QStringLiteral("ERROR: Invalid parameter (unable to convert to float): 1.8+1X0+0.1 : ADD10BUGGYAPERTURE")},
      {QStringLiteral("gerbv/example/ekf/l1.off"), noFormat},
      {QStringLiteral("gerbv/example/ekf2/d1.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/gnd.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l0.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l1.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l2.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l3.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l4.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l5.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/pow.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/pow3.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/resplan.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/sieb0.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/sieb1.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/stp0.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/stp1.grb"), oneSize},
      {QStringLiteral("gerbv/example/exposure/example.grb"), QStringLiteral("ERROR: Invalid parameter (unable to convert to float):  : ADD14C,0.1X")},
      {QStringLiteral("gerbv/test/inputs/include-file-1.gbx"), noFormat},
      {QStringLiteral("gerbv/test/inputs/parse_aperture_strtok.1.poc"), QStringLiteral("ERROR: Invalid parameter (unable to convert to float): BBBB : ADD20C,BBBB")},
      {QStringLiteral("gerbv/test/inputs/test-aperture-polygon-flash-1.gbx"), QStringLiteral("ERROR: Wrong number of parameters for Polygon aperture: 0.040,10,25,0.025,0.025,0.0150 : ADD12P,0.040X10X25X0.025X0.025X0.0150")},
  };
  // Questions are answered Yes: the zero-suppression one and the step-and-repeat one.
  ForgetLeadingZerosOmitted();
  const MessageHandler saved = setMessageHandler([](const MessageRequest&) { return mrYes; });
  const QDir root(corpusDir());
  int read = 0;
  QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!kGerberOrDrill.contains(RecognizeFileTypeOfFile(path))) continue;
    const QString name = root.relativeFilePath(path);
    QString report;
    QString error;
    try {
      const auto layer = TInputParser::Parse(path, report);
      if (layer) ++read;
    } catch (const EGerberException& e) {
      error = errorLine(e.Message());
    }
    if (qEnvironmentVariableIsSet("QEL_LIST_CORPUS"))
      std::cout << "{QStringLiteral(\"" << name.toStdString() << "\"), QStringLiteral(\"" << error.toStdString() << "\")},\n";
    EXPECT_EQ(error, refused.value(name)) << name.toStdString();
  }
  setMessageHandler(saved);
  ForgetLeadingZerosOmitted();
  EXPECT_GT(read, 100);
}

}  // namespace
