#include "cadreaders/QelODBParser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "cadreaders/QelODBCommon.h"
#include "platform/AppPaths.h"
#include "platform/Archive.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "TestPaths.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// The fixtures of make_odb_fixtures.py, written once per test program.
const QString& fixtures() {
  static QTemporaryDir dir;
  static bool made = false;
  if (!made) {
    QProcess py;
    py.start(QStringLiteral("python3"), {testDataDir() + QStringLiteral("/../cadreaders/make_odb_fixtures.py"), dir.path()});
    py.waitForFinished(-1);
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    made = true;
  }
  static const QString path = dir.path();
  return path;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers every question with answer and counts the warnings shown.
struct Answers {
  int answer;
  int warnings = 0;
  QStringList captions;
  MessageHandler previous;
  explicit Answers(int a) : answer(a) {
    previous = setMessageHandler([this](const MessageRequest& r) {
      captions << r.caption;
      if (r.kind == MsgKind::Warning) ++warnings;
      return r.kind == MsgKind::Confirm ? answer : mrOk;
    });
  }
  ~Answers() { setMessageHandler(previous); }
};

TQelLayerItem* layerOf(const TQelStepItem& step, int32_t id) {
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
    if (step.FLayers.GetItem(i)->LayerID() == id) return step.FLayers.GetItem(i);
  return nullptr;
}

// The layer item a matrix row's QelID names.
TQelLayerItem* layerWithObjectID(const TQelStepItem& step, int32_t objectID) {
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
    if (step.FLayers.GetItem(i)->ID() == objectID) return step.FLayers.GetItem(i);
  return nullptr;
}

template <typename T>
std::vector<T*> all(const TQelLayerItem& layer) {
  std::vector<T*> out;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s)
    for (qsizetype f = 0; f < layer.FSets.GetItem(s)->Features().Count(); ++f)
      if (auto* t = dynamic_cast<T*>(layer.FSets.GetItem(s)->Features().GetItem(f))) out.push_back(t);
  return out;
}

TQelShDrillTool* contourTool(const TQelStepItem& step) {
  TQelLayerItem* c = layerOf(step, 256);
  return c && c->FShapes.Count() > 0 ? dynamic_cast<TQelShDrillTool*>(c->FShapes.GetItem(0)) : nullptr;
}

// A job held in memory: member name, text.
TODBMembers members(const std::vector<std::pair<const char*, QByteArray>>& files) {
  TODBMembers m;
  for (const auto& [name, text] : files) m.add(QString::fromLatin1(name), text);
  return m;
}

const QByteArray kRect = "U MM\nS P 0\nOB 0 0 I\nOS 30 0\nOS 30 20\nOS 0 20\nOS 0 0\nOE\nSE\n";

}  // namespace

TEST(ODBJob, GeneratedJobFromTarAndZip) {
  for (const char* archiveName : {"odbjob.tgz", "odbjob.zip"}) {
    SCOPED_TRACE(archiveName);
    Archive archive(fileBytes(fixtures() + QLatin1Char('/') + QLatin1String(archiveName)), QString::fromLatin1(archiveName));
    Answers pcb(mrFirstCommand + 0);
    TODBJob job(archive, QStringLiteral("ignored"));
    EXPECT_EQ(pcb.captions.value(0), QStringLiteral("Select Step"));
    EXPECT_EQ(job.Name(), QStringLiteral("odbjob/"));
    ASSERT_NE(job.Board()->Step(), nullptr);
    const TQelStepItem& step = *job.Board()->Step();
    // Rows without a features file name no layer; the others keep the matrix's IDs.
    std::vector<int32_t> ids;
    for (qsizetype i = 0; i < job.Matrix().LayerCount(); ++i) ids.push_back(job.Matrix().GetLayer(i).LayerID);
    EXPECT_EQ(ids, (std::vector<int32_t>{769, 0, 1280, 1282, 1281, 512, 0, 0}));
    EXPECT_EQ(job.Matrix().GetLayer(5).DepthID, 766);
    for (int32_t id : {256, 769, 1280, 1282, 1281, 512}) EXPECT_NE(layerOf(step, id), nullptr) << id;
    EXPECT_EQ(job.Matrix().GetLayer(2).QelID, layerOf(step, 1280)->ID());

    // The corner of 0.5 mm brings the 1.6 mm default tool down to 1 mm.
    TQelShDrillTool* tool = contourTool(step);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Tag(), 91);
    EXPECT_EQ(tool->OrigWidth(), 1000000);
    EXPECT_EQ(all<TQelFeSlotItem>(*layerOf(step, 256)).at(0)->Name(), QStringLiteral("Outer"));

    // Compressed members (in an upper-case folder too) decoded; the user symbol of an upper-case
    // folder found under its name.
    EXPECT_EQ(all<TQelFePadItem>(*layerOf(step, 1281)).size(), 2U);
    EXPECT_EQ(all<TQelFePadItem>(*layerOf(step, 1282)).size(), 1U);
    ASSERT_EQ(job.Symbols().Count(), 1);
    EXPECT_EQ(job.Symbols().GetItem(0)->Name(), QStringLiteral("mypad"));
    EXPECT_NE(dynamic_cast<TQelShUserShape*>(job.Symbols().GetItem(0)), nullptr);

    EXPECT_EQ(job.HolesP(), 2);
    EXPECT_EQ(job.HolesNP(), 1);
    EXPECT_EQ(job.ToolsP(), 1);
    EXPECT_EQ(job.ToolsNP(), 1);
    EXPECT_EQ(job.MinThru(), 800000);
    EXPECT_EQ(job.MinBlind(), 2147483647);
    EXPECT_EQ(all<TQelFeTextItem>(*layerOf(step, 769)).at(0)->Text(), QStringLiteral("PCB odbjob/"));
    EXPECT_EQ(job.Warnings(), QString());
    EXPECT_EQ(pcb.warnings, 0);

    const auto rows = job.OverviewRows();
    ASSERT_EQ(rows.size(), 9U);
    EXPECT_EQ(rows[0].text, QStringLiteral("PROFILE"));
    EXPECT_EQ(rows[0].path, QStringLiteral("odbjob/steps/pcb/profile"));
    EXPECT_EQ(rows[6].path, QStringLiteral("odbjob/steps/pcb/layers/drill/"));
    EXPECT_EQ(rows[6].hint, QStringLiteral("TOP to BOTTOM"));
    EXPECT_EQ(rows[6].depthID, 766);
    EXPECT_EQ(rows[8].hint, QString());
    EXPECT_TRUE(rows[8].notBoard);
  }
}

TEST(ODBJob, PanelOfStepRepeatsWithRoutChannels) {
  Archive archive(fileBytes(fixtures() + QStringLiteral("/odbjob.tgz")), QStringLiteral("odbjob.tgz"));
  Answers panel(mrFirstCommand + 1);
  TODBJob job(archive, QString());
  auto* container = dynamic_cast<TQelStepContainer*>(job.Board()->Step());
  ASSERT_NE(container, nullptr);
  // Every block embeds a step of its own, also where two blocks name the same step with the same
  // channel: gaps of 1.23 mm give a 1.25 mm channel, turned by 90 degrees too; a single row 0.2 mm.
  ASSERT_EQ(container->FEmbeddeds.Count(), 3);
  EXPECT_EQ(container->FInstances.Count(), 4 + 4 + 3);
  EXPECT_EQ(container->FInstances.GetItem(0)->Step(), container->FInstances.GetItem(3)->Step());
  EXPECT_NE(container->FInstances.GetItem(0)->Step(), container->FInstances.GetItem(4)->Step());
  EXPECT_NE(container->FInstances.GetItem(4)->Step(), container->FInstances.GetItem(8)->Step());
  std::vector<int32_t> widths;
  for (qsizetype i = 0; i < container->FEmbeddeds.Count(); ++i)
    widths.push_back(contourTool(*static_cast<TQelStepItem*>(container->FEmbeddeds.GetItem(i)))->Width());
  EXPECT_EQ(widths, (std::vector<int32_t>{1250000, 1250000, 200000}));
  const TQelInstanceItem* first = container->FInstances.GetItem(0);
  EXPECT_EQ(first->Location(), TQelPoint(5080000, 5080000));
  EXPECT_NEAR(container->FInstances.GetItem(1)->Location().X, 5080000 + 31230000, 30);  // 6 decimals of an inch
  EXPECT_EQ(container->FInstances.GetItem(4)->Rotation(), 270.0F);
  // The channel's outline is offset outward by half its width (the slot's box holds the tool too).
  auto* embedded = static_cast<TQelStepItem*>(container->FEmbeddeds.GetItem(0));
  const TQelBox outline = all<TQelFeSlotItem>(*layerOf(*embedded, 256)).at(0)->CalculateBoundingBox();
  EXPECT_NEAR(outline.GetWidth(), 30000000 + 1250000 + 1250000, 2);

  // The rows name the layers of the copy the last block embeds, which is on the board; the
  // holes count once per block, as a reading of the step per block counts them.
  auto* last = static_cast<TQelStepItem*>(container->FEmbeddeds.GetItem(2));
  EXPECT_EQ(job.Matrix().GetLayer(2).QelID, layerOf(*last, 1280)->ID());
  EXPECT_EQ(job.Matrix().GetLayer(5).QelID, layerOf(*last, 512)->ID());
  EXPECT_EQ(job.HolesP(), 3 * 2);
  EXPECT_EQ(job.HolesNP(), 3 * 1);
  EXPECT_EQ(job.ToolsP(), 3 * 1);
  EXPECT_EQ(job.MinThru(), 800000);

  // A block's board is its own: changing the rout tool of one leaves the other's alone.
  contourTool(*static_cast<TQelStepItem*>(container->FEmbeddeds.GetItem(0)))->SetWidth(300000);
  EXPECT_EQ(contourTool(*static_cast<TQelStepItem*>(container->FEmbeddeds.GetItem(1)))->Width(), 1250000);
}

// The channel is the gap between the boxes of the whole boards, features outside the outline
// included (measured on the outlines alone it comes out wider than the room between the parts
// that stand past them, and the tool would cut into them); the outline is offset by half of it
// and starts at its new first corner; a hole of the profile is an inner rout.
TEST(ODBJob, RoutChannelFromTheWholeBoard) {
  Answers panel(mrFirstCommand + 1);
  const TODBJob job(members({{"j/matrix/matrix",
                              "STEP {\nNAME=pcb\n}\nSTEP {\nNAME=panel\n}\nLAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n"},
                             {"j/steps/pcb/stephdr", "UNITS=MM\n"},
                             {"j/steps/pcb/profile",
                              "U MM\nS P 0\nOB 0 0 I\nOS 30 0\nOS 30 20\nOS 0 20\nOS 0 0\nOE\n"
                              "OB 10 5 H\nOS 10 15\nOS 20 15\nOS 20 5\nOS 10 5\nOE\nSE\n"},
                             {"j/steps/pcb/layers/top/features", "U MM\n$0 r100\nP 5 5 0 P 0 0\nP 25 15 0 P 0 0\nP 34 10 0 P 0 0\n"},
                             // 35.56 x 25.4 mm spacing: 1.56 mm beside a board 34 mm wide, 5.56 mm
                             // beside its 30 mm outline.
                             {"j/steps/panel/stephdr", "STEP-REPEAT {\nNAME=pcb\nX=0\nY=0\nDX=1.4\nDY=1.0\nNX=2\nNY=2\n}\n"}}),
                    QString(), 2);
  auto* container = dynamic_cast<TQelStepContainer*>(job.Board()->Step());
  ASSERT_NE(container, nullptr) << job.Warnings().toStdString();
  ASSERT_EQ(container->FEmbeddeds.Count(), 1);
  const auto& embedded = *static_cast<TQelStepItem*>(container->FEmbeddeds.GetItem(0));
  ASSERT_NE(contourTool(embedded), nullptr) << job.Warnings().toStdString();
  EXPECT_EQ(contourTool(embedded)->Width(), 1550000);
  const auto routs = all<TQelFeSlotItem>(*layerOf(embedded, 256));
  ASSERT_EQ(routs.size(), 2U);
  EXPECT_EQ(routs[0]->Name(), QStringLiteral("Outer"));
  EXPECT_EQ(routs[1]->Name(), QStringLiteral("Inner"));
  EXPECT_EQ(routs[0]->Location(), TQelPoint(-775000, -775000));
  EXPECT_NEAR(routs[0]->CalculateBoundingBox().GetWidth(), 30000000 + 1550000 + 1550000, 2);  // the tool too
}

// A block naming a step that has step-repeats of its own embeds a panel in the panel: each block
// gets its own copy of that panel, whose instances place the copy's own board; the holes count
// once per reading of the board, as for plain blocks.
TEST(ODBJob, NestedStepRepeatsBuildNestedPanels) {
  Answers panel(mrFirstCommand + 2);
  const TODBJob job(
      members({{"j/matrix/matrix",
                "STEP {\nNAME=pcb\n}\nSTEP {\nNAME=sub\n}\nSTEP {\nNAME=panel\n}\n"
                "LAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n"
                "LAYER {\nCONTEXT=BOARD\nTYPE=DRILL\nNAME=drill\nSTART_NAME=top\nEND_NAME=top\n}\n"},
               {"j/steps/pcb/stephdr", "UNITS=MM\n"},
               {"j/steps/pcb/profile", kRect},
               {"j/steps/pcb/layers/top/features", "U MM\n$0 r1000\nP 5 5 0 P 0 0\n"},
               {"j/steps/pcb/layers/drill/features", "U MM\n$0 r300\n@0 .drill\nP 5 5 0 P 0 0;0=0\n"},
               // Two boards 33.02 mm apart: a 3.02 mm gap beside the 30 mm board.
               {"j/steps/sub/stephdr", "STEP-REPEAT {\nNAME=pcb\nX=0\nY=0\nDX=1.3\nDY=1.0\nNX=2\nNY=1\n}\n"},
               {"j/steps/panel/stephdr",
                "STEP-REPEAT {\nNAME=sub\nX=0.2\nY=0.2\nDX=3.0\nDY=1.0\nNX=1\nNY=1\n}\n"
                "STEP-REPEAT {\nNAME=sub\nX=0.2\nY=1.4\nDX=3.0\nDY=1.0\nNX=1\nNY=1\n}\n"}}),
      QString(), 2);
  auto* top = dynamic_cast<TQelStepContainer*>(job.Board()->Step());
  ASSERT_NE(top, nullptr) << job.Warnings().toStdString();
  ASSERT_EQ(top->FEmbeddeds.Count(), 2);
  ASSERT_EQ(top->FInstances.Count(), 2);
  EXPECT_EQ(top->FInstances.GetItem(0)->Location(), TQelPoint(5080000, 5080000));
  EXPECT_EQ(top->FInstances.GetItem(1)->Location(), TQelPoint(5080000, 35560000));
  std::vector<const TQelStepItem*> boards;
  for (qsizetype i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* sub = dynamic_cast<TQelStepContainer*>(top->FEmbeddeds.GetItem(i));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(top->FInstances.GetItem(i)->Step(), sub);
    ASSERT_EQ(sub->FEmbeddeds.Count(), 1);
    ASSERT_EQ(sub->FInstances.Count(), 2);
    auto* board = static_cast<TQelStepItem*>(sub->FEmbeddeds.GetItem(0));
    for (qsizetype k = 0; k < 2; ++k) EXPECT_EQ(sub->FInstances.GetItem(k)->Step(), board);
    EXPECT_EQ(sub->FInstances.GetItem(0)->Location(), TQelPoint(0, 0));
    EXPECT_EQ(sub->FInstances.GetItem(1)->Location(), TQelPoint(33020000, 0));
    // The board's channel: the 3.02 mm gap along X, to the nearest 0.05 mm.
    ASSERT_NE(contourTool(*board), nullptr);
    EXPECT_EQ(contourTool(*board)->Width(), 3000000);
    ASSERT_NE(layerOf(*board, 1280), nullptr);
    EXPECT_EQ(all<TQelFePadItem>(*layerOf(*board, 1280)).size(), 1U);
    boards.push_back(board);
  }
  EXPECT_NE(top->FEmbeddeds.GetItem(0), top->FEmbeddeds.GetItem(1));
  EXPECT_NE(boards[0], boards[1]);
  // Editing one nested panel's board leaves the other's alone.
  contourTool(*const_cast<TQelStepItem*>(boards[0]))->SetWidth(400000);
  EXPECT_EQ(contourTool(*boards[1])->Width(), 3000000);
  EXPECT_EQ(job.HolesP(), 2);
}

// A step header may carry comments, whole lines and after a value, as every job text may.
TEST(ODBJob, StepHeaderCommentsAreNotValues) {
  Answers panel(mrFirstCommand + 1);
  const TODBJob job(members({{"j/matrix/matrix", "STEP {\nNAME=pcb\n}\nSTEP {\nNAME=panel\n}\n"},
                             {"j/steps/pcb/stephdr", "UNITS=MM\n"},
                             {"j/steps/pcb/profile", kRect},
                             {"j/steps/panel/stephdr",
                              "# a panel of six\nSTEP-REPEAT {\nNAME=pcb # the board\nX=0\nY=0\n"
                              "DX=1.4 # inches\nDY=1.0\nNX=3 # three\nNY=2\nANGLE=0\n}\n"}}),
                    QString(), 2);
  auto* container = dynamic_cast<TQelStepContainer*>(job.Board()->Step());
  ASSERT_NE(container, nullptr) << job.Warnings().toStdString();
  ASSERT_EQ(container->FInstances.Count(), 6);
  EXPECT_EQ(container->FInstances.GetItem(1)->Location().X - container->FInstances.GetItem(0)->Location().X, 35560000);
}

// NX and NY are taken as written: 0 or a negative count places no instance, and only a missing
// count or one that is no number stands for 1. The block embeds its step all the same.
TEST(ODBJob, StepRepeatCounts) {
  struct Case {
    const char* counts;
    int instances;
    TQelPoint last;  // the last instance: the last column of the last row
  };
  constexpr int32_t dx = 35560000, dy = 25400000;
  for (const Case c : {Case{"NX=3\nNY=2\n", 6, {2 * dx, dy}}, Case{"NX=0\nNY=2\n", 0, {}}, Case{"NX=2\nNY=0\n", 0, {}},
                       Case{"NX=-1\nNY=3\n", 0, {}}, Case{"NY=3\n", 3, {0, 2 * dy}}, Case{"NX=two\nNY=2\n", 2, {0, dy}},
                       Case{"", 1, {}}}) {
    SCOPED_TRACE(c.counts);
    Answers panel(mrFirstCommand + 1);
    const TODBJob job(members({{"j/matrix/matrix", "STEP {\nNAME=pcb\n}\nSTEP {\nNAME=panel\n}\n"},
                               {"j/steps/pcb/stephdr", "UNITS=MM\n"},
                               {"j/steps/pcb/profile", kRect},
                               {"j/steps/panel/stephdr",
                                QByteArray("STEP-REPEAT {\nNAME=pcb\nX=0\nY=0\nDX=1.4\nDY=1.0\n") + c.counts + "}\n"}}),
                      QString(), 2);
    auto* container = dynamic_cast<TQelStepContainer*>(job.Board()->Step());
    ASSERT_NE(container, nullptr) << job.Warnings().toStdString();
    EXPECT_EQ(container->FEmbeddeds.Count(), 1);
    ASSERT_EQ(container->FInstances.Count(), c.instances);
    if (c.instances > 0) {
      EXPECT_EQ(container->FInstances.GetItem(c.instances - 1)->Location(), c.last);
    }
  }
}

// A step without a profile is read on after a warning box; a flipped or mirrored instance is
// placed as it stands and named in the job's warnings.
TEST(ODBJob, StepMessages) {
  QStringList boxes;
  const MessageHandler previous = setMessageHandler([&boxes](const MessageRequest& r) {
    if (r.kind == MsgKind::Warning) boxes << r.text;
    return r.kind == MsgKind::Confirm ? mrFirstCommand + 1 : mrOk;
  });
  const TODBJob job(members({{"j/matrix/matrix",
                              "STEP {\nNAME=pcb\n}\nSTEP {\nNAME=panel\n}\nLAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n"},
                             {"j/steps/pcb/stephdr", "U=1\n"},
                             {"j/steps/pcb/layers/top/features", "U MM\n$0 r1000\nP 5 6 0 P 0 0\n"},
                             {"j/steps/panel/stephdr",
                              "STEP-REPEAT {\nNAME=PCB\nX=0\nY=0\nDX=0\nDY=0\nNX=1\nNY=1\nANGLE=0\nFLIP=YES\nMIRROR=YES\n}\n"}}),
                    QString(), 2);
  setMessageHandler(previous);
  EXPECT_EQ(boxes.count(QStringLiteral("Profile is empty. You must define an outer contour for the board.")), 2)
      << boxes.join(QLatin1Char('\n')).toStdString();
  auto* container = dynamic_cast<TQelStepContainer*>(job.Board()->Step());
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->FEmbeddeds.Count(), 1);
  const auto& embedded = *static_cast<TQelStepItem*>(container->FEmbeddeds.GetItem(0));
  EXPECT_EQ(layerOf(embedded, 256), nullptr);
  ASSERT_NE(layerOf(embedded, 1280), nullptr);
  EXPECT_EQ(all<TQelFePadItem>(*layerOf(embedded, 1280)).size(), 1U);
  EXPECT_TRUE(job.Warnings().contains(QLatin1String("Flipping of embedded step PCB not yet supported. Instance not flipped.")))
      << job.Warnings().toStdString();
  EXPECT_TRUE(job.Warnings().contains(QLatin1String("Mirroring of embedded step PCB not yet supported. Instance not mirrored.")));
  ASSERT_EQ(container->FInstances.Count(), 1);
  EXPECT_FALSE(container->FInstances.GetItem(0)->Mirror());
}

// A job whose matrix stands at the archive's root takes the caller's name, else a fixed one; a
// job of several steps asks which one to open, the steps in matrix order, then "Cancel".
TEST(ODBJob, JobNameAndStepQuestion) {
  const TODBMembers root = members({{"matrix/matrix", "STEP {\nNAME=pcb\n}\nSTEP {\nNAME=panel\n}\n"},
                                    {"steps/pcb/stephdr", "U=1\n"},
                                    {"steps/pcb/profile", kRect}});
  for (const auto& [given, name] : {std::pair{QStringLiteral("myjob"), QStringLiteral("myjob")},
                                    std::pair{QString(), QStringLiteral("Tarnis ODB")}}) {
    SCOPED_TRACE(name.toStdString());
    std::vector<MessageRequest> asked;
    const MessageHandler previous = setMessageHandler([&asked](const MessageRequest& r) {
      asked.push_back(r);
      return r.kind == MsgKind::Confirm ? mrFirstCommand : mrOk;
    });
    const TODBJob job(root, given, 2);
    setMessageHandler(previous);
    EXPECT_EQ(job.Name(), name);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, MsgKind::Confirm);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Select Step"));
    EXPECT_EQ(asked[0].text, QStringLiteral("This ODB++ file contains multiple steps.\r\nWhich step would you like to open?"));
    EXPECT_EQ(asked[0].buttons, (QStringList{QStringLiteral("PCB"), QStringLiteral("PANEL"), QStringLiteral("Cancel")}));
    ASSERT_NE(job.Board()->Step(), nullptr);
    EXPECT_EQ(job.Board()->Step()->Name(), QStringLiteral("PCB"));
  }
}

TEST(ODBJob, CancelInTheStepChoiceLeavesABoardWithoutStep) {
  Archive archive(fileBytes(fixtures() + QStringLiteral("/odbjob.zip")), QStringLiteral("odbjob.zip"));
  Answers cancel(mrCancel);
  TODBJob job(archive, QString());
  EXPECT_EQ(job.Board()->Step(), nullptr);
  EXPECT_EQ(cancel.warnings, 0);
  EXPECT_EQ(job.Matrix().StepCount(), 2);
}

// A tool whose outline cannot be offset into a narrow notch of the profile is brought down in
// steps (0.4 mm from 1.4 mm up, else 0.2 mm) until it fits or falls below 0.8 mm.
TEST(ODBJob, ContourToolShrinksToANarrowNotch) {
  const struct {
    const char* notch;  // the notch's right edge; it opens at x = 10 mm
    int32_t width;
  } cases[] = {{"15", 1600000}, {"11.5", 1200000}, {"11.1", 1000000}, {"10.9", 800000}, {"10.5", 600000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notch);
    const QByteArray profile = QByteArray("U MM\nS P 0\nOB 0 0 I\nOS 10 0\nOS 10 5\nOS ") + c.notch + " 5\nOS " + c.notch +
                               " 0\nOS 30 0\nOS 30 20\nOS 0 20\nOS 0 0\nOE\nSE\n";
    Answers none(mrOk);
    const TODBJob job(members({{"j/matrix/matrix", "STEP {\nNAME=pcb\n}\n"}, {"j/steps/pcb/stephdr", "U=1\n"},
                               {"j/steps/pcb/profile", profile}}),
                      QString(), 2);
    TQelShDrillTool* tool = contourTool(*job.Board()->Step());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->OrigWidth(), c.width);
    EXPECT_EQ(tool->Tag(), 91);
    EXPECT_EQ(tool->Width(), 200000);
  }
}

TEST(ODBJob, DefaultContourSetting) {
  const auto job = [](int setting) {
    Answers none(mrOk);
    return TODBJob(members({{"j/matrix/matrix", "STEP {\nNAME=pcb\n}\n"}, {"j/steps/pcb/stephdr", "UNITS=INCH\n"},
                            {"j/steps/pcb/profile", kRect}}),
                   QString(), setting);
  };
  struct Case {
    int setting;
    int32_t width;
    int32_t tag;
  };
  for (const Case c : {Case{1, 2000000, 91}, Case{2, 1600000, 91}, Case{3, 1000000, 91}, Case{4, 800000, 91},
                       Case{5, 2400000, 90}, Case{0, 2400000, 90}, Case{-1, 2400000, 90}}) {
    SCOPED_TRACE(c.setting);
    const TODBJob j = job(c.setting);
    TQelShDrillTool* tool = contourTool(*j.Board()->Step());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->OrigWidth(), c.width);
    EXPECT_EQ(tool->Tag(), c.tag);
    EXPECT_EQ(tool->Width(), 200000);
  }
}

// Without a value from the caller the job reads [Import] DefaultContour of the configuration
// file, 2 when the key is missing.
TEST(ODBJob, DefaultContourFromTheConfigurationFile) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  setAppPathsRootForTesting(root.path());
  const auto toolOf = [] {
    Answers none(mrOk);
    const TODBJob job(members({{"j/matrix/matrix", "STEP {\nNAME=pcb\n}\n"}, {"j/steps/pcb/stephdr", "UNITS=INCH\n"},
                               {"j/steps/pcb/profile", kRect}}),
                      QString());
    const TQelShDrillTool* tool = contourTool(*job.Board()->Step());
    return tool ? std::pair{tool->OrigWidth(), tool->Tag()} : std::pair{0, 0};
  };
  EXPECT_EQ(toolOf(), (std::pair{1600000, 91}));
  TIniFile(ConfigIniPath()).WriteInteger(QStringLiteral("Import"), QStringLiteral("DefaultContour"), 4);
  EXPECT_EQ(toolOf(), (std::pair{800000, 91}));
  TIniFile(ConfigIniPath()).WriteInteger(QStringLiteral("Import"), QStringLiteral("DefaultContour"), 7);
  EXPECT_EQ(toolOf(), (std::pair{2400000, 90}));
  setAppPathsRootForTesting({});
}

TEST(ODBJob, JobsThatFail) {
  const QByteArray twoSteps = "STEP {\nNAME=a\n}\nSTEP {\nNAME=b\n}\n";
  const QByteArray repeatB = "STEP-REPEAT {\nNAME=b\nX=0\nY=0\n}\n";
  const QByteArray repeatA = "STEP-REPEAT {\nNAME=a\nX=0\nY=0\n}\n";
  struct Case {
    const char* name;
    TODBMembers job;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty archive", members({}), "Zip file is empty"},
      {"no matrix", members({{"j/steps/a/stephdr", "x"}}), "Matrix file is missing"},
      {"empty matrix", members({{"j/matrix/matrix", ""}}), "Failure unzipping matrix file"},
      {"no steps", members({{"j/matrix/matrix", "LAYER {\nNAME=x\n}\n"}}), "No steps found in matrix file"},
      {"no step header", members({{"j/matrix/matrix", "STEP {\nNAME=a\n}\n"}}), "Failure unzipping j/steps/a/stephdr"},
      {"step repeating itself", members({{"j/matrix/matrix", twoSteps}, {"j/steps/a/stephdr", repeatA}}),
       "Step A repeats itself in step-repeat"},
      {"two steps repeating each other",
       members({{"j/matrix/matrix", twoSteps}, {"j/steps/a/stephdr", repeatB}, {"j/steps/b/stephdr", repeatA}}),
       "Step A repeats itself in step-repeat"},
      {"unknown step", members({{"j/matrix/matrix", twoSteps}, {"j/steps/a/stephdr", "STEP-REPEAT {\nNAME=zz\nX=0\n}\n"}}),
       "Unknown step ZZ in step-repeat"},
      {"two surfaces in a profile",
       members({{"j/matrix/matrix", "STEP {\nNAME=a\n}\n"}, {"j/steps/a/stephdr", "U=1\n"}, {"j/steps/a/profile", "U MM\nS P 0\nS P 0\nSE\n"}}),
       "Multiple surfaces in j/steps/a/profile"},
      {"profile end before its start",
       members({{"j/matrix/matrix", "STEP {\nNAME=a\n}\n"}, {"j/steps/a/stephdr", "U=1\n"}, {"j/steps/a/profile", "SE\n"}}),
       "Failed to create surface in j/steps/a/profile"},
      {"profile contour before its surface",
       members({{"j/matrix/matrix", "STEP {\nNAME=a\n}\n"}, {"j/steps/a/stephdr", "U=1\n"},
                {"j/steps/a/profile", "OB 0 0 I\nOS 1 0\nOS 0 0\nOE\n"}}),
       "Contour before its surface in j/steps/a/profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers first(mrFirstCommand);
    try {
      TODBJob job(c.job, QString(), 2);
      ADD_FAILURE() << "no failure";
    } catch (const EODBException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unable to create ODB++ job: ") + QLatin1String(c.message));
    }
  }
}

TEST(ODBJob, HoleStatisticsBySpan) {
  QByteArray matrix = "STEP {\nNAME=a\n}\n";
  for (const char* n : {"top", "in1", "in2", "bot"}) matrix += QByteArray("LAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=") + n + "\n}\n";
  const auto drill = [](const char* name, const char* from, const char* to) {
    return QByteArray("LAYER {\nCONTEXT=BOARD\nTYPE=DRILL\nNAME=") + name + "\nSTART_NAME=" + from + "\nEND_NAME=" + to + "\n}\n";
  };
  matrix += drill("thru", "top", "bot") + drill("bt", "top", "in1") + drill("bb", "in2", "bot") + drill("bur", "in1", "in2");
  const QByteArray holes = "U MM\n$0 r300\n$1 r50\n@0 .drill\nP 1 1 0 P 0 0;0=0\nP 2 2 0 P 0 0;0=0\nP 3 3 1 P 0 0;0=1\n";
  Answers none(mrOk);
  const TODBJob job(members({{"j/matrix/matrix", matrix},
                             {"j/steps/a/stephdr", "U=1\n"},
                             {"j/steps/a/profile", kRect},
                             {"j/steps/a/layers/thru/features", holes},
                             {"j/steps/a/layers/bt/features", holes},
                             {"j/steps/a/layers/bb/features", holes},
                             {"j/steps/a/layers/bur/features", holes}}),
                    QString(), 2);
  // Through: two plated holes of one tool and one unplated hole, whose tool is the "NP" copy (the
  // unused original is purged). Each span kind lowers its own minimum.
  EXPECT_EQ(job.HolesP(), 2);
  EXPECT_EQ(job.HolesNP(), 1);
  EXPECT_EQ(job.ToolsP(), 1);
  EXPECT_EQ(job.ToolsNP(), 1);
  EXPECT_EQ(job.HolesBT(), 3);
  EXPECT_EQ(job.HolesBB(), 3);
  EXPECT_EQ(job.ToolsBT(), 2);
  EXPECT_EQ(job.ToolsBB(), 2);
  EXPECT_EQ(job.BuriedCnt(), 1);
  EXPECT_EQ(job.MinThru(), 50000);
  EXPECT_EQ(job.MinBlind(), 50000);
  EXPECT_EQ(job.MinBuried(), 50000);
}

// A tool below 20 µm is a stray aperture, not a hole: the layer's real holes still lower the
// minimum.
TEST(ODBJob, StrayToolDoesNotHideTheLayersHoles) {
  QByteArray matrix = "STEP {\nNAME=a\n}\n";
  for (const char* n : {"top", "bot"})
    matrix += QByteArray("LAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=") + n + "\n}\n";
  matrix += "LAYER {\nCONTEXT=BOARD\nTYPE=DRILL\nNAME=thru\nSTART_NAME=top\nEND_NAME=bot\n}\n";
  const QByteArray holes =
      "U MM\n$0 r300\n$1 r10\n@0 .drill\nP 1 1 0 P 0 0;0=0\nP 2 2 1 P 0 0;0=0\n";
  Answers none(mrOk);
  const TODBJob job(members({{"j/matrix/matrix", matrix},
                             {"j/steps/a/stephdr", "U=1\n"},
                             {"j/steps/a/profile", kRect},
                             {"j/steps/a/layers/thru/features", holes}}),
                    QString(), 2);
  EXPECT_EQ(job.HolesP(), 2);
  EXPECT_EQ(job.MinThru(), 300000);
}

// A rigid-flex job as such jobs come: a 164 x 44 mm profile, two copper rows, a rout row that
// holds one short slit inside the board, and more document rows than the documentation range has
// layers for. The board is the profile, not the slit's box; the slit stays on its layer; the rows
// the documentation range has no room for are read onto layer 0, their data kept, without a warning.
TEST(ODBJob, RigidFlexJobIsItsProfileAndKeepsTheRowsWithoutRoom) {
  QByteArray matrix = "STEP {\nNAME=flex\n}\n";
  const auto layerRow = [](const char* context, const char* type, const QByteArray& name) {
    return QByteArray("LAYER {\nCONTEXT=") + context + "\nTYPE=" + type + "\nNAME=" + name +
           "\n}\n";
  };
  matrix += layerRow("BOARD", "SIGNAL", "top") + layerRow("BOARD", "SIGNAL", "bot") +
            layerRow("BOARD", "ROUT", "rout");
  std::vector<std::pair<QByteArray, QByteArray>> files = {
      {"j/matrix/matrix", QByteArray()},
      {"j/steps/flex/stephdr", "U=1\n"},
      {"j/steps/flex/profile",
       "U MM\nS P 0\nOB 0 0 I\nOS 164 0\nOS 164 44\nOS 0 44\nOS 0 0\nOE\nSE\n"},
      {"j/steps/flex/layers/top/features", "U MM\n$0 r500\nP 10 10 0 P 0 0\nP 150 30 0 P 0 0\n"},
      {"j/steps/flex/layers/bot/features", "U MM\n$0 r500\nP 10 10 0 P 0 0\n"},
      {"j/steps/flex/layers/rout/features", QByteArray()},
  };
  for (int i = 1; i <= 10; ++i) {
    const QByteArray name = "doc" + QByteArray::number(i);
    matrix += layerRow("MISC", "DOCUMENT", name);
    files.emplace_back("j/steps/flex/layers/" + name + "/features",
                       "U MM\n$0 r200\nP 20 20 0 P 0 0\n");
  }
  files[0].second = matrix;
  // The rout: one line of 0.45 mm, a slit in the flex part; level, or 1 nm off level as the
  // job's own coordinates gave it.
  for (const char* slit :
       {"L 68.875 35.8 69.325 35.8 0 P 0\n", "L 68.875 35.799999 69.325 35.8 0 P 0\n"}) {
    SCOPED_TRACE(slit);
    files[5].second = QByteArray("U MM\n$0 r1000\n") + slit;
    TODBMembers m;
    for (const auto& [name, text] : files) m.add(QString::fromLatin1(name), text);
    Answers none(mrOk);
    const TODBJob job(m, QString(), 2);
    const TQelBoard& board = *job.Board();
    EXPECT_EQ(board.BoundBox(), TQelBox(0, 0, 164000000, 44000000));
    EXPECT_EQ(board.Step()->FBoundBox, TQelBox(0, 0, 164000000, 44000000));
    ASSERT_NE(layerOf(*board.Step(), 260), nullptr);
    EXPECT_EQ(layerOf(*board.Step(), 260)->FeatureCount(), 1);

    // Eight document rows took 128..135; the last two found the range full: layer 0, their data
    // on the layers their QelID names.
    EXPECT_EQ(job.Matrix().GetLayer(10).LayerID, 135);
    for (const qsizetype row : {11, 12}) {
      const TODBMatrixLayer r = job.Matrix().GetLayer(row);
      EXPECT_EQ(r.LayerID, 0) << r.Name.toStdString();
      const TQelLayerItem* l = layerWithObjectID(*board.Step(), r.QelID);
      ASSERT_NE(l, nullptr) << r.Name.toStdString();
      EXPECT_EQ(l->LayerID(), 0);
      EXPECT_EQ(l->Name(), r.Name);
      EXPECT_EQ(l->FeatureCount(), 1);
    }
    EXPECT_EQ(layerOf(*board.Step(), 1792), nullptr);
    EXPECT_EQ(none.warnings, 0) << job.Warnings().toStdString();
  }
}

// A large job's shape: eight MASK rows take the user layers 1792..1799 as the matrix is read, and
// eleven document rows overflow the documentation range by three. The three are read onto layer
// 0 whether or not mask rows turned out empty; their data stays, and nothing is shown to click.
TEST(ODBJob, RowsWithoutRoomKeepTheirDataOnLayerZero) {
  const auto layerRow = [](const char* type, const QByteArray& name) {
    return QByteArray("LAYER {\nCONTEXT=BOARD\nTYPE=") + type + "\nNAME=" + name + "\n}\n";
  };
  const QByteArray pad = "U MM\n$0 r200\nP 20 20 0 P 0 0\n";
  for (const bool emptyMasks : {false, true}) {  // masks 4 to 6 hold nothing
    SCOPED_TRACE(emptyMasks ? "three masks empty" : "every mask with data");
    QByteArray matrix = "STEP {\nNAME=pcb\n}\n" + layerRow("SIGNAL", "top");
    std::vector<std::pair<QByteArray, QByteArray>> files = {
        {"j/steps/pcb/stephdr", "U=1\n"},
        {"j/steps/pcb/profile", kRect},
        {"j/steps/pcb/layers/top/features", pad}};
    for (int i = 1; i <= 8; ++i) {
      const QByteArray name = "mask" + QByteArray::number(i);
      matrix += layerRow("MASK", name);
      const bool empty = emptyMasks && i >= 4 && i <= 6;
      files.emplace_back("j/steps/pcb/layers/" + name + "/features", empty ? QByteArray() : pad);
    }
    for (int i = 1; i <= 11; ++i) {
      const QByteArray name = "doc" + QByteArray::number(i);
      matrix += layerRow("DOCUMENT", name);
      files.emplace_back("j/steps/pcb/layers/" + name + "/features", pad);
    }
    files.emplace_back("j/matrix/matrix", matrix);
    TODBMembers m;
    for (const auto& [name, text] : files) m.add(QString::fromLatin1(name), text);
    Answers answers(mrOk);
    const TODBJob job(m, QString(), 2);
    const TQelStepItem& step = *job.Board()->Step();
    for (int k = 0; k < 3; ++k) {
      const TODBMatrixLayer row = job.Matrix().GetLayer(17 + k);
      EXPECT_EQ(row.Name, QStringLiteral("DOC%1").arg(9 + k));
      EXPECT_EQ(row.LayerID, 0);
      const TQelLayerItem* l = layerWithObjectID(step, row.QelID);
      ASSERT_NE(l, nullptr) << row.Name.toStdString();
      EXPECT_EQ(l->LayerID(), 0);
      EXPECT_EQ(l->Name(), row.Name);
      EXPECT_EQ(l->FeatureCount(), 1);
    }
    EXPECT_EQ(answers.warnings, 0) << job.Warnings().toStdString();
  }
}

// A row whose features file draws lines and pads but has no symbol table is left out, as a row
// without data is; the other rows are read.
TEST(ODBJob, RowWithRecordsButNoSymbolTableGivesNoLayer) {
  Answers none(mrOk);
  const TODBJob job(members({{"j/matrix/matrix", "STEP {\nNAME=a\n}\n"
                                                 "LAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n"
                                                 "LAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=bot\n}\n"},
                             {"j/steps/a/stephdr", "U=1\n"},
                             {"j/steps/a/profile", kRect},
                             {"j/steps/a/layers/top/features", "U MM\nL 0 0 10 0 0 P 0\nP 5 5 1 P 0 0\n"},
                             {"j/steps/a/layers/bot/features", "U MM\n$0 r1000\nP 5 6 0 P 0 0\n"}}),
                    QString(), 2);
  EXPECT_EQ(job.Matrix().GetLayer(0).LayerID, 0);
  const TQelLayerItem* bot = layerOf(*job.Board()->Step(), job.Matrix().GetLayer(1).LayerID);
  ASSERT_NE(bot, nullptr);
  const std::vector<TQelFePadItem*> pads = all<TQelFePadItem>(*bot);
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_EQ(pads[0]->Location(), TQelPoint(5000000, 6000000));
  EXPECT_EQ(layerOf(*job.Board()->Step(), 1280), nullptr);  // the top row drew nothing
}

// Two ROUT rows of one span share the layer ID 260: the later row's layer stands in the step,
// whether or not the step has a profile, and the replacement is reported, not silent.
TEST(ODBJob, SecondRoutRowReplacesTheFirstWithAWarning) {
  QByteArray matrix = "STEP {\nNAME=a\n}\n";
  for (const char* n : {"top", "bot"}) matrix += QByteArray("LAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=") + n + "\n}\n";
  for (const char* n : {"rout", "rout2"}) matrix += QByteArray("LAYER {\nCONTEXT=BOARD\nTYPE=ROUT\nNAME=") + n + "\n}\n";
  for (const bool profile : {false, true}) {
    SCOPED_TRACE(profile ? "with a profile" : "without a profile");
    TODBMembers m = members({{"j/matrix/matrix", matrix},
                             {"j/steps/a/stephdr", "U=1\n"},
                             {"j/steps/a/layers/rout/features", "U MM\n$0 r1000\nL 0 0 10 0 0 P 0\n"},
                             {"j/steps/a/layers/rout2/features",
                              "U MM\n$0 r1000\nL 0 5 10 5 0 P 0\nL 0 9 10 9 0 P 0\n"}});
    if (profile) m.add(QStringLiteral("j/steps/a/profile"), kRect);
    Answers answers(mrOk);
    const TODBJob job(m, QString(), 2);
    const TQelStepItem& step = *job.Board()->Step();
    int routLayers = 0;
    for (qsizetype i = 0; i < step.FLayers.Count(); ++i) routLayers += step.FLayers.GetItem(i)->LayerID() == 260;
    EXPECT_EQ(routLayers, 1);
    const TQelLayerItem* rout = layerOf(step, 260);
    ASSERT_NE(rout, nullptr);
    EXPECT_EQ(rout->Name(), QStringLiteral("ROUT2"));
    EXPECT_EQ(rout->FeatureCount(), 2);
    EXPECT_EQ(job.Matrix().GetLayer(3).QelID, rout->ID());
    EXPECT_TRUE(job.Warnings().contains(
        QLatin1String("Layer ROUT2 replaces layer ROUT of the same layer ID in step A; the data of ROUT is not read.")))
        << job.Warnings().toStdString();
  }
}

// Data of codes wider than the decoder reads is shown in an error box when it is met; damaged
// data only in the job's warnings. Either member is skipped.
TEST(ODBJob, CompressedMemberOfTooWideCodesShowsAnErrorBox) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QStringList boxes;
    const char* warning;
  };
  for (const Case& c :
       {Case{"17 bits", QByteArray("\x1F\x9D\x91\x61\x00", 5), {QStringLiteral("Cannot uncompress file compressed with 17 bits")},
             "j/steps/a/layers/top/features.Z skipped: Cannot uncompress file compressed with 17 bits"},
        Case{"damaged", QByteArray("\x1F\x9D\x90\x61\x40\x02\xFF\xFF", 8), {},
             "j/steps/a/layers/top/features.Z skipped: Corrupt compressed data"}}) {
    SCOPED_TRACE(c.name);
    QStringList errors;
    const MessageHandler previous = setMessageHandler([&errors](const MessageRequest& r) {
      if (r.kind == MsgKind::Error) errors << r.text + (r.buttons.isEmpty() && !r.withCancel ? QString() : QStringLiteral(" +buttons"));
      return mrOk;
    });
    const TODBJob job(members({{"j/matrix/matrix", "STEP {\nNAME=a\n}\nLAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n"},
                               {"j/steps/a/stephdr", "U=1\n"},
                               {"j/steps/a/profile", kRect},
                               {"j/steps/a/layers/top/features.Z", c.bytes}}),
                      QString(), 2);
    setMessageHandler(previous);
    EXPECT_EQ(errors, c.boxes);
    EXPECT_TRUE(job.Warnings().contains(QLatin1String(c.warning))) << job.Warnings().toStdString();
    EXPECT_EQ(job.Matrix().GetLayer(0).LayerID, 0);
  }
}

TEST(ODBJob, CompressedMemberThatDoesNotDecodeIsSkippedWithAWarning) {
  Answers none(mrOk);
  const TODBJob job(members({{"j/matrix/matrix", "STEP {\nNAME=a\n}\nLAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n"},
                             {"j/steps/a/stephdr", "U=1\n"},
                             {"j/steps/a/profile", kRect},
                             {"j/steps/a/layers/top/features.Z", QByteArray("\x1F\x9D\x90\x61\x40\x02\xFF\xFF", 8)}}),
                    QString(), 2);
  EXPECT_TRUE(job.Warnings().contains(QLatin1String("j/steps/a/layers/top/features.Z skipped: Corrupt compressed data")))
      << job.Warnings().toStdString();
  EXPECT_EQ(none.warnings, 1);
  EXPECT_EQ(job.Matrix().GetLayer(0).LayerID, 0);
}

// Any member the job reads may come compressed by compress ("profile.Z", "stephdr.Z"); a ".Z"
// member that holds plain text, a layer's or a user symbol's, is read as it is.
TEST(ODBJob, CompressedMembersAndPlainDotZMembersAreRead) {
  const QString compress = QStandardPaths::findExecutable(QStringLiteral("compress"));
  if (compress.isEmpty()) QEL_PEER_MISSING("ncompress");
  const auto compressed = [&](const QByteArray& plain) {
    QProcess p;
    p.start(compress, {QStringLiteral("-c"), QStringLiteral("-f")});
    p.write(plain);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
  };
  const QByteArray profileZ = compressed(kRect);
  ASSERT_TRUE(profileZ.startsWith("\x1F\x9D"));
  Answers none(mrOk);
  const TODBJob job(
      members({{"j/matrix/matrix",
                "STEP {\nNAME=a\n}\nLAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n"},
               {"j/steps/a/stephdr.Z", compressed("UNITS=INCH\n")},
               {"j/steps/a/profile.Z", profileZ},
               {"j/steps/a/layers/top/features.Z",
                "U MM\n$0 r1000\n$1 dot\nP 5 6 0 P 0 0\nP 7 8 1 P 0 0\n"},
               {"j/symbols/dot/features.Z", "U MM\n$0 r500\nP 0 0 0 P 0 0\n"}}),
      QString(), 2);
  EXPECT_EQ(none.warnings, 0) << job.Warnings().toStdString();
  const TQelStepItem& step = *job.Board()->Step();
  const TQelLayerItem* contour = layerOf(step, 256);
  ASSERT_NE(contour, nullptr);
  const std::vector<TQelFeSlotItem*> outline = all<TQelFeSlotItem>(*contour);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0]->Name(), QStringLiteral("Outer"));
  EXPECT_EQ(outline[0]->Segments().Count(), 4);
  const TQelLayerItem* top = layerOf(step, 1280);
  ASSERT_NE(top, nullptr);
  const std::vector<TQelFePadItem*> pads = all<TQelFePadItem>(*top);
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[0]->Location(), TQelPoint(5000000, 6000000));
  ASSERT_EQ(job.Symbols().Count(), 1);
  EXPECT_EQ(job.Symbols().GetItem(0)->Name(), QStringLiteral("dot"));
  EXPECT_EQ(pads[1]->Shape()->Name(), QStringLiteral("dot"));
}

// Our top and bottom copper, written by our Gerber writer, drawn by gerbv over the same window as
// the generator's RS-274X of the same board: at most 1 % of the pixels differ. The same layer
// mirrored must differ by more, or the comparison proves nothing.
TEST(ODBJob, LayersMatchTheirGerberTwinsInGerbv) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty()) QEL_PEER_MISSING("gerbv");
  Archive archive(fileBytes(fixtures() + QStringLiteral("/odbjob.zip")), QStringLiteral("odbjob.zip"));
  Answers pcb(mrFirstCommand);
  TODBJob job(archive, QString());
  const QString dir = fixtures();
  const auto render = [&](const QString& gbr) {
    const QString png = gbr + QStringLiteral(".png");
    QProcess p;
    p.start(gerbv, {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QStringLiteral("300"),
                    QStringLiteral("-O"), QStringLiteral("-0.1x-0.1"), QStringLiteral("-W"), QStringLiteral("1.4x1.0"),
                    QStringLiteral("-b"), QStringLiteral("#FFFFFF"), QStringLiteral("-f"), QStringLiteral("#000000FF"),
                    QStringLiteral("-o"), png, gbr});
    EXPECT_TRUE(p.waitForFinished(-1));
    return png;
  };
  const auto differing = [&](const QString& a, const QString& b) {
    QProcess p;
    p.start(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                                        QStringLiteral("10%"), a, b, QStringLiteral("null:")});
    EXPECT_TRUE(p.waitForFinished(-1));
    return QString::fromLatin1(p.readAllStandardError()).section(QLatin1Char(' '), 0, 0).toDouble() / (420.0 * 300.0);
  };
  const auto ours = [&](TQelLayerItem& layer, const QString& name) {
    const auto stream = layer.ExportToGerberStream(CopperLayers{2}, 1, false, false, true, false);
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stream->data());
    return path;
  };
  for (const auto& [id, twin] : {std::pair{1280, "top.gbr"}, std::pair{1281, "bottom.gbr"}}) {
    SCOPED_TRACE(twin);
    TQelLayerItem* layer = layerOf(*job.Board()->Step(), id);
    ASSERT_NE(layer, nullptr);
    const QString reference = render(dir + QLatin1Char('/') + QLatin1String(twin));
    const double same = differing(render(ours(*layer, QStringLiteral("ours-%1.gbr").arg(id))), reference);
    EXPECT_LT(same, 0.01);
    std::printf("%s: %.4f of the pixels differ\n", twin, same);
    layer->Mirror(15000000, true);
    const double mirrored = differing(render(ours(*layer, QStringLiteral("mirrored-%1.gbr").arg(id))), reference);
    EXPECT_GT(mirrored, 0.01);
    std::printf("%s mirrored: %.4f of the pixels differ\n", twin, mirrored);
  }
}
