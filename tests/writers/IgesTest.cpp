// The IGES writer's records against the format's rules, and the faces read back by OCCT's IGES
// import (occt-draw): checkshape must find every face valid, and the faces lie where they were put.

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "writers/QelExportException.h"
#include "writers/trnIges.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

namespace {

QStringList fileLines(const QString& text) {
  QStringList l = text.split(QStringLiteral("\r\n"));
  EXPECT_TRUE(l.last().isEmpty());  // a final CR LF
  l.removeLast();
  return l;
}

// Every record has 80 columns, the section letters run S, G, D, P, T with their own sequence
// numbers, and the terminate record counts them.
void expectWellFormed(const QString& text) {
  const QStringList lines = fileLines(text);
  QMap<QChar, int> counts;
  for (const QString& l : lines) {
    ASSERT_EQ(l.size(), 80) << l.toStdString();
    const QChar section = l[72];
    ++counts[section];
    ASSERT_EQ(l.mid(73).toInt(), counts[section]) << l.toStdString();
  }
  const QString t = lines.last();
  EXPECT_EQ(t.left(32), QStringLiteral("S%1G%2D%3P%4")
                            .arg(counts['S'], 7)
                            .arg(counts['G'], 7)
                            .arg(counts['D'], 7)
                            .arg(counts['P'], 7));
}

class IgesTest : public ::testing::Test {
protected:
  void SetUp() override { setClockForTesting([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); }); }
  void TearDown() override { setClockForTesting({}); }
};

// An entity whose parameters cannot be produced.
class FailingEntity final : public TIgesEntity {
public:
  FailingEntity() : TIgesEntity(110, 0, 0, 0) {}
  QStringList Params() const override { throw std::runtime_error("no parameters"); }
};

struct Draw {
  int exitCode = -1;
  QString output;
};

bool haveDraw() { return !QStandardPaths::findExecutable(QStringLiteral("occt-draw")).isEmpty(); }

// Imports the file in occt-draw and runs the commands on the shape "m".
Draw occt(const QString& igs, const QString& commands) {
  Draw d;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("model.igs"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return d;
  f.write(igs.toLatin1());
  f.close();
  QProcess p;
  p.start(QStringLiteral("occt-draw"),
          {QStringLiteral("-b"), QStringLiteral("-c"),
           QStringLiteral("pload MODELING XSDRAW; igesread %1 m *; %2").arg(path, commands)});
  if (!p.waitForFinished(-1)) return d;
  d.exitCode = p.exitCode();
  d.output = QString::fromLatin1(p.readAllStandardOutput() + p.readAllStandardError());
  return d;
}

int faceCount(const QString& out) {
  static const QRegularExpression re(QStringLiteral(R"(FACE\s*:\s*(\d+))"));
  const auto m = re.match(out);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

TEST(IgesWrapTest, TokensFillLinesAndLongTokensGoOverAsManyLinesAsNeeded) {
  const QString long64 = QString(64, 'a');
  const QString long150 = QString(150, 'b');
  const struct {
    QStringList tokens;
    QStringList lines;
  } cases[] = {
      {{QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("1,2;")}},
      // Line length plus token reaching the width starts a new line; a line can reach the width.
      {{QString(60, 'x'), QStringLiteral("ab")}, {QString(60, 'x') + QStringLiteral(",ab;")}},
      {{QString(60, 'x'), QStringLiteral("abc")}, {QString(60, 'x') + ',', QStringLiteral("abc;")}},
      {{QStringLiteral("1"), long64}, {QStringLiteral("1,"), long64, QStringLiteral(";")}},
      {{long150, QStringLiteral("7")}, {long150.left(64), long150.mid(64, 64), long150.mid(128) + QStringLiteral(",7;")}},
  };
  for (const auto& c : cases) {
    const QStringList got = igesWrap(c.tokens, 64);
    EXPECT_EQ(got, c.lines) << c.tokens.join('|').toStdString();
    for (const QString& l : got) EXPECT_LE(l.size(), 64);
  }
}

TEST_F(IgesTest, EmptyDocumentHasGlobalSectionAndZeroCounts) {
  TIgesDoc doc;
  const QString t = doc.ToString();
  expectWellFormed(t);
  const QStringList lines = fileLines(t);
  EXPECT_EQ(lines[0], QString(72, ' ') + QStringLiteral("S0000001"));
  QString global;
  int g = 0;
  for (const QString& l : lines)
    if (l[72] == 'G') global += l.left(72).trimmed(), ++g;
  EXPECT_TRUE(global.startsWith(QStringLiteral(",,6HTarnis,10HTarnis.igs,"))) << global.toStdString();
  EXPECT_TRUE(global.contains(QStringLiteral(",32,38,7,308,15,,,2,2HMM,,0.01,15H20260506.070809,0.000001,1000,,,11,,,;")))
      << global.toStdString();
  // The native system (the product, named "Tarnis" once, and its version) and the processor.
  QString product = GetVersionInfoValue(QStringLiteral("ProductName"));
  if (!product.contains(QLatin1String("tarnis"), Qt::CaseInsensitive)) product = QStringLiteral("Tarnis ") + product;
  const QString native = product + ' ' + GetVersionInfoValue(QStringLiteral("FileVersion"));
  EXPECT_TRUE(global.startsWith(QStringLiteral(",,6HTarnis,10HTarnis.igs,%1H%2,24HTarnis IGES processor v1,32,")
                                    .arg(native.size())
                                    .arg(native)))
      << global.toStdString();
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("S      1G%1D      0P      0").arg(g, 7)));
}

// A shared entity is written once and both containers point at it; a second ToString gives the
// same, valid file; a clockwise arc's transformation is written before the arc, form 0.
TEST_F(IgesTest, SharedEntitiesAndRepeatedOutput) {
  TIgesDoc doc;
  doc.Name = QStringLiteral("Fixture");
  auto group = TIgesEntCntnr::CreateAssocGroup();
  auto a = TIgesEntCntnr::CreateCurve();
  auto arc = std::make_unique<TIgesEntArc>(TPoint3D{5, 5, 2}, TPoint3D{6, 5, 2}, TPoint3D{5, 4, 2}, true);
  TIgesEntity* arcPtr = a->AddChild(std::move(arc));
  auto b = std::make_unique<TIgesEntCrvOnSfc>(arcPtr, std::make_unique<TIgesEntLine>(TPoint3D{0, 0, 0}, TPoint3D{1, 0, 0}), nullptr);
  group->AddChild(std::move(a));
  group->AddChild(std::move(b));
  doc.Items.push_back(std::move(group));
  const QString first = doc.ToString();
  const QString second = doc.ToString();
  EXPECT_EQ(first, second);
  expectWellFormed(first);
  const QStringList lines = fileLines(first);
  QStringList d, p;
  for (const QString& l : lines) {
    if (l[72] == 'D') d << l;
    if (l[72] == 'P') p << l;
  }
  // 124 (D1), 100 (D3), 102 (D5), 110 (D7), 142 (D9), 402 (D11).
  ASSERT_EQ(d.size(), 12);
  EXPECT_EQ(d[0].left(8).trimmed(), QStringLiteral("124"));
  EXPECT_EQ(d[1].mid(32, 8).trimmed(), QStringLiteral("0"));  // form 0
  EXPECT_EQ(d[2].left(8).trimmed(), QStringLiteral("100"));
  EXPECT_EQ(d[2].mid(48, 8).trimmed(), QStringLiteral("1"));  // its transformation
  EXPECT_EQ(d[2].mid(64, 8), QStringLiteral("00010000"));
  EXPECT_EQ(d[8].mid(64, 8), QStringLiteral("00010500"));
  EXPECT_TRUE(p[1].startsWith(QStringLiteral("100,0,0,0,1,0,0,1;")));  // mirrored about the origin
  EXPECT_TRUE(p[2].startsWith(QStringLiteral("102,1,3;")));
  EXPECT_TRUE(p[4].startsWith(QStringLiteral("142,1,3,0,7,2;")));  // the same arc, D3
  EXPECT_TRUE(p[5].startsWith(QStringLiteral("402,2,5,9;")));
  EXPECT_TRUE(p[0].startsWith(QStringLiteral("124,1,0,0,5,0,-1,0,5,0,0,-1,2;")));
}

TEST_F(IgesTest, EntityThatCannotBeWrittenFailsTheExport) {
  TIgesDoc doc;
  doc.Items.push_back(std::make_unique<TIgesEntLine>(TPoint3D{0, 0, 0}, TPoint3D{1, 1, 1}));
  auto group = TIgesEntCntnr::CreateAssocGroup();
  group->AddChild(std::make_unique<FailingEntity>());
  doc.Items.push_back(std::move(group));
  try {
    doc.ToString();
    FAIL() << "no error";
  } catch (const EQelExportException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("entity 1"))) << e.Message().toStdString();
  }
}

TEST_F(IgesTest, BuildersRefuseWhatTheyCannotBuild) {
  auto cyl = IgesCylinderWall({0, 0, 0}, ioZ, 360, 0, 5, 2);
  const size_t before = cyl->Children().size();
  IgesAddHole(cyl.get(), {0, 0, 0}, 1);  // not a plane
  EXPECT_EQ(cyl->Children().size(), before);
  auto up = IgesDisc({0, 0, 1}, ioZ, 5);
  auto side = IgesDisc({0, 0, 1}, ioX, 5);
  EXPECT_EQ(IgesConnectPlanes(up.get(), side.get(), {0, 0, 0}, 1), nullptr);
  EXPECT_TRUE(up->Children().empty());
  EXPECT_TRUE(side->Children().empty());
  EXPECT_EQ(IgesRevolvedFace({0, 0, 0}, TIgesEntCntnr::CreateCurve(), ioZ, 360, 0), nullptr);
  // A plane whose normal is slanted takes no hole; planes facing opposite ways are not connected.
  auto slanted = std::make_unique<TIgesEntSfcTrim>(
      std::make_unique<TIgesEntPlane>(1.0f, TPoint3D{0.6f, 0, 0.8f}), nullptr);
  IgesAddHole(slanted.get(), {0, 0, 1.25f}, 1);
  EXPECT_TRUE(slanted->Children().empty());
  auto below = IgesDisc({0, 0, 0}, ioZ, 5);
  auto facingDown = std::make_unique<TIgesEntSfcTrim>(
      std::make_unique<TIgesEntPlane>(-3.0f, TPoint3D{0, 0, -1}), nullptr);
  EXPECT_EQ(IgesConnectPlanes(below.get(), facingDown.get(), {0, 0, 0}, 1), nullptr);
  EXPECT_EQ(IgesConnectPlanes(facingDown.get(), below.get(), {0, 0, 0}, 1), nullptr);
  EXPECT_TRUE(below->Children().empty());
  EXPECT_TRUE(facingDown->Children().empty());
  auto trim = IgesRectFace({0, 0, 0}, ioZ, 10, 10);
  trim->AddCutout(std::make_unique<TIgesEntArc>(TPoint3D{5, 5, 0}, TPoint3D{6, 5, 0}, TPoint3D{5, 6, 0}, false));
  EXPECT_TRUE(trim->Children().empty());  // an open arc is no cut-out
  trim->AddCutout(std::make_unique<TIgesEntArc>(TPoint3D{5, 5, 0}, 1.0f, ioZ));
  EXPECT_EQ(trim->Children().size(), 1u);
}

// Faces of each builder, away from the origin and along every axis: OCCT imports them all as
// valid faces, and the walls lie where their planes' holes are.
TEST_F(IgesTest, FacesImportIntoOcctAsValidFaces) {
  if (!haveDraw()) QEL_PEER_MISSING("occt-draw");
  TIgesDoc doc;
  auto group = TIgesEntCntnr::CreateAssocGroup();
  auto bottom = IgesRectFace({10, 20, 0}, ioZ, 30, 40);
  auto top = IgesRectFace({10, 20, 5}, ioZ, 30, 40);
  auto wall = IgesConnectPlanes(top.get(), bottom.get(), {30, 35, 0}, 3);
  ASSERT_TRUE(wall);
  auto sideA = IgesRectFace({10, 20, 0}, ioX, 5, 30);
  auto sideB = IgesRectFace({50, 20, 0}, ioX, 5, 30);
  auto boreX = IgesConnectPlanes(sideA.get(), sideB.get(), {0, 35, 2.5}, 1);
  ASSERT_TRUE(boreX);
  auto boss = IgesCylinderWall({30, 50, 2.5}, ioY, 360, 0, 6, 2);
  auto half = IgesCylinderWall({30, 10, 2.5}, ioY, -180, 90, 4, 2);
  auto cone = IgesRevolvedFace({30, 35, 5}, std::make_unique<TIgesEntLine>(TPoint3D{34, 35, 5}, TPoint3D{32, 35, 7}), ioZ, 360, 0);
  ASSERT_TRUE(cone);
  auto disc = IgesDisc({30, 35, 7}, ioZ, 2);
  for (auto* f : {&bottom, &top, &wall, &sideA, &sideB, &boreX, &boss, &half, &cone, &disc}) group->AddChild(std::move(*f));
  doc.Items.push_back(std::move(group));
  const QString igs = doc.ToString();
  expectWellFormed(igs);
  const Draw d = occt(igs, QStringLiteral("puts [checkshape m]; puts [nbshapes m]; puts [bounding m]"));
  ASSERT_EQ(d.exitCode, 0) << d.output.toStdString();
  EXPECT_TRUE(d.output.contains(QStringLiteral("This shape seems to be valid"))) << d.output.toStdString();
  EXPECT_EQ(faceCount(d.output), 10) << d.output.toStdString();
}

// Partial walls away from the origin lie on their own axis: OCCT's box of each face is the box of
// the face as built (a boundary composed about the Z axis through the origin would not be).
TEST_F(IgesTest, PartialWallsLieWhereTheyWereBuilt) {
  if (!haveDraw()) QEL_PEER_MISSING("occt-draw");
  const struct {
    const char* name;
    std::function<std::unique_ptr<TIgesEntSfcTrim>()> face;
    double box[6];
  } cases[] = {
      {"half cylinder along X", [] { return IgesCylinderWall({10, 35, 2.5}, ioX, 180, 0, 40, 1); }, {10, 35, 1.5, 50, 36, 3.5}},
      {"quarter cone along Z",
       [] {
         return IgesRevolvedFace({30, 35, 5}, std::make_unique<TIgesEntLine>(TPoint3D{34, 35, 5}, TPoint3D{32, 35, 7}), ioZ, 90, 0);
       },
       {30, 35, 5, 34, 39, 7}},
      {"negative sweep along Z", [] { return IgesCylinderWall({5, 5, 1}, ioZ, -90, 90, 2, 3); }, {2, 5, 1, 5, 8, 3}},
      // A quarter round flaring from radius 5 at z 2 to radius 7 at z 4: the generating arc lies
      // in the XZ plane, where only its transformation puts it.
      {"quarter flare from a turned arc",
       [] {
         auto arc = std::make_unique<TIgesEntArc>(TPoint3D{105, 50, 4}, 2.0f, 270.0f, 90.0f, ioY);
         return IgesRevolvedFace({100, 50, 2}, std::move(arc), ioZ, 90, 0);
       },
       {100, 50, 2, 107, 57, 4}},
  };
  for (const auto& c : cases) {
    TIgesDoc doc;
    auto face = c.face();
    ASSERT_TRUE(face) << c.name;
    doc.Items.push_back(std::move(face));
    const Draw d = occt(doc.ToString(), QStringLiteral("puts [checkshape m]; puts [bounding m]"));
    EXPECT_TRUE(d.output.contains(QStringLiteral("This shape seems to be valid"))) << c.name << d.output.toStdString();
    const QStringList last = d.output.trimmed().split('\n').last().simplified().split(' ');
    ASSERT_EQ(last.size(), 6) << c.name << d.output.toStdString();
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(last[i].toDouble(), c.box[i], 0.01) << c.name << " " << i;
  }
}

// Reals are FormatFloat's "0.######" text; the writer's fast path must agree everywhere.
TEST(IgesRealTest, MatchesFormatFloat) {
  std::vector<double> values{0.0, 12.0, 0.1, -0.1, 0.0078125, 0.0000005, -0.0000004, 6.2831855, 1.005, 99999.9999996};
  uint32_t seed = 777;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    values.push_back(double(float(int32_t(seed) / 1000000.0)));
  }
  for (double v : values) {
    QString want = FormatFloat(QStringLiteral("0.######"), v);
    if (want == QLatin1String("-0")) want = QStringLiteral("0");
    ASSERT_EQ(igesReal(v), want) << v;
  }
}
