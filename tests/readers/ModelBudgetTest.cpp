// The limit on what reading may build into the model: per file, and shared by the files read
// inside one budget (the files of one archive).

#include "readers/ModelBudget.h"

#include "readers/ReaderTestKit.h"

#include <gtest/gtest.h>

namespace {

using namespace readertest;

// Lowers the limit of the budgets each reading opens, for one test.
class LowModelLimit {
public:
  explicit LowModelLimit(int64_t limit) { ModelBudget::SetDefaultLimitForTesting(limit); }
  ~LowModelLimit() { ModelBudget::SetDefaultLimitForTesting(0); }
};

const QByteArray kBudgetHead = "%FSLAX24Y24*%%MOMM*%%ADD10C,0.1*%D10*\n";

QByteArray budgetFlashes(int count) {
  QByteArray text = kBudgetHead;
  for (int i = 0; i < count; ++i) text += "X" + QByteArray::number(i * 100) + "Y0D03*\n";
  return text + "M02*\n";
}

// One region whose outline has `points` points.
QByteArray budgetRegion(int points) {
  QByteArray text = kBudgetHead + "G01*G36*X0Y0D02*\n";
  for (int i = 1; i < points; ++i)
    text += "X" + QByteArray::number(i * 100) + "Y" + QByteArray::number(i % 2 * 1000) + "D01*\n";
  return text + "X0Y0D01*G37*M02*\n";
}

QByteArray budgetDrillHits(int count) {
  QByteArray text = "M48\nMETRIC\nT1C0.5\n%\nT1\n";
  for (int i = 0; i < count; ++i) text += "X" + QByteArray::number(i) + ".0Y0.0\n";
  return text + "M30\n";
}

QString budgetRefusal(int64_t limit, const char* file = "t.gbr") {
  return QStringLiteral(
             "An error was encountered while parsing %1:\r\nReading stopped: the data "
             "read makes more than %2 features and outline points, the most one board "
             "may hold")
      .arg(QLatin1String(file))
      .arg(limit);
}

}  // namespace

TEST(ModelBudget, AFileBuildsNoMoreThanTheLimit) {
  const LowModelLimit low(1000);
  // clang-format off
  const struct { const char* name; QByteArray text; TFileType type; bool reads; } kCases[] = {
      {"FlashesWithin",     budgetFlashes(1000),                                 ftXGerber,  true},
      {"FlashesBeyond",     budgetFlashes(1001),                                 ftXGerber,  false},
      // The outline's points count, not only the one region they make.
      {"RegionWithin",      budgetRegion(990),                                   ftXGerber,  true},
      {"RegionBeyond",      budgetRegion(1200),                                  ftXGerber,  false},
      // 1,600 copies of one flash from a few bytes.
      {"StepRepeatCopies",  kBudgetHead + "%SRX40Y40I1J1*%X0Y0D03*%SR*%M02*\n",  ftXGerber,  false},
      {"DrillHitsBeyond",   budgetDrillHits(1001),                               ftExcellon, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString error =
        parseErrorAs(c.text, c.type, c.type == ftExcellon ? 512 : 1280, false,
                     c.type == ftExcellon ? QStringLiteral("t.drl") : QStringLiteral("t.gbr"));
    if (c.reads)
      EXPECT_EQ(error, QString());
    else  // the block that passed the limit follows
      EXPECT_TRUE(error.startsWith(budgetRefusal(1000, c.type == ftExcellon ? "t.drl" : "t.gbr")))
          << error.toStdString();
  }
}

// Each reading alone stays within its own limit; read inside one budget, as the files of one
// archive are, they share it, and the one that passes it is refused.
TEST(ModelBudget, ReadingsInsideOneBudgetShareIt) {
  const LowModelLimit low(1000);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(parseErrorAs(budgetFlashes(700), ftXGerber, 1280), QString());

  const ModelBudget archive(1500);
  EXPECT_EQ(parseErrorAs(budgetFlashes(700), ftXGerber, 1280), QString());
  EXPECT_EQ(archive.Used(), 700);
  EXPECT_EQ(parseErrorAs(budgetFlashes(700), ftXGerber, 1280), QString());
  EXPECT_TRUE(parseErrorAs(budgetFlashes(700), ftXGerber, 1280, false, QStringLiteral("third.gbr"))
                  .startsWith(budgetRefusal(1500, "third.gbr")));
}
